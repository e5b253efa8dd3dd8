// A module handle: the client's object for one tagged engine module of a layer's group, with the control
// interfaces the module publishes. Each call reaches one operation of one interface, or does nothing.
#pragma once

#include "SXEngine.h"

class QUrl;
class QVariant;
class SXLayer;
class SXStack;

class SXModule : public SXUserPtrHolder {
public:
    // Null when the layer's group has no module with the tag.
    static SXModule* Create(SXLayer* layer, SXModuleTag tag);
    ~SXModule() override;

    SXLayer* GetLayer() const { return mLayer; }
    SXStack* GetStack() const;
    ZModule* GetEngineModule() const { return mModule; }

    void SetParameter(const QString* key, const QVariant* value);
    QVariant* CopyParameter(const QString* key);

    bool Text_AssignText(const QString* text);
    QString* Text_CreateCopyText();
    void Text_SetSelection(SXRange range);
    bool Text_SetFont(const QString* fontName);
    void Text_SetStyle(SXTextStyle style);
    void Text_SetTextColor(uint32_t color);
    void Text_SetBackgroundColor(uint32_t color);
    void Text_SetSizeFactor(float factor);
    void Text_SetAlignment(SXTextHorizontalAlignment alignment);
    void Text_SetWrapping(bool flag);

    bool KorrelText_SetText(const QTextDocument* text);
    void KorrelText_SetBackgroundColor(uint32_t color);
    void KorrelText_SetShadow(const QString* shadow);
    void KorrelText_SetStandardSize(float width, float height);
    void KorrelText_SetPremultipliedOutput(bool flag);
    void KorrelText_SetTextRectangle(SXRect rect);

    bool Sound_SetSoundTrack(const void* movie);
    bool Sound_SetStartFrame(double seconds);
    bool Sound_SetDurations(double in, double hold, double out);
    bool Sound_SetVolume(float volume);

    bool YUVImporter_SetFrameBuffer(const void* buffer, int32_t width, int32_t height, int32_t rowBytes,
                                    SXYUVPixelFormat format);
    void YUVImporter_FrameChanged();
    void YUVImporter_SetImageLayout(float x, float y, float width, float height);

    bool Media_InsertMediaFromFile(int32_t index, const QUrl* file);
    bool Media_InsertMediaFromImage(int32_t index, int32_t width, int32_t height, int32_t rowBytes,
                                    const void* pixels, float factor, bool nonNative);
    bool Media_InsertMediaFromFileWithLayout(int32_t index, const QUrl* file, SXRect layout);
    void Media_RemoveMedia(int32_t index);
    double Media_GetTotalDuration();
    void Media_SetCurrentMedia(int32_t index, bool flag);
    int32_t Media_GetCurrentMedia();
    void Media_CacheMedia(int32_t index);
    bool Media_SetMediaLayout(int32_t index, SXRect layout);
    bool Media_SetMediaDurations(int32_t index, double in, double hold, double out);
    bool Media_SetMediaEnding(int32_t index, SXMediaEnding ending);
    bool Media_SetMediaStartFrame(int32_t index, double seconds);
    bool Media_SetMediaUseTransparentColor(int32_t index, bool flag);
    bool Media_SetMediaTransparentColor(int32_t index, uint32_t color, float tolerance);
    bool Media_SetImageLayout(SXRect layout, uint32_t background, bool flag);
    void Media_UpdateMedia(int32_t index);
    int32_t Media_GetNumOfLayers(int32_t index);
    void Media_EnableLayer(int32_t media, int32_t layer, bool flag, float alpha);
    void Media_SetMediaChangeCallback(SXMediaChangeCallback callback, void* userWord);
    void Media_SetResolutionMode(bool flag, int32_t a, int32_t b);
    void Media_SetPlayHints(bool flag, SXMediaFieldMode mode);
    void Media_SetUseBicubicResampling(bool flag);
    void Media_SetUseEmbeddedTintrelProfile(bool flag);
    void Media_SetAspectRatioMode(SXMediaAspectRatioMode mode);
    static void MediaChangeCallbackGlue(void* module, ZBool changed, const void* mediaInterface);

    ZModuleVideoOutputAPI* VideoOutput() const { return mVideoOutput; }

private:
    SXModule(SXLayer* layer, ZModule* module);

    SXLayer* mLayer;
    ZModule* mModule;
    ZParameterAPI* mParameters = nullptr;
    ZTextControlAPI* mText = nullptr;
    ZNativeTextControlAPI* mNativeText = nullptr;
    ZMediaControlAPI* mMedia = nullptr;
    ZSoundControlAPI* mSound = nullptr;
    ZModuleVideoOutputAPI* mVideoOutput = nullptr;
    ZYUVImporterAPI* mYUVImporter = nullptr;
    SXMediaChangeCallback mMediaChangeCallback = nullptr;
    void* mMediaChangeUserWord = nullptr;
};

namespace Stratel {

SXModule* importModule(SXOpaqueModule handle);
SXOpaqueModule exportModule(SXModule* module);
// The four characters of a tag, highest byte first.
std::string tagText(SXModuleTag tag);

} // namespace Stratel
