#include "NorvSupport/NorvInterface/NorvWindowController.h"

#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/NorvInterface/NorvToolbar.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QString kWindowModulesAspect = QStringLiteral("Modules");
const char* const kControllerProperty = "norvWindowController";
const QString kFrameKeyPrefix = QStringLiteral("NorvWindowFrame ");

// Watches the controller's window for closing, moves, resizes and activation.
class WindowWatcher : public QObject {
public:
    WindowWatcher(std::function<void(QEvent::Type)> onEvent, std::function<void()> onWillClose)
        : m_onEvent(std::move(onEvent)), m_onWillClose(std::move(onWillClose))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            // Qt has no "will close": let the window decide first (it may refuse), and hear of
            // the close only when it goes ahead. The decision stays in the event for its sender.
            watched->event(event);
            if (event->isAccepted())
                m_onWillClose();
            m_onEvent(event->type());
            return true;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            m_onEvent(event->type());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QEvent::Type)> m_onEvent;
    std::function<void()> m_onWillClose;
};

QWidget* contentView(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->centralWidget();
    if (window->layout() && window->layout()->count() > 0)
        return window->layout()->itemAt(0)->widget();
    return nullptr;
}

void setContentView(QWidget* window, QWidget* view)
{
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        main->setCentralWidget(view);
        return;
    }
    if (!window->layout()) {
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    window->layout()->addWidget(view);
}

// Takes the content view out of the window without destroying it.
QWidget* takeContentView(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->takeCentralWidget();
    QWidget* view = contentView(window);
    if (view) {
        window->layout()->removeWidget(view);
        view->setParent(nullptr);
    }
    return view;
}

} // namespace

NorvWindowController::NorvWindowController(NorvModule* module)
{
    TSLog(kWindowModulesAspect, 1, QStringLiteral("%@-initWithWindow:"), description());
    setRootModule(module);
}

NorvWindowController::~NorvWindowController()
{
    TSLog(kWindowModulesAspect, 1, QStringLiteral("%@-dealloc"), description());
    Platform::EndOfTurnQueue::instance().cancel(this);
    leaveDocument();
    delete m_mainWindowObservation;
    m_mainWindowObservation = nullptr;
    delete m_focusConnection;
    m_focusConnection = nullptr;
    setRootModule(nullptr);
    m_modulesNeedingUpdate.clear();
    if (m_window) {
        m_window->setProperty(kControllerProperty, QVariant());
        delete m_window.data();
    }
}

NorvWindowController* NorvWindowController::controllerOfWidget(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    const QWidget* window = widget->window();
    return window ? reinterpret_cast<NorvWindowController*>(window->property(kControllerProperty).value<quintptr>())
                  : nullptr;
}

void NorvWindowController::setRootModule(NorvModule* module)
{
    if (module == m_rootModule)
        return;
    if (m_rootModule)
        removeModuleView();
    m_rootModule = module;
    if (module)
        installModuleView();
}

void NorvWindowController::installModuleView()
{
    NorvModule* root = m_rootModule;
    QWidget* view = root ? root->view() : nullptr;
    if (!root || !view)
        return;
    if (QWidget* window = root->loadModuleWindow()) {
        m_window = window;
        window->setProperty(kControllerProperty, QVariant::fromValue(quintptr(this)));
        m_eventFilter = new WindowWatcher(
            [this](QEvent::Type type) {
                if (type != QEvent::WindowActivate)
                    saveFrame();
                scheduleUpdate();
            },
            [this] { windowWillClose(); });
        m_eventFilter->setParent(window);
        window->installEventFilter(m_eventFilter);
        if (!m_focusConnection && qApp) {
            m_focusConnection = new QObject;
            QObject::connect(qApp, &QApplication::focusChanged, m_focusConnection, [this](QWidget*, QWidget* now) {
                if (m_window && now && now->window() == m_window)
                    scheduleUpdate();
            });
        }
        if (!m_mainWindowObservation)
            m_mainWindowObservation = Glaze::observeMainWindow([this](QWidget* main) {
                if (main && main == m_window.data())
                    windowDidBecomeMain();
            });
        makeToolbar();
        synchronizeWindowTitleWithDocumentName();
    }
    if (!m_window || contentView(m_window) == view)
        return;

    const unsigned style = root->moduleWindowStyleMask();
    m_window->resize(frameSizeForRootContentSize(view->size()));
    const QSize minSize = frameSizeForRootContentSize(root->viewMinSize());
    const QSize maxSize = frameSizeForRootContentSize(root->viewMaxSize()).expandedTo(minSize);
    QSize size = m_window->size();
    size.setWidth(std::min(std::max(size.width(), minSize.width()), maxSize.width()));
    size.setHeight(std::min(std::max(size.height(), minSize.height()), maxSize.height()));
    if (size != m_window->size())
        m_window->resize(size);
    m_window->setMinimumSize(minSize);
    m_window->setMaximumSize(maxSize);

    const QString autosave = root->moduleWindowFrameAutosaveName();
    if (!autosave.isEmpty()) {
        const QString saved = Platform::UserDefaults::standard().stringForKey(kFrameKeyPrefix + autosave);
        if (auto rect = NorvRectFromString(saved))
            m_window->setGeometry(*rect); // the window's own limits clamp the size
    }
    if (!(style & Glaze::ResizableWindowMask))
        m_window->setFixedSize(m_window->size());
    setContentView(m_window, view);
    root->viewWasInstalled();
    view->setFocus();
}

void NorvWindowController::removeModuleView()
{
    NorvModule* root = m_rootModule;
    if (!root || !m_window || !root->isViewLoaded())
        return;
    QWidget* view = root->view();
    if (!view || contentView(m_window) != view)
        return;
    m_window->setFocus();
    root->viewWillBeRemoved();
    takeContentView(m_window);
    view->setParent(nullptr); // the module owns its view again
    QWidget* window = m_window;
    m_window = nullptr;
    if (m_toolbar)
        m_toolbar->setItemProvider({}, {}); // it must not call back into a controller that let it go
    m_toolbar = nullptr; // goes with the window
    window->setProperty(kControllerProperty, QVariant());
    window->removeEventFilter(m_eventFilter);
    window->hide();
    if (QCoreApplication::instance())
        window->deleteLater();
    else
        delete window;
    m_eventFilter = nullptr;
}

NorvModule* NorvWindowController::activeModule() const
{
    if (m_window)
        for (const NorvResponder& r : NorvResponderChain(m_window))
            if (r.module)
                return r.module;
    return m_rootModule;
}

NorvModule* NorvWindowController::windowDelegate() const
{
    if (m_window && m_rootModule && m_rootModule->isViewInstalled() && m_rootModule->windowController() == this)
        return m_rootModule;
    return nullptr;
}

NorvToolbar* NorvWindowController::toolbar() const
{
    return m_toolbar.data();
}

void NorvWindowController::makeToolbar()
{
    auto* main = qobject_cast<QMainWindow*>(m_window.data());
    NorvModule* root = m_rootModule;
    if (!main || !root || m_toolbar)
        return;
    const std::optional<QStringList> defaults = root->moduleToolbarDefaultItemIdentifiers();
    if (!defaults)
        return;
    auto* toolbar = new NorvToolbar(root->defaultModuleNibName() + QStringLiteral("Toolbar"), main);
    toolbar->setMovable(false);
    toolbar->setItemProvider(root->moduleToolbarAllowedItemIdentifiers().value_or(*defaults),
                             [this, toolbar](const QString& identifier, bool willBeInserted) -> QAction* {
                                 return m_rootModule ? m_rootModule->moduleToolbarItemForItemIdentifier(
                                                           toolbar, identifier, willBeInserted)
                                                     : nullptr;
                             });
    for (const QString& identifier : *defaults)
        toolbar->insertItemWithIdentifier(identifier, -1);
    main->addToolBar(Qt::TopToolBarArea, toolbar);
    m_toolbar = toolbar;
}

void NorvWindowController::validateToolbarItems()
{
    if (m_toolbar)
        m_toolbar->validateVisibleItems();
}

void NorvWindowController::windowDidBecomeMain()
{
    if (m_rootModule)
        if (NorvDocument* document = m_rootModule->document())
            document->addWindowController(this);
}

void NorvWindowController::windowWillClose()
{
    if (m_window && Glaze::modalWindow() == m_window.data())
        Glaze::stopModalWithCode(0);
}

void NorvWindowController::leaveDocument()
{
    if (m_document)
        m_document->removeWindowController(this);
    m_document = nullptr;
}

NorvDocument::~NorvDocument()
{
    for (NorvWindowController* controller : std::as_const(m_windowControllers))
        controller->m_document = nullptr;
}

void NorvDocument::addWindowController(NorvWindowController* controller)
{
    if (!controller || m_windowControllers.contains(controller))
        return;
    if (controller->m_document)
        controller->m_document->removeWindowController(controller);
    m_windowControllers.append(controller);
    controller->m_document = this;
}

void NorvDocument::removeWindowController(NorvWindowController* controller)
{
    m_windowControllers.removeAll(controller);
    if (controller && controller->m_document == this)
        controller->m_document = nullptr;
}

void NorvWindowController::moduleUpdateStatusDidChange(NorvModule* module)
{
    bool installedChain = module->needsUpdate();
    for (NorvModule* m = module; installedChain && m; m = m->supermodule())
        installedChain = m->isViewInstalled();
    if (installedChain) {
        m_modulesNeedingUpdate.insert(module);
        scheduleUpdate();
    } else
        m_modulesNeedingUpdate.remove(module);
}

void NorvWindowController::scheduleUpdate()
{
    // The window updates after the event being handled, once however often it is asked.
    Platform::EndOfTurnQueue::instance().perform([this] { windowDidUpdate(); }, 0, this,
                                                 QStringLiteral("windowDidUpdate"));
}

void NorvWindowController::windowDidUpdate()
{
    if (!m_modulesNeedingUpdate.isEmpty()) {
        const QList<NorvModule*> snapshot = m_modulesNeedingUpdate.values();
        for (NorvModule* m : snapshot)
            if (m_modulesNeedingUpdate.contains(m)) // an earlier update may have removed it
                m->update();
    }
    if (m_window) {
        QWidget* focus = m_window->focusWidget();
        if (focus != m_lastFirstResponder.data()) {
            m_lastFirstResponder = focus;
            Platform::NotificationCenter::defaultCenter().postNotification(NorvWindowDidChangeFirstResponderNotification,
                                                                           m_window.data());
        }
    }
    validateToolbarItems();
}

QSize NorvWindowController::frameSizeForRootContentSize(const QSize& contentSize) const
{
    // The module's sizes are content sizes; the window class says what window holds such content.
    const QSize bounded = contentSize.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)).expandedTo(QSize(0, 0));
    if (!m_rootModule)
        return bounded;
    const Glaze::WindowClass& windowClass = m_rootModule->moduleWindowClass();
    const QSize frame = windowClass.frameSizeForContentSize
                            ? windowClass.frameSizeForContentSize(bounded, m_rootModule->moduleWindowStyleMask(),
                                                                  m_window.data())
                            : bounded;
    return frame.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void NorvWindowController::applyRootModuleSizeLimits()
{
    if (!m_window || !m_rootModule)
        return;
    const QSize minSize = frameSizeForRootContentSize(m_rootModule->viewMinSize());
    // The maximum first: Qt raises a maximum that a new minimum passes, and never lowers it again.
    m_window->setMaximumSize(frameSizeForRootContentSize(m_rootModule->viewMaxSize()).expandedTo(minSize));
    m_window->setMinimumSize(minSize);
}

void NorvWindowController::synchronizeWindowTitleWithDocumentName()
{
    if (!m_window || !m_rootModule)
        return;
    if (NorvDocument* document = m_rootModule->document()) {
        // The document's name keeps the place of the unsaved-changes mark: without it the window would
        // drop the mark it shows while the document stays edited.
        m_window->setWindowTitle(QString(document->displayName()).replace(QLatin1String("[*]"), QLatin1String("[*][*]")) +
                                 QStringLiteral("[*]"));
        m_window->setWindowFilePath(document->fileName());
        return;
    }
    if (!m_rootModule->label().isNull())
        m_window->setWindowTitle(m_rootModule->label());
    if (!m_rootModule->representedFilename().isNull())
        m_window->setWindowFilePath(m_rootModule->representedFilename());
}

void NorvWindowController::showWindow()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
}

void NorvWindowController::saveFrame()
{
    if (!m_window || !m_rootModule)
        return;
    const QString autosave = m_rootModule->moduleWindowFrameAutosaveName();
    if (!autosave.isEmpty() && m_window->isVisible())
        Platform::UserDefaults::standard().setString(NorvStringFromRect(m_window->geometry()), kFrameKeyPrefix + autosave);
}

QString NorvWindowController::description() const
{
    const auto self = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this));
    if (!m_window && !m_rootModule)
        return Platform::stringWithFormat(QStringLiteral("<%@:0x%llx:window not yet loaded>"),
                                          QStringLiteral("NorvWindowController"), self);
    if (!m_window)
        return Platform::stringWithFormat(QStringLiteral("<%@:0x%llx:no window>"), QStringLiteral("NorvWindowController"),
                                          self);
    return Platform::stringWithFormat(QStringLiteral("<%@:0x%llx: window 0x%llx, \"%@\">"),
                                      QStringLiteral("NorvWindowController"), self,
                                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m_window.data())),
                                      m_window->windowTitle());
}

bool NorvWindowController::sendAction(const QString& action, QObject* sender)
{
    if (m_window)
        return NorvSendAction(action, sender, m_window);
    return m_rootModule && m_rootModule->performAction(action, sender);
}
