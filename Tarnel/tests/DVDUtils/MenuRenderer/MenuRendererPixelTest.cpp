// The test menu's pixels drawn by the real video-output plug-in: into an offscreen canvas through the
// renderer's compositor, as the export renderer's still, as the menu adapter's rendered thumbnail once
// the renderer is registered, and by the menu-render tool (its PNG's size read back by ffprobe).
// Regions are compared with a reference worked out by hand from the pictures:
// - background 0x3060a0 where nothing lies over it;
// - a button's inner rectangle: its black shadow (coverage 0.75: the half-transparent mask drawn under
//   the half-transparent shape) over the background, the content at the mask's half strength, the
//   shape's white at half strength on top;
// - the drop zone (no shadow, no content): the shape's white at half strength over the background.
#include "MenuRendererTestFixture.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Rendering/RendererRegistry.h"
#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "Graphics/ImageRep.h"

#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "../Compositing/CompositingTestSupport.h"

#include <QTemporaryDir>

namespace {

using namespace menu_render_test;

const QColor kBackground(0x30, 0x60, 0xa0);
const QColor kContents[3] = {QColor(0xc0, 0x30, 0x20), QColor(0x30, 0xa0, 0x40), QColor(0xe0, 0xc0, 0x20)};

// Source-over of a premultiplied colour with alpha a on a pixel, per component.
double over(double under, double premultiplied, double a) { return under * (1 - a) + premultiplied; }

QColor insideButton(const QColor& content)
{
    const double half = 128.0 / 255.0;
    const auto component = [&](int bg, int c) {
        const double shadowed = bg * (1 - 0.75);
        return int(std::lround(over(over(shadowed, c * half, half), 128, half)));
    };
    return QColor(component(kBackground.red(), content.red()), component(kBackground.green(), content.green()),
                  component(kBackground.blue(), content.blue()));
}

QColor insideDropZone()
{
    const double half = 128.0 / 255.0;
    const auto component = [&](int bg) { return int(std::lround(over(bg, 128, half))); };
    return QColor(component(kBackground.red()), component(kBackground.green()), component(kBackground.blue()));
}

// The regions every picture of the test menu must show.
void expectTestMenu(const QImage& frame, const char* name)
{
    ASSERT_EQ(frame.size(), QSize(720, 480)) << name;
    const std::string prefix(name);
    EXPECT_TRUE(regionIs(frame, QRect(10, 200, 700, 60), kBackground, 3, (prefix + "-background").c_str()));
    for (int i = 0; i < 3; ++i) {
        const QRectF& r = kButtonRects[size_t(i)];
        // The inner rectangle less the shadow's blurred edges.
        const QRect inner(int(r.x()) + 20, int(r.y()) + 20, int(r.width()) - 40, int(r.height()) - 40);
        EXPECT_TRUE(regionIs(frame, inner, insideButton(kContents[i]), 6,
                             (prefix + "-button" + std::to_string(i)).c_str()));
        // Just right of the inner rectangle only the shadow lies over the background.
        const QRgb shadow = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                .pixel(int(r.x()) + 152, int(r.y()) + 50);
        EXPECT_LT(qBlue(shadow), kBackground.blue() - 30) << name << " shadow of button " << i;
    }
    EXPECT_TRUE(regionIs(frame, QRect(590, 70, 60, 60), insideDropZone(), 6, (prefix + "-dropzone").c_str()));
}

using MenuRendererPixels = MenuFixture;

} // namespace

TEST_F(MenuRendererPixels, TheMenuDrawnIntoAnOffscreenCanvasAndAsTheExportStill)
{
    // An offscreen canvas in main memory: the stack is flipped for it, so its memory (the framebuffer's
    // bottom row first) holds the menu upright.
    auto* canvas = dynamic_cast<QAVSystemMemoryCanvas*>(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVSystemMemoryCanvas"), {{QStringLiteral("width"), 720}, {QStringLiteral("height"), 480}}));
    ASSERT_NE(canvas, nullptr);
    const auto memory = [&] {
        return QImage(canvas->memory(), 720, 480, int(canvas->rowBytes()), QImage::Format_ARGB32_Premultiplied).copy();
    };
    {
        VEZIMenuRenderer renderer(canvas);
        // Without a subpicture the overlay adds nothing; here the view shows the background only.
        renderer.setMenu(menu.menu, disc.project.get());
        renderer.setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
        renderer.render();
        expectTestMenu(memory(), "canvas");

        renderer.setMenu(0, disc.project.get());
        renderer.render();
        // An empty renderer paints its view white.
        EXPECT_TRUE(regionIs(memory(), QRect(0, 0, 720, 480), Qt::white, 0, "canvas-empty"));
    }
    canvas->release();

    auto exporter = VEZIMenuRenderer::initWithForExport();
    exporter->setMenu(menu.menu, disc.project.get());
    expectTestMenu(exporter->exportStillImage(0), "export");
}

TEST_F(MenuRendererPixels, MenuThumbnailsAreFullRendersOnceTheRendererIsRegistered)
{
    const auto previous = RendererRegistry::registerAsStillRenderer();
    const DVDMenuInterface menus(*disc.project);
    ASSERT_TRUE(menus.isRenderedButtonMenu(menu.menu));
    const auto thumbnail = menus.getMenuThumbnail(menu.menu, 0, 0, QSizeF(720, 480), false, false, true);
    DVDMenuInterface::setStillRendererProvider(previous);
    RendererRegistry::_destroySharedRendererRegistry();
    ASSERT_TRUE(thumbnail);
    const auto rep = QAVImageRepExtensions::qavImageRep(*thumbnail);
    ASSERT_TRUE(rep);
    const QImage picture(rep->bitmapData(), 720, 480, int(rep->bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
    expectTestMenu(picture.copy(), "thumbnail");
}

#ifdef MENU_RENDER_TOOL
TEST_F(MenuRendererPixels, TheToolPrintsTheStackAndWritesTheMenu)
{
    const QString out = dir.filePath(QStringLiteral("menu.png"));
    QProcess tool;
    tool.start(QStringLiteral(MENU_RENDER_TOOL),
               QStringList{pictures.background, pictures.shape} + pictures.contents + QStringList{out});
    ASSERT_TRUE(tool.waitForFinished(120000));
    const QString printed = QString::fromLocal8Bit(tool.readAllStandardOutput());
    ASSERT_EQ(tool.exitCode(), 0) << printed.toStdString() << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(printed.startsWith(QStringLiteral("menu 720x480, 18 layers\nbackground: 0 (0, 0, 720, 480) shown\n")))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("element0 shadow: 1 (60.2426, 300.243, 168, 108) shown\n")));
    EXPECT_TRUE(printed.contains(QStringLiteral("overlay: 17 (0, 0, 720, 480) hidden\n")));

    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=width,height"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), out});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), "720,480");
    expectTestMenu(QImage(out), "tool");
}
#endif
