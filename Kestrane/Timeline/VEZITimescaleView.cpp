#include "Timeline/VEZITimescaleView.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Timeline/QAVXHIMetricsHelper.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/VEZIProjectItem.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

namespace {

QString timescaleText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("Timeline"));
}

// The marker image: a small flag in the colour of its theme value, darker while dragged or selected.
QImage timescaleMarkerImage(int32_t themeState, uint32_t value)
{
    static const QColor colours[] = {QColor(120, 120, 120), QColor(230, 190, 40), QColor(90, 170, 230),
                                     QColor(200, 110, 220), QColor(120, 120, 120), QColor(230, 120, 60)};
    QColor colour = colours[value < 6 ? value : 0];
    if (themeState == 2)
        colour = colour.darker(140);
    QImage image(11, 13, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(0.5, 0.5);
    path.lineTo(10.5, 0.5);
    path.lineTo(10.5, 8);
    path.lineTo(5.5, 12.5);
    path.lineTo(0.5, 8);
    path.closeSubpath();
    p.fillPath(path, colour);
    p.setPen(QColor(40, 40, 40));
    p.drawPath(path);
    return image;
}

QImage timescalePlayCursorImage(int32_t, uint32_t)
{
    QImage image(13, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(0.5, 0.5);
    path.lineTo(12.5, 0.5);
    path.lineTo(6.5, 9.5);
    path.closeSubpath();
    p.fillPath(path, QAVXHIMetricsHelper::colorForMarkerType(4));
    p.setPen(QColor(90, 0, 0));
    p.drawPath(path);
    return image;
}

constexpr int32_t kTimescaleDiskPropertyChanged = 4;

} // namespace

VEZITimescaleView::VEZITimescaleView(QWidget* parent) : QWidget(parent)
{
    // The ruler's log detail from $QuenvelLogLevel, a decimal number (1 without one).
    bool ok = false;
    const int level = qEnvironmentVariable("QuenvelLogLevel").toInt(&ok, 10);
    TSSetLogDetailLevelForAspect(QStringLiteral("TimeScaleView"), ok ? level : 1);
    setFixedHeight(int(kRulerHeight));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QImage cursorImage = timescalePlayCursorImage(0, 0);
    m_PlayCursor = std::make_unique<QAVTimelineMarker>(
        this, 0, QAVThemeImageSource{timescalePlayCursorImage, false},
        QPointF(std::floor(cursorImage.width() * 0.5), kReservedMarkerThickness));
    m_PlayCursor->setMovable(true);
    m_PlayCursor->setRemovable(false);
    m_unit = VEZITimeBaseHelper::rulerUnitNamed(QStringLiteral("Timecode 2997"));
    setPlayHeadVisible(true);
    m_autoscrollTimer.setInterval(kAutoscrollMilliseconds);
    QObject::connect(&m_autoscrollTimer, &QTimer::timeout, this, [this] { autoscrollStep(); });
}

VEZITimescaleView::~VEZITimescaleView() = default;

void VEZITimescaleView::initWithTrackOwnerID(DVDOID track, VEZIProject* project)
{
    if (track == m_OwnerTrackOID && project == m_Project)
        return;
    m_markers.clear();
    _selectedMarkers.clear();
    m_diskObservers.clear();
    m_OwnerTrackOID = track;
    m_Project = project;
    _selectedMarkerOID = 0;
    if (m_Project) {
        const DVDOID disk = DVDDiskInterface(*m_Project).getDiskID();
        if (isValidOID(disk))
            MethodsFromInterfaceLayer(*m_Project)
                .addDVDObserver(
                    m_diskObservers,
                    [this](const Platform::Notification& note) {
                        if (!m_Project)
                            return;
                        const auto property =
                            std::dynamic_pointer_cast<DVDProperty>(DVDMessageHelper::getPropertyInNotification(note));
                        const QString name = property ? property->getPersistenceNameNS() : QString();
                        if (name != QLatin1String("LayerType") && name != QLatin1String("DualLayerBreak"))
                            return;
                        const DVDOID breakMarker = DVDDiskInterface(*m_Project).getDiskDualLayerBreakMarker();
                        if (QAVTimelineMarker* marker = markerForOID(breakMarker)) {
                            marker->setValue(QAVXHIMetricsHelper::themeValueFromMarkerOID(breakMarker, m_Project));
                            redisplayMarker(marker);
                        }
                    },
                    kTimescaleDiskPropertyChanged, disk);
    }
    updateOriginOffset();
    update();
}

void VEZITimescaleView::setClientView(VEZIVideoStreamView* client)
{
    m_client = client;
    update();
}

VEZIVideoStreamView* VEZITimescaleView::clientView() const
{
    return static_cast<VEZIVideoStreamView*>(m_client.data());
}

bool VEZITimescaleView::isEnabled() const
{
    return m_Project && isValidOID(m_OwnerTrackOID) && MethodsFromInterfaceLayer(*m_Project).getObjectPtr(m_OwnerTrackOID);
}

// ---- Scale ----

void VEZITimescaleView::setMeasurementUnits(const QString& unitName)
{
    if (unitName == m_unit.name)
        return;
    m_unit = VEZITimeBaseHelper::rulerUnitNamed(unitName);
    update();
}

void VEZITimescaleView::setConversionFactor(float factor)
{
    if (factor == _conversionFactor)
        return;
    _conversionFactor = factor;
    invalidateMarkers();
}

double VEZITimescaleView::labelStep() const
{
    const double factor = _conversionFactor > 0 ? _conversionFactor : m_unit.pointsPerUnit;
    const std::vector<double> steps = VEZITimeBaseHelper::rulerSteps(m_unit);
    for (double step : steps)
        if (step * factor >= m_unit.minimumLabelSpacing)
            return step;
    return steps.back();
}

double VEZITimescaleView::hashStep() const
{
    const double factor = _conversionFactor > 0 ? _conversionFactor : m_unit.pointsPerUnit;
    const double label = labelStep();
    for (double step : VEZITimeBaseHelper::rulerSteps(m_unit)) {
        if (step > label)
            break;
        const double ratio = label / step;
        if (step * factor >= m_unit.minimumHashSpacing && std::abs(ratio - std::round(ratio)) < 1e-6)
            return step;
    }
    return label;
}

void VEZITimescaleView::setOriginOffset(float offset)
{
    if (offset == m_originOffset)
        return;
    m_originOffset = offset;
    update();
}

void VEZITimescaleView::setTimescaleType(int32_t type)
{
    if (!isEnabled() || type == timescaleType())
        return;
    DVDTrackInterface(*m_Project).setTrackTimescaleType(m_OwnerTrackOID, type);
    updateOriginOffset();
}

int32_t VEZITimescaleView::timescaleType() const
{
    return isEnabled() ? DVDTrackInterface(*m_Project).getTrackTimescaleType(m_OwnerTrackOID) : 0;
}

void VEZITimescaleView::updateOriginOffset()
{
    VEZIVideoStreamView* client = clientView();
    setOriginOffset(timescaleType() == 1 && client ? -client->pixelOffsetFromDVDTapeTime() : 0);
}

// ---- Markers ----

std::unique_ptr<QAVTimelineMarker> VEZITimescaleView::createMarkerAt(float location, DVDOID oid)
{
    const QImage image = timescaleMarkerImage(0, 0);
    auto marker = std::make_unique<QAVTimelineMarker>(this, location, QAVThemeImageSource{timescaleMarkerImage, true},
                                                      QPointF(image.width() * 0.5, 1));
    marker->setMovable(true);
    marker->setRemovable(false);
    marker->setCursor(QCursor(Qt::SizeHorCursor));
    if (isValidOID(oid)) {
        marker->setValue(QAVXHIMetricsHelper::themeValueFromMarkerOID(oid, m_Project));
        marker->setRepresentedObject(QVariant::fromValue<qulonglong>(oid));
    } else {
        marker->setValue(2);
    }
    return marker;
}

QAVTimelineMarker* VEZITimescaleView::addRulerMarkerAt(float location, DVDOID oid)
{
    if (!isValidOID(oid))
        return nullptr;
    m_markers.push_back(createMarkerAt(location, oid));
    update();
    return m_markers.back().get();
}

QAVTimelineMarker* VEZITimescaleView::markerForOID(DVDOID oid) const
{
    if (!isValidOID(oid))
        return nullptr;
    if (m_Project) {
        // The model's index is a good first guess: look at the three markers around it first.
        const int32_t index = DVDTrackInterface(*m_Project).getTrackMarkerIndex(m_OwnerTrackOID, oid);
        const size_t from = index > 0 ? size_t(index - 1) : 0;
        for (size_t i = from; index >= 0 && i < m_markers.size() && i < from + 3; ++i)
            if (itemOIDForMarker(m_markers[i].get()) == oid)
                return m_markers[i].get();
    }
    for (const auto& marker : m_markers)
        if (itemOIDForMarker(marker.get()) == oid)
            return marker.get();
    return nullptr;
}

QAVTimelineMarker* VEZITimescaleView::markerForLocation(float location) const
{
    for (const auto& marker : m_markers)
        if (marker->markerLocation() == location)
            return marker.get();
    return nullptr;
}

DVDOID VEZITimescaleView::itemOIDForMarker(const QAVTimelineMarker* marker) const
{
    return marker ? DVDOID(marker->representedObject().toULongLong()) : 0;
}

void VEZITimescaleView::removeMarker(QAVTimelineMarker* marker)
{
    if (!marker)
        return;
    _selectedMarkers.erase(marker);
    if (m_DraggingMarker == marker)
        m_DraggingMarker = nullptr;
    if (m_tracked == marker)
        m_tracked = nullptr;
    std::erase_if(m_markers, [marker](const auto& m) { return m.get() == marker; });
    update();
}

void VEZITimescaleView::invalidateMarkers()
{
    if (m_tracking != Tracking::None)
        return; // a zoom during a drag rebuilds at the next draw after it
    _selectedMarkers.clear();
    m_markers.clear();
    update();
}

void VEZITimescaleView::updateMarkers()
{
    VEZIVideoStreamView* client = clientView();
    if (!isEnabled() || !client)
        return;
    DVDTrackInterface tracks(*m_Project);
    const uint32_t count = tracks.getNumTrackMarkers(m_OwnerTrackOID);
    if (count == m_markers.size())
        return;
    DVDMarkerInterface markers(*m_Project);
    const int32_t first = std::max(0, tracks.getTrackMarkerIndexAtTime(m_OwnerTrackOID, 0, 0));
    for (uint32_t i = uint32_t(first); i < count; ++i) {
        const DVDOID oid = tracks.getTrackMarkerID(m_OwnerTrackOID, i);
        const float x = float(client->convertDVDTimeToPixel(markers.getMarkerPos(oid)));
        if (QAVTimelineMarker* existing = markerForOID(oid)) {
            if (existing->markerLocation() != x)
                existing->setMarkerLocation(x);
        } else {
            addRulerMarkerAt(x, oid);
        }
    }
    if (QAVTimelineMarker* selected = markerForOID(_selectedMarkerOID))
        selectMarker(selected, false, false);
}

void VEZITimescaleView::selectMarker(QAVTimelineMarker* marker, bool extendSelection, bool broadcast)
{
    if (!marker || marker == m_PlayCursor.get())
        return;
    if (!extendSelection) {
        for (QAVTimelineMarker* m : _selectedMarkers)
            m->setSelected(false);
        _selectedMarkers.clear();
    }
    _selectedMarkers.insert(marker);
    marker->setSelected(true);
    _selectedMarkerOID = itemOIDForMarker(marker);
    if (broadcast && m_Project && isValidOID(_selectedMarkerOID))
        VEZIProjectItem::postProjectSelectionDidChange(_selectedMarkerOID, *m_Project);
    update();
}

void VEZITimescaleView::redisplayMarker(QAVTimelineMarker* marker)
{
    if (marker)
        update();
}

// ---- Geometry ----

QRectF VEZITimescaleView::markerAreaRect() const
{
    return QRectF(0, 0, width(), kReservedMarkerThickness);
}

QRectF VEZITimescaleView::timescaleAreaRect() const
{
    return QRectF(0, kReservedMarkerThickness, width(), height() - kReservedMarkerThickness);
}

float VEZITimescaleView::rulerXForClientX(float x) const
{
    QWidget* client = m_client.data();
    if (!client || client->window() != window())
        return x;
    return x + float(client->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x());
}

float VEZITimescaleView::clientXForRulerX(float x) const
{
    return x - (rulerXForClientX(0));
}

QRectF VEZITimescaleView::markerDurationRectForOID(DVDOID marker) const
{
    VEZIVideoStreamView* client = clientView();
    if (!isEnabled() || !client)
        return QRectF();
    DVDTrackInterface tracks(*m_Project);
    const int32_t index = tracks.getTrackMarkerIndex(m_OwnerTrackOID, marker);
    if (index < 0)
        return QRectF();
    const uint64_t start = DVDMarkerInterface(*m_Project).getMarkerPos(marker);
    const uint32_t count = tracks.getNumTrackMarkers(m_OwnerTrackOID);
    QRectF span;
    if (uint32_t(index) + 1 >= count) {
        // The last marker's span runs to the end of the ruler.
        const float x = float(client->convertDVDTimeToPixel(start));
        span = QRectF(x, 0, std::max<double>(clientXForRulerX(float(width())) - x, 1.0), 0);
    } else {
        span = client->convertDVDRangeToRect({start, tracks.getTrackMarkerLength(m_OwnerTrackOID, uint32_t(index))});
    }
    if (span.width() <= 0)
        span.setWidth(1.0);
    return QRectF(rulerXForClientX(float(span.x())), 0, span.width(), kReservedMarkerThickness);
}

QRectF VEZITimescaleView::markerLabelRectFromDurationRect(const QRectF& span) const
{
    const double inset = m_markers.empty() ? 2 : m_markers.back()->imageOrigin().x() + 2;
    QRectF label(span.x(), span.y() + 1, span.width(), span.height() + 1);
    return label.adjusted(inset, 0, -inset, 0);
}

QRectF VEZITimescaleView::markerNameRectForLocation(DVDOID marker) const
{
    const QRectF span = markerDurationRectForOID(marker);
    return span.isNull() ? QRectF() : markerLabelRectFromDurationRect(span);
}

// ---- Play cursor ----

void VEZITimescaleView::setPlayHeadVisible(bool visible)
{
    if (visible == _displayPlayCursor)
        return;
    _displayPlayCursor = visible;
    if (visible && clientView())
        m_PlayCursor->setMarkerLocation(clientView()->playCursorLocation());
    update();
}

void VEZITimescaleView::movePlayCursorFromOldPosition(float oldX, float newX)
{
    if (newX == -1 || newX == m_PlayCursor->markerLocation())
        return;
    m_PlayCursor->setMarkerLocation(newX);
    update();
    moveRulerlineFromLocation(oldX, newX);
}

void VEZITimescaleView::moveRulerlineFromLocation(float from, float to)
{
    if (m_DraggingMarker == m_PlayCursor.get())
        postPlayCursorChangedNotification(to, from);
}

void VEZITimescaleView::postPlayCursorChangedNotification(float newLocation, float oldLocation)
{
    if (newLocation == oldLocation)
        return;
    Platform::NotificationCenter::defaultCenter().postNotification(
        VEZIPlayCursorLocationChangedNotification, this,
        {{kDVDPlayCursorLocationKey, newLocation}, {kDVDOldPlayCursorLocationKey, oldLocation}});
}

void VEZITimescaleView::setSelectionRect(const QRectF& rect)
{
    QRectF r = rect;
    if (!r.isEmpty()) {
        r.setY(timescaleAreaRect().y());
        r.setHeight(timescaleAreaRect().height());
    }
    if (r == m_CurSelectionRectangle)
        return;
    m_CurSelectionRectangle = r;
    update();
}

// ---- Drawing ----

QString VEZITimescaleView::labelForUnits(double units) const
{
    VEZIVideoStreamView* client = clientView();
    return client ? client->rulerObjectValueForHashLocation(units) : QString::number(units);
}

void VEZITimescaleView::drawScale(QPainter& painter, const QRectF& dirty)
{
    VEZIVideoStreamView* client = clientView();
    const QRectF area = timescaleAreaRect();
    painter.setPen(QColor(90, 90, 90));
    painter.drawLine(QPointF(dirty.left(), area.bottom()), QPointF(dirty.right(), area.bottom()));
    const double factor = _conversionFactor > 0 ? _conversionFactor : m_unit.pointsPerUnit;
    if (!client || factor <= 0)
        return;
    const double label = labelStep(), hash = hashStep();
    const double origin = rulerXForClientX(0) + m_originOffset;
    // Hash marks by count, so that labels fall on exact multiples however far the ruler reaches.
    const int64_t perLabel = std::max<int64_t>(1, std::llround(label / hash));
    const int64_t first = std::max<int64_t>(0, int64_t(std::floor((dirty.left() - 60 - origin) / factor / hash)));
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    for (int64_t n = first; origin + double(n) * hash * factor <= dirty.right() + 1; ++n) {
        const double u = double(n) * hash;
        const double x = std::round(origin + u * factor) + 0.5;
        const bool isLabel = n % perLabel == 0;
        const bool isHalf = perLabel % 2 == 0 && n % (perLabel / 2) == 0;
        const double length = isLabel ? area.height() - 2 : isHalf ? 8 : 4;
        painter.drawLine(QPointF(x, area.bottom() - length), QPointF(x, area.bottom()));
        if (isLabel)
            painter.drawText(QPointF(x + 3, area.top() + 10), labelForUnits(u));
    }
}

void VEZITimescaleView::drawMarkers(QPainter& painter, const QRectF& dirty)
{
    if (!isEnabled())
        return;
    updateMarkers();
    DVDMarkerInterface markerInfo(*m_Project);
    const float offset = rulerXForClientX(0);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    for (const auto& marker : m_markers) {
        if (marker.get() == m_DraggingMarker)
            continue;
        const DVDOID oid = itemOIDForMarker(marker.get());
        const QRectF span = isValidOID(oid) ? markerDurationRectForOID(oid) : QRectF();
        if (span.isNull())
            continue;
        auto* markerObject = dynamic_cast<DVDMarker*>(MethodsFromInterfaceLayer(*m_Project).getDataObject(oid));
        const QColor colour = QAVXHIMetricsHelper::colorForMarkerType(QAVXHIMetricsHelper::markerTypeFromMarker(markerObject));
        painter.fillRect(QRectF(span.x(), 0, 1, height()), colour);
        QColor band = colour;
        band.setAlphaF(0.25f);
        painter.fillRect(QRectF(span.x() + 1, 0, span.width() - 1, kReservedMarkerThickness), band);
        painter.save();
        painter.translate(offset, 0);
        marker->drawRect(painter, dirty.translated(-offset, 0));
        painter.restore();
        const QRectF label = markerLabelRectFromDurationRect(span) & dirty;
        if (!label.isEmpty()) {
            painter.save();
            painter.setClipRect(label);
            painter.setPen(Qt::black);
            painter.drawText(markerLabelRectFromDurationRect(span).translated(4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             markerInfo.getMarkerName(oid));
            painter.restore();
        }
    }
    // The marker being dragged (or added) follows the mouse over the others.
    if (QAVTimelineMarker* dragged = m_DraggingMarker ? m_DraggingMarker : m_adding.get();
        dragged && dragged != m_PlayCursor.get()) {
        painter.save();
        painter.translate(offset, 0);
        painter.fillRect(QRectF(dragged->markerLocation(), 0, 1, height()), QAVXHIMetricsHelper::colorForMarkerType(1));
        dragged->drawRect(painter, dirty.translated(-offset, 0));
        painter.restore();
    }
}

void VEZITimescaleView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF dirty = event->rect();
    painter.fillRect(dirty, QColor(222, 222, 222));
    painter.fillRect(markerAreaRect() & dirty, QColor(200, 200, 200));
    drawScale(painter, dirty);
    drawMarkers(painter, dirty);
    if (_displayPlayCursor) {
        VEZIVideoStreamView* client = clientView();
        if (client && m_DraggingMarker != m_PlayCursor.get())
            m_PlayCursor->setMarkerLocation(client->playCursorLocation());
        const float x = std::round(rulerXForClientX(m_PlayCursor->markerLocation()));
        painter.fillRect(QRectF(x, m_PlayCursor->imageOrigin().y(), 1, height()), QAVXHIMetricsHelper::colorForMarkerType(4));
        painter.drawImage(QPointF(x - m_PlayCursor->imageOrigin().x(), m_PlayCursor->imageOrigin().y()),
                          m_PlayCursor->image());
    }
    if (!m_CurSelectionRectangle.isEmpty() && m_CurSelectionRectangle.intersects(dirty)) {
        painter.fillRect(m_CurSelectionRectangle, QColor(0, 0, 0, 31));
        painter.setPen(QColor::fromRgbF(0.8667f, 0.8667f, 0.8667f));
        painter.drawRect(m_CurSelectionRectangle.adjusted(0, 0, -1, -1));
    }
}

// ---- Mouse ----

QAVTimelineMarker* VEZITimescaleView::markerHitTest(QPointF point) const
{
    if (!markerAreaRect().contains(point))
        return nullptr;
    const QPointF clientPoint(clientXForRulerX(float(point.x())), point.y());
    for (const auto& marker : m_markers)
        if (marker->isPointInside(clientPoint))
            return marker.get();
    return nullptr;
}

bool VEZITimescaleView::playCursorHitTest(QPointF point) const
{
    if (!_displayPlayCursor)
        return false;
    const QPointF clientPoint(clientXForRulerX(float(point.x())), point.y());
    return m_PlayCursor->imageRect().adjusted(-1, 0, 1, 0).contains(clientPoint);
}

void VEZITimescaleView::endLostTracking()
{
    if (m_tracking == Tracking::Zooming) {
        m_tracking = Tracking::None;
        m_autoscrollTimer.stop();
        setSelectionRect(QRectF());
    } else if (m_tracking != Tracking::None) {
        finishTracking();
    }
}

void VEZITimescaleView::mousePressEvent(QMouseEvent* event)
{
    // A press while the last one is still tracked: its release went to another window (one that
    // took the mouse in between), so that press ends here and this one is a click of its own.
    if (event->button() == Qt::LeftButton && m_tracking != Tracking::None)
        endLostTracking();
    VEZIVideoStreamView* client = clientView();
    if (event->button() != Qt::LeftButton || !isEnabled() || !client || m_tracking != Tracking::None) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF point = event->position();
    const float clientX = clientXForRulerX(float(point.x()));
    m_pressPoint = point;
    m_tracked = playCursorHitTest(point) ? m_PlayCursor.get() : markerHitTest(point);
    if (!m_tracked && markerAreaRect().contains(point)) {
        // A new marker: it follows the mouse until the release adds it to the model.
        if (!client->rulerShouldAddMarker(this, nullptr))
            return;
        m_adding = createMarkerAt(clientX, 0);
        m_DraggingMarker = m_adding.get();
        m_DraggingMarkerDVDTime = 0;
        m_grabOffset = 0;
        m_adding->setMarkerLocation(client->rulerWillAddMarker(this, m_adding.get(), clientX));
        m_tracking = Tracking::Adding;
        client->setRulerTracking(true);
        update();
        return;
    }
    if (!m_tracked) {
        if (event->modifiers() & Qt::AltModifier) {
            m_tracking = Tracking::Zooming;
            m_hasKeptPoint = false;
            return;
        }
        if (m_Delegate)
            m_Delegate->setPlayCursorToHere(this, point);
        else
            client->setPlayCursorDVDTime(client->convertPixelToDVDTime(clientX), true);
        m_tracked = m_PlayCursor.get();
    }
    if (!m_tracked->isMovable())
        return;
    if (m_tracked == m_PlayCursor.get()) {
        m_rememberedLocation = client->playCursorLocation();
        m_PlayCursor->setMarkerLocation(m_rememberedLocation);
        Platform::NotificationCenter::defaultCenter().postNotification(
            VEZIPlayCursorLocationChangedNotification, this,
            {{kDVDPlayCursorLocationKey, -1.0f}, {kDVDOldPlayCursorLocationKey, m_rememberedLocation}});
        m_PlayCursor->setSelected(true);
    } else {
        m_rememberedLocation = m_tracked->markerLocation();
        selectMarker(m_tracked, false, true);
    }
    m_grabOffset = clientX - m_tracked->markerLocation();
    client->setRulerTracking(true);
    m_tracking = Tracking::Pressed;
}

void VEZITimescaleView::startTracking()
{
    m_DraggingMarker = m_tracked;
    m_tracking = Tracking::Dragging;
    if (m_tracked == m_PlayCursor.get())
        Platform::NotificationCenter::defaultCenter().postNotification(
            VEZIBeginTrackScrubbingNotification, nullptr,
            {{kDVDScrubbingInitiatorKey, QVariant::fromValue<quintptr>(quintptr(clientView()))}});
    else
        m_tracked->setDragging(true);
}

void VEZITimescaleView::trackTo(float clientX)
{
    VEZIVideoStreamView* client = clientView();
    if (!client || !m_DraggingMarker)
        return;
    const float proposed = clientX - m_grabOffset;
    if (m_tracking == Tracking::Adding) {
        m_adding->setMarkerLocation(client->rulerWillAddMarker(this, m_adding.get(), proposed));
    } else if (m_DraggingMarker == m_PlayCursor.get()) {
        const float old = m_PlayCursor->markerLocation();
        const float x = client->rulerWillMoveMarker(this, m_PlayCursor.get(), proposed);
        m_PlayCursor->setMarkerLocation(x);
        moveRulerlineFromLocation(old, x);
    } else if (client->rulerShouldMoveMarker(this, m_DraggingMarker)) {
        m_DraggingMarker->setMarkerLocation(client->rulerWillMoveMarker(this, m_DraggingMarker, proposed));
    }
    update();
}

void VEZITimescaleView::finishTracking()
{
    VEZIVideoStreamView* client = clientView();
    const Tracking state = m_tracking;
    m_tracking = Tracking::None;
    if (!client)
        return;
    if (state == Tracking::Adding) {
        // The ruler adds the marker for the client; the client's model marker brings its own.
        std::unique_ptr<QAVTimelineMarker> added = std::move(m_adding);
        m_DraggingMarker = added.get();
        client->rulerDidAddMarker(this, added.get());
        m_DraggingMarker = nullptr;
        m_DraggingMarkerDVDTime = 0;
        invalidateMarkers();
        if (QAVTimelineMarker* created = markerForOID(DVDOID(added->representedObject().toULongLong()))) {
            selectMarker(created, false, true);
        } else {
            updateMarkers();
            if (QAVTimelineMarker* rebuilt = markerForOID(DVDOID(added->representedObject().toULongLong())))
                selectMarker(rebuilt, false, true);
        }
    } else if (state == Tracking::Dragging) {
        if (m_DraggingMarker == m_PlayCursor.get()) {
            Platform::NotificationCenter::defaultCenter().postNotification(
                VEZIEndTrackScrubbingNotification, nullptr,
                {{kDVDScrubbingInitiatorKey, QVariant::fromValue<quintptr>(quintptr(client))}});
            client->rulerDidMoveMarker(this, m_PlayCursor.get());
        } else if (m_DraggingMarker) {
            m_DraggingMarker->setDragging(false);
            client->rulerDidMoveMarker(this, m_DraggingMarker);
        }
    }
    if (m_tracked == m_PlayCursor.get()) {
        // The end of play-cursor tracking, posted also when the cursor did not move.
        Platform::NotificationCenter::defaultCenter().postNotification(
            VEZIPlayCursorLocationChangedNotification, this,
            {{kDVDPlayCursorLocationKey, client->playCursorLocation()}, {kDVDOldPlayCursorLocationKey, m_rememberedLocation}});
        m_PlayCursor->setSelected(false);
    }
    client->setRulerTracking(false);
    m_DraggingMarker = nullptr;
    m_tracked = nullptr;
    update();
}

void VEZITimescaleView::mouseMoveEvent(QMouseEvent* event)
{
    VEZIVideoStreamView* client = clientView();
    const QPointF point = event->position();
    const float clientX = clientXForRulerX(float(point.x()));
    if (m_tracking != Tracking::None && !(event->buttons() & Qt::LeftButton)) {
        endLostTracking(); // the button went up where the ruler did not see it
        return;
    }
    switch (m_tracking) {
    case Tracking::None:
        if (client && isEnabled())
            postCursorChanged(client->convertPixelToDVDTime(clientX));
        return;
    case Tracking::Pressed:
        if ((client && client->draggingMarkerOID() != 0) || std::abs(point.x() - m_pressPoint.x()) >= kDragThreshold)
            startTracking();
        else
            return;
        [[fallthrough]];
    case Tracking::Dragging:
    case Tracking::Adding:
        trackTo(clientX);
        return;
    case Tracking::Zooming:
        zoomDragTo(point);
        return;
    }
}

void VEZITimescaleView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_tracking == Tracking::Zooming) {
        m_tracking = Tracking::None;
        m_autoscrollTimer.stop();
        const QRectF dragged = m_CurSelectionRectangle;
        setSelectionRect(QRectF());
        if (VEZIVideoStreamView* client = clientView(); client && dragged.width() > 0) {
            const float left = clientXForRulerX(float(dragged.left()));
            client->setVisibleRect(QRectF(left, 0, dragged.width(), client->height()));
        }
        return;
    }
    if (m_tracking != Tracking::None)
        finishTracking();
}

void VEZITimescaleView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click does nothing.
    event->accept();
}

void VEZITimescaleView::zoomDragTo(QPointF point)
{
    if (point.x() != m_pressPoint.x()) {
        const QRectF a(m_pressPoint, QSizeF(1, 1));
        const QRectF b(point, QSizeF(1, 1));
        setSelectionRect(a.united(b));
        repaint();
    }
    // Past the visible edge the row scrolls every 0.1 s while the mouse stays there.
    if (point.x() < 0 || point.x() > width()) {
        m_keptPoint = point;
        m_hasKeptPoint = true;
        if (!m_autoscrollTimer.isActive())
            m_autoscrollTimer.start();
    } else {
        m_hasKeptPoint = false;
        m_autoscrollTimer.stop();
    }
}

void VEZITimescaleView::autoscrollStep()
{
    VEZIVideoStreamView* client = clientView();
    if (m_tracking != Tracking::Zooming || !m_hasKeptPoint || !client) {
        m_autoscrollTimer.stop();
        return;
    }
    const float before = rulerXForClientX(0);
    client->autoscroll(QPointF(clientXForRulerX(float(m_keptPoint.x())), 0));
    // The press point stays on the same time: it moves with the content.
    m_pressPoint.rx() += rulerXForClientX(0) - before;
    setSelectionRect(QRectF(m_pressPoint, QSizeF(1, 1)).united(QRectF(m_keptPoint, QSizeF(1, 1))));
}

void VEZITimescaleView::postCursorChanged(uint64_t time)
{
    Platform::NotificationCenter::defaultCenter().postNotification(
        VEZICursorChangedNotification, this, {{kDVDCursorLocationChangedKey, QVariant::fromValue<qulonglong>(time)}});
}

void VEZITimescaleView::leaveEvent(QEvent* event)
{
    if (isEnabled())
        postCursorChanged(0);
    QWidget::leaveEvent(event);
}

void VEZITimescaleView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_Delegate)
        return;
    const QPointF point = event->pos();
    QMenu* menu = !markerAreaRect().contains(point) ? m_Delegate->menuForTimescaleView(this, event->pos())
                  : markerHitTest(point)            ? m_Delegate->menuForMarkerClickedInView(this, event->pos())
                                                    : m_Delegate->menuForMarkerView(this, event->pos());
    if (menu)
        menu->popup(event->globalPos());
}

QString VEZITimescaleView::toolTipForPoint(QPointF point) const
{
    if (!m_Project)
        return timescaleText("PlaycursorToolTip");
    if (playCursorHitTest(point))
        return timescaleText("PlaycursorToolTip");
    const QAVTimelineMarker* marker = markerHitTest(point);
    const DVDOID oid = itemOIDForMarker(marker);
    if (!isValidOID(oid) || !MethodsFromInterfaceLayer(*m_Project).getObjectPtr(oid))
        return QString();
    DVDMarkerInterface markers(*m_Project);
    DVDTrackInterface tracks(*m_Project);
    const DVDOID holder = tracks.getParentTrackOrSlideShowID(oid);
    const int32_t format = tracks.getTrackTimeCodeFormat(isValidOID(holder) ? holder : m_OwnerTrackOID);
    const QString timecode = DVDTimecode(format, markers.getMarkerPos(oid)).stringValue();
    QString kinds;
    if (markers.isMarkerChapter(oid))
        kinds = timescaleText("ChapterMarkerType");
    if (markers.isMarkerButtonHighlight(oid))
        kinds = QStringLiteral("%1%2").arg(kinds, timescaleText("ButtonHighlightMarkerType"));
    if (oid == DVDDiskInterface(*m_Project).getDiskDualLayerBreakMarker())
        kinds = QStringLiteral("%1%2").arg(kinds, timescaleText("DualLayerMarkerType"));
    return QStringLiteral("%1 @ %2%3").arg(markers.getMarkerName(oid), timecode, kinds);
}

bool VEZITimescaleView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipForPoint(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}
