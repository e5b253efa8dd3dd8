// The HD subtitle feeder against a recording engine: fades, the order of several streams, clips cut at
// cell ends, short clips, forced-only feeding, the pacing of the feed calls, a real-time start, the
// pull mode and missing project data. Units of an HD track are read back in the HD layout, those of
// other tracks in the DVD-Video layout.
#include "CompilerTestSupport.h"
#include "SubPictureFeederTestSupport.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/RLEncoder/CGRUAssembler.h"
#include "DVDUtils/RLEncoder/CHDSPUnit.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDDVDMuxer/DVDMuxerBase.h"
#include "HDMuxer/HDAuxDataFeed.h"
#include "Support/HDSubPictureFeeder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using CompilerTest::addTrack;
using namespace SubPictureFeederTest;

namespace {

constexpr uint64_t kSec = 27027000ull; // NTSC second in DVD time
constexpr uint64_t kFrame = 900900ull; // NTSC frame

struct FedUnit {
    uint32_t stream = 0;
    uint64_t time = 0;
    uint32_t cell = 0;
    std::vector<uint8_t> bytes;
    std::vector<Sequence> sequences;
};

// An engine that runs no worker: it records every fed unit and pause point; the queue is what was
// fed less what a test marks as consumed.
class RecordingEngine : public CDVDMuxerBase {
public:
    explicit RecordingEngine(bool hd) : mHD(hd) {}
    int32_t FeedSubPicData(HDAUX_DATA_FEED_STRUCT* feed) override
    {
        FedUnit unit;
        unit.stream = feed->streamID;
        unit.time = feed->startPTS;
        unit.cell = feed->cellID;
        unit.bytes.assign(feed->dataPtr, feed->dataPtr + feed->dataSize);
        unit.sequences = decodeSequences(unit.bytes, mHD);
        units.push_back(unit);
        return 0;
    }
    int32_t FeedGRUData(HDAUX_DATA_FEED_STRUCT* feed) override
    {
        FedUnit unit;
        unit.stream = feed->streamID;
        unit.time = feed->startPTS;
        unit.cell = feed->cellID;
        unit.bytes.assign(feed->dataPtr, feed->dataPtr + feed->dataSize);
        graphicUnits.push_back(unit);
        return 0;
    }
    uint32_t QuerySubPicDataFeedQSize() override { return uint32_t(units.size()) - consumed; }
    void PauseAt(uint64_t time) override { pauses.push_back(time); }
    void SetSubtitleQThreshold(uint16_t threshold) override { this->threshold = threshold; }

    std::vector<FedUnit> units;
    std::vector<FedUnit> graphicUnits;
    std::vector<uint64_t> pauses;
    uint32_t consumed = 0;
    uint16_t threshold = 0;

private:
    bool mHD;
};

// A project with one track (cells every `spacing`), of HD resolution (1920 x 1080 at 29.97) or not.
struct Movie {
    DVDCompileProjectInMemory project;
    DVDOID track = 0;
    CHDDVDMapper mapper;

    Movie(bool hd, uint32_t cells, uint64_t spacing)
    {
        track = addTrack(project, cells, 1, spacing);
        if (hd) {
            project.objects[track].hd = true;
            project.facts(track).trackSpec =
                std::make_shared<DVDTrackSpec>(1920, 1080, 1, 30000.0 / 1001.0, 0,
                                               std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
        }
        mapper.BuildMap(&project, 0, 1);
    }
};

uint16_t frameTime(uint32_t frame)
{
    CHDSPUnit unit(1);
    return uint16_t(unit.FrameToStartTime(frame));
}

// The contrast word of each frame that has a sequence, and the frame of the stop command (-1: none).
struct Shown {
    std::map<uint16_t, int32_t> contrast;
    int32_t stopTime = -1;
};

Shown shown(const FedUnit& unit)
{
    Shown s;
    for (const Sequence& seq : unit.sequences) {
        if (seq.contrast >= 0)
            s.contrast[seq.startTime] = seq.contrast;
        if (seq.has(kStop))
            s.stopTime = seq.startTime;
    }
    return s;
}

} // namespace

TEST(HDSubPictureFeeder, FadesOfATenFrameUnitInBothLayouts)
{
    struct Case {
        const char* name;
        uint32_t fadeIn, fadeOut;
        std::map<uint32_t, int32_t> contrast; // by frame
    };
    const Case cases[] = {
        {"fade-in 4, fade-out 4", 4, 4,
         {{0, 0x4444}, {1, 0x8888}, {2, 0xBBBB}, {3, 0xFFFF}, {6, 0xBBBB}, {7, 0x8888}, {8, 0x4444}, {9, 0x0000}}},
        // Fades that do not both fit leave out every step; frame 0 still carries 1/5 of the contrast.
        {"fade-in 5, fade-out 5", 5, 5, {{0, 0x3333}}},
        {"no fades", 0, 0, {{0, 0xFFFF}}},
    };
    for (const bool hd : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hd ? " HD" : " SD"));
            Movie movie(hd, 1, 30 * kSec);
            movie.project.addSubtitleClip(movie.track, 0, 10 * kSec, 10 * kFrame, prop(c.fadeIn, c.fadeOut));
            RecordingEngine engine(hd);
            CHDSubPictureFeeder feeder(&engine, &movie.mapper, movie.track, -1);
            ASSERT_EQ(feeder.DoFeed(10), 0);
            ASSERT_EQ(engine.units.size(), 1u);
            // The HD layout starts with 0x0000 and a 32-bit size.
            EXPECT_EQ(engine.units[0].bytes[0] == 0 && engine.units[0].bytes[1] == 0, hd);
            const Shown s = shown(engine.units[0]);
            std::map<uint16_t, int32_t> expected;
            for (const auto& [frame, word] : c.contrast)
                expected[frameTime(frame)] = word;
            EXPECT_EQ(s.contrast, expected);
            EXPECT_EQ(s.stopTime, frameTime(9));
        }
}

TEST(HDSubPictureFeeder, StreamsInStartOrderAndClipsCutAtCellEnds)
{
    Movie movie(true, 2, 5 * kSec); // cells at 0 s and 5 s
    movie.project.addSubtitleClip(movie.track, 1, 1 * kSec, kSec, prop());
    movie.project.addSubtitleClip(movie.track, 0, 1 * kSec, kSec, prop());
    movie.project.addSubtitleClip(movie.track, 0, 4 * kSec, 2 * kSec, prop(5, 5)); // over the cell end
    RecordingEngine engine(true);
    CHDSubPictureFeeder feeder(&engine, &movie.mapper, movie.track, -1);
    EXPECT_EQ(engine.threshold, 10); // 5 per used stream
    feeder.SetCellNumberOffset(2);
    ASSERT_EQ(feeder.DoFeed(10), 0);
    ASSERT_EQ(engine.units.size(), 4u);
    // Equal starts: the lower stream first.
    EXPECT_EQ(engine.units[0].stream, 0u);
    EXPECT_EQ(engine.units[1].stream, 1u);
    EXPECT_EQ(engine.units[0].time, engine.units[1].time);
    // The cut clip: a unit per cell, the fade-in on the first (which has no stop), the fade-out on the
    // second.
    const FedUnit& first = engine.units[2];
    const FedUnit& second = engine.units[3];
    EXPECT_EQ(first.time, 4 * kSec);
    EXPECT_EQ(second.time, 5 * kSec);
    EXPECT_EQ(first.cell, 3u); // cell 1 + offset 2
    EXPECT_EQ(second.cell, 4u);
    const Shown a = shown(first), b = shown(second);
    EXPECT_EQ(a.stopTime, -1);
    EXPECT_EQ(a.contrast.begin()->second, 0x3333);
    EXPECT_EQ(a.contrast.size(), 5u); // frames 0 .. 4
    EXPECT_EQ(b.contrast.begin()->second, 0xFFFF);
    EXPECT_EQ(b.contrast.size(), 6u); // frame 0 and 25 .. 29
    EXPECT_EQ(b.contrast.rbegin()->second, 0x0000);
    EXPECT_EQ(b.stopTime, frameTime(29));
    EXPECT_EQ(engine.pauses,
              (std::vector<uint64_t>{kSec, kSec, 4 * kSec, CSubPictureClipFeeder::kAllSupplied}));
}

TEST(HDSubPictureFeeder, OneFrameClipsAndForcedOnlyFeeding)
{
    struct Case {
        const char* name;
        uint64_t start;
        uint64_t nextAfter; // a second clip this long after the first's start (0: none)
        size_t units;       // of the first clip
        int32_t stopTime;   // of the first clip's unit
    };
    const Case cases[] = {
        // Followed directly: fed for its one frame without a stop.
        {"directly followed", 10 * kSec, kFrame, 1, -1},
        // Room after it: shown for two frames, the stop at frame 1.
        {"room after", 10 * kSec, 0, 1, frameTime(1)},
        // No room to double it and nothing to join: dropped.
        {"at the track's end", 30 * kSec - kFrame - kFrame / 2, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie movie(true, 1, 30 * kSec);
        movie.project.addSubtitleClip(movie.track, 0, c.start, kFrame, prop());
        if (c.nextAfter)
            movie.project.addSubtitleClip(movie.track, 0, c.start + c.nextAfter, 10 * kFrame, prop());
        RecordingEngine engine(true);
        CHDSubPictureFeeder feeder(&engine, &movie.mapper, movie.track, -1);
        ASSERT_EQ(feeder.DoFeed(10), 0);
        EXPECT_TRUE(feeder.IsAllFed());
        ASSERT_EQ(engine.units.size(), c.units + (c.nextAfter ? 1 : 0));
        if (c.units) {
            EXPECT_EQ(shown(engine.units[0]).stopTime, c.stopTime);
        }
    }

    // Forced only (stream 1 without bit 0x40): the unforced clip moves the stream on unfed.
    Movie movie(true, 1, 30 * kSec);
    movie.project.addSubtitleClip(movie.track, 0, kSec, kSec, prop());
    movie.project.addSubtitleClip(movie.track, 1, 2 * kSec, kSec, prop());
    movie.project.addSubtitleClip(movie.track, 1, 4 * kSec, kSec, prop(0, 0, true));
    RecordingEngine engine(true);
    CHDSubPictureFeeder feeder(&engine, &movie.mapper, movie.track, 1);
    EXPECT_EQ(engine.threshold, 5);
    ASSERT_EQ(feeder.DoFeed(10), 0);
    ASSERT_EQ(engine.units.size(), 1u);
    EXPECT_EQ(engine.units[0].time, 4 * kSec);
    EXPECT_EQ(engine.units[0].stream, 1u);
    EXPECT_TRUE(engine.units[0].sequences.front().has(kForcedStart));
}

TEST(HDSubPictureFeeder, PacingBeforeAndWhileTheEngineRuns)
{
    Movie movie(true, 1, 500 * kSec);
    for (uint32_t i = 0; i < 100; ++i) {
        movie.project.addSubtitleClip(movie.track, 0, (2 * i + 1) * kSec, kSec / 2, prop());
        movie.project.addSubtitleClip(movie.track, 1, (2 * i + 1) * kSec + kSec / 2, kSec / 4, prop());
    }
    RecordingEngine engine(true);
    CHDSubPictureFeeder feeder(&engine, &movie.mapper, movie.track, -1);
    EXPECT_EQ(engine.threshold, 10);
    // Before the engine runs: 34 units a call, up to 170 queued.
    for (const size_t total : {34u, 68u, 102u, 136u, 170u, 170u}) {
        ASSERT_EQ(feeder.DoFeed(10), 0);
        EXPECT_EQ(engine.units.size(), total);
    }
    // Running: only topped up to the minimum. A call that leaves clips makes the next clip's start the
    // pause point, and the next call feeds that clip first.
    engine.SetStatus(kModuleStatusRunning);
    engine.consumed = 165;
    ASSERT_EQ(feeder.DoFeed(10), 0);
    EXPECT_EQ(engine.units.size(), 175u);
    const uint64_t announced = engine.pauses.back();
    EXPECT_GT(announced, engine.units.back().time);
    engine.consumed = 175;
    ASSERT_EQ(feeder.DoFeed(1), 0);
    ASSERT_EQ(engine.units.size(), 176u);
    EXPECT_EQ(engine.units.back().time, announced);
    // An engine that waits for subpicture data is fed however long its queue (here the 170 of the
    // pre-fill limit, which stops a call for an engine that does not wait).
    engine.SetStatus(kModuleStatusWaitingForSubPic);
    engine.consumed = 6;
    ASSERT_EQ(feeder.DoFeed(10), 0);
    EXPECT_EQ(engine.units.size(), 200u);
    EXPECT_TRUE(feeder.IsAllFed());
    while (!feeder.IsAllFed()) {
        ASSERT_EQ(feeder.DoFeed(10), 0);
        engine.consumed = uint32_t(engine.units.size());
    }
    EXPECT_EQ(engine.units.size(), 200u);
    EXPECT_EQ(engine.pauses.back(), CSubPictureClipFeeder::kAllSupplied);
    for (size_t i = 1; i < engine.units.size(); ++i)
        EXPECT_LT(engine.units[i - 1].time, engine.units[i].time);
    // Every later call: nothing, no pause point.
    const size_t pauses = engine.pauses.size();
    EXPECT_EQ(feeder.DoFeed(10), 0);
    EXPECT_EQ(engine.units.size(), 200u);
    EXPECT_EQ(engine.pauses.size(), pauses);
}

TEST(HDSubPictureFeeder, ARealTimeStartBeginsAtTheClipHoldingTheTime)
{
    struct Case {
        const char* name;
        uint64_t offset;
        uint64_t firstFed;
    };
    const Case cases[] = {
        {"inside a clip", 4 * kSec + kSec / 2, 4 * kSec},
        {"between clips", 3 * kSec + kSec / 2, 4 * kSec},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie movie(true, 1, 30 * kSec);
        for (uint32_t i = 0; i < 6; ++i)
            movie.project.addSubtitleClip(movie.track, 0, 2 * i * kSec, kSec, prop());
        RecordingEngine engine(true);
        CHDSubPictureFeeder feeder(&engine, &movie.mapper, movie.track, -1);
        feeder.SetRealtimeStartOffset(c.offset);
        // No pre-filling once a start offset is set: the queue is brought to the minimum only.
        ASSERT_EQ(feeder.DoFeed(2), 0);
        ASSERT_EQ(engine.units.size(), 2u);
        EXPECT_EQ(engine.units[0].time, c.firstFed);
    }

    // Two used streams: the offset is not taken.
    Movie movie(true, 1, 30 * kSec);
    movie.project.addSubtitleClip(movie.track, 0, kSec, kSec, prop());
    movie.project.addSubtitleClip(movie.track, 1, 5 * kSec, kSec, prop());
    RecordingEngine engine(true);
    CHDSubPictureFeeder feeder(&engine, &movie.mapper, movie.track, -1);
    feeder.SetRealtimeStartOffset(5 * kSec);
    ASSERT_EQ(feeder.DoFeed(1), 0);
    EXPECT_EQ(engine.units.size(), 2u);
    EXPECT_EQ(engine.units[0].time, kSec);
}

TEST(HDSubPictureFeeder, PullModeHandsOutEveryUnitThenEndOfData)
{
    Movie movie(true, 2, 5 * kSec);
    movie.project.addSubtitleClip(movie.track, 0, 1 * kSec, kSec, prop());
    movie.project.addSubtitleClip(movie.track, 1, 2 * kSec, kSec, prop(0, 0, false));
    movie.project.addSubtitleClip(movie.track, 0, 4 * kSec, 2 * kSec, prop()); // two cells
    CHDSubPictureFeeder feeder(&movie.project, movie.track, -1);
    std::vector<HD_SPU_DATA_FEED_STRUCT> pulled;
    HD_SPU_DATA_FEED_STRUCT record;
    while (feeder.GetNextSPU(&record) == 0)
        pulled.push_back(record);
    EXPECT_EQ(feeder.GetNextSPU(&record), CHDSubPictureFeeder::kEOFErr);
    ASSERT_EQ(pulled.size(), 4u);
    const uint64_t times[] = {1 * kSec, 2 * kSec, 4 * kSec, 5 * kSec};
    const uint32_t streams[] = {0, 1, 0, 0};
    const uint32_t cells[] = {1, 1, 1, 2};
    const uint32_t clips[] = {0, 0, 1, 1};
    const uint64_t nextStarts[] = {4 * kSec, 0, 0, 0};
    for (size_t i = 0; i < pulled.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pulled[i].startPTS, times[i]);
        EXPECT_EQ(pulled[i].streamIndex, streams[i]);
        EXPECT_EQ(pulled[i].cellID, cells[i]);
        EXPECT_EQ(pulled[i].clipIndex, clips[i]);
        EXPECT_EQ(pulled[i].nextClipStart, nextStarts[i]);
        const std::vector<uint8_t> bytes(pulled[i].dataPtr, pulled[i].dataPtr + pulled[i].dataSize);
        EXPECT_FALSE(decodeSequences(bytes, true).empty());
        std::free(pulled[i].dataPtr);
    }

    // A null record: the unit is built and released (the leak check would see it otherwise).
    CHDSubPictureFeeder again(&movie.project, movie.track, -1);
    EXPECT_EQ(again.GetNextSPU(nullptr), 0);
    ASSERT_EQ(again.GetNextSPU(&record), 0);
    EXPECT_EQ(record.startPTS, 2 * kSec);
    std::free(record.dataPtr);
}

TEST(HDSubPictureFeeder, MissingProjectDataIsAnErrorAndFeedsNothing)
{
    struct Case {
        const char* name;
        void (*spoil)(DVDCompileProjectInMemory&, DVDOID clipProp);
    };
    const Case cases[] = {
        {"no subtitle property",
         [](DVDCompileProjectInMemory& p, DVDOID) {
             for (auto& [clip, place] : p.clipPlaces)
                 place.subtitleProp = 0;
         }},
        {"no picture", [](DVDCompileProjectInMemory& p, DVDOID prop) { p.subtitleProps[prop].image = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie movie(true, 1, 30 * kSec);
        const DVDOID clipProp = movie.project.addSubtitleClip(movie.track, 0, kSec, kSec, prop());
        c.spoil(movie.project, clipProp);
        RecordingEngine engine(true);
        CHDSubPictureFeeder feeder(&engine, &movie.mapper, movie.track, -1);
        EXPECT_EQ(feeder.DoFeed(10), CSubPictureClipFeeder::kModelErr);
        EXPECT_TRUE(engine.units.empty());
        // The stream stays at the clip: the next call meets the same error.
        EXPECT_EQ(feeder.DoFeed(10), CSubPictureClipFeeder::kModelErr);
        EXPECT_FALSE(feeder.IsAllFed());
    }
}

namespace {

uint32_t hdFeederBE32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// An HD track of three 10-second cells in a title set with a menu; cell 1 carries three buttons over
// the video: to chapter 3 of its own title, to the menu, and one without a target that only sets
// streams. Subtitle clips: two in cell 1, one in cell 2.
struct HighlightMovie {
    DVDCompileProjectInMemory project;
    CHDDVDMapper mapper;
    DVDOID menu = 0, track = 0;
    std::vector<DVDOID> markers, buttons;

    explicit HighlightMovie(bool hd)
    {
        menu = CompilerTest::addMenus(project, 1)[0];
        track = addTrack(project, 3, 1, 10 * kSec);
        project.addTitleSet({track}, {menu});
        if (hd) {
            project.objects[track].hd = true;
            project.facts(track).trackSpec =
                std::make_shared<DVDTrackSpec>(1920, 1080, 1, 30000.0 / 1001.0, 0,
                                               std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
        }
        markers = project.object(track)->markers;
        const auto newButton = [&](DVDOID target, DVDStreamSettingWord setting) {
            DVDCompileProjectInMemory::Object button;
            button.classID = eDVDButton_CLASSID;
            button.target = target;
            button.systemSetting = setting;
            return project.add(button);
        };
        buttons = {newButton(markers[2], {}), newButton(menu, {}), newButton(0, DVDStreamSettingWord(0x4041))};
        project.object(markers[0])->buttonIDs = buttons;
        DVDCompileProjectInMemory::MarkerHighlight h;
        h.info = project.add({});
        h.buttonOffset = 2;
        h.numPadButtons = 2;
        project.markerHighlights[markers[0]] = h;
        for (size_t i = 0; i < buttons.size(); ++i) {
            DVDCompileProjectInMemory::MovieButton b;
            b.bounds[0] = 100 + 200 * double(i);
            b.bounds[1] = 900;
            b.bounds[2] = 120;
            b.bounds[3] = 60;
            b.group = uint32_t(i % 3);
            b.autoAction = i == 1;
            b.layoutID = int32_t(i);
            b.right = i + 1 < buttons.size() ? buttons[i + 1] : 0;
            project.movieButtons[buttons[i]] = b;
        }
        project.addSubtitleClip(track, 0, 1 * kSec, 30 * kFrame, prop());
        project.addSubtitleClip(track, 0, 4 * kSec, 30 * kFrame, prop());
        project.addSubtitleClip(track, 0, 12 * kSec, 30 * kFrame, prop());
        EXPECT_EQ(mapper.BuildMap(&project, 1, 0), 0u);
    }
};

uint64_t hdFeederCommandWord(const HD_NAV_CMD& c)
{
    uint64_t word = 0;
    for (const uint8_t b : c)
        word = word << 8 | b;
    return word;
}

} // namespace

TEST(HDSubPictureFeeder, AButtonHighlightMarkerBringsItsGraphicUnitOnce)
{
    HighlightMovie movie(true);
    RecordingEngine engine(true);
    CHDSubPictureFeeder feeder(&engine, &movie.mapper, movie.track, -1);
    ASSERT_EQ(feeder.DoFeed(10), 0);
    EXPECT_EQ(engine.units.size(), 3u);
    // One graphic unit for the highlight cell, though two clips show in it; none for the plain cell.
    ASSERT_EQ(engine.graphicUnits.size(), 1u);
    const FedUnit& gru = engine.graphicUnits[0];
    EXPECT_EQ(gru.stream, 0u);
    EXPECT_EQ(gru.time, 0u); // the marker's position
    EXPECT_EQ(gru.cell, 1u);
    const std::vector<uint8_t>& b = gru.bytes;
    ASSERT_GT(b.size(), size_t(GRUnit::kHeaderSize + GRUnit::kBodyFixedSize + 3 * GRUnit::kButtonRecordSize));
    EXPECT_EQ(hdFeederBE32(b, 2), b.size());
    const size_t body = GRUnit::kHeaderSize;
    EXPECT_EQ(hdFeederBE32(b, body), 0u);                                  // start, 90 kHz
    EXPECT_EQ(hdFeederBE32(b, body + 4), uint32_t(10 * kSec / 300));      // the cell's end
    EXPECT_EQ(b[body + 12], 2u);                                            // button offset
    EXPECT_EQ(b[body + 13], 3u);                                            // buttons
    EXPECT_EQ(b[body + 14], 2u);                                            // selectable by number
    EXPECT_EQ(b[body + 16], 0u);                                            // forced select
    EXPECT_EQ(b[body + 17], 0u);                                            // forced activate

    // The buttons' records: auto action, neighbours (own number for none) and commands in disc order.
    const uint16_t title = movie.mapper.GetTitleIndex(movie.track);
    HD_NAV_CMD link{}, call{}, streams{};
    uint16_t kind = 0, number = 0, element = 0;
    DVDStreamSettingWord setting;
    ASSERT_TRUE(movie.mapper.GetButtonTarget(movie.buttons[0], kind, number, element, setting));
    CHDPGCI::SetCmdType30(link, uint16_t(element + 1), 0);
    CHDPGCI::SetCmdType13(call, uint16_t(movie.mapper.GetVMGMMovieButtonPGC(title, 0, 1) + 1), 1);
    CHDPGCI::SetSystemCmdType(streams, 0x4041);
    const uint64_t commands[3] = {hdFeederCommandWord(link), hdFeederCommandWord(call), hdFeederCommandWord(streams)};
    EXPECT_NE(commands[0], commands[1]);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const size_t record = body + GRUnit::kBodyFixedSize + GRUnit::kButtonRecordSize * i;
        EXPECT_EQ(b[record] & 0x40, i == 1 ? 0x40 : 0);
        EXPECT_EQ(b[record + 7], uint8_t(i + 1 < 3 ? i + 2 : i + 1)); // right neighbour's number
        EXPECT_EQ(b[record + 4], uint8_t(i + 1));                     // no upper neighbour: its own
        uint64_t command = 0;
        for (int k = 0; k < 8; ++k)
            command = command << 8 | b[record + 8 + size_t(k)];
        EXPECT_EQ(command, commands[i]);
    }

    // The graphic is the subtitle picture at its place on the full frame: its white bar (pixels 4-33 by
    // 2-9 of the picture at 100, 400) has level 0, the transparent rest level 3; button 0's rectangle
    // (100-219 by 900-959) carries its colour set 0, button 1's (300-419) set 1 (level + 4 x set).
    const uint32_t graphicAt = hdFeederBE32(b, 10);
    ASSERT_LT(graphicAt, b.size());
    std::vector<uint8_t> pixels(1920u * 1080u, 0xEE);
    RGBImageInfo info;
    info.width = 1920;
    info.height = 1080;
    info.bitsPerPixel = 8;
    info.bytesPerPixel = 1;
    info.rowBytes = 1920;
    info.pixels = pixels.data();
    info.dataSize = uint32_t(pixels.size());
    CRLDecoder decoder;
    ASSERT_EQ(decoder.DoDecode(b.data() + graphicAt, uint32_t(b.size() - graphicAt), 8, &info, true, false), 0);
    const auto at = [&](uint32_t x, uint32_t y) { return pixels[size_t(y) * 1920 + x]; };
    EXPECT_EQ(at(110, 405), 0u);
    EXPECT_EQ(at(102, 401), 3u);
    EXPECT_EQ(at(1000, 100), 3u);
    EXPECT_EQ(at(150, 930), 3u);
    EXPECT_EQ(at(350, 930), 3u + 4u);

    // Graphic units are HD structures: an SD track's highlight cell has none, nor has the pull mode.
    HighlightMovie sd(false);
    RecordingEngine sdEngine(false);
    CHDSubPictureFeeder sdFeeder(&sdEngine, &sd.mapper, sd.track, -1);
    ASSERT_EQ(sdFeeder.DoFeed(10), 0);
    EXPECT_EQ(sdEngine.units.size(), 3u);
    EXPECT_TRUE(sdEngine.graphicUnits.empty());
    CHDSubPictureFeeder pull(&movie.project, movie.track, -1);
    HD_SPU_DATA_FEED_STRUCT record;
    ASSERT_EQ(pull.GetNextSPU(&record), 0);
    std::free(record.dataPtr);
}

TEST(HDSubPictureFeeder, AGraphicUnitThatCannotBeBuiltFailsTheUnitAndFeedsNothing)
{
    // More buttons than a graphic unit holds.
    HighlightMovie movie(true);
    std::vector<DVDOID>& ids = movie.project.object(movie.markers[0])->buttonIDs;
    while (ids.size() <= GRUnit::kMaxButtons)
        ids.push_back(movie.buttons[2]);
    RecordingEngine engine(true);
    CHDSubPictureFeeder feeder(&engine, &movie.mapper, movie.track, -1);
    EXPECT_EQ(feeder.DoFeed(10), int32_t(GRUnit::kTooManyButtons));
    EXPECT_TRUE(engine.units.empty());
    EXPECT_TRUE(engine.graphicUnits.empty());
}

