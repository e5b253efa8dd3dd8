// The floating overview of the graph: a small frameless overlay over a corner of the graph's visible
// area that shows the whole graph scaled down on a themed backdrop, with the visible part framed in
// red. Dragging the frame scrolls the graph, pressing beside it centres the graph there, dragging a
// corner of the frame or drawing a new rectangle (Ctrl held) zooms the graph to it.
//
// The pieces, from the outside in:
//   PlinthMacroViewWindow   the overlay, a child of the source's host widget (the graph's viewport); it
//                           is shown and hidden by its owner and hides itself while the visible area is
//                           too small for it or the source moves to another window (forced invisibility)
//   PlinthMacroView         the frame: transparent 16-point strips above and below the content, a 2-point
//                           border, a title bar in a strip while the pointer is near (close button, grip);
//                           moving and resizing; the placement logic (PlinthMacroPlacement)
//   PlinthMacroViewBackdrop the themed surface inside the border; fits the content to the source's aspect
//   PlinthMacroContentView  the source drawn scaled, the visible rectangle, navigation with the mouse
//
// Placement works in "base" coordinates: the host widget's, with y growing upwards (origin at the host's
// lower-left corner), so that the overlay keeps the corner arithmetic of a window over a window.
#pragma once

#include "GraphView/PlinthMacroSourceView.h"
#include "Runtime/NotificationCenter.h"

#include <QAbstractButton>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <cstdint>

class QPainter;

namespace PlinthMacro {

// Resize types: the edge or corner as seen on the screen.
enum ResizeType : unsigned {
    kResizeNone = 0,
    kResizeTop = 1,
    kResizeLeft = 2,
    kResizeBottom = 3,
    kResizeRight = 4,
    kResizeTopLeft = 5,
    kResizeTopRight = 6,
    kResizeBottomLeft = 7,
    kResizeBottomRight = 8,
};

inline constexpr double kStripHeight = 16;
inline constexpr double kBorderWidth = 2;
inline constexpr QSizeF kMinimumSize{60, 78};
inline constexpr double kEndCapWidth = 7;
inline constexpr double kCloseButtonSize = 13;
inline constexpr double kSideMargin = 16;
inline constexpr double kWidthAllowance = 32;

// Theme atoms and cursors (KestraneTheme).
inline constexpr uint32_t kTitlebarTopAtoms[3] = {0x100C1200, 0x200C1200, 0x400C1200};
inline constexpr uint32_t kTitlebarBottomAtoms[3] = {0x500C1200, 0x600C1200, 0x800C1200};
inline constexpr uint32_t kGripAtom = 0x10161200;
inline constexpr uint32_t kCloseButtonAtom = 0x10111200;
inline constexpr uint32_t kBackdropAtom = 0x10041200;
enum Cursor : int {
    kCursorOutside = 0,
    kCursorDraw = 6,
    kCursorOverFrame = 10,
    kCursorDragFrame = 11,
    kCursorResizeVertical = 18,
    kCursorResizeHorizontal = 19,
    kCursorResizeRising = 20,
    kCursorResizeFalling = 21,
};

// The corner square (thickness t) of bounds that holds point, first top-left, top-right, bottom-left,
// bottom-right; 0 when none. In a flipped system the top squares are at bounds.y, else at the far y.
unsigned resizeTypeForBounds(const QRectF& bounds, QPointF point, double thickness, bool flipped);
// The themed cursor for a resize type (edges 18/19, corners 21/20); -1 for none.
int cursorForResizeType(unsigned type);
// Frame geometry of the frame view (flipped, y down) for its bounds and title-bar state (0 none,
// 1 at the top, 2 at the bottom).
QRectF borderBox(const QRectF& bounds, unsigned titlebarState);
QRectF titlebarRect(const QRectF& bounds, unsigned titlebarState);
QRectF leftCornerRect(const QRectF& titlebar);
QRectF rightCornerRect(const QRectF& titlebar);
QRectF middleRect(const QRectF& titlebar);
QRectF closeButtonRect(const QRectF& titlebar, bool atTheTop);
// The grip at the title bar's left (side 1) or right (side 2) end.
QRectF gripRect(const QRectF& titlebar, int side, int wantedSide);
// Where a content of aspect sourceSize sits in a backdrop's bounds (wider: full width, centred
// vertically with the odd point above; higher: full height, centred horizontally, odd point right).
QRectF aspectFit(QSizeF sourceSize, const QRectF& backdropBounds);
// A rectangle moved (or, when resizing, clipped) into limit; unchanged when limit holds it.
QRectF constrainVisibleRect(QRectF rect, const QRectF& limit, bool forResize);
// A frame rectangle (y up) after a resize drag of (dx, dy) by type.
QRectF resizedFrame(const QRectF& frame, unsigned type, double dx, double dy);
// The rectangle a corner drag of the visible frame (x, y, w, h) proposes, in a flipped or unflipped
// system; none for other types.
QRectF cornerDraggedRect(const QRectF& rect, unsigned type, double dx, double dy, bool flipped, const QRectF& otherwise);

} // namespace PlinthMacro

// The placement arithmetic of the overview, in base coordinates (y up): V the source's visible area,
// F the overview's frame. Quadrants: 0 none, 1 lower-left, 2 upper-left, 3 upper-right, 4 lower-right.
struct PlinthMacroPlacement {
    QRectF visible;
    QRectF frame;
    QSizeF minSize = PlinthMacro::kMinimumSize;
    int quadrant = 1;
    QSizeF offset;

    QPointF origin() const { return visible.topLeft(); }
    QPointF diagonal() const { return {visible.x() + visible.width(), visible.y() + visible.height()}; }
    QPointF constrainNewOriginToPreferredQuadrant(QPointF point) const;
    QPointF constrainWindowFrameOrigin(QPointF point) const;
    QRectF constrainWindowFrame(QRectF rect, unsigned type) const;
    int calculatePreferredQuadrant() const;
    // The offset of frame from quadrant q's corner; none (unchanged) for q outside 1-4.
    void noteOriginOffsetForQuadrant(int q);
    // The refitted size for a visible area from the recorded ratio.
    QSizeF refittedSize(QSizeF ratio) const;
};

class PlinthMacroView;
class PlinthMacroViewBackdrop;
class PlinthMacroContentView;

class PlinthMacroViewWindow : public QWidget {
public:
    // An overview of source over its host view, a third of the host's size, 16 in from its lower-left.
    PlinthMacroViewWindow(PlinthMacroSourceView* source, bool visible);
    // frame: base coordinates (y up) in the host.
    PlinthMacroViewWindow(PlinthMacroSourceView* source, const QRectF& frame, bool visible);
    ~PlinthMacroViewWindow() override;

    PlinthMacroView* frameView() const { return _frameView; }
    PlinthMacroSourceView* sourceView() const;
    void setSourceView(PlinthMacroSourceView* source);
    void setNeedsDisplaySourceRect(const QRectF& rect);

    // The owner's show and hide (the preferred visibility follows).
    void setOverviewVisible(bool visible) { setOverviewVisible(visible, visible); }
    bool isOverviewVisible() const { return !isHidden(); }
    bool prefersToBeVisible() const { return _prefersVisible; }
    void toggleVisibility() { setOverviewVisible(!isOverviewVisible()); }
    bool hasForcedInvisibility() const { return _hasForcedInvisibility; }
    void setForcedInvisibility(bool forced, bool shouldUpdate = true);
    // Hides the overview and closes it (the owner hears the close event).
    void closeOverview();

    // Base coordinates (y up within the host view).
    QRectF baseFrame() const;
    void setBaseFrame(const QRectF& frame);
    void setBaseOrigin(QPointF origin);
    QWidget* host() const { return parentWidget(); }

private:
    void setOverviewVisible(bool visible, bool prefersVisible);

    bool _hasForcedInvisibility = false;
    bool _prefersVisible = false;
    PlinthMacroView* _frameView = nullptr;
};

class PlinthMacroCloseButton : public QAbstractButton {
public:
    explicit PlinthMacroCloseButton(QWidget* parent);
    void setMouseInside(bool inside);
    bool isMouseInside() const { return _mouseInside; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _mouseInside = false;
};

class PlinthMacroView : public QWidget {
public:
    PlinthMacroView(PlinthMacroViewWindow* window, PlinthMacroSourceView* source);
    ~PlinthMacroView() override;

    PlinthMacroViewWindow* macroWindow() const { return _window; }
    PlinthMacroViewBackdrop* contentView() const { return _contentView; }
    PlinthMacroSourceView* sourceView() const;
    void setSourceView(PlinthMacroSourceView* source);
    QWidget* hostView() const;
    void setNeedsDisplaySourceRect(const QRectF& rect);

    // ---- Title bar ----
    unsigned titlebarState() const { return _titlebarState; }
    void setTitlebarState(unsigned state);
    bool displaysTitlebar() const { return _titlebarState != 0; }
    bool titlebarIsAtTheTop() const { return _titlebarState == 1; }
    bool titlebarIsAtTheBottom() const { return _titlebarState == 2; }
    double titlebarHeight() const { return displaysTitlebar() ? PlinthMacro::kStripHeight : 0; }
    QRectF viewBounds() const { return QRectF(QPointF(0, 0), QSizeF(size())); }
    QRectF currentTitlebarRect() const { return PlinthMacro::titlebarRect(viewBounds(), _titlebarState); }
    QRectF currentBorderBounds() const { return PlinthMacro::borderBox(viewBounds(), _titlebarState); }
    // 1 (left) or 2 (right): the grip sits at the title bar's end that faces the middle of the source.
    int resizeIndicatorLocation() const;
    QRectF leftResizeArea() const;
    QRectF rightResizeArea() const;
    PlinthMacroCloseButton* closeButton() const { return _closeButton; }
    void adjustCloseButtonLocation();
    // The backdrop inside the border, the content fitted in it.
    void layoutContent();

    // ---- Hit testing and the pointer (view coordinates, y down) ----
    unsigned resizeTypeForPoint(QPointF point, bool* insideExtendedResizeArea = nullptr) const;
    bool quickBorderHitTestForPoint(QPointF point) const;
    void mouseEnteredAt(QPointF point);
    void mouseExitedAt(QPointF point);
    void mouseMovedAt(QPointF point);
    // The themed cursor number last set by the frame; -1 for the arrow.
    int currentCursorNumber() const { return _cursorNumber; }

    // ---- Placement (base coordinates) ----
    int preferredQuadrant() const { return _preferredQuadrant; }
    void setPreferredQuadrant(int quadrant) { _preferredQuadrant = quadrant; }
    QSizeF originOffset() const { return _absoluteOriginOffset; }
    QSizeF selfToSourceRatio() const { return _selfToSourceRatio; }
    QRectF baseVisibleSourceRect() const;
    PlinthMacroPlacement placement() const;
    QPointF constrainWindowFrameOrigin(QPointF origin) const { return placement().constrainWindowFrameOrigin(origin); }
    QRectF constrainWindowFrame(const QRectF& frame, unsigned type) const
    {
        return placement().constrainWindowFrame(frame, type);
    }
    int calculatePreferredQuadrant() const { return placement().calculatePreferredQuadrant(); }
    void noteOriginOffsetForQuadrant(int quadrant);
    void noteSelfToSourceRatio();
    void adjustVisibilityForSourceFrameChanged(bool recordOffset);
    void handleSourceViewWindowWillChange();
    void handleSourceViewWindowDidChange();
    void adjustLocationAfterSourceWindowChange();
    bool sourceIsInWindow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addOrRemoveCloseButton();
    void setCursorNumber(int number);
    void setAcceptsMouseMoved(bool accepts);
    void doPostFrameChangeTasks();
    void setupConstrainer();
    void removeConstrainer();
    QPointF baseMouseLocation(const QMouseEvent* event) const;
    void dragTo(QPointF baseLocation);

    PlinthMacroViewWindow* _window;
    PlinthMacroViewBackdrop* _contentView = nullptr;
    PlinthMacroCloseButton* _closeButton = nullptr;
    unsigned _titlebarState = 0;
    QSizeF _absoluteOriginOffset;
    QSizeF _selfToSourceRatio;
    int _preferredQuadrant = 1;
    int _cursorNumber = -1;
    QWidget* _observedHost = nullptr;
    PlinthMacroSourceView* _observedSource = nullptr;
    // The move or resize in progress.
    struct Gesture {
        bool active = false;
        unsigned type = 0;
        QPointF start;
        QRectF startFrame;
        QPointF grab;
        QRectF gripArea;
        int gripSide = 0;
    } _gesture;
    Platform::ObserverGroup m_observers{this};
};

class PlinthMacroViewBackdrop : public QWidget {
public:
    PlinthMacroViewBackdrop(QWidget* parent, PlinthMacroSourceView* source);

    PlinthMacroContentView* contentView() const { return _contentView; }
    PlinthMacroSourceView* sourceView() const;
    void setSourceView(PlinthMacroSourceView* source);
    void setNeedsDisplaySourceRect(const QRectF& rect);
    void adjustContentViewGeometry();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    PlinthMacroContentView* _contentView = nullptr;
};

class PlinthMacroContentView : public QWidget {
public:
    PlinthMacroContentView(QWidget* parent, PlinthMacroSourceView* source);

    PlinthMacroSourceView* sourceView() const { return _sourceView; }
    void setSourceView(PlinthMacroSourceView* source);
    bool isFlipped() const { return _sourceView && _sourceView->isFlipped(); }
    void setNeedsDisplaySourceRect(const QRectF& rect);
    // The source's bounds; the source's units mapped onto this widget, and back.
    QRectF sourceBounds() const;
    QTransform sourceToWidget() const;
    QPointF sourcePointForWidgetPoint(QPointF widgetPoint) const;

    QSizeF visibleRectPenSize() const;
    double hitZoneThicknessForResizeCursors() const { return 5 * visibleRectPenSize().width(); }
    QRectF boundsRectForResizeCursors() const;
    bool mouseInsideVisibleRect(QPointF sourcePoint) const;
    QRectF constrainVisibleRect(const QRectF& rect, bool forResize = false) const
    {
        return PlinthMacro::constrainVisibleRect(rect, sourceBounds(), forResize);
    }
    QRectF centerVisibleRectForMouseLocation(QPointF sourcePoint);
    bool isDrawingInterimVisibleRect() const { return _drawInterimVisibleRect; }
    QRectF newVisibleRect() const { return _newVisibleRect; }
    int currentCursorNumber() const { return _cursorNumber; }
    void mouseMovedAt(QPointF sourcePoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Mode { None, Drag, Marquee, Corner };
    void setCursorNumber(int number);
    void setCursorForPoint(QPointF sourcePoint);
    void redrawSourceRect(const QRectF& rect);
    void interimStep(QRectF rect);
    QRect widgetRectForSourceRect(const QRectF& rect) const;

    PlinthMacroSourceView* _sourceView = nullptr;
    bool _drawInterimVisibleRect = false;
    bool _insideDrawRect = false;
    QRectF _newVisibleRect;
    int _cursorNumber = -1;
    struct Gesture {
        Mode mode = Mode::None;
        unsigned corner = 0;
        QPointF start;
        QRectF base;
        QRectF last;
        QRectF drawn;
        bool isDrawn = false;
    } _gesture;
};
