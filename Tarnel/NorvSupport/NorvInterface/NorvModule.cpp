#include "NorvSupport/NorvInterface/NorvModule.h"

#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvInterfaceFile.h"
#include "NorvSupport/NorvInterface/NorvMinSizeContainerView.h"
#include "NorvSupport/NorvInterface/NorvActionTargets.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QAction>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>
#include <mutex>

namespace {

const QString kModulesAspect = QStringLiteral("Modules");
const char* const kModuleProperty = "norvModule";
// On a view: the module inserted in the responder chain right after it.
const char* const kNextResponderProperty = "norvNextResponder";

} // namespace

NorvModule::NorvModule() : m_useDefaultNibName(true)
{
    commonInit();
}

NorvModule::NorvModule(const QString& moduleNibName) : m_nibName(moduleNibName)
{
    commonInit();
    TSLog(kModulesAspect, 1, QStringLiteral("-[%@ initWithModuleNibName:]"), shortDescription());
}

NorvModule::NorvModule(const NibPath& nibPath) : m_nibPath(nibPath.path)
{
    commonInit();
    TSLog(kModulesAspect, 1, QStringLiteral("-[%@ initWithModuleNibPath:]"), shortDescription());
}

void NorvModule::commonInit()
{
    static std::once_flag once;
    std::call_once(once, [] { TSSetLogDetailLevelFromDefault(kModulesAspect, QStringLiteral("NorvUIModuleDebugLevel")); });
}

NorvModule::~NorvModule()
{
    TSLog(kModulesAspect, 1, QStringLiteral("-[%@ dealloc]"), shortDescription());
    m_pendingGeometry.reset();
    m_pendingContent.reset();
    setNeedsUpdate(false);
    setWantsModuleWindow(false);
    removeFromResponderChain(); // no link may name a module that is gone
    NorvForgetActionTargetsOf(this);
    if (m_supermodule)
        m_supermodule->m_submodules.removeAll(this);
    if (m_view) {
        m_view->setProperty(kModuleProperty, QVariant());
        delete m_view.data();
    }
    for (NorvModule* sub : std::as_const(m_submodules)) {
        sub->m_supermodule = nullptr;
        delete sub;
    }
}

QString NorvModule::defaultModuleNibName() const
{
    // The class name without namespaces.
    return TSClassName(typeid(*this)).section(QStringLiteral("::"), -1);
}

QString NorvModule::moduleNibName() const
{
    return m_useDefaultNibName ? defaultModuleNibName() : m_nibName;
}

QString NorvModule::shortDescription() const
{
    return ::shortDescription(TSClassName(typeid(*this)), this);
}

NorvModule* NorvModule::moduleOfView(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    return reinterpret_cast<NorvModule*>(widget->property(kModuleProperty).value<quintptr>());
}

NorvModule* NorvModule::moduleInsertedAfter(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    return reinterpret_cast<NorvModule*>(widget->property(kNextResponderProperty).value<quintptr>());
}

NorvDocument* NorvModule::document() const
{
    return static_cast<NorvDocument*>(m_document.data());
}

void NorvModule::setDocument(NorvDocument* document)
{
    m_document = document;
}

// ---- Responder chain ----

NorvResponder NorvModule::nextResponder() const
{
    if (!m_chainView)
        return {};
    if (m_nextResponderModule)
        return NorvResponder::of(m_nextResponderModule);
    if (!m_chainView->isWindow())
        if (QWidget* parent = m_chainView->parentWidget())
            return NorvResponder::of(parent);
    return {};
}

void NorvModule::insertIntoResponderChain()
{
    if (!m_view || m_chainView)
        return;
    m_nextResponderModule = moduleInsertedAfter(m_view);
    m_view->setProperty(kNextResponderProperty, QVariant::fromValue(quintptr(this)));
    m_chainView = m_view;
}

void NorvModule::removeFromResponderChain()
{
    QWidget* view = m_chainView;
    m_chainView = nullptr;
    if (!view) {
        m_nextResponderModule = nullptr;
        return;
    }
    // Modules inserted after the same view follow each other; unlink this one wherever it stands,
    // so that the ones inserted after it stay in the chain.
    NorvModule* before = nullptr;
    NorvModule* cur = moduleInsertedAfter(view);
    while (cur && cur != this) {
        before = cur;
        cur = cur->m_nextResponderModule;
    }
    if (cur == this) {
        if (before)
            before->m_nextResponderModule = m_nextResponderModule;
        else if (m_nextResponderModule)
            view->setProperty(kNextResponderProperty, QVariant::fromValue(quintptr(m_nextResponderModule)));
        else
            view->setProperty(kNextResponderProperty, QVariant());
    }
    m_nextResponderModule = nullptr;
}

// ---- View ----

bool NorvModule::isViewLoaded() const
{
    return m_view || m_flags.viewLoaded;
}

void NorvModule::setView(QWidget* view)
{
    if (m_view == view) {
        m_flags.viewLoaded = true;
        return;
    }
    if (QWidget* old = m_view) {
        old->setProperty(kModuleProperty, QVariant());
        if (!old->parentWidget())
            delete old; // nobody else holds a view outside any other view
    }
    m_view = view;
    if (view)
        view->setProperty(kModuleProperty, QVariant::fromValue(quintptr(this)));
    m_flags.viewLoaded = true;
    m_nibLoaded = true; // nothing left to load
}

bool NorvModule::loadView()
{
    if (!isViewLoaded() && !m_nibLoaded) {
        m_flags.viewIsLoading = true;
        bool loaded = false;
        if (!m_nibPath.isEmpty())
            loaded = NorvInterfaceFile::loadPath(m_nibPath, this);
        else if (!moduleNibName().isNull())
            loaded = NorvInterfaceFile::load(moduleNibName(), this);
        if (loaded) {
            m_nibLoaded = true;
            m_flags.viewLoaded = true;
            if (m_view)
                setView(m_view);
        }
        m_flags.viewIsLoading = false;
    }
    return isViewLoaded();
}

QWidget* NorvModule::view()
{
    if (isViewLoaded())
        return m_view;
    viewWillLoadInternal();
    loadView();
    if (!isViewLoaded())
        return nullptr; // no interface: the next request tries again
    viewDidLoadInternal();
    if (m_view && m_view->parentWidget())
        viewWasInstalled();
    return m_view;
}

void NorvModule::viewWillLoadInternal()
{
    viewWillLoad();
}

void NorvModule::viewDidLoadInternal()
{
    if (m_view && moduleEnforcesViewMinSize()) {
        QWidget* inner = m_view;
        auto* container = new NorvMinSizeContainerView(inner->geometry());
        container->setContainedModule(this);
        inner->move(0, 0);
        inner->setParent(container);
        inner->setProperty(kModuleProperty, QVariant());
        m_view = nullptr;
        setView(container);
        container->setFrameSize(container->size());
    }
    viewDidLoad();
    doPendingConfiguration();
}

void NorvModule::doPendingConfiguration()
{
    if (m_pendingGeometry) {
        const QVariantMap g = *m_pendingGeometry;
        m_pendingGeometry.reset();
        takeGeometryConfigurationFromDictionary(g);
    }
    if (m_pendingContent) {
        const QVariantMap c = *m_pendingContent;
        m_pendingContent.reset();
        takeContentConfigurationFromDictionary(c);
    }
}

void NorvModule::awakeFromNib()
{
    if (m_flags.viewIsLoading || !m_view)
        return;
    QWidget* v = m_view;
    m_view = nullptr;
    m_flags.viewLoaded = false;
    viewWillLoadInternal();
    setView(v);
    viewDidLoadInternal();
    if (m_view && m_view->parentWidget())
        viewWasInstalled();
}

void NorvModule::viewWasInstalled()
{
    if (m_flags.viewIsInstalled)
        return;
    insertIntoResponderChain();
    TSLogIndent(kModulesAspect, 3, QStringLiteral("-[%@ viewWasInstalled] {"), shortDescription());
    m_flags.needsUpdate = false;
    m_flags.viewIsInstalled = true;
    setNeedsUpdate(true);
    moduleViewWasInstalledInternal(this);
    TSLogOutdent(kModulesAspect, 3, QStringLiteral("}"));
}

void NorvModule::moduleViewWasInstalledInternal(NorvModule* module)
{
    TSLogIndent(kModulesAspect, 3, QStringLiteral("-[%@ _moduleViewWasInstalled:%@] {"), shortDescription(),
                module->shortDescription());
    moduleViewWasInstalled(module);
    informWindowControllerOfUpdateStatus();
    for (NorvModule* sub : QList<NorvModule*>(m_submodules))
        if (sub->isViewInstalled())
            sub->moduleViewWasInstalledInternal(module);
    TSLogOutdent(kModulesAspect, 3, QStringLiteral("}"));
}

void NorvModule::viewWillBeRemoved()
{
    if (!m_flags.viewIsInstalled)
        return;
    TSLogIndent(kModulesAspect, 3, QStringLiteral("-[%@ viewWillBeRemoved] {"), shortDescription());
    moduleViewWillBeRemovedInternal(this);
    // The focus must not stay inside a view that leaves the window.
    if (m_view)
        if (QWidget* window = m_view->window(); window && window != m_view)
            if (QWidget* focus = window->focusWidget(); focus && (focus == m_view || m_view->isAncestorOf(focus)))
                window->setFocus();
    removeFromResponderChain();
    TSLog(kModulesAspect, 3, QStringLiteral("-[%@ viewWillBeRemoved] (windowController=%#8llx)"), shortDescription(),
          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(windowController())));
    setNeedsUpdate(false);
    m_flags.viewIsInstalled = false;
    TSLogOutdent(kModulesAspect, 3, QStringLiteral("}"));
}

void NorvModule::moduleViewWillBeRemovedInternal(NorvModule* module)
{
    TSLogIndent(kModulesAspect, 3, QStringLiteral("-[%@ _moduleViewWillBeRemoved:%@] {"), shortDescription(),
                module->shortDescription());
    moduleViewWillBeRemoved(module);
    setNeedsUpdate(false);
    for (NorvModule* sub : QList<NorvModule*>(m_submodules))
        if (sub->isViewInstalled())
            sub->moduleViewWillBeRemovedInternal(module);
    TSLogOutdent(kModulesAspect, 3, QStringLiteral("}"));
}

// ---- Label and window ----

void NorvModule::setLabel(const QString& label, const QString& representedFilename)
{
    bool changed = false;
    if (label != m_label || label.isNull() != m_label.isNull()) {
        m_label = label;
        changed = true;
    }
    if (representedFilename != m_representedFilename || representedFilename.isNull() != m_representedFilename.isNull()) {
        m_representedFilename = representedFilename;
        changed = true;
    }
    if (changed)
        moduleDidChangeLabel(this);
}

void NorvModule::setLabelAsFilename(const QString& path)
{
    setLabel(QFileInfo(path).fileName(), path);
}

QString NorvModule::representedFilename() const
{
    return m_representedFilename;
}

void NorvModule::moduleDidChangeLabel(NorvModule* module)
{
    if (m_supermodule)
        m_supermodule->moduleDidChangeLabel(module);
    else if (NorvWindowController* wc = windowController())
        wc->synchronizeWindowTitleWithDocumentName();
}

NorvWindowController* NorvModule::windowController() const
{
    if (m_view)
        if (NorvWindowController* wc = NorvWindowController::controllerOfWidget(m_view))
            return wc;
    return m_supermodule ? m_supermodule->windowController() : nullptr;
}

bool NorvModule::isActive() const
{
    NorvWindowController* wc = windowController();
    return wc && wc->activeModule() == this;
}

void NorvModule::showWindow()
{
    if (NorvWindowController* wc = windowController())
        wc->showWindow();
}

NorvModule* NorvModule::mainEditor() const
{
    return m_supermodule ? m_supermodule->mainEditor() : nullptr;
}

QWidget* NorvModule::loadModuleWindow()
{
    QWidget* window = moduleWindowClass().create(QRect(10, 10, 500, 500), moduleWindowStyleMask());
    if (window) {
        window->setPalette(Glaze::darkPalette());
        window->setAutoFillBackground(true);
    }
    return window;
}

const Glaze::WindowClass& NorvModule::moduleWindowClass() const
{
    return Glaze::windowClass();
}

unsigned NorvModule::moduleWindowStyleMask() const
{
    return Glaze::TitledWindowMask | Glaze::ClosableWindowMask | Glaze::MiniaturizableWindowMask |
           Glaze::ResizableWindowMask;
}

void NorvModule::setWantsModuleWindow(bool wants)
{
    if (m_flags.wantsOwnWindow == wants)
        return;
    if (m_ownWindowController) {
        NorvWindowController* wc = m_ownWindowController;
        m_ownWindowController = nullptr;
        wc->setRootModule(nullptr);
        delete wc;
    }
    m_flags.wantsOwnWindow = wants;
    if (wants)
        m_ownWindowController = new NorvWindowController(this);
}

// ---- Update ----

void NorvModule::setNeedsUpdate(bool needs)
{
    m_flags.needsUpdate = needs;
    informWindowControllerOfUpdateStatus();
}

void NorvModule::update()
{
    TSLog(kModulesAspect, 4, QStringLiteral("-[%@ update]"), shortDescription());
    m_flags.needsUpdate = false;
    informWindowControllerOfUpdateStatus();
}

void NorvModule::updateIfNeeded()
{
    if (m_flags.needsUpdate)
        update();
}

void NorvModule::updateRecursivelyIfNeeded()
{
    updateIfNeeded();
    for (NorvModule* sub : QList<NorvModule*>(m_submodules))
        sub->updateIfNeeded();
}

void NorvModule::informWindowControllerOfUpdateStatus()
{
    NorvWindowController* wc = windowController();
    TSLog(kModulesAspect, 4, QStringLiteral("-[%@ _informWindowControllerOfUpdateStatus] (windowController=%#8llx)"),
          shortDescription(), static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(wc)));
    if (wc)
        wc->moduleUpdateStatusDidChange(this);
}

// ---- Submodules ----

bool NorvModule::isAncestorOfModule(const NorvModule* module) const
{
    for (const NorvModule* m = module; m; m = m->m_supermodule)
        if (m == this)
            return true;
    return false;
}

void NorvModule::insertSubmodule(NorvModule* submodule, qsizetype index)
{
    if (!submodule)
        return;
    if (submodule->isAncestorOfModule(this)) {
        _TSAssertionFailureHandler(TSAssertionObject(this), "insertSubmodule:atIndex:", __PRETTY_FUNCTION__, __FILE__,
                                   __LINE__,
                                   QStringLiteral("%@ 0x%llx: Cannot add one of my ancestors as a submodule (%@ 0x%llx)"),
                                   TSClassName(typeid(*this)), quintptr(this), TSClassName(typeid(*submodule)),
                                   quintptr(submodule));
        return;
    }
    TSLog(kModulesAspect, 2, QStringLiteral("-[%@ insertSubmodule:%@ atIndex:%d]"), shortDescription(),
          submodule->shortDescription(), int(index));
    if (submodule->m_supermodule == this) {
        const qsizetype old = m_submodules.indexOf(submodule);
        if (old < 0) {
            _TSAssertionFailureHandler(
                TSAssertionObject(this), "insertSubmodule:atIndex:", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                QStringLiteral("%@ 0x%llx: module (%@ 0x%llx) that reports supermodule is us is not in our submodules array"),
                TSClassName(typeid(*this)), quintptr(this), TSClassName(typeid(*submodule)), quintptr(submodule));
            return; // the tree stays as it is
        }
        if (old == index)
            return;
        m_submodules.removeAt(old);
        m_submodules.insert(std::clamp<qsizetype>(old < index ? index - 1 : index, 0, m_submodules.size()), submodule);
        return;
    }
    if (submodule->m_supermodule)
        submodule->m_supermodule->removeSubmodule(submodule);
    TSAssert(index >= 0 && index <= m_submodules.size());
    m_submodules.insert(std::clamp<qsizetype>(index, 0, m_submodules.size()), submodule);
    submodule->m_supermodule = this;
    moduleDidAddSubmoduleInternal(this, submodule);
}

void NorvModule::removeSubmodule(NorvModule* submodule)
{
    if (!submodule || submodule->m_supermodule != this)
        return;
    TSLog(kModulesAspect, 2, QStringLiteral("-[%@ removeSubmodule:%@]"), shortDescription(), submodule->shortDescription());
    moduleWillRemoveSubmoduleInternal(this, submodule);
    submodule->m_supermodule = nullptr;
    m_submodules.removeAll(submodule); // the caller owns it from now on
}

void NorvModule::moduleWillRemoveSubmodule(NorvModule* module, NorvModule* submodule)
{
    for (auto it = m_actionCache.begin(); it != m_actionCache.end();)
        it = (it.value() == submodule) ? m_actionCache.erase(it) : std::next(it);
}

void NorvModule::moduleDidAddSubmoduleInternal(NorvModule* module, NorvModule* submodule)
{
    moduleDidAddSubmodule(module, submodule);
    if (m_supermodule)
        m_supermodule->moduleDidAddSubmoduleInternal(module, submodule);
}

void NorvModule::moduleWillRemoveSubmoduleInternal(NorvModule* module, NorvModule* submodule)
{
    moduleWillRemoveSubmodule(module, submodule);
    if (m_supermodule)
        m_supermodule->moduleWillRemoveSubmoduleInternal(module, submodule);
}

// ---- Actions ----

QStringList NorvModule::targetModuleActions() const
{
    QStringList actions;
    for (NorvModule* m : targetModules())
        actions += m->allModuleActions();
    return actions;
}

QStringList NorvModule::allModuleActions() const
{
    return targetModuleActions() + localModuleActions();
}

NorvModule* NorvModule::moduleForAction(const QString& action)
{
    auto cached = m_actionCache.constFind(action);
    if (cached != m_actionCache.constEnd())
        return cached.value();
    NorvModule* answer = nullptr;
    if (implementsAction(action)) {
        answer = this;
    } else {
        for (NorvModule* target : targetModules()) {
            NorvModule* candidate = target->moduleForAction(action);
            if (candidate && candidate->localModuleActions().contains(action)) {
                answer = candidate;
                break;
            }
        }
    }
    if (m_actionCache.isEmpty())
        m_actionCache.reserve(20);
    m_actionCache.insert(action, answer);
    return answer;
}

bool NorvModule::respondsToAction(const QString& action)
{
    if (action.isEmpty())
        return false;
    return implementsAction(action) || moduleForAction(action) != nullptr;
}

bool NorvModule::performAction(const QString& action, QObject* sender)
{
    NorvModule* module = moduleForAction(action);
    if (!module)
        return false;
    auto handler = module->m_actions.value(action);
    if (!handler)
        return false;
    handler(sender);
    return true;
}

bool NorvModule::validateUserInterfaceItem(QAction* item)
{
    NorvModule* module = moduleForAction(NorvActionName(item));
    if (module == this)
        return validateLocalUserInterfaceItem(item);
    return module ? module->validateUserInterfaceItem(item) : false;
}

bool NorvModule::validateToolbarButton(QAction* item)
{
    NorvModule* module = moduleForAction(NorvActionName(item));
    if (module == this)
        return validateLocalToolbarButton(item);
    return module ? module->validateToolbarButton(item) : true;
}

// ---- Configuration ----

QString NorvStringFromRect(const QRect& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> NorvRectFromString(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\}\s*,\s*\{\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\}\s*\}\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return QRect(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble()), qRound(m.captured(3).toDouble()),
                 qRound(m.captured(4).toDouble()));
}

QVariantMap NorvModule::geometryConfigurationDictionary()
{
    if (!isViewLoaded())
        return m_pendingGeometry.value_or(QVariantMap());
    QVariantMap d;
    if (saveViewFrameInGeometryDictionary() && m_view)
        d.insert(QStringLiteral("Frame"), NorvStringFromRect(m_view->geometry()));
    return d;
}

void NorvModule::takeGeometryConfigurationFromDictionary(const QVariantMap& dictionary)
{
    if (!isViewLoaded()) {
        m_pendingGeometry = dictionary;
        return;
    }
    if (dictionary.contains(QStringLiteral("Frame")) && saveViewFrameInGeometryDictionary() && m_view)
        if (auto rect = NorvRectFromString(dictionary.value(QStringLiteral("Frame")).toString()))
            m_view->setGeometry(*rect);
}

QVariantMap NorvModule::contentConfigurationDictionary()
{
    if (!isViewLoaded())
        return m_pendingContent.value_or(QVariantMap());
    return QVariantMap();
}

void NorvModule::takeContentConfigurationFromDictionary(const QVariantMap& dictionary)
{
    if (!isViewLoaded())
        m_pendingContent = dictionary;
}
