#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDPropertyCoding.h"
#include "DataObjectTestSupport.h"
#include "ModelTestSupport.h"
#include "PropertyArchiveSupport.h"
#include "Runtime/NotificationCenter.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// A list of targets that reads the project's objects by id.
class TargetList : public DVDChoiceList {
public:
    explicit TargetList(bool asset) : m_asset(asset) {}
    std::vector<DVDOID> ids{0};
    uint32_t getNumItems() const override { return uint32_t(ids.size()); }
    QString getPName(uint32_t i) const override { return i < ids.size() ? QString::number(ids[i]) : QString(); }
    QString getItemName(uint32_t i) const override { return getPName(i); }
    uint64_t getItemValue(uint32_t i) const override { return i < ids.size() ? ids[i] : 0; }
    bool isAssetList() const override { return m_asset; }
    bool isJumpList() const override { return !m_asset; }

private:
    bool m_asset;
};

struct AssignmentCounter {
    AssignmentCounter()
    {
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            nullptr, kDVDAssetAssignChangedNotification, nullptr, [this](const Platform::Notification&) { ++posts; });
    }
    ~AssignmentCounter() { token.reset(); }
    Platform::ObserverToken token;
    int posts = 0;
};

TEST(DVDConnectionProperty, FilesItselfUnderItsTarget)
{
    ProjectFixture f;
    auto owner = f.addItem("Button");
    auto target = f.addItem("Menu");
    auto list = std::make_shared<TargetList>(true);
    list->ids.push_back(target->getID());
    DVDConnectionList* connections = f.project->getDVDConnectionList();

    AssignmentCounter counter;
    auto c = DVDProperty::createDVDConnectionProperty(owner->getID(), 5, f.project.get(), true, "Jump", "Jump", list,
                                                      0, DVDConnectionProperty::kStandard);
    EXPECT_TRUE(c->isInConnectionList());
    ASSERT_EQ(connections->getUnconnected(owner->getID()).size(), 1u);
    EXPECT_EQ(counter.posts, 0);

    EXPECT_TRUE(c->setSelectedIndex(1));
    EXPECT_TRUE(connections->getUnconnected(owner->getID()).empty());
    ASSERT_EQ(connections->getConnectionsToTarget(target->getID()).size(), 1u);
    EXPECT_EQ(counter.posts, 1);

    EXPECT_TRUE(c->setSelectedValue(target->getID())); // its current target: nobody is told
    EXPECT_EQ(counter.posts, 1);

    f.project->setDuplicating(true);
    EXPECT_TRUE(c->setSelectedValue(0));
    f.project->setDuplicating(false);
    EXPECT_EQ(counter.posts, 1);
    EXPECT_EQ(connections->getUnconnected(owner->getID()).size(), 1u);

    c->cleanup();
    EXPECT_FALSE(connections->contains(c.get()));
    EXPECT_EQ(c->getProject(), nullptr);
}

TEST(DVDConnectionProperty, DeletedTargetLeavesNoDanglingLink)
{
    ProjectFixture f;
    auto owner = f.addItem("Button");
    auto sealed = f.addItem("Locked");
    auto folder = f.addItem("Folder");
    auto target = f.addItem("Menu", folder.get());
    auto list = std::make_shared<TargetList>(false);
    list->ids.push_back(target->getID());

    const uint32_t index = owner->addConnectionInspPropertyNr(84, target->getID(), list, 1);
    auto* c = dynamic_cast<DVDConnectionProperty*>(owner->getProperty(Tarnelobject::kInspectList, index));
    ASSERT_TRUE(c);
    // An owner that refuses the change message is reset directly.
    auto locked = DVDProperty::createDVDConnectionProperty(sealed->getID(), 0, f.project.get(), false, "Jump", "Jump",
                                                           list, target->getID());
    sealed->addProperty(Tarnelobject::kInspectList, locked);
    // A link inside the deleted subtree is not touched; it goes with its owner.
    const uint32_t inner = target->addConnectionInspPropertyNr(84, target->getID(), list, 1);
    auto* innerLink = dynamic_cast<DVDConnectionProperty*>(target->getProperty(Tarnelobject::kInspectList, inner));
    ASSERT_EQ(f.project->getDVDConnectionList()->getConnectionsToTarget(target->getID()).size(), 3u);

    const size_t before = f.recorder->seen.size();
    folder->deleteRecursive();
    EXPECT_EQ(c->getSelItemValue(), 0u);
    EXPECT_EQ(locked->getSelItemValue(), 0u);
    EXPECT_TRUE(f.project->getDVDConnectionList()->getConnectionsToTarget(target->getID()).empty());
    EXPECT_EQ(f.project->getDVDConnectionList()->getUnconnected(owner->getID()).size(), 1u);
    (void)innerLink;
    // The change went as a message, so undo can take it back.
    bool sawChange = false;
    for (size_t i = before; i < f.recorder->seen.size(); ++i)
        sawChange |= f.recorder->seen[i].type == eMESSAGE_CHANGE_PROPERTY_BY_ID &&
                     f.recorder->seen[i].target == owner->getID();
    EXPECT_TRUE(sawChange);
}

TEST(DVDConnectionProperty, ArchiveRegistersInTheReadingProject)
{
    ProjectFixture f;
    auto owner = f.addItem("Button");
    auto list = std::make_shared<TargetList>(false);
    list->ids.push_back(0x4242);
    auto c = DVDProperty::createDVDConnectionProperty(owner->getID(), 0, f.project.get(), true, "Jump", "Jump", list,
                                                      0x4242, DVDConnectionProperty::kAdvanced);
    DVDPropertyCoderContext context;
    context.project = f.project.get();
    DVDPropertyCoderScope scope(context);
    auto fresh = [&] {
        return DVDProperty::createDVDConnectionProperty(owner->getID(), 0, nullptr, true, "Jump", "Jump", list, 0);
    };
    auto back = std::dynamic_pointer_cast<DVDConnectionProperty>(PropertyArchiveSupport::roundTrip(c, fresh));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getConnectionType(), DVDConnectionProperty::kAdvanced);
    EXPECT_EQ(back->getSelectedItemValue(), 0x4242u);
    EXPECT_EQ(back->getProject(), f.project.get());
    EXPECT_EQ(f.project->getDVDConnectionList()->getConnectionsToTarget(0x4242).size(), 2u);
    // A clone is a plain dynamic choice and registers nowhere.
    auto copy = c->clone();
    EXPECT_FALSE(std::dynamic_pointer_cast<DVDConnectionProperty>(copy));
    EXPECT_EQ(f.project->getDVDConnectionList()->count(), 2u);
}

class RecordingGroups : public DVDGroupFolderP {
public:
    std::map<DVDOID, std::set<DVDOID>> members;
    std::set<DVDOID> groups;
    void updateGroup(DVDOID newGroup, DVDOID currGroup, DVDOID objectID) override
    {
        if (groups.count(currGroup) && currGroup != newGroup)
            members[currGroup].erase(objectID);
        if (groups.count(newGroup))
            members[newGroup].insert(objectID);
    }
    void removeObjectFromGroup(const DVDGroupProperty* p) override
    {
        members[p->getSelItemValue()].erase(p->getObjectID());
    }
};

TEST(DVDGroupProperty, MovesItsOwnerBetweenGroups)
{
    ProjectFixture f;
    RecordingGroups groups;
    groups.groups = {0xA, 0xB};
    groups.members[0xA] = {77};
    f.project->setDVDGroupArray(&groups);
    auto list = std::make_shared<TargetList>(false);
    list->ids = {0, 0xA, 0xB};
    auto g = DVDProperty::createDVDGroupProperty(77, 0, f.project.get(), true, "Group", "Group", list, 0xA);
    EXPECT_TRUE(g->setSelectedValue(0xB));
    EXPECT_EQ(groups.members[0xA], std::set<DVDOID>{});
    EXPECT_EQ(groups.members[0xB], std::set<DVDOID>{77});
    EXPECT_TRUE(g->setSelectedValue(0xC)); // names no group: only leaves B
    EXPECT_TRUE(groups.members[0xB].empty());
    EXPECT_TRUE(g->setSelectedNSString(QString::number(0xA)));
    EXPECT_EQ(groups.members[0xA], std::set<DVDOID>{77});
    g->cleanup();
    EXPECT_TRUE(groups.members[0xA].empty());
    f.project->setDVDGroupArray(nullptr);
}

TEST(DVDOIDArrayProperty, SetInInsertionOrder)
{
    auto a = DVDProperty::createOIDArrayProperty(1, 0, true, "OIDArray", "OIDArray", false, false, false);
    EXPECT_EQ(a->addItem(5), 0u);
    EXPECT_EQ(a->addItem(9), 1u);
    EXPECT_EQ(a->addItem(5), 0u);
    EXPECT_EQ(a->getNumItems(), 2u);
    EXPECT_EQ(a->removeItem(42), 0u);
    EXPECT_EQ(a->removeItemAtIndex(7), 0u);
    EXPECT_EQ(a->removeItem(5), 5u);
    EXPECT_EQ(a->getItem(0), 9u);
    EXPECT_EQ(a->getItem(1), 0u);
}

TEST(DVDChildProperty, EntryIsNeverChangedByMessageAndArchivesIds)
{
    auto c = DVDProperty::createDVDChildPropertyWithNSString(1, 3, true, "Menu 1", "Menu 1", "Menu 1", 3, 0x10005, 9);
    EXPECT_EQ(c->getPropertyType(), PROPERTYTYPE_CHILD);
    EXPECT_EQ(c->getPosInParentFolder(), 3u);
    EXPECT_FALSE(c->isPersistent());
    EXPECT_EQ(c->currentValueForMessage().toULongLong(), 0x10005u);
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 1);
    m->appendUInt32Value(3);
    m->appendNSStringValue("Other");
    auto r = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 1, 0);
    EXPECT_EQ(c->setValueByMessage(m.get(), r.get()), kDVDPropertyRefused);
    EXPECT_EQ(r->getCountValues(), 1);
    auto back = std::dynamic_pointer_cast<DVDChildProperty>(PropertyArchiveSupport::roundTrip(c, [] {
        return DVDProperty::createDVDChildPropertyWithNSString(0, 0, true, "x", "x", "", 0, 0, 0);
    }));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getChildObjectID(), 0x10005u);
    EXPECT_EQ(back->getClassID(), 9u);
    EXPECT_EQ(back->getNSStringValue(), "Menu 1");
}

} // namespace

namespace {

TEST(Tarnelobject, SelectedStateIsAYesNoChoice)
{
    ProjectFixture f;
    auto item = f.addItem("Item");
    const DVDProperty* state = item->getProperty(Tarnelobject::kInspectList, item->getSelectedId());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->getPersistenceNameNS(), "SelectedState");
    EXPECT_FALSE(state->isUndoable());
    EXPECT_TRUE(state->isPersistent());
    EXPECT_FALSE(item->isSelected());
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, 0, item->getID());
    m->appendNSStringValue("SelectedState");
    m->appendNSStringValue("1"); // the persistent name of "Yes"
    f.project->getDataDispatcher()->sendMessage(m.get());
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(state->getStringRepresentation(), "1");
    EXPECT_EQ(f.project->getChoiceList(0)->getDefaultListNr(), 0u);
    EXPECT_EQ(f.project->getChoiceList(129), nullptr);
}

} // namespace
