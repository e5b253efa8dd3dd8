// Motion vectors of one macroblock as the motion search leaves them (half-pel units).
#pragma once

#include <cstdint>

namespace M2V {

// One direction's frame vector. Between the coarse search and the refinement x and y are in pixels of the
// 4 x 4 reduced copies. cost is the cost of the last stage that improved the vector; spare a second copy
// some stages write.
struct FrameMVInfo {
    int32_t x = 0;
    int32_t spare = 0;
    int32_t y = 0;
    int32_t cost = 0;
};

// Field vectors of both fields of a macroblock. The vertical component is the combined value
// Y = 4 x field lines + 2 x reference field + half-pel flag. Costs are saturated to 32767; a record whose two
// costs are both 32767 was not searched. Between the coarse search and the refinement the eight values
// hold four coarse vectors (top from top, bottom from top, top from bottom, bottom from bottom reference
// field).
struct FieldMVInfo {
    int16_t top_x = 0;
    int16_t top_spare = 0;
    int16_t top_y = 0;
    int16_t top_cost = 0;
    int16_t bottom_x = 0;
    int16_t bottom_spare = 0;
    int16_t bottom_y = 0;
    int16_t bottom_cost = 0;
};

} // namespace M2V
