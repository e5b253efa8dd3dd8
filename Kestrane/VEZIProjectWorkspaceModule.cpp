#include "VEZIProjectWorkspaceModule.h"
#include "OutlineView/QAVOutlineModule.h"

#include "Commands/VEZIBuildCommands.h"
#include "Commands/VEZIDocumentCommands.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Modules/QAVPreviewableModule.h"
#include "Glaze/Glaze.h"
#include "Modules/VEZIEditorContainer.h"
#include <QMenu> // before the toolbar header, which needs it complete

#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvToolbar.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "QuadSplit/QAVQuadSplitModule.h"
#include "Runtime/Bundle.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"
#include "Tabs/QAVTabModule.h"
#include "Tabs/QAVTabView.h"
#include "VEZIDocumentWindowClass.h"
#include "VEZIProjectDocument.h"
#include <QProgressBar> // before the progress views, which need it complete
#include "Utilities/VEZIProgressViews.h"
#include "Utilities/VEZIProjectItem.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <array>
#include <utility>

namespace {

const QString kWorkspaceTag = QStringLiteral("Tag");
const QString kQuadrant = QStringLiteral("Quadrant");
const QString kKeyModule = QStringLiteral("KeyModule");
const QString kItemInfo = QStringLiteral("itemInfoByIdentifier");
// The display-state items of the main menu's Display submenu and the states they choose.
constexpr std::array<std::pair<const char*, int32_t>, 3> kWorkspaceButtonDisplayActions{
    {{"setButtonDisplayNormal:", 0}, {"setButtonDisplaySelected:", 1}, {"setButtonDisplayActivated:", 2}}};
constexpr std::array<std::pair<const char*, int32_t>, 3> kWorkspaceMenuDisplayActions{
    {{"setMenuDisplayComposite:", 0}, {"setMenuDisplayBackground:", 1}, {"setMenuDisplayOverlay:", 2}}};
const QString kDefaultItems = QStringLiteral("defaultItemIdentifiers");
const QString kAllowedItems = QStringLiteral("allowedItemIdentifiers");
const char* const kTargetActionProperty = "qavTargetAction";
const char* const kTargetTagProperty = "qavTargetTag";

struct Tables {
    std::optional<QVariantMap> moduleClasses;
    std::optional<QVariantMap> toolbar;
};

Tables& tables()
{
    static Tables t;
    return t;
}

QVariantMap readKestraneResource(const QString& name)
{
    const QString path = Platform::Bundle::named(QStringLiteral("Kestrane")).pathForResource(name, QStringLiteral("plist"));
    if (path.isEmpty())
        return {};
    const auto plist = Platform::readPropertyListFile(path);
    return plist ? plist->toMap() : QVariantMap();
}

QString classNameOf(const NorvModule* module)
{
    auto* qav = dynamic_cast<const QAVModule*>(module);
    return qav ? qav->moduleClassName() : QString();
}

QString appGeneralOr(const QString& key, const QString& fallback)
{
    const QString text = VEZIProjectDocument::appGeneral(key);
    return text.isEmpty() || text == key ? fallback : text;
}

// Gone at the end of this turn unless a configuration pass still may claim it.
void releaseAtEndOfTurn(NorvModule* module)
{
    if (!module || module->supermodule() || QAVModule::isUnclaimedInConfigurationPass(module))
        return;
    Platform::EndOfTurnQueue::instance().perform([module] { delete module; }, 0);
}

} // namespace

void VEZIRegisterShellModuleClasses()
{
    static const bool registered = [] {
        QAVModule::registerModuleClass(QStringLiteral("QAVQuadSplitModule"), [] { return new QAVQuadSplitModule; });
        QAVModule::registerModuleClass(QStringLiteral("QAVTabModule"), [] { return new QAVTabModule; });
        QAVModule::registerModuleClass(QStringLiteral("QAVFloatingModule"), [] { return new QAVFloatingModule; });
        QAVModule::registerModuleClass(QStringLiteral("QAVOutlineModule"), [] { return new QAVOutlineModule; });
        for (const QString& name : VEZIEditorContainerClassNames())
            QAVModule::registerModuleClass(name, [name] { return new VEZIEditorContainer(name); });
        return true;
    }();
    (void)registered;
}

// ---- Tables ----

QVariantMap VEZIProjectWorkspaceModule::moduleClassDictionary()
{
    Tables& t = tables();
    if (!t.moduleClasses)
        t.moduleClasses = readKestraneResource(QStringLiteral("ModuleClasses"));
    return *t.moduleClasses;
}

void VEZIProjectWorkspaceModule::setModuleClassDictionary(std::optional<QVariantMap> dictionary)
{
    tables().moduleClasses = std::move(dictionary);
}

QHash<int32_t, QString> VEZIProjectWorkspaceModule::typeModuleClassMap()
{
    QHash<int32_t, QString> map;
    const QVariantMap classes = moduleClassDictionary();
    for (auto it = classes.cbegin(); it != classes.cend(); ++it)
        for (int32_t type : QAVModule::moduleClassInfo(QAVModule::mappedClassName(it.key())).editableTypes)
            map.insert(type, QAVModule::mappedClassName(it.key())); // a later class wins
    return map;
}

int VEZIProjectWorkspaceModule::moduleTagForModuleClass(const QString& className)
{
    return moduleClassDictionary().value(className).toMap().value(kWorkspaceTag).toInt();
}

QString VEZIProjectWorkspaceModule::moduleClassForModuleTag(int tag)
{
    if (tag == 0)
        return QString();
    const QVariantMap classes = moduleClassDictionary();
    for (auto it = classes.cbegin(); it != classes.cend(); ++it)
        if (it.value().toMap().value(kWorkspaceTag).toInt() == tag)
            return it.key();
    return QString();
}

const QStringList& VEZIProjectWorkspaceModule::quadrantNames()
{
    static const QStringList names{QStringLiteral("BottomLeftQuadrant"), QStringLiteral("BottomRightQuadrant"),
                                   QStringLiteral("TopLeftQuadrant"), QStringLiteral("TopRightQuadrant")};
    return names;
}

int VEZIProjectWorkspaceModule::preferredQuadrantForClass(const QString& className)
{
    const QVariant name = moduleClassDictionary().value(className).toMap().value(kQuadrant);
    return name.isValid() ? int(quadrantNames().indexOf(name.toString())) : -1;
}

QVariantMap VEZIProjectWorkspaceModule::toolbarDictionary()
{
    Tables& t = tables();
    if (!t.toolbar)
        t.toolbar = readKestraneResource(QStringLiteral("ToolbarConfiguration"));
    return *t.toolbar;
}

void VEZIProjectWorkspaceModule::setToolbarDictionary(std::optional<QVariantMap> dictionary)
{
    tables().toolbar = std::move(dictionary);
}

// ---- Life ----

VEZIProjectWorkspaceModule::VEZIProjectWorkspaceModule() : QAVModule(QString())
{
    VEZIRegisterShellModuleClasses();
    QAVModule::addDestroyObserver(this, [this](QAVModule* module) { forgetModule(module); });
    registerAction(QStringLiteral("showModule:"), [this](QObject* sender) {
        auto* item = qobject_cast<QAction*>(sender);
        showModule(item ? item->data().toInt() : 0);
    });
    registerAction(QStringLiteral("toggleDisplayModule:"), [this](QObject* sender) {
        auto* item = qobject_cast<QAction*>(sender);
        toggleDisplayModule(item ? item->data().toInt() : 0);
    });
    registerAction(QStringLiteral("maximizeKeyEditor:"), [this](QObject*) { maximizeKeyEditor(); });
    registerAction(QStringLiteral("runToolbarCustomizationPalette:"), [this](QObject*) {
        if (NorvToolbar* toolbar = windowController() ? windowController()->toolbar() : nullptr)
            toolbar->runCustomizationPalette();
    });
    // The editors toggle the pixel display for their viewer; without one the setting still changes.
    registerAction(QStringLiteral("toggleSquarePixel:"), [](QObject*) { QAVPreviewableModule::toggleSquarePixel(); });
    registerDocumentCommands();
    setWantsModuleWindow(true);
}

void VEZIProjectWorkspaceModule::registerDocumentCommands()
{
    // The disc-making commands and the project-wide commands act on the attached document.
    const std::pair<const char*, void (VEZIBuildCommands::*)()> buildCommands[] = {
        {"build:", &VEZIBuildCommands::build},   {"format:", &VEZIBuildCommands::format},
        {"burn:", &VEZIBuildCommands::burn},     {"buildAndFormat:", &VEZIBuildCommands::buildAndFormat},
        {"readDLT:", &VEZIBuildCommands::readDLT},
    };
    for (const auto& [name, command] : buildCommands)
        registerAction(QString::fromLatin1(name), [this, command = command](QObject*) {
            if (m_observedDocument)
                (VEZIBuildCommands(*m_observedDocument, this).*command)();
        });
    const std::pair<const char*, void (VEZIDocumentCommands::*)()> documentCommands[] = {
        {"addTrack:", &VEZIDocumentCommands::addTrack},
        {"addSlideshow:", &VEZIDocumentCommands::addSlideshow},
        {"addStory:", &VEZIDocumentCommands::addStory},
        {"addMenu:", &VEZIDocumentCommands::addMenu},
        {"addScript:", &VEZIDocumentCommands::addScript},
        {"addLanguage:", &VEZIDocumentCommands::addLanguage},
        {"importScript:", &VEZIDocumentCommands::importScript},
        {"importItemDescription:", &VEZIDocumentCommands::importItemDescription},
        {"exportItemDescription:", &VEZIDocumentCommands::exportItemDescription},
        {"simulate:", &VEZIDocumentCommands::simulate},
    };
    for (const auto& [name, command] : documentCommands)
        registerAction(QString::fromLatin1(name), [this, command = command](QObject*) {
            if (m_observedDocument)
                (VEZIDocumentCommands(*m_observedDocument, this).*command)();
        });
    // File > Print prints the project's graph.
    registerAction(QStringLiteral("print:"), [this](QObject*) {
        if (m_observedDocument)
            VEZIDocumentCommands(*m_observedDocument, this).printShowingPrintPanel(true);
    });
    registerAction(QStringLiteral("exportScript:"), [this](QObject*) {
        if (m_observedDocument)
            VEZIDocumentCommands(*m_observedDocument, this).exportScript();
    });
    // The project's undo steps (a text field with the keyboard answers undo and redo before this).
    registerAction(QStringLiteral("undo:"), [this](QObject*) {
        if (KorrelUndoManager* undo = undoManager(); undo && undo->canUndo())
            undo->undo();
    });
    registerAction(QStringLiteral("redo:"), [this](QObject*) {
        if (KorrelUndoManager* undo = undoManager(); undo && undo->canRedo())
            undo->redo();
    });
    const std::pair<const char*, void (VEZIDocumentCommands::*)(QAction*)> toggles[] = {
        {"setSafeTitleArea:", &VEZIDocumentCommands::setSafeTitleArea},
        {"setSafeActionArea:", &VEZIDocumentCommands::setSafeActionArea},
        {"setSquarePixel:", &VEZIDocumentCommands::setSquarePixel},
        {"setButtonOutlines:", &VEZIDocumentCommands::setButtonOutlines},
    };
    for (const auto& [name, command] : toggles)
        registerAction(QString::fromLatin1(name), [this, command = command](QObject* sender) {
            auto* item = qobject_cast<QAction*>(sender);
            if (m_observedDocument && item)
                (VEZIDocumentCommands(*m_observedDocument, this).*command)(item);
        });
    for (const auto& [name, state] : kWorkspaceButtonDisplayActions)
        registerAction(QString::fromLatin1(name), [this, state = state](QObject*) {
            if (m_observedDocument)
                VEZIDocumentCommands::setButtonDisplayState(state);
        });
    for (const auto& [name, state] : kWorkspaceMenuDisplayActions)
        registerAction(QString::fromLatin1(name), [this, state = state](QObject*) {
            if (m_observedDocument)
                VEZIDocumentCommands::setMenuDisplayState(state);
        });
}

VEZIProjectWorkspaceModule::~VEZIProjectWorkspaceModule()
{
    QAVModule::removeDestroyObserver(this);
    attachDocument(nullptr);
    // Registered modules outside the tree are the registry's; each such tree goes once.
    QSet<NorvModule*> roots;
    for (NorvModule* module : m_classModuleMap.values() + m_tagModuleMap.values()) {
        if (isAncestorOfModule(module))
            continue;
        NorvModule* root = module;
        while (root->supermodule())
            root = root->supermodule();
        if (!root->isAncestorOfModule(this))
            roots.insert(root);
    }
    m_classModuleMap.clear();
    m_tagModuleMap.clear();
    for (NorvModule* root : roots)
        delete root;
}

std::unique_ptr<VEZIProjectWorkspaceModule> VEZIProjectWorkspaceModule::makeForDocument(const QVariantMap& configuration,
                                                                                        VEZIProjectDocument& document)
{
    auto workspace = std::make_unique<VEZIProjectWorkspaceModule>();
    workspace->attachDocument(&document);
    document.addViewController(workspace.get());
    if (NorvWindowController* controller = workspace->windowController()) {
        document.addWindowController(controller);
        // Images with their labels, unless the window's configuration says otherwise.
        if (NorvToolbar* toolbar = controller->toolbar())
            toolbar->setDisplayMode(NorvToolbar::DisplayModeIconAndLabel);
    }
    workspace->applyConfigurationDictionary(configuration);
    if (NorvWindowController* controller = workspace->windowController())
        if (NorvToolbar* toolbar = controller->toolbar())
            toolbar->validateVisibleItems(); // the buttons made before the document was there
    return workspace;
}

// ---- Registry ----

void VEZIProjectWorkspaceModule::registerModule(NorvModule* module)
{
    const QString className = classNameOf(module);
    const int tag = moduleTagForModuleClass(className);
    if (tag == 0)
        return;
    m_tagModuleMap.insert(tag, module);
    m_classModuleMap.insert(className, module);
    clearActionCache(); // the registered modules are the workspace's action targets
    module->setDelegate(this);
    if (VEZIProjectDocument* document = projectDocument()) {
        auto* qav = dynamic_cast<QAVModule*>(module);
        auto* previous = qav ? dynamic_cast<VEZIProjectDocument*>(qav->document()) : nullptr;
        document->addViewController(module); // attaches the document
        // Told as setProjectDocument would tell it (that call would now find the document in place).
        if (qav && previous != document)
            qav->projectDocumentDidChange(previous, document);
    }
}

void VEZIProjectWorkspaceModule::forgetModule(NorvModule* module)
{
    m_tagModuleMap.removeIf([module](const auto& entry) { return entry.value() == module; });
    m_classModuleMap.removeIf([module](const auto& entry) { return entry.value() == module; });
    clearActionCache();
    if (module == m_quadSplitModule)
        m_quadSplitModule = nullptr;
    if (VEZIProjectDocument* document = projectDocument()) {
        auto* qav = dynamic_cast<QAVModule*>(module);
        const bool attached = qav && qav->document() == document;
        document->removeViewController(module);
        if (attached && !qav->document())
            qav->projectDocumentDidChange(document, nullptr);
    }
}

int VEZIProjectWorkspaceModule::tagForModule(const NorvModule* module) const
{
    for (auto it = m_tagModuleMap.cbegin(); it != m_tagModuleMap.cend(); ++it)
        if (it.value() == module)
            return it.key();
    return 0;
}

NorvModule* VEZIProjectWorkspaceModule::moduleWithClass(const QString& className, bool createIfNeeded)
{
    if (className.isEmpty())
        return nullptr;
    if (NorvModule* module = m_classModuleMap.value(className))
        return module;
    if (!createIfNeeded)
        return nullptr;
    QAVModule* module = QAVModule::makeModuleOfClass(className);
    if (!module)
        return nullptr;
    registerModule(module);
    tearOffModule(module, false);
    return module;
}

QList<NorvModule*> VEZIProjectWorkspaceModule::targetModules() const
{
    return m_tagModuleMap.values();
}

// ---- Editors ----

NorvModule* VEZIProjectWorkspaceModule::editorForID(DVDOID oid, int32_t type, bool)
{
    const QString className = typeModuleClassMap().value(type);
    if (className.isEmpty())
        return nullptr;
    auto* existing = dynamic_cast<QAVModule*>(moduleWithClass(className));
    // An editor parked in a floating window that was never shown (the configuration pass puts every
    // module class the layout leaves out there) is placed like a new one, where the author sees it;
    // so is one that opened its object while parked (the slideshow editor opens new slideshows).
    const auto parkedUnseen = [](QAVModule* module) {
        auto* parking = dynamic_cast<QAVFloatingModule*>(module->supermodule());
        NorvWindowController* controller = parking ? parking->windowController() : nullptr;
        return controller && controller->window() && !controller->window()->isVisible() && parking->submodules().size() == 1;
    };
    if (existing && existing->oid() == oid && !(m_quadSplitModule && parkedUnseen(existing)))
        return existing;
    QAVModule* editor = existing;
    if (!existing || (existing->oid() != oid && !QAVModule::moduleClassInfo(className).reuseInstances)) {
        editor = QAVModule::makeModuleOfClass(className);
        if (!editor)
            return nullptr;
        registerModule(editor);
    }
    editor->setOID(oid);
    editor->view();
    if (existing && editor != existing && existing->supermodule()) {
        auto* super = dynamic_cast<QAVModule*>(existing->supermodule());
        if (super && super->replaceSubmodule(existing, editor))
            releaseAtEndOfTurn(existing);
        return editor;
    }
    if (existing && editor != existing)
        releaseAtEndOfTurn(existing);
    if (editor == existing && editor->supermodule() && !(m_quadSplitModule && parkedUnseen(editor)))
        return editor;
    const int quadrant = preferredQuadrantForClass(className);
    NorvModule* container = m_quadSplitModule ? m_quadSplitModule->submoduleInQuadrant(quadrant) : nullptr;
    if (container)
        container->addSubmodule(editor);
    else if (!editor->supermodule())
        tearOffModule(editor, false); // somewhere to live until it is shown
    return editor;
}

void VEZIProjectWorkspaceModule::handleProjectSelectionChanged(const Platform::Notification& note)
{
    VEZIProject* proj = project();
    if (!proj)
        return;
    const QList<DVDOID> items = VEZIProjectItem::oidsFromPropertyListRepresentation(note.userInfo.value(VEZISelectionArrayKey), *proj);
    if (items.size() != 1)
        return;
    const DVDOID oid = items.first();
    editorForID(oid, MethodsFromInterfaceLayer(*proj).getClassID(oid), true);
}

// ---- Floating windows ----

QAVFloatingModule* VEZIProjectWorkspaceModule::createFloatingModule()
{
    auto* floating = new QAVFloatingModule;
    if (VEZIProjectDocument* document = projectDocument())
        floating->setDocument(document);
    return floating;
}

QAVFloatingModule* VEZIProjectWorkspaceModule::tearOffModule(NorvModule* module, bool display, std::optional<QSize> contentSize)
{
    QAVFloatingModule* floating = createFloatingModule();
    NorvModule* super = module->supermodule();
    const QSize size = contentSize                                               ? *contentSize
                       : super && super->isViewLoaded() && super->view() ? super->view()->size()
                                                                         : kDefaultFloatingModuleSize;
    addSubmodule(floating);
    floating->addSubmodule(module);
    floating->updateWindow(size.expandedTo(floating->viewMinSize()));
    NorvWindowController* controller = floating->windowController();
    QWidget* window = controller ? controller->window() : nullptr;
    if (!window)
        return floating;
    if (!display) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        return floating;
    }
    // The content's top-left goes just left of and above the mouse.
    const QPoint mouse = QCursor::pos();
    floating->makeKeyAndOrderFront();
    // From the frame's corner (what move places) to the content's.
    const QPoint contentOffset = floating->view()->mapToGlobal(QPoint(0, 0)) - window->pos();
    window->move(mouse + QAVFloatingTearOffOffset - contentOffset);
    QAVFitWindowOnScreen(window);
    return floating;
}

void VEZIProjectWorkspaceModule::dockModulesFromHiddenQuadrants()
{
    VEZIQuadSplitView* quads = m_quadSplitModule && m_quadSplitModule->isViewLoaded() ? m_quadSplitModule->quadSplitView() : nullptr;
    if (!quads)
        return;
    const QList<NorvModule*> subs = submodules(); // a floating module leaves the tree with its last tab
    for (NorvModule* sub : subs) {
        auto* floating = dynamic_cast<QAVFloatingModule*>(sub);
        const int quadrant = floating ? floating->homeQuadrant() : -1;
        if (quadrant < 0 || quads->stateOfQuadrant(quadrant) != 2)
            continue;
        auto* tabs = dynamic_cast<QAVTabModule*>(m_quadSplitModule->submoduleInQuadrant(quadrant));
        if (!tabs)
            continue;
        const QList<NorvModule*> modules = floating->submodules();
        for (NorvModule* module : modules) {
            tabs->addSubmodule(module);
            if (auto* qav = dynamic_cast<QAVModule*>(module))
                qav->makeVisible();
        }
    }
}

// ---- Commands ----

void VEZIProjectWorkspaceModule::showModule(int tag)
{
    auto* module = dynamic_cast<QAVModule*>(moduleWithClass(moduleClassForModuleTag(tag), true));
    if (!module) {
        Glaze::beep();
        return;
    }
    dockModulesFromHiddenQuadrants();
    module->makeKeyAndOrderFront();
    NorvWindowController* controller = module->windowController();
    if (QWidget* window = controller ? controller->window() : nullptr; window && controller != windowController())
        QAVFitWindowOnScreen(window);
}

void VEZIProjectWorkspaceModule::toggleDisplayModule(int tag)
{
    NorvModule* module = moduleWithClass(moduleClassForModuleTag(tag), true);
    if (!module) {
        Glaze::beep();
        return;
    }
    if (auto* tabs = dynamic_cast<QAVTabModule*>(module->supermodule()))
        tabs->toggleModuleVisibility(module);
}

const Glaze::WindowClass& VEZIProjectWorkspaceModule::moduleWindowClass() const
{
    return VEZIDocumentWindowClass::windowClass();
}

void VEZIProjectWorkspaceModule::maximizeKeyEditor()
{
    NorvWindowController* controller = windowController();
    NorvModule* active = controller ? controller->activeModule() : nullptr;
    if (m_quadSplitModule && active && active != this)
        toggleMaximization(active);
}

void VEZIProjectWorkspaceModule::toggleMaximization(NorvModule* module)
{
    if (!m_quadSplitModule)
        return;
    m_quadSplitModule->maximizeSubmodule(module);
    dockModulesFromHiddenQuadrants();
}

bool VEZIProjectWorkspaceModule::isMaximized(NorvModule* module)
{
    return m_quadSplitModule && m_quadSplitModule->isSubmoduleMaximized(module);
}

KorrelUndoManager* VEZIProjectWorkspaceModule::undoManager() const
{
    VEZIProject* proj = m_observedDocument ? m_observedDocument->project() : nullptr;
    DVDUndoManager* undo = proj ? proj->getUndoManager() : nullptr;
    return undo ? undo->getKorrelUndoManager() : nullptr;
}

bool VEZIProjectWorkspaceModule::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = NorvActionName(item);
    if (m_observedDocument && VEZIDocumentCommands::validatedActions().contains(action))
        return VEZIDocumentCommands(*m_observedDocument, this).validateAction(action, item);
    if (VEZIBuildCommands::validatedActions().contains(action))
        return m_observedDocument && VEZIBuildCommands(*m_observedDocument, this).validateAction(action);
    if (action == QLatin1String("undo:") || action == QLatin1String("redo:"))
        return VEZIProjectDocument::validateUndoItem(item, undoManager());
    if (action == QLatin1String("setSafeTitleArea:") || action == QLatin1String("setSafeActionArea:") ||
        action == QLatin1String("setSquarePixel:")) {
        // The check mark shows the setting; the command inverts it.
        VEZIUserPreferences prefs;
        const bool square = Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey);
        bool on = false;
        if (action == QLatin1String("setSafeTitleArea:"))
            on = prefs.getShowTVSafeArea();
        else if (action == QLatin1String("setSafeActionArea:"))
            on = prefs.getShowActionSafeArea();
        else
            on = item->data().toInt() == 32 ? square : !square;
        item->setCheckable(true);
        item->setChecked(on);
        return m_observedDocument != nullptr;
    }
    if (action == QLatin1String("setButtonOutlines:")) {
        item->setCheckable(true);
        item->setChecked(VEZIUserPreferences().getShowButtonOutlinesFlag());
        return m_observedDocument != nullptr;
    }
    for (const auto& [actions, state] : {std::pair{&kWorkspaceButtonDisplayActions, VEZIUserPreferences().getRenderingState()},
                                         std::pair{&kWorkspaceMenuDisplayActions, VEZIUserPreferences().getDisplayState()}})
        for (const auto& [name, value] : *actions)
            if (action == QLatin1String(name)) {
                item->setCheckable(true);
                item->setChecked(value == state);
                return m_observedDocument != nullptr;
            }
    if (action == QLatin1String("toggleSquarePixel:")) {
        if (item->isCheckable())
            item->setChecked(Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey));
        return m_observedDocument != nullptr;
    }
    if (action == QLatin1String("runToolbarCustomizationPalette:")) {
        NorvToolbar* toolbar = windowController() ? windowController()->toolbar() : nullptr;
        return toolbar && !toolbar->isCustomizationDisabled() && !toolbar->customizationPaletteIsRunning();
    }
    if (action == QStringLiteral("showModule:")) {
        auto* module = dynamic_cast<QAVModule*>(moduleWithTag(item->data().toInt()));
        if (item->isCheckable())
            item->setChecked(module && module->isVisible());
        return true;
    }
    if (action == QStringLiteral("maximizeKeyEditor:")) {
        NorvWindowController* controller = windowController();
        NorvModule* active = controller ? controller->activeModule() : nullptr;
        if (!active || active == this) {
            item->setText(appGeneralOr(QStringLiteral("DisabledExpandMenuTitle"), QStringLiteral("Expand Editor")));
            return false;
        }
        const QString format = isMaximized(active) ? appGeneralOr(QStringLiteral("RestoreMenuTitle"), QStringLiteral("Restore %@"))
                                                   : appGeneralOr(QStringLiteral("ExpandMenuTitle"), QStringLiteral("Expand %@"));
        QString name = active->label();
        if (auto* module = dynamic_cast<QAVModule*>(active); module && !module->zoomMenuLabel().isEmpty())
            name = module->zoomMenuLabel();
        QString text = format;
        item->setText(text.replace(QStringLiteral("%@"), name));
        return true;
    }
    return QAVModule::validateLocalUserInterfaceItem(item);
}

bool VEZIProjectWorkspaceModule::validateLocalToolbarButton(QAction* item)
{
    const QString action = NorvActionName(item);
    if (VEZIBuildCommands::validatedActions().contains(action) || VEZIDocumentCommands::validatedActions().contains(action))
        return validateLocalUserInterfaceItem(item);
    return QAVModule::validateLocalToolbarButton(item);
}

QMenu* VEZIProjectWorkspaceModule::contextMenuForSubmodule(QAVTabModule* tabModule, NorvModule* submodule)
{
    auto* menu = new QMenu;
    if (submodule) {
        QAction* item = menu->addAction(appGeneralOr(QStringLiteral("TearOffTabMenuTitle"), QStringLiteral("Tear Off Tab")));
        QObject::connect(item, &QAction::triggered, menu, [tabModule, submodule] {
            tabModule->tearOffRepresentedObject(submodule);
        });
        return menu;
    }
    QList<QAVModule*> modules;
    for (NorvModule* module : m_tagModuleMap.values()) {
        auto* qav = dynamic_cast<QAVModule*>(module);
        if (qav && !qav->label().isEmpty() && !qav->isTabModule() && !dynamic_cast<QAVQuadSplitModule*>(qav))
            modules.append(qav);
    }
    std::sort(modules.begin(), modules.end(), [](QAVModule* a, QAVModule* b) {
        return a->label().compare(b->label(), Qt::CaseInsensitive) < 0;
    });
    for (QAVModule* module : modules) {
        QAction* item = menu->addAction(module->label());
        item->setCheckable(true);
        item->setChecked(module->supermodule() == tabModule);
        QObject::connect(item, &QAction::triggered, menu, [this, tabModule, module] {
            if (module->supermodule() == tabModule) {
                tearOffModule(module, true);
            } else {
                tabModule->addSubmodule(module);
                module->makeVisible();
            }
        });
    }
    return menu;
}

// ---- Window and tree ----

QSize VEZIProjectWorkspaceModule::viewMinSize() const
{
    return m_quadSplitModule ? m_quadSplitModule->viewMinSize() : QSize(0, 0);
}

bool VEZIProjectWorkspaceModule::loadView()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    view->resize(800, 600);
    setView(view);
    if (m_quadSplitModule)
        installViewForSubmodule(m_quadSplitModule);
    return true;
}

void VEZIProjectWorkspaceModule::viewDidLoad()
{
    QAVModule::viewDidLoad();
    Platform::NotificationCenter::defaultCenter().postNotification(VEZIWorkspaceDidLoadNotification, this);
}

void VEZIProjectWorkspaceModule::installViewForSubmodule(NorvModule* module)
{
    QWidget* own = view();
    QWidget* sub = module->view();
    if (!own || !sub)
        return;
    own->layout()->addWidget(sub);
    sub->setGeometry(own->rect()); // now, not at the next layout: configurations apply to this size
    sub->show();
    module->viewWasInstalled();
}

void VEZIProjectWorkspaceModule::removeViewForSubmodule(NorvModule* module)
{
    if (!module->isViewLoaded() || !isViewLoaded())
        return;
    module->viewWillBeRemoved();
    QWidget* sub = module->view();
    view()->layout()->removeWidget(sub);
    sub->setParent(nullptr);
}

void VEZIProjectWorkspaceModule::updateWindow()
{
    NorvWindowController* controller = windowController();
    if (controller && controller->rootModule() == this)
        controller->applyRootModuleSizeLimits();
}

void VEZIProjectWorkspaceModule::attachDocument(VEZIProjectDocument* document)
{
    if (document == m_observedDocument)
        return;
    if (m_observedDocument)
        m_observedDocument->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    m_observedDocument = document;
    setDocument(document);
    // The toolbar's views follow the document too (the window and its toolbar come before it).
    if (NorvToolbar* toolbar = windowController() ? windowController()->toolbar() : nullptr)
        for (QAction* item : toolbar->actions())
            if (auto* meter = dynamic_cast<DiscMeterToolbarItemView*>(toolbar->widgetForAction(item)))
                meter->setDocument(document);
    if (document)
        document->addProjectObserver(
            m_observers, VEZISelectionDidChangeNotification,
            [this](const Platform::Notification& note) { handleProjectSelectionChanged(note); });
}

void VEZIProjectWorkspaceModule::moduleDidAddSubmodule(NorvModule* module, NorvModule* submodule)
{
    QAVModule::moduleDidAddSubmodule(module, submodule);
    if (module == this)
        if (auto* quad = dynamic_cast<QAVQuadSplitModule*>(submodule); quad && quad != m_quadSplitModule) {
            if (QAVQuadSplitModule* old = m_quadSplitModule) {
                removeSubmodule(old);
                releaseAtEndOfTurn(old);
            }
            m_quadSplitModule = quad;
            if (isViewLoaded())
                installViewForSubmodule(quad);
        }
    registerModule(submodule);
}

void VEZIProjectWorkspaceModule::moduleWillRemoveSubmodule(NorvModule* module, NorvModule* submodule)
{
    if (module == this && submodule == m_quadSplitModule) {
        removeViewForSubmodule(submodule);
        m_quadSplitModule = nullptr;
    }
    QAVModule::moduleWillRemoveSubmodule(module, submodule);
}

void VEZIProjectWorkspaceModule::moduleDidBecomeVisible(NorvModule* module)
{
    QAVModule::moduleDidBecomeVisible(module);
    updateWindow();
}

// ---- Toolbar ----

std::optional<QStringList> VEZIProjectWorkspaceModule::moduleToolbarAllowedItemIdentifiers() const
{
    return toolbarDictionary().value(kAllowedItems).toStringList();
}

std::optional<QStringList> VEZIProjectWorkspaceModule::moduleToolbarDefaultItemIdentifiers() const
{
    return toolbarDictionary().value(kDefaultItems).toStringList();
}

QAction* VEZIProjectWorkspaceModule::moduleToolbarItemForItemIdentifier(NorvToolbar* toolbar, const QString& identifier,
                                                                      bool willBeInsertedIntoToolbar)
{
    const QVariantMap info = toolbarDictionary().value(kItemInfo).toMap().value(identifier).toMap();
    if (info.isEmpty())
        return nullptr;
    // An item with "viewClass" shows that view; only the views this workspace knows are made.
    QWidget* itemView = nullptr;
    if (const QString viewClass = info.value(QStringLiteral("viewClass")).toString(); !viewClass.isEmpty()) {
        if (viewClass == QLatin1String("DiscMeterToolbarItemView")) {
            if (willBeInsertedIntoToolbar) {
                auto* meter = new DiscMeterToolbarItemView;
                if (VEZIProjectDocument* document = projectDocument())
                    meter->setDocument(document);
                meter->setToolbar(toolbar, identifier);
                itemView = meter;
            }
        } else {
            Platform::systemLog(QStringLiteral("could not find class '%1'").arg(viewClass));
        }
    }
    QAction* item;
    if (itemView) {
        auto* viewItem = new QWidgetAction(nullptr);
        viewItem->setDefaultWidget(itemView);
        item = viewItem;
    } else {
        item = new QAction;
    }
    item->setObjectName(identifier);
    const auto text = [&](const QString& key, const QString& suffix) {
        const QString stored = info.value(key).toString();
        const QString tableKey = stored.isEmpty() ? identifier + suffix : stored;
        return appGeneralOr(tableKey, stored.isEmpty() ? identifier : stored);
    };
    item->setText(text(QStringLiteral("label"), QStringLiteral(" Label")));
    item->setIconText(item->text());
    item->setToolTip(text(QStringLiteral("toolTip"), QStringLiteral(" ToolTip")));
    if (info.contains(QStringLiteral("tag")))
        item->setData(info.value(QStringLiteral("tag")).toInt());
    const QString action = info.value(QStringLiteral("action")).toString();
    const int target = info.value(QStringLiteral("target"), 0).toInt();
    if (target == -1) {
        NorvSetActionName(item, action); // along the responder chain
    } else {
        NorvSetActionName(item, QString());
        item->setProperty(kTargetActionProperty, action);
        item->setProperty(kTargetTagProperty, target);
        QObject::connect(item, &QAction::triggered, item, [this, item] {
            const int tag = item->property(kTargetTagProperty).toInt();
            NorvModule* module = tag == 0 ? this : moduleWithTag(tag);
            if (module)
                module->performAction(item->property(kTargetActionProperty).toString(), item);
        });
    }
    QIcon icon;
    if (const QString name = info.value(QStringLiteral("imageName")).toString(); !name.isEmpty()) {
        const QString path = Platform::Bundle::named(QStringLiteral("Kestrane")).pathForResource(name, QStringLiteral("png"));
        icon = path.isEmpty() ? QIcon::fromTheme(name) : QIcon(path);
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("DefaultImage"));
    item->setIcon(icon);
    item->setParent(toolbar);
    return item;
}

// ---- Configuration ----

void VEZIProjectWorkspaceModule::applyConfigurationDictionary(const QVariantMap& dictionary)
{
    QAVModule::applyConfigurationDictionary(dictionary);
    cleanupConfiguration();
    updateWindow();
}

void VEZIProjectWorkspaceModule::cleanupConfiguration()
{
    const QVariantMap classes = moduleClassDictionary();
    for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
        NorvModule* module = moduleWithClass(QAVModule::mappedClassName(it.key()), true);
        auto* qav = dynamic_cast<QAVModule*>(module);
        if (qav && qav->workspaceModule() != this)
            tearOffModule(qav, false);
    }
}

QVariantMap VEZIProjectWorkspaceModule::contentConfigurationDictionary()
{
    QVariantMap d = QAVModule::contentConfigurationDictionary();
    NorvWindowController* controller = windowController();
    if (NorvModule* active = controller ? controller->activeModule() : nullptr)
        if (const QString name = classNameOf(active); !name.isEmpty())
            d.insert(kKeyModule, name);
    return d;
}

void VEZIProjectWorkspaceModule::takeContentConfigurationFromDictionary(const QVariantMap& d)
{
    QAVModule::takeContentConfigurationFromDictionary(d);
    if (NorvModule* module = moduleWithClass(d.value(kKeyModule).toString()))
        if (QWidget* first = module->firstKeyView() ? module->firstKeyView() : (module->isViewLoaded() ? module->view() : nullptr))
            first->setFocus(Qt::OtherFocusReason);
}

// ---- The document's workspace ----

void VEZIProjectWorkspaceModule::setDocumentEdited(bool edited)
{
    if (NorvWindowController* controller = windowController())
        if (QWidget* window = controller->window(); window && window->windowTitle().contains(QLatin1String("[*]")))
            window->setWindowModified(edited);
}

void VEZIProjectWorkspaceModule::setDocumentTitle(const QString& name)
{
    if (NorvWindowController* controller = windowController())
        if (QWidget* window = controller->window())
            if (const QString title = QString(name).replace(QLatin1String("[*]"), QLatin1String("[*][*]")) + QStringLiteral("[*]");
                window->windowTitle() != title)
                window->setWindowTitle(title);
}

void VEZIProjectWorkspaceModule::orderFrontIfNeeded()
{
    NorvWindowController* controller = windowController();
    QWidget* window = controller ? controller->window() : nullptr;
    if (window && !window->isVisible() && !window->isMinimized())
        makeKeyAndOrderFront();
}

void VEZIProjectWorkspaceModule::orderOutWindows()
{
    for (NorvModule* module : submodules())
        if (auto* floating = dynamic_cast<QAVFloatingModule*>(module))
            if (QWidget* window = floating->moduleWindow())
                window->hide();
    if (QWidget* window = moduleWindow())
        window->hide();
}
