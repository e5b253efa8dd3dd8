// What the interface adds to Qt's views, windows, outlines, toolbars and the application: finding
// the view a drag would land on, coalesced cursor updates, views that must not activate their
// window, pixel-aligned rectangles in transformed views, outline selection aids, the Undo and
// Redo keys of windows that answer them themselves, and a few panel and drawing helpers. Main thread only.
//
//   QAVAdditions::registerForDraggedTypes(dropZone, {"text/uri-list"});
//   QWidget* target = QAVAdditions::hitTestForDrag(window, point, mime->formats());
#pragma once

#include "Glaze/GlazeAttention.h"

#include <QColor>
#include <QFont>
#include <QModelIndex>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QTransform>
#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QFileDialog;
class QHeaderView;
class QIcon;
class KorrelUndoManager;
class QKeyEvent;
class QPainter;
class QToolBar;
class QTreeView;
class QWidget;

// A view that refines whether it takes a drag at a point (in its own coordinates). Views without it
// take every drag their registered types allow.
class QAVDragHitTesting {
public:
    virtual ~QAVDragHitTesting() = default;
    virtual QWidget* hitTestWithDraggingInfo(QPointF point, const QStringList& draggedTypes) = 0;
};

// A view that lays out its own cursor areas (Qt cursors per widget or per region).
class QAVCursorRects {
public:
    virtual ~QAVCursorRects() = default;
    virtual void resetCursorRects() = 0;
};

// The application delegate's part in attention requests (whether the application may ask for the
// user's attention).
using QAVAttentionDelegate = Glaze::AttentionDelegate;

namespace QAVAdditions {

// ---- Drag destinations ----
void registerForDraggedTypes(QWidget* view, const QStringList& types);
QStringList registeredDraggedTypes(const QWidget* view);
// The deepest view under `point` (in the parent's coordinates, or the window's for a window) that
// takes a drag of these types: children first, topmost first; then the view itself when its
// registered types meet the dragged ones and its own test answers. Null when none does.
QWidget* hitTestForDrag(QWidget* view, QPointF point, const QStringList& draggedTypes);

// ---- Cursor areas ----
// Asks for the view's cursor areas to be rebuilt once the event loop turns; repeated requests
// before then give one rebuild.
void invalidateCursorRects(QWidget* view);
// Rebuilds now; answers whether the view had a window to rebuild in.
bool rebuildCursorRects(QWidget* view);

// ---- Drawing ----
// Draws now what the windows were asked to draw (their pending updates), for work on the GUI thread
// that may take seconds (a frame decoded from the head of a long group of pictures): the screen shows
// the effect of the user's last action before it, not after. Does nothing off the GUI thread or when
// called again from a paint it started; never call it from a paint event.
void drawPendingWindowUpdates();

// ---- Activation ----
// Views in this set must not make their window active; window code consults the set.
void setWantsWindowToBecomeKey(QWidget* view, bool wants);
bool wantsWindowToBecomeKey(const QWidget* view);
int viewsNotBecomingKeyCount();
// The panel behaviour (activate only when a view needs keys) on any window.
void setBecomesKeyOnlyIfNeeded(QWidget* window, bool flag);
bool becomesKeyOnlyIfNeeded(const QWidget* window);
// A table header takes the first click only in such a window.
bool tableHeaderAcceptsFirstMouse(const QHeaderView* header);

// ---- Pixel alignment in rotated or scaled views ----
// `toWindow` maps the view's coordinates to the window's. For a view that is only translated, or an
// empty rectangle, the rectangle comes back unchanged.
QRectF integralCenterScanRect(const QTransform& toWindow, const QRectF& rect);
QRectF roundIntegralCenterScanRect(const QTransform& toWindow, const QRectF& rect);

// ---- Outline views ----
using ShouldSelectItem = std::function<bool(const QModelIndex&)>;
// Whether every ancestor of the index is expanded (the row is shown).
bool isItemShown(const QTreeView* outline, const QModelIndex& index);
// Selects the rows of the items that are shown; items in collapsed parents are skipped.
void selectItems(QTreeView* outline, const QModelIndexList& items, bool extend);
// The row to select once the selected rows are deleted: the row after the last selected one when
// allowed, else the first unselected allowed row above it; invalid when nothing or all is selected.
QModelIndex itemToSelectAfterDeletingSelection(const QTreeView* outline, const ShouldSelectItem& shouldSelect = {});
// Expands the item's collapsed ancestors, topmost first, up to the first one already expanded.
void expandItemToRoot(QTreeView* outline, const QModelIndex& item);

// ---- Toolbars and buttons ----
// The first action whose objectName is the identifier, or null.
QAction* itemForIdentifier(const QToolBar* toolbar, const QString& identifier);
// A theme image button shows the images and no title.
void setThemeImageSource(QAbstractButton* button, const QIcon& images);

// ---- Undo keys ----
// A window whose own keys must answer Undo and Redo (the Edit menu is out of reach, or its text field
// would swallow them) takes back or does again the last of the steps, when there is one.
void takeUndoStep(KorrelUndoManager* steps, bool redo);
// Whether the key is Undo or Redo (redo tells which): such a key goes to takeUndoStep.
bool isUndoKey(const QKeyEvent* key, bool* redo = nullptr);

// ---- Panels ----
// Whether the panel may make folders.
void compatibleIncludeNewFolderButton(QFileDialog* panel, bool include);
// The panel offers files of these extensions only ("mpg", "m2v" ...).
void compatibleSetRequiredFileTypes(QFileDialog* panel, const QStringList& extensions);

// ---- Drawing ----
struct TextAttributes {
    QFont font;
    QColor colour;
};
// Draws the text at the point inside the size, cut at the tail with an ellipsis. Without attributes
// the bold system font at 9 points in the control text colour.
void drawAtPoint(QPainter* painter, const QString& text, QPointF point, QSizeF size,
                 const std::optional<TextAttributes>& attributes = std::nullopt);

// The characters of a key as typed without the command modifier, lower case: its text, else the
// printable character of its key code (Ctrl turns the text into a control character); empty for none.
QString charactersIgnoringModifiers(const QKeyEvent& event);

} // namespace QAVAdditions
