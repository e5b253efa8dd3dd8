/* An independent check of the navigation packs of a VOB file: every pack whose first packet is a
 * PCI packet is read by libdvdread's own PCI and DSI parsers, which report fields they do not accept.
 * Usage: SolvaneNavPackReadCheck VOB
 * Prints one line per navigation pack (its block, VOBU_S_PTM, the DSI's NV_PCK_LBN) and the count;
 * exits 0 when the file is whole packs. */
#include "NavPackScan.h"

static void printPack(unsigned long block, const pci_t* pci, const dsi_t* dsi)
{
    printf("nav %lu s_ptm %u lbn %u\n", block, pci->pci_gi.vobu_s_ptm, dsi->dsi_gi.nv_pck_lbn);
}

int main(int argc, char** argv)
{
    return scanNavPacks(argc, argv, printPack);
}
