#include "SimulatorModule/SimulatorModule.h"

#include "Commands/VEZIDocumentCommands.h"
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
#include "SimulatorModule/SimulatorInterface.h"
#include "SimulatorModule/SimulatorOutputViews.h"
#include "Utilities/KestraneTheme.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellComponents.h"
#include "VEZIShellPanels.h"

#include <QComboBox>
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
const QString kSimulatorCanQuitKey = QStringLiteral("SimulatorModule.canQuit");
const QString kSimulatorSPRMKey = QStringLiteral("isSystemParameterRegisterDisplayEnabled");
const QString kSimulatorGPRMKey = QStringLiteral("isGeneralPurposeRegisterDisplayEnabled");
const QString kSimulatorHexKey = QStringLiteral("registerValuesInHex");
const QString kSimulatorFrameKey = QStringLiteral("WindowFrame");

SimulatorModule* gSimulatorRunningModule = nullptr;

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

// ---- Entry ----

bool SimulatorModule::simulateItemWithOID(DVDOID oid, VEZIProjectDocument* document)
{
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
    _buildWindow();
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
    if (QScreen* screen = _window->screen()) {
        QRect frame = _window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        _window->move(frame.topLeft());
    }
}

SimulatorModule::~SimulatorModule()
{
    _teardown();
    if (_videoView)
        _videoView->VEZIPreviewView::setOID(DVDOID(0));
    _outputState.reset();
    delete _window;
}

void SimulatorModule::_buildWindow()
{
    _window = new SimulatorWindow(this);
    _window->setWindowTitle(simulatorText(QStringLiteral("windowTitle")));

    _remoteBox = new QWidget(_window);
    _remoteBox->setObjectName(QStringLiteral("remoteBox"));
    auto* column = new QVBoxLayout(_remoteBox);
    column->setContentsMargins(0, 0, 0, 0);
    _timecodeText = new DVDTimecodeTextField(_remoteBox);
    _timecodeText->setReadOnly(true);
    _timecodeText->setFocusPolicy(Qt::NoFocus);
    _timecodeText->timecodeFormatter()->setDisplaysFrame(false);
    _timecodeText->setFromSCR(0);
    column->addWidget(_timecodeText);
    column->addWidget(new QLabel(simulatorText(QStringLiteral("ResolutionLabel")), _remoteBox));
    _resolutionPopUpButton = new QComboBox(_remoteBox);
    _resolutionPopUpButton->setObjectName(QStringLiteral("resolution"));
    _resolutionPopUpButton->setFocusPolicy(Qt::NoFocus);
    column->addWidget(_resolutionPopUpButton);
    column->addWidget(new QLabel(simulatorText(QStringLiteral("DisplayModeLabel")), _remoteBox));
    _displayModePopUpButton = new QComboBox(_remoteBox);
    _displayModePopUpButton->setObjectName(QStringLiteral("displayMode"));
    _displayModePopUpButton->setFocusPolicy(Qt::NoFocus);
    for (const auto& [key, mode] : {std::pair{"DisplayMode4x3PanScan", 0}, std::pair{"DisplayMode4x3Letterbox", 1},
                                    std::pair{"DisplayMode16x9", 2}})
        _displayModePopUpButton->addItem(simulatorText(QString::fromLatin1(key)), mode);
    column->addWidget(_displayModePopUpButton);
    column->addStretch(1);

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
    // preferences.
    const VEZIUserPreferences prefs;
    const QString resolution = prefs.getDefaultSimulationResolution();
    VEZIPreferencesHelper::populateSimulatorResolutionPopup(_resolutionPopUpButton, resolution);
    _displayModeForPopup = prefs.getSimulatorDisplayMode();
    _selectDisplayModeItem(_displayModeForPopup);
    _displayModePopUpButton->setEnabled(resolution != QLatin1String("SimulatorResolution_HD_720"));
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
                                                                     prefs.getSimulatorDisplayMode());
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
    _window->setFixedSize(kSimulatorRemoteBoxWidth + 8 + 8 + bevel.width() + 8 + 1, bevel.height() + 8 + 8);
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
        if (!screens.isEmpty() && _window->screen() != screens.first()) {
            QRect frame = _window->frameGeometry();
            frame.moveCenter(screens.first()->availableGeometry().center());
            _window->move(frame.topLeft());
        }
    }
    _window->show();
    _window->activateWindow();
    _window->setFocus(Qt::OtherFocusReason);
    _propertyRows.clear();
    QString title = simulatorGeneralText(QStringLiteral("Simulating Project %1$@ string"));
    title.replace(QLatin1String("%1$@"), _document ? _document->displayName() : QString());
    Platform::NotificationCenter::defaultCenter().postNotification(
        VEZISimulateWillBeginNotification, this,
        {{QStringLiteral("OutputModule"), QVariant::fromValue<void*>(this)},
         {VEZIOutputTextKey, title},
         {VEZIOutputTextNeedsNewlineKey, true}});
    _simulator->startSimulation(_startObjectID);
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
        _simulator->stopAction();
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
    _playGlyph = true;
    _playPauseEnabled = false;
}

void SimulatorModule::simulatorDidStartVideoPlayback()
{
    _playGlyph = false;
}

void SimulatorModule::simulatorDidPause()
{
    _playGlyph = true;
}

void SimulatorModule::simulatorDidStop(bool simulationStopped)
{
    if (simulationStopped)
        _showStopView();
    _playPauseEnabled = true;
    _playGlyph = true;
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
    (void)isTrack;
    _prohibited = prohibited;
}

void SimulatorModule::setSubtitleState(bool on)
{
    (void)on;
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
    if (!_simulator || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // The arrows and Return work the navigation wheel, which button selection's prohibition disables.
    const bool wheelEnabled = !(_prohibited & (1u << 17));
    switch (event->key()) {
    case Qt::Key_Up:
        if (wheelEnabled)
            _simulator->upAction();
        return true;
    case Qt::Key_Down:
        if (wheelEnabled)
            _simulator->downAction();
        return true;
    case Qt::Key_Left:
        if (wheelEnabled)
            _simulator->leftAction();
        return true;
    case Qt::Key_Right:
        if (wheelEnabled)
            _simulator->rightAction();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (wheelEnabled)
            _simulator->enterAction();
        return true;
    default:
        return false;
    }
}
