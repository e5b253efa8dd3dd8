// The slideshow editor's table of slides and its cells.
//
// DVDSlideShowTableView: an extended table whose columns are known by identifier (the model
// answers kSlideShowColumnIdentifierRole in its horizontal header). A press in the "audio" column
// selects through that column alone (the audio-column selection: only cells whose represented
// object is "audio" show it, so the slides' own audio is what drags, deletions and drops concern);
// any other press returns to whole-row selection. A press on a thumbnail's transition badge tells
// the delegate and selects the row. Return ends an edit without moving on (Tab still moves); an
// empty table has no context menu.
//
// TextCellCenterClass: a text cell centred vertically in its row (offset floor((row height - font
// size + 1) / 2)), optionally showing and reading its value through a timecode formatter.
//
// SlideShowSwitchButtonColumn: the delegate of the pause column. It keeps one SwitchButtonCell per
// row, and each cell a real check box (SlideShowSwitchButton) over the cell's frame in the table;
// a click in it writes the slide's pause flag through the adapter at once.
#pragma once

#include "NorvSupport/NorvInterface/NorvExtendedTableView.h"
#include "SlideShow/SlideShowTableViewCells.h"

#include <QCheckBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

class DVDSlide;
class DVDTimecodeFormatter;

// The role under which the model's horizontal header names a column.
inline constexpr int kSlideShowColumnIdentifierRole = Qt::UserRole + 41;

// Where a drag over the table would go: the action (none refuses it), the row, and whether the drop
// is on that row (audio for the slide) or above it (slides inserted before it; the row count is the
// end of the table).
struct SlideShowDropTarget {
    Qt::DropAction action = Qt::IgnoreAction;
    int row = -1;
    bool on = false;
};

// What the table asks of the slideshow editor; every call is optional.
class DVDSlideShowTableDelegate {
public:
    virtual ~DVDSlideShowTableDelegate() = default;
    // The drag data of rows dragged out of the table (none refuses the drag; the caller owns it).
    virtual QMimeData* tableViewWriteRows(const QList<int>& rows) { (void)rows; return nullptr; }
    // A drag over the table: fromTable when the table itself started it; proposedRow is the row the
    // drop would go above (-1 below the last row).
    virtual SlideShowDropTarget tableViewValidateDrop(const QMimeData& drag, Qt::DropActions sourceActions,
                                                      bool fromTable, int proposedRow)
    {
        (void)drag, (void)sourceActions, (void)fromTable, (void)proposedRow;
        return {};
    }
    virtual bool tableViewAcceptDrop(const QMimeData& drag, bool fromTable, int row)
    {
        (void)drag, (void)fromTable, (void)row;
        return false;
    }
    // Whether the slide in the cell (its frame as NorvStringFromRect text) shows a transition badge.
    virtual bool transitionInCellFrame(const QString& frame) { (void)frame; return false; }
    virtual void postBadgeClickedNotificationForSlideAt(int row) { (void)row; }
    virtual std::shared_ptr<DVDSlide> slideItemAtRow(int row) { (void)row; return nullptr; }
    // An edit of a cell ended with Tab (forward) or Backtab: the value is taken, the table keeps the keys.
    virtual void tableViewEditEndedWithTab(bool backward) { (void)backward; }
};

class TextCellCenterClass : public QStyledItemDelegate {
public:
    explicit TextCellCenterClass(QObject* parent = nullptr);
    ~TextCellCenterClass() override;

    static float calcVerticalOffsetForRowHeight(float rowHeight, float fontSize);

    void setFormatter(std::unique_ptr<DVDTimecodeFormatter> formatter);
    DVDTimecodeFormatter* formatter() const { return m_formatter.get(); }
    void setRepresentedObject(const QString& object) { setProperty("representedObject", object); }
    QString representedObject() const { return property("representedObject").toString(); }
    void setTruncatesTail(bool on) { m_truncatesTail = on; }
    void setFontSize(qreal points) { m_fontSize = points; }
    QFont cellFont(const QWidget* view) const;

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::unique_ptr<DVDTimecodeFormatter> m_formatter;
    bool m_truncatesTail = false;
    qreal m_fontSize = 10;
};

class SlideShowSwitchButton : public QCheckBox {
public:
    explicit SlideShowSwitchButton(QWidget* parent = nullptr);
    const std::shared_ptr<DVDSlide>& slideItem() const { return m_SlideItem; }
    // Shows the slide's stored pause.
    void setSlideItem(std::shared_ptr<DVDSlide> slide);

private:
    std::shared_ptr<DVDSlide> m_SlideItem;
};

class SwitchButtonCell {
public:
    SwitchButtonCell();
    ~SwitchButtonCell();
    SwitchButtonCell(const SwitchButtonCell&) = delete;
    SwitchButtonCell& operator=(const SwitchButtonCell&) = delete;

    const std::shared_ptr<DVDSlide>& slideItem() const { return m_SwitchButton->slideItem(); }
    void setSlideItem(std::shared_ptr<DVDSlide> slide) { m_SwitchButton->setSlideItem(std::move(slide)); }
    SlideShowSwitchButton* button() const { return m_SwitchButton; }
    // The view that hosts the button (none: the button leaves its view).
    void _setControlView(QWidget* view);
    QWidget* controlView() const { return m_controlView; }
    // Puts the button over the cell's frame in the view.
    void drawInteriorWithFrame(const QRect& frame, QWidget* view);

private:
    QPointer<SlideShowSwitchButton> m_SwitchButton;
    QPointer<QWidget> m_controlView;
};

class SlideShowSwitchButtonColumn : public QStyledItemDelegate {
public:
    explicit SlideShowSwitchButtonColumn(QObject* parent = nullptr);
    ~SlideShowSwitchButtonColumn() override;

    // The cell of the row; for row -1 the column's prototype (a new cell the caller owns).
    SwitchButtonCell* dataCellForRow(int row) const;
    std::unique_ptr<SwitchButtonCell> prototypeCell() const { return std::make_unique<SwitchButtonCell>(); }
    int addNewCell(std::shared_ptr<DVDSlide> slide);
    void removeCellAtIndex(int index);
    void removeAllCells();
    // One cell per row of the table, bound to the delegate's slides.
    void recreateCells(QAbstractItemView* table, DVDSlideShowTableDelegate* delegate);
    int numberOfCells() const { return int(m_SwitchCells.size()); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::vector<std::unique_ptr<SwitchButtonCell>> m_SwitchCells;
};

class DVDSlideShowTableView : public NorvExtendedTableView, public QAVSlideShowTableViewProtocol {
public:
    explicit DVDSlideShowTableView(QWidget* parent = nullptr);

    void setSlideShowDelegate(DVDSlideShowTableDelegate* delegate) { m_slideDelegate = delegate; }
    DVDSlideShowTableDelegate* slideShowDelegate() const { return m_slideDelegate; }

    bool isAudioSelected() const { return _audioSelectedRow >= 0; }
    int audioSelectedRow() const { return _audioSelectedRow; }
    // -1 when the model names no such column.
    int columnWithIdentifier(const QString& identifier) const;
    QString identifierOfColumn(int column) const;
    // The first selected row; -1 when none.
    int selectedRow() const;
    void selectRow(int row, bool extend = false);

    // ---- QAVSlideShowTableViewProtocol ----
    bool canHighlightCell(const QStyledItemDelegate* cell) const override;
    bool hasTransitionInCellFrame(const QRectF& frame) const override;

    // The switch-button column's buttons over their cells.
    void layoutSwitchButtons();
    // Where a drop at the point (viewport coordinates) is proposed: above the row under it, or above
    // the next one in its lower half; -1 below the last row.
    int proposedDropRow(const QPoint& at) const;
    const SlideShowDropTarget& dropTarget() const { return m_dropTarget; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Space is the editor's (it plays and stops the slideshow in the viewer), not the table's selection key.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void updateEditorGeometries() override;

private:
    DVDSlideShowTableDelegate* m_slideDelegate = nullptr;
    int32_t _audioSelectedRow = -1;
    SlideShowDropTarget m_dropTarget;
    bool m_dragging = false;
};
