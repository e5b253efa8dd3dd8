#include "M2V/VLC.h"

#include "M2V/CoefficientCodes.h"
#include "M2V/Kernels.h"
#include "M2V/Macroblock.h"
#include "M2V/Picture.h"
#include "M2V/ScanTables.h"
#include "M2V/VlcTables.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace M2V {

namespace {

// The counting writer: only the lengths.
struct BitCount {
    size_t bits = 0;
    void append(uint32_t, int length) { bits += size_t(length); }
    size_t bitPosition() const { return bits; }
};

// The codes' writer in locals, the output's cursor (or a count when only counting), and handed back.
[[gnu::always_inline]] inline BitCursor openBits(Bitstream<WriteBits>& output) { return output.cursor(); }
[[gnu::always_inline]] inline BitCount openBits(int&) { return {}; }
[[gnu::always_inline]] inline void closeBits(Bitstream<WriteBits>& output, const BitCursor& c) { output.update(c); }
[[gnu::always_inline]] inline void closeBits(int& output, const BitCount& c) { output += int(c.bits); }

// Every code below is within its length, so it is appended as it is.
template <typename Bits> [[gnu::always_inline]] inline void putCode(Bits& out, const VlcCode& c)
{
    out.append(c.code, c.length);
}

template <typename Bits> [[gnu::always_inline]] inline void putMotion(Bits& out, int delta, int fCode)
{
    const int r = fCode - 1;
    const int f = 1 << r;
    // The difference modulo the range (a power of two) into -16f .. 16f - 1.
    delta = ((delta + 16 * f) & (32 * f - 1)) - 16 * f;
    if (delta == 0) {
        out.append(1, 1);
        return;
    }
    const int t = std::abs(delta) + f - 1;
    const int m = t >> r;
    // The code, its sign and the r low bits of t in one append (at most 10 + 1 + 7 bits).
    const VlcCode& c = motion_code_table[m];
    const uint32_t sign = delta < 0 ? 1 : 0;
    out.append((uint32_t(c.code) << 1 | sign) << r | uint32_t(t & (f - 1)), c.length + 1 + r);
}

#if defined(__x86_64__) || defined(__i386__)
// The codes' loops count leading zeros and shift by a register at every code: with lzcnt and BMI2's
// shifts (shlx, shrx) that is one instruction each, where bsr needs an exclusive or and a shift by cl a
// move. Every processor the AVX2 kernels run on has lzcnt, and those this encoder meets have BMI2; the
// portable and SSE2 tables (M2V_KERNELS) keep the plain build, so their runs test it.
bool bitInstructionsInUse()
{
    static const bool inUse = std::strcmp(kernels().name, "avx2") == 0 && __builtin_cpu_supports("bmi2");
    return inUse;
}
#else
bool bitInstructionsInUse() { return false; }
#endif

} // namespace

template <typename Mode>
VLC<Mode>::VLC(Output& out, const Picture& p)
    : output(&out), picture(&p), mpeg1(p.isMpeg1), intraTable1(p.intraVlcFormat != 0),
      intra_run_tables(p.intraVlcFormat ? dct_tab1_runtabs() : dct_tab0_runtabs()),
      intra_codes(coefficient_codes(p.intraVlcFormat != 0, p.isMpeg1)), non_intra_codes(coefficient_codes(false, p.isMpeg1)),
      non_intra_run_tables(dct_tab0_runtabs()),
      scan(p.alternateScan ? alternate_scan_table : zig_zag_scan_table), bitInstructions(bitInstructionsInUse())
{
}

// Runs code(bits) on the writer's state held in locals (writing) or on a count (counting), and returns
// what it returns.
template <typename Mode> template <typename F> int VLC<Mode>::withBits(F&& code)
{
    auto c = openBits(*output);
    const int bits = code(c);
    closeBits(*output, c);
    return bits;
}

template <typename Mode>
template <typename Bits>
[[gnu::always_inline]] inline int VLC<Mode>::intraBlocksTo(Bits& out, const int16_t levels[6][64], int blockCount, const BlockMask masks[6],
                             int32_t dcPred[3])
{
    // As in nonIntraBlocksTo: the writer, the tables and the DC predictions in locals for all the blocks.
    Bits local = out;
    const uint8_t* const scanOrder = scan;
    const CoefficientCodeTable* const codes = intra_codes;
    const RunTable* const tables = intra_run_tables;
    const bool table1 = intraTable1, isMpeg1 = mpeg1;
    int32_t pred[3] = {dcPred[0], dcPred[1], dcPred[2]};
    const size_t start = local.bitPosition();
    // Walked by pointer, as the non-intra blocks are.
    const int16_t* block = levels[0];
    for (int i = 0; i < blockCount; ++i, block += 64) {
        const int component = i < 4 ? 0 : 1 + ((i - 4) & 1);
        const int dc = block[0];
        const int diff = dc - pred[component];
        pred[component] = dc;
        const VlcCode* sizes = component == 0 ? dct_dc_size_luminance_table : dct_dc_size_chrominance_table;
        if (diff == 0) {
            putCode(local, sizes[0]);
        } else {
            const int size = std::bit_width(unsigned(std::abs(diff)));
            local.append(uint32_t(sizes[size].code) << size | uint32_t(diff > 0 ? diff : diff + (1 << size) - 1),
                         sizes[size].length + size);
        }
        // Scan position 0 is the DC level, coded above.
        put_coefficients(local, block, scanOrder, masks[i].bits() & ~(uint64_t(1) << 63), 1, codes, tables, true,
                         table1, isMpeg1);
    }
    const int bits = int(local.bitPosition() - start);
    out = local;
    dcPred[0] = pred[0];
    dcPred[1] = pred[1];
    dcPred[2] = pred[2];
    block_bits += bits;
    return bits;
}

template <typename Mode>
template <typename Bits>
[[gnu::always_inline]] inline int VLC<Mode>::nonIntraBlocksTo(Bits& out, const int16_t levels[6][64], int blockCount, const BlockMask masks[6], int cbp)
{
    // The writer's state and the tables in locals for all the blocks: the codes' stores could alias the
    // caller's writer and this coder's members, which would be stored and loaded again at every block.
    Bits local = out;
    const uint8_t* const scanOrder = scan;
    const CoefficientCodeTable* const codes = non_intra_codes;
    const RunTable* const tables = non_intra_run_tables;
    const bool isMpeg1 = mpeg1;
    const size_t start = local.bitPosition();
    // The blocks walked by pointer: the block's address then stays in one register through its codes
    // (with an index it was formed again for every code).
    const int16_t* block = levels[0];
    const BlockMask* mask = masks;
    for (unsigned pattern = unsigned(cbp) << 26, left = unsigned(blockCount); left != 0;
         --left, pattern <<= 1, block += 64, ++mask)
        if (pattern & 0x80000000u)
            put_coefficients(local, block, scanOrder, mask->bits(), 0, codes, tables, false, false, isMpeg1);
    const int bits = int(local.bitPosition() - start);
    out = local;
    block_bits += bits;
    return bits;
}

template <typename Mode>
int VLC<Mode>::put_intra_blocks(const int16_t levels[6][64], int blockCount, const BlockMask masks[6], int32_t dcPred[3])
{
    return withBits([&](auto& out) { return intraBlocksTo(out, levels, blockCount, masks, dcPred); });
}

template <typename Mode>
int VLC<Mode>::put_non_intra_blocks(const int16_t levels[6][64], int blockCount, const BlockMask masks[6], int cbp)
{
    return withBits([&](auto& out) { return nonIntraBlocksTo(out, levels, blockCount, masks, cbp); });
}

template <typename Mode>
int VLC<Mode>::put_macroblock(MacroblockContext& ctx, const Macroblock& mb, const int16_t levels[6][64],
                              const BlockMask masks[6], int blockCount)
{
    if (bitInstructions)
        return putMacroblockWithBitInstructions(ctx, mb, levels, masks, blockCount);
    return withBits([&](auto& out) { return macroblockTo(out, ctx, mb, levels, masks, blockCount); });
}

// The same as put_macroblock's own path; no lambda here (it would be built without the target's instructions).
template <typename Mode>
int VLC<Mode>::putMacroblockWithBitInstructions(MacroblockContext& ctx, const Macroblock& mb,
                                                const int16_t levels[6][64], const BlockMask masks[6], int blockCount)
{
    auto c = openBits(*output);
    const int bits = macroblockTo(c, ctx, mb, levels, masks, blockCount);
    closeBits(*output, c);
    return bits;
}

template <typename Mode>
template <typename Bits>
[[gnu::always_inline]] inline int VLC<Mode>::macroblockTo(Bits& out, MacroblockContext& ctx, const Macroblock& mb, const int16_t levels[6][64],
                            const BlockMask masks[6], int blockCount)
{
    int increment = ctx.address_increment;
    while (increment > 33) {
        out.append(0x8, 11);
        increment -= 33;
    }
    putCode(out, macroblock_address_increment_table[increment - 1]);

    const int type = mb.mb_type;
    putCode(out, macroblockTypeCode(picture->codingType, type));
    if (!picture->framePredFrameDct) {
        if (type & (kMBForward | kMBBackward))
            out.append((type & kMBFieldMotion) ? 1 : 2, 2);
        if ((type & kMBIntra) || mb.cbp != 0)
            out.append(uint32_t(mb.dct_type), 1);
    }
    if (type & kMBQuant) {
        out.append(uint32_t(quantizer_scale_code(picture->qScaleType, mb.quant)), 5);
        ctx.quant = mb.quant;
    }
    if (type & kMBIntra)
        return intraBlocksTo(out, levels, blockCount, masks, ctx.dc_pred);

    for (int dir = 0; dir < 2; ++dir) {
        if (!(type & (dir == 0 ? kMBForward : kMBBackward)))
            continue;
        int32_t* pmv = ctx.pmv + 4 * dir;
        const int fx = picture->fCode[2 * dir], fy = picture->fCode[2 * dir + 1];
        if (!(type & kMBFieldMotion)) {
            const FrameMVInfo& v = *(dir == 0 ? mb.fwd_frame_mv : mb.bwd_frame_mv);
            putMotion(out, v.x - pmv[0], fx);
            putMotion(out, v.y - pmv[1], fy);
            pmv[0] = pmv[2] = v.x;
            pmv[1] = pmv[3] = v.y;
        } else {
            const FieldMVInfo& v = *(dir == 0 ? mb.fwd_field_mv : mb.bwd_field_mv);
            const int xs[2] = {v.top_x, v.bottom_x};
            const int ys[2] = {v.top_y, v.bottom_y};
            for (int f = 0; f < 2; ++f) {
                const int select = (ys[f] >> 1) & 1;
                const int vy = (ys[f] >> 2) * 2 + (ys[f] & 1);
                out.append(uint32_t(select), 1);
                putMotion(out, xs[f] - pmv[2 * f], fx);
                putMotion(out, vy - (pmv[2 * f + 1] >> 1), fy);
                pmv[2 * f] = xs[f];
                pmv[2 * f + 1] = 2 * vy;
            }
        }
    }
    if (mb.cbp != 0) {
        putCode(out, coded_block_pattern_table[mb.cbp]);
        return nonIntraBlocksTo(out, levels, blockCount, masks, mb.cbp);
    }
    return 0;
}

template class VLC<WriteBits>;
template class VLC<CountBits>;

} // namespace M2V
