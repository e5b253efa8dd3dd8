// The project root: ids and the open-project list, complex changes and their undo groups, the
// validity refresh, the dirty announcements, installing and releasing discs, notifications, and
// the connection queries on top of the connection list.
#include "DataObjectTestSupport.h"
#include "DiscTestSupport.h"
#include "ModelTestSupport.h"

#include "CoreUtils/PMR/PMR.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"
#include "support/RecordingAssertionHandler.h"

#include <algorithm>

namespace {
size_t timesListed(const DVDProject* project)
{
    const auto open = DVDProject::openProjects();
    return size_t(std::count(open.begin(), open.end(), project));
}
} // namespace

TEST(DVDProject, IdsFollowTheProjectNumberAndEachOpenProjectIsListedOnce)
{
    auto first = DVDProject::createProject();
    auto second = DVDProject::createProject();
    const DVDOID base = first->getOIDBase();
    EXPECT_EQ(DVDOIDGroupPart(base), 1u);
    EXPECT_EQ(DVDOIDSerial(base), 0u);
    EXPECT_EQ(first->getID(), base + 1);
    EXPECT_EQ(DVDOIDProjectPart(second->getOIDBase()), DVDOIDProjectPart(base) + 1);
    EXPECT_EQ(second->getID(), second->getOIDBase() + 1);
    EXPECT_EQ(first->fileFormatVersion(), 203u);
    EXPECT_EQ(first->getStateFlags(), 0u);
    EXPECT_EQ(first->getUndoManager()->getKorrelUndoManager()->undoCount(), 0u);

    EXPECT_EQ(timesListed(first.get()), 1u);
    EXPECT_EQ(timesListed(second.get()), 1u);
    const DVDProject* gone = first.get();
    first.reset();
    EXPECT_EQ(timesListed(gone), 0u);
    EXPECT_EQ(timesListed(second.get()), 1u);
    Platform::EndOfTurnQueue::instance().drain();
}

// A project's tear-down goes to the "DataObjects" instrument while measuring, and nowhere otherwise.
TEST(DVDProject, TearDownIsMeasuredWhileMeasuring)
{
    for (const bool measuring : {false, true}) {
        SCOPED_TRACE(measuring);
        const QVariantMap parameters{{QStringLiteral("enable"), measuring ? QStringLiteral("YES") : QStringLiteral("NO")},
                                     {QStringLiteral("defaultInstrument"), QStringLiteral("Console")}};
        pmrInit(&parameters);
        QStringList figures;
        {
            AssertionCapture log;
            DVDProject::createProject().reset();
            for (const QString& line : log.lines())
                if (line.startsWith(QStringLiteral("DataObjects\tProject Deallocation")))
                    figures << line.section(u'\t', 1, 1) + u'|' + line.section(u'\t', -1);
        }
        const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
        pmrInit(&off);
        if (!measuring) {
            EXPECT_TRUE(figures.isEmpty()) << figures.join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(figures, (QStringList{QStringLiteral("Project Deallocation Time|(Seconds)"),
                                        QStringLiteral("Project Deallocation Memory Delta (Resident)|(Bytes)"),
                                        QStringLiteral("Project Deallocation Memory Delta (Virtual)|(Bytes)")}));
    }
}

TEST(DVDProject, ComplexChangesCloseTheirGroupsAtTheEndOfTheTurnUnlessTheUndoManagerResets)
{
    ProjectFixture f;
    KorrelUndoManager* undo = f.project->getUndoManager()->getKorrelUndoManager();
    Platform::EndOfTurnQueue::instance().drain();
    f.project->beginComplexChange();
    f.project->beginComplexChange(f.disk->getID());
    EXPECT_EQ(undo->groupingLevel(), 2);
    const auto announced = f.recorder->of(eMESSAGE_START_COMPLEX_CHANGE);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].source, f.project->getID());
    EXPECT_EQ(announced[0].target, DVDMakeBroadcastOID(0, kDVDModelBroadcastGroupMask));
    EXPECT_EQ(announced[0].message->getCountValues(), 0u);
    EXPECT_EQ(announced[1].message->getUInt64Value(0), f.disk->getID());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(undo->groupingLevel(), 0);

    // A reset in the same turn discards the groups; their ends must not close later groups.
    f.project->beginComplexChange();
    f.project->beginComplexChange();
    f.project->getUndoManager()->reset();
    undo->beginUndoGrouping(); // a group of the caller's own
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(undo->groupingLevel(), 1);
    undo->endUndoGrouping();
}

TEST(DVDProject, ManyValidityChangesInOneTurnRefreshOnce)
{
    ProjectFixture f;
    Platform::EndOfTurnQueue::instance().drain();
    const int before = f.disk->validityChecks;
    f.project->refreshValidity();
    const int perRefresh = f.disk->validityChecks - before;
    ASSERT_GT(perRefresh, 0);
    for (int i = 0; i < 3; ++i)
        f.project->validityChanged();
    EXPECT_EQ(f.disk->validityChecks, before + perRefresh); // nothing before the turn ends
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.disk->validityChecks, before + 2 * perRefresh);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.disk->validityChecks, before + 2 * perRefresh);
}

TEST(DVDProject, DirtyStateIsBroadcastOncePerChangeAndAnsweredOnRequest)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    f.project->clearDirtyFlag();
    f.recorder->seen.clear();
    auto broadcasts = [&] {
        std::vector<bool> values;
        for (const auto& r : f.recorder->of(eMESSAGE_DIRTY_FLAG_CHANGED))
            if (r.source == f.project->getID())
                values.push_back(r.message->getBoolValue(0));
        return values;
    };
    auto tellProject = [&](bool dirty) {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_DIRTY_FLAG_CHANGED, item->getID(), f.project->getID());
        m->appendBoolValue(dirty);
        f.project->getDataDispatcher()->sendMessage(m.get());
    };
    item->setDirty(); // the tree tells the project
    EXPECT_TRUE(f.project->isDirty());
    EXPECT_EQ(broadcasts(), std::vector<bool>{true});
    tellProject(true); // the same state again
    tellProject(false); // not the project's state
    EXPECT_EQ(broadcasts(), std::vector<bool>{true});

    auto ask = DVDMessage::createDVDMessage(eMESSAGE_IS_DIRTY, 0, f.project->getID());
    f.project->getDataDispatcher()->sendMessage(ask.get());
    ASSERT_EQ(ask->getValueType(0), eDATATYPE_BOOLEAN);
    EXPECT_TRUE(ask->getBoolValue(0));

    // The tree becomes clean: the project announces it once.
    f.disk->clearAllDirtyFlags();
    tellProject(false);
    tellProject(false);
    EXPECT_EQ(broadcasts(), (std::vector<bool>{true, false}));
}

TEST(DVDProject, InstallingADiscReleasesTheOldTreeWhole)
{
    DiscFixture f;
    auto recorder = std::make_shared<MessageRecorder>();
    const auto undoListener = f.project->getDataDispatcher()->messageListener();
    f.project->getDataDispatcher()->setMessageListener(recorder);
    const DVDOID oldDisk = f.disk->getID();
    const DVDOID oldLanguage = f.disk->getDVDLanguageArray()->getChildObj(0)->getID();
    f.project->setSavedFlag(true);

    auto replacement = DVDDisk::createDVDDiskNoLanguage(f.project.get(), "Loaded");
    f.project->setDisk(nullptr); // nothing happens
    EXPECT_EQ(f.project->getDisk(), f.disk);
    f.project->setDisk(replacement);
    EXPECT_EQ(f.project->getDisk(), replacement.get());
    EXPECT_TRUE(replacement->isAttached());
    EXPECT_FALSE(f.project->getSavedFlag());
    EXPECT_FALSE(f.project->isDirty());
    EXPECT_EQ(f.project->getChildDiskProperty()->getChildObjectID(), replacement->getID());
    EXPECT_EQ(f.project->getObjectByID(oldDisk), nullptr);
    EXPECT_EQ(f.project->getObjectByID(oldLanguage), nullptr);
    const auto closed = recorder->of(eMESSAGE_PROJECT_CLOSED);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].message->getUInt64Value(0), f.project->getID());
    f.project->getDataDispatcher()->setMessageListener(undoListener);

    // Renaming the disc renames the project's link to it.
    MethodsFromInterfaceLayer(*f.project).setPropertyName(replacement->getID(), "Renamed");
    EXPECT_EQ(f.project->getChildDiskProperty()->getNSStringValue(), "Renamed");
}

TEST(DVDProject, LifeCycleNotificationsAndTheTemplateFlag)
{
    DiscFixture f;
    QStringList heard;
    QVariantMap didLoadInfo;
    Platform::ObserverGroup observers(&heard);
    for (const QString& name : {DVDProjectWillLoadNotification, DVDProjectDidLoadNotification,
                                DVDProjectWillCloseNotification, DVDProjectDidCloseNotification})
        observers.add(name, f.project.get(), [&](const Platform::Notification& n) {
            heard << n.name;
            if (n.name == DVDProjectDidLoadNotification)
                didLoadInfo = n.userInfo;
        });
    f.project->willLoad();
    f.project->didLoad();
    f.project->willClose();
    f.project->didClose();
    observers.clear();
    EXPECT_EQ(heard, (QStringList{"DVDProjectWillLoad", "DVDProjectDidLoad", "DVDProjectWillClose", "DVDProjectDidClose"}));
    EXPECT_EQ(didLoadInfo.value("DVDStandardVersionKey").toInt(), f.disk->getDVDStandardVersion());

    f.project->setApplyingTemplate(true);
    EXPECT_TRUE(f.project->isApplyingTemplate());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(f.project->isApplyingTemplate());
}

// ---- Connections ----

namespace {
const SChoiceList kNoItems[] = {{0, nullptr, nullptr, 0}};

// An item with one connection property.
struct Linked {
    std::shared_ptr<TestItem> item;
    DVDConnectionProperty* link;
};
Linked addLinked(ProjectFixture& f, const QString& name, DVDOID target, Tarnelobject* parent = nullptr)
{
    auto item = f.addItem(name, parent);
    const uint32_t id = item->addConnectionInspProperty("Jump", "Jump", target, DVDConstChoiceList::create(kNoItems));
    return {item, dynamic_cast<DVDConnectionProperty*>(item->getProperty(Tarnelobject::kInspectList, id))};
}
} // namespace

TEST(DVDProject, ConnectionQueriesAnswerWhoPointsAtWhat)
{
    ProjectFixture f;
    auto menu = f.addItem("Menu");
    auto button = f.addItem("Button", menu.get());
    auto a = f.addItem("A");
    auto b = f.addItem("B");
    Linked toB = addLinked(f, "toB", b->getID());
    Linked toButton = addLinked(f, "toButton", button->getID());
    Linked unset = addLinked(f, "unset", 0);
    DVDConnectionList* list = f.project->getDVDConnectionList();

    // Message 280: (A, B) becomes (A, B, B).
    auto m = DVDMessage::createDVDMessage(eMESSAGE_WHICH_OBJECTS_ARE_IN_USE, 0, f.project->getID());
    m->appendUInt64Value(a->getID());
    m->appendUInt64Value(b->getID());
    EXPECT_EQ(f.project->getUsedObjects(m.get()), 1u);
    ASSERT_EQ(m->getCountValues(), 3u);
    EXPECT_EQ(m->getUInt64Value(2), b->getID());
    auto viaDispatcher = DVDMessage::createDVDMessage(eMESSAGE_WHICH_OBJECTS_ARE_IN_USE, 0, f.project->getID());
    viaDispatcher->appendUInt64Value(b->getID());
    EXPECT_TRUE(f.project->getDataDispatcher()->sendMessage(viaDispatcher.get()));
    EXPECT_EQ(viaDispatcher->getCountValues(), 2u);

    EXPECT_FALSE(f.project->isObjectInUse(menu->getID()));
    EXPECT_TRUE(f.project->isObjectOrChildInUse(menu->getID()));
    EXPECT_FALSE(f.project->isObjectOrChildInUse(a->getID()));
    EXPECT_EQ(f.project->getConnectionSourcesAsList({b->getID(), button->getID()}),
              (std::vector<DVDOID>{toB.item->getID(), toButton.item->getID()}));
    EXPECT_EQ(list->getAllConnectionsWithTargetOID(b->getID()), std::vector<DVDOID>{toB.item->getID()});
    EXPECT_EQ(list->getAllConnectionsWithTargetObj(b.get()), std::vector<Tarnelobject*>{toB.item.get()});
    EXPECT_TRUE(list->getAllConnectionsWithTarget(0).empty());

    // Skip lists.
    std::vector<DVDConnectionProperty*> found;
    const std::vector<DVDOID> none, owner{toB.item->getID()};
    list->getAllConnectionsWithTarget(b->getID(), found, &none);
    EXPECT_EQ(found.size(), 1u);
    found.clear();
    list->getAllConnectionsWithTarget(b->getID(), found, &owner);
    EXPECT_TRUE(found.empty());

    // An unset link moves into the index by target when it is set, also when the list was told
    // a wrong previous target.
    EXPECT_FALSE(list->existConnectionWithTarget(0)); // one link lacks a target
    unset.link->setSelectedValue(a->getID());
    list->connectionHasChanged(unset.link, 12345);
    EXPECT_TRUE(f.project->isObjectInUse(a->getID()));
    EXPECT_TRUE(list->existConnectionWithTarget(0));
    EXPECT_EQ(list->dumpAllConnections(), 0u);
}

TEST(DVDProject, NameChangesAnnounceEveryLinkToTheRenamedObject)
{
    ProjectFixture f;
    auto target = f.addItem("Target");
    Linked one = addLinked(f, "one", target->getID());
    Linked two = addLinked(f, "two", target->getID());
    addLinked(f, "other", one.item->getID()); // points elsewhere: not announced
    f.recorder->seen.clear();
    MethodsFromInterfaceLayer(*f.project).setPropertyName(target->getID(), "Renamed");
    std::vector<DVDOID> announcedBy;
    for (const auto& r : f.recorder->of(eMESSAGE_PROPERTY_CHANGED)) {
        const DVDPropertyP* p =
            r.message->getValueType(0) == eDATATYPE_PROPERTY ? r.message->getPropertyValue(0).get() : nullptr;
        if (p != static_cast<DVDPropertyP*>(one.link) && p != static_cast<DVDPropertyP*>(two.link))
            continue;
        announcedBy.push_back(r.source);
        EXPECT_EQ(r.message->getUInt64Value(1), target->getID());
        EXPECT_EQ(r.message->getUInt64Value(2), target->getID());
    }
    std::sort(announcedBy.begin(), announcedBy.end());
    EXPECT_EQ(announcedBy, (std::vector<DVDOID>{one.item->getID(), two.item->getID()}));
}
