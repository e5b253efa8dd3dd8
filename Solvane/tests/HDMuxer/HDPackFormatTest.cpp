// The HD copy's pack and packet layouts: packet lengths with stuffing or padding, the pack
// header's SCR from a byte clock, the per-angle SCR check, the P-STD extensions and the navigation
// pack skeleton. The packs are also read back by ffprobe where it is installed.
#include "HDMuxer/HDPackFormat.h"

#include "../Muxer/MuxerClipFixtures.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../ToolRunner.h"
#include "Muxer/MuxerDefs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

using MuxerTest::codeOf;
using PackBytes = std::vector<uint8_t>;

uint32_t be16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

// The SCR base and extension of a pack header.
void readSCR(const uint8_t* h, uint64_t& base, uint32_t& ext)
{
    const uint8_t* s = h + 4;
    base = (uint64_t(s[0] & 0x38) << 27) | (uint64_t(s[0] & 0x03) << 28) | (uint64_t(s[1]) << 20) |
           (uint64_t(s[2] & 0xF8) << 12) | (uint64_t(s[2] & 0x03) << 13) | (uint64_t(s[3]) << 5) | (s[4] >> 3);
    ext = (uint32_t(s[4] & 0x03) << 7) | (s[5] >> 1);
}

struct FillCase {
    const char* name;
    uint32_t shortBy;
    uint32_t packetLength;
    uint32_t stuffing;
    uint32_t padding;
};

class HDPackFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(HDPackFill, PacketLengthStuffingAndPadding)
{
    const FillCase& c = GetParam();
    CHDPackFormat format;
    // A video packet with a PTS and DTS: 14 + 9 + 10 header bytes before the payload.
    const uint32_t payloadSize = 2048 - 14 - 19 - c.shortBy;
    std::vector<uint8_t> payload(payloadSize, 0x5A);
    PackBytes pack(2048, 0);
    format.MakePack(pack.data(), 0, 0, 0xE0, CHDPackFormat::kPTSAndDTS, 9000, 6000, nullptr, payload.data(),
                    payloadSize);
    const uint8_t* pes = pack.data() + 14;
    EXPECT_EQ(be16(pes + 4), c.packetLength);
    EXPECT_EQ(pes[6], 0x81);
    EXPECT_EQ(pes[7], 0xC0);
    EXPECT_EQ(pes[8], 10 + c.stuffing);
    for (uint32_t i = 0; i < c.stuffing; ++i)
        EXPECT_EQ(pes[19 + i], 0xFF);
    EXPECT_EQ(pes[19 + c.stuffing], 0x5A);
    if (c.padding) {
        const uint8_t* pad = pack.data() + 2048 - c.padding;
        EXPECT_EQ(PackBytes(pad, pad + 4), (PackBytes{0x00, 0x00, 0x01, 0xBE}));
        EXPECT_EQ(be16(pad + 4), c.padding - 6);
        for (uint32_t i = 6; i < c.padding; ++i)
            EXPECT_EQ(pad[i], 0xFF);
    }
    // The packet and padding fill the pack exactly.
    EXPECT_EQ(14 + 6 + be16(pes + 4) + c.padding, 2048u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HDPackFill,
                         ::testing::Values(FillCase{"Full", 0, 2028, 0, 0}, FillCase{"OneShort", 1, 2028, 1, 0},
                                           FillCase{"SevenShort", 7, 2028, 7, 0},
                                           FillCase{"EightShort", 8, 2020, 0, 8},
                                           FillCase{"ManyShort", 1000, 1028, 0, 1000}),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

TEST(HDPackFormat, EightShortEndsWithTheSmallestPaddingPacket)
{
    CHDPackFormat format;
    std::vector<uint8_t> payload(2048 - 14 - 19 - 8, 0);
    PackBytes pack(2048);
    format.MakePack(pack.data(), 0, 0, 0xE0, CHDPackFormat::kPTSAndDTS, 9000, 6000, nullptr, payload.data(),
                    uint32_t(payload.size()));
    EXPECT_EQ(PackBytes(pack.end() - 8, pack.end()), (PackBytes{0x00, 0x00, 0x01, 0xBE, 0x00, 0x02, 0xFF, 0xFF}));
    // One byte more than a pack holds is refused.
    std::vector<uint8_t> tooMuch(2048, 0);
    EXPECT_EQ(codeOf([&] {
                  format.MakePack(pack.data(), 0, 2048, 0xE0, 0, 0, 0, nullptr, tooMuch.data(), 2026);
              }),
              INVALID_PACK_PACKET_SIZE_ERR);
}

TEST(HDPackFormat, PackHeaderSCRAndMuxRateField)
{
    CHDPackFormat format;
    PackBytes h(14);
    // Byte clock 0: SCR 0, extension 0.
    format.MakePackHeader(h.data(), 0, 0);
    EXPECT_EQ(PackBytes(h.begin(), h.begin() + 4), (PackBytes{0x00, 0x00, 0x01, 0xBA}));
    EXPECT_EQ(PackBytes(h.begin() + 10, h.end()), (PackBytes{0x01, 0x89, 0xC3, 0xF8}));
    uint64_t base = 1;
    uint32_t ext = 1;
    readSCR(h.data(), base, ext);
    EXPECT_EQ(base, 0u);
    EXPECT_EQ(ext, 0u);
    // One pack at 3,780,000 B/s: t = 2048 × 27e6 / 3.78e6 = 14628.57: base 48, extension 229.
    format.MakePackHeader(h.data(), 0, 2048);
    readSCR(h.data(), base, ext);
    EXPECT_EQ(base, 48u);
    EXPECT_EQ(ext, 229u);
    // The mux field stays 25200 whatever rate spaces the SCRs.
    CHDPackFormat multiAngle;
    multiAngle.SetMuxRate(1000000.0);
    multiAngle.MakePackHeader(h.data(), 0, 2048);
    EXPECT_EQ(PackBytes(h.begin() + 10, h.begin() + 13), (PackBytes{0x01, 0x89, 0xC3}));
    readSCR(h.data(), base, ext);
    EXPECT_EQ(base, 184u); // 55296 / 300
}

TEST(HDPackFormat, SCRBaseZeroWritesExtensionZero)
{
    // At 1 byte the time is 7.14 ticks: base 0, so the extension is 0 and not 7.
    CHDPackFormat format;
    PackBytes h(14);
    format.MakePackHeader(h.data(), 0, 1);
    uint64_t base = 1;
    uint32_t ext = 1;
    readSCR(h.data(), base, ext);
    EXPECT_EQ(base, 0u);
    EXPECT_EQ(ext, 0u);
}

TEST(HDPackFormat, SCRBaseMustGrowWithinAnAngle)
{
    CHDPackFormat format;
    PackBytes h(14);
    format.MakePackHeader(h.data(), 0, 2048);
    // The same clock again in the same angle: equal base.
    EXPECT_EQ(codeOf([&] { format.MakePackHeader(h.data(), 0, 2048); }), MCA_INCOMPATABLE_VOBU_ERR);
    // Another angle keeps its own.
    EXPECT_EQ(codeOf([&] { format.MakePackHeader(h.data(), 1, 2048); }), 0);
    EXPECT_EQ(codeOf([&] { format.MakePackHeader(h.data(), 0, 4096); }), 0);
    // With a VOB offset the check does not apply, but the clock may not lie before the offset.
    format.SetVOBOffset(4096);
    EXPECT_EQ(codeOf([&] { format.MakePackHeader(h.data(), 0, 4096); }), 0);
    EXPECT_EQ(codeOf([&] { format.MakePackHeader(h.data(), 0, 2048); }), MCA_INCOMPATABLE_VOBU_ERR);
}

TEST(HDPackFormat, TimeStampsLessTheVOBOffset)
{
    CHDPackFormat format;
    format.SetVOBOffset(3780000); // one second: 90000 ticks
    EXPECT_EQ(format.GetPTSOffset(), 90000u);
    uint8_t header[32];
    uint32_t padding = 0;
    format.MakePESHeader(header, 0xE0, CHDPackFormat::kPTSOnly, 90000 + 3003, 0, nullptr, 0, padding);
    EXPECT_EQ(header[9] & 0xF0, 0x20);
    const uint64_t pts = (uint64_t(header[9] & 0x0E) << 29) | (uint64_t(header[10]) << 22) |
                         (uint64_t(header[11] & 0xFE) << 14) | (uint64_t(header[12]) << 7) | (header[13] >> 1);
    EXPECT_EQ(pts, 3003u);
    EXPECT_EQ(codeOf([&] { format.MakePESHeader(header, 0xE0, CHDPackFormat::kPTSOnly, 90000, 0, nullptr, 0, padding); }),
              MCA_INCOMPATABLE_VOBU_ERR);
}

TEST(HDPackFormat, AudioPacketWithoutAFrameStartHasNoPTS)
{
    CHDPackFormat format;
    uint8_t with[32];
    uint8_t without[32];
    uint32_t padWith = 0;
    uint32_t padWithout = 0;
    // Two bytes short with a PTS; the same data without a frame start: 7 bytes of stuffing.
    const uint32_t lenWith = format.MakeAudioPESHeader(with, 0xBD, true, 9000, nullptr, 2, padWith);
    const uint32_t lenWithout = format.MakeAudioPESHeader(without, 0xBD, false, 9000, nullptr, 2, padWithout);
    EXPECT_EQ(with[7], 0x80);
    EXPECT_EQ(without[7], 0x00);
    EXPECT_EQ(without[8], 7);
    EXPECT_EQ(lenWith, lenWithout); // as many audio bytes either way
    EXPECT_EQ(padWithout, 0u);
    // Four short and no frame start: 9 bytes go into a padding packet instead.
    format.MakeAudioPESHeader(without, 0xC0, false, 0, nullptr, 4, padWithout);
    EXPECT_EQ(without[7], 0x00);
    EXPECT_EQ(without[8], 0);
    EXPECT_EQ(padWithout, 9u);
    EXPECT_EQ(be16(without + 4), 2028u - 9u);
}

struct ExtensionCase {
    const char* name;
    PackLayout::StreamKind kind;
    int32_t videoType;
    PackBytes bytes; // empty: refused
};

class HDPESExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(HDPESExtension, BufferFieldsPerStreamKind)
{
    const ExtensionCase& c = GetParam();
    uint8_t out[3] = {};
    const int32_t code = codeOf([&] { CHDPackFormat::MakePESExtension(out, c.kind, c.videoType); });
    if (c.bytes.empty()) {
        EXPECT_EQ(code, INVALID_PARAMFILE_ERR);
        return;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(PackBytes(out, out + 3), c.bytes);
}

using Kind = PackLayout::StreamKind;
INSTANTIATE_TEST_SUITE_P(
    Cases, HDPESExtension,
    ::testing::Values(ExtensionCase{"VideoType1", Kind::Video, 1, {0x1E, 0x60, 0xE8}},
                      ExtensionCase{"VideoType3", Kind::Video, 3, {0x1E, 0x60, 0xE8}},
                      ExtensionCase{"VideoType8", Kind::Video, 8, {0x1E, 0x60, 0x2E}},
                      ExtensionCase{"MPEGAudio", Kind::MPEGAudio, 0, {0x1E, 0x40, 0x20}},
                      ExtensionCase{"PrivateStream1", Kind::PrivateStream1, 0, {0x1E, 0x60, 0x3A}},
                      ExtensionCase{"VideoType4", Kind::Video, 4, {}},
                      ExtensionCase{"VideoType0", Kind::Video, 0, {}}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) { return info.param.name; });

TEST(HDPackFormat, ExtensionCountsInTheHeader)
{
    CHDPackFormat format;
    uint8_t ext[3];
    CHDPackFormat::MakePESExtension(ext, Kind::Video, 1);
    uint8_t header[40];
    uint32_t padding = 0;
    const uint32_t n = format.MakePESHeader(header, 0xE0, CHDPackFormat::kPTSOnly, 9000, 0, ext, 3, padding);
    EXPECT_EQ(header[7], 0x81);
    EXPECT_EQ(header[8], 5 + 3 + 3);
    EXPECT_EQ(PackBytes(header + 14, header + 17), (PackBytes{0x1E, 0x60, 0xE8}));
    EXPECT_EQ(n, 9u + 11u);
}

TEST(HDPackFormat, NavigationPackLayout)
{
    CHDPackFormat format;
    format.SetAudioBound(2);
    PackBytes pci(979, 0);
    pci[0] = 0x12;
    pci[978] = 0x34;
    PackBytes pack(2048, 0xEE);
    format.MakeNavPack(pack.data(), 0, 0, pci.data());
    EXPECT_EQ(PackBytes(pack.begin() + 14, pack.begin() + 38),
              (PackBytes{0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x08, 0xE1, 0x7F,
                    0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02}));
    EXPECT_EQ(PackBytes(pack.begin() + 38, pack.begin() + 45), (PackBytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00}));
    EXPECT_EQ(pack[45], 0x12);
    EXPECT_EQ(pack[1023], 0x34);
    EXPECT_EQ(PackBytes(pack.begin() + 1024, pack.begin() + 1031), (PackBytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01}));
    for (size_t i = 1031; i < 2048; ++i)
        ASSERT_EQ(pack[i], 0) << i;
    // The padding pack.
    format.MakePaddingPack(pack.data(), 0, 2048);
    EXPECT_EQ(PackBytes(pack.begin() + 14, pack.begin() + 20), (PackBytes{0x00, 0x00, 0x01, 0xBE, 0x07, 0xEC}));
    EXPECT_EQ(pack[2047], 0xFF);
}

TEST(HDPackFormat, FFprobeReadsTheAudioPacksAtTheTimesWeWrote)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string mp2 = dir.filePath("tone.mp2").toStdString();
    const std::string vob = dir.filePath("VTS_01_1.VOB").toStdString();
    ASSERT_EQ(MuxerTest::makeTestTone(mp2, 660, "1", "mp2", {"-b:a", "192k"}), 0);
    std::ifstream in(mp2, std::ios::binary);
    const std::vector<uint8_t> audio{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr uint32_t kFrameSize = 576;   // 192 kbit/s at 48 kHz
    constexpr uint64_t kFrameTicks = 2160; // 24 ms at 90 kHz
    constexpr uint64_t kStart = 45000;     // the first frame's PTS
    ASSERT_GT(audio.size(), 20u * kFrameSize);

    CHDPackFormat format;
    format.SetAudioBound(1);
    std::vector<uint8_t> out;
    PackBytes pack(2048);
    uint64_t clock = 0;
    format.MakeNavPack(pack.data(), 0, clock, nullptr);
    out.insert(out.end(), pack.begin(), pack.end());
    clock += 2048;
    uint8_t ext[3];
    CHDPackFormat::MakePESExtension(ext, Kind::MPEGAudio, 0);
    std::vector<uint64_t> written; // PTS of the packets that carry one
    size_t pos = 0;
    bool first = true;
    while (pos < audio.size()) {
        // The next frame start at or after pos; a packet without one carries no PTS.
        const size_t frame = (pos + kFrameSize - 1) / kFrameSize;
        const uint32_t room = 2048 - 14 - 9 - 5 - (first ? 3 : 0);
        const uint32_t size = uint32_t(std::min<size_t>(room, audio.size() - pos));
        const bool frameStarts = frame * kFrameSize < pos + size;
        const uint64_t pts = kStart + frame * kFrameTicks;
        if (frameStarts) {
            format.MakePack(pack.data(), 0, clock, 0xC0, CHDPackFormat::kPTSOnly, pts, 0, first ? ext : nullptr,
                            audio.data() + pos, size);
            written.push_back(pts);
        } else {
            // No PTS: its five bytes become stuffing or padding.
            format.MakePackHeader(pack.data(), 0, clock);
            uint32_t padding = 0;
            const uint32_t shortBy = 2048 - 14 - 9 - 5 - size - (first ? 3 : 0);
            uint32_t n = 14 + format.MakeAudioPESHeader(pack.data() + 14, 0xC0, false, 0, first ? ext : nullptr,
                                                        shortBy, padding);
            std::memcpy(pack.data() + n, audio.data() + pos, size);
            n += size;
            if (padding)
                PackLayout::FillPaddingPacket(pack.data() + n, padding);
            ASSERT_EQ(n + padding, 2048u);
        }
        out.insert(out.end(), pack.begin(), pack.end());
        clock += 2048;
        pos += size;
        first = false;
    }
    format.MakePaddingPack(pack.data(), 0, clock);
    out.insert(out.end(), pack.begin(), pack.end());
    {
        std::ofstream file(vob, std::ios::binary);
        file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    }

    std::string probe;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                 "stream=codec_name,sample_rate:packet=pts", "-of", "csv=p=0", vob},
                                &probe),
              0);
    std::istringstream lines(probe);
    std::string line;
    std::vector<uint64_t> probed;
    std::string stream;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        if (line.find("mp2") != std::string::npos)
            stream = line;
        else if (line.find_first_not_of("0123456789") == std::string::npos)
            probed.push_back(std::stoull(line));
    }
    EXPECT_EQ(stream, "mp2,48000");
    ASSERT_FALSE(probed.empty());
    // Every time we wrote is a packet time ffprobe reports.
    for (uint64_t pts : written)
        EXPECT_NE(std::find(probed.begin(), probed.end(), pts), probed.end()) << pts;
    // And the stream decodes without an error.
    std::string errors;
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", vob, "-f", "null", "-"}, &errors, true), 0);
    EXPECT_EQ(errors, "");
}

} // namespace
