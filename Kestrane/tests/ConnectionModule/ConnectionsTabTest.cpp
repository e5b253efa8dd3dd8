// The Connections tab as the author uses it: in the project window made from the program's own
// "Advanced" workspace, over a project with menus, buttons, a track with markers, a story, a
// slideshow and a script and links between them (GraphTestSupport.h). The author selects objects
// through the document, connects and disconnects links with each gesture, undoes, filters, sorts,
// hides and shows the tab, and saves and reopens the project with the tab's state. On the compiler's
// navigation disc, buttons connected in the tab jump there on the built disc in libdvdnav.
#include "../GraphView/GraphTestSupport.h"
#include "../WorkspaceTestSupport.h"
#ifdef SOLVANE_DVDNAV_PLAY
#include "../Simulator/SimWalkSupport.h"

#include "../../../Solvane/tests/Compiler/NavMenuDisc.h"
#endif

#include "ConnectionModule/ConnectionModule.h"
#include "ConnectionModule/DVDChoiceListItem.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "Runtime/Bundle.h"
#include "Runtime/Log.h"
#include "Runtime/PropertyList.h"
#include "Utilities/VEZIProjectItem.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

namespace {

using graph_test::GraphProject;
namespace CA = ConnectionAnswers;

constexpr uint64_t kReturnTarget = 0xFFFFFF01ull;

class ConnectionsTabTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        ConnectionModule::registerModuleClass();
        project = document->project();
        p = graph_test::makeGraphProject(*project);
        undo().removeAllActions();
        // The program's own module classes and its "Advanced" workspace, which holds the tab.
        VEZIProjectWorkspaceModule::setModuleClassDictionary(std::nullopt);
        const auto templ = Platform::readPropertyListFile(Platform::Bundle::named("Kestrane").resourcePath() +
                                                          "/Configurations/3 - Advanced.qavconfig");
        ASSERT_TRUE(templ.has_value());
        configuration = templ->toMap().value("Configurations").toList().value(0).toMap();
        makeWorkspace(configuration);
        tab = module<ConnectionModule>(ConnectionModule::kClassName);
        ASSERT_NE(tab, nullptr);
        window = tab->view()->window();
        window->resize(1100, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        showTab();
    }
    void TearDown() override
    {
        window = nullptr;
        WorkspaceFixture::TearDown();
    }
    static void drain()
    {
        auto& queue = Platform::EndOfTurnQueue::instance();
        for (int turn = 0; turn < 8 && queue.pendingCount() > 0; ++turn)
            queue.drain();
        QApplication::processEvents();
    }
    KorrelUndoManager& undo() const { return *project->getUndoManager()->getKorrelUndoManager(); }
    QAVTabModule* tabs() const { return dynamic_cast<QAVTabModule*>(tab->supermodule()); }
    void showTab()
    {
        tab->makeKeyAndOrderFront();
        drain();
        ASSERT_TRUE(tab->isVisibleTab());
    }
    void select(DVDOID oid)
    {
        document->selectItem(oid);
        drain();
    }
    DVDConnectionProperty* link(DVDOID owner, const char* name) const
    {
        return dynamic_cast<DVDConnectionProperty*>(CA::propertyWithName(*project, owner, QString::fromLatin1(name)));
    }
    QString key(DVDOID owner, const char* name) const { return ConnectionModule::keyForLink(*link(owner, name)); }
    uint64_t valueOf(DVDOID owner, const char* name) const { return CA::value(*link(owner, name)); }
    QStringList shownNames() const
    {
        QStringList names;
        for (const QString& k : tab->displayedLinkKeys())
            names << tab->displayedNameOfLink(k);
        return names;
    }
    // The outline's row of the target with that value, its parents expanded on the way.
    QModelIndex targetRow(uint64_t value)
    {
        HierarchyOutlineView* outline = tab->hierarchyOutline();
        for (int pass = 0; pass < 4; ++pass)
            for (const QModelIndex& row : ConnectionModuleTableSupport::outlineRows(*outline)) {
                auto* node = tab->hierarchyDataSource()->nodeForIndex(row);
                const auto* item = dynamic_cast<const DVDChoiceListItem*>(node->object().get());
                if (item && item->value() == value && tab->shouldSelectOutlineItem(row))
                    return row;
                if (!outline->isExpanded(row) && tab->hierarchyDataSource()->hasChildren(row))
                    outline->expand(row);
            }
        return {};
    }
    QRect rowRect(QAbstractItemView& view, const QModelIndex& index) const { return view.visualRect(index); }
    // The document closed and the project file opened instead, in a shown workspace of the
    // configuration with the tab in front.
    void reopenInWorkspace(const QString& file, const QVariantMap& workspaceConfiguration)
    {
        for (NorvModule* m : document->viewControllers())
            document->removeViewController(m);
        workspace.reset();
        drain();
        ASSERT_TRUE(controller().closeAllQAVDocuments());
        document = controller().openDocumentWithContentsOfFile(file, true);
        ASSERT_NE(document, nullptr) << panels->titles().join(" / ").toStdString();
        project = document->project();
        makeWorkspace(workspaceConfiguration);
        tab = module<ConnectionModule>(ConnectionModule::kClassName);
        ASSERT_NE(tab, nullptr);
        window = tab->view()->window();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        showTab();
    }
    // A drop as the views receive it from a drag: enter, move, drop at the point of the viewport.
    static bool dropOnto(QAbstractItemView& view, const QPoint& point, const QMimeData& data)
    {
        QWidget* viewport = view.viewport();
        QDragEnterEvent enter(point, Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
            return false;
        }
        QDropEvent drop(QPointF(point), Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return drop.isAccepted();
    }
    // The drag data of an item of the project.
    static std::unique_ptr<QMimeData> connectionDrag(const QList<uint64_t>& values, uint64_t mask = kDVDConnection_ProjectItem)
    {
        QList<VEZIProjectItem> items;
        for (uint64_t v : values) {
            VEZIProjectItem item;
            item.setItemOID(v);
            item.setDataTypeBitMask(mask);
            items << item;
        }
        auto data = std::make_unique<QMimeData>();
        VEZIProjectItem::writeToMimeData(*data, items);
        return data;
    }

    VEZIProject* project = nullptr;
    GraphProject p;
    QVariantMap configuration;
    ConnectionModule* tab = nullptr;
    QWidget* window = nullptr;
};

// Identifiers: the link key is "<owner id>.<persistent name>", a target item is "<class>.<value>",
// and the return entry, which stands for no object, is "nil.4294967041".
TEST_F(ConnectionsTabTest, IdentifiersOfLinksAndTargets)
{
    DVDConnectionProperty* jump = link(p.playButton, "JumpWhenActivated");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(ConnectionModule::keyForLink(*jump), QStringLiteral("%1.JumpWhenActivated").arg(p.playButton));
    EXPECT_EQ(tab->linkForKey(ConnectionModule::keyForLink(*jump)), jump);
    // Saved keys may carry the id in hexadecimal or octal.
    EXPECT_EQ(tab->linkForKey(QStringLiteral("0x%1.JumpWhenActivated").arg(p.playButton, 0, 16)), jump);
    EXPECT_EQ(tab->linkForKey(QStringLiteral("0%1.JumpWhenActivated").arg(p.playButton, 0, 8)), jump);
    for (const char* bad : {"", "JumpWhenActivated", "12345678.JumpWhenActivated", "x.y"})
        EXPECT_EQ(tab->linkForKey(QString::fromLatin1(bad)), nullptr) << bad;

    const auto list = jump->getChoiceList();
    ASSERT_TRUE(list);
    QMap<uint64_t, QString> identifiers;
    std::function<void(const std::shared_ptr<DVDChoiceList>&)> walk = [&](const std::shared_ptr<DVDChoiceList>& l) {
        for (uint32_t i = 0; i < l->getNumItemsH(); ++i) {
            DVDChoiceListItem item(*project, l, int32_t(i));
            if (!identifiers.contains(item.value()))
                identifiers.insert(item.value(), item.identifier());
            EXPECT_FALSE(item.name().contains(QStringLiteral("::"))) << item.name().toStdString();
            if (const auto sub = item.choiceList())
                walk(sub);
        }
    };
    walk(list);
    EXPECT_EQ(identifiers.value(kReturnTarget), QStringLiteral("nil.4294967041"));
    EXPECT_EQ(identifiers.value(p.script), QStringLiteral("DVDScript.%1").arg(p.script));
    // A track is reached through its marker list, which carries the track's own value.
    EXPECT_TRUE(identifiers.value(p.track).endsWith(QStringLiteral(".%1").arg(p.track)));
    EXPECT_FALSE(identifiers.value(p.track).startsWith(QStringLiteral("nil")));
}

// What is listed for each kind of selection, with the selection's own path taken off the names.
TEST_F(ConnectionsTabTest, LinksListedPerSelectionKind)
{
    struct Case {
        const char* what;
        DVDOID selected;
        DVDOID listed;
        const char* firstName;
    };
    const Case cases[] = {
        {"menu", p.mainMenu, p.mainMenu, nullptr},
        {"menu button", p.playButton, p.mainMenu, "Play:Jump When Activated"},
        {"chapter marker", p.chapter, p.track, "Intro:End Jump"},
        {"marker button", p.markerButton, p.chapter, nullptr},
        {"track", p.track, p.track, "Intro:Extra:Jump When Activated"},
        {"story", p.story, p.story, nullptr},
        {"disc", p.disc, p.disc, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(c.selected);
        const DVDOID listed = CA::effectiveConnectionModuleSelection(*project, c.selected);
        if (c.listed != p.chapter) { // a marker button lists its marker's track
            EXPECT_EQ(listed, c.listed);
        }
        EXPECT_EQ(tab->projectSelection(), listed);
        QStringList expected;
        for (DVDConnectionProperty* l : CA::connectionProperties(*project, listed))
            expected << ConnectionModule::keyForLink(*l);
        if (!tab->shouldSortProperties()) {
            EXPECT_EQ(tab->displayedLinkKeys(), expected);
        }
        EXPECT_FALSE(expected.isEmpty());
        if (c.firstName) {
            EXPECT_TRUE(shownNames().contains(QString::fromLatin1(c.firstName))) << shownNames().join(", ").toStdString();
        }
        EXPECT_EQ(tab->projectSelectionLabel()->text(), MethodsFromInterfaceLayer(*project).getPropertyName(listed));
    }
    // The cell marker's jump is no link, anywhere.
    select(p.track);
    EXPECT_FALSE(tab->displayedLinkKeys().contains(key(p.cell, "EndJump")));
    // Switching from one button to another keeps a link of the same name selected.
    select(p.mainMenu);
    tab->selectLinkWithKey(key(p.playButton, "JumpWhenActivated"));
    select(p.backButton);
    EXPECT_EQ(tab->selectedLinkKey(), key(p.backButton, "JumpWhenActivated"));
    // Nothing selected: an empty table, the whole target list, connect disabled.
    select(0);
    EXPECT_TRUE(tab->displayedLinkKeys().isEmpty());
    EXPECT_TRUE(tab->projectSelectionLabel()->text().isEmpty());
    EXPECT_GT(tab->hierarchyDataSource()->rowCount(), 0);
    EXPECT_FALSE(tab->toggleButton()->isEnabled());
}

// The two filters and the scoped-name order.
TEST_F(ConnectionsTabTest, FiltersAndSortOrder)
{
    select(p.disc);
    const QStringList all = tab->displayedLinkKeys();
    struct Case {
        QString a, b;
    };
    const Case cases[] = {{"_isBasicProperty:", "_isUnsetProperty:"}, {"_isStandardProperty:", "_isSetProperty:"},
                          {"_isAdvancedProperty:", ""}, {"", "_isSetProperty:"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a + " " + c.b).toStdString());
        tab->setPropertyFilterA(c.a);
        tab->setPropertyFilterB(c.b);
        QStringList expected;
        for (const QString& k : all) {
            const DVDConnectionProperty* l = tab->linkForKey(k);
            if (tab->linkPassesFilter(c.a, *l) && tab->linkPassesFilter(c.b, *l))
                expected << k;
        }
        EXPECT_EQ(tab->displayedLinkKeys(), expected);
        for (const QString& k : tab->displayedLinkKeys()) {
            const DVDConnectionProperty* l = tab->linkForKey(k);
            if (c.a == "_isBasicProperty:") {
                EXPECT_EQ(l->getConnectionType(), 1);
            }
            if (c.b == "_isUnsetProperty:") {
                EXPECT_FALSE(CA::isSet(*l));
            }
            if (c.b == "_isSetProperty:") {
                EXPECT_TRUE(CA::isSet(*l));
            }
        }
    }
    EXPECT_EQ(tab->displayedLinkKeys(), all);

    // The order: own links first, then by owner path, then by name, case ignored.
    struct Order {
        const char *a, *b;
        bool less;
    };
    const Order orders[] = {{"Zed", "A:Jump", true},        {"A:Jump", "Zed", false}, {"a:Jump", "B:Jump", true},
                            {"Menu:X", "menu:y", true},      {"Menu:y", "menu:X", false}, {"M:P:Jump", "M:Jump", false},
                            {"M:Jump", "M:P:Jump", true}};
    for (const Order& o : orders)
        EXPECT_EQ(ConnectionModule::scopedNameLessThan(o.a, o.b), o.less) << o.a << " < " << o.b;
    tab->setShouldSortProperties(true);
    const QStringList sorted = shownNames();
    EXPECT_EQ(sorted.size(), all.size());
    for (int i = 1; i < sorted.size(); ++i)
        EXPECT_FALSE(ConnectionModule::scopedNameLessThan(sorted[i], sorted[i - 1])) << sorted[i - 1].toStdString() << " / " << sorted[i].toStdString();
    tab->setShouldSortProperties(false);
    EXPECT_EQ(tab->displayedLinkKeys(), all);
}

// Each gesture sets the same link to the chapter; undo clears it again.
TEST_F(ConnectionsTabTest, EveryGestureConnectsAndUndoClears)
{
    select(p.mainMenu);
    const QString jump = key(p.slidesButton, "JumpWhenActivated");
    MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(p.slidesButton, "JumpWhenActivated", 0);
    drain();
    undo().removeAllActions();
    HierarchyOutlineView* outline = tab->hierarchyOutline();
    ConnectionModuleTable* table = tab->propertyTable();

    const auto chooseTarget = [&] {
        tab->selectLinkWithKey(jump);
        drain();
        const QModelIndex row = targetRow(p.chapter);
        EXPECT_TRUE(row.isValid());
        outline->scrollTo(row);
        ConnectionModuleTableSupport::selectRow(*outline, row);
        outline->setFocus();
        QApplication::processEvents();
        return row;
    };
    struct Gesture {
        const char* name;
        std::function<void()> perform;
    };
    const Gesture gestures[] = {
        {"toggle button", [&] {
             chooseTarget();
             ASSERT_TRUE(tab->toggleButton()->isEnabled());
             EXPECT_FALSE(tab->toggleShowsDisconnect());
             QTest::mouseClick(tab->toggleButton(), Qt::LeftButton);
         }},
        {"double click", [&] {
             const QModelIndex row = chooseTarget();
             QTest::mouseDClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(*outline, row).center());
         }},
        {"Return", [&] {
             chooseTarget();
             QTest::keyClick(outline, Qt::Key_Return);
         }},
        {"target menu", [&] {
             tab->selectLinkWithKey(jump);
             drain();
             tab->rebuildTargetMenu();
             QAction* chapter = nullptr;
             std::function<void(QMenu*)> find = [&](QMenu* menu) {
                 for (QAction* a : menu->actions()) {
                     if (a->menu())
                         find(a->menu());
                     else if (a->data().toULongLong() == p.chapter)
                         chapter = a;
                 }
             };
             find(tab->propertyTargetMenu());
             ASSERT_NE(chapter, nullptr);
             chapter->trigger();
         }},
        {"drag from the outline onto the row", [&] {
             const QModelIndex row = chooseTarget();
             std::unique_ptr<QMimeData> data(tab->hierarchyDataSource()->mimeData({row}));
             ASSERT_NE(data, nullptr);
             const int linkRow = int(tab->displayedLinkKeys().indexOf(jump));
             const QModelIndex target = tab->propertyDataSource()->index(linkRow, 1);
             EXPECT_TRUE(dropOnto(*table, rowRect(*table, target).center(), *data));
         }},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        g.perform();
        drain();
        EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), p.chapter);
        // The table followed the model: the row shows the chapter.
        const int row = int(tab->displayedLinkKeys().indexOf(jump));
        ASSERT_GE(row, 0);
        EXPECT_EQ(tab->propertyDataSource()->index(row, 1).data().toString(), QStringLiteral("Main:Intro"));
        ASSERT_TRUE(undo().canUndo());
        undo().undo();
        drain();
        EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), 0u);
        EXPECT_TRUE(tab->propertyDataSource()->index(row, 1).data().toString().isEmpty());
        EXPECT_FALSE(undo().canUndo()) << "one gesture, one undo step";
    }

    // Disconnecting: Delete in the table, and the button when it offers it.
    MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(p.slidesButton, "JumpWhenActivated", p.slideshow);
    drain();
    tab->selectLinkWithKey(jump);
    outline->selectionModel()->clear();
    table->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(tab->toggleShowsDisconnect());
    QTest::keyClick(table, Qt::Key_Delete);
    drain();
    EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), 0u);
    undo().undo();
    drain();
    EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), p.slideshow);
    tab->selectLinkWithKey(jump);
    table->setFocus();
    QApplication::processEvents();
    QTest::mouseClick(tab->toggleButton(), Qt::LeftButton);
    drain();
    EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), 0u);
    // A double click with no target selected changes nothing.
    tab->selectLinkWithKey(jump);
    outline->selectionModel()->clear();
    tab->targetDoubleClicked();
    drain();
    EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), 0u);
}

// Drops: only one connection item that the link's list holds; a refused drop changes nothing.
TEST_F(ConnectionsTabTest, DropsOfTargetsTheLinkMayNotTakeAreRefused)
{
    select(p.mainMenu);
    const QString jump = key(p.playButton, "JumpWhenActivated");
    const int row = int(tab->displayedLinkKeys().indexOf(jump));
    ASSERT_GE(row, 0);
    struct Case {
        const char* what;
        std::unique_ptr<QMimeData> data;
        int row;
        bool accepted;
    };
    Case cases[] = {
        {"not in the list", connectionDrag({0xDEADBEEFull}), row, false},
        {"two targets", connectionDrag({p.scenesMenu, p.script}), row, false},
        {"not a connection item", connectionDrag({p.scenesMenu}, kDVDMenu_ProjectItem), row, false},
        {"past the last row", connectionDrag({p.scenesMenu}), int(tab->displayedLinkKeys().size()), false},
        {"no row", connectionDrag({p.scenesMenu}), -1, false},
        {"a menu", connectionDrag({p.scenesMenu}), row, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool accepted = tab->propertyDataSource()->dropMimeData(c.data.get(), Qt::LinkAction, -1, -1,
                                                                      tab->propertyDataSource()->index(c.row, 1));
        drain();
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(valueOf(p.playButton, "JumpWhenActivated"), c.accepted ? p.scenesMenu : p.chapter);
    }
    // The row shows the other menu it now jumps to.
    EXPECT_EQ(tab->propertyDataSource()->index(row, 1).data().toString(), QStringLiteral("Scenes"));
    // Dragging from the table: only the target column of a set link.
    ConnectionModuleTable* table = tab->propertyTable();
    const QModelIndex nameCell = tab->propertyDataSource()->index(row, 0);
    const QModelIndex targetCell = tab->propertyDataSource()->index(row, 1);
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(*table, nameCell).center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(*table, nameCell).center());
    EXPECT_EQ(tab->writeRows({row}), nullptr);
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(*table, targetCell).center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(*table, targetCell).center());
    std::unique_ptr<QMimeData> dragged(tab->writeRows({row}));
    ASSERT_NE(dragged, nullptr);
    // ... which another link takes by a drop.
    const int back = int(tab->displayedLinkKeys().indexOf(key(p.slidesButton, "JumpWhenActivated")));
    EXPECT_TRUE(tab->propertyDataSource()->dropMimeData(dragged.get(), Qt::LinkAction, -1, -1,
                                                        tab->propertyDataSource()->index(back, 1)));
    drain();
    EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), p.scenesMenu);
    // An unset link drags nothing.
    MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(p.playButton, "JumpWhenActivated", 0);
    drain();
    EXPECT_EQ(tab->writeRows({int(tab->displayedLinkKeys().indexOf(jump))}), nullptr);
}

// The outline: no not-set entries or separators, menus only in the menu, the state kept by key
// across reloads and in the saved dictionary, and keys that wrap around selectable rows.
TEST_F(ConnectionsTabTest, OutlineStateAndKeys)
{
    select(p.mainMenu);
    tab->selectLinkWithKey(key(p.playButton, "JumpWhenActivated"));
    drain();
    HierarchyOutlineView* outline = tab->hierarchyOutline();
    ASSERT_TRUE(targetRow(p.chapter).isValid()); // expands what leads to it
    bool menuInTree = false;
    for (const QModelIndex& row : ConnectionModuleTableSupport::outlineRows(*outline)) {
        const auto* item = dynamic_cast<const DVDChoiceListItem*>(tab->hierarchyDataSource()->nodeForIndex(row)->object().get());
        ASSERT_NE(item, nullptr);
        EXPECT_NE(item->value(), 0u);
        EXPECT_NE(item->name(), QStringLiteral("-"));
        menuInTree |= item->objectInProject() && item->value() == p.scenesMenu;
    }
    EXPECT_FALSE(menuInTree);
    tab->rebuildTargetMenu();
    QStringList menuValues;
    std::function<void(QMenu*)> collect = [&](QMenu* m) {
        for (QAction* a : m->actions())
            a->menu() ? collect(a->menu()) : void(menuValues << QString::number(a->data().toULongLong()));
    };
    collect(tab->propertyTargetMenu());
    EXPECT_TRUE(menuValues.contains(QString::number(p.scenesMenu)));
    EXPECT_FALSE(menuValues.contains(QStringLiteral("0")));

    // Saved by key; a reload from scratch looks the same.
    const QModelIndex chapter = targetRow(p.chapter);
    ConnectionModuleTableSupport::selectRow(*outline, chapter);
    const QVariantMap saved = tab->contentConfigurationDictionary().value("outlineState").toMap();
    ASSERT_TRUE(saved.contains("expandedItems"));
    EXPECT_EQ(saved.value("selectedItem").toString(), tab->selectedTarget()->identifier());
    const int rowsBefore = int(ConnectionModuleTableSupport::outlineRows(*outline).size());
    outline->collapseAll();
    outline->selectionModel()->clear();
    OutlineState state(tab);
    state.setToDictionary(saved);
    tab->hierarchyDataSource()->reload();
    QStringList log;
    Platform::LogSink previousSink = Platform::setLogSink([&log](const QString& line) { log << line; });
    state.setDebugEnabled(true);
    state.applyToOutline(*outline);
    state.setDebugEnabled(false);
    Platform::setLogSink(previousSink);
    const int appliedRow = ConnectionModuleTableSupport::selectedRow(*outline);
    ASSERT_GE(appliedRow, 0);
    EXPECT_EQ(log.value(0), QStringLiteral("OutlineState applyToOutline"));
    EXPECT_EQ(log.value(log.size() - 1).toStdString(),
              QStringLiteral("    s %1 %2 (%3)")
                  .arg(appliedRow)
                  .arg(saved.value("selectedItem").toString(),
                       tab->debugStringForOutlineItem(outline->selectionModel()->currentIndex()))
                  .toStdString());
    EXPECT_EQ(int(ConnectionModuleTableSupport::outlineRows(*outline).size()), rowsBefore);
    ASSERT_NE(tab->selectedTarget(), nullptr);
    EXPECT_EQ(tab->selectedTarget()->value(), p.chapter);
    OutlineState again(tab);
    again.setToOutline(*outline);
    EXPECT_EQ(again.dictionary(), saved);
    // A collapsed parent keeps its children's expansion.
    const QModelIndex parent = targetRow(p.chapter).parent();
    ASSERT_TRUE(parent.isValid());
    const QString parentKey = tab->keyForOutlineItem(parent);
    outline->collapse(parent);
    again.setToOutline(*outline);
    EXPECT_FALSE(again.expandedItemKeys().contains(parentKey));
    const QStringList savedKeys = saved.value("expandedItems").toStringList();
    EXPECT_EQ(again.expandedItemKeys().size(), QSet<QString>(savedKeys.begin(), savedKeys.end()).size() - 1);

    // Control-Down in the table walks the outline's selectable rows and wraps to the first.
    ConnectionModuleTable* table = tab->propertyTable();
    table->setFocus();
    QApplication::processEvents();
    const QList<QModelIndex> rows = ConnectionModuleTableSupport::outlineRows(*outline);
    QList<int> selectable;
    for (int r = 0; r < rows.size(); ++r)
        if (tab->shouldSelectOutlineItem(rows[r]))
            selectable << r;
    ASSERT_GE(selectable.size(), 2);
    ConnectionModuleTableSupport::selectRow(*outline, rows[selectable.first()]);
    QList<int> visited;
    for (int i = 0; i < selectable.size(); ++i) {
        QTest::keyClick(table, Qt::Key_Down, Qt::ControlModifier);
        visited << ConnectionModuleTableSupport::selectedRow(*outline);
    }
    QList<int> expected = selectable.mid(1);
    expected << selectable.first(); // wrapped around
    EXPECT_EQ(visited, expected) << "skips rows that cannot be selected";
    // Control-Up from the first selectable row wraps to the last one.
    ConnectionModuleTableSupport::selectRow(*outline, rows[selectable.first()]);
    QTest::keyClick(table, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(ConnectionModuleTableSupport::selectedRow(*outline), selectable.last());
    // Control-Down in the outline walks the table and wraps.
    outline->setFocus();
    QApplication::processEvents();
    const int links = int(tab->displayedLinkKeys().size());
    tab->selectLinkWithKey(tab->displayedLinkKeys().last());
    QTest::keyClick(outline, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(ConnectionModuleTableSupport::selectedRow(*table), 0);
    QTest::keyClick(outline, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(ConnectionModuleTableSupport::selectedRow(*table), links - 1);
}

// A window shortcut on one of the views' keys does not take it from them: the key the view's command
// takes stays with the view; keys it leaves still reach the window's shortcuts.
TEST_F(ConnectionsTabTest, ViewsKeepTheirKeysOverTheWindowsShortcuts)
{
    select(p.mainMenu);
    HierarchyOutlineView* outline = tab->hierarchyOutline();
    ConnectionModuleTable* table = tab->propertyTable();
    const QString jump = key(p.slidesButton, "JumpWhenActivated");
    MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(p.slidesButton, "JumpWhenActivated", p.slideshow);
    drain();
    ASSERT_TRUE(targetRow(p.chapter).isValid());
    QMap<QString, int> fired;
    const auto shortcut = [&](const QKeySequence& keys) {
        auto* item = new QAction(keys.toString(), window);
        item->setShortcut(keys);
        item->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(item, &QAction::triggered, window, [&fired, keys] { ++fired[keys.toString()]; });
        window->addAction(item);
    };
    const QKeySequence controlDown(Qt::ControlModifier | Qt::Key_Down), del(Qt::Key_Delete),
        controlRight(Qt::ControlModifier | Qt::Key_Right);
    for (const QKeySequence& keys : {controlDown, del, controlRight})
        shortcut(keys);

    // Control-Down in the table walks the outline; Delete disconnects the selected link.
    tab->selectLinkWithKey(jump);
    drain();
    const QList<QModelIndex> rows = ConnectionModuleTableSupport::outlineRows(*outline);
    int first = -1;
    for (int r = 0; r < rows.size() && first < 0; ++r)
        if (tab->shouldSelectOutlineItem(rows[r]))
            first = r;
    ASSERT_GE(first, 0);
    ConnectionModuleTableSupport::selectRow(*outline, rows[first]);
    table->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_NE(ConnectionModuleTableSupport::selectedRow(*outline), first);
    tab->selectLinkWithKey(jump);
    outline->selectionModel()->clear();
    table->setFocus();
    QApplication::processEvents();
    QTest::keyClick(table, Qt::Key_Delete);
    drain();
    EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), 0u);
    EXPECT_TRUE(undo().canUndo());
    undo().undo();
    drain();
    EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), p.slideshow) << "one key, one disconnection";
    EXPECT_EQ(fired.value(controlDown.toString()), 0);
    EXPECT_EQ(fired.value(del.toString()), 0);
    // A key the table leaves is the window's.
    table->setFocus();
    QApplication::processEvents();
    QTest::keyClick(table, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(fired.value(controlRight.toString()), 1);

    // Control-Down in the outline walks the table; Delete in the outline is the window's.
    outline->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(outline->hasFocus());
    tab->selectLinkWithKey(tab->displayedLinkKeys().last());
    QTest::keyClick(outline, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(ConnectionModuleTableSupport::selectedRow(*table), 0);
    EXPECT_EQ(fired.value(controlDown.toString()), 0);
    QTest::keyClick(outline, Qt::Key_Delete);
    EXPECT_EQ(fired.value(del.toString()), 1);
    drain();
    EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), p.slideshow);
}

// While hidden or during a complex change the tab only notes changes and catches up once.
TEST_F(ConnectionsTabTest, HiddenTabAndComplexChangesCatchUpOnce)
{
    select(p.mainMenu);
    const QString jump = key(p.playButton, "JumpWhenActivated");
    const int row = int(tab->displayedLinkKeys().indexOf(jump));
    const auto shownTarget = [&] { return tab->propertyDataSource()->index(row, 1).data().toString(); };
    ASSERT_EQ(shownTarget(), QStringLiteral("Main:Intro"));
    const qsizetype links = tab->displayedLinkKeys().size();

    // Another tab in front: ten changes (a new button among them), no reload until the tab shows again.
    QAVTabModule* holder = tabs();
    ASSERT_NE(holder, nullptr);
    auto* other = new TestPane(QStringLiteral("OtherPane"));
    holder->addSubmodule(other);
    other->makeKeyAndOrderFront();
    drain();
    ASSERT_FALSE(tab->isVisibleTab());
    MethodsFromInterfaceLayer ui(*project);
    const DVDOID added = DVDMenuInterface(*project).newMenuButton(p.mainMenu, -1);
    for (int i = 0; i < 9; ++i)
        ui.setSingleChoiceProperty(p.playButton, "JumpWhenActivated", i % 2 ? p.chapter : p.slideshow);
    drain();
    EXPECT_EQ(tab->displayedLinkKeys().size(), links) << "a hidden tab does not reload";
    showTab();
    EXPECT_EQ(tab->displayedLinkKeys().size(), links + 1);
    EXPECT_TRUE(tab->displayedLinkKeys().contains(key(added, "JumpWhenActivated")));
    EXPECT_EQ(shownTarget(), QStringLiteral("Holiday Pictures"));

    // A complex change: the rows are as before until the change is over.
    project->beginComplexChange();
    DVDMenuInterface(*project).newMenuButton(p.mainMenu, -1);
    ui.setSingleChoiceProperty(p.playButton, "JumpWhenActivated", p.chapter);
    EXPECT_EQ(tab->displayedLinkKeys().size(), links + 1);
    drain();
    EXPECT_EQ(tab->displayedLinkKeys().size(), links + 2);
    EXPECT_EQ(shownTarget(), QStringLiteral("Main:Intro"));

    // Renaming the target shows the new name.
    ui.setPropertyName(p.chapter, QStringLiteral("Opening"));
    drain();
    EXPECT_EQ(shownTarget(), QStringLiteral("Main:Opening"));
    select(p.scenesMenu);
    ASSERT_FALSE(tab->displayedLinkKeys().isEmpty());
    DVDMenuInterface(*project).deleteMenu(p.scenesMenu);
    drain();
    EXPECT_TRUE(tab->displayedLinkKeys().isEmpty());
    EXPECT_EQ(tab->projectSelection(), 0u);
}

// A turn of many changes (new buttons, new menus, a link changed back and forth) reloads the shown
// tab's table once, at the end of the turn, and the table then shows what the turn left: a reload per
// change asked every link for its targets each time, so adding the thousandth item cost far more than
// the first.
TEST_F(ConnectionsTabTest, AShownTabReloadsOnceAtTheEndOfATurnOfManyChanges)
{
    select(p.mainMenu);
    const QString jump = key(p.playButton, "JumpWhenActivated");
    const int row = int(tab->displayedLinkKeys().indexOf(jump));
    ASSERT_GE(row, 0);
    const qsizetype links = tab->displayedLinkKeys().size();
    int reloads = 0;
    const QMetaObject::Connection counting =
        QObject::connect(tab->propertyDataSource(), &QAbstractItemModel::modelReset, [&reloads] { ++reloads; });
    MethodsFromInterfaceLayer ui(*project);
    DVDDiskInterface disc(*project);
    std::vector<DVDOID> added;
    for (int i = 0; i < 10; ++i) {
        added.push_back(DVDMenuInterface(*project).newMenuButton(p.mainMenu, -1));
        ASSERT_TRUE(isValidOID(disc.newMenu(~0u)));
        ui.setSingleChoiceProperty(p.playButton, "JumpWhenActivated", i % 2 ? p.chapter : p.slideshow);
    }
    EXPECT_EQ(reloads, 0) << "nothing reloads while the turn makes its changes";
    drain();
    QObject::disconnect(counting);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(tab->displayedLinkKeys().size(), links + 10);
    for (DVDOID button : added)
        EXPECT_TRUE(tab->displayedLinkKeys().contains(key(button, "JumpWhenActivated")));
    const int shown = int(tab->displayedLinkKeys().indexOf(jump));
    ASSERT_GE(shown, 0);
    EXPECT_EQ(tab->propertyDataSource()->index(shown, 1).data().toString(), QStringLiteral("Main:Intro"));
}

// Added menus go into the target outline as new rows: the outline then shows, row by row, what a
// freshly built one shows, and keeps its expansion and selection; a rename, an undone addition and
// a removal rebuild it, with the same result.
TEST_F(ConnectionsTabTest, TargetOutlineTakesAdditionsInPlaceAndMatchesAFreshOne)
{
    select(p.mainMenu);
    HierarchyOutlineView* outline = tab->hierarchyOutline();
    const QModelIndex menuRow = targetRow(p.mainMenu);
    ASSERT_TRUE(menuRow.isValid());
    outline->setCurrentIndex(menuRow);
    ASSERT_TRUE(outline->selectionModel()->isSelected(menuRow));
    // Each built row: depth, text, value, expanded, selected; rows under collapsed ones are not built.
    using Row = std::tuple<int, QString, qulonglong, bool, bool>;
    const auto shown = [&] {
        std::vector<Row> rows;
        std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
            auto* model = tab->hierarchyDataSource();
            for (int r = 0, n = model->rowCount(parent); r < n; ++r) {
                const QModelIndex row = model->index(r, 0, parent);
                const auto* item = dynamic_cast<const DVDChoiceListItem*>(model->nodeForIndex(row)->object().get());
                rows.emplace_back(depth, row.data().toString(), item ? qulonglong(item->value()) : 0ull,
                                  outline->isExpanded(row), outline->selectionModel()->isSelected(row));
                if (outline->isExpanded(row))
                    walk(row, depth + 1);
            }
        };
        walk(QModelIndex(), 0);
        return rows;
    };
    // What the program's own full rebuild shows, from the same expansion and selection.
    const auto fresh = [&] {
        const std::vector<Row> before = shown();
        tab->rebuildTargetOutline();
        drain();
        const std::vector<Row> rebuilt = shown();
        return std::pair(before, rebuilt);
    };
    int resets = 0;
    const QMetaObject::Connection counting =
        QObject::connect(tab->hierarchyDataSource(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    DVDDiskInterface disc(*project);
    std::vector<DVDOID> menus;
    for (int i = 0; i < 5; ++i) {
        menus.push_back(disc.newMenu(~0u));
        ASSERT_TRUE(isValidOID(menus.back()));
        drain();
    }
    EXPECT_EQ(resets, 0) << "additions are row insertions";
    ASSERT_TRUE(targetRow(menus.back()).isValid());
    EXPECT_TRUE(outline->selectionModel()->isSelected(targetRow(p.mainMenu)));
    {
        const auto [inPlace, rebuilt] = fresh();
        EXPECT_EQ(inPlace, rebuilt);
    }
    MethodsFromInterfaceLayer ui(*project);
    ASSERT_TRUE(ui.setPropertyName(menus.front(), QStringLiteral("Aaa renamed")));
    drain();
    {
        const auto [after, rebuilt] = fresh();
        EXPECT_EQ(after, rebuilt);
        EXPECT_NE(std::find_if(after.begin(), after.end(),
                               [](const Row& r) { return std::get<1>(r) == QStringLiteral("Aaa renamed"); }),
                  after.end());
    }
    ASSERT_TRUE(undo().canUndo());
    undo().undo(); // the rename
    undo().undo(); // the last addition
    drain();
    {
        const auto [after, rebuilt] = fresh();
        EXPECT_EQ(after, rebuilt);
        EXPECT_EQ(std::count_if(after.begin(), after.end(),
                                [&](const Row& r) { return std::get<2>(r) == qulonglong(menus.back()); }),
                  0);
    }
    ASSERT_TRUE(disc.deleteMenu(menus.at(1)));
    drain();
    {
        const auto [after, rebuilt] = fresh();
        EXPECT_EQ(after, rebuilt);
        EXPECT_EQ(std::count_if(after.begin(), after.end(),
                                [&](const Row& r) { return std::get<2>(r) == qulonglong(menus.at(1)); }),
                  0);
    }
    QObject::disconnect(counting);
}

// The accessory view drops the label, the button and the orientation buttons as it narrows.
TEST_F(ConnectionsTabTest, AccessoryViewLayoutAndSplitOrientation)
{
    QWidget* accessory = tab->tabAccessoryView();
    const int L = tab->propertyFilterBPopUpButton()->geometry().right() + 1 + 5;
    const int T = tab->toggleButton()->width();
    const int M = tab->splitViewButtonMatrix()->width();
    struct Case {
        int width;
        bool label, toggle, matrix;
    };
    const Case cases[] = {{L + 114, false, false, false},
                          {L + 115, true, false, false},
                          {L + 124 + T, true, true, false},
                          {L + 136 + T + M, true, true, true}};
    QWidget* parent = accessory->parentWidget();
    accessory->setParent(nullptr);
    accessory->show(); // a shown widget hears of each resize at once
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        accessory->resize(c.width, 24);
        EXPECT_EQ(!tab->projectSelectionLabel()->isHidden(), c.label);
        EXPECT_EQ(!tab->toggleButton()->isHidden(), c.toggle);
        EXPECT_EQ(!tab->splitViewButtonMatrix()->isHidden(), c.matrix);
        if (c.matrix) {
            EXPECT_EQ(tab->toggleButton()->x() + T + 12 + M + 15, c.width);
        }
    }
    accessory->hide();
    accessory->setParent(parent);

    // A Control-click on the divider turns the split view; the geometry keeps it.
    ConnectionModuleSplitView* split = tab->splitView();
    ASSERT_TRUE(tab->isVertical());
    QSplitterHandle* handle = split->handle(1);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::ControlModifier, handle->rect().center());
    EXPECT_FALSE(tab->isVertical());
    const QVariantMap geometry = tab->geometryConfigurationDictionary();
    EXPECT_EQ(geometry.value("isVertical"), QVariant("NO"));
    EXPECT_TRUE(geometry.contains("propertyTableScrollViewFrame") && geometry.contains("targetHierarchyViewFrame"));
    tab->setVertical(true);
    tab->takeGeometryConfigurationFromDictionary(geometry);
    EXPECT_FALSE(tab->isVertical());
}

// In the project window: a menu button is connected to the track's chapter by dragging the
// chapter from the outline onto its row and another by a double click; the window is shot for a
// look; the saved project holds the links (read by plistutil) and, reopened, the tab comes back
// with its filter, its outline state and the links.
TEST_F(ConnectionsTabTest, ConnectInTheWindowSaveAndReopen)
{
    MethodsFromInterfaceLayer ui(*project);
    ui.setSingleChoiceProperty(p.playButton, "JumpWhenActivated", 0);
    ui.setSingleChoiceProperty(p.slidesButton, "JumpWhenActivated", 0);
    select(p.playButton);
    ConnectionModuleTable* table = tab->propertyTable();
    HierarchyOutlineView* outline = tab->hierarchyOutline();
    const QString play = key(p.playButton, "JumpWhenActivated");
    const QString slides = key(p.slidesButton, "JumpWhenActivated");

    // Drag: press on the chapter's row, then drop the outline's drag on Play's row.
    tab->selectLinkWithKey(play);
    drain();
    QModelIndex chapter = targetRow(p.chapter);
    ASSERT_TRUE(chapter.isValid());
    outline->scrollTo(chapter);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(*outline, chapter).center());
    ASSERT_NE(tab->selectedTarget(), nullptr);
    std::unique_ptr<QMimeData> drag(tab->hierarchyDataSource()->mimeData(outline->selectionModel()->selectedIndexes()));
    ASSERT_NE(drag, nullptr);
    const QModelIndex playRow = tab->propertyDataSource()->index(int(tab->displayedLinkKeys().indexOf(play)), 1);
    EXPECT_TRUE(dropOnto(*table, rowRect(*table, playRow).center(), *drag));
    drain();
    EXPECT_EQ(valueOf(p.playButton, "JumpWhenActivated"), p.chapter);

    // Double click: Slides selected in the table, the chapter double-clicked in the outline.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rowRect(*table, tab->propertyDataSource()->index(int(tab->displayedLinkKeys().indexOf(slides)), 0)).center());
    drain();
    EXPECT_EQ(tab->selectedLinkKey(), slides);
    chapter = targetRow(p.chapter);
    outline->scrollTo(chapter);
    QTest::mouseDClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(*outline, chapter).center());
    drain();
    EXPECT_EQ(valueOf(p.slidesButton, "JumpWhenActivated"), p.chapter);
    EXPECT_EQ(tab->propertyDataSource()->index(int(tab->displayedLinkKeys().indexOf(slides)), 1).data().toString(),
              QStringLiteral("Main:Intro"));
    EXPECT_EQ(tab->projectSelectionLabel()->text(), QStringLiteral("Main Menu"));

    chapter = targetRow(p.chapter);
    ConnectionModuleTableSupport::selectRow(*outline, chapter);
    outline->setFocus();
    drain();
    const QString shot = graph_test::outputPath(QStringLiteral("connections-tab.png"));
    ASSERT_TRUE(window->grab().save(shot));

    // Saved: the filter, the outline's state and the selected link go with the workspace.
    tab->setPropertyFilterB(QStringLiteral("_isSetProperty:"));
    const QString selectedTarget = tab->selectedTarget()->identifier();
    const QVariantMap saved = workspace->configurationDictionary();
    const QString bundle = path("Links.qavproj");
    panels->savePaths.push_back(bundle);
    ASSERT_TRUE(document->saveDocumentAs());
    QProcess plistutil;
    plistutil.start("plistutil", {"-i", DVDProjectBundle::resourceItemPath(bundle, DVDProjectBundle::kObjectDataB), "-f", "xml"});
    ASSERT_TRUE(plistutil.waitForFinished(20000));
    const QString xml = QString::fromUtf8(plistutil.readAllStandardOutput());
    ASSERT_FALSE(xml.isEmpty()) << "plistutil could not read the project";
    EXPECT_TRUE(xml.contains("JumpWhenActivated"));

    ASSERT_NO_FATAL_FAILURE(reopenInWorkspace(bundle, saved));
    EXPECT_EQ(tab->propertyFilterB(), QStringLiteral("_isSetProperty:"));
    EXPECT_EQ(tab->propertyFilterBPopUpButton()->currentData().toString(), QStringLiteral("_isSetProperty:"));
    EXPECT_EQ(tab->outlineState().selectedItemKey().value_or(QString()), selectedTarget);
    // Objects get new ids when a project is read: find them again by name and place.
    DVDMenuInterface menus(*project);
    DVDOID mainMenu = 0;
    for (uint32_t i = 0; i < menus.getNumDiskMenus(); ++i)
        if (MethodsFromInterfaceLayer(*project).getPropertyName(menus.getDiskMenuID(i)) == QStringLiteral("Main Menu"))
            mainMenu = menus.getDiskMenuID(i);
    ASSERT_TRUE(isValidOID(mainMenu));
    const DVDOID track = DVDDiskInterface(*project).getDiskTrackID(0);
    const DVDOID opening = DVDTrackInterface(*project).getTrackMarkerID(track, 0);
    select(mainMenu);
    for (uint32_t b = 0; b < 2; ++b) {
        const DVDOID button = menus.getMenuDVDButtonID(mainMenu, b);
        EXPECT_EQ(valueOf(button, "JumpWhenActivated"), opening);
        EXPECT_TRUE(tab->displayedLinkKeys().contains(key(button, "JumpWhenActivated")));
    }
}

#ifdef SOLVANE_DVDNAV_PLAY
// The compiler's navigation disc opened in the window: button 1 is connected to the second chapter of
// title 3 by a double click in the target outline, button 2 to the second chapter of title 1 by
// dropping the outline's row on its link. On the built disc libdvdnav's player goes there, as the
// simulator does.
TEST_F(ConnectionsTabTest, ButtonsConnectedInTheTabJumpThereOnTheBuiltDisc)
{
    if (!CompilerTest::hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    // The disc stays alive: its folder holds the media that the saved project names.
    NavMenuFixture::NavMenuDisc disc;
    CompilerTest::endTurn();
    DVDProjectStore store(*disc.f.project);
    ASSERT_TRUE(store.saveProjectData(path("Navigation")));
    panels->answers = {2}; // the fixture's own project closes without saving
    ASSERT_NO_FATAL_FAILURE(reopenInWorkspace(store.getPath(), configuration));
    // Objects get new ids when a project is read: found again by place.
    DVDMenuInterface menus(*project);
    DVDTrackInterface tracks(*project);
    const DVDOID menu = menus.getDiskMenuID(0);
    const DVDOID title1 = DVDDiskInterface(*project).getDiskTrackID(0), title3 = DVDDiskInterface(*project).getDiskTrackID(2);
    const DVDOID button1 = menus.getMenuDVDButtonID(menu, 0), button2 = menus.getMenuDVDButtonID(menu, 1);
    const DVDOID chapter1b = tracks.getTrackChapterID(title1, 1), chapter3b = tracks.getTrackChapterID(title3, 1);
    ASSERT_TRUE(isValidOID(button2) && isValidOID(chapter1b) && isValidOID(chapter3b));
    select(menu);
    ConnectionModuleTable* table = tab->propertyTable();
    HierarchyOutlineView* outline = tab->hierarchyOutline();
    const QString first = key(button1, "JumpWhenActivated"), second = key(button2, "JumpWhenActivated");
    ASSERT_TRUE(tab->displayedLinkKeys().contains(first) && tab->displayedLinkKeys().contains(second));

    tab->selectLinkWithKey(first);
    drain();
    // A double click as the mouse gives it: a click on the row, then the double click.
    QModelIndex target = targetRow(chapter3b);
    ASSERT_TRUE(target.isValid());
    outline->scrollTo(target);
    drain();
    target = targetRow(chapter3b);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(*outline, target).center());
    drain();
    ASSERT_NE(tab->selectedTarget(), nullptr);
    target = targetRow(chapter3b);
    QTest::mouseDClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(*outline, target).center());
    drain();
    EXPECT_EQ(valueOf(button1, "JumpWhenActivated"), chapter3b);

    target = targetRow(chapter1b);
    ASSERT_TRUE(target.isValid());
    outline->scrollTo(target);
    drain();
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(*outline, target).center());
    std::unique_ptr<QMimeData> drag(tab->hierarchyDataSource()->mimeData(outline->selectionModel()->selectedIndexes()));
    ASSERT_NE(drag, nullptr);
    const QModelIndex secondRow = tab->propertyDataSource()->index(int(tab->displayedLinkKeys().indexOf(second)), 1);
    EXPECT_TRUE(dropOnto(*table, rowRect(*table, secondRow).center(), *drag));
    drain();
    EXPECT_EQ(valueOf(button2, "JumpWhenActivated"), chapter1b);
    // Both rows show their targets.
    for (const QString& link : {first, second})
        EXPECT_FALSE(tab->propertyDataSource()->index(int(tab->displayedLinkKeys().indexOf(link)), 1).data().toString().isEmpty())
            << link.toStdString();

    const QString folder = path("NavigationDisc");
    ASSERT_EQ(sim_walk::buildDisc(document->sharedProject(), folder), 0u);
    const QList<QStringList> walked = sim_walk::compareWalks(document->sharedProject(), folder, {"activate:1,menu,activate:2"});
    ASSERT_EQ(walked.size(), 1);
    const QStringList& lines = walked[0];
    const auto after = [&](const char* key) { return lines.value(int(lines.indexOf(QString::fromLatin1(key))) + 1); };
    EXPECT_EQ(after("key activate:1"), "landed domain=VTS title=3 chapter=2") << lines.join('\n').toStdString();
    EXPECT_EQ(after("key activate:2"), "landed domain=VTS title=1 chapter=2") << lines.join('\n').toStdString();
}
#endif

// The wrap-around rules on a small table and outline, and an outline with no selectable row.
TEST(ConnectionModuleTableSupportTest, WrapAroundSkipsUnselectableRows)
{
    struct Rows : ConnectionModuleViewDelegate {
        QSet<int> blocked;
        bool performKeyEquivalentInTable(QKeyEvent&, QAbstractItemView&) override { return false; }
        QAbstractButton* defaultButton() const override { return nullptr; }
        bool shouldSelectOutlineItem(const QModelIndex& item) override { return !blocked.contains(item.row()); }
    } rows;
    QStandardItemModel model(5, 1);
    QTreeView outline;
    outline.setModel(&model);
    using namespace ConnectionModuleTableSupport;
    rows.blocked = {0, 2};
    struct Step {
        int from;
        bool next;
        int to;
    };
    const Step steps[] = {{-1, true, 0}, {1, true, 3}, {4, true, 1}, {3, true, 4},
                          {-1, false, 4}, {0, false, 4}, {3, false, 1}, {1, false, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.from << (s.next ? " next" : " previous"));
        outline.selectionModel()->clear();
        if (s.from >= 0)
            selectRow(outline, model.index(s.from, 0));
        s.next ? selectNextRowInTable(outline, &rows) : selectPreviousRowInTable(outline, &rows);
        EXPECT_EQ(selectedRow(outline), s.to);
    }
    rows.blocked = {0, 1, 2, 3, 4};
    selectRow(outline, model.index(2, 0));
    selectNextRowInTable(outline, &rows);
    EXPECT_EQ(selectedRow(outline), 2);
    selectPreviousRowInTable(outline, &rows);
    EXPECT_EQ(selectedRow(outline), 2);
}

} // namespace
