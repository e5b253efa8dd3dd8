// The frame store of the professional video output: one uncompressed picture in a device pixel format
// with its image description, optionally a compressed copy (for devices that take coded frames) and a
// scaled copy (for devices whose raster differs). The class operations are the rules for image
// descriptions of video rasters: depth and stride by pixel type, row bytes padded to 32, pixel aspect,
// field order and count, the extensions a description carries before a codec or a device sees it,
// letterboxing and the '2vuy' luma gamma tables.
#pragma once

#include "VexoImageDescription.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// A rectangle in whole pixels, relative to its window's origin.
struct VexoRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const VexoRect&) const = default;
};

class VexoVideoBuffer {
public:
    using Ptr = std::shared_ptr<VexoVideoBuffer>;

    // Gamma levels, 16.16: the video level 2.2222 counts as 2.2 wherever levels are compared.
    static constexpr int32_t kGammaVideo = 145636;
    static constexpr int32_t kGamma22 = 144179;
    static constexpr int32_t kGamma18 = 117964;

    static constexpr uint32_t kType2vuy = 0x32767579; // '2vuy'
    static constexpr uint32_t kTypeRaw = 0x72617720;  // 'raw ', reported as 32
    static constexpr uint32_t kTypeARGB = 32;

    // ---- Image descriptions ----
    static VexoImageDescription imageDescriptionForPixelType(uint32_t type, int width, int height);
    static int pixelDepthForPixelType(uint32_t type);
    static int componentStrideForPixelType(uint32_t type);
    static int32_t rowBytesForWidth(int width, uint32_t type);
    static void validateImageDescriptionExtensions(VexoImageDescription& description);
    static VexoImageDescription& imageDescriptionSetVideoFormat(VexoImageDescription& description, uint32_t format);
    static VexoImageDescription& imageDescriptionSetQuarterSize(VexoImageDescription& description);
    static VexoPixelAspect defaultPixelAspect(int width, int height);
    static float pixelAspectRatioForImageDescription(const VexoImageDescription& description);
    static bool firstFieldIsUpperForImageDescription(const VexoImageDescription& description);
    static bool isDVFormat(uint32_t type);
    static VexoRect imageRectMaintainingPixelAspectRatio(const VexoRect& window, const VexoImageDescription& description);
    // Fills `table` and returns it, or returns the process-wide 2.2 → 1.8 table for that pair.
    static const uint8_t* gammaTable(std::array<uint8_t, 256>& table, int32_t fromGamma, int32_t toGamma);

    // ---- Creation ----
    static Ptr bufferForImageDescription(const VexoImageDescription& description);
    static Ptr bufferForImageDescription(const VexoImageDescription& description, int32_t rowBytes);
    // Over caller memory of at least rowBytes × height bytes, which must outlive the buffer.
    static Ptr bufferWrapperForImageDescription(const VexoImageDescription& description, int32_t rowBytes,
                                                uint8_t* baseAddress);
    ~VexoVideoBuffer();
    VexoVideoBuffer(const VexoVideoBuffer&) = delete;
    VexoVideoBuffer& operator=(const VexoVideoBuffer&) = delete;

    // ---- Accessors ----
    uint8_t* baseAddress() const { return baseAddress_; }
    int32_t rowBytes() const { return rowBytes_; }
    int32_t useCount() const { return useCount_.load(); }
    uint8_t* compressedBuffer() const { return compressedBuffer_; }
    int32_t compressedBufferSize() const { return compressedBufferSize_; }
    int32_t compressedSize() const { return compressedSize_; }
    void setCompressedSize(int32_t size) { compressedSize_ = size; }
    uint32_t compressedFormat() const { return compressedFormat_; }
    const Ptr& scaledBuffer() const { return scaledBuffer_; }
    bool scaledBufferValid() const { return scaledBufferValid_; }
    void setScaledBufferValid(bool valid) { scaledBufferValid_ = valid; }
    int width() const { return description_.width; }
    int height() const { return description_.height; }
    int pixelDepth() const { return description_.depth; }
    uint32_t pixelType() const;
    VexoImageDescription imageDescription() const { return description_; }
    int32_t gammaLevel() const { return gammaLevel_; }
    void setGammaLevel(int32_t level) { gammaLevel_ = level; }
    // (0, 0, width, height)
    VexoRect bounds() const { return { 0, 0, width(), height() }; }
    int32_t dataSize() const;
    // Whether the own memory holds a spare row above the picture (576-line pictures, upper field first).
    bool hasRowAbove() const { return buffer_ && baseAddress_ > buffer_; }

    // Slots on different threads take and give back uses, so the count is atomic.
    void useAdd() { ++useCount_; }
    void useRemove();
    void setCompressedBufferSize(int32_t size, uint32_t format);
    void scaleBufferToWidth(int width, int height);

    void copyFromBuffer(const VexoVideoBuffer& source);
    void copyUpperFieldFromBuffer(const VexoVideoBuffer& source);
    void copyLowerFieldFromBuffer(const VexoVideoBuffer& source);
    void copyField1FromBuffer(const VexoVideoBuffer& source);
    void copyField2FromBuffer(const VexoVideoBuffer& source);

    bool canHaveFields() const;
    bool hasFields() const;
    VexoRect imageRectMaintainingPixelAspectRatio(const VexoRect& window) const
    {
        return imageRectMaintainingPixelAspectRatio(window, description_);
    }
    void convertToGamma(int32_t level);
    void convertToGamma(int32_t level, const VexoVideoBuffer& source);

private:
    VexoVideoBuffer() = default;
    bool initWrapper(const VexoImageDescription& description, int32_t rowBytes, uint8_t* baseAddress);
    void copyRows(const VexoVideoBuffer& source, int firstRow, int rowCount);

    VexoImageDescription description_;
    uint8_t* buffer_ = nullptr; // own pixel memory, or none for a wrapper
    uint8_t* baseAddress_ = nullptr;
    int32_t rowBytes_ = 0;
    int32_t gammaLevel_ = kGamma22;
    uint8_t* compressedBuffer_ = nullptr;
    int32_t compressedBufferSize_ = 0;
    int32_t compressedSize_ = 0;
    uint32_t compressedFormat_ = 0;
    Ptr scaledBuffer_;
    bool scaledBufferValid_ = false;
    std::atomic<int32_t> useCount_ { 0 };
};
