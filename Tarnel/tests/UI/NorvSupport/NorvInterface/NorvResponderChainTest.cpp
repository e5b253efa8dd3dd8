// Module windows: actions through the responder chain, toolbars from module hooks, window class
// and style, modal runs, the main window and its document.
#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvPaneloftExtensions.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvToolbar.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "UITestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

using R = NorvResponder;

// A module whose view holds a focusable area and a text field; it trims and copies.
class Panel : public NorvModule {
public:
    explicit Panel(const QString& name) : NorvModule(QString())
    {
        setLabel(name);
        auto* view = new QWidget;
        view->setObjectName(name);
        auto* layout = new QVBoxLayout(view);
        area = new QWidget(view);
        area->setFocusPolicy(Qt::StrongFocus);
        area->setMinimumSize(120, 80);
        field = new QLineEdit(view);
        layout->addWidget(area);
        layout->addWidget(field);
        setView(view);
        registerAction(QStringLiteral("trim:"), [this](QObject*) { ++trims; });
        registerAction(QStringLiteral("copy:"), [this](QObject*) { ++copies; });
    }
    bool validateLocalToolbarButton(QAction*) override { return trimEnabled; }

    QWidget* area;
    QLineEdit* field;
    int trims = 0;
    int copies = 0;
    bool trimEnabled = true;
};

// A root module that lays its panels side by side, saves, and offers a toolbar.
class ResponderWorkspace : public NorvModule {
public:
    ResponderWorkspace() : NorvModule(QString())
    {
        auto* view = new QWidget;
        view->resize(400, 240);
        new QHBoxLayout(view);
        setView(view);
        registerAction(QStringLiteral("save:"), [this](QObject*) { ++saves; });
    }
    void install(Panel* panel)
    {
        addSubmodule(panel);
        view()->layout()->addWidget(panel->view());
        panel->viewWasInstalled();
    }
    void uninstall(Panel* panel)
    {
        panel->viewWillBeRemoved();
        view()->layout()->removeWidget(panel->view());
        panel->view()->setParent(nullptr);
        removeSubmodule(panel);
    }

    QSize viewMinSize() const override { return QSize(300, 200); }
    std::optional<QStringList> moduleToolbarDefaultItemIdentifiers() const override
    {
        if (!withToolbar)
            return std::nullopt;
        return QStringList{QStringLiteral("Trim"), NorvToolbarSeparatorItemIdentifier, QStringLiteral("Save"),
                           NorvToolbarFlexibleSpaceItemIdentifier, QStringLiteral("Frobnicate")};
    }
    std::optional<QStringList> moduleToolbarAllowedItemIdentifiers() const override
    {
        return QStringList{QStringLiteral("Trim"), QStringLiteral("Save"), QStringLiteral("Export")};
    }
    QAction* moduleToolbarItemForItemIdentifier(NorvToolbar*, const QString& identifier, bool willBeInserted) override
    {
        asked << identifier + (willBeInserted ? QStringLiteral("+") : QStringLiteral("?"));
        auto* item = new QAction(identifier);
        NorvSetActionName(item, identifier.toLower() + QLatin1Char(':'));
        return item;
    }

    bool withToolbar = true;
    int saves = 0;
    QStringList asked;
};

// A root module with two panels in a shown, active window.
struct ModuleWindow {
    explicit ModuleWindow(bool withToolbar = true, NorvDocument* document = nullptr)
    {
        workspace = new ResponderWorkspace;
        workspace->withToolbar = withToolbar;
        workspace->setDocument(document);
        a = new Panel(QStringLiteral("A"));
        b = new Panel(QStringLiteral("B"));
        // The panels come in after the window exists.
        controller = std::make_unique<NorvWindowController>(workspace);
        workspace->install(a);
        workspace->install(b);
        controller->showWindow();
        activate();
    }
    ~ModuleWindow()
    {
        controller.reset();
        delete workspace; // and its panels
    }
    QWidget* window() const { return controller->window(); }
    void activate() const
    {
        window()->activateWindow();
        spinUntil([&] { return QApplication::activeWindow() == window(); });
    }
    void focus(QWidget* w) const
    {
        w->setFocus();
        spinUntil([&] { return window()->focusWidget() == w; });
        turnEventLoop();
    }

    ResponderWorkspace* workspace;
    Panel* a;
    Panel* b;
    std::unique_ptr<NorvWindowController> controller;
};

TEST(NorvResponderChain, ActionsFollowTheFocusThroughInstalledModules)
{
    ModuleWindow mw;
    ASSERT_EQ(QApplication::activeWindow(), mw.window());
    QWidget* window = mw.window();

    mw.focus(mw.a->area);
    const QList<R> chain = NorvResponderChain(window);
    ASSERT_GE(chain.size(), 6);
    EXPECT_EQ(chain.mid(0, 5), (QList<R>{R::of(mw.a->area), R::of(mw.a->view()), R::of(mw.a),
                                         R::of(mw.workspace->view()), R::of(mw.workspace)}));
    EXPECT_EQ(chain.last(), R::of(window));

    struct Case {
        QWidget* focus;
        NorvModule* active;
        const char* action;
        NorvModule* target;
    };
    const Case cases[] = {
        {mw.a->area, mw.a, "trim:", mw.a},
        {mw.b->area, mw.b, "trim:", mw.b},
        {mw.b->area, mw.b, "save:", mw.workspace},
        {mw.a->area, mw.a, "save:", mw.workspace},
        {mw.a->field, mw.a, "trim:", mw.a}, // the field does not trim: its module does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        mw.focus(c.focus);
        EXPECT_EQ(mw.controller->activeModule(), c.active);
        EXPECT_EQ(NorvKeyWindowActiveModule(), c.active);
        EXPECT_EQ(NorvTargetForAction(QString::fromLatin1(c.action)), R::of(c.target));
    }
    const int trimsA = mw.a->trims;
    const int trimsB = mw.b->trims;
    mw.focus(mw.b->area);
    EXPECT_TRUE(NorvSendAction(QStringLiteral("trim:")));
    mw.focus(mw.a->area);
    EXPECT_TRUE(mw.controller->sendAction(QStringLiteral("trim:")));
    EXPECT_EQ(mw.a->trims, trimsA + 1);
    EXPECT_EQ(mw.b->trims, trimsB + 1);
    EXPECT_TRUE(NorvSendAction(QStringLiteral("save:")));
    EXPECT_EQ(mw.workspace->saves, 1);

    // A focused text field takes the editing actions before the module around it.
    mw.a->field->setText(QStringLiteral("hello"));
    mw.focus(mw.a->field);
    mw.a->field->selectAll();
    EXPECT_EQ(NorvTargetForAction(QStringLiteral("delete:")), R::of(mw.a->field));
    EXPECT_TRUE(NorvSendAction(QStringLiteral("delete:")));
    EXPECT_EQ(mw.a->field->text(), QString());
    QAction copy;
    copy.setObjectName(QStringLiteral("copy:"));
    EXPECT_FALSE(NorvValidateAction(&copy)); // nothing selected: the field says no, and keeps it
    EXPECT_EQ(NorvTargetForAction(QStringLiteral("copy:")), R::of(mw.a->field));
    EXPECT_EQ(mw.a->copies, 0);

    // So does a text view, with its own undo.
    auto* notes = new QPlainTextEdit(QStringLiteral("notes"), mw.a->view());
    mw.a->view()->layout()->addWidget(notes);
    mw.focus(notes);
    notes->selectAll();
    QAction undo;
    undo.setObjectName(QStringLiteral("undo:"));
    EXPECT_FALSE(NorvValidateAction(&undo));
    EXPECT_TRUE(NorvSendAction(QStringLiteral("delete:")));
    EXPECT_EQ(notes->toPlainText(), QString());
    EXPECT_TRUE(NorvValidateAction(&undo));
    EXPECT_TRUE(NorvSendAction(QStringLiteral("undo:")));
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("notes"));
    EXPECT_EQ(mw.controller->activeModule(), mw.a);
    // Read-only, it keeps copying but lets the changing commands (undo included) go on along the
    // chain; a fresh text view has no step of its own to undo either.
    notes->setReadOnly(true);
    EXPECT_EQ(NorvTargetForAction(QStringLiteral("copy:")), R::of(notes));
    for (const char* action : {"paste:", "cut:", "delete:", "undo:", "redo:"})
        EXPECT_NE(NorvTargetForAction(QString::fromLatin1(action)), R::of(notes)) << action;
    notes->setReadOnly(false);
    auto* fresh = new QPlainTextEdit(mw.a->view());
    mw.a->view()->layout()->addWidget(fresh);
    mw.focus(fresh);
    EXPECT_NE(NorvTargetForAction(QStringLiteral("undo:")), R::of(fresh));
    EXPECT_EQ(NorvTargetForAction(QStringLiteral("paste:")), R::of(fresh));

    // Nobody answers: nothing is sent and the item is disabled.
    QAction unknown;
    unknown.setObjectName(QStringLiteral("frobnicate:"));
    EXPECT_FALSE(NorvTargetForAction(QStringLiteral("frobnicate:")));
    EXPECT_FALSE(NorvSendAction(QStringLiteral("frobnicate:")));
    EXPECT_FALSE(NorvValidateAction(&unknown));
}

TEST(NorvResponderChain, RemovedModulesLeaveTheChain)
{
    ModuleWindow mw(false);
    mw.focus(mw.b->area);
    EXPECT_TRUE(mw.b->isInResponderChain());
    const int trims = mw.b->trims;

    mw.workspace->uninstall(mw.b);
    EXPECT_FALSE(mw.b->isInResponderChain());
    EXPECT_FALSE(mw.b->nextResponder());
    EXPECT_EQ(NorvModule::moduleInsertedAfter(mw.b->view()), nullptr);
    QWidget* focus = mw.window()->focusWidget();
    EXPECT_TRUE(!focus || !mw.b->view()->isAncestorOf(focus)); // the focus left with the view
    for (const R& r : NorvResponderChain(mw.window()))
        EXPECT_NE(r.module, mw.b);
    EXPECT_FALSE(NorvSendAction(QStringLiteral("trim:"), nullptr, mw.window()));
    EXPECT_EQ(mw.b->trims, trims);
    delete mw.b;

    // Modules inserted after one view follow each other, the last inserted first; each leaves
    // the chain alone, also when it goes away while installed.
    auto* w = new QWidget;
    mw.workspace->view()->layout()->addWidget(w);
    Panel p1(QStringLiteral("P1")), p2(QStringLiteral("P2"));
    auto* p3 = new Panel(QStringLiteral("P3"));
    for (Panel* p : {&p1, &p2, p3}) {
        p->setView(w);
        p->viewWasInstalled();
    }
    const R after = R::of(mw.workspace->view());
    const auto linksFrom = [&](const R& start) {
        QList<R> links;
        for (R r = start; r && r != after; r = NorvNextResponder(r))
            links << r;
        return links;
    };
    EXPECT_EQ(linksFrom(R::of(w)), (QList<R>{R::of(w), R::of(p3), R::of(&p2), R::of(&p1)}));
    p2.viewWillBeRemoved();
    EXPECT_EQ(linksFrom(R::of(w)), (QList<R>{R::of(w), R::of(p3), R::of(&p1)}));
    p3->setView(nullptr); // w stays with p1
    delete p3;
    EXPECT_EQ(linksFrom(R::of(w)), (QList<R>{R::of(w), R::of(&p1)}));
    p1.viewWillBeRemoved();
    EXPECT_EQ(linksFrom(R::of(w)), (QList<R>{R::of(w)}));
    EXPECT_EQ(NorvModule::moduleInsertedAfter(w), nullptr);
    p2.setView(nullptr);
}

TEST(NorvResponderChain, ToolbarItemsComeFromTheRootModuleAndTravelTheChain)
{
    ModuleWindow mw;
    NorvToolbar* toolbar = mw.controller->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(mw.workspace->asked, (QStringList{"Trim+", "Save+", "Frobnicate+"}));
    QStringList identifiers;
    for (QAction* item : toolbar->actions())
        identifiers << (item->isSeparator() ? QStringLiteral("|") : item->objectName());
    EXPECT_EQ(identifiers, (QStringList{"Trim", "|", "Save", NorvToolbarFlexibleSpaceItemIdentifier, "Frobnicate"}));
    QAction* trim = toolbar->itemWithIdentifier(QStringLiteral("Trim"));
    QAction* save = toolbar->itemWithIdentifier(QStringLiteral("Save"));
    QAction* frobnicate = toolbar->itemWithIdentifier(QStringLiteral("Frobnicate"));

    // The content keeps the module's minimum: the window adds the toolbar's height.
    EXPECT_EQ(mw.window()->minimumWidth(), 300);
    EXPECT_GT(mw.window()->minimumHeight(), 200);

    mw.focus(mw.b->area);
    trim->trigger();
    EXPECT_EQ(mw.b->trims, 1);
    save->trigger();
    EXPECT_EQ(mw.workspace->saves, 1);

    // After each event the items ask their target in the chain.
    mw.a->trimEnabled = false;
    mw.focus(mw.a->area);
    EXPECT_FALSE(trim->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(frobnicate->isEnabled()); // nobody answers it
    mw.focus(mw.b->area);
    EXPECT_TRUE(trim->isEnabled());

    // The palette offers the allowed items; checking one that is absent adds it.
    toolbar->runCustomizationPalette();
    auto* palette = mw.window()->findChild<QDialog*>();
    ASSERT_NE(palette, nullptr);
    QStringList offered;
    QCheckBox* exportBox = nullptr;
    for (QCheckBox* box : palette->findChildren<QCheckBox*>()) {
        offered << box->text() + (box->isChecked() ? QStringLiteral("*") : QString());
        if (box->text() == QStringLiteral("Export"))
            exportBox = box;
    }
    EXPECT_EQ(offered, (QStringList{"Trim*", "Save*", "Export"}));
    ASSERT_NE(exportBox, nullptr);
    exportBox->setChecked(true);
    ASSERT_NE(toolbar->itemWithIdentifier(QStringLiteral("Export")), nullptr);
    EXPECT_FALSE(toolbar->itemWithIdentifier(QStringLiteral("Export"))->isEnabled()); // nobody exports
    EXPECT_EQ(toolbar->actions().last()->objectName(), QStringLiteral("Export"));
    palette->reject();
    turnEventLoop();

    // A picture of the window, for a look by eye when asked for.
    const QImage shot = mw.window()->grab().toImage();
    EXPECT_EQ(shot.size(), mw.window()->size() * mw.window()->devicePixelRatio());
    if (const QString dir = qEnvironmentVariable("NORV_TEST_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(dir + QStringLiteral("/module-window.png"));

    // A root module without toolbar items gets no toolbar.
    ModuleWindow plain(false);
    EXPECT_EQ(plain.controller->toolbar(), nullptr);
    EXPECT_TRUE(plain.window()->findChildren<QToolBar*>().isEmpty());
}

class FixedWindow : public Glaze::Window {
public:
    FixedWindow(const QRect& contentRect, unsigned styleMask) : Glaze::Window(contentRect, styleMask) {}
};

class FixedPanel : public Panel {
public:
    FixedPanel() : Panel(QStringLiteral("Fixed")) {}
    const Glaze::WindowClass& moduleWindowClass() const override
    {
        return Glaze::windowClassFor<FixedWindow>(QStringLiteral("FixedWindow"));
    }
    unsigned moduleWindowStyleMask() const override { return Glaze::TitledWindowMask | Glaze::ClosableWindowMask; }
};

TEST(NorvWindowController, WindowClassAndStyleComeFromTheModule)
{
    Panel plain(QStringLiteral("Plain"));
    EXPECT_EQ(plain.moduleWindowStyleMask(), 15u);
    plain.setWantsModuleWindow(true);
    auto* window = dynamic_cast<Glaze::Window*>(plain.windowController()->window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->styleMask(), 15u);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_NE(window->minimumSize(), window->maximumSize());

    FixedPanel fixed;
    fixed.setWantsModuleWindow(true);
    auto* fixedWindow = dynamic_cast<FixedWindow*>(fixed.windowController()->window());
    ASSERT_NE(fixedWindow, nullptr);
    EXPECT_EQ(fixedWindow->styleMask(), 3u);
    EXPECT_TRUE(fixedWindow->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(fixedWindow->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(fixedWindow->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(fixedWindow->minimumSize(), fixedWindow->maximumSize()); // not resizable
    EXPECT_EQ(fixedWindow->size(), fixedWindow->minimumSize());
    EXPECT_EQ(fixedWindow->palette().color(QPalette::Window), Glaze::darkWindowBackgroundColor());
}

// A window that refuses to close while told so.
class StubbornWindow : public Glaze::Window {
public:
    StubbornWindow(const QRect& contentRect, unsigned styleMask) : Glaze::Window(contentRect, styleMask) {}
    bool refuse = true;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (refuse)
            event->ignore();
        else
            Glaze::Window::closeEvent(event);
    }
};

class StubbornPanel : public Panel {
public:
    StubbornPanel() : Panel(QStringLiteral("Modal")) {}
    const Glaze::WindowClass& moduleWindowClass() const override
    {
        return Glaze::windowClassFor<StubbornWindow>(QStringLiteral("StubbornWindow"));
    }
};

TEST(NorvWindowController, ClosingTheModalWindowEndsItsRun)
{
    StubbornPanel modal;
    modal.setWantsModuleWindow(true);
    QWidget* window = modal.windowController()->window();
    Panel other(QStringLiteral("Other"));
    other.setWantsModuleWindow(true);
    other.showWindow();
    QWidget* otherWindow = other.windowController()->window();

    QTimer guard; // a run that does not end would hang the test run
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { Glaze::stopModalWithCode(-99); });

    // Another window closing leaves the run going; it ends with the code it is stopped with.
    guard.start(10000);
    QTimer::singleShot(0, otherWindow, [otherWindow] {
        EXPECT_TRUE(otherWindow->close());
        Glaze::stopModalWithCode(7);
    });
    EXPECT_EQ(Glaze::runModalForWindow(window), 7);
    EXPECT_EQ(Glaze::modalWindow(), nullptr);

    // A close that the window refuses is no close, even when the window is hidden right after.
    auto* stubborn = static_cast<StubbornWindow*>(window);
    guard.start(10000);
    QTimer::singleShot(0, window, [window] {
        EXPECT_FALSE(window->close());
        window->hide();
        window->show();
        Glaze::stopModalWithCode(5);
    });
    EXPECT_EQ(Glaze::runModalForWindow(window), 5);

    // The modal window closing ends its run with 0.
    stubborn->refuse = false;
    guard.start(10000);
    QTimer::singleShot(0, window, [window] {
        EXPECT_EQ(Glaze::modalWindow(), window);
        window->close();
    });
    EXPECT_EQ(Glaze::runModalForWindow(window), 0);
    EXPECT_EQ(Glaze::modalWindow(), nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    guard.stop();
}

class TitledDocument : public NorvDocument {
public:
    QString displayName() const override { return QStringLiteral("Movie"); }
    QString fileName() const override { return QStringLiteral("/projects/Movie.qavproj"); }
};

TEST(NorvWindowController, MainWindowJoinsItsDocumentAndKeepsItsActiveModule)
{
    TitledDocument document1;
    NorvDocument document2;
    ModuleWindow first(false, &document1);
    ASSERT_TRUE(spinUntil([&] { return Glaze::mainWindow() == first.window(); }));
    // The document's name, with the place of the unsaved-changes mark.
    EXPECT_EQ(first.window()->windowTitle(), QStringLiteral("Movie[*]"));
    EXPECT_EQ(first.window()->windowFilePath(), QStringLiteral("/projects/Movie.qavproj"));
    EXPECT_EQ(document1.windowControllers(), (QList<NorvWindowController*>{first.controller.get()}));
    EXPECT_EQ(first.controller->document(), &document1);
    first.focus(first.a->area);
    EXPECT_EQ(NorvMainWindowActiveModule(), first.a);

    // A tool panel takes the keyboard but cannot be main: the main window and its module stay,
    // and actions nobody in the panel answers go to the main window's chain.
    QWidget panel(nullptr, Qt::Tool);
    panel.resize(100, 100);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &panel; }));
    EXPECT_EQ(Glaze::mainWindow(), first.window());
    EXPECT_EQ(NorvMainWindowActiveModule(), first.a);
    EXPECT_EQ(NorvKeyWindowActiveModule(), nullptr);
    const int trims = first.a->trims;
    EXPECT_TRUE(NorvSendAction(QStringLiteral("trim:")));
    EXPECT_EQ(first.a->trims, trims + 1);
    panel.hide();

    {
        ModuleWindow second(false, &document2);
        ASSERT_TRUE(spinUntil([&] { return Glaze::mainWindow() == second.window(); }));
        EXPECT_EQ(document2.windowControllers(), (QList<NorvWindowController*>{second.controller.get()}));
        second.focus(second.b->area);
        EXPECT_EQ(NorvMainWindowActiveModule(), second.b);
        first.activate(); // main again: listed once
        ASSERT_TRUE(spinUntil([&] { return Glaze::mainWindow() == first.window(); }));
        EXPECT_EQ(NorvMainWindowActiveModule(), first.a);
        EXPECT_EQ(document1.windowControllers().size(), 1);
    }
    // A controller that goes leaves its document; one that joins another leaves the first; a
    // document that goes leaves its controllers and modules.
    EXPECT_TRUE(document2.windowControllers().isEmpty());
    auto document3 = std::make_unique<NorvDocument>();
    document3->addWindowController(first.controller.get());
    first.workspace->setDocument(document3.get());
    EXPECT_TRUE(document1.windowControllers().isEmpty());
    EXPECT_EQ(first.controller->document(), document3.get());
    document3.reset();
    EXPECT_EQ(first.controller->document(), nullptr);
    EXPECT_EQ(first.workspace->document(), nullptr);
}

} // namespace
