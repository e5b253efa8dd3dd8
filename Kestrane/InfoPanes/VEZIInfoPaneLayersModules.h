// The layer tabs of a layered menu and of its buttons. A layered menu takes its background from a
// picture with named layers; its buttons show or hide layers of that picture.
//  - VEZIMenuLayersPIModule ("General" of a layered menu, VEZIInspectorLayeredMenuLayersViewModule):
//    the background and overlay pictures, the always-visible background layers, the one overlay layer
//    used as subpicture (two tables in a splitter), and the end state with its time-out (0..254 s)
//    and the time-out's target.
//  - VEZIButtonLayersPIModule ("Layers" of a layered menu's button,
//    VEZIInspectorLayeredButtonLayersViewModule): per button state (normal, selected, activated) the
//    visible layers of the menu's background picture. The menu editor's "Layers" tab of a button
//    (VEZIMenuEditorButtonLayersTabModule) is the same pane.
// Layer rows run from the top layer down; a layer named "-" is a separator row. Every change is one
// adapter write and one undo step; the tables follow the model's messages and a modified picture.
#pragma once

#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"

#include <memory>

class DVDChoiceList;
class DVDPopupButton;
class QComboBox;
class QLineEdit;
class QSplitter;
class VEZIInspectorPanelTableModel;
class VEZITableViewForPanels;

class VEZIMenuLayersPIModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int kSplitTopMinimum = 110;
    static constexpr int kSplitBottomMinimum = 130;

    VEZIMenuLayersPIModule();
    ~VEZIMenuLayersPIModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return 10; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshEndStateControls();
    void refreshBackgroundPopup();
    void refreshOverlayPopup();

    // The end-state pop-up's action: the chosen item's code (0 still, 1 time-out, 2 loop).
    void setEndState(int index);
    // The seconds field's action: clamped to 0..254 before it is stored.
    void setSeconds();
    void setAllBackgroundLayers(bool on);
    void toggleBackgroundLayer(int row);
    // A box turned on in the overlay table makes its layer the overlay; turning it off changes nothing.
    void chooseOverlayLayer(int row);

    QComboBox* endStatePopup() const { return m_EndStatePopup; }
    QLineEdit* timeoutSecondsText() const { return m_TimeoutSecondsText; }
    DVDPopupButton* timeoutActionPopup() const { return m_TimeoutActionPopup; }
    DVDPopupButton* backgroundPopup() const { return m_BackgroundPopup; }
    DVDPopupButton* overlayPopup() const { return m_OverlayPopup; }
    VEZITableViewForPanels* backgroundTableView() const { return m_BackgroundTableView; }
    VEZITableViewForPanels* overlayTableView() const { return m_OverlayTableView; }
    QSplitter* splitView() const { return m_SplitView; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void reloadTables();
    void observeMenuAsset();

    QComboBox* m_EndStatePopup = nullptr;
    QLineEdit* m_TimeoutSecondsText = nullptr;
    DVDPopupButton* m_TimeoutActionPopup = nullptr;
    VEZITableViewForPanels* m_BackgroundTableView = nullptr;
    VEZITableViewForPanels* m_OverlayTableView = nullptr;
    VEZIInspectorPanelTableModel* m_backgroundModel = nullptr;
    VEZIInspectorPanelTableModel* m_overlayModel = nullptr;
    DVDPopupButton* m_BackgroundPopup = nullptr;
    DVDPopupButton* m_OverlayPopup = nullptr;
    QSplitter* m_SplitView = nullptr;
    std::shared_ptr<DVDChoiceList> m_BackgroundLayerList;
    std::shared_ptr<DVDChoiceList> m_OverlayLayerList;
    Platform::ObserverToken m_assetObservation;
    bool m_refreshing = false;
};

class VEZIInspectorLayeredMenuLayersViewModule : public VEZIMenuLayersPIModule {
public:
    static constexpr int32_t kSubCategoryID = 46;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
};

class VEZIButtonLayersPIModule : public VEZIInspectorSubCategoryViewModule {
public:
    VEZIButtonLayersPIModule();
    ~VEZIButtonLayersPIModule() override;

    // A new button: its menu and its layer list, both observed.
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    // A click in the column of state 0 (normal), 1 (selected) or 2 (activated).
    void toggleLayer(int state, int row);

    DVDOID menuOID() const { return m_MenuOID; }
    VEZITableViewForPanels* buttonLayersTableView() const { return m_ButtonLayersTableView; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void handleMenuChanged(const Platform::Notification& note);
    void reloadTable();
    // The state columns' header images and tips.
    void setColumnHeaderImages();

    VEZITableViewForPanels* m_ButtonLayersTableView = nullptr;
    VEZIInspectorPanelTableModel* m_model = nullptr;
    std::shared_ptr<DVDChoiceList> m_ButtonLayerList;
    DVDOID m_MenuOID = 0;
    VEZIInspectorPaneObservations m_observations;
    Platform::ObserverToken m_assetObservation;
};

class VEZIInspectorLayeredButtonLayersViewModule : public VEZIButtonLayersPIModule {
public:
    static constexpr int32_t kSubCategoryID = 52;
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
};

// The menu editor's "Layers" tab of a button: the button layers pane under its own label and number.
class VEZIMenuEditorButtonLayersTabModule : public VEZIButtonLayersPIModule {
public:
    static constexpr int32_t kSubCategoryID = 19;
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
};

void VEZIRegisterInspectorLayerPaneClasses();
