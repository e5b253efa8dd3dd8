#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDStringProperty.h"

#include "FolderTestSupport.h"
#include "ModelTestSupport.h"

#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The clipboard's part: every id written is listed and given a new one.
class Translator : public DVDArchiveCustomData {
public:
    explicit Translator(DVDOID base) : m_next(base) {}
    void addOldOID(DVDOID oid) override
    {
        if (!map.contains(oid))
            map.insert(oid, m_next++);
    }
    DVDOID translateJump(DVDOID oid) override { return map.value(oid, oid); }
    QHash<DVDOID, DVDOID> map;

private:
    DVDOID m_next;
};

std::shared_ptr<DVDProperty> roundTrip(const DVDProperty& p)
{
    DVDRegisterModelArchiveClasses();
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&p);
    return std::dynamic_pointer_cast<DVDProperty>(Platform::SequentialUnarchiver::unarchiveObjectWithData(data));
}

TEST(DVDObjectArchiver, PropertyRecordsKeepEverythingButTheOwner)
{
    std::vector<std::shared_ptr<DVDProperty>> kinds = {
        DVDProperty::createDVDUIntegerProperty(5, 3, true, "Volume", "Volume", 7, 2, 90),
        DVDProperty::createDVDSIntegerProperty(5, 4, false, "", "Name", -9, -10, 10),
        DVDProperty::createDVDULIntegerProperty(5, 5, true, "Big", "Big", 1ull << 40),
        DVDProperty::createDVDSLIntegerProperty(5, 6, true, "Neg", "Neg", -(1ll << 40), -(1ll << 41), 0),
        DVDProperty::createDVDFloatProperty(5, 7, true, "Gain", "Gain", 0.25f, -1.f, 1.f),
        DVDProperty::createDVDSizeProperty(5, 8, false, "Size", "Size", 123456),
        DVDProperty::createDVDDurationProperty(5, 9, true, "Duration", "Duration", 900900),
        DVDProperty::createDVDPointProperty(5, 10, true, "Spot", "Spot", QPointF(1.5, -2)),
        DVDProperty::createDVDRectProperty(5, 11, true, "Frame", "Frame", QRectF(1, 2, 3, 4)),
        DVDProperty::createDVDStringPropertyWithNSString(5, 12, true, "Label", "Label", "hello", 40),
        DVDChildProperty::createDVDChildPropertyWithNSString(5, 13, false, "kid", "kid", "kid", 13, 77, 24),
    };
    kinds[0]->setIsCoalescAble(true);
    kinds[0]->setCoalescingFlag();
    kinds[1]->setStatusByte(uint8_t(kinds[1]->getStatus() | 0xC0)); // meaningless bits travel too
    for (const auto& p : kinds) {
        SCOPED_TRACE(p->archiveClassName().toStdString());
        const auto back = roundTrip(*p);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->archiveClassName(), p->archiveClassName());
        EXPECT_EQ(back->getPropertyType(), p->getPropertyType());
        EXPECT_EQ(back->getPropertyID(), p->getPropertyID());
        EXPECT_EQ(back->getPropertyNameNumber(), p->getPropertyNameNumber());
        EXPECT_EQ(back->getPersistenceNameNS(), p->getPersistenceNameNS());
        EXPECT_EQ(back->getPropertyNameNS(), p->getPropertyNameNS());
        EXPECT_EQ(back->getStatus(), uint8_t(p->getStatus() & ~DVDProperty::kCoalescing));
        EXPECT_EQ(back->getStringRepresentation(), p->getStringRepresentation());
        EXPECT_EQ(back->currentValueForMessage(), p->currentValueForMessage());
        EXPECT_EQ(back->getObjectID(), 0u); // no data object was being read
    }
    EXPECT_TRUE(kinds[0]->isCoalescing());
    const auto u = std::dynamic_pointer_cast<DVDUIntegerProperty>(roundTrip(*kinds[0]));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getMin(), 2u);
    EXPECT_EQ(u->getMax(), 90u);
    const auto f = std::dynamic_pointer_cast<DVDFloatProperty>(roundTrip(*kinds[4]));
    EXPECT_EQ(f->getMin(), -1.f);
    EXPECT_EQ(f->getMax(), 1.f);
    const auto c = std::dynamic_pointer_cast<DVDChildProperty>(roundTrip(*kinds[10]));
    EXPECT_EQ(c->getChildObjectID(), 77u);
    EXPECT_EQ(c->getClassID(), 24u);
}

// Reads a rectangle record field by field, as an independent reader of the layout.
class RectProbe : public Platform::SequentialCodable {
public:
    QString archiveClassName() const override { return QStringLiteral("RectProbe"); }
    void encodeWithCoder(Platform::SequentialArchiver&) const override {}
    std::vector<float> floats;
    int32_t type = 0;
    uint8_t status = 0;
};

TEST(DVDObjectArchiver, RecordLayoutOfTheBaseAndTheRectangle)
{
    DVDRegisterModelArchiveClasses();
    Platform::registerSequentialClass("RectProbe", [](Platform::SequentialUnarchiver& c) {
        auto probe = std::make_shared<RectProbe>();
        EXPECT_EQ(c.versionForClassName("DVDRectProperty"), 2);
        probe->type = c.decodeInt();
        EXPECT_EQ(c.decodeUnsignedInt(), 11u);
        EXPECT_EQ(c.decodeString(), QStringLiteral("Frame"));
        EXPECT_EQ(c.decodeString(), QStringLiteral("Frame"));
        EXPECT_EQ(c.decodeInt(), 0);
        probe->status = c.decodeUnsignedChar();
        for (int i = 0; i < 4; ++i)
            probe->floats.push_back(c.decodeFloat());
        EXPECT_TRUE(c.isAtEnd());
        return std::static_pointer_cast<Platform::SequentialCodable>(probe);
    });
    auto rect = DVDProperty::createDVDRectProperty(5, 11, true, "Frame", "Frame", QRectF(1, 2, 3, 4));
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(rect.get());
    Platform::SequentialUnarchiver reader(data);
    reader.decodeClassNameAsClassName("DVDRectProperty", "RectProbe");
    const auto probe = std::dynamic_pointer_cast<RectProbe>(reader.decodeRootObject());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->type, PROPERTYTYPE_RECT);
    EXPECT_EQ(probe->status, rect->getStatus());
    EXPECT_EQ(probe->floats, (std::vector<float>{3, 4, 1, 2})); // width, height, x, y
}

// A record written without a class version reads as an empty property.
class VersionlessUInteger : public Platform::SequentialCodable {
public:
    QString archiveClassName() const override { return QStringLiteral("DVDUIntegerProperty"); }
    int32_t archiveClassVersion() const override { return 0; }
    void encodeWithCoder(Platform::SequentialArchiver& c) const override { c.encodeInt(4); }
};

TEST(DVDObjectArchiver, NoVersionGivesAnEmptyProperty)
{
    DVDRegisterModelArchiveClasses();
    VersionlessUInteger record;
    const auto back = std::dynamic_pointer_cast<DVDProperty>(
        Platform::SequentialUnarchiver::unarchiveObjectWithData(Platform::SequentialArchiver::archivedDataWithRootObject(&record)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPropertyType(), PROPERTYTYPE_NONE);
    EXPECT_EQ(back->getStatus(), 0);
    EXPECT_EQ(back->getPersistenceNameNS(), QStringLiteral(""));
}

TEST(DVDObjectArchiver, UndoArchiveBringsBackTheOldIds)
{
    FolderFixture f(2, 2);
    TestFolder* folder = f.folder(0);
    const QString before = dumpTree(f.shelf.get());
    const DVDOID ids[] = {folder->getID(), folder->getChildObj(0)->getID(), folder->getChildObj(1)->getID()};
    const QByteArray archive = DVDArchiver::archivedDataWithRootObject(folder, true);
    f.shelf->removeChildAtPos(0);
    Platform::EndOfTurnQueue::instance().drain();
    for (DVDOID id : ids)
        EXPECT_EQ(f.project->getObjectByID(id), nullptr);

    const auto back = DVDUnarchiver::unarchiveObjectWithDataForUndo(archive, f.project.get(), f.shelf.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getID(), ids[0]);
    EXPECT_EQ(back->getParent(), f.shelf.get());
    EXPECT_EQ(back->getObjectStatus(), Tarnelobject::kStatusFree);
    ASSERT_EQ(back->getNumChildren(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back->getChildObj(i)->getID(), ids[i + 1]);
        EXPECT_EQ(back->getChildObj(i)->getParent(), back.get());
        EXPECT_EQ(back->getChildProperty(i)->getChildObjectID(), ids[i + 1]);
        EXPECT_EQ(f.project->getObjectByID(ids[i + 1]), back->getChildObj(i));
    }
    EXPECT_EQ(f.project->getObjectByID(ids[0]), back.get());
    EXPECT_EQ(f.project->getLastDecodedBaseObject(), nullptr);
    f.shelf->insertChild(back, 0);
    EXPECT_EQ(dumpTree(f.shelf.get()), before);
}

TEST(DVDObjectArchiver, ClipboardArchiveGivesNewIdsEverywhere)
{
    FolderFixture f(1, 2);
    TestFolder* folder = f.folder(0);
    const DVDOID folderID = folder->getID();
    folder->addExtendedProperty("Notes", {{"k", 1}}, true, true);
    Translator translator(DVDMakeOID(DVDOIDProjectPart(folder->getID()), kDVDDataDispatcherGroup, 90000));
    const QByteArray data = DVDArchiver::archivedDataWithRootObjectForClipBoard(folder, true, &translator);
    ASSERT_EQ(translator.map.size(), 3);

    const auto copy = DVDUnarchiver::unarchiveObjectWithDataForClipboard(data, f.project.get(), f.shelf.get(), true,
                                                                         &translator);
    ASSERT_NE(copy, nullptr);
    std::vector<Tarnelobject*> objects = {copy.get(), copy->getChildObj(0), copy->getChildObj(1)};
    for (Tarnelobject* o : objects) {
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(translator.map.key(o->getID(), 0) != 0) << std::hex << o->getID();
        for (uint32_t i = 0; i < o->getInspectProperties()->count(); ++i)
            EXPECT_EQ(o->getProperty(0, i)->getObjectID(), o->getID());
    }
    // The extended list is read after the children and still names the folder.
    ASSERT_EQ(copy->getExtendedProperties()->count(), 1u);
    EXPECT_EQ(copy->getProperty(1, 0)->getObjectID(), copy->getID());
    // One child entry per child, in order.
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(copy->getChildProperty(i)->getChildObjectID(), copy->getChildObj(i)->getID());
        EXPECT_EQ(copy->getChildProperty(i)->getObjectID(), copy->getID());
        EXPECT_EQ(copy->getChildProperty(i)->getNSStringValue(), folder->getChildObj(i)->getName());
    }

    // An id without a new one is reported and never reused: the object takes a fresh one, even
    // where the copied id is free.
    Translator empty(0);
    AssertionCapture log;
    const QByteArray again = DVDArchiver::archivedDataWithRootObjectForClipBoard(folder, true, &translator);
    f.shelf->removeChildAtPos(0);
    const auto same = DVDUnarchiver::unarchiveObjectWithDataForClipboard(again, f.project.get(), f.shelf.get(), true,
                                                                         &empty);
    ASSERT_NE(same, nullptr);
    EXPECT_NE(same->getID(), folderID);
    EXPECT_EQ(f.project->getObjectByID(same->getID()), same.get());
    EXPECT_GE(log.count(), 1);
    EXPECT_TRUE(log.mentions("DataObjects/Tarnelobject"));
    Platform::EndOfTurnQueue::instance().drain();
}

TEST(DVDObjectArchiver, RootWithoutParentAndDamagedData)
{
    FolderFixture f(1, 1);
    Tarnelobject* leaf = f.folder(0)->getChildObj(0);
    const QByteArray data = DVDArchiver::archivedDataWithRootObject(leaf, true);
    f.folder(0)->removeChildAtPos(0);
    const auto orphan = DVDUnarchiver::unarchiveObjectWithDataForUndo(data, f.project.get(), nullptr);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->getParent(), nullptr);
    EXPECT_EQ(orphan->getName(), QStringLiteral("F1 Leaf 1"));
    EXPECT_EQ(orphan->getProperty(0, kLeafFrame)->currentValueForMessage().toRectF(), QRectF(0, 0, 720, 480));

    // Every cut of the archive fails cleanly; none of them throws.
    for (qsizetype cut : {qsizetype(0), qsizetype(4), data.size() / 3, data.size() / 2, data.size() - 1}) {
        EXPECT_EQ(DVDUnarchiver::unarchiveObjectWithDataForUndo(data.left(cut), f.project.get(), nullptr), nullptr)
            << cut;
    }
    QByteArray flipped = data;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5A);
    (void)DVDUnarchiver::unarchiveObjectWithData(flipped, f.project.get()); // any answer, no crash
}

TEST(DVDObjectArchiver, PlainArchiveGivesFreshIdsAndFilesAreWrittenWhole)
{
    FolderFixture f(1, 2);
    TestFolder* folder = f.folder(0);
    QTemporaryDir dir;
    const QString path = dir.filePath("folder.archive");
    ASSERT_TRUE(DVDArchiver::archiveRootObjectToFile(folder, path, false));
    const auto copy = DVDUnarchiver::unarchiveObjectWithFile(path, f.project.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getID(), folder->getID());
    EXPECT_EQ(copy->getParent(), nullptr); // the parent read with it is not kept
    ASSERT_EQ(copy->getNumChildren(), 2u);
    EXPECT_NE(copy->getChildObj(0)->getID(), folder->getChildObj(0)->getID());
    EXPECT_EQ(copy->getChildObj(1)->getName(), folder->getChildObj(1)->getName());
    EXPECT_EQ(DVDUnarchiver::unarchiveObjectWithFile(dir.filePath("missing"), f.project.get()), nullptr);
    EXPECT_FALSE(DVDArchiver::archiveRootObjectToFile(folder, dir.filePath("no/such/dir/x"), false));
}

TEST(DVDObjectArchiver, TheTextChoiceAndDictionaryKindsComeBackWithTheirObject)
{
    FolderFixture f(1, 1);
    Tarnelobject* leaf = f.folder(0)->getChildObj(0);
    const auto yesNo = f.project->getChoiceList(0);
    ASSERT_NE(yesNo, nullptr);
    const uint32_t choice = leaf->addSingleChoiceInspProperty("Loop", "Loop", 1, yesNo);
    const uint32_t dyn = leaf->addDynSCInspProperty("Target", "Target", yesNo->getItemValue(1), yesNo);
    const uint32_t text = leaf->addTextInspProperty("Note", "Note", "two\nlines");
    const uint32_t file = leaf->addFilenameInspProperty("File", "File", "/media/clip.m2v");
    const uint32_t dict = leaf->addDictionaryProperty("Extra", "Extra", {{"k", "v"}});
    for (uint32_t index : {choice, dyn, text, file, dict})
        ASSERT_NE(index, Tarnelobject::kNotFound);
    QStringList before;
    for (uint32_t index : {choice, dyn, text, file, dict})
        before << leaf->getProperty(0, index)->getStringRepresentation();

    const QByteArray data = DVDArchiver::archivedDataWithRootObject(leaf, true);
    f.folder(0)->removeChildAtPos(0);
    const auto back = DVDUnarchiver::unarchiveObjectWithDataForUndo(data, f.project.get(), nullptr);
    ASSERT_NE(back, nullptr);
    QStringList after;
    for (uint32_t index : {choice, dyn, text, file, dict}) {
        const DVDProperty* p = back->getProperty(0, index);
        ASSERT_NE(p, nullptr) << index;
        after << p->getStringRepresentation();
    }
    EXPECT_EQ(after, before);
    const auto* single = dynamic_cast<const DVDSingleChoiceProperty*>(back->getProperty(0, choice));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getChoiceList(), yesNo); // found again by number in the project
}

} // namespace
