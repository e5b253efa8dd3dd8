// A menu button under the mouse in the menu editor: hit testing, the eight resize handles and the
// navigation sockets, and the gestures a press on the button starts (select or toggle, move the
// selection, resize, slide the content, duplicate by dragging, connect a navigation link).
#include "VEZIMenuRefreshSuspension.h"
#include "VEZIMenuAlignment.h"
#include "VEZIMenuRendererButton.h"
#include "VEZIMenuRendererEditing.h"
#include "VEZIMenuRendererLayer.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/adapter/VEZIButtonDuplicationHandler.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace menu_editing;

namespace {

bool inside(const QAVRect& r, const QPointF& p)
{
    return p.x() >= r.origin.x && p.x() < double(r.origin.x) + r.size.width && p.y() >= r.origin.y &&
           p.y() < double(r.origin.y) + r.size.height;
}

QAVRect grown(const QAVRect& r, float d)
{
    return QAVRect{{r.origin.x - d, r.origin.y - d}, {r.size.width + 2 * d, r.size.height + 2 * d}};
}

} // namespace

std::optional<VEZIMenuEvent> VEZIMenuEvent::fromQt(const QMouseEvent& event)
{
    VEZIMenuEvent e;
    e.location = event.position();
    e.modifiers = event.modifiers();
    e.timestamp = qint64(event.timestamp());
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (event.button() != Qt::LeftButton)
            return std::nullopt;
        e.type = kLeftMouseDown;
        e.clickCount = event.type() == QEvent::MouseButtonDblClick ? 2 : 1;
        return e;
    case QEvent::MouseMove:
        if (!event.buttons().testFlag(Qt::LeftButton))
            return std::nullopt;
        e.type = kLeftMouseDragged;
        return e;
    case QEvent::MouseButtonRelease:
        if (event.button() != Qt::LeftButton)
            return std::nullopt;
        e.type = kLeftMouseUp;
        return e;
    default:
        return std::nullopt;
    }
}

QRectF ButtonResizeConstraint::validRectFromTarget(const QRectF& target, const QRectF& current) const
{
    QRectF r = target;
    if (r.width() < kMinimumSide)
        r.setWidth(kMinimumSide);
    if (r.height() < kMinimumSide)
        r.setHeight(kMinimumSide);
    if (r.width() == kMinimumSide && mFromWest)
        r.moveLeft(current.x() + current.width() - kMinimumSide);
    if (r.height() == kMinimumSide && mFromNorth)
        r.moveTop(current.y() + current.height() - kMinimumSide);
    return r;
}

// ---- Hit testing ----------------------------------------------------------------------------------------

bool VEZIMenuRendererButton::pointInButton(const QPointF& point) const
{
    const QAVRect area = grown(m_ButtonBoundsRect, kHitMargin);
    if (inside(area, point))
        return true;
    return m_Selected && isOnResizeHandle(point, area) != 0;
}

int32_t VEZIMenuRendererButton::isOnResizeHandle(const QPointF& point, const QAVRect& rect) const
{
    // With an alignment controller the handles are its outline's, and a text object has none.
    if (const Aligner* aligner = m_MenuRenderer ? m_MenuRenderer->getAlignmentController() : nullptr)
        return m_IsTextOnlyButton ? 0 : aligner->alignedObjectSelectionHandleHitTest(this, point);
    return handleSquareAt(point, rect);
}

int32_t VEZIMenuRendererButton::handleSquareAt(const QPointF& point, const QAVRect& rect)
{
    const float x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const float s = kHandleSize;
    struct Handle {
        int32_t number;
        float hx, hy;
    };
    // The corners first, then the edges; the first square hit wins.
    const Handle handles[] = {{1, x, y},
                              {6, x, y + h - s},
                              {4, x, y + (h - s) / 2},
                              {5, x + w - s, y + (h - s) / 2},
                              {3, x + w - s, y},
                              {8, x + w - s, y + h - s},
                              {7, x + (w - s) / 2, y + h - s},
                              {2, x + (w - s) / 2, y}};
    for (const Handle& handle : handles)
        if (inside(grown(QAVRect{{handle.hx, handle.hy}, {s, s}}, kHandleMargin), point))
            return handle.number;
    return 0;
}

QPointF VEZIMenuRendererButton::selectionHandleLocation(int32_t handle, const QAVRect& rect)
{
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    switch (handle) {
    case 1: return {x, y};
    case 2: return {x + w / 2, y};
    case 3: return {x + w, y};
    case 4: return {x, y + h / 2};
    case 5: return {x + w, y + h / 2};
    case 6: return {x, y + h};
    case 7: return {x + w / 2, y + h};
    case 8: return {x + w, y + h};
    default: return {0, 0};
    }
}

int32_t VEZIMenuRendererButton::_resizeHandleAt(const QPointF& point) const
{
    return isOnResizeHandle(point, m_ButtonBoundsRect);
}

int32_t VEZIMenuRendererButton::getNavigationSocketFromPoint(const QPointF& point) const
{
    if (const Aligner* aligner = m_MenuRenderer ? m_MenuRenderer->getAlignmentController() : nullptr)
        return aligner->alignedObjectNavigationHandleHitTest(this, point);
    const float x = m_ButtonBoundsRect.origin.x, y = m_ButtonBoundsRect.origin.y;
    const float w = m_ButtonBoundsRect.size.width, h = m_ButtonBoundsRect.size.height;
    const std::pair<int32_t, QAVRect> sockets[] = {{3, {{x, y + (h - 20) / 2}, {10, 20}}},
                                                   {4, {{x + w - 10, y + (h - 20) / 2}, {10, 20}}},
                                                   {1, {{x + (w - 10) / 2, y}, {10, 20}}},
                                                   {2, {{x + (w - 10) / 2, y + h - 20}, {10, 20}}}};
    for (const auto& [socket, r] : sockets)
        if (inside(r, point))
            return socket;
    return 0;
}

float VEZIMenuRendererButton::_constrainedAspectRatio() const
{
    float ratio = 1.0f;
    if (isValidOID(m_ShapeOID) || isValidOID(m_ContentOID)) {
        ratio = m_ShapeAspectRatio;
    } else {
        const QRectF r = DVDButtonInterface(*m_Project).getButtonRect(m_ButtonOID);
        ratio = r.width() > 0 ? float(r.height() / r.width()) : 1.0f;
    }
    if (ratio == 0)
        _TSAssertionToLog(TSAssertionObject(), nullptr, __func__, "VEZIMenuRendererButtonEditing", __LINE__,
                          QStringLiteral("aspectRatio"));
    return ratio;
}

void VEZIMenuRendererButton::setLiveResize(bool live)
{
    m_IsInLiveResize = live;
    if (m_ShapeLayer)
        m_ShapeLayer->setUseBicubicResampling(!live);
}

// ---- Gestures -------------------------------------------------------------------------------------------

// Dragging one of the eight handles of a selected button.
class VEZIMenuButtonResizeGesture : public VEZIMenuGesture {
public:
    using Button = VEZIMenuRendererButton;
    VEZIMenuButtonResizeGesture(Button* button, int32_t handle, const VEZIMenuEvent& press)
        : m_button(button), m_handle(handle), m_press(press), m_lastEvent(press), m_last(press.location)
    {
    }
    // Given up without its release, the resize still lets go of the model button.
    ~VEZIMenuButtonResizeGesture() override
    {
        if (!m_started || m_finished)
            return;
        DVDButtonInterface(*m_button->m_Project).removeButtonRectConstraint(m_button->m_ButtonOID, constraint.get());
        m_button->setLiveResize(false);
    }
    void drag(const VEZIMenuEvent& event) override
    {
        if (!m_started)
            start();
        m_lastEvent = event;
        const QPointF p = event.location;
        if (p == m_last)
            return;
        m_button->_resizeTo(m_handle, p, event, *this);
        m_last = p;
    }
    void release(const VEZIMenuEvent& event) override
    {
        m_lastEvent = event;
        finish();
    }

    QRectF start0;
    QPointF handleLocation;
    QRectF working;
    std::shared_ptr<ButtonResizeConstraint> constraint;

private:
    void start()
    {
        m_started = true;
        if (Aligner* aligner = m_button->m_MenuRenderer->getAlignmentController())
            aligner->startMouseClickEvent(m_press, QRectF(), {}, m_button->m_MenuRenderer->menu(), m_button->m_Project);
        const DVDButtonInterface buttons(*m_button->m_Project);
        m_contentOID = m_button->m_ContentOID;
        handleLocation = Button::selectionHandleLocation(m_handle, fromBounds(buttons.getButtonBounds(m_button->m_ButtonOID)));
        m_button->setLiveResize(true);
        constraint = std::make_shared<ButtonResizeConstraint>();
        DVDButtonInterface(*m_button->m_Project).attachButtonRectConstraint(m_button->m_ButtonOID, constraint);
        const QAVRect& s = m_button->m_ShapeRect;
        start0 = QRectF(s.origin.x, s.origin.y, s.size.width, s.size.height);
        working = start0;
    }
    void finish()
    {
        if (!m_started || m_finished)
            return;
        m_finished = true;
        DVDButtonInterface(*m_button->m_Project).removeButtonRectConstraint(m_button->m_ButtonOID, constraint.get());
        m_button->setLiveResize(false);
        m_button->_renderShapeShadowForCurrentButtonSize();
        if (isValidOID(m_contentOID) && !m_button->m_IsLayeredMenu)
            m_button->_setContentAsset(m_contentOID);
        if (Aligner* aligner = m_button->m_MenuRenderer->getAlignmentController())
            aligner->endMouseClickEvent(m_lastEvent, m_button->m_MenuRenderer->menu(), m_button->m_Project);
        m_button->m_MenuRenderer->render();
    }
    static QAVRect fromBounds(const QRectF& r)
    {
        return QAVRect{{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
    }

    Button* m_button;
    int32_t m_handle;
    VEZIMenuEvent m_press;
    VEZIMenuEvent m_lastEvent;
    QPointF m_last;
    uint64_t m_contentOID = 0;
    bool m_started = false;
    bool m_finished = false;
};


// The gestures a press on a button starts; they reach into the button they act for.
struct VEZIMenuRendererButtonGestures {
    using Button = VEZIMenuRendererButton;

    // A press on the button's text: a drag soon after the press moves the button as any press would;
    // otherwise the press and the release are a click on the text.
    class TextPending : public VEZIMenuGesture {
    public:
        TextPending(Button* button, const VEZIMenuEvent& press) : m_button(button), m_press(press) {}
        void drag(const VEZIMenuEvent& event) override
        {
            if (m_decided)
                return;
            m_decided = true;
            if (event.timestamp - m_press.timestamp <= kTextClickWaitMs) {
                VEZIMenuRenderer* renderer = m_button->m_MenuRenderer;
                m_button->_mouseDown(m_press);
                VEZIMenuGesture* next = renderer->currentGesture();
                if (next && next != this)
                    next->drag(event);
                else
                    renderer->endGesture(this);
                return;
            }
            m_button->_handleTextMouseDown(m_press);
        }
        void release(const VEZIMenuEvent& event) override
        {
            if (!m_decided)
                m_button->_handleTextMouseDown(m_press);
            m_button->_handleTextMouseUp(event);
        }

    private:
        Button* m_button;
        VEZIMenuEvent m_press;
        bool m_decided = false;
    };

    // A press away from the handles: the first drag moves the selection, a release without one is a click.
    class Press : public VEZIMenuGesture {
    public:
        Press(Button* button, const VEZIMenuEvent& press) : m_button(button), m_press(press) {}
        void drag(const VEZIMenuEvent& event) override
        {
            VEZIMenuRenderer* renderer = m_button->m_MenuRenderer;
            m_button->_moveOnFirstDrag(m_press, event);
            VEZIMenuGesture* next = renderer->currentGesture();
            if (next && next != this)
                next->drag(event);
            else
                renderer->endGesture(this);
        }
        void release(const VEZIMenuEvent&) override { m_button->_click(m_press); }

    private:
        Button* m_button;
        VEZIMenuEvent m_press;
    };

    // Option and Shift: the content picture slides inside the shape, −1 … +1 on each axis.
    class SlideContent : public VEZIMenuGesture {
    public:
        SlideContent(Button* button, const VEZIMenuEvent& press)
            : m_button(button), m_start(press.location), m_startOffset(button->m_CurrentImageOffset)
        {
        }
        void drag(const VEZIMenuEvent& event) override
        {
            const QPointF p = event.location;
            if (p == m_start || p == m_last)
                return;
            m_last = p;
            const Button& b = *m_button;
            const VEZISize scale = b._calcMaskToShapeScale();
            const VEZISize image = b.mImageWithMaskLayer.mSize;
            const QAVRect mask = b.mShapeMaskImage ? b.m_MaskRect : QAVRect{};
            const double ex = (double(image.width) - mask.size.width) / 2;
            const double ey = (double(image.height) - mask.size.height) / 2;
            double rx, ry;
            if (b.mShapeMaskImage) {
                rx = double(image.width) / (double(mask.size.width) * scale.width);
                ry = double(image.height) / (double(mask.size.height) * scale.height);
            } else {
                rx = double(image.width) / b.m_ShapeRect.size.width;
                ry = double(image.height) / b.m_ShapeRect.size.height;
            }
            // A picture with no overflow on an axis cannot slide along it.
            const auto axis = [](double moved, double extent, double ratio, double from) {
                if (!(extent != 0) || !std::isfinite(ratio))
                    return from;
                return std::clamp(moved / extent * ratio + from, -1.0, 1.0);
            };
            const QPointF offset(axis(p.x() - m_start.x(), ex, rx, m_startOffset.x),
                                 axis(p.y() - m_start.y(), ey, ry, m_startOffset.y));
            DVDButtonInterface(*b.m_Project).setButtonContentAssetOffset(b.m_ButtonOID, offset);
        }
        void release(const VEZIMenuEvent&) override {}

    private:
        Button* m_button;
        QPointF m_start;
        QPointF m_last{std::nan(""), std::nan("")};
        VEZIPoint m_startOffset;
    };

    // Option on a button: once the mouse has moved far enough the selection is duplicated by the
    // duplication offset and the copy follows the mouse.
    class Duplicate : public VEZIMenuGesture {
    public:
        Duplicate(Button* button, const VEZIMenuEvent& press) : m_button(button), m_press(press) {}
        void drag(const VEZIMenuEvent& event) override
        {
            const double dx = event.location.x() - m_press.location.x();
            const double dy = event.location.y() - m_press.location.y();
            if (std::abs(dx) <= VEZIButtonDuplicationHandler::s_DefaultDupDragX &&
                std::abs(dy) <= VEZIButtonDuplicationHandler::s_DefaultDupDragY)
                return;
            VEZIMenuRenderer* renderer = m_button->m_MenuRenderer;
            const QPointF offset(dx < 0 ? -VEZIButtonDuplicationHandler::s_DefaultDupOffsetX
                                        : VEZIButtonDuplicationHandler::s_DefaultDupOffsetX,
                                 dy < 0 ? -VEZIButtonDuplicationHandler::s_DefaultDupOffsetY
                                        : VEZIButtonDuplicationHandler::s_DefaultDupOffsetY);
            if (!m_button->m_Selected) {
                renderer->deselectAllButtons();
                MethodsFromInterfaceLayer(*m_button->m_Project).setSelected(m_button->m_ButtonOID, true);
            }
            if (renderer->duplicateSelectionWithOffset(offset)) {
                renderer->dragSelection(m_press);
                VEZIMenuGesture* next = renderer->currentGesture();
                if (next && next != this) {
                    next->drag(event);
                    return;
                }
            }
            renderer->endGesture(this);
        }
        void release(const VEZIMenuEvent&) override {}

    private:
        Button* m_button;
        VEZIMenuEvent m_press;
    };
};

bool VEZIMenuRendererButton::processMouse(const QPointF& point, bool mouseDown, const VEZIMenuEvent& event)
{
    const bool hit = pointInButton(point);
    const bool textHit = (m_HasTextToDraw || m_IsTextOnlyButton) && inside(_calcTextRect(), point);
    if (!hit && !textHit)
        return false;
    const int32_t state = m_MenuRenderer->getRenderingState();
    bool general;
    if (m_IsTextOnlyButton)
        general = state > 2;
    else
        general = !textHit || state > 2 || event.clickCount > 1;
    if (!mouseDown) {
        // A release that no gesture took: the general handler does nothing with it.
        if (!general)
            _handleTextMouseUp(event);
        return true;
    }
    if (general)
        _mouseDown(event);
    else
        m_MenuRenderer->beginGesture(std::make_shared<VEZIMenuRendererButtonGestures::TextPending>(this, event));
    return true;
}

void VEZIMenuRendererButton::_handleTextMouseDown(const VEZIMenuEvent&)
{
    if (m_MenuRenderer->currentTextEditingButton() != this)
        m_MenuRenderer->endCurrentTextEditSession();
}

void VEZIMenuRendererButton::_handleTextMouseUp(const VEZIMenuEvent& event)
{
    VEZIMenuRenderer* renderer = m_MenuRenderer;
    const uint64_t oid = m_ButtonOID;
    if (m_Selected) {
        if (event.shift() || event.command()) {
            renderer->deselectButton(this);
        } else {
            if (!m_IsLayeredMenu)
                beginTextEditSessionWithSelection(true);
            renderer->selectionChanged();
            renderer->setKeyButtonOID(oid);
        }
    } else {
        renderer->selectButton(this, event.shift() || event.command());
        renderer->broadcastPreviewButtonClick(oid);
    }
}

void VEZIMenuRendererButton::_mouseDown(const VEZIMenuEvent& event)
{
    VEZIMenuRenderer* renderer = m_MenuRenderer;
    const QPointF p = event.location;
    renderer->endCurrentTextEditSession();
    if (renderer->getRenderingState() > 2) {
        renderer->setKeyButtonOID(m_ButtonOID);
        renderer->broadcastPreviewButtonClick(m_ButtonOID);
        return;
    }
    if (event.option() && event.shift()) {
        renderer->beginGesture(std::make_shared<VEZIMenuRendererButtonGestures::SlideContent>(this, event));
        return;
    }
    const int32_t handle = _resizeHandleAt(p);
    if (_processAltKeyOnMouseDown(event, p, handle))
        return;
    if (handle != 0) {
        // The handles of an unselected button do nothing.
        if (m_Selected)
            renderer->beginGesture(std::make_shared<VEZIMenuButtonResizeGesture>(this, handle, event));
        return;
    }
    renderer->beginGesture(std::make_shared<VEZIMenuRendererButtonGestures::Press>(this, event));
}

bool VEZIMenuRendererButton::_processAltKeyOnMouseDown(const VEZIMenuEvent& event, const QPointF& point,
                                                       int32_t handle)
{
    if (!event.option())
        return false;
    if (isDVDButton() && event.command()) {
        if (const int32_t socket = getNavigationSocketFromPoint(point)) {
            m_MenuRenderer->buttonNavigationDragWithEvent(event, m_ButtonOID, socket);
            return true;
        }
    }
    if (handle != 0)
        return false;
    m_MenuRenderer->beginGesture(std::make_shared<VEZIMenuRendererButtonGestures::Duplicate>(this, event));
    return true;
}

void VEZIMenuRendererButton::_moveOnFirstDrag(const VEZIMenuEvent& press, const VEZIMenuEvent& drag)
{
    VEZIMenuRenderer* renderer = m_MenuRenderer;
    {
        RefreshSuspension suspension(renderer, true);
        if (!(drag.command() || drag.shift()) && !m_Selected)
            renderer->deselectAllButtons();
        MethodsFromInterfaceLayer(*m_Project).setSelected(m_ButtonOID, true);
    }
    renderer->compositeOverlay();
    if (m_IsLayeredMenu)
        renderer->refreshPhotoShopLayer();
    renderer->render();
    renderer->resetCursorRects();
    renderer->broadcastPreviewButtonClick(m_ButtonOID);
    renderer->selectionChanged();
    renderer->setKeyButtonOID(m_ButtonOID);
    m_IsInLiveResize = true;
    renderer->dragSelection(press, [this] { m_IsInLiveResize = false; });
}

void VEZIMenuRendererButton::_click(const VEZIMenuEvent& press)
{
    VEZIMenuRenderer* renderer = m_MenuRenderer;
    const uint64_t oid = m_ButtonOID;
    {
        RefreshSuspension suspension(renderer, true);
        if (press.shift() || press.command()) {
            if (m_Selected)
                renderer->deselectButton(this);
            else
                renderer->selectButton(this, true);
        } else if (press.clickCount > 1 && DVDButtonInterface(*m_Project).getButtonTarget(oid) != 0) {
            renderer->endCurrentTextEditSession();
            if (QAVRenderCanvas* canvas = renderer->canvas())
                canvas->registerHitFor(oid, nullptr);
        } else {
            renderer->selectButton(this, false);
        }
    }
    renderer->compositeOverlay();
    if (m_IsLayeredMenu)
        renderer->refreshPhotoShopLayer();
    renderer->render();
    renderer->resetCursorRects();
}

void VEZIMenuRendererButton::_resizeTo(int32_t handle, const QPointF& rawPoint, const VEZIMenuEvent& event,
                                       VEZIMenuButtonResizeGesture& resize)
{
    const double W = m_MenuRenderer->size().width, H = m_MenuRenderer->size().height;
    const double f = event.option() ? 2 : 1;
    const QRectF& s0 = resize.start0;
    const double x0 = s0.x(), y0 = s0.y(), w0 = s0.width(), h0 = s0.height();
    const double cx = x0 + w0 / 2, cy = y0 + h0 / 2;
    const double ex = x0 - rawPoint.x(), ey = y0 - rawPoint.y();
    QPointF point = rawPoint;
    if (Aligner* aligner = m_MenuRenderer->getAlignmentController())
        point = aligner->alignPoint(rawPoint, m_MenuRenderer->menu(), m_Project);
    const double dx = point.x() - resize.handleLocation.x(), dy = point.y() - resize.handleLocation.y();
    double x = resize.working.x(), y = resize.working.y(), w = resize.working.width(), h = resize.working.height();
    bool north = false, west = false;
    const bool shift = event.shift();
    const bool textSide = m_IsTextOnlyButton && (handle == 4 || handle == 5);
    if (textSide) {
        const double tw = _calcTextSize().width;
        west = handle == 4;
        if (handle == 4 && w0 - f * dx > tw) {
            w = w0 - f * dx;
            x = x0 + f * dx;
        } else if (handle == 5 && w0 + f * dx > tw) {
            w = w0 + f * dx;
        }
    } else {
        switch (handle) {
        case 1: x = x0 + f * dx, y = y0 + f * dy, w = w0 - f * dx, h = h0 - f * dy, north = west = true; break;
        case 2: y = y0 + f * dy, h = h0 - f * dy, north = true; break;
        case 3: y = y0 + f * dy, w = w0 + f * dx, h = h0 - f * dy, north = true; break;
        case 4: x = x0 + f * dx, w = w0 - f * dx, west = true; break;
        case 5: w = w0 + f * dx; break;
        case 6: x = x0 + f * dx, w = w0 - f * dx, h = h0 + f * dy, west = true; break;
        case 7: h = h0 + f * dy; break;
        case 8: w = w0 + f * dx, h = h0 + f * dy; break;
        default: break;
        }
    }
    const double a = _constrainedAspectRatio();
    if (shift && !textSide) {
        const double right = x0 + w0, bottom = y0 + h0;
        const double aex = std::abs(ex), aey = std::abs(ey);
        const auto keep = [&](bool byWidth) {
            if (byWidth)
                h = w * a;
            else
                w = h / a;
        };
        switch (handle) {
        case 1: keep(aex > aey), x = right - w, y = bottom - h; break;
        case 3: keep(aex - w0 > aey), y = bottom - h; break;
        case 6: keep(aex > aey - h0), x = right - w, y = y0; break;
        case 8: keep(aex - w0 > aey - h0); break;
        case 2:
        case 7: {
            const double w2 = h / a;
            x -= (w2 - w) / 2;
            w = w2;
            break;
        }
        case 4: {
            const double h2 = w * a;
            y -= (h2 - h) / 2;
            h = h2;
            break;
        }
        case 5: {
            const double h2 = w * a;
            y -= (h2 - h) / 2;
            h = y + h2 > H ? H - y : h2;
            break;
        }
        default: break;
        }
    }
    if (event.option()) {
        x += cx - (x + w / 2);
        y += cy - (y + h / 2);
    }
    x = std::max(0.0, x);
    if (x + w > W) {
        w = W - x;
        if (shift)
            h = w * a;
    }
    y = std::max(0.0, y);
    if (y + h > H) {
        h = H - y;
        if (shift)
            w = h / a;
    }
    resize.working = QRectF(x, y, w, h);
    resize.constraint->setFromWest(west, north);
    DVDButtonInterface(*m_Project).setButtonRect(m_ButtonOID, resize.working);
}
