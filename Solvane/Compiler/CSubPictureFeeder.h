// Feeds the subtitle clips of one track to a running multiplexer as subpicture units, in time order
// and a batch at a time, so the multiplexer always has subpicture data ahead of the video it writes.
// The movie compile makes one feeder per movie, calls DoFeed once before the multiplexer starts and
// again after every status poll, and deletes the feeder when the multiplexer has finished. The clip
// walk, the cuts at cell ends and the fades are CSubPictureClipFeeder's; this class hands DVD-Video
// units (CSPUnit) to the DVD-Video multiplexer.
//
// Runs on the build thread only; the multiplexer's thread is reached through its locked queue,
// status and pause operations.
#pragma once

#include "Compiler/CSubPictureClipFeeder.h"

#include <cstdint>

class CTarnelMuxer;

class CSubPictureFeeder : public CSubPictureClipFeeder {
public:
    // selector: -1 feeds every subtitle stream of the track; otherwise the stream selector & 0x1F,
    // only its forced clips unless selector & 0x40.
    CSubPictureFeeder(CTarnelMuxer* muxer, const DVDCompileProject* project, DVDOID track, long selector);

    // Builds and feeds one unit: property, start, length in frames, start of the stream's next clip,
    // stream index, fade-in and fade-out frames, no-stop flag. A unit that needs a stop command but is
    // shorter than 2 frames is not fed (0).
    int32_t GenerateSubpictureUnit(uint64_t prop, uint64_t start, unsigned long frames, uint64_t nextStart,
                                   unsigned long index, unsigned long fadeIn, unsigned long fadeOut, uint8_t noStop);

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

private:
    CTarnelMuxer* mMuxer;
};
