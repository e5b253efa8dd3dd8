// The menu renderer's layers over the real video-output plug-in, drawn headless and compared region by
// region: position, size, z-order, a quarter turn, the constant colour, a mask cut-out, 4:2:2 frames
// within BT.601 tolerance, and what each initialiser keeps.
#include "MenuLayerTestSupport.h"

#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
#include "DVDUtils/MenuRenderer/QAVMenuPixelFormat.h"
#include "DVDUtils/MenuRenderer/QAVMenuStreamingLayers.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererLayer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererTextLayer.h"
#include "DVDUtils/MenuRenderer/SXStackHandleClass.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

using LayerPtr = std::unique_ptr<VEZIMenuRendererLayer>;

QString framedPatch() { return QStringLiteral(STRATEL_PATCHES "/Framed.zph"); }

// A mask picture of host ARGB words.
class TestMask : public QAVLayerMaskImage {
public:
    TestMask(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width) * height, 0) {}
    VEZISize size() const override { return {float(m_width), float(m_height)}; }
    const uint32_t* pixels() const override { return m_pixels.data(); }
    uint32_t bytesPerRow() const override { return uint32_t(m_width) * 4; }
    bool isBigEndian() const override { return false; }
    void fill(int x0, int x1, uint32_t word)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = x0; x < x1; ++x)
                m_pixels[size_t(y) * m_width + x] = word;
    }

private:
    int m_width, m_height;
    std::vector<uint32_t> m_pixels;
};

_StreamConfig streamConfig(int32_t format, int width, int height, int bytesPerPixel, std::vector<uint8_t>& buffer)
{
    buffer.assign(size_t(width) * height * bytesPerPixel, 0);
    _StreamConfig config;
    config.streamIndex = 1;
    config.width = width;
    config.height = height;
    config.bufferSize = int32_t(buffer.size());
    config.pixelFormat = format;
    config.buffer = buffer.data();
    return config;
}

} // namespace

using MenuRendererLayerPixels = MenuLayerStack;

TEST_F(MenuRendererLayerPixels, AnImageLayerLandsAtItsRegionAndMovesWithItsBounds)
{
    auto pixels = solid(64, 64, 0xFFFF0000u);
    LayerPtr layer(VEZIMenuRendererLayer::initWithImage(pixels.data(), 64, 64, 256, -1, stack,
                                                        QAVRect{{100, 60}, {200, 120}}));
    ASSERT_NE(nullptr, layer->layerHandle());
    ASSERT_TRUE(SXStack_PerformStart(stack));
    QImage image = frame();
    EXPECT_TRUE(regionIs(image, QRect(104, 64, 192, 112), Qt::red, 1, "menu-layer-placed"));
    EXPECT_TRUE(regionIs(image, QRect(310, 60, 400, 120), background, 1, "menu-layer-right"));

    layer->setBounds(QAVRect{{400, 300}, {100, 50}});
    EXPECT_TRUE(layer->fillsArea({100, 50}));
    EXPECT_FALSE(layer->fillsArea({200, 120}));
    image = frame();
    EXPECT_TRUE(regionIs(image, QRect(404, 304, 92, 42), Qt::red, 1, "menu-layer-moved"));
    EXPECT_TRUE(regionIs(image, QRect(104, 64, 192, 112), background, 1, "menu-layer-left-old-place"));
    EXPECT_TRUE(layer->pointInLayer({450, 320}));
    EXPECT_FALSE(layer->pointInLayer({350, 320}));

    layer->setAlpha(0.5f);
    image = frame();
    EXPECT_TRUE(regionIs(image, QRect(404, 304, 92, 42), QColor(128, 0, 64), 2, "menu-layer-half"));
    layer->setVisible(false);
    EXPECT_FALSE(layer->isVisible());
    image = frame();
    EXPECT_TRUE(regionIs(image, QRect(404, 304, 92, 42), background, 1, "menu-layer-hidden"));
}

TEST_F(MenuRendererLayerPixels, TheLayerIndexDecidesWhichOverlapIsOnTop)
{
    auto red = solid(32, 32, 0xFFFF0000u);
    auto green = solid(32, 32, 0xFF00FF00u);
    LayerPtr first(VEZIMenuRendererLayer::initWithImage(red.data(), 32, 32, 128, -1, stack,
                                                        QAVRect{{100, 100}, {200, 200}}));
    LayerPtr second(VEZIMenuRendererLayer::initWithImage(green.data(), 32, 32, 128, -1, stack,
                                                         QAVRect{{200, 150}, {200, 200}}));
    ASSERT_TRUE(SXStack_PerformStart(stack));
    const QRect overlap(210, 160, 80, 130);
    const QColor top = first->getLayerIndex() > second->getLayerIndex() ? QColor(Qt::red) : QColor(Qt::green);
    EXPECT_TRUE(regionIs(frame(), overlap, top, 1, "menu-z-before"));

    const int32_t firstIndex = first->getLayerIndex();
    first->setLayerIndex(second->getLayerIndex());
    second->setLayerIndex(firstIndex);
    const QColor swapped = top == QColor(Qt::red) ? QColor(Qt::green) : QColor(Qt::red);
    EXPECT_TRUE(regionIs(frame(), overlap, swapped, 1, "menu-z-after"));
}

TEST_F(MenuRendererLayerPixels, AQuarterTurnStandsAWideLayerUpright)
{
    auto pixels = solid(32, 8, 0xFF00FF00u);
    LayerPtr layer(VEZIMenuRendererLayer::initWithImage(pixels.data(), 32, 8, 128, -1, stack,
                                                        QAVRect{{260, 210}, {200, 60}}));
    ASSERT_TRUE(SXStack_PerformStart(stack));
    QImage image = frame();
    EXPECT_TRUE(regionIs(image, QRect(264, 214, 192, 52), Qt::green, 1, "menu-unrotated"));
    layer->setRotation(0.25f);
    image = frame();
    // About its centre (360, 240): 60 wide and 200 high.
    EXPECT_TRUE(regionIs(image, QRect(334, 144, 52, 192), Qt::green, 1, "menu-rotated-inside"));
    EXPECT_TRUE(regionIs(image, QRect(264, 214, 60, 52), background, 1, "menu-rotated-left-empty"));
    EXPECT_TRUE(regionIs(image, QRect(396, 214, 60, 52), background, 1, "menu-rotated-right-empty"));
}

TEST_F(MenuRendererLayerPixels, AMaskCutsOutWhereItIsTransparent)
{
    auto pixels = solid(64, 64, 0xFFFF0000u);
    LayerPtr layer(VEZIMenuRendererLayer::initWithImage(pixels.data(), 64, 64, 256, -1, stack,
                                                        QAVRect{{100, 100}, {200, 100}}));
    TestMask mask(64, 64);
    mask.fill(0, 32, 0xFFFFFFFFu);
    layer->setLayerMask(&mask);
    layer->setLayerMask(nullptr); // reported, nothing changes
    ASSERT_TRUE(SXStack_PerformStart(stack));
    const QImage image = frame();
    EXPECT_TRUE(regionIs(image, QRect(104, 104, 90, 92), Qt::red, 1, "menu-mask-kept"));
    EXPECT_TRUE(regionIs(image, QRect(206, 104, 90, 92), background, 1, "menu-mask-cut"));
}

TEST_F(MenuRendererLayerPixels, YUVFramesShowWithinBT601Tolerance)
{
    struct Case {
        const char* name;
        uint8_t y, cb, cr;
        QColor expected;
    } cases[] = {
        {"red", 81, 90, 240, QColor(255, 0, 0)},
        {"green", 145, 54, 34, QColor(0, 255, 0)},
        {"grey", 126, 128, 128, QColor(128, 128, 128)},
    };
    for (const Case& c : cases)
        for (const int32_t format : {QAVMenuPixelFormat::k2vuy, QAVMenuPixelFormat::kYuvs}) {
            std::vector<uint8_t> buffer;
            _StreamConfig config = streamConfig(format, 64, 32, 2, buffer);
            for (size_t i = 0; i < buffer.size(); i += 4) {
                if (format == QAVMenuPixelFormat::k2vuy) {
                    buffer[i] = c.cb, buffer[i + 1] = c.y, buffer[i + 2] = c.cr, buffer[i + 3] = c.y;
                } else {
                    buffer[i] = c.y, buffer[i + 1] = c.cb, buffer[i + 2] = c.y, buffer[i + 3] = c.cr;
                }
            }
            LayerPtr layer(QAVMenuLayerFactory().newStreamingLayer(config, false, 0, stack,
                                                                   QAVRect{{0, 0}, {720, 480}}));
            ASSERT_NE(nullptr, dynamic_cast<QAVMenuYUVLayer*>(layer.get())) << c.name;
            EXPECT_TRUE(layer->isStreamingLayer());
            ASSERT_TRUE(SXStack_PerformStart(stack));
            layer->refresh();
            EXPECT_TRUE(regionIs(frame(), QRect(8, 8, 700, 460), c.expected, 6, c.name)) << format;
            SXStack_PerformStop(stack);
        }
}

TEST_F(MenuRendererLayerPixels, AnRGBAStreamIsReReadOnEveryRefresh)
{
    std::vector<uint8_t> buffer;
    _StreamConfig config = streamConfig(QAVMenuPixelFormat::kARGB32, 32, 32, 4, buffer);
    auto* words = reinterpret_cast<uint32_t*>(buffer.data());
    std::fill_n(words, 32 * 32, 0xFFFF0000u);
    LayerPtr layer(QAVMenuLayerFactory().newStreamingLayer(config, false, 0, stack, QAVRect{{0, 0}, {720, 480}}));
    ASSERT_NE(nullptr, dynamic_cast<QAVMenuRGBALayer*>(layer.get()));
    EXPECT_FALSE(layer->isStreamingLayer());
    ASSERT_TRUE(SXStack_PerformStart(stack));
    EXPECT_TRUE(regionIs(frame(), QRect(8, 8, 700, 460), Qt::red, 1, "menu-rgba-first"));
    std::fill_n(words, 32 * 32, 0xFF0000FFu);
    layer->markAsDirty();
    layer->refresh();
    EXPECT_FALSE(layer->isDirty());
    EXPECT_TRUE(regionIs(frame(), QRect(8, 8, 700, 460), Qt::blue, 1, "menu-rgba-refreshed"));
}

TEST_F(MenuRendererLayerPixels, TheFactoryPicksTheLayerKindByPixelFormat)
{
    struct Case {
        int32_t format;
        bool yuv;
    } cases[] = {{QAVMenuPixelFormat::k2vuy, true}, {QAVMenuPixelFormat::kYuvs, true}, {24, false},
                 {32, false}, {0x41424344, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer;
        const _StreamConfig config = streamConfig(c.format, 16, 16, 4, buffer);
        for (const bool alphaChannel : {false, true}) {
            LayerPtr layer(QAVMenuLayerFactory().newStreamingLayer(config, alphaChannel, 0, stack,
                                                                   QAVRect{{0, 0}, {16, 16}}));
            EXPECT_EQ(c.yuv, dynamic_cast<QAVMenuYUVLayer*>(layer.get()) != nullptr) << c.format;
            EXPECT_EQ(!c.yuv, dynamic_cast<QAVMenuRGBALayer*>(layer.get()) != nullptr) << c.format;
            EXPECT_EQ(c.yuv, layer->isStreamingLayer()) << c.format;
            EXPECT_EQ(QAVRect({{0, 0}, {16, 16}}), layer->getBounds());
        }
    }
}

TEST_F(MenuRendererLayerPixels, WhatEachInitialiserKeeps)
{
    auto pixels = solid(16, 16, 0xFFFFFFFFu);
    const QAVRect rect{{10, 20}, {100, 30}};
    EXPECT_EQ(nullptr, VEZIMenuRendererLayer::initWithImage(pixels.data(), 16, 16, 64, 0, nullptr, rect));

    // Without a patch the memory layer has no alpha controller: the mask switch stays off.
    LayerPtr plain(VEZIMenuRendererLayer::initWithImage(pixels.data(), 16, 16, 64, 0, stack, rect));
    EXPECT_FALSE(plain->hasAlphaController());
    plain->enableLayerMask(true);
    EXPECT_FALSE(plain->isLayerMaskEnabled());
    EXPECT_EQ(rect, plain->getBounds());
    EXPECT_TRUE(plain->timeIsRunning());
    plain->stopTime();
    EXPECT_FALSE(plain->timeIsRunning());
    plain->setFreezeFrame(false); // reads the flag, does not change it
    EXPECT_FALSE(plain->timeIsRunning());

    // A patch brings its alpha controller, which the layer keeps and switches.
    LayerPtr patched(VEZIMenuRendererLayer::initWithPatchFile(framedPatch(), 0, stack, rect));
    ASSERT_NE(nullptr, patched->layerHandle());
    EXPECT_TRUE(patched->hasAlphaController());
    EXPECT_FALSE(patched->isLayerMaskEnabled());
    patched->enableLayerMask(true);
    EXPECT_TRUE(patched->isLayerMaskEnabled());
    EXPECT_EQ(QAVRect{}, patched->getBounds());

    // A stream inside a patch is a picture over the frame buffer, not a streaming layer.
    std::vector<uint8_t> buffer;
    const _StreamConfig config = streamConfig(QAVMenuPixelFormat::k2vuy, 16, 16, 2, buffer);
    LayerPtr inPatch(VEZIMenuRendererLayer::initWithStreamingData(config, 0, stack, rect, framedPatch()));
    ASSERT_NE(nullptr, inPatch->layerHandle());
    EXPECT_FALSE(inPatch->isStreamingLayer());
    EXPECT_FALSE(inPatch->hasAlphaController());
    EXPECT_EQ(kLayerTextureFormat2VUY, inPatch->textureFormat());
    LayerPtr streaming(VEZIMenuRendererLayer::initWithStreamingData(config, 0, stack, rect));
    EXPECT_TRUE(streaming->isStreamingLayer());

    // The YUV layer ignores a patch file and streams all the same.
    LayerPtr yuv(QAVMenuYUVLayer::initWithStreamingData(config, 0, stack, rect, framedPatch()));
    EXPECT_TRUE(yuv->isStreamingLayer());
}

TEST_F(MenuRendererLayerPixels, ATextLayerGrowsByTwoOnEverySide)
{
    std::unique_ptr<VEZIMenuRendererTextLayer> text(
        VEZIMenuRendererTextLayer::initAtIndex(0, stack, QAVRect{{10, 20}, {100, 30}}, nullptr));
    ASSERT_NE(nullptr, text->layerHandle());
    ASSERT_NE(nullptr, text->textModule());
    float x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(text->getPosition(&x, &y));
    ASSERT_TRUE(text->getSize(&width, &height));
    EXPECT_EQ(8, x);
    EXPECT_EQ(18, y);
    EXPECT_EQ(104, width);
    EXPECT_EQ(34, height);
    EXPECT_FALSE(text->timeIsRunning());
    EXPECT_EQ(QAVRect{}, text->getBounds());

    struct Case {
        QColor color;
        uint32_t packed;
    } cases[] = {{QColor::fromRgbF(1, 0, 0, 1), 0xFFFF0000u},
                 {QColor::fromRgbF(0, 0.5f, 1, 0.5f), 0x7F007FFFu},
                 {QColor::fromRgbF(0, 0, 0, 0), 0u}};
    for (const Case& c : cases)
        EXPECT_EQ(c.packed, VEZIMenuRendererTextLayer::packedColor(c.color));
}

TEST_F(MenuRendererLayerPixels, AStackHandleOwnsItsStackAndResetsItsTime)
{
    auto handle = std::make_unique<SXStackHandleClass>(SXStack_Create(kSXStackCoordinatesFlipped, {720, 480}));
    ASSERT_NE(nullptr, handle->getStackHandle());
    handle->setTime(3.0);
    EXPECT_DOUBLE_EQ(3.0, SXStack_GetTime(handle->getStackHandle()));
    handle->stopTime(false);
    EXPECT_DOUBLE_EQ(3.0, SXStack_GetTime(handle->getStackHandle()));
    handle->stopTime(true);
    EXPECT_DOUBLE_EQ(0.0, SXStack_GetTime(handle->getStackHandle()));
    handle.reset(); // deletes the stack
}

TEST_F(MenuRendererLayerPixels, AFileLayerShowsItsPictureAndPathsExpandTheHomeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString file = dir.filePath("green.png");
    ASSERT_TRUE(picture.save(file));
    LayerPtr layer(VEZIMenuRendererLayer::initWithFile(file, -1, stack, QAVRect{{300, 200}, {100, 80}}));
    ASSERT_NE(nullptr, layer->layerHandle());
    ASSERT_TRUE(SXStack_PerformStart(stack));
    EXPECT_TRUE(regionIs(frame(), QRect(304, 204, 92, 72), Qt::green, 1, "menu-file-layer"));

    struct Case {
        QString path;
        QUrl url;
    } cases[] = {
        {"~/menus/a.png", QUrl::fromLocalFile(QDir::homePath() + "/menus/a.png")},
        {"/abs/b.png", QUrl::fromLocalFile("/abs/b.png")},
        {"a~b.png", QUrl::fromLocalFile("a~b.png")},
        {"", QUrl()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.url, VEZIMenuRendererLayerFileURL(c.path)) << c.path.toStdString();
}

TEST(MenuStackHandle, WithoutAStackDoesNothing)
{
    SXStackHandleClass handle(nullptr);
    handle.setTime(2.0);
    handle.stopTime(true);
    handle.render();
    handle.enableScissoringToRect(QAVRect{{0, 0}, {10, 10}});
    handle.disableScissoring();
    EXPECT_EQ(nullptr, handle.getStackHandle());
}
