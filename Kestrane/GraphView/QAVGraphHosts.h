// What graph tiles and connections ask of the canvas that draws them and of the graph module that
// made them. The canvas and the module implement these; tests implement them with small fakes.
// Canvas coordinates grow upward: a canvas paints with a transform that turns y over.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QRect>
#include <QRectF>
#include <cstdint>

class QAVGraphTile;
class QAVModule;
class QWidget;

class QAVGraphViewP {
public:
    virtual ~QAVGraphViewP() = default;
    virtual void setNeedsDisplayInRect(const QRectF& rect) = 0;
    virtual void setNeedsDisplayForItem(QAVGraphTile* item) = 0;
    virtual void updateToolTipRectForItem(QAVGraphTile* item) = 0;
    // Types of connections shown (bit t for type t).
    virtual uint32_t connectionMask() const = 0;
    // False while printing.
    virtual bool isDrawingToScreen() const = 0;
    // Whether the canvas is zoomed (drawn scaled relative to its window).
    virtual bool isScaled() const { return false; }
    virtual bool showDebugRectangles() const { return false; }
    // Starts the in-place editing of item's label (the canvas keeps the editor).
    virtual void editItem(QAVGraphTile* item, bool select) = 0;
    // The widget the canvas draws in, and a canvas rectangle in that widget's coordinates; the
    // label editor is placed with them.
    virtual QWidget* widget() const = 0;
    virtual QRect widgetRectForRect(const QRectF& rect) const = 0;
};

class QAVGraphModuleP {
public:
    virtual ~QAVGraphModuleP() = default;
    virtual QAVGraphViewP* graphView() const = 0;
    // 0 regular, 1 small.
    virtual int32_t getGraphViewTileSize() const = 0;
    virtual bool isGraphViewLocked() const = 0;
    virtual QAVGraphTile* itemWithOID(DVDOID oid) const = 0;
    // The tile of the object, else of its nearest ancestor with a tile; none.
    virtual QAVGraphTile* itemOrAncestorWithOID(DVDOID oid) const = 0;
    virtual void displayConnectionViewForTile(QAVGraphTile* tile) = 0;
    virtual void displayEditorForTile(QAVGraphTile* tile) = 0;
    // A click on the tile's flag: the flag of that tile turned over, as one undo step.
    virtual void toggleFlagOfTile(QAVGraphTile* tile) = 0;
    // The module as drop managers see it; none outside the program.
    virtual QAVModule* module() { return nullptr; }
};
