// Image services: reference-counted frames over pixels that are the caller's or the engine's own, bitmap
// references that hold a frame, and the pixel maps that describe them. A frame's seed moves exactly when
// its pixels change, so a consumer uploads only what is new.
#include "ZephronInternal.h"

#include <atomic>
#include <cstdlib>

struct ZFrame {
    std::atomic<int> references {1};
    void* owned = nullptr;
    ZPixelMap map {};
};

struct ZBitmapRef {
    ZFrame* frame = nullptr;
};

namespace {

ZephronInternal::LiveSet& liveImages()
{
    static ZephronInternal::LiveSet s;
    return s;
}

bool isLive(const void* object)
{
    return liveImages().contains(object);
}

void setLive(const void* object, bool live)
{
    if (live)
        liveImages().insert(object);
    else
        liveImages().erase(object);
}

// Seeds are engine-wide, so two frames never share one and a repointed frame never repeats an old seed.
std::atomic<uint32_t> gNextSeed {1};

uint32_t nextSeed()
{
    uint32_t seed = gNextSeed.fetch_add(1);
    return seed ? seed : gNextSeed.fetch_add(1);
}

ZFrame* newFrame(const void* pixels, void* owned, int32_t rowBytes, int32_t width, int32_t height, int32_t format,
                 int32_t alphaKind)
{
    auto* frame = new ZFrame;
    frame->owned = owned;
    frame->map = {pixels, rowBytes, width, height, format, nextSeed(), 0, 0, alphaKind};
    setLive(frame, true);
    return frame;
}

void acquireFrame(ZFrame* frame)
{
    if (isLive(frame))
        frame->references.fetch_add(1);
}

void releaseFrame(ZFrame* frame)
{
    if (!isLive(frame) || frame->references.fetch_sub(1) != 1)
        return;
    setLive(frame, false);
    std::free(frame->owned);
    delete frame;
}

ZBitmapRef* initBitmapRef(ZFrame* frame)
{
    if (!isLive(frame))
        return nullptr;
    acquireFrame(frame);
    auto* ref = new ZBitmapRef {frame};
    setLive(ref, true);
    return ref;
}

void releaseBitmapRef(ZBitmapRef** ref)
{
    if (!ref || !isLive(*ref))
        return;
    setLive(*ref, false);
    releaseFrame((*ref)->frame);
    delete *ref;
    *ref = nullptr;
}

const ZPixelMap* framePixelMap(ZFrame* frame)
{
    return isLive(frame) ? &frame->map : nullptr;
}

ZPixelMap* writablePixelMap(ZFrame* frame)
{
    if (!isLive(frame))
        return nullptr;
    frame->map.seed = nextSeed();
    return &frame->map;
}

uint32_t seedOf(const ZPixelMap* map)
{
    return map ? map->seed : 0;
}

ZBool isByteSwapped(const ZPixelMap* map)
{
    return map ? map->byteSwapped : 0;
}

int32_t alphaKindOf(const ZPixelMap* map)
{
    return map ? map->alphaKind : kZAlphaNone;
}

const ZPixelMap* bitmapRefPixelMap(ZBitmapRef* ref)
{
    return isLive(ref) ? framePixelMap(ref->frame) : nullptr;
}

int32_t bytesPerPixel(int32_t format)
{
    return format == kZPixelARGB32 ? 4 : format == kZPixelMask8 ? 1 : 2;
}

const ZImageServicesAPI kImageServices = {
    {Z_CODE('s', 'a', 'p', 'i'), Z_CODE('b', 'm', 's', 'v'), 5, 1},
    initBitmapRef,
    releaseBitmapRef,
    nullptr,
    nullptr,
    acquireFrame,
    releaseFrame,
    framePixelMap,
    writablePixelMap,
    nullptr,
    seedOf,
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    isByteSwapped,
    alphaKindOf,
    nullptr,
    bitmapRefPixelMap,
};

} // namespace

extern "C" {

ZFrame* ZFrame_NewWithPixels(const void* pixels, int32_t rowBytes, int32_t width, int32_t height, int32_t format,
                             int32_t alphaKind)
{
    if (!pixels || width <= 0 || height <= 0 || rowBytes < width * bytesPerPixel(format))
        return nullptr;
    return newFrame(pixels, nullptr, rowBytes, width, height, format, alphaKind);
}

ZFrame* ZFrame_NewOwned(int32_t width, int32_t height, int32_t format, int32_t alphaKind)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    // Rows rounded up to 16 bytes, zero-filled.
    const int32_t rowBytes = (width * bytesPerPixel(format) + 15) & ~15;
    void* pixels = std::calloc(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 1);
    if (!pixels)
        return nullptr;
    return newFrame(pixels, pixels, rowBytes, width, height, format, alphaKind);
}

void ZFrame_Changed(ZFrame* frame)
{
    writablePixelMap(frame);
}

const ZImageServicesAPI* ZephronImageServices(void)
{
    return &kImageServices;
}

} // extern "C"
