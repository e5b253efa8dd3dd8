/* An independent reader of a title set's information file: libdvdread opens a VIDEO_TS folder, reads
 * title set n with ifoOpen (which reads and checks every table the VTSI_MAT points at) and prints the
 * PGCs with their cells (and, when set, their subpicture stream controls and commands), the part-of-title
 * table, the cell address table, the VOBU map, the time maps and the menu domain's audio, one "name values"
 * line each.
 * Usage: SolvaneVtsiReadCheck FOLDER N (the folder that holds VIDEO_TS)
 * Exits 0 when the title set opened, 1 otherwise. */
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <stdio.h>
#include <stdlib.h>

static void print_pgc(const char* name, unsigned index, const pgc_t* pgc)
{
    printf("%s %u programs %u cells %u time %02x:%02x:%02x.%02x", name, index, pgc->nr_of_programs,
           pgc->nr_of_cells, pgc->playback_time.hour, pgc->playback_time.minute, pgc->playback_time.second,
           pgc->playback_time.frame_u);
    printf(" palette0 %08x", pgc->palette[0]);
    if (pgc->command_tbl)
        printf(" commands %u %u %u", pgc->command_tbl->nr_of_pre, pgc->command_tbl->nr_of_post,
               pgc->command_tbl->nr_of_cell);
    printf("\n");
    for (unsigned c = 0; c < pgc->nr_of_cells; ++c) {
        const cell_playback_t* p = &pgc->cell_playback[c];
        printf("%s_cell %u %u seamless %u stc %u still %u first %u last_first %u last %u vob %u cell %u\n", name, index,
               c, p->seamless_play, p->stc_discontinuity, p->still_time, p->first_sector, p->last_vobu_start_sector,
               p->last_sector, pgc->cell_position[c].vob_id_nr, pgc->cell_position[c].cell_nr);
        printf("%s_cell_time %u %u %02x:%02x:%02x.%02x\n", name, index, c, p->playback_time.hour,
               p->playback_time.minute, p->playback_time.second, p->playback_time.frame_u);
        /* Only what is set, so that plain cells print as before. */
        if (p->playback_mode || p->cell_cmd_nr)
            printf("%s_cell_mode %u %u vobu_still %u command %u\n", name, index, c, p->playback_mode, p->cell_cmd_nr);
        if (p->block_type || p->block_mode)
            printf("%s_angle_block %u %u type %u mode %u\n", name, index, c, p->block_type, p->block_mode);
    }
    for (unsigned k = 0; k < 32; ++k)
        if (pgc->subp_control[k] & 0x80000000u)
            printf("%s_subp %u %u %08x\n", name, index, k, pgc->subp_control[k]);
    if (pgc->command_tbl) {
        const pgc_command_tbl_t* t = pgc->command_tbl;
        for (unsigned k = 0; k < t->nr_of_post; ++k) {
            printf("%s_post %u %u", name, index, k);
            for (unsigned b = 0; b < 8; ++b)
                printf(" %02x", t->post_cmds[k].bytes[b]);
            printf("\n");
        }
        for (unsigned k = 0; k < t->nr_of_cell; ++k) {
            printf("%s_cell_command %u %u", name, index, k);
            for (unsigned b = 0; b < 8; ++b)
                printf(" %02x", t->cell_cmds[k].bytes[b]);
            printf("\n");
        }
    }
    for (unsigned k = 0; k < 8; ++k)
        if (pgc->audio_control[k] & 0x8000u)
            printf("%s_audio %u %u %04x\n", name, index, k, pgc->audio_control[k]);
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    dvd_reader_t* dvd = DVDOpen(argv[1]);
    if (!dvd)
        return 1;
    ifo_handle_t* ifo = ifoOpen(dvd, atoi(argv[2]));
    if (!ifo || !ifo->vtsi_mat) {
        DVDClose(dvd);
        return 1;
    }
    const vtsi_mat_t* m = ifo->vtsi_mat;
    printf("vts_id %.12s\n", m->vts_identifier);
    printf("vts_last_sector %u vtsi_last_sector %u\n", m->vts_last_sector, m->vtsi_last_sector);
    printf("vobs %u %u\n", m->vtsm_vobs, m->vtstt_vobs);
    if (m->nr_of_vts_subp_streams) {
        printf("subp_streams %u", m->nr_of_vts_subp_streams);
        for (unsigned k = 0; k < m->nr_of_vts_subp_streams && k < 32; ++k)
            printf(" %c%c", m->vts_subp_attr[k].lang_code >> 8 ? m->vts_subp_attr[k].lang_code >> 8 : '-',
                   m->vts_subp_attr[k].lang_code & 0xFF ? m->vts_subp_attr[k].lang_code & 0xFF : '-');
        printf("\n");
    }
    if (ifo->vts_ptt_srpt) {
        const vts_ptt_srpt_t* p = ifo->vts_ptt_srpt;
        for (unsigned u = 0; u < p->nr_of_srpts; ++u) {
            printf("ptt_unit %u chapters %u", u, p->title[u].nr_of_ptts);
            for (unsigned k = 0; k < p->title[u].nr_of_ptts; ++k)
                printf(" %u.%u", p->title[u].ptt[k].pgcn, p->title[u].ptt[k].pgn);
            printf("\n");
        }
    }
    if (ifo->vts_pgcit) {
        printf("pgcit %u\n", ifo->vts_pgcit->nr_of_pgci_srp);
        for (unsigned i = 0; i < ifo->vts_pgcit->nr_of_pgci_srp; ++i)
            print_pgc("pgc", i, ifo->vts_pgcit->pgci_srp[i].pgc);
    }
    if (ifo->pgci_ut) {
        printf("menu_lus %u\n", ifo->pgci_ut->nr_of_lus);
        for (unsigned l = 0; l < ifo->pgci_ut->nr_of_lus; ++l)
            for (unsigned i = 0; i < ifo->pgci_ut->lu[l].pgcit->nr_of_pgci_srp; ++i)
                print_pgc("menu_pgc", i, ifo->pgci_ut->lu[l].pgcit->pgci_srp[i].pgc);
    }
    if (ifo->vts_c_adt) {
        const c_adt_t* a = ifo->vts_c_adt;
        const unsigned n = (a->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
        for (unsigned i = 0; i < n; ++i)
            printf("c_adt %u vob %u cell %u %u %u\n", i, a->cell_adr_table[i].vob_id, a->cell_adr_table[i].cell_id,
                   a->cell_adr_table[i].start_sector, a->cell_adr_table[i].last_sector);
    }
    if (ifo->menu_c_adt) {
        const c_adt_t* a = ifo->menu_c_adt;
        const unsigned n = (a->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
        for (unsigned i = 0; i < n; ++i)
            printf("menu_c_adt %u vob %u cell %u %u %u\n", i, a->cell_adr_table[i].vob_id,
                   a->cell_adr_table[i].cell_id, a->cell_adr_table[i].start_sector, a->cell_adr_table[i].last_sector);
    }
    if (ifo->vts_vobu_admap) {
        const unsigned n = (ifo->vts_vobu_admap->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
        printf("admap %u", n);
        for (unsigned i = 0; i < n; ++i)
            printf(" %u", ifo->vts_vobu_admap->vobu_start_sectors[i]);
        printf("\n");
    }
    if (ifo->vts_tmapt) {
        printf("tmapt %u %u\n", ifo->vts_tmapt->nr_of_tmaps, ifo->vts_tmapt->last_byte);
        for (unsigned i = 0; i < ifo->vts_tmapt->nr_of_tmaps; ++i) {
            const vts_tmap_t* t = &ifo->vts_tmapt->tmap[i];
            printf("tmap %u offset %u tmu %u entries %u", i, ifo->vts_tmapt->tmap_offset[i], t->tmu, t->nr_of_entries);
            for (unsigned e = 0; e < t->nr_of_entries; ++e)
                printf(" %08x", t->map_ent[e]);
            printf("\n");
        }
    }
    /* The menu domain's audio stream and the audio stream controls of the menu PGCs. */
    printf("menu_audio_streams %u", m->nr_of_vtsm_audio_streams);
    if (m->nr_of_vtsm_audio_streams)
        printf(" format %u channels %u frequency %u", m->vtsm_audio_attr.audio_format, m->vtsm_audio_attr.channels + 1u,
               m->vtsm_audio_attr.sample_frequency);
    printf("\n");
    if (ifo->pgci_ut)
        for (unsigned l = 0; l < ifo->pgci_ut->nr_of_lus; ++l)
            for (unsigned i = 0; i < ifo->pgci_ut->lu[l].pgcit->nr_of_pgci_srp; ++i)
                printf("menu_pgc_audio %u %04x\n", i, ifo->pgci_ut->lu[l].pgcit->pgci_srp[i].pgc->audio_control[0]);
    ifoClose(ifo);
    DVDClose(dvd);
    return 0;
}
