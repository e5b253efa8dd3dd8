// The adapter core: typed getters and setters over every property kind, undo and notifications of
// changes made through it, extended properties, child messages and the class-checking resolver.
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Tools/DVDBitset.h"

#include "DataObjects/DVDMessageHelper.h"

#include "../DataObjectTestSupport.h"
#include "../FolderTestSupport.h"
#include "../ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// An item with one property of every kind the typed getters read.
std::shared_ptr<TestItem> itemWithEveryKind(ProjectFixture& f)
{
    auto item = f.addItem("Every");
    auto yesNo = f.project->getChoiceList(0);
    item->addAttributedStringInspProperty("Styled", "Styled", true, "styled");
    item->addTextInspProperty("Note", "Note", "a text");
    item->addFilenameInspProperty("File", "File", "/media/clip.m2v");
    item->addSIntegerInspProperty("Offset", "Offset", -5);
    item->addUIntegerInspProperty("Level", "Level", 7);
    item->addULIntegerInspProperty("Frames", "Frames", 1ull << 40);
    item->addEditableDurationInspProperty("Length", "Length", 900900);
    item->addFloatInspProperty("Gain", "Gain", 0.5f);
    item->addPointInspProperty("Spot", "Spot", QPointF(3, 4));
    item->addRectInspProperty("Frame", "Frame", QRectF(1, 2, 30, 40));
    item->addSingleChoiceInspProperty("Flag", "Flag", 1, yesNo);
    item->addMultiChoiceInspProperty("Regions", "Regions", DVDBitset::createDVDBitsetWithBits(5), yesNo);
    item->addDictionaryProperty("Info", "Info", {{"k", 1}});
    item->setSize(42);
    return item;
}

TEST(MethodsFromInterfaceLayerCore, TypedGettersAnswerTheirKindAndTheDefaultOtherwise)
{
    ProjectFixture f;
    auto item = itemWithEveryKind(f);
    MethodsFromInterfaceLayer ui(*f.project);
    using Read = std::function<QVariant(const MethodsFromInterfaceLayer&, DVDOID, const QString&)>;
    struct Row {
        const char* getter;
        const char* own;   // a property of the kind the getter reads
        QVariant value;    // what it reads there
        const char* other; // a property of another kind
        QVariant none;     // the getter's default
        Read read;
    };
    const auto yes = QVariant(true);
    const QVariant flag = item->getPropertyByNameNS(Tarnelobject::kInspectList, "Flag")->currentValueForMessage();
    const std::vector<Row> rows = {
        {"getNSStringProperty", "File", "/media/clip.m2v", "Note", QString(),
         [](auto& ui, DVDOID o, auto& n) { return QVariant(ui.getNSStringProperty(o, n)); }},
        {"getNSAttributedStringProperty", "Styled", "styled", "Note", QString(),
         [](auto& ui, DVDOID o, auto& n) {
             const QVariant v = ui.getNSAttributedStringProperty(o, n);
             return QVariant(v.isValid() ? v.value<DVDStyledText>().string() : QString());
         }},
        {"getDefaultFormatOfAttribStringProperty", "Styled", yes, "Info", false,
         [](auto& ui, DVDOID o, auto& n) { return QVariant(!ui.getDefaultFormatOfAttribStringProperty(o, n).isEmpty()); }},
        {"getFilenameProperty", "File", "/media/clip.m2v", "Name", QString(),
         [](auto& ui, DVDOID o, auto& n) { return QVariant(ui.getFilenameProperty(o, n)); }},
        {"getSInt32Property", "Offset", -5, "Level", 0,
         [](auto& ui, DVDOID o, auto& n) { return QVariant(ui.getSInt32Property(o, n)); }},
        {"getUInt32Property", "Level", 7u, "Offset", 0u,
         [](auto& ui, DVDOID o, auto& n) { return QVariant(ui.getUInt32Property(o, n)); }},
        // A size is no unsigned 64-bit property for this getter.
        {"getUInt64Property", "Frames", qulonglong(1ull << 40), "Size", qulonglong(0),
         [](auto& ui, DVDOID o, auto& n) { return QVariant(qulonglong(ui.getUInt64Property(o, n))); }},
        {"getDurationProperty", "Length", qulonglong(900900), "Frames", qulonglong(0),
         [](auto& ui, DVDOID o, auto& n) { return QVariant(qulonglong(ui.getDurationProperty(o, n))); }},
        {"getFloatProperty", "Gain", 0.5f, "Level", 0.f,
         [](auto& ui, DVDOID o, auto& n) { return QVariant(ui.getFloatProperty(o, n)); }},
        {"getPointProperty", "Spot", QPointF(3, 4), "Frame", QPointF(),
         [](auto& ui, DVDOID o, auto& n) { return QVariant(ui.getPointProperty(o, n)); }},
        {"getRectProperty", "Frame", QRectF(1, 2, 30, 40), "Spot", QRectF(),
         [](auto& ui, DVDOID o, auto& n) { return QVariant(ui.getRectProperty(o, n)); }},
        {"getSingleChoiceProperty", "Flag", flag, "Regions", qulonglong(0),
         [](auto& ui, DVDOID o, auto& n) { return QVariant(qulonglong(ui.getSingleChoiceProperty(o, n))); }},
        {"getSelectedStringOfSingleChoiceProperty", "Flag", yes, "Name", false,
         [](auto& ui, DVDOID o, auto& n) { return QVariant(!ui.getSelectedStringOfSingleChoiceProperty(o, n).isEmpty()); }},
        {"getChoiceListOfSingleChoiceProperty", "Flag", yes, "Regions", false,
         [](auto& ui, DVDOID o, auto& n) { return QVariant(ui.getChoiceListOfSingleChoiceProperty(o, n) != nullptr); }},
        {"getMultiChoiceProperty", "Regions", yes, "Flag", false,
         [](auto& ui, DVDOID o, auto& n) {
             const auto bits = ui.getMultiChoiceProperty(o, n);
             return QVariant(bits && bits->get(0) && !bits->get(1) && bits->get(2));
         }},
        {"getChoiceListOfMultiChoiceProperty", "Regions", yes, "Flag", false,
         [](auto& ui, DVDOID o, auto& n) { return QVariant(ui.getChoiceListOfMultiChoiceProperty(o, n) != nullptr); }},
        {"getDictionaryProperty", "Info", QVariant(QVariantMap{{"k", 1}}), "Styled", QVariant(QVariantMap()),
         [](auto& ui, DVDOID o, auto& n) { return QVariant(ui.getDictionaryProperty(o, n)); }},
    };
    const DVDOID absent = item->getID() + 1000;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.getter);
        AssertionCapture log;
        EXPECT_EQ(r.read(ui, item->getID(), r.own), r.value);
        EXPECT_EQ(log.count(), 0);
        EXPECT_EQ(r.read(ui, item->getID(), r.other), r.none);
        EXPECT_EQ(log.count(), 1);
        EXPECT_EQ(r.read(ui, item->getID(), "NoSuchProperty"), r.none);
        EXPECT_EQ(r.read(ui, absent, r.own), r.none);
        EXPECT_EQ(log.count(), 3);
        // Invalid ids are no error.
        EXPECT_EQ(r.read(ui, 0, r.own), r.none);
        EXPECT_EQ(r.read(ui, kDVDInvalidChildOID, r.own), r.none);
        EXPECT_EQ(log.count(), 3);
    }
    // The shortcuts read their fixed names without any assertion.
    AssertionCapture log;
    EXPECT_EQ(ui.getPropertySize(item->getID()), 42u);
    EXPECT_EQ(ui.getPropertyDuration(item->getID()), 0u);
    EXPECT_EQ(ui.getPropertyName(item->getID()), "Every");
    EXPECT_EQ(ui.getPropertySize(absent), 0u);
    EXPECT_EQ(log.count(), 0);
}

TEST(MethodsFromInterfaceLayerCore, TypedSettersChangeEveryKindByOneMessageFromTheClient)
{
    ProjectFixture f;
    auto item = itemWithEveryKind(f);
    MethodsFromInterfaceLayer ui(*f.project);
    const DVDOID oid = item->getID();
    f.recorder->seen.clear();

    ui.setSInt32Property(oid, "Offset", -9);
    ui.setUInt64Property(oid, "Frames", 3ull << 33);
    ui.setDurationProperty(oid, "Length", 1801800);
    ui.setFloatProperty(oid, "Gain", -2.5f);
    ui.setPointProperty(oid, "Spot", QPointF(-1, 8));
    ui.setRectProperty(oid, "Frame", QRectF(0, 0, 720, 480));
    ui.setSingleChoiceProperty(oid, "Flag", 0);
    ui.setDictionaryProperty(oid, "Info", {{"k", 2}});
    ui.setNSStringProperty(oid, "File", "/media/other.m2v");
    EXPECT_EQ(ui.getSInt32Property(oid, "Offset"), -9);
    EXPECT_EQ(ui.getUInt64Property(oid, "Frames"), 3ull << 33);
    EXPECT_EQ(ui.getDurationProperty(oid, "Length"), 1801800u);
    EXPECT_FLOAT_EQ(ui.getFloatProperty(oid, "Gain"), -2.5f);
    EXPECT_EQ(ui.getPointProperty(oid, "Spot"), QPointF(-1, 8));
    EXPECT_EQ(ui.getRectProperty(oid, "Frame"), QRectF(0, 0, 720, 480));
    EXPECT_EQ(ui.getSingleChoiceProperty(oid, "Flag"), 0u);
    EXPECT_EQ(ui.getDictionaryProperty(oid, "Info"), (QVariantMap{{"k", 2}}));
    EXPECT_EQ(ui.getFilenameProperty(oid, "File"), "/media/other.m2v");

    const auto changes = f.recorder->of(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME);
    ASSERT_EQ(changes.size(), 9u);
    for (const auto& c : changes) {
        EXPECT_EQ(c.source, f.project->getID());
        EXPECT_EQ(c.target, oid);
    }
    // The point travels as a point property without owner or names.
    EXPECT_EQ(changes[4].message->getValueType(1), eDATATYPE_PROPERTY);

    // A name that names nothing and an unregistered client change nothing.
    ui.setUInt32Property(oid, "NoSuchProperty", 1);
    auto stranger = std::make_shared<TestItem>();
    MethodsFromInterfaceLayer outside(*stranger);
    EXPECT_FALSE(outside.setSInt32Property(oid, "Offset", 100));
    EXPECT_EQ(ui.getSInt32Property(oid, "Offset"), -9);
}

TEST(MethodsFromInterfaceLayerCore, ChangesAreUndoneRedoneAndObservedByIdAndByClass)
{
    auto project = DVDProject::createProject();
    auto disk = TestItem::makeFolder(project.get(), "Disc");
    project->setDVDDisk(disk);
    auto item = TestItem::make(project.get(), "Intro", disk.get());
    disk->createAndAddChildProperty(item);
    item->addUIntegerInspProperty("Level", "Level", 0, 0, 1000);
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    Platform::EndOfTurnQueue::instance().drain();
    undo->removeAllActions();

    MethodsFromInterfaceLayer ui(*project);
    struct Heard {
        QString name;
        const void* object;
        uint32_t value;
    };
    std::vector<Heard> byId, byClass;
    Platform::ObserverGroup observers(&byId);
    auto recordInto = [](std::vector<Heard>& into) {
        return [&into](const Platform::Notification& n) {
            into.push_back({n.name, n.object, DVDMessageHelper::getUInt32Value(2, n)});
        };
    };
    EXPECT_TRUE(ui.addDVDObserver(observers, recordInto(byId), eMESSAGE_PROPERTY_CHANGED, item->getID()));
    ui.addDVDClassObserver(observers, recordInto(byClass), eMESSAGE_PROPERTY_CHANGED, eDVDTrack_CLASSID);
    // An id that names nothing registers nothing.
    EXPECT_FALSE(ui.addDVDObserver(observers, recordInto(byId), eMESSAGE_PROPERTY_CHANGED, item->getID() + 1000));
    EXPECT_EQ(observers.count(), 2u);

    ui.setUInt32Property(item->getID(), "Level", 7);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(ui.getUInt32Property(item->getID(), "Level"), 0u);
    ASSERT_TRUE(undo->canRedo());
    undo->redo();
    EXPECT_EQ(ui.getUInt32Property(item->getID(), "Level"), 7u);

    const DVDMessageClient* sender = item.get();
    for (const auto* heard : {&byId, &byClass}) {
        ASSERT_EQ(heard->size(), 3u);
        const std::vector<uint32_t> values = {(*heard)[0].value, (*heard)[1].value, (*heard)[2].value};
        EXPECT_EQ(values, (std::vector<uint32_t>{7, 0, 7}));
        for (const Heard& h : *heard) {
            EXPECT_EQ(h.name, "VEZITrackPropertyChangedNotification");
            EXPECT_EQ(h.object, sender);
        }
    }
    observers.clear();
    ui.setUInt32Property(item->getID(), "Level", 8);
    EXPECT_EQ(byId.size(), 3u);
    EXPECT_EQ(byClass.size(), 3u);
    Platform::EndOfTurnQueue::instance().drain();
}

TEST(MethodsFromInterfaceLayerCore, ObserverOfSourceZeroHearsTheProjectsOwnAnnouncements)
{
    ProjectFixture f;
    MethodsFromInterfaceLayer ui(*f.project);
    QStringList names;
    Platform::ObserverGroup observers(&names);
    ui.addDVDObserver(
        observers, [&](const Platform::Notification& n) { names << n.name; }, eMESSAGE_START_COMPLEX_CHANGE, 0);
    ui.sendComplexChangeNotification();
    EXPECT_EQ(names, QStringList{"VEZIBasisobjectComplexChangeNotification"});
    ui.removeDVDObserver(observers, eMESSAGE_START_COMPLEX_CHANGE, 0);
    ui.sendComplexChangeNotification();
    EXPECT_EQ(names.size(), 1);
}

TEST(MethodsFromInterfaceLayerCore, ExtendedPropertiesAreMadeOnDemandWithTheirFlags)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    MethodsFromInterfaceLayer ui(*f.project);
    const QVariantMap fallback{{"none", true}};
    EXPECT_EQ(ui.getExtendedProperty(item->getID(), "View", fallback), fallback);
    EXPECT_EQ(ui.getExtendedProperty(0, "View", fallback), fallback);

    f.recorder->seen.clear();
    ui.setExtendedProperty(item->getID(), "View", {{"zoom", 2}}, true, false);
    EXPECT_EQ(ui.getExtendedProperty(item->getID(), "view", fallback), (QVariantMap{{"zoom", 2}}));
    const auto sent = f.recorder->of(eMESSAGE_SET_EXTPROPERTY_BY_NAME);
    ASSERT_EQ(sent.size(), 1u);
    // undoable, then persistent
    EXPECT_FALSE(sent[0].message->getBoolValue(2));
    EXPECT_TRUE(sent[0].message->getBoolValue(3));
    const DVDProperty* p = item->getPropertyByNameNS(Tarnelobject::kExtendedList, "View");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isPersistent());
    EXPECT_FALSE(p->isUndoable());

    ui.setExtendedProperty(item->getID(), "View", {{"zoom", 3}}, true, false);
    EXPECT_EQ(item->getExtendedProperties()->count(), 1u);
    EXPECT_EQ(ui.getExtendedProperty(item->getID(), "View", fallback), (QVariantMap{{"zoom", 3}}));
}

TEST(MethodsFromInterfaceLayerCore, DeletingOrMovingAnAbsentChildAnswersNoAndSendsNothing)
{
    FolderFixture f(2, 2);
    auto recorder = std::make_shared<MessageRecorder>();
    f.project->getDataDispatcher()->setMessageListener(recorder);
    TestFolder* folder = f.folder(0);
    const DVDOID outsider = f.folder(1)->getChildObj(0)->getID();
    MethodsFromInterfaceLayer ui(*f.project);
    const DVDOID id = folder->getID();
    const uint32_t n = folder->getNumChildren();
    ASSERT_EQ(n, 2u);

    EXPECT_FALSE(ui.sendDeleteChild(id, n));
    EXPECT_FALSE(ui.sendDeleteChildWithOID(id, outsider)); // a child of another folder
    EXPECT_FALSE(ui.sendDeleteChildWithOID(id, kDVDInvalidChildOID));
    EXPECT_FALSE(ui.sendMoveChild(id, n, 0));
    EXPECT_FALSE(ui.sendMoveChild(id, 7, 0, f.folder(1)->getID()));
    EXPECT_FALSE(ui.sendDeleteChild(id + 1000, 0));
    EXPECT_TRUE(recorder->seen.empty());

    // Present children: the folder's own answer.
    const DVDOID first = folder->getChildObj(0)->getID();
    EXPECT_TRUE(ui.sendMoveChild(id, 0, 1));
    EXPECT_EQ(folder->getChildObj(1)->getID(), first);
    EXPECT_FALSE(ui.sendMoveChild(id, 1, 1)); // the folder refuses an equal position
    EXPECT_TRUE(ui.sendDeleteChildWithOID(id, first));
    EXPECT_EQ(folder->getNumChildren(), 1u);
    EXPECT_EQ(ui.getChildIndexByID(id, first), Tarnelobject::kNotFound);
    EXPECT_EQ(ui.getChildIndexByID(id, folder->getChildObj(0)->getID()), 0u);
    EXPECT_TRUE(ui.sendDeleteChild(id, 0));
    EXPECT_EQ(folder->getNumChildren(), 0u);
    const DVDOID second = f.folder(1)->getID();
    EXPECT_TRUE(ui.sendMoveChild(f.shelf->getID(), 1, 0));
    EXPECT_EQ(f.folder(0)->getID(), second);
    f.project->getDataDispatcher()->setMessageListener(nullptr);
}

TEST(MethodsFromInterfaceLayerCore, ResolverChecksTheClass)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    MethodsFromInterfaceLayer ui(*f.project);
    AssertionCapture log;
    EXPECT_EQ(ui.objectOfClass<TestItem>(item->getID(), "itemObj"), item.get());
    EXPECT_EQ(ui.objectOfClass<DVDProject>(item->getID(), "projectObj"), nullptr);
    EXPECT_EQ(ui.objectOfClass<TestItem>(item->getID() + 1000, "itemObj"), nullptr);
    EXPECT_EQ(ui.objectOfClassID(item->getID(), {eDVDMenu_CLASSID, eDVDTrack_CLASSID}, "trackObj"), item.get());
    EXPECT_EQ(ui.objectOfClassID(item->getID(), {eDVDMenu_CLASSID}, "menuObj"), nullptr);
    EXPECT_EQ(log.count(), 2);
    EXPECT_EQ(ui.getProjectObject(), f.project.get());
}

} // namespace
