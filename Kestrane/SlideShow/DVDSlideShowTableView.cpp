#include "SlideShow/DVDSlideShowTableView.h"

#include "DVDUI/DVDTimecodeFormatter.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "SlideShow/DVDSlide.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

bool slideTableMayHighlight(const QStyledItemDelegate* cell, const QWidget* view)
{
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (auto* table = dynamic_cast<const QAVSlideShowTableViewProtocol*>(w))
            return table->canHighlightCell(cell);
    return true;
}

} // namespace

// ---- Text cell ----

TextCellCenterClass::TextCellCenterClass(QObject* parent) : QStyledItemDelegate(parent) {}

TextCellCenterClass::~TextCellCenterClass() = default;

float TextCellCenterClass::calcVerticalOffsetForRowHeight(float rowHeight, float fontSize)
{
    return float(std::floor((double(rowHeight) - double(fontSize) + 1.0) * 0.5));
}

void TextCellCenterClass::setFormatter(std::unique_ptr<DVDTimecodeFormatter> formatter)
{
    m_formatter = std::move(formatter);
}

QFont TextCellCenterClass::cellFont(const QWidget* view) const
{
    QFont font = view ? view->font() : QApplication::font();
    font.setPointSizeF(m_fontSize);
    return font;
}

QString TextCellCenterClass::displayText(const QVariant& value, const QLocale& locale) const
{
    if (m_formatter)
        return DVDTimecodeFormatter::isNumberValue(value) ? m_formatter->stringForObjectValue(value) : QString();
    return QStyledItemDelegate::displayText(value, locale);
}

void TextCellCenterClass::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shown(option);
    initStyleOption(&shown, index);
    if (!slideTableMayHighlight(this, option.widget))
        shown.state &= ~QStyle::State_Selected;
    const QString text = shown.text;
    // The background and the highlight as any cell draws them; the text moved down by the offset.
    QStyleOptionViewItem background(shown);
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    if (text.isEmpty())
        return;
    const QFont font = cellFont(option.widget);
    const QFontMetricsF metrics(font);
    const float offset = calcVerticalOffsetForRowHeight(float(option.rect.height()), float(metrics.height()));
    QRectF frame = QRectF(option.rect).adjusted(2, 0, -2, 0);
    frame.setTop(frame.top() + offset);
    painter->save();
    painter->setFont(font);
    const bool selected = shown.state & QStyle::State_Selected;
    painter->setPen(shown.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QString shownText = m_truncatesTail ? metrics.elidedText(text, Qt::ElideRight, frame.width()) : text;
    painter->drawText(frame, int(Qt::AlignHCenter | Qt::AlignTop), shownText);
    painter->restore();
}

QWidget* TextCellCenterClass::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignCenter);
    editor->setFont(cellFont(parent));
    return editor;
}

void TextCellCenterClass::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return;
    const QVariant value = index.data(Qt::EditRole);
    line->setText(displayText(value, QLocale()));
    line->selectAll();
}

void TextCellCenterClass::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return;
    if (!m_formatter) {
        model->setData(index, line->text(), Qt::EditRole);
        return;
    }
    // Relative entries ("+10") start from the value shown.
    (void)m_formatter->stringForObjectValue(index.data(Qt::EditRole));
    QVariant value;
    QString error;
    if (m_formatter->getObjectValue(&value, line->text(), &error))
        model->setData(index, value, Qt::EditRole);
}

void TextCellCenterClass::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QFontMetrics metrics(cellFont(option.widget));
    const float offset = calcVerticalOffsetForRowHeight(float(option.rect.height()), float(metrics.height()));
    QRect frame = option.rect;
    frame.setTop(frame.top() + int(offset));
    frame.setHeight(metrics.height() + 2);
    editor->setGeometry(frame);
}

// ---- Check boxes in the table ----

SlideShowSwitchButton::SlideShowSwitchButton(QWidget* parent) : QCheckBox(parent)
{
    setText(QString());
    // The new state goes to the slide at once, through the adapter (one undo step).
    QObject::connect(this, &QAbstractButton::clicked, this, [this](bool on) {
        if (m_SlideItem)
            m_SlideItem->setPause(on);
    });
}

void SlideShowSwitchButton::setSlideItem(std::shared_ptr<DVDSlide> slide)
{
    m_SlideItem = std::move(slide);
    const QSignalBlocker quiet(this);
    setChecked(m_SlideItem && m_SlideItem->getPause());
}

SwitchButtonCell::SwitchButtonCell() : m_SwitchButton(new SlideShowSwitchButton)
{
    m_SwitchButton->setGeometry(0, 0, 100, 100);
    m_SwitchButton->setChecked(false);
}

SwitchButtonCell::~SwitchButtonCell()
{
    delete m_SwitchButton.data();
}

void SwitchButtonCell::_setControlView(QWidget* view)
{
    if (!m_SwitchButton)
        return;
    if (view) {
        if (m_SwitchButton->parentWidget() != view) {
            m_SwitchButton->setParent(view);
            m_SwitchButton->show();
        }
    } else if (m_SwitchButton->parentWidget()) {
        m_SwitchButton->hide();
        m_SwitchButton->setParent(nullptr);
    }
    m_controlView = view;
}

void SwitchButtonCell::drawInteriorWithFrame(const QRect& frame, QWidget* view)
{
    _setControlView(view);
    if (!m_SwitchButton)
        return;
    // The box centred in the cell.
    const QSize box = m_SwitchButton->sizeHint().boundedTo(frame.size());
    QRect placed(QPoint(), box);
    placed.moveCenter(frame.center());
    if (m_SwitchButton->geometry() != placed)
        m_SwitchButton->setGeometry(placed);
}

SlideShowSwitchButtonColumn::SlideShowSwitchButtonColumn(QObject* parent) : QStyledItemDelegate(parent)
{
    m_SwitchCells.reserve(10);
}

SlideShowSwitchButtonColumn::~SlideShowSwitchButtonColumn()
{
    removeAllCells();
}

SwitchButtonCell* SlideShowSwitchButtonColumn::dataCellForRow(int row) const
{
    if (row < 0 || size_t(row) >= m_SwitchCells.size())
        return nullptr;
    return m_SwitchCells[size_t(row)].get();
}

int SlideShowSwitchButtonColumn::addNewCell(std::shared_ptr<DVDSlide> slide)
{
    auto cell = std::make_unique<SwitchButtonCell>();
    cell->setSlideItem(std::move(slide));
    m_SwitchCells.push_back(std::move(cell));
    return int(m_SwitchCells.size()) - 1;
}

void SlideShowSwitchButtonColumn::removeCellAtIndex(int index)
{
    if (index < 0 || size_t(index) >= m_SwitchCells.size())
        return;
    m_SwitchCells[size_t(index)]->_setControlView(nullptr);
    m_SwitchCells.erase(m_SwitchCells.begin() + index);
}

void SlideShowSwitchButtonColumn::removeAllCells()
{
    for (auto it = m_SwitchCells.rbegin(); it != m_SwitchCells.rend(); ++it)
        (*it)->_setControlView(nullptr);
    m_SwitchCells.clear();
}

void SlideShowSwitchButtonColumn::recreateCells(QAbstractItemView* table, DVDSlideShowTableDelegate* delegate)
{
    removeAllCells();
    const int rows = table && table->model() ? table->model()->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        addNewCell(delegate ? delegate->slideItemAtRow(row) : nullptr);
    if (auto* slides = dynamic_cast<DVDSlideShowTableView*>(table))
        slides->layoutSwitchButtons();
}

void SlideShowSwitchButtonColumn::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem shown(option);
    initStyleOption(&shown, index);
    if (!slideTableMayHighlight(this, option.widget))
        shown.state &= ~QStyle::State_Selected;
    shown.text.clear();
    shown.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, option.widget);
    // The cell itself is the real check box, moved over the frame drawn.
    if (SwitchButtonCell* cell = dataCellForRow(index.row()))
        if (auto* table = qobject_cast<const QAbstractItemView*>(option.widget))
            cell->drawInteriorWithFrame(option.rect, table->viewport());
}

// ---- Table ----

DVDSlideShowTableView::DVDSlideShowTableView(QWidget* parent) : NorvExtendedTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    verticalHeader()->hide();
    setShowGrid(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
}

int DVDSlideShowTableView::proposedDropRow(const QPoint& at) const
{
    const int row = rowAt(at.y());
    if (row < 0)
        return at.y() < 0 ? 0 : -1;
    const QRect frame = visualRect(model()->index(row, 0));
    if (at.y() >= frame.center().y())
        return row + 1 < model()->rowCount() ? row + 1 : -1;
    return row;
}

void DVDSlideShowTableView::startDrag(Qt::DropActions)
{
    if (!m_slideDelegate || isAudioSelected())
        return;
    QMimeData* data = m_slideDelegate->tableViewWriteRows(selectedRows());
    if (!data)
        return;
    // Qt deletes the drag when it is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QModelIndex first = model()->index(selectedRow(), 0);
    if (first.isValid()) {
        const QRect frame = visualRect(first);
        QPixmap picture(QSize(std::max(1, viewport()->width()), std::max(1, frame.height())));
        picture.fill(Qt::transparent);
        viewport()->render(&picture, QPoint(), QRegion(QRect(0, frame.top(), viewport()->width(), frame.height())));
        drag->setPixmap(picture);
    }
    m_dragging = true;
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    m_dragging = false;
}

void DVDSlideShowTableView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void DVDSlideShowTableView::dragMoveEvent(QDragMoveEvent* event)
{
    const bool fromTable = event->source() == this;
    const SlideShowDropTarget target =
        m_slideDelegate && event->mimeData()
            ? m_slideDelegate->tableViewValidateDrop(*event->mimeData(), event->possibleActions(), fromTable,
                                                     proposedDropRow(event->position().toPoint()))
            : SlideShowDropTarget{};
    m_dropTarget = target;
    viewport()->update();
    if (target.action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(target.action);
    event->accept();
}

void DVDSlideShowTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropTarget = SlideShowDropTarget{};
    viewport()->update();
    event->accept();
}

void DVDSlideShowTableView::dropEvent(QDropEvent* event)
{
    const SlideShowDropTarget target = m_dropTarget;
    m_dropTarget = SlideShowDropTarget{};
    viewport()->update();
    const bool fromTable = event->source() == this;
    if (!m_slideDelegate || !event->mimeData() || target.action == Qt::IgnoreAction ||
        !m_slideDelegate->tableViewAcceptDrop(*event->mimeData(), fromTable, target.row)) {
        event->ignore();
        return;
    }
    // The rows moved already: the drag's source must not remove anything.
    event->setDropAction(fromTable ? Qt::CopyAction : target.action);
    event->accept();
}

void DVDSlideShowTableView::paintEvent(QPaintEvent* event)
{
    NorvExtendedTableView::paintEvent(event);
    if (m_dropTarget.action == Qt::IgnoreAction || !model())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    const int rows = model()->rowCount();
    if (m_dropTarget.on && m_dropTarget.row >= 0 && m_dropTarget.row < rows) {
        painter.drawRect(visualRect(model()->index(m_dropTarget.row, 0)).united(
                             visualRect(model()->index(m_dropTarget.row, model()->columnCount() - 1))).adjusted(1, 1, -1, -1));
        return;
    }
    int y = 1;
    if (rows > 0) {
        const int row = std::clamp(m_dropTarget.row, 0, rows);
        y = row < rows ? visualRect(model()->index(row, 0)).top() : visualRect(model()->index(rows - 1, 0)).bottom();
    }
    painter.drawLine(0, y, viewport()->width(), y);
}

int DVDSlideShowTableView::columnWithIdentifier(const QString& identifier) const
{
    if (!model())
        return -1;
    for (int c = 0; c < model()->columnCount(); ++c)
        if (model()->headerData(c, Qt::Horizontal, kSlideShowColumnIdentifierRole).toString() == identifier)
            return c;
    return -1;
}

QString DVDSlideShowTableView::identifierOfColumn(int column) const
{
    return model() && column >= 0 ? model()->headerData(column, Qt::Horizontal, kSlideShowColumnIdentifierRole).toString()
                                   : QString();
}

int DVDSlideShowTableView::selectedRow() const
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return -1;
    return *std::min_element(rows.begin(), rows.end());
}

void DVDSlideShowTableView::selectRow(int row, bool extend)
{
    if (!model() || !selectionModel() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex at = model()->index(row, 0);
    selectionModel()->setCurrentIndex(at, (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                                              QItemSelectionModel::Rows);
}

bool DVDSlideShowTableView::canHighlightCell(const QStyledItemDelegate* cell) const
{
    if (!isAudioSelected())
        return true;
    auto* text = dynamic_cast<const TextCellCenterClass*>(cell);
    return text && text->representedObject() == QLatin1String("audio");
}

bool DVDSlideShowTableView::hasTransitionInCellFrame(const QRectF& frame) const
{
    return m_slideDelegate && m_slideDelegate->transitionInCellFrame(NorvStringFromRect(frame.toRect()));
}

void DVDSlideShowTableView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at.y());
    const int column = columnAt(at.x());
    const QString identifier = identifierOfColumn(column);
    if (column >= 0 && identifier == QLatin1String("audio")) {
        if (!isAudioSelected())
            clearSelection();
        _audioSelectedRow = row;
        NorvExtendedTableView::mousePressEvent(event);
        if (const int selected = selectedRow(); selected != _audioSelectedRow)
            _audioSelectedRow = selected;
        viewport()->update();
        return;
    }
    if (column >= 0 && row >= 0 && identifier == QLatin1String("image")) {
        const QModelIndex index = model()->index(row, column);
        const QRect frame = visualRect(index);
        auto* cell = dynamic_cast<SlideShowTableViewImageCell*>(itemDelegateForColumn(column));
        const QRectF picture = SlideShowTableViewImageCell::pictureRect(QRectF(frame));
        if (cell && hasTransitionInCellFrame(picture) &&
            cell->hitTest(QPointF(at), picture, viewport()) == SlideShowTableViewImageCell::kBadge && m_slideDelegate)
            m_slideDelegate->postBadgeClickedNotificationForSlideAt(row);
    }
    if (isAudioSelected())
        clearSelection();
    _audioSelectedRow = -1;
    NorvExtendedTableView::mousePressEvent(event);
    viewport()->update();
}

void DVDSlideShowTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && state() != QAbstractItemView::EditingState) {
        event->ignore();
        return;
    }
    NorvExtendedTableView::keyPressEvent(event);
}

void DVDSlideShowTableView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!model() || model()->rowCount() == 0)
        return;
    NorvExtendedTableView::contextMenuEvent(event);
}

void DVDSlideShowTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Return (the delegate submits) ends the edit where it is and keeps the keys on the table.
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
        NorvExtendedTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        setFocus();
        return;
    }
    // Tab and Backtab do not walk to another cell: the delegate decides what is edited next.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        NorvExtendedTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        setFocus();
        if (m_slideDelegate)
            m_slideDelegate->tableViewEditEndedWithTab(hint == QAbstractItemDelegate::EditPreviousItem);
        return;
    }
    NorvExtendedTableView::closeEditor(editor, hint);
}

void DVDSlideShowTableView::updateEditorGeometries()
{
    NorvExtendedTableView::updateEditorGeometries();
    layoutSwitchButtons();
}

void DVDSlideShowTableView::layoutSwitchButtons()
{
    if (!model())
        return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        auto* column = dynamic_cast<SlideShowSwitchButtonColumn*>(itemDelegateForColumn(c));
        if (!column)
            continue;
        for (int row = 0; row < column->numberOfCells(); ++row) {
            SwitchButtonCell* cell = column->dataCellForRow(row);
            if (row < model()->rowCount() && !isColumnHidden(c))
                cell->drawInteriorWithFrame(visualRect(model()->index(row, c)), viewport());
            else
                cell->_setControlView(nullptr);
        }
    }
}
