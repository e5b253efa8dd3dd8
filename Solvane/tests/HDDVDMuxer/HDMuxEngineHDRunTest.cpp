// The HD front end to end, where no open reader takes the output: EVO files of ffmpeg-made MPEG-2 and
// H.264 video with AC-3 pass a pack walk of their own (every block a pack with the HD DVD mux rate,
// navigation packs with their GCI, PCI and DSI packets in place, search and synchronous entries that
// land on the packs and times they name, an archived VOBU table equal to the packs found), and the
// streams taken out of the packs decode in ffmpeg without a message. A single-angle title starts its
// VOBUs where the SD front starts them; a two-angle title alternates its angles' interleaved units and
// every unit and angle address leads to a navigation pack of the right angle.
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoH264VideoAsset.h"
#include "HDMuxEngineTestSupport.h"
#include "HDMuxEngineWalk.h"
#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../Muxer/MuxerClipFixtures.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../ToolRunner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace HDMuxEngineTest;

namespace {

constexpr uint32_t kHDDsiData = 1287 + 7;
constexpr uint32_t kHDPciData = 304 + 7;

bool IsNavPack(const uint8_t* p) { return p[14] == 0 && p[15] == 0 && p[16] == 1 && p[17] == 0xBB; }

// The pack walk of an EVO file: every block is a pack, every navigation pack is read.
Walk WalkEVO(const Bytes& file)
{
    Walk w;
    w.ok = file.size() % 2048 == 0;
    w.packs = uint32_t(file.size() / 2048);
    for (uint32_t b = 0; b < w.packs; ++b) {
        const uint8_t* p = file.data() + size_t(b) * 2048;
        if (!IsNavPack(p))
            continue;
        Nav n;
        n.block = b;
        ReadDSI(p, kHDDsiData, true, n);
        n.s = BE32(p + kHDPciData + 12);
        n.e = BE32(p + kHDPciData + 16);
        w.navs.push_back(n);
        w.text += "nav " + std::to_string(b) + " vob " + std::to_string(n.vob) + " cell " + std::to_string(n.cell) +
                  " s " + std::to_string(n.s) + " e " + std::to_string(n.e) + "\n";
    }
    return w;
}

// Every block: pack header with mux rate 75,600; navigation packs with system header, GCI, PCI and
// DSI at 14, 41, 304 and 1287; every other pack one PES packet (and padding) filling the block.
void ExpectHDPacks(const Bytes& file)
{
    ASSERT_EQ(file.size() % 2048, 0u);
    for (size_t b = 0; b < file.size() / 2048; ++b) {
        const uint8_t* p = file.data() + b * 2048;
        SCOPED_TRACE("block " + std::to_string(b));
        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA);
        const uint32_t muxRate = (uint32_t(p[10]) << 14) | (uint32_t(p[11]) << 6) | (p[12] >> 2);
        ASSERT_EQ(muxRate, 75600u);
        if (IsNavPack(p)) {
            for (uint32_t at : {41u, 304u, 1287u})
                ASSERT_TRUE(p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1 && p[at + 3] == 0xBF) << at;
            EXPECT_EQ(p[47], 0x04) << "GCI";
            EXPECT_EQ(p[310], 0x00) << "PCI";
            EXPECT_EQ(p[1293], 0x01) << "DSI";
            continue;
        }
        ASSERT_TRUE(p[14] == 0 && p[15] == 0 && p[16] == 1);
        uint32_t end = 20 + BE16(p + 18);
        if (end < 2048) {
            const uint8_t* pad = p + end;
            ASSERT_TRUE(pad[0] == 0 && pad[1] == 0 && pad[2] == 1 && pad[3] == 0xBE);
            end += 6 + BE16(pad + 4);
        }
        ASSERT_EQ(end, 2048u);
    }
}

// The payload bytes of one stream (a PES stream id, or 0xBD00 | sub-stream id), in file order.
Bytes StreamBytes(const Bytes& file, uint32_t key, uint32_t privateHeader)
{
    Bytes out;
    for (size_t b = 0; b < file.size() / 2048; ++b) {
        const uint8_t* p = file.data() + b * 2048;
        if (IsNavPack(p) || !(p[14] == 0 && p[15] == 0 && p[16] == 1))
            continue;
        const PackInfo info = ReadPackInfo(p, true);
        if (info.key != key)
            continue;
        uint32_t from = 23 + p[22] + (key > 0xFF ? privateHeader : 0);
        const uint32_t end = 20 + BE16(p + 18);
        out.insert(out.end(), p + from, p + end);
    }
    return out;
}

void ExpectCleanDecode(const Bytes& bytes, const std::string& path, const std::string& format)
{
    ASSERT_FALSE(bytes.empty()) << format;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string messages;
    const int rc = DiscTest::RunTool({"ffmpeg", "-hide_banner", "-v", "error", "-f", format, "-i", path, "-f", "null", "-"},
                                     &messages, true);
    EXPECT_EQ(rc, 0) << format;
    EXPECT_EQ(messages, "") << format;
}

// The VOBU table equals the packs found, also after it went through its archive chunk.
void ExpectTableMatches(const CHDVobuTable& table, const Walk& w, const std::string& archivePath)
{
    {
        CArchiver archive(archivePath.c_str());
        ASSERT_EQ(archive.OpenWrite(0x2002), 0);
        ASSERT_EQ(table.Save(archive), 0u);
    }
    CArchiver reader(archivePath.c_str());
    ASSERT_EQ(reader.OpenRead(), 0);
    CHDVobuTable back;
    ASSERT_EQ(back.Load(reader), 0u);
    ASSERT_EQ(back.GetNumVobus(), w.navs.size()) << w.text;
    EXPECT_EQ(back.GetTotalBlocks(), w.packs);
    for (uint32_t k = 0; k < back.GetNumVobus(); ++k) {
        const HD_VOBU_INFO_STRUCT* e = back.GetVobuInfo(k);
        EXPECT_EQ(e->nStartBlock, w.navs[k].block) << k;
        EXPECT_EQ(e->nVobID, w.navs[k].vob) << k;
        EXPECT_EQ(e->nCellID, w.navs[k].cell) << k;
    }
}

struct HDClips {
    QTemporaryDir dir;
    DiscFixture f;
    std::string at(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    std::shared_ptr<DVDAudioAsset> tone(const char* name, const char* seconds)
    {
        if (MuxerTest::makeTestTone(at(name), 440, seconds, "ac3", {"-b:a", "192k"}) != 0)
            return nullptr;
        return MuxerTest::parsedAsset<DVDAudioAsset>(f.project.get(), at(name));
    }
    // 8 Mbit/s constant (stuffed), so that three VOBUs are more than 460 blocks; on an HD disc for HD sizes.
    std::shared_ptr<DVDVideoAsset> mpeg2(const char* name, const char* size, int frames, const char* seed = "",
                                         bool hdDisc = false)
    {
        const std::string source = std::string("testsrc=size=") + size + ":rate=30000/1001" + seed;
        if (DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v",
                               std::to_string(frames), "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-flags", "+cgop",
                               "-sc_threshold", "1000000000", "-b:v", "8M", "-minrate", "8M", "-maxrate", "8M",
                               "-bufsize", "1835k", "-aspect", "16:9", at(name)}) != 0)
            return nullptr;
        if (!hdDisc)
            return MuxerTest::parsedAsset<DVDVideoAsset>(f.project.get(), at(name));
        if (!f.disk->setNTSC(true) || !f.disk->setDVDStandardVersion(2))
            return nullptr;
        auto asset = std::dynamic_pointer_cast<DVDVideoAsset>(
            DVDAsset::createAsset(f.project.get(), f.disk, QString::fromStdString(at(name))));
        if (!asset)
            return nullptr;
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            asset->doParse();
        return asset->getParsingState() == DVDAsset::ePARSESTATE_PARSED ? asset : nullptr;
    }
    std::shared_ptr<DVDAsset> h264(const char* name, int frames)
    {
        if (DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=1280x720:r=60000/1001",
                               "-frames:v", std::to_string(frames), "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
                               "yuv420p", "-x264-params", "keyint=12:min-keyint=12:scenecut=0", "-profile:v", "high",
                               "-bf", "2", at(name)}) != 0)
            return nullptr;
        if (!f.disk->setNTSC(true) || !f.disk->setDVDStandardVersion(2))
            return nullptr;
        auto asset = DVDVimoH264VideoAsset::createAsset(f.project.get(), f.disk, QString::fromStdString(at(name)));
        if (!asset)
            return nullptr;
        asset->doParse();
        asset->doParse();
        return asset->getParsingState() == DVDAsset::ePARSESTATE_PARSED ? asset : nullptr;
    }
};

TEST(HDMuxEngineHDRunTest, EVOsOfMPEG2AndH264PassThePackWalkAndDecode)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    HDClips c;
    ASSERT_TRUE(c.dir.isValid());
    struct Case {
        const char* name;
        std::shared_ptr<DVDAsset> video;
        uint32_t videoKey;
        const char* format;
    };
    auto hdMPEG2 = c.mpeg2("hd.m2v", "1920x1080", 96, "", true);
    auto avc = c.h264("hd.mp4", 144);
    auto ac3 = c.tone("tone.ac3", "2.4");
    ASSERT_TRUE(hdMPEG2);
    ASSERT_TRUE(avc);
    ASSERT_TRUE(ac3);
    for (const Case& k : {Case{"MPEG-2", hdMPEG2, 0xE0, "mpegvideo"}, Case{"H.264", avc, 0xE2, "h264"}}) {
        SCOPED_TRACE(k.name);
        Inputs in;
        in.angles = {k.video};
        in.audio = {ac3};
        in.chapters = {0};
        const std::string evo = c.at("HV001T01.EVO");
        CHDVobuTable table;
        Result r;
        ASSERT_TRUE(RunEngine<CHDDVDMuxer>(in, evo, table, r));
        ASSERT_EQ(r.status, kModuleStatusFinished) << std::hex << r.error;
        const Bytes file = FileBytes(evo);
        ExpectHDPacks(file);
        const Walk w = WalkEVO(file);
        ASSERT_TRUE(w.ok);
        EXPECT_GE(w.navs.size(), 3u) << w.text;
        const uint32_t audioKeys[8] = {0xBDC0};
        ExpectNavigationMatchesPacks(w, file, true, audioKeys);
        ExpectTableMatches(table, w, c.at("table.arc"));
        ExpectCleanDecode(StreamBytes(file, k.videoKey, 0), c.at("video.es"), k.format);
        ExpectCleanDecode(StreamBytes(file, 0xBDC0, 4), c.at("audio.ac3"), "ac3");
        if (::testing::Test::HasFailure())
            std::printf("%s", w.text.c_str());
    }
}

TEST(HDMuxEngineHDRunTest, SingleAngleVOBUsStartWhereTheSDFrontStartsThem)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    HDClips c;
    ASSERT_TRUE(c.dir.isValid());
    Inputs in;
    in.angles = {c.mpeg2("sd.m2v", "720x480", 144)};
    in.audio = {c.tone("tone.ac3", "4.8")};
    ASSERT_TRUE(in.angles[0] && in.audio[0]);
    in.chapters = {0, 60};
    CHDVobuTable hdTable, sdTable;
    Result hd, sd;
    ASSERT_TRUE(RunEngine<CHDDVDMuxer>(in, c.at("HV001T01.EVO"), hdTable, hd));
    ASSERT_TRUE(RunEngine<CSDDVDMuxer>(in, c.at("VTS_01_1.VOB"), sdTable, sd));
    ASSERT_EQ(hd.status, kModuleStatusFinished) << std::hex << hd.error;
    ASSERT_EQ(sd.status, kModuleStatusFinished) << std::hex << sd.error;
    const Walk hdWalk = WalkEVO(FileBytes(c.at("HV001T01.EVO")));
    Walk sdWalk;
    const Bytes sdFile = FileBytes(c.at("VTS_01_1.VOB"));
    for (uint32_t b = 0; b < sdFile.size() / 2048; ++b) {
        const uint8_t* p = sdFile.data() + size_t(b) * 2048;
        if (IsNavPack(p))
            sdWalk.navs.push_back(Nav{b, 0, 0, BE32(p + 45 + 12), BE32(p + 45 + 16)});
    }
    // The same VOBUs, each front's times counted from its own initial delay (7 frames SD, 10 HD).
    ASSERT_EQ(hdWalk.navs.size(), sdWalk.navs.size()) << hdWalk.text;
    ASSERT_GE(hdWalk.navs.size(), 3u);
    EXPECT_EQ(hdWalk.navs[0].s, 10u * 3003);
    EXPECT_EQ(sdWalk.navs[0].s, 7u * 3003);
    for (size_t k = 0; k < hdWalk.navs.size(); ++k) {
        EXPECT_EQ(hdWalk.navs[k].s - hdWalk.navs[0].s, sdWalk.navs[k].s - sdWalk.navs[0].s) << k;
        EXPECT_EQ(hdWalk.navs[k].e - hdWalk.navs[k].s, sdWalk.navs[k].e - sdWalk.navs[k].s) << k;
    }
    ASSERT_EQ(hdTable.GetNumVobus(), sdTable.GetNumVobus());
    for (uint32_t k = 0; k < hdTable.GetNumVobus(); ++k)
        EXPECT_EQ(hdTable.GetVobuInfo(k)->nStartSCR, sdTable.GetVobuInfo(k)->nStartSCR) << k;
}

void checkTwoAngleUnits(HDClips& c, const std::shared_ptr<DVDVideoAsset>& first,
                        const std::shared_ptr<DVDVideoAsset>& second, const std::shared_ptr<DVDAudioAsset>& tone,
                        const std::deque<uint32_t>& chapters)
{
    Inputs in;
    in.angles = {first, second};
    in.audio = {tone};
    in.chapters = chapters;
    const std::string evo = c.at(chapters.size() == 1 ? "HV001T01.EVO" : "HV002T01.EVO");
    CHDVobuTable table;
    Result r;
    ASSERT_TRUE(RunEngine<CHDDVDMuxer>(in, evo, table, r));
    ASSERT_EQ(r.numAngles, 2);
    ASSERT_EQ(r.status, kModuleStatusFinished) << std::hex << r.error;
    const Bytes file = FileBytes(evo);
    ExpectHDPacks(file);
    const Walk w = WalkEVO(file);
    ASSERT_FALSE(w.navs.empty());
    ExpectTableMatches(table, w, c.at("table.arc"));
    // Angle 0 is VOB 1, angle 1 VOB 2. Units: runs of one VOB.
    struct Unit {
        size_t first, last;
        uint32_t start, end, vob;
    };
    std::vector<Unit> units;
    for (size_t k = 0; k < w.navs.size(); ++k) {
        const uint32_t end = k + 1 < w.navs.size() ? w.navs[k + 1].block : w.packs;
        if (units.empty() || units.back().vob != w.navs[k].vob || w.navs[units.back().last].cell != w.navs[k].cell)
            units.push_back({k, k, w.navs[k].block, end, w.navs[k].vob});
        units.back().last = k;
        units.back().end = end;
    }
    ASSERT_GE(units.size(), 4u) << w.text;
    int angleDestinations = 0;
    std::map<uint32_t, int> navVob;
    for (const Nav& n : w.navs)
        navVob[n.block] = int(n.vob);
    for (size_t u = 0; u < units.size(); ++u) {
        const Unit& unit = units[u];
        SCOPED_TRACE("unit " + std::to_string(u));
        EXPECT_EQ(unit.vob, u % 2 == 0 ? 1u : 2u) << w.text;
        const size_t count = unit.last - unit.first + 1;
        if (u + 2 < units.size()) {
            EXPECT_GE(count, 3u);
            if (u % 2 == 0 && count > 3 && u + 4 < units.size()) {
                // The unit grew because it was too small after one VOBU fewer.
                EXPECT_LE(w.navs[unit.last].block - unit.start, 460u) << w.text;
            }
            if (u % 2 == 1) {
                EXPECT_EQ(count, units[u - 1].last - units[u - 1].first + 1) << "as many VOBUs as the main angle's";
            }
        }
        for (size_t k = unit.first; k <= unit.last; ++k) {
            const Nav& n = w.navs[k];
            SCOPED_TRACE("navigation pack at block " + std::to_string(n.block));
            EXPECT_EQ(n.lbn, n.block);
            EXPECT_EQ(n.cat & 0x4000, 0x4000u) << "interleaved unit";
            EXPECT_EQ((n.cat & 0x2000) != 0, k == unit.first);
            EXPECT_EQ((n.cat & 0x1000) != 0, k == unit.last);
            EXPECT_EQ(n.ilvuEA, unit.end - 1 - n.block);
            if (n.ilvuSA != 0xFFFFFFFF) {
                ASSERT_TRUE(navVob.count(n.block + n.ilvuSA)) << "next unit " << n.ilvuSA;
                EXPECT_EQ(uint32_t(navVob[n.block + n.ilvuSA]), unit.vob);
                EXPECT_EQ(u + 2 < units.size() ? units[u + 2].start : 0u, n.block + n.ilvuSA);
            } else {
                EXPECT_GE(u + 2, units.size());
            }
            for (int a = 0; a < 2; ++a) {
                const uint32_t dest = n.agl[a];
                if (dest == 0x7FFFFFFF || dest == 0)
                    continue;
                const int64_t to = (dest & 0x80000000) ? int64_t(n.block) - (dest & 0x7FFFFFFF) : int64_t(n.block) + dest;
                ASSERT_TRUE(navVob.count(uint32_t(to))) << "angle " << a + 1 << " destination " << std::hex << dest;
                EXPECT_EQ(navVob[uint32_t(to)], a + 1);
                ++angleDestinations;
            }
        }
    }
    // Two cells of 72 frames hold one unit an angle each: a cell's last unit offers no angle change.
    if (chapters.size() == 1)
        EXPECT_GT(angleDestinations, 0) << "no angle change address was checked";
    if (::testing::Test::HasFailure())
        std::printf("%s", w.text.c_str());
}

// One cell, and two: the last unit of an angle in a cell leads to the same angle's first unit of the
// next cell, never to the other angle's.
TEST(HDMuxEngineHDRunTest, TwoAnglesAlternateTheirInterleavedUnits)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    HDClips c;
    ASSERT_TRUE(c.dir.isValid());
    const auto first = c.mpeg2("a1.m2v", "720x480", 144);
    const auto second = c.mpeg2("a2.m2v", "720x480", 144, ":decimals=2");
    const auto tone = c.tone("tone.ac3", "4.8");
    ASSERT_TRUE(first && second && tone);
    for (const std::deque<uint32_t>& chapters : {std::deque<uint32_t>{0}, std::deque<uint32_t>{0, 72}}) {
        SCOPED_TRACE(std::to_string(chapters.size()) + " cells");
        checkTwoAngleUnits(c, first, second, tone, chapters);
    }
}

// A second angle that cannot be interleaved with the main one (another frame rate, another number of
// GOPs) ends the session with its reason before a single pack is written.
TEST(HDMuxEngineHDRunTest, AnAngleUnlikeTheMainAngleFailsTheSessionBeforeAnyPack)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    HDClips c;
    ASSERT_TRUE(c.dir.isValid());
    const auto main = c.mpeg2("a1.m2v", "720x480", 144);
    const auto tone = c.tone("tone.ac3", "4.8");
    ASSERT_TRUE(main && tone);
    const struct {
        const char* name;
        std::shared_ptr<DVDVideoAsset> second;
        int32_t expected;
    } cases[] = {
        {"another frame rate", c.mpeg2("rate.m2v", "720x480", 144, ":rate=25"), ANGLE_INCOMPATIBLE_FRAME_RATE_ERR},
        {"one GOP more", c.mpeg2("gops.m2v", "720x480", 156, ":decimals=2"), MCA_NUM_GOPS_DIFF},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(k.second);
        Inputs in;
        in.angles = {main, k.second};
        in.audio = {tone};
        const std::string evo = c.at("HV001T01.EVO");
        CHDVobuTable table;
        Result r;
        ASSERT_TRUE(RunEngine<CHDDVDMuxer>(in, evo, table, r));
        EXPECT_EQ(r.status, kModuleStatusFailed);
        EXPECT_EQ(r.error, k.expected) << std::hex << r.error;
        EXPECT_TRUE(FileBytes(evo).empty());
        EXPECT_EQ(table.GetNumVobus(), 0u);
    }
}

// A VOBU table that takes no more entries fails the session naming its limit: no stream whose table
// lacks VOBUs is handed on as done.
TEST(HDMuxEngineHDRunTest, AVobuTableThatTakesNoMoreFailsTheSession)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    HDClips c;
    ASSERT_TRUE(c.dir.isValid());
    const auto video = c.mpeg2("v.m2v", "720x480", 72);
    ASSERT_TRUE(video);
    Inputs in;
    in.angles = {video};
    const std::string evo = c.at("HV001T01.EVO");
    CHDVobuTable roomy;
    Result whole;
    ASSERT_TRUE(RunEngine<CHDDVDMuxer>(in, evo, roomy, whole));
    ASSERT_EQ(whole.status, kModuleStatusFinished) << std::hex << whole.error;
    ASSERT_GT(roomy.GetNumVobus(), 3u);
    CHDVobuTable small(kTimeCode2997, 3);
    Result r;
    ASSERT_TRUE(RunEngine<CHDDVDMuxer>(in, evo, small, r));
    EXPECT_EQ(r.status, kModuleStatusFailed);
    EXPECT_EQ(r.error, GENERAL_ERR) << std::hex << r.error;
    EXPECT_EQ(r.reason, "the VOBU table is full: a title set holds at most 3 VOBUs");
    EXPECT_EQ(small.GetNumVobus(), 3u);
}

} // namespace
