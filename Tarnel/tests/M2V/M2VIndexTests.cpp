// Index words, the pass index with its footer, and the marker-info user data.
#include "M2VTestSupport.h"

#include "M2V/IndexInfo.h"

#include <gtest/gtest.h>

using namespace M2V;

namespace {

class IndexClient : public M2VTest::CapturingClient {
public:
    void writeSequenceIndexInfo(unsigned long size, unsigned char* bytes) override { index.assign(bytes, bytes + size); }
    void writeEachGOPIndexInfo(const GOPIndexInfo* gop, const FrameIndexInfo* frames) override
    {
        gopWords.push_back(gop->word());
        std::vector<uint32_t> words;
        for (int i = 0; i < int(gop->word() >> 27); ++i)
            words.push_back(frames[i].word());
        pictureWords.push_back(words);
    }
    std::vector<uint8_t> index;
    std::vector<uint32_t> gopWords;
    std::vector<std::vector<uint32_t>> pictureWords;
};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

TEST(M2VIndex, PassIndexOfOneGop)
{
    EncoderParamsInternal p;
    p.setFrameDimensions(64, 48);
    p.setFeatureFlags(0x2 | 0x4);
    p.setConstantQuant(8, 8, 8);
    IndexClient client;
    std::vector<std::vector<uint8_t>> frames(15, std::vector<uint8_t>(64 * 48 * 3 / 2, 100));
    M2VTest::encodeFrames(client, p, frames, 15);
    ASSERT_EQ(client.index.size(), 100u);
    EXPECT_EQ(be32(client.index.data()), 0x000001B2u);
    const uint8_t* footer = client.index.data() + 68;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(footer + 28), 4), "INDX");
    EXPECT_EQ(be32(footer + 20), 0xFFFF0000u | 100u);
    EXPECT_EQ(be32(footer + 24), 0xFFFF0002u);
    EXPECT_EQ(uint64_t(be32(footer + 12) & 0xFFFF), uint64_t(client.stream.size() + 100) & 0xFFFF);

    const uint32_t gop = be32(client.index.data() + 4);
    EXPECT_EQ(gop >> 27, 15u);
    EXPECT_EQ((gop >> 20) & 127, 30u) << "fields";
    EXPECT_EQ((gop >> 16) & 3, 2u) << "76-byte sequence header";
    EXPECT_EQ(gop & 1, 1u) << "closed";
    ASSERT_EQ(client.gopWords.size(), 1u);
    EXPECT_EQ(client.gopWords[0], gop);
    // Sizes add up to the GOP's bytes after its headers; the last includes the end code.
    uint64_t sum = 0;
    for (int i = 0; i < 15; ++i) {
        const uint32_t w = be32(client.index.data() + 8 + 4 * i);
        sum += w >> 12;
        EXPECT_EQ((w >> 1) & 3, 3u);
        EXPECT_EQ(w, client.pictureWords[0][size_t(i)]);
    }
    const unsigned headerOffset = (gop >> 1) & 0x7FFF;
    EXPECT_GT(headerOffset, 76u);
    EXPECT_EQ(sum + headerOffset + 8, client.stream.size()) << "GOP header of 8 bytes";
    EXPECT_EQ((be32(client.index.data() + 8) >> 3) & 3, 1u) << "first in coding order is the I picture";
}

TEST(M2VIndex, NoIndexCallbacksWithoutTheFlags)
{
    EncoderParamsInternal p;
    p.setFrameDimensions(64, 48);
    IndexClient client;
    std::vector<std::vector<uint8_t>> frames(5, std::vector<uint8_t>(64 * 48 * 3 / 2, 100));
    M2VTest::encodeFrames(client, p, frames, 5);
    EXPECT_TRUE(client.index.empty());
    EXPECT_TRUE(client.gopWords.empty());
    EXPECT_EQ(client.gops[0].gopIndexInfo, nullptr);
}

TEST(M2VIndex, MarkerTextAndTimes)
{
    EncoderParams p;
    MarkerInfo markers[2];
    markers[0].frame = 4;
    markers[1].frame = 30;
    markers[1].name = std::make_shared<const std::string>("Two");
    p.setMarkers(markers, 2);
    EXPECT_EQ(construct_kavro_marker_info_string(p.impl()), "KAVRO_MARKER_INFO 1.0\n1\n30 90090 3 Two\n");

    EncoderParams pal;
    pal.setFrameRate(kFrameRate25);
    EXPECT_EQ(marker_time(pal.impl(), 30, ~uint64_t(0)), 108000u);
    EncoderParams pulldown;
    pulldown.setPulldownMode(kFrameRate23_976, 0);
    EXPECT_EQ(marker_time(pulldown.impl(), 4, ~uint64_t(0)), 15015u);
    EXPECT_EQ(marker_time(pulldown.impl(), 4, 77), 77u);

    // The text goes into the first GOP's user data only.
    EncoderParamsInternal coded;
    coded.setFrameDimensions(64, 48);
    MarkerInfo named;
    named.frame = 0;
    named.name = std::make_shared<const std::string>(std::string("A\0B", 3));
    coded.setMarkers(&named, 1);
    M2VTest::CapturingClient client;
    std::vector<std::vector<uint8_t>> frames(20, std::vector<uint8_t>(64 * 48 * 3 / 2, 100));
    M2VTest::encodeFrames(client, coded, frames, 20);
    const std::string stream(client.stream.begin(), client.stream.end());
    const auto at = stream.find("KAVRO_MARKER_INFO 1.0\n1\n0 0 3 A?B\n");
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(stream.find("KAVRO_MARKER_INFO", at + 1), std::string::npos);
}

} // namespace
