// The layer factory: plain functions that build one layer of a layer-engine stack for one kind of
// content, and hand out module handles of a built layer by tag. For the kinds not read from a patch file
// the factory puts the engine modules into the layer's group, tags and wires them; for patch-based
// layers it fills the modules the patch holds.
//
// Tags: "vout" the video output, "mdia" the picture, file, YUV or generator module, "mask" the mask
// importer, "alfa" an alpha module (only from a patch), "text" the text generator, "rcon" a patch's
// content control.
//
// Every builder answers the new layer (the caller's: SXLayer_Delete) or null. A builder holds the
// stack's lock for the whole build; when a module, terminal, wire or the group's restart fails, the
// half-built layer is deleted and null is answered. Pixel buffers handed to a layer stay the caller's
// and must outlive it.
#pragma once

#include "Stratel.h"

#include <QColor>

#include <cstdint>

class QUrl;
struct _StreamConfig;

// The pixel data of a layer's texture.
enum _ELayerTextureFormat : int32_t {
    kLayerTextureFormatUnknown = 0,
    kLayerTextureFormatRGB24 = 1,
    kLayerTextureFormatARGB32 = 2,
    kLayerTextureFormatCompositeBitmap = 3,
    kLayerTextureFormatYUVS = 4,
    kLayerTextureFormat2VUY = 5,
};

// An empty layer (no patch, no modules).
SXOpaqueLayer CreateSelectionLayer(SXOpaqueStack stack, int32_t index, SXRect rect);
// An empty layer that carries the colour as its constant colour.
SXOpaqueLayer CreateColorLayer(SXOpaqueStack stack, int32_t index, SXRect rect, const QColor& color);
SXOpaqueLayer CreatePatchBasedLayer(SXOpaqueStack stack, int32_t index, SXRect rect, const QUrl* patchURL);
// Video output and TV-safe generator.
SXOpaqueLayer CreateTVSafeLayer(SXOpaqueStack stack, int32_t index, SXRect rect);
// Video output and text generator; the group is left stopped.
SXOpaqueLayer CreateTextLayer(SXOpaqueStack stack, int32_t index, SXRect rect);
// A picture from 32-bit pixels in memory.
SXOpaqueLayer CreateMemoryLayer(SXOpaqueStack stack, int32_t index, SXRect rect, int32_t width, int32_t height,
                                int32_t rowBytes, const void* pixels, const QUrl* patchURL);
SXOpaqueLayer CreateFileLayer(SXOpaqueStack stack, int32_t index, SXRect rect, const QUrl* mediaFile,
                              const QUrl* patchURL);
// Frames a decoder streams into a 4:2:2 buffer (with a patch: the buffer as one picture).
SXOpaqueLayer CreateStreamingMediaLayer(SXOpaqueStack stack, int32_t index, SXRect rect, int32_t width,
                                        int32_t height, int32_t rowBytes, const void* pixels,
                                        SXYUVPixelFormat yuvFormat, const QUrl* patchURL);

// Module handles of a layer (the caller's: SXModule_Delete), null when the group has no such tag.
SXOpaqueModule GetLayerOutputModule(SXOpaqueLayer layer);
SXOpaqueModule GetImageLayerModule(SXOpaqueLayer layer);
SXOpaqueModule GetSelectionLayerModule(SXOpaqueLayer layer);
SXOpaqueModule GetMaskLayerModule(SXOpaqueLayer layer);
SXOpaqueModule GetAlphaLayerModule(SXOpaqueLayer layer);
SXOpaqueModule GetTextLayerModule(SXOpaqueLayer layer);

namespace qav::composition::rendering {

// Inserts a picture from memory into a media module (the handle is not owned).
class ZephronMediaImporterHelper {
public:
    explicit ZephronMediaImporterHelper(SXOpaqueModule module) : m_module(module) {}
    bool insertFromImage(int32_t width, int32_t height, int32_t rowBytes, const void* pixels,
                         bool nonNativeEndianness);

private:
    SXOpaqueModule m_module;
};

// The YUV importer's byte order for a texture format.
class ZephronPixelFormat {
public:
    // True exactly for "yuvs" (pass it as the importer's SXYUVPixelFormat: 1 "yuvs", 0 "2vuy").
    static bool decode(int32_t textureFormat) { return textureFormat == kLayerTextureFormatYUVS; }
};

} // namespace qav::composition::rendering

class QAVStreamConfigReader {
public:
    // 24 → RGB, 32 → ARGB, "2vuy", "yuvs"; anything else unknown.
    static _ELayerTextureFormat textureFormat(const _StreamConfig& config);
};
