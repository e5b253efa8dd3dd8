// The image description of a video raster: the 86-byte record of the movie-file family (size, pixel or
// codec type, width, height, data size, depth, colour-table id ...) with the typed extensions the
// professional video output reads: 'fiel' (field count and detail), 'pasp' (pixel spacing), 'rowb' (row
// bytes) and 'gama' (16.16 gamma level). An absent extension is one that cannot be read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct VexoFieldInfo {
    uint8_t count = 1;  // 1 progressive, 2 interlaced
    uint8_t detail = 0; // 0 unknown, 9 upper field first, 14 lower field first
    bool operator==(const VexoFieldInfo&) const = default;
};

struct VexoPixelAspect {
    uint32_t hSpacing = 1;
    uint32_t vSpacing = 1;
    bool operator==(const VexoPixelAspect&) const = default;
};

struct VexoImageDescription {
    static constexpr int32_t kRecordSize = 86;

    int32_t idSize = kRecordSize;
    uint32_t cType = 0;
    int32_t resvd1 = 0;
    int16_t resvd2 = 0;
    int16_t dataRefIndex = 0;
    int16_t version = 0;
    int16_t revisionLevel = 0;
    uint32_t vendor = 0;
    uint32_t temporalQuality = 0;
    uint32_t spatialQuality = 0;
    int16_t width = 0;
    int16_t height = 0;
    int32_t hRes = 72 << 16;
    int32_t vRes = 72 << 16;
    int32_t dataSize = 0;
    int16_t frameCount = 1;
    std::array<uint8_t, 32> name {};
    int16_t depth = 0;
    int16_t clutID = -1;

    std::optional<VexoFieldInfo> fiel;
    std::optional<VexoPixelAspect> pasp;
    std::optional<uint32_t> rowb;
    std::optional<int32_t> gama;

    // The record in big-endian byte order, followed by each present extension as an atom (32-bit size,
    // type, payload) in the order 'fiel', 'pasp', 'rowb', 'gama'.
    std::vector<uint8_t> bytes() const;
    // Reads what bytes() writes; unknown atoms are skipped. None for a record shorter than 86 bytes, a
    // size field other than 86 or an atom running past the end.
    static std::optional<VexoImageDescription> fromBytes(const std::vector<uint8_t>& data);
    bool operator==(const VexoImageDescription&) const = default;
};
