// Numeric properties: the values change messages may carry, the saved forms (text, project-file
// value, tagged bytes) and bounds moved with undo.
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDNumericProperty.h"

#include "FolderTestSupport.h"
#include "ModelTestSupport.h"
#include "PropertyMessageSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using PropertyMessageSupport::answer;
using PropertyMessageSupport::change;

DVDMessagePtr changeWith(const std::function<void(DVDMessage&)>& append)
{
    auto m = change();
    append(*m);
    return m;
}

std::vector<std::shared_ptr<DVDProperty>> integerKinds()
{
    return {DVDProperty::createDVDUIntegerProperty(1, 0, true, "u", "u", 3),
            DVDProperty::createDVDSIntegerProperty(1, 0, true, "s", "s", 3),
            DVDProperty::createDVDULIntegerProperty(1, 0, true, "ul", "ul", 3),
            DVDProperty::createDVDSLIntegerProperty(1, 0, true, "sl", "sl", 3),
            DVDProperty::createDVDFloatProperty(1, 0, true, "f", "f", 3.f),
            DVDProperty::createDVDDurationProperty(1, 0, true, "d", "d", 3)};
}

TEST(DVDNumericProperty, BooleansAreRefusedByEveryKind)
{
    for (const auto& p : integerKinds()) {
        auto r = answer();
        EXPECT_EQ(p->setValueByMessage(changeWith([](DVDMessage& m) { m.appendBoolValue(true); }).get(), r.get()),
                  kDVDPropertyRefused)
            << p->getPersistenceNameNS().toStdString();
        EXPECT_EQ(r->getCountValues(), 1);
        EXPECT_EQ(p->getStringRepresentation(), "3");
    }
}

TEST(DVDNumericProperty, UnsignedLongAndDurationTakeEachOthersValues)
{
    auto duration = DVDProperty::createDVDDurationProperty(1, 0, true, "d", "d", 900);
    auto size = DVDProperty::createDVDSizeProperty(1, 0, true, "z", "z", 700);
    auto ulong = DVDProperty::createDVDULIntegerProperty(1, 0, true, "ul", "ul", 5);
    auto uint = DVDProperty::createDVDUIntegerProperty(1, 0, true, "u", "u", 5);

    EXPECT_EQ(ulong->setValueByMessage(changeWith([&](DVDMessage& m) { m.appendPropertyValue(duration); }).get()),
              kDVDPropertyChanged);
    EXPECT_EQ(ulong->getValue(), 900u);
    EXPECT_EQ(ulong->setValueByMessage(changeWith([&](DVDMessage& m) { m.appendPropertyValue(size); }).get()),
              kDVDPropertyRefused);
    EXPECT_EQ(ulong->getValue(), 900u);

    auto carrier = std::static_pointer_cast<DVDULIntegerProperty>(ulong->clone());
    carrier->setValue(1234);
    EXPECT_EQ(duration->setValueByMessage(changeWith([&](DVDMessage& m) { m.appendPropertyValue(carrier); }).get()),
              kDVDPropertyChanged);
    EXPECT_EQ(duration->getValue(), 1234u);
    // The 32-bit kind takes only its own kind.
    EXPECT_EQ(uint->setValueByMessage(changeWith([&](DVDMessage& m) { m.appendPropertyValue(duration); }).get()),
              kDVDPropertyRefused);
}

// Reads a saved text into a fresh property of each kind and answers the saved text afterwards.
struct TextCase {
    const char* text;
    const char* u32;   // unsigned 32-bit, full range
    const char* s32;   // signed 32-bit, full range
    const char* u64;   // unsigned 64-bit, full range
    const char* s64;   // signed 64-bit, bounds -100..100
    const char* flt;   // float, default bounds
};

TEST(DVDNumericProperty, SavedTextsReadTheLeadingNumber)
{
    const TextCase cases[] = {
        {"-1", "-1", "-1", "-1", "-1", "-1"},
        {"abc", "0", "0", "0", "0", "0"},
        {" 12xyz", "12", "12", "12", "12", "12"},
        {"+7", "7", "7", "7", "7", "7"},
        // The 32-bit kinds read a signed 32-bit number: the saved form of 4294967295 is "-1".
        {"4294967295", "2147483647", "2147483647", "4294967295", "100", "4.2949673e+09"},
        {"99999999999999999999", "2147483647", "2147483647", "9223372036854775807", "100", "3.3999999e+10"},
        {"-99999999999999999999", "-2147483648", "-2147483648", "-9223372036854775808", "-100", "-3.3999999e+10"},
        {"1.5e3x", "1", "1", "1", "1", "1500"},
        {"", "0", "0", "0", "0", "0"},
    };
    for (const TextCase& c : cases) {
        auto u = DVDProperty::createDVDUIntegerProperty(1, 0, true, "u", "u", 9);
        auto s = DVDProperty::createDVDSIntegerProperty(1, 0, true, "s", "s", 9);
        auto ul = DVDProperty::createDVDULIntegerProperty(1, 0, true, "ul", "ul", 9);
        auto sl = DVDProperty::createDVDSLIntegerProperty(1, 0, true, "sl", "sl", 9, -100, 100);
        auto f = DVDProperty::createDVDFloatProperty(1, 0, true, "f", "f", 9.f);
        const std::pair<DVDProperty*, const char*> expected[] = {
            {u.get(), c.u32}, {s.get(), c.s32}, {ul.get(), c.u64}, {sl.get(), c.s64}, {f.get(), c.flt}};
        for (const auto& [p, text] : expected) {
            EXPECT_TRUE(p->setWithStringRepresentation(c.text)) << c.text;
            EXPECT_EQ(p->getStringRepresentation().toStdString(), text)
                << '"' << c.text << "\" into " << p->getPersistenceNameNS().toStdString();
        }
    }
    // The all-ones values are saved as -1 and read back whole.
    auto u = DVDProperty::createDVDUIntegerProperty(1, 0, true, "u", "u", 4294967295u);
    EXPECT_EQ(u->getStringRepresentation(), "-1");
    EXPECT_EQ(u->getDictValueRepresentation(), QVariant("-1"));
    auto back = DVDProperty::createDVDUIntegerProperty(1, 0, true, "u", "u", 0);
    EXPECT_TRUE(back->setWithDictValueRepresentation(u->getDictValueRepresentation()));
    EXPECT_EQ(back->getValue(), 4294967295u);
    auto ul = DVDProperty::createDVDULIntegerProperty(1, 0, true, "ul", "ul", ~0ull);
    EXPECT_EQ(ul->getStringRepresentation(), "-1");
    // A read value is clamped into the bounds; the size kind saves its bytes, not its display text.
    auto bounded = DVDProperty::createDVDSLIntegerProperty(1, 0, true, "sl", "sl", 7, 5, 10);
    EXPECT_TRUE(bounded->setWithStringRepresentation("letters"));
    EXPECT_EQ(bounded->getValue(), 5);
    auto size = DVDProperty::createDVDSizeProperty(1, 0, true, "z", "z", 1234);
    EXPECT_EQ(size->getNSStringValue(), "1.2 kBytes");
    EXPECT_EQ(size->getDictValueRepresentation(), QVariant("1234"));
}

TEST(DVDNumericProperty, ProjectFileValueIsTextOnly)
{
    for (const auto& p : integerKinds()) {
        for (const QVariant& wrong : {QVariant(5), QVariant(5.0), QVariant(true), QVariant(QVariantMap())})
            EXPECT_FALSE(p->setWithDictValueRepresentation(wrong)) << wrong.typeName();
        EXPECT_EQ(p->getStringRepresentation(), "3");
        EXPECT_TRUE(p->setWithDictValueRepresentation(QStringLiteral("8")));
        EXPECT_EQ(p->getStringRepresentation(), "8");
    }
}

template <class T>
QByteArray bytesOf(T v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

TEST(DVDNumericProperty, DataFormsCarryTagAndNativeBytes)
{
    struct Case {
        std::shared_ptr<DVDProperty> valued;
        std::shared_ptr<DVDProperty> fresh;
        DVDDataRepresentation expected;
    };
    const Case cases[] = {
        {DVDProperty::createDVDUIntegerProperty(1, 0, true, "u", "u", 0xDEADBEEF),
         DVDProperty::createDVDUIntegerProperty(1, 0, true, "u", "u", 0), {5, bytesOf<uint32_t>(0xDEADBEEF)}},
        {DVDProperty::createDVDSIntegerProperty(1, 0, true, "s", "s", -2),
         DVDProperty::createDVDSIntegerProperty(1, 0, true, "s", "s", 0), {6, bytesOf<int32_t>(-2)}},
        {DVDProperty::createDVDULIntegerProperty(1, 0, true, "ul", "ul", 1ull << 40),
         DVDProperty::createDVDULIntegerProperty(1, 0, true, "ul", "ul", 0), {7, bytesOf<uint64_t>(1ull << 40)}},
        {DVDProperty::createDVDSLIntegerProperty(1, 0, true, "sl", "sl", -(1ll << 40)),
         DVDProperty::createDVDSLIntegerProperty(1, 0, true, "sl", "sl", 0), {8, bytesOf<int64_t>(-(1ll << 40))}},
        {DVDProperty::createDVDSizeProperty(1, 0, true, "z", "z", 4096),
         DVDProperty::createDVDSizeProperty(1, 0, true, "z", "z", 0), {7, bytesOf<uint64_t>(4096)}},
        {DVDProperty::createDVDDurationProperty(1, 0, true, "d", "d", 90000),
         DVDProperty::createDVDDurationProperty(1, 0, true, "d", "d", 0), {7, bytesOf<uint64_t>(90000)}},
        {DVDProperty::createDVDFloatProperty(1, 0, true, "f", "f", 0.1f),
         DVDProperty::createDVDFloatProperty(1, 0, true, "f", "f", 0), {16, bytesOf<float>(0.1f)}},
    };
    for (const Case& c : cases) {
        const std::string name = c.valued->getPersistenceNameNS().toStdString();
        EXPECT_EQ(c.valued->getDataRepresentation(), c.expected) << name;
        // Another tag, or a length that does not fit, is refused and the value kept.
        for (const DVDDataRepresentation& wrong :
             {DVDDataRepresentation{uint16_t(c.expected.kind + 1), c.expected.data},
              DVDDataRepresentation{c.expected.kind, c.expected.data + "x"},
              DVDDataRepresentation{c.expected.kind, c.expected.data.left(2)}}) {
            EXPECT_FALSE(c.fresh->setWithDataRepresentation(wrong)) << name;
            EXPECT_EQ(c.fresh->getStringRepresentation(), "0") << name;
        }
        EXPECT_TRUE(c.fresh->setWithDataRepresentation(c.expected)) << name;
        EXPECT_EQ(c.fresh->getStringRepresentation(), c.valued->getStringRepresentation()) << name;
    }
    // Bytes read are clamped like any direct value.
    auto bounded = DVDProperty::createDVDUIntegerProperty(1, 0, true, "u", "u", 5, 0, 10);
    EXPECT_TRUE(bounded->setWithDataRepresentation({5, bytesOf<uint32_t>(500)}));
    EXPECT_EQ(bounded->getValue(), 10u);
}

// ---- Bounds moved with undo ----

class BoundsFixture : public FolderFixture {
public:
    BoundsFixture() : FolderFixture(1, 1)
    {
        leaf = static_cast<TestLeaf*>(folder(0)->getChildObj(0));
        volume = dynamic_cast<DVDUIntegerProperty*>(leaf->getProperty(0, kLeafVolume));
        const uint32_t at = leaf->addSIntegerInspProperty("Pan", "Pan", -5, -10, 10);
        pan = dynamic_cast<DVDSIntegerProperty*>(leaf->getProperty(0, at));
        f_recorder = std::make_shared<Counter>();
        DVDMessageDispatcher::setMessageTracer(f_recorder);
    }
    ~BoundsFixture() { DVDMessageDispatcher::setMessageTracer(nullptr); }

    struct Counter : DVDMessageTracer {
        void willSendMessage(DVDMessageDispatcher*, DVDMessage* m) override
        {
            if (m->getMessageType() == eMESSAGE_PROPERTY_CHANGED)
                ++changes;
        }
        int changes = 0;
    };
    // Ends the turn, so the next change is a step of its own.
    void endTurn() { Platform::EndOfTurnQueue::instance().drain(); }

    TestLeaf* leaf = nullptr;
    DVDUIntegerProperty* volume = nullptr;
    DVDSIntegerProperty* pan = nullptr;
    std::shared_ptr<Counter> f_recorder;
};

TEST(DVDNumericProperty, MovingABoundIsOneUndoStep)
{
    BoundsFixture f;
    ASSERT_TRUE(f.volume && f.pan);
    f.volume->setValue(10);
    f.volume->setMin(50, f.leaf);
    f.endTurn();
    EXPECT_EQ(f.volume->getMin(), 50u);
    EXPECT_EQ(f.volume->getValue(), 50u);
    EXPECT_EQ(f.f_recorder->changes, 1); // the value moved by an ordinary change, which observers hear
    ASSERT_EQ(f.korrel->undoCount(), 1u);

    for (int round = 0; round < 3; ++round) {
        f.f_recorder->changes = 0;
        f.korrel->undo();
        EXPECT_EQ(f.volume->getMin(), 0u) << round;
        EXPECT_EQ(f.volume->getMax(), 1000u) << round;
        EXPECT_EQ(f.volume->getValue(), 10u) << round;
        EXPECT_EQ(f.f_recorder->changes, 0) << round; // the bounds step sets the value directly
        f.korrel->redo();
        EXPECT_EQ(f.volume->getMin(), 50u) << round;
        EXPECT_EQ(f.volume->getValue(), 50u) << round;
        EXPECT_EQ(f.korrel->undoCount(), 1u);
    }

    // A maximum below the minimum (and a minimum above the maximum) changes and records nothing.
    f.volume->setMax(20, f.leaf);
    f.volume->setMin(2000, f.leaf);
    f.endTurn();
    EXPECT_EQ(f.volume->getMax(), 1000u);
    EXPECT_EQ(f.volume->getMin(), 50u);
    EXPECT_EQ(f.korrel->undoCount(), 1u);

    // A lower maximum pulls the value down; undo puts bounds and value back.
    f.volume->setValue(800);
    f.volume->setMax(600, f.leaf);
    f.endTurn();
    EXPECT_EQ(f.volume->getValue(), 600u);
    f.korrel->undo();
    EXPECT_EQ(f.volume->getMax(), 1000u);
    EXPECT_EQ(f.volume->getValue(), 800u);

    // The signed kind moves a value below a raised minimum onto it.
    f.pan->setMin(-2, f.leaf);
    EXPECT_EQ(f.pan->getValue(), -2);
    EXPECT_EQ(f.pan->getMin(), -2);
}

TEST(DVDNumericProperty, BoundsWithoutContextOrChangeRights)
{
    BoundsFixture f;
    // Without a context only the bound moves: no undo step, no message; the value stays inside.
    f.volume->setValue(10);
    f.volume->setMin(30, nullptr);
    f.endTurn();
    EXPECT_EQ(f.volume->getValue(), 30u);
    EXPECT_EQ(f.korrel->undoCount(), 0u);
    EXPECT_EQ(f.f_recorder->changes, 0);
    // A property that refuses change requests still keeps its value inside its bounds, and the
    // bounds step still restores it.
    f.volume->setValue(100);
    f.volume->setUserChangeable(false);
    f.volume->setMax(50, f.leaf);
    f.endTurn();
    EXPECT_EQ(f.volume->getValue(), 50u);
    EXPECT_EQ(f.f_recorder->changes, 0);
    f.korrel->undo();
    EXPECT_EQ(f.volume->getValue(), 100u);
    EXPECT_EQ(f.volume->getMax(), 1000u);
    // The class operation restores through the dispatcher by owner id and property id.
    DVDUIntegerProperty::setUIntegerPropertyBoundsAtomicallyForUndo(kLeafVolume, f.leaf->getID(),
                                                                    f.project->getDataDispatcher().get(), 5, 7, 9);
    EXPECT_EQ(f.volume->getMin(), 5u);
    EXPECT_EQ(f.volume->getValue(), 7u);
    EXPECT_EQ(f.volume->getMax(), 9u);
    // An unknown owner or property changes nothing.
    DVDUIntegerProperty::setUIntegerPropertyBoundsAtomicallyForUndo(999, f.leaf->getID(),
                                                                    f.project->getDataDispatcher().get(), 0, 0, 0);
    DVDUIntegerProperty::setUIntegerPropertyBoundsAtomicallyForUndo(kLeafVolume, 12345,
                                                                    f.project->getDataDispatcher().get(), 0, 0, 0);
    EXPECT_EQ(f.volume->getValue(), 7u);
}

} // namespace
