// VEZIAppDelegate: the application's delegate. It puts the model's reporting in place before the
// first document opens, starts and stops the host services, registers the interface's default
// settings ("InterfaceDefaults.plist"), keeps the Language menu in step with the open project's disc
// languages, builds the Help menu from "HelpMenu.plist", decides what happens at launch when no
// document is given ("LaunchAction") and owns the main menus that every project window shows
// (File, Edit, View, Project, Disc, Window, Templates, Language, Help, and Debug while the debugging
// notification centre is installed). Most items send their action along the key window's responder
// chain (addChainItem): whoever answers there does the work and enables the item. Main thread only.
//
//   VEZIAppDelegate delegate;          // made once by the program, after the application object
//   delegate.applicationWillFinishLaunching();
//   delegate.openFilesOrUntitled(files);
//   delegate.applicationDidFinishLaunching();
//   ... app.exec() ...                 // aboutToQuit runs applicationWillTerminate
#pragma once

#include "Glaze/GlazeAttention.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/QAVAdditions.h"
#include "VEZIShellComponents.h"

#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class VEZIProjectRecovery;

class QAction;
class QKeyEvent;
class QMainWindow;

class QAVDialogManager;
class VEZIProject;
class VEZIProjectDocument;

// The host services of the data-model library: layer compositing, the media framework and the
// encoder servers are started at will-finish-launching and shut down at will-terminate.
class VEZIDropTargetManager;
class DVDVideoTitleSetQuestions;

class VEZIHostServices {
public:
    virtual ~VEZIHostServices() = default;
    virtual void hostWillFinishLaunching() {}
    virtual void hostWillTerminate() {}
};

// Menu tags the delegate and the editors look items up by.
enum VEZIMenuTag : int {
    kDisplayMenuTag = 21, // the editors' display settings
    kButtonOutlinesItemTag = 22,
    kButtonDisplayMenuTag = 23,
    kButtonDisplayNormalItemTag = 24,
    kButtonDisplaySelectedItemTag = 25,
    kButtonDisplayActivatedItemTag = 26,
    kMenuDisplayMenuTag = 27,
    kMenuDisplayBackgroundItemTag = 28,
    kMenuDisplayOverlayItemTag = 29,
    kMenuDisplayCompositeItemTag = 30,
    kPixelDisplayMenuTag = 31,
    kSquarePixelItemTag = 32,
    kNonSquarePixelItemTag = 33,
    kTitleSafeItemTag = 34,
    kActionSafeItemTag = 35,
    kFileMenuTag = 100,
    kEditMenuTag = 150,
    kViewMenuTag = 200,
    kPreviewMenuTag = 240,
    kSingleFieldItemTag = 241,
    kSquarePixelsItemTag = 242,
    kPanScanItemTag = 243, // DVD-Video projects only
    kProjectMenuTag = 300,
    kTrackMenuTag = 350, // the track editor's commands
    kDiscMenuTag = 400,
    kWindowMenuTag = 500,
    kTemplatesMenuTag = 600,
    kLanguageMenuTag = 700,
    kHelpMenuTag = 900,
};

// Closing a project window asks to close the project and quits when allowed.
class VEZIWindowCloseFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class VEZIAppDelegate : public NSObjectQAVAdditions, public Glaze::AttentionDelegate {
public:
    VEZIAppDelegate();
    ~VEZIAppDelegate() override;
    VEZIAppDelegate(const VEZIAppDelegate&) = delete;
    VEZIAppDelegate& operator=(const VEZIAppDelegate&) = delete;

    // The process's delegate; none before one is made.
    static VEZIAppDelegate* shared();
    QString className() const override { return QStringLiteral("VEZIAppDelegate"); }

    // Class set-up: the defaults of "InterfaceDefaults" are registered (once per process).
    static void initializeClass();

    // ---- Launch and termination ----
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // Files given on the command line are opened; without any, applicationShouldOpenUntitledFile
    // decides and a new untitled project may be made.
    void openFilesOrUntitled(const QStringList& files);
    // A file opened from outside: false (after a beep) while a modal window runs, else whether it opened.
    bool applicationOpenFile(const QString& path);
    // By "LaunchAction": 1 no, 2 the previous documents are reopened then no, anything else yes.
    bool applicationShouldOpenUntitledFile();
    bool applicationShouldHandleReopen(bool hasVisibleWindows) { return hasVisibleWindows; }
    // Closes every document (asking to save edited ones); true when the application may quit.
    bool applicationShouldTerminate();
    // The steps of launch and termination in the order they ran ("willFinishLaunching:assertions" ...).
    const QStringList& launchSteps() const { return m_launchSteps; }
    // The drop palette's manager, from the end of launch to termination; none outside.
    VEZIDropTargetManager* dropTargetManager() const { return m_dropTargetManager.get(); }

    static void setHostServices(std::shared_ptr<VEZIHostServices> services);

    // ---- Project and languages ----
    void setProject(VEZIProject* project);
    VEZIProject* project() const { return m_Project; }
    VEZIProjectDocument* getCurrentProjectDocument() const;
    void _refreshLanguageMenu();
    void setLanguage(QAction* item);
    // The language items (all but the last two of the menu).
    QList<QAction*> languageItems() const;

    // ---- Menus ----
    // The main menus in order; each project window shows them.
    QList<QMenu*> mainMenus() const;
    QMenu* menuWithTag(int tag) const;
    QMenu* templatesMenu() const { return m_templatesMenu; }
    QMenu* languageMenu() const { return m_LanguageMenu; }
    QMenu* helpMenu() const { return m_helpMenu; }
    // The window in which the Help menu shows the program's own pages (none until one was shown).
    QWidget* helpWindow() const { return m_helpWindow; }
    QMenu* previewMenu() const { return m_previewMenu; }
    void installMainMenu(QMainWindow* window);
    // The "Debug" menu of the debugging notification centre; none until it is installed and the
    // launch has finished.
    QMenu* debugMenu() const { return m_debugMenu; }
    // Every item of the main menus and their submenus, depth first (separators left out).
    QList<QAction*> allMenuItems() const;
    // Enables (and retitles, checks) every item of the menu: the delegate's own items by
    // validateMenuItem, the items sent along the responder chain by their target there.
    void validateMenu(QMenu* menu);
    // An item that sends action along the responder chain of the key window (the project window
    // when no window has the keyboard); tag, when given, is the item's data (showModule: reads it).
    static QAction* addChainItem(QMenu* menu, const QString& title, const QString& action,
                                 const QKeySequence& shortcut = QKeySequence(), std::optional<int> tag = std::nullopt);
    // The window whose responder chain the chain items go to.
    static QWidget* chainWindow();
    // Validates the item that a shortcut is about to trigger, so the key does what the menu would.
    bool validateItemsForShortcut(const QKeySequence& keys);
    // A key that came unclaimed to a window of the program other than the project window (a torn-off
    // tab's; a tool window of the project window has its keys already): the enabled menu item with that shortcut acts, routed as from the menu.
    // False when no such item takes it (none has the key, it is disabled, a modal window is up).
    bool triggerItemForKeyInWindow(QWidget* window, const QKeyEvent& key);
    void addRemoveLanguage();
    // Rebuilds the Help menu from "HelpMenu"; false when it has no entries (the menu stays).
    bool _setHelpMenuItems();
    void menuNeedsUpdate(QMenu* menu);
    void storeMenuItem(QAction* item, QMenu* menu);
    void restoreMenuItemWithTag(int tag, QMenu* menu, int index);
    QMenu* removedItems() const { return m_RemovedMenuItems; }
    bool validateMenuItem(QAction* item);
    void toggleAlignmentRulers(QAction* item);
    void toggleAlignmentGuides(QAction* item);
    void toggleSingleField();
    // Window > Inspector: shows or hides the inspector and its torn-off windows.
    static void toggleInspectorPanel();

    // The help document of the tag (0 help, 1 late-breaking news, 2 new features, 3 keyboard
    // shortcuts), when the resource exists; false otherwise.
    bool showHelp(int tag);
    // The web address of the tag from "HelpMenuItems" (a tag outside 0-5 counts as 0; tag 5, or a key
    // without text, opens the default address).
    QUrl urlForTag(int tag) const;
    void showURL(int tag);

    // What opens help documents and web addresses (QDesktopServices by default; tests record).
    static void setURLOpener(std::function<bool(const QUrl&)> opener);
    // What File > Close does once it has closed the last project (the program ends; nothing when unset).
    static void setLastProjectClosedHandler(std::function<void()> handler);

    // ---- Accessors ----
    void setBouncyBouncy(bool on) override { m_doBouncyBouncy = on; }
    bool doBouncyBouncy() const override { return m_doBouncyBouncy; }
    bool isTimingTermination() const { return false; }

    // ---- Utilities ----
    // The file read as a property list; none when missing, unreadable or not a dictionary.
    static std::optional<QVariantMap> loadDictionaryAtPath(const QString& path);
    static std::optional<QString> _extractVersionFromProject(const QString& projectName, const QString& versionString);
    QString versionCreditsString();

private:
    // True for the window whose menu bar holds the main menus.
    bool menusLiveIn(const QWidget* window) const;
    // Enables the item as the menu would: a chain item by its target from window, the delegate's own
    // by validateMenuItem.
    void validateItem(QAction* item, QWidget* window);
    void buildMenus();
    void buildEditMenu();
    void buildProjectMenu();
    void buildDiscMenu();
    void buildTrackMenu();
    void buildWindowMenu();
    void installDebugMenuIfNeeded();
    void observeProject(VEZIProject* project, bool on);
    void openURL(const QUrl& url);
    // A page of the bundle shows in the program's own window (no desktop launcher needed); any other
    // address goes to the desktop.
    void showHelpPage(const QUrl& url);
    static QAction* itemWithTag(QMenu* menu, int tag);

    QPointer<QMenu> m_fileMenu;
    QPointer<QMenu> m_viewMenu;
    QPointer<QMenu> m_previewMenu;
    QPointer<QMenu> m_windowMenu;
    QPointer<QMenu> m_templatesMenu;
    QPointer<QMenu> m_LanguageMenu;
    QPointer<QMenu> m_helpMenu;
    QPointer<QMenu> m_editMenu;
    QPointer<QMenu> m_projectMenu;
    QPointer<QMenu> m_trackMenu;
    QPointer<QMenu> m_discMenu;
    QPointer<QMenu> m_debugMenu;
    QPointer<QMenu> m_RemovedMenuItems;
    QPointer<QWidget> m_helpWindow;
    std::unique_ptr<QObject> m_shortcutValidator;
    std::unique_ptr<VEZIDropTargetManager> m_dropTargetManager;
    std::unique_ptr<VEZIProjectRecovery> m_recovery;
    std::unique_ptr<DVDVideoTitleSetQuestions> m_titleSetQuestions; // asks the author about locked menus
    VEZIProject* m_Project = nullptr; // not retained
    bool m_doBouncyBouncy = false;
    std::shared_ptr<QAVDialogManager> m_dialogManager;
    QStringList m_launchSteps;
    std::optional<QString> m_versionCredits;
    bool m_terminated = false;
    bool m_threadCommunicatorStarted = false; // from the end of launch to termination
    VEZIWindowCloseFilter m_windowCloseFilter;
    Platform::ObserverGroup m_projectObservers{this};
};

// The shell components of the running application: workspace windows with the main menus,
// templates from the template manager, the delegate following the open project.
class VEZIApplicationComponents : public VEZIShellComponents {
public:
    std::unique_ptr<VEZIWorkspace> makeWorkspace(const QVariantMap& configuration, VEZIProjectDocument& document) override;
    void setProject(VEZIProject* project) override;
    VEZIConfigurableModule* sharedInspector() override;
    VEZIConfigurableModule* sharedThemePalette() override;
    VEZIConfigurableModule* simulator() override;
    std::unique_ptr<VEZIWorkspaceTemplateState> defaultWorkspaceTemplate(bool createIfNeeded) override;
    bool firstLaunchCancelled() override;
    void saveDefaultWorkspaceTemplate(const VEZIWorkspaceTemplateState& state) override;
    bool autosizesTemplates() override;
};

// Registers the module classes of the application's own modules (the project log ...).
void VEZIRegisterApplicationModuleClasses();
