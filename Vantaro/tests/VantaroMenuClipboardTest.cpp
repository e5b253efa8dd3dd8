// The menu and subtitle editors' clipboard, context menu and theme sheet in the program's own window:
// Ctrl+C copies two buttons of one menu and Ctrl+V pastes them into another beside its selection;
// copied text objects reach other programs (xclip) as text; the canvas's context menu is shown (a
// picture goes to the test output folder) and saves a theme through its sheet; the copied buttons
// paste onto a subtitle clip, whose marker becomes a button-highlight marker (the canvas, which fills
// its editor, is kept as a picture); Ctrl+Shift+A assigns their navigation; a click on the theme in the palette applies it to an
// empty menu. Ctrl+Z undoes each.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIDocumentCommands.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "Palettes/VEZIThemeCreatorController.h"
#include "Palettes/VEZIThemePaletteController.h"
#include "Runtime/UserDefaults.h"
#include "SubtitleEditor/VEZISubtitleEditorModule.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "Utilities/VEZIPasteboard.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ProgramMenuClipboardTest : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    VEZIMenuEditorModule* openMenu(DVDOID menu)
    {
        // As a double click in the outline does: the editor's tab comes to the front.
        auto* editor = dynamic_cast<VEZIMenuEditorModule*>(VEZIDocumentCommands(*document, workspace).editOID(menu));
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return nullptr;
        EXPECT_TRUE(programWaitFor([&] { return editor->canvasWidget()->isVisible() && editor->currentMenu() == menu; }));
        editor->canvasWidget()->setFocus(Qt::MouseFocusReason);
        programRunUntilIdle();
        return editor;
    }
    void select(const std::vector<DVDOID>& selected, const std::vector<DVDOID>& others)
    {
        MethodsFromInterfaceLayer ui(*document->project());
        for (DVDOID oid : others)
            ui.setSelected(oid, false);
        for (DVDOID oid : selected)
            ui.setSelected(oid, true);
        programRunUntilIdle();
    }
    // A key with Ctrl on the focus widget of the window: the Edit menu's shortcut takes it.
    void ctrl(QWidget* target, Qt::Key key)
    {
        target->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(target, key, Qt::ControlModifier);
        programRunUntilIdle();
    }
    QString run(const QString& program, const QStringList& arguments)
    {
        // The loop runs meanwhile: this program answers for the clipboard it owns.
        QProcess p;
        p.start(program, arguments);
        EXPECT_TRUE(programWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) << program.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

};

} // namespace

TEST_F(ProgramMenuClipboardTest, ButtonsTravelBetweenMenusAndOntoASubtitleClipAndAThemeIsSavedFromTheContextMenu)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    const DVDOID first = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    const DVDOID second = menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(first) && isValidOID(second));
    const DVDOID a = menus.newMenuButton(first, -1);
    const DVDOID b = menus.newMenuButton(first, -1);
    const DVDOID target = menus.newMenuButton(second, -1);
    buttons.setButtonRect(a, QRectF(100, 60, 120, 40));
    buttons.setButtonRect(b, QRectF(250, 90, 120, 40));
    buttons.setButtonRect(target, QRectF(400, 300, 60, 40));
    programRunUntilIdle();

    // Ctrl+C on the first menu's canvas copies its two selected buttons.
    VEZIMenuEditorModule* editor = openMenu(first);
    ASSERT_NE(editor, nullptr);
    select({a, b}, {});
    ctrl(editor->canvasWidget(), Qt::Key_C);
    ASSERT_TRUE(VEZIPasteboard::generalPasteboard().hasCopy()) << "Ctrl+C reached the menu editor";
    EXPECT_EQ(VEZIPasteboard::generalPasteboard().dataTypeBitMask(), 0x40000000000ull);
    EXPECT_EQ(VEZIPasteboard::generalPasteboard().referenceOrigin(), QPointF(100, 60));

    // Ctrl+V on the second menu, its button selected: the copies land at its origin − (100, 60) + (10, 10).
    editor = openMenu(second);
    ASSERT_NE(editor, nullptr);
    select({target}, {});
    ctrl(editor->canvasWidget(), Qt::Key_V);
    ASSERT_EQ(menus.getNumMenuButtons(second), 3u) << "Ctrl+V pasted both buttons";
    const QPointF offset = QPointF(400, 300) - QPointF(100, 60) + QPointF(10, 10);
    EXPECT_EQ(buttons.getButtonRect(menus.getMenuButtonID(second, 1)).topLeft(), QPointF(100, 60) + offset);
    EXPECT_EQ(buttons.getButtonRect(menus.getMenuButtonID(second, 2)).topLeft(), QPointF(250, 90) + offset);
    ctrl(editor->canvasWidget(), Qt::Key_Z);
    EXPECT_EQ(menus.getNumMenuButtons(second), 1u) << "Ctrl+Z took the pasted buttons away";
    EXPECT_TRUE(MethodsFromInterfaceLayer(project).isSelected(target)) << "and selected what was selected";

    // The context menu on empty space of the canvas: a picture of it, then "Save Theme…".
    select({}, {target});
    QWidget* canvas = editor->canvasWidget();
    const QPoint empty(canvas->width() - 5, canvas->height() - 5);
    bool shown = false;
    // Answered from the menu's own loop, which the event below runs.
    QTimer::singleShot(0, qApp, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        shown = true;
        popup->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-menu-context-menu.png"));
        for (QAction* item : popup->actions())
            if (item->property("titleKey").toString() == QLatin1String("CreateTemplate"))
                popup->setActiveAction(item);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QContextMenuEvent right(QContextMenuEvent::Mouse, empty, canvas->mapToGlobal(empty));
    QApplication::sendEvent(canvas, &right);
    ASSERT_TRUE(shown) << "the context menu came up";
    ASSERT_TRUE(programWaitFor([&] { return editor->creatorSheet() && editor->creatorSheet()->isVisible(); }))
        << "Save Theme opened its sheet";
    VEZIThemeCreatorController* sheet = editor->creatorSheet();
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Evening"));
    sheet->sharedCheckBox()->setChecked(true);
    sheet->accept();
    programRunUntilIdle();
    QStringList bundles;
    for (QDirIterator it(home.path(), {"*.qavtemplate"}, QDir::Dirs, QDirIterator::Subdirectories); it.hasNext();)
        bundles << it.next();
    ASSERT_EQ(bundles.size(), 1);
    EXPECT_TRUE(bundles.front().endsWith("/Evening.qavtemplate"));
    EXPECT_TRUE(panels->alerts.empty()) << "a shared theme never asks to save the project";
    EXPECT_TRUE(VEZIThemePaletteController::sharedThemePaletteController().themeNames().contains("Evening"));
    QDirIterator description(bundles.front(), {"Description.plist"}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(description.hasNext());
    const QString xml = run("plistutil", {"-i", description.next(), "-f", "xml"});
    EXPECT_TRUE(xml.contains("<dict>")) << "plistutil reads the description";

    // Two text objects copied: other programs read their texts joined by a line break.
    const DVDOID t1 = menus.newMenuTextObject(second, -1);
    const DVDOID t2 = menus.newMenuTextObject(second, -1);
    buttons.setButtonRect(t1, QRectF(50, 400, 200, 40));
    buttons.setButtonRect(t2, QRectF(50, 460, 200, 40));
    buttons.setButtonText(t1, DVDStyledText(QStringLiteral("Play all")));
    buttons.setButtonText(t2, DVDStyledText(QStringLiteral("Chapters")));
    select({t1, t2}, {target});
    ctrl(canvas, Qt::Key_C);
    if (!QStandardPaths::findExecutable("xclip").isEmpty()) {
        EXPECT_EQ(run("xclip", {"-o", "-selection", "clipboard", "-t", "text/plain"}), QString("Play all\nChapters"));
        EXPECT_TRUE(run("xclip", {"-o", "-selection", "clipboard", "-t", "text/rtf"}).startsWith("{\\rtf1"));
    }

    // The buttons again, pasted onto a subtitle clip whose marker is a plain cell: the marker becomes
    // a button-highlight marker and the buttons are its own; Ctrl+Z takes it all back.
    editor = openMenu(first);
    select({a, b}, {});
    ctrl(editor->canvasWidget(), Qt::Key_C);
    DVDTrackInterface tracks(project);
    const DVDOID track = tracks.getDiskTrackID(0);
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    DVDOID subtitles = tracks.getTrackSubtitleStreamID(track, 0);
    if (!isValidOID(subtitles))
        subtitles = tracks.newTrackSubtitleStream(track);
    const uint64_t second27 = tracks.getDVDTimePerSecond();
    const DVDOID clip = DVDStreamInterface(project).newStreamClipAt(subtitles, 0, 4 * second27, 2 * second27);
    ASSERT_TRUE(isValidOID(clip));
    programRunUntilIdle();
    auto* subtitleEditor = dynamic_cast<VEZISubtitleEditorModule*>(VEZIDocumentCommands(*document, workspace).editOID(clip));
    ASSERT_NE(subtitleEditor, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return subtitleEditor->canvasWidget()->isVisible(); }));
    EXPECT_EQ(subtitleEditor->subtitleClip(), clip);
    const uint32_t markersBefore = tracks.getNumTrackMarkers(track);
    QWidget* subtitleCanvas = subtitleEditor->canvasWidget();
    ASSERT_TRUE(programWaitFor([&] { return subtitleCanvas->width() > 300; }))
        << "the canvas fills the editor: " << subtitleCanvas->width() << "x" << subtitleCanvas->height();
    ctrl(subtitleEditor->canvasWidget(), Qt::Key_V);
    DVDMarkerInterface markers(project);
    const DVDOID marker = DVDClipInterface(project).getClipParentMarker(clip);
    ASSERT_TRUE(markers.isMarkerButtonHighlight(marker)) << "Ctrl+V reached the subtitle editor";
    EXPECT_EQ(markers.getNumMarkerButtons(marker), 2u);
    EXPECT_GT(tracks.getNumTrackMarkers(track), markersBefore);
    window->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-subtitle-editor-pasted.png"));
    subtitleCanvas->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-subtitle-canvas-pasted.png"));

    ctrl(subtitleEditor->canvasWidget(), Qt::Key_Z);
    EXPECT_EQ(tracks.getNumTrackMarkers(track), markersBefore) << "Ctrl+Z took the markers and buttons away";

    // Pasted again, Ctrl+Shift+A on the canvas assigns the buttons' navigation.
    ctrl(subtitleEditor->canvasWidget(), Qt::Key_V);
    const DVDOID highlight = DVDClipInterface(project).getClipParentMarker(clip);
    ASSERT_EQ(markers.getNumMarkerButtons(highlight), 2u);
    const DVDOID firstCopy = markers.getMarkerButtonID(highlight, 0), secondCopy = markers.getMarkerButtonID(highlight, 1);
    for (DVDOID button : {firstCopy, secondCopy}) {
        buttons.setButtonLeft(button, 0);
        buttons.setButtonRight(button, 0);
    }
    ASSERT_FALSE(isValidOID(buttons.getButtonRight(firstCopy)));
    subtitleCanvas->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(subtitleCanvas, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    programRunUntilIdle();
    // The two buttons sit side by side: each leads to the other.
    EXPECT_EQ(buttons.getButtonRight(firstCopy), secondCopy) << "Ctrl+Shift+A reached the subtitle editor";
    EXPECT_EQ(buttons.getButtonLeft(secondCopy), firstCopy);

    // The theme saved above, clicked in the palette (Window > Themes), dresses an empty menu with its
    // buttons; one Ctrl+Z takes them off again.
    const DVDOID bare = menus.newMenu(~0u);
    programRunUntilIdle();
    VEZIMenuEditorModule* bareEditor = openMenu(bare);
    ASSERT_NE(bareEditor, nullptr);
    ASSERT_EQ(menus.getNumMenuDVDButtons(bare), 0u);
    QAction* paletteItem = nullptr;
    for (QAction* item : delegate->menuWithTag(kWindowMenuTag)->actions())
        if (item->text() == QLatin1String("Themes"))
            paletteItem = item;
    ASSERT_NE(paletteItem, nullptr) << "Window > Themes";
    // The palette, which carried the save sheet, still shows: the item puts it away, and brings it back.
    VEZIThemePaletteController& palette = VEZIThemePaletteController::sharedThemePaletteController();
    ASSERT_TRUE(palette.isWindowShown());
    paletteItem->trigger();
    ASSERT_TRUE(programWaitFor([&] { return !palette.window()->isVisible(); })) << "Window > Themes puts it away";
    paletteItem->trigger();
    ASSERT_TRUE(programWaitFor([&] { return palette.window()->isVisible(); }));
    QListWidget* themes = palette.themeList();
    const QList<QListWidgetItem*> evening = themes->findItems(QStringLiteral("Evening"), Qt::MatchExactly);
    ASSERT_EQ(evening.size(), 1);
    QTest::mouseClick(themes->viewport(), Qt::LeftButton, {}, themes->visualItemRect(evening.front()).center());
    EXPECT_TRUE(programWaitFor([&] { return menus.getNumMenuDVDButtons(bare) > 0; })) << "the theme's buttons came";
    programRunUntilIdle();
    palette.window()->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-theme-palette.png"));
    window->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-theme-applied.png"));
    // The author goes back to the project window to undo.
    window->activateWindow();
    ASSERT_TRUE(programWaitFor([&] { return window->isActiveWindow(); }));
    ctrl(bareEditor->canvasWidget(), Qt::Key_Z);
    EXPECT_EQ(menus.getNumMenuDVDButtons(bare), 0u) << "one Ctrl+Z took the theme off";

    // A text style saved from a large text object, clicked on the Styles tab, restyles the selected
    // small one.
    const DVDOID large = menus.newMenuTextObject(bare, -1), small = menus.newMenuTextObject(bare, -1);
    buttons.setButtonRect(large, QRectF(50, 300, 400, 60));
    buttons.setButtonRect(small, QRectF(50, 400, 400, 60));
    buttons.setButtonText(large, DVDStyledText(QStringLiteral("Large"), {{kDVDFontAttribute, QFont("DejaVu Sans", 44)}}));
    buttons.setButtonText(small, DVDStyledText(QStringLiteral("Small"), {{kDVDFontAttribute, QFont("DejaVu Sans", 20)}}));
    const auto pointSize = [&](DVDOID text) {
        return buttons.getButtonText(text).attributesAt(0).value(kDVDFontAttribute).value<QFont>().pointSizeF();
    };
    select({large}, {small});
    bareEditor->createQAVStyle(102);
    ASSERT_TRUE(programWaitFor([&] { return bareEditor->creatorSheet() && bareEditor->creatorSheet()->isVisible(); }));
    bareEditor->creatorSheet()->nameField()->setText(QStringLiteral("Headline"));
    bareEditor->creatorSheet()->sharedCheckBox()->setChecked(true);
    bareEditor->creatorSheet()->accept();
    programRunUntilIdle();
    palette.tabs()->setCurrentIndex(1);
    QListWidget* styles = palette.styleList();
    const QList<QListWidgetItem*> headline = styles->findItems(QStringLiteral("Headline"), Qt::MatchExactly);
    ASSERT_EQ(headline.size(), 1) << "the saved style is listed";
    select({small}, {large});
    ASSERT_EQ(pointSize(small), 20.0);
    QTest::mouseClick(styles->viewport(), Qt::LeftButton, {}, styles->visualItemRect(headline.front()).center());
    EXPECT_TRUE(programWaitFor([&] { return pointSize(small) == 44.0; })) << "the selected text object took the style";
    EXPECT_EQ(pointSize(large), 44.0);
    palette.window()->hide();
}
