#include "VideoOutput.h"

#include "Coverage.h"
#include "GroupNode.h"
#include "Layer.h"
#include "ModuleInstance.h"
#include "PatchData.h"
#include "Report.h"

namespace Lumivane {

namespace {


const ZRecordHeader* lookUp(ZModuleCall* call, ZCode type, uint16_t major, uint16_t minor)
{
    if (!call || !call->services || !call->services->GetExportedAPI)
        return nullptr;
    return call->services->GetExportedAPI(call, Z_CODE('s', 'a', 'p', 'i'), type, major, minor);
}

} // namespace

VideoOutput::VideoOutput(ZModuleCall* call, PatchData* patch, PatchSettings& settings, COpaqueErrorReporter reporter)
    : mSettings(settings), mPatch(patch), mFrameNumber(kNoFrame)
{
    mTimeManager = reinterpret_cast<const ZPatchTimeManagerAPI*>(lookUp(call, Z_CODE('p', 't', 'i', 'm'), 4, 0));
    mImageServices = reinterpret_cast<const ZImageServicesAPI*>(lookUp(call, Z_CODE('b', 'm', 's', 'v'), 5, 1));
    if (!mTimeManager)
        Report(reporter, 1, "The video output did not find the time manager. It will be disabled.",
               "VideoOutput", __LINE__);
    if (mImageServices)
        mRenderer = CreateRenderer(*this, mImageServices, mSettings);
    else
        Report(reporter, 1, "The video output did not find the image services. It will be disabled.",
               "VideoOutput", __LINE__);
    if (!mRenderer)
        Report(reporter, 2, "Could not open the video output renderer", "VideoOutput", __LINE__);
}

VideoOutput::~VideoOutput() = default;

void VideoOutput::SetBackgroundColor(uint32_t color)
{
    mSettings.BackgroundColor = color;
    mRedraw = true;
}

void VideoOutput::SetClippingEnabled(bool flag)
{
    mSettings.ClippingEnabled = flag ? 1 : 0;
    mRedraw = true;
}

void VideoOutput::SetScissorRect(float x, float y, float w, float h)
{
    mSettings.ScissorRect[0] = x;
    mSettings.ScissorRect[1] = y;
    mSettings.ScissorRect[2] = w;
    mSettings.ScissorRect[3] = h;
    mRedraw = true;
}

void VideoOutput::SetCameraDistance(float distance)
{
    mSettings.CameraDistance = distance;
    mRedraw = true;
}

void VideoOutput::SetBackgroundUsesScissoring(bool flag)
{
    mSettings.BackgroundUsesScissoring = flag ? 1 : 0;
    mRedraw = true;
}

void VideoOutput::SetTVSafeAreaEnabled(bool flag)
{
    mSettings.TVSafeAreaEnabled = flag ? 1 : 0;
    mRedraw = true;
}

void VideoOutput::SetOutputContext(void* context, float pixelAspect, double frameRate, const ZSize32* size,
                                   bool flip, bool noFlush)
{
    mContext = context;
    mPixelAspect = pixelAspect;
    mFrameRate = frameRate;
    mSize = size ? *size : ZSize32 {0, 0};
    mFlip = flip;
    mNoFlush = noFlush;
}

void VideoOutput::ProcessMouse(float x, float y, int32_t buttonState)
{
    const bool pressed = (buttonState & 3) != 0;
    const double time = mTimeManager && mTimeManager->TimeOfFrame ? mTimeManager->TimeOfFrame(mFrameNumber, mFrameRate)
                                                                  : 0.0;
    if (mPatch && mPatch->rootGroupNode && mRenderer)
        mPatch->rootGroupNode->MouseHierarchy(x, y, pressed, time, mRenderer.get());
}

bool VideoOutput::CopyOutputPixels(int32_t width, int32_t height, int32_t rowBytes, void* pixels, int32_t flag)
{
    return mRenderer && mRenderer->CopyPixels(width, height, rowBytes, pixels, flag != 0);
}

ZGroup* VideoOutput::FindHitLayer(float x, float y, bool mouseOver, bool innermost, uint32_t* tag, float* s,
                                  float* t)
{
    if (!mRenderer)
        return nullptr;
    const float point[2] = {x, y};
    mRenderer->StartPicking(mSettings.ScissorRect, point);
    if (mPatch && mPatch->rootGroupNode)
        mPatch->rootGroupNode->RenderHierarchy(mRenderer.get(), mFrameNumber, mSettings.ClippingEnabled != 0);
    float hit[2] = {0, 0};
    MLayer2DWithAlpha* layer = mRenderer->StopPicking(mouseOver, hit);
    if (!layer)
        return nullptr;
    if (tag)
        *tag = static_cast<uint32_t>(layer->record->UserTag);
    if (s)
        *s = hit[0];
    if (t)
        *t = hit[1];
    GroupNode* node = layer->owner ? layer->owner->groupNode : nullptr;
    if (!node)
        return nullptr;
    if (!innermost)
        while (node->parent && node->parent->parent)
            node = node->parent;
    return node->group;
}

void VideoOutput::Transition_CaptureNextFrame()
{
    if (mRenderer)
        mRenderer->Transition_CaptureNextFrame();
}

void VideoOutput::Transition_Stop()
{
    if (mRenderer)
        mRenderer->Transition_Stop();
}

void VideoOutput::Transition_Start(const void* parameters, bool freezeDestination)
{
    if (mRenderer)
        mRenderer->Transition_Start(parameters, freezeDestination);
}

void VideoOutput::Transition_SetValue(float value)
{
    if (mRenderer)
        mRenderer->Transition_SetValue(value);
}

void VideoOutput::PerformStart(COpaqueErrorReporter reporter)
{
    // A restart begins from no frame, so its first frame is never taken for a repeat.
    mFrameNumber = kNoFrame;
    if (mRenderer)
        mRenderer->StartPerforming(reporter);
}

void VideoOutput::PerformStop()
{
    if (mRenderer)
        mRenderer->StopPerforming();
}

void VideoOutput::Perform()
{
    drawFrame(mRedraw);
    mRedraw = false;
}

void VideoOutput::drawFrame(bool forced)
{
    if (!mRenderer || !mContext || !mTimeManager)
        return;
    double time = 0;
    if (mFrameRate > 0) {
        const int64_t frame = mTimeManager->CurrentFrame ? mTimeManager->CurrentFrame(mTimeManager->instance, mFrameRate)
                                                         : 0;
        time = mTimeManager->TimeOfFrame ? mTimeManager->TimeOfFrame(frame, mFrameRate) : 0;
        if (!forced && (mRenderer->IsBusy() || frame == mFrameNumber))
            return;
        mFrameNumber = frame;
    } else {
        // Without a nominal rate the output counts its own frames.
        if (mFrameNumber <= 0)
            mFrameNumber = 1;
        ++mFrameNumber;
        time = mTimeManager->CurrentTime ? mTimeManager->CurrentTime(mTimeManager->instance, mFrameRate) : 0;
    }
    bool drawLayers = false;
    const bool redraw = mRenderer->BeginFrame(drawLayers);
    bool needsBackground = false, changed = false;
    if (drawLayers)
        changed = updateLayers(time, needsBackground);
    if (!redraw && !changed && !forced)
        return;
    mRenderer->SetupView(mSettings.ScissorRect);
    if (drawLayers) {
        if (needsBackground)
            mRenderer->ClearBackground(mSettings.BackgroundColor, mSettings.BackgroundUsesScissoring != 0);
        if (mPatch && mPatch->rootGroupNode)
            mPatch->rootGroupNode->RenderHierarchy(mRenderer.get(), mFrameNumber, mSettings.ClippingEnabled != 0);
    }
    mRenderer->EndFrame();
}

bool VideoOutput::updateLayers(double time, bool& needsBackground)
{
    float vw = 0, vh = 0;
    mRenderer->GetViewportSize(vw, vh);
    LayerState root;
    root.aspect = vh != 0 ? vw * mPixelAspect / vh : 1.0f;
    CoverageList coverage;
    bool changed = false;
    if (mPatch && mPatch->rootGroupNode)
        mPatch->rootGroupNode->PrepareHierarchy({time, mFrameNumber}, coverage, mRenderer.get(), root, changed);
    needsBackground = coverage.IsUncovered({0, 0, 1, 1}, 0.0);
    return changed;
}

void VideoOutput::GetOutputParameters(OutputFormat& format) const
{
    float vw = 0, vh = 0;
    if (mRenderer && mContext && (mSize.width <= 0 || mSize.height <= 0))
        mRenderer->GetViewportSize(vw, vh);
    format.frameRate = mFrameRate;
    format.width = mSize.width > 0 ? mSize.width : vw;
    format.height = mSize.height > 0 ? mSize.height : vh;
    format.formatCode = 2;
    format.pixelAspect = mPixelAspect;
}

} // namespace Lumivane
