// libdvdread reads the search entries the rewriter leaves on disc: 300 DVD-Video VOBUs of uneven
// lengths, a few without video, a change of cell in the middle and the end marker, written through the
// I/O manager and its file pool as the packetizer writes them, rewritten by the rewriter, and read back
// by libdvdread's DSI parser. Every one of the 42 VOBU_SRI entries and the VOBU end address must equal
// what the search rules give when the whole cell is known.
#include "HDDVDMuxer/NavRewriter.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDDVDMuxer/MuxIOManager.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"
#include "ToolRunner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

#ifdef SOLVANE_NAV_PACK_FIELD_CHECK

constexpr uint32_t U = 45000;
constexpr uint32_t kNo = 0x3FFFFFFF;
constexpr uint32_t kNoVideo = 0xBFFFFFFF;
constexpr uint32_t kExist = 0x80000000;
constexpr uint32_t kSecond = 0x40000000;
const uint32_t kTimes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 60, 120, 240};

struct Vobu {
    uint32_t lbn, s, e, blocks;
    uint16_t cell;
    bool video;
};

// 300 VOBUs of 0.7 to 1.17 s (cells of about 145 s, so that packs are also written two minutes after
// they came), 3 to 13 blocks; cell 2 from VOBU 150; pairs without video.
std::vector<Vobu> MakeStream()
{
    const uint32_t lengths[] = {90090, 72072, 99099, 81081, 90000, 105105, 75075, 96096, 63063};
    std::vector<Vobu> v;
    uint32_t lbn = 0, t = 0;
    for (uint32_t k = 0; k < 300; ++k) {
        const uint32_t len = lengths[(k * 5) % 9];
        const uint32_t blocks = 3 + (k * 7) % 11;
        const bool video = !(k % 23 == 5 || k % 23 == 6 || k == 149 || k == 299);
        v.push_back({lbn, t, t + len, blocks, uint16_t(k < 150 ? 1 : 2), video});
        lbn += blocks;
        t += len;
    }
    return v;
}

uint32_t Flags(bool exist, bool second) { return (exist ? kExist : 0) | (second ? kSecond : 0); }

uint32_t PrevIndex(uint32_t n)
{
    return n <= 15 ? n - 1 : n <= 20 ? 15 : n <= 60 ? 20 : n <= 120 ? 60 : 120;
}

// The 42 entries of VOBU i in disc order (next video, forward 240 .. 1, next, previous, backward
// 1 .. 240, previous video), as the search rules give them once the whole cell [a, z] is known. The
// backward entries of more than 15 units that find nothing are filled one per pass of the rewriter,
// and VOBU i sees `passes` of them.
std::vector<uint32_t> Expected(const std::vector<Vobu>& v, uint32_t i, uint32_t a, uint32_t z, uint32_t passes)
{
    const Vobu& me = v[i];
    std::array<uint32_t, 19> fwd, bwd;
    fwd.fill(kNo);
    bwd.fill(kNo);
    uint32_t next = kNo, nextV = kNoVideo;
    for (uint32_t j = i + 1; j <= z; ++j)
        if (v[j].e >= me.e + 3003) {
            if (next == kNo)
                next = (v[j].lbn - me.lbn) | Flags(v[j].video, false);
            if (v[j].video) {
                nextV = (v[j].lbn - me.lbn) | kExist;
                break;
            }
        }
    for (size_t x = 0; x < 19; ++x) {
        const uint32_t n = kTimes[x], target = me.s + n * U;
        uint32_t found = kNo, second = 0;
        for (uint32_t j = i; j <= z; ++j)
            if (v[j].e >= target) {
                found = j;
                break;
            }
        if (n > 15) {
            // A VOBU with video between the previous search time and this one.
            const uint32_t near = me.s + PrevIndex(n) * U;
            for (uint32_t j = z + 1; j-- > a;) {
                if (v[j].e > target)
                    continue;
                if (v[j].e < near || v[j].s <= near)
                    break;
                if (v[j].video) {
                    second = 1;
                    break;
                }
            }
        }
        if (found == kNo) {
            if (n > 15)
                fwd[x] = kNo | (second ? kSecond : 0);
            break;
        }
        fwd[x] = (v[found].lbn - me.lbn) | Flags(v[found].video, second);
    }

    uint32_t prev = kNo, prevV = kNoVideo;
    for (uint32_t j = i; j-- > a;)
        if (me.s > 3003 && v[j].s <= me.s - 3003) {
            if (prev == kNo)
                prev = (me.lbn - v[j].lbn) | Flags(v[j].video, false);
            if (v[j].video) {
                prevV = (me.lbn - v[j].lbn) | kExist;
                break;
            }
        }
    if (prev != kNo) {
        for (size_t x = 0; x < 19; ++x) {
            const uint32_t n = kTimes[x];
            const bool inside = n * U < me.s;
            const uint32_t target = inside ? me.s - n * U : 0;
            uint32_t found = kNo;
            for (uint32_t j = i + 1; inside && j-- > a;)
                if (v[j].s <= target) {
                    found = j;
                    break;
                }
            if (n <= 15) {
                if (found == kNo)
                    break;
                bwd[x] = (me.lbn - v[found].lbn) | Flags(v[found].video, false);
                continue;
            }
            bool second = true;
            const uint32_t t = PrevIndex(n) * U;
            if (t < me.s) {
                for (uint32_t j = found == kNo ? a : found + 1; j <= z && v[j].s < me.s - t; ++j)
                    if (v[j].e < me.s - t) {
                        second = v[j].video;
                        if (second)
                            break;
                    }
            }
            if (found == kNo) {
                if (passes == 0)
                    break;
                --passes;
                bwd[x] = kNo | (second ? kSecond : 0);
                continue;
            }
            bwd[x] = (me.lbn - v[found].lbn) | Flags(v[found].video, second);
        }
    }

    std::vector<uint32_t> out{nextV};
    for (size_t x = 19; x-- > 0;)
        out.push_back(fwd[x]);
    out.push_back(next);
    out.push_back(prev);
    out.insert(out.end(), bwd.begin(), bwd.end());
    out.push_back(prevV);
    return out;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

TEST(HDMuxNavRewriterReadCheckTest, LibdvdreadReadsTheRewrittenSearchEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("VTS_01_1.VOB")).toStdString();
    const std::vector<Vobu> stream = MakeStream();
    {
        CStdFile file(path.c_str(), CStdFile::kModeCreateTruncate);
        CMuxIOManager manager;
        manager.AttachOutputFile(&file, 0);
        CNavRewriter rewriter(&manager);
        const std::array<uint8_t, 2048> filler{};
        uint32_t written = 0;
        for (const Vobu& vobu : stream) {
            // The packetizer's order: the pack goes to disc, then to the rewriter.
            CSDNavPack pack;
            pack.SetLBN(vobu.lbn);
            pack.SetVobuStartTime(vobu.s);
            pack.SetVobuEndTime(vobu.e);
            pack.SetCellID(vobu.cell);
            pack.m_bHasVideo = vobu.video;
            std::array<uint8_t, 2048> bytes{};
            pack.Dump(bytes.data());
            ASSERT_EQ(manager.WritePack(bytes.data(), vobu.lbn, 2048, written, false), 0);
            ASSERT_EQ(rewriter.Add(&pack), 0);
            if (&vobu == &stream[149]) { // packs two minutes old have gone to disc before the change of cell
                EXPECT_LT(rewriter.GetNumStored(), 130u);
            }
            for (uint32_t b = 1; b < vobu.blocks; ++b)
                ASSERT_EQ(manager.WritePack(filler.data(), vobu.lbn + b, 2048, written, false), 0);
        }
        CSDNavPack marker;
        marker.SetLBN(stream.back().lbn + stream.back().blocks);
        marker.m_bEndMarker = 1;
        ASSERT_EQ(rewriter.Add(&marker), 0);
        EXPECT_EQ(rewriter.GetNumStored(), 0u);
    }

    std::string printed;
    ASSERT_EQ(DiscTest::RunTool({SOLVANE_NAV_PACK_FIELD_CHECK, path}, &printed, true), 0) << printed.substr(0, 2000);
    std::istringstream lines(printed);
    size_t k = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("packs ", 0) == 0)
            continue;
        ASSERT_EQ(line.rfind("nav ", 0), 0u) << line; // anything else is one of libdvdread's complaints
        ASSERT_LT(k, stream.size());
        std::istringstream in(line);
        std::vector<std::string> tokens;
        for (std::string t; in >> t;)
            tokens.push_back(t);
        auto after = [&](const std::string& key, size_t n) {
            for (size_t x = 0; x + n < tokens.size(); ++x)
                if (tokens[x] == key)
                    return std::vector<std::string>(tokens.begin() + long(x) + 1, tokens.begin() + long(x + 1 + n));
            return std::vector<std::string>{};
        };
        const uint32_t a = k < 150 ? 0 : 150, z = k < 150 ? 149 : 299;
        const uint32_t passes = k == a ? z - a + 1 : z - uint32_t(k) + 2;
        std::vector<std::string> want;
        for (uint32_t value : Expected(stream, uint32_t(k), a, z, passes))
            want.push_back(Hex(value));
        EXPECT_EQ(after("sri", 42), want) << "VOBU " << k;
        const uint32_t nextLBN = k + 1 < stream.size() ? stream[k + 1].lbn : stream[k].lbn + stream[k].blocks;
        EXPECT_EQ(after("ea", 1), std::vector<std::string>{std::to_string(nextLBN - stream[k].lbn - 1)}) << k;
        EXPECT_EQ(after("lbn", 1), std::vector<std::string>{std::to_string(stream[k].lbn)}) << k;
        ++k;
    }
    EXPECT_EQ(k, stream.size());
}

#endif

} // namespace
