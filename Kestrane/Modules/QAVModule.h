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

#include "NorvSupport/NorvInterface/NorvModule.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class QWidget;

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
    static void registerModuleClass(const QString& className, Factory factory);
    static bool isRegisteredModuleClass(const QString& className);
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
    void applyConfigurationDictionary(const QVariantMap& dictionary);
    virtual std::optional<QVariantMap> validateConfigurationDictionary(const QVariantMap& dictionary)
    {
        return dictionary;
    }
    void windowPreConfiguration(const QVariantMap& dictionary);
    void windowPostConfiguration(const QVariantMap& dictionary);
    void configureSubmodules(const QVariantList& dictionaries);
    // A module for the dictionary: the configuration root's registered module of that class when it
    // has one, else a new one (owned by the caller until inserted); null for an unknown class.
    NorvModule* createSubmoduleFromDictionary(const QVariantMap& dictionary);
    // The root's module of that class, when the root keeps a registry (the workspace does).
    virtual NorvModule* moduleWithClass(const QString& className) { return nullptr; }
    QVariantMap configurationDictionary();
    void addWindowConfiguration(QVariantMap& dictionary);
    bool saveViewFrameInGeometryDictionary() const override { return false; }

    // ---- Identity ----
    // Base modules have no tag of their own; the workspace and the containers give them one.
    virtual void setTag(int tag) {}
    virtual int tag() const { return 0; }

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

    // ---- Tree ----
    void removeFromSupermodule();
    // New goes to old's place; old is detached and handed back to the caller (null when nothing changed).
    NorvModule* replaceSubmodule(NorvModule* oldModule, NorvModule* newModule);
    NorvModule* ancestorSharedWithModule(NorvModule* module);
};
