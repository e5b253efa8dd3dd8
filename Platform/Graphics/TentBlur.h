// Triangle-weighted ("tent") blur of an 8-bit plane, in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// Blurs width × height bytes with rows rowBytes apart. Each output is the tent-weighted mean of the
// inputs within radius (weights radius + 1 − distance), horizontally then vertically; samples beyond
// an edge repeat the edge. Radius 0 (or less) leaves the plane as it is.
void tentBlurPlanar8(uint8_t* plane, int width, int height, size_t rowBytes, int radius);

} // namespace Platform
