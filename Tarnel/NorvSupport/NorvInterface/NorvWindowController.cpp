#include "NorvSupport/NorvInterface/NorvWindowController.h"

#include "NorvSupport/NorvInterface/NorvModule.h"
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

const QString kModulesAspect = QStringLiteral("Modules");
const char* const kControllerProperty = "norvWindowController";
const QString kFrameKeyPrefix = QStringLiteral("NorvWindowFrame ");

// Watches the controller's window for closing, moves and resizes.
class WindowWatcher : public QObject {
public:
    explicit WindowWatcher(std::function<void(QEvent::Type)> onEvent) : m_onEvent(std::move(onEvent)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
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
    TSLog(kModulesAspect, 1, QStringLiteral("%@-initWithWindow:"), description());
    setRootModule(module);
}

NorvWindowController::~NorvWindowController()
{
    TSLog(kModulesAspect, 1, QStringLiteral("%@-dealloc"), description());
    Platform::EndOfTurnQueue::instance().cancel(this);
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
        m_eventFilter = new WindowWatcher([this](QEvent::Type type) {
            if (type != QEvent::WindowActivate)
                saveFrame();
            scheduleUpdate();
        });
        m_eventFilter->setParent(window);
        window->installEventFilter(m_eventFilter);
        if (!m_focusConnection && qApp) {
            m_focusConnection = new QObject;
            QObject::connect(qApp, &QApplication::focusChanged, m_focusConnection, [this](QWidget*, QWidget* now) {
                if (m_window && now && now->window() == m_window)
                    scheduleUpdate();
            });
        }
        synchronizeWindowTitleWithDocumentName();
    }
    if (!m_window || contentView(m_window) == view)
        return;

    m_window->resize(view->size());
    // Content sizes are the window's client sizes here; clamp the current size between them.
    const QSize minSize = root->viewMinSize().boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    const QSize maxSize = root->viewMaxSize().boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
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
    if (m_window) {
        for (QWidget* w = m_window->focusWidget(); w; w = w->parentWidget())
            if (NorvModule* m = NorvModule::moduleOfView(w))
                return m;
    }
    return m_rootModule;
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
}

void NorvWindowController::synchronizeWindowTitleWithDocumentName()
{
    if (!m_window || !m_rootModule)
        return;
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
    for (NorvModule* m = activeModule(); m; m = m->supermodule())
        if (m->performAction(action, sender))
            return true;
    return false;
}
