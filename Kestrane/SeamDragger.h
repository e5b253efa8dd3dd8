// Moves the seams where window edges meet as one: every window with an edge on the seam is resized
// (or moved, when it cannot be resized), and windows pushed by a moved window follow. Used to fit a
// workspace arrangement to the screen. Pure frame geometry: frames grow upwards (the stored window
// form of QAVWindowFrames); the caller applies the results to its windows.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <array>
#include <functional>

class SeamDragger {
public:
    enum Edge : unsigned { LeftEdge = 1, BottomEdge = 2, RightEdge = 4, TopEdge = 8 };
    struct SeamWindow {
        QRectF frame; // the working frame
        bool resizable = true;
        unsigned edges = 0;
    };
    // Two values closer than this (after truncation) touch.
    static constexpr int kTouchDistance = 5;

    explicit SeamDragger(QList<SeamWindow> windows) : m_windows(std::move(windows)) {}

    const QList<SeamWindow>& windows() const { return m_windows; }
    void clearMarks();
    void prepareForDraggingSeamAtPoint(const QPointF& point) { markEdgeAtPoint(point); }
    void markEdgeAtPoint(const QPointF& point);
    void moveSeam(double dx, double dy);
    // Hands each marked working frame to apply, in an order that keeps windows from crossing on
    // screen while they move that way (a window may be handed over more than once).
    void updateWindowFrames(double dx, double dy, const std::function<void(int index, const QRectF&)>& apply) const;
    // Fits the union of the windows to the screen's visible frame: the top-left corner, then the
    // bottom-right one; apply as for updateWindowFrames.
    void resizeToScreen(const QRectF& screenFrame, const std::function<void(int index, const QRectF&)>& apply);

    static bool touches(double a, double b);

private:
    struct MarkRule {
        unsigned sMark, pMark, sEdge;
    };
    static double edgeValue(const QRectF& r, unsigned edge);
    void markTouching(int s, const std::array<MarkRule, 4>& rules);
    void markOpposite(int s);
    void markAdjacent(int s);
    void propagate(int p);

    QList<SeamWindow> m_windows;
};
