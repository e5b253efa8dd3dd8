// A menu filled from a single-choice property's choice list: one item per value, one submenu per
// hierarchical entry, separators of the list left out, excluded values left out, the property's
// current value checked. Choosing an item writes its value into the property through a
// set-property message (only when it differs) and then calls the action with the chosen item.
//
// The menu reaches the project only through the message adapter; it holds neither the project nor
// the property (their owner keeps them alive while the menu is up).
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Glaze/Glaze.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class DVDChoiceList;
class DVDProject;
class DVDProperty;

class DVDChoiceListMenu : public Glaze::Menu {
public:
    using Action = std::function<void(QAction* chosen)>;

    DVDChoiceListMenu(DVDOID oid, DVDProject* project, DVDProperty* property, std::shared_ptr<DVDChoiceList> list,
                      Action action, const QList<uint64_t>& excludedItems, QWidget* parent = nullptr);
    // With the property's own choice list.
    DVDChoiceListMenu(DVDOID oid, DVDProject* project, DVDProperty* property, Action action,
                      const QList<uint64_t>& excludedItems = {}, QWidget* parent = nullptr);

    void makeChoiceListMenu(const std::shared_ptr<DVDChoiceList>& list, DVDChoiceListMenu* parentMenu);
    // Replaces the excluded values and builds the items again from the property's own list.
    void setExcludedItems(const QList<uint64_t>& excludedItems);
    bool isValueExcludedItem(uint64_t value) const { return m_excludedItems.contains(value); }
    void targetSelected(QAction* item);
    // The name of the undo step a choice makes (its submenus' choices too); none leaves the step
    // to the project's own naming.
    void setUndoName(const QString& name);
    // The item checked when the menu was built; none when no item held the current value.
    QAction* getSelectedMenuItem() const { return m_selectedMenuItem; }
    bool validateMenuItem(QAction*) const { return true; }

    // The value an item stands for.
    static uint64_t valueOfItem(const QAction* item);

private:
    uint64_t currentValue() const;
    QString persistentName() const;

    DVDProperty* m_property;
    QPointer<QAction> m_selectedMenuItem;
    DVDProject* m_project;
    DVDOID m_oid;
    Action m_action;
    QList<uint64_t> m_excludedItems;
    QString m_undoName;
};
