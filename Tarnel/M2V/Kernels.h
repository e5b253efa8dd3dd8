// Table of the encoder's hot loops. init_kernels() fills in the plain C++ reference versions; faster
// variants may replace entries once they pass the checker in the tests.
#pragma once

#include <cstdint>

namespace M2V {

struct Kernels {
    void (*fdct)(int16_t* block);
    void (*idct)(int16_t* block);
    // Sum of squared differences over a macroblock's 24 lines of 16 bytes (a, b with their line pitches).
    int (*sse_mb)(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB);
    // Sum of absolute differences over the 16 luma lines of a macroblock.
    int (*sad_mb_luma)(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB);
};

const Kernels& kernels();
// The reference versions, for the checker.
const Kernels& reference_kernels();

} // namespace M2V
