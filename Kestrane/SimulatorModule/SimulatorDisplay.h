// What the simulated output is and how the simulator window shows it.
//
// A display describes the output: its picture size in pixels, its display mode (0 and 1 a 4:3
// frame, 2 and above a 16:9 frame) and, for an external device, the device's name. Displays are
// made from the resolution strings of the preferences:
//
//   auto display = SimulatorDisplay::createSimulatorDisplayWithString("SimulatorResolution_SD", 2);
//   display->width();   // 853
//
// An output state pairs a display with the way the window's video area switches between the stop
// picture, the playing video and the playing menu, and makes the simulation (SimulatorInterface)
// that suits the output: the window's own views, or an external device on which the window shows
// only its stop picture. Main thread only.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

class QWidget;
class SimulatorInterface;
class SimulatorMenuView;
class SimulatorModule;
class SimulatorStopStateView;
class DVDProject;
class VEZISimulatorVideoView;
class CSimulatorEngineDelegate;

// ---- Displays ----

class SimulatorDisplay {
public:
    SimulatorDisplay() = default;
    virtual ~SimulatorDisplay() = default;

    // "SimulatorResolution_SD", "SimulatorResolution_HD_720", "SimulatorResolution_HD_1080"; any
    // other string names an external device.
    static std::shared_ptr<SimulatorDisplay> createSimulatorDisplayWithString(const QString& string, int32_t displayMode);

    int32_t displayMode() const { return _displayMode; }
    void setDisplayMode(int32_t mode) { _displayMode = mode; }
    virtual uint32_t width() const { return 640; }
    virtual uint32_t height() const { return 480; }
    // None but for an external device.
    virtual QString getName() const { return QString(); }
    virtual bool isExternalDevice() const { return false; }

private:
    int32_t _displayMode = 0;
};

class SimulatorDisplay480i_4x3 : public SimulatorDisplay {};

class SimulatorDisplay480i_16x9 : public SimulatorDisplay {
public:
    // 853, not 854.
    uint32_t width() const override { return 853; }
};

class SimulatorDisplay720p_16x9 : public SimulatorDisplay {
public:
    uint32_t width() const override { return 1280; }
    uint32_t height() const override { return 720; }
};

class SimulatorDisplay1080i_4x3 : public SimulatorDisplay {
public:
    uint32_t width() const override { return 1440; }
    uint32_t height() const override { return 1080; }
};

class SimulatorDisplay1080i_16x9 : public SimulatorDisplay {
public:
    uint32_t width() const override { return 1920; }
    uint32_t height() const override { return 1080; }
};

class SimulatorExternalDevice : public SimulatorDisplay {
public:
    explicit SimulatorExternalDevice(QString deviceName) : mName(std::move(deviceName)) {}
    QString getName() const override { return mName; }
    bool isExternalDevice() const override { return true; }

private:
    QString mName;
};

// ---- View switchers ----

// Puts the wanted view in place of the current one inside the parent (the window's bevel).
class SimulatorViewSwitcher {
public:
    virtual ~SimulatorViewSwitcher() = default;
    virtual void switchFrom(QWidget** current, QWidget* wanted, QWidget* parent, SimulatorModule* module)
    {
        (void)current, (void)wanted, (void)parent, (void)module;
    }

protected:
    // Hides the current view and shows the wanted one; the views stay children of the parent all
    // along (an OpenGL view is never moved to another parent while a renderer may hold its context).
    static void replace(QWidget** current, QWidget* wanted, SimulatorModule* module);
};

class SimulatorDisplayViewSwitcher : public SimulatorViewSwitcher {
public:
    void switchFrom(QWidget** current, QWidget* wanted, QWidget* parent, SimulatorModule* module) override;
};

// While the output goes to an external device the window shows only the stop view.
class SimulatorDeviceViewSwitcher : public SimulatorViewSwitcher {
public:
    SimulatorDeviceViewSwitcher(SimulatorStopStateView* stopView, const QImage& image);
    void switchFrom(QWidget** current, QWidget* wanted, QWidget* parent, SimulatorModule* module) override;

private:
    SimulatorStopStateView* _stopView = nullptr;
    QImage _placeholderImage;
};

// ---- Output states ----

class SimulatorOutputState {
public:
    virtual ~SimulatorOutputState() = default;

    std::shared_ptr<SimulatorDisplay> deviceType() const { return mDevice; }
    void setDeviceType(std::shared_ptr<SimulatorDisplay> device) { mDevice = std::move(device); }
    virtual std::unique_ptr<SimulatorInterface> createSimulatorWith(const std::shared_ptr<DVDProject>& project,
                                                                    VEZISimulatorVideoView* videoView,
                                                                    SimulatorMenuView* menuView,
                                                                    CSimulatorEngineDelegate* delegate);
    virtual void switchFrom(QWidget** current, QWidget* wanted, QWidget* parent, SimulatorModule* module);
    virtual void setJacketPictureImage(const QImage& image) { mJacketPictureImage = image; }
    QImage jacketPictureImage() const { return mJacketPictureImage; }

protected:
    std::shared_ptr<SimulatorDisplay> mDevice;
    std::unique_ptr<SimulatorViewSwitcher> mViewSwitcher;
    QImage mJacketPictureImage;
};

class SimulatorDisplayOutputState : public SimulatorOutputState {
public:
    SimulatorDisplayOutputState(std::shared_ptr<SimulatorDisplay> device, SimulatorStopStateView* stopView);
    // Kept, and shown by the stop view.
    void setJacketPictureImage(const QImage& image) override;

private:
    SimulatorStopStateView* mStopView = nullptr;
};

class SimulatorDeviceOutputState : public SimulatorOutputState {
public:
    SimulatorDeviceOutputState(std::shared_ptr<SimulatorDisplay> device, SimulatorStopStateView* stopView,
                               const QImage& stopImage);
    std::unique_ptr<SimulatorInterface> createSimulatorWith(const std::shared_ptr<DVDProject>& project,
                                                            VEZISimulatorVideoView* videoView,
                                                            SimulatorMenuView* menuView,
                                                            CSimulatorEngineDelegate* delegate) override;
};
