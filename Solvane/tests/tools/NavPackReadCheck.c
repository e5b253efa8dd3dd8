/* An independent check of the navigation packs of a VOB file: every pack whose first packet is a
 * PCI packet is read by libdvdread's own PCI and DSI parsers, which report fields they do not accept.
 * Usage: SolvaneNavPackReadCheck VOB
 * Prints one line per navigation pack (its block, VOBU_S_PTM, the DSI's NV_PCK_LBN) and the count;
 * exits 0 when the file is whole packs. */
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s VOB\n", argv[0]);
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    static const unsigned char pciHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
    static const unsigned char dsiHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
    unsigned char pack[2048];
    unsigned long block = 0;
    unsigned long count = 0;
    size_t got;
    while ((got = fread(pack, 1, sizeof(pack), f)) == sizeof(pack)) {
        if (memcmp(pack + 38, pciHeader, 7) == 0) {
            if (memcmp(pack + 1024, dsiHeader, 7) != 0) {
                printf("block %lu: PCI without DSI\n", block);
                fclose(f);
                return 1;
            }
            pci_t pci;
            dsi_t dsi;
            navRead_PCI(&pci, pack + 45);
            navRead_DSI(&dsi, pack + 1031);
            printf("nav %lu s_ptm %u lbn %u\n", block, pci.pci_gi.vobu_s_ptm, dsi.dsi_gi.nv_pck_lbn);
            ++count;
        }
        ++block;
    }
    fclose(f);
    printf("packs %lu navigation %lu\n", block, count);
    return got == 0 ? 0 : 1;
}
