#include "VEZIMenuRendererEditorDrawings.h"

#include "VEZIMenuRendererButton.h"

#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Compositing/VEZICompositorStackInfo.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "Graphics/GraphicsContext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QAVRect toQAVRect(const QRectF& r)
{
    return QAVRect{{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
}

// Where an outline's lines run: half the stroke inside the rectangle, so that a 1-pixel line lies on
// the pixel centres of the rectangle's own edge columns and rows instead of on the boundary between
// two pixels (where the rasteriser puts it outside on one side and inside on the other).
QAVRect drawingRect(const QRectF& r, float stroke)
{
    if (stroke <= 0)
        return toQAVRect(r);
    const double half = std::max(0.0, std::min(double(stroke) / 2, std::min(r.width(), r.height()) / 2));
    return toQAVRect(r.adjusted(half, half, -half, -half));
}

double roundCoordinate(double v) { return std::floor(v + 0.5); }

} // namespace

// ---- One rectangle of the overlay ---------------------------------------------------------------------------

VEZIOverlayRect::VEZIOverlayRect(QAVRendererImpl* renderer, const QRectF& bounds, float stroke, const QColor& color,
                                 uint16_t linePattern)
    : m_renderer(renderer), m_bounds(bounds),
      m_drawing(std::make_unique<VEZICompositeRect>(drawingRect(bounds, stroke), stroke, color))
{
    m_drawing->setLinePattern(linePattern);
}

VEZIOverlayRect::~VEZIOverlayRect() { setVisible(false); }

bool VEZIOverlayRect::setBounds(const QRectF& bounds)
{
    if (bounds == m_bounds)
        return false;
    m_bounds = bounds;
    m_drawing->setBounds(drawingRect(bounds, m_drawing->stroke()));
    return true;
}

bool VEZIOverlayRect::setVisible(bool visible)
{
    if (visible == m_visible)
        return false;
    m_visible = visible;
    if (m_renderer) {
        if (visible)
            m_renderer->insertOverlayDrawing(m_drawing.get(), nullptr);
        else
            m_renderer->removeOverlayDrawing(m_drawing.get());
    }
    return true;
}

// ---- The outline and knobs of one object ----------------------------------------------------------------

const std::array<QColor, 3> VEZIMenuObjectOverlay::kOutlineColors{QColor(51, 56, 67), QColor(104, 108, 119),
                                                                  QColor(154, 158, 168)};
const std::array<uint16_t, 3> VEZIMenuObjectOverlay::kOutlinePatterns{0x1111, 0x2222, 0x4444};

VEZIMenuObjectOverlay::VEZIMenuObjectOverlay(QAVRendererImpl* renderer, int32_t selectionType, const QRectF& viewRect,
                                             const QString& name, bool selected, bool outlineVisible,
                                             VEZICompositeLayerBase* knobLayer)
    : m_renderer(renderer), m_selectionType(selectionType), m_bounds(roundedRect(viewRect)), m_knobLayer(knobLayer)
{
    if (knobLayer && knobLayer->getPixelWidth() > 0 && knobLayer->getPixelHeight() > 0)
        m_knobSize = QSizeF(knobLayer->getPixelWidth(), knobLayer->getPixelHeight());
    if (selectionType == VEZIMenuRendererButton::kSelectionButton)
        for (size_t i = 0; i < kOutlineColors.size(); ++i)
            m_outline.push_back(
                std::make_unique<VEZIOverlayRect>(renderer, m_bounds, 1.0f, kOutlineColors[i], kOutlinePatterns[i]));
    update(viewRect, name, selected, outlineVisible);
}

// Every drawing leaves the overlay with its rectangle; the knobs' entries go from the overlay layers.
VEZIMenuObjectOverlay::~VEZIMenuObjectOverlay()
{
    _removeLabel();
    if (m_renderer)
        for (VEZICompositorStackInfo* knob : m_knobHandlers)
            m_renderer->removeOverlayLayerByHandler(knob);
}

bool VEZIMenuObjectOverlay::_updateKnobs(bool moved)
{
    if (!m_renderer || !m_knobLayer)
        return false;
    bool changed = false;
    // Made once, when first shown; afterwards only moved, shown and hidden.
    if (m_knobHandlers.empty()) {
        if (!m_knobsVisible)
            return false;
        for (size_t i = 0; i < knobCoordinates(m_bounds, m_selectionType, m_knobSize).size(); ++i)
            if (VEZICompositorStackInfo* knob = m_renderer->insertOverlayLayer(m_knobLayer, nullptr))
                m_knobHandlers.push_back(knob);
        moved = changed = true;
    }
    if (moved) {
        const std::vector<QPointF> places = knobCoordinates(m_bounds, m_selectionType, m_knobSize);
        for (size_t i = 0; i < places.size() && i < m_knobHandlers.size(); ++i)
            m_knobHandlers[i]->moveTo(float(places[i].x()), float(places[i].y()));
        changed = true;
    }
    for (VEZICompositorStackInfo* knob : m_knobHandlers) {
        if (knob->getVisible() != m_knobsVisible) {
            knob->setVisible(m_knobsVisible);
            changed = true;
        }
    }
    return changed;
}

void VEZIMenuObjectOverlay::_removeLabel()
{
    if (m_labelHandler && m_renderer)
        m_renderer->removeOverlayLayerByHandler(m_labelHandler);
    m_labelHandler = nullptr;
    m_label.reset();
    m_labelShown = false;
    m_labelText.clear();
}

bool VEZIMenuObjectOverlay::_updateLabel(const QString& name, bool outlineVisible)
{
    if (m_selectionType == VEZIMenuRendererButton::kSelectionTextObject)
        return false;
    bool changed = false;
    if (m_label && name != m_labelText) {
        _removeLabel();
        changed = true;
    }
    if (!m_label && outlineVisible && !name.isEmpty()) {
        // Drawn once; afterwards the label is only moved, shown and hidden.
        QFont font(QStringLiteral("Helvetica"));
        font.setPointSizeF(12);
        const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, name);
        const int32_t w = int32_t(size.width()), h = int32_t(size.height());
        if (w > 0 && h > 0) {
            m_label = std::make_unique<VEZICompositeLayerBase>(w, h);
            // The layer keeps its own painter on the bitmap: a second one could not begin there.
            const auto& context = m_label->getNSGraphicsContext();
            if (QPainter* painter = context ? context->drellworkPort() : nullptr) {
                painter->save();
                painter->setFont(font);
                painter->setPen(Qt::white);
                painter->drawText(QRectF(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop, name);
                painter->restore();
            }
            m_labelText = name;
            m_labelHandler = m_renderer ? m_renderer->insertOverlayLayer(m_label.get(), nullptr) : nullptr;
            m_labelShown = false;
            changed = true;
        }
    }
    if (m_labelHandler) {
        m_labelHandler->moveTo(float(m_bounds.x()), float(m_bounds.y()));
        if (m_labelShown != outlineVisible) {
            m_labelShown = outlineVisible;
            m_labelHandler->setVisible(outlineVisible);
            changed = true;
        }
    }
    return changed;
}

bool VEZIMenuObjectOverlay::outlineIsVisible() const { return !m_outline.empty() && m_outline.front()->isVisible(); }

bool VEZIMenuObjectOverlay::update(const QRectF& viewRect, const QString& name, bool selected, bool outlineVisible)
{
    bool changed = false;
    const QRectF bounds = roundedRect(viewRect);
    const bool moved = bounds != m_bounds;
    if (moved) {
        m_bounds = bounds;
        for (const auto& line : m_outline)
            changed |= line->setBounds(bounds);
    }
    for (const auto& line : m_outline)
        changed |= line->setVisible(outlineVisible);
    changed |= _updateLabel(name, outlineVisible);
    m_knobsVisible = selected;
    changed |= _updateKnobs(moved);
    return changed;
}

QRectF VEZIMenuObjectOverlay::roundedRect(const QRectF& r)
{
    const double left = roundCoordinate(r.left()), top = roundCoordinate(r.top());
    const double right = roundCoordinate(r.left() + r.width()), bottom = roundCoordinate(r.top() + r.height());
    return QRectF(left, top, right - left, bottom - top);
}

std::vector<QPointF> VEZIMenuObjectOverlay::knobCoordinates(const QRectF& r, int32_t selectionType, QSizeF knobSize)
{
    const double hw = std::floor(knobSize.width() * 0.5 + 0.5), hh = std::floor(knobSize.height() * 0.5 + 0.5);
    const auto rounded = [](double x, double y) { return QPointF(roundCoordinate(x), roundCoordinate(y)); };
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    if (selectionType == VEZIMenuRendererButton::kSelectionTextObject) {
        const double m = y + h / 2;
        return {rounded(x - hw, m - hh), rounded(x + w - hw, m - hh)};
    }
    const QPointF k0 = rounded(x - hw, y - hh), k1 = rounded(x + w - hw, y - hh);
    const QPointF k2 = rounded(x + w - hw, y + h - hh), k3 = rounded(x - hw, y + h - hh);
    return {k0,
            k1,
            k2,
            k3,
            rounded((k0.x() + k1.x()) / 2, k0.y()),
            rounded(k1.x(), (k1.y() + k2.y()) / 2),
            rounded((k2.x() + k3.x()) / 2, k2.y()),
            rounded(k0.x(), (k0.y() + k3.y()) / 2)};
}

int32_t VEZIMenuObjectOverlay::selectionHandleFromKnobIndex(int32_t index, int32_t selectionType)
{
    if (selectionType == VEZIMenuRendererButton::kSelectionTextObject) {
        switch (index) {
        case 0: return 4;
        case 1: return 5;
        default: return 0;
        }
    }
    static constexpr int32_t kHandles[8] = {1, 3, 8, 6, 2, 5, 7, 4};
    return index >= 0 && index < 8 ? kHandles[index] : 0;
}

std::vector<QRectF> VEZIMenuObjectOverlay::selectionHandleRects() const
{
    std::vector<QRectF> rects;
    if (!m_knobsVisible)
        return rects;
    for (const QPointF& k : knobCoordinates(m_bounds, m_selectionType, m_knobSize))
        rects.emplace_back(k.x() - 1, k.y() - 1, m_knobSize.width() + 2, m_knobSize.height() + 2);
    return rects;
}

int32_t VEZIMenuObjectOverlay::selectionHandleHitTest(const QPointF& p) const
{
    const std::vector<QRectF> rects = selectionHandleRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        const QRectF& r = rects[i];
        // Left and top edges inside, right and bottom outside.
        if (p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom())
            return selectionHandleFromKnobIndex(int32_t(i), m_selectionType);
    }
    return 0;
}

// ---- Safe areas ---------------------------------------------------------------------------------------------

const QColor TVSafeAreaDrawing::kBandColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f);
const QColor TVSafeAreaDrawing::kGuideColor = QColor::fromRgbF(0.0f, 1.0f / 3.0f, 1.0f, 1.0f);

std::array<QRectF, 4> TVSafeAreaDrawing::bandRects(const QRectF& a, double inset)
{
    const float p = float(std::clamp(inset, 0.0, 0.5));
    const float x = float(a.x()), y = float(a.y()), w = float(a.width()), h = float(a.height());
    const float ph = p * h, pw = p * w;
    const float inner = float(1.0 - 2.0 * double(p)), outer = float(1.0 - double(p));
    return {QRectF(x, y, w, ph), QRectF(x, y + ph, pw, inner * h), QRectF(x, y + outer * h, w, ph),
            QRectF(x + outer * w, y + ph, pw, inner * h)};
}

QRectF TVSafeAreaDrawing::safeRect(const std::array<QRectF, 4>& bands)
{
    const double left = bands[1].x() + bands[1].width();
    return QRectF(left, bands[1].y(), bands[3].x() - left, bands[1].height());
}

TVSafeAreaDrawing::TVSafeAreaDrawing(QAVRendererImpl* renderer, const QRectF& bounds)
    : m_renderer(renderer), m_bounds(bounds)
{
    const auto action = bandRects(bounds, kActionSafeInset);
    const auto title = bandRects(bounds, kTitleSafeInset);
    m_actionGuide = std::make_unique<VEZIOverlayRect>(renderer, safeRect(action), 1.0f, kGuideColor);
    m_titleGuide = std::make_unique<VEZIOverlayRect>(renderer, safeRect(title), 1.0f, kGuideColor);
    for (size_t i = 0; i < 4; ++i) {
        m_actionBands[i] = std::make_unique<VEZIOverlayRect>(renderer, action[i], 0.0f, kBandColor);
        m_titleBands[i] = std::make_unique<VEZIOverlayRect>(renderer, title[i], 0.0f, kBandColor);
    }
}

TVSafeAreaDrawing::~TVSafeAreaDrawing()
{
    // Every drawing leaves the overlay with its rectangle; the renderer redraws without them.
    const bool shown = isVisible(true) || isVisible(false);
    for (auto& band : m_actionBands)
        band.reset();
    for (auto& band : m_titleBands)
        band.reset();
    m_actionGuide.reset();
    m_titleGuide.reset();
    if (shown && m_renderer)
        m_renderer->refreshDrawing();
}

bool TVSafeAreaDrawing::isVisible(bool isActionSafe) const
{
    return (isActionSafe ? m_actionBands : m_titleBands)[0]->isVisible();
}

void TVSafeAreaDrawing::setVisible(bool visible, bool isActionSafe)
{
    if (isVisible(isActionSafe) == visible)
        return;
    if (isActionSafe) {
        for (const auto& band : m_actionBands)
            band->setVisible(visible);
    } else {
        for (const auto& band : m_titleBands)
            band->setVisible(visible);
        m_titleGuide->setVisible(visible);
    }
    // The action-safe outline always ends above every band and the title-safe outline.
    m_actionGuide->setVisible(false);
    m_actionGuide->setVisible(isVisible(true));
    if (m_renderer)
        m_renderer->refreshDrawing();
}

void TVSafeAreaDrawing::setBounds(const QRectF& bounds)
{
    if (bounds == m_bounds)
        return;
    m_bounds = bounds;
    const auto action = bandRects(bounds, kActionSafeInset);
    const auto title = bandRects(bounds, kTitleSafeInset);
    for (size_t i = 0; i < 4; ++i) {
        m_actionBands[i]->setBounds(action[i]);
        m_titleBands[i]->setBounds(title[i]);
    }
    m_actionGuide->setBounds(safeRect(action));
    m_titleGuide->setBounds(safeRect(title));
    if (m_renderer)
        m_renderer->refreshDrawing();
}
