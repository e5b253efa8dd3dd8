// Movies of an open project: a disc made through the adapters with media made by ffmpeg (two tracks
// with two chapters each; the first with two AC-3 streams and a subtitle, the second with two
// angles; a jacket picture), NTSC and PAL, answers the movie compile's questions from the model and
// builds into a VIDEO_TS that lsdvd lists, libdvdnav plays title by title, ffmpeg decodes without
// a message and dvdunauthor reads; a second build reuses the title VOBs.
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CVobDataCache.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <functional>
#include <map>
#include <thread>

using namespace CompilerTest;

namespace {

constexpr uint32_t kChapterAndCell = 3;

// The disc, made through the adapters on the main thread:
//   track 1: chapters at 0 and 2 s over 4 s of video; two AC-3 streams (440 and 880 Hz); a subtitle
//            from 1 s to 2.5 s; its end plays track 2;
//   track 2: chapters at 0 and 2 s; a second angle of other pictures, as long; one AC-3 stream;
//            its end plays track 1 again;
//   a jacket picture.
struct MovieDisc {
    explicit MovieDisc(bool ntsc)
        : ntsc(ntsc)
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(ntsc ? 1 : 0);
        endTurn();
        second = disc.getDVDTimePerSecond();

        const QString size = ntsc ? QStringLiteral("720x480") : QStringLiteral("720x576");
        const QString rate = ntsc ? QStringLiteral("30000/1001") : QStringLiteral("25");
        const QString frames = ntsc ? QStringLiteral("120") : QStringLiteral("100");
        // Half-second groups, so the chapter at 2 s starts one.
        const QString gop = ntsc ? QStringLiteral("15") : QStringLiteral("10");
        mainVideo = importVideo(QStringLiteral("testsrc"), size, rate, frames, gop);
        angleVideo = importVideo(QStringLiteral("smptebars"), size, rate, frames, gop);
        lowTone = importAudio(440);
        highTone = importAudio(880);

        DVDTrackInterface tracks(p);
        DVDStreamInterface streams(p);
        DVDMarkerInterface markers(p);
        for (int t = 0; t < 2; ++t) {
            const DVDOID track = disc.createTrack();
            tracks.createEmptyStreamsForTrack(track);
            disc.addCreatedTrack(track, ~0u);
            tracks.setTrackName(track, QStringLiteral("Movie %1").arg(t + 1));
            tracks.PopulateTrackWithVideoAsset(track, mainVideo, true, false);
            endTurn();
            EXPECT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, 2 * second, kChapterAndCell)));
            endTurn();
            this->tracks.push_back(track);
        }
        const DVDOID first = this->tracks[0], last = this->tracks[1];

        streams.newStreamClipAt(tracks.getTrackAudioStreamID(first, 0), lowTone, 0);
        streams.newStreamClipAt(tracks.getTrackAudioStreamID(first, 1), highTone, 0);
        subtitleClip = streams.newStreamClipAt(tracks.getTrackSubtitleStreamID(first, 0), 0, second, second * 3 / 2);
        endTurn();
        const DVDOID look = DVDClipInterface(p).getClipSubtitlePropID(subtitleClip);
        EXPECT_TRUE(isValidOID(look));
        QImage text(200, 40, QImage::Format_ARGB32);
        text.fill(Qt::transparent);
        {
            QPainter painter(&text);
            painter.fillRect(QRect(10, 10, 180, 20), Qt::white);
        }
        const QString png = dir.filePath(QStringLiteral("subtitle.png"));
        EXPECT_TRUE(text.save(png));
        DVDSubtitlePropInterface looks(p);
        looks.setSubPropBitmapFileName(look, png);
        looks.setSubPropImageOffset(look, QPointF(260, ntsc ? 380 : 460));

        angleClip = streams.newStreamClipAt(tracks.getTrackVideoStreamID(last, 1), angleVideo, 0);
        streams.newStreamClipAt(tracks.getTrackAudioStreamID(last, 0), lowTone, 0);
        endTurn();

        markers.setMarkerEndTarget(tracks.getTrackChapterMarkerArray(first).back(), last);
        tracks.setTrackEndTarget(first, last);
        markers.setMarkerEndTarget(tracks.getTrackChapterMarkerArray(last).back(), first);
        tracks.setTrackEndTarget(last, first);
        endTurn();

        QImage picture(320, 240, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        const QString jacketPath = dir.filePath(QStringLiteral("jacket.png"));
        EXPECT_TRUE(picture.save(jacketPath));
        auto* main = dynamic_cast<DVDAssetArray*>(p.getMainAssetArray());
        auto asset = DVDAsset::createAsset(&p, main, jacketPath);
        EXPECT_TRUE(asset);
        if (main && asset) {
            main->addCreatedChild(asset);
            disc.setJacketPicture(asset->getID());
            jacket = asset->getID();
        }
        endTurn();
    }

    DVDOID import(const QString& path) { return importAsset(*f.project, path); }

    DVDOID importVideo(const QString& source, const QString& size, const QString& rate, const QString& frames,
                       const QString& gop)
    {
        return CompilerTest::importVideo(*f.project, dir, source, size, rate, frames, gop);
    }

    DVDOID importAudio(int frequency)
    {
        const QString path = dir.filePath(QStringLiteral("tone%1.ac3").arg(frequency));
        const ToolRun made = runMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=4").arg(frequency), "-ac", "2", "-c:a", "ac3",
             "-b:a", "192k", path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return import(path);
    }

    bool ntsc;
    DiscFixture f;
    QTemporaryDir dir;
    uint64_t second = 0;
    DVDOID mainVideo = 0, angleVideo = 0, lowTone = 0, highTone = 0, jacket = 0;
    DVDOID subtitleClip = 0, angleClip = 0;
    std::vector<DVDOID> tracks;
};

class MovieProject : public MediaBuildFixture, public ::testing::WithParamInterface<bool> {};

QStringList titleVobs(const QString& videoTS)
{
    return QDir(videoTS).entryList({QStringLiteral("VTS_??_[1-9].VOB")}, QDir::Files, QDir::Name);
}

} // namespace

TEST_P(MovieProject, AnswersTheMovieQuestionsFromTheModel)
{
    MovieDisc disc(GetParam());
    DVDProject& p = *disc.f.project;
    DVDProjectCompileSource source(disc.f.project);
    const DVDTrackInterface tracks(p);
    const DVDOID first = disc.tracks[0], last = disc.tracks[1];
    const DVDOID mainStream = tracks.getTrackVideoStreamID(last, 0);
    const DVDOID angleStream = tracks.getTrackVideoStreamID(last, 1);
    const DVDOID emptyAngle = tracks.getTrackVideoStreamID(last, 2);
    const DVDOID mainClip = DVDStreamInterface(p).getStreamClipID(mainStream, 0);
    const DVDOID toneStream = tracks.getTrackAudioStreamID(first, 1);
    auto* video = dynamic_cast<DVDVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(disc.mainVideo));
    ASSERT_TRUE(video);
    const uint64_t gops = video->getVideoParamHeader()->numGOPHeaders;
    const uint64_t sum = source.getTrackContentCheckSum(first);
    EXPECT_TRUE(source.hasTrackMedia());

    onWorker([&] {
        // Continuity and lengths of the angles: two with video, the third empty.
        EXPECT_EQ(source.getStreamContinuity(mainStream), 0u);
        EXPECT_EQ(source.getStreamContinuity(angleStream), 0u);
        EXPECT_EQ(source.getStreamContinuity(emptyAngle), 1u);
        EXPECT_EQ(source.getStreamContinuity(first), 1u) << "a track is no stream";
        EXPECT_EQ(source.getStreamLength(mainStream), 4 * disc.second);
        EXPECT_EQ(source.getStreamLength(angleStream), source.getStreamLength(mainStream));
        EXPECT_EQ(source.getStreamLength(emptyAngle), 0u);
        EXPECT_EQ(source.getStreamClipIndexAtTime(angleStream, 3 * disc.second, 2), 0);
        EXPECT_EQ(source.getStreamClipIndexAtTime(emptyAngle, disc.second, 2), -1);

        // The clip over the whole asset: GOPs 1 to past the last, the asset itself, a video.
        EXPECT_EQ(source.getClipStartTime(mainClip), 0u);
        EXPECT_EQ(source.getClipAssetStartGopID(mainClip), 1u);
        EXPECT_EQ(source.getClipAssetEndGopID(mainClip), gops + 1);
        EXPECT_EQ(source.getClipAssetAdjustedEndGopID(mainClip), gops + 1);
        EXPECT_EQ(source.getClipAssetID(disc.angleClip), disc.angleVideo);
        EXPECT_EQ(source.getAssetType(disc.mainVideo), int32_t(DVDAsset::eASSETTYPE_VIDEO));
        EXPECT_EQ(source.getAssetType(disc.lowTone), int32_t(DVDAsset::eASSETTYPE_AUDIO));
        const std::shared_ptr<DVDAsset> asset = source.getObjectPtr(disc.mainVideo);
        EXPECT_EQ(asset.get(), video);
        EXPECT_FALSE(source.getObjectPtr(first));
        EXPECT_FALSE(source.getObjectPtr(0));

        // A stream's audio as one parsed asset of the stream's length.
        const std::shared_ptr<DVDAsset> audio = source.createStreamVirtualAudioAsset(toneStream);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->getParsingState(), int32_t(DVDAsset::ePARSESTATE_PARSED));
        EXPECT_NEAR(double(audio->getAssetDuration()), double(4 * disc.second), double(disc.second) / 10);
        EXPECT_FALSE(source.createStreamVirtualAudioAsset(mainClip));

        // The track's time code, flags, cells' protection and operations, captions.
        EXPECT_EQ(source.getTrackTimeCodeFormat(first), disc.ntsc ? 0u : 4u);
        EXPECT_EQ(source.getTrackCompatibilityFlags(first), 0u);
        for (const DVDOID cell : source.getTrackCellMarkerArray(first)) {
            EXPECT_EQ(source.getActualMarkerMacrovisionLevel(cell), 0u);
            EXPECT_TRUE(source.isMarkerUserOperationsSameAsTrack(cell));
        }
        EXPECT_TRUE(source.getLine21File(first).isEmpty());

        // The fingerprint: the same while nothing changes, none for what is no track.
        EXPECT_NE(sum, 0u);
        EXPECT_EQ(source.getTrackContentCheckSum(first), sum);
        EXPECT_NE(source.getTrackContentCheckSum(last), sum);
        EXPECT_EQ(source.getTrackContentCheckSum(mainStream), 0u);
    });

    // A moved cell is another title VOB.
    DVDMarkerInterface(p).setMarkerPos(tracks.getTrackChapterMarkerArray(first).back(), 3 * disc.second);
    endTurn();
    EXPECT_NE(source.getTrackContentCheckSum(first), sum);
}

TEST_P(MovieProject, BuildsIntoAVideoTSThatPlayersList)
{
    const bool ntsc = GetParam();
    MovieDisc disc(ntsc);
    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    const QString videoTS = target.path() + QStringLiteral("/VIDEO_TS");
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    // Both tracks were multiplexed, none stood in by a still.
    const QStringList vobs = titleVobs(videoTS);
    ASSERT_FALSE(vobs.isEmpty()) << buildLog().toStdString();
    ASSERT_EQ(vobs, QStringList({QStringLiteral("VTS_01_1.VOB"), QStringLiteral("VTS_02_1.VOB")}));
    for (const QString& vob : vobs) {
        EXPECT_TRUE(log->texts().contains(messageText(0x41030014u, vob))) << buildLog().toStdString();
        EXPECT_FALSE(log->texts().contains(messageText(0x41030016u, vob))) << buildLog().toStdString();
    }
    for (const QString& vob : vobs)
        EXPECT_GT(QFileInfo(videoTS + QLatin1Char('/') + vob).size(), qint64(ntsc ? 57 : 77) * 2048) << vob.toStdString();

    // lsdvd lists the titles as the project has them.
    if (hasTool("lsdvd")) {
        const ToolRun listing = runMerged(QStringLiteral("lsdvd"), {QStringLiteral("-x"), target.path()});
        EXPECT_EQ(listing.exitCode, 0) << listing.output.toStdString();
        const QStringList titles = listing.output.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Title: ")));
        ASSERT_EQ(titles.size(), 2) << listing.output.toStdString();
        EXPECT_TRUE(titles[0].contains(QLatin1String("Chapters: 02"))) << titles[0].toStdString();
        EXPECT_TRUE(titles[0].contains(QLatin1String("Audio streams: 02"))) << titles[0].toStdString();
        EXPECT_TRUE(titles[0].contains(QLatin1String("Subpictures: 01"))) << titles[0].toStdString();
        EXPECT_TRUE(titles[1].contains(QLatin1String("Chapters: 02"))) << titles[1].toStdString();
        EXPECT_TRUE(titles[1].contains(QLatin1String("Audio streams: 01"))) << titles[1].toStdString();
        EXPECT_TRUE(titles[1].contains(QLatin1String("Subpictures: 00"))) << titles[1].toStdString();
        const QStringList angles = listing.output.split(QLatin1Char('\n')).filter(QLatin1String("Number of Angles:"));
        ASSERT_EQ(angles.size(), 2) << listing.output.toStdString();
        EXPECT_TRUE(angles[0].trimmed().endsWith(QLatin1String(": 1"))) << angles[0].toStdString();
        EXPECT_TRUE(angles[1].trimmed().endsWith(QLatin1String(": 2"))) << angles[1].toStdString();
        EXPECT_TRUE(listing.output.contains(ntsc ? QLatin1String("Format: NTSC") : QLatin1String("Format: PAL")));
    }

    // ffmpeg decodes every VOB without a message, subtitles included, and finds the subtitle where
    // its clip starts.
    // The angles' interleaved units are decoded as a player reads them (below); every other VOB
    // as it is.
    QDirIterator all(videoTS, {QStringLiteral("*.VOB")}, QDir::Files);
    while (all.hasNext()) {
        const QString vob = all.next();
        if (vob.endsWith(QLatin1String("VTS_02_1.VOB")))
            continue;
        const ToolRun decoded =
            runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-probesize", "50M", "-analyzeduration", "20M", "-i",
                                                 vob, "-map", "0", "-c:s", "dvdsub", "-f", "null", "-"});
        EXPECT_EQ(decoded.exitCode, 0) << vob.toStdString() << decoded.output.toStdString();
        EXPECT_TRUE(decoded.output.trimmed().isEmpty()) << vob.toStdString() << "\n" << decoded.output.toStdString();
    }
    const ToolRun subtitles = runMerged(
        QStringLiteral("ffprobe"),
        {"-v", "error", "-probesize", "50M", "-analyzeduration", "20M", "-select_streams", "s", "-show_entries",
         "stream=codec_name:packet=pts_time", "-of", "csv=p=0", videoTS + QStringLiteral("/") + vobs.first()});
    EXPECT_TRUE(subtitles.output.contains(QLatin1String("dvd_subtitle"))) << subtitles.output.toStdString();
    const ToolRun videoStart = runMerged(
        QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=start_time", "-of",
                                    "csv=p=0", videoTS + QStringLiteral("/") + vobs.first()});
    const double start = videoStart.output.trimmed().section(QLatin1Char(','), 0, 0).toDouble();
    double firstSubtitle = -1;
    for (const QString& line : subtitles.output.split(QLatin1Char('\n'))) {
        bool number = false;
        const double at = line.trimmed().section(QLatin1Char(','), 0, 0).toDouble(&number);
        if (number) {
            firstSubtitle = at;
            break;
        }
    }
    EXPECT_NEAR(firstSubtitle - start, 1.0, 0.1) << subtitles.output.toStdString();

    // dvdunauthor decodes the disc.
    if (hasTool("dvdunauthor")) {
        QTemporaryDir unDir;
        const ToolRun un = runMerged(QStringLiteral("dvdunauthor"), {videoTS}, unDir.path());
        EXPECT_EQ(un.exitCode, 0) << un.output.toStdString();
    }

    // The jacket picture in its three sizes.
    const QString jacketFolder = target.path() + QStringLiteral("/JACKET_P/");
    const QStringList sizes = ntsc ? QStringList{"96x64", "176x112", "720x480"} : QStringList{"96x80", "176x144", "720x576"};
    const QString stem = ntsc ? QStringLiteral("J00___5") : QStringLiteral("J00___6");
    int i = 0;
    for (const char* letter : {"S", "M", "L"}) {
        const ToolRun probe = runMerged(QStringLiteral("ffprobe"),
                                        {"-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0:s=x",
                                         jacketFolder + stem + QLatin1String(letter) + QStringLiteral(".MP2")});
        EXPECT_EQ(probe.output.trimmed().section(QLatin1Char('\n'), 0, 0).remove(QRegularExpression(QStringLiteral("x$"))),
                  sizes[i++])
            << letter << probe.output.toStdString();
    }

#ifdef SOLVANE_DVDNAV_PLAY
    // libdvdnav plays each title to its end: the first goes on into the second, the second back
    // into the first.
    const ToolRun played = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY), {target.path()});
    EXPECT_EQ(played.exitCode, 0) << played.output.toStdString();
    const QStringList lines = played.output.split(QLatin1Char('\n'));
    std::map<int, QStringList> runs;
    int title = 0;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("title ")))
            title = line.section(QLatin1Char(' '), 1, 1).toInt();
        if (title > 0)
            runs[title] << line;
    }
    ASSERT_EQ(runs.size(), 2u) << played.output.toStdString();
    const QString run1 = runs[1].join(QLatin1Char('\n')), run2 = runs[2].join(QLatin1Char('\n'));
    EXPECT_TRUE(run1.contains(QLatin1String("title 1 chapters=2 angles=1"))) << run1.toStdString();
    EXPECT_TRUE(run1.contains(QRegularExpression(QStringLiteral("cell domain=VTS vts=\\d+ title=1 chapter=2 cell=2"))))
        << run1.toStdString();
    EXPECT_TRUE(run1.contains(QRegularExpression(QStringLiteral("landed domain=VTS vts=\\d+ title=2 chapter=1 cell=1"))))
        << run1.toStdString();
    EXPECT_TRUE(run2.contains(QLatin1String("title 2 chapters=2 angles=2"))) << run2.toStdString();
    EXPECT_TRUE(run2.contains(QRegularExpression(QStringLiteral("cell domain=VTS vts=\\d+ title=2 chapter=2"))))
        << run2.toStdString();
    EXPECT_TRUE(run2.contains(QRegularExpression(QStringLiteral("landed domain=VTS vts=\\d+ title=1 chapter=1 cell=1"))))
        << run2.toStdString();
    // Each angle plays to the end as well, and what the player reads of it decodes cleanly.
    for (const QString& angleNumber : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString dump = disc.dir.filePath(QStringLiteral("angle%1.vob").arg(angleNumber));
        const ToolRun angle = runMerged(QStringLiteral(SOLVANE_DVDNAV_PLAY),
                                        {QStringLiteral("--title"), QStringLiteral("2"), QStringLiteral("--angle"),
                                         angleNumber, QStringLiteral("--dump"), dump, target.path()});
        EXPECT_EQ(angle.exitCode, 0) << angle.output.toStdString();
        EXPECT_TRUE(angle.output.contains(QRegularExpression(QStringLiteral("landed domain=VTS vts=\\d+ title=1"))))
            << angle.output.toStdString();
        EXPECT_GT(QFileInfo(dump).size(), 100 * 2048) << angleNumber.toStdString();
        const ToolRun decoded = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-i", dump, "-map", "0", "-f", "null", "-"});
        EXPECT_EQ(decoded.exitCode, 0) << decoded.output.toStdString();
        EXPECT_TRUE(decoded.output.trimmed().isEmpty()) << angleNumber.toStdString() << decoded.output.toStdString();
    }
#endif

    // A second build: the cache vouches for the title VOBs, which stay as they are.
    std::map<QString, std::pair<QDateTime, QByteArray>> before;
    for (const QString& vob : vobs) {
        QFile file(videoTS + QLatin1Char('/') + vob);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before[vob] = {QFileInfo(file).lastModified(), file.readAll()};
    }
    QThread::msleep(20);
    log->clear();
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 0);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    EXPECT_TRUE(log->texts().contains(messageText(0x4103003Cu, QStringLiteral("Movie 1")))) << buildLog().toStdString();
    for (const QString& vob : vobs) {
        QFile file(videoTS + QLatin1Char('/') + vob);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QFileInfo(file).lastModified(), before[vob].first) << vob.toStdString();
        EXPECT_TRUE(file.readAll() == before[vob].second) << vob.toStdString();
    }

    // The subtitle's text changed: the cache the build keeps no longer vouches for its track's VOB
    // (the build multiplexes it again), and still does for the other track's. (A build of the text
    // would draw it, which needs the fonts of the window tests.)
    const auto vouched = [&](uint8_t titleSet, DVDOID track) {
        CVobDataCache cache(&source, videoTS, true, false);
        return cache.IsVOBUpToDate(titleSet, source.getTrackContentCheckSum(track));
    };
    EXPECT_TRUE(vouched(0, disc.tracks[0]));
    DVDSubtitlePropInterface(*disc.f.project)
        .setSubPropString(DVDClipInterface(*disc.f.project).getClipSubtitlePropID(disc.subtitleClip),
                          QStringLiteral("Another text"));
    endTurn();
    EXPECT_FALSE(vouched(0, disc.tracks[0]));
    EXPECT_TRUE(vouched(1, disc.tracks[1]));
}

INSTANTIATE_TEST_SUITE_P(TvSystems, MovieProject, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "NTSC" : "PAL"; });
