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
#include "SimulatorTestSupport.h"

#include "../../../Solvane/tests/Compiler/NavMenuDisc.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"

#include <QRegularExpression>

using namespace NavMenuFixture;

#ifdef SOLVANE_DVDNAV_PLAY
namespace {

// The player's lines that say where it went and what it highlighted, without what the two sides
// number in their own way (title sets, cells, the program of a menu).
QStringList playerTranscript(const QString& output)
{
    static const QRegularExpression titleSet(QStringLiteral(" vts=\\d+"));
    static const QRegularExpression cell(QStringLiteral(" cell=\\d+"));
    static const QRegularExpression menuPlace(QStringLiteral("^(landed domain=(VMGM|VTSM)).*$"));
    QStringList lines;
    for (const QString& raw : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("key ")) || line.startsWith(QLatin1String("selected ")) ||
            line.startsWith(QLatin1String("landed ")) || line.startsWith(QLatin1String("streams ")) ||
            line.startsWith(QLatin1String("uops ")) || line.startsWith(QLatin1String("highlight ")) ||
            line == QLatin1String("stop"))
            lines << line.remove(titleSet).remove(cell).replace(menuPlace, QStringLiteral("\\1"));
    }
    return lines;
}

// Walks the simulator with the player's keys.
struct SimWalker {
    SimWalker(sim_test::SimFixture& fixture, NavMenuDisc& disc) : f(fixture), d(disc)
    {
        source = std::make_unique<DVDProjectCompileSource>(disc.f.project);
        mapper.BuildMap(source.get(), 1, 0);
    }
    CSimulatorEngine& e() { return *f.engine; }
    // Runs what needs no time (scripts, display conditions) and lets an activated highlight show.
    void settle()
    {
        for (int i = 0; i < 200; ++i) {
            if (e().IsActivationPending())
                f.clock->now += CSimulatorEngine::kActivationDelay;
            else if (!e().IsCurScript() && !e().IsDisplayConditionPending())
                return;
            e().OnTimer();
        }
    }
    QString where()
    {
        if (e().IsSimulationStopped() || !e().GetCurObject())
            return QStringLiteral("stop");
        if (e().IsCurMenu()) {
            // Every menu is compiled into the menus of its title set; the manager's menus only route.
            const int32_t index = mapper.GetSortedMenuIndex(e().GetCurMenu());
            return index < 0 ? QStringLiteral("landed domain=VMGM") : QStringLiteral("landed domain=VTSM");
        }
        return QStringLiteral("landed domain=VTS title=%1 chapter=%2").arg(e().GetSPRM(4)).arg(e().GetSPRM(7));
    }
    // The streams a title plays, as a player reports them: none of a kind the title does not have.
    QString streams()
    {
        int32_t angle = 0, audio = 0, subtitle = 0;
        e().GetSelectedStreamNumbers(&angle, &audio, &subtitle);
        const DVDOID track = e().GetCurTrack();
        if (!source->getNumTrackAudioStreams(track, true))
            audio = -1;
        if (!source->getNumTrackSubtitleStreams(track, true))
            subtitle = -1;
        return QStringLiteral("streams audio=%1 subtitle=%2 shown=%3 angle=%4")
            .arg(audio)
            .arg(subtitle)
            .arg(subtitle >= 0 && e().IsSubtitleDisplayOn() ? 1 : 0)
            .arg(angle + 1);
    }
    // Where the player is after a landing, with the streams of a title.
    void landed(QStringList& out)
    {
        out << where();
        if (out.last() == QLatin1String("stop"))
            return;
        if (out.last().startsWith(QLatin1String("landed domain=VTS ")))
            out << streams();
        else
            out << QStringLiteral("highlight button=%1")
                       .arg(source->getMenuDVDButtonIndex(e().GetCurMenu(), e().GetCurButton()) + 1);
        // What the window was told to prohibit there.
        out << QStringLiteral("uops prohibited=0x%1").arg(f.delegate.lastProhibited, 8, 16, QLatin1Char('0'));
    }
    QString selected()
    {
        if (e().IsCurMarkerButtonHighlight()) {
            // A button over the video, numbered among its marker's buttons.
            const int32_t i = DVDMarkerInterface(*d.f.project).getMarkerButtonIndex(e().GetCurMarker(), e().GetMarkerButton());
            return QStringLiteral("selected button=%1").arg(i + 1);
        }
        const int32_t i = source->getMenuDVDButtonIndex(e().GetCurMenu(), e().GetCurButton());
        return QStringLiteral("selected button=%1").arg(i + 1);
    }
    DVDOID button(int n)
    {
        if (e().IsCurMarkerButtonHighlight())
            return DVDMarkerInterface(*d.f.project).getMarkerButtonID(e().GetCurMarker(), uint32_t(n - 1));
        return source->getMenuDVDButtonID(e().GetCurMenu(), uint32_t(n - 1));
    }

    QStringList walk(const QString& keys)
    {
        QStringList out;
        e().OnFirstPlay();
        settle();
        landed(out);
        for (const QString& key : keys.split(QLatin1Char(','))) {
            out << QStringLiteral("key ") + key;
            const QString name = key.section(QLatin1Char(':'), 0, 0);
            const int n = key.section(QLatin1Char(':'), 1, 1).toInt();
            bool stays = true;
            if (name == QLatin1String("activate")) {
                if (n)
                    e().ButtonSelected(button(n));
                e().OnEnter();
                stays = false;
            } else if (name == QLatin1String("select")) {
                e().ButtonSelected(button(n));
            } else if (name == QLatin1String("up")) {
                e().OnUp();
            } else if (name == QLatin1String("down")) {
                e().OnDown();
            } else if (name == QLatin1String("left")) {
                e().OnLeft();
            } else if (name == QLatin1String("right")) {
                e().OnRight();
            } else if (name == QLatin1String("menu")) {
                e().OnMenu();
                stays = false;
            } else if (name == QLatin1String("title")) {
                e().OnTitle();
                stays = false;
            } else if (name == QLatin1String("goup")) {
                e().OnReturn();
                stays = false;
            } else if (name == QLatin1String("next")) {
                e().OnSkipNext();
                stays = false;
            } else if (name == QLatin1String("prev")) {
                e().OnSkipPrev();
                stays = false;
            } else if (name == QLatin1String("stop")) {
                e().OnStop();
                stays = false;
            } else if (name == QLatin1String("timeout")) {
                // The still runs out: the clock moves on until the menu is left (at most 255 s).
                const DVDOID menu = e().GetCurMenu();
                for (int i = 0; i < 9000 && e().IsCurMenu() && e().GetCurMenu() == menu; ++i) {
                    f.clock->now += 0.03;
                    e().OnTimer();
                }
                stays = false;
            } else if (name == QLatin1String("end")) {
                // The title plays to its end: each tick finds the playing chapter over, and a marker's
                // wait passes on the clock.
                const DVDOID title = e().GetCurObject();
                for (int i = 0; i < 9000 && e().GetCurObject() == title && !e().IsSimulationStopped(); ++i) {
                    if (video.isPaused()) {
                        f.clock->now += 0.03;
                    } else {
                        video.time = uint64_t(1) << 60;
                        video.state = 1;
                    }
                    e().OnTimer();
                }
                stays = false;
            }
            settle();
            if (stays && (e().IsCurMenu() || e().IsCurMarkerButtonHighlight()))
                out << selected();
            else
                landed(out);
        }
        return out;
    }

    sim_test::SimFixture& f;
    NavMenuDisc& d;
    std::unique_ptr<DVDProjectCompileSource> source;
    CDVDMapper mapper;
    sim_test::FakeVideoView video;
    sim_test::FakeMenuView menu;
};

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
    QStringList player(const QString& folder, const QString& keys)
    {
        const CompilerTest::ToolRun run =
            CompilerTest::runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {"--streams", "--uops", "--keys", keys, folder});
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        return playerTranscript(run.output);
    }
    // Builds the disc and walks it on both sides with each list of keys; the player's transcripts.
    QList<QStringList> walk(NavMenuDisc& disc, const QStringList& walks)
    {
        QList<QStringList> transcripts;
        QTemporaryDir target;
        {
            DVDProjectCompileSource source(disc.f.project);
            CCompileController controller(&source, target.path(), nullptr, 0, 1);
            const uint32_t status = CompilerTest::runBuild(controller);
            EXPECT_EQ(status, 0u) << buildLog().toStdString();
            if (status)
                return transcripts;
        }
        for (const QString& keys : walks) {
            SCOPED_TRACE(keys.toStdString());
            const QStringList real = player(target.path(), keys);
            const QStringList simulated = simulator(disc, keys);
            EXPECT_EQ(simulated, real) << "simulator:\n"
                                       << simulated.join('\n').toStdString() << "\nlibdvdnav:\n"
                                       << real.join('\n').toStdString();
            transcripts << real;
        }
        return transcripts;
    }
    QStringList simulator(NavMenuDisc& disc, const QString& keys)
    {
        sim_test::SimFixture f;
        // The fixture's own disc stays alive beside the walked one: its adapters point at it.
        const std::shared_ptr<DVDProject> own = f.project;
        f.project = disc.f.project;
        SimWalker walker(f, disc);
        CSimulatorEngine& e = f.makeEngine();
        e.SetViews(&walker.video, &walker.menu);
        QStringList lines = walker.walk(keys);
        f.engine.reset();
        f.project = own;
        return lines;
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
#endif
