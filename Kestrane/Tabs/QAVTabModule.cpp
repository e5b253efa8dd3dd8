#include "Tabs/QAVTabModule.h"

#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "QuadSplit/QAVQuadSplitModule.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Tabs/QAVTabView.h"
#include "VEZIDocumentWindowClass.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include "Glaze/Glaze.h"

#include <QAction>
#include <QLayout>
#include <QMimeData>

namespace {

const QString kActiveTab = QStringLiteral("ActiveTab");

QAVFloatingModule*& draggedModuleSlot()
{
    static QAVFloatingModule* dragged = nullptr;
    return dragged;
}

QString tabLabelOf(NorvModule* module)
{
    auto* qav = dynamic_cast<QAVModule*>(module);
    return qav ? qav->tabLabel() : module->label();
}

QWidget* accessoryOf(NorvModule* module)
{
    auto* qav = dynamic_cast<QAVModule*>(module);
    return qav ? qav->tabAccessoryView() : nullptr;
}

} // namespace

QAVTabModule::QAVTabModule() : QAVModule(QString()) {}

QAVTabModule::~QAVTabModule()
{
    if (QAVTabView* view = tabView()) {
        view->setDelegate(nullptr);
        for (int i = view->count() - 1; i >= 0; --i)
            view->removeTab(i);
    }
}

QAVTabView* QAVTabModule::tabView() const
{
    return isViewLoaded() ? dynamic_cast<QAVTabView*>(const_cast<QAVTabModule*>(this)->view()) : nullptr;
}

bool QAVTabModule::loadView()
{
    auto* view = new QAVTabView;
    view->setDragSelectTypes({QStringLiteral("text/uri-list"), VEZIDragDropProjectItemsPboardType,
                              QStringLiteral("text/plain"), QStringLiteral("text/rtf"),
                              QStringLiteral("application/x-color")});
    setView(view);
    for (NorvModule* module : submodules())
        installTabForModule(module);
    view->setDelegate(this);
    if (m_activeModule) {
        view->selectTab(view->indexOfModule(m_activeModule));
        m_activeModule = nullptr;
    }
    if (NorvModule* selected = view->selectedModule())
        tabViewDidSelect(selected);
    return true;
}

void QAVTabModule::installTabForModule(NorvModule* module)
{
    QAVTabView* view = tabView();
    QWidget* page = module->view();
    if (!view || !page)
        return;
    if (const int present = view->indexOfModule(module); present >= 0)
        view->removeTab(present);
    view->insertTab(int(submodules().indexOf(module)), module, page, tabLabelOf(module), accessoryOf(module));
}

void QAVTabModule::removeTabForModule(NorvModule* module)
{
    QAVTabView* view = tabView();
    if (!view || !module->isViewLoaded())
        return;
    const int index = view->indexOfModule(module);
    if (index < 0)
        return;
    module->viewWillBeRemoved();
    view->removeTab(index);
}

void QAVTabModule::updateTabAccessoryView()
{
    if (QAVTabView* view = tabView())
        view->setSelectedAccessoryView(view->selectedModule() ? accessoryOf(view->selectedModule()) : nullptr);
}

void QAVTabModule::insertSubmodule(NorvModule* submodule, qsizetype index)
{
    const bool wasMine = submodule && submodule->supermodule() == this;
    const qsizetype old = wasMine ? submodules().indexOf(submodule) : -1;
    QAVModule::insertSubmodule(submodule, index);
    if (wasMine && submodules().indexOf(submodule) != old && tabView())
        installTabForModule(submodule);
}

void QAVTabModule::moduleDidAddSubmodule(NorvModule* module, NorvModule* submodule)
{
    QAVModule::moduleDidAddSubmodule(module, submodule);
    if (module == this && tabView())
        installTabForModule(submodule);
}

void QAVTabModule::moduleWillRemoveSubmodule(NorvModule* module, NorvModule* submodule)
{
    QAVModule::moduleWillRemoveSubmodule(module, submodule);
    if (module == this) {
        if (m_activeModule == submodule)
            m_activeModule = nullptr;
        removeTabForModule(submodule);
    }
}

void QAVTabModule::moduleDidChangeLabel(NorvModule* module)
{
    if (QAVTabView* view = tabView())
        view->setTabLabel(view->indexOfModule(module), tabLabelOf(module));
    QAVModule::moduleDidChangeLabel(module);
}

QSize QAVTabModule::viewMinSize() const
{
    QAVTabView* view = tabView();
    if (!view)
        return QSize(0, 0);
    QSize size = view->minimumTabViewSize();
    if (NorvModule* visible = visibleSubmodule()) {
        const QSize frame = view->frameSizeForContentSize(visible->viewMinSize());
        size = QSize(std::max(frame.width(), size.width()), frame.height());
    }
    return size;
}

QSize QAVTabModule::viewMaxSize() const
{
    QAVTabView* view = tabView();
    NorvModule* visible = visibleSubmodule();
    return view && visible ? view->frameSizeForContentSize(visible->viewMaxSize()) : QAVModule::viewMaxSize();
}

// ---- Selection and visibility ----

NorvModule* QAVTabModule::visibleSubmodule() const
{
    QAVTabView* view = tabView();
    return view ? view->selectedModule() : m_activeModule;
}

bool QAVTabModule::isSubmoduleVisible(NorvModule* submodule)
{
    return QAVModule::isSubmoduleVisible(submodule) && submodule == visibleSubmodule();
}

NorvModule* QAVTabModule::makeSubmoduleVisible(NorvModule* submodule)
{
    // A module in a hidden quadrant comes forward in a window of its own.
    auto* quad = dynamic_cast<QAVQuadSplitModule*>(supermodule());
    const bool quadrantHidden = quad && quad->isViewLoaded() &&
                                quad->quadSplitView()->stateOfQuadrant(quad->quadrantOfSubmodule(this)) != 2;
    if (quadrantHidden) {
        if (VEZIProjectWorkspaceModule* workspace = workspaceModule())
            if (submodule->supermodule() == this) {
                // The hidden quadrant's squeezed size is no size for a window.
                workspace->tearOffModule(submodule, true, VEZIProjectWorkspaceModule::kDefaultFloatingModuleSize)
                    ->setHomeQuadrant(quad->quadrantOfSubmodule(this));
                return nullptr;
            }
    }
    makeVisible();
    NorvModule* previous = visibleSubmodule();
    if (previous == submodule)
        return nullptr;
    if (QAVTabView* view = tabView())
        view->selectTab(view->indexOfModule(submodule));
    else {
        m_activeModule = submodule;
        postNotification(QAVTabModuleDidActivateNotification, submodule);
    }
    return previous;
}

void QAVTabModule::toggleModuleVisibility(NorvModule* submodule)
{
    auto* qav = dynamic_cast<QAVModule*>(submodule);
    if (!qav)
        return;
    if (qav->isVisible()) {
        if (QAVTabView* view = tabView(); view && view->count() > 1)
            view->selectTab((view->indexOfModule(submodule) + 1) % view->count());
    } else {
        qav->makeVisible();
    }
}

void QAVTabModule::moduleDidBecomeVisible(NorvModule* module)
{
    QAVModule::moduleDidBecomeVisible(module);
    updateTabAccessoryView();
}

void QAVTabModule::postNotification(const QString& name, NorvModule* module)
{
    Platform::NotificationCenter::defaultCenter().postNotification(
        name, this, {{QAVTabModuleSubmoduleKey, QVariant::fromValue<quintptr>(quintptr(module))}});
}

void QAVTabModule::tabViewWillSelect(NorvModule* module)
{
    if (!module)
        module = visibleSubmodule();
    if (!module)
        return;
    postNotification(QAVTabModuleWillDeactivateNotification, module);
    module->viewWillBeRemoved();
}

void QAVTabModule::tabViewDidSelect(NorvModule* module)
{
    if (!module)
        return;
    if (module->supermodule() != this) // adopted from another tab view
        QAVModule::insertSubmodule(module, tabView()->indexOfModule(module));
    updateTabAccessoryView();
    module->viewWasInstalled();
    auto* qav = dynamic_cast<QAVModule*>(module);
    if (qav)
        qav->moduleDidBecomeVisible(qav);
    postNotification(QAVTabModuleDidActivateNotification, module);
    if (qav && qav->wantsFirstResponder())
        giveKeyboardToSelected(module);
}

void QAVTabModule::giveKeyboardToSelected(NorvModule* module)
{
    QAVTabView* view = tabView();
    QWidget* window = view ? view->window() : nullptr;
    if (!window || !window->isActiveWindow())
        return;
    // The keyboard leaves with the page that went away; anywhere else (the bar, another pane, where
    // the author is working) it stays.
    if (!view->keyboardLeftWithPage())
        return;
    QWidget* first = module->firstKeyView();
    if (!first && module->isViewLoaded())
        first = module->view();
    if (first)
        first->setFocus(Qt::TabFocusReason);
}

void QAVTabModule::tabViewDidReorder(NorvModule* module, int index)
{
    reorderSubmodule(module, index);
}

// ---- Tearing off ----

QAVFloatingModule* QAVTabModule::draggedModule()
{
    return draggedModuleSlot();
}

void QAVTabModule::setDraggedModule(QAVFloatingModule* module)
{
    draggedModuleSlot() = module;
}

QAVModuleDragging::~QAVModuleDragging()
{
    Platform::EndOfTurnQueue::instance().cancel(this, QStringLiteral("moduleDidEndDragging"));
}

void QAVTabModule::startDraggingModule(NorvModule* module)
{
    if (auto* dragging = dynamic_cast<QAVModuleDragging*>(module))
        dragging->moduleWillStartDragging();
}

void QAVTabModule::endDraggingModule(NorvModule* module)
{
    auto* dragging = dynamic_cast<QAVModuleDragging*>(module);
    if (!dragging)
        return;
    // The drop is still being handled: the module hears of it once the turn is over.
    Platform::EndOfTurnQueue::instance().perform([dragging] { dragging->moduleDidEndDragging(); }, 5, dragging,
                                                 QStringLiteral("moduleDidEndDragging"));
}

QWidget* QAVTabModule::tabViewStartDragging(NorvModule* module)
{
    startDraggingModule(module);
    VEZIProjectWorkspaceModule* workspace = workspaceModule();
    QAVFloatingModule* floating = workspace ? workspace->createFloatingModule() : new QAVFloatingModule;
    setDraggedModule(floating);
    const QSize size = tabView() ? tabView()->size() : VEZIProjectWorkspaceModule::kDefaultFloatingModuleSize;
    floating->insertSubmodule(module, 0);
    floating->updateWindow(size);
    NorvWindowController* controller = floating->windowController();
    return controller ? controller->window() : nullptr;
}

void QAVTabModule::tabViewStopDragging(NorvModule* module, bool droppedIntoTabView)
{
    QAVFloatingModule* dragged = draggedModule();
    setDraggedModule(nullptr);
    endDraggingModule(module);
    if (!dragged)
        return;
    if (!droppedIntoTabView && dragged->submodules().contains(module)) {
        // Dropped in empty space: the new window keeps the tab and joins the workspace.
        if (VEZIProjectWorkspaceModule* workspace = workspaceModule())
            workspace->addSubmodule(dragged);
        else if (!dragged->supermodule())
            Platform::EndOfTurnQueue::instance().perform([dragged] { delete dragged; }, 0);
        return;
    }
    if (dragged->submodules().isEmpty() && !dragged->supermodule())
        Platform::EndOfTurnQueue::instance().perform([dragged] { delete dragged; }, 0);
}

void QAVTabModule::tearOffRepresentedObject(NorvModule* module)
{
    if (VEZIProjectWorkspaceModule* workspace = workspaceModule())
        workspace->tearOffModule(module, true);
}

QMenu* QAVTabModule::tabViewContextMenu(NorvModule* module)
{
    VEZIProjectWorkspaceModule* workspace = workspaceModule();
    return workspace ? workspace->contextMenuForSubmodule(this, module) : nullptr;
}

// ---- Configuration ----

QVariantMap QAVTabModule::contentConfigurationDictionary()
{
    QVariantMap d = QAVModule::contentConfigurationDictionary();
    if (NorvModule* visible = tabView() ? visibleSubmodule() : nullptr)
        d.insert(kActiveTab, int(submodules().indexOf(visible)));
    return d;
}

void QAVTabModule::takeContentConfigurationFromDictionary(const QVariantMap& d)
{
    QAVModule::takeContentConfigurationFromDictionary(d);
    QAVTabView* view = tabView();
    if (!view || !d.contains(kActiveTab))
        return;
    const int index = d.value(kActiveTab).toInt();
    if (index >= 0 && index < view->count())
        view->selectTab(index);
}

// ---- Floating module ----

QAVFloatingModule::QAVFloatingModule()
{
    setWantsModuleWindow(true);
    if (QWidget* window = windowController() ? windowController()->window() : nullptr) {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        Glaze::setCanBecomeMainWindow(window, false);
    }
}

QAVFloatingModule::~QAVFloatingModule()
{
    if (draggedModule() == this)
        setDraggedModule(nullptr);
    Platform::EndOfTurnQueue::instance().cancel(this);
}

const Glaze::WindowClass& QAVFloatingModule::moduleWindowClass() const
{
    return VEZIDocumentWindowClass::windowClass();
}

QString QAVFloatingModule::windowTitle()
{
    auto* visible = dynamic_cast<QAVModule*>(visibleSubmodule());
    return visible ? visible->windowTitle() : QString();
}

void QAVFloatingModule::updateWindow(std::optional<QSize> contentSize)
{
    NorvWindowController* controller = windowController();
    QWidget* window = controller ? controller->window() : nullptr;
    if (!window)
        return;
    // The project window stays main: its commands (Window > Show…, Undo) answer from here too.
    Glaze::setCanBecomeMainWindow(window, false);
    window->setWindowTitle(windowTitle());
    const QSize content = contentSize.value_or(tabView() ? tabView()->size() : window->size());
    const QSize minimum = viewMinSize();
    auto* main = dynamic_cast<Glaze::Window*>(window);
    const auto frameFor = [&](const QSize& size) {
        return main ? Glaze::Window::frameSizeForContentSize(size, main->styleMask(), window) : size;
    };
    window->setMinimumSize(frameFor(minimum));
    window->resize(frameFor(content.expandedTo(minimum)));
    if (QLayout* layout = window->layout())
        layout->activate(); // the content takes its size now, shown or not
}

void QAVFloatingModule::removeSubmodule(NorvModule* submodule)
{
    QAVTabModule::removeSubmodule(submodule);
    dismissIfEmpty();
}

void QAVFloatingModule::applyConfigurationDictionary(const QVariantMap& dictionary)
{
    QAVTabModule::applyConfigurationDictionary(dictionary);
    dismissIfEmpty();
}

void QAVFloatingModule::dismissIfEmpty()
{
    if (!submodules().isEmpty() || isUnclaimedInConfigurationPass(this) || draggedModule() == this)
        return;
    if (NorvWindowController* controller = windowController())
        if (QWidget* window = controller->window())
            window->hide();
    removeFromSupermodule();
    Platform::EndOfTurnQueue::instance().perform([this] { delete this; }, 0, this, QStringLiteral("dismiss"));
}

QList<NorvModule*> QAVFloatingModule::targetModules() const
{
    return supermodule() ? QList<NorvModule*>{supermodule()} : QAVTabModule::targetModules();
}

void QAVFloatingModule::moduleDidBecomeVisible(NorvModule* module)
{
    QAVTabModule::moduleDidBecomeVisible(module);
    if (NorvWindowController* controller = windowController())
        if (QWidget* window = controller->window())
            window->setWindowTitle(windowTitle());
}

void QAVFloatingModule::moduleDidChangeLabel(NorvModule* module)
{
    QAVTabModule::moduleDidChangeLabel(module);
    if (NorvWindowController* controller = windowController())
        if (QWidget* window = controller->window())
            window->setWindowTitle(windowTitle());
}

QWidget* QAVFloatingModule::tabViewStartDragging(NorvModule* module)
{
    if (submodules().size() != 1)
        return QAVTabModule::tabViewStartDragging(module);
    // The only tab carries its window along.
    startDraggingModule(module);
    NorvWindowController* controller = windowController();
    return controller ? controller->window() : nullptr;
}

bool QAVFloatingModule::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = NorvActionName(item);
    if (action == QStringLiteral("tearOffRepresentedObject:"))
        return submodules().size() > 1;
    if (action == QStringLiteral("maximizeKeyEditor:")) {
        item->setText(VEZIProjectDocument::appGeneral(QStringLiteral("DisabledExpandMenuTitle")));
        return false;
    }
    return QAVTabModule::validateLocalUserInterfaceItem(item);
}
