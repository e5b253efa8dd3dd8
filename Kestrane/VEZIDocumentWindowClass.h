// The window of the project workspace and its floating windows: screen-update brackets, the
// Shift+Space maximise key, right clicks that move the keyboard focus, key equivalents for the
// window's active module and the arrow keys' move actions.
#pragma once

#include "Glaze/Glaze.h"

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

    // The window's share of every key, mouse and focus event of the application (before the
    // widget that gets it): true when the event was taken.
    bool sendEvent(QWidget* receiver, QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void install();
    bool performKeyEquivalent(QKeyEvent* event);

    bool mNeedsEnableUpdate = false;
    bool _toggleMaximizePressed = false;
};
