// The HD DVD build's mapper: the shared numbering and PGC plan seen through CHDDVDMapper, the
// target words, pre-scripts and VMGM targets, menu transitions with the HD refusals, and the
// dummy-VOB defaults.
#include "Compiler/CompilerTestSupport.h"

#include "../../tools/DVDMapDump.h"
#include "../../tools/HDDVDMapDump.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDMovieTestSupport.h"
#include "HDDVDMuxer/HDVobuTable.h"

using namespace CompilerTest;
using Object = DVDCompileProjectInMemory::Object;

namespace {

std::unique_ptr<CHDDVDMapper> buildHDMap(const DVDCompileProject& project, uint32_t* status = nullptr)
{
    auto map = std::make_unique<CHDDVDMapper>();
    const uint32_t result = map->BuildMap(&project, 1, 0);
    if (status)
        *status = result;
    else
        EXPECT_EQ(result, 0u);
    return map;
}

DVDOID newHDMapperButton(DVDCompileProjectInMemory& project, DVDOID target, DVDStreamSettingWord systemSetting = {})
{
    Object button;
    button.classID = eDVDButton_CLASSID;
    button.name = QStringLiteral("Button");
    button.target = target;
    button.systemSetting = systemSetting;
    return project.add(button);
}

DVDOID newScript(DVDCompileProjectInMemory& project)
{
    Object script;
    script.classID = eDVDScript_CLASSID;
    script.name = QStringLiteral("Pre");
    return project.add(script);
}

DVDOID newTransition(DVDCompileProjectInMemory& project, bool active = true)
{
    Object transition;
    transition.transitionActive = active;
    transition.duration = 27027000;
    return project.add(transition);
}

} // namespace

TEST(HDDVDMapper, Target16WordsEncodeAndDecode)
{
    struct {
        uint16_t kind, index, aux, word;
        uint16_t decodedKind, decodedIndex, decodedAux;
    } const table[] = {
        {CDVDMapper::kTargetMenu, 0, 0xFFFF, 0x0020, CDVDMapper::kTargetMenu, 0, 0},
        {CDVDMapper::kTargetMenu, 2, 3, 0x0063, CDVDMapper::kTargetMenu, 2, 3},
        {CDVDMapper::kTargetTitle, 0, 0, 0xC080, CDVDMapper::kTargetTitle, 0, 0},
        {CDVDMapper::kTargetTitle, 5, 2, 0xC302, CDVDMapper::kTargetTitle, 5, 2},
        {CDVDMapper::kTargetCmdSeq, 0, 0, 0xF801, CDVDMapper::kTargetCmdSeq, 0, 0},
        {CDVDMapper::kTargetCmdSeq, 2030, 0, 0xFFEF, CDVDMapper::kTargetCmdSeq, 2030, 0},
        {CDVDMapper::kTargetResume, 0, 0, 0xFFF0, CDVDMapper::kTargetResume, 0, 0},
        {CDVDMapper::kTargetExit, 0, 0, 0xFFF8, CDVDMapper::kTargetExit, 0, 0},
        // Out of the word's reach: menu 3071 becomes menu 0, buttons from 32 become button 0.
        {CDVDMapper::kTargetMenu, 3071, 1, 0x0021, CDVDMapper::kTargetMenu, 0, 1},
        {CDVDMapper::kTargetMenu, 4, 32, 0x00A0, CDVDMapper::kTargetMenu, 4, 0},
        // Relayed kinds have no word.
        {CDVDMapper::kTargetRelayedMenu, 4, 1, 0x0000, CDVDMapper::kTargetMenu, 0xFFFF, 0},
    };
    for (const auto& row : table) {
        EXPECT_EQ(CHDDVDMapper::EncodeTarget16Value(row.kind, row.index, row.aux), row.word) << row.word;
        uint16_t kind = 99, index = 99, aux = 99;
        CHDDVDMapper::DecodeTarget16Value(row.word, kind, index, aux);
        EXPECT_EQ((std::vector<uint16_t>{kind, index, aux}),
                  (std::vector<uint16_t>{row.decodedKind, row.decodedIndex, row.decodedAux}))
            << row.word;
    }
    uint16_t kind = 99, index = 99, aux = 99;
    CHDDVDMapper::DecodeTarget16Value(0xFFF4, kind, index, aux);
    EXPECT_EQ(kind, CDVDMapper::kTargetResume);
}

TEST(HDDVDMapper, MenusAndCommandSequencesBeyondTheWordsReachAreRefusedByName)
{
    struct {
        uint32_t menus, scripts;
        uint32_t code;
        const char* name;
        int32_t index;
    } const table[] = {
        {1535, 0, 0, "", -1},
        {1536, 0, CDVDMapper::COMP_TOO_MANY_MENUS_ERR, "Menu 1536", 1535},
        {0, 2031, 0, "", -1},
        {0, 2032, CDVDMapper::COMP_PGC_LIMIT_ERR, "Script 2032", 2031},
    };
    for (const auto& row : table) {
        DVDCompileProjectInMemory project;
        project.addTitleSet({addTrack(project, 1)}, addMenus(project, row.menus), row.scripts);
        const auto map = buildHDMap(project);
        const CDVDMapper::JumpReachRefusal refusal = map->CheckJumpReach();
        EXPECT_EQ(refusal.code, row.code) << row.menus << "/" << row.scripts;
        EXPECT_EQ(refusal.name.toStdString(), row.name);
        EXPECT_EQ(refusal.index, row.index);
    }
}

TEST(HDDVDMapper, RouterAndKeyRouterCountsOfThePlan)
{
    struct {
        uint32_t menus, routers;
    } const routers[] = {{0, 1}, {100, 1}, {101, 2}, {999, 10}, {1000, 11}};
    for (const auto& row : routers) {
        DVDCompileProjectInMemory project;
        project.addTitleSet({}, addMenus(project, row.menus), row.menus);
        const auto map = buildHDMap(project);
        EXPECT_EQ(map->GetVTSNumMenuRouterPGCs(0), row.routers) << row.menus;
        EXPECT_EQ(map->GetVTSNumCmdSeqRouterPGCs(0), row.routers) << row.menus;
        EXPECT_EQ(map->GetVTSFirstMenuPGC(0), map->GetVTSMenuRouterPGC(0, 0) + row.routers) << row.menus;
    }

    struct {
        uint32_t keyCommands, keyRouters;
    } const keys[] = {{0, 1}, {25, 1}, {26, 2}};
    for (const auto& row : keys) {
        DVDCompileProjectInMemory project;
        const std::vector<DVDOID> menus = addMenus(project, 1);
        const DVDOID track = addTrack(project, std::max<uint32_t>(row.keyCommands, 1));
        for (uint32_t c = 0; c < row.keyCommands; ++c)
            project.object(project.object(track)->markers[c])->menuKeyTarget = menus[0];
        project.addTitleSet({track}, menus);
        const auto map = buildHDMap(project);
        EXPECT_EQ(map->GetNumTitleKeyCmds(0, nullptr, nullptr), row.keyCommands);
        EXPECT_EQ(map->GetNumTitleKeyRouterPGCs(0), row.keyRouters) << row.keyCommands;
        // One title's own routers: none without key commands.
        EXPECT_EQ(map->GetNumTitleKeyRouterPGCsOfTitle(0), (row.keyCommands + 24) / 25) << row.keyCommands;
        EXPECT_EQ(map->GetNumVTSMPGCsBeforeResume(0), map->GetVTSResumePGC(0)) << row.keyCommands;
        // Resume after the key routers, first-play setup after it (title set 0).
        EXPECT_EQ(map->GetVTSResumePGC(0), row.keyRouters);
        EXPECT_EQ(map->GetVTSFPSetupPGC(0), row.keyRouters + 1);
    }
}

TEST(HDDVDMapper, BuildStatusesOfThePlan)
{
    struct {
        const char* what;
        uint32_t chapters, cellsPerChapter;
        uint32_t status;
    } const table[] = {
        {"99 chapters", 99, 1, 0},
        {"a 100th chapter", 100, 1, CDVDMapper::COMP_TOO_MANY_CHAPTERS_ERR},
        {"255 cells", 85, 3, 0},
        {"a 256th cell", 64, 4, CDVDMapper::COMP_TOO_MANY_CHAPTERS_ERR},
    };
    for (const auto& row : table) {
        DVDCompileProjectInMemory project;
        project.addTitleSet({addTrack(project, row.chapters, row.cellsPerChapter)});
        uint32_t status = 1;
        buildHDMap(project, &status);
        EXPECT_EQ(status, row.status) << row.what;
    }

    // No title sets at all; with the lists not built, neither menus nor titles.
    DVDCompileProjectInMemory empty;
    uint32_t status = 0;
    buildHDMap(empty, &status);
    EXPECT_EQ(status, CDVDMapper::COMP_NEEDS_MOVIE);
    CHDDVDMapper counting;
    EXPECT_EQ(counting.BuildMap(&empty, 0, 0), CDVDMapper::COMP_NO_CONTENT_ERR);

    // More title sets than the tables hold.
    DVDCompileProjectInMemory tooMany;
    for (int i = 0; i < 100; ++i)
        tooMany.addTitleSet();
    buildHDMap(tooMany, &status);
    EXPECT_EQ(status, CDVDMapper::COMP_TOO_MANY_MOVIES_ERR);

    // Menus without titles build.
    DVDCompileProjectInMemory menusOnly;
    menusOnly.addTitleSet({}, addMenus(menusOnly, 2));
    buildHDMap(menusOnly, &status);
    EXPECT_EQ(status, 0u);
}

TEST(HDDVDMapper, ASecondBuildEqualsAFreshMapper)
{
    DVDCompileProjectInMemory big;
    const std::vector<DVDOID> bigMenus = addMenus(big, 3);
    const DVDOID bigTrack = addTrack(big, 5, 2);
    big.object(big.object(bigTrack)->markers[0])->endTarget = bigMenus[1];
    big.object(bigMenus[0])->buttonIDs = {newHDMapperButton(big, bigTrack)};
    big.sourceTransitions[big.object(bigMenus[0])->buttonIDs[0]] = newTransition(big);
    big.addTitleSet({bigTrack}, bigMenus, 2);
    big.addTitleSet({addTrack(big, 2)}, addMenus(big, 2));

    DVDCompileProjectInMemory small;
    const std::vector<DVDOID> smallMenus = addMenus(small, 1);
    small.addTitleSet({addTrack(small, 1)}, smallMenus);
    HDMovieTest::SetMenuSpec(small, 0, 1280, 720, kFrameRate_50p);

    CHDDVDMapper reused;
    ASSERT_EQ(reused.BuildMap(&big, 1, 0), 0u);
    ASSERT_EQ(reused.BuildMap(&small, 1, 0), 0u);
    const auto fresh = buildHDMap(small);
    EXPECT_EQ((DVDMapDump(reused) + HDDVDMapDump(reused)).toStdString(),
              (DVDMapDump(*fresh) + HDDVDMapDump(*fresh)).toStdString());
    EXPECT_EQ(reused.TransitionMapper().GetNumEntries(0), 0u);
    EXPECT_EQ(reused.GetNumVMGMTargetPGCs(), 0);
}

TEST(HDDVDMapper, LookUpsByTrackStoryScriptAndMarker)
{
    // Title set 0: menus and two scripts, no track; title set 1: a track with a story and a marker
    // that shows a button; title set 2: a track with a next target and a script.
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> menus = addMenus(project, 2);
    const DVDOID a = addTrack(project, 2);
    const DVDOID story = addStory(project, a, {project.object(a)->markers[1]});
    const DVDOID b = addTrack(project, 1);
    project.object(project.object(a)->markers[1])->buttonIDs = {newHDMapperButton(project, menus[0])};
    project.object(project.object(a)->markers[0])->endTarget = menus[1];
    project.object(b)->nextTarget = menus[0];
    project.addTitleSet({}, menus, 2);
    project.addTitleSet({a});
    project.addTitleSet({b}, {}, 1);
    const auto map = buildHDMap(project);

    struct {
        DVDOID id;
        uint16_t vts;
    } const owners[] = {{a, 1}, {story, 1}, {b, 2}, {menus[0], 0}, {0, 0}};
    for (const auto& row : owners)
        EXPECT_EQ(map->GetTitleIndex(row.id), row.vts) << row.id;
    EXPECT_EQ((std::vector<uint16_t>{map->VTSIndexByTrackIndex(0), map->VTSIndexByTrackIndex(1),
                                     map->VTSIndexByTrackIndex(7)}),
              (std::vector<uint16_t>{1, 2, 0}));
    EXPECT_EQ((std::vector<bool>{map->HasMarkerButtonHighlight(0), map->HasMarkerButtonHighlight(1),
                                 map->HasMarkerButtonHighlight(2), map->HasMarkerButtonHighlight(99)}),
              (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(map->CheckMenuSpaceSortOrder());
    EXPECT_EQ(map->ScriptIndexToCmdSeqIndex(2), 2);
    // Titles: 0 (title set 0), 1 and 2 (the track and its story), 3 (title set 2's track).
    EXPECT_EQ((std::vector<bool>{map->IsTitleNextOrPrevTarget(1), map->IsTitleNextOrPrevTarget(3)}),
              (std::vector<bool>{false, true}));
    EXPECT_EQ(map->GetNumTitleEndRouterPGCs(1), 1);
    EXPECT_EQ(map->GetNumPGCsInVTS(2), 2u); // the title and its next-PGC
    EXPECT_TRUE(map->IsMultiPGCTitle(2, 0));

    CHDDVDMapper unsorted;
    EXPECT_FALSE(unsorted.CheckMenuSpaceSortOrder());
}

TEST(HDDVDMapper, VMGMTargetPGCsAreSharedByEqualTargets)
{
    // Chapters of two titles end on menu 3 button 0; marker buttons jump there too, one without
    // stream settings, one setting an audio stream, one setting only the angle.
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> menus = addMenus(project, 4);
    const DVDOID menuButton = newHDMapperButton(project, 0);
    project.object(menus[3])->buttonIDs = {menuButton};
    const DVDOID first = addTrack(project, 2);
    const DVDOID second = addTrack(project, 2);
    project.addTitleSet({first}, menus);
    project.addTitleSet({second});
    const std::vector<DVDOID> a = project.object(first)->markers;
    const std::vector<DVDOID> b = project.object(second)->markers;
    project.object(a[0])->endTarget = menuButton;
    project.object(b[0])->endTarget = menuButton;
    project.object(a[1])->endTarget = a[0]; // its own title: no PGC
    const DVDStreamSettingWord audio = DVDStreamSettingWord::of(DVDStreamSelection::fromModel(2, 0, false, 0));
    const DVDStreamSettingWord angle = DVDStreamSettingWord::of(DVDStreamSelection::fromModel(0, 0, false, 2));
    project.object(b[1])->buttonIDs = {newHDMapperButton(project, menuButton), newHDMapperButton(project, menuButton, audio),
                                       newHDMapperButton(project, menuButton, angle)};
    const auto map = buildHDMap(project);

    struct {
        uint16_t button;
        uint16_t pgc;
    } const table[] = {{0, 8}, {1, 9}, {2, 10}};
    ASSERT_EQ(map->GetNumVMGMTargetPGCs(), 3);
    EXPECT_EQ(map->GetNumVMGMPGCs(), 11u);
    for (const auto& row : table)
        EXPECT_EQ(map->GetVMGMMovieButtonPGC(1, 1, row.button), row.pgc) << row.button;
    uint16_t kind = 99, index = 99, aux = 99;
    map->GetVMGMTargetPGC(0, kind, index, aux);
    EXPECT_EQ((std::vector<uint16_t>{kind, index, aux, CDVDMapper::EncodeTarget16Value(kind, index, aux)}),
              (std::vector<uint16_t>{CDVDMapper::kTargetMenu, 3, 0, 0x0080}));
}

TEST(HDDVDMapper, PreScriptsRedirectJumpsExceptInsideThePreScript)
{
    // Title set 0: a track with a pre-script and a menu with one; title sets 1 and 2 hold only
    // menus (more title sets than titles), the last one's menu with a pre-script.
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> menus0 = addMenus(project, 1);
    const std::vector<DVDOID> menus1 = addMenus(project, 1, QStringLiteral("Middle"));
    const std::vector<DVDOID> menus2 = addMenus(project, 1, QStringLiteral("Last"));
    const DVDOID track = addTrack(project, 1);
    const DVDOID story = addStory(project, track, {project.object(track)->markers[0]});
    project.object(menus0[0])->preScript = newScript(project);
    project.object(track)->preScript = newScript(project);
    project.object(story)->preScript = newScript(project);
    project.object(menus2[0])->preScript = newScript(project);
    project.object(menus1[0])->buttonIDs = {newHDMapperButton(project, menus0[0]), newHDMapperButton(project, menus2[0]),
                                            newHDMapperButton(project, menus1[0])};
    project.addTitleSet({track}, menus0);
    project.addTitleSet({}, menus1);
    project.addTitleSet({}, menus2);
    ASSERT_EQ(project.getNumDiskTitles(), 1u);
    const auto map = buildHDMap(project);

    // Title set 0's slots: the menu's, the track's, the story's.
    const std::vector<HDPreScriptEntry>& preScripts = map->PreScriptMapper().GetEntries(0);
    ASSERT_EQ(preScripts.size(), 3u);
    EXPECT_EQ((std::vector<DVDOID>{preScripts[0].owner, preScripts[1].owner, preScripts[2].owner}),
              (std::vector<DVDOID>{menus0[0], track, story}));
    EXPECT_EQ(map->PreScriptMapper().FindPreScript(story), project.object(story)->preScript);
    EXPECT_EQ(map->PreScriptMapper().FindPreScript(0), 0u);
    // The last title set lies past the number of titles; its menu keeps its pre-script.
    EXPECT_EQ(map->PreScriptMapper().FindPreScript(menus2[0]), project.object(menus2[0])->preScript);

    struct {
        uint16_t button;
        uint16_t kind, index, aux;
    } const outside[] = {
        {0, CDVDMapper::kTargetCmdSeq, 0, 0}, // title set 0's first slot
        {1, CDVDMapper::kTargetCmdSeq, 3, 0}, // title set 2's slot, after title set 0's three
        {2, CDVDMapper::kTargetMenu, 1, 0xFFFF},
    };
    for (const auto& row : outside) {
        uint16_t kind = 99, index = 99, aux = 99;
        DVDStreamSettingWord streams;
        ASSERT_TRUE(map->GetMenuButtonTarget(1, row.button, kind, index, aux, streams)) << row.button;
        EXPECT_EQ((std::vector<uint16_t>{kind, index, aux}), (std::vector<uint16_t>{row.kind, row.index, row.aux}))
            << row.button;
    }
    // Assembled inside the pre-script, the jump reaches the menu itself.
    uint16_t kind = 99, index = 99, aux = 99, word = 0;
    ASSERT_TRUE(map->MapObjectToIndex(menus2[0], kind, index, aux, 1));
    EXPECT_EQ((std::vector<uint16_t>{kind, index, aux}),
              (std::vector<uint16_t>{CDVDMapper::kTargetMenu, 2, 0xFFFF}));
    ASSERT_TRUE(map->MapObjectToTarget16(menus2[0], word, 0));
    EXPECT_EQ(word, 0xF804);
    ASSERT_TRUE(map->MapObjectToTarget16(menus2[0], word, 1));
    EXPECT_EQ(word, 0x0060);
}

TEST(HDDVDMapper, CrossTitleSetTargetsGoThroughTheVMGMRelays)
{
    // 61 title sets; title set 0's track has a chapter-menu target in title set 60 and a
    // subtitle-menu target in its own title set; its end action is the return target.
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> own = addMenus(project, 1);
    const DVDOID track = addTrack(project, 1);
    project.addTitleSet({track}, own);
    for (int v = 1; v < 60; ++v)
        project.addTitleSet();
    const std::vector<DVDOID> far = addMenus(project, 1, QStringLiteral("Far"));
    project.addTitleSet({}, far);
    project.object(track)->chapterMenuTarget = far[0];
    project.object(track)->subtitleMenuTarget = own[0];
    project.object(track)->endTarget = DVDCompileProject::kResumeTarget;
    const auto map = buildHDMap(project);

    struct {
        const char* what;
        bool (CDVDMapper::*get)(uint16_t, uint16_t*, uint16_t&, uint16_t&, uint16_t&, uint16_t&) const;
        uint16_t kind, index, relay;
    } const table[] = {
        {"chapter menu in title set 60", &CDVDMapper::GetChapterMenuTarget, CDVDMapper::kTargetRelayedMenu, 1, 4},
        {"subtitle menu in title set 0", &CDVDMapper::GetSubtitleMenuTarget, CDVDMapper::kTargetMenu,
         uint16_t(map->GetVTSMenuPGC(0)), 0},
    };
    for (const auto& row : table) {
        uint16_t kind = 99, index = 99, aux = 99, extra = 99, relay = 99;
        ASSERT_TRUE(((*map).*row.get)(0, &relay, kind, index, aux, extra)) << row.what;
        EXPECT_EQ((std::vector<uint16_t>{kind, index, relay}), (std::vector<uint16_t>{row.kind, row.index, row.relay}))
            << row.what;
    }
    // From the title domain a return carries resume PGC 0: there is no title set to read slots of.
    uint16_t kind = 99, index = 99, aux = 99, extra = 99, relay = 99;
    ASSERT_TRUE(map->GetTitleEndTarget(0, &relay, kind, index, aux, extra));
    EXPECT_EQ((std::vector<uint16_t>{kind, index, relay}), (std::vector<uint16_t>{CDVDMapper::kTargetResume, 0, 0}));
    // The VMGM enters the menu's own title set.
    uint8_t vts = 0;
    kind = CDVDMapper::kTargetMenu;
    index = 1;
    ASSERT_TRUE(map->TranslateVMGMToVTSMTarget(vts, kind, index, aux));
    EXPECT_EQ(vts, 60);
}

TEST(HDDVDMapper, MenuTransitionsShareVOBEntriesByChecksum)
{
    DVDCompileProjectInMemory project;
    project.addLanguage(QStringLiteral("English"), 0x656E);
    project.addLanguage(QStringLiteral("French"), 0x6672);
    const std::vector<DVDOID> menus = addMenus(project, 1);
    const DVDOID track = addTrack(project, 1);
    const std::vector<DVDOID> buttons = {newHDMapperButton(project, track), newHDMapperButton(project, track),
                                         newHDMapperButton(project, track)};
    project.object(menus[0])->buttonIDs = buttons;
    project.addTitleSet({track}, menus);
    const DVDOID a = newTransition(project), b = newTransition(project), inactive = newTransition(project, false);
    project.sourceTransitions[buttons[0]] = a;
    project.sourceTransitions[buttons[1]] = b;
    project.sourceTransitions[buttons[2]] = inactive;
    for (uint8_t l = 0; l < 2; ++l) {
        project.transitionCheckSums[{a, l}] = 0x111;
        project.transitionCheckSums[{b, l}] = 0x111;
    }
    const auto map = buildHDMap(project);

    const CHDDVDMenuTransitionMapper& transitions = map->TransitionMapper();
    ASSERT_EQ(transitions.GetNumEntries(0), 2u); // the inactive transition has none
    ASSERT_EQ(transitions.GetNumVOBEntries(0), 1u);
    struct {
        DVDOID source, transition;
        int32_t entry;
    } const table[] = {{buttons[0], a, 0}, {buttons[1], b, 1}, {buttons[2], inactive, -1}};
    for (const auto& row : table) {
        EXPECT_EQ(transitions.FindEntryIndexByObjectID(row.source, 0), row.entry);
        EXPECT_EQ(transitions.FindMenuTransition(row.transition, 0), row.entry);
        EXPECT_EQ(map->GetTransitionPGC(row.source, 0),
                  row.entry < 0 ? 0u : map->GetVTSFirstMenuTransitionPGC(0) + uint32_t(row.entry));
        if (row.entry >= 0) {
            const HDMenuTransitionEntry& entry = transitions.GetEntries(0)[size_t(row.entry)];
            EXPECT_EQ((std::vector<uint16_t>{entry.vobEntryIndex[0], entry.vobEntryIndex[1]}),
                      (std::vector<uint16_t>{0, 0}));
        }
    }
    EXPECT_EQ(transitions.FindMenuTransitionByChecksum(0x111, 0), 0);
    EXPECT_EQ(transitions.FindMenuTransitionByChecksum(0x222, 0), -1);
    EXPECT_EQ(transitions.FindEntryIndexByObjectID(0, 0), -1);
    EXPECT_EQ(map->GetVTSFirstCmdSeqPGC(0), map->GetVTSFirstMenuTransitionPGC(0) + 2);
}

TEST(HDDVDMapper, TransitionsPastTheLanguageTablesAreRefused)
{
    struct {
        uint32_t languages;
        bool transition;
        uint32_t status;
    } const table[] = {
        {16, true, 0},
        {17, true, CDVDMenuTransitionMapper::COMP_TRANSITION_ERR},
        {17, false, 0},
    };
    for (const auto& row : table) {
        DVDCompileProjectInMemory project;
        for (uint32_t l = 0; l < row.languages; ++l)
            project.addLanguage(QStringLiteral("L%1").arg(l), uint16_t(0x6161 + l));
        const std::vector<DVDOID> menus = addMenus(project, 1);
        const DVDOID track = addTrack(project, 1);
        const DVDOID button = newHDMapperButton(project, track);
        project.object(menus[0])->buttonIDs = {button};
        if (row.transition)
            project.sourceTransitions[button] = newTransition(project);
        project.addTitleSet({track}, menus);
        uint32_t status = 1;
        const auto map = buildHDMap(project, &status);
        EXPECT_EQ(status, row.status) << row.languages << " " << row.transition;
        if (row.status == 0 && row.transition) {
            EXPECT_EQ(map->TransitionMapper().GetNumEntries(0), 1u);
        }

        // The DVD-Video build leaves the 17th language out instead.
        CDVDMapper sd;
        EXPECT_EQ(sd.BuildMap(&project, 1, 0), 0u);
    }
}

TEST(HDDVDMapper, DummyVOBDefaultsFollowTheTitleSetsFormat)
{
    struct {
        const char* what;
        bool menus; // the format comes from the menus (else from the track)
        uint32_t width, height;
        double rate;
        uint32_t blocks, frames;
        ETimeCodeFormat format;
        uint8_t tvSystem;
        const char* file;
        std::vector<uint32_t> vobuBlocks, vobuFrames;
        uint32_t titleWidth;
    } const table[] = {
        {"1080i NTSC menus", true, 1920, 1080, kFrameRate_2997i, 92, 60, kTimeCode2997, 2, "HD_still_ntsc_1080i.dat",
         {0, 23, 46, 69}, {0, 15, 30, 45}, 1920},
        {"1080i PAL menus", true, 1920, 1080, kFrameRate_25i, 88, 48, kTimeCode25, 3, "HD_still_pal_1080i.dat",
         {0, 22, 44, 66}, {0, 12, 24, 36}, 1920},
        {"720p NTSC track", false, 1280, 720, kFrameRate_5994p, 88, 120, kTimeCode60, 2, "HD_still_ntsc_720p.dat",
         {0, 22, 44, 66}, {0, 30, 60, 90}, 1280},
        {"720p PAL track", false, 1280, 720, kFrameRate_50p, 84, 96, kTimeCode50, 3, "HD_still_pal_720p.dat",
         {0, 21, 42, 63}, {0, 24, 48, 72}, 1280},
        {"SD NTSC menus", true, 720, 480, kFrameRate_2997i, 66, 90, kTimeCode2997, 0, "HD_still_ntsc.dat",
         {0, 11, 22, 33, 44, 55}, {0, 15, 30, 45, 60, 75}, 1920},
        // PAL steps 12 frames, so the sixth VOBU starts inside the 72 frames.
        {"SD PAL track", false, 720, 576, kFrameRate_25i, 72, 72, kTimeCode25, 1, "HD_still_pal.dat",
         {0, 11, 22, 33, 44, 55}, {0, 12, 24, 36, 48, 60}, 1920},
    };
    for (const auto& row : table) {
        DVDCompileProjectInMemory project;
        const DVDOID track = addTrack(project, 1);
        project.addTitleSet({track}, row.menus ? addMenus(project, 1) : std::vector<DVDOID>{});
        // The other spec is set too, to something else: the right one must win.
        if (row.menus) {
            HDMovieTest::SetMenuSpec(project, 0, row.width, row.height, row.rate);
            HDMovieTest::SetTrackSpec(project, track, 1280, 720, kFrameRate_50p);
        } else {
            HDMovieTest::SetMenuSpec(project, 0, 720, 480, kFrameRate_2997i);
            HDMovieTest::SetTrackSpec(project, track, row.width, row.height, row.rate);
        }
        const auto map = buildHDMap(project);
        EXPECT_EQ(map->GetDummyVOBDefaultLength(0), row.blocks) << row.what;
        EXPECT_EQ(map->GetDummyVOBDefaultNumFrames(0), row.frames) << row.what;
        EXPECT_EQ(map->GetDummyVOBDefaultTimecodeFormat(0), row.format) << row.what;
        EXPECT_EQ(map->GetDummyVOBDefaultTVSystem(0), row.tvSystem) << row.what;
        EXPECT_EQ(map->GetDummyVOBDefaultFileName(0).toStdString(), row.file) << row.what;
        ASSERT_TRUE(map->GetTitleResolutionSpecForDummyVOB(0)) << row.what;
        EXPECT_EQ(map->GetTitleResolutionSpecForDummyVOB(0)->width(), row.titleWidth) << row.what;

        CHDVobuTable vobus(map->GetDummyVOBDefaultTimecodeFormat(0));
        ASSERT_EQ(map->FillUpVobuTableForDummyVOB(0, &vobus), 0u) << row.what;
        std::vector<uint32_t> blocks, frames;
        for (uint32_t k = 0; k < vobus.GetNumVobus(); ++k) {
            blocks.push_back(vobus.GetVobuStartBlock(k));
            frames.push_back(vobus.GetVobuStartFrame(k));
            EXPECT_EQ((std::vector<uint16_t>{vobus.GetVobuVobID(k), vobus.GetVobuCellID(k),
                                             vobus.GetVobuProgramNum(k)}),
                      (std::vector<uint16_t>{1, 1, 1}));
        }
        EXPECT_EQ(blocks, row.vobuBlocks) << row.what;
        EXPECT_EQ(frames, row.vobuFrames) << row.what;
        EXPECT_EQ(vobus.GetTotalBlocks(), row.blocks) << row.what;
        EXPECT_EQ(vobus.GetTotalFrames(), row.frames) << row.what;
        // Every VOBU starts inside the VOB.
        EXPECT_LT(frames.back(), row.frames) << row.what;
        EXPECT_LT(blocks.back(), row.blocks) << row.what;
    }

    // Without any spec: the fixed answers, and the table is left alone.
    DVDCompileProjectInMemory bare;
    bare.addTitleSet({addTrack(bare, 1)});
    const auto map = buildHDMap(bare);
    CHDVobuTable vobus;
    EXPECT_EQ(map->FillUpVobuTableForDummyVOB(0, &vobus), CHDDVDMapper::kNoDummySpec);
    EXPECT_EQ(vobus.GetNumVobus(), 0u);
    EXPECT_EQ(map->GetDummyVOBDefaultLength(0), CHDDVDMapper::kNoDummySpec);
    EXPECT_EQ(map->GetDummyVOBDefaultTimecodeFormat(0), kTimeCode30);
    EXPECT_TRUE(map->GetDummyVOBDefaultFileName(0).isEmpty());
    EXPECT_EQ(map->FillUpVobuTableForDummyVOB(0, nullptr), CHDDVDMapper::kNoDummySpec);
}
