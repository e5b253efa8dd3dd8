#include "ProgramWindowFixture.h"
#include "../../Kestrane/tests/MovieTestSupport.h"
#include "../../Solvane/tests/Compiler/CompilerTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIBuildCommands.h"
#include "Commands/VEZIDocumentCommands.h"
#include "DVDUI/HostAPI.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneButtonModules.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "OutlineView/QAVOutlineModule.h"
#include "Palettes/VEZIThemePaletteController.h"
#include "Runtime/UserDefaults.h"
#include "SimulatorModule/SimulatorModule.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellComponents.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <thread>

int ProgramTestPanels::runAlert(const VEZIAlert& alert)
{
    alerts.push_back(alert);
    const int dontSave = int(alert.buttons.indexOf(VEZIProjectDocument::appGeneral(QStringLiteral("VEZIProjectDocumentDontSave"))));
    return dontSave >= 0 ? dontSave : 0;
}

VEZIFilePanelResult ProgramTestPanels::runFilePanel(const VEZIFilePanel& panel)
{
    filePanels.push_back(panel);
    return {chosenFiles, chosenFiles.isEmpty() ? panel.directory : QFileInfo(chosenFiles.first()).path()};
}

void programAcceptFirstLaunchDialog(int* shown, int pictureShape)
{
    QTimer::singleShot(50, qApp, [shown, pictureShape] {
        auto* dialog = dynamic_cast<VEZITemplateStartupController*>(QApplication::activeModalWidget());
        if (!dialog)
            return programAcceptFirstLaunchDialog(shown, pictureShape);
        if (shown)
            ++*shown;
        if (QAbstractButton* shape = pictureShape >= 0 ? dialog->pictureShapeMatrix()->button(pictureShape) : nullptr)
            // On the round indicator: a radio button answers clicks on its indicator and label only.
            QTest::mouseClick(shape, Qt::LeftButton, {}, QPoint(8, shape->height() / 2));
        dialog->setSelectedType(VEZIWorkspaceTemplate::kBasicType);
        dialog->ok();
    });
}

bool programWaitForStillPicture(QWidget* widget, QRect area, int ms)
{
    QImage last;
    int alike = 0;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        programRunLoop(50);
        const QImage now = (area.isEmpty() ? widget->grab() : widget->grab(area)).toImage();
        alike = !last.isNull() && now == last ? alike + 1 : 0;
        if (alike >= 2)
            return true;
        last = now;
    }
    return false;
}

QString programTestOutputFolder()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

bool programUnderWindowManager()
{
    return !qEnvironmentVariableIsEmpty("VANTARO_TEST_WINDOW_MANAGER");
}

bool programXdotool(const QStringList& arguments, ProgramXdotoolWait wait, QString* output)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    const bool ended = wait == ProgramXdotoolWait::Blocking
                           ? run.waitForFinished(10000)
                           : programWaitFor([&] { return run.state() == QProcess::NotRunning; });
    if (output)
        *output = ended ? QString::fromLatin1(run.readAllStandardOutput()).trimmed() : QString();
    return ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

bool programXdotoolDrag(QPoint from, const std::vector<QPoint>& through, int steps, double pause)
{
    QStringList moves{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.2", "mousedown", "1", "sleep", "0.2"};
    QPoint last = from;
    for (const QPoint& to : through) {
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = last + (to - last) * i / steps;
            moves << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep" << QString::number(pause);
        }
        last = to;
    }
    moves << "sleep" << "0.3" << "mouseup" << "1";
    return programXdotool(moves, ProgramXdotoolWait::Serving);
}

namespace {
class ProgramEncoderServers : public VEZIHostServices {
public:
    void hostWillFinishLaunching() override { HostAPI::hostWillFinishLaunching(); }
    void hostWillTerminate() override { HostAPI::hostWillTerminate(); }
};
} // namespace

void ProgramWindowFixture::SetUp()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    if (startsEncoderServers())
        VEZIAppDelegate::setHostServices(std::make_shared<ProgramEncoderServers>());
    if (needsFfmpeg() && QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    if (needsXdotool() && QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_DATA_DIRS", home.filePath("machine").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    Platform::UserDefaults::standard().setInteger(0, QStringLiteral("LaunchAction"));
    VEZIShellPanels::setShared(panels);
    VEZIWorkspaceTemplateManager::setSharedInstance(nullptr);
    programAcceptFirstLaunchDialog(nullptr, firstLaunchPictureShape());
    ASSERT_NO_FATAL_FAILURE(launch({}));
}

void ProgramWindowFixture::launch(const QStringList& files)
{
    delegate = std::make_unique<VEZIAppDelegate>();
    delegate->applicationWillFinishLaunching();
    delegate->openFilesOrUntitled(files);
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(programAwait("a project opens",
                             [] { return VEZIDocumentController::sharedDocumentController().currentDocument() != nullptr; }));
    programRunUntilIdle();
    ASSERT_NO_FATAL_FAILURE(adopt(VEZIDocumentController::sharedDocumentController().currentDocument()));
}

void ProgramWindowFixture::adopt(VEZIProjectDocument* doc)
{
    document = doc;
    ASSERT_NE(document, nullptr);
    workspace = dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace());
    ASSERT_NE(workspace, nullptr);
    window = qobject_cast<QMainWindow*>(workspace->view()->window());
    ASSERT_NE(window, nullptr);
    if (resizesWindow()) {
        window->resize(1400, 950);
        window->show();
    }
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    programRunUntilIdle();
}

void ProgramWindowFixture::quit()
{
    ASSERT_TRUE(delegate->applicationShouldTerminate());
    delegate->applicationWillTerminate();
    delegate.reset();
    document = nullptr;
    workspace = nullptr;
    window = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ProgramWindowFixture::TearDown()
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
    if (startsEncoderServers())
        VEZIAppDelegate::setHostServices(nullptr);
}

DVDOID ProgramWindowFixture::importFile(const QString& path)
{
    VEZIProject& project = *document->project();
    DVDOID assetID = 0, unused = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(path, &assetID, &unused, 0, 0, false);
    auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(assetID));
    EXPECT_NE(asset, nullptr) << path.toStdString();
    if (!asset)
        return 0;
    MovieTestSupport::waitUntilParsed(*asset);
    return assetID;
}

void ProgramWindowFixture::build(const QString& folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    panels->chosenFiles = {folder};
    panels->alerts.clear();
    VEZIBuildCommands(*document).build();
    ASSERT_TRUE(programWaitFor([&] { return !panels->alerts.empty(); }, 300000));
    ASSERT_EQ(panels->alerts.back().message, OZRTextReporter::mapErrCodeToNSString(0x41030007)) << "the build succeeded";
    CompilerTest::expectSoundBuiltDisc(folder);
}

bool ProgramWindowFixture::writeMovie(const QString& path, int frames, bool pal, const QString& source)
{
    const QString filter = source.isEmpty() ? QStringLiteral("testsrc") : source;
    const QString shape = pal ? QStringLiteral("size=720x576:rate=25") : QStringLiteral("size=720x480:rate=30000/1001");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", filter + (filter.contains(u'=') ? u':' : u'=') + shape,
                  "-frames:v", QString::number(frames), "-c:v", "mpeg2video", "-g", pal ? "12" : "15", "-bf", "2", "-flags",
                  "+cgop", "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect",
                  "4:3", path});
    const bool made = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    EXPECT_TRUE(made) << ffmpeg.readAllStandardError().toStdString();
    return made;
}

bool ProgramWindowFixture::writePhoneMovie(const QString& path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            QStringLiteral("testsrc=size=720x480:rate=30000/1001:duration=%1").arg(seconds),
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    const bool made = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    EXPECT_TRUE(made) << ffmpeg.readAllStandardError().toStdString();
    return made;
}

DVDOID ProgramWindowFixture::importMovie(int frames, bool pal, const QString& source)
{
    const QString movie = home.filePath(pal ? QStringLiteral("pal.m2v") : QStringLiteral("ntsc.m2v"));
    writeMovie(movie, frames, pal, source);
    return importFile(movie);
}

DVDOID ProgramWindowFixture::movieTrack(int frames, bool pal, const QString& source)
{
    VEZIProject& project = *document->project();
    if (pal)
        MethodsFromInterfaceLayer(project).setSingleChoiceProperty(DVDDiskInterface(project).getDiskID(),
                                                                    QStringLiteral("VideoStandard"), 0);
    const DVDOID asset = importMovie(frames, pal, source);
    return isValidOID(asset) ? populateFirstTrack(asset) : 0;
}

DVDOID ProgramWindowFixture::populateFirstTrack(DVDOID asset)
{
    DVDTrackInterface tracks(*document->project());
    const DVDOID track = tracks.getDiskTrackID(0);
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    tracks.PopulateTrackWithVideoAsset(track, asset, true, false);
    programRunUntilIdle();
    return track;
}

void ProgramWindowFixture::clickInOutline(DVDOID oid, bool twice)
{
    auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
    ASSERT_NE(outline, nullptr);
    VEZIProjectHierarchyModule* hierarchy = outline->hierarchyModule();
    ASSERT_NE(hierarchy, nullptr);
    NorvExtendedOutlineView* view = hierarchy->outlineView();
    ASSERT_TRUE(programWaitFor([&] { return view->isVisible(); })) << "the outline shows in the window";
    view->expandAll();
    programRunUntilIdle();
    const QModelIndex found = hierarchy->outlineModel()->indexForOID(oid);
    ASSERT_TRUE(found.isValid());
    view->scrollTo(found);
    const QPoint at = view->visualRect(found).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (twice) {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    }
    programRunUntilIdle();
}

QAction* ProgramWindowFixture::menuItem(const QString& title, const QString& item) const
{
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() && top->text().remove(u'&') == title)
            for (QAction* a : top->menu()->actions())
                if (a->text() == item)
                    return a;
    return nullptr;
}

void ProgramWindowFixture::closeWithFileMenu()
{
    QAction* close = menuItem(QStringLiteral("File"), QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    close->trigger();
    ASSERT_TRUE(programAwait("the project closes",
                             [] { return VEZIDocumentController::sharedDocumentController().documents().isEmpty(); }));
    programRunUntilIdle();
    document = nullptr;
    workspace = nullptr;
    window = nullptr;
}

QLineEdit* ProgramWindowFixture::openNameField(const QAbstractItemView* view)
{
    for (QLineEdit* field : view->viewport()->findChildren<QLineEdit*>())
        if (field->isVisible())
            return field;
    return nullptr;
}

VEZIInspectorMainCategoryViewModule* ProgramWindowFixture::showInspector()
{
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    if (!inspector.isVisible())
        inspector.toggleWindow();
    return programWaitFor([&] { return inspector.isVisible(); }) ? inspector.mainView() : nullptr;
}

VEZIButtonStylePIModule* ProgramWindowFixture::selectButtonStyleTab(VEZIInspectorMainCategoryViewModule* inspector)
{
    VEZIInspectorTabView* tabs = inspector->tabView();
    for (int i = 0; i < tabs->numberOfTabViewItems(); ++i)
        if (auto* style = dynamic_cast<VEZIButtonStylePIModule*>(tabs->tabViewItemAtIndex(i).module())) {
            tabs->selectTabViewItemAtIndex(i);
            return style;
        }
    return nullptr;
}

VEZIMenuEditorModule* ProgramWindowFixture::openMenuEditor(DVDOID menu)
{
    auto* editor = dynamic_cast<VEZIMenuEditorModule*>(VEZIDocumentCommands(*document, workspace).editOID(menu));
    EXPECT_NE(editor, nullptr);
    if (editor)
        EXPECT_TRUE(programWaitFor([&] {
            return editor->canvasWidget()->isVisible() && editor->currentMenu() == menu && editor->menuRenderer() &&
                   editor->menuRenderer()->menuRenderer();
        }));
    return editor;
}

void ProgramWindowFixture::showThemes()
{
    VEZIThemePaletteController& palette = VEZIThemePaletteController::sharedThemePaletteController();
    if (!palette.isWindowShown())
        for (QAction* item : delegate->menuWithTag(kWindowMenuTag)->actions())
            if (item->text() == QLatin1String("Themes"))
                item->trigger();
    ASSERT_TRUE(programWaitFor([&] { return palette.window()->isVisible(); }));
}

void ProgramWindowFixture::clickTheme(const QString& name)
{
    ASSERT_NO_FATAL_FAILURE(showThemes());
    QListWidget* themes = VEZIThemePaletteController::sharedThemePaletteController().themeList();
    const QList<QListWidgetItem*> rows = themes->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1) << name.toStdString();
    themes->scrollToItem(rows.front());
    QTest::mouseClick(themes->viewport(), Qt::LeftButton, {}, themes->visualItemRect(rows.front()).center());
    programRunUntilIdle();
}

std::vector<QImage> ProgramWindowFixture::exportedStills(DVDOID menu, uint8_t languages)
{
    std::vector<QImage> stills;
    VEZIProject* project = document->project();
    std::thread exporter([&] {
        std::unique_ptr<VEZIMenuRenderer> renderer = VEZIMenuRenderer::initWithForExport();
        if (!renderer)
            return;
        renderer->setMenu(menu, project);
        for (uint8_t language = 0; language < languages; ++language) {
            // The first picture of a new export context may come empty: the build asks twice too.
            QImage still = renderer->exportStillImage(language, uint64_t(0));
            if (still.isNull())
                still = renderer->exportStillImage(language, uint64_t(0));
            stills.push_back(still.convertToFormat(QImage::Format_RGB32));
        }
    });
    exporter.join();
    return stills;
}

QImage ProgramWindowFixture::simulatedMenu()
{
    QImage simulated, last;
    int ticks = 0, alike = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        SimulatorModule* simulator = SimulatorModule::runningModule();
        QWidget* frame = simulator ? simulator->menuViewBackground() : nullptr;
        QWidget* view = frame ? frame->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (!view || !view->isVisible() || ++ticks < 20)
            return;
        const QImage now = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bool flat = true;
        for (int y = 0; flat && y < now.height(); ++y)
            for (int x = 0; flat && x < now.width(); ++x)
                flat = now.pixel(x, y) == now.pixel(0, 0);
        alike = !flat && now == last ? alike + 1 : 0;
        last = now;
        if (ticks < 400 && alike < 2)
            return;
        simulated = now;
        watch.stop();
        QTimer::singleShot(0, QApplication::activeModalWidget(), [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
    });
    watch.start(50);
    VEZIDocumentCommands(*document, workspace).simulate();
    EXPECT_TRUE(programWaitFor([&] { return !SimulatorModule::runningModule(); }));
    watch.stop();
    return simulated;
}

std::vector<QImage> ProgramWindowFixture::decodedMenus(const QString& disc)
{
    const QString out = home.filePath(QStringLiteral("decoded"));
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", disc + "/VIDEO_TS/VTS_01_0.VOB", "-map", "0:v",
                                            out + "/menu%02d.png"});
    EXPECT_TRUE(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    std::vector<QImage> pictures;
    for (const QString& file : QDir(out).entryList({QStringLiteral("menu*.png")}, QDir::Files, QDir::Name))
        pictures.push_back(QImage(QDir(out).filePath(file)).convertToFormat(QImage::Format_RGB32));
    return pictures;
}
