// The Connections tab: a workspace module that lists every link (jump-target property) of the
// object last selected in the project, and of what it holds, and lets the author point each link
// at a target. Its view splits into the target outline (the targets the selected link may take,
// as a tree) and the property table (each link's scoped name and current target), with a tab
// accessory of two filter pop-ups, the selected object's name, a connect / disconnect button and
// two orientation buttons.
//
// The author connects by the button, a double click in the outline, Return or Enter, the target
// menu of the target cells, or by dragging a target onto a row (or one row's target onto
// another); Delete disconnects. Every change is one property change through the adapters, so it
// is undone as one step and every view follows by notification, this one included: the module
// never edits its table itself. During a complex change, and while the tab is hidden, it only
// notes what changed and reloads once afterwards.
//
// Rows are kept as link keys ("<owner id>.<persistent name>") and resolved when used, so a row
// whose link went away shows nothing instead of reaching a deleted property.
// Main thread only.
#pragma once

#include "ConnectionModule/ConnectionModuleViews.h"
#include "ConnectionModule/Hierarchy.h"
#include "ConnectionModule/OutlineState.h"
#include "Modules/QAVModule.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/QAVAdditions.h"

#include <QComboBox> // the views are held in QPointers, which need the complete types
#include <QLabel>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <memory>

class DVDChoiceList;
class DVDChoiceListItem;
class DVDConnectionProperty;
namespace Platform {
struct Notification;
}

class ConnectionModule : public QAVModule,
                         public NSObjectQAVAdditions,
                         public HierarchySource,
                         public OutlineStateDelegate,
                         public ConnectionModuleViewDelegate,
                         public ArrayTableDataSourceDelegate {
public:
    static inline const QString kClassName = QStringLiteral("ConnectionModule");
    static void registerModuleClass();

    ConnectionModule();
    ~ConnectionModule() override;

    QString className() const override { return kClassName; }
    QString moduleClassName() const override { return kClassName; }

    // ---- Module ----
    bool loadView() override;
    QWidget* tabAccessoryView() override;
    QWidget* firstKeyView() override;
    QSize viewMinSize() const override { return QSize(241, 150); }
    QString zoomMenuLabel() const override { return localizedStringForKey(QStringLiteral("ZoomMenuLabel")); }
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    void moduleViewWasInstalled(NorvModule* module) override;
    void moduleViewWillBeRemoved(NorvModule* module) override;
    QVariantMap contentConfigurationDictionary() override;
    void takeContentConfigurationFromDictionary(const QVariantMap& dictionary) override;
    QVariantMap geometryConfigurationDictionary() override;
    void takeGeometryConfigurationFromDictionary(const QVariantMap& dictionary) override;

    // ---- What it shows ----
    DVDOID projectSelection() const { return m_projectSelection; }
    // The rows' link keys, in table order (after filtering and sorting).
    QStringList displayedLinkKeys() const;
    // The selected link's key; empty without one.
    QString selectedLinkKey() const;
    // The displayed name of the link (the scoped name less the selection's own path).
    QString displayedNameOfLink(const QString& key) const;
    DVDConnectionProperty* linkForKey(const QString& key) const;
    static QString keyForLink(const DVDConnectionProperty& link);
    // Selects the row of the link (none: no row); the targets follow.
    void selectLinkWithKey(const QString& key);
    // The selected target's item; none.
    const DVDChoiceListItem* selectedTarget() const;
    // Selects the outline's row of the target identifier, expanding its parents' rows first when
    // they are named; false when no shown row has it.
    bool selectTargetWithIdentifier(const QString& identifier);
    bool isVisibleTab() const { return m_isVisible; }
    bool shouldSortProperties() const { return m_shouldSortProperties; }
    void setShouldSortProperties(bool on);
    // "_isBasicProperty:" ... (empty: no filter).
    QString propertyFilterA() const { return m_propertyFilterSelectorA; }
    QString propertyFilterB() const { return m_propertyFilterSelectorB; }
    // Chooses the pop-up item with that identifier (empty: all types / all states).
    void setPropertyFilterA(const QString& selector);
    void setPropertyFilterB(const QString& selector);
    // The filter test of one link by selector name.
    bool linkPassesFilter(const QString& selector, const DVDConnectionProperty& link) const;
    void setVertical(bool vertical);
    bool isVertical() const;
    // The scoped-name order: own links first, then by owner path, then by name (case ignored).
    static bool scopedNameLessThan(const QString& a, const QString& b);

    // ---- Connecting ----
    void connectProperty();
    void disconnectProperty();
    void targetDoubleClicked();
    void toggleButtonClicked();
    // Sets the link's value through its owner (one undo step); nothing when the owner is gone.
    void setValueForProperty(uint64_t value, const DVDConnectionProperty& link);

    // ---- The views (for the workspace and tests) ----
    ConnectionModuleTable* propertyTable() const { return m_propertyTable; }
    HierarchyOutlineView* hierarchyOutline() const { return m_hierarchyOutline; }
    ConnectionModuleSplitView* splitView() const { return m_splitView; }
    QPushButton* toggleButton() const { return m_toggleButton; }
    QLabel* projectSelectionLabel() const { return m_projectSelectionLabel; }
    QComboBox* propertyFilterAPopUpButton() const { return m_propertyFilterAPopUpButton; }
    QComboBox* propertyFilterBPopUpButton() const { return m_propertyFilterBPopUpButton; }
    QWidget* splitViewButtonMatrix() const { return m_splitViewButtonMatrix; }
    QMenu* propertyTargetMenu() const { return m_propertyTargetMenu; }
    DragAndDropEnabledArrayTableDataSource* propertyDataSource() const { return m_propertyDataSource.get(); }
    HierarchyOutlineDataSource* hierarchyDataSource() const { return m_hierarchyDataSource.get(); }
    OutlineState& outlineState() { return *m_outlineState; }
    // Fills the target menu now (it is otherwise rebuilt once at the end of a turn).
    void rebuildTargetMenu();
    // The target menu at the row's target cell (the menu of the "stringValue" cells).
    void popUpTargetMenuForRow(int row, const QPoint& globalPosition);
    // Lays out the accessory view for its width.
    void layoutTabRodAccessoryView();
    // Whether the toggle button shows "disconnect".
    bool toggleShowsDisconnect() const { return m_toggleDisconnects; }
    void refreshToggleButton();

    // ---- HierarchySource ----
    QList<HierarchyObjectPtr> childrenOf(const HierarchyObject* object, Hierarchy& hierarchy) override;
    unsigned optionalQuestions() const override;
    bool hasChildren(const HierarchyObject& object, Hierarchy& hierarchy) override;
    QVariant valueForObject(const HierarchyObject& object, Hierarchy& hierarchy) override;
    bool shouldDragItem(const HierarchyObject& object, Hierarchy& hierarchy) override;
    bool writeObjects(const QList<HierarchyObjectPtr>& objects, Hierarchy& hierarchy, QMimeData& data) override;

    // ---- OutlineStateDelegate ----
    QString keyForOutlineItem(const QModelIndex& item) override;
    QString debugStringForOutlineItem(const QModelIndex& item) override;

    // ---- ConnectionModuleViewDelegate ----
    bool performKeyEquivalentInTable(QKeyEvent& event, QAbstractItemView& view) override;
    QAbstractButton* defaultButton() const override;
    bool shouldSelectOutlineItem(const QModelIndex& item) override;
    std::pair<QPixmap, QPoint> dragImageForRows(const QList<int>& rows, const QPoint& mouse) override;

    // ---- ArrayTableDataSourceDelegate ----
    QVariant valueForObject(const QString& object, int row, const QString& column, int role) override;
    QMimeData* writeRows(const QList<int>& rows) override;
    Qt::DropAction validateDrop(const QMimeData& data, int row) override;
    bool acceptDrop(const QMimeData& data, int row) override;

    // ---- Icons: theme atom and image index ----
    std::pair<uint32_t, int> iconForTableCell(const QModelIndex& index) const;
    std::pair<uint32_t, int> iconForOutlineItem(const QModelIndex& index) const;
    // The index of a value that is no object: the disc for "same as disc", the track for "same as track".
    static int iconImageIndexForNonObjectValue(uint64_t value);

    static inline const QString kNameColumn = QStringLiteral("name");
    static inline const QString kValueColumn = QStringLiteral("stringValue");

    // Builds the target outline afresh, keeping its expansion, selection and scrolling.
    void rebuildTargetOutline();

private:
    // Loading.
    void setProjectSelection(DVDOID oid, const QString& keepKey, bool reloadTargets);
    void reloadProjectSelection(bool reloadTargets) { setProjectSelection(m_projectSelection, selectedLinkKey(), reloadTargets); }
    QStringList linkKeysOf(DVDOID oid) const;
    void loadPropertyTable(const QString& keepKey, const QString& keepName);
    void loadTargets(bool reload);
    void loadTargetOutline();
    std::shared_ptr<DVDChoiceList> rootTargetList() const;
    QList<std::shared_ptr<DVDChoiceListItem>> itemsInChoiceList(const std::shared_ptr<DVDChoiceList>& list,
                                                               bool forMenu) const;
    void fillMenu(QMenu& menu, const std::shared_ptr<DVDChoiceList>& list, uint64_t linkValue);
    void dropStaleTargetMenu();
    DVDOID effectiveSelectionOfDocument() const;
    DVDConnectionProperty* selectedLink() const;
    void setPropertyValue(uint64_t value);
    bool isPropertyToDisplay(const QString& key) const;
    const DVDChoiceListItem* itemOfIndex(const QModelIndex& index) const;
    void choiceListMenuItemSelected(uint64_t value);

    // Observation.
    void observeProject(bool on);
    void observeSelections(bool on);
    void complexChangeDidBegin();
    void complexChangeDidEnd();
    void projectDidChange(const Platform::Notification& note);
    void selectionDidChange();
    void propertySelected();
    void targetSelected();
    void processRememberedChanges();
    void updateVisibility();
    bool isDeferring() const { return !m_isVisible || m_isComplexChangeInProgress; }

    void makeAccessoryView();
    void propertyFilterChanged(QComboBox* popUp, QString& selector);
    void choosePropertyFilter(QComboBox* popUp, QString& filter, const QString& selector);

    QPointer<QWidget> m_tabAccessoryView;
    QPointer<ConnectionModuleTable> m_propertyTable;
    QPointer<QComboBox> m_propertyFilterAPopUpButton, m_propertyFilterBPopUpButton;
    QPointer<HierarchyOutlineView> m_hierarchyOutline;
    QPointer<QMenu> m_propertyTargetMenu;
    QPointer<ConnectionModuleSplitView> m_splitView;
    QPointer<QLabel> m_projectSelectionLabel;
    QPointer<QPushButton> m_toggleButton;
    QPointer<QWidget> m_splitViewButtonMatrix;
    QPointer<QToolButton> m_verticalButton, m_horizontalButton;
    std::unique_ptr<DragAndDropEnabledArrayTableDataSource> m_propertyDataSource;
    std::unique_ptr<Hierarchy> m_targetHierarchy;
    std::unique_ptr<HierarchyOutlineDataSource> m_hierarchyDataSource;
    DVDOID m_projectSelection = 0;
    std::shared_ptr<DVDChoiceList> m_loadedTargetChoiceList;
    std::unique_ptr<OutlineState> m_outlineState;
    QPoint m_outlineClipRectBoundsOriginToReload;
    QString m_propertyFilterSelectorA, m_propertyFilterSelectorB;
    bool m_shouldSortProperties = false;
    bool m_isComplexChangeInProgress = false;
    bool m_selectionDidChange = false;
    bool m_projectDidChange = false;
    bool m_isVisible = false;
    bool m_toggleDisconnects = false;
    bool m_loadingTable = false;
    bool m_loadingOutline = false;
    VEZIProjectDocument* m_observedDocument = nullptr;
    VEZIProject* m_observedProject = nullptr;
    QList<QMetaObject::Connection> m_connections; // the views' signals to the module
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    static bool s_debug, s_timeLoading;
    Platform::ObserverGroup m_observers{this};
    Platform::ObserverGroup m_projectObservers{this};
};
