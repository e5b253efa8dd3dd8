// The menu editor's canvas commands and context menu, its overlay window, its clipboard, its themes
// and styles, its new objects, the highlight of a drag's target and the drop palette, driven through the editor of a project
// document's workspace.
#include "../WorkspaceTestSupport.h"
#include "../MovieTestSupport.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "VEZIProjectBinModule.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include "MenuEditorTestSupport.h"

#include "CoreUtils/DVDRTFReader.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "Application/VEZIAppDelegate.h"
#include "MenuEditor/VEZIDropTargetManager.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "MenuEditor/VEZIOverlayWindow.h"
#include "Palettes/VEZIThemeCreatorController.h"
#include "Palettes/VEZIThemePaletteController.h"
#include "Runtime/UserDefaults.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "Utilities/VEZIColorWell.h"
#include "Utilities/VEZIPasteboard.h"
#include "Utilities/VEZIRTFWriter.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QFontDialog>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTextEdit>
#include <QUrl>

#include <tuple>

namespace {

class MenuEditorCommandsTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        VEZIMenuEditorModule::registerModuleClass();
        VEZIProjectWorkspaceModule::setModuleClassDictionary(QVariantMap{
            {VEZIMenuEditorModuleClassName, QVariantMap{{"Tag", 5}, {"Quadrant", "BottomLeftQuadrant"}}}});
        project = document->project();
        DVDMenuInterface menus(*project);
        menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
        ASSERT_TRUE(isValidOID(menu));
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        editor = nullptr;
        WorkspaceFixture::TearDown();
    }
    void openEditor()
    {
        makeWorkspace(fourTabWorkspace());
        editor = dynamic_cast<VEZIMenuEditorModule*>(workspace->editorForID(menu, eDVDMenu_CLASSID, true));
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->canvasView(), nullptr);
        Platform::EndOfTurnQueue::instance().drain();
    }
    DVDOID addObject(const char* kind, QRectF rect, const QString& text = QString())
    {
        DVDMenuInterface menus(*project);
        DVDButtonInterface buttons(*project);
        const QByteArray k(kind);
        const DVDOID oid = k == "button"     ? menus.newMenuButton(menu, -1)
                           : k == "dropzone" ? menus.newMenuDropZone(menu, -1)
                                             : menus.newMenuTextObject(menu, -1);
        EXPECT_TRUE(isValidOID(oid)) << kind;
        buttons.setButtonRect(oid, rect);
        if (!text.isEmpty())
            buttons.setButtonText(oid, DVDStyledText(text, {{kDVDFontAttribute, QFont("Helvetica", 20)}}));
        return oid;
    }
    void select(std::initializer_list<DVDOID> oids)
    {
        MethodsFromInterfaceLayer ui(*project);
        DVDMenuInterface menus(*project);
        for (uint32_t i = 0; i < menus.getNumMenuButtons(menu); ++i)
            ui.setSelected(menus.getMenuButtonID(menu, i), false);
        for (DVDOID oid : oids)
            ui.setSelected(oid, true);
        Platform::EndOfTurnQueue::instance().drain();
    }
    // The view point that shows a menu point (the inverse of menuPointFromViewPoint).
    QPointF viewPointOf(QPointF menuPoint) const
    {
        VEZIMenuEditorView* view = editor->canvasView();
        const QAVViewingTransform* t = view->viewViewingTransform();
        if (!t || view->width() <= 0 || view->height() <= 0 || t->bounds().size.width <= 0 || t->bounds().size.height <= 0)
            return menuPoint;
        const QAVRect b = t->bounds();
        return QPointF((menuPoint.x() - b.origin.x) * view->width() / b.size.width,
                       (menuPoint.y() - b.origin.y) * view->height() / b.size.height);
    }
    static QStringList titleKeys(const QMenu& menu)
    {
        QStringList keys;
        for (QAction* item : menu.actions())
            keys << (item->isSeparator() ? QStringLiteral("-") : item->property("titleKey").toString());
        return keys;
    }
    static QAction* itemWithKey(const QMenu& menu, const QString& key)
    {
        for (QAction* item : menu.findChildren<QAction*>())
            if (item->property("titleKey").toString() == key)
                return item;
        return nullptr;
    }
    std::vector<DVDOID> selectedObjects() const { return DVDMenuInterface(*project).getListOfSelectedMenuButtons(menu); }
    QRectF rectOf(DVDOID oid) const { return DVDButtonInterface(*project).getButtonRect(oid); }

    VEZIProject* project = nullptr;
    DVDOID menu = 0;
    VEZIMenuEditorModule* editor = nullptr;
};

} // namespace

// The shared font and colour panels follow the canvas: when it takes the keyboard the font panel shows
// the key object's font (the menu's default text-object font without one), and the panels' choices
// go to the text of the selected objects, until another receiver (an inspector pane) takes them.
TEST_F(MenuEditorCommandsTest, TheFontAndColourPanelsFollowTheCanvasAndItsSelection)
{
    VEZIUserPreferences().setMenuTextDefaultFont(VEZIFont{QStringLiteral("DejaVu Serif"), 31});
    const DVDOID text = addObject("text", QRectF(400, 300, 150, 40), "Hello");
    openEditor();
    VEZIMenuEditorView* view = editor->canvasView();
    QFontDialog* fonts = VEZIColorWell::sharedFontPanel(view->window());
    QColorDialog* colors = VEZIColorWell::sharedColorPanel();
    const auto focusCanvas = [&] {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(view, &in);
    };
    const auto textAttribute = [&](const QString& key) {
        return DVDButtonInterface(*project).getButtonText(text).attributesAt(0).value(key);
    };

    select({});
    focusCanvas();
    EXPECT_DOUBLE_EQ(fonts->currentFont().pointSizeF(), 31) << "no key object: the menu's default font";
    view->menuForEvent(viewPointOf(QPointF(470, 320)));
    ASSERT_EQ(editor->menuRenderer()->keyButtonOID(), text);
    focusCanvas();
    EXPECT_DOUBLE_EQ(fonts->currentFont().pointSizeF(), 20) << "the key object's font";
    EXPECT_EQ(textAttribute(kDVDFontAttribute).value<QFont>().pointSizeF(), 20) << "showing a font chooses nothing";

    fonts->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 26));
    EXPECT_EQ(textAttribute(kDVDFontAttribute).value<QFont>().pointSizeF(), 26);
    colors->setCurrentColor(QColor(200, 20, 40));
    EXPECT_EQ(textAttribute(kDVDForegroundColorAttribute).value<QColor>(), QColor(200, 20, 40));

    QObject pane;
    VEZIColorWell::takeSharedPanels(&pane);
    fonts->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 40));
    colors->setCurrentColor(QColor(10, 200, 40));
    EXPECT_EQ(textAttribute(kDVDFontAttribute).value<QFont>().pointSizeF(), 26) << "the panels serve another receiver now";
    EXPECT_EQ(textAttribute(kDVDForegroundColorAttribute).value<QColor>(), QColor(200, 20, 40));
}

TEST_F(MenuEditorCommandsTest, TheContextMenuFitsWhatTheRightClickHit)
{
    const DVDOID a = addObject("button", QRectF(100, 100, 120, 40));
    const DVDOID b = addObject("button", QRectF(300, 100, 120, 40));
    const DVDOID zone = addObject("dropzone", QRectF(100, 300, 200, 100));
    const DVDOID text = addObject("text", QRectF(400, 300, 150, 40), "Hello");
    openEditor();
    VEZIMenuEditorView* view = editor->canvasView();
    QAVMenuRenderer* renderer = editor->menuRenderer();

    // An unselected button: it replaces the selection and becomes the key object.
    select({b});
    std::unique_ptr<QMenu> menuA = view->menuForEvent(viewPointOf(QPointF(160, 120)));
    EXPECT_EQ(selectedObjects(), std::vector<DVDOID>{a});
    EXPECT_EQ(renderer->keyButtonOID(), a);
    EXPECT_EQ(titleKeys(*menuA),
              (QStringList{"JumpAction", "-", "CreateButtonStyle", "CreateTemplate", "CreateLayoutStyle", "-", "SendToBack",
                           "SendBackward", "SendForward", "BringToFront", "-", "alignSubmenu", "distributeSubmenu",
                           "makeButtonsSameSize", "-",
                           "ConvertButtonToDropZone", "SetAsDefaultButtonStyle", "-", "SimulateMenuTitle"}));
    ASSERT_NE(itemWithKey(*menuA, "JumpAction"), nullptr);
    EXPECT_NE(itemWithKey(*menuA, "JumpAction")->menu(), nullptr) << "a button's jump target is chosen in a submenu";
    // The alignment codes: the vertical-centres title aligns horizontal centres and the other way round.
    for (const auto& [key, tag] : std::vector<std::pair<QString, int>>{{"alignButtonsLeft", 1}, {"centerButtonsVert", 16},
                                                                      {"alignButtonsRight", 4}, {"alignButtonsTop", 32},
                                                                      {"centerButtonsHoriz", 2}, {"alignButtonsBottom", 8}}) {
        QAction* item = itemWithKey(*menuA, key);
        ASSERT_NE(item, nullptr) << key.toStdString();
        EXPECT_EQ(item->property("tag").toInt(), tag) << key.toStdString();
        EXPECT_EQ(NorvActionName(item), "changeAlignment:");
    }
    EXPECT_EQ(itemWithKey(*menuA, "ConvertButtonToDropZone")->property("representedObject").toULongLong(), a);
    EXPECT_EQ(itemWithKey(*menuA, "SimulateMenuTitle")->property("representedObject").toULongLong(), a);
    // What the author sees: the menu with its titles, saved beside the other screenshots of the run.
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(shots);
    menuA->popup(view->mapToGlobal(viewPointOf(QPointF(160, 120)).toPoint()));
    ASSERT_TRUE(menuEditorWaitFor([&] { return menuA->isVisible(); }));
    const QImage shot = menuA->grab().toImage();
    EXPECT_TRUE(shot.save(shots + QStringLiteral("/menu-editor-context-menu.png")));
    EXPECT_GE(shot.height(), 18 * 10) << "one row for each of its items";
    menuA->hide();

    // A selected button keeps the selection and only becomes the key object.
    select({a, b});
    view->menuForEvent(viewPointOf(QPointF(360, 120)));
    EXPECT_EQ(selectedObjects().size(), 2u);
    EXPECT_EQ(renderer->keyButtonOID(), b);

    // A drop zone and a text object: their own style and conversion items, and no simulate item.
    std::unique_ptr<QMenu> menuZone = view->menuForEvent(viewPointOf(QPointF(200, 350)));
    EXPECT_TRUE(itemWithKey(*menuZone, "CreateDropZoneStyle"));
    EXPECT_TRUE(itemWithKey(*menuZone, "ConvertDropZoneToButton"));
    EXPECT_FALSE(itemWithKey(*menuZone, "SimulateMenuTitle"));
    EXPECT_EQ(renderer->keyButtonOID(), zone);
    std::unique_ptr<QMenu> menuText = view->menuForEvent(viewPointOf(QPointF(470, 320)));
    EXPECT_TRUE(itemWithKey(*menuText, "CreateTextStyle"));
    EXPECT_TRUE(itemWithKey(*menuText, "SetAsDefaultTextStyle"));
    EXPECT_FALSE(itemWithKey(*menuText, "ConvertButtonToDropZone"));
    EXPECT_EQ(renderer->keyButtonOID(), text);

    // Empty space: the menu's own items and its simulate item; nothing to arrange or align.
    std::unique_ptr<QMenu> menuEmpty = view->menuForEvent(viewPointOf(QPointF(10, 550)));
    EXPECT_TRUE(selectedObjects().empty());
    EXPECT_EQ(titleKeys(*menuEmpty), (QStringList{"CreateTemplate", "CreateLayoutStyle", "-", "SimulateMenuTitle"}));
    EXPECT_EQ(itemWithKey(*menuEmpty, "SimulateMenuTitle")->property("representedObject").toULongLong(), menu);
    EXPECT_FALSE(itemWithKey(*menuEmpty, "SimulateMenuTitle")->text().contains("%@"));
}

TEST_F(MenuEditorCommandsTest, ALayeredMenusContextMenuOffersAtMostTheJumpAndSimulate)
{
    const DVDOID button = addObject("button", QRectF(100, 100, 120, 40));
    DVDMenuInterface(*project).setLayeredMenu(menu, true);
    ASSERT_TRUE(DVDMenuInterface(*project).isLayeredMenu(menu));
    openEditor();
    ASSERT_TRUE(editor->canvasView()->isDisplayingLayeredMenu());
    for (QPointF at : {QPointF(160, 120), QPointF(10, 550)}) {
        std::unique_ptr<QMenu> context = editor->canvasView()->menuForEvent(viewPointOf(at));
        for (const QString& key : titleKeys(*context))
            EXPECT_TRUE(key == "JumpAction" || key == "SimulateMenuTitle" || key == "-") << key.toStdString();
    }
    (void)button;
}

TEST_F(MenuEditorCommandsTest, AlignmentSizeAndConversionActOnTheKeyObjectAndAreValidatedBySelection)
{
    const DVDOID key = addObject("button", QRectF(100, 100, 100, 40));
    const DVDOID other = addObject("button", QRectF(300, 220, 60, 20));
    openEditor();
    VEZIMenuEditorView* view = editor->canvasView();
    select({key, other});
    editor->menuRenderer()->setKeyButtonOID(key);

    QAction item;
    NorvSetActionName(&item, "convertButtonAction:");
    EXPECT_FALSE(view->validateMenuItem(&item)) << "two objects selected";
    NorvSetActionName(&item, "changeAlignment:");
    EXPECT_TRUE(view->validateMenuItem(&item));

    // Tag 16 puts the centres on one horizontal line, tag 2 on one vertical line; the key object
    // stays put.
    item.setProperty("tag", 16);
    view->performCommand("changeAlignment:", &item);
    EXPECT_DOUBLE_EQ(rectOf(other).center().y(), rectOf(key).center().y());
    EXPECT_DOUBLE_EQ(rectOf(other).x(), 300);
    EXPECT_EQ(rectOf(key), QRectF(100, 100, 100, 40));
    item.setProperty("tag", 2);
    view->performCommand("changeAlignment:", &item);
    EXPECT_DOUBLE_EQ(rectOf(other).center().x(), rectOf(key).center().x());
    view->performCommand("makeButtonsSameSize:", nullptr);
    EXPECT_EQ(rectOf(other).size(), QSizeF(100, 40));

    // One selected button converts to a drop zone and back.
    select({other});
    editor->menuRenderer()->setKeyButtonOID(other);
    NorvSetActionName(&item, "convertButtonAction:");
    ASSERT_TRUE(view->validateMenuItem(&item));
    EXPECT_EQ(item.property("representedObject").toULongLong(), other);
    view->performCommand("convertButtonAction:", &item);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(DVDMenuInterface(*project).getNumMenuDropZones(menu), 1u);

    // A canvas without a project has nothing to align: disabled, and a command that comes anyway
    // changes nothing.
    VEZIMenuEditorView bare;
    NorvSetActionName(&item, "changeAlignment:");
    EXPECT_FALSE(bare.validateMenuItem(&item));
    NorvSetActionName(&item, "makeButtonsSameSize:");
    EXPECT_FALSE(bare.validateMenuItem(&item));
}

// Make Same Size is reached from the canvas's context menu: a right click on the key object of two
// selected buttons, the item chosen from the keyboard, sizes the other like it in one undo step.
TEST_F(MenuEditorCommandsTest, MakeSameSizeFromTheContextMenuSizesTheSelectionLikeTheKeyObject)
{
    const DVDOID key = addObject("button", QRectF(100, 100, 100, 40));
    const DVDOID other = addObject("button", QRectF(300, 220, 60, 20));
    openEditor();
    VEZIMenuEditorView* view = editor->canvasView();
    view->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    select({key, other});

    bool chosen = false;
    auto* poll = new QTimer(view);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [&chosen, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll->stop();
        for (QAction* item : menu->actions())
            if (item->property("titleKey").toString() == QLatin1String("makeButtonsSameSize") && item->isEnabled()) {
                EXPECT_EQ(item->text(), QStringLiteral("Make Same Size"));
                menu->setActiveAction(item);
                chosen = true;
            }
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    poll->start();
    const QPoint at = viewPointOf(QPointF(150, 120)).toPoint();
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QCoreApplication::sendEvent(view, &context);
    delete poll;
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(chosen) << "the context menu offers Make Same Size";
    EXPECT_EQ(editor->menuRenderer()->keyButtonOID(), key);
    EXPECT_EQ(rectOf(other).size(), QSizeF(100, 40));
    EXPECT_EQ(rectOf(key), QRectF(100, 100, 100, 40)) << "the key object stays as it is";
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Make Same Size"));
    undo->undo();
    EXPECT_EQ(rectOf(other).size(), QSizeF(60, 20)) << "one undo step";
}

// Resizing the canvas while a text is being edited closes the edit; what was typed stays in the model.
TEST_F(MenuEditorCommandsTest, ResizingTheCanvasEndsTheTextEditAndKeepsTheTypedText)
{
    const DVDOID text = addObject("text", QRectF(100, 100, 200, 40), QStringLiteral("Menu"));
    openEditor();
    VEZIMenuEditorView* view = editor->canvasView();
    view->window()->resize(900, 700);
    view->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    QAVMenuRenderer* renderer = editor->menuRenderer();
    VEZIMenuRendererButton* object = nullptr;
    for (const auto& b : *renderer->getContents())
        if (b->getOID() == text)
            object = b.get();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->beginTextEditSessionWithSelection(false), nullptr);
    auto* field = qobject_cast<QTextEdit*>(renderer->menuRenderer()->currentEditor());
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral(" Top"));
    ASSERT_EQ(renderer->menuRenderer()->currentTextEditingButton(), object);

    const QSize before = view->size();
    view->window()->resize(760, 620);
    ASSERT_TRUE(menuEditorWaitFor([&] { return view->size() != before; })) << "the canvas follows the window";
    EXPECT_EQ(renderer->menuRenderer()->currentTextEditingButton(), nullptr) << "the edit is still open";
    EXPECT_EQ(renderer->menuRenderer()->currentEditor(), nullptr);
    EXPECT_EQ(DVDButtonInterface(*project).getButtonText(text).string(), QStringLiteral("Menu Top"));
}

TEST_F(MenuEditorCommandsTest, TheOverlayWindowPlacesTheFieldInMenuPixelsAndLeavesUndoToTheProject)
{
    openEditor();
    VEZIMenuEditorView* view = editor->canvasView();
    // The field follows what the renderer does to it while it is shown.
    view->window()->resize(900, 700);
    view->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    auto* field = new QTextEdit;
    field->setGeometry(100, 50, 200, 40);
    QWidget* window = view->showSubviewInOverlayWindow(field);
    ASSERT_EQ(window, view->overlayWindow());
    EXPECT_EQ(window->parentWidget(), view);
    EXPECT_EQ(field->parentWidget(), window);
    EXPECT_FALSE(field->isUndoRedoEnabled()) << "typing undoes with the project";
    ASSERT_NE(view->overlayWindow()->delegate(), nullptr);
    EXPECT_EQ(view->overlayWindow()->delegate()->windowWillReturnUndoManager(),
              project->getUndoManager()->getKorrelUndoManager());
    const QSizeF raster = view->_viewSize();
    const double sx = view->width() / raster.width(), sy = view->height() / raster.height();
    // Zoomed out, the field keeps its menu size (it draws its text unzoomed), over its zoomed place
    // and inside the canvas.
    ASSERT_LT(sx, 1.0);
    ASSERT_LT(sy, 1.0);
    const auto overZoomedPlace = [&](const QRectF& menuRect) {
        const QRectF zoomed(menuRect.x() * sx, menuRect.y() * sy, menuRect.width() * sx, menuRect.height() * sy);
        return QRectF(field->geometry()).intersects(zoomed) && view->rect().contains(field->geometry());
    };
    EXPECT_EQ(field->size(), QSize(200, 40));
    EXPECT_TRUE(overZoomedPlace(QRectF(100, 50, 200, 40)));
    // The renderer grows its field in menu pixels.
    field->resize(240, 40);
    EXPECT_EQ(field->size(), QSize(240, 40));
    EXPECT_TRUE(overZoomedPlace(QRectF(100, 50, 240, 40)));
    EXPECT_EQ(view->overlayWindow()->subviewMenuRect(), QRectF(100, 50, 240, 40));
    // And moves it.
    field->move(300, 200);
    EXPECT_TRUE(overZoomedPlace(QRectF(300, 200, 240, 40)));
    EXPECT_EQ(view->overlayWindow()->subviewMenuRect(), QRectF(300, 200, 240, 40));

    view->removeOverlayWindow();
    EXPECT_EQ(view->overlayWindow(), nullptr);
    EXPECT_EQ(field->parentWidget(), nullptr) << "the field is the renderer's; it outlives the window";
    delete field;
}

TEST_F(MenuEditorCommandsTest, CopiedTextObjectsTravelAsRTFAndPlainTextAndButtonsDoNot)
{
    const DVDOID first = addObject("text", QRectF(100, 100, 150, 40), "First line");
    const DVDOID second = addObject("text", QRectF(100, 200, 150, 40), "Zweite Zeile ü");
    const DVDOID button = addObject("button", QRectF(300, 300, 100, 40));
    openEditor();
    select({first, second});
    editor->copy();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat(VEZIPasteboard::mimeType()));
    EXPECT_EQ(VEZIPasteboard::generalPasteboard().dataTypeBitMask(), 0x100000000000ull);
    EXPECT_EQ(mime->text(), QString("First line\nZweite Zeile ü"));
    const QByteArray rtf = mime->data("text/rtf");
    ASSERT_TRUE(rtf.startsWith("{\\rtf1"));
    const std::optional<DVDStyledText> back = DVDStyledTextFromRTF(rtf);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->string().trimmed(), QString("First line\nZweite Zeile ü"));
    const QFont font = back->attributesAt(0).value(kDVDFontAttribute).value<QFont>();
    EXPECT_EQ(font.family(), QString("Helvetica"));
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 20.0);
    EXPECT_EQ(VEZIPasteboard::generalPasteboard().referenceOrigin(),
              DVDButtonInterface(*project).getBoundingRectOfButtons({first, second}).topLeft());

    // unrtf, an independent reader, finds both texts.
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (!unrtf.isEmpty()) {
        QProcess p;
        p.start(unrtf, {"--text"});
        p.write(rtf);
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(out.contains("First line")) << out.toStdString();
        EXPECT_TRUE(out.contains("Zweite Zeile")) << out.toStdString();
    }
    // Another program reads the plain text from the X clipboard (xclip); this process answers it meanwhile.
    const QString xclip = QStandardPaths::findExecutable("xclip");
    if (!xclip.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        QProcess p;
        p.start(xclip, {"-o", "-selection", "clipboard", "-t", "text/plain"});
        ASSERT_TRUE(menuEditorWaitFor([&] { return p.state() == QProcess::NotRunning; }));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QString("First line\nZweite Zeile ü"));
    }

    // A button in the copy: no text goes along.
    select({first, button});
    editor->copy();
    mime = QGuiApplication::clipboard()->mimeData();
    EXPECT_FALSE(mime->hasFormat("text/rtf"));
    EXPECT_FALSE(mime->hasText());
}

TEST_F(MenuEditorCommandsTest, APasteLandsBesideTheSelectionOrWhereItWasCopiedAndUndoSelectsAgain)
{
    const DVDOID a = addObject("button", QRectF(100, 50, 100, 40));
    const DVDOID b = addObject("button", QRectF(250, 80, 100, 40));
    const DVDOID target = addObject("button", QRectF(400, 300, 50, 50));
    openEditor();
    DVDMenuInterface menus(*project);
    select({a, b});
    editor->copy();
    ASSERT_EQ(VEZIPasteboard::generalPasteboard().referenceOrigin(), QPointF(100, 50));

    // With a selection at (400, 300): selection origin − copied origin + (10, 10).
    select({target});
    const uint32_t before = menus.getNumMenuButtons(menu);
    editor->paste();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(menus.getNumMenuButtons(menu), before + 2);
    const QPointF offset = QPointF(400, 300) - QPointF(100, 50) + QPointF(10, 10);
    const std::vector<DVDOID> pasted = selectedObjects();
    ASSERT_EQ(pasted.size(), 2u) << "the pasted objects are selected";
    std::vector<QPointF> origins;
    for (DVDOID oid : pasted)
        origins.push_back(rectOf(oid).topLeft());
    std::sort(origins.begin(), origins.end(), [](QPointF l, QPointF r) { return l.x() < r.x(); });
    EXPECT_EQ(origins, (std::vector<QPointF>{QPointF(100, 50) + offset, QPointF(250, 80) + offset}));
    EXPECT_EQ(editor->menuRenderer()->keyButtonOID(), pasted.front());

    // Undo removes the copies and selects again what was selected.
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(menus.getNumMenuButtons(menu), before);
    EXPECT_EQ(selectedObjects(), std::vector<DVDOID>{target});

    // Without a selection: where they were copied from.
    select({});
    editor->paste();
    Platform::EndOfTurnQueue::instance().drain();
    std::vector<QPointF> same;
    for (DVDOID oid : selectedObjects())
        same.push_back(rectOf(oid).topLeft());
    std::sort(same.begin(), same.end(), [](QPointF l, QPointF r) { return l.x() < r.x(); });
    EXPECT_EQ(same, (std::vector<QPointF>{QPointF(100, 50), QPointF(250, 80)}));
}

TEST_F(MenuEditorCommandsTest, PlainTextFromAnotherProgramBecomesATextObjectAndCutWithoutSelectionChangesNothing)
{
    const DVDOID target = addObject("button", QRectF(200, 100, 50, 50));
    openEditor();
    DVDMenuInterface menus(*project);
    auto* mime = new QMimeData;
    mime->setText("Pasted words");
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_TRUE(editor->validateClipboardItem("paste:"));
    select({target});
    const uint32_t texts = menus.getNumMenuTextObjects(menu);
    editor->paste();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(menus.getNumMenuTextObjects(menu), texts + 1);
    const DVDOID text = menus.getMenuTextObjectID(menu, texts);
    EXPECT_EQ(DVDButtonInterface(*project).getButtonText(text, 0).string(), QString("Pasted words"));
    EXPECT_EQ(rectOf(text).topLeft(), QPointF(210, 110));
    EXPECT_EQ(selectedObjects(), std::vector<DVDOID>{text});

    // Cut with nothing selected: the clipboard and the menu stay as they are.
    select({});
    const uint32_t count = menus.getNumMenuButtons(menu);
    editor->cut();
    EXPECT_EQ(menus.getNumMenuButtons(menu), count);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), QString("Pasted words"));
    EXPECT_FALSE(editor->validateClipboardItem("cut:"));
}

TEST_F(MenuEditorCommandsTest, NewButtonsStartCentredAndCascadeByTenStandardDefinitionPixels)
{
    openEditor();
    const DVDOID first = editor->_createNewButton();
    ASSERT_TRUE(isValidOID(first));
    DVDMenuInterface menus(*project);
    menus.addCreatedMenuButton(menu, first, -1);
    const QRectF r1 = rectOf(first);
    const DVDMenuSpecPtr format = menus.getMenuSpec(menu);
    ASSERT_TRUE(format);
    EXPECT_NEAR(r1.center().x(), format->width() / 2.0, 0.5);
    EXPECT_NEAR(r1.center().y(), format->height() / 2.0, 0.5);
    const DVDOID second = editor->_createNewButton();
    menus.addCreatedMenuButton(menu, second, -1);
    const float dx = VEZIMenuEditorModule::_scaledSDHorizontalPixels(10, *format->resolutionSpec());
    const float dy = VEZIMenuEditorModule::_scaledSDVerticalPixels(10, *format->resolutionSpec());
    EXPECT_EQ(rectOf(second).topLeft(), r1.topLeft() + QPointF(dx, dy));

    // Scaling: 10 SD pixels are 26.67 at 1920 wide; vertically by 480 or 576 lines.
    const auto hd = DVDResolutionSpec::initWithWidth(1920, 1080, kFrameRate_2997i);
    ASSERT_TRUE(hd);
    EXPECT_NEAR(VEZIMenuEditorModule::_scaledSDHorizontalPixels(10, *hd), 26.67, 0.01);
    EXPECT_NEAR(VEZIMenuEditorModule::_scaledSDVerticalPixels(10, *DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i)), 10.0, 1e-4);
    EXPECT_NEAR(VEZIMenuEditorModule::_scaledSDVerticalPixels(10, *DVDResolutionSpec::initWithWidth(720, 576, kFrameRate_25i)), 10.0, 1e-4);

    // Thumbnail sizes.
    EXPECT_EQ(VEZIMenuEditorModule::buttonThumbnailSize(QSizeF(300, 100)), QSize(120, 40));
    EXPECT_EQ(VEZIMenuEditorModule::buttonThumbnailSize(QSizeF(100, 100)), QSize(80, 80));
    EXPECT_EQ(VEZIMenuEditorModule::_thumbnailSizeForAspectRatio(1), QSize(128, 72));
    EXPECT_EQ(VEZIMenuEditorModule::_thumbnailSizeForAspectRatio(0), QSize(108, 81));

    // Another menu starts at the centre again.
    editor->setOID(menus.newMenu(~0u));
    EXPECT_EQ(editor->lastCreatedButton(), 0u);
}

TEST_F(MenuEditorCommandsTest, ASubmenuTrackOrSlideshowComesWithAButtonThatLinksToIt)
{
    openEditor();
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    const uint32_t discMenus = menus.getNumDiskMenus();
    const uint32_t before = menus.getNumMenuButtons(menu);
    editor->addSubmenuWithMenuButton();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(menus.getNumDiskMenus(), discMenus + 1);
    ASSERT_EQ(menus.getNumMenuButtons(menu), before + 1);
    const DVDOID link = menus.getMenuButtonID(menu, before);
    EXPECT_EQ(buttons.getButtonTarget(link), menus.getDiskMenuID(discMenus));

    editor->addTrackWithMenuButton();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(menus.getNumMenuButtons(menu), before + 2);
    const DVDOID trackButton = menus.getMenuButtonID(menu, before + 1);
    EXPECT_EQ(MethodsFromInterfaceLayer(*project).getClassID(buttons.getButtonTarget(trackButton)), eDVDMarker_CLASSID);
    EXPECT_NE(rectOf(trackButton).topLeft(), rectOf(link).topLeft()) << "the second button cascades";
}

// The editor's own bar adds the three items with their buttons: clicked, each leaves the edited menu
// with one more button, linked to what it made; without a menu the three are off.
TEST_F(MenuEditorCommandsTest, TheBarsAddButtonsMakeTheItemWithALinkedButton)
{
    openEditor();
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    MethodsFromInterfaceLayer ui(*project);
    const std::pair<QToolButton*, int32_t> adders[] = {{editor->addSubmenuButton(), eDVDMenu_CLASSID},
                                                       {editor->addSlideshowButton(), eDVDSlideShow_CLASSID},
                                                       {editor->addTrackButton(), eDVDMarker_CLASSID}};
    for (const auto& [button, targetClass] : adders) {
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_TRUE(button->isEnabled());
        const uint32_t before = menus.getNumMenuButtons(menu);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_EQ(menus.getNumMenuButtons(menu), before + 1);
        const DVDOID target = buttons.getButtonTarget(menus.getMenuButtonID(menu, before));
        ASSERT_TRUE(isValidOID(target));
        // A slideshow's button jumps to the slideshow; a track's to its first marker.
        EXPECT_EQ(ui.getClassID(target), targetClass);
    }
    editor->setOID(0);
    for (const auto& [button, targetClass] : adders)
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
}

TEST_F(MenuEditorCommandsTest, AButtonAddedWithAnItemGoesToAFreePlace)
{
    // The menu's own buttons cover its centre and the cascade down from it: each new button goes
    // where none of them is, and the new ones cascade from there.
    const DVDOID centre = addObject("button", QRectF(260, 190, 200, 100));
    const DVDOID below = addObject("button", QRectF(300, 300, 200, 100));
    openEditor();
    DVDMenuInterface menus(*project);
    const uint32_t before = menus.getNumMenuButtons(menu);
    editor->addSubmenuWithMenuButton();
    editor->addSlideshowWithMenuButton();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(menus.getNumMenuButtons(menu), before + 2);
    const DVDOID first = menus.getMenuButtonID(menu, before), second = menus.getMenuButtonID(menu, before + 1);
    const DVDMenuSpecPtr format = menus.getMenuSpec(menu);
    ASSERT_TRUE(format);
    const QRectF whole(0, 0, format->width(), format->height());
    for (const DVDOID added : {first, second}) {
        SCOPED_TRACE(added == first ? "the submenu's button" : "the slideshow's button");
        EXPECT_TRUE(whole.contains(rectOf(added))) << "inside the menu";
        for (const DVDOID held : {centre, below})
            EXPECT_FALSE(rectOf(added).intersects(rectOf(held)))
                << "on a button of the menu: " << rectOf(added).x() << ", " << rectOf(added).y();
    }
    const float dx = VEZIMenuEditorModule::_scaledSDHorizontalPixels(10, *format->resolutionSpec());
    const float dy = VEZIMenuEditorModule::_scaledSDVerticalPixels(10, *format->resolutionSpec());
    EXPECT_EQ(rectOf(second).topLeft(), rectOf(first).topLeft() + QPointF(dx, dy)) << "the new run cascades";
}

TEST_F(MenuEditorCommandsTest, ATemplateSavedThroughItsSheetGetsAFreeBundleName)
{
    const DVDOID button = addObject("button", QRectF(100, 100, 300, 100));
    openEditor();
    project->setPath(path("Fixture.vproj"));
    QAVThemeManager::getSharedThemeManager().setProjectPath(project->path(), false);
    QStringList saved;
    for (int round = 0; round < 2; ++round) {
        editor->createQAVTheme();
        VEZIThemeCreatorController* sheet = editor->creatorSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->parentWidget(), VEZIThemePaletteController::sharedThemePaletteController().window());
        sheet->nameField()->setText("../Autumn/Leaves");
        EXPECT_EQ(sheet->themeName(), QString("AutumnLeaves")) << "no slash, no leading dots";
        sheet->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QDirIterator it(dir.path(), {"*.qavtemplate"}, QDir::Dirs, QDirIterator::Subdirectories);
    while (it.hasNext())
        saved << QFileInfo(it.next()).fileName();
    saved.sort();
    EXPECT_EQ(saved, (QStringList{"AutumnLeaves.qavtemplate", "AutumnLeaves_0.qavtemplate"}));
    // plistutil, an independent reader, reads each template's description.
    if (const QString plistutil = QStandardPaths::findExecutable("plistutil"); !plistutil.isEmpty()) {
        QDirIterator descriptions(dir.path(), {"Description.plist"}, QDir::Files, QDirIterator::Subdirectories);
        int read = 0;
        while (descriptions.hasNext()) {
            const QString file = descriptions.next();
            if (!file.contains(".qavtemplate/"))
                continue;
            QProcess p;
            p.start(plistutil, {"-i", file, "-f", "xml"});
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << file.toStdString();
            EXPECT_TRUE(p.readAllStandardOutput().contains("<dict>")) << file.toStdString();
            ++read;
        }
        EXPECT_EQ(read, 2);
    }
    EXPECT_TRUE(VEZIThemePaletteController::sharedThemePaletteController().themeNames().contains("AutumnLeaves"));

    // A button style of a 300 × 100 button gets a 120 × 40 thumbnail.
    select({button});
    editor->createQAVStyle(103);
    ASSERT_NE(editor->creatorSheet(), nullptr);
    EXPECT_EQ(editor->creatorSheet()->thumbnail().size(), QSize(120, 40));
    editor->creatorSheet()->reject();
    QAVThemeManager::getSharedThemeManager().clearProjectPath();
}

TEST_F(MenuEditorCommandsTest, AStyleSavedSelfContainedCarriesItsMediaAndTheSheetFitsLargeThumbnails)
{
    // The menu's background is a picture of the project.
    QImage picture(720, 480, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    const QString file = path("Backdrop.jpg");
    ASSERT_TRUE(picture.save(file));
    DVDOID asset = 0, unused = 0;
    DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
    ASSERT_TRUE(isValidOID(asset));
    DVDMenuInterface(*project).setMenuVideoAssetID(menu, asset);
    openEditor();
    project->setPath(path("Fixture.vproj"));
    QAVThemeManager::getSharedThemeManager().setProjectPath(project->path(), false);
    for (const auto& [name, selfContained] : {std::pair{"Loose", false}, std::pair{"Packed", true}}) {
        editor->createQAVStyle(105);
        auto* sheet = dynamic_cast<VEZIStyleCreatorController*>(editor->creatorSheet());
        ASSERT_NE(sheet, nullptr);
        sheet->nameField()->setText(QString::fromLatin1(name));
        sheet->selfContainedCheckBox()->setChecked(selfContained);
        EXPECT_EQ(sheet->isSelfContained(), selfContained);
        sheet->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const auto bundleFiles = [&](const QString& bundle) {
        QStringList files;
        for (QDirIterator it(dir.path(), {bundle}, QDir::Dirs, QDirIterator::Subdirectories); it.hasNext();)
            for (QDirIterator in(it.next(), QDir::Files, QDirIterator::Subdirectories); in.hasNext();)
                files << QFileInfo(in.next()).fileName();
        return files;
    };
    const QStringList loose = bundleFiles("Loose.*"), packed = bundleFiles("Packed.*");
    ASSERT_FALSE(loose.isEmpty());
    ASSERT_FALSE(packed.isEmpty());
    EXPECT_FALSE(loose.contains("Backdrop.jpg")) << loose.join(", ").toStdString();
    EXPECT_TRUE(packed.contains("Backdrop.jpg")) << "the self-contained style holds a copy: " << packed.join(", ").toStdString();
    QAVThemeManager::getSharedThemeManager().clearProjectPath();

    // The sheet shows a picture larger than its box scaled down with its shape kept; smaller ones as they are.
    const std::pair<QSize, QSize> sizes[] = {
        {{600, 200}, {128, 42}}, {{200, 400}, {64, 128}}, {{120, 40}, {120, 40}}, {{128, 128}, {128, 128}}};
    for (const auto& [given, shown] : sizes)
        EXPECT_EQ(VEZIThemeCreatorController::displayedThumbnailSize(given), shown) << given.width() << "x" << given.height();
    QImage large(600, 200, QImage::Format_RGB32);
    large.fill(Qt::white);
    VEZIThemeCreatorController sheet(nullptr, large);
    EXPECT_EQ(sheet.thumbnailView()->pixmap().size(), QSize(128, 42));
}


TEST_F(MenuEditorCommandsTest, AStyleOrAShapeAppliedToTheSelectionIsOneUndoStep)
{
    DVDButtonInterface buttons(*project);
    const DVDOID source = addObject("text", QRectF(60, 40, 240, 60));
    buttons.setButtonText(source, DVDStyledText("Source", {{kDVDFontAttribute, QFont("Times", 36)},
                                                           {kDVDForegroundColorAttribute, QColor(Qt::red)}}));
    const DVDOID text = addObject("text", QRectF(60, 160, 240, 60), "Target");
    const DVDOID button = addObject("button", QRectF(360, 160, 200, 80), "Play");
    openEditor();
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    undo->removeAllActions();
    const auto fontOf = [&](DVDOID oid) {
        return buttons.getButtonTextAttributes(oid).value(kDVDFontAttribute).value<QFont>().family();
    };
    const auto colourOf = [&](DVDOID oid) {
        return buttons.getButtonTextAttributes(oid).value(kDVDForegroundColorAttribute).value<QColor>();
    };
    const QString textFont = fontOf(text), buttonFont = fontOf(button);
    const QColor textColour = colourOf(text);
    ASSERT_NE(textFont, "Times");

    // The source's text style applied to the selected text object, and a source button's button style
    // (its text font among its settings) to the selected button, each as one undo step.
    const DVDOID styled = addObject("button", QRectF(360, 40, 200, 80));
    buttons.setButtonText(styled, DVDStyledText("Menu", {{kDVDFontAttribute, QFont("Times", 30)}}));
    Platform::EndOfTurnQueue::instance().drain();
    for (const auto& [target, source, type] : {std::tuple{text, source, 102}, std::tuple{button, styled, 103}}) {
        const QAVThemePtr style = DVDThemeInterface(*project).getTheme(source, type);
        ASSERT_TRUE(style) << type;
        ASSERT_EQ(style->getStyleType(), type);
        select({target});
        undo->removeAllActions();
        editor->applyQAVStyle(style);
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(fontOf(target), "Times") << type;
        if (target == text)
            EXPECT_EQ(colourOf(text), QColor(Qt::red));
        ASSERT_TRUE(undo->canUndo()) << "the style applied is an undo step";
        undo->undo();
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(fontOf(target), target == text ? textFont : buttonFont) << "one undo takes the whole style back";
        if (target == text)
            EXPECT_EQ(colourOf(text), textColour);
        EXPECT_FALSE(undo->canUndo()) << "and nothing else was recorded";
    }

    // A shape of the project on the selected buttons (the text object is selected too: it takes no
    // shape), one undo step.
    QImage star(16, 16, QImage::Format_ARGB32);
    star.fill(Qt::white);
    ASSERT_TRUE(star.save(path("Star.png")));
    const DVDOID shape = DVDThemeInterface(*project).importShape(path("Star.png"), false);
    ASSERT_TRUE(isValidOID(shape));
    const DVDOID second = addObject("button", QRectF(360, 300, 200, 80));
    const DVDOID shapeBefore = buttons.getButtonShapeAsset(button);
    select({button, second});
    undo->removeAllActions();
    editor->applyShapeOID(shape);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(buttons.getButtonShapeAsset(button), shape);
    EXPECT_EQ(buttons.getButtonShapeAsset(second), shape);
    EXPECT_EQ(buttons.getButtonShapeAsset(styled), shapeBefore) << "only the selection";
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(buttons.getButtonShapeAsset(button), shapeBefore);
    EXPECT_EQ(buttons.getButtonShapeAsset(second), shapeBefore);
    EXPECT_FALSE(undo->canUndo()) << "both buttons came back in one step";
}

// The program's own keys: with the main menu in the editor's window, Ctrl+C on the canvas copies two
// buttons of the fixture menu, and Ctrl+V, once the editor shows another menu, pastes them there where
// they were copied from. Undo takes them away again.
TEST_F(MenuEditorCommandsTest, CtrlCAndCtrlVCarryButtonsToAnotherMenuAndUndoTakesThemAway)
{
    const DVDOID a = addObject("button", QRectF(100, 50, 100, 40));
    const DVDOID b = addObject("button", QRectF(250, 80, 100, 40));
    DVDMenuInterface menus(*project);
    const DVDOID other = menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(other));
    openEditor();
    VEZIAppDelegate delegate;
    QWidget* window = editor->view()->window();
    auto* main = qobject_cast<QMainWindow*>(window);
    ASSERT_NE(main, nullptr) << "the workspace's window carries the main menu";
    delegate.installMainMenu(main);
    window->resize(1200, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    VEZIMenuEditorView* view = editor->canvasView();
    view->setFocus();
    ASSERT_TRUE(menuEditorWaitFor([&] { return view->hasFocus(); }));

    select({a, b});
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(VEZIPasteboard::generalPasteboard().referenceOrigin(), QPointF(100, 50)) << "Ctrl+C copied the two buttons";

    editor->setOID(other);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(editor->currentMenu(), other);
    const uint32_t before = menus.getNumMenuButtons(other);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(menus.getNumMenuButtons(other), before + 2) << "Ctrl+V pasted them into the other menu";
    std::vector<QPointF> origins;
    for (uint32_t i = before; i < menus.getNumMenuButtons(other); ++i)
        origins.push_back(rectOf(menus.getMenuButtonID(other, i)).topLeft());
    std::sort(origins.begin(), origins.end(), [](QPointF l, QPointF r) { return l.x() < r.x(); });
    EXPECT_EQ(origins, (std::vector<QPointF>{QPointF(100, 50), QPointF(250, 80)}));
    EXPECT_EQ(menus.getNumMenuButtons(menu), 2u) << "the copied menu keeps its own";

    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(menus.getNumMenuButtons(other), before);
    window->hide();
}

// A picture dragged over the canvas: the button under the pointer takes it and is highlighted instead
// of the menu; over a text object, which takes no picture, the menu is highlighted again; leaving the
// canvas clears both.
TEST_F(MenuEditorCommandsTest, ADraggedPictureHighlightsTheObjectThatTakesItOrTheMenu)
{
    const DVDOID button = addObject("button", QRectF(100, 100, 160, 80));
    const DVDOID text = addObject("text", QRectF(400, 300, 150, 40), "Hello");
    openEditor();
    VEZIMenuEditorView* view = editor->canvasView();
    VEZIMenuRenderer* renderer = view->menuRenderer();
    ASSERT_NE(renderer, nullptr);
    const auto object = [&](DVDOID oid) -> VEZIMenuRendererButton* {
        for (const auto& b : renderer->getContents())
            if (b && b->getOID() == oid)
                return b.get();
        return nullptr;
    };
    ASSERT_NE(object(button), nullptr);
    ASSERT_NE(object(text), nullptr);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(path("Still.png")));
    QMimeData drag;
    drag.setUrls({QUrl::fromLocalFile(path("Still.png"))});

    const QPoint overButton = viewPointOf(QPointF(180, 140)).toPoint(), overText = viewPointOf(QPointF(470, 320)).toPoint();
    QDragEnterEvent enter(overButton, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "a picture is taken by a standard menu";
    EXPECT_TRUE(renderer->isDropHighlightShown());
    QDragMoveEvent move(overButton, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_TRUE(object(button)->isDropHighlightShown()) << "the button takes the picture";
    EXPECT_FALSE(renderer->isDropHighlightShown());

    QDragMoveEvent ontoText(overText, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &ontoText);
    EXPECT_FALSE(object(text)->isDropHighlightShown()) << "a text object takes no picture";
    EXPECT_FALSE(object(button)->isDropHighlightShown());
    EXPECT_TRUE(renderer->isDropHighlightShown()) << "the menu is the target again";

    QDragLeaveEvent leave;
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(renderer->isDropHighlightShown());
    EXPECT_FALSE(object(button)->isDropHighlightShown());
}

// A picture file held still over the canvas's background opens the application's drop palette with the
// standard menu's choices under the pointer; releasing over "Set Background" closes it and, 0.01 s
// later, the imported picture is the menu's background, one step to undo. Held over a drop zone, the
// palette offers the drop zone's choices.
TEST_F(MenuEditorCommandsTest, APictureHeldStillOverTheCanvasOpensThePaletteAndItsChoiceRuns)
{
    const DVDOID zone = addObject("dropzone", QRectF(400, 250, 200, 150));
    openEditor();
    VEZIAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    VEZIDropTargetManager* palette = delegate.dropTargetManager();
    ASSERT_NE(palette, nullptr);
    palette->setMouseButtonsProvider([] { return Qt::MouseButtons(Qt::LeftButton); });
    VEZIMenuEditorView* view = editor->canvasView();
    QImage picture(720, 480, QImage::Format_RGB32);
    picture.fill(QColor(150, 60, 30));
    ASSERT_TRUE(picture.save(path("Sunset.png")));
    QMimeData drag;
    drag.setUrls({QUrl::fromLocalFile(path("Sunset.png"))});
    const auto texts = [&] {
        QStringList shown;
        for (VEZIDropTargetView* target : palette->targets())
            shown << target->choice().mainText;
        return shown;
    };

    const QPoint overZone = viewPointOf(QPointF(500, 320)).toPoint();
    QDragEnterEvent enterZone(overZone, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enterZone);
    QDragMoveEvent moveZone(overZone, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &moveZone);
    ASSERT_TRUE(moveZone.isAccepted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return palette->windowIsShowing(); }, 20000));
    EXPECT_EQ(texts(), (QStringList{"Set Asset", "Create Button"}));
    palette->destroyTargetWindow();
    QDragLeaveEvent leave;
    QApplication::sendEvent(view, &leave);

    const QPoint overBackground = viewPointOf(QPointF(150, 100)).toPoint();
    QDragEnterEvent enter(overBackground, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    ASSERT_TRUE(enter.isAccepted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return palette->windowIsShowing(); }, 20000));
    EXPECT_EQ(texts(), (QStringList{"Set Background", "Set Overlay", "Create Button", "Create Drop Zone",
                                    "Create Button and Menu"}));
    EXPECT_TRUE(palette->dropTargetWindowFrame().contains(view->mapToGlobal(overBackground)))
        << "the palette opens under the pointer";
    EXPECT_FALSE(palette->window()->grab().isNull());

    DVDMenuInterface menus(*project);
    palette->targets().front()->performDrop();
    EXPECT_FALSE(palette->windowIsShowing());
    EXPECT_FALSE(isValidOID(menus.getMenuVideoAssetID(menu))) << "the action runs after the drop returned";
    ASSERT_TRUE(QTest::qWaitFor([&] { return isValidOID(menus.getMenuVideoAssetID(menu)); }, 20000));
    EXPECT_EQ(DVDMenuInterface(*project).getClassID(menus.getMenuVideoAssetID(menu)), eDVDPictureAsset_CLASSID);
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(isValidOID(menus.getMenuVideoAssetID(menu)));
}

// A movie dragged with the mouse from the bin onto the canvas and held still: the drop palette opens
// under the pointer, the drag moves onto "Create Button and Track" and is let go there. The platform's
// drag loop (XDND under X) carries the bin's project items; the new button and its track are in the
// saved project (read by plistutil), and one undo takes both away. The screen with the palette is
// saved as menu-drop-palette.png in test-output.
TEST_F(MenuEditorCommandsTest, AMovieFromTheBinHeldOverTheMenuBecomesAButtonAndTrackChosenInThePalette)
{
    if (QStandardPaths::findExecutable(QStringLiteral("plistutil")).isEmpty())
        GTEST_SKIP() << "plistutil is not installed";
    const auto settle = [] {
        auto& queue = Platform::EndOfTurnQueue::instance();
        for (int turn = 0; turn < 8 && queue.pendingCount() > 0; ++turn)
            queue.drain();
    };
    const auto waitUntil = [&](const std::function<bool()>& cond) {
        QDeadlineTimer deadline(20000);
        while (!cond() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            settle();
        }
        return cond();
    };
    // The object data of the project saved into a new bundle, as plistutil reads it.
    const auto savedObjects = [&](const QString& name) {
        const QString bundle = path(name);
        panels->savePaths.push_back(bundle);
        EXPECT_TRUE(document->saveDocumentAs());
        QProcess plistutil;
        plistutil.start("plistutil",
                        {"-i", DVDProjectBundle::resourceItemPath(bundle, DVDProjectBundle::kObjectDataB), "-f", "xml"});
        EXPECT_TRUE(plistutil.waitForFinished(20000));
        return QString::fromUtf8(plistutil.readAllStandardOutput());
    };
    // The first track is taken, so that the drop makes a track of its own.
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path("Opening.m2v"), 30));
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(path("Voyage.m2v"), 45));
    DVDTrackInterface tracks(*project);
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    const uint32_t tracksBefore = tracks.getNumDiskTracks();

    openEditor();
    QWidget* window = editor->canvasView()->window();
    window->setGeometry(440, 40, 1000, 760);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto binHost = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(binHost.get());
    auto* bin = new VEZIProjectBinModule;
    struct BinGoes {
        VEZIProjectBinModule* bin;
        ~BinGoes()
        {
            bin->setProjectDocument(nullptr);
            delete bin;
        }
    } binGoes{bin};
    bin->setProjectDocument(document);
    layout->addWidget(bin->view());
    binHost->setGeometry(20, 40, 400, 500);
    binHost->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(binHost.get()));
    bin->importFiles({path("Voyage.m2v")}, 0);
    bin->runScheduledImport();
    settle();
    DVDOID movie = 0;
    for (DVDOID oid : bin->lastImportedObjects())
        movie = oid;
    ASSERT_TRUE(isValidOID(movie));
    auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(movie));
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        if (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED)
            asset->doParse();
        return asset->isReadyForUse();
    })) << "the bin drags only assets ready for use";
    VEZIBinOutlineView* rows = bin->outlineView();
    const QModelIndex row = bin->indexForOID(movie);
    ASSERT_TRUE(row.isValid());
    rows->scrollTo(row);

    VEZIAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    VEZIDropTargetManager* palette = delegate.dropTargetManager();
    ASSERT_NE(palette, nullptr);
    // The synthetic drag holds the button in the drag loop only; the palette's closing check asks too.
    palette->setMouseButtonsProvider([] { return Qt::MouseButtons(Qt::LeftButton); });
    settle();
    project->getUndoManager()->getKorrelUndoManager()->endAutoGroup();
    const QString before = savedObjects(QStringLiteral("Before.qavproj"));
    ASSERT_FALSE(before.isEmpty()) << "plistutil could not read the project";

    // The drag: pressed on the bin's row and moved until the bin starts its drag. Inside the drag
    // loop the pointer goes onto the menu and rests there; once the palette is up it goes onto the
    // choice and is let go. An Escape ends a drag that went wrong.
    const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(out);
    const QPoint onMenu = editor->canvasView()->mapToGlobal(viewPointOf(QPointF(200, 150)).toPoint());
    QObject loop;
    QStringList shown;
    bool shot = false;
    const auto post = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QCursor::setPos(at);
        QCoreApplication::postEvent(&loop, new QMouseEvent(type, QPointF(), QPointF(at), button, held, Qt::NoModifier));
    };
    post(QEvent::MouseMove, onMenu + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
    post(QEvent::MouseMove, onMenu, Qt::NoButton, Qt::LeftButton);
    QTimer watch;
    QDeadlineTimer opened;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!palette->windowIsShowing()) {
                    return;
        }
        if (opened.isForever()) {
            opened = QDeadlineTimer(300); // drawn and shown on the screen first
            return;
        }
        if (!opened.hasExpired() || shot)
            return;
        shot = true;
        for (VEZIDropTargetView* target : palette->targets())
            shown << target->choice().mainText;
        QScreen* screen = QGuiApplication::primaryScreen();
        // The screen, with the palette drawn at its place over it (the server may not have painted
        // the new window yet); offscreen, the canvas's window stands for the screen.
        QImage screenshot = screen->grabWindow(0).toImage();
        QPoint origin;
        if (screenshot.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen")) {
            screenshot = window->grab().toImage();
            origin = window->geometry().topLeft();
        }
        QPainter painter(&screenshot);
        painter.drawPixmap(palette->window()->geometry().topLeft() - origin, palette->window()->grab());
        painter.end();
        screenshot.save(out + QStringLiteral("/menu-drop-palette.png"));
        const int choice = int(shown.indexOf(QStringLiteral("Create Button and Track")));
        if (choice < 0) {
            QCoreApplication::postEvent(&loop, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            return;
        }
        VEZIDropTargetView* target = palette->targets()[size_t(choice)];
        const QPoint on = target->mapToGlobal(target->rect().center());
        post(QEvent::MouseMove, on + QPoint(0, 2), Qt::NoButton, Qt::LeftButton);
        post(QEvent::MouseMove, on, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::postEvent(&loop, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(), QPointF(on),
                                                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });
    watch.start(50);
    QTimer::singleShot(15000, &loop, [&] {
        QCoreApplication::postEvent(&loop, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    QWidget* viewport = rows->viewport();
    const QPoint from = rows->visualRect(row).center();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    const int step = QApplication::startDragDistance() + 1;
    QTest::mouseMove(viewport, from + QPoint(step, 0));
    QTest::mouseMove(viewport, from + QPoint(2 * step, 0));
    watch.stop();
    QCoreApplication::removePostedEvents(&loop);

    ASSERT_TRUE(shot) << "the palette opened while the drag rested on the menu";
    EXPECT_EQ(shown, (QStringList{"Set Background", "Create Button and Track", "Create Button", "Create Drop Zone",
                                  "Create Chapter Index"}));
    ASSERT_TRUE(waitUntil([&] { return menus.getNumMenuButtons(menu) == 1; })) << "the chosen action ran";
    EXPECT_FALSE(palette->windowIsShowing());
    ASSERT_EQ(tracks.getNumDiskTracks(), tracksBefore + 1);
    const DVDOID track = tracks.getDiskTrackID(tracksBefore);
    const DVDOID button = menus.getMenuButtonID(menu, 0);
    EXPECT_EQ(buttons.getButtonTarget(button), track);
    EXPECT_EQ(tracks.getTrackName(track), QStringLiteral("Voyage"));
    EXPECT_EQ(buttons.getButtonName(button), QStringLiteral("Voyage"));
    EXPECT_EQ(tracks.getTrackEndTarget(track), menu);

    // Saved: the track and the button named after it, as another program reads the file.
    settle();
    const QString after = savedObjects(QStringLiteral("After.qavproj"));
    const QString named = QStringLiteral("<string>Voyage</string>");
    EXPECT_EQ(after.count(named), before.count(named) + 2) << "the track's and the button's names";
    EXPECT_GT(after.count(QStringLiteral("JumpWhenActivated")), before.count(QStringLiteral("JumpWhenActivated")));

    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Button"));
    undo->undo();
    settle();
    EXPECT_EQ(menus.getNumMenuButtons(menu), 0u);
    EXPECT_EQ(tracks.getNumDiskTracks(), tracksBefore);
    const QString undone = savedObjects(QStringLiteral("Undone.qavproj"));
    EXPECT_EQ(undone.count(named), before.count(named));
}

// A shared shape whose file is imported again with replace (new contents under the same name) while
// a menu that uses it is open in the editor's window: the open menu's button reads the new picture at
// once, so the canvas shows what a fresh opening of the menu shows, not the old shape.
TEST_F(MenuEditorCommandsTest, AReplacedSharedShapeIsShownAtOnceByTheMenuOpenInTheEditor)
{
    // The user's and the machine's element folders (the shared shape folder among them) inside the
    // test's own folder.
    struct Restore {
        const char* name;
        QByteArray value;
        ~Restore() { value.isEmpty() ? qunsetenv(name) : qputenv(name, value); }
    } restoreHome{"XDG_DATA_HOME", qgetenv("XDG_DATA_HOME")}, restoreDirs{"XDG_DATA_DIRS", qgetenv("XDG_DATA_DIRS")};
    qputenv("XDG_DATA_HOME", path("user").toUtf8());
    qputenv("XDG_DATA_DIRS", path("machine").toUtf8());
    ASSERT_TRUE(QDir().mkpath(path("machine")));

    const QString file = path("Badge.png");
    const auto writeShape = [&](bool leftHalfClear) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::white);
        if (leftHalfClear)
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 32; ++x)
                    image.setPixel(x, y, 0);
        return image.save(file);
    };
    ASSERT_TRUE(writeShape(false));
    DVDThemeInterface looks(*project);
    const DVDOID shape = looks.importShape(file, true);
    ASSERT_TRUE(isValidOID(shape));
    ASSERT_TRUE(looks.getAssetFileName(shape).startsWith(path(QString()))) << looks.getAssetFileName(shape).toStdString();
    const DVDOID button = addObject("button", QRectF(120, 100, 240, 240));
    DVDButtonInterface(*project).setButtonShapeAsset(button, shape);
    const DVDOID other = DVDMenuInterface(*project).newMenu(~0u);
    ASSERT_TRUE(isValidOID(other));
    openEditor();
    QWidget* window = editor->view()->window();
    window->resize(1200, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    VEZIMenuEditorView* view = editor->canvasView();
    ASSERT_TRUE(menuEditorWaitFor([&] { return view->width() > 0; }));
    Platform::EndOfTurnQueue::instance().drain();
    QCoreApplication::processEvents();

    // The button's left half, where the new shape is clear.
    const QRect leftHalf = QRectF(viewPointOf(QPointF(140, 130)), viewPointOf(QPointF(220, 310))).toRect();
    const auto shown = [&] {
        Platform::EndOfTurnQueue::instance().drain();
        QCoreApplication::processEvents();
        return view->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(leftHalf);
    };
    const QImage before = shown();

    ASSERT_TRUE(writeShape(true));
    EXPECT_EQ(looks.importShape(file, true, true), shape) << "the shared file's asset, read again";
    const QImage after = shown();

    // What the menu shows once it is opened afresh.
    editor->setOID(other);
    Platform::EndOfTurnQueue::instance().drain();
    editor->setOID(menu);
    Platform::EndOfTurnQueue::instance().drain();
    const QImage reopened = shown();
    ASSERT_NE(reopened, before) << "the new shape looks different where it is clear";
    EXPECT_EQ(after, reopened) << "the open menu showed the old shape until it was opened again";
}

// Select All and Delete from the canvas change many buttons at once: the renderer holds its drawing
// for the whole command and shows the result once at the end of the turn, not button by button.
TEST_F(MenuEditorCommandsTest, SelectAllAndDeleteAreDrawnOnceForTheWholeMenu)
{
    addObject("button", QRectF(100, 100, 120, 60));
    addObject("button", QRectF(300, 100, 120, 60));
    addObject("text", QRectF(100, 300, 150, 40), "Third");
    openEditor();
    VEZIMenuEditorView* view = editor->canvasView();
    VEZIMenuRenderer* renderer = view->menuRenderer();
    ASSERT_NE(renderer, nullptr);
    select({});

    struct Step {
        const char* command;
        size_t selectedAfter, objectsAfter;
    };
    for (const Step& step : {Step{"selectAll:", 3, 3}, Step{"delete:", 0, 0}}) {
        const uint64_t before = renderer->refreshCount();
        view->performCommand(QString::fromLatin1(step.command), nullptr);
        EXPECT_TRUE(renderer->isComplexNotificationInProgress()) << step.command;
        EXPECT_EQ(before, renderer->refreshCount()) << step.command << ": nothing drawn during the command";
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_FALSE(renderer->isComplexNotificationInProgress()) << step.command;
        EXPECT_EQ(before + 1, renderer->refreshCount()) << step.command << ": drawn once at its end";
        EXPECT_EQ(selectedObjects().size(), step.selectedAfter) << step.command;
        EXPECT_EQ(DVDMenuInterface(*project).getNumMenuButtons(menu), step.objectsAfter) << step.command;
        EXPECT_EQ(renderer->getContents().size(), step.objectsAfter) << step.command;
    }
}
