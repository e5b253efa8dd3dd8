// The run/level codes of one block's coefficients and its end of block, for every writer of block data
// (the encoder's macroblock writer and the still-picture encoder).
#pragma once

#include "M2V/VlcTables.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace M2V {

struct LongLevelCode {
    uint32_t code;
    int length;
};
// The code of a level outside -32..31 at `run`: its own code where the run's table has one, else the
// escape (MPEG-2: 6 + 6 + 12 bits; MPEG-1: 20 or 28 bits). Inline: a call in the coding loop would cost
// the loop its registers.
[[gnu::always_inline]] inline LongLevelCode long_level_code(const RunTable* tables, int run, int level, bool mpeg1)
{
    const RunTable& table = tables[run];
    if (unsigned(level + table.largestLevel) <= 2u * unsigned(table.largestLevel)) {
        const uint32_t c = table.signedCodes[level];
        return {c >> 5, int(c & 31)};
    }
    if (!mpeg1)
        return {uint32_t(1) << 18 | uint32_t(run) << 12 | (uint32_t(level) & 0xFFF), 24};
    if (std::abs(level) <= 127)
        return {uint32_t(1) << 14 | uint32_t(run) << 8 | (uint32_t(level) & 0xFF), 20};
    return {uint32_t(1) << 22 | uint32_t(run) << 16 | (level < 0 ? 0x8000u : 0u) | (uint32_t(level) & 0xFF), 28};
}

// Appends the codes of every non-zero level in `mask` (scan positions as BlockMask::bits(), the run counted
// from startPosition; positions before it clear) and then the end of block to `out`, which has
// append(code, length). `codes` is coefficient_codes() of the block's coefficient table and `tables` the
// same table's runs (intraTable1: the second table, whose end of block is 0110). A non-intra block's
// first coefficient of run 0 and magnitude 1 takes the short code 1s.
template <typename Bits>
[[gnu::always_inline]] inline void put_coefficients(Bits& writer, const int16_t* block, const uint8_t* scan, uint64_t mask,
                                                    int startPosition, const CoefficientCodeTable* codes, const RunTable* tables,
                                                    bool intra, bool intraTable1, bool mpeg1)
{
    // A copy the loop keeps in registers (the writer's stores could alias it where it lives).
    Bits out = writer;
    // `rest` holds the positions from `position` on, that one in its top bit: a run is its leading zeros.
    uint64_t rest = mask << startPosition;
    size_t position = size_t(startPosition);
    if (!intra && (rest >> 63)) {
        const ptrdiff_t level = block[scan[position]];
        if (size_t(level + 1) <= 2u) {
            out.append(level < 0 ? 3 : 2, 2);
        } else if (size_t(level + 32) < 64u) {
            out.append(codes->codes[32 + level], codes->lengths[32 + level]);
        } else {
            const LongLevelCode c = long_level_code(tables, 0, int(level), mpeg1);
            out.append(c.code, c.length);
        }
        rest <<= 1;
        ++position;
    }
    // `at` points at the scan entry of the position after the last coded one.
    const uint8_t* at = scan + position;
    while (rest) {
        const int run = std::countl_zero(rest);
        rest = rest << run << 1;
        at += run;
        const ptrdiff_t level = block[*at++];
        if (size_t(level + 32) < 64u) [[likely]] {
            const ptrdiff_t entry = ptrdiff_t(64 * run) + 32 + level;
            out.append(codes->codes[entry], codes->lengths[entry]);
        } else {
            const LongLevelCode c = long_level_code(tables, run, int(level), mpeg1);
            out.append(c.code, c.length);
        }
    }
    if (intra && intraTable1)
        out.append(0x6, 4);
    else
        out.append(0x2, 2);
    writer = out;
}

// The same codes for a writer that takes bits through write(bits, count): they gather in a 64-bit word
// and go to write 32 at a time, the rest at the end. Without Write they are only counted. Returns the bits.
template <bool Write, typename Sink>
inline int code_coefficients(const int16_t* block, const uint8_t* scan, uint64_t mask, int startPosition,
                             const RunTable* tables, bool intra, bool intraTable1, bool mpeg1, Sink&& write)
{
    struct Gather {
        std::remove_reference_t<Sink>* write;
        uint64_t pending = 0;
        int fill = 0;
        int bits = 0;
        void append(uint32_t code, int length)
        {
            bits += length;
            if constexpr (Write) {
                pending = pending << length | code;
                fill += length;
                if (fill >= 32) {
                    fill -= 32;
                    (*write)(uint32_t(pending >> fill), 32);
                }
            }
        }
    } gather{&write};
    const bool table1 = tables == dct_tab1_runtabs();
    put_coefficients(gather, block, scan, mask, startPosition, coefficient_codes(table1, mpeg1), tables, intra,
                     intraTable1, mpeg1);
    if constexpr (Write) {
        if (gather.fill > 0)
            write(uint32_t(gather.pending) & ((uint32_t(1) << gather.fill) - 1), gather.fill);
    }
    return gather.bits;
}

} // namespace M2V
