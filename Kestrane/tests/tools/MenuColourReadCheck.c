/* An independent reading of the menu colours of a built VIDEO_TS: libdvdread opens the folder, reads
 * every menu PGC of the video manager and of each title set with ifoOpen, and reads the navigation
 * pack that starts each menu cell from the menu VOBs with its own PCI parser.
 * Usage: KestraneMenuColourReadCheck FOLDER (the folder that holds VIDEO_TS)
 * Prints, per menu PGC ("pgc TITLESET LANGUAGE INDEX"), its 16 palette entries as 0x00YYCrCb words:
 *   palette T L P e0 e1 ... e15
 * and per cell whose first pack is a navigation pack with highlight information:
 *   hli T L P C btn_ns N coli s1 a1 s2 a2 s3 a3   (selection and action words of the three colour sets)
 * Exits 0 when everything opened and read, 1 otherwise. */
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

#include <stdio.h>
#include <string.h>

static int readMenus(dvd_reader_t* dvd, unsigned titleSet)
{
    ifo_handle_t* ifo = ifoOpen(dvd, (int)titleSet);
    if (!ifo) {
        fprintf(stderr, "ifoOpen %u failed\n", titleSet);
        return 1;
    }
    int status = 0;
    dvd_file_t* vob = NULL;
    if (ifo->pgci_ut) {
        vob = DVDOpenFile(dvd, (int)titleSet, DVD_READ_MENU_VOBS);
        for (unsigned l = 0; l < ifo->pgci_ut->nr_of_lus; ++l) {
            const pgcit_t* table = ifo->pgci_ut->lu[l].pgcit;
            for (unsigned p = 0; table && p < table->nr_of_pgci_srp; ++p) {
                const pgc_t* pgc = table->pgci_srp[p].pgc;
                if (!pgc)
                    continue;
                printf("palette %u %u %u", titleSet, l, p);
                for (unsigned k = 0; k < 16; ++k)
                    printf(" %08x", pgc->palette[k]);
                printf("\n");
                for (unsigned c = 0; c < pgc->nr_of_cells && pgc->cell_playback; ++c) {
                    unsigned char pack[DVD_VIDEO_LB_LEN];
                    if (!vob || DVDReadBlocks(vob, (int)pgc->cell_playback[c].first_sector, 1, pack) != 1) {
                        fprintf(stderr, "cannot read cell %u of menu PGC %u %u %u\n", c, titleSet, l, p);
                        status = 1;
                        continue;
                    }
                    static const unsigned char pciHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
                    if (memcmp(pack + 38, pciHeader, sizeof pciHeader) != 0)
                        continue;
                    pci_t pci;
                    navRead_PCI(&pci, pack + 45);
                    const hli_t* h = &pci.hli;
                    if ((h->hl_gi.hli_ss & 3) == 0)
                        continue;
                    printf("hli %u %u %u %u btn_ns %u coli", titleSet, l, p, c, h->hl_gi.btn_ns);
                    for (unsigned k = 0; k < 3; ++k)
                        printf(" %08x %08x", h->btn_colit.btn_coli[k][0], h->btn_colit.btn_coli[k][1]);
                    printf("\n");
                }
            }
        }
    }
    if (vob)
        DVDCloseFile(vob);
    ifoClose(ifo);
    return status;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    dvd_reader_t* dvd = DVDOpen(argv[1]);
    if (!dvd) {
        fprintf(stderr, "DVDOpen %s failed\n", argv[1]);
        return 1;
    }
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    if (!vmg) {
        fprintf(stderr, "ifoOpen 0 failed\n");
        DVDClose(dvd);
        return 1;
    }
    const unsigned titleSets = vmg->vmgi_mat->vmg_nr_of_title_sets;
    ifoClose(vmg);
    int status = readMenus(dvd, 0);
    for (unsigned t = 1; t <= titleSets; ++t)
        status |= readMenus(dvd, t);
    DVDClose(dvd);
    return status;
}
