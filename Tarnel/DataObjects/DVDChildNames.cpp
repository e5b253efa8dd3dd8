#include "DataObjects/DVDChildNames.h"

#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/Tarnelobject.h"

#include <algorithm>

bool DVDChildNames::isCurrent(const Tarnelobject& folder) const
{
    const auto& list = folder.getRealChildProperties();
    return list && m_list == list.get() && m_listStamp == list->stamp() &&
           m_nameChanges == DVDTextProperty::nameChanges();
}

void DVDChildNames::refresh(const Tarnelobject& folder)
{
    if (isCurrent(folder))
        return;
    m_counts.clear();
    m_names.clear();
    m_taken.clear();
    ++m_readings;
    const auto& list = folder.getRealChildProperties();
    m_list = list.get();
    m_listStamp = list ? list->stamp() : 0;
    m_nameChanges = DVDTextProperty::nameChanges();
    for (uint32_t i = 0; i < folder.getNumChildren(); ++i)
        if (const Tarnelobject* c = folder.getChildObj(i))
            add(c, c->getName());
}

void DVDChildNames::childInserted(const Tarnelobject& folder, const Tarnelobject& child)
{
    const auto& list = folder.getRealChildProperties();
    if (!list || m_list != list.get() || m_nameChanges != DVDTextProperty::nameChanges() ||
        m_names.contains(&child))
        return;
    m_listStamp = list->stamp();
    add(&child, child.getName());
}

void DVDChildNames::add(const Tarnelobject* child, const QString& name)
{
    m_names.insert(child, name);
    if (!name.isEmpty())
        ++m_counts[name];
}

bool DVDChildNames::isTakenByAnother(const QString& name, const Tarnelobject* child) const
{
    if (name.isEmpty())
        return false;
    uint32_t count = m_counts.value(name);
    if (count != 0)
        if (const auto own = m_names.constFind(child); own != m_names.cend() && *own == name)
            --count;
    return count != 0;
}

long DVDChildNames::firstNumberNotKnownTaken(const QString& stem, long from) const
{
    const auto it = m_taken.constFind(stem);
    return it != m_taken.cend() && it->from <= from && from < it->to ? it->to : from;
}

void DVDChildNames::noteNumbersTaken(const QString& stem, long from, long to)
{
    if (to <= from)
        return;
    Taken& taken = m_taken[stem];
    // Two runs are kept as one only when they touch; otherwise the later question's run wins.
    if (taken.to > taken.from && taken.from <= to && from <= taken.to) {
        taken.from = std::min(taken.from, from);
        taken.to = std::max(taken.to, to);
    } else {
        taken = {from, to};
    }
}
