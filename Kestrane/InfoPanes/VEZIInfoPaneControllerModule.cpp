#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "VEZIWindowFitting.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Runtime/MainThread.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// The shared inspector, let go by the program's termination. One still here when the process's exit
// handlers run while the application object lives (exit() called from the event loop, as when the
// display's connection is lost) is left as it is: tearing it down works on windows whose display is
// gone. It stays reachable, so that it is not taken for a leak.
struct SharedInspectorSlot {
    std::unique_ptr<VEZIInspectorControllerModule> module;
    ~SharedInspectorSlot()
    {
        if (module && QCoreApplication::instance())
            left = module.release();
    }
    static inline VEZIInspectorControllerModule* left = nullptr;
};

std::unique_ptr<VEZIInspectorControllerModule>& sharedSlot()
{
    static SharedInspectorSlot shared;
    return shared.module;
}

const QString kClassKey = QStringLiteral("Class");
const QString kGeometryKey = QStringLiteral("Geometry");
const QString kVisibleKey = QStringLiteral("Visible");
constexpr int kTearOffOffset = 40;
// The gap between a project window and the inspector placed beside it.
constexpr int kBesideGap = 8;

// The window showing the document's workspace: the first of its windows that is no panel (torn-off
// inspector windows are the document's windows too).
QWidget* projectWindowOf(VEZIProjectDocument* document)
{
    if (!document)
        return nullptr;
    for (NorvWindowController* wc : document->windowControllers())
        if (QWidget* w = wc ? wc->window() : nullptr; w && !dynamic_cast<VEZIInspectorPanel*>(w))
            return w;
    return nullptr;
}

} // namespace

VEZIInspectorControllerModule& VEZIInspectorControllerModule::sharedInstance()
{
    if (!sharedSlot())
        sharedSlot() = std::make_unique<VEZIInspectorControllerModule>();
    return *sharedSlot();
}

bool VEZIInspectorControllerModule::hasSharedInstance()
{
    return sharedSlot() != nullptr;
}

void VEZIInspectorControllerModule::destroySharedInstance()
{
    sharedSlot().reset();
}

VEZIInspectorControllerModule::VEZIInspectorControllerModule() : NorvModule(QString())
{
    VEZIRegisterInspectorPaneClasses();
    m_mainCategoryWindowModule = std::make_unique<VEZIInspectorMainCategoryViewModule>(&m_categoryController);
    updateDocument();
    m_observers.add(VEZICreateCategoryWindowNotification, nullptr,
                    [this](const Platform::Notification& note) { createCategoryWindow(note); });
    m_observers.add(VEZICreateSubCategoryWindowNotification, nullptr,
                    [this](const Platform::Notification& note) { createSubCategoryWindow(note); });
    m_observers.add(VEZIClosingCategoryWindowNotification, nullptr,
                    [this](const Platform::Notification& note) { closingCategoryWindow(note); });
    m_observers.add(VEZIClosingSubCategoryWindowNotification, nullptr,
                    [this](const Platform::Notification& note) { closingSubCategoryWindow(note); });
    m_observers.add(DVDProjectWillCloseNotification, nullptr,
                    [this](const Platform::Notification& note) { projectIsClosing(note); });
    m_mainWindowObservation = Glaze::observeMainWindow([this](QWidget* window) { windowDidBecomeMain(window); });
}

VEZIInspectorControllerModule::~VEZIInspectorControllerModule()
{
    m_observers.clear();
    QObject::disconnect(m_projectWindowGone);
    delete m_mainWindowObservation;
    Platform::EndOfTurnQueue::instance().cancel(this);
    // The windows go first: they let go of the panes, which the categories own.
    for (auto& torn : m_tornCategoryWindowModuleArray)
        torn->setDocument(nullptr);
    m_tornCategoryWindowModuleArray.clear();
    m_closedWindows.clear();
    if (m_mainCategoryWindowModule)
        m_mainCategoryWindowModule->setDocument(nullptr);
    m_mainCategoryWindowModule.reset();
}

QWidget* VEZIInspectorControllerModule::window() const
{
    return m_mainCategoryWindowModule ? m_mainCategoryWindowModule->window() : nullptr;
}

bool VEZIInspectorControllerModule::isVisible() const
{
    QWidget* w = window();
    return w && w->isVisible();
}

void VEZIInspectorControllerModule::toggleWindow()
{
    if (!isVisible()) {
        showWindow();
        return;
    }
    m_showWithNextProject = false;
    orderOutWindows();
}

void VEZIInspectorControllerModule::showWindow()
{
    m_showWithNextProject = false;
    if (isVisible())
        return;
    updateDocument();
    attachToProjectWindow(projectWindowOf(m_document));
    if (QWidget* w = window()) {
        if (!m_placed)
            placeBesideProjectWindow();
        w->show();
        w->raise();
        notePanelShown();
    }
    for (auto& torn : m_tornCategoryWindowModuleArray)
        if (QWidget* w = torn->window())
            w->show();
}

void VEZIInspectorControllerModule::orderOutWindows()
{
    if (QWidget* w = window())
        w->hide();
    for (auto& torn : m_tornCategoryWindowModuleArray)
        if (QWidget* w = torn->window())
            w->hide();
}

void VEZIInspectorControllerModule::updateDocument()
{
    if (!m_document)
        setDocument(VEZIDocumentController::sharedDocumentController().currentDocument());
}

void VEZIInspectorControllerModule::setDocument(VEZIProjectDocument* document)
{
    if (document == m_document || (document && document->isClosing()))
        return;
    if (!document) {
        // The torn-off windows end with their document: their panes go back to their categories.
        for (VEZIInspectorBaseViewModule* torn : tornOffWindows()) {
            if (QWidget* w = torn->window())
                w->hide();
            const bool tab = dynamic_cast<VEZIInspectorStaticSubCategoryViewModule*>(torn) != nullptr;
            Platform::NotificationCenter::defaultCenter().postNotification(
                tab ? VEZIClosingSubCategoryWindowNotification : VEZIClosingCategoryWindowNotification, torn);
        }
    }
    m_document = document;
    NorvModule::setDocument(document);
    m_mainCategoryWindowModule->setDocument(document);
}

VEZIInspectorBaseViewModule* VEZIInspectorControllerModule::getCategoryViewModule(int32_t categoryID) const
{
    for (const auto& torn : m_tornCategoryWindowModuleArray)
        if (dynamic_cast<VEZIInspectorStaticCategoryViewModule*>(torn.get()) && torn->getCategoryID() == categoryID)
            return torn.get();
    return nullptr;
}

VEZIInspectorBaseViewModule* VEZIInspectorControllerModule::getSubCategoryViewModule(int32_t subCategoryID) const
{
    for (const auto& torn : m_tornCategoryWindowModuleArray)
        if (auto* sub = dynamic_cast<VEZIInspectorStaticSubCategoryViewModule*>(torn.get());
            sub && sub->getSubCategoryID() == subCategoryID)
            return torn.get();
    return nullptr;
}

QList<VEZIInspectorBaseViewModule*> VEZIInspectorControllerModule::tornOffWindows() const
{
    QList<VEZIInspectorBaseViewModule*> list;
    for (const auto& torn : m_tornCategoryWindowModuleArray)
        list << torn.get();
    return list;
}

void VEZIInspectorControllerModule::keepTornOff(std::unique_ptr<VEZIInspectorBaseViewModule> window)
{
    m_tornCategoryWindowModuleArray.push_back(std::move(window));
    attachToProjectWindow(m_projectWindow);
}

QList<QWidget*> VEZIInspectorControllerModule::panelWindows() const
{
    QList<QWidget*> windows;
    if (QWidget* w = window())
        windows.append(w);
    for (const auto& torn : m_tornCategoryWindowModuleArray)
        if (QWidget* w = torn->window())
            windows.append(w);
    return windows;
}

void VEZIInspectorControllerModule::attachToProjectWindow(QWidget* projectWindow)
{
    if (dynamic_cast<VEZIInspectorPanel*>(projectWindow))
        return; // a panel is no project window
    if (projectWindow != m_projectWindow) {
        if (m_projectWindow)
            QObject::disconnect(m_projectWindowGone);
        m_projectWindow = projectWindow;
        // The panels must not go with the window: they leave it before its children are deleted.
        if (projectWindow)
            m_projectWindowGone = QObject::connect(projectWindow, &QObject::destroyed, projectWindow,
                                                   [this] { attachToProjectWindow(nullptr); });
    }
    for (QWidget* w : panelWindows()) {
        if (w->parentWidget() == projectWindow || w == projectWindow || (projectWindow && w->isAncestorOf(projectWindow)))
            continue;
        // A tool window of the project window: the window system keeps it above that window, and the
        // window's shortcuts (Save, Undo…) answer while the panel has the keyboard.
        const bool shown = w->isVisible();
        const QPoint at = w->pos();
        w->setParent(projectWindow, w->windowFlags() | Qt::Tool);
        w->move(at);
        if (shown) {
            w->show();
            notePanelShown();
        }
    }
}

void VEZIInspectorControllerModule::placeBesideProjectWindow()
{
    if (VEZIPlaceBesideWindow(window(), m_projectWindow, kBesideGap))
        m_placed = true;
}

std::unique_ptr<VEZIInspectorBaseViewModule> VEZIInspectorControllerModule::takeTornOff(const void* window)
{
    for (auto it = m_tornCategoryWindowModuleArray.begin(); it != m_tornCategoryWindowModuleArray.end(); ++it)
        if (it->get() == window) {
            std::unique_ptr<VEZIInspectorBaseViewModule> taken = std::move(*it);
            m_tornCategoryWindowModuleArray.erase(it);
            return taken;
        }
    return nullptr;
}

void VEZIInspectorControllerModule::retire(std::unique_ptr<VEZIInspectorBaseViewModule> window)
{
    // The window is in the middle of closing: it goes once this turn is over.
    m_closedWindows.push_back(std::move(window));
    Platform::EndOfTurnQueue::instance().perform([this] { m_closedWindows.clear(); }, 0, this, QStringLiteral("retire"));
}

void VEZIInspectorControllerModule::placeWindow(VEZIInspectorBaseViewModule* torn, QWidget* from)
{
    if (QWidget* w = torn->window(); w && from)
        w->move(from->frameGeometry().topLeft() + QPoint(kTearOffOffset, kTearOffOffset));
}

void VEZIInspectorControllerModule::createCategoryWindow(const Platform::Notification& note)
{
    VEZIInspectorMainCategoryViewModule* main = m_mainCategoryWindowModule.get();
    if (!main || note.object != main || !m_document)
        return;
    const int32_t category = main->getCategoryID();
    if (category == 0)
        return; // the disc stays with the main window
    if (VEZIInspectorBaseViewModule* existing = getCategoryViewModule(category)) {
        if (QWidget* w = existing->window()) {
            w->show();
            w->raise();
        }
        return;
    }
    const DVDOID shown = main->oid();
    std::unique_ptr<VEZIInspectorStaticCategoryViewModule> torn = m_categoryController.createCategoryModule(main);
    if (!torn)
        return;
    placeWindow(torn.get(), main->window());
    torn->setDocument(m_document);
    // The main window lets the category's panes go before the new window takes them.
    main->loadCategory(DVDDiskInterface(*m_document->project()).getDiskID());
    torn->loadCategory(shown);
    if (QWidget* w = torn->window())
        w->show();
    keepTornOff(std::move(torn));
}

void VEZIInspectorControllerModule::createSubCategoryWindow(const Platform::Notification& note)
{
    if (!m_categoryController.knowsPane(note.object) || !m_document)
        return;
    auto* pane = static_cast<VEZIInspectorSubCategoryViewModule*>(const_cast<void*>(note.object));
    VEZIInspectorBaseViewModule* host = pane->getBaseViewModule();
    const DVDOID oid = pane->oid();
    if (!host)
        return;
    const int32_t id = pane->getSubCategoryID();
    if (VEZIInspectorBaseViewModule* existing = getSubCategoryViewModule(id)) {
        if (QWidget* w = existing->window()) {
            w->show();
            w->raise();
        }
        return;
    }
    if (dynamic_cast<VEZIInspectorStaticSubCategoryViewModule*>(host))
        return;
    const int32_t hostCategory = host->getCategoryID();
    VEZIInspectorCategoryInfo* info = m_categoryController.getCategoryInfo(hostCategory);
    if (!m_categoryController.isBaseCategory(hostCategory) && (!info || info->getNumSubCategories() < 2))
        return; // the only tab of a torn-off category stays with it
    host->releasePaneView(pane);
    std::unique_ptr<VEZIInspectorStaticSubCategoryViewModule> torn = m_categoryController.createSubCategoryModule(pane);
    if (!torn) {
        host->reloadCategory();
        return;
    }
    placeWindow(torn.get(), host->window());
    torn->setDocument(m_document);
    // The host drops the tab at once; the new window shows the pane's object.
    host->reloadCategory();
    torn->loadCategory(oid);
    if (NorvWindowController* wc = torn->windowController(); wc && !m_document->isClosing())
        m_document->addWindowController(wc);
    if (QWidget* w = torn->window())
        w->show();
    keepTornOff(std::move(torn));
}

void VEZIInspectorControllerModule::closingCategoryWindow(const Platform::Notification& note)
{
    VEZIInspectorBaseViewModule* found = nullptr;
    for (const auto& t : m_tornCategoryWindowModuleArray)
        if (t.get() == note.object && dynamic_cast<VEZIInspectorStaticCategoryViewModule*>(t.get()))
            found = t.get();
    if (!found)
        return;
    std::unique_ptr<VEZIInspectorBaseViewModule> window = takeTornOff(found);
    auto* category = static_cast<VEZIInspectorStaticCategoryViewModule*>(window.get());
    const DVDOID shown = category->oid();
    category->setDocument(nullptr);
    m_categoryController.closeCategoryModule(category);
    if (m_mainCategoryWindowModule)
        m_mainCategoryWindowModule->reloadCategory();
    if (m_mainCategoryWindowModule && isValidOID(shown))
        m_mainCategoryWindowModule->loadCategory(shown);
    retire(std::move(window));
}

void VEZIInspectorControllerModule::closingSubCategoryWindow(const Platform::Notification& note)
{
    VEZIInspectorBaseViewModule* found = nullptr;
    for (const auto& t : m_tornCategoryWindowModuleArray)
        if (t.get() == note.object && dynamic_cast<VEZIInspectorStaticSubCategoryViewModule*>(t.get()))
            found = t.get();
    if (!found)
        return;
    std::unique_ptr<VEZIInspectorBaseViewModule> window = takeTornOff(found);
    auto* sub = static_cast<VEZIInspectorStaticSubCategoryViewModule*>(window.get());
    if (NorvWindowController* wc = sub->windowController(); wc && m_document)
        m_document->removeWindowController(wc);
    VEZIInspectorSubCategoryViewModule* pane = m_categoryController.getSubCategoryModule(sub->getSubCategoryID());
    sub->releasePaneView(pane);
    sub->setDocument(nullptr);
    m_categoryController.closeSubCategoryModule(sub);
    for (const auto& t : m_tornCategoryWindowModuleArray)
        t->reloadCategory();
    if (m_mainCategoryWindowModule)
        m_mainCategoryWindowModule->reloadCategory();
    retire(std::move(window));
}

void VEZIInspectorControllerModule::windowDidBecomeMain(QWidget* window)
{
    if (!window)
        return;
    NorvWindowController* wc = NorvWindowController::controllerOfWidget(window);
    NorvDocument* document = wc ? wc->document() : nullptr;
    if (!document && wc && wc->rootModule())
        document = wc->rootModule()->document();
    // Windows of no project (Preferences, Help, the log) leave the inspector with the project it shows.
    auto* project = dynamic_cast<VEZIProjectDocument*>(document);
    if (!project || project->isClosing() || dynamic_cast<VEZIInspectorPanel*>(window))
        return;
    setDocument(project);
    attachToProjectWindow(window);
    if (m_showWithNextProject)
        showWindow();
    // Shown before their project window was on the screen (a reopened project's saved state), the
    // panels lie under it: a window manager took them for windows of their own and no window manager
    // keeps them above it either. Shown again now, they are its tool windows above it.
    const bool again = std::exchange(m_shownBeforeProjectWindow, false) && window == m_projectWindow;
    for (QWidget* w : panelWindows()) {
        if (!w->isVisible())
            continue;
        if (again) {
            w->hide();
            w->show();
        }
        w->raise();
    }
}

void VEZIInspectorControllerModule::notePanelShown()
{
    const QWindow* shown = m_projectWindow ? m_projectWindow->windowHandle() : nullptr;
    if (!shown || !shown->isExposed())
        m_shownBeforeProjectWindow = true;
}

void VEZIInspectorControllerModule::projectIsClosing(const Platform::Notification& note)
{
    if (m_document && m_document->project() && note.object == static_cast<const DVDProject*>(m_document->project())) {
        // An inspector of no project is an empty strip: the panels go with their project and come back
        // with the next project window that becomes main. The closing project's saved state still
        // says they were shown.
        m_showWithNextProject = m_showWithNextProject || isVisible();
        orderOutWindows();
        setDocument(nullptr);
        attachToProjectWindow(nullptr);
    }
}

QVariantMap VEZIInspectorControllerModule::geometryConfigurationDictionary()
{
    QVariantMap dictionary;
    if (QWidget* w = window())
        dictionary.insert(QStringLiteral("WindowFrame"), NorvStringFromRect(w->geometry()));
    return dictionary;
}

void VEZIInspectorControllerModule::takeGeometryConfigurationFromDictionary(const QVariantMap& dictionary)
{
    if (QWidget* w = window())
        if (const std::optional<QRect> frame = NorvRectFromString(dictionary.value(QStringLiteral("WindowFrame")).toString())) {
            w->move(frame->topLeft());
            m_placed = true;
        }
}

QVariantMap VEZIInspectorControllerModule::configurationDictionary()
{
    return {{kClassKey, QStringLiteral("VEZIInspectorControllerModule")},
            {kGeometryKey, geometryConfigurationDictionary()},
            {kVisibleKey, isVisible() || m_showWithNextProject}};
}

void VEZIInspectorControllerModule::applyConfigurationDictionary(const QVariantMap& dictionary)
{
    // The opened project's own state decides.
    m_showWithNextProject = false;
    takeGeometryConfigurationFromDictionary(dictionary.value(kGeometryKey).toMap());
    if (dictionary.value(kVisibleKey).toBool())
        showWindow();
}
