// The layer-engine back end with the real video-output plug-in drawing into a headless framebuffer:
// a composite layer placed through its stack info lands where its output rectangle says, over the
// stack's background, and fades.
#include "ZephronStackFixture.h"

#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Compositing/VEZIZephronStackInfo.h"

namespace {

class ZephronPixels : public ZephronStackFixture {
protected:
    void TearDown() override
    {
        info.reset();
        ZephronStackFixture::TearDown();
    }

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
