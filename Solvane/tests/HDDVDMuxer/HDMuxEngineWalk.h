// Readers of the engine's output for its end-to-end tests: libdvdread's walk over a VOB's navigation
// packs (the SolvaneVobuWalkCheck tool) and a pack walk of its own for EVO files, which no open reader
// takes, both giving every navigation pack with its search and synchronous entries; and the checks that
// these entries land on the packs and times they name.
#pragma once

#include "DiscTestSupport.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace HDMuxEngineTest {

using Bytes = std::vector<uint8_t>;

struct Nav {
    uint32_t block = 0, lbn = 0, ea = 0, s = 0, e = 0, vob = 0, cell = 0;
    uint32_t next = 0, prev = 0, fwdv = 0, bwdv = 0;
    uint32_t cat = 0, ilvuEA = 0, ilvuSA = 0, ilvuSZ = 0;
    uint32_t agl[2] = {0, 0}, aglSize[2] = {0, 0};
    uint32_t fwd[19] = {}, bwd[19] = {};
    uint32_t synca[8] = {}, syncs[32] = {};
};

struct Walk {
    std::vector<Nav> navs;
    uint32_t packs = 0;
    bool ok = false;
    std::string text;
};

// The search units of the time entries in their stored order.
inline const uint32_t* ForwardUnits()
{
    static const uint32_t units[19] = {240, 120, 60, 20, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    return units;
}
inline const uint32_t* BackwardUnits()
{
    static const uint32_t units[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 60, 120, 240};
    return units;
}

inline uint32_t BE16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
inline uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

inline Bytes FileBytes(const std::string& path)
{
    return DiscTest::ReadFile(path);
}

// Parses the output of SolvaneVobuWalkCheck.
inline Walk ParseVobuWalk(const std::string& out)
{
    Walk w;
    w.text = out;
    std::istringstream in(out);
    std::string word, k;
    while (in >> word) {
        if (word == "nav") {
            Nav n;
            in >> n.block >> k >> n.lbn >> k >> n.ea >> k >> n.s >> k >> n.e >> k >> n.vob >> k >> n.cell >> k >>
                std::hex >> n.next >> k >> n.prev >> k >> n.fwdv >> k >> n.bwdv >> std::dec;
            in >> k >> std::hex >> n.cat >> std::dec >> k >> n.ilvuEA >> k >> n.ilvuSA >> k >> n.ilvuSZ >> k >>
                std::hex >> n.agl[0] >> std::dec >> n.aglSize[0] >> std::hex >> n.agl[1] >> std::dec >> n.aglSize[1];
            uint32_t ref;
            in >> k >> ref >> ref >> ref >> k >> std::hex;
            for (uint32_t& v : n.fwd)
                in >> v;
            in >> k;
            for (uint32_t& v : n.bwd)
                in >> v;
            in >> k;
            for (uint32_t& v : n.synca)
                in >> v;
            in >> k;
            for (uint32_t& v : n.syncs)
                in >> v;
            in >> std::dec;
            w.navs.push_back(n);
        } else if (word == "packs") {
            in >> w.packs;
        }
    }
    return w;
}

// The DSI of a navigation pack whose DSI data starts at `dsi` (SD 1031, HD 1294).
inline void ReadDSI(const uint8_t* pack, uint32_t dsi, bool hd, Nav& n)
{
    n.lbn = BE32(pack + dsi + 4);
    n.ea = BE32(pack + dsi + 8);
    n.vob = BE16(pack + dsi + 24);
    n.cell = hd ? (((pack[dsi + 26] & 0x0F) << 8) | pack[dsi + 27]) : pack[dsi + 27];
    const uint8_t* pbi = pack + dsi + 32;
    n.cat = BE16(pbi);
    n.ilvuEA = BE32(pbi + 2);
    n.ilvuSA = BE32(pbi + 6);
    n.ilvuSZ = BE16(pbi + 10);
    const uint8_t* agli = pbi + 148 + (hd ? 128 : 0);
    for (int a = 0; a < 2; ++a) {
        n.agl[a] = BE32(agli + 6 * a);
        n.aglSize[a] = BE16(agli + 6 * a + 4);
    }
    const uint8_t* sri = agli + 54;
    n.fwdv = BE32(sri);
    for (int i = 0; i < 19; ++i)
        n.fwd[i] = BE32(sri + 4 + 4 * i);
    n.next = BE32(sri + 80);
    n.prev = BE32(sri + 84);
    for (int i = 0; i < 19; ++i)
        n.bwd[i] = BE32(sri + 88 + 4 * i);
    n.bwdv = BE32(sri + 164);
    const uint8_t* sync = sri + 168;
    for (int i = 0; i < 8; ++i)
        n.synca[i] = BE16(sync + 2 * i);
    for (int i = 0; i < 32; ++i)
        n.syncs[i] = BE32(sync + 16 + 4 * i);
}

// Every private-stream or video pack's first PTS (90 kHz) and stream key (id, or 0xBD00 | sub-stream).
struct PackInfo {
    uint32_t key = 0;
    bool hasPTS = false;
    uint64_t pts = 0;
};

inline PackInfo ReadPackInfo(const uint8_t* p, bool hd)
{
    PackInfo info;
    if (!(p[14] == 0 && p[15] == 0 && p[16] == 1))
        return info;
    const uint8_t id = p[17];
    info.key = id;
    if (id == 0xBB || id == 0xBE || id == 0xBF)
        return info;
    const uint8_t flags = p[21];
    const uint8_t headerLength = p[22];
    if (flags & 0x80) {
        const uint8_t* f = p + 23;
        info.hasPTS = true;
        info.pts = (uint64_t(f[0] & 0x0E) << 29) | (uint64_t(f[1]) << 22) | (uint64_t(f[2] & 0xFE) << 14) |
                   (uint64_t(f[3]) << 7) | (f[4] >> 1);
    }
    if (id == 0xBD)
        info.key = 0xBD00 | p[23 + headerLength];
    (void)hd;
    return info;
}

// The checks of every navigation pack against the real packs: its own block, its VOBU's end, the
// next and previous VOBU, the time entries (each a navigation pack of the same cell whose time range
// holds the target time; none only where the cell has no VOBU at that time), and the synchronous
// entries (each a time-stamped pack of its stream that holds the first frame from the VOBU's start;
// subpicture entries the VOBU's first pack of the stream).
inline void ExpectNavigationMatchesPacks(const Walk& w, const Bytes& file, bool hd, const uint32_t audioKeys[8])
{
    ASSERT_FALSE(w.navs.empty()) << w.text;
    ASSERT_EQ(file.size(), size_t(w.packs) * 2048);
    std::vector<int> navAt(w.packs, -1);
    for (size_t k = 0; k < w.navs.size(); ++k)
        navAt[w.navs[k].block] = int(k);
    for (size_t k = 0; k < w.navs.size(); ++k) {
        const Nav& n = w.navs[k];
        SCOPED_TRACE("navigation pack " + std::to_string(k) + " at block " + std::to_string(n.block));
        const uint32_t nextBlock = k + 1 < w.navs.size() ? w.navs[k + 1].block : w.packs;
        EXPECT_EQ(n.lbn, n.block);
        EXPECT_EQ(n.ea, nextBlock - n.block - 1);
        EXPECT_LT(n.s, n.e);
        // The VOBUs of the same cell and VOB, in order.
        size_t first = k, last = k;
        while (first > 0 && w.navs[first - 1].cell == n.cell && w.navs[first - 1].vob == n.vob)
            --first;
        while (last + 1 < w.navs.size() && w.navs[last + 1].cell == n.cell && w.navs[last + 1].vob == n.vob)
            ++last;
        if (k < last) {
            EXPECT_EQ(n.next & 0x3FFFFFFF, w.navs[k + 1].block - n.block);
            EXPECT_EQ(n.e, w.navs[k + 1].s);
        } else {
            EXPECT_EQ(n.next & 0x3FFFFFFF, 0x3FFFFFFFu);
        }
        if (k > first)
            EXPECT_EQ(n.prev & 0x3FFFFFFF, n.block - w.navs[k - 1].block);
        else
            EXPECT_EQ(n.prev & 0x3FFFFFFF, 0x3FFFFFFFu);
        for (int dir = 0; dir < 2; ++dir) {
            for (int i = 0; i < 19; ++i) {
                const uint32_t entry = (dir == 0 ? n.fwd[i] : n.bwd[i]) & 0x3FFFFFFF;
                const uint32_t units = dir == 0 ? ForwardUnits()[i] : BackwardUnits()[i];
                const int64_t target = int64_t(n.s) + (dir == 0 ? 1 : -1) * int64_t(units) * 45000;
                SCOPED_TRACE((dir == 0 ? "forward " : "backward ") + std::to_string(units));
                const bool inCell = target >= int64_t(w.navs[first].s) && target <= int64_t(w.navs[last].e);
                if (entry == 0x3FFFFFFF) {
                    // Only near or past the cell's ends may a time have no VOBU.
                    if (dir == 0)
                        EXPECT_GT(target + 45000, int64_t(w.navs[last].s));
                    else
                        EXPECT_LT(target - 45000, int64_t(w.navs[first].e));
                    continue;
                }
                EXPECT_TRUE(inCell) << "entry " << entry << " for a time outside the cell";
                const int64_t block = dir == 0 ? int64_t(n.block) + entry : int64_t(n.block) - entry;
                ASSERT_TRUE(block >= 0 && block < int64_t(w.packs));
                const int to = navAt[size_t(block)];
                ASSERT_GE(to, 0) << "entry " << entry << " lands on no navigation pack";
                const Nav& found = w.navs[size_t(to)];
                EXPECT_EQ(found.cell, n.cell);
                EXPECT_LE(int64_t(found.s), target + 45000) << "found VOBU starts " << found.s;
                EXPECT_GE(int64_t(found.e) + 45000, target) << "found VOBU ends " << found.e;
            }
        }
        for (int a = 0; a < 8; ++a) {
            const uint32_t entry = n.synca[a];
            if (entry == 0 || !audioKeys[a])
                continue;
            SCOPED_TRACE("audio sync " + std::to_string(a));
            const uint32_t distance = entry & 0x7FFF;
            const int64_t block = (entry & 0x8000) ? int64_t(n.block) - distance : int64_t(n.block) + distance;
            ASSERT_TRUE(block >= 0 && block < int64_t(w.packs));
            const PackInfo p = ReadPackInfo(file.data() + size_t(block) * 2048, hd);
            EXPECT_EQ(p.key, audioKeys[a]);
            EXPECT_TRUE(p.hasPTS);
            // The pack that holds the first frame presented from the VOBU's start: its first frame
            // may begin up to a packet's length (under 0.1 s) before that.
            EXPECT_GE(p.pts + 9000, uint64_t(n.s));
            EXPECT_LE(p.pts, uint64_t(n.e));
        }
        for (int s = 0; s < 32; ++s) {
            const uint32_t entry = n.syncs[s];
            if (entry == 0 || entry == 0x7FFFFFFF || entry == 0xFFFFFFFF)
                continue;
            SCOPED_TRACE("subpicture sync " + std::to_string(s));
            // The block distance of the VOBU's first pack of the stream, with bit 31 set.
            const int64_t block = int64_t(n.block) + (entry & 0x7FFFFFFF);
            ASSERT_TRUE(block >= 0 && block < int64_t(w.packs));
            const PackInfo p = ReadPackInfo(file.data() + size_t(block) * 2048, hd);
            EXPECT_EQ(p.key, 0xBD20u + uint32_t(s));
        }
    }
}

} // namespace HDMuxEngineTest
