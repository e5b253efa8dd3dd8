#include "Timeline/VEZIStreamView.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Timeline/VEZITimeBaseHelper.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/QAVAdditionsModel.h"

#include <QAbstractScrollArea>
#include <QMessageBox>
#include <QScrollBar>
#include <cmath>

uint64_t gCachedPlayCursor = 0;

namespace {

const QString kStreamViewAspect = QStringLiteral("VEZIStreamView");
constexpr double kTwoTo64 = 18446744073709551616.0;

// The grid flag and the log level are read once, when the first row is made.
struct ClassState {
    bool grid = false;
    ClassState()
    {
        grid = Platform::UserDefaults::standard().boolForKey(QStringLiteral("DisplayTimelineGrid"));
        TSSetLogDetailLevelFromDefault(kStreamViewAspect, QStringLiteral("VEZIStreamViewDebugLevel"));
    }
};
ClassState& classState()
{
    static ClassState state;
    return state;
}

// Loaded once; each row keeps a copy scaled to its height.
const QImage& placeholderOriginal()
{
    static const QImage image = [] {
        const QString path = Platform::Bundle::named(QStringLiteral("Kestrane"))
                                 .pathForResource(QStringLiteral("DefaultImage"), QStringLiteral("tiff"));
        return path.isEmpty() ? QImage() : QImage(path);
    }();
    return image;
}

void assertion(const char* function, int line, const char* text)
{
    _TSAssertionToLog(TSAssertionObject(), function, function, __FILE__, line, QString::fromLatin1(text));
}

} // namespace

VEZIStreamView::VEZIStreamView(QWidget* parent) : QWidget(parent)
{
    classState();
    _scrPerPixel = double(scrPerFrame()) / 30.0;
    m_PlaceHolderImage = placeholderOriginal();
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
}

VEZIStreamView::~VEZIStreamView()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    m_streamObservers.clear();
}

bool VEZIStreamView::displaysTimelineGrid()
{
    return classState().grid;
}

void VEZIStreamView::setDisplaysTimelineGrid(bool on)
{
    classState().grid = on;
}

QCursor VEZIStreamView::resizeLeftCursor()
{
    static const QCursor cursor = KestraneTheme::cursor(KestraneTheme::kResizeLeftCursor);
    return cursor;
}

QCursor VEZIStreamView::resizeRightCursor()
{
    static const QCursor cursor = KestraneTheme::cursor(KestraneTheme::kResizeRightCursor);
    return cursor;
}

// ---- Binding ----

void VEZIStreamView::initWithTrackOwnerID(DVDOID track, DVDOID stream)
{
    removeDVDObserversForProject(m_Project);
    m_OwnerTrackOID = track;
    m_StreamOID = stream;
    addDVDObserversForProject(m_Project);
    if (_scrPerPixel == 0)
        _scrPerPixel = double(scrPerFrame()) / 30.0;
    update();
}

void VEZIStreamView::setProject(VEZIProject* project)
{
    if (!project)
        initWithTrackOwnerID(0, 0);
    m_Project = project;
}

VEZITimelineEditorHost* VEZIStreamView::timelineEditor() const
{
    return m_host && m_host->timelineEditorOID() == m_OwnerTrackOID ? m_host : nullptr;
}

bool VEZIStreamView::isPlaying() const
{
    VEZITimelineEditorHost* editor = timelineEditor();
    return editor && editor->isPlaying();
}

bool VEZIStreamView::isEnabled() const
{
    return m_Project && isValidOID(m_OwnerTrackOID) && isValidOID(m_StreamOID);
}

bool VEZIStreamView::isEditable() const
{
    return isEnabled() && !DVDStreamInterface(*m_Project).isStreamLocked(m_StreamOID);
}

bool VEZIStreamView::isNTSC() const
{
    if (m_Project)
        return DVDDiskInterface(*m_Project).isNTSC();
    return VEZIUserPreferences().isNTSC();
}

uint64_t VEZIStreamView::scrPerFrame() const
{
    if (m_Project && isValidOID(m_OwnerTrackOID)) {
        if (auto spec = DVDTrackInterface(*m_Project).getTrackResolutionSpec(m_OwnerTrackOID))
            if (const uint64_t frame = spec->dvdTimePerFrame())
                return frame;
    }
    return isNTSC() ? 900900 : 1080000;
}

uint64_t VEZIStreamView::scrPerSecond() const
{
    return isNTSC() ? 27027000 : 27000000;
}

bool VEZIStreamView::isSelected() const
{
    return m_Project && MethodsFromInterfaceLayer(*m_Project).isSelected(m_StreamOID);
}

void VEZIStreamView::setSelected(bool selected)
{
    if (m_Project)
        MethodsFromInterfaceLayer(*m_Project).setSelected(m_StreamOID, selected);
}

void VEZIStreamView::showAlertSheetForString(const QString& message, const QString& title)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, message, QMessageBox::NoButton, window());
    box->addButton(Platform::Bundle::named(QStringLiteral("Kestrane"))
                       .localizedString(QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("Timeline")),
                   QMessageBox::AcceptRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// ---- Time and pixels ----

double VEZIStreamView::convertDVDTimeToPixel(uint64_t time) const
{
    return std::rint(convertDVDTimeToPixelWithoutRounding(time));
}

double VEZIStreamView::convertDVDTimeToPixelWithoutRounding(uint64_t time) const
{
    if (_scrPerPixel == 0.0) {
        assertion(__func__, __LINE__, "_scrPerPixel != 0.0");
        return 0;
    }
    return double(time) / _scrPerPixel;
}

uint64_t VEZIStreamView::convertPixelToDVDTime(double x) const
{
    if (!(x > 0))
        return 0;
    const double t = x * _scrPerPixel;
    if (!(t < kTwoTo64))
        return kNoTime;
    return uint64_t(t);
}

QRectF VEZIStreamView::convertDVDRangeToRect(VEZIDVDRange range) const
{
    const float spp = float(_scrPerPixel);
    if (spp == 0.0f) {
        assertion(__func__, __LINE__, "_scrPerPixel != 0.0");
        return QRectF(0, 0, 0, height());
    }
    const float x = std::rint(float(range.location) / spp);
    const float right = range.length == kNoTime ? float(width()) : std::rint((spp * x + float(range.length)) / spp);
    const float w = right - x > 0 ? right - x : 0;
    return QRectF(x, 0, w, height());
}

VEZIDVDRange VEZIStreamView::convertRectToDVDRange(const QRectF& rect) const
{
    const auto toTime = [this](double x) {
        const double t = std::rint(std::max(x, 0.0) * _scrPerPixel);
        return t < kTwoTo64 ? uint64_t(t) : kNoTime;
    };
    const uint64_t start = toTime(rect.x() - 0.5);
    const uint64_t end = toTime(rect.x() + rect.width() - 0.5);
    return {start, end >= start ? end - start : 0};
}

QRectF VEZIStreamView::getMediaClipRectFromStartTime(uint64_t start, uint64_t end) const
{
    // A clip that lasts includes its last pixel column, even when its end rounds onto its start.
    QRectF r = convertDVDRangeToRect({start, end >= start ? end - start : 0});
    if (end > start)
        r.setWidth(r.width() + 1);
    return r;
}

QRectF VEZIStreamView::getMediaClipRect(DVDOID clip, uint64_t start) const
{
    if (!m_Project)
        return QRectF();
    return getMediaClipRectFromStartTime(start, start + DVDClipInterface(*m_Project).getClipDuration(clip));
}

QRectF VEZIStreamView::getMediaClipRect(DVDOID clip) const
{
    if (!m_Project)
        return QRectF();
    return getMediaClipRect(clip, DVDClipInterface(*m_Project).getClipStartTime(clip));
}

// ---- Visible area and scrolling ----

QRectF VEZIStreamView::visibleRect() const
{
    QRectF r = rect();
    const QWidget* w = this;
    QPoint offset(0, 0);
    for (const QWidget* p = parentWidget(); p && !w->isWindow(); p = p->parentWidget()) {
        offset += w->pos();
        r &= QRectF(p->rect()).translated(-offset);
        w = p;
    }
    return r.isValid() ? r : QRectF(r.topLeft(), QSizeF(0, 0));
}

QWidget* VEZIStreamView::enclosingScrollViewport() const
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
            if (area->viewport()->isAncestorOf(this))
                return area->viewport();
    return nullptr;
}

float VEZIStreamView::_halfVisibleWidth() const
{
    if (QWidget* viewport = enclosingScrollViewport())
        return float(viewport->width()) * 0.5f;
    return float(visibleRect().width()) * 0.5f;
}

void VEZIStreamView::scrollToPoint(QPointF point)
{
    QWidget* viewport = enclosingScrollViewport();
    if (!viewport)
        return;
    auto* area = qobject_cast<QAbstractScrollArea*>(viewport->parentWidget());
    if (!area)
        return;
    // The point in the coordinates of the viewport's document (the viewport's child that holds us).
    QWidget* document = const_cast<VEZIStreamView*>(this);
    while (document->parentWidget() && document->parentWidget() != viewport)
        document = document->parentWidget();
    const QPointF p = document == this ? point : QPointF(mapTo(document, point.toPoint()));
    area->horizontalScrollBar()->setValue(int(std::lround(p.x())));
    area->verticalScrollBar()->setValue(int(std::lround(p.y())));
}

void VEZIStreamView::scrollToLocation(float x)
{
    scrollToPoint(QPointF(x, 0));
}

void VEZIStreamView::scrollPlayCursorToCenterWithOffset(float offset)
{
    const QRectF visible = visibleRect();
    scrollToPoint(QPointF(playCursorLocation() - std::rint(visible.width() * 0.5) - offset, visible.y()));
}

// ---- Zoom and size ----

void VEZIStreamView::getTrackMinWidth(float* minWidth, float* maxTrackWidth, uint64_t* trackLength) const
{
    const uint64_t length = isEnabled() ? DVDTrackInterface(*m_Project).getTrackLengthIncludingMarkers(m_OwnerTrackOID) : 0;
    const float half = std::floor(_halfVisibleWidth());
    float smallest = 0, largest = 0;
    if (length) {
        largest = float(std::ceil(double(length) / (double(scrPerFrame()) / 30.0)));
        smallest = std::min(largest, half);
    }
    if (minWidth)
        *minWidth = smallest;
    if (maxTrackWidth)
        *maxTrackWidth = largest;
    if (trackLength)
        *trackLength = length;
}

bool VEZIStreamView::canZoom() const
{
    float smallest = 0, largest = 0;
    getTrackMinWidth(&smallest, &largest, nullptr);
    return largest > smallest;
}

bool VEZIStreamView::zoomToWidth(float w)
{
    float smallest = 0, largest = 0;
    uint64_t length = 0;
    getTrackMinWidth(&smallest, &largest, &length);
    if (w != 0)
        w = std::clamp(w - std::ceil(_halfVisibleWidth()), smallest, largest);
    else
        w = largest;
    float zoom = 1.0f;
    if (largest > smallest) {
        zoom = (w - largest) / (smallest - largest);
        _scrPerPixel = std::rint(float(length) / w);
    } else {
        _scrPerPixel = double(scrPerFrame()) / 30.0;
    }
    if (!(_scrPerPixel > 0))
        assertion(__func__, __LINE__, "_scrPerPixel > 0ull");
    setZoomValue(zoom);
    setTrackWidth(w);
    Platform::NotificationCenter::defaultCenter().postNotification(VEZITrackZoomChangedNotification, this);
    return true;
}

bool VEZIStreamView::zoomToValue(float v)
{
    float smallest = 0, largest = 0;
    uint64_t length = 0;
    getTrackMinWidth(&smallest, &largest, &length);
    float w = largest;
    if (largest > smallest) {
        w = std::rint((smallest - largest) * v + largest);
        _scrPerPixel = std::rint(float(length) / w);
    } else {
        _scrPerPixel = double(scrPerFrame()) / 30.0;
        v = 1.0f;
    }
    if (!(_scrPerPixel > 0))
        assertion(__func__, __LINE__, "_scrPerPixel > 0ull");
    setZoomValue(v);
    setTrackWidth(w);
    Platform::NotificationCenter::defaultCenter().postNotification(VEZITrackZoomChangedNotification, this);
    return true;
}

bool VEZIStreamView::zoomToDVDRange(VEZIDVDRange range)
{
    uint64_t length = 0;
    getTrackMinWidth(nullptr, nullptr, &length);
    float s = std::rint(float(range.length) / float(visibleRect().width()));
    // A zero-width view or range would give no scale at all: take one thirtieth of a frame.
    if (!(s > 0) || !std::isfinite(s))
        s = float(scrPerFrame()) / 30.0f;
    const float w = std::ceil(float(length) / s) + std::ceil(_halfVisibleWidth());
    zoomToWidth(w);
    scrollToLocation(std::floor(float(range.location) / s));
    return true;
}

bool VEZIStreamView::zoomToFit()
{
    return zoomToWidth(float(visibleRect().width()));
}

void VEZIStreamView::setZoomValue(float value)
{
    if (value == m_Zoom)
        return;
    if (!(value >= 0 && value <= 1))
        assertion(__func__, __LINE__, "newValue >= 0 && newValue <= 1");
    m_Zoom = value;
    invalidate(rect());
}

void VEZIStreamView::setTrackWidth(float w)
{
    if (w == _trackWidth)
        return;
    _trackWidth = w;
    QWidget* viewport = enclosingScrollViewport();
    const float visible = viewport ? float(viewport->width()) : 0.0f;
    const float frameWidth = std::max(visible, std::ceil(_halfVisibleWidth()) + w);
    resize(int(std::ceil(frameWidth)), height());
    invalidate(rect());
}

void VEZIStreamView::sizeToFit()
{
    if (!isEnabled())
        return;
    const uint64_t length = DVDTrackInterface(*m_Project).getTrackLengthIncludingMarkers(m_OwnerTrackOID);
    setTrackWidth(float(std::ceil(convertDVDTimeToPixelWithoutRounding(length))));
}

void VEZIStreamView::peerZoomChanged(VEZIStreamView* other)
{
    if (!other || other == this)
        return;
    m_Zoom = other->m_Zoom;
    _trackWidth = other->_trackWidth;
    _scrPerPixel = other->_scrPerPixel;
    resize(other->width(), height());
    invalidate(rect());
}

void VEZIStreamView::setStreamHeight(float h)
{
    if (int(h) == height())
        return;
    resize(width(), int(h));
    invalidate(rect());
}

void VEZIStreamView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!placeholderOriginal().isNull() && height() > 0)
        m_PlaceHolderImage = placeholderOriginal().scaledToHeight(height());
}

// ---- Clips ----

DVDRangeListPtr VEZIStreamView::rangeList() const
{
    if (!isEnabled())
        return nullptr;
    return DVDStreamInterface(*m_Project).getRangeListOfStream(m_StreamOID);
}

DVDOID VEZIStreamView::mediaClipOIDAtPoint(QPointF point) const
{
    if (!visibleRect().contains(point))
        return 0;
    return mediaClipOIDAtDVDTime(convertPixelToDVDTime(point.x()));
}

DVDOID VEZIStreamView::mediaClipOIDAtDVDTime(uint64_t time) const
{
    if (!m_Project || !isValidOID(m_StreamOID))
        return 0;
    DVDStreamInterface streams(*m_Project);
    const int32_t index = streams.getStreamClipIndexAtTime(m_StreamOID, time, 2);
    return index < 0 ? 0 : streams.getStreamClipID(m_StreamOID, uint32_t(index));
}

namespace {

// The index of the last range that starts at or before t; -1 when t lies before the first.
int32_t lastRangeStartingAtOrBefore(const DVDRangeList& list, uint64_t t)
{
    uint32_t lo = 0, hi = list.numRanges();
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (list.startposOfNthRange(mid) <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return int32_t(lo) - 1;
}

bool rangeContains(const DVDRangeList& list, int32_t i, uint64_t t)
{
    return i >= 0 && t >= list.startposOfNthRange(uint32_t(i)) &&
           t - list.startposOfNthRange(uint32_t(i)) < list.durationOfNthRange(uint32_t(i));
}

} // namespace

int32_t VEZIStreamView::clipIndexAtOrBeforePixel(float x, const DVDRangeList* list) const
{
    const uint64_t t = convertPixelToDVDTime(x);
    if (list)
        return list->numRanges() ? lastRangeStartingAtOrBefore(*list, t) : -1;
    if (!m_Project || !isValidOID(m_StreamOID))
        return -1;
    DVDStreamInterface streams(*m_Project);
    const int32_t containing = streams.getStreamClipIndexAtTime(m_StreamOID, t, 2);
    return containing >= 0 ? containing : streams.getStreamClipIndexAtTime(m_StreamOID, t, -1);
}

int32_t VEZIStreamView::clipIndexAtOrAfterPixel(float x, const DVDRangeList* list) const
{
    if (!list || list->numRanges() == 0)
        return -1;
    const uint64_t t = convertPixelToDVDTime(x);
    const int32_t before = lastRangeStartingAtOrBefore(*list, t);
    if (rangeContains(*list, before, t))
        return before;
    const int32_t next = before + 1;
    return next < int32_t(list->numRanges()) ? next : -1;
}

DVDOID VEZIStreamView::_clipOIDFromIndex(int32_t index, const DVDRangeList* list) const
{
    if (!list || index < 0 || uint32_t(index) >= list->numRanges())
        return 0;
    return list->oidOfNthRange(uint32_t(index));
}

uint64_t VEZIStreamView::_clipStartTimeAtIndex(int32_t index, const DVDRangeList* list) const
{
    if (!list || index < 0 || uint32_t(index) >= list->numRanges())
        return kNoTime;
    return list->startposOfNthRange(uint32_t(index));
}

DVDOID VEZIStreamView::_clipOIDFromClipStartTime(uint64_t time, const DVDRangeList* list) const
{
    if (!list || time == kNoTime)
        return 0;
    const int32_t i = lastRangeStartingAtOrBefore(*list, time);
    return i >= 0 && list->startposOfNthRange(uint32_t(i)) == time ? list->oidOfNthRange(uint32_t(i)) : 0;
}

QRectF VEZIStreamView::_clipRectFromIndex(int32_t index, const DVDRangeList* list) const
{
    if (!list || index < 0 || uint32_t(index) >= list->numRanges())
        return QRectF();
    return getMediaClipRectFromStartTime(list->startposOfNthRange(uint32_t(index)), list->endOfNthRange(uint32_t(index)));
}

DVDOID VEZIStreamView::capturedMediaClipOID()
{
    if (!isValidOID(m_CapturedMediaClipOID) || !m_Project ||
        !MethodsFromInterfaceLayer(*m_Project).getObjectPtr(m_CapturedMediaClipOID))
        m_CapturedMediaClipOID = 0;
    return m_CapturedMediaClipOID;
}

bool VEZIStreamView::_isAssetOID(DVDOID oid) const
{
    if (!oid || !m_Project)
        return false;
    switch (MethodsFromInterfaceLayer(*m_Project).getClassID(oid)) {
    case eDVDAsset_CLASSID:
    case eDVDAudioAsset_CLASSID:
    case eDVDPictureAsset_CLASSID:
    case eDVDSubtitleAsset_CLASSID:
    case eDVDVideoAsset_CLASSID:
        return true;
    default:
        return false;
    }
}

bool VEZIStreamView::_isMediaClipOID(DVDOID oid) const
{
    if (!oid || !m_Project)
        return false;
    const int32_t c = MethodsFromInterfaceLayer(*m_Project).getClassID(oid);
    return c >= eDVDClip_CLASSID && c <= eDVDSubtitleClip_CLASSID;
}

int32_t VEZIStreamView::indexForOID(DVDOID oid) const
{
    DVDOID asset = 0;
    if (_isMediaClipOID(oid))
        asset = DVDClipInterface(*m_Project).getClipAssetID(oid);
    else if (_isAssetOID(oid))
        asset = oid;
    if (!isValidOID(asset))
        return 0;
    auto* object = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*m_Project).getDataObject(asset));
    return object ? QAVAdditions::clipSlice(*object).value_or(0) : 0;
}

QString VEZIStreamView::getMediaClipLabel(DVDOID clip) const
{
    return m_Project ? MethodsFromInterfaceLayer(*m_Project).getPropertyName(clip) : QString();
}

// ---- Play cursor ----

float VEZIStreamView::setPlayCursorDVDTime(uint64_t time)
{
    const float before = playCursorLocation();
    if (time != gCachedPlayCursor)
        gCachedPlayCursor = time;
    return before;
}

uint64_t VEZIStreamView::playCursorDVDTimeOnFrameBoundary() const
{
    const uint64_t t = playCursorDVDTime();
    if (!m_Project || !isValidOID(m_OwnerTrackOID)) {
        const uint64_t frame = scrPerFrame();
        return frame ? t - t % frame : t;
    }
    return VEZITimeBaseHelper::floorDVDTimeToFrameBoundary(
        t, DVDTrackInterface(*m_Project).getTrackTimeCodeFormat(m_OwnerTrackOID));
}

uint64_t VEZIStreamView::getTimelineExtProp_PlayCursorCached(bool cached) const
{
    if (cached)
        return gCachedPlayCursor;
    uint64_t time = 0;
    if (m_Project && isValidOID(m_OwnerTrackOID)) {
        const QVariantMap stored =
            MethodsFromInterfaceLayer(*m_Project).getExtendedProperty(m_OwnerTrackOID, kTimelinePlayCursorExtProp, {});
        time = stored.value(QStringLiteral("PlayCursor"), 0).toULongLong();
    }
    gCachedPlayCursor = time;
    return time;
}

void VEZIStreamView::setTimelineExtProp_PlayCursor(uint64_t time, bool cached)
{
    if (cached) {
        gCachedPlayCursor = time;
        return;
    }
    if (!m_Project || !isValidOID(m_OwnerTrackOID))
        return;
    time = std::min(time, DVDTrackInterface(*m_Project).getPrimaryStreamLength(m_OwnerTrackOID));
    MethodsFromInterfaceLayer(*m_Project)
        .setExtendedProperty(m_OwnerTrackOID, kTimelinePlayCursorExtProp,
                             {{QStringLiteral("PlayCursor"), QVariant::fromValue<qulonglong>(time)}}, true, false);
}
