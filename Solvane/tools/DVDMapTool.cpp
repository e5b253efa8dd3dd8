// dvd-map: numbers a fixture project as a build would and prints the map: title sets, titles,
// chapters and cells, the PGC numbers of the VMGM, VTSM and VTS domains, the menu and
// command-sequence spaces, and every jump target with its 16-bit register value. Indexes and PGC
// numbers are printed from 0, as the compiler counts them (the disc carries them plus 1); title and
// title-set numbers are printed as the disc shows them.
//
//     dvd-map [--ntsc|--pal] [--hd] [--languages N] [--title-set SPEC]...
//
// --hd numbers the project as the HD DVD build does and adds, per title set, the dummy-VOB
// defaults, every menu button's target with its 16-bit word and relay, and the menu-transition
// entries with their shared VOB entries. --languages gives the disc N languages [1].
//
// SPEC is a comma-separated list of key=value (defaults in brackets):
//     track=0|1 [1]        the title set has a track
//     chapters=N [1]       chapter markers, 5 s apart
//     cells=N [1]          cells per chapter
//     stories=N [0]        stories of the track, each with `entries` entries
//     entries=N [1]        entries per story (chapter 0, 1, ... of the track in turn)
//     menus=N [0]          menus of the title set
//     scripts=N [0]        scripts of the title set
//     end=none|exit|resume|menu|script|title [none]
//                          end action of every chapter: stop, resume, the disc's first menu, its
//                          first script, or the first chapter of the first title set's track
//     prescript=none|menu|track|story [none]
//                          a pre-script on every menu, on the track, or on every story
//     buttons=N [0]        buttons of every menu
//     button=none|exit|resume|menu|script|title [title]
//                          target of every button, chosen as for `end`
//     transition=none|shared|distinct [none]
//                          every button plays a transition: one for all buttons of the title set
//                          (one transition VOB), or one of its own per button
//     format=sd|1080i|720p [sd, 1080i with --hd]
//                          picture of the title set's menus and track
//
// Exit status 0 when the map was built, 1 with its status code when it failed or the build would
// refuse the map (a menu or command sequence beyond the 16-bit jump's reach), 2 for bad arguments.
#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "DVDMapDump.h"
#include "DataObjects/DVDConstantStrings.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDDVDMapDump.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <algorithm>
#include <map>
#include <memory>

namespace {

using Object = DVDCompileProjectInMemory::Object;

struct TitleSetSpec {
    bool track = true;
    uint32_t chapters = 1, cells = 1, stories = 0, entries = 1, menus = 0, scripts = 0;
    QString end = QStringLiteral("none");
    QString prescript = QStringLiteral("none");
    uint32_t buttons = 0;
    QString button = QStringLiteral("title");
    QString transition = QStringLiteral("none");
    QString format; // empty: the default of the build
};

int usage()
{
    std::fprintf(stderr, "usage: dvd-map [--ntsc|--pal] [--hd] [--languages N] [--title-set key=value,...]...\n");
    return 2;
}

bool parseSpec(const QString& text, TitleSetSpec& spec)
{
    static const QStringList ends = {"none", "exit", "resume", "menu", "script", "title"};
    static const QStringList prescripts = {"none", "menu", "track", "story"};
    static const QStringList transitions = {"none", "shared", "distinct"};
    static const QStringList formats = {"sd", "1080i", "720p"};
    const std::map<QString, uint32_t*> numbers = {{"chapters", &spec.chapters}, {"cells", &spec.cells},
                                                  {"stories", &spec.stories},   {"entries", &spec.entries},
                                                  {"menus", &spec.menus},       {"scripts", &spec.scripts},
                                                  {"buttons", &spec.buttons}};
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0);
        const QString value = item.section(QLatin1Char('='), 1);
        bool ok = true;
        if (key == QLatin1String("track"))
            spec.track = value.toUInt(&ok) != 0;
        else if (const auto it = numbers.find(key); it != numbers.end())
            *it->second = value.toUInt(&ok);
        else if (key == QLatin1String("end") && ends.contains(value))
            spec.end = value;
        else if (key == QLatin1String("prescript") && prescripts.contains(value))
            spec.prescript = value;
        else if (key == QLatin1String("button") && ends.contains(value))
            spec.button = value;
        else if (key == QLatin1String("transition") && transitions.contains(value))
            spec.transition = value;
        else if (key == QLatin1String("format") && formats.contains(value))
            spec.format = value;
        else
            return false;
        if (!ok)
            return false;
    }
    return spec.chapters <= 1000 && spec.cells >= 1 && spec.cells <= 1000 && spec.stories <= 99 &&
           spec.menus <= 5000 && spec.scripts <= 5000 && spec.entries <= 1000 && spec.buttons <= 48;
}

// The picture of a format at the project's TV system: width, height and rate.
void formatPicture(const QString& format, bool ntsc, uint32_t& width, uint32_t& height, double& rate)
{
    if (format == QLatin1String("1080i")) {
        width = 1920, height = 1080, rate = ntsc ? kFrameRate_2997i : kFrameRate_25i;
    } else if (format == QLatin1String("720p")) {
        width = 1280, height = 720, rate = ntsc ? kFrameRate_5994p : kFrameRate_50p;
    } else {
        width = 720, height = ntsc ? 480 : 576, rate = ntsc ? kFrameRate_2997i : kFrameRate_25i;
    }
}

void build(DVDCompileProjectInMemory& project, const std::vector<TitleSetSpec>& specs, bool hd)
{
    const uint64_t second = project.getDVDTimePerSecond();
    std::vector<std::vector<DVDOID>> chapterMarkers;
    for (size_t v = 0; v < specs.size(); ++v) {
        const TitleSetSpec& spec = specs[v];
        std::vector<DVDOID> menus, tracks;
        for (uint32_t m = 0; m < spec.menus; ++m) {
            Object menu;
            menu.classID = DVDCompileProject::kMenuClassID;
            menu.name = QStringLiteral("Menu %1.%2").arg(v + 1).arg(m + 1);
            menus.push_back(project.add(menu));
        }
        chapterMarkers.emplace_back();
        if (spec.track) {
            Object track;
            track.classID = DVDCompileProject::kTrackClassID;
            track.name = QStringLiteral("Track %1").arg(v + 1);
            track.duration = second * 5 * std::max<uint32_t>(spec.chapters, 1);
            track.videoStreams.push_back({project.add({}), true, {}});
            for (uint32_t c = 0; c < spec.chapters; ++c)
                for (uint32_t k = 0; k < spec.cells; ++k) {
                    Object marker;
                    marker.classID = eDVDMarker_CLASSID;
                    marker.name = QStringLiteral("Chapter %1").arg(c + 1);
                    marker.pos = second * 5 * c + second * 5 * k / spec.cells;
                    marker.chapter = k == 0;
                    track.markers.push_back(project.add(marker));
                    if (k == 0)
                        chapterMarkers.back().push_back(track.markers.back());
                }
            for (uint32_t s = 0; s < spec.stories; ++s) {
                Object story;
                story.classID = eDVDStory_CLASSID;
                story.name = QStringLiteral("Story %1.%2").arg(v + 1).arg(s + 1);
                for (uint32_t e = 0; e < spec.entries && !chapterMarkers.back().empty(); ++e) {
                    Object entry;
                    entry.classID = eDVDStoryEntry_CLASSID;
                    entry.markerRef = chapterMarkers.back()[e % chapterMarkers.back().size()];
                    story.entries.push_back(project.add(entry));
                }
                track.stories.push_back(project.add(story));
            }
            tracks.push_back(project.add(track));
        }
        project.addTitleSet(tracks, menus, spec.scripts);
        uint32_t width = 0, height = 0;
        double rate = 0;
        formatPicture(spec.format.isEmpty() ? QString::fromLatin1(hd ? "1080i" : "sd") : spec.format, project.ntsc,
                      width, height, rate);
        project.titleSetMenuSpecs[project.videoTitleSetAtIndex(uint32_t(v))] =
            std::make_shared<DVDMenuSpec>(width, height, 1, rate, 48, nullptr, nullptr);
        for (const DVDOID track : tracks)
            project.facts(track).trackSpec = std::make_shared<DVDTrackSpec>(
                width, height, 1, rate, 48, std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
    }

    // Connections, once every object exists.
    const DVDOID firstMenu = project.getDiskMenuID(0);
    const DVDOID firstScript = project.getDiskScriptID(0);
    const DVDOID firstChapter = chapterMarkers.empty() || chapterMarkers[0].empty() ? 0 : chapterMarkers[0][0];
    const auto targetOf = [&](const QString& choice) {
        return choice == QLatin1String("exit")     ? DVDCompileProject::kStopTarget
               : choice == QLatin1String("resume") ? DVDCompileProject::kResumeTarget
               : choice == QLatin1String("menu")   ? firstMenu
               : choice == QLatin1String("script") ? firstScript
               : choice == QLatin1String("title")  ? firstChapter
                                                   : 0;
    };
    for (size_t v = 0; v < specs.size(); ++v) {
        const TitleSetSpec& spec = specs[v];
        const DVDOID target = targetOf(spec.end);
        for (const DVDOID marker : chapterMarkers[v])
            project.object(marker)->endTarget = target;
        const DVDOID set = project.videoTitleSetAtIndex(uint32_t(v));
        const auto newTransition = [&]() {
            Object transition;
            transition.transitionActive = true;
            transition.duration = project.getDVDTimePerSecond();
            return project.add(transition);
        };
        const DVDOID shared = spec.transition == QLatin1String("shared") ? newTransition() : 0;
        for (uint32_t m = 0; m < project.numVideoTitleSetMenus(set); ++m) {
            const DVDOID menu = project.videoTitleSetMenuID(set, m);
            for (uint32_t b = 0; b < spec.buttons; ++b) {
                Object button;
                button.classID = eDVDButton_CLASSID;
                button.name = QStringLiteral("Button %1").arg(b + 1);
                button.target = targetOf(spec.button);
                const DVDOID id = project.add(button);
                project.object(menu)->buttonIDs.push_back(id);
                if (spec.transition != QLatin1String("none"))
                    project.sourceTransitions[id] = shared ? shared : newTransition();
            }
        }
        const auto newScript = [&](const QString& name) {
            Object script;
            script.classID = eDVDScript_CLASSID;
            script.name = name;
            return project.add(script);
        };
        if (spec.prescript == QLatin1String("menu"))
            for (uint32_t m = 0; m < project.numVideoTitleSetMenus(set); ++m)
                project.object(project.videoTitleSetMenuID(set, m))->preScript =
                    newScript(QStringLiteral("Pre-script"));
        const DVDOID track = project.numVideoTitleSetTracks(set) ? project.videoTitleSetTrackID(set, 0) : 0;
        if (track && spec.prescript == QLatin1String("track"))
            project.object(track)->preScript = newScript(QStringLiteral("Pre-script"));
        if (track && spec.prescript == QLatin1String("story"))
            for (const DVDOID story : project.object(track)->stories)
                project.object(story)->preScript = newScript(QStringLiteral("Pre-script"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    DVDCompileProjectInMemory project;
    std::vector<TitleSetSpec> specs;
    bool hd = false;
    uint32_t languages = 1;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--ntsc") || arg == QLatin1String("--pal")) {
            project.ntsc = arg == QLatin1String("--ntsc");
        } else if (arg == QLatin1String("--hd")) {
            hd = true;
        } else if (arg == QLatin1String("--languages") && !args.isEmpty()) {
            bool ok = false;
            languages = args.takeFirst().toUInt(&ok);
            if (!ok || languages < 1 || languages > 99)
                return usage();
        } else if (arg == QLatin1String("--title-set") && !args.isEmpty()) {
            TitleSetSpec spec;
            if (!parseSpec(args.takeFirst(), spec))
                return usage();
            specs.push_back(spec);
        } else {
            return usage();
        }
    }
    if (specs.size() > CDVDMapper::kMaxVTS)
        return usage();
    for (uint32_t l = 0; l < languages && languages > 1; ++l)
        project.addLanguage(QStringLiteral("Language %1").arg(l + 1), uint16_t(0x6161 + l));
    build(project, specs, hd);

    std::unique_ptr<CDVDMapper> map = hd ? std::make_unique<CHDDVDMapper>() : std::make_unique<CDVDMapper>();
    if (const uint32_t status = map->BuildMap(&project, 1, 0)) {
        std::printf("map failed: 0x%08X\n", status);
        return 1;
    }
    if (const CDVDMapper::JumpReachRefusal refusal = map->CheckJumpReach(); refusal.code) {
        std::printf("refused: %s \"%s\" (index %d): 0x%08X\n", refusal.messageKey,
                    refusal.name.toUtf8().constData(), refusal.index, refusal.code);
        return 1;
    }
    std::fputs(DVDMapDump(*map).toUtf8().constData(), stdout);
    if (hd)
        std::fputs(HDDVDMapDump(static_cast<const CHDDVDMapper&>(*map)).toUtf8().constData(), stdout);
    return 0;
}
