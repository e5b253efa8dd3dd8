#include "CompilerTestSupport.h"

#include "RecordingProgressDisplay.h"

using namespace CompilerTest;

namespace {

constexpr uint64_t kProgressFrame = 900900; // NTSC

struct Item {
    DVDOID object;
    uint32_t index;
    EProgressPhaseType phase;
    uint64_t start;
    uint64_t weight;
};

std::vector<Item> itemsOf(CDVDProgressManager& manager)
{
    std::vector<Item> out;
    for (const CDVDProgressItem* item : manager)
        out.push_back({item->mObjectID, item->mIndex, item->mPhase, item->mStart, item->mWeight});
    return out;
}

class ProgressTest : public LogFixture {
protected:
    // Pre-compiles the project into a fresh folder; the progress items are set up then.
    CCompileController& precompile()
    {
        controller = std::make_unique<CCompileController>(&project, dir.path(), nullptr, 0, 0);
        controller->SetProgressSheet(&display);
        EXPECT_EQ(controller->PreCompile(), 0u);
        return *controller;
    }

    QTemporaryDir dir;
    DVDCompileProjectInMemory project;
    RecordingProgressDisplay display;
    std::unique_ptr<CCompileController> controller;
};

} // namespace

TEST_F(ProgressTest, TwoAngleTrackGetsTwoWeightlessInitialisingItemsAndOneMuxingItem)
{
    DVDCompileProjectInMemory::Object track;
    track.classID = DVDCompileProject::kTrackClassID;
    track.name = QStringLiteral("Feature");
    track.duration = 300 * kProgressFrame;
    track.videoStreams = {{project.add({}), true, {}}, {project.add({}), true, {}}, {project.add({}), false, {}}};
    const DVDOID trackID = project.add(track);
    project.addTitleSet({trackID});

    CCompileController& c = precompile();
    const std::vector<Item> items = itemsOf(c.ProgressManager());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].phase, eProgressPhaseInitializing);
    EXPECT_EQ(items[0].weight, 0u);
    EXPECT_EQ(items[1].phase, eProgressPhaseInitializing);
    EXPECT_EQ(items[1].weight, 0u);
    EXPECT_EQ(items[2].phase, eProgressPhaseMuxing);
    EXPECT_EQ(items[2].weight, 300u);
    EXPECT_EQ(c.ProgressManager().Total(), 300u);

    // An initialising report shows its label but does not move the bar.
    EXPECT_EQ(c.UpdateProgessDlg(eProgressPhaseInitializing, trackID, 50, 0), 0u);
    EXPECT_EQ(display.part, 0);
    EXPECT_EQ(display.field1, QStringLiteral("Initialising Feature"));
    // Muxing at 50 % is half the bar.
    c.UpdateProgessDlg(eProgressPhaseMuxing, trackID, 50, 0);
    EXPECT_EQ(display.part, 150);
    EXPECT_EQ(display.total, 300);
    EXPECT_EQ(display.field2, QStringLiteral("50% complete"));
    // 100 % of the last item fills the bar.
    c.UpdateProgessDlg(eProgressPhaseMuxing, trackID, 100, 0);
    EXPECT_EQ(display.part, display.total);
    EXPECT_EQ(display.field2, QStringLiteral("100% complete"));
}

TEST_F(ProgressTest, LayeredStillMenuWithThreeButtonsInTwoLanguagesGetsFourItems)
{
    project.languages = 2;
    DVDCompileProjectInMemory::Object menu;
    menu.classID = DVDCompileProject::kMenuClassID;
    menu.name = QStringLiteral("Main");
    menu.duration = 10 * kProgressFrame;
    menu.layered = true;
    menu.buttons = 3;
    const DVDOID menuID = project.add(menu);
    project.addTitleSet({}, {menuID});

    CCompileController& c = precompile();
    const std::vector<Item> items = itemsOf(c.ProgressManager());
    const std::vector<Item> expected = {
        {menuID, 1, eProgressPhaseRendering, 0, 900},  {menuID, 1, eProgressPhaseMuxing, 900, 60},
        {menuID, 2, eProgressPhaseRendering, 960, 900}, {menuID, 2, eProgressPhaseMuxing, 1860, 60}};
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].object, expected[i].object) << i;
        EXPECT_EQ(items[i].index, expected[i].index) << i;
        EXPECT_EQ(items[i].phase, expected[i].phase) << i;
        EXPECT_EQ(items[i].start, expected[i].start) << i;
        EXPECT_EQ(items[i].weight, expected[i].weight) << i;
    }
    EXPECT_EQ(c.ProgressManager().GetFullProgressLabel(menuID, 2, eProgressPhaseAny),
              QStringLiteral("Rendering Main : Language 2"));
}

TEST_F(ProgressTest, ReportsThatMatchNoItemShowNothingButCarryTheStopRequest)
{
    DVDCompileProjectInMemory::Object track;
    track.classID = DVDCompileProject::kTrackClassID;
    track.name = QStringLiteral("T");
    track.duration = 30 * kProgressFrame; // a track passes the integrity checks from 0.4 s on, with a video stream
    track.videoStreams.push_back({project.add({}), true, {}});
    const DVDOID trackID = project.add(track);
    project.addTitleSet({trackID});
    CCompileController& c = precompile();

    struct { EProgressPhaseType phase; DVDOID object; uint32_t index; } const misses[] = {
        {eProgressPhaseGenerating, trackID, 0}, // no phase-5 item
        {eProgressPhaseMuxing, trackID, 1},     // other index
        {eProgressPhaseMuxing, trackID + 99, 0}, // other object
        {eProgressPhaseSilent, trackID, 0},     // never shown
    };
    for (const auto& miss : misses)
        EXPECT_EQ(c.UpdateProgessDlg(miss.phase, miss.object, 40, miss.index), 0u);
    EXPECT_EQ(display.updates, 0);

    c.SignalStop();
    EXPECT_EQ(c.UpdateProgessDlg(eProgressPhaseGenerating, trackID, 40, 0), 0x41030008u);
    GeneralCallStruct call = c.ProgressCallStruct();
    CDVDProgressManager::EncodeProgressCallStruct(&call, trackID, 0, eProgressPhaseMuxing, 10);
    EXPECT_EQ(call.callback(&call), 0x41030008u);
    EXPECT_EQ(display.updates, 1);
    // The project's loops see the stop as a nonzero 16-bit answer (the end states carry it too; the
    // loops pay it no heed there); other states report nothing.
    EXPECT_EQ(CCompileController::ExtEncodeProgressUpdate(eAssetProcessEncoding, 12.7f), 8);
    EXPECT_EQ(CCompileController::ExtEncodeProgressUpdate(eAssetProcessEncodeDone, 100.0f), 8);
    EXPECT_EQ(CCompileController::ExtEncodeProgressUpdate(eAssetProcessParseDone, 100.0f), 8);
    EXPECT_EQ(CCompileController::ExtEncodeProgressUpdate(_EAssetProcessState(4), 100.0f), 0);
}

// The encode's end is shown: the bar goes to the end of the encode's share when the encode got
// through, and stays where it stood when it stopped part-way.
TEST_F(ProgressTest, TheEncodesEndIsShownWhereTheEncodeEnded)
{
    struct Encoding : DVDCompileProjectInMemory {
        uint64_t getUsedAssetEncodeDataLeft(int32_t* error, QString*) const override
        {
            if (error)
                *error = 0;
            return 100 * 900000ull; // a share of 1000
        }
    } source;
    DVDCompileProjectInMemory::Object track;
    track.classID = DVDCompileProject::kTrackClassID;
    track.name = QStringLiteral("T");
    track.duration = 30 * kProgressFrame;
    track.videoStreams.push_back({source.add({}), true, {}});
    source.addTitleSet({source.add(track)});
    CCompileController c(&source, dir.path(), nullptr, 0, 0);
    c.SetProgressSheet(&display);
    ASSERT_EQ(c.PreCompile(), 0u);
    ASSERT_EQ(c.ProgressManager().Total(), 1030u);

    struct { _EAssetProcessState state; float percent; int32_t part; } const reports[] = {
        {eAssetProcessEncoding, 40.f, 400},
        {eAssetProcessEncodeDone, 100.f, 1000}, // got through
        {eAssetProcessEncoding, 25.f, 250},
        {eAssetProcessEncodeDone, 25.f, 250}, // stopped at a quarter
    };
    for (const auto& report : reports) {
        EXPECT_EQ(CCompileController::ExtEncodeProgressUpdate(report.state, report.percent), 0);
        EXPECT_EQ(display.part, report.part) << report.state << " " << report.percent;
        EXPECT_EQ(display.field1, QStringLiteral("Encoding"));
    }
    c.SetProgressSheet(nullptr);
}

TEST(ProgressManager, MatchRuleAndCallRecordRoundTrip)
{
    CDVDProgressManager manager(nullptr);
    auto* a = manager.AddProgressItem(7, 1, eProgressPhaseRendering, 4.0);
    auto* b = manager.AddProgressItem(7, 1, eProgressPhaseAny, 2.0);
    EXPECT_EQ(a->mWeight, 4u); // an id the project does not know weighs one frame
    EXPECT_EQ(b->mStart, 4u);
    EXPECT_EQ(manager.Total(), 6u);
    EXPECT_EQ(manager.FindItemIndexByObject(7, 1, eProgressPhaseRendering), 0);
    EXPECT_EQ(manager.FindItemIndexByObject(7, 1, eProgressPhaseMuxing), 1); // a phase-0 item matches any
    // The item found last is tried first, and it matches any phase.
    EXPECT_EQ(manager.FindItemIndexByObject(7, 1, eProgressPhaseRendering), 1);
    EXPECT_EQ(manager.FindItemIndexByObject(7, 2, eProgressPhaseAny), -1);
    EXPECT_EQ(manager.GetFullProgressLabel(7, 2, eProgressPhaseAny), QString());
    EXPECT_EQ(manager.AddProgressItem(nullptr), nullptr);

    GeneralCallStruct call;
    call.cleared = 9;
    CDVDProgressManager::EncodeProgressCallStruct(&call, 0x0001000100000123ull, 3, eProgressPhaseParsing, 77);
    DVDOID oid = 0;
    uint32_t index = 0, progress = 0;
    EProgressPhaseType phase = eProgressPhaseAny;
    CDVDProgressManager::DecodeProgressCallStruct(&call, oid, index, phase, progress);
    EXPECT_EQ(oid, 0x0001000100000123ull);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(phase, eProgressPhaseParsing);
    EXPECT_EQ(progress, 77u);
    EXPECT_EQ(call.cleared, 0u);
    EXPECT_EQ(CDVDProgressManager::EncodeProgressCallStruct(nullptr, 1, 1, eProgressPhaseAny, 1), nullptr);
    EXPECT_EQ(CCompileController::ExtProgessUpdate(nullptr), 0u);
}

TEST_F(ProgressTest, EachDistinctTransitionVideoGetsARenderingAndAMuxingItemAfterTheMenus)
{
    // Two buttons with transitions in two languages: one video shared by both buttons in language 1,
    // a second one for button 2 in language 2, so two videos to render; a third, inactive transition
    // weighs nothing.
    project.languages = 2;
    const DVDOID track = addTrack(project, 1);
    DVDCompileProjectInMemory::Object menu;
    menu.classID = DVDCompileProject::kMenuClassID;
    menu.name = QStringLiteral("Main");
    const DVDOID menuID = project.add(menu);
    std::vector<DVDOID> buttons;
    for (int i = 0; i < 3; ++i) {
        DVDCompileProjectInMemory::Object button;
        button.classID = eDVDButton_CLASSID;
        button.target = track;
        buttons.push_back(project.add(button));
    }
    project.object(menuID)->buttonIDs = buttons;
    project.addTitleSet({track}, {menuID});
    const auto transition = [&](uint64_t frames, bool active) {
        DVDCompileProjectInMemory::Object t;
        t.transitionActive = active;
        t.duration = frames * kProgressFrame;
        t.visualObject = menuID;
        return project.add(t);
    };
    const DVDOID a = transition(30, true), b = transition(45, true), off = transition(60, false);
    project.sourceTransitions[buttons[0]] = a;
    project.sourceTransitions[buttons[1]] = b;
    project.sourceTransitions[buttons[2]] = off;
    project.transitionCheckSums[{a, 0}] = project.transitionCheckSums[{b, 0}] = 0x111;
    project.transitionCheckSums[{a, 1}] = 0x111;
    project.transitionCheckSums[{b, 1}] = 0x222;

    CCompileController& c = precompile();
    const std::vector<Item> items = itemsOf(c.ProgressManager());
    // Menu items of both languages (render 15, mux 1 each), then the transitions, then the track.
    ASSERT_EQ(items.size(), 4u + 4u + 2u);
    const std::vector<Item> expected = {{a, 0, eProgressPhaseRendering, 32, 450},
                                        {a, 0, eProgressPhaseMuxing, 482, 30},
                                        {b, 1, eProgressPhaseRendering, 512, 675},
                                        {b, 1, eProgressPhaseMuxing, 1187, 45}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const Item& item = items[4 + i];
        EXPECT_EQ(item.object, expected[i].object) << i;
        EXPECT_EQ(item.index, expected[i].index) << i;
        EXPECT_EQ(item.phase, expected[i].phase) << i;
        EXPECT_EQ(item.start, expected[i].start) << i;
        EXPECT_EQ(item.weight, expected[i].weight) << i;
    }
    EXPECT_EQ(c.ProgressManager().GetFullProgressLabel(b, 1, eProgressPhaseMuxing),
              QStringLiteral("Multiplexing Transition VTS 1 VOB 2"));

    // The transition compile's report (transition, language) moves the bar into its item.
    GeneralCallStruct call = c.ProgressCallStruct();
    CDVDProgressManager::EncodeProgressCallStruct(&call, b, 1, eProgressPhaseRendering, 40);
    EXPECT_EQ(call.callback(&call), 0u);
    EXPECT_EQ(display.part, int32_t(512 + 270));
    EXPECT_EQ(display.field1, QStringLiteral("Rendering Transition VTS 1 VOB 2"));
}
