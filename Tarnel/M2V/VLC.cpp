#include "M2V/VLC.h"

#include "M2V/CoefficientCodes.h"
#include "M2V/Macroblock.h"
#include "M2V/Picture.h"
#include "M2V/ScanTables.h"
#include "M2V/VlcTables.h"

#include <bit>
#include <cstdlib>
#include <type_traits>

namespace M2V {

template <typename Mode>
VLC<Mode>::VLC(Output& out, const Picture& p)
    : output(&out), picture(&p), mpeg1(p.isMpeg1),
      intra_run_tables(p.intraVlcFormat ? dct_tab1_runtabs() : dct_tab0_runtabs()),
      scan(p.alternateScan ? alternate_scan_table : zig_zag_scan_table)
{
}

template <typename Mode> void VLC<Mode>::put(uint32_t code, int length)
{
    if constexpr (std::is_same_v<Mode, WriteBits>)
        output->put(code, length);
    else
        *output += length;
}

template <typename Mode> size_t VLC<Mode>::position() const
{
    if constexpr (std::is_same_v<Mode, WriteBits>)
        return output->bitPosition();
    else
        return size_t(*output);
}

template <typename Mode> void VLC<Mode>::putMotion(int delta, int fCode)
{
    const int r = fCode - 1;
    const int f = 1 << r;
    // The difference modulo the range (a power of two) into -16f .. 16f - 1.
    delta = ((delta + 16 * f) & (32 * f - 1)) - 16 * f;
    if (delta == 0) {
        put(1, 1);
        return;
    }
    const int t = std::abs(delta) + f - 1;
    const int m = t >> r;
    put(motion_code_table[m].code, motion_code_table[m].length);
    put(delta < 0 ? 1 : 0, 1);
    if (r > 0)
        put(uint32_t(t & (f - 1)), r);
}

template <typename Mode>
int VLC<Mode>::putCoefficients(const int16_t* block, uint64_t mask, int startPosition, bool intra)
{
    // Counting only sums the codes' lengths.
    constexpr bool writing = std::is_same_v<Mode, WriteBits>;
    const int bits = code_coefficients<writing>(block, scan, mask, startPosition,
                                                intra ? intra_run_tables : dct_tab0_runtabs(), intra,
                                                picture->intraVlcFormat, mpeg1,
                                                [this](uint32_t code, int length) { put(code, length); });
    if constexpr (!writing)
        put(0, bits);
    return bits;
}

template <typename Mode>
int VLC<Mode>::put_intra_blocks(const int16_t levels[6][64], int blockCount, const BlockMask masks[6], int32_t dcPred[3])
{
    int bits = 0;
    for (int i = 0; i < blockCount; ++i) {
        const int component = i < 4 ? 0 : 1 + ((i - 4) & 1);
        const int dc = levels[i][0];
        const int diff = dc - dcPred[component];
        dcPred[component] = dc;
        const VlcCode* sizes = component == 0 ? dct_dc_size_luminance_table : dct_dc_size_chrominance_table;
        if (diff == 0) {
            put(sizes[0].code, sizes[0].length);
            bits += sizes[0].length;
        } else {
            const int size = std::bit_width(unsigned(std::abs(diff)));
            put(sizes[size].code, sizes[size].length);
            put(uint32_t(diff > 0 ? diff : diff + (1 << size) - 1), size);
            bits += sizes[size].length + size;
        }
        // Scan position 0 is the DC level, coded above.
        bits += putCoefficients(levels[i], masks[i].bits() & ~(uint64_t(1) << 63), 1, true);
    }
    block_bits += bits;
    return bits;
}

template <typename Mode>
int VLC<Mode>::put_non_intra_blocks(const int16_t levels[6][64], int blockCount, const BlockMask masks[6], int cbp)
{
    int bits = 0;
    for (int i = 0; i < blockCount; ++i)
        if (cbp & (1 << (5 - i)))
            bits += putCoefficients(levels[i], masks[i].bits(), 0, false);
    block_bits += bits;
    return bits;
}

template <typename Mode>
int VLC<Mode>::put_macroblock(MacroblockContext& ctx, const Macroblock& mb, const int16_t levels[6][64],
                              const BlockMask masks[6], int blockCount)
{
    int increment = ctx.address_increment;
    while (increment > 33) {
        put(0x8, 11);
        increment -= 33;
    }
    put(macroblock_address_increment_table[increment - 1].code, macroblock_address_increment_table[increment - 1].length);

    const int type = mb.mb_type;
    const VlcCode& typeCode = macroblockTypeCode(picture->codingType, type);
    put(typeCode.code, typeCode.length);
    if (!picture->framePredFrameDct) {
        if (type & (kMBForward | kMBBackward))
            put((type & kMBFieldMotion) ? 1 : 2, 2);
        if ((type & kMBIntra) || mb.cbp != 0)
            put(uint32_t(mb.dct_type), 1);
    }
    if (type & kMBQuant) {
        put(uint32_t(quantizer_scale_code(picture->qScaleType, mb.quant)), 5);
        ctx.quant = mb.quant;
    }
    if (type & kMBIntra)
        return put_intra_blocks(levels, blockCount, masks, ctx.dc_pred);

    for (int dir = 0; dir < 2; ++dir) {
        if (!(type & (dir == 0 ? kMBForward : kMBBackward)))
            continue;
        int32_t* pmv = ctx.pmv + 4 * dir;
        const int fx = picture->fCode[2 * dir], fy = picture->fCode[2 * dir + 1];
        if (!(type & kMBFieldMotion)) {
            const FrameMVInfo& v = *(dir == 0 ? mb.fwd_frame_mv : mb.bwd_frame_mv);
            putMotion(v.x - pmv[0], fx);
            putMotion(v.y - pmv[1], fy);
            pmv[0] = pmv[2] = v.x;
            pmv[1] = pmv[3] = v.y;
        } else {
            const FieldMVInfo& v = *(dir == 0 ? mb.fwd_field_mv : mb.bwd_field_mv);
            const int xs[2] = {v.top_x, v.bottom_x};
            const int ys[2] = {v.top_y, v.bottom_y};
            for (int f = 0; f < 2; ++f) {
                const int select = (ys[f] >> 1) & 1;
                const int vy = (ys[f] >> 2) * 2 + (ys[f] & 1);
                put(uint32_t(select), 1);
                putMotion(xs[f] - pmv[2 * f], fx);
                putMotion(vy - (pmv[2 * f + 1] >> 1), fy);
                pmv[2 * f] = xs[f];
                pmv[2 * f + 1] = 2 * vy;
            }
        }
    }
    if (mb.cbp != 0) {
        put(coded_block_pattern_table[mb.cbp].code, coded_block_pattern_table[mb.cbp].length);
        return put_non_intra_blocks(levels, blockCount, masks, mb.cbp);
    }
    return 0;
}

template class VLC<WriteBits>;
template class VLC<CountBits>;

} // namespace M2V
