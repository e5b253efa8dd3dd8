// The subtitle feeder over the open project: the pictures it codes ahead of the walk on threads of
// its own, from what the project answered in one read, are the pictures each unit would get by
// asking the project for it on the main thread, byte for byte. Text subtitles need the fonts, so
// this runs with the window tests.
#include "../Compiler/CompilerTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/Tracks/TrackTestSupport.h"

#include "Compiler/CSubPictureFeeder.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "Muxer/DVDMuxer.h"

#include <QImage>
#include <algorithm>
#include <vector>

using CompilerTest::onWorker;

namespace {

// A real NTSC disc's track with cell markers at 4, 7 and 10 s and, in its first subtitle stream, a
// picture-only subtitle of its own look from 2 to 5 s and a text subtitle of the default look from
// 8 to 9 s.
struct SubtitledTrack {
    SubtitledTrack() : f(true)
    {
        DVDStreamInterface streams(*f.project);
        DVDSubtitlePropInterface looks(*f.project);
        stream = f.track->getSubtitleStream(0)->getID();
        const DVDOID first = streams.newStreamClipAt(stream, 0, 2 * f.second, 3 * f.second);
        const DVDOID second = streams.newStreamClipAt(stream, 0, 8 * f.second, 1 * f.second);
        Platform::EndOfTurnQueue::instance().drain();
        DVDClipInterface clips(*f.project);
        const DVDOID firstProp = clips.getClipSubtitlePropID(first);
        secondProp = clips.getClipSubtitlePropID(second);
        QImage bitmap(40, 20, QImage::Format_ARGB32);
        bitmap.fill(Qt::black);
        const QString bitmapPath = f.dir.filePath(QStringLiteral("subtitle.png"));
        EXPECT_TRUE(bitmap.save(bitmapPath));
        looks.setSubPropBitmapFileName(firstProp, bitmapPath);
        looks.setSubPropImageOffset(firstProp, QPointF(30, 400));
        looks.setSubPropForcedDisplay(firstProp, true);
        looks.setSubPropFadeIn(firstProp, 4);
        looks.setSubPropFadeOut(firstProp, 6);
        const BColorInfo word = 0x1234FF00u;
        looks.setSubPropColorInfo(firstProp, &word);
        for (const uint64_t at : {uint64_t(4), uint64_t(7), uint64_t(10)})
            f.addMarker(at * f.second, track_test::kCellOnly);
        Platform::EndOfTurnQueue::instance().drain();
    }

    track_test::InterfaceFixture f;
    DVDOID stream = 0, secondProp = 0;
};

// Keeps every unit fed, byte for byte, as a multiplexer that is not running yet.
class UnitBytesMuxer : public CTarnelMuxer {
public:
    int32_t FeedSubPicData(AUX_DATA_FEED_STRUCT* s) override
    {
        units.push_back({s->streamNum, s->time, s->programNum, std::vector<uint8_t>(s->data, s->data + s->dataSize)});
        return 0;
    }
    tModuleStatus GetStatus() override { return kModuleStatusNone; }
    uint32_t QuerySubPicDataFeedQSize() override { return uint32_t(units.size()); }
    void PauseAt(uint64_t) override {}

    struct Unit {
        uint32_t stream;
        uint64_t time;
        uint32_t cell;
        std::vector<uint8_t> bytes;
        bool operator==(const Unit&) const = default;
    };
    std::vector<Unit> units;
};

// The feeder as it was before pictures were prepared ahead: each unit asks the project for its
// picture, drawn on the main thread.
class PictureByUnitFeeder : public CSubPictureFeeder {
public:
    using CSubPictureFeeder::CSubPictureFeeder;

protected:
    void PrepareAhead() override {}
};

std::vector<UnitBytesMuxer::Unit> feedAll(CSubPictureFeeder& feeder, UnitBytesMuxer& muxer)
{
    for (int guard = 0; guard < 100 && !feeder.IsAllFed(); ++guard)
        EXPECT_EQ(feeder.DoFeed(1000), 0);
    EXPECT_TRUE(feeder.IsAllFed());
    return muxer.units;
}

} // namespace

TEST(SubtitleUnitsAhead, UnitsCodedAheadOnWorkersAreTheUnitsCodedOneByOne)
{
    // Text subtitles of several looks (one in a font no machine has, which falls back as it does
    // on the main thread), the picture-only one, and one that crosses a cell end, in two streams.
    SubtitledTrack made;
    const DVDOID track = made.f.track->getID();
    const uint64_t second = made.f.second;
    DVDStreamInterface streams(*made.f.project);
    DVDSubtitlePropInterface looks(*made.f.project);
    DVDClipInterface clips(*made.f.project);
    const DVDOID other = made.f.track->getSubtitleStream(1)->getID();
    const struct {
        DVDOID stream;
        uint64_t start, length;
        const char* text;
        const char* font;
        int32_t align;
    } texts[] = {
        {made.stream, 5 * second + second / 2, second / 2, "Two lines\nof text", nullptr, kDVDAlignCenter},
        {made.stream, 6 * second + second / 4, second / 2, "Right", nullptr, kDVDAlignRight},
        {made.stream, 9 * second + second / 10, second / 2, "Falls back", "No Such Font Family 230", kDVDAlignLeft},
        {other, 3 * second, 2 * second, "Over the cell end at four", nullptr, kDVDAlignCenter},
        {other, 6 * second, second, "Second stream", nullptr, kDVDAlignLeft},
    };
    for (const auto& t : texts) {
        const DVDOID clip = streams.newStreamClipAt(t.stream, 0, t.start, t.length);
        Platform::EndOfTurnQueue::instance().drain();
        const DVDOID prop = clips.getClipSubtitlePropID(clip);
        ASSERT_TRUE(isValidOID(prop));
        looks.setSubPropString(prop, QString::fromUtf8(t.text));
        looks.setSubPropTextAlignment(prop, t.align);
        if (t.font)
            looks.setSubPropFontName(prop, QString::fromUtf8(t.font));
    }
    looks.setSubPropString(made.secondProp, QStringLiteral("The default look"));
    Platform::EndOfTurnQueue::instance().drain();

    DVDProjectCompileSource source(made.f.project);
    onWorker([&] {
        UnitBytesMuxer aheadMuxer, byUnitMuxer;
        CSubPictureFeeder ahead(&aheadMuxer, &source, track, -1);
        PictureByUnitFeeder byUnit(&byUnitMuxer, &source, track, -1);
        const std::vector<UnitBytesMuxer::Unit> fedAhead = feedAll(ahead, aheadMuxer);
        const std::vector<UnitBytesMuxer::Unit> fedByUnit = feedAll(byUnit, byUnitMuxer);
        EXPECT_EQ(ahead.PreparedClips(), 2u + std::size(texts));
        EXPECT_EQ(byUnit.PreparedClips(), 0u);
        ASSERT_GE(fedByUnit.size(), 2u + std::size(texts));
        ASSERT_EQ(fedAhead.size(), fedByUnit.size());
        for (size_t i = 0; i < fedAhead.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(fedAhead[i].stream, fedByUnit[i].stream);
            EXPECT_EQ(fedAhead[i].time, fedByUnit[i].time);
            EXPECT_EQ(fedAhead[i].cell, fedByUnit[i].cell);
            EXPECT_TRUE(fedAhead[i].bytes == fedByUnit[i].bytes);
        }
        // Both streams are there, and the text subtitles are not all one picture.
        EXPECT_TRUE(std::any_of(fedAhead.begin(), fedAhead.end(), [](const auto& u) { return u.stream == 1; }));
        EXPECT_NE(fedAhead.front().bytes, fedAhead.back().bytes);
    });
}

