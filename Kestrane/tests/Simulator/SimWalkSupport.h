// The simulator walked beside the libdvdnav player with the same remote-control keys, for the tests
// that compare the two on a built disc: the player's transcript lines that say where it went and
// what it highlighted, the simulator's walker that writes the same lines, and the build and walk of
// a project on both sides. Only for test sources built with SOLVANE_DVDNAV_PLAY (the player's path).
#pragma once

#include "SimulatorTestSupport.h"

#include "../../../Solvane/tests/Compiler/OpenProjectTestSupport.h"

#include "Compiler/CCompileController.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#ifdef SOLVANE_DVDNAV_PLAY
namespace sim_walk {


// The player's lines that say where it went and what it highlighted, without what the two sides
// number in their own way (title sets, cells, the program of a menu).
inline QStringList playerTranscript(const QString& output)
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

// The lines that say where a simulator is, as the player's transcript says it: the domain, title
// and chapter of a landing with a title's streams and the prohibited user operations, or the button
// a key highlighted. For a walk driven through the engine and for one driven through the window.
struct SimTranscript {
    explicit SimTranscript(const std::shared_ptr<DVDProject>& project) : project(project)
    {
        source = std::make_unique<DVDProjectCompileSource>(project);
        mapper.BuildMap(source.get(), 1, 0);
    }
    QString where(const CSimulatorEngine& e)
    {
        if (e.IsSimulationStopped() || !e.GetCurObject())
            return QStringLiteral("stop");
        if (e.IsCurMenu()) {
            // Every menu is compiled into the menus of its title set; the manager's menus only route.
            const int32_t index = mapper.GetSortedMenuIndex(e.GetCurMenu());
            return index < 0 ? QStringLiteral("landed domain=VMGM") : QStringLiteral("landed domain=VTSM");
        }
        return QStringLiteral("landed domain=VTS title=%1 chapter=%2").arg(e.GetSPRM(4)).arg(e.GetSPRM(7));
    }
    // The streams a title plays, as a player reports them: none of a kind the title does not have.
    QString streams(const CSimulatorEngine& e)
    {
        int32_t angle = 0, audio = 0, subtitle = 0;
        e.GetSelectedStreamNumbers(&angle, &audio, &subtitle);
        const DVDOID track = e.GetCurTrack();
        if (!source->getNumTrackAudioStreams(track, true))
            audio = -1;
        if (!source->getNumTrackSubtitleStreams(track, true))
            subtitle = -1;
        return QStringLiteral("streams audio=%1 subtitle=%2 shown=%3 angle=%4")
            .arg(audio)
            .arg(subtitle)
            .arg(subtitle >= 0 && e.IsSubtitleDisplayOn() ? 1 : 0)
            .arg(angle + 1);
    }
    // Where the player is after a landing, with the streams of a title and what the window was told
    // to prohibit there.
    void landed(const CSimulatorEngine& e, uint32_t prohibited, QStringList& out)
    {
        out << where(e);
        if (out.last() == QLatin1String("stop"))
            return;
        if (out.last().startsWith(QLatin1String("landed domain=VTS ")))
            out << streams(e);
        else
            out << QStringLiteral("highlight button=%1")
                       .arg(source->getMenuDVDButtonIndex(e.GetCurMenu(), e.GetCurButton()) + 1);
        out << QStringLiteral("uops prohibited=0x%1").arg(prohibited, 8, 16, QLatin1Char('0'));
    }
    QString selected(const CSimulatorEngine& e)
    {
        if (e.IsCurMarkerButtonHighlight()) {
            // A button over the video, numbered among its marker's buttons.
            const int32_t i = DVDMarkerInterface(*project).getMarkerButtonIndex(e.GetCurMarker(), e.GetMarkerButton());
            return QStringLiteral("selected button=%1").arg(i + 1);
        }
        const int32_t i = source->getMenuDVDButtonIndex(e.GetCurMenu(), e.GetCurButton());
        return QStringLiteral("selected button=%1").arg(i + 1);
    }
    DVDOID button(const CSimulatorEngine& e, int n)
    {
        if (e.IsCurMarkerButtonHighlight())
            return DVDMarkerInterface(*project).getMarkerButtonID(e.GetCurMarker(), uint32_t(n - 1));
        return source->getMenuDVDButtonID(e.GetCurMenu(), uint32_t(n - 1));
    }

    std::shared_ptr<DVDProject> project;
    std::unique_ptr<DVDProjectCompileSource> source;
    CDVDMapper mapper;
};

// Walks the simulator with the player's keys.
struct SimWalker {
    SimWalker(sim_test::SimFixture& fixture, const std::shared_ptr<DVDProject>& project) : f(fixture), transcript(project) {}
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
    void landed(QStringList& out) { transcript.landed(e(), f.delegate.lastProhibited, out); }
    QString selected() { return transcript.selected(e()); }
    DVDOID button(int n) { return transcript.button(e(), n); }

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
    SimTranscript transcript;
    sim_test::FakeVideoView video;
    sim_test::FakeMenuView menu;
};

// The libdvdnav player's transcript of the keys on the VIDEO_TS in the folder.
inline QStringList playerWalk(const QString& folder, const QString& keys)
{
    const CompilerTest::ToolRun run =
        CompilerTest::runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {"--streams", "--uops", "--keys", keys, folder});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return playerTranscript(run.output);
}

// The simulator's transcript of the keys over the project.
inline QStringList simulatorWalk(const std::shared_ptr<DVDProject>& project, const QString& keys)
{
    sim_test::SimFixture f;
    // The fixture's own disc stays alive beside the walked one: its adapters point at it.
    const std::shared_ptr<DVDProject> own = f.project;
    f.project = project;
    SimWalker walker(f, project);
    CSimulatorEngine& e = f.makeEngine();
    e.SetViews(&walker.video, &walker.menu);
    QStringList lines = walker.walk(keys);
    f.engine.reset();
    f.project = own;
    return lines;
}

// Builds the project into the folder; the build's status (0 when it wrote the disc).
inline uint32_t buildDisc(const std::shared_ptr<DVDProject>& project, const QString& folder)
{
    DVDProjectCompileSource source(project);
    CCompileController controller(&source, folder, nullptr, 0, 1);
    return CompilerTest::runBuild(controller);
}

// Walks the built disc in the folder and the project on both sides with each list of keys and
// expects the same transcripts; the player's transcripts.
inline QList<QStringList> compareWalks(const std::shared_ptr<DVDProject>& project, const QString& folder,
                                       const QStringList& walks)
{
    QList<QStringList> transcripts;
    for (const QString& keys : walks) {
        SCOPED_TRACE(keys.toStdString());
        const QStringList real = playerWalk(folder, keys);
        const QStringList simulated = simulatorWalk(project, keys);
        EXPECT_EQ(simulated, real) << "simulator:\n"
                                   << simulated.join('\n').toStdString() << "\nlibdvdnav:\n"
                                   << real.join('\n').toStdString();
        transcripts << real;
    }
    return transcripts;
}

} // namespace sim_walk
#endif
