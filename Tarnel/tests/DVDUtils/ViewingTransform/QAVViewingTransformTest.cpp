// Viewing transforms: made by surface class name, initialised with a frame, configured for
// content of a small project (menus and tracks of each display mode, assets) on surfaces of other
// shapes, and converting points and rectangles between the surface and the content.
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"

#include "../Rendering/RenderingTestProject.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

QAVRect rect(float x, float y, float w, float h)
{
    return {{x, y}, {w, h}};
}

std::unique_ptr<QAVViewingTransform> made(const char* surface, const QAVRect& frame)
{
    std::unique_ptr<QAVViewingTransform> t = QAVViewingTransformFactory::createUsingClassName(surface);
    if (t)
        t->initWithFrame(frame);
    return t;
}

struct Projection {
    double left, right, bottom, top;
};

void expectRect(const QAVRect& got, const QAVRect& want, const std::string& what, float tolerance = 0.0f)
{
    EXPECT_NEAR(got.origin.x, want.origin.x, tolerance) << what;
    EXPECT_NEAR(got.origin.y, want.origin.y, tolerance) << what;
    EXPECT_NEAR(got.size.width, want.size.width, tolerance) << what;
    EXPECT_NEAR(got.size.height, want.size.height, tolerance) << what;
}

void expectProjection(const QAVProjectionSpec* p, const Projection& want, const std::string& what)
{
    ASSERT_TRUE(p) << what;
    double l, r, b, t, n, f;
    p->orthoLeft(&l, &r, &b, &t, &n, &f);
    EXPECT_NEAR(l, want.left, 1e-3) << what;
    EXPECT_NEAR(r, want.right, 1e-3) << what;
    EXPECT_NEAR(b, want.bottom, 1e-3) << what;
    EXPECT_NEAR(t, want.top, 1e-3) << what;
    EXPECT_EQ(n, -1) << what;
    EXPECT_EQ(f, 1) << what;
}

TEST(QAVViewingTransformFactory, OnlyKnownSurfacesGetATransform)
{
    const struct {
        const char* name;
        bool (*is)(const QAVViewingTransform*);
    } known[] = {
        {"VEZIPreviewView", [](const QAVViewingTransform* t) { return !!dynamic_cast<const QAVPreviewTransform*>(t); }},
        {"VEZIMenuEditorView",
         [](const QAVViewingTransform* t) { return !!dynamic_cast<const QAVMenuViewTransform*>(t); }},
        {"VEZISimulatorVideoView",
         [](const QAVViewingTransform* t) { return !!dynamic_cast<const QAVPreviewSimulationTransform*>(t); }},
        {"SimulatorMenuView",
         [](const QAVViewingTransform* t) { return !!dynamic_cast<const QAVMenuSimulationTransform*>(t); }},
        {"QAVOffscreenCanvas",
         [](const QAVViewingTransform* t) { return !!dynamic_cast<const QAVOffscreenViewingTransform*>(t); }},
        {"QAVVideoMemoryCanvas",
         [](const QAVViewingTransform* t) { return !!dynamic_cast<const QAVOffscreenViewingTransform*>(t); }},
        {"QAVSystemMemoryCanvas",
         [](const QAVViewingTransform* t) { return !!dynamic_cast<const QAVOffscreenViewingTransform*>(t); }},
        {"QAVMediaPipelineCanvas",
         [](const QAVViewingTransform* t) {
             return dynamic_cast<const QAVDeviceViewingTransform*>(t) &&
                    !dynamic_cast<const QAVFullScreenViewingTransform*>(t);
         }},
        {"QAVFullScreenOpenGLCanvas",
         [](const QAVViewingTransform* t) { return !!dynamic_cast<const QAVFullScreenViewingTransform*>(t); }},
    };
    for (const auto& k : known) {
        const auto t = QAVViewingTransformFactory::createUsingClassName(k.name, {{"ignored", 1}});
        ASSERT_TRUE(t) << k.name;
        EXPECT_TRUE(k.is(t.get())) << k.name;
        // Not initialised: no projection yet.
        EXPECT_EQ(t->projection(), nullptr) << k.name;
    }
    for (const char* unknown : {"qavxpreviewview", "vezipreviewview", "QAVRenderCanvas", "", "VEZIPreviewView "})
        EXPECT_FALSE(QAVViewingTransformFactory::createUsingClassName(unknown)) << unknown;
}

TEST(QAVViewingTransform, InitWithFrameSetsEveryAnswerFromTheFrame)
{
    const QAVRect frame = rect(0, 0, 720, 480);
    for (const char* surface : {"VEZIPreviewView", "VEZIMenuEditorView", "VEZISimulatorVideoView",
                                "SimulatorMenuView", "QAVMediaPipelineCanvas", "QAVFullScreenOpenGLCanvas"}) {
        const auto t = made(surface, frame);
        expectRect(t->bounds(), frame, surface);
        expectRect(t->viewport(), frame, surface);
        expectProjection(t->projection(), {0, 720, 480, 0}, surface);
    }
    const auto offscreen = made("QAVSystemMemoryCanvas", frame);
    expectProjection(offscreen->projection(), {0, 720, 0, 480}, "offscreen");
    const auto moved = made("QAVOffscreenCanvas", rect(10, 20, 100, 50));
    expectProjection(moved->projection(), {10, 110, 20, 70}, "offscreen, moved");

    // Configured before any initialiser: answers, but no projection.
    const auto bare = QAVViewingTransformFactory::createUsingClassName("SimulatorMenuView");
    bare->configureWithScreenRect(frame, 0, nullptr);
    expectRect(bare->bounds(), frame, "uninitialised");
    EXPECT_EQ(bare->projection(), nullptr);
    // The offscreen init makes no projection; the others do.
    const auto offscreenInit = QAVViewingTransformFactory::createUsingClassName("QAVVideoMemoryCanvas");
    offscreenInit->init();
    EXPECT_EQ(offscreenInit->projection(), nullptr);
    const auto previewInit = QAVViewingTransformFactory::createUsingClassName("VEZIPreviewView");
    previewInit->init();
    expectProjection(previewInit->projection(), {-1, 1, -1, 1}, "new projection");
}

// One configuration: the surface class, its output mode and pixel choice, the content, the
// surface rectangle, then the expected answers (an empty projection is not checked).
struct Configuration {
    const char* what;
    const char* surface;
    int32_t mode;
    DVDOID content;
    QAVRect screen;
    QAVRect bounds;
    QAVRect viewport;
    std::optional<Projection> projection;
    bool squarePixels = false;
};

void check(const Configuration& c, DVDProject* project)
{
    const auto t = made(c.surface, rect(0, 0, 10, 10));
    t->setOutputDisplayMode(c.mode);
    t->useSquarePixels(c.squarePixels);
    t->configureWithScreenRect(c.screen, c.content, project);
    expectRect(t->bounds(), c.bounds, c.what, 0.01f);
    expectRect(t->viewport(), c.viewport, c.what, 0.01f);
    if (c.projection)
        expectProjection(t->projection(), *c.projection, c.what);
}

TEST(QAVViewingTransform, SimulatorAndDeviceFitting)
{
    RenderingTestProject p;
    const DVDOID track43 = p.addTrack(kMode4x3, DVDResolution720x480at2997i)->getID();
    const DVDOID trackPanScan = p.addTrack(kModePanScan, DVDResolution720x480at2997i)->getID();
    const DVDOID trackLetterBox = p.addTrack(kModeLetterBox, DVDResolution720x480at2997i)->getID();
    const DVDOID trackEither = p.addTrack(kModeEither, DVDResolution720x480at2997i)->getID();
    const DVDOID slideshowLetterBox =
        p.addVisual(p.tracks, eDVDSlideShow_CLASSID, "Slideshow", kModeLetterBox, DVDResolution720x480at2997i)->getID();
    const DVDOID menu43 = p.addMenu(kMode4x3, DVDResolution720x480at2997i)->getID();
    const DVDOID menuPanScan = p.addMenu(kModePanScan, DVDResolution720x480at2997i)->getID();
    const DVDOID menuLetterBox = p.addMenu(kModeLetterBox, DVDResolution720x480at2997i)->getID();
    const DVDOID squareAsset = p.addVideoAsset(720, 480, 1)->getID();

    const Configuration cases[] = {
        // The simulator's video view.
        {"video: 4:3 track on a wide output", "VEZISimulatorVideoView", 2, track43, rect(0, 0, 960, 540),
         rect(-120, 0, 960, 480), rect(0, 0, 960, 540), Projection{-120, 840, 0, 480}},
        {"video: pan-scan track on 4:3", "VEZISimulatorVideoView", 0, trackPanScan, rect(0, 0, 720, 540),
         rect(90, 0, 540, 480), rect(0, 0, 720, 540), Projection{90, 630, 0, 480}},
        {"video: either track letterboxed under mode 1", "VEZISimulatorVideoView", 1, trackEither,
         rect(0, 0, 720, 540), rect(0, -80, 720, 640), rect(0, 0, 720, 540), Projection{0, 720, -80, 560}},
        {"video: either track pans under mode 0", "VEZISimulatorVideoView", 0, trackEither, rect(0, 0, 720, 540),
         rect(90, 0, 540, 480), rect(0, 0, 720, 540), {}},
        {"video: letterbox track under mode 0", "VEZISimulatorVideoView", 0, trackLetterBox, rect(0, 0, 720, 540),
         rect(0, -80, 720, 640), rect(0, 0, 720, 540), {}},
        {"video: letterbox slideshow under mode 0, never cropped", "VEZISimulatorVideoView", 0, slideshowLetterBox,
         rect(0, 0, 720, 540), rect(0, -80, 720, 640), rect(0, 0, 720, 540), Projection{0, 720, -80, 560}},
        {"video: equal aspect", "VEZISimulatorVideoView", 1, track43, rect(5, 5, 640, 480), rect(0, 0, 720, 480),
         rect(0, 0, 640, 480), Projection{0, 720, 0, 480}},
        {"video: an unknown output mode is wide", "VEZISimulatorVideoView", 7, track43, rect(0, 0, 960, 540),
         rect(-120, 0, 960, 480), rect(0, 0, 960, 540), {}},
        {"video: invalid content", "VEZISimulatorVideoView", 2, 0, rect(1, 2, 300, 200), rect(1, 2, 300, 200),
         rect(1, 2, 300, 200), Projection{1, 301, 202, 2}},
        // The simulator's menu view.
        {"menu: 4:3 menu on a wide output", "SimulatorMenuView", 2, menu43, rect(0, 0, 960, 540),
         rect(-120, 0, 960, 480), rect(120, 0, 720, 540), Projection{0, 720, 0, 480}},
        {"menu: pan-scan menu pans under mode 1", "SimulatorMenuView", 1, menuPanScan, rect(0, 0, 640, 480),
         rect(90, 0, 540, 480), rect(-106.667f, 0, 853.333f, 480), Projection{0, 720, 0, 480}},
        {"menu: letterbox-only menu letterboxed on a 4:3 pan-scan set", "SimulatorMenuView", 0, menuLetterBox,
         rect(0, 0, 640, 480), rect(0, -80, 720, 640), rect(0, 60, 640, 360), Projection{0, 720, 0, 480}},
        {"menu: equal aspect", "SimulatorMenuView", 2, menuPanScan, rect(0, 0, 960, 540), rect(0, 0, 720, 480),
         rect(0, 0, 960, 540), Projection{0, 720, 0, 480}},
        {"menu: square pixels take the frame's shape", "SimulatorMenuView", 2, squareAsset, rect(0, 0, 960, 540),
         rect(-66.667f, 0, 853.333f, 480), rect(75, 0, 810, 540), {}},
        // The media-pipeline canvas.
        {"device: pan-scan menu letterboxed under mode 1", "QAVMediaPipelineCanvas", 1, menuPanScan,
         rect(0, 0, 640, 480), rect(0, -80, 720, 640), rect(0, 60, 640, 360), Projection{0, 720, 0, 480}},
        {"device: pan-scan menu pans under mode 0", "QAVMediaPipelineCanvas", 0, menuPanScan, rect(0, 0, 640, 480),
         rect(90, 0, 540, 480), rect(-106.667f, 0, 853.333f, 480), {}},
        {"device: 4:3 menu pillarboxed on wide", "QAVMediaPipelineCanvas", 2, menu43, rect(0, 0, 1280, 720),
         rect(-120, 0, 960, 480), rect(160, 0, 960, 720), {}},
        // A whole display.
        {"full screen: 16:9 NTSC track on 1024 x 768", "QAVFullScreenOpenGLCanvas", 2, trackPanScan,
         rect(0, 0, 1024, 768), rect(0, -80, 720, 640), rect(0, 96, 1024, 576), Projection{0, 720, 0, 480}},
        {"full screen: 4:3 track on 1920 x 1080", "QAVFullScreenOpenGLCanvas", 2, track43, rect(0, 0, 1920, 1080),
         rect(-120, 0, 960, 480), rect(240, 0, 1440, 1080), {}},
        {"full screen: a 720-wide monitor follows the device", "QAVFullScreenOpenGLCanvas", 1, menuPanScan,
         rect(0, 0, 720, 480), rect(0, -44.444f, 720, 568.889f), rect(0, 37.5f, 720, 405), {}},
        {"full screen: no project", "QAVFullScreenOpenGLCanvas", 2, trackPanScan, rect(0, 0, 1024, 768),
         rect(0, 0, 1024, 768), rect(0, 0, 1024, 768), {}},
        // Surfaces that take the content as it is.
        {"offscreen", "QAVVideoMemoryCanvas", 2, track43, rect(0, 0, 720, 480), rect(0, 0, 720, 480),
         rect(0, 0, 720, 480), Projection{0, 720, 0, 480}},
        {"menu editor stretches the overlay", "VEZIMenuEditorView", 2, menuPanScan, rect(0, 0, 853, 480),
         rect(0, 0, 720, 480), rect(0, 0, 853, 480), Projection{0, 720, 0, 480}},
    };
    for (const Configuration& c : cases)
        check(c, std::string(c.what).starts_with("full screen: no project") ? nullptr : p.project.get());
}

TEST(QAVViewingTransform, APALPanScanTrackAndAHalfWidthAsset)
{
    RenderingTestProject pal(false);
    const DVDOID track = pal.addTrack(kModePanScan, DVDResolution720x576at25i)->getID();
    const DVDOID halfWidth = pal.addVideoAsset(352, 576, 2)->getID();
    const Configuration cases[] = {
        {"pan-scan on a 4:3 simulator", "VEZISimulatorVideoView", 0, track, rect(0, 0, 768, 576),
         rect(90, 0, 540, 576), rect(0, 0, 768, 576), Projection{90, 630, 0, 576}},
        {"letterboxed by the device", "QAVMediaPipelineCanvas", 1, track, rect(0, 0, 768, 576),
         rect(0, -96, 720, 768), rect(0, 72, 768, 432), {}},
        {"full screen 1024 x 768", "QAVFullScreenOpenGLCanvas", 2, track, rect(0, 0, 1024, 768),
         rect(0, -96, 720, 768), rect(0, 96, 1024, 576), {}},
        {"half-width asset in the viewer", "VEZIPreviewView", 2, halfWidth, rect(0, 0, 768, 576),
         rect(0, 0, 352, 576), rect(0, 0, 768, 576), {}},
        {"half-width asset on a wide simulator", "VEZISimulatorVideoView", 2, halfWidth, rect(0, 0, 1024, 576),
         rect(-58.667f, 0, 469.333f, 576), rect(0, 0, 1024, 576), {}},
    };
    for (const Configuration& c : cases)
        check(c, pal.project.get());
}

TEST(QAVViewingTransform, ThePreviewKeepsPixelsWholeAndCentred)
{
    RenderingTestProject p;
    const DVDOID track43 = p.addTrack(kMode4x3, DVDResolution720x480at2997i)->getID();
    const DVDOID trackWide = p.addTrack(kModePanScan, DVDResolution720x480at2997i)->getID();
    const DVDOID still = p.addPictureAsset(640, 480)->getID();
    const DVDOID small = p.addVideoAsset(352, 240, 2)->getID();

    const Configuration cases[] = {
        {"4:3 NTSC track on 720 x 540", "VEZIPreviewView", 2, track43, rect(0, 0, 720, 540), rect(-45, -30, 810, 540),
         rect(0, 0, 720, 540), Projection{-45, 765, -30, 510}},
        {"16:9 track on 640 x 480", "VEZIPreviewView", 2, trackWide, rect(0, 0, 640, 480), rect(0, -80, 720, 640),
         rect(0, 0, 640, 480), {}},
        {"square pixels on 720 x 540", "VEZIPreviewView", 2, track43, rect(0, 0, 720, 540), rect(0, -30, 720, 540),
         rect(0, 0, 720, 540), {}, true},
        {"moved surface", "VEZIPreviewView", 2, track43, rect(10, 20, 720, 540), rect(-45, -30, 810, 540),
         rect(0, 0, 720, 540), {}},
        {"surface at half a pixel", "VEZIPreviewView", 2, track43, rect(10.5f, 20, 720, 540),
         rect(-45, -30, 810, 540), rect(0, 0, 721, 540), {}},
        {"4:3 track in a tall narrow view", "VEZIPreviewView", 2, track43, rect(0, 0, 300, 600),
         rect(0, -400, 720, 1280), rect(0, 0, 300, 600), {}},
        {"a still keeps square pixels", "VEZIPreviewView", 2, still, rect(0, 0, 800, 500), rect(-80, -10, 800, 500),
         rect(0, 0, 800, 500), {}},
        {"a small MPEG asset at its own size", "VEZIPreviewView", 2, small, rect(0, 0, 720, 540),
         rect(-220, -150, 792, 540), rect(0, 0, 720, 540), {}},
        {"no content: the disc's default", "VEZIPreviewView", 2, 0, rect(0, 0, 720, 540), rect(0, -30, 720, 540),
         rect(0, 0, 720, 540), {}},
        {"a surface without area", "VEZIPreviewView", 2, track43, rect(0, 0, 0, 0), rect(0, 0, 0, 0),
         rect(0, 0, 0, 0), {}},
    };
    for (const Configuration& c : cases)
        check(c, p.project.get());
}

TEST(QAVViewingTransform, DegenerateContentNeverGivesNaN)
{
    RenderingTestProject p;
    const DVDOID emptyStill = p.addPictureAsset(0, 0)->getID();
    const DVDOID track = p.addTrack(kModePanScan, DVDResolution720x480at2997i)->getID();
    AssertionCapture log;
    for (const char* surface : {"VEZIPreviewView", "VEZISimulatorVideoView", "SimulatorMenuView",
                                "QAVMediaPipelineCanvas", "QAVFullScreenOpenGLCanvas", "VEZIMenuEditorView"}) {
        for (DVDOID oid : {emptyStill, track, unknownID(*p.project)}) {
            for (const QAVRect& screen : {rect(0, 0, 640, 480), rect(0, 0, 640, 0), rect(0, 0, 0, 0)}) {
                const auto t = made(surface, rect(0, 0, 10, 10));
                t->configureWithScreenRect(screen, oid, p.project.get());
                const QAVRect b = t->bounds(), v = t->viewport();
                for (float f : {b.origin.x, b.origin.y, b.size.width, b.size.height, v.origin.x, v.origin.y,
                                v.size.width, v.size.height})
                    EXPECT_TRUE(std::isfinite(f)) << surface;
            }
        }
    }
    EXPECT_GT(log.count(), 0); // the still without a size and the content that is gone are reported
}

TEST(QAVViewingTransform, PointsAndRectanglesBetweenSurfaceAndContent)
{
    RenderingTestProject p;
    const DVDOID panScan = p.addTrack(kModePanScan, DVDResolution720x480at2997i)->getID();
    const DVDOID letterBox = p.addTrack(kModeLetterBox, DVDResolution720x480at2997i)->getID();
    // Each surface configured to bounds (0, -80, 720, 640) but the menu editor's.
    const struct {
        const char* surface;
        int32_t mode;
        DVDOID content;
        QAVRect screen;
        bool pointFlips, rectFlips, rectWithoutOrigin;
    } cases[] = {
        {"VEZIPreviewView", 2, panScan, rect(0, 0, 640, 480), true, false, false},
        {"VEZISimulatorVideoView", 1, letterBox, rect(0, 0, 720, 540), true, true, false},
        {"SimulatorMenuView", 1, letterBox, rect(0, 0, 720, 540), true, true, false},
        {"QAVMediaPipelineCanvas", 1, panScan, rect(0, 0, 640, 480), false, true, false},
        {"QAVFullScreenOpenGLCanvas", 2, panScan, rect(0, 0, 1024, 768), false, true, false},
        {"QAVOffscreenCanvas", 2, panScan, rect(0, -80, 720, 640), false, true, true},
        {"VEZIMenuEditorView", 2, panScan, rect(0, 0, 720, 480), false, false, false},
    };
    for (const auto& c : cases) {
        const auto t = made(c.surface, rect(0, 0, 10, 10));
        t->setOutputDisplayMode(c.mode);
        t->configureWithScreenRect(c.screen, c.content, p.project.get());
        if (std::string(c.surface) != "VEZIMenuEditorView")
            expectRect(t->bounds(), rect(0, -80, 720, 640), c.surface);
        const VEZIPoint point = t->dvdPointFromBounds({10, 410});
        EXPECT_EQ(point, c.pointFlips ? (VEZIPoint{10, 70}) : VEZIPoint{}) << c.surface;
        const QAVRect r = t->boundsRectFromDvd(rect(10, 20, 100, 50));
        const QAVRect want =
            !c.rectFlips ? QAVRect{} : c.rectWithoutOrigin ? rect(10, 570, 100, 50) : rect(10, 410, 100, 50);
        expectRect(r, want, c.surface);
        // These two never convert.
        EXPECT_EQ(t->boundsPointFromDvd({10, 20}), VEZIPoint{}) << c.surface;
        expectRect(t->dvdRectFromBounds(rect(10, 20, 100, 50)), QAVRect{}, c.surface);
    }
}

} // namespace
