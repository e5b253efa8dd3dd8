// The outline view of the whole interface: a Glaze outline view over a Qt model with
// - Return/Enter, Delete/Backspace, Cut, Copy, Paste and a new-item command handed to the data
//   source, each enabled only when the data source takes it (the system beep otherwise);
// - renaming by a slow single click (0.3 s) on the name of the selected row; Escape cancels an
//   edit when allowed; ending an edit never moves editing to the next cell when asked;
// - context menus that first select the clicked row and let the delegate supply, veto or rewrite
//   the menu;
// - a deferred full reload that keeps the selected items and the cell being edited;
// - column layouts as flat arrays, tooltips per item, a highlighted drag image, fonts and a
//   minimum row height.
// Items are the model's indexes in column 0.
#pragma once

#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvExtendedViewSupport.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <memory>

class NorvExtendedOutlineView;
class NorvTypeToSelect;
class QClipboard;
class QDrag;
class QMenu;
class QMimeData;

// The role under which a model gives each item a value that stays the same across a reset of the
// model (an object id, say); the view then finds the selected and edited items again.
constexpr int NorvItemIdentityRole = Qt::UserRole + 0x4E01;

// Posted (object: the view) when the selection changes; the context menu's selection carries
// "wasSelectedForContextMenu" = true.
inline const QString NorvOutlineViewSelectionDidChangeNotification =
    QStringLiteral("NorvOutlineViewSelectionDidChangeNotification");

// The data source: the object the editing commands go to. It takes a command by also deriving
// from the matching interface below.
class NorvOutlineViewDataSource {
public:
    virtual ~NorvOutlineViewDataSource() = default;
};
class NorvOutlineReturnKeyHandler {
public:
    virtual ~NorvOutlineReturnKeyHandler() = default;
    // event is none for the new-item command; changeFocus is true for Enter.
    virtual void outlineViewHandleReturnKey(NorvExtendedOutlineView* view, QKeyEvent* event, bool changeFocus) = 0;
};
class NorvOutlineItemDeleter {
public:
    virtual ~NorvOutlineItemDeleter() = default;
    virtual void outlineViewDeleteItems(NorvExtendedOutlineView* view, const QModelIndexList& items) = 0;
};
class NorvOutlinePasteboardWriter {
public:
    virtual ~NorvOutlinePasteboardWriter() = default;
    virtual bool outlineViewPlaceItemsOntoPasteboard(NorvExtendedOutlineView* view, const QModelIndexList& items,
                                                     QClipboard* pasteboard) = 0;
};
class NorvOutlinePasteboardReader {
public:
    virtual ~NorvOutlinePasteboardReader() = default;
    virtual bool outlineViewCreateItemsFromPasteboard(NorvExtendedOutlineView* view, QClipboard* pasteboard) = 0;
};

// The delegate; every answer has the default of a delegate that does not take part.
class NorvOutlineViewDelegate {
public:
    virtual ~NorvOutlineViewDelegate() = default;
    virtual bool outlineViewShouldSelectItem(NorvExtendedOutlineView*, const QModelIndex&) { return true; }
    virtual QMenu* outlineViewMenuForTableColumn(NorvExtendedOutlineView*, int /*column*/, int /*row*/)
    {
        return nullptr;
    }
    virtual bool outlineViewWillReturnMenu(NorvExtendedOutlineView*, QMenu*, int /*column*/, int /*row*/) { return true; }
    // The last word on the menu.
    virtual QMenu* menuForEvent(QContextMenuEvent*, QMenu* menu) { return menu; }
    // The tooltip of an item; null for none.
    virtual QString outlineViewTooltipForItem(NorvExtendedOutlineView*, const QModelIndex&) { return QString(); }
    virtual void outlineViewDraggingEntered(NorvExtendedOutlineView*, QDragEnterEvent*) {}
    virtual void outlineViewDraggingExited(NorvExtendedOutlineView*, QDragLeaveEvent*) {}
    virtual Qt::DropActions outlineViewDraggingSourceOperationMask(NorvExtendedOutlineView*, bool /*local*/)
    {
        return Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
    }
    virtual void outlineViewDraggedImageBeganAt(NorvExtendedOutlineView*, const QPixmap&, QPoint) {}
    virtual void outlineViewDraggedImageEndedAt(NorvExtendedOutlineView*, const QPixmap&, QPoint, Qt::DropAction) {}
};

class NorvExtendedOutlineView : public Glaze::OutlineView, public NorvActionResponderWidget {
public:
    static constexpr int kSlowClickMilliseconds = 300;
    // A press on the selected name held longer than this (the start of a drag) renames nothing.
    static constexpr int kRenameHoldLimitMilliseconds = 500;

    explicit NorvExtendedOutlineView(QWidget* parent = nullptr);
    ~NorvExtendedOutlineView() override;

    // ---- Options ----
    // Whether a slow click on the selected name is waiting out the time after which it renames.
    bool isSlowClickRenamePending() const { return m_slowClick.isActive(); }
    bool optionClickCausesEditing() const { return m_optionClickCausesEditing; }
    void setOptionClickCausesEditing(bool on) { m_optionClickCausesEditing = on; }
    bool optionClickEditsAnyCell() const { return m_optionClickEditsAnyCell; }
    void setOptionClickEditsAnyCell(bool on) { m_optionClickEditsAnyCell = on; }
    bool doesEndAllEditingWhenCellEndsEditing() const { return m_endAllEditingWhenCellEnds; }
    void setEndAllEditingWhenCellEndsEditing(bool on) { m_endAllEditingWhenCellEnds = on; }
    bool allowsItemDeletionByKeystroke() const { return m_allowKeyboardDeletion; }
    void setAllowsItemDeletionByKeystroke(bool on) { m_allowKeyboardDeletion = on; }
    bool allowsEditCancellation() const { return m_allowEditCancellation; }
    void setAllowsEditCancellation(bool on) { m_allowEditCancellation = on; }
    bool drawsKeyIndication() const { return m_drawsKeyIndication; }
    void setDrawsKeyIndication(bool on) { m_drawsKeyIndication = on; }
    bool clearsSelectionWhenResigningKey() const { return m_clearSelWhenResigningKey; }
    void setClearsSelectionWhenResigningKey(bool on) { m_clearSelWhenResigningKey = on; }
    bool dragOnlySelectedItems() const { return m_dragOnlySelectedItems; }
    void setDragOnlySelectedItems(bool on) { m_dragOnlySelectedItems = on; }
    bool autoresizesAllColumnsToFit() const { return m_autoresizesAllColumns; }
    void setAutoresizesAllColumnsToFit(bool on) { m_autoresizesAllColumns = on; }
    bool allowsColumnResizing() const { return m_allowsColumnResizing; }
    void setAllowsColumnResizing(bool on) { m_allowsColumnResizing = on; }

    // ---- Collaborators (not owned) ----
    void setDataSource(NorvOutlineViewDataSource* dataSource);
    NorvOutlineViewDataSource* dataSource() const { return m_dataSource; }
    void setOutlineDelegate(NorvOutlineViewDelegate* delegate) { m_delegate = delegate; }
    NorvOutlineViewDelegate* outlineDelegate() const { return m_delegate; }
    bool dataSourceCanHandleReturnKey() const { return m_dataSourceCanHandleReturnKey; }
    bool dataSourceCanDelete() const { return m_dataSourceCanDelete; }
    bool dataSourceCanCut() const { return m_dataSourceCanCut; }
    bool dataSourceCanCopy() const { return m_dataSourceCanCopy; }
    bool dataSourceCanPaste() const { return m_dataSourceCanPaste; }
    NorvTypeToSelect* typeToSelect() const { return m_typeToSelect.get(); }
    // The menu shown where neither the delegate nor a row gives one.
    void setMenu(QMenu* menu) { m_menu = menu; }

    void setModel(QAbstractItemModel* model) override;

    // ---- Items ----
    void setRootItem(const QModelIndex& root) { m_rootItem = root; }
    QModelIndex rootItem() const { return m_rootItem; }
    QModelIndex selectedItem() const;
    // Every selected item, the selected row's item (the current one) last.
    QModelIndexList selectedItems() const;
    // The items that have a row, top to bottom.
    QModelIndexList rowItems() const;
    int rowForItem(const QModelIndex& item) const;
    QModelIndex itemAtRow(int row) const;
    int numberOfRows() const { return int(rowItems().size()); }
    bool isItemExpanded(const QModelIndex& item) const { return isExpanded(item); }
    QModelIndex parentItemOfItem(const QModelIndex& item, int* childIndex) const;

    // ---- Commands ----
    void createNewItem();
    void deleteItems(); // "delete:"
    void copy();
    void cut();
    void paste();
    bool validateMenuItem(QAction* item) const;
    // Menu commands through the window's responder chain.
    bool respondsToWidgetAction(const QString& action) const override { return NorvIsViewEditAction(action); }
    bool validateWidgetAction(QAction* item) override { return validateMenuItem(item); }
    void performWidgetAction(const QString& action) override;

    // ---- Context menu ----
    // The menu for a context-menu event (selecting the clicked row first); none for no menu.
    QMenu* menuForEvent(QContextMenuEvent* event);

    // ---- Deferred reload ----
    void setNeedsReloadData(bool needs);
    void setNeedsReloadItem(const QModelIndex& item);
    bool needsReloadData() const { return m_needsReloading; }
    void reloadDataIfNeeded();
    // A full reload that keeps the selected items and the cell being edited.
    void reloadData();
    void reloadItem(const QModelIndex& item, bool reloadChildren);

    // ---- Selection ----
    void selectRows(const QList<int>& rowNumbers, bool extend, bool scrollToVisible);
    void selectRowsInRange(int location, int length, bool extend, bool scrollToVisible);

    // ---- Column layouts ----
    QVariantList configurationArray() const;
    void setConfigurationFromArray(const QVariantList& configuration);

    // ---- Tooltips ----
    void buildTooltips();
    // The rows that have a tooltip area (visible rows whose item has a tooltip).
    const QList<QRect>& tooltipAreas() const { return m_tooltipAreas; }
    QString stringForToolTip(QPoint point) const;

    // ---- Drag ----
    void setSavedDragItems(const QModelIndexList& items);
    QModelIndexList savedDragItems() const;
    // The image of a drag of these rows from one column, with the highlighted row frames.
    QPixmap dragImageForRows(const QModelIndexList& rows, QPoint mousePoint, QPoint* offset) const;

    // ---- Looks ----
    void setFont(const QFont& font);
    void setMinRowHeight(float height);
    float minRowHeight() const { return m_minRowHeight; }
    int rowHeight() const { return m_rowDelegate->minimumHeight(); }

    // Whether a cell is being edited.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Whether a row was scheduled for slow-click renaming.
    bool isRenamePending() const { return m_slowClick.isActive(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    void examineDataSource();
    void postSelectionDidChange(bool forContextMenu);
    // The item's identity across a model reset: its NorvItemIdentityRole value when the model gives one.
    QVariant identityOf(const QModelIndex& item) const;
    QModelIndex itemWithIdentity(const QVariant& identity, const QPersistentModelIndex& fallback) const;
    void rememberForReload();
    void restoreAfterReload();
    void beginSlowClickRename();
    bool inTextZone(const QModelIndex& index, QPoint point) const;

    bool m_optionClickCausesEditing = false;
    bool m_optionClickEditsAnyCell = false;
    bool m_endAllEditingWhenCellEnds = false;
    bool m_allowKeyboardDeletion = false;
    bool m_allowEditCancellation = false;
    bool m_drawsKeyIndication = false;
    bool m_clearSelWhenResigningKey = false;
    bool m_dragOnlySelectedItems = false;
    bool m_dataSourceCanHandleReturnKey = false;
    bool m_dataSourceCanDelete = false;
    bool m_dataSourceCanCut = false;
    bool m_dataSourceCanCopy = false;
    bool m_dataSourceCanPaste = false;
    bool m_needsReloading = false;
    bool m_autoresizesAllColumns = false;
    bool m_allowsColumnResizing = true;

    QList<QPersistentModelIndex> m_savedDragItemsKept;
    float m_minRowHeight = 0;
    std::unique_ptr<NorvTypeToSelect> m_typeToSelect;
    QPersistentModelIndex m_rootItem;
    QList<QPersistentModelIndex> m_needsReloadingItems;

    NorvOutlineViewDataSource* m_dataSource = nullptr;
    NorvOutlineViewDelegate* m_delegate = nullptr;
    QPointer<QMenu> m_menu;
    NorvRowHeightDelegate* m_rowDelegate;
    QList<QRect> m_tooltipAreas;

    // Slow-click rename and drag tracking.
    QTimer m_slowClick;
    QPersistentModelIndex m_slowClickIndex;
    bool m_slowClickArmed = false; // pressed on the selected name; a quick release schedules the rename
    QElapsedTimer m_pressTime;
    QPoint m_pressPoint;
    bool m_leftButtonPressed = false; // from a left press in the view until its release or the drag it began
    // The item the last press was on, by identity: the second click of a double click finds it
    // again when a reload came between the two clicks.
    QVariant m_pressIdentity;
    // The row of the last left press (none after a press of another button).
    QVariant m_lastLeftPressIdentity;
    QPersistentModelIndex m_lastLeftPressRow;
    QPointer<QWidget> m_responderBeforeDrag;

    // What a reload keeps.
    int m_selectionPostingSuspended = 0;
    bool m_selectionChangedWhileSuspended = false;
    struct Remembered {
        QVariant identity;
        QPersistentModelIndex index;
    };
    QList<Remembered> m_reloadSelection;
    Remembered m_reloadEdited;
    int m_reloadEditedColumn = -1;
    bool m_reloadPending = false;
    QMetaObject::Connection m_modelAboutToBeReset;
    QMetaObject::Connection m_modelReset;
    // Rows put in or taken out move the rows below: their tool-tip areas are measured again once,
    // after the model's changes of the turn.
    QMetaObject::Connection m_rowsInserted;
    QMetaObject::Connection m_rowsRemoved;
    bool m_tooltipsPending = false;
    void tooltipsNeedBuilding();
};
