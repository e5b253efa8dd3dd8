// Shows a transition in the track preview. Unlike the export's stack info it does not draw the
// transition into the canvas directly: it renders it through the transition library into a texture
// of the picture's size (the final texture, made in the canvas's context), and then draws that
// texture into the canvas as one textured quadrilateral under the canvas's own projection.
//
// With a headless canvas (surfaceless EGL) the transition renders in a scratch context of the same
// kind that shares the canvas context's objects and draws into the final texture, apart from the
// canvas's state. Any other canvas (a window's view, whose Qt context another API's context may not
// replace on the thread) has the transition rendered in its own context, into a framebuffer object
// over the final texture, with the canvas's state and framebuffer put back afterwards.
#pragma once

#include "DVDUtils/Compositing/VEZICompositorStackInfo.h"
#include "DVDUtils/MenuRenderer/VEZICompositeLayerTransition.h"

#include <cstdint>
#include <memory>

namespace Platform {
class HeadlessGLContext;
}

class QAVTransitionLayer : public VEZICompositorStackInfo {
public:
    static std::shared_ptr<QAVTransitionLayer> createStackInfo(VEZICompositeLayerTransition* layer);
    explicit QAVTransitionLayer(VEZICompositeLayerTransition* layer);
    ~QAVTransitionLayer() override;

    void redrawOnCanvas(QAVRenderCanvas* canvas) override;
    void redraw() override {}
    void redrawWithViewport(QAVRenderCanvas*) override {}
    void refresh() override;
    void reloadParameters() override;
    // Call with the canvas's context current.
    void removeTexture() override;
    void moveBy(float dx, float dy) override;
    void moveTo(float x, float y) override;
    void setOutputRect(const QAVRect& rect) override;

    const QAVTransitionTextures* textures() const { return mTextures.get(); }
    uint32_t finalTexture() const { return mFinalTexture; }
    bool hasPixelBuffer() const { return mPBuffer != nullptr; }
    // Whether the transition renders in the canvas's own context (no scratch context).
    bool rendersInCanvasContext() const { return mFramebuffer != 0; }
    // Whether the final texture is drawn into where the transition renders (no copy of its pixels).
    bool drawsIntoFinalTexture() const { return mFinalTexture != 0 && (mPBuffer || mFramebuffer != 0); }
    bool hasTransitionHandle() const { return mTransitionHandle != nullptr; }

private:
    VEZICompositeLayerTransition* transitionLayer() const;
    void createTextures();
    void renderTransition();
    void drawIntoCanvas(QAVRenderCanvas* canvas);
    // Runs the work where the transition renders: the scratch context made current (the previous one
    // current again afterwards), or the canvas's context (current now) with the framebuffer over the
    // final texture bound and the canvas's state kept.
    template <typename Work>
    void inRenderContext(Work&& work);

    std::unique_ptr<QAVTransitionTextures> mTextures;
    // The pixel buffer: the scratch context's framebuffer of the picture's size.
    std::unique_ptr<Platform::HeadlessGLContext> mPBuffer;
    uint32_t mFinalTexture = 0;
    // The canvas context's framebuffer over the final texture, when the transition renders there.
    uint32_t mFramebuffer = 0;
    ZTTransitionRef mTransitionHandle = nullptr;
    bool mReloadHandle = false;
    QAVRect mOutputRect;
};
