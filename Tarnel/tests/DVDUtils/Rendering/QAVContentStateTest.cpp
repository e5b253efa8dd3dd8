// The content states of the preview: kinds, ids, the video length read at the start of playback
// and the past-the-end mark.
#include "DVDUtils/Rendering/QAVContentState.h"
#include "DVDUtils/Rendering/QAVPlaybackStateController.h"

#include "RenderingTestProject.h"

#include <gtest/gtest.h>

namespace {

TEST(QAVContentState, EachKindAnswersItsIdsTypeAndLength)
{
    RenderingTestProject p;
    ContentObject* track = p.addTrack(kModePanScan, DVDResolution720x480at2997i, 900900);
    ContentObject* story = p.add(track, eDVDStory_CLASSID, "Story", 450450);
    ContentObject* transition = p.add(track, eDVDSlideTransition_CLASSID, "Slide", 2702700);
    ContentObject* asset = p.addVideoAsset(352, 480, 2, 1801800);
    DVDProject* project = p.project.get();
    QAVPlaybackStateController controller;
    controller.setCurrentTime(0, 5000);

    const struct {
        const char* what;
        std::shared_ptr<QAViContentState> state;
        int32_t type;
        DVDOID oid, child;
        uint64_t length;
    } cases[] = {
        {"empty", std::make_shared<QAVEmptyContentState>(7, project), 0, 7, 0, 0},
        {"track", std::make_shared<QAVTrackContentState>(track->getID(), project), 1, track->getID(), 0, 900900},
        {"story", std::make_shared<QAVStoryContentState>(track->getID(), story->getID(), project), 2, track->getID(),
         story->getID(), 450450},
        {"transition", std::make_shared<QAVTransitionContentState>(transition->getID(), project), 3,
         transition->getID(), 0, 2702700},
        {"asset", std::make_shared<QAVAssetContentState>(asset->getID(), project), 4, asset->getID(), 0, 1801800},
        {"subtitle", std::make_shared<QAVSubtitleContentState>(9, project), 5, 9, 0, 5000},
    };
    AssertionCapture log;
    for (const auto& c : cases) {
        QAViContentState& s = *c.state;
        EXPECT_EQ(s.getContentType(), c.type) << c.what;
        EXPECT_EQ(s.getOID(), c.oid) << c.what;
        EXPECT_EQ(s.getChildOID(), c.child) << c.what;
        // Before playback the length is 0: every later time is past the end.
        EXPECT_TRUE(s.isPastEndOfVideo(1)) << c.what;
        s.markPastEndOfVideo();
        s.startPlayback(controller);
        EXPECT_FALSE(s.isMarkedPastEndOfVideo()) << c.what;
        EXPECT_FALSE(s.isPastEndOfVideo(c.length)) << c.what;
        EXPECT_TRUE(s.isPastEndOfVideo(c.length + 1)) << c.what;
        s.markPastEndOfVideo();
        EXPECT_TRUE(s.isMarkedPastEndOfVideo()) << c.what;
        s.stopPlayback();
        EXPECT_TRUE(s.isMarkedPastEndOfVideo()) << c.what;
    }
    EXPECT_EQ(log.count(), 0);
}

TEST(QAVContentState, AnUnusableIdKeepsTheLengthItHad)
{
    RenderingTestProject p;
    ContentObject* track = p.addTrack(kMode4x3, DVDResolution720x480at2997i, 900900);
    QAVPlaybackStateController controller;

    QAVStoryContentState story(track->getID(), 0, p.project.get());
    story.setVideoDuration(900900);
    story.markPastEndOfVideo();
    story.startPlayback(controller);
    EXPECT_FALSE(story.isMarkedPastEndOfVideo());
    EXPECT_FALSE(story.isPastEndOfVideo(900900));
    EXPECT_TRUE(story.isPastEndOfVideo(900901));

    // Content that went away reads as no length, with a report; no project reads nothing.
    AssertionCapture log;
    QAVTrackContentState gone(unknownID(*p.project), p.project.get());
    gone.setVideoDuration(77);
    gone.startPlayback(controller);
    EXPECT_EQ(gone.videoDuration(), 0u);
    EXPECT_EQ(log.count(), 1);
    QAVAssetContentState orphan(track->getID(), nullptr);
    orphan.setVideoDuration(77);
    orphan.startPlayback(controller);
    EXPECT_EQ(orphan.videoDuration(), 77u);
    // A track id handed to the asset kind is another kind: neutral, reported.
    QAVAssetContentState wrongKind(track->getID(), p.project.get());
    wrongKind.startPlayback(controller);
    EXPECT_EQ(wrongKind.videoDuration(), 0u);
    EXPECT_EQ(log.count(), 2);
}

TEST(QAVPlaybackStateController, PlayPauseSpeedAndEndRules)
{
    constexpr uint64_t kAllOnes = ~0ull;
    QAVPlaybackStateController c;
    EXPECT_EQ(c.playbackState(), QAVPlaybackStateController::kStopped);
    EXPECT_EQ(c.speed(), 0.0f);
    EXPECT_TRUE(c.isTimeValid(0));
    EXPECT_FALSE(c.isTimeValid(1));

    // Each step, then what the controller holds and whether the probe time is valid.
    const struct {
        const char* step;
        std::function<void(QAVPlaybackStateController&)> apply;
        int32_t state;
        float speed;
        uint64_t current, end, probe;
        bool probeValid;
    } steps[] = {
        {"play", [](auto& x) { x.setPlaybackState(1); x.setSpeed(1.0f); }, 1, 1.0f, 0, 0, 0, true},
        {"current 100", [](auto& x) { x.setCurrentTime(100); }, 1, 1.0f, 100, 0, 100, false},
        {"end before current ignored", [](auto& x) { x.setEndTime(50); }, 1, 1.0f, 100, 0, 50, false},
        {"end at current stored", [](auto& x) { x.setEndTime(100); }, 1, 1.0f, 100, 100, 100, true},
        {"pause at double speed", [](auto& x) { x.setPlaybackState(0); x.setSpeed(2.0f); }, 0, 2.0f, 100, 100, 101,
         false},
        {"both, end behind the new current", [](auto& x) { x.setCurrentTime(300, 200); }, 0, 2.0f, 300, 100, 300,
         false},
        {"both in order", [](auto& x) { x.setCurrentTime(10, 400); }, 0, 2.0f, 10, 400, 400, true},
        {"reverse speed", [](auto& x) { x.setSpeed(-1.0f); }, 0, -1.0f, 10, 400, 401, false},
        {"end of all ones", [](auto& x) { x.setEndTime(kAllOnes); }, 0, -1.0f, 10, kAllOnes, kAllOnes, true},
        {"current past any end", [](auto& x) { x.setCurrentTime(kAllOnes - 1); }, 0, -1.0f, kAllOnes - 1, kAllOnes,
         kAllOnes - 1, true},
        {"stop", [](auto& x) { x.setPlaybackState(2); }, 2, -1.0f, kAllOnes - 1, kAllOnes, 0, true},
    };
    for (const auto& s : steps) {
        s.apply(c);
        EXPECT_EQ(c.playbackState(), s.state) << s.step;
        EXPECT_EQ(c.speed(), s.speed) << s.step;
        EXPECT_EQ(c.currentTime(), s.current) << s.step;
        EXPECT_EQ(c.endTime(), s.end) << s.step;
        EXPECT_EQ(c.isTimeValid(s.probe), s.probeValid) << s.step;
    }
}

} // namespace
