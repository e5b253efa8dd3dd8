#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using EncodingFixtures::ffmpeg;
using EncodingFixtures::haveTools;
using EncodingFixtures::lavfi;
using EncodingFixtures::probe;
using EncodingFixtures::run;

TEST(TransitionExportTool, ExportsATwoSecondDissolveAndItsMiddleFrame)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString start = folder.filePath("start.png");
    const QString end = folder.filePath("end.png");
    ASSERT_TRUE(ffmpeg(lavfi("color=c=red:s=720x480") + QStringList {"-frames:v", "1", start}));
    ASSERT_TRUE(ffmpeg(lavfi("color=c=blue:s=720x480") + QStringList {"-frames:v", "1", end}));
    const QString stream = folder.filePath("dissolve.m2v");
    const QString middle = folder.filePath("middle.png");
    QByteArray output;
    ASSERT_TRUE(run(QStringLiteral(TRANSITION_EXPORT_TOOL), {start, end, stream, middle}, &output))
        << output.toStdString();
    EXPECT_TRUE(output.contains("60 frames of 900900"));

    const QJsonObject video = probe(stream).value("streams").toArray().at(0).toObject();
    EXPECT_EQ(video.value("nb_read_packets").toString().toInt(), 60);
    EXPECT_EQ(video.value("width").toInt(), 720);
    EXPECT_EQ(video.value("height").toInt(), 480);
    EXPECT_EQ(video.value("field_order").toString(), "tt");
    EXPECT_TRUE(ffmpeg({"-i", stream, "-f", "null", "-"}));

    const QImage picture(middle);
    ASSERT_EQ(picture.size(), QSize(720, 480));
    const QColor centre = picture.pixelColor(360, 240);
    EXPECT_NEAR(centre.red(), 128, 4);
    EXPECT_NEAR(centre.green(), 0, 4);
    EXPECT_NEAR(centre.blue(), 128, 4);
}

} // namespace
