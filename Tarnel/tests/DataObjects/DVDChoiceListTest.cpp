#include "DataObjects/DVDChoiceList.h"

#include <gtest/gtest.h>

namespace {

const SChoiceList kA[] = {{10, "A0", "a0", 1}, {11, "A1", "a1", 2}, {0, nullptr, nullptr, 0}};
const SChoiceList kB[] = {{20, "B0", "b0", 3}, {21, "B1", nullptr, 4}, {22, "B2", "b2", 5}, {0, nullptr, nullptr, 0}};
const SChoiceList kEmpty[] = {{0, nullptr, nullptr, 0}};
const SChoiceListShort kShort[] = {{7, "Yes", 3}, {9, "NoSuchKeyInTable", 4}, {0, nullptr, 0}};

TEST(DVDChoiceList, ConstantListAnswersItsTable)
{
    const auto a = DVDConstChoiceList::create(kA);
    EXPECT_EQ(a->getNumItems(), 2u);
    EXPECT_EQ(a->getItemValue(1), 11u);
    EXPECT_EQ(a->getItemIcon(1), 2u);
    EXPECT_EQ(a->getPName(0), "a0");
    EXPECT_TRUE(a->getItemName(2).isNull());
    EXPECT_EQ(a->getItemValue(2), 0u);
    EXPECT_EQ(DVDConstChoiceList::create(kEmpty)->getNumItems(), 0u);
    EXPECT_EQ(DVDConstChoiceList::create(nullptr)->getNumItems(), 0u);
    // A key missing from the string table is shown as itself; a localised list shows keys.
    EXPECT_EQ(DVDConstChoiceList_Short::create(kShort, 3)->getItemName(1), "NoSuchKeyInTable");
    EXPECT_EQ(DVDConstChoiceList_Short::create(kShort, 3)->getItemName(0), "Yes");
    EXPECT_EQ(DVDConstChoiceList::create(kA, true)->getItemName(0), "A0");
}

TEST(DVDChoiceList, ShortListPersistentNamesByType)
{
    struct Case {
        int32_t type;
        QString inside;
        QString past; // null: none
    };
    const Case cases[] = {
        {0, "9", QString()},      {1, "1", QString()},   {2, "4", QString()},
        {3, "NoSuchKeyInTable", QString()}, {4, "\"NoSuchKeyInTable\"", "\"\""}, {7, QString(), QString()},
    };
    for (const Case& c : cases) {
        const auto l = DVDConstChoiceList_Short::create(kShort, c.type);
        EXPECT_EQ(l->getPName(1), c.inside) << c.type;
        EXPECT_EQ(l->getPName(1).isNull(), c.inside.isNull()) << c.type;
        EXPECT_EQ(l->getPName(5), c.past) << c.type;
        EXPECT_EQ(l->getPName(5).isNull(), c.past.isNull()) << c.type;
    }
    EXPECT_EQ(DVDConstChoiceList_Short::createTempChoiceListForTextPos()->getPName(4), "Center");
}

TEST(DVDChoiceList, SearchesSkipAbsentNamesAndHonourCase)
{
    const auto b = DVDConstChoiceList::create(kB);
    EXPECT_EQ(b->findValue(22), 2u);
    EXPECT_EQ(b->findValue(20, 1), DVDChoiceList::POS_NOTFOUND);
    EXPECT_EQ(b->findPName(QString(), false), DVDChoiceList::POS_NOTFOUND);
    EXPECT_EQ(b->findPName("", false), DVDChoiceList::POS_NOTFOUND); // item 1 has no name, not an empty one
    EXPECT_EQ(b->findPName("B2", false), DVDChoiceList::POS_NOTFOUND);
    EXPECT_EQ(b->findPName("B2", true), 2u);
    EXPECT_EQ(b->findItemName("b1", true), 1u);
    EXPECT_TRUE(b->valueIsInList(21));
    EXPECT_FALSE(b->valueIsInList(23));
    EXPECT_TRUE(b->description().contains("1\tB1\n"));
}

class KindList : public DVDChoiceList {
public:
    explicit KindList(bool asset) : m_asset(asset) {}
    uint32_t getNumItems() const override { return 0; }
    bool isAssetList() const override { return m_asset; }
    bool isJumpList() const override { return true; }

private:
    bool m_asset;
};

TEST(DVDCompChoiceList, SeparatorsAndIndexMapping)
{
    const auto a = DVDConstChoiceList::create(kA);
    const auto b = DVDConstChoiceList::create(kB);
    const auto c = DVDCompChoiceList::create({a, b}, true);
    ASSERT_EQ(c->getNumItems(), 6u);
    for (uint32_t k = 0; k <= 7; ++k)
        EXPECT_EQ(c->hasMoreItemsThan(k), k < 6u) << k;
    EXPECT_FALSE(DVDCompChoiceList::create({}, true)->hasMoreItemsThan(0));
    EXPECT_EQ(c->getItemName(2), "-");
    EXPECT_EQ(c->getPName(2), "-");
    EXPECT_EQ(c->getItemValue(2), DVDChoiceList::SEPARATOR_VAL);
    EXPECT_TRUE(c->isSeparator(2));
    EXPECT_FALSE(c->isSeparator(3));
    EXPECT_EQ(c->getItemValue(4), 21u);
    EXPECT_EQ(c->findValue(21), 4u);
    EXPECT_EQ(c->findValue(DVDChoiceList::SEPARATOR_VAL), DVDChoiceList::POS_NOTFOUND);
    EXPECT_EQ(c->findValue(10, 3), DVDChoiceList::POS_NOTFOUND); // from 3 only B is searched
    EXPECT_EQ(c->findValue(11, 1), 1u);
    EXPECT_EQ(c->findValue(22, 1), 5u);
    EXPECT_EQ(c->findValue(22, 6), DVDChoiceList::POS_NOTFOUND);
    EXPECT_EQ(c->findPName("b2", 0, false), 5u);
    EXPECT_EQ(c->findItemName("-", false), 2u);
    EXPECT_TRUE(c->getItemName(6).isNull());
    EXPECT_TRUE(c->isSeparator(6));
    uint32_t slot = 0, sub = 0;
    ASSERT_TRUE(c->getIndices(5, &slot, &sub));
    EXPECT_EQ(slot, 2u);
    EXPECT_EQ(sub, 2u);
    EXPECT_FALSE(c->getIndices(6, &slot, &sub));
}

TEST(DVDCompChoiceList, EmptyPartsAndKindPolicies)
{
    EXPECT_EQ(DVDCompChoiceList::create({}, true)->getNumItems(), 0u);
    EXPECT_EQ(DVDCompChoiceList::create({}, true)->findValue(0), DVDChoiceList::POS_NOTFOUND);
    const auto a = DVDConstChoiceList::create(kA);
    EXPECT_EQ(DVDCompChoiceList::create({a}, true)->getNumItems(), 2u);
    // An empty part occupies nothing; its separators still count.
    const auto empty = DVDConstChoiceList::create(kEmpty);
    const auto c = DVDCompChoiceList::create({a, empty, a}, true);
    EXPECT_EQ(c->getNumItems(), 6u);
    EXPECT_EQ(c->findValue(10, 1), 4u);

    const auto asset = std::make_shared<KindList>(true);
    const auto plain = std::make_shared<KindList>(false);
    EXPECT_TRUE(DVDCompChoiceList::create({plain, asset}, false)->isAssetList());
    EXPECT_FALSE(DVDCompChoiceList::create({plain}, false)->isAssetList());
    EXPECT_TRUE(DVDCompChoiceList::create({plain}, false, 2, 0)->isAssetList());
    EXPECT_FALSE(DVDCompChoiceList::create({asset}, false, 1, 1, 1, 1)->isAssetList());
    EXPECT_FALSE(DVDCompChoiceList::create({asset}, false, 1, 1, 1, 1)->isJumpList());
    EXPECT_TRUE(DVDCompChoiceList::create({asset}, false)->isJumpList());
}

} // namespace
