#include "SimulatorModule/SimulatorModule.h"

#include "Commands/VEZIDocumentCommands.h"
#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRContext.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Log/VEZIProjectLogModule.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Preferences/VEZIPreferencesHelper.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "SimulatorModule/SimulatorDisplay.h"
#include "SimulatorModule/SimulatorDeviceOutput.h"
#include "SimulatorModule/SimulatorInfoDrawer.h"
#include "SimulatorModule/SimulatorInterface.h"
#include "SimulatorModule/SimulatorOutputViews.h"
#include "SimulatorModule/SimulatorRemoteControls.h"
#include "Utilities/KestraneTheme.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellComponents.h"
#include "VEZIShellPanels.h"

#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <stdexcept>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSimulatorRemoteBoxWidth = 180;
// A drawer below the window is at least this high (its content at least 135).
constexpr int kSimulatorBottomDrawerMinimumHeight = 145;
// The names of the remote's keys and the subtitle switch's title.
const QColor kSimulatorRemoteText(255, 255, 255);
const QString kSimulatorInstrument = QStringLiteral("Simulation");
const QString kSimulatorComment = QStringLiteral("(Seconds)");

// One simulation runs at a time (its window is application-modal), so the start-up and shut-down
// measurements are the simulator's own.
PMRTimer gSimulatorStartUpTimer{};
PMRTimer gSimulatorShutDownTimer{};

void logSimulatorTime(const QString& key, const PMRTimer& timer)
{
    pmrInstrument_logDouble(PMRContext::sharedInstance().instrument(kSimulatorInstrument), key,
                            pmrTimer_delta(&timer), kSimulatorComment);
}

const QString kSimulatorCanQuitKey = QStringLiteral("SimulatorModule.canQuit");
const QString kSimulatorSPRMKey = QStringLiteral("isSystemParameterRegisterDisplayEnabled");
const QString kSimulatorGPRMKey = QStringLiteral("isGeneralPurposeRegisterDisplayEnabled");
const QString kSimulatorHexKey = QStringLiteral("registerValuesInHex");
const QString kSimulatorFrameKey = QStringLiteral("WindowFrame");
const QString kSimulatorInfoDrawerKey = QStringLiteral("infoDrawer");
const QString kSimulatorDrawerStateKey = QStringLiteral("state");
const QString kSimulatorDrawerOpen = QStringLiteral("NSDrawerOpenState");
const QString kSimulatorDrawerClosed = QStringLiteral("NSDrawerClosedState");
// The stream pop-ups' tags, which choose their labels' pictures.
constexpr int kSimulatorAngleTag = 1;
constexpr int kSimulatorAudioTag = 2;
constexpr int kSimulatorSubtitleTag = 3;

SimulatorModule* gSimulatorRunningModule = nullptr;

// The window's content around a set of w x h: the remote box, the bevel round the set, the margins.
QSize simulatorContentSize(int w, int h)
{
    return QSize(kSimulatorRemoteBoxWidth + 8 + 8 + (w + 4) + 8 + 1, (h + 4) + 8 + 8);
}

// Whether the window holding a set of w x h, in its frame, fits the available area of its screen.
bool windowFitsScreen(const QWidget* window, int w, int h)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return true;
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize needed = simulatorContentSize(w, h) + frame;
    const QRect area = screen->availableGeometry();
    return needed.width() <= area.width() && needed.height() <= area.height();
}

// The window's frame centred in the screen's available area, never with its top or left edge (its
// title and remote) beyond the area's.
void centreOnScreen(QWidget* window, const QScreen* screen)
{
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    frame.moveTopLeft(QPoint(std::max(frame.left(), area.left()), std::max(frame.top(), area.top())));
    window->move(frame.topLeft());
}

QVariantMap& simulatorClassConfiguration()
{
    static QVariantMap dictionary;
    return dictionary;
}

QString simulatorText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(), QStringLiteral("Simulator"));
}

QString simulatorTextOr(const QString& key, const QString& fallback)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, fallback, QStringLiteral("Simulator"));
}

QString simulatorGeneralText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(), QStringLiteral("AppGeneral"));
}

// "YES" / "NO", or the default when absent.
bool simulatorFlag(const QVariantMap& dictionary, const QString& key, bool absent)
{
    const QVariant value = dictionary.value(key);
    if (!value.isValid())
        return absent;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString();
    return text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1") ||
           text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Light text on the remote's dark body (a disabled control keeps the dimmed colour). The text is
// white: the key names are small, and their thin strokes blend with the body.
void simulatorLightText(QWidget* control)
{
    QPalette palette = control->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
            palette.setColor(group, role, kSimulatorRemoteText);
    control->setPalette(palette);
}

void SimulatorModuleAssertion(const char* function, const char* text)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, function, __FILE__, 0, QStringLiteral("Assertion failed: %s"), text);
}

// The class's dictionary as the workspace stores it.
class SimulatorConfigurationModule : public VEZIConfigurableModule {
public:
    QVariantMap configurationDictionary() override { return SimulatorModule::configurationDictionary(); }
    void applyConfigurationDictionary(const QVariantMap& dict) override { SimulatorModule::setConfigurationDictionary(dict); }
};

} // namespace

// ---- Window ----

SimulatorWindow::SimulatorWindow(SimulatorModule* module) : QDialog(nullptr, Qt::Dialog), _module(module)
{
    setWindowModality(Qt::ApplicationModal);
    setObjectName(QStringLiteral("Simulator"));
    setFocusPolicy(Qt::StrongFocus);
}

void SimulatorWindow::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text().toLower();
    if (!text.isEmpty() && text.at(0) == QLatin1Char('q') && !(event->modifiers() & ~Qt::ShiftModifier) &&
        Platform::UserDefaults::standard().boolForKey(kSimulatorCanQuitKey)) {
        close();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    if (_module && _module->keyDown(event))
        return;
    QDialog::keyPressEvent(event);
}

void SimulatorWindow::closeEvent(QCloseEvent* event)
{
    if (_module)
        _module->windowWillClose();
    QDialog::closeEvent(event);
}

void SimulatorWindow::done(int result)
{
    if (_module)
        _module->windowWillClose();
    QDialog::done(result);
}

void SimulatorWindow::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QDialog::mousePressEvent(event);
}

void SimulatorWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (_module)
        _module->windowDidResize();
}

// ---- Entry ----

bool SimulatorModule::simulateItemWithOID(DVDOID oid, VEZIProjectDocument* document)
{
    pmrTimer_init(&gSimulatorStartUpTimer);
    pmrTimer_begin(&gSimulatorStartUpTimer);
    if (!isValidOID(oid) || !document || !document->project())
        return false;
    auto module = std::make_unique<SimulatorModule>(oid, document);
    const int result = module->runModalForDocument(document);
    // A run that an alert ended started nothing: the caller hears so.
    return result != kModalResultAborted;
}

SimulatorModule* SimulatorModule::runningModule()
{
    return gSimulatorRunningModule;
}

QVariantMap SimulatorModule::configurationDictionary()
{
    return simulatorClassConfiguration();
}

void SimulatorModule::setConfigurationDictionary(const QVariantMap& dictionary)
{
    simulatorClassConfiguration() = dictionary;
}

VEZIConfigurableModule* SimulatorModule::configurationModule()
{
    static SimulatorConfigurationModule module;
    return &module;
}

SimulatorModule::SimulatorModule(DVDOID startObject, VEZIProjectDocument* document)
{
    if (!isValidOID(startObject))
        throw std::invalid_argument("Invalid parameter not satisfying: IS_VALID_OID(initObject)");
    if (!document)
        throw std::invalid_argument("Invalid parameter not satisfying: [document isKindOfClass:[VEZIProjectDocument class]]");
    const auto project = document->sharedProject();
    _buildWindow(project && DVDDiskInterface(*project).getDVDStandardVersion() == 2);
    _document = document;
    _project = document->sharedProject();
    if (!_project)
        SimulatorModuleAssertion(__PRETTY_FUNCTION__, "_project != nil");
    _videoView->setDocument(document);
    _videoView->setProject(_project.get());
    _menuView->setProject(_project.get());
    _startObjectID = _project && startObject == DVDDiskInterface(*_project).getDiskID() ? 0 : startObject;
    VEZIDocumentCommands::stopPlayback(*document);
    applyConfigurationDictionary(simulatorClassConfiguration());
    _createSimulator();
    _handCursor = KestraneTheme::cursor(KestraneTheme::kHandCursor);
    if (QScreen* screen = _window->screen())
        centreOnScreen(_window, screen);
}

SimulatorModule::~SimulatorModule()
{
    _teardown();
    if (_infoDrawer) {
        _infoDrawer->setMinSizeDelegate(nullptr);
        _infoDrawer->registerTable()->setWillResizeColumn(nullptr);
    }
    if (_videoView)
        _videoView->VEZIPreviewView::setOID(DVDOID(0));
    _outputState.reset();
    delete _window;
    if (_shutDownMeasured) {
        pmrTimer_end(&gSimulatorShutDownTimer);
        logSimulatorTime(QStringLiteral("Simulation shut down time"), gSimulatorShutDownTimer);
    }
}

void SimulatorModule::_buildWindow(bool hdDisc)
{
    _window = new SimulatorWindow(this);
    _window->setWindowTitle(simulatorText(QStringLiteral("windowTitle")));

    _buildRemote();

    _videoBevel = new SimulatorVideoBevel(_window);
    _videoBevel->setObjectName(QStringLiteral("videoBevel"));
    _stopView = new SimulatorStopStateView(_videoBevel);
    _stopView->setObjectName(QStringLiteral("stopView"));
    _menuViewBackground = new SimulatorStopStateView(_videoBevel);
    _menuViewBackground->setObjectName(QStringLiteral("menuViewBackground"));
    _videoViewBackground = new SimulatorStopStateView(_videoBevel);
    _videoViewBackground->setObjectName(QStringLiteral("videoViewBackground"));
    _menuView = new SimulatorMenuView(_menuViewBackground);
    _menuView->setObjectName(QStringLiteral("menuView"));
    _videoView = new VEZISimulatorVideoView(_videoViewBackground);
    _videoView->setObjectName(QStringLiteral("videoView"));
    for (SimulatorStopStateView* view : {_stopView, _menuViewBackground, _videoViewBackground})
        view->setMouseDownDelegate(this);
    _menuView->setMouseDownDelegate(this);
    _videoView->setMouseDownDelegate(this);
    _menuViewBackground->hide();
    _videoViewBackground->hide();
    _currVideoSubView = _stopView;

    // The pop-ups: the simulator resolutions with the default one chosen, the display mode of the
    // preferences. An HD DVD plays on an HD set, always 16:9: a standard-definition default gives way to
    // 1080 lines, and the set's shape is 16:9 whatever the DVD shape of the preferences.
    const VEZIUserPreferences prefs;
    QString resolution = prefs.getDefaultSimulationResolution();
    _displayModeForPopup = prefs.getSimulatorDisplayMode();
    if (hdDisc) {
        // The larger HD set when its window fits the screen, else the smaller one: a 1080-line set
        // on a smaller screen put the window's title and remote beyond its edges.
        if (!resolution.startsWith(QLatin1String("SimulatorResolution_HD")))
            resolution = windowFitsScreen(_window, 1920, 1080) ? QStringLiteral("SimulatorResolution_HD_1080")
                                                                : QStringLiteral("SimulatorResolution_HD_720");
        _displayModeForPopup = 2;
    }
    VEZIPreferencesHelper::populateSimulatorResolutionPopup(_resolutionPopUpButton, resolution);
    _selectDisplayModeItem(_displayModeForPopup);
    _displayModePopUpButton->setEnabled(resolution != QLatin1String("SimulatorResolution_HD_720"));

    _infoDrawer = new SimulatorDrawer(_window);
    _infoDrawer->hide();
    _infoDrawer->setMinSizeDelegate([this](const QSize& size) { return drawerWindowAdjustedMinSize(size); });
    _infoDrawer->registerTable()->setWillResizeColumn([this](int proposed) { return registerTableWillResizeColumn(proposed); });
    _infoDrawer->onDisplaySettingsChanged = [this] {
        _sprmDisplay = _infoDrawer->registerArrayController().isSPRMDisplayEnabled();
        _gprmDisplay = _infoDrawer->registerArrayController().isGPRMDisplayEnabled();
        _registersInHex = _infoDrawer->displayValuesInHex();
    };
    QObject::connect(_resolutionPopUpButton, QOverload<int>::of(&QComboBox::activated), _window,
                     [this](int index) { setSimulatorResolution(index); });
    QObject::connect(_displayModePopUpButton, QOverload<int>::of(&QComboBox::activated), _window,
                     [this](int index) { setSimulatorDisplayMode(index); });
}

void SimulatorModule::_selectDisplayModeItem(int32_t mode)
{
    const int index = _displayModePopUpButton->findData(mode);
    if (index >= 0)
        _displayModePopUpButton->setCurrentIndex(index);
}

// ---- Configuration ----

void SimulatorModule::applyConfigurationDictionary(const QVariantMap& dictionary)
{
    _applyModulePreferences();
    _sprmDisplay = simulatorFlag(dictionary, kSimulatorSPRMKey, true);
    _gprmDisplay = simulatorFlag(dictionary, kSimulatorGPRMKey, true);
    _registersInHex = simulatorFlag(dictionary, kSimulatorHexKey, false);
    _applyInfoDrawerSettings();
}

void SimulatorModule::_applyInfoDrawerSettings()
{
    if (!_infoDrawer)
        return;
    _infoDrawer->setSPRMDisplayEnabled(_sprmDisplay);
    _infoDrawer->setGPRMDisplayEnabled(_gprmDisplay);
    _infoDrawer->setDisplayValuesInHex(_registersInHex);
}

void SimulatorModule::_recordCurrentConfiguration()
{
    QVariantMap& dictionary = simulatorClassConfiguration();
    if (_window) {
        const QRect frame = _window->geometry();
        dictionary.insert(kSimulatorFrameKey, QStringLiteral("%1 %2 %3 %4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height()));
    }
    if (isInfoDrawerOpen())
        _recordInfoDrawerConfiguration();
    const auto yesNo = [](bool on) { return on ? QStringLiteral("YES") : QStringLiteral("NO"); };
    dictionary.insert(kSimulatorSPRMKey, yesNo(_sprmDisplay));
    dictionary.insert(kSimulatorGPRMKey, yesNo(_gprmDisplay));
    dictionary.insert(kSimulatorHexKey, yesNo(_registersInHex));
}

void SimulatorModule::_applyModulePreferences()
{
    const VEZIUserPreferences prefs;
    std::shared_ptr<SimulatorDisplay> display;
    const QString device = VEZIPreferencesHelper::getValidDefaultSimulationVideoDevice();
    if (!device.isEmpty()) {
        display = SimulatorDisplay::createSimulatorDisplayWithString(device, prefs.getSimulatorExternalDisplayMode());
        const QImage stopImage = _stopImageWithLocalizedDeviceName(_localizedDeviceNameFor(device));
        _outputState = std::make_unique<SimulatorDeviceOutputState>(display, _stopView, stopImage);
        _resolutionPopUpButton->setEnabled(false);
        _displayModePopUpButton->setEnabled(false);
    } else {
        display = SimulatorDisplay::createSimulatorDisplayWithString(_resolutionPopUpButton->currentData().toString(),
                                                                     _displayModeForPopup);
        _outputState = std::make_unique<SimulatorDisplayOutputState>(display, _stopView);
    }
    if (!display)
        SimulatorModuleAssertion(__PRETTY_FUNCTION__, "deviceType");
    _configureViewsFrom(display);
}

QString SimulatorModule::_localizedDeviceNameFor(const QString& device)
{
    if (device.isNull())
        SimulatorModuleAssertion(__PRETTY_FUNCTION__, "device");
    for (const QVariant& entry : VEZIPreferencesHelper::videoOutDeviceList()) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("unlocalizedName")).toString() != device)
            continue;
        const QString name = map.value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            return name;
        break;
    }
    return simulatorTextOr(QStringLiteral("unknownDeviceName"), QStringLiteral("unknownDeviceNameNotLocalized"));
}

QImage SimulatorModule::_stopImageWithLocalizedDeviceName(const QString& name) const
{
    const QSize size = _stopView->size().isEmpty() ? QSize(640, 480) : _stopView->size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    QFont font = QGuiApplication::font();
    font.setPointSize(size.width() >= 1440 ? 48 : size.width() >= 1280 ? 36 : 24);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString format =
        simulatorTextOr(QStringLiteral("DeviceDisplayStringFormat"), QStringLiteral("%@ DeviceDisplayStringFormatNotLocalized"));
    QString text = format;
    text.replace(QLatin1String("%@"), name);
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(size.width() * 0.1, size.height() * 0.25,
                                                                     -size.width() * 0.1, -size.height() * 0.25);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    return image;
}

// ---- Resolution and display mode ----

void SimulatorModule::setSimulatorResolution(int popupIndex)
{
    _resolutionPopUpButton->setCurrentIndex(popupIndex);
    const QString resolution = _resolutionPopUpButton->itemData(popupIndex).toString();
    int32_t mode = _displayModeForPopup;
    if (resolution == QLatin1String("SimulatorResolution_HD_720")) {
        _displayModePopUpButton->setEnabled(false);
        mode = 2;
    } else {
        _displayModePopUpButton->setEnabled(true);
    }
    _selectDisplayModeItem(mode);
    _configureViewsFrom(SimulatorDisplay::createSimulatorDisplayWithString(resolution, mode));
}

void SimulatorModule::setSimulatorDisplayMode(int popupIndex)
{
    _displayModePopUpButton->setCurrentIndex(popupIndex);
    _displayModeForPopup = _displayModePopUpButton->itemData(popupIndex).toInt();
    _configureViewsFrom(SimulatorDisplay::createSimulatorDisplayWithString(
        _resolutionPopUpButton->currentData().toString(), _displayModeForPopup));
}

void SimulatorModule::_configureViewsFrom(const std::shared_ptr<SimulatorDisplay>& display)
{
    if (!_outputState)
        SimulatorModuleAssertion(__PRETTY_FUNCTION__, "_outputState");
    if (!display)
        SimulatorModuleAssertion(__PRETTY_FUNCTION__, "deviceType");
    if (!_outputState || !display)
        return;
    const bool menuWasSuspended = _menuView->suspendRendering(true);
    const bool videoWasSuspended = _videoView->suspendRendering(true);
    _outputState->setDeviceType(display);
    const int w = int(display->width());
    const int h = int(display->height());
    for (QWidget* view : {static_cast<QWidget*>(_stopView), static_cast<QWidget*>(_menuViewBackground),
                          static_cast<QWidget*>(_videoViewBackground)})
        view->setGeometry(2, 2, w, h);
    _videoBevel->setGeometry(kSimulatorRemoteBoxWidth + 16, 8, w + 4, h + 4);
    _videoView->setGeometry(0, 0, w, h);
    _menuView->setGeometry(0, 0, w, h);
    _menuView->setOutputDisplayMode(display->displayMode());
    _videoView->setOutputDisplayMode(display->displayMode());
    _menuView->updateBounds();
    _videoView->updateBounds();
    // The window keeps its top left corner; the content is the remote box, the bevel and margins.
    const QSize bevel = _videoBevel->size();
    _remoteBox->setGeometry(8, 8, kSimulatorRemoteBoxWidth, bevel.height());
    _baseContentSize = simulatorContentSize(w, h);
    _layoutWindow();
    _menuView->suspendRendering(menuWasSuspended);
    _videoView->suspendRendering(videoWasSuspended);
    _videoView->update();
    _menuView->update();
    _stopView->update();
    if (_simulator)
        _simulator->onResolutionChange();
}

// ---- Simulation ----

void SimulatorModule::_createSimulator()
{
    _simulator.reset();
    if (!_outputState || !_project)
        return;
    _simulator = _outputState->createSimulatorWith(_project, _videoView, _menuView, this);
    if (!_simulator)
        return;
    _simulator->setController(this);
    _infoDrawer->setRegisterRows(_simulator->registers());
    _videoView->setUpdateInterval(kUpdateInterval);
    _videoView->setTrackingRectDelegate(this);
    _menuView->setTrackingRectDelegate(this);
    _menuView->setButtonClickHandler([this](DVDOID button) {
        if (_simulator)
            _simulator->buttonClicked(button);
    });
    if (SimulatorDeviceOutput* device = _simulator->deviceOutput()) {
        device->videoView()->setTrackingRectDelegate(this);
        device->menuView()->setTrackingRectDelegate(this);
        device->menuView()->setButtonClickHandler([this](DVDOID button) {
            if (_simulator)
                _simulator->buttonClicked(button);
        });
    }
}

int SimulatorModule::runModalForDocument(VEZIProjectDocument* document)
{
    if (!_project)
        return kModalResultAborted;
    const DVDDiskInterface disc(*_project);
    VEZIShellPanels& panels = VEZIShellPanels::shared();
    const QString ok = simulatorGeneralText(QStringLiteral("OK"));
    const QString cancel = simulatorText(QStringLiteral("GenericCancelLabel"));
    if (!isValidOID(_startObjectID) && !isValidOID(disc.getDiskStartupAction())) {
        const VEZIAlert alert{simulatorText(QStringLiteral("SimulatorNoFirstPlayTitle")),
                              simulatorText(QStringLiteral("SimulatorNoFirstPlayMessage")), {ok, cancel}};
        if (panels.runAlert(alert) != 0)
            return kModalResultAborted;
    }
    const int32_t region = VEZIUserPreferences().getSimulatorRegionCode();
    if (region != 0) {
        const std::shared_ptr<DVDBitset> regions = disc.getDiskRegionCode();
        if (!regions || !regions->get(uint32_t(region - 1))) {
            const VEZIAlert alert{simulatorText(QStringLiteral("SimulatorRegionCodeTitle")),
                                  simulatorText(QStringLiteral("SimulatorRegionCodeMessage")), {ok, cancel}};
            if (panels.runAlert(alert) != 0)
                return kModalResultAborted;
        }
    }
    (void)document;
    // Started once the window runs (timers fire inside its modal loop).
    QTimer::singleShot(0, _window, [this] { startSimulation(); });
    SimulatorModule* outer = gSimulatorRunningModule;
    gSimulatorRunningModule = this;
    const int result = _window->exec();
    gSimulatorRunningModule = outer;
    return result;
}

void SimulatorModule::startSimulation()
{
    if (!_project || !_simulator || !_window)
        return;
    if (const auto display = _outputState ? _outputState->deviceType() : nullptr; display && display->isExternalDevice()) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (!screens.isEmpty() && _window->screen() != screens.first())
            centreOnScreen(_window, screens.first());
    }
    _window->show();
    _window->activateWindow();
    _window->setFocus(Qt::OtherFocusReason);
    _propertyRows.clear();
    _infoDrawer->setPropertyRows(_propertyRows);
    windowDidBecomeKey();
    QString title = simulatorGeneralText(QStringLiteral("Simulating Project %1$@ string"));
    title.replace(QLatin1String("%1$@"), _document ? _document->displayName() : QString());
    Platform::NotificationCenter::defaultCenter().postNotification(
        VEZISimulateWillBeginNotification, this,
        {{QStringLiteral("OutputModule"), QVariant::fromValue<void*>(this)},
         {VEZIOutputTextKey, title},
         {VEZIOutputTextNeedsNewlineKey, true}});
    // The log brings its project window forward for the transcript it starts; the simulator stays in
    // front of it.
    if (_window) {
        _window->raise();
        _window->activateWindow();
    }
    _simulator->startSimulation(_startObjectID);
    pmrTimer_end(&gSimulatorStartUpTimer);
    logSimulatorTime(QStringLiteral("Simulation start up time"), gSimulatorStartUpTimer);
}

void SimulatorModule::windowWillClose()
{
    if (_tornDown)
        return;
    _recordCurrentConfiguration();
    _teardown();
}

void SimulatorModule::_teardown()
{
    if (_tornDown)
        return;
    _tornDown = true;
    if (_simulator) {
        _shutDownMeasured = true;
        pmrTimer_init(&gSimulatorShutDownTimer);
        pmrTimer_begin(&gSimulatorShutDownTimer);
        _simulator->stopAction();
        if (_infoDrawer)
            _infoDrawer->setRegisterRows({});
        _simulator->setDelegate(nullptr);
        _simulator->stopSimulation();
        _simulator.reset();
    }
    if (_menuView)
        _menuView->setButtonClickHandler(nullptr);
}

// ---- Switching the visible output ----

void SimulatorModule::fillBackingStore()
{
    QImage frame;
    QPointF at;
    if (_currVideoSubView == _menuViewBackground) {
        frame = _menuView->readFrameBuffer();
        at = _menuViewBackground->pos();
    } else if (_currVideoSubView == _videoViewBackground) {
        frame = _videoView->readFrameBuffer();
        at = _videoViewBackground->pos();
    }
    _videoBevel->setBackingImage(frame, at);
}

void SimulatorModule::showVideoView()
{
    if (_outputState)
        _outputState->switchFrom(&_currVideoSubView, _videoViewBackground, _videoBevel, this);
    if (SimulatorDeviceOutput* device = _simulator ? _simulator->deviceOutput() : nullptr)
        device->showVideoView(true);
}

void SimulatorModule::showMenuView()
{
    if (_outputState)
        _outputState->switchFrom(&_currVideoSubView, _menuViewBackground, _videoBevel, this);
    if (SimulatorDeviceOutput* device = _simulator ? _simulator->deviceOutput() : nullptr)
        device->showVideoView(false);
}

void SimulatorModule::_showStopView()
{
    if (_outputState)
        _outputState->switchFrom(&_currVideoSubView, _stopView, _videoBevel, this);
    _stopView->update();
}

// ---- Engine delegate ----

void SimulatorModule::simulatorWillStartMenuPlayback()
{
    _menuViewBackground->update();
    _playPauseButton->showPauseGlyph(false);
    _playPauseButton->setEnabled(false);
}

void SimulatorModule::simulatorDidStartVideoPlayback()
{
    _playPauseButton->showPauseGlyph(true);
}

void SimulatorModule::simulatorDidPause()
{
    _playPauseButton->showPauseGlyph(false);
}

void SimulatorModule::simulatorDidStop(bool simulationStopped)
{
    if (simulationStopped)
        _showStopView();
    _playPauseButton->setEnabled(true);
    _playPauseButton->showPauseGlyph(false);
}

bool SimulatorModule::isPlayGlyphShown() const
{
    return _playPauseButton->state() == 1;
}

QImage SimulatorModule::jacketPictureImage()
{
    return _outputState ? _outputState->jacketPictureImage() : QImage();
}

void SimulatorModule::setJacketPictureImage(const std::shared_ptr<Platform::Image>& image)
{
    if (_outputState)
        _outputState->setJacketPictureImage(image ? DVDThumbnailImages::toQImage(*image) : QImage());
}

void SimulatorModule::setTimecodeSCR(uint64_t scr)
{
    _timecodeText->setFromSCR(scr);
}

void SimulatorModule::setTimecodeFormat(int32_t format)
{
    _timecodeText->setTimecodeFormat(format);
}

void SimulatorModule::simulatorSelectionChanged(DVDOID oid)
{
    _propertyRows.clear();
    if (!_simulator)
        return;
    if (const auto rows = _simulator->properties(oid))
        for (const SimulatorInterface::Property& row : *rows)
            _propertyRows.append({row.name, row.value});
    _infoDrawer->setPropertyRows(_propertyRows);
    refreshTrackControls(oid);
}

void SimulatorModule::simulatorTrackAngleError()
{
    VEZIShellPanels::shared().runAlert({simulatorGeneralText(QStringLiteral("Warning")),
                                        simulatorGeneralText(QStringLiteral("SimulatorIllegalAngle")),
                                        {simulatorGeneralText(QStringLiteral("OK"))}});
}

void SimulatorModule::showMissingAssetsAlertPanel()
{
    VEZIShellPanels::shared().runAlert({simulatorGeneralText(QStringLiteral("MissingAssets")),
                                        simulatorGeneralText(QStringLiteral("SimulatorMissingAsset")),
                                        {simulatorGeneralText(QStringLiteral("OK"))}});
}

void SimulatorModule::handleUserOperations(uint32_t prohibited, bool isTrack)
{
    _prohibited = prohibited;
    // In the order of the bits: the title menu's bit (10) decides the title key after title play's
    // (2); a stream pop-up that its list disabled stays disabled.
    for (int bit = 0; bit <= 22; ++bit) {
        const bool b = prohibited & (1u << bit);
        switch (bit) {
        case 2:
        case 10:
            _titleButton->setEnabled(!b);
            break;
        case 3:
            _stopButton->setEnabled(!b);
            break;
        case 4:
            _returnButton->setEnabled(!isTrack && !b);
            break;
        case 6:
            _prevButton->setEnabled(!b);
            break;
        case 7:
            _nextButton->setEnabled(!b);
            break;
        case 11:
            if (isTrack)
                _menuButton->setEnabled(!b);
            break;
        case 12:
            _subtitleMenuButton->setEnabled(!b);
            break;
        case 13:
            _audioMenuButton->setEnabled(!b);
            break;
        case 14:
            _angleMenuButton->setEnabled(!b);
            break;
        case 15:
            _chapterButton->setEnabled(!b);
            break;
        case 16:
            if (!isTrack)
                _menuButton->setEnabled(!b);
            break;
        case 17:
            _navigationButton->setState(b ? 0 : 1);
            break;
        case 19:
            _playPauseButton->setEnabled(!b);
            break;
        case 20:
            if (_audioPopUpButton->isEnabled())
                _audioPopUpButton->setEnabled(!b);
            break;
        case 21:
            if (_subtitlePopUpButton->isEnabled())
                _subtitlePopUpButton->setEnabled(!b);
            break;
        case 22:
            if (_anglePopUpButton->isEnabled())
                _anglePopUpButton->setEnabled(!b);
            break;
        default:
            break;
        }
    }
}

void SimulatorModule::setSubtitleState(bool on)
{
    _subtitleCheckBox->setChecked(on);
}

int32_t SimulatorModule::simulatorDisplayMode()
{
    if (!_outputState || !_outputState->deviceType()) {
        SimulatorModuleAssertion(__PRETTY_FUNCTION__, "_outputState");
        return 0;
    }
    return _outputState->deviceType()->displayMode();
}

// ---- Pointer ----

void SimulatorModule::mouseEntered(QWidget* view, DVDOID button)
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive || !view)
        return;
    _originalCursor = view->cursor();
    if (view->cursor().shape() != _handCursor.shape() || _handCursor.shape() == Qt::BitmapCursor)
        view->setCursor(_handCursor);
    if (_simulator)
        _simulator->buttonSelected(button);
}

void SimulatorModule::mouseExited(QWidget* view)
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive || !view)
        return;
    view->setCursor(_originalCursor ? *_originalCursor : QCursor(Qt::ArrowCursor));
}

void SimulatorModule::subviewMouseDown(QWidget* view)
{
    (void)view;
    if (_window)
        _window->setFocus(Qt::MouseFocusReason);
}

void SimulatorModule::buttonClicked(DVDOID button)
{
    if (_simulator)
        _simulator->buttonClicked(button);
}

// ---- Keys ----

bool SimulatorModule::keyDown(QKeyEvent* event)
{
    // The capital "I" opens and closes the drawer; a lower-case "i" does nothing.
    if (event->key() == Qt::Key_I) {
        if (event->text() != QLatin1String("I") && !(event->modifiers() & Qt::ShiftModifier))
            return false;
        toggleInfoDrawer(event->modifiers());
        return true;
    }
    NavigationButton::Action action;
    switch (event->key()) {
    case Qt::Key_Up:
        action = NavigationButton::kUpAction;
        break;
    case Qt::Key_Down:
        action = NavigationButton::kDownAction;
        break;
    case Qt::Key_Left:
        action = NavigationButton::kLeftAction;
        break;
    case Qt::Key_Right:
        action = NavigationButton::kRightAction;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        action = NavigationButton::kEnterAction;
        break;
    default:
        return false;
    }
    // The arrows and Return work the wheel, which shows the key pressed; a disabled wheel (button
    // selection prohibited) takes them silently.
    if (_navigationButton->state() == 1)
        _navigationButton->performAction(action);
    return true;
}

// ---- Remote control ----

QToolButton* SimulatorModule::_remoteKey(int themeIndex, const char* textKey, std::function<void()> action)
{
    auto* key = new QToolButton(_remoteBox);
    key->setObjectName(QString::fromLatin1(textKey));
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoRaise(true);
    key->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QPixmap image = KestraneTheme::image(KestraneTheme::kRemoteKeys, themeIndex);
    key->setIcon(QIcon(image));
    key->setIconSize(image.isNull() ? QSize(36, 24) : image.size());
    key->setText(simulatorText(QString::fromLatin1(textKey)));
    QFont font = key->font();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.75));
    // A small regular face comes out grey on the dark body; the heavier one reads as white.
    font.setWeight(QFont::DemiBold);
    key->setFont(font);
    simulatorLightText(key);
    QObject::connect(key, &QToolButton::clicked, _window, std::move(action));
    return key;
}

void SimulatorModule::_buildRemote()
{
    auto* box = new SimulatorRemoteBox(this, _window);
    box->setObjectName(QStringLiteral("remoteBox"));
    _remoteBox = box;
    _timecodeText = new DVDTimecodeTextField(_remoteBox);
    _timecodeText->setReadOnly(true);
    _timecodeText->setFocusPolicy(Qt::NoFocus);
    _timecodeText->setAlignment(Qt::AlignCenter);
    _timecodeText->timecodeFormatter()->setDisplaysFrame(false);
    _timecodeText->setFromSCR(0);
    _timecodeText->setGeometry(14, 8, kSimulatorRemoteBoxWidth - 28, 22);

    // Three rows of three keys.
    const struct {
        int themeIndex;
        const char* text;
        void (SimulatorModule::*action)();
        QToolButton** outlet;
    } keys[] = {
        {2, "RemoteTitleKey", &SimulatorModule::titleAction, &_titleButton},
        {1, "RemoteMenuKey", &SimulatorModule::menuAction, &_menuButton},
        {6, "RemoteFirstPlayKey", &SimulatorModule::firstPlayAction, &_firstPlayButton},
        {4, "RemoteAudioKey", &SimulatorModule::audioAction, &_audioMenuButton},
        {5, "RemoteSubtitleKey", &SimulatorModule::subtitleAction, &_subtitleMenuButton},
        {3, "RemoteAngleKey", &SimulatorModule::angleAction, &_angleMenuButton},
        {7, "RemoteChapterKey", &SimulatorModule::chapterAction, &_chapterButton},
        {8, "RemoteReturnKey", &SimulatorModule::returnAction, &_returnButton},
        {9, "RemoteInfoKey", nullptr, &_infoButton},
    };
    for (int i = 0; i < 9; ++i) {
        const auto action = keys[i].action;
        // The info key opens the drawer (below the window with Control or Alt held).
        QToolButton* key = _remoteKey(keys[i].themeIndex, keys[i].text, [this, action] {
            if (action)
                (this->*action)();
            else
                toggleInfoDrawer(QGuiApplication::queryKeyboardModifiers());
        });
        key->setGeometry(6 + (i % 3) * 58, 36 + (i / 3) * 48, 52, 44);
        *keys[i].outlet = key;
    }

    _navigationButton = new NavigationButton(_remoteBox);
    _navigationButton->setObjectName(QStringLiteral("navigationButton"));
    _navigationButton->setGeometry((kSimulatorRemoteBoxWidth - 120) / 2, 182, 120, 120);
    _navigationButton->setTarget([this](NavigationButton::Action action) { _performWheelAction(action); });

    const struct {
        SimulatorTransportGlyph glyph;
        const char* tip;
        void (SimulatorModule::*action)();
        QToolButton** outlet;
    } transport[] = {
        {SimulatorTransportGlyph::kPrevious, "RemotePreviousKey", &SimulatorModule::previousChapterAction, &_prevButton},
        {SimulatorTransportGlyph::kPlay, "RemotePlayPauseKey", &SimulatorModule::togglePlay, nullptr},
        {SimulatorTransportGlyph::kStop, "RemoteStopKey", &SimulatorModule::stopAction, &_stopButton},
        {SimulatorTransportGlyph::kNext, "RemoteNextKey", &SimulatorModule::nextChapterAction, &_nextButton},
    };
    for (int i = 0; i < 4; ++i) {
        QToolButton* key = nullptr;
        if (transport[i].outlet) {
            key = new QToolButton(_remoteBox);
            key->setAutoRaise(true);
            key->setIcon(simulatorTransportIcon(transport[i].glyph));
            *transport[i].outlet = key;
        } else {
            _playPauseButton = new SimulatorPlayPauseButton(_remoteBox);
            key = _playPauseButton;
        }
        key->setObjectName(QString::fromLatin1(transport[i].tip));
        key->setToolTip(simulatorText(QString::fromLatin1(transport[i].tip)));
        key->setFocusPolicy(Qt::NoFocus);
        key->setIconSize(QSize(36, 24));
        key->setGeometry(6 + i * 43, 306, 40, 28);
        const auto action = transport[i].action;
        QObject::connect(key, &QToolButton::clicked, _window, [this, action] { (this->*action)(); });
    }

    // The stream pop-ups, each with its picture, and the subtitle switch.
    const struct {
        int tag;
        const char* tip;
        void (SimulatorModule::*action)();
        QComboBox** outlet;
    } streams[] = {
        {kSimulatorAngleTag, "RemoteAngleStream", &SimulatorModule::angleStreamSelected, &_anglePopUpButton},
        {kSimulatorAudioTag, "RemoteAudioStream", &SimulatorModule::audioStreamSelected, &_audioPopUpButton},
        {kSimulatorSubtitleTag, "RemoteSubtitleStream", &SimulatorModule::subtitleStreamSelected, &_subtitlePopUpButton},
    };
    for (int i = 0; i < 3; ++i) {
        auto* popup = new QComboBox(_remoteBox);
        popup->setObjectName(QString::fromLatin1(streams[i].tip));
        popup->setToolTip(simulatorText(QString::fromLatin1(streams[i].tip)));
        popup->setFocusPolicy(Qt::NoFocus);
        popup->setProperty("tag", streams[i].tag);
        popup->setGeometry(36, 342 + i * 27, 66, 24);
        popup->setEnabled(false);
        const auto action = streams[i].action;
        QObject::connect(popup, QOverload<int>::of(&QComboBox::activated), _window, [this, action] { (this->*action)(); });
        auto* label = new LabelImage(popup, _remoteBox);
        label->setImageProvider([this](const LabelImage* l) { return imageForLabel(l); });
        label->setGeometry(10, 345 + i * 27, 20, 18);
        *streams[i].outlet = popup;
    }
    _subtitleCheckBox = new QCheckBox(simulatorText(QStringLiteral("RemoteSubtitleSwitch")), _remoteBox);
    _subtitleCheckBox->setObjectName(QStringLiteral("subtitleCheckBox"));
    simulatorLightText(_subtitleCheckBox);
    _subtitleCheckBox->setFocusPolicy(Qt::NoFocus);
    _subtitleCheckBox->setGeometry(106, 342 + 2 * 27, 70, 24);
    _subtitleCheckBox->setEnabled(false);
    QObject::connect(_subtitleCheckBox, &QCheckBox::clicked, _window, [this] { toggleSubtitling(); });

    _resolutionPopUpButton = new QComboBox(_remoteBox);
    _resolutionPopUpButton->setObjectName(QStringLiteral("resolution"));
    _resolutionPopUpButton->setToolTip(simulatorText(QStringLiteral("ResolutionLabel")));
    _resolutionPopUpButton->setFocusPolicy(Qt::NoFocus);
    _resolutionPopUpButton->setGeometry(10, 426, kSimulatorRemoteBoxWidth - 20, 24);
    _displayModePopUpButton = new QComboBox(_remoteBox);
    _displayModePopUpButton->setObjectName(QStringLiteral("displayMode"));
    _displayModePopUpButton->setToolTip(simulatorText(QStringLiteral("DisplayModeLabel")));
    _displayModePopUpButton->setFocusPolicy(Qt::NoFocus);
    _displayModePopUpButton->setGeometry(10, 453, kSimulatorRemoteBoxWidth - 20, 24);
    for (const auto& [key, mode] : {std::pair{"DisplayMode4x3PanScan", 0}, std::pair{"DisplayMode4x3Letterbox", 1},
                                    std::pair{"DisplayMode16x9", 2}})
        _displayModePopUpButton->addItem(simulatorText(QString::fromLatin1(key)), mode);
}

QPixmap SimulatorModule::imageForLabel(const LabelImage* label) const
{
    // Only the tag's low four bits choose the picture.
    const uint32_t tag = uint32_t(int32_t(int8_t(label ? label->labeledTag() : 0)));
    return KestraneTheme::image(KestraneTheme::kRemoteLabel + (tag << 28), 0);
}

void SimulatorModule::_performWheelAction(int action)
{
    switch (NavigationButton::Action(action)) {
    case NavigationButton::kLeftAction:
        leftAction();
        break;
    case NavigationButton::kUpAction:
        upAction();
        break;
    case NavigationButton::kRightAction:
        rightAction();
        break;
    case NavigationButton::kDownAction:
        downAction();
        break;
    case NavigationButton::kEnterAction:
        enterAction();
        break;
    }
}

#define SIMULATOR_MODULE_ACTION(name)  \
    void SimulatorModule::name()       \
    {                                  \
        if (_simulator)                \
            _simulator->name();        \
    }
SIMULATOR_MODULE_ACTION(angleAction)
SIMULATOR_MODULE_ACTION(chapterAction)
SIMULATOR_MODULE_ACTION(downAction)
SIMULATOR_MODULE_ACTION(enterAction)
SIMULATOR_MODULE_ACTION(firstPlayAction)
SIMULATOR_MODULE_ACTION(leftAction)
SIMULATOR_MODULE_ACTION(menuAction)
SIMULATOR_MODULE_ACTION(nextChapterAction)
SIMULATOR_MODULE_ACTION(previousChapterAction)
SIMULATOR_MODULE_ACTION(returnAction)
SIMULATOR_MODULE_ACTION(rightAction)
SIMULATOR_MODULE_ACTION(stopAction)
SIMULATOR_MODULE_ACTION(subtitleAction)
SIMULATOR_MODULE_ACTION(titleAction)
SIMULATOR_MODULE_ACTION(trackEndAction)
SIMULATOR_MODULE_ACTION(trackStartAction)
SIMULATOR_MODULE_ACTION(upAction)
#undef SIMULATOR_MODULE_ACTION

void SimulatorModule::audioAction()
{
    if (!_simulator)
        return;
    _simulator->audioAction();
    // The key may have stepped the title's audio stream: the stream pop-up shows the one playing.
    const int index = _audioPopUpButton->findData(_simulator->audioStreamIndex());
    if (index >= 0 && index != _audioPopUpButton->currentIndex())
        _audioPopUpButton->setCurrentIndex(index);
}

void SimulatorModule::togglePlay()
{
    _playPauseButton->toggleGlyph();
    if (_simulator)
        _simulator->playPauseAction();
}

void SimulatorModule::angleStreamSelected()
{
    if (_simulator && _anglePopUpButton->currentIndex() >= 0)
        _simulator->setVideoStreamIndex(_anglePopUpButton->currentData().toInt());
}

void SimulatorModule::audioStreamSelected()
{
    if (_simulator && _audioPopUpButton->currentIndex() >= 0)
        _simulator->setAudioStreamIndex(_audioPopUpButton->currentData().toInt());
}

void SimulatorModule::subtitleStreamSelected()
{
    if (_simulator && _subtitlePopUpButton->currentIndex() >= 0)
        _simulator->setSubtitleStreamIndex(_subtitlePopUpButton->currentData().toInt());
}

void SimulatorModule::toggleSubtitling()
{
    if (_simulator)
        _simulator->setSubtitlingEnabled(!_simulator->isSubtitlingEnabled());
}

void SimulatorModule::_enableStreamControls(bool enabled)
{
    for (QWidget* control : {static_cast<QWidget*>(_anglePopUpButton), static_cast<QWidget*>(_audioPopUpButton),
                             static_cast<QWidget*>(_subtitlePopUpButton), static_cast<QWidget*>(_subtitleCheckBox)})
        control->setEnabled(enabled);
}

void SimulatorModule::_populateStreamPopUp(QComboBox* popup, const QList<QPair<int32_t, bool>>& entries, int32_t index)
{
    popup->clear();
    auto* model = qobject_cast<QStandardItemModel*>(popup->model());
    for (const auto& [stream, enabled] : entries) {
        popup->addItem(QString::number(stream + 1), stream);
        // The entry's own enabled flag stays in force.
        if (model)
            if (QStandardItem* item = model->item(popup->count() - 1))
                item->setEnabled(enabled);
    }
    if (index != -1 && index < entries.size()) {
        popup->setCurrentIndex(index);
        popup->setEnabled(true);
    } else {
        popup->setEnabled(false);
    }
}

void SimulatorModule::refreshTrackControls(DVDOID oid)
{
    if (!oid || oid == ~DVDOID(0) || !_project || !_simulator)
        return;
    MethodsFromInterfaceLayer ui(*_project);
    DVDOID owner = 0;
    const int32_t classID = ui.getClassID(oid);
    if (classID == eDVDMarker_CLASSID)
        owner = ui.getParentIDOfType(oid, eDVDTrack_CLASSID);
    else if (classID == eDVDStoryEntry_CLASSID)
        owner = ui.getParentIDOfType(oid, eDVDStory_CLASSID);
    else {
        _enableStreamControls(false);
        return;
    }
    const auto entries = [](const std::optional<QList<SimulatorInterface::StreamProperty>>& list) {
        QList<QPair<int32_t, bool>> out;
        if (list)
            for (const SimulatorInterface::StreamProperty& entry : *list)
                out.append({entry.index, entry.enabled});
        return out;
    };
    _populateStreamPopUp(_anglePopUpButton, entries(_simulator->videoStreamArray(owner)), _simulator->videoStreamIndex());
    _populateStreamPopUp(_audioPopUpButton, entries(_simulator->audioStreamArray(owner)), _simulator->audioStreamIndex());
    _populateStreamPopUp(_subtitlePopUpButton, entries(_simulator->subtitleStreamArray(owner)),
                         _simulator->subtitleStreamIndex());
    if (owner && !_simulator->isTrackAngleValid())
        _anglePopUpButton->setEnabled(false);
    _subtitleCheckBox->setEnabled(_subtitlePopUpButton->isEnabled());
    if (_subtitleCheckBox->isEnabled())
        _subtitleCheckBox->setChecked(_simulator->isSubtitlingEnabled());
}

// ---- Info drawer ----

bool SimulatorModule::isInfoDrawerOpen() const
{
    return _infoDrawer && !_infoDrawer->isHidden();
}

void SimulatorModule::toggleHex()
{
    _infoDrawer->setDisplayValuesInHex(_infoDrawer->hexCheckBox()->isChecked());
    _registersInHex = _infoDrawer->displayValuesInHex();
}

void SimulatorModule::toggleInfoDrawer(Qt::KeyboardModifiers modifiers)
{
    if (isInfoDrawerOpen()) {
        _window->setFocus(Qt::OtherFocusReason);
        _infoDrawer->hide();
        _layoutWindow();
        _recordInfoDrawerConfiguration();
        return;
    }
    int screenWidth = _screenWidthForTesting;
    if (!screenWidth)
        if (QScreen* screen = _window->screen())
            screenWidth = screen->availableGeometry().width();
    const int edge = SimulatorDrawer::edgeForOpening(modifiers, _window->width(), screenWidth,
                                                     SimulatorDrawer::kMinimumVerticalWidth);
    const QVariantMap stored = simulatorClassConfiguration().value(kSimulatorInfoDrawerKey).toMap();
    _infoDrawer->setEdge(edge, stored.value(SimulatorDrawer::edgeName(edge)).toMap());
    _infoDrawer->show();
    _layoutWindow();
}

void SimulatorModule::_recordInfoDrawerConfiguration()
{
    QVariantMap& dictionary = simulatorClassConfiguration();
    QVariantMap drawer = dictionary.value(kSimulatorInfoDrawerKey).toMap();
    drawer.insert(kSimulatorDrawerStateKey, isInfoDrawerOpen() ? kSimulatorDrawerOpen : kSimulatorDrawerClosed);
    drawer.insert(SimulatorDrawer::edgeName(_infoDrawer->edge()), _infoDrawer->edgeDictionary());
    dictionary.insert(kSimulatorInfoDrawerKey, drawer);
}

void SimulatorModule::_layoutWindow()
{
    const QSize base = _baseContentSize;
    if (!isInfoDrawerOpen()) {
        _window->setFixedSize(base);
        return;
    }
    // The drawer lies inside the window, beside or below the rest; the window grows by its size and
    // can be resized in that direction only.
    const int content = _infoDrawer->contentSize();
    const QSize drawerMinimum = _infoDrawer->minimumSizeHint();
    if (_infoDrawer->isSideBySide()) {
        _window->setMinimumSize(base.width(), base.height() + drawerMinimum.height());
        _window->setMaximumSize(base.width(), QWIDGETSIZE_MAX);
        _window->resize(base.width(), base.height() + content);
        _infoDrawer->setGeometry(0, base.height(), base.width(), content);
    } else {
        _window->setMinimumSize(base.width() + drawerMinimum.width(), base.height());
        _window->setMaximumSize(QWIDGETSIZE_MAX, base.height());
        _window->resize(base.width() + content, base.height());
        _infoDrawer->setGeometry(base.width(), 0, content, base.height());
    }
}

QSize SimulatorModule::drawerWindowAdjustedMinSize(const QSize& size) const
{
    if (!_infoDrawer || !_infoDrawer->isSideBySide())
        return size;
    return QSize(size.width(), kSimulatorBottomDrawerMinimumHeight);
}

int SimulatorModule::registerTableWillResizeColumn(int) const
{
    // The register names take a change of the table's width; the values keep theirs.
    return 0;
}

void SimulatorModule::windowDidResize()
{
    if (!isInfoDrawerOpen() || _baseContentSize.isEmpty())
        return;
    const QSize base = _baseContentSize;
    if (_infoDrawer->isSideBySide()) {
        _infoDrawer->setContentSize(_window->height() - base.height());
        _infoDrawer->setGeometry(0, base.height(), base.width(), _infoDrawer->contentSize());
    } else {
        _infoDrawer->setContentSize(_window->width() - base.width());
        _infoDrawer->setGeometry(base.width(), 0, _infoDrawer->contentSize(), base.height());
    }
}

void SimulatorModule::windowDidBecomeKey()
{
    if (!_isFirstWindowDidBecomeKey)
        return;
    _isFirstWindowDidBecomeKey = false;
    const QVariantMap drawer = simulatorClassConfiguration().value(kSimulatorInfoDrawerKey).toMap();
    if (drawer.value(kSimulatorDrawerStateKey).toString() == kSimulatorDrawerOpen)
        QTimer::singleShot(750, _window, [this] {
            if (!isInfoDrawerOpen())
                toggleInfoDrawer();
        });
}
