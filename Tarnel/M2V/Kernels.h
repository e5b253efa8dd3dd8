// Table of the encoder's hot loops. The portable variant is plain C++ written for the compiler to
// vectorise; on x86 the SSE2 and AVX2 variants (x86/) replace it when the processor has them. Every
// variant gives exactly the portable results (checked in the tests), so the choice never changes a stream.
//
// Blocks are 16 bytes wide; a block's rows lie `stride` bytes apart (any stride, also negative). In the
// picture layout (PictureBuffer.h) the luma rows of one field are three lines apart, so a field block of
// a macroblock is a 16x8 block with stride 3 x pitch, and a frame block is two such blocks
// (see sad_hpel_frame below).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace M2V {

class Quantizer;
struct BlockMask;

struct Kernels {
    const char* name; // "portable", "sse2", "avx2"

    void (*fdct)(int16_t* block);
    void (*idct)(int16_t* block);
    // Sum of squared differences over a macroblock's 24 lines of 16 bytes (a, b with their line pitches).
    int (*sse_mb)(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB);
    // Sum of absolute differences over the 16 luma lines of a macroblock (picture layout: lines 3k and
    // 3k + 2 of its 24).
    int (*sad_mb_luma)(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB);

    // Sum of absolute / squared differences of two 16x16 or 16x8 blocks.
    int (*sad_16x16)(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB);
    int (*sad_16x8)(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB);
    int (*sse_16x16)(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB);
    int (*sse_16x8)(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB);
    // Sum of the samples of a 16x8 block (into *sum) and the sum of their squares (returned); the block's
    // variance is sumSq / 128 - (sum / 128)^2.
    int (*sum_sq_16x8)(const uint8_t* a, ptrdiff_t stride, int* sum);

    // Half-pel prediction of `rows` rows of 16 samples from the reference rows at `ref`, as MPEG-2
    // prediction forms it: halfX averages a sample with its right neighbour, halfY with the sample
    // `below` bytes further on (the next row the prediction uses: the next frame row, or in a field
    // prediction the next row of the same field), both flags (a + b + c + d + 2) >> 2. Averages of two
    // round up: (a + b + 1) >> 1. With halfX the 17th byte of each row is read, with halfY the row
    // `below`; nothing else outside the block.
    void (*interpolate_16)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* ref, ptrdiff_t refStride,
                           ptrdiff_t below, int rows, int halfX, int halfY);
    // SAD of `rows` source rows against that prediction, without storing it.
    int (*sad_hpel_16)(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* ref, ptrdiff_t refStride,
                       ptrdiff_t below, int rows, int halfX, int halfY);

    // Coarse search sweep: out[k] = SAD of the 4x4 block at `cur` against the 4x4 block at ref + k, for
    // k = 0 .. count - 1 (at most 16 x 255). The SIMD variants work on whole groups of 16 displacements:
    // each reference row must have sweep_row_bytes(count) readable bytes (count + 3 of them count), and
    // out room for sweep_out_count(count) values (those from count on are left unspecified).
    void (*sad_4x4_sweep)(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride,
                          int count, uint16_t* out);
    // The same for a 4x2 block (the field blocks of the interlaced coarse search).
    void (*sad_4x2_sweep)(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride,
                          int count, uint16_t* out);
    // SAD of `rows` source rows against the motion search's approximation of a diagonal half-pel
    // prediction: ((max(H(G) - 1, 0) + H(F) + 1) >> 1), F the reference row at ref + r x refStride, G the
    // row `other` bytes from it (above or below), H the mean (a + b + 1) >> 1 of a row's sample and its
    // right neighbour. Reads 17 bytes of each F and G row.
    int (*sad_diagonal_16)(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* ref, ptrdiff_t refStride,
                           ptrdiff_t other, int rows);
    // The eight half-pel neighbours of a full-pel position in one pass: src holds `rows` source row
    // pointers, ref the rows + 2 reference rows from the one above the block's first row to the one below
    // its last (rows of one field for a field block), each + col pointing at the full-pel column (bytes
    // -1 .. 16 from there are read). out[k] = SAD at neighbour k in the order (-1, -1), (0, -1), (1, -1), (-1, 0), (1, 0),
    // (-1, 1), (0, 1), (1, 1) (half-pel x, y): the horizontal and vertical ones against the MPEG-2
    // prediction, the diagonal ones against the approximation of sad_diagonal_16.
    void (*sad_half_pel_8)(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int rows, int* out);
    // The 25 full-pel SADs of a 16x16 block around a centre: src holds the block's 16 row pointers, ref
    // the 20 reference rows from two above the centre's first row to two below its last, each + col
    // pointing at the centre's column (bytes -2 .. 17 from there are read). out[5 (dy + 2) + dx + 2] = SAD at displacement
    // (dx, dy), dx and dy in -2 .. 2.
    void (*sad_window_5x5)(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int* out);
    // The same for a 16x8 field block and vertical displacements -1 .. 1: src 8 rows, ref 10 rows from one
    // above the centre's first row to one below its last; out[5 (dy + 1) + dx + 2].
    void (*sad_window_5x3)(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int* out);
    // fdct of two blocks (the AVX2 variant transforms them side by side).
    void (*fdct_pair)(int16_t* a, int16_t* b);
    // The coarse search's choice among `rows` x `count` candidates: candidate (p, i) is the 4x4 block at
    // ref + i x refStride + p, its rows refStride apart (so candidate rows share reference rows), and costs
    // its SAD + 4 x (|p - ax| + |qStep x i - ay|). Returns the least cost, with *bestP and *bestI the
    // candidate that has it: of equal costs the largest p, and of those the largest i. Readable bytes as
    // for the sweeps; every cost stays under 32767.
    int (*coarse_best_4x4)(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride, int count,
                           int rows, int qStep, int ax, int ay, int* bestP, int* bestI);
    // The same choice for two 4x2 blocks (curA, curB, rows curStride apart: the two fields of a
    // macroblock) against the same candidates, block k with its own centre (ax[k], ay[k]): its least cost
    // in cost[k], the candidate in bestP[k], bestI[k].
    void (*coarse_best_4x2_pair)(const uint8_t* curA, const uint8_t* curB, ptrdiff_t curStride, const uint8_t* ref,
                                 ptrdiff_t refStride, int count, int rows, int qStep, const int* ax, const int* ay,
                                 int* cost, int* bestP, int* bestI);
    // Non-intra quantisation of a block's 64 coefficients: l[i] = sign(c[i]) x min((|c[i]| x step[i]) >> 11,
    // limit[i]) (|-32768| taken as 32767; steps 0 .. 32767, limits 0 .. 2047); returns whether any level is
    // not zero.
    int (*quant_non_intra)(const int16_t* c, int16_t* l, const int16_t* step, const int16_t* limit);

    // The rate-distortion quantiser's errors of a block's levels l (coefficients c, weights W at scale q):
    // for every position whose level L = |l[i]| is 1 .. the quantiser's limit (reconstruction at most
    // 2047 + rounding: L W q <= 32767 intra, (2L + 1) W q <= 65535 non-intra), the squared errors of L and of
    // L - 1 against that of a zero, r (r - 2a) with a = min(|c[i]|, 4095) (|-32768| as 32767) and r the
    // reconstruction (L W q) >> 4 (intra) or ((2L + 1) W q) >> 5 (non-intra), into keep[i] and lower[i],
    // and min(L, 42) into levels[i]; a level of 1 has no lower choice, and lower[i] is 2^26 there (above
    // what any choice of a block can cost, so the search never takes it). Weights 1 .. 255, scales
    // 1 .. 112. Other positions' entries (zero levels, the intra DC) are unspecified.
    void (*trellis_errors)(const int16_t* c, const int16_t* l, const int16_t* W, int q, int intra, int32_t* keep,
                           int32_t* lower, uint8_t* levels);
    // MPEG-2 inverse quantisation of 64 levels (-2047..2047, weights 1..255, scale 1..112): m = |L|, intra
    // (m W q) >> 4, non-intra ((2m + 1) W q) >> 5 and 0 for a zero level, limited to 2047 (-2048), with the
    // level's sign. out may be levels.
    void (*inverse_quant)(const int16_t* levels, int16_t* out, const int16_t* W, int q, int nonIntra);
    // Intra quantisation of 64 coefficients with weights W, steps T (the reciprocal of W q in 1/2^15, at most
    // 32767), limits 0..2047, scale q and rounding d: a = |c[i]| (|-32768| as 32767), N = 16a + W d,
    // L = min((N T + 2^14) >> 15, 32767), one less where L W q > N, at most limit[i], with c[i]'s sign into
    // l[i]. The SIMD variants need every weight at least 3 (smaller ones wrap their steps).
    void (*quant_intra)(const int16_t* c, int16_t* l, const int16_t* W, const int16_t* T, const int16_t* limit,
                        int q, int d);
    // A B macroblock's three frame predictions at once: the average (a + b + 1) >> 1 of the predictions a
    // and b (384 bytes each, 24 lines of 16) into `average`, and the sums of squared differences of the
    // source's 24 lines (line pitch `pitch`) against the average, a and b into errors[0], [1] and [2].
    void (*sse_mb_bidirectional)(const uint8_t* source, int pitch, const uint8_t* a, const uint8_t* b,
                                 uint8_t* average, int* errors);
    // A macroblock's frame prediction into a 384-byte buffer of the picture layout (lines of 16 bytes): its
    // 16 luma rows from `luma`, row 2j at luma + 3 j pitch and row 2j + 1 `next` bytes after it (the layout
    // of a block starting on an even or odd frame row), each formed as interpolate_16 forms it with the flags
    // lumaMode (bit 0 half x, bit 1 half y; the vertical partner of row 15 is row 16, at luma + 24 pitch),
    // into lines 3 (y >> 1) + 2 (y & 1); and the eight chroma rows of both planes from `chroma`, 3 pitch
    // apart, Cb and Cr alternating (a sample's horizontal partner 2 bytes on), with chromaMode, into lines
    // 3k + 1. Reads the 17th (luma) or 17th and 18th (chroma) byte of a row with half x and the row after
    // the last with half y; nothing else.
    void (*predict_frame_mb)(uint8_t* dst, const uint8_t* luma, ptrdiff_t next, const uint8_t* chroma,
                             ptrdiff_t pitch, int lumaMode, int chromaMode);
    // One macroblock row of planar 4:2:0 samples into the picture layout, with what the visual masking and
    // the coarse search take from its luma on the way. Macroblock m's luma rows r = 0..15 are the 16 bytes
    // at y + r yStride + 16 m, its chroma rows k = 0..7 the 8 bytes at cb and cr + k cStride + 8 m; they go
    // to layout + 16 m (lines `pitch` apart: luma row 2k at line 3k, row 2k + 1 at line 3k + 2, chroma row k
    // at line 3k + 1 with Cb and Cr alternating). measures[8 m + 2 b] is the sum of the samples of its 8x8
    // block b (0 top left, 1 top right, 2 bottom left, 3 bottom right), measures[8 m + 2 b + 1] the sum of
    // their squares; reduced[j reducedStride + 4 m + i] (j, i = 0..3) the rounded mean (sum + 8) >> 4 of its
    // 4x4 luma block at rows 4j.., columns 4i...
    void (*import_planar_row)(uint8_t* layout, ptrdiff_t pitch, const uint8_t* y, ptrdiff_t yStride,
                              const uint8_t* cb, const uint8_t* cr, ptrdiff_t cStride, int mbWidth,
                              int32_t* measures, uint8_t* reduced, ptrdiff_t reducedStride);
    // A macroblock's six residual blocks and their forward transforms in one pass, or null where the
    // variant has none (the coder then forms the residual and calls fdct_pair). Source line L (of the 24
    // of the macroblock layout: luma lines 3k and 3k + 2, chroma lines 3k + 1, Cb and Cr interleaved) is
    // at source + L x pitch, its prediction at a + L x predictionPitch (0: one row for every line), with b
    // the rounded mean of that and b + L x predictionPitch. Luma rows go to blocks 0-3 as the DCT type
    // lays them out (frame: halves of lines 0-7 and 8-15; field: of the even and the odd lines), Cb and
    // Cr to blocks 4 and 5; the results equal fdct of those residuals.
    void (*residual_fdct)(int16_t (*blocks)[64], const uint8_t* source, int pitch, const uint8_t* a, const uint8_t* b,
                          int predictionPitch, int dctType);
    // sad_window_5x5 with its choice made: returns 32 x the least of the 25 SADs + 5 (dx + 2) + dy + 2 of the
    // first place that holds it, in the order column by column (dx), top to bottom (dy); *centre the SAD
    // at displacement (0, 0).
    int (*sad_window_5x5_least)(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int* centre);
    // sad_half_pel_8 of a 16-row block with its choice made: returns 8 x the least of the eight SADs + the
    // number k of the first neighbour that holds it.
    int (*sad_half_pel_8_least)(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col);
    // idct of two blocks in one pass, or null where the variant has none (the coder then calls idct for
    // each); the results equal idct's.
    void (*idct_pair)(int16_t* a, int16_t* b);
    // The rate-distortion quantiser's search (Quantizer::trellis_non_intra_search and the others), the same
    // results in every variant; the AVX2 variant's build needs lzcnt and popcnt as well.
    int (*trellis_non_intra)(const Quantizer& quantizer, const int16_t* c, int16_t* l, int q, BlockMask* m, int lambda,
                             bool intraVlc1);
    int (*trellis_intra)(const Quantizer& quantizer, const int16_t* c, int16_t* l, int q, BlockMask* m, int lambda,
                         bool intraVlc1);
    // quant_non_intra's levels with their non-zero positions in scan order (BlockMask::bits(): zero where
    // every level is), from the scan's row tables (Quantizer::scan_row_masks), or null where the variant
    // has none (the quantiser then forms the positions from the levels).
    uint64_t (*quant_non_intra_scan)(const int16_t* c, int16_t* l, const int16_t* step, const int16_t* limit,
                                     const uint64_t (*rowMasks)[256]);
};

// One position of trellis_errors, the portable arithmetic (the rate-distortion quantiser computes a block
// of a few levels this way, position by position).
inline void trellis_error_at(const int16_t* c, const int16_t* l, const int16_t* W, int q, bool intra, int i,
                             int32_t* keep, int32_t* lower, uint8_t* levels)
{
    const int a2 = 2 * std::min(std::abs(int(c[i])), 4095); // (-32768 too is taken as 4095)
    const int L = std::abs(int(l[i]));
    const int wq = W[i] * q;
    const int shift = intra ? 4 : 5;
    const int p = (intra ? L : 2 * L + 1) * wq;
    const int r = p >> shift;
    const int rLower = (p - (intra ? wq : 2 * wq)) >> shift;
    keep[i] = r * (r - a2);
    lower[i] = L == 1 ? 1 << 26 : rLower * (rLower - a2);
    levels[i] = uint8_t(std::min(L, 42));
}

// Readable bytes a reference row needs for a sweep of `count` displacements.
constexpr int sweep_row_bytes(int count) { return 16 * ((count + 15) / 16) + 4; }
// Values a sweep of `count` displacements may write.
constexpr int sweep_out_count(int count) { return 16 * ((count + 15) / 16); }

// The coarse choice of one block from the sweep of each row (the portable and SSE2 variants, and the AVX2
// one for windows beyond its fused form).
template <void (*Sweep)(const uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, uint16_t*)>
int coarse_best_by_sweep(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride, int count,
                         int rows, int qStep, int ax, int ay, int* bestP, int* bestI)
{
    thread_local std::vector<uint16_t> sads;
    if (sads.size() < size_t(sweep_out_count(count)))
        sads.resize(size_t(sweep_out_count(count)));
    int best = 0x7fffffff, bp = 0, bi = 0;
    for (int i = 0; i < rows; ++i) {
        Sweep(cur, curStride, ref + i * refStride, refStride, count, sads.data());
        for (int p = 0; p < count; ++p) {
            const int cost = sads[size_t(p)] + 4 * ((p > ax ? p - ax : ax - p) + (qStep * i > ay ? qStep * i - ay : ay - qStep * i));
            if (cost < best || (cost == best && p >= bp)) {
                best = cost;
                bp = p;
                bi = i;
            }
        }
    }
    *bestP = bp;
    *bestI = bi;
    return best;
}

// sad_window_5x5_least from a variant's sad_window_5x5 (the portable and SSE2 variants).
template <void (*Window)(const uint8_t* const*, const uint8_t* const*, ptrdiff_t, int*)>
int window_least_by(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int* centre)
{
    int sads[25];
    Window(src, ref, col, sads);
    *centre = sads[12];
    int key = 0x7fffffff;
    for (int dx = 0; dx < 5; ++dx)
        for (int dy = 0; dy < 5; ++dy)
            key = std::min(key, 32 * sads[5 * dy + dx] + 5 * dx + dy);
    return key;
}

// sad_half_pel_8_least from a variant's sad_half_pel_8 (the portable and SSE2 variants).
template <void (*HalfPel)(const uint8_t* const*, const uint8_t* const*, ptrdiff_t, int, int*)>
int half_pel_least_by(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col)
{
    int sads[8];
    HalfPel(src, ref, col, 16, sads);
    int key = 0x7fffffff;
    for (int k = 0; k < 8; ++k)
        key = std::min(key, 8 * sads[k] + k);
    return key;
}

// coarse_best_4x2_pair as two choices of one block.
template <int (*Best)(const uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int, int, int, int, int*, int*)>
void coarse_best_pair_by(const uint8_t* curA, const uint8_t* curB, ptrdiff_t curStride, const uint8_t* ref,
                         ptrdiff_t refStride, int count, int rows, int qStep, const int* ax, const int* ay, int* cost,
                         int* bestP, int* bestI)
{
    cost[0] = Best(curA, curStride, ref, refStride, count, rows, qStep, ax[0], ay[0], &bestP[0], &bestI[0]);
    cost[1] = Best(curB, curStride, ref, refStride, count, rows, qStep, ax[1], ay[1], &bestP[1], &bestI[1]);
}

// The table the encoder uses: the fastest variant this processor runs, or the one named by the
// environment variable M2V_KERNELS ("portable", "sse2", "avx2") when this processor runs it.
// choose_kernels makes the choice; the library makes it once as it is loaded and keeps it in a plain
// pointer, so that the motion search and the coder, which ask for the table at every block, read it
// without a guard (a function's own static made each caller test its guard and keep its values out of
// registers around the call the guard might make). Before that the pointer holds the portable table,
// whose results every variant equals.
const Kernels& choose_kernels();
extern const Kernels* chosen_kernels;
inline const Kernels& kernels() { return *chosen_kernels; }

// The portable variant: the reference every other variant must equal.
const Kernels& reference_kernels();
// Every variant this processor runs, the portable one first (checker, benchmarks).
std::vector<const Kernels*> available_kernels();

// SAD of a macroblock's 16 luma rows in the picture layout with half-pel interpolation: `src` is the
// macroblock's first line (pitch srcPitch), `ref` the reference luma row where the displaced block starts,
// whose row number has the parity refParity (the layout spaces rows 2 and 1 lines apart alternately).
// Stops after the first 8 rows when their sum already reaches `limit` (and returns that partial sum).
inline int sad_hpel_frame(const Kernels& k, const uint8_t* src, ptrdiff_t srcPitch, const uint8_t* ref,
                          ptrdiff_t refPitch, int refParity, int halfX, int halfY, int limit)
{
    const ptrdiff_t next = refParity ? refPitch : 2 * refPitch; // from row y to row y + 1
    const int even = k.sad_hpel_16(src, 3 * srcPitch, ref, 3 * refPitch, next, 8, halfX, halfY);
    if (even >= limit)
        return even;
    return even + k.sad_hpel_16(src + 2 * srcPitch, 3 * srcPitch, ref + next, 3 * refPitch, 3 * refPitch - next, 8,
                                halfX, halfY);
}

// The same for one field of a macroblock: `src` is the field's first source line, `ref` the first
// reference row (of the selected reference field); rows and their vertical partners are three lines apart.
inline int sad_hpel_field(const Kernels& k, const uint8_t* src, ptrdiff_t srcPitch, const uint8_t* ref,
                          ptrdiff_t refPitch, int halfX, int halfY)
{
    return k.sad_hpel_16(src, 3 * srcPitch, ref, 3 * refPitch, 3 * refPitch, 8, halfX, halfY);
}

} // namespace M2V
