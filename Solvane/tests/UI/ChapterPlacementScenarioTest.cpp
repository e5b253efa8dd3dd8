// Chapters land where the author puts them on a movie the build encodes: a portrait 1080 × 1920 H.264
// .mp4 of 8 s at 25 fps made by ffmpeg goes on a track of a PAL project, chapters are asked for at
// 3.00 s and 6.00 s through the snap and the track call that the timeline's marker key ends in, and
// the disc is built with the encoder servers running. The model keeps both times, and lsdvd
// (libdvdread) reads chapters of 3.00, 3.00 and 2.00 s from the IFO, each within a frame.
// A movie encoded before its chapters were set (in the background, then by a build) is encoded again
// only when a chapter asks for a GOP its stream does not start.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncoderServersSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../../../Tarnel/tests/DVDUtils/MediaPipeline/MPLTestWatchdog.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DVDUtils/EncoderClient/MPEGEncoderManager.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

using namespace CompilerTest;

namespace {

constexpr uint64_t kSecond = 27000000;
constexpr uint64_t kPALFrame = kSecond / 25;

class ChapterPlacementScenario : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        for (const char* tool : {"ffmpeg", "lsdvd"})
            if (!hasTool(tool))
                GTEST_SKIP() << tool << " missing";
        if (!encoderServersBuilt())
            GTEST_SKIP() << "the encoder server programs are not beside the test binary";
        window.show();
    }

    QString makeMovie(const QString& size = QStringLiteral("1080x1920"), int seconds = 8)
    {
        const QString path = media.filePath(size + QStringLiteral(".mp4"));
        const QString duration = QStringLiteral(":duration=%1").arg(seconds);
        const ToolRun made = runMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25" + duration, "-f", "lavfi",
             "-i", "sine=frequency=440:sample_rate=48000" + duration, "-c:v", "libx264", "-preset", "ultrafast",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k", "-shortest", path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return path;
    }

    QTemporaryDir media;
    QWidget window;
};

// "Chapter 02: Length: 00:00:03.000 ..." lines of `lsdvd -c`, in seconds.
std::vector<double> chapterLengths(const QString& listing)
{
    std::vector<double> lengths;
    const QRegularExpression line(QStringLiteral("Chapter: \\d+, Length: (\\d+):(\\d+):(\\d+)\\.(\\d+)"));
    for (auto it = line.globalMatch(listing); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        lengths.push_back(m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble() +
                          m.captured(4).toDouble() / std::pow(10.0, m.captured(4).size()));
    }
    return lengths;
}

// The first VOB of the title set's title, and per frame of its video in the order ffprobe shows
// them, whether the frame is an I picture.
std::vector<bool> intraFrames(const QString& videoTS)
{
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                 "frame=pict_type", "-of", "csv=p=0",
                                                                 videoTS + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")});
    EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    std::vector<bool> intra;
    for (const QString& line : probed.output.split(u'\n'))
        if (const QString type = line.section(u',', 0, 0).trimmed(); !type.isEmpty())
            intra.push_back(type == QStringLiteral("I"));
    return intra;
}

// Which file an encoded stream is, and which writing of it: a build that encodes again changes it.
struct FileStamp {
    QString path;
    ino_t inode = 0;
    int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    FileStamp stamp{path};
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        stamp.inode = st.st_ino;
        stamp.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return stamp;
}

} // namespace

TEST_F(ChapterPlacementScenario, ChaptersOfAnEncodedMovieLandOnTheirFrames)
{
    const QString movie = makeMovie();
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir target;
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        ASSERT_TRUE(disc.setNTSC(0));
        endTurn();
        const PlacedMovie placed = placeMovieOnNewTrack(p, movie);
        const DVDOID video = placed.video, track = placed.track;
        ASSERT_NE(dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(video)), nullptr)
            << "the movie is not one the project's encoder encodes";
        DVDTrackInterface tracks(p);

        // What the marker key does at the play cursor: the row snaps the time, the track adds the
        // marker (and snaps again). Every snap direction keeps a time that is on a frame.
        const DVDOID primary = tracks.getTrackVideoStreamID(track, 0);
        for (const int direction : {0, 1, -1}) {
            uint64_t time = 3 * kSecond;
            DVDStreamInterface(p).getStreamMarkerAdjustedSCR(primary, &time, direction, false, true);
            EXPECT_EQ(time, 3 * kSecond) << "snap direction " << direction;
        }
        // Between two frames a marker goes to the nearer one.
        uint64_t between = 3 * kSecond + kPALFrame / 4;
        DVDStreamInterface(p).getStreamMarkerAdjustedSCR(primary, &between, 0, false, true);
        EXPECT_EQ(between, 3 * kSecond);

        DVDMarkerInterface markers(p);
        for (const uint64_t at : {3 * kSecond, 6 * kSecond}) {
            uint64_t time = at;
            DVDStreamInterface(p).getStreamMarkerAdjustedSCR(primary, &time, VEZIUserPreferences().getSnapDirection(),
                                                              false, true);
            const DVDOID marker = tracks.newTrackMarkerAt(track, time);
            ASSERT_TRUE(isValidOID(marker));
            markers.setMarkerChapter(marker, true);
            endTurn();
            EXPECT_EQ(markers.getMarkerPos(marker), at) << "the marker is where the author put it";
        }
        ASSERT_EQ(tracks.getNumTrackChapters(track), 3u);

        RunningEncoderServers servers;
        ASSERT_TRUE(servers.started());
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        ASSERT_TRUE(compiler);
        static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(f.project), target.path(), true, false,
                                 nullptr);
        const uint32_t status = checkedBuild(*compiler);
        compiler.reset();
        ASSERT_EQ(status, 0u) << buildLog().toStdString();

        // The build's encode did not move them either.
        const std::vector<DVDOID> chapters = tracks.getTrackChapterMarkerArray(track);
        ASSERT_EQ(chapters.size(), 3u);
        EXPECT_EQ(markers.getMarkerPos(chapters[1]), 3 * kSecond);
        EXPECT_EQ(markers.getMarkerPos(chapters[2]), 6 * kSecond);
    }

    const ToolRun listed = runMerged(QStringLiteral("lsdvd"), {"-c", target.path()});
    ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    const std::vector<double> lengths = chapterLengths(listed.output);
    ASSERT_EQ(lengths.size(), 3u) << listed.output.toStdString();
    const double expected[] = {3.0, 3.0, 2.0};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(lengths[i], expected[i], 0.04) << "chapter " << i + 1 << "\n" << listed.output.toStdString();
}

namespace {

// A 720 × 576 movie of 200 frames (unless a scenario needs a longer one) on a track of a PAL project, the encoder servers running, and the
// steps of the scenarios below: a background encode, markers set as the video row snaps them, a build,
// and the built disc read by lsdvd and ffprobe.
class EncodedMovieChapters : public ChapterPlacementScenario {
protected:
    // The movie's length; its frames are 25 a second.
    virtual int movieSeconds() const { return 8; }

    void SetUp() override
    {
        ChapterPlacementScenario::SetUp();
        if (IsSkipped())
            return;
        if (!hasTool("ffprobe"))
            GTEST_SKIP() << "ffprobe missing";
        movieFrames = uint64_t(movieSeconds()) * 25;
        const QString movie = makeMovie(QStringLiteral("720x576"), movieSeconds());
        ASSERT_FALSE(HasFatalFailure());
        disc = std::make_unique<DiscFixture>();
        ASSERT_TRUE(DVDDiskInterface(project()).setNTSC(0));
        endTurn();
        placed = placeMovieOnNewTrack(project(), movie);
        asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(project()).getDataObject(placed.video));
        ASSERT_NE(asset, nullptr);
        servers = std::make_unique<RunningEncoderServers>();
        ASSERT_TRUE(servers->started());
        mode = VEZIUserPreferences().getEncodingMode();
    }
    void TearDown() override
    {
        VEZIUserPreferences().setEncodingMode(mode);
        servers.reset();
        disc.reset();
        ChapterPlacementScenario::TearDown();
    }

    // The background encode asked for as the preference's switch asks for it, until it ended.
    void encodeInTheBackground()
    {
        VEZIUserPreferences().setEncodingMode(0);
        asset->startBackEncoding();
        ASSERT_TRUE(asset->getIsAssetEncodingInProgress());
        QElapsedTimer waited;
        waited.start();
        while (!(asset->getAssetIsEncoded() && asset->getEncodedAsset()) && waited.elapsed() < 240000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            endTurn();
        }
        VEZIUserPreferences().setEncodingMode(mode);
        ASSERT_TRUE(asset->getAssetIsEncoded()) << "the background encode did not end";
    }
    // A time as the marker key or a drag gives it: snapped as the video row snaps it.
    uint64_t snapped(uint64_t frame)
    {
        uint64_t time = frame * kPALFrame;
        DVDStreamInterface(project()).getStreamMarkerAdjustedSCR(DVDTrackInterface(project()).getTrackVideoStreamID(placed.track, 0),
                                                          &time, VEZIUserPreferences().getSnapDirection(), false, true);
        return time;
    }
    DVDOID addChapter(uint64_t frame)
    {
        const DVDOID marker = DVDTrackInterface(project()).newTrackMarkerAt(placed.track, snapped(frame));
        DVDMarkerInterface(project()).setMarkerChapter(marker, true);
        endTurn();
        return marker;
    }
    std::vector<DVDOID> chapters() { return DVDTrackInterface(project()).getTrackChapterMarkerArray(placed.track); }
    std::vector<uint64_t> chapterFrames()
    {
        std::vector<uint64_t> frames;
        for (const DVDOID chapter : chapters())
            frames.push_back(DVDMarkerInterface(project()).getMarkerPos(chapter) / kPALFrame);
        return frames;
    }
    // The build's answer (0: built); whileBuilding, when given, is called on the main thread every
    // 20 ms while the build runs, with its compiler, until it answers true.
    uint32_t buildStatus(const QString& folder, const std::function<bool(DVDCompilerInterface&)>& whileBuilding = {})
    {
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        if (!compiler)
            return ~0u;
        auto& dvd = *static_cast<DVDCompilerInterface*>(compiler.get());
        dvd.setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(disc->project), folder, true, false, nullptr);
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (whileBuilding(dvd))
                watch.stop();
        });
        if (whileBuilding)
            watch.start();
        return checkedBuild(*compiler);
    }
    bool build(const QString& folder) { return buildStatus(folder) == 0; }
    // Cancel pressed on the build's sheet while the build's own encode of the movie has written some of
    // its stream, and less than a fifth (the encoding mode set to `modeAtCancel` just before): the build's
    // answer.
    uint32_t buildCancelledDuringItsEncode(const QString& folder, int32_t modeAtCancel)
    {
        bool pressed = false;
        const uint32_t status = buildStatus(folder, [&](DVDCompilerInterface& compiler) {
            if (!buildEncodes() || asset->getPercentEncoded() >= 20 || !compiler.progressSheet())
                return false;
            for (QPushButton* button : compiler.progressSheet()->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Cancel") && button->isEnabled()) {
                    VEZIUserPreferences().setEncodingMode(modeAtCancel);
                    button->click();
                    pressed = true;
                    return true;
                }
            return false;
        });
        EXPECT_TRUE(pressed) << "no Cancel while the build encoded";
        return status;
    }
    // The asset whose encode the movie encoder runs; all ones when it runs none.
    static DVDOID runningEncode()
    {
        DVDOID running = kDVDInvalidChildOID;
        if (const auto manager = ServerManager::encoderManager())
            manager->getCurrTaskAssetID(&running, nullptr, nullptr);
        return running;
    }
    // The build's own encode of the movie runs and has written some of its stream.
    bool buildEncodes()
    {
        const QFileInfo stream(asset->getAssetEncodedPath());
        return asset->isForcedToEncode() && asset->getIsAssetEncodingInProgress() && stream.exists() && stream.size() > 0;
    }
    // Built with the movie encoded when the disc is built (encoding mode 1), the mode switched to each
    // of `modes` in turn, at once, while the build encodes the movie.
    void buildWhileTheModeSwitches(std::initializer_list<int32_t> modes)
    {
        VEZIUserPreferences().setEncodingMode(1);
        endTurn();
        QTemporaryDir out;
        bool switched = false;
        Watchdog watchdog("The build whose encode saw the encoding mode switched", 300);
        const uint32_t status = buildStatus(out.path(), [&](DVDCompilerInterface&) {
            if (!buildEncodes())
                return false;
            for (const int32_t mode : modes)
                VEZIUserPreferences().setEncodingMode(mode);
            switched = true;
            return true;
        });
        ASSERT_EQ(status, 0u) << buildLog().toStdString();
        EXPECT_TRUE(switched) << "the build did not encode the movie";
        EXPECT_TRUE(asset->getAssetIsEncoded());
        expectChapters(out.path(), {0});
    }
    // lsdvd's chapter lengths, and ffprobe's picture types at each chapter's first frame.
    void expectChapters(const QString& folder, const std::vector<uint64_t>& starts)
    {
        const ToolRun listed = runMerged(QStringLiteral("lsdvd"), {"-c", folder});
        ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
        const std::vector<double> lengths = chapterLengths(listed.output);
        ASSERT_EQ(lengths.size(), starts.size()) << listed.output.toStdString();
        const std::vector<bool> intra = intraFrames(folder);
        ASSERT_EQ(intra.size(), movieFrames);
        for (size_t i = 0; i < starts.size(); ++i) {
            const uint64_t end = i + 1 < starts.size() ? starts[i + 1] : movieFrames;
            // A chapter starts at a cell, a cell at a VOBU and a VOBU at a GOP: on its frame exactly,
            // which lsdvd prints in milliseconds (a frame is 40 ms).
            EXPECT_NEAR(lengths[i], double(end - starts[i]) / 25.0, 0.002)
                << "chapter " << i + 1 << "\n" << listed.output.toStdString();
            EXPECT_TRUE(intra[starts[i]]) << "frame " << starts[i] << " of chapter " << i + 1;
        }
    }

    DVDProject& project() { return *disc->project; }

    std::unique_ptr<DiscFixture> disc;
    PlacedMovie placed;
    DVDVimoVideoAsset* asset = nullptr;
    std::unique_ptr<RunningEncoderServers> servers;
    int32_t mode = 1;
    uint64_t movieFrames = 0;
};

// A Cancel reaches the encoder server while it codes: the movie is long enough that, pressed within its
// first fifth, the stop arrives well before the encode could end on a loaded machine.
class CancelledMovieEncode : public EncodedMovieChapters {
protected:
    int movieSeconds() const override { return 24; }
};

} // namespace

TEST_F(EncodedMovieChapters, ChaptersSetAfterTheEncodeAreEncodedAgainOnlyWhenTheirFramesAskForIt)
{
    // Encoded in the background right after the import, before any chapter: GOPs of 12 frames.
    ASSERT_NO_FATAL_FAILURE(encodeInTheBackground());
    const FileStamp background = stampOf(asset->getAssetEncodedPath());

    // Chapters at frames 80 and 125, the second then moved to 150: no GOP of that stream starts at
    // any of them, and each stays on its frame.
    for (const uint64_t frame : {80, 125})
        ASSERT_TRUE(isValidOID(addChapter(frame)));
    DVDMarkerInterface(project()).setMarkerPos(chapters().at(2), snapped(150));
    endTurn();
    ASSERT_EQ(chapterFrames(), (std::vector<uint64_t>{0, 80, 150}));

    QTemporaryDir second;
    ASSERT_TRUE(build(second.path())) << buildLog().toStdString();
    const FileStamp reencoded = stampOf(asset->getAssetEncodedPath());
    EXPECT_NE(reencoded, background) << "the stream of the background encode was used as it was";
    EXPECT_FALSE(QFileInfo::exists(background.path) && background.path != reencoded.path) << "the stale stream stayed";
    EXPECT_EQ(chapterFrames(), (std::vector<uint64_t>{0, 80, 150})) << "the build moved a chapter";
    expectChapters(second.path(), {0, 80, 150});
    ASSERT_FALSE(HasFatalFailure());

    // A chapter moved onto a GOP the stream already starts (the first I picture after frame 100)
    // and one removed: the next build takes the stream as it is.
    const std::vector<bool> intra = intraFrames(second.path());
    uint64_t gop = 101;
    while (gop < 150 && !intra[gop])
        ++gop;
    ASSERT_LT(gop, 150u);
    const std::vector<DVDOID> set = chapters();
    DVDMarkerInterface(project()).setMarkerPos(set.at(2), snapped(gop));
    endTurn();
    ASSERT_TRUE(DVDTrackInterface(project()).deleteTrackMarker(placed.track, set.at(1)));
    endTurn();
    ASSERT_EQ(chapterFrames(), (std::vector<uint64_t>{0, gop}));
    QTemporaryDir third;
    ASSERT_TRUE(build(third.path())) << buildLog().toStdString();
    EXPECT_EQ(stampOf(asset->getAssetEncodedPath()), reencoded) << "encoded again for nothing";
    expectChapters(third.path(), {0, gop});
}

// Encoding in the background switched off while the movie's encode runs (Preferences > Encoding, "when
// the disc is built"), its partial stream on disk, and the disc built at once in a project that was
// never saved, whose parser has not run yet: the build has the movie encoded and its stream read, and
// finishes, rather than waiting for a parse nothing runs.
TEST_F(EncodedMovieChapters, ABuildRightAfterTheBackgroundEncodeWasSwitchedOffEncodesTheMovie)
{
    VEZIUserPreferences().setEncodingMode(0);
    asset->startBackEncoding();
    ASSERT_TRUE(asset->getIsAssetEncodingInProgress());
    const auto begun = [&] {
        const QFileInfo stream(asset->getAssetEncodedPath());
        return asset->getAssetIsEncoded() || (stream.exists() && stream.size() > 0);
    };
    ASSERT_TRUE(turnUntil(begun)) << "the background encode wrote nothing";
    VEZIUserPreferences().setEncodingMode(1);
    endTurn();
    ASSERT_FALSE(asset->getIsAssetEncodingInProgress() && !asset->getAssetIsEncoded())
        << "the switch left the encode running";

    QTemporaryDir out;
    Watchdog watchdog("The build after the background encode was switched off", 300);
    ASSERT_TRUE(build(out.path())) << buildLog().toStdString();
    EXPECT_TRUE(asset->getAssetIsEncoded());
    expectChapters(out.path(), {0});
}

// The background encoding switched on while the build encodes the movie: the build's encode goes on
// and the build finishes.
TEST_F(EncodedMovieChapters, ABuildWhoseEncodeSeesTheBackgroundEncodingSwitchedOnFinishes)
{
    buildWhileTheModeSwitches({0});
}

// Switched on and off again while the build encodes the movie, which stops the encode: the build asks
// for it again and finishes.
TEST_F(EncodedMovieChapters, ABuildWhoseEncodeSeesTheBackgroundEncodingSwitchedOffFinishes)
{
    buildWhileTheModeSwitches({0, 1});
}

// Cancel pressed while the build waits for the movie's encode stops the build and says so, and stops
// the encode the build started (the movies are encoded only when a disc is built): the encoder is left
// with nothing to do and the movie not encoded. The next build continues the encode and finishes.
TEST_F(CancelledMovieEncode, CancelDuringTheBuildsEncodeStopsItAndTheNextBuildFinishes)
{
    constexpr uint32_t kCancelled = 0x41030008;
    VEZIUserPreferences().setEncodingMode(1);
    endTurn();
    QTemporaryDir cancelled, out;
    Watchdog watchdog("The builds around a Cancel during the encode", 400);
    const uint32_t status = buildCancelledDuringItsEncode(cancelled.path(), 1);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(status, kCancelled) << buildLog().toStdString();
    EXPECT_FALSE(asset->getIsAssetEncodingInProgress()) << "the movie's encode goes on after the Cancel";
    // The server answers the stopped request; the encoder then runs nothing, the stream half made.
    ASSERT_TRUE(turnUntil([&] { return runningEncode() == kDVDInvalidChildOID; })) << "the encoder still runs";
    EXPECT_FALSE(asset->getAssetIsEncoded()) << "the encode ran to its end after the Cancel";

    ASSERT_TRUE(build(out.path())) << buildLog().toStdString();
    EXPECT_TRUE(asset->getAssetIsEncoded());
    expectChapters(out.path(), {0});
}

// With background encoding chosen (switched on during the build's encode, which is quick), a Cancel of
// the build leaves the movie's encode running, as the preference asks, and it ends with the movie
// encoded.
TEST_F(CancelledMovieEncode, CancelDuringTheBuildsEncodeLeavesTheBackgroundEncodingRunning)
{
    constexpr uint32_t kCancelled = 0x41030008;
    VEZIUserPreferences().setEncodingMode(1);
    endTurn();
    QTemporaryDir cancelled;
    Watchdog watchdog("The background encode after a Cancel during the build's encode", 400);
    const uint32_t status = buildCancelledDuringItsEncode(cancelled.path(), 0);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(status, kCancelled) << buildLog().toStdString();
    EXPECT_FALSE(asset->isForcedToEncode());
    EXPECT_TRUE(asset->getIsAssetEncodingInProgress() || asset->getAssetIsEncoded()) << "the Cancel stopped the encode";
    ASSERT_TRUE(turnUntil([&] { return asset->getAssetIsEncoded() && asset->getEncodedAsset(); }, 300))
        << "the background encode did not end";
}
