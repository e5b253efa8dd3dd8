#include "NorvSupport/NorvInterface/NorvExtendedTableView.h"

#include "NorvSupport/NorvInterface/NorvPaneloftExtensions.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "Runtime/NotificationCenter.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <optional>

namespace {

constexpr double kDefaultTableFontSize = 11.0;

struct TableFonts {
    std::optional<QFont> regular, bold, italic, boldItalic;
};

TableFonts& tableFonts()
{
    static TableFonts fonts;
    return fonts;
}

QFont withTraits(QFont font, bool bold, bool italic)
{
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

NorvExtendedTableView::NorvExtendedTableView(QWidget* parent) : Glaze::TableView(parent)
{
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

NorvExtendedTableView::~NorvExtendedTableView() = default;

void NorvExtendedTableView::setDataSource(NorvTableViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    m_dataSourceCanHandleReturnKey = dynamic_cast<NorvTableReturnKeyHandler*>(dataSource) != nullptr;
    m_dataSourceCanDelete = dynamic_cast<NorvTableRowDeleter*>(dataSource) != nullptr;
    m_dataSourceCanCopy = dynamic_cast<NorvTablePasteboardWriter*>(dataSource) != nullptr;
    m_dataSourceCanPaste = dynamic_cast<NorvTablePasteboardReader*>(dataSource) != nullptr;
    m_dataSourceCanCut = m_dataSourceCanCopy && m_dataSourceCanDelete;
}

QList<int> NorvExtendedTableView::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.append(i.row());
    return rows;
}

void NorvExtendedTableView::createNewRow()
{
    if (m_dataSourceCanHandleReturnKey)
        dynamic_cast<NorvTableReturnKeyHandler*>(m_dataSource)->tableViewHandleReturnKey(this, nullptr, false);
    else
        Glaze::beep();
}

void NorvExtendedTableView::deleteRows()
{
    if (m_dataSourceCanDelete)
        dynamic_cast<NorvTableRowDeleter*>(m_dataSource)->tableViewDeleteRows(this, selectedRows());
    else
        Glaze::beep();
}

void NorvExtendedTableView::copy()
{
    if (!m_dataSourceCanCopy || !dynamic_cast<NorvTablePasteboardWriter*>(m_dataSource)
                                     ->tableViewPlaceRowsOntoPasteboard(this, selectedRows(), QGuiApplication::clipboard()))
        Glaze::beep();
}

void NorvExtendedTableView::paste()
{
    if (!m_dataSourceCanPaste || !dynamic_cast<NorvTablePasteboardReader*>(m_dataSource)
                                      ->tableViewCreateRowsFromPasteboard(this, QGuiApplication::clipboard()))
        Glaze::beep();
}

void NorvExtendedTableView::cut()
{
    if (m_dataSourceCanDelete && m_dataSourceCanCut &&
        dynamic_cast<NorvTablePasteboardWriter*>(m_dataSource)
            ->tableViewPlaceRowsOntoPasteboard(this, selectedRows(), QGuiApplication::clipboard()))
        dynamic_cast<NorvTableRowDeleter*>(m_dataSource)->tableViewDeleteRows(this, selectedRows());
    else
        Glaze::beep();
}

bool NorvExtendedTableView::validateMenuItem(QAction* item) const
{
    return NorvValidateEditMenuItem(item, dynamic_cast<NorvLocalUserInterfaceValidator*>(m_dataSource),
                                    {m_dataSourceCanDelete, m_dataSourceCanCut, m_dataSourceCanCopy, m_dataSourceCanPaste},
                                    selectionModel() && selectionModel()->hasSelection());
}

void NorvExtendedTableView::handleReturn(QKeyEvent* event, bool changeFocus)
{
    if (m_dataSource && m_dataSourceCanHandleReturnKey)
        dynamic_cast<NorvTableReturnKeyHandler*>(m_dataSource)->tableViewHandleReturnKey(this, event, changeFocus);
    else
        Glaze::beep();
}

void NorvExtendedTableView::keyPressEvent(QKeyEvent* event)
{
    if (state() != QAbstractItemView::EditingState) {
        if (event->matches(QKeySequence::Copy))
            return copy();
        if (event->matches(QKeySequence::Cut))
            return cut();
        if (event->matches(QKeySequence::Paste))
            return paste();
    }
    const NorvEditingKey key = event->text().size() == 1 || event->key() == Qt::Key_Delete ||
                                       event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown
                                   ? NorvEditingKeyOfEvent(event)
                                   : NorvEditingKey::None;
    switch (key) {
    case NorvEditingKey::Deletion:
        if (m_allowKeyboardDeletion && selectionModel() && selectionModel()->hasSelection()) {
            deleteRows();
            return;
        }
        break;
    case NorvEditingKey::Return:
    case NorvEditingKey::Enter:
        handleReturn(event, key == NorvEditingKey::Enter);
        return;
    case NorvEditingKey::PageUp:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case NorvEditingKey::PageDown:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case NorvEditingKey::None:
        break;
    }
    Glaze::TableView::keyPressEvent(event);
}

void NorvExtendedTableView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (m_delegate && index.isValid() && selectionModel() && selectionModel()->isRowSelected(index.row()) &&
        currentIndex().row() == index.row())
        m_delegate->tableViewRowWasClicked(this, index.row());
    Glaze::TableView::mousePressEvent(event);
}

QMenu* NorvExtendedTableView::menuForEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return m_menu;
    const int row = index.row();
    const int column = index.column();
    if (!selectionModel()->isRowSelected(row))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QMenu* menu = m_delegate ? m_delegate->tableViewMenuForTableColumn(this, column, row) : nullptr;
    if (!menu)
        menu = m_menu;
    if (menu && m_delegate && !m_delegate->tableViewWillReturnMenu(this, menu, column, row))
        menu = nullptr;
    return menu;
}

void NorvExtendedTableView::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = menuForEvent(event)) {
        NorvEnableEditCommandsOfMenu(menu, [this](QAction* action) { return validateMenuItem(action); });
        menu->popup(event->globalPos());
    }
}

void NorvExtendedTableView::focusOutEvent(QFocusEvent* event)
{
    Glaze::TableView::focusOutEvent(event);
    if (m_clearSelWhenResigningKey && event->reason() != Qt::PopupFocusReason &&
        state() != QAbstractItemView::EditingState && selectionModel())
        clearSelection();
}

void NorvExtendedTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_endAllEditingWhenCellEnds && hint != QAbstractItemDelegate::RevertModelCache) {
        Glaze::TableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        setFocus();
        return;
    }
    Glaze::TableView::closeEditor(editor, hint);
}

void NorvExtendedTableView::startDrag(Qt::DropActions)
{
    Glaze::TableView::startDrag(draggingSourceOperationMask());
}

QVariantList NorvExtendedTableView::configurationArray() const
{
    return NorvColumnConfigurationArray(horizontalHeader());
}

void NorvExtendedTableView::setConfigurationFromArray(const QVariantList& configuration)
{
    NorvSetColumnConfigurationFromArray(horizontalHeader(), configuration,
                                        {m_allowsColumnResizing, horizontalHeader()->sectionsMovable(),
                                         m_autoresizesAllColumns, viewport()->width()});
}

void NorvExtendedTableView::setFont(const QFont& font)
{
    Glaze::TableView::setFont(font);
    const int height = std::max(int(std::ceil(m_minRowHeight)), QFontInfo(font).pixelSize() + 3);
    verticalHeader()->setMinimumSectionSize(std::min(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

void NorvExtendedTableView::setMinRowHeight(float height)
{
    m_minRowHeight = height;
    if (height > verticalHeader()->defaultSectionSize())
        verticalHeader()->setDefaultSectionSize(int(std::ceil(height)));
}

QFont NorvExtendedTableView::defaultTableFont()
{
    TableFonts& fonts = tableFonts();
    if (!fonts.regular) {
        std::optional<QFont> stored =
            NorvFontForDefaultsKeys(NorvTableFontDefaultsKey, NorvTableFontSizeDefaultsKey, kDefaultTableFontSize);
        if (!stored) {
            QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            system.setPointSizeF(kDefaultTableFontSize);
            stored = system;
        }
        fonts.regular = stored;
    }
    return *fonts.regular;
}

void NorvExtendedTableView::setDefaultTableFont(const QFont& font)
{
    NorvSetFontForDefaultsKeys(NorvTableFontDefaultsKey, NorvTableFontSizeDefaultsKey, font);
    TableFonts& fonts = tableFonts();
    if (!fonts.regular || *fonts.regular != font) {
        fonts = {};
        fonts.regular = font;
    }
    Platform::NotificationCenter::defaultCenter().postNotification(NorvTableFontDidChangeNotification,
                                                                   tableViewClass());
}

QFont NorvExtendedTableView::boldTableFont()
{
    TableFonts& fonts = tableFonts();
    if (!fonts.bold)
        fonts.bold = withTraits(defaultTableFont(), true, false);
    return *fonts.bold;
}

QFont NorvExtendedTableView::italicTableFont()
{
    TableFonts& fonts = tableFonts();
    if (!fonts.italic)
        fonts.italic = withTraits(defaultTableFont(), false, true);
    return *fonts.italic;
}

QFont NorvExtendedTableView::boldItalicTableFont()
{
    TableFonts& fonts = tableFonts();
    if (!fonts.boldItalic)
        fonts.boldItalic = withTraits(defaultTableFont(), true, true);
    return *fonts.boldItalic;
}

const void* NorvExtendedTableView::tableViewClass()
{
    static const char token = 0;
    return &token;
}

void NorvExtendedTableView::resetTableFonts()
{
    tableFonts() = {};
}

void NorvExtendedTableView::performWidgetAction(const QString& action)
{
    NorvPerformEditAction(action, {[this] { createNewRow(); }, [this] { deleteRows(); }, [this] { cut(); }, [this] { copy(); },
                                   [this] { paste(); }});
}
