// The story editor on a track of five chapters: drops and pastes of markers and entries (a table of
// cases, with the omitted-markers sheet), the 99-entry limit, deleting by key, entry names that
// follow their markers, a chapter marker's deletion taking its entries along (one undo step), and
// the running time of scrolled rows against a plain sum.
#include "StoryEditorFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTest>

namespace {

class StoryEditorTest : public StoryEditorFixture {
protected:
    // A drop of rows of either table above row `at` of the entry table, as the table hands it over.
    bool drop(const QList<int>& rows, bool fromEntries, int at, Qt::KeyboardModifiers modifiers = {})
    {
        if (fromEntries)
            selectEntryRows(rows);
        const std::unique_ptr<QMimeData> data = dragOf(rows, fromEntries);
        const QObject* source = fromEntries ? static_cast<QObject*>(editor->storyMarkerTable())
                                            : static_cast<QObject*>(editor->trackMarkerTable());
        const DVDTableDragInfo info{data.get(), source, modifiers};
        int row = at;
        if (editor->tableViewValidateDrop(editor->storyMarkerTable(), info, row) == Qt::IgnoreAction)
            return false;
        const bool made = editor->tableViewAcceptDrop(editor->storyMarkerTable(), info, row);
        drain();
        return made;
    }
    uint64_t chapterLength(int c) const
    {
        return DVDTrackInterface(*project).getTrackChapterLength(track, uint32_t(c));
    }
};

} // namespace

TEST_F(StoryEditorTest, DropsOfMarkersAndEntriesLandInTheGapAndSelectWhatCame)
{
    const struct {
        const char* name;
        std::vector<int> initial;
        bool fromEntries;
        QList<int> rows;
        int at;
        bool alt;
        std::vector<int> expected;
        QList<int> selected; // none checked when empty
        bool sheet;
    } cases[] = {
        {"markers into an empty story", {}, false, {0, 1}, 0, false, {0, 1}, {0, 1}, false},
        {"markers into the middle", {0, 1, 2, 3, 4}, false, {3, 4}, 2, false, {0, 1, 3, 4, 2, 3, 4}, {2, 3}, false},
        {"a marker after the last row", {0, 1}, false, {4}, 2, false, {0, 1, 4}, {2}, false},
        {"entry 1 to the gap below entry 3", {0, 1, 2, 3, 4}, true, {1}, 4, false, {0, 2, 3, 1, 4}, {3}, false},
        {"entry 3 up to the gap above entry 1", {0, 1, 2, 3, 4}, true, {3}, 1, false, {0, 3, 1, 2, 4}, {1}, false},
        {"an entry onto the gap above itself", {0, 1, 2}, true, {1}, 1, false, {0, 1, 2}, {}, true},
        {"an entry onto the gap below itself", {0, 1, 2}, true, {1}, 2, false, {0, 1, 2}, {}, true},
        {"an entry copied with Alt", {0, 1, 2, 3, 4}, true, {1}, 4, true, {0, 1, 2, 3, 1, 4}, {4}, false},
        {"an entry copied with Alt after the last row", {0, 1}, true, {0}, 2, true, {0, 1, 0}, {2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DVDStoryInterface stories(*project);
        while (stories.getNumStoryEntries(story) > 0)
            stories.deleteStoryEntry(story, stories.getStoryEntryID(story, 0));
        ASSERT_NO_FATAL_FAILURE(addEntries(c.initial));
        panels->alerts.clear();
        drop(c.rows, c.fromEntries, c.at, c.alt ? Qt::AltModifier : Qt::NoModifier);
        EXPECT_EQ(entryChapters(), c.expected);
        EXPECT_EQ(panels->alerts.size(), c.sheet ? 1u : 0u);
        if (c.sheet && !panels->alerts.empty()) {
            EXPECT_EQ(panels->alerts[0].title, QStringLiteral("Markers omitted"));
            EXPECT_EQ(panels->alerts[0].buttons.size(), 1);
        }
        if (!c.selected.isEmpty()) {
            EXPECT_EQ(editor->storyMarkerTable()->sortedSelectedRows(), c.selected);
        }
        // The table shows the story as it is now.
        EXPECT_EQ(editor->storyMarkerTable()->model()->rowCount(), int(c.expected.size()));
    }
}

TEST_F(StoryEditorTest, ADropIsOneUndoStepAndEntriesAreNamedAfterTheirMarkers)
{
    ASSERT_TRUE(drop({1, 3}, false, 0));
    steps()->endAutoGroup();
    ASSERT_TRUE(drop({0}, false, 2));
    EXPECT_EQ(entryNames(), QStringList({"Harbour Entry", "Storm Entry", "Opening Entry"}));
    EXPECT_EQ(editor->storyMarkerTable()->model()->index(1, 1).data().toString(), QStringLiteral("Storm Entry"));
    undo();
    EXPECT_EQ(entryChapters(), std::vector<int>({1, 3}));
    undo();
    EXPECT_TRUE(entryChapters().empty());
    EXPECT_EQ(editor->storyMarkerTable()->model()->rowCount(), 0);

    // Renaming a chapter renames the entries that use it, in every story.
    ASSERT_NO_FATAL_FAILURE(addEntries({1, 0, 1}));
    DVDMarkerInterface(*project).setMarkerName(chapters[1], QStringLiteral("Quay"));
    drain();
    // (The model keeps sibling names apart: the second entry of a marker gets a number.)
    const QStringList names = entryNames();
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0], QStringLiteral("Quay Entry"));
    EXPECT_EQ(names[1], QStringLiteral("Opening Entry"));
    EXPECT_TRUE(names[2].startsWith(QStringLiteral("Quay Entry"))) << names[2].toStdString();
    EXPECT_EQ(editor->trackMarkerTable()->model()->index(1, 1).data().toString(), QStringLiteral("Quay"));
}

TEST_F(StoryEditorTest, DropsFromElsewhereAndItemsOfOtherKindsAreRefused)
{
    const std::unique_ptr<QMimeData> markers = dragOf({0}, false);
    int row = 0;
    // From the outline or another editor (another source) and from another program (none).
    QWidget elsewhere;
    EXPECT_EQ(editor->tableViewValidateDrop(editor->storyMarkerTable(), {markers.get(), &elsewhere, {}}, row),
              Qt::IgnoreAction);
    EXPECT_EQ(editor->tableViewValidateDrop(editor->storyMarkerTable(), {markers.get(), nullptr, {}}, row),
              Qt::IgnoreAction);
    // The story itself is not something an entry can be made of.
    QMimeData storyItem;
    VEZIProjectItem::writeToMimeData(storyItem, {*VEZIProjectItem::projectItemFromOID(story, *project)});
    EXPECT_EQ(editor->tableViewValidateDrop(editor->storyMarkerTable(),
                                            {&storyItem, editor->trackMarkerTable(), {}}, row),
              Qt::IgnoreAction);
    QMimeData text;
    text.setText(QStringLiteral("Harbour"));
    EXPECT_EQ(editor->tableViewValidateDrop(editor->storyMarkerTable(), {&text, editor->trackMarkerTable(), {}}, row),
              Qt::IgnoreAction);
    // The marker table is a source only.
    EXPECT_FALSE(editor->trackMarkerTable()->acceptDrops());
    EXPECT_TRUE(entryChapters().empty());
}

TEST_F(StoryEditorTest, ThreeMarkersOntoAStoryOfNinetyEightEntriesMakeOneAndShowTheSheet)
{
    std::vector<int> many;
    for (int i = 0; i < 98; ++i)
        many.push_back(i % 5);
    ASSERT_NO_FATAL_FAILURE(addEntries(many));
    EXPECT_TRUE(drop({0, 1, 2}, false, 98));
    const std::vector<int> after = entryChapters();
    ASSERT_EQ(after.size(), 99u);
    // Items are inserted from the last, each at the same row: the last marker is the one that fitted.
    EXPECT_EQ(after.back(), 2);
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].message, QStringLiteral("Some markers could not be added."));
}

TEST_F(StoryEditorTest, CopyAndPasteGoThroughTheClipboardAndDeleteKeysRemoveTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(addEntries({0, 1, 2}));
    VEZIStoryEntryTableView* entries = editor->storyMarkerTable();
    NorvExtendedTableView* markers = editor->trackMarkerTable();
    editor->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->view()));

    // Markers copied, pasted with nothing selected: appended, the selection stays empty.
    markers->selectRow(4);
    markers->setFocus();
    QTest::keyClick(markers, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(VEZIDragDropProjectItemsPboardType));
    entries->clearSelection();
    entries->setFocus();
    QTest::keyClick(entries, Qt::Key_V, Qt::ControlModifier);
    drain();
    EXPECT_EQ(entryChapters(), std::vector<int>({0, 1, 2, 4}));
    EXPECT_TRUE(entries->sortedSelectedRows().isEmpty());

    // With row 1 selected a paste goes before row 1; entries paste as copies of their markers.
    selectEntryRows({2});
    QTest::keyClick(entries, Qt::Key_C, Qt::ControlModifier);
    selectEntryRows({1});
    QTest::keyClick(entries, Qt::Key_V, Qt::ControlModifier);
    drain();
    EXPECT_EQ(entryChapters(), std::vector<int>({0, 2, 1, 2, 4}));
    EXPECT_EQ(entries->sortedSelectedRows(), QList<int>({1}));

    // Cut removes what it copied, and a paste brings it back (at the end, nothing selected):
    // the entry is gone by then, its marker is what the clipboard holds.
    selectEntryRows({0});
    QTest::keyClick(entries, Qt::Key_X, Qt::ControlModifier);
    drain();
    EXPECT_EQ(entryChapters(), std::vector<int>({2, 1, 2, 4}));
    entries->clearSelection();
    QTest::keyClick(entries, Qt::Key_V, Qt::ControlModifier);
    drain();
    EXPECT_EQ(entryChapters(), std::vector<int>({2, 1, 2, 4, 0}));
    EXPECT_TRUE(panels->alerts.empty());

    // Delete and Backspace remove the selected rows.
    selectEntryRows({0, 2});
    QTest::keyClick(entries, Qt::Key_Delete);
    drain();
    EXPECT_EQ(entryChapters(), std::vector<int>({1, 4, 0}));
    selectEntryRows({1});
    QTest::keyClick(entries, Qt::Key_Backspace);
    drain();
    EXPECT_EQ(entryChapters(), std::vector<int>({1, 0}));
    EXPECT_TRUE(entries->sortedSelectedRows().isEmpty());
}

TEST_F(StoryEditorTest, DeletingAChapterMarkerDeletesItsEntriesAndOneUndoBringsBothBack)
{
    ASSERT_NO_FATAL_FAILURE(addEntries({0, 2, 1, 2, 4}));
    ASSERT_TRUE(DVDTrackInterface(*project).deleteTrackMarker(track, chapters[2]));
    drain();
    EXPECT_EQ(DVDTrackInterface(*project).getNumTrackChapters(track), 4u);
    EXPECT_EQ(entryChapters(), std::vector<int>({0, 1, 4}));
    EXPECT_EQ(editor->trackMarkerTable()->model()->rowCount(), 4);
    EXPECT_EQ(editor->storyMarkerTable()->model()->rowCount(), 3);
    undo();
    EXPECT_EQ(DVDTrackInterface(*project).getNumTrackChapters(track), 5u);
    EXPECT_EQ(entryChapters(), std::vector<int>({0, 2, 1, 2, 4}));
    EXPECT_EQ(editor->storyMarkerTable()->model()->rowCount(), 5);
}

TEST_F(StoryEditorTest, TheRunningTimeOfAScrolledRowIsTheSumOfTheEntriesUpToIt)
{
    std::vector<int> order;
    for (int i = 0; i < 60; ++i)
        order.push_back((i * 3) % 5);
    ASSERT_NO_FATAL_FAILURE(addEntries(order));
    std::vector<uint64_t> expected;
    uint64_t sum = 0;
    for (int c : order)
        expected.push_back(sum += chapterLength(c));
    VEZIStoryEntryTableView* table = editor->storyMarkerTable();
    editor->view()->resize(700, 220);
    editor->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->view()));
    // Scrolled down, further down, back up, to the top and to the end: every row the same as a sum.
    for (int top : {20, 41, 7, 0, 59, 33}) {
        SCOPED_TRACE(top);
        table->scrollTo(table->model()->index(top, 0), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        for (int row = 0; row < int(order.size()); ++row)
            ASSERT_EQ(editor->getRunningTime(row), expected[size_t(row)]) << row;
        EXPECT_EQ(editor->firstVisibleStoryEntryRow(), table->rowAt(0));
        // What the table shows is the same time in the track's timecode format.
        const QModelIndex shown = table->model()->index(table->rowAt(0), 2);
        EXPECT_EQ(shown.data(Qt::UserRole).toULongLong(), expected[size_t(table->rowAt(0))]);
    }
    EXPECT_EQ(editor->getRunningTime(59), DVDStoryInterface(*project).getStoryLength(story));
    // The start of the selection is the running time of the row above it.
    selectEntryRows({10});
    EXPECT_EQ(editor->currentTime(), qint64(expected[9]));
}
