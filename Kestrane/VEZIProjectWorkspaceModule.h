// The project window's module (the workspace). It holds the quad split module whose quadrants host
// the editors, keeps the document's modules by tag and by class (they stay alive while registered,
// even when torn off or out of view), opens the editor of a selected object, tears modules off into
// floating windows and builds the window's toolbar from "ToolbarConfiguration.plist".
//
// Which classes exist, their tags and preferred quadrants come from "ModuleClasses.plist" of the
// Kestrane bundle ({class: {"Tag": n, "Quadrant": "TopLeftQuadrant"}}); each class's editable types
// from its registration (QAVModuleClassInfo). Both tables are read once per process.
#pragma once

#include "Modules/QAVModule.h"
#include "Runtime/NotificationCenter.h"
#include "VEZIShellComponents.h"

#include <QHash>
#include <QSize>
#include <optional>

class KorrelUndoManager;
class QAVFloatingModule;
class QAVQuadSplitModule;
class QAVTabModule;
class QMenu;
namespace Platform {
struct Notification;
}

// Registers the shell's own module classes (quad split, tabs, floating windows, old editor
// containers, the workspace) so that configurations can name them; once is enough.
void VEZIRegisterShellModuleClasses();

inline const QString VEZIWorkspaceDidLoadNotification = QStringLiteral("VEZIWorkspaceDidLoadNotification");

class VEZIProjectWorkspaceModule : public QAVModule, public VEZIWorkspace {
public:
    VEZIProjectWorkspaceModule();
    ~VEZIProjectWorkspaceModule() override;

    // A workspace window of the document built from the configuration; the document owns it.
    static std::unique_ptr<VEZIProjectWorkspaceModule> makeForDocument(const QVariantMap& configuration,
                                                                       VEZIProjectDocument& document);

    // ---- Process-wide tables ----
    static QVariantMap moduleClassDictionary();
    // Replaces the bundle's tables (none: read the bundle again on next use); for tools and tests.
    static void setModuleClassDictionary(std::optional<QVariantMap> dictionary);
    static QHash<int32_t, QString> typeModuleClassMap();
    static int moduleTagForModuleClass(const QString& className);
    static QString moduleClassForModuleTag(int tag);
    // 0 bottom left, 1 bottom right, 2 top left, 3 top right; -1 without a quadrant.
    static int preferredQuadrantForClass(const QString& className);
    static const QStringList& quadrantNames();
    static QVariantMap toolbarDictionary();
    static void setToolbarDictionary(std::optional<QVariantMap> dictionary);
    static constexpr QSize kDefaultFloatingModuleSize{640, 480};

    // ---- Registry ----
    // Registers a module under its class's tag; classes without a tag are not registered.
    void registerModule(NorvModule* module);
    int tagForModule(const NorvModule* module) const;
    NorvModule* moduleWithTag(int tag) const { return m_tagModuleMap.value(tag); }
    NorvModule* moduleWithClass(const QString& className) override { return moduleWithClass(className, false); }
    // The registered module of the class; with createIfNeeded a new one is made, registered and
    // torn off into a floating window that is not shown.
    NorvModule* moduleWithClass(const QString& className, bool createIfNeeded);
    QList<NorvModule*> targetModules() const override;
    QAVQuadSplitModule* quadSplitModule() const { return m_quadSplitModule; }

    // ---- Editors ----
    // The editor of the object type's class showing the object (reused when the class allows it,
    // else a new instance takes the old one's place); none when no class edits the type.
    NorvModule* editorForID(DVDOID oid, int32_t type, bool createIfNeeded = true);
    void handleProjectSelectionChanged(const Platform::Notification& note);

    // ---- Floating windows ----
    QAVFloatingModule* createFloatingModule();
    // Moves the module into a new floating window of the content size, else sized like the place it
    // left; shown with its top-left near the mouse, inside the screen, when display is true, else
    // centred and left hidden.
    QAVFloatingModule* tearOffModule(NorvModule* module, bool display, std::optional<QSize> contentSize = std::nullopt);
    // The modules that floated out of a hidden quadrant go back into its tabs once it shows again.
    void dockModulesFromHiddenQuadrants();

    // ---- Commands ----
    // Brings the module forward: back in its quadrant when it floated out of it while the quadrant
    // was hidden and the quadrant shows again, else its window whole on the screen.
    void showModule(int tag);
    void toggleDisplayModule(int tag);
    void maximizeKeyEditor();
    void toggleMaximization(NorvModule* module);
    bool isMaximized(NorvModule* module);
    bool validateLocalUserInterfaceItem(QAction* item) override;
    // Toolbar buttons of the disc and project commands follow the same rules as their menu items.
    bool validateLocalToolbarButton(QAction* item) override;
    // The tab header's menu: tear S off, or (without S) the registered modules to add to the tab module.
    QMenu* contextMenuForSubmodule(QAVTabModule* tabModule, NorvModule* submodule);

    // ---- Window and tree ----
    // The project window is a VEZIDocumentWindowClass.
    const Glaze::WindowClass& moduleWindowClass() const override;
    QSize viewMinSize() const override;
    bool loadView() override;
    void viewDidLoad() override;
    void updateWindow();
    void attachDocument(VEZIProjectDocument* document);
    void moduleDidAddSubmodule(NorvModule* module, NorvModule* submodule) override;
    void moduleWillRemoveSubmodule(NorvModule* module, NorvModule* submodule) override;
    void moduleDidBecomeVisible(NorvModule* module) override;

    // ---- Toolbar ----
    std::optional<QStringList> moduleToolbarAllowedItemIdentifiers() const override;
    std::optional<QStringList> moduleToolbarDefaultItemIdentifiers() const override;
    QAction* moduleToolbarItemForItemIdentifier(NorvToolbar* toolbar, const QString& identifier,
                                                bool willBeInsertedIntoToolbar) override;
    QString currentBuildToolbarItemIdentifier() const { return m_currentBuildToolbarItemIdentifier; }
    void setCurrentBuildToolbarItemIdentifier(const QString& identifier) { m_currentBuildToolbarItemIdentifier = identifier; }

    // ---- Configuration ----
    void applyConfigurationDictionary(const QVariantMap& dictionary) override;
    QVariantMap configurationDictionary() override { return QAVModule::configurationDictionary(); }
    // Every class of the module class dictionary gets its module; one outside this workspace is
    // torn off into a hidden floating window.
    void cleanupConfiguration();
    QVariantMap contentConfigurationDictionary() override;
    void takeContentConfigurationFromDictionary(const QVariantMap& dictionary) override;

    // ---- VEZIWorkspace ----
    void setDocumentEdited(bool edited) override;
    void setDocumentTitle(const QString& name) override;
    void orderFrontIfNeeded() override;
    void orderOutWindows() override;

private:
    void registerDocumentCommands();
    // The project's undo manager; none without a project.
    KorrelUndoManager* undoManager() const;
    void forgetModule(NorvModule* module);
    void installViewForSubmodule(NorvModule* module);
    void removeViewForSubmodule(NorvModule* module);

    QAVQuadSplitModule* m_quadSplitModule = nullptr; // a submodule
    QHash<int, NorvModule*> m_tagModuleMap;
    QHash<QString, NorvModule*> m_classModuleMap;
    QString m_currentBuildToolbarItemIdentifier;
    VEZIProjectDocument* m_observedDocument = nullptr;
    Platform::ObserverGroup m_observers{this};
};
