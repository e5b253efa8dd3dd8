// The menu renderer's mouse and keyboard in the menu editor: a press goes to the buttons first, what
// none takes draws a new button, drop zone or text object or the selection marquee on empty space; a
// pressed button moves the selection; a socket drags a navigation link; keys delete and nudge.
#include "VEZIMenuAlignment.h"
#include "VEZIMenuRefreshSuspension.h"
#include "VEZIMenuRenderer.h"
#include "VEZIMenuRendererButton.h"
#include "VEZIMenuRendererCursors.h"
#include "VEZIMenuRendererEditing.h"
#include "VEZIMenuRendererLayer.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/Compositing/VEZICompositeManager.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "SXStackHandleClass.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace menu_editing;

namespace {

QRectF spanning(const QPointF& a, const QPointF& b)
{
    // The union of the 1 × 1 squares at both points.
    const double left = std::min(a.x(), b.x()), top = std::min(a.y(), b.y());
    return QRectF(left, top, std::max(a.x(), b.x()) + 1 - left, std::max(a.y(), b.y()) + 1 - top);
}

QAVRect toQAV(const QRectF& r)
{
    return QAVRect{{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
}

bool intersects(const QRectF& r, const QAVRect& b)
{
    return r.intersects(QRectF(b.origin.x, b.origin.y, b.size.width, b.size.height));
}

QRectF toRectF(const QAVRect& r)
{
    return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

} // namespace

// ---- Gestures of the renderer ---------------------------------------------------------------------------

struct VEZIMenuRendererGestures {
    // A press on empty space: the first event decides between drawing (a drag) and a click.
    class EmptySpace : public VEZIMenuGesture {
    public:
        EmptySpace(VEZIMenuRenderer* r, const VEZIMenuEvent& press) : m_r(r), m_press(press) {}
        void drag(const VEZIMenuEvent& event) override
        {
            if (!m_decided) {
                m_decided = true;
                if (m_r->getRenderingState() <= 2) {
                    m_drawing = true;
                } else {
                    m_r->_emptySpaceClick(m_press);
                    return;
                }
            }
            if (!m_drawing)
                return;
            // Nothing happens until the mouse has moved far enough on both axes.
            if (std::abs(event.location.x() - m_press.location.x()) < kCreateThreshold ||
                std::abs(event.location.y() - m_press.location.y()) < kCreateThreshold)
                return;
            m_drawing = false;
            m_r->_startDrawing(m_press, event);
            VEZIMenuGesture* next = m_r->currentGesture();
            if (next && next != this)
                next->drag(event);
            else
                m_r->endGesture(this);
        }
        void release(const VEZIMenuEvent&) override
        {
            if (!m_decided)
                m_r->_emptySpaceClick(m_press);
        }

    private:
        VEZIMenuRenderer* m_r;
        VEZIMenuEvent m_press;
        bool m_decided = false;
        bool m_drawing = false;
    };

    // Sizing a new object between the start point and the mouse.
    class Sizing : public VEZIMenuGesture {
    public:
        Sizing(VEZIMenuRenderer* r, uint64_t oid, const QPointF& anchor, float ratio)
            : m_r(r), m_oid(oid), m_anchor(anchor), m_ratio(ratio)
        {
        }
        ~Sizing() override
        {
            if (m_finished)
                return;
            if (VEZIMenuRendererButton* button = m_r->_buttonWithOID(m_oid))
                button->setLiveResize(false);
        }
        void drag(const VEZIMenuEvent& event) override
        {
            m_lastEvent = event;
            QPointF p = event.location;
            if (Aligner* aligner = m_r->getAlignmentController())
                p = aligner->alignPoint(p, m_r->menu(), m_r->project());
            if (p != m_last) {
                QRectF rect = spanning(m_anchor, p);
                if (event.shift()) {
                    const double m = std::max(rect.width(), rect.height());
                    QSizeF size = rect.size();
                    if (std::abs(m_anchor.x() - p.x()) > std::abs(m_anchor.y() - p.y()))
                        size.setHeight(m_ratio * m);
                    else
                        size.setWidth(m_ratio != 0 ? m / m_ratio : m);
                    rect.setSize(DVDMenuInterface(*m_r->project()).correctMenuSize(m_r->menu(), size));
                }
                DVDButtonInterface(*m_r->project()).setButtonRect(m_oid, rect);
                m_last = p;
            }
            m_r->render();
        }
        void release(const VEZIMenuEvent& event) override
        {
            m_lastEvent = event;
            finish();
        }

    private:
        void finish()
        {
            if (m_finished)
                return;
            m_finished = true;
            VEZIMenuRendererButton* button = m_r->_buttonWithOID(m_oid);
            if (button) {
                button->setLiveResize(false);
                button->setNeedsReRead();
                button->reReadButton();
            }
            if (Aligner* aligner = m_r->getAlignmentController())
                aligner->endMouseClickEvent(m_lastEvent, m_r->menu(), m_r->project());
            if (button) {
                button->setOutlineVisible(m_r->getButtonOutlinesVisible());
                if (DVDButtonInterface(*m_r->project()).getButtonIsTextOnly(m_oid))
                    button->beginTextEditSessionWithSelection(true);
            }
            m_r->render();
        }

        VEZIMenuRenderer* m_r;
        uint64_t m_oid;
        QPointF m_anchor;
        float m_ratio;
        QPointF m_last{std::nan(""), std::nan("")};
        VEZIMenuEvent m_lastEvent;
        bool m_finished = false;
    };

    // Ctrl-drag: the marquee selects every button it touches.
    class Marquee : public VEZIMenuGesture {
    public:
        Marquee(VEZIMenuRenderer* r, const VEZIMenuEvent& press, bool extend) : m_r(r), m_start(press.location)
        {
            const QAVRect start{{float(m_start.x()), float(m_start.y())}, {1, 1}};
            m_outline = std::make_shared<VEZICompositeRect>(start, 1.0f, QColor::fromRgbF(221 / 255.0f, 221 / 255.0f, 221 / 255.0f, 1));
            m_fill = std::make_shared<VEZICompositeRect>(start, 0.0f, QColor::fromRgbF(0, 0, 0, 0.12f));
            if (VEZICompositeManager* compositor = m_r->m_CompositeManager.get()) {
                compositor->insertOverlayDrawing(m_fill, nullptr);
                compositor->insertOverlayDrawing(m_outline, nullptr);
            }
            if (extend) {
                for (const auto& b : m_r->m_MenuButtons)
                    if (b->isSelected())
                        m_keep.push_back(b.get());
            } else {
                RefreshSuspension s(m_r, true);
                m_r->deselectAllButtons();
            }
            m_r->compositeOverlay();
            m_r->render();
        }
        // A marquee given up without its release (the menu went) only takes its drawings away.
        ~Marquee() override
        {
            if (m_finished)
                return;
            if (VEZICompositeManager* compositor = m_r->m_CompositeManager.get()) {
                compositor->removeOverlayDrawing(m_fill.get());
                compositor->removeOverlayDrawing(m_outline.get());
            }
        }
        void drag(const VEZIMenuEvent& event) override
        {
            const QPointF p = event.location;
            if (p == m_last)
                return;
            m_last = p;
            const QRectF r = spanning(m_start, p);
            Aligner* aligner = m_r->getAlignmentController();
            {
                RefreshSuspension s(m_r, true);
                for (const auto& b : m_r->m_MenuButtons) {
                    if (intersects(r, b->rect())) {
                        if (!b->isSelected())
                            m_candidate = b->getOID();
                        b->forceSelected();
                    } else if (std::find(m_keep.begin(), m_keep.end(), b.get()) == m_keep.end()) {
                        b->forceOff();
                    }
                    if (aligner)
                        aligner->alignedObjectChangedStatus(b.get());
                }
            }
            const QRectF shown = aligner ? aligner->calculateViewTransformedRect(r) : r;
            m_outline->setBounds(toQAV(shown));
            m_fill->setBounds(toQAV(shown));
            if (VEZICompositeManager* compositor = m_r->m_CompositeManager.get())
                compositor->refreshDrawing();
            m_r->compositeOverlay();
            m_r->render();
        }
        void release(const VEZIMenuEvent&) override { finish(); }

    private:
        void finish()
        {
            if (m_finished)
                return;
            m_finished = true;
            {
                RefreshSuspension s(m_r, true);
                if (VEZICompositeManager* compositor = m_r->m_CompositeManager.get()) {
                    compositor->removeOverlayDrawing(m_fill.get());
                    compositor->removeOverlayDrawing(m_outline.get());
                    compositor->refreshDrawing();
                }
                MethodsFromInterfaceLayer ui(*m_r->project());
                std::vector<uint64_t> selected;
                for (const auto& b : m_r->m_MenuButtons)
                    if (b->isSelected())
                        selected.push_back(b->getOID());
                for (uint64_t oid : selected)
                    ui.setSelected(oid, true);
            }
            if (isValidOID(m_candidate))
                m_r->setKeyButtonOID(m_candidate);
            if (m_r->isLayeredMenu())
                m_r->refreshPhotoShopLayer();
            m_r->compositeOverlay();
            m_r->render();
            m_r->resetCursorRects();
        }

        VEZIMenuRenderer* m_r;
        QPointF m_start;
        QPointF m_last{std::nan(""), std::nan("")};
        std::shared_ptr<VEZICompositeRect> m_outline, m_fill;
        std::vector<VEZIMenuRendererButton*> m_keep;
        uint64_t m_candidate = 0;
        bool m_finished = false;
    };

    // Moving the selection with the mouse once it has moved 2 points on either axis.
    class DragSelection : public VEZIMenuGesture {
    public:
        DragSelection(VEZIMenuRenderer* r, const VEZIMenuEvent& press, std::function<void()> onEnd)
            : m_r(r), m_press(press), m_start(press.location), m_onEnd(std::move(onEnd))
        {
        }
        ~DragSelection() override { finish(); }
        void drag(const VEZIMenuEvent& event) override
        {
            const QPointF p = event.location;
            if (!m_tracking) {
                if (std::abs(p.x() - m_start.x()) < kDragThreshold && std::abs(p.y() - m_start.y()) < kDragThreshold)
                    return;
                m_tracking = true;
                m_last = p;
                if (Aligner* aligner = m_r->getAlignmentController()) {
                    // From here on the selection goes where the aligner puts it, the threshold's
                    // movement included.
                    m_aligner = aligner;
                    m_rect = toRectF(m_r->calcSelectionRect());
                    std::vector<QRectF> contents;
                    for (const auto& b : m_r->getContents())
                        contents.push_back(toRectF(b->rect()));
                    aligner->startMouseClickEvent(m_press, m_rect, contents, m_r->menu(), m_r->project());
                } else {
                    return;
                }
            }
            if (m_aligner) {
                const QRectF aligned = m_aligner->alignSelectionRect(m_rect, event, m_r->menu(), m_r->project());
                const QPointF by = aligned.topLeft() - m_rect.topLeft();
                if (!by.isNull())
                    m_r->moveSelectionBy(float(by.x()), float(by.y()));
                m_rect = aligned;
                return;
            }
            if (p == m_last)
                return;
            m_r->moveSelectionBy(float(p.x() - m_last.x()), float(p.y() - m_last.y()));
            m_last = p;
        }
        void release(const VEZIMenuEvent& event) override
        {
            if (m_aligner && !m_finished && m_aligner == m_r->getAlignmentController())
                m_aligner->endMouseClickEvent(event, m_r->menu(), m_r->project());
            m_aligner = nullptr;
            finish();
        }

    private:
        void finish()
        {
            if (m_finished)
                return;
            m_finished = true;
            if (m_aligner && m_aligner == m_r->getAlignmentController())
                m_aligner->endMouseClickEvent(m_press, m_r->menu(), m_r->project());
            m_r->resetCursorRects();
            if (m_onEnd)
                m_onEnd();
        }

        VEZIMenuRenderer* m_r;
        VEZIMenuEvent m_press;
        QPointF m_start;
        QPointF m_last;
        Aligner* m_aligner = nullptr;
        QRectF m_rect;
        std::function<void()> m_onEnd;
        bool m_tracking = false;
        bool m_finished = false;
    };

    // A navigation link drawn from a button's socket to the button under the mouse.
    class Navigation : public VEZIMenuGesture {
    public:
        Navigation(VEZIMenuRenderer* r, const VEZIMenuEvent& press, uint64_t source, int32_t socket)
            : m_r(r), m_source(source), m_socket(socket), m_start(press.location)
        {
            const VEZISize size = r->size();
            const int w = int(size.width), h = int(size.height);
            m_memory.assign(size_t(h) * size_t(std::max(0, r->m_colorBytesPerRow) / 4), 0);
            if (w > 0 && h > 0 && r->m_colorBytesPerRow > 0) {
                m_image = QImage(reinterpret_cast<uchar*>(m_memory.data()), w, h, r->m_colorBytesPerRow,
                                 QImage::Format_ARGB32_Premultiplied);
                if (SXStackHandleClass* stack = r->getStackHandleClass())
                    m_layer.reset(VEZIMenuRendererLayer::initWithImage(m_memory.data(), w, h, r->m_colorBytesPerRow, -1,
                                                                       stack->getStackHandle(), QAVRect{{0, 0}, size}));
                if (m_layer)
                    m_layer->setLayerPremultiplied(true);
            }
        }
        // A link given up without its release changes no connection.
        ~Navigation() override { m_layer.reset(); }
        void drag(const VEZIMenuEvent& event) override
        {
            const QPointF p = event.location;
            if (p == m_last)
                return;
            m_last = p;
            m_target = 0;
            for (auto it = m_r->m_MenuButtons.rbegin(); it != m_r->m_MenuButtons.rend(); ++it) {
                VEZIMenuRendererButton* b = it->get();
                if (b->pointInButton(p) && b->isDVDButton() && b->getOID() != m_source) {
                    m_target = b->getOID();
                    break;
                }
            }
            if (!m_image.isNull()) {
                m_image.fill(Qt::transparent);
                QPainter painter(&m_image);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setPen(QPen(Qt::black, 3 * m_r->_viewScale()));
                painter.drawLine(m_start, p);
                const QColor over = m_target ? QColor::fromRgbF(66 / 255.0f, 249 / 255.0f, 143 / 255.0f, 1)
                                             : QColor::fromRgbF(0.8f, 209 / 255.0f, 219 / 255.0f, 1);
                painter.setPen(QPen(over, m_r->_viewScale()));
                painter.drawLine(m_start, p);
            }
            if (m_layer) {
                m_layer->markAsDirty();
                m_layer->refresh();
            }
            m_r->render();
        }
        void release(const VEZIMenuEvent&) override { finish(); }
        uint64_t target() const { return m_target; }

    private:
        void finish()
        {
            if (m_finished)
                return;
            m_finished = true;
            m_layer.reset();
            m_image = QImage();
            m_memory.clear();
            if (m_target != m_source) {
                DVDButtonInterface buttons(*m_r->project());
                switch (m_socket) {
                case 1: buttons.setButtonUp(m_source, m_target); break;
                case 2: buttons.setButtonDown(m_source, m_target); break;
                case 3: buttons.setButtonLeft(m_source, m_target); break;
                case 4: buttons.setButtonRight(m_source, m_target); break;
                default: break;
                }
            }
            m_r->render();
        }

        VEZIMenuRenderer* m_r;
        uint64_t m_source;
        int32_t m_socket;
        QPointF m_start;
        QPointF m_last{std::nan(""), std::nan("")};
        uint64_t m_target = 0;
        std::vector<uint32_t> m_memory;
        QImage m_image;
        std::unique_ptr<VEZIMenuRendererLayer> m_layer;
        bool m_finished = false;
    };
};

// ---- Gesture plumbing -----------------------------------------------------------------------------------

VEZIMenuUndoFrame::VEZIMenuUndoFrame(DVDProject* project)
{
    if (!project)
        return;
    DVDUndoManager* manager = project->getUndoManager();
    if (!manager)
        return;
    m_manager = manager->weak_from_this();
    m_frame = manager->openUndoFrame();
}

VEZIMenuUndoFrame::~VEZIMenuUndoFrame()
{
    if (const std::shared_ptr<DVDUndoManager> manager = m_manager.lock())
        manager->closeUndoFrame(m_frame);
}

VEZIMenuGestureUndoStep::VEZIMenuGestureUndoStep(DVDProject* project)
{
    DVDUndoManager* manager = project ? project->getUndoManager() : nullptr;
    if (!manager)
        return;
    m_manager = manager->weak_from_this();
    m_key = DVDUndoManager::newJoinKey();
}

DVDUndoFrameScope VEZIMenuGestureUndoStep::join() const
{
    const std::shared_ptr<DVDUndoManager> manager = m_manager.lock();
    return DVDUndoFrameScope(manager.get(), QString(), m_key);
}

namespace {
// The frame of this turn's changes of the gesture; none without one.
std::optional<DVDUndoFrameScope> joinGestureStep(const std::shared_ptr<VEZIMenuGestureUndoStep>& step)
{
    if (!step)
        return std::nullopt;
    return std::optional<DVDUndoFrameScope>(step->join());
}
} // namespace

void VEZIMenuRenderer::beginGesture(std::shared_ptr<VEZIMenuGesture> gesture)
{
    if (gesture && !gesture->undoStep) {
        if (m_Gesture && m_Gesture->undoStep)
            gesture->undoStep = m_Gesture->undoStep;
        else if (m_PressUndoStep)
            gesture->undoStep = m_PressUndoStep;
        else
            gesture->undoStep = std::make_shared<VEZIMenuGestureUndoStep>(m_Project);
    }
    m_Gesture = std::move(gesture);
}

void VEZIMenuRenderer::endGesture(const VEZIMenuGesture* gesture)
{
    if (m_Gesture.get() == gesture)
        m_Gesture.reset();
}

void VEZIMenuRenderer::handleMouseEvent(QMouseEvent* event)
{
    if (!event)
        return;
    const std::optional<VEZIMenuEvent> e = VEZIMenuEvent::fromQt(*event);
    if (!e)
        return;
    const EventScope scope(this);
    switch (e->type) {
    case VEZIMenuEvent::kLeftMouseDown: {
        // A press while a gesture is still open (its release was lost) ends that gesture first.
        if (m_Gesture) {
            std::shared_ptr<VEZIMenuGesture> open = m_Gesture;
            m_Gesture.reset();
            VEZIMenuEvent up = *e;
            up.type = VEZIMenuEvent::kLeftMouseUp;
            const auto frame = joinGestureStep(open->undoStep);
            open->release(up);
        }
        // What the press changes is the step of the gesture it starts.
        const auto step = std::make_shared<VEZIMenuGestureUndoStep>(m_Project);
        m_PressUndoStep = step;
        {
            const auto frame = joinGestureStep(step);
            processMouse(e->location, true, *e);
        }
        m_PressUndoStep.reset();
        break;
    }
    case VEZIMenuEvent::kLeftMouseDragged: mouseDragged(*e); break;
    case VEZIMenuEvent::kLeftMouseUp: mouseReleased(*e); break;
    }
    event->accept();
}

void VEZIMenuRenderer::mouseDragged(const VEZIMenuEvent& event)
{
    std::shared_ptr<VEZIMenuGesture> gesture = m_Gesture;
    if (gesture) {
        const auto frame = joinGestureStep(gesture->undoStep);
        gesture->drag(event);
    }
}

void VEZIMenuRenderer::mouseReleased(const VEZIMenuEvent& event)
{
    std::shared_ptr<VEZIMenuGesture> gesture = m_Gesture;
    if (gesture) {
        const auto frame = joinGestureStep(gesture->undoStep);
        gesture->release(event);
        endGesture(gesture.get());
        return;
    }
    processMouse(event.location, false, event);
}

// ---- Mouse ----------------------------------------------------------------------------------------------

bool VEZIMenuRenderer::processMouse(const QPointF& point, bool mouseDown, const VEZIMenuEvent& event)
{
    if (m_MenuOID == 0 || !m_Project)
        return false;
    // Selected buttons under one of their handles first, then every button from the front-most.
    const std::vector<VEZIMenuRendererButton*> selection = getSelection();
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        VEZIMenuRendererButton* button = *it;
        if (button->isOnResizeHandle(point, button->rect()) != 0 &&
            button->processMouse(point, mouseDown, event))
            return true;
    }
    for (size_t i = m_MenuButtons.size(); i-- > 0;) {
        if (i < m_MenuButtons.size() && m_MenuButtons[i]->processMouse(point, mouseDown, event))
            return true;
    }
    if (mouseDown) {
        endCurrentTextEditSession();
        mouseDown_(point, event);
    } else {
        mouseUp_(point, event);
    }
    return true;
}

void VEZIMenuRenderer::mouseUp_(const QPointF&, const VEZIMenuEvent&)
{
    deselectAllButtons();
    selectionChanged();
}

void VEZIMenuRenderer::mouseDown_(const QPointF&, const VEZIMenuEvent& event)
{
    if (m_MenuOID == 0 || !m_Project || !m_canvas)
        return;
    beginGesture(std::make_shared<VEZIMenuRendererGestures::EmptySpace>(this, event));
}

void VEZIMenuRenderer::_emptySpaceClick(const VEZIMenuEvent& press)
{
    if (hasSelection()) {
        deselectAllButtons();
        render();
    }
    if (!m_IsLayeredMenu && m_renderingState <= 2 && !hasSelection() && press.clickCount >= 2)
        _createTextObjectAt(press.location);
    selectionChanged();
}

void VEZIMenuRenderer::_createTextObjectAt(const QPointF& point)
{
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    const uint64_t oid = menus.createMenuTextObject(m_MenuOID);
    if (!isValidOID(oid))
        return;
    buttons.setButtonRect(oid, QRectF(point.x(), point.y(), 8, 8));
    buttons.setButtonIsTextOnly(oid, true);
    MethodsFromInterfaceLayer(*m_Project).setSelected(oid, true);
    menus.addCreatedMenuButton(m_MenuOID, oid, int32_t(menus.getNumMenuButtons(m_MenuOID)));
    reloadButtonsFromModel();
    setKeyButtonOID(oid);
    broadcastPreviewButtonClick(oid);
    if (VEZIMenuRendererButton* button = _buttonWithOID(oid))
        button->beginTextEditSessionWithSelection(true);
}

void VEZIMenuRenderer::_startDrawing(const VEZIMenuEvent& press, const VEZIMenuEvent& threshold)
{
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    if (m_AlignmentController)
        m_AlignmentController->startMouseClickEvent(press, QRectF(), {}, m_MenuOID, m_Project);
    uint64_t oid;
    bool isButton = false;
    if (threshold.option() && threshold.command() && !m_IsLayeredMenu) {
        oid = menus.createMenuTextObject(m_MenuOID);
    } else if (threshold.option() && !threshold.command() && !m_IsLayeredMenu) {
        oid = menus.createMenuDropZone(m_MenuOID);
    } else if (threshold.command() && !threshold.option()) {
        // The marquee is not aligned.
        if (m_AlignmentController)
            m_AlignmentController->endMouseClickEvent(threshold, m_MenuOID, m_Project);
        beginGesture(std::make_shared<VEZIMenuRendererGestures::Marquee>(this, press, threshold.shift()));
        return;
    } else {
        oid = menus.createMenuButton(m_MenuOID);
        isButton = true;
    }
    if (!isValidOID(oid)) {
        if (m_AlignmentController)
            m_AlignmentController->endMouseClickEvent(threshold, m_MenuOID, m_Project);
        if (isButton) {
            DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
            const QString message = errors.currentError() ? errors.currentError()->message() : QString();
            DVDDialogManagerInterface::sendShowErrorDialog(message, DVDErrorMessageText("Cannot Create ButtonKey"));
            errors.clear();
        }
        deselectAllButtons();
        return;
    }
    deselectAllButtons();
    const QRectF defaults = buttons.getButtonBounds(oid);
    const float ratio = defaults.width() > 0 ? float(defaults.height() / defaults.width()) : 1.0f;
    QPointF anchor = press.location, current = threshold.location;
    if (m_AlignmentController) {
        anchor = m_AlignmentController->alignPoint(anchor, m_MenuOID, m_Project);
        current = m_AlignmentController->alignPoint(current, m_MenuOID, m_Project);
    }
    const QRectF first(std::min(anchor.x(), current.x()), std::min(anchor.y(), current.y()),
                       std::abs(current.x() - anchor.x()), std::abs(current.y() - anchor.y()));
    buttons.setButtonRect(oid, first);
    MethodsFromInterfaceLayer(*m_Project).setSelected(oid, true);
    menus.addCreatedMenuButton(m_MenuOID, oid, -1);
    reloadButtonsFromModel();
    selectionChanged();
    setKeyButtonOID(oid);
    if (VEZIMenuRendererButton* button = _buttonWithOID(oid)) {
        button->setOutlineVisible(true);
        button->setLiveResize(true);
    }
    beginGesture(std::make_shared<VEZIMenuRendererGestures::Sizing>(this, oid, anchor, ratio));
}

void VEZIMenuRenderer::dragSelection(const VEZIMenuEvent& mouseDown, std::function<void()> onEnd)
{
    if (!m_canvas) {
        if (onEnd)
            onEnd();
        return;
    }
    beginGesture(std::make_shared<VEZIMenuRendererGestures::DragSelection>(this, mouseDown, std::move(onEnd)));
}

void VEZIMenuRenderer::buttonNavigationDragWithEvent(const VEZIMenuEvent& mouseDown, uint64_t button, int32_t socket)
{
    if (mMenuParams.mSize.width == 0 || mMenuParams.mSize.height == 0)
        return;
    beginGesture(std::make_shared<VEZIMenuRendererGestures::Navigation>(this, mouseDown, button, socket));
}

float VEZIMenuRenderer::_viewScale() const
{
    // The canvas draws the menu at the size of its frame; lines keep their width on the screen.
    if (!m_canvas)
        return 1;
    const QAVRect frame = m_canvas->frame();
    return frame.size.height > 0 && mMenuParams.mSize.height > 0 ? mMenuParams.mSize.height / frame.size.height : 1;
}

// ---- Keys -----------------------------------------------------------------------------------------------

void VEZIMenuRenderer::keyDown(QKeyEvent* event)
{
    if (m_MenuOID == 0 || !event)
        return;
    if (m_PreviewController) {
        m_PreviewController->keyDown(event);
        return;
    }
    const EventScope scope(this);
    const VEZIMenuUndoFrame undoStep(m_Project);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    float step = 1;
    if (modifiers.testFlag(Qt::ShiftModifier))
        step = modifiers.testFlag(Qt::AltModifier) ? 20 : 10;
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        if (!m_IsLayeredMenu)
            if (VEZIMenuRendererButton* key = _buttonWithOID(m_KeyButtonOID))
                key->beginTextEditSessionWithSelection(true);
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: deleteSelection(); break;
    case Qt::Key_Up: moveSelectionBy(0, -step); break;
    case Qt::Key_Down: moveSelectionBy(0, step); break;
    case Qt::Key_Left: moveSelectionBy(-step, 0); break;
    case Qt::Key_Right: moveSelectionBy(step, 0); break;
    default: break;
    }
    render();
}

void VEZIMenuRenderer::keyUp(QKeyEvent* event)
{
    if (m_MenuOID != 0 && m_PreviewController && event)
        m_PreviewController->keyUp(event);
}

void VEZIMenuRenderer::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    const bool option = modifiers.testFlag(Qt::AltModifier);
    if (option != m_ShowNavigationCursor) {
        m_ShowNavigationCursor = option;
        resetCursorRects();
    }
}

void VEZIMenuRenderer::resetCursorRects()
{
    if (m_ComplexNotificationInProgress || m_SuspendRefresh)
        return;
    ++m_CursorRectsResets;
    if (m_CursorTracker)
        m_CursorTracker->invalidate();
}

void VEZIMenuRenderer::resetTooltipRects()
{
    ++m_CursorRectsResets;
}

Qt::CursorShape VEZIMenuRenderer::cursorAt(const QPointF& point) const
{
    for (size_t i = m_MenuButtons.size(); i-- > 0;) {
        const VEZIMenuRendererButton* b = m_MenuButtons[i].get();
        if (b->isSelected() && m_renderingState <= 2) {
            switch (b->isOnResizeHandle(point, b->rect())) {
            case 1:
            case 8: return Qt::SizeFDiagCursor;
            case 3:
            case 6: return Qt::SizeBDiagCursor;
            case 2:
            case 7: return Qt::SizeVerCursor;
            case 4:
            case 5: return Qt::SizeHorCursor;
            default: break;
            }
        }
        if (b->pointInButton(point)) {
            if (m_ShowNavigationCursor && b->isDVDButton() && b->getNavigationSocketFromPoint(point) != 0)
                return Qt::CrossCursor;
            return m_ShowNavigationCursor ? Qt::DragCopyCursor : Qt::OpenHandCursor;
        }
    }
    return Qt::ArrowCursor;
}

QString VEZIMenuRenderer::toolTipAt(const QPointF& point) const
{
    // Only while the menu is edited: a played or exported menu shows none.
    if (m_renderingState > 2 || !m_Project)
        return {};
    for (size_t i = m_MenuButtons.size(); i-- > 0;) {
        const VEZIMenuRendererButton& b = *m_MenuButtons[i];
        if (!b.pointInButton(point))
            continue;
        if (!b.isDVDButton())
            return {};
        // "Button name > where it jumps".
        const QString target =
            MethodsFromInterfaceLayer(*m_Project).getSelectedStringOfSingleChoiceProperty(b.getOID(), QStringLiteral("JumpWhenActivated"));
        return QStringLiteral("%1 > %2").arg(b.getButtonDescription(), target);
    }
    return {};
}
