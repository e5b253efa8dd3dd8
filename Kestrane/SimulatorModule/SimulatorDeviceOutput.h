// The output of an external device: a frameless window covering the device's screen (the screen
// whose name is the device's name; the last screen when none has it), holding the video and menu
// views the simulated player plays into while the simulator window shows only its stop picture.
// Made and destroyed by the simulation (SimulatorInterface). Main thread only.
#pragma once

#include "Simulator/SimulatorViews.h"

#include <QWidget>
#include <memory>

class QScreen;
class SimulatorDisplay;
class SimulatorMenuView;
class SimulatorStopStateView;
class VEZIProject;
class VEZISimulatorVideoView;

class SimulatorDeviceOutput : public QWidget, public SimulatorDeviceCanvas {
public:
    SimulatorDeviceOutput(std::shared_ptr<SimulatorDisplay> device, VEZIProject* project);
    ~SimulatorDeviceOutput() override;

    VEZISimulatorVideoView* videoView() const { return m_videoView; }
    SimulatorMenuView* menuView() const { return m_menuView; }
    SimulatorStopStateView* stopView() const { return m_stopView; }
    // The video view in front, or the menu view.
    void showVideoView(bool video);
    // The stop picture in front of both (black without one).
    void writeFrameBuffer(const QImage& image) override;
    bool showsStopPicture() const;
    // The device's screen.
    static QScreen* screenForDevice(const QString& deviceName);

private:
    std::shared_ptr<SimulatorDisplay> m_device;
    class QStackedLayout* m_layout = nullptr;
    VEZISimulatorVideoView* m_videoView = nullptr;
    SimulatorMenuView* m_menuView = nullptr;
    SimulatorStopStateView* m_stopView = nullptr;
};
