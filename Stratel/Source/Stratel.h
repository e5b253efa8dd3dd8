// Stratel: the layer-engine client library. Plain exported functions over opaque stack, layer and module
// handles; each export logs (when switched on), imports its handle, holds the stack lock and calls one method.
#pragma once

#include <QString>

#include <cstdint>

class QUrl;
class QVariant;
class QTextDocument;

extern "C" {

typedef struct SXOpaqueStackRec* SXOpaqueStack;
typedef struct SXOpaqueLayerRec* SXOpaqueLayer;
typedef struct SXOpaqueModuleRec* SXOpaqueModule;
struct ZGroup;

// 1: the caller's vertical axis runs the other way from the engine's.
typedef int32_t SXStackCoordinateSystem;
enum { kSXStackCoordinatesEngine = 0, kSXStackCoordinatesFlipped = 1 };

// 1: time advances only by SXStack_TimeStep; any other mode follows the clock.
typedef int32_t SXTimeMode;
enum { kSXTimeModeAutomatic = 0, kSXTimeModeManual = 1 };

typedef int32_t SXMouseThreshold;
typedef int32_t SXBufferAllocationScheme;

struct SXPoint {
    float x;
    float y;
};
struct SXSize {
    float width;
    float height;
};
struct SXRect {
    float x;
    float y;
    float width;
    float height;
};

typedef void (*SXMouseCallback)(SXOpaqueLayer layer, int32_t action, void* userArgument);
// changed: the module's media changed; the word is the one given with the callback.
typedef void (*SXMediaChangeCallback)(SXOpaqueModule module, uint8_t changed, void* userWord);

// Values the library passes through to the engine unchanged.
typedef int32_t SXMediaEnding;
typedef int32_t SXMediaFieldMode;
typedef int32_t SXMediaAspectRatioMode;
typedef int32_t SXTextStyle;
typedef int32_t SXTextHorizontalAlignment;
// 1: "yuvs" byte order; anything else "2vuy".
typedef int32_t SXYUVPixelFormat;
// A module tag, four characters, the first in the highest byte.
typedef uint32_t SXModuleTag;

struct SXRange {
    int32_t location;
    int32_t length;
};

struct _SXSplashScreenCallbacks {
    void (*message)(const QString& text, void* userWord);
    void* userWord;
};

extern uint8_t gZephronLogNormal;
extern uint8_t gZephronLogPeriodical;
extern uint8_t gZephronLogStackTraces;
extern const double StratelVersionNumber;
extern const char StratelVersionString[];

void SXEngine_SetLogging(uint8_t normal, uint8_t periodical, uint8_t stackTraces);
uint8_t SXEngine_Open(const _SXSplashScreenCallbacks* callbacks);
void SXEngine_Close(void);
void SXEngine_ListUsedModules(void);

SXOpaqueStack SXStack_Create(SXStackCoordinateSystem coordinateSystem, SXSize axisScale);
void SXStack_Delete(SXOpaqueStack stack);
void SXStack_SetName(SXOpaqueStack stack, const QString* name);
void SXStack_SetUserPtr(SXOpaqueStack stack, void* word);
void* SXStack_GetUserPtr(SXOpaqueStack stack);
void SXStack_SetOutputContext(SXOpaqueStack stack, void* context, SXRect viewRect, SXRect clipRect, float scale,
                              uint8_t inFront, uint8_t noFlush);
void SXStack_UpdateOutputContext(SXOpaqueStack stack, SXRect viewRect, SXRect clipRect, uint8_t restart);
void SXStack_SetAxisScale(SXOpaqueStack stack, float width, float height);
void SXStack_SetCalculationSize(SXOpaqueStack stack, float width, float height);
void SXStack_SetNominalFrameRate(SXOpaqueStack stack, double framesPerSecond);
void SXStack_SetFlipVertical(SXOpaqueStack stack, uint8_t flag);
uint8_t SXStack_CopyOutputPixels(SXOpaqueStack stack, int32_t width, int32_t height, int32_t rowBytes,
                                 void* buffer, uint8_t flag);
uint8_t SXStack_PerformStart(SXOpaqueStack stack);
void SXStack_PerformStop(SXOpaqueStack stack);
void SXStack_PerformIdle(SXOpaqueStack stack, uint8_t flag);
void SXStack_ProcessMouse(SXOpaqueStack stack, float x, float y, int32_t buttonState, void* userArgument);
SXOpaqueLayer SXStack_FindHitLayer(SXOpaqueStack stack, float x, float y, SXMouseThreshold threshold,
                                   uint32_t* word, SXPoint* point);
int32_t SXStack_CountLayers(SXOpaqueStack stack);
void SXStack_DumpLayers(SXOpaqueStack stack);
void SXStack_SetBackgroundColor(SXOpaqueStack stack, uint32_t color);
uint8_t SXStack_GetBackgroundColor(SXOpaqueStack stack, uint32_t* color);
void SXStack_SetClippingEnabled(SXOpaqueStack stack, uint8_t flag);
void SXStack_SetScissorRect(SXOpaqueStack stack, SXRect rect);
void SXStack_SetCameraDistance(SXOpaqueStack stack, float distance);
void SXStack_SetUseBackgroundScissoring(SXOpaqueStack stack, uint8_t flag);
void SXStack_SetTVSafeAreaEnabled(SXOpaqueStack stack, uint8_t flag);
void SXStack_Transition_CaptureNextFrame(SXOpaqueStack stack);
void SXStack_Transition_Stop(SXOpaqueStack stack);
void SXStack_Transition_Start(SXOpaqueStack stack, const void* dictionary, uint8_t flag);
void SXStack_Transition_SetValue(SXOpaqueStack stack, float value);
void SXStack_StartTime(SXOpaqueStack stack);
void SXStack_StopTime(SXOpaqueStack stack);
void SXStack_SetTime(SXOpaqueStack stack, double seconds);
double SXStack_GetTime(SXOpaqueStack stack);
void SXStack_SetTimeSpeed(SXOpaqueStack stack, double speed);
void SXStack_SetTimeMode(SXOpaqueStack stack, SXTimeMode mode);
void SXStack_TimeStep(SXOpaqueStack stack);
void SXStack_SetBufferAllocationScheme(SXOpaqueStack stack, SXBufferAllocationScheme scheme);

// Layers. A patch-file URL (a ".zph" bundle folder) fills the layer's group from the file.
SXOpaqueLayer SXLayer_Create(SXOpaqueStack stack, SXRect rect, const QUrl* patchURL, int32_t index);
void SXLayer_Delete(SXOpaqueLayer layer);
int32_t SXLayer_GetIndex(SXOpaqueLayer layer);
void SXLayer_SetIndex(SXOpaqueLayer layer, int32_t index);
void SXLayer_SetName(SXOpaqueLayer layer, const QString* name);
void SXLayer_SetUserPtr(SXOpaqueLayer layer, void* word);
void* SXLayer_GetUserPtr(SXOpaqueLayer layer);
void SXLayer_SetMouseCallback(SXOpaqueLayer layer, SXMouseCallback callback);
void SXLayer_SetPosition(SXOpaqueLayer layer, float x, float y);
uint8_t SXLayer_GetPosition(SXOpaqueLayer layer, float* x, float* y);
void SXLayer_SetSize(SXOpaqueLayer layer, float width, float height, uint8_t restart);
uint8_t SXLayer_GetSize(SXOpaqueLayer layer, float* width, float* height);
void SXLayer_SetRotationCenter(SXOpaqueLayer layer, float x, float y, float z);
void SXLayer_SetRotation1(SXOpaqueLayer layer, float angle, const float* axis);
void SXLayer_SetRotation2(SXOpaqueLayer layer, float a, float b, float c);
void SXLayer_SetRotation3(SXOpaqueLayer layer, float angle, const float* axis);
void SXLayer_SetScale(SXOpaqueLayer layer, float scale);
void SXLayer_SetZ(SXOpaqueLayer layer, float z);
void SXLayer_SetVisible(SXOpaqueLayer layer, uint8_t flag);
uint8_t SXLayer_GetVisible(SXOpaqueLayer layer);
void SXLayer_SetFreezeFrame(SXOpaqueLayer layer, uint8_t flag);
uint8_t SXLayer_GetFreezeFrame(SXOpaqueLayer layer);
void SXLayer_SetConstantColor(SXOpaqueLayer layer, float alpha, float red, float green, float blue);
uint8_t SXLayer_GetConstantColor(SXOpaqueLayer layer, float* alpha, float* red, float* green, float* blue);
void SXLayer_StartTime(SXOpaqueLayer layer);
void SXLayer_StopTime(SXOpaqueLayer layer);
void SXLayer_SetTime(SXOpaqueLayer layer, double seconds);
void SXLayer_Restart(SXOpaqueLayer layer);
ZGroup* SXLayer_GetGroupHandle(SXOpaqueLayer layer);

// Modules: handles on the tagged engine modules of a layer's group.
SXOpaqueModule SXModule_Create(SXOpaqueLayer layer, SXModuleTag tag);
void SXModule_Delete(SXOpaqueModule module);
void SXModule_SetName(SXOpaqueModule module, const QString* name);
void SXModule_SetUserPtr(SXOpaqueModule module, void* word);
void* SXModule_GetUserPtr(SXOpaqueModule module);
void SXModule_SetParameter(SXOpaqueModule module, const QString* key, const QVariant* value);
// The copy is the caller's (delete it).
QVariant* SXModule_CopyParameter(SXOpaqueModule module, const QString* key);
uint8_t SXModule_Text_AssignText(SXOpaqueModule module, const QString* text);
QString* SXModule_Text_CreateCopyText(SXOpaqueModule module);
void SXModule_Text_SetSelection(SXOpaqueModule module, SXRange range);
uint8_t SXModule_Text_SetFont(SXOpaqueModule module, const QString* fontName);
void SXModule_Text_SetStyle(SXOpaqueModule module, SXTextStyle style);
void SXModule_Text_SetTextColor(SXOpaqueModule module, uint32_t color);
void SXModule_Text_SetBackgroundColor(SXOpaqueModule module, uint32_t color);
void SXModule_Text_SetSizeFactor(SXOpaqueModule module, float factor);
void SXModule_Text_SetAlignment(SXOpaqueModule module, SXTextHorizontalAlignment alignment);
void SXModule_Text_SetWrapping(SXOpaqueModule module, uint8_t flag);
uint8_t SXModule_KorrelText_SetText(SXOpaqueModule module, const QTextDocument* text);
void SXModule_KorrelText_SetBackgroundColor(SXOpaqueModule module, uint32_t color);
void SXModule_KorrelText_SetShadow(SXOpaqueModule module, const QString* shadow);
void SXModule_KorrelText_SetStandardSize(SXOpaqueModule module, float width, float height);
void SXModule_KorrelText_SetPremultipliedOutput(SXOpaqueModule module, uint8_t flag);
void SXModule_KorrelText_SetTextRectangle(SXOpaqueModule module, SXRect rect);
uint8_t SXModule_Sound_SetSoundTrack(SXOpaqueModule module, const void* movie);
uint8_t SXModule_Sound_SetStartFrame(SXOpaqueModule module, double seconds);
uint8_t SXModule_Sound_SetDurations(SXOpaqueModule module, double in, double hold, double out);
uint8_t SXModule_Sound_SetDuration(SXOpaqueModule module, double duration);
uint8_t SXModule_Sound_SetVolume(SXOpaqueModule module, float volume);
uint8_t SXModule_YUVImporter_SetYUVFrameBuffer(SXOpaqueModule module, const void* buffer, int32_t width,
                                               int32_t height, int32_t rowBytes, SXYUVPixelFormat format);
uint8_t SXModule_YUVImporter_SetFrameBuffer(SXOpaqueModule module, const void* buffer, int32_t width,
                                            int32_t height, int32_t rowBytes);
void SXModule_YUVImporter_FrameChanged(SXOpaqueModule module);
void SXModule_YUVImporter_SetImageLayout(SXOpaqueModule module, float x, float y, float width, float height);

// Media. Pictures given from memory are not copied: they must outlive the module.
uint8_t SXModule_Media_InsertMediaFromFile(SXOpaqueModule module, int32_t index, const QUrl* file);
uint8_t SXModule_Media_InsertMediaFromImage(SXOpaqueModule module, int32_t index, int32_t width, int32_t height,
                                            int32_t rowBytes, const void* pixels, float factor,
                                            uint8_t nonNativeByteOrder);
uint8_t SXModule_Media_InsertMediaFromFileWithLayout(SXOpaqueModule module, int32_t index, const QUrl* file,
                                                     float x, float y, float width, float height);
void SXModule_Media_RemoveMedia(SXOpaqueModule module, int32_t index);
double SXModule_Media_GetTotalDuration(SXOpaqueModule module);
void SXModule_Media_SetCurrentMedia(SXOpaqueModule module, int32_t index, uint8_t flag);
int32_t SXModule_Media_GetCurrentMedia(SXOpaqueModule module);
void SXModule_Media_CacheMedia(SXOpaqueModule module, int32_t index);
uint8_t SXModule_Media_SetMediaLayout(SXOpaqueModule module, int32_t index, float x, float y, float width,
                                      float height);
uint8_t SXModule_Media_SetMediaDurations(SXOpaqueModule module, int32_t index, double in, double hold, double out);
uint8_t SXModule_Media_SetMediaDuration(SXOpaqueModule module, int32_t index, double duration);
uint8_t SXModule_Media_SetMediaEnding(SXOpaqueModule module, int32_t index, SXMediaEnding ending);
uint8_t SXModule_Media_SetMediaStartFrame(SXOpaqueModule module, int32_t index, double seconds);
uint8_t SXModule_Media_SetMediaUseTransparentColor(SXOpaqueModule module, int32_t index, uint8_t flag);
uint8_t SXModule_Media_SetMediaTransparentColor(SXOpaqueModule module, int32_t index, uint32_t color,
                                                float tolerance);
uint8_t SXModule_Media_SetImageLayout(SXOpaqueModule module, float x, float y, float width, float height,
                                      uint32_t backgroundColor, uint8_t flag);
void SXModule_Media_UpdateMedia(SXOpaqueModule module, int32_t index);
int32_t SXModule_Media_GetNumOfLayers(SXOpaqueModule module, int32_t index);
void SXModule_Media_EnableLayer(SXOpaqueModule module, int32_t media, int32_t layer, uint8_t flag, float alpha);
void SXModule_Media_SetMediaChangeCallback(SXOpaqueModule module, SXMediaChangeCallback callback, void* userWord);
void SXModule_Media_SetResolutionMode(SXOpaqueModule module, uint8_t flag, int32_t a, int32_t b);
void SXModule_Media_SetPlayHints(SXOpaqueModule module, uint8_t flag, SXMediaFieldMode fieldMode);
void SXModule_Media_SetUseBicubicResampling(SXOpaqueModule module, uint8_t flag);
void SXModule_Media_SetUseEmbeddedTintrelProfile(SXOpaqueModule module, uint8_t flag);
void SXModule_Media_SetAspectRatioMode(SXOpaqueModule module, SXMediaAspectRatioMode mode);

// The video output of a layer: its 2D layers, each by index.
void SXModule_VideoOutput_SetModuleIndex(SXOpaqueModule module, int32_t index);
uint8_t SXModule_VideoOutput_GetModuleIndex(SXOpaqueModule module, int32_t* index);
int32_t SXModule_VideoOutput_GetTaggedLayerIndex(SXOpaqueModule module, SXModuleTag tag);
void SXModule_VideoOutput_SetLayerPosition(SXOpaqueModule module, uint32_t layer, float x, float y, float width,
                                           float height);
uint8_t SXModule_VideoOutput_GetLayerPosition(SXOpaqueModule module, uint32_t layer, float* x, float* y,
                                              float* width, float* height);
void SXModule_VideoOutput_SetLayerRotation(SXOpaqueModule module, uint32_t layer, float angle, float ignored);
uint8_t SXModule_VideoOutput_GetLayerRotation(SXOpaqueModule module, uint32_t layer, float* angle, float* ignored);
void SXModule_VideoOutput_SetLayerVisible(SXOpaqueModule module, uint32_t layer, uint8_t flag);
uint8_t SXModule_VideoOutput_GetLayerVisible(SXOpaqueModule module, uint32_t layer);
void SXModule_VideoOutput_SetLayerFreezeFrame(SXOpaqueModule module, uint32_t layer, uint8_t flag);
uint8_t SXModule_VideoOutput_GetLayerFreezeFrame(SXOpaqueModule module, uint32_t layer);
void SXModule_VideoOutput_SetLayerConstantColor(SXOpaqueModule module, uint32_t layer, float alpha, float red,
                                                float green, float blue);
void SXModule_VideoOutput_SetLayerAlphaMode(SXOpaqueModule module, uint32_t layer, uint8_t a, uint8_t b, uint8_t c);
void SXModule_VideoOutput_SetLayerMousing(SXOpaqueModule module, uint32_t layer, float a, float b);
void SXModule_VideoOutput_SetLayerPremultipliedAlpha(SXOpaqueModule module, uint32_t layer, uint8_t flag);
void SXModule_VideoOutput_SetLayerTextureClientStorage(SXOpaqueModule module, uint32_t layer, uint8_t flag);
void SXModule_VideoOutput_SetLayerUseScissoring(SXOpaqueModule module, uint32_t layer, uint8_t flag);
void SXModule_VideoOutput_SetLayerUseMipMapping(SXOpaqueModule module, uint32_t layer, uint8_t flag);
void SXModule_VideoOutput_SetLayerUseNearestFiltering(SXOpaqueModule module, uint32_t layer, uint8_t flag);

} // extern "C"
