// The window of the project workspace and its floating windows: screen-update brackets, the
// Shift+Space maximise key, right clicks that move the keyboard focus, key equivalents for the
// window's active module and the arrow keys' move actions. It also
// - hands mouse moves to the view under the mouse that asks for them (VEZIMouseMovedPosting), while
//   the window accepts mouse moves;
// - does not become the key window for a left click on a view that must not make it key
//   (QAVAdditions::setWantsWindowToBecomeKey): the window that was key stays key;
// - chooses the view a drag goes to by the registered drag types (QAVAdditions::hitTestForDrag),
//   falling back to the window itself when it takes the types;
// - resets the cursors of a view that leaves the window, and lets the first responder take the key
//   state back (VEZIKeyWindowReactivating) each time the window becomes key.
#pragma once

#include "Glaze/Glaze.h"

#include <QPointer>

class QDropEvent;
class QMouseEvent;

// A view that hears of the mouse moving over it through its window, without tracking of its own.
class VEZIMouseMovedPosting {
public:
    virtual ~VEZIMouseMovedPosting() = default;
    virtual bool shouldPostEventNotifications() const = 0;
    virtual void postEventNotification(QMouseEvent* event) = 0;
};

// A first responder that acts when its window becomes key again (an editor whose overlay window
// must be key instead).
class VEZIKeyWindowReactivating {
public:
    virtual ~VEZIKeyWindowReactivating() = default;
    virtual void reactivateKeyWindow() = 0;
};

class VEZIDocumentWindowClass : public Glaze::Window {
public:
    static const Glaze::WindowClass& windowClass();
    static inline const QString kMaximizeAction = QStringLiteral("maximizeKeyEditor:");

    explicit VEZIDocumentWindowClass(QWidget* parent = nullptr);
    VEZIDocumentWindowClass(const QRect& contentRect, unsigned styleMask, QWidget* parent = nullptr);
    ~VEZIDocumentWindowClass() override;

    // Screen updates stay off until the next flush; nested calls before it disable once.
    void disableUpdatesUntilFlush();
    // Draws what is pending and turns updates back on after disableUpdatesUntilFlush.
    void flushWindow();
    bool updatesDisabledUntilFlush() const { return mNeedsEnableUpdate; }

    // The arrow keys that no view took send these actions along the window's responder chain.
    struct KeyBinding {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString action;
    };
    static const QList<KeyBinding>& moveKeyBindings();

    // The window's share of every key, mouse, drag and focus event of the application (before the
    // widget that gets it): true when the event was taken.
    bool sendEvent(QWidget* receiver, QEvent* event);

    // Mouse moves reach the window (and the views that ask for them) only while this is on.
    void setAcceptsMouseMovedEvents(bool accepts) { setMouseTracking(accepts); }
    bool acceptsMouseMovedEvents() const { return hasMouseTracking(); }

    // Whether the window may become key for the event being handled: not for a left press over a
    // view that must not make its window key; otherwise flag.
    bool visibleAndCanBecomeKeyLimitedOK(bool flag, const QEvent* currentEvent) const;
    // The view a drag of these types at the point (window coordinates) goes to: the deepest view
    // that registered one of the types and takes it there, else the window when it registered one,
    // else none.
    QWidget* findDragTargetFrom(QPointF point, const QStringList& draggedTypes);
    // The view's cursors (and its subviews') are dropped and the window's cursor is reset.
    void discardCursorRectsForView(QWidget* view);

    void becomeKeyWindow();
    void resignKeyWindow();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void install();
    bool performKeyEquivalent(QKeyEvent* event);
    void postMouseMoved(QMouseEvent* event);
    bool routeDrag(QWidget* receiver, QDropEvent* event);

    bool mNeedsEnableUpdate = false;
    bool _toggleMaximizePressed = false;
    // A left press that must not make the window key: the window that was key then.
    bool m_refusingKey = false;
    QPointer<QWidget> m_keyWindowBeforePress;
    // The view the current drag went to, when the window chose another than Qt did.
    QPointer<QWidget> m_dragTarget;
    // The last mouse move handed on (a move reaches the window once per widget it passes).
    quint64 m_lastMoveTimestamp = 0;
    QPointF m_lastMovePosition;
};
