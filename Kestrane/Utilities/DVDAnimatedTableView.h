// DVDAnimatedTableView: a table whose drops land between rows. While a drag of something the data
// source accepts is over it, the rows slide apart to open a gap where the item would land (also
// after the last row); the table grows by one gap once per drag and shrinks back when the drag
// leaves or drops. The delete and backspace keys delete the selected rows through the delegate,
// the highest row first, whatever the number of selected rows.
//
//   table->setAnimatedDelegate(editor);     // deleteChildFromList, dragChildOperation
//   table->setDropDataSource(editor);       // validate and accept the drop of a row
//
// Main thread only.
#pragma once

#include "NorvSupport/NorvInterface/NorvExtendedTableView.h"

#include <QPointer>

class DVDAnimatedTableView;
class QMimeData;
class QVariantAnimation;

// What a drag over the table carries: its data, the widget it came from (none from another
// program) and the keyboard modifiers of the drag's latest event.
struct DVDTableDragInfo {
    const QMimeData* data = nullptr;
    const QObject* source = nullptr;
    Qt::KeyboardModifiers modifiers;
};

// The drop operation a drag proposes: onto a row or above it (the gap before it).
enum DVDTableViewDropOperation : int { DVDTableViewDropOn = 0, DVDTableViewDropAbove = 1 };

class DVDAnimatedTableViewDelegate {
public:
    virtual ~DVDAnimatedTableViewDelegate() = default;
    // Deletes the item shown in the row; whether it was deleted.
    virtual bool deleteChildFromList(int row) = 0;
    // The operation of a drag: Qt::IgnoreAction (none), Qt::CopyAction or Qt::MoveAction.
    virtual Qt::DropAction dragChildOperation(const DVDTableDragInfo& info, int dropOperation) = 0;
};

// The data source's part of a drop.
class DVDTableViewDropDataSource {
public:
    virtual ~DVDTableViewDropDataSource() = default;
    // The operation for a drag proposed above row (the row count: after the last row); the source
    // may move the proposal to another row. Qt::IgnoreAction refuses the drop.
    virtual Qt::DropAction tableViewValidateDrop(DVDAnimatedTableView* table, const DVDTableDragInfo& info,
                                                 int& proposedRow) = 0;
    // The drop above row; whether anything came of it.
    virtual bool tableViewAcceptDrop(DVDAnimatedTableView* table, const DVDTableDragInfo& info, int row) = 0;
};

class DVDAnimatedTableView : public NorvExtendedTableView {
public:
    explicit DVDAnimatedTableView(QWidget* parent = nullptr);
    ~DVDAnimatedTableView() override;

    // Not owned. A delegate must outlive the table or be cleared first.
    void setAnimatedDelegate(DVDAnimatedTableViewDelegate* delegate) { m_Delegate = delegate; }
    DVDAnimatedTableViewDelegate* animatedDelegate() const { return m_Delegate; }
    void setDropDataSource(DVDTableViewDropDataSource* source) { m_dropSource = source; }
    DVDTableViewDropDataSource* dropDataSource() const { return m_dropSource; }

    // Deletes the selected rows through the delegate, the highest first, and leaves nothing selected.
    void clear();

    // ---- The drop gap ----
    // The row above which the gap opens (the row count: after the last row); -1 when none.
    int gapRow() const { return m_gapRow; }
    // The gap's height now (it opens over a short animation) and when fully open (one row).
    int gapHeight() const { return m_gapHeight; }
    int gapSize() const;
    bool isGapOpen() const { return m_gapRow >= 0 && m_gapHeight == gapSize(); }
    bool hasGrownView() const { return m_hasGrownView; }
    int lastProposedDropRow() const { return m_lastProposedDropRow; }
    // The row a drop at the viewport point lands above (the row count below the last row).
    int dropRowAt(const QPoint& viewportPoint) const;

    QAbstractItemDelegate* itemDelegateForIndex(const QModelIndex& index) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DVDTableDragInfo dragInfo(const QDropEvent* event) const;
    // Opens the gap above row (animated when it moves), -1 closes it.
    void setGapRow(int row);
    void applyGapHeight(int height);
    void closeGap();
    // The row whose height carries the gap: the row below it, or the last row for a gap after it.
    int gapCarrierRow() const;

    DVDAnimatedTableViewDelegate* m_Delegate = nullptr;
    DVDTableViewDropDataSource* m_dropSource = nullptr;
    bool m_hasGrownView = false;
    int m_lastProposedDropRow = -1;
    int m_gapRow = -1;
    int m_gapHeight = 0;
    int m_carrierRow = -1;
    int m_carrierBaseHeight = 0;
    QVariantAnimation* m_gapAnimation = nullptr;
    class GapDelegate;
    GapDelegate* m_gapDelegate = nullptr;
};
