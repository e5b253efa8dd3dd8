// The inspector's windows: floating tool panels that host panes for one object at a time.
//  - VEZIInspectorMainCategoryViewModule: the main inspector window; follows the selection of the
//    project document, builds the category's header and tabs, keeps the selected tab per category
//    and detaches its tabs during grouped model changes.
//  - VEZIInspectorStaticCategoryViewModule: a window a whole category was torn off into.
//  - VEZIInspectorStaticSubCategoryViewModule: a window one tab was torn off into.
// A double click on a tab (VEZIInspectorTabView) or on the single tab's strip (FakeTabRodView)
// asks for that pane in a window of its own; a double click on the header asks for the category.
// Every window answers Undo and Redo with its document's undo steps.
#pragma once

#include "Controls/VEZIModuleTabViewItem.h"
#include "DataObjects/DVDObjectID.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "Runtime/NotificationCenter.h"
#include "VEZIProjectDocument.h"

#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class VEZIInspectorCategoryController;
class VEZIInspectorCategoryInfo;
class VEZIInspectorSubCategoryViewModule;
class VEZIProject;
class VEZIProjectDocument;

inline const QString VEZICreateCategoryWindowNotification = QStringLiteral("CreateCategoryWindow");
inline const QString VEZIClosingCategoryWindowNotification = QStringLiteral("ClosingCategoryWindow");
inline const QString VEZIClosingSubCategoryWindowNotification = QStringLiteral("ClosingSubCategoryWindow");

// The inspector's tab view: items carry their panes; a double click on a tab tears it off.
class VEZIInspectorTabView : public QTabWidget {
public:
    explicit VEZIInspectorTabView(QWidget* parent = nullptr);
    void addTabViewItem(const VEZIModuleTabViewItem& item);
    // The item's page leaves the view (the pane keeps it).
    void removeTabViewItem(int index);
    void removeAllTabViewItems();
    void tabRemoved(int index) override;
    int numberOfTabViewItems() const { return int(m_items.size()); }
    const VEZIModuleTabViewItem& tabViewItemAtIndex(int index) const { return m_items.at(index); }
    int indexOfModule(const NorvModule* module) const;
    void selectTabViewItemAtIndex(int index) { setCurrentIndex(index); }

private:
    QList<VEZIModuleTabViewItem> m_items;
};

// Stands in for the tab row when a category has one tab: one tab with the pane's label.
class FakeTabRodView : public QWidget {
public:
    explicit FakeTabRodView(QWidget* parent = nullptr);
    void setPane(VEZIInspectorSubCategoryViewModule* pane);
    VEZIInspectorSubCategoryViewModule* pane() const { return m_pane; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    VEZIInspectorSubCategoryViewModule* m_pane = nullptr;
    bool m_pressed = false;
};

// The tool panel of inspector windows; it tells its module when it closes.
class VEZIInspectorPanel : public Glaze::Window {
public:
    VEZIInspectorPanel(const QRect& contentRect, unsigned styleMask, QWidget* parent = nullptr);
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A press on the panel's ground (its texts, its margins: what no control takes) and a drag move the
    // panel: by the window manager where there is one, else by the panel itself, kept on the screen,
    // since without a manager no title bar is drawn to drag.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_moving = false;
    QPoint m_grabOffset; // the pointer's place less the panel's, while it moves the panel
};

class VEZIInspectorBaseViewModule : public NorvModule {
public:
    VEZIInspectorBaseViewModule();
    ~VEZIInspectorBaseViewModule() override;

    const Glaze::WindowClass& moduleWindowClass() const override;
    unsigned moduleWindowStyleMask() const override; // titled, closable, miniaturisable, utility
    QWidget* window() const;
    // The Edit menu's Undo and Redo, taken here while the panel is key, name the project's step.
    bool validateLocalUserInterfaceItem(QAction* item) override;

    virtual void setDocument(VEZIProjectDocument* document);
    VEZIProjectDocument* projectDocument() const { return m_document; }
    VEZIProject* project() const { return m_project; }
    virtual void loadCategory(DVDOID oid) { (void)oid; }
    virtual void invalidateSubCategoryViews() {}
    virtual void updateWithSelectionNotification(const Platform::Notification& note) { (void)note; }
    void refreshTabViewItems() { loadCategory(m_CurrOID); }
    // Asks for the shown category in a window of its own (not for the disc).
    void tearCategory();
    DVDOID oid() const { return m_CurrOID; }
    void setOID(DVDOID oid) { m_CurrOID = oid; }
    virtual int32_t getCategoryID() const { return m_CategoryID; }
    // The object through which a torn-off window may show a selection of another category.
    DVDOID findRelatedParentOID(DVDOID oid) const;

    VEZIInspectorTabView* tabView();
    QString nameFieldText() const;
    VEZIInspectorSubCategoryViewModule* headerSubModule() const { return m_HeaderSubModule; }
    FakeTabRodView* fakeTabRod() const { return m_fakeTabRod; }
    // Called by the panel when it closes.
    virtual void windowWillClose() {}
    // The pane's view leaves this window (the pane was torn off or goes back to its category).
    void releasePaneView(VEZIInspectorSubCategoryViewModule* pane);
    // Drops the panes and shows the object again from scratch.
    virtual void reloadCategory();

protected:
    bool loadView() override;
    void objectDeleted(const Platform::Notification& note);
    void setNameField(const QString& text);
    void setWindowTitle(const QString& title);
    // Places the pane views: the header on top, then the tab view or the single pane.
    void installHeader(VEZIInspectorSubCategoryViewModule* header, VEZIInspectorSubCategoryViewModule* singleTab);
    void installSinglePane(VEZIInspectorSubCategoryViewModule* pane);
    void showTabView(bool shown);
    void removePaneViews();
    void fitWindow();
    void attach(VEZIInspectorSubCategoryViewModule* pane, DVDOID oid);
    static void detach(VEZIInspectorSubCategoryViewModule* pane);
    void observeDeletions(bool on);

    QLabel* m_InspectorNameTextField = nullptr;
    QWidget* m_HeaderModuleView = nullptr;
    QVBoxLayout* m_headerLayout = nullptr;
    QWidget* m_SubCategoryView = nullptr;
    QVBoxLayout* m_subLayout = nullptr;
    VEZIInspectorTabView* m_InspectorTabView = nullptr;
    FakeTabRodView* m_fakeTabRod = nullptr;
    VEZIInspectorSubCategoryViewModule* m_HeaderSubModule = nullptr;
    VEZIInspectorSubCategoryViewModule* m_singlePane = nullptr;
    VEZIProject* m_project = nullptr;
    QPointer<VEZIProjectDocument> m_document;
    int32_t m_CategoryID = 28;
    DVDOID m_CurrOID = 0;
    bool m_ObserverAdded = false;
    bool m_configuring = false;
    int m_previousTab = -1;
    // The registrations of this module and of the kinds made from it.
    Platform::ObserverGroup m_observers{this};
};

class VEZIInspectorMainCategoryViewModule : public VEZIInspectorBaseViewModule {
public:
    explicit VEZIInspectorMainCategoryViewModule(VEZIInspectorCategoryController* controller);
    ~VEZIInspectorMainCategoryViewModule() override;

    void setDocument(VEZIProjectDocument* document) override;
    void updateWithSelectionNotification(const Platform::Notification& note) override;
    void loadCategory(DVDOID oid) override;
    void loadCategory(DVDOID oid, int32_t subCategoryID, VEZIProjectDocument* document);
    void startComplexChangeNotification();
    void endComplexChange();
    void buildCategoryView(VEZIInspectorCategoryInfo* category, VEZIProject* project);
    void configureSubCategory(VEZIInspectorSubCategoryViewModule* pane);
    void invalidateSubCategoryViews() override;
    void removeSubCategoryViews();
    void reloadCategory() override;
    bool isEndComplexChangePending() const { return m_EndComplexChangePerformSelectorPending; }

private:
    void tabSelected(int index);
    void loadCategoryNow(DVDOID oid, int32_t subCategoryID, VEZIProjectDocument* document);

    VEZIInspectorCategoryController* m_CategoryController;
    bool m_EndComplexChangePerformSelectorPending = false;
    // A category asked for while one is being put up waits until that one is up (a pane's first
    // refresh can turn the event loop, as the decoding of a chapter's picture does, and the selection
    // move on meanwhile): the panes being attached keep their object until then, and the latest
    // object asked for is shown after.
    struct PendingCategory {
        DVDOID oid = 0;
        int32_t subCategoryID = 0;
        bool withDocument = false;
    };
    bool m_loadingCategory = false;
    std::optional<PendingCategory> m_pendingCategory;
};

class VEZIInspectorStaticCategoryViewModule : public VEZIInspectorBaseViewModule {
public:
    VEZIInspectorStaticCategoryViewModule(VEZIInspectorCategoryController* controller, int32_t categoryID);
    ~VEZIInspectorStaticCategoryViewModule() override;
    void windowWillClose() override;
    void setDocument(VEZIProjectDocument* document) override;
    void updateWithSelectionNotification(const Platform::Notification& note) override;
    void loadCategory(DVDOID oid) override;
    void reloadCategory() override;

private:
    void removeTabs();
    VEZIInspectorCategoryController* m_CategoryController;
};

class VEZIInspectorStaticSubCategoryViewModule : public VEZIInspectorBaseViewModule {
public:
    VEZIInspectorStaticSubCategoryViewModule(VEZIInspectorCategoryController* controller, int32_t subCategoryID);
    ~VEZIInspectorStaticSubCategoryViewModule() override;
    void windowWillClose() override;
    void setDocument(VEZIProjectDocument* document) override;
    void updateWithSelectionNotification(const Platform::Notification& note) override;
    void loadCategory(DVDOID oid) override;
    int32_t getSubCategoryID() const { return m_SubCategoryID; }

private:
    int32_t m_SubCategoryID;
    VEZIInspectorCategoryController* m_CategoryController;
};
