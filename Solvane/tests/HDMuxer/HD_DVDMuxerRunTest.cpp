// Runs of the HD copy multiplexer through Mux, as its caller drives it: the end of a run (status,
// progress callbacks, a failure, a stop), one angle against two, a single picture; and ffmpeg-made
// HD MPEG-2 with AC-3 and linear PCM, one angle and two, whose packs a pack walk, ffprobe and
// ffmpeg read without a message.
#include "HDMuxer/HD_DVDMuxer.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../Muxer/MuxerClipFixtures.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../Muxer/MuxerHeldDisk.h"
#include "../ToolRunner.h"
#include "../UncodedFaults.h"
#include "../tools/PackWalker.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDProject.h"
#include "../HDDVDMuxer/HDMuxEngineTestSupport.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "HDDVDMuxer/PacketDump.h"
#include "HDMuxer/HDVOBFile.h"
#include "Support/CDVDProgressManager.h"

#include <QFileInfo>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace MuxerTest;

namespace {

// What the caller's callback saw: kind (1 progress, 2 end), value, and the status at that moment.
struct HDRunCall {
    uint32_t kind = 0;
    uint32_t value = 0;
    tModuleStatus status = kModuleStatusNone;
};

struct HDRunRecorder {
    CHD_DVDMuxer* muxer = nullptr;
    std::mutex lock;
    std::vector<HDRunCall> calls;
    GeneralCallStruct call;
    HDRunRecorder()
    {
        call.context = this;
        call.callback = [](GeneralCallStruct* c) -> uint32_t {
            auto* self = static_cast<HDRunRecorder*>(c->context);
            std::lock_guard<std::mutex> guard(self->lock);
            self->calls.push_back({c->phase, c->progress, self->muxer->GetStatus()});
            return 0;
        };
    }
    std::vector<HDRunCall> seen()
    {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
};

using HDRunBytes = std::vector<uint8_t>;

HDRunBytes hdRunFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return HDRunBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t hdRunBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool hdRunIsNavPack(const uint8_t* p)
{
    return p[14] == 0 && p[15] == 0 && p[16] == 1 && p[17] == 0xBB;
}

// A navigation pack as a player reads it: PCI general information at 45, DSI at 1031.
struct HDRunNav {
    uint32_t block = 0;
    uint32_t lbn = 0;
    uint32_t start = 0; // VOBU_S_PTM (90 kHz)
    uint32_t end = 0;
    uint32_t seEnd = 0;
    uint16_t vob = 0;
    uint8_t cell = 0;
    uint16_t category = 0;
    uint32_t angleAddress[9] = {};
};

std::vector<HDRunNav> hdRunNavs(const HDRunBytes& file)
{
    std::vector<HDRunNav> navs;
    for (uint32_t b = 0; b < file.size() / 2048; ++b) {
        const uint8_t* p = file.data() + size_t(b) * 2048;
        if (!hdRunIsNavPack(p))
            continue;
        const uint8_t* pci = p + 45;
        const uint8_t* dsi = p + 1031;
        HDRunNav n;
        n.block = b;
        n.lbn = hdRunBE32(pci);
        n.category = uint16_t((pci[4] << 8) | pci[5]);
        n.start = hdRunBE32(pci + 12);
        n.end = hdRunBE32(pci + 16);
        n.seEnd = hdRunBE32(pci + 20);
        n.vob = uint16_t((dsi[24] << 8) | dsi[25]);
        n.cell = dsi[27];
        for (int k = 0; k < 9; ++k)
            n.angleAddress[k] = hdRunBE32(dsi + 180 + 6 * k);
        navs.push_back(n);
    }
    return navs;
}

std::string hdRunNavText(const std::vector<HDRunNav>& navs)
{
    std::string text;
    for (const HDRunNav& n : navs) {
        text += "nav " + std::to_string(n.block) + " vob " + std::to_string(n.vob) + " cell " + std::to_string(n.cell) +
                " s " + std::to_string(n.start) + " e " + std::to_string(n.end) + " angles";
        for (int k = 0; k < 2; ++k)
            text += " " + std::to_string(n.angleAddress[k]);
        text += "\n";
    }
    return text;
}

// A run through Mux over in-memory assets; waits for its end (two minutes at most).
struct HDRunProgram {
    std::string path;
    std::unique_ptr<CStdFile> file;
    std::vector<std::shared_ptr<DVDAsset>> assets;
    // The call record outlives the multiplexer, whose worker calls back until it is joined.
    HDRunRecorder recorder;
    std::unique_ptr<CHD_DVDMuxer> muxer = std::make_unique<CHD_DVDMuxer>();

    explicit HDRunProgram(const std::string& name) : path(::testing::TempDir() + name)
    {
        recorder.muxer = muxer.get();
        file = std::make_unique<CStdFile>(path.c_str(), CStdFile::kModeCreateTruncate);
        muxer->AttachOutputFile(file.get(), 0);
    }
    ~HDRunProgram()
    {
        muxer.reset();
        file.reset();
        std::remove(path.c_str());
    }
    HDRunProgram(const HDRunProgram&) = delete;
    HDRunProgram& operator=(const HDRunProgram&) = delete;

    std::shared_ptr<FakeGOPVideo> addVideo(const std::vector<uint32_t>& gops, uint16_t angle = 0)
    {
        auto video = std::make_shared<FakeGOPVideo>(gops);
        EXPECT_EQ(muxer->AttachVideoInput(video.get(), 0, 0, 100 * 27000000ull, angle), 0);
        assets.push_back(video);
        return video;
    }
    void addAudio(uint32_t frames)
    {
        auto audio = std::make_shared<FakeAudioAsset>(DVDAsset::eASSETFORMAT_AUDIO_AC3);
        audio->addFrames(frames, 768, 864000);
        audio->bytes.assign(size_t(frames) * 768, 0);
        EXPECT_EQ(muxer->AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
        assets.push_back(audio);
    }
    // Mux, then the end of the run; false when it did not end in time.
    bool run(uint8_t trim = 0)
    {
        if (muxer->Mux(&recorder.call, 0, trim) != 0)
            return false;
        return muxer->WaitForFinishMux(120000) == 0;
    }
};

} // namespace

TEST(HD_DVDMuxerRun, EndsWithStatusTwoAndReportsProgressOnlyOnChange)
{
    HDRunProgram p("HD_DVDMuxerRun_end.EVO");
    p.addVideo({12, 12, 12, 12, 12, 12});
    p.addAudio(80);
    ASSERT_TRUE(p.run());
    EXPECT_EQ(p.muxer->GetStatus(), kModuleStatusFinished);
    EXPECT_FALSE(p.muxer->WasStopped());
    EXPECT_EQ(p.muxer->GetRunResult(), 0);
    const std::vector<HDRunCall> calls = p.recorder.seen();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, 2u);
    EXPECT_EQ(calls.back().status, kModuleStatusFinished);
    EXPECT_EQ(calls.back().value, 100u);
    uint32_t last = 0;
    for (size_t k = 0; k + 1 < calls.size(); ++k) {
        EXPECT_EQ(calls[k].kind, 1u) << k;
        EXPECT_GT(calls[k].value, last) << "only a changed value is reported, call " << k;
        last = calls[k].value;
    }
    // One angle: nothing kept for repetition, the interleaved unit never sized.
    ASSERT_TRUE(p.muxer->GetVOBFile());
    EXPECT_FALSE(p.muxer->GetVOBFile()->IsSavingNonVideoPacks());
    EXPECT_EQ(p.muxer->GetILVUSize(), 3);
    // Every block a pack; a navigation pack opens each VOBU and the first block.
    const HDRunBytes file = hdRunFileBytes(p.path);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.size() % 2048, 0u);
    const std::vector<HDRunNav> navs = hdRunNavs(file);
    ASSERT_GE(navs.size(), 3u);
    EXPECT_EQ(navs[0].block, 0u);
    for (size_t k = 0; k < navs.size(); ++k) {
        EXPECT_EQ(navs[k].lbn, navs[k].block) << k;
        EXPECT_LT(navs[k].start, navs[k].end) << k;
        if (k > 0)
            EXPECT_EQ(navs[k].start, navs[k - 1].end) << "VOBUs follow each other, " << k;
    }
}

TEST(HD_DVDMuxerRun, TimeCodeFormatElevenFails)
{
    HDRunProgram p("HD_DVDMuxerRun_tc11.EVO");
    p.addVideo({12, 12, 12})->setTimeCodeFormat(11);
    ASSERT_TRUE(p.run());
    EXPECT_EQ(p.muxer->GetStatus(), kModuleStatusFailed);
    EXPECT_EQ(p.muxer->GetRunResult(), INVALID_SETTING_ERR);
    const std::vector<HDRunCall> calls = p.recorder.seen();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, 2u);
    EXPECT_EQ(calls[0].status, kModuleStatusFailed);
}

// A run that fails while its writes wait for the disk: what it handed to its writing thread and was
// not yet being written is dropped, and the write under way ends, before it reports the failure, so
// that its caller may close the file as soon as it sees it. The run fails reading a picture past its
// video's last byte, after a megabyte and more of packs.
TEST(HD_DVDMuxerRun, AFailedRunWritesNothingOnceItHasReportedTheFailure)
{
    HDRunProgram p("HD_DVDMuxerRun_held.EVO");
    auto video = p.addVideo(std::vector<uint32_t>(50, 12));
    video->bytes.resize(FakeGOPVideo::kHeaders + 450 * 3000);
    SizeAtLastReport end(QString::fromStdString(p.path));
    startWithTheDiskHeld(end, [&] { EXPECT_EQ(p.muxer->Mux(&end.call, 0, 0), 0); });
    ASSERT_EQ(p.muxer->WaitForFinishMux(120000), 0);
    EXPECT_EQ(p.muxer->GetStatus(), kModuleStatusFailed);
    p.muxer.reset(); // its writing thread ends
    EXPECT_GE(end.size.load(), 0) << "the failure was reported";
    EXPECT_EQ(end.size.load(), QFileInfo(end.path).size()) << "written after the report";
}

// A video whose read runs out of memory (no allocation, or no thread for its work), or meets another
// fault without a code, fails the run with the multiplexer's code, and the run keeps the reason, as
// the DVD-Video multiplexer's session and the engine do; a run that fails with a code of its own has
// none.
TEST(HD_DVDMuxerRun, AFailureWithoutACodeOfItsOwnKeepsItsReason)
{
    for (const auto& c : DiscTest::uncodedFaults(OBJECT_CREATION_ERR, GENERAL_ERR)) {
        SCOPED_TRACE(c.name);
        HDRunProgram p("HD_DVDMuxerRun_uncoded.EVO");
        auto video = std::make_shared<FailingGOPVideo>();
        video->fail = c.raise;
        ASSERT_EQ(p.muxer->AttachVideoInput(video.get(), 0, 0, 100 * 27000000ull, 0), 0);
        p.assets.push_back(video);
        ASSERT_TRUE(p.run());
        EXPECT_EQ(p.muxer->GetStatus(), kModuleStatusFailed);
        EXPECT_EQ(p.muxer->GetRunResult(), c.code);
        EXPECT_EQ(p.muxer->GetFailureReason().toStdString(), c.reason);
    }
    HDRunProgram coded("HD_DVDMuxerRun_coded.EVO");
    coded.addVideo({12, 12, 12})->setTimeCodeFormat(11);
    ASSERT_TRUE(coded.run());
    EXPECT_EQ(coded.muxer->GetRunResult(), INVALID_SETTING_ERR);
    EXPECT_TRUE(coded.muxer->GetFailureReason().isEmpty());
}

TEST(HD_DVDMuxerRun, StoppedRunSaysItWasStopped)
{
    HDRunProgram p("HD_DVDMuxerRun_stop.EVO");
    p.addVideo({12, 12, 12, 12, 12, 12});
    // A pause point with no subtitle fed holds the worker at its first picture until the stop.
    p.muxer->PauseAt(0);
    ASSERT_EQ(p.muxer->Mux(&p.recorder.call, 0, 0), 0);
    bool waiting = false;
    for (int i = 0; i < 12000 && !waiting; ++i) {
        waiting = p.muxer->GetStatus() == kModuleStatusWaitingForSubPic;
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(waiting);
    p.muxer->Stop();
    // Stop itself sets the finish event: the end of the run shows in the status.
    tModuleStatus status = p.muxer->GetStatus();
    for (int i = 0; i < 12000 && (status == kModuleStatusRunning || status == kModuleStatusWaitingForSubPic); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = p.muxer->GetStatus();
    }
    EXPECT_EQ(status, kModuleStatusStopped);
    EXPECT_TRUE(p.muxer->WasStopped());
    const std::vector<HDRunCall> calls = p.recorder.seen();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, 2u);
    EXPECT_EQ(calls.back().status, kModuleStatusStopped);
    EXPECT_LT(calls.back().value, 100u);
}

TEST(HD_DVDMuxerRun, CallRecordMayGoOnceTheWaitReturns)
{
    // The wait ends after the worker's last callback, whether the run ends, fails or is stopped: a
    // record freed right after it is never touched again (the sanitizer sees any later use).
    enum class HDRunEnd { Normal, Failed, Stopped };
    for (const HDRunEnd end : {HDRunEnd::Normal, HDRunEnd::Failed, HDRunEnd::Stopped}) {
        SCOPED_TRACE(int(end));
        HDRunProgram p("HD_DVDMuxerRun_wait.EVO");
        auto video = p.addVideo({12, 12, 12, 12, 12, 12});
        if (end == HDRunEnd::Failed)
            video->setTimeCodeFormat(11);
        p.addAudio(80);
        auto call = std::make_unique<GeneralCallStruct>();
        if (end == HDRunEnd::Stopped)
            p.muxer->PauseAt(0);
        ASSERT_EQ(p.muxer->Mux(call.get(), 0, 0), 0);
        if (end == HDRunEnd::Stopped) {
            bool waiting = false;
            for (int i = 0; i < 12000 && !waiting; ++i) {
                waiting = p.muxer->GetStatus() == kModuleStatusWaitingForSubPic;
                if (!waiting)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_TRUE(waiting);
            p.muxer->Stop();
        }
        ASSERT_EQ(p.muxer->WaitForFinishMux(0xFFFFFFFF), 0);
        EXPECT_EQ(call->phase, 2u) << "the last callback came before the wait ended";
        call.reset();
        const tModuleStatus expected = end == HDRunEnd::Normal   ? kModuleStatusFinished
                                       : end == HDRunEnd::Failed ? kModuleStatusFailed
                                                                 : kModuleStatusStopped;
        EXPECT_EQ(p.muxer->GetStatus(), expected);
    }
}

TEST(HD_DVDMuxerRun, SinglePictureWithoutAudioEndsAsOneFrame)
{
    HDRunProgram p("HD_DVDMuxerRun_single.EVO");
    p.addVideo({1});
    ASSERT_TRUE(p.run());
    EXPECT_EQ(p.muxer->GetStatus(), kModuleStatusFinished);
    const std::vector<HDRunNav> navs = hdRunNavs(hdRunFileBytes(p.path));
    ASSERT_EQ(navs.size(), 1u);
    // The single-frame rewrite: the sequence end one frame after the start.
    EXPECT_EQ(navs[0].seEnd, navs[0].start + 3003);
}

namespace {

// ffmpeg-made HD inputs parsed as an import parses them: 1920x1080 MPEG-2 at 29.97 in closed GOPs
// of 12, an AC-3 and an AIFF linear-PCM tone of the same length.
struct HDRunClips {
    QTemporaryDir dir;
    DiscFixture f;
    std::string at(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    std::shared_ptr<DVDVideoAsset> video(const char* name, uint32_t frames, const char* pattern)
    {
        if (DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               std::string(pattern) + "=size=1920x1080:rate=30000/1001", "-frames:v",
                               std::to_string(frames), "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-flags", "+cgop",
                               "-sc_threshold", "1000000000", "-b:v", "8M", "-maxrate", "8M", "-bufsize", "1835k",
                               "-aspect", "16:9", at(name)}) != 0)
            return nullptr;
        auto asset = std::dynamic_pointer_cast<DVDVideoAsset>(
            DVDAsset::createAsset(f.project.get(), f.disk, QString::fromStdString(at(name))));
        if (asset)
            parseFully(*asset);
        return asset;
    }
    std::shared_ptr<DVDAudioAsset> tone(const char* name, const char* seconds, const char* codec,
                                        std::vector<std::string> options = {})
    {
        if (makeTestTone(at(name), 440, seconds, codec, options) != 0)
            return nullptr;
        return parsedAsset<DVDAudioAsset>(f.project.get(), at(name));
    }
};

// The output of one run of the HD copy over the clips; the cells start at the given pictures.
struct HDRunOutput {
    tModuleStatus status = kModuleStatusNone;
    int32_t result = 0;
    HDRunBytes bytes;
};

HDRunOutput hdRunMux(const std::vector<DVDVideoAsset*>& angles, const std::vector<DVDAudioAsset*>& audio,
                     std::deque<uint32_t> cells, const std::string& path, uint8_t trim = 0)
{
    HDRunOutput out;
    CStdFile file(path.c_str(), CStdFile::kModeCreateTruncate);
    {
        HDRunRecorder recorder;
        CHD_DVDMuxer m;
        recorder.muxer = &m;
        for (size_t a = 0; a < angles.size(); ++a)
            EXPECT_EQ(m.AttachVideoInput(angles[a], 0, 0, 100 * 27000000ull, uint16_t(a)), 0);
        for (DVDAudioAsset* a : audio)
            EXPECT_EQ(m.AttachAudioInput(a, 0, 0, 0, 0), 0);
        m.AttachOutputFile(&file, 0);
        m.SetCellBoundaries(cells, std::deque<uint32_t>(cells.size(), angles.size() > 1 ? 1 : 0));
        EXPECT_EQ(m.Mux(&recorder.call, 0, trim), 0);
        EXPECT_EQ(m.WaitForFinishMux(180000), 0);
        out.status = m.GetStatus();
        out.result = m.GetRunResult();
    }
    file.Close();
    out.bytes = hdRunFileBytes(path);
    return out;
}

// ffmpeg decodes every stream without a message and ffprobe names the three codings.
void hdRunExpectDecodes(const std::string& path)
{
    std::string messages;
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-map", "0:a", "-f", "null", "-"},
                                &messages, true),
              0);
    EXPECT_EQ(messages, "");
    std::string streams;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path},
                                &streams),
              0);
    EXPECT_NE(streams.find("mpeg2video"), std::string::npos) << streams;
    EXPECT_NE(streams.find("ac3"), std::string::npos) << streams;
    EXPECT_NE(streams.find("pcm_dvd"), std::string::npos) << streams;
}

// Each angle as a player follows it, given the file's bytes: a VOB of its own (the angles take turns)
// whose VOBUs, in order, follow each other in time and decode without a message; every angle address
// of a navigation pack leads to a navigation pack of that angle's VOB inside the file. The angles'
// streams by VOB; each is also written to `scratch` while it is checked.
std::map<uint16_t, HDRunBytes> hdRunExpectAngles(const HDRunBytes& bytes, const std::string& scratch, size_t angles)
{
    std::map<uint16_t, HDRunBytes> streams;
    const std::vector<HDRunNav> navs = hdRunNavs(bytes);
    EXPECT_GE(navs.size(), 2 * angles);
    std::map<uint16_t, std::vector<const HDRunNav*>> byVOB;
    for (size_t k = 0; k < navs.size(); ++k) {
        EXPECT_EQ(navs[k].lbn, navs[k].block) << k;
        byVOB[navs[k].vob].push_back(&navs[k]);
        const size_t from = size_t(navs[k].block) * 2048;
        const size_t to = k + 1 < navs.size() ? size_t(navs[k + 1].block) * 2048 : bytes.size();
        HDRunBytes& stream = streams[navs[k].vob];
        stream.insert(stream.end(), bytes.begin() + long(from), bytes.begin() + long(to));
    }
    EXPECT_EQ(byVOB.size(), angles) << hdRunNavText(navs);
    if (byVOB.size() != angles)
        return streams;
    for (const auto& [vob, vobus] : byVOB) {
        SCOPED_TRACE("the angle of VOB " + std::to_string(vob));
        for (size_t k = 0; k < vobus.size(); ++k) {
            EXPECT_LT(vobus[k]->start, vobus[k]->end) << "VOBU at " << vobus[k]->block << "\n" << hdRunNavText(navs);
            if (k > 0)
                EXPECT_EQ(vobus[k]->start, vobus[k - 1]->end) << "VOBU at " << vobus[k]->block;
        }
        const HDRunBytes& stream = streams[vob];
        std::ofstream(scratch, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), long(stream.size()));
        hdRunExpectDecodes(scratch);
    }
    if (angles < 2)
        return streams;
    size_t turns = 0;
    for (size_t k = 1; k < navs.size(); ++k)
        turns += navs[k].vob != navs[k - 1].vob;
    EXPECT_GE(turns, 2u);
    std::map<uint32_t, const HDRunNav*> byBlock;
    for (const HDRunNav& n : navs)
        byBlock[n.block] = &n;
    // The VOB of angle k + 1 is the k-th in number order.
    std::vector<uint16_t> vobOfAngle;
    for (const auto& entry : byVOB)
        vobOfAngle.push_back(entry.first);
    int followed = 0;
    for (const HDRunNav& n : navs) {
        for (size_t k = 0; k < angles; ++k) {
            const uint32_t address = n.angleAddress[k];
            if (address == 0 || address == 0x7FFFFFFF || address == 0xFFFFFFFF)
                continue;
            const int64_t offset = (address & 0x80000000u) ? -int64_t(address & 0x7FFFFFFF) : int64_t(address);
            const int64_t target = int64_t(n.block) + offset;
            const auto it = target >= 0 ? byBlock.find(uint32_t(target)) : byBlock.end();
            EXPECT_NE(it, byBlock.end()) << "angle " << k + 1 << " address of the pack at " << n.block << " leads to block "
                                         << target << " of " << bytes.size() / 2048 << "\n"
                                         << hdRunNavText(navs);
            if (it == byBlock.end())
                continue;
            EXPECT_EQ(it->second->vob, vobOfAngle[k]) << "angle " << k + 1 << " from " << n.block;
            ++followed;
        }
    }
    EXPECT_GT(followed, 0);
    return streams;
}

// The number of AC-3 frames ffprobe reads in a file, -1 when it reads none.
int hdRunAC3Frames(const std::string& path)
{
    std::string out;
    if (DiscTest::RunTool({"ffprobe", "-v", "error", "-count_packets", "-show_entries", "stream=codec_name,nb_read_packets",
                           "-of", "csv=p=0", path},
                          &out) != 0)
        return -1;
    const size_t at = out.find("ac3,");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 4));
}

} // namespace

TEST(HD_DVDMuxerRun, HDStreamsWithChaptersPassTheWalkAndDecode)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    HDRunClips c;
    ASSERT_TRUE(c.dir.isValid());
    ASSERT_TRUE(c.f.disk->setNTSC(true) && c.f.disk->setDVDStandardVersion(2));
    auto video = c.video("hd.m2v", 72, "testsrc");
    auto ac3 = c.tone("tone.ac3", "2.4", "ac3", {"-b:a", "192k"});
    auto pcm = c.tone("tone.aiff", "2.4", "pcm_s16be");
    ASSERT_TRUE(video && ac3 && pcm);
    const std::string evo = c.at("HV001T01.EVO");
    // ffmpeg's GOPs here are 10 pictures: the second cell starts on the GOP at picture 40.
    const HDRunOutput out = hdRunMux({video.get()}, {ac3.get(), pcm.get()}, {0, 40}, evo);
    ASSERT_EQ(out.status, kModuleStatusFinished) << std::hex << out.result;
    ASSERT_EQ(out.bytes.size() % 2048, 0u);

    CPacketDump dump;
    EXPECT_TRUE(PackWalker::WalkFile(evo, false, dump));
    hdRunExpectDecodes(evo);

    // The VOBUs follow each other; the second cell starts with the VOBU of picture 40.
    const std::vector<HDRunNav> navs = hdRunNavs(out.bytes);
    ASSERT_GE(navs.size(), 4u);
    std::map<uint8_t, uint32_t> firstStart;
    for (size_t k = 0; k < navs.size(); ++k) {
        EXPECT_EQ(navs[k].lbn, navs[k].block) << k;
        if (k > 0)
            EXPECT_EQ(navs[k].start, navs[k - 1].end) << k;
        firstStart.emplace(navs[k].cell, navs[k].start);
    }
    ASSERT_EQ(firstStart.size(), 2u) << hdRunNavText(navs);
    EXPECT_EQ(firstStart[2] - firstStart[1], 40u * 3003) << hdRunNavText(navs);
}

TEST(HD_DVDMuxerRun, AnglesInterleaveAndEndWithTheirAudio)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    HDRunClips c;
    ASSERT_TRUE(c.dir.isValid());
    ASSERT_TRUE(c.f.disk->setNTSC(true) && c.f.disk->setDVDStandardVersion(2));
    // 4.8 s of video (several interleaved units per angle); audio as long, or a second longer.
    auto first = c.video("a1.m2v", 144, "testsrc");
    auto second = c.video("a2.m2v", 144, "smptebars");
    auto ac3 = c.tone("tone.ac3", "4.8", "ac3", {"-b:a", "192k"});
    auto pcm = c.tone("tone.aiff", "4.8", "pcm_s16be");
    auto longAC3 = c.tone("long.ac3", "5.8", "ac3", {"-b:a", "192k"});
    auto longPCM = c.tone("long.aiff", "5.8", "pcm_s16be");
    ASSERT_TRUE(first && second && ac3 && pcm && longAC3 && longPCM);
    const int longFrames = hdRunAC3Frames(c.at("long.ac3"));
    ASSERT_GT(longFrames, 180);
    struct Case {
        const char* name;
        size_t angles;
        bool longAudio;
        uint8_t trim;
    };
    const Case cases[] = {
        {"one angle keeps the audio's last second in VOBUs without video", 1, true, 0},
        {"two angles end together with the video, though not asked to trim", 2, true, 0},
        {"two angles, audio as long as the video, trimmed", 2, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string evo = c.at("HV001T01.EVO");
        std::vector<DVDVideoAsset*> videos = {first.get(), second.get()};
        videos.resize(k.angles);
        const std::vector<DVDAudioAsset*> audio = k.longAudio ? std::vector<DVDAudioAsset*>{longAC3.get(), longPCM.get()}
                                                              : std::vector<DVDAudioAsset*>{ac3.get(), pcm.get()};
        const HDRunOutput out = hdRunMux(videos, audio, {0}, evo, k.trim);
        ASSERT_EQ(out.status, kModuleStatusFinished) << std::hex << out.result;
        ASSERT_EQ(out.bytes.size() % 2048, 0u);
        CPacketDump dump;
        EXPECT_TRUE(PackWalker::WalkFile(evo, false, dump));
        // Every angle a player follows decodes, and its addresses lead to its own navigation packs.
        const std::string scratch = c.at("angle.EVO");
        std::vector<int> counts;
        for (const auto& [vob, stream] : hdRunExpectAngles(out.bytes, scratch, k.angles)) {
            std::ofstream(scratch, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), long(stream.size()));
            counts.push_back(hdRunAC3Frames(scratch));
        }
        ASSERT_EQ(counts.size(), k.angles);
        EXPECT_GT(counts[0], 0);
        if (k.angles == 1)
            EXPECT_EQ(counts[0], longFrames);
        else
            EXPECT_EQ(counts[1], counts[0]) << "the angles carry the same audio";
        if (k.angles > 1 && k.longAudio)
            EXPECT_LT(counts[0], longFrames);
    }
}

TEST(HD_DVDMuxerRun, MPEGAudioArrivesWholeAcrossTheVOBUEnds)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    HDRunClips c;
    ASSERT_TRUE(c.dir.isValid());
    ASSERT_TRUE(c.f.disk->setNTSC(true) && c.f.disk->setDVDStandardVersion(2));
    // 4.8 s: ten VOBUs, at each of whose ends a frame of the audio begins a pack.
    auto video = c.video("hd.m2v", 144, "testsrc");
    auto mp2 = c.tone("tone.mp2", "4.8", "mp2", {"-b:a", "192k"});
    ASSERT_TRUE(video && mp2);
    const std::string evo = c.at("HV001T01.EVO");
    const HDRunOutput out = hdRunMux({video.get()}, {mp2.get()}, {0}, evo);
    ASSERT_EQ(out.status, kModuleStatusFinished) << std::hex << out.result;
    CPacketDump dump;
    EXPECT_TRUE(PackWalker::WalkFile(evo, false, dump));
    std::string messages;
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", evo, "-map", "0:v", "-map", "0:a", "-f", "null", "-"},
                                &messages, true),
              0);
    EXPECT_EQ(messages, "");
    // Every frame of the source, and every sample it decodes to, in order.
    const auto frames = [](const std::string& path) {
        std::string text;
        DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "a", "-count_packets", "-show_entries",
                           "stream=codec_name,nb_read_packets", "-of", "csv=p=0", path},
                          &text);
        return text;
    };
    EXPECT_EQ(frames(evo), frames(c.at("tone.mp2")));
    EXPECT_NE(frames(evo).find("mp2,"), std::string::npos) << frames(evo);
    const auto decode = [&](const std::string& path, const char* name) {
        EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:a", "-f", "s16le", c.at(name)}),
                  0);
        std::ifstream in(c.at(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string fromSource = decode(c.at("tone.mp2"), "source.pcm");
    const std::string fromEVO = decode(evo, "evo.pcm");
    EXPECT_GT(fromSource.size(), 4u * 48000 * 4);
    EXPECT_EQ(fromEVO.size(), fromSource.size());
    EXPECT_TRUE(fromEVO == fromSource) << "the decoded samples differ";
}

TEST(HD_DVDMuxerRun, VOBUsStartWhereTheEnginesHDFrontStartsThem)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    HDRunClips c;
    ASSERT_TRUE(c.dir.isValid());
    ASSERT_TRUE(c.f.disk->setNTSC(true) && c.f.disk->setDVDStandardVersion(2));
    auto video = c.video("hd.m2v", 144, "testsrc");
    auto ac3 = c.tone("tone.ac3", "4.8", "ac3", {"-b:a", "192k"});
    ASSERT_TRUE(video && ac3);
    const HDRunOutput copy = hdRunMux({video.get()}, {ac3.get()}, {0, 60}, c.at("copy.EVO"), 1);
    ASSERT_EQ(copy.status, kModuleStatusFinished) << std::hex << copy.result;

    HDMuxEngineTest::Inputs in;
    in.angles = {video};
    in.audio = {ac3};
    in.chapters = {0, 60};
    CHDVobuTable table;
    HDMuxEngineTest::Result front;
    ASSERT_TRUE(HDMuxEngineTest::RunEngine<CHDDVDMuxer>(in, c.at("front.EVO"), table, front));
    ASSERT_EQ(front.status, kModuleStatusFinished) << std::hex << front.error;
    // The front's navigation packs carry their PCI general information at 311.
    std::vector<uint32_t> frontStarts;
    const HDRunBytes frontBytes = hdRunFileBytes(c.at("front.EVO"));
    for (size_t b = 0; b + 2048 <= frontBytes.size(); b += 2048)
        if (hdRunIsNavPack(frontBytes.data() + b))
            frontStarts.push_back(hdRunBE32(frontBytes.data() + b + 311 + 12));
    std::vector<uint32_t> copyStarts;
    for (const HDRunNav& n : hdRunNavs(copy.bytes))
        copyStarts.push_back(n.start);
    ASSERT_GE(copyStarts.size(), 3u);
    ASSERT_GE(frontStarts.size(), 3u);
    // The VOBUs of the video; each front counts from its own initial delay.
    const size_t common = std::min(copyStarts.size(), frontStarts.size());
    EXPECT_GE(common + 1, std::max(copyStarts.size(), frontStarts.size()));
    for (size_t k = 0; k < common; ++k)
        EXPECT_EQ(copyStarts[k] - copyStarts[0], frontStarts[k] - frontStarts[0]) << k;
}
