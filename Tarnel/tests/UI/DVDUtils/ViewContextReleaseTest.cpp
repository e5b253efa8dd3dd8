// The view's context is never left held by the GUI thread: a render thread (a motion menu's decoder,
// which takes the renderer's lock and then the view's context for each frame) must get it once the
// GUI thread's calls have returned. A hold left behind froze the program as soon as the GUI thread
// next took the renderer's lock, as closing the simulator's menu view does. Each wait here is bounded,
// so a hold left behind fails the test instead of hanging it.
#include "DVDUtils/Canvases/QAVOpenGLView.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "Runtime/MainThread.h"
#include "UITestSupport.h"

#include "../../DVDUtils/MenuRenderer/MenuRendererTestProject.h"
#include "../../DVDUtils/MediaPipeline/MPLTestWatchdog.h"
#include "../../DataObjects/DiscTestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

// Runs `take` on another thread and answers whether it finished within a few seconds. A thread
// still waiting then is let through by giving back the GUI thread's hold on the view's context.
bool anotherThreadGets(QAVOpenGLView& view, const std::function<void()>& take)
{
    std::future<void> taken = std::async(std::launch::async, take);
    const bool inTime = taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!inTime)
        view.doneViewContextCurrent();
    taken.get();
    return inTime;
}

bool showView(QAVOpenGLView& view)
{
    view.resize(360, 240);
    view.show();
    const bool shown =
        spinUntil([&] { return view.isValid() && view.windowHandle() && view.windowHandle()->isExposed(); });
    turnEventLoop();
    return shown;
}

// Each test's window on a display (the tests skip without one), and for the menu's tests the test
// project's menu (its pictures in a folder of the test's) and a view shown with a canvas on it.
class ViewContextRelease : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "no display for an OpenGL window";
    }
    void TearDown() override
    {
        if (canvas)
            canvas->release();
        qunsetenv("ZEPHRON_MODULES_DIR");
        holdOpenGLDriver();
    }
    void makeMenu()
    {
        qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(menu_render_test::makeTestMenu(QDir(dir.path()), *disc.project, pictures, menu));
    }
    // Once the project is as the test wants it.
    void showViewWithCanvas()
    {
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_TRUE(showView(view));
        canvas = QAVRenderCanvasFactory::createCanvas(
            QStringLiteral("QAVOpenGLViewCanvas"), {{QStringLiteral("view"), QVariant::fromValue<QAVCanvasHostView*>(&view)}});
        ASSERT_NE(canvas, nullptr);
    }

    QTemporaryDir dir;
    DiscFixture disc;
    menu_render_test::TestPictures pictures;
    menu_render_test::TestMenu menu;
    QAVOpenGLView view;
    QAVRenderCanvas* canvas = nullptr;
};

} // namespace

TEST_F(ViewContextRelease, AMenuLoadedAndUnloadedOnTheGuiThreadLeavesTheContextToTheRenderThread)
{
    Watchdog watchdog("a render thread waiting for the view's context", 300);
    ASSERT_NO_FATAL_FAILURE(makeMenu());
    ASSERT_NO_FATAL_FAILURE(showViewWithCanvas());
    {
        VEZIMenuRenderer renderer(canvas);
        // As a decoder's frame does: the renderer's lock, then the view's context under it.
        const auto frame = [&] {
            renderer.lock();
            if (view.makeViewContextCurrent())
                view.doneViewContextCurrent();
            renderer.unlock();
        };
        renderer.setMenu(menu.menu, disc.project.get());
        turnEventLoop();
        EXPECT_TRUE(anotherThreadGets(view, frame)) << "loading the menu left the view's context held";
        renderer.render();
        EXPECT_TRUE(anotherThreadGets(view, frame)) << "drawing the menu left the view's context held";
        renderer.setMenu(0, disc.project.get());
        turnEventLoop();
        EXPECT_TRUE(anotherThreadGets(view, frame)) << "unloading the menu left the view's context held";
        // The GUI thread takes the renderer's lock again, as a view that closes does.
        renderer.lock();
        renderer.unlock();
    }
}

// A render thread inside a frame (the renderer's lock taken, the view's context not yet made current)
// while the GUI thread holds the context from a make-current outside any drawing, as the layers'
// set-up during a menu's load leaves it, and then comes to the renderer's lock: loading the menu again
// (its overlay is tinted under the lock), unloading it, the renderer going. The GUI thread gives the
// context back before it waits for the lock, whichever of the two comes first; a wait for each other
// ends in the watchdog. Both threads are driven step by step, so that the order is the same each run.
TEST_F(ViewContextRelease, AHoldKeptOutsideADrawingIsGivenBackBeforeTheGuiThreadWaitsForARenderThreadsFrame)
{
    Watchdog watchdog("the GUI thread holding the view's context while a render thread draws", 300);
    ASSERT_NO_FATAL_FAILURE(makeMenu());
    ASSERT_NO_FATAL_FAILURE(showViewWithCanvas());
    DVDProject* project = disc.project.get();
    const uint64_t shown = menu.menu;
    const struct {
        const char* what;
        std::function<void(std::unique_ptr<VEZIMenuRenderer>&)> guiThread;
    } cases[] = {
        {"loading the menu again", [&](auto& renderer) { renderer->setMenu(shown, project); }},
        {"unloading the menu", [&](auto& renderer) { renderer->setMenu(0, project); }},
        {"the renderer going", [](auto& renderer) { renderer.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto renderer = std::make_unique<VEZIMenuRenderer>(canvas);
        renderer->setMenu(shown, project);
        turnEventLoop();
        renderer->render();
        VEZIMenuRenderer* drawn = renderer.get();
        std::promise<void> inFrame, heldOutside;
        std::thread renderThread([&] {
            drawn->lock();
            // The frame's state between the renderer's lock and the context.
            canvas->doneCurrent();
            inFrame.set_value();
            heldOutside.get_future().wait();
            canvas->makeCurrent(); // waits until the GUI thread gives the context back
            drawn->unlock();
        });
        inFrame.get_future().wait();
        canvas->makeCurrent();
        EXPECT_TRUE(view.viewContextHeldByThisThread());
        heldOutside.set_value();
        c.guiThread(renderer);
        renderThread.join();
        EXPECT_TRUE(anotherThreadGets(view, [&] {
            if (view.makeViewContextCurrent())
                view.doneViewContextCurrent();
        })) << "the GUI thread's call left the view's context held";
        renderer.reset();
        turnEventLoop();
    }
}

// The window's composition of the view holds its context from aboutToCompose to frameSwapped; a view
// hidden or destroyed in between is composed no more and must let go of it.
TEST_F(ViewContextRelease, AViewHiddenOrDestroyedDuringItsCompositionLetsGoOfTheContext)
{
    Watchdog watchdog("a view that went during its composition", 300);
    ASSERT_TRUE(showView(view));
    emit view.aboutToCompose(); // the composition begins; the window goes before it ends
    view.hide();
    EXPECT_TRUE(anotherThreadGets(view, [&] {
        if (view.makeViewContextCurrent())
            view.doneViewContextCurrent();
    })) << "the hidden view kept the composition's hold";

    auto going = std::make_unique<QAVOpenGLView>();
    ASSERT_TRUE(showView(*going));
    emit going->aboutToCompose();
    going.reset(); // waits for no hold of its own thread (the watchdog ends a wait that never ends)
}

// A motion menu playing into the view, its frames drawn by the decoder's thread: a hold of the view's
// context that the GUI thread kept outside a drawing is given back before the GUI thread waits for
// that thread, as a view that goes (the simulator's, its window closed) stops the playback.
TEST_F(ViewContextRelease, StoppingAMotionMenuGivesBackAHoldTheGuiThreadKept)
{
    Watchdog watchdog("a motion menu stopped while the GUI thread held the view's context", 300);
    ASSERT_NO_FATAL_FAILURE(makeMenu());
    const QString clipFile = dir.filePath(QStringLiteral("motion.m2v"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001",
                                            "-frames:v", "90", "-c:v", "mpeg2video", "-g", "15", "-bf", "0", "-b:v", "6M",
                                            "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", clipFile});
    if (!ffmpeg.waitForStarted(10000))
        GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    DVDOID clip = 0, second = 0;
    DVDAssetFolderInterface(*disc.project).newAssetInMainFolder(clipFile, &clip, &second, 0, 0, false);
    ASSERT_TRUE(isValidOID(clip));
    DVDVideoAsset* asset = DVDAssetInterface(*disc.project).videoAssetObj(clip);
    ASSERT_NE(asset, nullptr);
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED && asset->getParsingLevel() != 0; ++i)
        asset->doParse();
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    constexpr uint64_t kFrame = 900900;
    DVDMenuInterface menus(*disc.project);
    menus.setMenuVideoAssetID(menu.menu, clip);
    menus.setMenuMotionStart(menu.menu, 0);
    menus.setMenuMotionDuration(menu.menu, 90 * kFrame);
    menus.setMenuLoopPoint(menu.menu, 0);
    ASSERT_NO_FATAL_FAILURE(showViewWithCanvas());
    {
        VEZIMenuRenderer renderer(canvas);
        renderer.setRenderingState(QAVRendererImpl::kRenderingSimulation);
        renderer.setMenu(menu.menu, disc.project.get());
        renderer.startPlayback();
        ASSERT_TRUE(renderer.isPlaying());
        const uint64_t before = renderer.frameCount();
        ASSERT_TRUE(spinUntil([&] { return renderer.frameCount() >= before + 3; })) << "the decoder's thread draws";
        // The hold kept: the decoder's next frame waits for the context from now on.
        ASSERT_TRUE(view.makeViewContextCurrent());
        spinUntil([] { return false; }, 300);
        renderer.stopPlayback();
        EXPECT_FALSE(renderer.isPlaying());
        EXPECT_TRUE(anotherThreadGets(view, [&] {
            if (view.makeViewContextCurrent())
                view.doneViewContextCurrent();
        })) << "the stop left the GUI thread's hold in place";
        renderer.setMenu(0, disc.project.get());
        turnEventLoop();
    }
}
