/* An independent reading of a menu VOB's highlight information: libdvdread's own PCI parser reads
 * every navigation pack. Usage: SolvaneMenuHliReadCheck VOB
 * Prints the first navigation pack's HLI (general information, colour sets, the buttons in use of
 * every group) and counts the later packs whose HLI is the same but for its start time (each VOBU's
 * own) and a status of 2 ("as before"); ends with both counts. */
#include "NavPackScan.h"

static hli_t first;
static unsigned long packs = 0;
static unsigned long same = 0;

static void printPack(unsigned long block, const pci_t* pci, const dsi_t* dsi)
{
    (void)block;
    (void)dsi;
    const hli_t* h = &pci->hli;
    if (packs++ == 0) {
        first = *h;
        printf("hli_ss %u s_ptm %u e_ptm %u btn_se_e_ptm %u\n", h->hl_gi.hli_ss, h->hl_gi.hli_s_ptm,
               h->hl_gi.hli_e_ptm, h->hl_gi.btn_se_e_ptm);
        printf("groups %u types %u %u %u ofn %u btn_ns %u nsl_btn_ns %u fosl %u foac %u\n", h->hl_gi.btngr_ns,
               h->hl_gi.btngr1_dsp_ty, h->hl_gi.btngr2_dsp_ty, h->hl_gi.btngr3_dsp_ty, h->hl_gi.btn_ofn,
               h->hl_gi.btn_ns, h->hl_gi.nsl_btn_ns, h->hl_gi.fosl_btnn, h->hl_gi.foac_btnn);
        for (int k = 0; k < 3; ++k)
            printf("coli %d %08x %08x\n", k + 1, h->btn_colit.btn_coli[k][0], h->btn_colit.btn_coli[k][1]);
        const unsigned groups = h->hl_gi.btngr_ns ? h->hl_gi.btngr_ns : 1;
        const unsigned perGroup = 36 / groups;
        for (unsigned g = 0; g < groups; ++g)
            for (unsigned i = 0; i < h->hl_gi.btn_ns && i < perGroup; ++i) {
                const btni_t* b = &h->btnit[g * perGroup + i];
                printf("button %u %u coln %u x %u %u y %u %u auto %u up %u down %u left %u right %u cmd", g + 1,
                       i + 1, b->btn_coln, b->x_start, b->x_end, b->y_start, b->y_end, b->auto_action_mode, b->up,
                       b->down, b->left, b->right);
                for (int k = 0; k < 8; ++k)
                    printf(" %02x", b->cmd.bytes[k]);
                printf("\n");
            }
    } else {
        /* The start time is the VOBU's own and a status of 2 says "as before"; everything else
         * must match. */
        hli_t other = *h;
        other.hl_gi.hli_s_ptm = first.hl_gi.hli_s_ptm;
        if (other.hl_gi.hli_ss == 2)
            other.hl_gi.hli_ss = first.hl_gi.hli_ss;
        if (memcmp(&first, &other, sizeof first) == 0)
            ++same;
    }
}

int main(int argc, char** argv)
{
    const int status = scanNavPacks(argc, argv, printPack);
    printf("hli_packs %lu same %lu\n", packs, same);
    return status;
}
