// Frame compressor and decompressor of the professional video output. The compressor codes the '2vuy'
// picture of a video buffer into the buffer's compressed copy in a device's DV format, taking the
// middle 480 lines of 486-line pictures and moving upper-field-first 576-line pictures down one line;
// the decompressor decodes coded frames of one description into a '2vuy' video buffer, scaled to it
// or at the frames' own size. Both work synchronously; the timed form reports through the slot's
// completion record at once.
#pragma once

#include "VexoOutputData.h"
#include "VexoVideoBuffer.h"

#include <memory>

namespace Platform {
class DVVideoEncoder;
class VideoFrameDecoder;
}

class VexoCompressor {
public:
    using Ptr = std::shared_ptr<VexoCompressor>;

    // Always a compressor; when the codec cannot write the device's raster it holds no sequence, says so
    // in the log naming the format, and refuses every frame.
    static Ptr sequenceForVideoBuffer(const VexoVideoBuffer& buffer, const VexoRect& deviceRect, uint32_t codec);
    ~VexoCompressor();

    // Codes the buffer's picture into its compressed copy and records the size (0 when refused).
    void compressFrameFromVideoBuffer(VexoVideoBuffer& buffer);

    VexoImageDescription imageDescription() const { return description_; }
    uint32_t compressionFormat() const { return compressionFormat_; }
    int32_t maxCompressionSize() const { return maxCompressionSize_; }
    VexoRect sourceRect() const { return videoBufferRect_; }
    int spatialQuality() const { return spatialQuality_; }
    bool hasSequence() const { return encoder_ != nullptr; }

private:
    VexoCompressor() = default;

    std::unique_ptr<Platform::DVVideoEncoder> encoder_;
    VexoImageDescription description_;
    uint32_t compressionFormat_ = 0;
    int32_t maxCompressionSize_ = 0;
    VexoRect videoBufferRect_;
    int spatialQuality_ = 0;
};

class VexoDecompressor {
public:
    using Ptr = std::shared_ptr<VexoDecompressor>;
    static constexpr int16_t kNoSequence = -8960;
    static constexpr int16_t kCodecError = -8961;
    static constexpr int kFlagDirect = 1024;

    // `codec` 0 chooses by the description's type. Always a decompressor; without a sequence every
    // frame answers kNoSequence.
    static Ptr sequenceForImageDescription(const VexoImageDescription& description, VexoVideoBuffer::Ptr port,
                                           bool doScale, uint32_t codec = 0);
    // The type itself when a decoder for it exists, else 0.
    static uint32_t chooseCodecForFormat(uint32_t type);
    ~VexoDecompressor();

    int16_t decompressFrameData(const uint8_t* data, size_t size, int flags = 0);
    int16_t decompressDirectFrameData(const uint8_t* data, size_t size) { return decompressFrameData(data, size, kFlagDirect); }
    int16_t decompressFrameData(const uint8_t* data, size_t size, int flags, VexoCompletionRecord* completion,
                                const VexoFrameTimeRecord* frameTime);
    void flush() {}
    const VexoVideoBuffer::Ptr& port() const { return port_; }
    bool hasSequence() const { return decoder_ != nullptr; }

private:
    VexoDecompressor() = default;
    int16_t decode(const uint8_t* data, size_t size);

    std::unique_ptr<Platform::VideoFrameDecoder> decoder_;
    VexoImageDescription description_;
    VexoVideoBuffer::Ptr port_;
    bool scale_ = false;
};
