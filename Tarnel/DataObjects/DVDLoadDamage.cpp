#include "DataObjects/DVDLoadDamage.h"

#include "DataObjects/Tarnelobject.h"

namespace {
thread_local DVDLoadDamage::Scope* tInnermost = nullptr;
}

DVDLoadDamage::Scope::Scope() : m_outer(tInnermost) { tInnermost = this; }

DVDLoadDamage::Scope::~Scope() { tInnermost = m_outer; }

QString DVDLoadDamage::Scope::summary(int limit) const
{
    QStringList lines = m_notes.mid(0, limit);
    if (m_notes.size() > limit)
        lines << QStringLiteral("… and %1 more").arg(m_notes.size() - limit);
    return lines.join(QLatin1Char('\n'));
}

void DVDLoadDamage::note(const Tarnelobject* object, const QString& key, const QString& what)
{
    if (!tInnermost)
        return;
    const QString owner = object ? QStringLiteral("%1 \"%2\"").arg(object->getClassPersName(), object->getName())
                                 : QStringLiteral("the project");
    tInnermost->m_notes << QStringLiteral("%1, \"%2\": %3").arg(owner, key, what);
}

bool DVDLoadDamage::isCollecting() { return tInnermost != nullptr; }
