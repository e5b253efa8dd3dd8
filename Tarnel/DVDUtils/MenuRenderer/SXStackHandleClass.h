// The menu renderer's hold on its layer-engine stack: owns the stack, which goes (performing stopped)
// with this object. Every operation does nothing without a stack.
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"

#include "Stratel.h"

class SXStackHandleClass {
public:
    explicit SXStackHandleClass(SXOpaqueStack stack) : mStackHandle(stack) {}
    static SXStackHandleClass* initWithStackHandle(SXOpaqueStack stack) { return new SXStackHandleClass(stack); }
    ~SXStackHandleClass();
    SXStackHandleClass(const SXStackHandleClass&) = delete;
    SXStackHandleClass& operator=(const SXStackHandleClass&) = delete;

    SXOpaqueStack getStackHandle() const { return mStackHandle; }
    void setTime(double seconds);
    // Stops the stack's time; reset sets it to 0 as well.
    void stopTime(bool reset);
    // One idle pass: the stack draws a frame.
    void render();
    void enableScissoringToRect(const QAVRect& rect);
    void disableScissoring();

private:
    SXOpaqueStack mStackHandle = nullptr;
};
