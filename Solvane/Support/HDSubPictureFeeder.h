// Feeds the subtitle clips of one HD DVD movie to the running multiplexer engine (CDVDMuxerBase), in
// time order over all used subtitle streams, so that the engine's subpicture queue stays ahead of the
// video it packs. The HD DVD compiler makes one feeder per movie with the engine, its mapper and the
// track, calls DoFeed(10) before it starts the engine and again after every status poll, and deletes
// the feeder when the engine is done. A track of HD resolution gets HD units (CHDSPUnit), any other
// track DVD-Video units (CSPUnit); each goes to the engine in an HDAUX_DATA_FEED_STRUCT.
//
// The clip walk (order, cuts at cell ends, short clips, fades, stop rule, pacing) is
// CSubPictureClipFeeder's, shared with the DVD-Video compiler's feeder. What differs here: the engine,
// a clip's frames counted at the track's own rate for the one-frame rule, clips that begin before the
// clip fed last are never chosen, the start offset of a real-time start, and the pull mode
// (GetNextSPU), which builds the units into records for the caller instead of feeding an engine, and
// the graphic units of button-highlight markers on HD tracks (GenerateGraphicUnit).
//
// The engine's pause point follows the feed: each clip's start as it is fed, the next clip's start when
// a call leaves clips (so that the engine waits for it rather than passing it), none after the last
// clip. An engine waiting for data is fed whatever its queue holds; a unit's failure ends the engine's
// feed with that failure.
//
// Runs on the build thread only; the engine is reached through its own locked feed operations.
#pragma once

#include "Compiler/CSubPictureClipFeeder.h"

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

class CDVDMuxerBase;
class CGRUAssembler;
class CHDDVDMapper;
struct GRUButtonFacts;

// What a graphic unit takes of the project, for a marker's buttons here and for an HD menu's buttons
// (CHDDVDMenuCompiler::GenerateGRU).
namespace GRUProjectFacts {
// The colour word, the three colour sets of the highlight information and the palette's 16 colours
// (black without a palette).
void SetColours(CGRUAssembler& gru, const DVDCompileProject& project, uint32_t colorInfo, DVDOID highlightInfo,
                DVDOID palette);
// The button's rectangle (empty for an invisible button), colour set, auto action and the layout ids of
// its neighbours.
void ButtonFacts(const DVDCompileProject& project, DVDOID button, GRUButtonFacts& facts);
} // namespace GRUProjectFacts

// One unit of the pull mode. The bytes belong to the caller, who releases them with free().
struct HD_SPU_DATA_FEED_STRUCT {
    uint8_t streamIndex = 0;
    uint64_t startPTS = 0;      // 27 MHz
    uint64_t nextClipStart = 0; // start of the stream's next clip, 0 when there is none
    uint32_t dataSize = 0;
    uint8_t* dataPtr = nullptr;
    uint8_t reserved = 0;
    uint32_t cellID = 0;        // 1-based cell of the unit's start
    uint32_t clipIndex = 0;     // the clip's index within its stream
};

class CHDSubPictureFeeder : public CSubPictureClipFeeder {
public:
    // A unit whose picture cannot be coded or whose commands the unit refuses.
    static constexpr int32_t kSubPicErr = int32_t(0xC103000F);
    static constexpr int32_t kEOFErr = int32_t(0xC1010001);

    // selection: -1 feeds every used subtitle stream of the track and all clips; otherwise the stream
    // selection & 0x1F, all its clips with selection & 0x40, else only its forced clips.
    CHDSubPictureFeeder(CDVDMuxerBase* muxer, CHDDVDMapper* mapper, DVDOID track, long selection);
    // The pull mode: no engine; GetNextSPU hands out the units.
    CHDSubPictureFeeder(const DVDCompileProject* project, DVDOID track, long selection);
    ~CHDSubPictureFeeder() override;

    // Pull mode: the next unit in time order into the record; EOF_ERR when no stream has a clip left,
    // or a unit's failure. A null record is logged and the unit built and released.
    int32_t GetNextSPU(HD_SPU_DATA_FEED_STRUCT* record);
    // Starts feeding at the clip that holds the time (or, in a gap, at the clip after it) when the
    // engine has nothing queued and one stream is fed; no pre-filling afterwards.
    void SetRealtimeStartOffset(uint64_t time);

    // Build and hand over one unit (HD or DVD-Video layout); 0, or the unit's failure. A unit that
    // needs a stop but is shorter than two frames is not fed (0).
    int32_t GenerateHDSubpictureUnit(DVDOID prop, uint64_t start, uint32_t frames, uint64_t nextStart,
                                     uint32_t index, uint32_t fadeIn, uint32_t fadeOut, bool noStop);
    int32_t GenerateSubpictureUnit(DVDOID prop, uint64_t start, uint32_t frames, uint64_t nextStart, uint32_t index,
                                   uint32_t fadeIn, uint32_t fadeOut, bool noStop);
    // The graphic unit of the button-highlight cell marker at the start time: its buttons (geometry,
    // colour set, neighbours and navigation command), the display time of the marker's region, the
    // subtitle's colours with the marker's highlight colour sets on the track's palette, and the
    // subtitle picture placed on the full frame; handed to the engine's FeedGRUData (without an engine
    // it is built and left). 0, or an error (logged with the clip) for a marker that cannot be read or
    // a unit that cannot be built; nothing is fed then. An HD unit at a button-highlight marker brings
    // the marker's graphic unit first, once per marker.
    int32_t GenerateGraphicUnit(DVDOID prop, uint64_t start, uint32_t index);

    // The exact rate of the track's frame rate (24, 25, 30 / 1.001, 30, 50, 60 / 1.001, 60; any other
    // rate counts as 30 / 1.001).
    double TrackFrameRate() const;
    // Reset at construction; nothing raises it (the compiler reports a marker crossing when it is not 0).
    uint32_t GetMarkerCrossCount() const { return mMarkerCrossCount; }

protected:
    bool HasMultiplexer() const override { return mMuxer != nullptr; }
    uint32_t QueuedUnits() override;
    bool IsMultiplexing() override;
    void PauseMultiplexerAt(uint64_t time) override;
    void SetQueueThreshold(uint16_t threshold) override;
    bool IsMultiplexerWaiting() override;
    void FeedFailed(int32_t status) override;
    uint32_t ClipFrames(uint64_t duration) const override;
    int32_t BuildUnit(DVDOID prop, uint64_t start, uint32_t frames, uint64_t nextStart, uint32_t index,
                      uint32_t fadeIn, uint32_t fadeOut, bool noStop) override;

private:
    template <class Unit>
    int32_t GenerateUnit(uint32_t lines, DVDOID prop, uint64_t start, uint32_t frames, uint64_t nextStart,
                         uint32_t index, uint32_t fadeIn, uint32_t fadeOut, bool noStop);
    // Hands the serialised unit to the engine, or queues it for the pull mode (taking the bytes).
    int32_t DeliverUnit(std::vector<uint8_t>& bytes, uint64_t start, uint64_t nextStart, uint32_t index,
                        uint32_t cell);

    CDVDMuxerBase* mMuxer = nullptr;
    CHDDVDMapper* mMapper = nullptr;
    std::set<DVDOID> mGraphicUnitMarkers; // markers whose graphic unit has been fed
    uint32_t mMarkerCrossCount = 0;
    bool mPullMode = false;
    std::deque<HD_SPU_DATA_FEED_STRUCT> mPulled; // pull mode: built units not yet handed out
};
