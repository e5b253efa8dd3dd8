// The track preview's editing of the shown subtitle's subpicture buttons: mouse gestures (a button's
// own handling, clicks and drags on the video: rubber band or a new button, dragging the selection or
// a navigation link), keys, the selection kept in the model, duplication and deletion.
//
// A gesture is a small state machine: the press picks it, every drag of the view is fed to it
// through mouseDragged, and the release ends it. Nothing runs a nested event loop.
#include "VEZISubtitleEditorCompositor.h"

#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/Compositing/VEZICompositeManager.h"
#include "DVDUtils/Preview/VEZIPreviewEditorServices.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/adapter/VEZIButtonDuplicationHandler.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNewButtonThreshold = 8;
constexpr double kSelectionDragThreshold = 2;

QString errorText(const QString& key)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(key, QString(), QStringLiteral("ErrorMessages"));
}

bool isCommand(Qt::KeyboardModifiers m)
{
    return m.testFlag(Qt::ControlModifier);
}

// The 1 × 1 rectangles at a and b, united.
QRectF spanOf(QPointF a, QPointF b)
{
    return QRectF(a, QSizeF(1, 1)).united(QRectF(b, QSizeF(1, 1)));
}

QAVRect toQAVRect(const QRectF& r)
{
    return QAVRect {{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
}

// Refresh suspended for a scope, then restored.
class SuspendedRefresh {
public:
    explicit SuspendedRefresh(VEZISubtitleEditorCompositor& c) : m_c(c), m_was(c.suspendRefresh())
    {
        c.setSuspendRefresh(true);
    }
    ~SuspendedRefresh() { m_c.setSuspendRefresh(m_was); }

private:
    VEZISubtitleEditorCompositor& m_c;
    bool m_was;
};

} // namespace

// ---- Mouse ----

void VEZISubtitleEditorCompositor::processMouse(QPointF point, bool down, Qt::KeyboardModifiers modifiers,
                                                int clickCount, const QMouseEvent* event)
{
    const bool command = isCommand(modifiers);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool option = modifiers.testFlag(Qt::AltModifier);
    if (!down) {
        const Gesture gesture = m_Gesture;
        m_Gesture = Gesture::None;
        switch (gesture) {
        case Gesture::ButtonObject:
            if (VEZISubtitleEditorSPButtonObject* button = _getButtonByOID(m_GestureTarget))
                button->mouseUp();
            return;
        case Gesture::BackgroundPress: {
            // A click on the video: nothing selected any more.
            {
                SuspendedRefresh suspended(*this);
                deselectAllButtons();
            }
            compositeOverlay();
            resetCursorRects();
            return;
        }
        case Gesture::BackgroundDrag: return; // released before the threshold: no change
        case Gesture::RubberBand: {
            if (m_CompositeManager) {
                m_CompositeManager->removeOverlayDrawing(m_RubberBandFill.get());
                m_CompositeManager->removeOverlayDrawing(m_RubberBandOutline.get());
            }
            m_RubberBandFill.reset();
            m_RubberBandOutline.reset();
            refreshDrawing();
            if (m_Project) {
                MethodsFromInterfaceLayer model(*m_Project);
                for (const auto& button : mButtons)
                    if (button->isSelected())
                        model.setSelected(button->getOID(), true);
            }
            compositeOverlay();
            resetCursorRects();
            return;
        }
        case Gesture::NewButton:
            if (m_AlignmentController)
                m_AlignmentController->endMouseClickEvent(mSubtitleParams.mSubtitleProperty, m_Project);
            if (VEZISubtitleEditorSPButtonObject* button = _getButtonByOID(m_GestureTarget))
                button->setOutlineVisible(m_IsButtonOutlinesVisible);
            resetCursorRects();
            return;
        case Gesture::TextMove: _moveSubtitleTextEnded(); return;
        case Gesture::SelectionDrag:
            if (m_AlignmentController)
                m_AlignmentController->endMouseClickEvent(mSubtitleParams.mSubtitleProperty, m_Project);
            resetCursorRects();
            return;
        case Gesture::NavigationDrag: {
            _removeNavigationLink();
            if (m_Project && m_GestureTarget != m_GestureButtonID) {
                DVDButtonInterface buttons(*m_Project);
                const DVDOID button = m_GestureButtonID;
                switch (m_GestureSocket) {
                case 1: buttons.setButtonUp(button, m_GestureTarget); break;
                case 2: buttons.setButtonDown(button, m_GestureTarget); break;
                case 3: buttons.setButtonLeft(button, m_GestureTarget); break;
                case 4: buttons.setButtonRight(button, m_GestureTarget); break;
                default: break;
                }
            }
            render();
            return;
        }
        case Gesture::None: _mouseUp(point); return;
        }
        return;
    }

    // A second click of a double click cancels the first one's delayed announcement.
    if (clickCount >= 2 && m_PreviewButtonClick)
        m_PreviewButtonClick->stop();
    m_Gesture = Gesture::None;
    m_GestureTarget = 0;
    const std::vector<VEZISubtitleEditorSPButtonObject*> selection = getSelection();
    if (mCurTextView)
        endTextEditSession();

    // With Option and Command on a socket of a button, a navigation link is drawn out of it.
    if (command && option && m_renderingState <= kRenderingActivated) {
        for (auto it = mButtons.rbegin(); it != mButtons.rend(); ++it) {
            if (const int32_t socket = (*it)->getNavigationSocketFromPoint(point)) {
                buttonNavigationDragWithEvent(point, (*it)->getOID(), socket);
                return;
            }
        }
    }
    // The resize handles of the selection first, lowest to topmost, then every button, topmost first.
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        if ((*it)->isOnResizeHandle(point) && (*it)->processMouseDown(point, command, shift, option, clickCount, event)) {
            m_Gesture = Gesture::ButtonObject;
            m_GestureTarget = (*it)->getOID();
            return;
        }
    }
    for (auto it = mButtons.rbegin(); it != mButtons.rend(); ++it) {
        VEZISubtitleEditorSPButtonObject* button = it->get();
        if (button->processMouseDown(point, command, shift, option, clickCount, event)) {
            m_Gesture = Gesture::ButtonObject;
            m_GestureTarget = button->getOID();
            return;
        }
    }
    if (!m_IsLinearPlayback && mSubtitleParams.mSubtitleProperty &&
        _getTextBoundsWithMinWidthIsEditing(false).contains(point)) {
        if (clickCount >= 2) {
            _setupSubtitleTextView();
        } else {
            _moveSubtitleTextWithEvent(point);
            m_Gesture = Gesture::TextMove;
        }
        return;
    }
    _mouseDown(point, modifiers);
}

void VEZISubtitleEditorCompositor::_mouseDown(QPointF point, Qt::KeyboardModifiers modifiers)
{
    (void)modifiers;
    m_GestureStart = m_GestureLast = point;
    m_Gesture = Gesture::BackgroundPress;
}

void VEZISubtitleEditorCompositor::mouseDragged(QPointF point, Qt::KeyboardModifiers modifiers)
{
    const bool command = isCommand(modifiers);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool option = modifiers.testFlag(Qt::AltModifier);
    switch (m_Gesture) {
    case Gesture::None: return;
    case Gesture::ButtonObject:
        if (VEZISubtitleEditorSPButtonObject* button = _getButtonByOID(m_GestureTarget))
            button->mouseDragged(point, command, shift, option);
        return;
    case Gesture::TextMove: _moveSubtitleTextDragged(point); return;
    case Gesture::BackgroundPress: m_Gesture = Gesture::BackgroundDrag; [[fallthrough]];
    case Gesture::BackgroundDrag: {
        if (std::abs(point.x() - m_GestureStart.x()) < kNewButtonThreshold &&
            std::abs(point.y() - m_GestureStart.y()) < kNewButtonThreshold)
            return;
        const DVDOID marker = mSubtitleParams.mSubtitleMarkerProperty;
        if (!m_Project || !marker || !DVDMarkerInterface(*m_Project).isMarkerButtonHighlight(marker)) {
            m_Gesture = Gesture::None;
            DVDDialogManagerInterface::sendShowErrorDialog(errorText(QStringLiteral("NotButtonMarkerText")),
                                                           errorText(QStringLiteral("Cannot Create ButtonKey")));
            return;
        }
        if (command)
            _startRubberBand(shift);
        else if (!_startNewButton())
            return;
        mouseDragged(point, modifiers);
        return;
    }
    case Gesture::RubberBand: {
        if (point == m_GestureLast)
            return;
        m_GestureLast = point;
        const QRectF r = spanOf(m_GestureStart, point);
        {
            SuspendedRefresh suspended(*this);
            for (const auto& button : mButtons) {
                if (button->rect().intersects(r))
                    button->forceSelected();
                else if (std::find(m_RubberBandKept.begin(), m_RubberBandKept.end(), button->getOID()) ==
                         m_RubberBandKept.end())
                    button->forceOff();
                if (m_AlignmentController)
                    m_AlignmentController->alignedObjectChangedStatus(button.get());
            }
        }
        const QRectF shown = m_AlignmentController ? m_AlignmentController->calculateViewTransformedRect(r) : r;
        if (m_RubberBandOutline)
            m_RubberBandOutline->setBounds(toQAVRect(shown));
        if (m_RubberBandFill)
            m_RubberBandFill->setBounds(toQAVRect(shown));
        m_GestureRect = shown;
        refreshDrawing();
        compositeOverlay();
        return;
    }
    case Gesture::NewButton: {
        QPointF p = point;
        if (m_AlignmentController)
            p = m_AlignmentController->alignPoint(p, mSubtitleParams.mSubtitleProperty, m_Project);
        if (p == m_GestureLast || !m_Project)
            return;
        m_GestureLast = p;
        QRectF r = spanOf(m_GestureStart, p);
        if (shift) {
            const double side = std::max(r.width(), r.height());
            r.setSize(QSizeF(side, side));
        }
        {
            SuspendedRefresh suspended(*this);
            DVDButtonInterface(*m_Project).setButtonRect(m_GestureTarget, r);
        }
        compositeOverlay();
        return;
    }
    case Gesture::SelectionDrag: {
        if (!m_GestureMoving) {
            if (std::abs(point.x() - m_GestureStart.x()) < kSelectionDragThreshold &&
                std::abs(point.y() - m_GestureStart.y()) < kSelectionDragThreshold)
                return;
            m_GestureMoving = true;
            m_GestureLast = point;
            if (m_AlignmentController) {
                m_GestureRect = calcSelectionRect();
                m_AlignmentController->startMouseClickEvent(m_GestureStart, m_GestureRect, true,
                                                            mSubtitleParams.mSubtitleProperty, m_Project);
            } else {
                return; // the way up to the threshold is not applied
            }
        }
        if (m_AlignmentController) {
            const QRectF moved = m_GestureRect.translated(point - m_GestureStart);
            const QRectF aligned = m_AlignmentController->alignSelectionRect(moved, point,
                                                                             mSubtitleParams.mSubtitleProperty, m_Project);
            const QPointF d = aligned.topLeft() - m_GestureRectCurrent.topLeft();
            if (!d.isNull())
                moveSelectionBy(d.x(), d.y());
            m_GestureRectCurrent = aligned;
            return;
        }
        if (point == m_GestureLast)
            return;
        moveSelectionBy(point.x() - m_GestureLast.x(), point.y() - m_GestureLast.y());
        m_GestureLast = point;
        return;
    }
    case Gesture::NavigationDrag: {
        if (point == m_GestureLast)
            return;
        m_GestureLast = point;
        m_GestureTarget = 0;
        for (auto it = mButtons.rbegin(); it != mButtons.rend(); ++it) {
            if ((*it)->getOID() != m_GestureButtonID && (*it)->pointInButton(point)) {
                m_GestureTarget = (*it)->getOID();
                break;
            }
        }
        _drawNavigationLink(point);
        render();
        return;
    }
    }
}

void VEZISubtitleEditorCompositor::_startRubberBand(bool shift)
{
    m_Gesture = Gesture::RubberBand;
    m_GestureLast = QPointF(-1e9, -1e9);
    const QAVRect at = toQAVRect(QRectF(m_GestureStart, QSizeF(1, 1)));
    m_RubberBandOutline = std::make_shared<VEZICompositeRect>(at, 1.0f, QColor::fromRgbF(0.866667f, 0.866667f,
                                                                                          0.866667f, 1.0f));
    m_RubberBandFill = std::make_shared<VEZICompositeRect>(at, 0.0f, QColor::fromRgbF(0, 0, 0, 0.12f));
    if (m_CompositeManager) {
        m_CompositeManager->insertOverlayDrawing(m_RubberBandFill, nullptr);
        m_CompositeManager->insertOverlayDrawing(m_RubberBandOutline, nullptr);
    }
    m_RubberBandKept.clear();
    if (shift) {
        for (const VEZISubtitleEditorSPButtonObject* button : getSelection())
            m_RubberBandKept.push_back(button->getOID());
    } else {
        SuspendedRefresh suspended(*this);
        deselectAllButtons();
    }
    compositeOverlay();
}

bool VEZISubtitleEditorCompositor::_startNewButton()
{
    const DVDOID marker = mSubtitleParams.mSubtitleMarkerProperty;
    DVDMarkerInterface markers(*m_Project);
    if (m_AlignmentController)
        m_AlignmentController->startMouseClickEvent(m_GestureStart, QRectF(), false, mSubtitleParams.mSubtitleProperty,
                                                    m_Project);
    DVDOID button = 0;
    {
        SuspendedRefresh suspended(*this);
        button = markers.createMarkerButton(marker);
    }
    if (!button || button == kAllOnes) {
        m_Gesture = Gesture::None;
        deselectAllButtons();
        DVDErrorContext& context = DVDErrorContext::currentErrorContext();
        const DVDErrorPtr error = context.currentError();
        DVDDialogManagerInterface::sendShowErrorDialog(error ? error->message() : QString(),
                                                       errorText(QStringLiteral("Cannot Create ButtonKey")));
        context.clear();
        return false;
    }
    deselectAllButtons();
    DVDButtonInterface buttons(*m_Project);
    buttons.setButtonRect(button, QRectF(m_GestureStart, QSizeF(8, 8)));
    // The model's maker may have put the button into the marker already; it must not go in twice.
    if (markers.getMarkerButtonIndex(marker, button) < 0)
        markers.addCreatedMarkerButton(marker, button, -1);
    // The button's object comes now, so that the drag that follows shapes it.
    if (!_getButtonByOID(button)) {
        auto object = std::make_unique<VEZISubtitleEditorSPButtonObject>(this, button, m_Project);
        if (m_AlignmentController)
            m_AlignmentController->alignedObjectCreated(object.get());
        mButtons.push_back(std::move(object));
    }
    MethodsFromInterfaceLayer(*m_Project).setSelected(button, true);
    selectionChanged();
    m_KeyButtonOID = button;
    if (VEZISubtitleEditorSPButtonObject* object = _getButtonByOID(button))
        object->setOutlineVisible(true);
    m_SuspendRefresh = false;
    compositeOverlay();
    m_Gesture = Gesture::NewButton;
    m_GestureTarget = button;
    m_GestureLast = QPointF(-1e9, -1e9);
    return true;
}

void VEZISubtitleEditorCompositor::dragSelection(QPointF start)
{
    m_Gesture = Gesture::SelectionDrag;
    m_GestureStart = m_GestureLast = start;
    m_GestureMoving = false;
    m_GestureRect = m_GestureRectCurrent = calcSelectionRect();
}

void VEZISubtitleEditorCompositor::buttonNavigationDragWithEvent(QPointF start, DVDOID button, int32_t socket)
{
    m_Gesture = Gesture::NavigationDrag;
    m_GestureStart = m_GestureLast = start;
    m_GestureButtonID = button;
    m_GestureSocket = socket;
    m_GestureTarget = 0;
    _removeNavigationLink();
    // One screen pixel in overlay units: the line keeps its width whatever the view's zoom.
    float pixel = 1;
    if (m_canvas) {
        const QAVRect frame = m_canvas->frame();
        if (frame.size.height > 0 && mEntityParams.mOverlaySize.height > 0)
            pixel = float(mEntityParams.mOverlaySize.height / frame.size.height);
    }
    const VEZIPoint at{float(start.x()), float(start.y())};
    m_NavigationLinkEdge = std::make_shared<VEZICompositeLine>(at, at, 3 * pixel, Qt::black);
    m_NavigationLink = std::make_shared<VEZICompositeLine>(at, at, pixel, Qt::black);
    if (m_CompositeManager) {
        m_CompositeManager->insertOverlayDrawing(m_NavigationLinkEdge, nullptr);
        m_CompositeManager->insertOverlayDrawing(m_NavigationLink, nullptr);
    }
}

void VEZISubtitleEditorCompositor::_drawNavigationLink(QPointF to)
{
    if (!m_NavigationLink || !m_NavigationLinkEdge)
        return;
    const VEZIPoint from{float(m_GestureStart.x()), float(m_GestureStart.y())};
    const VEZIPoint end{float(to.x()), float(to.y())};
    m_NavigationLinkEdge->setStartPoint(from, end);
    m_NavigationLink->setStartPoint(from, end);
    // Green over a button the link can go to, light grey over anything else.
    m_NavigationLink->setColor(m_GestureTarget ? QColor::fromRgbF(0.258824f, 0.976471f, 0.560784f)
                                               : QColor::fromRgbF(0.8f, 0.819608f, 0.858824f));
    refreshDrawing();
}

void VEZISubtitleEditorCompositor::_removeNavigationLink()
{
    if (m_CompositeManager) {
        m_CompositeManager->removeOverlayDrawing(m_NavigationLink.get());
        m_CompositeManager->removeOverlayDrawing(m_NavigationLinkEdge.get());
    }
    const bool shown = m_NavigationLink || m_NavigationLinkEdge;
    m_NavigationLink.reset();
    m_NavigationLinkEdge.reset();
    if (shown)
        refreshDrawing();
}

std::pair<VEZICompositeLine*, VEZICompositeLine*> VEZISubtitleEditorCompositor::navigationLinkDrawings() const
{
    return {m_NavigationLinkEdge.get(), m_NavigationLink.get()};
}

std::pair<VEZICompositeRect*, VEZICompositeRect*> VEZISubtitleEditorCompositor::rubberBandDrawings() const
{
    return {m_RubberBandOutline.get(), m_RubberBandFill.get()};
}

// ---- Keys ----

void VEZISubtitleEditorCompositor::keyDown(QKeyEvent* event)
{
    if (!event)
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    if (isCommand(modifiers)) {
        if (key == Qt::Key_Left)
            selectAdjacentSubtitleClip(false);
        else if (key == Qt::Key_Right)
            selectAdjacentSubtitleClip(true);
        return;
    }
    const bool option = modifiers.testFlag(Qt::AltModifier);
    const double s = option && modifiers.testFlag(Qt::ShiftModifier) ? 20 : option ? 10 : 1;
    switch (key) {
    case Qt::Key_Enter:
    case Qt::Key_Return: _setupSubtitleTextView(); break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: deleteSelection(); break;
    case Qt::Key_Up: moveSelectionBy(0, -s); break;
    case Qt::Key_Down: moveSelectionBy(0, s); break;
    case Qt::Key_Left: moveSelectionBy(-s, 0); break;
    case Qt::Key_Right: moveSelectionBy(s, 0); break;
    default: break;
    }
    render();
}

void VEZISubtitleEditorCompositor::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    const bool show = modifiers.testFlag(Qt::AltModifier);
    if (show == m_ShowNavigationCursor)
        return;
    m_ShowNavigationCursor = show;
    resetCursorRects();
}

// ---- Selection, kept in the model ----

std::vector<VEZISubtitleEditorSPButtonObject*> VEZISubtitleEditorCompositor::getSelection() const
{
    std::vector<VEZISubtitleEditorSPButtonObject*> selection;
    for (auto it = mButtons.rbegin(); it != mButtons.rend(); ++it)
        if ((*it)->isSelected())
            selection.push_back(it->get());
    return selection;
}

bool VEZISubtitleEditorCompositor::hasSelection() const
{
    const DVDOID marker = mSubtitleParams.mSubtitleMarkerProperty;
    if (!m_Project || !marker)
        return false;
    DVDMarkerInterface markers(*m_Project);
    MethodsFromInterfaceLayer model(*m_Project);
    const uint32_t n = markers.getNumMarkerButtons(marker);
    for (uint32_t i = 0; i < n; ++i)
        if (model.isSelected(markers.getMarkerButtonID(marker, i)))
            return true;
    return false;
}

QRectF VEZISubtitleEditorCompositor::calcSelectionRect() const
{
    QRectF r;
    for (const VEZISubtitleEditorSPButtonObject* button : getSelection())
        r = r.isNull() ? button->rect() : r.united(button->rect());
    return r;
}

void VEZISubtitleEditorCompositor::selectAllButtons()
{
    const DVDOID marker = mSubtitleParams.mSubtitleMarkerProperty;
    if (!m_Project || !marker)
        return;
    DVDMarkerInterface markers(*m_Project);
    const uint32_t n = markers.getNumMarkerButtons(marker);
    if (n == 0)
        return;
    MethodsFromInterfaceLayer model(*m_Project);
    for (uint32_t i = 0; i < n; ++i)
        model.setSelected(markers.getMarkerButtonID(marker, i), true);
    m_KeyButtonOID = markers.getMarkerButtonID(marker, 0);
}

void VEZISubtitleEditorCompositor::selectionChanged()
{
    if (m_renderingState <= kRenderingActivated && m_canvas)
        m_canvas->selectionChanged({});
    compositeOverlay();
}

DVDOID VEZISubtitleEditorCompositor::buttonHit(QPointF point) const
{
    for (auto it = mButtons.rbegin(); it != mButtons.rend(); ++it)
        if ((*it)->pointInButton(point))
            return (*it)->getOID();
    return 0;
}

void VEZISubtitleEditorCompositor::deleteSelection()
{
    const DVDOID marker = mSubtitleParams.mSubtitleMarkerProperty;
    if (m_canvas)
        m_canvas->selectionChanged({});
    m_KeyButtonOID = 0;
    if (!m_Project || !marker)
        return;
    DVDMarkerInterface markers(*m_Project);
    MethodsFromInterfaceLayer model(*m_Project);
    uint32_t i = 0;
    while (i < markers.getNumMarkerButtons(marker)) {
        const DVDOID button = markers.getMarkerButtonID(marker, i);
        if (!button) {
            TSAssert(!"a marker button without id");
            ++i;
            continue;
        }
        if (model.isSelected(button) && markers.deleteMarkerButton(marker, button))
            continue; // the next button moved into this place
        ++i;
    }
}

bool VEZISubtitleEditorCompositor::duplicateSelection(bool withOffset)
{
    QPointF offset;
    if (withOffset)
        offset = VEZIButtonDuplicationHandler()._baseOffset();
    return duplicateSelectionWithOffset(offset);
}

VEZISubtitleEditorSPButtonObject* VEZISubtitleEditorCompositor::_getButtonByOID(DVDOID oid) const
{
    for (auto it = mButtons.rbegin(); it != mButtons.rend(); ++it)
        if ((*it)->getOID() == oid)
            return it->get();
    return nullptr;
}

void VEZISubtitleEditorCompositor::_deleteButtonWithOID(DVDOID oid)
{
    const auto it = std::find_if(mButtons.begin(), mButtons.end(), [oid](const auto& b) { return b->getOID() == oid; });
    if (it != mButtons.end())
        mButtons.erase(it);
}

void VEZISubtitleEditorCompositor::setButtonOutlinesVisible(bool visible)
{
    m_IsButtonOutlinesVisible = visible;
    for (const auto& button : mButtons)
        button->setOutlineVisible(visible);
    render();
}

void VEZISubtitleEditorCompositor::registerHitFor(DVDOID button)
{
    if (m_canvas)
        m_canvas->registerHitFor(button, nullptr);
}

void VEZISubtitleEditorCompositor::broadcastPreviewButtonClick(DVDOID button)
{
    if (!mDelegate)
        return;
    if (!m_PreviewButtonClick) {
        m_PreviewButtonClick = std::make_unique<QTimer>();
        m_PreviewButtonClick->setSingleShot(true);
    }
    m_PreviewButtonClick->stop();
    QObject::disconnect(m_PreviewButtonClick.get(), nullptr, nullptr, nullptr);
    QObject::connect(m_PreviewButtonClick.get(), &QTimer::timeout, [this, button] {
        if (mDelegate)
            mDelegate->buttonClicked(button);
    });
    m_PreviewButtonClick->start(kPreviewButtonClickDelayMs);
}

bool VEZISubtitleEditorCompositor::previewButtonClickPending() const
{
    return m_PreviewButtonClick && m_PreviewButtonClick->isActive();
}

void VEZISubtitleEditorCompositor::setAlignmentController(std::shared_ptr<VEZIAlignmentController> controller)
{
    if (controller == m_AlignmentController)
        return;
    // The shown buttons move from the old controller to the new one.
    if (m_AlignmentController)
        for (const auto& button : mButtons)
            m_AlignmentController->alignedObjectRemoved(button.get());
    m_AlignmentController = std::move(controller);
    if (m_AlignmentController)
        for (const auto& button : mButtons)
            m_AlignmentController->alignedObjectCreated(button.get());
}
