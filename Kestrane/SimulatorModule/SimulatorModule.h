// SimulatorModule: the simulator window, an application-modal dialog in which the navigation of the
// open project plays as a DVD player would play it, without the disc being built. It holds a
// bevelled video area (the stop picture, the playing video or the playing menu), the timecode, the
// output resolution and display-mode pop-ups, and runs one simulation (SimulatorInterface) whose
// engine reports to it. Moving the pointer over a button selects it (hand cursor) and a click
// activates it; the arrow keys and Return work the buttons as a remote control's would.
//
//   SimulatorModule::simulateItemWithOID(discID, document);   // returns when the window is closed
//
// Where the output goes (the window itself or an external device) is the output state's business,
// chosen from the preferences when the window is configured. One configuration dictionary is kept
// for all windows (register display and the window's geometry) and stored with the workspace.
// Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Simulator/CSimulatorEngineDelegate.h"
#include "SimulatorModule/SimulatorStopStateView.h"

#include <QCursor>
#include <QDialog>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

class DVDTimecodeTextField;
class QComboBox;
class SimulatorDisplay;
class SimulatorInterface;
class SimulatorMenuView;
class SimulatorModule;
class SimulatorOutputState;
class VEZIConfigurableModule;
class VEZIProject;
class VEZIProjectDocument;
class VEZISimulatorVideoView;

// The simulator's panel: keys go to the module; "q" quits the application when the user default
// "SimulatorModule.canQuit" is set.
class SimulatorWindow : public QDialog {
public:
    explicit SimulatorWindow(SimulatorModule* module);
    SimulatorModule* module() const { return _module; }

    // Every way the dialog ends (closing, Escape) records the configuration and ends the simulation.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    SimulatorModule* _module;
};

class SimulatorModule : public CSimulatorEngineDelegate, public SimulatorTrackingDelegate {
public:
    // The modal result of a run that an alert ended before the window was shown.
    static constexpr int kModalResultAborted = -1001;
    static constexpr double kUpdateInterval = 0.03;

    // Simulates from the object (the disc: from its first-play action) in an application-modal
    // window and returns when the window is closed. False for an invalid id or no document, and when
    // no simulation started (an alert was cancelled).
    static bool simulateItemWithOID(DVDOID oid, VEZIProjectDocument* document);
    // The window being run, while one is.
    static SimulatorModule* runningModule();

    // ---- The class's configuration (for all windows) ----
    static QVariantMap configurationDictionary();
    static void setConfigurationDictionary(const QVariantMap& dictionary);
    // What the project document stores with the workspace (the class's dictionary).
    static VEZIConfigurableModule* configurationModule();

    SimulatorModule(DVDOID startObject, VEZIProjectDocument* document);
    ~SimulatorModule() override;
    SimulatorModule(const SimulatorModule&) = delete;
    SimulatorModule& operator=(const SimulatorModule&) = delete;

    // The alerts, then the modal run; its result (kModalResultAborted when an alert ended it).
    int runModalForDocument(VEZIProjectDocument* document);
    void applyConfigurationDictionary(const QVariantMap& dictionary);

    VEZIProject* project() const { return _project.get(); }
    DVDOID startObject() const { return _startObjectID; }

    // ---- Display controls ----
    void setSimulatorResolution(int popupIndex);
    void setSimulatorDisplayMode(int popupIndex);
    // Draws the last frame of the view about to be replaced into the bevel.
    void fillBackingStore();

    // ---- CSimulatorEngineDelegate ----
    void showVideoView() override;
    void showMenuView() override;
    void simulatorDidStartVideoPlayback() override;
    void simulatorWillStartMenuPlayback() override;
    void simulatorDidPause() override;
    void simulatorDidStop(bool simulationStopped) override;
    QImage jacketPictureImage() override;
    void setJacketPictureImage(const std::shared_ptr<Platform::Image>& image) override;
    void setTimecodeSCR(uint64_t scr) override;
    void setTimecodeFormat(int32_t format) override;
    void simulatorSelectionChanged(DVDOID oid) override;
    void simulatorTrackAngleError() override;
    void showMissingAssetsAlertPanel() override;
    void handleUserOperations(uint32_t prohibited, bool isTrack) override;
    void setSubtitleState(bool on) override;
    int32_t simulatorDisplayMode() override;

    // ---- SimulatorTrackingDelegate ----
    void mouseEntered(QWidget* view, DVDOID button) override;
    void mouseExited(QWidget* view) override;
    void subviewMouseDown(QWidget* view) override;
    void buttonClicked(DVDOID button) override;

    // ---- Keys ----
    // True when the key was a remote-control key.
    bool keyDown(QKeyEvent* event);
    void windowWillClose();

    // ---- The window's parts ----
    SimulatorWindow* window() const { return _window; }
    SimulatorVideoBevel* videoBevel() const { return _videoBevel; }
    VEZISimulatorVideoView* videoView() const { return _videoView; }
    SimulatorMenuView* menuView() const { return _menuView; }
    SimulatorStopStateView* stopView() const { return _stopView; }
    QWidget* menuViewBackground() const { return _menuViewBackground; }
    QWidget* videoViewBackground() const { return _videoViewBackground; }
    QWidget* currentVideoSubView() const { return _currVideoSubView; }
    QWidget* remoteBox() const { return _remoteBox; }
    QComboBox* resolutionPopUpButton() const { return _resolutionPopUpButton; }
    QComboBox* displayModePopUpButton() const { return _displayModePopUpButton; }
    DVDTimecodeTextField* timecodeText() const { return _timecodeText; }
    SimulatorInterface* simulator() const { return _simulator.get(); }
    SimulatorOutputState* outputState() const { return _outputState.get(); }
    // The rows the property table shows (the selection's navigation properties).
    QList<QPair<QString, QString>> propertyTableRows() const { return _propertyRows; }
    bool isSPRMDisplayEnabled() const { return _sprmDisplay; }
    bool isGPRMDisplayEnabled() const { return _gprmDisplay; }
    bool registerValuesInHex() const { return _registersInHex; }
    // The user operations last reported (the remote's keys follow them).
    uint32_t prohibitedUserOperations() const { return _prohibited; }
    bool isPlayGlyphShown() const { return _playGlyph; }
    Qt::CursorShape handCursorShape() const { return _handCursor.shape(); }

private:
    void _buildWindow();
    void _applyModulePreferences();
    void _configureViewsFrom(const std::shared_ptr<SimulatorDisplay>& display);
    void _createSimulator();
    void _showStopView();
    void startSimulation();
    void _recordCurrentConfiguration();
    void _teardown();
    QImage _stopImageWithLocalizedDeviceName(const QString& name) const;
    static QString _localizedDeviceNameFor(const QString& device);
    void _selectDisplayModeItem(int32_t mode);

    std::shared_ptr<VEZIProject> _project;
    QPointer<VEZIProjectDocument> _document;
    DVDOID _startObjectID = 0;

    SimulatorWindow* _window = nullptr; // ours
    QWidget* _remoteBox = nullptr;
    SimulatorVideoBevel* _videoBevel = nullptr;
    SimulatorStopStateView* _stopView = nullptr;
    SimulatorStopStateView* _menuViewBackground = nullptr;
    SimulatorStopStateView* _videoViewBackground = nullptr;
    VEZISimulatorVideoView* _videoView = nullptr;
    SimulatorMenuView* _menuView = nullptr;
    QWidget* _currVideoSubView = nullptr;
    DVDTimecodeTextField* _timecodeText = nullptr;
    QComboBox* _resolutionPopUpButton = nullptr;
    QComboBox* _displayModePopUpButton = nullptr;

    std::unique_ptr<SimulatorInterface> _simulator;
    std::unique_ptr<SimulatorOutputState> _outputState;
    QCursor _handCursor;
    std::optional<QCursor> _originalCursor;
    int32_t _displayModeForPopup = 0;
    QList<QPair<QString, QString>> _propertyRows;
    bool _sprmDisplay = true;
    bool _gprmDisplay = true;
    bool _registersInHex = false;
    uint32_t _prohibited = 0;
    bool _playGlyph = true;
    bool _playPauseEnabled = true;
    bool _tornDown = false;
};
