// The track adapter on a real disc: settings and targets changed by id and undone, the answers for
// ids that name no track, the default spec, the subtitle look, and markers, stories,
// slides and slideshow audio added, moved and deleted through it, each change undone.
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"

#include "CoreUtils/VEZIColorInfo.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "ErrorManagement/DVDErrorContext.h"

#include "../ModelTestSupport.h"
#include "../Tracks/TrackTestSupport.h"

#include <QFont>
#include <gtest/gtest.h>

using namespace track_test;

namespace {

TEST(DVDTrackInterface, SettingsChangeByMessageAndUndo)
{
    InterfaceFixture f;
    DVDTrackInterface tracks(*f.project);
    const DVDOID track = f.track->getID();
    DVDTrack* other = f.newTrack();

    tracks.setTrackEndTarget(track, other->getID());
    // The target is the state to return to.
    Platform::EndOfTurnQueue::instance().drain();
    f.undo->removeAllActions();
    // One undo step for all of them.
    const uint32_t frame = f.project->getUndoManager()->openUndoFrame("Track settings");
    tracks.setTrackStillTime(track, 0); // no wait yet: reads 0 whatever is stored
    tracks.setTrackWaitAfterPlayback(track, true);
    tracks.setTrackStillTime(track, 12);
    EXPECT_EQ(tracks.getTrackStillTime(track), 12);
    tracks.setTrackWaitAfterPlaybackInfinite(track, true);
    EXPECT_EQ(tracks.getTrackStillTime(track), 255);
    tracks.setTrackEndTarget(track, ~0ull - 5); // names nothing: clears
    EXPECT_EQ(tracks.getTrackEndTarget(track), 0u);
    tracks.setTrackAccessURL(track, "https://example.org/");
    tracks.setTrackRatingLevel(track, 4);
    tracks.setTrackOffset(track, 3 * f.second);
    EXPECT_EQ(tracks.getTrackAccessURL(track), "https://example.org/");
    EXPECT_EQ(tracks.getTrackRatingLevel(track), 4u);
    EXPECT_EQ(tracks.getTrackOffset(track), 3 * f.second);
    EXPECT_EQ(tracks.getTrackRelativeStartSCR(track), 3 * f.second);
    f.project->getUndoManager()->closeUndoFrame(frame);

    // One step back: everything as it was.
    f.undoLastTurn();
    EXPECT_EQ(tracks.getTrackEndTarget(track), other->getID());
    EXPECT_FALSE(tracks.isTrackWaitAfterPlayback(track));
    EXPECT_EQ(tracks.getTrackStillTime(track), 0);
    EXPECT_EQ(tracks.getTrackAccessURL(track), "");
    EXPECT_EQ(tracks.getTrackRatingLevel(track), 0u);
    EXPECT_EQ(tracks.getTrackOffset(track), 0u);
    f.undo->redo();
    EXPECT_EQ(tracks.getTrackStillTime(track), 255);
    EXPECT_EQ(tracks.getTrackEndTarget(track), 0u);
}

TEST(DVDTrackInterface, IdsThatNameNoTrack)
{
    InterfaceFixture f;
    DVDTrackInterface tracks(*f.project);
    const DVDOID marker = f.track->getMarker(0)->getID();
    AssertionCapture log;
    // Nothing there: defaults, no report.
    const DVDOID gone = 0x7777777;
    EXPECT_EQ(tracks.getTrackName(gone), QString());
    EXPECT_EQ(tracks.getTrackMarkerIndex(gone, marker), 0);
    EXPECT_EQ(tracks.getTrackSelectedVideoStreamIndex(gone), 0);
    EXPECT_EQ(tracks.newTrackMarkerAt(gone, f.second), 0u);
    EXPECT_EQ(tracks.validate_Marker(gone, marker, f.second), 0u);
    tracks.setTrackRatingLevel(gone, 3);
    // The conversions say that nothing was converted, and leave the time alone.
    uint64_t time = 1234;
    EXPECT_EQ(tracks.getTrackTapeToAbsSCR(gone, &time), int32_t(0xC10C0003));
    EXPECT_EQ(tracks.getTrackAbsToTapeSCR(gone, &time), int32_t(0xC10C0003));
    EXPECT_EQ(time, 1234u);
    EXPECT_EQ(log.count(), 0);
    // Another class: reported, then the same defaults.
    EXPECT_EQ(tracks.getNumTrackMarkers(marker), 0u);
    EXPECT_EQ(log.count(), 1);
    // A stream id that names nothing reaches the track as none.
    EXPECT_EQ(tracks.getTrackVideoStreamIndex(f.track->getID(), gone), -1);
    EXPECT_EQ(tracks.getTrackVideoStreamIndex(f.track->getID(), tracks.getTrackVideoStreamID(f.track->getID(), 1)), 1);
}

TEST(DVDTrackInterface, SpecsParentsAndSubtitleLook)
{
    InterfaceFixture f; // PAL
    DVDTrackInterface tracks(*f.project);
    const DVDOID track = f.track->getID();
    AssertionCapture log;
    // Without a track: the standard's plain 720-pixel PAL record.
    const DVDTrackSpecPtr fallback = tracks.getTrackSpec(0x5555);
    ASSERT_TRUE(fallback);
    const DVDTrackSpecPtr expected = f.disk->getDVDStandard()->trackSpecWithResolution(
        QStringLiteral("DVDResolution720x576at25i"), 0, {}, nullptr);
    ASSERT_TRUE(expected);
    EXPECT_EQ(fallback->height(), 576u);
    EXPECT_EQ(fallback->width(), 720u);
    EXPECT_TRUE(fallback->equals(expected.get()));
    EXPECT_EQ(log.count(), 0);
    EXPECT_TRUE(tracks.getTrackSpec(track));
    EXPECT_FALSE(tracks.getTrackResolutionSpec(0x5555));
    EXPECT_EQ(log.count(), 1);
    // Something that is no track: none, reported, no default.
    EXPECT_FALSE(tracks.getTrackSpec(f.track->getMarker(0)->getID()));
    EXPECT_EQ(log.count(), 2);

    // Parents of objects inside a track or slideshow.
    const DVDOID slideshow = DVDDiskInterface(*f.project).newTrack(~0u, true);
    tracks.createEmptyStreamsForTrack(slideshow);
    const DVDOID stream = tracks.getTrackVideoStreamID(slideshow, 0);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(tracks.getParentTrackOrSlideShowID(stream), slideshow);
    EXPECT_EQ(tracks.getParentSlideShowID(stream), slideshow);
    EXPECT_EQ(tracks.getParentTrackID(stream), 0u);
    EXPECT_EQ(tracks.getParentTrackID(tracks.getTrackAudioStreamID(track, 0)), track);

    // The subtitle look: defaults, then a font rebuilt from what was stored.
    EXPECT_EQ(tracks.getTrackExtSubtitleVertAlignment(track), 3);
    EXPECT_EQ(tracks.getTrackTimescaleType(track), 0);
    EXPECT_TRUE(tracks.getTrackExtSubtitleTextAttributes(track).isEmpty());
    int16_t offset = 99;
    EXPECT_FALSE(tracks.getTrackExtSubtitleXOffset(track, &offset));
    EXPECT_EQ(offset, 99);
    VEZIColorInfo colors;
    EXPECT_FALSE(tracks.getTrackExtSubtitleNormalColors(track, &colors));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(26.5);
    tracks.setTrackExtSubtitleTextAttributes(track, {{kDVDFontAttribute, QVariant::fromValue(font)},
                                                     {kDVDParagraphAlignmentAttribute, 2}});
    tracks.setTrackExtSubtitleVertAlignment(track, 1);
    tracks.setTrackExtSubtitleXOffset(track, -12);
    tracks.setTrackTimescaleType(track, 2);
    const QVariantMap look = tracks.getTrackExtSubtitleTextAttributes(track);
    const QFont rebuilt = look.value(kDVDFontAttribute).value<QFont>();
    EXPECT_EQ(rebuilt.family(), font.family());
    EXPECT_DOUBLE_EQ(rebuilt.pointSizeF(), 26.5);
    EXPECT_EQ(look.value(kDVDParagraphAlignmentAttribute).toInt(), 2);
    EXPECT_EQ(tracks.getTrackExtSubtitleVertAlignment(track), 1);
    EXPECT_TRUE(tracks.getTrackExtSubtitleXOffset(track, &offset));
    EXPECT_EQ(offset, -12);
    EXPECT_EQ(tracks.getTrackTimescaleType(track), 2);
}

TEST(DVDTrackInterface, MarkersAndStoriesAddedAndDeletedAreUndone)
{
    InterfaceFixture f;
    DVDTrackInterface tracks(*f.project);
    const DVDOID track = f.track->getID();
    f.place(f.track->getVideoStream(0), {{0, 60}});
    f.undo->removeAllActions();
    ASSERT_EQ(tracks.getNumTrackMarkers(track), 1u);

    const DVDOID chapter = tracks.newTrackMarkerAt(track, 20 * f.second);
    ASSERT_NE(chapter, 0u);
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID cell = tracks.newTrackMarkerAt(track, 40 * f.second, kCellOnly);
    ASSERT_NE(cell, 0u);
    Platform::EndOfTurnQueue::instance().drain();
    // Where one already stands: nothing.
    EXPECT_EQ(tracks.newTrackMarkerAt(track, f.track->getMarker(1)->getTimePosition(), 3), 0u);
    EXPECT_EQ(tracks.getNumTrackMarkers(track), 3u);
    EXPECT_EQ(tracks.getNumTrackChapters(track), 2u);
    EXPECT_EQ(tracks.getNumTrackCells(track), 3u);
    EXPECT_EQ(tracks.getTrackChapterID(track, 1), chapter);
    EXPECT_EQ(tracks.getTrackChapterIndex(track, cell), -1);
    EXPECT_EQ(tracks.getTrackCellIndex(track, cell), 2);
    const uint64_t cellTime = f.track->getMarker(2)->getTimePosition();
    // After the cell's own time with "first after": none; "exact else before": the cell.
    EXPECT_EQ(tracks.getTrackMarkerIndexAtTime(track, cellTime, 1), -1);
    EXPECT_EQ(tracks.getTrackMarkerIndexAtTime(track, cellTime, 2), 2);
    EXPECT_EQ(tracks.getTrackMarkerIndexAtExactTime(track, cellTime), 2);

    const DVDOID story = tracks.newTrackStory(track);
    ASSERT_NE(story, 0u);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(tracks.getNumTrackStories(track), 1u);
    EXPECT_EQ(tracks.getTrackStoryID(track, 0), story);
    EXPECT_EQ(tracks.getTrackStoryIndex(track, story), 0);
    EXPECT_EQ(f.ui->getParentID(story), tracks.getStoryFolderID(track));

    // Deletions, each its own turn, then everything undone step by step.
    EXPECT_TRUE(tracks.deleteTrackMarker(track, chapter));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(tracks.deleteTrackStory(track, story));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(tracks.getNumTrackMarkers(track), 2u);
    EXPECT_EQ(tracks.getNumTrackStories(track), 0u);
    f.undo->undo();
    EXPECT_EQ(tracks.getNumTrackStories(track), 1u);
    f.undo->undo();
    EXPECT_EQ(tracks.getNumTrackMarkers(track), 3u);
    EXPECT_EQ(tracks.getTrackMarkerID(track, 1), chapter);
    f.undo->undo(); // the story
    EXPECT_EQ(tracks.getNumTrackStories(track), 0u);
    f.undo->undo(); // the cell
    f.undo->undo(); // the chapter
    EXPECT_EQ(tracks.getNumTrackMarkers(track), 1u);

    // Keeping marker 0 leaves one marker at 0.
    tracks.newTrackMarkerAt(track, 30 * f.second);
    Platform::EndOfTurnQueue::instance().drain();
    tracks.deleteAllTrackMarkers(track, true);
    EXPECT_EQ(tracks.getNumTrackMarkers(track), 1u);
    EXPECT_EQ(f.track->getMarker(0)->getTimePosition(), 0u);
}

// A chapter or cell plays from its marker to the next or the movie's end: at or past the end it
// would play nothing, so the track refuses it where it is made or moved, and says why. A marker of
// another kind (a subtitle's highlight) may stand there.
TEST(DVDTrackInterface, AChapterOrCellAtOrPastTheMoviesEndIsRefusedWithTheReason)
{
    InterfaceFixture f;
    DVDTrackInterface tracks(*f.project);
    DVDMarkerInterface markers(*f.project);
    const DVDOID track = f.track->getID();
    f.place(f.track->getVideoStream(0), {{0, 60}});
    const uint64_t end = tracks.getPrimaryStreamLength(track);
    ASSERT_GT(end, 50 * f.second);
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    const QString reason = QStringLiteral("A chapter or cell marker must lie before the end of the track's video.");
    const auto refusal = [&] {
        const DVDErrorPtr e = errors.currentError();
        const QString said = e ? e->message() : QString();
        errors.clear();
        return said;
    };

    const struct {
        const char* what;
        uint64_t time;
        uint32_t type;
    } refused[] = {{"a chapter at the end", end, 3}, {"a chapter past it", end + 10 * f.second, 3},
                   {"a cell just past it", end + 1, kCellOnly}};
    errors.clear();
    for (const auto& c : refused) {
        EXPECT_EQ(tracks.newTrackMarkerAt(track, c.time, c.type), 0u) << c.what;
        EXPECT_EQ(refusal(), reason) << c.what;
    }
    EXPECT_EQ(tracks.getNumTrackMarkers(track), 1u);
    const DVDOID highlight = tracks.newTrackMarkerAt(track, end + f.second, 4);
    EXPECT_NE(highlight, 0u) << "a highlight alone plays no cell";
    EXPECT_EQ(refusal(), QString());

    // Moving: to the end or past it leaves the marker where it stood; before it, it moves.
    const DVDOID chapter = tracks.newTrackMarkerAt(track, 20 * f.second);
    ASSERT_NE(chapter, 0u);
    const uint64_t at = markers.getMarkerPos(chapter);
    for (const uint64_t to : {end, end + 5 * f.second}) {
        markers.setMarkerPos(chapter, to);
        EXPECT_EQ(markers.getMarkerPos(chapter), at) << to;
        EXPECT_EQ(refusal(), reason) << to;
    }
    const uint64_t before = f.track->getMarker(0)->getTimePosition() + 40 * f.second;
    markers.setMarkerPos(chapter, before);
    EXPECT_EQ(markers.getMarkerPos(chapter), before);
    EXPECT_EQ(refusal(), QString());
}

TEST(DVDTrackInterface, SlidesAndSlideshowAudioThroughTheAdapterAreUndone)
{
    InterfaceFixture f;
    DVDTrackInterface tracks(*f.project);
    const DVDOID show = DVDDiskInterface(*f.project).newTrack(~0u, true);
    ASSERT_TRUE(tracks.isTrackSlideshow(show));
    tracks.createEmptyStreamsForTrack(show);
    Platform::EndOfTurnQueue::instance().drain();
    f.undo->removeAllActions();
    auto* slideshow = dynamic_cast<DVDTrack*>(f.project->getObjectByID(show));
    ASSERT_TRUE(slideshow->setAudioMode(DVDTrack::kNormalAudio));
    Platform::EndOfTurnQueue::instance().drain();
    f.undo->removeAllActions();
    const auto picture = f.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    const auto sound = f.asset(DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, 8 * f.second);
    DVDStream* slides = slideshow->getFirstVideoStream();

    // 3000: three slides, each a turn.
    std::vector<DVDOID> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(tracks.newSlideshowClip(show, picture->getID(), slides->getLength(), i == 1));
        ASSERT_NE(ids.back(), 0u) << i;
        Platform::EndOfTurnQueue::instance().drain();
    }
    ASSERT_EQ(slides->numberOfClips(), 3u);
    const uint64_t length = slides->getClip(0)->getDurationForInterface();
    EXPECT_EQ(tracks.getNumTrackChapters(show), 3u);
    // 3003: the first slide to the end.
    EXPECT_TRUE(tracks.moveSlideshowClip(show, ids[0], 2 * length + length / 2));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(slides->getClip(2)->getID(), ids[0]);
    // 3004: a longer slide.
    EXPECT_TRUE(tracks.changeSlideshowClipDuration(show, ids[1], 2 * length));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_GE(dynamic_cast<DVDClip*>(f.project->getObjectByID(ids[1]))->getDurationForInterface(), 2 * length);
    // 3007, 3009: two audio clips, the second moved in front.
    const DVDOID a1 = tracks.newSlideshowAudioClip(show, sound->getID(), -1);
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID a2 = tracks.newSlideshowAudioClip(show, sound->getID(), -1);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_NE(a1, 0u);
    ASSERT_NE(a2, 0u);
    EXPECT_EQ(tracks.numSlideshowAudioClips(show), 2u);
    EXPECT_TRUE(tracks.moveSlideshowAudioClip(show, a2, 0));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(tracks.getSlideshowAudioClipID(show, 0), a2);
    EXPECT_EQ(tracks.getSlideshowAudioClipIndex(show, a1), 1u);
    // 3008 and 3001: deletions.
    EXPECT_TRUE(tracks.deleteSlideshowAudioClip(show, 0));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(tracks.deleteSlideshowClip(show, 0));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(tracks.numSlideshowAudioClips(show), 1u);
    EXPECT_EQ(slides->numberOfClips(), 2u);

    // Undone one step at a time, back to the empty slideshow.
    f.undo->undo();
    EXPECT_EQ(slides->numberOfClips(), 3u);
    f.undo->undo();
    EXPECT_EQ(tracks.numSlideshowAudioClips(show), 2u);
    f.undo->undo();
    EXPECT_EQ(tracks.getSlideshowAudioClipID(show, 0), a1);
    f.undo->undo();
    f.undo->undo();
    EXPECT_EQ(tracks.numSlideshowAudioClips(show), 0u);
    f.undo->undo();
    EXPECT_EQ(dynamic_cast<DVDClip*>(f.project->getObjectByID(ids[1]))->getDurationForInterface(), length);
    f.undo->undo();
    EXPECT_EQ(slides->getClip(0)->getID(), ids[0]);
    f.undo->undo();
    f.undo->undo();
    f.undo->undo();
    EXPECT_EQ(slides->numberOfClips(), 0u);
    EXPECT_EQ(tracks.getNumTrackChapters(show), 0u);

    // A track id that names nothing: 0 and false.
    EXPECT_EQ(tracks.newSlideshowClip(0x4444, picture->getID(), 0), 0u);
    EXPECT_FALSE(tracks.deleteSlideshowClip(0x4444, 0));
}

TEST(DVDTrackInterface, ASlidesOwnAudioAndTheTurnIntoATrackAreUndone)
{
    InterfaceFixture f;
    DVDTrackInterface tracks(*f.project);
    const DVDOID show = DVDDiskInterface(*f.project).newTrack(~0u, true);
    tracks.createEmptyStreamsForTrack(show);
    const auto picture = f.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    const auto sound = f.asset(DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, 7 * f.second);
    const DVDOID first = tracks.newSlideshowClip(show, picture->getID(), 0);
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID second = tracks.newSlideshowClip(show, picture->getID(), 0, false);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    f.undo->removeAllActions();

    // 3005: the second slide (now in front) gets an audio clip of its own.
    DVDOID own = 0;
    ASSERT_TRUE(tracks.associateAudioClipWithSlideshowClip(show, second, sound->getID(), &own));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(isValidOID(own));
    EXPECT_TRUE(tracks.hasAudioAtSlideshowClip(show, second));
    EXPECT_FALSE(tracks.hasAudioAtSlideshowClip(show, first));
    DVDOID stream = 0;
    EXPECT_EQ(tracks.getAudioClipIndexAtSlideshowClip(show, second, &stream), 0);
    EXPECT_EQ(stream, tracks.getTrackAudioStreamID(show, 0));
    f.undo->undo();
    EXPECT_FALSE(tracks.hasAudioAtSlideshowClip(show, second));

    // 3006: the slideshow becomes a track, and back.
    tracks.transformSlideshowToTrack(show);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(tracks.isTrackSlideshow(show));
    EXPECT_EQ(f.ui->getClassID(show), eDVDTrack_CLASSID);
    f.undo->undo();
    EXPECT_TRUE(tracks.isTrackSlideshow(show));
    EXPECT_EQ(tracks.getParentSlideShowID(tracks.getTrackVideoStreamID(show, 0)), show);
}

TEST(DVDTrackInterface, AStreamPastTheTitlesLimitIsRefusedWithTheReason)
{
    using NewStream = DVDOID (DVDTrackInterface::*)(DVDOID);
    using CountStreams = uint32_t (DVDTrackInterface::*)(DVDOID, bool) const;
    using StreamAt = DVDOID (DVDTrackInterface::*)(DVDOID, uint32_t) const;
    using DeleteStream = bool (DVDTrackInterface::*)(DVDOID, DVDOID);
    struct {
        const char* what;
        NewStream add;
        CountStreams count;
        StreamAt at;
        DeleteStream remove;
        uint32_t limit;
        const char* reason;
    } const table[] = {
        {"angles", &DVDTrackInterface::newTrackVideoStream, &DVDTrackInterface::getNumTrackVideoStreams,
         &DVDTrackInterface::getTrackVideoStreamID, &DVDTrackInterface::deleteTrackVideoStream, 9,
         "No angle can be added: a track holds at most 9 angles (video streams)."},
        {"audio streams", &DVDTrackInterface::newTrackAudioStream, &DVDTrackInterface::getNumTrackAudioStreams,
         &DVDTrackInterface::getTrackAudioStreamID, &DVDTrackInterface::deleteTrackAudioStream, 8,
         "No audio stream can be added: a track holds at most 8 audio streams."},
        {"subtitle streams", &DVDTrackInterface::newTrackSubtitleStream, &DVDTrackInterface::getNumTrackSubtitleStreams,
         &DVDTrackInterface::getTrackSubtitleStreamID, &DVDTrackInterface::deleteTrackSubtitleStream, 32,
         "No subtitle stream can be added: a track holds at most 32 subtitle streams."},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        InterfaceFixture f;
        DVDTrackInterface tracks(*f.project);
        const DVDOID track = f.track->getID();
        ASSERT_EQ((tracks.*row.count)(track, false), row.limit) << "a new track has the full set";
        DVDErrorContext::currentErrorContext().clear();
        EXPECT_EQ((tracks.*row.add)(track), 0u);
        EXPECT_EQ((tracks.*row.count)(track, false), row.limit);
        EXPECT_EQ(lastError(), QString::fromUtf8(row.reason));
        DVDErrorContext::currentErrorContext().clear();

        // Below the limit a stream is made again.
        ASSERT_TRUE((tracks.*row.remove)(track, (tracks.*row.at)(track, row.limit - 1)));
        EXPECT_TRUE(isValidOID((tracks.*row.add)(track)));
        EXPECT_EQ((tracks.*row.count)(track, false), row.limit);
        EXPECT_TRUE(lastError().isEmpty());
    }
}

TEST(DVDTrackInterface, TheAngleCheckNamesTenAnglesBeyondTheLimit)
{
    InterfaceFixture f;
    DVDTrackInterface tracks(*f.project);
    const DVDOID track = f.track->getID();
    // A project read from a file holds what it holds; its tenth angle is not refused there.
    f.project->setImportingProject(true);
    ASSERT_TRUE(isValidOID(tracks.newTrackVideoStream(track)));
    f.project->setImportingProject(false);
    for (uint32_t k = 0; k < 10; ++k)
        f.place(f.track->getVideoStream(k), {{0, 10}});
    ASSERT_EQ(tracks.getNumTrackVideoStreams(track, true), 10u);
    EXPECT_EQ(uint32_t(tracks.CheckTrackAngleIntegrity(track)), 0xC103003Cu);
    ASSERT_TRUE(tracks.deleteTrackVideoStream(track, tracks.getTrackVideoStreamID(track, 9)));
    EXPECT_NE(uint32_t(tracks.CheckTrackAngleIntegrity(track)), 0xC103003Cu) << "nine angles are within the limit";
}

} // namespace
