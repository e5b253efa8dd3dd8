// The document window's four editor areas: quadrant widgets separated by 1-point dividers that the
// user drags (a whole divider, a crossing, or one half of a split divider). The rules live in
// VEZIQuadSplitGeometry (y-up); this widget flips them to Qt's coordinates, tracks the mouse, shows
// the split cursors and posts a notification before and after every layout.
#pragma once

#include "QuadSplit/VEZIQuadOverlayView.h"
#include "QuadSplit/VEZIQuadSplitGeometry.h"

#include <QPointer>
#include <QWidget>
#include <array>

class VEZIQuadSplitView;

inline const QString VEZIQuadSplitViewWillResizeSubviewsNotification =
    QStringLiteral("VEZIQuadSplitViewWillResizeSubviewsNotification");
inline const QString VEZIQuadSplitViewDidResizeSubviewsNotification =
    QStringLiteral("VEZIQuadSplitViewDidResizeSubviewsNotification");

// Size limits of the quadrants; without a delegate every minimum is zero and nothing collapses.
class VEZIQuadSplitViewDelegate {
public:
    virtual ~VEZIQuadSplitViewDelegate() = default;
    virtual VEZIQuadLimits quadSplitViewLimitsOfQuadrant(VEZIQuadSplitView* view, int quadrant) = 0;
    virtual QSizeF quadSplitViewMaximumSizeOfQuadrant(VEZIQuadSplitView* view, int quadrant)
    {
        return QSizeF(10000, 10000);
    }
};

class VEZIQuadSplitView : public QWidget {
public:
    explicit VEZIQuadSplitView(QWidget* parent = nullptr);

    void setDelegate(VEZIQuadSplitViewDelegate* delegate) { m_delegate = delegate; }
    VEZIQuadSplitViewDelegate* delegate() const { return m_delegate; }
    void setDividerSize(const QSizeF& size);
    QSizeF dividerSize() const { return m_geometry.dividerSize; }
    // 1 stop at the minimum, 2 snap closed (the default).
    void setCollapseAction(int action) { m_collapseAction = action; }

    // ---- Quadrants ----
    QWidget* subviewInQuadrant(int q) const;
    // Puts view in quadrant q and answers the previous view, which the caller now owns (it is
    // no longer a child of this view); null when nothing changed.
    QWidget* replaceViewInQuadrant(int q, QWidget* view);
    int quadrantOfSubview(const QWidget* view) const;
    int quadrantUnderPoint(const QPointF& point) const; // y-up
    int stateOfQuadrant(int q) const;                   // 0 empty, 1 collapsed, 2 visible
    QRectF frameOfQuadrant(int q) const;                // y-up; the zero rect when empty
    // A collapsed quadrant: the frame it would get if added again; a visible one: its frame.
    QRectF calculateFrameForQuadrant(int q);
    // The drop overlay, kept above the quadrants and sized with the view (owned by the view).
    VEZIQuadOverlayView* overlayView() const { return m_overlay; }
    VEZIQuadOverlayView* attachOverlayView();

    // ---- Dividers (y-up) ----
    void getDividerPositions(QPointF* p, QPointF* p2) const;
    void setDividerPositions(const QPointF& p, const QPointF& p2);
    bool validateDividerPositions(const QPointF& p, const QPointF& p2) const { return m_geometry.validate(p, p2); }
    int howSplit() const { return m_geometry.howSplit(); }
    const VEZIQuadSplitGeometry& geometryModel() const { return m_geometry; }

    // ---- Maximising ----
    bool isQuadrantMaximized(int q) const;
    void maximizeQuadrant(int q);
    void collapseQuadrant(int q);
    void setZoomPositions(const QPointF& p, const QPointF& p2);
    void getZoomPositions(QPointF* p, QPointF* p2, bool* hasZoomed) const;

    void adjustSubviews();
    QSize minimumSizeHint() const override;
    // The largest size the quadrants allow (10000 each way without a delegate).
    QSize maxSize() const;

    // The quadrant that holds the keyboard focus (-1: none); it is highlighted while the window is active.
    int keyQuadrant() const { return m_keyQuadrant; }
    void setKeyQuadrant(int q);
    void updateKeyQuadrant();

    // Coordinate conversions between the y-up model and the widget.
    QRect toWidgetRect(const QRectF& r) const;
    QPointF fromWidgetPoint(const QPointF& p) const;
    QPointF toWidgetPoint(const QPointF& p) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    VEZIQuadLimitSet gatherLimits() const;
    void syncBounds();
    void resizeSubviewsWithOldSize(const QSizeF& oldSize);
    void collapse(int q, bool hasView);
    QRectF frameForAddedQuadrant(int q, bool updateFrames);
    void updateDividerPositions();
    void updateCursor(const QPointF& point);

    VEZIQuadSplitGeometry m_geometry;
    std::array<QPointer<QWidget>, 4> m_views;
    VEZIQuadSplitViewDelegate* m_delegate = nullptr;
    int m_collapseAction = 2;
    int m_keyQuadrant = -1;
    QPointF m_zoom{-1, -1}, m_zoom2{-1, -1};
    bool m_hasZoomed = false;
    QPointer<VEZIQuadOverlayView> m_overlay;
    bool m_layingOut = false;
    // The drag in progress.
    struct Tracking {
        int mode = 0;
        QPointF grab;
        QPointF last;
        VEZIQuadDragLimits limits;
    };
    std::optional<Tracking> m_tracking;
};
