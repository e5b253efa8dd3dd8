#include "NorvSupport/NorvInterface/NorvInterfaceFile.h"
#include "NorvSupport/NorvInterface/NorvMinSizeContainerView.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "Runtime/Exception.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "UITestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A module whose interface ("PlainModule") makes a plain widget of 200 x 120.
class PlainModule : public NorvModule {
public:
    using NorvModule::NorvModule;
    int updates = 0;
    int labelChanges = 0;
    QStringList log;
    void update() override
    {
        ++updates;
        NorvModule::update();
    }
    void moduleDidChangeLabel(NorvModule* m) override
    {
        ++labelChanges;
        NorvModule::moduleDidChangeLabel(m);
    }
    void viewDidLoad() override { log << "viewDidLoad"; }
    void takeGeometryConfigurationFromDictionary(const QVariantMap& d) override
    {
        log << "geometry";
        NorvModule::takeGeometryConfigurationFromDictionary(d);
    }
    void moduleViewWasInstalled(NorvModule* m) override { log << "installed:" + m->label(); }
};

void registerPlainInterface()
{
    NorvInterfaceFile::registerInterface(QStringLiteral("PlainModule"), [](void* owner) {
        auto* w = new QWidget;
        w->resize(200, 120);
        new QVBoxLayout(w);
        w->layout()->addWidget(new QLineEdit(w));
        static_cast<NorvModule*>(owner)->setView(w);
    });
}

TEST(NorvModule, LoadsTheInterfaceNamedAfterItsClass)
{
    registerPlainInterface();
    PlainModule m;
    EXPECT_EQ(m.moduleNibName(), QStringLiteral("PlainModule"));
    EXPECT_FALSE(m.isViewLoaded());
    QWidget* v = m.view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size(), QSize(200, 120));
    EXPECT_EQ(NorvModule::moduleOfView(v), &m);
    EXPECT_EQ(m.log, QStringList{"viewDidLoad"});

    PlainModule none{QString()}; // no interface file: no view, and it asks again next time
    EXPECT_EQ(none.view(), nullptr);
    EXPECT_FALSE(none.isViewLoaded());
    PlainModule missing{QStringLiteral("NoSuchInterface")};
    EXPECT_EQ(missing.view(), nullptr);
}

TEST(NorvModule, LabelsAndRepresentedFiles)
{
    PlainModule m{QString()};
    m.setLabelAsFilename(QStringLiteral("/projects/Movie.qavproj"));
    EXPECT_EQ(m.label(), QStringLiteral("Movie.qavproj"));
    EXPECT_EQ(m.representedFilename(), QStringLiteral("/projects/Movie.qavproj"));
    EXPECT_EQ(m.labelChanges, 1);
    m.setLabel(QStringLiteral("Movie.qavproj")); // clears the file name: a change
    EXPECT_TRUE(m.representedFilename().isNull());
    EXPECT_EQ(m.labelChanges, 2);
    m.setLabel(QStringLiteral("Movie.qavproj")); // the same again: nothing
    EXPECT_EQ(m.labelChanges, 2);
}

TEST(NorvModule, SubmoduleTree)
{
    auto* root = new PlainModule{QString()};
    auto* a = new PlainModule{QString()};
    auto* b = new PlainModule{QString()};
    auto* c = new PlainModule{QString()};
    root->addSubmodule(a);
    root->addSubmodule(b);
    root->addSubmodule(c);
    root->insertSubmodule(a, 2);
    EXPECT_EQ(root->submodules(), (QList<NorvModule*>{b, a, c}));
    root->insertSubmodule(b, 0); // already there
    EXPECT_EQ(root->submodules(), (QList<NorvModule*>{b, a, c}));

    EXPECT_TRUE(root->isAncestorOfModule(root));
    EXPECT_TRUE(root->isAncestorOfModule(a));
    EXPECT_FALSE(a->isAncestorOfModule(root));
    EXPECT_FALSE(root->isAncestorOfModule(nullptr));

    // An ancestor cannot become a submodule: reported, and the tree is unchanged.
    EXPECT_THROW(a->addSubmodule(root), Platform::Exception);
    EXPECT_EQ(root->supermodule(), nullptr);
    EXPECT_EQ(a->submodules().size(), 0);

    // Moving to another supermodule takes it out of the first.
    b->addSubmodule(c);
    EXPECT_EQ(root->submodules(), (QList<NorvModule*>{b, a}));
    EXPECT_EQ(c->supermodule(), b);
    root->removeSubmodule(a); // the caller owns it now
    EXPECT_EQ(a->supermodule(), nullptr);
    delete a;
    delete root; // deletes b and, through it, c
}

class Editor : public PlainModule {
public:
    Editor() : PlainModule(QString())
    {
        registerAction(QStringLiteral("cut:"), [this](QObject*) { ++cuts; });
    }
    QStringList localModuleActions() const override { return {QStringLiteral("cut:")}; }
    bool validateLocalUserInterfaceItem(QAction*) override { return enabled; }
    int cuts = 0;
    bool enabled = true;
};

class Workspace : public PlainModule {
public:
    Workspace() : PlainModule(QString())
    {
        registerAction(QStringLiteral("save:"), [this](QObject*) { ++saves; });
    }
    QList<NorvModule*> targetModules() const override { return targets; }
    QList<NorvModule*> targets;
    int saves = 0;
};

TEST(NorvModule, ActionsRouteToTargetModules)
{
    Workspace workspace;
    auto* editor = new Editor;
    workspace.addSubmodule(editor);
    workspace.targets = {editor};

    EXPECT_EQ(workspace.moduleForAction(QStringLiteral("save:")), &workspace);
    EXPECT_EQ(workspace.moduleForAction(QStringLiteral("cut:")), editor);
    EXPECT_TRUE(workspace.respondsToAction(QStringLiteral("cut:")));
    EXPECT_TRUE(workspace.performAction(QStringLiteral("cut:")));
    EXPECT_EQ(editor->cuts, 1);
    EXPECT_EQ(workspace.allModuleActions(), QStringList{"cut:"});

    QAction cut;
    cut.setObjectName(QStringLiteral("cut:"));
    EXPECT_TRUE(workspace.validateUserInterfaceItem(&cut));
    editor->enabled = false;
    EXPECT_FALSE(workspace.validateUserInterfaceItem(&cut));

    QAction unknown;
    unknown.setObjectName(QStringLiteral("frobnicate:"));
    EXPECT_FALSE(workspace.validateUserInterfaceItem(&unknown));
    EXPECT_TRUE(workspace.validateToolbarButton(&unknown));
    EXPECT_FALSE(workspace.performAction(QStringLiteral("frobnicate:")));
    // Negative answers are cached too; removing the submodule drops the entries that name it.
    EXPECT_TRUE(workspace.actionCache().contains(QStringLiteral("frobnicate:")));
    workspace.removeSubmodule(editor);
    EXPECT_FALSE(workspace.actionCache().contains(QStringLiteral("cut:")));
    delete editor;
}

TEST(NorvModule, PendingConfigurationAppliesRightAfterViewDidLoad)
{
    registerPlainInterface();
    PlainModule m;
    const QVariantMap geometry{{QStringLiteral("Frame"), QStringLiteral("{{5, 6}, {300, 150}}")}};
    m.takeGeometryConfigurationFromDictionary(geometry);
    EXPECT_EQ(m.geometryConfigurationDictionary(), geometry);
    m.view();
    EXPECT_EQ(m.log, (QStringList{"geometry", "viewDidLoad", "geometry"}));
    EXPECT_EQ(m.view()->geometry(), QRect(5, 6, 300, 150));
    EXPECT_EQ(m.geometryConfigurationDictionary().value(QStringLiteral("Frame")).toString(),
              QStringLiteral("{{5, 6}, {300, 150}}"));
    EXPECT_EQ(NorvRectFromString(QStringLiteral("{{1.0, 2}, {3, 4.4}}")), QRect(1, 2, 3, 4));
    EXPECT_FALSE(NorvRectFromString(QStringLiteral("{1, 2, 3, 4}")));
}

class MinSizeModule : public PlainModule {
public:
    MinSizeModule() : PlainModule(QStringLiteral("PlainModule")) {}
    QSize viewMinSize() const override { return QSize(300, 200); }
    bool moduleEnforcesViewMinSize() const override { return true; }
};

TEST(NorvModule, MinimumSizeContainer)
{
    registerPlainInterface();
    MinSizeModule m;
    auto* container = dynamic_cast<NorvMinSizeContainerView*>(m.view());
    ASSERT_NE(container, nullptr);
    container->setFrameSize(QSize(100, 100));
    const QList<QWidget*> children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.first()->geometry(), QRect(0, 0, 300, 200));
    container->setFrameSize(QSize(400, 250));
    EXPECT_EQ(children.first()->geometry(), QRect(0, 0, 400, 250));
}

TEST(NorvWindowController, InstallsUpdatesAndReportsFocus)
{
    registerPlainInterface();
    auto* root = new PlainModule;
    root->setLabel(QStringLiteral("Root"));
    auto* child = new PlainModule{QString()};
    child->setLabel(QStringLiteral("Child"));
    auto* grandchild = new PlainModule{QString()};
    root->addSubmodule(child);
    child->addSubmodule(grandchild);

    NorvWindowController controller(root);
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Root"));
    EXPECT_TRUE(root->isViewInstalled());
    EXPECT_EQ(root->log.last(), QStringLiteral("installed:Root"));
    controller.showWindow();
    turnEventLoop();
    EXPECT_GE(root->updates, 1); // installed modules update once after the event

    // A child whose view is not installed is not queued; once installed, it is.
    child->setView(new QWidget);
    child->setNeedsUpdate(true);
    EXPECT_FALSE(controller.isQueuedForUpdate(child));
    root->view()->layout()->addWidget(child->view());
    child->viewWasInstalled();
    EXPECT_TRUE(controller.isQueuedForUpdate(child));
    const int before = child->updates;
    child->setNeedsUpdate(true);
    child->setNeedsUpdate(true);
    turnEventLoop();
    EXPECT_EQ(child->updates, before + 1); // coalesced
    EXPECT_FALSE(controller.isQueuedForUpdate(child));

    // updateRecursivelyIfNeeded visits direct submodules only.
    child->setNeedsUpdate(true);
    grandchild->setNeedsUpdate(true);
    root->updateRecursivelyIfNeeded();
    EXPECT_FALSE(child->needsUpdate());
    EXPECT_TRUE(grandchild->needsUpdate());

    // Moving the focus posts the first-responder notification once, after the event.
    int posts = 0;
    const void* postedObject = nullptr;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, NorvWindowDidChangeFirstResponderNotification, nullptr, [&](const Platform::Notification& n) {
            ++posts;
            postedObject = n.object;
        });
    turnEventLoop();
    posts = 0;
    auto* field = root->view()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    controller.window()->activateWindow();
    field->setFocus();
    ASSERT_TRUE(spinUntil([&] { return posts > 0; }));
    turnEventLoop();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(postedObject, controller.window());
    EXPECT_EQ(controller.activeModule(), root);
    token.reset();

    controller.setRootModule(nullptr);
    EXPECT_FALSE(root->isViewInstalled());
    EXPECT_EQ(controller.window(), nullptr);
    delete root;
}

TEST(NorvWindowController, ClampsTheWindowAndAutosavesItsFrame)
{
    registerPlainInterface();
    class Framed : public PlainModule {
    public:
        Framed() : PlainModule(QStringLiteral("PlainModule")) {}
        QSize viewMinSize() const override { return QSize(320, 240); }
        QSize viewMaxSize() const override { return QSize(800, 600); }
        QString moduleWindowFrameAutosaveName() const override { return QStringLiteral("TestFramed"); }
    };
    Framed m;
    m.setWantsModuleWindow(true);
    QWidget* window = m.windowController()->window();
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->width(), 320); // the 200 x 120 view was raised to the minimum
    EXPECT_GE(window->height(), 240);
    EXPECT_EQ(window->minimumSize(), QSize(320, 240));
    EXPECT_EQ(window->maximumSize(), QSize(800, 600));
    m.showWindow();
    window->resize(500, 400);
    spinUntil([&] { return window->size() == QSize(500, 400); }, 20000);
    turnEventLoop();
    const auto saved = NorvRectFromString(
        Platform::UserDefaults::standard().stringForKey(QStringLiteral("NorvWindowFrame TestFramed")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), QSize(500, 400));
    m.setWantsModuleWindow(false);
    EXPECT_FALSE(m.isViewInstalled());

    // A new window for the module comes back with the saved frame.
    m.setWantsModuleWindow(true);
    EXPECT_EQ(m.windowController()->window()->size(), QSize(500, 400));
    m.setWantsModuleWindow(false);
}

} // namespace
