// Pixels of what the menu renderer draws over its stack and of its export in another language, drawn
// by the real video-output plug-in into a main-memory canvas:
// - an overlay drawing handed in through the facade shows where it was put and goes when removed;
// - the menu's drop highlight (the alignment controller's outline in the guide colour) is drawn along
//   the menu's edges and cleared again, a button's along that button's bounds;
// - the export still of a language that is not the disc's current one shows that language's text;
// - a navigation link's line is drawn while it is dragged and goes at the release.
#include "MenuRendererTestFixture.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "../Compositing/CompositingTestSupport.h"

#include <QMouseEvent>
#include <QTemporaryDir>

namespace {

using namespace menu_render_test;

const QColor kBackground(0x30, 0x60, 0xa0);

class MenuOverlayPixels : public MenuCanvasFixture {
protected:
    MenuOverlayPixels() : MenuCanvasFixture({QStringLiteral("GuideColor")}) {}
    // The compositor draws its overlay drawings with rows running down from the framebuffer's top,
    // while this canvas's memory holds the framebuffer's bottom row first (the stack is flipped for
    // it, the drawings are not): the drawings are read from the memory turned over.
    QImage overlayView() const { return memory().mirrored(false, true); }
};

} // namespace

TEST_F(MenuOverlayPixels, AnOverlayDrawingHandedToTheFacadeIsDrawnAndRemoved)
{
    QAVMenuRenderer facade(canvas);
    facade.setMenu(menu.menu, disc.project.get());
    facade.setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
    VEZICompositeRect square(QAVRect{{20, 200}, {60, 40}}, 0, QColor(255, 0, 0));
    facade.insertOverlayDrawing(&square, nullptr);
    facade.refreshDrawing();
    facade.render();
    const QImage drawn = overlayView();
    EXPECT_TRUE(regionIs(drawn, QRect(22, 202, 56, 36), QColor(255, 0, 0), 2, "overlay-square"));
    EXPECT_TRUE(regionIs(drawn, QRect(100, 200, 100, 40), kBackground, 3, "overlay-beside"));
    facade.removeOverlayDrawing(&square);
    facade.refreshDrawing();
    facade.render();
    EXPECT_TRUE(regionIs(overlayView(), QRect(20, 200, 60, 40), kBackground, 3, "overlay-removed"));
    facade.setMenu(0, disc.project.get());
}

TEST_F(MenuOverlayPixels, TheDropHighlightOutlinesTheMenuOrAButtonInTheGuideColourUntilCleared)
{
    VEZIUserPreferences().setGuideColor(VEZIColor::fromRGB255(250, 20, 200));
    const QColor guide(250, 20, 200);
    QAVMenuRenderer facade(canvas);
    facade.setMenu(menu.menu, disc.project.get());
    facade.setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
    auto aligner = std::make_shared<Aligner>();
    facade.setAlignmentController(aligner);
    facade.render();
    const QImage plain = memory();

    facade.showDropHighlight(true);
    facade.render();
    QImage frame = memory();
    // A 3-pixel outline along the menu's edges; the background within.
    EXPECT_TRUE(regionIs(frame, QRect(200, 0, 300, 1), guide, 3, "drop-top"));
    EXPECT_TRUE(regionIs(frame, QRect(200, 479, 300, 1), guide, 3, "drop-bottom"));
    EXPECT_TRUE(regionIs(frame, QRect(0, 200, 1, 60), guide, 3, "drop-left"));
    EXPECT_TRUE(regionIs(frame, QRect(719, 200, 1, 60), guide, 3, "drop-right"));
    EXPECT_TRUE(regionIs(frame, QRect(10, 200, 700, 60), kBackground, 3, "drop-inside"));

    facade.dropHighlightReset();
    facade.render();
    EXPECT_EQ(memory(), plain);

    // One button's: along its bounds (280, 300, 160, 100), the menu's edges untouched.
    facade.showDropHighlightByOID(menu.buttons[1], true);
    facade.render();
    frame = overlayView();
    EXPECT_TRUE(regionIs(frame, QRect(300, 300, 120, 1), guide, 3, "button-top"));
    EXPECT_TRUE(regionIs(frame, QRect(280, 320, 1, 60), guide, 3, "button-left"));
    EXPECT_TRUE(regionIs(frame, QRect(200, 0, 300, 1), kBackground, 3, "button-menu-edge"));
    facade.showDropHighlightByOID(menu.buttons[1], false);
    facade.render();
    EXPECT_EQ(memory(), plain);
    EXPECT_EQ(aligner->highlightCount(), 0u);
    facade.setMenu(0, disc.project.get());
}

TEST_F(MenuOverlayPixels, TheExportStillOfALanguageThatIsNotTheCurrentOneShowsThatLanguagesText)
{
    DVDDiskInterface discs(*disc.project);
    ASSERT_EQ(discs.getNumDiskLanguages(), 1u);
    ASSERT_TRUE(isValidOID(discs.newLanguage(1)));
    ASSERT_EQ(discs.getNumDiskLanguages(), 2u);
    DVDButtonInterface buttons(*disc.project);
    buttons.setButtonText(menu.text, QStringLiteral("Main menu"), 0);
    buttons.setButtonText(menu.text, QStringLiteral("WWWWWWWWWWWW"), 1);
    discs.setCurrentLanguageIndex(0);

    const auto exportIn = [&](uint32_t language) {
        auto exporter = VEZIMenuRenderer::initWithForExport();
        exporter->setMenu(menu.menu, disc.project.get(), language);
        EXPECT_EQ(exporter->getMenuLanguageIndex(), language);
        return exporter->exportStillImage(0);
    };
    const QImage first = exportIn(0);
    const QImage second = exportIn(1);
    ASSERT_EQ(first.size(), QSize(720, 480));
    ASSERT_EQ(second.size(), QSize(720, 480));
    EXPECT_EQ(discs.getCurrentLanguageIndex(), 0u); // exporting another language leaves the current one
    // The text region differs; the buttons below it do not.
    const QRect text(200, 40, 320, 100);
    EXPECT_NE(first.copy(text), second.copy(text));
    EXPECT_EQ(first.copy(QRect(0, 300, 720, 100)), second.copy(QRect(0, 300, 720, 100)));
    // And it is the same picture as the export once that language is the current one.
    discs.setCurrentLanguageIndex(1);
    auto current = VEZIMenuRenderer::initWithForExport();
    current->setMenu(menu.menu, disc.project.get());
    EXPECT_EQ(current->exportStillImage(0).copy(text), second.copy(text));
}

TEST_F(MenuOverlayPixels, ANavigationDragDrawsItsLineWhileTheMouseIsDownAndTakesItAwayAfter)
{
    QAVMenuRenderer facade(canvas);
    VEZIMenuRenderer* renderer = facade.menuRenderer();
    facade.setMenu(menu.menu, disc.project.get());
    facade.setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
    facade.render();
    const QImage plain = memory();
    ASSERT_TRUE(regionIs(plain, QRect(130, 200, 20, 80), kBackground, 3, "link-before"));

    const Qt::KeyboardModifiers link = Qt::AltModifier | Qt::ControlModifier;
    const auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButtons held) {
        QMouseEvent e(type, p, p, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, link);
        renderer->handleMouseEvent(&e);
    };
    // From the first button's top socket straight up over the background.
    send(QEvent::MouseButtonPress, {140, 305}, Qt::LeftButton);
    send(QEvent::MouseMove, {140, 220}, Qt::LeftButton);
    send(QEvent::MouseMove, {140, 200}, Qt::LeftButton);
    const QImage during = memory();
    // Along the line: dark under-stroke and the light line (no target) between the ends; beside it the
    // background is untouched.
    int darker = 0, lighter = 0;
    for (int x = 136; x <= 144; ++x) {
        const QRgb p = during.pixel(x, 250);
        darker += qBlue(p) < kBackground.blue() - 40 ? 1 : 0;
        lighter += qRed(p) > kBackground.red() + 40 ? 1 : 0;
    }
    EXPECT_GT(darker, 0);
    EXPECT_GT(lighter, 0);
    EXPECT_TRUE(regionIs(during, QRect(150, 200, 40, 80), kBackground, 3, "link-beside"));
    send(QEvent::MouseButtonRelease, {140, 200}, Qt::NoButton);
    facade.render();
    EXPECT_TRUE(regionIs(memory(), QRect(130, 200, 20, 80), kBackground, 3, "link-after"));
    facade.setMenu(0, disc.project.get());
}
