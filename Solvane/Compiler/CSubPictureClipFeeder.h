// The clip walk that both subtitle feeders share (the DVD-Video compiler's CSubPictureFeeder and the
// HD DVD compiler's CHDSubPictureFeeder): the subtitle clips of one track taken in time order over all
// its used streams (the lower stream first on equal starts), each clip cut at the end of the marker
// region that holds it (one unit per cell), short clips doubled or joined to the next, the fades and
// the stop rule, and the paced feeding that keeps a multiplexer's subpicture queue ahead of the video
// it packs. What a feeder adds is its multiplexer (queue size, status, pause point, threshold), how it
// counts a clip's frames and how it builds and hands over one unit.
//
// Runs on the build thread only; a multiplexer is reached through its own locked operations.
#pragma once

#include "Compiler/DVDCompileProject.h"
#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"

#include <cstdint>
#include <optional>
#include <vector>

class CSubPictureClipFeeder {
public:
    static constexpr uint32_t kMaxStreams = 32;
    // How far the queue is filled before the multiplexer runs, and the clips one call feeds at most.
    static constexpr uint32_t kQueueCeiling = 169;
    static constexpr uint32_t kClipsPerCall = 34;
    static constexpr uint64_t kAllSupplied = 0x7FFFFFFFFFFFFFFFull;
    // A project question that answered nothing for a consistent project.
    static constexpr int32_t kModelErr = int32_t(0xC10C0003);
    static constexpr int32_t kInvalidPtrErr = int32_t(0xC10C0004);

    virtual ~CSubPictureClipFeeder() = default;
    CSubPictureClipFeeder(const CSubPictureClipFeeder&) = delete;
    CSubPictureClipFeeder& operator=(const CSubPictureClipFeeder&) = delete;

    // selector: -1 feeds every subtitle stream of the track; otherwise the stream selector & 0x1F,
    // only its forced clips unless selector & 0x40.
    void Init(long selector);
    // Feeds while the multiplexer's queue is shorter than keep (and, before it runs, up to 170 queued
    // units; whatever its queue holds while it waits for subpicture data); at most ClipsPerCall()
    // clips a call (34 unless the feeder prepares more ahead).
    // 0 or the first failing status.
    int32_t DoFeed(unsigned long keep);
    // The stream whose next clip starts first (the lower index on equal starts), -1 when none has one.
    long FindNextSPIndex();
    // Feeds the stream's next clip, one unit per cell it covers, and moves the stream on; a unit's
    // failure is answered and the stream stays at the clip.
    int32_t FeedAtSPIndex(unsigned long index);

    // The end of the track marker that contains the time (its position plus its length); the track's
    // primary length when no marker contains it.
    uint64_t GetLastPossibleSPUTime(uint64_t time) const;
    bool IsButtonHighlight(uint64_t time) const;
    bool IsCellStill(uint64_t time) const;

    void SetCellNumberOffset(uint8_t offset) { mCellNumberOffset = offset; }
    void RequestStop() { mStopRequest = true; }
    bool IsAllFed() const { return mAllFed; }
    // The queued units below which the multiplexer holds a picture for more (five a used stream, set
    // by Init).
    uint32_t QueueThreshold() const { return mQueueThreshold; }
    bool IsForcedOnly() const { return mForcedOnly; }
    uint64_t LastStartTime() const { return mLastStartTime; }

    // Every nonzero contrast nibble (bits 31-16) of the word scaled by num / den, rounded half up;
    // the colours stay.
    static uint32_t ScaleContrast(uint32_t colorInfo, uint32_t num, uint32_t den);
    // A DVD time (27 MHz) as whole frames of the project's rate, rounded up from 0.51 frame.
    uint32_t FramesOf(uint64_t duration) const;
    // The frames of the disc's standard a duration (27 MHz) lasts, rounded as the feed counts them.
    static uint32_t FramesAt(bool ntsc, uint64_t duration);
    // The size in bytes of the unit a subtitle clip of `frames` pictures becomes, its picture coded
    // from the source as the feed codes it, its fades and forced start counted; 0 when no unit can be
    // made of it (the feed names that subtitle when it reaches it). Reads nothing of the project.
    static uint32_t MeasureUnit(const SubtitlePictureSource& source, bool ntsc, uint32_t frames);

protected:
    CSubPictureClipFeeder(const DVDCompileProject* project, DVDOID track, const char* sourceName);

    // ---- The multiplexer (none: every question answers as for an idle, empty one) ----
    virtual bool HasMultiplexer() const = 0;
    virtual uint32_t QueuedUnits() = 0;
    virtual bool IsMultiplexing() = 0;
    virtual void PauseMultiplexerAt(uint64_t time) = 0;
    virtual void SetQueueThreshold(uint16_t threshold) = 0;
    // Whether the multiplexer holds its run until more subpicture data comes.
    virtual bool IsMultiplexerWaiting() { return false; }
    // A unit failed: the feed ends with that status.
    virtual void FeedFailed(int32_t /*status*/) {}
    // The clip's length in frames, for the one-frame rule.
    virtual uint32_t ClipFrames(uint64_t duration) const { return FramesOf(duration); }
    // Builds and hands over one unit: property, start, length in frames, start of the stream's next
    // clip, stream index, fade-in and fade-out frames, no-stop flag.
    virtual int32_t BuildUnit(DVDOID prop, uint64_t start, uint32_t frames, uint64_t nextStart, uint32_t index,
                              uint32_t fadeIn, uint32_t fadeOut, bool noStop) = 0;

    // Logs the failed model question (with the track and the clip being fed) and answers kModelErr.
    int32_t ModelFault(const char* text) const;
    DVDOID StreamID(unsigned long index) const;
    uint32_t UsedStreamCount() const;
    // The cell marker that holds a unit's start: its index among the track's cells and its id.
    int32_t CellMarkerAt(uint64_t start, int32_t& index, DVDOID& marker) const;
    // Whether the cell at that index (as CellMarkerAt answers it) shows buttons over its video.
    bool IsCellButtonHighlight(int32_t index) const;
    // Run-length codes the property's picture into the coder: the cropped picture at its offsets.
    // kModelErr (logged with the clip) for a picture that is missing or cannot be converted, or the
    // coder's failure; nothing is left for a unit to use then.
    int32_t CodePicture(DVDOID prop, CSubPicRLEncoder& coder) const;

    // A picture run-length coded from a source, as CodePicture codes it, and kept for the units of
    // its clip: the coded fields, the area and the field addresses. status is 0, kModelErr or the
    // coder's failure, with `fault` naming the step that failed (for the log).
    struct CodedPicture {
        int32_t status = 0;
        const char* fault = nullptr;
        std::vector<uint8_t> encoded;
        uint32_t xStart = 0, yStart = 0, xEnd = 0, yEnd = 0;
        uint32_t topField = 0, bottomField = 0;

        const uint8_t* encodedData() const { return encoded.data(); }
        uint32_t encodedSize() const { return uint32_t(encoded.size()); }
        uint32_t areaXStart() const { return xStart; }
        uint32_t areaYStart() const { return yStart; }
        uint32_t areaXEnd() const { return xEnd; }
        uint32_t areaYEnd() const { return yEnd; }
        uint32_t topFieldOffset() const { return topField; }
        uint32_t bottomFieldOffset() const { return bottomField; }
    };
    // Draws the source's picture and codes it for a frame of frameHeight lines. Reads nothing of
    // the project and logs nothing, so it runs on any thread.
    static CodedPicture CodeSource(const SubtitlePictureSource& source, uint32_t frameHeight);
    // The imported picture coded for a display at (x, y).
    static CodedPicture Coded(CSubPicRLEncoder& coder, uint32_t firstRow, uint32_t x, uint32_t y);
    // The build log's line naming the subtitle (its title, stream, time and picture file) whose unit
    // failed with a unit's or coder's status; nothing for other failures.
    void ReportUnitFailure(int32_t status, DVDOID prop, uint32_t index, uint64_t time) const;
    // Logs a coded picture's failure as CodePicture does and answers its status.
    int32_t PictureFault(const CodedPicture& picture) const;

    // Called as a feed begins and once it has fed what it feeds: a feeder that prepares units ahead
    // of the walk starts on the next ones there.
    virtual void PrepareAhead() {}
    // Called before the walk feeds a stream's clip (by the clip's index in the stream): a feeder
    // that prepares units ahead and has not prepared this one starts on it and the next ones.
    virtual void WillFeedClip(uint32_t /*index*/, uint32_t /*clip*/) {}
    // The clips one call feeds at most.
    virtual uint32_t ClipsPerCall() const { return kClipsPerCall; }
    // What the walk reads of a stream's clip (by the clip's index in the stream), when the feeder
    // read it ahead; none (the default) asks the project.
    using ClipFacts = SubtitleClipFacts;
    virtual const ClipFacts* KnownClip(uint32_t /*index*/, uint32_t /*clip*/) const { return nullptr; }
    bool IsNTSC() const;
    // The stream at an index and its clip count, as the walk reads them (asked once).
    DVDOID StreamAt(uint32_t index) { return Cursor(index).stream; }
    uint32_t StreamClipCount(uint32_t index) { return Cursor(index).clips; }

    // The commands of one unit (CSPUnit or CHDSPUnit): at frame 0 the colour and contrast (with the
    // fade-in's first step), the area, the field addresses and a start (forced for forced display or
    // a button highlight); the fade steps when both fades fit the unit; the stop at the last frame
    // unless noStop. Answers 0 with `drop` set for a unit that needs a stop but is shorter than two
    // frames, else 0 or the unit's failure.
    template <class Unit, class Coder>
    static uint32_t AddUnitCommands(Unit& unit, const Coder& coder, uint32_t colorInfo, uint32_t frames,
                                    uint32_t fadeIn, uint32_t fadeOut, bool forcedStart, bool noStop, bool& drop);

    const DVDCompileProject* mProject;
    DVDOID mTrack;
    const char* mSourceName;
    DVDOID mSingleStream = 0;
    uint32_t mQueueThreshold = 5;
    uint32_t mSingleIndex = 0;
    uint32_t mNextClip[kMaxStreams] = {};
    uint64_t mLastStartTime = 0;
    DVDOID mCurrentClip = 0;
    bool mAllFed = false;
    bool mRealTime = false; // a start offset is set: no pre-filling
    bool mStopRequest = false;
    bool mForcedOnly = false;
    // A clip that starts before the clip fed last is never chosen (HD feeder).
    bool mSkipEarlierClips = false;
    // A call that leaves clips unfed makes the next clip's start the pause point, so that the
    // multiplexer does not pass it before the next call feeds it (HD feeder).
    bool mAnnounceNextClip = false;
    uint8_t mCellNumberOffset = 0;

private:
    // DoFeed's walk, between the two calls of PrepareAhead.
    int32_t Feed(unsigned long keep);
    // What the feed asks of the track's markers, read once: every question is a hop to the main
    // thread, and a unit asked it of every marker (a hundred hops a subtitle with 99 chapters). The
    // markers do not change while the multiplexer runs (the build repairs them before).
    struct MarkerFacts {
        uint64_t position;
        uint64_t length;
        bool highlight;
        bool still;
    };
    const std::vector<MarkerFacts>& Markers() const;
    mutable std::optional<std::vector<MarkerFacts>> mMarkers;
    // The track's cell markers, read once in the same way: finding a unit's cell asked for the whole
    // cell list and every cell's position, and then the cell's highlight, for every unit.
    struct CellFacts {
        DVDOID marker;
        uint64_t position;
        bool highlight;
    };
    const std::vector<CellFacts>& Cells() const;
    mutable std::optional<std::vector<CellFacts>> mCells;
    // Likewise each stream's id and clip count, and the start of its next clip (asked again only when
    // the stream moves on): finding the next clip asked four questions of each of 32 streams for
    // every unit. Init forgets them all.
    struct StreamCursor {
        bool known = false;
        DVDOID stream = 0;
        uint32_t clips = 0;
        uint32_t startOf = ~0u; // the clip index whose start is `start`
        uint64_t start = 0;
    };
    StreamCursor& Cursor(uint32_t index);
    StreamCursor mCursors[kMaxStreams];
    mutable std::optional<uint32_t> mUsedStreams;
    mutable std::optional<bool> mNTSC;
    mutable std::optional<uint64_t> mPrimaryLength;
    uint64_t PrimaryLength() const;
    // The index among the track's markers of the one that contains the time, -1 when none does.
    int32_t MarkerAt(uint64_t time) const;
    // The pause point at the next clip's start, or none (and all fed) when no clip is left.
    void AnnounceNextClip();
};

template <class Unit, class Coder>
uint32_t CSubPictureClipFeeder::AddUnitCommands(Unit& unit, const Coder& coder, uint32_t colorInfo,
                                                uint32_t frames, uint32_t fadeIn, uint32_t fadeOut, bool forcedStart,
                                                bool noStop, bool& drop)
{
    drop = false;
    uint32_t status = unit.SetPixelData(coder.encodedData(), coder.encodedSize());
    status |= unit.AddColorContrastCmd(0, fadeIn > 0 ? ScaleContrast(colorInfo, 1, fadeIn) : colorInfo);
    const _RECT area{int32_t(coder.areaXStart()), int32_t(coder.areaYStart()), int32_t(coder.areaXEnd()),
                     int32_t(coder.areaYEnd())};
    status |= unit.AddSetAreaCmd(0, area);
    status |= unit.AddDisplayAddressCmd(0, coder.topFieldOffset(), coder.bottomFieldOffset());
    status |= forcedStart ? unit.AddForcedStartCmd(0) : unit.AddStartCmd(0);
    if (fadeIn + fadeOut < frames) {
        for (uint32_t i = 1; i < fadeIn; ++i)
            status |= unit.AddColorContrastCmd(i, ScaleContrast(colorInfo, i + 1, fadeIn));
        for (uint32_t j = frames - fadeOut; j < frames; ++j)
            status |= unit.AddColorContrastCmd(j, ScaleContrast(colorInfo, frames - 1 - j, fadeOut));
    }
    if (!noStop) {
        if (frames < 2) {
            drop = true;
            return 0;
        }
        status |= unit.AddStopCmd(frames - 1);
    }
    return status;
}
