// Drives a window that shows a module tree: installs the root module's view as the window's
// content, knows the active module (the innermost module around the keyboard focus), runs the
// deferred updates of modules at the end of each event-loop turn, and posts
// NorvWindowDidChangeFirstResponderNotification when the focus moved. A root module that offers
// toolbar items gets a toolbar whose items travel the window's responder chain.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class NorvModule;
class NorvToolbar;
class NorvWindowController;
class QAction;
class QWidget;

// The document whose windows show modules. It lists the controllers of its windows that have
// been main; the list does not keep them alive: a controller leaves it when it goes.
class NorvDocument : public QObject {
public:
    NorvDocument() = default;
    ~NorvDocument() override;
    const QList<NorvWindowController*>& windowControllers() const { return m_windowControllers; }
    void addWindowController(NorvWindowController* controller); // once, however often asked
    void removeWindowController(NorvWindowController* controller);
    // What the windows show as their title and represented file.
    virtual QString displayName() const { return QString(); }
    virtual QString fileName() const { return QString(); }

private:
    QList<NorvWindowController*> m_windowControllers;
};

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
    // The root module while its view is the window's content (it stands in for the window's delegate).
    NorvModule* windowDelegate() const;
    NorvToolbar* toolbar() const;
    NorvDocument* document() const { return m_document; }
    void moduleUpdateStatusDidChange(NorvModule* module);
    void windowDidUpdate();
    void updateModulesIfNeeded() { windowDidUpdate(); }
    void synchronizeWindowTitleWithDocumentName();
    // The window frame that holds the root module's content of that size, by the module's window class
    // and style (Qt's largest widget size at most).
    QSize frameSizeForRootContentSize(const QSize& contentSize) const;
    // The window's minimum and maximum sizes become the frames for the root module's view limits.
    void applyRootModuleSizeLimits();
    // The window became the application's main window: the root module's document lists this controller.
    virtual void windowDidBecomeMain();
    // The window closes: a modal run of this window ends with code 0.
    virtual void windowWillClose();
    void showWindow();
    QString description() const;
    bool isQueuedForUpdate(NorvModule* module) const { return m_modulesNeedingUpdate.contains(module); }

    // The controller of the window that holds widget, if any.
    static NorvWindowController* controllerOfWidget(const QWidget* widget);

    // Sends an action through this window's responder chain (see NorvSendAction); without a window,
    // to the root module. False when nothing performs it.
    bool sendAction(const QString& action, QObject* sender = nullptr);

private:
    void installModuleView();
    void removeModuleView();
    void scheduleUpdate();
    void saveFrame();
    void makeToolbar();
    void validateToolbarItems();
    void leaveDocument();
    friend class NorvDocument;

    QSet<NorvModule*> m_modulesNeedingUpdate;
    NorvModule* m_rootModule = nullptr;
    QPointer<QWidget> m_lastFirstResponder;
    QPointer<QWidget> m_window; // owned
    QObject* m_focusConnection = nullptr;
    QObject* m_eventFilter = nullptr;
    QObject* m_mainWindowObservation = nullptr;
    QPointer<NorvToolbar> m_toolbar;
    QPointer<NorvDocument> m_document; // the document that lists this controller
};
