// Lookups by 64-bit id at 10^6 ids: the model's hash list (16384 buckets, as the message
// dispatcher sizes it, and a table sized to the ids), the id list's search by identity, and the
// object-id list's binary search, side by side with std::unordered_map.
#include "DataObjects/Tools/DVDHashList.h"
#include "DataObjects/Tools/DVDIDList.h"
#include "DataObjects/Tools/DVDOidTypeList.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kIds = 1000000;

struct Obj {
    uint64_t id;
};

// Object ids as the model makes them: project and group in the high word, a serial below.
const std::vector<uint64_t>& ids()
{
    static const std::vector<uint64_t> all = [] {
        std::vector<uint64_t> v(kIds);
        for (size_t i = 0; i < kIds; ++i)
            v[i] = (uint64_t(1) << 48) | (uint64_t(1) << 32) | uint64_t(i + 1);
        return v;
    }();
    return all;
}

// The order in which lookups happen: random, so that no cache line is reused by luck.
const std::vector<uint64_t>& probes()
{
    static const std::vector<uint64_t> order = [] {
        std::vector<uint64_t> v = ids();
        std::shuffle(v.begin(), v.end(), std::mt19937_64(42));
        return v;
    }();
    return order;
}

const std::vector<std::shared_ptr<Obj>>& objects()
{
    static const std::vector<std::shared_ptr<Obj>> all = [] {
        std::vector<std::shared_ptr<Obj>> v;
        v.reserve(kIds);
        for (uint64_t id : ids())
            v.push_back(std::make_shared<Obj>(Obj{id}));
        return v;
    }();
    return all;
}

void lookUpInHashList(benchmark::State& state)
{
    DVDHashListID<Obj> table(uint32_t(state.range(0)));
    for (const auto& o : objects())
        table.addItem(o->id, o);
    size_t i = 0;
    const auto& p = probes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.getItem(p[i]).get());
        if (++i == p.size())
            i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void lookUpInUnorderedMap(benchmark::State& state)
{
    std::unordered_map<uint64_t, std::shared_ptr<Obj>> map;
    map.reserve(kIds);
    for (const auto& o : objects())
        map.emplace(o->id, o);
    size_t i = 0;
    const auto& p = probes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(p[i])->second.get());
        if (++i == p.size())
            i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void lookUpInSortedOidList(benchmark::State& state)
{
    DVDOidTypeList list(uint32_t(kIds), 1024);
    for (uint64_t id : ids())
        list.addItem(id);
    size_t i = 0;
    const auto& p = probes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.findPos(p[i]));
        if (++i == p.size())
            i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The id list is an array: a search by identity walks it from the front, so its cost grows with
// the distance (the argument); the model searches only short child lists this way.
void searchIdList(benchmark::State& state)
{
    DVDIDList<Obj> list(uint32_t(kIds), 1024);
    for (const auto& o : objects())
        list.addItem(o);
    std::mt19937_64 random(7);
    const uint32_t span = uint32_t(state.range(0));
    for (auto _ : state) {
        const uint32_t at = uint32_t(random() % span);
        benchmark::DoNotOptimize(list.indexOf(objects()[at].get()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void indexIdList(benchmark::State& state)
{
    DVDIDList<Obj> list(uint32_t(kIds), 1024);
    for (const auto& o : objects())
        list.addItem(o);
    std::mt19937 random(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.getItem(random() % kIds).get());
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void buildHashList(benchmark::State& state)
{
    for (auto _ : state) {
        DVDHashListID<Obj> table(16384);
        for (const auto& o : objects())
            table.addItem(o->id, o);
        benchmark::DoNotOptimize(table.isEmpty());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kIds));
}

void buildUnorderedMap(benchmark::State& state)
{
    for (auto _ : state) {
        std::unordered_map<uint64_t, std::shared_ptr<Obj>> map;
        for (const auto& o : objects())
            map.emplace(o->id, o);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kIds));
}

} // namespace

BENCHMARK(lookUpInHashList)->Arg(16384)->Arg(1 << 20);
BENCHMARK(lookUpInUnorderedMap);
BENCHMARK(lookUpInSortedOidList);
BENCHMARK(indexIdList);
BENCHMARK(searchIdList)->Arg(1000)->Arg(10000);
BENCHMARK(buildHashList)->Unit(benchmark::kMillisecond);
BENCHMARK(buildUnorderedMap)->Unit(benchmark::kMillisecond);
