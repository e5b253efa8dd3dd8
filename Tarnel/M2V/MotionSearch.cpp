#include "M2V/MotionSearch.h"

#include "M2V/Kernels.h"
#include "M2V/Picture.h"
#include "M2V/PictureBuffer.h"
#include "M2V/ReferenceBuffer.h"
#include "M2V/Sequence.h"
#include "M2V/SourceBuffer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace M2V {

namespace {

constexpr int kNoCost = 0x7fffffff;
// A coarse block whose left neighbour's vector costs at most this SAD (16 samples of the reduced copy) takes
// that vector without the exhaustive window: on the movie road's frames at a fixed quantiser 0.002 dB of
// luma at the same size, for a quarter of the coarse search.
constexpr int kCoarseKeepLeft = 16;
// A frame vector from the candidate list whose SAD is at most this (half a level a sample) skips the
// full-pel window and goes to the half-pel stage: 0.002 dB of luma at the same size, a sixth of the window.
constexpr int kWindowSkip = 128;
// In B pictures the same holds for a neighbour's vector that beats the coarse one up to this SAD (one and a
// half levels a sample): on the movie road's frames at a fixed quantiser 0.002 dB of luma at 0.04 % less
// size, for a tenth of the window's work. Without a bound the neighbour's winners cost 0.3 % of size there.
constexpr int kNeighbourWindowSkip = 384;

int16_t saturate16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

// ---------------------------------------------------------------------------------------------------------
// Luma sums of absolute differences. Source rows are given as pointers (a macroblock or one of its fields);
// reference rows are base, base + step, ... of the reference picture, starting at column col.

// The window scan's choice from SADs computed for the whole window (sads[5 row + column], Heights rows of
// vertical steps of yStep around the record's vector, columns of horizontal steps of 2): column by
// column, top to bottom, a position replaces the record only when its SAD is strictly smaller. That is
// the least SAD, if below the record's cost, at its first place in that order: the least and the places
// that hold it are found over the whole array, then the first column that holds it.
template <int Heights>
void chooseInWindow(const int* sads, int yStep, FrameMVInfo* work)
{
    constexpr int n = 5 * Heights, whole = n & ~3;
    int least = work->cost;
    uint32_t holds = 0;
#if defined(__SSE2__)
    __m128i m = _mm_set1_epi32(least);
    for (int k = 0; k < whole; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sads + k));
        const __m128i above = _mm_cmpgt_epi32(m, v);
        m = _mm_or_si128(_mm_and_si128(above, v), _mm_andnot_si128(above, m));
    }
    alignas(16) int lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), m);
    least = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    for (int k = whole; k < n; ++k)
        least = std::min(least, sads[k]);
    if (least >= work->cost)
        return;
    const __m128i l = _mm_set1_epi32(least);
    for (int k = 0; k < whole; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sads + k));
        holds |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, l)))) << k;
    }
    for (int k = whole; k < n; ++k)
        holds |= uint32_t(sads[k] == least) << k;
#else
    for (int k = 0; k < n; ++k)
        least = std::min(least, sads[k]);
    if (least >= work->cost)
        return;
    for (int k = 0; k < n; ++k)
        holds |= uint32_t(sads[k] == least) << k;
#endif
    for (int c = 0; c < 5; ++c) {
        const uint32_t column = holds & (0x108421u << c); // places c, c + 5, c + 10, ...
        if (column) {
            work->x += 2 * (c - 2);
            work->y += yStep * (std::countr_zero(column) / 5 - Heights / 2);
            work->cost = least;
            return;
        }
    }
}

// Row pointers of a macroblock (16 rows) or of one of its fields (8 rows).
void frameRows(const uint8_t* source, int pitch, const uint8_t* rows[16])
{
    // Rows 2j and 2j + 1 are lines 3j and 3j + 2: a pair of pointers a register, stepped by three lines.
#if defined(__SSE2__) && defined(__x86_64__)
    const ptrdiff_t P = pitch;
    __m128i pair = _mm_add_epi64(_mm_set1_epi64x(int64_t(reinterpret_cast<intptr_t>(source))), _mm_set_epi64x(2 * P, 0));
    const __m128i step = _mm_set1_epi64x(3 * P);
    for (int j = 0; j < 8; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rows + 2 * j), pair);
        pair = _mm_add_epi64(pair, step);
    }
#else
    for (int k = 0; k < 16; ++k)
        rows[k] = source + (3 * (k >> 1) + 2 * (k & 1)) * pitch;
#endif
}

void fieldRows(const uint8_t* source, int pitch, int field, const uint8_t* rows[8])
{
    for (int k = 0; k < 8; ++k)
        rows[k] = source + (3 * k + 2 * field) * pitch;
}

// SAD of the macroblock (mbx, mby) against the reference displaced by the full-pel vector (x, y). Once the
// sum reaches limit it may stop early; any value it returns then is at least limit.
[[gnu::always_inline]] inline int frameSad(const uint8_t* const* rows, const LumaRows& ref, int mbx, int mby, int x, int y,
                                           int limit)
{
    // As sad_hpel_frame without interpolation: the macroblock's even and odd rows as two 16x8 blocks (rows
    // three lines apart), the second only while the first stays below limit.
    const int base = 16 * mby + (y >> 1);
    const ptrdiff_t P = ref.pitch, next = (base & 1) ? P : 2 * P;
    const uint8_t* r = ref[base] + 16 * mbx + (x >> 1);
    const Kernels& k = kernels();
    const int even = k.sad_16x8(rows[0], 3 * P, r, 3 * P);
    if (even >= limit)
        return even;
    return even + k.sad_16x8(rows[0] + 2 * P, 3 * P, r + next, 3 * P);
}

// SAD of one field with the full-pel field vector (x, Y), Y the combined vertical value.
int fieldSad(const uint8_t* const* rows, const LumaRows& ref, int mbx, int mby, int x, int Y, int /*limit*/)
{
    return kernels().sad_16x8(rows[0], 3 * ref.pitch, ref[16 * mby + (Y >> 1)] + 16 * mbx + (x >> 1), 3 * ref.pitch);
}

// SAD at a diagonal half-pel neighbour with the search's approximation of the four-sample mean (the kernel
// table's sad_diagonal_16): F the full-pel rows from reference row base, column c (the left one of the
// two), G the rows above (vy -1) or below (vy 1); rows are step (1 frame, 2 field) reference rows apart.
// Frame blocks go as two halves of 8 rows (the layout spaces a row's neighbours 1 and 2 lines apart by its
// parity); once the first half reaches limit its sum is returned.
int diagonalSad(const uint8_t* const* src, const LumaRows& ref, int base, int step, int c, int vy, int limit)
{
    const Kernels& k = kernels();
    const ptrdiff_t P = ref.pitch;
    if (step == 2) // the field's rows and their neighbours in the other rows of the field: 3 lines apart
        return k.sad_diagonal_16(src[0], 3 * P, ref[base] + c, 3 * P, vy * 3 * P, 8);
    // From a row of parity p the next row is P (p odd) or 2P (p even) lines on, the previous one 2P or P back.
    auto other = [&](int parity) { return vy > 0 ? (parity ? P : 2 * P) : (parity ? -2 * P : -P); };
    const int even = k.sad_diagonal_16(src[0], 3 * P, ref[base] + c, 3 * P, other(base & 1), 8);
    if (even >= limit)
        return even;
    return even + k.sad_diagonal_16(src[1], 3 * P, ref[base + 1] + c, 3 * P, other((base + 1) & 1), 8);
}

// SAD at a half-pel neighbour (hx: -1, 0, 1, half a pixel left or right; vy: -1, 0, 1, the row above or below) of the full-pel position at reference row base, column
// col; rows are step (1 frame, 2 field) reference rows apart. The horizontal and vertical neighbours are
// exact MPEG-2 predictions; the diagonal ones use the search's own approximation (diagonalSad).
int halfPelSad(const uint8_t* const* src, int n, const LumaRows& ref, int base, int step, int col, int hx, int vy,
               int limit)
{
    if (hx != 0 && vy != 0)
        return diagonalSad(src, ref, base, step, hx < 0 ? col - 1 : col, vy, limit);
    const int c = hx < 0 ? col - 1 : col;
    const int top = vy < 0 ? base - step : base; // the vertical mean is symmetric: start at the upper row
    const Kernels& k = kernels();
    if (step == 1)
        return sad_hpel_frame(k, src[0], ref.pitch, ref[top] + c, ref.pitch, top & 1, hx != 0, vy != 0, limit);
    return sad_hpel_field(k, src[0], ref.pitch, ref[top] + c, ref.pitch, hx != 0, vy != 0);
}

struct Vec {
    int x, y;
};

// Half-pel neighbours in the order they are tried (frame units: vertical steps of one row).
constexpr Vec kHalfPelSteps[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

void coarseVectors(const FieldMVInfo& record, int16_t v[8]) { std::memcpy(v, &record, sizeof(int16_t) * 8); }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Reduced copies.

L2Buffer::L2Buffer(int mbWidth, int mbHeight)
    : mb_width(mbWidth), mb_height(mbHeight), stride_(4 * (mbWidth + 1)),
      // 32 spare bytes: the coarse searches read whole groups of 16 displacements past the last one
      // (into the next row, or here after the last).
      data_(new uint8_t[size_t(4 * (mbWidth + 1)) * size_t(4 * (mbHeight + 1)) + 32]())
{
    // Border: the block column right of the picture and the block row below it read 255, 0, 255, 0 down
    // every column, which no picture content matches well.
    for (int y = 0; y < 4 * (mbHeight + 1); ++y) {
        uint8_t* r = row(y);
        const uint8_t v = (y & 1) ? 0 : 255;
        const int from = y < 4 * mbHeight ? 4 * mbWidth : 0;
        std::fill(r + from, r + stride_, v);
    }
}

namespace {

// out[x] = the rounded mean of the 4 x 4 samples at columns 4x .. 4x + 3 of the four rows, x < w.
void reduceRow(const uint8_t* const rows[4], uint8_t* out, int w)
{
    int x = 0;
#if defined(__SSE2__)
    // Eight outputs (32 input columns) a step: the four rows summed in 16 bits, then groups of four
    // columns added with pmaddwd and the pairs of those with a second one.
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1), round = _mm_set1_epi32(8);
    for (; x + 8 <= w; x += 8) {
        __m128i lo = zero, hi = zero, lo2 = zero, hi2 = zero;
        for (int k = 0; k < 4; ++k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + 4 * x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + 4 * x + 16));
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(a, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(a, zero));
            lo2 = _mm_add_epi16(lo2, _mm_unpacklo_epi8(b, zero));
            hi2 = _mm_add_epi16(hi2, _mm_unpackhi_epi8(b, zero));
        }
        // Pairs of columns, then pairs of pairs: the sums of columns 4x .. 4x + 3, two outputs a register.
        const __m128i p0 = _mm_madd_epi16(lo, ones), p1 = _mm_madd_epi16(hi, ones);
        const __m128i p2 = _mm_madd_epi16(lo2, ones), p3 = _mm_madd_epi16(hi2, ones);
        const __m128i q0 = _mm_madd_epi16(_mm_packs_epi32(p0, p1), ones);
        const __m128i q1 = _mm_madd_epi16(_mm_packs_epi32(p2, p3), ones);
        const __m128i r0 = _mm_srli_epi32(_mm_add_epi32(q0, round), 4);
        const __m128i r1 = _mm_srli_epi32(_mm_add_epi32(q1, round), 4);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(r0, r1), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), bytes);
    }
#endif
    for (; x < w; ++x) {
        int sum = 8;
        for (int k = 0; k < 4; ++k)
            sum += rows[k][4 * x] + rows[k][4 * x + 1] + rows[k][4 * x + 2] + rows[k][4 * x + 3];
        out[x] = uint8_t(sum >> 4);
    }
}

} // namespace

void downsample_frame(const PictureBuffer& picture, L2Buffer& copy, int firstRow, int endRow)
{
    const int w = 4 * copy.mb_width;
    for (int y = 4 * firstRow; y < 4 * (endRow < 0 ? copy.mb_height : endRow); ++y) {
        const uint8_t* rows[4];
        for (int k = 0; k < 4; ++k)
            rows[k] = picture.lumaAt(0, 4 * y + k);
        reduceRow(rows, copy.row(y), w);
    }
}

void downsample_field(const PictureBuffer& picture, L2Buffer& copy, int firstRow, int endRow)
{
    const int w = 4 * copy.mb_width;
    for (int y = 4 * firstRow; y < 4 * (endRow < 0 ? copy.mb_height : endRow); ++y) {
        // Row j of a macroblock's block: field j & 1, field rows 4 (j >> 1) .. + 3.
        const int j = y & 3;
        const int first = 16 * (y >> 2) + 8 * (j >> 1) + (j & 1);
        const uint8_t* rows[4];
        for (int k = 0; k < 4; ++k)
            rows[k] = picture.lumaAt(0, first + 2 * k);
        reduceRow(rows, copy.row(y), w);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Coarse search.

namespace {

struct CoarseBest {
    int p, q, cost;
};

using CoarseBestFn = int (*)(const uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int, int, int, int, int*, int*);

// SAD of a 4-wide block of Rows rows (4 or 2) at cur against the one at ref.
template <int Rows>
int coarseSad(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride)
{
#if defined(__SSE2__)
    auto rows = [](const uint8_t* p, ptrdiff_t stride) {
        int32_t v[4] = {};
        for (int j = 0; j < Rows; ++j)
            std::memcpy(&v[j], p + j * stride, 4);
        return _mm_setr_epi32(v[0], v[1], v[2], v[3]);
    };
    const __m128i sad = _mm_sad_epu8(rows(cur, curStride), rows(ref, refStride));
    if constexpr (Rows == 2)
        return _mm_cvtsi128_si32(sad);
    else
        return _mm_cvtsi128_si32(_mm_add_epi32(sad, _mm_srli_si128(sad, 8)));
#else
    int sad = 0;
    for (int j = 0; j < Rows; ++j)
        for (int i = 0; i < 4; ++i)
            sad += std::abs(cur[j * curStride + i] - ref[j * refStride + i]);
    return sad;
#endif
}

// The coarse search's choice among np x n candidates: SADs of the block of BlockRows rows at `cur` against
// the reference blocks starting at ref + i x refStride + p (their rows refStride apart), cost SAD + 4 x
// (|p - ax| + |q - ay|) with q = qStep x i. Of equal costs the one with the largest p wins, and of those
// the one with the largest q (the order of a scan over p, then q, that keeps the last of equal costs).
//
// Only the rows that can hold the winner need searching: the cost of one candidate (the one nearest to
// (ax, ay)) bounds the winner's cost from above, and a row whose distance terms alone exceed that bound
// cannot hold a candidate of the least cost (ties included). Those rows form one run around ay, from
// `first` to `last`.
struct CoarseRows {
    int first, last;
};

// centreSad, where not negative, is the SAD at (ax, ay) itself, which the caller found inside the window.
template <int BlockRows>
CoarseRows coarseRows(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride, int np, int nRows,
                      int qStep, int ax, int ay, int centreSad = -1)
{
    const int p0 = std::clamp(ax, 0, np - 1), i0 = std::clamp(ay / qStep, 0, nRows - 1);
    const int bound = (centreSad >= 0 ? centreSad : coarseSad<BlockRows>(cur, curStride, ref + i0 * refStride + p0, refStride)) +
                      4 * (std::abs(p0 - ax) + std::abs(qStep * i0 - ay));
    // Rows i with 4 |qStep i - ay| + 4 (distance of ax to the columns) <= bound: |qStep i - ay| <= reach.
    const int reach = (bound - 4 * std::abs(p0 - ax)) >> 2;
    // ceil((ay - reach) / qStep) and floor((ay + reach) / qStep), for values of either sign.
    auto floorDiv = [qStep](int v) { return v >= 0 ? v / qStep : -((-v + qStep - 1) / qStep); };
    return {std::max(0, -floorDiv(reach - ay)), std::min(nRows - 1, floorDiv(ay + reach))};
}

template <int BlockRows>
CoarseBest coarseBest(CoarseBestFn bestFn, const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref,
                      ptrdiff_t refStride, int np, int nRows, int qStep, int ax, int ay, int centreSad = -1)
{
    const CoarseRows rows = coarseRows<BlockRows>(cur, curStride, ref, refStride, np, nRows, qStep, ax, ay, centreSad);
    const int lo = rows.first;
    CoarseBest b{0, 0, 0};
    int i = 0;
    b.cost = bestFn(cur, curStride, ref + lo * refStride, refStride, np, rows.last - lo + 1, qStep, ax, ay - qStep * lo,
                    &b.p, &i);
    b.q = qStep * (lo + i);
    return b;
}

} // namespace

namespace {

// L2Search::search_mb of a frame block, inline in the search of a row.
[[gnu::always_inline]] inline void coarseFrameMb(int c, int r, int Wx, int Wy, const L2Buffer& cur, const L2Buffer& ref,
                                                 const FrameMVInfo& left, FrameMVInfo& record)
{
    if (Wx <= 0 || Wy <= 0) {
        record = FrameMVInfo{}; // no window: the zero vector
        return;
    }
    const int Lb = std::min(c, Wx), Rb = std::min(Wx, cur.mb_width - c);
    const int Ub = std::min(r, Wy), Db = std::min(Wy, cur.mb_height - r);
    const int np = 4 * (Lb + Rb), nq = 4 * (Ub + Db);
    const int x0 = 4 * (c - Lb), y0 = 4 * (r - Ub);
    const int ax = 4 * Lb + left.x, ay = 4 * Ub + left.y;
    // The left neighbour's vector where it already matches the block to within one level a sample: the
    // exhaustive window would find about the same vector, which the refinement corrects anyway. Otherwise
    // its SAD is the bound the window's rows are chosen by.
    int centreSad = -1;
    if (ax >= 0 && ax < np && ay >= 0 && ay < nq) {
        const int sad = coarseSad<4>(cur.row(4 * r) + 4 * c, cur.stride(), ref.row(y0 + ay) + x0 + ax, ref.stride());
        centreSad = sad;
        if (sad <= kCoarseKeepLeft) {
            record.x = std::min(left.x, 4 * (cur.mb_width - 1 - c));
            record.y = std::min(left.y, 4 * (cur.mb_height - 1 - r));
            record.spare = sad;
            record.cost = sad;
            return;
        }
    }
    const CoarseBest b = coarseBest<4>(kernels().coarse_best_4x4, cur.row(4 * r) + 4 * c, cur.stride(), ref.row(y0) + x0,
                                       ref.stride(), np, nq, 1, ax, ay, centreSad);
    const int bestP = b.p, bestQ = b.q, best = b.cost;
    const int bestSad = best - 4 * (std::abs(bestP - ax) + std::abs(bestQ - ay));
    record.x = std::min(bestP - 4 * Lb, 4 * (cur.mb_width - 1 - c));
    record.y = std::min(bestQ - 4 * Ub, 4 * (cur.mb_height - 1 - r));
    record.spare = bestSad;
    record.cost = best;
}

} // namespace

void L2Search::search_mb(int c, int r, int Wx, int Wy, const L2Buffer& cur, const L2Buffer& ref,
                         const FrameMVInfo& left, FrameMVInfo& record)
{
    coarseFrameMb(c, r, Wx, Wy, cur, ref, left, record);
}

void L2Search::search_mb(int c, int r, int Wx, int Wy, const L2Buffer& cur, const L2Buffer& ref,
                         const FieldMVInfo& left, FieldMVInfo& record)
{
    int16_t out[8] = {};
    if (Wx <= 0 || Wy <= 0) {
        std::memcpy(&record, out, sizeof(out));
        return;
    }
    const int Lb = std::min(c, Wx), Rb = std::min(Wx, cur.mb_width - c);
    const int Ub = std::min(r, Wy), Db = std::min(Wy, cur.mb_height - r);
    const int np = 4 * (Lb + Rb), nq = 4 * (Ub + Db);
    const int x0 = 4 * (c - Lb), y0 = 4 * (r - Ub);
    // Four pairings: the current block's top / bottom field rows (k & 1) against the candidate's top /
    // bottom reference field rows (k >> 1); 4 x 2 blocks, rows two copy rows apart, even q only.
    int16_t leftVectors[8];
    coarseVectors(left, leftVectors);
    // The two current fields against one reference field in one call, over the rows either may need.
    const uint8_t* const top = cur.row(4 * r) + 4 * c;
    const ptrdiff_t curStride = 2 * cur.stride(), refStride = 2 * ref.stride();
    for (int f = 0; f < 2; ++f) {
        const uint8_t* const refField = ref.row(y0 + f) + x0;
        int ax[2], ay[2], first = nq / 2, last = -1;
        for (int h = 0; h < 2; ++h) {
            const int k = 2 * f + h;
            ax[h] = 4 * Lb + leftVectors[2 * k];
            ay[h] = 4 * Ub + leftVectors[2 * k + 1];
            const CoarseRows rows = coarseRows<2>(top + h * cur.stride(), curStride, refField, refStride, np, nq / 2, 2,
                                                  ax[h], ay[h]);
            first = std::min(first, rows.first);
            last = std::max(last, rows.last);
        }
        const int ayFirst[2] = {ay[0] - 2 * first, ay[1] - 2 * first};
        int cost[2], p[2], i[2];
        kernels().coarse_best_4x2_pair(top, top + cur.stride(), curStride, refField + first * refStride, refStride, np,
                                       last - first + 1, 2, ax, ayFirst, cost, p, i);
        for (int h = 0; h < 2; ++h) {
            const int k = 2 * f + h;
            out[2 * k] = int16_t(std::min(p[h] - 4 * Lb, 4 * (cur.mb_width - 1 - c)));
            out[2 * k + 1] = int16_t(std::min(2 * (first + i[h]) - 4 * Ub, 4 * (cur.mb_height - 1 - r)));
        }
    }
    std::memcpy(&record, out, sizeof(out));
}

void L2Search::search(const L2Buffer& cur, const L2Buffer& ref, int rangeX, int rangeY, FrameMVInfo* records, int row)
{
    const FrameMVInfo zero{};
    FrameMVInfo* rec = records + size_t(row) * size_t(cur.mb_width);
    if (cur.mb_width <= 0)
        return;
    coarseFrameMb(0, row, rangeX >> 4, rangeY >> 4, cur, ref, zero, rec[0]);
    for (int c = 1; c < cur.mb_width; ++c)
        coarseFrameMb(c, row, rangeX >> 4, rangeY >> 4, cur, ref, rec[c - 1], rec[c]);
}

void L2Search::search(const L2Buffer& cur, const L2Buffer& ref, int rangeX, int rangeY, FieldMVInfo* records, int row)
{
    const FieldMVInfo zero{};
    FieldMVInfo* rec = records + size_t(row) * size_t(cur.mb_width);
    for (int c = 0; c < cur.mb_width; ++c)
        search_mb(c, row, rangeX >> 4, rangeY >> 4, cur, ref, c == 0 ? zero : rec[c - 1], rec[c]);
}

// ---------------------------------------------------------------------------------------------------------
// Window and reference rows.

void SearchWindow::set(int mbx, int mby, int mbWidth, int mbHeight, int rangeX2, int rangeY2)
{
    setColumns(mbx, mbWidth, rangeX2);
    setRows(mby, mbHeight, rangeY2);
}

void SearchWindow::setColumns(int mbx, int mbWidth, int rangeX2)
{
    // A range of 0 leaves only the zero vector (and, for fields, the other reference field).
    low_x = std::max(-32 * mbx, -rangeX2);
    high_x = std::min(rangeX2 > 0 ? rangeX2 - 1 : 0, 32 * (mbWidth - 1 - mbx));
}

void SearchWindow::setRows(int mby, int mbHeight, int rangeY2)
{
    low_y = std::max(-32 * mby, -rangeY2);
    high_y = std::min(rangeY2 > 0 ? rangeY2 - 1 : 0, 32 * (mbHeight - 1 - mby));
    high_y_field = std::min(rangeY2 > 0 ? rangeY2 - 1 : 2, 32 * (mbHeight - 1 - mby) + 2);
}

void LumaRows::set(const PictureBuffer& picture)
{
    // Rows follow from the first one and the pitch: a table made for the same two and the same height (a
    // slice job after another of the same picture) stays as it is.
    const int rows = 16 * picture.mbHeight();
    const uint8_t* const origin = picture.lumaAt(0, 0);
    if (origin == origin_ && picture.pitch() == pitch && rows_.size() == size_t(rows))
        return;
    origin_ = origin;
    pitch = picture.pitch();
    rows_.resize(size_t(rows));
    for (int y = 0; y < rows; ++y)
        rows_[size_t(y)] = picture.lumaAt(0, y);
}

// ---------------------------------------------------------------------------------------------------------
// Picture-level full-pel search.

void L0Search::setUp(const PictureBuffer& reference, int rangeX, int rangeY)
{
    mb_width = reference.mbWidth();
    mb_height = reference.mbHeight();
    range_x2 = 2 * rangeX;
    range_y2 = 2 * rangeY;
    reference_.set(reference);
}

void L0Search::search(const PictureBuffer& current, const PictureBuffer& reference, int rangeX, int rangeY,
                      FrameMVInfo* records)
{
    setUp(reference, rangeX, rangeY);
    const FrameMVInfo zero{};
    for (int r = 0; r < mb_height; ++r)
        for (int c = 0; c < mb_width; ++c) {
            FrameMVInfo* rec = records + size_t(r) * size_t(mb_width) + size_t(c);
            search_mb(c, r, current.macroblock(c, r), c == 0 ? &zero : rec - 1, rec);
        }
}

void L0Search::search(const PictureBuffer& current, const PictureBuffer& reference, int rangeX, int rangeY,
                      FieldMVInfo* records)
{
    setUp(reference, rangeX, rangeY);
    const FieldMVInfo zero{};
    for (int r = 0; r < mb_height; ++r)
        for (int c = 0; c < mb_width; ++c) {
            FieldMVInfo* rec = records + size_t(r) * size_t(mb_width) + size_t(c);
            search_mb(c, r, current.macroblock(c, r), c == 0 ? &zero : rec - 1, rec);
        }
}

void L0Search::search_mb(int mbx, int mby, const uint8_t* source, const FrameMVInfo* left, FrameMVInfo* record)
{
    SearchWindow w;
    w.set(mbx, mby, mb_width, mb_height, range_x2, range_y2);
    const uint8_t* rows[16];
    frameRows(source, reference_.pitch, rows);
    // The coarse window keeps the centre inside; clamping only guards against stale records.
    const int x = std::clamp(8 * record->x, w.low_x, w.high_x) & ~1;
    const int y = std::clamp(8 * record->y, w.low_y, w.high_y) & ~1;
    const int L = std::min(4, x - w.low_x), R = std::min(4, w.high_x - x);
    const int U = std::min(4, y - w.low_y), D = std::min(4, w.high_y - y);
    int best = kNoCost, bx = x, by = y;
    for (int j = -U; j <= D; j += 2)
        for (int i = -L; i <= R; i += 2) {
            const int term = 4 * (std::abs(x + i - left->x) + std::abs(y + j - left->y));
            if (term >= best)
                continue;
            const int cost = frameSad(rows, reference_, mbx, mby, x + i, y + j, best - term) + term;
            if (cost < best) {
                best = cost;
                bx = x + i;
                by = y + j;
            }
        }
    *record = FrameMVInfo{bx, 0, by, best};
}

void L0Search::search_mb(int mbx, int mby, const uint8_t* source, const FieldMVInfo* left, FieldMVInfo* record)
{
    SearchWindow w;
    w.set(mbx, mby, mb_width, mb_height, range_x2, range_y2);
    int16_t coarse[8];
    coarseVectors(*record, coarse);
    const int leftVector[2][2] = {{left->top_x, left->top_y}, {left->bottom_x, left->bottom_y}};
    int16_t out[8];
    for (int f = 0; f < 2; ++f) {
        const uint8_t* rows[8];
        fieldRows(source, reference_.pitch, f, rows);
        // Candidates from the coarse search: this field from the top reference field (A) and from the
        // bottom one (B).
        const Vec A{8 * coarse[2 * f], 8 * coarse[2 * f + 1]};
        const Vec B{8 * coarse[2 * f + 4], 8 * coarse[2 * f + 5] + 2};
        auto costOf = [&](int x, int y, int limit) {
            const int term = 4 * (std::abs(x - leftVector[f][0]) + std::abs(y - leftVector[f][1]));
            if (term >= limit)
                return limit;
            return fieldSad(rows, reference_, mbx, mby, x, y, limit - term) + term;
        };
        int best = kNoCost, bx = 0, by = 2 * f;
        for (const Vec& v : {A, B})
            if (w.insideField(v.x, v.y)) {
                const int cost = costOf(v.x, v.y, best);
                if (cost < best) {
                    best = cost;
                    bx = v.x;
                    by = v.y;
                }
            }
        if (best == kNoCost) // no coarse candidate inside: this field from the same reference field
            best = costOf(bx, by, kNoCost);
        const int cx = bx, cy = by;
        const int L = std::min(4, cx - w.low_x), R = std::min(4, w.high_x - cx);
        const int U = cy - w.low_y >= 4 ? 4 : 0, D = w.high_y_field - cy >= 4 ? 4 : 0;
        for (int j = -U; j <= D; j += 4)
            for (int i = -L; i <= R; i += 2) {
                if (i == 0 && j == 0)
                    continue;
                const int cost = costOf(cx + i, cy + j, best);
                if (cost < best) {
                    best = cost;
                    bx = cx + i;
                    by = cy + j;
                }
            }
        out[4 * f] = saturate16(bx);
        out[4 * f + 1] = 0;
        out[4 * f + 2] = saturate16(by);
        out[4 * f + 3] = saturate16(best);
    }
    std::memcpy(record, out, sizeof(out));
}

// ---------------------------------------------------------------------------------------------------------
// Refinement inside the slice jobs.

L0Refine::L0Refine(int mbWidth, int mbHeight, bool progressive)
    : mb_width(mbWidth), mb_height(mbHeight), column_memory(size_t(mbWidth)),
      column_memory_field(progressive ? 0 : size_t(2 * mbWidth)), candidates_(25)
{
    set_column_windows();
}

void L0Refine::set_column_windows()
{
    column_windows_.resize(size_t(std::max(mb_width, 0)));
    for (int c = 0; c < mb_width; ++c) {
        SearchWindow w;
        w.setColumns(c, mb_width, range_x2);
        column_windows_[size_t(c)] = {w.low_x, w.high_x};
    }
    window_row_ = -1;
}

void L0Refine::init_search(int firstRow, int rowCount, const PictureBuffer& reference, int rangeX, int rangeY,
                           int fCodeX, int fCodeY, int lambda, unsigned flags_)
{
    reference_.set(reference);
    first_row = firstRow;
    row_count = rowCount;
    if (2 * rangeX != range_x2) {
        range_x2 = 2 * rangeX;
        set_column_windows();
    }
    range_y2 = 2 * rangeY;
    window_row_ = -1;
    // MPEG-1 pictures code 15 for an unused direction; a used one never has it.
    f_code_x = std::clamp(fCodeX, 1, 9);
    f_code_y = std::clamp(fCodeY, 1, 9);
    lambda_me = int(std::sqrt(double(lambda)) + 0.5);
    flags = flags_;
    above_left = Memory{};
    std::fill(column_memory.begin(), column_memory.end(), Memory{});
    above_left_field[0] = above_left_field[1] = Memory{};
    std::fill(column_memory_field.begin(), column_memory_field.end(), Memory{});
    frames_ = frameCopy_ = nullptr;
    fields_ = fieldCopy_ = nullptr;
}

void L0Refine::set_picture_records(const FrameMVInfo* frames, const FrameMVInfo* frameCopy, const FieldMVInfo* fields,
                                   const FieldMVInfo* fieldCopy)
{
    frames_ = frames;
    frameCopy_ = frameCopy;
    fields_ = fields;
    fieldCopy_ = fieldCopy;
}

int L0Refine::count_mv_bits(int dx, int dy, int fCodeX, int fCodeY)
{
    // motion_code lengths without the sign bit, for |motion_code| 0..16.
    static constexpr int L[17] = {1, 2, 3, 4, 6, 7, 7, 7, 9, 9, 9, 10, 10, 10, 10, 10, 10};
    auto bits = [](int d, int fCode) {
        if (d == 0)
            return 1;
        const int r = fCode - 1, f = 1 << r;
        int a = std::abs(d);
        if (a > 16 * f - 1)
            a = std::abs(a - 32 * f);
        const int m = std::min(16, (a + f - 1) >> r);
        return L[m] + 1 + r;
    };
    return bits(dx, fCodeX) + bits(dy, fCodeY);
}

bool L0Refine::add_predictor_to_list(int x, int y, int threshold, bool field)
{
    x &= ~1;
    y &= ~1;
    if (!(field ? window_.insideField(x, y) : window_.inside(x, y)))
        return false;
    for (int i = 0; i < count_; ++i) {
        const int dx = x - candidates_[size_t(i)].x, dy = y - candidates_[size_t(i)].y;
        if (dx * dx + dy * dy < threshold)
            return false;
    }
    if (size_t(count_) == candidates_.size())
        return false;
    candidates_[size_t(count_++)] = FrameMVInfo{x, 0, y, 0};
    return true;
}

const FrameMVInfo* L0Refine::neighbourFrame(int mbx, int mby) const
{
    const size_t i = size_t(mby) * size_t(mb_width) + size_t(mbx);
    // Rows of other slice jobs may be refined at this moment: read their copy from before the jobs.
    if (mby >= first_row && mby < first_row + row_count)
        return frames_ ? frames_ + i : nullptr;
    return frameCopy_ ? frameCopy_ + i : nullptr;
}

const FieldMVInfo* L0Refine::neighbourField(int mbx, int mby) const
{
    const size_t i = size_t(mby) * size_t(mb_width) + size_t(mbx);
    if (mby >= first_row && mby < first_row + row_count)
        return fields_ ? fields_ + i : nullptr;
    return fieldCopy_ ? fieldCopy_ + i : nullptr;
}

void L0Refine::prefetch_frame(int mbx, int mby, const FrameMVInfo& coarse) const
{
    const int rows = reference_.rows();
    // Only the search from the coarse vectors finds them in the records.
    if (rows == 0 || (flags & kMEFullSearch) || !(flags & kMEL0MBLoop))
        return;
    // Rows and columns of the block and its window, held inside the picture (the table has no border rows).
    const int top = std::clamp(16 * mby + 4 * coarse.y - 2, 0, rows - 1);
    const int bottom = std::min(top + 20, rows - 1);
    const int left = std::clamp(16 * mbx + 4 * coarse.x - 2, 0, 16 * mb_width - 21);
    // The layout's lines from the first row to the last are the block's luma rows and the chroma lines
    // between them (after each even row); one walk down them, the chroma line after an even last row too.
    const ptrdiff_t P = reference_.pitch;
    const uint8_t* line = reference_[top] + left;
    const uint8_t* const end = reference_[bottom] + left + ((bottom & 1) ? 0 : P);
    // Four lines a step (the walk's own counting was most of its instructions), then the last few.
    const ptrdiff_t P2 = 2 * P, P3 = 3 * P, P4 = 4 * P;
    for (const uint8_t* const lastFour = end - P3; line <= lastFour; line += P4) {
        // The step's four lines addressed from its first (an empty asm hides where it came from): left to
        // itself the compiler walked a pointer down the four with an addition between each two.
        const uint8_t* l = line;
        asm("" : "+r"(l));
        __builtin_prefetch(l);
        __builtin_prefetch(l + 20);
        __builtin_prefetch(l + P);
        __builtin_prefetch(l + P + 20);
        __builtin_prefetch(l + P2);
        __builtin_prefetch(l + P2 + 20);
        __builtin_prefetch(l + P3);
        __builtin_prefetch(l + P3 + 20);
    }
    for (; line <= end; line += P) {
        __builtin_prefetch(line);
        __builtin_prefetch(line + 20);
    }
}

void L0Refine::search_mb(int mbx, int mby, const uint8_t* source, const int32_t* predictors, FrameMVInfo* record)
{
    set_window(mbx, mby);
    pmv[0] = predictors[0];
    pmv[1] = predictors[1];
    if (flags & kMEFullSearch)
        full_search_mb(mbx, mby, source, record);
    else if (flags & kMEL0MBLoop)
        search_mb_from_l2(mbx, mby, source, record);
    else
        refine_mb(mbx, mby, source, record);
}

void L0Refine::search_mb(int mbx, int mby, const uint8_t* source, const int32_t* predictors, FrameMVInfo* record,
                         FieldMVInfo* field)
{
    set_window(mbx, mby);
    std::copy(predictors, predictors + 4, pmv);
    if (flags & kMEFullSearch) {
        full_search_mb(mbx, mby, source, record);
        // Field vectors are not refined in this mode: mark them unavailable.
        *field = FieldMVInfo{};
        field->top_cost = field->bottom_cost = 32767;
    } else if (flags & kMEL0MBLoop) {
        search_mb_from_l2(mbx, mby, source, record);
        field_search_mb_from_l2(mbx, mby, source, field);
    } else {
        refine_mb(mbx, mby, source, record);
        refine_field_mb(mbx, mby, source, field);
    }
}

const uint8_t* const* L0Refine::sourceRows(const uint8_t* source)
{
    if (source != rowsOf_ || reference_.pitch != rowsPitch_) {
        frameRows(source, reference_.pitch, sourceRows_);
        rowsOf_ = source;
        rowsPitch_ = reference_.pitch;
    }
    return sourceRows_;
}

[[gnu::always_inline]] inline void L0Refine::search_mb_full_pel_in_list(int mbx, int mby, const uint8_t* source, int first, FrameMVInfo* work)
{
    const uint8_t* const* rows = sourceRows(source);
    const bool rd = flags & kMERdopt;
    for (int i = first; i < count_; ++i) {
        const FrameMVInfo& c = candidates_[size_t(i)];
        const int term = rd ? lambda_me * count_mv_bits(c.x - pmv[0], c.y - pmv[1]) : 0;
        if (term >= work->cost)
            continue;
        const int cost = frameSad(rows, reference_, mbx, mby, c.x, c.y, work->cost - term) + term;
        if (cost < work->cost) {
            work->x = c.x;
            work->y = c.y;
            work->cost = work->spare = cost;
        }
    }
}

bool L0Refine::whole_window(int x, int y) const
{
    return x - window_.low_x >= 4 && window_.high_x - x >= 4 && y - window_.low_y >= 4 && window_.high_y - y >= 4 &&
           !(x & 1) && !(y & 1);
}

[[gnu::always_inline]] inline void L0Refine::search_mb_full_pel_window(int mbx, int mby, const uint8_t* source, FrameMVInfo* work, int centreTerm)
{
    const uint8_t* const* rows = sourceRows(source);
    const int x = work->x, y = work->y;
    if (whole_window(x, y)) {
        // The whole window inside: its 25 SADs in one pass, chosen in the scan's order by the kernel (the
        // least SAD at its first place column by column, top to bottom; it replaces the record's vector
        // only when strictly below the record's cost).
        int centre = 0;
        const int key =
            kernels().sad_window_5x5_least(rows, reference_.from(16 * mby + (y >> 1) - 2), 16 * mbx + (x >> 1), &centre);
        if (centreTerm >= 0) // the centre is the list's only candidate: its cost as the list search gives it
            work->cost = work->spare = centre + centreTerm;
        if ((key >> 5) < work->cost) {
            const int place = key & 31;
            work->x += 2 * (place / 5 - 2);
            work->y += 2 * (place % 5 - 2);
            work->cost = key >> 5;
        }
        return;
    }
    const int L = std::max(0, std::min(4, x - window_.low_x)), R = std::min(4, window_.high_x - x);
    const int U = std::max(0, std::min(4, y - window_.low_y)), D = std::min(4, window_.high_y - y);
    if (!((x | y | L | R | U | D) & 1)) {
        // The window cut by the picture's edges: the 25 SADs in one pass over rows and columns made
        // readable (rows beyond the picture repeat its first or last, columns beyond it are copied in as
        // zeros), then the least among the places inside in the same order. The places outside read what
        // was made up and are never chosen.
        const int top = 16 * mby + (y >> 1) - 2, lastRow = reference_.rows() - 1;
        const ptrdiff_t centreColumn = 16 * mbx + (x >> 1);
        const uint8_t* ref[20];
        for (int r = 0; r < 20; ++r)
            ref[r] = reference_[std::clamp(top + r, 0, lastRow)];
        ptrdiff_t col = centreColumn;
        alignas(16) uint8_t edge[20][24];
        if (centreColumn < 2 || centreColumn + 18 > reference_.pitch) {
            // Only the picture's columns from the window's first (centre - 2) to its last (centre + 17).
            const ptrdiff_t from = std::max<ptrdiff_t>(0, centreColumn - 2);
            const ptrdiff_t to = std::min<ptrdiff_t>(reference_.pitch, centreColumn + 18);
            std::memset(edge, 0, sizeof(edge));
            for (int r = 0; r < 20; ++r) {
                std::memcpy(edge[r] + (from - centreColumn + 2), ref[r] + from, size_t(to - from));
                ref[r] = edge[r];
            }
            col = 2;
        }
        int sads[25];
        kernels().sad_window_5x5(rows, ref, col, sads);
        for (int i = -L; i <= R; i += 2)
            for (int j = -U; j <= D; j += 2) {
                const int cost = sads[5 * (j / 2 + 2) + i / 2 + 2];
                if (cost < work->cost) {
                    work->x = x + i;
                    work->y = y + j;
                    work->cost = cost;
                }
            }
        return;
    }
    for (int i = -L; i <= R; i += 2)
        for (int j = -U; j <= D; j += 2) {
            const int cost = frameSad(rows, reference_, mbx, mby, x + i, y + j, work->cost);
            if (cost < work->cost) {
                work->x = x + i;
                work->y = y + j;
                work->cost = cost;
            }
        }
}

[[gnu::always_inline]] inline void L0Refine::search_mb_half_pel(int mbx, int mby, const uint8_t* source, FrameMVInfo* work)
{
    const uint8_t* const* rows = sourceRows(source);
    const int x = work->x & ~1, y = work->y & ~1;
    const int base = 16 * mby + (y >> 1), col = 16 * mbx + (x >> 1);
    int best = kNoCost, bx = 0, by = 0;
    if (y > window_.low_y && y < window_.high_y && x > window_.low_x && x < window_.high_x) {
        // No neighbour excluded: all eight SADs in one pass (the rows above and below the block and the
        // columns beside it are inside the picture), chosen in their order by the kernel (the least SAD
        // at its first neighbour).
        const int key = kernels().sad_half_pel_8_least(rows, reference_.from(base - 1), col);
        best = key >> 3;
        bx = x + kHalfPelSteps[key & 7].x;
        by = y + kHalfPelSteps[key & 7].y;
    } else {
        for (const Vec& s : kHalfPelSteps) {
            if ((s.y < 0 && y <= window_.low_y) || (s.y > 0 && y >= window_.high_y) ||
                (s.x < 0 && x <= window_.low_x) || (s.x > 0 && x >= window_.high_x))
                continue;
            const int limit = std::min(best, work->cost);
            const int cost = halfPelSad(rows, 16, reference_, base, 1, col, s.x, s.y, limit);
            if (cost < best && cost < work->cost) {
                best = cost;
                bx = x + s.x;
                by = y + s.y;
            }
        }
    }
    if (best < work->cost) {
        work->x = bx;
        work->y = by;
        work->cost = best;
    }
}

[[gnu::always_inline]] inline void L0Refine::search_mb_from_l2(int mbx, int mby, const uint8_t* source, FrameMVInfo* record)
{
    // Candidate 0: the coarse vector at full resolution (the coarse window keeps it inside; the clamp only
    // guards stale records).
    count_ = 0;
    const int x0 = std::clamp(8 * record->x, window_.low_x, window_.high_x) & ~1;
    const int y0 = std::clamp(8 * record->y, window_.low_y, window_.high_y) & ~1;
    candidates_[0] = FrameMVInfo{x0, 0, y0, 0};
    count_ = 1;
    if (flags & kMESmoothing) {
        if (mbx > 0)
            add_predictor_to_list(column_memory[size_t(mbx - 1)].x, column_memory[size_t(mbx - 1)].y, 25, false);
        if (mby > first_row) {
            if (mbx > 0)
                add_predictor_to_list(above_left.x, above_left.y, 25, false);
            add_predictor_to_list(column_memory[size_t(mbx)].x, column_memory[size_t(mbx)].y, 25, false);
            if (mbx < mb_width - 1)
                add_predictor_to_list(column_memory[size_t(mbx + 1)].x, column_memory[size_t(mbx + 1)].y, 25, false);
        }
    }
    record->cost = kNoCost;
    if (count_ == 1 && whole_window(x0, y0)) {
        // The coarse vector alone: the list search would only price the window's centre.
        record->x = x0;
        record->y = y0;
        search_mb_full_pel_window(mbx, mby, source, record,
                                  flags & kMERdopt ? lambda_me * count_mv_bits(x0 - pmv[0], y0 - pmv[1]) : 0);
    } else {
        search_mb_full_pel_in_list(mbx, mby, source, 0, record);
        // A neighbour's vector that beat the coarse one already follows the motion around the macroblock:
        // where asked, it needs the window only at a looser match.
        const bool fromNeighbour = record->x != x0 || record->y != y0;
        if (record->cost > (neighbour_window_skip && fromNeighbour ? kNeighbourWindowSkip : kWindowSkip))
            search_mb_full_pel_window(mbx, mby, source, record);
    }
    search_mb_half_pel(mbx, mby, source, record);
    above_left = column_memory[size_t(mbx)];
    column_memory[size_t(mbx)] = Memory{record->x, record->y, record->cost};
}

void L0Refine::refine_mb(int mbx, int mby, const uint8_t* source, FrameMVInfo* record)
{
    if (flags & kMESmoothing) {
        count_ = 0;
        candidates_[0] = FrameMVInfo{record->x, 0, record->y, 0};
        count_ = 1;
        static constexpr Vec kNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const Vec& n : kNeighbours) {
            const int nx = mbx + n.x, ny = mby + n.y;
            if (nx < 0 || ny < 0 || nx >= mb_width || ny >= mb_height)
                continue;
            if (const FrameMVInfo* v = neighbourFrame(nx, ny))
                add_predictor_to_list(v->x, v->y, 5, false);
        }
        if (count_ > 1)
            search_mb_full_pel_in_list(mbx, mby, source, 1, record);
    }
    search_mb_half_pel(mbx, mby, source, record);
}

void L0Refine::full_search_mb(int mbx, int mby, const uint8_t* source, FrameMVInfo* record)
{
    const int x = std::clamp(8 * record->x, window_.low_x, window_.high_x) & ~1;
    const int y = std::clamp(8 * record->y, window_.low_y, window_.high_y) & ~1;
    const int Ex = 2 * (range_x2 >> 2), Ey = 2 * (range_y2 >> 2);
    const int left = std::min(x - window_.low_x, Ex), right = std::min(window_.high_x - x, Ex);
    const int up = std::min(y - window_.low_y, Ey), down = std::min(window_.high_y - y, Ey);
    const size_t needed = size_t(left + right + 2) * size_t(up + down + 2) / 4 + 2;
    if (candidates_.size() < needed)
        candidates_.resize(needed);
    count_ = 0;
    candidates_[size_t(count_++)] = FrameMVInfo{x, 0, y, 0};
    for (int j = -(up & ~1); j <= down; j += 2)
        for (int i = -(left & ~1); i <= right; i += 2)
            if ((i != 0 || j != 0) && window_.inside(x + i, y + j))
                candidates_[size_t(count_++)] = FrameMVInfo{x + i, 0, y + j, 0};
    record->x = x;
    record->y = y;
    record->cost = kNoCost;
    search_mb_full_pel_in_list(mbx, mby, source, 0, record);
    search_mb_half_pel(mbx, mby, source, record);
}

// Field vectors ------------------------------------------------------------------------------------------

void L0Refine::field_search_mb_full_pel_in_list(int mbx, int mby, int field, const uint8_t* source, int first,
                                                FrameMVInfo* work)
{
    const uint8_t* rows[8];
    fieldRows(source, reference_.pitch, field, rows);
    const bool rd = flags & kMERdopt;
    // The top field is priced against the first predictor, the bottom field against the second.
    const int px = pmv[2 * field], py = pmv[2 * field + 1];
    for (int i = first; i < count_; ++i) {
        const FrameMVInfo& c = candidates_[size_t(i)];
        const int term = rd ? lambda_me * count_mv_bits(c.x - px, c.y - py) : 0;
        if (term >= work->cost)
            continue;
        const int cost = fieldSad(rows, reference_, mbx, mby, c.x, c.y, work->cost - term) + term;
        if (cost < work->cost) {
            work->x = c.x;
            work->y = c.y;
            work->cost = work->spare = cost;
        }
    }
}

void L0Refine::field_search_mb_full_pel_window(int mbx, int mby, int field, const uint8_t* source, FrameMVInfo* work)
{
    const uint8_t* rows[8];
    fieldRows(source, reference_.pitch, field, rows);
    const int x = work->x, y = work->y;
    const int L = std::max(0, std::min(4, x - window_.low_x)), R = std::min(4, window_.high_x - x);
    const int U = y - window_.low_y >= 4 ? 4 : 0, D = window_.high_y_field - y >= 4 ? 4 : 0;
    if (L == 4 && R == 4 && U == 4 && D == 4 && !(x & 1) && !(y & 1)) {
        // The whole window inside: its 15 SADs in one pass (reference rows of the field, two frame rows
        // apart), then chosen in the scan's order.
        const uint8_t* refRows[10];
        const uint8_t* const* table = reference_.from(16 * mby + (y >> 1) - 2);
        for (int k = 0; k < 10; ++k)
            refRows[k] = table[2 * k];
        int sads[15];
        kernels().sad_window_5x3(rows, refRows, 16 * mbx + (x >> 1), sads);
        chooseInWindow<3>(sads, 4, work);
        return;
    }
    for (int i = -L; i <= R; i += 2)
        for (int j = -U; j <= D; j += 4) {
            const int cost = fieldSad(rows, reference_, mbx, mby, x + i, y + j, work->cost);
            if (cost < work->cost) {
                work->x = x + i;
                work->y = y + j;
                work->cost = cost;
            }
        }
}

void L0Refine::field_search_mb_half_pel(int mbx, int mby, int field, const uint8_t* source, FrameMVInfo* work)
{
    const uint8_t* rows[8];
    fieldRows(source, reference_.pitch, field, rows);
    const int x = work->x & ~1, Y = work->y & ~1;
    const int col = 16 * mbx + (x >> 1);
    int best = kNoCost, bx = 0, by = 0;
    if (Y - 3 >= window_.low_y && Y < window_.high_y && x > window_.low_x && x < window_.high_x) {
        // No neighbour excluded: all eight SADs in one pass over the field's rows, from the one above the
        // block to the one below it.
        const int base = 16 * mby + (Y >> 1);
        const uint8_t* refRows[10];
        const uint8_t* const* table = reference_.from(base - 2);
        for (int k = 0; k < 10; ++k)
            refRows[k] = table[2 * k];
        int sads[8];
        kernels().sad_half_pel_8(rows, refRows, col, 8, sads);
        for (int k = 0; k < 8; ++k)
            if (sads[k] < best && sads[k] < work->cost) {
                const Vec& s = kHalfPelSteps[k];
                best = sads[k];
                bx = x + s.x;
                by = s.y < 0 ? Y - 3 : s.y > 0 ? Y + 1 : Y;
            }
    } else {
        for (const Vec& s : kHalfPelSteps) {
            // Half a field line up is Y - 3, down Y + 1 (both start one field line apart and interpolate
            // downwards).
            if ((s.y < 0 && Y - 3 < window_.low_y) || (s.y > 0 && Y >= window_.high_y) ||
                (s.x < 0 && x <= window_.low_x) || (s.x > 0 && x >= window_.high_x))
                continue;
            const int base = 16 * mby + (Y >> 1);
            const int limit = std::min(best, work->cost);
            const int cost = halfPelSad(rows, 8, reference_, base, 2, col, s.x, s.y, limit);
            if (cost < best && cost < work->cost) {
                best = cost;
                bx = x + s.x;
                by = s.y < 0 ? Y - 3 : s.y > 0 ? Y + 1 : Y;
            }
        }
    }
    if (best < work->cost) {
        work->x = bx;
        work->y = by;
        work->cost = best;
    }
}

void L0Refine::field_search_mb_from_l2(int mbx, int mby, const uint8_t* source, FieldMVInfo* record)
{
    int16_t coarse[8];
    coarseVectors(*record, coarse);
    const bool smoothing = flags & kMESmoothing;
    for (int f = 0; f < 2; ++f) {
        FrameMVInfo& work = f == 0 ? top_work : bottom_work;
        count_ = 0;
        // A: this field from the top reference field; B: from the bottom one.
        add_predictor_to_list(8 * coarse[2 * f], 8 * coarse[2 * f + 1], 0, true);
        add_predictor_to_list(8 * coarse[2 * f + 4], 8 * coarse[2 * f + 5] + 2, 0, true);
        if (smoothing) {
            Memory* column = column_memory_field.data();
            if (mbx > 0)
                add_predictor_to_list(column[2 * (mbx - 1) + f].x, column[2 * (mbx - 1) + f].y, 25, true);
            if (mby > first_row) {
                if (mbx > 0)
                    add_predictor_to_list(above_left_field[f].x, above_left_field[f].y, 25, true);
                add_predictor_to_list(column[2 * mbx + f].x, column[2 * mbx + f].y, 25, true);
                if (mbx < mb_width - 1)
                    add_predictor_to_list(column[2 * (mbx + 1) + f].x, column[2 * (mbx + 1) + f].y, 25, true);
            }
        }
        work = FrameMVInfo{0, 0, 2 * f, kNoCost};
        if (count_ == 0) // nothing inside the window: this field from the same reference field
            add_predictor_to_list(0, 2 * f, 0, true);
        field_search_mb_full_pel_in_list(mbx, mby, f, source, 0, &work);
        field_search_mb_full_pel_window(mbx, mby, f, source, &work);
        field_search_mb_half_pel(mbx, mby, f, source, &work);
        Memory& entry = column_memory_field[size_t(2 * mbx + f)];
        above_left_field[f] = entry;
        entry = Memory{work.x, work.y, work.cost};
    }
    *record = FieldMVInfo{saturate16(top_work.x),    saturate16(top_work.spare),    saturate16(top_work.y),
                          saturate16(top_work.cost), saturate16(bottom_work.x),     saturate16(bottom_work.spare),
                          saturate16(bottom_work.y), saturate16(bottom_work.cost)};
}

void L0Refine::refine_field_mb(int mbx, int mby, const uint8_t* source, FieldMVInfo* record)
{
    static constexpr Vec kNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int f = 0; f < 2; ++f) {
        FrameMVInfo& work = f == 0 ? top_work : bottom_work;
        // The cost to beat is the picture-level cost of the field, also with rdopt (its spare word is 0
        // there, which nothing could beat).
        work = f == 0 ? FrameMVInfo{record->top_x, record->top_spare, record->top_y, record->top_cost}
                      : FrameMVInfo{record->bottom_x, record->bottom_spare, record->bottom_y, record->bottom_cost};
        if (flags & kMESmoothing) {
            count_ = 0;
            candidates_[0] = FrameMVInfo{work.x, 0, work.y, 0};
            count_ = 1;
            for (const Vec& n : kNeighbours) {
                const int nx = mbx + n.x, ny = mby + n.y;
                if (nx < 0 || ny < 0 || nx >= mb_width || ny >= mb_height)
                    continue;
                if (const FieldMVInfo* v = neighbourField(nx, ny))
                    add_predictor_to_list(f == 0 ? v->top_x : v->bottom_x, f == 0 ? v->top_y : v->bottom_y, 5, true);
            }
            if (count_ > 1)
                field_search_mb_full_pel_in_list(mbx, mby, f, source, 1, &work);
        }
        field_search_mb_half_pel(mbx, mby, f, source, &work);
    }
    *record = FieldMVInfo{saturate16(top_work.x),    saturate16(top_work.spare),    saturate16(top_work.y),
                          saturate16(top_work.cost), saturate16(bottom_work.x),     saturate16(bottom_work.spare),
                          saturate16(bottom_work.y), saturate16(bottom_work.cost)};
}

// ---------------------------------------------------------------------------------------------------------
// Estimator.

bool field_vectors_in_use(const Picture& p)
{
    return !p.progressiveFrame && p.codingType != kPictureI && !(p.motionFlags & kMEFullSearch) &&
           !(p.codingType == kPictureP && (p.motionFlags & kMEPNoField)) &&
           !(p.codingType == kPictureB && (p.motionFlags & kMEBNoField));
}

std::unique_ptr<MotionEstimator> MotionEstimator::create(const Sequence& sequence)
{
    return std::make_unique<HierarchicalME>(sequence.settings.motionFlags);
}

void MotionEstimator::search(Picture& picture)
{
    if (picture.codingType == kPictureI)
        return;
    const bool fields = field_vectors_in_use(picture);
    const bool sourceCopies = (flags & kMEL2Orig) && !(flags & kMEL0MBLoop);
    bool searched = false;
    if (picture.forwardReference && picture.forwardReference->reconstruction) {
        const Picture& ref = *picture.forwardReference;
        do_search(*picture.source, *ref.reconstruction, sourceCopies ? ref.source : nullptr, picture.forwardRangeX,
                  picture.forwardRangeY, flags, picture.forwardFrameMV, fields ? &picture.forwardFieldMV : nullptr);
        searched = true;
    }
    if (picture.backwardReference && picture.backwardReference->reconstruction) {
        const Picture& ref = *picture.backwardReference;
        do_search(*picture.source, *ref.reconstruction, sourceCopies ? ref.source : nullptr, picture.backwardRangeX,
                  picture.backwardRangeY, flags, picture.backwardFrameMV, fields ? &picture.backwardFieldMV : nullptr);
        searched = true;
    }
    if (searched && !(flags & kMEL0MBLoop)) {
        // The refinement reads neighbours in rows of other slice jobs from these copies.
        picture.forwardFrameMVStart = picture.forwardFrameMV;
        picture.backwardFrameMVStart = picture.backwardFrameMV;
        picture.forwardFieldMVStart = picture.forwardFieldMV;
        picture.backwardFieldMVStart = picture.backwardFieldMV;
    }
}

void HierarchicalME::do_search(const SourceBuffer& current, const ReferenceBuffer& reference,
                               const SourceBuffer* referenceSource, int rangeX, int rangeY, unsigned long flags_,
                               std::vector<FrameMVInfo>& frames, std::vector<FieldMVInfo>* fields)
{
    const bool l2orig = flags_ & kMEL2Orig;
    if (!l2orig || referenceSource) {
        // Coarse search at picture level: against the reference's reconstruction, or (l2orig without the
        // macroblock loop) against its source, so that the full-pel search below has coarse vectors.
        const L2Buffer* refFrame = l2orig ? referenceSource->l2_frame.get() : reference.l2_frame.get();
        const L2Buffer* refField = l2orig ? referenceSource->l2_field.get() : reference.l2_field.get();
        const int rows = current.mbHeight();
        if (current.l2_frame && refFrame)
            for (int r = 0; r < rows; ++r)
                L2Search::search(*current.l2_frame, *refFrame, rangeX, rangeY, frames.data(), r);
        if (fields && current.l2_field && refField)
            for (int r = 0; r < rows; ++r)
                L2Search::search(*current.l2_field, *refField, rangeX, rangeY, fields->data(), r);
    }
    if (flags_ & kMEL0MBLoop)
        return;
    l0_.search(current, reference, rangeX, rangeY, frames.data());
    if (fields)
        l0_.search(current, reference, rangeX, rangeY, fields->data());
}

void ReferenceBuffer::downsample()
{
    if (!l2_frame)
        l2_frame = std::make_unique<L2Buffer>(mbWidth(), mbHeight());
    downsample_frame(*this, *l2_frame);
    if (!progressive) {
        if (!l2_field)
            l2_field = std::make_unique<L2Buffer>(mbWidth(), mbHeight());
        downsample_field(*this, *l2_field);
    }
}

} // namespace M2V
