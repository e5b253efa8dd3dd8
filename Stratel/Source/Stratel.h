// Stratel: the layer-engine client library. Plain exported functions over opaque stack, layer and module
// handles; each export logs (when switched on), imports its handle, holds the stack lock and calls one method.
#pragma once

#include <QString>

#include <cstdint>

extern "C" {

typedef struct SXOpaqueStackRec* SXOpaqueStack;
typedef struct SXOpaqueLayerRec* SXOpaqueLayer;
typedef struct SXOpaqueModuleRec* SXOpaqueModule;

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

} // extern "C"
