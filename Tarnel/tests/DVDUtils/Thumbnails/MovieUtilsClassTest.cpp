// The movie utilities on movies made by ffmpeg: what each holds (sound, video, DV, colour depth),
// copies, and the sound extracted as AIFF and read back by ffprobe, with the failures kept apart.
#include "../../M2V/M2VTestSupport.h"
#include "DVDUtils/Thumbnails/MovieUtilsClass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct Movie {
    explicit Movie(const std::string& path) { QAVVimoNewMovieFromFile(QString::fromStdString(path), &movie); }
    ~Movie()
    {
        if (movie)
            QAVVimoDisposeMovie(movie);
    }
    QAVVimoMovie movie = nullptr;
};

std::string make(const M2VTest::TempDir& dir, const std::string& name, const std::string& arguments)
{
    const std::string path = (dir.path / name).string();
    EXPECT_EQ(M2VTest::run("ffmpeg -v error -y " + arguments + " '" + path + "'"), 0) << name;
    return path;
}

} // namespace

TEST(MovieUtilsClass, ScansAnswerWhatTheMovieHolds)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    QAVVimoEnterMovies();
    M2VTest::TempDir dir;
    const std::string sound = make(dir, "sound.mov", "-f lavfi -i sine=frequency=440:duration=1 -c:a pcm_s16be");
    const std::string video =
        make(dir, "video.mov", "-f lavfi -i testsrc=size=320x240:rate=25 -frames:v 10 -c:v mpeg4 -pix_fmt yuv420p");
    const std::string dv = make(dir, "dv.dv", "-f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi -i "
                                              "sine=duration=1 -t 0.5 -target ntsc-dv");
    const std::string argb =
        make(dir, "argb.mov", "-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 3 -c:v qtrle -pix_fmt argb");

    struct Case {
        const std::string* path;
        bool sound, video, dv;
        int depth;
    } cases[] = {
        {&sound, true, false, false, 32},
        {&video, false, true, false, 24},
        {&dv, true, true, true, 24},
        {&argb, false, true, false, 32},
    };
    for (const Case& c : cases) {
        Movie m(*c.path);
        ASSERT_TRUE(m.movie) << *c.path;
        uint64_t soundLength = 0, videoLength = 0;
        EXPECT_EQ(MovieUtilsClass::muMovieHasSound(m.movie, &soundLength), c.sound) << *c.path;
        EXPECT_EQ(MovieUtilsClass::muMovieHasVideo(m.movie, &videoLength), c.video) << *c.path;
        EXPECT_EQ(soundLength > 0, c.sound) << *c.path;
        EXPECT_EQ(videoLength > 0, c.video) << *c.path;
        EXPECT_EQ(MovieUtilsClass::muMovieIsDV(m.movie), c.dv) << *c.path;
        EXPECT_EQ(int(MovieUtilsClass::muMovieColorDepth(m.movie)), c.depth) << *c.path;
        EXPECT_EQ(MovieUtilsClass::muIsMovieRendered(m.movie), c.video) << *c.path;
    }

    // No movie: nothing in it, depth 32.
    uint64_t length = 99;
    EXPECT_FALSE(MovieUtilsClass::muMovieHasSound(nullptr, &length));
    EXPECT_FALSE(MovieUtilsClass::muMovieHasVideo(nullptr, &length));
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(MovieUtilsClass::muMovieColorDepth(nullptr), 32);
    EXPECT_FALSE(MovieUtilsClass::muMovieIsDV(nullptr));
    EXPECT_FALSE(MovieUtilsClass::muIsMovieRendered(nullptr));

    // A copy of the whole movie is a movie of its own.
    Movie whole(video);
    QAVVimoMovie copy = MovieUtilsClass::muMakeMovieCopy(whole.movie, int32_t(QAVVimoGetMovieDuration(whole.movie)));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(MovieUtilsClass::muMovieHasVideo(copy, &length));
    QAVVimoDisposeMovie(copy);
}

TEST(MovieUtilsClass, SoundIsExtractedAsAIFFBesideTheMovie)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    QAVVimoEnterMovies();
    M2VTest::TempDir dir;
    const std::string movie = make(dir, "clip.mov", "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i "
                                                    "sine=frequency=440:sample_rate=44100 -t 1 -c:v mpeg4 -c:a aac -ac 1");
    const std::string silent =
        make(dir, "silent.mov", "-f lavfi -i testsrc=size=160x120:rate=25 -frames:v 5 -c:v mpeg4");
    Movie m(movie);
    ASSERT_TRUE(m.movie);
    const QString movieSpec = QString::fromStdString(movie);
    // The output takes the movie's folder and keeps its own name.
    const QString output = QDir(QString::fromStdString(dir.path.string())).filePath("sound.aif");
    EXPECT_EQ(MovieUtilsClass::aiffOutputPath("/elsewhere/sound.aif", movieSpec), output);

    // An old output is replaced.
    {
        QFile old(output);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_EQ(MovieUtilsClass::extractAIFFFromVimoMovie("/elsewhere/sound.aif", movieSpec, m.movie), 0);
    const std::string probe = M2VTest::runCapture(
        "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of "
        "default=noprint_wrappers=1 '" + output.toStdString() + "'");
    EXPECT_NE(probe.find("codec_name=pcm_s16be"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=48000"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
    const std::string duration = M2VTest::runCapture("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                                                     output.toStdString() + "'");
    EXPECT_NEAR(std::stod(duration), 1.0, 0.1);

    // Nothing happens without a movie description or without sound.
    const QString silentOut = QDir(QString::fromStdString(dir.path.string())).filePath("silent.aif");
    Movie quiet(silent);
    EXPECT_EQ(MovieUtilsClass::extractAIFFFromVimoMovie("silent.aif", QString::fromStdString(silent), quiet.movie), 0);
    EXPECT_FALSE(QFileInfo::exists(silentOut));
    EXPECT_EQ(MovieUtilsClass::extractAIFFFromVimoMovie("x.aif", QString(), m.movie), 0);

    // An old output that cannot be removed is a failure of its own, not a success.
    const QString blocked = QDir(QString::fromStdString(dir.path.string())).filePath("blocked.aif");
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    EXPECT_EQ(MovieUtilsClass::extractAIFFFromVimoMovie("blocked.aif", movieSpec, m.movie),
              MovieUtilsClass::kCannotRemoveOldOutput);
    // The statuses stay apart (an 8-bit result would make them equal).
    EXPECT_NE(MovieUtilsClass::kNoSoundDescriptionMemory, MovieUtilsClass::kMovieRefusedByExporter);
}
