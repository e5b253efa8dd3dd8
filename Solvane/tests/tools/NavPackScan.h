/* The navigation-pack loop both VOB checking tools share: reads a VOB file pack by pack, hands every
 * navigation pack (a PCI packet followed by its DSI packet) to libdvdread's own parsers and then to the
 * caller's printer, and ends with "packs N navigation M". Answers the tool's exit status: 0 when the
 * file is whole packs, 1 for a PCI without DSI or a partial last pack, 2 for usage and open errors. */
#ifndef SOLVANE_TESTS_TOOLS_NAV_PACK_SCAN_H
#define SOLVANE_TESTS_TOOLS_NAV_PACK_SCAN_H

#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

#include <stdio.h>
#include <string.h>

typedef void (*NavPackPrinter)(unsigned long block, const pci_t* pci, const dsi_t* dsi);

static int scanNavPacks(int argc, char** argv, NavPackPrinter print)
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
            print(block, &pci, &dsi);
            ++count;
        }
        ++block;
    }
    fclose(f);
    printf("packs %lu navigation %lu\n", block, count);
    return got == 0 ? 0 : 1;
}

#endif
