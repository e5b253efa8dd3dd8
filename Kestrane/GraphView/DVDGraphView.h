// The canvas of the graph view: the project's tiles (QAVGraphTile) and their connections on a plane
// of canvas units whose y grows upward, zoomed between a fit-everything minimum and 1.0, with a
// 10-unit grid, the selection, the marquee, tooltips per tile, and a frame that always covers the
// tiles and what is visible. It is the viewport of a QAVGraphScrollView: "frame" is the canvas's
// extent in pixels (y up), "bounds" the same in canvas units, and the visible rectangle is the
// part of the bounds the viewport shows. A QTransform maps canvas units to widget pixels.
// The canvas never changes the project: positions, selection changes and tooltip texts go to its
// delegate (the graph module), which also hears every invalidation and drawing pass.
//
//   auto* scroll = new QAVGraphScrollView(parent);
//   auto* canvas = scroll->graphView();
//   canvas->setDelegate(module);
//   canvas->setItems(tiles);                     // tiles made by the module
//   canvas->zoomToFit();
#pragma once

#include "GraphView/QAVGraphHosts.h"
#include "GraphView/PlinthMacroSourceView.h"
#include "GraphView/QAVTrackingLoop.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Glaze {
class PrintOperation;
}
class DVDGraphViewDelegate;
class DVDGraphViewZoomTarget;
class QAVGraphConnection;
class QAVGraphScrollView;
class QDrag;
class QLineEdit;
class QTimer;

// The redraw-rate count of the "DVDGraphViewLogFPS" debug default: passes are counted for 2 whole
// seconds of the clock; the first pass after that answers the line to log (none for the very first
// report, which only starts the count).
struct DVDGraphViewPassCounter {
    qint64 lastReport = 0;
    int passes = 0;
    std::optional<QString> countPass(qint64 nowSeconds);
};

class DVDGraphView : public QWidget, public QAVGraphViewP, public QAVTrackingView, public PlinthMacroSourceView {
public:
    using TileList = std::vector<std::shared_ptr<QAVGraphTile>>;

    static constexpr double kGridSpacing = 10.0;
    static constexpr double kUnboundedLimit = 100000.0;
    // Where a tile added without a reference goes, from the top-left corner of the visible area.
    static constexpr QPointF kDefaultItemOffset{10, -10};

    explicit DVDGraphView(QWidget* parent = nullptr);
    ~DVDGraphView() override;

    // ---- Debug defaults ("DVDGraphViewShowDebugRects", "DVDGraphViewCycleBackgroundColor",
    // "DVDGraphViewLogFPS"), read once from the user defaults; readDebugDefaults reads them again.
    static bool showDebugRects();
    static void readDebugDefaults();

    void setDelegate(DVDGraphViewDelegate* delegate) { _delegate = delegate; }
    DVDGraphViewDelegate* delegate() const { return _delegate; }

    // ---- Tiles ----
    void setItems(TileList items);
    const TileList& items() const { return _items; }
    TileList displayedItems() const;
    bool hasDisplayedItems() const { return hasDisplayedItemCount(1); }
    bool hasDisplayedItemCount(size_t n) const;
    bool isItemDisplayed(const QAVGraphTile* item) const;
    bool isConnectionDisplayed(const QAVGraphConnection* connection) const;
    void addItem(std::shared_ptr<QAVGraphTile> item);
    // Places the tile near reference (else at the top left of the visible area), away from tiles
    // already there, tells the delegate the place and adds it.
    void addItemRelativeTo(std::shared_ptr<QAVGraphTile> item, QAVGraphTile* reference);
    void removeItem(QAVGraphTile* item);
    void orderFrontItems(const std::vector<QAVGraphTile*>& items);
    void orderItemToFront(QAVGraphTile* item) { orderFrontItems({item}); }
    void moveItemToLocation(QAVGraphTile* item, QPointF location);
    // The front-most shown tile whose outline holds point, leaving out the excluded ones.
    QAVGraphTile* itemAtPoint(QPointF point, const std::vector<const QAVGraphTile*>& exclude = {}) const;

    void setDisplayedItemMask(uint32_t mask);
    uint32_t displayedItemMask() const { return _displayedItemMask; }
    // 0 no connections, 1 those of selected tiles, 2 those of all shown tiles, 3 none.
    void setConnectionDisplayMode(int mode);
    int connectionDisplayMode() const { return _connectionDisplayMode; }
    void setConnectionMask(uint32_t mask);
    void setTileSize(int size) { setTileSizeAdjustLocation(size, true); }
    void setTileSizeAdjustLocation(int size, bool adjustLocation);
    int tileSize() const { return _tileSize; }
    void setLocked(bool locked);
    bool isLocked() const { return _isLocked; }
    void setSnapsToGrid(bool snaps) { _snapsToGrid = snaps; }
    bool snapsToGrid() const { return _snapsToGrid; }
    QAVGraphTile* editingItem() const { return _editingItem; }
    // The editor of the title in editing (none when no title is edited).
    QLineEdit* currentEditor() const { return _editor; }
    QAVGraphTile* dropTarget() const { return _dropTarget; }
    QAVGraphTile* lastAddedItem() const { return _lastAddedItem; }
    void setProposedContentBounds(const QRectF& rect) { _proposedContentBounds = rect; }
    QRectF proposedContentBounds() const { return _proposedContentBounds; }
    // Title editing: ends (storing the text through the delegate) or aborts the editing in
    // progress; abortEditing answers whether a title was being edited.
    void endEditing();
    bool abortEditing();
    // Return: edits the anchor's title with its text selected (a beep without an anchor).
    bool insertNewline();

    // ---- Editor modes: bits of the keys held; only 0, 1, 2 and 4 act on a press ----
    enum EditorMode : int { kScrollMode = 1, kZoomInMode = 2, kZoomOutMode = 4 };
    int editorModeState() const { return _editorModeState; }
    void setEditorModeState(int state);
    void resetEditorModeState(int bits) { setEditorModeState(_editorModeState | bits); }
    void clearEditorModeState(int bits) { setEditorModeState(_editorModeState & ~bits); }
    bool testEditorModeState(int bits) const { return (_editorModeState & bits) != 0; }
    // Zoom out with Alt among the flags, else zoom in; the scroll bit stays.
    void resetZoomStateForModifierFlags(Qt::KeyboardModifiers flags);
    // The theme cursor of the mode: 6 zoom in, 7 zoom out, 8 no further zoom, 10 open hand; 0 for
    // the ordinary cursor.
    int cursorIDForEditorMode() const;
    // The lock and grid toggles of the "l" key and the menus (the delegate keeps the setting).
    void toggleLock();
    void toggleGrid();

    // ---- Presses ----
    static constexpr int kHoldMilliseconds = 500;
    static constexpr int kAutoscrollMilliseconds = 100;
    // Whether point is still a click of the press at press (widget units, y down): the 10 x 10
    // square from 5 units left of and below the press up to but not including 5 right and above.
    static bool isInClickSquare(QPointF press, QPointF point);
    bool isDraggingItems() const { return _isDraggingItems; }
    // The tiles under widgetPoint dragged out of the view (the selection when the tile is selected)
    // as project items; false when no tile is there or the delegate writes nothing.
    bool dragOutFromPoint(QPointF widgetPoint);
    // The drag's picture of count tiles: item drawn selected and faded, with a badge of the count
    // from two on; hotSpot receives where widgetPoint falls on it.
    QImage dragImageForItem(QAVGraphTile* item, int count, QPointF widgetPoint, QPoint* hotSpot);
    // The resource name of the count badge ("badge1&2" up to 99 ... "badge5"); empty below 2.
    static QString badgeNameForCount(int count);
    // Runs a drag out (tests answer it themselves; the platform's drag otherwise).
    void setDragRunner(std::function<Qt::DropAction(QDrag&)> runner) { _dragRunner = std::move(runner); }

    // ---- Selection ----
    void selectItem(QAVGraphTile* item, bool extend);
    void deselectItem(QAVGraphTile* item);
    void selectAll();
    void deselectAll();
    void selectItemsInRect(const QRectF& rect, bool extend);
    // The shown selected tiles in stacking order, the anchor last.
    std::vector<QAVGraphTile*> selectedItems() const;
    QAVGraphTile* selectedItem() const { return _lastSelectedItem; }
    size_t selectedItemCount() const;
    bool hasSelectedItems() const { return hasSelectedItemCount(1); }
    bool hasSelectedItemCount(size_t n) const;
    QRectF selectedBounds() const;
    void getSelectedBounds(QRectF* selected, QRectF* unselected) const;

    // ---- Zoom and visible area ----
    double zoomValue() const { return _currentScale; }
    void setZoomValue(double value);
    void setZoomValueRelativeToPoint(double value, QPointF point);
    double minZoomValue() const;
    double fitToWindowZoomValue() const;
    double adjustZoomValue(bool zoomIn) const;
    void zoomIn() { setZoomValue(adjustZoomValue(true)); }
    void zoomOut() { setZoomValue(adjustZoomValue(false)); }
    void zoomToFit();
    void zoomToSelection();
    // The zoom command of a menu item or button: its tag in percent when not 0, else its value.
    void zoom(int senderTag, double senderValue) { setZoomValue(senderTag != 0 ? senderTag / 100.0 : senderValue); }
    // Toggles between the smallest zoom and 1.0; answers the sender's new state (on at 1.0).
    bool toggleZoom(bool senderOn);
    void setVisibleRect(const QRectF& rect) override;
    QRectF visibleRect() const override;
    void scrollRectToVisibleCenter(const QRectF& rect);
    void scrollItemToVisibleCenter(QAVGraphTile* item);
    // Scrolls so that the visible area starts at origin (canvas units), on the nearest whole pixel.
    void scrollToPoint(QPointF origin);

    // ---- Content, frame and bounds ----
    QRectF contentBounds() const { return _contentBounds; }
    QRectF updateContentBounds();
    bool setContentBounds(QRectF rect);
    QRectF displayContentBounds() const;
    QRectF frameRect() const { return _frame; }
    QRectF bounds() const override { return _bounds; }
    void setNeedsFrameUpdate(bool needs);
    bool needsFrameUpdate() const { return _needsFrameUpdate; }
    void updateFrameAndBoundsIfNeeded();
    bool updateFrameAndBounds();
    bool updateFrameAndBoundsForVisibleRect(QRectF visible, bool scaleChanged);
    // What the scroll view proposes as the next visible rectangle; answers the one to use.
    QRectF adjustScroll(QRectF proposed);

    // ---- Canvas limits and grid ----
    QRectF canvasBounds() const { return QRectF(_minLocation, _maxLocation); }
    void setTopLeftCorner(QPointF corner);
    QPointF topLeftCorner() const { return {_minLocation.x(), _maxLocation.y()}; }
    bool isPinnedToTopLeftCorner() const;
    QRectF pinRectIfNeeded(QRectF rect) const;
    QPointF constrainPoint(QPointF point, bool includeMargin = false) const;
    QRectF constrainRect(QRectF rect, bool includeMargin = false) const;
    QPointF constrainLocationForItem(QPointF location, QAVGraphTile* item) const;
    void moveContentIntoCanvas();
    static QPointF constrainPointToGrid(QPointF point);
    static QSizeF constrainSizeToGrid(QSizeF size);
    static QRectF constrainRectToGrid(QRectF rect);

    // ---- Arranging ----
    // What the arrange commands act on: the selected tiles, else every shown tile.
    std::vector<QAVGraphTile*> distributedItems() const;
    // The tiles in a grid from start (each the first tile's size plus 30 apart; three make one row,
    // else ceil(sqrt(n)) columns): row by row downwards, or with topDown the first tiles in the bottom
    // row; with scrollToVisible the block is centred in view.
    void distributeItems(const std::vector<QAVGraphTile*>& tiles, QPointF start, bool topDown, bool scrollToVisible);
    // Moves the selected tiles one screen point (ten with snapping) up (0), down (1), left (2) or
    // right (3); a tile the canvas's limits would stop stays. A beep when nothing is selected or the
    // canvas is locked; false then.
    bool nudgeSelectionInDirection(int direction);
    // Aligns the selected tiles' bodies within their union: tag bits 0-2 left (1), centre (2) or right
    // (4) edges, bits 3-5 bottom (8), centre (16) or top (32) edges; other values leave an axis alone.
    void changeAlignment(int tag);
    // Spreads the selected tiles evenly between the outer two, at least a tile's size apart (a beep
    // with fewer than two); false when nothing was done.
    bool distributeHorizontally() { return distributeSelection(true); }
    bool distributeVertically() { return distributeSelection(false); }
    // Every selected tile onto the grid, whether snapping is on or not.
    void alignSelectionWithGrid();
    // The distributed tiles in a grid by type and name from the top-left of their bodies' union.
    bool distributeByType();
    // Lays out the distributed tiles automatically around the delegate's first-play tile (else the
    // first of them), then brings them into the canvas and into view; false (nothing done) with none.
    bool autoLayout();
    // A location as the arrange commands store it: on the grid with snapping, else on whole units.
    QPointF snappedOrRounded(QPointF location) const;

    // ---- Drawing and invalidation ----
    // Paints the dirty rectangle d (canvas units) in the canvas's order.
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    QColor backgroundColor() const;
    void setNeedsDisplayInRect(const QRectF& rect) override;
    void setNeedsDisplayForItem(QAVGraphTile* item) override { setNeedsDisplayForItem(item, false); }
    void setNeedsDisplayForItem(QAVGraphTile* item, bool includeConnections);
    void setNeedsDisplayForConnections(const std::vector<std::shared_ptr<QAVGraphConnection>>& connections);
    // Marks the whole canvas for redraw.
    void setNeedsDisplay();
    void setSelectionRect(const QRectF& rect);
    QRectF selectionRect() const { return _selectionRect; }
    // Canvas units to widget pixels, and back.
    QTransform canvasToWidget() const;
    QPointF convertPointFromWidget(QPointF widgetPoint) const override;

    // ---- Tooltips ----
    void updateToolTipRectForItem(QAVGraphTile* item) override;
    // The text the tooltip shows at point (canvas units); empty where no tooltip rectangle is.
    QString toolTipAtPoint(QPointF point);
    size_t toolTipRectCount() const { return _toolTipRects.size(); }

    // ---- Printing: frame and bounds become the tiles' extent between the two calls ----
    QRectF printBounds() const { return _contentBounds; }
    void beginDocument();
    void endDocument();
    bool isPrinting() const { return _printing; }
    // The shared page view draws the border (its number) of the page the print operation draws;
    // painter in paper points, y down.
    void drawPageBorderWithSize(QPainter& painter, QSizeF pageSize, const Glaze::PrintOperation& operation);

    // ---- What tiles ask ----
    uint32_t connectionMask() const override { return _connectionMask; }
    bool isDrawingToScreen() const override { return !_printing; }
    bool isScaled() const override { return _currentScale != 1.0; }
    bool showDebugRectangles() const override { return showDebugRects(); }
    void editItem(QAVGraphTile* item, bool select) override;
    QWidget* widget() const override { return const_cast<DVDGraphView*>(this); }
    QRect widgetRectForRect(const QRectF& rect) const override;

    // ---- Tracking ----
    QWidget* trackingWidget() override { return this; }
    bool autoscroll(QPointF point) override;

    // The scroll view tells the canvas when it leaves a window (window is the new one) and enters one.
    void viewWillMoveToWindow(QWidget* window);
    void viewDidMoveToWindow();

    QAVGraphScrollView* enclosingScrollView() const;

    // ---- What the floating overview asks: canvas units are y up; the canvas is its own host (it is
    // the scroll view's viewport). Scrolling and zooming post kPlinthMacroSourceBoundsDidChangeNotification.
    bool isFlipped() const override { return false; }
    QWidget* hostView() override { return this; }
    QSizeF clipSize() const { return QSizeF(width(), height()); }

    // The tile (or group area) the mouse last went down on; none on the empty canvas.
    QAVGraphTile* clickedItem() const { return _clickedItem; }

protected:
    // Mouse: a click selects the tile under the pointer (Shift or Ctrl adds it to or takes it from
    // the selection), a click on the empty canvas clears the selection, a drag moves the selected
    // tiles (not while locked) and a press in an open group's resize square resizes the group.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The displayed tiles but one, by the cells of a grid (a new tile's size) that their parts cover,
    // for the many point tests of a placement; itemAtPoint answers as DVDGraphView::itemAtPoint does
    // (whether some tile covers the point) while the tiles stay where they are.
    // Where the shown tiles stand, by the cells of a grid of one tile's size: a new tile's place is
    // looked up here at each step of its walk instead of asking every tile. It is kept from one
    // placement to the next: the tiles added since are put in, those that moved or changed their size,
    // label or flag since (QAVGraphTile's log of changes) are put in again, and anything else that
    // changes the tiles (their list made again, a removal, a reordering, the shown kinds) lets it go.
    class TileCells {
    public:
        TileCells(const DVDGraphView& view, double width, double height);
        // Whether a tile of this size walks well on cells of this grid's size.
        bool suits(double width, double height) const;
        // The tile's entries made again from what it covers now; false for a tile it does not hold.
        bool refresh(QAVGraphTile* item);
        void add(QAVGraphTile* item);
        // Whether entries left by tiles put in again are most of what it holds.
        bool isWasteful() const;
        QAVGraphTile* itemAtPoint(QPointF point, const QAVGraphTile* exclude) const;

    private:
        struct Covered {
            int64_t left = 0, right = -1, top = 0, bottom = -1; // no cells for a tile always asked
        };
        static int64_t cellOf(double at, double size);
        static uint64_t key(int64_t x, int64_t y) { return (uint64_t(x) << 32) ^ uint64_t(uint32_t(y)); }
        Covered coveredBy(QAVGraphTile* item) const;
        void putIn(QAVGraphTile* item, const Covered& covered);
        void takeOut(QAVGraphTile* item, const Covered& covered);
        void growTo(size_t cells);
        double m_width = 0;
        double m_height = 0;
        // The cells' table in flat arrays: open addressing by the cell's key (a slot once used keeps
        // its key, its chain empty or not), each used slot heading a chain of entries through m_next.
        size_t slotOf(uint64_t cell) const;
        std::vector<uint64_t> m_keys;
        std::vector<int32_t> m_heads;
        std::vector<uint8_t> m_used;
        size_t m_usedSlots = 0;
        std::vector<QAVGraphTile*> m_entries;
        std::vector<int32_t> m_next;
        size_t m_freedEntries = 0;
        std::vector<QAVGraphTile*> m_always;
        std::unordered_map<const QAVGraphTile*, Covered> m_held;
    };
    // The kept grid brought up to date for a new tile of that size (made again when it cannot be).
    const TileCells& placementCells(QAVGraphTile* tile);
    void forgetPlacementCells() { _placementCells.reset(); }
    struct Gesture;
    enum class GestureKind { None, Pressing, Moving, Marquee, HandScroll, Zooming, Ignored };
    // The press state machine: waiting for the click, the drag or the hold; then the dispatch by mode.
    void startTracking(const QMouseEvent& event, QPointF initialWidgetPoint);
    void pressWasHeld();
    void moveOrSelectItems(const QMouseEvent& event, QPointF initialWidgetPoint);
    void beginMarquee(const QMouseEvent& event, QPointF initialWidgetPoint);
    void marqueeTo(QPointF widgetPoint);
    void endMarquee();
    void beginMove(std::vector<QAVGraphTile*> tiles, QPointF initialWidgetPoint);
    void moveTo(QPointF widgetPoint);
    void moveStep(QPointF widgetPoint);
    void endMove(QPointF widgetPoint);
    void periodicStep();
    bool moveKey(QKeyEvent* event, bool down);
    double leftAutoscrollEdge() const;
    void scrollLeftEdgeBy(double x);
    void startZoomTracking(const QMouseEvent& event, QPointF initialWidgetPoint);
    void updateModeCursor();
    void endGesture();
    void initGestureTimers();
    Qt::KeyboardModifiers gestureModifiers(const QMouseEvent& event) const;
    // A tile leaves the canvas: the gesture in progress forgets it (all tiles for none).
    void gestureForgetItem(QAVGraphTile* item);
    bool distributeSelection(bool horizontally);
    void addToolTipForItem(QAVGraphTile* item);
    void removeToolTipForItem(QAVGraphTile* item);
    QAVGraphTile* precedingSelectedItem(QAVGraphTile* item) const;
    void drawConnections(QPainter& painter, const QRectF& dirty);
    void setFrameAndBounds(const QRectF& frame, const QRectF& bounds);
    void logFramesPerSecond();
    void postBoundsDidChange();
    void setItemSelected(QAVGraphTile* item, bool selected);
    void finishEditing(bool storeTitle);

    TileList _items;
    // The placements' grid, the count of _items it has seen and of the tiles' changes it has taken in.
    std::unique_ptr<TileCells> _placementCells;
    size_t _placementItemCount = 0;
    uint64_t _placementChangeCount = 0;
    // The union of every tile's drawing bounds as last made, with the counts it was made at.
    QRectF _contentUnion;
    size_t _contentUnionItemCount = 0;
    uint64_t _contentUnionChangeCount = 0;
    uint32_t _displayedItemMask = 0xFFFFFFFFu;
    int _tileSize = 0;
    int _connectionDisplayMode = 2;
    uint32_t _connectionMask = 0xF;
    bool _snapsToGrid = false;
    bool _isLocked = false;
    bool _needsFrameUpdate = false;
    bool _isDraggingItems = false;
    bool _isNudgingItems = false;
    bool _printing = false;
    DVDGraphViewDelegate* _delegate = nullptr;
    QAVGraphTile* _editingItem = nullptr;
    QLineEdit* _editor = nullptr;
    QPointF _minLocation{-kUnboundedLimit, -kUnboundedLimit};
    QPointF _maxLocation{kUnboundedLimit, kUnboundedLimit};
    double _currentScale = 1.0;
    QRectF _contentBounds;
    QRectF _proposedContentBounds;
    QRectF _selectionRect;
    QAVGraphTile* _lastSelectedItem = nullptr;
    QAVGraphTile* _lastAddedItem = nullptr;
    QAVGraphTile* _dropTarget = nullptr;
    void setDropTargetItem(QAVGraphTile* item);
    QAVGraphTile* _clickedItem = nullptr;
    // Frame (pixels) and bounds (canvas units) of the canvas, y up; the visible area's origin.
    QRectF _frame;
    QRectF _bounds;
    QPointF _visibleOrigin;
    std::map<int32_t, QRectF> _toolTipRects;
    int32_t _nextToolTipTag = 1;
    QRectF _printSavedFrame, _printSavedBounds;
    bool _fullRedrawPending = false;
    int _editorModeState = 0;
    bool _isEndingEditing = false;
    std::unique_ptr<Gesture> _gesture;
    // The hold of a press, and the autoscroll steps of a move or a marquee.
    QTimer* _holdTimer = nullptr;
    QTimer* _periodicTimer = nullptr;
    // The last zoom tracking (kept until the next: it ends inside its own event handling).
    std::unique_ptr<DVDGraphViewZoomTarget> _zoomTarget;
    std::unique_ptr<QAVTrackingLoop> _zoomLoop;
    // An outside drag: where it was last asked about and the answer.
    std::optional<QPointF> _lastDragPoint;
    Qt::DropAction _lastDragAction = Qt::IgnoreAction;
    std::function<Qt::DropAction(QDrag&)> _dragRunner;
};
