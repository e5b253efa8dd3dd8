#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"

#include "NorvSupport/NorvInterface/NorvTypeToSelect.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/NotificationCenter.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <utility>
#include <vector>

NorvExtendedOutlineView::NorvExtendedOutlineView(QWidget* parent)
    : Glaze::OutlineView(parent), m_typeToSelect(std::make_unique<NorvTypeToSelect>())
{
    m_rowDelegate = new NorvRowHeightDelegate(this);
    setItemDelegate(m_rowDelegate);
    // Editing begins by a slow click or by the owner, never by a double click.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_slowClick.setSingleShot(true);
    m_slowClick.setInterval(kSlowClickMilliseconds);
    connect(&m_slowClick, &QTimer::timeout, this, [this] { beginSlowClickRename(); });
    connect(this, &QTreeView::expanded, this, [this] { buildTooltips(); });
    connect(this, &QTreeView::collapsed, this, [this] { buildTooltips(); });
}

NorvExtendedOutlineView::~NorvExtendedOutlineView() = default;

// ---- Collaborators ----

void NorvExtendedOutlineView::setDataSource(NorvOutlineViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    examineDataSource();
    buildTooltips();
}

void NorvExtendedOutlineView::examineDataSource()
{
    m_dataSourceCanHandleReturnKey = dynamic_cast<NorvOutlineReturnKeyHandler*>(m_dataSource) != nullptr;
    m_dataSourceCanDelete = dynamic_cast<NorvOutlineItemDeleter*>(m_dataSource) != nullptr;
    m_dataSourceCanCopy = dynamic_cast<NorvOutlinePasteboardWriter*>(m_dataSource) != nullptr;
    m_dataSourceCanPaste = dynamic_cast<NorvOutlinePasteboardReader*>(m_dataSource) != nullptr;
    m_dataSourceCanCut = m_dataSourceCanCopy && m_dataSourceCanDelete;
}

void NorvExtendedOutlineView::setModel(QAbstractItemModel* newModel)
{
    disconnect(m_modelAboutToBeReset);
    disconnect(m_modelReset);
    disconnect(m_rowsInserted);
    disconnect(m_rowsRemoved);
    Glaze::OutlineView::setModel(newModel);
    if (!newModel)
        return;
    // A model that rebuilds itself keeps the selection and the edit as a reload does.
    m_modelAboutToBeReset = connect(newModel, &QAbstractItemModel::modelAboutToBeReset, this,
                                    [this] { rememberForReload(); });
    m_modelReset = connect(newModel, &QAbstractItemModel::modelReset, this, [this] {
        restoreAfterReload();
        buildTooltips();
    });
    m_rowsInserted = connect(newModel, &QAbstractItemModel::rowsInserted, this, [this] { tooltipsNeedBuilding(); });
    m_rowsRemoved = connect(newModel, &QAbstractItemModel::rowsRemoved, this, [this] { tooltipsNeedBuilding(); });
}

void NorvExtendedOutlineView::tooltipsNeedBuilding()
{
    if (m_tooltipsPending)
        return;
    m_tooltipsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tooltipsPending = false;
            buildTooltips();
        },
        Qt::QueuedConnection);
}

// ---- Items ----

QModelIndexList NorvExtendedOutlineView::rowItems() const
{
    QModelIndexList rows;
    if (!model())
        return rows;
    for (QModelIndex i = model()->index(0, 0, rootIndex()); i.isValid(); i = indexBelow(i))
        rows.append(i);
    return rows;
}

int NorvExtendedOutlineView::rowForItem(const QModelIndex& item) const
{
    return int(rowItems().indexOf(item.siblingAtColumn(0)));
}

QModelIndex NorvExtendedOutlineView::itemAtRow(int row) const
{
    return rowItems().value(row);
}

QModelIndex NorvExtendedOutlineView::selectedItem() const
{
    if (!selectionModel())
        return QModelIndex();
    const QModelIndex current = currentIndex().siblingAtColumn(0);
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), current.parent()))
        return current;
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    return rows.isEmpty() ? QModelIndex() : rows.last();
}

QModelIndexList NorvExtendedOutlineView::selectedItems() const
{
    QModelIndexList out;
    if (!selectionModel())
        return out;
    const QModelIndex last = selectedItem();
    // The selected rows in sight (under the root, every parent expanded), in the order the view shows
    // them: by their rows from the root down. Only the selection's rows are asked, not every row shown,
    // so the cost is the selection's, not the outline's.
    std::vector<std::pair<std::vector<int>, QModelIndex>> shown;
    for (const QModelIndex& row : selectionModel()->selectedRows(0)) {
        if (row == last)
            continue;
        std::vector<int> path;
        QModelIndex i = row;
        for (; i.isValid() && i != rootIndex(); i = i.parent()) {
            if (isRowHidden(i.row(), i.parent()) || (i != row && !isExpanded(i)))
                break;
            path.push_back(i.row());
        }
        if (i != rootIndex())
            continue;
        std::reverse(path.begin(), path.end());
        shown.emplace_back(std::move(path), row);
    }
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.reserve(qsizetype(shown.size()) + 1);
    for (const auto& [path, row] : shown)
        out.append(row);
    if (last.isValid())
        out.append(last);
    return out;
}

QModelIndex NorvExtendedOutlineView::parentItemOfItem(const QModelIndex& item, int* childIndex) const
{
    NorvAssert(item.isValid());
    if (!item.isValid() || !item.parent().isValid() || item.parent() == rootIndex())
        return QModelIndex();
    if (childIndex)
        *childIndex = item.row();
    return item.parent();
}

// ---- Commands ----

void NorvExtendedOutlineView::createNewItem()
{
    if (auto* handler = dynamic_cast<NorvOutlineReturnKeyHandler*>(m_dataSource))
        handler->outlineViewHandleReturnKey(this, nullptr, false);
    else
        Glaze::beep();
}

void NorvExtendedOutlineView::deleteItems()
{
    if (auto* deleter = dynamic_cast<NorvOutlineItemDeleter*>(m_dataSource))
        deleter->outlineViewDeleteItems(this, selectedItems());
    else
        Glaze::beep();
}

void NorvExtendedOutlineView::copy()
{
    auto* writer = dynamic_cast<NorvOutlinePasteboardWriter*>(m_dataSource);
    if (!writer || !writer->outlineViewPlaceItemsOntoPasteboard(this, selectedItems(), QGuiApplication::clipboard()))
        Glaze::beep();
}

void NorvExtendedOutlineView::paste()
{
    auto* reader = dynamic_cast<NorvOutlinePasteboardReader*>(m_dataSource);
    if (!reader || !reader->outlineViewCreateItemsFromPasteboard(this, QGuiApplication::clipboard()))
        Glaze::beep();
}

void NorvExtendedOutlineView::cut()
{
    auto* writer = dynamic_cast<NorvOutlinePasteboardWriter*>(m_dataSource);
    auto* deleter = dynamic_cast<NorvOutlineItemDeleter*>(m_dataSource);
    if (writer && deleter && writer->outlineViewPlaceItemsOntoPasteboard(this, selectedItems(), QGuiApplication::clipboard()))
        deleter->outlineViewDeleteItems(this, selectedItems());
    else
        Glaze::beep();
}

bool NorvExtendedOutlineView::validateMenuItem(QAction* item) const
{
    return NorvValidateEditMenuItem(item, dynamic_cast<NorvLocalUserInterfaceValidator*>(m_dataSource),
                                    {m_dataSourceCanDelete, m_dataSourceCanCut, m_dataSourceCanCopy, m_dataSourceCanPaste},
                                    selectionModel() && selectionModel()->hasSelection());
}

// ---- Keys ----

void NorvExtendedOutlineView::keyPressEvent(QKeyEvent* event)
{
    if (state() != QAbstractItemView::EditingState) {
        if (event->matches(QKeySequence::Copy))
            return copy();
        if (event->matches(QKeySequence::Cut))
            return cut();
        if (event->matches(QKeySequence::Paste))
            return paste();
    }
    switch (NorvEditingKeyOfEvent(event)) {
    case NorvEditingKey::Return:
    case NorvEditingKey::Enter:
        if (auto* handler = dynamic_cast<NorvOutlineReturnKeyHandler*>(m_dataSource)) {
            handler->outlineViewHandleReturnKey(this, event, NorvEditingKeyOfEvent(event) == NorvEditingKey::Enter);
            return;
        }
        break;
    case NorvEditingKey::Deletion:
        if (m_allowKeyboardDeletion && selectionModel() && selectionModel()->hasSelection() &&
            event->text().size() <= 1) {
            deleteItems();
            return;
        }
        break;
    case NorvEditingKey::PageUp:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case NorvEditingKey::PageDown:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case NorvEditingKey::None:
        break;
    }
    Glaze::OutlineView::keyPressEvent(event);
}

// ---- Clicks and slow-click renaming ----

bool NorvExtendedOutlineView::inTextZone(const QModelIndex& index, QPoint point) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.index = index;
    option.text = index.data(Qt::DisplayRole).toString();
    option.features |= QStyleOptionViewItem::HasDisplay;
    if (!index.data(Qt::DecorationRole).isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = iconSize().isValid() ? iconSize() : option.decorationSize;
    const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    return point.x() >= text.left() && point.x() <= option.rect.right() && text.isValid();
}

void NorvExtendedOutlineView::mousePressEvent(QMouseEvent* event)
{
    m_slowClick.stop();
    m_slowClickArmed = false;
    m_pressPoint = event->position().toPoint();
    m_leftButtonPressed = event->button() == Qt::LeftButton;
    m_responderBeforeDrag = nullptr;
    const QModelIndex index = indexAt(m_pressPoint);
    m_pressIdentity = identityOf(index);
    // Only the user's own earlier left click on the row makes this one a second click: a row the
    // program selected (an import, a new item) or one the right button chose is not renamed by its
    // first left click. The row is known by its identity where the model gives one (a reload between
    // the clicks keeps it), else by its index.
    const bool left = event->button() == Qt::LeftButton;
    const QModelIndex row = index.siblingAtColumn(0);
    const bool secondClick = left && row.isValid() &&
                             (m_pressIdentity.isValid() ? m_pressIdentity == m_lastLeftPressIdentity
                                                        : QPersistentModelIndex(row) == m_lastLeftPressRow);
    m_lastLeftPressIdentity = left ? m_pressIdentity : QVariant();
    m_lastLeftPressRow = left ? QPersistentModelIndex(row) : QPersistentModelIndex();
    if (secondClick && index.isValid() && index.column() == treePosition() &&
        index.siblingAtColumn(0) == selectedItem() &&
        window()->isActiveWindow() && hasFocus() && (index.flags() & Qt::ItemIsEditable) &&
        inTextZone(index, m_pressPoint)) {
        // Renaming is a click (press and quick release) on the selected name, after a pause that no
        // second click follows. A press held down (the start of a drag) never renames.
        Glaze::OutlineView::mousePressEvent(event);
        m_slowClickIndex = index;
        m_slowClickArmed = true;
        m_pressTime.start();
        return;
    }
    Glaze::OutlineView::mousePressEvent(event);
}

void NorvExtendedOutlineView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_leftButtonPressed = false;
    Glaze::OutlineView::mouseReleaseEvent(event);
    if (m_slowClickArmed && event->button() == Qt::LeftButton && m_pressTime.elapsed() < kRenameHoldLimitMilliseconds)
        m_slowClick.start();
    m_slowClickArmed = false;
}

void NorvExtendedOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!model() || model()->rowCount(rootIndex()) == 0) {
        m_slowClick.stop();
        m_slowClickArmed = false;
        emit doubleClicked(QModelIndex());
        return;
    }
    const QPersistentModelIndex index = indexAt(event->position().toPoint());
    const QVariant firstPress = m_pressIdentity;
    bool answered = false;
    const QMetaObject::Connection watch =
        connect(this, &QAbstractItemView::doubleClicked, this, [&answered] { answered = true; });
    Glaze::OutlineView::mouseDoubleClickEvent(event);
    disconnect(watch);
    // The base answers only when the model kept the index of the first press. A reload between
    // the two clicks (what the first click's selection set off, a parse that ended) replaced it:
    // the second click on the same item is still a double click.
    if (!answered && event->button() == Qt::LeftButton && index.isValid() && firstPress.isValid() &&
        identityOf(index) == firstPress)
        emit doubleClicked(index);
    // The base may treat the second click as a press; it never begins a rename.
    m_slowClick.stop();
    m_slowClickArmed = false;
}

void NorvExtendedOutlineView::mouseMoveEvent(QMouseEvent* event)
{
    const bool leftDown = (event->buttons() & Qt::LeftButton) != 0;
    const int travelled = (event->position().toPoint() - m_pressPoint).manhattanLength();
    if (m_slowClickArmed && leftDown && travelled >= QApplication::startDragDistance()) {
        m_slowClickArmed = false;
        m_responderBeforeDrag = window()->focusWidget();
    }
    // The item view starts a drag on the second move after the press: the first only readies it. When
    // the press selected the row and what the selection shows kept the program busy meanwhile, the
    // window system hands over the moves made by then as one, often followed by the release: the
    // gesture would only have selected the row. A move already past the drag distance from a press
    // on a selected row starts the drag at once.
    if (leftDown && m_leftButtonPressed && travelled > QApplication::startDragDistance() &&
        state() == QAbstractItemView::NoState && dragEnabled() && selectionModel()) {
        const QModelIndex pressed = indexAt(m_pressPoint);
        if (pressed.isValid() && (pressed.flags() & Qt::ItemIsDragEnabled) &&
            selectionModel()->isSelected(pressed))
            setState(QAbstractItemView::DraggingState);
    }
    Glaze::OutlineView::mouseMoveEvent(event);
}

void NorvExtendedOutlineView::beginSlowClickRename()
{
    const QModelIndex index = m_slowClickIndex;
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    edit(index);
}

// ---- End of editing ----

void NorvExtendedOutlineView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        // Escape: abandons the edit only where allowed; otherwise editing goes on.
        if (!m_allowEditCancellation)
            return;
        Glaze::OutlineView::closeEditor(editor, hint);
        setFocus();
        return;
    }
    if (m_endAllEditingWhenCellEnds) {
        Glaze::OutlineView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        setFocus();
        return;
    }
    Glaze::OutlineView::closeEditor(editor, hint);
}

void NorvExtendedOutlineView::focusOutEvent(QFocusEvent* event)
{
    Glaze::OutlineView::focusOutEvent(event);
    // A click that brings the keyboard back (to the view, or to its window from another) is a first
    // click: a window manager hands the window the keyboard before the press arrives, and the press
    // that meant to drag the selected row or to delete it with the next key renamed it.
    if (event->reason() != Qt::PopupFocusReason && state() != QAbstractItemView::EditingState) {
        m_slowClick.stop();
        m_slowClickArmed = false;
        m_lastLeftPressIdentity = QVariant();
        m_lastLeftPressRow = QPersistentModelIndex();
    }
    // Losing the focus to the view's own editor or to a menu is no resignation.
    if (m_clearSelWhenResigningKey && event->reason() != Qt::PopupFocusReason &&
        state() != QAbstractItemView::EditingState && selectionModel())
        clearSelection();
}

// ---- Context menu ----

QMenu* NorvExtendedOutlineView::menuForEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return m_menu;
    const QModelIndex item = index.siblingAtColumn(0);
    const int row = rowForItem(item);
    const int column = index.column();
    if (!m_delegate || m_delegate->outlineViewShouldSelectItem(this, item)) {
        ++m_selectionPostingSuspended;
        selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        --m_selectionPostingSuspended;
        m_selectionChangedWhileSuspended = false;
        postSelectionDidChange(true);
    }
    QMenu* menu = m_delegate ? m_delegate->outlineViewMenuForTableColumn(this, column, row) : nullptr;
    if (!menu)
        menu = m_menu;
    if (menu && m_delegate && !m_delegate->outlineViewWillReturnMenu(this, menu, column, row))
        menu = nullptr;
    if (m_delegate)
        menu = m_delegate->menuForEvent(event, menu);
    return menu;
}

void NorvExtendedOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = menuForEvent(event)) {
        NorvEnableEditCommandsOfMenu(menu, [this](QAction* action) { return validateMenuItem(action); });
        menu->popup(event->globalPos());
    }
}

// ---- Selection ----

void NorvExtendedOutlineView::postSelectionDidChange(bool forContextMenu)
{
    QVariantMap info;
    if (forContextMenu)
        info.insert(QStringLiteral("wasSelectedForContextMenu"), true);
    Platform::NotificationCenter::defaultCenter().postNotification(NorvOutlineViewSelectionDidChangeNotification,
                                                                   this, info);
}

void NorvExtendedOutlineView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    Glaze::OutlineView::selectionChanged(selected, deselected);
    if (m_selectionPostingSuspended)
        m_selectionChangedWhileSuspended = true;
    else
        postSelectionDidChange(false);
}

void NorvExtendedOutlineView::selectRows(const QList<int>& rowNumbers, bool extend, bool scrollToVisible)
{
    const QModelIndexList rows = rowItems();
    ++m_selectionPostingSuspended;
    QRect visible;
    bool first = true;
    for (int row : rowNumbers) {
        NorvAssert(row >= 0 && row < rows.size());
        if (row < 0 || row >= rows.size())
            continue;
        const auto flags = (first && !extend ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                           QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(rows[row], flags);
        visible = visible.united(visualRect(rows[row]));
        first = false;
    }
    if (first && !extend)
        clearSelection();
    --m_selectionPostingSuspended;
    if (std::exchange(m_selectionChangedWhileSuspended, false))
        postSelectionDidChange(false);
    if (scrollToVisible && !rowNumbers.isEmpty())
        scrollTo(rows.value(rowNumbers.first()));
}

void NorvExtendedOutlineView::selectRowsInRange(int location, int length, bool extend, bool scrollToVisible)
{
    if (length <= 0) {
        if (!extend)
            clearSelection();
        return;
    }
    const int count = numberOfRows();
    NorvAssert(location >= 0 && location + length <= count);
    QList<int> rows;
    for (int r = std::max(location, 0); r < std::min(location + length, count); ++r)
        rows.append(r);
    selectRows(rows, extend, scrollToVisible);
}

// ---- Deferred reload ----

void NorvExtendedOutlineView::setNeedsReloadData(bool needs)
{
    m_needsReloading = needs;
    if (!needs)
        m_needsReloadingItems.clear();
    else
        viewport()->update();
}

void NorvExtendedOutlineView::setNeedsReloadItem(const QModelIndex& item)
{
    if (!item.isValid())
        return;
    m_needsReloading = true;
    m_needsReloadingItems.append(QPersistentModelIndex(item));
    viewport()->update();
}

void NorvExtendedOutlineView::reloadDataIfNeeded()
{
    if (m_needsReloading)
        reloadData();
}

void NorvExtendedOutlineView::paintEvent(QPaintEvent* event)
{
    reloadDataIfNeeded();
    Glaze::OutlineView::paintEvent(event);
}

QVariant NorvExtendedOutlineView::identityOf(const QModelIndex& item) const
{
    return item.isValid() ? item.data(NorvItemIdentityRole) : QVariant();
}

QModelIndex NorvExtendedOutlineView::itemWithIdentity(const QVariant& identity,
                                                      const QPersistentModelIndex& fallback) const
{
    if (!identity.isValid())
        return fallback.isValid() && rowForItem(fallback) >= 0 ? QModelIndex(fallback) : QModelIndex();
    for (const QModelIndex& row : rowItems())
        if (row.data(NorvItemIdentityRole) == identity)
            return row;
    return QModelIndex();
}

void NorvExtendedOutlineView::rememberForReload()
{
    m_reloadSelection.clear();
    for (const QModelIndex& item : selectedItems())
        m_reloadSelection.append({identityOf(item), QPersistentModelIndex(item)});
    m_reloadEdited = {};
    m_reloadEditedColumn = -1;
    if (state() == QAbstractItemView::EditingState && currentIndex().isValid()) {
        const QModelIndex item = currentIndex().siblingAtColumn(0);
        m_reloadEdited = {identityOf(item), QPersistentModelIndex(item)};
        m_reloadEditedColumn = currentIndex().column();
    }
    m_reloadPending = true;
}

void NorvExtendedOutlineView::restoreAfterReload()
{
    if (!m_reloadPending)
        return;
    m_reloadPending = false;
    const bool multiple = selectionMode() == QAbstractItemView::ExtendedSelection ||
                          selectionMode() == QAbstractItemView::MultiSelection;
    ++m_selectionPostingSuspended;
    bool first = true;
    for (const Remembered& r : std::as_const(m_reloadSelection)) {
        const QModelIndex item = itemWithIdentity(r.identity, r.index);
        if (!item.isValid())
            continue;
        const auto flags = (first || !multiple ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                           QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(item, flags);
        first = false;
    }
    --m_selectionPostingSuspended;
    m_selectionChangedWhileSuspended = false;
    postSelectionDidChange(false);
    if (m_reloadEditedColumn >= 0 && state() != QAbstractItemView::EditingState) {
        const QModelIndex item = itemWithIdentity(m_reloadEdited.identity, m_reloadEdited.index);
        if (item.isValid()) {
            const QModelIndex cell = item.siblingAtColumn(m_reloadEditedColumn);
            selectionModel()->setCurrentIndex(cell, (multiple ? QItemSelectionModel::Select
                                                              : QItemSelectionModel::ClearAndSelect) |
                                                        QItemSelectionModel::Rows);
            edit(cell);
        }
    }
    m_reloadSelection.clear();
    m_reloadEditedColumn = -1;
}

void NorvExtendedOutlineView::reloadData()
{
    rememberForReload();
    ++m_selectionPostingSuspended;
    clearSelection();
    // Every row is asked for its data again.
    if (model() && model()->rowCount(rootIndex()) > 0)
        dataChanged(QModelIndex(), QModelIndex());
    scheduleDelayedItemsLayout();
    executeDelayedItemsLayout();
    m_needsReloading = false;
    m_needsReloadingItems.clear();
    --m_selectionPostingSuspended;
    restoreAfterReload();
    buildTooltips();
}

void NorvExtendedOutlineView::reloadItem(const QModelIndex& item, bool reloadChildren)
{
    if (!item.isValid() || item == QModelIndex(m_rootItem))
        return reloadData();
    update(item);
    if (reloadChildren && model())
        for (int r = 0; r < model()->rowCount(item); ++r)
            update(model()->index(r, 0, item));
}

// ---- Column layouts ----

QVariantList NorvExtendedOutlineView::configurationArray() const
{
    return NorvColumnConfigurationArray(header());
}

void NorvExtendedOutlineView::setConfigurationFromArray(const QVariantList& configuration)
{
    NorvSetColumnConfigurationFromArray(header(), configuration,
                                        {m_allowsColumnResizing, header()->sectionsMovable(), m_autoresizesAllColumns,
                                         viewport()->width()});
}

// ---- Tooltips ----

void NorvExtendedOutlineView::buildTooltips()
{
    m_tooltipAreas.clear();
    if (!m_delegate || !model())
        return;
    // Only the rows in sight have areas: from the top row shown down to the first one below the view
    // (a view of a thousand rows measures the few it shows, not every row).
    const QRect visible = viewport()->rect();
    QModelIndex row = indexAt(QPoint(0, 0));
    if (!row.isValid())
        row = model()->index(0, 0, rootIndex());
    for (; row.isValid(); row = indexBelow(row)) {
        QRect rect = visualRect(row.siblingAtColumn(0));
        rect.setLeft(0);
        rect.setRight(viewport()->width());
        if (rect.top() > visible.bottom())
            break;
        if (!rect.intersects(visible))
            continue;
        if (!m_delegate->outlineViewTooltipForItem(this, row.siblingAtColumn(0)).isNull())
            m_tooltipAreas.append(rect);
    }
}

QString NorvExtendedOutlineView::stringForToolTip(QPoint point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || !m_delegate)
        return QString();
    return m_delegate->outlineViewTooltipForItem(const_cast<NorvExtendedOutlineView*>(this), index.siblingAtColumn(0));
}

bool NorvExtendedOutlineView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_delegate) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = stringForToolTip(help->pos());
        if (tip.isNull())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(indexAt(help->pos())));
        return true;
    }
    return Glaze::OutlineView::viewportEvent(event);
}

// ---- Drag ----

void NorvExtendedOutlineView::setSavedDragItems(const QModelIndexList& items)
{
    m_savedDragItemsKept.clear();
    for (const QModelIndex& i : items)
        m_savedDragItemsKept.append(QPersistentModelIndex(i));
}

QModelIndexList NorvExtendedOutlineView::savedDragItems() const
{
    QModelIndexList out;
    for (const QPersistentModelIndex& i : m_savedDragItemsKept)
        out.append(i);
    return out;
}

QPixmap NorvExtendedOutlineView::dragImageForRows(const QModelIndexList& rows, QPoint mousePoint, QPoint* offset) const
{
    QRect bounds;
    for (const QModelIndex& r : rows)
        bounds = bounds.united(visualRect(r));
    if (bounds.isEmpty())
        return QPixmap();
    if (offset)
        *offset = mousePoint - bounds.topLeft();
    // The dragged cells drawn on a clear ground.
    QPixmap cells(bounds.size());
    cells.fill(Qt::transparent);
    {
        QPainter p(&cells);
        for (const QModelIndex& r : rows) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(r).translated(-bounds.topLeft());
            option.state &= ~QStyle::State_Selected;
            itemDelegateForIndex(r)->paint(&p, option, r);
        }
    }
    if (!m_dragOnlySelectedItems)
        return cells;
    // Each row's frame washed and outlined in the selection colour under the cells, so the drag
    // shows what is being dragged.
    QPixmap image(bounds.size());
    image.fill(Qt::transparent);
    QPainter p(&image);
    QColor fill = palette().color(QPalette::Highlight);
    QColor line = fill;
    fill.setAlphaF(1.0f / 3);
    line.setAlphaF(2.0f / 3);
    for (const QModelIndex& r : rows) {
        const QRect cell = visualRect(r).translated(-bounds.topLeft());
        p.fillRect(cell, fill);
        p.setPen(QPen(line, 1));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    p.drawPixmap(0, 0, cells);
    return image;
}

void NorvExtendedOutlineView::startDrag(Qt::DropActions supportedActions)
{
    // The drag takes the release: the press ends here.
    m_leftButtonPressed = false;
    const QModelIndex pressed = indexAt(m_pressPoint);
    if (m_dragOnlySelectedItems && pressed.isValid() &&
        !selectionModel()->isRowSelected(pressed.row(), pressed.parent()) &&
        !selectionModel()->isColumnSelected(pressed.column(), pressed.parent()))
        return;
    const QModelIndexList items = selectedItems();
    if (items.isEmpty() || !model())
        return;
    QMimeData* data = model()->mimeData(items);
    if (!data)
        return;
    if (m_delegate)
        supportedActions = m_delegate->outlineViewDraggingSourceOperationMask(this, true);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    QPoint offset;
    const QPixmap image = dragImageForRows(items, m_pressPoint, &offset);
    drag->setPixmap(image);
    drag->setHotSpot(offset);
    if (m_delegate)
        m_delegate->outlineViewDraggedImageBeganAt(this, image, m_pressPoint);
    const Qt::DropAction done = drag->exec(supportedActions, defaultDropAction());
    if (m_delegate)
        m_delegate->outlineViewDraggedImageEndedAt(this, image, mapFromGlobal(QCursor::pos()), done);
    if (m_responderBeforeDrag)
        m_responderBeforeDrag->setFocus();
}

void NorvExtendedOutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_delegate)
        m_delegate->outlineViewDraggingEntered(this, event);
    Glaze::OutlineView::dragEnterEvent(event);
}

void NorvExtendedOutlineView::dragLeaveEvent(QDragLeaveEvent* event)
{
    Glaze::OutlineView::dragLeaveEvent(event);
    if (m_delegate)
        m_delegate->outlineViewDraggingExited(this, event);
}

// ---- Looks ----

void NorvExtendedOutlineView::setFont(const QFont& font)
{
    Glaze::OutlineView::setFont(font);
    const int height = std::max(int(std::ceil(m_minRowHeight)), QFontInfo(font).pixelSize() + 3);
    m_rowDelegate->setMinimumHeight(height);
    scheduleDelayedItemsLayout();
}

void NorvExtendedOutlineView::setMinRowHeight(float height)
{
    m_minRowHeight = height;
    if (height > m_rowDelegate->minimumHeight()) {
        m_rowDelegate->setMinimumHeight(int(std::ceil(height)));
        scheduleDelayedItemsLayout();
    }
}

void NorvExtendedOutlineView::performWidgetAction(const QString& action)
{
    NorvPerformEditAction(action, {[this] { createNewItem(); }, [this] { deleteItems(); }, [this] { cut(); }, [this] { copy(); },
                                   [this] { paste(); }});
}
