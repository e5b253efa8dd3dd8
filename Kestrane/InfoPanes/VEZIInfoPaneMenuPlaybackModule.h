// A menu's "General" tab (VEZIMenuEditorPlaybackTabModule): how the menu plays on the disc.
//  - Motion range: start, loop point, end and duration, each a timecode field, a slider over the
//    menu's maximum duration and a stepper of one frame, with 82 x 62 thumbnails of the start, loop
//    and end. Times snap to GOP starts of a video background (to whole frames of a still one) and
//    keep the disc's minimum VOBU time between the loop point and the end.
//  - End state (still, time-out, loop), the time-out in seconds (0..254) and its target.
//  - Background and overlay pictures, the overlay layer of a layered picture, the single-field flag
//    and the menu's name.
//  - The audio list of the current language ("File", "Duration"): added with an open panel or by
//    dropping audio from the bin or the file manager, reordered by dragging, deleted by key or
//    button.
// Every edit is one adapter write (one undo step); the controls follow the model's messages. Dragging
// a motion slider posts "VEZIBeginScrubbingNotification" / "VEZIEndScrubbingNotification", which the
// menu editor answers by showing the frame under the slider.
#pragma once

#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "Runtime/NotificationCenter.h"

#include <QList>
#include <memory>

class DVDChoiceList;
class DVDPopupButton;
class DVDTimecodeTextField;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class VEZIInspectorStepper;
class VEZIMenuPlaybackAudioModel;
class VEZIScrubbingProSlider;
class VEZITableViewForPanels;
namespace Glaze {
class TextField;
}

class VEZIMenuEditorPlaybackTabModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 10;
    static constexpr int kSliderSteps = 10000;
    // Slider positions this close to the maximum give the maximum itself.
    static constexpr uint64_t kSliderMaximumSnap = 999999;
    static constexpr int kThumbnailWidth = 82;
    static constexpr int kThumbnailHeight = 62;

    VEZIMenuEditorPlaybackTabModule();
    ~VEZIMenuEditorPlaybackTabModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void clearAllControls();

    // ---- Motion values (0 without a menu) ----
    uint64_t startSCR() const;
    uint64_t durationSCR() const;
    uint64_t loopSCR() const;
    uint64_t endSCR() const { return startSCR() + durationSCR(); }
    uint64_t maxDuration() const;
    uint64_t frameTime() const;
    uint64_t minVOBUTime() const;
    DVDOID menuVideoAsset() const;
    // Snaps time in place: to a GOP start of a video background (snap -1 earlier, 0 nearest, +1
    // later), else to a whole frame; false without a menu or when the video has no such GOP.
    bool getGOPAdjustedSCR(DVDOID asset, uint64_t* time, int snap) const;
    // The time a field, stepper or slider asks for (org: the time before, max: the range's end).
    uint64_t getControlTimeCode(QObject* control, uint64_t org, uint64_t max) const;
    static float normalizeSCRTime(uint64_t time, uint64_t endTime);

    // ---- Actions (sender: the control that sent it) ----
    void setStartTimecode(QObject* sender);
    void setLoopTimecode(QObject* sender);
    void setEndTimecode(QObject* sender);
    void setDurationTimecode(QObject* sender);
    // The end-state pop-up's item: its code (0 still, 1 time-out, 2 loop) is stored.
    void setEndState(int index);
    // The seconds field: clamped to 0..254 before it is stored; a non-number stores nothing.
    void setSeconds();
    void setOverlayLayer(int index);
    void setSingleField();
    void setMenuName();

    // ---- Refreshing ----
    void refreshMotionControls();
    void refreshStartControls();
    void refreshLoopControls();
    void refreshEndControls();
    void refreshDurationControls();
    void refreshEndState();
    void refreshSeconds();
    void refreshSingleField();
    void refreshOverlayLayerPopup();
    void refreshMenuName();
    void refreshTotalDuration();
    void setControlsEnabled(bool on);
    // Whether the background is video, the menu has audio or rendered buttons changed.
    bool determineAssetCondition();

    // ---- Audio list ----
    // Shows the window-modal open panel for audio files.
    void addAudioFile();
    // The panel's end: 1 (OK) adds the chosen files in order and remembers their folder.
    void openPanelDidEnd(int returnCode, const QStringList& paths, const QString& folder);
    // Adds the audio asset at index (-1 appends); shows the model's error when it is refused.
    bool newAudioClipFromAsset(DVDOID asset, int32_t index);
    // Removes the selected rows, the highest first; one undo step.
    void removeAudioFile();
    void removeAudioRows(QList<int> rows);
    int numberOfAudioRows() const;
    // The drop rules of the list: a drop between rows of one or several audio files or assets.
    Qt::DropAction validateAudioDrop(const QMimeData& drag, int row, bool onItem) const;
    bool acceptAudioDrop(const QMimeData& drag, int row);
    QMimeData* audioRowsMimeData(const QList<int>& rows) const;

    DVDTimecodeTextField* startTimecodeText() const { return m_StartTimecodeText; }
    DVDTimecodeTextField* loopTimecodeText() const { return m_LoopTimecodeText; }
    DVDTimecodeTextField* endTimecodeText() const { return m_EndTimecodeText; }
    DVDTimecodeTextField* durationTimecodeText() const { return m_DurationTimecodeText; }
    VEZIScrubbingProSlider* startSlider() const { return m_StartSlider; }
    VEZIScrubbingProSlider* loopSlider() const { return m_LoopSlider; }
    VEZIScrubbingProSlider* endSlider() const { return m_EndSlider; }
    VEZIInspectorStepper* startStepper() const { return m_StartStepper; }
    VEZIInspectorStepper* loopStepper() const { return m_LoopStepper; }
    VEZIInspectorStepper* endStepper() const { return m_EndStepper; }
    VEZIInspectorStepper* durationStepper() const { return m_DurationStepper; }
    QLabel* startThumbnailImage() const { return m_StartThumbnailImage; }
    QLabel* loopThumbnailImage() const { return m_LoopThumbnailImage; }
    QLabel* endThumbnailImage() const { return m_EndThumbnailImage; }
    QComboBox* endStatePopUp() const { return m_EndStatePopUp; }
    QLineEdit* secondsText() const { return m_SecondsText; }
    DVDPopupButton* timeoutTargetPopUp() const { return m_TimeoutTargetPopUp; }
    DVDPopupButton* backgroundAssetPopUp() const { return m_BackgroundAssetPopUp; }
    DVDPopupButton* overlayAssetPopUp() const { return m_OverlayAssetPopUp; }
    QComboBox* overlayLayerPopUp() const { return m_OverlayLayerPopUp; }
    QCheckBox* singleFieldCheckbox() const { return m_SingleFieldCheckbox; }
    QLineEdit* menuNameText() const { return m_MenuNameText; }
    VEZITableViewForPanels* audioTable() const { return m_AudioTable; }
    DVDTimecodeTextField* totalAudioDurationText() const { return m_TotalAudioDurationText; }
    QPushButton* addAudioButton() const { return m_AddAudioButton; }
    QPushButton* removeAudioButton() const { return m_RemoveAudioButton; }
    QFileDialog* openPanel() const { return m_OpenPanel; }
    int32_t timeCodeFormat() const { return m_TimeCodeFormat; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void connectTimeGroup(DVDTimecodeTextField* field, VEZIScrubbingProSlider* slider, VEZIInspectorStepper* stepper,
                          void (VEZIMenuEditorPlaybackTabModule::*action)(QObject*));
    void setTimeControlValues(uint64_t time, DVDTimecodeTextField* field, VEZIScrubbingProSlider* slider,
                              VEZIInspectorStepper* stepper, QLabel* view);
    void setDurationControlValues(uint64_t time);
    void setTimeoutControlsEnabled(bool on);
    void setMotionControlsEnabled(bool on);
    void refreshTimeCodeFormat();
    void observeMenu();
    void removeAudioObservers();
    void handleButtonChanged(const Platform::Notification& note);
    void handleChildAdded(const Platform::Notification& note, bool added);
    void reloadAudio();
    DVDOID audioStream() const;
    std::shared_ptr<class DVDResolutionSpec> menuResolution() const;
    template <class Change>
    void edit(Change&& change);

    // Motion
    DVDTimecodeTextField* m_StartTimecodeText = nullptr;
    DVDTimecodeTextField* m_LoopTimecodeText = nullptr;
    DVDTimecodeTextField* m_EndTimecodeText = nullptr;
    DVDTimecodeTextField* m_DurationTimecodeText = nullptr;
    VEZIScrubbingProSlider* m_StartSlider = nullptr;
    VEZIScrubbingProSlider* m_LoopSlider = nullptr;
    VEZIScrubbingProSlider* m_EndSlider = nullptr;
    VEZIInspectorStepper* m_StartStepper = nullptr;
    VEZIInspectorStepper* m_LoopStepper = nullptr;
    VEZIInspectorStepper* m_EndStepper = nullptr;
    VEZIInspectorStepper* m_DurationStepper = nullptr;
    QLabel* m_StartThumbnailImage = nullptr;
    QLabel* m_LoopThumbnailImage = nullptr;
    QLabel* m_EndThumbnailImage = nullptr;
    // Life cycle
    QComboBox* m_EndStatePopUp = nullptr;
    QLineEdit* m_SecondsText = nullptr;
    DVDPopupButton* m_TimeoutTargetPopUp = nullptr;
    DVDPopupButton* m_BackgroundAssetPopUp = nullptr;
    DVDPopupButton* m_OverlayAssetPopUp = nullptr;
    QComboBox* m_OverlayLayerPopUp = nullptr;
    QCheckBox* m_SingleFieldCheckbox = nullptr;
    QLineEdit* m_MenuNameText = nullptr;
    // Audio
    VEZITableViewForPanels* m_AudioTable = nullptr;
    VEZIMenuPlaybackAudioModel* m_audioModel = nullptr;
    DVDTimecodeTextField* m_TotalAudioDurationText = nullptr;
    QPushButton* m_AddAudioButton = nullptr;
    QPushButton* m_RemoveAudioButton = nullptr;
    QFileDialog* m_OpenPanel = nullptr;

    int32_t m_TimeCodeFormat = 0;
    bool mBGIsVideo = false;
    bool mHasAudio = false;
    bool mHasRenderedButtons = false;
    bool m_IgnoreMotionDOUpdates = false;
    bool m_ThumbnailNeedsRefresh = false;
    bool m_refreshing = false;
    std::shared_ptr<DVDChoiceList> m_OverlayLayerList;
    VEZIInspectorPaneObservations m_menuObservations;
    Platform::ObserverGroup m_observers{this};
};

void VEZIRegisterInspectorMenuPlaybackPaneClass();
