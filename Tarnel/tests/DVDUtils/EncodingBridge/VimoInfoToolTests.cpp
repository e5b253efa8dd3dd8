// The vimo-info tool on an ffmpeg-made chaptered movie with sound: its record, its markers, and an
// AIFF that ffprobe reads as big-endian 16-bit stereo at 48 kHz.
#include "EncodingFixtures.h"

#include <QFile>
#include <QJsonArray>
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
}
