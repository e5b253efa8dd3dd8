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

#include <chrono>
#include <sstream>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

struct NavLine {
    uint32_t block = 0, lbn = 0, ea = 0, s = 0, e = 0, vob = 0, cell = 0;
    uint32_t next = 0, prev = 0, fwdv = 0, bwdv = 0;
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
        const bool nextInCell = k + 1 < w.navs.size() && w.navs[k + 1].cell == n.cell;
        if (nextInCell) {
            EXPECT_EQ(n.next & 0x3FFFFFFF, nextBlock - n.block);
            EXPECT_EQ(n.e, w.navs[k + 1].s);
        } else {
            EXPECT_EQ(n.next, 0x3FFFFFFFu);
        }
        const bool prevInCell = k > 0 && w.navs[k - 1].cell == n.cell;
        if (prevInCell)
            EXPECT_EQ(n.prev & 0x3FFFFFFF, n.block - w.navs[k - 1].block);
        else
            EXPECT_EQ(n.prev, 0x3FFFFFFFu);
    }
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
    auto video = std::dynamic_pointer_cast<DVDVideoAsset>(
        DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(m2v)));
    auto audio = std::dynamic_pointer_cast<DVDAudioAsset>(
        DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(ac3)));
    ASSERT_TRUE(video && audio);
    MuxerTest::parseFully(*video);
    MuxerTest::parseFully(*audio);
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
