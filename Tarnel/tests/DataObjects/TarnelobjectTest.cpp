#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/DVDStringProperty.h"

#include "DataObjectTestSupport.h"
#include "PropertyArchiveSupport.h"
#include "ModelTestSupport.h"
#include "Runtime/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

DVDMessagePtr changeByName(const Tarnelobject& target, const QString& name, DVDOID source = 0)
{
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, source, target.getID());
    m->appendNSStringValue(name);
    return m;
}

// ---- Creation, names, status ----

TEST(Tarnelobject, InitialisationCreatesTheStandardPropertiesInOrder)
{
    ProjectFixture f;
    auto item = TestItem::make(f.project.get(), QString(), nullptr, true, true);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isRegistered());
    EXPECT_EQ(item->getName(), "1"); // a missing name
    EXPECT_EQ(item->getObjectStatus(), Tarnelobject::kStatusFree);
    EXPECT_FALSE(item->getIsBroadcastDisabled());
    EXPECT_TRUE(item->isValid());
    EXPECT_FALSE(item->isDirty());
    EXPECT_EQ(item->getNameId(), 0u);
    EXPECT_EQ(item->getProperty(0, 1)->getPersistenceNameNS(), "ObjectType");
    EXPECT_EQ(item->getProperty(0, 1)->getNSStringValue(), item->getClassName());
    EXPECT_EQ(item->getProperty(0, item->getSizeId())->getPropertyType(), PROPERTYTYPE_SIZE);
    EXPECT_EQ(item->getProperty(0, item->getDurationId())->getPropertyType(), PROPERTYTYPE_DURATION);
    EXPECT_EQ(item->getProperty(0, 0)->getObjectID(), item->getID());
    EXPECT_EQ(f.project->getObjectByID(item->getID()), item.get());

    auto plain = Tarnelobject::create(f.project.get(), "x", nullptr, false, false, false);
    EXPECT_EQ(plain->getMaxCountOfInspectProperties(), 3u); // Name, ObjectType, SelectedState
    EXPECT_EQ(plain->getSize(), 0u);
    EXPECT_EQ(plain->getRefName(), "Basisobject \"x\"");
    EXPECT_EQ(plain->getShortRelRefName(3), "x");
}

TEST(Tarnelobject, ClassIdentity)
{
    EXPECT_EQ(Tarnelobject::getClassIDofClassWithName("BasisobjectArray"), 27);
    EXPECT_EQ(Tarnelobject::getClassIDofClassWithName("basisobjectarray"), 0);
    EXPECT_EQ(Tarnelobject::getClassIDofClassWithName(""), 0);
    EXPECT_EQ(Tarnelobject::getClassIDofClassWithName("Basisobject"), 0); // 1 to 70 only
    EXPECT_EQ(Tarnelobject::getClassNameOfClassWithID(27), "BasisobjectArray");
}

TEST(Tarnelobject, UniqueNamesInsideFolders)
{
    struct Case {
        std::vector<QString> siblings;
        QString proposed;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{"Track 1", "Track 2"}, "Track 1", "Track 3"},
        {{"My Menu"}, "My Menu", "My Menu-2"},
        {{"My Menu", "My Menu-2"}, "My Menu", "My Menu-3"},
        {{"Menu 12"}, "Menu 12", "Menu-2"},
        {{"Track 1"}, "track 1", "track-2"}, // small folder: compared ignoring case
        {{"A", "B", "C", "D", "E", "Track 1"}, "track 1", "track 1"}, // large folder: exact names
        {{"12"}, "12", "12-2"},
        {{"Free"}, "Other", "Other"},
    };
    for (const Case& c : cases) {
        ProjectFixture f;
        auto folder = TestItem::makeFolder(f.project.get(), "Tracks", f.disk.get());
        f.disk->createAndAddChildProperty(folder);
        for (const QString& s : c.siblings) {
            f.project->setLoading(true); // stored exactly as given
            f.addItem(s, folder.get());
            f.project->setLoading(false);
        }
        auto item = f.addItem(c.proposed, folder.get());
        EXPECT_EQ(item->getName(), c.expected) << c.proposed.toStdString();
    }
}

TEST(Tarnelobject, NamesRepeatWhileLoadingOrUndoing)
{
    ProjectFixture f;
    f.addItem("Track 1");
    f.project->setUndoingOrRedoing(true);
    EXPECT_EQ(f.addItem("Track 1")->getName(), "Track 1");
    f.project->setUndoingOrRedoing(false);
    f.project->setLoading(true);
    EXPECT_EQ(f.addItem("Track 1")->getName(), "Track 1");
}

TEST(Tarnelobject, StatusPropagation)
{
    ProjectFixture f;
    auto loose = TestItem::makeFolder(f.project.get(), "loose");
    auto child = TestItem::make(f.project.get(), "c", loose.get());
    loose->createAndAddChildProperty(child);
    EXPECT_EQ(loose->getObjectStatus(), Tarnelobject::kStatusFree);
    EXPECT_EQ(child->getObjectStatus(), Tarnelobject::kStatusDetached);

    auto grand = TestItem::make(f.project.get(), "g", child.get());
    child->createAndAddChildProperty(grand);
    EXPECT_EQ(grand->getObjectStatus(), Tarnelobject::kStatusDetached);

    // Attaching the root attaches the subtree.
    f.disk->createAndAddChildProperty(loose);
    EXPECT_TRUE(loose->isAttached());
    EXPECT_TRUE(child->isAttached());
    EXPECT_TRUE(grand->isAttached());

    // Free makes descendants detached.
    loose->updateObjectStatus(Tarnelobject::kStatusFree);
    EXPECT_EQ(child->getObjectStatus(), Tarnelobject::kStatusDetached);
    EXPECT_EQ(grand->getObjectStatus(), Tarnelobject::kStatusDetached);
    // 3 under a free parent yields 2; asked again nothing changes.
    child->updateObjectStatus(Tarnelobject::kStatusAttached);
    EXPECT_EQ(child->getObjectStatus(), Tarnelobject::kStatusDetached);
}

TEST(Tarnelobject, BroadcastsOnlyFromAttachedObjectsThatMayBroadcast)
{
    ProjectFixture f;
    auto attached = f.addItem("a");
    auto other = f.addItem("b");
    auto loose = TestItem::make(f.project.get(), "loose");
    auto broadcast = [](const Tarnelobject& o) {
        return DVDMessage::createDVDMessage(eMESSAGE_CHILD_CHANGED, o.getID(), DVDMakeBroadcastOID(0, 3));
    };
    EXPECT_TRUE(attached->sendMessage(broadcast(*attached).get()));
    EXPECT_FALSE(loose->sendMessage(broadcast(*loose).get()));
    attached->disableBroadcastMessagesRecursive(true);
    EXPECT_FALSE(attached->sendMessage(broadcast(*attached).get()));
    attached->enableBroadcastMessagesRecursive(false);
    EXPECT_TRUE(attached->sendMessage(broadcast(*attached).get()));

    // A directed message from a free object is delivered.
    auto query = DVDMessage::createDVDMessage(eMESSAGE_IS_ARRAY, loose->getID(), other->getID());
    EXPECT_TRUE(loose->sendMessage(query.get()));
    EXPECT_EQ(query->getValueType(0), eDATATYPE_BOOLEAN);
}

// ---- Changes by message ----

TEST(Tarnelobject, ChangeByMessageReachesTheObjectAnswersAndNotifies)
{
    ProjectFixture f;
    auto item = f.addItem("Intro");
    // Inserting the item modified the disc; start from a clean tree.
    f.disk->clearAllDirtyFlags();
    f.recorder->seen.clear();
    const uint32_t idx = item->addUIntegerInspProperty("Level", "MyLevel", 5, 0, 100);
    ASSERT_NE(idx, Tarnelobject::kNotFound);
    DVDProperty* p = item->getProperty(0, idx);
    const QString pname = p->getPersistenceNameNS();

    std::vector<Platform::Notification> notes;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, QStringLiteral("VEZITrackPropertyChangedNotification"), nullptr,
        [&](const Platform::Notification& n) { notes.push_back(n); });

    auto m = changeByName(*item, pname);
    m->appendUInt32Value(250); // clamped to 100
    EXPECT_TRUE(f.project->getDataDispatcher()->sendMessage(m.get()));
    token.reset();

    EXPECT_EQ(p->currentValueForMessage().toUInt(), 100u);
    const auto answers = f.recorder->of(eMESSAGE_PROPERTY_CHANGED);
    ASSERT_EQ(answers.size(), 1u);
    const DVDMessage& a = *answers[0].message;
    EXPECT_EQ(a.getMessageSource(), item->getID());
    EXPECT_EQ(a.getCauseMessage(), m);
    ASSERT_EQ(a.getCountValues(), 3);
    EXPECT_EQ(a.getPropertyValue(0).get(), static_cast<DVDPropertyP*>(p));
    EXPECT_EQ(a.getUInt32Value(1), 5u);
    EXPECT_EQ(a.getUInt32Value(2), 100u);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(DVDMessageHelper::getSourceInNotification(notes[0]), item->getID());
    EXPECT_EQ(DVDMessageHelper::getUInt32Value(2, notes[0]), 100u);

    // The first modification of a clean tree is announced once.
    EXPECT_TRUE(item->isLocalDirty());
    EXPECT_TRUE(f.disk->isDirty());
    EXPECT_EQ(f.recorder->count(eMESSAGE_DIRTY_FLAG_CHANGED), 1u);
    auto again = changeByName(*item, pname);
    again->appendUInt32Value(7);
    f.project->getDataDispatcher()->sendMessage(again.get());
    EXPECT_EQ(f.recorder->count(eMESSAGE_DIRTY_FLAG_CHANGED), 1u);

    // The same value: result 0, nothing broadcast.
    const size_t before = f.recorder->count(eMESSAGE_PROPERTY_CHANGED);
    auto same = changeByName(*item, pname);
    same->appendUInt32Value(7);
    f.project->getDataDispatcher()->sendMessage(same.get());
    EXPECT_EQ(f.recorder->count(eMESSAGE_PROPERTY_CHANGED), before);
}

TEST(Tarnelobject, RefusedChangeAnswersTheSenderOnly)
{
    ProjectFixture f;
    auto item = f.addItem("Intro");
    auto sender = f.addItem("Sender");
    auto m = changeByName(*item, "ObjectType", sender->getID());
    m->appendNSStringValue("Hacked");
    f.project->getDataDispatcher()->sendMessage(m.get());
    EXPECT_EQ(item->getProperty(0, 1)->getNSStringValue(), item->getClassName());
    EXPECT_EQ(f.recorder->count(eMESSAGE_PROPERTY_CHANGED), 0u);
    const auto errors = f.recorder->of(eMESSAGE_PROPERTY_CHANGE_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].target, sender->getID());
    EXPECT_EQ(errors[0].message->getCountValues(), 1); // only the property
    EXPECT_FALSE(item->isDirty());
}

TEST(Tarnelobject, RenamingToASiblingsNameStoresTheUniqueVariant)
{
    ProjectFixture f;
    f.addItem("Track 1");
    f.addItem("Track 2");
    auto second = f.addItem("Intro");
    auto m = changeByName(*second, "Name");
    m->appendNSStringValue("Track 1");
    f.project->getDataDispatcher()->sendMessage(m.get());
    EXPECT_EQ(second->getName(), "Track 3");
    EXPECT_EQ(f.recorder->count(eMESSAGE_PROPERTY_CHANGED), 1u);
}

TEST(Tarnelobject, MalformedChangeMessagesChangeNothing)
{
    ProjectFixture f;
    auto item = f.addItem("Intro");
    const QString before = item->getName();
    auto single = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, item->getID());
    single->appendUInt32Value(0);
    EXPECT_TRUE(f.project->getDataDispatcher()->sendMessage(single.get()));
    auto wrongType = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, item->getID());
    wrongType->appendUInt64Value(0);
    wrongType->appendNSStringValue("Other");
    EXPECT_TRUE(f.project->getDataDispatcher()->sendMessage(wrongType.get()));
    auto unknown = changeByName(*item, "NoSuchProperty");
    unknown->appendNSStringValue("x");
    f.project->getDataDispatcher()->sendMessage(unknown.get());
    EXPECT_EQ(item->getName(), before);
    EXPECT_EQ(single->getCountValues(), 1);
    EXPECT_EQ(f.recorder->count(eMESSAGE_PROPERTY_CHANGED), 0u);
    EXPECT_EQ(f.recorder->count(eMESSAGE_PROPERTY_CHANGE_ERROR), 0u);

    // By index: value 0 the index, value 1 the new value.
    auto byId = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, item->getID());
    byId->appendUInt32Value(item->getNameId());
    byId->appendNSStringValue("Renamed");
    f.project->getDataDispatcher()->sendMessage(byId.get());
    EXPECT_EQ(item->getName(), "Renamed");
}

TEST(Tarnelobject, PropertyLookups)
{
    ProjectFixture f;
    auto item = f.addItem("Intro");
    EXPECT_EQ(item->getPropertyByNameNS(0, "Name"), item->getProperty(0, 0));
    EXPECT_EQ(item->getPropertyByNameNS(0, "NAME"), item->getProperty(0, 0)); // not a table name: compared ignoring case
    EXPECT_EQ(item->getPropertyByNameNS(0, QString()), nullptr);
    EXPECT_EQ(item->getPropertyByNameNS(7, "Name"), nullptr);
    EXPECT_EQ(item->findPropertyByNameNr(0, 0), Tarnelobject::kNotFound);
    EXPECT_EQ(item->findPropertyByNameNr(0, 564), Tarnelobject::kNotFound);
    EXPECT_EQ(item->findPropertyByNameNr(0, 101), 0u);
    EXPECT_EQ(item->findPropertyByNameNS(0, "objecttype"), 1u);
    EXPECT_EQ(item->addProperty(9, DVDProperty::createDVDUIntegerProperty(0, 0, true, "a", "a", 1)),
              Tarnelobject::kNotFound);
    auto ext = DVDProperty::createDVDStringPropertyWithNSString(0, 0, true, "MyKey", "MyKey", "v");
    ext->setExtended(true);
    EXPECT_EQ(item->addProperty(1, ext), 0u);
    EXPECT_EQ(item->getPropertyByNameNS(1, "mykey"), ext.get());
    EXPECT_EQ(ext->getObjectID(), item->getID());
}

TEST(Tarnelobject, ExtendedPropertiesByName)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    auto onlyName = DVDMessage::createDVDMessage(eMESSAGE_SET_EXTPROPERTY_BY_NAME, 0, item->getID());
    onlyName->appendNSStringValue("Layout");
    f.project->getDataDispatcher()->sendMessage(onlyName.get());
    EXPECT_EQ(onlyName->getUInt32Value(1), Tarnelobject::kNotFound);
    EXPECT_EQ(item->getExtendedProperties()->count(), 0u);

    auto create = DVDMessage::createDVDMessage(eMESSAGE_SET_EXTPROPERTY_BY_NAME, 0, item->getID());
    create->appendNSStringValue("Layout");
    create->appendNSDictionaryValue({{"x", 1}});
    create->appendBoolValue(false);
    f.project->getDataDispatcher()->sendMessage(create.get());
    EXPECT_EQ(create->getUInt32Value(3), 0u);
    DVDProperty* p = item->getProperty(1, 0);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->isUndoable());
    EXPECT_TRUE(p->isExtended());
    EXPECT_EQ(f.recorder->count(eMESSAGE_EXTPROPERTY_CHANGED), 0u); // creation is not broadcast

    auto change = DVDMessage::createDVDMessage(eMESSAGE_SET_EXTPROPERTY_BY_NAME, 0, item->getID());
    change->appendNSStringValue("layout"); // extended names compare ignoring case
    change->appendNSDictionaryValue({{"x", 2}});
    f.project->getDataDispatcher()->sendMessage(change.get());
    EXPECT_EQ(p->currentValueForMessage().toMap().value("x").toInt(), 2);
    EXPECT_EQ(f.recorder->count(eMESSAGE_EXTPROPERTY_CHANGED), 1u);
    EXPECT_FALSE(item->isDirty()); // extended changes leave the object clean
}

TEST(Tarnelobject, DirectQueries)
{
    ProjectFixture f;
    auto a = f.addItem("a");
    auto b = f.addItem("b");
    auto ask = [&](int32_t type, const Tarnelobject& to) {
        auto m = DVDMessage::createDVDMessage(type, 0, to.getID());
        return m;
    };
    auto find = ask(eMESSAGE_FIND_CHILD_BY_ID, *f.disk);
    find->appendUInt64Value(b->getID());
    f.project->getDataDispatcher()->sendMessage(find.get());
    EXPECT_EQ(find->getUInt32Value(1), 1u);
    auto sib = ask(eMESSAGE_NUM_AND_POS_OF_SIBLINGS, *b);
    f.project->getDataDispatcher()->sendMessage(sib.get());
    EXPECT_EQ(sib->getUInt32Value(0), 2u);
    EXPECT_EQ(sib->getUInt32Value(1), 1u);
    auto isArray = ask(eMESSAGE_IS_ARRAY, *f.disk);
    f.project->getDataDispatcher()->sendMessage(isArray.get());
    EXPECT_TRUE(isArray->getBoolValue(0));
    a->nextValidity = false;
    auto check = ask(651, *f.disk);
    f.project->getDataDispatcher()->sendMessage(check.get());
    EXPECT_TRUE(check->getBoolValue(0));
    EXPECT_FALSE(a->isValid());

    std::vector<DVDOID> ids;
    f.disk->collectOIDs(&ids);
    EXPECT_EQ(ids, (std::vector<DVDOID>{f.disk->getID(), a->getID(), b->getID()}));
    std::vector<DVDOID> except{a->getID()};
    ids.clear();
    f.disk->collectOIDs(&ids, &except);
    EXPECT_EQ(ids, (std::vector<DVDOID>{f.disk->getID(), b->getID()}));
}

// A subtree's ids come in pre-order; an object already in the list or among the exceptions is left
// out with everything below it, and ids already listed stay where they are.
TEST(Tarnelobject, CollectedIdsLeaveOutListedAndExceptedSubtrees)
{
    ProjectFixture f;
    auto a = f.addItem("a");
    auto a1 = f.addItem("a1", a.get());
    auto a2 = f.addItem("a2", a.get());
    auto a21 = f.addItem("a21", a2.get());
    auto b = f.addItem("b");
    auto b1 = f.addItem("b1", b.get());
    const DVDOID disk = f.disk->getID();

    struct Case {
        const char* what;
        std::vector<DVDOID> listed, except, expected;
    } cases[] = {
        {"whole tree", {}, {}, {disk, a->getID(), a1->getID(), a2->getID(), a21->getID(), b->getID(), b1->getID()}},
        {"excepted folder", {}, {a2->getID()}, {disk, a->getID(), a1->getID(), b->getID(), b1->getID()}},
        {"excepted leaf and root of another", {}, {a1->getID(), b->getID()}, {disk, a->getID(), a2->getID(), a21->getID()}},
        {"already listed", {77, a->getID()}, {}, {77, a->getID(), disk, b->getID(), b1->getID()}},
        {"excepted root", {5}, {disk}, {5}},
    };
    for (const Case& c : cases) {
        std::vector<DVDOID> ids = c.listed;
        f.disk->collectOIDs(&ids, &c.except);
        EXPECT_EQ(ids, c.expected) << c.what;
    }
    std::vector<DVDOID> ids;
    a2->collectOIDs(&ids);
    EXPECT_EQ(ids, (std::vector<DVDOID>{a2->getID(), a21->getID()}));
    f.disk->collectOIDs(nullptr); // nothing to fill: no effect
}

// ---- Validity and dirty state ----

TEST(Tarnelobject, ValidityAnnouncesOnlyChanges)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    const uint32_t projectCalls = f.project->validityChangeCount();
    item->setLocalValid(true);
    EXPECT_EQ(f.recorder->count(eMESSAGE_VALIDITY_CHANGED), 0u);
    EXPECT_EQ(f.project->validityChangeCount(), projectCalls);
    item->setLocalValid(false);
    const auto msgs = f.recorder->of(eMESSAGE_VALIDITY_CHANGED);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_FALSE(msgs[0].message->getBoolValue(0));
    EXPECT_EQ(f.project->validityChangeCount(), projectCalls + 1);

    // isLocalValid computes once; the recursive check skips valid children when asked to.
    auto other = f.addItem("b");
    EXPECT_TRUE(other->isLocalValid());
    EXPECT_TRUE(other->isLocalValid());
    EXPECT_EQ(other->validityChecks, 1);
    f.disk->checkValidityRecIfInvalid();
    EXPECT_EQ(other->validityChecks, 1);
    EXPECT_EQ(item->validityChecks, 1);
    f.disk->checkValidityRec();
    EXPECT_EQ(other->validityChecks, 2);
}

TEST(Tarnelobject, DirtyStateFollowsTheSubtree)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    f.disk->clearAllDirtyFlags(); // inserting the item modified the disc
    f.recorder->seen.clear();
    auto loose = TestItem::make(f.project.get(), "loose");
    loose->setDirty();
    EXPECT_FALSE(loose->isDirty());

    item->setDirty();
    item->setDirty();
    EXPECT_EQ(f.recorder->count(eMESSAGE_DIRTY_FLAG_CHANGED), 1u);
    // The parent's subtree is already dirty: marked, not announced.
    f.disk->setDirty();
    EXPECT_TRUE(f.disk->isLocalDirty());
    EXPECT_EQ(f.recorder->count(eMESSAGE_DIRTY_FLAG_CHANGED), 1u);
    f.disk->clearAllDirtyFlags();
    EXPECT_FALSE(f.disk->isDirty());
    EXPECT_FALSE(item->isDirty());
}

// ---- Size, duration and deferred recalculation ----

TEST(Tarnelobject, SizeChangesPropagateToTheParent)
{
    ProjectFixture f;
    auto a = f.addItem("a");
    auto b = f.addItem("b");
    f.recorder->seen.clear();
    a->setSize(100);
    b->setSize(50);
    EXPECT_EQ(f.disk->getSize(), 150u);
    EXPECT_EQ(f.recorder->count(eMESSAGE_PROPERTY_CHANGED), 4u); // a, disc, b, disc
    const size_t before = f.recorder->seen.size();
    a->setSize(100);
    EXPECT_EQ(f.recorder->seen.size(), before);

    a->setDuration(10);
    b->setDuration(5);
    EXPECT_EQ(f.disk->getDuration(), 15u);

    // While loading, parents are not recalculated on each change.
    f.project->setLoading(true);
    a->setSize(1);
    EXPECT_EQ(f.disk->getSize(), 150u);
    f.disk->recalcSizeRec();
    EXPECT_EQ(f.disk->getSize(), 51u);
}

TEST(Tarnelobject, DeferredRecalculationRunsOncePerTurn)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    Platform::EndOfTurnQueue::instance().drain();
    // One turn: many requests, then the end of the turn.
    for (int i = 0; i < 25; ++i) {
        item->recalcSizeAfterEventLoop();
        item->recalcDurationAfterEventLoop();
    }
    EXPECT_TRUE(item->isSizeRecalculationPending());
    EXPECT_EQ(item->sizeRecalcs, 0);
    int seenAfterRecalcOrder = -1; // later work of the same turn sees it done
    Platform::EndOfTurnQueue::instance().perform([&] { seenAfterRecalcOrder = item->sizeRecalcs; }, 2500);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(seenAfterRecalcOrder, 1);
    EXPECT_EQ(item->sizeRecalcs, 1);
    EXPECT_EQ(item->durationRecalcs, 1);
    EXPECT_FALSE(item->isSizeRecalculationPending());
    // The next turn asks again.
    item->recalcSizeAfterEventLoop();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(item->sizeRecalcs, 2);
}

TEST(Tarnelobject, NoDeferredWorkReachesAnUnregisteredObject)
{
    ProjectFixture f;
    auto item = TestItem::make(f.project.get(), "a");
    item->recalcSizeAfterEventLoop();
    std::weak_ptr<TestItem> weak = item;
    item->deleteRecursive();
    item->unRegister();
    item.reset();
    EXPECT_TRUE(weak.expired());
    Platform::EndOfTurnQueue::instance().drain(); // would touch freed memory if still queued
    SUCCEED();
}

// ---- Properties ----

TEST(DVDProperty, NamesAndNumbers)
{
    auto named = DVDProperty::createDVDStringPropertyWithNSString(1, 0, true, "Shown", "Name", "x");
    EXPECT_EQ(named->getPropertyNameNumber(), 101);
    EXPECT_EQ(named->getPersistenceNameNS(), "Name");
    EXPECT_EQ(named->getPropertyNameNS(), localizedPropertyName("Name"));
    auto extMade = std::make_shared<DVDProperty>(PROPERTYTYPE_DICTIONARY, 1, 0, true, "Shown", "Name", true, true, true);
    EXPECT_EQ(extMade->getPropertyNameNumber(), 0);
    EXPECT_EQ(extMade->getPropertyNameNS(), "Shown");
    EXPECT_EQ(extMade->getPersistenceNameNS(), "Name");
    auto anonymous = DVDProperty::createDVDUIntegerProperty(1, 0, true, QString(), QString(), 1);
    EXPECT_EQ(anonymous->getPersistenceNameNS(), "");
    auto custom = DVDProperty::createDVDUIntegerProperty(1, 0, true, "Disp", "NotInTable", 1);
    EXPECT_EQ(custom->getPersistenceNameNS(), "NotInTable");
    EXPECT_EQ(custom->getPropertyNameNS(), "Disp");
    EXPECT_TRUE(custom->isUndoable());
    EXPECT_TRUE(custom->isPersistent());
    EXPECT_FALSE(custom->isExtended());
    EXPECT_FALSE(custom->isCoalescAble());
}

TEST(DVDProperty, ChangeContract)
{
    auto p = DVDProperty::createDVDUIntegerProperty(1, 0, false, "a", "a", 3);
    auto msg = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 1);
    msg->appendUInt32Value(0);
    msg->appendUInt32Value(9);
    auto ret = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 1, 0);
    EXPECT_EQ(p->setValueByMessage(msg.get(), ret.get()), kDVDPropertyRefused);
    EXPECT_EQ(ret->getCountValues(), 1);

    p->setUserChangeable(true);
    {
        AssertionCapture capture;
        auto wrong = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 0, 1);
        wrong->appendUInt32Value(0);
        wrong->appendUInt32Value(9);
        EXPECT_EQ(p->setValueByMessage(wrong.get()), kDVDPropertyRefused);
        EXPECT_EQ(capture.count(), 1);
    }
    auto same = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 1);
    same->appendUInt32Value(0);
    same->appendUInt32Value(3);
    auto ret2 = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 1, 0);
    EXPECT_EQ(p->setValueByMessage(same.get(), ret2.get()), kDVDPropertyUnchanged);
    EXPECT_EQ(ret2->getCountValues(), 1);

    auto str = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 1);
    str->appendUInt32Value(0);
    str->appendNSStringValue("9");
    EXPECT_EQ(p->setValueByMessage(str.get()), kDVDPropertyRefused); // a value type the kind does not take
    auto none = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 1);
    none->appendUInt32Value(0);
    EXPECT_EQ(p->setValueByMessage(none.get()), kDVDPropertyUnchanged);

    // A property value of the same kind is taken; of another kind refused.
    auto carrier = std::static_pointer_cast<DVDUIntegerProperty>(p->clone());
    carrier->setValue(42);
    auto byProp = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 1);
    byProp->appendUInt32Value(0);
    byProp->appendPropertyValue(carrier);
    EXPECT_EQ(p->setValueByMessage(byProp.get()), kDVDPropertyChanged);
    EXPECT_EQ(p->getValue(), 42u);
    auto otherKind = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 1);
    otherKind->appendUInt32Value(0);
    otherKind->appendPropertyValue(DVDProperty::createDVDFloatProperty(1, 0, true, "f", "f", 1.f));
    EXPECT_EQ(p->setValueByMessage(otherKind.get()), kDVDPropertyRefused);
}

TEST(DVDProperty, IncomingNumbersSaturateAndClamp)
{
    struct Case {
        const char* what;
        std::function<void(DVDMessage&)> append;
        uint32_t expectedU32; // into an unsigned 32-bit property with bounds 10..1000
        int32_t expectedS32;  // into a signed 32-bit property with the full range
    };
    const std::vector<Case> cases = {
        {"negative", [](DVDMessage& m) { m.appendSInt32Value(-5); }, 10, -5},
        {"huge u64", [](DVDMessage& m) { m.appendUInt64Value(~0ull); }, 1000, INT32_MAX},
        {"huge negative s64", [](DVDMessage& m) { m.appendSInt64Value(INT64_MIN); }, 10, INT32_MIN},
        {"float", [](DVDMessage& m) { m.appendFloatValue(99.7f); }, 99, 99},
        {"bool is refused", [](DVDMessage& m) { m.appendBoolValue(true); }, 20, 20},
        {"u16", [](DVDMessage& m) { m.appendUInt16Value(500); }, 500, 500},
    };
    for (const Case& c : cases) {
        auto u = DVDProperty::createDVDUIntegerProperty(1, 0, true, "u", "u", 20, 10, 1000);
        auto s = DVDProperty::createDVDSIntegerProperty(1, 0, true, "s", "s", 20);
        for (DVDProperty* p : {static_cast<DVDProperty*>(u.get()), static_cast<DVDProperty*>(s.get())}) {
            auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 1);
            m->appendUInt32Value(0);
            c.append(*m);
            p->setValueByMessage(m.get());
        }
        EXPECT_EQ(u->getValue(), c.expectedU32) << c.what;
        EXPECT_EQ(s->getValue(), c.expectedS32) << c.what;
    }
}

TEST(DVDProperty, CloneKeepsValueAndDropsNumberedNames)
{
    auto p = DVDProperty::createDVDULIntegerProperty(5, 2, true, "Disp", "Name", 77, 10, 100);
    auto c = std::dynamic_pointer_cast<DVDULIntegerProperty>(p->clone());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getValue(), 77u);
    EXPECT_EQ(c->getMax(), 100u);
    EXPECT_EQ(c->getPropertyID(), 2u);
    EXPECT_EQ(c->getObjectID(), 5u);
    EXPECT_EQ(c->getPropertyNameNumber(), 0); // known by number: the copy carries no name
    EXPECT_EQ(c->getPersistenceNameNS(), "");
    AssertionCapture capture;
    DVDProperty base(0, 0, 0, false, QString(), QString());
    EXPECT_EQ(base.clone(), nullptr);
    EXPECT_EQ(capture.count(), 1);
}

TEST(DVDProperty, CoalescingLastsOneTurn)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    const uint32_t idx = item->addUIntegerInspPropertyNr(1, 0);
    DVDProperty* p = item->getProperty(0, idx);
    auto change = [&](uint32_t v) {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, item->getID());
        m->appendUInt32Value(idx);
        m->appendUInt32Value(v);
        f.project->getDataDispatcher()->sendMessage(m.get());
    };
    change(1);
    EXPECT_FALSE(p->isCoalescing()); // not coalescable
    p->setIsCoalescAble(true);
    change(2);
    EXPECT_TRUE(p->isCoalescing());
    change(3);
    EXPECT_TRUE(p->isCoalescing());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(p->isCoalescing());
}

// An owner's copy of a shareable property holds and archives exactly what the shared one does
// (the sharing mark is never archived); the kinds tied to other objects or read lazily are never
// shared.
TEST(DVDProperty, AnOwnCopyHoldsAndArchivesWhatTheSharedOneDoes)
{
    ProjectFixture f;
    auto item = f.addItem("look");
    struct Kind {
        const char* what;
        uint32_t index;
        bool shareable;
    };
    const std::vector<Kind> kinds = {
        {"unsigned number with bounds", item->addUIntegerInspPropertyNr(279, 7, 2, 90), true},
        {"signed number", item->addSIntegerInspPropertyNr(280, -3), true},
        {"size", item->getSizeId(), true},
        {"text", item->addTextInspPropertyNr(281, "words"), true},
        {"limited string", item->addStringInspPropertyNr(275, true, "short"), true},
        {"file name", item->addFilenameInspPropertyNr(282, "/a/b.bmp"), true},
        {"point", item->addPointInspPropertyNr(285, QPointF(0.25, 0.5)), true},
        {"rectangle", item->addRectInspPropertyNr(283, QRectF(1, 2, 3, 4)), true},
        {"font", item->addFontPropertyNr(284, "Helvetica", 28.0f), true},
        {"single choice", item->addSingleChoiceInspPropertyNrWithValue(286, 1, item->getChoiceList(0)), true},
        {"styled text without a format held (reading would make one)",
         item->addAttributedStringInspPropertyNr(277, true, "styled"), false},
        {"choice over a dynamic list", item->addDynSCInspPropertyNr(287, 0, item->getChoiceList(0)), false},
        {"object id array", item->addOIDArrayPropertyNr(288), false},
        {"dictionary", item->addDictionaryPropertyNr(289, QVariantMap{{"k", 1}}), false},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const std::shared_ptr<DVDProperty> p = item->getInspectProperties()->getItem(kind.index);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->canBeShared(), kind.shareable);
        if (!kind.shareable)
            continue;
        p->setIsCoalescAble(true);
        const QByteArray unshared = PropertyArchiveSupport::archive(p);
        p->markShared();
        EXPECT_EQ(PropertyArchiveSupport::archive(p), unshared);
        const std::shared_ptr<DVDProperty> own = p->copyForOwner(4242, kind.index);
        ASSERT_TRUE(own);
        EXPECT_FALSE(own->isShared());
        EXPECT_EQ(own->getObjectID(), 4242u);
        EXPECT_EQ(own->getPropertyID(), kind.index);
        EXPECT_EQ(own->getPropertyNameNumber(), p->getPropertyNameNumber());
        EXPECT_EQ(own->getStatus(), p->getStatus());
        EXPECT_TRUE(own->holdsTheSameAs(*p));
        EXPECT_TRUE(p->holdsTheSameAs(*own));
        EXPECT_EQ(PropertyArchiveSupport::archive(own), unshared);
        EXPECT_EQ(own->getDictValueRepresentation(), p->getDictValueRepresentation());
        p->clearSharedMark();
    }
    // Another value, other bounds or another kind hold something else.
    const auto* number = item->getProperty(0, kinds[0].index);
    const auto other = DVDProperty::createDVDUIntegerProperty(0, 0, true, QString(), getPropertyStringWithNumber(279), 7, 2, 91);
    EXPECT_FALSE(number->holdsTheSameAs(*other));
    EXPECT_FALSE(number->holdsTheSameAs(*item->getProperty(0, kinds[1].index)));
}

// Objects copied from one source by one plan hold the same property object for every value they
// hold alike; whatever path changes one of them in place gives that one its own copy first (owned
// by it, at its index), and the others keep the shared value.
TEST(Tarnelobject, ObjectsCopiedByOnePlanShareWhatTheyHoldAlikeUntilOneChanges)
{
    struct Path {
        const char* what;
        std::function<uint32_t(ProjectFixture&, Tarnelobject&)> change; // answers the index it changed
    };
    const QString fadeName = getPropertyStringWithNumber(279);
    const std::vector<Path> paths = {
        {"a change by message",
         [](ProjectFixture& f, Tarnelobject& o) {
             const uint32_t at = o.findPropertyByNameNr(0, 279);
             auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, o.getID());
             m->appendUInt32Value(at);
             m->appendUInt32Value(9);
             f.project->getDataDispatcher()->sendMessage(m.get());
             return at;
         }},
        {"a saved form read into it",
         [fadeName](ProjectFixture&, Tarnelobject& o) {
             const auto nine = DVDProperty::createDVDUIntegerProperty(0, 0, true, QString(), fadeName, 9);
             o.loadPropertiesFromDictionary(QVariantMap{{fadeName, nine->getDictValueRepresentation()}});
             return o.findPropertyByNameNr(0, 279);
         }},
        {"its size worked out",
         [](ProjectFixture&, Tarnelobject& o) {
             o.setSize(1234);
             return o.getSizeId();
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.what);
        ProjectFixture f;
        auto source = f.addItem("source");
        std::vector<std::shared_ptr<TestItem>> targets;
        for (int i = 0; i < 4; ++i) {
            auto made = i == 0 ? source : f.addItem("target");
            made->addUIntegerInspPropertyNr(279, 0);
            made->addPointInspPropertyNr(285, QPointF(0, 0));
            made->addStringInspPropertyNr(275, true, QString());
            if (i > 0)
                targets.push_back(made);
        }
        auto* fade = dynamic_cast<DVDUIntegerProperty*>(source->getPropertyByNameNr(0, 279));
        ASSERT_TRUE(fade);
        fade->setValue(7);
        Tarnelobject::CopyPlan plan;
        for (const auto& t : targets)
            source->copyPropertyValuesToObject(t.get(), 0, plan);
        const uint32_t fadeAt = targets[0]->findPropertyByNameNr(0, 279);
        for (const auto& t : targets) {
            EXPECT_EQ(t->getProperty(0, fadeAt)->currentValueForMessage().toUInt(), 7u);
            EXPECT_EQ(t->getProperty(0, fadeAt), targets[0]->getProperty(0, fadeAt));
            EXPECT_TRUE(t->getProperty(0, fadeAt)->isShared());
            EXPECT_EQ(t->getProperty(0, t->getSizeId()), targets[0]->getProperty(0, targets[0]->getSizeId()));
            // Each keeps its own name (names are unique in the folder); the source lends nothing.
            if (t != targets[0])
                EXPECT_NE(t->getProperty(0, t->getNameId()), targets[0]->getProperty(0, t->getNameId()));
            EXPECT_NE(t->getProperty(0, fadeAt), source->getProperty(0, fadeAt));
        }
        const QVariantMap firstBefore = targets[0]->saveToDictionary();

        Tarnelobject& changed = *targets[1];
        const uint32_t at = path.change(f, changed);
        const DVDProperty* own = changed.getProperty(0, at);
        ASSERT_NE(own, targets[0]->getProperty(0, at));
        EXPECT_FALSE(own->isShared());
        EXPECT_EQ(own->getObjectID(), changed.getID());
        EXPECT_EQ(own->getPropertyID(), at);
        EXPECT_NE(changed.saveToDictionary().value("Properties"), firstBefore.value("Properties"));
        EXPECT_EQ(targets[0]->saveToDictionary(), firstBefore);
        EXPECT_EQ(targets[2]->getProperty(0, at), targets[0]->getProperty(0, at));
        // The rest of the changed object stays shared.
        EXPECT_EQ(changed.getProperty(0, changed.findPropertyByNameNr(0, 285)),
                  targets[0]->getProperty(0, changed.findPropertyByNameNr(0, 285)));
    }
}

// A later target of a plan takes the first target's property in place of a change only where the
// change could do nothing else: it held before the copy what the first did, it is detached, nobody
// observes its values and its class changes by value alone. Every target ends as a plain copy
// leaves an object made the same way, and those that could not take the short way still hear the
// change.
TEST(Tarnelobject, LaterTargetsOfAPlanTakeTheFirstOnesChangesOnlyWhereTheChangeDoesNothingElse)
{
    ProjectFixture f;
    enum class Kind { alike, otherBounds, observed, attached, plainClass };
    // What a target heard of its changes (its value observers) and told the model (broadcasts).
    struct Heard {
        QStringList keys;
        size_t told = 0;
    };
    auto make = [&](Kind kind, bool shortWay, Heard& heard) {
        auto made = kind == Kind::attached ? f.addItem("target") : TestItem::make(f.project.get(), "target");
        made->byValueAlone = shortWay && kind != Kind::plainClass;
        // Made with a lower bound, a target's fade cannot take the source's value.
        if (kind == Kind::otherBounds)
            made->addUIntegerInspPropertyNr(279, 0, 0, 3);
        else
            made->addUIntegerInspPropertyNr(279, 0);
        made->addPointInspPropertyNr(285, QPointF(0, 0));
        made->addStringInspPropertyNr(275, true, QString());
        if (kind == Kind::observed)
            made->addValueObserver(&heard, QString(), [&heard](Tarnelobject&, const QString& key, bool prior) {
                if (!prior)
                    heard.keys << key;
            });
        return made;
    };
    Heard none;
    auto source = make(Kind::alike, false, none);
    const uint32_t fadeAt = source->findPropertyByNameNr(0, 279), offsetAt = source->findPropertyByNameNr(0, 285);
    dynamic_cast<DVDUIntegerProperty*>(source->getProperty(0, fadeAt))->setValue(7);
    dynamic_cast<DVDPointProperty*>(source->getProperty(0, offsetAt))->setPoint(QPointF(3, 4));

    const std::vector<Kind> kinds = {Kind::alike,    Kind::alike,    Kind::otherBounds,
                                     Kind::observed, Kind::attached, Kind::plainClass};
    // The same targets copied by one plan, with the short way and (as a reference) without it.
    struct Run {
        std::vector<std::shared_ptr<TestItem>> targets;
        std::vector<Heard> heard;
    };
    auto run = [&](bool shortWay) {
        Run r;
        r.heard.resize(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i)
            r.targets.push_back(make(kinds[i], shortWay, r.heard[i]));
        f.recorder->seen.clear();
        Tarnelobject::CopyPlan plan;
        for (const auto& t : r.targets)
            source->copyPropertyValuesToObject(t.get(), 0, plan);
        for (size_t i = 0; i < kinds.size(); ++i)
            for (const RecordedMessage& m : f.recorder->of(eMESSAGE_PROPERTY_CHANGED))
                r.heard[i].told += m.source == r.targets[i]->getID();
        return r;
    };
    const Run reference = run(false);
    const Run taken = run(true);
    auto propertiesOf = [](Tarnelobject& o) {
        QVariantMap properties = o.saveToDictionary().value("Properties").toMap();
        properties.remove(o.getProperty(0, o.getNameId())->getPersistenceNameNS());
        return properties;
    };
    // Each ends as it does without the short way, and heard and told as much.
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(propertiesOf(*taken.targets[i]), propertiesOf(*reference.targets[i]));
        EXPECT_EQ(taken.heard[i].keys, reference.heard[i].keys);
        EXPECT_EQ(taken.heard[i].told, reference.heard[i].told);
    }
    const auto& targets = taken.targets;
    EXPECT_TRUE(taken.heard[3].keys.contains(source->getProperty(0, fadeAt)->getPersistenceNameNS()));
    EXPECT_GE(taken.heard[4].told, 2u);
    EXPECT_TRUE(targets[4]->isDirty());
    // The alike ones hold the first's changed properties; the one of other bounds keeps its own fade.
    for (size_t i : {size_t(1), size_t(3), size_t(4), size_t(5)}) {
        EXPECT_EQ(targets[i]->getProperty(0, fadeAt), targets[0]->getProperty(0, fadeAt)) << i;
        EXPECT_EQ(targets[i]->getProperty(0, offsetAt), targets[0]->getProperty(0, offsetAt)) << i;
    }
    EXPECT_NE(targets[2]->getProperty(0, fadeAt), targets[0]->getProperty(0, fadeAt));
    EXPECT_EQ(targets[2]->getProperty(0, fadeAt)->currentValueForMessage().toUInt(), 3u);
    EXPECT_EQ(targets[2]->getProperty(0, offsetAt), targets[0]->getProperty(0, offsetAt));
    // A change made afterwards still gives the changed one its own copy.
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, targets[1]->getID());
    m->appendUInt32Value(fadeAt);
    m->appendUInt32Value(9);
    targets[1]->changeProperty(targets[1]->getProperty(0, fadeAt), m.get());
    EXPECT_EQ(targets[1]->getProperty(0, fadeAt)->currentValueForMessage().toUInt(), 9u);
    EXPECT_EQ(targets[0]->getProperty(0, fadeAt)->currentValueForMessage().toUInt(), 7u);
    for (const Run* r : {&reference, &taken})
        for (size_t i = 0; i < kinds.size(); ++i) {
            r->targets[i]->removeValueObservers(&r->heard[i]);
            r->targets[i]->deleteRecursive();
        }
}

// The last holder of a shared property changes it in place: no copy is left behind marked shared.
TEST(Tarnelobject, TheLastHolderOfASharedPropertyKeepsIt)
{
    ProjectFixture f;
    auto source = TestItem::make(f.project.get(), "source");
    auto a = TestItem::make(f.project.get(), "target");
    auto b = TestItem::make(f.project.get(), "target");
    Tarnelobject::CopyPlan plan;
    source->copyPropertyValuesToObject(a.get(), 0, plan);
    source->copyPropertyValuesToObject(b.get(), 0, plan);
    const uint32_t at = b->getSizeId();
    ASSERT_EQ(a->getProperty(0, at), b->getProperty(0, at));
    plan = {};
    a->deleteRecursive();
    a.reset();
    Platform::EndOfTurnQueue::instance().drain();
    f.recorder->seen.clear(); // the recorded messages hold the properties they carried
    const DVDProperty* held = b->getProperty(0, at);
    ASSERT_EQ(b->getInspectProperties()->getItem(at).use_count(), 1);
    EXPECT_TRUE(held->isShared());
    b->setSize(77);
    EXPECT_EQ(b->getProperty(0, at), held);
    EXPECT_FALSE(held->isShared());
    EXPECT_EQ(b->getSize(), 77u);
}

} // namespace

namespace {

DVDMessagePtr changeMessage(const std::function<void(DVDMessage&)>& append)
{
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, 1);
    m->appendUInt32Value(0);
    append(*m);
    return m;
}

TEST(DVDNumericKinds, SizeTextsAndRefusals)
{
    const std::vector<std::pair<uint64_t, QString>> texts = {
        {999, "999 Bytes"},       {1234, "1.2 kBytes"},       {10000, "10 kBytes"},
        {1999999, "1.9 MBytes"},  {10000000000ull, "10 GBytes"}, {0, "0 Bytes"},
    };
    for (const auto& [v, text] : texts)
        EXPECT_EQ(DVDProperty::createDVDSizeProperty(1, 0, true, "s", "s", v)->getNSStringValue(), text) << v;
    auto size = DVDProperty::createDVDSizeProperty(1, 0, true, "s", "s", 5);
    auto ret = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, 1, 0);
    EXPECT_EQ(size->setValueByMessage(changeMessage([](DVDMessage& m) { m.appendUInt64Value(9); }).get(), ret.get()),
              kDVDPropertyRefused);
    EXPECT_EQ(ret->getCountValues(), 1);
    EXPECT_EQ(size->getValue(), 5u);
}

TEST(DVDNumericKinds, FloatBoundsAndValueTypes)
{
    auto f = DVDProperty::createDVDFloatProperty(1, 0, true, "f", "f", 0.25f, 0.f, 1.f);
    EXPECT_EQ(f->setValueByMessage(changeMessage([](DVDMessage& m) { m.appendSInt32Value(-3); }).get()),
              kDVDPropertyChanged);
    EXPECT_EQ(f->getValue(), 0.f);
    EXPECT_EQ(f->setValueByMessage(changeMessage([](DVDMessage& m) { m.appendFloatValue(0.5f); }).get()),
              kDVDPropertyChanged);
    EXPECT_EQ(f->setValueByMessage(changeMessage([](DVDMessage& m) { m.appendFloatValue(0.5f); }).get()),
              kDVDPropertyUnchanged);
    EXPECT_EQ(f->setValueByMessage(changeMessage([](DVDMessage& m) { m.appendBoolValue(true); }).get()),
              kDVDPropertyRefused);
    auto unbounded = DVDProperty::createDVDFloatProperty(1, 0, true, "f", "f", 1e20f);
    EXPECT_EQ(unbounded->getValue(), 3.4e10f);
    EXPECT_EQ(unbounded->getMin(), -3.4e10f);
}

} // namespace
