#include "QuadSplit/VEZIQuadOverlayView.h"

#include "QuadSplit/QAVQuadSplitModule.h"
#include "QuadSplit/VEZIQuadSplitView.h"

#include <QPainter>

namespace {

bool contains(const QRectF& r, const QPointF& p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

VEZIQuadOverlayView::VEZIQuadOverlayView(VEZIQuadSplitView* splitView) : QWidget(splitView)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resizeWithSuperview();
}

VEZIQuadSplitView* VEZIQuadOverlayView::quadSplitView() const
{
    return static_cast<VEZIQuadSplitView*>(parentWidget());
}

void VEZIQuadOverlayView::resizeWithSuperview()
{
    if (QWidget* super = parentWidget())
        setGeometry(super->rect());
    raise();
}

void VEZIQuadOverlayView::setHighlightInQuadrant(int q)
{
    if (q == m_highlightQuadrant)
        return;
    m_highlightQuadrant = q;
    update();
}

void VEZIQuadOverlayView::setDragDestinationRect(const QRectF& rect, int q)
{
    if (q >= 0 && q < 4)
        m_destinationRect[q] = rect;
}

QRectF VEZIQuadOverlayView::dragDestinationRectForQuadrant(int q) const
{
    return q >= 0 && q < 4 ? m_destinationRect[q] : QRectF();
}

void VEZIQuadOverlayView::removeDestinationRects()
{
    setHighlightInQuadrant(-1);
    m_destinationRect.fill(QRectF());
}

int VEZIQuadOverlayView::dragDestinationQuadrantForPoint(const QPointF& point) const
{
    for (int q = 0; q < 4; ++q)
        if (contains(m_destinationRect[q], point))
            return q;
    return VEZINoQuadrant;
}

bool VEZIQuadOverlayView::acceptsDragAtPoint(const QPointF& point, int sourceTag)
{
    if (sourceTag == 0)
        return dragDestinationQuadrantForPoint(point) != VEZINoQuadrant;
    const int q = sourceTag - QAVQuadSplitModule::kQuadrantTagBase;
    if (q < 0 || q > 3 || quadSplitView()->subviewInQuadrant(q))
        return false;
    const QRectF frame = quadSplitView()->calculateFrameForQuadrant(q);
    if (!contains(frame, point))
        return false;
    m_destinationRect[q] = frame;
    return true;
}

int VEZIQuadOverlayView::draggingEntered(const QPointF& point)
{
    for (int q = 0; q < 4; ++q)
        m_destinationRect[q] = quadSplitView()->stateOfQuadrant(q) == 2 ? quadSplitView()->frameOfQuadrant(q) : QRectF();
    return draggingUpdated(point);
}

int VEZIQuadOverlayView::draggingUpdated(const QPointF& point)
{
    const int q = dragDestinationQuadrantForPoint(point);
    setHighlightInQuadrant(q);
    return q == VEZINoQuadrant ? 0 : kDragOperationMove;
}

bool VEZIQuadOverlayView::performDrop(const QPointF& point, NorvModule* dragged)
{
    const int q = dragDestinationQuadrantForPoint(point);
    removeDestinationRects();
    auto* module = dynamic_cast<QAVQuadSplitModule*>(quadSplitView()->delegate());
    NorvModule* target = module ? module->submoduleInQuadrant(q) : nullptr;
    if (q == VEZINoQuadrant || !target || !dragged || dragged->isAncestorOfModule(target))
        return false;
    target->addSubmodule(dragged);
    return true;
}

void VEZIQuadOverlayView::paintEvent(QPaintEvent*)
{
    if (m_highlightQuadrant == VEZINoQuadrant)
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(quadSplitView()->toWidgetRect(m_destinationRect[m_highlightQuadrant]).adjusted(1, 1, -1, -1));
}
