// The tabs of a slideshow and of one slide.
//  - VEZIInspectorSlideshowViewModule (37, "General"): resolution and display mode, the web link,
//    how the overall audio relates to the slide durations (the duration options and loop audio, i.e.
//    the slideshow's audio mode), and the list of overall audio files with their durations, the
//    total audio duration and the running time. Files are added from a file panel or dropped on the
//    list; rows are dragged to reorder them and removed with the button or the delete keys.
//  - VEZIInspectorSlideshowAdvancedModule (63, "Advanced"): the pre-script and the remote-control
//    keys while the slideshow plays, each a pop-up bound to the slideshow's property.
//  - VEZIInspectorSlideViewModule (38, "General"): the slide's duration, manual advance (pause),
//    its own audio clip while the slideshow gives each slide its own audio, its web link, and the
//    wait of the slideshow marker at its start.
// Every edit goes through the adapters as one named undo step; the controls follow the model's
// messages.
#pragma once

#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneTrackViewModules.h"
#include "InfoPanes/VEZIInfoPaneWaitAfterPlaybackModule.h"

#include "Glaze/Glaze.h"

#include <cstdint>
#include <memory>

class DVDPopupButton;
class DVDTimecodeFormatter;
class DVDTimecodeTextField;
class QAbstractTableModel;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QMimeData;
class QPushButton;
class VEZIInspectorStepper;
class VEZITableViewForPanels;

// The slideshow's audio modes ("SlideshowAudioMode").
enum VEZISlideshowAudioMode : int32_t {
    kSlideshowNormalAudio = 0,
    kSlideshowLoopAudio = 1,
    kSlideshowFitToAudio = 2,
    kSlideshowAudioClipPerSlide = 3,
};

class VEZIInspectorSlideshowViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 37;
    // Tags of the duration options' two buttons.
    static constexpr int kFitToAudioTag = 0;
    static constexpr int kSlideDurationsTag = 1;

    VEZIInspectorSlideshowViewModule();
    ~VEZIInspectorSlideshowViewModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    // The timecode format of the pane's durations: 29.97 drop frame (1) for NTSC with the
    // "EncodingDropFrame" preference, 29.97 (0) for NTSC without it, else 25 (4).
    static int32_t durationTimecodeFormat(bool ntsc, bool dropFrame);

    // ---- Refreshes ----
    void refreshPopUpButtons();
    void refreshTotalDuration();
    void refreshSlideShowAudioOptions();
    void setDurationOptionsFromSlideShowAudioMode();
    void reloadAudioTable();

    // ---- Actions ----
    // The duration options' action (tag of the chosen button); any other sender gives normal audio.
    void setSlideShowDurationOptions(bool fromOptions);
    // fromMenu: a menu command toggles looping; else the check box's state is wanted.
    void setSlideShowLoopAudio(bool fromMenu = false);
    void addAudioFile();
    void removeAudioFile();

    // ---- The audio list ----
    int numberOfRows() const;
    QVariant objectValue(const QString& column, int row) const;
    // Adds an audio asset as overall audio at index (-1 appends); false when it is not an audio
    // asset or the model refused it (the model's error shown).
    bool newAudioClipFromAsset(DVDOID asset, int32_t index);
    // A drop on the list between rows (row), as the list's model takes it: rows of the list move;
    // project items and files are added at the row (files appended).
    bool acceptDrop(const QMimeData& data, int row);
    bool validateDrop(const QMimeData& data, int row, bool onItem) const;

    // Resolution, display mode and web link, as a track's.
    VEZIInspectorTrackLookControls& look() { return m_look; }
    QButtonGroup* durationOptions() const { return m_SlideShowDurationOptionsRadioButtons; }
    QCheckBox* loopAudioCheckbox() const { return m_SlideShowLoopAudioCheckbox; }
    VEZITableViewForPanels* audioTable() const { return m_AudioTable; }
    Glaze::TextField* totalAudioDurationText() const { return m_TotalAudioDurationText; }
    Glaze::TextField* runningTimeDurationField() const { return m_RunningTimeDurationField; }
    QPushButton* addAudioButton() const { return m_AddAudioButton; }
    QPushButton* removeAudioButton() const { return m_RemoveAudioButton; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    DVDOID audioStream() const;
    int32_t audioMode() const;
    void selectSlideDurationsWhenEachSlideHasItsAudio();
    void deleteLoopRepetitions();
    int32_t audioModeFromLastUserSelection() const;
    void _refreshTotalDuration();
    void _refreshStreamDuration();
    void _updateTimecodeFormatters();
    void addStreamObservers();
    void handleAudioClipDeleted();
    void handleDiskChanged(const Platform::Notification& note);

    VEZIInspectorTrackLookControls m_look;
    QButtonGroup* m_SlideShowDurationOptionsRadioButtons = nullptr;
    QCheckBox* m_SlideShowLoopAudioCheckbox = nullptr;
    VEZITableViewForPanels* m_AudioTable = nullptr;
    QAbstractTableModel* m_audioModel = nullptr;
    Glaze::TextField* m_TotalAudioDurationText = nullptr;
    Glaze::TextField* m_RunningTimeDurationField = nullptr;
    std::unique_ptr<DVDTimecodeFormatter> m_durationColumnFormatter;
    QPushButton* m_AddAudioButton = nullptr;
    QPushButton* m_RemoveAudioButton = nullptr;
    VEZIInspectorPaneObservations m_streamObservations;
    VEZIInspectorPaneObservations m_diskObservation;
    // The slideshow's "QAVAssociatedAssetWasModifiedNotification": its overall audio changed length.
    Platform::ObserverToken m_assetObservation;
    bool m_refreshing = false;
    bool m_totalRefreshPending = false;
};

class VEZIInspectorSlideshowAdvancedModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 63;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    DVDPopupButton* prescriptPopUp() const { return m_PrescriptPopUp; }
    DVDPopupButton* menuKeyPopUp() const { return m_RCMenuPopUp; }
    DVDPopupButton* angleKeyPopUp() const { return m_RCTrackPopUp; }
    DVDPopupButton* chapterKeyPopUp() const { return m_RCChapterPopUp; }
    DVDPopupButton* audioKeyPopUp() const { return m_RCAudioPopUp; }
    DVDPopupButton* subtitleKeyPopUp() const { return m_RCSubtitlePopUp; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void bindPopUps(DVDOID slideshow);

    DVDPopupButton* m_PrescriptPopUp = nullptr;
    DVDPopupButton* m_RCMenuPopUp = nullptr;
    DVDPopupButton* m_RCTrackPopUp = nullptr;
    DVDPopupButton* m_RCChapterPopUp = nullptr;
    DVDPopupButton* m_RCAudioPopUp = nullptr;
    DVDPopupButton* m_RCSubtitlePopUp = nullptr;
};

class VEZIInspectorSlideViewModule : public VEZIInspectorWaitAfterPlaybackModule {
public:
    static constexpr int32_t kSubCategoryID = 38;

    ~VEZIInspectorSlideViewModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    // A duration entered as a number of DVD time units, as an unsigned time: a negative or NaN
    // value is 0, one past the unsigned range the largest time.
    static uint64_t slideDurationFromValue(double value);

    // ---- Refreshes ----
    void refreshLintrelState();
    void refreshTimecodeTextFields();
    void refreshManualAdvance();
    void refreshDurationControlsState();
    void refreshAudioPopup();

    // ---- Actions ----
    void setLintrelState();
    void setLintrelName();
    void setLintrelURL();
    void setManualAdvance();
    // value: the field's or the stepper's duration.
    void setClipLength(double value);
    // The audio pop-up is about to open: a slide without its own clip gets an empty one to choose into
    // (true when it was made).
    bool audioPopupWillPopup();
    // The audio pop-up's menu closed: an empty clip nothing was chosen into goes again.
    void audioPopupMenuWasDismissed();

    DVDOID slideshowID() const { return m_TrackID; }
    DVDOID markerID() const { return m_MarkerID; }
    DVDOID audioClipID() const { return m_AudioClipID; }
    QCheckBox* lintrelCheckbox() const { return m_LintrelCheckbox; }
    QCheckBox* manualAdvanceSwitch() const { return m_DefaultPauseSwitchButton; }
    DVDTimecodeTextField* durationText() const { return m_ClipDurationText; }
    VEZIInspectorStepper* durationStepper() const { return m_ClipDurationTextStepper; }
    DVDPopupButton* audioAssetPopUp() const { return m_AudioAssetPopUp; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    bool slideIsOnSlideshow() const;
    int32_t audioMode() const;
    DVDOID audioStream() const;
    DVDOID slideAudioClip() const;
    bool canEditDuration() const;
    void performDelayedRefresh();
    void refreshDurationModeControls();
    void setStepIncrement();
    void handleTrackChanged(const Platform::Notification& note);
    void handleAudioPropertyChanges(const Platform::Notification& note);
    void handleTimecodeFormatChanged(const Platform::Notification& note);

    QCheckBox* m_LintrelCheckbox = nullptr;
    Glaze::TextField* m_LintrelNameText = nullptr;
    Glaze::TextField* m_LintrelURLText = nullptr;
    DVDPopupButton* m_AudioAssetPopUp = nullptr;
    QCheckBox* m_DefaultPauseSwitchButton = nullptr;
    DVDTimecodeTextField* m_ClipDurationText = nullptr;
    VEZIInspectorStepper* m_ClipDurationTextStepper = nullptr;
    DVDOID m_MarkerID = 0;
    DVDOID m_TrackID = 0;
    DVDOID m_AudioClipID = 0;
    bool _needsRefreshUpdate = false;
    bool m_refreshing = false;
    bool m_openingAudioPopUp = false;
    VEZIInspectorPaneObservations m_trackObservations;
    VEZIInspectorPaneObservations m_diskObservation;
};

void VEZIRegisterInspectorSlideshowPaneClasses();
