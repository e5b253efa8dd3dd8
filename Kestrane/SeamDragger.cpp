#include "SeamDragger.h"

#include <algorithm>
#include <cmath>

namespace {

double left(const QRectF& r) { return r.x(); }
double right(const QRectF& r) { return r.x() + r.width(); }
double bottom(const QRectF& r) { return r.y(); }
double top(const QRectF& r) { return r.y() + r.height(); }

bool overlapHorizontally(const QRectF& a, const QRectF& b)
{
    return std::min(right(a), right(b)) - std::max(left(a), left(b)) > 0;
}

bool overlapVertically(const QRectF& a, const QRectF& b)
{
    return std::min(top(a), top(b)) - std::max(bottom(a), bottom(b)) > 0;
}

struct Range {
    double lo, hi;
    bool meets(double a, double b) const { return b >= lo && a <= hi; }
    bool widenTo(double a, double b)
    {
        const double nlo = std::min(lo, a), nhi = std::max(hi, b);
        const bool changed = nlo != lo || nhi != hi;
        lo = nlo;
        hi = nhi;
        return changed;
    }
};

} // namespace

bool SeamDragger::touches(double a, double b)
{
    return std::abs(std::trunc(a - b)) < kTouchDistance;
}

void SeamDragger::clearMarks()
{
    for (SeamWindow& w : m_windows)
        w.edges = 0;
}

void SeamDragger::markEdgeAtPoint(const QPointF& point)
{
    const double a = point.x(), b = point.y();
    for (SeamWindow& w : m_windows) {
        if (touches(left(w.frame), a))
            w.edges |= LeftEdge;
        else if (touches(right(w.frame), a))
            w.edges |= RightEdge;
        if (touches(bottom(w.frame), b))
            w.edges |= BottomEdge;
        else if (touches(top(w.frame), b))
            w.edges |= TopEdge;
    }
    // The seam reaches as far as the marked windows along it.
    Range horizontal{a - kTouchDistance, a + kTouchDistance}, vertical{b - kTouchDistance, b + kTouchDistance};
    for (bool changed = true; changed;) {
        changed = false;
        for (const SeamWindow& w : m_windows) {
            if (!w.edges)
                continue;
            if (horizontal.meets(left(w.frame), right(w.frame)))
                changed |= horizontal.widenTo(left(w.frame), right(w.frame));
            if (vertical.meets(bottom(w.frame), top(w.frame)))
                changed |= vertical.widenTo(bottom(w.frame), top(w.frame));
        }
    }
    for (SeamWindow& w : m_windows) {
        if (!w.edges)
            continue;
        if (!horizontal.meets(left(w.frame), right(w.frame)))
            w.edges &= ~unsigned(BottomEdge | TopEdge);
        if (!vertical.meets(bottom(w.frame), top(w.frame)))
            w.edges &= ~unsigned(LeftEdge | RightEdge);
    }
    for (int i = 0; i < m_windows.size(); ++i)
        if (m_windows[i].edges && !m_windows[i].resizable)
            markOpposite(i);
}

void SeamDragger::propagate(int p)
{
    if (m_windows[p].resizable)
        markAdjacent(p);
    else
        markOpposite(p);
}

double SeamDragger::edgeValue(const QRectF& r, unsigned edge)
{
    switch (edge) {
    case LeftEdge:
        return left(r);
    case RightEdge:
        return right(r);
    case BottomEdge:
        return bottom(r);
    default:
        return top(r);
    }
}

// For each rule: when S has sMark, P lacks pMark, P's pMark edge touches S's sEdge and the two
// overlap along that edge, P gets pMark. One mark per visit: the last rule that holds wins.
void SeamDragger::markTouching(int s, const std::array<MarkRule, 4>& rules)
{
    for (int p = 0; p < m_windows.size(); ++p) {
        if (p == s)
            continue;
        const QRectF S = m_windows[s].frame, P = m_windows[p].frame;
        unsigned mark = 0;
        for (const MarkRule& rule : rules) {
            const bool sideways = rule.pMark & (LeftEdge | RightEdge);
            if ((m_windows[s].edges & rule.sMark) && !(m_windows[p].edges & rule.pMark)
                && touches(edgeValue(P, rule.pMark), edgeValue(S, rule.sEdge))
                && (sideways ? overlapVertically(P, S) : overlapHorizontally(P, S)))
                mark = rule.pMark;
        }
        if (mark) {
            m_windows[p].edges |= mark;
            propagate(p);
        }
    }
}

// S moves as a whole: windows on its far side follow.
void SeamDragger::markOpposite(int s)
{
    markTouching(s, {{{LeftEdge, LeftEdge, RightEdge},
                      {RightEdge, RightEdge, LeftEdge},
                      {TopEdge, TopEdge, BottomEdge},
                      {BottomEdge, BottomEdge, TopEdge}}});
}

// S resizes: windows sharing its moving edge from the other side move that edge too.
void SeamDragger::markAdjacent(int s)
{
    markTouching(s, {{{LeftEdge, RightEdge, LeftEdge},
                      {RightEdge, LeftEdge, RightEdge},
                      {TopEdge, BottomEdge, TopEdge},
                      {BottomEdge, TopEdge, BottomEdge}}});
}

void SeamDragger::moveSeam(double dx, double dy)
{
    for (SeamWindow& w : m_windows) {
        QRectF& f = w.frame;
        if (w.edges & LeftEdge) {
            f.moveLeft(f.x() + dx);
            if (w.resizable && !(w.edges & RightEdge))
                f.setWidth(f.width() - dx);
        } else if (w.edges & RightEdge) {
            if (w.resizable)
                f.setWidth(f.width() + dx);
            else
                f.moveLeft(f.x() + dx);
        }
        if (w.edges & BottomEdge) {
            f.moveTop(f.y() + dy);
            if (w.resizable && !(w.edges & TopEdge))
                f.setHeight(f.height() - dy);
        } else if (w.edges & TopEdge) {
            if (w.resizable)
                f.setHeight(f.height() + dy);
            else
                f.moveTop(f.y() + dy);
        }
    }
}

void SeamDragger::updateWindowFrames(double dx, double dy,
                                     const std::function<void(int, const QRectF&)>& apply) const
{
    static constexpr unsigned kOrders[4][8] = {
        {9, 8, 1, 12, 3, 4, 2, 6}, // dx <= 0, dy <= 0
        {3, 2, 1, 6, 9, 4, 8, 12}, // dx <= 0, dy > 0
        {12, 8, 4, 9, 6, 1, 2, 3}, // dx > 0, dy <= 0
        {6, 2, 4, 3, 12, 1, 8, 9}, // dx > 0, dy > 0
    };
    const unsigned* order = kOrders[(dx > 0 ? 2 : 0) + (dy > 0 ? 1 : 0)];
    for (int pass = 0; pass < 8; ++pass)
        for (int i = 0; i < m_windows.size(); ++i)
            if ((m_windows[i].edges & order[pass]) == order[pass])
                apply(i, m_windows[i].frame);
}

void SeamDragger::resizeToScreen(const QRectF& screenFrame, const std::function<void(int, const QRectF&)>& apply)
{
    if (m_windows.isEmpty())
        return;
    QRectF u = m_windows.first().frame;
    for (const SeamWindow& w : m_windows)
        u = u.united(w.frame);
    const QRectF s = screenFrame.toAlignedRect();
    double dx = left(s) - left(u), dy = top(s) - top(u);
    if (dx != 0 || dy != 0) {
        prepareForDraggingSeamAtPoint(QPointF(left(u), top(u)));
        moveSeam(dx, dy);
        updateWindowFrames(dx, dy, apply);
    }
    // The top-left corner's marks would drag those edges along with the bottom-right one.
    clearMarks();
    dx = right(s) - right(u);
    dy = bottom(s) - bottom(u);
    if (dx != 0 || dy != 0) {
        prepareForDraggingSeamAtPoint(QPointF(right(u), bottom(u)));
        moveSeam(dx, dy);
        updateWindowFrames(dx, dy, apply);
    }
}
