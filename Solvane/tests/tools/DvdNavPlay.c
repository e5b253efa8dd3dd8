/* Plays a DVD-Video folder the way a player does, through libdvdnav's virtual machine, and prints
 * what happens, one line per event.
 *
 * Usage: SolvaneDvdNavPlay [options] DISC-FOLDER
 *   (default)       play every title from its start to its end and report where its end action lands
 *   --title N       only title N
 *   --first-play    start at the disc's first play instead, and follow it until it lands in a menu
 *                   or stops
 *   --press N       in a menu with buttons, activate button N (once), then follow until the next
 *                   landing
 *   --keys LIST     start at the disc's first play and press the remote's keys of the comma-separated
 *                   list one after the other, then stop (see Keys below)
 *   --menu-language XX  the player's menu language (two letters; default en)
 *   --angle N       play the watched title in angle N from its start (chosen, then the title's first
 *                   chapter started again), and switch to angle N whenever another title plays
 *   --chapter P     start the watched title at chapter P, as a chapter menu or a chapter skip does
 *                   (with --angle, in that angle)
 *   --angle-change-at-chapter P:A   in the watched title, choose angle A as chapter P's first cell starts
 *   --angle-change-after-navs N:A   in the watched title, choose angle A after its N-th navigation pack
 *   --dump FILE     write the program stream blocks played in the watched titles to FILE (one
 *                   angle as a player reads it, for a decoder)
 *   --max-blocks N  give up after N blocks per run (default 2000000)
 *   --streams       with --keys, after each landing in a title print the streams libdvdnav plays,
 *                   after each landing in a menu the highlighted button
 *   --uops          with --keys, after each landing print the user operations libdvdnav prohibits
 *                   there (read at the landing's first navigation pack)
 *
 * Lines:
 *   disc titles=T
 *   title N chapters=C angles=A
 *   cell domain=D vts=V title=T chapter=P cell=C pgc=G
 *   still seconds=S                 (a still; it is skipped)
 *   press button=N
 *   landed domain=D vts=V title=T chapter=P cell=C   (where a played title's end action went)
 *   stop                             (the machine stopped)
 *   first play stops the machine     (without --keys, before anything else: libdvdnav then plays no
 *                                    title of the disc, and each title is reported as
 *   title N skipped: ...             skipped instead of played)
 *   end title=N                      (the run for title N is over)
 *   key K                            (a key of --keys was pressed)
 *   selected button=N                (the button highlighted after a key that stays in the menu)
 *   angle change angle=A             (an --angle-change option took effect)
 *   streams audio=A subtitle=S shown=D angle=G   (--streams: the active audio and subpicture stream,
 *                                    whether the subpicture is displayed, and the angle; -1 for none)
 *   highlight button=N               (--streams: the button highlighted where a menu starts)
 *   uops prohibited=0xXXXXXXXX       (--uops: the prohibited user operations, as the disc's flags)
 *
 * Keys (--keys): select:N, up, down, left, right move the highlight in a menu with buttons;
 * activate and activate:N run the highlighted (or N-th) button; menu is the remote's menu key
 * (the root menu from a title; in a menu, back to what played before, as players map the key), title its title key (title menu),
 * goup its return key (a chain without a go-up chain stays, and its place is printed as the landing); next and prev skip to the next or previous chapter (program) of
 * the title that plays; stop stops the machine; timeout lets a menu's still run out; end lets the title that plays run to its
 * end (in a menu, the cell that plays). select, up, down, left and right wait for a
 * navigation pack with buttons, menu, title, goup, next, prev and stop for any navigation pack, timeout for a still.
 * The first menu reached from first play, and after each key that leaves (activate, menu, goup, next,
 * prev, timeout, end)
 * the next cell, is printed as "landed". A move onto a button whose action runs at once (auto
 * action) may go to another program of the menu: its cell is printed as "cell", and the next key
 * waits for that cell's navigation pack.
 * Domains: FP, VMGM, VTSM, VTS. Exits 0 when every run ended in a landing or a stop, 1 when a run
 * gave up or libdvdnav failed. */
#include <dvdnav/dvdnav.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct options {
    const char* folder;
    int title;
    int first_play;
    int press;
    int angle;
    int chapter;
    int change_chapter, change_navs, change_angle;
    long max_blocks;
    const char* dump;
    const char* keys;
    const char* menu_language;
    int streams;
    int uops;
};

struct place {
    const char* domain;
    int vts;
    int title;
    int chapter;
    int cell;
    int pgc;
};

static const char* domain_of(dvdnav_t* nav)
{
    if (dvdnav_is_domain_vts(nav))
        return "VTS";
    if (dvdnav_is_domain_vtsm(nav))
        return "VTSM";
    if (dvdnav_is_domain_vmgm(nav))
        return "VMGM";
    if (dvdnav_is_domain_fp(nav))
        return "FP";
    return "?";
}

static struct place where(dvdnav_t* nav, int cell, int vts)
{
    struct place p;
    int32_t title = 0, part = 0, pgcn = 0, pgn = 0;
    p.domain = domain_of(nav);
    p.vts = vts;
    if (dvdnav_current_title_info(nav, &title, &part) != DVDNAV_STATUS_OK)
        title = part = 0;
    if (dvdnav_current_title_program(nav, &title, &pgcn, &pgn) != DVDNAV_STATUS_OK)
        pgcn = 0;
    p.title = title;
    p.chapter = part;
    p.cell = cell;
    p.pgc = pgcn;
    return p;
}

static void print_place(const char* what, const struct place* p)
{
    printf("%s domain=%s vts=%d title=%d chapter=%d cell=%d", what, p->domain, p->vts, p->title, p->chapter, p->cell);
    if (strcmp(what, "cell") == 0)
        printf(" pgc=%d", p->pgc);
    printf("\n");
}

/* Runs the machine from where it stands. With a title to watch, the run ends when playback leaves
 * that title (another domain or title, or its first cell again after a later one): that is where
 * its end action landed. Without one, the run ends at the first menu (after any button press) or
 * at a stop. Answers 0 for a landing or stop, 1 otherwise. */
static int run(dvdnav_t* nav, const struct options* o, int watch_title, FILE* dump, int angle_set)
{
    uint8_t block[DVD_VIDEO_LB_LEN];
    int vts = 0, last_cell = 0, in_title = 0, pressed = 0, changed = 0;
    long navs = 0;
    for (long n = 0; n < o->max_blocks; ++n) {
        int32_t event = 0, len = 0;
        uint8_t* buf = block;
        if (dvdnav_get_next_block(nav, buf, &event, &len) != DVDNAV_STATUS_OK) {
            printf("error %s\n", dvdnav_err_to_string(nav));
            return 1;
        }
        switch (event) {
        case DVDNAV_BLOCK_OK:
            if (dump && in_title && len > 0 && fwrite(buf, 1, (size_t)len, dump) != (size_t)len) {
                printf("error cannot write the dump\n");
                return 1;
            }
            break;
        case DVDNAV_VTS_CHANGE: {
            const dvdnav_vts_change_event_t* e = (const dvdnav_vts_change_event_t*)buf;
            vts = e->new_vtsN;
            break;
        }
        case DVDNAV_CELL_CHANGE: {
            const dvdnav_cell_change_event_t* e = (const dvdnav_cell_change_event_t*)buf;
            const struct place p = where(nav, e->cellN, vts);
            const int is_vts = strcmp(p.domain, "VTS") == 0;
            if (watch_title > 0) {
                const int same = is_vts && p.title == watch_title;
                if (in_title && (!same || e->cellN <= last_cell)) {
                    print_place("landed", &p);
                    return 0;
                }
                if (same)
                    in_title = 1;
            } else if (!is_vts && strcmp(p.domain, "FP") != 0 && (o->press <= 0 || pressed)) {
                /* A menu reached from first play, or after the press: the run's landing. Before
                 * the press the run stays in the menu until its buttons come. */
                print_place("landed", &p);
                return 0;
            }
            print_place("cell", &p);
            last_cell = is_vts ? e->cellN : 0;
            if (is_vts && o->angle > 0 && !angle_set) {
                dvdnav_angle_change(nav, o->angle);
                angle_set = 1;
            }
            if (in_title && !changed && o->change_chapter > 0 && p.chapter == o->change_chapter) {
                dvdnav_angle_change(nav, o->change_angle);
                printf("angle change angle=%d\n", o->change_angle);
                changed = 1;
            }
            break;
        }
        case DVDNAV_NAV_PACKET:
            if (in_title && !changed && o->change_navs > 0 && ++navs == o->change_navs) {
                dvdnav_angle_change(nav, o->change_angle);
                printf("angle change angle=%d\n", o->change_angle);
                changed = 1;
            }
            if (o->press > 0 && !pressed && !dvdnav_is_domain_vts(nav)) {
                pci_t* pci = dvdnav_get_current_nav_pci(nav);
                if (pci && pci->hli.hl_gi.btn_ns >= o->press) {
                    printf("press button=%d\n", o->press);
                    pressed = 1;
                    if (dvdnav_button_select_and_activate(nav, pci, o->press) != DVDNAV_STATUS_OK) {
                        printf("error %s\n", dvdnav_err_to_string(nav));
                        return 1;
                    }
                }
            }
            break;
        case DVDNAV_STILL_FRAME: {
            const dvdnav_still_event_t* e = (const dvdnav_still_event_t*)buf;
            printf("still seconds=%d\n", e->length);
            /* An endless still in a menu is where a run without a watched title rests. */
            if (watch_title <= 0 && !dvdnav_is_domain_vts(nav) && (o->press <= 0 || pressed) && e->length == 255) {
                const struct place p = where(nav, 0, vts);
                print_place("landed", &p);
                return 0;
            }
            dvdnav_still_skip(nav);
            break;
        }
        case DVDNAV_WAIT:
            dvdnav_wait_skip(nav);
            break;
        case DVDNAV_STOP:
            if (watch_title > 0 && !in_title) {
                printf("error the title never played\n");
                return 1;
            }
            printf("stop\n");
            return 0;
        default:
            break;
        }
    }
    printf("error gave up after %ld blocks\n", o->max_blocks);
    return 1;
}

/* The streams the machine plays in a title: audio and subpicture stream as libdvdnav reports them
 * (a subpicture that is not displayed comes with bit 7 set), and the angle. */
static void print_streams(dvdnav_t* nav)
{
    const int audio = dvdnav_get_active_audio_stream(nav);
    const int spu = (uint8_t)dvdnav_get_active_spu_stream(nav);
    int32_t angle = 0, angles = 0;
    if (dvdnav_get_angle_info(nav, &angle, &angles) != DVDNAV_STATUS_OK)
        angle = -1;
    if (spu == 0xFF)
        printf("streams audio=%d subtitle=-1 shown=0 angle=%d\n", audio, angle);
    else
        printf("streams audio=%d subtitle=%d shown=%d angle=%d\n", audio, spu & 0x1F, (spu & 0x80) ? 0 : 1, angle);
}

/* The user operations prohibited where the machine plays, as the disc's 32-bit flags. */
static void print_uops(dvdnav_t* nav)
{
    const user_ops_t o = dvdnav_get_restrictions(nav);
    const uint32_t bits[25] = {o.title_or_time_play, o.chapter_search_or_play, o.title_play, o.stop, o.go_up,
                               o.time_or_chapter_search, o.prev_or_top_pg_search, o.next_pg_search, o.forward_scan,
                               o.backward_scan, o.title_menu_call, o.root_menu_call, o.subpic_menu_call,
                               o.audio_menu_call, o.angle_menu_call, o.chapter_menu_call, o.resume,
                               o.button_select_or_activate, o.still_off, o.pause_on, o.audio_stream_change,
                               o.subpic_stream_change, o.angle_change, o.karaoke_audio_pres_mode_change,
                               o.video_pres_mode_change};
    uint32_t flags = 0;
    for (unsigned i = 0; i < 25; ++i)
        flags |= (bits[i] & 1u) << i;
    printf("uops prohibited=0x%08x\n", (unsigned)flags);
}

/* One key of --keys. */
enum key_kind {
    KEY_SELECT, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ACTIVATE, KEY_MENU, KEY_GOUP, KEY_TITLE, KEY_NEXT, KEY_PREV, KEY_STOP, KEY_TIMEOUT, KEY_END
};

struct key {
    enum key_kind kind;
    int button; /* select:N and activate:N; 0 otherwise */
    char name[16];
};

#define MAX_KEYS 256

/* Parses "select:2,down,activate,..." into keys; answers their number, -1 for a key it does not know. */
static int parse_keys(const char* list, struct key* keys)
{
    static const struct {
        const char* name;
        enum key_kind kind;
        int takes_button;
    } known[] = {{"select", KEY_SELECT, 1},  {"up", KEY_UP, 0},          {"down", KEY_DOWN, 0},
                 {"left", KEY_LEFT, 0},      {"right", KEY_RIGHT, 0},    {"activate", KEY_ACTIVATE, 1},
                 {"menu", KEY_MENU, 0},      {"title", KEY_TITLE, 0},    {"goup", KEY_GOUP, 0},
                 {"next", KEY_NEXT, 0},
                 {"prev", KEY_PREV, 0},      {"stop", KEY_STOP, 0},      {"timeout", KEY_TIMEOUT, 0},
                 {"end", KEY_END, 0}};
    int n = 0;
    const char* at = list;
    while (*at) {
        const char* comma = strchr(at, ',');
        const size_t len = comma ? (size_t)(comma - at) : strlen(at);
        char word[16];
        if (len == 0 || len >= sizeof word || n == MAX_KEYS)
            return -1;
        memcpy(word, at, len);
        word[len] = '\0';
        char* colon = strchr(word, ':');
        int button = 0;
        if (colon) {
            *colon = '\0';
            button = atoi(colon + 1);
            if (button < 1 || button > 36)
                return -1;
        }
        int found = 0;
        for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i) {
            if (strcmp(word, known[i].name) != 0)
                continue;
            if (colon && !known[i].takes_button)
                return -1;
            if (known[i].kind == KEY_SELECT && !colon)
                return -1;
            keys[n].kind = known[i].kind;
            keys[n].button = button;
            memcpy(keys[n].name, at, len);
            keys[n].name[len] = '\0';
            found = 1;
        }
        if (!found)
            return -1;
        ++n;
        at = comma ? comma + 1 : at + len;
    }
    return n;
}

static int key_needs_buttons(enum key_kind k)
{
    return k == KEY_SELECT || k == KEY_UP || k == KEY_DOWN || k == KEY_LEFT || k == KEY_RIGHT || k == KEY_ACTIVATE;
}

static int key_leaves(const struct key* k)
{
    switch (k->kind) {
    case KEY_ACTIVATE:
    case KEY_MENU:
    case KEY_TITLE:
    case KEY_GOUP:
    case KEY_NEXT:
    case KEY_PREV:
    case KEY_STOP:
    case KEY_TIMEOUT:
    case KEY_END: return 1;
    default: return 0;
    }
}

/* Presses one key that acts on a navigation pack; answers 0, 1 when libdvdnav refused it, or 2 for the
 * return key in a program chain without a go-up chain, which leaves the machine where it is. */
static int press_key(dvdnav_t* nav, pci_t* pci, const struct key* k)
{
    dvdnav_status_t status = DVDNAV_STATUS_OK;
    printf("key %s\n", k->name);
    switch (k->kind) {
    case KEY_SELECT: status = dvdnav_button_select(nav, pci, k->button); break;
    case KEY_UP: status = dvdnav_upper_button_select(nav, pci); break;
    case KEY_DOWN: status = dvdnav_lower_button_select(nav, pci); break;
    case KEY_LEFT: status = dvdnav_left_button_select(nav, pci); break;
    case KEY_RIGHT: status = dvdnav_right_button_select(nav, pci); break;
    case KEY_ACTIVATE:
        status = k->button > 0 ? dvdnav_button_select_and_activate(nav, pci, k->button) : dvdnav_button_activate(nav, pci);
        break;
    /* The remote's menu key as players map it: the root menu from a title, and in a menu back to what
     * played before it (the escape call falls back to the root menu when nothing can be resumed). */
    case KEY_MENU: status = dvdnav_menu_call(nav, DVD_MENU_Escape); break;
    case KEY_TITLE: status = dvdnav_menu_call(nav, DVD_MENU_Title); break;
    case KEY_GOUP: status = dvdnav_go_up(nav); break;
    case KEY_NEXT: status = dvdnav_next_pg_search(nav); break;
    case KEY_PREV: status = dvdnav_prev_pg_search(nav); break;
    case KEY_STOP: status = dvdnav_stop(nav); break;
    default: break;
    }
    if (status != DVDNAV_STATUS_OK && k->kind == KEY_GOUP)
        return 2;
    if (status != DVDNAV_STATUS_OK) {
        printf("error %s\n", dvdnav_err_to_string(nav));
        return 1;
    }
    if (!key_leaves(k)) {
        int32_t button = 0;
        dvdnav_get_current_highlight(nav, &button);
        printf("selected button=%d\n", button);
    }
    return 0;
}

/* Plays from first play and presses the keys one after the other (see Keys above). Answers 0 when
 * every key was pressed and the last one's landing reached, 1 otherwise. */
static int run_keys(dvdnav_t* nav, const struct options* o, const struct key* keys, int num_keys)
{
    uint8_t block[DVD_VIDEO_LB_LEN];
    int vts = 0, next = 0, cell_now = 0;
    /* Waiting for a landing (the first menu, or the cell after a key that leaves). */
    int awaiting = 1;
    /* The title an end key lets play: its number, title set and last cell. */
    int watching = 0, watch_title = 0, watch_vts = 0, watch_cell = 0;
    /* --uops: the landing's prohibited operations are printed at its first navigation pack, and an
     * end key right after the landing is printed after them; the run ends there after the last key. */
    int uops_due = 0, end_key_due = -1, last_landing = 0;
    for (long n = 0; n < o->max_blocks; ++n) {
        int32_t event = 0, len = 0;
        uint8_t* buf = block;
        if (dvdnav_get_next_block(nav, buf, &event, &len) != DVDNAV_STATUS_OK) {
            printf("error %s\n", dvdnav_err_to_string(nav));
            return 1;
        }
        switch (event) {
        case DVDNAV_VTS_CHANGE:
            vts = ((const dvdnav_vts_change_event_t*)buf)->new_vtsN;
            break;
        case DVDNAV_CELL_CHANGE: {
            const dvdnav_cell_change_event_t* e = (const dvdnav_cell_change_event_t*)buf;
            const struct place p = where(nav, e->cellN, vts);
            const int is_vts = strcmp(p.domain, "VTS") == 0;
            cell_now = e->cellN;
            if (watching) {
                if (is_vts && p.title == watch_title && vts == watch_vts && e->cellN > watch_cell) {
                    watch_cell = e->cellN;
                    print_place("cell", &p);
                    break;
                }
                watching = 0;
                awaiting = 1;
            }
            if (!awaiting || strcmp(p.domain, "FP") == 0 || (next == 0 && is_vts)) {
                print_place("cell", &p);
                break;
            }
            print_place("landed", &p);
            if (o->streams && is_vts)
                print_streams(nav);
            if (o->streams && !is_vts) {
                int32_t button = 0;
                dvdnav_get_current_highlight(nav, &button);
                printf("highlight button=%d\n", button);
            }
            awaiting = 0;
            uops_due = o->uops;
            if (next == num_keys) {
                if (!uops_due)
                    return 0;
                last_landing = 1;
                break;
            }
            if (keys[next].kind == KEY_END) {
                if (uops_due)
                    end_key_due = next;
                else
                    printf("key %s\n", keys[next].name);
                ++next;
                watching = is_vts;
                watch_title = p.title;
                watch_vts = vts;
                watch_cell = e->cellN;
                awaiting = !is_vts;
            }
            break;
        }
        case DVDNAV_NAV_PACKET: {
            if (uops_due) {
                print_uops(nav);
                uops_due = 0;
                if (last_landing)
                    return 0;
                if (end_key_due >= 0) {
                    printf("key %s\n", keys[end_key_due].name);
                    end_key_due = -1;
                }
            }
            if (awaiting || watching)
                break;
            pci_t* pci = dvdnav_get_current_nav_pci(nav);
            int moved = 0;
            while (next < num_keys && !awaiting && !moved) {
                const struct key* k = &keys[next];
                if (k->kind == KEY_TIMEOUT || k->kind == KEY_END)
                    break;
                if (key_needs_buttons(k->kind) && (!pci || pci->hli.hl_gi.btn_ns == 0))
                    break;
                int32_t title = 0, pgcn = 0, pgn = 0, now_title = 0, now_pgcn = 0, now_pgn = 0;
                dvdnav_current_title_program(nav, &title, &pgcn, &pgn);
                const int pressed = press_key(nav, pci, k);
                if (pressed == 1)
                    return 1;
                ++next;
                awaiting = key_leaves(k);
                if (pressed == 2) {
                    /* Nothing to go up to: the landing is where the machine is. */
                    const struct place p = where(nav, cell_now, vts);
                    print_place("landed", &p);
                    if (o->streams) {
                        int32_t button = 0;
                        dvdnav_get_current_highlight(nav, &button);
                        printf("highlight button=%d\n", button);
                    }
                    if (o->uops)
                        print_uops(nav);
                    awaiting = 0;
                    if (next == num_keys)
                        return 0;
                    continue;
                }
                dvdnav_current_title_program(nav, &now_title, &now_pgcn, &now_pgn);
                moved = now_pgcn != pgcn || now_pgn != pgn;
            }
            if (next == num_keys && !awaiting && !moved)
                return 0;
            break;
        }
        case DVDNAV_STILL_FRAME: {
            const dvdnav_still_event_t* e = (const dvdnav_still_event_t*)buf;
            if (!awaiting && !watching && next < num_keys && keys[next].kind == KEY_TIMEOUT) {
                printf("still seconds=%d\n", e->length);
                printf("key %s\n", keys[next].name);
                ++next;
                awaiting = 1;
            } else if (e->length == 255 && !awaiting && !watching) {
                printf("still seconds=255\n");
                printf("error endless still before key %d\n", next + 1);
                return 1;
            }
            dvdnav_still_skip(nav);
            break;
        }
        case DVDNAV_WAIT:
            dvdnav_wait_skip(nav);
            break;
        case DVDNAV_STOP:
            printf("stop\n");
            return next == num_keys ? 0 : 1;
        default:
            break;
        }
    }
    printf("error gave up after %ld blocks\n", o->max_blocks);
    return 1;
}

static dvdnav_t* open_disc(const char* folder, const char* menu_language)
{
    dvdnav_t* nav = NULL;
    if (dvdnav_open(&nav, folder) != DVDNAV_STATUS_OK) {
        printf("error cannot open %s\n", folder);
        return NULL;
    }
    dvdnav_set_readahead_flag(nav, 0);
    dvdnav_set_PGC_positioning_flag(nav, 1);
    dvdnav_menu_language_select(nav, (char*)menu_language);
    dvdnav_audio_language_select(nav, "en");
    dvdnav_spu_language_select(nav, "en");
    return nav;
}

/* Whether the disc's first play stops the machine before anything plays (a disc without a startup
 * action whose manager menu leads nowhere). libdvdnav 6 then refuses its first block ("Encrypted or
 * faulty DVD": its machine did not start), and a title jump on such a machine leaves it stopped, so no
 * title of the disc can be played through libdvdnav. */
static int first_play_stops(const char* folder, const char* menu_language)
{
    dvdnav_t* nav = open_disc(folder, menu_language);
    if (!nav)
        return 0;
    uint8_t block[DVD_VIDEO_LB_LEN];
    int32_t event = 0, len = 0;
    const int stops = dvdnav_get_next_block(nav, block, &event, &len) != DVDNAV_STATUS_OK || event == DVDNAV_STOP;
    dvdnav_close(nav);
    return stops;
}

int main(int argc, char** argv)
{
    struct options o = {0};
    o.max_blocks = 2000000;
    o.menu_language = "en";
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--title") == 0 && i + 1 < argc)
            o.title = atoi(argv[++i]);
        else if (strcmp(argv[i], "--first-play") == 0)
            o.first_play = 1;
        else if (strcmp(argv[i], "--press") == 0 && i + 1 < argc)
            o.press = atoi(argv[++i]);
        else if (strcmp(argv[i], "--angle") == 0 && i + 1 < argc)
            o.angle = atoi(argv[++i]);
        else if (strcmp(argv[i], "--chapter") == 0 && i + 1 < argc)
            o.chapter = atoi(argv[++i]);
        else if (strcmp(argv[i], "--angle-change-at-chapter") == 0 && i + 1 < argc &&
                 sscanf(argv[i + 1], "%d:%d", &o.change_chapter, &o.change_angle) == 2)
            ++i;
        else if (strcmp(argv[i], "--angle-change-after-navs") == 0 && i + 1 < argc &&
                 sscanf(argv[i + 1], "%d:%d", &o.change_navs, &o.change_angle) == 2)
            ++i;
        else if (strcmp(argv[i], "--menu-language") == 0 && i + 1 < argc && strlen(argv[i + 1]) == 2)
            o.menu_language = argv[++i];
        else if (strcmp(argv[i], "--keys") == 0 && i + 1 < argc)
            o.keys = argv[++i];
        else if (strcmp(argv[i], "--streams") == 0)
            o.streams = 1;
        else if (strcmp(argv[i], "--uops") == 0)
            o.uops = 1;
        else if (strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            o.dump = argv[++i];
        else if (strcmp(argv[i], "--max-blocks") == 0 && i + 1 < argc)
            o.max_blocks = atol(argv[++i]);
        else if (argv[i][0] != '-' && !o.folder)
            o.folder = argv[i];
        else {
            fprintf(stderr, "usage: %s [--title N] [--first-play] [--press N] [--keys LIST] [--menu-language XX] [--angle N] [--chapter P] [--max-blocks N] DISC\n",
                    argv[0]);
            return 2;
        }
    }
    if (!o.folder) {
        fprintf(stderr, "usage: %s [options] DISC\n", argv[0]);
        return 2;
    }

    dvdnav_t* nav = open_disc(o.folder, o.menu_language);
    if (!nav)
        return 1;
    int32_t titles = 0;
    if (dvdnav_get_number_of_titles(nav, &titles) != DVDNAV_STATUS_OK) {
        printf("error %s\n", dvdnav_err_to_string(nav));
        dvdnav_close(nav);
        return 1;
    }
    printf("disc titles=%d\n", titles);
    int failed = 0;
    if (o.keys) {
        struct key keys[MAX_KEYS];
        const int num_keys = parse_keys(o.keys, keys);
        if (num_keys < 0) {
            printf("error unknown key in %s\n", o.keys);
            dvdnav_close(nav);
            return 2;
        }
        failed = run_keys(nav, &o, keys, num_keys);
        dvdnav_close(nav);
        return failed;
    }
    dvdnav_close(nav);
    if (first_play_stops(o.folder, o.menu_language)) {
        printf("first play stops the machine\nstop\n");
        for (int t = 1; !o.first_play && t <= titles; ++t)
            if (o.title <= 0 || t == o.title)
                printf("title %d skipped: libdvdnav plays no title of a disc whose first play stops\n", t);
        return 0;
    }
    if (o.first_play) {
        nav = open_disc(o.folder, o.menu_language);
        if (!nav)
            return 1;
        failed = run(nav, &o, 0, NULL, 0);
        dvdnav_close(nav);
        return failed;
    }

    FILE* dump = NULL;
    if (o.dump && !(dump = fopen(o.dump, "wb"))) {
        printf("error cannot open %s\n", o.dump);
        return 1;
    }
    for (int t = 1; t <= titles; ++t) {
        if (o.title > 0 && t != o.title)
            continue;
        /* A fresh machine per title, so one title's end state does not carry into the next. */
        nav = open_disc(o.folder, o.menu_language);
        if (!nav)
            return 1;
        int32_t parts = 0, angle = 0, angles = 0;
        dvdnav_get_number_of_parts(nav, t, &parts);
        if (dvdnav_title_play(nav, t) != DVDNAV_STATUS_OK) {
            printf("error title %d: %s\n", t, dvdnav_err_to_string(nav));
            dvdnav_close(nav);
            failed = 1;
            continue;
        }
        dvdnav_get_angle_info(nav, &angle, &angles);
        printf("title %d chapters=%d angles=%d\n", t, parts, angles);
        /* The angle chosen before the first cell is read: starting the chapter (the first, or the one
         * asked for) again takes the angle's cell of a block from its start. */
        int started = 0;
        const int part = o.chapter > 1 ? o.chapter : 1;
        if (o.angle > 1 && o.angle <= angles && dvdnav_angle_change(nav, o.angle) == DVDNAV_STATUS_OK &&
            dvdnav_part_play(nav, t, part) == DVDNAV_STATUS_OK)
            started = 1;
        else if (part > 1 && dvdnav_part_play(nav, t, part) != DVDNAV_STATUS_OK) {
            printf("error title %d chapter %d: %s\n", t, part, dvdnav_err_to_string(nav));
            dvdnav_close(nav);
            failed = 1;
            continue;
        }
        failed |= run(nav, &o, t, dump, started);
        printf("end title=%d\n", t);
        dvdnav_close(nav);
    }
    if (dump && fclose(dump) != 0)
        failed = 1;
    return failed;
}
