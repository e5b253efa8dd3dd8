// The full-screen canvas: which display a name picks, the picture rows it uploads, and, on a real X
// screen of 1024 x 768 (a private Xvfb started for the purpose), the window covering the screen, the
// viewing transform for a 16:9 NTSC track, frames and pictures seen on the screen, and the save and
// restore around the application's leaving and coming back.
#include "DVDUtils/Canvases/QAVFullScreenOpenGLCanvas.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "UITestSupport.h"
#include "../../DVDUtils/Rendering/RenderingTestProject.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <thread>

namespace {

constexpr const char* kChildVariable = "VANTARO_FULL_SCREEN_CHILD";

TEST(QAVFullScreenOpenGLCanvas, ANameChoosesTheMainOrAnotherDisplay)
{
    const QString main = QAVFullScreenOpenGLCanvas::kMainDisplayName;
    EXPECT_EQ(QStringLiteral("** Broadlume - Main"), main);
    const struct {
        const char* what;
        QString name;
        int mainIndex;
        int count;
        int chosen;
    } cases[] = {
        {"one display, the main name", main, 0, 1, 0},
        {"one display, another name", "Projector", 0, 1, 0},
        {"one display, no name", QString(), 0, 1, 0},
        {"two displays, the main name", main, 0, 2, 0},
        {"two displays, another name", "Projector", 0, 2, 1},
        {"two displays, no name", QString(), 0, 2, 1},
        {"the main display second", QString(), 1, 3, 0},
        {"the main name compares exactly", "** broadlume - main", 0, 2, 1},
        {"no display", main, 0, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.chosen, QAVFullScreenOpenGLCanvas::chooseDisplay(c.name, c.mainIndex, c.count)) << c.what;
    EXPECT_EQ(9216000u, QAVFullScreenOpenGLCanvas::savedPixelsSizeFor({{0, 0}, {1920, 1200}}));
}

TEST(QAVFullScreenOpenGLCanvas, PicturesAreRenderedIntoRowsOfWhole16PixelBlocks)
{
    qav::graphics::PixelData data;
    EXPECT_EQ(nullptr, data.getPixels());
    EXPECT_EQ(0u, data.getColorBytesPerRow());
    const struct {
        uint32_t width;
        uint32_t rowBytes;
    } rows[] = {{720, 2880}, {721, 2944}, {1, 64}, {16, 64}};
    for (const auto& r : rows) {
        ASSERT_TRUE(data.build(r.width, 480));
        EXPECT_EQ(r.rowBytes, data.getColorBytesPerRow()) << r.width;
        EXPECT_EQ(QSizeF(r.width, 480), data.getSize());
    }
    EXPECT_FALSE(data.build(0, 480));
    EXPECT_EQ(nullptr, data.getPixels());

    // A half-transparent red pixel and an opaque blue one, premultiplied host-order words.
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 128));
    picture.setPixel(1, 0, qRgba(0, 0, 255, 255));
    data.setImage(picture);
    ASSERT_TRUE(data.getPixels());
    EXPECT_EQ(64u, data.getColorBytesPerRow());
    uint32_t words[2];
    std::memcpy(words, data.getPixels(), sizeof words);
    EXPECT_EQ(0x80800000u, words[0]);
    EXPECT_EQ(0xFF0000FFu, words[1]);
    data.clear();
    EXPECT_EQ(QSizeF(0, 0), data.getSize());
}

// Runs this binary's screen test under its own X server with one screen of the given size. The
// child's test main starts that server itself: Xvfb picks a free display and says which once it
// accepts connections (xvfb-run -a guesses a free number from the lock files, which two runs
// starting at once can both take).
TEST(QAVFullScreenOpenGLCanvas, OnA1024x768Screen)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "the child run";
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb missing";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, QStringLiteral("1024x768"));
    environment.insert(QStringLiteral("VANTARO_TEST_SCREEN"), QStringLiteral("1024x768"));
    environment.remove(QStringLiteral("VANTARO_SHARED_DISPLAY"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=QAVFullScreenOpenGLCanvasScreen.*")});
    ASSERT_TRUE(child.waitForFinished(240000)) << "the screen test did not end";
    const QByteArray output = child.readAll();
    EXPECT_EQ(0, child.exitCode()) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// ---- The child run: a real screen ---------------------------------------------------------------

// The screen's pixels at a point, from a grab of the whole screen.
QRgb screenPixel(const QImage& grab, int x, int y) { return grab.pixel(x, y) | 0xFF000000u; }

bool near(QRgb a, QRgb b, int tolerance = 4)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QImage grabScreen()
{
    turnEventLoop();
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Four quadrants: red, green / blue, white.
QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::white);
    return image;
}

void expectQuadrants(const QImage& grab, const char* what)
{
    const struct {
        int x, y;
        QRgb colour;
    } points[] = {{256, 192, qRgb(255, 0, 0)}, {768, 192, qRgb(0, 255, 0)},
                  {256, 576, qRgb(0, 0, 255)}, {768, 576, qRgb(255, 255, 255)},
                  {2, 2, qRgb(255, 0, 0)},     {1021, 765, qRgb(255, 255, 255)}};
    bool ok = true;
    for (const auto& p : points) {
        const bool here = near(screenPixel(grab, p.x, p.y), p.colour);
        EXPECT_TRUE(here) << what << " at " << p.x << "," << p.y << ": " << std::hex << screenPixel(grab, p.x, p.y);
        ok = ok && here;
    }
    if (!ok) {
        const QString kept = QDir::temp().filePath(QStringLiteral("QAVFullScreenOpenGLCanvas-%1.png").arg(what));
        grab.save(kept);
        ADD_FAILURE() << "the screen is saved as " << kept.toStdString();
    }
}

TEST(QAVFullScreenOpenGLCanvasScreen, CoversTheScreenDrawsAndGivesItBack)
{
    if (qgetenv(kChildVariable) != "1024x768")
        GTEST_SKIP() << "runs on a 1024 x 768 screen of its own";
    ASSERT_NE(QLatin1String("offscreen"), QGuiApplication::platformName());
    ASSERT_EQ(QSize(1024, 768), QGuiApplication::primaryScreen()->size());

    QAVRenderCanvasRef ref = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        "QAVFullScreenOpenGLCanvas", {{"deviceName", QAVFullScreenOpenGLCanvas::kMainDisplayName}}));
    auto* canvas = dynamic_cast<QAVFullScreenOpenGLCanvas*>(ref.get());
    ASSERT_TRUE(canvas) << "no window or OpenGL context for the screen";
    holdOpenGLDriver();
    EXPECT_EQ(QGuiApplication::primaryScreen(), canvas->displayID());
    EXPECT_EQ(0.f, canvas->frame().origin.x);
    EXPECT_EQ(0.f, canvas->frame().origin.y);
    EXPECT_EQ(1024.f, canvas->frame().size.width);
    EXPECT_EQ(768.f, canvas->frame().size.height);
    EXPECT_EQ(2, canvas->orientation());
    EXPECT_EQ(QColor(Qt::black), canvas->videoBackgroundColor());
    EXPECT_FALSE(canvas->isActive()) << "nothing is taken before the first frame";

    // The viewing transform for a 16:9 NTSC track on this screen.
    {
        RenderingTestProject p;
        const DVDOID track = p.addTrack(kModePanScan, DVDResolution720x480at2997i)->getID();
        auto* transform = dynamic_cast<QAVFullScreenViewingTransform*>(canvas->viewingTransform());
        ASSERT_TRUE(transform);
        transform->setOutputDisplayMode(2);
        transform->configureWithScreenRect(canvas->frame(), track, p.project.get());
        const struct {
            const char* what;
            QAVRect actual, expected;
        } rects[] = {{"viewport", transform->viewport(), {{0, 96}, {1024, 576}}},
                     {"bounds", transform->bounds(), {{0, -80}, {720, 640}}}};
        for (const auto& r : rects) {
            EXPECT_NEAR(r.expected.origin.x, r.actual.origin.x, 0.01) << r.what;
            EXPECT_NEAR(r.expected.origin.y, r.actual.origin.y, 0.01) << r.what;
            EXPECT_NEAR(r.expected.size.width, r.actual.size.width, 0.01) << r.what;
            EXPECT_NEAR(r.expected.size.height, r.actual.size.height, 0.01) << r.what;
        }
    }

    // While the application is not active a frame only remembers the wish.
    canvas->_appNotificationHandler(Qt::ApplicationInactive);
    canvas->_appNotificationHandler(Qt::ApplicationActive);
    canvas->_appNotificationHandler(Qt::ApplicationInactive);
    canvas->beginFrame(0);
    EXPECT_FALSE(canvas->hasCurrentContext());
    canvas->endFrame();
    EXPECT_FALSE(canvas->isActive());
    EXPECT_TRUE(canvas->wantsToActivate());
    ASSERT_TRUE(canvas->window());
    EXPECT_FALSE(canvas->window()->isVisible());

    // Coming back takes the screen: a frameless window over all of it.
    canvas->_appNotificationHandler(Qt::ApplicationActive);
    EXPECT_TRUE(canvas->isActive());
    EXPECT_FALSE(canvas->wantsToActivate());
    ASSERT_TRUE(spinUntil([&] { return canvas->window()->isExposed(); })) << "the window was not shown";
    EXPECT_EQ(QRect(0, 0, 1024, 768), canvas->window()->geometry());
    EXPECT_TRUE(canvas->window()->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(canvas->window()->flags().testFlag(Qt::WindowStaysOnTopHint));

    // A frame drawn through the canvas: green with a red square at the top left (rows run downward).
    canvas->beginFrame(0);
    ASSERT_TRUE(canvas->hasCurrentContext());
    EXPECT_TRUE(canvas->_contextAuxiliary());
    glViewport(0, 0, 1024, 768);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 768 - 100, 100, 100);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    canvas->endFrame();
    QImage grab;
    spinUntil([&] {
        grab = grabScreen();
        return near(screenPixel(grab, 50, 50), qRgb(255, 0, 0));
    });
    EXPECT_TRUE(near(screenPixel(grab, 50, 50), qRgb(255, 0, 0))) << std::hex << screenPixel(grab, 50, 50);
    EXPECT_TRUE(near(screenPixel(grab, 500, 500), qRgb(0, 255, 0))) << std::hex << screenPixel(grab, 500, 500);
    EXPECT_TRUE(near(screenPixel(grab, 1023, 767), qRgb(0, 255, 0)));

    // A picture stretched over the whole screen, upright; a second one of the same size reuses the
    // texture, a wider one makes another.
    canvas->writeFrameBuffer(quadrants(720, 480));
    const uint32_t firstTexture = canvas->impl().mTexture.m_texture;
    EXPECT_NE(0u, firstTexture);
    EXPECT_EQ(720, canvas->impl().mTexture.m_textureRowLength);
    canvas->writeFrameBuffer(quadrants(720, 480));
    EXPECT_EQ(firstTexture, canvas->impl().mTexture.m_texture);
    spinUntil([&] {
        grab = grabScreen();
        return near(screenPixel(grab, 768, 576), qRgb(255, 255, 255));
    });
    expectQuadrants(grab, "picture");
    canvas->writeFrameBuffer(quadrants(721, 480));
    EXPECT_EQ(736, canvas->impl().mTexture.m_textureRowLength);
    EXPECT_EQ(721, canvas->impl().mTexture.m_width);

    // Leaving saves the screen and gives it back; returning shows the saved pixels again.
    canvas->writeFrameBuffer(quadrants(720, 480));
    canvas->_appNotificationHandler(Qt::ApplicationInactive);
    EXPECT_FALSE(canvas->isActive());
    EXPECT_TRUE(canvas->wantsToActivate());
    ASSERT_EQ(size_t(1024 * 768 * 4), canvas->savedPixelsSize());
    // The block holds the screen as OpenGL read it: the bottom row first.
    const auto savedWord = [&](int x, int y) {
        uint32_t word;
        std::memcpy(&word, canvas->savedPixels().data() + (size_t(767 - y) * 1024 + size_t(x)) * 4, 4);
        return QRgb(word | 0xFF000000u);
    };
    EXPECT_TRUE(near(savedWord(256, 192), qRgb(255, 0, 0))) << std::hex << savedWord(256, 192);
    EXPECT_TRUE(near(savedWord(768, 576), qRgb(255, 255, 255))) << std::hex << savedWord(768, 576);
    EXPECT_TRUE(spinUntil([&] { return !canvas->window()->isVisible(); }));
    canvas->_appNotificationHandler(Qt::ApplicationActive);
    EXPECT_TRUE(canvas->isActive());
    ASSERT_TRUE(spinUntil([&] { return canvas->window()->isExposed(); }));
    spinUntil([&] {
        grab = grabScreen();
        return near(screenPixel(grab, 768, 576), qRgb(255, 255, 255));
    });
    expectQuadrants(grab, "restored");

    // No picture: the screen cleared to black.
    canvas->writeFrameBuffer(QImage());
    spinUntil([&] {
        grab = grabScreen();
        return near(screenPixel(grab, 768, 576), qRgb(0, 0, 0));
    });
    EXPECT_TRUE(near(screenPixel(grab, 256, 192), qRgb(0, 0, 0)));
    EXPECT_TRUE(near(screenPixel(grab, 768, 576), qRgb(0, 0, 0)));

    // Destroyed while the application is away: nothing is shown again, no context is left current.
    canvas->_appNotificationHandler(Qt::ApplicationInactive);
    QWindow* window = canvas->window();
    bool shownAgain = false;
    QObject watcher;
    QObject::connect(window, &QWindow::visibleChanged, &watcher, [&](bool visible) { shownAgain |= visible; });
    ref = {};
    turnEventLoop();
    EXPECT_FALSE(shownAgain);
    EXPECT_EQ(nullptr, QOpenGLContext::currentContext());
    for (QWindow* w : QGuiApplication::topLevelWindows())
        EXPECT_FALSE(w->isVisible());

    // A first frame begun on a render thread: the window is shown on the application's thread, and
    // the next frame on the render thread draws.
    QAVRenderCanvasRef second = QAVRenderCanvasRef::adopt(QAVFullScreenOpenGLCanvas::create(QString()));
    auto* other = dynamic_cast<QAVFullScreenOpenGLCanvas*>(second.get());
    ASSERT_TRUE(other);
    other->_appNotificationHandler(Qt::ApplicationActive);
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity, true);
    const auto frameOnThread = [other] {
        bool drew = false;
        std::thread render([&] {
            other->beginFrame(0);
            drew = other->hasCurrentContext();
            if (drew) {
                glClearColor(0, 0, 1, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            other->endFrame();
            other->doneCurrent();
        });
        render.join();
        return drew;
    };
    EXPECT_FALSE(frameOnThread());
    EXPECT_TRUE(spinUntil([&] { return other->isActive() && other->window()->isExposed(); }));
    EXPECT_TRUE(frameOnThread());
    spinUntil([&] {
        grab = grabScreen();
        return near(screenPixel(grab, 500, 400), qRgb(0, 0, 255));
    });
    EXPECT_TRUE(near(screenPixel(grab, 500, 400), qRgb(0, 0, 255))) << std::hex << screenPixel(grab, 500, 400);
    second = {};
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity, false);
}

} // namespace
