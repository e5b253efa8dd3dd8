// A project closed and another opened, again and again, while their movies parse in the background: what the
// closed project's objects registered ends with them (a button follows the movie it shows, a track its clips'
// assets), and the parse reports to the model on the main thread. The sanitizer build's checks stop the run on
// either fault (Platform/Runtime/RegistrationCheck.h, ThreadCheck.h); the suite also runs with freed memory
// handed out again at once (scripts/test.sh).
#include "ProgramWindowFixture.h"
#include "../../Kestrane/tests/MovieTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneHeaderModules.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "OutlineView/QAVOutlineModule.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIDocumentController.h"
#include "VEZIDocumentTypes.h"
#include "VEZIProjectDocument.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

class ProgramProjectCycle : public ProgramWindowFixture {
protected:
    // A PAL movie of frames by ffmpeg at path (different patterns, so the files differ).
    static bool makeMovie(const QString& path, int frames, int pattern)
    {
        QProcess ffmpeg;
        const QString source = pattern % 2 ? QStringLiteral("testsrc2=size=720x576:rate=25")
                                           : QStringLiteral("smptebars=size=720x576:rate=25");
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v",         "error",      "-y",
                                                "-f",         "lavfi",      "-i",
                                                source,       "-frames:v",  QString::number(frames),
                                                "-c:v",       "mpeg2video", "-g",
                                                "12",         "-bf",        "2",
                                                "-flags",     "+cgop",      "-sc_threshold",
                                                "1000000000", "-b:v",       "6M",
                                                "-maxrate",   "8M",         "-bufsize",
                                                "1835k",      "-aspect",    "4:3",
                                                path});
        return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
    }

    // The open project gets the movies as assets (parsed once), each shown by a button of its first menu;
    // saved at path.
    void makeProject(const QStringList& movies, const QString& path)
    {
        VEZIProject& project = *document->project();
        // The movies are PAL.
        MethodsFromInterfaceLayer(project).setSingleChoiceProperty(DVDDiskInterface(project).getDiskID(),
                                                                   QStringLiteral("VideoStandard"), 0);
        DVDMenuInterface menus(project);
        DVDButtonInterface buttons(project);
        const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
        ASSERT_TRUE(isValidOID(menu));
        for (const QString& movie : movies) {
            DVDOID asset = 0, unused = 0;
            DVDAssetFolderInterface(project).newAssetInMainFolder(movie, &asset, &unused, 0, 0, false);
            auto* object = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(asset));
            ASSERT_NE(object, nullptr) << movie.toStdString();
            // The project's parser thread parses it; the wait is here.
            MovieTestSupport::waitUntilParsed(*object);
            ASSERT_EQ(object->getParsingState(), DVDAsset::ePARSESTATE_PARSED) << movie.toStdString();
            const DVDOID button = menus.newMenuButton(menu, -1);
            ASSERT_TRUE(isValidOID(button));
            buttons.setButtonContentAsset(button, asset);
        }
        panels->savePath = path;
        ASSERT_TRUE(document->saveDocumentAs());
    }

    // Rounds from to to (a round's number picks its project, its wait and its new movie's name): a
    // project closed and the other opened while their movies parse, again and again.
    void closesAndOpens(int from, int to)
    {
        QStringList first, second;
        for (int i = 0; i < 3; ++i) {
            first << home.filePath(QStringLiteral("first-%1.m2v").arg(i));
            second << home.filePath(QStringLiteral("second-%1.m2v").arg(i));
            ASSERT_TRUE(makeMovie(first.last(), 75 + 25 * i, i));
            ASSERT_TRUE(makeMovie(second.last(), 100 - 25 * i, i + 1));
        }
        QDir().mkpath(home.filePath("Projects"));
        const QString firstPath = home.filePath("Projects/First.qavproj");
        const QString secondPath = home.filePath("Projects/Second.qavproj");
        ASSERT_NO_FATAL_FAILURE(makeProject(first, firstPath));
        // A movie long enough that its parse is still running when the round closes the project.
        const QString longMovie = home.filePath(QStringLiteral("long.m2v"));
        ASSERT_TRUE(makeMovie(longMovie, 1500, 1));
        int closedWhileParsing = 0;

        auto& controller = VEZIDocumentController::sharedDocumentController();
        ASSERT_TRUE(controller.closeAllQAVDocuments());
        ASSERT_NE(controller.openUntitledDocumentOfType(QAV_2_0_DocumentType, true), nullptr);
        ASSERT_NO_FATAL_FAILURE(adopt(controller.currentDocument()));
        ASSERT_NO_FATAL_FAILURE(makeProject(second, secondPath));

        for (int round = from; round < to; ++round) {
            const bool odd = round % 2;
            ASSERT_NO_FATAL_FAILURE(touch(odd ? second : first, round));
            ASSERT_TRUE(controller.closeAllQAVDocuments()) << "round " << round;
            VEZIProjectDocument* opened = controller.openDocumentWithContentsOfFile(odd ? secondPath : firstPath, true);
            ASSERT_NE(opened, nullptr) << "round " << round;
            ASSERT_NO_FATAL_FAILURE(adopt(opened));
            // Some rounds close at once, others once a parse has had a moment to report.
            if (round % 3)
                programRunLoop(round % 3 == 1 ? 20 : 150);
            VEZIProject& project = *opened->project();
            DVDMenuInterface menus(project);
            const DVDOID menu = menus.getDiskMenuID(0);
            ASSERT_EQ(menus.getNumMenuButtons(menu), 3u) << "round " << round;
            // The reopened movies are parsed again while the project opens. A movie new to the project,
            // shown by a button of its own, is parsed by the program's parser thread instead: the project
            // closes while that parse runs (the long movie takes far longer to parse than to start).
            const QString fresh = home.filePath(QStringLiteral("fresh-%1.m2v").arg(round));
            ASSERT_TRUE(QFile::copy(longMovie, fresh));
            DVDOID asset = 0, unused = 0;
            DVDAssetFolderInterface(project).newAssetInMainFolder(fresh, &asset, &unused, 0, 0, false);
            auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(asset));
            ASSERT_NE(parsed, nullptr) << "round " << round;
            const DVDOID button = menus.newMenuButton(menu, -1);
            ASSERT_TRUE(isValidOID(button));
            DVDButtonInterface(project).setButtonContentAsset(button, asset);
            const auto started = [parsed] {
                return parsed->isParsing() || parsed->getParsingState() == DVDAsset::ePARSESTATE_PARSED;
            };
            for (int turn = 0; turn < 20000 && !started(); ++turn)
                programRunLoop(1);
            ASSERT_TRUE(started()) << "round " << round << ": the parse of the new movie began";
            closedWhileParsing += parsed->isParsing();
            opened->setDocumentEdited(false);
        }
        document->setDocumentEdited(false);
        // Nearly every round closed while the new movie was still being parsed; one that came late to the
        // look is not a fault, most of them missing it would leave the test without its point.
        EXPECT_GE(closedWhileParsing, (to - from) * 4 / 5) << "rounds closed with a parse running";
        RecordProperty("RoundsClosedWhileParsing", closedWhileParsing);
    }

    // Newer modification times: the next open finds every movie's parse out of date and parses again.
    static void touch(const QStringList& movies, int round)
    {
        const QDateTime when = QDateTime::currentDateTime().addSecs(round + 1);
        for (const QString& movie : movies) {
            QFile file(movie);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
        }
    }
};

class ProgramProjectCycleSecond : public ProgramProjectCycle {};
class ProgramProjectCycleThird : public ProgramProjectCycle {};
class ProgramProjectCycleFourth : public ProgramProjectCycle {};

// Fifty rounds in four suites, which ctest runs side by side.
TEST_F(ProgramProjectCycle, ClosesAndOpensWhileTheMoviesParseRounds0To12)
{
    ASSERT_NO_FATAL_FAILURE(closesAndOpens(0, 13));
}

TEST_F(ProgramProjectCycleSecond, ClosesAndOpensWhileTheMoviesParseRounds13To24)
{
    ASSERT_NO_FATAL_FAILURE(closesAndOpens(13, 25));
}

TEST_F(ProgramProjectCycleThird, ClosesAndOpensWhileTheMoviesParseRounds25To37)
{
    ASSERT_NO_FATAL_FAILURE(closesAndOpens(25, 38));
}

TEST_F(ProgramProjectCycleFourth, ClosesAndOpensWhileTheMoviesParseRounds38To49)
{
    ASSERT_NO_FATAL_FAILURE(closesAndOpens(38, 50));
}

// The disc's name as the author meets it: the project outline and the inspector's Disc header show the
// same name, which is also what the disc's volume will be called (capitals, digits and underscores);
// the first save names a disc that still has the default name after the bundle, and the name is the
// same after the project is opened again.
TEST_F(ProgramProjectCycle, TheDiscHasOneNameInTheOutlineTheInspectorAndAfterReopening)
{
    const auto shown = [&](QString* inOutline, QString* inInspector) {
        VEZIProject& project = *document->project();
        const DVDOID disc = DVDDiskInterface(project).getDiskID();
        auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
        ASSERT_NE(outline, nullptr);
        const QModelIndex row = outline->hierarchyModule()->outlineModel()->indexForOID(disc);
        ASSERT_TRUE(row.isValid());
        *inOutline = row.data().toString();
        ASSERT_NO_FATAL_FAILURE(clickInOutline(disc, false));
        VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
        if (!inspector.isVisible())
            inspector.toggleWindow();
        ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible() && inspector.mainView()->oid() == disc; }));
        auto* header = dynamic_cast<VEZIInspectorProjectHeaderModule*>(inspector.mainView()->headerSubModule());
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(programWaitFor([&] { return header->nameTextField() && header->nameTextField()->isVisible(); }));
        programRunLoop();
        *inInspector = header->nameTextField()->text();
        inspector.toggleWindow();
        programRunLoop();
    };
    QString outline, inspector;
    ASSERT_NO_FATAL_FAILURE(shown(&outline, &inspector));
    const QString name = DVDDiskInterface(*document->project()).getDiskName();
    EXPECT_EQ(outline, name) << "a new project";
    EXPECT_EQ(inspector, name) << "a new project";
    static const QRegularExpression volume(QStringLiteral("^[A-Z0-9_]{1,32}$"));
    EXPECT_TRUE(volume.match(name).hasMatch()) << name.toStdString() << ": a name the disc's volume takes as it is";

    panels->savePath = home.filePath(QStringLiteral("Holiday Trip.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    programRunLoop();
    EXPECT_EQ(DVDDiskInterface(*document->project()).getDiskName(), QStringLiteral("HOLIDAY_TRIP"))
        << "the default name gives way to the bundle's";
    ASSERT_NO_FATAL_FAILURE(shown(&outline, &inspector));
    EXPECT_EQ(outline, QStringLiteral("HOLIDAY_TRIP"));
    EXPECT_EQ(inspector, QStringLiteral("HOLIDAY_TRIP"));
    EXPECT_FALSE(document->isDocumentEdited()) << "looking at the name changes nothing";

    const QString bundle = document->fileName();
    ASSERT_NO_FATAL_FAILURE(quit());
    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    EXPECT_EQ(DVDDiskInterface(*document->project()).getDiskName(), QStringLiteral("HOLIDAY_TRIP")) << "reopened";
    ASSERT_NO_FATAL_FAILURE(shown(&outline, &inspector));
    EXPECT_EQ(outline, QStringLiteral("HOLIDAY_TRIP")) << "reopened";
    EXPECT_EQ(inspector, QStringLiteral("HOLIDAY_TRIP")) << "reopened";
}

} // namespace
