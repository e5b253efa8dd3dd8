// The views of the Connections tab and what they share:
// - ConnectionModuleTableSupport: key handling of the property table and the target outline
//   (Return clicks the default button; everything else goes to the views' delegate, the module)
//   and wrap-around row selection that skips rows the user may not select;
// - ConnectionModuleTable: the property table, with drags that start only where the delegate
//   allows and a drag image from the delegate;
// - HierarchyOutlineView: the target outline (a double click runs its double action; it never edits);
// - ConnectionModuleSplitView: the split view; a Control-click on its divider turns it between
//   side by side and stacked;
// - DragAndDropEnabledArrayTableDataSource: a table model over an array of objects with a filter,
//   values from a delegate and drags and drops passed on to it;
// - IconAndTextCell: text with a 16 x 16 theme image in front of it.
// Main thread only.
#pragma once

#include "NorvSupport/NorvInterface/NorvExtendedTableView.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <QPointer>
#include <QSplitter>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <utility>

class QAbstractButton;
class QKeyEvent;

// What the two views ask of the module.
class ConnectionModuleViewDelegate {
public:
    virtual ~ConnectionModuleViewDelegate() = default;
    // A key command of the view (Control-arrows, Delete, Enter); true when handled.
    virtual bool performKeyEquivalentInTable(QKeyEvent& event, QAbstractItemView& view) = 0;
    // The button that Return clicks; none.
    virtual QAbstractButton* defaultButton() const = 0;
    // Whether the user may select the outline's row.
    virtual bool shouldSelectOutlineItem(const QModelIndex& item) = 0;
    // The drag image of table rows and the hot spot in it; a null pixmap for the view's own.
    virtual std::pair<QPixmap, QPoint> dragImageForRows(const QList<int>& rows, const QPoint& mouse)
    {
        return {};
    }
};

namespace ConnectionModuleTableSupport {

// Characters of the keys the views handle (what the event's first character would be).
inline constexpr char16_t kEnterCharacter = 3;
inline constexpr char16_t kReturnCharacter = 13;
inline constexpr char16_t kDeleteCharacter = 0x7F;
inline constexpr char16_t kUpArrowCharacter = 0xF700;
inline constexpr char16_t kDownArrowCharacter = 0xF701;
inline constexpr char16_t kForwardDeleteCharacter = 0xF728;

// The key's character ignoring modifiers; 0 when it has none.
char16_t characterOfKeyEvent(const QKeyEvent& event);
// Return clicks the default button (handled); anything else is the delegate's.
bool keyDown(QKeyEvent& event, QAbstractItemView& view, ConnectionModuleViewDelegate* delegate);
// Only while the view has the focus: the delegate's answer.
bool performKeyEquivalent(QKeyEvent& event, QAbstractItemView& view, ConnectionModuleViewDelegate* delegate);
// A key asked of the view before the window's shortcuts (a shortcut override): performKeyEquivalent on
// it; a key it took stays with the view (no shortcut of the same key fires) and takenKey remembers it so
// that its press, which follows, is spent. False for any other event.
bool shortcutOverride(QEvent& event, QAbstractItemView& view, ConnectionModuleViewDelegate* delegate, int& takenKey);
// Whether the press is the one whose key the view took in its override (takenKey is cleared).
bool pressTakenInOverride(const QKeyEvent& press, int& takenKey);
// Wrap-around selection of the next or previous row the user may select.
void selectNextRowInTable(QAbstractItemView& view, ConnectionModuleViewDelegate* delegate);
void selectPreviousRowInTable(QAbstractItemView& view, ConnectionModuleViewDelegate* delegate);
bool userCanSelectRow(int row, QAbstractItemView& view, ConnectionModuleViewDelegate* delegate);
int lastSelectableRowInTable(QAbstractItemView& view, ConnectionModuleViewDelegate* delegate);

// Rows: a table's model rows, an outline's shown rows from the top.
QList<QModelIndex> outlineRows(const QTreeView& outline);
int numberOfRows(const QAbstractItemView& view);
QModelIndex indexOfRow(const QAbstractItemView& view, int row);
// The selected row; -1 without one.
int selectedRow(const QAbstractItemView& view);
// Selects the row alone (the whole row of a table) and makes it current.
void selectRow(QAbstractItemView& view, const QModelIndex& index);

} // namespace ConnectionModuleTableSupport

class ConnectionModuleTable : public NorvExtendedTableView {
public:
    explicit ConnectionModuleTable(QWidget* parent = nullptr);
    void setViewDelegate(ConnectionModuleViewDelegate* delegate) { m_viewDelegate = delegate; }
    // The column under the pointer when the last drag began (-1 before any press).
    int dragStartColumn() const { return m_pressColumn; }
    // The Delete menu command in the table disconnects (as the Delete key does).
    bool validateWidgetAction(QAction* item) override;
    void performWidgetAction(const QString& action) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    ConnectionModuleViewDelegate* m_viewDelegate = nullptr;
    int m_keyTakenInOverride = 0;
    int m_pressColumn = -1;
    QPoint m_pressPoint;
};

class HierarchyOutlineView : public QTreeView {
public:
    explicit HierarchyOutlineView(QWidget* parent = nullptr);
    void setViewDelegate(ConnectionModuleViewDelegate* delegate) { m_viewDelegate = delegate; }
    // Runs on a double click on a row (the tab connects).
    void setDoubleAction(std::function<void()> action) { m_doubleAction = std::move(action); }
    // The selected row's index; invalid without one.
    QModelIndex selectedItem() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ConnectionModuleViewDelegate* m_viewDelegate = nullptr;
    int m_keyTakenInOverride = 0;
    std::function<void()> m_doubleAction;
};

class ConnectionModuleSplitView : public QSplitter {
public:
    explicit ConnectionModuleSplitView(QWidget* parent = nullptr);
    // Side by side (a vertical divider) or stacked.
    bool isVertical() const { return orientation() == Qt::Horizontal; }
    void setVertical(bool vertical);
    // Told after the orientation changed.
    void setOrientationObserver(std::function<void()> observer) { m_orientationObserver = std::move(observer); }

protected:
    QSplitterHandle* createHandle() override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_orientationObserver;
};

// What the array data source asks of its delegate (the module).
class ArrayTableDataSourceDelegate {
public:
    virtual ~ArrayTableDataSourceDelegate() = default;
    virtual QVariant valueForObject(const QString& object, int row, const QString& column, int role) = 0;
    // The drag's data of the rows; none: no drag.
    virtual QMimeData* writeRows(const QList<int>& rows) { return nullptr; }
    // The operation a drop onto the row would do (Qt::IgnoreAction: refused).
    virtual Qt::DropAction validateDrop(const QMimeData& data, int row) { return Qt::IgnoreAction; }
    virtual bool acceptDrop(const QMimeData& data, int row) { return false; }
};

// The table's rows are the array's objects (strings) that pass the filter.
class DragAndDropEnabledArrayTableDataSource : public QAbstractTableModel {
public:
    DragAndDropEnabledArrayTableDataSource(QStringList columnIdentifiers, QStringList columnTitles);
    void setDelegate(ArrayTableDataSourceDelegate* delegate) { m_delegate = delegate; }
    void setFilter(std::function<bool(const QString&)> filter) { m_filter = std::move(filter); }
    void setContent(const QStringList& objects) { m_content = objects; }
    const QStringList& content() const { return m_content; }
    // Applies the filter to the content again and resets the views.
    void rearrangeObjects();
    const QStringList& arrangedObjects() const { return m_arranged; }
    void setMimeTypes(const QStringList& types) { m_mimeTypes = types; }
    QString columnIdentifier(int column) const { return m_columns.value(column); }
    int columnWithIdentifier(const QString& identifier) const { return int(m_columns.indexOf(identifier)); }
    // Asks the views to draw every row again.
    void redisplay();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override { return Qt::LinkAction | Qt::CopyAction; }
    QStringList mimeTypes() const override { return m_mimeTypes; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    // The row a drop aims at: the row dropped on, else the row before which it would go.
    static int dropRow(int row, const QModelIndex& parent) { return parent.isValid() ? parent.row() : row; }

    QStringList m_columns, m_titles, m_content, m_arranged, m_mimeTypes;
    std::function<bool(const QString&)> m_filter;
    ArrayTableDataSourceDelegate* m_delegate = nullptr;
};

// Text with a theme image in front: the image is asked for each cell before it is drawn
// (index 0: none, the text starts at the cell's left edge; else 18 further right).
class IconAndTextCell : public QStyledItemDelegate {
public:
    using IconForItem = std::function<std::pair<uint32_t, int>(const QModelIndex&)>;
    explicit IconAndTextCell(IconForItem iconForItem, QObject* parent = nullptr);
    static QPixmap iconImage(uint32_t atom, int index);
    // Where the text goes inside the cell's rectangle.
    static QRect drawingRectForBounds(const QRect& bounds, bool hasImage);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    IconForItem m_iconForItem;
};
