// Code tables of the macroblock and block layers (right-aligned codes, lengths in bits).
#pragma once

#include <cstdint>

namespace M2V {

struct VlcCode {
    uint16_t code;
    uint8_t length;
};

// Run/level codes of one run: levels 1..largest, code shifted left by one with a zero sign bit, length
// counting the sign bit. `signedCodes[level]` for level -largest..largest (not 0) is the code with its
// sign bit set for a negative level, shifted left by 5, or'ed with the length. The tables run to run 63;
// from run 32 on they are empty (largest 0).
struct RunTable {
    const VlcCode* levels;
    int largestLevel;
    const uint32_t* signedCodes;
};

extern const VlcCode macroblock_address_increment_table[33];
// Code of the type flags (intra 0x01, pattern 0x02, backward 0x04, forward 0x08, quant 0x10) for a picture
// coding type 1..3; length 0 where the combination has no code.
const VlcCode& macroblockTypeCode(int codingType, int flags);
extern const VlcCode coded_block_pattern_table[64];
extern const VlcCode motion_code_table[17];
extern const VlcCode dct_dc_size_luminance_table[12];
extern const VlcCode dct_dc_size_chrominance_table[12];
const RunTable* dct_tab0_runtabs();
const RunTable* dct_tab1_runtabs();

// Every run with the levels -32..31 in one table: entry [64 run + 32 + level] (run 0..63) is the code,
// the sign bit included, in `codes` and its length in `lengths` (two words, so that the coding loop
// loads each where a packed entry took a copy, a shift and a mask); (run, level) without a code has its
// escape (MPEG-2: 6 + 6 + 12 bits, MPEG-1: 6 + 6 + 8 bits). Level 0 has no meaning.
struct CoefficientCodeTable {
    uint32_t codes[64 * 64];
    uint8_t lengths[64 * 64];
};
// table1: the second coefficient table (MPEG-2 intra blocks only).
const CoefficientCodeTable* coefficient_codes(bool table1, bool mpeg1);

} // namespace M2V
