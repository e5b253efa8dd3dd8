// A pop-up button bound to one single-choice property of one data object (object id and
// property-name number). It shows the current value's name as its title, follows changes of the
// property through the project's property-changed notifications, and builds a fresh
// DVDChoiceListMenu each time it is opened, leaving out excluded values. A current value inside a
// submenu shows as a checked top item above a separator.
//
// The button does not hold the project: its owner keeps the project alive while it is bound.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Glaze/Glaze.h"
#include "Runtime/NotificationCenter.h"

#include <QList>
#include <functional>
#include <memory>

class DVDChoiceList;
class DVDChoiceListMenu;
class DVDProject;
namespace Platform {
struct Notification;
}

class DVDPopupButton : public Glaze::PopUpButton {
public:
    explicit DVDPopupButton(QWidget* parent = nullptr);
    ~DVDPopupButton() override;

    // Binds the button (object id 0 unbinds it); the same binding again does nothing.
    void setParentID(DVDOID oid, uint32_t propertyID, DVDProject* project);
    // With a choice list in place of the property's own.
    void setParentID(DVDOID oid, uint32_t propertyID, DVDProject* project, std::shared_ptr<DVDChoiceList> list);
    void excludeItemValue(uint64_t value);
    void clearExcludedValues() { m_excludedItems.clear(); }
    // 0 for an invalid object id.
    uint64_t itemValue() const;

    DVDChoiceListMenu* getChoiceListMenu();
    // Rebuilds the menu and selects the current value (only when enabled and bound).
    void refreshMenu();
    void refreshButton();
    void handleButtonPropertyChanged(const Platform::Notification& note);
    void itemSelected(QAction* item);
    // Called after the menu was shown and closed (whether or not a value was chosen).
    void setAction(std::function<void(DVDPopupButton*)> action) { m_buttonAction = std::move(action); }
    // The name of the undo step a choice makes.
    void setUndoName(const QString& name) { m_undoName = name; }

    QString title() const { return currentText(); }
    DVDChoiceListMenu* menu() const { return m_choiceListMenu.get(); }
    QAction* selectedItem() const { return m_selectedItem; }
    DVDOID parentID() const { return m_oid; }
    uint32_t propertyID() const { return m_propertyID; }

    // What a mouse press does: refresh, show the menu, then the action.
    void mouseDown();
    // What choosing the value's item in the open menu does, then the action; false (nothing
    // chosen) when the button is disabled or its menu offers no item of that value.
    bool chooseItemValue(uint64_t value);
    // Whether the menu, built afresh, offers an item of the value.
    bool offersItemValue(uint64_t value);

protected:
    void showPopup() override { mouseDown(); }
    // Shows the menu under the button until the user chooses or dismisses it.
    virtual void popUpMenu(DVDChoiceListMenu* menu);

private:
    void setTitle(const QString& title);
    void selectItem(QAction* item);
    std::shared_ptr<DVDChoiceList> choiceList() const;

    uint32_t m_propertyID = 0;
    DVDOID m_oid = 0;
    DVDProject* m_project = nullptr;
    std::unique_ptr<DVDChoiceListMenu> m_choiceListMenu;
    std::shared_ptr<DVDChoiceList> m_choiceList;
    QList<uint64_t> m_excludedItems;
    QAction* m_selectedItem = nullptr;
    std::function<void(DVDPopupButton*)> m_buttonAction;
    QString m_undoName;
    Platform::ObserverGroup m_observers{this};
};
