// The alignment controller of the menu editor: guides, snapping of dragged selections and points,
// the aligned objects' hit tests and the highlight drawings it puts into the renderer's overlay.
#include "VEZIMenuAlignment.h"

#include "VEZIMenuRendererButton.h"
#include "VEZIMenuRendererEditorDrawings.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Glaze/GlazeTheme.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/NotificationCenter.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

struct SnapSettings {
    bool enabled = true;
    bool edges = true;
    bool centres = true;
};

SnapSettings snapSettings()
{
    const VEZIUserPreferences prefs;
    SnapSettings s;
    s.enabled = prefs.getEnableSnapFlag();
    const int32_t type = prefs.getSnapType();
    s.edges = type == 0 || type == 2;
    s.centres = type == 0 || type == 1;
    return s;
}


QAVRect toQAV(const QRectF& r)
{
    return QAVRect{{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
}

double roundHalf(double v)
{
    return std::floor(v + 0.5);
}

VEZIPoint alignmentPoint(const QPointF& p)
{
    return VEZIPoint{float(p.x()), float(p.y())};
}

bool showGuides()
{
    return VEZIUserPreferences().getShowGuidesFlag();
}

} // namespace

// ---- AlignmentGuide -------------------------------------------------------------------------------------

double AlignmentGuide::roundPosition(double v)
{
    return std::round(v); // halves away from zero
}

AlignmentGuide AlignmentGuide::guideWithGuideID(DVDOID guide, DVDOID editorObject, DVDProject* project)
{
    AlignmentGuide g(kVertical);
    g.m_guideID = guide;
    g.m_editorObjectID = editorObject;
    g.m_infinite = true;
    if (project && isValidOID(guide)) {
        const DVDThemeInterface themes(*project);
        g.m_type = themes.getGuideType(guide) == kHorizontal ? kHorizontal : kVertical;
        g.setLocation(themes.getGuideOffet(guide));
    }
    return g;
}

std::optional<AlignmentGuide> AlignmentGuide::newGuideForEditorObject(DVDOID editorObject, DVDProject* project,
                                                                      bool horizontal)
{
    if (!project || !isValidOID(editorObject))
        return std::nullopt;
    const DVDOID id = DVDMenuInterface(*project).newMenuGuide(editorObject, -1);
    if (!isValidOID(id))
        return std::nullopt;
    AlignmentGuide g(horizontal ? kHorizontal : kVertical);
    g.m_guideID = id;
    g.m_editorObjectID = editorObject;
    g.m_infinite = true;
    DVDThemeInterface(*project).setGuideType(id, g.m_type);
    return g;
}

void AlignmentGuide::setCoordinatePoint(const QPointF& point)
{
    m_coordinate = roundPosition(m_type == kHorizontal ? point.y() : point.x());
}

void AlignmentGuide::setPersistentCoordinatePoint(const QPointF& point, DVDProject* project)
{
    setCoordinatePoint(point);
    if (project && isValidOID(m_guideID))
        DVDThemeInterface(*project).setGuideOffet(m_guideID, float(m_coordinate));
}

bool AlignmentGuide::deleteFromEditorObject(DVDOID editorObject, DVDProject* project)
{
    if (!project || !isValidOID(m_guideID) || editorObject != m_editorObjectID)
        return false;
    if (!DVDMenuInterface(*project).deleteMenuGuide(m_guideID))
        return false;
    m_guideID = 0;
    return true;
}

bool AlignmentGuide::hitByPoint(const QPointF& point, QSizeF scale) const
{
    if (m_type == kHorizontal)
        return std::abs(point.y() - m_coordinate) < 2.0 / scale.height();
    return std::abs(point.x() - m_coordinate) < 2.0 / scale.width();
}

QSizeF AlignmentGuide::adjustmentForRect(const QRectF& rect, bool snap, int32_t snapType) const
{
    if (!snap)
        return {0, 0};
    const bool edges = snapType == 0 || snapType == 2;
    const bool centre = snapType == 0 || snapType == 1;
    const bool horizontal = m_type == kHorizontal;
    const double origin = horizontal ? rect.y() : rect.x();
    const double extent = horizontal ? rect.height() : rect.width();
    const double c = m_coordinate;
    const double d1 = c - origin;
    const double d2 = c - (origin + extent);
    const double dc = c - roundPosition(origin + extent / 2.0);
    double best = kNoAdjustment;
    if (edges)
        best = std::abs(d1) < std::abs(d2) ? d1 : d2; // a tie takes the far edge
    if (centre)
        best = std::abs(best) < std::abs(dc) ? best : dc; // a tie takes the centre
    return horizontal ? QSizeF(kNoAdjustment, best) : QSizeF(best, kNoAdjustment);
}

QPointF AlignmentGuide::adjustmentForPoint(const QPointF& point) const
{
    if (m_type == kHorizontal)
        return {point.x(), m_coordinate};
    return {m_coordinate, point.y()};
}

bool AlignmentGuide::compareToGuide(const AlignmentGuide& other) const
{
    if (m_type != other.m_type)
        return false;
    if (m_type == kHorizontal)
        return m_start.y() == other.m_start.y() && m_end.y() == other.m_end.y();
    return m_start.x() == other.m_start.x() && m_end.x() == other.m_end.x();
}

void AlignmentGuide::absorbStartEndFrom(const AlignmentGuide& other)
{
    if (m_type != other.m_type)
        return;
    if (m_type == kHorizontal) {
        const double lo = std::min({m_start.x(), m_end.x(), other.m_start.x(), other.m_end.x()});
        const double hi = std::max({m_start.x(), m_end.x(), other.m_start.x(), other.m_end.x()});
        m_start.setX(lo);
        m_end.setX(hi);
    } else {
        const double lo = std::min({m_start.y(), m_end.y(), other.m_start.y(), other.m_end.y()});
        const double hi = std::max({m_start.y(), m_end.y(), other.m_start.y(), other.m_end.y()});
        m_start.setY(lo);
        m_end.setY(hi);
    }
}

// ---- Aligner: renderer and aligned objects ---------------------------------------------------------------

Aligner::Aligner() = default;

Aligner::~Aligner()
{
    unregisterObservers();
    // The renderer only borrows the drawings: take them out before they go.
    if (m_renderer) {
        for (const auto& line : m_guideLines)
            m_renderer->removeOverlayDrawing(line.get());
        for (const auto& highlight : m_highlights)
            m_renderer->removeOverlayDrawing(highlight.get());
        for (const auto& [id, line] : m_guideMap)
            m_renderer->removeOverlayDrawing(line.get());
    }
}

void Aligner::setRenderer(QAVRendererImpl* renderer)
{
    if (renderer == m_renderer)
        return;
    if (m_renderer) {
        clearDynamicGuides();
        clearAllOverlayDrawing();
        for (const auto& highlight : m_highlights)
            m_renderer->removeOverlayDrawing(highlight.get());
        m_highlights.clear();
        m_objectOverlays.clear();
        m_safeArea.reset();
    }
    m_alignedObjects.clear();
    m_tracking = false;
    m_renderer = renderer;
}

void Aligner::setViewScale(double scaleX, double scaleY)
{
    if (scaleX > 0)
        m_scaleX = scaleX;
    if (scaleY > 0)
        m_scaleY = scaleY;
}

QRectF Aligner::canvasBounds() const
{
    if (m_canvasBounds)
        return *m_canvasBounds;
    if (!m_renderer)
        return {};
    const VEZISize size = m_renderer->size();
    return QRectF(0, 0, size.width, size.height);
}

void Aligner::flushOverlay()
{
    if (m_renderer)
        m_renderer->flushOverlay();
}

void Aligner::refreshDrawing()
{
    if (m_renderer)
        m_renderer->refreshDrawing();
}

void Aligner::alignedObjectCreated(VEZIAlignedObject* object)
{
    if (!object || isAligned(object))
        return;
    m_alignedObjects.push_back(object);
    if (m_renderer) {
        m_objectOverlays[object] = std::make_unique<VEZIMenuObjectOverlay>(
            m_renderer, object->selectionType(), objectViewRect(object), object->getButtonDescription(),
            object->isSelected(), object->outlineIsVisible(), knobLayerOfType(object->selectionType()));
        refreshDrawing();
    }
}

void Aligner::alignedObjectRemoved(VEZIAlignedObject* object)
{
    const auto it = std::find(m_alignedObjects.begin(), m_alignedObjects.end(), object);
    if (it == m_alignedObjects.end())
        return;
    m_alignedObjects.erase(it);
    if (m_objectOverlays.erase(object) > 0)
        refreshDrawing();
}

bool Aligner::updateObjectOverlay(const VEZIAlignedObject* object)
{
    const auto it = m_objectOverlays.find(object);
    if (it == m_objectOverlays.end())
        return false;
    return it->second->update(objectViewRect(object), object->getButtonDescription(), object->isSelected(),
                              object->outlineIsVisible());
}

void Aligner::alignedObjectChangedStatus(VEZIAlignedObject* object)
{
    if (updateObjectOverlay(object))
        refreshDrawing();
}

void Aligner::alignedObjectChangedBounds(VEZIAlignedObject* object)
{
    if (updateObjectOverlay(object)) {
        refreshDrawing();
        flushOverlay();
    }
}

void Aligner::alignedObjectChangedName(VEZIAlignedObject* object) { alignedObjectChangedBounds(object); }

void Aligner::alignedObjectChangedOutlineVisibility(VEZIAlignedObject* object)
{
    alignedObjectChangedStatus(object);
}

QPixmap Aligner::selectionKnobImageForType(int32_t selectionType)
{
    const int index = selectionType == VEZIMenuRendererButton::kSelectionTextObject ? 1
                      : selectionType == VEZIMenuRendererButton::kSelectionDropZone ? 2
                                                                                     : 0;
    return Glaze::GetThemeAtomImageAtIndex(VEZIMenuObjectOverlay::knobThemeName(),
                                           VEZIMenuObjectOverlay::kKnobImageAtom, index);
}

VEZICompositeLayerBase* Aligner::knobLayerOfType(int32_t selectionType)
{
    if (selectionType < 1 || selectionType > int32_t(m_knobLayers.size()))
        return nullptr;
    auto& layer = m_knobLayers[size_t(selectionType - 1)];
    if (layer)
        return layer.get();
    const QPixmap image = selectionKnobImageForType(selectionType);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return nullptr;
    layer = std::make_unique<VEZICompositeLayerBase>(image.width(), image.height());
    // The layer keeps its own painter on its bitmap; the picture is copied in as it is.
    const auto& context = layer->getNSGraphicsContext();
    if (QPainter* painter = context ? context->drellworkPort() : nullptr) {
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawPixmap(0, 0, image);
        painter->restore();
    }
    return layer.get();
}

QRectF Aligner::objectViewRect(const VEZIAlignedObject* object)
{
    return calculateViewTransformedRect(object->alignedFrame());
}

const VEZIMenuObjectOverlay* Aligner::objectOverlay(const VEZIAlignedObject* object) const
{
    const auto it = m_objectOverlays.find(object);
    return it == m_objectOverlays.end() ? nullptr : it->second.get();
}

void Aligner::updateCanvasOverlays()
{
    bool changed = false;
    for (const VEZIAlignedObject* object : m_alignedObjects)
        changed |= updateObjectOverlay(object);
    if (changed)
        refreshDrawing();
    if (m_safeArea)
        m_safeArea->setBounds(calculateViewTransformedRect(canvasBounds()));
}

void Aligner::setSafeAreaHighlightVisible(bool visible, bool isActionSafe)
{
    if (!m_renderer)
        return;
    if (!m_safeArea) {
        if (!visible)
            return;
        m_safeArea = std::make_unique<TVSafeAreaDrawing>(m_renderer, calculateViewTransformedRect(canvasBounds()));
    }
    m_safeArea->setVisible(visible, isActionSafe);
    flushOverlay();
}

// ---- Ruler marks ----------------------------------------------------------------------------------------

void Aligner::setRulers(VEZIAlignmentRuler* horizontal, VEZIAlignmentRuler* vertical)
{
    m_horizontalRuler = horizontal;
    m_verticalRuler = vertical;
}

void Aligner::highlightOnRulers(const QRectF& rect)
{
    for (VEZIAlignmentRuler* ruler : {m_horizontalRuler, m_verticalRuler})
        if (ruler && ruler->isShown())
            ruler->highlightRect(rect);
}

void Aligner::updateRulerTickMarksForSelectionRect(const QRectF& rect) { highlightOnRulers(rect); }

void Aligner::createRulerTickMarksForSelectionRect(const QRectF& rect)
{
    if (rect != QRectF())
        updateRulerTickMarksForSelectionRect(rect);
}

void Aligner::updateRulerTickMarksForMousePoint(const QPointF& point) { highlightOnRulers(QRectF(point, QSizeF(1, 1))); }

void Aligner::clearRulerTickMarks() { highlightOnRulers(QRectF()); }

bool Aligner::isAligned(const VEZIAlignedObject* object) const
{
    return object && std::find(m_alignedObjects.begin(), m_alignedObjects.end(), object) != m_alignedObjects.end();
}

int32_t Aligner::alignedObjectSelectionHandleHitTest(const VEZIAlignedObject* object, const QPointF& point) const
{
    if (!object)
        return 0;
    const QRectF r = object->alignedFrame();
    return VEZIMenuRendererButton::handleSquareAt(
        point, QAVRect{{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}});
}

int32_t Aligner::alignedObjectNavigationHandleHitTest(const VEZIAlignedObject* object, const QPointF& point) const
{
    if (!object || object->selectionType() != VEZIMenuRendererButton::kSelectionButton)
        return 0;
    switch (alignedObjectSelectionHandleHitTest(object, point)) {
    case 2: return 1;
    case 7: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 0;
    }
}

// ---- Guides ---------------------------------------------------------------------------------------------

std::vector<AlignmentGuide> Aligner::persistentGuidesInEditorObject(DVDOID editorObject, DVDProject* project) const
{
    std::vector<AlignmentGuide> guides;
    if (!project || !isValidOID(editorObject) ||
        MethodsFromInterfaceLayer(*project).getClassID(editorObject) != eDVDMenu_CLASSID)
        return guides;
    const DVDMenuInterface menus(*project);
    const uint32_t count = menus.getNumMenuGuides(editorObject);
    for (uint32_t i = 0; i < count; ++i) {
        const DVDOID id = menus.getMenuGuideID(editorObject, i);
        if (isValidOID(id))
            guides.push_back(AlignmentGuide::guideWithGuideID(id, editorObject, project));
    }
    return guides;
}

std::vector<AlignmentGuide> Aligner::currentGuidesForEditorObject(DVDOID editorObject, DVDProject* project) const
{
    // The author's guides first: they win a tie with a dynamic guide.
    std::vector<AlignmentGuide> guides = persistentGuidesInEditorObject(editorObject, project);
    guides.insert(guides.end(), m_dynamicGuides.begin(), m_dynamicGuides.end());
    return guides;
}

void Aligner::addToDynamicGuides(AlignmentGuide guide)
{
    for (AlignmentGuide& existing : m_dynamicGuides) {
        if (existing.compareToGuide(guide)) {
            existing.absorbStartEndFrom(guide);
            return;
        }
    }
    m_dynamicGuides.push_back(std::move(guide));
}

void Aligner::createDynamicGuides(const std::vector<QRectF>& contents, const QRectF& R, const QRectF& selection,
                                  const QPointF& initialClick)
{
    const SnapSettings snap = snapSettings();
    if (snap.enabled) {
        m_dynamicGuides.clear();
        auto horizontal = [this](double y, double x0, double x1) {
            AlignmentGuide g = AlignmentGuide::horizontalDynamicGuide();
            g.setStartPoint({x0, y});
            g.setEndPoint({x1, y});
            g.setCoordinatePoint({x0, y});
            addToDynamicGuides(g);
        };
        auto vertical = [this](double x, double y0, double y1) {
            AlignmentGuide g = AlignmentGuide::verticalDynamicGuide();
            g.setStartPoint({x, y0});
            g.setEndPoint({x, y1});
            g.setCoordinatePoint({x, y0});
            addToDynamicGuides(g);
        };
        if (snap.edges || snap.centres) {
            horizontal(R.y() + R.height() / 2.0, R.x(), R.x() + R.width());
            vertical(R.x() + R.width() / 2.0, R.y(), R.y() + R.height());
        }
        for (const QRectF& r : contents) {
            if (snap.centres) {
                horizontal(r.y() + r.height() / 2.0, r.x(), r.x() + r.width());
                vertical(r.x() + r.width() / 2.0, r.y(), r.y() + r.height());
            }
            if (snap.edges) {
                horizontal(r.y(), r.x(), r.x() + r.width());
                horizontal(r.y() + r.height(), r.x(), r.x() + r.width());
                vertical(r.x(), r.y(), r.y() + r.height());
                vertical(r.x() + r.width(), r.y(), r.y() + r.height());
            }
        }
    }
    m_initialSelectionBounds = selection;
    m_initialClick = initialClick;
}

// ---- The drag protocol ----------------------------------------------------------------------------------

void Aligner::startMouseClickEvent(const VEZIMenuEvent& event, const QRectF& selectionRect,
                                   const std::vector<QRectF>& contents, DVDOID editorObject, DVDProject* project)
{
    (void)editorObject, (void)project;
    m_tracking = true;
    createRulerTickMarksForSelectionRect(selectionRect);
    createDynamicGuides(contents, canvasBounds(), selectionRect, event.location);
}

void Aligner::startMouseClickEvent(QPointF start, const QRectF& selectionRect, bool withContents,
                                   DVDOID editorObject, DVDProject* project)
{
    (void)withContents;
    VEZIMenuEvent event;
    event.location = start;
    startMouseClickEvent(event, selectionRect, {}, editorObject, project);
}

QRectF Aligner::alignSelectionRect(const QRectF& rect, const VEZIMenuEvent& event, DVDOID editorObject,
                                   DVDProject* project)
{
    const QRectF adjusted = adjustSelectionRect(rect, event.location, event.modifiers, editorObject, project);
    const double left = roundHalf(adjusted.left()), top = roundHalf(adjusted.top());
    const double right = roundHalf(adjusted.left() + adjusted.width());
    const double bottom = roundHalf(adjusted.top() + adjusted.height());
    const QRectF aligned(left, top, right - left, bottom - top);
    updateRulerTickMarksForSelectionRect(aligned);
    return aligned;
}

QRectF Aligner::alignSelectionRect(const QRectF& rect, QPointF pointer, DVDOID editorObject, DVDProject* project)
{
    VEZIMenuEvent event;
    event.type = VEZIMenuEvent::kLeftMouseDragged;
    event.location = pointer;
    return alignSelectionRect(rect, event, editorObject, project);
}

QPointF Aligner::alignPoint(QPointF point, DVDOID editorObject, DVDProject* project)
{
    const QPointF adjusted = adjustPoint(point, editorObject, project);
    const QPointF aligned(roundHalf(adjusted.x()), roundHalf(adjusted.y()));
    updateRulerTickMarksForMousePoint(aligned);
    return aligned;
}

void Aligner::endMouseClickEvent(const VEZIMenuEvent& event, DVDOID editorObject, DVDProject* project)
{
    (void)event;
    endMouseClickEvent(editorObject, project);
}

void Aligner::endMouseClickEvent(DVDOID editorObject, DVDProject* project)
{
    (void)editorObject, (void)project;
    m_tracking = false;
    clearRulerTickMarks();
    clearDynamicGuides();
    refreshDrawing();
    flushOverlay();
}

QRectF Aligner::adjustSelectionRect(const QRectF& P, const QPointF& location, Qt::KeyboardModifiers modifiers,
                                    DVDOID editorObject, DVDProject* project)
{
    const SnapSettings snap = snapSettings();
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    QPointF d = location - m_initialClick;
    if (snap.enabled && !command) {
        const int32_t snapType = snap.edges ? (snap.centres ? 0 : 2) : (snap.centres ? 1 : -1);
        const QRectF candidate = m_initialSelectionBounds.translated(d);
        double bx = AlignmentGuide::kNoAdjustment, by = AlignmentGuide::kNoAdjustment;
        for (const AlignmentGuide& guide : currentGuidesForEditorObject(editorObject, project)) {
            const QSizeF a = guide.adjustmentForRect(candidate, true, snapType);
            if (std::abs(a.width()) < std::abs(bx))
                bx = a.width();
            if (std::abs(a.height()) < std::abs(by))
                by = a.height();
        }
        if (std::abs(bx) > kSnapDistance / m_scaleX)
            bx = 0;
        if (std::abs(by) > kSnapDistance / m_scaleY)
            by = 0;
        if (bx != 0 || by != 0)
            d += QPointF(bx, by);
    }
    if (modifiers.testFlag(Qt::ShiftModifier) && (d.x() != 0 || d.y() != 0)) {
        double a = std::atan2(d.y(), d.x()) * 180.0 / M_PI;
        if (a < 0)
            a += 360;
        const double m = std::max(std::abs(d.x()), std::abs(d.y()));
        if (a < 30 || a >= 330 || (a >= 150 && a < 210))
            d.setY(0);
        else if ((a >= 60 && a < 120) || (a >= 240 && a < 300))
            d.setX(0);
        else if (a < 60)
            d = QPointF(std::max(d.x(), d.y()), std::max(d.x(), d.y()));
        else if (a < 150)
            d = QPointF(-m, m);
        else if (a < 240)
            d = QPointF(std::min(d.x(), d.y()), std::min(d.x(), d.y()));
        else
            d = QPointF(m, -m);
    }
    if (snap.enabled && !command)
        drawSnappedDynamicGuides(d);
    else
        clearDynamicGuides();
    QRectF N = m_initialSelectionBounds.translated(d);
    const QRectF B = canvasBounds();
    if (B.isValid()) {
        const QRectF U = B.united(N);
        if (U != B)
            N.translate((B.left() - U.left()) + (B.right() - U.right()), (B.top() - U.top()) + (B.bottom() - U.bottom()));
    }
    return P.translated(std::rint(N.x() - P.x()), std::rint(N.y() - P.y()));
}

QPointF Aligner::adjustPoint(const QPointF& q, DVDOID editorObject, DVDProject* project) const
{
    const SnapSettings snap = snapSettings();
    if (!snap.enabled)
        return q;
    const std::vector<AlignmentGuide> guides = currentGuidesForEditorObject(editorObject, project);
    if (guides.empty())
        return q;
    double bx = AlignmentGuide::kNoAdjustment, by = AlignmentGuide::kNoAdjustment;
    QPointF c = q;
    for (const AlignmentGuide& guide : guides) {
        // Each guide is a candidate only in the direction it constrains.
        const QPointF a = guide.adjustmentForPoint(q);
        if (guide.guideType() != AlignmentGuide::kHorizontal) {
            if (std::abs(a.x() - q.x()) < std::abs(bx)) {
                bx = a.x() - q.x();
                c.setX(a.x());
            }
        } else if (std::abs(a.y() - q.y()) < std::abs(by)) {
            by = a.y() - q.y();
            c.setY(a.y());
        }
    }
    double x = std::abs(bx) < kSnapDistance / m_scaleX ? c.x() : q.x();
    double y = std::abs(by) < kSnapDistance / m_scaleY ? c.y() : q.y();
    const QRectF B = canvasBounds();
    x = B.x() > x ? B.x() : std::min(B.x() + B.width(), x);
    y = B.y() > y ? B.y() : std::min(B.y() + B.height(), y);
    return {x, y};
}

// ---- Showing the guides a drag met ----------------------------------------------------------------------

void Aligner::drawSnappedDynamicGuides(const QPointF& movement)
{
    const SnapSettings snap = snapSettings();
    if (!snap.enabled)
        return;
    const QRectF N = m_initialSelectionBounds.translated(movement);
    clearDynamicGuides();
    m_selectionRect = N;
    const double cx = N.x() + N.width() / 2.0, cy = N.y() + N.height() / 2.0;
    using G = AlignmentGuide;
    // A copy: showing a guide does not change the list it comes from.
    const std::vector<AlignmentGuide> guides = m_dynamicGuides;
    for (const AlignmentGuide& guide : guides) {
        const double p = guide.location();
        const bool horizontal = guide.guideType() == AlignmentGuide::kHorizontal;
        const double lo = horizontal ? N.y() : N.x();
        const double hi = horizontal ? N.y() + N.height() : N.x() + N.width();
        const double mid = horizontal ? cy : cx;
        if (snap.edges && (p == G::roundPosition(lo) || p == G::roundPosition(hi)))
            addDynamicGuideFromPoint(guide.startPoint(), guide.endPoint(), horizontal);
        if (snap.centres && p == G::roundPosition(mid))
            addDynamicGuideFromPoint(guide.startPoint(), guide.endPoint(), horizontal);
    }
    refreshDrawing();
}

void Aligner::addDynamicGuideFromPoint(const QPointF& s, const QPointF& t, bool horizontal)
{
    const QRectF& S = m_selectionRect;
    AlignmentGuide guide = horizontal ? AlignmentGuide::horizontalDynamicGuide() : AlignmentGuide::verticalDynamicGuide();
    if (horizontal) {
        guide.setStartPoint({std::min(s.x(), S.x()), s.y()});
        guide.setEndPoint({std::max(S.x() + S.width(), t.x()), t.y()});
    } else {
        guide.setStartPoint({s.x(), std::min(s.y(), S.y())});
        guide.setEndPoint({t.x(), std::max(S.y() + S.height(), t.y())});
    }
    guide.setCoordinatePoint(s);
    bool absorbed = false;
    for (AlignmentGuide& shown : m_renderableGuides) {
        if (shown.compareToGuide(guide)) {
            shown.absorbStartEndFrom(guide);
            absorbed = true;
        }
    }
    if (absorbed)
        return;
    const QRectF line = calculateViewTransformedRect(QRectF(guide.startPoint(), guide.endPoint()));
    auto drawing = std::make_shared<VEZICompositeLine>(VEZIPoint{float(line.left()), float(line.top())},
                                                       VEZIPoint{float(line.right()), float(line.bottom())}, 1.0f,
                                                       guideColor());
    if (m_renderer)
        m_renderer->insertOverlayDrawing(drawing.get(), nullptr);
    m_guideLines.push_back(std::move(drawing));
    m_renderableGuides.push_back(std::move(guide));
}

void Aligner::clearDynamicGuides()
{
    if (m_renderer)
        for (const auto& line : m_guideLines)
            m_renderer->removeOverlayDrawing(line.get());
    m_guideLines.clear();
    m_renderableGuides.clear();
}

QColor Aligner::guideColor() const
{
    const std::optional<VEZIColor> color = VEZIUserPreferences().getGuideColor();
    if (!color)
        return QColor::fromRgbF(0, 1 / 3.0f, 1, 1);
    return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue), float(color->alpha));
}

QRectF Aligner::calculateViewTransformedRect(const QRectF& rect)
{
    return QRectF(rect.x() * m_scaleX, rect.y() * m_scaleY, rect.width() * m_scaleX, rect.height() * m_scaleY);
}

// ---- Highlights -----------------------------------------------------------------------------------------

std::shared_ptr<VEZICompositeDrawing> Aligner::createHighlightForRect(const QRectF& rect, bool visible, float stroke,
                                                                      const std::optional<QColor>& color)
{
    if (!m_renderer)
        return nullptr;
    auto highlight = std::make_shared<VEZICompositeRect>(toQAV(calculateViewTransformedRect(rect)),
                                                         stroke > 0 ? stroke : kDefaultHighlightStroke,
                                                         color ? *color : guideColor());
    m_highlights.push_back(highlight);
    if (visible) {
        m_renderer->insertOverlayDrawing(highlight.get(), nullptr);
        refreshDrawing();
        flushOverlay();
    }
    return highlight;
}

void Aligner::removeHighlight(const std::shared_ptr<VEZICompositeDrawing>& highlight)
{
    const auto it = std::find(m_highlights.begin(), m_highlights.end(), highlight);
    if (!highlight || it == m_highlights.end())
        return;
    if (m_renderer)
        m_renderer->removeOverlayDrawing(highlight.get());
    m_highlights.erase(it);
    refreshDrawing();
    flushOverlay();
}

void Aligner::deleteOverlayLayersForEditorObject(DVDOID editorObject, DVDProject* project)
{
    (void)editorObject, (void)project;
    clearDynamicGuides();
    clearAllOverlayDrawing();
    if (m_renderer)
        for (const auto& highlight : m_highlights)
            m_renderer->removeOverlayDrawing(highlight.get());
    m_highlights.clear();
    refreshDrawing();
    flushOverlay();
}

// ---- The author's guides as lines -----------------------------------------------------------------------

std::pair<QPointF, QPointF> Aligner::infiniteGuideLine(int32_t type, double location) const
{
    const QRectF frame = const_cast<Aligner*>(this)->calculateViewTransformedRect(canvasBounds());
    if (type == AlignmentGuide::kHorizontal) {
        const double y = location * m_scaleY;
        return {QPointF(frame.left(), y), QPointF(frame.right(), y)};
    }
    const double x = location * m_scaleX;
    return {QPointF(x, frame.top()), QPointF(x, frame.bottom())};
}

const VEZICompositeLine* Aligner::guideLine(DVDOID guide) const
{
    const auto it = m_guideMap.find(guide);
    return it == m_guideMap.end() ? nullptr : it->second.get();
}

void Aligner::placeGuideLine(DVDOID guide, int32_t type, double location)
{
    if (!m_renderer)
        return;
    const auto [start, end] = infiniteGuideLine(type, AlignmentGuide::roundPosition(location));
    auto& line = m_guideMap[guide];
    if (line) {
        line->setStartPoint(alignmentPoint(start), alignmentPoint(end));
        return;
    }
    line = std::make_unique<VEZICompositeLine>(alignmentPoint(start), alignmentPoint(end), 1.0f, guideColor());
    m_renderer->insertOverlayDrawing(line.get(), nullptr);
}

void Aligner::showGuideLine(const AlignmentGuide& guide)
{
    if (!isValidOID(guide.guideID()))
        return;
    placeGuideLine(guide.guideID(), guide.guideType(), guide.location());
    refreshDrawing();
    flushOverlay();
}

void Aligner::removeGuideLine(DVDOID guide)
{
    const auto it = m_guideMap.find(guide);
    if (it == m_guideMap.end())
        return;
    if (m_renderer)
        m_renderer->removeOverlayDrawing(it->second.get());
    m_guideMap.erase(it);
}

void Aligner::clearAllOverlayDrawing()
{
    if (m_renderer)
        for (const auto& [id, line] : m_guideMap)
            m_renderer->removeOverlayDrawing(line.get());
    m_guideMap.clear();
}

void Aligner::drawPersistentGuides(DVDOID editorObject, DVDProject* project)
{
    if (!m_renderer || !showGuides())
        return;
    for (const AlignmentGuide& guide : persistentGuidesInEditorObject(editorObject, project))
        placeGuideLine(guide.guideID(), guide.guideType(), guide.location());
    refreshDrawing();
}

void Aligner::updateOverlayForEditorObject(DVDOID editorObject, DVDProject* project)
{
    if (!project)
        return;
    const bool suspend = m_renderer && !m_renderer->suspendRefresh();
    if (suspend)
        m_renderer->setSuspendRefresh(true);
    registerObservers(project);
    // The lines of another menu's guides do not belong on this canvas.
    if (editorObject != m_editorObject)
        clearAllOverlayDrawing();
    m_editorObject = editorObject;
    updateCanvasOverlays();
    drawPersistentGuides(editorObject, project);
    if (suspend)
        m_renderer->setSuspendRefresh(false);
    flushOverlay();
}

void Aligner::createOverlayLayersForEditorObject(DVDOID editorObject, DVDProject* project)
{
    drawPersistentGuides(editorObject, project);
    refreshDrawing();
    flushOverlay();
}

// ---- Following the project's guides --------------------------------------------------------------------

bool Aligner::registerObservers(DVDProject* project)
{
    if (project == m_registeredProject)
        return project != nullptr;
    unregisterObservers();
    if (!project)
        return false;
    m_registeredProject = project;
    const MethodsFromInterfaceLayer ui(*project);
    ui.addDVDClassObserver(
        m_observers, [this](const Platform::Notification& n) { handleAddedGuide(n); }, eMESSAGE_CHILD_ADDED,
        eDVDGuideFolder_CLASSID);
    ui.addDVDClassObserver(
        m_observers, [this](const Platform::Notification& n) { handleDeletedGuide(n); }, eMESSAGE_CHILD_DELETED,
        eDVDGuideFolder_CLASSID);
    ui.addDVDClassObserver(
        m_observers, [this](const Platform::Notification& n) { handleModifiedGuide(n); }, eMESSAGE_PROPERTY_CHANGED,
        eDVDGuide_CLASSID);
    m_observers.add(VEZIPreferenceNotifications::AlignmentGuidesColorPrefChanged, nullptr,
                    [this](const Platform::Notification&) { updateOverlayColor(); });
    // The project is not kept alive by its observers: following it ends as it closes.
    m_observers.add(DVDProjectWillCloseNotification, project, [this](const Platform::Notification&) {
        clearAllOverlayDrawing();
        unregisterObservers();
    });
    return true;
}

void Aligner::unregisterObservers()
{
    if (!m_registeredProject)
        return;
    m_observers.clear();
    m_registeredProject = nullptr;
    m_editorObject = 0;
}

bool Aligner::guideBelongsHere(DVDOID guide) const
{
    if (!m_registeredProject || !isValidOID(guide) || !isValidOID(m_editorObject))
        return false;
    const MethodsFromInterfaceLayer ui(*m_registeredProject);
    const DVDOID menu = ui.getParentIDOfType(guide, eDVDMenu_CLASSID);
    return isValidOID(menu) && menu == m_editorObject;
}

void Aligner::handleAddedGuide(const Platform::Notification& note)
{
    if (!m_registeredProject || note.userInfo.isEmpty() ||
        DVDMessageHelper::getMessageTypeInNotification(note) != eMESSAGE_CHILD_ADDED)
        return;
    const DVDOID guide = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    if (!guideBelongsHere(guide))
        return;
    // A guide at 0 is being pulled out of a ruler: that drag draws its own line.
    if (!(DVDThemeInterface(*m_registeredProject).getGuideOffet(guide) > 0))
        return;
    if (!showGuides() || !m_renderer)
        return;
    const AlignmentGuide view = AlignmentGuide::guideWithGuideID(guide, m_editorObject, m_registeredProject);
    placeGuideLine(guide, view.guideType(), view.location());
    refreshDrawing();
    flushOverlay();
}

void Aligner::handleDeletedGuide(const Platform::Notification& note)
{
    if (!m_registeredProject || note.userInfo.isEmpty() ||
        DVDMessageHelper::getMessageTypeInNotification(note) != eMESSAGE_CHILD_DELETED)
        return;
    const DVDOID guide = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    if (!isValidOID(guide) || !m_guideMap.count(guide))
        return;
    removeGuideLine(guide);
    refreshDrawing();
    flushOverlay();
}

void Aligner::handleModifiedGuide(const Platform::Notification& note)
{
    if (!m_registeredProject || note.userInfo.isEmpty() ||
        DVDMessageHelper::getMessageTypeInNotification(note) != eMESSAGE_PROPERTY_CHANGED)
        return;
    const DVDOID guide = DVDMessageHelper::getSourceInNotification(note);
    if (!guideBelongsHere(guide) ||
        DVDMessageHelper::getPropertyNameNrInNotification(note) != DVDGuide::kGuideOffsetNr)
        return;
    const bool drawn = m_guideMap.count(guide) > 0;
    if (!drawn && (!showGuides() || !m_renderer))
        return;
    const AlignmentGuide view = AlignmentGuide::guideWithGuideID(guide, m_editorObject, m_registeredProject);
    placeGuideLine(guide, view.guideType(), view.location());
    refreshDrawing();
    flushOverlay();
}

void Aligner::updateOverlayColor()
{
    if (!m_registeredProject || !m_renderer)
        return;
    const QColor color = guideColor();
    // The author's lines only: a drag's lines keep their colour until it ends.
    for (const auto& [id, line] : m_guideMap)
        line->setColor(color);
    refreshDrawing();
    if (showGuides())
        flushOverlay();
}
