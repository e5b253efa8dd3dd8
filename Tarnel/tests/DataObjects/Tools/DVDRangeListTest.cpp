// The range list: the documented cases as tables, and one randomised run against a plain model
// that answers every search by scanning.
#include "DataObjects/Tools/DVDRangeList.h"

#include "../ModelTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <vector>

namespace {

// Short names for the tables (file-local names of a test file are unique: test files share unity batches).
constexpr uint32_t kBefore = kRangeBeforeList, kGap = kRangeInGap, kAfter = kRangeAfterList;
constexpr uint64_t kUnbounded = kRangeUnboundedGap;

DVDRangeListPtr listOf(std::initializer_list<std::pair<uint64_t, uint64_t>> ranges, uint64_t firstOID = 1)
{
    auto list = DVDRangeList::createDVDRangeList(0, 3);
    uint64_t oid = firstOID;
    for (auto [start, end] : ranges)
        list->addRange(oid++, start, end - start);
    return list;
}

// The sentinel closes the array and equals the end of the last range.
void expectSentinel(const DVDRangeList& list)
{
    const uint32_t n = list.numRanges();
    ASSERT_GE(list._allocated(), n + 1);
    const _RangeItem& s = list._data()[n];
    EXPECT_EQ(s.start, n ? list.endOfNthRange(n - 1) : 0u);
    EXPECT_EQ(s.duration, 0u);
    EXPECT_EQ(s.oid, 0u);
    EXPECT_EQ(s.status, 0u);
}

TEST(DVDRangeList, EmptyList)
{
    auto list = DVDRangeList::createDVDRangeList(100, 4);
    EXPECT_EQ(list->getListType(), 4);
    EXPECT_EQ(list->grid(), 1u);
    EXPECT_EQ(list->listMinimum(), kRangeNoTime);
    EXPECT_EQ(list->listMaximum(), 0u);
    for (uint64_t t : {uint64_t(0), uint64_t(5), kRangeNoTime - 1})
        EXPECT_EQ(list->findRange(t), kBefore);
    EXPECT_EQ(list->findRange_Nearest(7), kBefore);
    EXPECT_EQ(list->findRange_Successor(7), kBefore);
    uint64_t start = 9, duration = 9;
    EXPECT_TRUE(list->findGAP(3, &start, &duration));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(duration, kUnbounded);
    EXPECT_EQ(list->createCoalescedRangeList(100)->numRanges(), 0u);
    EXPECT_EQ(list->createSubRangeFromSCR(0, 100)->numRanges(), 0u);
    EXPECT_EQ(list->getClipAssetType(0), 1);
    expectSentinel(*list);
}

TEST(DVDRangeList, SearchesOverTwoRanges)
{
    const auto list = listOf({{0, 10}, {20, 30}});
    struct Case {
        uint64_t t;
        uint32_t find, predecessor, successor, nearest;
    } cases[] = {
        {0, 0, 0, 0, 0},          {9, 0, 0, 0, 0},          {10, kGap, 0, 1, 0},
        {14, kGap, 0, 1, 0},      {15, kGap, 0, 1, 1},      {16, kGap, 0, 1, 1},
        {20, 1, 1, 1, 1},         {29, 1, 1, 1, 1},         {30, kAfter, 1, kAfter, 1},
        {1000, kAfter, 1, kAfter, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list->findRange(c.t), c.find) << c.t;
        EXPECT_EQ(list->findRange_simple(c.t), c.find) << c.t;
        EXPECT_EQ(list->findRange_Predecessor(c.t), c.predecessor) << c.t;
        EXPECT_EQ(list->findRange_Successor(c.t), c.successor) << c.t;
        EXPECT_EQ(list->findRange_Nearest(c.t), c.nearest) << c.t;
    }
    EXPECT_EQ(list->oidOfRangeAtSCR(25), 2u);
    EXPECT_EQ(list->oidOfRangeAtSCR(15), 0u);
    EXPECT_EQ(list->startposOfRangeAtSCR(15), kRangeNoTime);
    EXPECT_TRUE(list->inListRange(29));
    EXPECT_FALSE(list->inListRange(30));

    const auto late = listOf({{5, 10}});
    EXPECT_EQ(late->findRange(4), kBefore);
    EXPECT_EQ(late->findRange_Predecessor(4), kBefore);
    EXPECT_EQ(late->findRange_Successor(4), 0u);
}

TEST(DVDRangeList, GapsOverTwoRanges)
{
    const auto list = listOf({{0, 10}, {20, 30}});
    struct Case {
        uint64_t t, minimum;
        uint32_t exclude;
        enum { Plain, Predecessor, Successor, Nearest } kind;
        bool found;
        uint64_t start, duration;
    } cases[] = {
        {15, 0, kRangeNoExclusion, Case::Plain, true, 10, 10},
        {5, 0, kRangeNoExclusion, Case::Plain, false, 0, 0},
        {35, 0, kRangeNoExclusion, Case::Plain, true, 30, kUnbounded},
        {5, 20, kRangeNoExclusion, Case::Successor, true, 30, kUnbounded},
        {25, 0, 1, Case::Successor, true, 10, kUnbounded},   // range 1 treated as absent
        {25, 20, 1, Case::Predecessor, true, 10, kUnbounded},
        {25, 5, kRangeNoExclusion, Case::Predecessor, true, 10, 10},
        {25, 11, kRangeNoExclusion, Case::Predecessor, false, 0, 0},
        {5, 0, 0, Case::Predecessor, true, 0, 20},  // range 0 absent: the leading gap runs to 20
        {35, 100, 1, Case::Predecessor, true, 10, kUnbounded},
        {25, 5, kRangeNoExclusion, Case::Nearest, true, 30, kUnbounded}, // 5 from either: the later wins
        {21, 5, kRangeNoExclusion, Case::Nearest, true, 10, 10},
        {25, 11, kRangeNoExclusion, Case::Nearest, true, 30, kUnbounded},
    };
    for (const Case& c : cases) {
        uint64_t start = 0, duration = 0;
        bool found = false;
        switch (c.kind) {
        case Case::Plain:
            found = list->findGAP(c.t, &start, &duration);
            break;
        case Case::Predecessor:
            found = list->findGAP_Predecessor(c.t, c.minimum, &start, &duration, c.exclude);
            break;
        case Case::Successor:
            found = list->findGAP_Successor(c.t, c.minimum, &start, &duration, c.exclude);
            break;
        case Case::Nearest:
            found = list->findGAP_Nearest(c.t, c.minimum, &start, &duration, c.exclude);
            break;
        }
        EXPECT_EQ(found, c.found) << "t " << c.t << " kind " << c.kind;
        if (c.found && found) {
            EXPECT_EQ(start, c.start) << "t " << c.t << " kind " << c.kind;
            EXPECT_EQ(duration, c.duration) << "t " << c.t << " kind " << c.kind;
        }
    }
    uint64_t duration = 0;
    EXPECT_TRUE(list->findGAP(15, nullptr, &duration)); // the start may be left out
    EXPECT_EQ(duration, 10u);
}

TEST(DVDRangeList, RefusedEditsChangeNothing)
{
    const auto list = listOf({{0, 10}, {20, 30}});
    AssertionCapture log;
    list->addRange(9, 25, 10);                  // starts before the last end
    list->addRange(9, 40, 0);                   // empty
    list->addRange(9, kRangeNoTime - 5, 10);    // ends past the clock
    list->insertRange(1, 9, 5, 3, uint8_t(0), true);  // overlaps range 0
    list->insertRange(1, 9, 12, 9, uint8_t(0), true); // runs into range 1
    list->insertRange(0, 9, 0, 0, uint8_t(0), true);  // empty
    EXPECT_EQ(list->changeStart(1, 5), 0u);           // into range 0
    EXPECT_EQ(list->changeDuration(0, 21), 0u);       // past the next start
    EXPECT_EQ(list->changeStartAndDuration(0, 3, 18), 0u);
    EXPECT_EQ(list->removeRange(2), 0u);
    EXPECT_EQ(list->setSelection(7, true), 0u);
    EXPECT_EQ(log.count(), 9);
    ASSERT_EQ(list->numRanges(), 2u);
    EXPECT_EQ(list->endOfNthRange(0), 10u);
    EXPECT_EQ(list->startposOfNthRange(1), 20u);
    expectSentinel(*list);

    // What fits is taken; the last range moves the sentinel.
    list->insertRange(1, 9, 12, 8, uint8_t(0), true);
    EXPECT_EQ(list->numRanges(), 3u);
    EXPECT_EQ(list->changeDuration(2, 100), 2u);
    EXPECT_EQ(list->listMaximum(), 120u);
    EXPECT_EQ(list->changeStart(2, 25), 2u);
    EXPECT_EQ(list->listMaximum(), 125u);
    expectSentinel(*list);
    EXPECT_EQ(list->removeRange(0), 1u);
    EXPECT_EQ(list->removeRange(1), 2u);
    EXPECT_EQ(list->removeRange(0), 9u);
    EXPECT_EQ(list->numRanges(), 0u);
    EXPECT_EQ(list->listMaximum(), 0u);
    expectSentinel(*list);
}

TEST(DVDRangeList, StatusBits)
{
    auto list = DVDRangeList::createDVDRangeList(4, 1);
    list->addRange(1, 0, 10, 5, true, false, true);
    list->addRange(2, 10, 10, 12, false, true, true);
    list->insertRange(0, 3, 0, 0, 7, true, false); // unvalidated, before everything
    EXPECT_TRUE(list->isSelected(1));
    EXPECT_FALSE(list->isInButtonHighlightArea(1));
    EXPECT_EQ(list->setButtonHighlightArea(1, true), 1u);
    EXPECT_TRUE(list->isInButtonHighlightArea(1));
    EXPECT_TRUE(list->isSelected(1)); // the other bit is left alone
    EXPECT_EQ(list->setSelection(1, false), 1u);
    EXPECT_TRUE(list->isInButtonHighlightArea(1));
    EXPECT_EQ(list->getClipAssetType(1), 5);
    EXPECT_EQ(list->setClipAssetType(1, 0x7F), 1u); // only six bits are the type
    EXPECT_EQ(list->getClipAssetType(1), 0x3F);
    EXPECT_TRUE(list->isInButtonHighlightArea(1));
    EXPECT_EQ(list->getClipAssetType(0), 7);
    EXPECT_TRUE(list->isSelected(0));
    EXPECT_TRUE(list->containsClipOfType(12));
    EXPECT_EQ(list->getFirstClipOfType(12), 2u);
    EXPECT_FALSE(list->containsClipOfType(5));
    EXPECT_EQ(list->getFirstClipOfType(5), 0u);
    EXPECT_EQ(list->getClipAssetType(3), 1);
    EXPECT_FALSE(list->isSelected(3));
}

TEST(DVDRangeList, DerivedLists)
{
    const auto list = listOf({{0, 10}, {20, 30}, {40, 50}});
    list->setGrid(10);
    const auto sub = list->createSubRangeFromSCR(5, 25);
    ASSERT_EQ(sub->numRanges(), 2u);
    EXPECT_EQ(sub->getListType(), 0);
    EXPECT_EQ(sub->listMaximum(), 30u);
    EXPECT_EQ(sub->grid(), 10u);
    EXPECT_EQ(sub->oidOfNthRange(1), 2u);
    expectSentinel(*sub);
    EXPECT_EQ(list->createSubRangeFromSCRDuration(5, 20)->numRanges(), 2u);
    EXPECT_EQ(list->createSubRangeFromSCR(55, 60)->numRanges(), 0u);
    EXPECT_EQ(list->createSubRangeFrom(2, 0)->numRanges(), 0u);

    const auto copy = DVDRangeList::createDVDRangeListWithDVDRangeList(list.get());
    EXPECT_EQ(copy->numRanges(), 3u);
    EXPECT_EQ(copy->getListType(), 3);
    EXPECT_EQ(copy->grid(), 10u);
    expectSentinel(*copy);
    EXPECT_EQ(DVDRangeList::createDVDRangeListWithDVDRangeList(nullptr)->numRanges(), 0u);

    const auto near = listOf({{0, 10}, {15, 25}});
    const auto one = near->createCoalescedRangeList(100);
    ASSERT_EQ(one->numRanges(), 1u);
    EXPECT_EQ(one->startposOfNthRange(0), 0u);
    EXPECT_EQ(one->endOfNthRange(0), 25u);
    EXPECT_EQ(one->oidOfNthRange(0), kRangeCoalescedOID);
    near->setSelection(1, true);
    EXPECT_EQ(near->createCoalescedRangeList(100)->numRanges(), 2u);
    EXPECT_EQ(near->createCoalescedRangeList(15)->numRanges(), 2u); // 10 + 5 is not below 15
}

// ---- Randomised: the list against a plain model ----

struct Model {
    std::vector<_RangeItem> r;

    uint64_t end(size_t i) const { return r[i].start + r[i].duration; }
    uint64_t min() const { return r.empty() ? kRangeNoTime : r.front().start; }
    uint64_t max() const { return r.empty() ? 0 : end(r.size() - 1); }
    // The last range starting at or before t; none before the first.
    std::optional<uint32_t> last(uint64_t t) const
    {
        std::optional<uint32_t> found;
        for (uint32_t i = 0; i < r.size(); ++i)
            if (r[i].start <= t)
                found = i;
        return found;
    }
    uint32_t find(uint64_t t) const
    {
        for (uint32_t i = 0; i < r.size(); ++i)
            if (r[i].start <= t && t < end(i))
                return i;
        return t < min() ? kBefore : t >= max() ? kAfter : kGap;
    }
    uint32_t predecessor(uint64_t t) const
    {
        return t < min() ? kBefore : t >= max() ? uint32_t(r.size() - 1) : *last(t);
    }
    uint32_t successor(uint64_t t) const
    {
        if (r.empty())
            return kBefore;
        if (t < min())
            return 0;
        if (t >= max())
            return kAfter;
        const uint32_t i = *last(t);
        return t < end(i) ? i : i + 1;
    }
    uint32_t nearest(uint64_t t) const
    {
        if (r.empty())
            return kBefore;
        if (t < min())
            return 0;
        if (t >= max())
            return uint32_t(r.size() - 1);
        const uint32_t i = *last(t);
        if (t < end(i) || i + 1 == r.size())
            return i;
        return t - end(i) < r[i + 1].start - t ? i : i + 1;
    }

    // Gaps of the list with range x taken out: (start, duration), in time order, the trailing one
    // unbounded.
    std::vector<std::pair<uint64_t, uint64_t>> gaps(uint32_t x) const
    {
        std::vector<std::pair<uint64_t, uint64_t>> g;
        uint64_t at = 0;
        for (uint32_t i = 0; i < r.size(); ++i) {
            if (i == x)
                continue;
            g.push_back({at, r[i].start - at});
            at = end(i);
        }
        g.push_back({at, kUnbounded});
        return g;
    }
    static bool inside(const std::pair<uint64_t, uint64_t>& gap, uint64_t t)
    {
        return gap.first <= t && (gap.second == kUnbounded || t < gap.first + gap.second);
    }
    std::optional<std::pair<uint64_t, uint64_t>> gapAt(uint64_t t, uint32_t x) const
    {
        for (const auto& gap : gaps(x))
            if (inside(gap, t))
                return gap;
        return std::nullopt;
    }
    std::optional<std::pair<uint64_t, uint64_t>> gapBefore(uint64_t t, uint64_t m, uint32_t x) const
    {
        if (t >= max())
            return gaps(x).back();
        const auto g = gaps(x);
        if (t < min())
            return g.front().second >= m ? std::optional(g.front()) : std::nullopt;
        for (size_t k = g.size(); k-- > 0;)
            if (g[k].first <= t && g[k].second >= m)
                return g[k];
        return std::nullopt;
    }
    std::optional<std::pair<uint64_t, uint64_t>> gapAfter(uint64_t t, uint64_t m, uint32_t x) const
    {
        const auto g = gaps(x);
        if (t >= max())
            return g.back();
        if (t < min())
            return g.front().second >= m ? std::optional(g.front()) : std::nullopt;
        for (const auto& gap : g)
            if ((inside(gap, t) || gap.first > t) && gap.second >= m)
                return gap;
        return std::nullopt;
    }
};

void expectSame(const DVDRangeList& list, const Model& model)
{
    ASSERT_EQ(list.numRanges(), model.r.size());
    for (uint32_t i = 0; i < model.r.size(); ++i) {
        const _RangeItem& a = list._data()[i];
        const _RangeItem& b = model.r[i];
        ASSERT_TRUE(a.start == b.start && a.duration == b.duration && a.oid == b.oid && a.status == b.status)
            << "range " << i;
    }
    expectSentinel(list);
}

TEST(DVDRangeList, RandomisedAgainstAPlainModel)
{
    std::mt19937_64 rng(20261213);
    auto pick = [&](uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(rng); };
    AssertionCapture quiet; // refused edits log; that is expected here
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        auto list = DVDRangeList::createDVDRangeList(uint32_t(pick(0, 3)), uint32_t(pick(1, 4)), 1);
        Model model;
        // Random edits, each checked against the model's rules.
        for (int step = 0; step < 40; ++step) {
            const uint64_t oid = pick(0, 3) == 0 ? 0 : pick(1, 1000);
            const uint8_t status = uint8_t(pick(0, 2) << 6 | pick(0, 1));
            const uint64_t start = pick(0, 260), duration = pick(0, 12);
            const uint32_t n = uint32_t(model.r.size());
            switch (pick(0, 5)) {
            case 0:
            case 1: {
                list->addRange(oid, start, duration, status, true);
                if (start >= model.max() && duration > 0)
                    model.r.push_back({start, duration, oid, status});
                break;
            }
            case 2: {
                const uint32_t i = uint32_t(pick(0, n + 1));
                list->insertRange(i, oid, start, duration, status, true);
                if (i >= n) {
                    if (start >= model.max() && duration > 0)
                        model.r.push_back({start, duration, oid, status});
                } else if ((i == 0 || start >= model.end(i - 1)) && duration > 0 &&
                           start + duration <= model.r[i].start) {
                    model.r.insert(model.r.begin() + i, {start, duration, oid, status});
                }
                break;
            }
            case 3: {
                const uint32_t i = uint32_t(pick(0, n));
                const uint64_t expected = i < n ? model.r[i].oid : 0;
                EXPECT_EQ(list->removeRange(i), expected);
                if (i < n)
                    model.r.erase(model.r.begin() + i);
                break;
            }
            case 4: {
                if (!n)
                    break;
                const uint32_t i = uint32_t(pick(0, n - 1));
                const bool fits = (i == 0 || start >= model.end(i - 1)) &&
                                  (i + 1 == n || start + duration <= model.r[i + 1].start);
                const uint64_t answer = list->changeStartAndDuration(i, start, duration);
                EXPECT_EQ(answer, fits ? model.r[i].oid : 0);
                if (fits) {
                    model.r[i].start = start;
                    model.r[i].duration = duration;
                }
                break;
            }
            default: {
                const uint32_t i = uint32_t(pick(0, n));
                const bool selected = pick(0, 1);
                EXPECT_EQ(list->setSelection(i, selected), i < n ? model.r[i].oid : 0);
                if (i < n)
                    model.r[i].status = uint8_t(selected ? model.r[i].status | 0x80 : model.r[i].status & 0x7F);
                break;
            }
            }
            expectSame(*list, model);
        }
        // Zero-length ranges may be left by edits; the searches below need ranges that hold time.
        for (uint32_t i = uint32_t(model.r.size()); i-- > 0;)
            if (model.r[i].duration == 0) {
                list->removeRange(i);
                model.r.erase(model.r.begin() + i);
            }
        expectSame(*list, model);

        const uint32_t n = uint32_t(model.r.size());
        for (int probe = 0; probe < 120; ++probe) {
            const uint64_t t = pick(0, 10) == 0 ? kRangeNoTime - pick(0, 2) : pick(0, 290);
            ASSERT_EQ(list->findRange(t), model.find(t)) << t;
            ASSERT_EQ(list->findRange_simple(t), model.find(t)) << t;
            ASSERT_EQ(list->findRange_Predecessor(t), model.predecessor(t)) << t;
            ASSERT_EQ(list->findRange_Successor(t), model.successor(t)) << t;
            ASSERT_EQ(list->findRange_Nearest(t), model.nearest(t)) << t;

            const uint32_t x = n && pick(0, 1) ? uint32_t(pick(0, n - 1)) : kRangeNoExclusion;
            const uint64_t m = pick(0, 30);
            uint64_t start = 0, duration = 0;
            const auto plain = model.gapAt(t, kRangeNoExclusion);
            ASSERT_EQ(list->findGAP(t, &start, &duration), plain.has_value()) << t;
            if (plain) {
                ASSERT_EQ(std::make_pair(start, duration), *plain) << t;
            }
            const auto before = model.gapBefore(t, m, x);
            ASSERT_EQ(list->findGAP_Predecessor(t, m, &start, &duration, x), before.has_value()) << t << " m " << m;
            if (before) {
                ASSERT_EQ(std::make_pair(start, duration), *before) << t << " m " << m << " x " << x;
            }
            const auto after = model.gapAfter(t, m, x);
            ASSERT_EQ(list->findGAP_Successor(t, m, &start, &duration, x), after.has_value()) << t << " m " << m;
            if (after) {
                ASSERT_EQ(std::make_pair(start, duration), *after) << t << " m " << m << " x " << x;
            }
            // The nearest gap is one of the two, the nearer one, the later on a tie.
            if (before || after) {
                ASSERT_TRUE(list->findGAP_Nearest(t, m, &start, &duration, x));
                auto distance = [t](const std::pair<uint64_t, uint64_t>& g) -> uint64_t {
                    if (Model::inside(g, t))
                        return 0;
                    return g.first > t ? g.first - t : t - (g.first + g.second);
                };
                std::pair<uint64_t, uint64_t> best = before ? *before : *after;
                if (before && after && distance(*after) <= distance(*before))
                    best = *after;
                ASSERT_EQ(std::make_pair(start, duration), best) << t << " m " << m << " x " << x;
            }
        }

        // Sub-lists: the ranges from the one holding or following s to the one holding or
        // preceding e, dropping a leading or trailing range without an object.
        for (int probe = 0; probe < 30; ++probe) {
            const uint64_t s = pick(0, 290), e = pick(0, 290);
            std::vector<_RangeItem> expected;
            const uint32_t a0 = model.successor(s);
            if (a0 != kAfter && n) {
                uint32_t a = a0 == kBefore ? 0 : a0;
                uint32_t b = model.predecessor(e);
                if (b != kBefore) {
                    if (model.r[a].oid == 0)
                        ++a;
                    uint32_t last = b; // inclusive unless it has no object
                    if (a <= b)
                        for (uint32_t i = a; i <= last && i < n; ++i)
                            if (i < last || model.r[i].oid != 0)
                                expected.push_back(model.r[i]);
                }
            }
            const auto sub = list->createSubRangeFromSCR(s, e);
            Model subModel{expected};
            expectSame(*sub, subModel);
            EXPECT_EQ(sub->getListType(), 0);
        }

        // Coalescing: neighbours with equal status and short enough joins merge into one run.
        const uint64_t threshold = pick(1, 40);
        std::vector<_RangeItem> runs;
        for (uint32_t c = 0; c < n; ++c) {
            const _RangeItem& r = model.r[c];
            if (c > 0) {
                _RangeItem& run = runs.back();
                const uint64_t gap = r.start - (run.start + run.duration);
                if (model.r[c - 1].duration + gap < threshold && gap + r.duration < threshold &&
                    r.status == model.r[c - 1].status) {
                    run.duration = model.end(c) - run.start;
                    run.oid = kRangeCoalescedOID;
                    continue;
                }
            }
            runs.push_back({r.start, r.duration, r.oid, 0});
        }
        Model coalesced{runs};
        expectSame(*list->createCoalescedRangeList(threshold), coalesced);
    }
}

} // namespace
