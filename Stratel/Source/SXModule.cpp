#include "SXModule.h"

#include "SXLayer.h"
#include "SXStack.h"

#include <QUrl>

namespace {

constexpr ZCode kCtrl = Z_CODE('c', 't', 'r', 'l');

template <typename Record>
Record* lookup(ZModule* module, ZCode type, uint16_t major, uint16_t minor)
{
    return reinterpret_cast<Record*>(Module_GetExportedAPI(module, &gErrorReporter, kCtrl, type, major, minor));
}

// A missing interface or operation answers the fallback.
template <typename Record, typename Operation, typename Result, typename... Args>
Result invoke(Record* record, Operation Record::*operation, Result fallback, Args... args)
{
    if (!record || !(record->*operation))
        return fallback;
    return (record->*operation)(record->instance, args...);
}

template <typename Record, typename Operation, typename... Args>
void perform(Record* record, Operation Record::*operation, Args... args)
{
    if (record && record->*operation)
        (record->*operation)(record->instance, args...);
}

QByteArray urlText(const QUrl* url)
{
    return url ? url->toString(QUrl::FullyEncoded).toUtf8() : QByteArray();
}

} // namespace

namespace Stratel {

SXModule* importModule(SXOpaqueModule handle)
{
    auto* module = reinterpret_cast<SXModule*>(handle);
    return isLiveObject(module) ? module : nullptr;
}

SXOpaqueModule exportModule(SXModule* module)
{
    return reinterpret_cast<SXOpaqueModule>(module);
}

std::string tagText(SXModuleTag tag)
{
    return {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
            static_cast<char>(tag)};
}

} // namespace Stratel

SXModule::SXModule(SXLayer* layer, ZModule* module) : mLayer(layer), mModule(module)
{
}

SXModule* SXModule::Create(SXLayer* layer, SXModuleTag tag)
{
    ZModule* engineModule = Group_FindModule(layer->GetGroup(), &gErrorReporter, Stratel::tagText(tag).c_str(), 1);
    if (!engineModule)
        return nullptr;
    auto* module = new SXModule(layer, engineModule);
    layer->AddModule(module);
    module->mParameters = lookup<ZParameterAPI>(engineModule, Z_CODE('i', 'p', 'r', 'm'), 2, 1);
    module->mText = lookup<ZTextControlAPI>(engineModule, Z_CODE('t', 'x', 'c', 't'), 0, 1);
    module->mNativeText = lookup<ZNativeTextControlAPI>(engineModule, Z_CODE('c', 't', 'x', 'c'), 2, 1);
    module->mMedia = lookup<ZMediaControlAPI>(engineModule, Z_CODE('m', 'd', 'c', 't'), 3, 0);
    module->mSound = lookup<ZSoundControlAPI>(engineModule, Z_CODE('s', 'n', 'c', 't'), 1, 2);
    module->mVideoOutput = lookup<ZModuleVideoOutputAPI>(engineModule, Z_CODE('v', 'o', 'c', 'n'), 4, 1);
    module->mYUVImporter = lookup<ZYUVImporterAPI>(engineModule, Z_CODE('y', 'u', 'v', 'i'), 1, 1);
    Stratel::registerLive(module, true);
    return module;
}

SXModule::~SXModule()
{
    Stratel::registerLive(this, false);
    mLayer->RemoveModule(this);
}

SXStack* SXModule::GetStack() const
{
    return mLayer->GetStack();
}

void SXModule::SetParameter(const QString* key, const QVariant* value)
{
    perform(mParameters, &ZParameterAPI::SetParameter, key, value);
}

QVariant* SXModule::CopyParameter(const QString* key)
{
    return invoke(mParameters, &ZParameterAPI::CopyParameter, static_cast<QVariant*>(nullptr), key);
}

bool SXModule::Text_AssignText(const QString* text)
{
    return invoke(mText, &ZTextControlAPI::AssignText, ZBool(0), text) != 0;
}

QString* SXModule::Text_CreateCopyText()
{
    return invoke(mText, &ZTextControlAPI::CreateCopyText, static_cast<QString*>(nullptr));
}

void SXModule::Text_SetSelection(SXRange range)
{
    const ZRange copy {range.location, range.length};
    perform(mText, &ZTextControlAPI::SetSelection, &copy);
}

bool SXModule::Text_SetFont(const QString* fontName)
{
    return invoke(mText, &ZTextControlAPI::SetFont, ZBool(0), fontName) != 0;
}

void SXModule::Text_SetStyle(SXTextStyle style)
{
    perform(mText, &ZTextControlAPI::SetStyle, style);
}

void SXModule::Text_SetTextColor(uint32_t color)
{
    perform(mText, &ZTextControlAPI::SetTextColor, color);
}

void SXModule::Text_SetBackgroundColor(uint32_t color)
{
    perform(mText, &ZTextControlAPI::SetBackgroundColor, color);
}

void SXModule::Text_SetSizeFactor(float factor)
{
    perform(mText, &ZTextControlAPI::SetSizeFactor, factor);
}

void SXModule::Text_SetAlignment(SXTextHorizontalAlignment alignment)
{
    perform(mText, &ZTextControlAPI::SetAlignment, alignment);
}

void SXModule::Text_SetWrapping(bool flag)
{
    perform(mText, &ZTextControlAPI::SetWrapping, ZBool(flag));
}

bool SXModule::KorrelText_SetText(const QTextDocument* text)
{
    return invoke(mNativeText, &ZNativeTextControlAPI::SetText, ZBool(0), text) != 0;
}

void SXModule::KorrelText_SetBackgroundColor(uint32_t color)
{
    perform(mNativeText, &ZNativeTextControlAPI::SetBackgroundColor, color);
}

void SXModule::KorrelText_SetShadow(const QString* shadow)
{
    perform(mNativeText, &ZNativeTextControlAPI::SetShadow, shadow);
}

void SXModule::KorrelText_SetStandardSize(float width, float height)
{
    perform(mNativeText, &ZNativeTextControlAPI::SetStandardSize, width, height);
}

void SXModule::KorrelText_SetPremultipliedOutput(bool flag)
{
    perform(mNativeText, &ZNativeTextControlAPI::SetPremultipliedOutput, ZBool(flag));
}

void SXModule::KorrelText_SetTextRectangle(SXRect rect)
{
    perform(mNativeText, &ZNativeTextControlAPI::SetTextRectangle, rect.x, rect.y, rect.width, rect.height);
}

bool SXModule::Sound_SetSoundTrack(const void* movie)
{
    return invoke(mSound, &ZSoundControlAPI::SetSoundTrack, ZBool(0), movie) != 0;
}

bool SXModule::Sound_SetStartFrame(double seconds)
{
    return invoke(mSound, &ZSoundControlAPI::SetStartFrame, ZBool(0), seconds) != 0;
}

bool SXModule::Sound_SetDurations(double in, double hold, double out)
{
    return invoke(mSound, &ZSoundControlAPI::SetDurations, ZBool(0), in, hold, out) != 0;
}

bool SXModule::Sound_SetVolume(float volume)
{
    return invoke(mSound, &ZSoundControlAPI::SetVolume, ZBool(0), volume) != 0;
}

bool SXModule::YUVImporter_SetFrameBuffer(const void* buffer, int32_t width, int32_t height, int32_t rowBytes,
                                          SXYUVPixelFormat format)
{
    const bool taken = invoke(mYUVImporter, &ZYUVImporterAPI::SetFrameBuffer, ZBool(0), buffer, width, height,
                              rowBytes, ZBool(format == 1)) != 0;
    if (width != 0 && height != 0)
        mLayer->Restart();
    return taken;
}

void SXModule::YUVImporter_FrameChanged()
{
    perform(mYUVImporter, &ZYUVImporterAPI::FrameChanged);
}

void SXModule::YUVImporter_SetImageLayout(float x, float y, float width, float height)
{
    perform(mYUVImporter, &ZYUVImporterAPI::SetImageLayout, x, y, width, height);
}

bool SXModule::Media_InsertMediaFromFile(int32_t index, const QUrl* file)
{
    const QByteArray url = urlText(file);
    return invoke(mMedia, &ZMediaControlAPI::InsertMediaFromFile, ZBool(0), index,
                  file ? url.constData() : static_cast<const char*>(nullptr)) != 0;
}

bool SXModule::Media_InsertMediaFromImage(int32_t index, int32_t width, int32_t height, int32_t rowBytes,
                                          const void* pixels, float factor, bool nonNative)
{
    return invoke(mMedia, &ZMediaControlAPI::InsertMediaFromImage, ZBool(0), index, pixels, rowBytes, width, height,
                  factor, ZBool(nonNative)) != 0;
}

bool SXModule::Media_InsertMediaFromFileWithLayout(int32_t index, const QUrl* file, SXRect layout)
{
    const QByteArray url = urlText(file);
    return invoke(mMedia, &ZMediaControlAPI::InsertMediaFromFileWithLayout, ZBool(0), index,
                  file ? url.constData() : static_cast<const char*>(nullptr), layout.x, layout.y, layout.width,
                  layout.height) != 0;
}

void SXModule::Media_RemoveMedia(int32_t index)
{
    perform(mMedia, &ZMediaControlAPI::RemoveMedia, index);
}

double SXModule::Media_GetTotalDuration()
{
    return invoke(mMedia, &ZMediaControlAPI::GetTotalDuration, 0.0);
}

void SXModule::Media_SetCurrentMedia(int32_t index, bool flag)
{
    perform(mMedia, &ZMediaControlAPI::SetCurrentMedia, index, ZBool(flag));
}

int32_t SXModule::Media_GetCurrentMedia()
{
    return invoke(mMedia, &ZMediaControlAPI::GetCurrentMedia, int32_t(0));
}

void SXModule::Media_CacheMedia(int32_t index)
{
    perform(mMedia, &ZMediaControlAPI::CacheMedia, index);
}

bool SXModule::Media_SetMediaLayout(int32_t index, SXRect layout)
{
    return invoke(mMedia, &ZMediaControlAPI::SetMediaLayout, ZBool(0), index, layout.x, layout.y, layout.width,
                  layout.height) != 0;
}

bool SXModule::Media_SetMediaDurations(int32_t index, double in, double hold, double out)
{
    return invoke(mMedia, &ZMediaControlAPI::SetMediaDurations, ZBool(0), index, in, hold, out) != 0;
}

bool SXModule::Media_SetMediaEnding(int32_t index, SXMediaEnding ending)
{
    return invoke(mMedia, &ZMediaControlAPI::SetMediaEnding, ZBool(0), index, ending) != 0;
}

bool SXModule::Media_SetMediaStartFrame(int32_t index, double seconds)
{
    return invoke(mMedia, &ZMediaControlAPI::SetMediaStartFrame, ZBool(0), index, seconds) != 0;
}

bool SXModule::Media_SetMediaUseTransparentColor(int32_t index, bool flag)
{
    return invoke(mMedia, &ZMediaControlAPI::SetMediaUseTransparentColor, ZBool(0), index, ZBool(flag)) != 0;
}

bool SXModule::Media_SetMediaTransparentColor(int32_t index, uint32_t color, float tolerance)
{
    return invoke(mMedia, &ZMediaControlAPI::SetMediaTransparentColor, ZBool(0), index, color, tolerance) != 0;
}

bool SXModule::Media_SetImageLayout(SXRect layout, uint32_t background, bool flag)
{
    // The caller's vertical axis runs the other way in a flipped stack; the rectangle is not scaled.
    if (GetStack()->GetCoordinateSystem() == kSXStackCoordinatesFlipped)
        layout.y = 1.0f - layout.y - layout.height;
    return invoke(mMedia, &ZMediaControlAPI::SetImageLayout, ZBool(0), layout.x, layout.y, layout.width,
                  layout.height, background, ZBool(flag)) != 0;
}

void SXModule::Media_UpdateMedia(int32_t index)
{
    perform(mMedia, &ZMediaControlAPI::UpdateMedia, index);
}

int32_t SXModule::Media_GetNumOfLayers(int32_t index)
{
    return invoke(mMedia, &ZMediaControlAPI::GetNumOfLayers, int32_t(0), index);
}

void SXModule::Media_EnableLayer(int32_t media, int32_t layer, bool flag, float alpha)
{
    perform(mMedia, &ZMediaControlAPI::EnableLayer, media, layer, ZBool(flag), static_cast<double>(alpha));
}

void SXModule::Media_SetMediaChangeCallback(SXMediaChangeCallback callback, void* userWord)
{
    mMediaChangeCallback = callback;
    mMediaChangeUserWord = userWord;
    perform(mMedia, &ZMediaControlAPI::SetMediaChangeCallback, callback ? MediaChangeCallbackGlue : nullptr,
            static_cast<void*>(this));
}

void SXModule::MediaChangeCallbackGlue(void* word, ZBool changed, const void*)
{
    SXModule* module = Stratel::importModule(static_cast<SXOpaqueModule>(word));
    if (module && module->mMediaChangeCallback)
        module->mMediaChangeCallback(Stratel::exportModule(module), changed, module->mMediaChangeUserWord);
}

void SXModule::Media_SetResolutionMode(bool flag, int32_t a, int32_t b)
{
    perform(mMedia, &ZMediaControlAPI::SetResolutionMode, ZBool(flag), a, b);
}

void SXModule::Media_SetPlayHints(bool flag, SXMediaFieldMode mode)
{
    perform(mMedia, &ZMediaControlAPI::SetPlayHints, ZBool(flag), mode);
}

void SXModule::Media_SetUseBicubicResampling(bool flag)
{
    perform(mMedia, &ZMediaControlAPI::SetUseBicubicResampling, ZBool(flag));
}

void SXModule::Media_SetUseEmbeddedTintrelProfile(bool flag)
{
    perform(mMedia, &ZMediaControlAPI::SetUseEmbeddedProfile, ZBool(flag));
}

void SXModule::Media_SetAspectRatioMode(SXMediaAspectRatioMode mode)
{
    perform(mMedia, &ZMediaControlAPI::SetAspectRatioMode, mode);
}
