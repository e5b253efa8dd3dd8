// The compiler's view of an open project. A small project made through the adapters (two titles
// with chapters, a cell and a story, two menus with a button, scripts and pre-scripts, end actions)
// numbers exactly as the same project held in memory: the mapper's printed form, and every object's
// 16-bit jump value, live, after saving and reopening, and when the map is built on a worker thread
// that reads through the main thread. Questions whose answers are counts, indexes, flags or
// locators are compared side by side.
#include "CompilerTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../../tools/DVDMapDump.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/CAbstractScriptCmd.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"

#include <QEvent>
#include <atomic>
#include <functional>
#include <map>
#include <thread>

using Object = DVDCompileProjectInMemory::Object;

namespace {

constexpr uint64_t kCompileSourceSecond = 27027000ull; // NTSC
constexpr uint32_t kChapterAndCell = 3;
constexpr uint32_t kCellOnly = 2;

// The objects of the project, found by their places (so that a reopened project names its own).
struct Ids {
    std::vector<DVDOID> tracks;
    std::vector<std::vector<DVDOID>> markers; // per track, in time order
    DVDOID story = 0;
    std::vector<DVDOID> entries;
    std::vector<DVDOID> menus;
    DVDOID button = 0;
    std::vector<DVDOID> scripts;
    std::vector<DVDOID> titleSets;

    std::vector<DVDOID> all() const
    {
        std::vector<DVDOID> out = tracks;
        for (const auto& list : markers)
            out.insert(out.end(), list.begin(), list.end());
        out.push_back(story);
        out.insert(out.end(), entries.begin(), entries.end());
        out.insert(out.end(), menus.begin(), menus.end());
        out.push_back(button);
        out.insert(out.end(), scripts.begin(), scripts.end());
        return out;
    }
};

Ids collect(DVDProject& project)
{
    Ids ids;
    const DVDTrackInterface tracks(project);
    const DVDStoryInterface stories(project);
    for (uint32_t t = 0; t < tracks.getNumDiskTracks(); ++t) {
        ids.tracks.push_back(tracks.getDiskTrackID(t));
        ids.markers.push_back(tracks.getTrackMarkerArray(ids.tracks.back()));
    }
    if (!ids.tracks.empty() && tracks.getNumTrackStories(ids.tracks[0]))
        ids.story = tracks.getTrackStoryID(ids.tracks[0], 0);
    for (uint32_t e = 0; e < stories.getNumStoryEntries(ids.story); ++e)
        ids.entries.push_back(stories.getStoryEntryID(ids.story, e));
    for (uint32_t m = 0; m < tracks.getNumDiskMenus(); ++m)
        ids.menus.push_back(tracks.getDiskMenuID(m));
    if (!ids.menus.empty())
        ids.button = DVDMenuInterface(project).getMenuDVDButtonID(ids.menus[0], 0);
    for (uint32_t s = 0; s < tracks.getNumDiskScripts(); ++s)
        ids.scripts.push_back(tracks.getDiskScriptID(s));
    const DVDVideoTitleSetInterface sets(project);
    for (uint32_t v = 0; v < sets.numVideoTitleSets(); ++v)
        ids.titleSets.push_back(sets.videoTitleSetAtIndex(v));
    return ids;
}

// The project made through the adapters, on the main thread:
//   track 1: chapters at 0, 4 and 6 s and a cell at 2 s; chapter 2 ends in menu 2; a story plays
//            chapters 3 and 1, its first entry ends in script 1;
//   track 2: chapters at 0 and 5 s; its last chapter stops;
//   menu 1:  a button that plays chapter 2 of track 2, and script 2 as its pre-script; menu 2;
//   the disc's title button goes to track 1.
struct ModelProject {
    ModelProject()
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        const QString m2v = dir.filePath(QStringLiteral("clip.m2v"));
        const CompilerTest::ToolRun ffmpeg = CompilerTest::runTool(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", "300",
             "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v",
             "4M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", m2v});
        EXPECT_EQ(ffmpeg.exitCode, 0);
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(p).newAssetInMainFolder(m2v, &asset, &unused, 0, 0, false);
        EXPECT_TRUE(isValidOID(asset));
        // Parsed here rather than by the scheduler's worker.
        if (auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(p).getDataObject(asset)))
            for (int i = 0; i < 4 && parsed->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
                parsed->doParse();

        DVDTrackInterface tracks(p);
        DVDMarkerInterface markers(p);
        DVDStoryInterface stories(p);
        DVDMenuInterface menus(p);
        const auto endTurn = [] { Platform::EndOfTurnQueue::instance().drain(); };
        std::vector<DVDOID> titles;
        for (const std::vector<std::pair<uint64_t, uint32_t>>& places :
             {std::vector<std::pair<uint64_t, uint32_t>>{{4, kChapterAndCell}, {2, kCellOnly}, {6, kChapterAndCell}},
              std::vector<std::pair<uint64_t, uint32_t>>{{5, kChapterAndCell}}}) {
            const DVDOID track = disc.createTrack();
            tracks.createEmptyStreamsForTrack(track);
            disc.addCreatedTrack(track, ~0u);
            tracks.PopulateTrackWithVideoAsset(track, asset, true, false);
            endTurn();
            for (const auto& [seconds, kind] : places)
                EXPECT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, seconds * kCompileSourceSecond, kind))) << seconds;
            endTurn();
            titles.push_back(track);
        }
        const DVDOID story = tracks.newTrackStory(titles[0]);
        const std::vector<DVDOID> chapters1 = tracks.getTrackChapterMarkerArray(titles[0]);
        const std::vector<DVDOID> chapters2 = tracks.getTrackChapterMarkerArray(titles[1]);
        EXPECT_EQ(chapters1.size(), 3u);
        EXPECT_EQ(chapters2.size(), 2u);
        for (const DVDOID chapter : {chapters1.at(2), chapters1.at(0)})
            stories.setEntryMarkerRef(stories.newStoryEntry(story, -1), chapter);
        const DVDOID menu1 = disc.newMenu(~0u);
        const DVDOID menu2 = disc.newMenu(~0u);
        const DVDOID button = menus.newMenuButton(menu1, -1);
        const DVDOID script1 = disc.newScript(~0u);
        const DVDOID script2 = disc.newScript(~0u);
        endTurn();

        markers.setMarkerEndTarget(chapters1.at(1), menu2);
        markers.setMarkerEndTarget(chapters2.back(), DVDDiskInterface::kStopTarget);
        stories.setEntryEndTarget(stories.getStoryEntryID(story, 0), script1);
        DVDButtonInterface(p).setButtonTarget(button, chapters2.at(1));
        menus.setMenuPreScript(menu1, script2);
        disc.setDiskTitleTarget(titles[0]);
        endTurn();
    }

    DiscFixture f;
    QTemporaryDir dir;
};

// The same project held in memory, its title sets as the model made them.
struct MemoryProject {
    MemoryProject(const Ids& model, DVDProject& p)
    {
        const DVDVideoTitleSetInterface sets(p);
        // Markers: chapter and cell kinds as the model has them.
        const DVDMarkerInterface markerKinds(p);
        for (size_t t = 0; t < model.tracks.size(); ++t) {
            Object track;
            track.classID = DVDCompileProject::kTrackClassID;
            track.name = QStringLiteral("Track %1").arg(t + 1);
            track.duration = 10 * kCompileSourceSecond;
            track.videoStreams.push_back({project.add({}), true, {}});
            for (const DVDOID m : model.markers[t]) {
                Object marker;
                marker.classID = eDVDMarker_CLASSID;
                marker.pos = markerKinds.getMarkerPos(m);
                marker.chapter = markerKinds.isMarkerChapter(m);
                marker.cell = markerKinds.isMarkerCell(m);
                track.markers.push_back(project.add(marker));
                same[m] = track.markers.back();
            }
            same[model.tracks[t]] = project.add(track);
        }
        Object story;
        story.classID = eDVDStory_CLASSID;
        for (const DVDOID e : model.entries) {
            Object entry;
            entry.classID = eDVDStoryEntry_CLASSID;
            entry.markerRef = same.at(DVDStoryInterface(p).getEntryMarkerRef(e));
            story.entries.push_back(project.add(entry));
            same[e] = story.entries.back();
        }
        same[model.story] = project.add(story);
        project.object(same.at(model.tracks[0]))->stories.push_back(same.at(model.story));
        for (const DVDOID m : model.menus) {
            Object menu;
            menu.classID = DVDCompileProject::kMenuClassID;
            same[m] = project.add(menu);
        }
        Object button;
        button.classID = eDVDButton_CLASSID;
        same[model.button] = project.add(button);
        project.object(same.at(model.menus[0]))->buttonIDs.push_back(same.at(model.button));

        // Title sets with the members the model gave them; scripts are made by their sets.
        for (const DVDOID set : model.titleSets) {
            std::vector<DVDOID> tracks, menus;
            for (const DVDOID t : sets.videoTitleSetTrackArray(set))
                tracks.push_back(same.at(t));
            for (const DVDOID m : sets.videoTitleSetMenuArray(set))
                menus.push_back(same.at(m));
            const std::vector<DVDOID> scripts = sets.videoTitleSetScriptArray(set);
            const uint32_t index = project.addTitleSet(tracks, menus, uint32_t(scripts.size()));
            for (size_t s = 0; s < scripts.size(); ++s)
                same[scripts[s]] = project.titleSets[index].scriptIDs[s];
        }

        // The connections of the model project.
        const auto object = [&](DVDOID modelID) { return project.object(same.at(modelID)); };
        object(model.markers[0][2])->endTarget = same.at(model.menus[1]); // chapter 2: markers 0, 2 s, 4 s, 6 s
        object(model.markers[1].back())->endTarget = DVDCompileProject::kStopTarget;
        object(model.entries[0])->endTarget = same.at(model.scripts[0]);
        object(model.button)->target = same.at(model.markers[1][1]);
        object(model.menus[0])->preScript = same.at(model.scripts[1]);
        project.titleTarget = same.at(model.tracks[0]);
        project.ntsc = true;
    }

    DVDCompileProjectInMemory project;
    std::map<DVDOID, DVDOID> same; // model id -> in-memory id
};

std::unique_ptr<CDVDMapper> mapOf(const DVDCompileProject& project)
{
    auto map = std::make_unique<CDVDMapper>();
    EXPECT_EQ(map->BuildMap(&project, 1, 0), 0u);
    return map;
}

// Every object's 16-bit jump value in both maps, the model's id and the in-memory one side by side.
void expectSameJumpValues(const CDVDMapper& model, const Ids& ids, const CDVDMapper& memory,
                          const std::map<DVDOID, DVDOID>& same)
{
    for (const DVDOID oid : ids.all()) {
        uint16_t a = 0, b = 0;
        const bool inModel = model.MapObjectToTarget16(oid, a, 0);
        const bool inMemory = memory.MapObjectToTarget16(same.at(oid), b, 0);
        EXPECT_EQ(inModel, inMemory) << std::hex << oid;
        EXPECT_EQ(a, b) << std::hex << oid;
    }
}

} // namespace

TEST(DVDProjectCompileSource, NumbersAnOpenProjectAsTheSameProjectInMemory)
{
    ModelProject made;
    const Ids ids = collect(*made.f.project);
    // The model put each track in a title set of its own and both menus and scripts with the first.
    ASSERT_EQ(ids.tracks.size(), 2u);
    ASSERT_EQ(ids.markers[0].size(), 4u);
    ASSERT_EQ(ids.entries.size(), 2u);
    ASSERT_EQ(ids.menus.size(), 2u);
    ASSERT_TRUE(isValidOID(ids.button));
    ASSERT_EQ(ids.scripts.size(), 2u);
    const DVDVideoTitleSetInterface sets(*made.f.project);
    ASSERT_EQ(ids.titleSets.size(), 2u);
    EXPECT_EQ(sets.videoTitleSetTrackArray(ids.titleSets[0]), std::vector<DVDOID>{ids.tracks[0]});
    EXPECT_EQ(sets.videoTitleSetTrackArray(ids.titleSets[1]), std::vector<DVDOID>{ids.tracks[1]});
    EXPECT_EQ(sets.videoTitleSetMenuArray(ids.titleSets[0]), ids.menus);
    EXPECT_EQ(sets.videoTitleSetScriptArray(ids.titleSets[0]), ids.scripts);

    MemoryProject memory(ids, *made.f.project);
    const auto memoryMap = mapOf(memory.project);
    const QString expected = DVDMapDump(*memoryMap);
    // The map is a real one: two title sets, four titles (track 1, its story, track 2), menus,
    // the scripts and the menu's pre-script, and VMGM targets for the two chapter-end actions.
    EXPECT_TRUE(expected.startsWith(
        QStringLiteral("title sets: 2, titles: 3, menus: 2, command sequences: 3, VMGM PGCs: ")))
        << expected.toStdString();

    DVDProjectCompileSource live(made.f.project);
    const auto liveMap = mapOf(live);
    EXPECT_EQ(DVDMapDump(*liveMap).toStdString(), expected.toStdString());
    expectSameJumpValues(*liveMap, ids, *memoryMap, memory.same);

    // Saved and reopened: the same map, object by object.
    DVDProjectStore store(*made.f.project);
    ASSERT_TRUE(store.saveProjectData(made.dir.filePath(QStringLiteral("Small"))));
    DiscFixture again;
    const auto data = DVDProjectStore::readProjectData(store.getPath());
    ASSERT_TRUE(data.has_value());
    DVDProjectStore reopen(*again.project);
    ASSERT_TRUE(reopen.loadProjectData(store.getPath(), *data));
    const Ids reopenedIds = collect(*again.project);
    ASSERT_EQ(reopenedIds.all().size(), ids.all().size());
    std::map<DVDOID, DVDOID> reopenedSame;
    for (size_t i = 0; i < ids.all().size(); ++i)
        reopenedSame[reopenedIds.all()[i]] = memory.same.at(ids.all()[i]);
    DVDProjectCompileSource reopened(again.project);
    const auto reopenedMap = mapOf(reopened);
    EXPECT_EQ(DVDMapDump(*reopenedMap).toStdString(), expected.toStdString());
    expectSameJumpValues(*reopenedMap, reopenedIds, *memoryMap, reopenedSame);
}

TEST(DVDProjectCompileSource, AnswersLikeTheProjectInMemory)
{
    ModelProject made;
    const Ids ids = collect(*made.f.project);
    MemoryProject memory(ids, *made.f.project);
    DVDProjectCompileSource model(made.f.project);
    const DVDCompileProjectInMemory& mem = memory.project;
    const auto in = [&](DVDOID modelID) { return memory.same.at(modelID); };

    // Each question asked of both projects, ids translated: counts, indexes, flags and lengths.
    struct Question {
        const char* what;
        std::function<int64_t(const DVDCompileProject&, std::function<DVDOID(DVDOID)>)> ask;
    };
    const auto asIs = [](DVDOID oid) { return oid; };
    const Question questions[] = {
        {"title sets", [](const DVDCompileProject& p, auto) { return int64_t(p.numVideoTitleSets()); }},
        {"disc titles", [](const DVDCompileProject& p, auto) { return int64_t(p.getNumDiskTitles()); }},
        {"disc menus", [](const DVDCompileProject& p, auto) { return int64_t(p.getNumDiskMenus()); }},
        {"disc scripts", [](const DVDCompileProject& p, auto) { return int64_t(p.getNumDiskScripts()); }},
        {"NTSC", [](const DVDCompileProject& p, auto) { return int64_t(p.isNTSC()); }},
        {"menu index of menu 2",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getDiskMenuIndex(id(ids.menus[1]))); }},
        {"menu index of a track",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getDiskMenuIndex(id(ids.tracks[0]))); }},
        {"menu index of no object", [](const DVDCompileProject& p, auto) { return int64_t(p.getDiskMenuIndex(0)); }},
        {"script index of script 2",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getDiskScriptIndex(id(ids.scripts[1]))); }},
        {"title set of menu 2",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getMenuTitleSetID(id(ids.menus[1]))); }},
        {"title set of script 1",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getScriptTitleSetID(id(ids.scripts[0]))); }},
        {"title 3 past the end", [](const DVDCompileProject& p, auto) { return int64_t(p.getDiskGlobalTrackID(3)); }},
        {"chapters of track 1",
         [&](const DVDCompileProject& p, auto id) {
             return int64_t(p.getTrackChapterMarkerArray(id(ids.tracks[0])).size());
         }},
        {"cells of track 1",
         [&](const DVDCompileProject& p, auto id) {
             return int64_t(p.getTrackCellMarkerArray(id(ids.tracks[0])).size());
         }},
        {"chapter index of the cell at 2 s",
         [&](const DVDCompileProject& p, auto id) {
             return int64_t(p.getTrackChapterIndex(id(ids.tracks[0]), id(ids.markers[0][1])));
         }},
        {"chapter index of the chapter at 6 s",
         [&](const DVDCompileProject& p, auto id) {
             return int64_t(p.getTrackChapterIndex(id(ids.tracks[0]), id(ids.markers[0][3])));
         }},
        {"the cell at 2 s is a chapter",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.isMarkerChapter(id(ids.markers[0][1]))); }},
        {"position of the chapter at 4 s",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getMarkerPos(id(ids.markers[0][2]))); }},
        {"stories of track 1",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getNumTrackStories(id(ids.tracks[0]))); }},
        {"entries of the story",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getNumStoryEntries(id(ids.story))); }},
        {"buttons of menu 1",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getNumMenuDVDButtons(id(ids.menus[0]))); }},
        {"buttons of menu 2",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getNumMenuDVDButtons(id(ids.menus[1]))); }},
        {"class of track 1", [&](const DVDCompileProject& p, auto id) { return int64_t(p.getClassID(id(ids.tracks[0]))); }},
        {"class of menu 1", [&](const DVDCompileProject& p, auto id) { return int64_t(p.getClassID(id(ids.menus[0]))); }},
        {"used video streams of track 2",
         [&](const DVDCompileProject& p, auto id) { return int64_t(p.getNumTrackVideoStreams(id(ids.tracks[1]), true)); }},
        {"no precondition in force on menu 1",
         [&](const DVDCompileProject& p, auto id) {
             return int64_t(p.isPreConditionEnabled(p.getMenuPreConditionID(id(ids.menus[0]))));
         }},
    };
    for (const Question& q : questions)
        EXPECT_EQ(q.ask(model, asIs), q.ask(mem, in)) << q.what;

    // Connections come back as the other project's object.
    EXPECT_EQ(in(model.getMenuPreScript(ids.menus[0])), mem.getMenuPreScript(in(ids.menus[0])));
    EXPECT_EQ(in(model.getButtonTarget(ids.button)), mem.getButtonTarget(in(ids.button)));
    EXPECT_EQ(in(model.getEntryMarkerRef(ids.entries[1])), mem.getEntryMarkerRef(in(ids.entries[1])));
    EXPECT_EQ(model.getMarkerEndTarget(ids.markers[1].back()), DVDCompileProject::kStopTarget);
    EXPECT_EQ(in(model.getDiskTitleTarget()), mem.getDiskTitleTarget());
    EXPECT_EQ(in(model.getDiskGlobalTrackID(1)), mem.getDiskGlobalTrackID(1));
    EXPECT_EQ(in(model.videoTitleSetTrackID(ids.titleSets[1], 0)), mem.videoTitleSetTrackID(mem.videoTitleSetAtIndex(1), 0));

    // Locators: kind and numbers of each target kind, and the pseudo-targets.
    struct Place {
        const char* what;
        DVDOID target;
    };
    const Place places[] = {
        {"stop", DVDCompileProject::kStopTarget}, {"resume", DVDCompileProject::kResumeTarget},
        {"track 2", ids.tracks[1]},               {"chapter at 4 s", ids.markers[0][2]},
        {"cell at 2 s", ids.markers[0][1]},       {"chapter at 6 s", ids.markers[0][3]},
        {"story", ids.story},                     {"second entry", ids.entries[1]},
        {"menu 2", ids.menus[1]},                 {"button", ids.button},
        {"script 2", ids.scripts[1]},
    };
    for (const Place& place : places) {
        const DVDOID other = memory.same.count(place.target) ? in(place.target) : place.target;
        const DVDObjectLocatorPtr a = model.locateObject(place.target);
        const DVDObjectLocatorPtr b = mem.locateObject(other);
        ASSERT_TRUE(a && b) << place.what;
        EXPECT_EQ(a->getType(), b->getType()) << place.what;
        EXPECT_EQ(a->getMenuIndex(), b->getMenuIndex()) << place.what;
        EXPECT_EQ(a->getChapterIndex(), b->getChapterIndex()) << place.what;
        EXPECT_EQ(a->getStoryIndex(), b->getStoryIndex()) << place.what;
        EXPECT_EQ(a->getButtonIndex(), b->getButtonIndex()) << place.what;
    }
    EXPECT_EQ(model.locateObject(0)->getType(), DVDObjectLocator::kNothing);
    // A cell is reached at the chapter it lies in: the first (0 to 4 s), not a chapter "-1".
    EXPECT_EQ(model.locateObject(ids.markers[0][1])->getType(), DVDObjectLocator::kChapter);
    EXPECT_EQ(model.locateObject(ids.markers[0][1])->getChapterIndex(), 0u);
    EXPECT_EQ(model.locateObject(ids.markers[0][3])->getChapterIndex(), 2u);

    // Without a project: the empty answers.
    DVDProjectCompileSource none(nullptr);
    EXPECT_EQ(none.numVideoTitleSets(), 0u);
    EXPECT_EQ(none.getNumDiskLanguages(), 1u);
    EXPECT_EQ(none.getDiskMenuIndex(ids.menus[0]), -1);
    EXPECT_EQ(none.locateObject(ids.menus[0])->getType(), DVDObjectLocator::kNothing);
    EXPECT_TRUE(none.isUsedAssetEncodeFinished());
}

TEST(DVDProjectCompileSource, AMapBuiltOnAWorkerThreadReadsThroughTheMainThread)
{
    int argc = 1;
    char name[] = "DVDProjectCompileSourceTest";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);

    ModelProject made;
    DVDProjectCompileSource source(made.f.project);
    const QString onMain = DVDMapDump(*mapOf(source));

    // The worker waits for each answer; the main thread serves the calls until the map is built.
    std::atomic<bool> done{false};
    uint32_t status = 1;
    QString onWorker;
    // Calls handed to the main thread arrive at the application object as queued calls.
    struct QueuedCalls : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MetaCall)
                ++count;
            return false;
        }
    } served;
    QCoreApplication::instance()->installEventFilter(&served);
    std::thread worker([&] {
        CDVDMapper map;
        status = map.BuildMap(&source, 1, 0);
        onWorker = DVDMapDump(map);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    QCoreApplication::instance()->removeEventFilter(&served);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(onWorker.toStdString(), onMain.toStdString());
    EXPECT_GT(served.count, 10);
}

// The assembler's script commands and the text data's web links come from the open project as the
// adapters read them; ids of other kinds answer nothing and leave the caller's record alone.
TEST(DVDProjectCompileSource, ReadsScriptCommandsAndWebLinks)
{
    ModelProject made;
    DVDProject& p = *made.f.project;
    const Ids ids = collect(p);
    DVDProjectCompileSource model(made.f.project);

    const DVDOID script = ids.scripts.at(0);
    ASSERT_EQ(model.getNumScriptCommands(script), 1u);
    const DVDOID command = model.getScriptCommandID(script, 0);
    EXPECT_EQ(command, DVDScriptInterface(p).getScriptCommandID(script, 0));
    EXPECT_EQ(model.getScriptCommandID(script, 1), 0u);
    EXPECT_EQ(model.getScriptCommandID(ids.menus.at(0), 0), 0u);

    CAbstractScriptCmd record;
    ASSERT_TRUE(model.getScriptCommandRecord(command, record));
    const CAbstractScriptCmd direct(p, command);
    EXPECT_EQ(record.m_CmdOID, command);
    EXPECT_EQ(record.m_Type, direct.m_Type);
    EXPECT_EQ(record.m_OPType, direct.m_OPType);
    EXPECT_EQ(record.m_JumpTargetOID, direct.m_JumpTargetOID);
    CAbstractScriptCmd untouched;
    untouched.m_Type = 77;
    EXPECT_FALSE(model.getScriptCommandRecord(ids.menus.at(0), untouched));
    EXPECT_FALSE(model.getScriptCommandRecord(0, untouched));
    EXPECT_EQ(untouched.m_Type, 77);

    const DVDOID marker = ids.markers.at(0).at(0);
    DVDMarkerInterface(p).setMarkerAccessURL(marker, QStringLiteral("http://example.com/chapter"));
    DVDMarkerInterface(p).setMarkerAccessEnabled(marker, true);
    DVDTrackInterface(p).setTrackAccessURL(ids.tracks.at(1), QStringLiteral("http://example.com/track"));
    DVDTrackInterface(p).setTrackAccessEnabled(ids.tracks.at(1), true);
    DVDMenuInterface(p).setMenuAccessURL(ids.menus.at(1), QStringLiteral("http://example.com/menu"));
    DVDMenuInterface(p).setMenuAccessEnabled(ids.menus.at(1), true);
    DVDDiskInterface(p).setDiskTextDataLanguage(0x6672);
    Platform::EndOfTurnQueue::instance().drain();

    EXPECT_TRUE(model.getMarkerAccessEnabled(marker));
    EXPECT_EQ(model.getMarkerAccessURL(marker), QStringLiteral("http://example.com/chapter"));
    EXPECT_FALSE(model.getMarkerAccessEnabled(ids.markers.at(0).at(1)));
    EXPECT_TRUE(model.getTrackAccessEnabled(ids.tracks.at(1)));
    EXPECT_EQ(model.getTrackAccessURL(ids.tracks.at(1)), QStringLiteral("http://example.com/track"));
    EXPECT_FALSE(model.getTrackAccessEnabled(ids.tracks.at(0)));
    EXPECT_TRUE(model.getMenuAccessEnabled(ids.menus.at(1)));
    EXPECT_EQ(model.getMenuAccessURL(ids.menus.at(1)), QStringLiteral("http://example.com/menu"));
    EXPECT_TRUE(model.getMenuAccessURL(ids.menus.at(0)).isEmpty());
    EXPECT_EQ(model.getDiskTextDataLanguage(), 0x6672);
    EXPECT_NE(model.getProjectDefaultLanguageCode(), 0);
}
