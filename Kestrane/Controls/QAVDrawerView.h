// A container with a document area and, along its bottom edge, a strip 48 points high: a row of
// controls (the drawer, 33 high) above a divider 15 high whose affordance opens and closes the
// drawer. The controls are the drawer view's own child widgets: one is the centre view, kept centred
// in the strip (shifted by the centre offset); the others are packed to its left and right, never
// more than 320 points from its middle, and flat QFrames (at most 5 high) among them are flexible
// spacers that only reserve room. Controls that do not fit, and all of them while the drawer is
// closed, are hidden. The list of strip controls is taken at the first layout (and by retile()).
//
// Areas are given two ways: areasInBounds() in bottom-up coordinates (y grows upwards, the bottom
// edge is y = 0), and getDocumentRect() in the widget's own top-down coordinates.
#pragma once

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QAVDrawerView : public QWidget {
public:
    enum DrawerState { kClosed = 0, kOpen = 2 };
    static constexpr double kDividerHeight = 15.0;
    static double drawerHeight() { return 48.0; }
    static constexpr double kControlReach = 320.0;

    explicit QAVDrawerView(QWidget* parent = nullptr);

    // Bottom-up areas of bounds; the drawer is empty while closed.
    static void areasInBounds(const QRectF& bounds, bool open, QRectF* document, QRectF* drawer, QRectF* divider);
    void getDocumentRect(QRectF* document, QRectF* drawer, QRectF* divider) const;
    QRectF drawerRect() const;
    // Bottom-up; zero wide until the affordance has been drawn once.
    QRectF affordanceRect() const;
    int drawerState() const { return m_drawerState; }
    void toggle();

    void setDocumentView(QWidget* view);
    QWidget* documentView() const { return m_documentView; }
    void setCenterView(QWidget* view);
    QWidget* centerView() const { return m_centerView; }
    void setCenterOffset(double offset);
    double centerOffset() const { return m_centerOffset; }
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }
    bool isOpaque() const { return m_backgroundColor.isValid() && m_backgroundColor.alphaF() == 1.0; }

    void tile();
    void retile();

    // The order of the strip: the document view first, then by x.
    bool isSpacer(const QWidget* view) const;
    const QList<QWidget*>& drawerViews() const { return m_drawerViews; }
    // Where the last layout put a strip view, bottom-up and unrounded (the widget's own geometry is
    // this rectangle rounded to whole pixels); empty for a view it did not place.
    QRectF layoutFrame(const QWidget* view) const { return m_frames.value(view); }

    // The mouse went down on the view and has not come up yet.
    bool isTrackingMouse() const { return m_tracking; }
    // A bottom-up rectangle of the view in the widget's own coordinates.
    QRect toWidget(const QRectF& bottomUp) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void buildDrawerViews();
    void setFrameBottomUp(QWidget* view, double x, double y);

    QPointer<QWidget> m_documentView;
    QPointer<QWidget> m_centerView;
    QColor m_backgroundColor;
    QList<QWidget*> m_drawerViews;
    QHash<const QWidget*, QRectF> m_frames;
    bool m_haveDrawerViews = false;
    double m_maxLeftWidth = 0;
    double m_maxRightWidth = 0;
    int m_flexBoxCountLeft = 0;
    int m_flexBoxCountRight = 0;
    double m_centerOffset = 0;
    int m_drawerState = kOpen;
    QRectF m_affordanceRect; // bottom-up, where the affordance was last drawn
    bool m_inAffordance = false;
    bool m_tracking = false;
};
