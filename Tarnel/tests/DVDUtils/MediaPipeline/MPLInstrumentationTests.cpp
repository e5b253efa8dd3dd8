#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"
#include "Runtime/Format.h"
#include "support/RecordingInstrument.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {
struct Described : Platform::Describable {
    QString text;
    explicit Described(QString t) : text(std::move(t)) {}
    QString description() const override { return text; }
};

struct MPLFixture : ::testing::Test {
    void SetUp() override { mplInstrumentation_clear(); }
    void TearDown() override { mplInstrumentation_clear(); }
};
} // namespace

TEST_F(MPLFixture, TimingDataLogsFiveFiguresWithTheKeysComment)
{
    mplInstrumentation_recordTime(QStringLiteral("Decode:ms"), 0.5);
    mplInstrumentation_recordTime(QStringLiteral("Decode:ms"), 0.2);
    RecordingInstrument out;
    mplInstrumentation_logResults(&out);
    ASSERT_EQ(out.measurements.size(), 5);
    const char* keys[] = {"Decode Count", "Decode Total Time (seconds)", "Decode Max Time (seconds)",
                          "Decode Min Time (seconds)", "Decode Avg Time (seconds)"};
    const double values[] = {2, 0.7, 0.5, 0.2, 0.35};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out.measurements[i].key, QString::fromLatin1(keys[i]));
        EXPECT_NEAR(out.measurements[i].number, values[i], 1e-12) << keys[i];
        EXPECT_EQ(out.measurements[i].comment, QStringLiteral("ms"));
    }
    EXPECT_EQ(out.measurements[0].type, QStringLiteral("uint64"));
}

TEST_F(MPLFixture, CountersTimeSumsAndKeyKinds)
{
    mplInstrumentation_incrementCount(QStringLiteral("Frames Dropped:frames"));
    mplInstrumentation_incrementCount(QStringLiteral("Frames Dropped:frames"));
    mplInstrumentation_setCount(QStringLiteral("Pool:buffers:extra"), 7);
    mplInstrumentation_incrementTime(QStringLiteral("Seek"), 1.5);
    mplInstrumentation_incrementTime(QStringLiteral("Seek"), 0.5);
    // A key keeps the kind of its first use.
    mplInstrumentation_recordTime(QStringLiteral("Frames Dropped:frames"), 3.0);
    RecordingInstrument out;
    mplInstrumentation_logResults(&out);
    ASSERT_EQ(out.measurements.size(), 3);
    const RecordedMeasurement* dropped = out.find(QStringLiteral("Frames Dropped Count"));
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->number, 3); // the time record added to the shared count
    EXPECT_EQ(dropped->comment, QStringLiteral("frames"));
    const RecordedMeasurement* pool = out.find(QStringLiteral("Pool Count"));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->number, 7);
    EXPECT_EQ(pool->comment, QStringLiteral("buffers"));
    const RecordedMeasurement* seek = out.find(QStringLiteral("Seek Total Time (seconds)"));
    ASSERT_NE(seek, nullptr);
    EXPECT_EQ(seek->number, 2.0);
    EXPECT_TRUE(seek->comment.isNull());

    QString name = QStringLiteral("x"), comment = QStringLiteral("y");
    MPLInstrumentationData::parseKey(QStringLiteral("OnlyName"), &name, &comment);
    EXPECT_EQ(name, QStringLiteral("OnlyName"));
    EXPECT_EQ(comment, QStringLiteral("y"));
}

TEST_F(MPLFixture, GraphCountsByClassName)
{
    mplInstrumentation_incrementIdCount(nullptr);
    const Described track(QStringLiteral("<QAVTrackSource:0x1234abcd>"));
    mplInstrumentation_incrementIdCount(&track);
    mplInstrumentation_incrementIdCount(&track);
    const Described odd(QStringLiteral("<:0x0>"));
    mplInstrumentation_incrementIdCount(&odd);
    RecordingInstrument out;
    mplInstrumentation_logResults(&out);
    ASSERT_NE(out.find(QStringLiteral("ThumbnailDecoder Graph Count")), nullptr);
    EXPECT_EQ(out.find(QStringLiteral("ThumbnailDecoder Graph Count"))->number, 1);
    ASSERT_NE(out.find(QStringLiteral("QAVTrackSource Graph Count")), nullptr);
    EXPECT_EQ(out.find(QStringLiteral("QAVTrackSource Graph Count"))->number, 2);
    EXPECT_NE(out.find(QStringLiteral("Unknown Graph Count")), nullptr);
}

TEST_F(MPLFixture, FeedsFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                mplInstrumentation_recordTime(QStringLiteral("Render"), 0.001);
                mplInstrumentation_incrementCount(QStringLiteral("Samples"));
            }
        });
    for (auto& t : threads)
        t.join();
    RecordingInstrument out;
    mplInstrumentation_logResults(&out);
    EXPECT_EQ(out.find(QStringLiteral("Render Count"))->number, 2000);
    EXPECT_EQ(out.find(QStringLiteral("Samples Count"))->number, 2000);
}
