/* The user operations the program chains of a title set's menus prohibit, read by libdvdread from
 * the menu PGCI unit table. Usage: SolvaneMenuUopReadCheck FOLDER N (the folder that holds VIDEO_TS;
 * N the title set, 0 for the video manager's menus).
 * Prints per menu PGC "menu_pgc <language unit> <pgc> entry <entry id> uops" followed by the names of
 * the prohibited operations (libdvdread's field names); exits 0 when the table was read. */
#include "UserOpsNames.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s FOLDER N\n", argv[0]);
        return 2;
    }
    dvd_reader_t* dvd = DVDOpen(argv[1]);
    if (!dvd)
        return 1;
    const int titleSet = atoi(argv[2]);
    ifo_handle_t* ifo = titleSet == 0 ? ifoOpenVMGI(dvd) : ifoOpenVTSI(dvd, titleSet);
    if (!ifo || !ifoRead_PGCI_UT(ifo) || !ifo->pgci_ut) {
        if (ifo)
            ifoClose(ifo);
        DVDClose(dvd);
        return 1;
    }
    const pgci_ut_t* ut = ifo->pgci_ut;
    for (unsigned l = 0; l < ut->nr_of_lus; ++l) {
        const pgcit_t* pgcit = ut->lu[l].pgcit;
        for (unsigned i = 0; pgcit && i < pgcit->nr_of_pgci_srp; ++i) {
            const pgci_srp_t* srp = &pgcit->pgci_srp[i];
            printf("menu_pgc %u %u entry %02x uops", l + 1, i + 1, srp->entry_id);
            if (srp->pgc)
                printUserOps(&srp->pgc->prohibited_ops);
            printf("\n");
        }
    }
    ifoClose(ifo);
    DVDClose(dvd);
    return 0;
}
