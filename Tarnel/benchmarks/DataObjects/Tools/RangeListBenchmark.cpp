// Lookups of a time in a list of 100,000 ranges: the range list's interpolating search and its
// plain bisection, next to std::upper_bound over a vector of start times. Two layouts: clips of
// similar length (as a long timeline has them) and lengths spread over five orders of magnitude,
// where interpolation guesses badly.
#include "DataObjects/Tools/DVDRangeList.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kRanges = 100000;
constexpr size_t kProbes = 1 << 16;

struct Layout {
    DVDRangeListPtr list;
    std::vector<uint64_t> starts, ends;
    std::vector<uint64_t> probes;
};

// layout 0: lengths of 1 to 2 seconds with short gaps; 1: lengths from 1 frame to an hour, log-uniform.
const Layout& layout(int kind)
{
    static Layout layouts[2];
    Layout& l = layouts[kind];
    if (l.list)
        return l;
    std::mt19937_64 rng(kind + 1);
    l.list = DVDRangeList::createDVDRangeList(kRanges, 1);
    uint64_t at = 0;
    for (uint32_t i = 0; i < kRanges; ++i) {
        uint64_t length;
        if (kind == 0)
            length = std::uniform_int_distribution<uint64_t>(27000000, 54000000)(rng);
        else
            length = uint64_t(900900.0 * std::pow(10.0, std::uniform_real_distribution<double>(0.0, 5.0)(rng)));
        const uint64_t gap = std::uniform_int_distribution<uint64_t>(0, 2)(rng) == 0 ? 0 : 900900;
        at += gap;
        l.list->addRange(i + 1, at, length);
        l.starts.push_back(at);
        l.ends.push_back(at + length);
        at += length;
    }
    std::uniform_int_distribution<uint64_t> time(0, at - 1);
    for (size_t i = 0; i < kProbes; ++i)
        l.probes.push_back(time(rng));
    return l;
}

uint32_t upperBoundAnswer(const Layout& l, uint64_t t)
{
    const auto it = std::upper_bound(l.starts.begin(), l.starts.end(), t);
    if (it == l.starts.begin())
        return kRangeBeforeList;
    const size_t k = size_t(it - l.starts.begin()) - 1;
    if (t < l.ends[k])
        return uint32_t(k);
    return k + 1 == l.starts.size() ? kRangeAfterList : kRangeInGap;
}

// The figures compare like with like only when all three give the same answers.
const Layout& checkedLayout(int kind)
{
    const Layout& l = layout(kind);
    static bool checked[2];
    if (!checked[kind]) {
        for (uint64_t t : l.probes)
            if (l.list->findRange(t) != upperBoundAnswer(l, t) || l.list->findRange_simple(t) != upperBoundAnswer(l, t))
                std::abort();
        checked[kind] = true;
    }
    return l;
}

void interpolatingSearch(benchmark::State& state)
{
    const Layout& l = checkedLayout(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.list->findRange(l.probes[i]));
        i = (i + 1) & (kProbes - 1);
    }
}

void bisectionSearch(benchmark::State& state)
{
    const Layout& l = checkedLayout(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.list->findRange_simple(l.probes[i]));
        i = (i + 1) & (kProbes - 1);
    }
}

// The same answer (index, or the gap and end codes) from a sorted vector of starts.
void upperBound(benchmark::State& state)
{
    const Layout& l = checkedLayout(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(upperBoundAnswer(l, l.probes[i]));
        i = (i + 1) & (kProbes - 1);
    }
}

} // namespace

BENCHMARK(interpolatingSearch)->Arg(0)->Arg(1);
BENCHMARK(bisectionSearch)->Arg(0)->Arg(1);
BENCHMARK(upperBound)->Arg(0)->Arg(1);
