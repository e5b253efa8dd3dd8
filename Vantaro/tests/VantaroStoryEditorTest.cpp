// The story editor in the program's own window, as an author uses it: a story made now on a track
// of five chapters opens with a double click in the project outline; its five entries are built by
// copying chapter markers and pasting them into the entries, one entry is cut and pasted at the
// end (the story reordered) and the paste undone and redone; a double click shows an entry in the
// viewer; Simulate plays the story in the simulator; the project is saved, plistutil reads the
// entries' names in the story's order, and opened again the story is unchanged. Pictures of the
// window go to the test output folder.
#include "ProgramTestLoop.h"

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

class StoryEditorPanels : public VEZIShellPanels {
public:
    QString savePath;
    int alerts = 0;
    int runAlert(const VEZIAlert& alert) override
    {
        ++alerts;
        const int dontSave = int(alert.buttons.indexOf(VEZIProjectDocument::appGeneral(QStringLiteral("VEZIProjectDocumentDontSave"))));
        return dontSave >= 0 ? dontSave : 0;
    }
    QString runSavePanel(const QString&, const QString&) override { return savePath; }
};

void storyEditorAcceptFirstLaunchDialog()
{
    QTimer::singleShot(50, qApp, [] {
        auto* dialog = dynamic_cast<VEZITemplateStartupController*>(QApplication::activeModalWidget());
        if (!dialog)
            return storyEditorAcceptFirstLaunchDialog();
        dialog->setSelectedType(VEZIWorkspaceTemplate::kBasicType);
        dialog->ok();
    });
}

QString storyEditorOutputFolder()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

class ProgramStoryEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_DATA_DIRS", home.filePath("machine").toUtf8());
        Platform::UserDefaults::standard().setInteger(0, QStringLiteral("LaunchAction"));
        panels->savePath = home.filePath(QStringLiteral("Story.qavproj"));
        VEZIShellPanels::setShared(panels);
        VEZIWorkspaceTemplateManager::setSharedInstance(nullptr);
        storyEditorAcceptFirstLaunchDialog();
        ASSERT_NO_FATAL_FAILURE(launch({}));
    }
    void launch(const QStringList& files)
    {
        delegate = std::make_unique<VEZIAppDelegate>();
        delegate->applicationWillFinishLaunching();
        delegate->openFilesOrUntitled(files);
        delegate->applicationDidFinishLaunching();
        programRunLoop();
        document = VEZIDocumentController::sharedDocumentController().currentDocument();
        ASSERT_NE(document, nullptr);
        workspace = dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace());
        ASSERT_NE(workspace, nullptr);
        window = qobject_cast<QMainWindow*>(workspace->view()->window());
        ASSERT_NE(window, nullptr);
        window->resize(1400, 950);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        programRunLoop();
    }
    void quit()
    {
        ASSERT_TRUE(delegate->applicationShouldTerminate());
        delegate->applicationWillTerminate();
        delegate.reset();
        document = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void TearDown() override
    {
        if (delegate) {
            if (document)
                document->setDocumentEdited(false);
            EXPECT_TRUE(delegate->applicationShouldTerminate());
            delegate->applicationWillTerminate();
            delegate.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VEZIShellPanels::setShared(nullptr);
        VEZIShellComponents::setShared(nullptr);
        VEZIWorkspaceTemplateManager::setSharedInstance(nullptr);
        Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("LaunchAction"));
    }
    // The first track with an NTSC movie of ten GOPs made now, cut into five named chapters, and a
    // story of it.
    DVDOID fixtureStory()
    {
        VEZIProject& project = *document->project();
        const QString movie = home.filePath(QStringLiteral("ntsc.m2v"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", "150",
                      "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v",
                      "4M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", movie});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        DVDOID assetID = 0, unused = 0;
        DVDAssetFolderInterface(project).newAssetInMainFolder(movie, &assetID, &unused, 0, 0, false);
        auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(assetID));
        EXPECT_NE(asset, nullptr);
        if (!asset)
            return 0;
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            asset->doParse();
        DVDTrackInterface tracks(project);
        track = tracks.getDiskTrackID(0);
        if (tracks.getNumTrackVideoStreams(track, false) == 0)
            tracks.createEmptyStreamsForTrack(track);
        tracks.PopulateTrackWithVideoAsset(track, asset->getID(), true, false);
        programRunLoop();
        for (int gops : {1, 3, 4, 7})
            EXPECT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, uint64_t(gops) * 15 * 900900)));
        const char* names[] = {"Opening", "Harbour", "Market", "Storm", "Home"};
        for (int32_t i = 0; i < 5; ++i)
            DVDMarkerInterface(project).setMarkerName(tracks.getTrackChapterID(track, i), QString::fromLatin1(names[i]));
        const DVDOID story = tracks.newTrackStory(track);
        DVDStoryInterface(project).setStoryName(story, QStringLiteral("Tour"));
        programRunLoop();
        return story;
    }
    void doubleClickInOutline(DVDOID oid)
    {
        auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
        ASSERT_NE(outline, nullptr);
        VEZIProjectHierarchyModule* hierarchy = outline->hierarchyModule();
        NorvExtendedOutlineView* view = hierarchy->outlineView();
        ASSERT_TRUE(programWaitFor([&] { return view->isVisible(); }));
        view->expandAll();
        programRunLoop();
        const QModelIndex found = hierarchy->outlineModel()->indexForOID(oid);
        ASSERT_TRUE(found.isValid());
        view->scrollTo(found);
        const QPoint at = view->visualRect(found).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        programRunLoop();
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
        programRunLoop(50);
    }
    static void key(QWidget* to, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(to, k, modifiers);
        programRunLoop(50);
    }
    void shot(const char* name)
    {
        const QString png = QDir(storyEditorOutputFolder()).absoluteFilePath(QString::fromLatin1(name));
        EXPECT_TRUE(window->grab().toImage().save(png));
        std::cout << "screenshot: " << png.toStdString() << std::endl;
    }

    QTemporaryDir home;
    std::shared_ptr<StoryEditorPanels> panels = std::make_shared<StoryEditorPanels>();
    std::unique_ptr<VEZIAppDelegate> delegate;
    VEZIProjectDocument* document = nullptr;
    VEZIProjectWorkspaceModule* workspace = nullptr;
    QMainWindow* window = nullptr;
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
    programRunLoop();
    undo->undo();
    programRunLoop();
    EXPECT_EQ(entryNames(story).size(), 4) << "undo takes the paste back";
    undo->redo();
    programRunLoop();
    EXPECT_EQ(entryNames(story), order);
    EXPECT_EQ(entries->model()->rowCount(), 5);
    EXPECT_EQ(entries->model()->index(4, 2).data(Qt::UserRole).toULongLong(), DVDStoryInterface(*document->project()).getStoryLength(story))
        << "the last running time is the story's length";

    // A double click shows the entry in the viewer.
    QTest::mouseDClick(entries->viewport(), Qt::LeftButton, {}, entries->visualRect(entries->model()->index(2, 1)).center());
    programRunLoop(300);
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
        QTimer::singleShot(1500, modal, [modal] { modal->close(); });
    };
    QTimer::singleShot(100, qApp, closeSimulator);
    simulateItem->trigger();
    programRunLoop();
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
