/* An independent reader of the information tables: libdvdread opens a VIDEO_TS folder, reads the
 * video manager (ifoOpen of title 0) and, when asked, title set 1's VTSI_MAT with its part-of-title,
 * cell address and VOBU address tables, and prints the fields one "name values" line each.
 * Usage: SolvaneIfoReadCheck FOLDER [vts] (the folder that holds VIDEO_TS)
 * Exits 0 when everything asked for was read, 1 otherwise. */
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <stdio.h>
#include <string.h>

static void print_c_adt(const char* name, const c_adt_t* c_adt)
{
    unsigned n = (c_adt->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
    printf("%s %u %u %u\n", name, c_adt->nr_of_vobs, c_adt->last_byte, n);
    for (unsigned i = 0; i < n; ++i)
        printf("%s_cell %u %u %u %u %u\n", name, i, c_adt->cell_adr_table[i].vob_id, c_adt->cell_adr_table[i].cell_id,
               c_adt->cell_adr_table[i].start_sector, c_adt->cell_adr_table[i].last_sector);
}

static void print_admap(const char* name, const vobu_admap_t* map)
{
    unsigned n = (map->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
    printf("%s %u %u\n", name, map->last_byte, n);
    for (unsigned i = 0; i < n; ++i)
        printf("%s_vobu %u %u\n", name, i, map->vobu_start_sectors[i]);
}

static int vmg(dvd_reader_t* dvd)
{
    ifo_handle_t* ifo = ifoOpen(dvd, 0);
    if (!ifo || !ifo->vmgi_mat)
        return 1;
    const vmgi_mat_t* m = ifo->vmgi_mat;
    printf("vmg_id %.12s\n", m->vmg_identifier);
    printf("vmg_last_sector %u\n", m->vmg_last_sector);
    printf("vmgi_last_sector %u\n", m->vmgi_last_sector);
    printf("category %08x\n", m->vmg_category);
    printf("volumes %u %u side %u\n", m->vmg_nr_of_volumes, m->vmg_this_volume_nr, m->disc_side);
    printf("title_sets %u\n", m->vmg_nr_of_title_sets);
    printf("provider %.32s\n", m->provider_identifier);
    printf("vmgi_last_byte %u first_play %u\n", m->vmgi_last_byte, m->first_play_pgc);
    printf("vmgm_vobs %u\n", m->vmgm_vobs);
    if (ifo->first_play_pgc && ifo->first_play_pgc->command_tbl) {
        const pgc_command_tbl_t* c = ifo->first_play_pgc->command_tbl;
        printf("first_play_commands %u %u %u", c->nr_of_pre, c->nr_of_post, c->nr_of_cell);
        for (unsigned i = 0; i < c->nr_of_pre; ++i)
            for (unsigned b = 0; b < 8; ++b)
                printf("%s%02x", b ? "" : " ", c->pre_cmds[i].bytes[b]);
        printf("\n");
    }
    printf("pointers %u %u %u %u %u %u %u\n", m->tt_srpt, m->vmgm_pgci_ut, m->ptl_mait, m->vts_atrt, m->txtdt_mgi,
           m->vmgm_c_adt, m->vmgm_vobu_admap);
    printf("vmgm_audio %u subp %u\n", m->nr_of_vmgm_audio_streams, m->nr_of_vmgm_subp_streams);
    if (ifo->tt_srpt) {
        printf("titles %u %u\n", ifo->tt_srpt->nr_of_srpts, ifo->tt_srpt->last_byte);
        for (unsigned i = 0; i < ifo->tt_srpt->nr_of_srpts; ++i) {
            const title_info_t* t = &ifo->tt_srpt->title[i];
            const playback_type_t* p = &t->pb_ty;
            const unsigned type = p->zero_1 << 7 | p->multi_or_random_pgc_title << 6 | p->jlc_exists_in_cell_cmd << 5 |
                                  p->jlc_exists_in_prepost_cmd << 4 | p->jlc_exists_in_button_cmd << 3 |
                                  p->jlc_exists_in_tt_dom << 2 | p->chapter_search_or_play << 1 |
                                  p->title_or_time_play;
            printf("title %u type %02x angles %u chapters %u ptl %04x vts %u ttn %u start %u\n", i, type,
                   t->nr_of_angles, t->nr_of_ptts, t->parental_id, t->title_set_nr, t->vts_ttn, t->title_set_sector);
        }
    }
    if (ifo->ptl_mait) {
        const ptl_mait_t* p = ifo->ptl_mait;
        printf("ptl %u %u %u\n", p->nr_of_countries, p->nr_of_vtss, p->last_byte);
        const ptl_mait_country_t* c = &p->countries[0];
        printf("ptl_country %c%c %u\n", c->country_code >> 8, c->country_code & 0xFF, c->pf_ptl_mai_start_byte);
        for (unsigned v = 0; v <= p->nr_of_vtss; ++v) {
            printf("ptl_column %u", v);
            for (unsigned l = 0; l < PTL_MAIT_NUM_LEVEL; ++l)
                printf(" %04x", c->pf_ptl_mai[v][l]);
            printf("\n");
        }
    }
    if (ifo->vts_atrt) {
        printf("atrt %u %u\n", ifo->vts_atrt->nr_of_vtss, ifo->vts_atrt->last_byte);
        for (unsigned i = 0; i < ifo->vts_atrt->nr_of_vtss; ++i) {
            const vts_attributes_t* a = &ifo->vts_atrt->vts[i];
            const video_attr_t* video = &a->vtstt_vobs_video_attr;
            const audio_attr_t* audio = &a->vtstt_audio_attr[0];
            printf("atrt_vts %u offset %u last %u cat %08x\n", i, ifo->vts_atrt->vts_atrt_offsets[i], a->last_byte,
                   a->vts_cat);
            printf("atrt_video %u mpeg %u format %u aspect %u df %u size %u\n", i, video->mpeg_version,
                   video->video_format, video->display_aspect_ratio, video->permitted_df, video->picture_size);
            printf("atrt_audio %u streams %u format %u langtype %u quant %u freq %u channels %u lang %c%c\n", i,
                   a->nr_of_vtstt_audio_streams, audio->audio_format, audio->lang_type, audio->quantization,
                   audio->sample_frequency, audio->channels, audio->lang_code ? audio->lang_code >> 8 : '-',
                   audio->lang_code ? audio->lang_code & 0xFF : '-');
            printf("atrt_subp %u streams %u\n", i, a->nr_of_vtstt_subp_streams);
        }
    }
    if (ifo->txtdt_mgi) {
        /* libdvdread leaves the numbers of this header in file (big-endian) order. */
        const unsigned char* units = (const unsigned char*)&ifo->txtdt_mgi->nr_of_language_units;
        const unsigned char* last = (const unsigned char*)&ifo->txtdt_mgi->last_byte;
        printf("txtdt %.12s %u %u\n", ifo->txtdt_mgi->disc_name, units[0] << 8 | units[1],
               (unsigned)last[0] << 24 | last[1] << 16 | last[2] << 8 | last[3]);
    }
    if (ifo->menu_c_adt)
        print_c_adt("vmgm_c_adt", ifo->menu_c_adt);
    if (ifo->menu_vobu_admap)
        print_admap("vmgm_admap", ifo->menu_vobu_admap);
    ifoClose(ifo);
    return 0;
}

static int vts(dvd_reader_t* dvd)
{
    ifo_handle_t* ifo = ifoOpenVTSI(dvd, 1);
    if (!ifo || !ifo->vtsi_mat)
        return 1;
    const vtsi_mat_t* m = ifo->vtsi_mat;
    printf("vts_id %.12s\n", m->vts_identifier);
    printf("vts_last_sector %u vtsi_last_sector %u last_byte %u\n", m->vts_last_sector, m->vtsi_last_sector,
           m->vtsi_last_byte);
    printf("vobs %u %u\n", m->vtsm_vobs, m->vtstt_vobs);
    printf("vts_pointers %u %u %u %u %u %u %u %u\n", m->vts_ptt_srpt, m->vts_pgcit, m->vtsm_pgci_ut, m->vts_tmapt,
           m->vtsm_c_adt, m->vtsm_vobu_admap, m->vts_c_adt, m->vts_vobu_admap);
    const audio_attr_t* audio = &m->vts_audio_attr[0];
    printf("vts_audio %u format %u langtype %u quant %u freq %u channels %u lang %c%c\n", m->nr_of_vts_audio_streams,
           audio->audio_format, audio->lang_type, audio->quantization, audio->sample_frequency, audio->channels,
           audio->lang_code ? audio->lang_code >> 8 : '-', audio->lang_code ? audio->lang_code & 0xFF : '-');
    printf("vtsm_audio %u format %u freq %u channels %u\n", m->nr_of_vtsm_audio_streams,
           m->vtsm_audio_attr.audio_format, m->vtsm_audio_attr.sample_frequency, m->vtsm_audio_attr.channels);
    int ok = 1;
    if (m->vts_ptt_srpt && (ok = ifoRead_VTS_PTT_SRPT(ifo))) {
        const vts_ptt_srpt_t* p = ifo->vts_ptt_srpt;
        printf("ptt %u %u\n", p->nr_of_srpts, p->last_byte);
        for (unsigned u = 0; u < p->nr_of_srpts; ++u) {
            printf("ptt_unit %u offset %u chapters %u", u, p->ttu_offset[u], p->title[u].nr_of_ptts);
            for (unsigned k = 0; k < p->title[u].nr_of_ptts; ++k)
                printf(" %u.%u", p->title[u].ptt[k].pgcn, p->title[u].ptt[k].pgn);
            printf("\n");
        }
    }
    if (ok && m->vtsm_c_adt && (ok = ifoRead_C_ADT(ifo)))
        print_c_adt("vtsm_c_adt", ifo->menu_c_adt);
    if (ok && m->vtsm_vobu_admap && (ok = ifoRead_VOBU_ADMAP(ifo)))
        print_admap("vtsm_admap", ifo->menu_vobu_admap);
    if (ok && m->vts_c_adt && (ok = ifoRead_TITLE_C_ADT(ifo)))
        print_c_adt("vts_c_adt", ifo->vts_c_adt);
    if (ok && m->vts_vobu_admap && (ok = ifoRead_TITLE_VOBU_ADMAP(ifo)))
        print_admap("vts_admap", ifo->vts_vobu_admap);
    ifoClose(ifo);
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    dvd_reader_t* dvd = DVDOpen(argv[1]);
    if (!dvd)
        return 1;
    int result = vmg(dvd);
    if (result == 0 && argc > 2 && strcmp(argv[2], "vts") == 0)
        result = vts(dvd);
    DVDClose(dvd);
    return result;
}
