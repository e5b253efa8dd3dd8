/* An independent reader of navigation commands: libdvdread opens a VIDEO_TS folder and prints every
 * command of every program chain, the first-play PGC, the video manager's menus and every title
 * set's menus and titles, one line per command.
 * Usage: SolvaneNavCmdReadCheck FOLDER (the folder that holds VIDEO_TS)
 *        SolvaneNavCmdReadCheck --vts FOLDER: title set 1 alone (its VTS_PGCIT and VTSM_PGCI_UT), also
 *        printing "unit LANG EXISTS" for each menu language unit and "category BYTE" for each PGC.
 * Lines: "pgc DOMAIN VTS LANGUNIT PGC" starts a chain (DOMAIN fp, vmgm, vtsm or vts; 1-based numbers),
 * then "pre", "post" or "cell" followed by the command's eight bytes in hexadecimal.
 * Exits 0 when every table was read, 1 otherwise. */
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <stdio.h>
#include <string.h>

static void print_area(const char* area, const vm_cmd_t* cmds, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        printf("%s", area);
        for (int b = 0; b < 8; ++b)
            printf(" %02x", cmds[i].bytes[b]);
        printf("\n");
    }
}

static void print_pgc(const char* domain, unsigned vts, unsigned unit, unsigned number, const pgc_t* pgc)
{
    printf("pgc %s %u %u %u\n", domain, vts, unit, number);
    if (!pgc || !pgc->command_tbl)
        return;
    const pgc_command_tbl_t* t = pgc->command_tbl;
    print_area("pre", t->pre_cmds, t->nr_of_pre);
    print_area("post", t->post_cmds, t->nr_of_post);
    print_area("cell", t->cell_cmds, t->nr_of_cell);
}

static int with_categories = 0;

static void print_pgcit(const char* domain, unsigned vts, unsigned unit, const pgcit_t* pgcit)
{
    for (unsigned i = 0; pgcit && i < pgcit->nr_of_pgci_srp; ++i) {
        if (with_categories)
            printf("category %02x\n", pgcit->pgci_srp[i].entry_id);
        print_pgc(domain, vts, unit, i + 1, pgcit->pgci_srp[i].pgc);
    }
}

static void print_menus(const char* domain, unsigned vts, const pgci_ut_t* ut)
{
    for (unsigned l = 0; ut && l < ut->nr_of_lus; ++l) {
        if (with_categories)
            printf("unit %c%c %02x\n", ut->lu[l].lang_code >> 8, ut->lu[l].lang_code & 0xFF, ut->lu[l].exists);
        print_pgcit(domain, vts, l + 1, ut->lu[l].pgcit);
    }
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--vts") == 0) {
        with_categories = 1;
        dvd_reader_t* dvd = DVDOpen(argv[2]);
        if (!dvd)
            return 1;
        ifo_handle_t* ifo = ifoOpenVTSI(dvd, 1);
        int ok = ifo && ifoRead_PGCIT(ifo) && ifoRead_PGCI_UT(ifo);
        if (ok) {
            print_menus("vtsm", 1, ifo->pgci_ut);
            print_pgcit("vts", 1, 0, ifo->vts_pgcit);
        }
        if (ifo)
            ifoClose(ifo);
        DVDClose(dvd);
        return ok ? 0 : 1;
    }
    if (argc != 2)
        return 2;
    dvd_reader_t* dvd = DVDOpen(argv[1]);
    if (!dvd)
        return 1;
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    if (!vmg) {
        DVDClose(dvd);
        return 1;
    }
    if (vmg->first_play_pgc)
        print_pgc("fp", 0, 0, 1, vmg->first_play_pgc);
    print_menus("vmgm", 0, vmg->pgci_ut);
    const unsigned numVts = vmg->vmgi_mat->vmg_nr_of_title_sets;
    ifoClose(vmg);
    int status = 0;
    for (unsigned v = 1; v <= numVts; ++v) {
        ifo_handle_t* ifo = ifoOpen(dvd, v);
        if (!ifo) {
            status = 1;
            continue;
        }
        print_menus("vtsm", v, ifo->pgci_ut);
        print_pgcit("vts", v, 0, ifo->vts_pgcit);
        ifoClose(ifo);
    }
    DVDClose(dvd);
    return status;
}
