// A structural check of a built disc, written from the byte tables of the formats (it includes none of
// the compiler's headers): every address a table gives must land on a navigation pack that agrees with it.
// For a VIDEO_TS folder (DVD-Video) and an HVDVD_TS folder (HD DVD), per video object set (the manager's
// menus, each title set's menus and titles):
//   - the navigation packs: PCI and DSI carry the pack's own block number, no VOBU ends before it starts,
//     and each DSI end address ends its VOBU right before the next navigation pack (the last one at the
//     end of the set);
//   - the VOBU address map lists exactly the navigation packs, rising;
//   - every cell address entry starts at a navigation pack, ends where a VOBU ends, and every VOBU in it
//     carries the entry's VOB id and cell id;
//   - every cell of every program chain (first play, the menu language units, the titles): its first
//     sector and last VOBU start are navigation packs of the cell's VOB id and cell id (of an interleaved
//     cell: its VOBUs among the other angles' ones), the last sector ends a VOBU, and the cell's playback
//     time is the span of its VOBUs (first VOBU start to the end of the last VOBU that carries video when
//     more than one does: audio that outlasts moving pictures plays on, the cell is its video; else to the
//     end of its last VOBU: a still is held while the VOBUs after it play), never 0 for a cell with VOBUs
//     (the further angles of an angle block play for the block's time: their first angle's);
//   - every time map entry is a navigation pack of a cell of its title's chain, whose VOBU holds the
//     entry's time;
//   - every subpicture unit (its packets of one stream in one VOB, from one with a PTS to the next) has
//     arrived whole before it is shown: its last pack's SCR, and that pack's transfer at the pack's mux
//     rate, lie at or before the unit's PTS;
//   - every cell of a title that carries video ends with a VOBU that holds video: the cell ends with its
//     pictures, and no VOBU carries sound after the video it belongs to has ended. A held still (a
//     slide: video in its first VOBU only) is no exception on a DVD-Video disc, and the cells of an
//     angle block neither (an HD DVD still longer than a VOBU may last is cut into VOBUs, the picture in
//     the first: its cell is left out);
//     and so is every cell of a still menu (video in its first VOBU only: its one VOBU holds its
//     sound). A motion menu's cell whose sound outlasts its moving pictures is left out;
//   - the MPEG-2 video of every VOB (its packets of stream E0 under the VOB's navigation packs) ends
//     with a sequence end code (00 00 01 B7); of an angle block (VOBs of interleaved units), in both
//     standards, each angle of a block that ends its title ends with one, and the angles of a block that
//     more cells of the title follow are left out (playback goes on from them into the title's next cell
//     without a break);
//   - the interleaved units of an angle block: a unit's end address ends it right before the next
//     unit, its next-unit address names the first VOBU of the next unit of its own VOB (angle) and
//     that unit's size, the last unit of a VOB says it has none, and every seamless angle address
//     lands on the first VOBU of a unit, with that unit's size.
// Usage: SolvaneDiscStructureCheck FOLDER
//        (FOLDER holds VIDEO_TS and/or HVDVD_TS, or is one of them)
// Prints "error SET: ..." per fault and "checked sets S packs P cells C" at the end; exits 0 when the
// disc is sound, 1 when a fault was found, 2 when there is no disc in the folder or a file cannot be read.
#include <algorithm>
#include <cstdarg>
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

int gFaults = 0;
int gSets = 0;
long gPacks = 0;
long gCells = 0;

void fault(const std::string& where, const std::string& what)
{
    ++gFaults;
    // A broken disc can repeat one fault thousands of times: the first ones tell it.
    if (gFaults <= 200)
        std::printf("error %s: %s\n", where.c_str(), what.c_str());
}

std::string str(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string str(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

struct Bytes {
    std::vector<uint8_t> data;
    bool have(size_t at, size_t count) const { return at <= data.size() && count <= data.size() - at; }
    unsigned u8(size_t at) const { return have(at, 1) ? data[at] : 0; }
    unsigned u16(size_t at) const { return have(at, 2) ? unsigned(data[at]) << 8 | data[at + 1] : 0; }
    uint32_t u32(size_t at) const
    {
        return have(at, 4) ? uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
                                 data[at + 3]
                           : 0;
    }
};

bool readFile(const fs::path& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The layout differences of the two formats.
struct Format {
    bool hd;
    size_t cadtPointer, admapPointer;         // of the manager's menu tables in the VMGI
    size_t pgcCellCountAt, pgcOffsetsAt;      // in a PGC
    size_t cellRecordSize;                    // cell playback entry
    size_t pgcSearchPointerSize, pgcOffsetInPointer;
};
const Format kDVD{false, 0xD8, 0xDC, 3, 0xE4, 24, 8, 4};
const Format kHD{true, 0xE0, 0xE4, 2, 168, 28, 12, 8};

struct NavPack {
    uint32_t pciLbn = 0, dsiLbn = 0, start = 0, end = 0, endAddress = 0;
    unsigned vob = 0, cell = 0;
    bool video = false; // whether a pack of the VOBU carries video
    // Seamless playback: the category, the unit's end, the next unit's address and size, and the nine
    // angles' destinations (address, unit size).
    unsigned category = 0, nextUnitSize = 0;
    uint32_t unitEnd = 0, nextUnit = 0;
    uint32_t angleAddress[9] = {}, angleSize[9] = {};
};

// Where a navigation pack's seamless playback fields start (SML_PBI and SML_AGLI), from the pack's
// first byte.
constexpr size_t kSmlPbiDVD = 1063, kSmlAgliDVD = 1211, kSmlPbiHD = 1326, kSmlAgliHD = 1602;
constexpr unsigned kInterleavedUnit = 0x4000, kUnitStart = 0x2000;

// One video object set: its files taken as one run of 2048-byte blocks, and its navigation packs.
// The end of a VOB's MPEG-2 video so far: its last four bytes and the block of its last video pack.
struct VideoTail {
    uint8_t bytes[4] = {};
    uint32_t block = 0;
    bool interleaved = false; // the VOB is an angle of an angle block
    void take(const uint8_t* data, size_t size)
    {
        for (size_t i = size > 4 ? size - 4 : 0; i < size; ++i) {
            bytes[0] = bytes[1];
            bytes[1] = bytes[2];
            bytes[2] = bytes[3];
            bytes[3] = data[i];
        }
    }
    bool endCode() const { return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0xB7; }
};

struct VideoSet {
    std::string name;
    uint32_t blocks = 0;
    std::map<uint32_t, NavPack> navs;
    std::map<unsigned, VideoTail> videoTails; // by VOB id
    bool present = false;

    const NavPack* nav(uint32_t block) const
    {
        const auto it = navs.find(block);
        return it == navs.end() ? nullptr : &it->second;
    }
    // The block after the VOBU that starts at block (its next navigation pack, or the set's end).
    uint32_t vobuEnd(uint32_t block) const
    {
        const auto it = navs.upper_bound(block);
        return it == navs.end() ? blocks : it->first;
    }
    // Whether block ends a VOBU.
    bool endsVobu(uint32_t block) const { return block + 1 == blocks || navs.count(block + 1) != 0; }
};

// The packet at p of the pack (00 00 01 BF length sub-stream): its data offset, or 0.
size_t privateStream2(const uint8_t* pack, size_t p, uint8_t substream, size_t* next)
{
    if (p + 7 > 2048 || pack[p] != 0 || pack[p + 1] != 0 || pack[p + 2] != 1 || pack[p + 3] != 0xBF ||
        pack[p + 6] != substream)
        return 0;
    *next = p + 6 + (size_t(pack[p + 4]) << 8 | pack[p + 5]);
    return *next <= 2048 ? p + 7 : 0;
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint64_t timeStamp(const uint8_t* p)
{
    return (uint64_t(p[0] & 0x0E) << 29) | (uint64_t(p[1]) << 22) | (uint64_t(p[2] & 0xFE) << 14) |
           (uint64_t(p[3]) << 7) | (uint64_t(p[4]) >> 1);
}

// A subpicture unit being read: its PTS (90 kHz), where its first pack is, and when its last pack so
// far has arrived (27 MHz: the pack's SCR and its transfer at the pack's mux rate).
struct SubpictureUnit {
    uint64_t pts = 0, arrival = 0;
    uint32_t block = 0;
    bool open = false;
};

void closeSubpictureUnit(const VideoSet& set, unsigned vob, unsigned stream, SubpictureUnit& unit)
{
    if (unit.open && unit.arrival > unit.pts * 300)
        fault(set.name, str("the subpicture unit of stream %u at block %u (VOB %u, PTS %llu) arrives %.1f ms after its "
                            "time", stream + 1, unit.block, vob, (unsigned long long)unit.pts,
                            double(unit.arrival - unit.pts * 300) / 27000.0));
    unit = SubpictureUnit{};
}

// A pack that is no navigation pack: whether it carries video (for its VOBU), and its part of a subpicture
// unit of the VOB that plays.
void scanPack(VideoSet& set, const uint8_t* pack, uint32_t block, unsigned vob, NavPack* vobu,
              std::map<std::pair<unsigned, unsigned>, SubpictureUnit>& units)
{
    const size_t header = 14 + (pack[13] & 7);
    if (header + 9 > 2048 || pack[header] || pack[header + 1] || pack[header + 2] != 1)
        return;
    const uint8_t* pes = pack + header;
    const unsigned id = pes[3];
    if ((id & 0xF0) == 0xE0 || id == 0xFD) {
        if (vobu)
            vobu->video = true;
        const size_t from = header + 9 + pes[8], to = header + 6 + (size_t(pes[4]) << 8 | pes[5]);
        if (id == 0xE0 && vobu && from < to && to <= 2048) {
            VideoTail& tail = set.videoTails[vob];
            tail.take(pack + from, to - from);
            tail.block = block;
            tail.interleaved = tail.interleaved || (vobu->category & kInterleavedUnit);
        }
        return;
    }
    if (id != 0xBD || header + 9 + pes[8] >= 2048)
        return;
    const unsigned sub = pes[9 + pes[8]];
    if (sub < 0x20 || sub > 0x3F)
        return;
    const uint64_t base = (uint64_t(pack[4] & 0x38) << 27) | (uint64_t(pack[4] & 0x03) << 28) |
                          (uint64_t(pack[5]) << 20) | (uint64_t(pack[6] & 0xF8) << 12) |
                          (uint64_t(pack[6] & 0x03) << 13) | (uint64_t(pack[7]) << 5) | (uint64_t(pack[8]) >> 3);
    const uint64_t scr = base * 300 + ((uint64_t(pack[8] & 0x03) << 7) | (uint64_t(pack[9]) >> 1));
    const uint64_t rate = ((uint64_t(pack[10]) << 14) | (uint64_t(pack[11]) << 6) | (pack[12] >> 2)) * 50;
    SubpictureUnit& unit = units[{vob, sub - 0x20}];
    if (pes[7] & 0x80) {
        closeSubpictureUnit(set, vob, sub - 0x20, unit);
        unit.open = true;
        unit.pts = timeStamp(pes + 9);
        unit.block = block;
    }
    if (unit.open)
        unit.arrival = scr + (rate ? 2048ull * 27000000 / rate : 0);
}

void checkVideoEnd(const VideoSet& set, unsigned vob, const VideoTail& tail, const char* what)
{
    if (!tail.endCode())
        fault(set.name, str("the video of VOB %u%s ends at block %u without a sequence end code (its last bytes "
                            "%02x %02x %02x %02x)", vob, what, tail.block, tail.bytes[0], tail.bytes[1], tail.bytes[2],
                            tail.bytes[3]));
}

// Reads the files of a set block by block and keeps what its navigation packs say.
void scanSet(VideoSet& set, const std::vector<fs::path>& files, const Format& format)
{
    uint8_t pack[2048];
    std::map<std::pair<unsigned, unsigned>, SubpictureUnit> units; // (VOB, stream) -> its unit being read
    NavPack* vobu = nullptr;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            fault(set.name, "cannot read " + file.filename().string());
            continue;
        }
        set.present = true;
        for (;;) {
            in.read(reinterpret_cast<char*>(pack), sizeof pack);
            const std::streamsize got = in.gcount();
            if (got == 0)
                break;
            if (got != sizeof pack) {
                fault(set.name, file.filename().string() + " does not end on a whole block");
                break;
            }
            const uint32_t block = set.blocks++;
            if (pack[0] || pack[1] || pack[2] != 1 || pack[3] != 0xBA)
                continue;
            const size_t header = 14 + (pack[13] & 7);
            if (header + 6 > 2048 || pack[header] || pack[header + 1] || pack[header + 2] != 1 || pack[header + 3] != 0xBB) {
                scanPack(set, pack, block, vobu ? vobu->vob : 0, vobu, units);
                continue;
            }
            size_t p = header + 6 + (size_t(pack[header + 4]) << 8 | pack[header + 5]);
            size_t next = 0;
            if (format.hd) {
                if (!privateStream2(pack, p, 0x04, &next))
                    continue;
                p = next;
            }
            const size_t pci = privateStream2(pack, p, 0x00, &next);
            if (!pci)
                continue;
            const size_t dsi = privateStream2(pack, next, 0x01, &next);
            if (!dsi) {
                fault(set.name, str("block %u: a PCI packet without its DSI packet", block));
                continue;
            }
            NavPack n;
            n.pciLbn = be32(pack + pci);
            n.start = be32(pack + pci + 12);
            n.end = be32(pack + pci + 16);
            n.dsiLbn = be32(pack + dsi + 4);
            n.endAddress = be32(pack + dsi + 8);
            n.vob = unsigned(pack[dsi + 24]) << 8 | pack[dsi + 25];
            // DVD-Video: a reserved byte and an 8-bit cell id; HD DVD numbers up to 511 cells in both bytes.
            n.cell = format.hd ? (unsigned(pack[dsi + 26]) << 8 | pack[dsi + 27]) : pack[dsi + 27];
            const size_t pbi = format.hd ? kSmlPbiHD : kSmlPbiDVD, agli = format.hd ? kSmlAgliHD : kSmlAgliDVD;
            n.category = unsigned(pack[pbi]) << 8 | pack[pbi + 1];
            n.unitEnd = be32(pack + pbi + 2);
            n.nextUnit = be32(pack + pbi + 6);
            n.nextUnitSize = unsigned(pack[pbi + 10]) << 8 | pack[pbi + 11];
            for (int a = 0; a < 9; ++a) {
                n.angleAddress[a] = be32(pack + agli + 6 * a);
                n.angleSize[a] = unsigned(pack[agli + 6 * a + 4]) << 8 | pack[agli + 6 * a + 5];
            }
            vobu = &(set.navs[block] = n);
        }
    }
    for (auto& [key, unit] : units)
        closeSubpictureUnit(set, key.first, key.second, unit);
    for (const auto& [vob, tail] : set.videoTails)
        if (!tail.interleaved)
            checkVideoEnd(set, vob, tail, "");
    gPacks += long(set.navs.size());
}

// The packs' own fields: their block numbers, their times and the chain of their end addresses.
void checkPacks(const VideoSet& set)
{
    for (auto it = set.navs.begin(); it != set.navs.end(); ++it) {
        const uint32_t block = it->first;
        const NavPack& n = it->second;
        if (n.pciLbn != block || n.dsiLbn != block)
            fault(set.name, str("navigation pack at block %u names block %u (PCI) and %u (DSI)", block, n.pciLbn, n.dsiLbn));
        if (n.end < n.start)
            fault(set.name, str("VOBU at block %u ends (%u) before it starts (%u)", block, n.end, n.start));
        const uint32_t next = set.vobuEnd(block);
        if (uint64_t(block) + n.endAddress + 1 != next)
            fault(set.name, str("VOBU at block %u: its end address %u ends it at block %llu, the next VOBU starts at %u",
                                block, n.endAddress, (unsigned long long)(uint64_t(block) + n.endAddress), next));
    }
    if (set.blocks && set.navs.empty())
        fault(set.name, "no navigation pack");
    else if (set.blocks && set.navs.begin()->first != 0)
        fault(set.name, "the set does not start with a navigation pack");
}

// The links of the interleaved units: a unit is a run of interleaved VOBUs of one VOB that begins
// with a unit-start VOBU.
void checkInterleavedUnits(const VideoSet& set)
{
    struct Unit {
        uint32_t first, end; // its first block and the block after it
        unsigned vob;
    };
    std::vector<Unit> units;
    std::map<uint32_t, size_t> unitAt; // first block of a unit -> its index
    for (auto it = set.navs.begin(); it != set.navs.end(); ++it) {
        const NavPack& n = it->second;
        if (!(n.category & kInterleavedUnit))
            continue;
        if (units.empty() || (n.category & kUnitStart) || units.back().vob != n.vob || units.back().end != it->first) {
            unitAt[it->first] = units.size();
            units.push_back({it->first, 0, n.vob});
        }
        units.back().end = set.vobuEnd(it->first);
    }
    for (size_t u = 0; u < units.size(); ++u) {
        const Unit& unit = units[u];
        size_t next = u + 1;
        while (next < units.size() && units[next].vob != unit.vob)
            ++next;
        for (auto it = set.navs.find(unit.first); it != set.navs.end() && it->first < unit.end; ++it) {
            const uint32_t block = it->first;
            const NavPack& n = it->second;
            const std::string where = str("interleaved VOBU at block %u (VOB %u cell %u)", block, n.vob, n.cell);
            if (uint64_t(block) + n.unitEnd + 1 != unit.end)
                fault(set.name, where + str(": its unit's end address %u ends the unit at %llu, the unit ends at %u",
                                            n.unitEnd, (unsigned long long)(uint64_t(block) + n.unitEnd), unit.end - 1));
            if (next >= units.size()) {
                if (n.nextUnit != 0xFFFFFFFFu)
                    fault(set.name, where + str(": the last unit of its VOB names a next unit (%u)", n.nextUnit));
            } else if (uint64_t(block) + n.nextUnit != units[next].first) {
                const auto named = set.navs.find(uint32_t(uint64_t(block) + n.nextUnit));
                fault(set.name, where + str(": its next unit is at block %llu (%s), the next unit of VOB %u at %u",
                                            (unsigned long long)(uint64_t(block) + n.nextUnit),
                                            named == set.navs.end() ? "no navigation pack"
                                                                    : str("VOB %u", named->second.vob).c_str(),
                                            unit.vob, units[next].first));
            } else if (n.nextUnitSize != units[next].end - units[next].first) {
                fault(set.name, where + str(": its next unit's size is %u, the unit has %u blocks", n.nextUnitSize,
                                            units[next].end - units[next].first));
            }
            for (int a = 0; a < 9; ++a) {
                const uint32_t address = n.angleAddress[a];
                if (address == 0x7FFFFFFFu || address == 0 || address == 0xFFFFFFFFu)
                    continue;
                const int64_t to = (address & 0x80000000u) ? int64_t(block) - (address & 0x7FFFFFFFu)
                                                           : int64_t(block) + address;
                const auto target = to >= 0 ? unitAt.find(uint32_t(to)) : unitAt.end();
                if (target == unitAt.end()) {
                    fault(set.name, where + str(": angle %d's destination (block %lld) starts no interleaved unit", a + 1,
                                                (long long)to));
                    continue;
                }
                const Unit& dest = units[target->second];
                if (n.angleSize[a] != 0 && n.angleSize[a] != dest.end - dest.first)
                    fault(set.name, where + str(": angle %d's destination unit size is %u, the unit has %u blocks", a + 1,
                                                n.angleSize[a], dest.end - dest.first));
            }
        }
    }
}

void checkAddressMap(const Bytes& ifo, uint32_t sector, const VideoSet& set, const std::string& table)
{
    if (!sector)
        return;
    const size_t t = size_t(sector) * 2048;
    const uint32_t end = ifo.u32(t);
    if (!ifo.have(t, size_t(end) + 1) || end < 3 || (end - 3) % 4) {
        fault(set.name, table + " is outside the file or not whole entries");
        return;
    }
    const size_t n = (end - 3) / 4;
    std::vector<uint32_t> entries;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t block = ifo.u32(t + 4 + 4 * i);
        if (!entries.empty() && block <= entries.back())
            fault(set.name, str("%s entry %zu (%u) does not rise", table.c_str(), i + 1, block));
        entries.push_back(block);
        if (!set.nav(block))
            fault(set.name, str("%s entry %zu: block %u is no navigation pack", table.c_str(), i + 1, block));
    }
    if (entries.size() != set.navs.size())
        fault(set.name, str("%s lists %zu VOBUs, the set has %zu", table.c_str(), entries.size(), set.navs.size()));
}

void checkCellAddresses(const Bytes& ifo, uint32_t sector, const VideoSet& set, const Format& format,
                        const std::string& table)
{
    if (!sector)
        return;
    const size_t t = size_t(sector) * 2048;
    const uint32_t end = ifo.u32(t + 4);
    if (!ifo.have(t, size_t(end) + 1) || end < 7 || (end - 7) % 12) {
        fault(set.name, table + " is outside the file or not whole entries");
        return;
    }
    const size_t n = (end - 7) / 12;
    for (size_t i = 0; i < n; ++i) {
        const size_t e = t + 8 + 12 * i;
        const unsigned vob = ifo.u16(e);
        const unsigned cell = format.hd ? ifo.u16(e + 2) : ifo.u8(e + 2);
        const uint32_t first = ifo.u32(e + 4), last = ifo.u32(e + 8);
        const std::string where = str("%s entry %zu (VOB %u cell %u, blocks %u-%u)", table.c_str(), i + 1, vob, cell, first, last);
        if (first > last || last >= set.blocks) {
            fault(set.name, where + str(": outside the set's %u blocks", set.blocks));
            continue;
        }
        if (!set.nav(first))
            fault(set.name, where + ": its first block is no navigation pack");
        if (!set.endsVobu(last))
            fault(set.name, where + ": its last block does not end a VOBU");
        for (auto it = set.navs.lower_bound(first); it != set.navs.end() && it->first <= last; ++it)
            if (it->second.vob != vob || it->second.cell != cell)
                fault(set.name, where + str(": the VOBU at block %u is VOB %u cell %u", it->first, it->second.vob,
                                            it->second.cell));
    }
}

// A playback time in frames, with the frame rates its flags allow.
struct PlaybackTime {
    uint64_t seconds = 0, frames = 0;
    std::vector<double> rates;
};

unsigned bcd(unsigned byte, unsigned tensMask) { return ((byte & tensMask) >> 4) * 10 + (byte & 0x0F); }

PlaybackTime decodeTime(const Bytes& b, size_t at, const Format& format)
{
    PlaybackTime t;
    const unsigned h = b.u8(at), m = b.u8(at + 1), s = b.u8(at + 2), f = b.u8(at + 3);
    if (format.hd) {
        t.seconds = bcd(h, 0xF0) * 3600ull + bcd(m, 0x70) * 60ull + bcd(s, 0x70);
        t.frames = bcd(f, 0x70);
        const bool fast = m & 0x80, notPAL = s & 0x80;
        if (fast)
            t.rates = notPAL ? std::vector<double>{60000.0 / 1001, 60} : std::vector<double>{50};
        else
            t.rates = notPAL ? std::vector<double>{30000.0 / 1001, 30, 24000.0 / 1001, 24} : std::vector<double>{25};
    } else {
        t.seconds = bcd(h, 0xF0) * 3600ull + bcd(m, 0xF0) * 60ull + bcd(s, 0xF0);
        t.frames = bcd(f & 0x3F, 0x30);
        t.rates = (f & 0xC0) == 0x40 ? std::vector<double>{25} : std::vector<double>{30000.0 / 1001, 30};
    }
    return t;
}

// Whether the time states the span (90 kHz) to a frame at one of its rates.
bool timeStatesSpan(const PlaybackTime& t, uint64_t span)
{
    for (const double rate : t.rates) {
        const double nominal = rate > 59 ? 60 : rate > 49 ? 50 : rate > 29 ? 30 : rate > 24.5 ? 25 : 24;
        const double stated = double(t.seconds) * nominal + double(t.frames);
        const double actual = double(span) * rate / 90000.0;
        if (stated >= actual - 1.01 && stated <= actual + 1.01)
            return true;
    }
    return false;
}

// Which cells of a PGC must end with a VOBU that holds video: none, those of a still (video in their
// first VOBU only), or every cell that carries video.
enum class EndsWithVideo { No, Stills, Always };

struct CellSpan {
    unsigned vob = 0, cell = 0;
    bool interleaved = false, angleFollower = false, blockFirst = false;
    uint64_t firstStart = 0;
    std::vector<uint32_t> vobus;
};

// The cells of one program chain, checked against the set; answers them for the time map.
std::vector<CellSpan> checkPGC(const Bytes& ifo, size_t p, const VideoSet& set, const Format& format,
                               const std::string& where, EndsWithVideo endsWithVideo = EndsWithVideo::No)
{
    std::vector<CellSpan> spans;
    const size_t giSize = format.hd ? 304 : 236;
    if (!ifo.have(p, giSize)) {
        fault(set.name, where + ": outside the file");
        return spans;
    }
    const unsigned cells = format.hd ? (ifo.u16(p + 2) & 0x1FF) : ifo.u8(p + 3);
    const size_t playback = ifo.u16(p + format.pgcOffsetsAt + 4), position = ifo.u16(p + format.pgcOffsetsAt + 6);
    if (!cells)
        return spans;
    if (!playback || !position || !ifo.have(p + playback, format.cellRecordSize * cells) ||
        !ifo.have(p + position, 4 * size_t(cells))) {
        fault(set.name, where + ": its cell tables are outside the file");
        return spans;
    }
    if (!set.present) {
        fault(set.name, where + str(": %u cells in a set without files", cells));
        return spans;
    }
    struct {
        uint64_t seconds = 0, frames = 0, span = 0;
    } blockTime;
    for (unsigned i = 0; i < cells; ++i) {
        ++gCells;
        const size_t c = p + playback + format.cellRecordSize * i;
        const size_t pos = p + position + 4 * size_t(i);
        CellSpan span;
        span.vob = ifo.u16(pos);
        span.cell = format.hd ? ifo.u16(pos + 2) : ifo.u8(pos + 3);
        const unsigned category = ifo.u8(c);
        span.interleaved = category & 0x04;
        span.angleFollower = (category & 0x30) == 0x10 && (category & 0xC0) != 0x40;
        span.blockFirst = (category & 0xC0) == 0x40;
        const uint32_t first = ifo.u32(c + 8), lastStart = ifo.u32(c + 16), last = ifo.u32(c + 20);
        const std::string cellWhere =
            where + str(" cell %u (VOB %u cell %u, blocks %u-%u)", i + 1, span.vob, span.cell, first, last);
        if (first > lastStart || lastStart > last || last >= set.blocks) {
            fault(set.name, cellWhere + str(": last VOBU start %u out of order or past the set's %u blocks", lastStart, set.blocks));
            spans.push_back(span);
            continue;
        }
        const NavPack* head = set.nav(first);
        const NavPack* tail = set.nav(lastStart);
        if (!head || head->vob != span.vob || head->cell != span.cell)
            fault(set.name, cellWhere + (head ? str(": its first block is the navigation pack of VOB %u cell %u", head->vob, head->cell)
                                              : std::string(": its first block is no navigation pack")));
        if (!tail || tail->vob != span.vob || tail->cell != span.cell)
            fault(set.name, cellWhere + (tail ? str(": its last VOBU start %u is the navigation pack of VOB %u cell %u",
                                                    lastStart, tail->vob, tail->cell)
                                              : str(": its last VOBU start %u is no navigation pack", lastStart)));
        if (!set.endsVobu(last))
            fault(set.name, cellWhere + ": its last block does not end a VOBU");
        for (auto it = set.navs.lower_bound(first); it != set.navs.end() && it->first <= last; ++it) {
            if (it->second.vob == span.vob && it->second.cell == span.cell)
                span.vobus.push_back(it->first);
            else if (!span.interleaved)
                fault(set.name, cellWhere + str(": the VOBU at block %u is VOB %u cell %u", it->first, it->second.vob,
                                                it->second.cell));
        }
        const PlaybackTime time = decodeTime(ifo, c + 4, format);
        if (span.vobus.empty()) {
            spans.push_back(span);
            continue;
        }
        const NavPack& a = set.navs.at(span.vobus.front());
        // Moving pictures (video in more than one VOBU) play for their own span, audio after them left out;
        // a still (one VOBU of video) is held for as long as the VOBUs after it play.
        const auto withVideo = std::count_if(span.vobus.begin(), span.vobus.end(),
                                             [&](uint32_t v) { return set.navs.at(v).video; });
        // An HD DVD still lasts longer than a VOBU may: it is cut into VOBUs of that length, its picture
        // in the first and its sound in the others, and the decoder holds the picture while they play.
        const bool heldStillInPieces = format.hd && withVideo == 1 && a.video && span.vobus.size() > 1;
        const bool asked = heldStillInPieces                            ? false
                           : endsWithVideo == EndsWithVideo::Always ? withVideo > 0
                           : endsWithVideo == EndsWithVideo::Stills ? withVideo == 1 && a.video
                                                                     : false;
        if (asked && !set.navs.at(span.vobus.back()).video)
            fault(set.name, cellWhere + str(": its last VOBU (block %u) holds no video", span.vobus.back()));
        const auto lastPicture = std::find_if(span.vobus.rbegin(), span.vobus.rend(),
                                              [&](uint32_t v) { return set.navs.at(v).video; });
        const NavPack& z = set.navs.at(withVideo > 1 ? *lastPicture : span.vobus.back());
        span.firstStart = a.start;
        const uint64_t length = z.end > a.start ? z.end - a.start : 0;
        if (!span.angleFollower)
            blockTime = {time.seconds, time.frames, length};
        if (time.seconds == 0 && time.frames == 0)
            fault(set.name, cellWhere + str(": playback time 0 for %zu VOBUs of %llu ticks", span.vobus.size(),
                                            (unsigned long long)length));
        else if (span.angleFollower) {
            // Another angle of an angle block plays for the block's time (its first angle's); a shorter
            // angle holds its last picture until then, a longer one would be cut.
            if (time.seconds != blockTime.seconds || time.frames != blockTime.frames)
                fault(set.name, cellWhere + str(": playback time %llu s %llu frames, its angle block's first cell "
                                                "states %llu s %llu frames",
                                                (unsigned long long)time.seconds, (unsigned long long)time.frames,
                                                (unsigned long long)blockTime.seconds, (unsigned long long)blockTime.frames));
            else if (length > blockTime.span + 3754)
                fault(set.name, cellWhere + str(": its VOBUs last %llu ticks, longer than its angle block's %llu",
                                                (unsigned long long)length, (unsigned long long)blockTime.span));
        } else if (!timeStatesSpan(time, length))
            fault(set.name, cellWhere + str(": playback time %llu s %llu frames, its VOBUs last %llu ticks",
                                            (unsigned long long)time.seconds, (unsigned long long)time.frames,
                                            (unsigned long long)length));
        spans.push_back(span);
    }
    return spans;
}

// The PGCs of a table of search pointers at t (a title PGC table or a menu language unit).
std::vector<std::vector<CellSpan>> checkPGCTable(const Bytes& ifo, size_t t, const VideoSet& set, const Format& format,
                                                 const std::string& where, EndsWithVideo endsWithVideo = EndsWithVideo::No)
{
    std::vector<std::vector<CellSpan>> out;
    const unsigned n = ifo.u16(t);
    const uint32_t end = ifo.u32(t + 4);
    if (!ifo.have(t, size_t(end) + 1) || 8 + format.pgcSearchPointerSize * n > size_t(end) + 1) {
        fault(set.name, where + ": the PGC table is outside the file");
        return out;
    }
    for (unsigned j = 0; j < n; ++j) {
        const uint32_t offset = ifo.u32(t + 8 + format.pgcSearchPointerSize * j + format.pgcOffsetInPointer);
        out.push_back(checkPGC(ifo, t + offset, set, format, where + str(" PGC %u", j + 1), endsWithVideo));
    }
    return out;
}

void checkMenuUnits(const Bytes& ifo, uint32_t sector, const VideoSet& set, const Format& format, const std::string& table)
{
    if (!sector)
        return;
    const size_t t = size_t(sector) * 2048;
    const unsigned units = ifo.u16(t);
    for (unsigned i = 0; i < units; ++i) {
        const size_t srp = t + 8 + 8 * size_t(i);
        const std::string where = table + str(" unit %u (%c%c)", i + 1, char(ifo.u8(srp)), char(ifo.u8(srp + 1)));
        checkPGCTable(ifo, t + ifo.u32(srp + 4), set, format, where, EndsWithVideo::Stills);
    }
}

// The time map of each title PGC: an entry every `unit` seconds names the VOBU that plays at that time.
void checkTimeMaps(const Bytes& ifo, uint32_t sector, const VideoSet& set, const std::vector<std::vector<CellSpan>>& titles)
{
    if (!sector)
        return;
    const size_t t = size_t(sector) * 2048;
    const unsigned maps = ifo.u16(t);
    for (unsigned i = 0; i < maps; ++i) {
        const size_t m = t + ifo.u32(t + 8 + 4 * size_t(i));
        const unsigned unit = ifo.u8(m), entries = ifo.u16(m + 2);
        const std::string where = str("time map %u", i + 1);
        if (!ifo.have(m, 4 + 4 * size_t(entries))) {
            fault(set.name, where + ": outside the file");
            continue;
        }
        if (i >= titles.size()) {
            if (entries)
                fault(set.name, where + ": no title PGC of its number");
            continue;
        }
        // The time (90 kHz, from the title's start) at which each VOBU of the title's cells starts and ends;
        // the cells of an angle block after its first play at the first one's time.
        struct Window {
            uint64_t from, to;
        };
        std::map<uint32_t, Window> windows;
        uint64_t cellStart = 0, blockStart = 0;
        for (const CellSpan& cell : titles[i]) {
            if (cell.vobus.empty())
                continue;
            const uint64_t base = cell.angleFollower ? blockStart : cellStart;
            uint64_t cellEnd = base;
            for (const uint32_t v : cell.vobus) {
                const NavPack& n = set.navs.at(v);
                const uint64_t from = base + (n.start >= cell.firstStart ? n.start - cell.firstStart : 0);
                const uint64_t to = base + (n.end >= cell.firstStart ? n.end - cell.firstStart : 0);
                windows[v] = {from, to};
                cellEnd = std::max(cellEnd, to);
            }
            if (!cell.angleFollower) {
                blockStart = cellStart;
                cellStart = cellEnd;
            }
        }
        constexpr uint64_t kFrame = 3754; // the longest frame (24000/1001), in 90 kHz
        for (unsigned e = 0; e < entries; ++e) {
            const uint32_t block = ifo.u32(m + 4 + 4 * size_t(e)) & 0x7FFFFFFFu;
            const uint64_t time = uint64_t(e + 1) * unit * 90000;
            const auto w = windows.find(block);
            if (!set.nav(block))
                fault(set.name, where + str(" entry %u: block %u is no navigation pack", e + 1, block));
            else if (w == windows.end())
                fault(set.name, where + str(" entry %u: block %u is a VOBU of no cell of its title", e + 1, block));
            else if (time + kFrame < w->second.from || time >= w->second.to + kFrame)
                fault(set.name, where + str(" entry %u (%llu ticks): the VOBU at block %u plays from %llu to %llu", e + 1,
                                            (unsigned long long)time, block, (unsigned long long)w->second.from,
                                            (unsigned long long)w->second.to));
        }
    }
}

// A title that ends with an angle block ends with the last picture of whichever angle plays: every
// angle of that block (a VOB of its own) ends its video with a sequence end code.
void checkAngleBlockEnds(const VideoSet& set, const std::vector<std::vector<CellSpan>>& titles)
{
    std::vector<unsigned> checked;
    for (const std::vector<CellSpan>& cells : titles) {
        auto last = std::find_if(cells.rbegin(), cells.rend(), [](const CellSpan& c) { return !c.vobus.empty(); });
        std::vector<unsigned> angles;
        for (; last != cells.rend() && last->interleaved; ++last) {
            if (std::find(angles.begin(), angles.end(), last->vob) == angles.end())
                angles.push_back(last->vob);
            if (last->blockFirst)
                break;
        }
        for (const unsigned vob : angles) {
            if (std::find(checked.begin(), checked.end(), vob) != checked.end())
                continue;
            checked.push_back(vob);
            const auto tail = set.videoTails.find(vob);
            if (tail != set.videoTails.end() && tail->second.interleaved)
                checkVideoEnd(set, vob, tail->second, " (an angle of the angle block that ends its title)");
        }
    }
}

void checkSetTables(VideoSet& set, const Bytes& ifo, const std::vector<fs::path>& files, const Format& format,
                    uint32_t cadt, uint32_t admap)
{
    ++gSets;
    scanSet(set, files, format);
    checkPacks(set);
    checkInterleavedUnits(set);
    checkAddressMap(ifo, admap, set, "VOBU address map");
    checkCellAddresses(ifo, cadt, set, format, "cell address table");
}

std::vector<fs::path> existing(const fs::path& folder, const std::vector<std::string>& names)
{
    std::vector<fs::path> out;
    for (const std::string& name : names)
        if (fs::exists(folder / name))
            out.push_back(folder / name);
    return out;
}

bool checkFolder(const fs::path& folder, const Format& format)
{
    const std::string prefix = format.hd ? "HVDVD_TS " : "VIDEO_TS ";
    Bytes vmgi;
    const fs::path manager = folder / (format.hd ? "HV000I01.IFO" : "VIDEO_TS.IFO");
    if (!readFile(manager, vmgi) || vmgi.data.size() < 2048) {
        std::printf("error cannot read %s\n", manager.string().c_str());
        return false;
    }
    {
        VideoSet menus;
        menus.name = prefix + "manager menus";
        const std::vector<fs::path> files =
            vmgi.u32(0xC0) ? existing(folder, {format.hd ? "HV000M02.EVO" : "VIDEO_TS.VOB"}) : std::vector<fs::path>{};
        checkSetTables(menus, vmgi, files, format, vmgi.u32(format.cadtPointer), vmgi.u32(format.admapPointer));
        if (vmgi.u32(0x84))
            checkPGC(vmgi, vmgi.u32(0x84), menus, format, "first play");
        checkMenuUnits(vmgi, vmgi.u32(0xC8), menus, format, "menu");
    }
    const unsigned titleSets = vmgi.u16(0x3E);
    for (unsigned v = 1; v <= titleSets; ++v) {
        char name[32];
        std::snprintf(name, sizeof name, format.hd ? "HV%03uI01.IFO" : "VTS_%02u_0.IFO", v);
        Bytes vtsi;
        if (!readFile(folder / name, vtsi) || vtsi.data.size() < 2048) {
            std::printf("error cannot read %s\n", name);
            ++gFaults;
            continue;
        }
        VideoSet menus;
        menus.name = prefix + str("title set %u menus", v);
        std::snprintf(name, sizeof name, format.hd ? "HV%03uM01.EVO" : "VTS_%02u_0.VOB", v);
        checkSetTables(menus, vtsi, vtsi.u32(0xC0) ? existing(folder, {name}) : std::vector<fs::path>{}, format,
                       vtsi.u32(0xD8), vtsi.u32(0xDC));
        checkMenuUnits(vtsi, vtsi.u32(0xD0), menus, format, "menu");

        VideoSet titles;
        titles.name = prefix + str("title set %u titles", v);
        std::vector<std::string> parts;
        for (unsigned k = 1; k <= (format.hd ? 99u : 9u); ++k) {
            std::snprintf(name, sizeof name, format.hd ? "HV%03uT%02u.EVO" : "VTS_%02u_%u.VOB", v, k);
            if (!fs::exists(folder / name))
                break;
            parts.push_back(name);
        }
        checkSetTables(titles, vtsi, existing(folder, parts), format, vtsi.u32(0xE0), vtsi.u32(0xE4));
        std::vector<std::vector<CellSpan>> chains;
        if (vtsi.u32(0xCC))
            chains = checkPGCTable(vtsi, size_t(vtsi.u32(0xCC)) * 2048, titles, format, "title", EndsWithVideo::Always);
        if (titles.present) {
            checkTimeMaps(vtsi, vtsi.u32(0xD4), titles, chains);
            checkAngleBlockEnds(titles, chains);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    bool found = false;
    for (const Format* format : {&kDVD, &kHD}) {
        const char* sub = format->hd ? "HVDVD_TS" : "VIDEO_TS";
        const char* manager = format->hd ? "HV000I01.IFO" : "VIDEO_TS.IFO";
        fs::path at;
        if (fs::exists(folder / sub / manager))
            at = folder / sub;
        else if (fs::exists(folder / manager))
            at = folder;
        else
            continue;
        found = true;
        if (!checkFolder(at, *format))
            return 2;
    }
    if (!found) {
        std::fprintf(stderr, "no VIDEO_TS or HVDVD_TS in %s\n", argv[1]);
        return 2;
    }
    std::printf("checked sets %d packs %ld cells %ld\n", gSets, gPacks, gCells);
    return gFaults ? 1 : 0;
}
