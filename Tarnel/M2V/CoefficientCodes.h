// The run/level codes of one block's coefficients and its end of block, for every writer of block data
// (the encoder's macroblock writer and the still-picture encoder).
#pragma once

#include "M2V/VlcTables.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

namespace M2V {

// Codes every non-zero level in `mask` (scan positions as BlockMask::bits(), the run counted from
// startPosition) and then the end of block; returns the bits. `tables` are the run tables of the block's
// coefficient table (intraTable1: the second table, whose end of block is 0110), 64 of them. A non-intra block's first
// coefficient of run 0 and magnitude 1 takes the short code 1s; levels without a code take the escape
// (MPEG-2: 6 + 6 + 12 bits; MPEG-1: 20 or 28 bits). With Write the codes gather in a 64-bit word (at most
// 31 pending bits plus a code of at most 28) and go to write(bits, count) 32 at a time, the rest at the
// end; without, they are only counted.
template <bool Write, typename Sink>
[[gnu::always_inline]] inline int code_coefficients(const int16_t* block, const uint8_t* scan, uint64_t mask,
                                                    int startPosition, const RunTable* tables, bool intra,
                                                    bool intraTable1, bool mpeg1, Sink&& write)
{
    uint64_t pending = 0;
    int fill = 0;
    int bits = 0;
    auto put = [&](uint32_t code, int length) {
        bits += length;
        if constexpr (Write) {
            pending = pending << length | code;
            fill += length;
            if (fill >= 32) {
                fill -= 32;
                write(uint32_t(pending >> fill), 32);
            }
        }
    };
    auto code = [&](int run, int level) __attribute__((always_inline)) {
        const RunTable& table = tables[run];
        if (unsigned(level + table.largestLevel) <= 2u * unsigned(table.largestLevel)) {
            const uint32_t c = table.signedCodes[level];
            put(c >> 5, int(c & 31));
        } else if (!mpeg1) {
            put(uint32_t(1) << 18 | uint32_t(run) << 12 | (uint32_t(level) & 0xFFF), 24);
        } else if (std::abs(level) <= 127) {
            put(uint32_t(1) << 14 | uint32_t(run) << 8 | (uint32_t(level) & 0xFF), 20);
        } else {
            put(uint32_t(1) << 22 | uint32_t(run) << 16 | (level < 0 ? 0x8000u : 0u) | (uint32_t(level) & 0xFF), 28);
        }
    };
    int last = startPosition - 1;
    const uint64_t startBit = uint64_t(1) << (63 - startPosition);
    if (!intra && (mask & startBit)) {
        // The first coefficient of a non-intra block at run 0.
        mask &= ~startBit;
        last = startPosition;
        const int level = block[scan[startPosition]];
        if (unsigned(level + 1) <= 2u)
            put(level < 0 ? 3 : 2, 2);
        else
            code(0, level);
    }
    while (mask) {
        const int pos = std::countl_zero(mask);
        mask &= ~(uint64_t(1) << (63 - pos));
        const int run = pos - last - 1;
        last = pos;
        code(run, block[scan[pos]]);
    }
    if (intra && intraTable1)
        put(0x6, 4);
    else
        put(0x2, 2);
    if constexpr (Write) {
        if (fill > 0)
            write(uint32_t(pending) & ((uint32_t(1) << fill) - 1), fill);
    }
    return bits;
}

} // namespace M2V
