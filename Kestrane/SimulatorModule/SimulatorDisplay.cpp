#include "SimulatorModule/SimulatorDisplay.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "SimulatorModule/SimulatorInterface.h"
#include "SimulatorModule/SimulatorModule.h"
#include "SimulatorModule/SimulatorStopStateView.h"

#include <QWidget>

namespace {

void SimulatorDisplayAssertion(const char* function, const char* text)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, function, __FILE__, 0, QStringLiteral("Assertion failed: %s"), text);
}

} // namespace

// ---- Displays ----

std::shared_ptr<SimulatorDisplay> SimulatorDisplay::createSimulatorDisplayWithString(const QString& string,
                                                                                     int32_t displayMode)
{
    std::shared_ptr<SimulatorDisplay> display;
    const bool fourByThree = uint32_t(displayMode) <= 1;
    if (string == QLatin1String("SimulatorResolution_SD")) {
        display = fourByThree ? std::shared_ptr<SimulatorDisplay>(std::make_shared<SimulatorDisplay480i_4x3>())
                              : std::make_shared<SimulatorDisplay480i_16x9>();
    } else if (string == QLatin1String("SimulatorResolution_HD_720")) {
        display = std::make_shared<SimulatorDisplay720p_16x9>();
        displayMode = 2;
    } else if (string == QLatin1String("SimulatorResolution_HD_1080")) {
        display = fourByThree ? std::shared_ptr<SimulatorDisplay>(std::make_shared<SimulatorDisplay1080i_4x3>())
                              : std::make_shared<SimulatorDisplay1080i_16x9>();
    } else {
        display = std::make_shared<SimulatorExternalDevice>(string);
    }
    display->setDisplayMode(displayMode);
    return display;
}

// ---- View switchers ----

void SimulatorViewSwitcher::replace(QWidget** current, QWidget* wanted, SimulatorModule* module)
{
    if (module)
        module->fillBackingStore();
    QWidget* previous = *current;
    if (wanted)
        wanted->show();
    if (previous && previous != wanted)
        previous->hide();
    *current = wanted;
    if (wanted)
        wanted->update();
}

void SimulatorDisplayViewSwitcher::switchFrom(QWidget** current, QWidget* wanted, QWidget* parent,
                                              SimulatorModule* module)
{
    (void)parent;
    if (!current || *current == wanted)
        return;
    replace(current, wanted, module);
}

SimulatorDeviceViewSwitcher::SimulatorDeviceViewSwitcher(SimulatorStopStateView* stopView, const QImage& image)
    : _stopView(stopView), _placeholderImage(image)
{
    if (_stopView && !image.isNull())
        _stopView->setStopImage(image);
}

void SimulatorDeviceViewSwitcher::switchFrom(QWidget** current, QWidget* wanted, QWidget* parent,
                                             SimulatorModule* module)
{
    (void)wanted;
    (void)parent;
    if (!current || !_stopView || *current == _stopView)
        return;
    replace(current, _stopView, module);
}

// ---- Output states ----

std::unique_ptr<SimulatorInterface> SimulatorOutputState::createSimulatorWith(const std::shared_ptr<DVDProject>& project,
                                                                              VEZISimulatorVideoView* videoView,
                                                                              SimulatorMenuView* menuView,
                                                                              CSimulatorEngineDelegate* delegate)
{
    if (!mDevice)
        SimulatorDisplayAssertion(__PRETTY_FUNCTION__, "mDevice");
    return std::make_unique<SimulatorInterface>(project, videoView, menuView, delegate);
}

void SimulatorOutputState::switchFrom(QWidget** current, QWidget* wanted, QWidget* parent, SimulatorModule* module)
{
    if (mViewSwitcher)
        mViewSwitcher->switchFrom(current, wanted, parent, module);
}

SimulatorDisplayOutputState::SimulatorDisplayOutputState(std::shared_ptr<SimulatorDisplay> device,
                                                         SimulatorStopStateView* stopView)
    : mStopView(stopView)
{
    if (!device)
        SimulatorDisplayAssertion(__PRETTY_FUNCTION__, "device");
    if (!stopView)
        SimulatorDisplayAssertion(__PRETTY_FUNCTION__, "stopView");
    mDevice = std::move(device);
    mViewSwitcher = std::make_unique<SimulatorDisplayViewSwitcher>();
}

void SimulatorDisplayOutputState::setJacketPictureImage(const QImage& image)
{
    SimulatorOutputState::setJacketPictureImage(image);
    if (mStopView)
        mStopView->setStopImage(image);
}

SimulatorDeviceOutputState::SimulatorDeviceOutputState(std::shared_ptr<SimulatorDisplay> device,
                                                       SimulatorStopStateView* stopView, const QImage& stopImage)
{
    if (!device)
        SimulatorDisplayAssertion(__PRETTY_FUNCTION__, "device");
    if (!stopView)
        SimulatorDisplayAssertion(__PRETTY_FUNCTION__, "stopView");
    mDevice = std::move(device);
    mViewSwitcher = std::make_unique<SimulatorDeviceViewSwitcher>(stopView, stopImage);
}

std::unique_ptr<SimulatorInterface> SimulatorDeviceOutputState::createSimulatorWith(const std::shared_ptr<DVDProject>& project,
                                                                                    VEZISimulatorVideoView* videoView,
                                                                                    SimulatorMenuView* menuView,
                                                                                    CSimulatorEngineDelegate* delegate)
{
    if (!mDevice)
        SimulatorDisplayAssertion(__PRETTY_FUNCTION__, "mDevice");
    return std::make_unique<SimulatorInterface>(mDevice, project, videoView, menuView, delegate);
}
