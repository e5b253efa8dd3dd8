// Plays one title program chain of an HD DVD folder the way a player walks an angle block, written from
// the byte tables of the format (it includes none of the compiler's headers): the chain's cells in
// order; a cell outside an angle block is read whole; of an angle block the cell of the chosen angle,
// one interleaved unit after another by each unit's next-unit address. Where that address leads on
// into the next block of cells (seamless play across a chapter), playing follows it into the cell whose
// VOB and cell id its navigation pack carries, and the angle is that cell's place in its block: a link
// to another angle's unit shows that angle. Where a unit names no next unit, or one outside the next
// block, the next block is played from the start of the chosen angle's cell. An angle change asked for
// after a unit takes the seamless angle address of that unit's navigation pack for the new angle and
// goes on there; where the address says no unit of the angle follows in the cell (its last unit), the
// next block is played in the new angle from the start of its cell.
// Usage: SolvaneHDAnglePlay FOLDER TITLESET PGC ANGLE OUT [UNIT:ANGLE ...]
//   FOLDER holds HVDVD_TS (or is it); PGC counts from 1; UNIT:ANGLE changes to ANGLE after the
//   UNIT-th interleaved unit played (from 1). The blocks played are written to OUT.
// Prints "cell C angle A" per cell started, "unit U cell C angle A blocks B-E" per interleaved unit,
// "change angle A at block B" or "change angle A at the next cell" per change and "end units U"; exits 0, 1 when a link leads nowhere, 2 when
// the disc cannot be read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t be(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
    return v;
}

struct Cell {
    unsigned category = 0;
    uint32_t first = 0, last = 0;
    unsigned vob = 0, id = 0;
    bool angle() const { return (category & 0x30) == 0x10; }
    unsigned mode() const { return category & 0xC0; } // 0x40 first, 0x80 middle, 0xC0 last of a block
};

// The seamless fields of the navigation pack at a block; false when the block holds none.
struct Nav {
    unsigned vob = 0, cell = 0;
    unsigned category = 0;
    uint32_t unitEnd = 0, nextUnit = 0;
    uint32_t angleAddress[9] = {};
};

bool readNav(const std::vector<uint8_t>& evo, uint32_t block, Nav& nav)
{
    const size_t at = size_t(block) * 2048;
    if (at + 2048 > evo.size() || be(evo, at, 4) != 0x000001BAu)
        return false;
    const size_t header = at + 14 + (evo[at + 13] & 7);
    if (be(evo, header, 4) != 0x000001BBu)
        return false;
    // Past the system header: private stream 2 packets of sub-streams 0x04, PCI (0x00) and DSI (0x01).
    size_t p = header + 6 + be(evo, header + 4, 2);
    size_t dsi = 0;
    for (int k = 0; k < 3 && p + 7 <= at + 2048; ++k) {
        if (be(evo, p, 4) != 0x000001BFu)
            return false;
        if (evo[p + 6] == 0x01)
            dsi = p + 7;
        p += 6 + be(evo, p + 4, 2);
    }
    if (!dsi)
        return false;
    nav.vob = be(evo, dsi + 24, 2);
    nav.cell = be(evo, dsi + 26, 2);
    constexpr size_t kSmlPbi = 1326, kSmlAgli = 1602;
    nav.category = be(evo, at + kSmlPbi, 2);
    nav.unitEnd = be(evo, at + kSmlPbi + 2, 4);
    nav.nextUnit = be(evo, at + kSmlPbi + 6, 4);
    for (int a = 0; a < 9; ++a)
        nav.angleAddress[a] = be(evo, at + kSmlAgli + 6 * size_t(a), 4);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s FOLDER TITLESET PGC ANGLE OUT [UNIT:ANGLE ...]\n", argv[0]);
        return 2;
    }
    fs::path folder = argv[1];
    if (fs::exists(folder / "HVDVD_TS"))
        folder /= "HVDVD_TS";
    const unsigned titleSet = unsigned(std::atoi(argv[2])), pgcNumber = unsigned(std::atoi(argv[3]));
    unsigned angle = unsigned(std::atoi(argv[4]));
    std::map<unsigned, unsigned> changes; // after unit -> angle
    for (int i = 6; i < argc; ++i) {
        unsigned unit = 0, to = 0;
        if (std::sscanf(argv[i], "%u:%u", &unit, &to) == 2 && to >= 1 && to <= 9)
            changes[unit] = to;
    }
    char name[32];
    std::snprintf(name, sizeof name, "HV%03uI01.IFO", titleSet);
    const std::vector<uint8_t> ifo = readAll(folder / name);
    std::vector<uint8_t> evo;
    for (unsigned k = 1; k <= 99; ++k) {
        std::snprintf(name, sizeof name, "HV%03uT%02u.EVO", titleSet, k);
        if (!fs::exists(folder / name))
            break;
        const std::vector<uint8_t> part = readAll(folder / name);
        evo.insert(evo.end(), part.begin(), part.end());
    }
    if (ifo.size() < 2048 || evo.empty()) {
        std::fprintf(stderr, "no title set %u in %s\n", titleSet, folder.string().c_str());
        return 2;
    }
    // The title PGC table: search pointers of 12 bytes, the PGC's offset in their last 4.
    const size_t table = size_t(be(ifo, 0xCC, 4)) * 2048;
    if (pgcNumber == 0 || pgcNumber > be(ifo, table, 2)) {
        std::fprintf(stderr, "no PGC %u\n", pgcNumber);
        return 2;
    }
    const size_t pgc = table + be(ifo, table + 8 + 12 * size_t(pgcNumber - 1) + 8, 4);
    const unsigned count = be(ifo, pgc + 2, 2) & 0x1FF;
    const size_t playback = pgc + be(ifo, pgc + 168 + 4, 2), position = pgc + be(ifo, pgc + 168 + 6, 2);
    std::vector<Cell> cells(count);
    for (unsigned i = 0; i < count; ++i) {
        const size_t c = playback + 28 * size_t(i), at = position + 4 * size_t(i);
        cells[i] = {be(ifo, c, 1), be(ifo, c + 8, 4), be(ifo, c + 20, 4), be(ifo, at, 2), be(ifo, at + 2, 2)};
    }
    // The first cell of the block of cells that holds cell c (c itself outside an angle block), and the
    // first cell after that block.
    const auto blockStart = [&](size_t c) {
        while (c > 0 && cells[c].angle() && cells[c].mode() != 0x40 && cells[c - 1].angle())
            --c;
        return c;
    };
    const auto blockAfter = [&](size_t c) {
        if (!cells[c].angle())
            return c + 1;
        while (c + 1 < cells.size() && cells[c].mode() != 0xC0 && cells[c + 1].angle())
            ++c;
        return c + 1;
    };
    // The cell of the chain that the navigation pack at the block belongs to, at or after `from`.
    const auto cellOf = [&](uint32_t block, size_t from) {
        Nav nav;
        if (readNav(evo, block, nav))
            for (size_t k = from; k < cells.size(); ++k)
                if (cells[k].vob == nav.vob && cells[k].id == nav.cell)
                    return k;
        return cells.size();
    };

    std::FILE* out = std::fopen(argv[5], "wb");
    if (!out)
        return 2;
    const auto write = [&](uint32_t from, uint32_t to) {
        if (size_t(to) * 2048 + 2048 <= evo.size())
            std::fwrite(evo.data() + size_t(from) * 2048, 2048, size_t(to - from + 1), out);
    };
    int status = 0;
    unsigned units = 0;
    size_t c = 0, start = 0; // the cell played and the first cell of its block
    uint32_t block = 0;
    // Enters the block of cells from `first` on in the chosen angle, at the start of its cell.
    const auto enter = [&](size_t first) {
        start = first;
        c = first;
        if (c < cells.size() && cells[c].angle()) {
            if (blockAfter(first) - first < angle) {
                std::printf("error: angle %u of a block of %zu cells\n", angle, blockAfter(first) - first);
                status = 1;
                c = cells.size();
                return;
            }
            c = first + angle - 1;
        }
        if (c < cells.size()) {
            block = cells[c].first;
            std::printf("cell %zu angle %u\n", c + 1, cells[c].angle() ? angle : 0);
        }
    };
    enter(0);
    while (c < cells.size() && status == 0) {
        if (!cells[c].angle()) {
            write(cells[c].first, cells[c].last);
            enter(c + 1);
            continue;
        }
        Nav nav;
        if (!readNav(evo, block, nav) || !(nav.category & 0x4000)) {
            std::printf("error: block %u of cell %zu is no interleaved unit\n", block, c + 1);
            status = 1;
            break;
        }
        const uint32_t end = block + nav.unitEnd;
        write(block, end);
        ++units;
        std::printf("unit %u cell %zu angle %u blocks %u-%u\n", units, c + 1, angle, block, end);
        const size_t next = blockAfter(start);
        const auto change = changes.find(units);
        if (change != changes.end()) {
            angle = change->second;
            const uint32_t address = nav.angleAddress[angle - 1];
            if (address == 0x7FFFFFFFu) {
                std::printf("change angle %u at the next cell\n", angle);
                enter(next);
                continue;
            }
            const int64_t to = (address & 0x80000000u) ? int64_t(block) - (address & 0x7FFFFFFFu)
                                                       : int64_t(block) + address;
            const size_t k = to >= 0 && address != 0 && address != 0xFFFFFFFFu ? cellOf(uint32_t(to), start) : cells.size();
            if (k == cells.size() || k - blockStart(k) + 1 != angle) {
                std::printf("error: angle %u's address of unit %u (block %lld) leads to no cell of the angle\n", angle,
                            units, (long long)to);
                status = 1;
                break;
            }
            std::printf("change angle %u at block %lld\n", angle, (long long)to);
            start = blockStart(k);
            c = k;
            block = uint32_t(to);
            continue;
        }
        if (nav.nextUnit == 0xFFFFFFFFu) {
            enter(next);
            continue;
        }
        const uint32_t to = block + nav.nextUnit;
        const size_t k = cellOf(to, start);
        if (k == c) {
            block = to;
        } else if (k < cells.size() && next < cells.size() && blockStart(k) == next) {
            // Seamless into the next chapter: the link decides the cell, and with it the angle shown.
            start = next;
            c = k;
            block = to;
            angle = unsigned(k - next + 1);
            std::printf("cell %zu angle %u\n", c + 1, angle);
        } else {
            enter(next);
        }
    }
    std::fclose(out);
    std::printf("end units %u\n", units);
    return status;
}
