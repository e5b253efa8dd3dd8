#include "VEZIDocumentWindowClass.h"

#include "Modules/QAVPreviewableModule.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvPaneloftExtensions.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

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
        return false;
    }
    default:
        return false;
    }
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
