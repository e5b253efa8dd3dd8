// The HD subtitle feeder driving a running engine the way the HD DVD compiler does: DoFeed(10) before Mux
// and after every poll. Through the SD front, a track with two subtitle streams gives two dvd_subtitle
// streams that ffmpeg finds and decodes at the clips' times, with the fade steps of the units on disc;
// through the HD front, the HD units of an HD track reach the EVO as subpicture packs at the clips' times
// in time order (read by the pack walker), and a poll that finds the engine waiting for data with its
// queue at the threshold sees it move on.
#include "Compiler/DVDCompileProjectInMemory.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "HDMuxEngineWalk.h"
#include "Support/HDSubPictureFeeder.h"
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/SubPictureFeederTestSupport.h"
#include "../Muxer/MuxerClipFixtures.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../ToolRunner.h"
#include "../tools/PackWalker.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <thread>

using namespace SubPictureFeederTest;
using HDMuxEngineTest::Bytes;
using HDMuxEngineTest::FileBytes;

namespace {

constexpr uint64_t kSubRunSec = 27027000ull; // 30 NTSC frames
constexpr uint64_t kSubRunFrame = 900900ull;

std::string SubRunTool(const std::vector<std::string>& args, int* status = nullptr, bool withErrors = false)
{
    std::string out;
    const int rc = DiscTest::RunTool(args, &out, withErrors);
    if (status)
        *status = rc;
    return out;
}

struct SubRunMovie {
    QTemporaryDir dir;
    std::shared_ptr<DVDProject> assets = DVDProject::createProject();
    std::shared_ptr<DVDVideoAsset> video;
    DVDCompileProjectInMemory project;
    DVDOID track = 0;
    CHDDVDMapper mapper;

    std::string at(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    // 144 NTSC pictures (4.8 s) in closed GOPs of 12; a track of one cell as long, HD (1920 x 1080) or not.
    bool make(bool hd)
    {
        const std::string m2v = at("clip.m2v");
        if (DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001",
                               "-frames:v", "144", "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-flags", "+cgop",
                               "-sc_threshold", "1000000000", "-b:v", "5M", "-maxrate", "7M", "-bufsize", "1835k",
                               "-aspect", "4:3", m2v}) != 0)
            return false;
        video = MuxerTest::parsedAsset<DVDVideoAsset>(assets.get(), m2v);
        track = CompilerTest::addTrack(project, 1, 1, 144 * kSubRunFrame);
        if (hd) {
            project.objects[track].hd = true;
            project.facts(track).trackSpec = std::make_shared<DVDTrackSpec>(
                1920, 1080, 1, 30000.0 / 1001.0, 0, std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
        }
        mapper.BuildMap(&project, 0, 1);
        return video != nullptr;
    }
};

struct SubRunResult {
    tModuleStatus status = kModuleStatusNone;
    int32_t error = 0;
    int32_t feedError = 0;
    int waits = 0;        // polls that found the engine waiting for subpicture data
    int waitsWithFullQueue = 0; // of them, those that found the unit due at the pause point fed and
                                // the queue at its threshold, and stayed
};

// The compiler's loop: feed, Mux, then poll, feeding after each poll, until the run ends. A slow feeder
// feeds only on the polls that find the engine waiting for subpicture data.
template <class Front>
bool SubRunEngine(SubRunMovie& m, const std::string& path, bool realTime, SubRunResult& r, bool slow = false)
{
    CStdFile file(path.c_str(), CStdFile::kModeCreateTruncate);
    if (!file.IsOpen())
        return false;
    CHDVobuTable table;
    {
        Front mux;
        if (mux.AttachVideoInput(m.video, 0, 0, 0, 0) != 0 || mux.AttachVobuTable(&table) != 0 ||
            mux.AttachOutputFile(&file, 0) != 0)
            return false;
        mux.m_ChapterFrameList = {0};
        CHDSubPictureFeeder feeder(&mux, &m.mapper, m.track, -1);
        if (realTime)
            feeder.SetRealtimeStartOffset(0);
        r.feedError = feeder.DoFeed(10);
        if (r.feedError != 0)
            return false;
        mux.Mux(nullptr, 0, 1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        for (;;) {
            r.status = mux.GetStatus();
            if (r.status == kModuleStatusFinished || r.status == kModuleStatusFailed)
                break;
            if (std::chrono::steady_clock::now() > until) {
                mux.Stop();
                mux.WaitForIdleMode();
                r.status = mux.GetStatus();
                break;
            }
            const bool waiting = r.status == kModuleStatusWaitingForSubPic;
            if (waiting) {
                ++r.waits;
                // Only this thread feeds, so the queue can only have shrunk since the worker began to wait.
                // The unit due at the pause point fed and a queue at the threshold must release the
                // worker: give it ample time to notice.
                if (mux.IsPauseUnitFed() && mux.QuerySubPicDataFeedQSize() >= mux.GetSubtitleQThreshold()) {
                    const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (mux.GetStatus() == kModuleStatusWaitingForSubPic && std::chrono::steady_clock::now() < grace)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    if (mux.GetStatus() == kModuleStatusWaitingForSubPic)
                        ++r.waitsWithFullQueue;
                }
            }
            if (slow && !waiting) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            r.feedError = feeder.DoFeed(10);
            if (r.feedError != 0) {
                mux.Stop();
                mux.WaitForIdleMode();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        r.error = mux.GetLastError();
    }
    file.Close();
    return true;
}

// The subpicture unit bytes of a decoded `-f data` stream: DVD-Video units one after another, each
// starting with its 16-bit size.
std::vector<std::vector<uint8_t>> SubRunSplitUnits(const Bytes& data)
{
    std::vector<std::vector<uint8_t>> units;
    size_t at = 0;
    while (at + 4 <= data.size()) {
        const size_t size = size_t(data[at]) << 8 | data[at + 1];
        if (size < 4 || at + size > data.size())
            break;
        units.emplace_back(data.begin() + long(at), data.begin() + long(at + size));
        at += size;
    }
    return units;
}

} // namespace

TEST(HDMuxEngineSubtitleRunTest, SDFrontCarriesTwoStreamsThatFFmpegDecodesAtTheClipTimes)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg missing";
    SubRunMovie m;
    ASSERT_TRUE(m.dir.isValid());
    ASSERT_TRUE(m.make(false));
    // Stream 0: a 10-frame clip with 4-frame fades at 1 s, a 15-frame clip fading in at 3 s; stream 1: a
    // 20-frame clip at 2 s.
    m.project.addSubtitleClip(m.track, 0, 1 * kSubRunSec, 10 * kSubRunFrame, prop(4, 4));
    m.project.addSubtitleClip(m.track, 0, 3 * kSubRunSec, 15 * kSubRunFrame, prop(4, 0));
    m.project.addSubtitleClip(m.track, 1, 2 * kSubRunSec, 20 * kSubRunFrame, prop());
    const std::string vob = m.at("VTS_01_1.VOB");
    SubRunResult r;
    ASSERT_TRUE(SubRunEngine<CSDDVDMuxer>(m, vob, false, r)) << std::hex << r.feedError;
    ASSERT_EQ(r.status, kModuleStatusFinished) << std::hex << r.error;
    EXPECT_EQ(r.feedError, 0);

    // Two subtitle streams.
    const std::string streams =
        SubRunTool({"ffprobe", "-v", "error", "-show_entries", "stream=index,codec_name", "-of", "csv=p=0", vob});
    int subtitleStreams = 0;
    std::istringstream lines(streams);
    for (std::string line; std::getline(lines, line);)
        subtitleStreams += line.find("dvd_subtitle") != std::string::npos;
    EXPECT_EQ(subtitleStreams, 2) << streams;
    // Every clip's unit is in its stream at the clip's time after the first picture (ffprobe's packets),
    // and ffmpeg's decoder shows the clips that end visible from then until their stop command (a unit
    // that fades out to nothing may be left out by the decoder).
    const double firstPicture = std::atof(
        SubRunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=start_time", "-of", "csv=p=0", vob})
            .c_str());
    // The stop's time field counts 1024 ticks of 90 kHz.
    const auto stopAt = [](uint32_t frame) { return double((frame * 3003) >> 10) * 1024.0 / 90000.0; };
    struct Expect {
        int stream;
        double start;    // seconds after the first picture
        double shownFor; // the decoded end display time; < 0: not checked
    };
    const Expect expected[] = {{0, 1.001, -1}, {0, 3.003, stopAt(14)}, {1, 2.002, stopAt(19)}};
    for (int s = 0; s < 2; ++s) {
        const std::string stream = "s:" + std::to_string(s);
        const std::string packets = SubRunTool({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                                "packet=pts_time", "-of", "csv=p=0", vob});
        const std::string frames = SubRunTool({"ffprobe", "-v", "error", "-select_streams", stream, "-show_frames",
                                               "-show_entries", "subtitle=pts_time,end_display_time", "-of", "csv=p=0",
                                               vob},
                                              nullptr, true);
        std::vector<double> packetTimes;
        std::istringstream pin(packets);
        for (std::string line; std::getline(pin, line);)
            if (!line.empty())
                packetTimes.push_back(std::atof(line.c_str()) - firstPicture);
        std::vector<std::pair<double, double>> shown;
        std::istringstream fin(frames);
        int messages = 0; // the decoder's complaints arrive among the frames
        for (std::string line; std::getline(fin, line);) {
            double pts = 0, end = 0;
            if (std::sscanf(line.c_str(), "%lf,%lf", &pts, &end) == 2)
                shown.push_back({pts - firstPicture, end / 1000.0});
            else if (!line.empty())
                ++messages;
        }
        SCOPED_TRACE(stream + " packets:\n" + packets + "frames:\n" + frames);
        EXPECT_EQ(messages, 0);
        size_t clips = 0;
        for (const Expect& e : expected) {
            if (e.stream != s)
                continue;
            ++clips;
            SCOPED_TRACE(e.start);
            EXPECT_EQ(std::count_if(packetTimes.begin(), packetTimes.end(),
                                    [&](double t) { return std::abs(t - e.start) < 0.0005; }),
                      1);
            if (e.shownFor < 0)
                continue;
            const auto it = std::find_if(shown.begin(), shown.end(),
                                         [&](const std::pair<double, double>& f) { return std::abs(f.first - e.start) < 0.0005; });
            ASSERT_NE(it, shown.end());
            EXPECT_NEAR(it->second, e.shownFor, 0.0015);
        }
        EXPECT_EQ(packetTimes.size(), clips);
    }

    // The units on disc keep their fade steps: stream 0's first unit as demultiplexed by ffmpeg.
    const std::string data = m.at("stream0.sub");
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-i", vob, "-map", "0:s:0", "-c", "copy", "-f", "data", data}), 0);
    const std::vector<std::vector<uint8_t>> units = SubRunSplitUnits(FileBytes(data));
    ASSERT_EQ(units.size(), 2u);
    std::vector<int32_t> contrasts;
    for (const Sequence& s : decodeSequences(units[0]))
        contrasts.push_back(s.contrast);
    EXPECT_EQ(contrasts, (std::vector<int32_t>{0x4444, 0x8888, 0xBBBB, 0xFFFF, 0xBBBB, 0x8888, 0x4444, 0x0000}));
}

TEST(HDMuxEngineSubtitleRunTest, HDFrontPacksFedHDUnitsInTimeOrder)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    SubRunMovie m;
    ASSERT_TRUE(m.dir.isValid());
    ASSERT_TRUE(m.make(true));
    // One stream of 20 short clips, fed as the compiler feeds them.
    std::vector<uint64_t> starts;
    for (uint64_t i = 0; i < 20; ++i) {
        starts.push_back(6 + 6 * i);
        m.project.addSubtitleClip(m.track, 0, starts.back() * kSubRunFrame, 4 * kSubRunFrame, prop());
    }
    const std::string evo = m.at("HV001T01.EVO");
    SubRunResult r;
    ASSERT_TRUE(SubRunEngine<CHDDVDMuxer>(m, evo, false, r)) << std::hex << r.feedError;
    ASSERT_EQ(r.status, kModuleStatusFinished) << std::hex << r.error;
    EXPECT_EQ(r.feedError, 0);
    EXPECT_EQ(r.waitsWithFullQueue, 0) << r.waits;

    CPacketDump dump;
    dump.SetDumpOnDestruction(false);
    ASSERT_TRUE(PackWalker::WalkFile(evo, true, dump));
    uint64_t firstPicture = UINT64_MAX;
    std::vector<uint64_t> unitTimes;
    for (const CPacketDumpElement* e : dump.Elements()) {
        if (e->m_ePacketType == CPacketDumpElement::kMPEGVideo && e->m_bPTSExists)
            firstPicture = std::min(firstPicture, e->m_nPTS);
        if (e->m_ePacketType == CPacketDumpElement::kSubPicture && e->m_bPTSExists) {
            EXPECT_EQ(e->m_nSubStreamID, 0x20u);
            unitTimes.push_back(e->m_nPTS);
        }
    }
    ASSERT_EQ(unitTimes.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(unitTimes[i] - firstPicture, starts[i] * 3003) << i;
}

TEST(HDMuxEngineSubtitleRunTest, ASlowFeederGetsEveryDenseUnitInBeforeItsVOBU)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg missing";
    SubRunMovie m;
    ASSERT_TRUE(m.dir.isValid());
    ASSERT_TRUE(m.make(false));
    // 45 two-frame clips, one every three frames: far more than the queue holds ahead of a VOBU. The
    // feeder starts without pre-filling and feeds only when the engine asks for data, so every unit past
    // the first call's ten must be asked for before the VOBU that shows it is made.
    std::vector<uint64_t> starts;
    for (uint64_t frame = 6; starts.size() < 45; frame += 3) {
        starts.push_back(frame);
        m.project.addSubtitleClip(m.track, 0, frame * kSubRunFrame, 2 * kSubRunFrame, prop());
    }
    const std::string vob = m.at("VTS_01_1.VOB");
    SubRunResult r;
    ASSERT_TRUE(SubRunEngine<CSDDVDMuxer>(m, vob, true, r, true)) << std::hex << r.feedError;
    ASSERT_EQ(r.status, kModuleStatusFinished) << std::hex << r.error;
    EXPECT_EQ(r.feedError, 0);
    EXPECT_GT(r.waits, 0);

    // Every unit in the stream at its clip's time after the first picture (ffprobe's packets).
    const double firstPicture = std::atof(
        SubRunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=start_time", "-of", "csv=p=0", vob})
            .c_str());
    const std::string packets = SubRunTool({"ffprobe", "-v", "error", "-select_streams", "s:0", "-show_entries",
                                            "packet=pts_time", "-of", "csv=p=0", vob});
    std::vector<double> times;
    std::istringstream in(packets);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            times.push_back(std::atof(line.c_str()) - firstPicture);
    std::sort(times.begin(), times.end());
    ASSERT_EQ(times.size(), starts.size()) << packets;
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR(times[i], double(starts[i]) * 1001.0 / 30000.0, 0.0005) << i;
}
