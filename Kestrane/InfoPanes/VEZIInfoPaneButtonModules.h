// The inspector's tabs of a menu button, a drop zone and a text object:
//  - VEZIButtonStylePIModule ("Style"): shape, content asset with its loop point and preview, text
//    with its position and offsets, the motion, active, text-in-highlight and shadow flags, the
//    highlight set and the pattern colour and opacity of that set; font and colour panels.
//  - VEZIButtonAdvancedPIModule ("Advanced"): the streams set on activation, the remote's
//    neighbours (also assigned automatically), auto action, invisible and the rectangle.
//  - VEZIDropZonePIModule ("Drop Zone"): content asset, shape, loop point, motion and shadow,
//    rectangle and rotation; a converted button added to a shown menu is followed.
//  - VEZITextObjectPIModule ("Text Object"): alignment, rotation (only while there is text), name,
//    font and colour panels.
// Every control writes one property through the adapters (one undo step) and follows the model's
// change messages.
#pragma once

#include "InfoPanes/VEZIInfoPaneButtonGroups.h"
#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"

class DVDPopupButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;
namespace Glaze {
class TextField;
}

// Opens the shared font panel on the object's text font; fonts picked there go to the object's
// text as one undo step each, as long as the panel was last opened for it.
void VEZIButtonPaneShowFontPanel(VEZIInspectorSubCategoryViewModule* pane);
// The same with the shared colour panel (alpha shown) and the text colour.
void VEZIButtonPaneShowColorPanel(VEZIInspectorSubCategoryViewModule* pane);

class VEZIButtonStylePIModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 17;
    VEZIButtonStylePIModule();
    ~VEZIButtonStylePIModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    // ---- Refreshes ----
    void refreshButtonText();
    void refreshTextPosition();
    void refreshButtonAsset();
    void refreshXOffset();
    void refreshYOffset();
    void refreshActiveCheckbox();
    void refreshHighlightTextCheckbox();
    void refreshDropShadowCheckbox();
    void refreshTextDropShadowCheckbox();
    void refreshButtonShape();
    void refreshShapeAsset();
    void refreshHighlightSet() { m_highlight.refreshHighlightSet(); }
    void refreshHighlightColor(bool rebuild) { m_highlight.refreshHighlightColor(rebuild); }
    void refreshHighlightOpacity() { m_highlight.refreshHighlightOpacity(); }
    void configureHighlightColorPopUp() { m_highlight.configureHighlightColorPopUp(); }

    // ---- Actions ----
    void setActiveState();
    void setHighlightTextState();
    void setDropShadowState();
    void setTextDropShadowState();
    void buttonTextDidChange();
    void textXOffsetDidChange();
    void textYOffsetDidChange();
    void setHighlightSet(int tag) { m_highlight.setHighlightSet(tag); }
    void setHighlightColor(int index) { m_highlight.setHighlightColor(index); }
    void setHighlightOpacity(QObject* sender) { m_highlight.setHighlightOpacity(sender); }

    // The colour set of the button's highlight set that the pane edits (2n; 0 for another set).
    int32_t selectionColorSet() const { return m_highlight.selectionColorSet(); }
    DVDOID menuOID() const { return m_highlight.menuOID(); }
    VEZIButtonHighlightGroup& highlightGroup() { return m_highlight; }
    VEZIButtonLoopPointGroup& loopPointGroup() { return m_loopPoint; }
    DVDPopupButton* assetPopup() const { return m_AssetPopup; }
    DVDPopupButton* shapePopup() const { return m_ShapePopup; }
    DVDPopupButton* textPositionPopup() const { return m_TextPositionPopup; }
    QLabel* shapeImageView() const { return m_ShapeImageView; }
    QPlainTextEdit* buttonTextField() const { return m_ButtonTextField; }
    QSpinBox* xOffsetText() const { return m_XOffsetText; }
    QSpinBox* yOffsetText() const { return m_YOffsetText; }
    QCheckBox* activeCheckbox() const { return m_ActiveCheckbox; }
    QCheckBox* highlightTextCheckbox() const { return m_HighlightTextCheckbox; }
    QCheckBox* dropShadowCheckbox() const { return m_DropShadowCheckbox; }
    QCheckBox* textDropShadowCheckbox() const { return m_TextDropShadowCheckbox; }
    QButtonGroup* highlightSetMatrix() const { return m_highlight.highlightSetMatrix(); }
    QComboBox* highlightColorPopup() const { return m_highlight.highlightColorPopup(); }
    VEZIScrubbingProSlider* highlightContrastSlider() const { return m_highlight.highlightContrastSlider(); }
    QLineEdit* highlightContrastText() const { return m_highlight.highlightContrastText(); }
    QPushButton* fontButton() const { return m_FontButton; }
    QPushButton* textColorButton() const { return m_TextColorButton; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void setCheck(QCheckBox* box, bool on, bool enabled = true);

    VEZIButtonLoopPointGroup m_loopPoint;
    VEZIButtonHighlightGroup m_highlight;
    DVDPopupButton* m_AssetPopup = nullptr;
    DVDPopupButton* m_ShapePopup = nullptr;
    QLabel* m_ShapeImageView = nullptr;
    QPlainTextEdit* m_ButtonTextField = nullptr;
    QPushButton* m_FontButton = nullptr;
    QPushButton* m_TextColorButton = nullptr;
    DVDPopupButton* m_TextPositionPopup = nullptr;
    QSpinBox* m_XOffsetText = nullptr;
    QSpinBox* m_YOffsetText = nullptr;
    QCheckBox* m_ActiveCheckbox = nullptr;
    QCheckBox* m_HighlightTextCheckbox = nullptr;
    QCheckBox* m_DropShadowCheckbox = nullptr;
    QCheckBox* m_TextDropShadowCheckbox = nullptr;
    bool m_refreshing = false;
};

class VEZIButtonAdvancedPIModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 18;
    VEZIButtonAdvancedPIModule();
    ~VEZIButtonAdvancedPIModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshStreamPopups();
    void refreshSubtitleStreamCheckBox();
    void refreshAutoAction();
    void refreshInvisible();
    void refreshNavigation();
    void clearAllProperties();
    void setControlsEnabled(bool on);

    // ---- Actions ----
    void setAutoAction();
    void setInvisible();
    void setSubtitleStreamState();
    void doAutoAssign();

    DVDOID menuOID() const { return m_MenuOID; }
    VEZIButtonGeometryGroup& geometryGroup() { return m_geometry; }
    DVDPopupButton* navPopUp(int direction) const { return m_Nav[size_t(direction)]; } // up, down, left, right
    DVDPopupButton* audioStreamPopUp() const { return m_AudioStreamPopUp; }
    DVDPopupButton* subtitleStreamPopUp() const { return m_SubtitleStreamPopUp; }
    DVDPopupButton* angleStreamPopUp() const { return m_AngleStreamPopUp; }
    QCheckBox* subtitleStreamCheckBox() const { return m_SubtitleStreamCheckBox; }
    QCheckBox* autoActionCheckBox() const { return m_AutoActionCheckBox; }
    QCheckBox* invisibleCheckBox() const { return m_InvisibleCheckBox; }
    QPushButton* autoAssignButton() const { return m_AutoAssignButton; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;
    // Controls a subclass adds below the flags, above the rectangle.
    virtual void addControlsAboveRectangle(QWidget* view, QVBoxLayout* layout);

private:
    void handleDiskPropertyChanged(const Platform::Notification& note);

    VEZIButtonGeometryGroup m_geometry;
    std::array<DVDPopupButton*, 4> m_Nav{};
    DVDPopupButton* m_AudioStreamPopUp = nullptr;
    DVDPopupButton* m_SubtitleStreamPopUp = nullptr;
    DVDPopupButton* m_AngleStreamPopUp = nullptr;
    QCheckBox* m_SubtitleStreamCheckBox = nullptr;
    QCheckBox* m_InvisibleCheckBox = nullptr;
    QCheckBox* m_AutoActionCheckBox = nullptr;
    QPushButton* m_AutoAssignButton = nullptr;
    DVDOID m_MenuOID = 0;
    bool m_refreshing = false;
    VEZIInspectorPaneObservations m_diskObservation;
};

// The tab of a layered menu's button: the Advanced tab's streams, neighbours, flags and rectangle
// with the highlight set, pattern colour and contrast of the Style tab (no automatic assignment).
class VEZIButtonPIModule : public VEZIButtonAdvancedPIModule {
public:
    VEZIButtonPIModule();
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    VEZIButtonHighlightGroup& highlightGroup() { return m_highlight; }

protected:
    void addControlsAboveRectangle(QWidget* view, QVBoxLayout* layout) override;

private:
    VEZIButtonHighlightGroup m_highlight;
};

// The layered button's first tab: "Button", sub-category 51.
class VEZIInspectorLayeredButtonViewModule : public VEZIButtonPIModule {
public:
    static constexpr int32_t kSubCategoryID = 51;
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
};

class VEZIDropZonePIModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 56;
    VEZIDropZonePIModule();
    ~VEZIDropZonePIModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshDropShadowCheckbox();
    void refreshActiveCheckbox();
    void refreshButtonShape();
    void refreshButtonAsset();

    void setDropShadowState();
    void setActiveState();

    VEZIButtonGeometryGroup& geometryGroup() { return m_geometry; }
    VEZIButtonLoopPointGroup& loopPointGroup() { return m_loopPoint; }
    VEZIButtonRotationGroup& rotationGroup() { return m_rotation; }
    DVDPopupButton* assetPopup() const { return m_AssetPopup; }
    DVDPopupButton* shapePopup() const { return m_ShapePopup; }
    QCheckBox* dropShadowCheckbox() const { return m_DropShadowCheckbox; }
    QCheckBox* activeCheckbox() const { return m_ActiveCheckbox; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void handleButtonConverted(const Platform::Notification& note);

    VEZIButtonGeometryGroup m_geometry;
    VEZIButtonLoopPointGroup m_loopPoint;
    VEZIButtonRotationGroup m_rotation;
    DVDPopupButton* m_AssetPopup = nullptr;
    DVDPopupButton* m_ShapePopup = nullptr;
    QLabel* m_ShapeImageView = nullptr;
    QCheckBox* m_DropShadowCheckbox = nullptr;
    QCheckBox* m_ActiveCheckbox = nullptr;
    bool m_refreshing = false;
    // The menus of the drop zones shown so far, watched for converted buttons.
    std::vector<DVDOID> m_watchedMenus;
    VEZIInspectorPaneObservations m_menuObservations;
};

class VEZITextObjectPIModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 58;
    VEZITextObjectPIModule();

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    // A new object is shown at once.
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshTextAlignment();
    void refreshRotation();
    void refreshButtonName();

    void setAlignment(int tag);
    // The name field's text becomes the object's name; an empty name puts the stored one back.
    void setButtonName();

    VEZIButtonRotationGroup& rotationGroup() { return m_rotation; }
    QButtonGroup* alignmentMatrix() const { return m_AlignmentMatrix; }
    QPushButton* fontButton() const { return m_FontButton; }
    QPushButton* colorButton() const { return m_ColorButton; }
    Glaze::TextField* nameField() const { return m_NameField; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    VEZIButtonRotationGroup m_rotation;
    QButtonGroup* m_AlignmentMatrix = nullptr;
    QPushButton* m_FontButton = nullptr;
    QPushButton* m_ColorButton = nullptr;
    Glaze::TextField* m_NameField = nullptr;
    bool m_refreshing = false;
};

void VEZIRegisterInspectorButtonPaneClasses();
