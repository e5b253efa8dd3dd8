#include "SXLayer.h"

#include "SXStack.h"

SXLayer::SXLayer(SXStack* stack) : mStack(stack)
{
    mGroup = Group_NewGroup(stack->GetTopGroup(), &gErrorReporter);
    if (!mGroup)
        return;
    mVideoOutputControl = reinterpret_cast<ZGroupVideoOutputControlAPI*>(Group_GetExportedAPI(
        mGroup, &gErrorReporter, Z_CODE('c', 't', 'r', 'l'), Z_CODE('v', 'o', 'c', 'n'), 4, 1));
    Group_SetFrontEndUserPtr(mGroup, &gErrorReporter, this);
    Stratel::registerLive(this, true);
}

SXLayer::~SXLayer()
{
    Stratel::registerLive(this, false);
    if (mGroup)
        Group_DeleteGroup(mStack->GetTopGroup(), &gErrorReporter, &mGroup);
}

void SXLayer::SetLayerIndex(int32_t index)
{
    if (mVideoOutputControl && mVideoOutputControl->SetLayerIndex)
        mVideoOutputControl->SetLayerIndex(nullptr, index, mVideoOutputControl->instance);
}
