#include "VexoCodec.h"

#include "VexoLog.h"

#include "Media/DVVideoCodec.h"

#include <algorithm>
#include <string>

// ---- Compressor ----

VexoCompressor::~VexoCompressor() = default;

VexoCompressor::Ptr VexoCompressor::sequenceForVideoBuffer(const VexoVideoBuffer& buffer, const VexoRect& deviceRect,
                                                           uint32_t codec)
{
    Ptr compressor(new VexoCompressor);
    VexoCompressor& c = *compressor;
    c.compressionFormat_ = codec;

    // Source rectangle: map common SD rasters onto the device's lines.
    VexoRect source { 0, 0, buffer.width(), buffer.height() };
    const int deviceLines = deviceRect.bottom;
    if (buffer.height() == 486 && deviceLines == 480) {
        source.top = 4;
        source.bottom = 484;
    } else if (buffer.height() == 243 && deviceLines == 480) {
        source.top = 2;
        source.bottom = 242;
    } else if (buffer.height() == 576 && deviceLines == 576
               && VexoVideoBuffer::firstFieldIsUpperForImageDescription(buffer.imageDescription())) {
        source.top = -1;
        source.bottom = 575;
    }
    c.videoBufferRect_ = source;
    c.spatialQuality_ = (buffer.height() < 480 || buffer.height() == 540) ? 127 : 1024;

    std::string error;
    c.encoder_ = Platform::DVVideoEncoder::create(codec, &error);
    if (c.encoder_ && (c.encoder_->width() != deviceRect.right || c.encoder_->height() != deviceRect.bottom)) {
        error = "the format '" + vexoCodeText(codec) + "' codes " + std::to_string(c.encoder_->width()) + "x"
            + std::to_string(c.encoder_->height()) + ", not the device's " + std::to_string(deviceRect.right) + "x"
            + std::to_string(deviceRect.bottom);
        c.encoder_.reset();
    }
    if (!c.encoder_) {
        vexoLog(0, "VexoCompressor initSequenceForVideoBuffer: Error %d from CompressSequenceBegin! (%s)\n", -8961,
                error.c_str());
        c.description_ = VexoImageDescription {};
        return compressor;
    }
    // A coded frame has no rows: the description carries the raster, the 24-bit depth and the frame size.
    c.description_.cType = codec;
    c.description_.width = int16_t(c.encoder_->width());
    c.description_.height = int16_t(c.encoder_->height());
    c.description_.depth = 24;
    c.description_.spatialQuality = uint32_t(c.spatialQuality_);
    c.description_.dataSize = int32_t(c.encoder_->frameSize());
    if (buffer.width() != deviceRect.right || buffer.height() != deviceRect.bottom)
        vexoLog(1, "VexoCompressor initSequenceForVideoBuffer: Scaling from (%dx%d) to (%dx%d).", buffer.width(),
                buffer.height(), deviceRect.right, deviceRect.bottom);
    c.maxCompressionSize_ = int32_t(c.encoder_->frameSize());
    return compressor;
}

void VexoCompressor::compressFrameFromVideoBuffer(VexoVideoBuffer& buffer)
{
    if (!encoder_) {
        vexoLog(0, "VexoCompressor compressFrameFromVideoBuffer: Error %d from CompressSequenceFrame!\n", -8960);
        buffer.setCompressedSize(0);
        return;
    }
    if (buffer.compressedBufferSize() < maxCompressionSize_)
        buffer.setCompressedBufferSize(maxCompressionSize_, compressionFormat_);
    if (buffer.compressedBufferSize() < maxCompressionSize_) {
        vexoLog(0, "VexoCompressor compressFrameFromVideoBuffer: only %d bytes allocated for compressed buffer, but it could be as big as %d, so not compressing!",
                buffer.compressedBufferSize(), maxCompressionSize_);
        return;
    }
    VexoRect source = videoBufferRect_;
    // The line above the picture exists only in the buffer's own memory; a wrapper is taken from its
    // first line instead of being read before its start.
    if (source.top < 0 && !buffer.hasRowAbove()) {
        source.bottom -= source.top;
        source.top = 0;
    }
    source.bottom = std::min(source.bottom, buffer.height());
    const uint8_t* pixels = buffer.baseAddress() + std::ptrdiff_t(source.top) * buffer.rowBytes() + source.left * 2;
    std::string error;
    const size_t written = encoder_->encode(pixels, buffer.rowBytes(), source.width(), source.height(),
                                            buffer.compressedBuffer(), size_t(buffer.compressedBufferSize()), &error);
    if (written == 0)
        vexoLog(0, "VexoCompressor compressFrameFromVideoBuffer: Error %d from CompressSequenceFrame! (%s)\n", -8961,
                error.c_str());
    buffer.setCompressedSize(int32_t(written));
}

// ---- Decompressor ----

VexoDecompressor::~VexoDecompressor() = default;

uint32_t VexoDecompressor::chooseCodecForFormat(uint32_t type)
{
    if (Platform::VideoFrameDecoder::hasDecoderFor(type))
        return type;
    vexoLog(0, "VexoDecompressor chooseCodecForFormat: couldn't find codec for '%4.4s'!\n", vexoCodeText(type).c_str());
    return 0;
}

VexoDecompressor::Ptr VexoDecompressor::sequenceForImageDescription(const VexoImageDescription& description,
                                                                    VexoVideoBuffer::Ptr port, bool doScale, uint32_t codec)
{
    Ptr decompressor(new VexoDecompressor);
    VexoDecompressor& d = *decompressor;
    if (!port)
        vexoLog(0, "VexoDecompressor sequenceForImageDescription: given nil port!\n");
    d.port_ = std::move(port);
    d.description_ = description;
    d.scale_ = doScale;
    const uint32_t format = codec ? codec : chooseCodecForFormat(description.cType);
    std::string error;
    if (format && d.port_ && d.port_->pixelType() == VexoVideoBuffer::kType2vuy)
        d.decoder_ = Platform::VideoFrameDecoder::create(format, description.width, description.height, &error);
    else
        error = d.port_ ? "the port is not a '2vuy' buffer" : "no port";
    if (!d.decoder_)
        vexoLog(0, "VexoDecompressor sequenceForImageDescription: Error %d from DecompressSequenceBeginS! (%s)\n", -8960,
                error.c_str());
    return decompressor;
}

int16_t VexoDecompressor::decode(const uint8_t* data, size_t size)
{
    std::string error;
    return decoder_->decode(data, size, port_->baseAddress(), port_->rowBytes(), port_->width(), port_->height(), scale_,
                            &error) == 0
        ? 0
        : kCodecError;
}

int16_t VexoDecompressor::decompressFrameData(const uint8_t* data, size_t size, int flags)
{
    (void)flags;
    if (!decoder_) {
        vexoLog(0, "Vexodecompressor decompressFrame: seqID not set up!\n");
        return kNoSequence;
    }
    const int16_t status = decode(data, size);
    if (status != 0)
        vexoLog(status == kCodecError ? 1 : 0, "Vexodecompressor decompressFrame: error %d from DecompressSequenceFrameS!\n",
                status);
    return status;
}

int16_t VexoDecompressor::decompressFrameData(const uint8_t* data, size_t size, int flags, VexoCompletionRecord* completion,
                                              const VexoFrameTimeRecord* frameTime)
{
    (void)flags;
    (void)frameTime;
    if (!decoder_) {
        vexoLog(0, "Vexodecompressor decompressFrame: seqID not set up! 2\n");
        return kNoSequence;
    }
    const int16_t status = decode(data, size);
    if (status != 0)
        vexoLog(0, "Vexodecompressor decompressFrame: error %d from DecompressSequenceFrameWhen!\n", status);
    // Decoding is synchronous: the completion is reported before the call returns.
    if (completion && completion->proc)
        completion->proc(status, 1, completion->refcon);
    return status;
}
