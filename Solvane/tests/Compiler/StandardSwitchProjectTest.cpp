// The disc's standard and the video it holds: an HD DVD project whose MPEG-2 video is 1080 lines high
// cannot become a DVD-Video project (the refusal names every such asset and changes nothing), while
// its DVD-sized video goes either way; and a DVD-Video build never writes video whose picture size its
// information files do not state: a 1080-line clip on a DVD-Video track ends the build.
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../Muxer/MuxerClipFixtures.h"

#include "Compiler/CCompileController.h"
#include "DataObjects/DVDDisk.h"

using namespace CompilerTest;

namespace {

class StandardSwitchProject : public MediaBuildFixture {};

} // namespace

TEST_F(StandardSwitchProject, AnHDProjectWithHDVideoIsNotSwitchedToDVDVideoAndTheRefusalNamesTheAssets)
{
    DiscFixture f;
    if (f.disk->getDVDStandardVersion() != 2) {
        ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
        endTurn();
    }
    QTemporaryDir dir;
    const DVDOID wide = importVideo(*f.project, dir, QStringLiteral("testsrc"), QStringLiteral("1920x1080"),
                                    QStringLiteral("30000/1001"), QStringLiteral("15"), QStringLiteral("15"));
    const DVDOID bars = importVideo(*f.project, dir, QStringLiteral("smptebars"), QStringLiteral("1920x1080"),
                                    QStringLiteral("30000/1001"), QStringLiteral("15"), QStringLiteral("15"));
    const DVDOID small = importVideo(*f.project, dir, QStringLiteral("mandelbrot"), QStringLiteral("720x480"),
                                     QStringLiteral("30000/1001"), QStringLiteral("15"), QStringLiteral("15"));
    ASSERT_TRUE(isValidOID(wide) && isValidOID(bars) && isValidOID(small));
    DVDErrorContext::currentErrorContext().clear();
    const size_t undoSteps = f.undo->undoCount();

    EXPECT_FALSE(f.disk->setDVDStandardVersion(1));
    endTurn();
    EXPECT_EQ(f.disk->getDVDStandardVersion(), 2);
    EXPECT_EQ(f.undo->undoCount(), undoSteps);
    const auto& errors = DVDErrorContext::currentErrorContext().errors();
    ASSERT_EQ(errors.size(), 1);
    const QString message = errors[0]->message();
    const MethodsFromInterfaceLayer model(*f.project);
    EXPECT_TRUE(message.contains(QLatin1Char('"') + model.getDataObject(wide)->getName() + QLatin1Char('"')))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1Char('"') + model.getDataObject(bars)->getName() + QLatin1Char('"')))
        << message.toStdString();
    EXPECT_FALSE(message.contains(model.getDataObject(small)->getName())) << message.toStdString();

    // Without the HD video the project switches.
    DVDErrorContext::currentErrorContext().clear();
    for (const DVDOID asset : {wide, bars})
        EXPECT_TRUE(DVDAssetFolderInterface(*f.project).deleteAssetOrFolder(asset));
    endTurn();
    EXPECT_TRUE(f.disk->setDVDStandardVersion(1));
    endTurn();
    EXPECT_EQ(f.disk->getDVDStandardVersion(), 1);
    EXPECT_TRUE(DVDErrorContext::currentErrorContext().errors().isEmpty());
}

TEST_F(StandardSwitchProject, ADVDVideoBuildRefusesVideoOfAnotherPictureSizeThanItsInformationFilesState)
{
    QTemporaryDir media;
    const QString m2v = media.filePath(QStringLiteral("wide.m2v"));
    const QString ac3 = media.filePath(QStringLiteral("tone.ac3"));
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30000/1001",
                                 "-frames:v", "30", "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop",
                                 "-sc_threshold", "1000000000", "-b:v", "8M", "-maxrate", "8M", "-bufsize", "1835k", "-f", "mpeg2video", m2v.toStdString()}),
              0);
    ASSERT_EQ(MuxerTest::makeTestTone(ac3.toStdString(), 440, "1.001", "ac3", {"-b:a", "192k"}), 0);
    // The clip was made while the project was an HD DVD one (a DVD-Video project would not take it in),
    // then the DVD-Video build was asked for.
    DVDCompileProjectInMemory project;
    project.discStandardVersion = 2;
    project.diskName = QStringLiteral("WIDE");
    const DVDOID track = addTrack(project, 1, 1, 27027000ull, QStringLiteral("Wide"));
    attachMovieFiles(project, track, m2v, ac3);
    project.addTitleSet({track});

    QTemporaryDir target;
    CCompileController controller(&project, target.path(), nullptr, 0, 0);
    EXPECT_EQ(runBuild(controller), CCompileController::COMP_VIDEO_FORMAT_MISMATCH) << buildLog().toStdString();
    EXPECT_TRUE(log->texts().contains(messageText(CCompileController::COMP_VIDEO_FORMAT_MISMATCH, QStringLiteral("wide.m2v"),
                                                  QStringLiteral("the video is 1920 × 1080, the track \"Wide\" 720 × 480"))))
        << buildLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"))));
    EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"))));
}
