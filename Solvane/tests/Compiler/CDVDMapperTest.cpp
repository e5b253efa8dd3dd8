#include "CompilerTestSupport.h"

#include "Compiler/CDVDMapper.h"

using namespace CompilerTest;
using Object = DVDCompileProjectInMemory::Object;

namespace {

constexpr uint64_t kMapperSecond = 27027000ull; // NTSC

std::unique_ptr<CDVDMapper> buildMap(const DVDCompileProject& project, uint32_t* status = nullptr,
                                     uint8_t skipSort = 0)
{
    auto map = std::make_unique<CDVDMapper>();
    const uint32_t result = map->BuildMap(&project, 1, skipSort);
    if (status)
        *status = result;
    else
        EXPECT_EQ(result, 0u);
    return map;
}

DVDOID newScript(DVDCompileProjectInMemory& project, const QString& name = QStringLiteral("Pre"))
{
    Object script;
    script.classID = eDVDScript_CLASSID;
    script.name = name;
    return project.add(script);
}

DVDOID newButton(DVDCompileProjectInMemory& project, DVDOID target, DVDStreamSettingWord systemSetting = {})
{
    Object button;
    button.classID = eDVDButton_CLASSID;
    button.target = target;
    button.systemSetting = systemSetting;
    return project.add(button);
}

} // namespace

TEST(DVDMapper, TitlesAreNumberedOverTitleSetsAndTheirStories)
{
    // Title set 0: a track with two stories (3 playlists); title set 1: a track with one story (2).
    DVDCompileProjectInMemory project;
    const DVDOID first = addTrack(project, 4);
    const std::vector<DVDOID> markers = project.object(first)->markers;
    addStory(project, first, {markers[2], markers[0]}, QStringLiteral("Short"));
    addStory(project, first, {markers[3]});
    const DVDOID second = addTrack(project, 2, 3);
    addStory(project, second, {project.object(second)->markers[3]});
    project.addTitleSet({first});
    project.addTitleSet({second});
    const auto map = buildMap(project);

    EXPECT_EQ(map->GetNumTitles(), 5u);
    struct {
        uint16_t title;
        int16_t vts;
        uint16_t inVTS;
        int16_t chapters;
    } const titles[] = {{0, 0, 0, 4}, {1, 0, 1, 2}, {2, 0, 2, 1}, {3, 1, 0, 2}, {4, 1, 1, 1}, {5, -1, 99, 0}};
    for (const auto& row : titles) {
        uint16_t inVTS = 99;
        EXPECT_EQ(map->GetVTSIndex(row.title, &inVTS), row.vts) << row.title;
        EXPECT_EQ(inVTS, row.inVTS) << row.title;
        EXPECT_EQ(map->GetNumChaptersInTitle(row.title), row.chapters) << row.title;
    }
    EXPECT_EQ(map->GetTitleIndex(1, 1), 4);
    EXPECT_EQ(map->GetTitleIndex(0, 2), 2);

    // Title set 1 has 2 chapters of 3 cells; a story entry maps to the chapter of its marker.
    EXPECT_EQ(map->GetNumChaptersInVTS(1), 2);
    EXPECT_EQ(map->GetNumCellsInVTS(1), 6);
    EXPECT_EQ(map->GetCellFromChapterIndex(3, 1), 3);
    EXPECT_EQ(map->NumCellsInChapter(3, 1), 3);
    EXPECT_EQ(map->MapChapterIndex(1, 0), 2); // "Short" starts at chapter 3 of the track
    EXPECT_EQ(map->GetCellFromChapterIndex(1, 0), 2);
    EXPECT_EQ(map->GetVTSNumPTTs(0), 4u + 2u + 1u);
    // Cell lengths are the distances between markers; a chapter's length sums its cells.
    EXPECT_EQ(map->GetCellLength(0, 0), 5 * kMapperSecond);
    EXPECT_EQ(map->GetChapterLengthAtCellIndex(1, 3), 5 * kMapperSecond);
    EXPECT_EQ(map->GetChapterLengthAtCellIndex(1, 6), 0u);
}

TEST(DVDMapper, ChapterAndCellLimitsOfOneTrack)
{
    struct {
        uint32_t chapters;
        uint32_t cellsPerChapter;
        uint32_t status;
    } const table[] = {
        {99, 1, 0},
        {100, 1, CDVDMapper::COMP_TOO_MANY_CHAPTERS_ERR}, // the 100th chapter end
        {85, 3, 0},                                       // 255 cells
        {64, 4, CDVDMapper::COMP_TOO_MANY_CHAPTERS_ERR},  // a 256th cell
    };
    for (const auto& row : table) {
        DVDCompileProjectInMemory project;
        project.addTitleSet({addTrack(project, row.chapters, row.cellsPerChapter)});
        uint32_t status = 1;
        const auto map = buildMap(project, &status);
        EXPECT_EQ(status, row.status) << row.chapters << " x " << row.cellsPerChapter;
        if (row.status == 0)
            EXPECT_EQ(map->GetNumChaptersInVTS(0), row.chapters);
    }
}

TEST(DVDMapper, MenuAndCommandSequenceRoutersPerHundred)
{
    struct {
        uint32_t items;
        uint32_t routers;
    } const table[] = {{0, 1}, {1, 1}, {100, 1}, {101, 2}, {999, 10}, {1000, 11}};
    for (const auto& row : table) {
        DVDCompileProjectInMemory project;
        project.addTitleSet({}, addMenus(project, row.items), row.items);
        const auto map = buildMap(project);
        EXPECT_EQ(map->GetVTSNumMenuRouterPGCs(0), row.routers) << row.items;
        EXPECT_EQ(map->GetVTSNumCmdSeqRouterPGCs(0), row.routers) << row.items;
    }
}

TEST(DVDMapper, VTSMLayoutOfTheFirstTitleSet)
{
    // Title set 0 without menu-key targets: key router 0, resume 1, first-play setup 2, one
    // unfilled PGC, then the command-sequence routers, the menu routers and the menus.
    DVDCompileProjectInMemory project;
    std::vector<DVDOID> menus = addMenus(project, 3);
    project.object(menus[1])->layered = true;
    project.object(menus[2])->buttons = 30;
    project.addTitleSet({addTrack(project, 2)}, menus, 2);
    project.addTitleSet({}, addMenus(project, 1, QStringLiteral("Other")), 0);
    const auto map = buildMap(project);

    EXPECT_EQ(map->GetRootMenuPGC(0), 0u);
    EXPECT_EQ(map->GetNumTitleKeyRouterPGCs(0), 1);
    EXPECT_EQ(map->GetVTSResumePGC(0), 1u);
    EXPECT_EQ(map->GetVTSFPSetupPGC(0), 2u);
    EXPECT_EQ(map->GetVTSCmdSeqRouterPGC(0, 0), 4u);
    EXPECT_EQ(map->GetVTSMenuRouterPGC(0, 0), 5u);
    EXPECT_EQ(map->GetVTSFirstMenuPGC(0), 6u);
    // The layered menu plays from an extra PGC after the menus, the 30-button menu's buttons too.
    EXPECT_EQ(map->GetMenuButtonPGC(0, 0), 6u);
    EXPECT_EQ(map->GetMenuButtonPGC(1, 0), 9u);
    EXPECT_EQ(map->GetMenuButtonPGC(2, 24), 8u);
    EXPECT_EQ(map->GetMenuButtonPGC(2, 25), 10u);
    EXPECT_EQ(map->GetVTSFirstCmdSeqPGC(0), 11u);
    EXPECT_EQ(map->GetNumVTSMPGCs(0), 13u);
    // Title set 1: no first-play setup; its menu is global menu 3.
    EXPECT_EQ(map->GetVTSFirstMenuPGC(1), 5u);
    EXPECT_EQ(map->GetMenuVTSNum(3), 1);
    EXPECT_EQ(map->GetVTSMenuIndex(3), 0u);
    EXPECT_EQ(map->GetVTSMenuPGC(3), 5u);
    EXPECT_EQ(map->GetSortedMenuIndex(menus[2]), 2);
    EXPECT_EQ(map->GetSortedMenuIndex(0x1234), -1);
}

TEST(DVDMapper, EqualChapterEndTargetsShareOneVMGMTargetPGC)
{
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> menus = addMenus(project, 2);
    const DVDOID first = addTrack(project, 3);
    const DVDOID second = addTrack(project, 2);
    project.addTitleSet({first}, menus);
    project.addTitleSet({second});
    const std::vector<DVDOID>& a = project.object(first)->markers;
    const std::vector<DVDOID>& b = project.object(second)->markers;
    project.object(a[0])->endTarget = menus[1];                        // menu 1
    project.object(a[1])->endTarget = menus[1];                        // the same: shared
    project.object(a[2])->endTarget = a[0];                            // its own title: no PGC
    project.object(b[0])->endTarget = DVDCompileProject::kStopTarget;  // exit
    project.object(b[1])->endTarget = a[1];                            // title 0, chapter 1
    // A button shown during the movie, to menu 1 with stream settings (audio stream 3): a target of
    // its own, keyed with its stream-setting word.
    project.object(b[0])->buttonIDs = {newButton(project, menus[1], DVDStreamSettingWord(0x4000 | 3 << 6))};
    const auto map = buildMap(project);

    ASSERT_EQ(map->GetNumVMGMTargetPGCs(), 4);
    EXPECT_EQ(map->GetNumVMGMPGCs(), 12u);
    struct {
        uint16_t kind, number, element, value;
    } const targets[] = {
        {CDVDMapper::kTargetMenu, 1, 0xFFFF, 0x0040},
        {CDVDMapper::kTargetExit, 0, 0, 0xFFF8},
        {CDVDMapper::kTargetTitle, 0, 1, 0xC081},
        {CDVDMapper::kTargetMenu, 1, 0xFFFF, 0x0040},
    };
    for (uint16_t i = 0; i < 4; ++i) {
        uint16_t kind = 99, number = 99, element = 99;
        map->GetVMGMTargetPGC(i, kind, number, element);
        EXPECT_EQ(kind, targets[i].kind) << i;
        EXPECT_EQ(number, targets[i].number) << i;
        EXPECT_EQ(element, targets[i].element) << i;
        EXPECT_EQ(CDVDMapper::EncodeTarget16Value(kind, number, element), targets[i].value) << i;
    }
    EXPECT_EQ(map->GetVMGMPGCOffset(0, CDVDMapper::kTargetMenu, 1, 0xFFFF, 0), 0);
    EXPECT_EQ(map->GetVMGMPGCOffset(0, CDVDMapper::kTargetMenu, 1, 0xFFFF, 0x4000 | 3 << 6), 3);
    EXPECT_EQ(map->GetNumTitleEndCmds(0), 3);
    EXPECT_EQ(map->GetEndChapterIndexFromCmdNum(0, 2), 2);
    EXPECT_EQ(map->GetEndChapterIndexFromCmdNum(0, 3), -1);
    EXPECT_TRUE(map->IsLastChapterEndAction(0));
    EXPECT_FALSE(map->IsTitleOnlyLastEndAction(0));
}

TEST(DVDMapper, PreScriptsBecomeCommandSequencesOfTheirTitleSet)
{
    // Title set 0 holds only a menu with a pre-script; title set 1 a menu and a track with
    // pre-scripts, and a script. There is one title fewer than title sets before title set 1.
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> menus0 = addMenus(project, 1, QStringLiteral("Front"));
    const std::vector<DVDOID> menus1 = addMenus(project, 1, QStringLiteral("Main"));
    const DVDOID track = addTrack(project, 2);
    const DVDOID frontPre = newScript(project);
    const DVDOID mainPre = newScript(project);
    const DVDOID trackPre = newScript(project);
    project.object(menus0[0])->preScript = frontPre;
    project.object(menus1[0])->preScript = mainPre;
    project.object(track)->preScript = trackPre;
    project.addTitleSet({}, menus0);
    project.addTitleSet({track}, menus1, 1);
    const auto map = buildMap(project);

    const CDVDPreScriptMapper& pre = map->PreScriptMapper();
    EXPECT_EQ(pre.GetNumEntries(), 3u);
    ASSERT_EQ(pre.GetEntries(1).size(), 2u);
    EXPECT_EQ(pre.GetEntries(1)[0].owner, menus1[0]); // the menu's entry first, then the track's
    EXPECT_EQ(pre.GetEntries(1)[1].owner, track);
    EXPECT_EQ(pre.FindPreScript(menus0[0]), frontPre);
    EXPECT_EQ(pre.FindPreScript(trackPre), 0u); // a script is no owner

    // Command sequences: title set 0 its pre-script; title set 1 its script, then two pre-scripts.
    EXPECT_EQ(map->GetTotalCmdSeqs(), 4u);
    EXPECT_EQ(map->GetSortedScriptID(0), menus0[0]);
    EXPECT_EQ(map->GetSortedCmdSeqIndex(track), 3);
    EXPECT_EQ(map->GetCmdSeqVTSNum(3), 1);
    EXPECT_EQ(map->GetVTSCmdSeqIndex(3), 2u);

    // A jump to the track goes to its pre-script's command sequence; skipping pre-scripts reaches it.
    uint16_t value = 0;
    ASSERT_TRUE(map->MapObjectToTarget16(track, value, 0));
    EXPECT_EQ(value, 0xF804);
    ASSERT_TRUE(map->MapObjectToTarget16(track, value, 1));
    EXPECT_EQ(value, 0xC100); // title 1, chapter 0
    ASSERT_TRUE(map->MapObjectToTarget16(project.getDiskScriptID(0), value, 0));
    EXPECT_EQ(value, 0xF802);
    EXPECT_FALSE(map->MapObjectToTarget16(0, value, 0));
    EXPECT_EQ(value, 0);
}

TEST(DVDMapper, AScriptOfOneTitleSetThatIsAnotherTitleSetsPreScriptIsCompiledInBoth)
{
    // The script belongs to title set 0, where it is one of the title set's own command sequences
    // (reachable by a jump to the script); as the pre-script of title set 1's track it is also a
    // command sequence of title set 1, the one a jump to the track runs first.
    DVDCompileProjectInMemory project;
    const DVDOID first = addTrack(project, 1);
    const DVDOID second = addTrack(project, 1);
    project.addTitleSet({first}, {}, 1);
    project.addTitleSet({second});
    const DVDOID script = project.titleSets[0].scriptIDs[0];
    project.object(second)->preScript = script;
    const auto map = buildMap(project);

    ASSERT_EQ(map->GetTotalCmdSeqs(), 2u);
    EXPECT_EQ(map->GetSortedScriptID(0), script);
    EXPECT_EQ(map->GetCmdSeqVTSNum(0), 0);
    EXPECT_EQ(map->GetSortedScriptID(1), second); // the pre-script's entry names its owner
    EXPECT_EQ(map->GetCmdSeqVTSNum(1), 1);
    uint16_t value = 0;
    ASSERT_TRUE(map->MapObjectToTarget16(second, value, 0));
    EXPECT_EQ(value, 0xF802);
    ASSERT_TRUE(map->MapObjectToTarget16(script, value, 0));
    EXPECT_EQ(value, 0xF801);
}

TEST(DVDMapper, AProjectWithoutAnyPreScriptHasNone)
{
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 1);
    project.addTitleSet({track}, addMenus(project, 2), 1);
    const auto map = buildMap(project);
    EXPECT_EQ(map->PreScriptMapper().GetNumEntries(), 0u);
    EXPECT_EQ(map->PreScriptMapper().FindPreScript(track), 0u);
    EXPECT_EQ(map->GetTotalCmdSeqs(), 1u);
}

TEST(DVDMapper, LocatorsTranslateToTargetKinds)
{
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> menus = addMenus(project, 2);
    const DVDOID track = addTrack(project, 3);
    project.addTitleSet({}, menus, 0);
    project.addTitleSet({track}, {}, 0);
    const auto map = buildMap(project);

    struct {
        int32_t type;
        uint32_t index, chapter, story, button;
        bool translated;
        uint16_t kind, number, element;
    } const table[] = {
        {DVDObjectLocator::kNothing, 0, 0, 0, 0, false, 9, 9, 9},
        {DVDObjectLocator::kStop, 0, 0, 0, 0, true, CDVDMapper::kTargetExit, 9, 9},
        {DVDObjectLocator::kReturn, 0, 0, 0, 0, true, CDVDMapper::kTargetResume, 9, 9},
        {DVDObjectLocator::kChapter, 0, 2, 0, 0, true, CDVDMapper::kTargetTitle, 1, 2}, // track 0 is title 1
        {DVDObjectLocator::kMenu, 1, 0, 0, 0, true, CDVDMapper::kTargetMenu, 1, 0xFFFF},
        {DVDObjectLocator::kButton, 1, 0, 0, 4, true, CDVDMapper::kTargetMenu, 1, 4},
        {DVDObjectLocator::kStoryEntry, 0, 1, 2, 0, true, CDVDMapper::kTargetTitle, 4, 1},
        {DVDObjectLocator::kScript, 7, 0, 0, 0, true, CDVDMapper::kTargetCmdSeq, 7, 0},
        {8, 0, 0, 0, 0, false, 9, 9, 9},
    };
    for (const auto& row : table) {
        DVDObjectLocator locator;
        locator.setType(row.type);
        locator.setMenuIndex(row.index);
        locator.setChapterIndex(row.chapter);
        locator.setStoryIndex(row.story);
        locator.setButtonIndex(row.button);
        uint16_t kind = 9, number = 9, element = 9;
        EXPECT_EQ(map->TranslateLocator(&locator, kind, number, element, 0), row.translated) << row.type;
        EXPECT_EQ(kind, row.kind) << row.type;
        EXPECT_EQ(number, row.number) << row.type;
        EXPECT_EQ(element, row.element) << row.type;
    }

    // Across title sets a menu is reached through the menu relay of its half of the title sets.
    uint16_t relay = 9, kind = CDVDMapper::kTargetMenu, number = 1, element = 0xFFFF, other = 0;
    EXPECT_TRUE(map->TranslateCrossVTSMTarget(1, relay, kind, number, element, other));
    EXPECT_EQ(kind, CDVDMapper::kTargetRelayedMenu);
    EXPECT_EQ(relay, 3);
    kind = CDVDMapper::kTargetMenu;
    EXPECT_FALSE(map->TranslateCrossVTSMTarget(0, relay, kind, number, element, other));
    EXPECT_EQ(number, map->GetVTSMenuPGC(1));
}

TEST(DVDMapper, TheSimulatorsMapFallsBackOnTheDiscOrder)
{
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> menus = addMenus(project, 3);
    project.addTitleSet({addTrack(project, 1)}, {menus[0]}, 1);
    project.addTitleSet({}, {menus[1], menus[2]}, 2);
    const auto map = buildMap(project, nullptr, 1);
    EXPECT_EQ(map->GetNumMenus(), 0u);
    EXPECT_EQ(map->GetSortedMenuID(2), menus[2]);
    EXPECT_EQ(map->GetMenuVTSNum(2), 1);
    EXPECT_EQ(map->GetSortedMenuIndex(menus[1]), 1);
    EXPECT_EQ(map->GetCmdSeqVTSNum(2), 1);
    EXPECT_EQ(map->GetSortedCmdSeqIndex(project.getDiskScriptID(2)), 2);
}

TEST(DVDMapper, ADiscWithoutTitleSetsOrContentIsRefused)
{
    DVDCompileProjectInMemory none;
    uint32_t status = 0;
    buildMap(none, &status);
    EXPECT_EQ(status, CDVDMapper::COMP_NEEDS_MOVIE);

    DVDCompileProjectInMemory tooMany;
    for (int i = 0; i < 100; ++i)
        tooMany.addTitleSet();
    buildMap(tooMany, &status);
    EXPECT_EQ(status, CDVDMapper::COMP_TOO_MANY_MOVIES_ERR);

    // A map built again over another project forgets the first one.
    DVDCompileProjectInMemory big;
    big.addTitleSet({addTrack(big, 5)}, addMenus(big, 3));
    DVDCompileProjectInMemory small;
    small.addTitleSet({addTrack(small, 1)});
    CDVDMapper map;
    ASSERT_EQ(map.BuildMap(&big, 1, 0), 0u);
    ASSERT_EQ(map.BuildMap(&small, 1, 0), 0u);
    EXPECT_EQ(map.GetNumChaptersInVTS(0), 1);
    EXPECT_EQ(map.GetNumMenus(), 0u);
    EXPECT_EQ(map.GetCellLength(0, 3), 0u);
}

TEST(DVDMapper, TargetQueriesReadTheProjectsConnections)
{
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> menus0 = addMenus(project, 2);
    const std::vector<DVDOID> menus1 = addMenus(project, 1, QStringLiteral("Other"));
    const DVDOID track0 = addTrack(project, 3);
    const DVDOID track1 = addTrack(project, 2);
    const std::vector<DVDOID> m0 = project.object(track0)->markers;
    const std::vector<DVDOID> m1 = project.object(track1)->markers;
    const DVDOID story = addStory(project, track0, {m0[0], m0[2]});
    project.addTitleSet({track0}, menus0);
    project.addTitleSet({track1}, menus1);

    const auto condition = [&](bool enabled, DVDOID elseTarget) {
        Object c;
        c.conditionEnabled = enabled;
        c.elseTarget = elseTarget;
        return project.add(c);
    };
    project.startupAction = track1;
    project.initialStreams = DVDStreamSettingWord(0x6021); // subtitle 1 shown
    project.object(menus0[0])->preCondition = condition(true, menus0[1]);
    project.object(menus0[1])->preCondition = condition(true, 0);
    project.object(story)->preCondition = condition(true, DVDCompileProject::kStopTarget);
    project.object(track0)->menuTarget = menus0[0];
    project.object(track0)->chapterMenuTarget = menus0[1];
    project.object(track0)->subtitleMenuTarget = menus1[0];
    project.object(m0[1])->menuKeyTarget = menus0[1];
    project.object(m0[0])->endTarget = m0[1]; // plays on into the next chapter
    project.object(m0[1])->endTarget = menus0[0];
    project.object(m1[0])->endTarget = m1[1];
    project.object(m1[0])->buttonIDs = {newButton(project, menus1[0])};
    project.object(menus1[0])->buttonIDs = {newButton(project, track0, DVDStreamSettingWord(0x4000 | 5 << 6))};
    const auto map = buildMap(project);

    uint16_t kind = 9, number = 9, element = 9, other = 9, relay = 9;
    DVDStreamSettingWord streams;
    ASSERT_TRUE(map->GetFirstPlayTarget(kind, number, element, streams));
    EXPECT_EQ((std::vector<uint16_t>{kind, number, element, streams.bits()}),
              (std::vector<uint16_t>{CDVDMapper::kTargetTitle, 2, 0, 0x6021}));
    ASSERT_TRUE(map->GetMenuCondJumpTarget(0, kind, number, element));
    EXPECT_EQ((std::vector<uint16_t>{kind, number}), (std::vector<uint16_t>{CDVDMapper::kTargetMenu, 1}));
    EXPECT_FALSE(map->IsMenuCondJumpTargetMissing(0));
    EXPECT_TRUE(map->IsMenuCondJumpTargetMissing(1));
    ASSERT_TRUE(map->GetTitleCondJumpTarget(1, kind, number, element));
    EXPECT_EQ(kind, CDVDMapper::kTargetExit);
    EXPECT_FALSE(map->GetTitleCondJumpTarget(0, kind, number, element));
    ASSERT_TRUE(map->GetMenuButtonTarget(2, 0, kind, number, element, streams));
    EXPECT_EQ((std::vector<uint16_t>{kind, number, element, streams.bits()}),
              (std::vector<uint16_t>{CDVDMapper::kTargetTitle, 0, 0, 0x4000 | 5 << 6}));

    // Menu keys: a chapter's own, else the title's.
    ASSERT_TRUE(map->GetTitleKeyTarget(0, 1, kind, number, element, other));
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(map->GetTitleKeyTarget(0, 0, kind, number, element, other));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(map->GetNumTitleKeyCmds(0, nullptr, nullptr), 3u); // chapter 0 (title's key), 1 (own), 2 (title's)

    // Subtitle and chapter menu entries exist for title set 0: the root menu follows them.
    EXPECT_EQ(map->GetRootMenuPGC(0), 2u);
    EXPECT_EQ(map->GetChapterMenuPGC(0), 1u);
    EXPECT_EQ(map->GetAudioMenuPGC(0), 0u);
    ASSERT_TRUE(map->GetChapterMenuTarget(0, &relay, kind, number, element, other));
    EXPECT_EQ(relay, 0);
    EXPECT_EQ(number, map->GetVTSMenuPGC(1));
    ASSERT_TRUE(map->GetSubtitleMenuTarget(0, &relay, kind, number, element, other));
    EXPECT_EQ(kind, CDVDMapper::kTargetRelayedMenu);
    EXPECT_EQ(relay, 3);
    EXPECT_FALSE(map->GetAudioMenuTarget(0, &relay, kind, number, element, other));

    // Chapter ends: title 0 jumps from its second chapter; title 2 only plays on.
    EXPECT_TRUE(map->HasCellJumpCmds(0));
    EXPECT_FALSE(map->HasCellJumpCmds(2));
    // The movie button's target follows the one chapter-end target in the VMGM.
    EXPECT_EQ(map->GetNumVMGMTargetPGCs(), 2);
    EXPECT_EQ(map->GetVMGMMovieButtonPGC(1, 0, 0), 9);
}

TEST(DVDMapper, GoUpPGCsAndTheTitlesPreviousAndNextPGCs)
{
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> menus0 = addMenus(project, 2);
    const std::vector<DVDOID> menus1 = addMenus(project, 2, QStringLiteral("Other"));
    const DVDOID track = addTrack(project, 2);
    addStory(project, track, {project.object(track)->markers[1]});
    project.object(track)->prevTarget = menus0[0];
    project.object(track)->nextTarget = menus0[1];
    project.addTitleSet({track}, menus0);
    project.addTitleSet({}, menus1, 1);
    project.object(menus0[1])->goUpTarget = menus0[0]; // same title set
    project.object(menus1[0])->goUpTarget = menus0[0]; // another title set
    project.object(menus1[1])->goUpTarget = project.getDiskScriptID(0); // a command sequence of its own title set
    const auto map = buildMap(project);

    EXPECT_FALSE(map->IsCrossVTSGoUpPGC(0)); // no go-up target
    EXPECT_EQ(map->GetVTSGoUpPGC(0), std::nullopt);
    EXPECT_FALSE(map->IsCrossVTSGoUpPGC(1));
    EXPECT_EQ(map->GetVTSGoUpPGC(1), map->GetVTSMenuPGC(0));
    EXPECT_TRUE(map->IsCrossVTSGoUpPGC(2));
    EXPECT_EQ(map->GetVTSGoUpPGC(2), map->GetVTSFirstGoUpPGC(1));
    EXPECT_EQ(map->GetNumVTSMPGCs(1), map->GetVTSFirstGoUpPGC(1) + 1);
    EXPECT_FALSE(map->IsCrossVTSGoUpPGC(3));
    EXPECT_EQ(map->GetVTSGoUpPGC(3), map->GetVTSFirstCmdSeqPGC(1));

    // The track's title: one PGC per playlist, then its previous and next PGCs.
    EXPECT_EQ(map->GetNumPGCsInVTS(0), 4u);
    EXPECT_TRUE(map->IsMultiPGCTitle(0, 0));
    EXPECT_EQ(map->GetTitlePrevPGC(0, 0), 2u);
    EXPECT_EQ(map->GetTitleNextPGC(0, 0), 3u);
    EXPECT_FALSE(map->IsTitleNextPGC(0, 1));
    EXPECT_EQ(map->GetTitleNextPGC(0, 1), 2u);
    EXPECT_EQ(map->GetNumPGCsInVTS(1), 1u);
    // A title with a previous or next target has its menu key examined on the first chapter only.
    EXPECT_EQ(map->GetNumTitleKeyCmds(0, nullptr, nullptr), 0u);
}
