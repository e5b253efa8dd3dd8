#include "NorvSupport/NorvInterface/NorvTypeToSelect.h"

#include <QAbstractItemModel>
#include <QTreeView>

NorvTypeToSelectCharacterSet& NorvTypeToSelectCharacterSet::sharedTypeToSelectCharacterSet()
{
    static NorvTypeToSelectCharacterSet set;
    return set;
}

bool NorvTypeToSelectCharacterSet::contains(QChar c) const
{
    return c.isLetterOrNumber() || c.isMark() || c.isPunct() || c.isSpace();
}

int NorvTypeToSelect::matchingOutlineRowByKeySelection(const QString& characters, double eventTime,
                                                       QTreeView* outlineView, QAbstractItemModel* dataSource,
                                                       int outlineColumn)
{
    const QChar first = characters.isEmpty() ? QChar(0) : characters.at(0);
    if (!outlineView || !dataSource || !NorvTypeToSelectCharacterSet::sharedTypeToSelectCharacterSet().contains(first))
        return -1;
    if (eventTime - m_ttsLastEventTime > m_ttsMaxKeydownInterval)
        m_ttsCharacters.clear();
    m_ttsCharacters += characters;
    m_ttsLastEventTime = eventTime;
    if (m_ttsCharacters.isEmpty())
        return -1;

    // Rows in display order: walk the expanded tree from the top.
    int row = 0;
    for (QModelIndex index = dataSource->index(0, outlineColumn); index.isValid();
         index = outlineView->indexBelow(index), ++row) {
        const QString description = dataSource->data(index.siblingAtColumn(outlineColumn), Qt::DisplayRole).toString();
        if (description.contains(m_ttsCharacters, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}
