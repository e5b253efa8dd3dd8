// Identifiers of the 2D layers in picking passes. They travel through the drawing pipeline as floats,
// so they are small integers, reused when a layer goes and kept below 2^24 where every integer is an exact
// float. The registry is shared by every patch of the process and the engine may run patches on
// different threads, so it is locked.
#pragma once

#include <cstdint>

namespace Lumivane {

class MGraphicLayer;

constexpr uint32_t kPickIdLimit = 1u << 24;

// The lowest free identifier (1 upwards) for the layer, or 0 when all are taken.
uint32_t AcquirePickId(MGraphicLayer* layer);
void ReleasePickId(uint32_t id);
// The layer that holds the identifier; null for 0, a free one or a value that is no identifier.
MGraphicLayer* FindLayerByPickId(float id);

} // namespace Lumivane
