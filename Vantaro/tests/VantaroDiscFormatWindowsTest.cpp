// The windows that follow the project's format, used with the mouse through the X server: Disc >
// Format… offers the HD DVD media for an HD DVD project and the DVD media for a DVD one (after a new
// project and after a switch of its format); Project > Simulate starts an HD DVD on an HD set that fits the screen, 16:9,
// and a DVD on the standard-definition set of the preferences. And a target pop-up whose current
// value lies in a submenu keeps the list's order, marks the way to the value, and a click chooses
// the row clicked.
#include "ProgramWindowFixture.h"

#include <QScreen>

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUI/DVDChoiceListMenu.h"
#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "SimulatorModule/SimulatorModule.h"
#include "SimulatorModule/SimulatorOutputViews.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

QString plain(QString text)
{
    return text.remove(u'&');
}

class ProgramDiscFormatWindows : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }
    bool resizesWindow() const override { return false; }

    void TearDown() override
    {
        VEZIUserPreferences().setDefaultDVDStandardVersion(1);
        ProgramWindowFixture::TearDown();
    }

    // A click of the left button at the widget's point, through the X server.
    static bool click(const QWidget* widget, QPoint point)
    {
        const QPoint global = widget->mapToGlobal(point);
        return programXdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
    }

    QMenu* menuTitled(const QString& title) const
    {
        for (QMenu* menu : delegate->mainMenus())
            if (plain(menu->title()) == title)
                return menu;
        return nullptr;
    }

    // The menu bar's menu opened with a click and its item (by the start of its text) clicked; during
    // what the item runs (a modal window's loop), during is called every 50 ms until it answers true.
    void chooseFromMenuBar(const QString& title, const QString& item, const std::function<bool()>& during)
    {
        QMenu* menu = menuTitled(title);
        ASSERT_NE(menu, nullptr) << title.toStdString();
        window->activateWindow();
        programWaitFor([&] { return window->isActiveWindow(); });
        QMenuBar* bar = window->menuBar();
        ASSERT_TRUE(click(bar, bar->actionGeometry(menu->menuAction()).center()));
        ASSERT_TRUE(programWaitFor([menu] { return menu->isVisible(); })) << title.toStdString();
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && plain(a->text()).startsWith(item))
                action = a;
        ASSERT_NE(action, nullptr) << item.toStdString();
        ASSERT_TRUE(action->isEnabled()) << item.toStdString();
        bool done = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            if (!done && during())
                done = true;
        });
        watch.start(50);
        ASSERT_TRUE(click(menu, menu->actionGeometry(action).center()));
        programWaitFor([&] { return done; }, 30000);
        watch.stop();
        EXPECT_TRUE(done) << item.toStdString() << " showed what was looked for";
    }

    // What Disc > Format… shows as the disc's media: the Media cell chosen and the size's text. The
    // window is closed with its Cancel button.
    std::pair<QString, QString> formatWindowMedia()
    {
        QString media, size;
        bool cancelled = false;
        formatNotices.clear();
        chooseFromMenuBar(QStringLiteral("Disc"), QStringLiteral("Format…"), [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // A notice before the window (a project never built has no layout file) is read and closed.
            if (auto* box = qobject_cast<QMessageBox*>(modal);
                box && box->isVisible() && box->objectName() == QLatin1String("FormatterAlert") && !box->buttons().isEmpty()) {
                if (formatNotices.isEmpty() || formatNotices.back() != box->text())
                    formatNotices << box->text();
                QAbstractButton* button = box->buttons().front();
                click(button, button->rect().center());
                return false;
            }
            if (!modal || modal->objectName() != QLatin1String("FormatterDocument") || !modal->isVisible())
                return false;
            if (cancelled)
                return true;
            auto* group = modal->findChild<QButtonGroup*>(QStringLiteral("mDiscMediaButton"));
            if (!group || !group->checkedButton())
                return false;
            media = group->checkedButton()->text();
            for (QLabel* label : modal->findChildren<QLabel*>())
                if (label->text().contains(QLatin1String(" GB)")))
                    size = label->text();
            modal->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-format-media-%1.png").arg(media).replace(' ', '-'));
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->text() == QLatin1String("Cancel") && button->isVisible() && !cancelled) {
                    cancelled = true;
                    click(button, button->rect().center());
                }
            return cancelled;
        });
        // The window has gone once the menu item's run has ended.
        EXPECT_TRUE(programWaitFor([] {
            QWidget* modal = QApplication::activeModalWidget();
            return !modal || modal->objectName() != QLatin1String("FormatterDocument");
        }));
        return {media, size};
    }

    QStringList formatNotices; // the notices of the last Format… before its window

    // A new project made with File > New after HD DVD was chosen for new projects; the fixture's own.
    void newHDProject()
    {
        VEZIUserPreferences().setDefaultDVDStandardVersion(2);
        VEZIDocumentController& controller = VEZIDocumentController::sharedDocumentController();
        document->setDocumentEdited(false);
        VEZIProjectDocument* before = controller.currentDocument();
        controller.newDocument();
        ASSERT_TRUE(programAwait("the new project is the current one", [&] {
            return controller.currentDocument() && controller.currentDocument() != before;
        }));
        programRunUntilIdle();
        ASSERT_NO_FATAL_FAILURE(adopt(controller.currentDocument()));
        ASSERT_EQ(DVDDiskInterface(*document->project()).getDVDStandardVersion(), 2);
    }
};

} // namespace

TEST_F(ProgramDiscFormatWindows, TheFormatWindowOffersTheMediaOfTheProjectsFormat)
{
    // The first launch's DVD project.
    ASSERT_EQ(DVDDiskInterface(*document->project()).getDVDStandardVersion(), 1);
    auto shown = formatWindowMedia();
    EXPECT_EQ(shown.first, QStringLiteral("DVD"));
    EXPECT_EQ(shown.second, QStringLiteral("DVD-5 (4.7 GB)"));
    EXPECT_EQ(formatNotices, QStringList{QStringLiteral("Layout file not found")}) << "the project was never built";

    // A new HD DVD project.
    ASSERT_NO_FATAL_FAILURE(newHDProject());
    shown = formatWindowMedia();
    EXPECT_EQ(shown.first, QStringLiteral("HD DVD")) << "a new HD DVD project";
    EXPECT_EQ(shown.second, QStringLiteral("HD DVD-15 (15 GB)"));

    // Switched to DVD in its Disc pane (the pane's call), and back to HD DVD.
    DVDDiskInterface disc(*document->project());
    ASSERT_TRUE(disc.setDVDStandardVersion(1));
    programRunUntilIdle();
    shown = formatWindowMedia();
    EXPECT_EQ(shown.first, QStringLiteral("DVD")) << "switched to DVD";
    EXPECT_EQ(shown.second, QStringLiteral("DVD-5 (4.7 GB)"));
    ASSERT_TRUE(disc.setDVDStandardVersion(2));
    programRunUntilIdle();
    shown = formatWindowMedia();
    EXPECT_EQ(shown.first, QStringLiteral("HD DVD")) << "switched back to HD DVD";
    EXPECT_EQ(shown.second, QStringLiteral("HD DVD-15 (15 GB)"));
    document->setDocumentEdited(false);
}

TEST_F(ProgramDiscFormatWindows, TheSimulatorStartsOnTheSetOfTheDiscsFormat)
{
    struct Seen {
        QString resolution;
        int displayMode = -1;
        double shape = 0;
        QRect frame;    // the simulator window's frame
        QRect screen;   // its screen's available area
    };
    const auto simulate = [&]() {
        Seen seen;
        chooseFromMenuBar(QStringLiteral("Project"), QStringLiteral("Simulate"), [&] {
            SimulatorModule* module = SimulatorModule::runningModule();
            if (!module || !module->window() || !module->window()->isVisible())
                return false;
            QWidget* view = nullptr;
            for (QWidget* candidate : {static_cast<QWidget*>(module->menuView()), static_cast<QWidget*>(module->videoView())})
                if (candidate && candidate->isVisible() && !candidate->size().isEmpty())
                    view = candidate;
            if (!view)
                return false;
            seen.resolution = module->resolutionPopUpButton()->currentData().toString();
            seen.displayMode = module->displayModePopUpButton()->currentData().toInt();
            seen.shape = double(view->width()) / view->height();
            seen.frame = module->window()->frameGeometry();
            seen.screen = module->window()->screen()->availableGeometry();
            module->window()->grab().save(programTestOutputFolder() +
                                          QStringLiteral("/vantaro-simulator-start-%1.png").arg(seen.resolution));
            module->window()->close();
            return true;
        });
        EXPECT_TRUE(programWaitFor([] { return !SimulatorModule::runningModule(); }));
        return seen;
    };

    // The DVD starts on the set of the preferences: standard definition, 4:3 pan-scan.
    Seen seen = simulate();
    EXPECT_EQ(seen.resolution, QStringLiteral("SimulatorResolution_SD"));
    EXPECT_EQ(seen.displayMode, 0);
    EXPECT_NEAR(seen.shape, 4.0 / 3.0, 0.02);

    // An HD DVD starts on the HD set, 16:9.
    ASSERT_NO_FATAL_FAILURE(newHDProject());
    seen = simulate();
    // The larger set's window (the remote beside 1920 x 1080) is wider than this test's 1600-pixel
    // screen: the smaller HD set is chosen, and the whole window is on the screen.
    ASSERT_LT(seen.screen.width(), 1920);
    EXPECT_EQ(seen.resolution, QStringLiteral("SimulatorResolution_HD_720")) << "an HD DVD plays on an HD set that fits";
    EXPECT_EQ(seen.displayMode, 2) << "16:9";
    EXPECT_NEAR(seen.shape, 16.0 / 9.0, 0.02);
    EXPECT_TRUE(seen.screen.contains(seen.frame))
        << "the frame " << seen.frame.x() << "," << seen.frame.y() << " " << seen.frame.width() << "x"
        << seen.frame.height() << " on a screen of " << seen.screen.width() << "x" << seen.screen.height();
    document->setDocumentEdited(false);
}

// The disc's First Play picker (a target pop-up as a button's Target is) set to a target inside a
// submenu: clicked open, its top level has the list's rows in the list's order (nothing put first), the
// submenu on the way to the current target is marked and the target checked in it; a click on a row
// chooses that row's target.
TEST_F(ProgramDiscFormatWindows, ATargetPopUpKeepsTheListsOrderAndAClickChoosesTheRowClicked)
{
    VEZIProject& project = *document->project();
    const DVDOID disc = DVDDiskInterface(project).getDiskID();
    ASSERT_NO_FATAL_FAILURE(clickInOutline(disc, false));
    ASSERT_NE(showInspector(), nullptr);
    QWidget* panel = VEZIInspectorControllerModule::sharedInstance().window();
    DVDPopupButton* picker = nullptr;
    ASSERT_TRUE(programWaitFor([&] {
        picker = panel->findChild<DVDPopupButton*>(QStringLiteral("FirstPlay"));
        return picker && picker->isVisible() && picker->parentID() == disc;
    })) << "the inspector shows the disc's First Play";
    MethodsFromInterfaceLayer ui(project);
    const QString persname = getPropertyStringWithNumber(int32_t(picker->propertyID()));
    const auto value = [&] {
        auto* property = dynamic_cast<DVDSingleChoiceProperty*>(ui.getPropertyByPersname(disc, persname));
        return property ? property->getSelectedItemValue() : ~uint64_t(0);
    };

    // The list's own order, from a menu of the property made apart from the pop-up.
    auto* property = dynamic_cast<DVDSingleChoiceProperty*>(ui.getPropertyByPersname(disc, persname));
    ASSERT_NE(property, nullptr);
    DVDChoiceListMenu listed(disc, &project, property, [](QAction*) {});
    QStringList order;
    for (QAction* item : listed.actions())
        order << (item->menu() ? item->text() + QLatin1Char('>') : item->text());
    // The first target inside a submenu, however deep (a track, a chapter, a menu's button), and the
    // top level's submenu on the way to it.
    uint64_t inside = 0;
    QString insideTitle, submenuTitle;
    const std::function<bool(QMenu*)> firstLeaf = [&](QMenu* level) {
        for (QAction* leaf : level->actions()) {
            if (leaf->menu() && firstLeaf(leaf->menu()))
                return true;
            if (!leaf->menu() && !leaf->isSeparator() && leaf->isEnabled()) {
                inside = DVDChoiceListMenu::valueOfItem(leaf);
                insideTitle = leaf->text();
                return true;
            }
        }
        return false;
    };
    for (QAction* item : listed.actions())
        if (item->menu() && insideTitle.isEmpty() && firstLeaf(item->menu()))
            submenuTitle = item->text();
    ASSERT_FALSE(insideTitle.isEmpty()) << order.join(u'|').toStdString();
    ASSERT_TRUE(picker->chooseItemValue(inside));
    programRunUntilIdle();
    ASSERT_EQ(value(), inside);

    // Opened with a click: its rows read, then the last plain row of the top level clicked.
    QStringList rows;
    bool marked = false, checkedInside = false;
    QString clickedTitle;
    uint64_t clickedValue = ~uint64_t(0);
    bool read = false;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, window, [&] {
        QMenu* top = picker->menu();
        if (read || !top || !top->isVisible())
            return;
        read = true;
        top->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-target-popup.png"));
        QAction* target = nullptr;
        for (QAction* item : top->actions()) {
            rows << (item->isSeparator() ? QStringLiteral("-") : item->menu() ? item->text() + QLatin1Char('>') : item->text());
            if (item->menu() && item->text() == submenuTitle) {
                marked = item->isChecked() && item->font().bold();
                const std::function<void(QMenu*)> look = [&](QMenu* level) {
                    for (QAction* leaf : level->actions()) {
                        if (leaf->menu())
                            look(leaf->menu());
                        else if (leaf->text() == insideTitle && DVDChoiceListMenu::valueOfItem(leaf) == inside)
                            checkedInside = leaf->isChecked();
                    }
                };
                look(item->menu());
            }
            if (!item->menu() && !item->isSeparator() && item->isEnabled() && DVDChoiceListMenu::valueOfItem(item) != inside)
                target = item;
        }
        if (!target) {
            top->close();
            return;
        }
        clickedTitle = target->text();
        clickedValue = DVDChoiceListMenu::valueOfItem(target);
        click(top, top->actionGeometry(target).center());
    });
    reader.start(20);
    // The panel in front, as the author sees it before clicking in it: under a window manager the
    // click in the outline may have brought the project window over it.
    panel->raise();
    panel->activateWindow();
    programWaitFor([&] { return panel->isActiveWindow(); });
    programRunUntilIdle();
    ASSERT_TRUE(click(picker, picker->rect().center()));
    programWaitFor([&] { return read && !picker->menu()->isVisible(); });
    reader.stop();
    ASSERT_TRUE(read) << "the pop-up opened";
    EXPECT_EQ(rows, order) << "the pop-up's rows: " << rows.join(u'|').toStdString();
    EXPECT_TRUE(marked) << "the submenu \"" << submenuTitle.toStdString() << "\" holding the current target is marked";
    EXPECT_TRUE(checkedInside) << "the current target is checked in its submenu";
    ASSERT_FALSE(clickedTitle.isEmpty()) << "the top level has a row to click: " << rows.join(u'|').toStdString();
    EXPECT_TRUE(programWaitFor([&] { return value() == clickedValue; }))
        << "the click on \"" << clickedTitle.toStdString() << "\" chose it; the value is " << value();
    EXPECT_EQ(picker->currentText(), clickedTitle);
    document->setDocumentEdited(false);
}
