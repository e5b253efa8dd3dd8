// The remote's title keys and the user operations on a disc with titles: the navigation disc of the
// compiler's tests (three titles of two chapters and a menu of six buttons, media made by ffmpeg),
// played by the engine with view doubles and a clock moved by hand; no disc is built.
#include "SimulatorTestSupport.h"

#include "../../../Solvane/tests/Compiler/NavMenuDisc.h"

#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"

using namespace NavMenuFixture;

namespace {

// The engine over the disc's project, started at an object.
struct RemoteFixture : sim_test::SimFixture {
    explicit RemoteFixture(NavMenuDisc& disc) : own(project)
    {
        project = disc.f.project;
    }
    ~RemoteFixture()
    {
        engine.reset();
        project = own;
    }
    CSimulatorEngine& start(DVDOID from)
    {
        endTurn();
        CSimulatorEngine& e = makeEngine();
        e.SetViews(&video, &menu);
        e.OnStartAtObject(from);
        return e;
    }
    void tick(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock->now += 0.03;
            engine->OnTimer();
        }
    }
    void settle() { tick(20); }
    // The fixture's own disc stays alive beside the walked one: its adapters point at it.
    const std::shared_ptr<DVDProject> own;
    sim_test::FakeVideoView video;
    sim_test::FakeMenuView menu;
};

class CSimulatorRemote : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!hasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
    }
};

} // namespace

TEST_F(CSimulatorRemote, TrackEndFollowsTheEndTargetsOrLeavesTheLastPictureStopped)
{
    NavMenuDisc disc(false);
    DVDTrackInterface(*disc.f.project).setTrackEndTarget(disc.tracks[0], 0);
    endTurn();
    {
        // Title 1 has no end target: the last picture stays, 0.05 s before the end on the time code.
        RemoteFixture f(disc);
        CSimulatorEngine& e = f.start(disc.tracks[0]);
        ASSERT_EQ(e.GetCurTrack(), disc.tracks[0]);
        const uint64_t length = DVDTrackInterface(*disc.f.project).getTrackLength(disc.tracks[0]);
        f.delegate.calls.clear();
        e.OnTrackEnd();
        EXPECT_TRUE(f.video.isStopped());
        EXPECT_EQ(f.video.time, length - 1);
        EXPECT_TRUE(f.delegate.calls.contains(QStringLiteral("scr:%1").arg(length - 1350000)))
            << qPrintable(f.delegate.calls.join(' '));
        EXPECT_TRUE(f.delegate.calls.contains("didStop:NO"));
        EXPECT_FALSE(e.IsSimulationStopped());
        EXPECT_EQ(e.GetCurObject(), disc.tracks[0]);
        EXPECT_TRUE(f.logText.contains("User action: Track end")) << qPrintable(f.logText);
    }
    {
        // Title 2 ends in the menu.
        RemoteFixture f(disc);
        CSimulatorEngine& e = f.start(disc.tracks[1]);
        e.OnTrackEnd();
        f.settle();
        EXPECT_EQ(e.GetCurMenu(), disc.menu);
    }
}

TEST_F(CSimulatorRemote, TrackMenuKeysAndTrackStart)
{
    NavMenuDisc disc;
    DVDTrackInterface tracks(*disc.f.project);
    tracks.setTrackChapterMenuTarget(disc.tracks[0], disc.menu);
    endTurn();
    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.tracks[0]);
    e.OnSkipNext();
    ASSERT_EQ(e.GetSPRM(7), 2);
    // Without an audio menu the key is logged and nothing moves.
    f.logText.clear();
    e.OnAudio();
    EXPECT_EQ(e.GetCurTrack(), disc.tracks[0]);
    EXPECT_EQ(e.GetSPRM(7), 2);
    EXPECT_FALSE(f.logText.isEmpty());
    // The start of the title again.
    e.OnTrackStart();
    EXPECT_EQ(e.GetCurTrack(), disc.tracks[0]);
    EXPECT_EQ(e.GetSPRM(7), 1);
    // The chapter menu key goes to the track's chapter menu.
    e.OnChapter();
    f.settle();
    EXPECT_EQ(e.GetCurMenu(), disc.menu);
}

TEST_F(CSimulatorRemote, UserOperationsReachTheWindowAndForbiddenButtonsIgnoreClicksAndEnter)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDTrackInterface(p).setTrackUOPs(disc.tracks[0], DVDBitset::createDVDBitsetWithBits(0x00000003u));
    DVDMenuInterface(p).setMenuUOPs(disc.menu, DVDBitset::createDVDBitsetWithBits(0x00020000u));
    endTurn();
    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.tracks[0]);
    EXPECT_TRUE(f.delegate.calls.contains("uops:3:track")) << qPrintable(f.delegate.calls.join(' '));
    e.OnMenu();
    f.settle();
    ASSERT_EQ(e.GetCurMenu(), disc.menu);
    EXPECT_TRUE(f.delegate.calls.contains("uops:20000:menu")) << qPrintable(f.delegate.calls.join(' '));
    EXPECT_TRUE(e.AreButtonOpsForbidden());
    ASSERT_EQ(e.GetCurButton(), disc.buttons[0]);

    // The pointer neither selects nor activates; Enter does nothing; the arrows still move.
    e.ButtonSelected(disc.buttons[1]);
    EXPECT_EQ(e.GetCurButton(), disc.buttons[0]);
    e.ButtonActivated(disc.buttons[0]);
    e.OnEnter();
    f.settle();
    EXPECT_EQ(f.menu.activations, 0);
    EXPECT_FALSE(e.IsActivationPending());
    EXPECT_EQ(e.GetCurMenu(), disc.menu);
    e.OnDown();
    EXPECT_EQ(e.GetCurButton(), disc.buttons[2]);
}

TEST_F(CSimulatorRemote, MarkerWaitsHoldThePictureOneFrameBeforeTheNextMarker)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDMarkerInterface markers(p);
    const DVDTrackInterface tracks(p);
    const DVDOID first = tracks.getTrackChapterMarkerArray(disc.tracks[0]).front();
    markers.setMarkerWaitAfterPlayback(first, true);
    markers.setMarkerStillTime(first, 3);
    const DVDOID endless = tracks.getTrackChapterMarkerArray(disc.tracks[1]).front();
    markers.setMarkerWaitAfterPlaybackInfinite(endless, true);
    endTurn();
    // NTSC: one frame is 900900 units; the picture holds one frame before the second chapter.
    const uint64_t frame = 900900, pausePoint = markers.getMarkerPos(disc.chapters[0]) - frame;
    ASSERT_EQ(markers.getMarkerPos(disc.chapters[1]), markers.getMarkerPos(disc.chapters[0]));
    {
        RemoteFixture f(disc);
        CSimulatorEngine& e = f.start(disc.tracks[0]);
        ASSERT_EQ(e.GetSPRM(7), 1);
        f.video.time = pausePoint - 1500000;
        f.tick(1);
        EXPECT_TRUE(f.video.isPlaying()) << "more than 0.05 s before the pause point";
        f.video.time = pausePoint - 1000000;
        f.tick(1);
        ASSERT_TRUE(f.video.isPaused());
        EXPECT_EQ(f.video.time, pausePoint);
        // The wait lasts 3 s of the clock.
        f.tick(95);
        EXPECT_TRUE(f.video.isPaused());
        EXPECT_EQ(e.GetSPRM(7), 1);
        f.tick(6);
        EXPECT_TRUE(f.video.isPlaying());
        EXPECT_EQ(e.GetSPRM(7), 2) << "playback goes on with the next chapter";
    }
    {
        RemoteFixture f(disc);
        CSimulatorEngine& e = f.start(disc.tracks[1]);
        f.video.time = pausePoint - 1000000;
        f.tick(1);
        ASSERT_TRUE(f.video.isPaused());
        f.tick(10000); // 300 s
        EXPECT_TRUE(f.video.isPaused()) << "a wait for ever";
        EXPECT_EQ(e.GetSPRM(7), 1);
        e.OnPlayPause();
        EXPECT_TRUE(f.video.isPlaying());
        f.tick(1);
        EXPECT_EQ(e.GetSPRM(7), 2);
    }
}

TEST_F(CSimulatorRemote, PlayPauseReturnToZeroAndTheTitlesProgramTargets)
{
    NavMenuDisc disc;
    DVDTrackInterface tracks(*disc.f.project);
    tracks.setTrackPrevTarget(disc.tracks[1], disc.tracks[0]);
    tracks.setTrackNextTarget(disc.tracks[1], disc.tracks[2]);
    tracks.setTrackEndTarget(disc.tracks[1], 0);
    endTurn();
    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.tracks[1]);
    e.OnPause();
    EXPECT_TRUE(f.video.isPaused());
    e.OnPlay();
    EXPECT_TRUE(f.video.isPlaying());
    e.OnSkipNext();
    ASSERT_EQ(e.GetSPRM(7), 2);
    e.OnRtz();
    EXPECT_EQ(e.GetCurTrack(), disc.tracks[1]);
    EXPECT_EQ(e.GetSPRM(7), 1) << "back to the title's start";
    EXPECT_TRUE(e.IsPrevProgram());
    e.OnPrevProgram();
    EXPECT_EQ(e.GetCurTrack(), disc.tracks[0]);
    EXPECT_FALSE(e.IsPrevProgram());
    e.JumpTo(disc.tracks[1], false);
    e.OnNextProgram();
    EXPECT_EQ(e.GetCurTrack(), disc.tracks[2]);
}

TEST_F(CSimulatorRemote, AButtonsTransitionPlaysBeforeItsTarget)
{
    NavMenuDisc disc;
    DVDTransitionInterface transitions(*disc.f.project);
    const DVDOID transition = transitions.getTransitionID(disc.buttons[0]);
    ASSERT_TRUE(isValidOID(transition));
    transitions.setTransitionTypeKey(transition, QStringLiteral("Dissolve"), true);
    transitions.setTransitionMode(transition, 0xFFFFFF0Bull); // from the menu's still picture
    endTurn();
    ASSERT_TRUE(transitions.isActualTransitionActive(transition));
    const uint64_t duration = transitions.getActualEffectiveTransitionDuration(transition);
    ASSERT_GT(duration, 2000000u);

    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.menu);
    ASSERT_EQ(e.GetCurButton(), disc.buttons[0]);
    e.OnEnter();
    f.tick(3); // the activated highlight shows
    ASSERT_TRUE(e.IsCurTransition());
    EXPECT_TRUE(f.video.isPlaying());
    EXPECT_EQ(f.video.object, transition);
    f.video.time = duration - 2000000;
    f.tick(1);
    EXPECT_TRUE(f.video.isPlaying());
    // Within 0.05 s of its end the transition holds, and its destination (the button's target) follows.
    f.video.time = duration - 1000000;
    f.tick(1);
    EXPECT_TRUE(f.video.isPaused());
    EXPECT_TRUE(e.IsCurTransition());
    f.tick(1);
    EXPECT_FALSE(e.IsCurTransition());
    EXPECT_EQ(e.GetCurTrack(), disc.tracks[0]);
    EXPECT_TRUE(f.video.isPlaying());
}
