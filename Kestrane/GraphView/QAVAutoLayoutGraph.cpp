#include "GraphView/QAVAutoLayoutGraph.h"

#include "GraphView/DVDGraphView.h"
#include "GraphView/QAVGraphConnection.h"
#include "GraphView/QAVGraphTile.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kAutoLayoutTwoPi = 2.0 * M_PI;

void autoLayoutAssertion(int line, const char* condition)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, "QAVAutoLayoutGraph", "GraphView/QAVAutoLayoutGraph", line,
                      QStringLiteral("Assertion failed: %s"), condition);
}

QRectF autoLayoutUnion(const QRectF& a, const QRectF& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a.united(b);
}

} // namespace

QAVAutoLayoutGraph::QAVAutoLayoutGraph(DVDGraphView* graphView, std::vector<QAVGraphTile*> items)
    : _graphView(graphView), _items(std::move(items))
{
}

QPointF QAVAutoLayoutGraph::calculateLayoutLocation(const QRectF& center, unsigned index, unsigned count, float multiplier)
{
    if (index >= count || center.isEmpty()) {
        autoLayoutAssertion(60, "(i < count) && !NSIsEmptyRect(centerRect)");
        return {};
    }
    const double factor = (multiplier >= 1.0f || std::isnan(multiplier)) ? 1.2 * double(multiplier) : 1.2;
    // The precision of each step is that of the stored values: arcs of a shared float radius.
    const float arc = float(factor * std::sqrt(center.width() * center.height()));
    const float circumference = arc * float(std::max(count, 8u));
    const float radius = float(double(circumference) / kAutoLayoutTwoPi);
    const float angle = float(double(index) * kAutoLayoutTwoPi / double(count));
    return {center.x() + center.width() / 2 + double(radius) * std::cos(double(angle)),
            center.y() + center.height() / 2 + double(radius) * std::sin(double(angle))};
}

bool QAVAutoLayoutGraph::isLaidOut(QAVGraphTile* item) const
{
    return _tableIndex.count(item) != 0;
}

const QPointF* QAVAutoLayoutGraph::chosenLocation(QAVGraphTile* item) const
{
    const auto it = _tableIndex.find(item);
    return it == _tableIndex.end() ? nullptr : &_layoutTable[it->second].second;
}

void QAVAutoLayoutGraph::setLocation(QAVGraphTile* item, QPointF location)
{
    const auto it = _tableIndex.find(item);
    if (it != _tableIndex.end()) {
        _layoutTable[it->second].second = location;
        return;
    }
    _tableIndex.emplace(item, _layoutTable.size());
    _layoutTable.emplace_back(item, location);
}

bool QAVAutoLayoutGraph::getLayoutBounds(QRectF* bounds, QAVGraphTile* item) const
{
    const QPointF* location = chosenLocation(item);
    if (!location || !bounds)
        return false;
    *bounds = item->drawingBoundsForLocation(*location);
    return true;
}

void QAVAutoLayoutGraph::mergeSatellites(const std::vector<QAVGraphSatellite>& satellites, QAVGraphTile* item,
                                         QPointF location)
{
    if (!item)
        return;
    setLocation(item, location);
    for (const QAVGraphSatellite& satellite : satellites)
        setLocation(satellite.item, satellite.location);
}

void QAVAutoLayoutGraph::layoutConnectedItems(QAVGraphTile* item, QRectF& span, std::vector<QAVGraphSatellite>* subSatellites)
{
    QRectF center;
    if (!item || !getLayoutBounds(&center, item))
        return;
    // The connections in their list order: a neighbour placed elsewhere leaves its place empty.
    const auto connections = item->connections();
    const unsigned count = unsigned(connections.size());
    std::vector<QAVGraphSatellite> siblings;
    for (unsigned index = 0; index < count; ++index) {
        QAVGraphTile* other = connections[index] ? connections[index]->connectedToItem(item) : nullptr;
        if (!other || other == item || isLaidOut(other) || std::find(_items.begin(), _items.end(), other) == _items.end())
            continue;
        QPointF location = calculateLayoutLocation(center, index, count);
        setLocation(other, location);
        QRectF targetSpan = other->drawingBoundsForLocation(location);
        std::vector<QAVGraphSatellite> sub;
        layoutConnectedItems(other, targetSpan, &sub);
        if (adjustTargetSpan(&targetSpan, &location, other, &siblings, center, index, count, &sub))
            mergeSatellites(sub, other, location);
        siblings.push_back({other, targetSpan, location});
        if (subSatellites)
            subSatellites->insert(subSatellites->end(), sub.begin(), sub.end());
        span = autoLayoutUnion(span, targetSpan);
    }
    if (subSatellites)
        subSatellites->insert(subSatellites->end(), siblings.begin(), siblings.end());
}

bool QAVAutoLayoutGraph::adjustTargetSpan(QRectF* targetSpan, QPointF* location, QAVGraphTile*,
                                          const std::vector<QAVGraphSatellite>* siblings, const QRectF& center,
                                          unsigned index, unsigned count, std::vector<QAVGraphSatellite>* subSatellites)
{
    if (!targetSpan || !location || !siblings || !subSatellites || index >= count) {
        autoLayoutAssertion(249, "targetSpan!=NULL && siblings!=nil && subSatellites!=nil && index<count");
        return false;
    }
    float multiplier = 1.0f;
    QPointF candidate = *location;
    QRectF moved = *targetSpan;
    bool changed = false;
    std::vector<QRectF> obstacles{center};
    for (const QAVGraphSatellite& sibling : *siblings)
        obstacles.push_back(sibling.span);
    // Each obstacle once, in order: the one it hangs from, then the siblings placed before it.
    for (const QRectF& obstacle : obstacles) {
        const QRectF overlap = moved.intersected(obstacle);
        if (overlap.isEmpty() || obstacle.isEmpty())
            continue;
        multiplier += float((overlap.width() * overlap.height()) / (obstacle.width() * obstacle.height()));
        candidate = calculateLayoutLocation(center, index, count, multiplier);
        moved = targetSpan->translated(candidate - *location);
        changed = true;
    }
    if (!changed)
        return false;
    const QPointF offset = candidate - *location;
    *location = candidate;
    *targetSpan = targetSpan->translated(offset);
    for (QAVGraphSatellite& satellite : *subSatellites) {
        satellite.location += offset;
        satellite.span.translate(offset);
    }
    return true;
}

void QAVAutoLayoutGraph::autoLayout(QAVGraphTile* start)
{
    if (!_graphView || !start)
        return;
    _layoutTable.clear();
    _tableIndex.clear();
    _layoutTable.reserve(10);
    const QRectF visible = _graphView->visibleRect();
    setLocation(start, QPointF(float(visible.center().x()), float(visible.center().y())));
    QRectF span = start->drawingBoundsForLocation(*chosenLocation(start));
    layoutConnectedItems(start, span, nullptr);

    // Further clusters on a ring of eight places around what is placed; it moves out as it fills.
    QRectF ring = span;
    std::vector<QAVGraphTile*> leftovers;
    unsigned clusters = 0;
    for (QAVGraphTile* item : _items) {
        if (isLaidOut(item))
            continue;
        if (item->connections().empty()) {
            leftovers.push_back(item);
            continue;
        }
        if (clusters > 7 && clusters % 8 == 0)
            ring = autoLayoutUnion(ring, span);
        const QPointF location = calculateLayoutLocation(ring, clusters & 7, 8);
        ++clusters;
        setLocation(item, location);
        span = autoLayoutUnion(span, item->drawingBoundsForLocation(location));
        layoutConnectedItems(item, span, nullptr);
    }

    // The unlinked tiles in rows below everything, by type and name.
    if (!leftovers.empty()) {
        const QRectF all = autoLayoutUnion(ring, span);
        std::stable_sort(leftovers.begin(), leftovers.end(),
                         [](const QAVGraphTile* a, const QAVGraphTile* b) { return a->orderByTypeAndName(b); });
        QAVGraphTile* first = leftovers.front();
        const QRectF bounds = first->drawingBounds();
        const QPointF at = first->location();
        const QPointF from(std::round(all.x() + (at.x() - bounds.x())),
                           std::round(all.y() - (at.y() - bounds.y()) - double(QAVItemSpacing)));
        _graphView->distributeItems(leftovers, from, true, false);
    }
    for (const auto& [item, location] : _layoutTable)
        _graphView->moveItemToLocation(item, QPointF(std::round(location.x()), std::round(location.y())));
    _layoutTable.clear();
    _tableIndex.clear();
}
