// Feeds the subtitle clips of one track to a running multiplexer as subpicture units, in time order
// and a batch at a time, so the multiplexer always has subpicture data ahead of the video it writes.
// The movie compile makes one feeder per movie, calls DoFeed once before the multiplexer starts and
// again after every status poll, and deletes the feeder when the multiplexer has finished. The clip
// walk, the cuts at cell ends and the fades are CSubPictureClipFeeder's; this class hands DVD-Video
// units (CSPUnit) to the DVD-Video multiplexer.
//
// Drawing and coding a subtitle's picture is most of a unit's cost, so the feeder prepares the
// pictures of the next clips of every stream ahead of the walk, on a few threads of its own: what a
// picture is drawn from is read from the project for all of them in one read (the model stays with
// the main thread), and the workers draw and code from those copies. The walk itself, the order of
// the units and every byte of them stay as they are; a unit whose picture is not ready waits for it,
// and a clip that was not prepared (forced-only feeding) is coded on the build thread as before.
//
// Runs on the build thread only; the multiplexer's thread is reached through its locked queue,
// status and pause operations.
#pragma once

#include "Compiler/CSubPictureClipFeeder.h"

#include <cstdint>
#include <future>
#include <memory>
#include <unordered_map>

class CTarnelMuxer;
class QThreadPool;

class CSubPictureFeeder : public CSubPictureClipFeeder {
public:
    // Clips of each stream prepared ahead of the walk, and the threads that prepare them at most.
    static constexpr uint32_t kClipsAheadPerStream = 16;
    static constexpr int kMaxPictureThreads = 8;

    // selector: -1 feeds every subtitle stream of the track; otherwise the stream selector & 0x1F,
    // only its forced clips unless selector & 0x40.
    CSubPictureFeeder(CTarnelMuxer* muxer, const DVDCompileProject* project, DVDOID track, long selector);
    // Waits for the pictures being prepared; those not begun are dropped.
    ~CSubPictureFeeder() override;

    // Builds and feeds one unit: property, start, length in frames, start of the stream's next clip,
    // stream index, fade-in and fade-out frames, no-stop flag. A unit that needs a stop command but is
    // shorter than 2 frames is not fed (0).
    int32_t GenerateSubpictureUnit(uint64_t prop, uint64_t start, unsigned long frames, uint64_t nextStart,
                                   unsigned long index, unsigned long fadeIn, unsigned long fadeOut, uint8_t noStop);

    // Clips whose pictures were prepared ahead so far (for the tests).
    uint64_t PreparedClips() const { return mPreparedClips; }

protected:
    bool HasMultiplexer() const override { return mMuxer != nullptr; }
    uint32_t QueuedUnits() override;
    bool IsMultiplexing() override;
    void PauseMultiplexerAt(uint64_t time) override;
    void SetQueueThreshold(uint16_t threshold) override;
    int32_t BuildUnit(DVDOID prop, uint64_t start, uint32_t frames, uint64_t nextStart, uint32_t index,
                      uint32_t fadeIn, uint32_t fadeOut, bool noStop) override
    {
        return GenerateSubpictureUnit(prop, start, frames, nextStart, index, fadeIn, fadeOut, uint8_t(noStop));
    }
    void PrepareAhead() override;
    void WillFeedClip(uint32_t index, uint32_t clip) override;
    // Half of what is prepared ahead of the walk (34 at least), so that a call feeds prepared clips.
    uint32_t ClipsPerCall() const override;
    const ClipFacts* KnownClip(uint32_t index, uint32_t clip) const override;

private:
    // A clip's picture being prepared (or prepared), with what the walk and the clip's units read
    // of the clip and its property.
    struct Prepared {
        uint32_t stream = 0;
        uint32_t clip = 0;
        ClipFacts facts;
        uint32_t colorInfo = 0;
        std::shared_future<CodedPicture> picture;
    };
    static uint64_t Key(uint32_t stream, uint32_t clip) { return uint64_t(stream) << 32 | clip; }

    CTarnelMuxer* mMuxer;
    std::unique_ptr<QThreadPool> mPool;
    // By stream index and clip index; a clip's entry goes once the walk has moved past the clip.
    std::unordered_map<uint64_t, Prepared> mPrepared;
    // Per stream, the first clip not yet asked for.
    uint32_t mAskedUpTo[kMaxStreams] = {};
    uint64_t mPreparedClips = 0;
};
