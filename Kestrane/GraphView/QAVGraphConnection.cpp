#include "GraphView/QAVGraphConnection.h"

#include "DataObjects/DVDEndOfTurnRelease.h"
#include "GraphView/QAVGraphHosts.h"
#include "GraphView/QAVGraphTile.h"
#include "Utilities/QAVAdditions.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Lines no longer than this get neither arrowheads nor dots: two marks would not fit.
constexpr float kGraphConnectionShortestWithEnds = 24.2f;

bool graphConnectionPointInRect(QPointF p, const QRectF& r)
{
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}
} // namespace

int QAVConnectionTypeForDVDType(int32_t dvdType)
{
    switch (dvdType) {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        return 2;
    }
}

std::shared_ptr<QAVGraphConnection> QAVGraphConnection::initFromItem(QAVGraphTile* from, QAVGraphTile* to, int type)
{
    auto connection = std::make_shared<QAVGraphConnection>(from, to, type);
    from->addConnection(connection);
    to->addConnection(connection);
    return connection;
}

QAVGraphConnection::QAVGraphConnection(QAVGraphTile* from, QAVGraphTile* to, int type) : _itemOne(from), _itemTwo(to)
{
    if (type >= 0 && type < 3)
        _itemOneCounts[size_t(type)] = 1;
}

int QAVGraphConnection::countIndex(const QAVGraphTile* item) const
{
    if (!item)
        return -1;
    if (item == _itemOne)
        return 0;
    if (item == _itemTwo)
        return 1;
    return -1;
}

void QAVGraphConnection::addConnectionFromItem(QAVGraphTile* item, int type)
{
    const int end = countIndex(item);
    if (end < 0 || type < 0 || type > 2)
        return;
    auto& counts = end == 0 ? _itemOneCounts : _itemTwoCounts;
    if (counts[size_t(type)] < UINT16_MAX)
        ++counts[size_t(type)];
}

void QAVGraphConnection::removeConnectionFromItem(QAVGraphTile* item, int type)
{
    const int end = countIndex(item);
    if (end >= 0 && type >= 0 && type <= 2) {
        auto& counts = end == 0 ? _itemOneCounts : _itemTwoCounts;
        // A counter never wraps: removing a link that was never counted leaves it at 0.
        if (counts[size_t(type)] > 0)
            --counts[size_t(type)];
    }
    validate();
}

void QAVGraphConnection::removeAllConnectionsFromItem(QAVGraphTile* item)
{
    const int end = countIndex(item);
    if (end == 0)
        _itemOneCounts = {};
    else if (end == 1)
        _itemTwoCounts = {};
    validate();
}

void QAVGraphConnection::removeAllConnections()
{
    QAVGraphTile* two = _itemTwo;
    removeAllConnectionsFromItem(_itemOne);
    removeAllConnectionsFromItem(two);
}

void QAVGraphConnection::validate()
{
    for (int i = 0; i < 3; ++i)
        if (_itemOneCounts[size_t(i)] || _itemTwoCounts[size_t(i)])
            return;
    if (!_itemOne && !_itemTwo)
        return;
    // The tiles' lists hold the last references: keep this alive until the turn ends.
    DVDReleaseAtEndOfTurn(weak_from_this().lock());
    if (_itemOne && _itemOne->graphModule())
        if (QAVGraphViewP* view = _itemOne->graphModule()->graphView())
            view->setNeedsDisplayInRect(drawingBounds());
    QAVGraphTile* one = _itemOne;
    QAVGraphTile* two = _itemTwo;
    _itemOne = nullptr;
    _itemTwo = nullptr;
    if (one)
        one->removeConnection(this);
    if (two && two != one)
        two->removeConnection(this);
}

void QAVGraphConnection::forgetItem(QAVGraphTile* item)
{
    QAVGraphTile* other = connectedToItem(item);
    if (!containsItem(item))
        return;
    _itemOneCounts = {};
    _itemTwoCounts = {};
    _itemOne = nullptr;
    _itemTwo = nullptr;
    if (other && other != item)
        other->removeConnection(this);
}

QAVGraphTile* QAVGraphConnection::connectedToItem(const QAVGraphTile* item) const
{
    switch (countIndex(item)) {
    case 0:
        return _itemTwo;
    case 1:
        return _itemOne;
    default:
        return nullptr;
    }
}

void QAVGraphConnection::replaceItem(QAVGraphTile* oldItem, QAVGraphTile* newItem)
{
    if (_itemOne == oldItem)
        _itemOne = newItem;
    else if (_itemTwo == oldItem)
        _itemTwo = newItem;
}

unsigned QAVGraphConnection::numConnectionsOfType(uint32_t mask, const QAVGraphTile* item) const
{
    const int end = countIndex(item);
    if (end < 0)
        return 0;
    const auto& counts = end == 0 ? _itemOneCounts : _itemTwoCounts;
    unsigned sum = 0;
    for (uint32_t t = 0; t < 3; ++t)
        if (mask & (1u << t))
            sum += counts[t];
    return sum;
}

bool QAVGraphConnection::hasConnectionsFromItem(const QAVGraphTile* item) const
{
    return numConnectionsOfType(0x7, item) > 0;
}

uint32_t QAVGraphConnection::connectionMask() const
{
    uint32_t mask = 0;
    for (uint32_t t = 0; t < 3; ++t)
        if (_itemOneCounts[t] || _itemTwoCounts[t])
            mask |= 1u << t;
    return mask;
}

QRectF QAVGraphConnection::drawingBounds() const
{
    QRectF bounds;
    if (_itemOne)
        bounds = _itemOne->drawingBounds();
    if (_itemTwo)
        bounds = bounds.isNull() ? _itemTwo->drawingBounds() : bounds.united(_itemTwo->drawingBounds());
    return bounds;
}

bool QAVGraphConnection::intersectsRect(const QRectF& r) const
{
    if (!_itemOne || !_itemTwo)
        return false;
    const QPointF p1 = _itemOne->location();
    const QPointF p2 = _itemTwo->location();
    const double x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y();
    const double left = r.x(), right = r.x() + r.width(), bottom = r.y(), top = r.y() + r.height();
    if (x1 == x2 && left <= x1 && x1 <= right)
        return true;
    if (graphConnectionPointInRect(p1, r) || graphConnectionPointInRect(p2, r))
        return true;
    if (left > std::max(x1, x2) || right < std::min(x1, x2) || bottom > std::max(y1, y2) || top < std::min(y1, y2))
        return false;
    // A vertical segment beside the rectangle was answered above; here x1 differs from x2.
    const double s = (y1 - y2) / (x1 - x2);
    const double yR = (right - x1) * s + y1;
    const double yL = (left - x1) * s + y1;
    if (yR >= yL)
        return bottom <= yR && top >= yL;
    return bottom <= yL && top >= yR;
}

float QAVGraphConnection::getConnectionPoints(QPointF* start, QPointF* end) const
{
    if (!_itemOne || !_itemTwo)
        return 0;
    const QPointF a = _itemOne->intersectionPointForLineFromPoint(_itemTwo->location());
    const QPointF b = _itemTwo->intersectionPointForLineFromPoint(a);
    if (start)
        *start = a + QPointF(0.5, 0.5);
    if (end)
        *end = b + QPointF(0.5, 0.5);
    return float(std::hypot(b.x() - a.x(), b.y() - a.y()));
}

QColor QAVGraphConnection::lineColor(const QAVGraphViewP& view)
{
    return view.isDrawingToScreen() ? QAVAdditions::connectionLineColor() : QColor(Qt::black);
}

float QAVGraphConnection::lineWidth(const QAVGraphViewP& view)
{
    return view.isDrawingToScreen() ? 0.0f : 1.0f;
}

float QAVGraphConnection::adjustedLineWidth(const QAVGraphViewP& view)
{
    return std::max(1.0f, lineWidth(view));
}

double QAVGraphConnection::_angle() const
{
    const QPointF d = _itemTwo->location() - _itemOne->location();
    return std::atan2(d.y(), d.x());
}

void QAVGraphConnection::_transformForDrawing(QPainter& painter, QPointF start, double angle)
{
    painter.translate(start);
    painter.rotate(angle * 180.0 / std::numbers::pi);
}

QPainterPath QAVGraphConnection::arrowPath(QPointF point, bool forStart, float lineWidth)
{
    const double w = lineWidth;
    double length = 1.2 * w + double(QAVArrowLength);
    double notch = w / 2 + 1;
    const double halfWidth = w / 2 + 3.5;
    if (forStart) {
        length = -length;
        notch = -notch;
    }
    QPainterPath path(point);
    QPointF p = point + QPointF(-length, halfWidth);
    path.lineTo(p);
    p += QPointF(notch, -halfWidth);
    path.lineTo(p);
    p += QPointF(-notch, -halfWidth);
    path.lineTo(p);
    path.closeSubpath();
    return path;
}

QPointF QAVGraphConnection::drawArrowAtPoint(QPainter& painter, QPointF point, bool forStart, float lineWidth)
{
    painter.fillPath(arrowPath(point, forStart, lineWidth), painter.brush());
    double length = 1.2 * double(lineWidth) + double(QAVArrowLength);
    double notch = double(lineWidth) / 2 + 1;
    if (forStart) {
        length = -length;
        notch = -notch;
    }
    return {point.x() - (length - notch), point.y()};
}

QPointF QAVGraphConnection::drawBallAtPoint(QPainter& painter, QPointF point, bool forStart)
{
    const double radius = QAVEndPointWidth / 2;
    const QPointF centre(point.x() + (forStart ? radius : -radius), point.y());
    QPainterPath dot;
    dot.addEllipse(centre, radius, radius);
    painter.fillPath(dot, painter.brush());
    return centre;
}

QPainterPath QAVGraphConnection::bezierPathFromPoint(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

void QAVGraphConnection::drawInView(QPainter& painter, const QAVGraphViewP& view) const
{
    const uint32_t shown = view.connectionMask();
    if (!(connectionMask() & shown))
        return;
    QPointF start, end;
    const float length = getConnectionPoints(&start, &end);
    if (!(length > 0))
        return;
    painter.save();
    _transformForDrawing(painter, start, _angle());
    const QColor colour = lineColor(view);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    QPointF from(0, 0);
    QPointF to(length, 0);
    if (length > kGraphConnectionShortestWithEnds) {
        const float w = adjustedLineWidth(view);
        from = numConnectionsOfType(shown, _itemTwo) ? drawArrowAtPoint(painter, from, true, w)
                                                     : drawBallAtPoint(painter, from, true);
        to = numConnectionsOfType(shown, _itemOne) ? drawArrowAtPoint(painter, to, false, w)
                                                   : drawBallAtPoint(painter, to, false);
    }
    // One device pixel wide at any zoom.
    QPen pen(colour, 1);
    pen.setCosmetic(true);
    painter.strokePath(bezierPathFromPoint(from, to), pen);
    painter.restore();
}
