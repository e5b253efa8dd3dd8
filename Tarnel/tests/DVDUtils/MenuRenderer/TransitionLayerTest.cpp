#include "TransitionTestSupport.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

namespace {

TEST(TransitionSizes, PowerOfTwoAndTimeClamp)
{
    struct Case {
        float x;
        int32_t power;
    } cases[] = {{1, 0}, {2, 1}, {3, 2}, {480, 9}, {512, 9}, {513, 10}, {720, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(powerOf2(c.x), c.power) << c.x;
    AssertionCapture log;
    EXPECT_EQ(powerOf2(0), 0);
    EXPECT_EQ(powerOf2(-4), 0);
    EXPECT_EQ(log.count(), 2);

    EXPECT_EQ(TimeCorrector::correctTime(5, 10), 5u);
    EXPECT_EQ(TimeCorrector::correctTime(10, 10), 10u);
    EXPECT_EQ(TimeCorrector::correctTime(11, 10), 10u);
}

TEST(TransitionLayer, ThirtyNtscFramesGiveTheDurationLessOneFrameAndTheAdvance)
{
    TransitionProject p;
    VEZICompositeLayerTransition layer(p.transition, p.project.get());
    EXPECT_EQ(layer.duration(), 26126100u);
    struct Case {
        uint64_t time;
        float advance;
    } cases[] = {{0, 0.0f}, {13063050, 0.5f}, {26126100, 1.0f}, {27027000, 1.0f}, {~0ull, 1.0f}};
    for (const Case& c : cases) {
        layer.setCurrentTime(c.time);
        EXPECT_FLOAT_EQ(layer.getTransitionAdvance(), c.advance) << c.time;
    }
}

TEST(TransitionLayer, ATransitionOfOneFrameOrLessKeepsOneFrame)
{
    for (uint64_t duration : {uint64_t(0), uint64_t(450450), uint64_t(900900)}) {
        TransitionProject p(true, duration);
        VEZICompositeLayerTransition layer(p.transition, p.project.get());
        EXPECT_EQ(layer.duration(), 900900u) << duration;
        layer.setCurrentTime(0);
        EXPECT_FLOAT_EQ(layer.getTransitionAdvance(), 0.0f) << duration;
        layer.setCurrentTime(900900);
        EXPECT_FLOAT_EQ(layer.getTransitionAdvance(), 1.0f) << duration;
    }
    // Without a project there is no duration and no division.
    VEZICompositeLayerTransition empty(0, nullptr);
    EXPECT_EQ(empty.duration(), 0u);
    EXPECT_FLOAT_EQ(empty.getTransitionAdvance(), 0.0f);
}

TEST(TransitionLayer, ATimeBeforeTheStartOffsetIsReported)
{
    TransitionProject p;
    VEZICompositeLayerTransition layer(p.transition, p.project.get());
    layer.setStartOffsetTime(1000);
    AssertionCapture log;
    layer.setCurrentTime(999);
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(layer.currentTime(), 0u);
    layer.setCurrentTime(1000 + 13063050);
    EXPECT_EQ(log.count(), 1);
    EXPECT_FLOAT_EQ(layer.getTransitionAdvance(), 0.5f);
}

TEST(TransitionLayer, BitmapsAreRoundedUpOnlyForPowerOfTwoLayers)
{
    TransitionProject p;
    SolidTransitionPictures pictures;
    VEZICompositeLayerTransition pow2(p.transition, p.project.get(), true);
    EXPECT_EQ(pow2.getSourcePixelWidth(), 1024);
    EXPECT_EQ(pow2.getSourcePixelHeight(), 512);
    EXPECT_EQ(pow2.getTargetPixelWidth(), 1024);
    EXPECT_EQ(pow2.getTargetPixelHeight(), 512);
    EXPECT_EQ(pow2.getSourceColorBytesPerRow(), 4096);
    EXPECT_EQ(pow2.getSourceImageWidth(), 720);
    EXPECT_EQ(pow2.getTargetImageHeight(), 480);
    // The pictures fill the picture's corner, rows from the top; the rest stays clear.
    EXPECT_EQ(pow2.getSourceComposedImage().pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pow2.getSourceComposedImage().pixel(719, 479), 0xFFFF0000u);
    EXPECT_EQ(pow2.getSourceComposedImage().pixel(720, 0), 0u);
    EXPECT_EQ(pow2.getTargetComposedImage().pixel(719, 479), 0xFF0000FFu);

    VEZICompositeLayerTransition plain(p.transition, p.project.get());
    EXPECT_EQ(plain.getSourcePixelWidth(), 720);
    EXPECT_EQ(plain.getSourcePixelHeight(), 480);
    EXPECT_EQ(plain.getSourceColorBytesPerRow(), 2880);

    // A new language draws the pictures again in the same bitmaps.
    const uint8_t* memory = plain.getSourceComposedMemory();
    pictures.startColour = Qt::green;
    plain.setLanguageIndex(1);
    EXPECT_EQ(plain.getSourceComposedMemory(), memory);
    EXPECT_EQ(plain.getSourceComposedImage().pixel(5, 5), 0xFF00FF00u);
}

class TransitionDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas = currentHeadlessCanvas();
        if (!canvas)
            GTEST_SKIP() << "no headless OpenGL";
    }

    QImage drawAt(VEZICompositeLayerTransition& layer, VEZIOpenGLTransitionStackInfo& info, uint64_t time)
    {
        canvas->beginFrame(time);
        layer.setCurrentTime(time);
        info.redraw();
        glFlush();
        return readBack(720, 480);
    }

    TransitionProject p;
    SolidTransitionPictures pictures;
    QAVRenderCanvasRef canvas;
};

TEST_F(TransitionDrawing, TextureRecordsFollowThePowerOfTwoFlag)
{
    for (bool pow2 : {true, false}) {
        VEZICompositeLayerTransition layer(p.transition, p.project.get(), pow2);
        QAVTransitionTextures textures;
        EXPECT_EQ(textures.create(layer, pow2), 0u);
        ASSERT_TRUE(textures.generated());
        EXPECT_EQ(textures.sourceTransition()->target, uint32_t(pow2 ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE));
        EXPECT_NE(textures.sourceTransition()->name, 0u);
        EXPECT_FLOAT_EQ(textures.sourceTextureWidth(), pow2 ? 0.703125f : 720.0f);
        EXPECT_FLOAT_EQ(textures.sourceTextureHeight(), pow2 ? 0.9375f : 480.0f);
        EXPECT_FLOAT_EQ(textures.targetTextureWidth(), pow2 ? 0.703125f : 720.0f);
        EXPECT_FLOAT_EQ(textures.targetTextureHeight(), pow2 ? 0.9375f : 480.0f);
        textures.clear();
        EXPECT_FALSE(textures.generated());
        EXPECT_EQ(textures.sourceTransition()->name, 0u);
    }
}

TEST_F(TransitionDrawing, TheStackInfoDrawsTheDissolveAtTheLayersAdvance)
{
    for (bool pow2 : {true, false}) {
        VEZICompositeLayerTransition layer(p.transition, p.project.get(), pow2);
        auto info = VEZIOpenGLTransitionStackInfo::createStackInfo(&layer);
        layer.addStackInfo(info);
        info->setVisible(true);
        EXPECT_TRUE(nearColour(pixelAt(drawAt(layer, *info, 0), 360, 240), 0xFFFF0000u));
        EXPECT_TRUE(info->textures()->generated());
        EXPECT_TRUE(nearColour(pixelAt(drawAt(layer, *info, 13063050), 360, 240), 0xFF800080u));
        EXPECT_TRUE(nearColour(pixelAt(drawAt(layer, *info, 26126100), 10, 470), 0xFF0000FFu));

        // New pictures reach the textures through the dirty mark and a refresh.
        pictures.endColour = Qt::green;
        layer.setOID(p.transition, p.project.get());
        EXPECT_TRUE(info->isDirty());
        EXPECT_TRUE(nearColour(pixelAt(drawAt(layer, *info, 26126100), 10, 470), 0xFF00FF00u));
        EXPECT_FALSE(info->isDirty());
        pictures.endColour = Qt::blue;

        info->removeTexture();
        EXPECT_FALSE(info->textures()->generated());
        layer.removeStackInfo(info.get());
    }
}

TEST_F(TransitionDrawing, AnInvisibleStackInfoMakesNothing)
{
    VEZICompositeLayerTransition layer(p.transition, p.project.get());
    auto info = VEZIOpenGLTransitionStackInfo::createStackInfo(&layer);
    info->redraw();
    EXPECT_FALSE(info->textures()->generated());
}

} // namespace

namespace {

TEST_F(TransitionDrawing, AViewportRedrawCoversOnlyTheProjectedOutputRectangleAndRestoresTheViewport)
{
    VEZICompositeLayerTransition layer(p.transition, p.project.get());
    auto info = VEZIOpenGLTransitionStackInfo::createStackInfo(&layer);
    info->setVisible(true);
    info->setOutputRect(QAVRect {{0, 0}, {360, 240}});
    canvas->beginFrame(0);
    glViewport(0, 0, 720, 480);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 720, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    layer.setCurrentTime(0);
    info->redrawWithViewport(canvas.get());
    glFlush();
    const QImage frame = readBack(720, 480);
    // Window (0, 0)-(360, 240) is the bottom-left quarter of the top-first image.
    EXPECT_TRUE(nearColour(pixelAt(frame, 100, 400), 0xFFFF0000u));
    EXPECT_TRUE(nearColour(pixelAt(frame, 500, 400), 0xFF000000u));
    EXPECT_TRUE(nearColour(pixelAt(frame, 100, 100), 0xFF000000u));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 720);
    EXPECT_EQ(viewport[3], 480);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    info->removeTexture();
}

} // namespace
