// Control groups that the button, drop zone and text object tabs of the inspector share. Each group
// edits the object its pane shows, writes each change as one undo step through the adapters and is
// refreshed by its pane from the model's change messages.
//  - VEZIButtonGeometryGroup: the rectangle as six scrubbers (left, right, top, bottom, width,
//    height in pixels of the menu); an edit is clamped to the menu's picture and to 8 by 8 pixels.
//  - VEZIButtonLoopPointGroup: the motion loop point of the content asset (timecode field, slider,
//    stepper), a preview picture and the motion check box; a loop point lands on a GOP start.
//  - VEZIButtonRotationGroup: the rotation r (0..1) as a dial showing 1 - r and as degrees
//    (1 - r) x 360 in a field and a stepper; 360 degrees shows as 0.
//  - VEZIButtonHighlightGroup: the button's highlight set (shown 1 to 3), and the pattern colour
//    (16 swatches of the menu's palette) and contrast (0..15) of that set's selection colours.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "InfoPanes/VEZIButtonRectEditing.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class DVDTimecodeTextField;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDial;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QObject;
class QSpinBox;
class QWidget;
class VEZIInspectorPaneObservations;
class VEZIInspectorStepper;
class VEZIInspectorSubCategoryViewModule;
class VEZIScrubbingProSlider;

// The undo step name of the button tabs' edits.
QString VEZIButtonPaneUndoName();

// A dial over one full turn in tenths of a degree, its minimum drawn at the top: the dial made, and
// its value for a fraction of a turn (0..1) and back.
QDial* VEZIMakeTurnDial(QWidget* parent, const QString& name);
int VEZITurnDialValue(double fraction);
double VEZITurnDialFraction(int value);

class VEZIButtonGeometryGroup {
public:
    explicit VEZIButtonGeometryGroup(VEZIInspectorSubCategoryViewModule* pane) : m_pane(pane) {}
    // The six labelled scrubbers, named m_LeftCoord ... m_Height.
    QWidget* makeControls(QWidget* parent);
    // The stored rectangle into the fields.
    void refreshButtonCoordinates();
    // Empty fields.
    void clear();
    void setEnabled(bool on);
    // The author typed value into one field: clamp, show all six, store the rectangle.
    void coordinateDidChange(VEZIButtonRectEditing::Edge edge, double value);
    QSpinBox* scrubber(VEZIButtonRectEditing::Edge edge) const { return m_Coords[size_t(edge)]; }

private:
    void showEdges(const VEZIButtonEdges& edges);

    VEZIInspectorSubCategoryViewModule* m_pane;
    std::array<QSpinBox*, 6> m_Coords{};
    bool m_refreshing = false;
};

class VEZIButtonLoopPointGroup {
public:
    static constexpr int kSliderSteps = 10000;
    explicit VEZIButtonLoopPointGroup(VEZIInspectorSubCategoryViewModule* pane) : m_pane(pane) {}
    // The preview, the timecode field with its stepper, the slider and the motion check box.
    QWidget* makeControls(QWidget* parent);
    void refreshLoopControls();
    void refreshMotionCheckbox();
    void setLoopControlsEnabled(bool on);
    // From the field, the slider or the stepper (by sender); one step of the loop point.
    void setLoopTimecode(QObject* sender);
    // time / endTime as floats; 0 for an end of 0.
    static float normalizeSCRTime(uint64_t time, uint64_t endTime);

    DVDTimecodeTextField* loopTimecodeText() const { return m_LoopTimecodeText; }
    VEZIScrubbingProSlider* loopPointSlider() const { return m_LoopPointSlider; }
    VEZIInspectorStepper* loopPointStepper() const { return m_LoopPointStepper; }
    QLabel* previewImageView() const { return m_PreviewImageView; }
    QCheckBox* motionCheckbox() const { return m_MotionCheckbox; }

private:
    DVDOID contentVideoAsset() const;

    VEZIInspectorSubCategoryViewModule* m_pane;
    QLabel* m_PreviewImageView = nullptr;
    DVDTimecodeTextField* m_LoopTimecodeText = nullptr;
    VEZIScrubbingProSlider* m_LoopPointSlider = nullptr;
    VEZIInspectorStepper* m_LoopPointStepper = nullptr;
    QCheckBox* m_MotionCheckbox = nullptr;
    bool m_refreshing = false;
};

class VEZIButtonRotationGroup {
public:
    static constexpr double kStepperMaximum = 359.9;
    explicit VEZIButtonRotationGroup(VEZIInspectorSubCategoryViewModule* pane) : m_pane(pane) {}
    QWidget* makeControls(QWidget* parent);
    void refreshRotation();
    void setEnabled(bool on);
    // The three actions; each writes nothing from another kind of control.
    void setRotation(QObject* sender);
    void setRotationFromStepper(QObject* sender);
    void rotationTextDidChange(QObject* sender);

    // Degrees shown for a stored rotation (360 shows as 0), and the rotation stored for degrees.
    static double degreesForRotation(float rotation);
    static float rotationForDegrees(double degrees);

    QDial* rotationDial() const { return m_RotationDial; }
    QLineEdit* rotationText() const { return m_Rotation; }
    QDoubleSpinBox* rotationStepper() const { return m_RotationStepper; }

private:
    void store(float rotation);

    VEZIInspectorSubCategoryViewModule* m_pane;
    QDial* m_RotationDial = nullptr;
    QLineEdit* m_Rotation = nullptr;
    QDoubleSpinBox* m_RotationStepper = nullptr;
    bool m_refreshing = false;
};

class VEZIButtonHighlightGroup {
public:
    explicit VEZIButtonHighlightGroup(VEZIInspectorSubCategoryViewModule* pane);
    ~VEZIButtonHighlightGroup();
    // The set matrix (cells tagged 0, 1, 2), the swatch pop-up and the contrast slider and field.
    QWidget* makeControls(QWidget* parent);
    // The button about to be shown (0: none): its menu's palette and six colour infos are observed.
    void attach(DVDOID button);
    void refreshHighlightSet();
    void refreshHighlightColor(bool rebuild);
    void refreshHighlightOpacity();
    void refreshAll();
    // The 16 swatches of the menu's palette.
    void configureHighlightColorPopUp();
    void setHighlightSet(int tag);
    void setHighlightColor(int index);
    // From the slider or the field (by sender); the code is clamped to 0..15 before it is stored.
    void setHighlightOpacity(QObject* sender);
    // The colour set of the button's highlight set that the group edits (2n; 0 for another set).
    int32_t selectionColorSet() const;

    DVDOID menuOID() const { return m_MenuOID; }
    QButtonGroup* highlightSetMatrix() const { return m_HighlightSetMatrix; }
    QComboBox* highlightColorPopup() const { return m_HighlightColorPopup; }
    VEZIScrubbingProSlider* highlightContrastSlider() const { return m_HighlightContrastSlider; }
    QLineEdit* highlightContrastText() const { return m_HighlightContrastText; }

private:
    VEZIInspectorSubCategoryViewModule* m_pane;
    QButtonGroup* m_HighlightSetMatrix = nullptr;
    QComboBox* m_HighlightColorPopup = nullptr;
    VEZIScrubbingProSlider* m_HighlightContrastSlider = nullptr;
    QLineEdit* m_HighlightContrastText = nullptr;
    DVDOID m_MenuOID = 0;
    DVDOID m_ColorPaletteID = 0;
    DVDOID m_HighlightInfoID = 0;
    bool m_refreshing = false;
    std::unique_ptr<VEZIInspectorPaneObservations> m_observations;
};
