#include "SXStackHandleClass.h"

SXStackHandleClass::~SXStackHandleClass()
{
    if (!mStackHandle)
        return;
    SXStack_PerformStop(mStackHandle);
    SXStack_Delete(mStackHandle);
    mStackHandle = nullptr;
}

void SXStackHandleClass::setTime(double seconds)
{
    if (mStackHandle)
        SXStack_SetTime(mStackHandle, seconds);
}

void SXStackHandleClass::stopTime(bool reset)
{
    if (!mStackHandle)
        return;
    SXStack_StopTime(mStackHandle);
    if (reset)
        SXStack_SetTime(mStackHandle, 0.0);
}

void SXStackHandleClass::render()
{
    if (mStackHandle)
        SXStack_PerformIdle(mStackHandle, 1);
}

void SXStackHandleClass::enableScissoringToRect(const QAVRect& rect)
{
    if (!mStackHandle)
        return;
    SXStack_SetScissorRect(mStackHandle, {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height});
    SXStack_SetUseBackgroundScissoring(mStackHandle, 1);
}

void SXStackHandleClass::disableScissoring()
{
    if (mStackHandle)
        SXStack_SetUseBackgroundScissoring(mStackHandle, 0);
}
