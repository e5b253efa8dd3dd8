#include "QuadSplit/VEZIQuadSplitGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

bool mouseInRect(const QPointF& p, const QRectF& r)
{
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height();
}

} // namespace

int VEZIQuadSplitGeometry::howSplit() const
{
    if (position == position2)
        return 0;
    return position.y() == position2.y() ? -1 : 1;
}

bool VEZIQuadSplitGeometry::validate(const QPointF& p, const QPointF& p2) const
{
    const QRectF accepted(bounds.x() - dividerSize.width(), bounds.y() - dividerSize.height(),
                          bounds.width() + dividerSize.width() + 1, bounds.height() + dividerSize.height() + 1);
    return mouseInRect(p, accepted) && mouseInRect(p2, accepted) && (p.x() == p2.x() || p.y() == p2.y());
}

QRectF VEZIQuadSplitGeometry::frameForQuadrant(int q, const QSizeF& minSize) const
{
    const double bx = bounds.x(), by = bounds.y(), bw = bounds.width(), bh = bounds.height();
    const double dw = dividerSize.width(), dh = dividerSize.height();
    const double x = position.x(), y = position.y(), x2 = position2.x(), y2 = position2.y();
    const double minW = minSize.width(), minH = minSize.height();
    double w = 0, h = 0;
    switch (q) {
    case 0:
        w = std::max(x - bx, minW);
        h = std::max(y - by, minH);
        return QRectF(bx - (w - (x - bx)), by - (h - (y - by)), w, h);
    case 1:
        w = std::max(bx + bw - (x + dw), minW);
        h = std::max(y2 - by, minH);
        return QRectF(x + dw, by - (h - (y2 - by)), w, h);
    case 2:
        w = std::max(x2 - bx, minW);
        h = std::max(by + bh - (y + dh), minH);
        return QRectF(bx - (w - (x2 - bx)), y + dh, w, h);
    case 3:
        w = std::max(bx + bw - (x2 + dw), minW);
        h = std::max(by + bh - (y2 + dh), minH);
        return QRectF(x2 + dw, y2 + dh, w, h);
    default:
        return QRectF();
    }
}

std::array<VEZIQuadPart, 5> VEZIQuadSplitGeometry::parts() const
{
    const double bx = bounds.x(), by = bounds.y(), bw = bounds.width(), bh = bounds.height();
    const double dw = dividerSize.width(), dh = dividerSize.height();
    const double x = position.x(), y = position.y(), x2 = position2.x(), y2 = position2.y();
    std::array<VEZIQuadPart, 5> list;
    int n = 0;
    list[n++] = {1, QRectF(x, y, dw, dh)};
    if (howSplit() != 0)
        list[n++] = {2, QRectF(x2, y2, dw, dh)};
    if (x != x2) {
        list[n++] = {4, QRectF(x2, y2 + dh, dw, by + bh - (y2 + dh))};
        list[n++] = {5, QRectF(x, by, dw, y - by)};
    } else {
        list[n++] = {3, QRectF(x, by, dw, bh)};
    }
    if (y == y2) {
        list[n++] = {6, QRectF(bx, y, bw, dh)};
    } else {
        list[n++] = {7, QRectF(bx, y, x - bx, dh)};
        list[n++] = {8, QRectF(x2 + dw, y2, bx + bw - (x2 + dw), dh)};
    }
    return list;
}

int VEZIQuadSplitGeometry::partForPoint(const QPointF& point, bool gravity) const
{
    for (const VEZIQuadPart& part : parts()) {
        if (!part.code)
            continue;
        QRectF r = part.rect;
        if (gravity && r.width() == dividerSize.width())
            r.adjust(-4, 0, 4, 0);
        if (gravity && r.height() == dividerSize.height())
            r.adjust(0, -4, 0, 4);
        if (mouseInRect(point, r))
            return part.code;
    }
    return 0;
}

int VEZIQuadSplitGeometry::partTrackingMode(int code) const
{
    const int split = howSplit();
    switch (code) {
    case 1:
        return split == 0 ? 15 : split == 1 ? 13 : 7;
    case 2:
        return split == 0 ? 15 : split == 1 ? 14 : 11;
    case 3:
        return kTrackX | kTrackX2;
    case 4:
        return kTrackX2;
    case 5:
        return kTrackX;
    case 6:
        return kTrackY | kTrackY2;
    case 7:
        return kTrackY;
    case 8:
        return kTrackY2;
    default:
        return 0;
    }
}

int VEZIQuadSplitGeometry::partCursorId(int code) const
{
    const int split = howSplit();
    switch (code) {
    case 1:
        return split == 0 ? 32 : split == 1 ? 34 : 36;
    case 2:
        return split == 0 ? 32 : split == 1 ? 33 : 35;
    case 3:
    case 4:
    case 5:
        return 30;
    case 6:
    case 7:
    case 8:
        return 31;
    default:
        return 0;
    }
}

VEZIQuadDragLimits VEZIQuadSplitGeometry::dragLimits(int mode, const VEZIQuadLimitSet& limits,
                                                     int collapseAction) const
{
    VEZIQuadDragLimits out;
    const double bw = bounds.width(), bh = bounds.height();
    const double dw = dividerSize.width(), dh = dividerSize.height();
    auto minW = [&](int q) { return limits[q].minSize.width(); };
    auto minH = [&](int q) { return limits[q].minSize.height(); };
    if (mode & (kTrackX | kTrackX2)) {
        int lower = 0, upper = 1;
        if ((mode & (kTrackX | kTrackX2)) == kTrackX2) {
            lower = 2;
            upper = 3;
        } else if ((mode & (kTrackX | kTrackX2)) == (kTrackX | kTrackX2)) {
            lower = minW(0) > minW(2) ? 0 : 2;
            upper = minW(1) > minW(3) ? 1 : 3;
        }
        out.limit[2] = minW(lower);
        out.limit[0] = bw - minW(upper) - dw;
        const bool lowerCollapses = limits[lower].collapseSideways, upperCollapses = limits[upper].collapseSideways;
        out.action[2] = lowerCollapses ? collapseAction : 1;
        out.value[2] = lowerCollapses ? 0 : out.limit[2];
        out.action[0] = upperCollapses ? collapseAction : 1;
        out.value[0] = upperCollapses ? bw - dw : out.limit[0];
    }
    if (mode & (kTrackY | kTrackY2)) {
        int lower = 0, upper = 2;
        if ((mode & (kTrackY | kTrackY2)) == kTrackY2) {
            lower = 1;
            upper = 3;
        } else if ((mode & (kTrackY | kTrackY2)) == (kTrackY | kTrackY2)) {
            lower = minH(0) >= minH(1) ? 0 : 1;
            upper = minH(2) >= minH(3) ? 2 : 3;
        }
        out.limit[3] = minH(lower);
        out.limit[1] = bh - minH(upper) - dh;
        const bool lowerCollapses = limits[lower].collapseVertically;
        const bool upperCollapses = limits[upper].collapseVertically;
        out.action[3] = lowerCollapses ? collapseAction : 1;
        out.value[3] = lowerCollapses ? 0 : out.limit[3];
        out.action[1] = upperCollapses ? collapseAction : 1;
        out.value[1] = upperCollapses ? bh - dh : out.limit[1];
    }
    return out;
}

double VEZIQuadSplitGeometry::adjustValue(double p, double d, double a, double m, int action, bool upperSide)
{
    double r = p;
    if (!upperSide) {
        if (action == 1) {
            r = p < m ? m : p;
        } else if (action == 2) {
            const double t = a + std::rint(0.66 * (m - a));
            if (p < a)
                r = a;
            else if (p < t)
                r = d > 0 ? m : a;
            else if (p < m)
                r = m;
        }
        return std::max(r, a);
    }
    if (action == 1) {
        r = p >= m ? m : p;
    } else if (action == 2) {
        const double t = a - std::rint(0.66 * (a - m));
        if (p > a)
            r = a;
        else if (p > t)
            r = d > 0 ? a : m;
        else if (p > m)
            r = m;
    }
    return std::min(r, a);
}

std::pair<double, double> VEZIQuadSplitGeometry::splitExtent(double extent, double dividerThickness) const
{
    const double lower = std::rint((extent - dividerThickness) / 2);
    return {lower, extent - dividerThickness - lower};
}

bool VEZIQuadSplitGeometry::isMaximizedSize(const QSizeF& size) const
{
    return bounds.width() - dividerSize.width() - size.width() <= kMaximizedSlack
        && bounds.height() - dividerSize.height() - size.height() <= kMaximizedSlack;
}

bool VEZIQuadSplitGeometry::resizedPositions(const QSizeF& oldSize, const VEZIQuadLimitSet& limits, QPointF& p,
                                             QPointF& p2) const
{
    const bool splitY = position.y() != position2.y(); // then x == x2
    const bool splitX = position.x() != position2.x(); // then y == y2
    struct Coordinate {
        double value;
        bool horizontal;
        int lower, upper;
    };
    std::array<Coordinate, 4> coords{{{position.x(), true, 0, 1},
                                      {position.y(), false, 0, 2},
                                      {position2.x(), true, 2, 3},
                                      {position2.y(), false, 1, 3}}};
    auto minOf = [&](int q, bool horizontal) {
        return horizontal ? limits[q].minSize.width() : limits[q].minSize.height();
    };
    // The member of the two with the larger minimum; on a tie the coordinate's own quadrant.
    auto larger = [&](int own, int other, bool horizontal) {
        return minOf(other, horizontal) > minOf(own, horizontal) ? other : own;
    };
    if (splitY) {
        coords[2].lower = larger(2, 0, true);
        coords[0].lower = larger(0, 2, true);
        coords[0].upper = larger(1, 3, true);
        coords[2].upper = larger(3, 1, true);
    } else if (splitX) {
        coords[1].lower = larger(0, 1, false);
        coords[3].lower = larger(1, 0, false);
        coords[1].upper = larger(2, 3, false);
        coords[3].upper = larger(3, 2, false);
    }
    std::array<double, 4> result{};
    for (int i = 0; i < 4; ++i) {
        const Coordinate& c = coords[i];
        const double o = c.horizontal ? bounds.x() : bounds.y();
        const double extent = c.horizontal ? bounds.width() : bounds.height();
        const double e = o + extent;
        const double oldExtent = c.horizontal ? oldSize.width() : oldSize.height();
        const double thickness = c.horizontal ? dividerSize.width() : dividerSize.height();
        const double lowerMin = minOf(c.lower, c.horizontal), upperMin = minOf(c.upper, c.horizontal);
        auto mayCollapse = [&](int q) {
            return c.horizontal ? limits[q].collapseSideways : limits[q].collapseVertically;
        };
        const double low = o + lowerMin, high = e - upperMin;
        if (high < low) {
            const bool upperFirst = upperMin <= lowerMin;
            const int first = upperFirst ? c.upper : c.lower, second = upperFirst ? c.lower : c.upper;
            const double firstEdge = upperFirst ? e : o, secondEdge = upperFirst ? o : e;
            result[i] = mayCollapse(first) ? firstEdge : mayCollapse(second) ? secondEdge : low;
            continue;
        }
        const double divisor = oldExtent - thickness;
        double v = divisor > 0 ? std::rint(c.value * extent / divisor) : c.value;
        if (low > v && v > o)
            v = low;
        else if (v > high)
            v = v >= e ? v : high;
        result[i] = v;
    }
    p = QPointF(result[0], result[1]);
    p2 = QPointF(result[2], result[3]);
    return p.x() == p2.x() || p.y() == p2.y();
}

void VEZIQuadSplitGeometry::collapsedPositions(int q, bool hasView, bool horizontalNeighbourVisible,
                                               bool verticalNeighbourVisible, QPointF& p, QPointF& p2) const
{
    const double dw = dividerSize.width(), dh = dividerSize.height();
    const QRectF r = hasView ? QRectF(bounds.x(), bounds.y(), bounds.width() - dw, bounds.height() - dh)
                             : QRectF(bounds.x() - dw, bounds.y() - dh, bounds.width() + dw, bounds.height() + dh);
    const bool topRow = q & 2, rightColumn = q & 1;
    const double top = r.y() + r.height(), bottom = r.y(), left = r.x(), right = r.x() + r.width();
    p = position;
    p2 = position2;
    if (howSplit() == 1) {
        if (verticalNeighbourVisible) {
            (rightColumn ? p2 : p).setY(topRow ? top : bottom);
        } else {
            p.setX(rightColumn ? right : left);
            p2.setX(p.x());
        }
        return;
    }
    if (!horizontalNeighbourVisible) {
        p.setY(topRow ? top : bottom);
        p2.setY(p.y());
    } else {
        (topRow ? p2 : p).setX(rightColumn ? right : left);
    }
}
