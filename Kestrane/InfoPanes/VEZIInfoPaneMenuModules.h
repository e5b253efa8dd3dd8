// The "Advanced" tab of a menu and of a layered menu (VEZIMenuPIModule): the return action, default
// button, highlight condition, the disc's current language and the number pad; the button offset;
// the menu's drop shadow (opacity, radius, offset, angle, colour); display mode and resolution; and,
// for a layered menu, which layers of the background picture are visible. Each control writes one
// property through the adapters (one undo step) and follows the model's change messages.
#pragma once

#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"

#include <memory>

class DVDChoiceList;
class DVDPopupButton;
class QComboBox;
class QDial;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VEZIColorWell;
class VEZIInspectorPanelTableModel;
class VEZITableViewForPanels;

class VEZIMenuPIModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 11;
    // viewName: "VEZIMenuEditorMenuTabModule" (a menu) or "VEZILayeredMenuAdvancedPIModule" (a
    // layered menu, with the layer table).
    explicit VEZIMenuPIModule(const QString& viewName);
    ~VEZIMenuPIModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshPopUpButtons();
    void refreshButtonOffset();
    void refreshShadowAlpha();
    void refreshShadowDiffusion();
    void refreshShadowDistance();
    void refreshShadowAngle();
    void refreshShadowColor();
    void _refreshResolution();
    void _refreshDisplayModePopup();
    void _adjustControlsForStandardVersion();
    void reloadBackgroundTable();

    // ---- Actions (sender: the control that sent it) ----
    void setButtonOffset();
    void setShadowAlpha(QObject* sender);
    void setShadowDiffusion(QObject* sender);
    void setShadowDistance(QObject* sender);
    void setShadowAngle(QObject* sender);
    void setShadowColor();
    void setAspectRatioMode(int index);
    void setResolution(int index);
    void setAllBackgroundLayers(bool on);
    // A click in the "Visible" column of row.
    void toggleBackgroundLayer(int row);

    // Rows of the layer table, top layer first; the list item a row shows.
    int numberOfRows() const;
    static int layerOfRow(int row, int count) { return count - row - 1; }

    bool isLayered() const { return m_layered; }
    DVDPopupButton* returnActionPopUp() const { return m_ReturnActionPopUp; }
    DVDPopupButton* defaultButtonPopUp() const { return m_DefaultButtonPopUp; }
    DVDPopupButton* highlightConditionPopUp() const { return m_HighlightConditionPopUp; }
    DVDPopupButton* languagesPopUp() const { return m_LanguagesPopUp; }
    DVDPopupButton* numberPadPopUp() const { return m_NumberPadPopUp; }
    QLineEdit* buttonOffset() const { return m_ButtonOffset; }
    QLineEdit* alphaText() const { return m_AlphaText; }
    QDoubleSpinBox* alphaStepper() const { return m_AlphaStepper; }
    QLineEdit* diffusionText() const { return m_DiffusionText; }
    QDoubleSpinBox* diffusionStepper() const { return m_DiffusionStepper; }
    QLineEdit* distanceText() const { return m_DistanceText; }
    QDoubleSpinBox* distanceStepper() const { return m_DistanceStepper; }
    QDial* angleDial() const { return m_AngleDial; }
    QDoubleSpinBox* angleStepper() const { return m_AngleStepper; }
    QLineEdit* angleText() const { return m_AngleText; }
    VEZIColorWell* shadowColorWell() const { return m_ShadowColorWell; }
    QComboBox* displayModePopUp() const { return m_DisplayModePopUp; }
    QComboBox* resolutionPopUp() const { return m_ResolutionPopUp; }
    QLabel* resolutionTextField() const { return m_ResolutionTextField; }
    VEZITableViewForPanels* backgroundTableView() const { return m_BackgroundTableView; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void handleDiskChanged(const Platform::Notification& note);
    void bindPopUps();
    void showFloat(QLineEdit* text, QDoubleSpinBox* stepper, float value);
    void reportRefusal();
    template <class Change>
    void edit(Change&& change);

    bool m_layered = false;
    DVDPopupButton* m_LanguagesPopUp = nullptr;
    QComboBox* m_DisplayModePopUp = nullptr;
    DVDPopupButton* m_DefaultButtonPopUp = nullptr;
    DVDPopupButton* m_ReturnActionPopUp = nullptr;
    DVDPopupButton* m_HighlightConditionPopUp = nullptr;
    DVDPopupButton* m_NumberPadPopUp = nullptr;
    QLineEdit* m_ButtonOffset = nullptr;
    QLineEdit* m_AlphaText = nullptr;
    QDoubleSpinBox* m_AlphaStepper = nullptr;
    QLineEdit* m_DiffusionText = nullptr;
    QDoubleSpinBox* m_DiffusionStepper = nullptr;
    QLineEdit* m_DistanceText = nullptr;
    QDoubleSpinBox* m_DistanceStepper = nullptr;
    QDial* m_AngleDial = nullptr;
    QDoubleSpinBox* m_AngleStepper = nullptr;
    QLineEdit* m_AngleText = nullptr;
    VEZIColorWell* m_ShadowColorWell = nullptr;
    VEZITableViewForPanels* m_BackgroundTableView = nullptr;
    VEZIInspectorPanelTableModel* m_layersModel = nullptr;
    QComboBox* m_ResolutionPopUp = nullptr;
    QLabel* m_ResolutionTextField = nullptr;
    std::shared_ptr<DVDChoiceList> m_BackgroundLayerList;
    bool m_refreshing = false;
    VEZIInspectorPaneObservations m_diskObservation;
};

// The menu editor's "Advanced" tab of a menu: the menu pane on the menu's layout, which refreshes
// only while it shows a menu of a project.
class VEZIMenuEditorMenuTabModule : public VEZIMenuPIModule {
public:
    VEZIMenuEditorMenuTabModule();
    void refreshAllControls() override;
};

void VEZIRegisterInspectorMenuPaneClasses();
