// The responder chain of module windows. Qt routes key events to the focus widget and up its
// parents; menu and toolbar commands follow the same road here, with each installed module as a
// link of its own right after its view, so the module around the focus answers before the modules
// around it. Text widgets answer the standard editing actions before any module (a read-only one
// none that would change it, and undo or redo only while it has a step of its own).
#pragma once

#include <QList>
#include <QString>

class QAction;
class QObject;
class QWidget;
class NorvModule;

// A widget other than a text widget that answers actions of its own (the extended outline and table
// views take the editing commands to their data sources).
class NorvActionResponderWidget {
public:
    virtual ~NorvActionResponderWidget() = default;
    virtual bool respondsToWidgetAction(const QString& action) const = 0;
    virtual bool validateWidgetAction(QAction* item) = 0;
    virtual void performWidgetAction(const QString& action) = 0;
};

// One link of a window's responder chain: a widget or a module.
struct NorvResponder {
    QWidget* widget = nullptr;
    NorvModule* module = nullptr;

    static NorvResponder of(QWidget* w) { return {w, nullptr}; }
    static NorvResponder of(NorvModule* m) { return {nullptr, m}; }
    bool isNull() const { return !widget && !module; }
    explicit operator bool() const { return !isNull(); }
    bool operator==(const NorvResponder&) const = default;
};

// What follows a link: after a widget, the module inserted after it, else its parent widget; after
// a module, what followed its view when it was inserted. Nothing follows the window.
NorvResponder NorvNextResponder(const NorvResponder& responder);
// The window's first responder (its focus widget, else the window itself) and every link after it.
QList<NorvResponder> NorvResponderChain(QWidget* window);

bool NorvResponderRespondsToAction(const NorvResponder& responder, const QString& action);
// Where an action goes: the first link of the window's chain that answers it, else the window's
// delegate (the installed root module of its controller); then the same for the main window when
// it is another one. Without a window, the key window's chain comes first.
NorvResponder NorvTargetForAction(const QString& action, QWidget* window = nullptr);
// Performs the action on its target; false when nothing answers it.
bool NorvSendAction(const QString& action, QObject* sender = nullptr, QWidget* window = nullptr);
// Whether a menu item (or, with toolbarItem, a toolbar button) is enabled: its target decides;
// without a target it is disabled.
bool NorvValidateAction(QAction* item, bool toolbarItem = false, QWidget* window = nullptr);

// The action a menu item or toolbar button sends: the name set here, else its objectName.
QString NorvActionName(const QAction* item);
void NorvSetActionName(QAction* item, const QString& action);
