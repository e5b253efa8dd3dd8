// The shell's module base: every window and pane of the interface is a QAVModule. On top of
// NorvModule it gives
// - configuration dictionaries: a module tree describes itself as a nested property-list dictionary
//   ("Class", "Tag", the window keys, "Geometry", "Content", "Submodules") and rebuilds itself from
//   one. Classes are made only through a closed registry, after the renames of the "ClassMap"
//   resource; a dictionary naming no registered class is skipped with a log line;
// - window states: each module window's frame, offset from the primary screen's available area and
//   state are saved, and restored in a deferred pass (displayWindowPostConfigs) once the whole
//   tree is configured;
// - visibility across nested containers, and small tree edits.
// Main thread only: one configuration pass and one visibility chain run at a time.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "NorvSupport/NorvInterface/NorvModule.h"

#include <QWidget> // NorvModule keeps its view in a QPointer

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class NorvToolbar;
class QWidget;
class VEZIProject;
class VEZIProjectDocument;
class VEZIProjectWorkspaceModule;

// What a module class says of itself (the class-level answers of a registered class).
struct QAVModuleClassInfo {
    // The object class ids that the class edits (the workspace maps each type to its editor class).
    QList<int32_t> editableTypes;
    // Whether the workspace may reuse one instance for every object it edits.
    bool reuseInstances = false;
};

// Orders of orderView.
enum QAVWindowOrderingMode : int { QAVWindowBelow = -1, QAVWindowOut = 0, QAVWindowAbove = 1 };

// The toolbar's own configuration: its item identifiers in order, its display mode and whether it shows.
QVariantMap QAVToolbarConfigurationDictionary(const NorvToolbar* toolbar);
void QAVToolbarSetConfigurationFromDictionary(NorvToolbar* toolbar, const QVariantMap& dictionary);

// The five window states, by number.
enum QAVWindowState : int {
    QAVVisibleWindowState = 0,
    QAVKeyWindowState = 1,
    QAVMainWindowState = 2,
    QAVHiddenWindowState = 3,
    QAVMinimizedWindowState = 4,
};
inline constexpr int QAVWindowStateNotFound = -1;

const QStringList& QAVStateStringArray();
// 0 for a null string; QAVWindowStateNotFound for a string that is not one of the five.
int QAVWindowStateFromString(const QString& string);

class QAVModule : public NorvModule {
public:
    using NorvModule::NorvModule;
    ~QAVModule() override;

    // ---- Class registry ----
    using Factory = std::function<QAVModule*()>;
    // Registers a class that configurations may name; a second registration of a name replaces the first.
    static void registerModuleClass(const QString& className, Factory factory, QAVModuleClassInfo info = {});
    static bool isRegisteredModuleClass(const QString& className);
    // Empty for an unregistered class.
    static QAVModuleClassInfo moduleClassInfo(const QString& className);
    // A new module of the registered class, or null.
    static QAVModule* makeModuleOfClass(const QString& className);
    // The current name of a stored class name ("ClassMap" of the Kestrane bundle), else the name itself.
    static QString mappedClassName(const QString& className);
    // Replaces the renames read from the bundle (for tools and tests).
    static void setClassNameMap(const QVariantMap& map);
    // The name written as "Class": the registered name of the module's class.
    virtual QString moduleClassName() const;

    // ---- Window post-configuration ----
    static void resetWindowPostConfigs();
    static void displayWindowPostConfigs();
    static QList<QWidget*> visibleWindowsPostConfiguration();
    // The union of the restored frames of the windows that are neither hidden nor minimised (Qt coordinates).
    static QRect configurationFrame();
    static constexpr int kMaxPostConfiguredWindows = 30;
    // Whether a configuration pass holds the module among those it removes unless claimed.
    static bool isUnclaimedInConfigurationPass(const NorvModule* module);

    // ---- Configuration ----
    virtual void applyConfigurationDictionary(const QVariantMap& dictionary);
    virtual std::optional<QVariantMap> validateConfigurationDictionary(const QVariantMap& dictionary)
    {
        return dictionary;
    }
    void windowPreConfiguration(const QVariantMap& dictionary);
    void windowPostConfiguration(const QVariantMap& dictionary);
    // Builds the submodules from their dictionaries; a module that keeps its submodules itself answers otherwise.
    virtual void configureSubmodules(const QVariantList& dictionaries);
    // A module for the dictionary: the configuration root's registered module of that class when it
    // has one, else a new one (owned by the caller until inserted); null for an unknown class.
    NorvModule* createSubmoduleFromDictionary(const QVariantMap& dictionary);
    // The root's module of that class, when the root keeps a registry (the workspace does).
    virtual NorvModule* moduleWithClass(const QString& className) { return nullptr; }
    virtual QVariantMap configurationDictionary();
    void addWindowConfiguration(QVariantMap& dictionary);
    bool saveViewFrameInGeometryDictionary() const override { return false; }

    // ---- Identity ----
    // Base modules have no tag of their own: their tag is the one their workspace registered them
    // under (0 without one); containers keep one locally.
    virtual void setTag(int tag) {}
    virtual int tag() const;
    virtual void setOID(DVDOID oid) {}
    virtual DVDOID oid() const { return 0; }
    virtual DVDOID simulateOID() const { return 0; }
    virtual DVDOID selectedOID() const { return 0; }
    bool canSimulate() const { return isValidOID(simulateOID()); }
    // The project document of the module or of its nearest ancestor that has one.
    VEZIProjectDocument* projectDocument() const;
    // Attaches the module to the document and tells it (editors follow the project through it).
    void setProjectDocument(VEZIProjectDocument* document);
    virtual void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) {}
    VEZIProject* project() const;
    // Whether the module's project has the object and reports it valid.
    bool isValidObject(DVDOID oid) const;
    // The module itself or its nearest supermodule that is a workspace; none outside one.
    VEZIProjectWorkspaceModule* workspaceModule() const;
    // The registered module of the class in the document's workspace (the current document when
    // none is given), made when asked and missing; none without a project document.
    static NorvModule* editorForDocument(const QString& className, VEZIProjectDocument* document, bool createIfNeeded);
    // The same for this module's document: its own workspace is asked first (a module torn off
    // outside one asks the document's).
    NorvModule* documentModuleWithClass(const QString& className, bool createIfNeeded) const;
    // A bracket around document changes that must not mark it edited: the value to hand back, -1
    // without a document.
    int beginDocumentNonModifierOperation();
    void endDocumentNonModifierOperation(int previous);

    // ---- Tabs and titles ----
    // The view shown in the module's tab header (none).
    virtual QWidget* tabAccessoryView() { return nullptr; }
    // The name the Window menu's Expand and Restore items give the module when it is active (none:
    // its label).
    virtual QString zoomMenuLabel() const { return QString(); }
    virtual QString tabLabel() { return label(); }
    virtual QString windowTitle() { return label(); }
    virtual bool wantsFirstResponder() const { return true; }
    virtual bool isTabModule() const { return false; }

    // ---- Visibility ----
    // The module's own window, when it has one.
    QWidget* moduleWindow() const;
    NorvModule* makeVisible();
    virtual NorvModule* makeSubmoduleVisible(NorvModule* submodule);
    bool isVisible();
    virtual bool isSubmoduleVisible(NorvModule* submodule);
    virtual NorvModule* visibleSubmodule() const;
    virtual void moduleDidBecomeVisible(NorvModule* module);
    // Made visible up the tree, then the module's window (its own or its root's) is shown and raised;
    // the key variant also focuses the module's first key view (or its view) and activates the window.
    void orderFront();
    void makeKeyAndOrderFront();
    // Orders the module's window relative to the other module's: out, or made visible and raised
    // above (or lowered below) it; below a tab module both share, nothing changes.
    void orderView(int mode, QAVModule* other);
    // Whether the key window's active module is this one.
    bool isKeyModule() const;

    // ---- Tree ----
    void removeFromSupermodule();
    // New goes to old's place; old is detached and handed back to the caller (null when nothing changed).
    NorvModule* replaceSubmodule(NorvModule* oldModule, NorvModule* newModule);
    NorvModule* ancestorSharedWithModule(NorvModule* module);
    // Moves a submodule to index (counted without it), announcing nothing.
    void reorderSubmodule(NorvModule* submodule, qsizetype index);

    // Called with every module that goes (the workspace drops it from its registry).
    using DestroyObserver = std::function<void(QAVModule*)>;
    static void addDestroyObserver(const void* owner, DestroyObserver observer);
    static void removeDestroyObserver(const void* owner);
};
