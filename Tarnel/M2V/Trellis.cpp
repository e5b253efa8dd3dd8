// Rate-distortion optimised quantisation of a block ("trellis"): the levels of the plain quantiser are
// revised, each to itself, one less or zero, so that squared error + lambda x bits of the run/level codes
// is least over the block. The search is a shortest path over the non-zero positions in scan order: a
// node is a position with its level, an edge the run of zeros before it and the code of its run and level.
#include "M2V/Quantizer.h"

#include "M2V/VlcTables.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>

namespace M2V {

namespace {

constexpr int kTrellisTableLevels = 40; // the largest level any run/level code of either table has
constexpr int kTrellisEscapeBits = 24;  // MPEG-2 escape: 6 bits escape, 6 run, 12 level

// Code lengths by table (0: the non-intra table, 1: the other intra table), run and level (1..40, and 41
// for every larger level: the escape), and how many bits a shorter run can cost more than a longer one for
// the same level (the slack of the pruning below; 0 for both tables).
struct TrellisCodeLengths {
    uint8_t bits[2][64][kTrellisTableLevels + 2];
    int slack[2];
    TrellisCodeLengths()
    {
        for (int t = 0; t < 2; ++t) {
            const RunTable* tables = t ? dct_tab1_runtabs() : dct_tab0_runtabs();
            for (int run = 0; run < 64; ++run) {
                bits[t][run][0] = 0;
                for (int level = 1; level <= kTrellisTableLevels + 1; ++level)
                    bits[t][run][level] = uint8_t(run < 32 && level <= tables[run].largestLevel
                                                      ? tables[run].levels[level - 1].length
                                                      : kTrellisEscapeBits);
            }
            int most = 0;
            for (int level = 1; level <= kTrellisTableLevels + 1; ++level)
                for (int shorter = 0; shorter < 64; ++shorter)
                    for (int longer = shorter + 1; longer < 64; ++longer)
                        most = std::max(most, bits[t][shorter][level] - bits[t][longer][level]);
            slack[t] = most;
        }
    }
};

const TrellisCodeLengths& trellisCodeLengths()
{
    static const TrellisCodeLengths lengths;
    return lengths;
}

} // namespace

template <bool Intra>
int Quantizer::trellis(const int16_t* c, int16_t* l, int q, BlockMask* mask, int lambda, bool intraVlc1) const
{
    // The plain quantiser's levels bound the candidates (and keep every reconstruction inside the range).
    if (Intra)
        quant_intra(c, l, q, mask);
    else if (!quant_non_intra(c, l, q, mask))
        return 0;
    if (mpeg1_levels || lambda <= 0)
        return 1;
    const TrellisCodeLengths& lengths = trellisCodeLengths();
    const int table = Intra && intraVlc1 ? 1 : 0;
    const int eob = table ? 4 : 2;
    // Scores fit 32 bits: magnitudes are taken below 2^12, so a block's squared error stays below 2^30, and
    // lambda x bits (lambda below 2^13, at most 64 codes of 24 bits) below 2^24.
    const int slack = lambda * lengths.slack[table];
    const uint8_t(*rows)[kTrellisTableLevels + 2] = lengths.bits[table];
    const int16_t* W = Intra ? intra_matrix : non_intra_matrix;
    const int start = Intra ? 1 : 0;

    // Nodes are numbered by scan position + 1; node `start` is the block's start (no coefficient yet). The
    // survivors, the nodes a later run may start from, are kept in the order they were made.
    int score[65];
    int8_t from[65];
    int16_t chosen[65];
    int8_t survivors[65];
    int survivorCount = 0;
    score[start] = 0;
    survivors[survivorCount++] = int8_t(start);

    const uint64_t acBits = Intra ? mask->bits() & ~(uint64_t(1) << 63) : mask->bits(); // DC is coded apart
    uint64_t bits = acBits;
    while (bits) {
        const int i = std::countl_zero(bits);
        bits &= ~(uint64_t(1) << (63 - i));
        const int pos = scan_[i];
        const int a = std::min(std::abs(int(c[pos])), 4095); // the transform's range; keeps the sums in 32 bits
        const int L0 = std::abs(int(l[pos]));
        const int wq = W[pos] * q;
        // The squared error of a level against that of a zero: the same whichever node precedes it, so the
        // cheapest predecessor is found on the code bits alone.
        auto distortion = [&](int L) {
            const int r = Intra ? (L * wq) >> 4 : ((2 * L + 1) * wq) >> 5;
            return (r - a) * (r - a) - a * a;
        };
        auto cheapest = [&](int L, int& node) {
            const uint8_t column = uint8_t(std::min(L, kTrellisTableLevels + 1));
            int best = INT_MAX;
            for (int s = 0; s < survivorCount; ++s) {
                const int j = survivors[s];
                const int cost = score[j] + lambda * rows[i - j][column];
                if (cost < best) {
                    best = cost;
                    node = j;
                }
            }
            return best;
        };
        int bestFrom = start;
        int bestScore = cheapest(L0, bestFrom) + distortion(L0);
        // The first coefficient of a non-intra block (only the start precedes it): run 0, level 1 is one
        // bit shorter.
        if (!Intra && i == 0 && L0 == 1)
            bestScore -= lambda;
        int bestLevel = L0;
        if (L0 > 1) {
            int lowerFrom = start;
            const int lower = cheapest(L0 - 1, lowerFrom) + distortion(L0 - 1) - (!Intra && i == 0 && L0 == 2 ? lambda : 0);
            if (lower < bestScore) {
                bestScore = lower;
                bestFrom = lowerFrom;
                bestLevel = L0 - 1;
            }
        }
        const int node = i + 1;
        score[node] = bestScore;
        from[node] = int8_t(bestFrom);
        chosen[node] = int16_t(bestLevel);
        // A node whose score exceeds the new one by more than the slack can never be a cheaper start for a
        // later coefficient or the end of the block (with no slack, neither can one of equal score). The
        // survivors' scores rise in their order, so the dominated ones are the last.
        while (survivorCount > 0 && score[survivors[survivorCount - 1]] - bestScore >= slack + (slack > 0))
            --survivorCount;
        survivors[survivorCount++] = int8_t(node);
    }

    // The end of block after the best node; a non-intra block may instead be left out altogether (cost 0,
    // its zero levels' error being the baseline).
    int bestEnd = Intra ? score[start] + lambda * eob : 0;
    int bestNode = start;
    for (int s = 0; s < survivorCount; ++s) {
        const int j = survivors[s];
        if (j == start)
            continue;
        const int cost = score[j] + lambda * eob;
        if (cost < bestEnd) {
            bestEnd = cost;
            bestNode = j;
        }
    }

    // Write back the chosen path and clear the levels left out.
    uint64_t kept = 0;
    for (int node = bestNode; node != start; node = from[node]) {
        const int pos = scan_[node - 1];
        l[pos] = int16_t(c[pos] < 0 ? -chosen[node] : chosen[node]);
        kept |= uint64_t(1) << (64 - node);
    }
    for (uint64_t dropped = acBits & ~kept; dropped;) {
        const int i = std::countl_zero(dropped);
        dropped &= ~(uint64_t(1) << (63 - i));
        l[scan_[i]] = 0;
    }
    if (Intra && l[0] != 0)
        kept |= uint64_t(1) << 63;
    mask->setBits(kept);
    if (Intra)
        return 1;
    return bestNode != start;
}

int Quantizer::trellis_intra(const int16_t* c, int16_t* l, int q, BlockMask* mask, int lambda, bool intraVlc1) const
{
    return trellis<true>(c, l, q, mask, lambda, intraVlc1);
}

int Quantizer::trellis_non_intra(const int16_t* c, int16_t* l, int q, BlockMask* mask, int lambda) const
{
    return trellis<false>(c, l, q, mask, lambda, false);
}

} // namespace M2V
