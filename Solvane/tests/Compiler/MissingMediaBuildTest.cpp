// A build of a project whose media went missing after it was imported (moved, renamed, deleted):
// the build fails at once and its log names the missing file and its asset; with the file back in
// place the open project builds.
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../../../Tarnel/tests/DVDUtils/MediaPipeline/MPLTestWatchdog.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "HDCompiler/CHDCompileController.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include "Compiler/CompileAssetPhase.h"
#include "Runtime/Bundle.h"

using namespace CompilerTest;

namespace {

class MissingMediaBuild : public MediaBuildFixture {
protected:
    // A track of 2 s of MPEG-2 video with AC-3 sound, saved as the bundle "Moved"; its path.
    QString makeAndSaveProject()
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        const DVDOID video = importVideo(p, media, QStringLiteral("testsrc"), QStringLiteral("720x480"),
                                         QStringLiteral("30000/1001"), QStringLiteral("60"), QStringLiteral("15"));
        const DVDOID audio = importTone(p, media);
        DVDTrackInterface tracks(p);
        const DVDOID track = newMovieTrack(p, QStringLiteral("Feature"), video);
        DVDStreamInterface(p).newStreamClipAt(tracks.getTrackAudioStreamID(track, 0), audio, 0);
        endTurn();
        DVDProjectStore store(p);
        EXPECT_TRUE(store.saveProjectData(media.filePath(QStringLiteral("Moved"))));
        return store.getPath();
    }

    QTemporaryDir media, moved, target;
};

} // namespace

TEST_F(MissingMediaBuild, AMissingFileFailsAtOnceNamingItAndItsAsset)
{
    const QString bundle = makeAndSaveProject();
    ASSERT_FALSE(HasFatalFailure());
    const QString video = media.filePath(QStringLiteral("testsrc.m2v"));
    const QString away = moved.filePath(QStringLiteral("testsrc.m2v"));
    const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                               .localizedString(QStringLiteral("Used_File_Missing"), QStringLiteral(""),
                                                QStringLiteral("CompilerNonLegacyErrors"));
    ASSERT_FALSE(format.isEmpty());

    // Moved before the project was opened (the project knows), and while it was open (it does not).
    for (const bool beforeOpening : {true, false}) {
        SCOPED_TRACE(beforeOpening ? "moved before opening" : "moved while open");
        log->clear();
        if (beforeOpening)
            ASSERT_TRUE(QFile::rename(video, away));
        DiscFixture reopened;
        const auto data = DVDProjectStore::readProjectData(bundle);
        ASSERT_TRUE(data.has_value());
        ASSERT_TRUE(DVDProjectStore(*reopened.project).loadProjectData(bundle, *data));
        endTurn();
        if (!beforeOpening)
            ASSERT_TRUE(QFile::rename(video, away));
        DVDProjectCompileSource source(reopened.project);
        CCompileController controller(&source, target.filePath(QStringLiteral("out")), nullptr, 0, 0);
        uint32_t status = 0;
        {
            Watchdog watchdog("The build of a project with a missing file", 60);
            status = runThreadBuild(controller);
        }
        EXPECT_EQ(status, CompileAssetPhase::COMP_MISSING_ASSETS) << buildLog().toStdString();
        EXPECT_TRUE(log->texts().contains(Platform::stringWithFormat(format, video, QStringLiteral("testsrc.m2v"))))
            << buildLog().toStdString();
        EXPECT_EQ(controller.GetSupplementalErrorString(), video);
        // Nothing was written: the target folder the build made is gone again.
        EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("out"))));
        ASSERT_TRUE(QFile::rename(away, video));
        if (beforeOpening)
            continue;
        // Back in place while the project was open all along, it builds.
        log->clear();
        CCompileController again(&source, target.filePath(QStringLiteral("out")), nullptr, 0, 0);
        Watchdog watchdog("The build of the project with its file back", 60);
        EXPECT_EQ(runBuild(again), 0u) << buildLog().toStdString();
        endTurn();
    }
}

TEST_F(MissingMediaBuild, BothBuildsRefuseAMissingFileBeforeAnythingElse)
{
    // A described project (the command-line tool's kind) whose track's media file is not there, built
    // as a DVD-Video and as an HD DVD disc.
    const QString gone = media.filePath(QStringLiteral("gone.m2v"));
    for (const bool hd : {false, true}) {
        SCOPED_TRACE(hd ? "HD DVD" : "DVD-Video");
        log->clear();
        DVDCompileProjectInMemory project;
        fillStubProject(project, 0, 1);
        project.discStandardVersion = hd ? 2 : 1;
        project.assetFiles[1] = gone;
        const QString out = target.filePath(hd ? QStringLiteral("hd") : QStringLiteral("sd"));
        uint32_t status = 0;
        if (hd) {
            CHDCompileController controller(&project, out, nullptr, 0);
            status = runThreadBuild(controller);
            EXPECT_EQ(controller.GetSupplementalErrorString(), gone);
        } else {
            CCompileController controller(&project, out, nullptr, 0, 0);
            status = runThreadBuild(controller);
            EXPECT_EQ(controller.GetSupplementalErrorString(), gone);
        }
        EXPECT_EQ(status, CompileAssetPhase::COMP_MISSING_ASSETS) << buildLog().toStdString();
        EXPECT_TRUE(buildLog().contains(QStringLiteral("\"%1\" of \"gone.m2v\" cannot be found").arg(gone)))
            << buildLog().toStdString();
        if (!hd) // the DVD-Video build takes away the target folder it made
            EXPECT_FALSE(QFileInfo::exists(out));
    }
}
