// The base of the two outlines of the outline tab (the project outline and the title-set
// outline): a NorvExtendedOutlineView over QAVOutlineTreeModel, a tree of rows that the subclass
// builds from the project again whenever the model tells of a change (the view keeps its selection
// and the module its expanded rows across the rebuild, both by object id).
//
// What a turn of model changes does to the rows (objects added, deleted, moved, rows to read again)
// and the selection it found are gathered in a selection collector, which the outline applies once
// at the end of the turn: the rows are made again, what was added is selected, else the selection
// less what was deleted, else the row that followed the deleted ones.
//
// The base translates rows into object ids and project items, renames (slow click, Return, the
// "renameItem:" command), posts the selection through the document and follows the project's
// selection notification, gives tool tips by class and row icons from the theme's outline image
// set. Drags carry the project-item MIME type; the subclass validates and accepts drops.
#pragma once

#include "Modules/QAVEditorModule.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"

#include <QAbstractItemModel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <optional>
#include "Runtime/NotificationCenter.h"
#include "Utilities/VEZIProjectItem.h"
#include "Utilities/VEZISelectionCollector.h"
#include <memory>
#include <utility>
#include <vector>

class QAVOutlineModule;
class QAVProjectOutlineEditor;

// One row of an outline. oid is the object the row is (a folder, a title set, a reference); for a
// reference dataOID is the referenced object, otherwise dataOID == oid.
struct QAVOutlineNode {
    DVDOID oid = 0;
    DVDOID dataOID = 0;
    int32_t classID = 0;
    QString label; // a fixed text (folders); empty: the object's name
    QAVOutlineNode* parent = nullptr;
    std::vector<std::unique_ptr<QAVOutlineNode>> children;
    mutable int rowHint = -1; // where the row last stood among its siblings (indexInParent checks it first)
    // Whether the row may be selected and renamed, as the editor first answered for dataOID (-1: not yet
    // asked). The answer follows the object's class alone, so it holds for the row's life; the view asks
    // it of every open row whenever it lays them out.
    mutable int8_t selectRename = -1;
    mutable DVDOID selectRenameOf = 0;

    QAVOutlineNode* addChild(DVDOID oid, int32_t classID, DVDOID dataOID = 0, const QString& label = QString());
    int indexInParent() const;
};

// The drag operations of the outlines' drop answers.
enum QAVDragOperation : int { QAVDragNone = 0, QAVDragLink = 2, QAVDragMove = 16 };

// Carries, inside an outline's own drags, which module the drag started in.
inline const QString QAVOutlineSourceMimeType = QStringLiteral("application/x-vantaro-outline-source");

class QAVOutlineTreeModel : public QAbstractItemModel {
public:
    explicit QAVOutlineTreeModel(QAVProjectOutlineEditor& editor) : m_editor(editor) {}

    // The rows made again from the project. Rows that stay are told to the views as changed only when
    // they are in changed (by object id), or all of them when everyChanged.
    void rebuild(const QSet<DVDOID>& changed = {}, bool everyChanged = true);
    // Each added child's row put in under its folder's row (a row under the root) at the child's place
    // in the folder, then the rows in changed told to the views, nothing else made again. Answers false,
    // having changed nothing, when the rows cannot follow so (a folder without a row of its own, its
    // rows not its children less the added ones, a child the editor makes no row for): the rows must
    // then be made again.
    bool addRowsInPlace(const std::vector<std::pair<DVDOID, DVDOID>>& folderAndChild, const QSet<DVDOID>& changed);
    QAVOutlineNode* root() { return &m_root; }
    // How often the rows were made again from the project.
    int rebuildCount() const { return m_rebuilds; }
    // How often a row's flags were asked of the editor (once a row: the view's later layouts are answered
    // by the row).
    int flagsLookupCount() const { return m_flagsLookups; }
    QAVOutlineNode* nodeForIndex(const QModelIndex& index) const;
    QModelIndex indexForNode(const QAVOutlineNode* node) const;
    // The first row of the object (as the row's object or its data object); invalid when none.
    QModelIndex indexForOID(DVDOID oid) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    // Makes the rows under node those of fresh, telling the views of each row removed, inserted or
    // changed: rows that stay keep their place in the views (their expansion, selection and the
    // press or edit on them), and a turn that adds one row costs one insertion, not a reset.
    void merge(QAVOutlineNode& node, QAVOutlineNode& fresh, const QSet<DVDOID>& changed, bool everyChanged);

    QAVProjectOutlineEditor& m_editor;
    QAVOutlineNode m_root;
    int m_rebuilds = 0;
    mutable int m_flagsLookups = 0;
};

class QAVProjectOutlineEditor : public QAVProjectEditorModule,
                                public NorvOutlineViewDataSource,
                                public NorvOutlineViewDelegate,
                                public NorvOutlineReturnKeyHandler,
                                public NorvOutlineItemDeleter,
                                public VEZISelectionCollectorParent {
public:
    explicit QAVProjectOutlineEditor(const QString& moduleNibName);
    ~QAVProjectOutlineEditor() override;

    // ---- Icons ----
    static QPixmap imageForSlice(int index);
    // The row icon of an object by its class (a layered menu has its own).
    static QPixmap imageForItem(VEZIProject& project, DVDOID oid);

    // ---- Views ----
    bool loadView() override;
    QWidget* firstKeyView() override { return m_outlineView; }
    QString zoomMenuLabel() const override;
    NorvExtendedOutlineView* outlineView() const { return m_outlineView; }
    // The rows' context menu that loadView makes (a module may add its own commands to it), and the
    // object of the row it was last opened on (a folder's row, which cannot be selected, too).
    QMenu* rowMenu() const { return m_rowMenu; }
    DVDOID contextClickedOID() const { return m_contextClickedOID; }
    // The rows, made first when the outline put off its reload while it was collapsed.
    QAVOutlineTreeModel* outlineModel() const
    {
        const_cast<QAVProjectOutlineEditor*>(this)->reloadIfPutOff();
        return m_model.get();
    }
    QSize viewMinSize();

    // ---- Rows and items ----
    // Builds the rows below root from the project (nothing without a project).
    virtual void buildTree(QAVOutlineNode& root) = 0;
    // Whether the rows follow the folders' lists of children alone, so that a change of an object's
    // properties never puts in, takes out or moves a row, and an added child's rows can be made by
    // rowForAddedChild without the rest.
    virtual bool rowsFollowChildLists() const { return false; }
    // Whether the rows the turn moved are opened to (what holds each is expanded) as the batch is applied.
    virtual bool opensMovedRows() const { return false; }
    // The row (with its own rows) that buildTree makes for child under folder's row; none when it makes
    // none there.
    virtual std::unique_ptr<QAVOutlineNode> rowForAddedChild(DVDOID, DVDOID) const { return nullptr; }
    virtual QString displayName(const QAVOutlineNode& node) const;
    virtual QPixmap iconForNode(const QAVOutlineNode& node) const;
    virtual bool isStruckThrough(const QAVOutlineNode&) const { return false; }
    DVDOID dataItemFromOutlineItem(const QModelIndex& index) const;
    std::optional<VEZIProjectItem> projectItemFromOutlineItem(const QModelIndex& index) const;
    virtual bool shouldSelectItem(const QAVOutlineNode& node) const;
    // The rows' object ids in selectedItems order (the clicked row last); rows without one skipped.
    QList<DVDOID> selectedObjects() const override;
    QList<DVDOID> selectedItems() const { return selectedObjects(); }
    QList<VEZIProjectItem> selectedProjectItems() const;
    QAVOutlineNode* selectedNode() const;

    // ---- The tab ----
    QAVOutlineModule* enclosingOutlineModule() const;
    bool isActiveOutlineEditor() const;

    // ---- Commands ----
    void renameItem();
    void makeFirstPlay();
    bool validateLocalUserInterfaceItem(QAction* item) override;
    // An edited name; the empty string is refused. The rename is an undo step of its own.
    virtual bool renameNode(const QAVOutlineNode& node, const QString& name);
    void deleteSelection() override;
    // Deletes the object from the project (a title set's item too, not only its assignment).
    bool deleteObject(DVDOID oid) override;

    // ---- Drags ----
    virtual QMimeData* writeItems(const QList<QAVOutlineNode*>& nodes) const;
    // node is the proposed parent row (null: the root); childIndex -1 is a drop on the row.
    virtual int validateDrop(const QMimeData& data, QAVOutlineNode* node, int childIndex) = 0;
    virtual bool acceptDrop(const QMimeData& data, QAVOutlineNode* node, int childIndex) = 0;
    bool dragStartedHere(const QMimeData& data) const;

    // ---- Rebuilding ----
    // The batch of this turn's changes, made on first use and seeded with the selected rows and the
    // row to select once they are deleted; it reaches updateWithSelectionCollector at the turn's end.
    VEZISelectionCollector& selectionCollector();
    void updateWithSelectionCollector(VEZISelectionCollector& collector) override;
    // A held selection (a drop's burst) also holds the batch of this turn.
    void disableAutoselection() override;
    // A reload at the end of the turn; with an object, only that object's rows (and what the rows'
    // structure changes) are told to the views, otherwise every row is read again.
    void setNeedsReload(DVDOID changed = 0);
    // An outline collapsed to nothing in a shown window (the title-set outline beside the project
    // outline, as the tab starts) puts its reload off until it has room again or is asked for its rows.
    void reloadNow();
    void reloadIfPutOff();
    bool isReloadPutOff() const { return m_reloadPutOff; }
    bool isExpandedOID(DVDOID oid) const;
    void setExpandedOID(DVDOID oid, bool expanded);

    // ---- Selection ----
    virtual void selectionDidChange(bool forContextMenu);
    virtual void projectSelectionDidChange(const Platform::Notification& note);
    void selectOIDs(const QList<DVDOID>& oids);

    // ---- Outline view delegate ----
    bool outlineViewShouldSelectItem(NorvExtendedOutlineView*, const QModelIndex& index) override;
    QString outlineViewTooltipForItem(NorvExtendedOutlineView*, const QModelIndex& index) override;
    void outlineViewHandleReturnKey(NorvExtendedOutlineView* view, QKeyEvent* event, bool changeFocus) override;
    void outlineViewDeleteItems(NorvExtendedOutlineView* view, const QModelIndexList& items) override;
    QMenu* menuForEvent(QContextMenuEvent*, QMenu* menu) override;

    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    void complexChangeDidEnd() override { setNeedsReload(); }

protected:
    // Model messages of these classes (child added/moved/deleted, property and validity changes)
    // rebuild the outline.
    virtual QList<int32_t> observedClassIDs() const = 0;
    virtual void documentAttached() {}
    static QString localizedText(const QString& table, const QString& key);
    void beep() const;
    bool m_ignoreOutlineSelection = false;

private:
    void observeProject(VEZIProject* project, bool on);
    void reload();
    bool isCollapsedInShownWindow() const;
    QPointer<NorvExtendedOutlineView> m_outlineView;
    QPointer<QMenu> m_rowMenu;
    DVDOID m_contextClickedOID = 0;
    std::unique_ptr<QAVOutlineTreeModel> m_model;
    QSet<DVDOID> m_expanded;
    std::shared_ptr<VEZISelectionCollector> m_collector; // the batch of this turn; none when none
    bool m_deletingSelection = false; // the outline's own delete runs
    bool m_everyChanged = true; // a reload that reads every row again
    // Since the last rebuild: a folder's list changed otherwise than by the additions below (or the
    // project changed), and the children added, each with its folder.
    bool m_structureChanged = true;
    std::vector<std::pair<DVDOID, DVDOID>> m_addedRows;
    bool m_ignoreProjectSelection = false;
    bool m_reloadPutOff = false;
    std::optional<Platform::Notification> m_putOffProjectSelection; // the last one heard while put off
    VEZIProject* m_observed = nullptr;
    Platform::ObserverGroup m_observers{this};
    Platform::ObserverGroup m_projectObservers{this};
};
