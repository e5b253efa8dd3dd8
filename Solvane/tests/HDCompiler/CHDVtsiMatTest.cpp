#include "HDCompiler/CHDVtsiMat.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "HDTestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace HDTest;

namespace {

std::shared_ptr<DVDAudioSpec> vtsiMatAudioSpec(int32_t format, uint32_t rate, uint64_t bits, uint64_t channels,
                                        uint64_t bitRate = 0)
{
    _AudioAttributes a;
    a.type = format;
    a.sampleRate = rate;
    a.bitsPerSample = bits;
    a.channels = channels;
    a.bitRate = bitRate;
    return DVDAudioSpec::initWithAttributes(a);
}

std::vector<uint8_t> bytesAt(const CHDVtsiMat& mat, uint32_t offset, uint32_t n)
{
    return {mat.mMat + offset, mat.mMat + offset + n};
}

} // namespace

// A fresh table, written: the identifier, version, menu marker and reset menu, the default video
// attributes, and zeros everywhere else (the sector fields included).
TEST(HDVtsiMat, FreshTableBytes)
{
    CHDVtsiMat mat;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mat"));
    ASSERT_EQ(WriteTables(path, {&mat}), 0u);
    const std::vector<uint8_t> b = FileBytes(path);
    ASSERT_EQ(b.size(), 2048u);
    std::vector<uint8_t> want(2048, 0);
    std::memcpy(want.data(), "STANDARD-VTS", 12);
    want[0x021] = 0x10;
    want[0x083] = 0xFF; // end address 2047
    want[0x082] = 0x07;
    want[0x0E9] = 1; // menu marker
    want[0x0EA] = 0x20, want[0x0EB] = 0x0C, want[0x0EC] = 0x50;
    want[0x133] = 1; // one menu subpicture stream
    want[0x214] = 0x20, want[0x215] = 0x0C, want[0x216] = 0x50;
    for (size_t i = 0; i < b.size(); ++i)
        ASSERT_EQ(b[i], want[i]) << "byte " << std::hex << i;

    CHDVtsiMat back;
    const QByteArray name = QFile::encodeName(path);
    CStdFile file(name.constData(), CStdFile::kModeRead);
    ASSERT_EQ(back.ReadFrom(file), 0u);
    EXPECT_EQ(std::memcmp(back.mMat, b.data(), 2048), 0);
}

TEST(HDVtsiMat, AudioAttributes)
{
    CHDVtsiMat mat;
    mat.SetVTSNumAudioTracks(3);
    // 96 kHz, 24-bit linear PCM stereo; stream 1 keeps the AC-3 defaults; stream 2 from a spec.
    mat.SetVTSAudioType(0, 5, 2, 96000, 24);
    mat.SetVTSAudioTrackLanguage(0, 0x7FFF);
    mat.SetVTSAudioTrackLanguage(1, 0);
    mat.SetVTSAudioAttributes(2, vtsiMatAudioSpec(7, 48000, 16, 2).get(), 0x6672); // AC-3 stereo, "fr"
    struct Row {
        uint8_t stream;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {0, {5 << 2, 0x20, (2 << 6) | (1 << 2), 0, 0x00, 0x00, 0, 1}},
        {1, {7 << 2, 1 << 2, (3 << 6) | (5 << 2), 0, 0xFF, 0xFF, 0, 31}},
        {2, {7 << 2, 1 << 2, (3 << 6) | (1 << 2), 0, 0x66, 0x72, 0, 31}},
    };
    EXPECT_EQ(mat.Field16(CHDVtsiMat::kNumAudio), 3);
    for (const Row& r : rows)
        EXPECT_EQ(bytesAt(mat, CHDVtsiMat::kAudio + 8 * r.stream, 8), r.bytes) << int(r.stream);
    // A ninth stream is cut off.
    mat.SetVTSNumAudioTracks(9);
    EXPECT_EQ(mat.Field16(CHDVtsiMat::kNumAudio), 8);
}

TEST(HDVtsiMat, VideoAndSubpictureAttributes)
{
    // 1920 x 1080 interlaced at 29.97, 16:9 letterbox, H.264, line-21 top switch.
    auto track = std::make_shared<DVDTrackSpec>(1920, 1080, 1, 30000.0 / 1001, 36,
                                                std::vector<std::shared_ptr<DVDAudioSpec>>{vtsiMatAudioSpec(6, 48000, 16, 2)},
                                                std::make_shared<H264HDCodecSpec>());
    const uint16_t languages[1] = {0x656E};
    CHDVtsiMat mat;
    ASSERT_EQ(mat.SetVTSAudioVideoAttributes(track.get(), true, false, languages, 2), 0u);
    // H.264 (2), TV system 2 (HD NTSC), 16:9; line 21 top, interlaced, letterbox (2); 1920 wide (12).
    EXPECT_EQ(bytesAt(mat, CHDVtsiMat::kVideo, 3), (std::vector<uint8_t>{2 << 5 | 2 << 2 | 3, 0x80 | 2 << 2, 12 << 4}));
    EXPECT_EQ(bytesAt(mat, CHDVtsiMat::kAudio, 8), (std::vector<uint8_t>{5 << 2, 1 << 2, 1 << 2, 0, 0x65, 0x6E, 0, 1}));
    EXPECT_EQ(mat.Field16(CHDVtsiMat::kNumSubpictures), 2);
    // On an HD title a subtitle language also marks the stream high-definition.
    mat.SetVTSSubTitleTrackLanguage(1, 0x6465);
    EXPECT_EQ(bytesAt(mat, CHDVtsiMat::kSubpicture + 6, 6), (std::vector<uint8_t>{0x21, 0, 0x64, 0x65, 0, 0}));
    mat.SetVTSSubTitleTrackLanguage(0, 0x7FFF);
    EXPECT_EQ(bytesAt(mat, CHDVtsiMat::kSubpicture, 6), (std::vector<uint8_t>{0x20, 0, 0, 0, 0, 0}));

    // The aspect modes: ratio bits and display mode; another value keeps the display bits.
    struct Row {
        int32_t mode;
        uint8_t byte0Low, displayMode;
    } rows[] = {{0, 0, 3}, {1, 3, 2}, {2, 3, 1}, {3, 3, 0}, {7, 0, 0}};
    for (const Row& r : rows) {
        mat.SetVTSAspectRatio(r.mode);
        EXPECT_EQ(mat.mMat[CHDVtsiMat::kVideo] & 3, r.byte0Low) << r.mode;
        EXPECT_EQ((mat.mMat[CHDVtsiMat::kVideo + 1] >> 2) & 3, r.displayMode) << r.mode;
    }

    // A dummy title of an SD PAL resolution: MPEG-2, PAL, 4:3, 720 wide.
    CHDVtsiMat dummy;
    const auto pal = DVDResolutionSpec::initWithWidth(720, 576, 25);
    dummy.SetVTSVideoAttributes(pal.get(), false, false);
    EXPECT_EQ(bytesAt(dummy, CHDVtsiMat::kVideo, 3), (std::vector<uint8_t>{0x20 | 1 << 2, 3 << 2, 5 << 4}));
}

// The menu's subpicture streams follow its aspect mode; an HD menu marks them high-definition.
TEST(HDVtsiMat, MenuAttributes)
{
    struct Row {
        int32_t mode;
        std::vector<uint8_t> variants;
    } rows[] = {{0, {8}}, {1, {8, 9}}, {2, {8, 10}}, {3, {8, 9, 10}}};
    for (const Row& r : rows) {
        auto menu = std::make_shared<DVDMenuSpec>(1920, 1080, r.mode, 30000.0 / 1001, 36, nullptr, nullptr);
        CHDVtsiMat mat;
        ASSERT_EQ(mat.SetVTSMAudioVideoAttributes(menu.get()), 0u);
        EXPECT_EQ(mat.Field16(CHDVtsiMat::kVTSMNumSubpictures), r.variants.size()) << r.mode;
        for (size_t i = 0; i < r.variants.size(); ++i) {
            EXPECT_EQ(mat.mMat[CHDVtsiMat::kVTSMSubpicture + 6 * i + 1], r.variants[i]) << r.mode;
            EXPECT_EQ(mat.mMat[CHDVtsiMat::kVTSMSubpicture + 6 * i], 0x20) << r.mode;
        }
        EXPECT_EQ(mat.Field16(CHDVtsiMat::kVTSMNumAudio), 0) << r.mode;
    }

    // A menu with AC-3 audio: one stream, which a spec of other channels or bit rate does not match.
    auto ac3 = vtsiMatAudioSpec(7, 48000, 16, 2, 192000);
    auto menu = std::make_shared<DVDMenuSpec>(720, 480, 0, 30000.0 / 1001, 36, ac3, nullptr);
    CHDVtsiMat mat;
    EXPECT_TRUE(mat.CheckVTSMAudioMatch(0, ac3.get())); // no menu audio yet
    mat.SetVTSMAudioVideoAttributes(menu.get());
    EXPECT_EQ(mat.Field16(CHDVtsiMat::kVTSMNumAudio), 1);
    EXPECT_EQ(bytesAt(mat, CHDVtsiMat::kVTSMVideo, 3), (std::vector<uint8_t>{0x20, 0x0C, 0x50}));
    EXPECT_TRUE(mat.CheckVTSMAudioMatch(0, ac3.get()));
    EXPECT_FALSE(mat.CheckVTSMAudioMatch(0, vtsiMatAudioSpec(7, 48000, 16, 6, 192000).get()));
    EXPECT_FALSE(mat.CheckVTSMAudioMatch(0, vtsiMatAudioSpec(7, 48000, 16, 2, 448000).get()));
    EXPECT_FALSE(mat.CheckVTSMAudioMatch(0, vtsiMatAudioSpec(6, 48000, 16, 2).get()));

    // The reset clears the menu audio and the HD subpicture bits and restores the defaults.
    mat.ClearVTSM();
    EXPECT_EQ(mat.Field16(CHDVtsiMat::kVTSMNumAudio), 0);
    EXPECT_EQ(mat.Field16(CHDVtsiMat::kVTSMNumSubpictures), 1);
    EXPECT_EQ(mat.Field16(CHDVtsiMat::kMenuMarker), 1);
    EXPECT_EQ(mat.mMat[CHDVtsiMat::kVTSMAudio], 0);

    // A dummy HD menu: 16:9 letterbox display, interlaced HD source 12.
    CHDVtsiMat dummy;
    const auto hd = DVDResolutionSpec::initWithWidth(1920, 1080, 30000.0 / 1001);
    dummy.SetVTSMVideoAttributes(hd.get());
    EXPECT_EQ(bytesAt(dummy, CHDVtsiMat::kVTSMVideo, 3), (std::vector<uint8_t>{0x20 | 2 << 2 | 3, 2 << 2, 12 << 4}));
}
