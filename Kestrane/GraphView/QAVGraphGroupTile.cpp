#include "GraphView/QAVGraphGroupTile.h"

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDViewInfoInterface.h"
#include "GraphView/DVDGraphView.h"
#include "GraphView/QAVLayoutManager.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

// How far around the area a resize step redraws (the frame and the square stand out a little).
constexpr double kGroupRedrawMargin = 20.0;

QColor groupTileFillColour(bool selected)
{
    return selected ? QColor(90, 120, 170, 70) : QColor(120, 120, 120, 45);
}

} // namespace

QAVGraphGroupTile::QAVGraphGroupTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module)
    : QAVGraphTile(oid, project, module)
{
    const QPointF size = DVDViewInfoInterface(project).getViewSize(oid);
    _groupSize = QSizeF(size.x(), size.y());
}

QAVGraphGroupTile::~QAVGraphGroupTile()
{
    if (_loop)
        _loop->setTarget(nullptr);
}

void QAVGraphGroupTile::addTile(QAVGraphTile* tile)
{
    if (tile && std::find(_members.begin(), _members.end(), tile) == _members.end())
        _members.push_back(tile);
}

void QAVGraphGroupTile::removeTile(QAVGraphTile* tile)
{
    _members.erase(std::remove(_members.begin(), _members.end(), tile), _members.end());
}

QRectF QAVGraphGroupTile::calcGroupRect()
{
    return QRectF(QAVGraphTile::drawingBounds().topLeft(), _groupSize);
}

QSizeF QAVGraphGroupTile::calcMinGroupSize()
{
    if (_members.empty())
        return QSizeF(kMinimumGroupExtent, kMinimumGroupExtent);
    QRectF united;
    for (QAVGraphTile* member : _members)
        united = united.isNull() ? member->drawingBounds() : united.united(member->drawingBounds());
    const QRectF own = QAVGraphTile::drawingBounds();
    return QSizeF(std::max(kMinimumGroupExtent, united.right() - own.x()),
                  std::max(kMinimumGroupExtent, united.bottom() - own.y()));
}

bool QAVGraphGroupTile::pointInGroupResize(QPointF point)
{
    // QRectF's bottom is the top edge in the canvas's upward y.
    const QRectF r = calcGroupRect();
    return QRectF(r.right() - kResizeSquare, r.bottom() - kResizeSquare, kResizeSquare, kResizeSquare).contains(point);
}

bool QAVGraphGroupTile::pointInGroupMove(QPointF point)
{
    const QFontMetricsF metrics(labelFont());
    const QRectF r = calcGroupRect();
    return QRectF(r.topLeft(), QSizeF(metrics.horizontalAdvance(title()), metrics.height())).contains(point);
}

void QAVGraphGroupTile::drawInView(QPainter& painter, const QAVGraphViewP& view)
{
    const QRectF r = calcGroupRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen frame(isSelected() ? QColor(60, 90, 150) : QColor(110, 110, 110));
    frame.setCosmetic(true);
    frame.setWidthF(isSelected() ? 2.0 : 1.0);
    painter.setPen(frame);
    painter.setBrush(groupTileFillColour(isSelected()));
    painter.drawRoundedRect(r, 6, 6);
    // The resize square in the top-right corner.
    painter.setPen(Qt::NoPen);
    painter.setBrush(frame.color());
    painter.drawRect(QRectF(r.right() - kResizeSquare, r.bottom() - kResizeSquare, kResizeSquare, kResizeSquare));
    painter.restore();
    // The name along the bottom edge (the move strip).
    const QString text = title();
    if (text.isEmpty())
        return;
    const QFontMetricsF metrics(labelFont());
    const QRectF box(r.x() + 4, r.y() + 2, std::max(0.0, r.width() - 8), metrics.height());
    const QAVTextAttributes attributes{labelFont(), labelColor(&view), Qt::AlignLeft, true};
    drawUpright(painter, box, [&](const QRectF& upright) {
        const QAVLayoutManager& layout = QAVLayoutManager::layoutAttributedString(text, attributes, upright.size());
        drawLayoutManagerAtPointWithSize(painter, layout, upright.topLeft());
    });
}

// ---- Resizing ----

bool QAVGraphGroupTile::mouseDown(const QMouseEvent& event, DVDGraphView& canvas)
{
    if (!_loop)
        _loop = std::make_unique<QAVTrackingLoop>(&canvas, nullptr);
    _loop->setView(&canvas);
    _loop->setTarget(this);
    _loop->setAutoscrollsView(true);
    _resizeCanvas = &canvas;
    _loop->trackWithEvent(event);
    return true;
}

bool QAVGraphGroupTile::startTracking(QAVTrackingLoop& loop)
{
    _minSize = calcMinGroupSize();
    _lastPoint = loop.initialPoint();
    _resized = false;
    return true;
}

bool QAVGraphGroupTile::continueTracking(QAVTrackingLoop& loop)
{
    growTo(loop.currentPoint());
    return true;
}

bool QAVGraphGroupTile::stopTracking(QAVTrackingLoop&)
{
    // A press released without any motion changes nothing and stores nothing.
    if (_resized)
        DVDViewInfoInterface(project()).setViewSize(oid(), QPointF(_groupSize.width(), _groupSize.height()));
    _resizeCanvas = nullptr;
    return true;
}

void QAVGraphGroupTile::growTo(QPointF point)
{
    if (point == _lastPoint || !_resizeCanvas)
        return;
    const QRectF before = calcGroupRect();
    _resizeCanvas->setNeedsDisplayInRect(
        before.adjusted(-kGroupRedrawMargin, -kGroupRedrawMargin, kGroupRedrawMargin, kGroupRedrawMargin));
    _groupSize = QSizeF(std::max(_minSize.width(), _groupSize.width() + (point.x() - _lastPoint.x())),
                        std::max(_minSize.height(), _groupSize.height() + (point.y() - _lastPoint.y())));
    noteGeometryChange();
    const QRectF after = calcGroupRect();
    _resizeCanvas->setNeedsDisplayInRect(
        after.adjusted(-kGroupRedrawMargin, -kGroupRedrawMargin, kGroupRedrawMargin, kGroupRedrawMargin));
    _resizeCanvas->updateContentBounds();
    _resized = _resized || after != before;
    _lastPoint = point;
}
