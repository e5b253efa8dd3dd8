// Shows a transition in the track preview. Unlike the export's stack info it does not draw the
// transition into the canvas directly: it renders it through the transition library in a scratch
// OpenGL context of its own, into an offscreen buffer of the picture's size, and then draws that
// buffer into the canvas as one textured quadrilateral under the canvas's own projection. The
// transition's textures live in the scratch context; the canvas context only holds the final texture.
//
// The scratch context shares its objects with the canvas's context when the canvas is headless
// (surfaceless EGL): it then draws straight into the canvas context's final rectangle texture. A
// canvas whose context it cannot share with (a window's Qt or GLX context) gets the scratch
// framebuffer's pixels read back and uploaded into that texture at each draw.
#pragma once

#include "DVDUtils/Compositing/VEZICompositorStackInfo.h"
#include "DVDUtils/MenuRenderer/VEZICompositeLayerTransition.h"

#include <cstdint>
#include <memory>
#include <vector>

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
    // Whether the scratch context draws into the final texture itself (no read-back).
    bool drawsIntoFinalTexture() const { return mDrawsIntoFinalTexture; }
    bool hasTransitionHandle() const { return mTransitionHandle != nullptr; }

private:
    VEZICompositeLayerTransition* transitionLayer() const;
    void createTextures();
    void renderTransition();
    void drawIntoCanvas(QAVRenderCanvas* canvas);
    // Runs the work with the scratch context current and makes the previous context current again.
    template <typename Work>
    void inScratchContext(Work&& work);

    std::unique_ptr<QAVTransitionTextures> mTextures;
    // The pixel buffer: the scratch context's framebuffer of the picture's size.
    std::unique_ptr<Platform::HeadlessGLContext> mPBuffer;
    uint32_t mFinalTexture = 0;
    bool mDrawsIntoFinalTexture = false;
    ZTTransitionRef mTransitionHandle = nullptr;
    QAVRect mOutputRect;
    std::vector<uint32_t> mPixels;
};
