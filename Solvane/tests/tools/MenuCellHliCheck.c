/* An independent reading of the highlight information a menu VOB carries cell by cell: libdvdread's
 * own PCI and DSI parsers read every navigation pack. Usage: SolvaneMenuCellHliCheck VOB
 * At the first navigation pack of every cell (the DSI's cell id) prints "cell C" and the buttons of
 * the first group (auto-action mode and command bytes); ends with the pack counts. */
#include "NavPackScan.h"

static unsigned lastCell = 0;

static void printPack(unsigned long block, const pci_t* pci, const dsi_t* dsi)
{
    (void)block;
    const unsigned cell = dsi->dsi_gi.vobu_c_idn;
    if (cell == lastCell)
        return;
    lastCell = cell;
    const hli_t* h = &pci->hli;
    printf("cell %u btn_ns %u\n", cell, h->hl_gi.btn_ns);
    for (unsigned i = 0; i < h->hl_gi.btn_ns && i < 36; ++i) {
        const btni_t* b = &h->btnit[i];
        printf("cell %u button %u auto %u cmd", cell, i + 1, b->auto_action_mode);
        for (int k = 0; k < 8; ++k)
            printf(" %02x", b->cmd.bytes[k]);
        printf("\n");
    }
}

int main(int argc, char** argv)
{
    return scanNavPacks(argc, argv, printPack);
}
