// The track preview's layer graph: the content's sizes and frame length, the three layers and their
// proxies in the drawing list, and the textures made once and remade after an invalidation (in a
// headless OpenGL context).
#include "../MenuRenderer/TransitionTestSupport.h"

#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Compositing/VEZICompositorStackInfo.h"
#include "DVDUtils/Compositing/VEZIOpenGLStackInfo.h"
#include "DVDUtils/Preview/QAVPreviewLayerGraph.h"
#include "DVDUtils/Preview/QAVTransitionLayer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(QAVPreviewLayerGraph, ParamsFollowTheContentsResolution)
{
    RenderingTestProject ntsc;
    RenderingTestProject pal(false);
    const DVDOID full = ntsc.addTrack(kMode4x3, DVDResolution720x480at2997i)->getID();
    const DVDOID half = ntsc.addTrack(kMode4x3, DVDResolution352x480at2997i)->getID();
    const DVDOID small = pal.addTrack(kMode4x3, DVDResolution352x576at25i)->getID();

    SEC_EntityParams p;
    QAVPreviewLayerGraph::setParams(p, full, ntsc.project.get());
    EXPECT_EQ(p.mSize, (VEZISize {720, 480}));
    EXPECT_EQ(p.mOverlaySize, (VEZISize {720, 480}));
    EXPECT_EQ(p.mFrameDuration, 900900u);

    SEC_EntityParams q;
    QAVPreviewLayerGraph::setParams(q, small, pal.project.get());
    EXPECT_EQ(q.mSize, (VEZISize {352, 576}));
    EXPECT_EQ(q.mOverlaySize, (VEZISize {720, 576}));
    EXPECT_EQ(q.mFrameDuration, 1080000u);

    // Only the picture and the frame decide: a different display size is the same resolution.
    EXPECT_TRUE(QAVPreviewLayerGraph::hasSameResolution(p, full, ntsc.project.get()));
    SEC_EntityParams wider = p;
    wider.mOverlaySize = {853, 480};
    EXPECT_TRUE(QAVPreviewLayerGraph::hasSameResolution(wider, full, ntsc.project.get()));
    EXPECT_FALSE(QAVPreviewLayerGraph::hasSameResolution(p, half, ntsc.project.get()));
    SEC_EntityParams slower = p;
    slower.mFrameDuration = 1080000;
    EXPECT_FALSE(QAVPreviewLayerGraph::hasSameResolution(slower, full, ntsc.project.get()));
}

TEST(QAVPreviewLayerGraph, FrameDurationPerRateTruncates)
{
    RenderingTestProject p;
    const struct {
        double rate;
        uint64_t frame;
    } cases[] = {{kFrameRate_2997i, 900900}, {kFrameRate_25i, 1080000}, {kFrameRate_23976p, 1126125},
                 {kFrameRate_24p, 1125000},  {kFrameRate_30i, 900000},  {kFrameRate_50p, 540000},
                 {kFrameRate_5994p, 450450}, {kFrameRate_60p, 450000}};
    for (const auto& c : cases) {
        ContentObject* asset = p.addVideoAsset(1920, 1080, 3);
        asset->resolution = DVDResolutionSpec::initWithWidth(1920, 1080, c.rate);
        ASSERT_TRUE(asset->resolution);
        SEC_EntityParams params;
        QAVPreviewLayerGraph::setParams(params, asset->getID(), p.project.get());
        EXPECT_EQ(params.mFrameDuration, c.frame) << c.rate;
        EXPECT_EQ(params.mSize, (VEZISize {1920, 1080})) << c.rate;
    }
}

TEST(QAVPreviewLayerGraph, LayersGoIntoTheDrawingListBackgroundFirstAndLeaveAlone)
{
    TransitionProject p;
    const DVDOID track = p.addTrack(kMode4x3, DVDResolution352x480at2997i)->getID();
    SEC_EntityParams params;
    QAVPreviewLayerGraph::setParams(params, track, p.project.get());

    // Someone else's element stays where it is.
    auto foreign = std::make_shared<VEZICompositorStackInfo>();
    QAVLayerElementArray elements {foreign};
    SEC_LayerSet layers;
    for (bool linear : {false, true}) {
        QAVPreviewLayerGraph::buildLayers(layers, params, p.project.get(), nullptr, elements, linear);
        ASSERT_EQ(elements.size(), 4u) << linear;
        EXPECT_EQ(elements[0], foreign);
        EXPECT_EQ(elements[1], layers.mBackgroundStackInfo);
        EXPECT_EQ(elements[2], layers.mTransitionStackInfo);
        EXPECT_EQ(elements[3], layers.mOverlayStackInfo);
        ASSERT_TRUE(layers.mBackground && layers.mOverlay && layers.mTransition);
        EXPECT_EQ(layers.mBackground->getPixelWidth(), 352);
        EXPECT_EQ(layers.mBackground->getPixelHeight(), 480);
        EXPECT_EQ(layers.mOverlay->getPixelWidth(), 720);
        EXPECT_EQ(layers.mOverlay->getPixelHeight(), 480);
        EXPECT_EQ(layers.mTransition->transitionOID(), 0u);
    }

    QAVPreviewLayerGraph::destroyLayers(layers, nullptr, elements);
    EXPECT_EQ(elements, QAVLayerElementArray {foreign});
    EXPECT_FALSE(layers.mBackground || layers.mOverlay || layers.mTransition || layers.mBackgroundStackInfo ||
                 layers.mOverlayStackInfo || layers.mTransitionStackInfo);
    EXPECT_TRUE(layers.mTexturesInvalid);

    // An empty set: nothing but the flag.
    SEC_LayerSet empty;
    QAVPreviewLayerGraph::destroyLayers(empty, nullptr, elements);
    EXPECT_TRUE(empty.mTexturesInvalid);
    EXPECT_FALSE(QAVPreviewLayerGraph::texturesAreValid(empty));
    EXPECT_EQ(elements.size(), 1u);
}

TEST(QAVPreviewLayerGraph, TexturesAreMadeOnceAndRemadeAfterAnInvalidation)
{
    QAVRenderCanvasRef canvas = currentHeadlessCanvas();
    if (!canvas)
        GTEST_SKIP() << "no headless OpenGL";
    TransitionProject p;
    const DVDOID track = p.addTrack(kMode4x3, DVDResolution720x480at2997i)->getID();
    SEC_EntityParams params;
    QAVPreviewLayerGraph::setParams(params, track, p.project.get());
    QAVLayerElementArray elements;
    SEC_LayerSet layers;
    QAVPreviewLayerGraph::buildLayers(layers, params, p.project.get(), canvas.get(), elements, true);
    QAVPreviewLayerGraph::invalidateTextures(layers, canvas.get());
    ASSERT_FALSE(QAVPreviewLayerGraph::texturesAreValid(layers));

    QAVPreviewLayerGraph::buildTextures(layers, params, canvas.get(), true);
    ASSERT_TRUE(QAVPreviewLayerGraph::texturesAreValid(layers));
    const auto background = layers.mBackgroundStackInfo->subject();
    const auto transition = layers.mTransitionStackInfo->subject();
    const auto overlay = layers.mOverlayStackInfo->subject();
    EXPECT_TRUE(std::dynamic_pointer_cast<VEZIOpenGLStackInfo>(background));
    EXPECT_TRUE(std::dynamic_pointer_cast<QAVTransitionLayer>(transition));
    EXPECT_TRUE(std::dynamic_pointer_cast<VEZIOpenGLStackInfo>(overlay));
    EXPECT_TRUE(layers.mBackgroundStackInfo->isPremultiplied());
    EXPECT_TRUE(layers.mOverlayStackInfo->isPremultiplied());
    // A viewer shows no overlay fade.
    EXPECT_EQ(layers.mOverlayStackInfo->fade(), 0.0f);
    EXPECT_TRUE(layers.mOverlay->getVisible());

    // A second build does nothing.
    QAVPreviewLayerGraph::buildTextures(layers, params, canvas.get(), true);
    EXPECT_EQ(layers.mBackgroundStackInfo->subject(), background);
    EXPECT_EQ(layers.mOverlayStackInfo->subject(), overlay);

    // After an invalidation the subjects are new, and each layer still lists its proxy once.
    QAVPreviewLayerGraph::invalidateTextures(layers, canvas.get());
    EXPECT_FALSE(layers.mBackgroundStackInfo->subject());
    EXPECT_FALSE(layers.mTransitionStackInfo->subject());
    EXPECT_FALSE(layers.mOverlayStackInfo->subject());
    QAVPreviewLayerGraph::buildTextures(layers, params, canvas.get(), true);
    EXPECT_TRUE(layers.mBackgroundStackInfo->subject());
    EXPECT_NE(layers.mBackgroundStackInfo->subject(), background);
    EXPECT_NE(layers.mTransitionStackInfo->subject(), transition);
    const auto count = [](const VEZICompositeLayerBase& layer, const VEZICompositorStackInfo* info) {
        return std::count_if(layer.stackInfos().begin(), layer.stackInfos().end(),
                             [info](const auto& e) { return e.get() == info; });
    };
    EXPECT_EQ(count(*layers.mBackground, layers.mBackgroundStackInfo.get()), 1);
    EXPECT_EQ(count(*layers.mTransition, layers.mTransitionStackInfo.get()), 1);
    EXPECT_EQ(count(*layers.mOverlay, layers.mOverlayStackInfo.get()), 1);

    // The editor's overlay keeps its fade.
    SEC_LayerSet editor;
    QAVLayerElementArray editorElements;
    QAVPreviewLayerGraph::buildLayers(editor, params, p.project.get(), canvas.get(), editorElements, false);
    QAVPreviewLayerGraph::invalidateTextures(editor, canvas.get());
    QAVPreviewLayerGraph::buildTextures(editor, params, canvas.get(), false);
    EXPECT_EQ(editor.mOverlayStackInfo->fade(), 1.0f);

    QAVPreviewLayerGraph::destroyLayers(editor, canvas.get(), editorElements);
    QAVPreviewLayerGraph::destroyLayers(layers, canvas.get(), elements);
    EXPECT_TRUE(elements.empty());
    EXPECT_TRUE(editorElements.empty());
}

} // namespace
