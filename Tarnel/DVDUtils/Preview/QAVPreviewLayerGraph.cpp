#include "QAVPreviewLayerGraph.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Compositing/VEZICompositorStackInfo.h"
#include "DVDUtils/Compositing/VEZIOpenGLStackInfo.h"
#include "DVDUtils/MenuRenderer/VEZICompositeLayerTransition.h"
#include "DVDUtils/Preview/QAVTransitionLayer.h"
#include "DVDUtils/Rendering/QAVContentAdapter.h"
#include "DVDStandard/DVDContentProfiles.h"

#include <algorithm>

namespace {

// The overlay's size does not decide whether the graph must be rebuilt: only the picture does.
bool operator==(const SEC_EntityParams& a, const SEC_EntityParams& b)
{
    return a.mSize == b.mSize && a.mFrameDuration == b.mFrameDuration;
}

void removeElement(QAVLayerElementArray& layerElements, const VEZICompositorStackInfo* element)
{
    layerElements.erase(std::remove_if(layerElements.begin(), layerElements.end(),
                                       [element](const auto& e) { return e.get() == element; }),
                        layerElements.end());
}

// Takes a proxy off its layer and out of the drawing list.
template <typename Layer>
void dropProxy(std::shared_ptr<VEZICompositorStackInfoProxy>& proxy, const std::shared_ptr<Layer>& layer,
               QAVLayerElementArray& layerElements)
{
    if (!proxy)
        return;
    if (layer)
        layer->removeStackInfo(proxy.get());
    removeElement(layerElements, proxy.get());
    proxy.reset();
}

void dropTexture(const std::shared_ptr<VEZICompositorStackInfoProxy>& proxy)
{
    if (!proxy)
        return;
    proxy->removeTexture();
    proxy->setSubject(nullptr);
}

// The proxies off their layers and out of the drawing list, then the layers themselves.
void dropLayers(SEC_LayerSet& layers, QAVLayerElementArray& layerElements)
{
    dropProxy(layers.mBackgroundStackInfo, layers.mBackground, layerElements);
    dropProxy(layers.mOverlayStackInfo, layers.mOverlay, layerElements);
    dropProxy(layers.mTransitionStackInfo, layers.mTransition, layerElements);
    layers.mOverlay.reset();
    layers.mBackground.reset();
    layers.mTransition.reset();
}

// The layer lists each proxy once, however often its textures are remade.
void attach(VEZICompositeLayerBase& layer, const std::shared_ptr<VEZICompositorStackInfoProxy>& proxy)
{
    layer.removeStackInfo(proxy.get());
    layer.addStackInfo(proxy);
}

} // namespace

namespace QAVPreviewLayerGraph {

void setParams(SEC_EntityParams& params, DVDOID oid, DVDProject* project)
{
    const DVDResolutionSpecPtr spec = QAVContentAdapter(oid, project).getResolutionSpec();
    if (spec) {
        params.mSize = {float(spec->width()), float(spec->height())};
        params.mFrameDuration = spec->frameRate() > 0.0
                                    ? uint64_t((1.0 / spec->frameRate()) * double(kDVDTimeUnitsPerSecond))
                                    : 0;
    } else {
        params.mSize = {};
        params.mFrameDuration = 0;
    }
    params.mOverlaySize = QAVDisplayGeometry(oid, project).getOverlayRect().size;
}

bool hasSameResolution(const SEC_EntityParams& params, DVDOID oid, DVDProject* project)
{
    SEC_EntityParams other;
    setParams(other, oid, project);
    return other == params;
}

void buildLayers(SEC_LayerSet& layers, SEC_EntityParams& params, DVDProject* project, QAVRenderCanvas* canvas,
                 QAVLayerElementArray& layerElements, bool linearPlayback)
{
    (void)canvas;
    dropLayers(layers, layerElements);

    layers.mOverlay = std::make_shared<VEZICompositeLayerBase>(int32_t(params.mOverlaySize.width),
                                                               int32_t(params.mOverlaySize.height));
    layers.mOverlayStackInfo = std::make_shared<VEZICompositorStackInfoProxy>();

    if (linearPlayback) {
        layers.mBackground = VEZICompositeLayerBase::initWithMovie(nullptr, int32_t(params.mSize.width),
                                                                   int32_t(params.mSize.height), true);
    } else {
        layers.mBackground = std::make_shared<VEZICompositeLayerBase>(int32_t(params.mSize.width),
                                                                      int32_t(params.mSize.height));
        layers.mBackground->eraseWithBlack();
    }
    layers.mBackgroundStackInfo = std::make_shared<VEZICompositorStackInfoProxy>();

    layers.mTransition = std::make_shared<VEZICompositeLayerTransition>(0, project);
    layers.mTransitionStackInfo = std::make_shared<VEZICompositorStackInfoProxy>();

    layerElements.push_back(layers.mBackgroundStackInfo);
    layerElements.push_back(layers.mTransitionStackInfo);
    layerElements.push_back(layers.mOverlayStackInfo);
}

void destroyLayers(SEC_LayerSet& layers, QAVRenderCanvas* canvas, QAVLayerElementArray& layerElements)
{
    destroyTextures(layers, canvas);
    dropLayers(layers, layerElements);
}

void buildTextures(SEC_LayerSet& layers, const SEC_EntityParams& params, QAVRenderCanvas* canvas,
                   bool linearPlayback)
{
    (void)params;
    if (!layers.mTexturesInvalid)
        return;
    destroyTextures(layers, canvas);

    if (layers.mBackground && layers.mBackgroundStackInfo) {
        layers.mBackgroundStackInfo->setSubject(VEZIOpenGLStackInfo::createStackInfo(layers.mBackground.get(), true, true));
        layers.mBackgroundStackInfo->setPremultiplied(true);
        attach(*layers.mBackground, layers.mBackgroundStackInfo);
    }
    if (layers.mTransition && layers.mTransitionStackInfo) {
        layers.mTransitionStackInfo->setSubject(QAVTransitionLayer::createStackInfo(layers.mTransition.get()));
        attach(*layers.mTransition, layers.mTransitionStackInfo);
    }
    if (layers.mOverlay && layers.mOverlayStackInfo) {
        layers.mOverlayStackInfo->setSubject(VEZIOpenGLStackInfo::createStackInfo(layers.mOverlay.get(), false));
        layers.mOverlayStackInfo->setPremultiplied(true);
        if (linearPlayback)
            layers.mOverlayStackInfo->setFade(0.0f);
        attach(*layers.mOverlay, layers.mOverlayStackInfo);
        layers.mOverlay->setVisible(true);
    }
    layers.mTexturesInvalid = false;
}

void destroyTextures(SEC_LayerSet& layers, QAVRenderCanvas* canvas)
{
    // A view that has not made its context yet holds no textures of ours.
    if (canvas && canvas->isReadyToDraw())
        canvas->makeCurrent();
    dropTexture(layers.mBackgroundStackInfo);
    dropTexture(layers.mOverlayStackInfo);
    dropTexture(layers.mTransitionStackInfo);
    layers.mTexturesInvalid = true;
}

void invalidateTextures(SEC_LayerSet& layers, QAVRenderCanvas* canvas)
{
    destroyTextures(layers, canvas);
}

bool texturesAreValid(const SEC_LayerSet& layers)
{
    return !layers.mTexturesInvalid;
}

} // namespace QAVPreviewLayerGraph
