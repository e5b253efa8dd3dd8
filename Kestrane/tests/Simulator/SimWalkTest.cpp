// The simulated player against a real one: the compiler's navigation disc and variants of it (a
// first-play script writing register cells, pre-select by the audio stream, a display condition, a
// story out of order, streams with languages, prohibited user operations, buttons over a title's
// video) are built into VIDEO_TS and
// walked with the remote's keys by the libdvdnav player, and the same project is walked with the same
// keys by the simulator. After each key both sides settle (a menu waiting for input, a title playing,
// or a stop) and say where they are: the domain, title and chapter of a landing with a title's audio,
// subtitle and angle streams and the prohibited user operations, or the button a key highlighted. The
// two transcripts must be equal. Stills and time-outs are skipped on the player's side exactly where
// the simulator's clock is moved past them. libdvdnav does not show general registers: the discs make
// register values visible by where they lead.
#include "SimWalkSupport.h"

#include "../../../Solvane/tests/Compiler/NavMenuDisc.h"

#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"

using namespace NavMenuFixture;

#ifdef SOLVANE_DVDNAV_PLAY
namespace {

using namespace sim_walk;

// The navigation disc started by a script, as an author keeps state in register cells: first play
// runs a script that writes 2 into the low 4-bit cell of register 1 and 1 into the cell above it,
// sets audio stream 3 (the disc's own stream setting) and goes to the menu, which pre-selects its
// button by the audio stream (the third). Title 2 shows only when that low cell holds 2; a display
// condition on a register cell compares the whole register (here 0x12), so title 2 gives way to
// title 3 on either side, the way the compiled disc's pre-command does it.
struct ScriptedNavDisc : NavMenuDisc {
    ScriptedNavDisc()
    {
        DVDProject& p = *f.project;
        auto* registers = dynamic_cast<DVDRegisterSet*>(f.disk->getDVDRegisterSet());
        EXPECT_TRUE(registers && registers->getRegister(1)->setRegisterCellWidth(4));
        endTurn();
        const DVDRegisterInterface regs(p);
        const DVDOID low = regs.getOIDofRegisterCell(1, 0), high = regs.getOIDofRegisterCell(1, 1);
        EXPECT_TRUE(isValidOID(low) && isValidOID(high));

        DVDDiskInterface disc(p);
        DVDScriptInterface scriptOf(p);
        DVDScriptCmdInterface commandOf(p);
        script = disc.newScript(~0u);
        endTurn();
        const auto set = [&](DVDOID command, DVDOID cell, uint16_t value) {
            commandOf.setScriptCmdType(command, DVDScriptCommand::kSetGPRM);
            commandOf.setScriptCmdOPType(command, kOpSetMov);
            commandOf.setScriptCmdArg1(command, cell);
            commandOf.setScriptCmdArg2Type(command, DVDScriptCommand::kArgImmediate);
            commandOf.setScriptCmdArg2ImmediateValue(command, value);
        };
        set(scriptOf.getScriptCommandID(script, 0), low, 2);
        set(scriptOf.newScriptCommand(script, -1), high, 1);
        const DVDOID jump = scriptOf.newScriptCommand(script, -1);
        commandOf.setScriptCmdType(jump, DVDScriptCommand::kJump);
        commandOf.setScriptCmdJumpTarget(jump, menu);
        endTurn();
        disc.setDiskStartupAction(script);
        f.disk->setSetAudioStreamTo(3);
        DVDMenuInterface(p).setMenuPreSelectSource(menu, 1);

        DVDPreConditionInterface conditions(p);
        conditions.setPreCondition(tracks[1], low);
        conditions.setPreConditionCompareOperator(tracks[1], 1);
        conditions.setPreConditionRightValue(tracks[1], 2);
        conditions.setPreConditionElseTarget(tracks[1], tracks[2]);
        conditions.setPreConditionEnabled(tracks[1], true);
        endTurn();
    }
    DVDOID script = 0;
};

// Title 1 of the navigation disc with two AC-3 audio streams ("en", "de") and two subtitle streams
// ("en", "fr"), each subtitle shown over the first 1.5 s; button 6 plays title 1 with its setting:
// audio stream 2 and subtitle stream 2, shown; button 4 plays a story of it that enables only those.
struct StreamsNavDisc : NavMenuDisc {
    StreamsNavDisc()
    {
        DVDProject& p = *f.project;
        const QString tonePath = dir.filePath(QStringLiteral("tone.ac3"));
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                                   "sine=frequency=440:sample_rate=48000:duration=2", "-ac",
                                                                   "2", "-c:a", "ac3", "-b:a", "192k", tonePath});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        const DVDOID tone = import(tonePath);
        QImage text(200, 40, QImage::Format_ARGB32);
        text.fill(Qt::transparent);
        {
            QPainter painter(&text);
            painter.fillRect(QRect(10, 10, 180, 20), Qt::white);
        }
        const QString textPath = dir.filePath(QStringLiteral("subtitle.png"));
        EXPECT_TRUE(text.save(textPath));

        DVDTrackInterface trackOf(p);
        DVDStreamInterface streamOf(p);
        const uint16_t languages[2][2] = {{code("en"), code("de")}, {code("en"), code("fr")}};
        for (uint32_t i = 0; i < 2; ++i) {
            const DVDOID audio = trackOf.getTrackAudioStreamID(tracks[0], i);
            EXPECT_TRUE(isValidOID(streamOf.newStreamClipAt(audio, tone, 0)));
            streamOf.setStreamLanguage(audio, languages[0][i]);
            const DVDOID subtitle = trackOf.getTrackSubtitleStreamID(tracks[0], i);
            const DVDOID clip = streamOf.newStreamClipAt(subtitle, 0, 0, second * 3 / 2);
            endTurn();
            const DVDOID look = DVDClipInterface(p).getClipSubtitlePropID(clip);
            EXPECT_TRUE(isValidOID(look)) << i;
            DVDSubtitlePropInterface(p).setSubPropBitmapFileName(look, textPath);
            streamOf.setStreamLanguage(subtitle, languages[1][i]);
        }
        // Button 4 plays a story of title 1's chapters that enables only the second audio and
        // subtitle streams.
        DVDStoryInterface stories(p);
        story = trackOf.newTrackStory(tracks[0]);
        endTurn();
        for (const DVDOID marker : trackOf.getTrackChapterMarkerArray(tracks[0])) {
            const DVDOID entry = stories.newStoryEntry(story, -1);
            endTurn();
            stories.setEntryMarkerRef(entry, marker);
        }
        stories.setStoryEndTarget(story, menu);
        stories.setStoryAudioFlags(story, DVDBitset::createDVDBitsetWithBits(0x2u));
        stories.setStorySubtitleFlags(story, DVDBitset::createDVDBitsetWithBits(0x2u));
        DVDButtonInterface buttonOf(p);
        buttonOf.setButtonTarget(buttons[3], story);
        buttonOf.setButtonTarget(buttons[5], tracks[0]);
        buttonOf.setSetAudioStreamTo(buttons[5], 2);
        buttonOf.setSetSubtitleStreamTo(buttons[5], 2);
        buttonOf.setSetSubtitleOnOff(buttons[5], true);
        endTurn();
    }
    static uint16_t code(const char* two) { return uint16_t((uint8_t(two[0]) << 8) | uint8_t(two[1])); }
    DVDOID story = 0;
};

// Title 1 of the navigation disc with a story that plays its second chapter, then its first, and
// ends in the menu; button 4 plays the story.
struct StoryNavDisc : NavMenuDisc {
    StoryNavDisc()
    {
        DVDProject& p = *f.project;
        DVDTrackInterface trackOf(p);
        DVDStoryInterface stories(p);
        story = trackOf.newTrackStory(tracks[0]);
        endTurn();
        const std::vector<DVDOID> markers = trackOf.getTrackChapterMarkerArray(tracks[0]);
        EXPECT_EQ(markers.size(), 2u);
        for (const DVDOID marker : {markers.back(), markers.front()}) {
            const DVDOID entry = stories.newStoryEntry(story, -1);
            endTurn();
            stories.setEntryMarkerRef(entry, marker);
        }
        stories.setStoryEndTarget(story, menu);
        stories.setStoryMenuTarget(story, menu);
        DVDButtonInterface(p).setButtonTarget(buttons[3], story);
        endTurn();
    }
    DVDOID story = 0;
};

// Title 1 of the navigation disc shows two buttons over its first chapter's video (a subtitle clip
// carries their picture): the first, its default, plays title 3, the second goes back to the menu;
// the arrows move between them. (The default is the first button because libdvdnav does not take
// the disc's forced-selected button: it keeps the button number the menu left in SPRM 8, here 1.
// That the simulator starts on another default button is checked without a disc.)
struct VideoButtonsNavDisc : NavMenuDisc {
    VideoButtonsNavDisc()
    {
        DVDProject& p = *f.project;
        QImage look(720, 480, QImage::Format_ARGB32);
        look.fill(Qt::transparent);
        {
            QPainter painter(&look);
            painter.fillRect(QRect(100, 300, 200, 60), Qt::white);
            painter.fillRect(QRect(420, 300, 200, 60), Qt::white);
        }
        const QString lookPath = dir.filePath(QStringLiteral("video-buttons.png"));
        EXPECT_TRUE(look.save(lookPath));
        DVDTrackInterface trackOf(p);
        DVDStreamInterface streamOf(p);
        const DVDOID subtitle = trackOf.getTrackSubtitleStreamID(tracks[0], 0);
        const DVDOID clip = streamOf.newStreamClipAt(subtitle, 0, 0, second * 3 / 2);
        endTurn();
        const DVDOID prop = DVDClipInterface(p).getClipSubtitlePropID(clip);
        EXPECT_TRUE(isValidOID(prop));
        DVDSubtitlePropInterface(p).setSubPropBitmapFileName(prop, lookPath);

        DVDMarkerInterface markers(p);
        marker = trackOf.getTrackMarkerID(tracks[0], 0);
        EXPECT_TRUE(markers.setMarkerButtonHighlight(marker, true));
        endTurn();
        for (int i = 0; i < 2; ++i) {
            videoButtons.push_back(markers.newMarkerButton(marker, -1));
            endTurn();
        }
        DVDButtonInterface buttonOf(p);
        buttonOf.setButtonRect(videoButtons[0], QRectF(100, 300, 200, 60));
        buttonOf.setButtonRect(videoButtons[1], QRectF(420, 300, 200, 60));
        buttonOf.setButtonTarget(videoButtons[0], tracks[2]);
        buttonOf.setButtonTarget(videoButtons[1], menu);
        // New buttons are routed in a ring: with two, every arrow goes to the other one.
        buttonOf.setButtonRight(videoButtons[0], videoButtons[1]);
        buttonOf.setButtonLeft(videoButtons[1], videoButtons[0]);
        markers.setMarkerDefaultButton(marker, videoButtons[0]);
        endTurn();
    }
    DVDOID marker = 0;
    std::vector<DVDOID> videoButtons;
};

// Title 1 of the navigation disc prohibits the next-chapter key and the chapter menu, the menu
// prohibits the title menu key.
struct ProhibitingNavDisc : NavMenuDisc {
    ProhibitingNavDisc()
    {
        DVDProject& p = *f.project;
        DVDTrackInterface(p).setTrackUOPs(tracks[0], DVDBitset::createDVDBitsetWithBits(0x00008080u));
        DVDMenuInterface(p).setMenuUOPs(menu, DVDBitset::createDVDBitsetWithBits(0x00000400u));
        endTurn();
    }
};

// Title 1 of the navigation disc waits 2 s after its first chapter.
struct WaitingNavDisc : NavMenuDisc {
    WaitingNavDisc()
    {
        DVDProject& p = *f.project;
        const DVDOID first = DVDTrackInterface(p).getTrackChapterMarkerArray(tracks[0]).front();
        DVDMarkerInterface markers(p);
        markers.setMarkerWaitAfterPlayback(first, true);
        markers.setMarkerStillTime(first, 2);
        endTurn();
    }
};

// The navigation disc whose menu has no go-up target: the return key in the menu finds no go-up program
// chain and the menu stays.
struct NoGoUpNavDisc : NavMenuDisc {
    NoGoUpNavDisc()
    {
        DVDMenuInterface(*f.project).setMenuGoUpTarget(menu, 0);
        endTurn();
    }
};

// Title 1 of the navigation disc ends in itself through a pre-script that leaves for the menu on the
// title's third start (NavMenuDisc.h, selfEndingTitle).
struct SelfEndingNavDisc : NavMenuDisc {
    SelfEndingNavDisc() : NavMenuDisc(false) { selfEndingTitle(*this, tracks[0], 3, menu); }
};

// The walk of the compiler's navigation test, with go-up and stop on a second run.
const char* const kWalk = "activate:1,menu,activate:2,menu,activate:3,menu,activate:4,menu,activate:5,menu,"
                          "activate:6,select:1,down,right,up,left,down,down,right,timeout,end";

class SimWalk : public CompilerTest::LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!CompilerTest::hasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
    }
    // Builds the disc and walks it on both sides with each list of keys; the player's transcripts.
    QList<QStringList> walk(NavMenuDisc& disc, const QStringList& walks)
    {
        QTemporaryDir target;
        const uint32_t status = buildDisc(disc.f.project, target.path());
        EXPECT_EQ(status, 0u) << buildLog().toStdString();
        if (status)
            return {};
        return compareWalks(disc.f.project, target.path(), walks);
    }
};

} // namespace

TEST_F(SimWalk, NavigationMenuDiscWalksAsLibdvdnavPlaysIt)
{
    NavMenuDisc disc;
    walk(disc, {QString::fromLatin1(kWalk), QStringLiteral("goup,stop"), QStringLiteral("activate:3,title")});
}

// From the pre-selected third button down and up; title 2 yields to title 3 by its display
// condition; the menu key pre-selects again; chapters are skipped forward and back in title 1,
// which then plays to its end.
TEST_F(SimWalk, ScriptStartedDiscWithCellsPreSelectAndDisplayConditionWalksAsLibdvdnavPlaysIt)
{
    ScriptedNavDisc disc;
    walk(disc, {QStringLiteral("down,up,activate:2,menu,down,activate:1,next,prev,end")});
}

// The story plays out of the track's order: next and previous chapter move in the story's order, and
// its end goes to the menu.
TEST_F(SimWalk, StoryOfChaptersOutOfOrderWalksAsLibdvdnavPlaysIt)
{
    StoryNavDisc disc;
    walk(disc, {QStringLiteral("activate:4,next,prev,menu,activate:4,end,activate:1,next")});
}

// The wait after the first chapter of title 1 passes (the player skips the still) and the title plays
// to its end.
TEST_F(SimWalk, MarkerWaitPassesAsLibdvdnavSkipsItsStill)
{
    WaitingNavDisc disc;
    walk(disc, {QStringLiteral("activate:1,end,activate:1,next,end")});
}

// Each landing's prohibited user operations are those the window is told to prohibit.
TEST_F(SimWalk, ProhibitedUserOperationsAreThoseOfTheDisc)
{
    ProhibitingNavDisc disc;
    const QList<QStringList> real = walk(disc, {QStringLiteral("activate:1,menu,activate:2,menu,activate:4")});
    ASSERT_EQ(real.size(), 1);
    // Title 1 in either chapter, the menu, and title 2 without prohibitions.
    EXPECT_EQ(real[0].count(QStringLiteral("uops prohibited=0x00008080")), 2) << real[0].join('\n').toStdString();
    EXPECT_EQ(real[0].count(QStringLiteral("uops prohibited=0x00000400")), 3) << real[0].join('\n').toStdString();
    EXPECT_EQ(real[0].count(QStringLiteral("uops prohibited=0x00000000")), 1) << real[0].join('\n').toStdString();
}

// Buttons over the video: the default one is highlighted, the arrows move between them and Enter
// runs the highlighted one.
TEST_F(SimWalk, ButtonsOverTheVideoWalkAsLibdvdnavPlaysThem)
{
    VideoButtonsNavDisc disc;
    walk(disc, {QStringLiteral("activate:1,right,left,right,activate,activate:1,activate"),
                QStringLiteral("activate:1,select:2,up,down,activate:2,activate:1,activate:2")});
}

// Title 1 with the streams the player picks, with those button 6 sets, and keeping them when it is
// played again; title 2 has no streams; the story plays the streams it enables. (After the story the
// walk does not play title 1 without a setting: the simulator, as a player does, writes the stream it
// fell back to into SPRM 1 and 2, libdvdnav only plays it.)
TEST_F(SimWalk, TwoAudioAndTwoSubtitleStreamsWalkAsLibdvdnavPlaysThem)
{
    StreamsNavDisc disc;
    walk(disc, {QStringLiteral("activate:1,menu,activate:6,menu,activate:1,next,menu,activate:2"),
                QStringLiteral("activate:4,next,menu,activate:6")});
}
// Return in a menu goes to its go-up target, and a menu without one stays where it is (its program chain
// names no go-up chain; the first menu is not a go-up target).
TEST_F(SimWalk, ReturnInAMenuFollowsItsGoUpTargetOrStays)
{
    NavMenuDisc withTarget;
    walk(withTarget, {QStringLiteral("goup,menu,select:4,goup")});
    NoGoUpNavDisc without;
    walk(without, {QStringLiteral("select:2,goup,activate:1,menu,goup,activate:3")});
}

// The title's end starts it again through its pre-script, which lets it play twice and then leaves for
// the menu: both sides run the pre-script on that jump.
TEST_F(SimWalk, ATitleEndingInItselfThroughAPreScriptLeavesWhenThePreScriptSays)
{
    SelfEndingNavDisc disc;
    walk(disc, {QStringLiteral("activate:1,end,end,activate:2")});
}

// The menu key inside the menu: at the start of the disc and after a title has played (which the menu
// key then resumes). The player presses the key as players map it, libdvdnav's escape call: its root
// menu call would start the menu over instead of resuming.
TEST_F(SimWalk, TheMenuKeyInsideAMenuWalksAsLibdvdnavPlaysIt)
{
    NavMenuDisc disc;
    walk(disc, {QStringLiteral("menu,activate:1,menu,menu")});
}

// Title 1 with its second audio stream set, then title 2 without audio, then title 1 again without a
// setting: the audio stream of title 1 after a title with fewer streams.
TEST_F(SimWalk, AudioAfterATitleWithFewerStreamsWalksAsLibdvdnavPlaysIt)
{
    StreamsNavDisc disc;
    walk(disc, {QStringLiteral("activate:6,menu,activate:2,menu,activate:1")});
}
#endif
