/* An independent reader of program chains: libdvdread opens title set 1 of a VIDEO_TS folder, reads
 * its VTS_PGCIT and prints every field of every PGC it parsed, one "name value" line each.
 * Usage: SolvanePgcReadCheck FOLDER (the folder that holds VIDEO_TS)
 * Exits 0 when the table was read, 1 otherwise. */
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <stdio.h>

static void print_time(const char* name, const dvd_time_t* t)
{
    printf("%s %02x %02x %02x %02x\n", name, t->hour, t->minute, t->second, t->frame_u);
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    dvd_reader_t* dvd = DVDOpen(argv[1]);
    if (!dvd)
        return 1;
    ifo_handle_t* ifo = ifoOpenVTSI(dvd, 1);
    if (!ifo || !ifoRead_PGCIT(ifo)) {
        if (ifo)
            ifoClose(ifo);
        DVDClose(dvd);
        return 1;
    }
    const pgcit_t* pgcit = ifo->vts_pgcit;
    printf("pgcs %u\n", pgcit->nr_of_pgci_srp);
    for (unsigned i = 0; i < pgcit->nr_of_pgci_srp; ++i) {
        const pgc_t* pgc = pgcit->pgci_srp[i].pgc;
        printf("pgc %u\n", i);
        printf("programs %u\n", pgc->nr_of_programs);
        printf("cells %u\n", pgc->nr_of_cells);
        print_time("time", &pgc->playback_time);
        for (int k = 0; k < 8; ++k)
            printf("audio %d %04x\n", k, pgc->audio_control[k]);
        for (int k = 0; k < 4; ++k)
            printf("subpicture %d %08x\n", k, pgc->subp_control[k]);
        printf("links %u %u %u\n", pgc->next_pgc_nr, pgc->prev_pgc_nr, pgc->goup_pgc_nr);
        printf("still %u\n", pgc->still_time);
        printf("palette0 %08x\n", pgc->palette[0]);
        if (pgc->command_tbl)
            printf("commands %u %u %u\n", pgc->command_tbl->nr_of_pre, pgc->command_tbl->nr_of_post,
                   pgc->command_tbl->nr_of_cell);
        for (unsigned p = 0; pgc->program_map && p < pgc->nr_of_programs; ++p)
            printf("program %u %u\n", p, pgc->program_map[p]);
        for (unsigned c = 0; pgc->cell_playback && c < pgc->nr_of_cells; ++c) {
            const cell_playback_t* cell = &pgc->cell_playback[c];
            printf("cell %u seamless %u stc %u still %u command %u\n", c, cell->seamless_play,
                   cell->stc_discontinuity, cell->still_time, cell->cell_cmd_nr);
            print_time("celltime", &cell->playback_time);
            printf("sectors %u %u %u %u\n", cell->first_sector, cell->first_ilvu_end_sector,
                   cell->last_vobu_start_sector, cell->last_sector);
        }
        for (unsigned c = 0; pgc->cell_position && c < pgc->nr_of_cells; ++c)
            printf("position %u %u %u\n", c, pgc->cell_position[c].vob_id_nr, pgc->cell_position[c].cell_nr);
    }
    ifoClose(ifo);
    DVDClose(dvd);
    return 0;
}
