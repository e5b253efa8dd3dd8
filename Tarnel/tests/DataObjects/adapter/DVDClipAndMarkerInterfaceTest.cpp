// The clip and marker adapters on a real disc: clip edits by id undone and redone, the setters
// that change nothing, the minimum durations, a slide's picture on either side of its transition,
// marker settings by id, and the still of a track asked through the marker adapter.
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"

#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Menus/DVDTransitionPreview.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Graphics/ImageRep.h"

#include "../BuilderTestSupport.h"
#include "../ModelTestSupport.h"
#include "../Tracks/TrackTestSupport.h"

#include <gtest/gtest.h>

using namespace track_test;

namespace {

TEST(DVDClipInterface, EditsByIdAreUndoneAndRedone)
{
    InterfaceFixture f;
    DVDClipInterface clips(*f.project);
    DVDStream* audio = f.track->getAudioStream(0);
    f.place(audio, {{0, 10}, {20, 10}});
    ASSERT_EQ(audio->numberOfClips(), 2u);
    const DVDOID first = audio->getClip(0)->getID();
    const DVDOID second = audio->getClip(1)->getID();
    f.undo->removeAllActions();

    clips.trimClipEnd(first, 5 * f.second);
    Platform::EndOfTurnQueue::instance().drain();
    clips.moveClip(second, 30 * f.second);
    Platform::EndOfTurnQueue::instance().drain();
    clips.setAllClipValues(first, 2 * f.second, f.second, 4 * f.second);
    Platform::EndOfTurnQueue::instance().drain();
    struct Place {
        uint64_t start, offset, duration;
    };
    auto place = [&](DVDOID clip) {
        return Place{clips.getClipStartTime(clip), clips.getClipAssetOffset(clip), clips.getClipDuration(clip)};
    };
    EXPECT_EQ(place(first).start, 2 * f.second);
    EXPECT_EQ(place(first).offset, f.second);
    EXPECT_EQ(place(first).duration, 4 * f.second);
    EXPECT_EQ(clips.getClipEndTime(first), 6 * f.second);
    EXPECT_EQ(place(second).start, 30 * f.second);

    // Each edit one step back, then forward again.
    f.undo->undo();
    EXPECT_EQ(place(first).start, 0u);
    EXPECT_EQ(place(first).duration, 5 * f.second);
    f.undo->undo();
    EXPECT_EQ(place(second).start, 20 * f.second);
    f.undo->undo();
    EXPECT_EQ(place(first).duration, 10 * f.second);
    f.undo->redo();
    f.undo->redo();
    f.undo->redo();
    EXPECT_EQ(place(first).start, 2 * f.second);
    EXPECT_EQ(place(second).start, 30 * f.second);
}

// A trim of the first clip is one step whatever the stream: the main video's clips move their
// followers and the track's length with them, and one undo puts everything back.
TEST(DVDClipInterface, OneUndoRevertsATrimInEveryKindOfStream)
{
    for (const bool video : {true, false}) {
        SCOPED_TRACE(video ? "video stream 0" : "audio stream 0");
        InterfaceFixture f;
        DVDClipInterface clips(*f.project);
        DVDStream* stream = video ? f.track->getVideoStream(0) : f.track->getAudioStream(0);
        ASSERT_NE(stream, nullptr);
        f.place(stream, {{0, 6}, {6, 6}});
        ASSERT_EQ(stream->numberOfClips(), 2u);
        const DVDOID first = stream->getClip(0)->getID();
        const DVDOID second = stream->getClip(1)->getID();
        const uint64_t secondStart = clips.getClipStartTime(second);
        f.undo->removeAllActions();

        clips.trimClipEnd(first, 3 * f.second);
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_LT(clips.getClipDuration(first), 4 * f.second);
        f.undo->undo();
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(clips.getClipDuration(first), 6 * f.second);
        EXPECT_EQ(clips.getClipStartTime(second), secondStart);
        EXPECT_FALSE(f.undo->canUndo());
    }
}

TEST(DVDClipInterface, SettersThatChangeNothingAndTheMinimumDurations)
{
    InterfaceFixture f;
    DVDClipInterface clips(*f.project);
    DVDStream* audio = f.track->getAudioStream(0);
    f.place(audio, {{2, 10}});
    const DVDOID clip = audio->getClip(0)->getID();
    f.undo->removeAllActions();
    const std::string before = savedText(f.track->saveToDictionary());

    clips.setClipEndTime(clip, 4 * f.second);
    clips.setClipAssetOffset(clip, f.second);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(savedText(f.track->saveToDictionary()), before);
    EXPECT_FALSE(f.undo->canUndo());

    // Subtitle look only on subtitle clips.
    EXPECT_EQ(clips.getClipSubtitlePropID(clip), 0u);
    EXPECT_EQ(clips.getClipType(clip), 1);
    DVDStream* subtitles = f.track->getSubtitleStream(0);
    const DVDOID subtitle = DVDStreamInterface(*f.project).newStreamClipAt(subtitles->getID(), 0, 0, 3 * f.second);
    ASSERT_TRUE(isValidOID(subtitle));
    EXPECT_TRUE(isValidOID(clips.getClipSubtitlePropID(subtitle)));
    EXPECT_EQ(clips.getClipType(subtitle), 2);

    // 12 PAL frames; none for no clips; the largest of several.
    EXPECT_EQ(clips.minDurationForVideoClip(), 12u * 1080000u);
    EXPECT_EQ(clips.minDurationForVideoClips({}), 0u);
    EXPECT_EQ(clips.minDurationForVideoClips({clip, subtitle, 0x7777777}),
              std::max(clips.minDurationForMediaClip(clip), clips.minDurationForMediaClip(subtitle)));
}

// Transition stills the test can recognise, and the times they were asked for.
class RecognisableTransitionStills : public DVDTransitionPreviewStandIn {
public:
    ImagePtr renderTransitionStill(DVDProject&, DVDOID, uint64_t, uint8_t, uint64_t time) override
    {
        times.push_back(time);
        return still;
    }
    ImagePtr still = std::make_shared<Platform::Image>(QSizeF(720, 576));
    std::vector<uint64_t> times;
};

TEST(DVDClipInterface, ASlidesPictureUpToItsTransitionIsTheSlide)
{
    InterfaceFixture f;
    RecognisableTransitionStills stills;
    DVDTransitionPreviewServices::setShared(&stills);
    DVDTrackInterface tracks(*f.project);
    DVDClipInterface clips(*f.project);
    DVDTransitionInterface transitions(*f.project);
    const DVDOID show = DVDDiskInterface(*f.project).newTrack(~0u, true);
    tracks.createEmptyStreamsForTrack(show);
    const auto picture = f.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    const DVDOID slide = tracks.newSlideshowClip(show, picture->getID(), 0);
    ASSERT_TRUE(isValidOID(slide));
    clips.setSlideTransitionMode(slide, DVDTransition::kModeStill);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(clips.clipHasTransition(slide));
    const DVDOID transition = clips.getSlideTransitionID(slide);
    ASSERT_TRUE(transitions.isActualTransitionActive(transition));
    const uint64_t length = transitions.getActualEffectiveTransitionDuration(transition);
    ASSERT_GT(length, 0u);
    ASSERT_GT(clips.getClipDuration(slide), length);
    const uint64_t boundary = clips.getClipDuration(slide) - length;

    const QSizeF full(720, 576);
    // Exactly at the boundary: the slide itself; a tick later: the transition, at its own time.
    EXPECT_NE(clips.getClipThumbnail(slide, boundary, full), stills.still);
    EXPECT_TRUE(stills.times.empty());
    EXPECT_EQ(clips.getClipThumbnail(slide, boundary + 1, full), stills.still);
    EXPECT_EQ(clips.getClipThumbnail(slide, boundary + f.second / 4, full), stills.still);
    EXPECT_EQ(stills.times, (std::vector<uint64_t>{1, f.second / 4}));
    // Without the transition the whole slide shows the picture.
    clips.setSlideTransitionMode(slide, DVDTransition::kModeOff);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_NE(clips.getClipThumbnail(slide, boundary + 1, full), stills.still);
    DVDTransitionPreviewServices::setShared(nullptr);
}

TEST(DVDMarkerInterface, SettingsByIdAreUndoneAndRefusalsAnswerNo)
{
    InterfaceFixture f;
    DVDMarkerInterface markers(*f.project);
    DVDMarker* second = f.addMarker(10 * f.second);
    ASSERT_NE(second, nullptr);
    const DVDOID marker = second->getID();
    const DVDOID first = f.track->getMarker(0)->getID();
    Platform::EndOfTurnQueue::instance().drain();
    f.undo->removeAllActions();

    markers.setMarkerPos(marker, 12 * f.second);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(markers.setMarkerButtonHighlight(marker, true));
    Platform::EndOfTurnQueue::instance().drain();
    markers.setMarkerAccessURL(marker, "https://example.org/chapter");
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(markers.getMarkerPos(marker), 12 * f.second);
    EXPECT_TRUE(markers.isMarkerButtonHighlight(marker));
    EXPECT_TRUE(markers.isMarkerChapter(marker));
    EXPECT_EQ(markers.getMarkerAccessURL(marker), "https://example.org/chapter");
    f.undo->undo();
    f.undo->undo();
    f.undo->undo();
    EXPECT_EQ(markers.getMarkerPos(marker), 10 * f.second);
    EXPECT_FALSE(markers.isMarkerButtonHighlight(marker));
    EXPECT_EQ(markers.getMarkerAccessURL(marker), "");
    f.undo->redo();
    EXPECT_EQ(markers.getMarkerPos(marker), 12 * f.second);

    // The first marker stays at 0 and stays a chapter.
    markers.setMarkerPos(first, 3 * f.second);
    EXPECT_EQ(markers.getMarkerPos(first), 0u);
    EXPECT_FALSE(markers.setMarkerChapter(first, false));
    EXPECT_TRUE(markers.isMarkerChapter(first));
    // Clearing a chapter is allowed while no story names it, and refused, with its error, after.
    EXPECT_TRUE(markers.setMarkerChapter(marker, false));
    EXPECT_FALSE(markers.isMarkerChapter(marker));
    EXPECT_TRUE(markers.toggleMarkerChapter(marker));
    EXPECT_TRUE(markers.isMarkerChapter(marker));
    DVDStoryInterface stories(*f.project);
    const DVDOID story = DVDTrackInterface(*f.project).newTrackStory(f.track->getID());
    const DVDOID entry = stories.newStoryEntry(story, -1);
    stories.setEntryMarkerRef(entry, marker);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(stories.getEntryMarkerRef(entry), marker);
    DVDErrorContext::currentErrorContext().clear();
    EXPECT_FALSE(markers.setMarkerChapter(marker, false));
    EXPECT_FALSE(markers.toggleMarkerChapter(marker));
    EXPECT_TRUE(markers.isMarkerChapter(marker));
    EXPECT_EQ(DVDErrorContext::currentErrorContext().errors().size(), 2u);
}

TEST(DVDMarkerInterface, StillAndWaitServeTracksAndStoriesAsWell)
{
    InterfaceFixture f;
    DVDMarkerInterface markers(*f.project);
    DVDTrackInterface tracks(*f.project);
    const DVDOID track = f.track->getID();
    tracks.setTrackWaitAfterPlayback(track, true);
    tracks.setTrackStillTime(track, 7);
    EXPECT_EQ(markers.getMarkerStillTime(track), 7);
    EXPECT_TRUE(markers.isMarkerWaitAfterPlayback(track));
    markers.setMarkerWaitAfterPlaybackInfinite(track, true);
    EXPECT_EQ(tracks.getTrackStillTime(track), 255);

    const DVDOID story = tracks.newTrackStory(track);
    markers.setMarkerWaitAfterPlayback(story, true);
    markers.setMarkerStillTime(story, 9);
    EXPECT_EQ(markers.getMarkerStillTime(story), 9);

    // A stream keeps no still: reported.
    AssertionCapture log;
    EXPECT_EQ(markers.getMarkerStillTime(f.track->getAudioStream(0)->getID()), 0);
    EXPECT_GE(log.count(), 1);
}

} // namespace
