/* libdvdread's reading of the navigation-pack fields the other VOB tools leave out: cell elapsed
 * times, the seamless playback and angle records, every VOBU search entry and the synchronisation
 * addresses, as libdvdread's PCI and DSI parsers understand them.
 * Usage: SolvaneNavPackFieldCheck VOB
 * Per navigation pack, one line of "key value" pairs (numbers in decimal, addresses and flag words in
 * hexadecimal):
 *   nav BLOCK lbn PCI_LBN DSI_LBN ea VOBU_EA s S_PTM e E_PTM cat VOBU_CAT se SE_E_PTM
 *   hli HLI_SS HLI_S_PTM HLI_E_PTM BTN_SE_E_PTM pci_eltm HH:MM:SS:FF dsi_eltm HH:MM:SS:FF (BCD as hex,
 *   the frame byte whole) scr SCR vob V cell C ref R1 R2 R3 sml CAT ilvuea IE ilvusa IS ilvusz IZ
 *   vobs VOB_V_S_PTM vobe VOB_V_E_PTM agl A1/Z1 ... A9/Z9 sri NEXTV F240 ... F1 NEXT PREV B1 ... B240
 *   PREVV async A0 ... A7 spsync S0 ... S31
 * then "packs N navigation M"; exits 0 when the file is whole packs. */
#include "NavPackScan.h"

static void printTime(const char* key, const dvd_time_t* t)
{
    printf(" %s %02X:%02X:%02X:%02X", key, t->hour, t->minute, t->second, t->frame_u);
}

static void printPack(unsigned long block, const pci_t* pci, const dsi_t* dsi)
{
    int i;
    printf("nav %lu lbn %u %u ea %u s %u e %u cat %04X se %u", block, pci->pci_gi.nv_pck_lbn, dsi->dsi_gi.nv_pck_lbn,
           dsi->dsi_gi.vobu_ea, pci->pci_gi.vobu_s_ptm, pci->pci_gi.vobu_e_ptm, pci->pci_gi.vobu_cat,
           pci->pci_gi.vobu_se_e_ptm);
    printf(" hli %u %u %u %u", pci->hli.hl_gi.hli_ss, pci->hli.hl_gi.hli_s_ptm, pci->hli.hl_gi.hli_e_ptm,
           pci->hli.hl_gi.btn_se_e_ptm);
    printTime("pci_eltm", &pci->pci_gi.e_eltm);
    printTime("dsi_eltm", &dsi->dsi_gi.c_eltm);
    printf(" scr %u vob %u cell %u ref %u %u %u", dsi->dsi_gi.nv_pck_scr, dsi->dsi_gi.vobu_vob_idn,
           dsi->dsi_gi.vobu_c_idn, dsi->dsi_gi.vobu_1stref_ea, dsi->dsi_gi.vobu_2ndref_ea,
           dsi->dsi_gi.vobu_3rdref_ea);
    printf(" sml %04X ilvuea %u ilvusa %08X ilvusz %u vobs %u vobe %u", dsi->sml_pbi.category, dsi->sml_pbi.ilvu_ea,
           dsi->sml_pbi.ilvu_sa, dsi->sml_pbi.size, dsi->sml_pbi.vob_v_s_s_ptm, dsi->sml_pbi.vob_v_e_e_ptm);
    printf(" agl");
    for (i = 0; i < 9; ++i)
        printf(" %08X/%u", dsi->sml_agli.data[i].address, dsi->sml_agli.data[i].size);
    printf(" sri %08X", dsi->vobu_sri.next_video);
    for (i = 0; i < 19; ++i)
        printf(" %08X", dsi->vobu_sri.fwda[i]);
    printf(" %08X %08X", dsi->vobu_sri.next_vobu, dsi->vobu_sri.prev_vobu);
    for (i = 0; i < 19; ++i)
        printf(" %08X", dsi->vobu_sri.bwda[i]);
    printf(" %08X async", dsi->vobu_sri.prev_video);
    for (i = 0; i < 8; ++i)
        printf(" %04X", dsi->synci.a_synca[i]);
    printf(" spsync");
    for (i = 0; i < 32; ++i)
        printf(" %08X", dsi->synci.sp_synca[i]);
    printf("\n");
}

int main(int argc, char** argv)
{
    return scanNavPacks(argc, argv, printPack);
}
