// The program's window end to end on a private X server: a new user picks the first layout, makes,
// saves and quits a project with a logged line; a second launch with "LaunchAction" 2 reopens it
// with the same frames; then the real program opens its main window and quits on SIGTERM.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"
#include "Glaze/GlazeRegion.h"
#include "Log/VEZIProjectLogModule.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "QuadSplit/QAVQuadSplitModule.h"
#include "Runtime/UserDefaults.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "VEZIDocumentController.h"
#include "VEZIDocumentTypes.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"
#include "VantaroLauncher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

QMainWindow* projectWindow(VEZIProjectDocument* document)
{
    auto* workspace = document ? dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace()) : nullptr;
    return workspace && workspace->view() ? qobject_cast<QMainWindow*>(workspace->view()->window()) : nullptr;
}

VEZIProjectLogModule* logModule(VEZIProjectDocument* document)
{
    auto* workspace = dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace());
    return workspace ? dynamic_cast<VEZIProjectLogModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectLogModule")))
                     : nullptr;
}

QStringList menuTitles(QMainWindow* window)
{
    QStringList titles;
    for (QAction* a : window->menuBar()->actions())
        titles << a->text().remove(u'&');
    return titles;
}

} // namespace

TEST(VantaroProgram, NewUserMakesSavesAndReopensAProjectThenTheProgramOpensItsWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A fresh user: nothing in the configuration or data folders.
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_DATA_DIRS", home.filePath("machine").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    auto panels = std::make_shared<ProgramTestPanels>();
    panels->savePath = home.filePath("Projects/Smoke.qavproj");
    QDir().mkpath(home.filePath("Projects"));
    VEZIShellPanels::setShared(panels);
    VEZIWorkspaceTemplateManager::setSharedInstance(nullptr);

    QRect firstFrame;
    QVariantList firstConfiguration;
    {
        VEZIAppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        int dialogs = 0;
        programAcceptFirstLaunchDialog(&dialogs);
        delegate.openFilesOrUntitled({});
        delegate.applicationDidFinishLaunching();
        programRunUntilIdle();
        EXPECT_EQ(dialogs, 1);
        VEZIProjectDocument* document = VEZIDocumentController::sharedDocumentController().currentDocument();
        ASSERT_NE(document, nullptr);
        QMainWindow* window = projectWindow(document);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(menuTitles(window), (QStringList{"File", "Edit", "View", "Project", "Track", "Disc", "Window",
                                                  "Templates", "Language", "Help"}));
        EXPECT_TRUE(QFileInfo::exists(VEZIWorkspaceTemplateManager::sharedInstance().defaultTemplatePath()));
        ASSERT_NE(logModule(document), nullptr);
        // The new project's disc has its language in the menu.
        EXPECT_FALSE(delegate.languageItems().isEmpty());

        OZR::theContext()->textReporter()->logString(QStringLiteral("Smoke line from the model\n"), 2, 0);
        EXPECT_TRUE(logModule(document)->buildTextView()->toPlainText().contains("Smoke line from the model"));

        ASSERT_TRUE(document->saveDocumentAs());
        EXPECT_TRUE(QFileInfo(panels->savePath).isDir());
        firstFrame = window->geometry();
        ASSERT_TRUE(delegate.applicationShouldTerminate());
        delegate.applicationWillTerminate();
        EXPECT_EQ(delegate.launchSteps().first(), "willFinishLaunching:assertionHandler");
        EXPECT_EQ(delegate.launchSteps().last(), "willTerminate:reportingContext");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Platform::UserDefaults::standard().setInteger(2, QStringLiteral("LaunchAction"));
    Platform::UserDefaults::standard().synchronize();

    {
        VEZIAppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        delegate.openFilesOrUntitled({});
        delegate.applicationDidFinishLaunching();
        programRunUntilIdle();
        VEZIProjectDocument* document = VEZIDocumentController::sharedDocumentController().currentDocument();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(QFileInfo(document->fileName()).canonicalFilePath(), QFileInfo(panels->savePath).canonicalFilePath());
        QMainWindow* window = projectWindow(document);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->geometry().size(), firstFrame.size());
        // A build's heading with its time stamp, then a line from the model.
        Platform::NotificationCenter::defaultCenter().postNotification(
            VEZIBuildWillBeginNotification, nullptr, {{VEZIOutputTextKey, QStringLiteral("Smoke build")}});
        OZR::theContext()->textReporter()->logString(QStringLiteral("Reopened with the same frames\n"), 2, 0);
        programRunUntilIdle();
        const QString transcript = logModule(document)->buildTextView()->toPlainText();
        EXPECT_TRUE(transcript.contains(QRegularExpression("Smoke build\\n.*\\d+:\\d\\d.*Reopened with the same frames",
                                                                           QRegularExpression::DotMatchesEverythingOption)))
            << transcript.toStdString();
        const QImage shot = window->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(programTestOutputFolder() + QStringLiteral("/vantaro-main-window.png")));
        ASSERT_TRUE(delegate.applicationShouldTerminate());
        delegate.applicationWillTerminate();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VEZIShellPanels::setShared(nullptr);
    VEZIShellComponents::setShared(nullptr);

    // The real program, with the same user: it reopens the project in its window and quits cleanly.
    QProcess program;
    program.setProgram(QStringLiteral(VANTARO_PROGRAM_PATH));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    // Its own runtime folder, to see the ports of the encoder servers it starts.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.remove("VANTARO_PORT_SCOPE");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QImage before = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    QImage after;
    EXPECT_TRUE(programAwait("the program shows a window", [&] {
        after = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return after != before;
    }, 30000));
    // The instance's encoder servers answer on ports of its own scope.
    const QString scope = QStringLiteral("%1/vantaro-ports/instance-%2").arg(runtime.path()).arg(program.processId());
    for (const char* port : {"QAV Client Application", "QAV Encoder Server", "QAV Audio Encoder Server"}) {
        EXPECT_TRUE(programAwait("the server's port", [&] { return QFileInfo::exists(scope + u'/' + QLatin1String(port)); },
                                 30000))
            << port;
    }
    // The picture kept once the program's window holds still on the screen (three looks alike).
    QImage last;
    int alike = 0;
    EXPECT_TRUE(programAwait("the program's screen holds still", [&] {
        programRunLoop(50); // the looks' spacing: another process draws the screen
        after = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        alike = !last.isNull() && after == last ? alike + 1 : 0;
        last = after;
        return alike >= 2;
    }));
    after.save(programTestOutputFolder() + QStringLiteral("/vantaro-program-screen.png"));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The servers quit with it and its scope is gone.
    EXPECT_FALSE(QFileInfo::exists(scope));
    VEZIWorkspaceTemplateManager::setSharedInstance(nullptr);
}

// ---- Start-up pieces ----

TEST(VantaroStartUp, RoundingRectanglesToWholeUnits)
{
    const struct {
        QRectF in, out;
    } cases[] = {
        {{10, 10, 20, 20}, {10, 10, 20, 20}},
        {{10.5, 2.25, 20, 3.5}, {10, 2, 21, 4}},
        {{9.998, 0, 10.003, 1}, {10, 0, 10, 1}},
        {{-0.5, -0.5, 1, 1}, {-1, -1, 2, 2}},
        {{3, 3, 0, 0}, {3, 3, 0, 0}},
        {{3.5, 3.5, 0, 0}, {3, 3, 1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vantaro::roundRectToWholePixels(c.in), c.out) << c.in.x() << "," << c.in.y();
}

TEST(VantaroStartUp, LogLevelsComeFromTheirDefaults)
{
    const auto& table = Vantaro::logAspectTable();
    ASSERT_EQ(table.size(), 15u);
    EXPECT_EQ(table[2], (std::pair<QString, QString>{"ClipValidation_DebugLevel", "ClipValidation"}));
    EXPECT_EQ(table[12].first, table[12].second);
    auto& defaults = Platform::UserDefaults::standard();
    defaults.setInteger(3, "UndoRedo_DebugLevel");
    defaults.setInteger(1, "VEZI_PerformanceAssetImport_DebugLevel");
    defaults.setInteger(2, "VEZIWorkspaceDebugLevel");
    defaults.setString("not a number", "VEZI_DebugGeneral");
    Vantaro::setUpLogDetailLevels();
    EXPECT_EQ(TSGetLogDetailLevelForAspect("UndoRedo"), 3);
    EXPECT_EQ(TSGetLogDetailLevelForAspect("VEZI_DebugGeneral"), 0);
    EXPECT_EQ(TSGetLogDetailLevelForAspect("ProjectRefCount"), 0);
    EXPECT_EQ(TSGetLogDetailLevelForAspect("VEZI_PerformanceAssetImport"), 1);
    EXPECT_EQ(TSGetLogDetailLevelForAspect("VEZIWorkspace"), 2);
    defaults.removeObjectForKey("UndoRedo_DebugLevel");
    defaults.removeObjectForKey("VEZI_PerformanceAssetImport_DebugLevel");
    defaults.removeObjectForKey("VEZIWorkspaceDebugLevel");
    defaults.removeObjectForKey("VEZI_DebugGeneral");
    Vantaro::setUpLogDetailLevels();
}

TEST(VantaroStartUp, ViewRegionsRoundWithTheProgramsRuleOnceInstalled)
{
    const Glaze::Region::RectRounding previous = Glaze::Region::rectRounding();
    const Glaze::Region covered(QRegion(10, 0, 10, 1));
    const QRectF almost(9.998, 0, 10.003, 1); // a whole-unit rectangle with float noise
    Glaze::Region::setRectRounding(nullptr);
    EXPECT_FALSE(covered.containsRect(almost)) << "Qt's rounding grows it to (9, 0, 12, 1)";
    EXPECT_TRUE(covered.intersectsRect(QRectF(9.998, 0, 0.5, 1)));

    Vantaro::installRegionClass();
    EXPECT_EQ(Glaze::Region::rectRounding(), &Vantaro::roundRectToWholePixels);
    EXPECT_TRUE(covered.containsRect(almost));
    EXPECT_TRUE(Glaze::Region(QRegion(0, 0, 10, 10)).containsRect(QRectF(0.002, 0.002, 9.997, 9.997)));
    EXPECT_FALSE(Glaze::Region(QRegion(0, 0, 10, 1)).intersectsRect(QRectF(9.998, 0, 0.5, 1)))
        << "an edge within 1/256 of 10 is 10";
    Glaze::Region clip(QRegion(0, 0, 20, 20));
    clip.intersectWithRect(QRectF(2.25, 3.999, 5.5, 4.002));
    EXPECT_EQ(clip.region(), QRegion(2, 4, 6, 4));
    Glaze::Region::setRectRounding(previous);
}
