// Modules: controllers that each own one view, loaded on first use from the interface file named
// after the module's class. Modules form a tree (supermodule and submodules) that mirrors how their
// views are nested. A window showing a module tree is driven by a NorvWindowController.
//
// Actions (menu and toolbar commands, named by strings) travel the window's responder chain from
// the focused widget outwards: an installed module sits in that chain right after its view, and
// performs an action its class registered itself or forwards it to the first of its target modules
// that claims it (see NorvResponderChain.h).
#pragma once

#include "NorvSupport/NorvInterface/NorvResponderChain.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class QAction;
class QWidget;
class NorvDocument;
class NorvToolbar;
class NorvWindowController;
namespace Glaze {
struct WindowClass;
}

class NorvModule {
public:
    using ActionHandler = std::function<void(QObject* sender)>;

    // A module loading the interface file named after its class.
    NorvModule();
    // A module loading the named interface file; a null name gives a module without one.
    explicit NorvModule(const QString& moduleNibName);
    struct NibPath {
        QString path;
    };
    explicit NorvModule(const NibPath& nibPath);
    virtual ~NorvModule();
    NorvModule(const NorvModule&) = delete;
    NorvModule& operator=(const NorvModule&) = delete;

    // The class name, which is also the default interface file name.
    virtual QString defaultModuleNibName() const;
    QString moduleNibName() const;
    QString moduleNibPath() const { return m_nibPath; }

    void* delegate() const { return m_delegate; }
    void setDelegate(void* delegate) { m_delegate = delegate; }
    // The document whose windows show this module (the user interface sets it at the root).
    NorvDocument* document() const;
    void setDocument(NorvDocument* document);

    // ---- View ----
    bool isViewLoaded() const;
    QWidget* view(); // loads on first use; null when no view could be loaded
    void setView(QWidget* view);
    virtual bool loadView();
    virtual void viewWillLoad() {}
    virtual void viewDidLoad() {}
    // A module whose view was set from outside (as an object inside another interface).
    void awakeFromNib();

    bool isViewInstalled() const { return m_flags.viewIsInstalled; }
    void viewWasInstalled();
    void viewWillBeRemoved();
    virtual void moduleViewWasInstalled(NorvModule* module) {}
    virtual void moduleViewWillBeRemoved(NorvModule* module) {}
    virtual QWidget* firstKeyView() { return nullptr; }
    virtual QWidget* lastKeyView() { return nullptr; }
    virtual bool acceptsFirstResponder() const { return true; }
    virtual QSize viewMinSize() const { return QSize(0, 0); }
    virtual QSize viewMaxSize() const { return QSize(5000, 5000); }
    virtual bool moduleEnforcesViewMinSize() const { return false; }

    // ---- Label and window ----
    void setLabel(const QString& label, const QString& representedFilename);
    void setLabel(const QString& label) { setLabel(label, QString()); }
    void setLabelAsFilename(const QString& path);
    QString label() const { return m_label; }
    QString representedFilename() const;
    virtual void moduleDidChangeLabel(NorvModule* module);
    NorvWindowController* windowController() const;
    bool isActive() const;
    void showWindow();
    virtual NorvModule* mainEditor() const;
    void setWantsModuleWindow(bool wants);
    bool wantsModuleWindow() const { return m_flags.wantsOwnWindow; }
    // A new window of moduleWindowClass with moduleWindowStyleMask, owned by the caller.
    virtual QWidget* loadModuleWindow();
    virtual const Glaze::WindowClass& moduleWindowClass() const;
    virtual unsigned moduleWindowStyleMask() const; // titled, closable, miniaturisable, resizable
    virtual QString moduleWindowFrameAutosaveName() const { return QString(); }

    // ---- Toolbar of the module's window ----
    // A root module that answers default identifiers gets a toolbar in its window holding the items
    // it makes for them; the allowed identifiers are what the customisation palette offers. An
    // item is a QAction whose action name (NorvSetActionName, else its objectName) is sent through
    // the window's responder chain when it is triggered. No answer (the default): no toolbar.
    virtual std::optional<QStringList> moduleToolbarAllowedItemIdentifiers() const { return std::nullopt; }
    virtual std::optional<QStringList> moduleToolbarDefaultItemIdentifiers() const { return std::nullopt; }
    virtual QAction* moduleToolbarItemForItemIdentifier(NorvToolbar* toolbar, const QString& identifier,
                                                        bool willBeInsertedIntoToolbar)
    {
        return nullptr;
    }

    // ---- Update on demand ----
    bool needsUpdate() const { return m_flags.needsUpdate; }
    void setNeedsUpdate(bool needs);
    void noteNeedsUpdate() { setNeedsUpdate(true); }
    virtual void update();
    void updateIfNeeded();
    void updateRecursivelyIfNeeded();

    // ---- Submodules ----
    NorvModule* supermodule() const { return m_supermodule; }
    void setSupermodule(NorvModule* module) { m_supermodule = module; }
    const QList<NorvModule*>& submodules() const { return m_submodules; }
    virtual void insertSubmodule(NorvModule* submodule, qsizetype index);
    void addSubmodule(NorvModule* submodule) { insertSubmodule(submodule, m_submodules.size()); }
    virtual void removeSubmodule(NorvModule* submodule);
    bool isAncestorOfModule(const NorvModule* module) const;
    virtual void moduleDidAddSubmodule(NorvModule* module, NorvModule* submodule) {}
    virtual void moduleWillRemoveSubmodule(NorvModule* module, NorvModule* submodule);

    // ---- Actions ----
    const QHash<QString, NorvModule*>& actionCache() const { return m_actionCache; }
    void clearActionCache() { m_actionCache.clear(); }
    virtual QList<NorvModule*> targetModules() const { return {}; }
    virtual QStringList localModuleActions() const { return {}; }
    QStringList targetModuleActions() const;
    QStringList allModuleActions() const;
    // The module that performs the action: this one when its class registered it, else the first
    // target module that claims it (and lists it among its local actions); null when none does.
    NorvModule* moduleForAction(const QString& action);
    bool implementsAction(const QString& action) const { return m_actions.contains(action); }
    // The actions this module's class registered (in no particular order).
    QStringList registeredActions() const { return m_actions.keys(); }
    bool respondsToAction(const QString& action);
    // Performs the action on the module that handles it; false when none does.
    bool performAction(const QString& action, QObject* sender = nullptr);
    // Menu items and other controls are QActions whose objectName is the action name.
    bool validateUserInterfaceItem(QAction* item);
    virtual bool validateLocalUserInterfaceItem(QAction* item) { return true; }
    bool validateToolbarButton(QAction* item);
    virtual bool validateLocalToolbarButton(QAction* item) { return true; }

    // ---- Configuration ----
    virtual QVariantMap geometryConfigurationDictionary();
    virtual void takeGeometryConfigurationFromDictionary(const QVariantMap& dictionary);
    virtual QVariantMap contentConfigurationDictionary();
    virtual void takeContentConfigurationFromDictionary(const QVariantMap& dictionary);
    virtual bool saveViewFrameInGeometryDictionary() const { return true; }
    bool hasPendingGeometryConfiguration() const { return m_pendingGeometry.has_value(); }

    // ---- Responder chain ----
    // The next link after this module while it is installed (nothing otherwise).
    NorvResponder nextResponder() const;
    bool isInResponderChain() const { return m_chainView != nullptr; }

    // The module whose view is widget, if any.
    static NorvModule* moduleOfView(const QWidget* widget);
    // The module inserted in the responder chain right after widget, if any.
    static NorvModule* moduleInsertedAfter(const QWidget* widget);
    QString shortDescription() const;

protected:
    // Subclasses register the actions their class performs.
    void registerAction(const QString& action, ActionHandler handler) { m_actions.insert(action, std::move(handler)); }

private:
    friend class NorvWindowController;
    void commonInit();
    void viewWillLoadInternal();
    void viewDidLoadInternal();
    void doPendingConfiguration();
    void moduleViewWasInstalledInternal(NorvModule* module);
    void moduleViewWillBeRemovedInternal(NorvModule* module);
    void moduleDidAddSubmoduleInternal(NorvModule* module, NorvModule* submodule);
    void moduleWillRemoveSubmoduleInternal(NorvModule* module, NorvModule* submodule);
    void informWindowControllerOfUpdateStatus();
    void insertIntoResponderChain();
    void removeFromResponderChain();

    NorvModule* m_supermodule = nullptr;
    QList<NorvModule*> m_submodules; // owned
    QPointer<QWidget> m_view;         // owned while not given to a window
    void* m_delegate = nullptr;
    QString m_label;
    QString m_representedFilename;
    QHash<QString, NorvModule*> m_actionCache; // null values record "no module"
    QHash<QString, ActionHandler> m_actions;
    struct {
        bool viewLoaded = false;
        bool viewIsLoading = false;
        bool needsUpdate = false;
        bool viewIsInstalled = false;
        bool wantsOwnWindow = false;
    } m_flags;
    bool m_useDefaultNibName = false;
    QString m_nibName;
    QString m_nibPath;
    bool m_nibLoaded = false;
    std::optional<QVariantMap> m_pendingGeometry;
    std::optional<QVariantMap> m_pendingContent;
    NorvWindowController* m_ownWindowController = nullptr; // owned, when the module wants a window
    // The responder chain: the view this module was inserted after, and the module that followed
    // that view then (none: the view's parent widget follows, whatever it is at the time).
    QPointer<QWidget> m_chainView;
    NorvModule* m_nextResponderModule = nullptr;
    QPointer<QObject> m_document;
};

// The text form of rectangles in configuration dictionaries: "{{x, y}, {w, h}}".
QString NorvStringFromRect(const QRect& rect);
std::optional<QRect> NorvRectFromString(const QString& text);
