#include "Support/AttributeCodeConverter.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"

#include <gtest/gtest.h>

namespace {

class NamedCodec : public DVDVideoCodecSpec {
public:
    explicit NamedCodec(const char* name) : m_name(QString::fromLatin1(name)) {}
    QString codec() const override { return m_name; }

private:
    QString m_name;
};

} // namespace

TEST(SpecConverter, CodecNamesIgnoreCase)
{
    struct { const char* name; uint8_t mode; } const table[] = {
        {"MPEG1VideoCodec", 0}, {"mpeg2videocodec", 1}, {"MPEG2VIDEOCODEC", 1}, {"H264HDVideoCodec", 2},
        {"h264sdvideocodec", 2}, {"VCVideoCodec", 3}, {"UndefinedVideoCodec", 0}, {"", 0},
    };
    for (const auto& row : table) {
        const NamedCodec codec(row.name);
        EXPECT_EQ(CDVDSpecConverter::VideoCodecToCompressionMode(&codec), row.mode) << row.name;
    }
    EXPECT_EQ(CDVDSpecConverter::VideoCodecToCompressionMode(nullptr), 0);
    const MPEG2SDCodecSpec mpeg2;
    EXPECT_EQ(CDVDSpecConverter::VideoCodecToCompressionMode(&mpeg2), 1);
}

TEST(SpecConverter, AudioCodingModesChannelsAndDRC)
{
    struct { uint32_t format; uint8_t sd, hd; } const formats[] = {
        {6, 4, 5}, {7, 0, 7}, {8, 2, 2}, {9, 6, 6}, {10, 0, 0}, {11, 7, 0}, {12, 4, 5}, {0, 0, 0}, {99, 0, 0},
    };
    for (const auto& row : formats) {
        EXPECT_EQ(CDVDSpecConverter::AudioFormatToSDAudioCodingMode(row.format), row.sd) << row.format;
        EXPECT_EQ(CDVDSpecConverter::AudioFormatToHDAudioCodingMode(row.format), row.hd) << row.format;
    }

    struct { uint8_t mode, bits, sd, hd; } const drcs[] = {
        {4, 16, 0, 3}, {4, 20, 1, 3}, {4, 24, 2, 3}, {0, 16, 3, 3}, {2, 16, 0, 0}, {3, 24, 0, 0},
        {5, 20, 3, 1}, {5, 24, 3, 2}, {6, 16, 3, 3},
    };
    for (const auto& row : drcs) {
        EXPECT_EQ(CDVDSpecConverter::AudioTypeToSDDRC(row.mode, row.bits), row.sd) << int(row.mode) << "/" << int(row.bits);
        EXPECT_EQ(CDVDSpecConverter::AudioTypeToHDDRC(row.mode, row.bits), row.hd) << int(row.mode) << "/" << int(row.bits);
    }

    struct { uint64_t channels; int32_t mode; uint8_t withLFE; } const channels[] = {
        {5, 15, 6}, {5, 14, 5}, {2, 7, 3}, {2, 0, 2}, {1, 9, 2}, {1, 11, 2}, {1, 13, 2},
    };
    for (const auto& row : channels) {
        DVDAudioSpec audio;
        audio.setChannels(row.channels);
        audio.setCodingMode(row.mode);
        EXPECT_EQ(CDVDSpecConverter::AudioSpecToChannelsWithLFE(&audio), row.withLFE) << row.mode;
    }
    EXPECT_EQ(CDVDSpecConverter::AudioSpecToChannelsWithLFE(nullptr), 0);
}

TEST(SpecConverter, AspectRatios)
{
    struct { int32_t ratio; uint8_t code, mode, letterboxed; } const table[] = {
        {0, 0, 3, 0}, {1, 3, 2, 0}, {2, 3, 1, 0}, {3, 3, 0, 0}, {4, 0, 77, 88}, {-1, 0, 77, 88},
    };
    for (const auto& row : table) {
        uint8_t mode = 77, letterboxed = 88;
        EXPECT_EQ(CDVDSpecConverter::AspectRatioToDVDSpec(row.ratio, mode, letterboxed), row.code) << row.ratio;
        EXPECT_EQ(mode, row.mode) << row.ratio;
        EXPECT_EQ(letterboxed, row.letterboxed) << row.ratio;
    }
}

TEST(SpecConverter, Resolutions)
{
    const double ntsc = 30000.0 / 1001.0;
    struct { uint32_t width, height; double rate; uint8_t sd, hd, tv; } const table[] = {
        {720, 480, ntsc, 0, 5, 0},    {704, 576, 25.0, 1, 4, 1},    {352, 480, ntsc, 2, 1, 0},
        {352, 576, 25.0, 2, 1, 1},    {352, 240, ntsc, 3, 0, 0},    {352, 288, 25.0, 3, 0, 1},
        {1280, 720, 60000.0 / 1001.0, 0, 8, 2}, {1280, 1080, ntsc, 0, 10, 2}, {1440, 1080, 25.0, 0, 11, 3},
        {1920, 1080, ntsc, 0, 12, 2}, {960, 1080, ntsc, 0, 9, 2},
    };
    for (const auto& row : table) {
        const auto spec = DVDResolutionSpec::initWithWidth(row.width, row.height, row.rate);
        ASSERT_TRUE(spec) << row.width << "x" << row.height;
        EXPECT_EQ(CDVDSpecConverter::ResolutionSpecToSDSourcePictureRes(spec.get()), row.sd) << row.width << "x" << row.height;
        EXPECT_EQ(CDVDSpecConverter::ResolutionSpecToHDSourcePictureRes(spec.get()), row.hd) << row.width << "x" << row.height;
        EXPECT_EQ(CDVDSpecConverter::ResolutionSpecToTVSystem(spec.get()), row.tv) << row.width << "x" << row.height;
        const uint8_t dummy = spec->isProgressive() ? 8 : spec->isHD() ? 12 : 5;
        EXPECT_EQ(CDVDSpecConverter::ResolutionSpecToHDSourcePictureResForDummyMenu(spec.get()), dummy);
        EXPECT_EQ(CDVDSpecConverter::ResolutionSpecToProgressiveMode(spec.get()), spec->isProgressive() ? 1 : 0);
    }
}
