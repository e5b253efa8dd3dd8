// The viewer in a project document: the transport mask of each kind of object, the submodule
// registry of the viewer module, playback of an MPEG-2 track on the space bar (in a window, under
// Xvfb) with the sleep requests it sends, a movie damaged while it is previewed, the display
// preferences, and a click on a subtitle's button in the picture.
#include <QTemporaryDir>

#include "../../../Tarnel/tests/UI/UITestSupport.h"
#include "../MovieTestSupport.h"
#include "../WorkspaceTestSupport.h"
#include "../../../Tarnel/tests/support/RecordingAssertionHandler.h"
#include "../../../Tarnel/tests/DVDUtils/MediaPipeline/MPLTestWatchdog.h"

#include "Application/VEZIAppDelegate.h"
#include "Templates/VEZIWorkspaceTemplate.h"

#include "Controls/QAVDrawerView.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MediaPipeline/MPLTransformFilter.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditorDrawings.h"
#include "DVDUtils/SleepRequestsDisruptor/SleepRequestsDisruptor.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/QAVAdditionsObjects.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPlaybackStartAlert.h"
#include "Viewer/VEZIPreviewView.h"
#include "Viewer/VEZIProjectPreviewModule.h"
#include "SimulatorModule/SimulatorOutputViews.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "Runtime/UserDefaults.h"
#include "Glaze/Glaze.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QTest>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QWindow>

namespace {

constexpr uint64_t kFrame = 900900;

// A preview submodule that performs an action for the viewer.
class ActionSubmodule : public QAVEditorModule {
public:
    ActionSubmodule() { registerAction(QStringLiteral("clipAction:"), [](QObject*) {}); }
    QStringList localModuleActions() const override { return {QStringLiteral("clipAction:")}; }
};

// An object of the project of a class the test chooses, with a duration.
class ClassedItem : public Tarnelobject {
public:
    static std::shared_ptr<ClassedItem> add(VEZIProject* project, int32_t classID, uint64_t duration)
    {
        auto item = std::make_shared<ClassedItem>();
        item->m_classID = classID;
        Tarnelobject* disc = project->getDVDDisk();
        if (!item->init(project, QStringLiteral("item"), disc, true, true))
            return nullptr;
        disc->createAndAddChildProperty(item);
        item->setDuration(duration);
        return item;
    }
    int32_t getClassID() const override { return m_classID; }
    QString getBaseName() const override { return QStringLiteral("Item 1"); }

private:
    int32_t m_classID = 0;
};

// An editor that plays its object in the viewer.
class Editor : public QAVPreviewableModule {
public:
    DVDOID previewOID() const override { return oid; }
    qint64 currentTime() const override { return time; }
    QAVModule* previewableModule() override { return host; }
    DVDOID oid = 0;
    qint64 time = 0;
    QAVModule* host = nullptr;
};

class Delegate : public VEZIPreviewViewDelegate {};

bool spin(const std::function<bool()>& pred, int limitMs = 20000)
{
    for (int waited = 0; !pred() && waited < limitMs; waited += 10) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return pred();
}

void space(QWidget* w)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(w, &event);
    }
}

// The object at the time as the viewer's renderer draws it on an offscreen EGL canvas of the frame's
// size, read back upright; null without an offscreen context. The decoded picture arrives from the
// decoder's thread (a moved decoder may show another picture first): the read-back is taken once five
// in a row agree and the caller accepts it, or the last one after 20 s.
QImage offscreenFrame(VEZIProject* project, DVDOID oid, uint64_t time, QSize size,
                      const std::function<bool(const QImage&)>& accept)
{
    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVVideoMemoryCanvas"), {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}}));
    auto* offscreen = dynamic_cast<QAVOffscreenCanvas*>(canvas.get());
    if (!offscreen || !offscreen->hasContext())
        return {};
    QAVPreviewRenderer preview(canvas.get());
    preview.setProject(project);
    preview.setOID(oid);
    preview.setCurrentTime(time);
    preview.compositor()->beginScrubbing();
    preview.setCurrentTime(time);
    QImage last, upright;
    int agreeing = 0;
    spin([&] {
        const QImage now = preview.readFrameBuffer();
        agreeing = !now.isNull() && now == last ? agreeing + 1 : 0;
        last = now;
        // An offscreen canvas holds its picture bottom row first.
        upright = now.isNull() ? now : now.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
        return agreeing >= 5 && accept(upright);
    }, 120000); // software drawing under a loaded machine's sanitizers can take most of a minute
    preview.compositor()->endScrubbing();
    return upright;
}

// The program's way to a workspace: the new document makes its own from its default template.
class WorkspaceComponents : public FakeComponents {
public:
    QVariantList configurations;
    std::unique_ptr<VEZIWorkspace> makeWorkspace(const QVariantMap& configuration, VEZIProjectDocument& document) override
    {
        ++workspacesMade;
        return VEZIProjectWorkspaceModule::makeForDocument(configuration, document);
    }
    std::unique_ptr<VEZIWorkspaceTemplateState> defaultWorkspaceTemplate(bool) override
    {
        return std::make_unique<VEZIWorkspaceTemplateState>(VEZIWorkspaceTemplateState{configurations, false});
    }
};

// An editor of tracks and video assets, standing where the track editor and the bin will: its
// object plays in the document's viewer through the previewable-module operations (Space on its view).
class PlayingEditor : public QAVEditorModule {
public:
    PlayingEditor()
    {
        setEditorView(new QLabel(QStringLiteral("editor")));
        setLabel(QStringLiteral("PlayingEditor"));
    }
    QString moduleClassName() const override { return QStringLiteral("PlayingEditor"); }
};

// A project document whose workspace the document made itself, with the program's module classes.
class ViewerTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        auto made = std::make_shared<WorkspaceComponents>();
        workspaceComponents = made.get();
        components = made;
        VEZIShellComponents::setShared(components);
        VEZIRegisterShellModuleClasses();
        VEZIRegisterApplicationModuleClasses();
        QAVModule::registerModuleClass(QStringLiteral("PlayingEditor"), [] { return new PlayingEditor; },
                                       {{eDVDTrack_CLASSID, eDVDVideoAsset_CLASSID}, false});
    }
    void TearDown() override
    {
        VEZIDocumentController::sharedDocumentController()._discardAllDocuments();
        Platform::EndOfTurnQueue::instance().drain();
        VEZIProjectWorkspaceModule::setModuleClassDictionary(std::nullopt);
        ShellFixture::TearDown();
    }
    // A new document with a workspace of the configurations (the stock "1 - Basic" one without any).
    void openDocument(QVariantList configurations = {})
    {
        if (configurations.isEmpty()) {
            const VEZIWorkspaceTemplateManager templates;
            const auto basic = VEZIWorkspaceTemplate::fromFile(templates.factoryTemplatesDirectory() +
                                                               QStringLiteral("/1 - Basic.qavconfig"));
            ASSERT_TRUE(basic) << "the stock configuration";
            configurations = basic->configurationArray();
        }
        workspaceComponents->configurations = configurations;
        controller().newDocument();
        Platform::EndOfTurnQueue::instance().drain();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->workspace(), nullptr);
        project = document->project();
    }
    VEZIProjectPreviewModule* viewer(bool create)
    {
        return dynamic_cast<VEZIProjectPreviewModule*>(
            QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, create));
    }
    DVDOID addMovieTrack(int frames = 60)
    {
        [&] { ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path("movie.m2v"), frames)); }();
        return DVDTrackInterface(*project).getDiskTrackID(0);
    }
    // The stock workspace with an editor of a 150-frame MPEG-2 movie track, in a window on the screen.
    void showPlayingWorkspace()
    {
        QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
        classes.insert(QStringLiteral("PlayingEditor"), QVariantMap{{"Tag", 150}, {"Quadrant", "TopLeftQuadrant"}});
        VEZIProjectWorkspaceModule::setModuleClassDictionary(classes);
        ASSERT_NO_FATAL_FAILURE(openDocument());
        played.movie = addMovieTrack(150);
        ASSERT_TRUE(isValidOID(played.movie));
        ASSERT_EQ(VEZIPreviewView::transportControlMaskForOID(played.movie, 0, project), 3u | 8u);

        played.viewer = viewer(false);
        ASSERT_NE(played.viewer, nullptr) << "the stock workspace holds the viewer";
        auto* workspace = dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace());
        ASSERT_NE(workspace, nullptr);
        played.editor = dynamic_cast<PlayingEditor*>(workspace->moduleWithClass(QStringLiteral("PlayingEditor"), true));
        ASSERT_NE(played.editor, nullptr);
        played.editor->setOID(played.movie);
        played.window = workspace->view()->window();
        played.window->resize(1400, 1100);
        played.window->show();
        QWidget* window = played.window;
        ASSERT_TRUE(spin([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
        played.submodule = played.viewer->previewSubmodule();
        ASSERT_NE(played.submodule, nullptr);
        played.view = played.submodule->previewView();
        ASSERT_EQ(played.view->window(), window) << "the viewer shows its submodule in the workspace";
    }
    struct {
        DVDOID movie = 0;
        VEZIProjectPreviewModule* viewer = nullptr;
        PlayingEditor* editor = nullptr;
        QWidget* window = nullptr;
        QAVPreviewSubmodule* submodule = nullptr;
        VEZIPreviewView* view = nullptr;
    } played;
    WorkspaceComponents* workspaceComponents = nullptr;
    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
};

} // namespace

TEST_F(ViewerTest, TransportMaskFollowsTheObjectsClassDurationAndTime)
{
    ASSERT_NO_FATAL_FAILURE(openDocument());
    const DVDOID track = addMovieTrack();
    ASSERT_TRUE(isValidOID(track));
    const uint64_t end = VEZIPreviewView::endTimeForStepping(track, project);
    ASSERT_GT(end, kFrame);
    auto video = ClassedItem::add(project, eDVDVideoAsset_CLASSID, 30 * kFrame);
    auto empty = ClassedItem::add(project, eDVDVideoAsset_CLASSID, 0);
    auto audio = ClassedItem::add(project, eDVDAudioAsset_CLASSID, 30 * kFrame);
    auto picture = ClassedItem::add(project, eDVDPictureAsset_CLASSID, 0);
    auto menu = ClassedItem::add(project, eDVDMenu_CLASSID, 30 * kFrame);
    auto beyond = ClassedItem::add(project, 27, 30 * kFrame);
    ASSERT_TRUE(video && empty && audio && picture && menu && beyond);

    struct Case {
        const char* name;
        DVDOID oid;
        uint64_t time;
        unsigned mask;
    } cases[] = {
        {"track at 0", track, 0, 3 | 8},
        {"track later", track, kFrame, 7 | 8},
        {"track at its last frame", track, end, 7},
        {"video asset at 0", video->getID(), 0, 3 | 8},
        {"video asset at its last frame", video->getID(), 29 * kFrame, 7},
        {"empty video asset at 0", empty->getID(), 0, 0},
        {"empty video asset later", empty->getID(), kFrame, 4},
        {"audio asset", audio->getID(), kFrame, 3},
        {"layered picture", picture->getID(), 0, 1},
        {"menu", menu->getID(), 0, 0},
        {"class above 26", beyond->getID(), 0, 0},
        {"no object", 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VEZIPreviewView::transportControlMaskForOID(c.oid, c.time, project), c.mask) << c.name;
    EXPECT_EQ(VEZIPreviewView::transportControlMaskForOID(track, 0, nullptr), 0u) << "no project";
}

TEST_F(ViewerTest, SubmodulesAreKeptByClassAndFollowTheirDelegate)
{
    // A workspace without a viewer (the module classes leave it out): asking for the current module
    // makes none.
    QVariantMap classes = VEZIProjectWorkspaceModule::moduleClassDictionary();
    const QVariant viewerClass = classes.take(VEZIProjectPreviewModuleClassName);
    ASSERT_TRUE(viewerClass.isValid()) << "the program's module classes list the viewer";
    VEZIProjectWorkspaceModule::setModuleClassDictionary(classes);
    ASSERT_NO_FATAL_FAILURE(openDocument({fourTabWorkspace()}));
    EXPECT_EQ(VEZIProjectPreviewModule::currentModuleForDocument(document), nullptr);
    EXPECT_EQ(viewer(false), nullptr) << "asking for the current module makes no viewer";

    const DVDOID track = addMovieTrack();
    classes.insert(VEZIProjectPreviewModuleClassName, viewerClass);
    VEZIProjectWorkspaceModule::setModuleClassDictionary(classes);
    VEZIProjectPreviewModule* v = viewer(true);
    ASSERT_NE(v, nullptr);
    Editor first, second;
    first.oid = second.oid = track;
    first.time = 3 * kFrame;
    second.time = 9 * kFrame;

    QAVModule* a = v->previewModuleForOID(track, &first);
    v->setCurrentModule(a);
    auto* sub = dynamic_cast<QAVPreviewSubmodule*>(a);
    ASSERT_NE(sub, nullptr);
    // Every control of the strip shows a picture, or a text whose every character the font draws (a
    // missing glyph shows as an empty box).
    const QList<QToolButton*> controls = sub->view()->findChildren<QToolButton*>();
    EXPECT_GE(controls.size(), 7);
    for (QToolButton* control : controls) {
        const QFontMetrics metrics(control->font());
        const QString text = control->text();
        bool drawn = !text.isEmpty();
        for (const uint character : text.toUcs4())
            drawn = drawn && metrics.inFontUcs4(character);
        EXPECT_TRUE(!control->icon().isNull() || drawn) << control->toolTip().toStdString();
    }
    EXPECT_EQ(v->currentDelegate(), &first);
    EXPECT_EQ(sub->previewView()->currentTime(), 3 * kFrame) << "placed at the delegate's time";
    sub->setCurrentTime(5 * kFrame, false);
    EXPECT_EQ(v->previewModuleForOID(track, &first), a);
    EXPECT_EQ(sub->previewView()->currentTime(), 5 * kFrame) << "the same id and delegate do not reposition";
    EXPECT_EQ(v->previewModuleForOID(track, &second), a) << "one submodule per class";
    EXPECT_EQ(sub->previewView()->currentTime(), 9 * kFrame) << "a new delegate moves it to its time";
    EXPECT_EQ(VEZIProjectPreviewModule::currentModuleForDocument(document), a);
    EXPECT_EQ(v->submodulesByClass().size(), 1);
    EXPECT_EQ(a->supermodule(), v);
    // A menu is not the viewer's to play (its editor shows it): it previews as nothing, without reading
    // the menu as an asset.
    {
        ScopedRecordingAssertionHandler assertions;
        const DVDOID menu = DVDMenuInterface(*project).newMenu(~0u);
        ASSERT_TRUE(isValidOID(menu));
        EXPECT_EQ(v->previewModuleForOID(menu, &first), a);
        EXPECT_TRUE(assertions.messages().isEmpty()) << assertions.messages().join(u'\n').toStdString();
        EXPECT_EQ(v->previewModuleForOID(track, &second), a);
    }

    // A class id with a registered submodule class gets that class; the preview submodule keeps its state.
    auto clip = ClassedItem::add(project, eDVDSubtitleClip_CLASSID, 0);
    ASSERT_TRUE(clip);
    VEZIProjectPreviewModule::unregisterSubmoduleClass(eDVDSubtitleClip_CLASSID);
    EXPECT_EQ(v->previewModuleForOID(clip->getID(), &first), a) << "no class-18 entry yet";
    EXPECT_EQ(v->previewModuleForOID(track, &second), a);
    VEZIProjectPreviewModule::registerSubmoduleClass(eDVDSubtitleClip_CLASSID, QStringLiteral("ClipModule"),
                                                     [] { return new ActionSubmodule; });
    QAVModule* other = v->previewModuleForOID(clip->getID(), &first);
    VEZIProjectPreviewModule::unregisterSubmoduleClass(eDVDSubtitleClip_CLASSID);
    EXPECT_NE(other, a);
    // The viewer hands actions to its current submodule only: a change of it is seen by the next lookup.
    const QString clipAction = QStringLiteral("clipAction:");
    EXPECT_EQ(v->moduleForAction(clipAction), nullptr);
    v->setCurrentModule(other);
    EXPECT_EQ(v->moduleForAction(clipAction), other);
    QAVModule* back = v->previewModuleForOID(track, &second);
    EXPECT_EQ(back, a);
    EXPECT_EQ(v->submodulesByClass().size(), 2);

    // stopAndReset detaches the submodule and disables the action itself.
    v->setCurrentModule(a);
    EXPECT_EQ(v->moduleForAction(clipAction), nullptr);
    EXPECT_TRUE(sub->validateAction(QStringLiteral("stopAndReset:")));
    sub->stopAndReset();
    EXPECT_FALSE(sub->validateAction(QStringLiteral("stopAndReset:")));
    EXPECT_EQ(sub->oid(), 0u);
    EXPECT_EQ(sub->delegate(), nullptr);
}

TEST_F(ViewerTest, DelegateBringsBackTheDefaultUpdateInterval)
{
    ASSERT_NO_FATAL_FAILURE(openDocument({fourTabWorkspace()}));
    VEZIPreviewView view;
    view.setUpdateInterval(0.03);
    EXPECT_DOUBLE_EQ(view.updateInterval(), 0.03);
    Delegate delegate;
    view.setDelegate(&delegate);
    EXPECT_DOUBLE_EQ(view.updateInterval(), 1.0 / 30.0);
    EXPECT_EQ(view.playbackState(), VEZIPreviewView::kStopped);
    EXPECT_EQ(view.transportControlMask(), 0u) << "nothing to play";
}

TEST_F(ViewerTest, SafeAreasFollowTheViewsBounds)
{
    ASSERT_NO_FATAL_FAILURE(openDocument({fourTabWorkspace()}));
    VEZIPreviewView view;
    view.resize(720, 480);
    view.updateVideoBounds();
    TVSafeAreaDrawing* safe = view.safeAreaDrawing();
    ASSERT_NE(safe, nullptr);
    EXPECT_EQ(safe->bounds(), QRectF(0, 0, 720, 480));
    EXPECT_EQ(TVSafeAreaDrawing::safeRect(TVSafeAreaDrawing::bandRects(safe->bounds(), 0.05)), QRectF(36, 24, 648, 432));
    EXPECT_EQ(TVSafeAreaDrawing::safeRect(TVSafeAreaDrawing::bandRects(safe->bounds(), 0.1)), QRectF(72, 48, 576, 384));
    const auto bands = TVSafeAreaDrawing::bandRects(QRectF(0, 0, 720, 576), 0.05);
    EXPECT_FLOAT_EQ(float(bands[0].height()), 28.8f) << "fractions are kept";
    view.setSafeTitleArea(true);
    EXPECT_TRUE(view.showsSafeTitleArea());
    EXPECT_FALSE(view.showsSafeActionArea());
    view.setSafeTitleArea(false);
    EXPECT_FALSE(view.showsSafeTitleArea());
}

// The view follows its object in the model: the project's selection of one of the track's streams
// plays it, and a deleted object leaves the view.
TEST_F(ViewerTest, TheViewFollowsTheProjectsStreamSelectionAndLetsGoOfADeletedTrack)
{
    ASSERT_NO_FATAL_FAILURE(openDocument({fourTabWorkspace()}));
    const DVDOID track = addMovieTrack();
    DVDTrackInterface tracks(*project);
    VEZIPreviewView view;
    view.setProject(project);
    view.setOID(track);
    ASSERT_EQ(view.trackOID(), track);
    int32_t audio = 0, subtitle = 0;
    view.getVideoIndex(nullptr, &audio, &subtitle);
    EXPECT_EQ(audio, -1) << "nothing selected yet";

    const DVDOID stream = tracks.getTrackAudioStreamID(track, 2);
    ASSERT_TRUE(tracks.setSelected(stream, true));
    document->selectItem(stream);
    view.getVideoIndex(nullptr, &audio, &subtitle);
    EXPECT_EQ(audio, 2) << "the selected stream plays";
    EXPECT_EQ(subtitle, -1);

    // A video asset plays its angle 0 and no audio or subtitle stream of a track.
    auto asset = ClassedItem::add(project, eDVDVideoAsset_CLASSID, 30 * kFrame);
    view.setOID(asset->getID());
    EXPECT_EQ(view.trackOID(), 0u);
    int32_t video = -1;
    view.getVideoIndex(&video, &audio, &subtitle);
    EXPECT_EQ(std::make_tuple(video, audio, subtitle), std::make_tuple(0, -1, -1));

    view.setOID(track);
    view.getVideoIndex(nullptr, &audio, nullptr);
    EXPECT_EQ(audio, 2) << "the track's own choice when it comes back";

    // A new video standard lays the picture out again: in a 720 x 576 view the 480 lines show one a
    // point (640 x 480), the 576 lines of 768 square pixels are scaled to the view's width.
    view.resize(720, 576);
    view.updateVideoBounds();
    const QRectF ntsc = view.safeAreaDrawing()->bounds();
    MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(DVDDiskInterface(*project).getDiskID(),
                                                                QStringLiteral("VideoStandard"), 0);
    EXPECT_NE(view.safeAreaDrawing()->bounds(), ntsc) << "the PAL picture's place";
    ASSERT_TRUE(DVDDiskInterface(*project).deleteTrack(track));
    EXPECT_EQ(view.oid(), 0u) << "the deleted track left the view";
    EXPECT_EQ(view.trackOID(), 0u);
    EXPECT_EQ(view.transportControlMask(), 0u);
}

// The simulator's video view on the viewer's track keeps the streams the simulation gave it and the
// shape of its picture: a stream selected or deselected in the editors and the square-pixel setting
// toggled in the viewer reach the viewer only.
TEST_F(ViewerTest, TheSimulatorsViewKeepsItsStreamsAndShapeWhileTheViewerFollowsTheEditors)
{
    ASSERT_NO_FATAL_FAILURE(openDocument({fourTabWorkspace()}));
    const DVDOID track = addMovieTrack();
    DVDTrackInterface tracks(*project);
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    struct PutBack {
        Platform::UserDefaults& defaults;
        bool square;
        ~PutBack() { defaults.setBool(square, QAVDisplaySquarePixelsKey); }
    } putBack{defaults, defaults.boolForKey(QAVDisplaySquarePixelsKey)};
    defaults.setBool(false, QAVDisplaySquarePixelsKey);

    VEZIPreviewView viewer;
    viewer.setProject(project);
    viewer.setOID(track);
    VEZISimulatorVideoView simulator;
    simulator.setProject(project);
    simulator.setOID(track, 0);
    ASSERT_EQ(simulator.trackOID(), track);
    simulator.setStreams(0, 2, -1);
    const auto audioOf = [](const VEZIPreviewView& view) {
        int32_t audio = 0;
        view.getVideoIndex(nullptr, &audio, nullptr);
        return audio;
    };
    ASSERT_EQ(audioOf(simulator), 2);

    const DVDOID first = tracks.getTrackAudioStreamID(track, 1);
    ASSERT_TRUE(tracks.setSelected(first, true));
    document->selectItem(first);
    EXPECT_EQ(audioOf(viewer), 1) << "the viewer plays the selected stream";
    EXPECT_EQ(audioOf(simulator), 2) << "the simulator keeps the remote's stream";

    simulator.setStreams(INT32_MAX, 2, INT32_MAX);
    const DVDOID playing = tracks.getTrackAudioStreamID(track, 2);
    ASSERT_TRUE(tracks.setSelected(playing, false));
    document->selectItem(playing);
    EXPECT_EQ(audioOf(simulator), 2) << "deselecting the stream it plays does not switch it off";

    viewer.setDisplaySquarePixels(true);
    EXPECT_TRUE(defaults.boolForKey(QAVDisplaySquarePixelsKey)) << "the viewer stored its setting";
    EXPECT_TRUE(viewer.displaySquarePixels());
    EXPECT_FALSE(simulator.displaySquarePixels()) << "the simulator's picture keeps its shape";
}

// The playback range and its end reach the renderer; ranges that would end before they start are
// refused. The transport is validated from the mask.
TEST_F(ViewerTest, RangeAndFinishTimeReachTheRenderer)
{
    ASSERT_NO_FATAL_FAILURE(openDocument({fourTabWorkspace()}));
    const DVDOID track = addMovieTrack(60);
    VEZIPreviewView view;
    view.setProject(project);
    view.setOID(track);
    QAVPreviewRenderer* renderer = view.playbackStreamer();
    ASSERT_NE(renderer, nullptr);
    const uint64_t duration = VEZIPreviewView::objectDuration(track, project);
    ASSERT_GT(duration, 40 * kFrame);

    view.setPlaybackRange(10 * kFrame, 20 * kFrame);
    EXPECT_EQ(renderer->endTime(), 20 * kFrame);
    EXPECT_EQ(view.currentTime(), 10 * kFrame);
    view.setFinishTime(25 * kFrame);
    EXPECT_EQ(renderer->endTime(), 25 * kFrame) << "a new end for the playback under way";
    view.setFinishTime(10 * kFrame);
    EXPECT_EQ(view.finishTime(), 25 * kFrame) << "an end at the start is refused";
    view.setPlaybackRange(30 * kFrame, 20 * kFrame);
    EXPECT_EQ(view.startTime(), 10 * kFrame) << "an inverted range is refused";
    view.setPlaybackRange(5 * kFrame, 0);
    EXPECT_EQ(renderer->endTime(), duration) << "0 is the track's end";
    EXPECT_EQ(view.finishTime(), 0u);

    // At 5 frames in a track: everything but nothing is playing.
    struct Case {
        const char* action;
        bool enabled;
    } cases[] = {{"start:", true},       {"preview:", true},      {"stop:", true},
                 {"stepBackward:", true}, {"stepForward:", true}, {"anythingElse:", true}};
    for (const Case& c : cases)
        EXPECT_EQ(view.validateAction(QString::fromLatin1(c.action)), c.enabled) << c.action;
    view.setCurrentTime(0);
    EXPECT_FALSE(view.validateAction(QStringLiteral("stepBackward:"))) << "nothing before the start";
    view.setOID(0);
    EXPECT_FALSE(view.validateAction(QStringLiteral("start:"))) << "nothing to play";
}

// Points of the view become pixels of the picture wherever the view shows it: a 4:3 picture of
// 720 x 480 pixels is 640 x 480 points wide at one line a point, with bars at the sides, or scaled
// into a view that is too small, with bars above and below or at the sides.
TEST_F(ViewerTest, ViewPointsBecomePicturePixels)
{
    ASSERT_NO_FATAL_FAILURE(openDocument({fourTabWorkspace()}));
    const DVDOID track = addMovieTrack(10);
    VEZIPreviewView view;
    view.setProject(project);
    view.setOID(track);
    ASSERT_EQ(view.videoSize(), QSizeF(720, 480));
    struct Case {
        QSize view;
        QRectF picture; // where the picture shows, in the view's points
    } cases[] = {
        {QSize(720, 480), QRectF(40, 0, 640, 480)},
        {QSize(1200, 400), QRectF(600 - 800 / 3.0, 0, 1600 / 3.0, 400)},
        {QSize(400, 900), QRectF(0, 300, 400, 300)},
    };
    const auto near = [](QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 0.05 && std::abs(a.y() - b.y()) < 0.05; };
    for (const Case& c : cases) {
        view.resize(c.view);
        view.updateVideoBounds();
        const QPointF topLeft = view.contentPointFromViewPoint(c.picture.topLeft());
        const QPointF bottomRight = view.contentPointFromViewPoint(c.picture.bottomRight());
        const QPointF centre = view.contentPointFromViewPoint(c.picture.center());
        EXPECT_TRUE(near(topLeft, QPointF(0, 0))) << c.view.width() << "x" << c.view.height() << ": " << topLeft.x() << ", " << topLeft.y();
        EXPECT_TRUE(near(bottomRight, QPointF(720, 480))) << c.view.width() << "x" << c.view.height() << ": " << bottomRight.x() << ", " << bottomRight.y();
        EXPECT_TRUE(near(centre, QPointF(360, 240))) << c.view.width() << "x" << c.view.height();
    }
}

// A movie whose file is damaged while it is previewed: the decoder finds no picture and runs to the
// end of the range with nothing to show, and the viewer stops there as at any end of playback (the
// play button is let go, the machine may sleep again) instead of playing nothing for good. The
// renderer answers the start without an error, so nothing beeps.
TEST_F(ViewerTest, AMovieDamagedWhilePreviewedStopsAtTheEndOfItsRange)
{
    Platform::ObserverGroup observers(this);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    ASSERT_NO_FATAL_FAILURE(showPlayingWorkspace());
    VEZIPreviewView* view = played.view;
    space(played.editor->editorView());
    ASSERT_TRUE(spin([&] { return view->isPlaying(); }));
    space(view);
    ASSERT_TRUE(spin([&] { return !view->isPlaying(); }));
    view->setCurrentTime(30 * kFrame);
    int disables = 0, enables = 0;
    observers.add(QString::fromLatin1(TarnelDisableSleepNotification), view,
                  [&](const Platform::Notification&) { ++disables; });
    observers.add(QString::fromLatin1(TarnelEnableSleepNotification), view,
                  [&](const Platform::Notification&) { ++enables; });
    const uint64_t beeps = Glaze::beepCount();

    // The file is overwritten in place with bytes that are no MPEG-2 (the same size, the same file).
    {
        QFile file(path("movie.m2v"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray noise(int(file.size()), '\x5a');
        ASSERT_EQ(file.write(noise), noise.size());
    }
    space(view);
    EXPECT_EQ(disables, 1) << "playback started";
    // The range is 4 s long: it ends well within the wait.
    EXPECT_TRUE(spin([&] { return !view->isPlaying(); }, 60000)) << "the viewer stopped";
    EXPECT_EQ(enables, 1) << "the sleep request ended";
    EXPECT_FALSE(played.submodule->transportButton(3)->isChecked()) << "the play button let go";
    EXPECT_EQ(Glaze::beepCount(), beeps);
    observers.clear();
    holdOpenGLDriver();
    played.window->hide();
}

// A movie of another shape than its title's frame is shown in the viewer as the encode puts it on
// the disc: at its own shape inside black bars. The track preview's offscreen frame (720 x 480 NTSC
// pixels) is measured along its middle row and column against the encode's box: a portrait phone
// movie in a 4:3 frame keeps 304 of 720 pixels (1080/1920 of 4:3), an anamorphic 1440 x 1080 (16:9)
// movie in a 4:3 frame keeps 360 of 480 lines, and a 4:3 movie in a 16:9 frame keeps 540 of 720
// pixels, each centred on even pixels and lines.
TEST_F(ViewerTest, TheTrackPreviewKeepsAMoviesShapeInsideTheEncodesBars)
{
    struct Case {
        const char* name;
        QString source; // lavfi
        int32_t encodingAspect; // 0 4:3, 1 16:9
        int32_t frameAspectCode; // the asset's: 2 4:3, 3 16:9
        QRect picture; // the part of the 720 x 480 frame that is not black
    };
    const Case cases[] = {
        {"portrait 1080x1920 in 4:3", QStringLiteral("color=c=0xd0d0d0:s=1080x1920:r=30000/1001"), 0, 2,
         QRect(QPoint(208, 0), QPoint(511, 479))},
        {"anamorphic 1440x1080 in 4:3", QStringLiteral("color=c=0xd0d0d0:s=1440x1080:r=30000/1001,setsar=4/3"), 0, 2,
         QRect(QPoint(0, 60), QPoint(719, 419))},
        {"4:3 640x480 in 16:9", QStringLiteral("color=c=0xd0d0d0:s=640x480:r=30000/1001"), 1, 3,
         QRect(QPoint(90, 0), QPoint(629, 479))},
    };
    const int32_t aspectBefore = VEZIUserPreferences().getEncodingAspectRatio();
    struct PutBack {
        int32_t aspect;
        ~PutBack() { VEZIUserPreferences().setEncodingAspectRatio(aspect); }
    } putBack{aspectBefore};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VEZIDocumentController::sharedDocumentController()._discardAllDocuments();
        Platform::EndOfTurnQueue::instance().drain();
        VEZIUserPreferences().setEncodingAspectRatio(c.encodingAspect);
        ASSERT_NO_FATAL_FAILURE(openDocument());
        const QString file = path(QStringLiteral("%1.mp4").arg(int(&c - cases)));
        ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", c.source, "-frames:v", "15", "-c:v", "libx264",
                                                 "-pix_fmt", "yuv420p", file}));
        DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, file);
        ASSERT_NE(asset, nullptr);
        auto* video = dynamic_cast<DVDVideoAsset*>(asset);
        ASSERT_NE(video, nullptr);
        ASSERT_EQ(video->getVideoAttributes()->aspectRatio, c.frameAspectCode) << "the encode's frame";
        const DVDOID track = MovieTestSupport::putAssetInFirstTrack(*project, asset->getID());

        const auto bright = [](QRgb p) { return qGray(p) > 120; };
        const auto black = [](QRgb p) { return qGray(p) < 40; };
        const QImage frame = offscreenFrame(project, track, 5 * kFrame, QSize(720, 480),
                                            [&](const QImage& f) { return bright(f.pixel(360, 240)); });
        if (frame.isNull())
            GTEST_SKIP() << "no offscreen EGL canvas";
        if (const QByteArray out = qgetenv("VIEWER_SHAPE_FRAME"); !out.isEmpty())
            frame.save(QString::fromLocal8Bit(out) + QString::number(int(&c - cases)) + QStringLiteral(".png"));
        ASSERT_EQ(frame.size(), QSize(720, 480));
        // The extent of the picture along the middle row and column (a pixel of slack for the scaler).
        int left = -1, right = -1, top = -1, bottom = -1;
        for (int x = 0; x < 720; ++x)
            if (bright(frame.pixel(x, 240))) {
                left = left < 0 ? x : left;
                right = x;
            }
        for (int y = 0; y < 480; ++y)
            if (bright(frame.pixel(360, y))) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        EXPECT_NEAR(left, c.picture.left(), 1);
        EXPECT_NEAR(right, c.picture.right(), 1);
        EXPECT_NEAR(top, c.picture.top(), 1);
        EXPECT_NEAR(bottom, c.picture.bottom(), 1);
        // The bars are black (not the chroma-less green of an unfilled buffer).
        if (c.picture.left() > 4) {
            EXPECT_TRUE(black(frame.pixel(c.picture.left() / 2, 240))) << "the left bar";
            EXPECT_TRUE(black(frame.pixel(719 - c.picture.left() / 2, 240))) << "the right bar";
        }
        if (c.picture.top() > 4) {
            EXPECT_TRUE(black(frame.pixel(360, c.picture.top() / 2))) << "the top bar";
            EXPECT_TRUE(black(frame.pixel(360, 479 - c.picture.top() / 2))) << "the bottom bar";
        }
    }
    holdOpenGLDriver();
}

// The display settings are preferences: the Project menu's commands (sent to the workspace as the
// menu sends them) change them and the viewer follows, its picture laid out with square or
// non-square pixels and its outlines on or off; the viewer's own check boxes change the same
// preferences, so the menu items, which show the preferences, agree with what the viewer shows.
TEST_F(ViewerTest, TheDisplayPreferencesAndTheViewerFollowEachOther)
{
    ASSERT_NO_FATAL_FAILURE(openDocument());
    const DVDOID track = addMovieTrack(10);
    VEZIProjectPreviewModule* v = viewer(false);
    ASSERT_NE(v, nullptr);
    Editor editor;
    editor.oid = track;
    v->setCurrentModule(v->previewModuleForOID(track, &editor));
    QAVPreviewSubmodule* sub = v->previewSubmodule();
    ASSERT_NE(sub, nullptr);
    VEZIPreviewView* view = sub->previewView();
    ASSERT_NE(view, nullptr);
    auto* workspace = dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace());
    ASSERT_NE(workspace, nullptr);
    QWidget* header = sub->tabAccessoryView();
    ASSERT_NE(header, nullptr);
    const auto box = [header](const char* text) {
        for (QCheckBox* b : header->findChildren<QCheckBox*>())
            if (b->text() == QLatin1String(text))
                return b;
        return static_cast<QCheckBox*>(nullptr);
    };

    // The run's preferences are shared by its tests: they start off here and are put back as they were.
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const auto set = [&](bool title, bool action, bool square) {
        VEZIUserPreferences().setShowTVSafeArea(title);
        VEZIUserPreferences().setShowActionSafeArea(action);
        defaults.setBool(square, QAVDisplaySquarePixelsKey);
    };
    struct PutBack {
        std::function<void()> work;
        ~PutBack() { work(); }
    } putBack{[set, title = VEZIUserPreferences().getShowTVSafeArea(), action = VEZIUserPreferences().getShowActionSafeArea(),
               square = defaults.boolForKey(QAVDisplaySquarePixelsKey)] { set(title, action, square); }};
    set(false, false, false);

    view->resize(720, 480);
    view->updateVideoBounds();
    const auto near = [](QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 0.05 && std::abs(a.y() - b.y()) < 0.05; };
    ASSERT_TRUE(near(view->contentPointFromViewPoint(QPointF(40, 0)), QPointF(0, 0))) << "non-square: bars at the sides";

    struct Case {
        const char* action;
        int tag;
        const char* box;
        std::function<bool()> preference;
        std::function<bool()> shown;
    } cases[] = {
        {"setSafeTitleArea:", 34, "Title Safe", [] { return VEZIUserPreferences().getShowTVSafeArea(); },
         [&] { return view->showsSafeTitleArea(); }},
        {"setSafeActionArea:", 35, "Action Safe", [] { return VEZIUserPreferences().getShowActionSafeArea(); },
         [&] { return view->showsSafeActionArea(); }},
        {"setSquarePixel:", 32, "Square Pixels", [&] { return defaults.boolForKey(QAVDisplaySquarePixelsKey); },
         [&] {
             return view->displaySquarePixels() && near(view->contentPointFromViewPoint(QPointF(40, 0)), QPointF(40, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QCheckBox* own = box(c.box);
        ASSERT_NE(own, nullptr);
        QAction item;
        item.setCheckable(true);
        item.setData(c.tag);
        ASSERT_TRUE(workspace->performAction(QString::fromLatin1(c.action), &item));
        EXPECT_TRUE(c.preference()) << "the menu command sets the preference";
        EXPECT_TRUE(c.shown()) << "the viewer follows it";
        EXPECT_TRUE(own->isChecked()) << "and so does its check box";

        own->click();
        EXPECT_FALSE(c.preference()) << "the viewer's check box sets the preference";
        EXPECT_FALSE(c.shown());
        QAction shown;
        shown.setCheckable(true);
        shown.setChecked(true);
        shown.setProperty("tag", c.tag == 32 ? 2 : 0);
        view->validateAction(QString::fromLatin1(c.tag == 32 ? "changeDisplaySquarePixels:" : c.action), &shown);
        EXPECT_FALSE(shown.isChecked()) << "the menu item shows what the viewer shows";
    }
}

// A click in the viewer's picture reaches the button under it, in the picture's pixels: in the
// program's viewer, which plays what the disc will play, the click presses the subtitle's button
// (it becomes the key button, as the remote's Enter would choose it); a click beside the buttons
// presses none.
TEST_F(ViewerTest, AClickInThePicturePressesTheSubtitleButtonUnderIt)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    ASSERT_NO_FATAL_FAILURE(showPlayingWorkspace());
    VEZIPreviewView* view = played.view;
    const DVDOID track = played.movie;
    DVDTrackInterface tracks(*project);
    DVDMarkerInterface markers(*project);
    DVDButtonInterface buttons(*project);
    const uint64_t second = DVDDiskInterface(*project).getDVDTimePerSecond();

    // A button-highlight marker at 1 s with two buttons, and a subtitle from 2 s to 3 s under it.
    const DVDOID marker =
        tracks.newTrackMarkerAt(track, second, DVDMarker::kChapterAndCell | (1u << DVDMarker::kHighlightBit));
    ASSERT_TRUE(markers.isMarkerButtonHighlight(marker));
    const QRectF places[] = {QRectF(100, 50, 40, 30), QRectF(500, 350, 80, 60)};
    DVDOID made[2] = {};
    for (int i = 0; i < 2; ++i) {
        made[i] = markers.newMarkerButton(marker, -1);
        ASSERT_TRUE(isValidOID(made[i]));
        buttons.setButtonRect(made[i], places[i]);
    }
    const DVDOID subtitles = tracks.getTrackSubtitleStreamID(track, 0);
    ASSERT_TRUE(isValidOID(subtitles));
    const QString script = path(QStringLiteral("buttons.stl"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("$TapeOffset = FALSE\n00:00:02:00,00:00:03:00,Choose\n");
    }
    CSubTitleImporter importer(project, 0);
    ASSERT_EQ(importer.ImportFromFile(script, subtitles), 0);
    Platform::EndOfTurnQueue::instance().drain();

    // The viewer shows the editor's track and plays its subtitle stream (the author selects it), at 2.5 s.
    played.viewer->setCurrentModule(
        played.viewer->previewModuleForOID(track, static_cast<QAVPreviewableModule*>(played.editor)));
    ASSERT_EQ(view->oid(), track);
    ASSERT_TRUE(tracks.setSelected(subtitles, true));
    document->selectItem(subtitles);
    int32_t subpicture = -1;
    view->getVideoIndex(nullptr, nullptr, &subpicture);
    ASSERT_EQ(subpicture, 0);
    view->setCurrentTime(5 * second / 2);
    QAVPreviewRenderer* renderer = view->playbackStreamer();
    ASSERT_TRUE(spin([&] { return renderer->compositor()->buttonObjects().size() == 2; })) << "the subtitle's buttons";

    // View points of picture pixels (the mapping is affine).
    const QPointF origin = view->contentPointFromViewPoint(QPointF(0, 0));
    const QPointF unit = view->contentPointFromViewPoint(QPointF(1, 1)) - origin;
    const auto viewPoint = [&](QPointF content) {
        return QPoint(int(std::lround((content.x() - origin.x()) / unit.x())), int(std::lround((content.y() - origin.y()) / unit.y())));
    };
    for (int i : {1, 0, 1}) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, viewPoint(places[i].center()));
        EXPECT_EQ(renderer->keyButtonOID(), made[i]) << "button " << i;
    }
    // Beside the buttons nothing is pressed.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, viewPoint(places[0].topLeft() - QPointF(20, 20)));
    EXPECT_EQ(renderer->keyButtonOID(), 0u);
    holdOpenGLDriver();
    played.window->hide();
}

// The stock workspace's viewer plays an MPEG-2 movie for an editor: Space on the editor's view starts
// it, Space on the viewer's picture pauses it, the machine is kept awake meanwhile, and the still
// afterwards shows the decoded picture under the title-safe outline, as an offscreen render of the
// same time does.
TEST_F(ViewerTest, SpacePlaysAndPausesAMovieInTheWorkspacesViewer)
{
    Platform::ObserverGroup observers(this);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    ASSERT_NO_FATAL_FAILURE(showPlayingWorkspace());
    const DVDOID movie = played.movie;
    VEZIProjectPreviewModule* v = played.viewer;
    PlayingEditor* editor = played.editor;
    QWidget* window = played.window;
    QAVPreviewSubmodule* sub = played.submodule;
    VEZIPreviewView* view = played.view;

    // The view's sleep requests (the decoder keeps the machine awake with requests of its own).
    int disables = 0, enables = 0, allDisables = 0, allEnables = 0;
    observers.add(QString::fromLatin1(TarnelDisableSleepNotification), nullptr,
                  [&](const Platform::Notification& note) {
                      ++allDisables;
                      disables += note.object == view;
                  });
    observers.add(QString::fromLatin1(TarnelEnableSleepNotification), nullptr, [&](const Platform::Notification& note) {
        ++allEnables;
        enables += note.object == view;
    });

    space(editor->editorView());
    EXPECT_EQ(v->currentModule(), sub);
    EXPECT_EQ(sub->oid(), movie) << "the editor's object is in the viewer";
    EXPECT_EQ(v->currentDelegate(), static_cast<const void*>(static_cast<QAVPreviewableModule*>(editor)));
    ASSERT_TRUE(spin([&] { return view->isPlaying(); })) << "Space starts playback";
    EXPECT_EQ(disables, 1);
    EXPECT_EQ(enables, 0);
    EXPECT_TRUE(sub->transportButton(3)->isChecked());

    // While playing, a new time is ignored; a module drag pauses and resumes once.
    const uint64_t late = VEZIPreviewView::endTimeForStepping(movie, project);
    view->setCurrentTime(late);
    EXPECT_TRUE(view->isPlaying());
    sub->moduleWillStartDragging();
    EXPECT_FALSE(view->isPlaying());
    sub->moduleWillStartDragging();
    sub->moduleDidEndDragging();
    EXPECT_TRUE(view->isPlaying());
    sub->moduleDidEndDragging();
    EXPECT_EQ(disables, 2);
    EXPECT_EQ(enables, 1);

    space(view);
    ASSERT_TRUE(spin([&] { return !view->isPlaying(); })) << "a second Space, on the picture, pauses";
    EXPECT_NE(view->currentTime(), late) << "the time set while playing was ignored";
    EXPECT_EQ(disables, enables) << "every sleep request is ended";
    EXPECT_TRUE(spin([&] { return allDisables == allEnables; })) << "the decoder's too";
    EXPECT_EQ(view->outstandingSleepRequests(), 0);
    observers.clear();

    // A still with the title-safe outline: the screen shows the decoded picture (the test source's
    // colour bars) and the outline in the guide colour around the title-safe area of the picture.
    view->setSafeTitleArea(true);
    view->setCurrentTime(30 * kFrame);
    const QRgb background = view->videoBackgroundColor().rgb();
    const QRectF picture = view->safeAreaDrawing()->bounds();
    const QRectF titleSafe = TVSafeAreaDrawing::safeRect(TVSafeAreaDrawing::bandRects(picture, 0.1));
    const QRect area(view->mapTo(window, QPoint(0, 0)), view->size());
    const QPoint middle(int(picture.center().x()), int(picture.center().y()));
    QImage shown, last;
    spin([&] {
        shown = window->screen()->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
        const bool settled = !shown.isNull() && shown == last && shown.pixel(middle) != background;
        last = shown;
        return settled;
    });
    if (const QByteArray out = qgetenv("VIEWER_SCREENSHOT"); !out.isEmpty())
        shown.save(QString::fromLocal8Bit(out));
    ASSERT_EQ(shown.size(), view->size());
    EXPECT_NE(shown.pixel(middle), background) << "a decoded picture";
    const auto isGuide = [&](int x, int y) {
        const QColor c = shown.pixelColor(x, y);
        return c.red() < 40 && c.green() > 60 && c.green() < 110 && c.blue() > 220;
    };
    const auto guideNear = [&](QPointF at, bool vertical) {
        for (int d = -1; d <= 1; ++d)
            if (isGuide(int(at.x()) + (vertical ? d : 0), int(at.y()) + (vertical ? 0 : d)))
                return true;
        return false;
    };
    EXPECT_TRUE(guideNear(QPointF(titleSafe.left(), picture.center().y()), true)) << "left edge of the title-safe area";
    EXPECT_TRUE(guideNear(QPointF(titleSafe.right() - 1, picture.center().y()), true)) << "its right edge";
    EXPECT_TRUE(guideNear(QPointF(picture.center().x(), titleSafe.top()), false)) << "its top edge";
    EXPECT_FALSE(isGuide(middle.x(), middle.y()));

    // The view's framebuffer read back through OpenGL is what the screen shows, and its picture is
    // the frame that ffmpeg decodes from the same file at the same time (compared inside the
    // title-safe area, where no band darkens it).
    const QImage framebuffer = view->readFrameBuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(framebuffer.size(), view->size());
    if (const QByteArray out = qgetenv("VIEWER_FRAMEBUFFER"); !out.isEmpty())
        framebuffer.save(QString::fromLocal8Bit(out));
    const QRect inner = titleSafe.toAlignedRect().adjusted(4, 4, -4, -4);
    const auto meanDifference = [](const QImage& a, const QImage& b, const QRect& r) {
        double total = 0;
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); y += 3)
            for (int x = r.left(); x <= r.right(); x += 3) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                total += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
                count += 3;
            }
        return count ? total / count : 1e9;
    };
    EXPECT_LT(meanDifference(framebuffer, shown.convertToFormat(QImage::Format_RGB32), inner), 2.0)
        << "the read-back framebuffer and the screen";
    ASSERT_TRUE(MovieTestSupport::runFFmpeg({"-i", path("movie.m2v"), "-vf", "select=eq(n\\,30)", "-frames:v", "1",
                                             path("frame30.png")}));
    const QImage reference = QImage(path("frame30.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reference.size(), QSize(720, 480));
    // The picture on the screen, brought back to the frame's pixels.
    const QImage picturePixels = shown.copy(picture.toAlignedRect())
                                     .scaled(720, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_RGB32);
    const QRect frameInner(90, 60, 540, 360); // inside the title-safe area of the frame
    const double decoded = meanDifference(picturePixels, reference, frameInner);
    EXPECT_LT(decoded, 8.0) << "mean difference per channel between the viewer and ffmpeg's frame 30";
    RecordProperty("MeanDifferenceToFFmpegFrame", QString::number(decoded, 'f', 2).toStdString());

    // The same time drawn offscreen by the viewer's renderer (EGL, no window) and read back: the
    // picture on the screen is that frame.
    const QImage drawnOffscreen = offscreenFrame(project, movie, 30 * kFrame, QSize(720, 480), [&](const QImage& frame) {
        return meanDifference(frame, reference, frameInner) < 8.0;
    });
    ASSERT_FALSE(drawnOffscreen.isNull()) << "an offscreen EGL canvas";
    if (const QByteArray out = qgetenv("VIEWER_OFFSCREEN"); !out.isEmpty())
        drawnOffscreen.save(QString::fromLocal8Bit(out));
    EXPECT_LT(meanDifference(drawnOffscreen, reference, frameInner), 8.0) << "the offscreen frame is ffmpeg's frame 30";
    const double screenToOffscreen = meanDifference(picturePixels, drawnOffscreen, frameInner);
    EXPECT_LT(screenToOffscreen, 6.0) << "mean difference per channel between the screen and the offscreen read-back";
    RecordProperty("MeanDifferenceToOffscreenFrame", QString::number(screenToOffscreen, 'f', 2).toStdString());
    holdOpenGLDriver();
    window->hide();
}

// The system has no thread for the movie's decoder: Play shows why nothing plays, rather than a
// viewer that waits for pictures that never come (before, the start did not even return).
TEST_F(ViewerTest, AMovieWhoseDecoderCannotStartDoesNotPlayAndTheAuthorIsTold)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    ASSERT_NO_FATAL_FAILURE(showPlayingWorkspace());
    VEZIPreviewView* view = played.view;
    struct Reset {
        ~Reset() { MPLWorkerThread::setStartCheck({}); }
    } reset;
    MPLWorkerThread::setStartCheck(
        [](const MPLWorkerThread& worker) { return dynamic_cast<const MPLTransformFilter*>(&worker) ? -1 : 0; });
    {
        Watchdog watchdog("a start whose decoder cannot start", 120);
        space(played.editor->editorView());
        ASSERT_TRUE(spin([&] { return !panels->alerts.empty(); })) << "the failed start is told";
    }
    EXPECT_EQ(played.submodule->oid(), played.movie);
    EXPECT_FALSE(view->isPlaying());
    EXPECT_FALSE(played.submodule->transportButton(3)->isChecked());
    ASSERT_EQ(panels->alerts.size(), 1u);
    EXPECT_EQ(panels->alerts[0].title, VEZIPlaybackStartFailureTitle());
    EXPECT_EQ(panels->alerts[0].message, VEZIPlaybackStartFailureMessage());
    EXPECT_FALSE(panels->alerts[0].title.isEmpty() || panels->alerts[0].message.isEmpty()) << "the texts are in the table";
    EXPECT_EQ(view->outstandingSleepRequests(), 0) << "the failed start keeps the machine awake no longer";

    // Once threads are to be had, the same view plays.
    MPLWorkerThread::setStartCheck({});
    view->start();
    EXPECT_TRUE(spin([&] { return view->isPlaying(); }));
    view->stop();
    EXPECT_EQ(panels->alerts.size(), 1u);
    holdOpenGLDriver();
    played.window->hide();
}

namespace {

// The inhibitors that logind lists; false when systemd-inhibit is missing or no logind answers.
bool listLogindInhibitors(QString* listing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("systemd-inhibit")).isEmpty())
        return false;
    QProcess list;
    list.start(QStringLiteral("systemd-inhibit"), {QStringLiteral("--list"), QStringLiteral("--no-pager")});
    if (!list.waitForFinished(10000) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
        return false;
    *listing = QString::fromLocal8Bit(list.readAllStandardOutput());
    return true;
}

} // namespace

// The program's disruptor with the logind inhibitor: while the viewer plays, logind lists the
// program's sleep inhibitor; once playback pauses (and the decoder has ended its own requests) it
// is gone. Where no logind runs (a container without a system bus) there is nothing to look at.
TEST_F(ViewerTest, LogindListsTheSleepInhibitorWhilePlaying)
{
    QString listing;
    if (!listLogindInhibitors(&listing))
        GTEST_SKIP() << "no logind here (systemd-inhibit --list fails): the inhibitor is not checked";
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    ASSERT_FALSE(listing.contains(QLatin1String("Vantaro"))) << "no inhibitor of ours before playback";
    ASSERT_EQ(SleepRequestsDisruptor::sleepRequestsDisruptor(), nullptr);
    SleepRequestsDisruptor::createSleepRequestsDisruptor();
    struct DisruptorEnds {
        ~DisruptorEnds() { SleepRequestsDisruptor::deleteSleepRequestsDisruptor(); }
    } ends;
    ASSERT_NO_FATAL_FAILURE(showPlayingWorkspace());
    VEZIPreviewView* view = played.view;

    space(played.editor->editorView());
    ASSERT_TRUE(spin([&] { return view->isPlaying(); })) << "Space starts playback";
    ASSERT_TRUE(listLogindInhibitors(&listing));
    EXPECT_TRUE(listing.contains(QLatin1String("Vantaro"))) << listing.toStdString();
    EXPECT_FALSE(SleepRequestsDisruptor::sleepRequestsDisruptor()->_isSleepAllowed());

    space(view);
    ASSERT_TRUE(spin([&] { return !view->isPlaying(); }));
    EXPECT_TRUE(spin([&] { return SleepRequestsDisruptor::sleepRequestsDisruptor()->_isSleepAllowed(); }))
        << "every request ended";
    ASSERT_TRUE(listLogindInhibitors(&listing));
    EXPECT_FALSE(listing.contains(QLatin1String("Vantaro"))) << listing.toStdString();
    holdOpenGLDriver();
    played.window->hide();
}

// A viewer made before it is shown (as the workspace makes it while it lays out the window) draws
// nothing into its view until the view has its OpenGL context: nothing is tried, so nothing fails.
TEST(VEZIPreviewViewHidden, NothingIsDrawnIntoAViewBeforeItIsShown)
{
    ScopedRecordingAssertionHandler assertions;
    {
        VEZIPreviewView view;
        view.resize(360, 240);
        ASSERT_NE(view.canvas(), nullptr);
        EXPECT_FALSE(view.canvas()->isReadyToDraw()) << "not shown yet";
        view.setCurrentTime(0);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(assertions.messages().isEmpty()) << assertions.messages().join(u'\n').toStdString();
}
