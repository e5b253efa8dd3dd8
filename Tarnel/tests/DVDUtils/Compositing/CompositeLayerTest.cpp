// Composite layers, stream layers, overlay drawings and the stack infos that need no OpenGL: bitmap
// geometry, stream configurations the layers refuse, movies placed and timed in their layer (movies
// made by ffmpeg), the texture description an OpenGL stack info takes from its layer, the proxy's
// forwarding and the 2D layer records.
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/Compositing/VEZICompositeLayerYUVStream.h"
#include "DVDUtils/Compositing/VEZIDrellLayerStackInfo.h"
#include "DVDUtils/Compositing/VEZIOpenGLStackInfo.h"
#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
#include "Graphics/GraphicsContext.h"

#include "../EncodingBridge/EncodingFixtures.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <QPainter>

#include <algorithm>

#include <string>
#include <vector>

using namespace EncodingFixtures;

namespace {

constexpr int32_t layerFourCC(const char (&c)[5]) { return int32_t(c[0]) << 24 | int32_t(c[1]) << 16 | int32_t(c[2]) << 8 | c[3]; }

// Notes the moves and fades it is given.
class NotingStackInfo : public VEZICompositorStackInfo {
public:
    NotingStackInfo(std::string name, std::vector<std::string>* notes) : m_name(std::move(name)), m_notes(notes) {}
    void moveBy(float dx, float dy) override { note("moveBy", dx, dy); }
    void moveTo(float x, float y) override { note("moveTo", x, y); }
    void setFade(float fade) override { note("setFade", fade, 0); }

private:
    void note(const char* what, float a, float b)
    {
        m_notes->push_back(m_name + " " + what + " " + std::to_string(int(a)) + " " + std::to_string(int(b)));
    }
    std::string m_name;
    std::vector<std::string>* m_notes;
};

_StreamConfig streamConfig(int32_t width, int32_t height, int32_t bufferSize, int32_t format, uint8_t* buffer)
{
    _StreamConfig c;
    c.width = width;
    c.height = height;
    c.bufferSize = bufferSize;
    c.pixelFormat = format;
    c.buffer = buffer;
    return c;
}

} // namespace

TEST(VEZICompositeLayerBase, BitmapRowsAreWholeSixteenPixelBlocksZeroedAndHidden)
{
    const struct {
        int32_t width, height, rowBytes;
    } cases[] = {{720, 480, 2880}, {721, 480, 2944}, {1, 1, 64}, {16, 2, 64}, {17, 2, 128}};
    for (const auto& c : cases) {
        VEZICompositeLayerBase layer(c.width, c.height);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(c.rowBytes, layer.getColorBytesPerRow());
        EXPECT_EQ(c.width, layer.getPixelWidth());
        EXPECT_EQ(c.height, layer.getPixelHeight());
        ASSERT_NE(nullptr, layer.getComposedMemory());
        const uint8_t* memory = layer.getComposedMemory();
        EXPECT_TRUE(std::all_of(memory, memory + size_t(c.rowBytes) * size_t(c.height), [](uint8_t b) { return b == 0; }));
        EXPECT_FALSE(layer.getVisible());
        EXPECT_EQ(3, layer.getTextureFormat());
        EXPECT_FALSE(layer.isStreamingMediaLayer());
        EXPECT_FALSE(layer.isYUVLayer());
    }
}

TEST(VEZICompositeLayerBase, DrawingGoesIntoTheMemoryAsPremultipliedWords)
{
    VEZICompositeLayerBase layer(20, 10);
    layer.eraseWithColor(QColor(10, 20, 30, 40));
    const auto* words = reinterpret_cast<const uint32_t*>(layer.getComposedMemory());
    EXPECT_EQ(0xFF0A141Eu, words[0]) << "the colour is laid down opaque";
    EXPECT_EQ(0xFF0A141Eu, words[9 * layer.getColorBytesPerRow() / 4 + 19]);
    EXPECT_EQ(0u, words[20]) << "the padding of a row stays untouched";
    layer.eraseWithWhite();
    EXPECT_EQ(0xFFFFFFFFu, words[0]);
    // Half-transparent green drawn through the layer's graphics context lands premultiplied.
    QPainter* painter = layer.getNSGraphicsContext()->drellworkPort();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(QRect(0, 0, 1, 1), QColor(0, 255, 0, 128));
    EXPECT_EQ(0x80008000u, words[0]);
    layer.eraseWithBlack();
    EXPECT_EQ(0xFF000000u, words[0]);
    EXPECT_EQ(layer.getComposedMemory(), layer.getComposedImage().constBits());
}

TEST(VEZICompositeLayerBase, MovesGoToTheStackInfosFromTheLastAndFadesToAll)
{
    VEZICompositeLayerBase layer(8, 8);
    std::vector<std::string> notes;
    auto first = std::make_shared<NotingStackInfo>("first", &notes);
    auto second = std::make_shared<NotingStackInfo>("second", &notes);
    layer.addStackInfo(first);
    layer.addStackInfo(second);
    layer.moveBy(3, 4);
    layer.moveTo(5, 6);
    layer.setFade(1);
    EXPECT_EQ((std::vector<std::string>{"second moveBy 3 4", "first moveBy 3 4", "second moveTo 5 6",
                                        "first moveTo 5 6", "first setFade 1 0", "second setFade 1 0"}),
              notes);
    layer.removeStackInfo(second.get());
    notes.clear();
    layer.moveTo(1, 1);
    EXPECT_EQ((std::vector<std::string>{"first moveTo 1 1"}), notes);
}

TEST(VEZICompositeLayerYUVStream, StreamLayersDescribeTheDecodersBufferAndRefuseWhatCannotBeAPicture)
{
    std::vector<uint8_t> buffer(720 * 2 * 480, 0x80);
    const struct {
        int32_t format;
        int32_t textureFormat;
        bool streamingLayerIsYUV;
    } formats[] = {{layerFourCC("2vuy"), 5, true}, {layerFourCC("yuvs"), 4, true}, {32, 2, false}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        const _StreamConfig config = streamConfig(720, 480, int32_t(buffer.size()), f.format, buffer.data());
        if (f.format == 32) {
            std::vector<uint8_t> argb(720 * 4 * 480);
            const _StreamConfig words = streamConfig(720, 480, int32_t(argb.size()), 32, argb.data());
            auto layer = QAVStreamingLayer::initWithStreamConfig(&words);
            ASSERT_TRUE(layer);
            EXPECT_EQ(f.textureFormat, layer->getTextureFormat());
            EXPECT_FALSE(layer->isYUVLayer());
            auto yuvStream = VEZICompositeLayerYUVStream::initWithStreamConfig(&words);
            ASSERT_TRUE(yuvStream);
            EXPECT_TRUE(yuvStream->isYUVLayer()) << "the YUV stream layer always counts as Y'CbCr";
            continue;
        }
        auto layer = QAVStreamingLayer::initWithStreamConfig(&config);
        ASSERT_TRUE(layer);
        EXPECT_EQ(f.textureFormat, layer->getTextureFormat());
        EXPECT_EQ(f.streamingLayerIsYUV, layer->isYUVLayer());
        EXPECT_TRUE(layer->isStreamingMediaLayer());
        EXPECT_EQ(1440, layer->getColorBytesPerRow());
        EXPECT_EQ(buffer.data(), layer->getComposedMemory());
        EXPECT_EQ(nullptr, layer->getDrellContext()) << "a stream layer has no bitmap of its own";
    }
    // The buffer stays the decoder's: the layers above are gone and it is still whole (the sanitizer
    // would report a free of it).
    EXPECT_EQ(0x80, buffer.back());

    const struct {
        const char* what;
        _StreamConfig config;
    } refused[] = {
        {"height 0", streamConfig(720, 0, 1440 * 480, layerFourCC("2vuy"), buffer.data())},
        {"width 0", streamConfig(0, 480, 1440 * 480, layerFourCC("2vuy"), buffer.data())},
        {"no buffer", streamConfig(720, 480, 1440 * 480, layerFourCC("2vuy"), nullptr)},
        {"rows shorter than the width", streamConfig(720, 480, 1000 * 480, layerFourCC("2vuy"), buffer.data())},
        {"empty buffer", streamConfig(720, 480, 0, layerFourCC("2vuy"), buffer.data())},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(QAVStreamingLayer::initWithStreamConfig(&r.config)) << r.what;
        EXPECT_FALSE(VEZICompositeLayerYUVStream::initWithStreamConfig(&r.config)) << r.what;
    }
    EXPECT_FALSE(QAVStreamingLayer::initWithStreamConfig(nullptr));
}

TEST(VEZICompositeDrawing, ShapesKeepTheirRegionPatternAndColourAsRGB)
{
    VEZICompositeLine line(VEZIPoint{10, 10}, VEZIPoint{110, 60}, 2.0f, QColor::fromHsvF(0.5f, 1, 1));
    EXPECT_EQ((QAVRect{{10, 10}, {100, 50}}), line.region());
    EXPECT_EQ(0, line.linePattern());
    EXPECT_EQ(QColor::Rgb, line.color().spec());
    line.setStartPoint(VEZIPoint{50, 40}, VEZIPoint{20, 40});
    EXPECT_EQ((QAVRect{{50, 40}, {-30, 0}}), line.region());
    VEZICompositeRect rect(QAVRect{{1, 2}, {3, 4}}, 0, Qt::red);
    rect.setLinePattern(0xF0F0);
    rect.setColor(QColor::fromCmykF(0, 1, 1, 0));
    EXPECT_EQ(0xF0F0, rect.linePattern());
    EXPECT_EQ(QColor::Rgb, rect.color().spec());
    EXPECT_EQ(QColor(255, 0, 0), rect.color());
}

TEST(VEZIOpenGLStackInfo, TextureDescriptionFollowsTheLayer)
{
    VEZICompositeLayerBase bitmap(720, 480);
    auto plain = VEZIOpenGLStackInfo::createStackInfo(&bitmap);
    EXPECT_EQ(720u, plain->textureRowLength());
    EXPECT_EQ((QAVRect{{0, 0}, {720, 480}}), plain->outputRect());
    EXPECT_EQ(4u, plain->textureBytesPerPixel());
    EXPECT_EQ(uint32_t(GL_RGBA), plain->textureInternalFormat());
    EXPECT_EQ(uint32_t(GL_BGRA), plain->textureFormat());
    EXPECT_TRUE(plain->isPremultiplied());
    EXPECT_FALSE(plain->isDirty());
    EXPECT_FALSE(plain->getVisible());
    EXPECT_EQ(uint32_t(GL_RGB), VEZIOpenGLStackInfo(&bitmap, true, false).textureInternalFormat());

    VEZICompositeLayerBase wide(721, 10);
    EXPECT_EQ(736u, VEZIOpenGLStackInfo(&wide).textureRowLength());

    std::vector<uint8_t> buffer(720 * 2 * 480);
    for (const auto& [format, type] : {std::pair{layerFourCC("yuvs"), VEZIOpenGLStackInfo::kUnsigned88ReversedType},
                                       std::pair{layerFourCC("2vuy"), VEZIOpenGLStackInfo::kUnsigned88Type}}) {
        const _StreamConfig config = streamConfig(720, 480, int32_t(buffer.size()), format, buffer.data());
        auto layer = QAVStreamingLayer::initWithStreamConfig(&config);
        ASSERT_TRUE(layer);
        VEZIOpenGLStackInfo yuv(layer.get());
        EXPECT_TRUE(yuv.isYUVTexture());
        EXPECT_EQ(2u, yuv.textureBytesPerPixel());
        EXPECT_EQ(720u, yuv.textureRowLength());
        EXPECT_EQ(VEZIOpenGLStackInfo::kYCbCr422Format, yuv.textureFormat());
        EXPECT_EQ(type, yuv.textureType());
        EXPECT_EQ(uint32_t(GL_RGB), yuv.textureInternalFormat());
    }

    plain->moveTo(5, 6);
    plain->moveBy(1, -1);
    EXPECT_EQ((QAVRect{{6, 5}, {720, 480}}), plain->outputRect());
    EXPECT_EQ((QAVRect{{10, 20}, {100, 50}}), VEZIOpenGLStackInfo::drawnRect(QAVRect{{10.7f, 20.2f}, {100.6f, 50.9f}}));
}

TEST(VEZICompositorStackInfoProxy, ForwardsToItsSubjectAndConfiguresANewOne)
{
    VEZICompositeLayerBase bitmap(720, 480);
    VEZICompositorStackInfoProxy proxy;
    // Without a subject the values are kept and nothing else happens.
    proxy.setVisible(true);
    proxy.setOutputRect(QAVRect{{0, 0}, {720, 480}});
    proxy.setFade(0.25f);
    proxy.moveBy(1, 1);
    EXPECT_TRUE(proxy.getVisible());

    auto subject = VEZIOpenGLStackInfo::createStackInfo(&bitmap);
    subject->setOutputRect(QAVRect{{1, 1}, {2, 2}});
    proxy.setSubject(subject);
    EXPECT_TRUE(subject->getVisible());
    EXPECT_EQ((QAVRect{{0, 0}, {720, 480}}), subject->outputRect());
    EXPECT_EQ(1.0f, subject->fade()) << "only visibility and the output rectangle go to a new subject";

    proxy.moveTo(10, 20);
    EXPECT_EQ((QAVRect{{10, 20}, {720, 480}}), subject->outputRect());
    proxy.setDoNotInterpolate(true);
    EXPECT_TRUE(subject->doNotInterpolate());
    proxy.setVisible(false);
    EXPECT_FALSE(subject->getVisible());

    // With the zero rectangle stored, only the visibility reaches the next subject.
    VEZICompositorStackInfoProxy fresh;
    fresh.setVisible(true);
    auto other = VEZIOpenGLStackInfo::createStackInfo(&bitmap);
    other->setOutputRect(QAVRect{{3, 3}, {4, 4}});
    fresh.setSubject(other);
    EXPECT_TRUE(other->getVisible());
    EXPECT_EQ((QAVRect{{3, 3}, {4, 4}}), other->outputRect());
    fresh.setSubject(nullptr);
    EXPECT_EQ(1, other.use_count()) << "the proxy lets go of its old subject";
}

TEST(VEZIDrellLayerStackInfo, RecordsChainAndMoveWithTheAnchor)
{
    auto layer = std::make_shared<VEZICompositeLayerBase>(100, 50);
    auto info = VEZIDrellLayerStackInfo::createStackInfo(layer);
    const DrellLayerInfo& record = info->getLayerInfo();
    EXPECT_EQ(1, record.version);
    EXPECT_EQ(10, record.bitmapType);
    EXPECT_EQ(layer->getComposedMemory(), record.colorData);
    EXPECT_EQ(448, record.colorBytesPerRow);
    EXPECT_EQ((DrellLayerInfo::Extent{0, 99, 0, 49}), record.frame);
    EXPECT_EQ((DrellLayerInfo::Extent{0, 99, 0, 49}), record.clip);
    EXPECT_EQ((DrellLayerInfo::Extent{1, 0, 1, 0}), record.opaque);
    EXPECT_EQ((VEZIPoint{50, 25}), info->getAnchorPoint());
    EXPECT_TRUE(info->getVisible());

    info->moveBy(10.7f, -3.2f);
    EXPECT_EQ((DrellLayerInfo::Extent{10, 109, -3, 46}), record.frame);
    info->moveTo(200, 100);
    EXPECT_EQ((VEZIPoint{250, 125}), info->getAnchorPoint());
    // The extents move by the whole part of the anchor's move (189.3, 103.2).
    EXPECT_EQ((DrellLayerInfo::Extent{199, 298, 100, 149}), record.frame);
    EXPECT_EQ((DrellLayerInfo::Extent{200, 199, 101, 100}), record.opaque);
    info->setFade(0.5f);
    EXPECT_EQ(0.5f, record.fade);

    auto second = VEZIDrellLayerStackInfo::createStackInfo(layer);
    auto hidden = VEZIDrellLayerStackInfo::createStackInfo(layer);
    hidden->setVisible(false);
    DrellLayerInfo* first = nullptr;
    DrellLayerInfo* last = nullptr;
    info->insertIntoLayerStack(&first, &last);
    hidden->insertIntoLayerStack(&first, &last);
    second->insertIntoLayerStack(&first, &last);
    EXPECT_EQ(&info->getLayerInfo(), first);
    EXPECT_EQ(&second->getLayerInfo(), first->next);
    EXPECT_EQ(&second->getLayerInfo(), last);
    EXPECT_EQ(nullptr, last->next);
}

// ---- Movies in layers (movies made by ffmpeg)

class MovieLayer : public FixtureSuite<MovieLayer> {
public:
    static bool makeFixtures()
    {
        const QStringList common{"-frames:v", "3", "-c:v", "mjpeg", "-video_track_timescale", "600", "-movie_timescale", "600"};
        return ffmpeg(lavfi("color=c=white:size=320x240:rate=25") + common + QStringList{path("small.mov")}) &&
               ffmpeg(lavfi("color=c=white:size=1440x480:rate=25") + common + QStringList{path("wide.mov")});
    }
};

TEST_F(MovieLayer, AMovieIsPlacedInItsLayerAndDrawnAtTheTimeAsked)
{
    QAVVimoEnterMovies();
    const struct {
        const char* file;
        bool scale;
        QAVVimoRect box;
    } cases[] = {
        {"small.mov", false, {120, 200, 360, 520}},
        {"wide.mov", false, {120, 0, 360, 720}},
        {"small.mov", true, {0, 0, 480, 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QAVVimoMovie movie = nullptr;
        ASSERT_EQ(0, QAVVimoNewMovieFromFile(path(c.file), &movie));
        // A movie handed over inactive is made active, or it would draw nothing.
        QAVVimoSetMovieActive(movie, false);
        {
            auto layer = VEZICompositeLayerBase::initWithMovie(movie, 720, 480, c.scale);
            ASSERT_TRUE(layer);
            EXPECT_TRUE(QAVVimoGetMovieActive(movie));
            EXPECT_TRUE(layer->getVisible()) << "a movie layer is visible from the start";
            const QAVVimoRect box = layer->movieBox();
            EXPECT_EQ(c.box.top, box.top);
            EXPECT_EQ(c.box.left, box.left);
            EXPECT_EQ(c.box.bottom, box.bottom);
            EXPECT_EQ(c.box.right, box.right);
            // The white frame lies inside the box and nothing outside it.
            const QImage& image = layer->getComposedImage();
            EXPECT_GT(qRed(image.pixel((c.box.left + c.box.right) / 2, (c.box.top + c.box.bottom) / 2)), 200);
            if (c.box.top > 0)
                EXPECT_EQ(0u, image.pixel(360, c.box.top - 1));

            // 1.001 s at time scale 600 is movie time 600.
            layer->setCurrentTime(27027000);
            EXPECT_EQ(600, layer->currentFrame());
            layer->setStartOffsetTime(27000000);
            layer->setCurrentTime(0);
            EXPECT_EQ(600, layer->currentFrame());
        }
        EXPECT_EQ(nullptr, QAVVimoGetMovieGWorld(movie)) << "the layer's world goes with the layer";
        QAVVimoDisposeMovie(movie);
    }
}
