// Parameter bytes of the display-control commands that SD and HD subpicture units write alike.
#pragma once

#include "DVDUtils/RLEncoder/CSPUnit.h"

#include <cstdint>

namespace SPUnitParameters {

// The colour command's two bytes and the contrast command's two bytes of a packed colour info.
inline void colorAndContrast(BColorInfo colors, uint8_t color[2], uint8_t contrast[2])
{
    color[0] = uint8_t(colors);
    color[1] = uint8_t(colors >> 8);
    contrast[0] = uint8_t(colors >> 16);
    contrast[1] = uint8_t(colors >> 24);
}

// The area command's six bytes: left, right, top and bottom as 12-bit fields, the area starting on an
// even line. False when a coordinate is out of 0-4095 or the area is empty.
inline bool area(const _RECT& rect, uint8_t parameters[6])
{
    constexpr int32_t kMaxCoordinate = 0xFFF;
    const auto inRange = [](int32_t v) { return v >= 0 && v <= kMaxCoordinate; };
    if (!inRange(rect.left) || !inRange(rect.right) || !inRange(rect.top) || !inRange(rect.bottom) ||
        rect.right < rect.left || rect.bottom < rect.top)
        return false;
    const uint32_t l = uint32_t(rect.left), r = uint32_t(rect.right), b = uint32_t(rect.bottom);
    const uint32_t t = uint32_t(rect.top) & ~1u;
    parameters[0] = uint8_t(l >> 4);
    parameters[1] = uint8_t((l << 4) | (r >> 8));
    parameters[2] = uint8_t(r);
    parameters[3] = uint8_t(t >> 4);
    parameters[4] = uint8_t((t << 4) | (b >> 8));
    parameters[5] = uint8_t(b);
    return true;
}

} // namespace SPUnitParameters
