// What the graph canvas tells its owner (the graph module). The canvas never changes the project:
// moves, selection changes and tooltips go through these calls, and every invalidation and drawing
// pass is reported so that the owner can mirror the canvas (the floating overview).
#pragma once

#include <Qt>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class DVDGraphView;
class QAVGraphTile;
class QKeyEvent;
class QMenu;
class QMimeData;
class QWidget;

class DVDGraphViewDelegate {
public:
    virtual ~DVDGraphViewDelegate() = default;
    // The canvas is about to leave its window (window is the new one or none), and has entered one.
    virtual void graphViewWillMoveToWindow(DVDGraphView* view, QWidget* window) = 0;
    virtual void graphViewDidMoveToWindow(DVDGraphView* view) = 0;
    // rect (canvas units) was marked for redraw; rect was drawn.
    virtual void graphViewNeedsDisplayInRect(const QRectF& rect) = 0;
    virtual void graphViewDidDrawRect(const QRectF& rect) = 0;
    // The tooltip text for the tile under the pointer (none when no tile is there).
    virtual QString graphViewToolTipForItem(DVDGraphView* view, QAVGraphTile* item) = 0;
    virtual void graphViewSelectionDidChange(DVDGraphView* view) = 0;
    // How a tile's new place reaches the model.
    virtual void graphViewDidMoveItem(DVDGraphView* view, QAVGraphTile* item, QPointF location) = 0;

    // What the user does on the canvas that only the owner can carry out (nothing by default).
    // A key pressed with the pointer over item (or over no tile); true when it was used.
    virtual bool graphViewKeyWasPressed(DVDGraphView*, QKeyEvent&, QAVGraphTile*) { return false; }
    virtual void graphViewKeyWasReleased(DVDGraphView*, QKeyEvent&) {}
    // The contextual menu about to show for item (none: the empty canvas); answers the menu to show.
    virtual QMenu* graphViewWillDisplayMenu(DVDGraphView*, QMenu* menu, QAVGraphTile*) { return menu; }
    // A drag over item (none: the empty canvas): the operation it would get (none refuses it).
    virtual Qt::DropAction graphViewValidateDrop(DVDGraphView*, const QMimeData&, QAVGraphTile*) { return Qt::IgnoreAction; }
    // The drop at point (canvas units) on item or the empty canvas; true when it was taken.
    virtual bool graphViewAcceptDrop(DVDGraphView*, const QMimeData&, QPointF, QAVGraphTile*) { return false; }
    // Delete or Backspace on the canvas.
    virtual void graphViewDelete(DVDGraphView*) {}
    // The tile of the disc's first-play item, if it has one.
    virtual QAVGraphTile* graphViewStartupItem(DVDGraphView*) { return nullptr; }
    // Writes tiles (dragged out of the canvas) into data as project items; false: no drag.
    virtual bool graphViewWriteItems(DVDGraphView*, const std::vector<QAVGraphTile*>&, QMimeData&) { return false; }
    // Whether the selected tiles may join a group.
    virtual bool graphViewCanSelectionBeGrouped(DVDGraphView*) { return false; }
    // Moved tiles were let go over group (a group tile that takes them): their places and their
    // joining the group reach the model as one step. False when not handled: the canvas then
    // reports the moves one by one.
    virtual bool graphViewDroppedTilesOnGroup(DVDGraphView*, const std::vector<QAVGraphTile*>&, QAVGraphTile*) { return false; }
    // A title edited on the canvas; false when not handled (the tile then renames its object).
    virtual bool graphViewRenameItem(DVDGraphView*, QAVGraphTile*, const QString&) { return false; }
    // The lock and grid toggles; false when not handled (the canvas then flips its own state).
    virtual bool graphViewToggleLock(DVDGraphView*) { return false; }
    virtual bool graphViewToggleGrid(DVDGraphView*) { return false; }
};
