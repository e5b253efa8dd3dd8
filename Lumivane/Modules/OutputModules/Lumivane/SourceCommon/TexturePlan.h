// The processor's side of the OpenGL renderer: which kind of cached image a picture gets and how it is
// tiled, the tile copies that premask a picture with its mask, opacity look-ups for hit tests and the
// conversion of a read-back frame. No GL here, so all of it runs in tests without a context.
#pragma once

#include "Zephron/ZephronSDK.h"

#include <cstdint>

namespace Lumivane {

// What the renderer learned of its context when the patch started performing.
struct TextureLimits {
    int32_t maxTextureSize = 0;
    int32_t maxRectangleTextureSize = 0; // 0: rectangle textures are not used
    bool rage128Mode = false;
};

enum class CachedImageKind { None, Rectangle, PowerOfTwoPremasked, PowerOfTwoUnmasked };

struct CachedImagePlan {
    CachedImageKind kind = CachedImageKind::None;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    uint32_t columns = 0;
    uint32_t rows = 0;
};

// The power of two above the highest set bit: 720 and 512 give 1024, 0 gives 1.
uint32_t PowerOfTwoAbove(uint32_t n);
// The largest power of two not above n; 0 for n below 1.
uint32_t PowerOfTwoNotAbove(int32_t n);
// Rectangle textures serve a w × h picture unless both dimensions exceed the maximum.
bool UsesRectangleTextures(int32_t maxRectangleTextureSize, uint32_t width, uint32_t height);

// The kind and tiling of a new cached image. simple: the layer only scales and translates and its colour
// is exactly (1, 1, 1, 1).
CachedImagePlan PlanCachedImage(const TextureLimits& limits, uint32_t width, uint32_t height, int32_t format,
                                bool hasMask, bool simple, bool mipMapping);

// Bytes per pixel of an engine pixel format; 0 for a format the renderer does not handle.
int32_t BytesPerPixel(int32_t format);

// A tile buffer of tileWidth × tileHeight pixels with its own row bytes.
struct TileBuffer {
    uint8_t* pixels;
    int32_t rowBytes;
    uint32_t tileWidth;
    uint32_t tileHeight;
};

// Copies the picture's part under tile (column, row); false for an unhandled format (nothing copied).
bool CopyTileRegion(const ZPixelMap& picture, uint32_t column, uint32_t row, const TileBuffer& tile);
// Copies the tile's part and multiplies the mask (scaled to the picture by nearest neighbour) into its
// alpha, or into every byte of a premultiplied picture. False, with nothing copied, when the picture or
// the mask has a format premasking cannot handle.
bool CopyTileRegionMasked(const ZPixelMap& picture, const ZPixelMap& mask, uint32_t column, uint32_t row,
                          const TileBuffer& tile, bool useAlpha, bool premultiplied);
enum class SplitResult { Done, BadPicture, BadMask };
// Copies the picture's part into the picture tile and the mask, as one byte per pixel, into the mask tile.
SplitResult CopyTileRegionAndMask(const ZPixelMap& picture, const ZPixelMap& mask, uint32_t column, uint32_t row,
                                  const TileBuffer& tile, const TileBuffer& maskTile);

// The opacity of the pixel at (x, y) (truncated): 0 outside the map, 1 for a map without alpha.
float PixelOpacity(const ZPixelMap& map, float x, float y);

// Read-back: the pitch (in pixels) of a frame read w pixels wide.
uint32_t ReadBackPitch(uint32_t w);
// Scales a read frame (rows bottom up, host ARGB words, pitch in pixels) by nearest neighbour into the
// caller's width × height, upright, as host ARGB words or as 4:2:2 bytes Cb Y Cr Y.
void ConvertReadBack(const uint32_t* frame, uint32_t w, uint32_t h, uint32_t pitch, uint32_t width, uint32_t height,
                     int32_t rowBytes, uint8_t* pixels, bool yCbCr);

} // namespace Lumivane
