// SimulatorInterface: stands between the simulator window and the simulated player. It owns one
// CSimulatorEngine, ticks it every 0.03 s on a QTimer (which keeps firing inside the window's modal
// loop), turns the window's remote-control actions, button hits and stream choices into engine
// operations, and answers the window's questions about a title's streams and about the navigation
// properties of the object that plays. The engine talks back to the delegate given here (the
// window), not to the interface.
//
//   SimulatorInterface simulation(project, videoView, menuView, &window);
//   simulation.startSimulation(0);      // from the disc's first-play action
//   simulation.enterAction();
//   simulation.stopSimulation();        // later ticks, actions and stream setters do nothing
//
// With an external device the engine plays into the views of a full-screen window on that device's
// screen instead of the window's views. Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Simulator/SimulatorRegisterCell.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

class CSimulatorEngine;
class CSimulatorEngineDelegate;
class SimulatorClock;
class SimulatorDeviceOutput;
class SimulatorDisplay;
class SimulatorMenuView;
class SimulatorModule;
class DVDProject;
class VEZISimulatorVideoView;

class SimulatorInterface {
public:
    static constexpr int kTickMilliseconds = 30;

    // One row of the info drawer's property table: a label and a value.
    struct Property {
        QString name;
        QString value;
        bool operator==(const Property& other) const { return name == other.name && value == other.value; }
    };
    // One entry of a stream pop-up.
    struct StreamProperty {
        int32_t index = 0;
        bool enabled = true;
        bool operator==(const StreamProperty& other) const { return index == other.index && enabled == other.enabled; }
    };
    enum StreamType : int32_t { kVideoStream = 0, kAudioStream = 1, kSubtitleStream = 2 };

    // The window's views; the clock is the steady clock unless one is given.
    SimulatorInterface(std::shared_ptr<DVDProject> project, VEZISimulatorVideoView* videoView,
                       SimulatorMenuView* menuView, CSimulatorEngineDelegate* delegate,
                       std::shared_ptr<SimulatorClock> clock = nullptr);
    // An external device: the engine plays on a full-screen window of its own on the device's screen.
    SimulatorInterface(std::shared_ptr<SimulatorDisplay> device, std::shared_ptr<DVDProject> project,
                       VEZISimulatorVideoView* videoView, SimulatorMenuView* menuView,
                       CSimulatorEngineDelegate* delegate, std::shared_ptr<SimulatorClock> clock = nullptr);
    ~SimulatorInterface();
    SimulatorInterface(const SimulatorInterface&) = delete;
    SimulatorInterface& operator=(const SimulatorInterface&) = delete;

    // The clock of simulations made without one (null: the steady clock). Tests that drive the
    // window move their own clock.
    static void setDefaultClock(std::shared_ptr<SimulatorClock> clock);

    // ---- Lifetime ----
    // Starts the tick, then the engine at the object (0: the disc's first-play action).
    void startSimulation(DVDOID oid);
    // Stops the tick and destroys the engine.
    void stopSimulation();
    void setController(SimulatorModule* controller) { _controller = controller; }
    SimulatorModule* controller() const { return _controller; }
    CSimulatorEngineDelegate* delegate() const;
    void setDelegate(CSimulatorEngineDelegate* delegate);
    const SimulatorRegisterRows& registers() const { return _registerArray; }
    CSimulatorEngine* engine() const { return _simulatorEngine.get(); }
    bool isTicking() const { return _timer.isActive(); }
    // Ticks that reached the engine.
    uint64_t tickCount() const { return _ticks; }
    // The full-screen output of an external device (none for the window's own views).
    SimulatorDeviceOutput* deviceOutput() const { return _deviceOutput.get(); }

    // ---- Remote control (each one engine operation) ----
    void angleAction();
    void audioAction();
    void chapterAction();
    void downAction();
    void enterAction();
    void firstPlayAction();
    void leftAction();
    void menuAction();
    void nextChapterAction();
    void playPauseAction();
    void previousChapterAction();
    void returnAction();
    void rightAction();
    void stopAction();
    void subtitleAction();
    void titleAction();
    void trackEndAction();
    void trackStartAction();
    void upAction();
    void onResolutionChange();

    // ---- Button hits (a missing button is reported and taken as 0) ----
    void buttonClicked(std::optional<DVDOID> button);
    void buttonSelected(std::optional<DVDOID> button);

    // ---- Streams ----
    int32_t videoStreamIndex() const;
    int32_t audioStreamIndex() const;
    int32_t subtitleStreamIndex() const;
    void setVideoStreamIndex(int32_t index);
    void setAudioStreamIndex(int32_t index);
    void setSubtitleStreamIndex(int32_t index);
    uint32_t videoStreamCount(DVDOID track) const;
    uint32_t audioStreamCount(DVDOID track) const;
    uint32_t subtitleStreamCount(DVDOID track) const;
    // None for an invalid id.
    std::optional<QList<StreamProperty>> videoStreamArray(DVDOID oid) const { return _streamArrayForType(kVideoStream, oid); }
    std::optional<QList<StreamProperty>> audioStreamArray(DVDOID oid) const { return _streamArrayForType(kAudioStream, oid); }
    std::optional<QList<StreamProperty>> subtitleStreamArray(DVDOID oid) const
    {
        return _streamArrayForType(kSubtitleStream, oid);
    }
    std::optional<QList<StreamProperty>> _streamArrayForType(int32_t type, DVDOID oid) const;
    bool isSubtitlingEnabled() const;
    void setSubtitlingEnabled(bool enabled);
    bool isTrackAngleValid() const;

    // ---- Properties ----
    // The navigation properties of the object, as rows; none for id 0 or without a project.
    std::optional<QList<Property>> properties(DVDOID oid) const;

private:
    void commonInit(std::shared_ptr<DVDProject> project, CSimulatorEngineDelegate* delegate,
                    std::shared_ptr<SimulatorClock> clock);
    void _timerFired();
    void _teardown();

    std::unique_ptr<CSimulatorEngine> _simulatorEngine;
    SimulatorModule* _controller = nullptr;
    SimulatorRegisterRows _registerArray;
    QTimer _timer;
    std::shared_ptr<DVDProject> _project;
    std::unique_ptr<SimulatorDeviceOutput> _deviceOutput;
    uint64_t _ticks = 0;
};
