#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"

#include "../DataObjectTestSupport.h"
#include "../ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// An item whose "Level" decides its size; a change asks the parent for one deferred recalculation.
class LevelItem : public TestItem {
public:
    static std::shared_ptr<LevelItem> make(DVDProject* project, const QString& name, Tarnelobject* parent)
    {
        auto o = std::make_shared<LevelItem>();
        if (!o->init(project, name, parent, true, true))
            return nullptr;
        o->levelId = o->addUIntegerInspProperty("Level", "Level", 0, 0, 1000);
        parent->createAndAddChildProperty(o);
        return o;
    }
    bool changeProperty(DVDProperty* p, DVDMessage* m) override
    {
        const bool changed = Tarnelobject::changeProperty(p, m);
        if (changed && p->getPropertyID() == levelId) {
            setSize(uint64_t(p->currentValueForMessage().toUInt()) * 100, false);
            getParent()->recalcSizeAfterEventLoop();
        }
        return changed;
    }
    uint32_t levelId = Tarnelobject::kNotFound;
};

TEST(MethodsFromInterfaceLayer, ChangesByMessageAnswerNotifyAndRecalculateOncePerTurn)
{
    ProjectFixture f;
    auto a = LevelItem::make(f.project.get(), "a", f.disk.get());
    auto b = LevelItem::make(f.project.get(), "b", f.disk.get());
    Platform::EndOfTurnQueue::instance().drain();
    f.recorder->seen.clear();
    const int recalcsBefore = f.disk->sizeRecalcs;

    MethodsFromInterfaceLayer ui(*f.project);
    std::vector<uint32_t> heard; // new values, as the notifications carry them
    const int owner = 0;
    Platform::ObserverGroup ownerObservers(&owner);
    ui.addDVDObserver(
        ownerObservers,
        [&](const Platform::Notification& n) {
            if (DVDMessageHelper::getPropertyInNotification(n)->getPropertyType() == PROPERTYTYPE_UINTEGER)
                heard.push_back(DVDMessageHelper::getUInt32Value(2, n));
        },
        eMESSAGE_PROPERTY_CHANGED, a->getID());

    // One turn, many changes.
    for (uint32_t level = 1; level <= 5; ++level) {
        EXPECT_TRUE(ui.setUInt32Property(a->getID(), "Level", level));
        EXPECT_TRUE(ui.setUInt32Property(b->getID(), "Level", level * 2));
    }
    EXPECT_EQ(ui.getUInt32Property(a->getID(), "Level"), 5u);
    EXPECT_EQ(a->getSize(), 500u);
    // The change messages came from the project; each answer went to the model broadcast address.
    const auto requests = f.recorder->of(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME);
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_EQ(requests[0].source, f.project->getID());
    EXPECT_EQ(requests[0].target, a->getID());
    EXPECT_EQ(heard, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(f.disk->sizeRecalcs, recalcsBefore); // nothing until the turn ends

    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.disk->sizeRecalcs, recalcsBefore + 1);
    EXPECT_EQ(f.disk->getSize(), 1500u);
    ui.removeDVDObserver(ownerObservers, eMESSAGE_PROPERTY_CHANGED, a->getID());

    // Next turn: another change, one more recalculation; the removed observer hears nothing.
    ui.setUInt32Property(a->getID(), "Level", 1);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.disk->sizeRecalcs, recalcsBefore + 2);
    EXPECT_EQ(f.disk->getSize(), 1100u);
    EXPECT_EQ(heard.size(), 5u);
}

TEST(MethodsFromInterfaceLayer, RenamingThroughTheAdapterCanBeUndone)
{
    // The undo manager is the dispatcher's listener here (no recorder in its place).
    auto project = DVDProject::createProject();
    auto disk = TestItem::makeFolder(project.get(), "Disc");
    project->setDVDDisk(disk);
    auto item = TestItem::make(project.get(), "Intro", disk.get());
    disk->createAndAddChildProperty(item);
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    undo->removeAllActions();
    Platform::EndOfTurnQueue::instance().drain();
    item->setNameForInterface("Credits");
    EXPECT_EQ(item->getName(), "Credits");
    EXPECT_EQ(item->getNameForInterface(), "Credits");
    ASSERT_TRUE(undo->canUndo());
    Platform::EndOfTurnQueue::instance().drain(); // closes the turn's undo group
    undo->undo();
    EXPECT_EQ(item->getName(), "Intro");
}

TEST(MethodsFromInterfaceLayer, ReadsAnswerZeroForUnknownIdsAndReportWrongKinds)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    item->addFloatInspProperty("Gain", "Gain", 0.5f);
    MethodsFromInterfaceLayer ui(*f.project);
    {
        AssertionCapture capture;
        EXPECT_EQ(ui.getObjectPtr(0), nullptr);
        EXPECT_EQ(ui.getObjectPtr(kDVDInvalidChildOID), nullptr);
        EXPECT_EQ(ui.getUInt32Property(0, "Gain"), 0u);
        EXPECT_EQ(ui.getPropertyName(item->getID() + 1000), QString());
        EXPECT_EQ(ui.getClassID(item->getID() + 1000), 0);
        EXPECT_EQ(capture.count(), 0);
    }
    {
        AssertionCapture capture;
        EXPECT_FLOAT_EQ(ui.getFloatProperty(item->getID(), "Gain"), 0.5f);
        EXPECT_EQ(ui.getUInt32Property(item->getID(), "Gain"), 0u); // another kind
        EXPECT_EQ(ui.getSingleChoiceProperty(item->getID(), "NoSuchThing"), 0u);
        EXPECT_EQ(capture.count(), 2);
    }
    EXPECT_EQ(ui.getNSStringProperty(item->getID(), "Name"), "a");
    EXPECT_EQ(ui.getPropertySize(item->getID()), 0u);
    item->setSize(42);
    EXPECT_EQ(ui.getPropertySize(item->getID()), 42u);
    EXPECT_EQ(ui.getClassID(item->getID()), eDVDTrack_CLASSID);
}

TEST(MethodsFromInterfaceLayer, TreeQueries)
{
    ProjectFixture f;
    auto a = f.addItem("a");
    auto b = f.addItem("b");
    auto inner = TestItem::make(f.project.get(), "inner", b.get(), true, true, eDVDMarker_CLASSID, "Marker 1");
    b->createAndAddChildProperty(inner);
    MethodsFromInterfaceLayer ui(*f.project);

    EXPECT_EQ(ui.getNumChildren(f.disk->getID()), 2u);
    EXPECT_EQ(ui.getNthChildID(f.disk->getID(), 1), b->getID());
    EXPECT_EQ(ui.getNthChildID(f.disk->getID(), 2), 0u);
    uint32_t pos = 99;
    EXPECT_EQ(ui.getNumAndPosOfSiblings(b->getID(), &pos), 2u);
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(ui.getParentID(inner->getID()), b->getID());
    EXPECT_EQ(ui.getParentIDOfType(inner->getID(), eDVDTrackFolder_CLASSID), f.disk->getID());
    EXPECT_EQ(ui.getParentIDOfType(inner->getID(), eDVDMarker_CLASSID), kDVDInvalidChildOID); // ancestors only
    EXPECT_EQ(ui.getParentOrClassIDOfType(inner->getID(), eDVDMarker_CLASSID), inner->getID());
    EXPECT_EQ(ui.getParentOrClassIDOfType(inner->getID(), eDVDTrack_CLASSID), b->getID());
    EXPECT_EQ(ui.getParentOrClassIDOfType(inner->getID(), eDVDMenu_CLASSID, eDVDTrack_CLASSID), b->getID());
    EXPECT_EQ(ui.getParentOrClassIDOfType(0, eDVDTrack_CLASSID), kDVDInvalidChildOID);
    // The first class id that has an ancestor wins over a nearer ancestor of a later one.
    EXPECT_EQ(ui.getParentIDOfType(inner->getID(), {eDVDTrackFolder_CLASSID, eDVDTrack_CLASSID}), f.disk->getID());
    EXPECT_EQ(ui.getParentIDOfType(b->getID() + 1000, eDVDTrack_CLASSID), kDVDInvalidChildOID);
    (void)a;
}

TEST(MethodsFromInterfaceLayer, RecheckValidityOfOneObjectOrASubtree)
{
    ProjectFixture f;
    auto a = f.addItem("a");
    auto b = f.addItem("b");
    MethodsFromInterfaceLayer ui(*f.project);

    a->nextValidity = false;
    EXPECT_FALSE(ui.recheckValidity(a->getID()));
    EXPECT_EQ(a->validityChecks, 1);
    EXPECT_EQ(f.recorder->count(eMESSAGE_VALIDITY_CHANGED), 1u);

    // Only the invalid child is checked again; the disc itself always is.
    a->nextValidity = true;
    EXPECT_TRUE(ui.recheckValidity_Rec(f.disk->getID(), true));
    EXPECT_EQ(a->validityChecks, 2);
    EXPECT_EQ(b->validityChecks, 0);
    EXPECT_TRUE(a->isValid());
    EXPECT_TRUE(ui.recheckValidity_Rec(f.disk->getID(), false));
    EXPECT_EQ(b->validityChecks, 1);
    EXPECT_FALSE(ui.recheckValidity(f.disk->getID() + 1000));
}

} // namespace
