// The first two tabs of the inspector's Subtitle category, for one subtitle clip of a track:
//  - VEZIInspectorSubtitleClipViewModule ("General"): the clip's start, stop and duration (timecode
//    fields with one-frame steppers), its text, font, fades, picture file, alignments, offsets and
//    forced display; the stream's number and language; copying the fades or the font to the whole
//    stream as one undo step; importing a subtitle file into the stream.
//  - VEZIInspectorSubtitleButtonViewModule ("Button"): when the clip stands under a button-highlight
//    marker, the marker's selected subpicture button (name, jump, stream settings, highlight set,
//    neighbours, switches and rectangle) and the marker's default button, number pad and offset.
// Both read and write through the adapters only and follow the model through its change messages;
// a locked subtitle stream disables every editing control.
#pragma once

#include "InfoPanes/VEZIButtonRectEditing.h"
#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"

#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QPointer>
#include <array>

class DVDPopupButton;
class DVDTimecodeTextField;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
namespace Glaze {
class TextField;
}

class QAbstractSpinBox;

// Makes the spin box a stepper beside a field of its own: square, only its arrows (its number's
// field would show a clipped sliver beside them), not taking the keyboard.
void VEZIMakeStepperOfSpinBox(QAbstractSpinBox* box);

// A stepper: only the arrows, holding a DVD time (or any whole number) as a double.
class VEZIInspectorStepper : public QDoubleSpinBox {
public:
    explicit VEZIInspectorStepper(QWidget* parent = nullptr);
};

class VEZIInspectorSubtitleClipViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 27;
    ~VEZIInspectorSubtitleClipViewModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;

    // ---- Refreshes ----
    void refreshStartTime();
    void refreshDuration();
    void refreshStopTime();
    void refreshSubtitleText();
    void refreshFadeIn();
    void refreshFadeOut();
    void refreshGraphicFile();
    void refreshHorizAlignment();
    void refreshVertAlignment();
    void refreshHorizOffset();
    void refreshVertOffset();
    void refreshImageXOffset();
    void refreshImageYOffset();
    void refreshForceDisplay();
    void refreshStreamNumber();
    void refreshLanguageCodePopup();
    void refreshButtonDependentControls();
    void refreshLockedState();

    // ---- Actions (sender: the control that sent it) ----
    void setStartTime(QObject* sender);
    void setDuration(QObject* sender);
    void setStopTime(QObject* sender);
    void setSubtitleText();
    void setFadeIn(QObject* sender);
    void setFadeOut(QObject* sender);
    void setFont();
    void changeFont(const QFont& font);
    void setGraphicFile();
    void chooseGraphicFile();
    void setHorizAlignment(int tag);
    void setVertAlignment(int tag);
    void setHorizOffset();
    void setVertOffset();
    void setGraphicXOffset();
    void setGraphicYOffset();
    void setForceDisplay();
    void applyToStream(QObject* sender);
    void importSubtitleFile();
    // What the open panels' completions do (return code 1: a file was chosen).
    void _openGraphicFilePanelDidEnd(int returnCode, const QString& path, const QString& directory);
    void _openSubtitleFilePanelDidEnd(int returnCode, const QString& path, const QString& directory);

    // ---- State and controls (for tests) ----
    DVDOID subtitleOID() const { return m_SubtitleOID; }
    DVDOID markerOID() const { return m_MarkerOID; }
    bool isButtonMarker() const { return m_IsButtonMarker; }
    DVDTimecodeTextField* startField() const { return m_StartTimecodeText; }
    DVDTimecodeTextField* stopField() const { return m_StopTimecodeText; }
    DVDTimecodeTextField* durationField() const { return m_DurationTimecodeText; }
    VEZIInspectorStepper* startStepper() const { return m_StartTimecodeTextStepper; }
    VEZIInspectorStepper* stopStepper() const { return m_StopTimecodeTextStepper; }
    VEZIInspectorStepper* durationStepper() const { return m_DurationTimecodeTextStepper; }
    Glaze::TextField* subtitleTextField() const { return m_SubtitleText; }
    QLineEdit* fadeInField() const { return m_FadeInText; }
    QLineEdit* fadeOutField() const { return m_FadeOutText; }
    QSpinBox* horizOffsetScrubber() const { return m_HorizOffsetScrubber; }
    QSpinBox* vertOffsetScrubber() const { return m_VertOffsetScrubber; }
    QCheckBox* forceDisplayButton() const { return m_ForceDisplayButton; }
    QButtonGroup* horizAlignmentMatrix() const { return m_HorizAlignmentMatrix; }
    QButtonGroup* vertAlignmentMatrix() const { return m_VertAlignmentMatrix; }
    QLineEdit* streamNumberText() const { return m_StreamNumberText; }
    DVDPopupButton* languageCodePopup() const { return m_LanguageCodePopup; }
    QPushButton* applyFadeSettingsButton() const { return m_ApplyFadeSettingsButton; }
    QPushButton* applyFontSettingsButton() const { return m_ApplyFontSettingsButton; }
    QPushButton* importButton() const { return m_ImportButton; }
    QPushButton* chooseButton() const { return m_ChooseButton; }
    QPushButton* fontButton() const { return m_FontButton; }
    // The twenty editing controls, in their order.
    QList<QWidget*> editingControls() const;
    // The open panel while one is up.
    QFileDialog* openPanel() const { return m_OpenPanel; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    DVDOID subtitleStream() const;
    DVDOID clipTrack() const;
    void handleSubtitleChanged(const Platform::Notification& note);
    void handleMarkerChanged(const Platform::Notification& note);
    void handleTrackChildAddedOrDeleted(const Platform::Notification& note);
    void handleStreamChanged(const Platform::Notification& note);
    void updateTrackExtSubtitleTextAttributes();
    void updateTrackExtSubtitleVertAlignment();
    void updateTrackExtSubtitleXOffset();
    void updateTrackExtSubtitleYOffset();
    uint64_t timeFromSender(QObject* sender, DVDTimecodeTextField* field, VEZIInspectorStepper* stepper) const;
    void showTime(DVDTimecodeTextField* field, VEZIInspectorStepper* stepper, uint64_t time);
    // image: the picture's offset, else the text's; y: that coordinate, else x.
    void showOffset(QSpinBox* scrubber, bool image, bool y);
    void storeOffset(QSpinBox* scrubber, bool image, bool y);
    void showFade(QLineEdit* field, QSpinBox* stepper, bool fadeOut);
    void storeFade(QObject* sender, QLineEdit* field, QSpinBox* stepper, bool fadeOut);
    void runOpenPanel(const QString& title, const QStringList& nameFilters, const QString& directory, bool allowsFolders,
                      void (VEZIInspectorSubtitleClipViewModule::*didEnd)(int, const QString&, const QString&));
    template <class Change>
    void edit(Change&& change);

    DVDTimecodeTextField* m_StartTimecodeText = nullptr;
    DVDTimecodeTextField* m_StopTimecodeText = nullptr;
    DVDTimecodeTextField* m_DurationTimecodeText = nullptr;
    VEZIInspectorStepper* m_StartTimecodeTextStepper = nullptr;
    VEZIInspectorStepper* m_StopTimecodeTextStepper = nullptr;
    VEZIInspectorStepper* m_DurationTimecodeTextStepper = nullptr;
    Glaze::TextField* m_SubtitleText = nullptr;
    QLineEdit* m_FadeInText = nullptr;
    QLineEdit* m_FadeOutText = nullptr;
    QSpinBox* m_FadeInTextStepper = nullptr;
    QSpinBox* m_FadeOutTextStepper = nullptr;
    Glaze::TextField* m_GraphicFileText = nullptr;
    QSpinBox* m_HorizOffsetScrubber = nullptr;
    QSpinBox* m_VertOffsetScrubber = nullptr;
    QSpinBox* m_GraphicXOffsetScrubber = nullptr;
    QSpinBox* m_GraphicYOffsetScrubber = nullptr;
    DVDPopupButton* m_LanguageCodePopup = nullptr;
    QButtonGroup* m_HorizAlignmentMatrix = nullptr;
    QButtonGroup* m_VertAlignmentMatrix = nullptr;
    QCheckBox* m_ForceDisplayButton = nullptr;
    QLineEdit* m_StreamNumberText = nullptr;
    QPushButton* m_ApplyFadeSettingsButton = nullptr;
    QPushButton* m_ApplyFontSettingsButton = nullptr;
    QPushButton* m_ImportButton = nullptr;
    QPushButton* m_ChooseButton = nullptr;
    QPushButton* m_FontButton = nullptr;
    DVDOID m_SubtitleOID = 0;
    DVDOID m_MarkerOID = 0;
    bool m_IsButtonMarker = false;
    bool m_refreshing = false;
    QPointer<QFileDialog> m_OpenPanel;
    VEZIInspectorPaneObservations m_observations;
};

class VEZIInspectorSubtitleButtonViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 29;
    static constexpr unsigned kMaxButtonNameLength = 128;
    ~VEZIInspectorSubtitleButtonViewModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;

    void setControlsEnabled(bool enabled);
    void showControls(bool show);
    void clearAllProperties();
    void observeDisk(bool observe);

    // ---- Refreshes ----
    void refreshButtonName();
    void refreshJumpTarget();
    void refreshStreamSettings();
    void refreshStreamPopUps();
    void refreshSubtitleStreamCheckBox();
    void refreshHighlightSet();
    void refreshAutoAction();
    void refreshInvisible();
    void refreshNavLeft();
    void refreshNavRight();
    void refreshNavUp();
    void refreshNavDown();
    void refreshButtonCoordinates();
    void refreshDefaultButton();
    void refreshNumberPadButton();
    void refreshButtonOffset();
    void refreshLockedState();

    // ---- Actions ----
    void buttonNameTextDidChange();
    // An edit of one edge or size typed into its scrubber.
    void coordinateDidChange(VEZIButtonRectEditing::Edge edge, double value);
    void setButtonRect();
    void setSubtitleStreamState();
    void setAutoAction();
    void setInvisible();
    void setHighlightSet(int tag);
    void setButtonOffset();
    void doAutoAssign();

    // ---- State and controls (for tests) ----
    DVDOID markerOID() const { return m_MarkerOID; }
    DVDOID selectedButtonOID() const { return m_SelectedButtonOID; }
    bool isButtonMarker() const { return m_IsButtonMarker; }
    Glaze::TextField* buttonNameTextField() const { return m_ButtonNameTextField; }
    QSpinBox* coordinateScrubber(VEZIButtonRectEditing::Edge edge) const { return m_Coords[size_t(edge)]; }
    QLineEdit* buttonOffsetField() const { return m_ButtonOffset; }
    QButtonGroup* highlightSetMatrix() const { return m_HighlightSetMatrix; }
    QCheckBox* subtitleStreamCheckBox() const { return m_SubtitleStreamCheckBox; }
    QCheckBox* autoActionCheckBox() const { return m_AutoActionCheckBox; }
    QCheckBox* invisibleCheckBox() const { return m_InvisibleCheckBox; }
    DVDPopupButton* jumpTargetPopUp() const { return m_JumpTargetPopUp; }
    DVDPopupButton* audioStreamPopUp() const { return m_AudioStreamPopUp; }
    DVDPopupButton* subtitleStreamPopUp() const { return m_SubtitleStreamPopUp; }
    DVDPopupButton* angleStreamPopUp() const { return m_AngleStreamPopUp; }
    DVDPopupButton* defaultButtonPopUp() const { return m_DefaultButtonPopUp; }
    DVDPopupButton* numberPadPopUp() const { return m_NumberPadPopUp; }
    QStackedWidget* cloakingTabView() const { return m_CloakingTabView; }
    // The button controls, in their order.
    QList<QWidget*> buttonControls() const;

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void endRegistrations();
    void clipHasNewParentMarker();
    void handleMarkerTypeChanged();
    void observeButton(DVDOID button);
    void dropHeldButton();
    void showEdges(const VEZIButtonEdges& edges);
    void handleButtonChanged(const Platform::Notification& note);
    void handleMarkerChanged(const Platform::Notification& note);
    void handleMarkerButtonAdded(const Platform::Notification& note);
    void handleMarkerButtonDeleted(const Platform::Notification& note);
    void handleTrackChildAddedOrDeleted(const Platform::Notification& note);
    void handleStreamChanged(const Platform::Notification& note);
    void handleDiskPropertyChanged(const Platform::Notification& note);
    DVDOID subtitleStream() const;
    DVDOID buttonFolder() const;
    bool markerHasButtons() const;
    template <class Change>
    void edit(Change&& change);

    Glaze::TextField* m_ButtonNameTextField = nullptr;
    DVDPopupButton* m_JumpTargetPopUp = nullptr;
    DVDPopupButton* m_AudioStreamPopUp = nullptr;
    DVDPopupButton* m_SubtitleStreamPopUp = nullptr;
    DVDPopupButton* m_AngleStreamPopUp = nullptr;
    QButtonGroup* m_HighlightSetMatrix = nullptr;
    QWidget* m_HighlightSetBox = nullptr;
    DVDPopupButton* m_NavUpPopUp = nullptr;
    DVDPopupButton* m_NavDownPopUp = nullptr;
    DVDPopupButton* m_NavLeftPopUp = nullptr;
    DVDPopupButton* m_NavRightPopUp = nullptr;
    QCheckBox* m_SubtitleStreamCheckBox = nullptr;
    QCheckBox* m_AutoActionCheckBox = nullptr;
    QCheckBox* m_InvisibleCheckBox = nullptr;
    QPushButton* m_AutoAssignButton = nullptr;
    // left, right, top, bottom, width, height (by VEZIButtonRectEditing::Edge)
    std::array<QSpinBox*, 6> m_Coords{};
    QStackedWidget* m_CloakingTabView = nullptr;
    DVDPopupButton* m_DefaultButtonPopUp = nullptr;
    DVDPopupButton* m_NumberPadPopUp = nullptr;
    QLineEdit* m_ButtonOffset = nullptr;
    DVDOID m_MarkerOID = 0;
    DVDOID m_SelectedButtonOID = 0;
    bool m_IsButtonMarker = false;
    bool m_refreshing = false;
    DVDOID m_observedDisk = 0;
    VEZIInspectorPaneObservations m_observations;
    VEZIInspectorPaneObservations m_buttonObservations;
    VEZIInspectorPaneObservations m_diskObservation;
};

// The two classes, for the inspector's pane registry.
void VEZIRegisterInspectorSubtitlePaneClasses();
