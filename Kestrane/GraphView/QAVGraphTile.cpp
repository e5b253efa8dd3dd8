#include "GraphView/QAVGraphTile.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskPictureInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDViewInfoInterface.h"
#include "GraphView/QAVGraphConnection.h"
#include "GraphView/QAVGraphGroupTile.h"
#include "GraphView/QAVGraphHosts.h"
#include "GraphView/QAVLayoutManager.h"
#include "GraphView/TarnelobjectConnectionModule.h"
#include "Runtime/Log.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/QAVAdditions.h"
#include "Utilities/QAVAdditionsTarnelobject.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIMenuDropTargetManager.h"
#include "Utilities/VEZISlideShowDropTargetManager.h"
#include "Utilities/VEZITrackDropTargetManager.h"
#include "VEZIShellPanels.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

// Attention flag, thumbnail, label plate and label text codes of the theme atoms.
constexpr uint32_t kGraphTileAtomBase = (1u << 28) | (6u << 8);
constexpr uint32_t kGraphTileBadgeCode = 22;
// The label plate is this much wider than its text when drawn, and this much when hit.
constexpr float kGraphTilePlateDrawMargin = 28;
constexpr float kGraphTilePlateHitMargin = 19;

// Widened outward to whole units; an empty rectangle stays empty.
QRectF graphTileIntegral(const QRectF& r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return {};
    const double x0 = std::floor(r.x()), y0 = std::floor(r.y());
    return {x0, y0, std::ceil(r.x() + r.width()) - x0, std::ceil(r.y() + r.height()) - y0};
}

// Inside when on the lower edges, outside on the upper ones.
bool graphTileContains(const QRectF& r, QPointF p)
{
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

QRectF graphTileGrown(const QRectF& r, double by)
{
    return r.adjusted(-by, -by, by, by);
}

// The rectangle widened to whole device pixels, in the painter's coordinates.
QRectF graphTileDeviceIntegral(const QPainter& painter, const QRectF& r)
{
    const QTransform toDevice = painter.deviceTransform();
    bool invertible = false;
    const QTransform back = toDevice.inverted(&invertible);
    if (!invertible)
        return r;
    return back.mapRect(graphTileIntegral(toDevice.mapRect(r)));
}

// Runs draw with a rectangle in which pictures and text stand upright: canvases turn y over, so
// the rectangle is turned back for the drawing.
void graphTileDrawUpright(QPainter& painter, const QRectF& r, const std::function<void(const QRectF&)>& draw)
{
    if (painter.transform().m22() >= 0) {
        draw(r);
        return;
    }
    painter.save();
    painter.translate(r.x(), r.y() + r.height());
    painter.scale(1, -1);
    draw(QRectF(0, 0, r.width(), r.height()));
    painter.restore();
}

// The interface theme's image of the atom at the index, drawn whole into the rectangle.
void graphTileDrawAsset(QPainter& painter, uint32_t atom, int index, const QRectF& rect)
{
    const QPixmap image = KestraneTheme::image(atom, index);
    if (image.isNull())
        return;
    const QRectF target = graphTileDeviceIntegral(painter, rect);
    graphTileDrawUpright(painter, target, [&](const QRectF& r) { painter.drawPixmap(r, image, image.rect()); });
}

int32_t graphTileClassOf(VEZIProject& project, DVDOID oid)
{
    const Tarnelobject* object = isValidOID(oid) ? project.getObjectByID(oid) : nullptr;
    return object ? object->getClassID() : -1;
}

bool graphTileAcceptsFrom(std::initializer_list<int32_t> codes, int32_t dragType)
{
    return std::find(codes.begin(), codes.end(), dragType) != codes.end();
}

} // namespace

int QAVSortOrderForTileType(int tileType)
{
    switch (tileType) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 5;
    case 3:
        return 3;
    case 4:
        return 4;
    case 5:
        return 6;
    default:
        return 7;
    }
}

std::unique_ptr<QAVGraphTile> QAVGraphTile::tileWithOID(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module)
{
    switch (graphTileClassOf(project, oid)) {
    case eDVDMenu_CLASSID:
    case eDVDMenuContainer_CLASSID:
        return std::make_unique<QAVGraphMenuTile>(oid, project, module);
    case eDVDSlideShow_CLASSID:
    case eDVDSlideShowFolder_CLASSID:
        return std::make_unique<QAVGraphSlideshowTile>(oid, project, module);
    case eDVDGroup_CLASSID:
    case eDVDGroupArray_CLASSID:
        return std::make_unique<QAVGraphGroupTile>(oid, project, module);
    case eDVDTrack_CLASSID:
    case eDVDTrackFolder_CLASSID:
        return std::make_unique<QAVGraphTrackTile>(oid, project, module);
    case eDVDStory_CLASSID:
    case eDVDStoryFolder_CLASSID:
        return std::make_unique<QAVStoryTile>(oid, project, module);
    case eDVDScript_CLASSID:
    case eDVDScriptFolder_CLASSID:
        return std::make_unique<QAVGraphScriptTile>(oid, project, module);
    default:
        return nullptr;
    }
}

QAVGraphTile::QAVGraphTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module)
    : _oid(oid), _project(&project), _graphModule(module)
{
    const DVDViewInfoInterface views(project);
    _location = views.getViewScreenPosition(oid);
    _groupOID = views.getViewGroupID(oid);
    if (module) {
        _flags.tileSize = module->getGraphViewTileSize() & 1;
        _flags.isLocked = module->isGraphViewLocked();
    }
    updateIsFlagged();
    updateHasTransition();
}

void QAVGraphTile::drawUpright(QPainter& painter, const QRectF& r, const std::function<void(const QRectF&)>& draw)
{
    graphTileDrawUpright(painter, r, draw);
}

QAVGraphTile::~QAVGraphTile()
{
    // No connection may keep pointing at a tile that has gone.
    const auto connections = _connections;
    for (const auto& connection : connections)
        connection->forgetItem(this);
}

// ---- Identity ----

QString QAVGraphTile::title() const
{
    return MethodsFromInterfaceLayer(*_project).getPropertyName(_oid);
}

void QAVGraphTile::setTitle(const QString& title)
{
    if (title.isEmpty())
        return;
    MethodsFromInterfaceLayer(*_project).setPropertyName(_oid, title);
}

// ---- State ----

void QAVGraphTile::redraw(const QRectF& rect) const
{
    if (QAVGraphViewP* view = _graphModule ? _graphModule->graphView() : nullptr)
        view->setNeedsDisplayInRect(rect);
}

void QAVGraphTile::setFlagged(bool flagged)
{
    if (bool(_flags.isFlagged) == flagged)
        return;
    _flags.isFlagged = flagged;
    noteGeometryChange();
    redraw(drawingRectForPart(kFlag));
    if (QAVGraphViewP* view = _graphModule ? _graphModule->graphView() : nullptr)
        view->updateToolTipRectForItem(this);
}

void QAVGraphTile::updateIsFlagged()
{
    setFlagged(DVDViewInfoInterface(*_project).getViewAttentionLevel(_oid) != 0);
}

void QAVGraphTile::setHasTransition(bool transition)
{
    if (bool(_flags.hasTransition) == transition)
        return;
    _flags.hasTransition = transition;
    if (QAVGraphViewP* view = _graphModule ? _graphModule->graphView() : nullptr)
        view->setNeedsDisplayForItem(this);
}

void QAVGraphTile::updateHasTransition()
{
    const Tarnelobject* object = isValidOID(_oid) ? _project->getObjectByID(_oid) : nullptr;
    bool transition = false;
    if (const auto* menu = dynamic_cast<const DVDMenu*>(object))
        transition = menu->hasTransition(true);
    else if (const auto* track = dynamic_cast<const DVDTrack*>(object))
        transition = track->hasTransition(true);
    else if (object)
        transition = QAVAdditions::hasTransition(*object);
    setHasTransition(transition);
}

// ---- Label ----

QFont QAVGraphTile::labelFont()
{
    // The interface's bold font at 9 units (one unit is one pixel at full zoom).
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(9);
    return font;
}

QColor QAVGraphTile::labelColor(const QAVGraphViewP* view) const
{
    if (!MethodsFromInterfaceLayer(*_project).isValid(_oid))
        return QAVAdditions::invalidTextColor();
    if (isSelected() && view && view->isDrawingToScreen())
        return Qt::white;
    return Qt::black;
}

float QAVGraphTile::calculateLabelTextWidth() const
{
    return std::ceil(float(QFontMetricsF(labelFont()).horizontalAdvance(title())));
}

float QAVGraphTile::labelTextWidth()
{
    if (_labelTextWidth < 0)
        _labelTextWidth = std::min(calculateLabelTextWidth(), kMaxLabelTextWidth);
    return _labelTextWidth;
}

void QAVGraphTile::setLabelTextWidth(float width)
{
    const double margin = std::max(QAVEndPointWidth, QAVArrowLength);
    redraw(graphTileGrown(drawingRectForPart(kLabelPlate), margin));
    const float before = _labelTextWidth;
    _labelTextWidth = std::ceil(std::min(width, kMaxLabelTextWidth));
    if (_labelTextWidth != before)
        noteGeometryChange();
    redraw(graphTileGrown(drawingRectForPart(kLabelPlate), margin));
    if (QAVGraphViewP* view = _graphModule ? _graphModule->graphView() : nullptr)
        view->updateToolTipRectForItem(this);
}

// ---- Geometry ----

namespace {

struct GraphTileGeometryLog {
    uint64_t count = 0;
    std::array<const QAVGraphTile*, QAVGraphTile::kGeometryLogSize> tiles{};
};

GraphTileGeometryLog& graphTileGeometryLog()
{
    static GraphTileGeometryLog log;
    return log;
}

} // namespace

void QAVGraphTile::noteGeometryChange() const
{
    GraphTileGeometryLog& log = graphTileGeometryLog();
    log.tiles[log.count % kGeometryLogSize] = this;
    ++log.count;
}

uint64_t QAVGraphTile::geometryChangeCount()
{
    return graphTileGeometryLog().count;
}

const QAVGraphTile* QAVGraphTile::geometryChangeAt(uint64_t index)
{
    const GraphTileGeometryLog& log = graphTileGeometryLog();
    if (index >= log.count || log.count - index > kGeometryLogSize)
        return nullptr;
    return log.tiles[index % kGeometryLogSize];
}

void QAVGraphTile::setLocation(QPointF location)
{
    if (location.x() == _location.x() && location.y() == _location.y())
        return;
    _location = location;
    noteGeometryChange();
}

void QAVGraphTile::setTileSize(int size)
{
    if (_flags.tileSize == unsigned(size & 1))
        return;
    _flags.tileSize = size & 1;
    noteGeometryChange();
}

QRectF QAVGraphTile::offsetRect(double x, double y, double w, double h) const
{
    return {_location.x() + 0.5 + x, _location.y() + 0.5 + y, w, h};
}

QSizeF QAVGraphTile::sizeOfTileSize(int tileSize)
{
    return tileSize == 1 ? QSizeF(49, 33) : QSizeF(123, 73);
}

QRectF QAVGraphTile::drawingRectForPart(int part)
{
    const bool small = isSmall();
    QRectF r;
    switch (part) {
    case kBody:
        r = small ? offsetRect(-24.5, -19.5, 49, 33) : offsetRect(-61.5, -39.5, 123, 73);
        break;
    case kFlag:
        r = small ? offsetRect(-18.5, 9.5, 13, 10) : offsetRect(-52.5, 29.5, 32, 20);
        break;
    case kThumbnail:
        return hitRectForPart(kThumbnail).isEmpty() ? QRectF() : graphTileIntegral(hitRectForPart(kThumbnail));
    case kLabelPlate: {
        const double plate = double(labelTextWidth()) + kGraphTilePlateDrawMargin;
        r = offsetRect(-plate / 2, small ? -36.5 : -57.5, plate, 25);
        break;
    }
    case kLabelText:
        r = offsetRect(-65.5, small ? -24.5 : -45.5, kMaxLabelTextWidth, 12);
        break;
    case kFocusArea:
        return graphTileGrown(hitRectForPart(kBody), 5);
    default:
        return {};
    }
    return graphTileIntegral(r);
}

QRectF QAVGraphTile::hitRectForPart(int part)
{
    const bool small = isSmall();
    switch (part) {
    case kBody:
        return small ? offsetRect(-19.5, -11.5, 39, 24) : offsetRect(-56.5, -32.5, 113, 65);
    case kFlag:
        return small ? offsetRect(-15.5, 11.5, 7, 6) : offsetRect(-47.5, 30.5, 22, 17);
    case kThumbnail:
        if (isWideAspect())
            return small ? offsetRect(-15.5, -8.5, 31, 17) : offsetRect(-47.5, -26.5, 95, 53);
        return small ? offsetRect(-12.5, -8.5, 25, 17) : offsetRect(-35.5, -26.5, 71, 53);
    case kLabelPlate: {
        const double plate = double(labelTextWidth()) + kGraphTilePlateHitMargin;
        return offsetRect(-std::ceil(plate / 2), small ? -29.5 : -50.5, plate, 16);
    }
    case kLabelText: {
        const double text = double(labelTextWidth()) + 1;
        return offsetRect(-std::ceil(text / 2), small ? -27.5 : -48.5, text, 12);
    }
    default:
        return {};
    }
}

QRectF QAVGraphTile::drawingBounds()
{
    QRectF bounds = drawingRectForPart(kBody).united(drawingRectForPart(kLabelPlate));
    if (isFlagged())
        bounds = bounds.united(drawingRectForPart(kFlag));
    return bounds;
}

QRectF QAVGraphTile::drawingBoundsForLocation(QPointF location)
{
    const QPointF kept = _location;
    _location = location;
    const QRectF bounds = drawingBounds();
    _location = kept;
    return bounds;
}

void QAVGraphTile::setDrawingBoundsTopLeftPoint(QPointF point)
{
    const QRectF b = drawingBoundsForLocation(QPointF(0, 0));
    setLocation(QPointF(point.x() - b.x(), point.y() - (b.y() + b.height())));
}

int QAVGraphTile::partUnderPoint(QPointF point)
{
    for (int part : {kFlag, kThumbnail, kLabelPlate, kLabelText}) {
        if (part == kFlag && !isFlagged())
            continue;
        if (graphTileContains(hitRectForPart(part), point))
            return part;
    }
    return graphTileContains(hitRectForPart(kBody), point) ? kBody : kNoPart;
}

bool QAVGraphTile::pointInItem(QPointF point)
{
    const QRectF body = hitRectForPart(kBody);
    const QRectF plate = hitRectForPart(kLabelPlate);
    if (graphTileContains(body, point) || graphTileContains(plate, point))
        return true;
    if (isFlagged() && graphTileContains(hitRectForPart(kFlag), point))
        return true;
    // The bridge between the plate's top and the body's bottom.
    const double left = std::max(body.x(), plate.x());
    const double right = std::min(body.x() + body.width(), plate.x() + plate.width());
    const double low = plate.y() + plate.height();
    const double high = body.y();
    return point.x() >= left && point.x() <= right && point.y() >= low && point.y() <= high;
}

bool QAVGraphTile::intersectsRect(const QRectF& rect)
{
    if (rect.intersects(hitRectForPart(kBody)) || rect.intersects(hitRectForPart(kLabelPlate)))
        return true;
    return isFlagged() && rect.intersects(hitRectForPart(kFlag));
}

QPointF QAVGraphTile::intersectionPointForLineFromPoint(QPointF p)
{
    const QPointF c = _location;
    if (p == c)
        return c;
    const double m = (p.y() - c.y()) / (p.x() - c.x());
    const QRectF b = graphTileGrown(hitRectForPart(kBody), 3);
    const double bRight = b.x() + b.width(), bTop = b.y() + b.height();
    // Along the line from c, x at height y; x of c when the line is level.
    const auto xAtHeight = [&](double y) { return m == 0 ? c.x() : c.x() + (y - c.y()) / m; };

    // 1. A point below the tile: the line may leave through the label plate.
    if (c.y() > p.y()) {
        const QRectF l = graphTileGrown(hitRectForPart(kLabelPlate), 3);
        const double lRight = l.x() + l.width(), lTop = l.y() + l.height();
        const double s = p.x() < c.x() ? l.x() : 2 * c.x() - l.x();
        const double height = c.y() + m * (s - c.x());
        const double limit = (l.x() > b.x() || bRight > lRight) ? b.y() : lTop;
        if (l.y() > height)
            return {xAtHeight(l.y()), l.y()};
        if (limit > height)
            return {p.x() >= l.x() ? lRight : l.x(), height};
    } else if (isFlagged() && p.y() > c.y() && p.x() < c.x()) {
        // 2. A point above and to the left: the line may meet the flag.
        const QRectF f = graphTileGrown(hitRectForPart(kFlag), 3);
        const double fRight = f.x() + f.width(), fTop = f.y() + f.height();
        const double height = c.y() + m * (f.x() - c.x());
        bool found = false;
        QPointF candidate;
        if (height > fTop) {
            candidate = QPointF(xAtHeight(fTop), fTop);
            found = true;
        } else if (height > f.y()) {
            candidate = QPointF(p.x() >= f.x() ? fRight : f.x(), height);
            found = true;
        }
        if (found && candidate.x() >= f.x() && candidate.x() <= fRight &&
            !graphTileContains(b.intersected(f), candidate))
            return candidate;
    }
    // 3. The body.
    if (b.height() / 2 > std::abs(m * b.width() / 2)) {
        const bool fromLeft = c.x() > p.x();
        return {fromLeft ? b.x() : bRight, fromLeft ? c.y() - m * b.width() / 2 : c.y() + m * b.width() / 2};
    }
    const double d = m == 0 ? 0 : (b.height() / 2) / m;
    if (p.y() >= c.y())
        return {c.x() + d, bTop};
    return {c.x() - d, b.y()};
}

// ---- Drawing ----

uint32_t QAVGraphTile::themeState(const QAVGraphViewP* view) const
{
    return isSelected() && view && view->isDrawingToScreen() ? KestraneTheme::kSelectedState : 0;
}

uint32_t QAVGraphTile::themeAtomForPart(int part, const QAVGraphViewP* view) const
{
    uint32_t code = 0;
    switch (part) {
    case kBody:
        code = 9;
        break;
    case kFlag:
        code = 10;
        break;
    case kLabelPlate:
        code = 11;
        break;
    default:
        return 0;
    }
    uint32_t atom = kGraphTileAtomBase | (code << 16) | (themeState(view) << 24);
    if (isLocked())
        atom |= 0x1;
    if (isSmall() && (part == kBody || part == kFlag))
        atom |= 0x8;
    if (isWideAspect() && part == kBody)
        atom |= 0x20;
    return atom;
}

uint32_t QAVGraphTile::badgeAtom(const QAVGraphViewP* view) const
{
    return kGraphTileAtomBase | (kGraphTileBadgeCode << 16) | (themeState(view) << 24) | (isSmall() ? 0x8u : 0u);
}

QImage QAVGraphTile::imageWithSize(QSizeF size) const
{
    const DVDDiskPictureInterface disc(*_project);
    const VEZIUserPreferences preferences;
    const float perSecond = float(disc.getDVDTimePerSecond());
    const uint64_t offset = uint64_t(perSecond * preferences.getVideoThumbnailOffset());
    return disc.getDiskObjectThumbnailWithOffset(_oid, uint8_t(disc.getCurrentLanguageIndex() & 0xFF), size, true,
                                                 isWideAspect(), offset, true, preferences.getRenderFullMenuThumb(),
                                                 true);
}

void QAVGraphTile::drawInView(QPainter& painter, const QAVGraphViewP& view)
{
    const int index = themeTileIndex();
    if (index < 0)
        return;
    // 1-2. Body and flag.
    graphTileDrawAsset(painter, themeAtomForPart(kBody, &view), index, drawingRectForPart(kBody));
    if (isFlagged())
        graphTileDrawAsset(painter, themeAtomForPart(kFlag, &view), index, drawingRectForPart(kFlag));

    // 3. The label plate: ends kept, middle stretched.
    const QRectF plate = drawingRectForPart(kLabelPlate);
    const uint32_t plateAtom = themeAtomForPart(kLabelPlate, &view);
    if (view.isScaled()) {
        // Zoomed: drawn once at full size into a shared picture, which is then scaled into place.
        static QImage* shared = new QImage(int(kMaxLabelTextWidth + kGraphTilePlateDrawMargin), 25,
                                           QImage::Format_ARGB32_Premultiplied);
        shared->fill(Qt::transparent);
        const int width = std::min(int(std::ceil(plate.width())), shared->width());
        {
            QPainter offscreen(shared);
            KestraneTheme::drawNinePart(offscreen, QRectF(0, 0, width, shared->height()), plateAtom, index);
        }
        const QRectF target = graphTileDeviceIntegral(painter, plate);
        graphTileDrawUpright(painter, target, [&](const QRectF& r) {
            painter.drawImage(r, *shared, QRectF(0, 0, width, shared->height()));
        });
    } else {
        graphTileDrawUpright(painter, plate, [&](const QRectF& r) { KestraneTheme::drawNinePart(painter, r, plateAtom, index); });
    }

    // 4. The label, centred and cut at the tail.
    const QString text = title();
    if (!isEditing() && !text.isEmpty()) {
        const QFont font = labelFont();
        const double descent = std::round(QFontMetricsF(font).descent());
        const QRectF box = drawingRectForPart(kLabelText).adjusted(-2, -descent, 2, -descent);
        const QAVTextAttributes attributes{font, labelColor(&view), Qt::AlignHCenter, true};
        graphTileDrawUpright(painter, box, [&](const QRectF& r) {
            const QAVLayoutManager& layout = QAVLayoutManager::layoutAttributedString(text, attributes, r.size());
            drawLayoutManagerAtPointWithSize(painter, layout, r.topLeft());
        });
    }

    // 5. The thumbnail.
    const QRectF thumbnail = drawingRectForPart(kThumbnail);
    const QImage image = imageWithSize(thumbnail.size());
    if (!image.isNull())
        graphTileDrawUpright(painter, thumbnail, [&](const QRectF& r) { painter.drawImage(r, image); });

    // 6-7. Badges in the thumbnail's top-left (first-play item) and bottom-right (transition) corners.
    const QSizeF badge = isSmall() ? QSizeF(10, 11) : QSizeF(18, 18);
    if (isStartupItem())
        graphTileDrawAsset(painter, badgeAtom(&view), 0,
                           QRectF(QPointF(thumbnail.x(), thumbnail.y() + thumbnail.height() - badge.height()), badge));
    if (hasTransition())
        graphTileDrawAsset(painter, badgeAtom(&view), 1,
                           QRectF(QPointF(thumbnail.x() + thumbnail.width() - badge.width(), thumbnail.y()), badge));

    // 8-9. Debug frames, and the drop-target ring on the screen.
    if (isSelected() && view.showDebugRectangles())
        _drawDebugRectangles(painter);
    if (isDropTarget() && view.isDrawingToScreen())
        drawFocusRingInView(painter);
}

void QAVGraphTile::drawFocusRingInView(QPainter& painter)
{
    painter.save();
    QColor ring = QApplication::palette().color(QPalette::Highlight);
    ring.setAlphaF(0.8f);
    QPen pen(ring, 3);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(graphTileGrown(drawingRectForPart(kFocusArea), -3), 4, 4);
    painter.restore();
}

void QAVGraphTile::_drawDebugRectangles(QPainter& painter)
{
    painter.save();
    painter.fillRect(QRectF(_location, QSizeF(1, 1)), Qt::red);
    painter.setBrush(Qt::NoBrush);
    for (int part = kBody; part <= kFocusArea; ++part) {
        const QRectF drawing = drawingRectForPart(part);
        if (!drawing.isEmpty()) {
            painter.setPen(QPen(Qt::blue, 0));
            painter.drawRect(drawing);
        }
        const QRectF hit = hitRectForPart(part);
        if (!hit.isEmpty()) {
            painter.setPen(QPen(Qt::red, 0));
            painter.drawRect(hit);
        }
    }
    painter.restore();
}

// ---- Mouse and label editing ----

bool QAVGraphTile::mouseDown(QPointF point, int clickCount, Qt::KeyboardModifiers modifiers, QAVGraphViewP& view)
{
    switch (partUnderPoint(point)) {
    case kBody:
    case kThumbnail:
        if (clickCount <= 1 || !_graphModule)
            return false;
        if (modifiers & Qt::AltModifier)
            _graphModule->displayConnectionViewForTile(this);
        else
            _graphModule->displayEditorForTile(this);
        return true;
    case kFlag:
        toggleFlag();
        return true;
    case kLabelPlate:
        if (clickCount < 2)
            return false;
        view.editItem(this, false);
        return true;
    default:
        return false;
    }
}

void QAVGraphTile::toggleFlag()
{
    // The flag is the item's attention level: the module turns it over and keeps the undo step.
    if (_graphModule)
        _graphModule->toggleFlagOfTile(this);
    else
        VEZIShellPanels::shared().beep();
}

QLineEdit* QAVGraphTile::editInView(QAVGraphViewP& view, bool select)
{
    _flags.isEditing = true;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QRectF text = drawingRectForPart(kLabelText);
    const double lowered = metrics.height() - metrics.ascent() + 1;
    const QRectF frame(text.x() - 2, text.y() - lowered, text.width() + 4, text.height());

    auto* editor = new QLineEdit(view.widget());
    editor->setFont(font);
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignCenter);
    editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, QColor(211, 211, 211, 128));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    editor->setPalette(palette);
    editor->setText(title());
    const QRect placed = view.widgetRectForRect(frame);
    editor->setGeometry(placed);
    editor->setMinimumSize(placed.size());
    if (select)
        editor->selectAll();
    else
        editor->setCursorPosition(int(editor->text().size()));
    // The plate follows the typing.
    QObject::connect(editor, &QLineEdit::textEdited, editor, [this, font](const QString& typed) {
        setLabelTextWidth(std::ceil(float(QFontMetricsF(font).horizontalAdvance(typed))));
    });
    editor->show();
    editor->setFocus();
    return editor;
}

void QAVGraphTile::endEditing(QLineEdit* editor)
{
    if (editor)
        QObject::disconnect(editor, nullptr, editor, nullptr);
    setLabelTextWidth(calculateLabelTextWidth());
    _flags.isEditing = false;
}

// ---- Connections ----

void QAVGraphTile::addConnection(const std::shared_ptr<QAVGraphConnection>& connection)
{
    if (connection)
        _connections.push_back(connection);
}

void QAVGraphTile::removeConnection(const QAVGraphConnection* connection)
{
    const auto it = std::find_if(_connections.begin(), _connections.end(),
                                 [connection](const auto& held) { return held.get() == connection; });
    if (it != _connections.end())
        _connections.erase(it);
}

QAVGraphConnection* QAVGraphTile::connectionToTile(const QAVGraphTile* tile) const
{
    for (auto it = _connections.rbegin(); it != _connections.rend(); ++it)
        if ((*it)->connectedToItem(this) == tile)
            return it->get();
    return nullptr;
}

QAVGraphConnection* QAVGraphTile::addConnectionToTile(QAVGraphTile* tile, int type)
{
    if (!tile || tile == this)
        return nullptr;
    if (QAVGraphConnection* existing = connectionToTile(tile)) {
        existing->addConnectionFromItem(this, type);
        return existing;
    }
    return QAVGraphConnection::initFromItem(this, tile, type).get();
}

void QAVGraphTile::updateConnectionList()
{
    removeFromConnections();
    addConnectionsFromOID(_oid);
}

void QAVGraphTile::addConnectionsFromOID(DVDOID oid)
{
    if (!_graphModule)
        return;
    const auto links = ConnectionAnswers::connectionProperties(*_project, oid);
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        const int32_t type = (*it)->getConnectionType();
        if (type == 0)
            continue;
        const DVDOID target = (*it)->getSelectedItemValue();
        if (QAVGraphTile* tile = isValidOID(target) ? _graphModule->itemOrAncestorWithOID(target) : nullptr)
            addConnectionToTile(tile, QAVConnectionTypeForDVDType(type));
    }
}

void QAVGraphTile::removeFromConnections()
{
    const auto connections = _connections;
    for (const auto& connection : connections)
        connection->removeAllConnectionsFromItem(this);
}

void QAVGraphTile::removeAllConnections()
{
    if (_connections.empty())
        return;
    const auto connections = _connections;
    for (const auto& connection : connections)
        connection->removeAllConnections();
}

void QAVGraphTile::addItemConnections(QAVGraphTile* other)
{
    if (!other || other == this)
        return;
    for (const auto& connection : other->_connections) {
        connection->replaceItem(other, this);
        _connections.push_back(connection);
    }
    other->_connections.clear();
}

// ---- Drops ----

bool QAVGraphTile::acceptsDropForDragType(int32_t) const
{
    return false;
}

bool QAVGraphTile::performDragOperation(const QMimeData&)
{
    return false;
}

// ---- Sorting ----

bool QAVGraphTile::orderByTypeAndName(const QAVGraphTile* other) const
{
    if (!other)
        return false;
    const int mine = QAVSortOrderForTileType(themeTileIndex());
    const int theirs = QAVSortOrderForTileType(other->themeTileIndex());
    if (mine != theirs)
        return mine < theirs;
    const QString mine_ = title(), theirs_ = other->title();
    const int order = QAVAdditions::numericCaseInsensitiveCompare(mine_, theirs_);
    return order != 0 ? order < 0 : QString::compare(mine_, theirs_) < 0;
}

// ---- Menu tiles ----

QAVGraphMenuTile::QAVGraphMenuTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module)
    : QAVGraphTile(oid, project, module)
{
    updateAspectRatio();
}

int QAVGraphMenuTile::themeTileIndex() const
{
    if (graphTileClassOf(project(), oid()) != eDVDMenu_CLASSID)
        return 0;
    return DVDMenuInterface(project()).isLayeredMenu(oid()) ? 1 : 0;
}

void QAVGraphMenuTile::updateAspectRatio()
{
    if (graphTileClassOf(project(), oid()) == eDVDMenu_CLASSID)
        setWideAspectRatio(DVDMenuInterface(project()).isMenuAspectRatio16x9(oid()));
}

bool QAVGraphMenuTile::acceptsDropForDragType(int32_t dragType) const
{
    if (themeTileIndex() == 1)
        return graphTileAcceptsFrom({eDT_GRAPHIC, eDT_LAYEREDGRAPHIC}, dragType);
    return graphTileAcceptsFrom({eDT_VIDEO, 2, eDT_GRAPHIC, eDT_LAYEREDGRAPHIC, eDT_AUDIO, eDT_AUDIOS,
                                 eDT_VIDEOAUDIOPAIR, 20},
                                dragType);
}

bool QAVGraphMenuTile::performDragOperation(const QMimeData& drag)
{
    auto manager = VEZIMenuDropTargetManager::menuDropTargetManagerWithTargetOID(oid(), project());
    return manager && manager->performDefaultDragOperation(drag, 0, QPointF(0, 0),
                                                           graphModule() ? graphModule()->module() : nullptr);
}

// ---- Slideshow tiles ----

QAVGraphSlideshowTile::QAVGraphSlideshowTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module)
    : QAVGraphTile(oid, project, module)
{
    updateAspectRatio();
}

void QAVGraphSlideshowTile::updateAspectRatio()
{
    if (graphTileClassOf(project(), oid()) == eDVDSlideShow_CLASSID)
        setWideAspectRatio(DVDTrackInterface(project()).getTrackAspectRatio(oid()) != 0);
}

bool QAVGraphSlideshowTile::acceptsDropForDragType(int32_t dragType) const
{
    return graphTileAcceptsFrom({eDT_GRAPHIC, eDT_LAYEREDGRAPHIC, eDT_GRAPHICS, eDT_DIRECTORY}, dragType);
}

bool QAVGraphSlideshowTile::performDragOperation(const QMimeData& drag)
{
    auto manager = VEZISlideShowDropTargetManager::slideShowDropTargetManagerWithTargetOID(oid(), project());
    return manager && manager->performDefaultDragOperation(drag, 0, QPointF(0, 0),
                                                           graphModule() ? graphModule()->module() : nullptr);
}

// ---- Track tiles ----

QAVGraphTrackTile::QAVGraphTrackTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module)
    : QAVGraphTile(oid, project, module)
{
    updateAspectRatio();
}

void QAVGraphTrackTile::updateAspectRatio()
{
    if (graphTileClassOf(project(), oid()) != eDVDTrack_CLASSID)
        return;
    const DVDTrackInterface tracks(project());
    const bool wide = tracks.getTrackAspectRatio(oid()) != 0;
    if (wide == isWideAspect())
        return;
    setWideAspectRatio(wide);
    if (!graphModule())
        return;
    const MethodsFromInterfaceLayer ui(project());
    const DVDOID folder = tracks.getStoryFolderID(oid());
    if (!isValidOID(folder))
        return;
    for (uint32_t n = ui.getNumChildren(folder); n-- > 0;) {
        if (QAVGraphTile* story = graphModule()->itemWithOID(ui.getNthChildID(folder, n))) {
            story->setWideAspectRatio(wide);
            if (QAVGraphViewP* view = graphModule()->graphView())
                view->setNeedsDisplayForItem(story);
        }
    }
}

bool QAVGraphTrackTile::acceptsDropForDragType(int32_t dragType) const
{
    return graphTileAcceptsFrom({eDT_VIDEO, 2, eDT_GRAPHIC, eDT_LAYEREDGRAPHIC, eDT_AUDIO, eDT_VIDEOS, eDT_GRAPHICS,
                                 eDT_AUDIOS, eDT_VIDEOAUDIOPAIR},
                                dragType);
}

bool QAVGraphTrackTile::performDragOperation(const QMimeData& drag)
{
    auto manager = VEZITrackDropTargetManager::trackDropTargetManagerWithTargetOID(oid(), project());
    return manager && manager->performDefaultDragOperation(drag, 0, QPointF(0, 0),
                                                           graphModule() ? graphModule()->module() : nullptr);
}

// ---- Story tiles ----

QAVStoryTile::QAVStoryTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module)
    : QAVGraphTile(oid, project, module)
{
    updateAspectRatio();
}

void QAVStoryTile::updateAspectRatio()
{
    if (graphTileClassOf(project(), oid()) != eDVDStory_CLASSID)
        return;
    const DVDOID track = DVDStoryInterface(project()).getStoryParentTrack(oid());
    setWideAspectRatio(isValidOID(track) && DVDTrackInterface(project()).getTrackAspectRatio(track) != 0);
}

// ---- Script tiles ----

QAVGraphScriptTile::QAVGraphScriptTile(DVDOID oid, VEZIProject& project, QAVGraphModuleP* module)
    : QAVGraphTile(oid, project, module)
{
}

void QAVGraphScriptTile::updateConnectionList()
{
    removeFromConnections();
    if (graphTileClassOf(project(), oid()) != eDVDScript_CLASSID)
        return;
    const MethodsFromInterfaceLayer ui(project());
    const DVDOID folder = DVDScriptInterface(project()).getScriptCommandFolderID(oid());
    if (!isValidOID(folder))
        return;
    for (uint32_t n = ui.getNumChildren(folder); n-- > 0;)
        addConnectionsFromCommandOID(ui.getNthChildID(folder, n));
}

void QAVGraphScriptTile::addConnectionsFromCommandOID(DVDOID command)
{
    if (!graphModule())
        return;
    const DVDScriptCmdInterface commands(project());
    DVDOID target = 0;
    const int32_t type = commands.getScriptCmdType(command);
    if (type == DVDScriptCommand::kJump)
        target = commands.getScriptCmdJumpTarget(command);
    else if (type == DVDScriptCommand::kSetGPRM && commands.getScriptCmdOPType(command) == 0 &&
             commands.getScriptCmdArg2Type(command) == DVDScriptCommand::kArgJumpTarget)
        target = commands.getScriptCmdArg2ItemID(command);
    if (isValidOID(target))
        addConnectionToTile(graphModule()->itemOrAncestorWithOID(target), 0);
    if (commands.getScriptCmdIsCompare(command) &&
        commands.getScriptCmdCompArg2Type(command) == DVDScriptCommand::kArgJumpTarget)
        addConnectionToTile(graphModule()->itemOrAncestorWithOID(commands.getScriptCmdCompArg2ItemID(command)), 0);
}
