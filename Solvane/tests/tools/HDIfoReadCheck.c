/* An independent reader of HD DVD information-file tables, written from the byte tables of the
 * format (it includes none of the compiler's headers). It reads one table at a byte offset of a
 * file, prints every field by name, one "name value" line each (numbers in decimal, byte fields
 * and commands in hex), and checks the table's structure:
 *   pgc   a program chain: the 304-byte general information, the command table, the program map
 *         and the two cell tables; sub-table offsets inside the PGC, ordered and not overlapping,
 *         the command table's end address agreeing with its counts, program-map entries within the
 *         cell count, the first program starting at cell 1;
 *   cadt  a cell address table: the end address agreeing with whole 12-byte entries, every entry's
 *         ids non-zero and its first sector not after its last, the table padded with zeros to a
 *         whole sector;
 *   vobu  a VOBU address map: the end address agreeing with whole 4-byte entries, start sectors
 *         rising, the map padded with zeros to a whole sector;
 *   vmgi  a whole video manager information file (OFFSET 0): the management table and the
 *         first-play PGC, then every table at its start sector (each inside the file, in the order
 *         of the pointers, none overlapping the next), with the title search pointers, the parental
 *         table, the title-set attributes, the menu units and the text data printed field by field.
 * Usage: SolvaneHDIfoReadCheck pgc|cadt|vobu|vmgi FILE OFFSET
 * Exits 0 when the table was read and sound; 1 with "error ..." lines otherwise; 2 on bad usage. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char* data;
static size_t size;
static int errors;

static void fail(const char* what)
{
    printf("error %s\n", what);
    ++errors;
}

static int have(size_t at, size_t count) { return at <= size && count <= size - at; }
static unsigned u8(size_t at) { return data[at]; }
static unsigned u16(size_t at) { return (unsigned)data[at] << 8 | data[at + 1]; }
static uint32_t u32(size_t at)
{
    return (uint32_t)data[at] << 24 | (uint32_t)data[at + 1] << 16 | (uint32_t)data[at + 2] << 8 | data[at + 3];
}

static void bytes(const char* name, size_t at, size_t count)
{
    printf("%s", name);
    for (size_t i = 0; i < count; ++i)
        printf(" %02x", data[at + i]);
    printf("\n");
}

/* Zero bytes from the table's end up to the next whole sector of the file. */
static void check_fill(size_t start, size_t end)
{
    if (start % 2048 != 0)
        fail("table does not start on a sector boundary");
    size_t padded = (end + 2047) / 2048 * 2048;
    if (padded > size) {
        fail("file ends before the table's last sector is complete");
        padded = size;
    }
    for (size_t i = end; i < padded; ++i)
        if (data[i] != 0) {
            fail("fill after the table is not zero");
            break;
        }
}

static int read_pgc(size_t p)
{
    if (!have(p, 304)) {
        fail("file ends within the PGC general information");
        return 1;
    }
    const unsigned programs = u16(p) & 0x1FF, cells = u16(p + 2) & 0x1FF;
    if (u16(p) & 0xFE00)
        fail("program count uses bits above its 9");
    if (u16(p + 2) & 0xFE00)
        fail("cell count uses bits above its 9");
    printf("programs %u\ncells %u\n", programs, cells);
    bytes("playback_time", p + 4, 4);
    printf("uop %08x\n", (unsigned)u32(p + 8));
    if (u32(p + 8) & 0xC0000010u)
        fail("user-operation bits 4, 30 or 31 set");
    for (int k = 0; k < 8; ++k) {
        char name[32];
        snprintf(name, sizeof name, "audio_control_%d", k);
        bytes(name, p + 12 + 2 * k, 2);
    }
    for (int k = 0; k < 32; ++k) {
        char name[32];
        snprintf(name, sizeof name, "subpicture_control_%d", k);
        bytes(name, p + 28 + 4 * k, 4);
    }
    printf("next_pgc %u\nprev_pgc %u\ngoup_pgc %u\n", u16(p + 156), u16(p + 158), u16(p + 160));
    printf("still_time %u\n", u8(p + 164));
    const unsigned offsets[4] = {u16(p + 168), u16(p + 170), u16(p + 172), u16(p + 174)};
    printf("command_table_offset %u\nprogram_map_offset %u\ncell_playback_offset %u\ncell_position_offset %u\n",
           offsets[0], offsets[1], offsets[2], offsets[3]);
    bytes("palette", p + 176, 64);
    bytes("second_palette", p + 240, 64);
    if (memcmp(data + p + 176, data + p + 240, 64) != 0)
        fail("the two palettes differ");
    for (size_t z = 162; z < 168; ++z)
        if (z != 164 && data[p + z] != 0)
            fail("reserved byte of the general information is not zero");

    /* The sizes the counts give each sub-table. */
    size_t sizes[4] = {0, 2 * (size_t)programs, 28 * (size_t)cells, 4 * (size_t)cells};
    unsigned pre = 0, post = 0, cellcmds = 0;
    if (offsets[0]) {
        const size_t t = p + offsets[0];
        if (!have(t, 10)) {
            fail("file ends within the command table header");
            return 1;
        }
        pre = u16(t), post = u16(t + 2), cellcmds = u16(t + 4);
        const unsigned end = u16(t + 8);
        printf("pre_commands %u\npost_commands %u\ncell_commands %u\ncommand_table_end %u\n", pre, post, cellcmds, end);
        if (pre > 128 || post > 128 || cellcmds > 128)
            fail("a command list counts more than 128");
        if (u16(t + 6) != 0)
            fail("command table reserved bytes are not zero");
        sizes[0] = 10 + 8 * ((size_t)pre + post + cellcmds);
        if (pre + post + cellcmds == 0)
            fail("command table present without commands");
        if (end + 1 != sizes[0])
            fail("command table end address disagrees with its counts");
        if (!have(t, sizes[0])) {
            fail("file ends within the command table");
            return 1;
        }
        const char* names[3] = {"pre", "post", "cell"};
        const unsigned counts[3] = {pre, post, cellcmds};
        size_t at = t + 10;
        for (int k = 0; k < 3; ++k)
            for (unsigned i = 0; i < counts[k]; ++i, at += 8) {
                char name[32];
                snprintf(name, sizeof name, "%s_command_%u", names[k], i + 1);
                bytes(name, at, 8);
            }
    }
    if (!offsets[1] != !programs)
        fail("program map offset disagrees with the program count");
    if (!offsets[2] != !cells || !offsets[3] != !cells)
        fail("cell table offsets disagree with the cell count");
    /* Offsets inside the PGC: after the general information, ordered, not overlapping. */
    size_t next = 304;
    for (int k = 0; k < 4; ++k) {
        if (!offsets[k])
            continue;
        if (offsets[k] < next)
            fail("sub-table offsets overlap or are out of order");
        if (!have(p + offsets[k], sizes[k])) {
            fail("file ends within a sub-table");
            return 1;
        }
        next = offsets[k] + sizes[k];
    }
    printf("pgc_size %zu\n", next);
    if (offsets[1]) {
        for (unsigned i = 0; i < programs; ++i) {
            const unsigned entry = u16(p + offsets[1] + 2 * i);
            printf("program_%u_first_cell %u\n", i + 1, entry);
            if (entry == 0 || entry > cells)
                fail("program map entry outside the cell count");
            if (i == 0 && entry != 1)
                fail("first program does not start at cell 1");
        }
    }
    if (offsets[2]) {
        for (unsigned i = 0; i < cells; ++i) {
            const size_t e = p + offsets[2] + 28 * (size_t)i;
            printf("cell_%u_flags %02x %02x\ncell_%u_still_time %u\ncell_%u_command %u\n", i + 1, u8(e), u8(e + 1),
                   i + 1, u8(e + 2), i + 1, u8(e + 3));
            char name[40];
            snprintf(name, sizeof name, "cell_%u_playback_time", i + 1);
            bytes(name, e + 4, 4);
            printf("cell_%u_first_sector %u\ncell_%u_first_ilvu_end %u\ncell_%u_last_vobu_start %u\n"
                   "cell_%u_last_sector %u\ncell_%u_menu_command %04x\n",
                   i + 1, (unsigned)u32(e + 8), i + 1, (unsigned)u32(e + 12), i + 1, (unsigned)u32(e + 16), i + 1,
                   (unsigned)u32(e + 20), i + 1, u16(e + 24));
            if (u32(e + 8) > u32(e + 16) || u32(e + 16) > u32(e + 20))
                fail("cell sectors out of order");
            if (u16(e + 24) && (u16(e + 24) >> 12) != 1)
                fail("menu cell command without its marker");
            if (u16(e + 24) && (unsigned)(u16(e + 24) & 0x0FFF) > cellcmds)
                fail("menu cell command past the cell commands");
            if (i == 0 && (u8(e) & 0x08))
                fail("first cell is marked seamless");
        }
    }
    if (offsets[3]) {
        for (unsigned i = 0; i < cells; ++i) {
            const size_t e = p + offsets[3] + 4 * (size_t)i;
            printf("cell_%u_vob_id %u\ncell_%u_cell_id %u\n", i + 1, u16(e), i + 1, u16(e + 2));
            if (u16(e) == 0 || u16(e + 2) == 0)
                fail("cell position with a zero id");
        }
    }
    return 0;
}

static int read_cadt(size_t t)
{
    if (!have(t, 8)) {
        fail("file ends within the cell address table header");
        return 1;
    }
    const uint32_t end = u32(t + 4);
    printf("vobs %u\nend_address %u\n", u16(t), (unsigned)end);
    if (u16(t + 2) != 0)
        fail("cell address table reserved bytes are not zero");
    if (end < 7 || (end - 7) % 12 != 0) {
        fail("end address is not a whole number of 12-byte entries");
        return 1;
    }
    const size_t n = (end - 7) / 12;
    printf("entries %zu\n", n);
    if (!have(t, end + 1)) {
        fail("file ends within the cell address table");
        return 1;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t e = t + 8 + 12 * i;
        printf("entry_%zu_vob_id %u\nentry_%zu_cell_id %u\nentry_%zu_first_sector %u\nentry_%zu_last_sector %u\n",
               i + 1, u16(e), i + 1, u16(e + 2), i + 1, (unsigned)u32(e + 4), i + 1, (unsigned)u32(e + 8));
        if (u16(e) == 0 || u16(e + 2) == 0)
            fail("cell address entry with a zero id");
        if (u32(e + 4) > u32(e + 8))
            fail("cell address entry ends before it starts");
    }
    check_fill(t, t + end + 1);
    return 0;
}

static int read_vobu(size_t t)
{
    if (!have(t, 4)) {
        fail("file ends within the VOBU address map header");
        return 1;
    }
    const uint32_t end = u32(t);
    printf("end_address %u\n", (unsigned)end);
    if (end < 3 || (end - 3) % 4 != 0) {
        fail("end address is not a whole number of 4-byte entries");
        return 1;
    }
    const size_t n = (end - 3) / 4;
    printf("entries %zu\n", n);
    if (!have(t, end + 1)) {
        fail("file ends within the VOBU address map");
        return 1;
    }
    for (size_t i = 0; i < n; ++i) {
        printf("vobu_%zu_sector %u\n", i + 1, (unsigned)u32(t + 4 + 4 * i));
        if (i > 0 && u32(t + 4 + 4 * i) <= u32(t + 4 * i))
            fail("VOBU start sectors do not rise");
    }
    check_fill(t, t + end + 1);
    return 0;
}

/* The text of a TXTDT_MG language unit at byte u of the file: every entry and the text it points at. */
static void read_text_unit(size_t u, unsigned lu)
{
    if (!have(u, 208)) {
        fail("text language unit outside the file");
        return;
    }
    const unsigned length = u16(u + 2) + 1, entries = u16(u + 0xCC);
    printf("txt.lu%u.length %u\ntxt.lu%u.entries %u\n", lu, length, lu, entries);
    if (u16(u + 4) != 0xD0)
        fail("text volume entries not at 0xD0");
    if (!have(u, length) || 208 + 4u * entries > length) {
        fail("text language unit runs past its end");
        return;
    }
    for (unsigned e = 0; e < entries; ++e) {
        const size_t at = u + 0xD0 + 4 * e;
        const unsigned code = u8(at);
        if (u8(at + 1) == 0 && u16(at + 2) == 0) {
            printf("txt.lu%u.item %02x\n", lu, code);
            continue;
        }
        const unsigned offset = u16(at + 2);
        const size_t text = u + 0xCC + offset;
        size_t end = text;
        while (end < u + length && data[end] != 0x09)
            ++end;
        if (end >= u + length) {
            fail("text without its 0x09 end inside the unit");
            return;
        }
        printf("txt.lu%u.text %02x %.*s\n", lu, code, (int)(end - text), (const char*)data + text);
    }
}

static const char* const vmgi_tables[7] = {"tt_srpt", "vmgm_pgci_ut", "ptl_mait", "vts_atrt", "txtdt_mg",
                                           "vmgm_c_adt", "vmgm_vobu_admap"};
static const size_t vmgi_pointers[7] = {0xC4, 0xC8, 0xCC, 0xD0, 0xD4, 0xE0, 0xE4};

/* The length a table states for itself (its end address + 1). */
static size_t table_length(int k, size_t t)
{
    if (k == 4)
        return have(t, 20) ? (size_t)u32(t + 16) + 1 : 0;
    if (k == 6)
        return have(t, 4) ? (size_t)u32(t) + 1 : 0;
    return have(t, 8) ? (size_t)u32(t + 4) + 1 : 0;
}

static int read_vmgi(void)
{
    if (!have(0, 1158)) {
        fail("file shorter than HD_VMGI_MAT");
        return 1;
    }
    printf("identifier %.12s\n", (const char*)data);
    if (memcmp(data, "HVDVD-VMG100", 12) != 0)
        fail("identifier is not HVDVD-VMG100");
    printf("version %u\nlast_sector_vmg %u\nlast_sector_ifo %u\n", u16(0x20), u32(0x0C), u32(0x1C));
    printf("volumes %u\nvolume %u\nside %u\nvts %u\n", u16(0x26), u16(0x28), u8(0x2A), u16(0x3E));
    printf("provider %.32s\n", (const char*)data + 0x40);
    printf("mat_end %u\nfirst_play %u\nvmgm_evos %u\n", u32(0x80), u32(0x84), u32(0xC0));
    bytes("vmgm_video", 0xFE, 3);
    printf("vmgm_subpictures %u\nflags %02x\n", u16(0x154), u8(0x47E));
    const size_t ifo_sectors = (size_t)u32(0x1C) + 1;
    if (ifo_sectors * 2048 != size)
        fail("last sector of the IFO does not end the file");
    size_t used = (size_t)u32(0x80) + 1; /* the MAT and the first-play PGC */
    if (u32(0x84) != 0) {
        if (u32(0x84) != 1158)
            fail("first-play PGC not right behind the table");
        else
            read_pgc(1158);
    } else if (u32(0x80) != 1157) {
        fail("end address without a first-play PGC is not 1157");
    }
    size_t previous_end = used;
    for (int k = 0; k < 7; ++k) {
        const uint32_t sector = u32(vmgi_pointers[k]);
        printf("%s.sector %u\n", vmgi_tables[k], sector);
        if (sector == 0)
            continue;
        const size_t t = (size_t)sector * 2048;
        const size_t length = table_length(k, t);
        if (t < previous_end)
            fail("table starts before the end of the one before it");
        if (length == 0 || !have(t, length)) {
            fail("table outside the file");
            continue;
        }
        previous_end = t + length;
        switch (k) {
        case 0: {
            const unsigned n = u16(t);
            printf("tt.count %u\n", n);
            if (8 + 16 * n != length)
                fail("TT_SRPT end address does not match its count");
            for (unsigned i = 0; i < n; ++i) {
                const size_t e = t + 8 + 16 * i;
                printf("tt.%u type %02x angles %u chapters %u parental %04x vts %u title %u start %u\n", i + 1, u8(e),
                       u8(e + 1), u16(e + 4), u16(e + 6), u16(e + 8), u16(e + 10), u32(e + 12));
            }
            break;
        }
        case 1: {
            const unsigned n = u16(t);
            printf("menu.units %u\n", n);
            for (unsigned i = 0; i < n; ++i) {
                const size_t srp = t + 8 + 8 * i, unit = t + u32(srp + 4);
                if (!have(unit, 8) || u32(srp + 4) >= length) {
                    fail("menu unit outside its table");
                    continue;
                }
                const unsigned pgcs = u16(unit);
                printf("menu.%u language %c%c pgcs %u\n", i, u8(srp), u8(srp + 1), pgcs);
                for (unsigned j = 0; j < pgcs; ++j) {
                    const size_t p = unit + 8 + 12 * j;
                    printf("menu.%u.%u category %02x %02x parental %04x\n", i, j, u8(p), u8(p + 1), u16(p + 2));
                    read_pgc(unit + u32(p + 8));
                }
            }
            break;
        }
        case 2: {
            const unsigned n = u16(t + 2);
            printf("ptl.countries %u\nptl.vts %u\nptl.country %c%c\n", u16(t), n, u8(t + 8), u8(t + 9));
            if (16 * n + 32 != length || u16(t + 12) != 16)
                fail("PTL_MAIT end address or level table start");
            for (unsigned r = 0; r < 8; ++r)
                printf("ptl.level%u %04x\n", 8 - r, u16(t + 16 + 2 * (n + 1) * r));
            break;
        }
        case 3: {
            const unsigned n = u16(t);
            printf("atrt.count %u\n", n);
            if (8 + 930 * n != length)
                fail("VTS_ATRT end address does not match its count");
            for (unsigned i = 0; i < n; ++i) {
                const size_t r = t + u32(t + 8 + 4 * i);
                if (u32(t + 8 + 4 * i) != 8 + 4 * n + 926 * i || u32(r) != 925)
                    fail("VTS_ATRT record pointer or end address");
                /* The record copies HD_VTSI_MAT from 0x0E8: the menu video at 0x0EA, the title video at 0x214. */
                printf("atrt.%u category %08x marker %u", i + 1, u32(r + 4), u16(r + 8));
                printf(" menu_video %02x %02x %02x", u8(r + 10), u8(r + 11), u8(r + 12));
                bytes(" title_video", r + 8 + 0x214 - 0xE8, 3);
            }
            break;
        }
        case 4: {
            printf("txt.identifier %.12s\n", (const char*)data + t);
            const unsigned n = u16(t + 14);
            printf("txt.units %u\n", n);
            for (unsigned i = 0; i < n; ++i) {
                const size_t srp = t + 20 + 8 * i;
                printf("txt.lu%u language %c%c charset %u\n", i, u8(srp), u8(srp + 1), u8(srp + 3));
                read_text_unit(t + u32(srp + 4), i);
            }
            break;
        }
        case 5: read_cadt(t); break;
        case 6: read_vobu(t); break;
        }
    }
    return 0;
}

static const char* const vtsi_tables[8] = {"ptt_srpt", "pgcit", "vtsm_pgci_ut", "tmapt",
                                           "vtsm_c_adt", "vtsm_vobu_admap", "c_adt", "vobu_admap"};

/* A title PGC table or a menu language unit at t: its count, the 12-byte pointers and every PGC;
 * answers the PGC count, with each PGC's program count in programs (up to 512). */
static unsigned read_pgc_table(const char* prefix, size_t t, size_t length, unsigned* programs)
{
    const unsigned n = u16(t);
    printf("%s.pgcs %u\n", prefix, n);
    if (8 + 12 * (size_t)n > length) {
        fail("PGC search pointers run past their table");
        return 0;
    }
    for (unsigned j = 0; j < n; ++j) {
        const size_t srp = t + 8 + 12 * j;
        const uint32_t offset = u32(srp + 8);
        printf("%s.%u category %02x %02x %02x %02x parental %04x\n", prefix, j + 1, u8(srp), u8(srp + 1),
               u8(srp + 2), u8(srp + 3), u16(srp + 4));
        if (offset < 8 + 12 * n || offset >= length) {
            fail("PGC outside its table");
            continue;
        }
        if (programs && j < 512)
            programs[j] = have(t + offset, 2) ? u16(t + offset) & 0x1FF : 0;
        read_pgc(t + offset);
    }
    return n;
}

static int read_vtsi(void)
{
    if (!have(0, 2048)) {
        fail("file shorter than HD_VTSI_MAT");
        return 1;
    }
    printf("identifier %.12s\n", (const char*)data);
    const uint32_t last_vts = u32(0x0C), last_ifo = u32(0x1C), menu_evos = u32(0xC0), title_evos = u32(0xC4);
    printf("version %u\nlast_sector_vts %u\nlast_sector_ifo %u\nmat_end %u\nvtsm_evos %u\nvts_evos %u\n", u16(0x20),
           (unsigned)last_vts, (unsigned)last_ifo, (unsigned)u32(0x80), (unsigned)menu_evos, (unsigned)title_evos);
    bytes("vtsm_video", 0xEA, 3);
    printf("vtsm_audio %u\nvtsm_subpictures %u\n", u16(0xEE), u16(0x132));
    bytes("vts_video", 0x214, 3);
    printf("vts_audio %u\nvts_subpictures %u\n", u16(0x218), u16(0x25A));
    if ((last_ifo + 1) * (size_t)2048 != size)
        fail("last sector of the IFO does not end the file");
    if (menu_evos && menu_evos != last_ifo + 1)
        fail("menu EVO set does not follow the IFO");
    if (title_evos < last_ifo + 1 || (menu_evos && title_evos < menu_evos))
        fail("title EVO set starts inside the IFO or the menu EVO set");
    if (last_vts < title_evos + last_ifo)
        fail("last sector of the title set leaves no room for the BUP");
    const uint32_t title_sectors = last_vts + 1 - (title_evos + last_ifo + 1);
    printf("title_evo_sectors %u\n", (unsigned)title_sectors);

    unsigned title_pgcs = 0, programs[512] = {0};
    size_t previous_end = 2048;
    for (int k = 0; k < 8; ++k) {
        const uint32_t sector = u32(0xC8 + 4 * k);
        printf("%s.sector %u\n", vtsi_tables[k], (unsigned)sector);
        if (sector == 0)
            continue;
        const size_t t = (size_t)sector * 2048;
        const size_t length = (k == 5 || k == 7) ? (have(t, 4) ? (size_t)u32(t) + 1 : 0)
                                                 : (have(t, 8) ? (size_t)u32(t + 4) + 1 : 0);
        if (t < previous_end)
            fail("table starts before the end of the one before it");
        if (length == 0 || !have(t, length)) {
            fail("table outside the file");
            continue;
        }
        previous_end = t + length;
        switch (k) {
        case 0: {
            const unsigned n = u16(t);
            printf("ptt.titles %u\n", n);
            for (unsigned i = 0; i < n; ++i) {
                const uint32_t start = u32(t + 8 + 4 * i);
                const uint32_t end = i + 1 < n ? u32(t + 12 + 4 * i) : (uint32_t)length;
                if (start < 8 + 4 * n || end > length || end < start || (end - start) % 4 != 0) {
                    fail("chapter search unit outside its table");
                    continue;
                }
                printf("ptt.%u chapters %u", i + 1, (unsigned)(end - start) / 4);
                for (uint32_t e = start; e < end; e += 4)
                    printf(" %u.%u", u16(t + e), u16(t + e + 2));
                printf("\n");
            }
            break;
        }
        case 1: title_pgcs = read_pgc_table("title", t, length, programs); break;
        case 2: {
            const unsigned n = u16(t);
            printf("menu.units %u\n", n);
            for (unsigned i = 0; i < n; ++i) {
                const size_t srp = t + 8 + 8 * i;
                if (u32(srp + 4) >= length) {
                    fail("menu unit outside its table");
                    continue;
                }
                char prefix[32];
                snprintf(prefix, sizeof prefix, "menu.%u", i);
                printf("menu.%u language %c%c exists %02x\n", i, u8(srp), u8(srp + 1), u8(srp + 3));
                read_pgc_table(prefix, t + u32(srp + 4), length - u32(srp + 4), NULL);
            }
            break;
        }
        case 3: {
            const unsigned n = u16(t);
            printf("tmap.count %u\n", n);
            size_t expected = 8 + 4 * (size_t)n;
            for (unsigned i = 0; i < n; ++i) {
                const uint32_t offset = u32(t + 8 + 4 * i);
                if (offset != expected || !have(t + offset, 4)) {
                    fail("time map not where the one before it ends");
                    break;
                }
                const size_t m = t + offset;
                const unsigned unit = u8(m), entries = u16(m + 2);
                printf("tmap.%u unit %u entries %u", i + 1, unit, entries);
                expected += 4 + 4 * (size_t)entries;
                if (!have(m, 4 + 4 * (size_t)entries)) {
                    printf("\n");
                    fail("time map runs past the file");
                    break;
                }
                for (unsigned e = 0; e < entries; ++e) {
                    const uint32_t word = u32(m + 4 + 4 * e);
                    printf(" %u%s", (unsigned)(word & 0x7FFFFFFFu), (word & 0x80000000u) ? "*" : "");
                    if ((word & 0x7FFFFFFFu) >= title_sectors)
                        fail("time map entry outside the title EVO set");
                }
                printf("\n");
                if (entries && !(u32(m + 4 * entries) & 0x80000000u))
                    fail("last time map entry not flagged");
                if ((entries == 0) != (unit == 0))
                    fail("time unit disagrees with the entry count");
            }
            if (expected != length)
                fail("TMAPT end address does not match its maps");
            break;
        }
        case 4:
        case 6: read_cadt(t); break;
        case 5:
        case 7: read_vobu(t); break;
        }
    }
    /* Every chapter entry names a title PGC and one of its programs. */
    const uint32_t ptt = u32(0xC8);
    if (ptt && have((size_t)ptt * 2048, 8)) {
        const size_t t = (size_t)ptt * 2048;
        const size_t length = (size_t)u32(t + 4) + 1;
        for (size_t e = 8 + 4 * (size_t)u16(t); have(t + e, 4) && e + 4 <= length; e += 4) {
            const unsigned pgc = u16(t + e), program = u16(t + e + 2);
            if (pgc == 0 || pgc > title_pgcs || pgc > 512 || program == 0 || program > programs[pgc - 1])
                fail("chapter entry names no program of a title PGC");
        }
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    FILE* f = fopen(argv[2], "rb");
    if (!f)
        return 2;
    fseek(f, 0, SEEK_END);
    const long length = ftell(f);
    fseek(f, 0, SEEK_SET);
    size = length > 0 ? (size_t)length : 0;
    data = malloc(size ? size : 1);
    if (!data || fread(data, 1, size, f) != size) {
        fclose(f);
        free(data);
        return 2;
    }
    fclose(f);
    const size_t offset = (size_t)strtoull(argv[3], NULL, 10);
    if (!strcmp(argv[1], "pgc"))
        read_pgc(offset);
    else if (!strcmp(argv[1], "cadt"))
        read_cadt(offset);
    else if (!strcmp(argv[1], "vobu"))
        read_vobu(offset);
    else if (!strcmp(argv[1], "vmgi"))
        read_vmgi();
    else if (!strcmp(argv[1], "vtsi"))
        read_vtsi();
    else {
        free(data);
        return 2;
    }
    free(data);
    return errors ? 1 : 0;
}
