// The Connections tab's keys in the program's window, through the window system's own events (xdotool)
// on the program's X server: the Advanced template chosen from the Templates menu, the tab clicked, a
// menu clicked in the project outline and a link's row clicked in the tab's table. Control-Down and
// Control-Up there walk the target outline's selection; Delete disconnects the link and leaves the menu
// and its buttons alone (Edit > Delete, which has the same key, deletes the project's selected object
// elsewhere); the keypad's Enter connects the link to the selected target; Edit > Delete chosen from
// the menu while the table has the keyboard disconnects as Delete does; Delete in the target outline
// deletes nothing.

#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "ConnectionModule/ConnectionModule.h"
#include "ConnectionModule/DVDChoiceListItem.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "OutlineView/QAVOutlineModule.h"
#include "VEZIProjectHierarchyModule.h"
#include "Tabs/QAVTabModule.h"
#include "Tabs/QAVTabView.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

class ProgramConnectionsTabKeys : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }

    // A click of the left button at the widget's point, as the mouse gives it.
    static void click(QWidget* widget, QPoint at)
    {
        const QPoint global = widget->mapToGlobal(at);
        EXPECT_TRUE(programXdotool({"mousemove", QString::number(global.x()), QString::number(global.y()),
                                    "click", "1"}));
        programRunUntilIdle();
    }
    static void key(const QString& keys)
    {
        EXPECT_TRUE(programXdotool({"key", keys}));
        programRunUntilIdle();
    }
    // The item of the window's menu of that title chosen with the mouse.
    void chooseFromMenu(const QString& title, const QString& itemText)
    {
        QMenuBar* bar = window->menuBar();
        QMenu* menu = nullptr;
        for (QAction* top : bar->actions())
            if (top->menu() && top->text().remove(u'&') == title)
                menu = top->menu();
        ASSERT_NE(menu, nullptr) << title.toStdString();
        click(bar, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(programAwait("the menu opens", [menu] { return menu->isVisible(); }));
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().remove(u'&') == itemText)
                item = a;
        ASSERT_NE(item, nullptr) << itemText.toStdString();
        ASSERT_TRUE(item->isEnabled()) << itemText.toStdString();
        click(menu, menu->actionGeometry(item).center());
        ASSERT_TRUE(programAwait("the menu closes", [menu] { return !menu->isVisible(); }));
    }
    // The object's line in the project outline clicked.
    void clickObjectInOutline(DVDOID oid)
    {
        auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
        ASSERT_NE(outline, nullptr);
        VEZIProjectHierarchyModule* hierarchy = outline->hierarchyModule();
        ASSERT_NE(hierarchy, nullptr);
        QAbstractItemView* view = hierarchy->outlineView();
        ASSERT_TRUE(programAwait("the project outline shows", [&] { return view->isVisible(); }));
        const QModelIndex found = hierarchy->outlineModel()->indexForOID(oid);
        ASSERT_TRUE(found.isValid());
        view->scrollTo(found);
        programRunUntilIdle();
        click(view->viewport(), view->visualRect(found).center());
    }
};

TEST_F(ProgramConnectionsTabKeys, TheTablesKeysAndEditDeleteActOnTheSelectedLink)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDMenuInterface menus(project);
    MethodsFromInterfaceLayer ui(project);
    const QString jump = QStringLiteral("JumpWhenActivated");
    // A menu whose Play button goes to the first track's chapter and whose Back button comes to the menu.
    const DVDOID menu = disc.newMenu(~0u);
    ui.setPropertyName(menu, QStringLiteral("Links"));
    const DVDOID play = menus.newMenuButton(menu, -1);
    ui.setPropertyName(play, QStringLiteral("Play"));
    const DVDOID back = menus.newMenuButton(menu, -1);
    ui.setPropertyName(back, QStringLiteral("Back"));
    const DVDOID chapter = DVDTrackInterface(project).getTrackMarkerID(disc.getDiskTrackID(0), 0);
    ASSERT_TRUE(isValidOID(menu) && isValidOID(play) && isValidOID(back) && isValidOID(chapter));
    ASSERT_TRUE(ui.setSingleChoiceProperty(play, jump, chapter));
    ASSERT_TRUE(ui.setSingleChoiceProperty(back, jump, menu));
    programRunUntilIdle();
    const uint32_t menusBefore = disc.getNumDiskMenus();

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(QStringLiteral("Templates"), QStringLiteral("Advanced")));
    ConnectionModule* tab = nullptr;
    ASSERT_TRUE(programAwait("the Advanced layout has the Connections tab", [&] {
        tab = dynamic_cast<ConnectionModule*>(workspace->moduleWithClass(ConnectionModule::kClassName));
        return tab && window->isVisible() && window->isActiveWindow();
    }));
    auto* tabs = dynamic_cast<QAVTabModule*>(tab->supermodule());
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(programAwait("the tab bar shows", [&] { return tabs->tabView() && tabs->tabView()->isVisible(); }));
    QTabBar* bar = tabs->tabView()->tabBar();
    const int index = tabs->tabView()->indexOfModule(tab);
    ASSERT_GE(index, 0);
    // The Advanced layout may still be settling (the window manager placing the window, the splits laid out
    // again) when the bar first shows: aim only once the tab stands still on the screen, and aim again if the
    // layout moved it under the click.
    const auto tabOnScreen = [&] { return QRect(bar->mapToGlobal(bar->tabRect(index).topLeft()), bar->tabRect(index).size()); };
    for (int attempt = 0; attempt < 3 && !tab->isVisibleTab(); ++attempt) {
        QRect before;
        ASSERT_TRUE(programAwait("the tab stands still", [&] {
            const QRect now = tabOnScreen();
            const bool still = now == before && now.isValid();
            before = now;
            programRunUntilIdle();
            return still;
        }));
        click(bar, bar->tabRect(index).center());
        programWaitFor([&] { return tab->isVisibleTab(); }, 5000);
    }
    ASSERT_TRUE(programAwait("the Connections tab is in front", [&] { return tab->isVisibleTab(); }));

    ASSERT_NO_FATAL_FAILURE(clickObjectInOutline(menu));
    ASSERT_TRUE(programAwait("the tab lists the menu's links", [&] { return tab->projectSelection() == menu; }));
    ConnectionModuleTable* table = tab->propertyTable();
    HierarchyOutlineView* targets = tab->hierarchyOutline();
    int playRow = -1;
    const QStringList links = tab->displayedLinkKeys();
    for (int row = 0; row < links.size(); ++row)
        if (tab->linkForKey(links[row]) && tab->displayedNameOfLink(links[row]).contains(QStringLiteral("Play")))
            playRow = row;
    ASSERT_GE(playRow, 0) << links.join(' ').toStdString();
    const QString playLink = links[playRow];
    table->scrollTo(tab->propertyDataSource()->index(playRow, 0));
    programRunUntilIdle();
    click(table->viewport(), table->visualRect(tab->propertyDataSource()->index(playRow, 0)).center());
    ASSERT_TRUE(programAwait("the click selected Play's link", [&] {
        return tab->selectedLinkKey() == playLink && table->hasFocus();
    })) << tab->selectedLinkKey().toStdString();

    // Control-Down: the target outline's next selectable row; Control-Up: back. The outline's groups are
    // opened first, so that it has several targets to walk.
    targets->expandAll();
    programRunUntilIdle();
    const int targetBefore = ConnectionModuleTableSupport::selectedRow(*targets);
    key(QStringLiteral("ctrl+Down"));
    const int targetAfter = ConnectionModuleTableSupport::selectedRow(*targets);
    EXPECT_NE(targetAfter, targetBefore) << "Control-Down moved the outline's selection";
    EXPECT_GE(targetAfter, 0);
    key(QStringLiteral("ctrl+Down"));
    EXPECT_NE(ConnectionModuleTableSupport::selectedRow(*targets), targetAfter) << "a second Control-Down walked on";
    key(QStringLiteral("ctrl+Up"));
    EXPECT_EQ(ConnectionModuleTableSupport::selectedRow(*targets), targetAfter) << "Control-Up walked back";
    EXPECT_TRUE(table->hasFocus());
    EXPECT_EQ(tab->selectedLinkKey(), playLink);

    // Delete: Play's link is cleared, once; the menu and its buttons stay.
    key(QStringLiteral("Delete"));
    EXPECT_EQ(ui.getSingleChoiceProperty(play, jump), 0u) << "Delete disconnected the selected link";
    EXPECT_EQ(ui.getSingleChoiceProperty(back, jump), menu) << "the other link stays";
    EXPECT_EQ(disc.getNumDiskMenus(), menusBefore) << "Edit > Delete took the key";
    EXPECT_EQ(menus.getNumMenuButtons(menu), 2u);

    // Enter (the keypad's) connects the link to the outline's target and walks on to the next target.
    const DVDChoiceListItem* chosen = tab->selectedTarget();
    ASSERT_NE(chosen, nullptr);
    const uint64_t chosenValue = chosen->value();
    const int chosenRow = ConnectionModuleTableSupport::selectedRow(*targets);
    key(QStringLiteral("KP_Enter"));
    EXPECT_EQ(ui.getSingleChoiceProperty(play, jump), chosenValue) << "Enter connected the link";
    EXPECT_NE(ConnectionModuleTableSupport::selectedRow(*targets), chosenRow);

    // Edit > Delete chosen with the mouse while the table has the keyboard disconnects the selected link.
    click(table->viewport(), table->visualRect(tab->propertyDataSource()->index(playRow, 0)).center());
    ASSERT_TRUE(programAwait("the table has the keyboard", [&] { return table->hasFocus() && tab->selectedLinkKey() == playLink; }));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(QStringLiteral("Edit"), QStringLiteral("Delete")));
    EXPECT_EQ(ui.getSingleChoiceProperty(play, jump), 0u) << "Edit > Delete disconnected the selected link";
    EXPECT_EQ(disc.getNumDiskMenus(), menusBefore);
    EXPECT_EQ(menus.getNumMenuButtons(menu), 2u);
    ASSERT_TRUE(ui.setSingleChoiceProperty(play, jump, chosenValue));
    programRunUntilIdle();

    // Delete in the target outline is no key of the tab's; the menu, its buttons and their links stay.
    const QModelIndex target =
        ConnectionModuleTableSupport::indexOfRow(*targets, ConnectionModuleTableSupport::selectedRow(*targets));
    ASSERT_TRUE(target.isValid());
    click(targets->viewport(), targets->visualRect(target).center());
    ASSERT_TRUE(programAwait("the target outline has the keyboard", [&] { return targets->hasFocus(); }));
    key(QStringLiteral("Delete"));
    EXPECT_EQ(disc.getNumDiskMenus(), menusBefore);
    EXPECT_EQ(menus.getNumMenuButtons(menu), 2u);
    EXPECT_EQ(ui.getSingleChoiceProperty(play, jump), chosenValue);
    EXPECT_EQ(ui.getSingleChoiceProperty(back, jump), menu);
}

} // namespace
