#include "DVDUI/DVDPopupButton.h"

#include "DVDUI/DVDChoiceListMenu.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/NotificationCenter.h"

#include <QFont>

#include <functional>

DVDPopupButton::DVDPopupButton(QWidget* parent) : Glaze::PopUpButton(parent) {}

DVDPopupButton::~DVDPopupButton() = default;

void DVDPopupButton::setTitle(const QString& title)
{
    if (count() == 1 && itemText(0) == title)
        return;
    clear();
    addItem(title);
    setCurrentIndex(0);
}

void DVDPopupButton::selectItem(QAction* item)
{
    m_selectedItem = item;
    setTitle(item ? item->text() : QString());
}

void DVDPopupButton::setParentID(DVDOID oid, uint32_t propertyID, DVDProject* project)
{
    if (oid == m_oid && propertyID == m_propertyID && project == m_project)
        return;
    m_observers.clear();
    m_oid = oid;
    m_propertyID = propertyID;
    m_project = project;
    if (oid == 0) {
        setTitle(QString());
        return;
    }
    if (project)
        MethodsFromInterfaceLayer(*project).addDVDObserver(
            m_observers, [this](const Platform::Notification& n) { handleButtonPropertyChanged(n); },
            eMESSAGE_PROPERTY_CHANGED, oid);
    setProperty("tag", propertyID);
    refreshButton();
}

void DVDPopupButton::setParentID(DVDOID oid, uint32_t propertyID, DVDProject* project,
                                 std::shared_ptr<DVDChoiceList> list)
{
    m_choiceList = std::move(list);
    setParentID(oid, propertyID, project);
}

void DVDPopupButton::excludeItemValue(uint64_t value)
{
    m_excludedItems.append(value);
}

uint64_t DVDPopupButton::itemValue() const
{
    if (!isValidOID(m_oid) || !m_project)
        return 0;
    return MethodsFromInterfaceLayer(*m_project).getSingleChoiceProperty(m_oid,
                                                                        getPropertyStringWithNumber(int32_t(m_propertyID)));
}

std::shared_ptr<DVDChoiceList> DVDPopupButton::choiceList() const
{
    if (m_choiceList)
        return m_choiceList;
    if (!m_project)
        return nullptr;
    auto* property = dynamic_cast<DVDSingleChoiceProperty*>(MethodsFromInterfaceLayer(*m_project).getPropertyByPersname(
        m_oid, getPropertyStringWithNumber(int32_t(m_propertyID))));
    return property ? property->getChoiceList() : nullptr;
}

void DVDPopupButton::refreshButton()
{
    if (!m_project || m_oid == 0)
        return;
    const uint64_t value = itemValue();
    const auto list = choiceList();
    if (!list)
        return;
    const uint32_t position = list->findValue(value);
    if (position == DVDChoiceList::POS_NOTFOUND)
        return;
    const QString name = list->getItemName(position);
    if (!name.isNull())
        setTitle(name);
}

void DVDPopupButton::handleButtonPropertyChanged(const Platform::Notification& note)
{
    if (uint32_t(DVDMessageHelper::getPropertyNameNrInNotification(note)) == m_propertyID)
        refreshButton();
}

DVDChoiceListMenu* DVDPopupButton::getChoiceListMenu()
{
    if (!m_project || m_oid == 0) {
        m_choiceListMenu.reset();
        m_selectedItem = nullptr;
        return nullptr;
    }
    DVDProperty* property = MethodsFromInterfaceLayer(*m_project).getPropertyByPersname(
        m_oid, getPropertyStringWithNumber(int32_t(m_propertyID)));
    TSAssert(property);
    auto* choice = dynamic_cast<DVDSingleChoiceProperty*>(property);
    auto list = m_choiceList ? m_choiceList : (choice ? choice->getChoiceList() : nullptr);
    m_selectedItem = nullptr;
    m_choiceListMenu = std::make_unique<DVDChoiceListMenu>(
        m_oid, m_project, property, list, [this](QAction* item) { itemSelected(item); }, m_excludedItems);
    m_choiceListMenu->setUndoName(m_undoName);
    return m_choiceListMenu.get();
}

void DVDPopupButton::refreshMenu()
{
    if (!isEnabled() || !m_project || m_oid == 0)
        return;
    DVDChoiceListMenu* menu = getChoiceListMenu();
    if (!menu)
        return;
    auto* property = dynamic_cast<DVDSingleChoiceProperty*>(MethodsFromInterfaceLayer(*m_project).getPropertyByPersname(
        m_oid, getPropertyStringWithNumber(int32_t(m_propertyID))));
    TSAssert(property);
    const auto list = m_choiceList ? m_choiceList : (property ? property->getChoiceList() : nullptr);
    TSAssert(list);
    if (!property || !list) {
        selectItem(menu->getSelectedMenuItem());
        return;
    }
    const uint64_t value = property->getSelectedItemValue();
    const QString name = property->getSelectedItemName();
    const uint32_t position = list->findValue(value);
    const QStringList path = position == DVDChoiceList::POS_NOTFOUND ? QStringList() : list->getPathAtPosH(position);
    if (path.size() <= 1) {
        selectItem(menu->getSelectedMenuItem());
        return;
    }
    // The value lies in a submenu. The menu keeps the list's order (an item put first would move every
    // other one down a row from where the list has it); the value is checked in its submenu and each
    // submenu on the way to it is marked, checked and in bold, so the current one is found from the top.
    const std::function<QAction*(QMenu*)> find = [&](QMenu* level) -> QAction* {
        for (QAction* item : level->actions()) {
            if (QMenu* sub = item->menu()) {
                if (QAction* found = find(sub)) {
                    item->setCheckable(true);
                    item->setChecked(true);
                    QFont font = item->font();
                    font.setBold(true);
                    item->setFont(font);
                    return found;
                }
            } else if (!item->isSeparator() && item->data().isValid() && DVDChoiceListMenu::valueOfItem(item) == value) {
                return item;
            }
        }
        return nullptr;
    };
    if (QAction* current = find(menu)) {
        current->setChecked(true);
        selectItem(current);
        return;
    }
    // Not offered (an excluded value): the title still names it.
    selectItem(nullptr);
    setTitle(name);
}

void DVDPopupButton::itemSelected(QAction* item)
{
    selectItem(item);
    refreshButton();
}

void DVDPopupButton::popUpMenu(DVDChoiceListMenu* menu)
{
    // Over the current item when it is one of the top level's, else below the button.
    QAction* at = m_selectedItem && menu->actions().contains(m_selectedItem) ? m_selectedItem : nullptr;
    menu->exec(mapToGlobal(QPoint(0, height())), at);
}

namespace {
QAction* DVDPopupButtonItemOfValue(QMenu* menu, uint64_t value)
{
    for (QAction* item : menu->actions()) {
        if (QMenu* sub = item->menu()) {
            if (QAction* found = DVDPopupButtonItemOfValue(sub, value))
                return found;
        } else if (!item->isSeparator() && item->isEnabled() && item->data().isValid() &&
                   DVDChoiceListMenu::valueOfItem(item) == value) {
            return item;
        }
    }
    return nullptr;
}
} // namespace

bool DVDPopupButton::offersItemValue(uint64_t value)
{
    DVDChoiceListMenu* menu = m_project && m_oid ? getChoiceListMenu() : nullptr;
    return menu && DVDPopupButtonItemOfValue(menu, value);
}

bool DVDPopupButton::chooseItemValue(uint64_t value)
{
    refreshMenu();
    QAction* item = isEnabled() && m_choiceListMenu ? DVDPopupButtonItemOfValue(m_choiceListMenu.get(), value) : nullptr;
    if (!item)
        return false;
    item->trigger();
    if (m_buttonAction)
        m_buttonAction(this);
    return true;
}

void DVDPopupButton::mouseDown()
{
    refreshMenu();
    if (isEnabled() && m_choiceListMenu)
        popUpMenu(m_choiceListMenu.get());
    if (m_buttonAction)
        m_buttonAction(this);
}
