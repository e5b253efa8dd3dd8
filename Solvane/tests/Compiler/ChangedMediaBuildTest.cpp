// A project whose sources were replaced, under the same names, by a new export of the other shape and
// length while the project was closed: opening it reads the files again and says so, naming what uses
// them; the track's shape follows its video as it does when that video is first placed, and every clip
// of a replaced source takes its new length, so the build states the shape its pictures have. A track
// whose shape cannot follow (it holds other video as well) is refused by the build instead of writing
// 16:9 pictures under a 4:3 title.
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../../../Tarnel/tests/DVDUtils/MediaPipeline/MPLTestWatchdog.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <memory>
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
    // An hour later than it was made (the size and the date both differ from what the project saved).
    static void touchLater(const QString& path)
    {
        const time_t later = QFileInfo(path).lastModified().toSecsSinceEpoch() + 3600;
        utimbuf times{later, later};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }

    // A 4:3 track "Feature" of feature.m2v (5 s) and a 5 s tone, with otherVideo 4:3 pictures of
    // another file after the feature's (or as the track's second angle) when nonzero; saved as "Show".
    void saveProject(int otherVideo, bool asAngle = false)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        encode(feature(), QStringLiteral("4:3"), QStringLiteral("150"));
        ASSERT_FALSE(HasFatalFailure());
        const DVDOID asset = importAsset(p, feature());
        const DVDOID audio = importTone(p, media, 5);
        DVDTrackInterface tracks(p);
        const DVDOID track = newMovieTrack(p, QStringLiteral("Feature"), asset);
        DVDStreamInterface streams(p);
        streams.newStreamClipAt(tracks.getTrackAudioStreamID(track, 0), audio, 0);
        if (otherVideo != 0) {
            const QString other = media.filePath(QStringLiteral("other.m2v"));
            encode(other, QStringLiteral("4:3"), QString::number(otherVideo));
            ASSERT_FALSE(HasFatalFailure());
            if (asAngle)
                ASSERT_TRUE(isValidOID(streams.newStreamClipAt(tracks.getTrackVideoStreamID(track, 1), importAsset(p, other), 0)));
            else
                streams.newStreamClipAt(tracks.getTrackVideoStreamID(track, 0), importAsset(p, other), 150 * 900900ull);
        }
        ASSERT_EQ(tracks.getTrackAspectRatio(track), 0);
        endTurn();
        DVDProjectStore store(p);
        ASSERT_TRUE(store.saveProjectData(media.filePath(QStringLiteral("Show"))));
        bundle = store.getPath();
    }
    // The re-export: the video 16:9 and 3 s, its sound 3 s, both an hour later.
    void replaceSources()
    {
        encode(feature(), QStringLiteral("16:9"), QStringLiteral("90"));
        ASSERT_FALSE(HasFatalFailure());
        const ToolRun made =
            runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                 "sine=frequency=440:sample_rate=48000:duration=3", "-ac", "2", "-c:a",
                                                 "ac3", "-b:a", "192k", media.filePath(QStringLiteral("tone.ac3"))});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        touchLater(feature());
        touchLater(media.filePath(QStringLiteral("tone.ac3")));
    }
    // Opens the saved project and lets the background parse of the changed files finish.
    void reopen()
    {
        log->clear();
        reopened = std::make_unique<DiscFixture>();
        const auto data = DVDProjectStore::readProjectData(bundle);
        ASSERT_TRUE(data.has_value());
        ASSERT_TRUE(DVDProjectStore(*reopened->project).loadProjectData(bundle, *data));
        endTurn();
        QCoreApplication::processEvents();
        endTurn();
        DVDAssetFolderInterface folders(*reopened->project);
        const std::vector<DVDOID> assets =
            folders.getListOffAssetsInOrBelowDirectory(QStringLiteral("/"), folders.getMainAssetFolderID());
        const auto parsed = [&] {
            return std::all_of(assets.begin(), assets.end(), [&](DVDOID id) {
                DVDAsset* asset = folders.assetObj(id);
                return asset && asset->getParsingState() == DVDAsset::ePARSESTATE_PARSED;
            });
        };
        ASSERT_TRUE(turnUntil(parsed));
        track = DVDDiskInterface(*reopened->project).getDiskTrackID(0);
    }
    // The first clip of the track's first video (audio) stream, once it has `length` (a clip takes its
    // asset's new length from the parse's last notice, which can come a few turns after its state).
    uint64_t firstClipLength(bool audio, uint64_t length)
    {
        DVDTrackInterface tracks(*reopened->project);
        DVDStreamInterface streams(*reopened->project);
        DVDClipInterface clips(*reopened->project);
        const DVDOID stream = audio ? tracks.getTrackAudioStreamID(track, 0) : tracks.getTrackVideoStreamID(track, 0);
        const auto now = [&] { return clips.getClipDuration(streams.getStreamClipID(stream, 0)); };
        turnUntil([&] { return now() == length; });
        return now();
    }
    // The reopened project built into out.
    uint32_t buildReopened()
    {
        DVDProjectCompileSource source(reopened->project);
        CCompileController controller(&source, target.filePath(QStringLiteral("out")), nullptr, 0, 0);
        Watchdog watchdog("The build of a track whose video was replaced", 120);
        return runThreadBuild(controller);
    }
    // The feature replaced by its 16:9 export: the track keeps its 4:3 and the build refuses the feature.
    void expectTheShapeStaysAndTheBuildRefusesIt();
    QString feature() const { return media.filePath(QStringLiteral("feature.m2v")); }
    QString changedLine(const QString& file) const
    {
        return QStringLiteral("The asset \"%1\" (%2) changed on disk and was read again; it is used by Feature.")
            .arg(file, QFileInfo(media.filePath(file)).canonicalFilePath());
    }

    QTemporaryDir media, target;
    QString bundle;
    std::unique_ptr<DiscFixture> reopened;
    DVDOID track = 0;
};

} // namespace

TEST_F(ChangedMediaBuild, AReplacedSourceIsReportedOnOpenAndItsTrackAndClipsFollowItsShapeAndLength)
{
    ASSERT_NO_FATAL_FAILURE(saveProject(0));
    ASSERT_NO_FATAL_FAILURE(replaceSources());
    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_TRUE(log->texts().contains(changedLine(QStringLiteral("feature.m2v")))) << buildLog().toStdString();
    EXPECT_TRUE(log->texts().contains(changedLine(QStringLiteral("tone.ac3")))) << buildLog().toStdString();
    EXPECT_EQ(log->texts().filter(QStringLiteral("changed on disk")).size(), 2) << buildLog().toStdString();

    // The track takes the 16:9 shape of its video, and both clips the new length: 90 pictures, and the
    // 94 AC-3 frames of 32 ms that 3 s of sound take.
    EXPECT_EQ(firstClipLength(false, 90 * 900900ull), 90 * 900900ull);
    EXPECT_EQ(firstClipLength(true, 94 * 864000ull), 94 * 864000ull);
    EXPECT_EQ(DVDTrackInterface(*reopened->project).getTrackAspectRatio(track), 1);

    ASSERT_EQ(buildReopened(), 0u) << buildLog().toStdString();
    // The information file and the pictures agree: 16:9 for both, as other programs read them.
    const ToolRun listing = runMerged(QStringLiteral("lsdvd"), {QStringLiteral("-v"), target.filePath(QStringLiteral("out"))});
    EXPECT_EQ(listing.exitCode, 0) << listing.output.toStdString();
    EXPECT_TRUE(listing.output.contains(QStringLiteral("Aspect ratio: 16/9"))) << listing.output.toStdString();
    EXPECT_TRUE(listing.output.contains(QStringLiteral("Length: 00:00:03.00"))) << listing.output.toStdString();
    const ToolRun probe =
        runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "stream=display_aspect_ratio", "-of", "default=nw=1:nk=1",
                                              target.filePath(QStringLiteral("out/VIDEO_TS/VTS_01_1.VOB"))});
    EXPECT_EQ(probe.output.trimmed(), QStringLiteral("16:9")) << probe.output.toStdString();
}

TEST_F(ChangedMediaBuild, ATrackWhoseShapeCannotFollowItsReplacedSourceIsRefusedByTheBuild)
{
    // The track holds other 4:3 video after the feature: its shape stays, and the build says why.
    ASSERT_NO_FATAL_FAILURE(saveProject(30));
    ASSERT_NO_FATAL_FAILURE(expectTheShapeStaysAndTheBuildRefusesIt());
}

TEST_F(ChangedMediaBuild, ATrackWithAnotherAngleKeepsItsShapeWhenTheMainAnglesSourceIsReplaced)
{
    // The second angle's 4:3 pictures (as long as the new export) would no longer have the track's shape
    // if it followed the first angle's.
    ASSERT_NO_FATAL_FAILURE(saveProject(90, true));
    ASSERT_NO_FATAL_FAILURE(expectTheShapeStaysAndTheBuildRefusesIt());
}

void ChangedMediaBuild::expectTheShapeStaysAndTheBuildRefusesIt()
{
    ASSERT_NO_FATAL_FAILURE(replaceSources());
    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_TRUE(log->texts().contains(changedLine(QStringLiteral("feature.m2v")))) << buildLog().toStdString();
    EXPECT_EQ(firstClipLength(false, 90 * 900900ull), 90 * 900900ull);
    EXPECT_EQ(DVDTrackInterface(*reopened->project).getTrackAspectRatio(track), 0);

    EXPECT_EQ(buildReopened(), CCompileController::COMP_VIDEO_SHAPE_MISMATCH) << buildLog().toStdString();
    EXPECT_TRUE(buildLog().contains(QStringLiteral("The video \"feature.m2v\" does not have the shape of its track "
                                                   "(the video is 16:9, the track \"Feature\" 4:3)")))
        << buildLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("out/VIDEO_TS/VTS_01_1.VOB"))));
}
