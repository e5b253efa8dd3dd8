// The animated table: the delete keys delete the selected rows through the delegate from the
// highest down (any number of rows, rows past 32767 too); other keys are the table's own; a drag
// that the data source accepts opens a gap above the row it would land on, also after the last
// row, grows the table once per drag and closes when the drag leaves.
#include "Utilities/DVDAnimatedTableView.h"

#include <QDeadlineTimer>
#include <QHeaderView>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Deletes rows of a list model and remembers the order it was asked in.
class AnimatedTableListDelegate : public DVDAnimatedTableViewDelegate, public DVDTableViewDropDataSource {
public:
    explicit AnimatedTableListDelegate(QStandardItemModel& model) : m_model(model) {}
    std::vector<int> asked;
    std::vector<int> dropped;
    bool deleteChildFromList(int row) override
    {
        asked.push_back(row);
        return m_model.removeRow(row);
    }
    Qt::DropAction dragChildOperation(const DVDTableDragInfo& info, int) override
    {
        return info.data && info.data->hasText() ? Qt::CopyAction : Qt::IgnoreAction;
    }
    Qt::DropAction tableViewValidateDrop(DVDAnimatedTableView*, const DVDTableDragInfo& info, int&) override
    {
        return dragChildOperation(info, DVDTableViewDropAbove);
    }
    bool tableViewAcceptDrop(DVDAnimatedTableView*, const DVDTableDragInfo&, int row) override
    {
        dropped.push_back(row);
        return true;
    }

private:
    QStandardItemModel& m_model;
};

std::unique_ptr<QStandardItemModel> animatedTableRows(int count)
{
    auto model = std::make_unique<QStandardItemModel>(count, 2);
    for (int r = 0; r < count; ++r)
        model->setItem(r, 0, new QStandardItem(QString::number(r)));
    return model;
}

bool animatedTableWaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(20000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

QList<int> animatedTableRemaining(const QStandardItemModel& model)
{
    QList<int> left;
    for (int r = 0; r < model.rowCount(); ++r)
        left << model.item(r, 0)->text().toInt();
    return left;
}

} // namespace

TEST(DVDAnimatedTableView, DeleteKeysDeleteTheSelectionThroughTheDelegateHighestFirst)
{
    const struct {
        const char* name;
        int rows;
        QList<int> selected;
        Qt::Key key;
    } cases[] = {
        {"three rows, forward delete", 10, {5, 2, 7}, Qt::Key_Delete},
        {"three rows, backspace", 10, {2, 7, 5}, Qt::Key_Backspace},
        {"nothing selected", 10, {}, Qt::Key_Delete},
        {"300 of 400 rows", 400, {}, Qt::Key_Delete},
        {"rows past 32767", 33000, {32766, 32767, 32768, 32999}, Qt::Key_Backspace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = animatedTableRows(c.rows);
        DVDAnimatedTableView table;
        table.setModel(model.get());
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setSelectionMode(QAbstractItemView::MultiSelection);
        AnimatedTableListDelegate delegate(*model);
        table.setAnimatedDelegate(&delegate);
        QList<int> selected = c.selected;
        if (c.rows == 400)
            for (int r = 50; r < 350; ++r)
                selected << r;
        for (int r : selected)
            table.selectionModel()->select(model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(&table, c.key);
        std::vector<int> expected(selected.cbegin(), selected.cend());
        std::sort(expected.rbegin(), expected.rend());
        EXPECT_EQ(delegate.asked, expected);
        EXPECT_FALSE(table.selectionModel()->hasSelection());
        EXPECT_EQ(model->rowCount(), c.rows - int(selected.size()));
        // The rows left are exactly the ones not selected.
        if (c.rows <= 400) {
            QList<int> left;
            for (int r = 0; r < c.rows; ++r)
                if (!selected.contains(r))
                    left << r;
            EXPECT_EQ(animatedTableRemaining(*model), left);
        }
    }
}

TEST(DVDAnimatedTableView, OtherKeysAreTheTablesOwn)
{
    auto model = animatedTableRows(5);
    DVDAnimatedTableView table;
    table.setModel(model.get());
    AnimatedTableListDelegate delegate(*model);
    table.setAnimatedDelegate(&delegate);
    table.setCurrentIndex(model->index(1, 0));
    QTest::keyClick(&table, Qt::Key_Down);
    QTest::keyClick(&table, Qt::Key_A);
    EXPECT_EQ(table.currentIndex().row(), 2);
    EXPECT_TRUE(delegate.asked.empty());
    EXPECT_EQ(model->rowCount(), 5);
}

TEST(DVDAnimatedTableView, ADragOpensAGapAboveItsRowAlsoAfterTheLastAndClosesWhenItLeaves)
{
    auto model = animatedTableRows(6);
    DVDAnimatedTableView table;
    table.setModel(model.get());
    table.verticalHeader()->setDefaultSectionSize(20);
    AnimatedTableListDelegate delegate(*model);
    table.setAnimatedDelegate(&delegate);
    table.setDropDataSource(&delegate);
    table.resize(300, 400);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QMimeData data;
    data.setText(QStringLiteral("item"));
    QWidget* viewport = table.viewport();
    const auto dragTo = [&](QPoint at) {
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        return move.isAccepted();
    };
    const int rowTop = table.rowViewportPosition(2);
    {
        QDragEnterEvent enter(QPoint(50, rowTop + 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        EXPECT_TRUE(enter.isAccepted());
    }
    // The upper half of row 2 proposes the gap above it; the rows below slide down by one row.
    EXPECT_EQ(table.gapRow(), 2);
    ASSERT_TRUE(animatedTableWaitFor([&] { return table.isGapOpen(); }));
    EXPECT_TRUE(table.hasGrownView());
    EXPECT_EQ(table.rowHeight(2), 40);
    EXPECT_EQ(table.rowViewportPosition(3), rowTop + 40);

    // Below the last row: the gap opens after it; the table grew once, not twice.
    EXPECT_TRUE(dragTo(QPoint(50, table.rowViewportPosition(5) + 60)));
    EXPECT_EQ(table.gapRow(), 6);
    ASSERT_TRUE(animatedTableWaitFor([&] { return table.isGapOpen(); }));
    EXPECT_EQ(table.rowHeight(2), 20);
    EXPECT_EQ(table.rowHeight(5), 40);
    // Hovering there keeps one gap.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(dragTo(QPoint(50, table.rowViewportPosition(5) + 35)));
    EXPECT_EQ(table.gapRow(), 6);
    EXPECT_EQ(table.rowHeight(5), 40);

    // Something the data source refuses opens nothing.
    QMimeData refused;
    {
        QDragMoveEvent move(QPoint(50, 5), Qt::CopyAction, &refused, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        EXPECT_FALSE(move.isAccepted());
        EXPECT_EQ(table.gapRow(), -1);
    }
    EXPECT_TRUE(dragTo(QPoint(50, table.rowViewportPosition(0) + 2)));
    EXPECT_EQ(table.gapRow(), 0);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(table.gapRow(), -1);
    EXPECT_FALSE(table.hasGrownView());
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(table.rowHeight(r), 20) << r;

    // A drop lands above the row under it, and the gap closes.
    {
        QDragEnterEvent enter(QPoint(50, table.rowViewportPosition(4) + 15), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        EXPECT_TRUE(enter.isAccepted());
    }
    QDropEvent dropped(QPointF(50, table.rowViewportPosition(4) + 15), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dropped);
    EXPECT_EQ(delegate.dropped, std::vector<int>({5}));
    EXPECT_EQ(table.gapRow(), -1);
    EXPECT_EQ(table.rowHeight(4), 20);
}
