// The kernel table: every variant this processor runs against the portable one, the half-pel rounding,
// and the layout helpers of the motion search against the prediction fetch of the reference picture.
#include "M2V/Kernels.h"
#include "M2V/Quantizer.h"
#include "M2V/ReferenceBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace M2V;

namespace {

// A block of `rows` rows of `width` bytes in its own heap allocation of exactly the bytes the rows span,
// so that a kernel reading outside its contract trips the address sanitiser. The stride may be
// negative (rows going up in memory) and the block may start at any byte offset.
struct Block {
    std::unique_ptr<uint8_t[]> storage;
    uint8_t* first = nullptr; // row 0
    ptrdiff_t stride = 0;

    Block(int rows, int width, ptrdiff_t stride_, std::mt19937& rng) : stride(stride_)
    {
        const ptrdiff_t span = (rows - 1) * std::abs(stride) + width;
        storage.reset(new uint8_t[size_t(span)]);
        first = stride >= 0 ? storage.get() : storage.get() + span - width;
        fill(span, rng);
    }

    // Random bytes, runs of the extreme values 0 and 255 (where saturating or rounding shortcuts fail),
    // or a whole block of one extreme.
    void fill(ptrdiff_t span, std::mt19937& rng)
    {
        const int style = int(rng() % 6);
        for (ptrdiff_t i = 0; i < span; ++i) {
            uint8_t v = uint8_t(rng());
            switch (style) {
            case 0: break;
            case 1: v = (rng() & 1) ? 255 : 0; break;
            case 2: v = (rng() % 4 == 0) ? 255 : (rng() % 4 == 0 ? 0 : v); break;
            case 3: v = 255; break;
            case 4: v = 0; break;
            default: v = uint8_t(v & 1 ? 255 - (v & 3) : v & 3); break; // near both ends
            }
            storage[size_t(i)] = v;
        }
    }
};

ptrdiff_t randomStride(std::mt19937& rng, int width)
{
    const ptrdiff_t s = width + ptrdiff_t(rng() % 64);
    return rng() % 5 == 0 ? -s : s;
}

std::string describe(const Kernels& k, int trial) { return std::string(k.name) + " trial " + std::to_string(trial); }

// Runs check(variant, portable, rng, trial) `trials` times for every variant but the portable one, each
// under a trace naming the variant and the trial; stops at the first fatal failure.
template <typename Check> void forEachKernelVariant(unsigned seed, int trials, Check&& check)
{
    const Kernels& ref = reference_kernels();
    std::mt19937 rng(seed);
    for (const Kernels* variant : available_kernels()) {
        if (variant == &ref)
            continue;
        for (int trial = 0; trial < trials; ++trial) {
            SCOPED_TRACE(describe(*variant, trial));
            check(*variant, ref, rng, trial);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}


} // namespace

// The encoder's table is chosen as the library loads: by then it must be the choice itself (the fastest
// variant, or the one M2V_KERNELS names), not the portable table the pointer starts with.
TEST(M2VKernels, TableInUseIsTheChosenOne)
{
    const Kernels& chosen = choose_kernels();
    EXPECT_EQ(&kernels(), &chosen) << "in use: " << kernels().name << ", chosen: " << chosen.name;
    const char* wanted = std::getenv("M2V_KERNELS");
    const std::vector<const Kernels*> variants = available_kernels();
    const bool named = wanted && std::any_of(variants.begin(), variants.end(),
                                             [&](const Kernels* k) { return std::strcmp(k->name, wanted) == 0; });
    EXPECT_STREQ(chosen.name, named ? wanted : variants.back()->name);
}

TEST(M2VKernels, EveryVariantEqualsPortable)
{
    const Kernels& ref = reference_kernels();
    const std::vector<const Kernels*> variants = available_kernels();
    ASSERT_FALSE(variants.empty());
    EXPECT_STREQ(variants.front()->name, "portable");
    if (variants.size() == 1)
        GTEST_SKIP() << "only the portable kernels run on this processor";

    std::mt19937 rng(20261213);
    for (const Kernels* variant : variants) {
        if (variant == &ref)
            continue;
        const Kernels& k = *variant;
        for (int trial = 0; trial < 3000; ++trial) {
            SCOPED_TRACE(describe(k, trial));
            // Block comparisons: the macroblock forms over 24 lines, 16x16, 16x8, each on blocks of
            // exactly its rows.
            for (int rows : {24, 16, 8}) {
                Block a(rows, 16, randomStride(rng, 16), rng), b(rows, 16, randomStride(rng, 16), rng);
                if (rows == 24) {
                    const int pa = int(a.stride), pb = int(b.stride);
                    ASSERT_EQ(k.sse_mb(a.first, pa, b.first, pb), ref.sse_mb(a.first, pa, b.first, pb));
                    ASSERT_EQ(k.sad_mb_luma(a.first, pa, b.first, pb), ref.sad_mb_luma(a.first, pa, b.first, pb));
                    // The B decision's three errors against two 16-pitch predictions, and their average.
                    Block fwd(24, 16, 16, rng), bwd(24, 16, 16, rng);
                    std::unique_ptr<uint8_t[]> average(new uint8_t[384]), expectedAverage(new uint8_t[384]);
                    int errors[3] = {-1, -1, -1}, expected[3] = {-2, -2, -2};
                    k.sse_mb_bidirectional(a.first, pa, fwd.first, bwd.first, average.get(), errors);
                    ref.sse_mb_bidirectional(a.first, pa, fwd.first, bwd.first, expectedAverage.get(), expected);
                    ASSERT_EQ(std::vector<int>(errors, errors + 3), std::vector<int>(expected, expected + 3));
                    ASSERT_EQ(std::memcmp(average.get(), expectedAverage.get(), 384), 0);
                    ASSERT_EQ(errors[1], ref.sse_mb(a.first, pa, fwd.first, 16));
                    ASSERT_EQ(errors[2], ref.sse_mb(a.first, pa, bwd.first, 16));
                    for (int i = 0; i < 384; ++i)
                        ASSERT_EQ(average[size_t(i)], (fwd.first[i] + bwd.first[i] + 1) >> 1) << "sample " << i;
                    ASSERT_EQ(errors[0], ref.sse_mb(a.first, pa, average.get(), 16));
                } else if (rows == 16) {
                    ASSERT_EQ(k.sad_16x16(a.first, a.stride, b.first, b.stride), ref.sad_16x16(a.first, a.stride, b.first, b.stride));
                    ASSERT_EQ(k.sse_16x16(a.first, a.stride, b.first, b.stride), ref.sse_16x16(a.first, a.stride, b.first, b.stride));
                } else {
                    ASSERT_EQ(k.sad_16x8(a.first, a.stride, b.first, b.stride), ref.sad_16x8(a.first, a.stride, b.first, b.stride));
                    ASSERT_EQ(k.sse_16x8(a.first, a.stride, b.first, b.stride), ref.sse_16x8(a.first, a.stride, b.first, b.stride));
                    int s1 = -1, s2 = -2;
                    ASSERT_EQ(k.sum_sq_16x8(a.first, a.stride, &s1), ref.sum_sq_16x8(a.first, a.stride, &s2));
                    ASSERT_EQ(s1, s2);
                }
            }
            // Half-pel prediction and its SAD: any mode and row count, the vertical partner the next row
            // or the row two strides on; the reference holds exactly the bytes the mode may read.
            {
                const int rows = 1 + int(rng() % 16);
                const int hx = int(rng() & 1), hy = int(rng() & 1);
                const ptrdiff_t refStride = randomStride(rng, 16 + hx);
                const int belowRows = 1 + int(rng() % 2); // partner row 1 or 2 strides on
                const int refRows = rows + (hy ? belowRows : 0);
                Block r(refRows, 16 + hx, refStride, rng);
                Block s(rows, 16, randomStride(rng, 16), rng);
                const ptrdiff_t below = belowRows * refStride;
                ASSERT_EQ(k.sad_hpel_16(s.first, s.stride, r.first, r.stride, below, rows, hx, hy),
                          ref.sad_hpel_16(s.first, s.stride, r.first, r.stride, below, rows, hx, hy))
                    << "hx " << hx << " hy " << hy << " rows " << rows;

                // Destinations with a frame of canary bytes around each row.
                const ptrdiff_t dstStride = 16 + 8 + ptrdiff_t(rng() % 16);
                std::vector<uint8_t> d1(size_t(dstStride * (rows + 2)), 0x5a), d2(d1.size(), 0x5a);
                k.interpolate_16(d1.data() + dstStride + 4, dstStride, r.first, r.stride, below, rows, hx, hy);
                ref.interpolate_16(d2.data() + dstStride + 4, dstStride, r.first, r.stride, below, rows, hx, hy);
                ASSERT_EQ(d1, d2) << "hx " << hx << " hy " << hy << " rows " << rows;
            }
            // A row of planar macroblocks into the layout with its measures and reduced copy: planes and
            // layout holding exactly the bytes they are read and written at (the layout's other bytes and the
            // reduced rows' beyond the row are canaries).
            if (trial % 4 == 0) {
                const int mbs = 1 + int(rng() % 4);
                const ptrdiff_t yStride = 16 * mbs + ptrdiff_t(rng() % 24), cStride = 8 * mbs + ptrdiff_t(rng() % 12);
                Block y(16, 16 * mbs, yStride, rng), u(8, 8 * mbs, cStride, rng), v(8, 8 * mbs, cStride, rng);
                const ptrdiff_t pitch = 16 * mbs + 16, reducedStride = 4 * mbs + 4;
                std::vector<uint8_t> l1(size_t(24 * pitch), 0x5a), l2 = l1, r1(size_t(4 * reducedStride), 0xa5), r2 = r1;
                std::vector<int32_t> m1(size_t(8 * mbs), -1), m2(m1.size(), -2);
                k.import_planar_row(l1.data(), pitch, y.first, yStride, u.first, v.first, cStride, mbs, m1.data(), r1.data(),
                                    reducedStride);
                ref.import_planar_row(l2.data(), pitch, y.first, yStride, u.first, v.first, cStride, mbs, m2.data(),
                                      r2.data(), reducedStride);
                ASSERT_EQ(l1, l2) << "layout, " << mbs << " macroblocks";
                ASSERT_EQ(m1, m2) << "measures, " << mbs << " macroblocks";
                ASSERT_EQ(r1, r2) << "reduced copy, " << mbs << " macroblocks";
            }
            // A macroblock's frame prediction, luma and chroma each at its own mode: the luma rows on lines
            // of a layout whose odd rows lie one or two lines after the even ones, both references holding
            // exactly the lines and bytes the modes may read, and the portable one against interpolate_16
            // row by row.
            {
                const int lumaMode = int(rng() % 4), chromaMode = int(rng() % 4);
                const int lhx = lumaMode & 1, lhy = lumaMode >> 1, chx = chromaMode & 1, chy = chromaMode >> 1;
                const ptrdiff_t P = 18 + ptrdiff_t(rng() % 40);
                const int nextLines = 1 + int(rng() % 2);
                Block luma(lhy ? 25 : 22 + nextLines, 16 + lhx, P, rng);
                Block chroma(chy ? 25 : 22, 16 + 2 * chx, P, rng);
                std::vector<uint8_t> d1(384), d2(384), d3(384);
                for (size_t i = 0; i < d1.size(); ++i)
                    d1[i] = d2[i] = d3[i] = uint8_t(rng());
                k.predict_frame_mb(d1.data(), luma.first, nextLines * P, chroma.first, P, lumaMode, chromaMode);
                ref.predict_frame_mb(d2.data(), luma.first, nextLines * P, chroma.first, P, lumaMode, chromaMode);
                ASSERT_EQ(d1, d2) << "luma mode " << lumaMode << " chroma mode " << chromaMode << " next " << nextLines;
                if (trial < 200) {
                    const ptrdiff_t next = nextLines * P;
                    ref.interpolate_16(d3.data(), 48, luma.first, 3 * P, next, 8, lhx, lhy);
                    ref.interpolate_16(d3.data() + 32, 48, luma.first + next, 3 * P, 3 * P - next, 8, lhx, lhy);
                    for (int r = 0; r < 8; ++r)
                        for (int i = 0; i < 16; ++i) {
                            const uint8_t* a = chroma.first + 3 * P * r + i;
                            const int v = chromaMode == 0   ? a[0]
                                          : chromaMode == 1 ? (a[0] + a[2] + 1) >> 1
                                          : chromaMode == 2 ? (a[0] + a[3 * P] + 1) >> 1
                                                            : (a[0] + a[2] + a[3 * P] + a[3 * P + 2] + 2) >> 2;
                            d3[size_t(16 + 48 * r + i)] = uint8_t(v);
                        }
                    ASSERT_EQ(d2, d3) << "portable, luma mode " << lumaMode << " chroma mode " << chromaMode;
                }
            }
            // Diagonal approximation: F rows and their G rows above or below, 17 bytes each.
            {
                const int rows = 1 + int(rng() % 16);
                const ptrdiff_t refStride = randomStride(rng, 17);
                Block r(rows + 1, 17, refStride, rng);
                Block s(rows, 16, randomStride(rng, 16), rng);
                const bool above = rng() & 1; // G one stride before F, or after it
                const uint8_t* F = above ? r.first + refStride : r.first;
                const ptrdiff_t other = above ? -refStride : refStride;
                ASSERT_EQ(k.sad_diagonal_16(s.first, s.stride, F, refStride, other, rows),
                          ref.sad_diagonal_16(s.first, s.stride, F, refStride, other, rows))
                    << "diagonal rows " << rows;
            }
            // Eight half-pel neighbours at once: each variant against the portable one, and the portable one
            // against the single-neighbour kernels on the same rows (F the rows of the block, one row above
            // and one below; 18 bytes a row from the column left of the block).
            for (const int rows : {16, 8}) {
                const ptrdiff_t refStride = randomStride(rng, 18);
                Block r(rows + 2, 18, refStride, rng);
                Block s(rows, 16, randomStride(rng, 16), rng);
                std::vector<const uint8_t*> src, refRows;
                for (int k = 0; k < rows; ++k)
                    src.push_back(s.first + k * s.stride);
                for (int k = 0; k < rows + 2; ++k)
                    refRows.push_back(r.first + k * refStride + 1);
                int o1[9], o2[9];
                o1[8] = o2[8] = -7;
                k.sad_half_pel_8(src.data(), refRows.data(), 0, rows, o1);
                ref.sad_half_pel_8(src.data(), refRows.data(), 0, rows, o2);
                ASSERT_TRUE(std::equal(o1, o1 + 9, o2)) << "half-pel neighbours, " << rows << " rows";
                ASSERT_EQ(o1[8], -7);
                // The same rows given by their starts and the column apart.
                std::vector<const uint8_t*> starts;
                for (int k = 0; k < rows + 2; ++k)
                    starts.push_back(r.first + k * refStride);
                k.sad_half_pel_8(src.data(), starts.data(), 1, rows, o1);
                ASSERT_TRUE(std::equal(o1, o1 + 9, o2)) << "half-pel neighbours from row starts, " << rows << " rows";
                const uint8_t* F = refRows[1];
                const int single[8] = {
                    ref.sad_diagonal_16(s.first, s.stride, F - 1, refStride, -refStride, rows),
                    ref.sad_hpel_16(s.first, s.stride, F - refStride, refStride, refStride, rows, 0, 1),
                    ref.sad_diagonal_16(s.first, s.stride, F, refStride, -refStride, rows),
                    ref.sad_hpel_16(s.first, s.stride, F - 1, refStride, refStride, rows, 1, 0),
                    ref.sad_hpel_16(s.first, s.stride, F, refStride, refStride, rows, 1, 0),
                    ref.sad_diagonal_16(s.first, s.stride, F - 1, refStride, refStride, rows),
                    ref.sad_hpel_16(s.first, s.stride, F, refStride, refStride, rows, 0, 1),
                    ref.sad_diagonal_16(s.first, s.stride, F, refStride, refStride, rows)};
                for (int n = 0; n < 8; ++n)
                    ASSERT_EQ(o2[n], single[n]) << "neighbour " << n << ", " << rows << " rows";
            }
            // Full-pel windows: 16 source rows against 20 reference rows (5 x 5) and 8 against 10 (5 x 3),
            // each row an allocation of exactly the bytes it may read (16, and 20 from two before the centre
            // column); every SAD also against the sum formed sample by sample.
            for (const int rows : {16, 8}) {
                const int heights = rows == 16 ? 5 : 3;
                std::vector<std::unique_ptr<Block>> blocks;
                auto newRow = [&](int width, int offset) {
                    blocks.push_back(std::make_unique<Block>(1, width, width, rng));
                    return static_cast<const uint8_t*>(blocks.back()->first + offset);
                };
                std::vector<const uint8_t*> src, refRows;
                for (int r = 0; r < rows; ++r)
                    src.push_back(newRow(16, 0));
                for (int r = 0; r < rows + heights - 1; ++r)
                    refRows.push_back(newRow(20, 2));
                std::vector<int> o1(size_t(5 * heights + 1), -7), o2(o1);
                (rows == 16 ? k.sad_window_5x5 : k.sad_window_5x3)(src.data(), refRows.data(), 0, o1.data());
                (rows == 16 ? ref.sad_window_5x5 : ref.sad_window_5x3)(src.data(), refRows.data(), 0, o2.data());
                ASSERT_EQ(o1, o2) << "window of " << rows << " rows";
                ASSERT_EQ(o1.back(), -7) << "window of " << rows << " rows wrote past its SADs";
                // The same rows given by their starts and the column apart.
                std::vector<const uint8_t*> starts;
                for (const uint8_t* centre : refRows)
                    starts.push_back(centre - 2);
                std::vector<int> o3(o1.size(), -7);
                (rows == 16 ? k.sad_window_5x5 : k.sad_window_5x3)(src.data(), starts.data(), 2, o3.data());
                ASSERT_EQ(o3, o2) << "window of " << rows << " rows from row starts";
                for (int dy = 0; dy < heights; ++dy)
                    for (int dx = 0; dx < 5; ++dx) {
                        int sum = 0;
                        for (int r = 0; r < rows; ++r)
                            for (int i = 0; i < 16; ++i)
                                sum += std::abs(src[size_t(r)][i] - refRows[size_t(r + dy)][i + dx - 2]);
                        ASSERT_EQ(o1[size_t(5 * dy + dx)], sum) << "window " << dx << "," << dy << " of " << rows;
                    }
            }
            // Coarse sweep: counts around the variants' group sizes, exactly the padded reference bytes a row.
            {
                const int count = 1 + int(rng() % 48);
                Block c(4, 4, randomStride(rng, 4), rng);
                const int width = sweep_row_bytes(count);
                Block r(4, width, randomStride(rng, width), rng);
                // Outputs in allocations of exactly the values a sweep may write; the first count compared.
                const size_t n = size_t(sweep_out_count(count));
                std::unique_ptr<uint16_t[]> o1(new uint16_t[n]), o2(new uint16_t[n]);
                k.sad_4x4_sweep(c.first, c.stride, r.first, r.stride, count, o1.get());
                ref.sad_4x4_sweep(c.first, c.stride, r.first, r.stride, count, o2.get());
                ASSERT_TRUE(std::equal(o1.get(), o1.get() + count, o2.get())) << "count " << count;
                // The 4x2 form on two-row blocks of their own.
                Block c2(2, 4, randomStride(rng, 4), rng), r2(2, width, randomStride(rng, width), rng);
                k.sad_4x2_sweep(c2.first, c2.stride, r2.first, r2.stride, count, o1.get());
                ref.sad_4x2_sweep(c2.first, c2.stride, r2.first, r2.stride, count, o2.get());
                ASSERT_TRUE(std::equal(o1.get(), o1.get() + count, o2.get())) << "4x2 count " << count;
            }
            // Coarse choice, 4x4 blocks and pairs of 4x2 blocks: windows of one and two groups of 16 and
            // wider, exactly the rows and padded bytes they may read, distance centres inside and outside the
            // window; the constant blocks of the fill make every SAD equal, so the distance terms tie and the
            // order decides. Each result against the scan over p, then i, that keeps the last of equal costs.
            for (const int blockRows : {4, 2}) {
                const int count = 1 + int(rng() % 48), rows = 1 + int(rng() % 12), qStep = 1 + int(rng() % 2);
                const int blocks = blockRows == 4 ? 1 : 2;
                int ax[2], ay[2];
                for (int b = 0; b < blocks; ++b) {
                    ax[b] = int(rng() % unsigned(count + 16)) - 8;
                    ay[b] = int(rng() % unsigned(qStep * rows + 16)) - 8;
                }
                const int width = sweep_row_bytes(count);
                const ptrdiff_t refStride = randomStride(rng, width);
                // A 4x4 block, or the pair's: rows 0 and 2 of a four-row block, and rows 1 and 3.
                Block c(4, 4, randomStride(rng, 4), rng);
                const ptrdiff_t curStride = blocks * c.stride;
                Block r(rows + blockRows - 1, width, refStride, rng);
                int cost[2], p1[2] = {-1, -1}, i1[2] = {-1, -1}, costRef[2], p2[2] = {-2, -2}, i2[2] = {-2, -2};
                if (blocks == 1) {
                    cost[0] = k.coarse_best_4x4(c.first, curStride, r.first, refStride, count, rows, qStep, ax[0], ay[0],
                                                &p1[0], &i1[0]);
                    costRef[0] = ref.coarse_best_4x4(c.first, curStride, r.first, refStride, count, rows, qStep, ax[0],
                                                     ay[0], &p2[0], &i2[0]);
                } else {
                    k.coarse_best_4x2_pair(c.first, c.first + c.stride, curStride, r.first, refStride, count, rows, qStep,
                                           ax, ay, cost, p1, i1);
                    ref.coarse_best_4x2_pair(c.first, c.first + c.stride, curStride, r.first, refStride, count, rows,
                                             qStep, ax, ay, costRef, p2, i2);
                }
                for (int b = 0; b < blocks; ++b) {
                    SCOPED_TRACE("coarse choice 4x" + std::to_string(blockRows) + " block " + std::to_string(b) +
                                 " count " + std::to_string(count) + " rows " + std::to_string(rows));
                    ASSERT_EQ(cost[b], costRef[b]);
                    ASSERT_EQ(p1[b], p2[b]);
                    ASSERT_EQ(i1[b], i2[b]);
                    const uint8_t* cur = c.first + b * c.stride;
                    int best = 0x7fffffff, bp = -1, bi = -1;
                    for (int p = 0; p < count; ++p)
                        for (int i = 0; i < rows; ++i) {
                            int sad = 0;
                            for (int j = 0; j < blockRows; ++j)
                                for (int x = 0; x < 4; ++x)
                                    sad += std::abs(cur[j * curStride + x] - r.first[(i + j) * refStride + p + x]);
                            const int at = sad + 4 * (std::abs(p - ax[b]) + std::abs(qStep * i - ay[b]));
                            if (at <= best) {
                                best = at;
                                bp = p;
                                bi = i;
                            }
                        }
                    ASSERT_EQ(cost[b], best);
                    ASSERT_EQ(p1[b], bp);
                    ASSERT_EQ(i1[b], bi);
                }
            }
        }
    }
}

// The 5 x 5 window's choice in the kernel: the least SAD at its first place column by column (dx), top to
// bottom (dy), and the centre's SAD, for every variant against a choice made here from the portable SADs.
// Windows full of ties (samples of two values, or one value everywhere) and windows holding the source
// itself at two or three displacements, where only the order decides; rows allocated to the bytes the
// window may read.
TEST(M2VKernels, WindowChoiceOfEveryVariantIsTheFirstLeastInColumnOrder)
{
    const Kernels& ref = reference_kernels();
    std::mt19937 rng(52231);
    struct Case {
        const char* name;
        int values;     // 0: any byte, else samples 0 .. values - 1
        int plantCount; // displacements that hold the source exactly
    };
    const Case cases[] = {{"random", 0, 0}, {"two values", 2, 0}, {"one value", 1, 0},
                          {"source at two places", 0, 2}, {"source at three places", 0, 3}};
    for (const Kernels* k : available_kernels())
        for (const Case& c : cases)
            for (int trial = 0; trial < 40; ++trial) {
                SCOPED_TRACE(std::string(k->name) + " " + c.name + " trial " + std::to_string(trial));
                auto sample = [&] { return uint8_t(c.values ? int(rng() % unsigned(c.values)) : int(rng() & 255)); };
                std::vector<std::unique_ptr<uint8_t[]>> storage;
                std::vector<uint8_t*> src, rows;
                for (int r = 0; r < 16; ++r) {
                    storage.push_back(std::make_unique<uint8_t[]>(16));
                    src.push_back(storage.back().get());
                    std::generate_n(src.back(), 16, sample);
                }
                for (int r = 0; r < 20; ++r) {
                    storage.push_back(std::make_unique<uint8_t[]>(20));
                    rows.push_back(storage.back().get());
                    std::generate_n(rows.back(), 20, sample);
                }
                for (int n = 0; n < c.plantCount; ++n) {
                    const int dx = int(rng() % 5), dy = int(rng() % 5);
                    for (int r = 0; r < 16; ++r)
                        std::memcpy(rows[size_t(r + dy)] + dx, src[size_t(r)], 16);
                }
                const std::vector<const uint8_t*> s(src.begin(), src.end()), f(rows.begin(), rows.end());
                int sads[25];
                ref.sad_window_5x5(s.data(), f.data(), 2, sads);
                int least = sads[0], place = 0;
                for (int dx = 0; dx < 5; ++dx)
                    for (int dy = 0; dy < 5; ++dy)
                        if (sads[5 * dy + dx] < least) {
                            least = sads[5 * dy + dx];
                            place = 5 * dx + dy;
                        }
                if (c.plantCount)
                    ASSERT_EQ(least, 0);
                int centre = -1;
                const int key = k->sad_window_5x5_least(s.data(), f.data(), 2, &centre);
                EXPECT_EQ(key >> 5, least);
                EXPECT_EQ(key & 31, place);
                EXPECT_EQ(centre, sads[12]);
                if (::testing::Test::HasFailure())
                    return;
            }
}

// The eight half-pel neighbours' choice in the kernel: the least SAD at its first neighbour, for every variant
// against a choice made here from the portable SADs, on random blocks and on blocks of samples of two values
// or of one (ties at many or all neighbours); rows allocated to the bytes the pass may read.
TEST(M2VKernels, HalfPelChoiceOfEveryVariantIsTheFirstLeast)
{
    const Kernels& ref = reference_kernels();
    std::mt19937 rng(53231);
    for (const Kernels* k : available_kernels())
        for (const int values : {0, 2, 1})
            for (int trial = 0; trial < 60; ++trial) {
                SCOPED_TRACE(std::string(k->name) + " values " + std::to_string(values) + " trial " +
                             std::to_string(trial));
                auto sample = [&] { return uint8_t(values ? int(rng() % unsigned(values)) : int(rng() & 255)); };
                std::vector<std::unique_ptr<uint8_t[]>> storage;
                std::vector<const uint8_t*> src, rows;
                for (int r = 0; r < 16 + 18; ++r) {
                    const int width = r < 16 ? 16 : 18;
                    storage.push_back(std::make_unique<uint8_t[]>(size_t(width)));
                    std::generate_n(storage.back().get(), width, sample);
                    (r < 16 ? src : rows).push_back(storage.back().get());
                }
                int sads[8];
                ref.sad_half_pel_8(src.data(), rows.data(), 1, 16, sads);
                const int first = int(std::min_element(sads, sads + 8) - sads);
                const int key = k->sad_half_pel_8_least(src.data(), rows.data(), 1);
                EXPECT_EQ(key >> 3, sads[first]);
                EXPECT_EQ(key & 7, first);
                if (::testing::Test::HasFailure())
                    return;
            }
}

TEST(M2VKernels, NonIntraQuantiserOfEveryVariantEqualsPortable)
{
    const Kernels& ref = reference_kernels();
    std::mt19937 rng(71218);
    for (const Kernels* variant : available_kernels()) {
        if (variant == &ref)
            continue;
        for (int trial = 0; trial < 2000; ++trial) {
            SCOPED_TRACE(describe(*variant, trial));
            // Coefficients of every size with the extremes often (-32768 has no 16-bit magnitude), steps up
            // to 32767 (the product's high half past 64) and zero, limits 0 .. 2047; a fifth of the blocks
            // small enough to quantise to nothing.
            alignas(32) int16_t c[64], step[64], limit[64], l1[64], l2[64];
            const bool quiet = trial % 5 == 0;
            for (int i = 0; i < 64; ++i) {
                const int pick = int(rng() % 8);
                c[i] = quiet ? int16_t(int(rng() % 31) - 15)
                             : pick == 0 ? int16_t(-32768) : pick == 1 ? int16_t(32767) : int16_t(int(rng() % 4096) - 2048);
                step[i] = int16_t(pick == 2 ? 32767 : pick == 3 ? 0 : int(rng() % (quiet ? 64 : 4096)));
                limit[i] = int16_t(rng() % 2048);
            }
            const int any1 = variant->quant_non_intra(c, l1, step, limit);
            const int any2 = ref.quant_non_intra(c, l2, step, limit);
            ASSERT_EQ(any1, any2);
            ASSERT_TRUE(std::equal(l1, l1 + 64, l2));
        }
    }
}

TEST(M2VKernels, NonIntraQuantiserWithScanPositionsEqualsLevelsAndTheirMask)
{
    // The variants that give the scan positions with the levels: the portable levels, and the positions the
    // quantiser forms from them, for both scans. Blocks with one level at each position in turn (a row's
    // tables taken for another row's fail them), dense blocks, blocks quantised to nothing and sparse ones.
    const Kernels& ref = reference_kernels();
    std::mt19937 rng(50412);
    for (const Kernels* variant : available_kernels()) {
        if (!variant->quant_non_intra_scan)
            continue;
        for (const bool alternate : {false, true}) {
            const Quantizer quantizer(false, nullptr, nullptr, 0, alternate ? 1 : 0);
            for (int trial = 0; trial < 1600; ++trial) {
                SCOPED_TRACE(describe(*variant, trial) + (alternate ? " alternate" : " zig-zag"));
                alignas(32) int16_t c[64], step[64], limit[64], l1[64], l2[64];
                const int kind = trial < 128 ? 0 : trial % 3 + 1;
                for (int i = 0; i < 64; ++i) {
                    step[i] = int16_t(rng() % 4096);
                    limit[i] = int16_t(1 + rng() % 2047);
                    const int16_t any = int16_t(int(rng() % 4096) - 2048);
                    c[i] = kind == 0   ? int16_t(i == trial % 64 ? (trial < 64 ? 2047 : -32768) : 0)
                           : kind == 1 ? any
                           : kind == 2 ? int16_t(int(rng() % 7) - 3)
                                       : (rng() % 10 == 0 ? any : int16_t(0));
                }
                if (kind == 0)
                    step[trial % 64] = 4095;
                const uint64_t mask = variant->quant_non_intra_scan(c, l1, step, limit,
                                                                   Quantizer::scan_row_masks(alternate));
                const int any = ref.quant_non_intra(c, l2, step, limit);
                ASSERT_TRUE(std::equal(l1, l1 + 64, l2));
                ASSERT_EQ(mask, any ? quantizer.nonZeroInScanOrder(l2) : 0);
                if (kind == 0)
                    ASSERT_EQ(std::popcount(mask), 1);
            }
        }
    }
}

TEST(M2VKernels, TrellisErrorsOfEveryVariantEqualPortable)
{
    forEachKernelVariant(91218, 3000, [](const Kernels& variant, const Kernels& ref, std::mt19937& rng, int trial) {
        // Both kinds of block at scales 1 .. 112 (the ends often) and weights 1 .. 255; coefficients
        // of every size with the extremes; levels up to the quantiser's limit for their weight and
        // scale (the limit itself often: the reconstruction's product at its largest), a third zero.
        // Every third block is sparse as the search's usually are: a few levels of 1 to 3 and the rest
        // zero, so that whole registers of zero levels sit beside registers of small ones.
        // Each array in an allocation of exactly its size.
        const bool intra = trial % 2;
        const int pickQ = int(rng() % 4);
        const int q = pickQ == 0 ? 1 : pickQ == 1 ? 112 : 1 + int(rng() % 112);
        std::unique_ptr<int16_t[]> c(new int16_t[64]), l(new int16_t[64]), W(new int16_t[64]);
        for (int i = 0; i < 64; ++i) {
            W[i] = int16_t(trial % 7 == 0 ? 255 : 1 + int(rng() % 255));
            const int pick = int(rng() % 8);
            c[i] = pick == 0 ? int16_t(-32768) : pick == 1 ? int16_t(32767) : int16_t(int(rng() % 8192) - 4096);
            const int wq = W[i] * q;
            const int limit = intra ? std::min(2047, (2047 * 16 + 15) / wq) : std::min(2047, ((2047 * 32 + 31) / wq - 1) / 2);
            int L = 0;
            if (limit > 0 && trial % 3 == 2)
                L = rng() % 6 == 0 ? std::min(limit, 1 + int(rng() % 3)) : 0;
            else if (limit > 0 && rng() % 3 != 0)
                L = rng() % 4 == 0 ? limit : 1 + int(rng() % limit);
            l[i] = int16_t(rng() % 2 ? -L : L);
        }
        std::unique_ptr<int32_t[]> keep1(new int32_t[64]), lower1(new int32_t[64]), keep2(new int32_t[64]),
            lower2(new int32_t[64]);
        std::unique_ptr<uint8_t[]> level1(new uint8_t[64]), level2(new uint8_t[64]);
        variant.trellis_errors(c.get(), l.get(), W.get(), q, intra, keep1.get(), lower1.get(), level1.get());
        ref.trellis_errors(c.get(), l.get(), W.get(), q, intra, keep2.get(), lower2.get(), level2.get());
        for (int i = intra ? 1 : 0; i < 64; ++i) {
            if (l[i] == 0)
                continue;
            ASSERT_EQ(keep1[i], keep2[i]) << i;
            ASSERT_EQ(lower1[i], lower2[i]) << i;
            ASSERT_EQ(level1[i], level2[i]) << i;
        }
    });
}

TEST(M2VKernels, TrellisSearchOfEveryVariantEqualsPortable)
{
    // The search's builds on the plain quantiser's levels of each kind of block: either scan, the flat and
    // the rising non-intra matrix, scales from fine to coarse with weights around the mode decision's
    // q^2 / 3 (a tenth of it to three times). Blocks of one or two levels, of a few (the bound's and the
    // few-level walks' paths), and of many with runs past 31 and levels past the table's 40 (escapes),
    // their levels often just past the dead zone where the choices are closest.
    const Quantizer zigzag(false, nullptr, nullptr, 0, 0);
    const Quantizer alternate(false, nullptr, Quantizer::alternate_non_intra_quantizer_matrix, 1, 1);
    forEachKernelVariant(30412, 4000, [&](const Kernels& variant, const Kernels& ref, std::mt19937& rng, int trial) {
        const Quantizer& quantizer = trial % 2 ? alternate : zigzag;
        const bool intra = trial % 5 == 0;
        const bool intraVlc1 = trial % 3 == 0;
        static constexpr int kScales[] = {2, 4, 8, 12, 24, 40, 62, 112};
        const int q = kScales[rng() % 8];
        static constexpr int kWeight[] = {1, 3, 10, 30}; // tenths of q^2 / 3
        const int lambda = std::max(1, q * q * kWeight[rng() % 4] / 30);
        const int shape = int(rng() % 4);
        const int levels = shape == 0 ? 1 + int(rng() % 2) : shape == 1 ? 3 + int(rng() % 8) : 16 + int(rng() % 48);
        alignas(16) int16_t c[64] = {};
        const int step = 2 * q; // about one level's step at the flat weight
        for (int n = 0; n < levels; ++n) {
            const int pos = shape == 3 ? int(rng() % 64) : int(rng() % (n < 3 ? 10 : 64));
            const int size = rng() % 6 == 0 ? step * (20 + int(rng() % 60)) : step + int(rng() % (3 * step));
            c[pos] = int16_t(std::min(2047, size) * (rng() % 2 ? -1 : 1));
        }
        if (intra)
            c[0] = int16_t(int(rng() % 2040));
        alignas(16) int16_t plain[64], l1[64], l2[64];
        BlockMask mask;
        if (intra)
            quantizer.quant_intra(c, plain, q, &mask);
        else if (!quantizer.quant_non_intra(c, plain, q, &mask))
            return;
        std::copy(plain, plain + 64, l1);
        std::copy(plain, plain + 64, l2);
        BlockMask m1 = mask, m2 = mask;
        const int any1 = (intra ? variant.trellis_intra : variant.trellis_non_intra)(quantizer, c, l1, q, &m1, lambda,
                                                                                      intraVlc1);
        const int any2 = (intra ? ref.trellis_intra : ref.trellis_non_intra)(quantizer, c, l2, q, &m2, lambda, intraVlc1);
        ASSERT_EQ(any1, any2);
        ASSERT_EQ(m1.bits(), m2.bits());
        ASSERT_TRUE(std::equal(l1, l1 + 64, l2));
    });
}

TEST(M2VKernels, InverseQuantiserOfEveryVariantEqualsPortable)
{
    forEachKernelVariant(95218, 3000, [](const Kernels& variant, const Kernels& ref, std::mt19937& rng, int trial) {
        // Both kinds at scales 1 .. 112 (the ends often), weights 1 .. 255; levels of every size with
        // the extremes (reconstructions past the limit on both sides) and zeros; every fourth block in place.
        const int nonIntra = trial % 2;
        const int pickQ = int(rng() % 4);
        const int q = pickQ == 0 ? 1 : pickQ == 1 ? 112 : 1 + int(rng() % 112);
        std::unique_ptr<int16_t[]> levels(new int16_t[64]), W(new int16_t[64]), expected(new int16_t[64]),
            got(new int16_t[64]);
        for (int i = 0; i < 64; ++i) {
            W[i] = int16_t(trial % 7 == 0 ? 255 : 1 + int(rng() % 255));
            const int pick = int(rng() % 8);
            levels[i] = int16_t(pick == 0 ? 2047 : pick == 1 ? -2047 : pick < 4 ? 0 : int(rng() % 81) - 40);
        }
        ref.inverse_quant(levels.get(), expected.get(), W.get(), q, nonIntra);
        if (trial % 4 == 3) {
            std::copy(levels.get(), levels.get() + 64, got.get());
            variant.inverse_quant(got.get(), got.get(), W.get(), q, nonIntra);
        } else {
            variant.inverse_quant(levels.get(), got.get(), W.get(), q, nonIntra);
        }
        ASSERT_TRUE(std::equal(got.get(), got.get() + 64, expected.get()));
    });
}

TEST(M2VKernels, IntraQuantiserOfEveryVariantEqualsPortable)
{
    forEachKernelVariant(97218, 3000, [](const Kernels& variant, const Kernels& ref, std::mt19937& rng, int trial) {
        // Scales 1 .. 112 (the ends often), weights 3 .. 255 with the quantiser's steps, rounding and
        // limits; coefficients up to the transform's range, and in every eighth block an extreme
        // (-32768 or a magnitude past 2047, the SIMD forms' other path). Exact-size allocations.
        const int pickQ = int(rng() % 4);
        const int q = pickQ == 0 ? 1 : pickQ == 1 ? 112 : 1 + int(rng() % 112);
        const int d = (3 * q + 4) / 8;
        std::unique_ptr<int16_t[]> c(new int16_t[64]), W(new int16_t[64]), T(new int16_t[64]),
            limit(new int16_t[64]), expected(new int16_t[64]), got(new int16_t[64]);
        for (int i = 0; i < 64; ++i) {
            const int w = trial % 7 == 0 ? 255 : trial % 7 == 1 ? 3 : 3 + int(rng() % 253);
            W[i] = int16_t(w);
            T[i] = int16_t(std::min(32767, (((65536 + w) / w) * ((32768 + q) / (2 * q)) + 16384) >> 15));
            limit[i] = int16_t(std::min(2047, (2047 * 16 + 15) / (w * q)));
            c[i] = int16_t(int(rng() % 4095) - 2047);
        }
        if (trial % 8 == 7)
            c[rng() % 64] = rng() % 2 ? int16_t(-32768) : int16_t(2048 + int(rng() % 30000));
        ref.quant_intra(c.get(), expected.get(), W.get(), T.get(), limit.get(), q, d);
        variant.quant_intra(c.get(), got.get(), W.get(), T.get(), limit.get(), q, d);
        ASSERT_TRUE(std::equal(got.get(), got.get() + 64, expected.get()));
    });
}

TEST(M2VKernels, InverseDctOfEveryVariantEqualsPortable)
{
    const Kernels& ref = reference_kernels();
    std::mt19937 rng(81218);
    for (const Kernels* variant : available_kernels()) {
        if (variant == &ref)
            continue;
        // Each trial's block is also transformed in a pair with the previous trial's (of another kind:
        // a block of all rows with AC terms beside one of DC-only rows, whose halves must not mix).
        alignas(16) int16_t previous[64] = {}, previousOut[64] = {};
        for (int trial = 0; trial < 3000; ++trial) {
            SCOPED_TRACE(describe(*variant, trial));
            // Transformed residuals and samples, as the coder's blocks are; sparse blocks of one to three
            // coefficients anywhere (rows with and without AC terms side by side); a lone DC of any size.
            alignas(16) int16_t block[64] = {};
            const int kind = trial % 3;
            if (kind == 0) {
                const int low = trial % 2 ? -255 : 0;
                for (int16_t& v : block)
                    v = int16_t(low + int(rng() % 256) - (low ? int(rng() % 256) : 0));
                ref.fdct(block);
            } else if (kind == 1) {
                for (int n = 1 + int(rng() % 3); n > 0; --n)
                    block[rng() % 64] = int16_t(int(rng() % 2001) - 1000);
            } else {
                block[0] = int16_t(int(rng() % 4095) - 2047);
            }
            int16_t expected[64], got[64];
            std::copy(block, block + 64, expected);
            std::copy(block, block + 64, got);
            int16_t pairA[64], pairB[64];
            std::copy(previous, previous + 64, pairA);
            std::copy(block, block + 64, pairB);
            ref.idct(expected);
            variant->idct(got);
            ASSERT_TRUE(std::equal(got, got + 64, expected));
            if (variant->idct_pair) {
                variant->idct_pair(pairA, pairB);
                ASSERT_TRUE(std::equal(pairA, pairA + 64, previousOut)) << "first of a pair";
                ASSERT_TRUE(std::equal(pairB, pairB + 64, expected)) << "second of a pair";
            }
            std::copy(block, block + 64, previous);
            std::copy(expected, expected + 64, previousOut);
        }
        // Rows of coefficients at the ends of the inverse quantiser's range: the row pass's results then
        // leave 16 bits, which every variant cuts as the scalar stores do (a saturating cut differs here).
        // Two such rows at most (in a and one in b), so that the portable column pass's 32-bit sums hold.
        for (int trial = 0; trial < 200; ++trial) {
            SCOPED_TRACE(describe(*variant, trial) + " (extremes)");
            int16_t a[64] = {}, b[64] = {};
            const int rowA = int(rng() % 8), rowA2 = int(rng() % 8), rowB = int(rng() % 8);
            for (int i = 0; i < 8; ++i) {
                for (int row : {rowA, rowA2}) {
                    const int pick = int(rng() % 3);
                    a[8 * row + i] = pick == 0 ? int16_t(-2048) : pick == 1 ? int16_t(2047) : int16_t(int(rng() % 4095) - 2047);
                }
                b[8 * rowB + i] = int16_t(rng() % 2 ? -2048 : 2047);
            }
            int16_t expectedA[64], expectedB[64], gotA[64], gotB[64];
            std::copy(a, a + 64, expectedA);
            std::copy(b, b + 64, expectedB);
            ref.idct(expectedA);
            ref.idct(expectedB);
            std::copy(a, a + 64, gotA);
            variant->idct(gotA);
            ASSERT_TRUE(std::equal(gotA, gotA + 64, expectedA));
            if (variant->idct_pair) {
                std::copy(a, a + 64, gotA);
                std::copy(b, b + 64, gotB);
                variant->idct_pair(gotA, gotB);
                ASSERT_TRUE(std::equal(gotA, gotA + 64, expectedA)) << "first of a pair";
                ASSERT_TRUE(std::equal(gotB, gotB + 64, expectedB)) << "second of a pair";
            }
        }
    }
}

TEST(M2VKernels, ForwardDctOfEveryVariantEqualsPortable)
{
    const Kernels& ref = reference_kernels();
    std::mt19937 rng(61213);
    // The transform's domain: residuals (-255..255) and intra samples (0..255), with their extremes
    // often, so that every rounding step meets large values.
    const int ranges[][2] = {{-255, 255}, {0, 255}, {-256, 255}};
    for (const Kernels* variant : available_kernels()) {
        if (variant == &ref)
            continue;
        // Each trial's block is also transformed in a pair with the previous trial's input.
        alignas(16) int16_t previous[64] = {}, previousOut[64] = {};
        ref.fdct(previousOut);
        for (int trial = 0; trial < 20000; ++trial) {
            const auto& range = ranges[trial % 3];
            std::uniform_int_distribution<int> value(range[0], range[1]);
            alignas(16) int16_t input[64], a[64], b[64], pairFirst[64], pairSecond[64];
            for (int i = 0; i < 64; ++i) {
                const int pick = int(rng() % 8);
                input[i] = int16_t(pick == 0 ? range[0] : pick == 1 ? range[1] : value(rng));
            }
            std::memcpy(a, input, sizeof a);
            std::memcpy(b, input, sizeof a);
            std::memcpy(pairFirst, input, sizeof a);
            std::memcpy(pairSecond, previous, sizeof a);
            ref.fdct(a);
            variant->fdct(b);
            ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << variant->name << " trial " << trial;
            variant->fdct_pair(pairFirst, pairSecond);
            ASSERT_EQ(std::memcmp(a, pairFirst, sizeof a), 0) << variant->name << " pair, trial " << trial;
            ASSERT_EQ(std::memcmp(previousOut, pairSecond, sizeof a), 0) << variant->name << " pair, trial " << trial;
            std::memcpy(previous, input, sizeof a);
            std::memcpy(previousOut, a, sizeof a);
        }
    }
}

// The fused residual and transform of a macroblock against the residual formed sample by sample and the
// portable transform: both DCT types; a prediction at its own line pitch, the mean of two, and the intra
// level shift (one row for every line); samples at their extremes often.
TEST(M2VKernels, ResidualTransformOfEveryVariantEqualsPortable)
{
    const Kernels& ref = reference_kernels();
    std::mt19937 rng(4711);
    auto sample = [&] { const int pick = int(rng() % 6); return uint8_t(pick == 0 ? 0 : pick == 1 ? 255 : rng() % 256); };
    const int pitch = 48, predictionPitch = 32;
    std::vector<uint8_t> source(size_t(24 * pitch)), a(size_t(24 * predictionPitch)), b(a.size()), shift(16, 128);
    int tested = 0;
    for (const Kernels* variant : available_kernels()) {
        if (!variant->residual_fdct)
            continue;
        for (int trial = 0; trial < 600; ++trial) {
            for (auto* v : {&source, &a, &b})
                for (auto& x : *v)
                    x = sample();
            const int dctType = trial % 2, kind = (trial / 2) % 3;
            const uint8_t* pa = kind == 2 ? shift.data() : a.data();
            const uint8_t* pb = kind == 1 ? b.data() : nullptr;
            const int pp = kind == 2 ? 0 : predictionPitch;
            auto predicted = [&](int line, int i) {
                const int p = pa[line * pp + i];
                return pb ? (p + pb[line * pp + i] + 1) >> 1 : p;
            };
            alignas(16) int16_t expected[6][64], got[6][64];
            for (int y = 0; y < 16; ++y) {
                const int line = 3 * (y >> 1) + 2 * (y & 1);
                const int top = dctType ? (y & 1) : (y >> 3), r = dctType ? (y >> 1) : (y & 7);
                for (int i = 0; i < 16; ++i)
                    expected[2 * top + i / 8][8 * r + i % 8] = int16_t(source[size_t(line * pitch + i)] - predicted(line, i));
            }
            for (int k = 0; k < 8; ++k)
                for (int i = 0; i < 16; ++i)
                    expected[4 + i % 2][8 * k + i / 2] = int16_t(source[size_t((3 * k + 1) * pitch + i)] - predicted(3 * k + 1, i));
            for (auto& block : expected)
                ref.fdct(block);
            variant->residual_fdct(got, source.data(), pitch, pa, pb, pp, dctType);
            for (int blk = 0; blk < 6; ++blk)
                ASSERT_EQ(std::memcmp(expected[blk], got[blk], sizeof got[blk]), 0)
                    << variant->name << " trial " << trial << " block " << blk;
        }
        ++tested;
    }
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        EXPECT_GT(tested, 0);
#endif
}

TEST(M2VKernels, HalfPelRoundsAsMpegPrediction)
{
    // Samples a b / c d (c, d the row below): horizontal (a+b+1)>>1, vertical (a+c+1)>>1,
    // both (a+b+c+d+2)>>2 exactly, not two rounded averages.
    struct Case {
        uint8_t a, b, c, d;
        int h, v, hv;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 0, 0, 0},       {0, 0, 1, 1, 0, 1, 1},       {1, 1, 1, 2, 1, 1, 1},
        {0, 1, 1, 0, 1, 1, 1},       {0, 1, 0, 0, 1, 0, 0},       {1, 0, 0, 0, 1, 1, 0},
        {255, 255, 255, 255, 255, 255, 255}, {0, 255, 255, 255, 128, 128, 191}, {255, 254, 254, 254, 255, 255, 254},
        {3, 4, 4, 4, 4, 4, 4},       {2, 3, 3, 3, 3, 3, 3},       {100, 101, 102, 102, 101, 101, 101},
    };
    for (const Kernels* k : available_kernels()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k->name) + " " + std::to_string(c.a) + "," + std::to_string(c.b) + "," +
                         std::to_string(c.c) + "," + std::to_string(c.d));
            // Rows 0 and 1 hold a b a b ..., rows 2 and 3 c d c d ...; two prediction rows (so that
            // variants working on row pairs are covered) each pair row r with row r + 2.
            uint8_t ref[4][32] = {};
            for (int i = 0; i < 17; ++i)
                for (int r = 0; r < 4; ++r)
                    ref[r][i] = r < 2 ? ((i & 1) ? c.b : c.a) : ((i & 1) ? c.d : c.c);
            const int expect[3] = {c.h, c.v, c.hv};
            const int modes[3][2] = {{1, 0}, {0, 1}, {1, 1}};
            for (int m = 0; m < 3; ++m) {
                uint8_t out[2][16];
                k->interpolate_16(out[0], 16, ref[0], 32, 64, 2, modes[m][0], modes[m][1]);
                EXPECT_EQ(out[0][0], expect[m]) << "mode " << m;
                EXPECT_EQ(out[1][0], expect[m]) << "mode " << m;
                // Against a zero source the SAD is the sum of the predicted rows.
                const uint8_t zero[2][16] = {};
                const int sad = k->sad_hpel_16(zero[0], 16, ref[0], 32, 64, 2, modes[m][0], modes[m][1]);
                int sum = 0;
                for (int i = 0; i < 16; ++i)
                    sum += out[0][i] + out[1][i];
                EXPECT_EQ(sad, sum) << "mode " << m;
            }
        }
    }
}

// Luma prediction sample by the MPEG-2 rules: (x, y) the full-pel position, `down` the frame rows to the
// vertical partner (1 in a frame, 2 in a field), hx and hy the half-pel flags.
int predictedSample(const ReferenceBuffer& ref, int x, int y, int down, int hx, int hy)
{
    const int a = *ref.lumaAt(x, y), b = *ref.lumaAt(x + hx, y);
    const int c = *ref.lumaAt(x, y + down * hy), d = *ref.lumaAt(x + hx, y + down * hy);
    if (hx && hy)
        return (a + b + c + d + 2) >> 2;
    return hx ? (a + b + 1) >> 1 : (a + c + 1) >> 1; // a + a when neither
}

// The motion search's frame and field SADs on the picture layout, and the predictions that the reference
// picture fetches for coding (luma, and the frame predictions' chroma), against predictions formed sample
// by sample.
TEST(M2VKernels, LayoutSadsAndFetchedPredictionsFollowTheSamples)
{
    const int mbw = 4, mbh = 4;
    ReferenceBuffer reference(mbw, mbh, false);
    std::mt19937 rng(7);
    for (int y = 0; y < 16 * mbh; ++y)
        for (int x = 0; x < 16 * mbw; ++x)
            *reference.lumaAt(x, y) = uint8_t(rng() % 4 == 0 ? (rng() & 1) * 255 : rng());
    for (int y = 0; y < 8 * mbh; ++y)
        for (int x = 0; x < 8 * mbw; ++x)
            for (int plane = 0; plane < 2; ++plane)
                *reference.chromaAt(plane, x, y) = uint8_t(rng());
    // A source macroblock in the layout (24 lines, pitch 16).
    uint8_t source[384];
    for (auto& v : source)
        v = uint8_t(rng());
    auto luma = [](const uint8_t* mb, int row) { return mb + 16 * (3 * (row >> 1) + 2 * (row & 1)); };

    // Vectors reaching every edge of the picture from the macroblock (1, 1).
    const int mbx = 1, mby = 1, P = reference.pitch();
    for (const Kernels* k : available_kernels()) {
        for (int vy = -32; vy <= 64; ++vy)
            for (int vx = -32; vx <= 64; ++vx) {
                SCOPED_TRACE(std::string(k->name) + " vector " + std::to_string(vx) + "," + std::to_string(vy));
                const int x0 = 16 * mbx + (vx >> 1), y0 = 16 * mby + (vy >> 1);
                const int hx = vx & 1, hy = vy & 1;
                if (x0 + 16 + hx > 16 * mbw || y0 + 16 + hy > 16 * mbh)
                    continue;
                uint8_t expect[16][16];
                int expectSad = 0;
                for (int row = 0; row < 16; ++row)
                    for (int i = 0; i < 16; ++i) {
                        expect[row][i] = uint8_t(predictedSample(reference, x0 + i, y0 + row, 1, hx, hy));
                        expectSad += std::abs(luma(source, row)[i] - expect[row][i]);
                    }
                const uint8_t* start = reference.lumaAt(x0, y0);
                ASSERT_EQ(sad_hpel_frame(*k, source, 16, start, P, y0 & 1, hx, hy, 1 << 30), expectSad);
                if (k == &kernels()) {
                    uint8_t prediction[384];
                    reference.get_frame_predictor(prediction, mbx, mby, vx, vy);
                    for (int row = 0; row < 16; ++row)
                        ASSERT_EQ(0, std::memcmp(luma(prediction, row), expect[row], 16)) << "frame row " << row;
                    // Chroma with the halved vector (truncated toward zero), both planes interleaved on
                    // lines 1, 4, ... of the buffer.
                    const int cvx = vx / 2, cvy = vy / 2, cx = 8 * mbx + (cvx >> 1), cy = 8 * mby + (cvy >> 1);
                    const int chx = cvx & 1, chy = cvy & 1;
                    for (int plane = 0; plane < 2; ++plane)
                        for (int j = 0; j < 8; ++j)
                            for (int i = 0; i < 8; ++i) {
                                auto at = [&](int dx, int dy) { return int(*reference.chromaAt(plane, cx + i + dx, cy + j + dy)); };
                                const int a = at(0, 0), b = at(chx, 0), c = at(0, chy), d = at(chx, chy);
                                const int want = chx && chy ? (a + b + c + d + 2) >> 2 : chx ? (a + b + 1) >> 1 : (a + c + 1) >> 1;
                                ASSERT_EQ(prediction[16 * (3 * j + 1) + 2 * i + plane], want)
                                    << "chroma plane " << plane << " row " << j << " column " << i;
                            }
                }

                // Field predictions: both fields of the macroblock from either reference field, vertical
                // vectors in half field lines.
                const int fy = vy / 2;
                const int fieldRow0 = 8 * mby + (fy >> 1); // in field rows
                if (fieldRow0 + 8 + (fy & 1) > 8 * mbh)
                    continue;
                for (int select = 0; select < 2; ++select) {
                    const int combined = 4 * (fy >> 1) + 2 * select + (fy & 1);
                    uint8_t prediction[384];
                    if (k == &kernels())
                        reference.get_field_predictor(prediction, mbx, mby, vx, combined, vx, combined);
                    for (int field = 0; field < 2; ++field) {
                        int fieldSad = 0;
                        for (int j = 0; j < 8; ++j) {
                            uint8_t row[16];
                            for (int i = 0; i < 16; ++i) {
                                row[i] = uint8_t(predictedSample(reference, x0 + i, 2 * (fieldRow0 + j) + select, 2, hx, fy & 1));
                                fieldSad += std::abs(luma(source, 2 * j + field)[i] - row[i]);
                            }
                            if (k == &kernels()) {
                                ASSERT_EQ(0, std::memcmp(luma(prediction, 2 * j + field), row, 16))
                                    << "select " << select << " field " << field << " row " << j;
                            }
                        }
                        const uint8_t* fieldStart = reference.lumaAt(x0, 2 * fieldRow0 + select);
                        ASSERT_EQ(sad_hpel_field(*k, luma(source, field), 16, fieldStart, P, hx, fy & 1), fieldSad)
                            << "select " << select << " field " << field;
                    }
                }
            }
    }
}
