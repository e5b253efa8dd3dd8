#include "DVDUI/DVDChoiceListMenu.h"

#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {

std::shared_ptr<DVDChoiceList> ownListOf(DVDProperty* property)
{
    TSAssert(property);
    auto* choice = dynamic_cast<DVDSingleChoiceProperty*>(property);
    return choice ? choice->getChoiceList() : nullptr;
}

} // namespace

DVDChoiceListMenu::DVDChoiceListMenu(DVDOID oid, DVDProject* project, DVDProperty* property,
                                     std::shared_ptr<DVDChoiceList> list, Action action,
                                     const QList<uint64_t>& excludedItems, QWidget* parent)
    : Glaze::Menu(QString(), parent),
      m_property(property),
      m_project(project),
      m_oid(oid),
      m_action(std::move(action)),
      m_excludedItems(excludedItems)
{
    TSAssert(project);
    TSAssert(property);
    TSAssert(oid != 0);
    makeChoiceListMenu(list, this);
}

DVDChoiceListMenu::DVDChoiceListMenu(DVDOID oid, DVDProject* project, DVDProperty* property, Action action,
                                     const QList<uint64_t>& excludedItems, QWidget* parent)
    : DVDChoiceListMenu(oid, project, property, ownListOf(property), std::move(action), excludedItems, parent)
{
}

QString DVDChoiceListMenu::persistentName() const
{
    return m_property ? m_property->getPersistenceNameNS() : QString();
}

uint64_t DVDChoiceListMenu::currentValue() const
{
    if (!m_project)
        return 0;
    return MethodsFromInterfaceLayer(*m_project).getSingleChoiceProperty(m_oid, persistentName());
}

uint64_t DVDChoiceListMenu::valueOfItem(const QAction* item)
{
    return item ? item->data().toULongLong() : 0;
}

void DVDChoiceListMenu::makeChoiceListMenu(const std::shared_ptr<DVDChoiceList>& list, DVDChoiceListMenu* menu)
{
    if (!list || !menu)
        return;
    const uint32_t count = list->getNumItemsH();
    for (uint32_t i = 0; i < count; ++i) {
        if (list->isSeparatorH(i))
            continue;
        const QString name = list->getItemNameH(i);
        if (!list->isHierarchItem(i)) {
            const uint64_t current = currentValue();
            const uint64_t value = list->getItemValueH(i);
            if (isValueExcludedItem(value))
                continue;
            QAction* item = menu->addAction(name);
            item->setData(QVariant::fromValue<qulonglong>(value));
            item->setEnabled(list->isValidH(i));
            item->setCheckable(true);
            item->setChecked(value == current);
            QObject::connect(item, &QAction::triggered, menu, [menu, item] { menu->targetSelected(item); });
            if (value == current)
                menu->m_selectedMenuItem = item;
        } else {
            auto* sub = new DVDChoiceListMenu(m_oid, m_project, m_property, list->getSubChoiceList(i), m_action,
                                              m_excludedItems, menu);
            sub->setTitle(name);
            menu->addMenu(sub);
        }
    }
}

void DVDChoiceListMenu::setUndoName(const QString& name)
{
    m_undoName = name;
    for (DVDChoiceListMenu* sub : findChildren<DVDChoiceListMenu*>(QString(), Qt::FindDirectChildrenOnly))
        sub->setUndoName(name);
}

void DVDChoiceListMenu::setExcludedItems(const QList<uint64_t>& excludedItems)
{
    m_excludedItems = excludedItems;
    m_selectedMenuItem = nullptr;
    clear(); // deletes the items the menu owns
    for (DVDChoiceListMenu* sub : findChildren<DVDChoiceListMenu*>(QString(), Qt::FindDirectChildrenOnly))
        delete sub;
    if (m_property)
        makeChoiceListMenu(ownListOf(m_property), this);
}

void DVDChoiceListMenu::targetSelected(QAction* item)
{
    const uint64_t value = valueOfItem(item);
    if (m_project && value != currentValue()) {
        DVDUndoManager* undo = m_undoName.isEmpty() ? nullptr : m_project->getUndoManager();
        const uint32_t frame = undo ? undo->openUndoFrame(m_undoName) : 0;
        MethodsFromInterfaceLayer(*m_project).setSingleChoiceProperty(m_oid, persistentName(), value);
        if (undo)
            undo->closeUndoFrame(frame);
    }
    if (m_action)
        m_action(item);
}
