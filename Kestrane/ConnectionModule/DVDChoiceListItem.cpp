#include "ConnectionModule/DVDChoiceListItem.h"

#include "DataObjects/DVDCachedChoiceList.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

DVDChoiceListItem::DVDChoiceListItem(VEZIProject& project, std::shared_ptr<DVDChoiceList> list, int32_t index)
    : m_project(&project), m_parentChoiceList(std::move(list)), m_index(index)
{
}

std::shared_ptr<DVDChoiceList> DVDChoiceListItem::choiceList() const
{
    if (!m_parentChoiceList || m_index < 0 || !m_parentChoiceList->isHierarchItem(uint32_t(m_index)))
        return nullptr;
    return m_parentChoiceList->getSubChoiceList(uint32_t(m_index));
}

uint64_t DVDChoiceListItem::value() const
{
    if (!m_parentChoiceList || m_index < 0)
        return 0;
    if (const auto sub = choiceList()) {
        const DVDChoiceList* inner = sub.get();
        if (const auto* cached = dynamic_cast<const DVDCachedChoiceList*>(inner); cached && cached->choiceList())
            inner = cached->choiceList().get();
        if (dynamic_cast<const DVDCompChoiceList*>(inner))
            return sub->getItemValue(0);
    }
    return m_parentChoiceList->getItemValueH(uint32_t(m_index));
}

std::shared_ptr<DVDChoiceList> DVDChoiceListItem::objectList() const
{
    return value() == 0 ? nullptr : choiceList();
}

Tarnelobject* DVDChoiceListItem::objectInProject() const
{
    const uint64_t v = value();
    if (v == 0 || choiceList() || !isValidOID(v))
        return nullptr;
    return m_project->getObjectByID(v);
}

QString DVDChoiceListItem::name() const
{
    if (!m_parentChoiceList || m_index < 0)
        return {};
    QString text = m_parentChoiceList->getItemNameH(uint32_t(m_index));
    text.replace(QStringLiteral("::"), QStringLiteral(":"));
    return text;
}

QString DVDChoiceListItem::identifierClassName(const DVDChoiceList& list)
{
    const DVDChoiceList* inner = &list;
    while (const auto* cached = dynamic_cast<const DVDCachedChoiceList*>(inner)) {
        if (!cached->choiceList())
            break;
        inner = cached->choiceList().get();
    }
    const char* mangled = typeid(*inner).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
    std::free(plain);
    return name;
}

const QString& DVDChoiceListItem::identifier() const
{
    if (m_identifier.isNull()) {
        QString cls = QStringLiteral("nil");
        if (const auto list = objectList())
            cls = identifierClassName(*list);
        else if (const Tarnelobject* object = objectInProject())
            cls = object->archiveClassName();
        m_identifier = cls + QLatin1Char('.') + QString::number(value());
    }
    return m_identifier;
}

bool DVDChoiceListItem::isSuppressedForObject(ConnectionAnswers::ChoiceListAsker asker) const
{
    if (!m_parentChoiceList || m_index < 0 || m_parentChoiceList->isSeparatorH(uint32_t(m_index)) || value() == 0)
        return true;
    if (const auto list = objectList())
        return ConnectionAnswers::isSuppressedChoiceListItem(*list);
    if (const Tarnelobject* object = objectInProject())
        return ConnectionAnswers::isSuppressedChoiceListItemForObject(*m_project, object->getID(), asker);
    return false;
}

QString DVDChoiceListItem::debugIdentifier() const
{
    const QString cls = m_parentChoiceList ? identifierClassName(*m_parentChoiceList) : QStringLiteral("nil");
    return QStringLiteral("%1:%2[%3]")
        .arg(cls)
        .arg(quintptr(m_parentChoiceList.get()), 0, 16)
        .arg(m_index);
}
