// Tab modules: each submodule is one tab of a QAVTabView (the tab's identity is the module, its
// page the module's view, its label the module's tabLabel, its header accessory the module's
// tabAccessoryView). Tabs are reordered by dragging along the bar, moved to another tab view by
// dropping them on its bar, and torn off into a floating window (a QAVFloatingModule: a tab module
// in a window of its own) when dropped anywhere else. Posts "QAVTabModuleDidActivate" and
// "QAVTabModuleWillDeactivate" (object: the tab module, user info {"NorvModule": the submodule as
// quintptr}) on the default centre.
#pragma once

#include "Modules/QAVModule.h"

class QAVFloatingModule;
class QAVTabView;
class QMenu;

inline const QString QAVTabModuleDidActivateNotification = QStringLiteral("QAVTabModuleDidActivate");
inline const QString QAVTabModuleWillDeactivateNotification = QStringLiteral("QAVTabModuleWillDeactivate");
inline const QString QAVTabModuleSubmoduleKey = QStringLiteral("NorvModule");

// A module that hears when its tab is dragged off (the viewer pauses for the length of the drag).
// The end of the drag reaches it at the end of the turn in which the tab was dropped; a module that
// goes before then hears nothing.
class QAVModuleDragging {
public:
    virtual ~QAVModuleDragging();
    virtual void moduleWillStartDragging() = 0;
    virtual void moduleDidEndDragging() = 0;
};

class QAVTabModule : public QAVModule {
public:
    QAVTabModule();
    ~QAVTabModule() override;

    bool isTabModule() const override { return true; }
    // The tab view once the view is loaded, else none.
    QAVTabView* tabView() const;
    bool loadView() override;
    void updateTabAccessoryView();

    void insertSubmodule(NorvModule* submodule, qsizetype index) override;
    void moduleDidAddSubmodule(NorvModule* module, NorvModule* submodule) override;
    void moduleWillRemoveSubmodule(NorvModule* module, NorvModule* submodule) override;
    void moduleDidChangeLabel(NorvModule* module) override;
    QSize viewMinSize() const override;
    QSize viewMaxSize() const override;

    NorvModule* makeSubmoduleVisible(NorvModule* submodule) override;
    NorvModule* visibleSubmodule() const override;
    bool isSubmoduleVisible(NorvModule* submodule) override;
    void toggleModuleVisibility(NorvModule* submodule);
    void moduleDidBecomeVisible(NorvModule* module) override;

    QVariantMap contentConfigurationDictionary() override;
    void takeContentConfigurationFromDictionary(const QVariantMap& dictionary) override;
    void setTag(int tag) override { m_tag = tag; }
    int tag() const override { return m_tag; }
    void tearOffRepresentedObject(NorvModule* module);

    // ---- What the tab view asks and tells ----
    void tabViewWillSelect(NorvModule* module);
    void tabViewDidSelect(NorvModule* module);
    bool tabViewCanInsert(NorvModule* module) const { return module != nullptr; }
    void tabViewDidReorder(NorvModule* module, int index);
    // A tab starts leaving its view: the floating module that carries it from now on (the
    // process-wide dragged module) and the window that follows the mouse.
    virtual QWidget* tabViewStartDragging(NorvModule* module);
    // The drag of module ended: into a tab view, or (false) anywhere else.
    void tabViewStopDragging(NorvModule* module, bool droppedIntoTabView);
    QMenu* tabViewContextMenu(NorvModule* module);
    // Tell a module that answers them that its tab is dragged, and (at the end of the turn) that the
    // drag ended.
    static void startDraggingModule(NorvModule* module);
    static void endDraggingModule(NorvModule* module);

    // The floating module that carries a tab being torn off (owned until it is placed).
    static QAVFloatingModule* draggedModule();
    static void setDraggedModule(QAVFloatingModule* module);

protected:
    void installTabForModule(NorvModule* module);
    void removeTabForModule(NorvModule* module);
    void postNotification(const QString& name, NorvModule* module);
    // The selected tab's first key view takes the keyboard when the keyboard left with the page that went.
    void giveKeyboardToSelected(NorvModule* module);

    NorvModule* m_activeModule = nullptr; // before the view loads
    int m_tag = 0;
};

// A tab module in a window of its own: torn-off tabs live here. It has no tag, closes its window
// and leaves the tree when its last tab goes, and hands menu actions to its supermodule.
class QAVFloatingModule : public QAVTabModule {
public:
    QAVFloatingModule();
    ~QAVFloatingModule() override;

    void setTag(int) override {}
    int tag() const override { return 0; }
    QString windowTitle() override;
    // Floating windows are document windows like the project window.
    const Glaze::WindowClass& moduleWindowClass() const override;
    // Title and size limits from the visible tab; the content gets the given size (else keeps its own).
    void updateWindow(std::optional<QSize> contentSize = std::nullopt);
    void removeSubmodule(NorvModule* submodule) override;
    void applyConfigurationDictionary(const QVariantMap& dictionary) override;
    QList<NorvModule*> targetModules() const override;
    void moduleDidBecomeVisible(NorvModule* module) override;
    void moduleDidChangeLabel(NorvModule* module) override;
    QWidget* tabViewStartDragging(NorvModule* module) override;
    bool validateLocalUserInterfaceItem(QAction* item) override;

    // The quadrant whose tabs the module came from because the quadrant was hidden (an expanded
    // editor hid it): the tabs go back there once it shows again. -1 for a tab torn off on purpose.
    int homeQuadrant() const { return m_homeQuadrant; }
    void setHomeQuadrant(int quadrant) { m_homeQuadrant = quadrant; }

private:
    // Leaves the tree and goes at the end of this turn (its caller may still be running).
    void dismissIfEmpty();

    int m_homeQuadrant = -1;
};
