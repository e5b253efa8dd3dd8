// The stack family: log line, handle import, the stack lock for the whole call, one method.
#include "SXExport.h"

#include <cstdint>

namespace {

using Stratel::asNumber;
using Stratel::format;
using Stratel::plainText;

template <typename Result, typename Text, typename Body>
Result call(SXOpaqueStack handle, uint8_t logSwitch, bool withName, Text text, Result fallback, Body body)
{
    SXStack* stack = Stratel::importStack(handle);
    if (logSwitch)
        Stratel::logLine(text(), withName ? stack : nullptr);
    if (!stack)
        return fallback;
    SXMutexAutoLocker lock(*stack);
    return body(stack);
}

template <typename Text, typename Body>
void call(SXOpaqueStack handle, Text text, Body body)
{
    call<int>(handle, gZephronLogNormal, true, text, 0, [&](SXStack* stack) {
        body(stack);
        return 0;
    });
}

template <typename Result, typename Text, typename Body>
Result answer(SXOpaqueStack handle, Text text, Result fallback, Body body)
{
    return call<Result>(handle, gZephronLogNormal, true, text, fallback, body);
}

} // namespace

extern "C" {

SXOpaqueStack SXStack_Create(SXStackCoordinateSystem coordinateSystem, SXSize axisScale)
{
    if (gZephronLogNormal)
        Stratel::logLine("SXStack_Create");
    SXOpaqueStack result = Stratel::exportStack(SXStack::Create(coordinateSystem, axisScale));
    if (gZephronLogNormal)
        Stratel::writeRaw(format("Stratel: result is %p\n", static_cast<void*>(result)));
    return result;
}

void SXStack_Delete(SXOpaqueStack handle)
{
    if (gZephronLogNormal)
        Stratel::logLine("SXStack_Delete", Stratel::importStack(handle));
    SXMutexAutoLocker engineLock(SXEngine::sMutex);
    // Checked again under the engine lock, so two deletions of one stack cannot both go ahead.
    SXStack* stack = Stratel::importStack(handle);
    if (!stack)
        return;
    Stratel::registerLive(static_cast<SXUserPtrHolder*>(stack), false);
    {
        SXMutexAutoLocker lock(*stack);
    }
    delete stack;
}

void SXStack_SetName(SXOpaqueStack stack, const QString* name)
{
    call(stack, plainText("SXStack_SetName"), [&](SXStack* s) { s->SetName(name); });
}

void SXStack_SetUserPtr(SXOpaqueStack stack, void* word)
{
    call(stack, plainText("SXStack_SetUserPtr"), [&](SXStack* s) { s->SetUserPtr(word); });
}

void* SXStack_GetUserPtr(SXOpaqueStack stack)
{
    return answer<void*>(stack, plainText("SXStack_GetUserPtr"), nullptr, [](SXStack* s) { return s->GetUserPtr(); });
}

void SXStack_SetOutputContext(SXOpaqueStack stack, void* context, SXRect view, SXRect clip, float scale,
                              uint8_t inFront, uint8_t noFlush)
{
    call(stack,
         [&] {
             return format("SXStack_SetOutputContext in context %ld, view rect %f %f %f %f, clip rect %f %f %f %f, "
                           "in front %d no flush %d",
                           asNumber(context), view.x, view.y, view.width, view.height, clip.x, clip.y, clip.width,
                           clip.height, inFront, noFlush);
         },
         [&](SXStack* s) { s->SetOutputContext(context, scale, noFlush != 0); });
}

void SXStack_UpdateOutputContext(SXOpaqueStack stack, SXRect, SXRect, uint8_t restart)
{
    call(stack, plainText("SXStack_UpdateOutputSurface"), [&](SXStack* s) { s->UpdateOutputContext(restart != 0); });
}

void SXStack_SetAxisScale(SXOpaqueStack stack, float width, float height)
{
    call(stack, [&] { return format("SXStack_SetAxisScale to %f %f", width, height); },
         [&](SXStack* s) { s->SetAxisScale({width, height}); });
}

void SXStack_SetCalculationSize(SXOpaqueStack stack, float width, float height)
{
    call(stack, [&] { return format("SXStack_SetCalculationSize to %f %f", width, height); },
         [&](SXStack* s) { s->SetCalculationSize({width, height}); });
}

void SXStack_SetNominalFrameRate(SXOpaqueStack stack, double framesPerSecond)
{
    call(stack, [&] { return format("SXStack_SetNominalFrameRate to %f", static_cast<float>(framesPerSecond)); },
         [&](SXStack* s) { s->SetNominalFrameRate(framesPerSecond); });
}

void SXStack_SetFlipVertical(SXOpaqueStack stack, uint8_t flag)
{
    call(stack, [&] { return format("SXStack_SetFlipVertical to %d", flag); },
         [&](SXStack* s) { s->SetFlipVertical(flag != 0); });
}

uint8_t SXStack_CopyOutputPixels(SXOpaqueStack stack, int32_t width, int32_t height, int32_t rowBytes,
                                 void* buffer, uint8_t flag)
{
    return answer<uint8_t>(
        stack,
        [&] {
            return format("SXStack_CopyOutputPixels to buffer %ld, size %d %d, rowbytes %d", asNumber(buffer), width,
                          height, rowBytes);
        },
        0, [&](SXStack* s) -> uint8_t { return s->CopyOutputPixels(width, height, rowBytes, buffer, flag != 0); });
}

uint8_t SXStack_PerformStart(SXOpaqueStack stack)
{
    return answer<uint8_t>(stack, plainText("SXStack_PerformStart"), 0,
                           [](SXStack* s) -> uint8_t { return s->PerformStart(); });
}

void SXStack_PerformStop(SXOpaqueStack stack)
{
    call(stack, plainText("SXStack_PerformStop"), [](SXStack* s) { s->PerformStop(); });
}

void SXStack_PerformIdle(SXOpaqueStack stack, uint8_t flag)
{
    call<int>(stack, gZephronLogPeriodical, false, plainText("SXStack_PerformIdle"), 0, [&](SXStack* s) {
        s->PerformIdle(flag != 0);
        return 0;
    });
}

void SXStack_ProcessMouse(SXOpaqueStack stack, float x, float y, int32_t buttonState, void* userArgument)
{
    call<int>(
        stack, gZephronLogPeriodical, false,
        [&] { return format("SXStack_ProcessMouse at %f %f, button state %d", x, y, buttonState); }, 0,
        [&](SXStack* s) {
            s->ProcessMouse(x, y, buttonState, userArgument);
            return 0;
        });
}

SXOpaqueLayer SXStack_FindHitLayer(SXOpaqueStack stack, float x, float y, SXMouseThreshold threshold,
                                   uint32_t* word, SXPoint* point)
{
    return answer<SXOpaqueLayer>(stack, [&] { return format("SXStack_FindHitLayer at %f %f", x, y); }, nullptr,
                                 [&](SXStack* s) {
                                     return Stratel::exportLayer(s->FindHitLayer(x, y, threshold, word, point));
                                 });
}

int32_t SXStack_CountLayers(SXOpaqueStack stack)
{
    return answer<int32_t>(stack, plainText("SXStack_CountLayers"), 0, [](SXStack* s) { return s->CountLayers(); });
}

void SXStack_DumpLayers(SXOpaqueStack stack)
{
    call(stack, plainText("SXStack_DumpLayers"), [](SXStack* s) { s->DumpLayers(); });
}

void SXStack_SetBackgroundColor(SXOpaqueStack stack, uint32_t color)
{
    call(stack, [&] { return format("SXStack_SetBackgroundColor to %d", static_cast<int>(color)); },
         [&](SXStack* s) { s->SetBackgroundColor(color); });
}

uint8_t SXStack_GetBackgroundColor(SXOpaqueStack stack, uint32_t* color)
{
    return answer<uint8_t>(stack, plainText("SXStack_GetBackgroundColor"), 0,
                           [&](SXStack* s) -> uint8_t { return s->GetBackgroundColor(color); });
}

void SXStack_SetClippingEnabled(SXOpaqueStack stack, uint8_t flag)
{
    call(stack, [&] { return format("SXStack_SetClippingEnabled to %d", flag); },
         [&](SXStack* s) { s->SetClippingEnabled(flag != 0); });
}

void SXStack_SetScissorRect(SXOpaqueStack stack, SXRect rect)
{
    call(stack,
         [&] { return format("SXStack_SetScissorRect %f %f %f %f", rect.x, rect.y, rect.width, rect.height); },
         [&](SXStack* s) { s->SetScissorRect(rect); });
}

void SXStack_SetCameraDistance(SXOpaqueStack stack, float distance)
{
    call(stack, plainText("SXStack_SetCameraDistance"), [&](SXStack* s) { s->SetCameraDistance(distance); });
}

void SXStack_SetUseBackgroundScissoring(SXOpaqueStack stack, uint8_t flag)
{
    call(stack, [&] { return format("SXStack_SetUseBackgroundScissoring %i", flag); },
         [&](SXStack* s) { s->SetUseBackgroundScissoring(flag != 0); });
}

void SXStack_SetTVSafeAreaEnabled(SXOpaqueStack stack, uint8_t flag)
{
    call(stack, [&] { return format("SXStack_SetTVSafeAreaEnabled to %d", flag); },
         [&](SXStack* s) { s->SetTVSafeAreaEnabled(flag != 0); });
}

void SXStack_Transition_CaptureNextFrame(SXOpaqueStack stack)
{
    call(stack, plainText("SXStack_Transition_CaptureNextFrame"), [](SXStack* s) { s->TransitionCaptureNextFrame(); });
}

void SXStack_Transition_Stop(SXOpaqueStack stack)
{
    call(stack, plainText("SXStack_Transition_Stop"), [](SXStack* s) { s->TransitionStop(); });
}

void SXStack_Transition_Start(SXOpaqueStack stack, const void* dictionary, uint8_t flag)
{
    call(stack, [&] { return format("SXStack_Transition_Start to %p", dictionary); },
         [&](SXStack* s) { s->TransitionStart(dictionary, flag != 0); });
}

void SXStack_Transition_SetValue(SXOpaqueStack stack, float value)
{
    call(stack, [&] { return format("SXStack_Transition_SetValue to %f", value); },
         [&](SXStack* s) { s->TransitionSetValue(value); });
}

void SXStack_StartTime(SXOpaqueStack stack)
{
    call(stack, plainText("SXStack_StartTime"), [](SXStack* s) { s->StartTime(); });
}

void SXStack_StopTime(SXOpaqueStack stack)
{
    call(stack, plainText("SXStack_StopTime"), [](SXStack* s) { s->StopTime(); });
}

void SXStack_SetTime(SXOpaqueStack stack, double seconds)
{
    call(stack, [&] { return format("SXStack_SetTime to %f", static_cast<float>(seconds)); },
         [&](SXStack* s) { s->SetTime(seconds); });
}

double SXStack_GetTime(SXOpaqueStack stack)
{
    return answer<double>(stack, plainText("SXStack_GetTime"), 0.0, [](SXStack* s) { return s->GetTime(); });
}

void SXStack_SetTimeSpeed(SXOpaqueStack stack, double speed)
{
    call(stack, [&] { return format("SXStack_SetTimeSpeed to %f", static_cast<float>(speed)); },
         [&](SXStack* s) { s->SetTimeSpeed(speed); });
}

void SXStack_SetTimeMode(SXOpaqueStack stack, SXTimeMode mode)
{
    call(stack, [&] { return format("SXStack_SetTimeMode to %d", mode); }, [&](SXStack* s) { s->SetTimeMode(mode); });
}

void SXStack_TimeStep(SXOpaqueStack stack)
{
    call(stack, plainText("SXStack_TimeStep"), [](SXStack* s) { s->TimeStep(); });
}

void SXStack_SetBufferAllocationScheme(SXOpaqueStack stack, SXBufferAllocationScheme scheme)
{
    call(stack, [&] { return format("SXStack_SetBufferAllocationScheme to %d", scheme); },
         [&](SXStack* s) { s->SetBufferAllocationScheme(scheme); });
}

} // extern "C"
