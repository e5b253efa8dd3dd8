// The layer-engine back end with the real video-output plug-in drawing into a headless framebuffer:
// a composite layer placed through its stack info lands where its output rectangle says, over the
// stack's background, and fades.
#include "CompositingTestSupport.h"

#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Compositing/VEZIZephronStackInfo.h"
#include "Stratel.h"

#include <algorithm>

namespace {

class ZephronPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!context.valid())
            GTEST_SKIP() << "no headless OpenGL context";
        qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
        ASSERT_TRUE(SXEngine_Open(nullptr));
        opened = true;
        stack = SXStack_Create(kSXStackCoordinatesFlipped, {720, 480});
        ASSERT_NE(stack, nullptr);
        SXStack_SetOutputContext(stack, &context, {0, 0, 720, 480}, {0, 0, 720, 480}, 1.0f, 0, 0);
        SXStack_SetBackgroundColor(stack, 0xFF000080u);
    }
    void TearDown() override
    {
        info.reset();
        if (stack) {
            SXStack_PerformStop(stack);
            SXStack_Delete(stack);
        }
        if (opened)
            SXEngine_Close();
        qunsetenv("ZEPHRON_MODULES_DIR");
    }
    QImage frame()
    {
        SXStack_PerformIdle(stack, 1);
        if (!context.makeCurrent())
            return {};
        std::vector<uint32_t> pixels = context.readPixels();
        QImage image(720, 480, QImage::Format_ARGB32_Premultiplied);
        std::copy(pixels.begin(), pixels.end(), reinterpret_cast<uint32_t*>(image.bits()));
        // Unflipped, the stack's y runs up the framebuffer (the offscreen canvases' orientation).
        return image.mirrored();
    }

    Platform::HeadlessGLContext context{720, 480};
    SXOpaqueStack stack = nullptr;
    bool opened = false;
    std::shared_ptr<VEZIZephronStackInfo> info;
};

} // namespace

TEST_F(ZephronPixels, ALayerShowsAtItsOutputRectangleAndFades)
{
    auto layer = std::make_shared<VEZICompositeLayerBase>(64, 64);
    layer->eraseWithColor(Qt::red);
    info = VEZIZephronStackInfo::createStackInfo(layer, stack, -1);
    ASSERT_NE(nullptr, info->layerHandle());
    info->setOutputRect(QAVRect{{100, 60}, {200, 120}});
    info->setVisible(true);
    ASSERT_TRUE(SXStack_PerformStart(stack));
    QImage image = frame();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(regionIs(image, QRect(104, 64, 192, 112), Qt::red, 1, "engine-layer"));
    EXPECT_TRUE(regionIs(image, QRect(0, 0, 720, 50), QColor(0, 0, 128), 1, "engine-background-above"));
    EXPECT_TRUE(regionIs(image, QRect(310, 60, 400, 120), QColor(0, 0, 128), 1, "engine-background-right"));

    info->setFade(0.5f);
    image = frame();
    EXPECT_TRUE(regionIs(image, QRect(104, 64, 192, 112), QColor(128, 0, 64), 2, "engine-half-faded"));
    info->setVisible(false);
    image = frame();
    EXPECT_TRUE(regionIs(image, QRect(104, 64, 192, 112), QColor(0, 0, 128), 1, "engine-hidden"));
}
