// Smoothing (linear filtering) blurs a menu slightly when the view shows it at exactly its own pixel
// size; this strategy answers "pixel for pixel" in that one case: the viewport is the menu's size, the
// asset is encoded at that size and the layer covers the whole menu.
#pragma once

#include "DVDUtils/Rendering/QAVTextureFilteringStrategy.h"

class VEZIMenuRendererLayer;

class QAVMenuTextureFilteringStrategy : public QAVTextureFilteringStrategy {
public:
    explicit QAVMenuTextureFilteringStrategy(VEZIMenuRendererLayer* layer) : mLayer(layer) {}
    bool useSmoothing(uint64_t assetOID, uint64_t menuOID, DVDProject* project,
                      const QAVViewingTransform* transform) const override;

private:
    VEZIMenuRendererLayer* mLayer;
};
