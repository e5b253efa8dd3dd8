/* An independent reader of navigation commands: libdvdread opens a VIDEO_TS folder and prints every
 * command of every program chain, the first-play PGC, the video manager's menus and every title
 * set's menus and titles, one line per command.
 * Usage: SolvaneNavCmdReadCheck FOLDER (the folder that holds VIDEO_TS)
 * Lines: "pgc DOMAIN VTS LANGUNIT PGC" starts a chain (DOMAIN fp, vmgm, vtsm or vts; 1-based numbers),
 * then "pre", "post" or "cell" followed by the command's eight bytes in hexadecimal.
 * Exits 0 when every table was read, 1 otherwise. */
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <stdio.h>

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

static void print_pgcit(const char* domain, unsigned vts, unsigned unit, const pgcit_t* pgcit)
{
    for (unsigned i = 0; pgcit && i < pgcit->nr_of_pgci_srp; ++i)
        print_pgc(domain, vts, unit, i + 1, pgcit->pgci_srp[i].pgc);
}

static void print_menus(const char* domain, unsigned vts, const pgci_ut_t* ut)
{
    for (unsigned l = 0; ut && l < ut->nr_of_lus; ++l)
        print_pgcit(domain, vts, l + 1, ut->lu[l].pgcit);
}

int main(int argc, char** argv)
{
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
