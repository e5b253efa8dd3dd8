#include "DiscStructure/DSLDisk.h"
#include "DiscStructure/DSLDiskQuestionPanels.h"

#include "../DataObjects/TitleSets/TitleSetTestSupport.h"
#include "CoreUtils/PMR/PMR.h"
#include "DataObjects/DVDMessage.h"
#include "Runtime/Log.h"
#include "Runtime/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {
// A stand-in menu that joins and leaves title sets as it is attached to and detached from the
// tree, as menus do.
class AllocatedMenu : public TestVTSMenu {
protected:
    void _postAttach(Tarnelobject* parent) override
    {
        TestVTSMenu::_postAttach(parent);
        DVDVideoTitleSetArray::assignToVTS(this);
    }
    void _preDetach(Tarnelobject* parent) override
    {
        DVDVideoTitleSetArray::dismissFromVTS(this);
        TestVTSMenu::_preDetach(parent);
    }
};

struct Logged {
    int operation;
    QString item;           // the item's name, empty when absent
    std::vector<QString> sets; // the names of the title sets in the set key
};

// Records the change notifications and the performance lines of "VTS Allocation".
struct DSLFixture : TitleSetFixture {
    DSLFixture()
    {
        const QVariantMap pmr{{QStringLiteral("enable"), QStringLiteral("YES")},
                              {QStringLiteral("instruments"), QVariantMap{{QStringLiteral("VTS Allocation"),
                                                                           QStringLiteral("Console")}}}};
        pmrInit(&pmr);
        Platform::setLogSink([this](const QString& line) { logLines << line; });
        DSLDisk::registerForVTSNotifications(m_observers, [this](const Platform::Notification& n) {
            Logged l{n.userInfo.value(VideoTitleSetOperationKey).toInt(), {}, {}};
            const QVariant item = n.userInfo.value(VideoTitleSetItemKey);
            if (item.typeId() == QMetaType::ULongLong) // a removed item already destroyed: its id
                l.item = QStringLiteral("#%1").arg(item.toULongLong());
            else if (auto* object = static_cast<Tarnelobject*>(item.value<void*>()))
                l.item = object->getName();
            for (const QVariant& v : n.userInfo.value(VideoTitleSetSetKey).toList())
                l.sets.push_back(static_cast<DVDVideoTitleSet*>(v.value<void*>())->getName());
            log.push_back(l);
        });
    }
    ~DSLFixture()
    {
        DSLDisk::unregisterForVTSNotifications(m_observers);
        Platform::setLogSink({});
        const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
        pmrInit(&off);
    }
    DSLDisk* layer() const { return disk->getDVDSpecificationLayerDisk(); }
    AllocatedMenu* addMenu(const QString& name, uint64_t displayMode = 0)
    {
        auto m = std::make_shared<AllocatedMenu>();
        Tarnelobject* folder = disk->getDVDMenuArray();
        EXPECT_TRUE(m->init(project.get(), name, folder));
        if (displayMode) // set before attaching: the menu joins a set that suits it
            dynamic_cast<DVDDynSingleChoiceProperty*>(m->getPropertyByNameNr(Tarnelobject::kInspectList, 53))
                ->setSelectedValue(displayMode);
        folder->createAndAddChildProperty(m);
        m->setSize(1000);
        return m.get();
    }
    void deleteMenu(Tarnelobject* menu) { ASSERT_TRUE(ui.sendDeleteChildWithOID(disk->getDVDMenuArray()->getID(), menu->getID())); }
    int count(const QString& key) const
    {
        return int(std::count_if(logLines.begin(), logLines.end(), [&](const QString& l) { return l.contains(key); }));
    }
    // Every menu and script of the disc lies in exactly one set, and each menu fits its set.
    void expectEachItemInOneCompatibleSet(const char* step) const
    {
        std::vector<Tarnelobject*> items;
        for (Tarnelobject* folder : {disk->getDVDMenuArray(), disk->getDVDScriptArray()})
            for (uint32_t i = 0; i < folder->getNumChildren(); ++i)
                items.push_back(folder->getChildObj(i));
        for (Tarnelobject* item : items) {
            int holders = 0;
            for (uint32_t s = 0; s < sets()->getNumChildren(); ++s)
                holders += set(s)->setOfAllItems().contains(item) ? 1 : 0;
            EXPECT_EQ(holders, 1) << step << ": " << item->getName().toStdString();
            if (item->getClassID() == eDVDMenu_CLASSID && sets()->videoTitleSetForObject(item))
                EXPECT_TRUE(sets()->videoTitleSetForObject(item)->isCompatibleItem(item))
                    << step << ": " << item->getName().toStdString();
        }
        for (uint32_t s = 0; s < sets()->getNumChildren(); ++s)
            EXPECT_FALSE(set(s)->isEmpty() && set(s)->isVideoTitleSetAutoCreated()) << step << ": empty set left";
    }

    std::vector<Logged> log;
    QStringList logLines;
    Platform::ObserverGroup m_observers{this};
};

void drain() { Platform::EndOfTurnQueue::instance().drain(); }
} // namespace

TEST(DSLDisk, EditsKeepEveryItemInExactlyOneCompatibleTitleSet)
{
    DSLFixture f;
    ASSERT_TRUE(f.layer());
    ASSERT_TRUE(f.layer()->isObserving());
    // Two 4:3 menus share one automatic set; a 16:9 menu needs a second one.
    AllocatedMenu* a = f.addMenu("A");
    AllocatedMenu* b = f.addMenu("B");
    AllocatedMenu* wide = f.addMenu("Wide", 2);
    DVDScript* script = f.newScript();
    drain();
    f.expectEachItemInOneCompatibleSet("added");
    ASSERT_EQ(f.sets()->getNumChildren(), 2u);
    DVDVideoTitleSet* first = f.sets()->videoTitleSetForObject(a);
    DVDVideoTitleSet* second = f.sets()->videoTitleSetForObject(wide);
    EXPECT_EQ(f.sets()->videoTitleSetForObject(b), first);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isVideoTitleSetAutoCreated());
    // Each addition was announced once, with the set that holds the item; the set that took it
    // was announced as updated besides.
    std::vector<Logged> added, updated;
    for (const Logged& l : f.log)
        (l.operation == 0 ? added : updated).push_back(l);
    ASSERT_EQ(added.size(), 4u);
    const QString names[] = {"A", "B", "Wide", script->getName()};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(added[i].item, names[i]) << i;
        ASSERT_EQ(added[i].sets.size(), 1u);
    }
    EXPECT_EQ(added[2].sets[0], second->getName());
    ASSERT_EQ(updated.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(updated[i].operation, 2) << i;
        EXPECT_EQ(updated[i].sets, added[i].sets) << i;
    }

    // Editing: B turns 16:9 and moves to the set of the other 16:9 menu.
    f.log.clear();
    ASSERT_TRUE(b->setDisplayMode(2));
    drain();
    f.expectEachItemInOneCompatibleSet("edited");
    EXPECT_EQ(f.sets()->videoTitleSetForObject(b), second);
    ASSERT_FALSE(f.log.empty());
    EXPECT_EQ(f.log.back().operation, 2);
    EXPECT_NE(std::find(f.log.back().sets.begin(), f.log.back().sets.end(), second->getName()), f.log.back().sets.end());
    EXPECT_GE(f.count("VTS Evaluation Time"), 1);

    // Deleting: once Wide and B are gone, their automatic set goes with them.
    f.log.clear();
    const QString secondName = second->getName();
    const QString wideID = QStringLiteral("#%1").arg(wide->getID());
    f.deleteMenu(wide);
    drain();
    f.expectEachItemInOneCompatibleSet("one deleted");
    EXPECT_EQ(f.sets()->getNumChildren(), 2u);
    f.deleteMenu(b);
    drain();
    f.expectEachItemInOneCompatibleSet("both deleted");
    EXPECT_EQ(f.sets()->getNumChildren(), 1u);
    EXPECT_EQ(f.sets()->videoTitleSetForObject(a), first);
    // The removal of Wide is announced with its set; the last removal deletes the set, so an
    // update without it follows instead.
    ASSERT_GE(f.log.size(), 2u);
    EXPECT_EQ(f.log.front().operation, 1);
    EXPECT_EQ(f.log.front().item, wideID);
    EXPECT_EQ(f.log.front().sets, std::vector<QString>{secondName});
    EXPECT_EQ(f.log.back().operation, 2);
    EXPECT_TRUE(std::find(f.log.back().sets.begin(), f.log.back().sets.end(), secondName) == f.log.back().sets.end());
}

TEST(DSLDisk, AnEmptySetTheAuthorMadeStays)
{
    DSLFixture f;
    DVDVideoTitleSet* own = f.newSet();
    ASSERT_FALSE(own->isVideoTitleSetAutoCreated());
    AllocatedMenu* m = f.addMenu("M");
    EXPECT_EQ(f.sets()->videoTitleSetForObject(m), own);
    f.deleteMenu(m);
    drain();
    EXPECT_EQ(f.sets()->getNumChildren(), 1u);
    EXPECT_TRUE(own->isEmpty());
}

TEST(DSLDisk, AGroupedChangeEvaluatesEachItemOnceWhereItStandsAtTheEnd)
{
    DSLFixture f;
    AllocatedMenu* m = f.addMenu("M");
    DVDVideoTitleSet* own = f.newSet();
    drain();
    DVDVideoTitleSet* start = f.sets()->videoTitleSetForObject(m);
    ASSERT_NE(start, own);

    f.project->beginComplexChange();
    ASSERT_TRUE(dynamic_cast<DSLDiskDeferEvaluationState*>(f.layer()->evaluationState()));
    const int before = f.count("VTS Evaluation Time");
    // Three requests for the menu, naming sets that do not hold it at the end, and one with
    // neither item nor set.
    f.layer()->evaluateObject(m, own);
    DVDVideoTitleSetItem::setLockedToVideoTitleSet(m, true); // locked: it will not be moved
    start->moveItem(m, own, 0);
    f.layer()->evaluateObject(m, start);
    f.layer()->evaluateObject(m, nullptr);
    f.layer()->evaluateObject(nullptr, nullptr);
    auto* deferred = dynamic_cast<DSLDiskDeferEvaluationState*>(f.layer()->evaluationState());
    ASSERT_TRUE(deferred);
    EXPECT_EQ(deferred->numberOfModifiedObjects(), 1u);
    EXPECT_EQ(f.count("VTS Evaluation Time"), before); // nothing yet
    drain();
    EXPECT_TRUE(dynamic_cast<DSLDiskImmediateEvaluationState*>(f.layer()->evaluationState()));
    // One evaluation of the menu, in the set that holds it at the end.
    EXPECT_EQ(f.count("VTS Evaluation Time") - before, 1);
    EXPECT_EQ(f.sets()->videoTitleSetForObject(m), own);
}

TEST(DSLDisk, AfterTheProjectClosesNothingIsAllocatedButCollectedWorkRunsOnce)
{
    DSLFixture f;
    AllocatedMenu* m = f.addMenu("M");
    drain();
    DVDVideoTitleSet* held = f.sets()->videoTitleSetForObject(m);
    f.project->beginComplexChange();
    // The menu leaves its set during the grouped change; its set's evaluation is collected.
    held->removeItem(m);
    f.layer()->evaluateObject(nullptr, held);
    f.project->willClose();
    // The collected evaluation ran when the discard state came: the empty automatic set is gone.
    EXPECT_EQ(f.sets()->getNumChildren(), 0u);
    EXPECT_TRUE(dynamic_cast<DSLDiskDiscardEvaluationState*>(f.layer()->evaluationState()));
    EXPECT_FALSE(f.layer()->isObserving());
    // Now attaching joins nothing and evaluations are dropped.
    AllocatedMenu* late = f.addMenu("Late");
    EXPECT_EQ(f.sets()->videoTitleSetForObject(late), nullptr);
    drain();
    EXPECT_TRUE(dynamic_cast<DSLDiskDiscardEvaluationState*>(f.layer()->evaluationState()));
    EXPECT_EQ(f.sets()->getNumChildren(), 0u);
}

TEST(DSLDisk, StoppedObservationAssignsNothingAndStartingAgainIsNotRetroactive)
{
    DSLFixture f;
    f.disk->stopVideoTitleSetAllocation();
    EXPECT_FALSE(f.layer()->isObserving());
    AllocatedMenu* m = f.addMenu("M");
    EXPECT_EQ(f.sets()->videoTitleSetForObject(m), nullptr);
    f.disk->startVideoTitleSetAllocation();
    EXPECT_TRUE(f.layer()->isObserving());
    EXPECT_EQ(f.sets()->videoTitleSetForObject(m), nullptr);
    AllocatedMenu* n = f.addMenu("N");
    EXPECT_NE(f.sets()->videoTitleSetForObject(n), nullptr);
    // Building the hierarchy is for projects without title sets: with one present it adds nothing.
    f.disk->buildVideoTitleSetHierarchy();
    EXPECT_EQ(f.sets()->videoTitleSetForObject(m), nullptr);
}

TEST(DSLDisk, TheHierarchyOfAnOldProjectIsBuiltFolderByFolder)
{
    DSLFixture f;
    f.disk->stopVideoTitleSetAllocation();
    AllocatedMenu* m = f.addMenu("M");
    AllocatedMenu* wide = f.addMenu("Wide", 2);
    DVDScript* script = f.newScript();
    ASSERT_EQ(f.sets()->getNumChildren(), 0u);
    f.disk->buildVideoTitleSetHierarchy();
    f.expectEachItemInOneCompatibleSet("built");
    EXPECT_EQ(f.count("VTS Structure Build Time"), 1);
    // Scripts are placed before menus: the script's set is the first one.
    EXPECT_EQ(f.sets()->videoTitleSetForObject(script), f.set(0));
    EXPECT_NE(f.sets()->videoTitleSetForObject(m), f.sets()->videoTitleSetForObject(wide));
}

TEST(DSLDisk, BestLockedMenuAndUnlockedItemCounts)
{
    DSLFixture f;
    DVDVideoTitleSet* v = f.newSet();
    // No locked menu: no best one.
    EXPECT_EQ(f.layer()->_objectWithHighestCompatibilityInVTS(v), nullptr);
    AllocatedMenu* a = f.addMenu("A");
    AllocatedMenu* b = f.addMenu("B");
    ASSERT_EQ(f.sets()->videoTitleSetForObject(b), v);
    DVDVideoTitleSetItem::setLockedToVideoTitleSet(a, true);
    DVDVideoTitleSetItem::setLockedToVideoTitleSet(b, true);
    // Both fully compatible: the later one wins.
    EXPECT_EQ(f.layer()->_objectWithHighestCompatibilityInVTS(v), b);

    // An unlocked item already where the folder would put it: evaluated, not moved; a set
    // without unlocked menus is reported as changed by a walk over it.
    AllocatedMenu* c = f.addMenu("C");
    ASSERT_EQ(f.sets()->videoTitleSetForObject(c), v);
    const auto changed = f.layer()->_evaluateUnlockedItemsWithVTSRange(0, 1);
    EXPECT_EQ(UnlockedObjectCounter::objectsEvaluated(), 1u);
    EXPECT_EQ(UnlockedObjectCounter::objectsMoved(), 0u);
    EXPECT_TRUE(changed.empty());
    DVDVideoTitleSetItem::setLockedToVideoTitleSet(c, true);
    EXPECT_EQ(f.layer()->_evaluateUnlockedItemsWithVTSRange(0, 1), std::vector<DVDVideoTitleSet*>{v});
    // A range of length 0: nothing, and no counters logged.
    const int logged = f.count("VTS Child Objects Moved Count");
    EXPECT_TRUE(f.layer()->_evaluateUnlockedItemsWithVTSRange(0, 0).empty());
    EXPECT_EQ(f.count("VTS Child Objects Moved Count"), logged);
}

TEST(DSLDisk, PropertyChangeOfALockedItemAsksOnlyWhenItMatters)
{
    DSLFixture f;
    ScriptedQuestions questions;
    DVDVideoTitleSet* v = f.newSet();
    AllocatedMenu* anchor = f.addMenu("Anchor");
    AllocatedMenu* m = f.addMenu("M");
    DVDVideoTitleSetItem::setLockedToVideoTitleSet(anchor, true);
    // Unlocked: 3 without asking.
    EXPECT_EQ(f.layer()->evaluatePropertyChanged(m), DVDVideoTitleSetQuestions::kNoConflict);
    EXPECT_EQ(questions.asked, 0);
    // Locked, incompatible, with extended compatibility: asked; unpin unlocks it.
    DVDVideoTitleSetItem::setLockedToVideoTitleSet(m, true);
    DVDVideoTitleSetItem::setExtCompatibilityWithVideoTitleSet(m, true);
    dynamic_cast<DVDDynSingleChoiceProperty*>(m->getPropertyByNameNr(Tarnelobject::kInspectList, 53))->setSelectedValue(2);
    ASSERT_FALSE(v->isCompatibleLockedItem(m));
    // Cancel: nothing done, the caller restores the value.
    questions.answer = DVDVideoTitleSetQuestions::kCancel;
    EXPECT_EQ(f.layer()->evaluatePropertyChanged(m), DVDVideoTitleSetQuestions::kCancel);
    EXPECT_EQ(questions.asked, 1);
    EXPECT_TRUE(DVDVideoTitleSetItem::isLockedToVideoTitleSet(m));
    EXPECT_EQ(f.sets()->videoTitleSetForObject(m), v);
    // Unpin: unlocked.
    questions.answer = DVDVideoTitleSetQuestions::kUnlockMenu;
    EXPECT_EQ(f.layer()->evaluatePropertyChanged(m), DVDVideoTitleSetQuestions::kUnlockMenu);
    EXPECT_EQ(questions.asked, 2);
    EXPECT_FALSE(DVDVideoTitleSetItem::isLockedToVideoTitleSet(m));
}

TEST(DSLDisk, QuestionPanelsTakeTheirTextsFromTheStringTable)
{
    const auto property = DSLDiskQuestionPanels::_propertyChangeCompatibilityDialog();
    const auto moved = DSLDiskQuestionPanels::_itemMovedCompatibilityDialog();
    for (const auto* panel : {&property, &moved}) {
        EXPECT_FALSE(panel->title.isEmpty());
        EXPECT_FALSE(panel->message.isEmpty());
        for (const QString& button : panel->buttons)
            EXPECT_FALSE(button.isEmpty());
    }
    EXPECT_EQ(property.buttons[2], "Unlock Menu");
    EXPECT_EQ(moved.buttons[2], "Add Menu");
    EXPECT_EQ(property.answers, (std::array<int32_t, 3>{0, 2, 1}));
    EXPECT_EQ(moved.answers, (std::array<int32_t, 3>{0, 2, 3}));
}

// While the project loads or undoes, an insertion leaves the references as they are (they are
// restored by themselves) but still announces the set at the end of the turn, as it does otherwise.
TEST(DSLDisk, AnInsertionAnnouncesItsSetAlsoWhileLoading)
{
    DSLFixture f;
    DVDVideoTitleSet* own = f.newSet();
    TestVTSMenu* menu = f.newMenu();
    drain();
    for (const bool loading : {false, true}) {
        f.log.clear();
        if (loading) {
            own->removeItem(menu);
            f.project->setLoading(true);
        }
        own->insertItem(menu, 0);
        f.project->setLoading(false);
        EXPECT_EQ(own->containsItem(menu), !loading) << loading;
        EXPECT_TRUE(f.log.empty()) << "at the end of the turn, not before";
        drain();
        ASSERT_EQ(f.log.size(), 1u) << loading;
        EXPECT_EQ(f.log[0].operation, 2);
        EXPECT_EQ(f.log[0].sets, std::vector<QString>{own->getName()});
    }
}
