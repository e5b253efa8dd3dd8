// A project whose video file was replaced, under the same name, by one of the other shape and
// length (a new export) while the project was closed: opening it reads the file again and says so,
// naming what uses it, and the build refuses the title whose pictures no longer have its shape
// instead of writing 16:9 pictures under a 4:3 title.
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../../../Tarnel/tests/DVDUtils/MediaPipeline/MPLTestWatchdog.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/adapter/DVDStreamInterface.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <utime.h>

using namespace CompilerTest;

namespace {

class ChangedMediaBuild : public MediaBuildFixture {
protected:
    // 720x480 MPEG-2 video of `frames` pictures at `aspect` into path.
    void encode(const QString& path, const QString& aspect, const QString& frames)
    {
        const ToolRun made = runMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", frames,
             "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v",
             "4M", "-maxrate", "8M",
             "-bufsize", "1835k", "-aspect", aspect, "-f", "mpeg2video", path});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    }

    QTemporaryDir media, target;
};

} // namespace

TEST_F(ChangedMediaBuild, AReplacedSourceIsReportedOnOpenAndAShapeItsTrackLacksIsRefused)
{
    const QString video = media.filePath(QStringLiteral("feature.m2v"));
    QString bundle;
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        encode(video, QStringLiteral("4:3"), QStringLiteral("150"));
        ASSERT_FALSE(HasFatalFailure());
        const DVDOID asset = importAsset(p, video);
        const DVDOID audio = importTone(p, media, 5);
        DVDTrackInterface tracks(p);
        const DVDOID track = newMovieTrack(p, QStringLiteral("Feature"), asset);
        DVDStreamInterface(p).newStreamClipAt(tracks.getTrackAudioStreamID(track, 0), audio, 0);
        ASSERT_EQ(tracks.getTrackAspectRatio(track), 0);
        endTurn();
        DVDProjectStore store(p);
        ASSERT_TRUE(store.saveProjectData(media.filePath(QStringLiteral("Show"))));
        bundle = store.getPath();
    }
    // The re-export: 16:9 and 3 s, an hour later.
    encode(video, QStringLiteral("16:9"), QStringLiteral("90"));
    ASSERT_FALSE(HasFatalFailure());
    const time_t later = QFileInfo(video).lastModified().toSecsSinceEpoch() + 3600;
    utimbuf times{later, later};
    ASSERT_EQ(::utime(QFile::encodeName(video).constData(), &times), 0);

    log->clear();
    DiscFixture reopened;
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    ASSERT_TRUE(DVDProjectStore(*reopened.project).loadProjectData(bundle, *data));
    endTurn();
    QCoreApplication::processEvents();
    endTurn();
    const QString changed = QStringLiteral("The asset \"feature.m2v\" (%1) changed on disk and was read again; it is "
                                           "used by Feature.")
                                .arg(QFileInfo(video).canonicalFilePath());
    EXPECT_TRUE(log->texts().contains(changed)) << buildLog().toStdString();
    EXPECT_EQ(log->texts().filter(QStringLiteral("changed on disk")).size(), 1) << buildLog().toStdString();
    // The new file is parsed again in the background: its clip becomes 3 s.
    DVDAssetFolderInterface folders(*reopened.project);
    const std::vector<DVDOID> assets =
        folders.getListOffAssetsInOrBelowDirectory(QStringLiteral("/"), folders.getMainAssetFolderID());
    const auto parsed = [&] {
        return std::all_of(assets.begin(), assets.end(), [&](DVDOID id) {
            DVDAsset* asset = folders.assetObj(id);
            return asset && asset->getParsingState() == DVDAsset::ePARSESTATE_PARSED;
        });
    };
    for (int turn = 0; turn < 6000 && !parsed(); ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        endTurn();
    }
    ASSERT_TRUE(parsed());
    DVDTrackInterface tracks(*reopened.project);
    const DVDOID track = DVDDiskInterface(*reopened.project).getDiskTrackID(0);
    EXPECT_EQ(tracks.getTrackAspectRatio(track), 0);

    // The clip takes the new length from the parse's last notice, which can come a few turns after the
    // parse state does.
    DVDProjectCompileSource source(reopened.project);
    for (int turn = 0; turn < 3000 && source.getPrimaryStreamLength(track) != 90 * 900900ull; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        endTurn();
    }
    EXPECT_EQ(source.getPrimaryStreamLength(track), 90 * 900900ull);
    CCompileController controller(&source, target.filePath(QStringLiteral("out")), nullptr, 0, 0);
    uint32_t status = 0;
    {
        Watchdog watchdog("The build of a track whose video changed its shape", 120);
        status = runThreadBuild(controller);
    }
    EXPECT_EQ(status, CCompileController::COMP_VIDEO_SHAPE_MISMATCH) << buildLog().toStdString();
    EXPECT_TRUE(buildLog().contains(QStringLiteral("The video \"feature.m2v\" does not have the shape of its track "
                                                   "(the video is 16:9, the track \"Feature\" 4:3)")))
        << buildLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("out/VIDEO_TS/VTS_01_1.VOB"))));
}
