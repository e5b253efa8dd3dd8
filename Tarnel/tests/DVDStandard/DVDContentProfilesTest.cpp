// Resolution, menu, track and codec specifications; the frame timing checked against ffprobe.
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "CoreUtils/ToolSupport/DVDTimecode.h"

#include "../DataObjects/ModelTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

TEST(DVDResolutionSpec, FrameTimingOfEveryRate)
{
    struct Case {
        double rate;
        uint64_t timePerFrame, minVOBU;
        int32_t timeCodeFormat;
        bool ntsc, progressive, dropFrame;
    } cases[] = {
        {kFrameRate_23976p, 1126125, 33783750, 5, true, true, false},
        {kFrameRate_24p, 1125000, 33750000, 5, true, true, false},
        {kFrameRate_25i, 1080000, 12960000, 4, false, false, false},
        {kFrameRate_2997i, 900900, 13513500, 0, true, false, true},
        {kFrameRate_30i, 900000, 13500000, 2, true, false, false},
        {kFrameRate_50p, 540000, 13500000, 10, false, true, false},
        {kFrameRate_5994p, 450450, 13513500, 6, true, true, false},
        {kFrameRate_60p, 450000, 13500000, 8, true, true, false},
    };
    for (const Case& c : cases) {
        const DVDResolutionSpecPtr spec = DVDResolutionSpec::initWithWidth(720, 480, c.rate);
        ASSERT_TRUE(spec) << c.rate;
        EXPECT_EQ(spec->dvdTimePerFrame(), c.timePerFrame) << c.rate;
        EXPECT_EQ(spec->dvdMinVOBUTime(), c.minVOBU) << c.rate;
        EXPECT_EQ(spec->timeCodeFormat(), c.timeCodeFormat) << c.rate;
        EXPECT_EQ(spec->isNTSC(), c.ntsc) << c.rate;
        EXPECT_EQ(spec->isProgressive(), c.progressive) << c.rate;
        EXPECT_EQ(spec->allowsDropFrame(), c.dropFrame) << c.rate;
    }
}

// The timecode format a resolution names counts frames of the same length as the resolution
// (24000/1001 shares the 24-label format, so its frames are longer than the format's).
TEST(DVDResolutionSpec, TimecodeFormatFramesMatch)
{
    for (double rate : {kFrameRate_24p, kFrameRate_25i, kFrameRate_2997i, kFrameRate_30i, kFrameRate_50p,
                        kFrameRate_5994p, kFrameRate_60p}) {
        const auto spec = DVDResolutionSpec::initWithWidth(720, 480, rate);
        const auto oneFrame = DVDTimecode::initNumFrames(spec->timeCodeFormat(), 1);
        EXPECT_EQ(oneFrame->getSCR(), spec->dvdTimePerFrame()) << rate;
        EXPECT_EQ(DVDTimecode::formatFromFrameRate(rate), spec->timeCodeFormat()) << rate;
    }
}

TEST(DVDResolutionSpec, OnlyTheExactRatesMakeASpecification)
{
    AssertionCapture log;
    for (double rate : {29.97, 59.94, 23.976, 0.0, 25.000001})
        EXPECT_EQ(DVDResolutionSpec::initWithWidth(720, 480, rate), nullptr) << rate;
    EXPECT_EQ(log.count(), 5);
}

TEST(DVDResolutionSpec, HighDefinitionAndEquality)
{
    struct Case {
        uint32_t width, height;
        double rate;
        bool ntsc, progressive, hd;
    } cases[] = {
        {1280, 720, kFrameRate_24p, true, true, true},
        {720, 576, kFrameRate_50p, false, true, true},
        {720, 480, kFrameRate_2997i, true, false, false},
        {1440, 1080, kFrameRate_25i, false, false, true},
        {720, 480, kFrameRate_60p, true, true, true},
    };
    for (const Case& c : cases) {
        const auto spec = DVDResolutionSpec::initWithWidth(c.width, c.height, c.rate);
        EXPECT_EQ(spec->isNTSC(), c.ntsc);
        EXPECT_EQ(spec->isProgressive(), c.progressive);
        EXPECT_EQ(spec->isHD(), c.hd) << c.width << "x" << c.height;
    }
    const auto a = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);
    EXPECT_TRUE(a->equals(DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i).get()));
    EXPECT_FALSE(a->equals(DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_30i).get()));
    EXPECT_FALSE(a->equals(nullptr));
    EXPECT_EQ(a->description(), "Resolution Spec - Width:720, Height:480, Frame Rate:29.970030 \n");
}

TEST(DVDMenuSpec, EqualityIgnoresBudgetAndAudio)
{
    auto codec = std::make_shared<MPEG2SDCodecSpec>();
    DVDMenuSpec a(720, 480, 0, kFrameRate_2997i, 36, std::make_shared<DVDAudioSpec>(), codec);
    DVDMenuSpec b(720, 480, 0, kFrameRate_2997i, 12, nullptr, nullptr);
    DVDMenuSpec wide(720, 480, 1, kFrameRate_2997i, 36, nullptr, codec);
    DVDTrackSpec track(720, 480, 0, kFrameRate_2997i, 0, {}, codec);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_TRUE(a.equals(&track)); // any track spec with the four values
    EXPECT_FALSE(a.equals(&wide));
    EXPECT_FLOAT_EQ(a.squarePixelScale(), 1.5f);
    EXPECT_NEAR(a.frameDuration(), 1001.0 / 30000.0, 1e-15);

    AssertionCapture log;
    DVDMenuSpec none(720, 480, 0, 29.97, 36, nullptr, nullptr);
    EXPECT_EQ(none.resolutionSpec(), nullptr);
    EXPECT_EQ(none.squarePixelScale(), 1.0f);
    EXPECT_EQ(none.frameRate(), 0.0);

    // Replacing the audio or codec keeps the new and lets the old go.
    std::weak_ptr<DVDVideoCodecSpec> old = codec;
    codec.reset();
    a.setVideoCodecSpec(std::make_shared<MPEG2HDCodecSpec>());
    wide.setVideoCodecSpec(nullptr);
    track = DVDTrackSpec(720, 480, 0, kFrameRate_2997i, 0, {}, nullptr);
    EXPECT_TRUE(old.expired());
}

TEST(DVDVideoCodecSpec, BitRateRules)
{
    struct Case {
        std::shared_ptr<DVDVideoCodecSpec> codec;
        const char* key;
        uint32_t min, max, minForMax, encoderMax, appMax, defaultRate, defaultMax;
        int32_t aspect; // 2: each movie's own shape
    } cases[] = {
        {std::make_shared<DVDVideoCodecSpec>(), "UndefinedVideoCodec", 0, 0, 0, 0, 0, 0, 0, 2},
        {std::make_shared<MPEG1CodecSpec>(), "MPEG1VideoCodec", 0, 0, 0, 0, 0, 0, 0, 2},
        {std::make_shared<MPEG2SDCodecSpec>(), "MPEG2VideoCodec", 2000000, 9800000, 5000000, 9000000, 9000000,
         4000000, 7000000, 2},
        {std::make_shared<MPEG2SDContentInHDCodecSpec>(), "MPEG2VideoCodec", 2000000, 15000000, 5000000, 15000000,
         9000000, 4000000, 7000000, 2},
        {std::make_shared<MPEG2HDCodecSpec>(), "MPEG2VideoCodec", 10000000, 29400000, 15000000, 29000000, 29000000,
         18000000, 27000000, 1},
        {std::make_shared<H264CodecSpec>(), "H264VideoCodec", 0, 0, 0, 0, 0, 0, 0, 2},
        {std::make_shared<H264HDCodecSpec>(), "H264HDVideoCodec", 1500000, 29400000, 0, 0, 0, 0, 0, 2},
        {std::make_shared<H264SDCodecSpec>(), "H264SDVideoCodec", 500000, 15000000, 0, 0, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec->archiveClassName().toStdString());
        EXPECT_EQ(c.codec->codec(), c.key);
        EXPECT_EQ(c.codec->minBitrate(), c.min);
        EXPECT_EQ(c.codec->maxBitrate(), c.max);
        EXPECT_EQ(c.codec->minForMaxBitrate(), c.minForMax);
        EXPECT_EQ(c.codec->maxBitrateForEncoderPrefs(), c.encoderMax);
        EXPECT_EQ(c.codec->maxBitrateForAppDefaults(), c.appMax);
        EXPECT_EQ(c.codec->bitrateDefault(), c.defaultRate);
        EXPECT_EQ(c.codec->maxBitrateDefault(), c.defaultMax);
        EXPECT_EQ(c.codec->encodingAspectRatioDefault(), c.aspect);
        // Each class restores itself by name.
        EXPECT_EQ(DVDVideoCodecSpec::codecSpecWithClassName(c.codec->archiveClassName())->archiveClassName(),
                  c.codec->archiveClassName());
    }
    EXPECT_EQ(MPEG2SDContentInHDCodecSpec::kMinBitrate, 2000000u);
    EXPECT_EQ(DVDVideoCodecSpec::codecSpecWithClassName(QStringLiteral("QProcess")), nullptr);
    EXPECT_EQ(DVDVideoCodecSpec().displayName(), "");
    EXPECT_EQ(MPEG2HDCodecSpec().displayName(), "MPEG-2");
    EXPECT_EQ(H264SDCodecSpec().displayName(), H264CodecSpec().displayName());
    EXPECT_FALSE(H264CodecSpec().displayName().isEmpty());
}

// ffmpeg writes an NTSC MPEG-2 clip; the presentation times ffprobe reads from it step by one frame
// of 90 kHz, which must be our frame length in 27 MHz units divided by 300.
TEST(DVDResolutionSpec, NTSCFrameStepMatchesFFprobe)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffmpeg.isEmpty() || ffprobe.isEmpty())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = dir.filePath(QStringLiteral("ntsc.mpg"));
    QProcess make;
    make.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", "12",
                        "-c:v", "mpeg2video", "-f", "dvd", "-y", clip});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    QProcess probe;
    probe.start(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of", "csv=p=0",
                          clip});
    ASSERT_TRUE(probe.waitForFinished(60000));
    std::vector<int64_t> pts;
    // The muxer may leave the last packet without a time stamp ("N/A"); only stamped packets are compared.
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const qlonglong value = line.trimmed().toLongLong(&ok);
        if (ok)
            pts.push_back(value);
    }
    ASSERT_GE(pts.size(), 11u);
    std::sort(pts.begin(), pts.end());

    const uint64_t perFrame = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i)->dvdTimePerFrame();
    ASSERT_EQ(perFrame % 300, 0u);
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_EQ(uint64_t(pts[i] - pts[i - 1]), perFrame / 300) << "frame " << i;
}

} // namespace
