// The simulator window's pieces: the displays made from the resolution strings, the output states'
// switching of the video area, the simulation's tick inside a modal loop, its stream lists and
// property rows for the navigation disc, the window's resolution and display-mode pop-ups resizing
// the bevel and the window, the class configuration across windows, and the alerts that end a run
// before it starts.
#include "../ShellTestSupport.h"
#include "../Simulator/SimulatorTestSupport.h"

#include "../../../Solvane/tests/Compiler/NavMenuDisc.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/VEZIProject.h"
#include "Preferences/VEZIPreferencesHelper.h"
#include "SimulatorModule/SimulatorDisplay.h"
#include "SimulatorModule/SimulatorInterface.h"
#include "SimulatorModule/SimulatorModule.h"
#include "SimulatorModule/SimulatorOutputViews.h"
#include "VEZIShellComponents.h"

#include <QComboBox>
#include <QDialog>
#include <QTimer>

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
    VEZIUserPreferences().setSimulatorRegionCode(8);
    if (const auto regions = DVDDiskInterface(p).getDiskRegionCode(); regions && regions->get(7))
        GTEST_SKIP() << "the disc plays everywhere";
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

} // namespace
