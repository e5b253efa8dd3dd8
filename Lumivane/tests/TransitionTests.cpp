// Transition playback in a headless context: the renderer captures the source on request and the
// destination at the end of frames, and the transitions paint their blend; frames are read back and
// checked region by region against what each transition must show at the start, half way and the end.
#include "GLPictures.h"
#include "OpenGLCachedImage.h"
#include "OpenGLRenderer.h"
#include "OpenGLTransition.h"
#include "TransitionCatalogue.h"
#include "VideoOutput.h"

#include "Graphics/HeadlessGLContext.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <algorithm>
#include <memory>
#include <string>

using namespace Lumivane;
using glpictures::Frame;
using glpictures::RegionIs;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kYellow = 0xFFFF00,
                   kBlack = 0;

// Quadrants of a 720 by 480 frame as they read back (top row first), inset from the edges.
const QRect kTopLeft(20, 20, 320, 200), kTopRight(380, 20, 320, 200), kBottomLeft(20, 260, 320, 200),
    kBottomRight(380, 260, 320, 200);

void fill(int x, int y, int w, int h, uint32_t rgb)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(float((rgb >> 16) & 0xFF) / 255, float((rgb >> 8) & 0xFF) / 255, float(rgb & 0xFF) / 255, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// What the patch draws: one colour, or red, green, blue and white quadrants (top left, top right,
// bottom left, bottom right) over the current viewport.
std::function<void()> solid(uint32_t rgb)
{
    return [rgb] {
        GLint v[4];
        glGetIntegerv(GL_VIEWPORT, v);
        fill(v[0], v[1], v[2], v[3], rgb);
    };
}

void quadrants()
{
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    const int w = v[2] / 2, h = v[3] / 2;
    fill(0, h, w, h, kRed);
    fill(w, h, w, h, kGreen);
    fill(0, 0, w, h, kBlue);
    fill(w, 0, w, h, kWhite);
}

// A 720 by 480 drawable whose viewport a test can shrink, as a window resized by its user.
class ResizableContext : public Platform::HeadlessGLContext {
public:
    ResizableContext() : HeadlessGLContext(720, 480) {}
    bool makeCurrent() override
    {
        if (!HeadlessGLContext::makeCurrent())
            return false;
        glViewport(0, 0, viewportWidth, viewportHeight);
        return true;
    }
    int viewportWidth = 720;
    int viewportHeight = 480;
};

class Transitions : public ::testing::Test {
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
        renderer.reset();
        output.reset();
    }

    // One frame cycle as the video output runs it, with the patch's drawing in between; answers whether
    // the layers were drawn.
    bool cycle(const std::function<void()>& layers)
    {
        bool drawLayers = false;
        renderer->BeginFrame(drawLayers);
        const float scissor[4] = {0, 0, 720, 480};
        renderer->SetupView(scissor);
        if (drawLayers)
            layers();
        renderer->EndFrame();
        return drawLayers;
    }
    Frame read()
    {
        EXPECT_TRUE(context.makeCurrent());
        return {context.readPixels(), 720, 480};
    }
    void start(const QVariantMap& parameters, bool freeze = false)
    {
        const QVariant dictionary(parameters);
        renderer->Transition_Start(&dictionary, freeze);
    }
    // Source: the quadrants; destination: yellow; the frame at progress p.
    Frame play(const QVariantMap& parameters, float p) { return playBetween(quadrants, solid(kYellow), parameters, p); }
    // The frame at progress p, on a fresh renderer, between the two pictures.
    Frame playBetween(const std::function<void()>& sourcePicture, const std::function<void()>& destinationPicture,
                      const QVariantMap& parameters, float p)
    {
        TearDown();
        SetUp();
        renderer->Transition_CaptureNextFrame();
        cycle(sourcePicture);
        start(parameters);
        renderer->Transition_SetValue(p);
        cycle(destinationPicture);
        return read();
    }

    ResizableContext context;
    PatchSettings settings;
    std::unique_ptr<VideoOutput> output;
    std::unique_ptr<OpenGLRenderer> renderer;
};

// Pixels within tolerance of the colour anywhere in the frame.
int countNear(const Frame& frame, uint32_t rgb, int tolerance)
{
    int n = 0;
    for (uint32_t p : frame.pixels) {
        bool near = true;
        for (int shift = 0; shift < 24; shift += 8)
            near = near && std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= tolerance;
        n += near;
    }
    return n;
}

} // namespace

TEST_F(Transitions, CaptureStorageIsAPowerOfTwoAboveEachSideOnThe2DTarget)
{
    EXPECT_EQ(CaptureStorageSize(720), 1024u);
    EXPECT_EQ(CaptureStorageSize(512), 1024u);
    EXPECT_EQ(CaptureStorageSize(0), 1u);
    ASSERT_TRUE(context.makeCurrent());
    OpenGLCapturedFrame frame;
    ASSERT_TRUE(frame.Capture(720, 480, GL_TEXTURE_2D));
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);
    EXPECT_EQ(frame.extentS, 0.703125f);
    EXPECT_EQ(frame.extentT, 0.9375f);
    EXPECT_EQ(frame.allocated, 1);
    ASSERT_TRUE(frame.Capture(720, 480, kTextureRectangleTarget)); // another target takes a new texture
    EXPECT_EQ(frame.extentS, 720.0f);
    EXPECT_EQ(frame.extentT, 480.0f);
}

// A viewport that grows after the first capture gets new storage: the source shows the new picture
// over the whole frame, not what the smaller capture held.
TEST_F(Transitions, CapturesFollowAViewportThatGrows)
{
    for (bool rectangle : {true, false}) {
        SCOPED_TRACE(rectangle ? "rectangle" : "2D");
        TearDown();
        SetUp();
        if (!rectangle)
            renderer->setLimits({});
        else if (renderer->limits().maxRectangleTextureSize == 0)
            continue;
        context.viewportWidth = 360;
        context.viewportHeight = 240;
        renderer->Transition_CaptureNextFrame();
        cycle(solid(kRed));
        context.viewportWidth = 720;
        context.viewportHeight = 480;
        renderer->Transition_CaptureNextFrame();
        cycle(solid(kGreen));
        start({{"TransitionEffect", "Crossfade"}});
        renderer->Transition_SetValue(0);
        cycle(solid(kYellow));
        EXPECT_TRUE(RegionIs(read(), QRect(0, 0, 720, 480), kGreen, 1, rectangle ? "grow-rect" : "grow-2d"));
        EXPECT_EQ(renderer->sourceFrame()->extentS, rectangle ? 720.0f : 0.703125f);

        // Shrunk again: the larger storage stays and only the new picture's part of it is sampled.
        context.viewportWidth = 360;
        context.viewportHeight = 240;
        renderer->Transition_SetValue(1.5f); // paused, so the capture takes the patch's own picture
        renderer->Transition_CaptureNextFrame();
        cycle(solid(kBlue));
        renderer->Transition_SetValue(0.01f);
        cycle(solid(kYellow));
        EXPECT_TRUE(RegionIs(read(), QRect(0, 240, 360, 240), kBlue, 4, rectangle ? "shrink-rect" : "shrink-2d"));
        context.viewportWidth = 720;
        context.viewportHeight = 480;
    }
}

TEST_F(Transitions, PlaybackDrawsOnlyWithATransitionASourceAndAValueUpToOne)
{
    // A value above 1: the patch's picture stays and the destination is not captured.
    renderer->Transition_CaptureNextFrame();
    cycle(solid(kRed));
    start({{"TransitionEffect", "Move"}, {"MoveOut", false}});
    renderer->Transition_SetValue(1.5f);
    cycle(solid(kYellow));
    EXPECT_TRUE(RegionIs(read(), QRect(0, 0, 720, 480), kYellow, 0, "above-one"));
    EXPECT_EQ(renderer->destinationFrame(), nullptr);
    EXPECT_EQ(renderer->destinationCaptures(), 0);

    // Start before any capture: nothing to blend from.
    renderer->Transition_Stop();
    cycle(solid(kBlack));
    start({{"TransitionEffect", "Crossfade"}});
    renderer->Transition_SetValue(0);
    cycle(solid(kYellow));
    EXPECT_EQ(renderer->sourceFrame(), nullptr);
    EXPECT_TRUE(RegionIs(read(), QRect(0, 0, 720, 480), kYellow, 0, "no-source"));

    // A null dictionary leaves no transition.
    renderer->Transition_CaptureNextFrame();
    cycle(solid(kRed));
    renderer->Transition_Start(nullptr, false);
    EXPECT_EQ(renderer->currentTransition(), nullptr);
    cycle(solid(kYellow));
    EXPECT_TRUE(RegionIs(read(), QRect(0, 0, 720, 480), kYellow, 0, "null-dictionary"));
}

TEST_F(Transitions, StartWithoutSetValueDrawsAtTheLastStoredValue)
{
    struct Case {
        bool setBefore;
        uint32_t shown;
    } cases[] = {{false, kYellow}, {true, kRed}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (c.setBefore)
            renderer->Transition_SetValue(0); // stored even without a transition
        renderer->Transition_CaptureNextFrame();
        cycle(solid(kRed));
        start({{"TransitionEffect", "Crossfade"}});
        cycle(solid(kYellow));
        EXPECT_TRUE(RegionIs(read(), QRect(0, 0, 720, 480), c.shown, 1, "stored-value"));
    }
}

TEST_F(Transitions, AFrozenDestinationIsCapturedOnceAndTheLayersRestWhileItPlays)
{
    for (bool freeze : {true, false}) {
        SCOPED_TRACE(freeze ? "frozen" : "live");
        TearDown();
        SetUp();
        renderer->Transition_CaptureNextFrame();
        cycle(solid(kRed));
        start({{"TransitionEffect", "Crossfade"}}, freeze);
        renderer->Transition_SetValue(1.0f);
        EXPECT_TRUE(cycle(solid(kYellow)));
        EXPECT_EQ(cycle(solid(kGreen)), !freeze);
        EXPECT_EQ(renderer->destinationCaptures(), freeze ? 1 : 2);
        EXPECT_TRUE(RegionIs(read(), QRect(0, 0, 720, 480), freeze ? kYellow : kGreen, 1, "freeze"));
    }
}

TEST_F(Transitions, StopFreesEverythingAndTheNextFrameEndsTheRedraws)
{
    bool drawLayers = false;
    renderer->Transition_Stop(); // nothing captured or started: harmless
    EXPECT_TRUE(renderer->redrawNeeded());
    cycle(solid(kBlack));
    EXPECT_FALSE(renderer->redrawNeeded());

    renderer->Transition_CaptureNextFrame();
    cycle(solid(kRed));
    start({{"TransitionEffect", "Wipe"}});
    renderer->Transition_SetValue(0.5f);
    cycle(solid(kYellow));
    EXPECT_TRUE(renderer->redrawNeeded()); // a playing transition keeps redrawing
    renderer->Transition_Stop();
    EXPECT_EQ(renderer->currentTransition(), nullptr);
    EXPECT_EQ(renderer->sourceFrame(), nullptr);
    EXPECT_EQ(renderer->destinationFrame(), nullptr);
    EXPECT_TRUE(renderer->BeginFrame(drawLayers));
    renderer->EndFrame(); // BeginFrame pushed nothing: only SetupView does
    cycle(solid(kYellow));
    EXPECT_FALSE(renderer->BeginFrame(drawLayers));
    EXPECT_TRUE(RegionIs(read(), QRect(0, 0, 720, 480), kYellow, 0, "after-stop"));
}

// Golden frames: source the quadrants (red, green / blue, white), destination yellow.
TEST_F(Transitions, GoldenFramesAtTheStartHalfWayAndTheEnd)
{
    struct Region {
        QRect rect;
        uint32_t rgb;
    };
    const std::vector<Region> source = {
        {kTopLeft, kRed}, {kTopRight, kGreen}, {kBottomLeft, kBlue}, {kBottomRight, kWhite}};
    const std::vector<Region> destination = {{QRect(0, 0, 720, 480), kYellow}};
    struct Case {
        const char* name;
        QVariantMap parameters;
        float p;
        std::vector<Region> expected;
    } cases[] = {
        {"crossfade-0", {{"TransitionEffect", "Crossfade"}}, 0, source},
        {"crossfade-half",
         {{"TransitionEffect", "Crossfade"}},
         0.5f,
         {{kTopLeft, 0xFF8000}, {kTopRight, 0x80FF00}, {kBottomLeft, 0x808080}, {kBottomRight, 0xFFFF80}}},
        {"crossfade-1", {{"TransitionEffect", "Crossfade"}}, 1, destination},
        {"black-0", {{"TransitionEffect", "Crossfade"}, {"FadeThroughBlack", true}}, 0, source},
        {"black-half", {{"TransitionEffect", "Crossfade"}, {"FadeThroughBlack", true}}, 0.5f, {{QRect(0, 0, 720, 480), kBlack}}},
        {"black-quarter",
         {{"TransitionEffect", "Crossfade"}, {"FadeThroughBlack", true}},
         0.75f,
         {{kTopLeft, 0x808000}, {kBottomRight, 0x808000}}},
        {"black-1", {{"TransitionEffect", "Crossfade"}, {"FadeThroughBlack", true}}, 1, destination},
        {"wipe-top-0", {{"TransitionEffect", "Wipe"}, {"Direction", "Top"}, {"BorderThickness", 0}}, 0, source},
        // The destination comes up from the bottom edge.
        {"wipe-top-half",
         {{"TransitionEffect", "Wipe"}, {"Direction", "Top"}, {"BorderThickness", 0}},
         0.5f,
         {{kTopLeft, kRed}, {kTopRight, kGreen}, {QRect(0, 242, 720, 238), kYellow}}},
        {"wipe-top-1", {{"TransitionEffect", "Wipe"}, {"Direction", "Top"}, {"BorderThickness", 0}}, 1, destination},
        // The default soft edge of 0.1 each side of the boundary at the middle.
        {"wipe-right-half",
         {{"TransitionEffect", "Wipe"}},
         0.5f,
         {{QRect(0, 0, 320, 480), kYellow}, {QRect(400, 20, 300, 200), kGreen}, {QRect(400, 260, 300, 200), kWhite}}},
        {"move-0", {{"TransitionEffect", "Move"}, {"Direction", "BottomRight"}}, 0, source},
        // The source's top-left quadrant has moved by (1, −1) into the bottom right.
        {"move-half",
         {{"TransitionEffect", "Move"}, {"Direction", "BottomRight"}},
         0.5f,
         {{kTopLeft, kYellow}, {kTopRight, kYellow}, {kBottomLeft, kYellow}, {kBottomRight, kRed}}},
        {"move-1", {{"TransitionEffect", "Move"}, {"Direction", "BottomRight"}}, 1, destination},
        // Arriving from the left and pushing the source out to the right.
        {"push-in-half",
         {{"TransitionEffect", "Move"}, {"MoveOut", false}, {"Push", true}},
         0.5f,
         {{QRect(20, 20, 320, 440), kYellow}, {QRect(380, 20, 320, 200), kRed}, {QRect(380, 260, 320, 200), kBlue}}},
        {"mosaic-0", {{"TransitionEffect", "Mosaic"}}, 0, source},
        {"mosaic-1", {{"TransitionEffect", "Mosaic"}}, 1, destination},
        // Four tiles in one row turn one after another, each in a quarter of the schedule: half way the
        // left two have turned and the right two not yet started.
        {"mosaic-right-half",
         {{"TransitionEffect", "Mosaic"}, {"NumberOfTilesX", 4}, {"NumberOfTilesY", 1}, {"LineFlipDisparity", 0},
          {"TileFlipOverlap", 0}},
         0.5f,
         {{QRect(20, 20, 320, 440), kYellow}, {kTopRight, kGreen}, {kBottomRight, kWhite}}},
        // Turning towards the top, the tiles across the height make the columns: the bottom half has turned.
        {"mosaic-top-half",
         {{"TransitionEffect", "Mosaic"}, {"Direction", "Top"}, {"NumberOfTilesX", 1}, {"NumberOfTilesY", 4},
          {"LineFlipDisparity", 0}, {"TileFlipOverlap", 0}},
         0.5f,
         {{kTopLeft, kRed}, {kTopRight, kGreen}, {QRect(20, 260, 680, 200), kYellow}}},
        {"zoom-0", {{"TransitionEffect", "MatrixZoom"}}, 0, source},
        {"zoom-1", {{"TransitionEffect", "MatrixZoom"}}, 1, {{QRect(4, 4, 712, 472), kYellow}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame frame = play(c.parameters, c.p);
        for (const Region& r : c.expected)
            EXPECT_TRUE(RegionIs(frame, r.rect, r.rgb, 3, c.name));
    }
}

TEST_F(Transitions, MosaicLightingDarkensTurningTilesOnlyWhenOn)
{
    // One tile turning a quarter of the way, source and destination white.
    for (bool lighting : {false, true}) {
        const Frame frame = playBetween(solid(kWhite), solid(kWhite),
                                        {{"TransitionEffect", "Mosaic"},
                                         {"Lighting", lighting},
                                         {"NumberOfTilesX", 1},
                                         {"NumberOfTilesY", 1},
                                         {"LineFlipDisparity", 0},
                                         {"TileFlipOverlap", 0}},
                                        0.25f);
        // Grey |t − 0.5| + 0.5 = 0.75 with lighting.
        EXPECT_TRUE(RegionIs(frame, QRect(340, 200, 40, 80), lighting ? 0xBFBFBF : kWhite, 2,
                             lighting ? "mosaic-lit" : "mosaic-unlit"));
    }
}

TEST_F(Transitions, MatrixZoomShowsNoDestinationBeforeTheLastQuarter)
{
    const Frame atThreeQuarters = play({{"TransitionEffect", "MatrixZoom"}}, 0.75f);
    EXPECT_EQ(countNear(atThreeQuarters, kYellow, 40), 0) << glpictures::savedAs(atThreeQuarters.image(), "zoom-075");
    EXPECT_GT(countNear(atThreeQuarters, kRed, 40) + countNear(atThreeQuarters, kGreen, 40), 0);
    TearDown();
    SetUp();
    const Frame atNineTenths = play({{"TransitionEffect", "MatrixZoom"}}, 0.95f);
    EXPECT_TRUE(RegionIs(atNineTenths, QRect(340, 220, 40, 40), kYellow, 3, "zoom-095"));
}

// The crossfade half way against ffmpeg's average of the two pictures.
TEST_F(Transitions, CrossfadeHalfWayMatchesFfmpegsAverage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    renderer->Transition_CaptureNextFrame();
    cycle(quadrants);
    const QString source = dir.filePath("source.png"), destination = dir.filePath("destination.png"),
                  ours = dir.filePath("ours.png");
    ASSERT_TRUE(read().image().save(source));
    start({{"TransitionEffect", "Crossfade"}});
    renderer->Transition_SetValue(0.5f);
    cycle([] {
        solid(kYellow)();
        fill(200, 100, 320, 280, 0x3060C0);
    });
    const Frame frame = read();
    ASSERT_TRUE(frame.image().save(ours));
    // The destination as the patch drew it, without the transition.
    renderer->Transition_Stop();
    cycle([] {
        solid(kYellow)();
        fill(200, 100, 320, 280, 0x3060C0);
    });
    ASSERT_TRUE(read().image().save(destination));

    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-i", source, "-i", destination, "-i", ours, "-filter_complex",
                            "[0][1]blend=all_expr='(A+B)/2'[mean];[mean]format=rgb24[m];[2]format=rgb24[o];[o][m]psnr",
                            "-f", "null", "-"});
    if (!ffmpeg.waitForStarted())
        GTEST_SKIP() << "no ffmpeg";
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    ASSERT_EQ(ffmpeg.exitCode(), 0) << log.toStdString();
    const QRegularExpressionMatch average = QRegularExpression("average:([0-9.]+|inf)").match(log);
    ASSERT_TRUE(average.hasMatch()) << log.toStdString();
    const double decibels = average.captured(1) == "inf" ? 1000 : average.captured(1).toDouble();
    EXPECT_GT(decibels, 40.0) << log.toStdString() << " ours: " << glpictures::savedAs(frame.image(), "crossfade-ffmpeg");
}

namespace {

struct Region {
    QRect rect;
    uint32_t rgb;
};
const std::vector<Region> kSourceRegions = {
    {kTopLeft, kRed}, {kTopRight, kGreen}, {kBottomLeft, kBlue}, {kBottomRight, kWhite}};
const std::vector<Region> kDestinationRegions = {{QRect(0, 0, 720, 480), kYellow}};

} // namespace

// Golden frames of the transitions that bend or move the pictures: source the quadrants, destination yellow.
TEST_F(Transitions, SpatialTransitionsGoldenFrames)
{
    struct Case {
        const char* name;
        QVariantMap parameters;
        float p;
        std::vector<Region> expected;
    };
    std::vector<Case> cases = {
        {"pageflip-0", {{"TransitionEffect", "PageFlip"}}, 0, kSourceRegions},
        // The page stands towards the eye over the left half; the outer left strip and the right half lie flat.
        {"pageflip-half",
         {{"TransitionEffect", "PageFlip"}},
         0.5f,
         {{QRect(4, 4, 60, 472), kYellow}, {QRect(400, 20, 300, 200), kGreen}, {QRect(400, 260, 300, 200), kWhite}}},
        {"pageflip-1", {{"TransitionEffect", "PageFlip"}}, 1, kDestinationRegions},
        {"pageroll-0", {{"TransitionEffect", "PageRoll"}}, 0, kSourceRegions},
        // The line passes through the centre: the bottom-left lies flat, the top-right is rolled away.
        {"pageroll-half",
         {{"TransitionEffect", "PageRoll"}},
         0.5f,
         {{QRect(20, 300, 200, 160), kBlue}, {QRect(560, 20, 140, 80), kYellow}}},
        {"pageroll-1", {{"TransitionEffect", "PageRoll"}}, 1, kDestinationRegions},
        {"cone-0", {{"TransitionEffect", "PageRollCone"}}, 0, kSourceRegions},
        {"cone-half",
         {{"TransitionEffect", "PageRollCone"}},
         0.5f,
         {{QRect(20, 330, 200, 130), kBlue}, {QRect(600, 20, 100, 60), kYellow}}},
        {"cone-1", {{"TransitionEffect", "PageRollCone"}}, 1, kDestinationRegions},
        {"curl-0", {{"TransitionEffect", "PageCurl"}}, 0, kSourceRegions},
        // Travelling left: the left edge still lies flat, the right edge is uncovered.
        {"curl-half",
         {{"TransitionEffect", "PageCurl"}},
         0.5f,
         {{QRect(4, 20, 60, 180), kRed}, {QRect(4, 280, 60, 180), kBlue}, {QRect(680, 200, 36, 80), kYellow}}},
        {"curl-1", {{"TransitionEffect", "PageCurl"}}, 1, kDestinationRegions},
        {"flip-0", {{"TransitionEffect", "Flip"}}, 0, kSourceRegions},
        // Edge-on: only the cleared frame shows either side of the hinge.
        {"flip-half",
         {{"TransitionEffect", "Flip"}},
         0.5f,
         {{QRect(20, 20, 320, 440), kBlack}, {QRect(380, 20, 320, 440), kBlack}}},
        {"flip-1", {{"TransitionEffect", "Flip"}}, 1, kDestinationRegions},
        {"cube-0", {{"TransitionEffect", "Cube"}}, 0, kSourceRegions},
        {"cube-1", {{"TransitionEffect", "Cube"}}, 1, kDestinationRegions},
        {"spring-0", {{"TransitionEffect", "Spring"}}, 0, kSourceRegions},
        // Squeezed to the left half and coiling.
        {"spring-half", {{"TransitionEffect", "Spring"}}, 0.5f, {{QRect(380, 0, 340, 480), kYellow}}},
        {"spring-1", {{"TransitionEffect", "Spring"}}, 1, kDestinationRegions},
        // Zoom: the quadrant boundaries stay put while the picture, at alpha 1 − c ≈ 0.707, grows.
        {"zoom-half",
         {{"TransitionEffect", "MotionDissolve"}, {"Motion", "Zoom"}},
         0.5f,
         {{kTopLeft, 0xFF4B00}, {kTopRight, 0x4BFF00}, {kBottomLeft, 0x4B4BB4}, {kBottomRight, 0xFFFFB4}}},
        {"twirl-0", {{"TransitionEffect", "Twirl"}}, 0, kSourceRegions},
        // A quarter size after one full turn, the source at alpha ≈ 0.485 over the destination.
        {"twirl-half",
         {{"TransitionEffect", "Twirl"}},
         0.5f,
         {{QRect(4, 4, 200, 150), kBlack},
          {QRect(280, 190, 60, 40), 0xFF8400},
          {QRect(380, 250, 60, 40), 0xFFFF7C},
          {QRect(500, 330, 200, 140), kBlack}}},
        {"twirl-1", {{"TransitionEffect", "Twirl"}}, 1, kDestinationRegions},
    };
    // Every motion of the dissolve shows the old picture unmoved at 0 and only the new one at 1.
    for (const char* motion : {"Zoom", "Rotate", "Droplet", "BlurSoft", "BlurMedium", "BlurStrong", "RadialBlur",
                               "RotationBlur", "WaveBlur", "MeltdownBlur"}) {
        const QVariantMap parameters = {{"TransitionEffect", "MotionDissolve"}, {"Motion", motion}};
        cases.push_back({motion, parameters, 0, kSourceRegions});
        cases.push_back({motion, parameters, 1, kDestinationRegions});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame frame = play(c.parameters, c.p);
        for (const Region& r : c.expected)
            EXPECT_TRUE(RegionIs(frame, r.rect, r.rgb, 4, c.name + std::to_string(int(c.p * 100))));
    }
}

// Lit flip and cube on white pictures: the brightness the turn gives each face.
TEST_F(Transitions, FlipAndCubeShadeTheTurningFaces)
{
    struct Case {
        const char* effect;
        float p;
        QRect region;
        uint32_t rgb;
    } cases[] = {
        // e ≈ 0.3455: b = |e − 0.5| + 0.5 ≈ 0.6545 on the panel between the hinge and its far edge.
        {"Flip", 0.4f, QRect(280, 210, 190, 60), 0xA7A7A7},
        // Both faces of the cube at 0.65 half way.
        {"Cube", 0.5f, QRect(40, 200, 280, 80), 0xA6A6A6},
        {"Cube", 0.5f, QRect(400, 200, 280, 80), 0xA6A6A6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        const Frame frame = playBetween(solid(kWhite), solid(kWhite), {{"TransitionEffect", c.effect}}, c.p);
        EXPECT_TRUE(RegionIs(frame, c.region, c.rgb, 3, std::string("shade-") + c.effect));
    }
}

// The destination arrives upright whichever way the flip and the cube turn.
TEST_F(Transitions, FlipAndCubeEndUprightInEveryDirection)
{
    for (const char* effect : {"Flip", "Cube"})
        for (const char* direction : {"Right", "Top", "Left", "Bottom"}) {
            SCOPED_TRACE(std::string(effect) + direction);
            const Frame frame =
                playBetween(solid(kYellow), quadrants, {{"TransitionEffect", effect}, {"Direction", direction}}, 1);
            for (const Region& r : kSourceRegions)
                EXPECT_TRUE(RegionIs(frame, r.rect, r.rgb, 4, std::string("upright-") + effect + direction));
        }
}

// Each draw, with or without frames, leaves the matrix stacks, the matrix mode and the enables as it
// found them; with a zero aspect the curl, the dissolve and the twirl draw nothing.
TEST_F(Transitions, SpatialDrawsRestoreTheStateTheyFound)
{
    ASSERT_TRUE(context.makeCurrent());
    OpenGLCapturedFrame source, destination;
    fill(0, 0, 720, 480, kRed);
    ASSERT_TRUE(source.Capture(720, 480, GL_TEXTURE_2D));
    fill(0, 0, 720, 480, kYellow);
    ASSERT_TRUE(destination.Capture(720, 480, GL_TEXTURE_2D));

    struct Snapshot {
        GLint depths[3], mode, active;
        GLboolean enables[7];
        bool operator==(const Snapshot& o) const
        {
            return std::equal(depths, depths + 3, o.depths) && mode == o.mode && active == o.active &&
                   std::equal(enables, enables + 7, o.enables);
        }
    };
    auto snapshot = [] {
        Snapshot s{};
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.depths[0]);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.depths[1]);
        glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &s.depths[2]);
        glGetIntegerv(GL_MATRIX_MODE, &s.mode);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active);
        int k = 0;
        for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_LIGHT0, GL_BLEND, GL_TEXTURE_2D, GL_SCISSOR_TEST})
            s.enables[k++] = glIsEnabled(cap);
        return s;
    };
    // A state unlike the one the transitions set, with the second texture unit active.
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    glMatrixMode(GL_PROJECTION);

    const char* effects[] = {"PageFlip", "PageRoll", "PageRollCone", "PageCurl", "Flip", "Cube", "Spring",
                             "MotionDissolve", "Twirl"};
    for (const char* effect : effects) {
        SCOPED_TRACE(effect);
        const QVariant dictionary(QVariantMap{{"TransitionEffect", effect}});
        const auto transition = CreateTransition(&dictionary);
        const Snapshot before = snapshot();
        for (float p : {0.0f, 0.5f, 1.0f}) {
            transition->Draw(&source, &destination, p, GL_TEXTURE_2D, 1.5f);
            transition->Draw(nullptr, &destination, p, GL_TEXTURE_2D, 1.5f);
            transition->Draw(&source, nullptr, p, GL_TEXTURE_2D, 1.5f);
        }
        EXPECT_TRUE(snapshot() == before);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);

    for (const char* effect : {"PageCurl", "MotionDissolve", "Twirl"}) {
        SCOPED_TRACE(effect);
        const QVariant dictionary(QVariantMap{{"TransitionEffect", effect}});
        const auto transition = CreateTransition(&dictionary);
        fill(0, 0, 720, 480, kGreen);
        transition->Draw(&source, &destination, 0.5f, GL_TEXTURE_2D, 0);
        EXPECT_TRUE(RegionIs(read(), QRect(0, 0, 720, 480), kGreen, 0, std::string("no-aspect-") + effect));
    }
}
