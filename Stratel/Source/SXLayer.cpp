#include "SXLayer.h"

#include "SXModule.h"
#include "SXPatchFile.h"
#include "SXStack.h"

#include "Runtime/Log.h"

#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

void layerLog(const char* text)
{
    Platform::systemLog(QString::fromLatin1(text));
}

// Reads the patch file into the layer's group; false after logging why.
bool readPatchFile(SXStack* stack, ZGroup* group, const QUrl& url)
{
    if (!SXEngine::sFilePackageAPI || !SXEngine::sFilePackageAPI->OpenRead) {
        layerLog("Layer: could not open file.");
        return false;
    }
    UReadPackage package(SXEngine::sFilePackageAPI);
    if (!package.Open(url)) {
        layerLog("Layer: could not open file.");
        return false;
    }
    if (!FPatchFileParser::ReadFromFile(&gErrorReporter, package, SXEngine::sFileChunkAPI, nullptr,
                                        stack->GetPatch(), group, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        layerLog("Layer: could not read file.");
        return false;
    }
    return true;
}

} // namespace

SXLayer::SXLayer(SXStack* stack) : mStack(stack)
{
}

SXLayer* SXLayer::Create(SXStack* stack, SXRect rect, const QUrl* patchURL, int32_t index)
{
    auto* layer = new SXLayer(stack);
    bool success = false;
    layer->mGroup = Group_NewGroup(stack->GetTopGroup(), &gErrorReporter);
    if (!layer->mGroup) {
        layerLog("Layer: Could not create top group.");
    } else {
        Group_SetFrontEndUserPtr(layer->mGroup, &gErrorReporter, layer);
        if (!patchURL || readPatchFile(stack, layer->mGroup, *patchURL)) {
            layer->mTimeControl = reinterpret_cast<ZTimeControlAPI*>(Group_GetExportedAPI(
                layer->mGroup, &gErrorReporter, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('t', 'm', 'c', 't'), 1, 0));
            if (!layer->mTimeControl)
                layerLog("Layer: could not find time control API.");
            layer->mVideoOutputControl = reinterpret_cast<ZGroupVideoOutputControlAPI*>(Group_GetExportedAPI(
                layer->mGroup, &gErrorReporter, Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1));
            if (!layer->mVideoOutputControl)
                layerLog("Layer: could not find video output control API.");
            Stratel::registerLive(layer, true);
            stack->AddLayer(layer, index);
            if (layer->mVideoOutputControl && layer->mVideoOutputControl->SetMouseGlue)
                layer->mVideoOutputControl->SetMouseGlue(nullptr, MouseCallbackGlue, layer,
                                                         layer->mVideoOutputControl->instance);
            success = true;
        }
    }
    if (!success) {
        delete layer; // leaves the stack's list only if it entered it
        return nullptr;
    }
    layer->SetPosition(rect.x, rect.y);
    layer->SetSize(rect.width, rect.height, false);
    if (stack->IsPerforming() && !Group_PerformStart(layer->mGroup, &gErrorReporter))
        layerLog("Layer: could not start newly created layer");
    return layer;
}

SXLayer::~SXLayer()
{
    Stratel::registerLive(this, false);
    if (mGroup && Group_IsPerforming(mGroup, &gErrorReporter))
        Group_PerformStop(mGroup, &gErrorReporter);
    while (!mModules.empty())
        delete mModules.back(); // leaves the list itself
    mStack->RemoveLayer(this);
    if (mGroup)
        Group_DeleteGroup(mStack->GetTopGroup(), &gErrorReporter, &mGroup);
}

SXLayer* SXLayer::RetrieveLayer(ZGroup* group)
{
    if (!group)
        return nullptr;
    return Stratel::importLayer(reinterpret_cast<SXOpaqueLayer>(Group_GetFrontEndUserPtr(group, &gErrorReporter)));
}

void SXLayer::RemoveModule(SXModule* module)
{
    mModules.erase(std::remove(mModules.begin(), mModules.end(), module), mModules.end());
}

void SXLayer::SetLayerIndex(int32_t index)
{
    if (mVideoOutputControl && mVideoOutputControl->SetLayerIndex)
        mVideoOutputControl->SetLayerIndex(nullptr, index, mVideoOutputControl->instance);
}

void SXLayer::HandOverRect()
{
    if (!mVideoOutputControl || !mVideoOutputControl->SetRect)
        return;
    SXRect rect = mRect;
    mStack->ConvertToZephronCoordinates(rect);
    mVideoOutputControl->SetRect(nullptr, rect.x, rect.y, rect.width, rect.height, mVideoOutputControl->instance);
}

void SXLayer::SetPosition(float x, float y)
{
    mRect.x = x;
    mRect.y = y;
    HandOverRect();
}

void SXLayer::GetPosition(float* x, float* y) const
{
    if (x)
        *x = mRect.x;
    if (y)
        *y = mRect.y;
}

void SXLayer::SetSize(float width, float height, bool restart)
{
    mRect.width = width;
    mRect.height = height;
    HandOverRect();
    if (restart)
        Restart();
}

void SXLayer::GetSize(float* width, float* height) const
{
    if (width)
        *width = mRect.width;
    if (height)
        *height = mRect.height;
}

// The setters store first; the video output, when there is one, hears of it.
#define SX_HAND_OVER(operation, ...)                                                                 \
    do {                                                                                           \
        if (mVideoOutputControl && mVideoOutputControl->operation)                                 \
            mVideoOutputControl->operation(nullptr, __VA_ARGS__, mVideoOutputControl->instance);  \
    } while (0)

void SXLayer::SetRotationCenter(float x, float y, float z)
{
    mRotationCenter[0] = x;
    mRotationCenter[1] = y;
    mRotationCenter[2] = z;
    SX_HAND_OVER(SetRotationCenter, x, y, z);
}

void SXLayer::SetRotation1(float angle, const float* axis)
{
    mRotation1Angle = angle;
    if (axis)
        std::copy(axis, axis + 3, mRotation1Axis);
    SX_HAND_OVER(SetRotation1, angle, mRotation1Axis);
}

void SXLayer::SetRotation2(float a, float b, float c)
{
    mRotation2[0] = a;
    mRotation2[1] = b;
    mRotation2[2] = c;
    SX_HAND_OVER(SetRotation2, a, b, c);
}

void SXLayer::SetRotation3(float angle, const float* axis)
{
    mRotation3Angle = angle;
    if (axis)
        std::copy(axis, axis + 3, mRotation3Axis);
    SX_HAND_OVER(SetRotation3, angle, mRotation3Axis);
}

void SXLayer::SetScale(float scale)
{
    mScale = scale;
    SX_HAND_OVER(SetScale, scale);
}

void SXLayer::SetZ(float z)
{
    mZ = z;
    SX_HAND_OVER(SetZ, z);
}

void SXLayer::SetVisible(bool flag)
{
    mVisible = flag;
    SX_HAND_OVER(SetVisible, flag);
}

void SXLayer::SetFreezeFrame(bool flag)
{
    mFrozen = flag;
    SX_HAND_OVER(SetFreezeFrame, flag);
}

void SXLayer::SetConstantColor(float alpha, float red, float green, float blue)
{
    mColor[0] = alpha;
    mColor[1] = red;
    mColor[2] = green;
    mColor[3] = blue;
    SX_HAND_OVER(SetConstantColor, alpha, red, green, blue);
}

#undef SX_HAND_OVER

void SXLayer::GetConstantColor(float* alpha, float* red, float* green, float* blue) const
{
    float* places[4] = {alpha, red, green, blue};
    for (int i = 0; i < 4; ++i)
        if (places[i])
            *places[i] = mColor[i];
}

void SXLayer::StartTime()
{
    if (mTimeControl && mTimeControl->StartTime)
        mTimeControl->StartTime(mTimeControl->instance);
}

void SXLayer::StopTime()
{
    if (mTimeControl && mTimeControl->StopTime)
        mTimeControl->StopTime(mTimeControl->instance);
}

void SXLayer::SetTime(double seconds)
{
    if (mTimeControl && mTimeControl->SetTime)
        mTimeControl->SetTime(mTimeControl->instance, seconds);
}

void SXLayer::Restart()
{
    if (!Group_IsPerforming(mGroup, &gErrorReporter))
        return;
    if (!Group_PerformStop(mGroup, &gErrorReporter))
        layerLog("Layer: failed perform stop after resizing");
    if (!Group_PerformStart(mGroup, &gErrorReporter))
        layerLog("Layer: failed perform start after resizing");
}

void SXLayer::MouseCallbackGlue(int32_t action, void* word)
{
    SXLayer* layer = Stratel::importLayer(static_cast<SXOpaqueLayer>(word));
    if (layer && layer->mMouseCallback)
        layer->mStack->RegisterMouseCallbackInvocation(layer->mMouseCallback, Stratel::exportLayer(layer), action);
}

void SXLayer::PrintDescription() const
{
    std::printf("Layer %d (%p): ", mStack->FetchIndexOf(this), static_cast<const void*>(this));
    if (!GetName().isEmpty())
        std::printf("%s ", GetName().toUtf8().constData());
    std::printf("visible %d, frozen %d ", mVisible ? 1 : 0, mFrozen ? 1 : 0);
    std::printf("position %f %f %f %f ", mRect.x, mRect.y, mRect.width, mRect.height);
    std::printf("rotation 1 - %f ", mRotation1Angle);
    std::printf("rotation 2 - %f %f %f", mRotation2[0], mRotation2[1], mRotation2[2]);
    std::printf("rotation 3 - %f ", mRotation3Angle);
    std::printf("scale %f", mScale);
    std::printf("z %f", mZ);
    std::printf("color ARGB %f %f %f %f\n", mColor[0], mColor[1], mColor[2], mColor[3]);
    std::fflush(stdout);
}
