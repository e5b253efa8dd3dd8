// A stack: one engine patch with its top group, the layers drawn in it, its output context and its time.
#pragma once

#include "SXEngine.h"

#include <vector>

class SXLayer;

class SXStack : public SXUserPtrHolder, public SXMutexHolder {
public:
    // Builds the stack complete or not at all (null, with the reason in the system log).
    static SXStack* Create(SXStackCoordinateSystem coordinateSystem, SXSize axisScale);
    ~SXStack() override;

    ZPatch* GetPatch() const { return mPatch; }
    ZGroup* GetTopGroup() const { return mTopGroup; }
    SXStackCoordinateSystem GetCoordinateSystem() const { return mCoordinateSystem; }

    void SetOutputContext(void* context, float scale, bool noFlush);
    void UpdateOutputContext();
    void UpdateOutputContext(bool restart);
    void SetAxisScale(SXSize scale) { mAxisScale = scale; }
    void SetCalculationSize(SXSize size);
    void SetNominalFrameRate(double framesPerSecond);
    void SetFlipVertical(bool flag);
    bool CopyOutputPixels(int32_t width, int32_t height, int32_t rowBytes, void* buffer, bool flag);

    bool PerformStart();
    void PerformStop();
    void PerformIdle(bool flag);
    bool IsPerforming();

    void ProcessMouse(float x, float y, int32_t buttonState, void* userArgument);
    // Called by the video output during a mouse event, through the layer's mouse glue.
    void RegisterMouseCallbackInvocation(SXMouseCallback callback, SXOpaqueLayer layer, int32_t action);
    SXLayer* FindHitLayer(float x, float y, SXMouseThreshold threshold, uint32_t* word, SXPoint* point);

    void AddLayer(SXLayer* layer, int32_t index);
    void RemoveLayer(SXLayer* layer);
    void SetIndexOf(SXLayer* layer, int32_t index);
    int32_t FetchIndexOf(const SXLayer* layer) const;
    int32_t CountLayers() const { return static_cast<int32_t>(mLayers.size()); }
    SXLayer* LayerAt(int32_t index) const;
    void DumpLayers() const;

    void ConvertToZephronCoordinates(SXPoint& point) const;
    void ConvertToZephronCoordinates(SXRect& rect) const;

    void SetBackgroundColor(uint32_t color);
    bool GetBackgroundColor(uint32_t* color);
    void SetClippingEnabled(bool flag);
    void SetScissorRect(SXRect rect);
    void SetCameraDistance(float distance);
    void SetUseBackgroundScissoring(bool flag);
    void SetTVSafeAreaEnabled(bool flag);
    void TransitionCaptureNextFrame();
    void TransitionStop();
    void TransitionStart(const void* dictionary, bool flag);
    void TransitionSetValue(float value);

    void StartTime();
    void StopTime();
    void SetTime(double seconds);
    double GetTime();
    void SetTimeSpeed(double speed);
    void SetTimeMode(SXTimeMode mode);
    void TimeStep();
    void SetBufferAllocationScheme(SXBufferAllocationScheme scheme);

private:
    struct MouseInvocation {
        SXMouseCallback callback;
        SXOpaqueLayer layer;
        int32_t action;
    };

    SXStack(SXStackCoordinateSystem coordinateSystem, SXSize axisScale);
    void Renumber();

    ZPatch* mPatch = nullptr;
    ZGroup* mTopGroup = nullptr;
    SXStackCoordinateSystem mCoordinateSystem;
    SXSize mAxisScale;
    ZVideoOutputControlAPI* mVideoOutputControl = nullptr;
    ZOutputContextAPI* mOutputContextAPI = nullptr;
    ZPatchTimeControlAPI* mPatchTimeControl = nullptr;
    ZTimeControlAPI* mTimeControl = nullptr;
    ZGroupTimeAPI* mTimeManager = nullptr;
    std::vector<SXLayer*> mLayers;
    std::vector<MouseInvocation> mPendingInvocations;
    void* mOutputContext = nullptr;
    bool mNoFlush = false;
    bool mFlipVertical = false;
    ZSize32 mCalculationSize {0.0f, 0.0f};
    double mNominalFrameRate = 0.0;
    float mOutputScale = 1.0f;
};

namespace Stratel {

// Handles are checked against the stacks and layers alive: a stale handle reads as null.
SXStack* importStack(SXOpaqueStack handle);
SXOpaqueStack exportStack(SXStack* stack);
SXLayer* importLayer(SXOpaqueLayer handle);
SXOpaqueLayer exportLayer(SXLayer* layer);
void registerLive(const void* object, bool live);
bool isLiveObject(const void* object);

} // namespace Stratel
