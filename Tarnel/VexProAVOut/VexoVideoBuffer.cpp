#include "VexoVideoBuffer.h"

#include "VexoLog.h"

#include "Media/DVVideoCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct FourCCDepth {
    uint32_t type;
    int depth;
    int stride;
};

const FourCCDepth FourCCDepthList[] = {
    { vexoFourCC("2vuy"), 24, 2 }, { vexoFourCC("r408"), 32, 4 }, { vexoFourCC("v408"), 32, 4 },
    { vexoFourCC("r4fl"), 128, 16 }, { vexoFourCC("r219"), 32, 4 }, { vexoFourCC("raw "), 32, 4 },
    { 32, 32, 4 }, { 0, 32, 4 }, { 8, 8, 1 },
};

const FourCCDepth* findDepth(uint32_t type)
{
    for (const FourCCDepth& entry : FourCCDepthList)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

int32_t sameGamma(int32_t level) { return level == VexoVideoBuffer::kGammaVideo ? VexoVideoBuffer::kGamma22 : level; }

bool isInterlacedHeight(int height) { return height == 480 || height == 486 || height == 576 || height == 1080; }

// Bytes of a raster, or -1 when it does not fit the 32-bit data size of a description.
int64_t rasterBytes(int64_t rowBytes, int64_t rows)
{
    const int64_t bytes = rowBytes * rows;
    return rowBytes < 0 || rows < 0 || bytes > INT32_MAX ? -1 : bytes;
}

} // namespace

// ---- Image descriptions ----

int VexoVideoBuffer::pixelDepthForPixelType(uint32_t type)
{
    if (const FourCCDepth* entry = findDepth(type))
        return entry->depth;
    vexoLog(0, "VexoVideoBuffer pixelDepthForPixelType: Can't find depth for pixel type '%4.4s'.\n", vexoCodeText(type).c_str());
    return 0;
}

int VexoVideoBuffer::componentStrideForPixelType(uint32_t type)
{
    if (const FourCCDepth* entry = findDepth(type))
        return entry->stride;
    vexoLog(0, "VexoVideoBuffer componentStrideForPixelType: Can't find stride for pixel type '%4.4s'.\n",
            vexoCodeText(type).c_str());
    return 0;
}

int32_t VexoVideoBuffer::rowBytesForWidth(int width, uint32_t type)
{
    const int64_t bytes = (int64_t(std::max(width, 0)) * componentStrideForPixelType(type) + 31) & ~int64_t(31);
    return bytes > INT32_MAX ? 0 : int32_t(bytes);
}

VexoImageDescription VexoVideoBuffer::imageDescriptionForPixelType(uint32_t type, int width, int height)
{
    VexoImageDescription d;
    d.cType = type;
    d.width = int16_t(width);
    d.height = int16_t(height);
    d.depth = int16_t(pixelDepthForPixelType(type));
    const int64_t size = rasterBytes(rowBytesForWidth(width, type), height);
    d.dataSize = size < 0 ? 0 : int32_t(size);
    d.clutID = -1;
    return d;
}

bool VexoVideoBuffer::isDVFormat(uint32_t type)
{
    return type == vexoFourCC("dvc ") || type == vexoFourCC("dvcp") || type == vexoFourCC("dvpp")
        || type == vexoFourCC("dv5n") || type == vexoFourCC("dv5p");
}

VexoPixelAspect VexoVideoBuffer::defaultPixelAspect(int width, int height)
{
    const bool sdWidth = width == 720 || width == 360;
    if (sdWidth && (height == 240 || height == 243 || height == 480 || height == 486))
        return { 640, 704 };
    if (sdWidth && (height == 288 || height == 576))
        return { 768, 702 };
    if (height == 360 && width == 480)
        return { 1280, 960 };
    if (height == 540 && width == 640)
        return { 1920, 1280 };
    if (height == 540 && width == 720)
        return { 1920, 1440 };
    if (height == 720 && width == 960)
        return { 1280, 960 };
    if (height == 1080 && width == 1280)
        return { 1920, 1280 };
    if (height == 1080 && width == 1440)
        return { 1920, 1440 };
    return { 1, 1 };
}

void VexoVideoBuffer::validateImageDescriptionExtensions(VexoImageDescription& d)
{
    const std::string type = vexoCodeText(d.cType);
    // 1. Field information.
    VexoFieldInfo field;
    if (d.fiel) {
        field = *d.fiel;
        vexoLog(1, "VexoVideoBuffer validateImageDescriptionExtensionsForHandle: field GetProperty %d, %d on format '%4.4s'.",
                field.count, field.detail, type.c_str());
    } else {
        vexoLog(1, "VexoVideoBuffer validateImageDescriptionExtensionsForHandle: Error %d from field GetProperty call on format '%4.4s'.",
                -2026, type.c_str());
        field.count = isInterlacedHeight(d.height) ? 2 : 1;
        field.detail = 0;
    }
    if (isDVFormat(d.cType))
        field.detail = 14;
    else if (d.height == 486)
        field.detail = 14;
    else if (field.detail == 0)
        field.detail = 9;
    d.fiel = field;

    // 2. Pixel aspect ratio.
    if (!d.pasp) {
        vexoLog(0, "VexoVideoBuffer validateImageDescriptionExtensionsForHandle: Error %d from pasp GetProperty call on format '%4.4s'.",
                -2026, type.c_str());
        d.pasp = defaultPixelAspect(d.width, d.height);
    }
    vexoLog(1, "VexoVideoBuffer validateImageDescriptionExtensionsForHandle: pasp %.6f (%d/%d) on format '%4.4s'.",
            double(float(d.pasp->hSpacing) / float(d.pasp->vSpacing ? d.pasp->vSpacing : 1)), int(d.pasp->hSpacing),
            int(d.pasp->vSpacing), type.c_str());

    // 3. Row bytes, except for DV, whose frames have no rows.
    if (isDVFormat(d.cType))
        return;
    d.rowb.reset();
    if (const int32_t rowBytes = rowBytesForWidth(d.width, d.cType))
        d.rowb = uint32_t(rowBytes);
}

VexoImageDescription& VexoVideoBuffer::imageDescriptionSetVideoFormat(VexoImageDescription& d, uint32_t format)
{
    if (d.cType == vexoFourCC("dvh6"))
        d.width = 1280;
    else if (d.cType == vexoFourCC("dvhp"))
        d.width = 960;
    else if (d.cType == vexoFourCC("dvh5"))
        d.width = 1440;
    validateImageDescriptionExtensions(d);
    d.cType = format;
    d.depth = int16_t(pixelDepthForPixelType(format));
    const int64_t size = rasterBytes(rowBytesForWidth(d.width, format), d.height);
    d.dataSize = size < 0 ? 0 : int32_t(size);
    return d;
}

VexoImageDescription& VexoVideoBuffer::imageDescriptionSetQuarterSize(VexoImageDescription& d)
{
    d.width = int16_t(d.width / 2);
    d.height = int16_t(d.height / 2);
    const int64_t size = rasterBytes(rowBytesForWidth(d.width, d.cType), d.height);
    d.dataSize = size < 0 ? 0 : int32_t(size);
    if (d.fiel && d.fiel->count > 1)
        d.fiel->count = 1;
    return d;
}

float VexoVideoBuffer::pixelAspectRatioForImageDescription(const VexoImageDescription& d)
{
    if (d.pasp && d.pasp->vSpacing != 0) {
        const float ratio = float(d.pasp->hSpacing) / float(d.pasp->vSpacing);
        vexoLog(2, "VexoVideoBuffer pixelAspectRatioForImageDescription: pasp %.6f (%d/%d).", double(ratio),
                int(d.pasp->hSpacing), int(d.pasp->vSpacing));
        return ratio;
    }
    const VexoPixelAspect aspect = defaultPixelAspect(d.width, d.height);
    return float(aspect.hSpacing) / float(aspect.vSpacing);
}

bool VexoVideoBuffer::firstFieldIsUpperForImageDescription(const VexoImageDescription& d)
{
    if (d.fiel)
        return d.fiel->detail != 14;
    vexoLog(0, "VexoVideoBuffer firstFieldIsUpperForImageDescription: Error %d from field GetProperty call on format '%4.4s'.",
            -2026, vexoCodeText(d.cType).c_str());
    return !(d.height == 480 || d.height == 486);
}

VexoRect VexoVideoBuffer::imageRectMaintainingPixelAspectRatio(const VexoRect& window, const VexoImageDescription& d)
{
    const float W = float(window.width());
    const float H = float(window.height());
    const float w = float(d.width);
    const float h = float(d.height);
    const float r = pixelAspectRatioForImageDescription(d);
    if (w <= 0 || h <= 0 || r <= 0)
        return { 0, 0, 0, 0 };
    const int f = int(std::floor(W / w * h / r));
    if (H >= float(f)) {
        const int top = (int(H) - f) / 2;
        return { 0, top, int(W), top + f };
    }
    const int g = int(std::floor(w * (H / h) * r));
    const int left = (int(W) - g) / 2;
    return { left, 0, left + g, int(H) };
}

const uint8_t* VexoVideoBuffer::gammaTable(std::array<uint8_t, 256>& table, int32_t fromGamma, int32_t toGamma)
{
    auto fill = [](uint8_t* out, int32_t from, int32_t to) {
        const float exponent = float(sameGamma(from)) / float(sameGamma(to));
        for (int i = 0; i < 256; ++i) {
            if (i < 16 || i > 235) {
                out[i] = uint8_t(i);
                continue;
            }
            const float v = std::pow(float(i - 16) / 219.0f, exponent) * 219.0f + 16.0f + 0.5f;
            out[i] = uint8_t(std::clamp(int(std::floor(v)), 0, 255));
        }
    };
    if (sameGamma(fromGamma) == kGamma22 && toGamma == kGamma18) {
        static std::array<uint8_t, 256> shared;
        static std::once_flag once;
        std::call_once(once, [&] { fill(shared.data(), kGamma22, kGamma18); });
        return shared.data();
    }
    fill(table.data(), fromGamma, toGamma);
    return table.data();
}

// ---- Creation ----

VexoVideoBuffer::Ptr VexoVideoBuffer::bufferForImageDescription(const VexoImageDescription& d)
{
    int32_t rowBytes = rowBytesForWidth(d.width, d.cType);
    if (rowBytes == 0)
        vexoLog(0, "VexoVideoBuffer bufferForImageDescription: rowBytes 0 for image description %dx%d %d-bits", d.width,
                d.height, d.depth);
    if (d.height > 0 && int64_t(rowBytes) * d.height < d.dataSize) {
        if (d.dataSize % d.height == 0) {
            const int32_t fromData = d.dataSize / d.height;
            if (d.cType == kTypeRaw)
                vexoLog(1, "VexoVideoBuffer bufferForImageDescription: overriding default rowBytes of %d to %d based on source image description dataSize of %d",
                        rowBytes, fromData, d.dataSize);
            else
                vexoLog(1, "VexoVideoBuffer bufferForImageDescription: WARNING! overriding default rowBytes of %d to %d based on source image description dataSize of %d even though this format's decompressor requires the default!",
                        rowBytes, fromData, d.dataSize);
            rowBytes = fromData;
        } else {
            vexoLog(1, "VexoVideoBuffer bufferForImageDescription: using default rowBytes of %d even though this changes source image description dataSize from %d since this doesn't divide evenly by height %d into new rowBytes.",
                    rowBytes, d.dataSize, d.height);
        }
    }
    return bufferForImageDescription(d, rowBytes);
}

VexoVideoBuffer::Ptr VexoVideoBuffer::bufferForImageDescription(const VexoImageDescription& d, int32_t rowBytes)
{
    const int rows = std::max<int>(d.height, 0) + (d.height == 576 ? 1 : 0);
    const int64_t size = rasterBytes(rowBytes, rows);
    if (size < 0) {
        vexoLog(0, "VexoVideoBuffer initBufferForImageDescription: Failed to allocate buffer of size %lld.",
                static_cast<long long>(int64_t(rowBytes) * d.height));
        return nullptr;
    }
    // One byte at least, so an empty raster still has an address of its own.
    auto* memory = static_cast<uint8_t*>(std::calloc(size_t(std::max<int64_t>(size, 1)), 1));
    if (!memory) {
        vexoLog(0, "VexoVideoBuffer initBufferForImageDescription: Failed to allocate buffer of size %d.",
                rowBytes * d.height);
        return nullptr;
    }
    if (d.cType == kType2vuy) {
        static const uint8_t black[4] = { 0x80, 0x10, 0x80, 0x10 };
        for (int64_t i = 0; i < size; ++i)
            memory[i] = black[i & 3];
    }
    // An upper-field-first 576-line picture starts one row in: the spare row above it lets a codec take
    // the picture one line lower.
    uint8_t* base = memory;
    if (d.height == 576 && firstFieldIsUpperForImageDescription(d))
        base += rowBytes;
    Ptr buffer(new (std::nothrow) VexoVideoBuffer);
    if (!buffer) {
        std::free(memory);
        vexoLog(0, "VexoVideoBuffer bufferForImageDescription: Failed to allocate VexoVideoBuffer.");
        return nullptr;
    }
    buffer->buffer_ = memory;
    if (!buffer->initWrapper(d, rowBytes, base))
        return nullptr;
    return buffer;
}

VexoVideoBuffer::Ptr VexoVideoBuffer::bufferWrapperForImageDescription(const VexoImageDescription& d, int32_t rowBytes,
                                                                       uint8_t* baseAddress)
{
    Ptr buffer(new (std::nothrow) VexoVideoBuffer);
    if (!buffer) {
        vexoLog(0, "VexoVideoBuffer bufferWrapperForImageDescription: Failed to allocate VexoVideoBuffer.");
        return nullptr;
    }
    if (!buffer->initWrapper(d, rowBytes, baseAddress))
        return nullptr;
    return buffer;
}

bool VexoVideoBuffer::initWrapper(const VexoImageDescription& d, int32_t rowBytes, uint8_t* baseAddress)
{
    description_ = d;
    const int64_t size = rasterBytes(rowBytes, std::max<int>(d.height, 0));
    if (size < 0 || !baseAddress) {
        vexoLog(0, "VexoVideoBuffer initBufferWrapperForImageDescription: Error %d from VimoNewGWorldFromPtr.", -50);
        return false;
    }
    description_.dataSize = int32_t(size);
    description_.rowb = uint32_t(rowBytes);
    baseAddress_ = baseAddress;
    rowBytes_ = rowBytes;
    gammaLevel_ = d.gama ? *d.gama : kGamma22;
    if (d.height >= 720)
        gammaLevel_ = kGammaVideo;
    if (d.width <= 0 || d.height <= 0 || d.depth < 9 || d.depth > 128)
        vexoLog(0, "VexoVideoBuffer initBufferWrapperForImageDescription: Bad image description values.  %dx%d %d-bits.",
                d.width, d.height, d.depth);
    return true;
}

VexoVideoBuffer::~VexoVideoBuffer()
{
    std::free(buffer_);
    std::free(compressedBuffer_);
}

// ---- Instance operations ----

uint32_t VexoVideoBuffer::pixelType() const { return description_.cType == kTypeRaw ? kTypeARGB : description_.cType; }

int32_t VexoVideoBuffer::dataSize() const
{
    const int32_t product = std::max<int>(height(), 0) * rowBytes_;
    if (description_.dataSize != product)
        vexoLog(0, "VexoVideoBuffer dataSize: imageDescription dataSize %d does not match height %d * rowBytes %d == %d",
                description_.dataSize, height(), rowBytes_, product);
    return product;
}

void VexoVideoBuffer::useRemove()
{
    int32_t count = useCount_.load();
    do {
        if (count <= 0) {
            vexoLog(0, "VexoVideoBuffer useRemove: attempted to set count below zero!");
            return;
        }
    } while (!useCount_.compare_exchange_weak(count, count - 1));
}

void VexoVideoBuffer::setCompressedBufferSize(int32_t size, uint32_t format)
{
    compressedFormat_ = format;
    if (size != compressedBufferSize_) {
        if (size <= 0) {
            std::free(compressedBuffer_);
            compressedBuffer_ = nullptr;
            compressedBufferSize_ = 0;
        } else if (void* grown = std::realloc(compressedBuffer_, size_t(size))) {
            compressedBuffer_ = static_cast<uint8_t*>(grown);
            compressedBufferSize_ = size;
        } else {
            vexoLog(0, "VexoVideoBuffer setCompressedBufferSize: could not allocate buffer of size %d.", size);
        }
    }
    if (!compressedBuffer_) {
        compressedBufferSize_ = 0;
        compressedFormat_ = 0;
    }
}

void VexoVideoBuffer::scaleBufferToWidth(int width, int height)
{
    if (pixelType() != kType2vuy) {
        vexoLog(0, "VexoVideoBuffer scaleBufferToWidth: Can only scale '2vuy' buffers.  Existing buffer is '%4.4s'",
                vexoCodeText(pixelType()).c_str());
        return;
    }
    if (!scaledBuffer_ || scaledBuffer_->width() != width || scaledBuffer_->height() != height) {
        scaledBuffer_.reset();
        VexoImageDescription d = description_;
        d.width = int16_t(width);
        d.height = int16_t(height);
        d.dataSize = 0;
        d.rowb.reset();
        scaledBuffer_ = bufferForImageDescription(d);
        scaledBufferValid_ = false;
    }
    if (!scaledBuffer_ || scaledBuffer_->width() != width || scaledBuffer_->height() != height)
        return;
    if (!Platform::scaleTwoVUY(baseAddress_, rowBytes_, this->width(), this->height(), scaledBuffer_->baseAddress_,
                               scaledBuffer_->rowBytes_, width, height)) {
        vexoLog(0, "VexoVideoBuffer scaleBufferToWidth: scale error %d.", -50);
        return;
    }
    scaledBufferValid_ = true;
}

void VexoVideoBuffer::copyRows(const VexoVideoBuffer& source, int firstRow, int rowCount)
{
    const size_t bytes = size_t(std::max(std::min(rowBytes_, source.rowBytes_), 0));
    for (int i = 0; i < rowCount; ++i) {
        const int row = firstRow + 2 * i;
        std::memcpy(baseAddress_ + size_t(row) * rowBytes_, source.baseAddress_ + size_t(row) * source.rowBytes_, bytes);
    }
    gammaLevel_ = source.gammaLevel_;
}

static void warnIfDifferent(const VexoVideoBuffer& a, const VexoVideoBuffer& b)
{
    if (a.pixelType() != b.pixelType() || a.pixelDepth() != b.pixelDepth())
        vexoLog(0, "VexoVideoBuffer copyFromBuffer: source buffer depth or type doesn't match destination buffer!");
}

void VexoVideoBuffer::copyFromBuffer(const VexoVideoBuffer& source)
{
    warnIfDifferent(*this, source);
    const int rows = std::max(std::min(height(), source.height()), 0);
    if (rowBytes_ == source.rowBytes_) {
        std::memcpy(baseAddress_, source.baseAddress_, size_t(rows) * size_t(std::max(rowBytes_, 0)));
        gammaLevel_ = source.gammaLevel_;
        return;
    }
    const size_t bytes = size_t(std::max(std::min(rowBytes_, source.rowBytes_), 0));
    for (int row = 0; row < rows; ++row)
        std::memcpy(baseAddress_ + size_t(row) * rowBytes_, source.baseAddress_ + size_t(row) * source.rowBytes_, bytes);
    gammaLevel_ = source.gammaLevel_;
}

void VexoVideoBuffer::copyUpperFieldFromBuffer(const VexoVideoBuffer& source)
{
    warnIfDifferent(*this, source);
    copyRows(source, 0, (std::max(std::min(height(), source.height()), 0) + 1) / 2);
}

void VexoVideoBuffer::copyLowerFieldFromBuffer(const VexoVideoBuffer& source)
{
    warnIfDifferent(*this, source);
    copyRows(source, 1, std::max(std::min(height(), source.height()), 0) / 2);
}

void VexoVideoBuffer::copyField1FromBuffer(const VexoVideoBuffer& source)
{
    if (firstFieldIsUpperForImageDescription(description_))
        copyUpperFieldFromBuffer(source);
    else
        copyLowerFieldFromBuffer(source);
}

void VexoVideoBuffer::copyField2FromBuffer(const VexoVideoBuffer& source)
{
    if (firstFieldIsUpperForImageDescription(description_))
        copyLowerFieldFromBuffer(source);
    else
        copyUpperFieldFromBuffer(source);
}

bool VexoVideoBuffer::canHaveFields() const { return isInterlacedHeight(height()); }

bool VexoVideoBuffer::hasFields() const
{
    if (!canHaveFields())
        return false;
    if (description_.fiel && description_.fiel->count == 1) {
        vexoLog(2, "VexoVideoBuffer hasFields: (%dx%d) buffer is progressive scan.", width(), height());
        return false;
    }
    return true;
}

void VexoVideoBuffer::convertToGamma(int32_t level)
{
    if (pixelType() != kType2vuy) {
        vexoLog(0, "VexoVideoBuffer convertToGamma: Pixel type '%4.4s' unsupported.", vexoCodeText(pixelType()).c_str());
        return;
    }
    if (sameGamma(gammaLevel_) == sameGamma(level))
        return;
    std::array<uint8_t, 256> own;
    const uint8_t* table = gammaTable(own, gammaLevel_, level);
    const size_t bytes = size_t(std::max(height(), 0)) * size_t(std::max(rowBytes_, 0));
    for (size_t i = 1; i < bytes; i += 2)
        baseAddress_[i] = table[baseAddress_[i]];
    gammaLevel_ = level;
}

void VexoVideoBuffer::convertToGamma(int32_t level, const VexoVideoBuffer& source)
{
    if (pixelType() != kType2vuy || height() != source.height() || rowBytes_ != source.rowBytes_
        || pixelType() != source.pixelType()) {
        vexoLog(0, "VexoVideoBuffer convertToGamma: Target and source buffers must match.  height %d vs. %d, rowBytes %d vs. %d, pixelType '%4.4s' vs. '%4.4s'.",
                height(), source.height(), rowBytes_, source.rowBytes_, vexoCodeText(pixelType()).c_str(),
                vexoCodeText(source.pixelType()).c_str());
        return;
    }
    if (sameGamma(source.gammaLevel_) == sameGamma(level)) {
        copyFromBuffer(source);
        return;
    }
    std::array<uint8_t, 256> own;
    const uint8_t* table = gammaTable(own, source.gammaLevel_, level);
    const size_t bytes = size_t(std::max(height(), 0)) * size_t(std::max(rowBytes_, 0));
    for (size_t i = 0; i < bytes; ++i)
        baseAddress_[i] = (i & 1) ? table[source.baseAddress_[i]] : source.baseAddress_[i];
    gammaLevel_ = level;
}
