/* An independent walk over the navigation packs of a VOB file: libdvdread's PCI and DSI parsers read
 * every navigation pack, and one line per pack gives the fields a player follows.
 * Usage: SolvaneVobuWalkCheck VOB
 * Prints "nav BLOCK lbn L ea EA s S e E vob V cell C next N prev P fwdv FV bwdv BV" per navigation
 * pack (times in 90 kHz, search entries as hexadecimal words), followed on the same line by the
 * seamless fields "sml CAT ilvuea IE ilvusa IS ilvusz IZ agl A1 Z1 A2 Z2" (category and angle
 * destinations in hexadecimal, the destinations of angles 1 and 2), then "ref R1 R2 R3" (the end
 * addresses of the VOBU's first three reference pictures), then the search and synchronous entries as
 * hexadecimal words, "fwd" and the 19 forward time entries (240, 120, 60, 20, 15 ... 1 half seconds),
 * "bwd" and the 19 backward ones (1 ... 15, 20, 60, 120, 240), "synca" and the 8 audio entries, "syncs"
 * and the 32 subpicture entries, and "packs N navigation M" at the end; exits 0 when the file is whole
 * packs. */
#include "NavPackScan.h"

static void printPack(unsigned long block, const pci_t* pci, const dsi_t* dsi)
{
    printf("nav %lu lbn %u ea %u s %u e %u vob %u cell %u next %08X prev %08X fwdv %08X bwdv %08X", block,
           pci->pci_gi.nv_pck_lbn, dsi->dsi_gi.vobu_ea, pci->pci_gi.vobu_s_ptm, pci->pci_gi.vobu_e_ptm,
           dsi->dsi_gi.vobu_vob_idn, dsi->dsi_gi.vobu_c_idn, dsi->vobu_sri.next_vobu, dsi->vobu_sri.prev_vobu,
           dsi->vobu_sri.next_video, dsi->vobu_sri.prev_video);
    printf(" sml %04X ilvuea %u ilvusa %u ilvusz %u agl %08X %u %08X %u", dsi->sml_pbi.category,
           dsi->sml_pbi.ilvu_ea, dsi->sml_pbi.ilvu_sa, dsi->sml_pbi.size, dsi->sml_agli.data[0].address,
           dsi->sml_agli.data[0].size, dsi->sml_agli.data[1].address, dsi->sml_agli.data[1].size);
    printf(" ref %u %u %u", dsi->dsi_gi.vobu_1stref_ea, dsi->dsi_gi.vobu_2ndref_ea, dsi->dsi_gi.vobu_3rdref_ea);
    int i;
    printf(" fwd");
    for (i = 0; i < 19; ++i)
        printf(" %08X", dsi->vobu_sri.fwda[i]);
    printf(" bwd");
    for (i = 0; i < 19; ++i)
        printf(" %08X", dsi->vobu_sri.bwda[i]);
    printf(" synca");
    for (i = 0; i < 8; ++i)
        printf(" %04X", dsi->synci.a_synca[i]);
    printf(" syncs");
    for (i = 0; i < 32; ++i)
        printf(" %08X", dsi->synci.sp_synca[i]);
    printf("\n");
}

int main(int argc, char** argv)
{
    return scanNavPacks(argc, argv, printPack);
}
