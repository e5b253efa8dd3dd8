// The Color Settings tabs: the colour-mapping pane tied to a menu (the menu's Colors tab) or to a
// button (the button's Color Settings tab), which edits its menu's normal colour info, palette and
// highlight info, starting from and following the button's highlight set ("ButtonGroup"). The menu
// editor's Colors tab of a button does the same for a button kept in its menu's button folder.
#pragma once

#include "InfoPanes/VEZIColorMappingModule.h"

class VEZIButtonColorMappingPIModule : public VEZIColorMappingModule {
public:
    static constexpr int32_t kSubCategoryID = 19;
    ~VEZIButtonColorMappingPIModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleButtonChanged(const Platform::Notification& note);

protected:
    // The inherited set-up starts from highlight set 0; the view here is made on first show, after
    // the button was set, so the button's own set is taken again.
    void viewDidLoad() override;

private:
    void stopObservingMenuAndButton();
    void takeButtonGroup();
    Platform::ObserverGroup m_menuAndButtonObservers{this};
};

class VEZIMenuEditorColorMappingTabModule : public VEZIColorMappingModule {
public:
    static constexpr int32_t kSubCategoryID = 13;
    ~VEZIMenuEditorColorMappingTabModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
};

// The menu editor's "Colors" tab of a button: the colours of the menu that holds the button (the
// parent of the button's folder), on the colour sets of the button's highlight set.
class VEZIMenuEditorButtonColorMappingTabModule : public VEZIColorMappingModule {
public:
    static constexpr int32_t kSubCategoryID = 18;
    ~VEZIMenuEditorButtonColorMappingTabModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    // A property of the button changed: a new highlight set refreshes the tab.
    void handleOIDChanged(const Platform::Notification& note) override;
    // A property of the button's menu changed.
    void handleMenuChanged(const Platform::Notification& note);

private:
    void stopObservingMenu();
    Platform::ObserverGroup m_menuObservers{this};
};
