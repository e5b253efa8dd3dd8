#include "DataObjects/Tools/DVDHashList.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct Obj {
    explicit Obj(int v) : value(v) {}
    int value;
};
using Table = DVDHashListID<Obj>;

std::shared_ptr<Obj> obj(int v) { return std::make_shared<Obj>(v); }

// Every (key, value) in iteration order.
std::vector<std::pair<uint64_t, int>> walk(const Table& table)
{
    std::vector<std::pair<uint64_t, int>> items;
    auto it = table.createIterator();
    while (it->hasMoreItems()) {
        uint64_t key = 0;
        auto value = it->getNextItem(&key);
        items.emplace_back(key, value ? value->value : -1);
    }
    return items;
}

} // namespace

TEST(DVDHashListID, DuplicateKeysNewestFirst)
{
    Table table(7);
    table.addItem(5, obj(1));
    table.addItem(5, obj(2));
    EXPECT_EQ(table.getItem(5)->value, 2);
    EXPECT_EQ(table.removeItem(5)->value, 2);
    EXPECT_EQ(table.getItem(5)->value, 1);
    table.addItem(5, obj(3));
    EXPECT_EQ(table.removeAllItemsWithKey(5), 2u);
    EXPECT_FALSE(table.getItem(5));
    EXPECT_FALSE(table.removeItem(5));
    EXPECT_TRUE(table.isEmpty());
}

TEST(DVDHashListID, KeysSharingABucketNeverMatch)
{
    Table table(16);
    table.addItem(5, obj(1));
    table.addItem(5 + 16, obj(2));
    EXPECT_EQ(table.getItem(5)->value, 1);
    EXPECT_EQ(table.getItem(21)->value, 2);
    EXPECT_EQ(table.removeAllItemsWithKey(5), 1u);
    EXPECT_EQ(table.getItem(21)->value, 2);

    // getAllItemsWithKey: null for an empty bucket, an empty list for a bucket of other keys.
    EXPECT_FALSE(table.getAllItemsWithKey(6));
    auto none = table.getAllItemsWithKey(5);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0u);
    table.addItem(21, obj(3));
    auto both = table.getAllItemsWithKey(21);
    ASSERT_TRUE(both);
    ASSERT_EQ(both->count(), 2u);
    EXPECT_EQ(both->getItem(0)->value, 3);
    EXPECT_EQ(both->getItem(1)->value, 2);

    // Keys with the top bit set use the whole 64-bit remainder.
    const uint64_t high = 0x8000000000000005ull;
    table.addItem(high, obj(9));
    EXPECT_EQ(table.getItem(high)->value, 9);
    EXPECT_FALSE(table.getItem(high % 16));
}

TEST(DVDHashListID, ByObjectOperationsUseIdentity)
{
    Table table(4);
    auto a = obj(1), b = obj(1);
    table.addItem(3, a);
    table.addItem(3, b);
    EXPECT_FALSE(table.removeItem(obj(1).get(), 3)); // an equal object is not the object
    EXPECT_EQ(table.removeItem(a.get(), 3), a);
    EXPECT_EQ(table.getItem(3), b);

    auto c = obj(4);
    table.replaceItem(b.get(), 3, c);
    EXPECT_EQ(table.getItem(3), c);
    table.replaceItem(b.get(), 3, obj(5)); // no match: added
    EXPECT_EQ(table.getAllItemsWithKey(3)->count(), 2u);
    EXPECT_EQ(table.getItem(3)->value, 5);

    table.replaceItem(3, obj(6)); // the first item with the key
    EXPECT_EQ(table.getItem(3)->value, 6);
    EXPECT_EQ(table.getAllItemsWithKey(3)->count(), 2u);
    table.replaceItem(8, obj(7)); // missing key: added
    EXPECT_EQ(table.getItem(8)->value, 7);
}

TEST(DVDHashListID, ReleasesObjectsItLetsGo)
{
    auto kept = obj(1);
    std::weak_ptr<Obj> watch = kept;
    {
        Table table(2);
        table.addItem(1, kept);
        kept.reset();
        EXPECT_FALSE(watch.expired());
        table.replaceItem(1, obj(2));
        EXPECT_TRUE(watch.expired());
        auto again = obj(3);
        watch = again;
        table.addItem(9, std::move(again));
    }
    EXPECT_TRUE(watch.expired()); // destruction releases what remains
}

TEST(DVDHashListID, FindMaxKeyIsUnsigned)
{
    Table table(3);
    EXPECT_EQ(table.findMaxKey(), ~0ull);
    table.addItem(7, obj(1));
    table.addItem(~0ull, obj(2));
    EXPECT_EQ(table.findMaxKey(), 7u);
    table.addItem(0x8000000000000000ull, obj(3));
    EXPECT_EQ(table.findMaxKey(), 0x8000000000000000ull);
}

TEST(DVDHashListID, IterationAndCopyKeepChainOrder)
{
    Table table(4);
    table.addItem(1, obj(10));
    table.addItem(5, obj(50)); // same bucket as 1, ahead of it
    table.addItem(3, obj(30));
    table.addItem(2, obj(20));
    const std::vector<std::pair<uint64_t, int>> expected{{5, 50}, {1, 10}, {2, 20}, {3, 30}};
    EXPECT_EQ(walk(table), expected);

    auto copy = Table::createDVDHashListIDcopy(table);
    EXPECT_EQ(copy->bucketCount(), 4u);
    EXPECT_EQ(walk(*copy), expected);
    EXPECT_EQ(copy->getItem(5), table.getItem(5)); // objects shared, not copied
    copy->removeItem(5);
    EXPECT_EQ(table.getItem(5)->value, 50);

    auto it = table.createIterator();
    uint64_t key = 0;
    EXPECT_EQ(it->getFirstItem(&key)->value, 50);
    EXPECT_EQ(key, 5u);
    table.clear();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_FALSE(table.createIterator()->hasMoreItems());
    EXPECT_FALSE(table.createIterator()->getNextItem());
}

TEST(DVDHashListID, PoolReusesRecords)
{
    Table::cleanupFreelist();
    using Pool = DVDHashItemPool<std::shared_ptr<Obj>>;
    EXPECT_EQ(Pool::pooledCount(), 0u);
    {
        Table table(8);
        for (int i = 0; i < 10; ++i)
            table.addItem(uint64_t(i), obj(i));
    }
    EXPECT_EQ(Pool::pooledCount(), 10u);
    Table table(8);
    table.addItem(1, obj(1));
    EXPECT_EQ(Pool::pooledCount(), 9u);
    Table::cleanupFreelist();
    EXPECT_EQ(Pool::pooledCount(), 0u);

    // Another thread has a pool of its own, emptied when the thread ends.
    std::thread worker([] {
        Table local(4);
        local.addItem(1, obj(1));
        local.clear();
        EXPECT_EQ(Pool::pooledCount(), 1u);
    });
    worker.join();
    EXPECT_EQ(Pool::pooledCount(), 0u);
}

TEST(DVDHashListVoid, ReplaceAnswersWhatItReplaced)
{
    int a = 1, b = 2;
    DVDHashListVoid table(5);
    EXPECT_EQ(table.replaceItem(3, &a), nullptr); // added
    EXPECT_EQ(table.getItem(3), &a);
    EXPECT_EQ(table.replaceItem(3, &b), &a);
    EXPECT_EQ(table.getItem(3), &b);
    table.addItem(8, &a);
    EXPECT_EQ(table.findMaxKey(), 8u);
    EXPECT_EQ(table.removeItem(3), &b);
    EXPECT_EQ(table.removeItem(3), nullptr);
    auto it = table.createIterator();
    uint64_t key = 0;
    EXPECT_EQ(it->getNextItem(&key), &a);
    EXPECT_EQ(key, 8u);
    EXPECT_FALSE(it->hasMoreItems());
}

TEST(DVDCashID, OldestEntryLeavesFirst)
{
    DVDCashID<Obj> cache(2);
    auto first = obj(1);
    std::weak_ptr<Obj> watchFirst = first;
    cache.addItem(std::move(first), 1);
    cache.addItem(obj(2), 2);
    cache.addItem(obj(3), 3);
    EXPECT_FALSE(cache.getItem(1));
    EXPECT_TRUE(watchFirst.expired()); // released by the table
    EXPECT_EQ(cache.getItem(2)->value, 2);
    EXPECT_EQ(cache.getItem(3)->value, 3);
    cache.addItem(obj(4), 4);
    EXPECT_FALSE(cache.getItem(2));

    cache.clearAll();
    EXPECT_FALSE(cache.getItem(3));
    EXPECT_FALSE(cache.getItem(4));
    cache.addItem(obj(5), 5);
    EXPECT_EQ(cache.getItem(5)->value, 5);
}

TEST(DVDHashListID, ATableWithoutBucketsGetsOne)
{
    Table table(0);
    EXPECT_EQ(table.bucketCount(), 1u);
    EXPECT_TRUE(table.isEmpty());
    table.addItem(12345, obj(1));
    table.addItem(7, obj(2));
    EXPECT_EQ(table.getItem(12345)->value, 1);
    EXPECT_EQ(table.findMaxKey(), 12345u);
}
