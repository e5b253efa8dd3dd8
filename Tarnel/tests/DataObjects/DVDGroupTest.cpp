// Groups and view infos: membership follows the view infos' group properties.
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDGroup.h"
#include "DataObjects/DVDGroupArray.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDObjectChoiceLists.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DVDViewInfo.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ModelTestSupport.h"
#include "Runtime/MainThread.h"

#include <gtest/gtest.h>

namespace {

// A disc holding a group folder and tiles (objects that carry a view info).
class GroupDisc : public Tarnelobject {
public:
    int32_t getClassID() const override { return eDVDDisk_CLASSID; }
};
class Tile : public Tarnelobject {
public:
    int32_t getClassID() const override { return eDVDMenu_CLASSID; }
};

struct GroupFixture {
    GroupFixture()
    {
        project = DVDProject::createProject();
        project->setChoiceList(DVDViewInfo::kGroupChoiceListNr, std::make_shared<DVDGroupCL>(project.get()));
        disk = std::make_shared<GroupDisc>();
        disk->init(project.get(), "Disc", nullptr, false, false);
        project->setDVDDisk(disk);
        auto folder = DVDGroupArray::createGroupFolder(project.get(), "Groups", disk.get());
        disk->createAndAddChildProperty(folder);
        groups = folder.get();
    }
    ~GroupFixture() { Platform::EndOfTurnQueue::instance().drain(); }

    Tile* addTile(const QString& name)
    {
        auto t = std::make_shared<Tile>();
        t->init(project.get(), name, disk.get(), true, false);
        DVDViewInfo::addViewInfoTo(*t);
        disk->createAndAddChildProperty(t);
        return t.get();
    }
    DVDGroup* addGroup()
    {
        const DVDOID id = groups->addChild(nullptr);
        return groups->groupWithID(id);
    }
    static std::vector<DVDOID> members(const DVDGroup* g)
    {
        std::vector<DVDOID> out;
        const auto* list = dynamic_cast<const DVDOIDArrayProperty*>(
            g->getPropertyByNameNr(Tarnelobject::kInspectList, DVDGroup::kOIDArrayNr));
        for (uint32_t i = 0; list && i < list->getNumItems(); ++i)
            out.push_back(list->getItem(i));
        return out;
    }

    std::shared_ptr<DVDProject> project;
    std::shared_ptr<GroupDisc> disk;
    DVDGroupArray* groups = nullptr;
};

} // namespace

TEST(DVDViewInfo, StartsUnsetAtItsInitialValues)
{
    GroupFixture f;
    Tile* tile = f.addTile("Menu 1");
    DVDViewInfo* info = DVDGroup::viewInfoOf(tile);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getName(), QStringLiteral("ViewInfo"));
    EXPECT_EQ(info->getViewScreenPosition(), QPointF(-1, -1));
    EXPECT_EQ(info->getViewSize(), QPointF(0, 0));
    EXPECT_EQ(info->getViewColor(), 0u);
    EXPECT_EQ(info->getViewGroup(), nullptr);
    EXPECT_EQ(info->getViewThumbframeTime(), 0u);
    EXPECT_EQ(info->getViewAttentionLevel(), 0u);
    EXPECT_FALSE(info->isViewInfoSet());
    EXPECT_FALSE(info->hasSize());
    info->setViewImage(QVariant(42));
    EXPECT_FALSE(info->getViewImage().isValid());

    // Every setter is a change message: the values arrive and the undo manager sees them.
    info->setViewScreenPositionWithPoint(QPointF(10, 20));
    info->setViewSize(QPointF(160, 90));
    info->setViewColor(0xFF8800);
    info->setViewThumbframeTime(27000000);
    info->setViewAttentionLevel(2);
    info->markViewInfoSet();
    EXPECT_EQ(info->getViewScreenPosition(), QPointF(10, 20));
    EXPECT_EQ(info->getViewSize(), QPointF(160, 90));
    EXPECT_EQ(info->getViewColor(), 0xFF8800u);
    EXPECT_EQ(info->getViewThumbframeTime(), 27000000u);
    EXPECT_EQ(info->getViewAttentionLevel(), 2u);
    EXPECT_TRUE(info->isViewInfoSet());
}

TEST(DVDGroup, MembersFollowTheGroupProperty)
{
    GroupFixture f;
    Tile* one = f.addTile("Menu 1");
    Tile* two = f.addTile("Menu 2");
    DVDGroup* a = f.addGroup();
    DVDGroup* b = f.addGroup();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getName(), DVDGroup::defaultGroupName());
    EXPECT_NE(b->getName(), a->getName()); // names stay distinct in the folder
    ASSERT_NE(a->getViewInfo(), nullptr);
    const DVDOID info1 = DVDGroup::viewInfoOf(one)->getID();
    const DVDOID info2 = DVDGroup::viewInfoOf(two)->getID();

    a->addObjectToWithObject(one);
    a->addObjectToWithObject(two);
    EXPECT_EQ(GroupFixture::members(a), (std::vector<DVDOID>{info1, info2}));
    EXPECT_EQ(a->getNumObjects(), 2u);
    EXPECT_EQ(a->getObjectWithGroupObjectIndex(0), DVDGroup::viewInfoOf(one)); // the view info, not the tile
    EXPECT_EQ(a->getObjectWithGroupObjectIndex(5), nullptr);
    EXPECT_TRUE(DVDGroup::viewInfoOf(one)->isViewInfoSet());
    EXPECT_EQ(DVDGroup::viewInfoOf(one)->getViewGroup(), a);

    // The same group again changes nothing.
    a->addObjectToWithObject(one);
    EXPECT_EQ(a->getNumObjects(), 2u);

    // Moving: out of A, appended to B, both counts follow.
    b->addObjectToWithObject(one);
    EXPECT_EQ(GroupFixture::members(a), std::vector<DVDOID>{info2});
    EXPECT_EQ(GroupFixture::members(b), std::vector<DVDOID>{info1});
    EXPECT_EQ(a->getNumObjects(), 1u);
    EXPECT_EQ(b->getNumObjects(), 1u);

    // Removing from a group that is not the object's leaves it where it is.
    a->removeObjectFromWithGroupObject(one);
    EXPECT_EQ(GroupFixture::members(b), std::vector<DVDOID>{info1});
    b->removeObjectFromWithGroupObject(one);
    EXPECT_TRUE(GroupFixture::members(b).empty());
    EXPECT_EQ(b->getNumObjects(), 0u);
    EXPECT_EQ(DVDGroup::viewInfoOf(one)->getViewGroupID(), 0u);

    // A group id that names no group: the member leaves its group and joins none.
    MethodsFromInterfaceLayer(*f.project).setUInt64Property(info2, getPropertyStringWithNumber(DVDViewInfo::kGroupNr),
                                                           0x1234);
    EXPECT_TRUE(GroupFixture::members(a).empty());
}

TEST(DVDGroup, CountChangesAreUndoableAndADeletedTileLeaves)
{
    GroupFixture f;
    Tile* one = f.addTile("Menu 1");
    DVDGroup* a = f.addGroup();
    Platform::EndOfTurnQueue::instance().drain();
    KorrelUndoManager* undo = f.project->getUndoManager()->getKorrelUndoManager();
    ASSERT_TRUE(undo);
    Platform::EndOfTurnQueue::instance().drain();
    undo->removeAllActions();
    const DVDOID info = DVDGroup::viewInfoOf(one)->getID();
    a->addObjectToWithObject(one);
    EXPECT_EQ(a->getNumObjects(), 1u);
    Platform::EndOfTurnQueue::instance().drain();

    // Undone, the count and the list go back together; redone, they come again.
    ASSERT_TRUE(undo->canUndo());
    while (undo->canUndo()) {
        undo->undo();
        Platform::EndOfTurnQueue::instance().drain();
    }
    EXPECT_EQ(a->getNumObjects(), 0u);
    EXPECT_TRUE(GroupFixture::members(a).empty());
    EXPECT_EQ(DVDGroup::viewInfoOf(one)->getViewGroupID(), 0u);
    ASSERT_TRUE(undo->canRedo());
    while (undo->canRedo()) {
        undo->redo();
        Platform::EndOfTurnQueue::instance().drain();
    }
    EXPECT_EQ(a->getNumObjects(), 1u);
    EXPECT_EQ(GroupFixture::members(a), std::vector<DVDOID>{info});

    // The tile goes away: its group property is cleaned up and the member leaves.
    const uint32_t pos = f.disk->findChild(one);
    f.disk->getChildObj(pos)->deleteRecursive();
    EXPECT_TRUE(GroupFixture::members(a).empty());
    EXPECT_EQ(a->getNumObjects(), 0u);
}

TEST(DVDGroup, SavedAndArchivedGroupsKeepTheirParts)
{
    GroupFixture f;
    Tile* one = f.addTile("Menu 1");
    DVDGroup* a = f.addGroup();
    a->setName("Intro");
    a->addObjectToWithObject(one);

    // The member list is not stored; the view info's group is, by name.
    const QVariantMap saved = f.disk->saveToDictionary();
    const QVariantMap groupDict = saved["Sub"].toMap()["Groups"].toMap()["Children"].toList().value(0).toMap();
    EXPECT_FALSE(groupDict["Properties"].toMap().contains("OIDArray"));
    EXPECT_TRUE(groupDict["Sub"].toMap().contains("ViewInfo"));
    const QVariantMap tileInfo = saved["Sub"].toMap()["Menu 1"].toMap()["Sub"].toMap()["ViewInfo"].toMap();
    EXPECT_TRUE(tileInfo["Properties"].toMap()["ViewInfoGroup"].toString().contains("Intro"));

    // An undo archive of the group comes back with its view info and properties found again.
    DVDRegisterModelArchiveClasses();
    DVDRegisterGroupArchiveClasses();
    const QByteArray data = DVDArchiver::archivedDataWithRootObject(a, false);
    auto copy = std::dynamic_pointer_cast<DVDGroup>(DVDUnarchiver::unarchiveObjectWithData(data, f.project.get()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getViewInfo(), nullptr);
    EXPECT_EQ(copy->getViewInfo()->getName(), QStringLiteral("ViewInfo"));
    copy->addObjectToGroup(77);
    EXPECT_EQ(GroupFixture::members(copy.get()), std::vector<DVDOID>{77});
    copy->deleteRecursive();
}
