// The simulator window's pieces: the displays made from the resolution strings, the output states'
// switching of the video area, the simulation's tick inside a modal loop, its stream lists and
// property rows for the navigation disc, the window's resolution and display-mode pop-ups resizing
// the bevel and the window, the class configuration across windows, and the alerts that end a run
// before it starts; the remote control (its wheel's regions and click tracking, the keys that the
// playing object's prohibited operations disable, the stream pop-ups, the keys) and the info
// drawer's edges and remembered layouts.
#include "../ShellTestSupport.h"
#include "../Simulator/SimulatorTestSupport.h"
#include "../InfoPanes/ColorPaneTestSupport.h"
#include "SimulatorRunSupport.h"

#include "../../../Solvane/tests/Compiler/NavMenuDisc.h"

#include "CoreUtils/PMR/PMRContext.h"
#include "CoreUtils/PMR/Instruments/PMRVeskInstrument.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/VEZIProject.h"
#include "Preferences/VEZIPreferences.h"
#include "Preferences/VEZIPreferencesHelper.h"
#include "Preferences/VEZIPrefsModules.h"
#include "Runtime/UserDefaults.h"
#include "SimulatorModule/SimulatorDeviceOutput.h"
#include "SimulatorModule/SimulatorDisplay.h"
#include "SimulatorModule/SimulatorInfoDrawer.h"
#include "SimulatorModule/SimulatorInterface.h"
#include "SimulatorModule/SimulatorModule.h"
#include "SimulatorModule/SimulatorOutputViews.h"
#include "SimulatorModule/SimulatorRemoteControls.h"
#include "Utilities/KestraneTheme.h"
#include "VEZIShellComponents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

using namespace NavMenuFixture;

// ---- Displays ----

TEST(SimulatorDisplayTable, EachResolutionAndModeGivesItsSize)
{
    struct Case {
        const char* string;
        int32_t mode;
        uint32_t width, height;
        int32_t keptMode;
        bool external;
    };
    const Case cases[] = {
        {"SimulatorResolution_SD", 0, 640, 480, 0, false},
        {"SimulatorResolution_SD", 1, 640, 480, 1, false},
        {"SimulatorResolution_SD", 2, 853, 480, 2, false},
        {"SimulatorResolution_SD", -1, 853, 480, -1, false}, // compared as unsigned: not 0 or 1
        {"SimulatorResolution_HD_720", 0, 1280, 720, 2, false},
        {"SimulatorResolution_HD_720", 1, 1280, 720, 2, false},
        {"SimulatorResolution_HD_1080", 1, 1440, 1080, 1, false},
        {"SimulatorResolution_HD_1080", 2, 1920, 1080, 2, false},
        {"** Darvelle Preview", 1, 640, 480, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.string) + " mode " + std::to_string(c.mode));
        const auto display = SimulatorDisplay::createSimulatorDisplayWithString(QString::fromLatin1(c.string), c.mode);
        ASSERT_TRUE(display);
        EXPECT_EQ(display->width(), c.width);
        EXPECT_EQ(display->height(), c.height);
        EXPECT_EQ(display->displayMode(), c.keptMode);
        EXPECT_EQ(display->isExternalDevice(), c.external);
        EXPECT_EQ(display->getName(), c.external ? QString::fromLatin1(c.string) : QString());
    }
}

TEST(SimulatorOutputStates, TheWindowSwitchesItsViewsAnExternalDeviceKeepsTheStopPicture)
{
    QWidget bevel;
    auto* stop = new SimulatorStopStateView(&bevel);
    auto* video = new SimulatorStopStateView(&bevel);
    auto* menu = new SimulatorStopStateView(&bevel);
    video->hide();
    menu->hide();
    bevel.show();
    QWidget* current = stop;

    SimulatorDisplayOutputState window(SimulatorDisplay::createSimulatorDisplayWithString("SimulatorResolution_SD", 0), stop);
    window.switchFrom(&current, video, &bevel, nullptr);
    EXPECT_EQ(current, video);
    EXPECT_TRUE(video->isVisible());
    EXPECT_FALSE(stop->isVisible());
    EXPECT_EQ(video->parentWidget(), &bevel) << "views are shown and hidden, never moved";
    window.switchFrom(&current, menu, &bevel, nullptr);
    EXPECT_EQ(current, menu);
    EXPECT_FALSE(video->isVisible());
    // The jacket picture becomes the stop view's picture.
    QImage jacket(64, 48, QImage::Format_ARGB32);
    jacket.fill(Qt::red);
    window.setJacketPictureImage(jacket);
    EXPECT_EQ(stop->stopImage(), jacket);

    QImage name(64, 48, QImage::Format_ARGB32);
    name.fill(Qt::blue);
    SimulatorDeviceOutputState device(SimulatorDisplay::createSimulatorDisplayWithString("Device", 0), stop, name);
    EXPECT_EQ(stop->stopImage(), name) << "the device's name picture shows";
    device.switchFrom(&current, video, &bevel, nullptr);
    EXPECT_EQ(current, stop) << "the window shows only its stop picture";
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(video->isVisible());
    EXPECT_FALSE(menu->isVisible());
    device.setJacketPictureImage(jacket);
    EXPECT_EQ(stop->stopImage(), name) << "the device keeps the jacket to itself";
    EXPECT_EQ(device.jacketPictureImage(), jacket);
}

TEST(SimulatorPreferencesHelper, OnlyADeviceOfTheListCountsAndTheNonePseudoDeviceIsNone)
{
    VEZIUserPreferences prefs;
    const QString saved = prefs.getDefaultSimulationVideoDevice();
    VEZIPreferencesHelper::setVideoOutDeviceListProvider([] {
        return QVariantList{QVariantMap{{"unlocalizedName", "** None"}, {"name", "None"}},
                            QVariantMap{{"unlocalizedName", "** Preview"}, {"name", "Preview Screen"}}};
    });
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"** None", ""}, {"** Preview", "** Preview"}, {"** Unplugged", ""}};
    for (const auto& [stored, valid] : cases) {
        prefs.setDefaultSimulationVideoDevice(QString::fromLatin1(stored));
        EXPECT_EQ(VEZIPreferencesHelper::getValidDefaultSimulationVideoDevice(), QString::fromLatin1(valid)) << stored;
    }
    VEZIPreferencesHelper::setVideoOutDeviceListProvider(nullptr);
    prefs.setDefaultSimulationVideoDevice(saved);

    QComboBox popup;
    VEZIPreferencesHelper::populateSimulatorResolutionPopup(&popup, "SimulatorResolution_HD_1080");
    ASSERT_EQ(popup.count(), 3);
    EXPECT_EQ(popup.currentData().toString(), "SimulatorResolution_HD_1080");
    EXPECT_FALSE(popup.currentText().isEmpty());
    VEZIPreferencesHelper::populateSimulatorResolutionPopup(&popup, "SimulatorResolution_Other");
    EXPECT_EQ(popup.currentIndex(), 0) << "an unknown default selects the first";
}

// ---- The simulation ----

TEST(SimulatorInterfaceTick, KeepsTickingInsideAModalLoopAndStopsWithTheSimulation)
{
    sim_test::SimFixture f;
    auto clock = std::make_shared<sim_test::FakeClock>();
    sim_test::RecordingDelegate delegate;
    SimulatorInterface simulation(f.project, nullptr, nullptr, &delegate, clock);
    ASSERT_NE(simulation.engine(), nullptr);
    ASSERT_GE(simulation.registers().size(), 24) << "the system registers, then the general ones";

    // A real 30 ms timer counted in a modal dialog's loop until it has fired 33 times (about a
    // second); the dialog ends on that count, or on a generous safety limit.
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &modal, [&] {
        if (simulation.tickCount() >= 33)
            modal.accept();
    });
    watch.start(5);
    QTimer::singleShot(120000, &modal, &QDialog::reject);
    QTimer::singleShot(0, &modal, [&] { simulation.startSimulation(0); });
    EXPECT_EQ(modal.exec(), QDialog::Accepted) << "ticks: " << simulation.tickCount();
    EXPECT_TRUE(simulation.isTicking());

    simulation.stopSimulation();
    EXPECT_FALSE(simulation.isTicking());
    EXPECT_EQ(simulation.engine(), nullptr);
    const uint64_t ticks = simulation.tickCount();
    // Actions, stream setters and hits after the stop reach nothing.
    simulation.enterAction();
    simulation.setAudioStreamIndex(1);
    simulation.buttonClicked(DVDOID(5));
    simulation.buttonSelected(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(simulation.tickCount(), ticks);
    EXPECT_EQ(simulation.audioStreamIndex(), 0);
}

// ---- The window over the navigation disc ----

class SimulatorModuleFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (!CompilerTest::hasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
        VEZIUserPreferences prefs;
        savedResolution = prefs.getDefaultSimulationResolution();
        savedMode = prefs.getSimulatorDisplayMode();
        savedRegion = prefs.getSimulatorRegionCode();
        prefs.setDefaultSimulationResolution(QStringLiteral("SimulatorResolution_SD"));
        prefs.setSimulatorDisplayMode(2);
        prefs.setSimulatorRegionCode(0);
        prefs.setDefaultSimulationVideoDevice(QString());
        SimulatorModule::setConfigurationDictionary({});

        disc = std::make_unique<NavMenuDisc>();
        DVDProjectStore store(*disc->f.project);
        ASSERT_TRUE(store.saveProjectData(path(QStringLiteral("Navigation"))));
        document = controller().openDocumentWithContentsOfFile(store.getPath(), true);
        ASSERT_NE(document, nullptr) << panels->titles().join(" / ").toStdString();
    }
    void TearDown() override
    {
        VEZIUserPreferences prefs;
        prefs.setDefaultSimulationResolution(savedResolution);
        prefs.setSimulatorDisplayMode(savedMode);
        prefs.setSimulatorRegionCode(savedRegion);
        SimulatorModule::setConfigurationDictionary({});
        ShellFixture::TearDown();
        disc.reset();
    }
    DVDOID discID() const { return DVDDiskInterface(*document->project()).getDiskID(); }
    int indexOf(QComboBox* popup, const QVariant& data) { return popup->findData(data); }

    std::unique_ptr<NavMenuDisc> disc;
    VEZIProjectDocument* document = nullptr;
    QString savedResolution;
    int32_t savedMode = 0, savedRegion = 0;
};

TEST_F(SimulatorModuleFixture, StreamListsAndPropertyRowsOfTheDiscsObjects)
{
    VEZIProject& p = *document->project();
    sim_test::RecordingDelegate delegate;
    SimulatorInterface simulation(document->sharedProject(), nullptr, nullptr, &delegate);
    DVDDiskInterface discOf(p);
    const DVDOID track = DVDTrackInterface(p).getDiskTrackID(0);
    const DVDOID menu = discOf.getDiskMenuID(0);
    const DVDOID button = DVDMenuInterface(p).getMenuButtonID(menu, 1);
    const DVDOID marker = DVDTrackInterface(p).getTrackChapterMarkerArray(track).back();

    // A title of one video stream and no audio or subtitles: one angle, enabled; empty lists.
    const QList<SimulatorInterface::StreamProperty> angle{{0, true}};
    EXPECT_EQ(simulation.videoStreamArray(track), std::optional(angle));
    EXPECT_EQ(simulation.audioStreamArray(track), std::optional(QList<SimulatorInterface::StreamProperty>()));
    EXPECT_EQ(simulation.subtitleStreamArray(track), std::optional(QList<SimulatorInterface::StreamProperty>()));
    EXPECT_EQ(simulation.videoStreamArray(0), std::nullopt);
    EXPECT_EQ(simulation.videoStreamArray(~DVDOID(0)), std::nullopt);
    EXPECT_EQ(simulation._streamArrayForType(7, track), std::optional(QList<SimulatorInterface::StreamProperty>()));

    // A menu's rows have no button rows; a button's start with its menu's.
    const auto menuRows = simulation.properties(menu);
    ASSERT_TRUE(menuRows);
    ASSERT_FALSE(menuRows->isEmpty());
    EXPECT_EQ(menuRows->first().name, "Menu Name");
    EXPECT_EQ(menuRows->first().value, MethodsFromInterfaceLayer(p).getPropertyName(menu));
    for (const auto& row : *menuRows)
        EXPECT_NE(row.name, "Button Name");
    const auto buttonRows = simulation.properties(button);
    ASSERT_TRUE(buttonRows);
    ASSERT_GT(buttonRows->size(), menuRows->size());
    EXPECT_EQ(buttonRows->mid(0, menuRows->size()), *menuRows);
    EXPECT_EQ(buttonRows->at(menuRows->size()).name, "Button Name");
    EXPECT_EQ(buttonRows->at(menuRows->size()).value, MethodsFromInterfaceLayer(p).getPropertyName(button));

    // A chapter marker: its name, its title's name, then the title's navigation rows.
    const auto markerRows = simulation.properties(marker);
    ASSERT_TRUE(markerRows);
    ASSERT_GE(markerRows->size(), 2);
    EXPECT_EQ(markerRows->at(0).name, "Marker Name");
    EXPECT_EQ(markerRows->at(1), (SimulatorInterface::Property{"Track Name", "Title 1"}));

    EXPECT_EQ(simulation.properties(0), std::nullopt);
    EXPECT_EQ(simulation.properties(discOf.getDiskID()), std::optional(QList<SimulatorInterface::Property>()));
    simulation.stopSimulation();
}

TEST_F(SimulatorModuleFixture, TheVideoDeviceChosenInThePreferencesIsWhereTheNextSimulationPlays)
{
    VEZIPreferencesHelper::setVideoOutDeviceListProvider([] {
        return QVariantList{QVariantMap{{"unlocalizedName", "** None"}, {"name", "None"}},
                            QVariantMap{{"unlocalizedName", "** Darvelle Preview"}, {"name", "Darvelle Preview"}}};
    });
    const auto chooseDevice = [](int index) {
        VEZIPreferences::showSharedPreferences();
        VEZIPreferences* window = VEZIPreferences::sharedPreferences();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        VEZIPreferencesPane* pane = window->paneWithIdentifier("VEZISimulatorPrefsModule");
        int item = 0;
        while (item < window->paneCount() && window->pane(item) != pane)
            ++item;
        ASSERT_LT(item, window->paneCount()) << "the window has a simulator pane";
        QWidget* button = window->toolbar()->widgetForAction(window->toolbarItem(item));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ColorPaneTest::drainTurn();
        ASSERT_EQ(window->selectedPane(), pane);
        QComboBox* popUp = dynamic_cast<VEZISimulatorPrefsModule*>(pane)->videoDevicePopup();
        ASSERT_EQ(popUp->count(), 2);
        EXPECT_EQ(popUp->itemText(1), "Darvelle Preview");
        popUp->setFocus();
        QTest::keyClick(popUp, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(popUp, Qt::Key_Down);
        ASSERT_EQ(popUp->currentIndex(), index);
        QTest::mouseClick(window->okButton(), Qt::LeftButton);
        ColorPaneTest::drainTurn();
        EXPECT_FALSE(window->isVisible());
    };

    {
        SimulatorModule module(discID(), document);
        EXPECT_TRUE(module.resolutionPopUpButton()->isEnabled()) << "nothing chosen: the window shows the disc";
    }
    chooseDevice(1);
    EXPECT_EQ(VEZIUserPreferences().getDefaultSimulationVideoDevice(), "** Darvelle Preview");
    {
        SimulatorModule module(discID(), document);
        EXPECT_NE(dynamic_cast<SimulatorDeviceOutputState*>(module.outputState()), nullptr) << "it plays to the device";
        EXPECT_FALSE(module.resolutionPopUpButton()->isEnabled());
        EXPECT_FALSE(module.displayModePopUpButton()->isEnabled());
    }
    // What a restarted program reads: the settings file holds the device by its stable name.
    ASSERT_TRUE(Platform::UserDefaults::standard().synchronize());
    EXPECT_EQ(Platform::UserDefaults(Platform::UserDefaults::standard().filePath()).stringForKey("SimulationVideoDevice"),
              "** Darvelle Preview");
    VEZIPreferences::releaseSharedPreferences();
    ColorPaneTest::drainTurn();

    // A new window shows the stored device; choosing None again gives the simulation its window back.
    chooseDevice(0);
    EXPECT_EQ(VEZIUserPreferences().getDefaultSimulationVideoDevice(), "** None");
    {
        SimulatorModule module(discID(), document);
        EXPECT_TRUE(module.resolutionPopUpButton()->isEnabled());
    }
    VEZIPreferences::releaseSharedPreferences();
    VEZIPreferencesHelper::setVideoOutDeviceListProvider(nullptr);
    VEZIUserPreferences().setDefaultSimulationVideoDevice(QString());
}

// Stop on the remote of a simulation playing to an external device: the device's screen shows the
// jacket picture instead of keeping the last frame played.
TEST_F(SimulatorModuleFixture, StopShowsTheJacketPictureOnTheDevicesScreen)
{
    if (!simulatorCanClickWithXdotool())
        GTEST_SKIP() << "needs xdotool and an X server";
    VEZIPreferencesHelper::setVideoOutDeviceListProvider([] {
        return QVariantList{QVariantMap{{"unlocalizedName", "** Darvelle Preview"}, {"name", "Darvelle Preview"}}};
    });
    VEZIUserPreferences().setDefaultSimulationVideoDevice(QStringLiteral("** Darvelle Preview"));
    QImage jacket(64, 48, QImage::Format_ARGB32);
    jacket.fill(Qt::red);
    bool checked = false;
    QTimer poll;
    simulatorWhenRunning(poll, [&](SimulatorModule* module) {
        SimulatorDeviceOutput* device = module->simulator()->deviceOutput();
        CSimulatorEngine* engine = module->simulator()->engine();
        if (device && engine) {
            for (int i = 0; i < 6000 && !engine->IsCurMenu(); ++i)
                QTest::qWait(10);
            EXPECT_TRUE(engine->IsCurMenu()) << "the disc starts in its menu";
            EXPECT_FALSE(device->showsStopPicture()) << "the menu plays on the device";
            module->outputState()->setJacketPictureImage(jacket);
            const bool clicked = simulatorClickWithXdotool(module->stopButton());
            EXPECT_TRUE(clicked) << "the pointer clicked Stop";
            if (clicked) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return engine->IsSimulationStopped(); }, 10000));
                EXPECT_TRUE(device->showsStopPicture());
                EXPECT_TRUE(device->stopView()->stopImage() == jacket) << "the jacket picture";
                checked = true;
            }
        }
        module->window()->close();
    });
    EXPECT_TRUE(SimulatorModule::simulateItemWithOID(discID(), document));
    EXPECT_TRUE(checked) << "the simulation played to the device";
    VEZIPreferencesHelper::setVideoOutDeviceListProvider(nullptr);
    VEZIUserPreferences().setDefaultSimulationVideoDevice(QString());
}

TEST_F(SimulatorModuleFixture, TheResolutionResizesTheBevelAndTheWindowKeepingItsCorner)
{
    SimulatorModule module(discID(), document);
    EXPECT_EQ(module.startObject(), 0u) << "the disc starts from its first play";
    QComboBox* resolution = module.resolutionPopUpButton();
    QComboBox* mode = module.displayModePopUpButton();
    EXPECT_EQ(resolution->currentData().toString(), "SimulatorResolution_SD");
    EXPECT_EQ(mode->currentData().toInt(), 2);
    module.window()->show();
    const QPoint corner = module.window()->pos();

    const auto expectSize = [&](int w, int h) {
        EXPECT_EQ(module.videoBevel()->size(), QSize(w + 4, h + 4));
        EXPECT_EQ(module.stopView()->size(), QSize(w, h));
        EXPECT_EQ(module.menuView()->size(), QSize(w, h));
        EXPECT_EQ(module.videoView()->size(), QSize(w, h));
        const QSize content(module.remoteBox()->width() + 8 + 8 + w + 4 + 8 + 1, h + 4 + 8 + 8);
        EXPECT_EQ(module.window()->size(), content);
        EXPECT_EQ(module.window()->pos(), corner);
    };
    expectSize(853, 480);
    EXPECT_EQ(module.simulatorDisplayMode(), 2);

    module.setSimulatorResolution(indexOf(resolution, "SimulatorResolution_HD_720"));
    expectSize(1280, 720);
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_EQ(mode->currentData().toInt(), 2);

    // Mode 0 chosen at 1080 lines gives the 4:3 frame; back at SD the last chosen mode returns.
    module.setSimulatorResolution(indexOf(resolution, "SimulatorResolution_HD_1080"));
    EXPECT_TRUE(mode->isEnabled());
    module.setSimulatorDisplayMode(indexOf(mode, 0));
    expectSize(1440, 1080);
    resolution->setCurrentIndex(indexOf(resolution, "SimulatorResolution_SD"));
    module.setSimulatorResolution(indexOf(resolution, "SimulatorResolution_SD"));
    expectSize(640, 480);
    EXPECT_EQ(mode->currentData().toInt(), 0);
    EXPECT_EQ(module.simulatorDisplayMode(), 0);
    module.window()->close();
}

TEST_F(SimulatorModuleFixture, TheConfigurationOfTheRegisterDisplaySurvivesTheNextWindow)
{
    SimulatorModule::configurationModule()->applyConfigurationDictionary(
        {{"registerValuesInHex", "YES"}, {"isSystemParameterRegisterDisplayEnabled", "NO"}});
    {
        SimulatorModule first(discID(), document);
        EXPECT_TRUE(first.registerValuesInHex());
        EXPECT_FALSE(first.isSPRMDisplayEnabled());
        EXPECT_TRUE(first.isGPRMDisplayEnabled()) << "absent means shown";
        first.window()->show();
        first.window()->close();
    }
    const QVariantMap stored = SimulatorModule::configurationModule()->configurationDictionary();
    EXPECT_EQ(stored.value("registerValuesInHex"), "YES");
    EXPECT_EQ(stored.value("isSystemParameterRegisterDisplayEnabled"), "NO");
    EXPECT_EQ(stored.value("isGeneralPurposeRegisterDisplayEnabled"), "YES");
    EXPECT_TRUE(stored.contains("WindowFrame"));
    SimulatorModule second(discID(), document);
    EXPECT_TRUE(second.registerValuesInHex());
    EXPECT_FALSE(second.isSPRMDisplayEnabled());
}

TEST_F(SimulatorModuleFixture, CancellingAnAlertBeforeTheRunStartsNothingAndSaysSo)
{
    VEZIProject& p = *document->project();
    // No first-play action: the alert's cancel ends it; its default goes on (the window is closed
    // as soon as it runs).
    DVDDiskInterface(p).setDiskStartupAction(0);
    CompilerTest::endTurn();
    panels->answers = {1};
    EXPECT_FALSE(SimulatorModule::simulateItemWithOID(discID(), document));
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(SimulatorModule::runningModule(), nullptr);

    // A region the disc does not play in.
    DVDDiskInterface(p).setDiskStartupAction(DVDDiskInterface(p).getDiskMenuID(0));
    CompilerTest::endTurn();
    DVDDiskInterface(p).setDiskRegionCode(DVDBitset::createDVDBitsetWithBits(0x01));
    CompilerTest::endTurn();
    VEZIUserPreferences().setSimulatorRegionCode(8);
    panels->answers = {1};
    EXPECT_FALSE(SimulatorModule::simulateItemWithOID(discID(), document));
    EXPECT_EQ(panels->alerts.size(), 2u);

    // Going on runs the window; closing it answers that the simulation ran.
    panels->answers = {0};
    QTimer::singleShot(0, [] {
        if (SimulatorModule* running = SimulatorModule::runningModule())
            running->window()->close();
    });
    EXPECT_TRUE(SimulatorModule::simulateItemWithOID(discID(), document));
    EXPECT_FALSE(SimulatorModule::simulateItemWithOID(0, document));
    EXPECT_FALSE(SimulatorModule::simulateItemWithOID(discID(), nullptr));
}

TEST_F(SimulatorModuleFixture, StartUpAndShutDownTimesGoToTheSimulationInstrument)
{
    const QVariantMap on{{QStringLiteral("enable"), QStringLiteral("YES")},
                         {QStringLiteral("instruments"), QVariantMap{{QStringLiteral("Simulation"), QStringLiteral("Vesk")}}}};
    PMRContext::sharedInstance().setParameters(&on);
    QList<QVariantMap> messages;
    PMRVeskInstrument::setMessageSink([&](const QVariantMap& m) { messages << m; });
    // Closed on the turn after the one that starts the simulation.
    QTimer::singleShot(0, [] {
        QTimer::singleShot(0, [] {
            if (SimulatorModule* running = SimulatorModule::runningModule())
                running->window()->close();
        });
    });
    EXPECT_TRUE(SimulatorModule::simulateItemWithOID(discID(), document));
    PMRVeskInstrument::setMessageSink({});
    const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
    PMRContext::sharedInstance().setParameters(&off);

    QStringList keys;
    for (const QVariantMap& m : messages) {
        EXPECT_EQ(m.value(QStringLiteral("instrument")).toString(), QStringLiteral("Simulation"));
        EXPECT_GE(m.value(QStringLiteral("value")).toString().toDouble(), 0.0);
        keys << m.value(QStringLiteral("key")).toString();
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Simulation start up time"), QStringLiteral("Simulation shut down time")}));
}

// ---- The remote control ----

TEST(SimulatorNavigationWheel, TheCentreIsHitFirstThenTheWedgesAndNothingOutsideTheWheel)
{
    NavigationButton wheel;
    wheel.resize(120, 120);
    const struct {
        QPointF at;
        int region;
    } cases[] = {
        {{60, 60}, 4},      {{74, 60}, 4},       {{60, 46}, 4}, // the Enter key, over the wedges' tips
        {{78, 60}, 2},      {{110, 60}, 2},      {{95, 30}, 2}, // right: from 315 to 45 degrees
        {{60, 10}, 1},      {{30, 25}, 1},                      // up
        {{10, 60}, 0},      {{25, 90}, 0},                      // left
        {{60, 110}, 3},     {{90, 95}, 3},                      // down
        {{4, 4}, -1},       {{130, 60}, -1},     {{-5, 60}, -1}, // beyond the round edge
    };
    for (const auto& c : cases)
        EXPECT_EQ(wheel.regionAtPoint(c.at), c.region) << c.at.x() << "," << c.at.y();
    const NavigationButton::Action actions[] = {NavigationButton::kLeftAction, NavigationButton::kUpAction,
                                                NavigationButton::kRightAction, NavigationButton::kDownAction,
                                                NavigationButton::kEnterAction};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(wheel.region(i).action, actions[i]);
        EXPECT_EQ(wheel.region(i).sliceIndex, i + 1);
    }
}

void simulatorWheelMove(NavigationButton* wheel, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), wheel->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(wheel, &move);
}

TEST(SimulatorNavigationWheel, AClickActsOnReleaseInsideItsRegionAndADisabledWheelOnlyBeeps)
{
    NavigationButton wheel;
    wheel.resize(120, 120);
    wheel.show();
    QList<NavigationButton::Action> sent;
    wheel.setTarget([&](NavigationButton::Action action) { sent << action; });
    const QPoint up(60, 12), down(60, 108), centre(60, 60);

    QTest::mouseClick(&wheel, Qt::LeftButton, {}, up);
    QTest::mouseClick(&wheel, Qt::LeftButton, {}, centre);
    EXPECT_EQ(sent, (QList{NavigationButton::kUpAction, NavigationButton::kEnterAction}));

    // Pressed, dragged out and back: the press is let go for good.
    QTest::mousePress(&wheel, Qt::LeftButton, {}, up);
    EXPECT_EQ(wheel.pressedRegion(), 1);
    simulatorWheelMove(&wheel, up + QPoint(4, 2));
    EXPECT_EQ(wheel.pressedRegion(), 1) << "moving inside keeps it pressed";
    simulatorWheelMove(&wheel, down);
    EXPECT_EQ(wheel.pressedRegion(), -1);
    simulatorWheelMove(&wheel, up);
    EXPECT_EQ(wheel.pressedRegion(), -1);
    QTest::mouseRelease(&wheel, Qt::LeftButton, {}, up);
    EXPECT_EQ(sent.size(), 2) << "a release after leaving does nothing";

    wheel.setState(0);
    QTest::mouseClick(&wheel, Qt::LeftButton, {}, up);
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(wheel.pressedRegion(), -1);
    EXPECT_EQ(wheel.currentImage().toImage(),
              KestraneTheme::image(KestraneTheme::kRemoteWheel + (4u << 24), 0).toImage()) << "the greyed wheel";
}

TEST(SimulatorNavigationWheel, AKeyShowsItsRegionPressedWhileTheActionRuns)
{
    NavigationButton wheel;
    wheel.resize(120, 120);
    wheel.show();
    int pressedDuring = -2;
    QImage shownDuring;
    wheel.setTarget([&](NavigationButton::Action) {
        pressedDuring = wheel.pressedRegion();
        shownDuring = wheel.grab().toImage();
    });
    wheel.performAction(NavigationButton::kDownAction);
    EXPECT_EQ(pressedDuring, 3);
    const QImage pressed = KestraneTheme::image(KestraneTheme::kRemoteWheel + (2u << 24) + (4u << 28), 0).toImage();
    ASSERT_FALSE(pressed.isNull());
    // The lit lower wedge shows in the wheel's picture.
    EXPECT_EQ(shownDuring.pixelColor(60, 100), pressed.pixelColor(60, 100));
    EXPECT_NE(shownDuring.pixelColor(60, 100), KestraneTheme::image(KestraneTheme::kRemoteWheel, 0).toImage().pixelColor(60, 100));
    EXPECT_EQ(wheel.pressedRegion(), -1) << "let go afterwards";
}

TEST(SimulatorInfoDrawerEdge, TheEdgeFollowsTheModifiersAndTheScreensWidth)
{
    const struct {
        Qt::KeyboardModifiers modifiers;
        int window, screen, edge;
    } cases[] = {
        {Qt::NoModifier, 900, 1920, SimulatorDrawer::kMaxXEdge},
        {Qt::ControlModifier, 900, 1920, SimulatorDrawer::kMinYEdge},
        {Qt::AltModifier, 900, 1920, SimulatorDrawer::kMinYEdge},
        {Qt::ShiftModifier, 900, 1920, SimulatorDrawer::kMaxXEdge},
        {Qt::NoModifier, 900, 1160, SimulatorDrawer::kMaxXEdge}, // just fits
        {Qt::NoModifier, 900, 1159, SimulatorDrawer::kMinYEdge},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimulatorDrawer::edgeForOpening(c.modifiers, c.window, c.screen, 260), c.edge) << c.screen;
    EXPECT_EQ(SimulatorDrawer::edgeName(1), "NSMinYEdge");
    EXPECT_EQ(SimulatorDrawer::edgeName(2), "NSMaxXEdge");
}

TEST(SimulatorInfoDrawerEdge, TheDividerSnapsToCollapseAPaneNearEitherEnd)
{
    const struct {
        bool sideBySide;
        int extent, proposed, snapped;
    } cases[] = {
        {true, 600, 380, 594}, {true, 600, 370, 370}, {true, 600, 213, 0}, {true, 600, 214, 214},
        {false, 300, 213, 294}, {false, 300, 212, 212}, {false, 300, 80, 0}, {false, 300, 81, 81},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimulatorDrawer::snappedSplitPosition(c.sideBySide, c.extent, 6, c.proposed), c.snapped)
            << c.sideBySide << " " << c.proposed;
}

TEST_F(SimulatorModuleFixture, TheKeysThePlayingObjectProhibitsAreDisabled)
{
    SimulatorModule module(discID(), document);
    const QMap<QString, QWidget*> keys{
        {"title", module.titleButton()},     {"stop", module.stopButton()},
        {"return", module.returnButton()},   {"prev", module.prevButton()},
        {"next", module.nextButton()},       {"menu", module.menuButton()},
        {"subtitleMenu", module.subtitleMenuButton()}, {"audioMenu", module.audioMenuButton()},
        {"angleMenu", module.angleMenuButton()}, {"chapter", module.chapterButton()},
        {"playPause", module.playPauseButton()},
    };
    const struct {
        const char* what;
        uint32_t uops;
        bool track;
        QStringList disabled; // "wheel" for the navigation wheel
    } cases[] = {
        {"nothing prohibited", 0, false, {}},
        {"title play alone leaves the title key", 1u << 2, false, {}},
        {"the title menu bit decides the title key", 1u << 10, false, {"title"}},
        {"both title bits", (1u << 2) | (1u << 10), false, {"title"}},
        {"in a track the return key is off", 0, true, {"return"}},
        {"in a track the menu key follows the root menu", 1u << 11, true, {"return", "menu"}},
        {"in a track resume does not touch the menu key", 1u << 16, true, {"return"}},
        {"in a menu the menu key follows resume", 1u << 16, false, {"menu"}},
        {"in a menu the root menu bit does nothing", 1u << 11, false, {}},
        {"in a menu go up disables return", 1u << 4, false, {"return"}},
        {"transport and stream menus",
         (1u << 3) | (1u << 6) | (1u << 7) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 15) | (1u << 19), false,
         {"stop", "prev", "next", "subtitleMenu", "audioMenu", "angleMenu", "chapter", "playPause"}},
        {"button selection disables the wheel", 1u << 17, false, {"wheel"}},
        {"bits without a key", 1u | (1u << 1) | (1u << 5) | (1u << 8) | (1u << 9) | (1u << 18), false, {}},
        {"bits above 22 are not read", 0xFF800000u, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        module.handleUserOperations(c.uops, c.track);
        for (auto key = keys.begin(); key != keys.end(); ++key)
            EXPECT_EQ(key.value()->isEnabled(), !c.disabled.contains(key.key())) << key.key().toStdString();
        EXPECT_EQ(module.navigationButton()->state(), c.disabled.contains("wheel") ? 0 : 1);
    }

    // The play/pause key: flipped at once by a press, then set by what the engine reports.
    SimulatorPlayPauseButton* playPause = module.playPauseButton();
    EXPECT_TRUE(module.isPlayGlyphShown());
    module.togglePlay();
    EXPECT_EQ(playPause->state(), 0) << "the pause glyph before the engine acts";
    module.simulatorDidPause();
    EXPECT_TRUE(module.isPlayGlyphShown());
    module.simulatorDidStartVideoPlayback();
    EXPECT_FALSE(module.isPlayGlyphShown());
    module.simulatorWillStartMenuPlayback();
    EXPECT_TRUE(module.isPlayGlyphShown());
    EXPECT_FALSE(playPause->isEnabled()) << "no pausing a menu";
    module.simulatorDidStop(false);
    EXPECT_TRUE(playPause->isEnabled());
    EXPECT_TRUE(module.isPlayGlyphShown());
}

TEST_F(SimulatorModuleFixture, ArrowsWorkTheWheelUnlessItIsDisabledAndOnlyACapitalIOpensTheDrawer)
{
    SimulatorModule module(discID(), document);
    module.window()->show();
    QList<NavigationButton::Action> sent;
    module.navigationButton()->setTarget([&](NavigationButton::Action action) { sent << action; });
    const auto press = [&](int key, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return module.keyDown(&event);
    };
    EXPECT_TRUE(press(Qt::Key_Up, {}));
    EXPECT_TRUE(press(Qt::Key_Return, "\r"));
    EXPECT_EQ(sent, (QList{NavigationButton::kUpAction, NavigationButton::kEnterAction}));
    module.handleUserOperations(1u << 17, false);
    EXPECT_TRUE(press(Qt::Key_Down, {}));
    EXPECT_TRUE(press(Qt::Key_Enter, "\r"));
    EXPECT_EQ(sent.size(), 2) << "a disabled wheel takes the keys silently";
    EXPECT_FALSE(press(Qt::Key_A, "a"));

    EXPECT_FALSE(press(Qt::Key_I, "i"));
    EXPECT_FALSE(module.isInfoDrawerOpen()) << "a lower-case i";
    EXPECT_TRUE(press(Qt::Key_I, "I", Qt::ShiftModifier));
    EXPECT_TRUE(module.isInfoDrawerOpen());
    EXPECT_TRUE(press(Qt::Key_I, "I", Qt::ShiftModifier));
    EXPECT_FALSE(module.isInfoDrawerOpen());
    module.window()->close();
}

TEST_F(SimulatorModuleFixture, AStreamPopUpThatItsListDisablesStaysDisabled)
{
    VEZIProject& p = *document->project();
    SimulatorModule module(discID(), document);
    const DVDOID track = DVDTrackInterface(p).getDiskTrackID(0);
    const DVDOID marker = DVDTrackInterface(p).getTrackChapterMarkerArray(track).front();

    // One angle, no audio and no subtitles.
    module.refreshTrackControls(marker);
    ASSERT_EQ(module.anglePopUpButton()->count(), 1);
    EXPECT_EQ(module.anglePopUpButton()->itemText(0), "1");
    EXPECT_EQ(module.audioPopUpButton()->count(), 0);
    EXPECT_FALSE(module.audioPopUpButton()->isEnabled());
    EXPECT_FALSE(module.subtitlePopUpButton()->isEnabled());
    EXPECT_FALSE(module.subtitleCheckBox()->isEnabled()) << "the switch follows the subtitle pop-up";
    module.handleUserOperations(0, true);
    EXPECT_FALSE(module.audioPopUpButton()->isEnabled()) << "no prohibition enables an empty list";
    EXPECT_FALSE(module.subtitlePopUpButton()->isEnabled());

    // A menu has no streams: everything off; ids 0 and all ones change nothing.
    module.refreshTrackControls(DVDDiskInterface(p).getDiskMenuID(0));
    EXPECT_FALSE(module.anglePopUpButton()->isEnabled());
    module.refreshTrackControls(0);
    module.refreshTrackControls(~DVDOID(0));
    EXPECT_EQ(module.anglePopUpButton()->count(), 1);
}

TEST_F(SimulatorModuleFixture, TheDrawerOpensAtTheEdgeThatFitsAndEachEdgeKeepsItsOwnSize)
{
    const auto wait = [](auto condition) {
        for (int i = 0; i < 2000 && !condition(); ++i)
            QTest::qWait(5);
        return condition();
    };
    QSize base;
    {
        SimulatorModule module(discID(), document);
        SimulatorWindow* window = module.window();
        window->show();
        base = window->size();
        module.setScreenVisibleWidthForTesting(4000);

        // At the right: the window grows by the drawer's width, the user widens it further.
        module.toggleInfoDrawer();
        ASSERT_TRUE(module.isInfoDrawerOpen());
        EXPECT_EQ(module.infoDrawer()->edge(), SimulatorDrawer::kMaxXEdge);
        EXPECT_TRUE(wait([&] { return window->size() == QSize(base.width() + 260, base.height()); }));
        EXPECT_EQ(module.infoDrawer()->geometry(), QRect(base.width(), 0, 260, base.height()));
        EXPECT_EQ(window->minimumSize(), QSize(base.width() + 260, base.height()));
        // Widening the drawer widens the register names by what the table shows more; the values
        // keep their width.
        RegisterTableView* registers = module.infoDrawer()->registerTable();
        const int nameWidth = registers->columnWidth(0), valueWidth = registers->columnWidth(1);
        const int shown = registers->viewport()->width();
        window->resize(base.width() + 340, base.height());
        EXPECT_TRUE(wait([&] { return module.infoDrawer()->contentSize() == 340; }));
        EXPECT_TRUE(wait([&] { return registers->viewport()->width() == shown + 80; })) << registers->viewport()->width();
        EXPECT_EQ(registers->columnWidth(0), nameWidth + 80);
        EXPECT_EQ(registers->columnWidth(1), valueWidth);
        EXPECT_EQ(nameWidth + valueWidth, shown) << "the columns fill the table";
        module.toggleInfoDrawer();
        EXPECT_FALSE(module.isInfoDrawerOpen());
        EXPECT_TRUE(wait([&] { return window->size() == base; }));

        // Below with Option (Alt) held: the drawer is at least 145 high (its content's minimum is
        // 135), and the window cannot be made lower than that; then 200.
        module.toggleInfoDrawer(Qt::AltModifier);
        EXPECT_EQ(module.infoDrawer()->edge(), SimulatorDrawer::kMinYEdge);
        EXPECT_EQ(module.infoDrawer()->minimumSizeHint().height(), 145);
        EXPECT_EQ(window->minimumSize(), QSize(base.width(), base.height() + 145));
        EXPECT_TRUE(wait([&] { return window->size() == QSize(base.width(), base.height() + 145); }));
        window->resize(base.width(), base.height() + 100);
        EXPECT_TRUE(wait([&] { return window->size() == QSize(base.width(), base.height() + 145); }));
        EXPECT_EQ(module.infoDrawer()->contentSize(), 145);
        window->resize(base.width(), base.height() + 200);
        EXPECT_TRUE(wait([&] { return module.infoDrawer()->contentSize() == 200; }));
        module.toggleInfoDrawer();

        const QVariantMap drawer = SimulatorModule::configurationDictionary().value("infoDrawer").toMap();
        EXPECT_EQ(drawer.value("state"), "NSDrawerClosedState");
        EXPECT_EQ(drawer.value("NSMaxXEdge").toMap().value("contentSize"), "340");
        EXPECT_EQ(drawer.value("NSMinYEdge").toMap().value("contentSize"), "200");
        EXPECT_TRUE(drawer.value("NSMaxXEdge").toMap().contains("registerTable"));

        // A screen too narrow for the side puts the drawer below, at its own remembered size.
        module.setScreenVisibleWidthForTesting(base.width() + 100);
        module.toggleInfoDrawer();
        EXPECT_EQ(module.infoDrawer()->edge(), SimulatorDrawer::kMinYEdge);
        EXPECT_EQ(module.infoDrawer()->contentSize(), 200);
        module.toggleInfoDrawer();
        module.setScreenVisibleWidthForTesting(4000);
        module.toggleInfoDrawer();
        EXPECT_EQ(module.infoDrawer()->edge(), SimulatorDrawer::kMaxXEdge);
        EXPECT_EQ(module.infoDrawer()->contentSize(), 340);
        EXPECT_TRUE(wait([&] { return window->size() == QSize(base.width() + 340, base.height()); }));
        // Closing the window with the drawer open remembers it open.
        window->close();
    }
    EXPECT_EQ(SimulatorModule::configurationDictionary().value("infoDrawer").toMap().value("state"), "NSDrawerOpenState");

    // The next window opens it again once it shows.
    SimulatorModule next(discID(), document);
    next.setScreenVisibleWidthForTesting(4000);
    next.window()->show();
    next.windowDidBecomeKey();
    EXPECT_FALSE(next.isInfoDrawerOpen()) << "after a moment";
    EXPECT_TRUE(wait([&] { return next.isInfoDrawerOpen(); }));
    EXPECT_EQ(next.infoDrawer()->contentSize(), 340);
    next.window()->close();
}

} // namespace
