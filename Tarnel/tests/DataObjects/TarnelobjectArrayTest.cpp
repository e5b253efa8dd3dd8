#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/Tools/DVDBitset.h"

#include "DataObjectTestSupport.h"
#include "FolderTestSupport.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr DVDOID kAllOnes = ~DVDOID(0);

// A fixture with a recorder beside the undo manager: a listener that forwards to both.
class TeeListener : public DVDMessageListener {
public:
    TeeListener(std::shared_ptr<DVDMessageListener> a, std::shared_ptr<DVDMessageListener> b)
        : m_a(std::move(a)), m_b(std::move(b))
    {
    }
    uint32_t checkMessage(DVDMessage* m) override
    {
        m_b->checkMessage(m);
        return m_a->checkMessage(m);
    }
    void messageReturn(DVDMessage* m, uint32_t v) override { m_a->messageReturn(m, v); }

private:
    std::shared_ptr<DVDMessageListener> m_a;
    std::shared_ptr<DVDMessageListener> m_b;
};

class RecordingFixture : public FolderFixture {
public:
    RecordingFixture(int folders = 2, int leaves = 3) : FolderFixture(folders, leaves)
    {
        recorder = std::make_shared<MessageRecorder>();
        auto undo = project->getDataDispatcher()->messageListener();
        project->getDataDispatcher()->setMessageListener(std::make_shared<TeeListener>(undo, recorder));
    }
    std::shared_ptr<MessageRecorder> recorder;
};

std::vector<QString> childNames(const Tarnelobject* folder)
{
    std::vector<QString> names;
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i)
        names.push_back(folder->getChildObj(i)->getName());
    return names;
}

TEST(TarnelobjectArray, ChildEntriesFollowTheChildren)
{
    FolderFixture f;
    TestFolder* folder = f.folder(0);
    ASSERT_EQ(folder->getNumChildren(), 3u);
    EXPECT_EQ(folder->getClassID(), eTarnelobjectArray_CLASSID);
    EXPECT_TRUE(folder->isArray());
    EXPECT_EQ(folder->getChildObjectType(), uint32_t(eDVDTrack_CLASSID));
    EXPECT_EQ(folder->getChildObjectName(), QStringLiteral("Leaf"));
    for (uint32_t i = 0; i < 3; ++i) {
        const DVDChildProperty* entry = folder->getChildProperty(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getPropertyType(), PROPERTYTYPE_CHILD);
        EXPECT_EQ(entry->getPropertyID(), i);
        EXPECT_EQ(entry->getObjectID(), folder->getID());
        EXPECT_EQ(entry->getChildObjectID(), folder->getChildObj(i)->getID());
        EXPECT_EQ(entry->getClassID(), uint32_t(eDVDTrack_CLASSID));
        EXPECT_EQ(entry->currentValueForMessage().toULongLong(), entry->getChildObjectID());
        EXPECT_FALSE(entry->isUndoable());
        EXPECT_FALSE(entry->isPersistent());
    }
    EXPECT_EQ(folder->getChildProperty(3), nullptr);
    EXPECT_EQ(folder->findChildByName("f1 LEAF 2"), 1u);
    EXPECT_EQ(folder->findChildByName("F1 Leaf 2", 1), Tarnelobject::kNotFound);
    EXPECT_EQ(folder->findChildByNameC("F1 Leaf 3"), 2u);
    EXPECT_EQ(folder->getChildObjByOID(folder->getChildObj(2)->getID()), folder->getChildObj(2));

    // Renaming a child by message renews its entry.
    auto rename = f.request(eMESSAGE_CHANGE_PROPERTY_BY_ID, folder->getChildObj(0));
    rename->appendUInt32Value(folder->getChildObj(0)->getNameId());
    rename->appendNSStringValue("Intro");
    f.send(rename);
    EXPECT_EQ(folder->getChildProperty(0)->getNSStringValue(), QStringLiteral("Intro"));

    // A change message never changes an entry.
    auto change = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, folder->getID());
    change->appendUInt32Value(0);
    change->appendNSStringValue("x");
    EXPECT_EQ(folder->getChildProperty(0)->setValueByMessage(change.get()), kDVDPropertyRefused);

    // The ancestry, root first.
    auto chain = DVDMessage::createDVDMessage(0, 0, 0);
    folder->getChildObj(0)->getAllParentIDsAndTypes(chain.get(), true, true);
    ASSERT_EQ(chain->getCountValues(), 6);
    EXPECT_EQ(chain->getUInt64Value(0), f.shelf->getID());
    EXPECT_EQ(chain->getUInt64Value(2), folder->getID());
    EXPECT_EQ(chain->getUInt32Value(5), uint32_t(eDVDTrack_CLASSID));
    std::vector<DVDOID> all;
    f.shelf->getAllChildrenRecursive(&all);
    EXPECT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0], folder->getID());
    EXPECT_EQ(all[1], folder->getChildObj(0)->getID());
}

TEST(TarnelobjectArray, InsertingPastTheEndAppends)
{
    RecordingFixture f;
    TestFolder* folder = f.folder(0);
    auto leaf = TestLeaf::make(f.project.get(), "Late", folder);
    EXPECT_EQ(folder->insertChild(leaf, 17), 3u);
    const auto added = f.recorder->of(eMESSAGE_CHILD_ADDED);
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(added[0].message->getCountValues(), 3);
    EXPECT_EQ(added[0].message->getUInt32Value(0), 3u);
    EXPECT_EQ(added[0].message->getUInt64Value(1), leaf->getID());
    EXPECT_EQ(std::dynamic_pointer_cast<DVDChildProperty>(added[0].message->getPropertyValue(2))->getChildObjectID(),
              leaf->getID());
    EXPECT_EQ(leaf->getObjectStatus(), Tarnelobject::kStatusAttached);
    EXPECT_EQ(folder->getSize(), 10u + 20u + 30u);

    // A name already in the folder is made unique.
    auto twin = TestLeaf::make(f.project.get(), "F1 Leaf 1", folder);
    folder->addCreatedChild(twin);
    EXPECT_NE(twin->getName().compare("F1 Leaf 1", Qt::CaseInsensitive), 0);
    EXPECT_EQ(folder->getChildProperty(4)->getNSStringValue(), twin->getName());
}

TEST(TarnelobjectArray, MovesWithinTheFolder)
{
    RecordingFixture f;
    TestFolder* folder = f.folder(0);
    const DVDOID first = folder->getChildObj(0)->getID();
    EXPECT_TRUE(folder->moveChildFrom(0, 2));
    EXPECT_EQ(folder->getChildObj(2)->getID(), first);
    EXPECT_EQ(folder->getChildProperty(1)->getPropertyID(), 1u);
    EXPECT_EQ(folder->getChildProperty(2)->getChildObjectID(), first);
    const auto moved = f.recorder->of(eMESSAGE_CHILD_MOVED);
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(moved[0].message->getCountValues(), 4);
    EXPECT_EQ(moved[0].message->getUInt32Value(0), 0u);
    EXPECT_EQ(moved[0].message->getUInt32Value(1), 2u);
    EXPECT_EQ(moved[0].message->getUInt64Value(2), first);

    struct Case {
        uint32_t from, to;
    };
    for (const Case c : {Case{1, 1}, Case{3, 0}, Case{0, 3}, Case{Tarnelobject::kNotFound, 0}}) {
        EXPECT_FALSE(folder->moveChildFrom(c.from, c.to)) << c.from << "->" << c.to;
    }
    EXPECT_EQ(f.recorder->count(eMESSAGE_CHILD_MOVED), 1u);
}

TEST(TarnelobjectArray, MoveIntoAnotherFolderKeepsTheChild)
{
    RecordingFixture f;
    TestFolder* source = f.folder(0);
    TestFolder* dest = f.folder(1);
    Tarnelobject* leaf = source->getChildObj(1);
    const DVDOID oid = leaf->getID();
    const std::vector<QString> before = childNames(dest);

    EXPECT_TRUE(source->moveChildFromPos(1, 0, dest));
    EXPECT_EQ(dest->getChildObj(0), leaf);
    EXPECT_EQ(leaf->getID(), oid);
    EXPECT_EQ(leaf->getParent(), dest);
    EXPECT_EQ(leaf->getObjectStatus(), Tarnelobject::kStatusAttached);
    EXPECT_EQ(dest->getChildProperty(0)->getObjectID(), dest->getID());
    EXPECT_EQ(source->getNumChildren(), 2u);
    EXPECT_EQ(dest->getNumChildren(), 4u);
    EXPECT_EQ(source->getSize(), 10u + 30u);
    EXPECT_EQ(dest->getSize(), 60u + 20u);

    ASSERT_EQ(f.recorder->count(eMESSAGE_CHILD_MOVED), 1u);
    EXPECT_EQ(f.recorder->count(eMESSAGE_CHILD_ADDED), 0u);
    EXPECT_EQ(f.recorder->count(eMESSAGE_CHILD_DELETED), 0u);
    const auto moved = f.recorder->of(eMESSAGE_CHILD_MOVED)[0];
    EXPECT_EQ(moved.source, source->getID());
    ASSERT_EQ(moved.message->getCountValues(), 5);
    EXPECT_EQ(moved.message->getUInt32Value(0), 1u);
    EXPECT_EQ(moved.message->getUInt32Value(1), 0u);
    EXPECT_EQ(moved.message->getUInt64Value(2), dest->getID());
    EXPECT_EQ(moved.message->getUInt64Value(3), oid);

    // Undo takes it back to where it was, redo moves it again.
    f.korrel->undo();
    EXPECT_EQ(source->getChildObj(1), leaf);
    EXPECT_EQ(childNames(dest), before);
    f.korrel->redo();
    EXPECT_EQ(dest->getChildObj(0), leaf);

    EXPECT_FALSE(source->moveChildFromPos(Tarnelobject::kNotFound, 0, dest));
    EXPECT_FALSE(source->moveChildFromPos(7, 0, dest));
    EXPECT_FALSE(source->moveChildFromPos(0, 0, leaf)); // not a folder
}

TEST(TarnelobjectArray, RemovalArchivesTheChildAndUndoBringsItBack)
{
    RecordingFixture f;
    TestFolder* folder = f.folder(0);
    const QString before = dumpTree(f.shelf.get());
    EXPECT_TRUE(folder->removeChildAtPos(9)); // nothing there: nothing changes
    EXPECT_EQ(dumpTree(f.shelf.get()), before);

    const DVDOID oid = folder->getChildObj(1)->getID();
    auto del = f.request(eMESSAGE_DELETE_CHILD, folder);
    del->appendUInt64Value(oid);
    f.send(del);
    ASSERT_EQ(del->getCountValues(), 2);
    EXPECT_TRUE(del->getBoolValue(1));
    EXPECT_EQ(folder->getNumChildren(), 2u);
    EXPECT_EQ(f.project->getObjectByID(oid), nullptr);
    const auto deleted = f.recorder->of(eMESSAGE_CHILD_DELETED);
    ASSERT_EQ(deleted.size(), 1u);
    ASSERT_EQ(deleted[0].message->getCountValues(), 4);
    EXPECT_EQ(deleted[0].message->getUInt32Value(0), 1u);
    EXPECT_EQ(deleted[0].message->getUInt64Value(1), oid);
    EXPECT_FALSE(deleted[0].message->getNSDataValue(3).isEmpty());

    f.korrel->undo();
    EXPECT_EQ(dumpTree(f.shelf.get()), before);
    EXPECT_NE(f.project->getObjectByID(oid), nullptr);
    f.korrel->redo();
    EXPECT_EQ(folder->getNumChildren(), 2u);
    EXPECT_EQ(f.project->getObjectByID(oid), nullptr);
}

TEST(TarnelobjectArray, RequestsWithoutAUsableChildDoNothing)
{
    RecordingFixture f;
    TestFolder* folder = f.folder(0);
    const QString before = dumpTree(f.shelf.get());
    std::vector<DVDMessagePtr> requests;
    for (int32_t type : {eMESSAGE_DELETE_CHILD, eMESSAGE_DELETE_CHILD_FOR_UNDO, eMESSAGE_DELETE_CHILD_WITH_REFERENCE}) {
        auto allOnes = f.request(type, folder);
        allOnes->appendUInt64Value(kAllOnes);
        requests.push_back(allOnes);
        auto wrongType = f.request(type, folder);
        wrongType->appendNSStringValue("F1 Leaf 1");
        requests.push_back(wrongType);
        requests.push_back(f.request(type, folder)); // no value
    }
    auto move = f.request(eMESSAGE_MOVE_CHILD, folder);
    move->appendUInt32Value(0);
    move->appendUInt32Value(1);
    move->appendNSStringValue("not a folder id");
    requests.push_back(move);
    auto insert = f.request(eMESSAGE_INSERT_CHILD_WITHDATA, folder);
    insert->appendUInt32Value(0);
    requests.push_back(insert);
    for (const auto& r : requests) {
        const uint16_t count = r->getCountValues();
        f.send(r);
        EXPECT_EQ(r->getCountValues(), count) << r->getMessageType();
    }
    EXPECT_EQ(dumpTree(f.shelf.get()), before);
}

// The folder's kept set of names answers as a fresh reading of the folder would, after every kind
// of change to a name or to the folder's children, and adding children one by one reads the folder
// only once.
TEST(TarnelobjectArray, KeptNamesAnswerAsAFreshReadingAfterEveryChange)
{
    FolderFixture f(2, 8); // more than five children: the folders answer from a set of names
    TestFolder* folder = f.folder(0);
    TestFolder* other = f.folder(1);
    auto add = [&](TestFolder* into) {
        f.send(f.request(eMESSAGE_ADD_CHILD, into));
        return into->getChildObj(into->getNumChildren() - 1);
    };
    auto rename = [&](Tarnelobject* o, const QString& name) {
        auto m = f.request(eMESSAGE_CHANGE_PROPERTY_BY_ID, o);
        m->appendUInt32Value(o->getNameId());
        m->appendNSStringValue(name);
        f.send(m);
    };
    auto leafNamed = [](const Tarnelobject* in, const QString& name) {
        for (uint32_t i = 0; i < in->getNumChildren(); ++i)
            if (in->getChildObj(i)->getName() == name)
                return in->getChildObj(i);
        return static_cast<Tarnelobject*>(nullptr);
    };
    // Each name asked for by a new leaf of the folder and by one of its children, from the kept
    // set and from a fresh reading; then a leaf added, whose name must be the reading's.
    auto check = [&](const char* step, TestFolder* in, bool addAfter = true) {
        SCOPED_TRACE(step);
        auto probe = TestLeaf::make(f.project.get(), "Probe", in);
        Tarnelobject* child = in->getChildObj(0);
        QStringList asked{"Leaf 1", "Leaf 3", "leaf 3", "LEAF 1", "Leaf-2", "Renamed", "renamed", "Moved", "F1 Leaf 2",
                          "F2 Leaf 2", "", child->getName()};
        for (uint32_t i = 0; i < in->getNumChildren(); ++i)
            asked << in->getChildObj(i)->getName();
        for (const QString& name : asked) {
            EXPECT_EQ(probe->getValidNameFromName(name).toStdString(),
                      probe->getValidNameFromNameByReading(name).toStdString())
                << name.toStdString();
            EXPECT_EQ(child->getValidNameFromName(name).toStdString(),
                      child->getValidNameFromNameByReading(name).toStdString())
                << name.toStdString();
        }
        if (!addAfter)
            return;
        const QString expected = probe->getValidNameFromNameByReading(QStringLiteral("Leaf 1"));
        EXPECT_EQ(add(in)->getName().toStdString(), expected.toStdString());
    };

    check("the folder as made", folder);
    check("after an addition", folder);

    rename(folder->getChildObj(8), QStringLiteral("Renamed"));
    check("a child renamed by message", folder);
    rename(folder->getChildObj(2), QStringLiteral("Leaf 3"));
    check("a child renamed to a numbered name", folder);
    folder->getChildObj(3)->setName(QStringLiteral("Leaf 4"));
    check("a child renamed by its setter", folder);
    static_cast<DVDTextProperty*>(folder->getChildObj(4)->getProperty(Tarnelobject::kInspectList,
                                                                      folder->getChildObj(4)->getNameId()))
        ->setWithStringRepresentation(QStringLiteral("\"Leaf 5\""));
    check("a name read into its property", folder);

    f.korrel->undo(); // the last addition
    check("an addition undone", folder, false);
    f.korrel->redo();
    check("an addition redone", folder, false);
    f.korrel->undo(); // two additions
    f.korrel->undo();
    check("two additions undone", folder);
    f.korrel->undo(); // the addition just made and the rename before the setter's
    f.korrel->undo();
    check("a rename undone", folder);

    Tarnelobject* moving = leafNamed(other, QStringLiteral("F2 Leaf 2"));
    ASSERT_NE(moving, nullptr);
    rename(moving, QStringLiteral("Leaf 6"));
    ASSERT_TRUE(other->moveChildFromPos(other->findChild(moving), 0, folder));
    check("a child moved in from another folder", folder);
    check("the other folder", other);
    ASSERT_TRUE(folder->moveChildFromPos(folder->findChild(leafNamed(folder, QStringLiteral("Leaf 3"))), 0, other));
    check("a child moved out to another folder", folder);
    ASSERT_TRUE(folder->moveChildFrom(0, 4));
    check("a child moved within the folder", folder);

    auto del = f.request(eMESSAGE_DELETE_CHILD, folder);
    del->appendUInt64Value(leafNamed(folder, QStringLiteral("Leaf 4"))->getID());
    f.send(del);
    check("a child deleted", folder);
    f.korrel->undo();
    check("a deletion undone", folder);

    // A folder read back from its archive, as the open reads the project.
    const QByteArray data = DVDArchiver::archivedDataWithRootObject(folder, false);
    auto read = std::dynamic_pointer_cast<TestFolder>(DVDUnarchiver::unarchiveObjectWithData(data, f.project.get()));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getNumChildren(), folder->getNumChildren());
    read->setParent(f.shelf.get());
    f.shelf->addCreatedChild(read);
    check("a folder read from its archive", read.get());
    check("after an addition to it", read.get());

    // Plain additions, one by one, add the new name alone: once the set has caught up with the
    // changes above (a first addition reads the folder), the folder is not read again.
    add(folder);
    const uint64_t readings = folder->keptChildNames(false)->readings();
    for (int i = 0; i < 10; ++i) {
        auto probe = TestLeaf::make(f.project.get(), "Probe", folder);
        const QString expected = probe->getValidNameFromNameByReading(QStringLiteral("Leaf 1"));
        EXPECT_EQ(add(folder)->getName().toStdString(), expected.toStdString());
    }
    EXPECT_EQ(folder->keptChildNames(false)->readings(), readings);
}

// A project whose connection list holds one link property.
class LinkProject : public DVDProject {
public:
    std::vector<std::shared_ptr<DVDProperty>> getAllConnectionsWithTargets(const std::vector<DVDOID>& targets,
                                                                           const std::vector<DVDOID>& except) const override
    {
        std::vector<std::shared_ptr<DVDProperty>> out;
        for (const auto& link : links) {
            const DVDOID target = link->currentValueForMessage().toULongLong();
            const bool inside = std::find(except.begin(), except.end(), link->getObjectID()) != except.end();
            if (!inside && std::find(targets.begin(), targets.end(), target) != targets.end())
                out.push_back(link);
        }
        return out;
    }
    std::vector<std::shared_ptr<DVDProperty>> links;
};

TEST(TarnelobjectArray, DeletingClearsLinksIntoTheSubtreeOnly)
{
    registerTestArchiveClasses();
    auto project = std::make_shared<LinkProject>();
    project->buildDispatchersWithProjectBase(DVDProject::getNextProjID());
    auto shelf = TestFolder::make(project.get(), "Shelf", nullptr, eTarnelobjectArray_CLASSID);
    project->setDVDDisk(shelf);
    auto folder = TestFolder::make(project.get(), "Folder", shelf.get(), eDVDTrack_CLASSID);
    shelf->addCreatedChild(folder);
    auto a = TestLeaf::make(project.get(), "A", folder.get());
    auto b = TestLeaf::make(project.get(), "B", folder.get());
    folder->addCreatedChild(a);
    folder->addCreatedChild(b);
    // A links to B; B links to itself (a link inside the deleted subtree).
    const uint32_t aLink = a->addULIntegerInspProperty("Link", "Link", b->getID(), 0, kAllOnes);
    const uint32_t bLink = b->addULIntegerInspProperty("Link", "Link", b->getID(), 0, kAllOnes);
    project->links = {a->getInspectProperties()->getItem(aLink), b->getInspectProperties()->getItem(bLink)};
    const DVDOID bID = b->getID();
    auto korrel = project->getUndoManager()->getKorrelUndoManager();
    Platform::EndOfTurnQueue::instance().drain();
    korrel->removeAllActions();

    EXPECT_TRUE(b->areYouReferenced());
    EXPECT_FALSE(a->areYouReferenced());
    EXPECT_EQ(folder->getAllYourAndChildsReferences().size(), 0u); // both links lie inside the folder
    EXPECT_EQ(shelf->getAllYourAndChildsReferences().size(), 0u);

    // Request 212 leaves the link alone.
    auto forUndo = DVDMessage::createDVDMessage(eMESSAGE_DELETE_CHILD_FOR_UNDO, 0, folder->getID());
    forUndo->appendUInt32Value(1);
    project->getDataDispatcher()->sendMessage(forUndo.get());
    EXPECT_EQ(folder->getNumChildren(), 1u);
    EXPECT_EQ(a->getProperty(0, aLink)->currentValueForMessage().toULongLong(), bID);
    Platform::EndOfTurnQueue::instance().drain();
    korrel->undo();
    ASSERT_EQ(folder->getNumChildren(), 2u);
    Tarnelobject* back = folder->getChildObj(1);
    EXPECT_EQ(back->getID(), bID);

    // Request 203 clears it through a change of its own, undone with the deletion.
    auto del = DVDMessage::createDVDMessage(eMESSAGE_DELETE_CHILD, 0, folder->getID());
    del->appendUInt32Value(1);
    project->links = {a->getInspectProperties()->getItem(aLink),
                      back->getInspectProperties()->getItem(bLink)};
    project->getDataDispatcher()->sendMessage(del.get());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(a->getProperty(0, aLink)->currentValueForMessage().toULongLong(), 0u);
    EXPECT_EQ(folder->getNumChildren(), 1u);
    korrel->undo();
    EXPECT_EQ(a->getProperty(0, aLink)->currentValueForMessage().toULongLong(), bID);
    ASSERT_EQ(folder->getNumChildren(), 2u);
    Platform::EndOfTurnQueue::instance().drain();
}

TEST(TarnelobjectArray, DuplicateMakesANewSubtreeAtTheEnd)
{
    RecordingFixture f;
    TestFolder* folder = f.folder(0);
    Tarnelobject* leaf = folder->getChildObj(0);
    auto volume = f.request(eMESSAGE_CHANGE_PROPERTY_BY_ID, leaf);
    volume->appendUInt32Value(kLeafVolume);
    volume->appendUInt32Value(777);
    f.send(volume);

    auto dup = f.request(eMESSAGE_COPY_OBJECT_TO_ARRAY, leaf);
    dup->appendUInt64Value(folder->getID());
    f.send(dup);
    ASSERT_EQ(dup->getCountValues(), 2);
    ASSERT_EQ(folder->getNumChildren(), 4u);
    Tarnelobject* copy = folder->getChildObj(3);
    EXPECT_EQ(dup->getUInt64Value(1), copy->getID());
    EXPECT_NE(copy->getID(), leaf->getID());
    EXPECT_EQ(copy->getName(), QStringLiteral("F1 Leaf-2"));
    EXPECT_EQ(copy->getProperty(0, kLeafVolume)->currentValueForMessage().toUInt(), 777u);
    EXPECT_EQ(f.recorder->count(eMESSAGE_CHILD_ADDED), 1u);

    // A folder copies its whole subtree, with new ids everywhere.
    auto dupFolder = f.request(eMESSAGE_COPY_OBJECT_TO_ARRAY, folder);
    dupFolder->appendUInt64Value(f.shelf->getID());
    f.send(dupFolder);
    ASSERT_EQ(f.shelf->getNumChildren(), 3u);
    Tarnelobject* folderCopy = f.shelf->getChildObj(2);
    ASSERT_EQ(folderCopy->getNumChildren(), 4u);
    std::vector<DVDOID> original, copied;
    folder->getAllChildrenRecursive(&original);
    folderCopy->getAllChildrenRecursive(&copied);
    for (DVDOID id : copied)
        EXPECT_EQ(std::find(original.begin(), original.end(), id), original.end());
    EXPECT_EQ(childNames(folderCopy), childNames(folder));
    EXPECT_EQ(folderCopy->getChildObj(0)->getProperty(0, kLeafVolume)->currentValueForMessage().toUInt(), 777u);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < folderCopy->getNumChildren(); ++i)
        sum += folderCopy->getChildObj(i)->getSize();
    EXPECT_EQ(folderCopy->getSize(), sum);
    EXPECT_EQ(folderCopy->getObjectStatus(), Tarnelobject::kStatusAttached);
    EXPECT_EQ(folderCopy->getChildObj(3)->getObjectStatus(), Tarnelobject::kStatusAttached);
    // Only the insertion of the copy was announced.
    EXPECT_EQ(f.recorder->count(eMESSAGE_CHILD_ADDED), 2u);

    // Only folders take duplicates.
    EXPECT_EQ(leaf->duplicateToArray(folder->getChildObj(1)), nullptr);
}

TEST(TarnelobjectArray, CopyingValuesByRecursion)
{
    FolderFixture f;
    TestFolder* a = f.folder(0);
    TestFolder* b = f.folder(1);
    auto setVolume = [&](Tarnelobject* o, uint32_t v) {
        auto m = f.request(eMESSAGE_CHANGE_PROPERTY_BY_ID, o);
        m->appendUInt32Value(kLeafVolume);
        m->appendUInt32Value(v);
        f.send(m);
    };
    auto volume = [](const Tarnelobject* o) { return o->getProperty(0, kLeafVolume)->currentValueForMessage().toUInt(); };
    setVolume(a->getChildObj(0), 500);
    a->copyPropertyValuesToObject(b, 1);
    EXPECT_EQ(volume(b->getChildObj(0)), 10u);
    EXPECT_EQ(b->getName(), QStringLiteral("Folder 2")); // the name is made unique again

    auto all = f.request(eMESSAGE_COPYPROPERTIES_ALL_RECURSIV, a);
    all->appendUInt64Value(b->getID());
    f.send(all);
    EXPECT_EQ(volume(b->getChildObj(0)), 500u);
    f.korrel->undo();
    EXPECT_EQ(volume(b->getChildObj(0)), 10u);
}

TEST(TarnelobjectArray, NamesSelectionAndSums)
{
    FolderFixture f(1, 3);
    TestFolder* folder = f.folder(0);
    Tarnelobject* first = folder->getChildObj(0);
    EXPECT_TRUE(folder->validateName("F1 Leaf 1", first));
    EXPECT_FALSE(folder->validateName("f1 leaf 2", first));
    EXPECT_TRUE(folder->validateName("Other", first));
    const auto names = folder->validationNamesAndOmitChild(first);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->size(), 2);

    auto empty = TestFolder::make(f.project.get(), "Empty", nullptr, eDVDTrack_CLASSID);
    EXPECT_TRUE(empty->hasAtLeastNSelectedChildren(0));
    EXPECT_FALSE(folder->hasAtLeastNSelectedChildren(1));
    EXPECT_EQ(folder->numSelectedChildren(), 0u);
    EXPECT_EQ(folder->getBitsetOfSelectedChildren()->getLastSetBit(), DVDBitset().getLastSetBit());

    EXPECT_EQ(folder->getSize(), 60u);
    EXPECT_EQ(folder->getDuration(), 120u);
    EXPECT_EQ(f.shelf->getSize(), 60u);
    static_cast<TestLeaf*>(first)->setSize(1000, true);
    EXPECT_EQ(folder->getSize(), 1050u);
    EXPECT_EQ(f.shelf->getSize(), 1050u);
}

TEST(TarnelobjectArray, OptimizedMultiDeleteRecalculatesOnce)
{
    FolderFixture f(1, 3);
    TestFolder* folder = f.folder(0);
    AssertionCapture log;
    {
        OptimizedMultiDelete optimizer(f.project.get(), folder);
        EXPECT_EQ(OptimizedMultiDelete::theOptimizer(), &optimizer);
        folder->removeChildAtPos(0);
        folder->removeChildAtPos(0);
        EXPECT_EQ(folder->getSize(), 60u); // not yet
        EXPECT_EQ(log.count(), 0);
        OptimizedMultiDelete second(f.project.get(), folder);
        EXPECT_EQ(log.count(), 1);
        EXPECT_TRUE(log.mentions("DataObjects/TarnelobjectArray"));
        EXPECT_EQ(OptimizedMultiDelete::theOptimizer(), &second);
    }
    EXPECT_EQ(OptimizedMultiDelete::theOptimizer(), nullptr);
    EXPECT_EQ(folder->getSize(), 30u);
}

TEST(TarnelobjectArray, CreateThenAddAndTheBaseFolderMakesNothing)
{
    FolderFixture f;
    TestFolder* folder = f.folder(0);
    auto create = f.request(eMESSAGE_CREATE_CHILD, folder);
    f.project->getDataDispatcher()->sendMessage(create.get());
    ASSERT_EQ(create->getCountValues(), 1);
    const DVDOID oid = create->getUInt64Value(0);
    EXPECT_EQ(folder->getNumChildren(), 3u);
    auto add = f.request(eMESSAGE_ADD_CREATED_CHILD, folder);
    add->appendUInt64Value(oid);
    f.send(add);
    ASSERT_EQ(add->getCountValues(), 2);
    EXPECT_EQ(add->getUInt32Value(1), 3u);
    EXPECT_EQ(folder->getChildObj(3)->getID(), oid);

    auto plain = std::make_shared<TarnelobjectArray>();
    ASSERT_TRUE(plain->init(f.project.get(), "Plain", nullptr, eDVDTrack_CLASSID, "Leaf", false, true));
    AssertionCapture log;
    EXPECT_EQ(plain->addChild(nullptr), kAllOnes);
    EXPECT_EQ(log.count(), 1);
}

TEST(TarnelobjectArray, ReadersCreateNamedChildrenWithoutInserting)
{
    FolderFixture f;
    TestFolder* folder = f.folder(0);
    auto recorder = std::make_shared<MessageRecorder>();
    f.project->getDataDispatcher()->setMessageListener(recorder);
    // The saved name is taken as it stands, even where it repeats a sibling's.
    auto named = folder->createChildOfClass(QStringLiteral("Track"), QStringLiteral("F1 Leaf 1"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->getName(), "F1 Leaf 1");
    EXPECT_EQ(folder->getNumChildren(), 3u);
    EXPECT_TRUE(recorder->seen.empty());
    auto unnamed = folder->createChildOfClass(QStringLiteral("Track"), QStringLiteral("MPEG"), QString());
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->getName(), "Leaf 1");
    f.project->getDataDispatcher()->setMessageListener(f.project->getUndoManager()->shared_from_this());
    // A plain object makes no children, and saves every property.
    auto* leaf = folder->getChildObj(0);
    EXPECT_EQ(leaf->createChildOfClass(QStringLiteral("Track")), nullptr);
    for (uint32_t i = 0; i < leaf->getMaxCountOfInspectProperties(); ++i)
        EXPECT_FALSE(leaf->skipProperty(leaf->getProperty(0, i)));
}

} // namespace
