#include "SXStack.h"

#include "SXLayer.h"

#include "Runtime/Log.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace {

constexpr ZCode kSapi = Z_CODE('s', 'a', 'p', 'i');
constexpr ZCode kStackControlCategory = Z_CODE('c', 't', 'r', 'l');
constexpr ZCode kVocn = Z_CODE('v', 'o', 'c', 'n');

std::mutex& liveMutex()
{
    static std::mutex m;
    return m;
}
std::set<const void*>& liveObjects()
{
    static std::set<const void*> s;
    return s;
}

bool isLive(const void* object)
{
    std::lock_guard<std::mutex> lock(liveMutex());
    return object && liveObjects().count(object) != 0;
}

template <typename Record>
Record* lookup(ZRecordHeader* (*get)(ZPatch*, COpaqueErrorReporter, ZCode, ZCode, uint16_t, uint16_t),
               ZPatch* patch, ZCode category, ZCode type, uint16_t major, uint16_t minor)
{
    return reinterpret_cast<Record*>(get(patch, &gErrorReporter, category, type, major, minor));
}

template <typename Record>
Record* lookupGroup(ZGroup* group, ZCode category, ZCode type, uint16_t major, uint16_t minor)
{
    return reinterpret_cast<Record*>(Group_GetExportedAPI(group, &gErrorReporter, category, type, major, minor));
}

} // namespace

namespace Stratel {

bool isLiveObject(const void* object)
{
    return isLive(object);
}

void registerLive(const void* object, bool live)
{
    std::lock_guard<std::mutex> lock(liveMutex());
    if (live)
        liveObjects().insert(object);
    else
        liveObjects().erase(object);
}

SXStack* importStack(SXOpaqueStack handle)
{
    auto* stack = reinterpret_cast<SXStack*>(handle);
    return isLive(static_cast<SXUserPtrHolder*>(stack)) ? stack : nullptr;
}

SXOpaqueStack exportStack(SXStack* stack)
{
    return reinterpret_cast<SXOpaqueStack>(stack);
}

SXLayer* importLayer(SXOpaqueLayer handle)
{
    auto* layer = reinterpret_cast<SXLayer*>(handle);
    return isLive(layer) ? layer : nullptr;
}

SXOpaqueLayer exportLayer(SXLayer* layer)
{
    return reinterpret_cast<SXOpaqueLayer>(layer);
}

} // namespace Stratel

SXStack::SXStack(SXStackCoordinateSystem coordinateSystem, SXSize axisScale)
    : SXMutexHolder(true), mCoordinateSystem(coordinateSystem), mAxisScale(axisScale)
{
}

SXStack* SXStack::Create(SXStackCoordinateSystem coordinateSystem, SXSize axisScale)
{
    SXMutexAutoLocker engineLock(SXEngine::sMutex);
    auto* stack = new SXStack(coordinateSystem, axisScale);
    const char* failure = nullptr;
    if (!SXEngine::sEngine || !(stack->mPatch = Engine_NewPatch(SXEngine::sEngine, &gErrorReporter, nullptr)))
        failure = "Could not create the patch";
    else if (!(stack->mTopGroup = Patch_NewTopGroup(stack->mPatch, &gErrorReporter)))
        failure = "Could not create the top group";
    else if (!(stack->mPatchTimeControl = lookup<ZPatchTimeControlAPI>(Patch_GetExportedAPI, stack->mPatch, kSapi,
                                                                       Z_CODE('t', 'm', 'c', 't'), 4, 1)))
        failure = "No patch-level time control API";
    else if (!(stack->mTimeControl =
                   lookupGroup<ZTimeControlAPI>(stack->mTopGroup, kSapi, Z_CODE('t', 'm', 'c', 't'), 1, 0)))
        failure = "No time control API";
    else if (!(stack->mTimeManager =
                   lookupGroup<ZGroupTimeAPI>(stack->mTopGroup, kSapi, Z_CODE('g', 't', 'i', 'm'), 1, 0)))
        failure = "No time manager API";
    else if (!(stack->mVideoOutputControl =
                   lookup<ZVideoOutputControlAPI>(Patch_GetExportedAPI, stack->mPatch, kStackControlCategory, kVocn, 4, 1)))
        failure = "No video output control API";
    else if (!(stack->mOutputContextAPI = lookup<ZOutputContextAPI>(
                   Patch_GetExportedAPI, stack->mPatch, Z_CODE('v', 'm', 'g', 'r'), Z_CODE('s', 'c', 'r', 'm'), 1, 1)))
        failure = "No context API";
    if (failure) {
        Platform::systemLog(QStringLiteral("ZephronLayer: Stack creation failed: %1").arg(QLatin1String(failure)));
        delete stack;
        return nullptr;
    }
    Stratel::registerLive(static_cast<SXUserPtrHolder*>(stack), true);
    return stack;
}

SXStack::~SXStack()
{
    Stratel::registerLive(static_cast<SXUserPtrHolder*>(this), false);
    if (mPatch && Patch_IsPerforming(mPatch, &gErrorReporter))
        Patch_PerformStop(mPatch, &gErrorReporter);
    while (!mLayers.empty()) {
        SXLayer* layer = mLayers.back();
        mLayers.pop_back();
        delete layer;
    }
    if (mPatch)
        Engine_DeletePatch(SXEngine::sEngine, &gErrorReporter, &mPatch);
    mPatch = nullptr;
    mTopGroup = nullptr;
}

void SXStack::UpdateOutputContext()
{
    if (mOutputContextAPI && mOutputContextAPI->SetOutputContext)
        mOutputContextAPI->SetOutputContext(mOutputContextAPI->instance, mOutputContext, mOutputScale,
                                            mNominalFrameRate, &mCalculationSize, mFlipVertical, mNoFlush);
}

void SXStack::SetOutputContext(void* context, float scale, bool noFlush)
{
    mOutputContext = context;
    mOutputScale = scale;
    mNoFlush = noFlush;
    UpdateOutputContext();
}

void SXStack::UpdateOutputContext(bool restart)
{
    if (restart && IsPerforming()) {
        Patch_PerformStop(mPatch, &gErrorReporter);
        Patch_PerformStart(mPatch, &gErrorReporter);
    }
}

void SXStack::SetCalculationSize(SXSize size)
{
    mCalculationSize = {size.width, size.height};
    UpdateOutputContext();
}

void SXStack::SetNominalFrameRate(double framesPerSecond)
{
    mNominalFrameRate = framesPerSecond;
    UpdateOutputContext();
}

void SXStack::SetFlipVertical(bool flag)
{
    mFlipVertical = flag;
    UpdateOutputContext();
}

bool SXStack::CopyOutputPixels(int32_t width, int32_t height, int32_t rowBytes, void* buffer, bool flag)
{
    if (!mOutputContextAPI || !mOutputContextAPI->CopyPixels)
        return false;
    return mOutputContextAPI->CopyPixels(mOutputContextAPI->instance, width, height, rowBytes, buffer, flag) != 0;
}

bool SXStack::PerformStart()
{
    return Patch_PerformStart(mPatch, &gErrorReporter) != 0;
}

void SXStack::PerformStop()
{
    Patch_PerformStop(mPatch, &gErrorReporter);
}

void SXStack::PerformIdle(bool flag)
{
    if (flag && mOutputContextAPI && mOutputContextAPI->PrepareIdle)
        mOutputContextAPI->PrepareIdle(mOutputContextAPI->instance);
    Patch_PerformIdle(mPatch, &gErrorReporter);
}

bool SXStack::IsPerforming()
{
    return Patch_IsPerforming(mPatch, &gErrorReporter) != 0;
}

void SXStack::ConvertToZephronCoordinates(SXPoint& point) const
{
    if (mAxisScale.width == 0.0f)
        return;
    point.x /= mAxisScale.width;
    point.y /= mAxisScale.height;
    if (mCoordinateSystem == kSXStackCoordinatesFlipped)
        point.y = static_cast<float>(1.0 - static_cast<double>(point.y));
}

void SXStack::ConvertToZephronCoordinates(SXRect& rect) const
{
    if (mAxisScale.width == 0.0f)
        return;
    rect.x /= mAxisScale.width;
    rect.y /= mAxisScale.height;
    rect.width /= mAxisScale.width;
    rect.height /= mAxisScale.height;
    if (mCoordinateSystem == kSXStackCoordinatesFlipped)
        rect.y = static_cast<float>(1.0 - static_cast<double>(rect.y) - static_cast<double>(rect.height));
}

void SXStack::ProcessMouse(float x, float y, int32_t buttonState, void* userArgument)
{
    mPendingInvocations.clear();
    SXPoint point {x, y};
    ConvertToZephronCoordinates(point);
    if (mOutputContextAPI && mOutputContextAPI->MouseEvent)
        mOutputContextAPI->MouseEvent(mOutputContextAPI->instance, point.x, point.y, buttonState != 0);
    // Taken out first: a callback may process another mouse event on this stack.
    std::vector<MouseInvocation> pending;
    pending.swap(mPendingInvocations);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        it->callback(it->layer, it->action, userArgument);
}

void SXStack::RegisterMouseCallbackInvocation(SXMouseCallback callback, SXOpaqueLayer layer, int32_t action)
{
    if (callback)
        mPendingInvocations.push_back({callback, layer, action});
}

SXLayer* SXStack::FindHitLayer(float x, float y, SXMouseThreshold threshold, uint32_t* word, SXPoint* point)
{
    SXPoint converted {x, y};
    ConvertToZephronCoordinates(converted);
    float hitX = 0.0f;
    float hitY = 0.0f;
    ZGroup* group = nullptr;
    if (mOutputContextAPI && mOutputContextAPI->HitTest)
        group = mOutputContextAPI->HitTest(mOutputContextAPI->instance, converted.x, converted.y, threshold == 1,
                                           nullptr, word, &hitX, &hitY);
    if (point)
        *point = {hitX, hitY};
    if (!group)
        return nullptr;
    // The front-end word of a layer's group is the layer; anything else is not ours.
    return Stratel::importLayer(
        reinterpret_cast<SXOpaqueLayer>(Group_GetFrontEndUserPtr(group, &gErrorReporter)));
}

void SXStack::Renumber()
{
    for (size_t i = 0; i < mLayers.size(); ++i)
        mLayers[i]->SetLayerIndex(static_cast<int32_t>(i));
}

void SXStack::AddLayer(SXLayer* layer, int32_t index)
{
    if (index < 0 || index >= CountLayers())
        mLayers.push_back(layer);
    else
        mLayers.insert(mLayers.begin() + index, layer);
    Renumber();
}

void SXStack::RemoveLayer(SXLayer* layer)
{
    auto it = std::find(mLayers.begin(), mLayers.end(), layer);
    if (it == mLayers.end())
        return;
    mLayers.erase(it);
    // Renumbered at once so the video output's draw order never goes stale.
    Renumber();
}

void SXStack::SetIndexOf(SXLayer* layer, int32_t index)
{
    const int32_t current = FetchIndexOf(layer);
    if (current < 0 || current == index)
        return;
    mLayers.erase(mLayers.begin() + current);
    AddLayer(layer, index);
}

int32_t SXStack::FetchIndexOf(const SXLayer* layer) const
{
    auto it = std::find(mLayers.begin(), mLayers.end(), layer);
    return it == mLayers.end() ? -1 : static_cast<int32_t>(it - mLayers.begin());
}

SXLayer* SXStack::LayerAt(int32_t index) const
{
    return index >= 0 && index < CountLayers() ? mLayers[static_cast<size_t>(index)] : nullptr;
}

void SXStack::DumpLayers() const
{
    for (const SXLayer* layer : mLayers)
        layer->PrintDescription();
}

void SXStack::SetBackgroundColor(uint32_t color)
{
    if (mVideoOutputControl && mVideoOutputControl->SetBackgroundColor)
        mVideoOutputControl->SetBackgroundColor(nullptr, color, mVideoOutputControl->instance);
}

bool SXStack::GetBackgroundColor(uint32_t* color)
{
    if (!mVideoOutputControl || !mVideoOutputControl->GetBackgroundColor)
        return false;
    return mVideoOutputControl->GetBackgroundColor(nullptr, color, mVideoOutputControl->instance) != 0;
}

void SXStack::SetClippingEnabled(bool flag)
{
    if (mVideoOutputControl && mVideoOutputControl->SetClippingEnabled)
        mVideoOutputControl->SetClippingEnabled(nullptr, flag, mVideoOutputControl->instance);
}

void SXStack::SetScissorRect(SXRect rect)
{
    if (mVideoOutputControl && mVideoOutputControl->SetScissorRect)
        mVideoOutputControl->SetScissorRect(nullptr, rect.x, rect.y, rect.width, rect.height,
                                            mVideoOutputControl->instance);
}

void SXStack::SetCameraDistance(float distance)
{
    if (mVideoOutputControl && mVideoOutputControl->SetCameraDistance)
        mVideoOutputControl->SetCameraDistance(nullptr, distance, mVideoOutputControl->instance);
}

void SXStack::SetUseBackgroundScissoring(bool flag)
{
    if (mVideoOutputControl && mVideoOutputControl->SetUseBackgroundScissoring)
        mVideoOutputControl->SetUseBackgroundScissoring(nullptr, flag, mVideoOutputControl->instance);
}

void SXStack::SetTVSafeAreaEnabled(bool flag)
{
    if (mVideoOutputControl && mVideoOutputControl->SetTVSafeAreaEnabled)
        mVideoOutputControl->SetTVSafeAreaEnabled(nullptr, flag, mVideoOutputControl->instance);
}

void SXStack::TransitionCaptureNextFrame()
{
    if (mVideoOutputControl && mVideoOutputControl->TransitionCaptureNextFrame)
        mVideoOutputControl->TransitionCaptureNextFrame(nullptr, mVideoOutputControl->instance);
}

void SXStack::TransitionStop()
{
    if (mVideoOutputControl && mVideoOutputControl->TransitionStop)
        mVideoOutputControl->TransitionStop(nullptr, mVideoOutputControl->instance);
}

void SXStack::TransitionStart(const void* dictionary, bool flag)
{
    if (mVideoOutputControl && mVideoOutputControl->TransitionStart)
        mVideoOutputControl->TransitionStart(nullptr, dictionary, flag, mVideoOutputControl->instance);
}

void SXStack::TransitionSetValue(float value)
{
    if (mVideoOutputControl && mVideoOutputControl->TransitionSetValue)
        mVideoOutputControl->TransitionSetValue(nullptr, value, mVideoOutputControl->instance);
}

void SXStack::StartTime()
{
    if (mTimeControl && mTimeControl->StartTime)
        mTimeControl->StartTime(mTimeControl->instance);
}

void SXStack::StopTime()
{
    if (mTimeControl && mTimeControl->StopTime)
        mTimeControl->StopTime(mTimeControl->instance);
}

void SXStack::SetTime(double seconds)
{
    if (mTimeControl && mTimeControl->SetTime)
        mTimeControl->SetTime(mTimeControl->instance, seconds);
}

double SXStack::GetTime()
{
    if (!mTimeManager || !mTimeManager->CurrentTime)
        return 0.0;
    return mTimeManager->CurrentTime(mTimeManager->instance);
}

void SXStack::SetTimeSpeed(double speed)
{
    if (mTimeControl && mTimeControl->SetSpeed)
        mTimeControl->SetSpeed(mTimeControl->instance, static_cast<float>(speed));
}

void SXStack::SetTimeMode(SXTimeMode mode)
{
    if (mPatchTimeControl && mPatchTimeControl->SetMode)
        mPatchTimeControl->SetMode(mPatchTimeControl->instance,
                                   mode == kSXTimeModeManual ? Z_CODE('m', 'a', 'n', 'u') : Z_CODE('a', 'u', 't', 'o'));
}

void SXStack::TimeStep()
{
    if (mPatchTimeControl && mPatchTimeControl->Step)
        mPatchTimeControl->Step(mPatchTimeControl->instance);
}

void SXStack::SetBufferAllocationScheme(SXBufferAllocationScheme scheme)
{
    Patch_SetPreference(mPatch, &gErrorReporter, Z_CODE('p', 'r', 'b', 'm'), scheme);
}
