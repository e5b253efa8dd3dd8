/* The user operations a player finds in each navigation pack of a VOB file, read by libdvdread's own
 * PCI and DSI parsers. Usage: SolvaneNavUopReadCheck VOB
 * Prints per navigation pack "nav <block> vob <VOB id> cell <cell id> uops" followed by the names of
 * the prohibited operations (libdvdread's field names), then the pack count; exits 0 when the file is
 * whole packs. */
#include "NavPackScan.h"

static void printPack(unsigned long block, const pci_t* pci, const dsi_t* dsi)
{
    const user_ops_t* u = &pci->pci_gi.vobu_uop_ctl;
    printf("nav %lu vob %u cell %u uops", block, dsi->dsi_gi.vobu_vob_idn, dsi->dsi_gi.vobu_c_idn);
#define NAMED(field) \
    if (u->field) \
        printf(" " #field);
    NAMED(title_or_time_play)
    NAMED(chapter_search_or_play)
    NAMED(title_play)
    NAMED(stop)
    NAMED(go_up)
    NAMED(time_or_chapter_search)
    NAMED(prev_or_top_pg_search)
    NAMED(next_pg_search)
    NAMED(forward_scan)
    NAMED(backward_scan)
    NAMED(title_menu_call)
    NAMED(root_menu_call)
    NAMED(subpic_menu_call)
    NAMED(audio_menu_call)
    NAMED(angle_menu_call)
    NAMED(chapter_menu_call)
    NAMED(resume)
    NAMED(button_select_or_activate)
    NAMED(still_off)
    NAMED(pause_on)
    NAMED(audio_stream_change)
    NAMED(subpic_stream_change)
    NAMED(angle_change)
    NAMED(karaoke_audio_pres_mode_change)
    NAMED(video_pres_mode_change)
#undef NAMED
    printf("\n");
}

int main(int argc, char** argv)
{
    return scanNavPacks(argc, argv, printPack);
}
