#include "VEZIDocumentWindowClass.h"

#include "Modules/QAVPreviewableModule.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvPaneloftExtensions.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Utilities/QAVViewAdditions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

namespace {

// Qt sends a drag's moves and drop only to the widget that took its entry; a drag the window sends
// elsewhere goes straight to that view's handlers.
void deliverDrag(QWidget* target, QEvent* event)
{
    static_cast<QObject*>(target)->event(event);
}

// Widgets in which a typed space is text.
bool isTextObject(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return false;
}

} // namespace

const Glaze::WindowClass& VEZIDocumentWindowClass::windowClass()
{
    return Glaze::windowClassFor<VEZIDocumentWindowClass>(QStringLiteral("VEZIDocumentWindowClass"));
}

VEZIDocumentWindowClass::VEZIDocumentWindowClass(QWidget* parent) : Glaze::Window(parent)
{
    install();
}

VEZIDocumentWindowClass::VEZIDocumentWindowClass(const QRect& contentRect, unsigned styleMask, QWidget* parent)
    : Glaze::Window(contentRect, styleMask, parent)
{
    install();
}

VEZIDocumentWindowClass::~VEZIDocumentWindowClass()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void VEZIDocumentWindowClass::install()
{
    // Keys go to the focus widget first; the window must see Shift+Space before a view takes it.
    qApp->installEventFilter(this);
}

void VEZIDocumentWindowClass::disableUpdatesUntilFlush()
{
    if (!mNeedsEnableUpdate)
        setUpdatesEnabled(false);
    mNeedsEnableUpdate = true;
}

void VEZIDocumentWindowClass::flushWindow()
{
    if (mNeedsEnableUpdate) {
        mNeedsEnableUpdate = false;
        setUpdatesEnabled(true);
    }
    update();
}

bool VEZIDocumentWindowClass::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWidgetType() || widget->window() != this)
        return false;
    return sendEvent(widget, event);
}

bool VEZIDocumentWindowClass::sendEvent(QWidget* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::ShiftModifier)
            return false;
        if (isTextObject(focusWidget()))
            return false; // the space is typed
        if (event->type() == QEvent::KeyPress) {
            if (!key->isAutoRepeat())
                NorvSendAction(kMaximizeAction, nullptr, this);
            else
                _toggleMaximizePressed = true;
        } else if (!key->isAutoRepeat() && _toggleMaximizePressed) {
            // Held until it repeated: the release undoes what the press did.
            _toggleMaximizePressed = false;
            NorvSendAction(kMaximizeAction, nullptr, this);
        }
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A right click gives the clicked view the keyboard, so its context menu acts on it.
        if (mouse->button() == Qt::RightButton && receiver->focusPolicy() & Qt::ClickFocus)
            receiver->setFocus(Qt::MouseFocusReason);
        // The window manager activates the window around the click, sometimes only after the
        // release: the refusal holds until the activation comes or the next click decides anew.
        if (mouse->button() == Qt::LeftButton && !isActiveWindow()) {
            m_refusingKey = !visibleAndCanBecomeKeyLimitedOK(true, event);
            if (m_refusingKey)
                m_keyWindowBeforePress = QApplication::activeWindow();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() == Qt::NoButton && acceptsMouseMovedEvents())
            postMouseMoved(mouse);
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return routeDrag(receiver, static_cast<QDropEvent*>(event));
    case QEvent::DragLeave:
        if (m_dragTarget && m_dragTarget != receiver) {
            QDragLeaveEvent leave;
            deliverDrag(m_dragTarget, &leave);
        }
        m_dragTarget = nullptr;
        return false;
    case QEvent::Hide:
        // A view that lays out its own cursor areas drops them when it leaves the screen and lays
        // them out again when it comes back.
        if (receiver != this && !event->spontaneous() && dynamic_cast<QAVCursorRects*>(receiver))
            discardCursorRectsForView(receiver);
        return false;
    case QEvent::Show:
        if (receiver != this && !event->spontaneous() && dynamic_cast<QAVCursorRects*>(receiver))
            QAVAdditions::invalidateCursorRects(receiver);
        return false;
    default:
        return false;
    }
}

void VEZIDocumentWindowClass::postMouseMoved(QMouseEvent* event)
{
    // Qt offers the move to each widget on its way up to the window: hand it on once.
    const QPointF global = event->globalPosition();
    if (event->timestamp() == m_lastMoveTimestamp && global == m_lastMovePosition)
        return;
    m_lastMoveTimestamp = event->timestamp();
    m_lastMovePosition = global;
    const QPoint inWindow = mapFromGlobal(global).toPoint();
    QWidget* hit = childAt(inWindow);
    auto* posting = dynamic_cast<VEZIMouseMovedPosting*>(hit);
    if (!posting || !posting->shouldPostEventNotifications())
        return;
    QMouseEvent moved(QEvent::MouseMove, hit->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                      event->modifiers());
    moved.setTimestamp(event->timestamp());
    posting->postEventNotification(&moved);
}

bool VEZIDocumentWindowClass::visibleAndCanBecomeKeyLimitedOK(bool flag, const QEvent* currentEvent) const
{
    if (currentEvent && currentEvent->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<const QMouseEvent*>(currentEvent);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint inWindow = mapFromGlobal(mouse->globalPosition()).toPoint();
            const QWidget* hit = childAt(inWindow);
            if (!QAVAdditions::wantsWindowToBecomeKey(hit ? hit : this))
                return false;
        }
    }
    return flag;
}

QWidget* VEZIDocumentWindowClass::findDragTargetFrom(QPointF point, const QStringList& draggedTypes)
{
    if (QWidget* target = QAVAdditions::hitTestForDrag(this, point, draggedTypes))
        return target;
    const QStringList own = QAVAdditions::registeredDraggedTypes(this);
    const bool meet = std::any_of(draggedTypes.cbegin(), draggedTypes.cend(),
                                  [&](const QString& type) { return own.contains(type); });
    return meet ? this : nullptr;
}

bool VEZIDocumentWindowClass::routeDrag(QWidget* receiver, QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const QStringList types = data ? data->formats() : QStringList();
    const QPointF inWindow = receiver->mapTo(this, event->position());
    QWidget* target = findDragTargetFrom(inWindow, types);
    if (!target) {
        // Widgets that take drops by Qt's own means (text fields) keep them; a view that registered
        // types but refuses the drag here gets nothing.
        if (!QAVAdditions::registeredDraggedTypes(receiver).isEmpty()) {
            event->ignore();
            return true;
        }
        return false;
    }
    const QEvent::Type type = event->type();
    if (target != m_dragTarget && m_dragTarget && m_dragTarget != receiver && type != QEvent::DragEnter) {
        QDragLeaveEvent leave;
        deliverDrag(m_dragTarget, &leave);
    }
    const bool entering = target != m_dragTarget;
    m_dragTarget = type == QEvent::Drop ? nullptr : target;
    if (target == receiver)
        return false;
    const QPointF inTarget = target->mapFrom(this, inWindow);
    auto forward = [&](QDropEvent& copy) {
        deliverDrag(target, &copy);
        event->setDropAction(copy.dropAction());
        event->setAccepted(copy.isAccepted());
    };
    if (type == QEvent::Drop) {
        QDropEvent copy(inTarget, event->possibleActions(), data, event->buttons(), event->modifiers());
        forward(copy);
    } else if (type == QEvent::DragEnter || entering) {
        QDragEnterEvent copy(inTarget.toPoint(), event->possibleActions(), data, event->buttons(), event->modifiers());
        forward(copy);
        if (type == QEvent::DragMove && copy.isAccepted()) {
            QDragMoveEvent move(inTarget.toPoint(), event->possibleActions(), data, event->buttons(), event->modifiers());
            forward(move);
        }
    } else {
        QDragMoveEvent copy(inTarget.toPoint(), event->possibleActions(), data, event->buttons(), event->modifiers());
        forward(copy);
    }
    return true;
}

void VEZIDocumentWindowClass::discardCursorRectsForView(QWidget* view)
{
    if (!view)
        return;
    // The cursor over the window is worked out again from what stays, once the view's areas are gone.
    if (!testAttribute(Qt::WA_SetCursor))
        unsetCursor();
    if (view->testAttribute(Qt::WA_SetCursor))
        view->unsetCursor();
    for (QWidget* child : view->findChildren<QWidget*>())
        if (child->testAttribute(Qt::WA_SetCursor))
            child->unsetCursor();
}

bool VEZIDocumentWindowClass::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        if (m_refusingKey) {
            // Activated by a click on a view that must not make the window key: hand it back.
            m_refusingKey = false;
            if (QWidget* previous = m_keyWindowBeforePress.data(); previous && previous != this && previous->isVisible()) {
                previous->activateWindow();
                return Glaze::Window::event(event);
            }
        }
        const bool handled = Glaze::Window::event(event);
        becomeKeyWindow();
        return handled;
    }
    if (event->type() == QEvent::WindowDeactivate)
        resignKeyWindow();
    return Glaze::Window::event(event);
}

void VEZIDocumentWindowClass::becomeKeyWindow()
{
    // Keyboard scripts cannot be switched per field on this system; the responder's own key state
    // is all there is to restore.
    if (auto* responder = dynamic_cast<VEZIKeyWindowReactivating*>(focusWidget()))
        responder->reactivateKeyWindow();
}

void VEZIDocumentWindowClass::resignKeyWindow()
{
}

bool VEZIDocumentWindowClass::performKeyEquivalent(QKeyEvent* event)
{
    NorvModule* active = NorvWindowActiveModule(this);
    if (auto* previewable = dynamic_cast<QAVPreviewableModule*>(active))
        return previewable->performKeyEquivalent(event);
    return false;
}

const QList<VEZIDocumentWindowClass::KeyBinding>& VEZIDocumentWindowClass::moveKeyBindings()
{
    static const QList<KeyBinding> bindings{
        {Qt::Key_Right, Qt::NoModifier, QStringLiteral("moveRight:")},
        {Qt::Key_Left, Qt::NoModifier, QStringLiteral("moveLeft:")},
        {Qt::Key_Right, Qt::AltModifier, QStringLiteral("moveWordForward:")},
        {Qt::Key_Left, Qt::AltModifier, QStringLiteral("moveWordBackward:")},
        {Qt::Key_Right, Qt::ShiftModifier, QStringLiteral("moveForwardAndModifySelection:")},
        {Qt::Key_Left, Qt::ShiftModifier, QStringLiteral("moveBackwardAndModifySelection:")},
        // Deleting keys that no view took delete the selection of the module that has it.
        {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("deleteBackward:")},
        {Qt::Key_Delete, Qt::NoModifier, QStringLiteral("deleteForward:")},
    };
    return bindings;
}

void VEZIDocumentWindowClass::keyPressEvent(QKeyEvent* event)
{
    // A key that no view took: the active module is asked before the window.
    if (performKeyEquivalent(event)) {
        event->accept();
        return;
    }
    // The arrow keys move whatever the chain holds that moves (an editor steps its viewer).
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    for (const KeyBinding& binding : moveKeyBindings())
        if (event->key() == binding.key && modifiers == binding.modifiers) {
            if (NorvTargetForAction(binding.action, this)) {
                NorvSendAction(binding.action, nullptr, this);
                event->accept();
                return;
            }
            break;
        }
    Glaze::Window::keyPressEvent(event);
}
