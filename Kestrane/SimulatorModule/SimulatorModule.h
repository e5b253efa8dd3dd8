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
#include <functional>
#include <memory>
#include <optional>

class DVDTimecodeTextField;
class LabelImage;
class NavigationButton;
class QCheckBox;
class QComboBox;
class QToolButton;
class SimulatorDrawer;
class SimulatorPlayPauseButton;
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
    void resizeEvent(QResizeEvent* event) override;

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
    // The first time the window shows, a drawer left open opens again after 0.75 s.
    void windowDidBecomeKey();
    // The user resized the window: an open drawer takes the change.
    void windowDidResize();
    // The drawer's minimum size: below the window (edges 1 and 3) at least 145 points high.
    QSize drawerWindowAdjustedMinSize(const QSize& size) const;
    // The register table's column that takes a change of the table's width: the register names.
    int registerTableWillResizeColumn(int proposed) const;

    // ---- Remote control: each key one operation of the simulation ----
    void angleAction();
    void audioAction();
    void chapterAction();
    void downAction();
    void enterAction();
    void firstPlayAction();
    void leftAction();
    void menuAction();
    void nextChapterAction();
    void previousChapterAction();
    void returnAction();
    void rightAction();
    void stopAction();
    void subtitleAction();
    void titleAction();
    void trackEndAction();
    void trackStartAction();
    void upAction();
    // Flips the glyph at once, then plays or pauses.
    void togglePlay();
    // The stream pop-ups: the selected item's tag becomes the stream index.
    void angleStreamSelected();
    void audioStreamSelected();
    void subtitleStreamSelected();
    void toggleSubtitling();
    // Fills the stream pop-ups for the object that plays (its title or story).
    void refreshTrackControls(DVDOID oid);
    // The picture that labels a control of the panel.
    QPixmap imageForLabel(const LabelImage* label) const;

    // ---- Info drawer ----
    // Opens the drawer (below the window with Control or Alt held, else at the right when it fits
    // on the screen) or closes it, recording its layout.
    void toggleInfoDrawer(Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void toggleHex();
    bool isInfoDrawerOpen() const;
    SimulatorDrawer* infoDrawer() const { return _infoDrawer; }
    // The visible width of the window's screen (a test may set its own).
    void setScreenVisibleWidthForTesting(int width) { _screenWidthForTesting = width; }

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
    NavigationButton* navigationButton() const { return _navigationButton; }
    QToolButton* menuButton() const { return _menuButton; }
    QToolButton* titleButton() const { return _titleButton; }
    QToolButton* angleMenuButton() const { return _angleMenuButton; }
    QToolButton* audioMenuButton() const { return _audioMenuButton; }
    QToolButton* subtitleMenuButton() const { return _subtitleMenuButton; }
    QToolButton* firstPlayButton() const { return _firstPlayButton; }
    QToolButton* chapterButton() const { return _chapterButton; }
    QToolButton* returnButton() const { return _returnButton; }
    QToolButton* infoButton() const { return _infoButton; }
    QToolButton* stopButton() const { return _stopButton; }
    QToolButton* prevButton() const { return _prevButton; }
    QToolButton* nextButton() const { return _nextButton; }
    SimulatorPlayPauseButton* playPauseButton() const { return _playPauseButton; }
    QComboBox* anglePopUpButton() const { return _anglePopUpButton; }
    QComboBox* audioPopUpButton() const { return _audioPopUpButton; }
    QComboBox* subtitlePopUpButton() const { return _subtitlePopUpButton; }
    QCheckBox* subtitleCheckBox() const { return _subtitleCheckBox; }
    SimulatorInterface* simulator() const { return _simulator.get(); }
    SimulatorOutputState* outputState() const { return _outputState.get(); }
    // The rows the property table shows (the selection's navigation properties).
    QList<QPair<QString, QString>> propertyTableRows() const { return _propertyRows; }
    bool isSPRMDisplayEnabled() const { return _sprmDisplay; }
    bool isGPRMDisplayEnabled() const { return _gprmDisplay; }
    bool registerValuesInHex() const { return _registersInHex; }
    // The user operations last reported (the remote's keys follow them).
    uint32_t prohibitedUserOperations() const { return _prohibited; }
    bool isPlayGlyphShown() const;
    Qt::CursorShape handCursorShape() const { return _handCursor.shape(); }

private:
    void _buildWindow(bool hdDisc);
    void _buildRemote();
    QToolButton* _remoteKey(int themeIndex, const char* textKey, std::function<void()> action);
    void _performWheelAction(int action);
    void _populateStreamPopUp(QComboBox* popup, const QList<QPair<int32_t, bool>>& entries, int32_t index);
    void _enableStreamControls(bool enabled);
    void _layoutWindow();
    void _recordInfoDrawerConfiguration();
    void _applyInfoDrawerSettings();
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
    NavigationButton* _navigationButton = nullptr;
    QToolButton* _menuButton = nullptr;
    QToolButton* _titleButton = nullptr;
    QToolButton* _angleMenuButton = nullptr;
    QToolButton* _audioMenuButton = nullptr;
    QToolButton* _subtitleMenuButton = nullptr;
    QToolButton* _firstPlayButton = nullptr;
    QToolButton* _chapterButton = nullptr;
    QToolButton* _returnButton = nullptr;
    QToolButton* _infoButton = nullptr;
    QToolButton* _stopButton = nullptr;
    QToolButton* _prevButton = nullptr;
    QToolButton* _nextButton = nullptr;
    SimulatorPlayPauseButton* _playPauseButton = nullptr;
    QComboBox* _anglePopUpButton = nullptr;
    QComboBox* _audioPopUpButton = nullptr;
    QComboBox* _subtitlePopUpButton = nullptr;
    QCheckBox* _subtitleCheckBox = nullptr;
    SimulatorDrawer* _infoDrawer = nullptr;
    QSize _baseContentSize;
    int _screenWidthForTesting = 0;
    bool _isFirstWindowDidBecomeKey = true;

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
    bool _tornDown = false;
    bool _shutDownMeasured = false; // the shut-down time is logged once the module is gone
};
