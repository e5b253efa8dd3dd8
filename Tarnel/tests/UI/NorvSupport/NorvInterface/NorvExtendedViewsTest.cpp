#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "NorvSupport/NorvInterface/NorvExtendedTableView.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "UITestSupport.h"

#include "../../../support/RecordingAssertionHandler.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A flat list of names that the data source edits: delete removes rows, copy puts the names on the
// clipboard one a line, paste appends one row per line, Return adds "New".
class NameSource : public NorvOutlineViewDataSource,
                   public NorvOutlineReturnKeyHandler,
                   public NorvOutlineItemDeleter,
                   public NorvOutlinePasteboardWriter,
                   public NorvOutlinePasteboardReader {
public:
    explicit NameSource(QStandardItemModel& model) : model(model) {}
    void outlineViewHandleReturnKey(NorvExtendedOutlineView*, QKeyEvent* event, bool changeFocus) override
    {
        returns << (event ? (changeFocus ? "enter" : "return") : "new");
        model.appendRow(new QStandardItem(QStringLiteral("New")));
    }
    void outlineViewDeleteItems(NorvExtendedOutlineView*, const QModelIndexList& items) override
    {
        QList<int> rows;
        for (const QModelIndex& i : items)
            rows << i.row();
        std::sort(rows.rbegin(), rows.rend());
        for (int r : rows)
            model.removeRow(r);
    }
    bool outlineViewPlaceItemsOntoPasteboard(NorvExtendedOutlineView*, const QModelIndexList& items,
                                             QClipboard* pasteboard) override
    {
        QStringList names;
        for (const QModelIndex& i : items)
            names << i.data().toString();
        pasteboard->setText(names.join(QLatin1Char('\n')));
        return !items.isEmpty();
    }
    bool outlineViewCreateItemsFromPasteboard(NorvExtendedOutlineView*, QClipboard* pasteboard) override
    {
        const QString text = pasteboard->text();
        if (text.isEmpty())
            return false;
        for (const QString& line : text.split(QLatin1Char('\n')))
            model.appendRow(new QStandardItem(line));
        return true;
    }
    QStandardItemModel& model;
    QStringList returns;
};

class NamesOnly : public NorvOutlineViewDataSource {};

// A list that rebuilds itself in one reset, naming each row by itself as its identity.
class ResettingList : public QAbstractListModel {
public:
    void setNames(const QStringList& names)
    {
        beginResetModel();
        m_names = names;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_names.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == NorvItemIdentityRole)
            return m_names.value(index.row());
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
    }

private:
    QStringList m_names;
};

QStringList names(const QStandardItemModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.item(r)->text();
    return out;
}

void fill(QStandardItemModel& model, const QStringList& rows)
{
    model.clear();
    for (const QString& name : rows) {
        auto* item = new QStandardItem(name);
        item->setData(name, NorvItemIdentityRole);
        model.appendRow(item);
    }
}

void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
}

void click(QWidget* viewport, QPoint at, bool twice = false)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    if (twice) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(viewport, &dbl);
        QApplication::sendEvent(viewport, &release);
    }
}

struct OutlineWindow {
    OutlineWindow()
    {
        fill(model, {"Intro", "Chapter 1", "Chapter 2", "Credits"});
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        view.activateWindow();
        view.setFocus();
        spinUntil([&] { return view.isActiveWindow() && view.hasFocus(); }, 20000);
    }
    QStandardItemModel model;
    NorvExtendedOutlineView view;
};

TEST(NorvExtendedOutlineView, KeysAndCommandsGoToTheDataSource)
{
    OutlineWindow w;
    NameSource source(w.model);
    auto& view = w.view;
    const uint64_t beeps = Glaze::beepCount();

    // A data source that cannot delete or copy: the commands beep and change nothing.
    NamesOnly plain;
    view.setDataSource(&plain);
    view.setAllowsItemDeletionByKeystroke(true);
    view.selectRows({1}, false, false);
    key(&view, Qt::Key_Delete);
    EXPECT_EQ(names(w.model).size(), 4);
    view.copy();
    EXPECT_EQ(Glaze::beepCount(), beeps + 2);

    view.setDataSource(&source);
    EXPECT_TRUE(view.dataSourceCanCut());
    // Copy then paste by keys: the names come back at the end.
    view.selectRows({1, 2}, false, false);
    key(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Chapter 1\nChapter 2");
    key(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(names(w.model), (QStringList{"Intro", "Chapter 1", "Chapter 2", "Credits", "Chapter 1", "Chapter 2"}));
    // Delete removes the selected rows; with deletion by keystroke off or nothing selected it does not.
    view.selectRows({4, 5}, false, false);
    key(&view, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    EXPECT_EQ(names(w.model), (QStringList{"Intro", "Chapter 1", "Chapter 2", "Credits"}));
    view.setAllowsItemDeletionByKeystroke(false);
    view.selectRows({0}, false, false);
    key(&view, Qt::Key_Backspace);
    EXPECT_EQ(names(w.model).size(), 4);
    view.setAllowsItemDeletionByKeystroke(true);
    view.clearSelection();
    key(&view, Qt::Key_Backspace);
    EXPECT_EQ(names(w.model).size(), 4);
    // Cut: copy and delete.
    view.selectRows({3}, false, false);
    key(&view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(names(w.model), (QStringList{"Intro", "Chapter 1", "Chapter 2"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Credits");
    // Menu commands travel the window's responder chain to the focused view.
    view.selectRows({0}, false, false);
    std::unique_ptr<QAction> copyItem(NorvMakeEditCommandAction(NorvEditCommand::Copy, nullptr));
    EXPECT_TRUE(NorvValidateAction(copyItem.get(), false, &view));
    EXPECT_TRUE(NorvSendAction(QStringLiteral("copy:"), nullptr, &view));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Intro");
    // Return, Enter and the new-item command.
    key(&view, Qt::Key_Return);
    key(&view, Qt::Key_Enter, Qt::KeypadModifier);
    view.createNewItem();
    EXPECT_EQ(source.returns, (QStringList{"return", "enter", "new"}));
    EXPECT_EQ(Glaze::beepCount(), beeps + 2);

    // Menu validation: the selection matters for delete, cut and copy, not for paste.
    std::unique_ptr<QAction> del(NorvMakeEditCommandAction(NorvEditCommand::Delete, nullptr));
    std::unique_ptr<QAction> paste(NorvMakeEditCommandAction(NorvEditCommand::Paste, nullptr));
    view.clearSelection();
    EXPECT_FALSE(view.validateMenuItem(del.get()));
    EXPECT_TRUE(view.validateMenuItem(paste.get()));
    view.setDataSource(&plain);
    EXPECT_FALSE(view.validateMenuItem(paste.get()));
    view.setDataSource(nullptr);
}

TEST(NorvExtendedOutlineView, SlowClickRenamesButADoubleClickNever)
{
    OutlineWindow w;
    auto& view = w.view;
    view.selectRows({1}, false, false);
    ASSERT_TRUE(view.isActiveWindow());
    const QRect cell = view.visualRect(w.model.index(1, 0));
    const QPoint onName = cell.center();

    // A double click on the selected row's name begins no edit.
    click(view.viewport(), onName, true);
    turnEventLoop();
    EXPECT_FALSE(view.isRenamePending());
    spinUntil([] { return false; }, NorvExtendedOutlineView::kSlowClickMilliseconds + 150);
    EXPECT_FALSE(view.isEditing());

    // A click on another row only selects it.
    click(view.viewport(), view.visualRect(w.model.index(2, 0)).center());
    EXPECT_FALSE(view.isRenamePending());
    EXPECT_EQ(view.selectedItem().row(), 2);

    // A single click on the selected row's name: editing after the pause; the name typed and Return.
    click(view.viewport(), view.visualRect(w.model.index(2, 0)).center());
    EXPECT_TRUE(view.isRenamePending());
    EXPECT_FALSE(view.isEditing());
    ASSERT_TRUE(spinUntil([&] { return view.isEditing(); }, 10000));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Finale"));
    key(editor, Qt::Key_Return);
    turnEventLoop();
    EXPECT_EQ(w.model.item(2)->text(), "Finale");

    // Escape abandons an edit only where allowed.
    view.edit(w.model.index(0, 0));
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Changed"));
    key(editor, Qt::Key_Escape);
    EXPECT_TRUE(view.isEditing());
    view.setAllowsEditCancellation(true);
    key(editor, Qt::Key_Escape);
    turnEventLoop();
    EXPECT_FALSE(view.isEditing());
    EXPECT_EQ(w.model.item(0)->text(), "Intro");
}

// A press on the selected row's name that stays down (the start of a drag of that row) begins no
// rename, however long it is held, nor when it is let go after the hold limit.
TEST(NorvExtendedOutlineView, APressHeldOnTheSelectedNameNeverRenames)
{
    OutlineWindow w;
    auto& view = w.view;
    view.selectRows({1}, false, false);
    ASSERT_TRUE(view.isActiveWindow());
    const QPoint onName = view.visualRect(w.model.index(1, 0)).center();
    const QPoint global = view.viewport()->mapToGlobal(onName);
    QMouseEvent press(QEvent::MouseButtonPress, onName, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    spinUntil([] { return false; }, NorvExtendedOutlineView::kRenameHoldLimitMilliseconds + 100);
    EXPECT_FALSE(view.isRenamePending());
    EXPECT_FALSE(view.isEditing()) << "still held: no rename";
    QMouseEvent release(QEvent::MouseButtonRelease, onName, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &release);
    EXPECT_FALSE(view.isRenamePending()) << "let go after the limit: no rename either";
    spinUntil([] { return false; }, NorvExtendedOutlineView::kSlowClickMilliseconds + 150);
    EXPECT_FALSE(view.isEditing());
}

class MenuDelegate : public NorvOutlineViewDelegate {
public:
    bool outlineViewShouldSelectItem(NorvExtendedOutlineView*, const QModelIndex& item) override
    {
        return item.row() != 3;
    }
    QMenu* outlineViewMenuForTableColumn(NorvExtendedOutlineView*, int, int row) override
    {
        return row == 0 ? nullptr : &rowMenu;
    }
    bool outlineViewWillReturnMenu(NorvExtendedOutlineView*, QMenu*, int, int row) override { return row != 2; }
    QString outlineViewTooltipForItem(NorvExtendedOutlineView*, const QModelIndex& item) override
    {
        return item.row() % 2 ? QStringLiteral("Tip %1").arg(item.row()) : QString();
    }
    QMenu rowMenu;
};

TEST(NorvExtendedOutlineView, ContextMenusSelectTheRowFirst)
{
    OutlineWindow w;
    auto& view = w.view;
    MenuDelegate delegate;
    QMenu baseMenu;
    view.setOutlineDelegate(&delegate);
    view.setMenu(&baseMenu);
    QList<bool> posted; // wasSelectedForContextMenu of each selection notice
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, NorvOutlineViewSelectionDidChangeNotification, &view, [&](const Platform::Notification& n) {
            posted << n.userInfo.value(QStringLiteral("wasSelectedForContextMenu")).toBool();
        });
    auto menuAt = [&](int row) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, view.visualRect(w.model.index(row, 0)).center(), QPoint());
        return view.menuForEvent(&e);
    };
    view.selectRows({0}, false, false);
    posted.clear();
    EXPECT_EQ(menuAt(1), &delegate.rowMenu);
    EXPECT_EQ(view.selectedItem().row(), 1);
    EXPECT_EQ(posted, QList<bool>{true});
    EXPECT_EQ(menuAt(0), &baseMenu); // the delegate gives none: the view's own
    EXPECT_EQ(menuAt(2), nullptr);   // vetoed
    posted.clear();
    EXPECT_EQ(menuAt(3), &delegate.rowMenu);
    EXPECT_EQ(view.selectedItem().row(), 2); // the delegate forbids selecting row 3
    EXPECT_TRUE(posted.isEmpty());
    QContextMenuEvent outside(QContextMenuEvent::Mouse, QPoint(5, 190), QPoint());
    EXPECT_EQ(view.menuForEvent(&outside), &baseMenu);

    // Tooltips: areas for the visible rows that have one, texts asked at the point.
    view.buildTooltips();
    EXPECT_EQ(view.tooltipAreas().size(), 2);
    EXPECT_EQ(view.stringForToolTip(view.visualRect(w.model.index(1, 0)).center()), "Tip 1");
    EXPECT_TRUE(view.stringForToolTip(view.visualRect(w.model.index(0, 0)).center()).isNull());
    token.reset();
    view.setOutlineDelegate(nullptr);
}

TEST(NorvExtendedOutlineView, ReloadKeepsSelectionAndTheEdit)
{
    OutlineWindow w;
    auto& view = w.view;
    view.selectRows({1, 3}, false, false);
    EXPECT_EQ(view.selectedItems().last().row(), 3); // the selected row's item last
    view.edit(w.model.index(3, 0));
    ASSERT_TRUE(view.isEditing());

    // A deferred reload runs at the next draw.
    view.setNeedsReloadData(true);
    view.setNeedsReloadItem(w.model.index(1, 0));
    EXPECT_TRUE(view.needsReloadData());
    view.viewport()->repaint();
    EXPECT_FALSE(view.needsReloadData());
    QStringList selected;
    for (const QModelIndex& i : view.selectedItems())
        selected << i.data().toString();
    EXPECT_EQ(selected, (QStringList{"Chapter 1", "Credits"}));
    EXPECT_TRUE(view.isEditing());

    // A model rebuilt from scratch: the items are found again by identity; a removed one is gone,
    // and editing starts again in the same column.
    ResettingList list;
    list.setNames({"Intro", "Chapter 1", "Chapter 2", "Credits"});
    view.setModel(&list);
    view.selectRows({1, 3}, false, false);
    view.edit(list.index(3, 0));
    ASSERT_TRUE(view.isEditing());
    list.setNames({"Credits", "Intro", "Chapter 2"});
    selected.clear();
    for (const QModelIndex& i : view.selectedItems())
        selected << i.data().toString();
    EXPECT_EQ(selected, QStringList{"Credits"});
    EXPECT_TRUE(view.isEditing());
    EXPECT_EQ(view.currentIndex().data().toString(), "Credits");
}

TEST(NorvExtendedOutlineView, SelectionOperationsParentsAndResigning)
{
    QStandardItemModel model;
    auto* disc = new QStandardItem(QStringLiteral("Disc"));
    for (int i = 1; i <= 3; ++i)
        disc->appendRow(new QStandardItem(QStringLiteral("Title %1").arg(i)));
    model.appendRow(disc);
    model.appendRow(new QStandardItem(QStringLiteral("Extras")));
    QWidget window;
    auto* view = new NorvExtendedOutlineView(&window);
    auto* field = new QLineEdit(&window);
    view->setGeometry(0, 0, 300, 200);
    field->setGeometry(0, 210, 300, 24);
    view->setModel(&model);
    view->expandAll(); // Disc, Title 1, Title 2, Title 3, Extras
    window.show();
    window.activateWindow();
    view->setFocus();
    spinUntil([&] { return view->hasFocus(); }, 20000);

    int posts = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, NorvOutlineViewSelectionDidChangeNotification, view, [&](const Platform::Notification&) { ++posts; });
    view->selectRowsInRange(1, 3, false, true);
    EXPECT_EQ(posts, 1); // one notice for the whole range
    EXPECT_EQ(view->selectedItems().size(), 3);
    view->selectRowsInRange(0, 0, true, false); // empty and extending: kept
    EXPECT_EQ(view->selectedItems().size(), 3);
    {
        ScopedRecordingAssertionHandler assertions;
        view->selectRows({4, 9}, true, false); // a row past the end is reported and skipped
        EXPECT_EQ(assertions.messages().size(), 1);
        EXPECT_EQ(view->selectedItems().size(), 4);
        view->selectRowsInRange(3, 5, false, false);
        EXPECT_EQ(assertions.messages().size(), 2);
        EXPECT_EQ(view->selectedItems().size(), 2);
    }
    int child = -1;
    EXPECT_EQ(view->parentItemOfItem(view->itemAtRow(3), &child), view->itemAtRow(0));
    EXPECT_EQ(child, 2);
    child = -1;
    EXPECT_FALSE(view->parentItemOfItem(view->itemAtRow(4), &child).isValid());
    EXPECT_EQ(child, -1);

    // Giving the focus away clears the selection only when asked to.
    field->setFocus();
    spinUntil([&] { return field->hasFocus(); }, 20000);
    EXPECT_EQ(view->selectedItems().size(), 2);
    view->setClearsSelectionWhenResigningKey(true);
    view->setFocus();
    spinUntil([&] { return view->hasFocus(); }, 20000);
    field->setFocus();
    spinUntil([&] { return field->hasFocus(); }, 20000);
    EXPECT_TRUE(view->selectedItems().isEmpty());
    token.reset();
}

// A tree that counts what the view asks of its rows' flags.
class CountingTree : public QStandardItemModel {
public:
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        ++asked;
        return QStandardItemModel::flags(index);
    }
    mutable int asked = 0;
};

// The selected items of a large outline: the rows in sight in the order shown (whatever order they were
// selected in, across folders and depths), the row selected last at the end, a selected row inside a
// closed folder left out; and finding them asks about the selection's rows, not about every row shown.
TEST(NorvExtendedOutlineView, SelectedItemsAreTheShownRowsInOrderAndCostTheSelectionsSize)
{
    CountingTree model;
    for (const char* name : {"Menus", "Titles", "Scripts"}) {
        auto* folder = new QStandardItem(QString::fromLatin1(name));
        for (int i = 0; i < 300; ++i) {
            auto* item = new QStandardItem(QStringLiteral("%1 %2").arg(QString::fromLatin1(name)).arg(i));
            if (i == 7)
                item->appendRow(new QStandardItem(QStringLiteral("%1 7 inside").arg(QString::fromLatin1(name))));
            folder->appendRow(item);
        }
        model.appendRow(folder);
    }
    NorvExtendedOutlineView view;
    view.setModel(&model);
    view.resize(300, 400);
    view.expandAll();
    const QModelIndex menus = model.index(0, 0), titles = model.index(1, 0), scripts = model.index(2, 0);
    view.collapse(model.index(7, 0, titles)); // "Titles 7 inside" is out of sight
    view.show();
    spinUntil([&] { return view.isVisible(); }, 20000);

    // Selected in an order of their own.
    const QModelIndex picks[] = {model.index(250, 0, scripts),
                                 model.index(0, 0, model.index(7, 0, menus)), // Menus 7 inside
                                 titles,
                                 model.index(0, 0, model.index(7, 0, titles)), // inside a closed row
                                 model.index(3, 0, menus),
                                 model.index(299, 0, titles),
                                 model.index(8, 0, menus)};
    QItemSelectionModel* selection = view.selectionModel();
    for (const QModelIndex& pick : picks)
        selection->select(pick, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The row selected last (the current one) ends the list wherever it stands.
    selection->setCurrentIndex(model.index(3, 0, menus), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    model.asked = 0;
    QStringList names;
    for (const QModelIndex& i : view.selectedItems())
        names << i.data().toString();
    EXPECT_EQ(names, (QStringList{"Menus 7 inside", "Menus 8", "Titles", "Titles 299", "Scripts 250", "Menus 3"}));
    EXPECT_LT(model.asked, 100) << "rows' flags asked for a selection of seven in an outline of over 900 rows";

    // Nothing selected: nothing, whatever the current row.
    selection->clearSelection();
    EXPECT_TRUE(view.selectedItems().isEmpty());
}

TEST(NorvExtendedOutlineView, DragImageHighlightsTheDraggedRowsOnly)
{
    OutlineWindow w;
    auto& view = w.view;
    const QModelIndexList rows{w.model.index(0, 0), w.model.index(2, 0)};
    QPoint offset;
    const QRect first = view.visualRect(rows[0]);
    const QRect second = view.visualRect(rows[1]);
    auto alphaAt = [&](const QImage& image, const QRect& row) {
        return qAlpha(image.pixel(row.right() - first.left() - 2, row.center().y() - first.top()));
    };
    QImage plain = view.dragImageForRows(rows, first.center(), &offset).toImage();
    EXPECT_EQ(plain.size(), first.united(second).size());
    EXPECT_EQ(offset, first.center() - first.topLeft());
    EXPECT_EQ(alphaAt(plain, first), 0); // beside the text: clear
    view.setDragOnlySelectedItems(true);
    QImage marked = view.dragImageForRows(rows, first.center(), &offset).toImage();
    EXPECT_NEAR(alphaAt(marked, first), 85, 3); // washed at a third
    EXPECT_NEAR(alphaAt(marked, second), 85, 3);
    const QRect between = view.visualRect(w.model.index(1, 0));
    EXPECT_EQ(alphaAt(marked, between), 0); // the row in between is not dragged
}

TEST(NorvExtendedOutlineView, ColumnLayoutSurvivesARestart)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("Layouts.plist"));
    QVariantList saved;
    {
        QStandardItemModel model(3, 3);
        model.setHorizontalHeaderLabels({"Name", "Size", "Kind"});
        NorvExtendedOutlineView view;
        view.setModel(&model);
        view.header()->setStretchLastSection(false);
        view.header()->setSectionsMovable(true);
        view.resize(500, 200);
        view.show();
        view.header()->resizeSection(0, 180);
        view.header()->resizeSection(1, 70);
        view.header()->resizeSection(2, 90);
        view.header()->moveSection(2, 0); // Kind, Name, Size
        saved = view.configurationArray();
        EXPECT_EQ(saved, (QVariantList{"Kind", 90.0f, "Name", 180.0f, "Size", 70.0f}));
        Platform::UserDefaults defaults(store);
        defaults.setObject(saved, QStringLiteral("OutlineColumns"));
        ASSERT_TRUE(defaults.synchronize());
    }
    Platform::UserDefaults reopened(store);
    const QVariantList restored = reopened.arrayForKey(QStringLiteral("OutlineColumns"));
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({"Name", "Size", "Kind"});
    NorvExtendedOutlineView view;
    view.setModel(&model);
    view.header()->setStretchLastSection(false);
    view.header()->setSectionsMovable(true);
    view.resize(300, 200);
    view.show();
    view.setConfigurationFromArray(restored);
    EXPECT_EQ(view.configurationArray(), saved);
}

TEST(NorvExtendedTableView, LayoutsClampAndSkipUnknownColumns)
{
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"Name", "Size", "Kind"});
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("size"), NorvColumnIdentifierRole);
    NorvExtendedTableView view;
    view.setModel(&model);
    view.horizontalHeader()->setSectionsMovable(true);
    view.horizontalHeader()->setMinimumSectionSize(30);
    view.horizontalHeader()->setMaximumSectionSize(400);
    view.resize(1200, 200);
    view.setConfigurationFromArray({"Gone", 50, "size", 5, "Name", 5000, "Kind", 60});
    // "Gone" takes no place; widths clamp; the last column takes the spare width of the view.
    const QVariantList layout = view.configurationArray();
    ASSERT_EQ(layout.size(), 6);
    EXPECT_EQ(layout[0], "size");
    EXPECT_EQ(layout[1].toInt(), 30);
    EXPECT_EQ(layout[2], "Name");
    EXPECT_EQ(layout[3].toInt(), 400);
    EXPECT_EQ(layout[4], "Kind");
    EXPECT_GT(layout[5].toInt(), 60);
    view.setAutoresizesAllColumnsToFit(true);
    view.setAllowsColumnResizing(false);
    view.setConfigurationFromArray({"Kind", 10, "size", 10, "Name", 10});
    EXPECT_EQ(view.configurationArray()[0], "Kind");
}

class TableSource : public NorvTableViewDataSource, public NorvTableRowDeleter {
public:
    void tableViewDeleteRows(NorvExtendedTableView*, const QList<int>& rows) override { deleted = rows; }
    QList<int> deleted;
};

class TableDelegate : public NorvTableViewDelegate {
public:
    void tableViewRowWasClicked(NorvExtendedTableView*, int row) override { clicked << row; }
    QList<int> clicked;
};

TEST(NorvExtendedTableView, KeysMenusAndClicks)
{
    QStandardItemModel model(5, 2);
    NorvExtendedTableView view;
    view.setModel(&model);
    view.resize(300, 300);
    view.show();
    TableSource source;
    TableDelegate delegate;
    view.setDataSource(&source);
    view.setTableDelegate(&delegate);
    view.setAllowsItemDeletionByKeystroke(true);
    const uint64_t beeps = Glaze::beepCount();

    key(&view, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); // no handler: a beep, nothing else
    EXPECT_EQ(Glaze::beepCount(), beeps + 1);
    view.copy();
    EXPECT_EQ(Glaze::beepCount(), beeps + 2);

    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->setCurrentIndex(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QContextMenuEvent e(QContextMenuEvent::Mouse, view.visualRect(model.index(1, 1)).center(), QPoint());
    view.menuForEvent(&e);
    EXPECT_EQ(view.selectedRows().size(), 2); // a right click in the selection keeps it
    key(&view, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    std::sort(source.deleted.begin(), source.deleted.end());
    EXPECT_EQ(source.deleted, (QList<int>{1, 3}));
    QContextMenuEvent other(QContextMenuEvent::Mouse, view.visualRect(model.index(4, 0)).center(), QPoint());
    view.menuForEvent(&other);
    EXPECT_EQ(view.selectedRows(), QList<int>{4});

    click(view.viewport(), view.visualRect(model.index(2, 0)).center()); // another row: no callback
    click(view.viewport(), view.visualRect(model.index(2, 0)).center()); // the selected row
    EXPECT_EQ(delegate.clicked, QList<int>{2});
    view.setDataSource(nullptr);
    view.setTableDelegate(nullptr);
}

TEST(NorvExtendedTableView, DefaultTableFontLivesInTheDefaults)
{
    auto& defaults = Platform::UserDefaults::standard();
    defaults.removeObjectForKey(NorvTableFontDefaultsKey);
    defaults.removeObjectForKey(NorvTableFontSizeDefaultsKey);
    NorvExtendedTableView::resetTableFonts();
    EXPECT_DOUBLE_EQ(NorvExtendedTableView::defaultTableFont().pointSizeF(), 11.0);

    int notices = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, NorvTableFontDidChangeNotification, NorvExtendedTableView::tableViewClass(),
        [&](const Platform::Notification&) { ++notices; });
    QFont font = NorvExtendedTableView::defaultTableFont();
    font.setPointSizeF(14);
    NorvExtendedTableView::setDefaultTableFont(font);
    NorvExtendedTableView::setDefaultTableFont(font); // the same font still tells
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(NorvExtendedTableView::boldTableFont().bold());
    EXPECT_DOUBLE_EQ(NorvExtendedTableView::boldItalicTableFont().pointSizeF(), 14.0);
    EXPECT_TRUE(NorvExtendedTableView::boldItalicTableFont().italic());
    // A restart reads it back.
    NorvExtendedTableView::resetTableFonts();
    EXPECT_DOUBLE_EQ(NorvExtendedTableView::defaultTableFont().pointSizeF(), 14.0);
    token.reset();
    defaults.removeObjectForKey(NorvTableFontDefaultsKey);
    defaults.removeObjectForKey(NorvTableFontSizeDefaultsKey);
    NorvExtendedTableView::resetTableFonts();
}

} // namespace
