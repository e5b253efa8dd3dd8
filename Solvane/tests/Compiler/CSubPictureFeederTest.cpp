// The subpicture feeder: the order in which clips of several streams reach the multiplexer, clips
// cut at cell ends, short clips, fades, still cells, forced-only feeding and the batch limits. A
// recording multiplexer keeps every fed unit; the units are read back command by command.
#include "CompilerTestSupport.h"
#include "SubPictureFeederTestSupport.h"

#include "Compiler/CSubPictureFeeder.h"
#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "Muxer/DVDMuxer.h"

#include <gtest/gtest.h>

using CompilerTest::addTrack;
using namespace SubPictureFeederTest;

namespace {

constexpr uint64_t kSec = 27027000ull; // NTSC second in DVD time
constexpr uint64_t kFrame = 900900ull; // NTSC frame

struct FedUnit {
    uint32_t stream = 0;
    uint64_t time = 0;
    uint32_t cell = 0;
    std::vector<Sequence> sequences;
};

class RecordingMuxer : public CTarnelMuxer {
public:
    int32_t FeedSubPicData(AUX_DATA_FEED_STRUCT* s) override
    {
        FedUnit unit;
        unit.stream = s->streamNum;
        unit.time = s->time;
        unit.cell = s->programNum;
        unit.sequences = decodeSequences(std::vector<uint8_t>(s->data, s->data + s->dataSize));
        units.push_back(unit);
        return 0;
    }
    tModuleStatus GetStatus() override { return status; }
    uint32_t QuerySubPicDataFeedQSize() override { return uint32_t(units.size()) - consumed; }
    void PauseAt(uint64_t pos) override { pauses.push_back(pos); }
    uint16_t SetSubtitleQThreshold(uint16_t t) override { return threshold = t; }

    std::vector<FedUnit> units;
    std::vector<uint64_t> pauses;
    uint32_t consumed = 0;
    uint16_t threshold = 0;
    tModuleStatus status = kModuleStatusNone;
};

// The start time field of a frame.
uint16_t frameTime(uint32_t frame)
{
    CSPUnit unit(1);
    return uint16_t(unit.FrameToStartTime(frame));
}

} // namespace

TEST(SubPictureFeeder, ClipsOfSeveralStreamsAreFedInStartOrder)
{
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 1, 1, 30 * kSec);
    project.addSubtitleClip(track, 0, 10 * kSec, kSec, prop());
    project.addSubtitleClip(track, 0, 20 * kSec, kSec, prop());
    project.addSubtitleClip(track, 1, 15 * kSec, kSec, prop());

    RecordingMuxer muxer;
    CSubPictureFeeder feeder(&muxer, &project, track, -1);
    EXPECT_EQ(muxer.threshold, 10); // 5 per used stream
    ASSERT_EQ(feeder.DoFeed(5), 0);
    ASSERT_EQ(muxer.units.size(), 3u);
    const uint64_t times[] = {10 * kSec, 15 * kSec, 20 * kSec};
    const uint32_t streams[] = {0, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(muxer.units[i].time, times[i]);
        EXPECT_EQ(muxer.units[i].stream, streams[i]);
        EXPECT_EQ(muxer.units[i].cell, 1u);
    }
    // Each clip announces its time; the end says that nothing more comes.
    EXPECT_EQ(muxer.pauses, (std::vector<uint64_t>{10 * kSec, 15 * kSec, 20 * kSec, CSubPictureFeeder::kAllSupplied}));
    EXPECT_TRUE(feeder.IsAllFed());
    EXPECT_EQ(feeder.DoFeed(5), 0);
    EXPECT_EQ(muxer.units.size(), 3u);
}

TEST(SubPictureFeeder, AClipOverACellEndBecomesTwoUnitsOfTheirOwnCells)
{
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 2, 1, 5 * kSec); // cells at 0 s and 5 s, 10 s long
    project.addSubtitleClip(track, 0, 4 * kSec, 2 * kSec, prop(5, 5));

    RecordingMuxer muxer;
    CSubPictureFeeder feeder(&muxer, &project, track, -1);
    feeder.SetCellNumberOffset(2);
    ASSERT_EQ(feeder.DoFeed(5), 0);
    ASSERT_EQ(muxer.units.size(), 2u);
    const FedUnit& first = muxer.units[0];
    const FedUnit& second = muxer.units[1];
    EXPECT_EQ(first.time, 4 * kSec);
    EXPECT_EQ(second.time, 5 * kSec);
    EXPECT_EQ(first.cell, 3u); // cell 1 + offset 2
    EXPECT_EQ(second.cell, 4u);

    // First piece (30 frames): fades in, no fade-out, no stop.
    EXPECT_EQ(first.sequences.front().contrast, 0x3333); // 15 / 5 at frame 0
    EXPECT_TRUE(first.sequences.front().has(kStart));
    for (const Sequence& s : first.sequences)
        EXPECT_FALSE(s.has(kStop));
    EXPECT_EQ(first.sequences.size(), 5u); // frames 0 .. 4
    EXPECT_EQ(first.sequences.back().startTime, frameTime(4));
    EXPECT_EQ(first.sequences.back().contrast, 0xFFFF);

    // Second piece (30 frames): no fade-in, fades out, stops at its last frame.
    EXPECT_EQ(second.sequences.front().contrast, 0xFFFF);
    EXPECT_EQ(second.sequences.size(), 6u); // frame 0, frames 25 .. 29 (the last with the stop)
    EXPECT_EQ(second.sequences[1].startTime, frameTime(25));
    EXPECT_EQ(second.sequences[1].contrast, 0xCCCC); // 4/5 of 15, half up
    EXPECT_EQ(second.sequences.back().startTime, frameTime(29));
    EXPECT_EQ(second.sequences.back().contrast, 0x0000);
    EXPECT_TRUE(second.sequences.back().has(kStop));
}

TEST(SubPictureFeeder, ShortClipsStillCellsAndFades)
{
    struct Case {
        const char* name;
        uint64_t duration;     // of the first clip
        uint64_t nextAfter;    // start of a second clip after the first's start (0: none)
        uint32_t fadeIn, fadeOut;
        bool stillCell;
        size_t fedUnits;       // units of the first clip
        bool stop;             // the first unit has a stop command
        uint32_t stopFrame;
        int32_t contrastAtStart;
        size_t sequences;
    };
    const Case cases[] = {
        // One frame, the next clip one frame later: shown for two frames, joined without a stop.
        {"one frame before a one-frame gap", kFrame, 2 * kFrame, 0, 0, false, 1, false, 0, 0xFFFF, 1},
        // Fades longer than the clip: none at all, but frame 0 still shows 1/10 of the contrast.
        {"fades longer than the clip", 15 * kFrame, 0, 10, 10, false, 1, true, 14, 0x2222, 2},
        {"still cell", 15 * kFrame, 0, 0, 0, true, 1, false, 0, 0xFFFF, 1},
        // One frame that needs a stop and cannot be doubled (the track ends): not fed.
        {"one frame at the track's end", kFrame, 0, 0, 0, false, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DVDCompileProjectInMemory project;
        const uint64_t length = c.fedUnits == 0 ? 10 * kSec : 30 * kSec;
        const DVDOID track = addTrack(project, 1, 1, length);
        const uint64_t start = c.fedUnits == 0 ? length - kFrame - kFrame / 2 : 10 * kSec;
        project.addSubtitleClip(track, 0, start, c.duration, prop(c.fadeIn, c.fadeOut));
        if (c.nextAfter)
            project.addSubtitleClip(track, 0, start + c.nextAfter, 10 * kFrame, prop());
        if (c.stillCell)
            project.markerStillTimes[project.getTrackMarkerArray(track)[0]] = kSec;

        RecordingMuxer muxer;
        CSubPictureFeeder feeder(&muxer, &project, track, -1);
        ASSERT_EQ(feeder.DoFeed(5), 0);
        EXPECT_TRUE(feeder.IsAllFed());
        const size_t expected = c.fedUnits + (c.nextAfter ? 1 : 0);
        ASSERT_EQ(muxer.units.size(), expected);
        if (c.fedUnits == 0)
            continue;
        const FedUnit& unit = muxer.units[0];
        EXPECT_EQ(unit.sequences.size(), c.sequences);
        EXPECT_EQ(unit.sequences.front().contrast, c.contrastAtStart);
        bool stop = false;
        for (const Sequence& s : unit.sequences)
            if (s.has(kStop)) {
                stop = true;
                EXPECT_EQ(s.startTime, frameTime(c.stopFrame));
            }
        EXPECT_EQ(stop, c.stop);
    }
}

TEST(SubPictureFeeder, ASingleStreamFeedsOnlyForcedClipsUnlessAskedForAll)
{
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 1, 1, 30 * kSec);
    project.addSubtitleClip(track, 0, kSec, kSec, prop());
    project.addSubtitleClip(track, 1, 2 * kSec, kSec, prop());
    project.addSubtitleClip(track, 1, 4 * kSec, kSec, prop(0, 0, true));

    for (const long selector : {1L, 0x41L}) {
        SCOPED_TRACE(selector);
        RecordingMuxer muxer;
        CSubPictureFeeder feeder(&muxer, &project, track, selector);
        EXPECT_EQ(muxer.threshold, 5);
        EXPECT_EQ(feeder.IsForcedOnly(), selector == 1);
        ASSERT_EQ(feeder.DoFeed(5), 0);
        ASSERT_EQ(muxer.units.size(), selector == 1 ? 1u : 2u);
        EXPECT_EQ(muxer.units.back().time, 4 * kSec);
        EXPECT_EQ(muxer.units.back().stream, 1u);
        EXPECT_TRUE(muxer.units.back().sequences.front().has(kForcedStart));
        if (selector != 1) {
            EXPECT_TRUE(muxer.units.front().sequences.front().has(kStart));
        }
    }
}

TEST(SubPictureFeeder, FeedsInBatchesAndOnlyTopsUpWhileTheMultiplexerRuns)
{
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 1, 1, 100 * kSec);
    for (uint32_t i = 0; i < 40; ++i)
        project.addSubtitleClip(track, 0, i * 2 * kSec, kSec, prop());

    RecordingMuxer muxer;
    CSubPictureFeeder feeder(&muxer, &project, track, -1);
    ASSERT_EQ(feeder.DoFeed(5), 0);
    EXPECT_EQ(muxer.units.size(), 34u); // one call's clips before the multiplexer runs
    EXPECT_FALSE(feeder.IsAllFed());

    // Running with a long enough queue: nothing is fed; once it drains, the queue is topped up to 5.
    muxer.status = kModuleStatusRunning;
    ASSERT_EQ(feeder.DoFeed(5), 0);
    EXPECT_EQ(muxer.units.size(), 34u);
    muxer.consumed = 32;
    ASSERT_EQ(feeder.DoFeed(5), 0);
    EXPECT_EQ(muxer.units.size(), 37u);
    muxer.consumed = 37;
    ASSERT_EQ(feeder.DoFeed(5), 0);
    EXPECT_EQ(muxer.units.size(), 40u);
    EXPECT_TRUE(feeder.IsAllFed());
    EXPECT_EQ(muxer.pauses.back(), CSubPictureFeeder::kAllSupplied);
}

TEST(SubPictureFeeder, AStopRequestEndsTheFeedAndReleasesTheMultiplexer)
{
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 1, 1, 100 * kSec);
    for (uint32_t i = 0; i < 5; ++i)
        project.addSubtitleClip(track, 0, i * 2 * kSec, kSec, prop());
    RecordingMuxer muxer;
    CSubPictureFeeder feeder(&muxer, &project, track, -1);
    feeder.RequestStop();
    ASSERT_EQ(feeder.DoFeed(5), 0);
    EXPECT_EQ(muxer.units.size(), 1u);
    EXPECT_EQ(muxer.pauses.back(), CSubPictureFeeder::kAllSupplied);
}

TEST(SubPictureFeeder, AClipWithoutAPictureIsAnErrorNotAnEmptyUnit)
{
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 1, 1, 30 * kSec);
    DVDCompileProjectInMemory::SubtitleProp bare = prop();
    bare.image = nullptr;
    project.addSubtitleClip(track, 0, kSec, kSec, bare);
    RecordingMuxer muxer;
    CSubPictureFeeder feeder(&muxer, &project, track, -1);
    EXPECT_EQ(feeder.DoFeed(5), CSubPictureFeeder::kModelErr);
    EXPECT_TRUE(muxer.units.empty());
}

TEST(SubPictureFeeder, APictureThatFailsEndsTheFeedAfterTheUnitsBeforeIt)
{
    // The pictures are coded ahead on other threads; the units still reach the multiplexer in order
    // and the first failure is the feed's answer, with nothing after it fed.
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 1, 1, 30 * kSec);
    DVDCompileProjectInMemory::SubtitleProp bare = prop();
    bare.image = nullptr;
    for (uint32_t i = 0; i < 6; ++i)
        project.addSubtitleClip(track, i % 2, (1 + 2 * i) * kSec, kSec, i == 4 ? bare : prop());
    RecordingMuxer muxer;
    CSubPictureFeeder feeder(&muxer, &project, track, -1);
    EXPECT_EQ(feeder.DoFeed(100), CSubPictureFeeder::kModelErr);
    EXPECT_EQ(feeder.PreparedClips(), 6u);
    ASSERT_EQ(muxer.units.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(muxer.units[i].time, (1 + 2 * i) * kSec);
        EXPECT_EQ(muxer.units[i].stream, i % 2);
    }
    EXPECT_FALSE(feeder.IsAllFed());
}

TEST(SubPictureFeeder, ContrastScalingTouchesOnlyNonzeroContrastNibbles)
{
    struct Row {
        uint32_t word, num, den, expected;
    };
    const Row rows[] = {
        {0xFFFF0123, 1, 10, 0x22220123}, // 1.5 rounds up to 2
        {0xF0A00123, 1, 2, 0x80500123},  // zero nibbles stay zero, 7.5 -> 8, 5 -> 5
        {0xFFFF4567, 0, 5, 0x00004567},  // the last fade-out frame
        {0x12340000, 3, 3, 0x12340000},
        {0xFFFF0000, 1, 0, 0xFFFF0000},  // no fade: unchanged
    };
    for (const Row& r : rows)
        EXPECT_EQ(CSubPictureFeeder::ScaleContrast(r.word, r.num, r.den), r.expected) << std::hex << r.word;
}
