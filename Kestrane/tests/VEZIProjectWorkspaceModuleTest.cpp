#include "WorkspaceTestSupport.h"

#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvActionTargets.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"

#include <QAction>
#include <QCursor>
#include <QMenu> // before the toolbar header
#include "NorvSupport/NorvInterface/NorvToolbar.h"

namespace {

using WorkspaceTest = WorkspaceFixture;

} // namespace

TEST_F(WorkspaceTest, OneSelectedObjectOpensItsEditor)
{
    makeWorkspace(fourTabWorkspace({QVariantMap{{"Class", "LanguageEditor"}}}));
    auto* editor = module<TestEditor>("LanguageEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->supermodule(), quadrantTabs(2)); // the top-left quadrant
    EXPECT_EQ(editor->tag(), 101);
    document->selectItems({language1}, language1);
    EXPECT_EQ(editor->oid(), language1);

    // Two items: nothing opens, the open editors stay on their objects.
    document->selectItems({language1, language2}, language2);
    EXPECT_EQ(editor->oid(), language1);
    EXPECT_EQ(module<TestEditor>("SlideEditor")->oid(), 0u);
    // An object type without an editor class.
    EXPECT_EQ(workspace->editorForID(document->project()->getID(), eDVDDisk_CLASSID), nullptr);
}

TEST_F(WorkspaceTest, EditorsAreReusedOrReplacedInPlaceByClass)
{
    makeWorkspace(fourTabWorkspace({QVariantMap{{"Class", "LanguageEditor"}}}));
    // Reusing class: one instance follows the selection.
    NorvModule* first = workspace->editorForID(language1, eDVDLanguage_CLASSID);
    EXPECT_EQ(workspace->editorForID(language2, eDVDLanguage_CLASSID), first);
    EXPECT_EQ(dynamic_cast<TestEditor*>(first)->oid(), language2);

    // Replacing class: a new editor takes the old one's tab; the old one goes at the end of the turn.
    QAVModule::registerModuleClass("LanguageEditor", [] { return new TestEditor("LanguageEditor"); }, {{eDVDLanguage_CLASSID}, false});
    QAVTabModule* tabs = quadrantTabs(2);
    auto* pane = new TestPane;
    tabs->addSubmodule(pane);
    EXPECT_EQ(workspace->editorForID(language2, eDVDLanguage_CLASSID), first); // already on it
    ASSERT_EQ(dynamic_cast<TestEditor*>(first)->oid(), language2) << language1;
    ASSERT_FALSE(QAVModule::moduleClassInfo("LanguageEditor").reuseInstances);
    ASSERT_EQ(VEZIProjectWorkspaceModule::typeModuleClassMap().value(eDVDLanguage_CLASSID), "LanguageEditor");
    NorvModule* second = workspace->editorForID(language1, eDVDLanguage_CLASSID);
    EXPECT_NE(second, first);
    EXPECT_EQ(tabs->submodules(), (QList<NorvModule*>{second, pane}));
    EXPECT_EQ(workspace->moduleWithClass("LanguageEditor"), second);
    EXPECT_EQ(workspace->tagForModule(second), 101);
    Platform::EndOfTurnQueue::instance().drain(); // the first one is deleted here (ASan watches)
    EXPECT_EQ(tabs->tabView()->count(), 2);
    EXPECT_EQ(tabs->tabView()->moduleAt(0), second);

    // A class without a module goes to its preferred quadrant (the top right here).
    delete workspace->moduleWithClass("SlideEditor");
    QAVModule::registerModuleClass("SlideEditor", [] { return new TestEditor("SlideEditor"); }, {{eDVDDisk_CLASSID}, true});
    NorvModule* disc = workspace->editorForID(DVDDiskInterface(*document->project()).getDiskID(), eDVDDisk_CLASSID);
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->supermodule(), quadrantTabs(3));
}

TEST_F(WorkspaceTest, TornOffModuleKeepsItsPlacesSizeNearTheMouse)
{
    makeWorkspace(fourTabWorkspace());
    auto* pane = new TestPane;
    auto* tabs = new QAVTabModule;
    workspace->addSubmodule(tabs);
    tabs->addSubmodule(pane);
    tabs->view()->resize(500, 300);
    QCursor::setPos(400, 300);

    QAVFloatingModule* floating = workspace->tearOffModule(pane, true);
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(pane->supermodule(), floating);
    EXPECT_EQ(floating->supermodule(), workspace.get());
    EXPECT_EQ(floating->view()->size(), QSize(500, 300));
    EXPECT_EQ(floating->view()->mapToGlobal(QPoint(0, 0)), QPoint(385, 290));
    EXPECT_TRUE(floating->moduleWindow()->isVisible());
    EXPECT_EQ(floating->moduleWindow()->windowTitle(), "TestPane");

    // Without a place of its own: the default size, centred and hidden.
    auto* stray = new TestPane("Stray");
    QAVFloatingModule* hidden = workspace->tearOffModule(stray, false);
    EXPECT_EQ(hidden->view()->size(), VEZIProjectWorkspaceModule::kDefaultFloatingModuleSize);
    EXPECT_FALSE(hidden->moduleWindow()->isVisible());
}

TEST_F(WorkspaceTest, ToolbarItemsFindTheirTargets)
{
    VEZIProjectWorkspaceModule::setToolbarDictionary(QVariantMap{
        {"itemInfoByIdentifier",
         QVariantMap{{"Chain", QVariantMap{{"action", "testAction:"}, {"target", -1}}},
                     {"ByTag", QVariantMap{{"action", "testAction:"}, {"target", 103}}},
                     {"Unregistered", QVariantMap{{"action", "testAction:"}, {"target", 999}}}}},
        {"defaultItemIdentifiers", QStringList{"Chain", "ByTag", "Unregistered"}},
        {"allowedItemIdentifiers", QStringList{"Chain", "ByTag", "Unregistered"}},
    });
    makeWorkspace(fourTabWorkspace());
    auto* log = module<TestPane>("LogPane"); // made by the configuration's clean-up
    ASSERT_NE(log, nullptr);
    NorvToolbar* toolbar = workspace->windowController()->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->itemWithIdentifier("Chain")->text(), "Chain"); // no text in the table: the identifier

    toolbar->itemWithIdentifier("Chain")->trigger(); // along the chain: the workspace hands it on
    EXPECT_EQ(log->performed, 1);
    toolbar->itemWithIdentifier("ByTag")->trigger();
    EXPECT_EQ(log->performed, 2);
    toolbar->itemWithIdentifier("Unregistered")->trigger(); // no such module: no target
    EXPECT_EQ(log->performed, 2);

    // The toolbar's own configuration travels in the window's dictionary.
    toolbar->removeAction(toolbar->itemWithIdentifier("ByTag"));
    const QVariantMap saved = workspace->configurationDictionary();
    ASSERT_TRUE(saved.contains("ToolbarConfiguration"));
    EXPECT_EQ(saved["ToolbarConfiguration"].toMap()["TB Item Identifiers"].toStringList(),
              (QStringList{"Chain", "Unregistered"}));
    auto again = VEZIProjectWorkspaceModule::makeForDocument(saved, *document);
    EXPECT_EQ(again->windowController()->toolbar()->itemWithIdentifier("ByTag"), nullptr);
    ASSERT_NE(again->windowController()->toolbar()->itemWithIdentifier("Unregistered"), nullptr);
}

TEST(ActionTargetTest, MenuItemsGetAFixedTargetOnlyWhereTheyHaveNone)
{
    auto chosen = std::make_unique<TestPane>(), earlier = std::make_unique<TestPane>();
    QMenu menu;
    auto item = [](QMenu* m, const QString& action) {
        QAction* a = m->addAction(action);
        NorvSetActionName(a, action);
        return a;
    };
    QAction* plain = item(&menu, "testAction:");
    QAction* taken = item(&menu, "testAction:");
    NorvSetActionTarget(taken, earlier.get());
    QMenu* sub = menu.addMenu("More");
    QAction* nested = item(sub, "testAction:");
    QAction* other = item(sub, "otherAction:");

    NorvMenuSetTargetForAction(&menu, chosen.get(), "testAction:");
    EXPECT_EQ(NorvActionTarget(plain), chosen.get());
    EXPECT_EQ(NorvActionTarget(nested), chosen.get());
    EXPECT_EQ(NorvActionTarget(taken), earlier.get()) << "a target already set stays";
    EXPECT_EQ(NorvActionTarget(other), nullptr);

    // Sent and validated at the target, with no window and no chain.
    EXPECT_TRUE(NorvValidateAction(nested));
    EXPECT_TRUE(NorvSendAction("testAction:", nested));
    EXPECT_TRUE(NorvSendAction("testAction:", taken));
    EXPECT_EQ(chosen->performed, 1);
    EXPECT_EQ(earlier->performed, 1);

    // A target that goes away leaves the item without one.
    chosen.reset();
    EXPECT_EQ(NorvActionTarget(plain), nullptr);
    EXPECT_EQ(NorvActionTarget(nested), nullptr);
    EXPECT_EQ(NorvActionTarget(taken), earlier.get());
}

TEST_F(WorkspaceTest, EveryModuleClassExistsAfterAConfigurationPass)
{
    makeWorkspace(QVariantMap{{"Class", "VEZIProjectWorkspaceModule"},
                              {"Submodules", QVariantList{QVariantMap{{"Class", "QAVQuadSplitModule"}}}}});
    ASSERT_NE(workspace->quadSplitModule(), nullptr);
    for (const QString cls : {"LanguageEditor", "SlideEditor", "LogPane"}) {
        auto* m = module(cls);
        ASSERT_NE(m, nullptr) << cls.toStdString();
        EXPECT_EQ(m->workspaceModule(), workspace.get());
        auto* floating = dynamic_cast<QAVFloatingModule*>(m->supermodule());
        ASSERT_NE(floating, nullptr) << cls.toStdString();
        EXPECT_FALSE(floating->moduleWindow()->isVisible());
    }
    // An editor made so shows no object yet, then one on demand in the same module.
    auto* track = module<TestEditor>("LanguageEditor");
    EXPECT_EQ(workspace->editorForID(language1, eDVDLanguage_CLASSID), track);
}

TEST_F(WorkspaceTest, ShowingAModuleOfAHiddenQuadrantOpensItFloating)
{
    makeWorkspace(fourTabWorkspace({QVariantMap{{"Class", "LogPane"}}}));
    auto* log = module<TestPane>("LogPane");
    ASSERT_EQ(log->supermodule(), quadrantTabs(2));
    workspace->quadSplitModule()->quadSplitView()->collapseQuadrant(2);
    ASSERT_NE(workspace->quadSplitModule()->quadSplitView()->stateOfQuadrant(2), 2);

    workspace->showModule(103);
    auto* floating = dynamic_cast<QAVFloatingModule*>(log->supermodule());
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->moduleWindow()->isVisible());

    // A tag without a class beeps.
    const uint64_t beeps = Glaze::beepCount();
    workspace->showModule(555);
    EXPECT_EQ(Glaze::beepCount(), beeps + 1);
}

TEST_F(WorkspaceTest, OldEditorContainersDissolveIntoTheirParent)
{
    makeWorkspace(fourTabWorkspace({QVariantMap{{"Class", "LogPane"}},
                                    QVariantMap{{"Class", "VEZITimelineContainer"},
                                                {"Submodules", QVariantList{QVariantMap{{"Class", "LanguageEditor"}}}}}}));
    QAVTabModule* tabs = quadrantTabs(2);
    ASSERT_EQ(tabs->submodules().size(), 2);
    EXPECT_EQ(tabs->submodules().at(0), module("LogPane"));
    EXPECT_EQ(tabs->submodules().at(1), module("LanguageEditor"));
    EXPECT_EQ(workspace->tagForModule(module("LanguageEditor")), 101);
}

// The registered modules are the workspace's action targets: registering or losing one is seen by the
// next lookup of an action, also of one looked up before.
TEST_F(WorkspaceTest, ActionLookupsFollowTheRegisteredModules)
{
    makeWorkspace(fourTabWorkspace());
    QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
    classes.insert("OtherPane", QVariantMap{{"Tag", 104}});
    VEZIProjectWorkspaceModule::setModuleClassDictionary(classes);
    const QString action = QStringLiteral("otherAction:");
    EXPECT_EQ(workspace->moduleForAction(action), nullptr) << "nobody performs it yet";

    class OtherPane : public TestPane {
    public:
        OtherPane() : TestPane(QStringLiteral("OtherPane"))
        {
            registerAction(QStringLiteral("otherAction:"), [this](QObject*) { ++performed; });
        }
        QStringList localModuleActions() const override { return {QStringLiteral("otherAction:")}; }
    };
    auto pane = std::make_unique<OtherPane>();
    workspace->registerModule(pane.get());
    EXPECT_EQ(workspace->moduleForAction(action), pane.get());
    EXPECT_TRUE(workspace->performAction(action));
    EXPECT_EQ(pane->performed, 1);

    pane.reset(); // the workspace forgets a module that goes
    EXPECT_EQ(workspace->moduleForAction(action), nullptr);
    EXPECT_FALSE(workspace->performAction(action));
}

TEST_F(WorkspaceTest, ModuleIdentityAndTreeEdits)
{
    makeWorkspace(fourTabWorkspace());
    auto* log = module<TestPane>("LogPane");
    EXPECT_EQ(log->workspaceModule(), workspace.get());
    EXPECT_EQ(log->project(), document->project());
    EXPECT_EQ(log->tag(), 103);

    // Reordering counts the index without the moved module and announces nothing.
    auto* tabs = new QAVTabModule;
    workspace->addSubmodule(tabs);
    QList<NorvModule*> panes;
    for (const QString name : {"A", "B", "C", "D"}) {
        panes << new TestPane(name);
        tabs->addSubmodule(panes.last());
    }
    tabs->reorderSubmodule(panes[0], 2);
    EXPECT_EQ(tabs->submodules(), (QList<NorvModule*>{panes[1], panes[2], panes[0], panes[3]}));
    tabs->reorderSubmodule(panes[3], 0);
    EXPECT_EQ(tabs->submodules(), (QList<NorvModule*>{panes[3], panes[1], panes[2], panes[0]}));

    // The no-edit bracket leaves a clean document clean.
    EXPECT_EQ(TestPane().beginDocumentNonModifierOperation(), -1); // no document
    document->project()->clearDirtyFlag();
    document->updateProjectDirtyStatus(false);
    const int previous = log->beginDocumentNonModifierOperation();
    EXPECT_EQ(previous, 0);
    DVDDiskInterface(*document->project()).newLanguage(~0u);
    log->endDocumentNonModifierOperation(previous);
    EXPECT_FALSE(document->isDocumentEdited());
}

// A module change sets both of the window's limits from the workspace's view limits: a maximum left
// narrowed (as a passing larger minimum leaves it) is lifted again.
TEST_F(WorkspaceTest, AModuleChangeSetsTheWindowsMinimumAndMaximum)
{
    makeWorkspace(fourTabWorkspace({QVariantMap{{"Class", "LogPane"}}, QVariantMap{{"Class", "LanguageEditor"}}}));
    NorvWindowController* controller = workspace->windowController();
    ASSERT_TRUE(controller && controller->window());
    QWidget* window = controller->window();
    const QSize minimum = controller->frameSizeForRootContentSize(workspace->viewMinSize());
    const QSize maximum = controller->frameSizeForRootContentSize(workspace->viewMaxSize());
    ASSERT_TRUE(maximum.width() > minimum.width() && maximum.height() > minimum.height());
    window->setMaximumSize(minimum);

    QAVTabModule* tabs = quadrantTabs(2);
    ASSERT_NE(tabs->visibleSubmodule(), module("LanguageEditor"));
    tabs->makeSubmoduleVisible(module("LanguageEditor"));
    ASSERT_EQ(tabs->visibleSubmodule(), module("LanguageEditor"));
    EXPECT_EQ(window->maximumSize(), maximum);
    EXPECT_EQ(window->minimumSize(), minimum);
}
