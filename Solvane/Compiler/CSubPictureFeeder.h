// Feeds the subtitle clips of one track to a running multiplexer as subpicture units, in time order
// and a batch at a time, so the multiplexer always has subpicture data ahead of the video it writes.
// The movie compile makes one feeder per movie, calls DoFeed once before the multiplexer starts and
// again after every status poll, and deletes the feeder when the multiplexer has finished.
//
// Runs on the build thread only; the multiplexer's thread is reached through its locked queue,
// status and pause operations.
#pragma once

#include "Compiler/DVDCompileProject.h"

#include <cstdint>

class CTarnelMuxer;

class CSubPictureFeeder {
public:
    static constexpr uint32_t kMaxStreams = 32;
    // How far the queue is filled before the multiplexer runs, and the clips one call feeds at most.
    static constexpr uint32_t kQueueCeiling = 169;
    static constexpr uint32_t kClipsPerCall = 34;
    static constexpr uint64_t kAllSupplied = 0x7FFFFFFFFFFFFFFFull;
    // A project question that answered nothing for a consistent project.
    static constexpr int32_t kModelErr = int32_t(0xC10C0003);
    static constexpr int32_t kInvalidPtrErr = int32_t(0xC10C0004);

    // selector: -1 feeds every subtitle stream of the track; otherwise the stream selector & 0x1F,
    // only its forced clips unless selector & 0x40.
    CSubPictureFeeder(CTarnelMuxer* muxer, const DVDCompileProject* project, DVDOID track, long selector);
    virtual ~CSubPictureFeeder() = default;
    CSubPictureFeeder(const CSubPictureFeeder&) = delete;
    CSubPictureFeeder& operator=(const CSubPictureFeeder&) = delete;

    void Init(long selector);
    // Feeds while the multiplexer's queue is shorter than keep; 0 or the first failing status.
    int32_t DoFeed(unsigned long keep);
    // The stream whose next clip starts first (the lower index on equal starts), -1 when none has one.
    long FindNextSPIndex();
    int32_t FeedAtSPIndex(unsigned long index);
    // Builds and feeds one unit: property, start, length in frames, start of the stream's next clip,
    // stream index, fade-in and fade-out frames, no-stop flag. A unit that needs a stop command but is
    // shorter than 2 frames is not fed (0).
    int32_t GenerateSubpictureUnit(uint64_t prop, uint64_t start, unsigned long frames, uint64_t nextStart,
                                   unsigned long index, unsigned long fadeIn, unsigned long fadeOut, uint8_t noStop);

    // The end of the track marker that contains the time (its position plus its length); the track's
    // primary length when no marker contains it.
    uint64_t GetLastPossibleSPUTime(uint64_t time) const;
    bool IsButtonHighlight(uint64_t time) const;
    bool IsCellStill(uint64_t time) const;

    void SetCellNumberOffset(uint8_t offset) { mCellNumberOffset = offset; }
    void RequestStop() { mStopRequest = true; }
    bool IsAllFed() const { return mAllFed; }
    bool IsForcedOnly() const { return mForcedOnly; }
    uint64_t LastStartTime() const { return mLastStartTime; }

    // Every nonzero contrast nibble (bits 31-16) of the word scaled by num / den, rounded half up;
    // the colours stay.
    static uint32_t ScaleContrast(uint32_t colorInfo, uint32_t num, uint32_t den);
    // A DVD time (27 MHz) as whole frames of the project's rate, rounded up from 0.51 frame.
    uint32_t FramesOf(uint64_t duration) const;

private:
    DVDOID StreamID(unsigned long index) const;
    uint32_t UsedStreamCount() const;
    // The index among the track's markers of the one that contains the time, -1 when none does.
    int32_t MarkerAt(uint64_t time) const;

    CTarnelMuxer* mMuxer;
    const DVDCompileProject* mProject;
    DVDOID mTrack;
    DVDOID mSingleStream = 0;
    uint32_t mSingleIndex = 0;
    uint32_t mNextClip[kMaxStreams] = {};
    uint64_t mLastStartTime = 0;
    bool mAllFed = false;
    bool mRealTime = false;
    bool mStopRequest = false;
    bool mForcedOnly = false;
    uint8_t mCellNumberOffset = 0;
};
