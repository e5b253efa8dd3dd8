// The remote's title keys and the user operations on a disc with titles: the navigation disc of the
// compiler's tests (three titles of two chapters and a menu of six buttons, media made by ffmpeg),
// played by the engine with view doubles and a clock moved by hand; no disc is built.
#include "SimulatorTestSupport.h"

#include "../../../Solvane/tests/Compiler/NavMenuDisc.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"

#include <QFile>
#include <algorithm>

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

// A story plays in its own time: at the end of an entry its next entry follows without a restart,
// even where that entry's chapter lies earlier in the track.
TEST_F(CSimulatorRemote, AStorysNextEntryFollowsWithoutRestartingPlayback)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDTrackInterface trackOf(p);
    DVDStoryInterface stories(p);
    const DVDOID story = trackOf.newTrackStory(disc.tracks[0]);
    endTurn();
    const std::vector<DVDOID> chapters = trackOf.getTrackChapterMarkerArray(disc.tracks[0]);
    ASSERT_EQ(chapters.size(), 2u);
    for (const DVDOID marker : {chapters.back(), chapters.front()}) {
        const DVDOID entry = stories.newStoryEntry(story, -1);
        endTurn();
        stories.setEntryMarkerRef(entry, marker);
    }
    endTurn();
    const uint64_t firstLength = trackOf.getTrackChapterLength(disc.tracks[0], 1);
    ASSERT_GT(firstLength, 27000000u / 10);

    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(story);
    ASSERT_TRUE(e.IsCurStory());
    ASSERT_EQ(e.GetSPRM(7), 1);
    ASSERT_TRUE(f.video.isPlaying());
    // 0.01 s before the first entry's end, in story time.
    f.video.time = firstLength - 270000;
    f.delegate.calls.clear();
    f.tick(1);
    EXPECT_TRUE(e.IsCurStory());
    EXPECT_EQ(e.GetSPRM(7), 2) << "the story's second entry";
    EXPECT_EQ(e.GetCurChapterIndex(), 0) << "which is the track's first chapter";
    EXPECT_TRUE(f.video.isPlaying());
    EXPECT_EQ(f.video.time, firstLength - 270000) << "playback runs on";
    EXPECT_FALSE(f.delegate.calls.contains("didStartVideo")) << qPrintable(f.delegate.calls.join(' '));
    EXPECT_FALSE(f.delegate.calls.contains("didPause"));
}

TEST_F(CSimulatorRemote, ATitleEndingInItselfRunsItsPreScriptAndDisplayConditionOnThatJump)
{
    // Title 1's end starts it again through its pre-script, which leaves for the menu on the third start;
    // its display condition (general register 1 below 3) holds until then.
    NavMenuDisc disc(false);
    selfEndingTitle(disc, disc.tracks[0], 3, disc.menu);
    DVDPreConditionInterface conditions(*disc.f.project);
    const DVDOID counter = conditions.getOIDofRegisterCell(1, 0);
    conditions.setPreCondition(disc.tracks[0], counter);
    conditions.setPreConditionCompareOperator(disc.tracks[0], 6); // less than
    conditions.setPreConditionRightValue(disc.tracks[0], 3);
    conditions.setPreConditionElseTarget(disc.tracks[0], disc.tracks[2]);
    conditions.setPreConditionEnabled(disc.tracks[0], true);
    endTurn();
    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.tracks[0]);
    f.settle();
    for (int start = 1; start <= 2; ++start) {
        ASSERT_EQ(e.GetCurTrack(), disc.tracks[0]) << start;
        EXPECT_EQ(e.GetSPRM(7), 1) << start;
        f.logText.clear();
        e.OnTrackEnd();
        f.settle();
        if (start == 1)
            EXPECT_TRUE(f.logText.contains(QStringLiteral("condition"), Qt::CaseInsensitive)) << qPrintable(f.logText);
    }
    EXPECT_TRUE(e.IsCurMenu());
    EXPECT_EQ(e.GetCurMenu(), disc.menu);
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

// The Audio key on a playing title with three audio streams and no audio menu steps to the next stream,
// after the last back to the first, and the video view plays it; the title goes on. With an audio menu
// the key goes to the menu instead.
TEST_F(CSimulatorRemote, TheAudioKeyStepsTheTitlesAudioStreamsOrGoesToItsAudioMenu)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDTrackInterface tracks(p);
    const DVDOID track = disc.tracks[0];
    for (int i = 0; i < 3; ++i) {
        const QString path = disc.dir.filePath(QStringLiteral("sound%1.wav").arg(i));
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        QStringLiteral("sine=frequency=%1:duration=2:sample_rate=48000").arg(440 * (i + 1)),
                                        "-ac", "2", "-c:a", "pcm_s16le", path});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        const DVDOID sound = disc.import(path);
        ASSERT_TRUE(isValidOID(sound));
        const DVDOID row = uint32_t(i) < tracks.getNumTrackAudioStreams(track, false) ? tracks.getTrackAudioStreamID(track, uint32_t(i))
                                                                                      : tracks.newTrackAudioStream(track);
        ASSERT_TRUE(isValidOID(row));
        ASSERT_TRUE(isValidOID(DVDStreamInterface(p).newStreamClipAt(row, sound, 0)));
        endTurn();
    }
    ASSERT_EQ(tracks.getNumTrackAudioStreams(track, true), 3u);
    {
        RemoteFixture f(disc);
        CSimulatorEngine& e = f.start(track);
        f.settle();
        ASSERT_EQ(e.GetCurTrack(), track);
        ASSERT_FALSE(f.video.isStopped());
        EXPECT_EQ(e.GetSPRM(1) & 0xF, 0);
        for (const int expected : {1, 2, 0, 1}) {
            e.OnAudio();
            EXPECT_EQ(e.GetSPRM(1) & 0xF, expected);
            EXPECT_EQ(f.video.audio, expected) << "the view plays the stream";
            EXPECT_EQ(e.GetCurTrack(), track) << "the title goes on";
        }
    }
    tracks.setTrackAudioMenuTarget(track, disc.menu);
    endTurn();
    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(track);
    f.settle();
    e.OnAudio();
    f.settle();
    EXPECT_EQ(e.GetCurMenu(), disc.menu) << "the key goes to the title's audio menu";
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

TEST_F(CSimulatorRemote, AStoppedTransitionResumesWhereItStopped)
{
    NavMenuDisc disc;
    DVDTransitionInterface transitions(*disc.f.project);
    const DVDOID transition = transitions.getTransitionID(disc.buttons[1]);
    transitions.setTransitionTypeKey(transition, QStringLiteral("Dissolve"), true);
    transitions.setTransitionMode(transition, 0xFFFFFF0Bull);
    endTurn();
    const uint64_t duration = transitions.getActualEffectiveTransitionDuration(transition);
    ASSERT_GT(duration, 2000000u);

    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.menu);
    e.OnRight(); // button 2
    ASSERT_EQ(e.GetCurButton(), disc.buttons[1]);
    e.OnEnter();
    f.tick(3);
    ASSERT_TRUE(e.IsCurTransition());
    const uint64_t at = duration - 2000000;
    f.video.time = at;
    f.tick(1);
    // The view stops (the window stopped it); play goes on from the same place, still the transition.
    f.video.stop();
    f.video.time = 0;
    e.OnPlayPause();
    EXPECT_TRUE(e.IsCurTransition());
    EXPECT_TRUE(f.video.isPlaying());
    EXPECT_EQ(f.video.time, at);
    EXPECT_EQ(f.video.object, transition);
    EXPECT_FALSE(e.IsPlaybackStopped());
    f.video.time = duration - 1000000;
    f.tick(2);
    EXPECT_FALSE(e.IsCurTransition());
    EXPECT_EQ(e.GetCurTrack(), disc.tracks[1]);
}

TEST_F(CSimulatorRemote, ButtonsOverTheVideoAreSelectedTrackedAndActivated)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDMarkerInterface markers(p);
    DVDButtonInterface buttonOf(p);
    const DVDOID marker = DVDTrackInterface(p).getTrackMarkerID(disc.tracks[0], 0);
    ASSERT_TRUE(markers.setMarkerButtonHighlight(marker, true));
    endTurn();
    std::vector<DVDOID> b;
    for (int i = 0; i < 3; ++i) {
        b.push_back(markers.newMarkerButton(marker, -1));
        endTurn();
        buttonOf.setButtonRect(b.back(), QRectF(100 + 200 * i, 300, 150, 50));
    }
    // 1 plays title 3; 2 only sets the audio stream; 3 goes to the menu as soon as it is selected.
    buttonOf.setButtonTarget(b[0], disc.tracks[2]);
    buttonOf.setSetAudioStreamTo(b[1], 3);
    buttonOf.setButtonTarget(b[2], disc.menu);
    buttonOf.setButtonAutoAction(b[2], true);
    for (int i = 0; i < 3; ++i) {
        buttonOf.setButtonRight(b[size_t(i)], b[size_t(std::min(i + 1, 2))]);
        buttonOf.setButtonLeft(b[size_t(i)], b[size_t(std::max(i - 1, 0))]);
    }
    endTurn();
    const uint16_t setting = buttonOf.getButtonSystemSetting(b[1]);
    ASSERT_TRUE(setting & 0x4000);

    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.tracks[0]);
    // Without a default button the first is selected; every button's area is tracked.
    ASSERT_TRUE(e.IsCurMarkerButtonHighlight());
    EXPECT_EQ(e.GetMarkerButton(), b[0]);
    EXPECT_EQ(f.video.selected, b[0]);
    ASSERT_EQ(f.video.tracking.size(), 3);
    EXPECT_EQ(f.video.tracking[1].first, QRectF(300, 300, 150, 50));
    EXPECT_EQ(f.video.tracking[1].second, b[1]);
    EXPECT_TRUE(e.IsButtonSelected(b[0]));

    // A new output resolution tracks the same buttons again.
    e.OnResolutionChange();
    EXPECT_EQ(f.video.tracking.size(), 3);

    // The arrows move; Enter on a button without a target applies its setting to the streams shown
    // and the button stays selected.
    f.logText.clear();
    e.OnRight();
    EXPECT_EQ(e.GetMarkerButton(), b[1]);
    EXPECT_EQ(f.video.selected, b[1]);
    EXPECT_TRUE(f.logText.contains("selected")) << qPrintable(f.logText);
    e.OnEnter();
    EXPECT_EQ(f.video.active, b[1]);
    EXPECT_FALSE(e.IsActivationPending());
    EXPECT_EQ(e.GetSPRM(1), (setting >> 6) & 7);
    EXPECT_EQ(f.video.audio, (setting >> 6) & 7);
    EXPECT_EQ(e.GetMarkerButton(), b[1]);
    EXPECT_EQ(e.GetCurTrack(), disc.tracks[0]);

    // The pointer selects; Enter runs the button's jump once its highlight has shown.
    e.ButtonSelected(b[0]);
    EXPECT_EQ(e.GetMarkerButton(), b[0]);
    e.OnEnter();
    EXPECT_TRUE(e.IsActivationPending());
    f.tick(3);
    EXPECT_EQ(e.GetCurTrack(), disc.tracks[2]);
    EXPECT_FALSE(e.IsCurMarkerButtonHighlight()) << "title 3 has no buttons";
    EXPECT_TRUE(f.video.tracking.isEmpty());

    // An auto-action button runs when the arrows reach it.
    e.JumpTo(disc.tracks[0], false);
    ASSERT_EQ(e.GetMarkerButton(), b[0]);
    e.OnRight();
    e.OnRight();
    f.tick(3);
    EXPECT_EQ(e.GetCurMenu(), disc.menu);
    // The menu's buttons are the menu view's tracking areas.
    EXPECT_EQ(f.menu.tracking.size(), 6);

    // With a default button the marker starts on it.
    markers.setMarkerDefaultButton(marker, b[1]);
    endTurn();
    e.JumpTo(disc.tracks[0], false);
    EXPECT_EQ(e.GetMarkerButton(), b[1]);
    EXPECT_EQ(f.video.selected, b[1]);

    // Stop takes the buttons' areas away with the picture.
    ASSERT_EQ(f.video.tracking.size(), 3);
    e.OnStop();
    EXPECT_TRUE(f.video.tracking.isEmpty());
}

TEST_F(CSimulatorRemote, ButtonsOverTheVideoFollowTheTitlesProhibitedButtonOperations)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDMarkerInterface markers(p);
    const DVDOID marker = DVDTrackInterface(p).getTrackMarkerID(disc.tracks[0], 0);
    ASSERT_TRUE(markers.setMarkerButtonHighlight(marker, true));
    endTurn();
    const DVDOID button = markers.newMarkerButton(marker, -1);
    endTurn();
    DVDButtonInterface(p).setButtonTarget(button, disc.tracks[2]);
    markers.setMarkerUserOperationsSameAsTrack(marker, true);
    DVDTrackInterface(p).setTrackUOPs(disc.tracks[0], DVDBitset::createDVDBitsetWithBits(0x00020000u));
    endTurn();
    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.tracks[0]);
    ASSERT_EQ(e.GetMarkerButton(), button);
    EXPECT_TRUE(e.AreButtonOpsForbidden());
    e.OnEnter();
    f.tick(3);
    EXPECT_EQ(f.video.active, 0u);
    EXPECT_EQ(e.GetCurTrack(), disc.tracks[0]);
}

TEST_F(CSimulatorRemote, AStillCellHoldsItsPictureUntilTheUserContinues)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    QImage red(720, 480, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = disc.dir.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(red.save(path));
    const DVDOID picture = disc.import(path);
    ASSERT_TRUE(isValidOID(picture));
    DVDTrackInterface trackOf(p);
    const DVDOID track = disc.tracks[2];
    // Title 3: the movie (2 s), then the picture for 2 s in a cell of its own, a still cell.
    const DVDOID stream = trackOf.getTrackVideoStreamID(track, 0);
    const DVDOID clip = DVDStreamInterface(p).newStreamClipAt(stream, picture, 2 * disc.second, 2 * disc.second);
    endTurn();
    ASSERT_TRUE(isValidOID(clip));
    const uint64_t pictureEnd = DVDClipInterface(p).getClipEndTime(clip);
    ASSERT_EQ(pictureEnd, 4 * disc.second);
    const DVDOID cell = trackOf.newTrackMarkerAt(track, 2 * disc.second, 2);
    endTurn();
    ASSERT_TRUE(isValidOID(cell));
    DVDMarkerInterface markers(p);
    markers.setMarkerVobuStill(cell, true);
    endTurn();

    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.chapters[2]);
    ASSERT_EQ(e.GetCurTrack(), track);
    ASSERT_EQ(e.GetSPRM(7), 2);
    EXPECT_FALSE(e.IsPauseAfterVobuPending()) << "the chapter's first cell is the movie";
    // Playback passes into the still cell.
    f.video.time = 2 * disc.second + 100000;
    f.tick(1);
    ASSERT_EQ(e.GetCurChapter(), disc.chapters[2]);
    EXPECT_TRUE(e.IsPauseAfterVobuPending());
    // One frame before the picture's end the picture holds, for as long as the user does nothing.
    const uint64_t frame = 900900;
    f.video.time = pictureEnd - frame - 1000000;
    f.tick(1);
    ASSERT_TRUE(f.video.isPaused());
    EXPECT_EQ(f.video.time, pictureEnd - frame);
    f.tick(10000);
    EXPECT_TRUE(f.video.isPaused());
    EXPECT_EQ(e.GetCurTrack(), track);
    // Play goes on to the chapter's end, which goes back to the menu.
    e.OnPlayPause();
    EXPECT_TRUE(f.video.isPlaying());
    f.video.time = pictureEnd;
    f.tick(1);
    f.settle();
    EXPECT_EQ(e.GetCurMenu(), disc.menu);
}

TEST_F(CSimulatorRemote, StepsPauseAndMoveOneFrame)
{
    NavMenuDisc disc;
    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.tracks[0]);
    ASSERT_TRUE(f.video.isPlaying());
    e.OnStep(true);
    EXPECT_TRUE(f.video.isPaused());
    EXPECT_EQ(f.video.steps, 1);
    e.OnStep(false);
    e.OnStep(false);
    EXPECT_EQ(f.video.steps, -1);
    f.video.stop();
    e.OnStep(true);
    EXPECT_EQ(f.video.steps, -1) << "a stopped view does not step";
}

TEST_F(CSimulatorRemote, ATitleWithoutVideoIsNotPlayedAndTheWindowHearsOfItsAngles)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDDiskInterface discOf(p);
    DVDTrackInterface trackOf(p);
    const DVDOID empty = discOf.createTrack();
    trackOf.createEmptyStreamsForTrack(empty);
    discOf.addCreatedTrack(empty, ~0u);
    DVDButtonInterface(p).setButtonTarget(disc.buttons[5], empty);
    endTurn();
    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.tracks[0]);
    ASSERT_EQ(e.GetCurTrack(), disc.tracks[0]);
    f.delegate.calls.clear();
    e.JumpTo(empty, false);
    EXPECT_NE(e.GetCurTrack(), empty);
    EXPECT_TRUE(f.delegate.calls.contains("angleError")) << qPrintable(f.delegate.calls.join(' '));
    EXPECT_TRUE(e.IsPlaybackStopped());
}

TEST_F(CSimulatorRemote, TheJacketPictureFillsTheCanvasOrItsMiddleFourByThree)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    // A wide picture: it fills a wide canvas, and keeps its shape inside the middle 4:3 of it.
    QImage red(854, 480, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = disc.dir.filePath(QStringLiteral("jacket.png"));
    ASSERT_TRUE(red.save(path));
    const DVDOID picture = disc.import(path);
    DVDDiskInterface(p).setJacketPicture(picture);
    endTurn();
    struct Row {
        int32_t mode;
        bool barAtLeft;
    };
    for (const Row row : {Row{0, false}, Row{2, true}}) {
        RemoteFixture f(disc);
        f.delegate.displayMode = row.mode;
        f.menu.canvas = QRectF(0, 0, 854, 480);
        f.start(disc.tracks[0]);
        ASSERT_TRUE(f.delegate.jacket) << "mode " << row.mode;
        EXPECT_EQ(f.delegate.jacket->size(), QSizeF(854, 480));
        ASSERT_FALSE(f.delegate.jacket->representations().empty());
        auto rep = std::dynamic_pointer_cast<QAVImageRep>(f.delegate.jacket->representations().front());
        ASSERT_TRUE(rep);
        const uint8_t* bits = rep->bitmapData();
        ASSERT_TRUE(bits);
        const uint32_t row240 = rep->bytesPerRow() * 240;
        const auto pixel = [&](int x) { return QByteArray(reinterpret_cast<const char*>(bits + row240 + 4 * x), 4); };
        // Display mode 2 leaves black bars beside the 640-wide middle; mode 0 fills the canvas.
        EXPECT_EQ(pixel(50) != pixel(427), row.barAtLeft) << "mode " << row.mode;
        EXPECT_EQ(pixel(427), pixel(700)) << "mode " << row.mode;
        // A new output resolution makes the picture again.
        f.delegate.jacket.reset();
        f.engine->OnResolutionChange();
        EXPECT_TRUE(f.delegate.jacket);
    }
}

TEST_F(CSimulatorRemote, AMarkersWebLinkOpensAtItsChapter)
{
    NavMenuDisc disc;
    DVDMarkerInterface markers(*disc.f.project);
    markers.setMarkerAccessURL(disc.chapters[0], QStringLiteral("http://example.com/chapter-2"));
    markers.setMarkerAccessEnabled(disc.chapters[0], true);
    endTurn();
    VEZIUserPreferences prefs;
    const bool saved = prefs.getSimulatorEnableDVDWebAccess();
    for (const bool enabled : {true, false}) {
        prefs.setSimulatorEnableDVDWebAccess(enabled);
        RemoteFixture f(disc);
        CSimulatorEngine& e = f.start(disc.tracks[0]);
        // Switching the preference while the simulation runs changes nothing.
        prefs.setSimulatorEnableDVDWebAccess(!enabled);
        EXPECT_TRUE(f.delegate.links.isEmpty());
        // The chapter is reached by playing into it.
        f.video.time = disc.second + 100000;
        f.tick(1);
        ASSERT_EQ(e.GetSPRM(7), 2);
        EXPECT_EQ(f.delegate.links, enabled ? QList<QUrl>{QUrl(QStringLiteral("http://example.com/chapter-2"))} : QList<QUrl>{});
    }
    prefs.setSimulatorEnableDVDWebAccess(saved);
}

TEST_F(CSimulatorRemote, ATitleWhoseMediaAreMissingIsNotPlayedAndTheWindowSaysSo)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    ASSERT_TRUE(QFile::remove(disc.dir.filePath(QStringLiteral("title.m2v"))));
    MethodsFromInterfaceLayer model(p);
    model.recheckValidity_Rec(DVDDiskInterface(p).getDiskID(), false);
    endTurn();
    ASSERT_FALSE(model.isValid(disc.tracks[0]));
    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.menu);
    ASSERT_EQ(e.GetCurMenu(), disc.menu);
    f.delegate.calls.clear();
    e.OnEnter();
    f.tick(3);
    EXPECT_TRUE(f.delegate.calls.contains("missingAssets")) << qPrintable(f.delegate.calls.join(' '));
    EXPECT_EQ(e.GetCurTrack(), 0u);
    EXPECT_TRUE(e.IsPlaybackStopped());
}

TEST_F(CSimulatorRemote, MenuKeyDuringATitleGoesToTheDiscsMenuNeverBackIntoTheTitle)
{
    // The titles' menu keys as a new track has them ("Same as Disc"), the disc's own going to the menu:
    // the key during playback, after a chapter jump from the menu and in a second title reaches the menu.
    NavMenuDisc disc;
    DVDTrackInterface tracks(*disc.f.project);
    for (const DVDOID track : disc.tracks)
        tracks.setTrackMenuTarget(track, DVDMarker::kSameAsDisc);
    DVDDiskInterface(*disc.f.project).setDiskMenuTarget(disc.menu);
    endTurn();
    RemoteFixture f(disc);
    CSimulatorEngine& e = f.start(disc.menu);
    f.settle();
    ASSERT_EQ(e.GetCurMenu(), disc.menu);
    const struct {
        const char* way;
        int button; // 1-based: 1 plays title 1, 4 its second chapter, 2 title 2
        DVDOID title;
        int chapter;
    } ways[] = {{"title 1 from its start", 1, disc.tracks[0], 1},
                {"title 1 after a jump to its second chapter", 4, disc.tracks[0], 2},
                {"a second title", 2, disc.tracks[1], 1}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        e.ButtonActivated(disc.buttons[way.button - 1]);
        f.settle();
        ASSERT_EQ(e.GetCurTrack(), way.title);
        ASSERT_EQ(e.GetSPRM(7), way.chapter);
        f.tick(10); // playing
        e.OnMenu();
        f.settle();
        EXPECT_TRUE(e.IsCurMenu());
        EXPECT_EQ(e.GetCurMenu(), disc.menu);
        if (!e.IsCurMenu())
            e.OnStartAtObject(disc.menu), f.settle();
    }
}

TEST_F(CSimulatorRemote, MenuKeyWithTheDiscsMenuKeyUnsetGoesToTheFirstMenuFromATitleAndASlideshow)
{
    // As a new project has it: the disc's own Menu key unset and the title's and the slideshow's "Same
    // as Disc". A player goes to the menu (as the built disc's menu-key commands do); the key neither
    // restarts what plays nor is lost.
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDTrackInterface tracks(p);
    DVDDiskInterface discOf(p);
    discOf.setDiskMenuTarget(0);
    tracks.setTrackMenuTarget(disc.tracks[0], DVDMarker::kSameAsDisc);
    const DVDOID slideshow = discOf.newTrack(~0u, true);
    tracks.createEmptyStreamsForTrack(slideshow);
    uint64_t at = 0;
    for (int i = 0; i < 2; ++i) {
        const DVDOID slide = tracks.newSlideshowClip(slideshow, disc.background, at);
        ASSERT_TRUE(isValidOID(slide));
        at = DVDClipInterface(p).getClipEndTime(slide);
    }
    endTurn();
    ASSERT_FALSE(isValidOID(discOf.getDiskMenuTarget()));
    const struct {
        const char* what;
        DVDOID played;
    } cases[] = {{"a title", disc.tracks[0]}, {"a slideshow", slideshow}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteFixture f(disc);
        CSimulatorEngine& e = f.start(c.played);
        f.settle();
        ASSERT_EQ(e.GetCurTrack(), c.played);
        f.tick(10);
        e.OnMenu();
        f.settle();
        EXPECT_TRUE(e.IsCurMenu());
        EXPECT_EQ(e.GetCurMenu(), disc.menu);
    }
}
