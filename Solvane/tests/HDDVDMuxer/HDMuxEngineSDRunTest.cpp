// The SD front end to end: ffmpeg-made MPEG-2 video, AC-3 and LPCM audio, a subtitle stream of
// CSPUnit units fed while the worker runs and a chapter go through Mux on the engine's worker. ffmpeg
// decodes every stream without a message; libdvdread reads every navigation pack, and its block
// numbers, VOBU ends, search and synchronous entries land on the packs and times they name; the DVD
// multiplexer, given the same streams, makes a VOB with as many VOBUs and the same cells, and dvdauthor
// one with the same VOBU starts and cells.
#include "Compiler/CVobuTable.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "HDMuxEngineTestSupport.h"
#include "HDMuxEngineWalk.h"
#include "Muxer/DVDMuxer.h"
#include "../Muxer/MuxerClipFixtures.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../ToolRunner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace HDMuxEngineTest;

namespace {

// A 4 x 2 block of colour 1 shown from the unit's start for 20 frames.
std::vector<uint8_t> SubtitleUnitBytes()
{
    CSPUnit unit(1);
    // Run-length lines of four pixels of colour 1, one per field.
    const uint8_t rle[] = {0x41, 0x40, 0x41, 0x40};
    unit.SetPixelData(rle, sizeof(rle));
    _RECT area;
    area.left = 100;
    area.right = 103;
    area.top = 100;
    area.bottom = 101;
    unit.AddStartCmd(0);
    unit.AddColorContrastCmd(0, 0x3210FFF0u);
    unit.AddSetAreaCmd(0, area);
    unit.AddDisplayAddressCmd(0, 0, 2);
    unit.AddStopCmd(20);
    return unit.Bytes();
}

std::string Tool(const std::vector<std::string>& args, int* status = nullptr)
{
    std::string out;
    const int rc = DiscTest::RunTool(args, &out, true);
    if (status)
        *status = rc;
    return out;
}

Walk WalkVob(const std::string& path)
{
#ifdef SOLVANE_VOBU_WALK_CHECK
    std::string out;
    const int rc = DiscTest::RunTool({SOLVANE_VOBU_WALK_CHECK, path}, &out, true);
    Walk w = ParseVobuWalk(out);
    w.ok = rc == 0;
    return w;
#else
    (void)path;
    return {};
#endif
}

// The VOBU indexes at which a new cell begins.
std::vector<size_t> CellStarts(const Walk& w)
{
    std::vector<size_t> starts;
    for (size_t k = 0; k < w.navs.size(); ++k)
        if (k == 0 || w.navs[k].cell != w.navs[k - 1].cell || w.navs[k].vob != w.navs[k - 1].vob)
            starts.push_back(k);
    return starts;
}

struct Clips {
    QTemporaryDir dir;
    std::string m2v, ac3, wav;
    std::shared_ptr<DVDProject> project = DVDProject::createProject();
    std::shared_ptr<DVDVideoAsset> video;
    std::shared_ptr<DVDAudioAsset> audio1, audio2;

    std::string at(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    bool make()
    {
        m2v = at("clip.m2v");
        ac3 = at("tone.ac3");
        wav = at("tone.wav");
        // Twelve closed GOPs of 12 NTSC pictures (4.8 s) and two tones as long.
        if (DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001",
                               "-frames:v", "144", "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-flags", "+cgop",
                               "-sc_threshold", "1000000000", "-b:v", "5M", "-maxrate", "7M", "-bufsize", "1835k",
                               "-aspect", "4:3", m2v}) != 0)
            return false;
        if (MuxerTest::makeTestTone(ac3, 440, "4.8", "ac3", {"-b:a", "192k"}) != 0 ||
            MuxerTest::makeTestTone(wav, 550, "4.8", "pcm_s16le") != 0)
            return false;
        video = MuxerTest::parsedAsset<DVDVideoAsset>(project.get(), m2v);
        audio1 = MuxerTest::parsedAsset<DVDAudioAsset>(project.get(), ac3);
        audio2 = MuxerTest::parsedAsset<DVDAudioAsset>(project.get(), wav);
        return video && audio1 && audio2;
    }
    Inputs inputs() const
    {
        Inputs in;
        in.angles = {video};
        in.audio = {audio1, audio2};
        in.chapters = {0, 60}; // a chapter at 2.002 s
        const std::vector<uint8_t> unit = SubtitleUnitBytes();
        for (uint64_t second : {1, 2, 3})
            in.subtitles.push_back({second * 27000000, unit});
        return in;
    }
};

TEST(HDMuxEngineSDRunTest, TitleDecodesAndItsNavigationLandsOnItsPacks)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg missing";
    Clips c;
    ASSERT_TRUE(c.dir.isValid());
    ASSERT_TRUE(c.make());
    const std::string vob = c.at("VTS_01_1.VOB");
    CHDVobuTable table;
    Result r;
    ASSERT_TRUE(RunEngine<CSDDVDMuxer>(c.inputs(), vob, table, r));
    ASSERT_EQ(r.status, kModuleStatusFinished) << std::hex << r.error;
    EXPECT_EQ(r.error, 0);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.progress, 100u);

    const std::string probe = Tool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", vob});
    for (const char* codec : {"mpeg2video", "ac3", "pcm_dvd", "dvd_subtitle"})
        EXPECT_NE(probe.find(codec), std::string::npos) << codec << "\n" << probe;
    int status = -1;
    const std::string messages =
        Tool({"ffmpeg", "-hide_banner", "-v", "error", "-i", vob, "-map", "0:v", "-map", "0:a", "-f", "null", "-"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages, "");
    const std::string frames = Tool({"ffprobe", "-v", "error", "-select_streams", "v", "-count_frames", "-show_entries",
                                     "stream=nb_read_frames", "-of", "csv=p=0", vob});
    EXPECT_EQ(std::atoi(frames.c_str()), 144) << frames;
    // All three fed units reach the file as subpicture packets.
    const std::string subs = Tool({"ffprobe", "-v", "error", "-select_streams", "s", "-show_entries", "packet=pts",
                                   "-of", "csv=p=0", vob});
    EXPECT_EQ(std::count(subs.begin(), subs.end(), '\n'), 3) << subs;

#ifdef SOLVANE_VOBU_WALK_CHECK
    const Walk w = WalkVob(vob);
    ASSERT_TRUE(w.ok) << w.text;
    const Bytes bytes = FileBytes(vob);
    const uint32_t audioKeys[8] = {0xBD80, 0xBDA0};
    ExpectNavigationMatchesPacks(w, bytes, false, audioKeys);
    int audioSyncs = 0;
    for (const Nav& n : w.navs)
        audioSyncs += (n.synca[0] != 0) + (n.synca[1] != 0);
    EXPECT_GE(audioSyncs, int(w.navs.size()));
    if (::testing::Test::HasFailure())
        std::printf("%s", w.text.c_str());
    // The VOBU table lists every VOBU at its block.
    ASSERT_EQ(table.GetNumVobus(), w.navs.size());
    for (uint32_t k = 0; k < table.GetNumVobus(); ++k)
        EXPECT_EQ(table.GetVobuInfo(k)->nStartBlock, w.navs[k].block) << k;
    EXPECT_EQ(table.GetTotalBlocks(), w.packs);
    // Cell 2 begins at the chapter's picture.
    const std::vector<size_t> cells = CellStarts(w);
    ASSERT_EQ(cells.size(), 2u) << w.text;
    EXPECT_EQ(w.navs[cells[1]].cell, 2u);
    EXPECT_EQ(w.navs[cells[1]].s - w.navs[0].s, 60u * 3003);

    // The DVD multiplexer on the same streams.
    const std::string dvdVob = c.at("VTS_02_1.VOB");
    {
        CVobuTable dvdTable(kTimeCode2997);
        CStdFile out(dvdVob.c_str(), CStdFile::kModeCreateTruncate);
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(c.video.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachAudioInput(c.audio1.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachAudioInput(c.audio2.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachVobuTable(&dvdTable), 0);
        muxer.AttachOutputFile(&out, 0);
        muxer.m_rCellBoundInfoTable = {0, 60};
        muxer.m_rVideoExistIn2ndAngleDQ = {0, 0};
        ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(muxer.GetStatus(), kModuleStatusFinished);
        out.Close();
    }
    const Walk dvd = WalkVob(dvdVob);
    ASSERT_TRUE(dvd.ok) << dvd.text;
    EXPECT_EQ(dvd.navs.size(), w.navs.size());
    EXPECT_EQ(CellStarts(dvd), cells);

    // dvdauthor on a program stream of the same video and AC-3 with the chapter at 2.002 s.
    if (!DiscTest::FindTool("dvdauthor").empty()) {
        const std::string mpg = c.at("movie.mpg");
        ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-fflags", "+genpts", "-r", "30000/1001", "-i", c.m2v,
                                     "-i", c.ac3, "-map", "0:v", "-map", "1:a", "-c", "copy", "-f", "dvd", mpg}),
                  0);
        std::string log;
        ASSERT_EQ(DiscTest::RunTool({"dvdauthor", "-o", c.at("DVD"), "-t", "-c", "0,2.002", mpg}, &log, true,
                                    {"VIDEO_FORMAT=NTSC"}),
                  0)
            << log;
        const Walk authored = WalkVob(c.at("DVD") + "/VIDEO_TS/VTS_01_1.VOB");
        ASSERT_TRUE(authored.ok) << authored.text;
        EXPECT_EQ(CellStarts(authored), cells) << authored.text;
        // The same VOBU starts; dvdauthor keeps a last piece shorter than 0.4 s as a VOBU of its own,
        // which the engine joins to the VOBU before it.
        ASSERT_GE(authored.navs.size(), w.navs.size()) << authored.text;
        ASSERT_LE(authored.navs.size(), w.navs.size() + 1) << authored.text;
        for (size_t k = 0; k < w.navs.size(); ++k)
            EXPECT_EQ(authored.navs[k].s - authored.navs[0].s, w.navs[k].s - w.navs[0].s) << k;
        if (authored.navs.size() > w.navs.size()) {
            EXPECT_LT(authored.navs.back().e - authored.navs.back().s, 36000u);
            EXPECT_EQ(authored.navs.back().e - authored.navs[0].s, w.navs.back().e - w.navs[0].s);
        }
    }
#endif
}

TEST(HDMuxEngineSDRunTest, StopWhileWaitingForSubtitlesEndsTheRunStopped)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    Clips c;
    ASSERT_TRUE(c.dir.isValid());
    ASSERT_TRUE(c.make());
    Inputs in = c.inputs();
    in.stopWhileWaiting = true;
    const std::string vob = c.at("VTS_01_1.VOB");
    CHDVobuTable table;
    Result r;
    ASSERT_TRUE(RunEngine<CSDDVDMuxer>(in, vob, table, r));
    // Ended like a complete run, and told apart from one.
    EXPECT_TRUE(r.sawWaiting);
    EXPECT_EQ(r.status, kModuleStatusFinished) << std::hex << r.error;
    EXPECT_TRUE(r.stopped);
    EXPECT_LT(r.progress, 100u);
#ifdef SOLVANE_VOBU_WALK_CHECK
    // What was written is a whole VOBU that libdvdread reads, closed in the VOBU table.
    const Walk w = WalkVob(vob);
    ASSERT_TRUE(w.ok) << w.text;
    ASSERT_EQ(w.navs.size(), 1u) << w.text;
    EXPECT_EQ(w.navs[0].ea, w.packs - 1);
    EXPECT_EQ(table.GetNumVobus(), 1u);
    EXPECT_EQ(table.GetTotalBlocks(), w.packs);
#endif
}

} // namespace
