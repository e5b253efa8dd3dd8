#include "../MenuRenderer/TransitionTestSupport.h"

#include "DVDUtils/Preview/QAVTransitionLayer.h"

#include <EGL/egl.h>

#include <gtest/gtest.h>

namespace {

class PreviewTransitionLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas = currentHeadlessCanvas();
        if (!canvas)
            GTEST_SKIP() << "no headless OpenGL";
        pictures.start = SolidTransitionPictures::solid(Qt::red, QSizeF(720, 480));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 720; ++x)
                pictures.start.setPixel(x, y, 0xFFFFFFFFu);
    }

    QImage drawAt(QAVTransitionLayer& info, uint64_t time)
    {
        canvas->beginFrame(time);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        layer.setCurrentTime(time);
        info.redrawOnCanvas(canvas.get());
        glFlush();
        return readBack(720, 480);
    }

    TransitionProject p;
    SolidTransitionPictures pictures;
    QAVRenderCanvasRef canvas;
    VEZICompositeLayerTransition layer {p.transition, p.project.get()};
};

TEST_F(PreviewTransitionLayer, DrawsTheTransitionThroughItsScratchContextAndLeavesTheCanvasCurrent)
{
    auto info = QAVTransitionLayer::createStackInfo(&layer);
    layer.addStackInfo(info);
    info->setVisible(true);
    info->setOutputRect(QAVRect {{0, 0}, {720, 480}});
    const EGLContext canvasContext = eglGetCurrentContext();

    const QImage start = drawAt(*info, 0);
    EXPECT_EQ(eglGetCurrentContext(), canvasContext);
    EXPECT_TRUE(info->textures()->generated());
    EXPECT_NE(info->finalTexture(), 0u);
    EXPECT_TRUE(info->hasPixelBuffer());
    // The scratch context shares the headless canvas's objects: it draws into the final texture.
    EXPECT_TRUE(info->drawsIntoFinalTexture());
    // Rectangle textures of the picture's size.
    EXPECT_FLOAT_EQ(info->textures()->sourceTextureWidth(), 720.0f);
    EXPECT_FLOAT_EQ(info->textures()->sourceTextureHeight(), 480.0f);
    // The same orientation as the export's stack info drawing straight into the canvas.
    auto direct = VEZIOpenGLTransitionStackInfo::createStackInfo(&layer);
    direct->setVisible(true);
    canvas->beginFrame(0);
    direct->redraw();
    glFlush();
    const QImage reference = readBack(720, 480);
    direct->removeTexture();
    for (int y : {2, 240, 470})
        EXPECT_TRUE(nearColour(pixelAt(start, 360, y), pixelAt(reference, 360, y))) << y;

    EXPECT_TRUE(nearColour(pixelAt(drawAt(*info, 13063050), 360, 240), 0xFF800080u));
    EXPECT_EQ(eglGetCurrentContext(), canvasContext);

    // After removeTexture a redraw makes everything again.
    info->removeTexture();
    EXPECT_FALSE(info->textures()->generated());
    EXPECT_EQ(info->finalTexture(), 0u);
    EXPECT_FALSE(info->hasPixelBuffer());
    EXPECT_FALSE(info->drawsIntoFinalTexture());
    EXPECT_EQ(eglGetCurrentContext(), canvasContext);
    EXPECT_TRUE(nearColour(pixelAt(drawAt(*info, 26126100), 360, 240), 0xFF0000FFu));
    EXPECT_TRUE(info->textures()->generated());
    EXPECT_TRUE(info->drawsIntoFinalTexture());

    // Only the output rectangle is drawn.
    info->setOutputRect(QAVRect {{0, 0}, {360, 480}});
    const QImage half = drawAt(*info, 26126100);
    EXPECT_TRUE(nearColour(pixelAt(half, 100, 240), 0xFF0000FFu));
    EXPECT_TRUE(nearColour(pixelAt(half, 600, 240), 0xFF000000u));

    info->removeTexture();
    layer.removeStackInfo(info.get());
}

} // namespace
