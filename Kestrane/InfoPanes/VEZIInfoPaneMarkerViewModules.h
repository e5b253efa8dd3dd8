// The Marker category's two tabs, for a marker of a track or slideshow:
//  - VEZIInspectorMarkerViewModule ("General"): the marker's place (two timecode fields, a slider
//    over the track and two steppers that move it to the previous or next GOP boundary), its kinds
//    (chapter, cell, button highlight, the disc's dual-layer break), its web link, pause, analogue
//    protection level and menu, the wait after playback, and a thumbnail of the video at the marker
//    that can be saved as a TIFF file.
//  - VEZIInspectorMarkerViewUserOpsModule ("User Operations"): the marker's prohibited operations,
//    greyed while the marker follows its track's.
// Each edit is one undo step through the adapters; the controls follow the model's change messages.
#pragma once

#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneWaitAfterPlaybackModule.h"

#include <QImage>
#include <QSizeF>
#include <QSlider>

class DVDPopupButton;
class DVDTimecodeTextField;
class QCheckBox;
class QLabel;
class QPushButton;
class VEZIInspectorStepper;
namespace Glaze {
class TextField;
}

// A horizontal slider over DVD times: its value is a double between its minimum and maximum, moved
// in a fixed number of steps.
class VEZIInspectorTimeSlider : public QSlider {
public:
    static constexpr int kSteps = 10000;
    explicit VEZIInspectorTimeSlider(QWidget* parent = nullptr);
    double maxValue() const { return m_max; }
    void setMaxValue(double max);
    double doubleValue() const;
    void setDoubleValue(double value);

private:
    double m_max = 0;
};

class VEZIInspectorMarkerViewModule : public VEZIInspectorWaitAfterPlaybackModule {
public:
    static constexpr int32_t kSubCategoryID = 22;
    // Bits of the kind set.
    static constexpr uint32_t kChapterBit = 0;
    static constexpr uint32_t kCellBit = 1;
    static constexpr uint32_t kHighlightBit = 2;

    VEZIInspectorMarkerViewModule();
    ~VEZIInspectorMarkerViewModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    // ---- Refreshes ----
    void refreshAbsoluteTimecode();
    void refreshRelativeTimecode();
    void refreshMarkerType();
    void refreshChapterThumbnailSlider();
    void refreshChapterThumbnailImage();
    void refreshGOPSteppers();
    void setStepIncrement();
    void refreshCellRelatedControls();
    void refreshAccessName();
    void refreshAccessURL();
    void refreshAccessState();
    void refreshPauseAfterVOBUButton();
    void refreshPopUpButtons();

    // ---- Actions ----
    void setTimecodeAbsolute();
    void setTimecodeRelative();
    // From the slider or either stepper.
    void setMarkerDVDTime(QObject* sender);
    void setChapterState();
    void setCellState();
    void setDualLayerState();
    void setHighlightState();
    void setAccessState();
    void setAccessName();
    void setAccessURL();
    void setPauseAfterVOBUButton();
    void toggleMarkerTypeValue(uint32_t bit);
    void setMarkerTypeValue(uint32_t bit, bool value);
    // Asks for a file in a save panel and writes the thumbnail there.
    void saveThumbnail();
    // The thumbnail at the marker's full picture size as a TIFF file; false (and a beep) when it could
    // not be written.
    bool saveThumbnailToPath(const QString& path);

    // The video at the marker (or at time) in size points; a null image without one.
    QImage getThumbnailWithSize(QSizeF size, bool adjustSize) const;
    QImage _getThumbnailWithSize(QSizeF size, uint64_t time, bool adjustSize) const;

    // ---- Controls (for tests) ----
    DVDTimecodeTextField* absoluteTimecode() const { return m_AbsoluteTimecode; }
    DVDTimecodeTextField* relativeTimecode() const { return m_RelativeTimecode; }
    VEZIInspectorStepper* absoluteStepper() const { return m_AbsoluteGOPStepper; }
    VEZIInspectorStepper* relativeStepper() const { return m_RelativeGOPStepper; }
    VEZIInspectorTimeSlider* thumbnailSlider() const { return m_ChapterThumbnailSlider; }
    QLabel* thumbnailImage() const { return m_ChapterThumbnailImage; }
    QCheckBox* chapterButton() const { return m_ChapterButton; }
    QCheckBox* cellButton() const { return m_CellButton; }
    QCheckBox* highlightButton() const { return m_HighlightButton; }
    QCheckBox* dualLayerButton() const { return m_DualLayerButton; }
    QCheckBox* lintrelCheckbox() const { return m_LintrelCheckbox; }
    Glaze::TextField* accessNameField() const { return m_AccessNameTextField; }
    Glaze::TextField* accessURLField() const { return m_AccessURLTextField; }
    QCheckBox* pauseAfterVOBUButton() const { return m_PauseAfterVOBUButton; }
    DVDPopupButton* menuPopUp() const { return m_MenuPopUp; }
    DVDPopupButton* macrovisionLevelPopUp() const { return m_MacrovisionLevelPopUp; }
    QPushButton* saveThumbnailButton() const { return m_SaveThumbnailButton; }
    DVDOID firstStreamID() const { return m_FirstStreamID; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    DVDOID parentTrack() const;
    uint64_t relativeStart() const;
    void _setMarkerPosition(uint64_t time);
    // Whether the marker may stand at time: no other marker there and the track keeps it there.
    bool canMoveTo(DVDOID track, uint64_t time);
    // Moves the marker as one undoable change; a refusal by the track is shown with its reason.
    void moveMarkerTo(uint64_t time);
    void handleDiskChanged(const Platform::Notification& note);
    void handleStreamChanged(const Platform::Notification& note);
    void handleTrackingMarkerChanged(const Platform::Notification& note);
    void hideHDBoxes();
    void showTime(DVDTimecodeTextField* field, uint64_t time);
    template <class Change>
    void edit(Change&& change);

    DVDTimecodeTextField* m_AbsoluteTimecode = nullptr;
    DVDTimecodeTextField* m_RelativeTimecode = nullptr;
    QCheckBox* m_LintrelCheckbox = nullptr;
    Glaze::TextField* m_AccessNameTextField = nullptr;
    Glaze::TextField* m_AccessURLTextField = nullptr;
    QCheckBox* m_PauseAfterVOBUButton = nullptr;
    DVDPopupButton* m_MenuPopUp = nullptr;
    QCheckBox* m_ChapterButton = nullptr;
    QCheckBox* m_CellButton = nullptr;
    QCheckBox* m_DualLayerButton = nullptr;
    QCheckBox* m_HighlightButton = nullptr;
    DVDPopupButton* m_MacrovisionLevelPopUp = nullptr;
    QLabel* m_ChapterThumbnailImage = nullptr;
    VEZIInspectorTimeSlider* m_ChapterThumbnailSlider = nullptr;
    VEZIInspectorStepper* m_AbsoluteGOPStepper = nullptr;
    VEZIInspectorStepper* m_RelativeGOPStepper = nullptr;
    QPushButton* m_SaveThumbnailButton = nullptr;
    DVDOID m_FirstStreamID = 0;
    bool m_refreshing = false;
    VEZIInspectorPaneObservations m_observations;
    Platform::ObserverToken m_cursorToken;
};

class VEZIInspectorMarkerViewUserOpsModule : public VEZIInspectorTrackViewModule2 {
public:
    VEZIInspectorMarkerViewUserOpsModule();
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    // The check box's action.
    void setSameAsTrack();
    void _setPushButtonStates();
    bool disableTable() const { return _disableTable; }
    QCheckBox* sameAsTrackButton() const { return _sameAsTrackButton; }

protected:
    void addControlsAboveOutline(QWidget* view, QVBoxLayout* layout) override;

private:
    QCheckBox* _sameAsTrackButton = nullptr;
    bool _disableTable = false;
};

void VEZIRegisterInspectorMarkerPaneClasses();
