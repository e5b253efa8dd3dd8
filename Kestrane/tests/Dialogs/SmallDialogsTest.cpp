// The assets-in-use dialog, the language dialog, context menus and the document window.
#include "Dialogs/AssetsInUseDialog.h"
#include "Dialogs/VEZIContextSensitiveMenuHandler.h"
#include "Dialogs/VEZILanguageDialogController.h"
#include "VEZIDocumentWindowClass.h"

#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "Runtime/Log.h"
#include "Utilities/QAVViewAdditions.h"

#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "WorkspaceTestSupport.h"

namespace {

// ---- Assets in use ----

// A small asset tree: folders hold children; some assets are referenced by users.
class TreeModel : public AssetsInUseDialog::Model {
public:
    void folder(DVDOID id, std::vector<DVDOID> children) { folders[id] = std::move(children); }
    bool isFolder(DVDOID oid) const override { return folders.count(oid); }
    uint32_t numChildren(DVDOID f) const override { return folders.count(f) ? uint32_t(folders.at(f).size()) : 0; }
    DVDOID nthChild(DVDOID f, uint32_t n) const override { return folders.at(f).at(n); }
    bool isReferenced(DVDOID oid) const override { return sources.count(oid) && !sources.at(oid).empty(); }
    void deleteAssetOrFolder(DVDOID oid) override
    {
        deleted.push_back(oid);
        for (auto& [id, children] : folders)
            std::erase(children, oid);
    }
    std::vector<DVDOID> sourcesOfConnectionsWithTarget(DVDOID target) const override
    {
        return sources.count(target) ? sources.at(target) : std::vector<DVDOID>{};
    }
    DVDOID userOf(DVDOID source) const override { return users.count(source) ? users.at(source) : source; }
    QString name(DVDOID oid) const override { return names.value(oid, QString::number(oid)); }
    QString typeName(DVDOID oid) const override { return types.value(oid, QStringLiteral("Asset")); }

    std::map<DVDOID, std::vector<DVDOID>> folders;
    std::map<DVDOID, std::vector<DVDOID>> sources;
    std::map<DVDOID, DVDOID> users;
    QHash<DVDOID, QString> names, types;
    std::vector<DVDOID> deleted;
};

TEST(AssetsInUseDialog, KeepsTheFoldersOfAUsedAssetAndDeletesTheRest)
{
    // 1 { 2 { 3 { 30 used, 31 } , 4 { 40 } , 20 } , 10 }, and the loose asset 50.
    auto model = std::make_unique<TreeModel>();
    model->folder(1, {2, 10});
    model->folder(2, {3, 4, 20});
    model->folder(3, {30, 31});
    model->folder(4, {40});
    model->sources[30] = {900};
    TreeModel* tree = model.get();
    AssetsInUseDialog dialog(std::move(model), {1, 50}, true);
    EXPECT_EQ(dialog.typeList(), QList<DVDOID>{30});
    EXPECT_TRUE(dialog.assetIsInUse());
    std::vector<DVDOID> deleted = tree->deleted;
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<DVDOID>{4, 10, 20, 31, 40, 50}));
    EXPECT_EQ(tree->folders.at(1), (std::vector<DVDOID>{2}));
    EXPECT_EQ(tree->folders.at(2), (std::vector<DVDOID>{3}));
    EXPECT_EQ(tree->folders.at(3), (std::vector<DVDOID>{30}));
}

TEST(AssetsInUseDialog, AFolderEndingInAUsedAssetSurvivesItsEmptySubfolder)
{
    auto model = std::make_unique<TreeModel>();
    model->folder(1, {2, 11, 12});
    model->folder(2, {21});
    model->sources[12] = {900};
    TreeModel* tree = model.get();
    AssetsInUseDialog dialog(std::move(model), {1}, true);
    EXPECT_EQ(dialog.typeList(), QList<DVDOID>{12});
    EXPECT_EQ(tree->folders.at(1), (std::vector<DVDOID>{12}));
    std::vector<DVDOID> deleted = tree->deleted;
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<DVDOID>{2, 11, 21}));
}

TEST(AssetsInUseDialog, NothingIsDeletedWithoutTheFlagAndNothingUsedShowsNoPanel)
{
    auto model = std::make_unique<TreeModel>();
    model->folder(1, {11, 12});
    TreeModel* tree = model.get();
    AssetsInUseDialog dialog(std::move(model), {1, 13}, false);
    EXPECT_TRUE(dialog.typeList().isEmpty());
    EXPECT_FALSE(dialog.assetIsInUse());
    EXPECT_TRUE(tree->deleted.empty());
}

TEST(AssetsInUseDialog, ListsEachUserOnceWithItsType)
{
    auto model = std::make_unique<TreeModel>();
    // Asset 5 is used by two buttons (70, 71) of menu 7 and by clip 80 of track 8; the users are
    // listed in id order, whatever the order of the connections.
    model->sources[5] = {80, 70, 71, 80, 70};
    model->users = {{70, 7}, {71, 7}, {80, 8}};
    model->names = {{5, "Beach.mov"}, {7, "Main Menu"}, {8, "Holiday"}};
    model->types = {{7, "Menu"}, {8, "Track"}};
    AssetsInUseDialog dialog(std::move(model), {5}, true);
    ASSERT_EQ(dialog.typeList(), QList<DVDOID>{5});
    EXPECT_EQ(dialog.linksTextForRow(0), "Main Menu (Menu)\nHoliday (Track)\n");
    EXPECT_EQ(dialog.linksTextForRow(1), "");

    // The panel shows the first asset's users at once.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(dialog.panel(), nullptr);
        EXPECT_EQ(dialog.shownLinkText(), "Main Menu (Menu)\nHoliday (Track)\n");
        dialog.panel()->reject();
    });
    EXPECT_EQ(dialog.showAssetLinkWindow(), QDialog::Rejected);
}

// ---- Context menus ----

class FourItemMenu : public VEZIContextSensitiveMenuHandler {
public:
    QString menuNibName() const override { return QStringLiteral("FourItemTemplate"); }
};
class MissingTemplateMenu : public VEZIContextSensitiveMenuHandler {
public:
    QString menuNibName() const override { return QStringLiteral("NoSuchTemplate"); }
};

TEST(VEZIContextSensitiveMenuHandler, RunTimeItemsFollowOneSeparator)
{
    VEZIContextSensitiveMenuHandler::registerMenuTemplate("FourItemTemplate", [](QMenu& menu) {
        for (const char* title : {"Cut", "Copy", "Paste", "Delete"})
            menu.addAction(title);
    });
    FourItemMenu handler;
    ASSERT_NE(handler.menu(), nullptr);
    EXPECT_EQ(handler.menu()->actions().size(), 4);
    handler.addItemWithTitle("Marker 1", "goToMarker:");
    handler.addItem(new QAction("Marker 2", handler.menu()));
    handler.addItemWithTitle("Marker 3", "goToMarker:", QKeySequence("Ctrl+3"));
    const QList<QAction*> items = handler.menu()->actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_TRUE(items[4]->isSeparator());
    int separators = 0;
    for (QAction* item : items)
        separators += item->isSeparator();
    EXPECT_EQ(separators, 1);
    EXPECT_EQ(items[5]->text(), "Marker 1");
    EXPECT_EQ(items[7]->shortcut(), QKeySequence("Ctrl+3"));

    // The base's own template is empty: the first run-time item still stands below a separator.
    VEZIContextSensitiveMenuHandler plain;
    plain.addItemWithTitle("Only", "only:");
    ASSERT_EQ(plain.menu()->actions().size(), 2);
    EXPECT_TRUE(plain.menu()->actions()[0]->isSeparator());

    QStringList logged;
    const auto old = Platform::setLogSink([&](const QString& line) { logged << line; });
    MissingTemplateMenu missing;
    EXPECT_EQ(missing.menu(), nullptr);
    EXPECT_EQ(missing.addItemWithTitle("Lost", "lost:"), nullptr);
    Platform::setLogSink(old);
    EXPECT_EQ(logged.filter("Unable to load nib 'NoSuchTemplate'").size(), 1);
}

// ---- Document window ----

// The root of a document window: counts the maximise toggles; its view has a text field.
class MaximizingPane : public QAVModule {
public:
    MaximizingPane() : QAVModule(QString())
    {
        auto* view = new QWidget;
        auto* layout = new QVBoxLayout(view);
        plain = new QLabel(QStringLiteral("editor"));
        plain->setFocusPolicy(Qt::StrongFocus);
        field = new QLineEdit;
        layout->addWidget(plain);
        layout->addWidget(field);
        setView(view);
        registerAction(VEZIDocumentWindowClass::kMaximizeAction, [this](QObject*) { ++toggles; });
    }
    QString moduleClassName() const override { return QStringLiteral("MaximizingPane"); }
    const Glaze::WindowClass& moduleWindowClass() const override { return VEZIDocumentWindowClass::windowClass(); }
    int toggles = 0;
    QLabel* plain = nullptr;
    QLineEdit* field = nullptr;
};

void sendSpace(QWidget* to, QEvent::Type type, bool autoRepeat)
{
    QKeyEvent event(type, Qt::Key_Space, Qt::ShiftModifier, QStringLiteral(" "), autoRepeat);
    QApplication::sendEvent(to, &event);
}

TEST(VEZIDocumentWindowClass, ShiftSpaceTogglesOnATapAndMaximisesWhileHeld)
{
    MaximizingPane pane;
    NorvWindowController controller(&pane);
    controller.showWindow();
    auto* window = dynamic_cast<VEZIDocumentWindowClass*>(controller.window());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    pane.plain->setFocus();

    // A tap: the press toggles, the release does nothing more.
    sendSpace(pane.plain, QEvent::KeyPress, false);
    sendSpace(pane.plain, QEvent::KeyRelease, false);
    EXPECT_EQ(pane.toggles, 1);

    // Held until it repeats: maximised at the press, back at the release.
    sendSpace(pane.plain, QEvent::KeyPress, false);
    EXPECT_EQ(pane.toggles, 2);
    for (int i = 0; i < 3; ++i) {
        sendSpace(pane.plain, QEvent::KeyRelease, true);
        sendSpace(pane.plain, QEvent::KeyPress, true);
    }
    EXPECT_EQ(pane.toggles, 2);
    sendSpace(pane.plain, QEvent::KeyRelease, false);
    EXPECT_EQ(pane.toggles, 3);

    // In a text field the space is typed.
    pane.field->setFocus();
    QTest::keyClick(pane.field, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(pane.toggles, 3);
    EXPECT_EQ(pane.field->text(), " ");
}

TEST(VEZIDocumentWindowClass, NestedUpdateBracketsEndAtOneFlush)
{
    VEZIDocumentWindowClass window;
    window.show();
    window.disableUpdatesUntilFlush();
    EXPECT_FALSE(window.updatesEnabled());
    window.disableUpdatesUntilFlush();
    EXPECT_TRUE(window.updatesDisabledUntilFlush());
    window.flushWindow();
    EXPECT_TRUE(window.updatesEnabled());
    EXPECT_FALSE(window.updatesDisabledUntilFlush());
    window.flushWindow();
    EXPECT_TRUE(window.updatesEnabled());
}

// A view that hears of mouse moves through its window.
class MoveListener : public QLabel, public VEZIMouseMovedPosting {
public:
    MoveListener() : QLabel(QStringLiteral("moves")) { setMinimumSize(80, 40); }
    bool shouldPostEventNotifications() const override { return wants; }
    void postEventNotification(QMouseEvent* event) override { moves << event->position().toPoint(); }
    bool wants = true;
    QList<QPoint> moves;
};

// A view that takes the key state back whenever its window becomes key.
class Reactivating : public QLineEdit, public VEZIKeyWindowReactivating {
public:
    void reactivateKeyWindow() override { ++reactivations; }
    int reactivations = 0;
};

// A registered drop view that records the drags it gets; with `refuse` its own test turns them away.
class DropView : public QLabel, public QAVDragHitTesting {
public:
    explicit DropView(const QString& name, bool refuse = false) : QLabel(name), refuse(refuse)
    {
        setMinimumSize(60, 40);
        QAVAdditions::registerForDraggedTypes(this, {QStringLiteral("text/uri-list")});
    }
    QWidget* hitTestWithDraggingInfo(QPointF, const QStringList&) override { return refuse ? nullptr : this; }
    bool refuse;
    QStringList got;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { got << "enter", e->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* e) override { got << "move", e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override { got << "drop", e->acceptProposedAction(); }
};

// A view that lays out its own cursor areas: one cursor over all of it.
class CursorView : public QLabel, public QAVCursorRects {
public:
    CursorView() : QLabel(QStringLiteral("cursor")) {}
    void resetCursorRects() override { ++resets, setCursor(Qt::CrossCursor); }
    int resets = 0;
};

// The root of a document window with the views the window's event handling is tested with.
class EventPane : public QAVModule {
public:
    EventPane() : QAVModule(QString())
    {
        auto* view = new QWidget;
        auto* layout = new QVBoxLayout(view);
        for (QWidget* w : std::initializer_list<QWidget*>{listener = new MoveListener, plain = new QLabel("plain"),
                                                          noKey = new QLabel("no key"), field = new Reactivating,
                                                          bin = new DropView("bin"), text = new QLineEdit,
                                                          cursorView = new CursorView, fixedCursor = new QLabel("fixed")})
            layout->addWidget(w);
        refusing = new DropView("refusing", true);
        refusing->setParent(bin);
        refusing->setGeometry(0, 0, 30, 20);
        noKey->setMinimumSize(60, 30);
        QAVAdditions::setWantsWindowToBecomeKey(noKey, false);
        fixedCursor->setCursor(Qt::PointingHandCursor);
        setView(view);
    }
    QString moduleClassName() const override { return QStringLiteral("EventPane"); }
    const Glaze::WindowClass& moduleWindowClass() const override { return VEZIDocumentWindowClass::windowClass(); }
    MoveListener* listener;
    QLabel* plain;
    QLabel* noKey;
    Reactivating* field;
    DropView* bin;
    DropView* refusing;
    QLineEdit* text;
    CursorView* cursorView;
    QLabel* fixedCursor;
};

template <class Done>
bool settleUntil(Done done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

class DocumentWindowEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = std::make_unique<NorvWindowController>(&pane);
        controller->showWindow();
        window = dynamic_cast<VEZIDocumentWindowClass*>(controller->window());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        if (window)
            window->hide();
    }
    EventPane pane;
    std::unique_ptr<NorvWindowController> controller;
    VEZIDocumentWindowClass* window = nullptr;
};

TEST_F(DocumentWindowEvents, MouseMovesReachTheViewThatAsksWhileTheWindowAcceptsThem)
{
    // Moves come from the window system, as the mouse makes them.
    const auto moveTo = [&](QWidget* view, QPoint at) {
        QTest::mouseMove(window->windowHandle(), view->mapTo(window, at));
        QCoreApplication::processEvents();
    };
    const QPoint inside = pane.listener->rect().center();
    moveTo(pane.listener, inside);
    EXPECT_TRUE(pane.listener->moves.isEmpty()) << "the window does not take mouse moves by default";

    window->setAcceptsMouseMovedEvents(true);
    moveTo(pane.listener, inside + QPoint(1, 0));
    ASSERT_EQ(pane.listener->moves.size(), 1) << "once, though the move passes several widgets";
    EXPECT_EQ(pane.listener->moves[0], inside + QPoint(1, 0)) << "in the view's own coordinates";

    moveTo(pane.plain, pane.plain->rect().center());
    EXPECT_EQ(pane.listener->moves.size(), 1) << "a move over another view is not its";
    pane.listener->wants = false;
    moveTo(pane.listener, inside);
    EXPECT_EQ(pane.listener->moves.size(), 1);
}

TEST_F(DocumentWindowEvents, AClickOnANonActivatingViewLeavesTheKeyWindowKey)
{
    // (Events of one pointing device share their point: each is made just before it is asked about.)
    auto canBecomeKey = [&](QWidget* on, Qt::MouseButton button, bool flag) {
        const QPoint local = on->rect().center();
        const QMouseEvent press(QEvent::MouseButtonPress, local, on->mapToGlobal(local), button, button, Qt::NoModifier);
        return window->visibleAndCanBecomeKeyLimitedOK(flag, &press);
    };
    EXPECT_FALSE(canBecomeKey(pane.noKey, Qt::LeftButton, true));
    EXPECT_TRUE(canBecomeKey(pane.plain, Qt::LeftButton, true));
    EXPECT_FALSE(canBecomeKey(pane.plain, Qt::LeftButton, false));
    EXPECT_TRUE(canBecomeKey(pane.noKey, Qt::RightButton, true));

    // Another window is key; a click on the view, during which the window manager activates ours,
    // ends with the other window key again. A click elsewhere makes ours key, and its first
    // responder takes the key state back.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    pane.field->setFocus();
    QTest::mousePress(pane.noKey, Qt::LeftButton);
    window->activateWindow();
    QTest::mouseRelease(pane.noKey, Qt::LeftButton);
    EXPECT_TRUE(settleUntil([&] { return QApplication::activeWindow() == &other && !window->isActiveWindow(); }));
    EXPECT_EQ(pane.field->reactivations, 0);

    QTest::mousePress(pane.plain, Qt::LeftButton);
    window->activateWindow();
    QTest::mouseRelease(pane.plain, Qt::LeftButton);
    EXPECT_TRUE(settleUntil([&] { return QApplication::activeWindow() == window; }));
    EXPECT_EQ(pane.field->reactivations, 1);
}

TEST_F(DocumentWindowEvents, DragsGoToTheViewTheRegisteredTypesChoose)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/clip.m2v"))});
    auto send = [&](QWidget* to, QEvent::Type type) {
        const QPoint at = to->rect().topLeft() + QPoint(5, 5);
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(to, &e);
            return e.isAccepted();
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent e(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(to, &e);
            return e.isAccepted();
        }
        QDropEvent e(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(to, &e);
        return e.isAccepted();
    };
    // Qt offers the drag to the view on top; its own test refuses, so the view below takes it.
    EXPECT_EQ(window->findDragTargetFrom(pane.refusing->mapTo(window, QPointF(5, 5)), files.formats()), pane.bin);
    EXPECT_TRUE(send(pane.refusing, QEvent::DragEnter));
    EXPECT_TRUE(send(pane.refusing, QEvent::DragMove));
    EXPECT_TRUE(send(pane.refusing, QEvent::Drop));
    EXPECT_TRUE(pane.refusing->got.isEmpty());
    EXPECT_EQ(pane.bin->got, (QStringList{"enter", "move", "drop"}));

    // Types nobody registered: nothing takes them, except the window once it registers them.
    QMimeData other;
    other.setData(QStringLiteral("application/x-vantaro-test"), "x");
    const QPointF overPlain = pane.plain->mapTo(window, QPointF(5, 5));
    EXPECT_EQ(window->findDragTargetFrom(overPlain, other.formats()), nullptr);
    QAVAdditions::registerForDraggedTypes(window, {QStringLiteral("application/x-vantaro-test")});
    EXPECT_EQ(window->findDragTargetFrom(overPlain, other.formats()), window);
    QAVAdditions::registerForDraggedTypes(window, {});

    // A text field keeps Qt's own text drops.
    QMimeData words;
    words.setText(QStringLiteral("dropped"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane.text, &enter);
    EXPECT_TRUE(enter.isAccepted());
}

TEST_F(DocumentWindowEvents, AHiddenViewDropsItsCursorAreasAndLaysThemOutWhenShown)
{
    QAVAdditions::rebuildCursorRects(pane.cursorView);
    ASSERT_TRUE(pane.cursorView->testAttribute(Qt::WA_SetCursor));
    const int resets = pane.cursorView->resets;

    pane.cursorView->hide();
    pane.fixedCursor->hide();
    EXPECT_FALSE(pane.cursorView->testAttribute(Qt::WA_SetCursor));
    EXPECT_TRUE(pane.fixedCursor->testAttribute(Qt::WA_SetCursor)) << "a fixed Qt cursor stays";
    EXPECT_EQ(pane.fixedCursor->cursor().shape(), Qt::PointingHandCursor);

    pane.cursorView->show();
    EXPECT_TRUE(settleUntil([&] { return pane.cursorView->resets > resets; }));
    EXPECT_EQ(pane.cursorView->cursor().shape(), Qt::CrossCursor);
}

// ---- With a project ----

class LanguageDialogTest : public WorkspaceFixture {};

TEST_F(LanguageDialogTest, SixteenLanguagesRefuseAnother)
{
    VEZILanguageDialogController dialog(document->project());
    DVDDiskInterface disc(*document->project());
    ASSERT_EQ(dialog.languageTable()->rowCount(), 2);
    while (disc.getNumDiskLanguages() < 16)
        dialog.addLanguage();
    EXPECT_EQ(dialog.languageTable()->rowCount(), 16);
    EXPECT_TRUE(panels->alerts.empty());

    dialog.addLanguage();
    EXPECT_EQ(disc.getNumDiskLanguages(), 16u);
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].title, "Too many languages");
    EXPECT_TRUE(panels->alerts[0].message.endsWith("16")) << panels->alerts[0].message.toStdString();
    EXPECT_EQ(panels->alerts[0].buttons, QStringList{"OK"});

    // Removing the selected row deletes that language.
    dialog.languageTable()->selectRow(15);
    dialog.removeLanguage();
    EXPECT_EQ(disc.getNumDiskLanguages(), 15u);
    EXPECT_EQ(dialog.languageTable()->rowCount(), 15);
}

TEST_F(LanguageDialogTest, EditsReachTheProjectAndAClearedNameShowsUndefined)
{
    VEZILanguageDialogController dialog(document->project());
    DVDDiskInterface disc(*document->project());
    ASSERT_EQ(dialog.selectedLanguageIndex(), int(disc.getDiskLanguageIndex(disc.getCurrentLanguage())));
    dialog.languageTable()->item(1, 0)->setText(QStringLiteral("Français"));
    EXPECT_EQ(DVDLanguageInterface(*document->project()).getLanguageName(language2), "Français");

    DVDLanguageInterface(*document->project()).setLanguageName(language2, QString());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(dialog.languageTable()->item(1, 0)->text(), "Undefined Language");

    QTimer::singleShot(0, &dialog, [&] { dialog.OK(); });
    EXPECT_EQ(dialog.exec(), 1);
    QTimer::singleShot(0, &dialog, [&] { dialog.Cancel(); });
    EXPECT_EQ(dialog.exec(), 0);
}

TEST_F(LanguageDialogTest, TheProjectWindowIsADocumentWindow)
{
    makeWorkspace(fourTabWorkspace());
    workspace->showWindow();
    EXPECT_NE(dynamic_cast<VEZIDocumentWindowClass*>(workspace->windowController()->window()), nullptr);
}

} // namespace
