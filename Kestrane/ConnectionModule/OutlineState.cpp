#include "ConnectionModule/OutlineState.h"

#include "ConnectionModule/ConnectionModuleViews.h"
#include "Runtime/Log.h"

#include <QItemSelectionModel>
#include <QStringList>
#include <QTreeView>

QString OutlineState::keyFor(const QModelIndex& item) const
{
    if (m_delegate)
        return m_delegate->keyForOutlineItem(item);
    return QString::number(quintptr(item.internalPointer()));
}

QString OutlineState::debugStringFor(const QModelIndex& item) const
{
    if (m_delegate)
        return m_delegate->debugStringForOutlineItem(item);
    return QStringLiteral("item %1").arg(quintptr(item.internalPointer()), 0, 16);
}

void OutlineState::setToOutline(QTreeView& outline)
{
    if (m_isDebugEnabled)
        Platform::systemLog(QStringLiteral("OutlineState setToOutline"));
    for (const QModelIndex& row : ConnectionModuleTableSupport::outlineRows(outline)) {
        const QString key = keyFor(row);
        const bool expanded = outline.isExpanded(row);
        if (expanded)
            m_expandedItemKeys.insert(key);
        else
            m_expandedItemKeys.remove(key);
        if (m_isDebugEnabled)
            Platform::systemLog(QStringLiteral("    %1 %2 (%3)").arg(expanded ? u'+' : u'-').arg(key, debugStringFor(row)));
    }
    const QModelIndex selected = outline.selectionModel() ? outline.selectionModel()->currentIndex() : QModelIndex();
    const bool hasSelection = selected.isValid() && outline.selectionModel()->isSelected(selected);
    m_selectedItemKey = hasSelection ? std::optional<QString>(keyFor(selected)) : std::nullopt;
    if (m_isDebugEnabled)
        Platform::systemLog(QStringLiteral("    s %1").arg(m_selectedItemKey.value_or(QStringLiteral("nil"))));
}

void OutlineState::applyToOutline(QTreeView& outline) const
{
    if (m_isDebugEnabled)
        Platform::systemLog(QStringLiteral("OutlineState applyToOutline"));
    QModelIndex found;
    int foundRow = -1;
    // Walks from the top, one row after the other, so that the children of a row expanded on the
    // way are visited too.
    const QAbstractItemModel* model = outline.model();
    QModelIndex row = model && model->rowCount() > 0 ? model->index(0, 0) : QModelIndex();
    for (int number = 0; row.isValid(); row = outline.indexBelow(row), ++number) {
        const QString key = keyFor(row);
        const bool expand = m_expandedItemKeys.contains(key);
        if (expand)
            outline.expand(row);
        if (m_isDebugEnabled)
            Platform::systemLog(QStringLiteral("    %1 %2 (%3)").arg(expand ? u'=' : u'?').arg(key, debugStringFor(row)));
        if (m_selectedItemKey && key == *m_selectedItemKey) {
            found = row;
            foundRow = number;
        }
    }
    if (found.isValid()) {
        if (m_isDebugEnabled)
            Platform::systemLog(QStringLiteral("    s %1 %2 (%3)").arg(foundRow).arg(*m_selectedItemKey, debugStringFor(found)));
        ConnectionModuleTableSupport::selectRow(outline, found);
    } else if (outline.selectionModel())
        outline.selectionModel()->clear();
}

QVariantMap OutlineState::dictionary() const
{
    QStringList keys(m_expandedItemKeys.begin(), m_expandedItemKeys.end());
    keys.sort(); // a stable order in saved files
    QVariantMap d{{kExpandedItemsKey, keys}};
    if (m_selectedItemKey)
        d.insert(kSelectedItemKey, *m_selectedItemKey);
    return d;
}

void OutlineState::setToDictionary(const QVariantMap& dictionary)
{
    m_expandedItemKeys.clear();
    for (const QVariant& key : dictionary.value(kExpandedItemsKey).toList())
        m_expandedItemKeys.insert(key.toString());
    const QVariant selected = dictionary.value(kSelectedItemKey);
    m_selectedItemKey = selected.isValid() ? std::optional<QString>(selected.toString()) : std::nullopt;
}
