// What an import of a text file (subtitle script, marker list) skipped or refused, as one text for the
// author: a heading, then each "<file>, line <n>: <why>" on a line of its own, at most `limit` of them
// and the number of the rest. Empty when there is nothing to say.
#pragma once

#include <QString>
#include <QStringList>

inline QString skippedLinesText(const QStringList& lines, int limit = 30)
{
    if (lines.isEmpty())
        return QString();
    QStringList shown = lines.mid(0, limit);
    if (lines.size() > limit)
        shown << QStringLiteral("… and %1 more").arg(lines.size() - limit);
    return QStringLiteral("Not imported:\n") + shown.join(QLatin1Char('\n'));
}
