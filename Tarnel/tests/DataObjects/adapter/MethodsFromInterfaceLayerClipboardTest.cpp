// Copy, cut and paste of subtrees through the adapter: data blocks in, data blocks out.
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDClipboard.h"

#include "../FolderTestSupport.h"
#include "../ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Jump targets: every object of the project's tree, read anew on each question.
class TreeTargets : public DVDChoiceList {
public:
    explicit TreeTargets(DVDProject* project) : m_project(project) {}
    uint32_t getNumItems() const override { return uint32_t(ids().size()); }
    QString getPName(uint32_t i) const override { return QString::number(getItemValue(i)); }
    QString getItemName(uint32_t i) const override { return getPName(i); }
    uint64_t getItemValue(uint32_t i) const override
    {
        const auto all = ids();
        return i < all.size() ? all[i] : 0;
    }
    bool isJumpList() const override { return true; }

private:
    std::vector<DVDOID> ids() const
    {
        std::vector<DVDOID> all{0};
        if (m_project->getDVDDisk())
            m_project->getDVDDisk()->getAllChildrenRecursive(&all);
        return all;
    }
    DVDProject* m_project;
};

constexpr int32_t kTargetsListNr = 100;

// Each leaf of the first folder gets a "Target" link: leaf 1 to leaf 2 (inside the copy), leaf 2
// to a leaf of the second folder (outside it).
struct LinkedFixture : FolderFixture {
    LinkedFixture() : FolderFixture(2, 2)
    {
        project->setChoiceList(kTargetsListNr, std::make_shared<TreeTargets>(project.get()));
        Tarnelobject* l1 = folder(0)->getChildObj(0);
        Tarnelobject* l2 = folder(0)->getChildObj(1);
        outside = folder(1)->getChildObj(0)->getID();
        l1->addDynSCInspProperty("Target", "Target", l2->getID(), project->getChoiceList(kTargetsListNr));
        l2->addDynSCInspProperty("Target", "Target", outside, project->getChoiceList(kTargetsListNr));
        Platform::EndOfTurnQueue::instance().drain();
        korrel->removeAllActions();
    }
    DVDOID outside = 0;
};

TEST(MethodsFromInterfaceLayerClipboard, PastingACopyTwiceGivesFreshIdsWithTranslatedLinks)
{
    LinkedFixture f;
    MethodsFromInterfaceLayer ui(*f.project);
    const DVDOID original = f.folder(0)->getID();
    const DVDOID originalLeaf2 = f.folder(0)->getChildObj(1)->getID();
    const QByteArray block = ui.copyChild(original);
    ASSERT_FALSE(block.isEmpty());
    EXPECT_EQ(f.shelf->getNumChildren(), 2u); // a copy leaves the tree alone

    ASSERT_TRUE(ui.pasteChildArray({block, block}, f.shelf->getID(), QPointF(), 1));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(f.shelf->getNumChildren(), 4u);
    // Inserted at 1 and 2, before the second original folder.
    std::vector<DVDOID> seen = {original, originalLeaf2, f.outside};
    for (uint32_t pos : {1u, 2u}) {
        SCOPED_TRACE(pos);
        Tarnelobject* copy = f.shelf->getChildObj(pos);
        ASSERT_EQ(copy->getNumChildren(), 2u);
        Tarnelobject* leaf1 = copy->getChildObj(0);
        Tarnelobject* leaf2 = copy->getChildObj(1);
        for (const Tarnelobject* o : {copy, leaf1, leaf2}) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), o->getID()), 0) << std::hex << o->getID();
            EXPECT_EQ(f.project->getObjectByID(o->getID()), o);
            seen.push_back(o->getID());
        }
        EXPECT_EQ(ui.getSingleChoiceProperty(leaf1->getID(), "Target"), leaf2->getID());
        EXPECT_EQ(ui.getSingleChoiceProperty(leaf2->getID(), "Target"), f.outside);
        EXPECT_EQ(ui.getUInt32Property(leaf1->getID(), "Volume"), 10u);
    }
    EXPECT_EQ(f.shelf->getChildObj(3)->getID(), f.folder(3)->getID());
    // The original still links inside itself.
    EXPECT_EQ(ui.getSingleChoiceProperty(f.folder(0)->getChildObj(0)->getID(), "Target"), originalLeaf2);

    // One undo step, titled from the string table, takes both pastes back.
    ASSERT_TRUE(f.korrel->canUndo());
    EXPECT_EQ(f.korrel->undoActionName(), "Paste");
    f.korrel->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.shelf->getNumChildren(), 2u);
}

TEST(MethodsFromInterfaceLayerClipboard, CutRemovesTheChildAsOneUndoStepAndPasteBringsItBack)
{
    LinkedFixture f;
    MethodsFromInterfaceLayer ui(*f.project);
    const QString before = f.folder(1)->getChildObj(0)->getName();
    const QList<QByteArray> blocks =
        ui.cutChildren({f.folder(1)->getChildObj(1)->getID(), f.folder(1)->getChildObj(0)->getID()});
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(f.folder(1)->getNumChildren(), 0u);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.korrel->undoActionName(), "Cut");
    f.korrel->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.folder(1)->getNumChildren(), 2u);
    EXPECT_EQ(f.folder(1)->getChildObj(0)->getName(), before);

    // Pasted onto something that is no folder: refused.
    EXPECT_FALSE(ui.pasteChildArray({blocks[0]}, f.folder(0)->getChildObj(0)->getID(), QPointF(), 0xFFFFFFFFu));
    EXPECT_EQ(f.folder(0)->getChildObj(0)->getNumChildren(), 0u);
    // Damaged data and an empty list.
    {
        AssertionCapture log;
        EXPECT_FALSE(ui.pasteChildArray({QByteArray("not a block")}, f.folder(1)->getID(), QPointF(), 0));
    }
    EXPECT_TRUE(ui.pasteChildArray({}, f.folder(1)->getID(), QPointF(), 0));
    EXPECT_TRUE(ui.pasteChildArray({blocks[0]}, f.folder(1)->getID(), QPointF(), 0xFFFFFFFFu));
    EXPECT_EQ(f.folder(1)->getNumChildren(), 3u);
    // Nothing to copy.
    EXPECT_TRUE(ui.copyChild(f.shelf->getID()).isEmpty());
    EXPECT_TRUE(ui.copyChildren({0, f.shelf->getID()}).isEmpty());
}

TEST(MethodsFromInterfaceLayerClipboard, TheIdTableListsEachCopiedObjectOnce)
{
    DVDClipboard clipboard;
    clipboard.addOldOID(DVDMakeOID(1, 1, 5));
    clipboard.addOldOID(DVDMakeOID(1, 1, 5));
    clipboard.addOldOID(77); // no high word: not an object of a project
    ASSERT_EQ(clipboard.oldOIDs().size(), 1u);
    EXPECT_EQ(clipboard.translateJump(77), 77u);
    clipboard.setNewOID(DVDMakeOID(1, 1, 9), DVDMakeOID(1, 1, 5));
    EXPECT_EQ(clipboard.translateJump(DVDMakeOID(1, 1, 5)), DVDMakeOID(1, 1, 9));
}

} // namespace
