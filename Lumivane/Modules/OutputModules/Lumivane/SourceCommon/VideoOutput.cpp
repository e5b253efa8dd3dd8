#include "VideoOutput.h"

namespace Lumivane {

void VideoOutput::SetScissorRect(float x, float y, float w, float h)
{
    mSettings.ScissorRect[0] = x;
    mSettings.ScissorRect[1] = y;
    mSettings.ScissorRect[2] = w;
    mSettings.ScissorRect[3] = h;
}

void VideoOutput::SetOutputContext(void* context, float pixelAspect, double frameRate, const ZSize32* size,
                                   bool flip, bool noFlush)
{
    mContext = context;
    mPixelAspect = pixelAspect;
    mFrameRate = frameRate;
    if (size)
        mSize = *size;
    mFlip = flip;
    mNoFlush = noFlush;
    mRedraw = true;
}

} // namespace Lumivane
