#include "M2V/Kernels.h"

#include "M2V/Dct.h"

#include <cstdlib>

namespace M2V {

namespace {

int sseMbRef(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB)
{
    int sum = 0;
    for (int line = 0; line < 24; ++line) {
        const uint8_t* pa = a + line * pitchA;
        const uint8_t* pb = b + line * pitchB;
        for (int i = 0; i < 16; ++i) {
            const int d = pa[i] - pb[i];
            sum += d * d;
        }
    }
    return sum;
}

int sadMbLumaRef(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB)
{
    int sum = 0;
    for (int line = 0; line < 24; ++line) {
        if (line % 3 == 1)
            continue; // chroma line
        const uint8_t* pa = a + line * pitchA;
        const uint8_t* pb = b + line * pitchB;
        for (int i = 0; i < 16; ++i)
            sum += std::abs(pa[i] - pb[i]);
    }
    return sum;
}

Kernels makeReference() { return Kernels{fdct_vec, idct_vec, sseMbRef, sadMbLumaRef}; }

} // namespace

const Kernels& reference_kernels()
{
    static const Kernels k = makeReference();
    return k;
}

const Kernels& kernels()
{
    // No platform-specific variant yet: the reference loops are written for the compiler to vectorise.
    static const Kernels k = makeReference();
    return k;
}

} // namespace M2V
