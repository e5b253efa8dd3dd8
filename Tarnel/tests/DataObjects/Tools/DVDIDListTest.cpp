#include "DataObjects/Tools/DVDIDList.h"

#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tools/DVDToolsArchiving.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Item {
    explicit Item(int v) : value(v) {}
    int value;
};
using ItemList = DVDIDList<Item>;

std::vector<int> valuesOf(const ItemList& list)
{
    std::vector<int> values;
    for (const auto& item : list)
        values.push_back(item ? item->value : -1);
    return values;
}

std::shared_ptr<ItemList> listOf(std::initializer_list<int> values)
{
    auto list = ItemList::createDVDIDList();
    for (int v : values)
        list->addItem(std::make_shared<Item>(v));
    return list;
}

} // namespace

TEST(DVDIDList, GrowsInWholeBlocks)
{
    ItemList list(0, 0);
    EXPECT_EQ(list.capacity(), 16u);
    EXPECT_EQ(list.blockSize(), 16u);
    for (int i = 0; i < 16; ++i)
        list.addItem(std::make_shared<Item>(i));
    EXPECT_EQ(list.capacity(), 16u);
    EXPECT_EQ(list.addItem(std::make_shared<Item>(16)), 16u);
    EXPECT_EQ(list.capacity(), 32u);

    struct Case {
        uint32_t needed;
        uint32_t capacity;
    } cases[] = {{33, 48}, {32, 32}, {1, 16}, {48, 48}, {49, 64}};
    for (const Case& c : cases) {
        ItemList sized(16, 16);
        sized.checkSize(c.needed);
        EXPECT_EQ(sized.capacity(), c.capacity) << c.needed;
    }
    ItemList odd(5, 7);
    odd.checkSize(6);
    EXPECT_EQ(odd.capacity(), 7u);
    odd.checkSize(15);
    EXPECT_EQ(odd.capacity(), 21u);
}

namespace {

// Counts the moves of items between storages, which is what growing a list costs.
struct Counted {
    static inline uint64_t moves = 0;
    static inline uint64_t made = 0; // default-made items: the slots of a list's storage
    int value = -1;
    Counted() { ++made; }
    explicit Counted(int v) : value(v) {}
    Counted(Counted&& other) noexcept : value(other.value) { ++moves; }
    Counted& operator=(Counted&& other) noexcept
    {
        value = other.value;
        ++moves;
        return *this;
    }
};

struct CountedList : DVDArrayList<Counted> {
    using DVDArrayList::DVDArrayList;
    using DVDArrayList::append;
    using DVDArrayList::insertAt;
    using DVDArrayList::itemAt;
    using DVDArrayList::removeAt;
};

} // namespace

// Filling a list moves each item a bounded number of times whatever its length (growing one block at
// a time moved the whole list at every block: n * n / 32 moves for n items in blocks of 16), while
// the capacity it reports stays the block multiple it always was; the order is kept.
TEST(DVDIDList, GrowingMovesEachItemABoundedNumberOfTimes)
{
    constexpr int n = 20000;
    CountedList list(16, 16);
    Counted::moves = 0;
    for (int i = 0; i < n; ++i) {
        list.append(Counted(i));
        ASSERT_EQ(list.capacity(), (uint32_t(i) / 16 + 1) * 16) << i;
    }
    // One move into place per append, and fewer than two per item for all the growths together.
    EXPECT_LT(Counted::moves, uint64_t(3) * n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(list.itemAt(uint32_t(i)).value, i) << i;

    // checkSize reports the block multiple also past storage already there, and grows the storage
    // when asked for more than it holds; items inserted after that keep their places.
    CountedList sized(16, 16);
    sized.checkSize(40);
    EXPECT_EQ(sized.capacity(), 48u);
    for (int i = 0; i < 48; ++i)
        sized.append(Counted(i));
    EXPECT_EQ(sized.capacity(), 48u);
    sized.insertAt(0, Counted(-5));
    EXPECT_EQ(sized.capacity(), 64u);
    EXPECT_EQ(sized.itemAt(0).value, -5);
    EXPECT_EQ(sized.itemAt(48).value, 47);
}

// Most lists of a project stay empty (an object's extended properties, a leaf's children): a list
// holds no storage until its first item, whatever capacity it reports, and then a few slots, not its
// capacity's worth.
TEST(DVDIDList, AnEmptyListHoldsNoStorage)
{
    Counted::made = 0;
    CountedList empty(16, 16), large(4096, 16);
    EXPECT_EQ(Counted::made, 0u);
    EXPECT_EQ(empty.capacity(), 16u);
    EXPECT_EQ(large.capacity(), 4096u);
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_EQ(empty.itemAt(0).value, -1);

    Counted::made = 0;
    empty.append(Counted(7));
    EXPECT_LE(Counted::made, 1u + 4u); // the item made for the call, and the first storage
    EXPECT_EQ(empty.capacity(), 16u);
    EXPECT_EQ(empty.itemAt(0).value, 7);
    Counted::made = 0;
    large.insertAt(3, Counted(9));
    EXPECT_LE(Counted::made, 1u + 4u);
    EXPECT_EQ(large.capacity(), 4096u);
    EXPECT_EQ(large.itemAt(0).value, 9);
}

TEST(DVDIDList, IndexingAndStackOperations)
{
    auto list = listOf({0, 1, 2});
    EXPECT_EQ(list->insertItem(10, std::make_shared<Item>(3)), 3u); // past the end appends
    EXPECT_EQ(list->insertItem(0, std::make_shared<Item>(9)), 0u);
    EXPECT_EQ(valuesOf(*list), (std::vector<int>{9, 0, 1, 2, 3}));
    EXPECT_FALSE(list->getItem(5));
    EXPECT_FALSE(list->setItem(5, std::make_shared<Item>(7)));
    EXPECT_TRUE(list->setItem(0, std::make_shared<Item>(8)));
    EXPECT_EQ(list->getItem(0)->value, 8);

    auto top = list->popItem();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->value, 3);
    EXPECT_EQ(list->getTopItem()->value, 2);
    EXPECT_EQ(list->count(), 4u);
    auto deleted = list->deleteItem(1);
    EXPECT_EQ(deleted->value, 0);
    EXPECT_EQ(valuesOf(*list), (std::vector<int>{8, 1, 2}));
    EXPECT_FALSE(list->deleteItem(3));

    ItemList empty;
    EXPECT_FALSE(empty.popItem());
    EXPECT_FALSE(empty.getTopItem());
    EXPECT_EQ(empty.indexOf(nullptr), ItemList::kNotFound);
}

TEST(DVDIDList, MoveShiftsTheItemsBetween)
{
    auto list = listOf({0, 1, 2, 3, 4, 5});
    EXPECT_FALSE(list->moveItem(2, 2));
    EXPECT_FALSE(list->moveItem(6, 1));
    EXPECT_FALSE(list->moveItem(1, 6));
    EXPECT_EQ(valuesOf(*list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(list->moveItem(4, 1));
    EXPECT_EQ(valuesOf(*list), (std::vector<int>{0, 4, 1, 2, 3, 5}));
    EXPECT_TRUE(list->moveItem(1, 4));
    EXPECT_EQ(valuesOf(*list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(DVDIDList, OwnershipAndIdentity)
{
    auto shared = std::make_shared<Item>(1);
    auto equalCopy = std::make_shared<Item>(1);
    std::weak_ptr<Item> watch = shared;
    {
        ItemList list;
        list.addItem(shared);
        EXPECT_EQ(list.indexOf(shared.get()), 0u);
        EXPECT_EQ(list.indexOf(equalCopy.get()), ItemList::kNotFound); // identity, never value
        shared.reset();
        EXPECT_FALSE(watch.expired()); // the list keeps it alive
        auto taken = list.deleteItem(0);
        EXPECT_FALSE(watch.expired()); // the caller now holds it
        EXPECT_EQ(taken->value, 1);
    }
    EXPECT_TRUE(watch.expired());

    auto kept = std::make_shared<Item>(2);
    std::weak_ptr<Item> watchKept = kept;
    auto list = ItemList::createDVDIDList();
    list->addItem(std::move(kept));
    list->clear();
    EXPECT_TRUE(watchKept.expired());
    EXPECT_EQ(list->count(), 0u);
    EXPECT_EQ(list->capacity(), 16u);
}

TEST(DVDIDList, ArchiveKeepsItemsAndBlockSize)
{
    DVDRegisterToolsArchiveClasses();
    DVDIDList<Platform::SequentialCodable> list(40, 8);
    auto shared = DVDBitset::createDVDBitsetWithBits(7);
    for (int i = 0; i < 19; ++i)
        list.addItem(i % 5 == 0 ? shared : DVDBitset::createDVDBitsetWithBits(uint32_t(i)));
    list.addItem(nullptr);

    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&list);
    auto object = Platform::SequentialUnarchiver::unarchiveObjectWithData(data);
    auto back = DVDIDList<DVDBitset>::fromArchivedObject(object);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count(), 20u);
    EXPECT_EQ(back->blockSize(), 8u);
    EXPECT_EQ(back->capacity(), 24u); // the smallest multiple of the block that holds the count
    EXPECT_EQ(back->getItem(1)->get32BitValue(), 1u);
    EXPECT_EQ(back->getItem(5)->get32BitValue(), 7u);
    EXPECT_EQ(back->getItem(5), back->getItem(10)); // one object shared, as it was written
    EXPECT_FALSE(back->getItem(19));

    // Items of another kind are refused.
    EXPECT_FALSE(DVDIDList<DVDIDList<Platform::SequentialCodable>>::fromArchivedObject(object));
}

TEST(DVDIDList, DamagedArchivesFailCleanly)
{
    DVDRegisterToolsArchiveClasses();
    DVDIDList<Platform::SequentialCodable> list;
    list.addItem(DVDBitset::createDVDBitsetWithBits(1));
    QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(&list);
    for (qsizetype cut = 0; cut < data.size(); ++cut)
        EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(data.left(cut)), Platform::Exception);

    // A count far beyond the data: the read fails at the first missing item instead of
    // allocating for the count.
    const QByteArray countField = QByteArray::fromHex("4c00000001"); // 'L' 1
    const qsizetype at = data.indexOf(countField, data.indexOf(QByteArray("DVDIDList")));
    ASSERT_GT(at, 0);
    QByteArray huge = data;
    huge.replace(at, countField.size(), QByteArray::fromHex("4cfffffff0"));
    EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(huge), Platform::Exception);
}

TEST(DVDVoidList, HoldsPointersWithoutOwningThem)
{
    int a = 1, b = 2, c = 3;
    DVDVoidList list;
    list.addItem(&a);
    list.addItem(&b);
    EXPECT_EQ(list.insertItem(1, &c), 1u);
    EXPECT_EQ(list.indexOf(&b), 2u);
    EXPECT_EQ(list.getItem(1), &c);
    EXPECT_EQ(list.getItem(3), nullptr);
    EXPECT_TRUE(list.moveItem(2, 0));
    EXPECT_EQ(list.getItem(0), &b);
    EXPECT_EQ(list.popItem(), &c);
    EXPECT_EQ(list.getTopItem(), &a);
    list.clear();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.popItem(), nullptr);
}

TEST(DVDIDList, OldArchiveVersionsReadEmptyAndStillGrow)
{
    DVDRegisterToolsArchiveClasses();
    class OldList : public DVDIDList<Platform::SequentialCodable> {
    public:
        int32_t archiveClassVersion() const override { return 0; }
    };
    OldList old;
    old.addItem(DVDBitset::createDVDBitsetWithBits(1));
    auto back = DVDIDList<Platform::SequentialCodable>::fromArchivedObject(
        Platform::SequentialUnarchiver::unarchiveObjectWithData(Platform::SequentialArchiver::archivedDataWithRootObject(&old)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count(), 0u);
    EXPECT_EQ(back->capacity(), 0u);
    back->addItem(nullptr);
    EXPECT_EQ(back->count(), 1u);
    EXPECT_EQ(back->capacity(), 16u);
}

// A complete list gives back the storage beyond its items (a subtitle's, once made): its items, their
// order and the capacity it reports stay; an emptied list holds none; it still grows afterwards.
TEST(DVDIDList, FittingTheStorageKeepsItemsAndCapacity)
{
    CountedList list(16, 16);
    for (int i = 0; i < 5; ++i)
        list.append(Counted(i));
    Counted::made = 0;
    list.fitStorageToCount();
    EXPECT_EQ(Counted::made, 5u); // a storage of exactly the five
    EXPECT_EQ(list.count(), 5u);
    EXPECT_EQ(list.capacity(), 16u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.itemAt(uint32_t(i)).value, i);
    Counted::made = 0;
    list.fitStorageToCount(); // already fitted: nothing made
    EXPECT_EQ(Counted::made, 0u);
    list.insertAt(2, Counted(20));
    list.append(Counted(30));
    ASSERT_EQ(list.count(), 7u);
    EXPECT_EQ(list.itemAt(2).value, 20);
    EXPECT_EQ(list.itemAt(6).value, 30);
    EXPECT_EQ(list.itemAt(3).value, 2);

    CountedList emptied(16, 16);
    emptied.append(Counted(1));
    emptied.removeAt(0);
    emptied.fitStorageToCount();
    EXPECT_EQ(emptied.begin(), nullptr);
    EXPECT_EQ(emptied.capacity(), 16u);
    emptied.append(Counted(8));
    EXPECT_EQ(emptied.itemAt(0).value, 8);
}
