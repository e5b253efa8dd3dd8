#include "DataObjects/Tools/DVDOidTypeList.h"

#include "DataObjects/Tools/DVDToolsArchiving.h"
#include "Runtime/Exception.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

std::vector<uint64_t> idsOf(const DVDOidTypeList& list) { return std::vector<uint64_t>(list.begin(), list.end()); }

std::shared_ptr<DVDOidTypeList> listOf(std::initializer_list<uint64_t> ids)
{
    auto list = DVDOidTypeList::createDVDOidTypeList();
    for (uint64_t id : ids)
        list->addItem(id);
    return list;
}

} // namespace

TEST(DVDOidTypeList, TheSortedFlagFollowsEveryChange)
{
    auto list = listOf({5, 3});
    EXPECT_FALSE(list->isSorted());
    list->sort();
    EXPECT_EQ(idsOf(*list), (std::vector<uint64_t>{3, 5}));
    EXPECT_TRUE(list->isSorted());

    struct Case {
        const char* what;
        void (*change)(DVDOidTypeList&);
        bool sorted;
    } cases[] = {
        {"insert 4 at 1", [](DVDOidTypeList& l) { l.insertItem(4, 1); }, true},
        {"insert 6 at 1", [](DVDOidTypeList& l) { l.insertItem(6, 1); }, false},
        {"insert 1 past the end", [](DVDOidTypeList& l) { l.insertItem(1, 99); }, false},
        {"set 7 at 1", [](DVDOidTypeList& l) { l.setItem(1, 7); }, true},
        {"set 10 at 1", [](DVDOidTypeList& l) { l.setItem(1, 10); }, false},
        {"set 5 at 1 (equal neighbours allowed)", [](DVDOidTypeList& l) { l.setItem(1, 5); }, true},
        {"add 9", [](DVDOidTypeList& l) { l.addItem(9); }, true},
        {"add 8", [](DVDOidTypeList& l) { l.addItem(8); }, false},
        {"refused move", [](DVDOidTypeList& l) { l.moveItem(1, 1); }, true},
        {"move back into order", [](DVDOidTypeList& l) { l.moveItem(0, 1); l.moveItem(1, 0); }, false},
        {"delete", [](DVDOidTypeList& l) { l.deleteItem(0); }, true},
        {"clear", [](DVDOidTypeList& l) { l.addItem(1); l.clear(); }, true},
    };
    for (const Case& c : cases) {
        auto l = listOf({3, 5, 9});
        ASSERT_TRUE(l->isSorted());
        c.change(*l);
        EXPECT_EQ(l->isSorted(), c.sorted) << c.what;
    }
}

TEST(DVDOidTypeList, OutOfRangeAnswers)
{
    DVDOidTypeList list;
    EXPECT_EQ(list.getItem(0), 0u);
    EXPECT_EQ(list.popItem(), 0u);
    EXPECT_EQ(list.getTopItem(), 0u);
    EXPECT_EQ(list.deleteItem(3), 0u);
    EXPECT_FALSE(list.setItem(0, 1));
    EXPECT_EQ(list.indexOf(4), DVDOidTypeList::kNotFound);
    list.addItem(4);
    list.addItem(4);
    EXPECT_EQ(list.indexOf(4), 0u);
    EXPECT_EQ(list.popItem(), 4u);
    EXPECT_EQ(list.count(), 1u);
}

TEST(DVDOidTypeList, FindPosAndSortIn)
{
    auto list = listOf({1, 5, 9});
    struct Case {
        uint64_t id;
        uint32_t pos;
    } cases[] = {{0, 0}, {1, 0}, {5, 1}, {7, 2}, {9, 2}, {10, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(list->findPos(c.id), c.pos) << c.id;
    EXPECT_EQ(DVDOidTypeList().findPos(3), 0u);
    EXPECT_EQ(listOf({9, 1})->findPos(5), 2u); // order unknown: the count

    EXPECT_EQ(list->sortInItem(7), 2u);
    EXPECT_EQ(idsOf(*list), (std::vector<uint64_t>{1, 5, 7, 9}));
    EXPECT_TRUE(list->isSorted());

    auto unsorted = listOf({9, 2, 4});
    EXPECT_EQ(unsorted->sortInItem(3), 1u);
    EXPECT_EQ(idsOf(*unsorted), (std::vector<uint64_t>{2, 3, 4, 9}));

    // Unsigned order: ids with the top bit set come last.
    auto high = listOf({0x8000000000000000ull, 1});
    high->sort();
    EXPECT_EQ(idsOf(*high), (std::vector<uint64_t>{1, 0x8000000000000000ull}));
    EXPECT_EQ(high->findPos(0x7FFFFFFFFFFFFFFFull), 1u);
}

TEST(DVDOidTypeList, MergeAndDoublets)
{
    auto list = listOf({1, 9, 10});
    auto other = listOf({9, 2});
    list->sortInList(*other);
    EXPECT_EQ(idsOf(*list), (std::vector<uint64_t>{1, 2, 9, 9, 10}));
    EXPECT_EQ(list->count(), 5u);
    EXPECT_TRUE(list->isSorted());
    EXPECT_EQ(idsOf(*other), (std::vector<uint64_t>{2, 9})); // the argument is sorted on the way

    auto intoEmpty = DVDOidTypeList::createDVDOidTypeList();
    intoEmpty->sortInList(*listOf({3, 1}));
    EXPECT_EQ(idsOf(*intoEmpty), (std::vector<uint64_t>{1, 3}));

    auto self = listOf({2, 1});
    self->sortInList(*self);
    EXPECT_EQ(idsOf(*self), (std::vector<uint64_t>{1, 1, 2, 2}));

    auto doublets = listOf({9, 1, 9, 1, 1});
    doublets->removeDoublets();
    EXPECT_EQ(idsOf(*doublets), (std::vector<uint64_t>{1, 9}));
    EXPECT_EQ(doublets->getItem(2), 0u);
}

TEST(DVDOidTypeList, SortMatchesTheStandardSort)
{
    std::mt19937_64 random(7);
    for (int round = 0; round < 50; ++round) {
        DVDOidTypeList list;
        std::vector<uint64_t> reference;
        const int n = int(random() % 60);
        for (int i = 0; i < n; ++i) {
            const uint64_t id = random() % 4 == 0 ? random() : random() % 20;
            list.addItem(id);
            reference.push_back(id);
        }
        list.sort();
        std::sort(reference.begin(), reference.end());
        EXPECT_EQ(idsOf(list), reference) << round;
        list.removeDoublets();
        reference.erase(std::unique(reference.begin(), reference.end()), reference.end());
        EXPECT_EQ(idsOf(list), reference) << round;
    }
}

TEST(DVDOidTypeList, CopiesAndArchives)
{
    auto list = listOf({3, 1, 2});
    auto copy = list->copy();
    EXPECT_EQ(idsOf(*copy), idsOf(*list));
    EXPECT_EQ(copy->capacity(), 3u);
    EXPECT_EQ(copy->blockSize(), 16u);
    EXPECT_EQ(DVDOidTypeList().copy()->capacity(), 16u);
    DVDOidTypeList other;
    other.addFrom(*list);
    EXPECT_EQ(idsOf(other), idsOf(*list));

    DVDRegisterToolsArchiveClasses();
    auto sorted = listOf({1, 2, 0xFFFFFFFFFFFFFFF0ull});
    ASSERT_TRUE(sorted->isSorted());
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(sorted.get());
    auto back = std::dynamic_pointer_cast<DVDOidTypeList>(Platform::SequentialUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(idsOf(*back), idsOf(*sorted));
    EXPECT_FALSE(back->isSorted()); // read lists are of unknown order
    for (qsizetype cut = 0; cut < data.size(); ++cut)
        EXPECT_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(data.left(cut)), Platform::Exception);
}
