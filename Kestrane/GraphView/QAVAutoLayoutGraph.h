// The graph's automatic layout: linked tiles cluster. The start tile goes to the middle of the
// visible area, the tiles linked to it on a circle around it, theirs on circles around them (depth
// first); a tile and its sub-tree are pushed out along their ray while they overlap the tile they
// hang from or an earlier sibling. Further clusters start on a ring of eight places around what is
// placed, and the unlinked tiles line up below everything in type-and-name order. The layout only
// chooses places; the canvas moves the tiles, which tells its delegate (and so the project).
//
//   QAVAutoLayoutGraph(canvas, tiles).autoLayout(startTile);
//
// Main thread only; one object serves one run.
#pragma once

#include <QPointF>
#include <QRectF>
#include <unordered_map>
#include <vector>

class DVDGraphView;
class QAVGraphTile;

// The gap kept between the laid-out clusters and the row of unlinked tiles.
inline constexpr float QAVItemSpacing = 30.0f;

// One placed tile of a sub-tree while it may still move: where it stands and what it and the
// tiles around it cover.
struct QAVGraphSatellite {
    QAVGraphTile* item = nullptr;
    QRectF span;
    QPointF location;
};

class QAVAutoLayoutGraph {
public:
    QAVAutoLayoutGraph(DVDGraphView* graphView, std::vector<QAVGraphTile*> items);

    // Lays out the tiles around start and moves them.
    void autoLayout(QAVGraphTile* start);

    // Place index of count on the circle around center (y up: index 0 to the right, counter-clockwise)
    // whose radius gives each place an arc of f·sqrt(area), f = 1.2·multiplier (1.2 below 1), with
    // at least eight places' worth of radius. (0, 0) with a logged assertion for an index out of range
    // or an empty rectangle.
    static QPointF calculateLayoutLocation(const QRectF& center, unsigned index, unsigned count, float multiplier = 1.0f);

    // The tiles linked to item placed around it (depth first); span grows to cover them. With
    // subSatellites, every tile placed below item is appended to it.
    void layoutConnectedItems(QAVGraphTile* item, QRectF& span, std::vector<QAVGraphSatellite>* subSatellites);
    // Pushes item (at location, covering targetSpan) and its sub-tree out along its ray while they
    // overlap center or a sibling's span; true when it moved them.
    bool adjustTargetSpan(QRectF* targetSpan, QPointF* location, QAVGraphTile* item,
                          const std::vector<QAVGraphSatellite>* siblings, const QRectF& center, unsigned index,
                          unsigned count, std::vector<QAVGraphSatellite>* subSatellites);
    // The bounds the tile would cover at its chosen place; false when it has none yet.
    bool getLayoutBounds(QRectF* bounds, QAVGraphTile* item) const;
    // The chosen place of a tile, if any (for tests of a run in progress).
    const QPointF* chosenLocation(QAVGraphTile* item) const;

private:
    void setLocation(QAVGraphTile* item, QPointF location);
    void mergeSatellites(const std::vector<QAVGraphSatellite>& satellites, QAVGraphTile* item, QPointF location);
    bool isLaidOut(QAVGraphTile* item) const;

    DVDGraphView* _graphView;
    std::vector<QAVGraphTile*> _items;
    // The chosen places, in the order they were first chosen.
    std::vector<std::pair<QAVGraphTile*, QPointF>> _layoutTable;
    std::unordered_map<QAVGraphTile*, size_t> _tableIndex;
};
