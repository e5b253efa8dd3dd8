// Drawing and invalidation of a stream row: background, clips and labels, the one-second grid, the
// locked pattern, selection and drag shadow, marker lines and the play cursor.
#include "Timeline/QAVStreamColumn.h"
#include "Timeline/QAVXHIMetricsHelper.h"
#include "Timeline/VEZIStreamView.h"

#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Utilities/KestraneTheme.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

uint32_t withState(uint32_t element, int32_t state)
{
    return (uint32_t(state & 15) << 24) | element;
}

} // namespace

int _drawRectangleRuns(QPainter& painter, const VEZIRectangleRun* runs, int runCount, const QRectF* rects)
{
    int drawn = 0;
    for (int i = 0; i < runCount; ++i) {
        for (int j = 0; j < runs[i].count; ++j)
            painter.fillRect(rects[j], runs[i].color);
        rects += runs[i].count;
        ++drawn;
    }
    return drawn;
}

QRectF VEZIStreamView::cgSafeRect(const QRectF& r) const
{
    return r & visibleRect().adjusted(-10, -10, 10, 10);
}

void VEZIStreamView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter = &painter;
    drawRect(event->rect());
    m_painter = nullptr;
}

void VEZIStreamView::drawRect(const QRectF& dirty)
{
    drawBackgroundInRect(dirty);
    drawClipsInRect(dirty);
    if (displaysTimelineGrid())
        drawGridLinesInRect(dirty);
    drawLockedOverlayInRect(dirty);
    drawSelectionRect(dirty);
    drawInsertionPointInRect(dirty);
    drawMarkerLinesInRect(dirty);
}

void VEZIStreamView::drawBackgroundInRect(const QRectF& r)
{
    if (!m_painter)
        return;
    const QRectF area = cgSafeRect(QRectF(r.x(), 0, r.width(), height()));
    if (!KestraneTheme::drawNinePart(*m_painter, area, withState(KestraneTheme::kRowBackground, themeState()), 0))
        m_painter->fillRect(area, KestraneTheme::color(QStringLiteral("pane")));
}

void VEZIStreamView::drawClipsInRect(const QRectF& r)
{
    if (!isEnabled() || !m_painter)
        return;
    const DVDRangeListPtr full = rangeList();
    if (!full || full->numRanges() == 0)
        return;
    if (full->numRanges() != DVDStreamInterface(*m_Project).getNumStreamClips(m_StreamOID))
        _TSAssertionToLog(TSAssertionObject(), "drawClipsInRect:", __func__, __FILE__, __LINE__,
                          QStringLiteral("numClips == [m_Project getNumStreamClips:m_StreamOID]"));
    // Clips narrower than three pixels are merged, so a zoomed-out track draws in proportion to
    // its width rather than to its clip count.
    const DVDRangeListPtr coalesced = full->createCoalescedRangeList(convertPixelToDVDTime(3.0));
    const DVDRangeList* list = coalesced && coalesced->numRanges() < full->numRanges() ? coalesced.get() : full.get();
    const int32_t first = clipIndexAtOrAfterPixel(float(r.x()), list);
    if (first < 0)
        return;
    const int32_t viewState = themeState();
    m_painter->save();
    for (uint32_t i = uint32_t(first); i < list->numRanges(); ++i) {
        DVDOID clip = list->oidOfNthRange(i);
        QRectF clipRect = _clipRectFromIndex(int32_t(i), list);
        const QRectF unadjusted = clipRect;
        clipRect.setHeight(clipRect.height() + 1);
        if (clipRect.x() >= r.x() + r.width())
            break;
        if (clipRect.width() == 0 || !clipRect.intersects(r))
            continue;
        const bool merged = clip == kRangeCoalescedOID;
        if (merged)
            clip = _clipOIDFromClipStartTime(list->startposOfNthRange(i), full.get());
        const int32_t state = viewState == kThemeDisabled ? kThemeDisabled : themeStateForOID(clip);
        const bool selected = MethodsFromInterfaceLayer(*m_Project).isSelected(clip);
        drawClip(clip, clipRect, state, selected);
        drawClipOrnamentation(clip, clipRect, state, selected);
        if (!merged && clipRect.width() > 16) {
            drawLabelStringForClip(clip, clipRect, state, selected);
            drawRectForClipID(r, clip, unadjusted);
        }
    }
    m_painter->restore();
}

int32_t VEZIStreamView::themeStateForOID(DVDOID clip) const
{
    if (!m_Project)
        return kThemeNormal;
    MethodsFromInterfaceLayer ui(*m_Project);
    const DVDOID asset = _isMediaClipOID(clip) ? DVDClipInterface(*m_Project).getClipAssetID(clip) : 0;
    if (isValidOID(asset) && !ui.isValid(asset))
        return kThemeDisabled;
    if (m_DraggingClip && clip == m_CapturedMediaClipOID)
        return kThemeMoving;
    return kThemeNormal;
}

void VEZIStreamView::drawClip(DVDOID clip, const QRectF& rect, int32_t state, bool isSelected)
{
    if (!m_painter)
        return;
    const uint32_t element = withState(isSelected ? KestraneTheme::kSelectedClip : KestraneTheme::kClip, state);
    const int32_t index = indexForOID(clip);
    const QRectF area = cgSafeRect(rect);
    if (!KestraneTheme::drawNinePart(*m_painter, area, element, index))
        m_painter->fillRect(area, QAVXHIMetricsHelper::textColorForClipIndex(index, state, false));
}

QRectF VEZIStreamView::labelRectForClipInteriorRect(const QRectF& interior, const QRectF&, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const double h = std::rint(metrics.ascent() + metrics.descent() + 3);
    return QRectF(interior.x() + 3, interior.y() + std::floor((interior.height() - h) * 0.5), interior.width() - 6, h);
}

void VEZIStreamView::drawLabelStringForClip(DVDOID clip, const QRectF& rect, int32_t state, bool isSelected)
{
    if (!m_painter)
        return;
    const QRectF inset = rect.adjusted(2, 2, -2, -2);
    if (inset.width() <= 12)
        return;
    const QString text = getMediaClipLabel(clip);
    if (text.isEmpty())
        return;
    const QAVClipLabelAttributes& attributes =
        QAVXHIMetricsHelper::textAttributesForClipIndex(indexForOID(clip), state, isSelected);
    const QRectF interior = adjustInteriorRect(inset, clip);
    const QRectF label = labelRectForClipInteriorRect(interior, visibleRect(), attributes.font);
    if (label.width() <= 0)
        return;
    m_painter->save();
    m_painter->setFont(attributes.font);
    m_painter->setPen(attributes.foregroundColor);
    const QString shown = QFontMetricsF(attributes.font).elidedText(text, attributes.elideMode, label.width());
    m_painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, shown);
    m_painter->restore();
}

void VEZIStreamView::drawGridLinesInRect(const QRectF& r)
{
    if (!m_painter)
        return;
    const VEZIDVDRange range = convertRectToDVDRange(r);
    const uint64_t p = scrPerSecond();
    const uint64_t step = (convertPixelToDVDTime(5.0) / p + 1) * p;
    const QColor color = KestraneTheme::color(QStringLiteral("grid"));
    QRectF lines[128];
    int count = 0;
    const uint64_t end = range.location + range.length;
    for (uint64_t t = range.location / step * step; t < end; t += step) {
        lines[count++] = QRectF(convertDVDTimeToPixel(t), r.y(), 1.0, r.height());
        if (count == 128) {
            for (const QRectF& line : lines)
                m_painter->fillRect(line, color);
            count = 0;
        }
    }
    for (int i = 0; i < count; ++i)
        m_painter->fillRect(lines[i], color);
}

QSizeF VEZIStreamView::phaseOffset() const
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* column = dynamic_cast<QAVStreamColumn*>(p))
            return column->phaseOffset();
    return QSizeF(0, 0);
}

void VEZIStreamView::drawLockedOverlayInRect(const QRectF& r)
{
    if (!m_painter || !isEnabled() || isEditable())
        return;
    QBrush pattern = KestraneTheme::pattern(KestraneTheme::kRowPattern);
    const QSizeF size = pattern.style() == Qt::TexturePattern ? QSizeF(pattern.texture().size()) : QSizeF();
    const QRectF tile = cgSafeRect(QRectF(r.x(), 0, r.width(), height() - 1));
    if (size.isEmpty() || tile.isEmpty()) {
        m_painter->fillRect(tile, QBrush(QColor(0, 0, 0, 60), Qt::BDiagPattern));
        return;
    }
    // The phase keeps the pattern of all rows of one column in line.
    const QSizeF phase = phaseOffset();
    QWidget* column = parentWidget();
    const QPoint inColumn = column ? mapTo(column->window(), QPoint(0, 0)) - column->mapTo(column->window(), QPoint(0, 0))
                                   : pos();
    const double px = std::fmod(phase.width() + inColumn.x(), size.width());
    const double py = std::fmod(1 + phase.height() + inColumn.y(), size.height());
    pattern.setTransform(QTransform::fromTranslate(-px, -py));
    m_painter->fillRect(tile, pattern);
}

void VEZIStreamView::drawSelectionRect(const QRectF& r)
{
    if (!m_painter || !m_CurSelectionRectangle.intersects(r))
        return;
    const QRectF s = m_CurSelectionRectangle;
    if (isValidOID(m_DraggedClipOID) || isValidOID(m_DraggedAssetOID)) {
        drawClip(isValidOID(m_DraggedClipOID) ? m_DraggedClipOID : m_DraggedAssetOID,
                 QRectF(s.x(), -1, s.width(), height() + 1), kThemeGhost, false);
        return;
    }
    const QRectF band = cgSafeRect(QRectF(s.x(), 0, s.width(), height() - 1));
    QColor fill = QColor::fromRgbF(51 / 255.f, 60 / 255.f, 77 / 255.f, 0.35f);
    m_painter->fillRect(band, fill);
    m_painter->save();
    m_painter->setPen(QPen(QColor::fromRgbF(190 / 255.f, 210 / 255.f, 250 / 255.f, 1.f), 0));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(band.adjusted(0, 0, -1, -1));
    m_painter->restore();
}

void VEZIStreamView::setSelectionRect(const QRectF& rect)
{
    QRectF s = rect;
    if (!s.isEmpty()) {
        s.setY(0);
        s.setHeight(height());
    }
    if (s == m_CurSelectionRectangle)
        return;
    invalidate(m_CurSelectionRectangle);
    invalidate(s);
    m_CurSelectionRectangle = s;
}

void VEZIStreamView::drawMarkerLinesInRect(const QRectF& r)
{
    if (!m_painter || r.isEmpty())
        return;
    if (m_CachingToSpeedPreview && !m_PlayCursorRectCached)
        return;
    // The track's marker lines; a track without markers still shows the play cursor below.
    DVDTrack* track = m_Project ? dynamic_cast<DVDTrack*>(MethodsFromInterfaceLayer(*m_Project).getDataObject(m_OwnerTrackOID))
                                : nullptr;
    if (track && track->getNumMarkers() > 0) {
        DVDTrackInterface tracks(*m_Project);
        const uint64_t start = convertRectToDVDRange(r).location;
        int32_t first = tracks.getTrackMarkerIndexAtExactTime(m_OwnerTrackOID, start);
        if (first < 0)
            first = tracks.getTrackMarkerIndexAtTime(m_OwnerTrackOID, start, -1);
        if (first >= 0) {
            constexpr int kMaxRuns = 10, kMaxRects = 99;
            VEZIRectangleRun runs[kMaxRuns];
            QRectF rects[kMaxRects];
            int runCount = 0, rectCount = 0, lastType = -1;
            const auto flush = [&] {
                _drawRectangleRuns(*m_painter, runs, runCount, rects);
                runCount = rectCount = 0;
                lastType = -1;
            };
            for (uint32_t i = uint32_t(first); i < track->getNumMarkers(); ++i) {
                const DVDMarker* marker = track->markerAtIndex(i);
                if (!marker)
                    continue;
                const float x = markerLocationForSCR(marker->getTimePosition());
                if (x < r.x())
                    continue;
                if (x >= r.x() + r.width())
                    break;
                const int32_t type = QAVXHIMetricsHelper::markerTypeFromMarker(marker);
                if (type != lastType) {
                    if (runCount == kMaxRuns)
                        flush();
                    runs[runCount++] = {QAVXHIMetricsHelper::colorForMarkerType(type), 0};
                    lastType = type;
                }
                rects[rectCount++] = markerRectForLocation(x);
                ++runs[runCount - 1].count;
                if (rectCount == kMaxRects)
                    flush();
            }
            flush();
        }
    }
    if (!m_OverlayingToSpeedPreview) {
        const QRectF cursor = markerRectForLocation(playCursorLocation());
        if (cursor.intersects(r))
            drawPlayCursorInRect(cursor);
    }
}

QRectF VEZIStreamView::markerRectForLocation(float x) const
{
    if (x == -1.0f)
        return QRectF();
    return QRectF(x, 0, 1.0, height());
}

void VEZIStreamView::drawPlayCursorInRect(const QRectF& rect)
{
    if (rect.isEmpty())
        return;
    if (m_painter) {
        m_painter->fillRect(rect, QAVXHIMetricsHelper::colorForMarkerType(4));
        return;
    }
    // Outside a paint pass the cursor is drawn by the next one.
    invalidate(rect);
}

void VEZIStreamView::drawPlayCursorAtLocation(float x)
{
    if (x == -1.0f)
        return;
    drawPlayCursorInRect(markerRectForLocation(x));
}

// ---- Invalidation ----

void VEZIStreamView::invalidate(const QRectF& rect)
{
    if (rect.isEmpty())
        return;
    m_invalidated |= rect;
    update(rect.toAlignedRect());
}

QRectF VEZIStreamView::takeInvalidatedRect()
{
    const QRectF r = m_invalidated;
    m_invalidated = QRectF();
    return r;
}

QRectF VEZIStreamView::_adjustRectForMinClipWidthIfVisible(const QRectF& rect) const
{
    if (rect.width() == 0) {
        const QRectF one(rect.x(), rect.y(), 1, rect.height());
        if (one.intersects(visibleRect()))
            return one;
    }
    return rect;
}

void VEZIStreamView::setNeedsDisplayInRect(const QRectF& rect, bool ensureMinClipWidth)
{
    invalidate(ensureMinClipWidth ? _adjustRectForMinClipWidthIfVisible(rect) : rect);
}

QRectF VEZIStreamView::invalidClipRectForOID(DVDOID clip) const
{
    return _adjustRectForMinClipWidthIfVisible(getMediaClipRect(clip));
}

void VEZIStreamView::invalidateStreamClip(DVDOID clip)
{
    invalidate(invalidClipRectForOID(clip));
    invalidatePreviewVirtualAssets();
}

void VEZIStreamView::invalidateMovedStreamClip(DVDOID clip, uint64_t oldStart)
{
    if (!isValidOID(clip) || !m_Project)
        return;
    setNeedsDisplayInRect(getMediaClipRect(clip, oldStart), true);
    setNeedsDisplayInRect(getMediaClipRect(clip), true);
    invalidatePreviewVirtualAssets();
}

void VEZIStreamView::invalidateResizedStreamClip(DVDOID clip, uint64_t oldDuration)
{
    if (!isValidOID(clip) || !m_Project)
        return;
    const uint64_t start = DVDClipInterface(*m_Project).getClipStartTime(clip);
    setNeedsDisplayInRect(getMediaClipRectFromStartTime(start, start + oldDuration), true);
    setNeedsDisplayInRect(getMediaClipRect(clip), true);
    invalidatePreviewVirtualAssets();
}

float VEZIStreamView::invalidateMarkerLineLocation(float x)
{
    const QRectF r = markerRectForLocation(x);
    if (r.isEmpty())
        return -1.0f;
    invalidate(r);
    return x;
}

float VEZIStreamView::invalidatePlayCursorLocation(float x)
{
    return invalidateMarkerLineLocation(x);
}

// ---- Play cursor during playback ----
// Qt keeps a backing store for every window, so "caching the window image under the cursor" is
// repainting the two one-pixel columns at once rather than copying pixels by hand.

void VEZIStreamView::setPlayCursorAtLocation(float x, bool now)
{
    const QRectF cursor = markerRectForLocation(x);
    if (!m_CachingToSpeedPreview) {
        invalidatePlayCursorLocation(x);
        if (now)
            repaint(cursor.toAlignedRect());
        return;
    }
    if (cursor.intersects(visibleRect())) {
        if (m_PlayCursorRectCached && m_cachedPlayCursorX != -1)
            repaint(markerRectForLocation(m_cachedPlayCursorX).toAlignedRect());
        m_cachedPlayCursorX = x;
        m_PlayCursorRectCached = true;
        repaint(cursor.toAlignedRect());
    } else {
        m_PlayCursorRectCached = false;
        m_cachedPlayCursorX = -1;
    }
}

void VEZIStreamView::setSpeedupPreviewByCachingViewContents(bool flag)
{
    m_CachingToSpeedPreview = flag;
    if (!flag) {
        if (m_PlayCursorRectCached && m_cachedPlayCursorX != -1)
            invalidate(markerRectForLocation(m_cachedPlayCursorX));
        m_PlayCursorRectCached = false;
        m_cachedPlayCursorX = -1;
    }
    invalidateMarkerLineLocation(playCursorLocation());
}
