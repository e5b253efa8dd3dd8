// The compositor's layer-engine back end over the engine with the recording bundle as video output:
// the layers it builds for memory and stream layers, the calls its operations make on the engine
// layer (as the bundle notes them), what reaches the output, and a stack info whose layer could not
// be built.
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Compositing/VEZICompositeLayerYUVStream.h"
#include "DVDUtils/Compositing/VEZICompositeManager.h"
#include "DVDUtils/Compositing/VEZIZephronStackInfo.h"
#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
#include "DVDUtils/Rendering/QAVLayerFactory.h"

#include "../../../../Stratel/tests/StratelFixture.h"

#include <vector>

namespace {

constexpr int32_t fourCC(const char (&c)[5]) { return int32_t(c[0]) << 24 | int32_t(c[1]) << 16 | int32_t(c[2]) << 8 | c[3]; }

class ZephronStackInfoTest : public StratelTest {
protected:
    void SetUp() override
    {
        StratelTest::SetUp();
        mStack = create();
        ASSERT_NE(mStack, nullptr);
        ASSERT_TRUE(SXStack_PerformStart(mStack));
        calls();
    }
    void TearDown() override
    {
        SXStack_Delete(mStack);
        StratelTest::TearDown();
    }
    std::string notes() { return callsWithoutFramePasses(); }
    static bool has(const std::string& notes, const std::string& line) { return notes.find(line + "\n") != std::string::npos; }

    SXOpaqueStack mStack = nullptr;
};

} // namespace

TEST_F(ZephronStackInfoTest, AMemoryLayerIsDrivenThroughItsEngineLayer)
{
    auto layer = std::make_shared<VEZICompositeLayerBase>(16, 8);
    layer->eraseWithWhite();
    auto info = VEZIZephronStackInfo::createStackInfo(layer, mStack, -1);
    ASSERT_NE(nullptr, info->layerHandle());
    EXPECT_EQ(1, SXStack_CountLayers(mStack));
    EXPECT_EQ(0, info->getLayerIndex());
    EXPECT_EQ(info.get(), SXLayer_GetUserPtr(info->layerHandle()));
    EXPECT_NE(nullptr, info->getLayerModule());
    std::string n = notes();
    EXPECT_TRUE(has(n, "vout0.SetLayerAlphaMode 0 1 0 0")) << n;
    SXStack_PerformIdle(mStack, 0);
    EXPECT_EQ("vout0 image upload 16x8 format 32 alpha 1\n", notes()) << "the layer's memory reaches the output";

    info->setVisible(false);
    EXPECT_FALSE(info->getVisible());
    info->setVisible(true);
    EXPECT_TRUE(info->getVisible());
    n = notes();
    EXPECT_TRUE(has(n, "layer0.SetVisible 0")) << n;
    EXPECT_TRUE(has(n, "layer0.SetVisible 1")) << n;

    info->setFade(0.5f);
    EXPECT_TRUE(has(notes(), "layer0.SetConstantColor 0.5 1 1 1"));

    info->setOutputRect(QAVRect{{100, 50}, {360, 240}});
    EXPECT_EQ((QAVRect{{100, 50}, {360, 240}}), info->outputRect());
    float x = 0, y = 0;
    ASSERT_TRUE(info->getPosition(&x, &y));
    EXPECT_EQ(100, x);
    EXPECT_EQ(50, y);
    info->moveBy(10, -5);
    ASSERT_TRUE(info->getPosition(&x, &y));
    EXPECT_EQ(110, x);
    EXPECT_EQ(45, y);
    EXPECT_EQ((VEZIPoint{110, 45}), info->outputRect().origin);

    // Without an alpha module the mask cannot be enabled; the mask itself still reaches its importer.
    info->enableLayerMask(true);
    EXPECT_FALSE(info->isLayerMaskEnabled());
    notes();
    std::vector<uint32_t> mask(16 * 8, 0xFFFFFFFFu);
    info->setLayerMask(mask.data(), 16, 8, 64);
    EXPECT_TRUE(has(notes(), "vout0.SetLayerAlphaMode 0 1 0 1"));
    SXStack_PerformIdle(mStack, 0);
    EXPECT_EQ("vout0 alpha upload 16x8 format 32 alpha 1\n", notes());

    info->stopTime();
    EXPECT_FALSE(info->timeIsRunning());
    info->resumeTime();
    EXPECT_TRUE(info->timeIsRunning());
    info->setTimeInSeconds(2.5);

    info.reset();
    EXPECT_EQ(0, SXStack_CountLayers(mStack)) << "the engine layer goes with the stack info";
}

TEST_F(ZephronStackInfoTest, StreamLayersGetTheImporterInTheirOwnByteOrder)
{
    std::vector<uint8_t> buffer(16 * 2 * 8, 0x80);
    const struct {
        int32_t format;
        const char* upload;
    } cases[] = {{fourCC("2vuy"), " image upload 16x8 format -1 alpha 0\n"},
                 {fourCC("yuvs"), " image upload 16x8 format -2 alpha 0\n"}};
    for (const auto& c : cases) {
        _StreamConfig config;
        config.width = 16;
        config.height = 8;
        config.bufferSize = int32_t(buffer.size());
        config.pixelFormat = c.format;
        config.buffer = buffer.data();
        auto layer = QAVStreamingLayer::initWithStreamConfig(&config);
        ASSERT_TRUE(layer);
        auto info = VEZIZephronStackInfo::createStackInfo(layer, mStack, -1);
        ASSERT_NE(nullptr, info->layerHandle());
        notes();
        SXStack_PerformIdle(mStack, 0);
        const std::string n = notes();
        EXPECT_NE(std::string::npos, n.find(c.upload)) << n;
        info.reset();
        EXPECT_EQ(0, SXStack_CountLayers(mStack));
    }
}

TEST_F(ZephronStackInfoTest, WithoutAnEngineLayerEveryCallIsSkipped)
{
    auto layer = std::make_shared<VEZICompositeLayerBase>(16, 8);
    auto info = VEZIZephronStackInfo::createStackInfo(layer, nullptr, -1);
    EXPECT_EQ(nullptr, info->layerHandle());
    info->setOutputRect(QAVRect{{1, 2}, {3, 4}});
    info->moveBy(5, 5);
    EXPECT_EQ((VEZIPoint{1, 2}), info->outputRect().origin) << "moveBy without a position does nothing";
    float x = -1, y = -1;
    EXPECT_FALSE(info->getPosition(&x, &y));
    info->setVisible(true);
    EXPECT_FALSE(info->getVisible());
    EXPECT_EQ(0, info->getLayerIndex());
    info->enableLayerMask(true);
    EXPECT_FALSE(info->isLayerMaskEnabled());
    EXPECT_EQ("", notes());
}

TEST_F(ZephronStackInfoTest, TheCompositorAppendsEngineLayersToItsStack)
{
    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVSystemMemoryCanvas"), {{QStringLiteral("width"), 32}, {QStringLiteral("height"), 16}}));
    ASSERT_TRUE(canvas);
    auto compositor = VEZICompositeManager::initWithCanvas(canvas.get(), nullptr, VEZICompositeManager::kCompositeEngineZephron);
    compositor->setStackHandle(mStack);
    auto first = std::make_shared<VEZICompositeLayerBase>(16, 8);
    auto second = std::make_shared<VEZICompositeLayerBase>(16, 8);
    auto* a = dynamic_cast<VEZIZephronStackInfo*>(compositor->insertOverlayLayer(first, nullptr));
    auto* b = dynamic_cast<VEZIZephronStackInfo*>(compositor->insertOverlayLayer(second, nullptr));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(2, SXStack_CountLayers(mStack));
    EXPECT_EQ(0, a->getLayerIndex());
    EXPECT_EQ(1, b->getLayerIndex());
    compositor->removeOverlayLayerByStackInfo(a);
    EXPECT_EQ(1, SXStack_CountLayers(mStack));
    compositor.reset();
    EXPECT_EQ(0, SXStack_CountLayers(mStack));
}
