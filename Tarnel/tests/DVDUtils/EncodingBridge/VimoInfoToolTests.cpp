// The vimo-info tool on an ffmpeg-made chaptered movie with sound: its record, its markers, and an
// AIFF that ffprobe reads as big-endian 16-bit stereo at 48 kHz.
#include "EncodingFixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace EncodingFixtures;

TEST(VimoInfoTool, PrintsRecordMarkersAndExportsSound)
{
    ASSERT_TRUE(haveTools());
    QTemporaryDir dir;
    const QString meta = dir.filePath("chapters.txt");
    {
        QFile file(meta);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Intro\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Finale\n");
    }
    const QString movie = dir.filePath("movie.mov");
    ASSERT_TRUE(ffmpeg(lavfi(QStringLiteral("testsrc=s=80x60:r=25:d=2")) + lavfi(QStringLiteral("sine=r=44100:d=2")) +
                       QStringList{"-i", meta, "-map", "0:v", "-map", "1:a", "-map_chapters", "2", "-c:v", "libx264",
                                   "-c:a", "aac", movie}));
    const QString aiff = dir.filePath("movie.aif");
    QByteArray output;
    ASSERT_TRUE(run(QStringLiteral(VIMO_INFO_TOOL), {"--aiff", aiff, movie}, &output));
    const QString text = QString::fromUtf8(output);
    EXPECT_TRUE(text.contains("width 80\nheight 60\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("frameRate 25.000000000\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("duration 54000000\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("kind 14\ncodec avc1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("markers 2\nmarker 0 0 Intro\nmarker 1 27000000 Finale\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("status 0")) << text.toStdString();

    const QJsonObject probed = probe(aiff);
    const QJsonObject audio = probed.value("streams").toArray().first().toObject();
    EXPECT_EQ(probed.value("format").toObject().value("format_name").toString(), "aiff");
    EXPECT_EQ(audio.value("codec_name").toString(), "pcm_s16be");
    EXPECT_EQ(audio.value("sample_rate").toString(), "48000");
    EXPECT_EQ(audio.value("channels").toInt(), 2);
    EXPECT_EQ(audio.value("duration_ts").toVariant().toLongLong(), 96000);

    // A file that is not a movie: a clear failure, no output.
    QByteArray ignored;
    EXPECT_FALSE(run(QStringLiteral(VIMO_INFO_TOOL), {meta}, &ignored));

    // The sound is never written over the movie it comes from.
    QFile original(movie);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    EXPECT_FALSE(run(QStringLiteral(VIMO_INFO_TOOL), {"--aiff", movie, movie}, &output));
    EXPECT_TRUE(output.contains("status -54")) << output.toStdString();
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
}

namespace {
uint32_t be32At(const QByteArray& b, qsizetype at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}

// Points every chunk offset of the movie's video track past the end of the file; false when the
// track's chunk table is not found.
bool moveVideoChunksPastTheEnd(QByteArray& movie)
{
    for (qsizetype trak = movie.indexOf("trak"); trak >= 4; trak = movie.indexOf("trak", trak + 4)) {
        const qsizetype end = trak - 4 + qsizetype(be32At(movie, trak - 4));
        const QByteArray box = movie.mid(trak, end - trak);
        if (!box.contains("vide"))
            continue;
        const qsizetype stco = movie.indexOf("stco", trak);
        if (stco < 0 || stco >= end)
            return false;
        const uint32_t count = be32At(movie, stco + 8);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t past = uint32_t(movie.size()) + 4096 * (i + 1);
            for (int k = 0; k < 4; ++k)
                movie[stco + 12 + 4 * i + k] = char(past >> (24 - 8 * k));
        }
        return count > 0;
    }
    return false;
}
} // namespace

// A movie whose video samples all lie past the end of the file is unusable (-2048); it used to be
// read as a movie with sound only.
TEST(VimoInfoTool, VideoChunksPastTheEndMakeTheMovieUnusable)
{
    ASSERT_TRUE(haveTools());
    QTemporaryDir dir;
    const QString movie = dir.filePath("movie.mov");
    ASSERT_TRUE(ffmpeg(lavfi(QStringLiteral("testsrc=s=80x60:r=25:d=1")) + lavfi(QStringLiteral("sine=r=48000:d=1")) +
                       QStringList{"-map", "0:v", "-map", "1:a", "-c:v", "mpeg4", "-c:a", "pcm_s16le", movie}));
    QByteArray output;
    ASSERT_TRUE(run(QStringLiteral(VIMO_INFO_TOOL), {movie}, &output)) << "the whole movie reads";
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    ASSERT_TRUE(moveVideoChunksPastTheEnd(bytes));
    const QString damaged = dir.filePath("damaged.mov");
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    QProcess tool;
    tool.start(QStringLiteral(VIMO_INFO_TOOL), {damaged});
    ASSERT_TRUE(tool.waitForFinished(120000));
    const QString said = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_NE(tool.exitCode(), 0);
    EXPECT_TRUE(said.contains(QStringLiteral("status -2048"))) << said.toStdString();
    EXPECT_FALSE(QString::fromUtf8(tool.readAllStandardOutput()).contains(QStringLiteral("kind"))) << "no record";
}
