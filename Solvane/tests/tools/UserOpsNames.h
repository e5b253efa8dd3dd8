/* The names of the 25 DVD user operations as libdvdread's user_ops_t calls them: printUserOps prints
 * " name" for every prohibited operation, in the order of the operation numbers 0 to 24. */
#ifndef SOLVANE_TESTS_TOOLS_USER_OPS_NAMES_H
#define SOLVANE_TESTS_TOOLS_USER_OPS_NAMES_H

#include <dvdread/ifo_types.h>

#include <stdio.h>

static void printUserOps(const user_ops_t* u)
{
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
}

#endif
