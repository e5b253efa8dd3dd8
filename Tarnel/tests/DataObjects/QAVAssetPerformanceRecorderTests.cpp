#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "Runtime/Log.h"
#include "support/RecordingInstrument.h"

#include <gtest/gtest.h>

class TestMovieAsset : public QAVPerformanceMeasuredAsset {
public:
    QString path;
    explicit TestMovieAsset(QString p) : path(std::move(p)) {}
    QString getAssetFileName() const override { return path; }
};

TEST(AssetRecorder, ExtremesKeepTheirFileNames)
{
    QAVAssetPerformanceRecorder rec;
    QAVAssetPerformanceRegistration* parse = rec.registerPerformanceInfo(QStringLiteral("Parse"));
    ASSERT_NE(parse, nullptr);
    rec.recordTime(parse, QStringLiteral("DVDMpegAsset"), QStringLiteral("a.m2v"), 2.0);
    rec.recordTime(parse, QStringLiteral("DVDMpegAsset"), QStringLiteral("b.m2v"), 2.0); // equal: keeps a.m2v
    rec.recordTime(parse, QStringLiteral("DVDMpegAsset"), QStringLiteral("c.m2v"), 0.5);
    rec.recordTime(parse, QStringLiteral("DVDMpegAsset"), QStringLiteral("d.m2v"), 0.5);
    const QAVAssetPerformanceInfo info = rec.info(QStringLiteral("Parse"), QStringLiteral("DVDMpegAsset"));
    EXPECT_EQ(info.m_numberOfMeasurements, 4u);
    EXPECT_EQ(info.m_totalTime, 5.0);
    EXPECT_EQ(info.m_maxTime, 2.0);
    EXPECT_EQ(info.m_maxFileName, QStringLiteral("a.m2v"));
    EXPECT_EQ(info.m_minTime, 0.5);
    EXPECT_EQ(info.m_minFileName, QStringLiteral("c.m2v"));

    // Through an asset: its class name and the last component of its path.
    const TestMovieAsset movie(QStringLiteral("/media/clips/intro.mov"));
    rec.recordTime(parse, movie, 1.0);
    const QAVAssetPerformanceInfo movieInfo = rec.info(QStringLiteral("Parse"), QStringLiteral("TestMovieAsset"));
    EXPECT_EQ(movieInfo.m_numberOfMeasurements, 1u);
    EXPECT_EQ(movieInfo.m_maxFileName, QStringLiteral("intro.mov"));

    RecordingInstrument out;
    rec.logResults(&out);
    ASSERT_EQ(out.measurements.size(), 10);
    const QStringList keys = {"Parse DVDMpegAsset Total Time", "Parse DVDMpegAsset Count", "Parse DVDMpegAsset Max Time",
                              "Parse DVDMpegAsset Min Time", "Parse DVDMpegAsset Avg Time"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out.measurements[i].key, keys[i]);
    EXPECT_EQ(out.measurements[1].type, QStringLiteral("uint64"));
    EXPECT_EQ(out.measurements[2].comment, QStringLiteral("a.m2v"));
    EXPECT_EQ(out.measurements[3].comment, QStringLiteral("c.m2v"));
    EXPECT_EQ(out.measurements[4].number, 1.25);
    EXPECT_TRUE(out.measurements[4].comment.isNull());
}

TEST(AssetRecorder, ProgrammingErrorsAreReportedAndHarmless)
{
    QAVAssetPerformanceRecorder rec;
    QStringList log;
    Platform::setLogSink([&](const QString& text) { log << text; });
    QAVAssetPerformanceRegistration* encode = rec.registerPerformanceInfo(QStringLiteral("Encode"));
    EXPECT_EQ(rec.registerPerformanceInfo(QStringLiteral("Encode")), encode); // twice: reported, same one
    rec.recordTime(nullptr, QStringLiteral("X"), QStringLiteral("x"), 1.0);
    QAVAssetPerformanceRegistration stranger;
    rec.recordTime(&stranger, QStringLiteral("X"), QStringLiteral("x"), 1.0);
    Platform::setLogSink({});
    EXPECT_EQ(log.join(QString()).count(QStringLiteral("TSAssert:")), 3);
    EXPECT_TRUE(stranger.empty());
    RecordingInstrument out;
    rec.logResults(&out);
    EXPECT_TRUE(out.measurements.isEmpty());
}
