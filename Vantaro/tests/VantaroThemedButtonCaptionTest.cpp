// A themed menu's button captions in the running program. A button of a menu dressed by a theme shows
// its name as its caption, drawn in the theme's text style above its shape, until the author types a
// text, which replaces the name there: one caption per button, with no editor label drawn over it. The
// menu editor's picture, the simulator's and the built disc's menu (decoded by ffmpeg) show the same
// captions. A text edited on the canvas gets a field wide enough to show it whole. A submenu button
// added to the themed menu lands clear of the theme's buttons, and a double click on it opens the
// submenu with the editor's header naming it. A track dragged from the outline onto a button links that
// button; a button showing a movie keeps its picture after its text field is left with Escape.
#include "ProgramWindowFixture.h"
#include "MenuPictures.h"

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/QAVXNSTextView.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditorDrawings.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "OutlineView/QAVOutlineModule.h"
#include "VEZIProjectHierarchyModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// How many pixels of the region are of the Ember theme's caption colour (a pale cream, 255 238 216):
// its background and embers are orange and red, far bluer-poor, so the cream pixels are the caption's.
int captionPixels(const QImage& picture, const PictureRegion& keep)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (keep(x, y)) {
                const QRgb p = image.pixel(x, y);
                count += qRed(p) > 215 && qGreen(p) > 200 && qBlue(p) > 170;
            }
    return count;
}

class ProgramThemedCaptions : public ProgramWindowFixture {
protected:
    // A new PAL disc whose only menu is dressed in the Ember theme and shown in the editor.
    void emberMenu()
    {
        track = movieTrack(30, true);
        ASSERT_TRUE(isValidOID(track));
        DVDDiskInterface disc(*document->project());
        while (disc.getNumDiskMenus() > 0)
            ASSERT_TRUE(disc.deleteMenu(disc.getDiskMenuID(0)));
        menu = disc.newMenu(~0u);
        programRunUntilIdle();
        editor = openMenuEditor(menu);
        ASSERT_NE(editor, nullptr);
        ASSERT_NO_FATAL_FAILURE(clickTheme(QStringLiteral("Ember")));
        DVDMenuInterface menus(*document->project());
        ASSERT_TRUE(programWaitFor([&] { return menus.getNumMenuDVDButtons(menu) >= 3; })) << "the theme's buttons came";
        disc.setDiskStartupAction(menu);
        programRunUntilIdle();
    }
    std::vector<DVDOID> menuButtons(DVDOID of) const
    {
        DVDMenuInterface menus(*document->project());
        std::vector<DVDOID> all;
        for (uint32_t i = 0; i < menus.getNumMenuDVDButtons(of); ++i)
            all.push_back(menus.getMenuDVDButtonID(of, i));
        return all;
    }
    // The canvas point of a point of the 720 x 576 menu.
    QPoint canvasPoint(QPointF menuPoint) const
    {
        QWidget* canvas = editor->canvasWidget();
        return QPoint(int(menuPoint.x() * canvas->width() / 720.0), int(menuPoint.y() * canvas->height() / 576.0));
    }
    VEZIMenuRendererButton* drawn(DVDOID button) const
    {
        for (const auto& object : editor->menuRenderer()->menuRenderer()->getContents())
            if (object->getOID() == button)
                return object.get();
        return nullptr;
    }

    // The fixture's menu shown in the editor in the Slate theme, its three buttons come, the window active.
    void slateMenuShown()
    {
        editor = openMenuEditor(menu);
        ASSERT_NE(editor, nullptr);
        ASSERT_NO_FATAL_FAILURE(clickTheme(QStringLiteral("Slate")));
        ASSERT_TRUE(programWaitFor([&] { return menuButtons(menu).size() >= 3; })) << "the theme's buttons came";
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        programRunUntilIdle();
    }
    // The screen point of a point of the editor's menu.
    QPoint onCanvas(QPointF menuPoint) const
    {
        QWidget* canvas = editor->canvasWidget();
        const DVDMenuSpecPtr format = DVDMenuInterface(*document->project()).getMenuSpec(menu);
        const double w = format ? format->width() : 720, h = format ? format->height() : 576;
        return canvas->mapToGlobal(QPoint(int(menuPoint.x() * canvas->width() / w), int(menuPoint.y() * canvas->height() / h)));
    }
    // The screen point of the object's line in the project outline, shown.
    QPoint outlineRow(DVDOID oid)
    {
        auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
        VEZIProjectHierarchyModule* hierarchy = outline ? outline->hierarchyModule() : nullptr;
        if (!hierarchy)
            return {};
        NorvExtendedOutlineView* view = hierarchy->outlineView();
        view->expandAll();
        programRunUntilIdle();
        const QModelIndex row = hierarchy->outlineModel()->indexForOID(oid);
        view->scrollTo(row);
        programRunUntilIdle();
        return view->viewport()->mapToGlobal(view->visualRect(row).center());
    }

    DVDOID track = 0, menu = 0;
    VEZIMenuEditorModule* editor = nullptr;
};

} // namespace

TEST_F(ProgramThemedCaptions, ThemedButtonsShowTheirNameOrTextAsCaptionInTheEditorTheSimulatorAndOnTheDisc)
{
    ASSERT_NO_FATAL_FAILURE(emberMenu());
    VEZIProject& project = *document->project();
    DVDButtonInterface buttons(project);
    const std::vector<DVDOID> themed = menuButtons(menu);
    // Each button plays the film; the first keeps a name of its own, the second gets a text, the
    // others keep the names the theme gave them.
    for (const DVDOID button : themed)
        buttons.setButtonTarget(button, track);
    buttons.setButtonName(themed[0], QStringLiteral("Play Movie – Début"));
    buttons.setButtonText(themed[1], QStringLiteral("Kapitel Zwei"));
    programRunUntilIdle();

    EXPECT_EQ(buttons.getButtonTextForRendering(themed[0]).string(), QStringLiteral("Play Movie – Début"));
    EXPECT_EQ(buttons.getButtonTextForRendering(themed[1]).string(), QStringLiteral("Kapitel Zwei"))
        << "the text replaces the name";
    // The caption stands above the shape: the strip of the button's bounds over its shape.
    std::vector<QRectF> captions;
    for (const DVDOID button : themed) {
        const QRectF shape = buttons.getButtonRect(button), bounds = buttons.getButtonBounds(button);
        captions.push_back(QRectF(bounds.left(), bounds.top(), bounds.width(), shape.top() - bounds.top()));
        EXPECT_GT(captions.back().height(), 10) << buttons.getButtonName(button).toStdString() << ": the caption's place";
        // One caption: the editor draws no name label beside the outline.
        VEZIMenuRendererButton* object = drawn(button);
        ASSERT_NE(object, nullptr);
        const Aligner* aligner = editor->menuRenderer()->menuRenderer()->getAlignmentController();
        ASSERT_NE(aligner, nullptr);
        const VEZIMenuObjectOverlay* overlay = aligner->objectOverlay(object);
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->label(), nullptr) << buttons.getButtonName(button).toStdString() << ": no label over the caption";
    }

    // The editor's picture and the build's renderer's still show each caption.
    const QImage canvas = editor->menuRenderer()->menuRenderer()->readFrameBuffer();
    ASSERT_FALSE(canvas.isNull());
    canvas.save(programTestOutputFolder() + QStringLiteral("/themed-captions-editor.png"));
    const std::vector<QImage> stills = exportedStills(menu);
    ASSERT_EQ(stills.size(), 1u) << "no export renderer";
    const QImage still = stills[0];
    ASSERT_EQ(still.size(), QSize(720, 576));
    still.save(programTestOutputFolder() + QStringLiteral("/themed-captions-still.png"));
    for (size_t i = 0; i < captions.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_GT(captionPixels(canvas, inside(captions[i], canvas.width() / 720.0, canvas.height() / 576.0)), 20)
            << "the editor draws the caption";
        EXPECT_GT(captionPixels(still, inside(captions[i])), 30) << "the renderer's still holds the caption";
    }

    // The simulator shows the same captions (the first button, selected, under its highlight).
    const QImage simulated = simulatedMenu();
    ASSERT_FALSE(simulated.isNull()) << "the simulator showed no menu";
    simulated.save(programTestOutputFolder() + QStringLiteral("/themed-captions-simulator.png"));
    {
        const double sx = simulated.width() / 720.0, sy = simulated.height() / 576.0;
        const QImage expected = still.scaled(simulated.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (size_t i = 0; i < captions.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_GT(captionPixels(simulated, inside(captions[i], sx, sy)), 10) << "the simulator draws the caption";
            if (i == 0)
                continue;
            EXPECT_LT(meanDifference(simulated, expected, inside(captions[i], sx, sy)), 12.0);
            EXPECT_GT(lumaCorrelation(simulated, expected, inside(captions[i], sx, sy)), 0.7);
        }
    }

    // Disc > Build…: the menu's picture on the disc has the still's captions.
    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_NO_FATAL_FAILURE(build(target));
    const std::vector<QImage> decoded = decodedMenus(target);
    ASSERT_FALSE(decoded.empty()) << "ffmpeg decoded no menu picture";
    const QImage shown = decoded.front();
    ASSERT_EQ(shown.size(), QSize(720, 576));
    shown.save(programTestOutputFolder() + QStringLiteral("/themed-captions-disc.png"));
    for (size_t i = 0; i < captions.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_GT(captionPixels(shown, inside(captions[i])), 30) << "the disc holds the caption";
        EXPECT_LT(meanDifference(shown, still, inside(captions[i])), 20.0);
        EXPECT_GT(lumaCorrelation(shown, still, inside(captions[i])), 0.9) << "the disc's caption is the still's";
    }
}

// A caption edited on the canvas: the field shows the text whole, from its first letter, while it
// is typed; a button that shows its name starts the field with the name.
TEST_F(ProgramThemedCaptions, ACaptionIsEditedInAFieldThatShowsItWhole)
{
    ASSERT_NO_FATAL_FAILURE(emberMenu());
    DVDButtonInterface buttons(*document->project());
    const std::vector<DVDOID> themed = menuButtons(menu);
    buttons.setButtonText(themed[0], QStringLiteral("Trois Ζωή ñ"));
    programRunUntilIdle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    const auto editInPlace = [&](DVDOID button) -> QTextEdit* {
        VEZIMenuRendererButton* object = drawn(button);
        if (!object)
            return nullptr;
        object->beginTextEditSessionWithSelection(false);
        programRunUntilIdle();
        programWaitFor([&] { return editor->menuRenderer()->menuRenderer()->currentEditor() != nullptr; }, 5000);
        return qobject_cast<QTextEdit*>(editor->menuRenderer()->menuRenderer()->currentEditor());
    };
    const auto showsWhole = [](QTextEdit* field) {
        return field->horizontalScrollBar()->value() == 0 &&
               field->viewport()->width() >= std::ceil(field->document()->idealWidth()) + field->cursorWidth();
    };
    QTextEdit* field = editInPlace(themed[0]);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Trois Ζωή ñ"));
    EXPECT_TRUE(showsWhole(field)) << "field " << field->viewport()->width() << " for text " << field->document()->idealWidth()
                                   << ", scrolled by " << field->horizontalScrollBar()->value();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral(" Wow"));
    programRunUntilIdle();
    EXPECT_EQ(buttons.getButtonText(themed[0]).string(), QStringLiteral("Trois Ζωή ñ Wow"));
    EXPECT_TRUE(showsWhole(field)) << "field " << field->viewport()->width() << " for text " << field->document()->idealWidth()
                                   << ", scrolled by " << field->horizontalScrollBar()->value();
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    programRunUntilIdle();
    EXPECT_EQ(editor->menuRenderer()->menuRenderer()->currentEditor(), nullptr);

    // The second button shows its name: the field starts with it; leaving it unchanged gives no text.
    const QString name = buttons.getButtonName(themed[1]);
    field = editInPlace(themed[1]);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), name);
    EXPECT_TRUE(showsWhole(field));
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    programRunUntilIdle();
    EXPECT_TRUE(buttons.getButtonText(themed[1]).isEmpty());
    EXPECT_EQ(buttons.getButtonTextForRendering(themed[1]).string(), name);
}

// Project > Add to Selected Menu > Submenu with Button, three times, on the Ember menu: each new button
// (shape and caption) lands where it covers none of the theme's buttons. A double click on one opens its submenu
// in the editor, and the header's menu pop-up names the submenu.
TEST_F(ProgramThemedCaptions, SubmenuButtonsLandClearOfTheThemesButtonsAndOpenTheirMenuNamedInTheHeader)
{
    ASSERT_NO_FATAL_FAILURE(emberMenu());
    DVDButtonInterface buttons(*document->project());
    DVDMenuInterface menus(*document->project());
    QAction* add = nullptr;
    for (QAction* item : delegate->allMenuItems())
        if (NorvActionName(item) == QLatin1String("addSubmenuWithMenuButton:"))
            add = item;
    ASSERT_NE(add, nullptr);
    const size_t themed = menuButtons(menu).size();
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(clickInOutline(menu, false));
        programRunUntilIdle();
        add->trigger();
        ASSERT_TRUE(programWaitFor([&] { return menuButtons(menu).size() == themed + i + 1; })) << "new button " << i + 1;
        programRunUntilIdle();
    }
    // (The new ones cascade from one another, each shown apart from the one before by the cascade's step.)
    const std::vector<DVDOID> all = menuButtons(menu);
    const auto text = [](const QRectF& r) {
        return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    for (size_t i = themed; i < all.size(); ++i) {
        const QRectF at = buttons.getButtonBounds(all[i]);
        EXPECT_GT(at.height(), buttons.getButtonRect(all[i]).height()) << "the new button's caption is in its bounds";
        for (size_t j = 0; j < themed; ++j)
            EXPECT_FALSE(at.intersects(buttons.getButtonBounds(all[j])))
                << "new button " << i - themed + 1 << " " << text(at) << " covers the theme's button " << j + 1 << " "
                << text(buttons.getButtonBounds(all[j]));
    }

    // The menu opened from the outline, as the author opens it; a double click on the last new
    // button opens its submenu.
    const DVDOID button = all.back(), submenu = buttons.getButtonTarget(button);
    ASSERT_EQ(MethodsFromInterfaceLayer(*document->project()).getClassID(submenu), eDVDMenu_CLASSID);
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
    // The inspector open beside it, as the author works.
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    if (!inspector.isVisible())
        inspector.toggleWindow();
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
    editor = dynamic_cast<VEZIMenuEditorModule*>(workspace->moduleWithClass(VEZIMenuEditorModuleClassName));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return editor->currentMenu() == menu && editor->canvasWidget()->isVisible(); }));
    EXPECT_EQ(editor->menuSelector()->currentText(), menus.getPropertyName(menu));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    programRunUntilIdle();
    const QPoint spot = canvasPoint(buttons.getButtonRect(button).center());
    QWidget* canvas = editor->canvasWidget();
    // Through the window system where xdotool is installed, as the author's mouse gives it.
    const QPoint global = canvas->mapToGlobal(spot);
    if (!programXdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "--repeat", "2",
                         "--delay", "80", "1"},
                        ProgramXdotoolWait::Serving)) {
        QTest::mouseClick(canvas, Qt::LeftButton, {}, spot);
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, spot);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, spot);
    }
    ASSERT_TRUE(programWaitFor([&] { return editor->currentMenu() == submenu; })) << "the submenu opened";
    programRunUntilIdle();
    EXPECT_EQ(editor->menuSelector()->currentText(), menus.getPropertyName(submenu)) << "the header names the submenu";
    EXPECT_EQ(editor->menuSelector()->currentData().toULongLong(), submenu);
    inspector.toggleWindow();
    programRunUntilIdle();
}

// Tracks dragged from the project outline onto the buttons of a themed menu with the mouse, through the
// window system's own drag: each drop links and names the button it lands on, and no other.
TEST_F(ProgramThemedCaptions, ATrackDroppedFromTheOutlineLinksTheButtonItLandsOn)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDTrackInterface tracks(project);
    DVDButtonInterface buttons(project);
    MethodsFromInterfaceLayer ui(project);
    while (disc.getNumDiskMenus() > 0)
        ASSERT_TRUE(disc.deleteMenu(disc.getDiskMenuID(0)));
    menu = disc.newMenu(~0u);
    while (tracks.getNumDiskTracks() < 3) {
        const DVDOID made = tracks.createTrack();
        ASSERT_TRUE(isValidOID(made));
        tracks.createEmptyStreamsForTrack(made);
        tracks.addCreatedTrack(made, ~0u);
    }
    programRunUntilIdle();
    ASSERT_NO_FATAL_FAILURE(slateMenuShown());
    const std::vector<DVDOID> themed = menuButtons(menu);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "track " << i + 1 << " onto button " << i + 1);
        const DVDOID dragged = tracks.getDiskTrackID(i);
        ASSERT_TRUE(programXdotoolDrag(outlineRow(dragged), {onCanvas(buttons.getButtonRect(themed[i]).center())}, 12, 0.03));
        ASSERT_TRUE(programWaitFor([&] { return buttons.getButtonTarget(themed[i]) != 0; }));
        programRunUntilIdle();
        for (uint32_t j = 0; j < themed.size(); ++j) {
            const uint64_t target = buttons.getButtonTarget(themed[j]);
            if (j <= i) {
                EXPECT_TRUE(target == tracks.getDiskTrackID(j) || target == tracks.getTrackMarkerID(tracks.getDiskTrackID(j), 0))
                    << "button " << j + 1 << " leads to track " << j + 1;
                EXPECT_EQ(buttons.getButtonName(themed[j]), ui.getPropertyName(tracks.getDiskTrackID(j))) << "button " << j + 1;
            } else {
                EXPECT_EQ(target, 0u) << "button " << j + 1 << " is left alone";
            }
        }
    }
}

// A themed button showing a track's movie keeps its panel and picture on the canvas after its text
// field, opened by a click, is left with Escape and another button is added: Escape closes the field
// (a field left open stood over the button, whose picture it had taken down).
TEST_F(ProgramThemedCaptions, AButtonShowingAMovieKeepsItsPictureAfterItsTextFieldIsLeftWithEscape)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    track = movieTrack(60, true);
    ASSERT_TRUE(isValidOID(track));
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDButtonInterface buttons(project);
    while (disc.getNumDiskMenus() > 0)
        ASSERT_TRUE(disc.deleteMenu(disc.getDiskMenuID(0)));
    menu = disc.newMenu(~0u);
    programRunUntilIdle();
    ASSERT_NO_FATAL_FAILURE(slateMenuShown());
    const DVDOID button = menuButtons(menu).front();
    const QPoint centre = onCanvas(buttons.getButtonRect(button).center());
    ASSERT_TRUE(programXdotoolDrag(outlineRow(track), {centre}, 12, 0.03));
    ASSERT_TRUE(programWaitFor(
        [&] { return buttons.getButtonTarget(button) != 0 && isValidOID(buttons.getButtonContentAsset(button)); }));
    ASSERT_TRUE(isValidOID(buttons.getButtonShapeAsset(button)));
    buttons.setButtonText(button, QStringLiteral("Movie One"));
    QWidget* canvas = editor->canvasWidget();
    const QRectF shape = buttons.getButtonRect(button);
    const QRect area(canvas->mapFromGlobal(onCanvas(shape.topLeft())), canvas->mapFromGlobal(onCanvas(shape.bottomRight())));
    ASSERT_TRUE(programWaitForStillPicture(canvas, area)) << "the button with its movie and text is drawn";
    const QImage before = canvas->grab(area).toImage();

    // The first click selects the button, the next one (well apart from it) opens its text field.
    VEZIMenuRenderer* renderer = editor->menuRenderer()->menuRenderer();
    // The user's pause after the first click keeps the next from being a double click.
    ASSERT_TRUE(programXdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1", "sleep",
                                QString::number((QApplication::doubleClickInterval() + 100) / 1000.0)}));
    programRunUntilIdle();
    if (!renderer->currentEditor())
        ASSERT_TRUE(programXdotool({"click", "1"}));
    ASSERT_TRUE(programWaitFor([&] { return renderer->currentEditor() != nullptr; })) << "the text field opened";
    programRunUntilIdle();
    ASSERT_TRUE(programXdotool({"key", "Escape"}));
    EXPECT_TRUE(programWaitFor([&] { return renderer->currentEditor() == nullptr; })) << "Escape closed the text field";
    EXPECT_EQ(buttons.getButtonText(button).string(), QStringLiteral("Movie One"));

    QAction* add = nullptr;
    for (QAction* item : delegate->allMenuItems())
        if (NorvActionName(item) == QLatin1String("addSlideshowWithMenuButton:"))
            add = item;
    ASSERT_NE(add, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickInOutline(menu, false));
    add->trigger();
    ASSERT_TRUE(programWaitFor([&] { return menuButtons(menu).size() >= 4; }));
    ASSERT_TRUE(programWaitForStillPicture(canvas, area)) << "the menu with its new button is drawn";
    const QImage after = canvas->grab(area).toImage();
    EXPECT_LT(meanDifference(before, after, [](int, int) { return true; }), 12) << "the button is drawn as it was";
    EXPECT_EQ(renderer->currentEditor(), nullptr);
}
