#include "DataObjects/DVDDictionaryProperty.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/Tools/DVDString.h"

#include "DataObjectTestSupport.h"
#include "ModelTestSupport.h"
#include "support/RecordingInstrument.h"

#include <gtest/gtest.h>

namespace {

DVDMessagePtr change(const Tarnelobject& target, const QString& name, uint32_t value)
{
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, 0, target.getID());
    m->appendNSStringValue(name);
    m->appendUInt32Value(value);
    return m;
}

TEST(TarnelobjectObservers, HearBeforeAndAfterEveryChangeAttempt)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    item->addUIntegerInspProperty("Level", "Level", 1, 0, 10);
    item->addConstantUIntegerInspProperty("Fixed", "Fixed", 3);

    struct Heard {
        QString key;
        bool prior;
        uint32_t level; // the value at the time
    };
    std::vector<Heard> heard;
    const int owner = 0;
    auto record = [&](Tarnelobject& o, const QString& key, bool prior) {
        heard.push_back({key, prior, o.getPropertyByNameNS(0, "Level")->currentValueForMessage().toUInt()});
    };
    item->addValueObserver(&owner, "Level", record);
    const auto all = item->addValueObserver(&owner, QString(), [&](Tarnelobject&, const QString& key, bool prior) {
        heard.push_back({"*" + key, prior, 0});
    });

    f.project->getDataDispatcher()->sendMessage(change(*item, "Level", 7).get());
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].key, "Level");
    EXPECT_TRUE(heard[0].prior);
    EXPECT_EQ(heard[0].level, 1u);
    EXPECT_EQ(heard[1].key, "*Level");
    EXPECT_EQ(heard[2].key, "Level");
    EXPECT_FALSE(heard[2].prior);
    EXPECT_EQ(heard[2].level, 7u);

    // A refused change is announced too (only the key filter differs).
    heard.clear();
    f.project->getDataDispatcher()->sendMessage(change(*item, "Fixed", 9).get());
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].key, "*Fixed");
    EXPECT_FALSE(heard[1].prior);

    item->removeValueObserver(all);
    heard.clear();
    f.project->getDataDispatcher()->sendMessage(change(*item, "Fixed", 9).get());
    EXPECT_TRUE(heard.empty());
    item->removeValueObservers(&owner);
    f.project->getDataDispatcher()->sendMessage(change(*item, "Level", 2).get());
    EXPECT_TRUE(heard.empty());
}

TEST(TarnelobjectObservers, HandlersMayRemoveObserversWhileTheyRun)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    item->addUIntegerInspProperty("Level", "Level", 1, 0, 10);
    int first = 0;
    int second = 0;
    Tarnelobject::ValueObserverToken secondToken = 0;
    const int owner = 0;
    // The first removes the second (not yet called) and itself.
    Tarnelobject::ValueObserverToken firstToken = 0;
    firstToken = item->addValueObserver(&owner, "Level", [&](Tarnelobject& o, const QString&, bool) {
        ++first;
        o.removeValueObserver(secondToken);
        o.removeValueObserver(firstToken);
    });
    secondToken = item->addValueObserver(&owner, "Level", [&](Tarnelobject&, const QString&, bool) { ++second; });
    f.project->getDataDispatcher()->sendMessage(change(*item, "Level", 4).get());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(item->getPropertyByNameNS(0, "Level")->currentValueForMessage().toUInt(), 4u);
}

TEST(TarnelobjectMeasurement, WritesSixFiguresToTheInstrument)
{
    ProjectFixture f;
    Tarnelobject::beginMeasureInstances();
    std::vector<std::shared_ptr<TestItem>> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(TestItem::make(f.project.get(), QString::number(i), nullptr, false, true));
    RecordingInstrument out(QStringLiteral("DataObjects"));
    Tarnelobject::endMeasureInstances(&out);

    ASSERT_EQ(out.measurements.size(), 6);
    const struct {
        const char* key;
        const char* type;
        const char* comment;
    } expected[] = {
        {"Tarnelobject Instantiation Count", "uint32", ""},
        {"DVDProperty Instantiation Count", "uint32", ""},
        {"Tarnelobject Instantiation Time", "double", "(Seconds)"},
        {"Tarnelobject Instantiation Rate", "double", "Objects/Second"},
        {"Instantiation Memory Delta (Resident)", "int64", "(Bytes)"},
        {"Instantiation Memory Delta (Virtual)", "int64", "(Bytes)"},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out.measurements[i].key, QString::fromLatin1(expected[i].key));
        EXPECT_EQ(out.measurements[i].type, QString::fromLatin1(expected[i].type)) << expected[i].key;
        EXPECT_EQ(out.measurements[i].comment, QString::fromLatin1(expected[i].comment));
    }
    // Three objects, each with "Name", "ObjectType", "Size", "Duration" and "SelectedState".
    EXPECT_EQ(out.measurements[0].number, 3);
    EXPECT_EQ(out.measurements[1].number, 15);
    EXPECT_GE(out.measurements[2].number, 0.0);
    const double seconds = out.measurements[2].number;
    EXPECT_EQ(out.measurements[3].number, seconds > 0 ? 3 / seconds : 0.0);
}

TEST(DVDPropertyFactories, StringVariantsTakeTheirMaximumFromTheValue)
{
    const auto fromBytes = DVDProperty::createDVDStringPropertyWithCString(1, 0, true, "T", "Title", "Straße");
    EXPECT_EQ(fromBytes->getNSStringValue(), QString::fromUtf8("Straße"));
    EXPECT_EQ(fromBytes->getMaxLength(), 7); // bytes, not characters
    const auto missing = DVDProperty::createDVDStringPropertyWithCString(1, 0, true, "T", "Title", nullptr);
    EXPECT_EQ(missing->getNSStringValue(), QString(""));
    EXPECT_FALSE(missing->getNSStringValue().isNull());
    EXPECT_EQ(missing->getMaxLength(), 0);

    const auto text = DVDString::createDVDStringNS("Menu", 32, true);
    const auto fromDVDString = DVDProperty::createDVDStringPropertyWithDVDString(1, 0, false, "T", "Title", text.get());
    EXPECT_EQ(fromDVDString->getNSStringValue(), "Menu");
    EXPECT_EQ(fromDVDString->getMaxLength(), 4);
    EXPECT_FALSE(fromDVDString->isUserChangeable());
    EXPECT_EQ(DVDProperty::createDVDStringPropertyWithDVDString(1, 0, true, "T", "Title", text.get(), 20)->getMaxLength(),
              20);

    const auto dict = DVDProperty::createDictionaryProperty(1, 0, "Notes", "Notes", {{"a", 1}}, false, true, true);
    EXPECT_EQ(dict->getPropertyType(), PROPERTYTYPE_DICTIONARY);
    EXPECT_TRUE(dict->isUserChangeable());
    EXPECT_FALSE(dict->isUndoable());
    EXPECT_TRUE(dict->isExtended());
    EXPECT_EQ(dict->getPersistenceNameNS(), "Notes");
}

TEST(TarnelobjectAddFamily, NameFormsAndLists)
{
    ProjectFixture f;
    auto item = f.addItem("a");
    const uint32_t base = item->getMaxCountOfInspectProperties();
    EXPECT_EQ(item->addConstantUIntegerInspProperty("Id", "MyId", 4), base);
    EXPECT_FALSE(item->getProperty(0, base)->isUserChangeable());
    EXPECT_EQ(item->addEditableDurationInspProperty("Len", "MyLen", 90), base + 1);
    EXPECT_TRUE(item->getProperty(0, base + 1)->isUserChangeable());
    EXPECT_EQ(item->getProperty(0, base + 1)->getPropertyType(), PROPERTYTYPE_DURATION);
    EXPECT_FALSE(item->getProperty(0, item->addSizeInspProperty("Sz", "MySz", 1))->isUserChangeable());

    // Extended dictionaries go to list 1, others to list 0.
    EXPECT_EQ(item->addDictionaryProperty("X", "MyExt", {{"k", "v"}}, true, true, true), 0u);
    ASSERT_NE(item->getPropertyByNameNS(1, "myext"), nullptr);
    const uint32_t inInspect = item->addDictionaryProperty("Y", "MyDict", {});
    EXPECT_EQ(item->getProperty(0, inInspect)->getPersistenceNameNS(), "MyDict");

    // Lookup through a DVDString name.
    const auto name = DVDString::createDVDStringNS("MYID", 16, true);
    EXPECT_EQ(item->getPropertyByName(0, name.get()), item->getProperty(0, base));
    EXPECT_EQ(item->getPropertyByName(0, nullptr), nullptr);
}

} // namespace
