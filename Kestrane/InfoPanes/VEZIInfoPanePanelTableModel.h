// The model of a small table of an inspector pane: named columns whose values the pane answers, some
// of them columns of check boxes whose clicks the pane handles.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <functional>

// A table whose columns are named, answered by a pane.
class VEZIInspectorPanelTableModel : public QAbstractTableModel {
public:
    VEZIInspectorPanelTableModel(QStringList columns, std::function<int()> rows,
                                 std::function<QVariant(const QString&, int)> value, QObject* parent)
        : QAbstractTableModel(parent), m_columns(std::move(columns)), m_rows(std::move(rows)), m_value(std::move(value))
    {
    }
    // The check-box columns and what a click in one does (given the column); none for a table
    // without them.
    QStringList checkColumns;
    std::function<void(const QString&, int)> toggle;
    // Tool tips of column headers, by column index.
    QHash<int, QString> headerToolTips;
    // Images of column headers, by column index.
    QHash<int, QPixmap> headerImages;
    // Rows that are separators: no check box, not selectable; none without it.
    std::function<bool(int)> isSeparator;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows(); }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        const QString& column = m_columns[index.column()];
        if (checkColumns.contains(column)) {
            if (isSeparator && isSeparator(index.row()))
                return QVariant();
            if (role == Qt::CheckStateRole)
                return m_value(column, index.row()).toBool() ? Qt::Checked : Qt::Unchecked;
            return QVariant();
        }
        return role == Qt::DisplayRole ? m_value(column, index.row()) : QVariant();
    }
    bool setData(const QModelIndex& index, const QVariant&, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole || !checkColumns.contains(m_columns[index.column()]) || !toggle)
            return false;
        if (isSeparator && isSeparator(index.row()))
            return false;
        toggle(m_columns[index.column()], index.row());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        if (isSeparator && isSeparator(index.row()))
            return Qt::ItemIsEnabled;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (checkColumns.contains(m_columns[index.column()]))
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
            return QVariant();
        if (role == Qt::ToolTipRole)
            return headerToolTips.contains(section) ? QVariant(headerToolTips.value(section)) : QVariant();
        if (role == Qt::DecorationRole)
            return headerImages.contains(section) ? QVariant(headerImages.value(section)) : QVariant();
        return role == Qt::DisplayRole ? QVariant(m_columns[section]) : QVariant();
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    QStringList m_columns;
    std::function<int()> m_rows;
    std::function<QVariant(const QString&, int)> m_value;
};
