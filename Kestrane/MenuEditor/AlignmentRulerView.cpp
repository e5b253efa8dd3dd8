#include "MenuEditor/AlignmentRulerView.h"

#include "MenuEditor/QAVRulerMarker.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "MenuEditor/VEZIMenuGuideTracker.h"
#include "Runtime/Bundle.h"
#include "Utilities/KestraneTheme.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

std::map<QString, AlignmentRulerUnit>& alignmentRulerUnits()
{
    static std::map<QString, AlignmentRulerUnit> units = [] {
        std::map<QString, AlignmentRulerUnit> known;
        known[QStringLiteral("Centimeters")] = {QStringLiteral("Centimeters"), QStringLiteral("cm"), 28.35, {2.0}, {0.5, 0.2}};
        known[QStringLiteral("Inches")] = {QStringLiteral("Inches"), QStringLiteral("in"), 72.0, {2.0}, {0.5}};
        return known;
    }();
    return units;
}

const QColor kRulerBackground(236, 236, 236);
const QColor kRulerHash(88, 88, 88);
const QColor kRulerHashHighlight(255, 255, 255, 150);
const QColor kRulerBaselineHighlight(252, 252, 252);
const QColor kRulerWindowFrame(128, 128, 128);

QFont alignmentRulerLabelFont()
{
    QFont font;
    font.setPointSizeF(9);
    font.setKerning(false);
    return font;
}

// The vertical ruler stacks a label's digits downward: one digit's height apart, and a pixel of
// room between two, so that no digit runs into the next whatever the label font's size.
double verticalLabelStep(const QFontMetricsF& metrics)
{
    return std::ceil(metrics.tightBoundingRect(QStringLiteral("0123456789")).height()) + 2;
}

} // namespace

// ---- Units ------------------------------------------------------------------------------------------

void AlignmentRulerView::registerUnit(const AlignmentRulerUnit& unit)
{
    if (!unit.name.isEmpty() && unit.menuPixelsPerUnit > 0)
        alignmentRulerUnits()[unit.name] = unit;
}

bool AlignmentRulerView::isRegisteredUnit(const QString& name)
{
    return alignmentRulerUnits().count(name) != 0;
}

AlignmentRulerUnit AlignmentRulerView::unitNamed(const QString& name)
{
    auto& units = alignmentRulerUnits();
    if (const auto it = units.find(name); it != units.end())
        return it->second;
    if (const auto it = units.find(QStringLiteral("Pixels")); it != units.end())
        return it->second;
    return {QStringLiteral("Pixels"), QStringLiteral("px"), 1.0, {2.0, 2.5, 2.0, 2.0, 2.5, 2.0}, {0.5}};
}

AlignmentRulerTickParameters AlignmentRulerView::tickParametersForUnit(const AlignmentRulerUnit& unit, double scale,
                                                                       double minimumLabelSpacing)
{
    AlignmentRulerTickParameters parameters;
    const double conversion = unit.menuPixelsPerUnit * (scale > 0 ? scale : 1.0);
    parameters.conversion = conversion;
    // The labelled distance grows through the step-up cycle until labels have room.
    double labelStep = 1;
    for (size_t i = 0; conversion * labelStep < minimumLabelSpacing && !unit.stepUpCycle.empty() && i < 64; ++i)
        labelStep *= std::max(1.01, unit.stepUpCycle[i % unit.stepUpCycle.size()]);
    // Ticks divide it through the step-down cycle while they stay apart.
    double tickStep = labelStep;
    int interval = 1;
    for (size_t j = 0; !unit.stepDownCycle.empty() && j < 16; ++j) {
        const double next = tickStep * unit.stepDownCycle[j % unit.stepDownCycle.size()];
        if (next <= 0 || conversion * next < kMinimumTickSpacing)
            break;
        const double ratio = labelStep / next;
        if (std::abs(ratio - std::round(ratio)) > 1e-6)
            break;
        tickStep = next;
        interval = int(std::lround(ratio));
    }
    parameters.spacing = conversion * tickStep;
    parameters.labelInterval = interval;
    parameters.cycle.assign(size_t(interval), 0.25);
    parameters.cycle[0] = 1.0;
    for (int j = 1; j < interval; ++j) {
        if (interval % 2 == 0 && j == interval / 2)
            parameters.cycle[size_t(j)] = 0.75;
        else if (interval % 4 == 0 && j % (interval / 4) == 0)
            parameters.cycle[size_t(j)] = 0.5;
    }
    return parameters;
}

std::vector<AlignmentRulerTick> AlignmentRulerView::ticksInRange(double origin, const AlignmentRulerTickParameters& parameters,
                                                           double low, double high)
{
    std::vector<AlignmentRulerTick> ticks;
    const double s = parameters.spacing;
    if (!(s > 0) || high < low)
        return ticks;
    // Rounded halves to even (the default rounding mode).
    long first = std::lrint(std::nearbyint((low - origin) / s));
    const long last = std::lrint(std::nearbyint((high - origin) / s));
    const long n = parameters.labelInterval;
    if (n > 0)
        first = long(std::floor(double(first) / double(n))) * n;
    for (long i = first; i <= last; ++i) {
        AlignmentRulerTick tick;
        tick.index = int(i);
        const double p = s * double(i);
        tick.position = int(std::floor(origin + p));
        tick.labelled = n > 0 && i % n == 0;
        tick.value = parameters.conversion > 0 ? p / parameters.conversion : 0;
        ticks.push_back(tick);
    }
    return ticks;
}

QPixmap AlignmentRulerView::imageNamed(const QString& name)
{
    static std::map<QString, QPixmap> cache;
    if (const auto it = cache.find(name); it != cache.end())
        return it->second;
    QPixmap image;
    const QString path = Platform::Bundle::named(QStringLiteral("Kestrane")).pathForResource(name, QStringLiteral("png"), QStringLiteral("Theme"));
    if (!path.isEmpty())
        image.load(path);
    cache[name] = image;
    return image;
}

// ---- The ruler --------------------------------------------------------------------------------------

AlignmentRulerView::AlignmentRulerView(Orientation orientation, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_unit(unitNamed(QStringLiteral("Pixels")))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_orientation == Horizontal)
        setFixedHeight(kRuleThickness);
    else
        setFixedWidth(kRuleThickness);
    setCursor(KestraneTheme::cursor(m_orientation == Horizontal ? 18 : 19));
}

AlignmentRulerView::~AlignmentRulerView() = default;

void AlignmentRulerView::setClientView(VEZIMenuEditorView* client)
{
    m_client = client;
    update();
}

VEZIMenuEditorView* AlignmentRulerView::clientView() const
{
    return static_cast<VEZIMenuEditorView*>(m_client.data());
}

void AlignmentRulerView::setMeasurementUnits(const QString& unitName)
{
    const AlignmentRulerUnit unit = unitNamed(unitName);
    if (unit.name == m_unit.name && unit.menuPixelsPerUnit == m_unit.menuPixelsPerUnit)
        return;
    m_unit = unit;
    update();
}

void AlignmentRulerView::setOriginOffset(double offset)
{
    if (offset == m_originOffset)
        return;
    m_originOffset = offset;
    update();
}

double AlignmentRulerView::scale() const
{
    VEZIMenuEditorView* client = clientView();
    if (!client)
        return 1;
    const QSizeF menu = client->_viewSize();
    if (m_orientation == Horizontal)
        return menu.width() > 0 && client->width() > 0 ? client->width() / menu.width() : 1;
    return menu.height() > 0 && client->height() > 0 ? client->height() / menu.height() : 1;
}

double AlignmentRulerView::rulerFromClient(double menuCoordinate) const
{
    VEZIMenuEditorView* client = clientView();
    if (!client)
        return menuCoordinate;
    const QPointF corner = mapFromGlobal(client->mapToGlobal(QPointF(0, 0)));
    const double start = m_orientation == Horizontal ? corner.x() : corner.y();
    return start + menuCoordinate * scale();
}

double AlignmentRulerView::clientFromRuler(double rulerCoordinate) const
{
    VEZIMenuEditorView* client = clientView();
    if (!client)
        return rulerCoordinate;
    const QPointF corner = mapFromGlobal(client->mapToGlobal(QPointF(0, 0)));
    const double start = m_orientation == Horizontal ? corner.x() : corner.y();
    return (rulerCoordinate - start) / scale();
}

QPointF AlignmentRulerView::clientPointFromRulerPoint(const QPointF& point) const
{
    VEZIMenuEditorView* client = clientView();
    if (!client)
        return point;
    return client->menuPointFromViewPoint(client->mapFromGlobal(mapToGlobal(point)));
}

double AlignmentRulerView::rulerOrigin() const
{
    return rulerFromClient(m_originOffset);
}

AlignmentRulerTickParameters AlignmentRulerView::tickParameters() const
{
    if (m_orientation == Horizontal)
        return tickParametersForUnit(m_unit, scale());
    // A stacked label needs its whole length before the next one: as many digits as the largest
    // distance from the origin that the ruler can show.
    const double conversion = m_unit.menuPixelsPerUnit * scale();
    const double farthest = conversion > 0 ? (height() + std::abs(rulerOrigin())) / conversion : 0;
    const qsizetype digits = QString::number(std::lround(farthest)).size();
    return tickParametersForUnit(m_unit, scale(),
                                 std::max(kMinimumLabelSpacing, verticalLabelLength(digits) + kLabelGap));
}

double AlignmentRulerView::verticalLabelLength(qsizetype digits)
{
    const QFontMetricsF metrics(alignmentRulerLabelFont());
    // From the tick: a pixel, the first digit's ascent, then a step per further digit and the last
    // digit's descent.
    return 1 + metrics.ascent() + verticalLabelStep(metrics) * double(std::max<qsizetype>(digits, 1) - 1) + metrics.descent();
}

int AlignmentRulerView::tickAreaStart() const
{
    return m_orientation == Horizontal ? kRuleThickness : 0;
}

// ---- Drawing ----------------------------------------------------------------------------------------

void AlignmentRulerView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), kRulerBackground);
    drawSeparators(painter);
    drawHashMarksAndLabels(painter, event->rect());
    drawMarkers(painter);
}

void AlignmentRulerView::drawSeparators(QPainter& painter)
{
    const QRect bounds = rect();
    if (m_orientation == Horizontal) {
        painter.fillRect(QRect(0, 0, bounds.width(), 1), kRulerBaselineHighlight);
        const QRect rest(0, 1, bounds.width(), bounds.height() - 1);
        const QRect corner(rest.x(), rest.y(), kRuleThickness - 1, rest.height());
        const QRect ticks(corner.right() + 1, rest.y(), rest.width() - corner.width(), rest.height());
        painter.fillRect(QRect(ticks.x(), ticks.bottom(), ticks.width(), 1), kRulerWindowFrame);
        painter.fillRect(QRect(ticks.x(), ticks.y(), 1, ticks.height()), kRulerHash);
        painter.fillRect(QRect(corner.x(), corner.bottom(), corner.width(), 1), kRulerHash);
        painter.fillRect(QRect(corner.x(), corner.y(), 1, corner.height()), kRulerBaselineHighlight);
        VEZIMenuEditorView* client = clientView();
        if (client && client->isDisplayingLayeredMenu()) {
            const QPixmap badge = imageNamed(QStringLiteral("RulerLayeredMenuBadge"));
            if (!badge.isNull())
                painter.drawPixmap(QPointF(1, 1), badge);
        }
    } else {
        painter.fillRect(QRect(0, 0, 1, bounds.height()), kRulerBaselineHighlight);
        painter.fillRect(QRect(bounds.width() - 1, 0, 1, bounds.height()), kRulerWindowFrame);
    }
}

void AlignmentRulerView::drawLabel(QPainter& painter, const QString& text, const QPointF& at, bool dim)
{
    painter.setPen(dim ? QColor::fromRgbF(0.333f, 0.333f, 0.333f) : QColor(Qt::black));
    const QFontMetricsF metrics(painter.font());
    if (m_orientation == Horizontal) {
        painter.drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
        return;
    }
    // One digit below the other, reading downward.
    const double step = verticalLabelStep(metrics);
    for (int i = 0; i < text.size(); ++i)
        painter.drawText(QPointF(at.x(), at.y() + metrics.ascent() + step * i), QString(text.at(i)));
}

void AlignmentRulerView::drawHashMarksAndLabels(QPainter& painter, const QRect& dirty)
{
    painter.save();
    painter.setFont(alignmentRulerLabelFont());
    QRect area = rect();
    if (m_orientation == Horizontal)
        area.setLeft(kRuleThickness);
    const QRect r = dirty.intersected(area);
    if (r.isEmpty()) {
        painter.restore();
        drawHighlight(painter);
        return;
    }
    painter.setClipRect(r);
    const AlignmentRulerTickParameters parameters = tickParameters();
    const double o = rulerOrigin();
    const bool horizontal = m_orientation == Horizontal;
    const double low = horizontal ? r.left() : r.top();
    const double high = horizontal ? r.right() + 1 : r.bottom() + 1;
    const std::vector<AlignmentRulerTick> ticks = ticksInRange(o, parameters, low, high);
    const int b = baselineLocation();
    const int first = horizontal ? area.left() : area.top();
    QVector<QRect> marks, highlights;
    marks.reserve(kTicksPerBatch);
    highlights.reserve(kTicksPerBatch);
    const auto paintBatch = [&] {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kRulerHash);
        painter.drawRects(marks);
        painter.setBrush(kRulerHashHighlight);
        painter.drawRects(highlights);
        marks.clear();
        highlights.clear();
    };
    const size_t k = parameters.cycle.size();
    for (size_t j = 0; j < ticks.size(); ++j) {
        const AlignmentRulerTick& tick = ticks[j];
        int t = tick.position;
        if (t == first) {
            --t; // not drawn; its label starts a pixel further out
        } else {
            const int length = tick.labelled ? kRuleThickness - 2
                                             : int(parameters.cycle[size_t(std::abs(tick.index)) % std::max<size_t>(k, 1)] * 8);
            const int top = int(std::floor(b - length));
            if (horizontal) {
                marks.push_back(QRect(t, top, 1, length));
                highlights.push_back(QRect(t + 1, top, 1, length));
            } else {
                marks.push_back(QRect(top, t, length, 1));
                highlights.push_back(QRect(top, t + 1, length, 1));
            }
        }
        if (int(j % kTicksPerBatch) == kTicksPerBatch - 1 || j + 1 == ticks.size())
            paintBatch();
        if (tick.labelled) {
            const QString label = QString::number(std::lround(std::nearbyint(std::abs(tick.value))));
            const bool dim = tick.value < 0;
            if (horizontal)
                drawLabel(painter, label, QPointF(t + 3, b - kRuleThickness + 1), dim);
            else
                drawLabel(painter, label, QPointF(b - kRuleThickness + 5, t + 1), dim);
        }
    }
    if (!marks.isEmpty())
        paintBatch();
    painter.restore();
    drawHighlight(painter);
}

void AlignmentRulerView::highlightRect(const QRectF& menuRect)
{
    QRect highlight;
    if (!menuRect.isEmpty()) {
        const bool horizontal = m_orientation == Horizontal;
        const double a = rulerFromClient(horizontal ? menuRect.left() : menuRect.top());
        const double z = rulerFromClient(horizontal ? menuRect.right() : menuRect.bottom());
        const int low = int(std::floor(std::min(a, z)));
        const int high = int(std::ceil(std::max(a, z)));
        highlight = horizontal ? QRect(low, 0, std::max(1, high - low), height())
                               : QRect(0, low, width(), std::max(1, high - low));
    }
    if (highlight == m_highlightRect)
        return;
    ++m_highlightRedraws;
    if (!m_highlightRect.isNull())
        update(m_highlightRect.adjusted(-1, -1, 1, 1));
    m_highlightRect = highlight;
    if (!m_highlightRect.isNull())
        update(m_highlightRect.adjusted(-1, -1, 1, 1));
}

void AlignmentRulerView::drawHighlight(QPainter& painter)
{
    if (m_highlightRect.isNull())
        return;
    const QRectF h = QRectF(m_highlightRect).translated(0.5, 0.5);
    std::vector<QLineF> lines;
    const bool two = h.width() > 1 && h.height() > 1;
    if (m_orientation == Horizontal) {
        lines.emplace_back(h.x(), h.y(), h.x(), h.y() + h.height());
        if (two && m_highlightRect.width() > 1)
            lines.emplace_back(h.x() + h.width() - 1, h.y(), h.x() + h.width() - 1, h.y() + h.height());
    } else {
        lines.emplace_back(h.x(), h.y(), h.x() + h.width(), h.y());
        if (two && m_highlightRect.height() > 1)
            lines.emplace_back(h.x(), h.y() + h.height() - 1, h.x() + h.width(), h.y() + h.height() - 1);
    }
    painter.save();
    QPen solid(QColor::fromRgbF(0.94f, 0.94f, 0.94f), 1);
    painter.setPen(solid);
    for (const QLineF& line : lines)
        painter.drawLine(line);
    QPen dashed(QColor(0, 0, 255), 1);
    dashed.setDashPattern({1, 1});
    dashed.setDashOffset(0);
    painter.setPen(dashed);
    for (const QLineF& line : lines)
        painter.drawLine(line);
    painter.restore();
}

void AlignmentRulerView::drawMarkers(QPainter& painter)
{
    for (const auto& marker : m_markers) {
        const QRectF at = marker->imageRectInRuler();
        if (marker->image().isNull()) {
            painter.fillRect(at, marker->isSelected() ? QColor(40, 40, 40) : QColor(90, 90, 90));
            continue;
        }
        painter.drawPixmap(at.topLeft(), marker->image());
    }
}

// ---- Markers ----------------------------------------------------------------------------------------

void AlignmentRulerView::setMarkers(std::vector<std::unique_ptr<QAVRulerMarker>> markers)
{
    // Markers that want to be drawn first go to the front (under the others).
    std::stable_partition(markers.begin(), markers.end(), [](const auto& m) { return m && m->wantsToDrawFirst(); });
    markers.erase(std::remove(markers.begin(), markers.end(), nullptr), markers.end());
    if (m_draggingMarker || m_markerToMutate)
        return; // a marker is being worked on: its list stays until then
    m_markers = std::move(markers);
    update();
}

void AlignmentRulerView::addMarker(std::unique_ptr<QAVRulerMarker> marker)
{
    if (!marker)
        return;
    if (marker->wantsToDrawFirst())
        m_markers.insert(m_markers.begin(), std::move(marker));
    else
        m_markers.push_back(std::move(marker));
    update();
}

std::unique_ptr<QAVRulerMarker> AlignmentRulerView::removeMarker(QAVRulerMarker* marker)
{
    const auto it = std::find_if(m_markers.begin(), m_markers.end(), [&](const auto& m) { return m.get() == marker; });
    if (it == m_markers.end())
        return nullptr;
    std::unique_ptr<QAVRulerMarker> removed = std::move(*it);
    m_markers.erase(it);
    update();
    return removed;
}

QAVRulerMarker* AlignmentRulerView::markerHitTest(const QPointF& point) const
{
    if (!rect().contains(point.toPoint()))
        return nullptr;
    for (auto it = m_markers.rbegin(); it != m_markers.rend(); ++it)
        if ((*it)->imageRectInRuler().contains(point))
            return it->get();
    return nullptr;
}

bool AlignmentRulerView::replaceTabMarker(QAVRulerMarker* marker, int kind)
{
    if (!marker)
        return false;
    std::unique_ptr<QAVRulerMarker> replacement = QAVRulerMarker::tabMarkerOfType(kind, this, marker->markerLocation());
    if (!replacement)
        return false;
    const QRect old = marker->imageRectInRuler().adjusted(-1, -1, 1, 1).toAlignedRect();
    const std::unique_ptr<QAVRulerMarker> removed = removeMarker(marker);
    if (!removed)
        return false;
    addMarker(std::move(replacement));
    update(old);
    if (m_markerToMutate == marker)
        m_markerToMutate = nullptr;
    if (m_markerClient)
        m_markerClient->rulerMarkersChanged(this);
    return true;
}

std::unique_ptr<QMenu> AlignmentRulerView::makeTabMenu(QAVRulerMarker* marker)
{
    auto menu = std::make_unique<QMenu>();
    QFont font = menu->font();
    font.setPointSize(11);
    menu->setFont(font);
    // The program's own texts.
    const Platform::Bundle& program = Platform::Bundle::named(QStringLiteral("Vantaro"));
    struct Item {
        QString title;
        int tag;
        const char* image;
    };
    // The kind checked is the marker's own.
    const int current = marker ? marker->tabType() : -1;
    const Item items[] = {{program.localizedString(QStringLiteral("Left Tab"), QLatin1String("")), 0, "RulerTabLeft"},
                          {program.localizedString(QStringLiteral("Center Tab"), QLatin1String("")), 2, "RulerTabCenter"},
                          {program.localizedString(QStringLiteral("Right Tab"), QLatin1String("")), 1, "RulerTabRight"},
                          {program.localizedString(QStringLiteral("Decimal Tab"), QLatin1String("")), 3, "RulerTabDecimal"}};
    for (const Item& item : items) {
        QAction* action = menu->addAction(QIcon(imageNamed(QString::fromLatin1(item.image))), item.title);
        action->setCheckable(true);
        action->setChecked(item.tag == current);
        action->setData(item.tag);
        QObject::connect(action, &QAction::triggered, this, [this, tag = item.tag] {
            if (m_markerToMutate)
                replaceTabMarker(m_markerToMutate, tag);
            m_markerToMutate = nullptr;
        });
    }
    return menu;
}

void AlignmentRulerView::runTabMenu(QAVRulerMarker* marker, const QPoint& globalPos)
{
    if (!marker || !marker->isTabStop())
        return;
    m_markerToMutate = marker;
    marker->select(true);
    const std::unique_ptr<QMenu> menu = makeTabMenu(marker);
    const QRectF at = marker->imageRectInRuler().translated(0, -3);
    menu->exec(globalPos.isNull() ? mapToGlobal(at.bottomLeft().toPoint()) : globalPos);
    // The menu's action may have replaced the marker.
    if (m_markerToMutate) {
        m_markerToMutate->select(false);
        m_markerToMutate = nullptr;
    }
}

// ---- The mouse --------------------------------------------------------------------------------------

void AlignmentRulerView::updateCursorAt(const QPoint& point)
{
    if (m_orientation == Horizontal && point.x() < kRuleThickness)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(KestraneTheme::cursor(m_orientation == Horizontal ? 18 : 19));
}

void AlignmentRulerView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    QAVRulerMarker* marker = markerHitTest(event->position());
    const bool menuClick = event->button() == Qt::RightButton || (event->modifiers() & Qt::ControlModifier);
    if (marker && marker->isTabStop() && menuClick) {
        runTabMenu(marker, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (marker) {
        markerTrackStart(marker, event);
        return;
    }
    // A press beside the markers pulls a new guide out of the ruler.
    if (VEZIMenuEditorView* client = clientView())
        if (VEZIMenuGuideTracker* tracker = client->guideTracker())
            tracker->rulerMousePress(this, event);
}

void AlignmentRulerView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_draggingMarker) {
        m_lastDragPoint = event->position();
        markerTrackMove(event->position(), false);
        return;
    }
    if (VEZIMenuEditorView* client = clientView())
        if (VEZIMenuGuideTracker* tracker = client->guideTracker(); tracker && tracker->isDragging()) {
            tracker->mouseDragged(clientPointFromRulerPoint(event->position()), event->globalPosition());
            return;
        }
    updateCursorAt(event->position().toPoint());
}

void AlignmentRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (m_draggingMarker) {
        markerTrackEnd(event->position());
        return;
    }
    if (VEZIMenuEditorView* client = clientView())
        if (VEZIMenuGuideTracker* tracker = client->guideTracker(); tracker && tracker->isDragging())
            tracker->mouseReleased(clientPointFromRulerPoint(event->position()), event->globalPosition());
}

void AlignmentRulerView::markerTrackStart(QAVRulerMarker* marker, QMouseEvent* event)
{
    marker->select(true);
    m_markerDidDrag = false;
    m_lastDragOrigin = marker->originPointInRuler();
    m_draggingMarker = marker;
    m_markerOnRuler = true;
    m_lastDragPoint = event->position();
    // Moving keeps the grip: the marker's origin stays where it was relative to the pointer.
    m_grabOffset = m_lastDragOrigin - event->position();
    setCursor(markerDragCursor());
}

QCursor AlignmentRulerView::markerDragCursor()
{
    // The pointer hides while the marker follows it (a transparent 16 × 16 cursor).
    QPixmap invisible(16, 16);
    invisible.fill(Qt::transparent);
    return QCursor(invisible, 8, 8);
}

void AlignmentRulerView::markerTrackMove(const QPointF& point, bool periodic)
{
    QAVRulerMarker* marker = m_draggingMarker;
    if (!marker)
        return;
    const bool horizontal = m_orientation == Horizontal;
    if (!periodic)
        m_markerDidDrag = true;
    const bool inside = rect().contains(point.toPoint());
    if (inside && m_autoscrollTimer) {
        killTimer(m_autoscrollTimer);
        m_autoscrollTimer = 0;
        setCursor(markerDragCursor());
    } else if (!inside && !m_autoscrollTimer) {
        // Outside the ruler the pointer shows again while the canvas scrolls.
        m_autoscrollTimer = startTimer(100);
        setCursor(Qt::ArrowCursor);
    }
    if (!marker->isMovable() && !marker->isRemovable())
        return;
    update(marker->imageRectInRuler().adjusted(-1, -1, 1, 1).toAlignedRect());
    QPointF p = point + m_grabOffset;
    const bool off = marker->isRemovable() && !inside &&
                     (horizontal ? (point.y() < 0 || point.y() >= height()) : (point.x() < 0 || point.x() >= width()));
    if (off) {
        m_markerOnRuler = false;
    } else {
        m_markerOnRuler = true;
        double along = horizontal ? p.x() : p.y();
        if (!marker->isMovable())
            along = rulerFromClient(marker->markerLocation());
        // Kept over the canvas and within the ruler.
        along = std::max(along, double(tickAreaStart()));
        along = std::min(along, double(horizontal ? width() : height()));
        if (VEZIMenuEditorView* client = clientView()) {
            const QSizeF menu = client->_viewSize();
            along = std::max(along, rulerFromClient(0));
            along = std::min(along, rulerFromClient(horizontal ? menu.width() : menu.height()));
        }
        p = horizontal ? QPointF(along, baselineLocation()) : QPointF(baselineLocation(), along);
    }
    m_lastDragOrigin = p;
    update(marker->imageRectInRuler().adjusted(-1, -1, 1, 1).toAlignedRect());
}

void AlignmentRulerView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_autoscrollTimer)
        return QWidget::timerEvent(event);
    // Held outside the ruler: the canvas scrolls towards the pointer every 0.1 s.
    QAbstractScrollArea* scroller = nullptr;
    for (QWidget* w = parentWidget(); w && !scroller; w = w->parentWidget())
        scroller = qobject_cast<QAbstractScrollArea*>(w);
    if (scroller) {
        QScrollBar* bar = m_orientation == Horizontal ? scroller->horizontalScrollBar() : scroller->verticalScrollBar();
        const double along = m_orientation == Horizontal ? m_lastDragPoint.x() : m_lastDragPoint.y();
        const int extent = m_orientation == Horizontal ? width() : height();
        if (along < 0)
            bar->setValue(bar->value() - bar->singleStep());
        else if (along > extent)
            bar->setValue(bar->value() + bar->singleStep());
    }
    markerTrackMove(m_lastDragPoint, true);
}

void AlignmentRulerView::markerTrackEnd(const QPointF& point)
{
    QAVRulerMarker* marker = m_draggingMarker;
    if (m_autoscrollTimer) {
        killTimer(m_autoscrollTimer);
        m_autoscrollTimer = 0;
    }
    if (!marker)
        return;
    markerTrackMove(point, !m_markerDidDrag);
    const bool dragged = m_markerDidDrag;
    const bool onRuler = m_markerOnRuler;
    const double along = m_orientation == Horizontal ? m_lastDragOrigin.x() : m_lastDragOrigin.y();
    m_draggingMarker = nullptr;
    updateCursorAt(point.toPoint());
    update();
    if (!dragged) {
        // A click: a tab stop turns into the next kind; an indent stays as it is.
        marker->select(false);
        if (marker->isTabStop())
            replaceTabMarker(marker, marker->nextMarker());
        return;
    }
    marker->select(false);
    if (onRuler) {
        if (marker->isMovable()) {
            marker->setMarkerLocation(clientFromRuler(along));
            if (m_markerClient)
                m_markerClient->rulerMarkersChanged(this);
        }
        return;
    }
    if (marker->isRemovable()) {
        const std::unique_ptr<QAVRulerMarker> removed = removeMarker(marker);
        if (m_markerClient)
            m_markerClient->rulerMarkersChanged(this);
    }
}
