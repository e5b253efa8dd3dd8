/* An independent walk over the navigation packs of a VOB file: libdvdread's PCI and DSI parsers read
 * every navigation pack, and one line per pack gives the fields a player follows.
 * Usage: SolvaneVobuWalkCheck VOB
 * Prints "nav BLOCK lbn L ea EA s S e E vob V cell C next N prev P fwdv FV bwdv BV" per navigation
 * pack (times in 90 kHz, search entries as hexadecimal words), followed on the same line by the
 * seamless fields "sml CAT ilvuea IE ilvusa IS ilvusz IZ agl A1 Z1 A2 Z2" (category and angle
 * destinations in hexadecimal, the destinations of angles 1 and 2) and "packs N navigation M" at the
 * end; exits 0 when the file is whole packs. */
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
            printf("nav %lu lbn %u ea %u s %u e %u vob %u cell %u next %08X prev %08X fwdv %08X bwdv %08X", block,
                   pci.pci_gi.nv_pck_lbn, dsi.dsi_gi.vobu_ea, pci.pci_gi.vobu_s_ptm, pci.pci_gi.vobu_e_ptm,
                   dsi.dsi_gi.vobu_vob_idn, dsi.dsi_gi.vobu_c_idn, dsi.vobu_sri.next_vobu, dsi.vobu_sri.prev_vobu,
                   dsi.vobu_sri.next_video, dsi.vobu_sri.prev_video);
            printf(" sml %04X ilvuea %u ilvusa %u ilvusz %u agl %08X %u %08X %u\n", dsi.sml_pbi.category,
                   dsi.sml_pbi.ilvu_ea, dsi.sml_pbi.ilvu_sa, dsi.sml_pbi.size, dsi.sml_agli.data[0].address,
                   dsi.sml_agli.data[0].size, dsi.sml_agli.data[1].address, dsi.sml_agli.data[1].size);
            ++count;
        }
        ++block;
    }
    fclose(f);
    printf("packs %lu navigation %lu\n", block, count);
    return got == 0 ? 0 : 1;
}
