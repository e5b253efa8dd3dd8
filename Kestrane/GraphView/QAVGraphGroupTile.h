// The tile of a graph group (class 55): a rectangular area of the canvas whose members are tiles the
// graph module counts in it. The area's bottom-left corner is the tile's drawing origin (canvas y
// grows upward) and its size is the group's stored view size. The 9 x 9 square in the top-right
// corner resizes the area with the mouse (never below 128 x 128, nor below what its members reach);
// the strip along the bottom edge as wide as the title moves it. A group never joins a group.
//
//   auto group = std::make_unique<QAVGraphGroupTile>(groupID, project, module);
//   group->getChildren().push_back(memberTile);
//   module.setViewSize(groupID, group->calcMinGroupSize());
#pragma once

#include "GraphView/QAVGraphTile.h"
#include "GraphView/QAVTrackingLoop.h"

#include <QSizeF>
#include <memory>
#include <vector>

class DVDGraphView;

class QAVGraphGroupTile : public QAVGraphTile, private QAVTrackingTarget {
public:
    static constexpr double kMinimumGroupExtent = 128.0;
    static constexpr double kResizeSquare = 9.0;

    QAVGraphGroupTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module);
    ~QAVGraphGroupTile() override;

    bool canBeGrouped() const override { return false; }
    // The members (the module edits this list).
    std::vector<QAVGraphTile*>& getChildren() { return _members; }
    void addTile(QAVGraphTile* tile);
    void removeTile(QAVGraphTile* tile);

    QSizeF groupSize() const { return _groupSize; }
    void setViewSize(QSizeF size) override
    {
        _groupSize = size;
        noteGeometryChange();
    }
    QRectF calcGroupRect();
    QSizeF calcMinGroupSize();
    bool pointInGroup(QPointF point) { return calcGroupRect().contains(point); }
    bool pointInGroupResize(QPointF point);
    bool pointInGroupMove(QPointF point);

    // The area is what the canvas draws, hits and selects.
    QRectF drawingBounds() override { return calcGroupRect(); }
    bool pointInItem(QPointF point) override { return pointInGroup(point); }
    bool intersectsRect(const QRectF& rect) override { return calcGroupRect().intersects(rect); }
    void drawInView(QPainter& painter, const QAVGraphViewP& view) override;

    // Resizes the group by the press-drag-release that starts with event (a press in the resize
    // square): the area follows the pointer, the canvas scrolls while the pointer is outside, and
    // the size reaches the model on release when it changed. Always true.
    bool mouseDown(const QMouseEvent& event, DVDGraphView& canvas);
    bool isResizing() const { return _loop && _loop->isTracking(); }

private:
    bool startTracking(QAVTrackingLoop& loop) override;
    bool continueTracking(QAVTrackingLoop& loop) override;
    bool stopTracking(QAVTrackingLoop& loop) override;
    void growTo(QPointF point);

    std::vector<QAVGraphTile*> _members;
    QSizeF _groupSize;
    // The resize in progress.
    std::unique_ptr<QAVTrackingLoop> _loop;
    DVDGraphView* _resizeCanvas = nullptr;
    QSizeF _minSize;
    QPointF _lastPoint;
    bool _resized = false;
};
