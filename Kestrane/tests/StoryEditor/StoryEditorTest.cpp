// The story editor on a track of five chapters: drops and pastes of markers and entries (a table of
// cases, with the omitted-markers sheet), the 99-entry limit, deleting by key, entry names that
// follow their markers, a chapter marker's deletion taking its entries along (one undo step), and
// the running time of scrolled rows against a plain sum. A story built in the editor is compiled and
// played by libdvdnav's player beside the simulator.
#include "StoryEditorFixture.h"
#ifdef SOLVANE_DVDNAV_PLAY
#include "../Simulator/SimWalkSupport.h"
#endif

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProcess>
#include <QTest>

#include <cmath>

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

TEST_F(StoryEditorTest, TheStoryPopUpListsTheStoriesTheTrackHasWhenItOpens)
{
    QComboBox* popup = editor->storySelectorPopup();
    ASSERT_EQ(popup->count(), 1);
    const auto open = [&] {
        popup->showPopup();
        drain();
        popup->hidePopup();
    };
    // Stories added to and deleted from the track while the editor is open: the pop-up is filled
    // again as it opens, in the track's order, with the edited story chosen.
    DVDTrackInterface tracks(*project);
    const DVDOID second = tracks.newTrackStory(track);
    const DVDOID third = tracks.newTrackStory(track);
    ASSERT_TRUE(isValidOID(second));
    ASSERT_TRUE(isValidOID(third));
    tracks.setPropertyName(second, QStringLiteral("Second"));
    tracks.setPropertyName(third, QStringLiteral("Third"));
    drain();
    open();
    ASSERT_EQ(popup->count(), 3);
    EXPECT_EQ(popup->itemText(1), QStringLiteral("Second"));
    EXPECT_EQ(popup->itemText(2), QStringLiteral("Third"));
    EXPECT_EQ(popup->currentIndex(), 0);
    ASSERT_TRUE(tracks.deleteTrackStory(track, second));
    drain();
    open();
    ASSERT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->itemText(1), QStringLiteral("Third"));
    editor->changeStory(1);
    drain();
    EXPECT_EQ(editor->oid(), third);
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

#ifdef SOLVANE_DVDNAV_PLAY
// A story built in the editor out of the track's order (markers dropped in two goes, then the first
// entry moved after the last) and compiled, the disc starting with it. The simulator, from the
// disc's start through the story with the next-chapter key, plays the track's chapters in the
// story's order; libdvdnav's player plays the story's title through its five chapters, and the
// pictures it plays run through the track's GOPs in that same order.
TEST_F(StoryEditorTest, AStoryBuiltInTheEditorPlaysInItsOrderOnTheBuiltDiscAsInTheSimulator)
{
    ASSERT_TRUE(drop({4, 2}, false, 0));
    ASSERT_TRUE(drop({0, 1, 3}, false, 1));
    ASSERT_TRUE(drop({0}, true, 5));
    const std::vector<int> order{0, 1, 3, 2, 4};
    ASSERT_EQ(entryChapters(), order);
    DVDDiskInterface(*project).setDiskStartupAction(story);
    drain();
    const QString folder = path(QStringLiteral("StoryDisc"));
    ASSERT_EQ(sim_walk::buildDisc(document->sharedProject(), folder), 0u);

    // The simulator: the chapter of the track each step plays, and the story's title number.
    std::vector<int> simulated;
    int title = 0;
    {
        sim_test::SimFixture sim;
        const std::shared_ptr<DVDProject> own = sim.project;
        sim.project = document->sharedProject();
        sim_walk::SimWalker walker(sim, sim.project);
        CSimulatorEngine& engine = sim.makeEngine();
        engine.SetViews(&walker.video, &walker.menu);
        engine.OnFirstPlay();
        walker.settle();
        title = int(engine.GetSPRM(4));
        DVDStoryInterface stories(*project);
        for (size_t step = 0; step < order.size(); ++step) {
            DVDOID marker = stories.getEntryMarkerRef(engine.GetCurChapter());
            if (!isValidOID(marker))
                marker = engine.GetCurChapter();
            const auto it = std::find(chapters.cbegin(), chapters.cend(), marker);
            simulated.push_back(it == chapters.cend() ? -1 : int(it - chapters.cbegin()));
            engine.OnSkipNext();
            walker.settle();
        }
        sim.engine.reset();
        sim.project = own;
    }
    EXPECT_EQ(simulated, order);
    ASSERT_GT(title, 0);

    // The player: the story's title through chapters 1 to 5, its pictures dumped; the key frames'
    // GOPs (15 frames of 3003 ticks) come in the order of the chapters the simulator played.
    const QString dump = path(QStringLiteral("story.vob"));
    const CompilerTest::ToolRun played = CompilerTest::runMerged(
        QStringLiteral(SOLVANE_DVDNAV_PLAY), {QStringLiteral("--title"), QString::number(title), QStringLiteral("--dump"), dump, folder});
    ASSERT_EQ(played.exitCode, 0) << played.output.toStdString();
    QStringList cells;
    for (const QString& line : played.output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("cell domain=VTS ")) && line.contains(QStringLiteral(" title=%1 ").arg(title)))
            cells << line.section(QLatin1Char(' '), 4, 4);
    EXPECT_EQ(cells, QStringList({"chapter=1", "chapter=2", "chapter=3", "chapter=4", "chapter=5"})) << played.output.toStdString();
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts,flags",
                                             "-of", "csv=p=0", dump});
    ASSERT_TRUE(probe.waitForFinished(60000));
    std::vector<qint64> keyFrames;
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 pts = line.section(QLatin1Char(','), 0, 0).toLongLong(&ok);
        if (ok && line.section(QLatin1Char(','), 1, 1).contains(QLatin1Char('K')))
            keyFrames.push_back(pts);
    }
    ASSERT_FALSE(keyFrames.empty());
    // Each of the movie's ten GOPs counted where it first plays (the player reads a cell's first
    // GOP again after a jump, and the title's last pack may carry a closing picture).
    const qint64 earliest = *std::min_element(keyFrames.cbegin(), keyFrames.cend());
    std::vector<int> gops;
    for (const qint64 pts : keyFrames) {
        const int gop = int(std::llround(double(pts - earliest) / (15.0 * 3003.0)));
        if (gop < 10 && std::find(gops.cbegin(), gops.cend(), gop) == gops.cend())
            gops.push_back(gop);
    }
    // Chapters of 1, 2, 1, 3 and 3 GOPs.
    const std::vector<std::vector<int>> chapterGops{{0}, {1, 2}, {3}, {4, 5, 6}, {7, 8, 9}};
    std::vector<int> expected;
    for (const int chapter : simulated)
        if (chapter >= 0)
            expected.insert(expected.end(), chapterGops[size_t(chapter)].cbegin(), chapterGops[size_t(chapter)].cend());
    EXPECT_EQ(gops, expected);
}
#endif
