// Whether a layer's picture is drawn smoothed (linear filtering) or pixel for pixel: asked by the
// layers with the asset they show, the menu, the project and the canvas's viewing transform.
#pragma once

#include <cstdint>

class DVDProject;
class QAVViewingTransform;

class QAVTextureFilteringStrategy {
public:
    virtual ~QAVTextureFilteringStrategy() = default;
    virtual bool useSmoothing(uint64_t assetOID, uint64_t menuOID, DVDProject* project,
                              const QAVViewingTransform* transform) const = 0;
};
