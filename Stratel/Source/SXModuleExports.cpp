// The module family: parameters, text, native text, sound, YUV import, media and the video output.
#include "SXExport.h"

#include <QUrl>
#include <QVariant>

namespace {

using Stratel::asNumber;
using Stratel::exportCall;
using Stratel::format;
using Stratel::plainText;
using Stratel::truth;

SXModule* in(SXOpaqueModule handle)
{
    return Stratel::importModule(handle);
}


// A video-output operation with the instance word last; nothing when the module has no video output.
template <typename Operation, typename... Args>
void videoOutput(SXModule* module, Operation ZModuleVideoOutputAPI::*operation, Args... args)
{
    ZModuleVideoOutputAPI* api = module->VideoOutput();
    if (api && api->*operation)
        (api->*operation)(args..., api->instance);
}

template <typename Result, typename Operation, typename... Args>
Result videoOutputAnswer(SXModule* module, Result fallback, Operation ZModuleVideoOutputAPI::*operation,
                         Args... args)
{
    ZModuleVideoOutputAPI* api = module->VideoOutput();
    if (!api || !(api->*operation))
        return fallback;
    return (api->*operation)(args..., api->instance);
}

// The object dump of a parameter key or value, after the call's own line.
void dump(const QVariant& value)
{
    QString text;
    QDebug(&text).noquote() << value;
    Stratel::writeRaw(text.trimmed().toStdString() + "\n");
}

} // namespace

extern "C" {

SXOpaqueModule SXModule_Create(SXOpaqueLayer layerHandle, SXModuleTag tag)
{
    SXLayer* layer = Stratel::importLayer(layerHandle);
    if (gZephronLogNormal)
        Stratel::logLine(format("SXModule_Create from tag %c%c%c%c in layer %p", static_cast<char>(tag >> 24),
                                static_cast<char>(tag >> 16), static_cast<char>(tag >> 8), static_cast<char>(tag),
                                static_cast<void*>(layerHandle)),
                         layer);
    SXOpaqueModule result = nullptr;
    if (layer) {
        SXMutexAutoLocker lock(*layer->GetStack());
        result = Stratel::exportModule(SXModule::Create(layer, tag));
    }
    if (gZephronLogNormal)
        Stratel::writeRaw(format("Stratel: result is %p\n", static_cast<void*>(result)));
    return result;
}

void SXModule_Delete(SXOpaqueModule module)
{
    exportCall(in(module), [&] { return format("SXModule_Delete %p", static_cast<void*>(module)); },
               [](SXModule* m) { delete m; });
}

void SXModule_SetName(SXOpaqueModule module, const QString* name)
{
    exportCall(in(module), [&] { return format("SXModule_SetName module %p", static_cast<void*>(module)); },
               [&](SXModule* m) { m->SetName(name); });
}

void SXModule_SetUserPtr(SXOpaqueModule module, void* word)
{
    exportCall(in(module), [&] { return format("SXModule_SetUserPtr to %p module %p", word, static_cast<void*>(module)); },
               [&](SXModule* m) { m->SetUserPtr(word); });
}

void* SXModule_GetUserPtr(SXOpaqueModule module)
{
    return exportCall(in(module), plainText("SXModule_GetUserPtr"), static_cast<void*>(nullptr),
                      [](SXModule* m) { return m->GetUserPtr(); });
}

void SXModule_SetParameter(SXOpaqueModule module, const QString* key, const QVariant* value)
{
    exportCall(in(module), plainText("SXModule_SetParameter"), [&](SXModule* m) {
        if (gZephronLogNormal) {
            dump(key ? QVariant(*key) : QVariant());
            dump(value ? *value : QVariant());
        }
        m->SetParameter(key, value);
    });
}

QVariant* SXModule_CopyParameter(SXOpaqueModule module, const QString* key)
{
    return exportCall(in(module), plainText("SXModule_GetParameter"), static_cast<QVariant*>(nullptr),
                      [&](SXModule* m) {
                          if (gZephronLogNormal)
                              dump(key ? QVariant(*key) : QVariant());
                          return m->CopyParameter(key);
                      });
}

uint8_t SXModule_Text_AssignText(SXOpaqueModule module, const QString* text)
{
    return exportCall(in(module), [&] { return format("SXModule_Text_AssignText to %ld", asNumber(text)); },
                      uint8_t(0), [&](SXModule* m) { return truth(m->Text_AssignText(text)); });
}

QString* SXModule_Text_CreateCopyText(SXOpaqueModule module)
{
    return exportCall(in(module), plainText("SXModule_Text_CreateCopyText"), static_cast<QString*>(nullptr),
                      [](SXModule* m) { return m->Text_CreateCopyText(); });
}

void SXModule_Text_SetSelection(SXOpaqueModule module, SXRange range)
{
    exportCall(in(module), [&] { return format("SXModule_Text_SetSelection to %d %d", range.location, range.length); },
               [&](SXModule* m) { m->Text_SetSelection(range); });
}

uint8_t SXModule_Text_SetFont(SXOpaqueModule module, const QString* fontName)
{
    return exportCall(in(module), [&] { return format("SXModule_Text_SetFont to %ld", asNumber(fontName)); },
                      uint8_t(0), [&](SXModule* m) { return truth(m->Text_SetFont(fontName)); });
}

void SXModule_Text_SetStyle(SXOpaqueModule module, SXTextStyle style)
{
    exportCall(in(module), [&] { return format("SXModule_Text_SetStyle to %d", style); },
               [&](SXModule* m) { m->Text_SetStyle(style); });
}

void SXModule_Text_SetTextColor(SXOpaqueModule module, uint32_t color)
{
    exportCall(in(module), [&] { return format("SXModule_Text_SetTextColor to %d", static_cast<int>(color)); },
               [&](SXModule* m) { m->Text_SetTextColor(color); });
}

void SXModule_Text_SetBackgroundColor(SXOpaqueModule module, uint32_t color)
{
    exportCall(in(module), [&] { return format("SXModule_Text_SetBackgroundColor to %d", static_cast<int>(color)); },
               [&](SXModule* m) { m->Text_SetBackgroundColor(color); });
}

void SXModule_Text_SetSizeFactor(SXOpaqueModule module, float factor)
{
    exportCall(in(module), [&] { return format("SXModule_Text_SetSizeFactor to %f", factor); },
               [&](SXModule* m) { m->Text_SetSizeFactor(factor); });
}

void SXModule_Text_SetAlignment(SXOpaqueModule module, SXTextHorizontalAlignment alignment)
{
    exportCall(in(module), [&] { return format("SXModule_Text_SetAlignment to %d", alignment); },
               [&](SXModule* m) { m->Text_SetAlignment(alignment); });
}

void SXModule_Text_SetWrapping(SXOpaqueModule module, uint8_t flag)
{
    exportCall(in(module), [&] { return format("SXModule_Text_SetWrapping to %d", flag); },
               [&](SXModule* m) { m->Text_SetWrapping(flag != 0); });
}

uint8_t SXModule_KorrelText_SetText(SXOpaqueModule module, const QTextDocument* text)
{
    return exportCall(in(module), [&] { return format("SXModule_KorrelText_SetText to %ld", asNumber(text)); },
                      uint8_t(0), [&](SXModule* m) { return truth(m->KorrelText_SetText(text)); });
}

void SXModule_KorrelText_SetBackgroundColor(SXOpaqueModule module, uint32_t color)
{
    exportCall(in(module),
               [&] { return format("SXModule_KorrelText_SetBackgroundColor to %d", static_cast<int>(color)); },
               [&](SXModule* m) { m->KorrelText_SetBackgroundColor(color); });
}

void SXModule_KorrelText_SetShadow(SXOpaqueModule module, const QString* shadow)
{
    exportCall(in(module), [&] { return format("SXModule_KorrelText_SetShadow to %ld", asNumber(shadow)); },
               [&](SXModule* m) { m->KorrelText_SetShadow(shadow); });
}

void SXModule_KorrelText_SetStandardSize(SXOpaqueModule module, float width, float height)
{
    exportCall(in(module), [&] { return format("SXModule_KorrelText_SetStandardSize to %f %f", width, height); },
               [&](SXModule* m) { m->KorrelText_SetStandardSize(width, height); });
}

void SXModule_KorrelText_SetPremultipliedOutput(SXOpaqueModule module, uint8_t flag)
{
    exportCall(in(module), [&] { return format("SXModule_KorrelText_SetPremultipliedOutput to %d", flag); },
               [&](SXModule* m) { m->KorrelText_SetPremultipliedOutput(flag != 0); });
}

void SXModule_KorrelText_SetTextRectangle(SXOpaqueModule module, SXRect rect)
{
    exportCall(in(module),
               [&] {
                   return format("SXModule_KorrelText_SetTextRectangle to %f %f %f %f", rect.x, rect.y, rect.width,
                                 rect.height);
               },
               [&](SXModule* m) { m->KorrelText_SetTextRectangle(rect); });
}

uint8_t SXModule_Sound_SetSoundTrack(SXOpaqueModule module, const void* movie)
{
    return exportCall(in(module), [&] { return format("SXModule_Sound_SetSoundTrack to %ld", asNumber(movie)); },
                      uint8_t(0), [&](SXModule* m) { return truth(m->Sound_SetSoundTrack(movie)); });
}

uint8_t SXModule_Sound_SetStartFrame(SXOpaqueModule module, double seconds)
{
    return exportCall(in(module),
                      [&] { return format("SXModule_Sound_SetStartFrame to %f", static_cast<float>(seconds)); },
                      uint8_t(0), [&](SXModule* m) { return truth(m->Sound_SetStartFrame(seconds)); });
}

uint8_t SXModule_Sound_SetDurations(SXOpaqueModule module, double in1, double hold, double out)
{
    return exportCall(in(module),
                      [&] {
                          return format("SXModule_Sound_SetDurations to %f %f %f", static_cast<float>(in1),
                                        static_cast<float>(hold), static_cast<float>(out));
                      },
                      uint8_t(0), [&](SXModule* m) { return truth(m->Sound_SetDurations(in1, hold, out)); });
}

uint8_t SXModule_Sound_SetDuration(SXOpaqueModule module, double duration)
{
    return exportCall(in(module),
                      [&] { return format("SXModule_Sound_SetDuration to %f", static_cast<float>(duration)); },
                      uint8_t(0), [&](SXModule* m) { return truth(m->Sound_SetDurations(0.0, duration, 0.0)); });
}

uint8_t SXModule_Sound_SetVolume(SXOpaqueModule module, float volume)
{
    return exportCall(in(module), [&] { return format("SXModule_Sound_Volume to %f", volume); }, uint8_t(0),
                      [&](SXModule* m) { return truth(m->Sound_SetVolume(volume)); });
}

uint8_t SXModule_YUVImporter_SetYUVFrameBuffer(SXOpaqueModule module, const void* buffer, int32_t width,
                                               int32_t height, int32_t rowBytes, SXYUVPixelFormat format)
{
    return exportCall(in(module),
                      [&] {
                          return Stratel::format(
                              "SXModule_YUVImporter_SetFrameBuffer to width %d height %d rowbytes %d, pointer %ld",
                              width, height, rowBytes, asNumber(buffer));
                      },
                      uint8_t(0), [&](SXModule* m) {
                          return truth(m->YUVImporter_SetFrameBuffer(buffer, width, height, rowBytes, format));
                      });
}

uint8_t SXModule_YUVImporter_SetFrameBuffer(SXOpaqueModule module, const void* buffer, int32_t width,
                                            int32_t height, int32_t rowBytes)
{
    return SXModule_YUVImporter_SetYUVFrameBuffer(module, buffer, width, height, rowBytes, 0);
}

void SXModule_YUVImporter_FrameChanged(SXOpaqueModule module)
{
    exportCall(in(module), plainText("SXModule_YUVImporter_FrameChanged"),
               [](SXModule* m) { m->YUVImporter_FrameChanged(); });
}

void SXModule_YUVImporter_SetImageLayout(SXOpaqueModule module, float x, float y, float width, float height)
{
    exportCall(in(module),
               [&] { return format("SXModule_YUVImporter_SetImageLayout %f %f %f %f", x, y, width, height); },
               [&](SXModule* m) { m->YUVImporter_SetImageLayout(x, y, width, height); });
}

uint8_t SXModule_Media_InsertMediaFromFile(SXOpaqueModule module, int32_t index, const QUrl* file)
{
    return exportCall(in(module),
                      [&] {
                          return format("SXModule_Media_InsertMediaFromFile with file %ld at index %d", asNumber(file),
                                        index);
                      },
                      uint8_t(0), [&](SXModule* m) { return truth(m->Media_InsertMediaFromFile(index, file)); });
}

uint8_t SXModule_Media_InsertMediaFromImage(SXOpaqueModule module, int32_t index, int32_t width, int32_t height,
                                            int32_t rowBytes, const void* pixels, float factor, uint8_t nonNative)
{
    return exportCall(in(module),
                      [&] {
                          return format("SXModule_Media_InsertMediaFromImage at index %d, with image %ld, size %d %d, "
                                        "rowbytes %d non native endianness %d",
                                        index, asNumber(pixels), width, height, rowBytes, nonNative);
                      },
                      uint8_t(0), [&](SXModule* m) {
                          return truth(m->Media_InsertMediaFromImage(index, width, height, rowBytes, pixels, factor,
                                                                     nonNative != 0));
                      });
}

uint8_t SXModule_Media_InsertMediaFromFileWithLayout(SXOpaqueModule module, int32_t index, const QUrl* file,
                                                     float x, float y, float width, float height)
{
    return exportCall(in(module),
                      [&] {
                          return format("SXModule_Media_InsertMediaFromFileWithLayout with file %ld at index %d",
                                        asNumber(file), index);
                      },
                      uint8_t(0), [&](SXModule* m) {
                          return truth(m->Media_InsertMediaFromFileWithLayout(index, file, {x, y, width, height}));
                      });
}

void SXModule_Media_RemoveMedia(SXOpaqueModule module, int32_t index)
{
    exportCall(in(module), [&] { return format("SXModule_Media_RemoveMedia at index %d", index); },
               [&](SXModule* m) { m->Media_RemoveMedia(index); });
}

double SXModule_Media_GetTotalDuration(SXOpaqueModule module)
{
    return exportCall(in(module), plainText("SXModule_Media_GetTotalDuration"), 0.0,
                      [](SXModule* m) { return m->Media_GetTotalDuration(); });
}

void SXModule_Media_SetCurrentMedia(SXOpaqueModule module, int32_t index, uint8_t flag)
{
    exportCall(in(module), [&] { return format("SXModule_Media_SetCurrentMedia at index %d", index); },
               [&](SXModule* m) { m->Media_SetCurrentMedia(index, flag != 0); });
}

int32_t SXModule_Media_GetCurrentMedia(SXOpaqueModule module)
{
    return exportCall(in(module), plainText("SXModule_Media_GetCurrentMedia"), int32_t(0),
                      [](SXModule* m) { return m->Media_GetCurrentMedia(); });
}

void SXModule_Media_CacheMedia(SXOpaqueModule module, int32_t index)
{
    exportCall(in(module), [&] { return format("SXModule_Media_CacheMedia at index %d", index); },
               [&](SXModule* m) { m->Media_CacheMedia(index); });
}

uint8_t SXModule_Media_SetMediaLayout(SXOpaqueModule module, int32_t index, float x, float y, float width,
                                      float height)
{
    return exportCall(in(module),
                      [&] {
                          return format("SXModule_Media_SetMediaLayout at index %d with layout { %f %f %f %f }", index,
                                        x, y, width, height);
                      },
                      uint8_t(0),
                      [&](SXModule* m) { return truth(m->Media_SetMediaLayout(index, {x, y, width, height})); });
}

uint8_t SXModule_Media_SetMediaDurations(SXOpaqueModule module, int32_t index, double in1, double hold, double out)
{
    return exportCall(in(module),
                      [&] {
                          return format("SXModule_Media_SetMediaDurations at index %d with duration %f / %f / %f",
                                        index, in1, hold, out);
                      },
                      uint8_t(0), [&](SXModule* m) { return truth(m->Media_SetMediaDurations(index, in1, hold, out)); });
}

uint8_t SXModule_Media_SetMediaDuration(SXOpaqueModule module, int32_t index, double duration)
{
    return exportCall(in(module),
                      [&] { return format("SXModule_Media_SetMediaDuration at index %d with duration %f", index, duration); },
                      uint8_t(0),
                      [&](SXModule* m) { return truth(m->Media_SetMediaDurations(index, 0.0, duration, 0.0)); });
}

uint8_t SXModule_Media_SetMediaEnding(SXOpaqueModule module, int32_t index, SXMediaEnding ending)
{
    return exportCall(in(module), [&] { return format("SXModule_Media_SetMediaEnding to %d at index %d", ending, index); },
                      uint8_t(0), [&](SXModule* m) { return truth(m->Media_SetMediaEnding(index, ending)); });
}

uint8_t SXModule_Media_SetMediaStartFrame(SXOpaqueModule module, int32_t index, double seconds)
{
    return exportCall(in(module),
                      [&] { return format("SXModule_Media_SetMediaStartFrame to %f at index %d", seconds, index); },
                      uint8_t(0), [&](SXModule* m) { return truth(m->Media_SetMediaStartFrame(index, seconds)); });
}

uint8_t SXModule_Media_SetMediaUseTransparentColor(SXOpaqueModule module, int32_t index, uint8_t flag)
{
    return exportCall(in(module),
                      [&] { return format("SXModule_Media_SetMediaUseTransparentColor to %d at index %d", flag, index); },
                      uint8_t(0),
                      [&](SXModule* m) { return truth(m->Media_SetMediaUseTransparentColor(index, flag != 0)); });
}

uint8_t SXModule_Media_SetMediaTransparentColor(SXOpaqueModule module, int32_t index, uint32_t color,
                                                float tolerance)
{
    return exportCall(in(module),
                      [&] {
                          return format("SXModule_Media_SetMediaTransparentColor to %d at index %d",
                                        static_cast<int>(color), index);
                      },
                      uint8_t(0),
                      [&](SXModule* m) { return truth(m->Media_SetMediaTransparentColor(index, color, tolerance)); });
}

uint8_t SXModule_Media_SetImageLayout(SXOpaqueModule module, float x, float y, float width, float height,
                                      uint32_t background, uint8_t flag)
{
    return exportCall(in(module),
                      [&] {
                          return format("SXModule_Media_SetImageLayout to %f %f %f %f with background color %d "
                                        "module %p",
                                        x, y, width, height, static_cast<int>(background), static_cast<void*>(module));
                      },
                      uint8_t(0), [&](SXModule* m) {
                          return truth(m->Media_SetImageLayout({x, y, width, height}, background, flag != 0));
                      });
}

void SXModule_Media_UpdateMedia(SXOpaqueModule module, int32_t index)
{
    exportCall(in(module), [&] { return format("SXModule_Media_UpdateMedia at index %d", index); },
               [&](SXModule* m) { m->Media_UpdateMedia(index); });
}

int32_t SXModule_Media_GetNumOfLayers(SXOpaqueModule module, int32_t index)
{
    return exportCall(in(module), [&] { return format("SXModule_Media_GetNumOfLayers at index %d", index); },
                      int32_t(0), [&](SXModule* m) { return m->Media_GetNumOfLayers(index); });
}

void SXModule_Media_EnableLayer(SXOpaqueModule module, int32_t media, int32_t layer, uint8_t flag, float alpha)
{
    exportCall(in(module),
               [&] {
                   return format("SXModule_Media_EnableLayer to %d with alpha %f at layer index %d for media at index %d",
                                 flag, alpha, layer, media);
               },
               [&](SXModule* m) { m->Media_EnableLayer(media, layer, flag != 0, alpha); });
}

void SXModule_Media_SetMediaChangeCallback(SXOpaqueModule module, SXMediaChangeCallback callback, void* userWord)
{
    exportCall(in(module),
               [&] {
                   return format("SXModule_Media_SetMediaChangeCallback for module %p to %p", static_cast<void*>(module),
                                 reinterpret_cast<void*>(callback));
               },
               [&](SXModule* m) { m->Media_SetMediaChangeCallback(callback, userWord); });
}

void SXModule_Media_SetResolutionMode(SXOpaqueModule module, uint8_t flag, int32_t a, int32_t b)
{
    exportCall(in(module), [&] { return format("SXModule_Media_SetResolutionMode to %d %d %d", flag, a, b); },
               [&](SXModule* m) { m->Media_SetResolutionMode(flag != 0, a, b); });
}

void SXModule_Media_SetPlayHints(SXOpaqueModule module, uint8_t flag, SXMediaFieldMode fieldMode)
{
    exportCall(in(module), [&] { return format("SXModule_Media_SetPlayHints to %d %d", flag, fieldMode); },
               [&](SXModule* m) { m->Media_SetPlayHints(flag != 0, fieldMode); });
}

void SXModule_Media_SetUseBicubicResampling(SXOpaqueModule module, uint8_t flag)
{
    exportCall(in(module), [&] { return format("SXModule_Media_SetUseBicubicResampling to %d", flag); },
               [&](SXModule* m) { m->Media_SetUseBicubicResampling(flag != 0); });
}

void SXModule_Media_SetUseEmbeddedTintrelProfile(SXOpaqueModule module, uint8_t flag)
{
    exportCall(in(module), [&] { return format("SXModule_Media_SetUseEmbeddedTintrelProfile to %d", flag); },
               [&](SXModule* m) { m->Media_SetUseEmbeddedTintrelProfile(flag != 0); });
}

void SXModule_Media_SetAspectRatioMode(SXOpaqueModule module, SXMediaAspectRatioMode mode)
{
    exportCall(in(module), [&] { return format("SXModule_Media_SetAspectRatioMode to %d", mode); },
               [&](SXModule* m) { m->Media_SetAspectRatioMode(mode); });
}

void SXModule_VideoOutput_SetModuleIndex(SXOpaqueModule module, int32_t index)
{
    exportCall(in(module), [&] { return format("SXModule_VideoOutput_SetModuleIndex to %d", index); },
               [&](SXModule* m) { videoOutput(m, &ZModuleVideoOutputAPI::SetModuleIndex, index); });
}

uint8_t SXModule_VideoOutput_GetModuleIndex(SXOpaqueModule module, int32_t* index)
{
    return exportCall(in(module), plainText("SXModule_VideoOutput_GetModuleIndex"), uint8_t(0), [&](SXModule* m) {
        return truth(videoOutputAnswer(m, ZBool(0), &ZModuleVideoOutputAPI::GetModuleIndex, index) != 0);
    });
}

int32_t SXModule_VideoOutput_GetTaggedLayerIndex(SXOpaqueModule module, SXModuleTag tag)
{
    return exportCall(in(module), [&] { return format("SXModule_VideoOutput_GetTaggedLayerIndex with tag %d", tag); },
                      int32_t(-1), [&](SXModule* m) {
                          return videoOutputAnswer(m, int32_t(-1), &ZModuleVideoOutputAPI::GetTaggedLayerIndex, tag);
                      });
}

void SXModule_VideoOutput_SetLayerPosition(SXOpaqueModule module, uint32_t layer, float x, float y, float width,
                                           float height)
{
    exportCall(in(module),
               [&] { return format("SXModule_VideoOutput_SetLayerPosition to %f %f %f %f", x, y, width, height); },
               [&](SXModule* m) {
                   videoOutput(m, &ZModuleVideoOutputAPI::SetLayerPosition, layer, x, y, width, height);
               });
}

uint8_t SXModule_VideoOutput_GetLayerPosition(SXOpaqueModule module, uint32_t layer, float* x, float* y,
                                              float* width, float* height)
{
    return exportCall(in(module), plainText("SXModule_VideoOutput_GetLayerPosition"), uint8_t(0), [&](SXModule* m) {
        return truth(videoOutputAnswer(m, ZBool(0), &ZModuleVideoOutputAPI::GetLayerPosition, layer, x, y, width,
                                       height) != 0);
    });
}

void SXModule_VideoOutput_SetLayerRotation(SXOpaqueModule module, uint32_t layer, float angle, float)
{
    exportCall(in(module), [&] { return format("SXModule_VideoOutput_SetLayerRotation to %f", angle); },
               [&](SXModule* m) { videoOutput(m, &ZModuleVideoOutputAPI::SetLayerRotation, layer, angle); });
}

uint8_t SXModule_VideoOutput_GetLayerRotation(SXOpaqueModule module, uint32_t layer, float* angle, float*)
{
    return exportCall(in(module), plainText("SXModule_VideoOutput_GetLayerRotation"), uint8_t(0), [&](SXModule* m) {
        return truth(videoOutputAnswer(m, ZBool(0), &ZModuleVideoOutputAPI::GetLayerRotation, layer, angle) != 0);
    });
}

void SXModule_VideoOutput_SetLayerVisible(SXOpaqueModule module, uint32_t layer, uint8_t flag)
{
    exportCall(in(module), [&] { return format("SXModule_VideoOutput_SetLayerVisible to %d for layer %d", flag, layer); },
               [&](SXModule* m) { videoOutput(m, &ZModuleVideoOutputAPI::SetLayerVisible, layer, ZBool(flag != 0)); });
}

uint8_t SXModule_VideoOutput_GetLayerVisible(SXOpaqueModule module, uint32_t layer)
{
    return exportCall(in(module), [&] { return format("SXModule_VideoOutput_GetLayerVisible for layer %d", layer); },
                      uint8_t(0), [&](SXModule* m) {
                          return truth(videoOutputAnswer(m, ZBool(0), &ZModuleVideoOutputAPI::GetLayerVisible, layer) != 0);
                      });
}

void SXModule_VideoOutput_SetLayerFreezeFrame(SXOpaqueModule module, uint32_t layer, uint8_t flag)
{
    exportCall(in(module),
               [&] { return format("SXModule_VideoOutput_SetLayerFreezeFrame to %d for layer %d", flag, layer); },
               [&](SXModule* m) {
                   videoOutput(m, &ZModuleVideoOutputAPI::SetLayerFreezeFrame, layer, ZBool(flag != 0));
               });
}

uint8_t SXModule_VideoOutput_GetLayerFreezeFrame(SXOpaqueModule module, uint32_t layer)
{
    return exportCall(in(module), [&] { return format("SXModule_VideoOutput_GetLayerFreezeFrame for layer %d", layer); },
                      uint8_t(0), [&](SXModule* m) {
                          return truth(videoOutputAnswer(m, ZBool(0), &ZModuleVideoOutputAPI::GetLayerFreezeFrame,
                                                         layer) != 0);
                      });
}

void SXModule_VideoOutput_SetLayerConstantColor(SXOpaqueModule module, uint32_t layer, float alpha, float red,
                                                float green, float blue)
{
    exportCall(in(module),
               [&] {
                   return format("SXModule_VideoOutput_SetLayerConstantColor to %f %f %f %f for layer %d", alpha, red,
                                 green, blue, layer);
               },
               [&](SXModule* m) {
                   videoOutput(m, &ZModuleVideoOutputAPI::SetLayerConstantColor, layer, alpha, red, green, blue);
               });
}

void SXModule_VideoOutput_SetLayerAlphaMode(SXOpaqueModule module, uint32_t layer, uint8_t a, uint8_t b, uint8_t c)
{
    exportCall(in(module),
               [&] {
                   return format("SXModule_VideoOutput_SetLayerAlphaMode to %d %d %d for layer %d in module %p", a, b, c,
                                 layer, static_cast<void*>(module));
               },
               [&](SXModule* m) {
                   videoOutput(m, &ZModuleVideoOutputAPI::SetLayerAlphaMode, layer, ZBool(a), ZBool(b), ZBool(c));
               });
}

void SXModule_VideoOutput_SetLayerMousing(SXOpaqueModule module, uint32_t layer, float a, float b)
{
    exportCall(in(module), [&] { return format("SXModule_VideoOutput_SetLayerMousing to %f %f for layer %d", a, b, layer); },
               [&](SXModule* m) { videoOutput(m, &ZModuleVideoOutputAPI::SetLayerMousing, layer, a, b); });
}

#define SX_LAYER_FLAG_EXPORT(name, text)                                                                  \
    void SXModule_VideoOutput_##name(SXOpaqueModule module, uint32_t layer, uint8_t flag)                \
    {                                                                                                      \
        exportCall(in(module), [&] { return format("SXModule_VideoOutput_" #name " to %d for layer %d", flag, layer); }, \
                   [&](SXModule* m) { videoOutput(m, &ZModuleVideoOutputAPI::name, layer, ZBool(flag != 0)); }); \
    }

SX_LAYER_FLAG_EXPORT(SetLayerPremultipliedAlpha, )
SX_LAYER_FLAG_EXPORT(SetLayerTextureClientStorage, )
SX_LAYER_FLAG_EXPORT(SetLayerUseScissoring, )
SX_LAYER_FLAG_EXPORT(SetLayerUseMipMapping, )
SX_LAYER_FLAG_EXPORT(SetLayerUseNearestFiltering, )

#undef SX_LAYER_FLAG_EXPORT

} // extern "C"
