#include "Utilities/DVDAnimatedTableView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace {
// How long the rows take to slide apart.
constexpr int kAnimatedTableGapMilliseconds = 120;
}

// Paints the row that carries the gap in the part of its cell the gap leaves free.
class DVDAnimatedTableView::GapDelegate : public QAbstractItemDelegate {
public:
    GapDelegate(DVDAnimatedTableView* table) : QAbstractItemDelegate(table), m_table(table) {}
    QAbstractItemDelegate* target = nullptr;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!target)
            return;
        QStyleOptionViewItem shifted = option;
        if (index.row() == m_table->gapRow())
            shifted.rect.setTop(option.rect.top() + m_table->gapHeight());
        else
            shifted.rect.setHeight(option.rect.height() - m_table->gapHeight());
        target->paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return target ? target->sizeHint(option, index) : QSize();
    }

private:
    DVDAnimatedTableView* m_table;
};

DVDAnimatedTableView::DVDAnimatedTableView(QWidget* parent) : NorvExtendedTableView(parent)
{
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    m_gapDelegate = new GapDelegate(this);
    m_gapAnimation = new QVariantAnimation(this);
    m_gapAnimation->setDuration(kAnimatedTableGapMilliseconds);
    m_gapAnimation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(m_gapAnimation, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) { applyGapHeight(value.toInt()); });
}

DVDAnimatedTableView::~DVDAnimatedTableView()
{
    m_Delegate = nullptr;
    m_dropSource = nullptr;
}

void DVDAnimatedTableView::clear()
{
    if (!selectionModel() || !selectionModel()->hasSelection())
        return;
    // Every selected row, however many: the rows are deleted from the highest down so that the
    // lower row numbers stay where they are.
    QList<int> rows = selectedRows();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    clearSelection();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (m_Delegate)
            m_Delegate->deleteChildFromList(*it);
    clearSelection();
}

void DVDAnimatedTableView::keyPressEvent(QKeyEvent* event)
{
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (deleteKey && state() != QAbstractItemView::EditingState &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        clear();
        return;
    }
    NorvExtendedTableView::keyPressEvent(event);
}

// ---- Drops ----

DVDTableDragInfo DVDAnimatedTableView::dragInfo(const QDropEvent* event) const
{
    return DVDTableDragInfo{event->mimeData(), event->source(), event->modifiers()};
}

int DVDAnimatedTableView::dropRowAt(const QPoint& point) const
{
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (count == 0)
        return 0;
    const int row = rowAt(point.y());
    if (row < 0)
        return point.y() < 0 ? 0 : count;
    int top = rowViewportPosition(row);
    int bottom = top + rowHeight(row);
    if (row == m_carrierRow && m_gapHeight > 0) {
        if (m_gapRow == row) {
            top += m_gapHeight;
            if (point.y() < top)
                return row;
        } else {
            bottom -= m_gapHeight;
            if (point.y() >= bottom)
                return count;
        }
    }
    return point.y() < (top + bottom) / 2 ? row : row + 1;
}

void DVDAnimatedTableView::dragEnterEvent(QDragEnterEvent* event)
{
    m_hasGrownView = false;
    dragMoveEvent(event);
}

void DVDAnimatedTableView::dragMoveEvent(QDragMoveEvent* event)
{
    int row = dropRowAt(event->position().toPoint());
    const Qt::DropAction operation =
        m_dropSource ? m_dropSource->tableViewValidateDrop(this, dragInfo(event), row) : Qt::IgnoreAction;
    if (operation == Qt::IgnoreAction) {
        closeGap();
        event->ignore();
        return;
    }
    m_lastProposedDropRow = row;
    setGapRow(row);
    event->setDropAction(operation);
    event->accept();
}

void DVDAnimatedTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    closeGap();
    m_hasGrownView = false;
    event->accept();
}

void DVDAnimatedTableView::dropEvent(QDropEvent* event)
{
    int row = dropRowAt(event->position().toPoint());
    const DVDTableDragInfo info = dragInfo(event);
    const Qt::DropAction operation =
        m_dropSource ? m_dropSource->tableViewValidateDrop(this, info, row) : Qt::IgnoreAction;
    closeGap();
    m_hasGrownView = false;
    if (operation == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    m_dropSource->tableViewAcceptDrop(this, info, row);
    // The data source has done all of it: the dragging view must not remove anything itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// ---- The gap ----

int DVDAnimatedTableView::gapSize() const
{
    return verticalHeader()->defaultSectionSize();
}

int DVDAnimatedTableView::gapCarrierRow() const
{
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (m_gapRow < 0 || count == 0)
        return -1;
    return std::min(m_gapRow, count - 1);
}

void DVDAnimatedTableView::setGapRow(int row)
{
    if (row == m_gapRow)
        return;
    closeGap();
    if (row < 0)
        return;
    m_gapRow = row;
    m_carrierRow = gapCarrierRow();
    m_carrierBaseHeight = m_carrierRow >= 0 ? rowHeight(m_carrierRow) : 0;
    m_hasGrownView = true;
    m_gapAnimation->stop();
    m_gapAnimation->setStartValue(0);
    m_gapAnimation->setEndValue(gapSize());
    m_gapAnimation->start();
}

void DVDAnimatedTableView::applyGapHeight(int height)
{
    if (m_gapRow < 0)
        return;
    m_gapHeight = height;
    if (m_carrierRow >= 0 && model() && m_carrierRow < model()->rowCount(rootIndex()))
        verticalHeader()->resizeSection(m_carrierRow, m_carrierBaseHeight + height);
    viewport()->update();
}

void DVDAnimatedTableView::closeGap()
{
    m_gapAnimation->stop();
    if (m_carrierRow >= 0 && model() && m_carrierRow < model()->rowCount(rootIndex()))
        verticalHeader()->resizeSection(m_carrierRow, m_carrierBaseHeight);
    const bool wasOpen = m_gapRow >= 0;
    m_gapRow = -1;
    m_gapHeight = 0;
    m_carrierRow = -1;
    if (wasOpen)
        viewport()->update();
}

QAbstractItemDelegate* DVDAnimatedTableView::itemDelegateForIndex(const QModelIndex& index) const
{
    QAbstractItemDelegate* base = NorvExtendedTableView::itemDelegateForIndex(index);
    if (m_gapRow < 0 || m_gapHeight <= 0 || index.row() != m_carrierRow || !base)
        return base;
    m_gapDelegate->target = base;
    return m_gapDelegate;
}

void DVDAnimatedTableView::paintEvent(QPaintEvent* event)
{
    NorvExtendedTableView::paintEvent(event);
    if (m_gapRow < 0 || m_gapHeight <= 0)
        return;
    // The gap is empty (the carrier row's own background and highlight stay out of it), with a
    // mark in its middle where the dragged rows will land.
    QRect gap(0, 0, viewport()->width(), m_gapHeight);
    if (m_carrierRow >= 0) {
        const int top = rowViewportPosition(m_carrierRow);
        gap.moveTop(m_gapRow == m_carrierRow ? top : top + rowHeight(m_carrierRow) - m_gapHeight);
    }
    const int y = gap.center().y();
    QPainter painter(viewport());
    painter.fillRect(gap, palette().color(QPalette::Base));
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor mark = palette().color(QPalette::Highlight);
    painter.setPen(QPen(mark, 2));
    painter.drawLine(QPointF(8, y), QPointF(viewport()->width() - 4, y));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawEllipse(QPointF(5, y), 3, 3);
}
