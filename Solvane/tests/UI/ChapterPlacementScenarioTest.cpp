// Chapters land where the author puts them on a movie the build encodes: a portrait 1080 × 1920 H.264
// .mp4 of 8 s at 25 fps made by ffmpeg goes on a track of a PAL project, chapters are asked for at
// 3.00 s and 6.00 s through the snap and the track call that the timeline's marker key ends in, and
// the disc is built with the encoder servers running. The model keeps both times, and lsdvd
// (libdvdread) reads chapters of 3.00, 3.00 and 2.00 s from the IFO, each within a frame.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncoderServersSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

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

    QString makeMovie()
    {
        const QString path = media.filePath(QStringLiteral("portrait.mp4"));
        const ToolRun made = runMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=25:duration=8", "-f", "lavfi",
             "-i", "sine=frequency=440:sample_rate=48000:duration=8", "-c:v", "libx264", "-preset", "ultrafast",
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
        const uint32_t status = compiler->doBuild();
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
