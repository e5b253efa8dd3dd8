#include "Modules/QAVModule.h"

#include "Modules/QAVWindowFrames.h"
#include <QMenu> // before the toolbar header, which needs it complete

#include "NorvSupport/NorvInterface/NorvPaneloftExtensions.h"
#include "NorvSupport/NorvInterface/NorvToolbar.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include "Glaze/Glaze.h"

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"
#include "Runtime/Log.h"
#include "Runtime/PropertyList.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QLayout>
#include <QWidget>
#include <QWidgetAction>

namespace {

const QString kClass = QStringLiteral("Class");
const QString kTag = QStringLiteral("Tag");
const QString kWindowState = QStringLiteral("WindowState");
const QString kWindowFrame = QStringLiteral("WindowFrame");
const QString kWindowTopLeftOffset = QStringLiteral("WindowTopLeftOffset");
const QString kGeometry = QStringLiteral("Geometry");
const QString kContent = QStringLiteral("Content");
const QString kSubmodules = QStringLiteral("Submodules");
const QString kToolbarConfiguration = QStringLiteral("ToolbarConfiguration");
const QString kToolbarItems = QStringLiteral("TB Item Identifiers");
const QString kToolbarDisplayMode = QStringLiteral("TB Display Mode");
const QString kToolbarIsShown = QStringLiteral("TB Is Shown");

// The process-wide state of the configuration machinery.
struct ConfigurationState {
    QAVModule* root = nullptr; // set while a pass runs
    QSet<NorvModule*> unclaimed;
    QRect frame;
    QList<QPair<QPointer<QWidget>, int>> postConfigs;
    NorvModule* visibilityInitial = nullptr;
    QHash<QString, QAVModule::Factory> registry;
    QHash<QString, QAVModuleClassInfo> classInfo;
    QList<QPair<const void*, QAVModule::DestroyObserver>> destroyObservers;
    std::optional<QVariantMap> classMap;
};

ConfigurationState& state()
{
    static ConfigurationState s;
    return s;
}

QRect primaryGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRect primaryAvailableGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Lays the hidden window out at its new size now, not when it is first shown: what the rest of the
// configuration pass applies (divider positions, tab sizes) must see the final sizes.
void layOutNow(QWidget* widget)
{
    if (QLayout* layout = widget->layout()) {
        layout->invalidate();
        layout->activate();
    }
    for (QObject* child : widget->children())
        if (auto* sub = qobject_cast<QWidget*>(child); sub && !sub->isWindow())
            layOutNow(sub);
}

// Whether the window that has the keyboard is a sheet hanging on window (window-modal, child of it).
bool hasKeySheet(const QWidget* window)
{
    const QWidget* active = QApplication::activeWindow();
    if (!active || active == window || !active->isVisible() || !active->parentWidget())
        return false;
    if (active->windowModality() != Qt::WindowModal && active->windowType() != Qt::Sheet)
        return false;
    return active->parentWidget()->window() == window;
}

} // namespace

const QStringList& QAVStateStringArray()
{
    static const QStringList states{QStringLiteral("QAVVisibleWindow"), QStringLiteral("QAVKeyWindow"),
                                    QStringLiteral("QAVMainWindow"), QStringLiteral("QAVHiddenWindow"),
                                    QStringLiteral("QAVMinimizedWindow")};
    return states;
}

int QAVWindowStateFromString(const QString& string)
{
    if (string.isNull())
        return QAVVisibleWindowState;
    const qsizetype index = QAVStateStringArray().indexOf(string);
    return index < 0 ? QAVWindowStateNotFound : int(index);
}

QAVModule::~QAVModule()
{
    // A module deleted on its own leaves its supermodule as any removed module does, so that
    // containers take down its tab or quadrant.
    if (NorvModule* super = supermodule())
        super->removeSubmodule(this);
    // A module that goes during a pass must not be removed again when the pass ends.
    ConfigurationState& s = state();
    s.unclaimed.remove(this);
    if (s.root == this)
        s.root = nullptr;
    if (s.visibilityInitial == this)
        s.visibilityInitial = nullptr;
    const auto observers = s.destroyObservers;
    for (const auto& observer : observers)
        observer.second(this);
}

void QAVModule::addDestroyObserver(const void* owner, DestroyObserver observer)
{
    state().destroyObservers.append({owner, std::move(observer)});
}

void QAVModule::removeDestroyObserver(const void* owner)
{
    state().destroyObservers.removeIf([owner](const auto& entry) { return entry.first == owner; });
}

// ---- Class registry ----

void QAVModule::registerModuleClass(const QString& className, Factory factory, QAVModuleClassInfo info)
{
    state().registry.insert(className, std::move(factory));
    state().classInfo.insert(className, std::move(info));
}

QAVModuleClassInfo QAVModule::moduleClassInfo(const QString& className)
{
    return state().classInfo.value(className);
}

bool QAVModule::isRegisteredModuleClass(const QString& className)
{
    return state().registry.contains(className);
}

QAVModule* QAVModule::makeModuleOfClass(const QString& className)
{
    const auto it = state().registry.constFind(className);
    return it == state().registry.constEnd() ? nullptr : (*it)();
}

QString QAVModule::mappedClassName(const QString& className)
{
    ConfigurationState& s = state();
    if (!s.classMap) {
        s.classMap = QVariantMap();
        const QString path = Platform::Bundle::named(QStringLiteral("Kestrane"))
                                 .pathForResource(QStringLiteral("ClassMap"), QStringLiteral("plist"));
        if (!path.isEmpty())
            if (auto plist = Platform::readPropertyListFile(path))
                s.classMap = plist->toMap();
    }
    const QVariant mapped = s.classMap->value(className);
    return mapped.typeId() == QMetaType::QString ? mapped.toString() : className;
}

void QAVModule::setClassNameMap(const QVariantMap& map)
{
    state().classMap = map;
}

QString QAVModule::moduleClassName() const
{
    return TSClassName(typeid(*this));
}

// ---- Window post-configuration ----

void QAVModule::resetWindowPostConfigs()
{
    state().postConfigs.clear();
}

void QAVModule::displayWindowPostConfigs()
{
    const auto entries = state().postConfigs; // ordering windows may not change the list we walk
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        QWidget* window = it->first;
        if (!window)
            continue;
        switch (it->second) {
        case QAVKeyWindowState:
            window->show();
            window->raise();
            window->activateWindow();
            break;
        case QAVVisibleWindowState:
            window->show();
            window->raise();
            break;
        case QAVMainWindowState:
            window->show();
            window->raise();
            Glaze::makeMainWindow(window);
            break;
        case QAVMinimizedWindowState:
            window->show();
            window->showMinimized();
            break;
        default:
            break;
        }
    }
}

QList<QWidget*> QAVModule::visibleWindowsPostConfiguration()
{
    QList<QWidget*> windows;
    const auto& entries = state().postConfigs;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (it->first && it->second >= QAVVisibleWindowState && it->second <= QAVMainWindowState)
            windows.append(it->first);
    return windows;
}

bool QAVModule::isUnclaimedInConfigurationPass(const NorvModule* module)
{
    return state().root && state().unclaimed.contains(const_cast<NorvModule*>(module));
}

QRect QAVModule::configurationFrame()
{
    return state().frame;
}

// ---- Configuration ----

void QAVModule::applyConfigurationDictionary(const QVariantMap& given)
{
    const std::optional<QVariantMap> validated = validateConfigurationDictionary(given);
    if (!validated)
        return;
    const QVariantMap& d = *validated;
    ConfigurationState& s = state();
    const bool isRoot = s.root == nullptr;
    if (isRoot) {
        s.root = this;
        s.unclaimed.clear();
        s.frame = QRect();
    }
    if (wantsModuleWindow())
        windowPreConfiguration(d);
    takeGeometryConfigurationFromDictionary(d.value(kGeometry).toMap());
    configureSubmodules(d.value(kSubmodules).toList());
    takeContentConfigurationFromDictionary(d.value(kContent).toMap());
    if (wantsModuleWindow())
        windowPostConfiguration(d);
    if (isRoot && s.root == this) {
        // Detach every leftover first, so that none is deleted twice through a deleted supermodule.
        const QList<NorvModule*> leftovers(s.unclaimed.cbegin(), s.unclaimed.cend());
        s.unclaimed.clear();
        s.root = nullptr;
        for (NorvModule* module : leftovers)
            if (NorvModule* super = module->supermodule())
                super->removeSubmodule(module);
        for (NorvModule* module : leftovers) {
            state().unclaimed.remove(module);
            delete module;
        }
    }
}

void QAVModule::configureSubmodules(const QVariantList& dictionaries)
{
    ConfigurationState& s = state();
    for (NorvModule* module : submodules())
        s.unclaimed.insert(module);
    qsizetype index = 0;
    for (const QVariant& entry : dictionaries) {
        const QVariantMap sub = entry.toMap();
        NorvModule* module = createSubmoduleFromDictionary(sub);
        if (!module)
            continue;
        insertSubmodule(module, std::min(index, submodules().size()));
        if (module->supermodule() != this) { // refused (an ancestor): a new one would leak
            if (!module->supermodule())
                delete module;
            continue;
        }
        s.unclaimed.remove(module);
        if (auto* qav = dynamic_cast<QAVModule*>(module))
            qav->applyConfigurationDictionary(sub);
        // A submodule that left while it was configured does not take an index.
        if (module->supermodule() == this)
            index = submodules().indexOf(module) + 1;
    }
}

NorvModule* QAVModule::createSubmoduleFromDictionary(const QVariantMap& dictionary)
{
    const QString stored = dictionary.value(kClass).toString();
    if (stored.isEmpty()) {
        Platform::systemLog(QStringLiteral("Module configuration without a class skipped"));
        return nullptr;
    }
    const QString name = mappedClassName(stored);
    if (!isRegisteredModuleClass(name)) {
        Platform::systemLog(QStringLiteral("Module configuration of unknown class %1 skipped").arg(name));
        return nullptr;
    }
    if (QAVModule* root = state().root)
        if (NorvModule* registered = root->moduleWithClass(name))
            if (auto* qav = dynamic_cast<QAVModule*>(registered); qav && qav->moduleClassName() == name)
                return registered;
    return makeModuleOfClass(name);
}

void QAVModule::windowPreConfiguration(const QVariantMap& d)
{
    QWidget* window = moduleWindow();
    if (!window)
        return;
    window->setUpdatesEnabled(false);
    const std::optional<QRect> stored = d.contains(kWindowFrame)
                                            ? NorvRectFromString(d.value(kWindowFrame).toString())
                                            : std::nullopt;
    QRect frame = stored ? QAVWindowFrames::flipped(*stored, primaryGeometry()) : QRect();
    if (stored && d.contains(kWindowTopLeftOffset))
        if (auto offset = QAVWindowFrames::sizeFromString(d.value(kWindowTopLeftOffset).toString()))
            frame = QAVWindowFrames::frameAtOffset(frame.size(), *offset, primaryAvailableGeometry());
    window->hide();
    // The toolbar first: its height decides the content's, which the modules' frames are measured in.
    if (d.contains(kToolbarConfiguration))
        if (NorvToolbar* toolbar = windowController()->toolbar())
            QAVToolbarSetConfigurationFromDictionary(toolbar, d.value(kToolbarConfiguration).toMap());
    if (stored) {
        window->setGeometry(frame);
        layOutNow(window);
    }
    const int windowState = QAVWindowStateFromString(d.value(kWindowState).toString());
    if (stored && windowState != QAVHiddenWindowState && windowState != QAVMinimizedWindowState) {
        QRect& total = state().frame;
        total = total.isNull() ? frame : total.united(frame);
    }
}

void QAVModule::windowPostConfiguration(const QVariantMap& d)
{
    QWidget* window = moduleWindow();
    if (!window)
        return;
    window->setUpdatesEnabled(true);
    int windowState;
    if (d.contains(kWindowState))
        windowState = QAVWindowStateFromString(d.value(kWindowState).toString());
    else
        windowState = window->windowType() == Qt::Tool ? QAVVisibleWindowState : QAVKeyWindowState;
    auto& list = state().postConfigs;
    if (list.size() < kMaxPostConfiguredWindows)
        list.append({window, windowState});
}

QVariantMap QAVModule::configurationDictionary()
{
    QVariantMap d;
    d.insert(kClass, moduleClassName());
    if (const int t = tag())
        d.insert(kTag, t);
    if (wantsModuleWindow())
        addWindowConfiguration(d);
    if (const QVariantMap g = geometryConfigurationDictionary(); !g.isEmpty())
        d.insert(kGeometry, g);
    if (const QVariantMap c = contentConfigurationDictionary(); !c.isEmpty())
        d.insert(kContent, c);
    QVariantList subs;
    for (NorvModule* module : submodules())
        if (auto* qav = dynamic_cast<QAVModule*>(module))
            subs.append(qav->configurationDictionary());
    if (!subs.isEmpty())
        d.insert(kSubmodules, subs);
    return d;
}

void QAVModule::addWindowConfiguration(QVariantMap& d)
{
    QWidget* window = moduleWindow();
    if (!window)
        return;
    int windowState;
    if (window->isMinimized())
        windowState = QAVMinimizedWindowState;
    else if (window->isVisible())
        windowState = window->isActiveWindow() || hasKeySheet(window) ? QAVKeyWindowState
                      : Glaze::mainWindow() == window ? QAVMainWindowState
                                                      : QAVVisibleWindowState;
    else
        windowState = QAVHiddenWindowState;
    const QRect frame = window->geometry();
    d.insert(kWindowState, QAVStateStringArray().at(windowState));
    d.insert(kWindowFrame, NorvStringFromRect(QAVWindowFrames::flipped(frame, primaryGeometry())));
    d.insert(kWindowTopLeftOffset,
             QAVWindowFrames::stringFromSize(QAVWindowFrames::topLeftOffset(frame, primaryAvailableGeometry())));
    if (const NorvToolbar* toolbar = windowController()->toolbar())
        d.insert(kToolbarConfiguration, QAVToolbarConfigurationDictionary(toolbar));
}

QVariantMap QAVToolbarConfigurationDictionary(const NorvToolbar* toolbar)
{
    QVariantList identifiers;
    for (QAction* item : toolbar->actions()) {
        if (!item->isVisible())
            continue;
        if (item->isSeparator())
            identifiers.append(NorvToolbarSeparatorItemIdentifier);
        else if (!item->objectName().isEmpty())
            identifiers.append(item->objectName());
        else if (qobject_cast<QWidgetAction*>(item))
            identifiers.append(NorvToolbarFlexibleSpaceItemIdentifier);
    }
    return {{kToolbarItems, identifiers},
            {kToolbarDisplayMode, toolbar->displayMode()},
            {kToolbarIsShown, !toolbar->isHidden()}};
}

void QAVToolbarSetConfigurationFromDictionary(NorvToolbar* toolbar, const QVariantMap& d)
{
    if (d.contains(kToolbarDisplayMode))
        toolbar->setDisplayMode(d.value(kToolbarDisplayMode).toInt());
    if (d.contains(kToolbarIsShown))
        toolbar->setHidden(!d.value(kToolbarIsShown).toBool());
    if (!d.contains(kToolbarItems))
        return;
    // Items the configuration names come back in its order; the provider decides which exist.
    const QList<QAction*> present = toolbar->actions();
    for (QAction* item : present) {
        toolbar->removeAction(item);
        if (item->parent() == toolbar)
            item->deleteLater();
    }
    for (const QVariant& identifier : d.value(kToolbarItems).toList())
        toolbar->insertItemWithIdentifier(identifier.toString(), -1);
}

// ---- Visibility ----

QWidget* QAVModule::moduleWindow() const
{
    if (!wantsModuleWindow())
        return nullptr;
    NorvWindowController* controller = windowController();
    return controller && controller->rootModule() == this ? controller->window() : nullptr;
}

NorvModule* QAVModule::makeVisible()
{
    ConfigurationState& s = state();
    if (!s.visibilityInitial)
        s.visibilityInitial = this;
    NorvModule* answer = nullptr;
    if (auto* super = dynamic_cast<QAVModule*>(supermodule()))
        answer = super->makeSubmoduleVisible(this);
    if (s.visibilityInitial == this) {
        s.visibilityInitial = nullptr;
        moduleDidBecomeVisible(this);
    }
    return answer;
}

NorvModule* QAVModule::makeSubmoduleVisible(NorvModule*)
{
    makeVisible();
    return nullptr;
}

bool QAVModule::isVisible()
{
    if (QWidget* window = moduleWindow())
        return window->isVisible();
    auto* super = dynamic_cast<QAVModule*>(supermodule());
    return super && super->isSubmoduleVisible(this);
}

bool QAVModule::isSubmoduleVisible(NorvModule*)
{
    return isVisible();
}

NorvModule* QAVModule::visibleSubmodule() const
{
    return submodules().isEmpty() ? nullptr : submodules().first();
}

void QAVModule::moduleDidBecomeVisible(NorvModule* module)
{
    if (auto* super = dynamic_cast<QAVModule*>(supermodule()))
        super->moduleDidBecomeVisible(module);
}

void QAVModule::orderFront()
{
    makeVisible();
    if (NorvWindowController* controller = windowController())
        if (QWidget* window = controller->window()) {
            window->show();
            window->raise();
        }
}

void QAVModule::makeKeyAndOrderFront()
{
    makeVisible();
    NorvWindowController* controller = windowController();
    QWidget* window = controller ? controller->window() : nullptr;
    if (!window)
        return;
    QWidget* first = firstKeyView();
    if (!first && isViewLoaded())
        first = view();
    if (first)
        first->setFocus(Qt::OtherFocusReason);
    window->show();
    window->raise();
    window->activateWindow();
}

void QAVModule::orderView(int mode, QAVModule* other)
{
    NorvModule* shared = ancestorSharedWithModule(other);
    auto* sharedModule = dynamic_cast<QAVModule*>(shared);
    if (mode == QAVWindowBelow && sharedModule && sharedModule->isTabModule())
        return;
    NorvWindowController* controller = windowController();
    QWidget* window = controller ? controller->window() : nullptr;
    if (mode == QAVWindowOut) {
        if (window)
            window->hide();
        return;
    }
    makeVisible();
    NorvWindowController* otherController = other ? other->windowController() : nullptr;
    QWidget* otherWindow = otherController ? otherController->window() : nullptr;
    if (!window || window == otherWindow)
        return;
    if (mode == QAVWindowBelow && !window->isVisible()) {
        // A window ordered in below another must not take the keyboard from it as it shows.
        const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    } else {
        window->show();
    }
    if (mode == QAVWindowBelow && otherWindow) {
        window->stackUnder(otherWindow);
        window->lower();
        otherWindow->raise();
    } else {
        window->raise();
    }
}

bool QAVModule::isKeyModule() const
{
    return NorvKeyWindowActiveModule() == this;
}

// ---- Identity ----

int QAVModule::tag() const
{
    VEZIProjectWorkspaceModule* workspace = workspaceModule();
    return workspace ? workspace->tagForModule(this) : 0;
}

VEZIProjectDocument* QAVModule::projectDocument() const
{
    for (const NorvModule* m = this; m; m = m->supermodule())
        if (auto* document = dynamic_cast<VEZIProjectDocument*>(m->document()))
            return document;
    return nullptr;
}

void QAVModule::setProjectDocument(VEZIProjectDocument* document)
{
    auto* previous = dynamic_cast<VEZIProjectDocument*>(this->document());
    if (previous == document)
        return;
    setDocument(document);
    projectDocumentDidChange(previous, document);
}

VEZIProject* QAVModule::project() const
{
    VEZIProjectDocument* document = projectDocument();
    return document ? document->project() : nullptr;
}

bool QAVModule::isValidObject(DVDOID oid) const
{
    VEZIProject* proj = project();
    return isValidOID(oid) && proj && proj->getObjectByID(oid) && MethodsFromInterfaceLayer(*proj).isValid(oid);
}

VEZIProjectWorkspaceModule* QAVModule::workspaceModule() const
{
    for (NorvModule* m = const_cast<QAVModule*>(this); m; m = m->supermodule())
        if (auto* workspace = dynamic_cast<VEZIProjectWorkspaceModule*>(m))
            return workspace;
    return nullptr;
}

NorvModule* QAVModule::editorForDocument(const QString& className, VEZIProjectDocument* document, bool createIfNeeded)
{
    if (!document)
        document = VEZIDocumentController::sharedDocumentController().currentDocument();
    auto* workspace = document ? dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace()) : nullptr;
    return workspace ? workspace->moduleWithClass(className, createIfNeeded) : nullptr;
}

NorvModule* QAVModule::documentModuleWithClass(const QString& className, bool createIfNeeded) const
{
    if (VEZIProjectWorkspaceModule* workspace = workspaceModule())
        return workspace->moduleWithClass(className, createIfNeeded);
    VEZIProjectDocument* document = projectDocument();
    return document ? editorForDocument(className, document, createIfNeeded) : nullptr;
}

int QAVModule::beginDocumentNonModifierOperation()
{
    VEZIProjectDocument* document = projectDocument();
    return document ? document->disableDocumentModifications() : -1;
}

void QAVModule::endDocumentNonModifierOperation(int previous)
{
    if (VEZIProjectDocument* document = projectDocument())
        document->enableDocumentModifications(previous);
}

// ---- Tree ----

void QAVModule::removeFromSupermodule()
{
    if (NorvModule* super = supermodule())
        super->removeSubmodule(this);
}

NorvModule* QAVModule::replaceSubmodule(NorvModule* oldModule, NorvModule* newModule)
{
    if (!newModule || newModule == oldModule || !oldModule || oldModule->supermodule() != this)
        return nullptr;
    insertSubmodule(newModule, submodules().indexOf(oldModule));
    removeSubmodule(oldModule);
    return oldModule;
}

void QAVModule::reorderSubmodule(NorvModule* submodule, qsizetype index)
{
    const qsizetype old = submodules().indexOf(submodule);
    if (old < 0)
        return;
    index = std::clamp<qsizetype>(index, 0, submodules().size() - 1);
    // The base moves a present submodule without notifications; its index counts the module itself.
    NorvModule::insertSubmodule(submodule, old < index ? index + 1 : index);
}

NorvModule* QAVModule::ancestorSharedWithModule(NorvModule* module)
{
    if (!module)
        return nullptr;
    for (NorvModule* m = this; m; m = m->supermodule())
        if (m->isAncestorOfModule(module))
            return m;
    return nullptr;
}
