// The OpenGL renderer in a headless context: layers drawn as textured quads (rectangle textures, tiles,
// 4:2:2), masks, the camera, the TV-safe overlay, picking passes and frame read-back, checked by reading
// the frame back.
#include "GLPictures.h"
#include "OpenGLCachedImage.h"
#include "OpenGLRenderer.h"
#include "Stage.h"
#include "VideoOutput.h"

#include "Graphics/HeadlessGLContext.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace Lumivane;
using glpictures::Frame;
using glpictures::RegionIs;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;
const float kOpaque[4] = {1, 1, 1, 1};

// An owned engine frame filled by the caller.
ZFrame* newFrame(int32_t width, int32_t height, int32_t format, const std::function<void(uint8_t*, int32_t)>& fill)
{
    ZFrame* frame = ZFrame_NewOwned(width, height, format, format == kZPixelARGB32 ? kZAlphaStraight : kZAlphaNone);
    const ZPixelMap* map = ZephronImageServices()->FramePixelMap(frame);
    fill(static_cast<uint8_t*>(const_cast<void*>(map->baseAddress)), map->rowBytes);
    return frame;
}

ZFrame* argbFrame(int32_t width, int32_t height, const std::function<uint32_t(int, int)>& color)
{
    return newFrame(width, height, kZPixelARGB32, [&](uint8_t* pixels, int32_t rowBytes) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                reinterpret_cast<uint32_t*>(pixels + size_t(y) * rowBytes)[x] = color(x, y);
    });
}

ZFrame* maskFrame(int32_t width, int32_t height, const std::function<uint8_t(int, int)>& value)
{
    return newFrame(width, height, kZPixelMask8, [&](uint8_t* pixels, int32_t rowBytes) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * rowBytes + x] = value(x, y);
    });
}

// One colour in 4:2:2, in either byte order.
ZFrame* yCbCrFrame(int32_t width, int32_t height, int32_t format, uint8_t luma, uint8_t cb, uint8_t cr)
{
    return newFrame(width, height, format, [&](uint8_t* pixels, int32_t rowBytes) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; x += 2) {
                uint8_t* p = pixels + size_t(y) * rowBytes + size_t(x) * 2;
                const uint8_t order2vuy[4] = {cb, luma, cr, luma}, orderYuvs[4] = {luma, cb, luma, cr};
                std::memcpy(p, format == kZPixel2vuy ? order2vuy : orderYuvs, 4);
            }
    });
}

uint32_t quadrant(int x, int y)
{
    const bool right = x >= 360, bottom = y >= 240;
    return 0xFF000000u | (bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed));
}

class Renderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!context.valid())
            GTEST_SKIP() << "no headless OpenGL context";
        output = std::make_unique<VideoOutput>(nullptr, nullptr, settings, nullptr);
        output->SetOutputContext(&context, 1.0f, 0, nullptr, false, false);
        renderer = std::make_unique<OpenGLRenderer>(*output, ZephronImageServices(), settings);
        renderer->StartPerforming(nullptr);
    }
    void TearDown() override
    {
        for (CachedImage* image : images)
            if (renderer)
                renderer->ReleaseCachedImage(image);
        for (ZFrame* frame : frames)
            ZephronImageServices()->ReleaseFrame(frame);
        renderer.reset();
        output.reset();
    }

    ZFrame* keep(ZFrame* frame)
    {
        frames.push_back(frame);
        return frame;
    }

    // Creates or refreshes a layer's cached image from picture and mask; answers whether pixels went up.
    bool update(CachedImage*& image, ZFrame* picture, ZFrame* mask = nullptr, bool useAlpha = true,
                const MTransformationMatrix* transform = nullptr)
    {
        CachedImage* const before = image;
        MTransformationMatrix identity;
        identity.Init(false);
        if (transform)
            identity.CopyFrom(*transform);
        ImageUpdate u;
        u.picture = picture;
        u.pictureDescription = const_cast<ZPixelMap*>(ZephronImageServices()->FramePixelMap(picture));
        u.mask = mask;
        u.maskDescription = mask ? const_cast<ZPixelMap*>(ZephronImageServices()->FramePixelMap(mask)) : nullptr;
        u.useAlphaChannel = useAlpha;
        u.color = kOpaque;
        u.transform = &identity;
        bool uploaded = false;
        renderer->UpdateCachedImage(u, image, uploaded);
        // A replaced image was released by the renderer: its place goes to the new one.
        if (image != before) {
            if (before)
                std::replace(images.begin(), images.end(), before, image);
            else
                images.push_back(image);
        }
        return uploaded;
    }

    // One frame: black background, the image over the whole output, the frame's end.
    void drawFrame(CachedImage* image, uint32_t background = 0xFF000000u)
    {
        MTransformationMatrix identity;
        identity.Init(false);
        renderer->SetupView(settings.ScissorRect);
        renderer->ClearBackground(background, false);
        if (image)
            renderer->DrawImage(image, true, kOpaque, false, 720.0f / 480.0f, identity, 0);
        renderer->EndFrame();
    }

    Frame read()
    {
        context.makeCurrent();
        return {context.readPixels(), context.width(), context.height()};
    }

    Platform::HeadlessGLContext context {720, 480};
    PatchSettings settings;
    std::unique_ptr<VideoOutput> output;
    std::unique_ptr<OpenGLRenderer> renderer;
    std::vector<CachedImage*> images;
    std::vector<ZFrame*> frames;
};

// Quadrants inset from their borders, where filtering cannot blend neighbours in.
void expectQuadrants(const Frame& frame, const std::string& name)
{
    EXPECT_TRUE(RegionIs(frame, QRect(0, 0, 356, 236), kRed, 2, name));
    EXPECT_TRUE(RegionIs(frame, QRect(364, 0, 356, 236), kGreen, 2, name));
    EXPECT_TRUE(RegionIs(frame, QRect(0, 244, 356, 236), kBlue, 2, name));
    EXPECT_TRUE(RegionIs(frame, QRect(364, 244, 356, 236), kWhite, 2, name));
}

} // namespace

TEST_F(Renderer, ProbesTheContext)
{
    EXPECT_GT(renderer->limits().maxTextureSize, 0);
    EXPECT_GT(renderer->limits().maxRectangleTextureSize, 0);
    EXPECT_FALSE(renderer->limits().rage128Mode);
}

TEST_F(Renderer, IdentityLayerFillsTheOutputInEveryTextureKind)
{
    struct Case {
        const char* name;
        TextureLimits limits; // zero: the context's own
        bool rectangle;
    };
    const Case cases[] = {
        {"rectangle", {}, true},
        {"two-tiles", {512, 0, false}, false},
        {"six-tiles", {256, 0, false}, false},
    };
    const TextureLimits own = renderer->limits();
    ZFrame* picture = keep(argbFrame(720, 480, quadrant));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->setLimits(c.limits.maxTextureSize ? c.limits : own);
        CachedImage* image = nullptr;
        EXPECT_TRUE(update(image, picture));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(static_cast<OpenGLRendererCachedImage*>(image)->IsRectangle(), c.rectangle);
        drawFrame(image);
        expectQuadrants(read(), std::string("identity-") + c.name);
    }
}

TEST_F(Renderer, YCbCrPicturesInBothByteOrders)
{
    // 4:2:2 red (Y 81, Cb 90, Cr 240) and blue (Y 41, Cb 240, Cr 110), as the driver converts them.
    for (const int32_t format : {kZPixel2vuy, kZPixelYuvs}) {
        for (const bool tiled : {false, true}) {
            SCOPED_TRACE(std::to_string(format) + (tiled ? " tiled" : " rectangle"));
            const TextureLimits own = renderer->limits();
            renderer->setLimits(tiled ? TextureLimits {1024, 0, false} : own);
            CachedImage* red = nullptr;
            update(red, keep(yCbCrFrame(720, 480, format, 81, 90, 240)));
            drawFrame(red);
            EXPECT_TRUE(RegionIs(read(), QRect(8, 8, 704, 464), kRed, 12, "ycbcr-red"));
            CachedImage* blue = nullptr;
            update(blue, keep(yCbCrFrame(720, 480, format, 41, 240, 110)));
            drawFrame(blue);
            EXPECT_TRUE(RegionIs(read(), QRect(8, 8, 704, 464), kBlue, 12, "ycbcr-blue"));
            renderer->setLimits(own);
        }
    }
}

TEST_F(Renderer, MasksCutThePictureOutInEveryKind)
{
    // A red picture under a half-size mask that is clear on its left half: the left shows the background.
    // Under a mask of half strength over the opaque blue frame it shows half of each, and the frame stays
    // opaque (a straight-alpha picture weighting the frame's own alpha would leave three quarters).
    struct Case {
        const char* name;
        TextureLimits limits;
        int32_t format;
    };
    const TextureLimits own = renderer->limits();
    const Case cases[] = {
        {"rectangle", own, kZPixelARGB32},
        {"rectangle-ycbcr", own, kZPixel2vuy},
        {"premasked-tiles", {512, 0, false}, kZPixelARGB32},
        {"separate-mask-tiles", {512, 0, false}, kZPixel2vuy},
    };
    ZFrame* mask = keep(maskFrame(360, 240, [](int x, int) { return uint8_t(x < 180 ? 0 : 255); }));
    ZFrame* half = keep(maskFrame(360, 240, [](int, int) { return uint8_t(128); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->setLimits(c.limits);
        ZFrame* picture = c.format == kZPixelARGB32 ? keep(argbFrame(720, 480, [](int, int) { return 0xFFFF0000u; }))
                                                    : keep(yCbCrFrame(720, 480, c.format, 81, 90, 240));
        CachedImage* image = nullptr;
        EXPECT_TRUE(update(image, picture, mask));
        drawFrame(image, 0xFF0000FFu);
        const Frame frame = read();
        EXPECT_TRUE(RegionIs(frame, QRect(0, 0, 354, 480), kBlue, 2, std::string("mask-") + c.name));
        EXPECT_TRUE(RegionIs(frame, QRect(366, 0, 354, 480), kRed, 12, std::string("mask-") + c.name));
        // The hit test reads the mask where drawing puts it: picture pixel (100, 10) lies on mask (50, 5).
        EXPECT_FLOAT_EQ(renderer->GetAlphaAt(image, 100, 10, true, true), 0.0f);
        EXPECT_FLOAT_EQ(renderer->GetAlphaAt(image, 600, 10, true, true), 1.0f);

        CachedImage* halfImage = nullptr;
        EXPECT_TRUE(update(halfImage, picture, half));
        drawFrame(halfImage, 0xFF0000FFu);
        const Frame mixed = read();
        EXPECT_TRUE(RegionIs(mixed, QRect(8, 8, 704, 464), 0x800080, 12, std::string("half-mask-") + c.name));
        EXPECT_EQ(0xFFu, mixed.at(360, 240) >> 24) << "the frame stays opaque";
    }
}

TEST_F(Renderer, Rage128ModeReplacesARectangleWhenTheLayerTurns)
{
    renderer->setLimits({1024, 0, true});
    ZFrame* picture = keep(argbFrame(720, 480, quadrant));
    CachedImage* image = nullptr;
    update(image, picture);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(static_cast<OpenGLRendererCachedImage*>(image)->IsRectangle());
    MTransformationMatrix turned;
    turned.Init(false);
    turned.Rotate(0.5f, 0, 0, 1);
    EXPECT_TRUE(update(image, picture, nullptr, true, &turned)); // a new image uploads again
    EXPECT_FALSE(static_cast<OpenGLRendererCachedImage*>(image)->IsRectangle());
    drawFrame(image);
    expectQuadrants(read(), "rage128-tiles");
}

TEST_F(Renderer, UploadsOnlyWhenTheSeedMoves)
{
    const TextureLimits own = renderer->limits();
    for (const TextureLimits& limits : {own, TextureLimits {512, 0, false}}) {
        renderer->setLimits(limits);
        ZFrame* picture = keep(argbFrame(64, 32, [](int, int) { return 0xFF00FF00u; }));
        CachedImage* image = nullptr;
        EXPECT_TRUE(update(image, picture));
        EXPECT_FALSE(update(image, picture));
        ZFrame_Changed(picture);
        EXPECT_TRUE(update(image, picture));
        EXPECT_FALSE(update(image, picture));
    }
}

TEST_F(Renderer, PremaskingAnUnhandledMaskUploadsNothing)
{
    renderer->setLimits({512, 0, false});
    ZFrame* picture = keep(argbFrame(64, 32, [](int, int) { return 0xFF00FF00u; }));
    ZFrame* mask = keep(yCbCrFrame(64, 32, kZPixel2vuy, 128, 128, 128)); // no alpha to premask with
    CachedImage* image = nullptr;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(update(image, picture, mask));
    ZFrame_Changed(picture);
    EXPECT_FALSE(update(image, picture, mask));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "LMV: Trying to alpha mask a layer without alpha. Should never get there\n");
    drawFrame(image, 0xFF0000FFu); // nothing uploaded, nothing drawn
    EXPECT_TRUE(RegionIs(read(), QRect(0, 0, 720, 480), kBlue, 0, "premask-refused"));
}

TEST_F(Renderer, AlphaAtFractionsReadsThePixelBelow)
{
    ZFrame* picture = keep(argbFrame(100, 50, [](int x, int y) { return x == 50 && y == 25 ? 0xFF000000u : 0u; }));
    CachedImage* image = nullptr;
    update(image, picture);
    EXPECT_FLOAT_EQ(renderer->GetAlphaAt(image, 0.5f, 0.5f, true, false), 1.0f);
    EXPECT_FLOAT_EQ(renderer->GetAlphaAt(image, 0.49f, 0.5f, true, false), 0.0f);
    EXPECT_FLOAT_EQ(renderer->GetAlphaAt(image, 0.49f, 0.5f, false, false), 1.0f); // the alpha channel unused
    EXPECT_FLOAT_EQ(renderer->GetAlphaAt(nullptr, 0.49f, 0.5f, true, false), 1.0f);
}

TEST_F(Renderer, CameraPlanesFollowTheDistance)
{
    struct Case {
        float distance, nearPlane, farPlane, eye;
    };
    for (const Case& c : {Case {0, 1e-5f, 1e-3f, 1e-4f}, Case {5, 0.5f, 50, 5}}) {
        settings.CameraDistance = c.distance;
        renderer->SetupView(settings.ScissorRect);
        float m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        renderer->EndFrame();
        // Undo the eye's translation, then read the planes off the frustum.
        const float p10 = m[10], p14 = m[14] + c.eye * m[10];
        EXPECT_NEAR(p14 / (p10 - 1), c.nearPlane, c.nearPlane * 1e-3f);
        EXPECT_NEAR(p14 / (p10 + 1), c.farPlane, c.farPlane * 1e-3f);
        // Whatever the distance, the layer plane spans the output.
        CachedImage* image = nullptr;
        update(image, keep(argbFrame(720, 480, quadrant)));
        drawFrame(image);
        expectQuadrants(read(), "camera-" + std::to_string(c.distance));
    }
}

TEST_F(Renderer, FlipAndDebugScaleMoveThePicture)
{
    CachedImage* image = nullptr;
    update(image, keep(argbFrame(720, 480, quadrant)));
    // Flipped: the bottom quadrants come first.
    output->SetOutputContext(&context, 1.0f, 0, nullptr, true, false);
    drawFrame(image);
    Frame frame = read();
    EXPECT_TRUE(RegionIs(frame, QRect(0, 0, 356, 236), kBlue, 2, "flipped"));
    EXPECT_TRUE(RegionIs(frame, QRect(364, 244, 356, 236), kGreen, 2, "flipped"));
    output->SetOutputContext(&context, 1.0f, 0, nullptr, false, false);
    // The debugging scale halves the picture about the centre.
    RendererDebugFlags& flags = DebugFlags();
    const RendererDebugFlags saved = flags;
    flags.scale = true;
    drawFrame(image);
    flags = saved;
    frame = read();
    EXPECT_TRUE(RegionIs(frame, QRect(0, 0, 720, 118), kBlack, 0, "debug-scale"));
    EXPECT_TRUE(RegionIs(frame, QRect(0, 0, 178, 480), kBlack, 0, "debug-scale"));
    EXPECT_TRUE(RegionIs(frame, QRect(182, 122, 176, 116), kRed, 2, "debug-scale"));
    EXPECT_TRUE(RegionIs(frame, QRect(364, 244, 174, 114), kWhite, 2, "debug-scale"));
}

TEST_F(Renderer, PickRegionCentresOnThePoint)
{
    const float point[2] = {0, 0};
    renderer->StartPicking(settings.ScissorRect, point);
    EXPECT_TRUE(renderer->picking());
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    float hit[2] = {7, 7};
    EXPECT_EQ(renderer->StopPicking(false, hit), nullptr);
    EXPECT_EQ(hit[0], 0.0f); // nothing hit: (0, 0)
    // The layer plane's top-left corner, window (0, 480), lands in the middle of the pick region.
    const float v[4] = {-1, 480.0f / 720.0f, 0, 1};
    float clip[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            clip[r] += m[r + 4 * c] * v[c];
    EXPECT_NEAR(clip[0] / clip[3], 0.0f, 1e-3f);
    EXPECT_NEAR(clip[1] / clip[3], 0.0f, 1e-3f);
    // A second stop has no pass to end.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(renderer->StopPicking(false, hit), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "LMV: Inconsistent call to StopPicking\n");
}

TEST_F(Renderer, SafeAreaOverlay)
{
    settings.TVSafeAreaEnabled = 1;
    drawFrame(nullptr);
    Frame frame = read();
    // The mask 0x8F8F8F8F over black gives 0x8F × 0x8F / 255 = 80 in every channel; the rectangle
    // (0.099, 0.099, 0.802, 0.802) of 720 × 480 spans x 71.3 to 648.7 and y 47.5 to 432.5.
    EXPECT_TRUE(RegionIs(frame, QRect(0, 0, 720, 46), 0x505050, 2, "safe-area"));
    EXPECT_TRUE(RegionIs(frame, QRect(0, 0, 70, 480), 0x505050, 2, "safe-area"));
    EXPECT_TRUE(RegionIs(frame, QRect(650, 0, 70, 480), 0x505050, 2, "safe-area"));
    EXPECT_TRUE(RegionIs(frame, QRect(0, 434, 720, 46), 0x505050, 2, "safe-area"));
    EXPECT_TRUE(RegionIs(frame, QRect(73, 49, 574, 382), kBlack, 0, "safe-area"));
    // The red outline runs along the rectangle's edges.
    auto redAround = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (frame.at(x, y) == 0xFFFF0000u)
                    return true;
        return false;
    };
    EXPECT_TRUE(redAround(70, 72, 240, 240));
    EXPECT_TRUE(redAround(647, 649, 240, 240));
    EXPECT_TRUE(redAround(360, 360, 46, 48));
    EXPECT_TRUE(redAround(360, 360, 431, 433));

    // The whole square, or no colour with alpha: no overlay; an outline alone leaves the mask out.
    settings.SafeAreaRect[0] = settings.SafeAreaRect[1] = 0;
    settings.SafeAreaRect[2] = settings.SafeAreaRect[3] = 1;
    drawFrame(nullptr);
    EXPECT_TRUE(RegionIs(read(), QRect(0, 0, 720, 480), kBlack, 0, "safe-area-whole"));
    settings.SafeAreaRect[0] = settings.SafeAreaRect[1] = 0.099f;
    settings.SafeAreaRect[2] = settings.SafeAreaRect[3] = 0.802f;
    settings.SafeAreaMaskColor = 0x00FFFFFF;
    drawFrame(nullptr);
    frame = read();
    EXPECT_TRUE(RegionIs(frame, QRect(0, 0, 68, 480), kBlack, 0, "safe-area-outline"));
    EXPECT_TRUE(redAround(70, 72, 240, 240));
}

TEST_F(Renderer, CopyPixelsEqualsTheFrameAndConverts)
{
    CachedImage* image = nullptr;
    update(image, keep(argbFrame(720, 480, quadrant)));
    drawFrame(image);
    const Frame frame = read();
    std::vector<uint32_t> copy(720 * 480);
    ASSERT_TRUE(renderer->CopyPixels(720, 480, 720 * 4, copy.data(), false));
    EXPECT_TRUE(copy == frame.pixels);

    // Half size: every second pixel of every second row.
    std::vector<uint32_t> half(360 * 240);
    ASSERT_TRUE(renderer->CopyPixels(360, 240, 360 * 4, half.data(), false));
    EXPECT_EQ(half[0], frame.at(0, 1));
    EXPECT_EQ(half[239 * 360 + 359], frame.at(718, 479));

    // 4:2:2 read by an outside tool: ffmpeg turns it into a PNG whose quadrants keep their colours.
    std::vector<uint8_t> yuv(720 * 2 * 480);
    ASSERT_TRUE(renderer->CopyPixels(720, 480, 720 * 2, yuv.data(), true));
    EXPECT_EQ(yuv[0], 90); // Cb of red
    EXPECT_EQ(yuv[1], 76);
    EXPECT_EQ(yuv[3], 76);
    EXPECT_EQ(yuv[2], 217);
    QTemporaryDir dir;
    QFile raw(dir.filePath("frame.uyvy"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(reinterpret_cast<const char*>(yuv.data()), qint64(yuv.size()));
    raw.close();
    const QString png = dir.filePath("frame.png");
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s", "720x480",
                                           "-i", raw.fileName(), png}),
              0);
    const QImage converted(png);
    ASSERT_FALSE(converted.isNull());
    // The tool reads the bytes as video range and with its own chroma weights, so colours come out near,
    // not exact: red, the farthest, as (210, 0, 0).
    EXPECT_TRUE(RegionIs(converted, QRect(8, 8, 340, 220), kRed, 48, "uyvy-red"));
    EXPECT_TRUE(RegionIs(converted, QRect(372, 8, 340, 220), kGreen, 48, "uyvy-green"));
    EXPECT_TRUE(RegionIs(converted, QRect(8, 252, 340, 220), kBlue, 48, "uyvy-blue"));
    EXPECT_TRUE(RegionIs(converted, QRect(372, 252, 340, 220), kWhite, 48, "uyvy-white"));

    // Rows too short for the picture and missing memory answer 0 and write nothing.
    std::vector<uint32_t> small(4, 0x12345678u);
    EXPECT_FALSE(renderer->CopyPixels(2, 2, 7, small.data(), false));
    EXPECT_FALSE(renderer->CopyPixels(2, 2, 3, small.data(), true));
    EXPECT_FALSE(renderer->CopyPixels(2, 2, 8, nullptr, false));
    EXPECT_EQ(small, std::vector<uint32_t>(4, 0x12345678u));
    renderer->StopPerforming();
    EXPECT_FALSE(renderer->CopyPixels(2, 2, 8, small.data(), false));
}

TEST(VideoOutputFrames, CountedWithoutAFrameRate)
{
    stage::Stage s;
    s.group(1);
    const ZSize32 size {720, 480};
    s.output()->SetOutputContext(&s, 1.0f, 0.0, &size, false, false);
    s.output()->PerformStart(nullptr);
    s.output()->Perform();
    EXPECT_EQ(s.output()->frameNumber(), 2);
    s.output()->Perform();
    EXPECT_EQ(s.output()->frameNumber(), 3);
}

namespace {

// A canvas that draws into part of its framebuffer: the viewport starts at (100, 50), 360 × 240.
class InsetContext : public Platform::GLContextInterface {
public:
    explicit InsetContext(Platform::HeadlessGLContext& c) : context(c) {}
    bool makeCurrent() override
    {
        if (!context.makeCurrent())
            return false;
        glViewport(100, 50, 360, 240);
        return true;
    }
    void flush() override { context.flush(); }
    Platform::HeadlessGLContext& context;
};

} // namespace

TEST_F(Renderer, CopyPixelsReadsTheViewport)
{
    InsetContext inset(context);
    output->SetOutputContext(&inset, 1.0f, 0, nullptr, false, false);
    renderer->StartPerforming(nullptr);
    CachedImage* image = nullptr;
    update(image, keep(argbFrame(720, 480, quadrant)));
    drawFrame(image, 0xFF000000u);
    std::vector<uint32_t> copy(360 * 240);
    ASSERT_TRUE(renderer->CopyPixels(360, 240, 360 * 4, copy.data(), false));
    Frame frame {copy, 360, 240};
    EXPECT_TRUE(RegionIs(frame, QRect(0, 0, 176, 116), kRed, 2, "inset"));
    EXPECT_TRUE(RegionIs(frame, QRect(184, 124, 176, 116), kWhite, 2, "inset"));
    renderer->ReleaseCachedImage(image);
    images.clear();
    renderer->StopPerforming();
}
