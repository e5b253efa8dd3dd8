// The story editor in the program's own window, as an author uses it: a story made now on a track
// of five chapters opens with a double click in the project outline; its five entries are built by
// copying chapter markers and pasting them into the entries, one entry is cut and pasted at the
// end (the story reordered) and the paste undone and redone; a double click shows an entry in the
// viewer; Simulate plays the story in the simulator; the project is saved, plistutil reads the
// entries' names in the story's order, and opened again the story is unchanged. Pictures of the
// window go to the test output folder. The viewer shows the selected entry again when the entry table
// takes the keyboard and when the movie under it changes.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "OutlineView/QAVOutlineModule.h"
#include "Runtime/UserDefaults.h"
#include "SimulatorModule/SimulatorModule.h"
#include "StoryEditor/VEZIStoryEditorModule.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPreviewView.h"
#include "Viewer/VEZIProjectPreviewModule.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>

namespace {

class ProgramStoryEditorTest : public ProgramWindowFixture {
protected:
    void SetUp() override
    {
        panels->savePath = home.filePath(QStringLiteral("Story.qavproj"));
        ProgramWindowFixture::SetUp();
    }
    // The first track with an NTSC movie of ten GOPs made now, cut into five named chapters, and a
    // story of it.
    DVDOID fixtureStory()
    {
        VEZIProject& project = *document->project();
        track = movieTrack(150, false);
        DVDTrackInterface tracks(project);
        for (int gops : {1, 3, 4, 7})
            EXPECT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, uint64_t(gops) * 15 * 900900)));
        const char* names[] = {"Opening", "Harbour", "Market", "Storm", "Home"};
        for (int32_t i = 0; i < 5; ++i)
            DVDMarkerInterface(project).setMarkerName(tracks.getTrackChapterID(track, i), QString::fromLatin1(names[i]));
        const DVDOID story = tracks.newTrackStory(track);
        DVDStoryInterface(project).setStoryName(story, QStringLiteral("Tour"));
        programRunUntilIdle();
        return story;
    }
    VEZIStoryEditorModule* editor() const
    {
        return dynamic_cast<VEZIStoryEditorModule*>(workspace->moduleWithClass(VEZIStoryEditorModuleClassName));
    }
    QStringList entryNames(DVDOID story) const
    {
        DVDStoryInterface stories(*document->project());
        QStringList names;
        for (uint32_t i = 0; i < stories.getNumStoryEntries(story); ++i)
            names << stories.getPropertyName(stories.getStoryEntryID(story, i));
        return names;
    }
    // A click on the row of a table (Ctrl adds it to the selection).
    static void clickRow(QAbstractItemView* table, int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(table->model()->index(row, 1)).center());
        programRunUntilIdle();
    }
    static void key(QWidget* to, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(to, k, modifiers);
        programRunUntilIdle();
    }
    void shot(const char* name)
    {
        const QString png = QDir(programTestOutputFolder()).absoluteFilePath(QString::fromLatin1(name));
        EXPECT_TRUE(window->grab().toImage().save(png));
        std::cout << "screenshot: " << png.toStdString() << std::endl;
    }

    DVDOID track = 0;
};

} // namespace

TEST_F(ProgramStoryEditorTest, AnAuthorBuildsReordersSimulatesSavesAndReopensAStory)
{
    const DVDOID story = fixtureStory();
    ASSERT_TRUE(isValidOID(story));
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(story));
    VEZIStoryEditorModule* e = editor();
    ASSERT_NE(e, nullptr) << "a double click on a story opens the story editor";
    EXPECT_EQ(e->storyOID(), story);
    ASSERT_TRUE(programWaitFor([&] { return e->isViewLoaded() && e->view()->isVisible(); }));
    EXPECT_EQ(e->view()->window(), window) << "in a quadrant of the project's window";
    EXPECT_EQ(e->storySelectorPopup()->currentText(), QStringLiteral("Tour"));
    NorvExtendedTableView* markers = e->trackMarkerTable();
    VEZIStoryEntryTableView* entries = e->storyMarkerTable();
    ASSERT_TRUE(programWaitFor([&] { return markers->model()->rowCount() == 5 && markers->isVisible(); }));

    // Markers 5 and 3 copied and pasted into the empty story, then 1, 2 and 4 pasted before the
    // second entry.
    clickRow(markers, 4);
    clickRow(markers, 2, Qt::ControlModifier);
    key(markers, Qt::Key_C, Qt::ControlModifier);
    clickRow(entries, 0); // nothing there: no selection
    key(entries, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(entryNames(story), QStringList({"Market Entry", "Home Entry"}));
    clickRow(markers, 0);
    clickRow(markers, 1, Qt::ControlModifier);
    clickRow(markers, 3, Qt::ControlModifier);
    key(markers, Qt::Key_C, Qt::ControlModifier);
    clickRow(entries, 1);
    key(entries, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(entryNames(story), QStringList({"Market Entry", "Opening Entry", "Harbour Entry", "Storm Entry", "Home Entry"}));

    // Reordered: the first entry cut and pasted at the end (nothing selected).
    clickRow(entries, 0);
    key(entries, Qt::Key_X, Qt::ControlModifier);
    entries->clearSelection();
    key(entries, Qt::Key_V, Qt::ControlModifier);
    const QStringList order{"Opening Entry", "Harbour Entry", "Storm Entry", "Home Entry", "Market Entry"};
    ASSERT_EQ(entryNames(story), order);
    KorrelUndoManager* undo = document->project()->getUndoManager()->getKorrelUndoManager();
    programRunUntilIdle();
    undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(entryNames(story).size(), 4) << "undo takes the paste back";
    undo->redo();
    programRunUntilIdle();
    EXPECT_EQ(entryNames(story), order);
    EXPECT_EQ(entries->model()->rowCount(), 5);
    EXPECT_EQ(entries->model()->index(4, 2).data(Qt::UserRole).toULongLong(), DVDStoryInterface(*document->project()).getStoryLength(story))
        << "the last running time is the story's length";

    // A double click shows the entry in the viewer.
    QTest::mouseDClick(entries->viewport(), Qt::LeftButton, {}, entries->visualRect(entries->model()->index(2, 1)).center());
    programRunUntilIdle();
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(programWaitFor([&] { return viewer->shownObject() == story; })) << "the viewer shows the story";
    shot("vantaro-story-editor.png");

    // Simulate from the entry table's menu: the simulator window opens on the story; closing it ends the run.
    QAction* simulateItem = nullptr;
    QMenu* menu = e->tableViewMenuForTableColumn(entries, 1, -1);
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions())
        if (item->data().toInt() == VEZIStoryEditorModule::kSimulateMenuItemTag)
            simulateItem = item;
    ASSERT_NE(simulateItem, nullptr);
    EXPECT_EQ(simulateItem->text(), QStringLiteral("Simulate Story"));
    ASSERT_TRUE(simulateItem->isEnabled());
    bool simulatorShown = false;
    std::function<void()> closeSimulator = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !SimulatorModule::runningModule()) {
            QTimer::singleShot(100, qApp, closeSimulator);
            return;
        }
        simulatorShown = true;
        // Closed once its window is on the screen.
        auto* shownYet = new QTimer(modal);
        QObject::connect(shownYet, &QTimer::timeout, modal, [modal, shownYet] {
            if (modal->isVisible() && modal->windowHandle() && modal->windowHandle()->isExposed()) {
                shownYet->stop();
                modal->close();
            }
        });
        shownYet->start(20);
    };
    QTimer::singleShot(100, qApp, closeSimulator);
    simulateItem->trigger();
    programRunUntilIdle();
    EXPECT_TRUE(simulatorShown) << "the simulator played the story";

    // Saved: plistutil reads the entries' names in the story's order.
    ASSERT_TRUE(document->saveDocumentAs());
    const QString bundle = document->fileName();
    int filesWithEntries = 0;
    QDirIterator files(bundle, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QProcess plistutil;
        plistutil.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), files.next(), QStringLiteral("-f"), QStringLiteral("xml")});
        if (!plistutil.waitForFinished(20000) || plistutil.exitCode() != 0)
            continue;
        const QString xml = QString::fromUtf8(plistutil.readAllStandardOutput());
        if (!xml.contains(QStringLiteral("Opening Entry")))
            continue;
        ++filesWithEntries;
        qsizetype last = -1;
        for (const QString& name : order) {
            const qsizetype at = xml.indexOf(QStringLiteral(">") + name + QStringLiteral("<"));
            EXPECT_GT(at, last) << name.toStdString() << " in the story's order";
            last = at;
        }
    }
    EXPECT_GE(filesWithEntries, 1) << "a file of the saved project holds the entries";

    // Opened again: the same story.
    ASSERT_NO_FATAL_FAILURE(quit());
    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    DVDTrackInterface tracks(*document->project());
    ASSERT_EQ(tracks.getNumTrackStories(tracks.getDiskTrackID(0)), 1u);
    const DVDOID reopened = tracks.getTrackStoryID(tracks.getDiskTrackID(0), 0);
    EXPECT_EQ(entryNames(reopened), order);
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(reopened));
    e = editor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return e->view()->isVisible() && e->storyMarkerTable()->model()->rowCount() == 5; }));
    EXPECT_EQ(e->storyMarkerTable()->model()->index(0, 1).data().toString(), QStringLiteral("Opening Entry"));
    shot("vantaro-story-editor-reopened.png");
}

// The viewer follows the entry table: when the table takes the keyboard it shows the selected entry,
// and when the movie under the selected entry changes the entry is shown again.
TEST_F(ProgramStoryEditorTest, TheViewerShowsTheSelectedEntryWhenTheTableTakesTheKeyboardOrItsMovieChanges)
{
    const DVDOID story = fixtureStory();
    ASSERT_TRUE(isValidOID(story));
    VEZIProject& project = *document->project();
    DVDStoryInterface stories(project);
    DVDTrackInterface tracks(project);
    for (int32_t chapter : {3, 0, 4, 1}) {
        const DVDOID entry = stories.newStoryEntry(story, -1);
        programRunUntilIdle();
        stories.setEntryMarkerRef(entry, tracks.getTrackChapterID(track, chapter));
    }
    programRunUntilIdle();
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(story));
    VEZIStoryEditorModule* e = editor();
    ASSERT_NE(e, nullptr);
    NorvExtendedTableView* markers = e->trackMarkerTable();
    VEZIStoryEntryTableView* entries = e->storyMarkerTable();
    ASSERT_TRUE(programWaitFor([&] { return entries->isVisible() && entries->model()->rowCount() == 4; }));

    // A double click on the first entry shows the story in the viewer at its start.
    QTest::mouseDClick(entries->viewport(), Qt::LeftButton, {}, entries->visualRect(entries->model()->index(0, 1)).center());
    programRunUntilIdle();
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return viewer->shownObject() == story; }));
    auto* submodule = dynamic_cast<QAVPreviewSubmodule*>(viewer->currentModule());
    ASSERT_NE(submodule, nullptr);
    VEZIPreviewView* view = submodule->previewView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(programWaitFor([&] { return view->currentTime() == 0; }));

    // The keyboard goes to the marker table, and the third entry is selected meanwhile: the viewer
    // stays where it is until the entry table takes the keyboard again.
    markers->setFocus(Qt::OtherFocusReason);
    programRunUntilIdle();
    entries->selectionModel()->select(entries->model()->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    programRunUntilIdle();
    const uint64_t third = uint64_t(e->currentTime());
    ASSERT_GT(third, 0u);
    EXPECT_EQ(view->currentTime(), 0u);
    entries->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(programWaitFor([&] { return view->currentTime() == third; })) << view->currentTime() << " for " << third;

    // The viewer moved away; the movie under the third entry's marker changes (its file's date, as
    // a refresh of the asset writes it): the entry is shown again.
    viewer->setCurrentTime(0);
    programRunUntilIdle();
    ASSERT_EQ(view->currentTime(), 0u);
    uint64_t offset = 0;
    const DVDOID marker = stories.getEntryMarkerRef(stories.getStoryEntryID(story, 2));
    const DVDOID movie = tracks.GetTrackMarkerClipAssetIDAndOffset(track, marker, &offset);
    ASSERT_TRUE(isValidOID(movie));
    ASSERT_TRUE(MethodsFromInterfaceLayer(project).setUInt32Property(movie, QStringLiteral("OrgFileModDate"), 1234567u));
    EXPECT_TRUE(programWaitFor([&] { return view->currentTime() == third; })) << view->currentTime() << " for " << third;
}
