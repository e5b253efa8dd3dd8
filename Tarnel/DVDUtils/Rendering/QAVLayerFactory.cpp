#include "QAVLayerFactory.h"

#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"

#include "SXStackLock.h"
#include "Zephron/ZephronSDK.h"

#include <QUrl>
#include <QVariant>

namespace {

constexpr ZCode code(const char (&text)[5])
{
    return Z_CODE(text[0], text[1], text[2], text[3]);
}

constexpr ZCode kVideoOutputCategory = code("tawv");
constexpr ZCode kVideoOutput = 0x766F0001;
constexpr ZCode kStreamingVideoOutput = 0x61720100;
constexpr ZCode kImageInput = 0x696D0000;
constexpr ZCode kAlphaInput = 0x616C0000;
// Signature 0: a module's first output.
constexpr ZCode kFirstOutput = 0;

// One layer being built: the stack's lock for the whole build, the group stopped while modules go in
// and started again after when it was performing. A step that fails marks the build failed; finishing
// a failed build deletes the layer.
class LayerBuild {
public:
    LayerBuild(SXOpaqueStack stack, int32_t index, SXRect rect, const QUrl* patchURL, bool stopAlways = false)
        : m_lock(stack)
    {
        m_layer = SXLayer_Create(stack, rect, patchURL, index);
        if (!m_layer)
            return;
        m_group = SXLayer_GetGroupHandle(m_layer);
        if (!m_group) {
            m_failed = true;
            return;
        }
        m_wasPerforming = Group_IsPerforming(m_group, nullptr) != 0;
        if (m_wasPerforming || stopAlways)
            Group_PerformStop(m_group, nullptr);
    }
    LayerBuild(const LayerBuild&) = delete;
    LayerBuild& operator=(const LayerBuild&) = delete;

    bool building() const { return m_layer && !m_failed; }
    SXOpaqueLayer layer() const { return m_layer; }

    ZModule* addModule(ZCode category, ZCode identifier)
    {
        if (!building())
            return nullptr;
        ZModule* module = Group_NewModule(m_group, nullptr, category, identifier);
        m_failed = m_failed || !module;
        return module;
    }

    void tag(ZModule* module, const char* tag)
    {
        if (building())
            Module_SetTag(module, nullptr, tag);
    }

    ZTerminal* terminal(ZModule* module, ZCode signature)
    {
        if (!building())
            return nullptr;
        ZTerminal* terminal = Module_GetTerminalBySignature(module, nullptr, signature);
        m_failed = m_failed || !terminal;
        return terminal;
    }

    // An image wire from the source's output to the input.
    void wire(ZModule* source, ZCode output, ZTerminal* input)
    {
        ZTerminal* from = terminal(source, output);
        if (!building())
            return;
        ZWire* wire = Group_NewWire(m_group, nullptr, "imag");
        m_failed = !wire || !Wire_Connect(wire, nullptr, from) || !Wire_Connect(wire, nullptr, input);
    }

    SXOpaqueLayer finish()
    {
        if (!m_layer)
            return nullptr;
        if (!m_failed && m_wasPerforming && !Group_PerformStart(m_group, nullptr))
            m_failed = true;
        if (m_failed) {
            SXLayer_Delete(m_layer);
            return nullptr;
        }
        return m_layer;
    }

private:
    Stratel::SXStackLock m_lock;
    SXOpaqueLayer m_layer = nullptr;
    ZGroup* m_group = nullptr;
    bool m_wasPerforming = false;
    bool m_failed = false;
};

// Runs body with a handle on the module of that tag, when the group has one.
template <typename Body>
void withModule(SXOpaqueLayer layer, const char (&tag)[5], Body body)
{
    if (SXOpaqueModule module = SXModule_Create(layer, code(tag))) {
        body(module);
        SXModule_Delete(module);
    }
}

enum class SourceKind { memory, file, streaming };

struct Source {
    SourceKind kind;
    int32_t width = 0, height = 0, rowBytes = 0;
    const void* pixels = nullptr;
    const QUrl* mediaFile = nullptr;
    SXYUVPixelFormat yuvFormat = 0;
};

void insertPicture(SXOpaqueModule module, const Source& source)
{
    qav::composition::rendering::ZephronMediaImporterHelper(module).insertFromImage(
        source.width, source.height, source.rowBytes, source.pixels, true);
}

// The memory, file and streaming layers: without a patch the factory's own modules, wired and filled;
// with one the patch's media and content-control modules filled.
SXOpaqueLayer createSourceLayer(SXOpaqueStack stack, int32_t index, SXRect rect, const QUrl* patchURL,
                                const Source& source)
{
    LayerBuild build(stack, index, rect, patchURL);
    if (!build.building())
        return build.finish();
    SXOpaqueLayer layer = build.layer();
    if (patchURL) {
        withModule(layer, "mdia", [&](SXOpaqueModule media) {
            SXModule_Media_RemoveMedia(media, 0);
            if (source.kind == SourceKind::file)
                SXModule_Media_InsertMediaFromFile(media, -1, source.mediaFile);
            else
                insertPicture(media, source);
        });
        withModule(layer, "rcon", [&](SXOpaqueModule control) {
            const QString key = source.kind == SourceKind::memory ? QStringLiteral("ContentVisible") : QStringLiteral("son");
            const QVariant on(true);
            SXModule_SetParameter(control, &key, &on);
        });
        return build.finish();
    }

    const bool streaming = source.kind == SourceKind::streaming;
    ZModule* output = build.addModule(kVideoOutputCategory, streaming ? kStreamingVideoOutput : kVideoOutput);
    ZModule* media = streaming ? build.addModule(code("tamp"), code("tamp")) : build.addModule(code("gvmm"), code("imfi"));
    ZModule* mask = build.addModule(code("gvmm"), code("imfi"));
    build.tag(media, "mdia");
    build.tag(output, "vout");
    build.tag(mask, "mask");
    build.wire(media, streaming ? code("imgo") : kFirstOutput, build.terminal(output, kImageInput));
    build.wire(mask, kFirstOutput, build.terminal(output, kAlphaInput));
    if (!build.building())
        return build.finish();

    withModule(layer, "mdia", [&](SXOpaqueModule module) {
        switch (source.kind) {
        case SourceKind::memory: insertPicture(module, source); break;
        case SourceKind::file:
            SXModule_Media_RemoveMedia(module, 0);
            SXModule_Media_InsertMediaFromFile(module, -1, source.mediaFile);
            break;
        case SourceKind::streaming:
            SXModule_YUVImporter_SetYUVFrameBuffer(module, source.pixels, source.width, source.height, source.rowBytes,
                                                   source.yuvFormat);
            break;
        }
    });
    withModule(layer, "vout", [](SXOpaqueModule module) { SXModule_VideoOutput_SetLayerAlphaMode(module, 0, 1, 0, 0); });
    return build.finish();
}

// A video output fed by one generator module.
SXOpaqueLayer createGeneratorLayer(SXOpaqueStack stack, int32_t index, SXRect rect, ZCode category,
                                   ZCode identifier, const char* tag, ZCode output, bool stopAlways)
{
    LayerBuild build(stack, index, rect, nullptr, stopAlways);
    ZModule* videoOutput = build.addModule(kVideoOutputCategory, kVideoOutput);
    ZTerminal* imageInput = build.terminal(videoOutput, kImageInput);
    ZModule* generator = build.addModule(category, identifier);
    build.tag(generator, tag);
    build.tag(videoOutput, "vout");
    build.wire(generator, output, imageInput);
    return build.finish();
}

} // namespace

SXOpaqueLayer CreateSelectionLayer(SXOpaqueStack stack, int32_t index, SXRect rect)
{
    return SXLayer_Create(stack, rect, nullptr, index);
}

SXOpaqueLayer CreateColorLayer(SXOpaqueStack stack, int32_t index, SXRect rect, const QColor& color)
{
    SXOpaqueLayer layer = SXLayer_Create(stack, rect, nullptr, index);
    if (layer && color.isValid()) {
        const QColor rgb = color.toRgb();
        SXLayer_SetConstantColor(layer, float(rgb.alphaF()), float(rgb.redF()), float(rgb.greenF()), float(rgb.blueF()));
    }
    return layer;
}

SXOpaqueLayer CreatePatchBasedLayer(SXOpaqueStack stack, int32_t index, SXRect rect, const QUrl* patchURL)
{
    return SXLayer_Create(stack, rect, patchURL, index);
}

SXOpaqueLayer CreateTVSafeLayer(SXOpaqueStack stack, int32_t index, SXRect rect)
{
    return createGeneratorLayer(stack, index, rect, code("tadv"), code("tvsf"), "mdia", code("iout"), false);
}

SXOpaqueLayer CreateTextLayer(SXOpaqueStack stack, int32_t index, SXRect rect)
{
    return createGeneratorLayer(stack, index, rect, code("tati"), code("tati"), "text", code("imgo"), true);
}

SXOpaqueLayer CreateMemoryLayer(SXOpaqueStack stack, int32_t index, SXRect rect, int32_t width, int32_t height,
                                int32_t rowBytes, const void* pixels, const QUrl* patchURL)
{
    Source source{SourceKind::memory};
    source.width = width;
    source.height = height;
    source.rowBytes = rowBytes;
    source.pixels = pixels;
    return createSourceLayer(stack, index, rect, patchURL, source);
}

SXOpaqueLayer CreateFileLayer(SXOpaqueStack stack, int32_t index, SXRect rect, const QUrl* mediaFile,
                              const QUrl* patchURL)
{
    Source source{SourceKind::file};
    source.mediaFile = mediaFile;
    return createSourceLayer(stack, index, rect, patchURL, source);
}

SXOpaqueLayer CreateStreamingMediaLayer(SXOpaqueStack stack, int32_t index, SXRect rect, int32_t width,
                                        int32_t height, int32_t rowBytes, const void* pixels,
                                        SXYUVPixelFormat yuvFormat, const QUrl* patchURL)
{
    Source source{SourceKind::streaming};
    source.width = width;
    source.height = height;
    source.rowBytes = rowBytes;
    source.pixels = pixels;
    source.yuvFormat = yuvFormat;
    return createSourceLayer(stack, index, rect, patchURL, source);
}

SXOpaqueModule GetLayerOutputModule(SXOpaqueLayer layer) { return SXModule_Create(layer, code("vout")); }
SXOpaqueModule GetImageLayerModule(SXOpaqueLayer layer) { return SXModule_Create(layer, code("mdia")); }
SXOpaqueModule GetSelectionLayerModule(SXOpaqueLayer layer) { return SXModule_Create(layer, code("mdia")); }
SXOpaqueModule GetMaskLayerModule(SXOpaqueLayer layer) { return SXModule_Create(layer, code("mask")); }
SXOpaqueModule GetAlphaLayerModule(SXOpaqueLayer layer) { return SXModule_Create(layer, code("alfa")); }
SXOpaqueModule GetTextLayerModule(SXOpaqueLayer layer) { return SXModule_Create(layer, code("text")); }

namespace qav::composition::rendering {

bool ZephronMediaImporterHelper::insertFromImage(int32_t width, int32_t height, int32_t rowBytes, const void* pixels,
                                                 bool nonNativeEndianness)
{
    return SXModule_Media_InsertMediaFromImage(m_module, -1, width, height, rowBytes, pixels, 1.0f,
                                               nonNativeEndianness ? 1 : 0) != 0;
}

} // namespace qav::composition::rendering

_ELayerTextureFormat QAVStreamConfigReader::textureFormat(const _StreamConfig& config)
{
    switch (uint32_t(config.pixelFormat)) {
    case 24: return kLayerTextureFormatRGB24;
    case 32: return kLayerTextureFormatARGB32;
    case code("2vuy"): return kLayerTextureFormat2VUY;
    case code("yuvs"): return kLayerTextureFormatYUVS;
    default: return kLayerTextureFormatUnknown;
    }
}
