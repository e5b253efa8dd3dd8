// The menu's user-operations tab (menus: sub-category 14, layered menus: 50): the display condition
// of its base, the pre-script run before the menu, the checkable outline of the remote-control
// operations the menu prohibits (grouped under headers; a header shows a mixed box when its rows
// disagree and a click or the space bar sets or clears all its rows), and the menu's web link.
// Every change is one adapter write and one undo step; the controls follow the model's messages.
#pragma once

#include "InfoPanes/VEZIInfoPaneTrackViewModules.h"

class QAVXUOPList;
class QAVXUOPOutlineModel;
class QPushButton;
class VEZIOutlineViewForPanels;

class VEZIMenuUserOpsPIModule : public VEZIInspectorDisplayConditionModule {
public:
    static constexpr int32_t kMenuSubCategory = 14;
    static constexpr int32_t kLayeredMenuSubCategory = 50;
    static constexpr uint32_t kMaxLintrelNameLength = 128;

    VEZIMenuUserOpsPIModule(int32_t subCategoryID, QString viewName);
    ~VEZIMenuUserOpsPIModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return _subCategoryID; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;

    // The menu's prohibited operations (none without a menu) and their one-step write.
    std::shared_ptr<DVDBitset> getMenuUOPs() const;
    void setMenuUOPs(const std::shared_ptr<DVDBitset>& uops);
    // Toggles a header or an operation row of the outline in the menu's set.
    void _toggleItem(const QModelIndex& row);
    void selectAll();
    void deselectAll();
    void setLintrelState();
    void setLintrelName();
    void setLintrelURL();
    void refreshLintrelState();
    void refreshLintrelName();
    void refreshLintrelURL();

    VEZIOutlineViewForPanels* userOpsOutlineView() const { return _userOpsOutlineView; }
    QAVXUOPOutlineModel* userOpsModel() const { return _userOpsModel; }
    DVDPopupButton* prescriptPopUp() const { return _prescriptPopUp; }
    QCheckBox* lintrelCheckbox() const { return _lintrelCheckbox; }
    Glaze::TextField* lintrelNameText() const { return _lintrelNameText; }
    Glaze::TextField* lintrelURLText() const { return _lintrelURLText; }
    QPushButton* disableAllButton() const { return _disableAllButton; }
    QPushButton* enableAllButton() const { return _enableAllButton; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    template <class Change>
    void menuChange(Change&& change);

    VEZIOutlineViewForPanels* _userOpsOutlineView = nullptr;
    QAVXUOPOutlineModel* _userOpsModel = nullptr;
    DVDPopupButton* _prescriptPopUp = nullptr;
    QCheckBox* _lintrelCheckbox = nullptr;
    Glaze::TextField* _lintrelNameText = nullptr;
    Glaze::TextField* _lintrelURLText = nullptr;
    QPushButton* _disableAllButton = nullptr;
    QPushButton* _enableAllButton = nullptr;
    std::unique_ptr<QAVXUOPList> _uopList;
    int32_t _subCategoryID;
    QString _viewName;
};

// The menu editor's "User Ops" tab of a menu: the user-operations pane under its own label. It keeps
// the menu pane's number 14: 13 is the menu's colour tab, and a torn-off tab is found by its number.
class VEZIMenuEditorUserOpsTabModule : public VEZIMenuUserOpsPIModule {
public:
    static constexpr int32_t kSubCategoryID = kMenuSubCategory;
    VEZIMenuEditorUserOpsTabModule();
    QString getLabel() const override;
};

void VEZIRegisterInspectorMenuUserOpsPaneClass();
