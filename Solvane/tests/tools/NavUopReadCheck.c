/* The user operations a player finds in each navigation pack of a VOB file, read by libdvdread's own
 * PCI and DSI parsers. Usage: SolvaneNavUopReadCheck VOB
 * Prints per navigation pack "nav <block> vob <VOB id> cell <cell id> uops" followed by the names of
 * the prohibited operations (libdvdread's field names), then the pack count; exits 0 when the file is
 * whole packs. */
#include "NavPackScan.h"
#include "UserOpsNames.h"

static void printPack(unsigned long block, const pci_t* pci, const dsi_t* dsi)
{
    printf("nav %lu vob %u cell %u uops", block, dsi->dsi_gi.vobu_vob_idn, dsi->dsi_gi.vobu_c_idn);
    printUserOps(&pci->pci_gi.vobu_uop_ctl);
    printf("\n");
}

int main(int argc, char** argv)
{
    return scanNavPacks(argc, argv, printPack);
}
