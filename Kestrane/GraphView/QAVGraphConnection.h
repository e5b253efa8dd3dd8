// The line between two tiles of the graph view. It stands for every navigation link between the two
// project items in both directions, counted by graph connection type (0-2) and by the end the link
// starts from; it places its ends on the tiles' outlines, draws arrowheads or dots there and leaves
// both tiles' lists when its last link goes. The two tiles own it (through their connection lists);
// it does not own them.
//
//   auto* line = tileA->addConnectionToTile(tileB, QAVConnectionTypeForDVDType(property->getConnectionType()));
//   line->numConnectionsOfType(0b011, tileA);   // links of types 0 and 1 from A to B
#pragma once

#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <memory>

class QAVGraphTile;
class QAVGraphViewP;
class QColor;
class QPainter;
class QPainterPath;

// The diameter of the dot at a line's end, and the length of an arrowhead at line width 0.
inline constexpr float QAVEndPointWidth = 7.0f;
inline constexpr float QAVArrowLength = 11.0f;

// The graph type of a link's model connection type: 1 gives 0, 2 gives 1, anything else 2.
int QAVConnectionTypeForDVDType(int32_t dvdType);

class QAVGraphConnection : public std::enable_shared_from_this<QAVGraphConnection> {
public:
    // A connection counting one link of type from `from` to `to`, entered in both tiles' lists.
    static std::shared_ptr<QAVGraphConnection> initFromItem(QAVGraphTile* from, QAVGraphTile* to, int type);
    QAVGraphConnection(QAVGraphTile* from, QAVGraphTile* to, int type);
    QAVGraphConnection(const QAVGraphConnection&) = delete;
    QAVGraphConnection& operator=(const QAVGraphConnection&) = delete;

    // One more (or less) link of type in the direction that starts at item.
    void addConnectionFromItem(QAVGraphTile* item, int type);
    void removeConnectionFromItem(QAVGraphTile* item, int type);
    // Clears item's direction; removeAllConnections clears both. Both then validate.
    void removeAllConnectionsFromItem(QAVGraphTile* item);
    void removeAllConnections();
    // With no link left: redraws the area it covered, leaves both tiles' lists (which frees it, at
    // the end of the current turn) and forgets the tiles.
    void validate();
    // For a tile that goes away: drops every link, leaves the other tile's list and forgets both
    // tiles, without redrawing (the canvas redraws what it removes).
    void forgetItem(QAVGraphTile* item);

    QAVGraphTile* connectedToItem(const QAVGraphTile* item) const;
    bool containsItem(const QAVGraphTile* item) const { return item && (item == _itemOne || item == _itemTwo); }
    std::array<QAVGraphTile*, 2> items() const { return {_itemOne, _itemTwo}; }
    void replaceItem(QAVGraphTile* oldItem, QAVGraphTile* newItem);
    QAVGraphTile* itemOne() const { return _itemOne; }
    QAVGraphTile* itemTwo() const { return _itemTwo; }

    // The links from item whose types are in mask (bit t for type t); 0 when item is no end.
    unsigned numConnectionsOfType(uint32_t mask, const QAVGraphTile* item) const;
    bool hasConnectionsFromItem(const QAVGraphTile* item) const;
    // Bit t when either direction has a link of type t.
    uint32_t connectionMask() const;

    QRectF drawingBounds() const;
    // Whether the straight segment between the tiles' locations meets r.
    bool intersectsRect(const QRectF& r) const;

    // Draws the line with its ends when it carries a type the canvas shows.
    void drawInView(QPainter& painter, const QAVGraphViewP& view) const;
    // The ends on the two outlines (pixel centres); answers the distance between them.
    float getConnectionPoints(QPointF* start, QPointF* end) const;
    static QColor lineColor(const QAVGraphViewP& view);
    static float lineWidth(const QAVGraphViewP& view);
    static float adjustedLineWidth(const QAVGraphViewP& view);
    // In the rotated frame (the line runs along x from the start): each fills its mark and answers
    // the point where the line itself must stop.
    static QPointF drawArrowAtPoint(QPainter& painter, QPointF point, bool forStart, float lineWidth);
    static QPointF drawBallAtPoint(QPainter& painter, QPointF point, bool forStart);
    static QPainterPath arrowPath(QPointF point, bool forStart, float lineWidth);
    static QPainterPath bezierPathFromPoint(QPointF from, QPointF to);

private:
    int countIndex(const QAVGraphTile* item) const;
    double _angle() const;
    static void _transformForDrawing(QPainter& painter, QPointF start, double angle);

    QAVGraphTile* _itemOne;
    QAVGraphTile* _itemTwo;
    std::array<uint16_t, 3> _itemOneCounts{};
    std::array<uint16_t, 3> _itemTwoCounts{};
};
