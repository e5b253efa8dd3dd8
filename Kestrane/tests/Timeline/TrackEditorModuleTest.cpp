// The track editor module in the program's own project window: a double click on a track in the
// project outline opens it in the workspace's track editor, with the ruler over the primary row and
// the angle, audio and subtitle rows bound to the track's streams; keys zoom, play and add markers;
// marker lists are imported; the view state is saved with the track and comes back when the
// project is opened again.
#include <QTemporaryDir>
#include "../MovieTestSupport.h"
#include "../WorkspaceTestSupport.h"
#include "Application/VEZIAppDelegate.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "Timeline/QAVStreamScrollView.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "SubtitleEditor/VEZISubtitleEditorModule.h"
#include "OutlineView/QAVOutlineModule.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPreviewView.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "Utilities/VEZIProjectItem.h"
#include "Viewer/VEZIProjectPreviewModule.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <array>
#include <iostream>

namespace {

constexpr uint64_t kSecond = 27000000;

bool spinUntil(const std::function<bool()>& pred, int limitMs = 20000)
{
    for (int waited = 0; !pred() && waited < limitMs; waited += 10) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return pred();
}

// The program's way to a workspace: the new document makes its own from the stock template.
class TrackEditorComponents : public FakeComponents {
public:
    QVariantList configurations;
    std::unique_ptr<VEZIWorkspace> makeWorkspace(const QVariantMap& configuration, VEZIProjectDocument& document) override
    {
        return VEZIProjectWorkspaceModule::makeForDocument(configuration, document);
    }
    std::unique_ptr<VEZIWorkspaceTemplateState> defaultWorkspaceTemplate(bool) override
    {
        return std::make_unique<VEZIWorkspaceTemplateState>(VEZIWorkspaceTemplateState{configurations, false});
    }
};

class TrackEditorTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        auto made = std::make_shared<TrackEditorComponents>();
        madeComponents = made.get();
        components = made;
        VEZIShellComponents::setShared(components);
        VEZIRegisterShellModuleClasses();
        VEZIRegisterApplicationModuleClasses();
        const VEZIWorkspaceTemplateManager templates;
        const auto basic =
            VEZIWorkspaceTemplate::fromFile(templates.factoryTemplatesDirectory() + QStringLiteral("/1 - Basic.qavconfig"));
        ASSERT_TRUE(basic) << "the stock configuration";
        madeComponents->configurations = basic->configurationArray();
    }
    void TearDown() override
    {
        VEZIDocumentController::sharedDocumentController()._discardAllDocuments();
        Platform::EndOfTurnQueue::instance().drain();
        ShellFixture::TearDown();
    }
    void adopt(VEZIProjectDocument* doc)
    {
        document = doc;
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->workspace(), nullptr);
        project = document->project();
        workspace = dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace());
        ASSERT_NE(workspace, nullptr);
    }
    void newDocument()
    {
        controller().newDocument();
        Platform::EndOfTurnQueue::instance().drain();
        adopt(controller().currentDocument());
    }
    // A PAL project (25 fps) whose first track holds a 25 fps movie of the frames.
    DVDOID palMovieTrack(int frames)
    {
        MethodsFromInterfaceLayer ui(*project);
        ui.setSingleChoiceProperty(DVDDiskInterface(*project).getDiskID(), QStringLiteral("VideoStandard"), 0);
        const QString file = path(QStringLiteral("pal.m2v"));
        [&] {
            ASSERT_TRUE(MovieTestSupport::runFFmpeg(
                {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-frames:v", QString::number(frames), "-c:v",
                 "mpeg2video", "-g", "12", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v", "4M",
                 "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", file}));
            DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, file);
            ASSERT_NE(asset, nullptr);
            MovieTestSupport::putAssetInFirstTrack(*project, asset->getID());
        }();
        return DVDTrackInterface(*project).getDiskTrackID(0);
    }
    VEZIProjectTimelineEditorModule* editor(bool create = false) const
    {
        return dynamic_cast<VEZIProjectTimelineEditorModule*>(
            workspace->moduleWithClass(VEZIProjectTimelineEditorModuleClassName, create));
    }
    // The project outline of the workspace's outline module.
    VEZIProjectHierarchyModule* outline() const
    {
        auto* module = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule"), true));
        return module ? module->hierarchyModule() : nullptr;
    }
    QWidget* showWindow()
    {
        QWidget* window = workspace->view()->window();
        window->resize(1400, 1000);
        window->show();
        spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); });
        return window;
    }
    // Double-clicks the track's line in the project outline.
    void doubleClickTrack(DVDOID track)
    {
        VEZIProjectHierarchyModule* hierarchy = outline();
        ASSERT_NE(hierarchy, nullptr);
        NorvExtendedOutlineView* view = hierarchy->outlineView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(spinUntil([&] { return view->isVisible(); })) << "the outline shows in the window";
        view->expandAll();
        const QModelIndex found = hierarchy->outlineModel()->indexForOID(track);
        ASSERT_TRUE(found.isValid()) << "the track is in the outline";
        view->scrollTo(found);
        // As the mouse gives it: a click, then the second press as a double click.
        const QPoint at = view->visualRect(found).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        Platform::EndOfTurnQueue::instance().drain();
    }
    TrackEditorComponents* madeComponents = nullptr;
    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    VEZIProjectWorkspaceModule* workspace = nullptr;
};

TEST(TrackEditorRules, ZoomKeyStepsSplitMasksAndLanguageTitles)
{
    struct Step {
        float knob;
        bool in;
        float expected;
    };
    for (const Step& s : {Step{0.34f, true, 0.2f}, Step{0.25f, true, 0.1f}, Step{0.25f, false, 0.3f},
                          Step{1.0f, false, 1.0f}, Step{0.0f, true, 0.0f}, Step{0.05f, false, 0.1f}})
        EXPECT_FLOAT_EQ(VEZIProjectTimelineEditorModule::zoomStepValue(s.knob, s.in), s.expected)
            << "knob " << s.knob << (s.in ? " in" : " out");
    const std::array<float, 3> none{0, 56, -1}, videoAndSubtitles{-1, 0, -1}, all{-1, -1, -1}, audio{0, -1, 0};
    EXPECT_EQ(VEZIProjectTimelineEditorModule::splitHeightsForMask(0), none);
    EXPECT_EQ(VEZIProjectTimelineEditorModule::splitHeightsForMask(5), videoAndSubtitles);
    EXPECT_EQ(VEZIProjectTimelineEditorModule::splitHeightsForMask(7), all);
    EXPECT_EQ(VEZIProjectTimelineEditorModule::splitHeightsForMask(2), audio);
    EXPECT_EQ(VEZIProjectTimelineEditorModule::languageTitleForCode(0), QStringLiteral("--"));
    EXPECT_EQ(VEZIProjectTimelineEditorModule::languageTitleForCode(uint16_t('e' << 8 | 'n')), QStringLiteral("en"));
}

TEST_F(TrackEditorTest, DoubleClickOpensTheTrackWithItsRowsAndRuler)
{
    Platform::ObserverGroup observers(this);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the test X server";
    ASSERT_NO_FATAL_FAILURE(newDocument());
    const DVDOID track = palMovieTrack(100);
    DVDTrackInterface tracks(*project);
    Platform::EndOfTurnQueue::instance().drain();
    // A zoom outside 0 to 1 stored with the track (a damaged or foreign file) is taken as 1.
    MethodsFromInterfaceLayer(*project).setExtendedProperty(track, VEZITimelineExtPropName(kTimelineZoomLevelKey),
                                                            {{kTimelineZoomLevelKey, 1.7}}, true, false);
    QWidget* window = showWindow();
    panels->savePaths.push_back(path(QStringLiteral("Disc.qavproj")));
    ASSERT_TRUE(document->saveDocumentAs());
    ASSERT_FALSE(document->isDocumentEdited());

    ASSERT_NO_FATAL_FAILURE(doubleClickTrack(track));
    VEZIProjectTimelineEditorModule* e = editor();
    ASSERT_NE(e, nullptr) << "the double click made the track editor";
    EXPECT_EQ(e->trackOID(), track);
    ASSERT_TRUE(e->isViewLoaded());
    // The layout has no place for the track editor: it comes into the project window, in sight and
    // with the keyboard on its primary row.
    ASSERT_TRUE(spinUntil([&] { return e->view()->isVisible(); })) << "shown";
    EXPECT_EQ(e->view()->window(), window) << "in the project window";
    window = e->view()->window();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), e->primaryRow());

    // Rows: the primary one, the angles, every audio and subtitle stream in its row; the ruler over the primary row.
    ASSERT_NE(e->primaryRow(), nullptr);
    EXPECT_EQ(e->primaryRow()->streamID(), tracks.getTrackVideoStreamID(track, 0));
    EXPECT_EQ(e->ruler()->clientView(), e->primaryRow());
    EXPECT_EQ(e->ruler()->ownerTrackID(), track);
    for (unsigned i = 0; i < 8; ++i) {
        ASSERT_NE(e->audioRow(i), nullptr);
        EXPECT_EQ(e->audioRow(i)->streamID(), tracks.getTrackAudioStreamID(track, i)) << "audio row " << i;
    }
    EXPECT_EQ(e->subtitleRow(0)->streamID(), tracks.getTrackSubtitleStreamID(track, 0));
    EXPECT_EQ(e->videoRow(0)->streamID(), tracks.getTrackVideoStreamID(track, 1)) << "the first angle";
    auto* label = dynamic_cast<QLabel*>(e->controlsForStream(eDVDVideoStream_CLASSID, 1)->viewWithTag(kTimelineRowLabelTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("V2")) << "the angle rows count from 2";
    EXPECT_EQ(dynamic_cast<QLabel*>(e->controlsForStream(eDVDAudioStream_CLASSID, 0)->viewWithTag(kTimelineRowLabelTag))->text(),
              QStringLiteral("A1"));
    QWidget* language = e->controlsForStream(eDVDAudioStream_CLASSID, 2)->viewWithTag(kTimelineLanguagePopupBoundTag);
    ASSERT_NE(language, nullptr) << "bound to the stream's language";
    ASSERT_EQ(DVDStreamInterface(*project).getStreamLanguage(tracks.getTrackAudioStreamID(track, 2)), 0u);
    EXPECT_EQ(language->property("shownTitle").toString(), QStringLiteral("--")) << "no language";

    // The pop-up lists the track; choosing it again posts no selection.
    Glaze::PopUpButton* popup = e->trackSelectorPopup();
    ASSERT_EQ(popup->count(), 1);
    EXPECT_EQ(popup->itemData(0).toULongLong(), track);
    int posts = 0;
    document->addProjectObserver(observers, VEZISelectionDidChangeNotification,
                                 [&](const Platform::Notification&) { ++posts; });
    EXPECT_FALSE(e->changeTrack(0));
    EXPECT_EQ(posts, 0);
    document->removeProjectObserver(observers, VEZISelectionDidChangeNotification);

    // A new track opens fitted (the stored 1.7 read as 1), at height index 1, with 56 points of audio rows.
    EXPECT_FLOAT_EQ(e->primaryRow()->zoomValue(), 1.0f);
    EXPECT_EQ(e->streamHeightIndex(), 1);
    EXPECT_EQ(e->splitterView()->sizes().value(0), 0);
    EXPECT_EQ(e->splitterView()->sizes().value(1), 56);
    EXPECT_EQ(e->audioRow(0)->width(), e->primaryRow()->width()) << "the rows share the width";


    // Keys zoom in and out by a tenth of the knob; every row follows and the track keeps the value.
    // (Typed on the window's keyboard: to its focused widget, through its shortcuts.)
    VEZIVideoStreamView* row = e->primaryRow();
    ASSERT_TRUE(row->canZoom());
    const auto type = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    };
    type(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(row->zoomValue(), 0.9f, 0.001f) << "one step";
    type(Qt::Key_Plus, Qt::ControlModifier);
    type(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(row->zoomValue(), 0.7f, 0.001f) << "one step a key";
    type(Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier);
    const float zoom = row->zoomValue();
    EXPECT_NEAR(zoom, 0.8f, 0.001f) << "zoomed out again";
    EXPECT_FLOAT_EQ(e->audioRow(0)->zoomValue(), zoom);
    EXPECT_EQ(e->audioRow(0)->width(), row->width());
    EXPECT_FLOAT_EQ(e->getTimelineExtProp_ZoomLevel(), zoom);

    // Shift+F4 locks every stream of the track and again unlocks them; F4 alone does nothing.
    DVDStreamInterface streams(*project);
    const DVDOID audio0 = tracks.getTrackAudioStreamID(track, 0);
    auto* audioLock =
        dynamic_cast<QAbstractButton*>(e->controlsForStream(eDVDAudioStream_CLASSID, 0)->viewWithTag(kTimelineLockToggleTag));
    ASSERT_NE(audioLock, nullptr);
    type(Qt::Key_F4);
    EXPECT_FALSE(streams.isStreamLocked(audio0));
    type(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_TRUE(e->_isAllStreamsViewLockedState());
    EXPECT_TRUE(streams.isStreamLocked(tracks.getTrackSubtitleStreamID(track, 31)));
    EXPECT_TRUE(audioLock->isChecked()) << "the row's lock shows it";
    type(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_FALSE(streams.isStreamLocked(audio0));
    EXPECT_FALSE(audioLock->isChecked());

    // Shift+S cycles the row heights 2, 3, 0 and back to 1; the track keeps the index.
    for (int expected : {2, 3, 0, 1}) {
        type(Qt::Key_S, Qt::ShiftModifier);
        EXPECT_EQ(e->streamHeightIndex(), expected);
        EXPECT_EQ(e->getTimelineExtProp_StreamHeightSelectedIndex(), expected);
    }
    EXPECT_EQ(e->audioRow(0)->height(), 28) << "index 1 is 28 points";

    // Scrolling the lowest table scrolls them all, and the track keeps the position.
    QScrollBar* scroller = e->streamTable(3)->horizontalScrollBar();
    ASSERT_GT(scroller->maximum(), 150) << "zoomed in, the rows are wider than the window";
    scroller->setValue(150);
    EXPECT_EQ(e->streamTable(0)->horizontalScrollBar()->value(), 150);
    EXPECT_EQ(e->streamTable(2)->horizontalScrollBar()->value(), 150);
    EXPECT_FLOAT_EQ(e->getTimelineExtProp_ScrolledXPosition(), float(row->visibleRect().x()));

    // Space plays the track in the workspace's viewer and stops it again.
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    ASSERT_NE(viewer, nullptr) << "the stock workspace holds the viewer";
    type(Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] { return viewer->isPlaying(); })) << "Space starts playback";
    EXPECT_EQ(viewer->shownObject(), track);
    type(Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] { return !viewer->isPlaying(); })) << "a second Space stops it";

    // The marker key adds a chapter at the play cursor, one undo step.
    e->_acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(2 * kSecond);
    EXPECT_EQ(row->playCursorDVDTime(), 2 * kSecond);
    const uint32_t markersBefore = tracks.getNumTrackMarkers(track);
    type(Qt::Key_M);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(tracks.getNumTrackMarkers(track), markersBefore + 1) << "one chapter more";
    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Chapter Marker"));
    undo->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(tracks.getNumTrackMarkers(track), markersBefore) << "undone in one step";
    undo->redo();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(tracks.getNumTrackMarkers(track), markersBefore + 1);

    // A marker list chosen in the panel becomes markers of the track.
    const QString chp = path(QStringLiteral("list.chp"));
    {
        QFile file(chp);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("00:00:01:00 One\nno marker here\n00:00:03:00 Three\n");
    }
    panels->filePanelResults.push_back({{chp}, dir.path()});
    e->importMarkers();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(tracks.getNumTrackMarkers(track), markersBefore + 3);
    DVDOID three = 0;
    for (uint32_t i = 0; i < tracks.getNumTrackMarkers(track); ++i)
        if (tracks.getPropertyName(tracks.getTrackMarkerID(track, i)) == QStringLiteral("Three"))
            three = tracks.getTrackMarkerID(track, i);
    ASSERT_TRUE(isValidOID(three)) << "the entry's name";
    EXPECT_NEAR(double(DVDMarkerInterface(*project).getMarkerPos(three)), double(3 * kSecond), double(kSecond / 2))
        << "at the entry's time (on a picture group)";

    const QString shots = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR", QDir::currentPath());
    const QString png = QDir(shots).filePath(QStringLiteral("track-editor.png"));
    ASSERT_TRUE(window->grab().toImage().save(png));
    std::cout << "screenshot: " << png.toStdString() << std::endl;

    // The import's summary sheet names the line it skipped, and is dismissed; End puts the play cursor at
    // the end of the primary stream.
    bool named = false;
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible()) {
            named = named || box->text().contains(QStringLiteral("list.chp, line 2: not a marker line"));
            box->accept();
        }
    EXPECT_TRUE(named) << "the summary names the skipped line";
    QCoreApplication::processEvents();
    const uint64_t length = tracks.getPrimaryStreamLength(track);
    type(Qt::Key_End);
    EXPECT_EQ(row->playCursorDVDTime(), length);

    // Saved, the project file holds the view state; opened again, the track comes back as it was.
    const float scrolled = float(row->visibleRect().x());
    ASSERT_TRUE(document->saveDocument());
    const QVariantMap cursor = MethodsFromInterfaceLayer(*project).getExtendedProperty(
        track, VEZITimelineExtPropName(QStringLiteral("PlayCursor")), {});
    EXPECT_EQ(cursor.value(QStringLiteral("PlayCursor")).toULongLong(), length) << "kept within the primary stream";
    const QString bundle = path(QStringLiteral("Disc.qavproj"));
    QProcess plistutil;
    plistutil.start(QStringLiteral("plistutil"),
                    {QStringLiteral("-i"), bundle + QStringLiteral("/Contents/Resources/ObjectDataB"), QStringLiteral("-f"),
                     QStringLiteral("xml")});
    ASSERT_TRUE(plistutil.waitForFinished(20000));
    const QString xml = QString::fromUtf8(plistutil.readAllStandardOutput());
    for (const char* key : {"QAV:Timeline:ZoomLevel", "QAV:Timeline:ScrolledXPosition",
                            "QAV:Timeline:StreamHeightSelectedIndex", "QAV:Timeline:VideoSplitterHeight",
                            "QAV:Timeline:AudioSplitterHeight", "QAV:Timeline:SubtitleSplitterHeight",
                            "QAV:Timeline:PlayCursor"})
        EXPECT_TRUE(xml.contains(QString::fromLatin1(key))) << key;
    controller()._discardAllDocuments();
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_NO_FATAL_FAILURE(adopt(controller().openDocumentWithContentsOfFile(bundle, true)));
    Platform::EndOfTurnQueue::instance().drain();
    window = showWindow();
    ASSERT_NO_FATAL_FAILURE(doubleClickTrack(DVDTrackInterface(*project).getDiskTrackID(0)));
    e = editor();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->trackOID(), DVDTrackInterface(*project).getDiskTrackID(0));
    ASSERT_TRUE(spinUntil([&] { return e->view()->isVisible() && e->primaryRow()->visibleRect().width() > 1; }));
    QCoreApplication::processEvents();
    EXPECT_NEAR(e->primaryRow()->zoomValue(), zoom, 0.001f) << "the same zoom";
    EXPECT_NEAR(float(e->primaryRow()->visibleRect().x()), scrolled, 1.0f) << "the same scroll position";
    EXPECT_EQ(e->primaryRow()->playCursorDVDTime(), length) << "the same play cursor";
}

// Space on the subtitle editor's canvas plays the clip's track from the clip: the track editor
// takes the track and its play cursor goes to the clip's start.
TEST_F(TrackEditorTest, SpaceOnTheSubtitleCanvasPlaysTheTrackFromTheClip)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the test X server";
    ASSERT_NO_FATAL_FAILURE(newDocument());
    const DVDOID track = palMovieTrack(100);
    DVDTrackInterface tracks(*project);
    DVDOID subtitles = tracks.getTrackSubtitleStreamID(track, 0);
    if (!isValidOID(subtitles))
        subtitles = tracks.newTrackSubtitleStream(track);
    ASSERT_TRUE(isValidOID(subtitles));
    const uint64_t second = tracks.getDVDTimePerSecond();
    const DVDOID clip = DVDStreamInterface(*project).newStreamClipAt(subtitles, 0, 2 * second, second);
    ASSERT_TRUE(isValidOID(clip));
    Platform::EndOfTurnQueue::instance().drain();
    showWindow();
    auto* subtitleEditor = dynamic_cast<VEZISubtitleEditorModule*>(workspace->editorForID(clip, eDVDSubtitleClip_CLASSID, true));
    ASSERT_NE(subtitleEditor, nullptr);
    Platform::EndOfTurnQueue::instance().drain();
    VEZIMenuEditorView* canvas = subtitleEditor->canvasView();
    ASSERT_NE(canvas, nullptr);
    VEZIProjectTimelineEditorModule* before = editor();
    EXPECT_FALSE(before && before->isPlaying());

    QTest::keyClick(canvas, Qt::Key_Space);
    Platform::EndOfTurnQueue::instance().drain();
    VEZIProjectTimelineEditorModule* e = editor();
    ASSERT_NE(e, nullptr) << "Space asks the track editor to play";
    EXPECT_EQ(e->trackOID(), track);
    EXPECT_TRUE(spinUntil([&] { return e->isPlaying(); })) << "the track plays";
    EXPECT_GE(uint64_t(e->currentTime()), 2 * second) << "from the clip's start";
    e->playFromStartOfMediaClip(0, 2);
    EXPECT_TRUE(spinUntil([&] { return !e->isPlaying(); }));
}

// A stream whose picture material changed while no viewer previewed for the track editor is
// remembered by its kind; when the viewer then starts playing the track, the kinds remembered reach
// its view and are cleared. With a viewer previewing for the editor the change reaches it at once.
TEST_F(TrackEditorTest, AStreamChangedWithoutAViewerReachesItWhenPlaybackStarts)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the test X server";
    ASSERT_NO_FATAL_FAILURE(newDocument());
    const DVDOID track = palMovieTrack(50);
    Platform::EndOfTurnQueue::instance().drain();
    showWindow();
    ASSERT_NO_FATAL_FAILURE(doubleClickTrack(track));
    VEZIProjectTimelineEditorModule* e = editor();
    ASSERT_NE(e, nullptr);
    DVDTrackInterface tracks(*project);
    const int32_t selected = tracks.getTrackSelectedVideoStreamIndex(track);
    ASSERT_GE(selected, 0);
    const DVDOID video = tracks.getTrackVideoStreamID(track, uint32_t(selected));
    const auto contentChanged = [&](DVDOID stream) {
        Platform::NotificationCenter::defaultCenter().postNotification(
            VEZIStreamContentDidChangeNotification, nullptr,
            {{VEZISelectionArrayKey, VEZIProjectItem::propertyListRepresentationFromOIDs({stream}, *project)}});
    };
    constexpr uint64_t kVideoStreamBit = uint64_t(1) << 22;

    e->releasePreviewModule();
    ASSERT_EQ(e->currentPreviewModule(), nullptr);
    contentChanged(video);
    EXPECT_EQ(e->streamAssetsNeedingUpdate(), kVideoStreamBit) << "remembered while no viewer previews the track";

    e->performAction(QStringLiteral("play:"));
    EXPECT_TRUE(spinUntil([&] { return e->isPlaying(); })) << "the track plays";
    EXPECT_EQ(e->streamAssetsNeedingUpdate(), 0u) << "playback took the remembered change";
    e->playFromStartOfMediaClip(0, 2);
    EXPECT_TRUE(spinUntil([&] { return !e->isPlaying(); }));

    ASSERT_NE(e->currentPreviewModule(), nullptr);
    contentChanged(video);
    EXPECT_EQ(e->streamAssetsNeedingUpdate(), 0u) << "the viewer took it at once";
}

// The keyboard coming back to the track's video row brings the track back into the viewer, which
// showed another object meanwhile.
TEST_F(TrackEditorTest, TheKeyboardComingToTheVideoRowShowsTheTrackInTheViewer)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the test X server";
    ASSERT_NO_FATAL_FAILURE(newDocument());
    const DVDOID track = palMovieTrack(50);
    const DVDOID menu = DVDMenuInterface(*project).newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    Platform::EndOfTurnQueue::instance().drain();
    QWidget* window = showWindow();
    ASSERT_NO_FATAL_FAILURE(doubleClickTrack(track));
    VEZIProjectTimelineEditorModule* e = editor();
    ASSERT_NE(e, nullptr);
    VEZIPreviewViewer* viewer = e->currentPreviewModule();
    ASSERT_NE(viewer, nullptr) << "the editor's viewer";
    ASSERT_TRUE(spinUntil([&] { return viewer->shownObject() == track; }));

    VEZIProjectHierarchyModule* hierarchy = outline();
    ASSERT_NE(hierarchy, nullptr);
    hierarchy->outlineView()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return window->focusWidget() == hierarchy->outlineView(); }));
    Platform::EndOfTurnQueue::instance().drain();
    viewer->previewObject(menu, nullptr);
    ASSERT_TRUE(spinUntil([&] { return viewer->shownObject() == menu; }));

    e->primaryRow()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return window->focusWidget() == e->primaryRow(); }));
    Platform::EndOfTurnQueue::instance().drain(); // the window tells of its new focus at the end of the turn
    EXPECT_TRUE(spinUntil([&] { return viewer->shownObject() == track; })) << "the viewer shows the track again";
}

TEST_F(TrackEditorTest, MarkerListsCountEntriesAndStopAtACancel)
{
    Platform::ObserverGroup observers(this);
    ASSERT_NO_FATAL_FAILURE(newDocument());
    const DVDOID track = palMovieTrack(300);
    DVDTrackInterface tracks(*project);
    panels->savePaths.push_back(path(QStringLiteral("Markers.qavproj")));
    ASSERT_TRUE(document->saveDocumentAs());
    ASSERT_FALSE(document->isDocumentEdited());
    VEZIProjectTimelineEditorModule* e =
        dynamic_cast<VEZIProjectTimelineEditorModule*>(workspace->editorForID(track, eDVDTrack_CLASSID, true));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->view(), nullptr);
    ASSERT_EQ(e->trackOID(), track);
    EXPECT_FALSE(document->isDocumentEdited()) << "opening a track is no edit";
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path(name);
    };

    // One entry on a 25 fps track: a marker ten seconds in, with the entry's name.
    VEZIMarkerImportCounts counts;
    EXPECT_EQ(e->importMarkersFromFile(write("intro.chp", "00:00:10:00 Intro\n"), &counts), 0);
    EXPECT_EQ(counts, (VEZIMarkerImportCounts{1, 1, 0, 0}));
    const DVDOID intro = tracks.getTrackMarkerAtExactTime(track, 270000000, false);
    ASSERT_TRUE(isValidOID(intro)) << "a marker at 270000000";
    EXPECT_EQ(tracks.getPropertyName(intro), QStringLiteral("Intro"));

    // Two entries at that marker's time rename it and add nothing.
    const uint32_t markers = tracks.getNumTrackMarkers(track);
    EXPECT_EQ(e->importMarkersFromFile(write("twice.txt", "00:00:10:00 First\n00:00:10:00 Second\n"), &counts), 0);
    EXPECT_EQ(counts, (VEZIMarkerImportCounts{2, 0, 2, 0}));
    EXPECT_EQ(tracks.getNumTrackMarkers(track), markers);
    EXPECT_EQ(tracks.getPropertyName(intro), QStringLiteral("Second"));

    // A list without entries changes nothing, and says why.
    EXPECT_EQ(e->importMarkersFromFile(write("empty.chp", ""), &counts), 0);
    EXPECT_EQ(counts, (VEZIMarkerImportCounts{0, 0, 0, 0, {"empty.chp: the marker list is empty; no marker was imported"}}));
    // A file of another kind is refused with its reason; a line that is no marker line is named.
    EXPECT_EQ(e->importMarkersFromFile(write("other.txt", "KAVRO_MARKER_INFO 1.0\n1\n0 900000 5 Intro\n"), &counts), 0);
    EXPECT_EQ(counts.total, 0u);
    ASSERT_FALSE(counts.lines.isEmpty());
    EXPECT_TRUE(counts.lines.last().contains("no line of the file is a marker line")) << counts.lines.last().toStdString();
    EXPECT_EQ(e->importMarkersFromFile(write("mixed.txt", "00:00:10:00 Intro\nrubbish\n"), &counts), 0);
    EXPECT_EQ(counts.existing, 1u);
    EXPECT_EQ(counts.lines, QStringList{"mixed.txt, line 2: not a marker line (a marker line starts with a time code "
                                        "hh:mm:ss:ff); skipped"});

    // Cancelled in the progress sheet after the third of ten entries: three markers stay, and
    // only the entries looked at are counted.
    QByteArray ten;
    for (int i = 0; i < 10; ++i)
        ten += QStringLiteral("00:00:%1:00 M%2\n").arg(i + 1, 2, 10, QChar('0')).arg(i).toLatin1();
    int made = 0;
    const DVDOID markerFolder = tracks.getParentID(intro);
    tracks.addDVDObserver(
        observers,
        [&](const Platform::Notification&) {
            if (++made == 3 && e->markerImportProgress())
                e->markerImportProgress()->doCancel();
        },
        206, markerFolder);
    EXPECT_EQ(e->importMarkersFromFile(write("ten.edl", ten), &counts), -1);
    observers.clear();
    // Entries between GOP starts of this encoded movie were moved to the nearest one.
    EXPECT_LE(counts.moved, 3u);
    EXPECT_EQ(counts, (VEZIMarkerImportCounts{10, 3, 0, 0, {}, 0, 0, 0, counts.moved}));
    EXPECT_EQ(tracks.getNumTrackMarkers(track), markers + 3);
    EXPECT_FALSE(e->isImportingMarkers());
    EXPECT_EQ(e->markerImportProgress(), nullptr);
}

// The viewer plays the streams the author chooses in the track editor: the track's selected angle,
// audio and subtitle streams when it comes into the viewer, then each choice made in the rows (a
// stream selected plays, the playing one deselected is switched off) or in the project's selection.
// Alt on the viewer's step button steps a GOP, Control to the next marker.
TEST_F(TrackEditorTest, TheViewerPlaysTheStreamsChosenInTheTrackEditor)
{
    ASSERT_NO_FATAL_FAILURE(newDocument());
    const DVDOID track = palMovieTrack(50);
    DVDTrackInterface tracks(*project);
    MethodsFromInterfaceLayer ui(*project);
    const auto audioStream = [&](uint32_t i) { return tracks.getTrackAudioStreamID(track, i); };
    const auto subtitleStream = [&](uint32_t i) { return tracks.getTrackSubtitleStreamID(track, i); };
    ASSERT_TRUE(ui.setSelected(audioStream(1), true));
    ASSERT_TRUE(ui.setSelected(subtitleStream(4), true));

    auto* e = dynamic_cast<VEZIProjectTimelineEditorModule*>(workspace->editorForID(track, eDVDTrack_CLASSID, true));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->view(), nullptr);
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(e->acquirePreviewModule());
    ASSERT_NE(viewer, nullptr);
    QAVPreviewSubmodule* submodule = viewer->previewSubmodule();
    VEZIPreviewView* view = submodule->previewView();
    ASSERT_EQ(view->oid(), track);
    EXPECT_EQ(view->trackOID(), track);
    const auto indices = [&] {
        std::array<int32_t, 3> at{};
        view->getVideoIndex(&at[0], &at[1], &at[2]);
        return at;
    };
    const int32_t angle = tracks.getTrackSelectedVideoStreamIndex(track);
    EXPECT_EQ(indices(), (std::array<int32_t, 3>{angle, 1, 4})) << "the track's own choice";

    // In the rows: the model's selection state posts the row's stream selection.
    struct Step {
        const char* what;
        DVDOID stream;
        bool selected;
        std::array<int32_t, 3> expected;
    } steps[] = {
        {"audio 3 selected", audioStream(3), true, {angle, 3, 4}},
        {"audio 1 deselected (not playing)", audioStream(1), false, {angle, 3, 4}},
        {"audio 3 deselected (playing)", audioStream(3), false, {angle, -1, 4}},
        {"subtitle 7 selected", subtitleStream(7), true, {angle, -1, 7}},
        {"subtitle 7 deselected", subtitleStream(7), false, {angle, -1, -1}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(ui.setSelected(step.stream, step.selected)) << step.what;
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(indices(), step.expected) << step.what;
    }
    // A project selection without streams changes nothing.
    document->selectItem(track);
    EXPECT_EQ(indices(), (std::array<int32_t, 3>{angle, -1, -1}));

    // Stepping with the viewer's button: Alt goes to the next group of pictures (where ffprobe
    // finds the movie's second key frame), Control to the next marker.
    constexpr uint64_t kPALFrame = 1080000;
    const DVDOID marker = tracks.newTrackMarkerAt(track, 30 * kPALFrame);
    ASSERT_TRUE(isValidOID(marker));
    QWidget* window = submodule->view()->window();
    window->show();
    ASSERT_TRUE(spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    QAbstractButton* forward = submodule->transportButton(8);
    ASSERT_NE(forward, nullptr);
    view->setCurrentTime(0);
    ASSERT_TRUE(submodule->validateAction(QStringLiteral("stepForward:")));
    const auto click = [&](Qt::KeyboardModifiers modifiers) {
        const QPoint at = forward->mapTo(window, forward->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, modifiers, at);
        QCoreApplication::processEvents();
        return view->currentTime();
    };
    const std::set<uint64_t> keys = MovieTestSupport::keyFrames(path(QStringLiteral("pal.m2v")));
    ASSERT_GE(keys.size(), 2u);
    const uint64_t secondGroup = *std::next(keys.begin());
    ASSERT_LT(secondGroup, 30u);
    EXPECT_EQ(click(Qt::AltModifier), secondGroup * kPALFrame) << "one GOP";
    EXPECT_EQ(click(Qt::ControlModifier), 30 * kPALFrame) << "the marker";
    EXPECT_EQ(click(Qt::NoModifier), 31 * kPALFrame) << "one frame";
    EXPECT_EQ(view->startTime(), 31 * kPALFrame) << "the range starts where stepping ended";
    window->hide();
}

// The viewer plays what the track holds now: a clip deleted from the track's selected video row
// leaves what the viewer plays of the track (its movie is no longer in it), as a clip added there
// comes into it, without the track being shown anew.
TEST_F(TrackEditorTest, TheViewerPlaysTheClipsTheTrackHoldsAfterAnEdit)
{
    ASSERT_NO_FATAL_FAILURE(newDocument());
    const DVDOID track = palMovieTrack(50);
    DVDTrackInterface tracks(*project);
    MethodsFromInterfaceLayer ui(*project);
    const DVDOID clip = tracks.getTrackFirstVideoClip(track);
    const DVDOID movieID = DVDClipInterface(*project).getClipAssetID(clip);
    auto* movie = dynamic_cast<DVDAsset*>(project->getObjectByID(movieID));
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(ui.setSelected(tracks.getTrackVideoStreamID(track, 0), true));
    Platform::EndOfTurnQueue::instance().drain();

    auto* e = dynamic_cast<VEZIProjectTimelineEditorModule*>(workspace->editorForID(track, eDVDTrack_CLASSID, true));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->view(), nullptr);
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(e->acquirePreviewModule());
    ASSERT_NE(viewer, nullptr);
    VEZIPreviewView* view = viewer->previewSubmodule()->previewView();
    ASSERT_EQ(view->oid(), track);
    ASSERT_NE(view->playbackStreamer(), nullptr);
    VEZISubtitleEditorCompositor* preview = view->playbackStreamer()->compositor();
    ASSERT_NE(preview, nullptr);
    const auto plays = [&] {
        const auto& video = preview->virtualVideoAsset();
        return video && video->containsOriginalAsset(movie);
    };
    ASSERT_TRUE(plays()) << "the track's movie";

    ASSERT_TRUE(ui.sendDeleteChildWithOID(ui.getParentID(clip), clip));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(plays()) << "the deleted clip's movie still plays";

    MovieTestSupport::putAssetInFirstTrack(*project, movieID);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(plays()) << "the clip put back does not play";
}

// The Track menu's two time-scale items, named as the main menu names its commands, tick the scale the
// ruler shows, and each switches to its own; so does "Lock All Streams" follow the rows' state.
TEST_F(TrackEditorTest, TheTimeScaleItemsTickTheScaleTheRulerShows)
{
    ASSERT_NO_FATAL_FAILURE(newDocument());
    const DVDOID track = palMovieTrack(50);
    auto* e = dynamic_cast<VEZIProjectTimelineEditorModule*>(workspace->editorForID(track, eDVDTrack_CLASSID, true));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->view(), nullptr);
    QAction absolute(QStringLiteral("Absolute Time Scale")), tape(QStringLiteral("Tape Time Scale")),
        lock(QStringLiteral("Lock All Streams"));
    NorvSetActionName(&absolute, QStringLiteral("setAbsoluteTimescale:"));
    NorvSetActionName(&tape, QStringLiteral("setTapeTimescale:"));
    NorvSetActionName(&lock, QStringLiteral("lockAllStreams:"));
    const auto ticked = [&] {
        e->validateUserInterfaceItem(&absolute);
        e->validateUserInterfaceItem(&tape);
        return std::pair{absolute.isChecked(), tape.isChecked()};
    };
    const bool tapeScale = e->isTapeTimeScale();
    EXPECT_EQ(ticked(), std::pair(!tapeScale, tapeScale)) << "one of the two is ticked from the start";
    ASSERT_TRUE(e->performAction(tapeScale ? QStringLiteral("setAbsoluteTimescale:") : QStringLiteral("setTapeTimescale:"), nullptr));
    EXPECT_EQ(e->isTapeTimeScale(), !tapeScale);
    EXPECT_EQ(ticked(), std::pair(tapeScale, !tapeScale));
    e->validateUserInterfaceItem(&lock);
    const bool locked = lock.isChecked();
    ASSERT_TRUE(e->performAction(QStringLiteral("lockAllStreams:"), nullptr));
    e->validateUserInterfaceItem(&lock);
    EXPECT_NE(lock.isChecked(), locked);
}

TEST_F(TrackEditorTest, LineTwentyOneImportOnlyInStandardDefinition)
{
    ASSERT_NO_FATAL_FAILURE(newDocument());
    const DVDOID track = palMovieTrack(50);
    auto* e = dynamic_cast<VEZIProjectTimelineEditorModule*>(workspace->editorForID(track, eDVDTrack_CLASSID, true));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->view(), nullptr);
    DVDDiskInterface disc(*project);
    const int32_t standard = disc.getDVDStandardVersion();
    ASSERT_NE(standard, 2) << "a new project is standard definition";
    const auto line21Item = [&]() -> int {
        const std::unique_ptr<QMenu> menu = e->primaryRow()->contextMenuAtPoint(QPointF(5, 5));
        const QList<QAction*> items = menu->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->property("tag").toInt() == kImportLine21FileContextMenuTag)
                return i;
        return -1;
    };
    EXPECT_EQ(line21Item(), kImportLine21FileContextMenuIndex);
    ASSERT_TRUE(disc.setDVDStandardVersion(2));
    EXPECT_EQ(line21Item(), -1) << "no Line 21 captions in high definition";
    ASSERT_TRUE(disc.setDVDStandardVersion(standard));
    EXPECT_EQ(line21Item(), kImportLine21FileContextMenuIndex) << "back in standard definition";

    // The caption file chosen in the panel becomes the track's Line 21 file; its folder is remembered.
    const QString scc = path(QStringLiteral("captions.scc"));
    QFile(scc).open(QIODevice::WriteOnly);
    panels->filePanelResults.push_back({{scc}, dir.path()});
    e->importLine21File();
    ASSERT_FALSE(panels->filePanels.empty());
    EXPECT_TRUE(panels->filePanels.back().types.contains(QStringLiteral("scc")));
    EXPECT_EQ(VEZIUserPreferences().getDefaultCCFileImportFolder(), dir.path());
}

} // namespace
