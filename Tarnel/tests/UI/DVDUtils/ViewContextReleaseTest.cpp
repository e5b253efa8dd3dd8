// The view's context is never left held by the GUI thread: a render thread (a motion menu's decoder,
// which takes the renderer's lock and then the view's context for each frame) must get it once the
// GUI thread's calls have returned. A hold left behind froze the program as soon as the GUI thread
// next took the renderer's lock, as closing the simulator's menu view does. Each wait here is bounded,
// so a hold left behind fails the test instead of hanging it.
#include "DVDUtils/Canvases/QAVOpenGLView.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "Runtime/MainThread.h"
#include "UITestSupport.h"

#include "../../DVDUtils/MenuRenderer/MenuRendererTestProject.h"
#include "../../DVDUtils/MediaPipeline/MPLTestWatchdog.h"
#include "../../DataObjects/DiscTestSupport.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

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

} // namespace

TEST(ViewContextRelease, AMenuLoadedAndUnloadedOnTheGuiThreadLeavesTheContextToTheRenderThread)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    Watchdog watchdog("a render thread waiting for the view's context", 300);
    qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DiscFixture disc;
    menu_render_test::TestPictures pictures;
    menu_render_test::TestMenu menu;
    ASSERT_NO_FATAL_FAILURE(menu_render_test::makeTestMenu(QDir(dir.path()), *disc.project, pictures, menu));
    Platform::EndOfTurnQueue::instance().drain();

    QAVOpenGLView view;
    ASSERT_TRUE(showView(view));
    QAVRenderCanvas* canvas = QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVOpenGLViewCanvas"), {{QStringLiteral("view"), QVariant::fromValue<QAVCanvasHostView*>(&view)}});
    ASSERT_NE(canvas, nullptr);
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
    canvas->release();
    qunsetenv("ZEPHRON_MODULES_DIR");
    holdOpenGLDriver();
}

// The window's composition of the view holds its context from aboutToCompose to frameSwapped; a view
// hidden or destroyed in between is composed no more and must let go of it.
TEST(ViewContextRelease, AViewHiddenOrDestroyedDuringItsCompositionLetsGoOfTheContext)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    Watchdog watchdog("a view that went during its composition", 300);
    {
        QAVOpenGLView view;
        ASSERT_TRUE(showView(view));
        emit view.aboutToCompose(); // the composition begins; the window goes before it ends
        view.hide();
        EXPECT_TRUE(anotherThreadGets(view, [&] {
            if (view.makeViewContextCurrent())
                view.doneViewContextCurrent();
        })) << "the hidden view kept the composition's hold";
    }
    {
        auto view = std::make_unique<QAVOpenGLView>();
        ASSERT_TRUE(showView(*view));
        emit view->aboutToCompose();
        view.reset(); // waits for no hold of its own thread (the watchdog ends a wait that never ends)
    }
    holdOpenGLDriver();
}
