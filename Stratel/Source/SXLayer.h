// A layer as its stack sees it: one engine group under the stack's top group, whose video output draws
// the layer at the position that the stack gives it.
#pragma once

#include "SXEngine.h"

class SXStack;

class SXLayer : public SXUserPtrHolder {
public:
    // Makes the layer's group; the stack adds the layer to its list.
    explicit SXLayer(SXStack* stack);
    ~SXLayer() override;

    SXStack* GetStack() const { return mStack; }
    ZGroup* GetGroup() const { return mGroup; }
    bool IsValid() const { return mGroup != nullptr; }
    // Gives the layer's video output its draw position.
    void SetLayerIndex(int32_t index);

private:
    SXStack* mStack;
    ZGroup* mGroup = nullptr;
    ZGroupVideoOutputControlAPI* mVideoOutputControl = nullptr;
};
