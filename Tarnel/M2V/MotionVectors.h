// Motion vectors of one macroblock as the motion search leaves them (half-pel units).
#pragma once

#include <cstdint>

namespace M2V {

struct FrameMVInfo {
    int16_t x = 0, y = 0;
    int32_t cost = 0;
};

// Field vectors; a vertical component carries the selected reference field in bit 1.
struct FieldMVInfo {
    int16_t top_x = 0, top_y = 0;
    int32_t top_cost = 0;
    int16_t bottom_x = 0, bottom_y = 0;
    int32_t bottom_cost = 0;
};

} // namespace M2V
