#include "GraphView/DVDGraphView.h"

#include "Glaze/Glaze.h"
#include "GraphView/DVDGraphViewDelegate.h"
#include "GraphView/QAVAutoLayoutGraph.h"
#include "GraphView/QAVGraphConnection.h"
#include "GraphView/QAVGraphGroupTile.h"
#include "GraphView/QAVGraphScrollView.h"
#include "GraphView/QAVGraphTile.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

struct GraphViewDebugDefaults {
    bool read = false;
    bool showDebugRects = false;
    bool cycleBackgroundColor = false;
    bool logFPS = false;
};

GraphViewDebugDefaults& graphViewDebugStorage()
{
    static GraphViewDebugDefaults defaults;
    return defaults;
}

const GraphViewDebugDefaults& graphViewDebugDefaults()
{
    if (!graphViewDebugStorage().read)
        DVDGraphView::readDebugDefaults();
    return graphViewDebugStorage();
}

// The redraw-rate count and the cycling background grey (class-wide, main thread).
DVDGraphViewPassCounter& graphViewPassCounter()
{
    static DVDGraphViewPassCounter counter;
    return counter;
}

int& graphViewBackgroundGrey()
{
    static int grey = 0;
    return grey;
}

bool graphViewIsWhole(double v)
{
    return v == std::rint(v);
}

// Floors the origin and ceils the far corner; the zero rectangle for an empty one.
QRectF graphViewIntegralRect(const QRectF& r)
{
    if (r.isEmpty())
        return {};
    const double x = std::floor(r.x()), y = std::floor(r.y());
    return {x, y, std::ceil(r.right()) - x, std::ceil(r.bottom()) - y};
}

QRectF graphViewUnion(const QRectF& a, const QRectF& b)
{
    if (a.isEmpty())
        return b.isEmpty() ? QRectF() : b;
    return b.isEmpty() ? a : a.united(b);
}

bool graphViewSameRect(const QRectF& a, const QRectF& b)
{
    return qFuzzyCompare(a.x() + 1e9, b.x() + 1e9) && qFuzzyCompare(a.y() + 1e9, b.y() + 1e9) &&
           qFuzzyCompare(a.width() + 1e9, b.width() + 1e9) && qFuzzyCompare(a.height() + 1e9, b.height() + 1e9);
}

} // namespace

// ---- Debug defaults ----

void DVDGraphView::readDebugDefaults()
{
    auto& d = graphViewDebugStorage();
    const auto& defaults = Platform::UserDefaults::standard();
    d.showDebugRects = defaults.boolForKey(QStringLiteral("DVDGraphViewShowDebugRects"));
    d.cycleBackgroundColor = defaults.boolForKey(QStringLiteral("DVDGraphViewCycleBackgroundColor"));
    d.logFPS = defaults.boolForKey(QStringLiteral("DVDGraphViewLogFPS"));
    d.read = true;
}

bool DVDGraphView::showDebugRects()
{
    return graphViewDebugDefaults().showDebugRects;
}

// ---- Life ----

DVDGraphView::DVDGraphView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    initGestureTimers();
}

QAVGraphScrollView* DVDGraphView::enclosingScrollView() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = dynamic_cast<QAVGraphScrollView*>(w))
            return scroll;
    return nullptr;
}

// ---- Tiles ----

void DVDGraphView::setItems(TileList items)
{
    abortEditing();
    if (_dropTarget)
        _dropTarget->setIsDropTarget(false);
    _dropTarget = nullptr;
    _clickedItem = nullptr;
    gestureForgetItem(nullptr);
    deselectAll();
    _lastSelectedItem = nullptr;
    _lastAddedItem = nullptr;
    for (const auto& item : _items)
        item->setToolTipTag(0);
    _toolTipRects.clear();
    _items = std::move(items);
    forgetPlacementCells();
    updateContentBounds();
    setNeedsDisplay();
    for (const auto& item : _items)
        addToolTipForItem(item.get());
}

DVDGraphView::TileList DVDGraphView::displayedItems() const
{
    if (_displayedItemMask == 0xFFFFFFFFu)
        return _items;
    TileList shown;
    for (const auto& item : _items)
        if (isItemDisplayed(item.get()))
            shown.push_back(item);
    return shown;
}

bool DVDGraphView::hasDisplayedItemCount(size_t n) const
{
    size_t count = 0;
    for (const auto& item : _items)
        if (isItemDisplayed(item.get()) && ++count >= n)
            return true;
    return n == 0;
}

bool DVDGraphView::isItemDisplayed(const QAVGraphTile* item) const
{
    if (_displayedItemMask == 0xFFFFFFFFu)
        return true;
    return item && (_displayedItemMask & item->displayedItemMask()) != 0;
}

bool DVDGraphView::isConnectionDisplayed(const QAVGraphConnection* connection) const
{
    if (_displayedItemMask == 0xFFFFFFFFu)
        return true;
    if (!connection)
        return false;
    for (QAVGraphTile* item : connection->items())
        if (!isItemDisplayed(item))
            return false;
    return true;
}

void DVDGraphView::addItem(std::shared_ptr<QAVGraphTile> item)
{
    if (!item)
        return;
    QAVGraphTile* added = item.get();
    _items.push_back(std::move(item));
    _lastAddedItem = added;
    // The content's union grows by the new tile alone when no tile the canvas held has changed
    // since it was made (every change since is the new tile's own): a union over every tile at each
    // addition made the thousandth cost a thousand tiles' bounds.
    bool grows = _contentUnionItemCount + 1 == _items.size() &&
                 QAVGraphTile::geometryChangeCount() - _contentUnionChangeCount <= QAVGraphTile::kGeometryLogSize;
    for (uint64_t change = _contentUnionChangeCount; grows && change < QAVGraphTile::geometryChangeCount(); ++change)
        grows = QAVGraphTile::geometryChangeAt(change) == added;
    if (grows) {
        _contentUnion = graphViewUnion(_contentUnion, added->drawingBounds());
        _contentUnionItemCount = _items.size();
        _contentUnionChangeCount = QAVGraphTile::geometryChangeCount();
        setContentBounds(_contentUnion);
    } else {
        updateContentBounds();
    }
    addToolTipForItem(added);
    setNeedsDisplayForItem(added, true);
}

DVDGraphView::TileCells::TileCells(const DVDGraphView& view, double width, double height)
    : m_width(width), m_height(height)
{
    // Sized once for every shown tile: a placement beside a few thousand tiles that grew its table
    // cell by cell spent most of its time allocating.
    std::vector<std::pair<QAVGraphTile*, Covered>> shown;
    shown.reserve(view._items.size());
    size_t cellCount = 0;
    for (const auto& held : view._items) {
        QAVGraphTile* item = held.get();
        if (!view.isItemDisplayed(item))
            continue;
        const Covered covered = coveredBy(item);
        shown.emplace_back(item, covered);
        if (covered.right >= covered.left)
            cellCount += size_t((covered.right - covered.left + 1) * (covered.bottom - covered.top + 1));
    }
    growTo(cellCount);
    m_entries.reserve(cellCount);
    m_next.reserve(cellCount);
    m_held.reserve(shown.size());
    for (const auto& [item, covered] : shown)
        putIn(item, covered);
}

bool DVDGraphView::TileCells::suits(double width, double height) const
{
    return width <= 2 * m_width && m_width <= 2 * width && height <= 2 * m_height && m_height <= 2 * height;
}

DVDGraphView::TileCells::Covered DVDGraphView::TileCells::coveredBy(QAVGraphTile* item) const
{
    // A group answers by its own outline: always asked, as is a tile over more than 64 cells.
    if (dynamic_cast<QAVGraphGroupTile*>(item))
        return {};
    // Every point a tile answers for lies in its parts' rectangles or between them.
    QRectF area = item->hitRectForPart(QAVGraphTile::kBody).united(item->hitRectForPart(QAVGraphTile::kLabelPlate));
    if (item->isFlagged())
        area = area.united(item->hitRectForPart(QAVGraphTile::kFlag));
    area.adjust(-1, -1, 1, 1);
    Covered c{cellOf(area.left(), m_width), cellOf(area.right(), m_width), cellOf(area.top(), m_height),
              cellOf(area.bottom(), m_height)};
    if ((c.right - c.left + 1) * (c.bottom - c.top + 1) > 64)
        return {};
    return c;
}

void DVDGraphView::TileCells::growTo(size_t cells)
{
    // At most half the slots used, so every probe ends at the cell's slot or an empty one soon.
    size_t slotCount = std::max<size_t>(16, m_keys.size());
    while (slotCount < 2 * cells)
        slotCount *= 2;
    if (slotCount == m_keys.size())
        return;
    std::vector<uint64_t> keys = std::move(m_keys);
    std::vector<int32_t> heads = std::move(m_heads);
    std::vector<uint8_t> used = std::move(m_used);
    m_keys.assign(slotCount, 0);
    m_heads.assign(slotCount, -1);
    m_used.assign(slotCount, 0);
    m_usedSlots = 0;
    for (size_t old = 0; old < keys.size(); ++old)
        if (used[old] && heads[old] >= 0) {
            const size_t slot = slotOf(keys[old]);
            m_keys[slot] = keys[old];
            m_heads[slot] = heads[old];
            m_used[slot] = 1;
            ++m_usedSlots;
        }
}

void DVDGraphView::TileCells::putIn(QAVGraphTile* item, const Covered& c)
{
    m_held[item] = c;
    if (c.right < c.left) {
        m_always.push_back(item);
        return;
    }
    for (int64_t x = c.left; x <= c.right; ++x)
        for (int64_t y = c.top; y <= c.bottom; ++y) {
            if (2 * (m_usedSlots + 1) > m_keys.size())
                growTo(m_usedSlots + 1);
            const uint64_t cell = key(x, y);
            const size_t slot = slotOf(cell);
            if (!m_used[slot]) {
                m_used[slot] = 1;
                m_keys[slot] = cell;
                ++m_usedSlots;
            }
            m_next.push_back(m_heads[slot]);
            m_heads[slot] = int32_t(m_entries.size());
            m_entries.push_back(item);
        }
}

void DVDGraphView::TileCells::takeOut(QAVGraphTile* item, const Covered& c)
{
    if (c.right < c.left) {
        m_always.erase(std::remove(m_always.begin(), m_always.end(), item), m_always.end());
        return;
    }
    for (int64_t x = c.left; x <= c.right; ++x)
        for (int64_t y = c.top; y <= c.bottom; ++y) {
            const size_t slot = slotOf(key(x, y));
            if (!m_used[slot])
                continue;
            for (int32_t* link = &m_heads[slot]; *link >= 0; link = &m_next[size_t(*link)])
                if (m_entries[size_t(*link)] == item) {
                    const int32_t gone = *link;
                    *link = m_next[size_t(gone)];
                    m_entries[size_t(gone)] = nullptr;
                    ++m_freedEntries;
                    break;
                }
        }
}

void DVDGraphView::TileCells::add(QAVGraphTile* item)
{
    if (const auto it = m_held.find(item); it != m_held.end()) {
        refresh(item);
        return;
    }
    putIn(item, coveredBy(item));
}

bool DVDGraphView::TileCells::refresh(QAVGraphTile* item)
{
    const auto it = m_held.find(item);
    if (it == m_held.end())
        return false;
    const Covered now = coveredBy(item);
    const Covered& was = it->second;
    if (now.left == was.left && now.right == was.right && now.top == was.top && now.bottom == was.bottom)
        return true;
    takeOut(item, was);
    putIn(item, now);
    return true;
}

bool DVDGraphView::TileCells::isWasteful() const
{
    return m_freedEntries > 1024 && 2 * m_freedEntries > m_entries.size();
}

size_t DVDGraphView::TileCells::slotOf(uint64_t cell) const
{
    const size_t mask = m_keys.size() - 1;
    size_t slot = size_t((cell * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (m_used[slot] && m_keys[slot] != cell)
        slot = (slot + 1) & mask;
    return slot;
}

int64_t DVDGraphView::TileCells::cellOf(double at, double size)
{
    return int64_t(std::floor(at / size));
}

QAVGraphTile* DVDGraphView::TileCells::itemAtPoint(QPointF point, const QAVGraphTile* exclude) const
{
    for (QAVGraphTile* item : m_always)
        if (item != exclude && item->pointInItem(point))
            return item;
    const size_t slot = slotOf(key(cellOf(point.x(), m_width), cellOf(point.y(), m_height)));
    if (!m_used[slot])
        return nullptr;
    for (int32_t at = m_heads[slot]; at >= 0; at = m_next[size_t(at)])
        if (QAVGraphTile* item = m_entries[size_t(at)]; item != exclude && item->pointInItem(point))
            return item;
    return nullptr;
}

const DVDGraphView::TileCells& DVDGraphView::placementCells(QAVGraphTile* tile)
{
    const QRectF own = tile->drawingBounds();
    const double width = std::max(own.width(), 16.0), height = std::max(own.height(), 16.0);
    const uint64_t changes = QAVGraphTile::geometryChangeCount();
    // Kept only while every tile is shown (which tiles a mask shows follows their kinds), taking in
    // the tiles added since, then those the log says changed; made again when it missed some.
    bool keep = _placementCells && _displayedItemMask == 0xFFFFFFFFu && _placementItemCount <= _items.size() &&
                _placementCells->suits(width, height) &&
                changes - _placementChangeCount <= QAVGraphTile::kGeometryLogSize;
    if (keep) {
        for (size_t i = _placementItemCount; i < _items.size(); ++i)
            _placementCells->add(_items[i].get());
        for (uint64_t change = _placementChangeCount; change < changes; ++change)
            // Only a tile the grid holds is looked at, and every tile it holds is one of the canvas's.
            _placementCells->refresh(const_cast<QAVGraphTile*>(QAVGraphTile::geometryChangeAt(change)));
        keep = !_placementCells->isWasteful();
    }
    if (!keep)
        _placementCells = std::make_unique<TileCells>(*this, width, height);
    _placementItemCount = _items.size();
    _placementChangeCount = QAVGraphTile::geometryChangeCount();
    return *_placementCells;
}

void DVDGraphView::addItemRelativeTo(std::shared_ptr<QAVGraphTile> item, QAVGraphTile* reference)
{
    if (!item)
        return;
    QAVGraphTile* tile = item.get();
    QPointF point;
    if (reference) {
        point = reference->location();
    } else {
        const QRectF visible = constrainRect(visibleRect());
        tile->setDrawingBoundsTopLeftPoint(QPointF(std::rint(visible.x()) + kDefaultItemOffset.x(),
                                                   std::rint(visible.bottom()) + kDefaultItemOffset.y()));
        point = tile->location();
        if (_snapsToGrid)
            point = constrainPointToGrid(point);
        point = constrainLocationForItem(point, tile);
    }
    // The walk below asks at each step whether a tile covers the point. A new tile placed from the
    // same reference as the one before walks past every tile placed from it, so asking each tile at
    // each step made the thousandth tile cost a million tests; the tiles are looked up by the cells
    // of a grid they cover instead, kept from one placement to the next.
    const TileCells& cells = placementCells(tile);
    // The tile stays where it is during the walk, so its step is the same at every point.
    QSizeF step(tile->drawingBounds().width() - 30, -20);
    if (_snapsToGrid)
        step = constrainSizeToGrid(step);
    while (cells.itemAtPoint(point, tile)) {
        const QPointF candidate = point + QPointF(step.width(), step.height());
        const QPointF constrained = constrainLocationForItem(candidate, tile);
        point = constrained;
        if (constrained.x() != candidate.x() && constrained.y() != candidate.y())
            break;
    }
    tile->setLocation(point);
    if (_delegate)
        _delegate->graphViewDidMoveItem(this, tile, point);
    addItem(std::move(item));
}

void DVDGraphView::removeItem(QAVGraphTile* item)
{
    const auto it = std::find_if(_items.begin(), _items.end(), [item](const auto& held) { return held.get() == item; });
    if (!item || it == _items.end())
        return;
    if (_editingItem == item)
        abortEditing();
    if (_lastSelectedItem == item)
        _lastSelectedItem = nullptr;
    if (_lastAddedItem == item)
        _lastAddedItem = nullptr;
    if (_clickedItem == item)
        _clickedItem = nullptr;
    gestureForgetItem(item);
    if (_dropTarget == item) {
        item->setIsDropTarget(false);
        _dropTarget = nullptr;
    }
    // The caller may still be using the tile in this turn.
    std::shared_ptr<QAVGraphTile> kept = *it;
    Platform::EndOfTurnQueue::instance().perform([kept] {}, 0);
    removeToolTipForItem(item);
    _items.erase(it);
    forgetPlacementCells();
    updateContentBounds();
    setNeedsDisplayForItem(item, true);
}

void DVDGraphView::orderFrontItems(const std::vector<QAVGraphTile*>& items)
{
    if (items.empty() || items.size() >= _items.size())
        return;
    TileList front;
    for (QAVGraphTile* item : items) {
        const auto it = std::find_if(_items.begin(), _items.end(), [item](const auto& held) { return held.get() == item; });
        if (it != _items.end()) {
            front.push_back(*it);
            _items.erase(it);
        }
    }
    _items.insert(_items.end(), front.begin(), front.end());
    forgetPlacementCells();
}

void DVDGraphView::moveItemToLocation(QAVGraphTile* item, QPointF location)
{
    if (!item || item->location() == location)
        return;
    TSAssert(graphViewIsWhole(location.x()) && graphViewIsWhole(location.y()));
    if (!_isDraggingItems)
        removeToolTipForItem(item);
    setNeedsDisplayForItem(item, true);
    item->setLocation(location);
    setNeedsDisplayForItem(item, true);
    if (!_isDraggingItems) {
        addToolTipForItem(item);
        if (_delegate)
            _delegate->graphViewDidMoveItem(this, item, location);
    }
}

QAVGraphTile* DVDGraphView::itemAtPoint(QPointF point, const std::vector<const QAVGraphTile*>& exclude) const
{
    for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
        QAVGraphTile* item = it->get();
        if (!isItemDisplayed(item) || std::find(exclude.begin(), exclude.end(), item) != exclude.end())
            continue;
        if (item->pointInItem(point))
            return item;
    }
    return nullptr;
}

void DVDGraphView::setDisplayedItemMask(uint32_t mask)
{
    if (mask == _displayedItemMask)
        return;
    _displayedItemMask = mask;
    forgetPlacementCells();
    if (_lastSelectedItem && !isItemDisplayed(_lastSelectedItem))
        _lastSelectedItem = nullptr;
    if (_lastAddedItem && !isItemDisplayed(_lastAddedItem))
        _lastAddedItem = nullptr;
    if (_editingItem && !isItemDisplayed(_editingItem))
        endEditing();
    if (_dropTarget && !isItemDisplayed(_dropTarget)) {
        _dropTarget->setIsDropTarget(false);
        _dropTarget = nullptr;
    }
    setNeedsDisplay();
}

void DVDGraphView::setConnectionDisplayMode(int mode)
{
    if (mode == _connectionDisplayMode)
        return;
    _connectionDisplayMode = mode & 3;
    setNeedsDisplay();
}

void DVDGraphView::setConnectionMask(uint32_t mask)
{
    if ((mask & 0xF) == _connectionMask)
        return;
    _connectionMask = mask & 0xF;
    setNeedsDisplay();
}

void DVDGraphView::setLocked(bool locked)
{
    if (locked == _isLocked)
        return;
    _isLocked = locked;
    for (const auto& item : _items)
        item->setLocked(locked);
    setNeedsDisplay();
}

void DVDGraphView::setTileSizeAdjustLocation(int size, bool adjustLocation)
{
    endEditing();
    size &= 1;
    if (size == _tileSize)
        return;
    if (!adjustLocation || _items.empty()) {
        _tileSize = size;
        for (const auto& item : _items)
            item->setTileSize(size);
        setNeedsDisplay();
        return;
    }
    const QSizeF oldSize = QAVGraphTile::sizeOfTileSize(_tileSize);
    const QSizeF newSize = QAVGraphTile::sizeOfTileSize(size);
    const double sx = newSize.width() / oldSize.width();
    const double sy = newSize.height() / oldSize.height();
    const QPointF anchor(_contentBounds.x(), _contentBounds.bottom());
    _tileSize = size;
    QRectF united;
    for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
        QAVGraphTile* item = it->get();
        const QPointF offset = item->location() - anchor;
        QSizeF move(offset.x() * sx - offset.x(), offset.y() * sy - offset.y());
        move = _snapsToGrid ? constrainSizeToGrid(move) : QSizeF(std::rint(move.width()), std::rint(move.height()));
        setNeedsDisplayForItem(item, true);
        item->setTileSize(size);
        moveItemToLocation(item, item->location() + QPointF(move.width(), move.height()));
        setNeedsDisplayForItem(item, true);
        united = graphViewUnion(united, item->drawingBounds());
    }
    setContentBounds(united);
    QRectF visible = visibleRect();
    if (!visible.contains(united.adjusted(10, 10, -10, -10))) {
        const QPointF centre = visible.center() - anchor;
        visible.moveCenter(anchor + QPointF(centre.x() * sx, centre.y() * sy));
        updateFrameAndBoundsForVisibleRect(constrainRect(visible), false);
    }
}

// ---- Title editing ----

void DVDGraphView::editItem(QAVGraphTile* item, bool select)
{
    endEditing();
    if (!item || !isItemDisplayed(item))
        return;
    setFocus(Qt::OtherFocusReason);
    _editingItem = item;
    _editor = item->editInView(*this, select);
    if (_editor) {
        // A click elsewhere commits (the keys go where the click put them); the canvas's filter
        // takes Return, Tab and Escape.
        connect(_editor, &QLineEdit::editingFinished, this, [this] { endEditing(); });
        _editor->installEventFilter(this);
    }
    setNeedsDisplayForItem(item);
}

void DVDGraphView::endEditing()
{
    finishEditing(true);
}

bool DVDGraphView::abortEditing()
{
    const bool editing = _editor != nullptr;
    finishEditing(false);
    return editing;
}

bool DVDGraphView::insertNewline()
{
    if (!_lastSelectedItem || !isItemDisplayed(_lastSelectedItem)) {
        Glaze::beep();
        return false;
    }
    editItem(_lastSelectedItem, true);
    return true;
}

void DVDGraphView::finishEditing(bool storeTitle)
{
    if (!_editingItem || _isEndingEditing)
        return;
    _isEndingEditing = true;
    QAVGraphTile* item = _editingItem;
    QLineEdit* editor = _editor;
    const bool hadFocus = editor && editor->hasFocus();
    _editingItem = nullptr;
    _editor = nullptr;
    if (editor) {
        disconnect(editor, nullptr, this, nullptr);
        editor->removeEventFilter(this);
        const QString title = editor->text();
        if (storeTitle && !title.isEmpty() && title != item->title() &&
            !(_delegate && _delegate->graphViewRenameItem(this, item, title)))
            item->setTitle(title);
    }
    item->endEditing(editor);
    if (editor) {
        editor->hide();
        editor->deleteLater();
    }
    updateContentBounds();
    setNeedsDisplayForItem(item);
    // The keys stay with the canvas when they were with the editor.
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    _isEndingEditing = false;
}

// ---- Selection ----

void DVDGraphView::setItemSelected(QAVGraphTile* item, bool selected)
{
    // Before and after: in mode 1 a tile's connections are drawn only while it is selected.
    setNeedsDisplayForItem(item, true);
    item->setSelected(selected);
    setNeedsDisplayForItem(item, true);
}

void DVDGraphView::selectItem(QAVGraphTile* item, bool extend)
{
    const bool known =
        std::any_of(_items.begin(), _items.end(), [item](const auto& held) { return held.get() == item; });
    TSAssert(known);
    if (!known || !isItemDisplayed(item))
        return;
    if (!extend)
        deselectAll();
    _lastSelectedItem = item;
    item->setSelected(true);
    setNeedsDisplayForItem(item, true);
}

void DVDGraphView::deselectItem(QAVGraphTile* item)
{
    if (!item)
        return;
    const bool known =
        std::any_of(_items.begin(), _items.end(), [item](const auto& held) { return held.get() == item; });
    TSAssert(known);
    if (!known || !isItemDisplayed(item) || !item->isSelected())
        return;
    if (_editingItem == item)
        endEditing();
    if (_lastSelectedItem == item)
        _lastSelectedItem = precedingSelectedItem(item);
    setNeedsDisplayForItem(item, true);
    item->setSelected(false);
}

QAVGraphTile* DVDGraphView::precedingSelectedItem(QAVGraphTile* item) const
{
    const auto it = std::find_if(_items.begin(), _items.end(), [item](const auto& held) { return held.get() == item; });
    if (it == _items.end())
        return nullptr;
    const auto selectedShown = [this](const auto& held) { return isItemDisplayed(held.get()) && held->isSelected(); };
    const auto index = std::distance(_items.begin(), it);
    for (auto i = index - 1; i >= 0; --i)
        if (selectedShown(_items[size_t(i)]))
            return _items[size_t(i)].get();
    for (auto i = size_t(index) + 1; i < _items.size(); ++i)
        if (selectedShown(_items[i]))
            return _items[i].get();
    return nullptr;
}

void DVDGraphView::selectAll()
{
    if (!hasDisplayedItems()) {
        Glaze::beep();
        return;
    }
    QAVGraphTile* lastShown = nullptr;
    for (const auto& item : _items)
        if (isItemDisplayed(item.get())) {
            item->setSelected(true);
            lastShown = item.get();
        }
    if (!_lastSelectedItem)
        _lastSelectedItem = lastShown;
    setNeedsDisplay();
    if (_delegate)
        _delegate->graphViewSelectionDidChange(this);
}

void DVDGraphView::deselectAll()
{
    if (!hasSelectedItems())
        return;
    _lastSelectedItem = nullptr;
    endEditing();
    for (const auto& item : _items)
        if (isItemDisplayed(item.get()))
            item->setSelected(false);
    setNeedsDisplay();
    if (_delegate)
        _delegate->graphViewSelectionDidChange(this);
}

void DVDGraphView::selectItemsInRect(const QRectF& rect, bool extend)
{
    for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
        QAVGraphTile* item = it->get();
        if (!isItemDisplayed(item))
            continue;
        const bool selected = item->intersectsRect(rect) || (extend && item->isSelected());
        if (selected != item->isSelected())
            setItemSelected(item, selected);
    }
}

std::vector<QAVGraphTile*> DVDGraphView::selectedItems() const
{
    std::vector<QAVGraphTile*> selected;
    for (const auto& item : _items)
        if (item.get() != _lastSelectedItem && isItemDisplayed(item.get()) && item->isSelected())
            selected.push_back(item.get());
    if (_lastSelectedItem)
        selected.push_back(_lastSelectedItem);
    return selected;
}

size_t DVDGraphView::selectedItemCount() const
{
    return size_t(std::count_if(_items.begin(), _items.end(),
                                [this](const auto& item) { return isItemDisplayed(item.get()) && item->isSelected(); }));
}

bool DVDGraphView::hasSelectedItemCount(size_t n) const
{
    return selectedItemCount() >= n;
}

QRectF DVDGraphView::selectedBounds() const
{
    QRectF selected;
    getSelectedBounds(&selected, nullptr);
    return selected;
}

void DVDGraphView::getSelectedBounds(QRectF* selected, QRectF* unselected) const
{
    QRectF s, u;
    for (const auto& item : _items) {
        if (item->isSelected() && isItemDisplayed(item.get()))
            s = graphViewUnion(s, item->drawingBounds());
        else
            u = graphViewUnion(u, item->drawingBounds());
    }
    if (selected)
        *selected = s;
    if (unselected)
        *unselected = u;
}

// ---- Zoom and visible area ----

QRectF DVDGraphView::visibleRect() const
{
    return {_visibleOrigin, clipSize() / _currentScale};
}

double DVDGraphView::fitToWindowZoomValue() const
{
    const QRectF content = displayContentBounds();
    const QSizeF clip = clipSize();
    if (content.isEmpty() || clip.isEmpty())
        return 1.0;
    return std::min(clip.height() / content.height(), clip.width() / content.width());
}

double DVDGraphView::minZoomValue() const
{
    return std::min(0.1, fitToWindowZoomValue());
}

double DVDGraphView::adjustZoomValue(bool zoomIn) const
{
    const double value = std::rint(10.0 * _currentScale) / 10.0 + (zoomIn ? 0.1 : -0.1);
    return std::clamp(value, minZoomValue(), 1.0);
}

void DVDGraphView::setZoomValue(double value)
{
    setZoomValueRelativeToPoint(value, visibleRect().center());
}

void DVDGraphView::setZoomValueRelativeToPoint(double value, QPointF point)
{
    if (value == _currentScale)
        return;
    const double k = std::clamp(value, 0.1, 1.0);
    const QSizeF clip = clipSize();
    const QPointF q = point * _currentScale;
    const QPointF clipOrigin = _visibleOrigin * _currentScale;
    const QRectF visible(((clipOrigin - q) / k) + point, clip / k);
    setVisibleRect(visible);
}

void DVDGraphView::zoomToFit()
{
    QRectF content = displayContentBounds();
    if (content.isEmpty())
        content = QRectF(QPointF(0, 0), clipSize());
    setVisibleRect(content);
}

bool DVDGraphView::toggleZoom(bool senderOn)
{
    setZoomValue(senderOn ? minZoomValue() : 1.0);
    return !senderOn;
}

void DVDGraphView::zoomToSelection()
{
    const QRectF selected = selectedBounds();
    if (selected.isEmpty()) {
        Glaze::beep();
        return;
    }
    setVisibleRect(selected);
}

void DVDGraphView::setVisibleRect(const QRectF& rect)
{
    const QSizeF clip = clipSize();
    if (rect.isEmpty() || clip.isEmpty())
        return;
    const QRect inClip = QRectF(rect.topLeft() * _currentScale, rect.size() * _currentScale).toAlignedRect();
    if (graphViewSameRect(QRectF(inClip), QRectF(_visibleOrigin * _currentScale, clip)))
        return;
    QRectF r = rect;
    const double oldScale = _currentScale;
    if (QSizeF(inClip.size()) != clip) {
        double s = std::min(clip.height() / r.height(), clip.width() / r.width());
        const double minimum = minZoomValue();
        s = s < minimum ? minimum : std::min(s, 1.0);
        _currentScale = s;
        const QPointF centre = r.center();
        r = QRectF(QPointF(), clip / s);
        r.moveCenter(centre);
    }
    updateFrameAndBoundsForVisibleRect(r, _currentScale != oldScale);
}

void DVDGraphView::scrollRectToVisibleCenter(const QRectF& rect)
{
    const QRectF visible = visibleRect();
    if (rect.intersects(visible)) {
        // The least scroll that shows the rectangle.
        QPointF d;
        if (rect.left() < visible.left())
            d.setX(rect.left() - visible.left());
        else if (rect.right() > visible.right())
            d.setX(std::min(rect.right() - visible.right(), rect.left() - visible.left()));
        if (rect.top() < visible.top())
            d.setY(rect.top() - visible.top());
        else if (rect.bottom() > visible.bottom())
            d.setY(std::min(rect.bottom() - visible.bottom(), rect.top() - visible.top()));
        if (!d.isNull())
            updateFrameAndBoundsForVisibleRect(visible.translated(d), false);
        return;
    }
    const double x = visible.width() > rect.width() ? rect.x() - std::rint((visible.width() - rect.width()) * 0.5)
                                                    : rect.x();
    const double top = visible.height() > rect.height()
                           ? rect.bottom() + std::rint((visible.height() - rect.height()) * 0.5)
                           : rect.bottom();
    updateFrameAndBoundsForVisibleRect(QRectF(x, top - visible.height(), visible.width(), visible.height()), false);
}

void DVDGraphView::scrollItemToVisibleCenter(QAVGraphTile* item)
{
    if (item && isItemDisplayed(item))
        scrollRectToVisibleCenter(item->drawingBounds());
}

void DVDGraphView::scrollToPoint(QPointF origin)
{
    // The visible area starts on a whole pixel, so that tiles stay sharp and copies exact.
    const double z = _currentScale;
    origin = QPointF(std::rint(origin.x() * z) / z, std::rint(origin.y() * z) / z);
    if (origin == _visibleOrigin)
        return;
    const QPointF d = (origin - _visibleOrigin) * _currentScale;
    _visibleOrigin = origin;
    // Copy what stays visible when the move is whole pixels and smaller than the view.
    const bool whole = std::abs(d.x() - std::rint(d.x())) < 1e-6 && std::abs(d.y() - std::rint(d.y())) < 1e-6;
    if (whole && !_fullRedrawPending && isVisible() && std::abs(d.x()) < width() && std::abs(d.y()) < height()) {
        const QPoint by(-int(std::rint(d.x())), int(std::rint(d.y())));
        // The copy moves child widgets with the drawing (the title editor); overlays keep their place
        // over the viewport (moving back repaints what the copy shifted).
        scroll(by.x(), by.y());
        for (QObject* child : children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->property(kOverlayProperty).toBool())
                widget->move(widget->pos() - by);
    } else
        update();
    if (QAVGraphScrollView* scrollView = enclosingScrollView())
        scrollView->reflectScrolledClipView();
    postBoundsDidChange();
}

void DVDGraphView::postBoundsDidChange()
{
    Platform::NotificationCenter::defaultCenter().postNotification(kPlinthMacroSourceBoundsDidChangeNotification,
                                                                   static_cast<PlinthMacroSourceView*>(this));
}

bool DVDGraphView::autoscroll(QPointF point)
{
    const QRectF visible = visibleRect();
    QPointF d;
    if (point.x() < visible.left())
        d.setX(point.x() - visible.left());
    else if (point.x() > visible.right())
        d.setX(point.x() - visible.right());
    if (point.y() < visible.top())
        d.setY(point.y() - visible.top());
    else if (point.y() > visible.bottom())
        d.setY(point.y() - visible.bottom());
    if (d.isNull())
        return false;
    const QRectF proposed = adjustScroll(visible.translated(d));
    const QPointF before = _visibleOrigin;
    updateFrameAndBoundsForVisibleRect(proposed, false);
    return _visibleOrigin != before;
}

// ---- Content, frame and bounds ----

QRectF DVDGraphView::displayContentBounds() const
{
    if (_contentBounds.isEmpty())
        return {};
    return graphViewUnion(_contentBounds, _proposedContentBounds);
}

QRectF DVDGraphView::updateContentBounds()
{
    QRectF united;
    for (const auto& item : _items)
        united = graphViewUnion(united, item->drawingBounds());
    _contentUnion = united;
    _contentUnionItemCount = _items.size();
    _contentUnionChangeCount = QAVGraphTile::geometryChangeCount();
    setContentBounds(united);
    return _contentBounds;
}

bool DVDGraphView::setContentBounds(QRectF rect)
{
    if (_snapsToGrid && !rect.isEmpty())
        rect = constrainRectToGrid(rect);
    if (rect == _contentBounds)
        return false;
    _contentBounds = rect;
    return updateFrameAndBounds();
}

void DVDGraphView::setNeedsFrameUpdate(bool needs)
{
    auto& queue = Platform::EndOfTurnQueue::instance();
    if (needs && !_needsFrameUpdate)
        queue.perform([this] { updateFrameAndBoundsIfNeeded(); }, 1, this, QStringLiteral("updateFrameAndBounds"));
    else if (!needs)
        queue.cancel(this, QStringLiteral("updateFrameAndBounds"));
    _needsFrameUpdate = needs;
}

void DVDGraphView::updateFrameAndBoundsIfNeeded()
{
    if (_needsFrameUpdate)
        updateFrameAndBounds();
    _needsFrameUpdate = false;
}

bool DVDGraphView::updateFrameAndBounds()
{
    return updateFrameAndBoundsForVisibleRect(visibleRect(), false);
}

bool DVDGraphView::updateFrameAndBoundsForVisibleRect(QRectF visible, bool scaleChanged)
{
    visible = constrainRect(visible);
    const QRectF u = pinRectIfNeeded(graphViewUnion(displayContentBounds(), visible));
    const double z = _currentScale;
    const QRectF frame(std::rint(z * u.x()), std::rint(z * u.y()), std::rint(z * u.width()), std::rint(z * u.height()));
    const QRectF bounds(frame.x() / z, frame.y() / z, frame.width() / z, frame.height() / z);
    const bool changed = bounds != _bounds || frame != _frame;
    if (changed)
        setFrameAndBounds(frame, bounds);
    // A new scale draws everything anew, whether the frame changed or not; a zoom mode's cursor
    // says whether it can zoom further.
    if (scaleChanged) {
        setNeedsDisplay();
        if (_editorModeState != 0)
            updateModeCursor();
    }
    if (visible.topLeft() != _visibleOrigin) {
        scrollToPoint(visible.topLeft());
    } else if ((changed || scaleChanged) && !_printing) {
        if (QAVGraphScrollView* scrollView = enclosingScrollView())
            scrollView->reflectScrolledClipView();
        postBoundsDidChange();
    }
    setNeedsFrameUpdate(false);
    return changed;
}

void DVDGraphView::setFrameAndBounds(const QRectF& frame, const QRectF& bounds)
{
    _frame = frame;
    _bounds = bounds;
}

QRectF DVDGraphView::adjustScroll(QRectF proposed)
{
    if (_snapsToGrid && (_isDraggingItems || _isNudgingItems)) {
        const QRectF visible = visibleRect();
        if (proposed.x() > visible.x())
            proposed.moveLeft(std::ceil(proposed.right() / kGridSpacing) * kGridSpacing - proposed.width());
        else if (proposed.x() < visible.x())
            proposed.moveLeft(std::floor(proposed.x() / kGridSpacing) * kGridSpacing);
        if (proposed.y() > visible.y())
            proposed.moveTop(std::ceil(proposed.bottom() / kGridSpacing) * kGridSpacing - proposed.height());
        else if (proposed.y() < visible.y())
            proposed.moveTop(std::floor(proposed.y() / kGridSpacing) * kGridSpacing);
    }
    proposed = constrainRect(proposed);
    if (!_isDraggingItems && !_isNudgingItems)
        setNeedsFrameUpdate(true);
    return proposed;
}

// ---- Canvas limits and grid ----

void DVDGraphView::setTopLeftCorner(QPointF corner)
{
    _minLocation.setX(corner.x());
    _maxLocation.setY(corner.y());
}

bool DVDGraphView::isPinnedToTopLeftCorner() const
{
    return _minLocation.x() > -kUnboundedLimit && _maxLocation.y() < kUnboundedLimit;
}

QRectF DVDGraphView::pinRectIfNeeded(QRectF rect) const
{
    if (!isPinnedToTopLeftCorner())
        return rect;
    return graphViewUnion(rect, QRectF(_minLocation.x(), _maxLocation.y() - 1, 1, 1));
}

QPointF DVDGraphView::constrainPoint(QPointF p, bool includeMargin) const
{
    const double margin = includeMargin ? 10.0 : 0.0;
    if (p.x() < _minLocation.x())
        p.setX(_minLocation.x() + margin);
    else if (p.x() > _maxLocation.x())
        p.setX(_maxLocation.x() - margin);
    if (p.y() < _minLocation.y())
        p.setY(_minLocation.y() + margin);
    else if (p.y() > _maxLocation.y())
        p.setY(_maxLocation.y() - margin);
    return p;
}

QRectF DVDGraphView::constrainRect(QRectF rect, bool includeMargin) const
{
    const QPointF origin = constrainPoint(rect.topLeft(), includeMargin);
    const QPointF far = constrainPoint(origin + QPointF(rect.width(), rect.height()), includeMargin);
    return {far - QPointF(rect.width(), rect.height()), rect.size()};
}

QPointF DVDGraphView::constrainLocationForItem(QPointF location, QAVGraphTile* item) const
{
    const bool unbounded = _minLocation == QPointF(-kUnboundedLimit, -kUnboundedLimit) &&
                           _maxLocation == QPointF(kUnboundedLimit, kUnboundedLimit);
    if (unbounded || !item)
        return location;
    const QRectF r = item->drawingBoundsForLocation(location).adjusted(-10, -10, 10, 10);
    const auto limit = [this](double low, double high, double lowLimit, double highLimit) {
        double d = lowLimit - low;
        if (d > 0)
            return _snapsToGrid ? std::ceil(d / kGridSpacing) * kGridSpacing : d;
        d = highLimit - high;
        if (d < 0)
            return _snapsToGrid ? std::floor(d / kGridSpacing) * kGridSpacing : d;
        return 0.0;
    };
    return location + QPointF(limit(r.left(), r.right(), _minLocation.x(), _maxLocation.x()),
                              limit(r.top(), r.bottom(), _minLocation.y(), _maxLocation.y()));
}

void DVDGraphView::moveContentIntoCanvas()
{
    const QRectF canvas = canvasBounds();
    const QRectF content = _contentBounds;
    if (content.isEmpty() || canvas.contains(content))
        return;
    const double dx0 = std::ceil(canvas.x() - content.x());
    const double dy0 = std::ceil(canvas.bottom() - content.bottom());
    const double dx = dx0 < 0 ? 0 : dx0 + 10;
    const double dy = dy0 > 0 ? 0 : dy0 - 10;
    for (auto it = _items.rbegin(); it != _items.rend(); ++it)
        moveItemToLocation(it->get(), (*it)->location() + QPointF(dx, dy));
    setContentBounds(content.translated(dx, dy));
}

QPointF DVDGraphView::constrainPointToGrid(QPointF point)
{
    return {std::rint(point.x() / kGridSpacing) * kGridSpacing, std::rint(point.y() / kGridSpacing) * kGridSpacing};
}

QSizeF DVDGraphView::constrainSizeToGrid(QSizeF size)
{
    return {std::rint(size.width() / kGridSpacing) * kGridSpacing,
            std::rint(size.height() / kGridSpacing) * kGridSpacing};
}

QRectF DVDGraphView::constrainRectToGrid(QRectF rect)
{
    const double x = std::floor(rect.x() / kGridSpacing) * kGridSpacing;
    const double y = std::floor(rect.y() / kGridSpacing) * kGridSpacing;
    const double right = std::ceil(rect.right() / kGridSpacing) * kGridSpacing;
    const double top = std::ceil(rect.bottom() / kGridSpacing) * kGridSpacing;
    return {x, y, right - x, top - y};
}

// ---- Arranging ----

std::vector<QAVGraphTile*> DVDGraphView::distributedItems() const
{
    std::vector<QAVGraphTile*> tiles = selectedItems();
    if (!tiles.empty())
        return tiles;
    for (const auto& item : _items)
        if (isItemDisplayed(item.get()))
            tiles.push_back(item.get());
    return tiles;
}

void DVDGraphView::distributeItems(const std::vector<QAVGraphTile*>& tiles, QPointF start, bool topDown, bool scrollToVisible)
{
    if (tiles.empty())
        return;
    const QSizeF size = tiles.front()->drawingBounds().size();
    QSizeF step(size.width() + double(QAVItemSpacing), size.height() + double(QAVItemSpacing));
    if (_snapsToGrid) {
        start = constrainPointToGrid(start);
        step = constrainSizeToGrid(step);
    }
    const size_t n = tiles.size();
    const size_t columns = n == 3 ? 3 : size_t(std::ceil(std::sqrt(double(n))));
    const size_t rows = (n + columns - 1) / columns;
    for (size_t i = 0; i < n; ++i) {
        const size_t row = topDown ? rows - 1 - i / columns : i / columns;
        const QPointF location(std::round(start.x() + double(i % columns) * step.width()),
                               std::round(start.y() - double(row) * step.height()));
        moveItemToLocation(tiles[i], constrainLocationForItem(location, tiles[i]));
    }
    updateContentBounds();
    if (scrollToVisible) {
        const QRectF first = tiles.front()->drawingBounds();
        const QRectF block(first.x(), first.bottom() - (double(rows) * step.height() - double(QAVItemSpacing)),
                           double(columns) * step.width() - double(QAVItemSpacing),
                           double(rows) * step.height() - double(QAVItemSpacing));
        scrollRectToVisibleCenter(block.adjusted(-10, -10, 10, 10));
    }
}

bool DVDGraphView::nudgeSelectionInDirection(int direction)
{
    const std::vector<QAVGraphTile*> tiles = selectedItems();
    if (tiles.empty() || _isLocked) {
        Glaze::beep();
        return false;
    }
    const double step = std::rint((_snapsToGrid ? 10.0 : 1.0) / (_currentScale > 0 ? _currentScale : 1.0));
    static const QPointF kDirections[] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    const QPointF offset = kDirections[std::clamp(direction, 0, 3)] * step;
    _isNudgingItems = true;
    QRectF moved;
    for (QAVGraphTile* tile : tiles) {
        const QPointF location = tile->location() + offset;
        if (constrainLocationForItem(location, tile) != location)
            continue; // at a limit of the canvas
        moveItemToLocation(tile, location);
        moved = moved.isNull() ? tile->drawingBounds() : moved.united(tile->drawingBounds());
    }
    updateContentBounds();
    if (!moved.isEmpty())
        scrollRectToVisibleCenter(_snapsToGrid ? constrainRectToGrid(moved) : moved);
    _isNudgingItems = false;
    return true;
}

QPointF DVDGraphView::snappedOrRounded(QPointF location) const
{
    return _snapsToGrid ? constrainPointToGrid(location) : QPointF(std::round(location.x()), std::round(location.y()));
}

void DVDGraphView::changeAlignment(int tag)
{
    const std::vector<QAVGraphTile*> tiles = selectedItems();
    QRectF all;
    for (QAVGraphTile* tile : tiles)
        all = all.isNull() ? tile->hitRectForPart(QAVGraphTile::kBody) : all.united(tile->hitRectForPart(QAVGraphTile::kBody));
    for (QAVGraphTile* tile : tiles) {
        const QRectF body = tile->hitRectForPart(QAVGraphTile::kBody);
        QPointF location = tile->location();
        switch (tag & 7) {
        case 1: location.rx() += all.left() - body.left(); break;
        case 2: location.rx() += all.center().x() - body.center().x(); break;
        case 4: location.rx() += all.right() - body.right(); break;
        default: break;
        }
        // y grows upward: QRectF's top() is the lower edge.
        switch (tag & 0x38) {
        case 8: location.ry() += all.top() - body.top(); break;
        case 16: location.ry() += all.center().y() - body.center().y(); break;
        case 32: location.ry() += all.bottom() - body.bottom(); break;
        default: break;
        }
        moveItemToLocation(tile, constrainLocationForItem(snappedOrRounded(location), tile));
    }
    updateContentBounds();
}

bool DVDGraphView::distributeSelection(bool horizontally)
{
    std::vector<QAVGraphTile*> tiles = selectedItems();
    if (tiles.size() < 2) {
        Glaze::beep();
        return false;
    }
    const auto along = [horizontally](QPointF p) { return horizontally ? p.x() : p.y(); };
    std::stable_sort(tiles.begin(), tiles.end(),
                     [&](QAVGraphTile* a, QAVGraphTile* b) { return along(a->location()) < along(b->location()); });
    const size_t n = tiles.size();
    const double first = along(tiles.front()->location()), last = along(tiles.back()->location());
    const QSizeF size = tiles.front()->drawingBounds().size();
    const double length = horizontally ? size.width() : size.height();
    double spacing = last - first > length * double(n - 1) ? (last - first) / double(n - 1) : length;
    if (_snapsToGrid) {
        const QSizeF snapped = constrainSizeToGrid(QSizeF(spacing, spacing));
        spacing = horizontally ? snapped.width() : snapped.height();
    } else {
        spacing = std::round(spacing);
    }
    for (size_t i = 0; i < n; ++i) {
        QPointF location = tiles[i]->location();
        if (horizontally)
            location.setX(first + double(i) * spacing);
        else // the topmost keeps its place; the others go down from it
            location.setY(last - double(n - 1 - i) * spacing);
        moveItemToLocation(tiles[i], constrainLocationForItem(location, tiles[i]));
    }
    updateContentBounds();
    return true;
}

void DVDGraphView::alignSelectionWithGrid()
{
    const std::vector<QAVGraphTile*> tiles = selectedItems();
    for (auto it = tiles.rbegin(); it != tiles.rend(); ++it)
        moveItemToLocation(*it, constrainLocationForItem(constrainPointToGrid((*it)->location()), *it));
    updateContentBounds();
}

bool DVDGraphView::distributeByType()
{
    std::vector<QAVGraphTile*> tiles = distributedItems();
    if (tiles.empty()) {
        Glaze::beep();
        return false;
    }
    std::stable_sort(tiles.begin(), tiles.end(), [](const QAVGraphTile* a, const QAVGraphTile* b) { return a->orderByTypeAndName(b); });
    QRectF bodies;
    for (QAVGraphTile* tile : tiles)
        bodies = bodies.isNull() ? tile->drawingRectForPart(QAVGraphTile::kBody)
                                 : bodies.united(tile->drawingRectForPart(QAVGraphTile::kBody));
    QAVGraphTile* first = tiles.front();
    const QRectF body = first->drawingRectForPart(QAVGraphTile::kBody);
    const QPointF at = first->location();
    const QPointF start = snappedOrRounded(QPointF(at.x() - body.x() + bodies.x(), bodies.bottom() - (body.bottom() - at.y())));
    distributeItems(tiles, start, false, true);
    return true;
}

bool DVDGraphView::autoLayout()
{
    const std::vector<QAVGraphTile*> tiles = distributedItems();
    if (tiles.empty()) {
        Glaze::beep();
        return false;
    }
    QAVGraphTile* start = _delegate ? _delegate->graphViewStartupItem(this) : nullptr;
    if (std::find(tiles.begin(), tiles.end(), start) == tiles.end())
        start = tiles.front();
    QAVAutoLayoutGraph(this, tiles).autoLayout(start);
    updateContentBounds();
    moveContentIntoCanvas();
    scrollRectToVisibleCenter(selectedBounds().adjusted(-10, -10, 10, 10));
    return true;
}

// ---- Drawing ----

QTransform DVDGraphView::canvasToWidget() const
{
    const double z = _currentScale;
    return QTransform(z, 0, 0, -z, -_visibleOrigin.x() * z, height() + _visibleOrigin.y() * z);
}

QPointF DVDGraphView::convertPointFromWidget(QPointF widgetPoint) const
{
    return canvasToWidget().inverted().map(widgetPoint);
}

QRect DVDGraphView::widgetRectForRect(const QRectF& rect) const
{
    return canvasToWidget().mapRect(rect).toAlignedRect();
}

QColor DVDGraphView::backgroundColor() const
{
    if (!graphViewDebugDefaults().cycleBackgroundColor)
        return Glaze::darkWindowBackgroundColor();
    int& grey = graphViewBackgroundGrey();
    const int n = grey;
    grey = (grey + 1) % 16;
    return QColor::fromRgbF(float(n * 16) / 256.0f, float(n * 16) / 256.0f, float(n * 16) / 256.0f, 1.0f);
}

void DVDGraphView::paintEvent(QPaintEvent* event)
{
    _fullRedrawPending = false;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, isScaled());
    const QTransform transform = canvasToWidget();
    painter.setTransform(transform);
    drawRect(painter, transform.inverted().mapRect(QRectF(event->rect())));
}

void DVDGraphView::drawConnections(QPainter& painter, const QRectF& dirty)
{
    if (_connectionDisplayMode != 1 && _connectionDisplayMode != 2)
        return;
    std::vector<QAVGraphConnection*> gathered;
    std::unordered_set<QAVGraphConnection*> seen;
    for (const auto& item : _items) {
        if (!isItemDisplayed(item.get()) || (_connectionDisplayMode == 1 && !item->isSelected()))
            continue;
        for (const auto& connection : item->connections())
            if (seen.insert(connection.get()).second)
                gathered.push_back(connection.get());
    }
    for (QAVGraphConnection* connection : gathered)
        if (isConnectionDisplayed(connection) && connection->intersectsRect(dirty))
            connection->drawInView(painter, *this);
}

void DVDGraphView::drawRect(QPainter& painter, const QRectF& dirty)
{
    const bool debug = showDebugRects();
    if (!_printing) {
        painter.fillRect(dirty, backgroundColor());
        if (debug) {
            painter.save();
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Qt::black, 0));
            painter.drawRect(_bounds);
            painter.setPen(QPen(Qt::blue, 0));
            painter.drawRect(_contentBounds);
            painter.restore();
        }
    }
    drawConnections(painter, dirty);
    for (const auto& item : _items) {
        QAVGraphTile* tile = item.get();
        if (tile == _editingItem || tile == _dropTarget || !isItemDisplayed(tile))
            continue;
        if (tile->drawingBounds().intersects(dirty))
            tile->drawInView(painter, *this);
    }
    for (QAVGraphTile* onTop : {_dropTarget, _editingItem}) {
        if (!onTop)
            continue;
        TSAssert(isItemDisplayed(onTop));
        onTop->drawInView(painter, *this);
    }
    if (debug) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        if (_dropTarget) {
            painter.setPen(QPen(Qt::green, 0));
            painter.drawRect(_dropTarget->drawingBounds());
        }
        if (_lastSelectedItem) {
            painter.setPen(QPen(Qt::yellow, 0));
            painter.drawRect(_lastSelectedItem->drawingBounds());
        }
        painter.restore();
    }
    if (!_selectionRect.isEmpty()) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(_selectionRect, QColor::fromRgbF(0, 0, 0, 0.12f));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(0.8667f, 0.8667f, 0.8667f, 1.0f), 0));
        painter.drawRect(_selectionRect);
        painter.restore();
    }
    if (_delegate)
        _delegate->graphViewDidDrawRect(dirty);
    if (graphViewDebugDefaults().logFPS)
        logFramesPerSecond();
}

std::optional<QString> DVDGraphViewPassCounter::countPass(qint64 nowSeconds)
{
    const qint64 elapsed = nowSeconds - lastReport;
    if (elapsed < 2) {
        ++passes;
        return std::nullopt;
    }
    std::optional<QString> line;
    if (lastReport != 0)
        line = Platform::stringWithFormat(QStringLiteral("Graph view FPS: %.2f"), double(passes) / double(elapsed));
    lastReport = nowSeconds;
    passes = 0;
    return line;
}

void DVDGraphView::logFramesPerSecond()
{
    if (const auto line = graphViewPassCounter().countPass(QDateTime::currentSecsSinceEpoch()))
        Platform::systemLog(*line);
}

// ---- Invalidation ----

void DVDGraphView::setNeedsDisplayInRect(const QRectF& rect)
{
    if (rect.isEmpty())
        return;
    update(canvasToWidget().mapRect(rect).toAlignedRect());
    if (_delegate)
        _delegate->graphViewNeedsDisplayInRect(rect);
}

void DVDGraphView::setNeedsDisplay()
{
    _fullRedrawPending = true;
    const QRectF all = graphViewUnion(_bounds, visibleRect());
    if (all.isEmpty())
        update();
    else
        setNeedsDisplayInRect(all);
}

void DVDGraphView::setNeedsDisplayForItem(QAVGraphTile* item, bool includeConnections)
{
    if (!item || !isItemDisplayed(item))
        return;
    setNeedsDisplayInRect(item->drawingBounds());
    if (!includeConnections || !item->hasConnections())
        return;
    if (_connectionDisplayMode == 2 || (_connectionDisplayMode == 1 && item->isSelected()))
        setNeedsDisplayForConnections(item->connections());
}

void DVDGraphView::setNeedsDisplayForConnections(const std::vector<std::shared_ptr<QAVGraphConnection>>& connections)
{
    for (const auto& connection : connections)
        setNeedsDisplayInRect(connection->drawingBounds());
}

void DVDGraphView::setSelectionRect(const QRectF& rect)
{
    const QRectF marquee = graphViewIntegralRect(rect.intersected(_bounds));
    if (marquee == _selectionRect)
        return;
    setNeedsDisplayInRect(_selectionRect);
    setNeedsDisplayInRect(marquee);
    _selectionRect = marquee;
}

// ---- Tooltips ----

void DVDGraphView::addToolTipForItem(QAVGraphTile* item)
{
    const int32_t tag = _nextToolTipTag++;
    _toolTipRects[tag] = item->drawingBounds();
    item->setToolTipTag(tag);
}

void DVDGraphView::removeToolTipForItem(QAVGraphTile* item)
{
    _toolTipRects.erase(item->toolTipTag());
    item->setToolTipTag(0);
}

void DVDGraphView::updateToolTipRectForItem(QAVGraphTile* item)
{
    // Tiles ask while they are made, before they are the canvas's.
    if (!item || std::none_of(_items.begin(), _items.end(), [item](const auto& held) { return held.get() == item; }))
        return;
    removeToolTipForItem(item);
    addToolTipForItem(item);
}

QString DVDGraphView::toolTipAtPoint(QPointF point)
{
    const bool inRect = std::any_of(_toolTipRects.begin(), _toolTipRects.end(),
                                    [point](const auto& entry) { return entry.second.contains(point); });
    if (!inRect || !_delegate)
        return {};
    return _delegate->graphViewToolTipForItem(this, itemAtPoint(point));
}

// ---- Events ----

bool DVDGraphView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF point = convertPointFromWidget(help->pos());
        const QString text = toolTipAtPoint(point);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    // Keys released while the window is not the active one, or the canvas is out of it, never
    // come back: the held-key modes end.
    if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide)
        setEditorModeState(0);
    return QWidget::event(event);
}

void DVDGraphView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double z = _currentScale;
    const double oldHeight = event->oldSize().height() < 0 ? 0 : event->oldSize().height();
    QRectF visible = visibleRect();
    visible.moveTop(visible.y() + (oldHeight - height()) / z);
    _fullRedrawPending = true;
    update();
    updateFrameAndBoundsForVisibleRect(visible, false);
}

void DVDGraphView::viewWillMoveToWindow(QWidget* window)
{
    if (_delegate)
        _delegate->graphViewWillMoveToWindow(this, window);
}

void DVDGraphView::viewDidMoveToWindow()
{
    if (_delegate)
        _delegate->graphViewDidMoveToWindow(this);
}

// ---- Printing ----

void DVDGraphView::beginDocument()
{
    _printSavedFrame = _frame;
    _printSavedBounds = _bounds;
    _printing = true;
    const QRectF printed = pinRectIfNeeded(printBounds());
    setFrameAndBounds(printed, printed);
}

void DVDGraphView::endDocument()
{
    if (!_printing)
        return;
    setFrameAndBounds(_printSavedFrame, _printSavedBounds);
    _printing = false;
}
