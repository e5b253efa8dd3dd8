// Runs of the multiplexer engine through its fronts, as the compilers drive it: inputs attached, the
// first subpicture unit fed, Mux, then the caller's poll loop feeding the other units (each announced
// with PauseAt) until the run ends. Shared by the engine's end-to-end tests and its benchmark.
#pragma once

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAsset.h"
#include "HDDVDMuxer/DVDAudioInput.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/DVDPacketizer.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "HDDVDMuxer/MuxIOManager.h"
#include "HDMuxer/HDAuxDataFeed.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace HDMuxEngineTest {

struct SubtitleUnit {
    uint64_t start = 0; // 27 MHz
    std::vector<uint8_t> bytes;
};

struct Inputs {
    std::vector<std::shared_ptr<DVDAsset>> angles; // video of angle 0, 1, ...
    std::vector<std::shared_ptr<DVDAsset>> audio;
    std::deque<uint32_t> chapters = {0};
    std::vector<SubtitleUnit> subtitles;
    bool stopWhileWaiting = false; // Stop once the worker waits for the subtitles
};

struct Result {
    tModuleStatus status = kModuleStatusNone;
    int32_t error = 0;
    std::string reason; // the engine's failure reason
    uint32_t progress = 0;
    bool stopped = false;
    bool sawWaiting = false;
    uint16_t numAngles = 0;
};

inline void FeedUnit(CDVDMuxerBase& mux, const SubtitleUnit& unit)
{
    HDAUX_DATA_FEED_STRUCT feed;
    feed.streamID = 0;
    feed.startPTS = unit.start;
    feed.dataSize = uint32_t(unit.bytes.size());
    feed.dataPtr = const_cast<uint8_t*>(unit.bytes.data());
    feed.cellID = 1;
    mux.FeedSubPicData(&feed);
}

// Writes the output through the front; false only when the set-up was refused.
template <class Front>
bool RunEngine(const Inputs& in, const std::string& path, CHDVobuTable& table, Result& r,
         std::chrono::seconds limit = std::chrono::seconds(180))
{
    CStdFile file(path.c_str(), CStdFile::kModeCreateTruncate);
    if (!file.IsOpen())
        return false;
    {
        Front mux;
        for (size_t a = 0; a < in.angles.size(); ++a)
            if (mux.AttachVideoInput(in.angles[a], 0, 0, 0, uint16_t(a)) != 0)
                return false;
        for (size_t n = 0; n < in.audio.size(); ++n) {
            if (mux.AttachAudioInput(in.audio[n], 0, 0, 0, uint16_t(n)) != 0)
                return false;
            // The compiler numbers each audio stream within its format.
            mux.SetAudioPacketStreamID(
                dynamic_cast<CDVDAudioInput*>(mux.GetPacketizer()->GetIOManager()->AudioInputs().GetStream(uint16_t(n))));
        }
        if (mux.AttachVobuTable(&table) != 0 || mux.AttachOutputFile(&file, 0) != 0)
            return false;
        mux.m_ChapterFrameList = in.chapters;
        size_t next = 0;
        if (next < in.subtitles.size()) {
            FeedUnit(mux, in.subtitles[next++]);
            mux.PauseAt(next < in.subtitles.size() ? in.subtitles[next].start : CDVDMuxerBase::kNoPauseTime);
        }
        r.numAngles = mux.GetNumAngles();
        mux.Mux(nullptr, 0, 1);
        const auto until = std::chrono::steady_clock::now() + limit;
        bool stopSent = false;
        for (;;) {
            r.status = mux.GetStatus();
            if (r.status == kModuleStatusWaitingForSubPic) {
                r.sawWaiting = true;
                if (in.stopWhileWaiting && !stopSent) {
                    mux.Stop();
                    stopSent = true;
                }
            }
            if (r.status == kModuleStatusFinished || r.status == kModuleStatusFailed)
                break;
            if (std::chrono::steady_clock::now() > until) {
                mux.Stop();
                mux.WaitForIdleMode();
                r.status = mux.GetStatus();
                break;
            }
            if (!in.stopWhileWaiting && next < in.subtitles.size()) {
                FeedUnit(mux, in.subtitles[next++]);
                mux.PauseAt(next < in.subtitles.size() ? in.subtitles[next].start : CDVDMuxerBase::kNoPauseTime);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        r.error = mux.GetLastError();
        r.reason = mux.GetFailureReason().toStdString();
        r.progress = mux.GetProgress();
        r.stopped = mux.WasLastRunStopped();
    }
    file.Close();
    return true;
}

} // namespace HDMuxEngineTest
