// The fixed layer graph of the track preview: the background (the content's video or still), the
// transition being played and the overlay (subtitles, subpicture buttons, drawings at the display
// size), bottom to top. Each layer is shown through a stack-info proxy that the compositor's drawing
// list holds; the proxies' subjects (OpenGL stack infos, the preview transition layer) carry the
// textures and are made and dropped on their own, so that a canvas or context change remakes the
// textures without touching the layers or the drawing list.
//
// The graph has no state of its own: the preview keeps the two records below and passes them in.
//
//   SEC_EntityParams params;
//   QAVPreviewLayerGraph::setParams(params, trackID, project);
//   QAVPreviewLayerGraph::buildLayers(layers, params, project, canvas, layerElements, true);
//   QAVPreviewLayerGraph::buildTextures(layers, params, canvas, true);   // with the canvas drawable
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"
#include "DataObjects/DVDObjectID.h"

#include <cstdint>
#include <memory>
#include <vector>

class DVDProject;
class QAVRenderCanvas;
class VEZICompositeLayerBase;
class VEZICompositeLayerTransition;
class VEZICompositorStackInfo;
class VEZICompositorStackInfoProxy;

// What the content needs of the graph: its picture size (from its resolution record), the size it
// displays at (the overlay rectangle's) and the length of one frame in 27 MHz units.
struct SEC_EntityParams {
    VEZISize mSize;
    VEZISize mOverlaySize;
    uint64_t mFrameDuration = 0;
};

// The three layers and their proxies; all empty before the first build and after a destroy.
struct SEC_LayerSet {
    std::shared_ptr<VEZICompositeLayerBase> mOverlay;
    std::shared_ptr<VEZICompositorStackInfoProxy> mOverlayStackInfo;
    std::shared_ptr<VEZICompositeLayerBase> mBackground;
    std::shared_ptr<VEZICompositorStackInfoProxy> mBackgroundStackInfo;
    std::shared_ptr<VEZICompositeLayerTransition> mTransition;
    std::shared_ptr<VEZICompositorStackInfoProxy> mTransitionStackInfo;
    // The proxies have no subjects (no textures).
    bool mTexturesInvalid = false;
};

using QAVLayerElementArray = std::vector<std::shared_ptr<VEZICompositorStackInfo>>;

namespace QAVPreviewLayerGraph {

void setParams(SEC_EntityParams& params, DVDOID oid, DVDProject* project);
// The content would give the same picture size and frame length (the display size is not compared).
bool hasSameResolution(const SEC_EntityParams& params, DVDOID oid, DVDProject* project);
// Makes the three layers and proxies afresh and appends the proxies to the drawing list, background
// first. The textures are left as they were flagged: the caller builds them afterwards. A viewer
// (linear playback) gets a movie background layer.
void buildLayers(SEC_LayerSet& layers, SEC_EntityParams& params, DVDProject* project, QAVRenderCanvas* canvas,
                 QAVLayerElementArray& layerElements, bool linearPlayback);
// Drops the textures, takes the proxies off their layers and out of the drawing list and lets go of
// everything.
void destroyLayers(SEC_LayerSet& layers, QAVRenderCanvas* canvas, QAVLayerElementArray& layerElements);
// Gives the proxies their drawable subjects; nothing while the textures are valid.
void buildTextures(SEC_LayerSet& layers, const SEC_EntityParams& params, QAVRenderCanvas* canvas,
                   bool linearPlayback);
// Frees the subjects' textures (in the canvas's context) and drops the subjects.
void destroyTextures(SEC_LayerSet& layers, QAVRenderCanvas* canvas);
void invalidateTextures(SEC_LayerSet& layers, QAVRenderCanvas* canvas);
bool texturesAreValid(const SEC_LayerSet& layers);

} // namespace QAVPreviewLayerGraph
