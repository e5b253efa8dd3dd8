#include "QAVSplitView.h"

#include "Glaze/Glaze.h"

#include <QPaintEvent>
#include <QPainter>

QColor QAVSplitView::darkEdgeColor()
{
    return QColor(120, 125, 138);
}

QColor QAVSplitView::lightEdgeColor()
{
    return QColor(182, 187, 198);
}

QAVSplitView::QAVSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(false);
}

QSplitterHandle* QAVSplitView::createHandle()
{
    return new QAVSplitViewDivider(orientation(), this);
}

QAVSplitViewDivider::QAVSplitViewDivider(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
}

void QAVSplitViewDivider::drawDivider(QPainter& painter, const QRect& rect, Qt::Orientation orientation)
{
    // Side-by-side panes (a horizontal splitter) have a vertical divider: bands run left to right.
    const bool vertical = orientation == Qt::Horizontal;
    const int thickness = vertical ? rect.width() : rect.height();
    if (thickness <= 0)
        return;
    const QColor bands[] = {QAVSplitView::darkEdgeColor(), QAVSplitView::lightEdgeColor(), Glaze::darkWindowBackgroundColor(),
                            QAVSplitView::lightEdgeColor(), QAVSplitView::darkEdgeColor()};
    const int widths[] = {1, 1, std::max(0, thickness - 4), 1, 1};
    int offset = 0;
    for (int i = 0; i < 5 && offset < thickness; ++i) {
        const int w = std::min(widths[i], thickness - offset);
        const QRect band = vertical ? QRect(rect.left() + offset, rect.top(), w, rect.height())
                                    : QRect(rect.left(), rect.top() + offset, rect.width(), w);
        painter.fillRect(band, bands[i]);
        offset += w;
    }
}

void QAVSplitViewDivider::paintEvent(QPaintEvent* event)
{
    if (!event->rect().intersects(rect()))
        return;
    QPainter painter(this);
    drawDivider(painter, rect(), orientation());
}
