/* Checks every navigation command of a VIDEO_TS folder against the rules of the domain it runs in,
 * the way a player's virtual machine takes them: libdvdread reads the first-play PGC, the video
 * manager's menus, every title set's menus and titles (pre, post and cell commands) and the button
 * commands of every navigation pack of the menu and title VOBs.
 *
 * Usage: SolvaneNavDomainCheck FOLDER (the folder that holds VIDEO_TS)
 *
 * The rules (domains FP first play, VMGM, VTSM, VTS the title domain):
 *   Exit                     anywhere
 *   JumpTT                   FP, VMGM; title within the disc's titles
 *   JumpVTS_TT, JumpVTS_PTT  VTSM, VTS; title (and chapter) within the title set
 *   JumpSS FP                VMGM, VTSM
 *   JumpSS VMGM menu or PGC  FP, VMGM, VTSM; the PGC or entry menu exists in every language unit
 *   JumpSS VTSM              FP, VMGM (any title set), VTSM (its own title set only); the title set,
 *                            its title and the entry menu exist
 *   CallSS (any)             VTS only; the resume cell within the calling PGC; the target exists
 *   RSM                      VMGM, VTSM (resume only from a menu)
 *   LinkPGCN                 VMGM, VTSM, VTS; a PGC of the same domain (language unit)
 *   LinkPTTN                 VTS; a chapter of the playing title
 *   LinkPGN, LinkCN          within the PGC; Next/Prev/GoUp PGC links only where the PGC names one
 *   Goto, SetTmpPML          a line within the command area, never in a cell or button command
 *   Set instructions         known operations; registers GPRM 0-15 and SPRM 0-23
 * Button commands are checked against their VOB's domain; their PGC is not known, so the in-PGC
 * ranges are not checked for them.
 *
 * Lines: "bad DOMAIN vts=V unit=U pgc=P AREA LINE: BYTES: WHY" per fault (for a button, P is the block
 * of its navigation pack and LINE the button), then
 * "checked commands=N buttons=B bad=K". Exits 0 when nothing is bad, 1 otherwise, 2 when the folder
 * cannot be read. */
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum domain { FP, VMGM, VTSM, VTS };
static const char* const kDomainNames[] = {"FP", "VMGM", "VTSM", "VTS"};

struct disc {
    ifo_handle_t* vmg;
    ifo_handle_t* vts[100];
    int numVts;
};

/* Where a command sits. pgc is null for a button command; unit is the menu language unit (1-based),
 * 0 outside the menus. */
struct where {
    enum domain domain;
    int vts;
    int unit;
    int pgcNumber;
    const pgc_t* pgc;
    const char* area;
    int line;
    int areaCount;
};

static unsigned long commands = 0, buttons = 0, bad = 0;

static void fault(const struct where* w, const uint8_t* b, const char* why, long value)
{
    ++bad;
    printf("bad %s vts=%d unit=%d pgc=%d %s %d:", kDomainNames[w->domain], w->vts, w->unit, w->pgcNumber, w->area,
           w->line);
    for (int i = 0; i < 8; ++i)
        printf(" %02x", b[i]);
    printf(": %s", why);
    if (value >= 0)
        printf(" (%ld)", value);
    printf("\n");
}

/* The menu table of a domain: the video manager's for FP and VMGM, the title set's for VTSM. */
static const pgci_ut_t* menusOf(const struct disc* d, enum domain domain, int vts)
{
    if (domain == VTSM || domain == VTS)
        return vts >= 1 && vts <= d->numVts && d->vts[vts] ? d->vts[vts]->pgci_ut : NULL;
    return d->vmg->pgci_ut;
}

/* The fewest PGCs of a menu table's language units (a player may pick any of them); -1 without one. */
static int fewestMenuPGCs(const pgci_ut_t* ut)
{
    if (!ut || ut->nr_of_lus == 0)
        return -1;
    int fewest = 0x10000;
    for (int l = 0; l < ut->nr_of_lus; ++l) {
        const int n = ut->lu[l].pgcit ? ut->lu[l].pgcit->nr_of_pgci_srp : 0;
        if (n < fewest)
            fewest = n;
    }
    return fewest;
}

/* Whether every language unit has an entry PGC of menu type id. */
static int everyUnitHasMenu(const pgci_ut_t* ut, int id)
{
    if (!ut || ut->nr_of_lus == 0)
        return 0;
    for (int l = 0; l < ut->nr_of_lus; ++l) {
        const pgcit_t* t = ut->lu[l].pgcit;
        int found = 0;
        for (int i = 0; t && i < t->nr_of_pgci_srp; ++i)
            found |= t->pgci_srp[i].entry_id == (0x80 | id);
        if (!found)
            return 0;
    }
    return 1;
}

/* The number of PGCs a LinkPGCN of the domain may name. */
static int domainPGCs(const struct disc* d, const struct where* w)
{
    if (w->domain == VTS)
        return d->vts[w->vts] && d->vts[w->vts]->vts_pgcit ? d->vts[w->vts]->vts_pgcit->nr_of_pgci_srp : 0;
    const pgci_ut_t* ut = menusOf(d, w->domain, w->vts);
    if (ut && w->unit >= 1 && w->unit <= ut->nr_of_lus)
        return ut->lu[w->unit - 1].pgcit ? ut->lu[w->unit - 1].pgcit->nr_of_pgci_srp : 0;
    return fewestMenuPGCs(ut);
}

static int titlesOfVts(const struct disc* d, int vts)
{
    return vts >= 1 && vts <= d->numVts && d->vts[vts] && d->vts[vts]->vts_ptt_srpt ? d->vts[vts]->vts_ptt_srpt->nr_of_srpts
                                                                                      : 0;
}

static void checkRegister(const struct where* w, const uint8_t* b, unsigned reg)
{
    if (reg & 0x80) {
        if ((reg & 0x7F) > 23)
            fault(w, b, "no such system register", reg & 0x7F);
    } else if (reg > 15) {
        fault(w, b, "no such general register", reg);
    }
}

/* The in-PGC links of LinkSIns, a Link instruction's sub-instruction sub (its low 5 bits). */
static void checkLinkSub(const struct disc* d, const struct where* w, const uint8_t* b, unsigned sub)
{
    (void)d;
    switch (sub) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x05: case 0x06: case 0x07: case 0x09: case 0x0D: break;
    case 0x0A:
        if (w->pgc && w->pgc->next_pgc_nr == 0)
            fault(w, b, "LinkNextPGC from a PGC without a next PGC", -1);
        if (w->domain == FP)
            fault(w, b, "LinkNextPGC in first play", -1);
        break;
    case 0x0B:
        if (w->pgc && w->pgc->prev_pgc_nr == 0)
            fault(w, b, "LinkPrevPGC from a PGC without a previous PGC", -1);
        if (w->domain == FP)
            fault(w, b, "LinkPrevPGC in first play", -1);
        break;
    case 0x0C:
        if (w->pgc && w->pgc->goup_pgc_nr == 0)
            fault(w, b, "LinkGoUpPGC from a PGC without a go-up PGC", -1);
        if (w->domain == FP)
            fault(w, b, "LinkGoUpPGC in first play", -1);
        break;
    case 0x10:
        if (w->domain != VMGM && w->domain != VTSM)
            fault(w, b, "RSM outside the menus", -1);
        break;
    default: fault(w, b, "unknown link sub-instruction", (long)sub); break;
    }
}

/* A link instruction op with its data in bytes 6-7. */
static void checkLink(const struct disc* d, const struct where* w, const uint8_t* b, unsigned op)
{
    const unsigned data = (unsigned)(b[6] << 8 | b[7]);
    switch (op) {
    case 1: checkLinkSub(d, w, b, b[7] & 0x1F); break;
    case 4: {
        const unsigned pgcn = data & 0x7FFF;
        if (w->domain == FP)
            fault(w, b, "LinkPGCN in first play", -1);
        else if (pgcn < 1 || (int)pgcn > domainPGCs(d, w))
            fault(w, b, "LinkPGCN to a PGC the domain does not have", (long)pgcn);
        break;
    }
    case 5: {
        const unsigned ptt = data & 0x3FF;
        if (w->domain != VTS)
            fault(w, b, "LinkPTTN outside the title domain", -1);
        else if (ptt < 1)
            fault(w, b, "LinkPTTN to chapter 0", -1);
        break;
    }
    case 6: {
        const unsigned pgn = b[7] & 0x7F;
        if (pgn < 1 || (w->pgc && pgn > w->pgc->nr_of_programs))
            fault(w, b, "LinkPGN to a program the PGC does not have", (long)pgn);
        break;
    }
    case 7: {
        const unsigned cn = b[7];
        if (cn < 1 || (w->pgc && cn > w->pgc->nr_of_cells))
            fault(w, b, "LinkCN to a cell the PGC does not have", (long)cn);
        break;
    }
    default: fault(w, b, "unknown link instruction", (long)op); break;
    }
}

/* JumpSS (call 0) or CallSS (call 1): byte 5 bits 7-6 choose first play, a VMGM menu, a VTSM menu or
 * a VMGM PGC. */
static void checkSystemSpace(const struct disc* d, const struct where* w, const uint8_t* b, int call)
{
    const unsigned kind = b[5] >> 6, menu = b[5] & 0x0F;
    const unsigned pgcn = (unsigned)((b[2] << 8 | b[3]) & 0x7FFF);
    if (call) {
        if (w->domain != VTS)
            fault(w, b, "CallSS outside the title domain", -1);
        const unsigned rsm = b[4];
        if (w->pgc && rsm > w->pgc->nr_of_cells)
            fault(w, b, "CallSS with a resume cell the PGC does not have", (long)rsm);
    } else {
        if (w->domain == VTS)
            fault(w, b, "JumpSS in the title domain (a title leaves by CallSS)", -1);
        if (kind == 0 && w->domain != VMGM && w->domain != VTSM)
            fault(w, b, "JumpSS FP outside the menus", -1);
    }
    switch (kind) {
    case 0: break;
    case 1:
        if (!everyUnitHasMenu(d->vmg->pgci_ut, (int)menu))
            fault(w, b, "to a VMGM menu the video manager does not have", (long)menu);
        break;
    case 2: {
        const int vts = call ? w->vts : b[4];
        if (!call) {
            const unsigned title = b[3];
            if (vts < 1 || vts > d->numVts || !d->vts[vts]) {
                fault(w, b, "JumpSS VTSM to a title set the disc does not have", vts);
                break;
            }
            if (w->domain == VTSM && vts != w->vts)
                fault(w, b, "JumpSS VTSM from a title set's menus to another title set", vts);
            if (title < 1 || (int)title > titlesOfVts(d, vts))
                fault(w, b, "JumpSS VTSM with a title the title set does not have", (long)title);
        }
        if (vts >= 1 && vts <= d->numVts && !everyUnitHasMenu(menusOf(d, VTSM, vts), (int)menu))
            fault(w, b, "to a VTSM menu the title set does not have", (long)menu);
        break;
    }
    case 3:
        if (pgcn < 1 || (int)pgcn > fewestMenuPGCs(d->vmg->pgci_ut))
            fault(w, b, "to a VMGM PGC the video manager does not have", (long)pgcn);
        break;
    }
}

static void checkJump(const struct disc* d, const struct where* w, const uint8_t* b, unsigned op)
{
    switch (op) {
    case 1: break; /* Exit */
    case 2: {
        const unsigned title = b[5] & 0x7F;
        if (w->domain != FP && w->domain != VMGM)
            fault(w, b, "JumpTT outside first play and the video manager's menus", -1);
        if (title < 1 || !d->vmg->tt_srpt || title > d->vmg->tt_srpt->nr_of_srpts)
            fault(w, b, "JumpTT to a title the disc does not have", (long)title);
        break;
    }
    case 3:
    case 5: {
        const unsigned title = b[5] & 0x7F;
        if (w->domain != VTSM && w->domain != VTS) {
            fault(w, b, "JumpVTS_TT/JumpVTS_PTT outside a title set", -1);
            break;
        }
        if (title < 1 || (int)title > titlesOfVts(d, w->vts)) {
            fault(w, b, "JumpVTS_TT/JumpVTS_PTT to a title the title set does not have", (long)title);
            break;
        }
        if (op == 5) {
            const unsigned ptt = (unsigned)((b[2] << 8 | b[3]) & 0x3FF);
            if (ptt < 1 || ptt > d->vts[w->vts]->vts_ptt_srpt->title[title - 1].nr_of_ptts)
                fault(w, b, "JumpVTS_PTT to a chapter the title does not have", (long)ptt);
        }
        break;
    }
    case 6: checkSystemSpace(d, w, b, 0); break;
    case 8: checkSystemSpace(d, w, b, 1); break;
    default: fault(w, b, "unknown jump instruction", (long)op); break;
    }
}

static void checkCommand(const struct disc* d, const struct where* w, const uint8_t* b)
{
    ++commands;
    const unsigned type = b[0] >> 5;
    const int single = strcmp(w->area, "cell") == 0 || strcmp(w->area, "button") == 0;
    switch (type) {
    case 0: {
        const unsigned op = b[1] & 0x0F;
        if (op == 1 || op == 3) {
            if (single)
                fault(w, b, "Goto in a single command", -1);
            else if (b[7] < 1 || b[7] > w->areaCount)
                fault(w, b, "Goto to a line the area does not have", b[7]);
        } else if (op > 3) {
            fault(w, b, "unknown special instruction", (long)op);
        }
        break;
    }
    case 1:
        if (b[0] & 0x10)
            checkJump(d, w, b, b[1] & 0x0F);
        else
            checkLink(d, w, b, b[1] & 0x0F);
        break;
    case 2: {
        const unsigned op = b[0] & 0x0F;
        if (op == 0 || op == 5 || op > 6)
            fault(w, b, "unknown set-system instruction", (long)op);
        if (b[1] & 0x0F)
            checkLink(d, w, b, b[1] & 0x0F);
        break;
    }
    case 3: {
        const unsigned op = b[0] & 0x0F;
        if (op == 0 || op > 11)
            fault(w, b, "unknown set operation", (long)op);
        checkRegister(w, b, b[3]);
        if (!(b[0] & 0x10)) {
            checkRegister(w, b, b[5]);
            if (op == 2 && (b[5] & 0x80))
                fault(w, b, "swap with a system register", b[5] & 0x7F);
        }
        if (b[1] & 0x0F)
            checkLink(d, w, b, b[1] & 0x0F);
        break;
    }
    case 4:
    case 5:
    case 6:
        if ((b[0] & 0x0F) > 11)
            fault(w, b, "unknown set operation", b[0] & 0x0F);
        checkLinkSub(d, w, b, b[7] & 0x1F);
        break;
    default: fault(w, b, "unknown command type", (long)type); break;
    }
}

static void checkArea(const struct disc* d, struct where* w, const char* area, const vm_cmd_t* cmds, int count)
{
    w->area = area;
    w->areaCount = count;
    for (int i = 0; i < count; ++i) {
        w->line = i + 1;
        checkCommand(d, w, cmds[i].bytes);
    }
}

static void checkPGC(const struct disc* d, enum domain domain, int vts, int unit, int number, const pgc_t* pgc)
{
    if (!pgc || !pgc->command_tbl)
        return;
    struct where w = {domain, vts, unit, number, pgc, "", 0, 0};
    const pgc_command_tbl_t* t = pgc->command_tbl;
    checkArea(d, &w, "pre", t->pre_cmds, t->nr_of_pre);
    checkArea(d, &w, "post", t->post_cmds, t->nr_of_post);
    checkArea(d, &w, "cell", t->cell_cmds, t->nr_of_cell);
    /* A cell's command number names a cell command of the PGC. */
    for (int c = 0; c < pgc->nr_of_cells && pgc->cell_playback; ++c)
        if (pgc->cell_playback[c].cell_cmd_nr > t->nr_of_cell) {
            w.area = "cell";
            w.line = pgc->cell_playback[c].cell_cmd_nr;
            static const uint8_t none[8] = {0};
            fault(&w, none, "a cell names a cell command the PGC does not have", c + 1);
        }
}

static void checkMenus(const struct disc* d, enum domain domain, int vts, const pgci_ut_t* ut)
{
    for (int l = 0; ut && l < ut->nr_of_lus; ++l)
        for (int i = 0; ut->lu[l].pgcit && i < ut->lu[l].pgcit->nr_of_pgci_srp; ++i)
            checkPGC(d, domain, vts, l + 1, i + 1, ut->lu[l].pgcit->pgci_srp[i].pgc);
}

/* The button commands of every navigation pack of a VOB file of the domain. */
static int checkButtons(const struct disc* d, dvd_reader_t* dvd, int vts, dvd_read_domain_t which, enum domain domain)
{
    dvd_file_t* file = DVDOpenFile(dvd, vts, which);
    if (!file)
        return 0; /* no such VOB (a title set without menus, say) */
    const ssize_t size = DVDFileSize(file);
    static unsigned char chunk[256 * DVD_VIDEO_LB_LEN];
    static const unsigned char pciHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
    struct where w = {domain, vts, 0, 0, NULL, "button", 0, 1};
    for (ssize_t block = 0; block < size; block += 256) {
        const size_t n = (size_t)(size - block < 256 ? size - block : 256);
        if (DVDReadBlocks(file, (int)block, n, chunk) != (ssize_t)n) {
            printf("error cannot read blocks of %s %d\n", kDomainNames[domain], vts);
            DVDCloseFile(file);
            return 1;
        }
        for (size_t k = 0; k < n; ++k) {
            const unsigned char* pack = chunk + k * DVD_VIDEO_LB_LEN;
            if (memcmp(pack + 38, pciHeader, 7) != 0)
                continue;
            pci_t pci;
            navRead_PCI(&pci, (unsigned char*)pack + 45);
            if ((pci.hli.hl_gi.hli_ss & 3) == 0)
                continue;
            const int count = pci.hli.hl_gi.btn_ns & 0x3F;
            for (int i = 0; i < count && i < 36; ++i) {
                ++buttons;
                w.line = i + 1;
                w.pgcNumber = (int)(block + (ssize_t)k); /* the pack's block, for the message */
                checkCommand(d, &w, pci.hli.btnit[i].cmd.bytes);
            }
        }
    }
    DVDCloseFile(file);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    dvd_reader_t* dvd = DVDOpen(argv[1]);
    if (!dvd) {
        printf("error cannot open %s\n", argv[1]);
        return 2;
    }
    struct disc d;
    memset(&d, 0, sizeof d);
    d.vmg = ifoOpen(dvd, 0);
    if (!d.vmg) {
        printf("error cannot read the video manager\n");
        DVDClose(dvd);
        return 2;
    }
    d.numVts = d.vmg->vmgi_mat->vmg_nr_of_title_sets;
    if (d.numVts > 99)
        d.numVts = 99;
    int status = 0;
    for (int v = 1; v <= d.numVts; ++v) {
        d.vts[v] = ifoOpen(dvd, v);
        if (!d.vts[v]) {
            printf("error cannot read title set %d\n", v);
            status = 2;
        }
    }
    if (status == 0) {
        checkPGC(&d, FP, 0, 0, 1, d.vmg->first_play_pgc);
        checkMenus(&d, VMGM, 0, d.vmg->pgci_ut);
        for (int v = 1; v <= d.numVts; ++v) {
            checkMenus(&d, VTSM, v, d.vts[v]->pgci_ut);
            for (int i = 0; d.vts[v]->vts_pgcit && i < d.vts[v]->vts_pgcit->nr_of_pgci_srp; ++i)
                checkPGC(&d, VTS, v, 0, i + 1, d.vts[v]->vts_pgcit->pgci_srp[i].pgc);
        }
        if (checkButtons(&d, dvd, 0, DVD_READ_MENU_VOBS, VMGM))
            status = 2;
        for (int v = 1; v <= d.numVts; ++v)
            if (checkButtons(&d, dvd, v, DVD_READ_MENU_VOBS, VTSM) || checkButtons(&d, dvd, v, DVD_READ_TITLE_VOBS, VTS))
                status = 2;
    }
    for (int v = 1; v <= d.numVts; ++v)
        if (d.vts[v])
            ifoClose(d.vts[v]);
    ifoClose(d.vmg);
    DVDClose(dvd);
    printf("checked commands=%lu buttons=%lu bad=%lu\n", commands, buttons, bad);
    if (status)
        return status;
    return bad ? 1 : 0;
}
