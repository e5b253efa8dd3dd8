// Transform, quantiser, variable-length coder, source statistics, pictures and the worker pool.
#include "M2VTestSupport.h"

#include "M2V/Bitstream.h"
#include "M2V/CoefficientCodes.h"
#include "M2V/Dct.h"
#include "M2V/Kernels.h"
#include "M2V/Macroblock.h"
#include "M2V/MotionSearch.h"
#include "M2V/Picture.h"
#include "M2V/Quantizer.h"
#include "M2V/ScanTables.h"
#include "M2V/Sequence.h"
#include "M2V/SourceBuffer.h"
#include "M2V/ThreadPool.h"
#include "M2V/VLC.h"
#include "M2V/VlcTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace M2V;

namespace {

TEST(M2VDct, ForwardTransformOfKnownBlocks)
{
    int16_t flat[64];
    std::fill(flat, flat + 64, int16_t(100));
    fdct_vec(flat);
    EXPECT_EQ(flat[0], 800);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(flat[i], 0) << i;

    int16_t impulse[64] = {};
    impulse[0] = 255;
    fdct_vec(impulse);
    EXPECT_EQ(std::vector<int>(impulse, impulse + 8), (std::vector<int>{32, 44, 42, 37, 32, 25, 17, 9}));

    int16_t dc[64] = {};
    dc[0] = 800;
    idct_vec(dc);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(dc[i], 100);
    int16_t zero[64] = {};
    idct_vec(zero);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(zero[i], 0);
}

TEST(M2VDct, ForwardStaysCloseToTheExactTransformAndRoundTrips)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> value(-255, 255);
    double worst = 0;
    int worstRound = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        int16_t block[64];
        double in[64], exact[64];
        for (int i = 0; i < 64; ++i)
            in[i] = block[i] = int16_t(value(rng));
        fdct_reference(in, exact);
        int16_t original[64];
        std::copy(block, block + 64, original);
        fdct_vec(block);
        for (int i = 0; i < 64; ++i)
            worst = std::max(worst, std::fabs(block[i] - exact[i]));
        idct_vec(block);
        for (int i = 0; i < 64; ++i)
            worstRound = std::max(worstRound, std::abs(block[i] - original[i]));
    }
    EXPECT_LT(worst, 1.0);
    EXPECT_LE(worstRound, 1);
}

// The random-block procedure of IEEE Std 1180-1990 for the inverse transform.
TEST(M2VDct, InverseMeetsIeee1180)
{
    struct Range {
        int low, high;
    };
    for (Range range : {Range{-256, 255}, Range{-5, 5}, Range{-300, 300}})
        for (int sign : {1, -1}) {
            long randx = 1;
            auto ieeeRandom = [&](int low, int high) {
                randx = (randx * 1103515245 + 12345) & 0x7fffffffL;
                const double x = double(randx) / double(0x7fffffffL);
                return int(x * (high - low + 1)) + low;
            };
            double pixelError[64] = {}, pixelSquare[64] = {};
            int peak = 0;
            const int blocks = 10000;
            for (int b = 0; b < blocks; ++b) {
                double samples[64], coefficients[64], exact[64];
                for (int i = 0; i < 64; ++i)
                    samples[i] = sign * ieeeRandom(range.low, range.high);
                fdct_reference(samples, coefficients);
                int16_t block[64];
                for (int i = 0; i < 64; ++i) {
                    const double c = std::clamp(std::round(coefficients[i]), -2048.0, 2047.0);
                    coefficients[i] = c;
                    block[i] = int16_t(c);
                }
                idct_reference(coefficients, exact);
                idct_vec(block);
                for (int i = 0; i < 64; ++i) {
                    const int reference = int(std::clamp(std::round(exact[i]), -256.0, 255.0));
                    const int got = std::clamp<int>(block[i], -256, 255);
                    const int e = got - reference;
                    peak = std::max(peak, std::abs(e));
                    pixelError[i] += e;
                    pixelSquare[i] += e * e;
                }
            }
            double overallSquare = 0, overallMean = 0;
            for (int i = 0; i < 64; ++i) {
                EXPECT_LE(pixelSquare[i] / blocks, 0.06) << "pixel " << i;
                EXPECT_LE(std::fabs(pixelError[i] / blocks), 0.015) << "pixel " << i;
                overallSquare += pixelSquare[i];
                overallMean += pixelError[i];
            }
            EXPECT_LE(peak, 1);
            EXPECT_LE(overallSquare / (64.0 * blocks), 0.02) << range.low << " " << sign;
            EXPECT_LE(std::fabs(overallMean / (64.0 * blocks)), 0.0015);
        }
}

// The inverse transform of a block with a DC alone, and of one with the 1 the mismatch control adds at
// position 63, against the full transform for every DC a reconstruction can hold (and past it, where the
// row pass's 16 bits wrap).
TEST(M2VDct, DcBlocksEqualTheFullInverse)
{
    for (int dc = -6000; dc <= 6000; ++dc)
        for (bool lastOne : {false, true}) {
            int16_t full[64] = {}, shortcut[64];
            full[0] = int16_t(dc);
            full[63] = lastOne ? 1 : 0;
            idct_vec(full);
            std::fill(shortcut, shortcut + 64, int16_t(0x5555));
            idct_dc(shortcut, dc, lastOne);
            ASSERT_TRUE(std::equal(full, full + 64, shortcut)) << "dc " << dc << " last " << lastOne;
        }
}

TEST(M2VQuantizer, LevelsRoundingAndLimits)
{
    Quantizer q(false, nullptr, nullptr, 0, 0);
    alignas(16) int16_t c[64] = {}, l[64];
    BlockMask mask;
    EXPECT_EQ(q.quant_non_intra(c, l, 8, &mask), 0);
    EXPECT_EQ(mask.bits(), 0u);

    c[0] = 1016;
    q.quant_intra(c, l, 8, &mask);
    EXPECT_EQ(l[0], 127);
    c[0] = -4;
    q.quant_intra(c, l, 8, &mask);
    EXPECT_EQ(l[0], -1);
    Quantizer p3(false, nullptr, nullptr, 3, 0);
    c[0] = -77;
    p3.quant_intra(c, l, 8, &mask);
    EXPECT_EQ(l[0], -77);

    // Non-intra: dead zone of one step (W = 16, q = 8: step 8).
    c[0] = 0;
    c[1] = 7;
    c[8] = -17;
    EXPECT_EQ(q.quant_non_intra(c, l, 8, &mask), 1);
    EXPECT_EQ(l[1], 0);
    EXPECT_EQ(l[8], -2);
    // Raster 8 is scan position 2 in the zigzag scan.
    EXPECT_EQ(mask.bits(), uint64_t(1) << 61);

    // A saturated coefficient is magnitude 32767; reconstructions stay inside -2047..2047.
    c[8] = -32768;
    q.quant_non_intra(c, l, 2, &mask);
    alignas(16) int16_t r[64];
    q.iquant_non_intra(l, r, 2);
    EXPECT_GE(r[8], -2047);
    EXPECT_LT(l[8], 0);

    Quantizer mpeg1(true, nullptr, nullptr, 0, 0);
    std::fill(c, c + 64, int16_t(0));
    c[1] = 2000;
    mpeg1.quant_intra(c, l, 2, &mask);
    EXPECT_EQ(l[1], 255);

    EXPECT_EQ(quantizer_scale_code(1, 26), 16);
    EXPECT_EQ(quantizer_scale_code(1, 27), 17);
    EXPECT_EQ(quantizer_scale_code(0, 31), 15);
    for (int code = 1; code < 32; ++code)
        EXPECT_EQ(quantizer_scale_code(1, quantizer_scale_value(1, code)), code);
}

// Intra levels: N = 16 |c| + W d (d = (3 q + 4) / 8) times the step T = (reciprocal of W x r + 2^14) >> 15
// (r = (32768 + q) / 2q), rounded, at most 32767 and one less when L W q exceeds N; then limited so that the
// reconstruction stays inside -2047..2047 (MPEG-1: 255), with the coefficient's sign; the DC follows the
// precision. The eight-at-a-time path must give exactly these levels: random coefficients biased to small
// values and extremes, several matrices, every quantiser scale.
TEST(M2VQuantizer, IntraLevelsFollowTheStepArithmetic)
{
    std::mt19937 random(1139);
    uint8_t rising[64], still[64];
    for (int i = 0; i < 64; ++i) {
        rising[i] = uint8_t(8 + 4 * i - (i > 60 ? 8 : 0));
        still[i] = i == 0 ? 8 : 4;
    }
    struct Case {
        const uint8_t* matrix;
        bool mpeg1;
        int precision;
    };
    const Case cases[] = {{nullptr, false, 0}, {rising, false, 1}, {still, false, 2}, {nullptr, true, 0}};
    alignas(16) int16_t c[64], l[64];
    for (const Case& k : cases) {
        const Quantizer quantizer(k.mpeg1, k.matrix, nullptr, k.precision, 0);
        for (int q = 1; q <= 112; ++q)
            for (int round = 0; round < 40; ++round) {
                for (int i = 0; i < 64; ++i) {
                    const int kind = int(random() % 8);
                    c[i] = int16_t(kind == 0 ? -32768 : kind == 1 ? 32767 : kind < 5 ? int(random() % 81) - 40
                                                                                   : int(random() % 65536) - 32768);
                }
                BlockMask mask;
                quantizer.quant_intra(c, l, q, &mask);
                for (int i = 1; i < 64; ++i) {
                    const int W = quantizer.intraWeight(i), a = c[i] == -32768 ? 32767 : std::abs(int(c[i]));
                    const int T = std::min(32767, (int16_t((65536 + W) / W) * ((32768 + q) / (2 * q)) + 16384) >> 15);
                    const int N = 16 * a + W * ((3 * q + 4) / 8);
                    int L = std::min(32767, int((int64_t(N) * T + 16384) >> 15));
                    if (L * q * W > N)
                        --L;
                    L = std::min({L, k.mpeg1 ? 255 : 2047, (2047 * 16 + 15) / (W * q)});
                    ASSERT_EQ(l[i], c[i] < 0 ? -L : L) << "q " << q << " position " << i << " coefficient " << c[i];
                }
                const int m = (std::abs(int(c[0])) + (4 >> k.precision)) >> (3 - k.precision);
                ASSERT_EQ(l[0], c[0] < 0 ? -m : m);
            }
    }
}

TEST(M2VQuantizer, InverseFollowsTheStandard)
{
    Quantizer q(false, nullptr, nullptr, 0, 0);
    alignas(16) int16_t l[64] = {}, r[64];
    l[0] = 10;
    l[1] = 3;
    l[2] = -3;
    l[63] = 2000;
    q.iquant_intra(l, r, 10);
    EXPECT_EQ(r[0], 80);
    EXPECT_EQ(r[1], (3 * 16 * 10) >> 4);
    EXPECT_EQ(r[2], -((3 * 19 * 10) >> 4));
    EXPECT_EQ(r[63], 2047);
    q.iquant_non_intra(l, r, 10);
    EXPECT_EQ(r[1], (7 * 16 * 10) >> 5);
    EXPECT_EQ(r[2], -((7 * 16 * 10) >> 5));

    // Every level -2048..2047 against the standard's formulas, with weights over the whole range and
    // quantisers from the finest to the coarsest: intra (|L| W q) >> 4, non-intra ((2|L| + 1) W q) >> 5
    // (zero stays zero), both limited to 2047 and -2048.
    for (int first : {1, 64, 128, 192}) {
        uint8_t matrix[64];
        for (int i = 0; i < 64; ++i)
            matrix[i] = uint8_t(first + i);
        const Quantizer weighted(false, matrix, matrix, 0, 0);
        for (int scale : {1, 2, 8, 31, 62, 112})
            for (int start = -2048; start < 2048; start += 64) {
                for (int i = 0; i < 64; ++i)
                    l[i] = int16_t(start + i);
                auto expect = [&](int level, int product, int shift) {
                    const int F = product >> shift;
                    return level < 0 ? -std::min(F, 2048) : std::min(F, 2047);
                };
                weighted.iquant_intra(l, r, scale);
                for (int i = 1; i < 64; ++i)
                    ASSERT_EQ(r[i], expect(l[i], std::abs(l[i]) * matrix[i] * scale, 4))
                        << "intra level " << l[i] << " weight " << int(matrix[i]) << " q " << scale;
                weighted.iquant_non_intra(l, r, scale);
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(r[i], l[i] == 0 ? 0 : expect(l[i], (2 * std::abs(l[i]) + 1) * matrix[i] * scale, 5))
                        << "non-intra level " << l[i] << " weight " << int(matrix[i]) << " q " << scale;
            }
    }
}

// Bits written by the coder for a hand-made macroblock, read back as a string of 0 and 1.
std::string bitsOf(Bitstream<WriteBits>& bs)
{
    const size_t n = bs.bitPosition();
    bs.flush();
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += (bs.start()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return s;
}

struct VlcFixture {
    EncoderParams params;
    std::unique_ptr<Sequence> sequence;
    std::shared_ptr<SourceBuffer> source;
    std::unique_ptr<Picture> reference, picture;
    explicit VlcFixture(PictureCodingType type, bool mpeg1 = false)
    {
        params.setFrameDimensions(64, 48);
        if (mpeg1) {
            params.setStreamType(kMPEG1Video);
            params.setProgressive(true);
        }
        sequence = std::make_unique<Sequence>(params.impl());
        source = std::make_shared<SourceBuffer>(4, 3, 384, true);
        reference = std::make_unique<Picture>(*sequence, 0, 0, 0, kPictureI, source, nullptr, nullptr);
        picture = std::make_unique<Picture>(*sequence, 1, 1, 1, type, source, type == kPictureI ? nullptr : reference.get(),
                                            nullptr);
    }
};

TEST(M2VVLC, AddressIncrementsAndBlockCodes)
{
    VlcFixture fx(kPictureP);
    Macroblock mb;
    mb.picture = fx.picture.get();
    FrameMVInfo mv;
    mb.fwd_frame_mv = &mv;
    alignas(16) int16_t levels[6][64] = {};
    BlockMask masks[6];
    struct Case {
        int increment;
        const char* prefix;
    } cases[] = {{33, "00000011000"}, {34, "000000010001"}, {67, "00000001000000000010001"}};
    for (const Case& c : cases) {
        Bitstream<WriteBits> bs(256);
        VLC<WriteBits> vlc(bs, *fx.picture);
        MacroblockContext ctx;
        ctx.address_increment = c.increment;
        mb.mb_type = kMBForward;
        mb.cbp = 0;
        vlc.put_macroblock(ctx, mb, levels, masks, 6);
        const std::string bits = bitsOf(bs);
        EXPECT_EQ(bits.substr(0, std::string(c.prefix).size()), c.prefix) << c.increment;
    }
    {
        // Only level +1 at scan position 0 of block 0: "1" "0" then end of block "10".
        Bitstream<WriteBits> bs(256);
        VLC<WriteBits> vlc(bs, *fx.picture);
        levels[0][0] = 1;
        masks[0].setBits(uint64_t(1) << 63);
        EXPECT_EQ(vlc.put_non_intra_blocks(levels, 6, masks, 0x20), 4);
        EXPECT_EQ(bitsOf(bs), "1010");
    }
    {
        // Level 40 at run 0 has a code; 41 is escaped (24 bits in MPEG-2).
        Bitstream<WriteBits> bs(256);
        VLC<WriteBits> vlc(bs, *fx.picture);
        levels[0][0] = 40;
        masks[0].setBits(uint64_t(1) << 63);
        EXPECT_EQ(vlc.put_non_intra_blocks(levels, 1, masks, 0x20), 16 + 2);
        levels[0][0] = 41;
        EXPECT_EQ(vlc.put_non_intra_blocks(levels, 1, masks, 0x20), 24 + 2);
        levels[0][0] = 0;
        levels[0][1] = 18; // run 1: the largest level with a code
        masks[0].setBits(uint64_t(1) << 62);
        EXPECT_EQ(vlc.put_non_intra_blocks(levels, 1, masks, 0x20), 17 + 2);
    }
    {
        VlcFixture m1(kPictureP, true);
        Bitstream<WriteBits> bs(256);
        VLC<WriteBits> vlc(bs, *m1.picture);
        levels[0][1] = -200;
        EXPECT_EQ(vlc.put_non_intra_blocks(levels, 1, masks, 0x20), 28 + 2);
        const std::string bits = bitsOf(bs);
        EXPECT_EQ(bits.substr(0, 28), "000001" "000001" "10000000" "00111000");
    }
}

// The bit writer against a plain list of bits: codes of every length across word boundaries, whole bytes,
// a position taken and restored, alignment, and a buffer too small (words past it are dropped, reported).
TEST(M2VBitstream, WritesWhatAPlainBitListHolds)
{
    std::mt19937 rng(5);
    for (size_t capacity : {size_t(4096), size_t(40)}) {
        Bitstream<WriteBits> bs(capacity);
        std::string expect;
        auto put = [&](uint32_t value, int n) {
            bs.put(value, n);
            for (int i = n - 1; i >= 0; --i)
                expect += (value >> i) & 1 ? '1' : '0';
        };
        Bitstream<WriteBits>::Position saved{};
        std::string expectSaved;
        for (int k = 0; k < 400; ++k) {
            const int n = int(rng() % 33);
            put(uint32_t(rng()) & (n == 32 ? ~0u : (1u << n) - 1), n);
            if (k == 150) {
                saved = bs.position();
                expectSaved = expect;
            }
            if (k % 97 == 0) {
                bs.align();
                expect.resize((expect.size() + 7) / 8 * 8, '0');
                const uint8_t bytes[7] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
                const size_t count = 1 + rng() % 7;
                bs.putBytes(bytes, count);
                for (size_t i = 0; i < count; ++i)
                    for (int b = 7; b >= 0; --b)
                        expect += (bytes[i] >> b) & 1 ? '1' : '0';
            }
        }
        if (capacity < expect.size() / 8) {
            EXPECT_TRUE(bs.overflowed());
            EXPECT_LE(bs.byteOffset(), capacity + 4);
            continue;
        }
        EXPECT_FALSE(bs.overflowed());
        EXPECT_EQ(bs.bitPosition(), expect.size());
        EXPECT_EQ(bs.byteOffset(), (expect.size() + 7) / 8);
        EXPECT_EQ(bitsOf(bs), expect);
        bs.restore(saved);
        expect = expectSaved;
        put(0x2A, 6);
        EXPECT_EQ(bitsOf(bs), expect);
    }
}

// A coder of run/level codes written the long way (each run's own table, the escapes spelled out) against
// the encoder's for blocks of every density, levels from 1 to 2047 and runs up to 63, both coefficient
// tables, intra and non-intra, MPEG-1 and MPEG-2.
TEST(M2VVLC, BlockCodesEqualACoderOfTheRunTables)
{
    auto reference = [](const int16_t* block, const uint8_t* scan, uint64_t mask, int start, const RunTable* tables,
                        bool intra, bool table1, bool mpeg1) {
        std::string bits;
        auto put = [&](uint32_t code, int n) {
            for (int i = n - 1; i >= 0; --i)
                bits += (code >> i) & 1 ? '1' : '0';
        };
        int last = start - 1;
        for (int pos = start; pos < 64; ++pos) {
            if (!(mask >> (63 - pos) & 1))
                continue;
            const int run = pos - last - 1, level = block[scan[pos]], m = std::abs(level);
            last = pos;
            if (!intra && pos == start && run == 0 && m == 1) {
                put(level < 0 ? 3 : 2, 2);
            } else if (m <= tables[run].largestLevel) {
                const VlcCode& c = tables[run].levels[m - 1];
                put(c.code | (level < 0 ? 1 : 0), c.length);
            } else if (!mpeg1) {
                put(1, 6);
                put(uint32_t(run), 6);
                put(uint32_t(level) & 0xFFF, 12);
            } else {
                put(1, 6);
                put(uint32_t(run), 6);
                if (m <= 127) {
                    put(uint32_t(level) & 0xFF, 8);
                } else {
                    put(level < 0 ? 0x80 : 0, 8);
                    put(uint32_t(level) & 0xFF, 8);
                }
            }
        }
        if (intra && table1)
            put(0x6, 4);
        else
            put(0x2, 2);
        return bits;
    };
    std::mt19937 rng(9);
    for (int trial = 0; trial < 3000; ++trial) {
        const bool mpeg1 = trial % 4 == 3, table1 = !mpeg1 && trial % 2 == 1, intra = trial % 3 == 0;
        const RunTable* tables = table1 ? dct_tab1_runtabs() : dct_tab0_runtabs();
        const int start = intra ? 1 : 0;
        const int limit = mpeg1 ? 255 : 2047;
        const int density = 1 + int(rng() % 64);
        int16_t block[64] = {};
        uint64_t mask = 0;
        for (int pos = start; pos < 64; ++pos) {
            if (int(rng() % 64) >= density)
                continue;
            // Mostly small levels, now and then one of every size up to the limit.
            const int m = rng() % 4 ? 1 + int(rng() % 3) : rng() % 2 ? 1 + int(rng() % 45) : 1 + int(rng() % limit);
            block[zig_zag_scan_table[pos]] = int16_t(rng() % 2 ? -m : m);
            mask |= uint64_t(1) << (63 - pos);
        }
        std::string bits;
        const int n = code_coefficients<true>(block, zig_zag_scan_table, mask, start, tables, intra, table1, mpeg1,
                                              [&](uint32_t code, int length) {
                                                  for (int i = length - 1; i >= 0; --i)
                                                      bits += (code >> i) & 1 ? '1' : '0';
                                              });
        const std::string expect = reference(block, zig_zag_scan_table, mask, start, tables, intra, table1, mpeg1);
        ASSERT_EQ(bits, expect) << "trial " << trial;
        ASSERT_EQ(n, int(expect.size()));
        EXPECT_EQ((code_coefficients<false>(block, zig_zag_scan_table, mask, start, tables, intra, table1, mpeg1,
                                            [](uint32_t, int) {})),
                  n);
    }
}

// A whole macroblock's block codes (put_macroblock, which runs the build for lzcnt and BMI2 where the AVX2
// kernels are chosen) against the plain block coder, block by block: intra and non-intra macroblocks,
// every density, short and escaped levels, runs up to 63, any coded block pattern.
TEST(M2VVLC, MacroblockBlockCodesEqualThePlainBlockCoder)
{
    std::mt19937 rng(21);
    for (const PictureCodingType type : {kPictureI, kPictureP}) {
        VlcFixture fx(type);
        const Picture& picture = *fx.picture;
        const uint8_t* scan = picture.alternateScan ? alternate_scan_table : zig_zag_scan_table;
        const bool table1 = picture.intraVlcFormat != 0;
        for (int trial = 0; trial < 400; ++trial) {
            const bool intra = type == kPictureI;
            alignas(16) int16_t levels[6][64] = {};
            BlockMask masks[6];
            const int density = 1 + int(rng() % 64);
            for (int b = 0; b < 6; ++b) {
                uint64_t mask = 0;
                for (int pos = 0; pos < 64; ++pos) {
                    if (int(rng() % 64) >= density && !(intra && pos == 0))
                        continue;
                    const int m = rng() % 4 ? 1 + int(rng() % 3) : rng() % 2 ? 1 + int(rng() % 45) : 1 + int(rng() % 2047);
                    levels[b][scan[pos]] = int16_t(rng() % 2 ? -m : m);
                    mask |= uint64_t(1) << (63 - pos);
                }
                if (intra)
                    levels[b][0] = int16_t(rng() % 256);
                masks[b].setBits(mask);
            }
            Macroblock mb;
            mb.picture = fx.picture.get();
            FrameMVInfo mv;
            mb.fwd_frame_mv = &mv;
            mb.mb_type = intra ? kMBIntra : kMBForward | kMBPattern;
            mb.cbp = intra ? 63 : 1 + int(rng() % 63);
            MacroblockContext ctx;
            int32_t pred[3] = {ctx.dc_pred[0], ctx.dc_pred[1], ctx.dc_pred[2]};
            Bitstream<WriteBits> out(8192);
            VLC<WriteBits> writer(out, picture);
            const int blockBits = writer.put_macroblock(ctx, mb, levels, masks, 6);
            std::string expect;
            auto put = [&](uint32_t code, int length) {
                for (int i = length - 1; i >= 0; --i)
                    expect += (code >> i) & 1 ? '1' : '0';
            };
            for (int b = 0; b < 6; ++b) {
                if (!(mb.cbp & (1 << (5 - b))))
                    continue;
                if (intra) {
                    const int component = b < 4 ? 0 : b - 3;
                    const int diff = levels[b][0] - pred[component];
                    pred[component] = levels[b][0];
                    const VlcCode* sizes = component == 0 ? dct_dc_size_luminance_table : dct_dc_size_chrominance_table;
                    int size = 0;
                    while ((1 << size) <= std::abs(diff))
                        ++size;
                    put(sizes[size].code, sizes[size].length);
                    if (size)
                        put(uint32_t(diff > 0 ? diff : diff + (1 << size) - 1), size);
                }
                const uint64_t mask = masks[b].bits() & (intra ? ~(uint64_t(1) << 63) : ~uint64_t(0));
                code_coefficients<true>(levels[b], scan, mask, intra ? 1 : 0,
                                        intra && table1 ? dct_tab1_runtabs() : dct_tab0_runtabs(), intra,
                                        intra && table1, false, put);
            }
            const std::string bits = bitsOf(out);
            ASSERT_EQ(blockBits, int(expect.size())) << type << " trial " << trial;
            ASSERT_GE(bits.size(), expect.size());
            ASSERT_EQ(bits.substr(bits.size() - expect.size()), expect) << type << " trial " << trial;
        }
    }
}

TEST(M2VVLC, IntraDcAndCountingMatchesWriting)
{
    VlcFixture fx(kPictureI);
    alignas(16) int16_t levels[6][64] = {};
    BlockMask masks[6];
    int32_t dc[3] = {0, 0, 0};
    Bitstream<WriteBits> bs(256);
    VLC<WriteBits> vlc(bs, *fx.picture);
    levels[0][0] = -1;
    vlc.put_intra_blocks(levels, 1, masks, dc);
    EXPECT_EQ(bitsOf(bs), "00" "0" "10"); // size 1, bit 0, end of block

    std::mt19937 rng(3);
    std::uniform_int_distribution<int> level(-60, 60), position(0, 63);
    for (int trial = 0; trial < 50; ++trial) {
        for (auto& b : levels)
            std::fill(b, b + 64, int16_t(0));
        for (int b = 0; b < 6; ++b) {
            uint64_t bits = 0;
            for (int k = 0; k < 6; ++k) {
                const int pos = position(rng);
                const int v = level(rng);
                levels[b][zig_zag_scan_table[pos]] = int16_t(v);
                if (v)
                    bits |= uint64_t(1) << (63 - pos);
                else
                    bits &= ~(uint64_t(1) << (63 - pos));
            }
            masks[b].setBits(bits);
        }
        Macroblock mb;
        mb.picture = fx.picture.get();
        mb.mb_type = kMBIntra;
        MacroblockContext a, b;
        Bitstream<WriteBits> out(4096);
        VLC<WriteBits> writer(out, *fx.picture);
        int counted = 0;
        VLC<CountBits> counter(counted, *fx.picture);
        writer.put_macroblock(a, mb, levels, masks, 6);
        counter.put_macroblock(b, mb, levels, masks, 6);
        EXPECT_EQ(int(out.bitPosition()), counted);
        EXPECT_EQ(writer.block_bits, counter.block_bits);
        EXPECT_EQ(a.dc_pred[0], b.dc_pred[0]);
    }
}

// The rate-distortion optimised quantiser against every choice it has: for blocks of up to seven non-zero
// plain levels, each level kept, lowered by one or zeroed (3^7 blocks), priced with the real coder's bits
// (VLC<CountBits>) and the squared error of the inverse quantiser's coefficients. The quantiser's block
// must cost exactly the least of them, with levels drawn from those choices and a mask that matches.
// Non-intra blocks of the P picture (table zero, the short first code, a block left out costs no bits),
// intra blocks with either coefficient table, both scans, a rising matrix, levels past the escape.
TEST(M2VQuantizer, TrellisFindsTheCheapestChoiceOfLevels)
{
    struct Case {
        PictureCodingType type;
        int intraVlc, alternate, q;
    };
    const Case cases[] = {{kPictureP, 0, 0, 4},  {kPictureP, 0, 1, 12}, {kPictureP, 0, 0, 40},
                          {kPictureI, 0, 0, 6},  {kPictureI, 1, 0, 16}, {kPictureI, 1, 1, 30}};
    std::mt19937 random(139);
    for (const Case& k : cases) {
        VlcFixture fx(k.type);
        fx.picture->intraVlcFormat = uint8_t(k.intraVlc);
        fx.picture->alternateScan = uint8_t(k.alternate);
        const bool intra = k.type == kPictureI;
        const Quantizer quantizer(false, nullptr, Quantizer::alternate_non_intra_quantizer_matrix, 0, k.alternate);
        const uint8_t* scan = k.alternate ? alternate_scan_table : zig_zag_scan_table;
        const int lambda = get_lambda(k.q);
        alignas(16) int16_t c[64], plain[64], levels[6][64] = {}, rebuilt[64];
        // Squared error of the AC (intra) or all (non-intra) coefficients plus lambda x the block's bits.
        auto cost = [&](const int16_t* l, uint64_t maskBits) {
            int64_t error = 0;
            if (intra)
                quantizer.iquant_intra(l, rebuilt, k.q);
            else
                quantizer.iquant_non_intra(l, rebuilt, k.q);
            for (int i = intra ? 1 : 0; i < 64; ++i)
                error += int64_t(rebuilt[i] - c[i]) * (rebuilt[i] - c[i]);
            std::copy(l, l + 64, levels[0]);
            BlockMask masks[6];
            masks[0].setBits(maskBits);
            int bits = 0;
            VLC<CountBits> counter(bits, *fx.picture);
            int32_t dc[3] = {0, 0, 0};
            if (intra)
                counter.put_intra_blocks(levels, 1, masks, dc);
            else if (maskBits)
                counter.put_non_intra_blocks(levels, 1, masks, 0x20);
            return error + int64_t(lambda) * bits;
        };
        for (int trial = 0; trial < 150; ++trial) {
            std::fill(c, c + 64, int16_t(0));
            c[0] = int16_t(int(random() % 2001) - 1000);
            const int count = 1 + int(random() % 6); // with the DC coefficient at most seven
            // A third of the non-intra trials: a level of 1 at the first position and after it levels of 1
            // just past the dead zone. At the coarse scale the first is worth its short first code alone by
            // a little and each of the others costs more than it saves even at its shortest code, so the
            // block is coded with the first level alone (a shortcut that judged whether to leave the block
            // out by all its levels together would leave it out).
            const bool mixed = !intra && trial % 3 == 0;
            if (mixed) {
                auto unit = [&](int pos) { return quantizer.nonIntraWeight(pos) * k.q; };
                c[0] = int16_t((12 * unit(0) + 159) / 160 + int(random() % (unit(0) / 160 + 1)));
                for (int n = 1; n < count; ++n) {
                    const int pos = scan[1 + random() % 5];
                    c[pos] = int16_t((unit(pos) + 15) / 16 * (random() % 2 ? -1 : 1));
                }
            }
            for (int n = 0; n < count && !mixed; ++n) {
                // Mostly a few steps, now and then far past the escape; small ones stay in the dead zone.
                // Half of them among the first scan positions, where short runs and the first code matter.
                const int pos = random() % 2 ? scan[random() % 10] : int(random() % 64);
                const int kind = int(random() % 10);
                const int step = k.q;
                const int magnitude = kind == 0 ? step * (40 + int(random() % 30)) : kind < 3 ? int(random() % step)
                                                                                             : step * (1 + int(random() % 4)) + int(random() % step);
                c[pos] = int16_t(random() % 2 ? -magnitude : magnitude);
            }
            BlockMask mask;
            if (intra)
                quantizer.quant_intra(c, plain, k.q, &mask);
            else
                quantizer.quant_non_intra(c, plain, k.q, &mask);
            std::vector<int> coded;
            for (int i = intra ? 1 : 0; i < 64; ++i)
                if (plain[scan[i]] != 0)
                    coded.push_back(scan[i]);
            ASSERT_LE(coded.size(), 7u);

            alignas(16) int16_t chosen[64];
            BlockMask chosenMask;
            const int any = intra ? quantizer.trellis_intra(c, chosen, k.q, &chosenMask, lambda, k.intraVlc)
                                  : quantizer.trellis_non_intra(c, chosen, k.q, &chosenMask, lambda);
            ASSERT_EQ(chosenMask.bits(), quantizer.nonZeroInScanOrder(chosen));
            const uint64_t acBits = chosenMask.bits() & (intra ? ~(uint64_t(1) << 63) : ~uint64_t(0));
            EXPECT_EQ(any, intra ? 1 : int(acBits != 0));
            if (intra)
                EXPECT_EQ(chosen[0], plain[0]);
            for (int i = intra ? 1 : 0; i < 64; ++i) {
                const int L = plain[i], T = chosen[i];
                ASSERT_TRUE(T == 0 || T == L || T == L - (L > 0 ? 1 : -1)) << "position " << i;
            }

            int64_t best = INT64_MAX;
            int total = 1;
            for (size_t n = 0; n < coded.size(); ++n)
                total *= 3;
            alignas(16) int16_t candidate[64];
            for (int choice = 0; choice < total; ++choice) {
                std::copy(plain, plain + 64, candidate);
                int rest = choice;
                for (int pos : coded) {
                    const int option = rest % 3;
                    rest /= 3;
                    const int L = plain[pos];
                    candidate[pos] = int16_t(option == 0 ? L : option == 1 ? L - (L > 0 ? 1 : -1) : 0);
                }
                best = std::min(best, cost(candidate, quantizer.nonZeroInScanOrder(candidate)));
            }
            ASSERT_EQ(cost(chosen, chosenMask.bits()), best)
                << "type " << k.type << " table " << k.intraVlc << " scan " << k.alternate << " q " << k.q << " trial " << trial;
        }
    }
}

TEST(M2VQuantizer, TrellisCodesAreNoLongerAtShorterRuns)
{
    // The rate-distortion quantiser drops every older node whose score is not below the newest one's: a
    // later coefficient's run from the newer node is shorter, and that holds only while no level's code is
    // longer at a shorter run. Both coefficient tables, runs 0 .. 63 and levels 1 .. 41, as the search
    // prices them: a run past 31 or a level past the run's largest takes the 24-bit escape.
    for (int table = 0; table < 2; ++table) {
        const RunTable* runs = table ? dct_tab1_runtabs() : dct_tab0_runtabs();
        auto length = [&](int run, int level) {
            return run < 32 && level <= runs[run].largestLevel ? int(runs[run].levels[level - 1].length) : 24;
        };
        for (int level = 1; level <= 41; ++level)
            for (int run = 1; run < 64; ++run)
                ASSERT_LE(length(run - 1, level), length(run, level))
                    << "table " << table << " level " << level << " run " << run;
    }
}

TEST(M2VQuantizer, TrellisDropsATailNotWorthItsCodesAsTheFullSearchWould)
{
    // Blocks of up to nine levels: a few among the first scan positions, then levels of 1 just past the
    // dead zone further on (each costs more than it saves even at its shortest code), now and then a
    // level worth its code after them (so that the weak ones before it may shorten its run), or one more
    // weak level after that. The search drops a tail of weak levels without pricing it; whatever it
    // chooses must cost what the cheapest of every choice of levels costs.
    struct Case {
        PictureCodingType type;
        int intraVlc, q;
        bool flat; // the flat non-intra weights (every weak level just past the dead zone costs more than it saves)
    };
    const Case cases[] = {{kPictureP, 0, 8, true}, {kPictureP, 0, 20, false}, {kPictureB, 0, 40, true},
                          {kPictureI, 0, 10, false}, {kPictureI, 1, 24, false}};
    std::mt19937 random(4242);
    int tailsDropped = 0;
    for (const Case& k : cases) {
        VlcFixture fx(k.type);
        fx.picture->intraVlcFormat = uint8_t(k.intraVlc);
        const bool intra = k.type == kPictureI;
        const Quantizer quantizer(false, nullptr, k.flat ? nullptr : Quantizer::alternate_non_intra_quantizer_matrix, 0, 0);
        const uint8_t* scan = zig_zag_scan_table;
        const int lambda = get_lambda(k.q);
        alignas(16) int16_t c[64], plain[64], levels[6][64] = {}, rebuilt[64];
        auto cost = [&](const int16_t* l) {
            int64_t error = 0;
            if (intra)
                quantizer.iquant_intra(l, rebuilt, k.q);
            else
                quantizer.iquant_non_intra(l, rebuilt, k.q);
            for (int i = intra ? 1 : 0; i < 64; ++i)
                error += int64_t(rebuilt[i] - c[i]) * (rebuilt[i] - c[i]);
            std::copy(l, l + 64, levels[0]);
            BlockMask masks[6];
            masks[0].setBits(quantizer.nonZeroInScanOrder(l));
            int bits = 0;
            VLC<CountBits> counter(bits, *fx.picture);
            int32_t dc[3] = {0, 0, 0};
            if (intra)
                counter.put_intra_blocks(levels, 1, masks, dc);
            else if (masks[0].bits())
                counter.put_non_intra_blocks(levels, 1, masks, 0x20);
            return error + int64_t(lambda) * bits;
        };
        // A magnitude whose plain level at `pos` is 1 and lies just past the dead zone.
        auto weak = [&](int pos) {
            const int W = intra ? quantizer.intraWeight(pos) : quantizer.nonIntraWeight(pos);
            return intra ? (W * k.q * 3 + 31) / 32 : (W * k.q + 15) / 16;
        };
        for (int trial = 0; trial < 30; ++trial) {
            std::fill(c, c + 64, int16_t(0));
            c[0] = int16_t(int(random() % 2001) - 1000);
            const int strong = 2 + int(random() % 3);
            for (int n = 0; n < strong; ++n) {
                const int pos = scan[1 + random() % 8];
                const int magnitude = k.q * (1 + int(random() % 5)) + int(random() % k.q);
                c[pos] = int16_t(random() % 2 ? -magnitude : magnitude);
            }
            int at = 10 + int(random() % 8);
            const int weakCount = 2 + int(random() % 3);
            for (int n = 0; n < weakCount && at < 60; ++n, at += 1 + int(random() % 9))
                c[scan[at]] = int16_t(weak(scan[at]) * (random() % 2 ? -1 : 1));
            if (trial % 3 == 1 && at < 63)
                c[scan[at]] = int16_t(k.q * (4 + int(random() % 6))); // worth its code, after the weak ones
            else if (trial % 3 == 2 && at < 63)
                c[scan[at]] = int16_t(-weak(scan[at]));

            BlockMask mask;
            if (intra)
                quantizer.quant_intra(c, plain, k.q, &mask);
            else
                quantizer.quant_non_intra(c, plain, k.q, &mask);
            std::vector<int> coded;
            for (int i = intra ? 1 : 0; i < 64; ++i)
                if (plain[scan[i]] != 0)
                    coded.push_back(scan[i]);
            ASSERT_LE(coded.size(), 9u);

            alignas(16) int16_t chosen[64];
            BlockMask chosenMask;
            if (intra)
                quantizer.trellis_intra(c, chosen, k.q, &chosenMask, lambda, k.intraVlc);
            else
                quantizer.trellis_non_intra(c, chosen, k.q, &chosenMask, lambda);
            ASSERT_EQ(chosenMask.bits(), quantizer.nonZeroInScanOrder(chosen));
            tailsDropped += plain[coded.back()] != 0 && chosen[coded.back()] == 0;

            int64_t best = INT64_MAX;
            int total = 1;
            for (size_t n = 0; n < coded.size(); ++n)
                total *= 3;
            alignas(16) int16_t candidate[64];
            for (int choice = 0; choice < total; ++choice) {
                std::copy(plain, plain + 64, candidate);
                int rest = choice;
                for (int pos : coded) {
                    const int option = rest % 3;
                    rest /= 3;
                    const int L = plain[pos];
                    candidate[pos] = int16_t(option == 0 ? L : option == 1 ? L - (L > 0 ? 1 : -1) : 0);
                }
                best = std::min(best, cost(candidate));
            }
            ASSERT_EQ(cost(chosen), best) << "type " << k.type << " table " << k.intraVlc << " q " << k.q << " trial " << trial;
        }
    }
    // The blocks do have tails that go.
    EXPECT_GE(tailsDropped, 30);
}

TEST(M2VSourceBuffer, StatisticsAndImports)
{
    // 2vuy interlaced 32x32: grey picture, then horizontal stripes.
    const int w = 32, h = 32;
    std::vector<uint8_t> frame(size_t(w) * 2 * h);
    auto fill = [&](auto lumaOf) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                frame[size_t(y) * w * 2 + 2 * x + 1] = lumaOf(x, y);
                frame[size_t(y) * w * 2 + 2 * x] = 128;
            }
    };
    SourceBuffer buffer(2, 2, 384, false);
    fill([](int, int) { return uint8_t(128); });
    buffer.import(SourceFrame{frame.data(), w * 2, kPixelFormat_2vuy, true}, h);
    EXPECT_EQ(buffer.mb_stats[0].luma_sum8, 4 * 1024);
    EXPECT_EQ(buffer.mb_stats[0].activity, 64);
    EXPECT_EQ(buffer.mb_stats[0].variance_sum, 0);
    EXPECT_EQ(buffer.mb_stats[0].field_dct, 0);
    EXPECT_TRUE(buffer.top_field_first);

    fill([](int, int y) { return uint8_t(y % 2 ? 255 : 0); });
    buffer.import(SourceFrame{frame.data(), w * 2, kPixelFormat_2vuy, false}, h);
    EXPECT_EQ(buffer.mb_stats[0].field_dct, 1);
    EXPECT_EQ(buffer.mb_stats[0].activity, 64);
    EXPECT_FLOAT_EQ(buffer.stats.field_fraction, 1.0f);

    // r408: luma saturates at 255 and starts at 16; a partial last macroblock row is padded.
    std::vector<uint8_t> r408(size_t(16) * 4 * 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* px = &r408[size_t(y) * 64 + 4 * x];
            px[0] = 255;
            px[1] = x < 8 ? 250 : 0;
            px[2] = 100;
            px[3] = 200;
        }
    SourceBuffer small(1, 2, 384, true);
    small.import(SourceFrame{r408.data(), 64, kPixelFormat_r408, true}, 24);
    EXPECT_EQ(*small.lumaAt(0, 0), 255);
    EXPECT_EQ(*small.lumaAt(15, 5), 16);
    EXPECT_EQ(*small.chromaAt(0, 3, 2), 100);
    EXPECT_EQ(*small.chromaAt(1, 3, 2), 200);
    EXPECT_EQ(*small.lumaAt(4, 30), 16);
    EXPECT_EQ(*small.chromaAt(0, 4, 15), 128);
    EXPECT_FALSE(small.top_field_first) << "progressive buffers ignore the field order";
}

// Planar frames are imported a whole macroblock row at a time with their measures and reduced copy: the
// layout must hold the planes' samples, each macroblock's measures those of its own imported samples, and
// the reduced copy that of the imported luma, in full rows and in a partial last one, progressive and
// interlaced, with rows wider than the picture.
TEST(M2VSourceBuffer, PlanarRowsImportWithTheirMeasuresAndReducedCopy)
{
    std::mt19937 rng(20261231);
    for (const bool progressive : {true, false})
        for (const int height : {48, 40}) {
            const int W = 5, H = (height + 15) / 16, width = 16 * W, rowBytes = width + 32;
            std::vector<uint8_t> frame(size_t(rowBytes) * height * 3 / 2);
            for (auto& v : frame)
                v = uint8_t(rng() % 4 == 0 ? (rng() & 1) * 255 : rng());
            SourceBuffer buffer(W, H, 384, progressive);
            buffer.import(SourceFrame{frame.data(), rowBytes, kPixelFormat_Y420, true}, height);
            const uint8_t* cb = frame.data() + size_t(height) * rowBytes;
            const uint8_t* cr = cb + size_t(height) * rowBytes / 4;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(*buffer.lumaAt(x, y), frame[size_t(y) * rowBytes + x]) << x << "," << y;
            for (int y = 0; y < height / 2; ++y)
                for (int x = 0; x < width / 2; ++x) {
                    ASSERT_EQ(*buffer.chromaAt(0, x, y), cb[size_t(y) * rowBytes / 2 + x]) << x << "," << y;
                    ASSERT_EQ(*buffer.chromaAt(1, x, y), cr[size_t(y) * rowBytes / 2 + x]) << x << "," << y;
                }
            L2Buffer copy(W, H);
            downsample_frame(buffer, copy);
            for (int y = 0; y < 4 * H; ++y)
                ASSERT_EQ(std::memcmp(copy.row(y), buffer.l2_frame->row(y), size_t(4 * W)), 0) << "reduced row " << y;
            for (int r = 0; r < H; ++r)
                for (int c = 0; c < W; ++c) {
                    MacroblockStats expected;
                    if (progressive)
                        compute_mb_stats_progressive(expected, buffer.macroblock(c, r), buffer.pitch());
                    else
                        compute_mb_stats_interlaced(expected, buffer.macroblock(c, r), buffer.pitch());
                    const MacroblockStats& got = buffer.mb_stats[size_t(r) * W + c];
                    ASSERT_EQ(got.luma_sum8, expected.luma_sum8) << c << "," << r;
                    ASSERT_EQ(got.activity, expected.activity) << c << "," << r;
                    ASSERT_EQ(got.variance_sum, expected.variance_sum) << c << "," << r;
                    ASSERT_EQ(got.field_dct, expected.field_dct) << c << "," << r;
                }
        }
}

TEST(M2VSourceBuffer, RegionsOf720x480)
{
    SourceBuffer buffer(45, 30, 384, true);
    std::vector<uint8_t> frame(720 * 480 * 3 / 2, 128);
    buffer.import(SourceFrame{frame.data(), 720, kPixelFormat_Y420, false}, 480);
    // 1350 macroblocks: G = 84, regions 0..14 hold 84 macroblocks, region 15 the last 6.
    EXPECT_EQ(buffer.stats.region_luma[0], 84 * 512);
    EXPECT_EQ(buffer.stats.region_luma[14], 84 * 512);
    EXPECT_EQ(buffer.stats.region_luma[15], 6 * 512);
    EXPECT_EQ(buffer.stats.mean_luma, 512);
}

TEST(M2VPicture, WindowsFCodesAndPulldown)
{
    EncoderParams p;
    p.setFrameDimensions(64, 48);
    Sequence seq(p.impl());
    auto source = std::make_shared<SourceBuffer>(4, 4, 384, false);
    Picture i0(seq, 0, 0, 0, kPictureI, source, nullptr, nullptr);
    Picture p3(seq, 1, 3, 3, kPictureP, source, &i0, nullptr);
    EXPECT_EQ(p3.forwardRangeX, 48);
    EXPECT_EQ(p3.fCode[0], 4);
    EXPECT_EQ(p3.fCode[1], 4);
    EXPECT_EQ(p3.fCode[2], 15);
    Picture b1(seq, 2, 1, 1, kPictureB, source, &i0, nullptr);
    Picture i2(seq, 3, 2, 2, kPictureI, source, nullptr, nullptr);
    Picture b(seq, 2, 1, 1, kPictureB, source, &i0, &i2);
    EXPECT_EQ(std::vector<int>(b.fCode, b.fCode + 4), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(b.reconstruction, nullptr);

    EncoderParams pd;
    pd.setFrameRate(kFrameRate29_97);
    pd.setPulldownMode(kFrameRate23_976, 0);
    pd.setProgressive(true);
    Sequence s32(pd.impl());
    s32.begin_pass(kSinglePass, 0);
    auto progressive = std::make_shared<SourceBuffer>(45, 30, 384, true);
    int fields = 0;
    std::string flags;
    for (int d = 0; d < 4; ++d) {
        Picture pic(s32, unsigned(d), unsigned(d), d, kPictureI, progressive, nullptr, nullptr);
        flags += std::to_string(pic.repeatFirstField) + std::to_string(pic.topFieldFirst) + " ";
        fields += pic.fieldCount;
    }
    // repeat_first_field, top_field_first: three fields top first, two bottom first, three bottom first,
    // two top first.
    EXPECT_EQ(flags, "11 00 10 01 ");
    EXPECT_EQ(fields, 10);
    s32.begin_pass(kSinglePass, 2);
    std::string end;
    for (int d = 0; d < 2; ++d)
        end += std::to_string(Picture(s32, unsigned(d), unsigned(d), d, kPictureI, progressive, nullptr, nullptr).repeatFirstField);
    // Two pictures end on a whole frame: the second takes a repeated field (six fields).
    EXPECT_EQ(end, "11");
}

struct CountingWorker {
    static std::atomic<int> made;
    std::atomic<int>* total;
    void runJob(int* job) { *job += 1; }
};
std::atomic<int> CountingWorker::made{0};
struct CountingFactory {
    static CountingWorker* create(const int&) { ++CountingWorker::made; return new CountingWorker; }
    static void destroy(CountingWorker* w) { delete w; }
};

TEST(M2VThreadPool, RunsEveryJobOnceAndStops)
{
    const int context = 0;
    ThreadPool<CountingWorker, int, CountingFactory> pool(context);
    EXPECT_EQ(pool.startup(0), 0);
    EXPECT_EQ(pool.startup(12), 8);
    std::vector<int> jobs(100, 0);
    for (int round = 0; round < 20; ++round)
        pool.runJobs(jobs.data(), int(jobs.size()));
    pool.runJobs(jobs.data(), 0);
    pool.runJobs(nullptr, 5);
    for (int v : jobs)
        EXPECT_EQ(v, 20);
    pool.shutdown();
    EXPECT_EQ(CountingWorker::made.load(), 8);
    EXPECT_EQ(pool.running(), 0);
    pool.runJobs(jobs.data(), int(jobs.size())); // no threads: returns at once
    EXPECT_EQ(jobs[0], 20);
}

TEST(M2VKernels, TableMatchesReference)
{
    const Kernels& k = kernels();
    const Kernels& r = reference_kernels();
    std::mt19937 rng(11);
    std::vector<uint8_t> a(16 * 24 * 3), b(16 * 24 * 3);
    for (auto* v : {&a, &b})
        for (auto& x : *v)
            x = uint8_t(rng());
    std::fill(a.begin(), a.begin() + 48, 255);
    std::fill(b.begin(), b.begin() + 48, 0);
    EXPECT_EQ(k.sse_mb(a.data(), 48, b.data(), 16), r.sse_mb(a.data(), 48, b.data(), 16));
    EXPECT_EQ(k.sad_mb_luma(a.data(), 48, b.data(), 16), r.sad_mb_luma(a.data(), 48, b.data(), 16));
    EXPECT_EQ(k.sad_mb_luma(a.data() + 16 * 23 * 3, -48, b.data(), 16), r.sad_mb_luma(a.data() + 16 * 23 * 3, -48, b.data(), 16));
}

} // namespace
