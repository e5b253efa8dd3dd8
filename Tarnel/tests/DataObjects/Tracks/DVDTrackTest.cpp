// Tracks, slideshows, their markers and stories, and the disc's track folders, on a real disc.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../BuilderTestSupport.h"
#include "../PlistutilSupport.h"
#include "ClipTestSupport.h"
#include "StreamTestSupport.h"
#include "TrackTestSupport.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"

#include <QTemporaryDir>

using track_test::kCellOnly;
using track_test::kChapterCell;
using track_test::kHighlight;

namespace {
using stream_test::S;

struct TrackFixture : DiscFixture {
    TrackFixture() { ui = std::make_unique<MethodsFromInterfaceLayer>(*project); }

    DVDTrackArray* tracks() const { return dynamic_cast<DVDTrackArray*>(disk->getDVDTrackArray()); }
    DVDTrackArray* slideshows() const { return dynamic_cast<DVDTrackArray*>(disk->getDVDSlideShowArray()); }
    DVDTrack* object(DVDOID id) const { return dynamic_cast<DVDTrack*>(project->getObjectByID(id)); }
    // A track as the user adds one (with its first marker).
    DVDTrack* newTrack() { return object(ui->sendAddChild(tracks()->getID())); }
    DVDTrack* newSlideshow() { return object(ui->sendAddSlideShowChild(slideshows()->getID())); }
    // A marker at the time, of the type, added by message as an editor adds one.
    DVDMarker* addMarker(DVDTrack* track, uint64_t time, uint32_t type = kChapterCell)
    {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CHILD, 0, track->getMarkers()->getID());
        m->appendUInt64Value(time);
        m->appendBitsetValue(DVDBitset::createDVDBitsetWithBits(type));
        project->getDataDispatcher()->sendMessage(m.get());
        const uint16_t last = uint16_t(m->getCountValues() - 1);
        return dynamic_cast<DVDMarker*>(project->getObjectByID(m->getUInt64Value(last)));
    }
    std::vector<uint64_t> times(const DVDTrack* track) const
    {
        std::vector<uint64_t> out;
        for (uint32_t i = 0; i < track->getNumMarkers(); ++i)
            out.push_back(track->markerAtIndex(i)->getTimePosition());
        return out;
    }
    DVDStream* stream(DVDStreamArray* folder)
    {
        if (folder->getNumChildren() == 0)
            folder->addCreatedChild(folder->createChild(nullptr));
        return folder->streamAt(0);
    }
    // Clips of the given [start, length) in seconds on the track's first stream of the folder.
    void place(DVDStreamArray* folder, int32_t kind, int32_t format,
               std::initializer_list<std::pair<uint64_t, uint64_t>> clips)
    {
        DVDStream* s = stream(folder);
        const QString path = dir.filePath(QStringLiteral("asset%1.media").arg(++assets));
        auto a = StandInAsset::make(project.get(), project->getMainAssetArray(), path, kind, format, 1000 * S);
        static_cast<TarnelobjectArray*>(project->getMainAssetArray())->addCreatedChild(a);
        s->setClipPositionUpdateAllowed(false);
        for (auto [start, length] : clips) {
            auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, s->getClipFolder()->getID());
            m->appendUInt64Value(a->getID());
            m->appendUInt64Value(start * S);
            m->appendUInt64Value(length * S);
            project->getDataDispatcher()->sendMessage(m.get());
        }
        s->setClipPositionUpdateAllowed(true);
        Platform::EndOfTurnQueue::instance().drain();
    }
    void placeVideo(DVDTrack* t, std::initializer_list<std::pair<uint64_t, uint64_t>> clips)
    {
        place(t->getVideoFolder(), DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, clips);
    }
    DVDStory* newStory(DVDTrack* t) const
    {
        return dynamic_cast<DVDStory*>(project->getObjectByID(ui->sendAddChild(t->getStories()->getID())));
    }
    // The dictionary without the clips' asset references: the stand-in assets are saved as plain
    // assets and come back as the real kinds, whose reference names differ.
    static QVariant withoutClipAssets(const QVariant& v)
    {
        if (v.typeId() == QMetaType::QVariantList) {
            QVariantList out;
            for (const QVariant& e : v.toList())
                out.append(withoutClipAssets(e));
            return out;
        }
        if (v.typeId() != QMetaType::QVariantMap)
            return v;
        QVariantMap m = v.toMap();
        const bool clip = m.value("Class").toString().endsWith("Clip");
        for (auto it = m.begin(); it != m.end(); ++it)
            it.value() = withoutClipAssets(it.value());
        if (clip) {
            QVariantMap properties = m.value("Properties").toMap();
            properties.remove("Asset");
            m.insert("Properties", properties);
        }
        return m;
    }
    static size_t errorCount() { return DVDErrorContext::currentErrorContext().errors().size(); }
    static QString lastError()
    {
        const auto e = DVDErrorContext::currentErrorContext().currentError();
        return e ? e->message() : QString();
    }

    std::unique_ptr<MethodsFromInterfaceLayer> ui;
    QTemporaryDir dir;
    int assets = 0;
};
} // namespace

// ---- Markers ----

TEST(DVDMarkerArray, SearchesByTimeAndType)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    ASSERT_TRUE(t);
    f.addMarker(t, 200);
    f.addMarker(t, 100, kCellOnly); // a cell that is no chapter
    ASSERT_EQ(f.times(t), (std::vector<uint64_t>{0, 100, 200}));
    const DVDMarkerArray& m = *t->getMarkers();
    const struct {
        uint64_t time;
        int32_t attrib;
        int32_t index;
    } cases[] = {
        {150, DVDMarkerArray::kNearest, 2},     {149, DVDMarkerArray::kNearest, 1},
        {500, DVDMarkerArray::kNearest, 2},     {100, DVDMarkerArray::kAfter, 2},
        {99, DVDMarkerArray::kAfter, 1},        {200, DVDMarkerArray::kAfter, -1},
        {150, DVDMarkerArray::kAtOrBefore, 1},  {100, DVDMarkerArray::kAtOrBefore, 1},
        {100, DVDMarkerArray::kBefore, 0},      {0, DVDMarkerArray::kBefore, -1},
        {0, DVDMarkerArray::kNearest, 0},       {100, 7, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.getMarkerIndexAtTime(c.time, c.attrib), c.index) << c.time << " attrib " << c.attrib;
    // An empty mask is the plain search; a chapter mask skips the plain cell.
    EXPECT_EQ(m.getIndexOfMarkerWithType(0, 150, DVDMarkerArray::kAtOrBefore), 1);
    EXPECT_EQ(m.getIndexOfMarkerWithType(1u << DVDMarker::kChapterBit, 150, DVDMarkerArray::kBefore), 0);
    EXPECT_EQ(m.getIndexOfMarkerWithType(1u << DVDMarker::kChapterBit, 50, DVDMarkerArray::kAfter), 2);
    EXPECT_EQ(m.getIndexOfMarkerWithType(1u << DVDMarker::kChapterBit, 100, DVDMarkerArray::kAtOrBefore), -1);
    EXPECT_EQ(f.newSlideshow()->getMarkers()->getMarkerIndexAtTime(0, DVDMarkerArray::kNearest), -1);
}

TEST(DVDMarkerArray, MarkersStayInTimeOrderWithTheirDurations)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    EXPECT_EQ(t->getMarkers()->getDuration(), 0u); // only the default marker
    DVDMarker* b = f.addMarker(t, 300);
    DVDMarker* a = f.addMarker(t, 100);
    ASSERT_EQ(f.times(t), (std::vector<uint64_t>{0, 100, 300}));
    auto durations = [&] {
        std::vector<uint64_t> d;
        for (uint32_t i = 0; i < t->getNumMarkers(); ++i)
            d.push_back(t->markerAtIndex(i)->getDuration());
        return d;
    };
    EXPECT_EQ(durations(), (std::vector<uint64_t>{100, 200, 0}));
    EXPECT_EQ(t->getMarkers()->getDuration(), 300u);

    // Between its neighbours it stays; past its successor it moves, durations follow.
    EXPECT_TRUE(a->setPos(200));
    EXPECT_EQ(t->markerAtIndex(1), a);
    EXPECT_TRUE(a->setPos(400));
    EXPECT_EQ(f.times(t), (std::vector<uint64_t>{0, 300, 400}));
    EXPECT_EQ(t->markerAtIndex(2), a);
    EXPECT_EQ(durations(), (std::vector<uint64_t>{300, 100, 0}));
    EXPECT_EQ(t->getMarkers()->getDuration(), 400u);

    // The first marker stays at 0 and a chapter; a later one may stop being a chapter.
    DVDMarker* first = t->markerAtIndex(0);
    EXPECT_FALSE(first->setPos(50));
    EXPECT_EQ(first->getTimePosition(), 0u);
    EXPECT_TRUE(first->setChapterWithValue(false));
    EXPECT_TRUE(first->isChapter());
    first->setType(DVDBitset::createDVDBitsetWithBits(kCellOnly));
    EXPECT_TRUE(first->isChapter());
    EXPECT_FALSE(b->setChapterWithValue(false));
    EXPECT_FALSE(b->isChapter());
    EXPECT_EQ(t->getMarkers()->numOfChapterMarker(), 2u);

    // Undo of the move puts the marker back in place.
    f.undoLastTurn();
    const auto after = f.times(t);
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
}

TEST(DVDMarkerArray, HighlightRanges)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    t->markerAtIndex(0)->setButtonHighlightWithValue(true);
    f.addMarker(t, 100);
    f.addMarker(t, 300, kChapterCell | kHighlight);
    auto ranges = [](const DVDRangeListPtr& list) {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (uint32_t i = 0; i < list->numRanges(); ++i)
            out.emplace_back(list->startposOfNthRange(i), list->endOfNthRange(i));
        return out;
    };
    using R = std::vector<std::pair<uint64_t, uint64_t>>;
    EXPECT_EQ(ranges(t->getMarkers()->getRangeList()), (R{{0, 100}, {300, DVDMarkerArray::kHighlightEnd}}));
    EXPECT_EQ(ranges(t->getMarkers()->getRangeListForAllMarkers()), (R{{0, 100}, {100, 300}}));
    // The clips see the same list through their track, and it follows a change of the bits.
    EXPECT_EQ(ranges(t->getHighlightRangeList()), ranges(t->getMarkers()->getRangeList()));
    t->markerAtIndex(1)->setButtonHighlightWithValue(true);
    EXPECT_EQ(ranges(t->getHighlightRangeList()),
              (R{{0, 100}, {100, 300}, {300, DVDMarkerArray::kHighlightEnd}}));
    // A marker that is no cell opens no range; the walk goes on after it.
    t->markerAtIndex(1)->setCellWithValue(false);
    EXPECT_EQ(ranges(t->getHighlightRangeList()), (R{{0, 100}, {300, DVDMarkerArray::kHighlightEnd}}));
}

TEST(DVDMarker, ChapterRefusalsRecordOneErrorAndChangeNothing)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    for (uint64_t i = 1; i < 98; ++i)
        f.addMarker(t, i * 100);
    DVDMarker* ninetyNinth = f.addMarker(t, 9800, kCellOnly);
    DVDMarker* hundredth = f.addMarker(t, 9900, kCellOnly);
    ASSERT_EQ(t->getMarkers()->numOfChapterMarker(), 98u);
    EXPECT_TRUE(ninetyNinth->setChapterWithValue(true));
    EXPECT_EQ(f.errorCount(), 0u);
    EXPECT_FALSE(hundredth->setChapterWithValue(true));
    EXPECT_FALSE(hundredth->toggleChapter());
    EXPECT_FALSE(hundredth->isChapter());
    EXPECT_EQ(f.errorCount(), 2u);
    EXPECT_EQ(f.lastError(), DVDErrorMessageText("CantSetChapterMarker"));
    DVDErrorContext::currentErrorContext().clear();

    // A chapter a story plays keeps its bit.
    DVDStory* story = f.newStory(t);
    ASSERT_TRUE(story);
    DVDStoryEntry* entry = story->newEntryWithIndex(-1);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->setMarkerRef(ninetyNinth));
    EXPECT_FALSE(ninetyNinth->setChapterWithValue(false));
    EXPECT_TRUE(ninetyNinth->isChapter());
    EXPECT_EQ(f.errorCount(), 1u);
    EXPECT_EQ(f.lastError(), DVDErrorMessageText("CantUnsetChapterMarker"));
}

// ---- Stories ----

TEST(DVDStory, LengthEntriesAndWindows)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    f.placeVideo(t, {{0, 35}});
    DVDMarker* second = f.addMarker(t, 10 * S);
    DVDMarker* third = f.addMarker(t, 15 * S);
    f.addMarker(t, 20 * S, kCellOnly); // a cell inside the third chapter
    DVDStory* story = f.newStory(t);
    ASSERT_TRUE(story);
    for (const DVDMarker* m : {t->markerAtIndex(0), second, third})
        ASSERT_TRUE(story->newEntryWithIndex(-1)->setMarkerRef(m));

    EXPECT_EQ(story->getLength(), 35 * S);
    EXPECT_EQ(story->getEntryForTime(12 * S), story->getEntry(1));
    EXPECT_EQ(story->getEntryForTime(35 * S), nullptr);
    EXPECT_EQ(story->getEntry(2)->getMarkerPosition(), 15 * S);

    // At 12 s for 10 s: the last 3 s of the second chapter, then the whole third at 3 s.
    const auto pieces = story->windowPieces(12 * S, 10 * S);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].entry, story->getEntry(1));
    EXPECT_EQ(pieces[0].sourceStart, 12 * S);
    EXPECT_EQ(pieces[0].length, 3 * S);
    EXPECT_EQ(pieces[0].resultAt, 0u);
    EXPECT_EQ(pieces[1].sourceStart, 15 * S);
    EXPECT_EQ(pieces[1].length, 20 * S);
    EXPECT_EQ(pieces[1].resultAt, 3 * S);
    EXPECT_EQ(story->windowPieces(0, 0).size(), 3u);

    // A clip's parent marker is the one at or before its start.
    f.placeVideo(t, {{35, 5}});
    const DVDStream* video = t->getFirstVideoStream();
    EXPECT_EQ(video->getClip(0)->getParentMarker(), t->markerAtIndex(0));
    EXPECT_EQ(video->getClip(1)->getParentMarker(), t->markerAtIndex(3)); // the cell at 20 s

    // Moving an entry past the end moves nothing; a real move answers the old index.
    EXPECT_EQ(story->moveEntry(story->getEntry(0), 3), -1);
    EXPECT_EQ(story->moveEntry(story->getEntry(0), 2), 0);
    EXPECT_EQ(story->getEntry(2)->getMarkerRef(), t->markerAtIndex(0));
}

// A track duplicated as the outline's Duplicate does: its copy's stories play the copy's own
// chapters, of the same numbers as the original's entries.
TEST(DVDStory, ADuplicatedTracksStoriesPlayItsOwnChapters)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    f.placeVideo(t, {{0, 35}});
    f.addMarker(t, 10 * S);
    f.addMarker(t, 20 * S);
    DVDStory* story = f.newStory(t);
    ASSERT_TRUE(story);
    for (uint32_t index : {2u, 0u, 1u})
        ASSERT_TRUE(story->newEntryWithIndex(-1)->setMarkerRef(t->markerAtIndex(index)));
    Platform::EndOfTurnQueue::instance().drain();

    const DVDOID copyID = f.ui->duplicateObject(t->getID());
    Platform::EndOfTurnQueue::instance().drain();
    DVDTrack* copy = f.object(copyID);
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, t);
    ASSERT_EQ(copy->getNumStories(), 1u);
    DVDStory* copied = copy->getStory(0);
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->getNumEntries(), 3u);
    const uint32_t expected[] = {2, 0, 1};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DVDMarker* marker = copied->getEntry(i)->getMarkerRef();
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker, copy->markerAtIndex(expected[i])) << "the copy's own chapter of the same number";
        EXPECT_EQ(story->getEntry(i)->getMarkerRef(), t->markerAtIndex(expected[i])) << "the original keeps its own";
    }
    EXPECT_EQ(copied->getLength(), story->getLength());
}

TEST(DVDStory, AudioWindowsAreWholeUnitsOnTheStorysTime)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    f.placeVideo(t, {{0, 35}});
    f.addMarker(t, 10 * S);
    f.addMarker(t, 15 * S);
    DVDStory* story = f.newStory(t);
    ASSERT_TRUE(story);
    DVDStream* audio = f.stream(t->getAudioFolder());
    ASSERT_TRUE(audio);
    constexpr uint64_t frame = 864000; // the silence's AC-3 frame

    // Without entries: nothing plays, so silence of the window's length, and no video.
    auto empty = story->createVirtualAudioAssetWithStream(audio, 0, 10 * S);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getAssetDuration(), 10 * S / frame * frame);
    EXPECT_FALSE(story->createVirtualVideoAssetWithStream(t->getFirstVideoStream(), false, 0, 10 * S));

    // Chapters 2 and 3 at 12 s: the last 3 s of the second, then the third whole (20 s). Each piece
    // is measured from the window's end so far, so the window stays within a frame of 23 s.
    for (const DVDMarker* m : {t->markerAtIndex(0), t->markerAtIndex(1), t->markerAtIndex(2)})
        ASSERT_TRUE(story->newEntryWithIndex(-1)->setMarkerRef(m));
    auto window = story->createVirtualAudioAssetWithStream(audio, 12 * S, 10 * S);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->segmentCount(), 3u); // the leading segment and the two pieces
    const uint64_t length = window->getAssetDuration();
    EXPECT_LT(length > 23 * S ? length - 23 * S : 23 * S - length, frame) << length;
    EXPECT_EQ(length % frame, 0u);
    _VirtualAudioSegment second;
    ASSERT_EQ(window->getAudioSegmentAtIndex(2, &second), 0);
    EXPECT_EQ(second.startTime, 94 * frame) << "the second piece follows the first's whole units";
}

TEST(DVDStory, AVideoWindowIsTheChaptersGOPsInStoryOrder)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    TrackFixture f;
    // 20 s of NTSC video in closed GOPs of 15 pictures without B-pictures: one GOP each 0.5 s.
    const QString m2v = f.dir.filePath(QStringLiteral("story.m2v"));
    ASSERT_TRUE(EncodingFixtures::ffmpeg(
        EncodingFixtures::lavfi(QStringLiteral("testsrc=size=720x480:rate=30000/1001")) +
        QStringList{"-frames:v", "600", "-c:v", "mpeg2video", "-g", "15", "-bf", "0", "-flags", "+cgop",
                    "-sc_threshold", "1000000000", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect",
                    "4:3", m2v}));
    auto asset = DVDAsset::createAsset(f.project.get(), f.project->getMainAssetArray(), m2v);
    ASSERT_TRUE(asset);
    static_cast<TarnelobjectArray*>(f.project->getMainAssetArray())->addCreatedChild(asset);
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    const uint64_t length = asset->getAssetDuration(); // 600 frames
    constexpr uint64_t T = 900900;
    ASSERT_EQ(length, 600 * T);

    DVDTrack* t = f.newTrack();
    DVDStream* video = f.stream(t->getVideoFolder());
    auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, video->getClipFolder()->getID());
    m->appendUInt64Value(asset->getID());
    m->appendUInt64Value(0);
    m->appendUInt64Value(length);
    f.project->getDataDispatcher()->sendMessage(m.get());
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(video->numberOfClips(), 1u);
    // Chapters at 0, 150 and 450 frames; the story plays the third, then the first.
    f.addMarker(t, 150 * T);
    f.addMarker(t, 450 * T);
    DVDStory* story = f.newStory(t);
    ASSERT_TRUE(story);
    ASSERT_TRUE(story->newEntryWithIndex(-1)->setMarkerRef(t->markerAtIndex(2)));
    ASSERT_TRUE(story->newEntryWithIndex(-1)->setMarkerRef(t->markerAtIndex(0)));
    ASSERT_EQ(story->getLength(), 300 * T);

    // From 60 frames into the story: the third chapter's last 90 frames, then the first whole.
    auto window = story->createVirtualVideoAssetWithStream(video, false, 60 * T, 0);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->getVideoTotalFrames(), 90u + 150u);
    EXPECT_EQ(window->getDuration(), 240 * T);
    _VideoAccessUnitDescriptor first, second;
    ASSERT_EQ(window->getVideoAUDescAtauID(0, &first), 0);
    ASSERT_EQ(window->getVideoAUDescAtauID(90, &second), 0);
    // The window's pictures are the source's: its first is the source's picture 510, its 91st the
    // source's first; the bytes read are the source's bytes there.
    _VideoAccessUnitDescriptor source510, source0;
    auto* mpeg = dynamic_cast<DVDVideoAsset*>(asset.get());
    ASSERT_EQ(mpeg->getVideoAUDescAtauID(510, &source510), 0);
    ASSERT_EQ(mpeg->getVideoAUDescAtauID(0, &source0), 0);
    EXPECT_EQ(first.size, source510.size);
    EXPECT_EQ(second.size, source0.size);
    QByteArray a(qsizetype(source0.size), 0), b(qsizetype(source0.size), 0);
    uint64_t got = 0;
    ASSERT_EQ(window->read(a.data(), source0.size, second.offset, &got), 0);
    ASSERT_EQ(mpeg->read(b.data(), source0.size, source0.offset, &got), 0);
    EXPECT_EQ(a, b);
}

TEST(DVDStory, TargetsFollowTheTrackAndTheDisc)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    DVDTrack* other = f.newTrack();
    DVDStory* story = f.newStory(t);
    EXPECT_EQ(story->getMenuTargetAsIntegerWithUltimateTarget(false), DVDStory::kSameAsTrack);
    // The track says "Same as Disc", the disc names the other track.
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(f.disk->getID(), "Menu", other->getID()));
    EXPECT_EQ(story->getMenuTargetAsIntegerWithUltimateTarget(true), other->getID());
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(t->getID(), "JumpWhenFinished", other->getID()));
    EXPECT_EQ(story->getEndTargetAsIntegerWithUltimateTarget(true), other->getID());
    EXPECT_EQ(story->getEndTargetAsIntegerWithUltimateTarget(false), DVDStory::kSameAsTrack);
}

TEST(DVDStory, EveryWayOfAddingEntriesStopsAt99)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    DVDStory* story = f.newStory(t);
    for (int i = 0; i < 98; ++i)
        ASSERT_TRUE(story->newEntryWithIndex(-1));
    EXPECT_TRUE(story->createEntry());
    ASSERT_TRUE(story->newEntryWithIndex(0));
    EXPECT_EQ(story->getNumEntries(), 99u);
    EXPECT_EQ(story->createEntry(), nullptr);
    EXPECT_EQ(f.errorCount(), 0u);
    // A new entry, a made entry and a duplicate are all refused with one error each.
    EXPECT_EQ(story->newEntryWithIndex(-1), nullptr);
    auto made = DVDStoryEntry::createStoryEntry(f.project.get(), "Made", story->getEntryFolder());
    EXPECT_FALSE(story->addCreatedEntryWithStoryEntry(made, 0));
    EXPECT_FALSE(isValidOID(f.project->duplicateObject(story->getEntry(0)->getID())));
    EXPECT_EQ(story->getNumEntries(), 99u);
    EXPECT_EQ(f.errorCount(), 3u);
    EXPECT_EQ(f.lastError(), DVDErrorMessageText("MaxNumberStoryEntries99"));
}

// ---- Track ----

TEST(DVDTrack, KindsMarkersAndClassNames)
{
    TrackFixture f;
    DVDTrack* track = f.newTrack();
    DVDTrack* slideshow = f.newSlideshow();
    ASSERT_TRUE(track && slideshow);
    EXPECT_EQ(track->getNumMarkers(), 1u);
    EXPECT_EQ(slideshow->getNumMarkers(), 0u);
    EXPECT_EQ(DVDTrack::createTrackNoDefMarker(f.project.get(), "T", f.tracks())->getNumMarkers(), 0u);
    EXPECT_EQ(track->getClassID(), eDVDTrack_CLASSID);
    EXPECT_EQ(track->getClassPersName(), "Track");
    EXPECT_EQ(slideshow->getClassID(), eDVDSlideShow_CLASSID);
    EXPECT_EQ(slideshow->getClassPersName(), "SlideShow");
    EXPECT_EQ(slideshow->getName(), "Slideshow");
    EXPECT_TRUE(slideshow->isSlideshow());
    EXPECT_EQ(track->getName(), DVDObjectNameText("DefaultTrackName"));
    EXPECT_EQ(f.tracks()->getClassPersName(), "TrackFolder");
    EXPECT_EQ(f.slideshows()->getClassPersName(), "SlideShowFolder");
    EXPECT_EQ(f.tracks()->getMaxAngle(), 0u);
    EXPECT_EQ(track->getFrameSize(), 900900u); // NTSC by default
}

TEST(DVDTrack, DurationSizeAndStreamsInUse)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    f.placeVideo(t, {{0, 10}});
    DVDStreamArray* subtitles = t->getSubtitleFolder();
    for (int i = 0; i < 11; ++i)
        subtitles->addCreatedChild(subtitles->createChild(nullptr));
    // A subtitle on the eleventh stream, running past the video.
    DVDStream* eleventh = subtitles->streamAt(10);
    eleventh->setClipPositionUpdateAllowed(false);
    auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, eleventh->getClipFolder()->getID());
    m->appendUInt64Value(0);
    m->appendUInt64Value(8 * S);
    m->appendUInt64Value(4 * S);
    f.project->getDataDispatcher()->sendMessage(m.get());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(t->getDuration(), 12 * S);
    EXPECT_EQ(t->getMaxSubtitleStream(), 11u);
    EXPECT_TRUE(t->isSubtitleStreamSet(10));
    EXPECT_FALSE(t->isSubtitleStreamSet(9));
    EXPECT_EQ(f.tracks()->getMaxSubtitleStream(), 11u);
    EXPECT_EQ(f.tracks()->getMaxAngle(), 1u);
    EXPECT_TRUE(f.tracks()->isAngleSet(0));

    // The size is the streams' sum plus one part in 33, in whole units.
    for (const auto& [sum, size] : {std::pair<uint64_t, uint64_t>{33, 34}, {32, 32}, {66, 68}, {0, 0}}) {
        t->getVideoFolder()->setSize(sum, false);
        t->getAudioFolder()->setSize(0, false);
        t->getSubtitleFolder()->setSize(0, false);
        t->recalcSize_recalcParent(false);
        EXPECT_EQ(t->getSize(), size) << sum;
    }
}

TEST(DVDTrack, StillTimeAndAspectRatio)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    EXPECT_EQ(t->getStillTime(), 0);
    t->setStillTime(30);
    EXPECT_EQ(t->getStillTime(), 0); // no wait yet
    t->setWaitAfterPlayback(true);
    EXPECT_EQ(t->getStillTime(), 30);
    t->setWaitAfterPlaybackInfinite(true);
    EXPECT_EQ(t->getStillTime(), 255);
    f.ui->setUInt32Property(t->getID(), "WaitAfterPlaybackTime", 255);
    EXPECT_EQ(f.ui->getUInt32Property(t->getID(), "WaitAfterPlaybackTime"), 254u);
    for (int32_t code : {1, 2, 3, 0}) {
        EXPECT_TRUE(t->setAspectRatio(code));
        EXPECT_EQ(t->getAspectRatio(), code);
    }
    EXPECT_FALSE(t->setAspectRatio(4));
    EXPECT_FALSE(t->setResolution("no such resolution"));
}

TEST(DVDTrack, ASlideshowBecomesATrackWithItsAudioCutToItsVideo)
{
    TrackFixture f;
    DVDTrack* s = f.newSlideshow();
    f.placeVideo(s, {{0, 4}, {4, 6}});
    f.place(s->getAudioFolder(), DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, {{0, 6}, {6, 6}, {12, 6}});
    int announced = 0;
    auto announcedObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        &announced, DVDTrack::kSlideshowWillBeConvertedNotification, nullptr,
        [&](const Platform::Notification& n) { announced += n.object == static_cast<const DVDMessageClient*>(s); });
    const DVDOID id = s->getID();
    auto m = DVDMessage::createDVDMessage(DVDTrack::kConvertSlideshowMessage, 0, id);
    f.project->getDataDispatcher()->sendMessage(m.get());
    announcedObservation.reset();
    Platform::EndOfTurnQueue::instance().drain();

    EXPECT_EQ(announced, 1);
    EXPECT_EQ(f.project->getObjectByID(id), s); // the same object
    EXPECT_EQ(s->getClassID(), eDVDTrack_CLASSID);
    EXPECT_EQ(s->getClassPersName(), "Track");
    EXPECT_EQ(s->getParent(), f.tracks());
    EXPECT_EQ(f.slideshows()->getNumChildren(), 0u);
    EXPECT_EQ(s->getNumMarkers(), 1u);
    const DVDStream* audio = s->getFirstAudioStream();
    ASSERT_EQ(audio->numberOfClips(), 2u);
    EXPECT_EQ(audio->getClip(1)->getClipTimePosition(), 6 * S);
    EXPECT_EQ(audio->getLength(), 10 * S);

    // Audio shorter than the video is left alone.
    DVDTrack* shortAudio = f.newSlideshow();
    f.placeVideo(shortAudio, {{0, 10}});
    f.place(shortAudio->getAudioFolder(), DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, {{0, 7}});
    shortAudio->convertSlideshowToTrack();
    EXPECT_EQ(shortAudio->getFirstAudioStream()->getLength(), 7 * S);
    // Conversion is for slideshows only.
    s->convertSlideshowToTrack();
    EXPECT_EQ(s->getParent(), f.tracks());
}

// ---- Track folder ----

TEST(DVDTrackArray, NinetyNineTitlesTracksStoriesAndSlideshowsTogether)
{
    TrackFixture f;
    DVDTrack* t = f.newTrack();
    ASSERT_TRUE(f.newStory(t) && f.newStory(t));
    EXPECT_EQ(f.tracks()->numberOfStories(), 2u);
    EXPECT_EQ(f.slideshows()->numberOfStories(), 0u);
    while (DVDTrackArray::getNumTracksStoriesAndSlideshows(f.project.get()) < 97)
        ASSERT_TRUE(f.newSlideshow());
    ASSERT_EQ(f.errorCount(), 0u);

    // 97 + 2 is not below 99: the duplicate with its two stories is refused.
    EXPECT_FALSE(isValidOID(f.project->duplicateObject(t->getID())));
    EXPECT_EQ(f.tracks()->getNumChildren(), 1u);
    EXPECT_EQ(f.errorCount(), 1u);
    EXPECT_EQ(f.lastError(), DVDErrorMessageText("MaxNumberTracks99"));

    // With 96 it fits, and then the disc is full.
    ASSERT_TRUE(f.ui->sendDeleteChild(f.slideshows()->getID(), 0));
    EXPECT_TRUE(isValidOID(f.project->duplicateObject(t->getID())));
    EXPECT_EQ(DVDTrackArray::getNumTracksStoriesAndSlideshows(f.project.get()), 99u);
    DVDErrorContext::currentErrorContext().clear();
    EXPECT_FALSE(isValidOID(f.ui->sendAddChild(f.tracks()->getID())));
    EXPECT_EQ(f.ui->sendAddSlideShowChild(f.slideshows()->getID()), ~DVDOID(0));
    EXPECT_EQ(f.newStory(t), nullptr);
    EXPECT_EQ(f.errorCount(), 3u);
    EXPECT_EQ(DVDTrackArray::getNumTracksStoriesAndSlideshows(f.project.get()), 99u);
}

// ---- Saving, reopening, undo ----

TEST(DVDTrack, TrackSlideshowMarkersAndStorySurviveSaveReopenAndUndo)
{
    QTemporaryDir dir;
    QVariantMap before;
    QString bundle;
    QString secondName;
    {
        TrackFixture f;
        DVDTrack* t = f.newTrack();
        f.placeVideo(t, {{0, 20}});
        f.place(t->getAudioFolder(), DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, {{0, 20}});
        DVDMarker* second = f.addMarker(t, 8 * S);
        f.addMarker(t, 12 * S, kCellOnly | kHighlight);
        second->setStillTime(4);
        secondName = second->getName();
        DVDStory* story = f.newStory(t);
        story->newEntryWithIndex(-1)->setMarkerRef(second);
        story->newEntryWithIndex(-1)->setMarkerRef(t->markerAtIndex(0));
        DVDTrack* s = f.newSlideshow();
        f.placeVideo(s, {{0, 5}});
        Platform::EndOfTurnQueue::instance().drain();
        before = f.disk->saveToDictionary();

        // Deleting the track and undoing it gives the same dictionaries.
        const QVariantMap trackBefore = t->saveToDictionary();
        ASSERT_TRUE(f.ui->sendDeleteChild(f.tracks()->getID(), 0));
        EXPECT_EQ(f.tracks()->getNumChildren(), 0u);
        f.undoLastTurn();
        ASSERT_EQ(f.tracks()->getNumChildren(), 1u);
        EXPECT_EQ(savedText(f.tracks()->getChildTrack(0)->saveToDictionary()), savedText(trackBefore));
        EXPECT_EQ(savedText(f.disk->saveToDictionary()), savedText(before));

        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(dir.filePath("Tracks")));
        bundle = store.getPath();
        before = f.disk->saveToDictionary();
    }

    // The records, read by plistutil.
    const QVariantMap disk = plistutilRead(bundle + "/Contents/Resources/ObjectDataB").toMap().value("Disk").toMap();
    const QVariantMap sub = disk.value("Sub").toMap();
    const QVariantList tracks = sub.value("Tracks").toMap().value("Children").toList();
    const QVariantList slideshows = sub.value("Slideshows").toMap().value("Children").toList();
    ASSERT_EQ(tracks.size(), 1);
    ASSERT_EQ(slideshows.size(), 1);
    EXPECT_EQ(sub.value("Tracks").toMap().value("Class").toString(), "TrackFolder");
    EXPECT_EQ(sub.value("Slideshows").toMap().value("Class").toString(), "SlideShowFolder");
    const QVariantMap track = tracks[0].toMap();
    EXPECT_EQ(track.value("Class").toString(), "Track");
    EXPECT_EQ(slideshows[0].toMap().value("Class").toString(), "SlideShow");
    const QVariantList markers = track.value("Sub").toMap().value("MarkerArray").toMap().value("Children").toList();
    ASSERT_EQ(markers.size(), 3);
    EXPECT_EQ(markers[1].toMap().value("Class").toString(), "Marker");
    EXPECT_EQ(markers[1].toMap().value("Properties").toMap().value("TimePosition").toString(),
              QString::number(8 * S));
    const QVariantList stories = track.value("Sub").toMap().value("StoryArray").toMap().value("Children").toList();
    ASSERT_EQ(stories.size(), 1);
    const QVariantList entries =
        stories[0].toMap().value("Sub").toMap().value("StoryEntryArray").toMap().value("Children").toList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].toMap().value("Properties").toMap().value("Marker").toString().contains(secondName));

    // Reopened: the same dictionaries of the tracks and slideshows (the stand-in assets come back
    // as the real kinds), the entries point at the reopened markers.
    TrackFixture again;
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    DVDProjectStore store(*again.project);
    ASSERT_TRUE(store.loadProjectData(bundle, *data));
    again.disk = again.project->getDisk();
    const QVariantMap reopenedSub = again.disk->saveToDictionary().value("Sub").toMap();
    for (const char* folder : {"Tracks", "Slideshows"})
        EXPECT_EQ(savedText(TrackFixture::withoutClipAssets(reopenedSub.value(folder)).toMap()),
                  savedText(TrackFixture::withoutClipAssets(before.value("Sub").toMap().value(folder)).toMap()))
            << folder;
    DVDTrack* t = again.tracks()->getChildTrack(0);
    ASSERT_TRUE(t);
    auto* reopened = dynamic_cast<DVDStory*>(t->getStories()->getChildObj(0));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->getEntry(0)->getMarkerRef(), t->markerAtIndex(1));
    EXPECT_EQ(reopened->getLength(), 20 * S); // chapters [8, 20) and [0, 8)
    EXPECT_EQ(t->markerAtIndex(1)->getStillTime(), 0); // no wait set, the time kept
    EXPECT_EQ(again.ui->getUInt32Property(t->markerAtIndex(1)->getID(), "WaitAfterPlaybackTime"), 4u);
    EXPECT_TRUE(again.slideshows()->getChildTrack(0)->isSlideshow());
    EXPECT_EQ(again.slideshows()->getChildTrack(0)->getClassID(), eDVDSlideShow_CLASSID);
}
