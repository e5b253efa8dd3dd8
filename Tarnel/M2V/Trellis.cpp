// Rate-distortion optimised quantisation of a block ("trellis"): the levels of the plain quantiser are
// revised, each to itself, one less or zero, so that squared error + lambda x bits of the run/level codes
// is least over the block. The search is a shortest path over the non-zero positions in scan order: a
// node is a position with its level, an edge the run of zeros before it and the code of its run and level.
#include "M2V/Quantizer.h"

#include "M2V/Kernels.h"
#include "M2V/VlcTables.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <type_traits>

namespace M2V {

namespace {

constexpr int kTrellisTableLevels = 40; // the largest level any run/level code of either table has
constexpr int kTrellisEscapeBits = 24;  // MPEG-2 escape: 6 bits escape, 6 run, 12 level
constexpr int kTrellisFewLevels = 4;    // blocks of up to this many AC levels price them without the kernel
constexpr int kTrellisBoundLevels = 8;  // non-intra blocks of up to this many levels try the bound first
static_assert(kTrellisTableLevels + 2 == 42, "trellis_error_at caps a level at the last code row, 42");

// Code lengths by table (0: the non-intra table, 1: the other intra table), level (1..40, and 41 and 42 for
// every larger level: the escape, twice so that the row before a level's is always that of the level one
// less) and run. A level's lengths lie together, so the search reads one row per level it tries. `shortest`
// is each level's shortest code at any run (the bound below). In both tables no code of a level is longer
// at a shorter run than at a longer one, which the search's pruning relies on (test
// M2VQuantizer.TrellisCodesAreNoLongerAtShorterRuns).
struct TrellisCodeLengths {
    uint8_t bits[2][kTrellisTableLevels + 3][64];
    uint8_t shortest[2][kTrellisTableLevels + 3];
    TrellisCodeLengths()
    {
        for (int t = 0; t < 2; ++t) {
            const RunTable* tables = t ? dct_tab1_runtabs() : dct_tab0_runtabs();
            for (int run = 0; run < 64; ++run) {
                bits[t][0][run] = 0;
                for (int level = 1; level <= kTrellisTableLevels + 2; ++level)
                    bits[t][level][run] = uint8_t(run < 32 && level <= tables[run].largestLevel
                                                      ? tables[run].levels[level - 1].length
                                                      : kTrellisEscapeBits);
            }
            shortest[t][0] = 0;
            for (int level = 1; level <= kTrellisTableLevels + 2; ++level)
                shortest[t][level] = *std::min_element(bits[t][level], bits[t][level] + 64);
        }
    }
};

const TrellisCodeLengths& trellisCodeLengths()
{
    static const TrellisCodeLengths lengths;
    return lengths;
}

} // namespace

// The search over the plain quantiser's levels in l (with their mask), which bound the candidates and keep
// every reconstruction inside the range. Built twice (the entry points at the end): most non-intra blocks
// quantise to nothing and never come here.
template <bool Intra>
__attribute__((always_inline)) inline int Quantizer::trellis(const int16_t* c, int16_t* l, int q, BlockMask* mask,
                                                             int lambda, bool intraVlc1) const
{
    const TrellisCodeLengths& lengths = trellisCodeLengths();
    const int table = Intra && intraVlc1 ? 1 : 0;
    const int eob = table ? 4 : 2;
    // Scores fit 32 bits: magnitudes are taken below 2^12, so a block's squared error stays below 2^30, and
    // lambda x bits (lambda below 2^13, at most 64 codes of 24 bits) below 2^24.
    const uint8_t(*columns)[64] = lengths.bits[table];
    const int16_t* W = Intra ? intra_matrix : non_intra_matrix;
    const int start = Intra ? 1 : 0;

    // Scan position i is the mask's bit scan0 >> i: one shift of a constant by the count of leading zeros
    // that found it, where 1 << (63 - i) takes a subtraction and a register more. The walks below take each
    // level's bit once and use it for the walk, the marks and the paths.
    constexpr uint64_t scan0 = uint64_t(1) << 63;
    const uint64_t acBits = Intra ? mask->bits() & ~scan0 : mask->bits(); // DC is coded apart

    // The squared error of every position's level as it is and of one less, each against that of a zero,
    // and its magnitude (at most 42: the code rows). That error is the same whichever node precedes the
    // coefficient, so the search below finds the cheapest predecessor on the code bits alone.
    // Only those of the non-zero positions are read: a block of a few levels computes them one by one (as
    // the portable kernel does), a larger one takes the kernel's 64.
    int32_t keepError[64], lowerError[64];
    uint8_t level[64];
    const uint8_t* const scan = scan_;
    const uint8_t* const shortest = lengths.shortest[table];
    const int levels = std::popcount(acBits);

    // The cheaper of the two choices of the level at scan position i at its shortest code (that of a level
    // of 1 as it is). At scan position 0 of a non-intra block the run is always 0, and a level of 1 there
    // has the first coefficient's code, one bit shorter. (For a level of 1 the lower choice reads row 0 and
    // the errors' 2^26, which no keep reaches: its squared error is below 2^23 and lambda x 24 bits below
    // 2^18, so the lesser is the level as it is.)
    auto leastOf = [&](int pos, auto start) __attribute__((always_inline)) {
        constexpr bool atStart = !Intra && decltype(start)::value;
        const int L0 = level[pos];
        const int keepBits = atStart ? columns[L0][0] - (L0 == 1) : shortest[L0];
        const int lowerBits = atStart ? columns[L0 - 1][0] - (L0 == 2) : shortest[L0 - 1];
        const int keep = keepError[pos] + lambda * keepBits;
        const int lower = lowerError[pos] + lambda * lowerBits;
        return std::min(keep, lower);
    };
    auto leastAt = [&](int i, int pos) __attribute__((always_inline)) {
        return !Intra && i == 0 ? leastOf(pos, std::true_type{}) : leastOf(pos, std::false_type{});
    };

    // A non-intra block left out costs nothing, and whatever else the search could choose costs at least
    // the end of block plus, for each level, the cheaper of its two choices at its shortest code, where
    // that is below nothing (a level dropped adds nothing). The search takes a path only where it costs
    // less than leaving the block out, so when that bound is not below nothing the block is left out
    // without the search, as the search would leave it. Most blocks of a few small levels end here; larger
    // ones seldom do and go straight to the search. The same pass marks the levels whose least is not
    // above nothing (`worth`), which the tail below needs.
    int bound = lambda * eob;
    uint64_t worth = 0;
    const bool bounded = levels <= kTrellisFewLevels || (!Intra && levels <= kTrellisBoundLevels);
    // (Scan position 0 of a non-intra block, the only one with the first coefficient's codes, is taken
    // before each walk.)
    auto boundAt = [&](uint64_t bit, int pos, auto start) __attribute__((always_inline)) {
        const int least = leastOf(pos, start);
        bound += std::min(least, 0);
        worth |= least <= 0 ? bit : 0;
    };
    const bool atScan0 = !Intra && (acBits & scan0);
    if (levels <= kTrellisFewLevels) {
        uint64_t bits = acBits;
        if (atScan0) {
            bits ^= scan0;
            trellis_error_at(c, l, W, q, Intra, scan[0], keepError, lowerError, level);
            boundAt(scan0, scan[0], std::true_type{});
        }
        while (bits) {
            const int i = std::countl_zero(bits);
            const uint64_t bit = scan0 >> i;
            bits ^= bit;
            const int pos = scan[i];
            trellis_error_at(c, l, W, q, Intra, pos, keepError, lowerError, level);
            boundAt(bit, pos, std::false_type{});
        }
    } else {
        kernels().trellis_errors(c, l, W, q, Intra, keepError, lowerError, level);
        if (bounded) {
            uint64_t bits = acBits;
            if (atScan0) {
                bits ^= scan0;
                boundAt(scan0, scan[0], std::true_type{});
            }
            while (bits) {
                const int i = std::countl_zero(bits);
                const uint64_t bit = scan0 >> i;
                bits ^= bit;
                boundAt(bit, scan[i], std::false_type{});
            }
        }
    }
    if (!Intra && bounded && bound >= 0) {
        std::fill(l, l + 64, int16_t(0)); // (a non-intra block's levels are all among its AC levels)
        mask->setBits(0);
        return 0;
    }

    // The tail of the block whose every level costs more than it saves even at its shortest code (the
    // cheaper of its two choices, as in the bound above) is dropped without the search: leaving out a level
    // after the last one kept changes no other level's run, so every path that keeps one of them costs
    // more than the same path without it, and the search could only take such a path at a higher cost.
    // (Their nodes would end nowhere: each scores above its predecessor, so they neither win at the end
    // nor prune a survivor that could.) In the road's blocks that is 8 % of the levels the search saw.
    // Where the bound's pass ran, the tail is what lies after the last level it marked.
    uint64_t searched = acBits;
    if (bounded) {
        searched &= ~((worth & (0 - worth)) - 1);
    } else {
        while (searched) {
            const int i = 63 - std::countr_zero(searched);
            if (leastAt(i, scan[i]) <= 0)
                break;
            searched &= searched - 1;
        }
    }

    // Nodes are numbered by scan position + 1; node `start` is the block's start (no coefficient yet). The
    // survivors, the nodes a later run may start from, are kept in the order they were made: the newest
    // (`headNode`, `headScore`, `headPath`) in registers, the older ones (nearly always none) in the arrays.
    // A node's path is the set of its coefficients and those before it on its cheapest way from the start
    // (scan positions as the mask's bits).
    uint64_t lowered = 0; // scan positions whose level is the plain one less one
    // (Each survivor's node is kept negated: the code row of the scan position reads the run from it.)
    int8_t survivors[65];
    // (Behind the first survivor's score lies one below any score, so that the pruning needs no count test.)
    int survivorScoreAt[66];
    survivorScoreAt[0] = INT_MIN;
    int* const survivorScore = survivorScoreAt + 1;
    uint64_t survivorPath[65];
    int older = 0;
    int headNode = start, headScore = 0;
    uint64_t headPath = 0;

    // The coefficient at scan position i; `first` is whether it is the first coefficient of a non-intra
    // block (position 0, which only the start precedes: run 0, level 1 is one bit shorter there), `withOlder`
    // whether there are older survivors (never for the first coefficient).
    auto price = [&](int i, uint64_t bit, auto first, auto withOlder) __attribute__((always_inline)) {
        constexpr bool firstOfNonIntra = decltype(first)::value;
        const int pos = scan[i];
        const int L0 = level[pos];
        // (The row before is the level one less: rows 41 and 42 are both the escape.)
        const uint8_t* keep = columns[L0];
        const int node = i + 1;
        int bestScore;
        uint64_t bestPath = headPath;
        if constexpr (!decltype(withOlder)::value) {
            // The usual case (a coefficient worth its code leaves only itself as a start): one
            // predecessor, the level as it is or one less.
            // The step from the head is priced on its own and added to the head's score once.
            const int run = i - headNode;
            int step = lambda * keep[run] + keepError[pos] - (firstOfNonIntra && L0 == 1 ? lambda : 0);
            {
                // Taken by a select: whether one less is cheaper follows the source's noise, and as a branch
                // it was mispredicted often enough to cost more than pricing the lower choice every time (for
                // a level of 1 it reads row 0 and the errors' 2^26, never below the level as it is).
                const int lowerStep =
                    lambda * keep[run - 64] + lowerError[pos] - (firstOfNonIntra && L0 == 2 ? lambda : 0);
                const bool down = __builtin_unpredictable(lowerStep < step);
                step = down ? lowerStep : step;
                lowered |= down ? bit : 0;
            }
            bestScore = headScore + step;
            // (The pruning below for one survivor: the head is not dominated where the step costs.)
            if (step > 0) {
                survivors[0] = int8_t(-headNode);
                survivorScore[0] = headScore;
                survivorPath[0] = headPath;
                older = 1;
            }
        } else {
            int count = older;
            survivors[count] = int8_t(-headNode);
            survivorPath[count] = headPath;
            survivorScore[count++] = headScore;
            bestScore = INT_MAX;
            if (L0 > 1) {
                // The level as it is and one less, priced against every survivor in one pass.
                const uint8_t* const keepAt = keep + i;
                const uint8_t* const lowerAt = keepAt - 64;
                uint64_t lowerPath = 0;
                int lowerScore = INT_MAX;
                for (int s = 0; s < count; ++s) {
                    const int kept = survivorScore[s] + lambda * keepAt[survivors[s]];
                    const int down = survivorScore[s] + lambda * lowerAt[survivors[s]];
                    if (kept < bestScore) {
                        bestScore = kept;
                        bestPath = survivorPath[s];
                    }
                    if (down < lowerScore) {
                        lowerScore = down;
                        lowerPath = survivorPath[s];
                    }
                }
                bestScore += keepError[pos];
                lowerScore += lowerError[pos] - (firstOfNonIntra && L0 == 2 ? lambda : 0);
                if (lowerScore < bestScore) {
                    bestScore = lowerScore;
                    bestPath = lowerPath;
                    lowered |= bit;
                }
            } else {
                const uint8_t* const keepAt = keep + i;
                for (int s = 0; s < count; ++s) {
                    const int kept = survivorScore[s] + lambda * keepAt[survivors[s]];
                    if (kept < bestScore) {
                        bestScore = kept;
                        bestPath = survivorPath[s];
                    }
                }
                bestScore += keepError[pos] - (firstOfNonIntra ? lambda : 0);
            }
            // A node whose score is not below the new one's can never be a cheaper start for a later
            // coefficient or the end of the block: no code is longer at a shorter run, so whatever follows
            // the older node costs at least as much after the new one (and a tie keeps the newer). The
            // survivors' scores rise in their order, so the dominated ones are the last.
            while (survivorScore[count - 1] >= bestScore)
                --count;
            older = count;
        }
        headNode = node;
        headScore = bestScore;
        headPath = bestPath | bit;
    };
    uint64_t bits = searched;
    if (!Intra && (bits & scan0)) {
        bits ^= scan0;
        price(0, scan0, std::true_type{}, std::false_type{});
    }
    // Runs of levels priced in the usual way and runs priced against older survivors, each in its own loop
    // (the form of the next level is then known where the last one ends).
    while (bits) {
        if (older == 0) {
            do {
                const int i = std::countl_zero(bits);
                const uint64_t bit = scan0 >> i;
                bits ^= bit;
                price(i, bit, std::false_type{}, std::false_type{});
            } while (bits && older == 0);
        } else {
            do {
                const int i = std::countl_zero(bits);
                const uint64_t bit = scan0 >> i;
                bits ^= bit;
                price(i, bit, std::false_type{}, std::true_type{});
            } while (bits && older != 0);
        }
    }

    // The end of block after the best node; a non-intra block may instead be left out altogether (cost 0,
    // its zero levels' error being the baseline).
    const int emptyEnd = Intra ? lambda * eob : 0;
    uint64_t kept = 0; // the path of the best end (the start's is empty)
    survivors[older] = int8_t(-headNode);
    survivorScore[older] = headScore;
    survivorPath[older] = headPath;
    // The survivors' scores rise strictly in their order (the head's too), so the cheapest end follows the
    // oldest of them other than the start.
    const int oldest = survivors[0] == -start ? 1 : 0;
    if (oldest <= older && survivorScore[oldest] + lambda * eob < emptyEnd)
        kept = survivorPath[oldest];

    // Lower the levels the chosen path lowers and clear the ones it leaves out.
    for (uint64_t lower = kept & lowered; lower;) {
        const int i = std::countl_zero(lower);
        lower ^= scan0 >> i;
        const int pos = scan_[i];
        l[pos] = int16_t(l[pos] < 0 ? l[pos] + 1 : l[pos] - 1);
    }
    for (uint64_t dropped = acBits & ~kept; dropped;) {
        const int i = std::countl_zero(dropped);
        dropped ^= scan0 >> i;
        l[scan_[i]] = 0;
    }
    if (Intra && l[0] != 0)
        kept |= scan0;
    mask->setBits(kept);
    if (Intra)
        return 1;
    return kept != 0;
}

int Quantizer::trellis_intra(const int16_t* c, int16_t* l, int q, BlockMask* mask, int lambda, bool intraVlc1) const
{
    quant_intra(c, l, q, mask);
    if (mpeg1_levels || lambda <= 0)
        return 1;
    return intraSearch_(*this, c, l, q, mask, lambda, intraVlc1);
}

// The search's entry points (Kernels::trellis_non_intra, trellis_intra): the portable build, and one for
// processors with lzcnt and popcnt. The walks over a block's levels find each next level with a count of
// leading zeros, which without lzcnt is bsr, several times slower than lzcnt on some processors (AMD's among
// them), and the level count that chooses the block's path is a population count of a dozen instructions
// without popcnt. The same source, so the same levels; on such a processor it takes about a tenth less time.
__attribute__((noinline)) int Quantizer::trellis_non_intra_search(const Quantizer& Q, const int16_t* c, int16_t* l,
                                                                  int q, BlockMask* m, int lambda, bool intraVlc1)
{
    return Q.trellis<false>(c, l, q, m, lambda, intraVlc1);
}

__attribute__((noinline)) int Quantizer::trellis_intra_search(const Quantizer& Q, const int16_t* c, int16_t* l, int q,
                                                              BlockMask* m, int lambda, bool intraVlc1)
{
    return Q.trellis<true>(c, l, q, m, lambda, intraVlc1);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((noinline, target("lzcnt,popcnt"))) int
Quantizer::trellis_non_intra_search_lzcnt(const Quantizer& Q, const int16_t* c, int16_t* l, int q, BlockMask* m,
                                          int lambda, bool intraVlc1)
{
    return Q.trellis<false>(c, l, q, m, lambda, intraVlc1);
}

__attribute__((noinline, target("lzcnt,popcnt"))) int
Quantizer::trellis_intra_search_lzcnt(const Quantizer& Q, const int16_t* c, int16_t* l, int q, BlockMask* m,
                                      int lambda, bool intraVlc1)
{
    return Q.trellis<true>(c, l, q, m, lambda, intraVlc1);
}
#endif

} // namespace M2V
