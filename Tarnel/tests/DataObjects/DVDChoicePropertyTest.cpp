#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDPropertyCoding.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "ModelTestSupport.h"
#include "PropertyArchiveSupport.h"
#include "Runtime/NotificationCenter.h"
#include "PropertyMessageSupport.h"

#include <gtest/gtest.h>

namespace {

// A list whose items come and go, like the lists of project objects.
class ObjectList : public DVDChoiceList {
public:
    struct Item {
        uint64_t value;
        QString pname;
    };
    explicit ObjectList(bool asset) : m_asset(asset) {}
    std::vector<Item> items;
    uint32_t getNumItems() const override { return uint32_t(items.size()); }
    QString getItemName(uint32_t i) const override { return i < items.size() ? items[i].pname : QString(); }
    QString getPName(uint32_t i) const override { return i < items.size() ? items[i].pname : QString(); }
    uint64_t getItemValue(uint32_t i) const override { return i < items.size() ? items[i].value : 0; }
    bool isAssetList() const override { return m_asset; }
    bool isJumpList() const override { return !m_asset; }

private:
    bool m_asset;
};

const SChoiceList kModes[] = {
    {100, "First", "first", 0}, {200, "Second", "second", 0}, {300, "Third", "third", 0}, {0, nullptr, nullptr, 0}};

using PropertyMessageSupport::answer;
using PropertyMessageSupport::change;

std::shared_ptr<DVDSingleChoiceProperty> single(uint32_t sel = 0)
{
    return DVDProperty::createDVDSingleChoiceProperty(1, 0, true, "Mode", "Mode", DVDConstChoiceList::create(kModes),
                                                      sel);
}

TEST(DVDSingleChoiceProperty, Construction)
{
    EXPECT_EQ(single(3)->getSelectionIndex(), 0u); // index equal to the count keeps 0
    EXPECT_EQ(single(2)->getSelectedItemValue(), 300u);
    EXPECT_EQ(single(2)->getNSStringValue(), "Third");
    auto byValue = DVDProperty::createDVDSingleChoicePropertyWithValue(1, 0, true, "Mode", "Mode",
                                                                        DVDConstChoiceList::create(kModes), 200);
    EXPECT_EQ(byValue->getSelectionIndex(), 1u);
    AssertionCapture log;
    auto none = DVDProperty::createDVDSingleChoiceProperty(1, 0, true, "Mode", "Mode", nullptr, 1);
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(none->getSelectionIndex(), 0u);
}

TEST(DVDSingleChoiceProperty, ValueMessages)
{
    struct Case {
        const char* what;
        std::function<void(DVDMessage&)> value;
        uint32_t result;
        uint32_t indexAfter;
        uint16_t answerValues; // including the property at the head
    };
    const Case cases[] = {
        {"index", [](DVDMessage& m) { m.appendUInt32Value(2); }, 1, 2, 3},
        {"index16", [](DVDMessage& m) { m.appendUInt16Value(0); }, 1, 0, 3},
        {"same index", [](DVDMessage& m) { m.appendUInt32Value(1); }, 0, 1, 1},
        {"index past end", [](DVDMessage& m) { m.appendUInt32Value(3); }, 2, 1, 1},
        {"negative 16", [](DVDMessage& m) { m.appendSInt16Value(-1); }, 2, 1, 1},
        {"positive 32", [](DVDMessage& m) { m.appendSInt32Value(2); }, 1, 2, 3},
        {"name", [](DVDMessage& m) { m.appendNSStringValue("third"); }, 1, 2, 3},
        {"same name", [](DVDMessage& m) { m.appendNSStringValue("second"); }, 0, 1, 1},
        {"unknown name is refused", [](DVDMessage& m) { m.appendNSStringValue("fourth"); }, 2, 1, 1},
        {"value", [](DVDMessage& m) { m.appendUInt64Value(100); }, 1, 0, 3},
        {"unknown value is refused", [](DVDMessage& m) { m.appendUInt64Value(999); }, 2, 1, 1},
        {"negative 64 is value 0, not in the list", [](DVDMessage& m) { m.appendSInt64Value(-1); }, 2, 1, 1},
        {"float", [](DVDMessage& m) { m.appendFloatValue(1); }, 2, 1, 1},
        {"no value", [](DVDMessage&) {}, 2, 1, 1},
    };
    for (const Case& c : cases) {
        auto p = single(1);
        auto m = change();
        c.value(*m);
        auto r = answer();
        EXPECT_EQ(p->setValueByMessage(m.get(), r.get()), c.result) << c.what;
        EXPECT_EQ(p->getSelectionIndex(), c.indexAfter) << c.what;
        EXPECT_EQ(r->getCountValues(), c.answerValues) << c.what;
    }
    auto p = single(1);
    auto m = change();
    m->appendUInt32Value(2);
    auto r = answer();
    p->setValueByMessage(m.get(), r.get());
    EXPECT_EQ(r->getUInt32Value(1), 1u);
    EXPECT_EQ(r->getUInt32Value(2), 2u);

    // A property value goes the index way; the user-changeable flag is honoured.
    auto other = single(2);
    auto byProperty = change();
    byProperty->appendPropertyValue(other);
    auto q = single(0);
    EXPECT_EQ(q->setValueByMessage(byProperty.get()), kDVDPropertyChanged);
    EXPECT_EQ(q->getSelectionIndex(), 2u);
    q->setUserChangeable(false);
    auto again = change();
    again->appendUInt32Value(0);
    EXPECT_EQ(q->setValueByMessage(again.get()), kDVDPropertyRefused);
}

TEST(DVDSingleChoiceProperty, SavedForms)
{
    auto p = single(2);
    EXPECT_EQ(p->getDictValueRepresentation(), QVariant("third"));
    EXPECT_EQ(p->getStringRepresentation(), "third");
    EXPECT_EQ(p->getDataRepresentation(), (DVDDataRepresentation{129, "third"}));

    struct Case {
        const char* what;
        std::function<bool(DVDSingleChoiceProperty&)> read;
        bool answer;
        uint32_t index;
    };
    const Case cases[] = {
        {"dict", [](auto& q) { return q.setWithDictValueRepresentation(QVariant("second")); }, true, 1},
        {"dict not a string", [](auto& q) { return q.setWithDictValueRepresentation(QVariant(1)); }, false, 0},
        {"unknown name keeps", [](auto& q) { return q.setWithStringRepresentation("nothing"); }, true, 0},
        {"utf8", [](auto& q) { return q.setWithDataRepresentation({129, "third"}); }, true, 2},
        {"c string", [](auto& q) { return q.setWithDataRepresentation({128, "second"}); }, true, 1},
        {"other kind", [](auto& q) { return q.setWithDataRepresentation({130, "second"}); }, false, 0},
    };
    for (const Case& c : cases) {
        auto q = single(0);
        EXPECT_EQ(c.read(*q), c.answer) << c.what;
        EXPECT_EQ(q->getSelectionIndex(), c.index) << c.what;
    }
}

TEST(DVDSingleChoiceProperty, ArchiveKeepsIndexForUndoAndNameOtherwise)
{
    auto p = single(2);
    auto fresh = [] { return single(0); };
    {
        DVDPropertyCoderContext undoArchive;
        undoArchive.forUndo = true;
        DVDPropertyCoderScope undo(undoArchive);
        auto back = std::dynamic_pointer_cast<DVDSingleChoiceProperty>(PropertyArchiveSupport::roundTrip(p, fresh));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getSelectionIndex(), 2u);
    }
    auto back = std::dynamic_pointer_cast<DVDSingleChoiceProperty>(PropertyArchiveSupport::roundTrip(p, fresh));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getSelectionIndex(), 2u);
    // An archive without a version for the class carries no record of the kind.
    auto old = std::dynamic_pointer_cast<DVDSingleChoiceProperty>(PropertyArchiveSupport::roundTrip(p, fresh, 0));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->getSelectionIndex(), 0u);
}

// ---- Dynamic single choice ----

std::shared_ptr<ObjectList> assets()
{
    auto l = std::make_shared<ObjectList>(true);
    l->items = {{0, "notSet"}, {0x10101, "VideoAsset \"intro\""}, {0x10102, "VideoAsset \"main\""},
                {0x10103, "AudioAsset \"song\""}};
    return l;
}

TEST(DVDDynSingleChoiceProperty, FollowsValueAndFallsBackWhenAnAssetGoes)
{
    auto list = assets();
    auto p = DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "Asset", "Asset", list, 0x10102, 0);
    EXPECT_EQ(p->getSelectionIndex(), 2u);
    list->items.erase(list->items.begin() + 1); // reordered: the value is found again
    EXPECT_EQ(p->getSelectionIndex(), 1u);
    EXPECT_EQ(p->getSelectedItemValue(), 0x10102u);
    list->items.erase(list->items.begin() + 1); // the asset leaves the project
    EXPECT_EQ(p->getSelectedItemValue(), 0u);
    EXPECT_EQ(p->getSelItemValue(), 0u); // and the default holds from now on
    EXPECT_EQ(p->getSelectionIndex(), 0u);

    // Not an asset list: the old id stays, the index reads as the default position.
    auto jumps = std::make_shared<ObjectList>(false);
    jumps->items = {{0, "none"}, {0x10201, "Menu \"m\""}};
    auto j = DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "Jump", "Jump", jumps, 0x10201, 0);
    jumps->items.pop_back();
    EXPECT_EQ(j->getSelectedItemValue(), 0x10201u);
    EXPECT_EQ(j->getSelectionIndex(), 0u);
}

TEST(DVDDynSingleChoiceProperty, SelectionEdges)
{
    auto empty = std::make_shared<ObjectList>(true);
    auto p = DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "Asset", "Asset", empty, 0, 0);
    EXPECT_FALSE(p->setSelectedIndex(0));
    EXPECT_EQ(p->getSelectionIndex(), 0u);
    // Values are stored without lookup; unknown names select the default position.
    auto q = DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "Asset", "Asset", assets(), 0x10103, 1);
    EXPECT_TRUE(q->setSelectedValue(0x999));
    EXPECT_EQ(q->getSelItemValue(), 0x999u);
    EXPECT_FALSE(q->setSelectedNSString("missing"));
    EXPECT_EQ(q->getSelItemValue(), 0x10101u);
    // A message carrying another choice property takes its value.
    auto from = DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "Asset", "Asset", assets(), 0x10103, 0);
    auto m = change();
    m->appendPropertyValue(from);
    auto r = answer();
    EXPECT_EQ(q->setValueByMessage(m.get(), r.get()), kDVDPropertyChanged);
    EXPECT_EQ(q->getSelItemValue(), 0x10103u);
    EXPECT_EQ(r->getUInt64Value(2), 0x10103u);
    EXPECT_EQ(q->setValueByMessage(m.get()), kDVDPropertyUnchanged);

    // A name the list does not have is refused and keeps the selection (no fall-back to the
    // default position); a known name is taken.
    auto unknown = change();
    unknown->appendNSStringValue("missing");
    auto refused = answer();
    EXPECT_EQ(q->setValueByMessage(unknown.get(), refused.get()), kDVDPropertyRefused);
    EXPECT_EQ(q->getSelItemValue(), 0x10103u);
    EXPECT_EQ(refused->getCountValues(), 1);
    auto known = change();
    known->appendNSStringValue(q->getChoiceList()->getPName(1));
    EXPECT_EQ(q->setValueByMessage(known.get()), kDVDPropertyChanged);
    EXPECT_EQ(q->getSelItemValue(), q->getChoiceList()->getItemValue(1));
}

TEST(DVDDynSingleChoiceProperty, SavedNameWaitsForPostProcess)
{
    struct Case {
        const char* saved;
        uint64_t value;
        bool notified;
    };
    const Case cases[] = {
        {"VideoAsset \"main\"", 0x10102, false}, // directly
        {"VideoAsset", 0x10101, true},           // the first asset of that kind
        {"AudioAsset", 0x10103, true},
        {"notSet", 0, false},
        {"Menu \"gone\"", 0, true},
    };
    for (const Case& c : cases) {
        auto p = DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "Asset", "Asset", assets(), 0, 0);
        QStringList posted;
        auto& center = Platform::NotificationCenter::defaultCenter();
        auto token = center.addObserver(
            nullptr, kPropertyInvalidSelectionNotification,
            static_cast<const void*>(static_cast<DVDProperty*>(p.get())),
            [&](const Platform::Notification& n) { posted << n.userInfo.value("InvalidSelection").toString(); });
        EXPECT_TRUE(p->setWithDictValueRepresentation(QVariant(QString(c.saved))));
        EXPECT_EQ(p->pendingSelectionName(), c.saved);
        EXPECT_TRUE(p->postProcess());
        token.reset();
        EXPECT_EQ(p->getSelectedItemValue(), c.value) << c.saved;
        EXPECT_EQ(!posted.isEmpty(), c.notified) << c.saved;
        EXPECT_TRUE(p->pendingSelectionName().isEmpty());
    }
}

TEST(DVDDynSingleChoiceProperty, ClipboardArchiveTranslatesAssets)
{
    auto p = DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "Asset", "Asset", assets(), 0x10102, 0);
    auto fresh = [] {
        return DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "Asset", "Asset", assets(), 0, 0);
    };
    std::vector<uint64_t> reported;
    DVDPropertyCoderContext clip;
    clip.forClipBoardWithRef = true;
    clip.addAsset = [&](uint64_t v) { reported.push_back(v); };
    clip.translateAsset = [](uint64_t v) { return v == 0x10102 ? 0x10103 : v; };
    DVDPropertyCoderScope scope(clip);
    auto back = std::dynamic_pointer_cast<DVDDynSingleChoiceProperty>(PropertyArchiveSupport::roundTrip(p, fresh));
    ASSERT_TRUE(back);
    EXPECT_EQ(reported, std::vector<uint64_t>{0x10102});
    EXPECT_EQ(back->getSelectedItemValue(), 0x10103u);
}

// ---- Multiple choice ----

std::shared_ptr<DVDMultipleChoiceProperty> multiple(const DVDBitset* bits = nullptr)
{
    static const SChoiceListShort k32[] = {
        {0, "a", 0}, {1, "b", 0}, {2, "c", 0}, {3, "d", 0}, {4, "e", 0}, {5, "f", 0}, {6, "g", 0}, {7, "h", 0},
        {8, "i", 0}, {9, "j", 0}, {0, nullptr, 0}};
    return DVDProperty::createDVDMultipleChoiceProperty(1, 0, true, "Set", "Set",
                                                        DVDConstChoiceList_Short::create(k32, 1), bits);
}

TEST(DVDMultipleChoiceProperty, StringForm)
{
    DVDBitset bits(32);
    bits.set(0, true);
    bits.set(9, true);
    auto p = multiple(&bits);
    EXPECT_EQ(p->getStringRepresentation(), "(size:4 Data:0000 0201 )");
    EXPECT_EQ(p->getSelectionBitsetType(), 0x201u);

    struct Case {
        const char* text;
        bool ok;
        uint32_t word0;
    };
    const Case cases[] = {
        {"(size:4 Data:0000 0201 )", true, 0x201},
        {" ( size: 4 Data: 0000 0a01 ) ", true, 0xa01},
        {"(size:0 Data:)", true, 0},
        {"(size:2 Data:)", false, 0x201},
        {"(size:4 Data:0000 0201", false, 0x201},
        {"size:4 Data:0000 0201 )", false, 0x201},
        {"(size:3 Data:0000 01 )", true, 0},
    };
    for (const Case& c : cases) {
        auto q = multiple(&bits);
        EXPECT_EQ(q->setWithStringRepresentation(c.text), c.ok) << c.text;
        EXPECT_EQ(q->getSelectionBitsetType(), c.word0) << c.text;
    }
    auto empty = multiple();
    EXPECT_TRUE(empty->setWithStringRepresentation("(size:0 Data:)"));
    EXPECT_EQ(empty->getStringRepresentation(), "(size:0 Data:)");
    EXPECT_TRUE(empty->setWithDataRepresentation({130, QByteArray("\x01\x02\x03\x04", 4)}));
    EXPECT_EQ(empty->getStringRepresentation(), "(size:4 Data:0102 0304 )");
}

TEST(DVDMultipleChoiceProperty, MessagesSavedFormsAndArchive)
{
    auto p = multiple();
    auto same = change();
    same->appendBitsetValue(p->getSelection());
    EXPECT_EQ(p->setValueByMessage(same.get()), kDVDPropertyUnchanged);
    auto m = change();
    m->appendBitsetValue(DVDBitset::createDVDBitsetWithBits(0x5));
    auto r = answer();
    EXPECT_EQ(p->setValueByMessage(m.get(), r.get()), kDVDPropertyChanged);
    EXPECT_TRUE(p->isBitSetInSelection(2));
    EXPECT_EQ(r->getCountValues(), 3);
    auto wrong = change();
    wrong->appendUInt32Value(5);
    EXPECT_EQ(p->setValueByMessage(wrong.get()), kDVDPropertyRefused);

    // The caller's copy does not reach the property.
    auto copy = p->getSelection();
    copy->set(7, true);
    EXPECT_FALSE(p->isBitSetInSelection(7));

    auto q = multiple();
    EXPECT_TRUE(q->setWithDictValueRepresentation(p->getDictValueRepresentation()));
    EXPECT_EQ(q->getSelectionBitsetType(), 0x5u);
    EXPECT_FALSE(q->setWithDictValueRepresentation(QVariant("x")));
    EXPECT_FALSE(q->setWithDataRepresentation({129, "x"}));

    DVDBitset::registerArchiveClass();
    auto back = std::dynamic_pointer_cast<DVDMultipleChoiceProperty>(
        PropertyArchiveSupport::roundTrip(p, [] { return multiple(); }));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getSelectionBitsetType(), 0x5u);
}

TEST(DVDDynSingleChoiceProperty, NamesTheAssetItSelectsOnlyOverAnAssetList)
{
    auto assets = std::make_shared<ObjectList>(true);
    auto jumps = std::make_shared<ObjectList>(false);
    assets->items = jumps->items = {{0x10007, "clip"}};
    const auto make = [](std::shared_ptr<DVDChoiceList> list, uint64_t value) {
        return DVDProperty::createDVDDynSingleChoiceProperty(1, 0, true, "A", "A", std::move(list), value);
    };
    EXPECT_EQ(make(assets, 0x10007)->getUsedAssetOID(), 0x10007u);
    EXPECT_EQ(make(assets, 0)->getUsedAssetOID(), 0u);
    EXPECT_EQ(make(jumps, 0x10007)->getUsedAssetOID(), 0u);
}

} // namespace
