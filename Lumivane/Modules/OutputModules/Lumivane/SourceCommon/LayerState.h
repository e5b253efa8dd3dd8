// The one step by which a group node or a layer turns the state it inherits into its own: placement
// matrix, aspect ratio, colour multiplier and the frozen and muted switches.
#pragma once

#include "SetupData.h"

namespace Lumivane {

// Colour multipliers are alpha, red, green, blue.
struct LayerState {
    float aspect = 0;
    MTransformationMatrix transform;
    float color[4] = {1, 1, 1, 1};
    int32_t frozen = 0;
    int32_t muted = 0;

    explicit LayerState(bool keepsInverse = false) { transform.Init(keepsInverse); }
};

// out.transform must be initialised; its choice of keeping an inverse stays. out.color is overwritten.
void ComposeLayerState(const MNodeSetupData& setup, float aspect, const MTransformationMatrix& parentTransform,
                       const float parentColor[4], int32_t parentFrozen, int32_t parentMuted, LayerState& out);

inline void ComposeLayerState(const MNodeSetupData& setup, const LayerState& parent, LayerState& out)
{
    ComposeLayerState(setup, parent.aspect, parent.transform, parent.color, parent.frozen, parent.muted, out);
}

} // namespace Lumivane
