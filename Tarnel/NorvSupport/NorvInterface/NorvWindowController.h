// Drives a window that shows a module tree: installs the root module's view as the window's
// content, knows the active module (the innermost module around the keyboard focus), runs the
// deferred updates of modules at the end of each event-loop turn, and posts
// NorvWindowDidChangeFirstResponderNotification when the focus moved.
#pragma once

#include <QPointer>
#include <QSet>
#include <QString>

class NorvModule;
class QWidget;
class QObject;

inline const QString NorvWindowDidChangeFirstResponderNotification =
    QStringLiteral("NorvWindowDidChangeFirstResponderNotification");

class NorvWindowController {
public:
    explicit NorvWindowController(NorvModule* module = nullptr);
    virtual ~NorvWindowController();
    NorvWindowController(const NorvWindowController&) = delete;
    NorvWindowController& operator=(const NorvWindowController&) = delete;

    NorvModule* rootModule() const { return m_rootModule; }
    void setRootModule(NorvModule* module);
    QWidget* window() const { return m_window; }
    bool isWindowLoaded() const { return m_window != nullptr; }

    NorvModule* activeModule() const;
    void moduleUpdateStatusDidChange(NorvModule* module);
    void windowDidUpdate();
    void updateModulesIfNeeded() { windowDidUpdate(); }
    void synchronizeWindowTitleWithDocumentName();
    void showWindow();
    QString description() const;
    bool isQueuedForUpdate(NorvModule* module) const { return m_modulesNeedingUpdate.contains(module); }

    // The controller of the window that holds widget, if any.
    static NorvWindowController* controllerOfWidget(const QWidget* widget);

    // Routes an action from the window's focus outwards through the modules: the active module and
    // then its supermodules, each answering through moduleForAction. False when none performs it.
    bool sendAction(const QString& action, QObject* sender = nullptr);

private:
    void installModuleView();
    void removeModuleView();
    void scheduleUpdate();
    void saveFrame();

    QSet<NorvModule*> m_modulesNeedingUpdate;
    NorvModule* m_rootModule = nullptr;
    QPointer<QWidget> m_lastFirstResponder;
    QPointer<QWidget> m_window; // owned
    QObject* m_focusConnection = nullptr;
    QObject* m_eventFilter = nullptr;
};
