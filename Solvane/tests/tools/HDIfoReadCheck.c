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
 *         rising, the map padded with zeros to a whole sector.
 * Usage: SolvaneHDIfoReadCheck pgc|cadt|vobu FILE OFFSET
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
    else {
        free(data);
        return 2;
    }
    free(data);
    return errors ? 1 : 0;
}
