#include "TexturePlan.h"

#include <algorithm>
#include <cstring>

namespace Lumivane {

namespace {

bool isYCbCr(int32_t format)
{
    return format == kZPixel2vuy || format == kZPixelYuvs;
}

// The part of the picture that tile (column, row) holds; empty when the tile starts outside it.
struct Region {
    uint32_t x0 = 0, y0 = 0, width = 0, height = 0;
    bool empty() const { return width == 0 || height == 0; }
};

Region regionOf(const ZPixelMap& picture, uint32_t column, uint32_t row, const TileBuffer& tile)
{
    Region r;
    const uint64_t x0 = uint64_t(column) * tile.tileWidth, y0 = uint64_t(row) * tile.tileHeight;
    if (picture.width <= 0 || picture.height <= 0 || x0 >= uint64_t(picture.width) || y0 >= uint64_t(picture.height))
        return r;
    r.x0 = uint32_t(x0);
    r.y0 = uint32_t(y0);
    r.width = std::min<uint32_t>(tile.tileWidth, uint32_t(picture.width) - r.x0);
    r.height = std::min<uint32_t>(tile.tileHeight, uint32_t(picture.height) - r.y0);
    return r;
}

const uint8_t* rowOf(const ZPixelMap& map, uint32_t y)
{
    return static_cast<const uint8_t*>(map.baseAddress) + size_t(y) * size_t(map.rowBytes);
}

// Nearest-neighbour steps from picture pixels to mask pixels, 16.16 fixed point.
struct MaskSampler {
    const ZPixelMap& mask;
    uint32_t sx, sy;
    MaskSampler(const ZPixelMap& m, const ZPixelMap& picture)
        : mask(m),
          sx(uint32_t(float(m.width) / float(picture.width) * 65536.0f)),
          sy(uint32_t(float(m.height) / float(picture.height) * 65536.0f))
    {
    }
    // The mask's opacity byte for picture pixel (x, y); 0 past the mask's edge.
    uint32_t at(uint32_t x, uint32_t y) const
    {
        const uint64_t mx = (uint64_t(x) * sx) >> 16, my = (uint64_t(y) * sy) >> 16;
        if (mx >= uint64_t(mask.width) || my >= uint64_t(mask.height))
            return 0;
        const uint8_t* row = rowOf(mask, uint32_t(my));
        if (mask.pixelFormat == kZPixelMask8)
            return row[mx];
        uint32_t word;
        std::memcpy(&word, row + mx * 4, 4);
        return word >> 24;
    }
    static bool handles(int32_t format) { return format == kZPixelMask8 || format == kZPixelARGB32; }
};

bool usable(const ZPixelMap& map)
{
    const int32_t bytes = BytesPerPixel(map.pixelFormat);
    return map.baseAddress && bytes > 0 && map.width > 0 && map.height > 0 &&
           int64_t(map.rowBytes) >= int64_t(map.width) * bytes;
}

} // namespace

uint32_t PowerOfTwoAbove(uint32_t n)
{
    uint32_t p = 1;
    while (p <= n && p < 0x80000000u)
        p <<= 1;
    return p;
}

uint32_t PowerOfTwoNotAbove(int32_t n)
{
    if (n < 1)
        return 0;
    uint32_t p = 1;
    while (p <= uint32_t(n) / 2)
        p <<= 1;
    return p;
}

bool UsesRectangleTextures(int32_t m, uint32_t width, uint32_t height)
{
    return m != 0 && !(int64_t(width) > m && int64_t(height) > m);
}

CachedImagePlan PlanCachedImage(const TextureLimits& limits, uint32_t width, uint32_t height, int32_t format,
                                bool hasMask, bool simple, bool mipMapping)
{
    CachedImagePlan plan;
    const bool rectangle = UsesRectangleTextures(limits.maxRectangleTextureSize, width, height) && !mipMapping;
    if ((limits.rage128Mode && !hasMask && simple && width <= 1024 && height <= 1024) || rectangle) {
        plan.kind = CachedImageKind::Rectangle;
        return plan;
    }
    const uint32_t largest = PowerOfTwoNotAbove(limits.maxTextureSize);
    plan.tileWidth = std::min(PowerOfTwoAbove(width), largest);
    plan.tileHeight = std::min(PowerOfTwoAbove(height), largest);
    if (limits.rage128Mode) {
        plan.tileWidth = std::min(plan.tileWidth, 1024u);
        plan.tileHeight = std::min(plan.tileHeight, 512u);
    }
    if (plan.tileWidth == 0 || plan.tileHeight == 0)
        return {};
    plan.kind = isYCbCr(format) && hasMask ? CachedImageKind::PowerOfTwoUnmasked : CachedImageKind::PowerOfTwoPremasked;
    plan.columns = (width + plan.tileWidth - 1) / plan.tileWidth;
    plan.rows = (height + plan.tileHeight - 1) / plan.tileHeight;
    return plan;
}

int32_t BytesPerPixel(int32_t format)
{
    switch (format) {
    case kZPixelARGB32:
        return 4;
    case kZPixel2vuy:
    case kZPixelYuvs:
        return 2;
    case kZPixelMask8:
        return 1;
    default:
        return 0;
    }
}

bool CopyTileRegion(const ZPixelMap& picture, uint32_t column, uint32_t row, const TileBuffer& tile)
{
    if (!usable(picture))
        return false;
    const Region r = regionOf(picture, column, row, tile);
    const size_t bytes = size_t(BytesPerPixel(picture.pixelFormat));
    for (uint32_t y = 0; y < r.height; ++y)
        std::memcpy(tile.pixels + size_t(y) * size_t(tile.rowBytes), rowOf(picture, r.y0 + y) + r.x0 * bytes,
                    r.width * bytes);
    return true;
}

bool CopyTileRegionMasked(const ZPixelMap& picture, const ZPixelMap& mask, uint32_t column, uint32_t row,
                          const TileBuffer& tile, bool useAlpha, bool premultiplied)
{
    const bool pictureHandled = picture.pixelFormat == kZPixelARGB32 || picture.pixelFormat == kZPixelMask8;
    if (!pictureHandled || !MaskSampler::handles(mask.pixelFormat) || !usable(picture) || !usable(mask))
        return false;
    const Region r = regionOf(picture, column, row, tile);
    const MaskSampler sampler(mask, picture);
    const uint32_t k = useAlpha ? 0 : 255;
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint8_t* source = rowOf(picture, r.y0 + y);
        uint8_t* target = tile.pixels + size_t(y) * size_t(tile.rowBytes);
        for (uint32_t x = 0; x < r.width; ++x) {
            const uint32_t m = sampler.at(r.x0 + x, r.y0 + y);
            if (picture.pixelFormat == kZPixelMask8) {
                target[x] = uint8_t((m * (source[r.x0 + x] | k)) / 256);
                continue;
            }
            uint32_t word;
            std::memcpy(&word, source + (r.x0 + x) * 4, 4);
            if (premultiplied) {
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    out |= ((m * ((word >> shift) & 0xFF)) / 256) << shift;
                word = out;
            } else {
                word = (word & 0x00FFFFFFu) | (((m * ((word >> 24) | k)) / 256) << 24);
            }
            std::memcpy(target + x * 4, &word, 4);
        }
    }
    return true;
}

SplitResult CopyTileRegionAndMask(const ZPixelMap& picture, const ZPixelMap& mask, uint32_t column, uint32_t row,
                                  const TileBuffer& tile, const TileBuffer& maskTile)
{
    if (!CopyTileRegion(picture, column, row, tile))
        return SplitResult::BadPicture;
    if (!MaskSampler::handles(mask.pixelFormat) || !usable(mask))
        return SplitResult::BadMask;
    const Region r = regionOf(picture, column, row, tile);
    const MaskSampler sampler(mask, picture);
    for (uint32_t y = 0; y < r.height; ++y) {
        uint8_t* target = maskTile.pixels + size_t(y) * size_t(maskTile.rowBytes);
        for (uint32_t x = 0; x < r.width; ++x)
            target[x] = uint8_t(sampler.at(r.x0 + x, r.y0 + y));
    }
    return SplitResult::Done;
}

float PixelOpacity(const ZPixelMap& map, float fx, float fy)
{
    if (!(fx >= 0 && fy >= 0 && fx < float(map.width) && fy < float(map.height)))
        return 0.0f;
    const auto x = uint32_t(fx), y = uint32_t(fy);
    if (!map.baseAddress || isYCbCr(map.pixelFormat))
        return 1.0f;
    const uint8_t* row = rowOf(map, y);
    if (map.pixelFormat == kZPixelMask8)
        return float(row[x]) / 255.0f;
    if (map.pixelFormat != kZPixelARGB32)
        return 0.0f;
    uint32_t word;
    std::memcpy(&word, row + size_t(x) * 4, 4);
    return float(map.alphaInLowByte ? (word & 0xFF) : (word >> 24)) / 255.0f;
}

uint32_t ReadBackPitch(uint32_t w)
{
    return (w + 7) & ~7u;
}

void ConvertReadBack(const uint32_t* frame, uint32_t w, uint32_t h, uint32_t pitch, uint32_t width, uint32_t height,
                     int32_t rowBytes, uint8_t* pixels, bool yCbCr)
{
    const uint32_t sx = uint32_t((uint64_t(w) * 65536) / width), sy = uint32_t((uint64_t(h) * 65536) / height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* source = frame + size_t((uint64_t(y) * sy) >> 16) * pitch;
        uint8_t* target = pixels + int64_t(rowBytes) * int64_t(height - 1 - y);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t word = source[(uint64_t(x) * sx) >> 16];
            if (!yCbCr) {
                std::memcpy(target + size_t(x) * 4, &word, 4);
                continue;
            }
            const uint32_t red = (word >> 16) & 0xFF, green = (word >> 8) & 0xFF, blue = word & 0xFF;
            const uint32_t luma = (19595 * red + 38469 * green + 7471 * blue) / 65536;
            const uint32_t c = (x & 1) ? red : blue;
            target[size_t(x) * 2] = uint8_t((c - luma + 256) / 2);
            target[size_t(x) * 2 + 1] = uint8_t(luma);
        }
    }
}

} // namespace Lumivane
