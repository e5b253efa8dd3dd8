// The main road of a mux session, checked with independent tools: ffmpeg-made MPEG-2 video, AC-3
// and a fed subtitle unit with a chapter go through Mux on the session thread; ffprobe must find the
// streams, ffmpeg must decode them without a message, and libdvdread's parsers must read navigation
// packs whose block numbers, end addresses, search pointers, times and cell numbers agree with the
// real pack positions.
#include "Muxer/DVDMuxer.h"

#include "../ToolRunner.h"
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "MuxerClipFixtures.h"
#include "MuxerFakeAssets.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace {

using Bytes = std::vector<uint8_t>;

struct NavLine {
    uint32_t block = 0, lbn = 0, ea = 0, s = 0, e = 0, vob = 0, cell = 0;
    uint32_t next = 0, prev = 0, fwdv = 0, bwdv = 0;
    // Seamless playback: VOBU_SML_CAT, ILVU_EA, NXT_ILVU_SA, NXT_ILVU_SZ and the destinations of
    // angles 1 and 2 in SML_AGLI.
    uint32_t cat = 0, ilvuEA = 0, ilvuSA = 0, ilvuSZ = 0;
    uint32_t agl[2] = {0, 0}, aglSize[2] = {0, 0};
};

struct Walk {
    std::vector<NavLine> navs;
    uint32_t packs = 0;
    bool ok = false;
};

Walk walk(const std::string& vob, std::string* text)
{
    Walk w;
#ifdef SOLVANE_VOBU_WALK_CHECK
    std::string out;
    w.ok = DiscTest::RunTool({SOLVANE_VOBU_WALK_CHECK, vob}, &out, true) == 0;
    if (text)
        *text = out;
    std::istringstream in(out);
    std::string word;
    while (in >> word) {
        if (word == "nav") {
            NavLine n;
            std::string k;
            in >> n.block >> k >> n.lbn >> k >> n.ea >> k >> n.s >> k >> n.e >> k >> n.vob >> k >> n.cell >> k >>
                std::hex >> n.next >> k >> n.prev >> k >> n.fwdv >> k >> n.bwdv >> std::dec;
            in >> k >> std::hex >> n.cat >> std::dec >> k >> n.ilvuEA >> k >> n.ilvuSA >> k >> n.ilvuSZ >> k >>
                std::hex >> n.agl[0] >> std::dec >> n.aglSize[0] >> std::hex >> n.agl[1] >> std::dec >> n.aglSize[1];
            w.navs.push_back(n);
        } else if (word == "packs") {
            in >> w.packs;
        }
    }
#else
    (void)vob;
    (void)text;
#endif
    return w;
}

// A subpicture unit showing a 4×2 block of colour 1 for about 0.7 s.
Bytes makeSubPictureUnit(size_t total)
{
    Bytes u(total, 0);
    const size_t c = total - 30;
    u[0] = uint8_t(total >> 8);
    u[1] = uint8_t(total);
    u[2] = uint8_t(c >> 8);
    u[3] = uint8_t(c);
    const Bytes fields = {0x00, 0x01, 0x00, 0x01};
    std::copy(fields.begin(), fields.end(), u.begin() + 4);
    const size_t stop = c + 24;
    const Bytes control = {0x00, 0x00, uint8_t(stop >> 8), uint8_t(stop), 0x01, 0x03, 0x32, 0x10, 0x04, 0xFF, 0xF0,
                           0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x01, 0x06, 0x00, 0x04, 0x00, 0x06, 0xFF,
                           0x00, 0x40, uint8_t(stop >> 8), uint8_t(stop), 0x02, 0xFF};
    std::copy(control.begin(), control.end(), u.begin() + long(c));
    return u;
}

// Every navigation pack agrees with the real pack positions and its neighbours.
void expectConsistent(const Walk& w, const std::string& text)
{
    ASSERT_FALSE(w.navs.empty()) << text;
    for (size_t k = 0; k < w.navs.size(); ++k) {
        const NavLine& n = w.navs[k];
        SCOPED_TRACE("navigation pack at block " + std::to_string(n.block));
        const uint32_t nextBlock = k + 1 < w.navs.size() ? w.navs[k + 1].block : w.packs;
        EXPECT_EQ(n.lbn, n.block);
        EXPECT_EQ(n.ea, nextBlock - n.block - 1);
        EXPECT_LT(n.s, n.e);
        // The search pointers stay inside the VOBU's own VOB and cell: the next and previous VOBU of
        // the same angle.
        size_t next = k + 1;
        while (next < w.navs.size() && w.navs[next].vob != n.vob)
            ++next;
        const bool nextInCell = next < w.navs.size() && w.navs[next].cell == n.cell;
        if (nextInCell) {
            EXPECT_EQ(n.next & 0x3FFFFFFF, w.navs[next].block - n.block);
            EXPECT_EQ(n.e, w.navs[next].s);
        } else {
            EXPECT_EQ(n.next, 0x3FFFFFFFu);
        }
        size_t prev = k;
        while (prev > 0 && w.navs[prev - 1].vob != n.vob)
            --prev;
        const bool prevInCell = prev > 0 && w.navs[prev - 1].cell == n.cell;
        if (prevInCell)
            EXPECT_EQ(n.prev & 0x3FFFFFFF, n.block - w.navs[prev - 1].block);
        else
            EXPECT_EQ(n.prev, 0x3FFFFFFFu);
    }
}

// One VOBU-table entry per navigation pack, at its block; the table's totals cover the file.
void expectTableListsEachNavPack(const CVobuTable& table, const Walk& w, const std::string& text)
{
    ASSERT_EQ(table.GetNumVobus(), w.navs.size()) << text;
    for (uint32_t k = 0; k < table.GetNumVobus(); ++k)
        EXPECT_EQ(table.GetVobuStartBlock(k), w.navs[k].block) << k;
    EXPECT_EQ(table.GetTotalBlocks(), w.packs);
}

} // namespace

TEST(MuxerSessionCheck, ATitleWithAChapterPlaysThroughWithConsistentNavigation)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string m2v = dir.filePath("clip.m2v").toStdString();
    const std::string ac3 = dir.filePath("tone.ac3").toStdString();
    const std::string vobPath = dir.filePath("VTS_01_1.VOB").toStdString();
    // Twelve closed GOPs of 12 NTSC pictures (4.8 s), and a tone as long.
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=size=720x480:rate=30000/1001", "-frames:v", "144", "-c:v", "mpeg2video",
                                 "-g", "12", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v", "5M", "-maxrate", "8M",
                                 "-bufsize", "1835k", "-aspect", "4:3", m2v}),
              0);
    ASSERT_EQ(MuxerTest::makeTestTone(ac3, 440, "4.8", "ac3", {"-b:a", "192k"}), 0);

    auto project = DVDProject::createProject();
    auto video = MuxerTest::parsedAsset<DVDVideoAsset>(project.get(), m2v);
    auto audio = MuxerTest::parsedAsset<DVDAudioAsset>(project.get(), ac3);
    ASSERT_TRUE(video && audio);
    ASSERT_EQ(video->getParsingState(), DVDAsset::ePARSESTATE_PARSED);

    CVobuTable table(kTimeCode2997);
    CStdFile out(vobPath.c_str(), CStdFile::kModeCreateTruncate);
    ASSERT_TRUE(out.IsOpen());
    const Bytes unit = makeSubPictureUnit(1200);
    {
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachVobuTable(&table), 0);
        muxer.AttachOutputFile(&out, 0);
        // Two cells: the chapter starts at picture 60 (2.002 s).
        muxer.m_rCellBoundInfoTable = {0, 60};
        muxer.m_rVideoExistIn2ndAngleDQ = {0, 0};
        AUX_DATA_FEED_STRUCT u;
        u.time = 27000000; // one second after the first picture
        u.dataSize = uint32_t(unit.size());
        u.data = const_cast<uint8_t*>(unit.data());
        u.programNum = 1;
        ASSERT_EQ(muxer.FeedSubPicData(&u), 0);
        ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(muxer.GetStatus(), kModuleStatusFinished) << std::hex << muxer.m_nLastError;
        EXPECT_EQ(muxer.GetProgress(), 100u);
    }
    out.Close();

    std::string probe;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                 vobPath},
                                &probe),
              0);
    EXPECT_NE(probe.find("mpeg2video"), std::string::npos) << probe;
    EXPECT_NE(probe.find("ac3"), std::string::npos) << probe;
    EXPECT_NE(probe.find("dvd_subtitle"), std::string::npos) << probe;
    std::string messages;
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", vobPath, "-map", "0:v", "-map", "0:a", "-f", "null",
                                 "-"},
                                &messages, true),
              0);
    EXPECT_EQ(messages, "");
    std::string frames;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-count_frames", "-show_entries",
                                 "stream=nb_read_frames", "-of", "csv=p=0", vobPath},
                                &frames),
              0);
    EXPECT_EQ(std::stoi(frames), 144) << frames;

#ifdef SOLVANE_VOBU_WALK_CHECK
    std::string text;
    const Walk ours = walk(vobPath, &text);
    ASSERT_TRUE(ours.ok) << text;
    expectConsistent(ours, text);
    if (::testing::Test::HasFailure())
        std::printf("%s", text.c_str());
    // The VOBU table lists every VOBU at its block; the chapter's first VOBU begins cell 2 at the
    // chapter's first picture.
    ASSERT_EQ(table.GetNumVobus(), ours.navs.size()) << text;
    for (uint32_t k = 0; k < table.GetNumVobus(); ++k)
        EXPECT_EQ(table.GetVobuStartBlock(k), ours.navs[k].block) << k;
    EXPECT_EQ(table.GetTotalBlocks(), ours.packs);
    size_t firstOfCell2 = 0;
    while (firstOfCell2 < ours.navs.size() && ours.navs[firstOfCell2].cell == 1)
        ++firstOfCell2;
    ASSERT_LT(firstOfCell2, ours.navs.size()) << text;
    EXPECT_EQ(ours.navs[firstOfCell2].cell, 2u);
    EXPECT_EQ(ours.navs[firstOfCell2].s - ours.navs[0].s, 60u * 3003) << text;
    for (const NavLine& n : ours.navs)
        EXPECT_EQ(n.vob, 1u);

#endif
}

namespace {

// The packs of the VOBUs of some VOBs, in order: what a player reads when it stays on one angle.
void writeAngle(const std::string& vob, const Walk& w, const std::set<uint32_t>& vobIDs, const std::string& out)
{
    std::ifstream in(vob, std::ios::binary);
    std::ofstream o(out, std::ios::binary);
    std::vector<char> pack(2048);
    for (size_t k = 0; k < w.navs.size(); ++k) {
        if (!vobIDs.count(w.navs[k].vob))
            continue;
        const uint32_t end = k + 1 < w.navs.size() ? w.navs[k + 1].block : w.packs;
        in.seekg(std::streamoff(w.navs[k].block) * 2048);
        for (uint32_t b = w.navs[k].block; b < end; ++b) {
            in.read(pack.data(), 2048);
            o.write(pack.data(), 2048);
        }
    }
}

// The frames ffprobe decodes of a file's first video ("v") or audio ("a") stream.
int countFrames(const std::string& path, const char* kind = "v")
{
    std::string frames;
    if (DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", kind, "-count_frames", "-show_entries",
                           "stream=nb_read_frames", "-of", "csv=p=0", path},
                          &frames) != 0)
        return -1;
    return std::atoi(frames.c_str());
}

// What ffprobe and ffmpeg make of a file's sound: the samples of each channel and the time of the
// first one (90 kHz) that ffprobe decodes, and ffmpeg's messages as it decodes it.
struct Sound {
    long long samples = -1, first = -1;
    std::string messages;
};

Sound soundOf(const std::string& path)
{
    Sound r;
    std::string out;
    if (DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries", "frame=pts,nb_samples",
                           "-of", "csv=p=0", path},
                          &out) != 0)
        return r;
    r.samples = 0;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long long pts = 0, samples = 0;
        char comma = 0;
        if (!(fields >> pts >> comma >> samples))
            continue;
        if (r.first < 0)
            r.first = pts;
        r.samples += samples;
    }
    DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "null", "-"}, &r.messages, true);
    return r;
}

// An interleaved unit: a run of VOBUs of one angle.
struct Unit {
    size_t first, last; // VOBU indexes
    uint32_t start, end; // first block, block after the unit
    int angle;
};

// The units of the angle block held by VOBUs from to to (exclusive); an angle is known by its VOB id.
std::vector<Unit> unitsOf(const Walk& w, size_t from, size_t to, const uint32_t vobOfAngle[2])
{
    std::vector<Unit> units;
    for (size_t k = from; k < to; ++k) {
        const int angle = w.navs[k].vob == vobOfAngle[0] ? 0 : w.navs[k].vob == vobOfAngle[1] ? 1 : -1;
        const uint32_t end = k + 1 < w.navs.size() ? w.navs[k + 1].block : w.packs;
        if (units.empty() || units.back().angle != angle)
            units.push_back({k, k, w.navs[k].block, end, angle});
        units.back().last = k;
        units.back().end = end;
    }
    return units;
}

// Every navigation pack of an angle block's units (alternating 0, 1, 0, ...) carries the unit flags,
// the end of its unit, the next unit of its angle and the units of the next stretch of time that a
// player may change to.
void expectUnitsPointAtEachOther(const Walk& w, const std::vector<Unit>& units)
{
    for (size_t u = 0; u < units.size(); ++u) {
        const Unit& unit = units[u];
        // The units of the next stretch of time: where a player goes on in each angle.
        const Unit* nextOf[2] = {nullptr, nullptr};
        for (size_t b = 0; b < 2; ++b)
            if ((u / 2 + 1) * 2 + b < units.size())
                nextOf[b] = &units[(u / 2 + 1) * 2 + b];
        // Angle changes stay inside the cell: the last units of a cell have no destinations, while
        // the next-unit fields go on into the next cell.
        const Unit* destOf[2] = {nextOf[0], nextOf[1]};
        for (size_t b = 0; b < 2; ++b)
            if (destOf[b] && w.navs[destOf[b]->first].cell != w.navs[unit.first].cell)
                destOf[b] = nullptr;
        for (size_t k = unit.first; k <= unit.last; ++k) {
            const NavLine& n = w.navs[k];
            SCOPED_TRACE("navigation pack at block " + std::to_string(n.block) + " of angle " +
                         std::to_string(unit.angle + 1));
            const uint32_t nextBlock = k + 1 < w.navs.size() ? w.navs[k + 1].block : w.packs;
            EXPECT_EQ(n.lbn, n.block);
            EXPECT_EQ(n.ea, nextBlock - n.block - 1);
            EXPECT_EQ(n.cat & 0x8000, 0u) << "no PREU inside an angle block";
            EXPECT_EQ(n.cat & 0x4000, 0x4000u) << "interleaved unit";
            EXPECT_EQ((n.cat & 0x2000) != 0, k == unit.first);
            EXPECT_EQ((n.cat & 0x1000) != 0, k == unit.last);
            EXPECT_EQ(n.ilvuEA, unit.end - 1 - n.block);
            const Unit* same = nextOf[unit.angle];
            if (same) {
                EXPECT_EQ(n.ilvuSA, same->start - n.block);
                EXPECT_EQ(n.ilvuSZ, same->end - same->start);
            } else {
                EXPECT_EQ(n.ilvuSA, 0xFFFFFFFFu);
                EXPECT_EQ(n.ilvuSZ, 0xFFFFu);
            }
            for (int a = 0; a < 2; ++a) {
                if (destOf[a]) {
                    EXPECT_EQ(n.agl[a], destOf[a]->start - n.block) << "angle " << a + 1;
                    EXPECT_EQ(n.aglSize[a], destOf[a]->end - destOf[a]->start) << "angle " << a + 1;
                } else {
                    EXPECT_EQ(n.agl[a], 0x7FFFFFFFu) << "angle " << a + 1;
                }
            }
        }
    }
}

} // namespace

// Two angles of the same GOP structure and one AC-3 stream, interleaved, with a chapter inside the
// angle block: the units of the angles alternate, every navigation pack's interleaving fields point
// at real navigation packs of the right angle, and each angle played on its own decodes whole.
TEST(MuxerSessionCheck, TwoAnglesInterleaveInUnitsThatPointAtEachOther)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string ac3 = dir.filePath("tone.ac3").toStdString();
    const std::string vobPath = dir.filePath("VTS_01_1.VOB").toStdString();
    // Ten closed GOPs of 15 NTSC pictures (5 s) per angle, from two different sources.
    const char* sources[2] = {"testsrc=size=720x480:rate=30000/1001", "smptebars=size=720x480:rate=30000/1001"};
    auto project = DVDProject::createProject();
    std::shared_ptr<DVDVideoAsset> videos[2];
    for (int a = 0; a < 2; ++a) {
        const std::string m2v = dir.filePath(QStringLiteral("angle%1.m2v").arg(a)).toStdString();
        ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", sources[a], "-frames:v",
                                     "150", "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop",
                                     "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "6M", "-bufsize",
                                     "1835k", "-aspect", "4:3", m2v}),
                  0);
        videos[a] = std::dynamic_pointer_cast<DVDVideoAsset>(
            DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(m2v)));
        ASSERT_TRUE(videos[a]);
        MuxerTest::parseFully(*videos[a]);
        ASSERT_EQ(videos[a]->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    }
    ASSERT_EQ(MuxerTest::makeTestTone(ac3, 440, "5", "ac3", {"-b:a", "192k"}), 0);
    auto audio = std::dynamic_pointer_cast<DVDAudioAsset>(
        DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(ac3)));
    ASSERT_TRUE(audio);
    MuxerTest::parseFully(*audio);

    CVobuTable table(kTimeCode2997);
    CStdFile out(vobPath.c_str(), CStdFile::kModeCreateTruncate);
    ASSERT_TRUE(out.IsOpen());
    {
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(videos[0].get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachVideoInput(videos[1].get(), 0, 0, 0, 1), 0);
        ASSERT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachVobuTable(&table), 0);
        muxer.AttachOutputFile(&out, 0);
        // A chapter inside the angle block: cell 2 begins at picture 78 in both angles.
        muxer.m_rCellBoundInfoTable = {0, 78};
        muxer.m_rVideoExistIn2ndAngleDQ = {1, 1};
        ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(muxer.GetStatus(), kModuleStatusFinished) << std::hex << muxer.m_nLastError;
    }
    out.Close();

    std::string probe;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                 vobPath},
                                &probe),
              0);
    EXPECT_NE(probe.find("mpeg2video"), std::string::npos) << probe;
    EXPECT_NE(probe.find("ac3"), std::string::npos) << probe;

#ifdef SOLVANE_VOBU_WALK_CHECK
    std::string text;
    const Walk w = walk(vobPath, &text);
    ASSERT_TRUE(w.ok) << text;
    ASSERT_FALSE(w.navs.empty()) << text;

    // The angle of each VOBU (its VOB id, 1 or 2) and the units: runs of one angle.
    std::string order;
    for (const NavLine& n : w.navs)
        order += char('0' + n.vob - 1);
    const uint32_t vobOfAngle[2] = {1, 2};
    const std::vector<Unit> units = unitsOf(w, 0, w.navs.size(), vobOfAngle);
    // Units of three VOBUs per angle in turn; both angles hold as many VOBUs.
    ASSERT_GE(units.size(), 4u) << order;
    for (size_t u = 0; u < units.size(); ++u) {
        EXPECT_EQ(units[u].angle, int(u % 2)) << order;
        if (u + 2 < units.size()) {
            EXPECT_EQ(units[u].last - units[u].first + 1, 3u) << order;
        }
    }
    EXPECT_EQ(std::count(order.begin(), order.end(), '0'), std::count(order.begin(), order.end(), '1')) << order;
    EXPECT_EQ(order.substr(0, 12), "000111000111");
    // Each angle's first VOBU of cell 2 starts at picture 78.
    for (uint32_t a = 1; a <= 2; ++a) {
        const auto first = std::find_if(w.navs.begin(), w.navs.end(), [&](const NavLine& n) { return n.vob == a; });
        const auto chapter = std::find_if(w.navs.begin(), w.navs.end(),
                                          [&](const NavLine& n) { return n.vob == a && n.cell == 2; });
        ASSERT_TRUE(first != w.navs.end() && chapter != w.navs.end()) << text;
        EXPECT_EQ(chapter->s - first->s, 78u * 3003) << "angle " << a;
    }

    expectUnitsPointAtEachOther(w, units);

    if (::testing::Test::HasFailure())
        std::printf("%s", text.c_str());

    // Each angle on its own: every picture decodes, with the audio, without a message.
    for (uint32_t a = 0; a < 2; ++a) {
        SCOPED_TRACE("angle " + std::to_string(a + 1));
        const std::string angle = dir.filePath(QStringLiteral("angle%1.vob").arg(a)).toStdString();
        writeAngle(vobPath, w, {a + 1}, angle);
        std::string messages;
        EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", angle, "-map", "0:v", "-map", "0:a", "-f",
                                     "null", "-"},
                                    &messages, true),
                  0);
        EXPECT_EQ(messages, "");
        EXPECT_EQ(countFrames(angle), 150);
    }
#endif
}

namespace {

// Runs a session to its end and answers its status.
int32_t runSession(CDVDMuxer& muxer, uint8_t titleMux)
{
    if (muxer.Mux(nullptr, 0, titleMux) != 0)
        return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return muxer.GetStatus();
}

std::shared_ptr<DVDVideoAsset> parsedVideo(DVDProject* project, const std::string& path)
{
    auto video = std::dynamic_pointer_cast<DVDVideoAsset>(
        DVDAsset::createAsset(project, nullptr, QString::fromStdString(path)));
    if (video)
        MuxerTest::parseFully(*video);
    return video;
}

} // namespace

// A program of one still picture (a slide or a menu still), alone and with audio, as a title and as a
// menu: one VOBU, listed once in the VOBU table at block 0, whose navigation pack libdvdread reads
// with consistent fields, and whose picture ffmpeg decodes.
TEST(MuxerSessionCheck, ASinglePictureProgramIsOneVOBUListedOnce)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string m2v = dir.filePath("still.m2v").toStdString();
    const std::string ac3 = dir.filePath("tone.ac3").toStdString();
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=size=720x480:rate=30000/1001", "-frames:v", "1", "-c:v", "mpeg2video",
                                 "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", m2v}),
              0);
    ASSERT_EQ(MuxerTest::makeTestTone(ac3, 440, "2", "ac3", {"-b:a", "192k"}), 0);

    struct Case {
        const char* name;
        uint8_t titleMux;
        bool withAudio;
    };
    const Case cases[] = {
        {"title", 1, false}, {"menu", 0, false}, {"title-audio", 1, true}, {"menu-audio", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = DVDProject::createProject();
        auto video = parsedVideo(project.get(), m2v);
        ASSERT_TRUE(video);
        ASSERT_EQ(video->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        std::shared_ptr<DVDAudioAsset> audio;
        if (c.withAudio) {
            audio = std::dynamic_pointer_cast<DVDAudioAsset>(
                DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(ac3)));
            ASSERT_TRUE(audio);
            MuxerTest::parseFully(*audio);
        }
        const std::string vobPath = dir.filePath(QStringLiteral("%1.VOB").arg(c.name)).toStdString();
        CVobuTable table(kTimeCode2997);
        CStdFile out(vobPath.c_str(), CStdFile::kModeCreateTruncate);
        ASSERT_TRUE(out.IsOpen());
        {
            CDVDMuxer muxer;
            ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, 0, 0), 0);
            if (audio) {
                ASSERT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
            }
            ASSERT_EQ(muxer.AttachVobuTable(&table), 0);
            muxer.AttachOutputFile(&out, 0);
            muxer.m_rCellBoundInfoTable = {0};
            muxer.m_rVideoExistIn2ndAngleDQ = {0};
            ASSERT_EQ(runSession(muxer, c.titleMux), kModuleStatusFinished) << std::hex << muxer.m_nLastError;
        }
        out.Close();

        std::string probe;
        ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of",
                                     "csv=p=0", vobPath},
                                    &probe),
                  0);
        EXPECT_NE(probe.find("mpeg2video"), std::string::npos) << probe;
        EXPECT_EQ(probe.find("ac3") != std::string::npos, c.withAudio) << probe;
        EXPECT_EQ(countFrames(vobPath), 1);
        if (c.withAudio) {
            // A menu keeps every AC-3 frame of the tone (a title cuts its audio at the end of its
            // video); what is there decodes without a message.
            const auto audioFrames = [](const std::string& path) { return countFrames(path, "a"); };
            EXPECT_GT(audioFrames(ac3), 0);
            if (c.titleMux == 0) {
                EXPECT_EQ(audioFrames(vobPath), audioFrames(ac3));
            }
            std::string messages;
            EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", vobPath, "-map", "0:a", "-f", "null", "-"},
                                        &messages, true),
                      0);
            EXPECT_EQ(messages, "");
        }

#ifdef SOLVANE_VOBU_WALK_CHECK
        std::string text;
        const Walk w = walk(vobPath, &text);
        ASSERT_TRUE(w.ok) << text;
        if (!c.withAudio) {
            // The picture alone fits one VOBU.
            ASSERT_EQ(w.navs.size(), 1u) << text;
        }
        expectConsistent(w, text);
        for (const NavLine& n : w.navs) {
            EXPECT_EQ(n.vob, 1u);
            EXPECT_EQ(n.cell, 1u);
        }
        ASSERT_NO_FATAL_FAILURE(expectTableListsEachNavPack(table, w, text));
        if (::testing::Test::HasFailure())
            std::printf("%s", text.c_str());
#endif
    }
}

namespace {

// A mixed-angle title: four GOPs of one angle, a block of two angles (the second angle's clip of
// seven GOPs starts at picture 52) and the rest of the main clip on one angle again, with a 7-second
// sound, multiplexed into one VOB file.
void muxMixedAngleTitle(const QTemporaryDir& dir, const std::string& sound, CVobuTable& table,
                        const std::string& vobPath)
{
    const std::string main = dir.filePath("main.m2v").toStdString();
    const std::string second = dir.filePath("second.m2v").toStdString();
    const auto makeClip = [](const char* source, const char* frames, const std::string& path) {
        return DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v", frames,
                                  "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold",
                                  "1000000000", "-b:v", "4M", "-maxrate", "6M", "-bufsize", "1835k", "-aspect", "4:3",
                                  path});
    };
    // 210 pictures (7 s) on the main angle, 91 on the second from picture 52. The encoder closes
    // its GOPs after 13 pictures, so the block's cells start on GOP boundaries.
    ASSERT_EQ(makeClip("testsrc=size=720x480:rate=30000/1001", "210", main), 0);
    ASSERT_EQ(makeClip("smptebars=size=720x480:rate=30000/1001", "91", second), 0);
    auto project = DVDProject::createProject();
    auto video0 = parsedVideo(project.get(), main);
    auto video1 = parsedVideo(project.get(), second);
    auto audio = std::dynamic_pointer_cast<DVDAudioAsset>(
        DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(sound)));
    ASSERT_TRUE(video0 && video1 && audio);
    MuxerTest::parseFully(*audio);

    const uint64_t blockStart = 52ull * 3003 * 300; // 27 MHz
    CStdFile out(vobPath.c_str(), CStdFile::kModeCreateTruncate);
    ASSERT_TRUE(out.IsOpen());
    {
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(video0.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachVideoInput(video1.get(), blockStart, 0, 0, 1), 0);
        ASSERT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachVobuTable(&table), 0);
        muxer.AttachOutputFile(&out, 0);
        muxer.m_bMixedAngleMuxing = 1;
        muxer.m_bSplitVobFile = 1;
        muxer.m_rCellBoundInfoTable = {0, 52, 143};
        muxer.m_rVideoExistIn2ndAngleDQ = {0, 1, 0};
        ASSERT_EQ(runSession(muxer, 1), kModuleStatusFinished) << std::hex << muxer.m_nLastError;
    }
    out.Close();
}

// The MPEG audio frames of a file's first MPEG audio stream, read from its packs: each frame's time
// (90 kHz) and whether it begins a packet's data. A frame's time is counted on from the packets' time
// stamps, each of which belongs to the first frame that begins in its packet; fault names the first
// frame header missing where one should begin, or a time stamp that does not fit.
struct MPEGAudioFrame {
    long long pts = 0;
    bool opensPacket = false;
};

struct MPEGAudioFrames {
    std::vector<MPEGAudioFrame> frames;
    std::string fault;
};

MPEGAudioFrames mpegAudioFramesOf(const std::string& path, long long frameTicks)
{
    MPEGAudioFrames r;
    std::ifstream in(path, std::ios::binary);
    Bytes data;
    std::vector<size_t> packetStarts;
    std::vector<std::pair<size_t, long long>> stamps; // where a packet's data begins, its time stamp
    std::vector<uint8_t> pack(2048);
    while (in.read(reinterpret_cast<char*>(pack.data()), 2048)) {
        size_t p = 14 + (pack[13] & 7u);
        while (p + 6 <= pack.size() && pack[p] == 0 && pack[p + 1] == 0 && pack[p + 2] == 1) {
            const size_t end = p + 6 + ((size_t(pack[p + 4]) << 8) | pack[p + 5]);
            if (end > pack.size())
                break;
            if (pack[p + 3] == 0xC0) {
                packetStarts.push_back(data.size());
                if (pack[p + 7] & 0x80) {
                    const uint8_t* t = &pack[p + 9];
                    stamps.emplace_back(data.size(), (((long long)(t[0] >> 1) & 7) << 30) | ((long long)t[1] << 22) |
                                                         ((long long)(t[2] >> 1) << 15) | ((long long)t[3] << 7) |
                                                         (t[4] >> 1));
                }
                data.insert(data.end(), pack.begin() + long(p + 9 + pack[p + 8]), pack.begin() + long(end));
            }
            p = end;
        }
    }
    static const int kRates[3] = {44100, 48000, 32000};
    static const int kLayer2Kbps[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
    std::vector<size_t> starts;
    for (size_t pos = 0; pos + 4 <= data.size();) {
        const uint8_t b2 = data[pos + 2];
        if (data[pos] != 0xFF || (data[pos + 1] & 0xFE) != 0xFC || kLayer2Kbps[b2 >> 4] == 0 || (b2 >> 2 & 3) == 3) {
            r.fault = "no MPEG audio frame header at byte " + std::to_string(pos);
            return r;
        }
        starts.push_back(pos);
        pos += size_t(144 * 1000 * kLayer2Kbps[b2 >> 4] / kRates[b2 >> 2 & 3] + (b2 >> 1 & 1));
    }
    // The time of frame 0, from every time stamp.
    long long first = -1;
    for (size_t s = 0; s < stamps.size(); ++s) {
        const size_t from = stamps[s].first;
        const auto next = std::upper_bound(packetStarts.begin(), packetStarts.end(), from);
        const size_t to = next != packetStarts.end() ? *next : data.size();
        const auto f = std::lower_bound(starts.begin(), starts.end(), from);
        if (f == starts.end() || *f >= to) {
            r.fault = "a time stamp in a packet where no frame begins, at byte " + std::to_string(from);
            return r;
        }
        const long long t = stamps[s].second - (long long)(f - starts.begin()) * frameTicks;
        if (first >= 0 && t != first) {
            r.fault = "a time stamp off the frames' times, at byte " + std::to_string(from);
            return r;
        }
        first = t;
    }
    for (size_t f = 0; f < starts.size(); ++f)
        r.frames.push_back({first + (long long)f * frameTicks,
                            std::binary_search(packetStarts.begin(), packetStarts.end(), starts[f])});
    return r;
}

} // namespace

// The mixed-angle title with AC-3 sound. The stretches and each angle of the block are VOBs of their
// own, the VOBUs before the block carry pre-unit flags, the block's units alternate and point at each
// other, and what a player reads on each angle decodes whole.
TEST(MuxerSessionCheck, AMixedAngleTitleChangesVOBsAtTheAngleBlock)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string ac3 = dir.filePath("tone.ac3").toStdString();
    const std::string vobPath = dir.filePath("VTS_01_1.VOB").toStdString();
    ASSERT_EQ(MuxerTest::makeTestTone(ac3, 440, "7", "ac3", {"-b:a", "192k"}), 0);
    CVobuTable table(kTimeCode2997);
    ASSERT_NO_FATAL_FAILURE(muxMixedAngleTitle(dir, ac3, table, vobPath));

#ifdef SOLVANE_VOBU_WALK_CHECK
    std::string text;
    const Walk w = walk(vobPath, &text);
    ASSERT_TRUE(w.ok) << text;
    ASSERT_EQ(table.GetNumVobus(), w.navs.size()) << text;
    // Both angles are written: the block holds VOBUs of two VOB ids besides the stretches'.
    std::set<uint32_t> vobs;
    for (const NavLine& n : w.navs)
        vobs.insert(n.vob);
    EXPECT_EQ(vobs, (std::set<uint32_t>{1, 2, 3, 4})) << text;
    for (uint32_t k = 0; k < table.GetNumVobus(); ++k) {
        EXPECT_EQ(table.GetVobuStartBlock(k), w.navs[k].block) << k;
        EXPECT_EQ(table.GetVobuVobID(k), w.navs[k].vob) << k;
        EXPECT_EQ(table.GetVobuCellID(k), w.navs[k].cell) << k;
    }
    EXPECT_EQ(table.GetTotalBlocks(), w.packs);

    // VOB 1 is the first stretch, VOBs 2 and 3 the block's angles, VOB 4 the last stretch, each one
    // cell; every VOB shows its pictures: 52, 91 in each angle, and 67.
    const auto firstOf = [&](uint32_t vob) {
        return size_t(std::find_if(w.navs.begin(), w.navs.end(), [&](const NavLine& n) { return n.vob == vob; }) -
                      w.navs.begin());
    };
    const size_t blockFirst = firstOf(2);
    const size_t blockEnd = firstOf(4);
    ASSERT_GT(blockFirst, 0u) << text;
    ASSERT_LT(blockFirst, blockEnd) << text;
    ASSERT_LT(blockEnd, w.navs.size()) << text;
    std::map<uint32_t, uint32_t> shown;
    for (size_t k = 0; k < w.navs.size(); ++k) {
        const NavLine& n = w.navs[k];
        SCOPED_TRACE("navigation pack at block " + std::to_string(n.block));
        EXPECT_EQ(n.cell, 1u);
        shown[n.vob] += n.e - n.s;
        if (k < blockFirst || k >= blockEnd) {
            EXPECT_EQ(n.vob, k < blockFirst ? 1u : 4u);
            EXPECT_EQ(n.cat & 0x4000, 0u) << "no interleaved unit outside the block";
        } else {
            EXPECT_TRUE(n.vob == 2 || n.vob == 3);
        }
        if (k >= blockEnd)
            EXPECT_EQ(n.cat, 0u);
    }
    EXPECT_EQ(shown[1], 52u * 3003);
    EXPECT_EQ(shown[2], 91u * 3003);
    EXPECT_EQ(shown[3], 91u * 3003);
    EXPECT_EQ(shown[4], 67u * 3003);
    expectConsistent(w, text);

    // The pre-unit: the VOBUs of about the last one and a half seconds before the block, the first and
    // the last marked as such.
    size_t preu = blockFirst;
    while (preu > 0 && (w.navs[preu - 1].cat & 0x8000))
        --preu;
    ASSERT_LT(preu, blockFirst) << text;
    // Here the stretch is four VOBUs of 13 pictures: 1.3 s from the second's start to the block.
    EXPECT_EQ(preu, 0u) << text;
    for (size_t k = 0; k < preu; ++k)
        EXPECT_EQ(w.navs[k].cat, 0u) << k;
    // Its second VOBU starts less than 1.5 s before the block; an earlier first VOBU no later.
    const uint32_t blockStartPTM = w.navs[blockFirst - 1].e;
    if (preu + 1 < blockFirst) {
        EXPECT_GT(w.navs[preu + 1].s + 135000, blockStartPTM) << text;
    }
    if (preu > 0) {
        EXPECT_LE(w.navs[preu].s + 135000, blockStartPTM) << text;
    }
    for (size_t k = preu; k < blockFirst; ++k) {
        uint32_t expected = 0x8000;
        if (k == preu)
            expected |= 0x2000;
        if (k + 1 == blockFirst)
            expected |= 0x1000;
        EXPECT_EQ(w.navs[k].cat, expected) << k;
    }

    // The block: units of the two angles in turn, as many VOBUs in each, pointing at each other.
    const uint32_t vobOfAngle[2] = {2, 3};
    const std::vector<Unit> units = unitsOf(w, blockFirst, blockEnd, vobOfAngle);
    ASSERT_GE(units.size(), 2u) << text;
    size_t vobus[2] = {0, 0};
    for (size_t u = 0; u < units.size(); ++u) {
        EXPECT_EQ(units[u].angle, int(u % 2)) << text;
        if (units[u].angle >= 0)
            vobus[units[u].angle] += units[u].last - units[u].first + 1;
    }
    EXPECT_EQ(vobus[0], vobus[1]) << text;
    expectUnitsPointAtEachOther(w, units);
    if (::testing::Test::HasFailure())
        std::printf("%s", text.c_str());

    // What a player reads on each angle (the stretches and that angle's units) decodes whole.
    for (uint32_t a = 0; a < 2; ++a) {
        SCOPED_TRACE("angle " + std::to_string(a + 1));
        const std::string angle = dir.filePath(QStringLiteral("angle%1.vob").arg(a)).toStdString();
        writeAngle(vobPath, w, {1u, a + 2, 4u}, angle);
        std::string messages;
        EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", angle, "-map", "0:v", "-map", "0:a", "-f",
                                     "null", "-"},
                                    &messages, true),
                  0);
        EXPECT_EQ(messages, "");
        EXPECT_EQ(countFrames(angle), 210);
    }
#endif
}

// The sound of the mixed-angle title where the VOB changes, in AC-3, LPCM and MPEG audio. Each VOB's audio
// packs hold whole frames, its last ones stopping after the last frame that begins by the VOB's end,
// so a VOB read from its start (a chapter, the block entered on either angle) decodes on its own; and
// no frame is lost or doubled: each angle holds every sample of the source, each VOB's sound going on
// where the one before left off, none of it beginning after its VOB's video has ended.
TEST(MuxerSessionCheck, EachVOBOfAMixedAngleTitleHoldsWholeAudioFrames)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
#ifdef SOLVANE_VOBU_WALK_CHECK
    struct Case {
        const char* name;
        const char* file;
        const char* codec;
        std::vector<std::string> options;
        long long frameSamples; // samples per channel of a frame of the disc's format at 48 kHz
    };
    const Case cases[] = {{"AC-3", "tone.ac3", "ac3", {"-b:a", "192k"}, 1536},
                          {"LPCM", "tone.aiff", "pcm_s16be", {}, 80},
                          {"MPEG audio", "tone.mp2", "mp2", {"-b:a", "224k"}, 1152}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string sound = dir.filePath(c.file).toStdString();
        const std::string vobPath = dir.filePath("VTS_01_1.VOB").toStdString();
        ASSERT_EQ(MuxerTest::makeTestTone(sound, 440, "7", c.codec, c.options), 0);
        CVobuTable table(kTimeCode2997);
        ASSERT_NO_FATAL_FAILURE(muxMixedAngleTitle(dir, sound, table, vobPath));
        std::string text;
        const Walk w = walk(vobPath, &text);
        ASSERT_TRUE(w.ok) << text;
        const Sound source = soundOf(sound);
        ASSERT_GT(source.samples, 0);
        const auto ticks = [](long long samples) { return samples * 90000 / 48000; };

        std::map<uint32_t, std::pair<uint32_t, uint32_t>> video; // each VOB's video start and end time
        for (const NavLine& n : w.navs)
            video.emplace(n.vob, std::make_pair(n.s, n.e)).first->second.second = n.e;
        ASSERT_EQ(video.size(), 4u) << text;
        std::map<uint32_t, Sound> vobs;
        for (uint32_t vob = 1; vob <= 4; ++vob) {
            SCOPED_TRACE("VOB " + std::to_string(vob));
            const std::string one = dir.filePath(QStringLiteral("vob%1.vob").arg(vob)).toStdString();
            writeAngle(vobPath, w, {vob}, one);
            const Sound& s = vobs[vob] = soundOf(one);
            EXPECT_EQ(s.messages, "");
            EXPECT_GT(s.samples, 0);
            EXPECT_EQ(s.samples % c.frameSamples, 0) << s.samples << " samples";
            EXPECT_LT(s.first + ticks(s.samples - c.frameSamples), (long long)video[vob].second)
                << "a frame begins after the VOB's video";
        }
        for (uint32_t a = 0; a < 2; ++a) {
            SCOPED_TRACE("angle " + std::to_string(a + 1));
            EXPECT_EQ(vobs[1].samples + vobs[a + 2].samples + vobs[4].samples, source.samples);
            // Each VOB's clock starts again: the next VOB's video starts where the one before's ends.
            long long offset = 0;
            uint32_t before = 1;
            for (uint32_t vob : {a + 2, 4u}) {
                const long long next = offset + video[before].second - video[vob].first;
                EXPECT_NEAR(double(vobs[vob].first + next),
                            double(vobs[before].first + ticks(vobs[before].samples) + offset), 2.0)
                    << "VOB " << before << " to " << vob;
                offset = next;
                before = vob;
            }
        }
        if (::testing::Test::HasFailure())
            std::printf("%s", text.c_str());
    }
#endif
}

// MPEG audio in the mixed-angle title: in each VOB, the first frame whose time reaches the start of a
// VOBU after the VOB's first begins a pack of its own, the pack before it ending early, so that the
// sound of the VOBU's time starts at a pack with its own time stamp. (That every VOB decodes on its
// own, whole frames and all samples kept, the test above checks on the same title.)
TEST(MuxerSessionCheck, AnMPEGAudioFrameThatReachesAVOBUStartBeginsAPack)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
#ifdef SOLVANE_VOBU_WALK_CHECK
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string sound = dir.filePath("tone.mp2").toStdString();
    const std::string vobPath = dir.filePath("VTS_01_1.VOB").toStdString();
    ASSERT_EQ(MuxerTest::makeTestTone(sound, 440, "7", "mp2", {"-b:a", "224k"}), 0);
    CVobuTable table(kTimeCode2997);
    ASSERT_NO_FATAL_FAILURE(muxMixedAngleTitle(dir, sound, table, vobPath));
    std::string text;
    const Walk w = walk(vobPath, &text);
    ASSERT_TRUE(w.ok) << text;
    expectConsistent(w, text);
    size_t checked = 0;
    for (uint32_t vob = 1; vob <= 4; ++vob) {
        SCOPED_TRACE("VOB " + std::to_string(vob));
        const std::string one = dir.filePath(QStringLiteral("vob%1.vob").arg(vob)).toStdString();
        writeAngle(vobPath, w, {vob}, one);
        const MPEGAudioFrames a = mpegAudioFramesOf(one, 1152 * 90000 / 48000);
        ASSERT_EQ(a.fault, "");
        ASSERT_FALSE(a.frames.empty());
        bool firstVOBU = true;
        for (const NavLine& n : w.navs) {
            if (n.vob != vob)
                continue;
            if (std::exchange(firstVOBU, false))
                continue;
            const auto f = std::find_if(a.frames.begin(), a.frames.end(),
                                        [&](const MPEGAudioFrame& m) { return m.pts >= (long long)n.s; });
            if (f == a.frames.end())
                continue;
            EXPECT_TRUE(f->opensPacket) << "the frame at " << f->pts << " for the VOBU at block " << n.block
                                        << " starting at " << n.s;
            ++checked;
        }
    }
    // Every VOBU of the title but each VOB's first: 3, 6 in each angle, and 4.
    EXPECT_EQ(checked, 19u);
    if (::testing::Test::HasFailure())
        std::printf("%s", text.c_str());
#endif
}

// A still title with two angles of one picture each: both angles' pictures are written, each in a VOBU
// of its own; the VOBU table lists every navigation pack once, and its totals cover the file.
TEST(MuxerSessionCheck, ATwoAngleStillTitleListsEachVOBUOnce)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* sources[2] = {"testsrc=size=720x480:rate=30000/1001", "smptebars=size=720x480:rate=30000/1001"};
    auto project = DVDProject::createProject();
    std::shared_ptr<DVDVideoAsset> videos[2];
    for (int a = 0; a < 2; ++a) {
        const std::string m2v = dir.filePath(QStringLiteral("still%1.m2v").arg(a)).toStdString();
        ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", sources[a], "-frames:v", "1",
                                     "-c:v", "mpeg2video", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k",
                                     "-aspect", "4:3", m2v}),
                  0);
        videos[a] = parsedVideo(project.get(), m2v);
        ASSERT_TRUE(videos[a]);
    }
    const std::string vobPath = dir.filePath("VTS_01_1.VOB").toStdString();
    CVobuTable table(kTimeCode2997);
    CStdFile out(vobPath.c_str(), CStdFile::kModeCreateTruncate);
    ASSERT_TRUE(out.IsOpen());
    {
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(videos[0].get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachVideoInput(videos[1].get(), 0, 0, 0, 1), 0);
        ASSERT_EQ(muxer.AttachVobuTable(&table), 0);
        muxer.AttachOutputFile(&out, 0);
        muxer.m_rCellBoundInfoTable = {0};
        muxer.m_rVideoExistIn2ndAngleDQ = {1};
        ASSERT_EQ(runSession(muxer, 1), kModuleStatusFinished) << std::hex << muxer.m_nLastError;
    }
    out.Close();

#ifdef SOLVANE_VOBU_WALK_CHECK
    std::string text;
    const Walk w = walk(vobPath, &text);
    ASSERT_TRUE(w.ok) << text;
    ASSERT_NO_FATAL_FAILURE(expectTableListsEachNavPack(table, w, text));
    expectConsistent(w, text);
    // Both angles are written: one VOBU each, the main angle's first, each an interleaved unit of
    // its own with no unit after it and no angle to change to later.
    ASSERT_EQ(w.navs.size(), 2u) << text;
    for (uint32_t a = 0; a < 2; ++a) {
        SCOPED_TRACE("angle " + std::to_string(a + 1));
        const NavLine& n = w.navs[a];
        const uint32_t end = a == 0 ? w.navs[1].block : w.packs;
        EXPECT_EQ(n.vob, a + 1);
        EXPECT_EQ(n.cell, 1u);
        EXPECT_EQ(table.GetVobuVobID(a), a + 1);
        EXPECT_EQ(n.cat & 0xF000, 0x7000u);
        EXPECT_EQ(n.ilvuEA, end - 1 - n.block);
        EXPECT_EQ(n.ilvuSA, 0xFFFFFFFFu);
        EXPECT_EQ(n.agl[0], 0x7FFFFFFFu);
        EXPECT_EQ(n.agl[1], 0x7FFFFFFFu);
        // Each angle's picture decodes on its own.
        const std::string angle = dir.filePath(QStringLiteral("angle%1.vob").arg(a)).toStdString();
        writeAngle(vobPath, w, {a + 1}, angle);
        EXPECT_EQ(countFrames(angle), 1);
    }
    if (::testing::Test::HasFailure())
        std::printf("%s", text.c_str());
#endif
}
