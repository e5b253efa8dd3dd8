// The story editor dragged with the mouse, as an author does it: the platform's drag loop carries
// chapter markers from the marker table into the entries (the gap opens where they will land, and a
// picture of it is taken mid-drag), an entry is dragged down (a move) and with Alt (a copy), the
// Delete key removes one, and a double click shows the entry in the viewer. Pictures go to
// STORY_EDITOR_SCREENSHOT when it names a folder.
#include "StoryEditorFixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

namespace {

// Runs its work when its event arrives: a step inside the platform's drag loop.
class StoryDragStep : public QObject {
public:
    std::function<void()> work;
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (work)
            work();
        return true;
    }
};

class StoryEditorDragTest : public StoryEditorFixture {
protected:
    void SetUp() override
    {
        StoryEditorFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        editor->view()->resize(760, 320);
        editor->view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->view()));
        drain();
    }
    static bool waitFor(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(20000);
        while (!condition() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            drain();
        }
        return condition();
    }
    void screenshot(const QString& name) const
    {
        if (const QByteArray folder = qgetenv("STORY_EDITOR_SCREENSHOT"); !folder.isEmpty())
            editor->view()->window()->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(name));
    }
    // Drags the selected rows of `from` with the mouse (pressed on row `pressRow`) to the point of
    // the entry table's viewport. The moves over the target are queued for the platform's drag loop
    // before it starts; at the target, `atTarget` runs (the gap is open then) and the button is
    // released with the modifiers held.
    void dragRows(QAbstractItemView* from, int pressRow, QPoint target, Qt::KeyboardModifiers modifiers,
                  const std::function<void()>& atTarget = {})
    {
        QWidget* viewport = from->viewport();
        const QPoint start = from->visualRect(from->model()->index(pressRow, 1)).center();
        QWidget* into = editor->storyMarkerTable()->viewport();
        const QPoint at = into->mapToGlobal(target);
        QObject queue;
        StoryDragStep step;
        step.work = [&] {
            // The platform may move the drag elsewhere when it shows the drag's picture: the pointer
            // is brought back over the target until the gap there is open.
            waitFor([&] {
                QCoreApplication::postEvent(&queue, new QMouseEvent(QEvent::MouseMove, QPointF(), QPointF(at), Qt::NoButton,
                                                                    Qt::LeftButton, modifiers));
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                return editor->storyMarkerTable()->isGapOpen();
            });
            if (atTarget)
                atTarget();
            QCoreApplication::postEvent(&queue, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(), QPointF(at),
                                                                Qt::LeftButton, Qt::NoButton, modifiers));
            QCoreApplication::postEvent(&queue, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        };
        for (const QPoint& p : {at + QPoint(0, 1), at})
            QCoreApplication::postEvent(&queue, new QMouseEvent(QEvent::MouseMove, QPointF(), QPointF(p), Qt::NoButton,
                                                                Qt::LeftButton, modifiers));
        QCoreApplication::postEvent(&step, new QEvent(QEvent::User));
        const auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, p, viewport->mapToGlobal(p), button, buttons, modifiers);
            QCoreApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        const int distance = QApplication::startDragDistance() + 1;
        send(QEvent::MouseMove, start + QPoint(distance, 0), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPoint(2 * distance, 0), Qt::NoButton, Qt::LeftButton);
        QCoreApplication::removePostedEvents(&queue);
        QCoreApplication::removePostedEvents(&step);
        drain();
    }
    // A point in the entry table that proposes the gap above row (below the last row for the count).
    QPoint gapPoint(int row) const
    {
        VEZIStoryEntryTableView* table = editor->storyMarkerTable();
        const int count = table->model()->rowCount();
        if (row >= count)
            return QPoint(60, count ? table->rowViewportPosition(count - 1) + table->rowHeight(count - 1) + 12 : 6);
        return QPoint(60, table->rowViewportPosition(row) + 3);
    }
};

} // namespace

TEST_F(StoryEditorDragTest, MarkersAndEntriesDraggedWithTheMouseLandInTheGap)
{
    NorvExtendedTableView* markers = editor->trackMarkerTable();
    VEZIStoryEntryTableView* entries = editor->storyMarkerTable();
    ASSERT_EQ(markers->model()->rowCount(), 5);

    // Three chapters into the empty story; mid-drag the gap is open in the empty table.
    markers->clearSelection();
    for (int r : {1, 2, 4})
        markers->selectionModel()->select(markers->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    bool sawGap = false;
    dragRows(markers, 2, gapPoint(0), Qt::NoModifier, [&] {
        sawGap = entries->gapRow() == 0 && entries->hasGrownView();
        screenshot(QStringLiteral("story-editor-gap-empty.png"));
    });
    EXPECT_TRUE(sawGap);
    ASSERT_EQ(entryChapters(), std::vector<int>({1, 2, 4}));
    EXPECT_EQ(entryNames(), QStringList({"Harbour Entry", "Market Entry", "Home Entry"}));
    EXPECT_EQ(entries->gapRow(), -1) << "the gap closes when the drop is done";

    // Chapter 0 between the first two entries: the rows below slide apart while it hovers.
    markers->selectRow(0);
    dragRows(markers, 0, gapPoint(1), Qt::NoModifier, [&] {
        EXPECT_EQ(entries->gapRow(), 1);
        EXPECT_EQ(entries->rowHeight(1), 2 * entries->verticalHeader()->defaultSectionSize());
        screenshot(QStringLiteral("story-editor-gap.png"));
    });
    ASSERT_EQ(entryChapters(), std::vector<int>({1, 0, 2, 4}));

    // The first entry dragged below the third: a move.
    selectEntryRows({0});
    dragRows(entries, 0, gapPoint(3), Qt::NoModifier);
    ASSERT_EQ(entryChapters(), std::vector<int>({0, 2, 1, 4}));
    EXPECT_EQ(entries->sortedSelectedRows(), QList<int>({2}));

    // With Alt held, the last entry dragged after the last row: a copy.
    selectEntryRows({3});
    dragRows(entries, 3, gapPoint(4), Qt::AltModifier);
    ASSERT_EQ(entryChapters(), std::vector<int>({0, 2, 1, 4, 4}));

    // A click selects an entry; Delete removes it.
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualRect(entries->model()->index(1, 1)).center());
    QTest::keyClick(entries, Qt::Key_Delete);
    drain();
    EXPECT_EQ(entryChapters(), std::vector<int>({0, 1, 4, 4}));
    EXPECT_EQ(entries->model()->rowCount(), 4);

    // Without a selection a double click beeps; the running time column shows the story so far.
    entries->clearSelection();
    const int beeps = panels->beeps;
    editor->displaySelectedItem();
    EXPECT_EQ(panels->beeps, beeps + 1);
    EXPECT_EQ(entries->model()->index(3, 2).data(Qt::UserRole).toULongLong(), DVDStoryInterface(*project).getStoryLength(story));
    screenshot(QStringLiteral("story-editor.png"));
}
