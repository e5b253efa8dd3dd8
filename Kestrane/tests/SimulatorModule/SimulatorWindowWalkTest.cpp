// The simulator window driven as its user drives it, under Xvfb: the navigation disc (its menu a
// still that waits for the user) is saved and opened as a project document in a workspace, and the
// workspace's Simulate command opens the window. Inside its modal run the arrow keys move the
// highlight, the pointer over a menu button selects it and a click activates it, Return activates
// the selected one, and a title plays to its end. After each step the window's simulation says
// where it is; that transcript equals the libdvdnav player's on the built disc with the same keys.
// Screenshots of the menu and of a playing title are written where SIMULATOR_SCREENSHOT names.
// The compiler's whole navigation walk is then driven through the remote control's own keys and
// wheel (the simulation's clock held by the test, so that the menu's time-out runs out only when the
// walk says so); the info drawer opens with "I" and a general register is edited in hexadecimal.
#include "../ShellTestSupport.h"
#include "../Simulator/SimWalkSupport.h"
#include "../WorkspaceTestSupport.h"
#include "SimulatorRunSupport.h"

#include "../../../Solvane/tests/Compiler/NavMenuDisc.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/VEZIProject.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "SimulatorModule/SimulatorInterface.h"
#include "SimulatorModule/SimulatorModule.h"
#include "SimulatorModule/SimulatorInfoDrawer.h"
#include "SimulatorModule/SimulatorOutputViews.h"
#include "SimulatorModule/SimulatorRemoteControls.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include <functional>

#ifdef SOLVANE_DVDNAV_PLAY
namespace {

using namespace NavMenuFixture;

// Waits (serving events) until the condition holds; false after a generous limit.
template <class Condition>
bool simulatorWaitFor(Condition condition)
{
    for (int i = 0; i < 6000; ++i) {
        if (condition())
            return true;
        QTest::qWait(10);
    }
    return condition();
}

// The widget's picture once it has held still for three looks 50 ms apart (what a change of the
// highlighted button sets off is drawn by then); whatever it shows after a generous limit.
QImage simulatorStillPicture(QWidget* view)
{
    QImage last;
    int alike = 0;
    for (int i = 0; i < 600 && alike < 2; ++i) {
        QTest::qWait(50);
        const QImage now = view->grab().toImage();
        alike = !last.isNull() && now == last ? alike + 1 : 0;
        last = now;
    }
    return last;
}

void simulatorScreenshot(QWidget* window, const char* name)
{
    if (const QByteArray dir = qgetenv("SIMULATOR_SCREENSHOT"); !dir.isEmpty())
        window->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

class SimulatorWindowWalk : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (!CompilerTest::hasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
        VEZIRegisterShellModuleClasses();
        VEZIUserPreferences prefs;
        savedResolution = prefs.getDefaultSimulationResolution();
        savedMode = prefs.getSimulatorDisplayMode();
        prefs.setDefaultSimulationResolution(QStringLiteral("SimulatorResolution_SD"));
        prefs.setSimulatorDisplayMode(0);
        prefs.setSimulatorRegionCode(0);
        prefs.setDefaultSimulationVideoDevice(QString());
    }
    void TearDown() override
    {
        workspace.reset();
        SimulatorInterface::setDefaultClock(nullptr);
        SimulatorModule::setConfigurationDictionary({});
        VEZIUserPreferences prefs;
        prefs.setDefaultSimulationResolution(savedResolution);
        prefs.setSimulatorDisplayMode(savedMode);
        QCoreApplication::processEvents();
        ShellFixture::TearDown();
    }

    // Saves the disc, opens it as a document in a shown workspace and builds it into a folder.
    void openAndBuild(NavMenuDisc& disc, const QString& name)
    {
        CompilerTest::endTurn();
        DVDProjectStore store(*disc.f.project);
        ASSERT_TRUE(store.saveProjectData(path(name)));
        document = controller().openDocumentWithContentsOfFile(store.getPath(), true);
        ASSERT_NE(document, nullptr) << panels->titles().join(" / ").toStdString();
        workspace = VEZIProjectWorkspaceModule::makeForDocument(fourTabWorkspace(), *document);
        ASSERT_TRUE(workspace && workspace->view());
        workspaceWindow = workspace->view()->window();
        workspaceWindow->show();
        folder = path(name + QStringLiteral("Disc"));
        ASSERT_EQ(sim_walk::buildDisc(document->sharedProject(), folder), 0u);
    }

    // Runs the Simulate command; once its window runs (polled: the steps must run inside the window's
    // own modal loop), shows and activates it and hands it to the steps.
    void simulate(const std::function<void(SimulatorModule*, SimulatorWindow*)>& steps)
    {
        QTimer poll;
        simulatorWhenRunning(poll, [&](SimulatorModule* module) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(module->window()));
            module->window()->activateWindow();
            steps(module, module->window());
        });
        ASSERT_TRUE(NorvSendAction(QStringLiteral("simulate:"), nullptr, workspaceWindow));
    }

    // Runs the keys on the remote control of a new simulator window over the opened disc (with the
    // info drawer's register edit first when asked) and compares the window's transcript with
    // libdvdnav's.
    void remoteWalk(const QString& keys, bool withDrawer, const std::shared_ptr<sim_test::FakeClock>& clock);

    std::unique_ptr<VEZIProjectWorkspaceModule> workspace;
    VEZIProjectDocument* document = nullptr;
    QWidget* workspaceWindow = nullptr;
    QString folder;
    QString savedResolution;
    int32_t savedMode = 0;
};

TEST_F(SimulatorWindowWalk, KeysPointerAndClicksInTheWindowGoWhereLibdvdnavGoes)
{
    NavMenuDisc disc;
    DVDMenuInterface(*disc.f.project).setMenuPlaybackEndState(disc.menu, int32_t(DVDMenu::kEndStill));
    ASSERT_NO_FATAL_FAILURE(openAndBuild(disc, QStringLiteral("Walk")));
    const QString keys = QStringLiteral("down,right,select:5,activate:2,end,left,up,activate:3");

    // The window's walk runs inside the Simulate command's modal run.
    QStringList simulated;
    bool walked = false;
    simulate([&](SimulatorModule* module, SimulatorWindow* window) {
        EXPECT_TRUE(window->isModal());
        simulatorWaitFor([&] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
        sim_walk::SimTranscript transcript(document->sharedProject());
        const auto engine = [&]() -> CSimulatorEngine& { return *module->simulator()->engine(); };
        // Settled: no script, display condition or activation pending.
        const auto settled = [&] {
            return !engine().IsActivationPending() && !engine().IsCurScript() && !engine().IsDisplayConditionPending();
        };
        EXPECT_TRUE(simulatorWaitFor([&] { return engine().IsCurMenu() && settled(); })) << "the disc starts at its menu";
        EXPECT_TRUE(simulatorWaitFor([&] { return module->currentVideoSubView() == module->menuViewBackground(); }));
        transcript.landed(engine(), module->prohibitedUserOperations(), simulated);
        // The pointer's place over button n (1-6) of the menu in the menu view: the 720x480 menu
        // fills the 640x480 4:3 frame.
        SimulatorMenuView* menuView = module->menuView();
        const auto over = [&](int n) {
            const QRect box = buttonBox(n - 1);
            return QPoint(int(box.center().x() * 640.0 / 720.0), box.center().y());
        };
        simulatorWaitFor([&] { return menuView->trackingRectManager().trackingRects().size() == 6; });
        EXPECT_EQ(menuView->trackingRectManager().trackingRects().size(), 6);
        simulatorScreenshot(window, "simulator-menu.png");

        for (const QString& key : keys.split(QLatin1Char(','))) {
            simulated << QStringLiteral("key ") + key;
            const QString name = key.section(QLatin1Char(':'), 0, 0);
            const int n = key.section(QLatin1Char(':'), 1, 1).toInt();
            const DVDOID before = engine().GetCurObject();
            bool stays = true;
            if (name == QLatin1String("down") || name == QLatin1String("right") || name == QLatin1String("left") ||
                name == QLatin1String("up")) {
                const Qt::Key k = name == QLatin1String("down")    ? Qt::Key_Down
                                  : name == QLatin1String("right") ? Qt::Key_Right
                                  : name == QLatin1String("left")  ? Qt::Key_Left
                                                                   : Qt::Key_Up;
                QTest::keyClick(window, k);
            } else if (name == QLatin1String("select")) {
                const DVDOID wanted = transcript.button(engine(), n);
                QTest::mouseMove(menuView, over(n));
                EXPECT_TRUE(simulatorWaitFor([&] { return engine().GetCurButton() == wanted; })) << "pointer over " << n;
                EXPECT_EQ(menuView->cursor().shape(), module->handCursorShape()) << "the hand over a button";
            } else if (name == QLatin1String("activate")) {
                if (n) {
                    QTest::mouseMove(menuView, over(n));
                    simulatorWaitFor([&] { return engine().GetCurButton() == transcript.button(engine(), n); });
                    QTest::mouseClick(menuView, Qt::LeftButton, {}, over(n));
                } else {
                    QTest::keyClick(window, Qt::Key_Return);
                }
                stays = false;
                EXPECT_TRUE(simulatorWaitFor([&] { return engine().GetCurObject() != before && settled(); })) << key.toStdString();
                (void)before;
                if (engine().IsCurTrack()) {
                    EXPECT_TRUE(simulatorWaitFor([&] { return module->currentVideoSubView() == module->videoViewBackground(); }));
                }
            } else if (name == QLatin1String("end")) {
                // The title plays to its end and comes back to the menu.
                stays = false;
                EXPECT_TRUE(simulatorWaitFor([&] { return engine().IsCurMenu() && settled(); }));
            }
            if (stays) {
                simulatorWaitFor(settled);
                simulated << transcript.selected(engine());
            } else {
                transcript.landed(engine(), module->prohibitedUserOperations(), simulated);
                if (engine().IsCurTrack()) {
                    // A frame of the title on screen, then its picture.
                    simulatorWaitFor([&] { return module->videoView()->currentTime() > 0; });
                    simulatorScreenshot(window, "simulator-title.png");
                }
            }
        }
        walked = true;
        window->close();
    });
    EXPECT_TRUE(walked);
    EXPECT_EQ(SimulatorModule::runningModule(), nullptr) << "the window's run has ended";

    const QStringList real = sim_walk::playerWalk(folder, keys);
    EXPECT_EQ(simulated, real) << "window:\n"
                               << simulated.join('\n').toStdString() << "\nlibdvdnav:\n"
                               << real.join('\n').toStdString();
}

// The walk of the compiler's navigation test, key by key on the remote control.
TEST_F(SimulatorWindowWalk, TheWholeNavigationWalkThroughTheRemotesKeysGoesWhereLibdvdnavGoes)
{
    NavMenuDisc disc;
    ASSERT_NO_FATAL_FAILURE(openAndBuild(disc, QStringLiteral("RemoteWalk")));
    // The three walks of the navigation test, each in a window of its own.
    const QStringList walks{
        QStringLiteral("activate:1,menu,activate:2,menu,activate:3,menu,activate:4,menu,activate:5,menu,"
                       "activate:6,select:1,down,right,up,left,down,down,right,timeout,end"),
        QStringLiteral("goup,stop"), QStringLiteral("activate:3,title")};
    // The test moves the simulation's clock: only while no menu shows, or when the walk waits for
    // an activation or the menu's time-out.
    auto clock = std::make_shared<sim_test::FakeClock>();
    SimulatorInterface::setDefaultClock(clock);
    SimulatorModule::setConfigurationDictionary({});
    for (int walk = 0; walk < walks.size(); ++walk)
        ASSERT_NO_FATAL_FAILURE(remoteWalk(walks[walk], walk == 0, clock));
}

void SimulatorWindowWalk::remoteWalk(const QString& keys, bool withDrawer, const std::shared_ptr<sim_test::FakeClock>& clock)
{
    SCOPED_TRACE(keys.toStdString());
    QStringList simulated;
    bool walked = false;
    simulate([&](SimulatorModule* module, SimulatorWindow* window) {
        sim_walk::SimTranscript transcript(document->sharedProject());
        const auto engine = [&]() -> CSimulatorEngine& { return *module->simulator()->engine(); };
        // Outside menus the clock runs with the window's own time.
        QTimer run;
        QObject::connect(&run, &QTimer::timeout, [&] {
            if (module->simulator() && engine().GetCurObject() && !engine().IsCurMenu())
                clock->now += 0.01;
        });
        run.start(10);
        const auto settle = [&] {
            return simulatorWaitFor([&] {
                if (engine().IsActivationPending())
                    clock->now += CSimulatorEngine::kActivationDelay;
                return !engine().IsActivationPending() && !engine().IsCurScript() && !engine().IsDisplayConditionPending();
            });
        };
        EXPECT_TRUE(simulatorWaitFor([&] { return engine().IsCurMenu(); }));
        settle();
        transcript.landed(engine(), module->prohibitedUserOperations(), simulated);
        SimulatorMenuView* menuView = module->menuView();
        NavigationButton* wheel = module->navigationButton();
        const auto over = [&](int n) {
            const QRect box = buttonBox(n - 1);
            return QPoint(int(box.center().x() * 640.0 / 720.0), box.center().y());
        };
        const auto pointTo = [&](int n) {
            const DVDOID wanted = transcript.button(engine(), n);
            QTest::mouseMove(menuView, over(n));
            EXPECT_TRUE(simulatorWaitFor([&] { return engine().GetCurButton() == wanted; })) << "pointer over " << n;
        };
        const QMap<QString, QPoint> wedges{{"up", {60, 12}}, {"down", {60, 108}}, {"left", {12, 60}}, {"right", {108, 60}}};
        const QMap<QString, QToolButton*> keyButtons{{"menu", module->menuButton()},   {"title", module->titleButton()},
                                                     {"goup", module->returnButton()}, {"next", module->nextButton()},
                                                     {"prev", module->prevButton()},   {"stop", module->stopButton()}};
        simulatorWaitFor([&] { return menuView->trackingRectManager().trackingRects().size() == 6; });
        simulatorScreenshot(window, "simulator-remote.png");

        // The drawer (first walk): "I" opens it at the side; a general register edited in hexadecimal reaches the
        // engine; the drawer below the window; closed again.
        module->setScreenVisibleWidthForTesting(4000);
        if (withDrawer) {
            QTest::keyClick(window, Qt::Key_I, Qt::ShiftModifier);
            EXPECT_TRUE(module->isInfoDrawerOpen());
            SimulatorDrawer* drawer = module->infoDrawer();
            QTest::mouseClick(drawer->hexCheckBox(), Qt::LeftButton);
            EXPECT_TRUE(drawer->displayValuesInHex());
            SimulatorRegisterTableModel& registers = drawer->registerModel();
            int gprmRow = -1;
            for (int row = 0; row < registers.rowCount() && gprmRow < 0; ++row)
                if (registers.rows()[row]->isGPRM())
                    gprmRow = row;
            ASSERT_GE(gprmRow, 0);
            RegisterTableView* table = drawer->registerTable();
            const QModelIndex cell = registers.index(gprmRow, 1);
            table->scrollTo(cell);
            table->setCurrentIndex(cell);
            table->edit(cell);
            auto* editor = table->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QStringLiteral("$1f"));
            QTest::keyClick(editor, Qt::Key_Return);
            // The view commits the edit on the next turn.
            EXPECT_TRUE(simulatorWaitFor([&] { return registers.rows()[gprmRow]->value() == 0x1f; }));
            EXPECT_EQ(registers.data(cell, Qt::DisplayRole).toString(), "$1f");
            // The general register's name typed over renames its cell in the project; a system
            // register's name is not open to typing.
            const QModelIndex name = registers.index(gprmRow, 0);
            const DVDOID cellOID = registers.rows()[gprmRow]->cellOID();
            const DVDRegisterInterface projectRegisters(*document->project());
            const QString oldName = projectRegisters.getRegisterCellName_OID(cellOID);
            table->setCurrentIndex(name);
            table->edit(name);
            // (A failure here must not end the walk early: the window would stay open.)
            auto* nameEditor = table->viewport()->findChild<QLineEdit*>();
            EXPECT_NE(nameEditor, nullptr) << "the name is open to typing";
            if (nameEditor) {
                QTest::keyClick(nameEditor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(nameEditor, QStringLiteral("Score"));
                QTest::keyClick(nameEditor, Qt::Key_Return);
            }
            EXPECT_TRUE(simulatorWaitFor([&] { return projectRegisters.getRegisterCellName_OID(cellOID) == "Score"; }));
            EXPECT_EQ(registers.data(name, Qt::DisplayRole).toString(), "Score");
            EXPECT_FALSE(registers.rows()[0]->isGPRM()) << "the system registers come first";
            EXPECT_FALSE(registers.flags(registers.index(0, 0)) & Qt::ItemIsEditable);
            EXPECT_FALSE(registers.setData(registers.index(0, 0), QStringLiteral("Score"), Qt::EditRole));
            registers.setData(name, oldName, Qt::EditRole);
            QCoreApplication::processEvents();
            simulatorScreenshot(window, "simulator-drawer-right.png");
            QTest::keyClick(window, Qt::Key_I, Qt::ShiftModifier);
            module->toggleInfoDrawer(Qt::AltModifier);
            EXPECT_EQ(drawer->edge(), SimulatorDrawer::kMinYEdge);
            QCoreApplication::processEvents();
            simulatorScreenshot(window, "simulator-drawer-bottom.png");
            module->toggleInfoDrawer();
            // The register is set back: the walk's scripts read the disc's own values.
            registers.setData(cell, QStringLiteral("$0"), Qt::EditRole);
        }
        window->setFocus();

        for (const QString& key : keys.split(QLatin1Char(','))) {
            simulated << QStringLiteral("key ") + key;
            const QString name = key.section(QLatin1Char(':'), 0, 0);
            const int n = key.section(QLatin1Char(':'), 1, 1).toInt();
            const DVDOID before = engine().GetCurObject();
            bool stays = true;
            if (wedges.contains(name)) {
                QTest::mouseClick(wheel, Qt::LeftButton, {}, wedges[name]);
            } else if (name == QLatin1String("select")) {
                pointTo(n);
            } else if (name == QLatin1String("activate")) {
                if (n)
                    pointTo(n);
                QTest::mouseClick(wheel, Qt::LeftButton, {}, QPoint(60, 60));
                stays = false;
            } else if (keyButtons.contains(name)) {
                EXPECT_TRUE(keyButtons[name]->isEnabled()) << key.toStdString();
                QTest::mouseClick(keyButtons[name], Qt::LeftButton);
                stays = false;
            } else if (name == QLatin1String("timeout")) {
                // The menu's time-out runs out on the clock.
                EXPECT_TRUE(simulatorWaitFor([&] {
                    clock->now += 0.1;
                    return !(engine().IsCurMenu() && engine().GetCurObject() == before);
                }));
                stays = false;
            } else if (name == QLatin1String("end")) {
                stays = false;
                EXPECT_TRUE(simulatorWaitFor([&] { return engine().GetCurObject() != before || engine().IsSimulationStopped(); }));
            }
            // A key that leads nowhere (go up in the first menu) is let be after a while.
            for (int i = 0; i < 300 && !stays && name != QLatin1String("end") && name != QLatin1String("timeout") &&
                            engine().GetCurObject() == before && !engine().IsActivationPending();
                 ++i)
                QTest::qWait(10);
            settle();
            if (stays && (engine().IsCurMenu() || engine().IsCurMarkerButtonHighlight()))
                simulated << transcript.selected(engine());
            else
                transcript.landed(engine(), module->prohibitedUserOperations(), simulated);
            if (engine().IsCurTrack()) {
                EXPECT_TRUE(module->audioPopUpButton()->count() == 0 && !module->audioPopUpButton()->isEnabled());
                EXPECT_EQ(module->anglePopUpButton()->count(), 1);
            }
        }
        walked = true;
        window->close();
    });
    EXPECT_TRUE(walked);

    const QStringList real = sim_walk::playerWalk(folder, keys);
    EXPECT_EQ(simulated, real) << "window:\n"
                               << simulated.join('\n').toStdString() << "\nlibdvdnav:\n"
                               << real.join('\n').toStdString();
}

// A menu of buttons in the default style, which have no shape: with no overlay picture either, only
// their texts (part of the highlight in that style) can show which button is selected. The selected
// button's text shows in the highlight colours in the simulator's frame, and moving the selection down
// moves that look from the first button to the third.
TEST_F(SimulatorWindowWalk, TheSelectedButtonOfTheDefaultStyleShowsItsHighlightInTheFrame)
{
    NavMenuDisc disc;
    DVDProject& p = *disc.f.project;
    DVDMenuInterface menus(p);
    DVDButtonInterface buttons(p);
    menus.setMenuPlaybackEndState(disc.menu, int32_t(DVDMenu::kEndStill));
    menus.setMenuSubpictureAssetID(disc.menu, 0, 0);
    const QAVThemePtr style = QAVThemeManager::getSharedThemeManager().getDefaultButtonStyle(true);
    ASSERT_TRUE(style);
    for (uint32_t i = 0; i < 6; ++i) {
        const DVDOID button = menus.getMenuDVDButtonID(disc.menu, i);
        DVDThemeInterface(p).applyTheme(button, *style);
        buttons.setButtonText(button, QStringLiteral("Chapter %1").arg(i + 1));
    }
    CompilerTest::endTurn();
    ASSERT_EQ(buttons.getButtonShapeAsset(menus.getMenuDVDButtonID(disc.menu, 0)), 0u);
    ASSERT_TRUE(buttons.getIsTextPartOfHighlight(menus.getMenuDVDButtonID(disc.menu, 0)));
    ASSERT_NO_FATAL_FAILURE(openAndBuild(disc, QStringLiteral("Highlight")));

    QImage first, third;
    simulate([&](SimulatorModule* module, SimulatorWindow* window) {
        const auto engine = [&]() -> CSimulatorEngine& { return *module->simulator()->engine(); };
        const auto settled = [&] {
            return !engine().IsActivationPending() && !engine().IsCurScript() && !engine().IsDisplayConditionPending();
        };
        EXPECT_TRUE(simulatorWaitFor([&] { return engine().IsCurMenu() && settled(); }));
        EXPECT_TRUE(simulatorWaitFor([&] { return module->currentVideoSubView() == module->menuViewBackground(); }));
        sim_walk::SimTranscript transcript(document->sharedProject());
        const DVDOID firstButton = transcript.button(engine(), 1);
        EXPECT_TRUE(simulatorWaitFor([&] { return engine().GetCurButton() == firstButton; }));
        first = simulatorStillPicture(module->menuView());
        simulatorScreenshot(window, "simulator-default-style-first.png");
        QTest::keyClick(window, Qt::Key_Down);
        EXPECT_TRUE(simulatorWaitFor([&] { return engine().GetCurButton() == transcript.button(engine(), 3) && settled(); }));
        third = simulatorStillPicture(module->menuView());
        simulatorScreenshot(window, "simulator-default-style-third.png");
        window->close();
    });
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(first.size(), third.size());

    // Pixels that changed between the two frames, around a button (its box and the text below it),
    // in the view's coordinates (the 720-wide menu fills the 640-wide frame).
    const auto changedAround = [&](int n) {
        const QRect box = buttonBox(n).adjusted(0, 0, 0, 50);
        const double sx = first.width() / 720.0, sy = first.height() / 480.0;
        const QRect area(int(box.x() * sx), int(box.y() * sy), int(box.width() * sx), int(box.height() * sy));
        int changed = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor a = first.pixelColor(x, y), b = third.pixelColor(x, y);
                changed += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60;
            }
        return changed;
    };
    EXPECT_GT(changedAround(0), 30) << "the first button's highlight went away";
    EXPECT_GT(changedAround(2), 30) << "the third button's highlight came";
    EXPECT_EQ(changedAround(4), 0) << "an unselected button stays as it was";
}

} // namespace
#endif
