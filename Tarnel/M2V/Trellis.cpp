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
    const int64_t slack = int64_t(lambda) * lengths.slack[table];
    const uint8_t(*rows)[kTrellisTableLevels + 2] = lengths.bits[table];
    const int16_t* W = Intra ? intra_matrix : non_intra_matrix;
    const int start = Intra ? 1 : 0;

    // Nodes are numbered by scan position + 1; node `start` is the block's start (no coefficient yet).
    int64_t score[65];
    int8_t from[65];
    int16_t chosen[65];
    int survivors[65];
    int survivorCount = 0;
    score[start] = 0;
    survivors[survivorCount++] = start;

    uint64_t bits = mask->bits();
    if (Intra)
        bits &= ~(uint64_t(1) << 63); // the DC level is coded apart
    while (bits) {
        const int i = std::countl_zero(bits);
        bits &= ~(uint64_t(1) << (63 - i));
        const int pos = scan_[i];
        const int a = std::abs(int(c[pos]));
        const int L0 = std::abs(int(l[pos]));
        const int wq = W[pos] * q;
        int64_t bestScore = INT64_MAX;
        int bestFrom = start, bestLevel = L0;
        const int lowest = std::max(1, L0 - 1);
        for (int L = L0; L >= lowest; --L) {
            const int r = Intra ? (L * wq) >> 4 : ((2 * L + 1) * wq) >> 5;
            int64_t distortion = int64_t(r - a) * (r - a) - int64_t(a) * a;
            // The first coefficient of a non-intra block (only the start precedes it): run 0, level 1 is
            // one bit shorter.
            if (!Intra && i == 0 && L == 1)
                distortion -= lambda;
            const int column = std::min(L, kTrellisTableLevels + 1);
            for (int s = 0; s < survivorCount; ++s) {
                const int j = survivors[s];
                const int64_t cost = score[j] + int64_t(lambda) * rows[i - j][column] + distortion;
                if (cost < bestScore) {
                    bestScore = cost;
                    bestFrom = j;
                    bestLevel = L;
                }
            }
        }
        const int node = i + 1;
        score[node] = bestScore;
        from[node] = int8_t(bestFrom);
        chosen[node] = int16_t(bestLevel);
        // A node whose score exceeds the new one by more than the slack can never be a cheaper start for a
        // later coefficient or the end of the block.
        // With no slack a node of equal score is no cheaper start either.
        int kept = 0;
        for (int s = 0; s < survivorCount; ++s)
            if (score[survivors[s]] - bestScore < slack + (slack > 0))
                survivors[kept++] = survivors[s];
        survivorCount = kept;
        survivors[survivorCount++] = node;
    }

    // The end of block after the best node; a non-intra block may instead be left out altogether (cost 0,
    // its zero levels' error being the baseline).
    int64_t bestEnd = Intra ? score[start] + int64_t(lambda) * eob : 0;
    int bestNode = start;
    for (int s = 0; s < survivorCount; ++s) {
        const int j = survivors[s];
        if (j == start)
            continue;
        const int64_t cost = score[j] + int64_t(lambda) * eob;
        if (cost < bestEnd) {
            bestEnd = cost;
            bestNode = j;
        }
    }

    // Clear the AC levels and write back the chosen path.
    const int16_t dc = l[0];
    uint64_t coded = mask->bits();
    if (Intra)
        coded &= ~(uint64_t(1) << 63);
    while (coded) {
        const int i = std::countl_zero(coded);
        coded &= ~(uint64_t(1) << (63 - i));
        l[scan_[i]] = 0;
    }
    for (int node = bestNode; node != start; node = from[node]) {
        const int pos = scan_[node - 1];
        l[pos] = int16_t(c[pos] < 0 ? -chosen[node] : chosen[node]);
    }
    if (Intra)
        l[0] = dc;
    mask->setBits(maskOf(l));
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
