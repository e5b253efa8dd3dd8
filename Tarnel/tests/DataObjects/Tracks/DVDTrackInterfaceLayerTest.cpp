// The track as the interface layer reaches it: ultimate targets, timecode formats, Line 21 and
// analogue-protection switches, extended properties; markers within the disc's limits and spacing;
// streams by use, the full set of empty streams and the angle checks.
#include "TrackTestSupport.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <QFont>
#include <QTemporaryDir>

#include <set>
#include <sstream>

using namespace track_test;

namespace {
// The key frames of an NTSC stream as ffprobe numbers them, in DVD time from the stream's start.
std::set<uint64_t> keyFrameTimes(const std::string& path)
{
    std::set<uint64_t> gops;
    std::istringstream keys(M2VTest::runCapture("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame "
                                             "-of csv=p=0 '" + path + "'"));
    uint64_t frame = 0;
    for (std::string line; std::getline(keys, line);) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue; // ffprobe separates some frames by empty lines
        if (line.rfind("1", 0) == 0)
            gops.insert(frame * 900900);
        ++frame;
    }
    return gops;
}
} // namespace

// ---- Settings ----

TEST(DVDTrackInterfaceLayer, UltimateMenuKeyTargetsResolveSameAsDisc)
{
    InterfaceFixture f;
    DVDTrack* other = f.newTrack();
    DVDDiskInterface disc(*f.project);
    using K = DVDTrack::MenuKeyTargetKind;
    const struct {
        K kind;
        void (DVDDiskInterface::*set)(DVDOID);
    } kinds[] = {{DVDTrack::kMenuKey, &DVDDiskInterface::setDiskMenuTarget},
                 {DVDTrack::kAngleKey, &DVDDiskInterface::setDiskAngleTarget},
                 {DVDTrack::kAudioKey, &DVDDiskInterface::setDiskAudioTarget},
                 {DVDTrack::kChapterKey, &DVDDiskInterface::setDiskChapterTarget},
                 {DVDTrack::kSubtitleKey, &DVDDiskInterface::setDiskSubtitleTarget}};
    for (const auto& k : kinds) {
        // Stored "Same as Disc"; the disc has no target of that kind yet.
        EXPECT_EQ(f.track->getMenuKeyTargetAsInteger(k.kind, false), DVDTrack::kSameAsDisc) << k.kind;
        EXPECT_EQ(f.track->getMenuKeyTargetAsInteger(k.kind, true), 0u) << k.kind;
        EXPECT_EQ(f.track->getMenuKeyTarget(k.kind, true), nullptr);
        (disc.*k.set)(other->getID());
        EXPECT_EQ(f.track->getMenuKeyTargetAsInteger(k.kind, true), other->getID()) << k.kind;
        EXPECT_EQ(f.track->getMenuKeyTarget(k.kind, true), other);
        EXPECT_EQ(f.track->getMenuKeyTargetAsInteger(k.kind, false), DVDTrack::kSameAsDisc);
        // A target of its own is answered as stored, with or without the flag.
        ASSERT_TRUE(f.track->setMenuKeyTarget(k.kind, f.track));
        EXPECT_EQ(f.track->getMenuKeyTargetAsInteger(k.kind, true), f.track->getID());
    }
    EXPECT_EQ(f.track->getMenuTargetAsIntegerWithUltimateTarget(true), f.track->getID());
    // The other targets are never resolved.
    EXPECT_EQ(f.track->getReturnTargetAsInteger(), DVDTrack::kSameAsDisc);
    EXPECT_EQ(f.track->getReturnTarget(), nullptr);
}

TEST(DVDTrackInterfaceLayer, TimecodeFormatsByFrameRate)
{
    const struct {
        double rate;
        bool dropFrame;
        int32_t format;
    } cases[] = {
        {24.0, false, 5},          {25.0, true, 4},          {30000.0 / 1001.0, true, 1}, {30000.0 / 1001.0, false, 0},
        {30.0, false, 2},          {50.0, false, 10},        {60000.0 / 1001.0, false, 6}, {60.0, false, 8},
        {24000.0 / 1001.0, false, 11}, {29.97, true, 11},    {0.0, false, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVDTrack::timeCodeFormatForFrameRate(c.rate, c.dropFrame), c.format) << c.rate;

    InterfaceFixture pal;
    EXPECT_EQ(pal.track->getTimeCodeFormat(), 4);
    InterfaceFixture ntsc(true);
    // A still as first clip is never drop frame.
    auto still = ntsc.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    ntsc.track->getVideoStream(0)->newClipAtWithAsset(still.get(), uint64_t(0), 5 * ntsc.second);
    EXPECT_EQ(ntsc.track->getTimeCodeFormat(), 0);
}

TEST(DVDTrackInterfaceLayer, Line21AndAnalogueProtectionSwitches)
{
    InterfaceFixture f;
    EXPECT_FALSE(f.track->hasLine21Asset());
    ASSERT_TRUE(f.track->setLine21FileWithComment(f.dir.filePath("captions.scc")));
    EXPECT_TRUE(f.track->hasLine21Asset());
    EXPECT_TRUE(f.track->getLine21TopFieldSwitch());
    EXPECT_FALSE(f.track->getLine21BottomFieldSwitch());
    f.track->setLine21BottomFieldSwitch(true);
    // Clearing the file leaves both switches as they are.
    f.track->setLine21FileWithComment(QString());
    EXPECT_FALSE(f.track->hasLine21Asset());
    EXPECT_TRUE(f.track->getLine21TopFieldSwitch());
    EXPECT_TRUE(f.track->getLine21BottomFieldSwitch());

    // "Same as Disc" on the track and markers that follow the track: not protected.
    EXPECT_EQ(uint32_t(f.track->getMacrovisionLevel()), uint32_t(DVDTrack::kSameAsDisc));
    DVDMarker* m = f.track->newMarkerAtWithTime(10 * f.second);
    ASSERT_TRUE(m);
    EXPECT_FALSE(f.track->isMacrovisionEnabled());
    ASSERT_TRUE(m->setMacrovisionLevel(1));
    ASSERT_EQ(m->getMacrovisionLevel(), 1u);
    EXPECT_TRUE(f.track->isMacrovisionEnabled());
}

// A cell's protection on disc: off unless the disc's copy protection is on (CSS, copying not
// permitted), whatever level the disc stores; then the marker's own level, else the track's, else the
// disc's.
TEST(DVDTrackInterfaceLayer, ACellIsProtectedOnlyUnderTheDiscsCopyProtection)
{
    InterfaceFixture f;
    DVDMarker* m = f.track->newMarkerAtWithTime(10 * f.second);
    ASSERT_TRUE(m);
    DVDDisk* disk = f.project->getDisk();
    const uint64_t track = DVDTrack::kSameAsDisc, cell = DVDMarker::kSameAsTrack;
    const struct {
        uint64_t css, cgms, discLevel, trackLevel, markerLevel, actual;
    } cases[] = {
        {0, 0, 1, track, 2, 0}, // the disc stores a level, but nothing is protected
        {1, 1, 1, track, 2, 0}, // one copy permitted: no protection
        {1, 2, 0, track, 2, 2}, // protected: the marker's own level, though the disc's is off
        {1, 2, 3, track, cell, 3},
        {1, 2, 3, 1, cell, 1},
        {1, 2, 3, 1, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(disk->setSettingByPersistentName("CSSProtection", c.css));
        ASSERT_TRUE(disk->setSettingByPersistentName("CGMS", c.cgms));
        ASSERT_TRUE(disk->setSettingByPersistentName("MacrovisionLevel", c.discLevel));
        ASSERT_TRUE(f.track->setMacrovisionLevel(int32_t(c.trackLevel)));
        ASSERT_TRUE(m->setMacrovisionLevel(c.markerLevel));
        EXPECT_EQ(m->getActualMacrovisionLevel(), c.actual)
            << c.css << " " << c.cgms << " " << c.discLevel << " " << int64_t(c.trackLevel) << " " << int64_t(c.markerLevel);
        EXPECT_EQ(DVDMarkerInterface(*f.project).getActualMarkerMacrovisionLevel(m->getID()), int32_t(c.actual));
    }
}

// The resolution record the track answers is the standard's for the resolution the track names now: after a
// change of the resolution, its undo, and a change of the disc's video standard.
TEST(DVDTrackInterfaceLayer, TheResolutionSpecFollowsTheResolutionAndTheDiscsStandard)
{
    InterfaceFixture f(true);
    DVDTrack& track = *f.track;
    const auto expectCurrent = [&](const char* when) {
        const DVDStandard* standard = f.project->getDisk()->getDVDStandard();
        const DVDResolutionSpecPtr spec = track.getResolutionSpec();
        ASSERT_TRUE(spec && standard) << when;
        const DVDResolutionSpecPtr fresh = standard->resolutionSpecWithResolution(track.getResolution());
        ASSERT_TRUE(fresh) << when;
        EXPECT_TRUE(spec->equals(fresh.get())) << when << ": " << track.getResolution().toStdString();
        EXPECT_EQ(track.getFrameSize(), fresh->dvdTimePerFrame()) << when;
    };
    ASSERT_TRUE(track.setResolution(DVDResolution720x480at2997i));
    expectCurrent("720x480");
    EXPECT_EQ(track.getResolutionSpec()->width(), 720u);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(track.setResolution(DVDResolution352x240at2997i));
    expectCurrent("352x240");
    EXPECT_EQ(track.getResolutionSpec()->width(), 352u);
    f.undoLastTurn();
    expectCurrent("undone");
    EXPECT_EQ(track.getResolutionSpec()->width(), 720u);
    ASSERT_TRUE(DVDDiskInterface(*f.project).setNTSC(0));
    expectCurrent("PAL");
    EXPECT_EQ(track.getFrameSize(), 1080000u) << "25 frames a second";
}

TEST(DVDTrackInterfaceLayer, ExtendedPropertiesAndTheirDefaults)
{
    InterfaceFixture f;
    EXPECT_EQ(f.track->getExtSubtitleVertAlignment(), 3);
    EXPECT_EQ(f.track->getTimescaleType(), 0);
    int16_t x = 77;
    EXPECT_FALSE(f.track->getExtSubtitleXOffset(&x));
    EXPECT_EQ(x, 77);
    EXPECT_TRUE(f.track->getExtSubtitleTextAttributes().isEmpty());

    f.track->setExtSubtitleVertAlignment(1);
    f.track->setTimescaleType(2);
    f.track->setExtSubtitleXOffset(-12);
    EXPECT_EQ(f.track->getExtSubtitleVertAlignment(), 1);
    EXPECT_EQ(f.track->getTimescaleType(), 2);
    EXPECT_TRUE(f.track->getExtSubtitleXOffset(&x));
    EXPECT_EQ(x, -12);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(21.5);
    ASSERT_TRUE(f.track->setExtSubtitleTextAttributes(
        {{kDVDFontAttribute, QVariant::fromValue(font)}, {kDVDParagraphAlignmentAttribute, 2}}));
    const QVariantMap back = f.track->getExtSubtitleTextAttributes();
    EXPECT_EQ(back.value(kDVDFontAttribute).value<QFont>().family(), font.family());
    EXPECT_DOUBLE_EQ(back.value(kDVDFontAttribute).value<QFont>().pointSizeF(), 21.5);
    EXPECT_EQ(back.value(kDVDParagraphAlignmentAttribute).toInt(), 2);
    // Extended properties are not undoable.
    f.undoLastTurn();
    EXPECT_EQ(f.track->getTimescaleType(), 2);
}

// ---- Markers ----

TEST(DVDTrackMarkers, NewMarkersLandOnGOPsAtLeastAFractionOfASecondApart)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    InterfaceFixture f(true);
    DVDMPEGVideoAsset* video = f.importStream(300);
    ASSERT_TRUE(video);
    ASSERT_EQ(video->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    ASSERT_TRUE(f.track->getVideoStream(0)->newClipAtWithAsset(video, uint64_t(0)));
    Platform::EndOfTurnQueue::instance().drain();
    const std::set<uint64_t> gops = keyFrameTimes(f.m2vPath);
    ASSERT_GT(gops.size(), 10u);

    const uint64_t least = 10810800; // 0.4 s of NTSC time
    DVDMarker* a = f.track->newMarkerAtWithTime(2 * f.second);
    ASSERT_TRUE(a);
    DVDMarker* b = f.track->newMarkerAtWithTime(a->getTimePosition() + f.second / 5);
    ASSERT_TRUE(b);
    DVDMarker* c = f.track->newMarkerAtWithTime(a->getTimePosition() - f.second / 5);
    ASSERT_TRUE(c);
    for (const DVDMarker* m : {a, b, c})
        EXPECT_TRUE(gops.count(m->getTimePosition())) << m->getTimePosition() << " is no GOP start";
    for (uint32_t i = 1; i < f.track->getNumMarkers(); ++i)
        EXPECT_GE(f.track->markerAtIndex(i)->getTimePosition() - f.track->markerAtIndex(i - 1)->getTimePosition(), least)
            << i;
    // Past the video's end a chapter would play nothing and is refused; a highlight alone is taken
    // at its time as it is, and a second one exactly there is refused.
    const uint64_t end = f.track->getPrimaryStreamLength();
    EXPECT_FALSE(f.track->newMarkerAtWithTime(end + 1));
    DVDErrorContext::currentErrorContext().clear();
    DVDMarker* past = f.track->newMarkerAtWithTime(end + 1, 1u << DVDMarker::kHighlightBit);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->getTimePosition(), end + 1);
    EXPECT_FALSE(f.track->newMarkerAtWithTime(end + 1, 1u << DVDMarker::kHighlightBit));
}

TEST(DVDTrackMarkers, LeastDistanceOfNTSCAndPAL)
{
    for (const auto& [ntsc, least] : {std::pair{false, uint64_t(10800000)}, std::pair{true, uint64_t(10810800)}}) {
        InterfaceFixture f(ntsc);
        f.addMarker(10 * f.second);
        // Without video nothing snaps: a time too near its neighbour moves on by the distance.
        EXPECT_EQ(f.track->validate_Marker(nullptr, 10 * f.second + 1), 10 * f.second + 1 + least) << ntsc;
        EXPECT_EQ(f.track->validate_Marker(nullptr, 10 * f.second + least), 10 * f.second + least) << ntsc;
    }
}

TEST(DVDTrackMarkers, ChapterAndCellLimits)
{
    InterfaceFixture f;
    // Beyond the (empty) video the markers land where asked.
    for (uint32_t i = 1; i < 99; ++i)
        ASSERT_TRUE(f.track->newMarkerAtWithTime(i * f.second)) << i;
    ASSERT_EQ(f.track->getNumChapters(), 99u);
    EXPECT_FALSE(f.track->newMarkerAtWithTime(500 * f.second));
    EXPECT_FALSE(f.track->newMarkerAtWithTime(500 * f.second, 1u << DVDMarker::kChapterBit));
    // A cell is still accepted at 99 chapters, up to 255 cells.
    for (uint32_t i = 0; i < 255 - 99; ++i)
        ASSERT_TRUE(f.track->newMarkerAtWithTime((200 + i) * f.second, kCellOnly)) << i;
    ASSERT_EQ(f.track->getNumCells(), 255u);
    EXPECT_FALSE(f.track->newMarkerAtWithTime(900 * f.second, kCellOnly));
    EXPECT_FALSE(f.track->newMarkerAtWithTime(900 * f.second, 1u << DVDMarker::kHighlightBit));
}

TEST(DVDTrackMarkers, QueriesByTimeChapterAndCell)
{
    InterfaceFixture f;
    f.place(f.track->getVideoStream(0), {{0, 30}});
    DVDMarker* c1 = f.addMarker(10 * f.second);
    DVDMarker* cell = f.addMarker(15 * f.second, kCellOnly);
    DVDMarker* c2 = f.addMarker(20 * f.second);
    DVDMarker* late = f.addMarker(40 * f.second); // beyond the video
    ASSERT_TRUE(c1 && cell && c2 && late);
    const uint64_t t1 = c1->getTimePosition(), t2 = c2->getTimePosition();
    EXPECT_EQ(f.track->getChapterIndexAtTime(cell->getTimePosition()), 1);
    EXPECT_EQ(f.track->getChapterIndexWithMarker(c2), 2);
    EXPECT_EQ(f.track->getCellIndexWithMarker(cell), 2);
    EXPECT_EQ(f.track->adjacentChapterAtTime(t1, true), f.track->getMarkerIndex(c2));
    EXPECT_EQ(f.track->adjacentChapterAtTime(0, false), -1);
    EXPECT_EQ(f.track->adjacentChapterAtTime(45 * f.second, true), -1);
    EXPECT_EQ(f.track->getMarkerIndexAtExactTime(t2), f.track->getMarkerIndex(c2));
    EXPECT_EQ(f.track->getMarkerIndexAtExactTime(t2 + 1), -1);
    EXPECT_EQ(f.track->getCellLengthWithCellIndex(0), t1);
    // The last cell lies beyond the video: no length.
    EXPECT_EQ(f.track->getCellLengthWithCellIndex(4), 0u);
    EXPECT_EQ(f.track->getCellMarkerArrayWithOmitChapters(true), std::vector<DVDOID>{cell->getID()});
    uint64_t offset = 0;
    EXPECT_TRUE(f.track->GetMarkerClipAssetIDAndOffsetWithMarker(c2, &offset));
    EXPECT_EQ(offset, t2);
    EXPECT_FALSE(f.track->GetMarkerClipAssetIDAndOffsetWithMarker(late, nullptr));

    // Asked for a cell where a chapter lies, the chapter becomes a cell; the first marker stays a chapter.
    EXPECT_EQ(f.track->getMarkerAtExactTime(t1, false, kCellOnly), c1);
    EXPECT_FALSE(c1->isChapter());
    f.track->getMarkerAtExactTime(0, false, kCellOnly);
    EXPECT_TRUE(f.track->markerAtIndex(0)->isChapter());
}

TEST(DVDTrackMarkers, DeletingAMarkerTakesItsStoryEntryAndIsOneUndoStep)
{
    InterfaceFixture f;
    DVDMarker* m = f.track->newMarkerAtWithTime(10 * f.second);
    ASSERT_TRUE(m);
    DVDStory* story = f.track->newStory();
    ASSERT_TRUE(story);
    story->newEntryWithIndex(-1)->setMarkerRef(m);
    story->newEntryWithIndex(-1)->setMarkerRef(f.track->markerAtIndex(0));
    Platform::EndOfTurnQueue::instance().drain();
    f.undo->removeAllActions();
    ASSERT_TRUE(f.track->deleteMarker(m));
    EXPECT_EQ(f.track->getNumMarkers(), 1u);
    EXPECT_EQ(story->getNumEntries(), 1u);
    EXPECT_FALSE(f.track->deleteMarker(nullptr));
    f.undoLastTurn();
    EXPECT_EQ(f.track->getNumMarkers(), 2u);
    EXPECT_EQ(story->getNumEntries(), 2u);
}

// ---- Streams ----

TEST(DVDTrackStreams, EmptyStreamsUsedIndexesAndDeletion)
{
    InterfaceFixture f;
    EXPECT_EQ(f.track->getNumVideoStreamsWithOnlyUsed(false), 9u);
    EXPECT_EQ(f.track->getNumAudioStreamsWithOnlyUsed(false), 8u);
    EXPECT_EQ(f.track->getNumSubtitleStreamsWithOnlyUsed(false), 32u);
    f.place(f.track->getVideoStream(0), {{0, 10}});
    f.track->createEmptyStreamsFor();
    EXPECT_EQ(f.track->getNumVideoStreamsWithOnlyUsed(false), 9u);

    f.place(f.track->getVideoStream(3), {{0, 10}});
    for (uint32_t s : {0u, 3u})
        f.track->getSubtitleStream(s)->newClipAtWithAsset(nullptr, uint64_t(0), f.second);
    EXPECT_EQ(f.track->getNumSubtitleStreamsWithOnlyUsed(true), 4u);
    EXPECT_EQ(f.track->getSubtitleStreamByUsedIndex(2), 2);
    EXPECT_EQ(f.track->getSubtitleStreamByUsedIndex(4), -1);
    EXPECT_EQ(f.track->getNumVideoStreamsWithOnlyUsed(true), 2u);
    EXPECT_EQ(f.track->getVideoStreamByUsedIndex(1), 3);
    EXPECT_EQ(f.track->getVideoStreamByUsedIndex(2), -1);

    DVDStream* third = f.track->getAudioStream(2);
    ASSERT_TRUE(f.track->deleteAudioStreamWithStream(third));
    EXPECT_EQ(f.track->getNumAudioStreamsWithOnlyUsed(false), 7u);
    EXPECT_EQ(f.track->getAudioStreamIndex(third), -1);
    EXPECT_FALSE(f.track->deleteAudioStreamWithStream(nullptr));
}

TEST(DVDTrackStreams, AngleIntegrityCodes)
{
    const struct {
        const char* what;
        std::vector<std::pair<uint32_t, std::vector<std::pair<uint64_t, uint64_t>>>> streams;
        int32_t code;
    } cases[] = {
        {"no video", {}, DVDTrack::kCompNoVideoErr},
        {"one angle", {{0, {{0, 10}, {10, 10}}}}, 0},
        {"one angle with a gap", {{0, {{0, 10}, {12, 8}}}}, DVDTrack::kCompVideoNotContiguous},
        {"gap in angle 1", {{0, {{0, 20}}}, {1, {{0, 5}, {7, 13}}}}, DVDTrack::kCompAngleMissingMarker},
        {"angles 0 and 2", {{0, {{0, 20}}}, {2, {{0, 20}}}}, DVDTrack::kCompAngleAllSame},
        {"angle longer", {{0, {{0, 20}}}, {1, {{0, 25}}}}, DVDTrack::kCompAngleAllSame},
        {"two whole angles", {{0, {{0, 20}}}, {1, {{0, 20}}}}, 0},
    };
    for (const auto& c : cases) {
        InterfaceFixture f;
        for (const auto& [index, clips] : c.streams) {
            DVDStream* s = f.track->getVideoStream(index);
            for (auto [start, length] : clips)
                f.place(s, {{start, length}});
        }
        f.addMarker(15 * f.second, kCellOnly);
        EXPECT_EQ(f.track->CheckAngleIntegrity(), c.code) << c.what;
    }
    InterfaceFixture f;
    f.place(f.track->getVideoStream(0), {{0, 20}});
    f.place(f.track->getVideoStream(1), {{0, 20}});
    EXPECT_TRUE(f.track->IsContinuousAngle());
    EXPECT_FALSE(f.track->IsMixedAngle());
}

TEST(DVDTrackMarkers, PopulatingFromAVideoAssetReplacesTheStream)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    InterfaceFixture f(true);
    DVDMPEGVideoAsset* video = f.importStream(60);
    ASSERT_TRUE(video);
    DVDStream* main = f.track->getVideoStream(0);
    ASSERT_TRUE(f.track->PopulateWithVideoAsset(video, false, true));
    ASSERT_TRUE(f.track->PopulateWithVideoAsset(video, false, true));
    EXPECT_EQ(main->numberOfClips(), 2u);
    EXPECT_EQ(main->getClip(1)->getStartTime(), main->getClip(0)->getEndTime());
    f.addMarker(main->getClip(1)->getStartTime());
    ASSERT_EQ(f.track->getNumMarkers(), 2u);
    // Cleared: one clip at 0 and only the first marker.
    DVDClip* only = f.track->PopulateWithVideoAsset(video, true, false);
    ASSERT_TRUE(only);
    EXPECT_EQ(main->numberOfClips(), 1u);
    EXPECT_EQ(only->getStartTime(), 0u);
    EXPECT_EQ(f.track->getNumMarkers(), 1u);
    EXPECT_EQ(f.track->getFirstVideoAsset(), video);
}

TEST(DVDTrackMarkers, EditsOfTheMainVideoSnapTheMarkersAfterThemToItsGOPs)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    InterfaceFixture f(true);
    // Two streams: 100 pictures (GOPs of 15 and a last one of 10) and 300.
    DVDMPEGVideoAsset* shortVideo = f.importStream(100);
    ASSERT_TRUE(shortVideo);
    const std::set<uint64_t> shortGOPs = keyFrameTimes(f.m2vPath);
    DVDMPEGVideoAsset* longVideo = f.importStream(300);
    ASSERT_TRUE(longVideo);
    const std::set<uint64_t> longGOPs = keyFrameTimes(f.m2vPath);
    ASSERT_EQ(shortVideo->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    ASSERT_EQ(longVideo->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    constexpr uint64_t kFrame = 900900, kGOP = 15 * kFrame;
    // Whether the time is a key frame of the clip.
    const auto onGOP = [](const DVDClip* clip, const std::set<uint64_t>& gops, uint64_t t) {
        return t >= clip->getStartTime() && gops.count(t - clip->getStartTime()) > 0;
    };
    DVDStream* main = f.track->getVideoStream(0);
    DVDClip* first = main->newClipAtWithAsset(shortVideo, uint64_t(0));
    ASSERT_TRUE(first);
    Platform::EndOfTurnQueue::instance().drain();

    // A marker put where an editor's message puts it, two pictures past a key frame.
    DVDMarker* marker = f.addMarker(4 * kGOP + 2 * kFrame);
    ASSERT_TRUE(marker);
    ASSERT_FALSE(onGOP(first, shortGOPs, marker->getTimePosition()));

    // The clip's length changed: the marker snaps to a key frame near it.
    first->setDurationForInterface(90 * kFrame);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(onGOP(first, shortGOPs, marker->getTimePosition())) << marker->getTimePosition();
    EXPECT_LT(std::max(marker->getTimePosition(), 4 * kGOP + 2 * kFrame) -
                  std::min(marker->getTimePosition(), 4 * kGOP + 2 * kFrame),
              kGOP);

    // A clip added after it: a marker inside the new clip snaps to one of the new clip's key frames.
    const uint64_t end = first->getEndTime();
    DVDMarker* later = f.addMarker(end + 3 * kGOP + 5 * kFrame);
    ASSERT_TRUE(later);
    DVDClip* second = main->newClipAtWithAsset(longVideo, end);
    ASSERT_TRUE(second);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(second->getStartTime(), end);
    EXPECT_TRUE(onGOP(second, longGOPs, later->getTimePosition())) << later->getTimePosition();

    // The first clip deleted: the long clip starts at 0 and the markers snap to its key frames.
    ASSERT_TRUE(main->deleteClipWithClipIndex(0));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(main->numberOfClips(), 1u);
    ASSERT_EQ(second->getStartTime(), 0u);
    for (uint32_t i = 0; i < f.track->getNumMarkers(); ++i)
        EXPECT_TRUE(onGOP(second, longGOPs, f.track->markerAtIndex(i)->getTimePosition()))
            << i << " at " << f.track->markerAtIndex(i)->getTimePosition();
}
