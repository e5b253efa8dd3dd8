#include "ConnectionModule/ConnectionModuleViews.h"

#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Utilities/KestraneTheme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>

namespace ConnectionModuleTableSupport {

char16_t characterOfKeyEvent(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
        return kReturnCharacter;
    case Qt::Key_Enter:
        return kEnterCharacter;
    case Qt::Key_Backspace:
        return kDeleteCharacter;
    case Qt::Key_Delete:
        return kForwardDeleteCharacter;
    case Qt::Key_Up:
        return kUpArrowCharacter;
    case Qt::Key_Down:
        return kDownArrowCharacter;
    default:
        break;
    }
    const QString text = event.text();
    return text.isEmpty() ? char16_t(0) : text.at(0).unicode();
}

bool keyDown(QKeyEvent& event, QAbstractItemView& view, ConnectionModuleViewDelegate* delegate)
{
    if (characterOfKeyEvent(event) == kReturnCharacter && delegate) {
        if (QAbstractButton* button = delegate->defaultButton(); button && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return delegate && delegate->performKeyEquivalentInTable(event, view);
}

bool performKeyEquivalent(QKeyEvent& event, QAbstractItemView& view, ConnectionModuleViewDelegate* delegate)
{
    return view.hasFocus() && delegate && delegate->performKeyEquivalentInTable(event, view);
}

bool shortcutOverride(QEvent& event, QAbstractItemView& view, ConnectionModuleViewDelegate* delegate, int& takenKey)
{
    if (event.type() != QEvent::ShortcutOverride)
        return false;
    takenKey = 0;
    const auto& key = static_cast<const QKeyEvent&>(event);
    // The key command acts on the press itself, as it would in keyDown.
    QKeyEvent press(QEvent::KeyPress, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                    key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count());
    if (!performKeyEquivalent(press, view, delegate))
        return false;
    takenKey = key.keyCombination().toCombined();
    event.accept();
    return true;
}

bool pressTakenInOverride(const QKeyEvent& press, int& takenKey)
{
    const bool taken = takenKey != 0 && press.keyCombination().toCombined() == takenKey;
    takenKey = 0;
    return taken;
}

QList<QModelIndex> outlineRows(const QTreeView& outline)
{
    QList<QModelIndex> rows;
    const QAbstractItemModel* model = outline.model();
    if (!model || model->rowCount() == 0)
        return rows;
    for (QModelIndex row = model->index(0, 0); row.isValid(); row = outline.indexBelow(row))
        rows << row;
    return rows;
}

int numberOfRows(const QAbstractItemView& view)
{
    if (const auto* outline = qobject_cast<const QTreeView*>(&view))
        return int(outlineRows(*outline).size());
    return view.model() ? view.model()->rowCount() : 0;
}

QModelIndex indexOfRow(const QAbstractItemView& view, int row)
{
    if (row < 0)
        return {};
    if (const auto* outline = qobject_cast<const QTreeView*>(&view))
        return outlineRows(*outline).value(row);
    return view.model() ? view.model()->index(row, 0) : QModelIndex();
}

int selectedRow(const QAbstractItemView& view)
{
    const QItemSelectionModel* selection = view.selectionModel();
    if (!selection || !selection->hasSelection())
        return -1;
    QModelIndex selected = selection->currentIndex();
    if (!selected.isValid() || !selection->isSelected(selected)) {
        const QModelIndexList all = selection->selectedIndexes();
        if (all.isEmpty())
            return -1;
        selected = all.first();
    }
    if (const auto* outline = qobject_cast<const QTreeView*>(&view))
        return int(outlineRows(*outline).indexOf(selected.siblingAtColumn(0)));
    return selected.row();
}

void selectRow(QAbstractItemView& view, const QModelIndex& index)
{
    if (!view.selectionModel() || !index.isValid())
        return;
    const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    view.selectionModel()->setCurrentIndex(index.siblingAtColumn(0), flags);
    view.scrollTo(index);
}

bool userCanSelectRow(int row, QAbstractItemView& view, ConnectionModuleViewDelegate* delegate)
{
    if (qobject_cast<QTreeView*>(&view))
        return delegate ? delegate->shouldSelectOutlineItem(indexOfRow(view, row)) : true;
    return true;
}

int lastSelectableRowInTable(QAbstractItemView& view, ConnectionModuleViewDelegate* delegate)
{
    for (int row = numberOfRows(view) - 1; row >= 0; --row)
        if (userCanSelectRow(row, view, delegate))
            return row;
    return -1;
}

void selectNextRowInTable(QAbstractItemView& view, ConnectionModuleViewDelegate* delegate)
{
    const int count = numberOfRows(view);
    if (count == 0)
        return;
    const int selected = selectedRow(view);
    if (selected < 0) {
        selectRow(view, indexOfRow(view, 0));
        return;
    }
    if (selected == count - 1 && userCanSelectRow(0, view, delegate)) {
        selectRow(view, indexOfRow(view, 0));
        return;
    }
    for (int row = selected + 1; row < count; ++row)
        if (userCanSelectRow(row, view, delegate))
            return selectRow(view, indexOfRow(view, row));
    for (int row = 0; row < selected; ++row)
        if (userCanSelectRow(row, view, delegate))
            return selectRow(view, indexOfRow(view, row));
}

void selectPreviousRowInTable(QAbstractItemView& view, ConnectionModuleViewDelegate* delegate)
{
    if (numberOfRows(view) == 0)
        return;
    const int selected = selectedRow(view);
    if (selected > 0)
        for (int row = selected - 1; row >= 0; --row)
            if (userCanSelectRow(row, view, delegate))
                return selectRow(view, indexOfRow(view, row));
    if (const int last = lastSelectableRowInTable(view, delegate); last >= 0)
        selectRow(view, indexOfRow(view, last));
}

} // namespace ConnectionModuleTableSupport

// ---- ConnectionModuleTable ----

ConnectionModuleTable::ConnectionModuleTable(QWidget* parent) : NorvExtendedTableView(parent) {}

bool ConnectionModuleTable::event(QEvent* event)
{
    if (ConnectionModuleTableSupport::shortcutOverride(*event, *this, m_viewDelegate, m_keyTakenInOverride))
        return true;
    return NorvExtendedTableView::event(event);
}

void ConnectionModuleTable::keyPressEvent(QKeyEvent* event)
{
    if (ConnectionModuleTableSupport::pressTakenInOverride(*event, m_keyTakenInOverride) ||
        ConnectionModuleTableSupport::keyDown(*event, *this, m_viewDelegate))
        return;
    NorvExtendedTableView::keyPressEvent(event);
}

bool ConnectionModuleTable::validateWidgetAction(QAction* item)
{
    // The menu's items carry their command as their action name (their object name is none of it).
    if (item && NorvActionName(item) == QStringLiteral("delete:"))
        return m_viewDelegate && selectionModel() && selectionModel()->hasSelection();
    return NorvExtendedTableView::validateWidgetAction(item);
}

void ConnectionModuleTable::performWidgetAction(const QString& action)
{
    if (action == QStringLiteral("delete:")) {
        QKeyEvent deleteKey(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        if (m_viewDelegate)
            m_viewDelegate->performKeyEquivalentInTable(deleteKey, *this);
        return;
    }
    NorvExtendedTableView::performWidgetAction(action);
}

void ConnectionModuleTable::mousePressEvent(QMouseEvent* event)
{
    m_pressPoint = event->position().toPoint();
    m_pressColumn = columnAt(m_pressPoint.x());
    NorvExtendedTableView::mousePressEvent(event);
}

void ConnectionModuleTable::startDrag(Qt::DropActions)
{
    QList<int> rows;
    QModelIndexList indexes;
    for (const QModelIndex& index : selectionModel() ? selectionModel()->selectedRows() : QModelIndexList()) {
        rows << index.row();
        indexes << index;
    }
    QMimeData* data = model() ? model()->mimeData(indexes) : nullptr;
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (m_viewDelegate) {
        const auto [image, hotSpot] = m_viewDelegate->dragImageForRows(rows, m_pressPoint);
        if (!image.isNull()) {
            drag->setPixmap(image);
            drag->setHotSpot(hotSpot);
        }
    }
    drag->exec(Qt::LinkAction | Qt::CopyAction, Qt::LinkAction);
}

// ---- HierarchyOutlineView ----

HierarchyOutlineView::HierarchyOutlineView(QWidget* parent) : QTreeView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
}

QModelIndex HierarchyOutlineView::selectedItem() const
{
    const int row = ConnectionModuleTableSupport::selectedRow(*this);
    return ConnectionModuleTableSupport::indexOfRow(*this, row);
}

bool HierarchyOutlineView::event(QEvent* event)
{
    if (ConnectionModuleTableSupport::shortcutOverride(*event, *this, m_viewDelegate, m_keyTakenInOverride))
        return true;
    return QTreeView::event(event);
}

void HierarchyOutlineView::keyPressEvent(QKeyEvent* event)
{
    if (ConnectionModuleTableSupport::pressTakenInOverride(*event, m_keyTakenInOverride) ||
        ConnectionModuleTableSupport::keyDown(*event, *this, m_viewDelegate))
        return;
    QTreeView::keyPressEvent(event);
}

void HierarchyOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click selected the row (when it may be selected); the second runs the action.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() && m_doubleAction) {
        m_doubleAction();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

// ---- ConnectionModuleSplitView ----

namespace {

// The divider: a Control-click turns the split view.
class ConnectionModuleSplitHandle : public QSplitterHandle {
public:
    ConnectionModuleSplitHandle(Qt::Orientation orientation, ConnectionModuleSplitView* parent)
        : QSplitterHandle(orientation, parent), m_split(parent)
    {
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
            m_split->setVertical(!m_split->isVertical());
            return;
        }
        QSplitterHandle::mousePressEvent(event);
    }

private:
    ConnectionModuleSplitView* m_split;
};

} // namespace

ConnectionModuleSplitView::ConnectionModuleSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    // The divider stays inside: neither half can be pushed out of sight.
    setChildrenCollapsible(false);
}

void ConnectionModuleSplitView::setVertical(bool vertical)
{
    const Qt::Orientation wanted = vertical ? Qt::Horizontal : Qt::Vertical;
    if (orientation() == wanted)
        return;
    setOrientation(wanted);
    update();
    if (m_orientationObserver)
        m_orientationObserver();
}

QSplitterHandle* ConnectionModuleSplitView::createHandle()
{
    return new ConnectionModuleSplitHandle(orientation(), this);
}

void ConnectionModuleSplitView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    QSplitter::paintEvent(event);
}

// ---- DragAndDropEnabledArrayTableDataSource ----

DragAndDropEnabledArrayTableDataSource::DragAndDropEnabledArrayTableDataSource(QStringList columnIdentifiers,
                                                                               QStringList columnTitles)
    : m_columns(std::move(columnIdentifiers)), m_titles(std::move(columnTitles))
{
}

void DragAndDropEnabledArrayTableDataSource::rearrangeObjects()
{
    beginResetModel();
    m_arranged.clear();
    for (const QString& object : m_content)
        if (!m_filter || m_filter(object))
            m_arranged << object;
    endResetModel();
}

void DragAndDropEnabledArrayTableDataSource::redisplay()
{
    if (!m_arranged.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_arranged.size()) - 1, columnCount() - 1));
}

int DragAndDropEnabledArrayTableDataSource::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_arranged.size());
}

int DragAndDropEnabledArrayTableDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DragAndDropEnabledArrayTableDataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_delegate || index.row() >= m_arranged.size())
        return {};
    return m_delegate->valueForObject(m_arranged.at(index.row()), index.row(), m_columns.value(index.column()), role);
}

QVariant DragAndDropEnabledArrayTableDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_titles.value(section);
    if (role == Qt::UserRole) // the identifier, which the saved column layout names
        return m_columns.value(section);
    return {};
}

Qt::ItemFlags DragAndDropEnabledArrayTableDataSource::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

Qt::DropActions DragAndDropEnabledArrayTableDataSource::supportedDropActions() const
{
    return Qt::LinkAction | Qt::CopyAction | Qt::MoveAction;
}

QMimeData* DragAndDropEnabledArrayTableDataSource::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    return m_delegate ? m_delegate->writeRows(rows) : nullptr;
}

bool DragAndDropEnabledArrayTableDataSource::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                                             const QModelIndex& parent) const
{
    return data && m_delegate && m_delegate->validateDrop(*data, dropRow(row, parent)) != Qt::IgnoreAction;
}

bool DragAndDropEnabledArrayTableDataSource::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                                          int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    return m_delegate->acceptDrop(*data, dropRow(row, parent));
}

// ---- IconAndTextCell ----

namespace {
constexpr int kIconAndTextCellImageSize = 16;
constexpr int kIconAndTextCellTextShift = 18;
} // namespace

IconAndTextCell::IconAndTextCell(IconForItem iconForItem, QObject* parent)
    : QStyledItemDelegate(parent), m_iconForItem(std::move(iconForItem))
{
}

QPixmap IconAndTextCell::iconImage(uint32_t atom, int index)
{
    return index == 0 ? QPixmap() : KestraneTheme::image(atom, index);
}

QRect IconAndTextCell::drawingRectForBounds(const QRect& bounds, bool hasImage)
{
    return hasImage ? bounds.adjusted(kIconAndTextCellTextShift, 0, 0, 0) : bounds;
}

void IconAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto [atom, imageIndex] = m_iconForItem ? m_iconForItem(index) : std::pair<uint32_t, int>{0, 0};
    const QPixmap image = iconImage(atom, imageIndex);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // background and selection
    const QRect textRect = drawingRectForBounds(option.rect, !image.isNull()).adjusted(2, 0, -2, 0);
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    if (!image.isNull()) {
        const QRect imageRect(option.rect.x() + 2,
                              option.rect.y() + (option.rect.height() - kIconAndTextCellImageSize) / 2 - 1,
                              kIconAndTextCellImageSize, kIconAndTextCellImageSize);
        painter->drawPixmap(imageRect, image);
    }
    painter->restore();
}

QSize IconAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), kIconAndTextCellImageSize + 2));
    size.setWidth(size.width() + kIconAndTextCellTextShift);
    return size;
}
