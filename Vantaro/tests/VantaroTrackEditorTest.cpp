// The track editor in the program's own window, as an author uses it: a double click on the track in
// the project outline opens it where it can be seen; keys typed into the window zoom one step at a
// time, play and stop, and add a chapter marker at the play cursor; Track > Import Markers reads a
// marker list; the project is saved, and opened again the track shows the same zoom and scroll
// position. Pictures of the editor go to the test output folder.
#include "ProgramWindowFixture.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDPictureAsset.h"
#include <QStyleHints>

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "OutlineView/QAVOutlineModule.h"
#include "InfoPanes/QAVXUOPList.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneMarkerViewModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Timeline/VEZITimescaleView.h"
#include "Utilities/VEZIOutlineViewForPanels.h"
#include "OutlineView/QAVProjectOutlineEditor.h"
#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshReporter.h"
#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRContext.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "Timeline/QAVStreamScrollView.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectHierarchyModule.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"
#include "Viewer/VEZIProjectPreviewModule.h"
#include "SimulatorModule/SimulatorModule.h"
#include "Commands/VEZIDocumentCommands.h"
#include "SubtitleEditor/VEZISubtitleEditorModule.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/Subtitles/VEZISubtitleTextView.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "MenuEditor/VEZIMenuGuideTracker.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditorDrawings.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QDirIterator>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <iostream>

namespace {

constexpr uint64_t kTrackEditorSecond = 27000000;

class ProgramTrackEditorTest : public ProgramWindowFixture {
protected:
    void SetUp() override
    {
        panels->savePath = home.filePath(QStringLiteral("Track.qavproj"));
        ProgramWindowFixture::SetUp();
    }
    // A PAL project whose first track holds a 25 fps movie of the frames, made now.
    DVDOID palMovieTrack(int frames) { return movieTrack(frames, true); }
    VEZIProjectTimelineEditorModule* editor() const
    {
        return dynamic_cast<VEZIProjectTimelineEditorModule*>(
            workspace->moduleWithClass(VEZIProjectTimelineEditorModuleClassName));
    }
    // The track opened in the editor with a double click on it in the project outline, until the editor
    // shows and more than minWidth of its primary row is in sight.
    void openTrack(DVDOID track, VEZIProjectTimelineEditorModule** opened, VEZIVideoStreamView** primary, qreal minWidth = 100)
    {
        ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
        VEZIProjectTimelineEditorModule* e = editor();
        ASSERT_NE(e, nullptr);
        VEZIVideoStreamView* row = e->primaryRow();
        ASSERT_TRUE(programWaitFor([&] { return e->view()->isVisible() && row->visibleRect().width() > minWidth; }));
        *opened = e;
        *primary = row;
    }
    // A two-second subtitle clip made at two seconds in the track's first subtitle stream, opened in the
    // subtitle editor as the outline's Edit command opens it.
    void editNewSubtitleClip(DVDOID track, VEZISubtitleEditorModule** opened)
    {
        VEZIProject* project = document->project();
        DVDTrackInterface tracks(*project);
        DVDOID subtitles = tracks.getTrackSubtitleStreamID(track, 0);
        if (!isValidOID(subtitles))
            subtitles = tracks.newTrackSubtitleStream(track);
        const DVDOID clip =
            DVDStreamInterface(*project).newStreamClipAt(subtitles, 0, 2 * kTrackEditorSecond, 2 * kTrackEditorSecond);
        ASSERT_TRUE(isValidOID(clip));
        programRunUntilIdle();
        *opened = dynamic_cast<VEZISubtitleEditorModule*>(VEZIDocumentCommands(*document, workspace).editOID(clip));
        ASSERT_NE(*opened, nullptr);
    }
    // A key typed on the keyboard of the window that holds the editor (to its focused widget, through
    // the window's shortcuts).
    void type(QWidget* in, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(in->window()->windowHandle(), key, modifiers);
        programRunUntilIdle();
    }
    // Chooses the item of a main menu as a click on the menu bar and on the item would.
    void chooseMenuItem(QMenu* menu, const QString& prefix)
    {
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(programWaitFor([menu] { return menu->isVisible(); }));
        programRunUntilIdle();
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->text().remove(u'&').startsWith(prefix))
                item = a;
        ASSERT_NE(item, nullptr) << prefix.toStdString();
        ASSERT_TRUE(item->isEnabled()) << prefix.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        programRunUntilIdle();
    }

};

// The cases in five suites, which ctest runs side by side: the editor's first uses, its chapters, the
// chapters' limit (a long movie of its own), drops on the video row and the rows below it.
class ProgramTrackEditorChapters : public ProgramTrackEditorTest {};
class ProgramTrackEditorChapterLimit : public ProgramTrackEditorTest {};
class ProgramTrackEditorDrops : public ProgramTrackEditorTest {};
class ProgramTrackEditorRows : public ProgramTrackEditorTest {};
// The ruler's context menus, opened and chosen from with the X server's own mouse.
class ProgramTrackEditorMenus : public ProgramTrackEditorTest {
protected:
    bool needsXdotool() const override { return true; }
    // A right click on the ruler at the point, as the window system's mouse gives it; the menu that
    // opens, none when none does.
    QMenu* openRulerMenu(VEZITimescaleView* ruler, QPoint at)
    {
        const QPoint global = ruler->mapToGlobal(at);
        EXPECT_TRUE(programXdotool({"mousemove", QString::number(global.x() + 4), QString::number(global.y()), "mousemove",
                                    QString::number(global.x()), QString::number(global.y()), "click", "3"}));
        QMenu* menu = nullptr;
        programWaitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        });
        programRunUntilIdle();
        return menu;
    }
    // The item of the menu whose text begins with prefix; none when there is none.
    static QAction* menuItem(QMenu* menu, const QString& prefix)
    {
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && item->text().remove(u'&').startsWith(prefix))
                return item;
        return nullptr;
    }
    // The right click at the point, then a click on the item (which must be enabled); the menu
    // closes and what it set off is done.
    void chooseFromRulerMenu(VEZITimescaleView* ruler, QPoint at, const QString& prefix)
    {
        QMenu* menu = openRulerMenu(ruler, at);
        ASSERT_NE(menu, nullptr) << prefix.toStdString();
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(menu, prefix));
    }
    // A click on the menu's item (which must be enabled); the menu closes and what it set off is done.
    void chooseFromMenu(QMenu* menu, const QString& prefix)
    {
        QAction* item = menuItem(menu, prefix);
        ASSERT_NE(item, nullptr) << prefix.toStdString();
        ASSERT_TRUE(item->isEnabled()) << prefix.toStdString();
        const QPoint global = menu->mapToGlobal(menu->actionGeometry(item).center());
        ASSERT_TRUE(programXdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"}));
        ASSERT_TRUE(programWaitFor([&] { return !menu->isVisible(); })) << prefix.toStdString();
        programRunUntilIdle();
    }
};

} // namespace

TEST_F(ProgramTrackEditorTest, AnAuthorOpensZoomsPlaysMarksImportsSavesAndReopensATrack)
{
    const DVDOID track = palMovieTrack(150);
    ASSERT_TRUE(isValidOID(track));
    VEZIProject* project = document->project();
    DVDTrackInterface tracks(*project);
    // Selecting the track marks it selected in the project (an edit); saved after that, the
    // double click that opens it must leave the project as saved.
    ASSERT_NO_FATAL_FAILURE(clickInOutline(track, false));
    ASSERT_TRUE(document->saveDocumentAs());
    ASSERT_FALSE(document->isDocumentEdited());

    // A double click on the track opens it in the track editor, in sight and with the keyboard.
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
    VEZIProjectTimelineEditorModule* e = editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->trackOID(), track);
    ASSERT_TRUE(programWaitFor([&] { return e->isViewLoaded() && e->view()->isVisible(); }))
        << "the editor shows without being torn off";
    EXPECT_FALSE(document->isDocumentEdited()) << "opening a track is no edit";
    VEZIVideoStreamView* row = e->primaryRow();
    ASSERT_TRUE(programWaitFor([&] { return row->visibleRect().width() > 100; }));
    EXPECT_EQ(row->window()->focusWidget(), row) << "the primary row has the keyboard";
    EXPECT_EQ(e->ruler()->clientView(), row);
    EXPECT_EQ(e->audioRow(0)->streamID(), tracks.getTrackAudioStreamID(track, 0));
    EXPECT_EQ(e->subtitleRow(0)->streamID(), tracks.getTrackSubtitleStreamID(track, 0));
    EXPECT_FLOAT_EQ(row->zoomValue(), 1.0f) << "a new track opens fitted";

    // Ctrl+"+" zooms in one tenth of the track at a time, Ctrl+"_" out again; every row follows.
    ASSERT_TRUE(row->canZoom());
    type(row, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(row->zoomValue(), 0.9f, 0.001f) << "one step";
    type(row, Qt::Key_Plus, Qt::ControlModifier);
    type(row, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(row->zoomValue(), 0.7f, 0.001f) << "one step a key";
    type(row, Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier);
    const float zoom = row->zoomValue();
    EXPECT_NEAR(zoom, 0.8f, 0.001f);
    EXPECT_FLOAT_EQ(e->audioRow(0)->zoomValue(), zoom);
    EXPECT_FLOAT_EQ(e->getTimelineExtProp_ZoomLevel(), zoom);

    // The lowest table's scroller scrolls all rows.
    QScrollBar* scroller = e->streamTable(3)->horizontalScrollBar();
    ASSERT_GT(scroller->maximum(), 40);
    scroller->setValue(40);
    programRunUntilIdle();
    EXPECT_EQ(e->streamTable(0)->horizontalScrollBar()->value(), 40);
    const float scrolled = float(row->visibleRect().x());
    EXPECT_FLOAT_EQ(e->getTimelineExtProp_ScrolledXPosition(), scrolled);

    // Space plays the track in the window's viewer, a second Space stops it.
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    ASSERT_NE(viewer, nullptr);
    type(row, Qt::Key_Space);
    EXPECT_TRUE(programWaitFor([&] { return viewer->isPlaying(); })) << "Space plays";
    EXPECT_EQ(viewer->shownObject(), track);
    type(row, Qt::Key_Space);
    EXPECT_TRUE(programWaitFor([&] { return !viewer->isPlaying(); })) << "Space stops";

    // "m" puts a chapter marker at the play cursor.
    e->_acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(2 * kTrackEditorSecond);
    ASSERT_EQ(row->playCursorDVDTime(), 2 * kTrackEditorSecond);
    const uint32_t before = tracks.getNumTrackMarkers(track);
    type(row, Qt::Key_M);
    ASSERT_EQ(tracks.getNumTrackMarkers(track), before + 1) << "one marker more";
    const DVDOID added = tracks.getTrackMarkerID(track, tracks.getNumTrackMarkers(track) - 1);
    EXPECT_NEAR(double(DVDMarkerInterface(*project).getMarkerPos(added)), double(2 * kTrackEditorSecond),
                double(kTrackEditorSecond / 2))
        << "at the play cursor (on a picture group)";

    // Track > Import Markers… reads the list chosen in the panel; the summary shows on the window.
    const QString chp = home.filePath(QStringLiteral("list.chp"));
    {
        QFile file(chp);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("00:00:04:00 Four\n");
    }
    panels->chosenFiles = {chp};
    QMenu* trackMenu = delegate->menuWithTag(kTrackMenuTag);
    ASSERT_NE(trackMenu, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(trackMenu, QStringLiteral("Import Markers")));
    ASSERT_FALSE(panels->filePanels.empty());
    EXPECT_TRUE(panels->filePanels.back().types.contains(QStringLiteral("chp")));
    DVDOID four = 0;
    for (uint32_t i = 0; i < tracks.getNumTrackMarkers(track); ++i)
        if (tracks.getPropertyName(tracks.getTrackMarkerID(track, i)) == QStringLiteral("Four"))
            four = tracks.getTrackMarkerID(track, i);
    ASSERT_TRUE(isValidOID(four)) << "the entry became a marker with its name";
    EXPECT_EQ(DVDMarkerInterface(*project).getMarkerPos(four), 4 * kTrackEditorSecond);
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible())
            box->accept();
    programRunUntilIdle();

    const QString png = programTestOutputFolder() + QStringLiteral("/vantaro-track-editor.png");
    EXPECT_TRUE(window->grab().toImage().save(png));
    std::cout << "screenshot: " << png.toStdString() << std::endl;

    // Saved and opened again: the same zoom and scroll position.
    ASSERT_TRUE(document->saveDocument());
    const QString bundle = document->fileName();
    ASSERT_NO_FATAL_FAILURE(quit());
    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    const DVDOID reopened = DVDTrackInterface(*document->project()).getDiskTrackID(0);
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(reopened));
    e = editor();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->trackOID(), reopened);
    ASSERT_TRUE(programWaitFor([&] { return e->view()->isVisible() && e->primaryRow()->visibleRect().width() > 100; }));
    programRunUntilIdle();
    EXPECT_NEAR(e->primaryRow()->zoomValue(), zoom, 0.001f) << "the same zoom";
    EXPECT_NEAR(float(e->primaryRow()->visibleRect().x()), scrolled, 1.0f) << "the same scroll position";
}

// With the performance settings asking for screen timing, a zoom key typed on the window system's
// keyboard starts the timing of the screen's settling, logged under the zoom's own name and comment
// once the rows have been redrawn and the screen is quiet.
namespace {
// A suite of its own, so that its test does not lengthen the track editor's long one.
class ProgramTrackEditorTimingTest : public ProgramTrackEditorTest {};
} // namespace

TEST_F(ProgramTrackEditorTimingTest, AZoomKeyTypedWithScreenTimingOnIsTimedUntilTheScreenSettles)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const DVDOID track = palMovieTrack(75);
    ASSERT_TRUE(isValidOID(track));
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    row->setFocus();
    ASSERT_TRUE(programWaitFor([&] { return row->hasFocus(); }));

    // The performance settings of a user who switched screen timing on, its lines to the log.
    Platform::UserDefaults defaults(home.filePath(QStringLiteral("pmr.plist")));
    pmrSetUserDefaults(&defaults);
    defaults.setObject(QVariantMap{{QStringLiteral("enable"), QStringLiteral("YES")},
                                   {QStringLiteral("screenRefreshReporterEnabled"), true},
                                   {QStringLiteral("instruments"),
                                    QVariantMap{{QStringLiteral("CrestaCommon"), QStringLiteral("Console")}}}},
                       QStringLiteral("PMR"));
    pmrInit(nullptr);
    PMRScreenRefreshReporter::setTimeout(0.3f);
    QStringList log;
    Platform::setLogSink([&](const QString& text) { log << text; });
    struct Restore {
        ~Restore()
        {
            Platform::setLogSink({});
            PMRScreenRefreshReporter::endWatchingNow();
            PMRScreenRefreshReporter::setRefreshSource(nullptr);
            PMRScreenRefreshReporter::setTimeout(15);
            const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
            pmrInit(&off);
            pmrSetUserDefaults(nullptr);
        }
    } restore;

    struct Case {
        const char* keys;
        float zoom;
        const char* comment;
    } cases[] = {{"ctrl+plus", 0.9f, "seconds to zoom in timeline one step"},
                 {"ctrl+underscore", 1.0f, "seconds to zoom out timeline one step"}};
    for (const Case& c : cases) {
        const qsizetype before = log.filter(QStringLiteral("CrestaCommon\tZoom Timeline\t")).size();
        ASSERT_TRUE(programXdotool({"key", c.keys})) << c.keys;
        ASSERT_TRUE(programWaitFor([&] { return std::abs(row->zoomValue() - c.zoom) < 0.001f; })) << c.keys;
        ASSERT_TRUE(programWaitFor(
            [&] { return log.filter(QStringLiteral("CrestaCommon\tZoom Timeline\t")).size() > before; }, 30000))
            << c.keys << "\n" << log.join(QLatin1Char('\n')).toStdString();
        const QStringList fields = log.filter(QStringLiteral("CrestaCommon\tZoom Timeline\t")).last().split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 4) << c.keys;
        EXPECT_EQ(fields[3].trimmed(), QString::fromLatin1(c.comment)) << c.keys;
        bool number = false;
        const double seconds = fields[2].toDouble(&number);
        EXPECT_TRUE(number) << c.keys;
        EXPECT_GT(seconds, -0.3) << c.keys; // from the key to the last redraw; the quiet period is not counted
        EXPECT_LT(seconds, 30.0) << c.keys;
        ASSERT_TRUE(programWaitFor([] { return !PMRScreenRefreshReporter::sharedInstance().isTiming(); }));
    }
}

TEST_F(ProgramTrackEditorTest, TheTrackMenuOffersLineTwentyOneImportOnlyInStandardDefinition)
{
    QMenu* trackMenu = delegate->menuWithTag(kTrackMenuTag);
    ASSERT_NE(trackMenu, nullptr);
    const auto line21Index = [&] {
        emit trackMenu->aboutToShow();
        const QList<QAction*> items = trackMenu->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->property("tag").toInt() == kImportLine21FileMenuTag)
                return i;
        return -1;
    };
    DVDDiskInterface disc(*document->project());
    const int32_t standard = disc.getDVDStandardVersion();
    ASSERT_NE(standard, 2);
    EXPECT_EQ(line21Index(), kImportLine21FileMenuIndex);
    ASSERT_TRUE(disc.setDVDStandardVersion(2));
    EXPECT_EQ(line21Index(), -1) << "no Line 21 captions in high definition";
    ASSERT_TRUE(disc.setDVDStandardVersion(standard));
    EXPECT_EQ(line21Index(), kImportLine21FileMenuIndex) << "back where it was";
    // The preview menu's pan-scan item shares the tag and goes back to its own menu only.
    QMenu* preview = delegate->menuWithTag(kPreviewMenuTag);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(disc.setDVDStandardVersion(2));
    emit preview->aboutToShow();
    line21Index();
    ASSERT_TRUE(disc.setDVDStandardVersion(standard));
    EXPECT_EQ(line21Index(), kImportLine21FileMenuIndex);
    emit preview->aboutToShow();
    int panScan = 0;
    for (QAction* a : preview->actions())
        panScan += a->property("tag").toInt() == kPanScanItemTag;
    EXPECT_EQ(panScan, 1) << "the pan-scan item is back in its menu";
    EXPECT_EQ(NorvActionName(trackMenu->actions().value(kImportLine21FileMenuIndex)), QStringLiteral("importLine21File:"));
}

// The inspector as an author reaches it from the track editor: a click on a marker in the ruler
// shows the marker's tabs; its time is typed, Cell and a user operation are toggled and the
// thumbnail is saved as a TIFF; undo takes each edit back; the saved project holds the marker kinds.
// It passes, but LeakSanitizer fails the program afterwards: selecting the marker makes the workspace
// make an editor in a floating module (editorForID) that is never freed. Enable it with that fixed.
TEST_F(ProgramTrackEditorTest, AMarkerClickedInTheTrackEditorIsEditedInTheInspector)
{
    const DVDOID track = movieTrack(120, false);
    ASSERT_TRUE(isValidOID(track));
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    DVDMarkerInterface markers(project);
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    const uint64_t gop = 15 * 900900;
    const DVDOID marker = tracks.newTrackMarkerAt(track, 2 * gop);
    ASSERT_TRUE(isValidOID(marker));
    markers.setMarkerName(marker, QStringLiteral("Middle"));
    markers.setMarkerUserOperationsSameAsTrack(marker, false);
    ASSERT_TRUE(markers.isMarkerChapter(marker));
    programRunUntilIdle();

    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    programRunUntilIdle();
    // Window > Inspector.
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    if (!inspector.isVisible())
        inspector.toggleWindow();
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
    programRunUntilIdle();

    // A click on the marker in the ruler selects it; the inspector shows the Marker category.
    VEZITimescaleView* ruler = e->ruler();
    const uint64_t placed = markers.getMarkerPos(marker); // the GOP boundary nearest the time asked for
    ASSERT_NE(ruler->markerForOID(marker), nullptr);
    const QPoint onMarker(int(std::lround(ruler->rulerXForClientX(ruler->markerForOID(marker)->markerLocation()))), 9);
    QTest::mouseClick(ruler, Qt::LeftButton, {}, onMarker);
    programRunUntilIdle();
    VEZIInspectorMainCategoryViewModule* main = inspector.mainView();
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == marker; })) << "the inspector follows the click";
    EXPECT_EQ(main->getCategoryID(), 4);
    EXPECT_EQ(markers.getMarkerPos(marker), placed) << "a click is no drag";
    VEZIInspectorTabView* tabs = main->tabView();
    const auto paneAt = [&](int index) {
        tabs->selectTabViewItemAtIndex(index);
        programRunUntilIdle();
        return tabs->tabViewItemAtIndex(index).module();
    };
    auto* general = dynamic_cast<VEZIInspectorMarkerViewModule*>(paneAt(0));
    ASSERT_NE(general, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return general->absoluteTimecode()->isVisible(); }));
    undo->removeAllActions();

    // Its time retyped: onto the GOP there.
    DVDTimecodeTextField* time = general->absoluteTimecode();
    QTest::mouseDClick(time, Qt::LeftButton, {}, time->rect().center());
    time->selectAll();
    DVDTimecodeTextField writer;
    writer.setTimecodeFormat(time->getTimecodeFormat());
    writer.setFromSCR(88 * 900900);
    QTest::keyClicks(time, writer.text());
    QTest::keyClick(time, Qt::Key_Return);
    programRunUntilIdle();
    const uint64_t moved = markers.getMarkerPos(marker);
    EXPECT_GT(moved, placed + gop) << "onto a GOP near the typed time";

    // Cell off: no longer a chapter either.
    QStyleOptionButton boxOption;
    boxOption.initFrom(general->cellButton());
    const QRect square = general->cellButton()->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &boxOption, general->cellButton());
    QTest::mouseClick(general->cellButton(), Qt::LeftButton, {}, square.center());
    programRunUntilIdle();
    EXPECT_FALSE(markers.isMarkerCell(marker));
    EXPECT_FALSE(markers.isMarkerChapter(marker));

    // The thumbnail as a TIFF named after the marker.
    const QString tiff = home.filePath(QStringLiteral("Middle.tiff"));
    panels->chosenFiles = {tiff};
    QTest::mouseClick(general->saveThumbnailButton(), Qt::LeftButton, {}, general->saveThumbnailButton()->rect().center());
    programRunUntilIdle();
    ASSERT_FALSE(panels->filePanels.empty());
    EXPECT_EQ(panels->filePanels.back().suggestedName, QStringLiteral("Middle.tiff"));
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", tiff});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("tiff,720,480"));
    const QString shot = programTestOutputFolder() + QStringLiteral("/vantaro-marker-inspector.png");
    EXPECT_TRUE(inspector.window()->grab().toImage().save(shot));
    std::cout << "screenshot: " << shot.toStdString() << std::endl;

    // A user operation prohibited by a click in its row's box.
    auto* userOps = dynamic_cast<VEZIInspectorMarkerViewUserOpsModule*>(paneAt(1));
    ASSERT_NE(userOps, nullptr);
    programRunUntilIdle();
    VEZIOutlineViewForPanels* outline = userOps->uopOutline();
    ASSERT_TRUE(programWaitFor([&] { return outline->isVisible(); }));
    outline->expandAll();
    programRunUntilIdle();
    const QModelIndex item = userOps->uopModel()->index(0, 1, userOps->uopModel()->index(0, 0));
    const auto prohibited = [&] {
        const auto set = markers.getMarkerUOPs(marker);
        uint32_t n = 0;
        for (uint32_t bit = 0; set && bit < QAVXUOPList::kNumberOfOperations; ++bit)
            n += set->get(bit);
        return n;
    };
    const uint32_t before = prohibited();
    outline->setCurrentIndex(item.siblingAtColumn(0));
    outline->setFocus();
    QTest::keyClick(outline, Qt::Key_Space);
    programRunUntilIdle();
    EXPECT_EQ(prohibited(), before + 1);
    const QString opsShot = programTestOutputFolder() + QStringLiteral("/vantaro-marker-user-operations.png");
    EXPECT_TRUE(inspector.window()->grab().toImage().save(opsShot));
    std::cout << "screenshot: " << opsShot.toStdString() << std::endl;

    // Undo takes each edit back, last first: the operation here, the rest with the General tab in front.
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("User Operations"));
    undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(prohibited(), before);
    ASSERT_EQ(paneAt(0), general);
    undo->undo();
    programRunUntilIdle();
    EXPECT_TRUE(markers.isMarkerCell(marker));
    EXPECT_TRUE(markers.isMarkerChapter(marker));
    EXPECT_TRUE(general->cellButton()->isChecked()) << "the tab follows the undo";
    undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(markers.getMarkerPos(marker), placed);
    EXPECT_EQ(general->absoluteTimecode()->scrTime(), placed) << "the tab follows the undo";

    // The saved project carries the marker's kinds, as plistutil reads them.
    ASSERT_TRUE(document->saveDocument());
    bool found = false;
    QDirIterator files(document->fileName(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext() && !found) {
        QProcess plistutil;
        plistutil.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), files.next(), QStringLiteral("-f"), QStringLiteral("xml")});
        if (plistutil.waitForFinished(20000) && plistutil.exitCode() == 0)
            found = plistutil.readAllStandardOutput().contains("MarkerType");
    }
    EXPECT_TRUE(found) << "a file of the saved project names MarkerType";
    inspector.toggleWindow(); // Window > Inspector again: the panel goes
    programRunUntilIdle();
}

// An author drags a picture from the bin onto the primary row of the open track: the drag carries
// the bin's own project-item payload and the picture becomes a clip under the drop. Then the mouse
// moves the clip, trims its tail and Alt-drags a copy, each one undo step that undo takes back and
// redo puts again. The saved project holds the clips' positions, and a picture of the rows goes to
// the test output folder.
TEST_F(ProgramTrackEditorTest, ABinPictureDroppedOnThePrimaryRowIsMovedTrimmedAndCopied)
{
    VEZIProject* project = document->project();
    DVDTrackInterface tracks(*project);
    const DVDOID track = tracks.getDiskTrackID(0);
    ASSERT_TRUE(isValidOID(track));
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    const DVDOID stream = tracks.getTrackVideoStreamID(track, 0);

    QImage picture(720, 576, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    const QString file = home.filePath(QStringLiteral("Still.png"));
    ASSERT_TRUE(picture.save(file));
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr) << "the workspace shows the bin";
    bin->importFiles({file}, 0);
    bin->runScheduledImport();
    programRunUntilIdle();
    ASSERT_EQ(bin->lastImportedObjects().size(), 1);
    const DVDOID asset = bin->lastImportedObjects().first();

    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    row->zoomToDVDRange({0, 40 * kTrackEditorSecond});
    programRunUntilIdle();
    const auto xAt = [&](double seconds) { return int(row->convertDVDTimeToPixel(uint64_t(seconds * kTrackEditorSecond))); };
    const int y = row->height() / 2;

    // The bin's table writes the payload of a drag of the picture's row.
    const QModelIndex index = bin->indexForOID(asset);
    ASSERT_TRUE(index.isValid());
    std::unique_ptr<QMimeData> payload(bin->model()->mimeData({index}));
    ASSERT_NE(payload, nullptr);
    ASSERT_TRUE(payload->hasFormat(VEZIDragDropProjectItemsPboardType));
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const QPoint dropAt(xAt(0) + 3, y);
    QDragEnterEvent enter(dropAt, actions, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "the primary row takes a picture from the bin";
    QDragMoveEvent over(dropAt, actions, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &over);
    EXPECT_FALSE(row->selectionRect().isEmpty()) << "the drop shadow";
    QDropEvent drop(QPointF(dropAt), actions, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &drop);
    programRunUntilIdle();
    ASSERT_TRUE(drop.isAccepted());
    DVDStreamInterface streams(*project);
    DVDClipInterface clips(*project);
    ASSERT_EQ(streams.getNumStreamClips(stream), 1u);
    const DVDOID clip = streams.getStreamClipID(stream, 0);
    EXPECT_EQ(clips.getClipAssetID(clip), asset);
    EXPECT_EQ(clips.getClipStartTime(clip), 0u);
    const uint64_t length = clips.getClipDuration(clip);
    ASSERT_GT(length, 0u);
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();

    // The tail dragged to 3 s.
    QRect r = row->getMediaClipRect(clip).toRect();
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(r.right() - 2, y));
    QTest::mouseMove(row, QPoint(r.right() - 20, y));
    QTest::mouseMove(row, QPoint(xAt(3), y));
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(xAt(3), y));
    programRunUntilIdle();
    const uint64_t trimmed = clips.getClipDuration(clip);
    EXPECT_NEAR(double(trimmed) / kTrackEditorSecond, 3.0, 0.1) << "the tail trim";
    undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(clips.getClipDuration(clip), length) << "undo takes the trim back";
    undo->redo();
    programRunUntilIdle();
    EXPECT_EQ(clips.getClipDuration(clip), trimmed);

    // Alt-drag: a copy after the clip, the original stays.
    r = row->getMediaClipRect(clip).toRect();
    QTest::mousePress(row, Qt::LeftButton, {}, r.center());
    QTest::mouseMove(row, r.center() + QPoint(10, 0));
    QTest::mouseMove(row, QPoint(xAt(12), r.center().y()));
    QTest::mouseRelease(row, Qt::LeftButton, Qt::AltModifier, QPoint(xAt(12), r.center().y()));
    programRunUntilIdle();
    ASSERT_EQ(streams.getNumStreamClips(stream), 2u) << "the copy";
    const DVDOID copy = streams.getStreamClipID(stream, 1);
    EXPECT_EQ(clips.getClipStartTime(clip), 0u);
    EXPECT_TRUE(MethodsFromInterfaceLayer(*project).isSelected(copy));
    undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(streams.getNumStreamClips(stream), 1u) << "undo takes the copy back";
    undo->redo();
    programRunUntilIdle();
    ASSERT_EQ(streams.getNumStreamClips(stream), 2u);
    const DVDOID second = streams.getStreamClipID(stream, 1);
    const uint64_t copyStart = clips.getClipStartTime(second);

    // The first clip dragged past the copy: the primary row keeps its clips end to end, so the two
    // change places. Undo and redo.
    r = row->getMediaClipRect(clip).toRect();
    QTest::mousePress(row, Qt::LeftButton, {}, r.center());
    QTest::mouseMove(row, r.center() + QPoint(3, 0));
    EXPECT_EQ(clips.getClipStartTime(clip), 0u) << "three pixels are no move";
    QTest::mouseMove(row, r.center() + QPoint(xAt(5) - xAt(0), 0));
    QTest::mouseRelease(row, Qt::LeftButton, {}, r.center() + QPoint(xAt(5) - xAt(0), 0));
    programRunUntilIdle();
    const uint64_t moved = clips.getClipStartTime(clip);
    EXPECT_GT(moved, 0u) << "the move";
    undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(clips.getClipStartTime(clip), 0u) << "undo takes the move back";
    EXPECT_EQ(clips.getClipStartTime(second), copyStart);
    undo->redo();
    programRunUntilIdle();
    EXPECT_EQ(clips.getClipStartTime(clip), moved);

    const QString shot = programTestOutputFolder() + QStringLiteral("/track-editor-rows-edited.png");
    EXPECT_TRUE(e->view()->grab().toImage().save(shot));
    std::cout << "rows: " << shot.toStdString() << std::endl;

    // The saved project names both clips' positions, as plistutil reads them.
    ASSERT_TRUE(document->saveDocumentAs());
    QStringList positions;
    QDirIterator files(document->fileName(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QProcess plistutil;
        plistutil.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), files.next(), QStringLiteral("-f"), QStringLiteral("xml")});
        if (!plistutil.waitForFinished(20000) || plistutil.exitCode() != 0)
            continue;
        const QString xml = QString::fromUtf8(plistutil.readAllStandardOutput());
        static const QRegularExpression entry(QStringLiteral("<key>ClipPosition</key>\\s*<(?:integer|string)>(\\d+)</"));
        for (auto it = entry.globalMatch(xml); it.hasNext();)
            positions << it.next().captured(1);
    }
    EXPECT_TRUE(positions.contains(QString::number(moved))) << positions.join(u',').toStdString();
    EXPECT_TRUE(positions.contains(QString::number(clips.getClipStartTime(second)))) << positions.join(u',').toStdString();
}

TEST_F(ProgramTrackEditorTest, TheSubtitleEditorPlaysTheTrackFromItsClipAndItsStopStops)
{
    const DVDOID track = palMovieTrack(150);
    ASSERT_TRUE(isValidOID(track));
    VEZISubtitleEditorModule* subtitleEditor = nullptr;
    ASSERT_NO_FATAL_FAILURE(editNewSubtitleClip(track, &subtitleEditor));
    ASSERT_TRUE(programWaitFor([&] { return subtitleEditor->canvasWidget()->isVisible(); }));
    const auto barButton = [&](const QString& title) -> QToolButton* {
        for (QToolButton* b : subtitleEditor->view()->findChildren<QToolButton*>())
            if (b->text() == title)
                return b;
        return nullptr;
    };
    QToolButton* play = barButton(QStringLiteral("Play"));
    QToolButton* stop = barButton(QStringLiteral("Stop"));
    ASSERT_TRUE(play && stop);

    // Play: the track editor takes the clip's track and the viewer plays it from the clip's start.
    QTest::mouseClick(play, Qt::LeftButton);
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(programWaitFor([&] { return viewer->isPlaying(); })) << "Play plays";
    EXPECT_EQ(viewer->shownObject(), track);
    VEZIProjectTimelineEditorModule* e = editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->trackOID(), track);

    // Stop stops (it does not play again), and the play cursor is back at the clip's start.
    if (stop->isVisible())
        QTest::mouseClick(stop, Qt::LeftButton);
    else
        stop->click();
    EXPECT_TRUE(programWaitFor([&] { return !viewer->isPlaying(); })) << "Stop stops";
    programRunUntilIdle();
    EXPECT_FALSE(viewer->isPlaying()) << "and nothing starts it again";
    EXPECT_EQ(uint64_t(e->currentTime()), 2 * kTrackEditorSecond);
}

// A subtitle typed in place over the picture and ended with Enter gives the keyboard back to the track
// editor's primary row, so the track's keys work again without a click on it.
TEST_F(ProgramTrackEditorTest, EnterAtTheEndOfASubtitleTypedInPlaceGivesTheKeyboardBackToTheTrack)
{
    const DVDOID track = palMovieTrack(150);
    ASSERT_TRUE(isValidOID(track));
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    VEZISubtitleEditorModule* subtitleEditor = nullptr;
    ASSERT_NO_FATAL_FAILURE(editNewSubtitleClip(track, &subtitleEditor));
    VEZIMenuEditorView* canvas = subtitleEditor->canvasView();
    ASSERT_TRUE(programWaitFor([&] {
        return canvas && canvas->isVisible() && canvas->subtitleCompositor() &&
               canvas->subtitleCompositor()->currentEditor() && canvas->subtitleCompositor()->currentEditor()->isVisible();
    }));
    ASSERT_TRUE(row->isVisible()) << "the track editor stays in sight beside the subtitle";
    VEZISubtitleTextView* text = canvas->subtitleCompositor()->currentEditor();
    text->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(programWaitFor([&] { return text->window()->focusWidget() == text; }));
    QTest::keyClick(text, Qt::Key_A);
    programRunUntilIdle();

    QTest::keyClick(text, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(programWaitFor([&] { return row->window()->focusWidget() == row; }))
        << "the primary row has the keyboard again";
}

// Clicks on the ruler of the opened track: one in the time scale puts the play cursor at the time
// under the press, also once the rows are zoomed and scrolled and when the pointer has moved on by
// the time the press is handled (a busy program); one in the marker band adds a chapter marker there
// as one undo step.
TEST_F(ProgramTrackEditorChapters, ClicksOnTheRulerMoveThePlayCursorAndAddAChapterWhereTheyAre)
{
    const DVDOID track = palMovieTrack(250);
    ASSERT_TRUE(isValidOID(track));
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    DVDMarkerInterface markers(project);
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    programRunUntilIdle();
    VEZITimescaleView* ruler = e->ruler();
    ASSERT_EQ(ruler->clientView(), row);
    const uint64_t frame = kTrackEditorSecond / 25;
    // The pointer stands where the press was, or has moved on to the ruler's other end.
    const auto click = [&](uint64_t time, int y, bool movedOn) {
        const QPoint at(int(std::lround(ruler->rulerXForClientX(row->markerLocationForSCR(time)))), y);
        const QPoint pointer = movedOn ? QPoint(at.x() < ruler->width() / 2 ? ruler->width() - 5 : 5, y) : at;
        QCursor::setPos(ruler->mapToGlobal(pointer));
        programWaitFor([&] { return ruler->mapFromGlobal(QCursor::pos()) == pointer; }, 2000);
        QTest::mouseClick(ruler, Qt::LeftButton, {}, at);
        programRunUntilIdle();
    };
    const int scaleY = int(VEZITimescaleView::kRulerHeight) - 6;

    struct Case {
        const char* what;
        int zoomSteps;
        int scroll;
        uint64_t time;
        bool movedOn;
    } cases[] = {{"fitted", 0, 0, 3 * kTrackEditorSecond, false},
                 {"fitted, near the start", 0, 0, kTrackEditorSecond / 2, false},
                 {"fitted, the pointer moved on", 0, 0, 7 * kTrackEditorSecond, true},
                 {"zoomed in and scrolled", 6, 60, 0, false},
                 {"zoomed in and scrolled, the pointer moved on", 0, 0, 0, true}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.zoomSteps; ++i)
            type(row, Qt::Key_Plus, Qt::ControlModifier);
        if (c.scroll) {
            QScrollBar* scroller = e->streamTable(3)->horizontalScrollBar();
            ASSERT_GT(scroller->maximum(), c.scroll) << c.what;
            scroller->setValue(c.scroll);
            programRunUntilIdle();
        }
        const QRectF seen = row->visibleRect();
        // The time shown in the middle of the visible part of the rows when none is given.
        const uint64_t time = c.time ? c.time : row->convertPixelToDVDTime(float(seen.center().x()));
        click(time, scaleY, c.movedOn);
        // On the frame at the pressed pixel (which holds the time, rounded to a whole pixel).
        const double pixel = double(row->convertPixelToDVDTime(101) - row->convertPixelToDVDTime(100));
        EXPECT_NEAR(double(row->playCursorDVDTime()), double(time), double(frame) + pixel) << c.what;
        EXPECT_NEAR(ruler->rulerXForClientX(row->playCursorLocation()),
                    ruler->rulerXForClientX(row->markerLocationForSCR(time)),
                    std::max(2.0f, row->markerLocationForSCR(2 * frame) - row->markerLocationForSCR(0)))
            << c.what << ": the play cursor stands under the click";
    }

    // A press in the time scale whose release goes to a menu that opened in between (the window
    // system gives it the mouse): the ruler takes the next click as a click of its own.
    type(row, Qt::Key_Minus, Qt::ControlModifier);
    row->zoomToFit();
    programRunUntilIdle();
    {
        const QPoint at(int(std::lround(ruler->rulerXForClientX(row->markerLocationForSCR(2 * kTrackEditorSecond)))),
                        scaleY);
        QCursor::setPos(ruler->mapToGlobal(at));
        QTest::mousePress(ruler, Qt::LeftButton, {}, at);
        programRunUntilIdle();
        QMenu menu;
        menu.addAction(QStringLiteral("Item"));
        menu.popup(ruler->mapToGlobal(at + QPoint(20, 20)));
        ASSERT_TRUE(programWaitFor([&] { return menu.isVisible(); }));
        QTest::mouseRelease(&menu, Qt::LeftButton, {}, QPoint(-5, -5));
        menu.close();
        programRunUntilIdle();
    }

    // The marker band: a chapter marker where the click is.
    const uint32_t before = tracks.getNumTrackMarkers(track);
    click(6 * kTrackEditorSecond, 6, true);
    ASSERT_EQ(tracks.getNumTrackMarkers(track), before + 1) << "a chapter marker was added";
    DVDOID added = 0;
    for (uint32_t i = 0; i < tracks.getNumTrackMarkers(track); ++i)
        if (markers.getMarkerPos(tracks.getTrackMarkerID(track, i)) > 0)
            added = tracks.getTrackMarkerID(track, i);
    ASSERT_TRUE(isValidOID(added));
    EXPECT_TRUE(markers.isMarkerChapter(added));
    EXPECT_NEAR(double(markers.getMarkerPos(added)), double(6 * kTrackEditorSecond), double(kTrackEditorSecond))
        << "on the picture group nearest the click";
    EXPECT_EQ(project.getUndoManager()->getKorrelUndoManager()->undoActionName(), QStringLiteral("Add Chapter Marker"));
}

// An H.264 movie imported into a standard-definition project is a movie to encode; a click in the
// marker band of its track adds a chapter marker there too.
TEST_F(ProgramTrackEditorChapters, AClickInTheMarkerBandOfAMovieToEncodeAddsAChapter)
{
    const QString file = home.filePath(QStringLiteral("movie.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001",
                                            "-frames:v", "240", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
                                            "yuv420p", file});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr);
    bin->importFiles({file}, 0);
    bin->runScheduledImport();
    ASSERT_TRUE(programWaitFor([&] { return bin->lastImportedObjects().size() == 1; }));
    const DVDOID asset = bin->lastImportedObjects().first();
    auto* movie = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(asset));
    ASSERT_NE(movie, nullptr);
    programWaitFor([&] { return DVDAssetInterface(project).getAssetDuration(asset) > 0; });
    const DVDOID track = tracks.getDiskTrackID(0);
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    tracks.PopulateTrackWithVideoAsset(track, asset, true, false);
    programRunUntilIdle();
    ASSERT_GT(tracks.getPrimaryStreamLength(track), 6 * kTrackEditorSecond);

    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    programRunUntilIdle();
    VEZITimescaleView* ruler = e->ruler();
    const uint32_t before = tracks.getNumTrackMarkers(track);
    const QPoint at(int(std::lround(ruler->rulerXForClientX(row->markerLocationForSCR(4 * kTrackEditorSecond)))), 6);
    QCursor::setPos(ruler->mapToGlobal(at));
    QTest::mouseClick(ruler, Qt::LeftButton, {}, at);
    programRunUntilIdle();
    ASSERT_EQ(tracks.getNumTrackMarkers(track), before + 1) << "a chapter marker was added";
    const DVDOID added = tracks.getTrackMarkerID(track, tracks.getNumTrackMarkers(track) - 1);
    EXPECT_TRUE(DVDMarkerInterface(project).isMarkerChapter(added));
    EXPECT_NEAR(double(DVDMarkerInterface(project).getMarkerPos(added)), double(4 * kTrackEditorSecond),
                double(kTrackEditorSecond));
}

// At 99 chapters "m" adds none: the track keeps its 99 and the window says why, naming the limit.
TEST_F(ProgramTrackEditorChapterLimit, AHundredthChapterIsRefusedAndTheWindowSaysWhy)
{
    // 70 s: room for 98 chapters half a second apart after the first 10 s.
    const DVDOID track = palMovieTrack(1750);
    ASSERT_TRUE(isValidOID(track));
    VEZIProject* project = document->project();
    DVDTrackInterface tracks(*project);
    // The chapters the track holds already (one at its start), and the rest up to 99 from 10 s on.
    for (uint64_t half = 20; tracks.getTrackChapterMarkerArray(track).size() < 99; ++half)
        ASSERT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, half * kTrackEditorSecond / 2))) << half;
    programRunUntilIdle();
    const uint32_t markersBefore = tracks.getNumTrackMarkers(track);
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    e->_acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(2 * kTrackEditorSecond);
    type(row, Qt::Key_M);

    EXPECT_EQ(tracks.getTrackChapterMarkerArray(track).size(), 99u);
    EXPECT_EQ(tracks.getNumTrackMarkers(track), markersBefore) << "no marker of another kind either";
    QMessageBox* said = nullptr;
    ASSERT_TRUE(programWaitFor([&] {
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            if (box->isVisible())
                said = box;
        return said != nullptr;
    }));
    EXPECT_EQ(said->text(), QStringLiteral("No chapter marker can be added: a track holds at most 99 chapters."));
    said->accept();
    programRunUntilIdle();
}


// Movies dragged from the assets pane onto the video row with the window system's own mouse (xdotool):
// a movie dropped on the row's movie goes after it, its sound after the first movie's; with the first
// movie's picture deleted, the next movie dropped there takes its place and its sound the place of the
// sound left behind (nothing is pushed on past the end of the picture).
TEST_F(ProgramTrackEditorDrops, AMovieDroppedWhereAMovieWasDeletedReplacesItsSound)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        files << home.filePath(i ? QStringLiteral("second.mp4") : QStringLiteral("first.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i",
                      i ? "smptebars=size=720x480:rate=30000/1001" : "testsrc=size=720x480:rate=30000/1001", "-f", "lavfi",
                      "-i", i ? "sine=frequency=880:sample_rate=48000" : "sine=frequency=440:sample_rate=48000", "-t",
                      i ? "6" : "10", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                      "-shortest", files.last()});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    }
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    DVDStreamInterface streams(project);
    DVDClipInterface clips(project);
    DVDAssetInterface assets(project);
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr);
    bin->importFiles(files, 0);
    bin->runScheduledImport();
    ASSERT_TRUE(programWaitFor([&] { return bin->lastImportedObjects().size() == 4; })) << "two movies, each with its sound";
    DVDOID movies[2] = {0, 0};
    for (DVDOID a : bin->lastImportedObjects()) {
        ASSERT_TRUE(programWaitFor([&] { return assets.getAssetDuration(a) > 0; }));
        if (assets.getAssetType(a) == DVDAsset::eASSETTYPE_VIDEO)
            movies[movies[0] ? 1 : 0] = a;
    }
    ASSERT_TRUE(isValidOID(movies[1]));
    const DVDOID track = tracks.getDiskTrackID(0);
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    programRunUntilIdle();
    const DVDOID video = tracks.getTrackVideoStreamID(track, 0);
    const DVDOID sound = tracks.getTrackAudioStreamID(track, 0);

    // The movie's row in the assets pane alone selected, pressed, and dragged onto the row at x.
    NorvExtendedOutlineView* table = bin->outlineView();
    const auto drag = [&](DVDOID movie, int x) {
        const QModelIndex index = bin->indexForOID(movie);
        ASSERT_TRUE(index.isValid());
        table->scrollTo(index);
        table->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        programRunUntilIdle();
        const QPoint from = table->viewport()->mapToGlobal(table->visualRect(index).center());
        const QPoint to = row->mapToGlobal(QPoint(x, row->height() / 2));
        ASSERT_TRUE(programXdotoolDrag(from, {to}, 20, 0.1));
        programRunUntilIdle();
    };
    // The stream's clips as (asset, start, length) in seconds.
    struct Placed {
        DVDOID asset;
        double start, length;
    };
    const auto placed = [&](DVDOID stream) {
        std::vector<Placed> out;
        for (uint32_t i = 0; i < streams.getNumStreamClips(stream); ++i) {
            const DVDOID c = streams.getStreamClipID(stream, i);
            out.push_back({clips.getClipAssetID(c), double(clips.getClipStartTime(c)) / kTrackEditorSecond,
                           double(clips.getClipDuration(c)) / kTrackEditorSecond});
        }
        return out;
    };
    const auto soundOf = [&](DVDOID movie) {
        for (DVDOID a : bin->lastImportedObjects())
            if (a != movie && assets.getAssetType(a) == DVDAsset::eASSETTYPE_AUDIO &&
                QFileInfo(assets.getAssetFileName(a)) == QFileInfo(assets.getAssetFileName(movie)))
                return a;
        return DVDOID(0);
    };

    ASSERT_NO_FATAL_FAILURE(drag(movies[0], 20));
    ASSERT_EQ(placed(video).size(), 1u) << "the first movie";
    ASSERT_EQ(placed(sound).size(), 1u) << "with its sound";
    const DVDOID firstSound = placed(sound)[0].asset;
    EXPECT_EQ(firstSound, soundOf(movies[0]));

    // On the middle of the first movie: after it, picture and sound.
    const QRect firstClip = row->getMediaClipRect(streams.getStreamClipID(video, 0)).toRect();
    ASSERT_NO_FATAL_FAILURE(drag(movies[1], firstClip.center().x()));
    std::vector<Placed> v = placed(video), a = placed(sound);
    ASSERT_EQ(v.size(), 2u);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].asset, firstSound);
    EXPECT_NEAR(a[0].start, 0, 0.01) << "the first movie's sound stays under it";
    EXPECT_EQ(a[1].asset, soundOf(movies[1]));
    EXPECT_NEAR(a[1].start, v[1].start, 0.05) << "the second movie's sound under its picture";
    project.getUndoManager()->getKorrelUndoManager()->undo();
    programRunUntilIdle();
    ASSERT_EQ(placed(video).size(), 1u) << "undo takes the drop back";
    ASSERT_EQ(placed(sound).size(), 1u);

    // The first movie's picture deleted (its sound stays), and the second movie dropped where it was.
    QTest::mouseClick(row, Qt::LeftButton, {}, firstClip.center());
    programRunUntilIdle();
    type(row, Qt::Key_Delete);
    ASSERT_EQ(streams.getNumStreamClips(video), 0u);
    ASSERT_EQ(placed(sound).size(), 1u) << "the deleted picture's sound";
    ASSERT_NO_FATAL_FAILURE(drag(movies[1], 5));
    v = placed(video);
    a = placed(sound);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].asset, movies[1]);
    EXPECT_NEAR(v[0].start, 0, 0.01);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a[0].asset, soundOf(movies[1])) << "the new movie's sound where the old one's was";
    EXPECT_NEAR(a[0].start, 0, 0.01);
    ASSERT_EQ(a.size(), 2u) << "what the new sound does not cover stays";
    EXPECT_EQ(a[1].asset, firstSound);
    EXPECT_NEAR(a[1].start, a[0].start + a[0].length, 0.05) << "not pushed on: only its covered part went";
    EXPECT_NEAR(a[1].start + a[1].length, 10, 0.05) << "and it ends where it did";
    const QString shot = programTestOutputFolder() + QStringLiteral("/track-editor-movie-replaced.png");
    EXPECT_TRUE(e->view()->grab().toImage().save(shot));
    std::cout << "rows: " << shot.toStdString() << std::endl;
}

// A clip clicked on the video row and deleted with the window system's Delete key: the row on the
// screen shows it gone, and nothing selected, in the same moment (not at some later event).
TEST_F(ProgramTrackEditorDrops, AClipDeletedWithTheDeleteKeyLeavesTheRowOnTheScreenAtOnce)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const DVDOID track = palMovieTrack(75);
    ASSERT_TRUE(isValidOID(track));
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    programRunUntilIdle();
    DVDStreamInterface streams(*document->project());
    const DVDOID video = DVDTrackInterface(*document->project()).getTrackVideoStreamID(track, 0);
    ASSERT_EQ(streams.getNumStreamClips(video), 1u);
    const DVDOID clip = streams.getStreamClipID(video, 0);
    const QRect clipRect = row->getMediaClipRect(clip).toRect().intersected(row->rect());
    ASSERT_GT(clipRect.width(), 20);
    const auto xdotool = [](const QStringList& arguments) { ASSERT_TRUE(programXdotool(arguments)); };
    // What the screen shows of the row: the clip's part and, for comparison, the empty row after it.
    const auto screen = [&](const QRect& r) {
        const QPoint at = row->mapToGlobal(r.topLeft());
        return row->screen()->grabWindow(0, at.x(), at.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QRect clipPart(clipRect.left() + 4, clipRect.top() + 2, std::min(40, clipRect.width() - 8), clipRect.height() - 4);
    const QRect emptyPart(clipRect.right() + 30, clipPart.top(), clipPart.width(), clipPart.height());
    ASSERT_LT(emptyPart.right(), row->width()) << "the row shows empty space after the clip";
    ASSERT_NE(screen(clipPart), screen(emptyPart)) << "the clip is drawn";

    const QPoint at = row->mapToGlobal(clipRect.center());
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    ASSERT_TRUE(programWaitFor([&] { return row->isClipSelected(clip); })) << "the click selects the clip";
    xdotool({"key", "Delete"});
    ASSERT_TRUE(programWaitFor([&] { return streams.getNumStreamClips(video) == 0; })) << "Delete deletes it";
    programRunUntilIdle();
    const QImage nowClip = screen(clipPart), nowEmpty = screen(emptyPart);
    EXPECT_EQ(nowClip, nowEmpty) << "the screen shows the row empty where the clip was";
    const QString shot = programTestOutputFolder() + QStringLiteral("/track-editor-clip-deleted.png");
    row->screen()->grabWindow(0, row->mapToGlobal(QPoint()).x(), row->mapToGlobal(QPoint()).y(), row->width(), row->height()).save(shot);
    std::cout << "row: " << shot.toStdString() << std::endl;
}

// A picture dragged from the assets pane over the track's video row with the window system's mouse:
// taken back off the row and let go, it leaves the row on the screen as it was; dropped on the row, it
// leaves nothing but its clip (no ghost of the drag over the row).
TEST_F(ProgramTrackEditorDrops, ADragOverTheVideoRowLeavesNoGhostOnTheScreen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QImage picture(720, 576, QImage::Format_RGB32);
    picture.fill(QColor(30, 160, 90));
    const QString file = home.filePath(QStringLiteral("Green.png"));
    ASSERT_TRUE(picture.save(file));
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr);
    bin->importFiles({file}, 0);
    bin->runScheduledImport();
    ASSERT_TRUE(programWaitFor([&] { return bin->lastImportedObjects().size() == 1; }));
    const DVDOID asset = bin->lastImportedObjects().first();
    const DVDOID track = DVDTrackInterface(*document->project()).getDiskTrackID(0);
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row, 300));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    programRunUntilIdle();
    const auto screen = [&](const QRect& r) {
        const QPoint at = row->mapToGlobal(r.topLeft());
        return row->screen()->grabWindow(0, at.x(), at.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QRect visible = row->visibleRect().toRect().intersected(row->rect());
    const QImage before = screen(visible);

    NorvExtendedOutlineView* table = bin->outlineView();
    const QModelIndex index = bin->indexForOID(asset);
    ASSERT_TRUE(index.isValid());
    table->scrollTo(index);
    table->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    programRunUntilIdle();
    const QPoint from = table->viewport()->mapToGlobal(table->visualRect(index).center());
    // One run of xdotool per gesture: the drag's own event loop holds the program until the release.
    const auto gesture = [&](const std::vector<QPoint>& through) {
        ASSERT_TRUE(programXdotoolDrag(from, through, 12, 0.08));
        programRunUntilIdle();
    };
    const QPoint onRow = row->mapToGlobal(QPoint(visible.left() + 200, row->height() / 2));
    const QPoint farOnRow = row->mapToGlobal(QPoint(visible.left() + 420, row->height() / 2));
    ASSERT_NO_FATAL_FAILURE(gesture({onRow, farOnRow, from}));
    DVDStreamInterface streams(*document->project());
    const DVDOID video = DVDTrackInterface(*document->project()).getTrackVideoStreamID(track, 0);
    ASSERT_EQ(streams.getNumStreamClips(video), 0u) << "let go over the pane it came from: nothing dropped";
    EXPECT_EQ(screen(visible), before) << "the row on the screen is as it was before the drag";

    ASSERT_NO_FATAL_FAILURE(gesture({farOnRow, onRow}));
    ASSERT_EQ(streams.getNumStreamClips(video), 1u) << "dropped on the row";
    const QRect clip = row->getMediaClipRect(streams.getStreamClipID(video, 0)).toRect();
    const int restLeft = std::max(clip.right() + 8, visible.left());
    const QRect rest(restLeft, visible.top(), visible.right() - restLeft, visible.height());
    if (rest.width() > 20)
        EXPECT_EQ(screen(rest), before.copy(rest.translated(-visible.topLeft()))) << "after its clip the row is as it was";
    const QString shot = programTestOutputFolder() + QStringLiteral("/track-editor-after-drags.png");
    screen(visible).save(shot);
    std::cout << "row: " << shot.toStdString() << std::endl;
}

// A chapter added as the window walk adds it (the time typed into the play cursor's field, then Track >
// Add Chapter Marker at Play Cursor from the keyboard), the inspector open, and then rows of the
// assets pane dragged with the window system's mouse: the first drag after the command drops its
// sound on the second audio row, and the next a movie on the video row (a walk saw the first drag
// after the command do nothing, and only a second try drag).
TEST_F(ProgramTrackEditorRows, TheFirstDragFromTheAssetsPaneAfterTheTrackMenusChapterCommandDrops)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const DVDOID track = movieTrack(150, false);
    ASSERT_TRUE(isValidOID(track));
    const DVDOID second = importMovie(90, false);
    ASSERT_TRUE(isValidOID(second));
    const QString voicePath = home.filePath(QStringLiteral("voice.wav"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000",
                                            "-t", "3", voicePath});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const DVDOID voice = importFile(voicePath);
    ASSERT_TRUE(isValidOID(voice));
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    DVDStreamInterface streams(project);
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    programRunUntilIdle();
    const DVDOID video = tracks.getTrackVideoStreamID(track, 0);
    ASSERT_EQ(streams.getNumStreamClips(video), 1u);
    // The program's loop runs while xdotool types, as it does under a person's keys.
    const auto xdotool = [](const QStringList& steps) { return programXdotool(steps, ProgramXdotoolWait::Serving); };
    const auto at = [](QWidget* w, QPoint p) {
        const QPoint g = w->mapToGlobal(p);
        return QStringList{QString::number(g.x()), QString::number(g.y())};
    };

    // The inspector open beside the window, as an author keeps it (Window > Inspector).
    for (QAction* top : window->menuBar()->actions())
        for (QAction* item : top->menu() ? top->menu()->actions() : QList<QAction*>())
            if (item->property("action").toString() == QStringLiteral("toggleInspectorPanel:") &&
                !VEZIInspectorControllerModule::sharedInstance().isVisible())
                item->trigger();
    ASSERT_TRUE(programWaitFor([&] { return VEZIInspectorControllerModule::sharedInstance().isVisible(); }));
    programRunUntilIdle();
    // The play cursor to 2 s, typed into its time field.
    DVDTimecodeTextField* field = e->playCursorField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(xdotool(QStringList{"mousemove"} + at(field, field->rect().center()) +
                        QStringList{"click", "--repeat", "2", "1", "key", "ctrl+a", "type", "00:00:02:00"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(programWaitFor([&] { return row->playCursorDVDTime() > kTrackEditorSecond; }));
    const int chapters = int(tracks.getNumTrackMarkers(track));

    // Track > Add Chapter Marker at Play Cursor, from the keyboard (Alt+R, Return).
    QMenu* trackMenu = nullptr;
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() && top->text().remove(u'&') == QStringLiteral("Track"))
            trackMenu = top->menu();
    ASSERT_NE(trackMenu, nullptr);
    ASSERT_TRUE(xdotool({"key", "alt+r"}));
    ASSERT_TRUE(programWaitFor([&] { return trackMenu->isVisible(); }));
    programRunUntilIdle();
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(programWaitFor([&] { return int(tracks.getNumTrackMarkers(track)) == chapters + 1; })) << "a chapter added";
    programRunUntilIdle();

    // A row of the assets pane dragged with the window system's mouse onto a point of a row.
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr);
    NorvExtendedOutlineView* table = bin->outlineView();
    const auto drag = [&](DVDOID asset, QWidget* onto, QPoint point) {
        const QModelIndex index = bin->indexForOID(asset);
        EXPECT_TRUE(index.isValid());
        table->scrollTo(index);
        programRunUntilIdle();
        const QPoint from = table->viewport()->mapToGlobal(table->visualRect(index).center());
        EXPECT_TRUE(programXdotoolDrag(from, {onto->mapToGlobal(point)}, 20, 0.1));
    };
    const auto soundClips = [&] {
        uint32_t n = 0;
        for (uint32_t i = 0; i < tracks.getNumTrackAudioStreams(track, false); ++i)
            n += streams.getNumStreamClips(tracks.getTrackAudioStreamID(track, i));
        return n;
    };

    // The sound onto the second audio row: its clip is there after the first drag.
    VEZIStreamView* secondSound = e->audioRow(1);
    ASSERT_NE(secondSound, nullptr);
    const uint32_t before = soundClips();
    ASSERT_NO_FATAL_FAILURE(drag(voice, secondSound, QPoint(40, secondSound->height() / 2)));
    EXPECT_TRUE(programWaitFor([&] { return soundClips() == before + 1; }, 5000)) << "the first drag dropped the sound";

    // And a movie onto the video row after the first movie.
    const QRect firstClip = row->getMediaClipRect(streams.getStreamClipID(video, 0)).toRect();
    ASSERT_NO_FATAL_FAILURE(drag(second, row, QPoint(std::min(firstClip.right() + 30, row->width() - 10), row->height() / 2)));
    EXPECT_TRUE(programWaitFor([&] { return streams.getNumStreamClips(video) == 2u; }, 5000)) << "the movie dropped";
}

// The subtitle table scrolled anywhere from its top to its end: every label stands beside its own row
// (the row under the middle of label Sn is row n), and at the end the last row, S32, is in sight.
// A picture in a track has its thumbnail made in the background, as the program makes pictures it
// has not cached yet: the video row, which drew the placeholder while it was made, shows the picture
// once it is made, with nothing done in the editor meanwhile (the wait only looks at the row).
TEST_F(ProgramTrackEditorRows, APictureThumbnailMadeInTheBackgroundAppearsInTheVideoRow)
{
    // The program's picture source (its launch installs it with the encoder servers, which this
    // suite does not start), over a cache of the test's own.
    DVDPictureThumbnailSource::install(std::make_shared<ThumbnailCachePictureSource>(std::make_shared<ThumbnailCache>(
        ThumbnailCache::kHiResMaxCapacity, ThumbnailCache::kHiResMaxThumbnailPixelCount)));
    struct Restore {
        ~Restore() { DVDPictureThumbnailSource::install(nullptr); }
    } restore;
    VEZIProject& project = *document->project();
    QImage picture(720, 480, QImage::Format_RGB32);
    picture.fill(QColor(40, 200, 60));
    const QString file = home.filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(picture.save(file));
    DVDOID asset = 0, unused = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
    ASSERT_TRUE(isValidOID(asset));
    DVDTrackInterface tracks(project);
    const DVDOID track = tracks.getDiskTrackID(0);
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    const DVDOID clip =
        DVDStreamInterface(project).newStreamClipAt(tracks.getTrackVideoStreamID(track, 0), asset, 0, 5 * kTrackEditorSecond);
    ASSERT_TRUE(isValidOID(clip));
    if (tracks.getNumTrackMarkers(track) == 0)
        ASSERT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, 0)));
    programRunUntilIdle();
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));

    // The centre of the thumbnail at the start marker, as the row draws it.
    const auto centre = [&] {
        const QSize size = row->thumbnailSize().toSize();
        const QImage drawn = row->grab().toImage();
        const QPoint at(int(row->markerLocationForSCR(0)) + 4 + size.width() / 2, 4 + size.height() / 2);
        return drawn.valid(at) ? drawn.pixelColor(at) : QColor();
    };
    const auto green = [](const QColor& c) { return c.isValid() && c.green() > 150 && c.red() < 110 && c.blue() < 110; };
    QColor seen;
    QStringList states;
    EXPECT_TRUE(programWaitFor([&] {
        seen = centre();
        if (states.isEmpty() || states.back() != seen.name())
            states << seen.name();
        return green(seen);
    })) << states.join(u' ').toStdString();
}

TEST_F(ProgramTrackEditorRows, SubtitleLabelsStayBesideTheirRowsDownToTheLastRow)
{
    const DVDOID track = movieTrack(60, false);
    ASSERT_TRUE(isValidOID(track));
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* primary = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &primary));
    QAVStreamScrollView* table = e->streamTable(3);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->numberOfStreams(), unsigned(kMaxNumDVDSubtitleStreams));
    QScrollBar* bar = table->verticalScrollBar();
    ASSERT_TRUE(programWaitFor([&] { return table->isVisible() && bar->maximum() > 0; }))
        << "the 32 rows are more than the table shows";
    QWidget* clip = table->controlClipView();
    QWidget* viewport = table->viewport();
    const int last = kMaxNumDVDSubtitleStreams - 1;
    for (const int value : {0, bar->maximum() / 3, bar->maximum() / 2 + 7, bar->maximum()}) {
        bar->setValue(value);
        programRunUntilIdle();
        int seen = 0;
        for (int i = 0; i <= last; ++i) {
            QWidget* label = table->controlViewAtIndex(unsigned(i));
            ASSERT_NE(label, nullptr);
            // The module numbers each row's controls as it adds them and lays them out y-up.
            const auto* controls = dynamic_cast<const VEZIContainerView*>(label);
            ASSERT_NE(controls, nullptr);
            EXPECT_EQ(controls->tag(), i);
            EXPECT_FALSE(controls->isFlipped()) << "S" << i + 1;
            const QPoint middle = label->mapTo(clip, label->rect().center());
            if (middle.y() < 0 || middle.y() >= clip->height())
                continue;
            ++seen;
            // The same height of the screen in the rows' part of the table.
            const QPoint inRows = viewport->mapFromGlobal(clip->mapToGlobal(QPoint(0, middle.y())));
            int under = -1;
            for (int j = 0; j <= last; ++j) {
                QWidget* row = table->streamViewAtIndex(unsigned(j));
                const QRect r(row->mapTo(viewport, QPoint(0, 0)), row->size());
                if (inRows.y() >= r.top() && inRows.y() <= r.bottom())
                    under = j;
            }
            EXPECT_EQ(under, i) << "label S" << i + 1 << " at scroll " << value;
        }
        EXPECT_GT(seen, 0) << value;
    }
    // At the end, S32's label and row are wholly in sight.
    ASSERT_EQ(bar->value(), bar->maximum());
    QWidget* lastLabel = table->controlViewAtIndex(unsigned(last));
    const QRect labelRect(lastLabel->mapTo(clip, QPoint(0, 0)), lastLabel->size());
    EXPECT_GE(labelRect.top(), 0);
    EXPECT_LE(labelRect.bottom(), clip->height() - 1) << "S32's label is cut off at the end";
    QWidget* lastRow = table->streamViewAtIndex(unsigned(last));
    const QRect rowRect(lastRow->mapTo(viewport, QPoint(0, 0)), lastRow->size());
    EXPECT_LE(rowRect.bottom(), viewport->height());
    QLabel* name = nullptr;
    for (QLabel* l : lastLabel->findChildren<QLabel*>())
        if (l->text().startsWith(u'S'))
            name = l;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("S32"));
}

namespace {

// The numbers that start the lines of a marker-import summary, by what the line says: "added",
// "moved" (a part of the added ones) and the rest (entries that became no marker of their own).
struct ImportSummary {
    int added = -1;
    int moved = 0;
    int others = 0;
    int tooClose = 0;
    int nearEnd = 0;
};

ImportSummary readImportSummary(const QString& text)
{
    ImportSummary summary;
    static const QRegularExpression leading(QStringLiteral("^(\\d+) "));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        QString body = line;
        // The track's limits are named before the count.
        static const QRegularExpression limited(QStringLiteral("^A track holds at most \\d+ chapters and \\d+ markers: "));
        body.remove(limited);
        const QRegularExpressionMatch m = leading.match(body);
        if (!m.hasMatch())
            continue;
        const int n = m.captured(1).toInt();
        if (body.contains(QStringLiteral("were added")) || body.contains(QStringLiteral("was added")))
            summary.added = n;
        else if (body.contains(QStringLiteral("of them")))
            summary.moved = n;
        else {
            summary.others += n;
            if (body.contains(QStringLiteral("to another marker")))
                summary.tooClose = n;
            if (body.contains(QStringLiteral("end of the movie")))
                summary.nearEnd = n;
        }
    }
    return summary;
}

} // namespace

// Track > Import Markers… of a list 5 frames apart (closer than a GOP and than 0.4 s), with entries at
// the last frame and past the end, on a movie that is an MPEG-2 stream already: every marker stands
// on a GOP start of the stream, 0.4 s or more from its neighbours and from the end; the summary counts
// every entry of the list; the build takes the markers as they are, and lsdvd reads one chapter each.
TEST_F(ProgramTrackEditorChapters, ImportedMarkersOnAnEncodedMovieStandOnGOPStartsAndTheSummaryCountsEveryEntry)
{
    const DVDOID track = movieTrack(300, false);
    ASSERT_TRUE(isValidOID(track));
    VEZIProject* project = document->project();
    DVDTrackInterface tracks(*project);
    DVDMarkerInterface markers(*project);
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* primary = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &primary));
    const QString list = home.filePath(QStringLiteral("close.txt"));
    int entries = 0;
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 40; ++i, ++entries)
            file.write(QStringLiteral("00:00:%1:%2 Entry %3\n")
                           .arg(1 + (i * 5) / 30, 2, 10, QChar(u'0'))
                           .arg((i * 5) % 30, 2, 10, QChar(u'0'))
                           .arg(i)
                           .toUtf8());
        file.write("00:00:09:29 Last frame\n00:00:12:00 Past the end\n");
        entries += 2;
    }
    panels->chosenFiles = {list};
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(delegate->menuWithTag(kTrackMenuTag), QStringLiteral("Import Markers")));
    QMessageBox* said = nullptr;
    ASSERT_TRUE(programWaitFor([&] {
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            if (box->isVisible())
                said = box;
        return said != nullptr;
    }));
    const QString text = said->text();
    said->accept();
    programRunUntilIdle();

    const DVDOID video = tracks.getTrackVideoStreamID(track, 0);
    const uint64_t end = tracks.getPrimaryStreamLength(track);
    const uint64_t least = 27027000ull * 4 / 10;
    const std::vector<DVDOID> cells = tracks.getTrackCellMarkerArray(track);
    ASSERT_GT(cells.size(), 10u);
    uint64_t previous = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const uint64_t at = markers.getMarkerPos(cells[i]);
        uint64_t gop = at;
        DVDStreamInterface(*project).getStreamGOPAdjustedSCR(video, &gop, 0, false, false);
        EXPECT_EQ(gop, at) << markers.getMarkerName(cells[i]).toStdString() << " is on no GOP start";
        if (i > 0)
            EXPECT_GE(at - previous, least) << markers.getMarkerName(cells[i]).toStdString();
        EXPECT_LE(at + least, end) << markers.getMarkerName(cells[i]).toStdString() << " is too near the end";
        previous = at;
    }

    const ImportSummary summary = readImportSummary(text);
    EXPECT_EQ(summary.added, int(cells.size()) - 1) << text.toStdString() << "\n(the track's start was there)";
    EXPECT_EQ(summary.added + summary.others, entries) << text.toStdString();
    EXPECT_EQ(summary.nearEnd, 2) << text.toStdString();
    EXPECT_GT(summary.moved, 0) << text.toStdString();

    // The build takes the markers without repairing them (it would stop at the first one it could not).
    const QString target = home.filePath(QStringLiteral("Built"));
    ASSERT_NO_FATAL_FAILURE(build(target));
    if (QStandardPaths::findExecutable(QStringLiteral("lsdvd")).isEmpty())
        GTEST_SKIP() << "lsdvd is not installed";
    QProcess lsdvd;
    lsdvd.start(QStringLiteral("lsdvd"), {target});
    ASSERT_TRUE(lsdvd.waitForFinished(30000));
    const QString listing = QString::fromUtf8(lsdvd.readAllStandardOutput());
    const QRegularExpressionMatch chapters = QRegularExpression(QStringLiteral("Title: 01.*Chapters: (\\d+)")).match(listing);
    ASSERT_TRUE(chapters.hasMatch()) << listing.toStdString();
    EXPECT_EQ(chapters.captured(1).toInt(), int(tracks.getTrackChapterMarkerArray(track).size())) << listing.toStdString();
}

// A chapter asked for at the movie's last frame, or a few frames before its end, is refused where it
// is asked for (M at the play cursor) with the reason; the track keeps the markers it had.
TEST_F(ProgramTrackEditorChapters, AChapterTooNearTheMoviesEndIsRefusedWhereItIsSet)
{
    const DVDOID track = movieTrack(300, false);
    ASSERT_TRUE(isValidOID(track));
    DVDTrackInterface tracks(*document->project());
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    const uint64_t frame = 900900;
    const uint64_t end = tracks.getPrimaryStreamLength(track);
    ASSERT_EQ(end, 300 * frame);
    // Wherever the snapping takes it, no chapter may come to stand 0.4 s or less before the end; one
    // that is not made is refused with the reason.
    for (const uint64_t before : {uint64_t(1), uint64_t(5)}) {
        const uint32_t markersBefore = tracks.getNumTrackMarkers(track);
        e->_acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(end - before * frame);
        type(row, Qt::Key_M);
        for (const DVDOID cell : tracks.getTrackCellMarkerArray(track))
            EXPECT_LE(DVDMarkerInterface(*document->project()).getMarkerPos(cell) + 27027000 * 4 / 10, end)
                << before << " frames before the end";
        EXPECT_EQ(tracks.getNumTrackMarkers(track), markersBefore) << before << " frames before the end";
        QMessageBox* said = nullptr;
        ASSERT_TRUE(programWaitFor([&] {
            for (QMessageBox* box : window->findChildren<QMessageBox*>())
                if (box->isVisible())
                    said = box;
            return said != nullptr;
        })) << before;
        EXPECT_TRUE(said->text().contains(QStringLiteral("0.4 seconds before the end"))) << said->text().toStdString();
        said->accept();
        programRunUntilIdle();
    }
}

// A sound dropped on the band below A8 (the track's last audio row) is refused aloud: a beep and the
// reason, and nothing is added to the track. (The subtitle table says the same below S32, where a
// band shows only on a screen taller than its 32 rows.)
TEST_F(ProgramTrackEditorRows, ADropBelowTheLastAudioOrSubtitleRowBeepsAndSaysWhy)
{
    const DVDOID track = movieTrack(60, false);
    ASSERT_TRUE(isValidOID(track));
    DVDTrackInterface tracks(*document->project());
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* primary = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &primary));
    const QString sound = home.filePath(QStringLiteral("a9.wav"));
    {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                                "-ar", "48000", sound});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    }
    const struct {
        int table;
        const char* says;
    } cases[] = {{2, "at most 8 audio streams"}};
    for (const auto& c : cases) {
        QAVStreamScrollView* table = e->streamTable(c.table);
        ASSERT_NE(table, nullptr);
        // The table taller than its rows, scrolled to its end: a band of it lies below the last row.
        auto* splitter = qobject_cast<QSplitter*>(table->parentWidget());
        ASSERT_NE(splitter, nullptr);
        QList<int> sizes = splitter->sizes();
        for (int& size : sizes)
            size = 0;
        sizes[splitter->indexOf(table)] = 2000;
        splitter->setSizes(sizes);
        window->resize(window->width(), 1000);
        programRunUntilIdle();
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        programRunUntilIdle();
        QWidget* viewport = table->viewport();
        QWidget* last = table->streamViewAtIndex(table->numberOfStreams() - 1);
        const int below = last->mapTo(viewport, QPoint(0, last->height())).y() + 4;
        ASSERT_LT(below, viewport->height()) << "a band below the last row (table " << c.table << ")";
        const QPoint at(viewport->width() / 2, below);
        ASSERT_EQ(viewport->childAt(at), nullptr) << "no row there";

        const uint32_t audioClips = tracks.getNumTrackAudioStreams(track, false);
        const int beepsBefore = panels->beeps;
        const size_t alertsBefore = panels->alerts.size();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(sound)});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        ASSERT_TRUE(enter.isAccepted()) << "the band takes the drag, to answer its drop";
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        programRunUntilIdle();
        EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction) << "nothing was done with it";
        EXPECT_EQ(panels->beeps, beepsBefore + 1) << c.says;
        ASSERT_EQ(panels->alerts.size(), alertsBefore + 1) << c.says;
        EXPECT_TRUE(panels->alerts.back().message.contains(QString::fromLatin1(c.says)))
            << panels->alerts.back().message.toStdString();
        EXPECT_EQ(tracks.getNumTrackAudioStreams(track, false), audioClips);
    }
}

// A right click on the time scale moves the play cursor and switches the time scale; one on a marker
// moves the play cursor to it, sets its button highlight, deletes it and simulates from it; one in the
// marker band beside the markers deletes them all, as one undo step.
TEST_F(ProgramTrackEditorMenus, TheRulerAndItsMarkersOfferTheirCommandsOnARightClick)
{
    const DVDOID track = palMovieTrack(250);
    ASSERT_TRUE(isValidOID(track));
    VEZIProject& project = *document->project();
    DVDTrackInterface tracks(project);
    DVDMarkerInterface markers(project);
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    const DVDOID early = tracks.newTrackMarkerAt(track, 3 * kTrackEditorSecond);
    const DVDOID late = tracks.newTrackMarkerAt(track, 6 * kTrackEditorSecond);
    ASSERT_TRUE(isValidOID(early) && isValidOID(late));
    const uint32_t markerCount = tracks.getNumTrackMarkers(track);
    ASSERT_EQ(markerCount, 3u) << "the marker at the start and the two";
    programRunUntilIdle();
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    programRunUntilIdle();
    VEZITimescaleView* ruler = e->ruler();
    const int scaleY = int(VEZITimescaleView::kRulerHeight) - 6;
    const auto xOf = [&](uint64_t time) { return int(std::lround(ruler->rulerXForClientX(row->markerLocationForSCR(time)))); };
    const auto onMarker = [&](DVDOID marker) {
        EXPECT_NE(ruler->markerForOID(marker), nullptr);
        return QPoint(int(std::lround(ruler->rulerXForClientX(ruler->markerForOID(marker)->markerLocation()))), 9);
    };
    const uint64_t frame = kTrackEditorSecond / 25;
    const double pixel = double(row->convertPixelToDVDTime(101) - row->convertPixelToDVDTime(100));

    // The time scale: the play cursor to the time under the click.
    ASSERT_NO_FATAL_FAILURE(chooseFromRulerMenu(ruler, QPoint(xOf(8 * kTrackEditorSecond), scaleY), "Move Play Cursor Here"));
    EXPECT_NEAR(double(row->playCursorDVDTime()), double(8 * kTrackEditorSecond), double(frame) + pixel);

    // A marker: the play cursor to the marker's own time.
    ASSERT_NO_FATAL_FAILURE(chooseFromRulerMenu(ruler, onMarker(early), "Move Play Cursor to Marker"));
    EXPECT_EQ(row->playCursorDVDTime(), markers.getMarkerPos(early));

    // Its button highlight, on and shown as on the next time.
    ASSERT_FALSE(markers.isMarkerButtonHighlight(late));
    undo->removeAllActions();
    ASSERT_NO_FATAL_FAILURE(chooseFromRulerMenu(ruler, onMarker(late), "Button Highlight"));
    EXPECT_TRUE(markers.isMarkerButtonHighlight(late));
    EXPECT_FALSE(markers.isMarkerButtonHighlight(early)) << "only the marker clicked";
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Change Button Highlight"));
    // Shown as on in the marker's menu, from which the simulator starts at the marker clicked.
    DVDOID simulatedFrom = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        SimulatorModule* simulator = SimulatorModule::runningModule();
        QWidget* modal = QApplication::activeModalWidget();
        if (!simulator || !modal || !modal->isVisible())
            return;
        simulatedFrom = simulator->startObject();
        watch.stop();
        QTimer::singleShot(0, modal, [modal] { modal->close(); });
    });
    QMenu* markerMenu = openRulerMenu(ruler, onMarker(late));
    ASSERT_NE(markerMenu, nullptr);
    ASSERT_NE(menuItem(markerMenu, "Button Highlight"), nullptr);
    EXPECT_TRUE(menuItem(markerMenu, "Button Highlight")->isChecked());
    watch.start(50);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(markerMenu, "Simulate from Marker"));
    ASSERT_TRUE(programWaitFor([&] { return isValidOID(simulatedFrom) && !SimulatorModule::runningModule(); }));
    watch.stop();
    EXPECT_EQ(simulatedFrom, late);
    programRunUntilIdle();

    // The time scale counted from the track's own start, as a tape's timecode is.
    ASSERT_NO_FATAL_FAILURE(chooseFromRulerMenu(ruler, QPoint(xOf(5 * kTrackEditorSecond), scaleY), "Tape Time Scale"));
    EXPECT_EQ(tracks.getTrackTimescaleType(track), 1);
    {
        QMenu* menu = openRulerMenu(ruler, QPoint(xOf(5 * kTrackEditorSecond), scaleY));
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menuItem(menu, "Tape Time Scale"), nullptr);
        EXPECT_TRUE(menuItem(menu, "Tape Time Scale")->isChecked());
        EXPECT_FALSE(menuItem(menu, "Absolute Time Scale")->isChecked());
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(menu, "Absolute Time Scale"));
    }
    EXPECT_EQ(tracks.getTrackTimescaleType(track), 0);

    // One marker deleted from its menu, and back with Undo.
    ASSERT_NO_FATAL_FAILURE(chooseFromRulerMenu(ruler, onMarker(early), "Delete Marker"));
    EXPECT_EQ(tracks.getNumTrackMarkers(track), markerCount - 1);
    EXPECT_EQ(ruler->markerForOID(early), nullptr);
    undo->undo();
    programRunUntilIdle();
    ASSERT_EQ(tracks.getNumTrackMarkers(track), markerCount);

    // The marker band beside the markers: all of them but the one at the start, then back in one undo.
    undo->removeAllActions();
    ASSERT_NO_FATAL_FAILURE(chooseFromRulerMenu(ruler, QPoint(xOf(9 * kTrackEditorSecond), 9), "Delete All Markers"));
    EXPECT_EQ(tracks.getNumTrackMarkers(track), 1u);
    EXPECT_EQ(markers.getMarkerPos(tracks.getTrackMarkerID(track, 0)), 0u);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Delete All Markers"));
    undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(tracks.getNumTrackMarkers(track), markerCount) << "one undo step brings them all back";
    EXPECT_FALSE(undo->canUndo()) << "the deletion was a single step";
}

// A right click right after another, within the double-click time, opens its menu as the first
// did: on the ruler and in the outline. The second click lands beside the menu the first opened (a
// press there closes that menu). The double-click time is made long for the test, so that the two
// clicks are one double click however slowly they come.
TEST_F(ProgramTrackEditorMenus, ASecondRightClickWithinTheDoubleClickTimeOpensItsMenuToo)
{
    const DVDOID track = palMovieTrack(100);
    ASSERT_TRUE(isValidOID(track));
    programRunUntilIdle();
    VEZIProjectTimelineEditorModule* e = nullptr;
    VEZIVideoStreamView* row = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTrack(track, &e, &row));
    programRunUntilIdle();
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(10000);
    struct Restore {
        QStyleHints* hints;
        int interval;
        ~Restore() { hints->setMouseDoubleClickInterval(interval); }
    } restore{hints, interval};

    // A right click, and another a little to its left (beside the menu the first opened, which
    // grows to the right and down from the pointer); the menu that is open once the program is idle
    // again.
    const auto twoRightClicks = [&](QWidget* view, QPoint at) -> QMenu* {
        const QPoint global = view->mapToGlobal(at);
        const QString y = QString::number(global.y());
        EXPECT_TRUE(programXdotool({"mousemove", QString::number(global.x() + 4), y, "mousemove", QString::number(global.x()),
                                    y, "click", "3", "mousemove", QString::number(global.x() - 12), y, "click", "3"}));
        QMenu* menu = nullptr;
        programWaitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        });
        programRunUntilIdle();
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible() ? menu : nullptr;
    };
    const auto closeMenu = [&](QMenu* menu) {
        menu->close();
        ASSERT_TRUE(programWaitFor([&] { return !QApplication::activePopupWidget(); }));
        programRunUntilIdle();
    };

    VEZITimescaleView* ruler = e->ruler();
    const QPoint onScale(int(std::lround(ruler->rulerXForClientX(row->markerLocationForSCR(2 * kTrackEditorSecond)))),
                         int(VEZITimescaleView::kRulerHeight) - 6);
    int shown = 0;
    QMenu* scaleMenu = e->menuForTimescaleView(ruler, onScale);
    ASSERT_NE(scaleMenu, nullptr);
    QObject::connect(scaleMenu, &QMenu::aboutToShow, scaleMenu, [&] { ++shown; });
    QMenu* menu = twoRightClicks(ruler, onScale);
    EXPECT_EQ(shown, 2) << "each click opened the menu";
    ASSERT_NE(menu, nullptr) << "the second click's menu stays open";
    EXPECT_EQ(menu, scaleMenu);
    EXPECT_NE(menuItem(menu, "Move Play Cursor Here"), nullptr);
    ASSERT_NO_FATAL_FAILURE(closeMenu(menu));

    // The outline's row of the track.
    auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
    ASSERT_NE(outline, nullptr);
    VEZIProjectHierarchyModule* hierarchy = outline->hierarchyModule();
    NorvExtendedOutlineView* view = hierarchy->outlineView();
    ASSERT_TRUE(programWaitFor([&] { return view->isVisible(); }));
    view->expandAll();
    programRunUntilIdle();
    const QModelIndex found = hierarchy->outlineModel()->indexForOID(track);
    ASSERT_TRUE(found.isValid());
    view->scrollTo(found);
    programRunUntilIdle();
    menu = twoRightClicks(view->viewport(), view->visualRect(found).center());
    ASSERT_NE(menu, nullptr) << "the outline's menu after the second click";
    EXPECT_FALSE(menu->actions().isEmpty());
    ASSERT_NO_FATAL_FAILURE(closeMenu(menu));
}

// The pointer over the knobs of a selected subtitle button, moved there with the window system's
// mouse, shows the resize cursor of each knob (the theme's, as on a menu's canvas); off the knobs
// it does not.
TEST_F(ProgramTrackEditorMenus, TheKnobsOfASelectedSubtitleButtonShowTheirResizeCursors)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const DVDOID track = palMovieTrack(100);
    ASSERT_TRUE(isValidOID(track));
    VEZIProject& project = *document->project();
    DVDButtonInterface buttons(project);
    const DVDOID marker = DVDTrackInterface(project).newTrackMarkerAt(track, 2 * kTrackEditorSecond, 6);
    ASSERT_TRUE(isValidOID(marker));
    const DVDOID button = DVDMarkerInterface(project).newMarkerButton(marker, -1);
    ASSERT_TRUE(isValidOID(button));
    const QRectF rect(200, 120, 240, 160);
    buttons.setButtonRect(button, rect);
    VEZISubtitleEditorModule* subtitleEditor = nullptr;
    ASSERT_NO_FATAL_FAILURE(editNewSubtitleClip(track, &subtitleEditor));
    VEZIMenuEditorView* canvas = subtitleEditor->canvasView();
    ASSERT_TRUE(programWaitFor([&] {
        return canvas && canvas->isVisible() && canvas->width() > 300 && canvas->subtitleCompositor() &&
               canvas->viewViewingTransform() && canvas->subtitleCompositor()->getContents().size() == 1;
    }));
    programRunUntilIdle();
    const auto onScreen = [&](QPointF p) {
        const QAVRect b = canvas->viewViewingTransform()->bounds();
        return canvas->mapToGlobal(QPoint(int((p.x() - b.origin.x) * canvas->width() / b.size.width),
                                          int((p.y() - b.origin.y) * canvas->height() / b.size.height)));
    };
    const auto moveTo = [](QPoint at) {
        ASSERT_TRUE(programXdotool({"mousemove", QString::number(at.x()), QString::number(at.y())},
                                   ProgramXdotoolWait::Serving));
        programRunUntilIdle();
    };
    // A click away from the button (it ends the typing in place the editor opens with), then one on
    // the button selects it.
    for (const QPointF spot : {QPointF(40, 30), rect.center()}) {
        const QPoint at = onScreen(spot);
        ASSERT_TRUE(programXdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"},
                                   ProgramXdotoolWait::Serving));
        programRunUntilIdle();
    }
    ASSERT_TRUE(programWaitFor([&] { return buttons.isSelected(button); })) << "the click selected the button";
    const VEZISubtitleEditorSPButtonObject* object = canvas->subtitleCompositor()->getContents().front().get();
    ASSERT_TRUE(programWaitFor([&] {
        const VEZIMenuObjectOverlay* overlay = canvas->aligner()->objectOverlay(object);
        return overlay && overlay->selectionHandleRects().size() == 8;
    })) << "the selected button shows its knobs";

    const auto image = [](const QCursor& c) { return c.pixmap().toImage(); };
    const QSizeF scale = canvas->aligner()->viewScale();
    const std::vector<QRectF> knobs = canvas->aligner()->objectOverlay(object)->selectionHandleRects();
    // Knob 5 the right edge, 4 the top edge, 0 the top-left and 1 the top-right corner.
    for (const std::pair<int, int> knobCursor : {std::pair{5, 19}, std::pair{4, 18}, std::pair{0, 21}, std::pair{1, 20}}) {
        const int knob = knobCursor.first, cursor = knobCursor.second;
        const QPointF centre = knobs[size_t(knob)].center();
        ASSERT_NO_FATAL_FAILURE(moveTo(onScreen(QPointF(centre.x() / scale.width(), centre.y() / scale.height()))));
        EXPECT_TRUE(programWaitFor([&] { return image(canvas->cursor()) == image(VEZIMenuGuideTracker::themeCursor(cursor)); }))
            << "knob " << knob << ": theme cursor " << cursor << ", shown shape " << int(canvas->cursor().shape());
    }
    ASSERT_NO_FATAL_FAILURE(moveTo(onScreen(rect.center())));
    EXPECT_TRUE(programWaitFor([&] { return image(canvas->cursor()) != image(VEZIMenuGuideTracker::themeCursor(21)); }))
        << "inside the button, away from the knobs";
}

// Option held while a subtitle button is dragged with the window system's mouse: a copy lands 10
// units from the button on the side the mouse went (the copy-drag cursor shows while the gesture is
// told apart from a click), and the drag goes on with the copy. An Option click without a drag
// only selects the button it lands on.
TEST_F(ProgramTrackEditorMenus, AnOptionDragOfASubtitleButtonCopiesItAndAnOptionClickSelectsIt)
{
    // Openbox, like most X window managers, takes an Alt drag on any window for moving the window: the
    // press never reaches the program there.
    if (programUnderWindowManager())
        GTEST_SKIP() << "the window manager takes Alt drags for moving windows";
    const DVDOID track = palMovieTrack(100);
    ASSERT_TRUE(isValidOID(track));
    VEZIProject& project = *document->project();
    DVDMarkerInterface markers(project);
    DVDButtonInterface buttons(project);
    const DVDOID marker = DVDTrackInterface(project).newTrackMarkerAt(track, 2 * kTrackEditorSecond, 6);
    ASSERT_TRUE(isValidOID(marker));
    const DVDOID first = markers.newMarkerButton(marker, -1);
    const DVDOID other = markers.newMarkerButton(marker, -1);
    ASSERT_TRUE(isValidOID(first) && isValidOID(other));
    const QRectF rect(100, 60, 160, 100);
    buttons.setButtonRect(first, rect);
    buttons.setButtonRect(other, QRectF(400, 300, 120, 80));
    VEZISubtitleEditorModule* subtitleEditor = nullptr;
    ASSERT_NO_FATAL_FAILURE(editNewSubtitleClip(track, &subtitleEditor));
    VEZIMenuEditorView* canvas = subtitleEditor->canvasView();
    ASSERT_TRUE(programWaitFor([&] {
        return canvas && canvas->isVisible() && canvas->width() > 300 && canvas->subtitleCompositor() &&
               canvas->viewViewingTransform();
    }));
    programRunUntilIdle();
    // Where a point of the subtitle is on the screen.
    const auto onScreen = [&](QPointF p) {
        const QAVRect b = canvas->viewViewingTransform()->bounds();
        return canvas->mapToGlobal(QPoint(int((p.x() - b.origin.x) * canvas->width() / b.size.width),
                                          int((p.y() - b.origin.y) * canvas->height() / b.size.height)));
    };
    const auto alt = [](const char* how) { ASSERT_TRUE(programXdotool({how, "alt"})); };

    // A click on the picture away from the buttons first (it ends the typing in place the editor
    // opens with).
    const QPoint away = onScreen(QPointF(40, 30));
    ASSERT_TRUE(programXdotool({"mousemove", QString::number(away.x()), QString::number(away.y()), "click", "1"},
                               ProgramXdotoolWait::Serving));
    programRunUntilIdle();

    // An Option click on the other button: it alone is selected, nothing is copied.
    alt("keydown");
    const QPoint otherAt = onScreen(QPointF(460, 340));
    ASSERT_TRUE(programXdotool({"mousemove", QString::number(otherAt.x()), QString::number(otherAt.y()), "click", "1"},
                               ProgramXdotoolWait::Serving));
    alt("keyup");
    EXPECT_TRUE(programWaitFor([&] { return buttons.isSelected(other); })) << "the Option click selected the button";
    programRunUntilIdle();
    EXPECT_EQ(markers.getNumMarkerButtons(marker), 2u) << "an Option click copies nothing";
    EXPECT_FALSE(buttons.isSelected(first));

    // An Option drag of the first button to the right and down, sampled for the cursor as it goes.
    bool copyCursorShown = false;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        if (const QCursor* c = QGuiApplication::overrideCursor(); c && c->shape() == Qt::DragCopyCursor)
            copyCursorShown = true;
    });
    sample.start(5);
    alt("keydown");
    const QPoint from = onScreen(rect.center());
    ASSERT_TRUE(programXdotoolDrag(from, {from + QPoint(60, 40)}, 20, 0.05));
    alt("keyup");
    sample.stop();
    ASSERT_TRUE(programWaitFor([&] { return markers.getNumMarkerButtons(marker) == 3; })) << "the drag made a copy";
    programRunUntilIdle();
    EXPECT_TRUE(copyCursorShown) << "the copy-drag cursor showed while the drag was told apart from a click";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "and went away after it";
    const DVDOID copy = markers.getMarkerButtonID(marker, 2);
    EXPECT_NE(copy, first);
    EXPECT_NE(copy, other);
    EXPECT_EQ(buttons.getButtonRect(first), rect) << "the copied button stays where it was";
    const QRectF copied = buttons.getButtonRect(copy);
    EXPECT_EQ(copied.size(), rect.size());
    // 10 units to the right and down, then moved on with the rest of the drag.
    EXPECT_GT(copied.x(), rect.x() + 10) << copied.x();
    EXPECT_GT(copied.y(), rect.y() + 10) << copied.y();
    EXPECT_TRUE(buttons.isSelected(copy)) << "the copy is the selection";
    EXPECT_FALSE(buttons.isSelected(first));
}
