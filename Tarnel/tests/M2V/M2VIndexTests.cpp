// Index words, the pass index with its footer, and the marker-info user data.
#include "M2VTestSupport.h"

#include "M2V/IndexInfo.h"
#include "M2V/Picture.h"
#include "M2V/Sequence.h"
#include "M2V/SourceBuffer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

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
    // Film frame 1 is shown from the cadence's fourth field (the first frame takes three): 4504.5 ticks.
    EXPECT_EQ(marker_time(pulldown.impl(), 1, ~uint64_t(0)), 4505u);
    EXPECT_EQ(marker_time(pulldown.impl(), 3, ~uint64_t(0)), 12012u);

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

// Pictures for driving the collector by hand.
class PictureMaker {
public:
    PictureMaker() : sequence_(params()), source_(std::make_shared<SourceBuffer>(4, 4, 384, true)) {}
    std::unique_ptr<Picture> make(PictureCodingType type, int temporalReference, int fields, bool repeatFirstField)
    {
        auto p = std::make_unique<Picture>(sequence_, 0, 0, temporalReference, type, source_, nullptr, nullptr);
        p->fieldCount = fields;
        p->repeatFirstField = repeatFirstField;
        return p;
    }

private:
    static EncoderParamsImpl params()
    {
        EncoderParamsImpl s;
        s.width = 64;
        s.height = 64;
        return s;
    }
    Sequence sequence_;
    std::shared_ptr<SourceBuffer> source_;
};

TEST(M2VIndex, HandCheckedWordsAndFooter)
{
    PictureMaker make;
    const auto I = make.make(kPictureI, 2, 2, false), B0 = make.make(kPictureB, 0, 3, true), B1 = make.make(kPictureB, 1, 2, false);
    IndexInfoCollector c(3, 1, false);
    c.start_gop(3);
    c.setGopHeader(2, 88, true);
    c.start_picture(0, 0, *I);
    c.setPictureSize(0x1234);
    c.start_picture(0x1234, 1, *B0);
    c.setPictureSize(0x100);
    c.start_picture(0x2000, 2, *B1);
    c.setLastPictureSize(0x2345); // the GOP's bytes: the last picture runs to its end
    c.addStreamBytes(0x123456789ABCull);
    c.write_footer();
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x01, 0xB2,
        // 3 pictures | 7 fields | temporal reference 0 coded second | 76-byte sequence header | GOP header
        // 88 bytes in | closed
        0x18, 0x76, 0x00, 0xB1,
        // 0x1234 bytes | 2 fields | temporal reference 2 | I | frame picture | no repeat
        0x01, 0x23, 0x48, 0x4E,
        // 0x100 bytes | 3 fields | 0 | B | frame | repeat_first_field
        0x00, 0x10, 0x0C, 0x1F,
        // 0x2345 - 0x2000 bytes | 2 fields | 1 | B | frame | no repeat
        0x00, 0x34, 0x58, 0x3E,
        // total 0x123456789ABC + 52, index size 52, version 2, "INDX"
        0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x12, 0x34, 0xFF, 0xFF, 0x56, 0x78, 0xFF, 0xFF, 0x9A, 0xF0,
        0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x34, 0xFF, 0xFF, 0x00, 0x02, 0x49, 0x4E, 0x44, 0x58};
    EXPECT_EQ(std::vector<uint8_t>(c.data(), c.data() + c.size()), expected);
}

TEST(M2VIndex, GrowthRetryAndPerGopBuffers)
{
    PictureMaker make;
    // Thirty progressive pictures of six fields: 180 fields, kept modulo 128; six reads as 2.
    auto fill = [&](IndexInfoCollector& c) {
        for (int g = 0; g < 3; ++g) {
            c.start_gop(30);
            c.setGopHeader(1, 20, false);
            for (int i = 0; i < 30; ++i) {
                const auto p = make.make(i == 0 ? kPictureI : kPictureP, i, 6, true);
                c.start_picture(unsigned(i * 100), unsigned(i), *p);
                c.setPictureSize(100);
            }
            c.addStreamBytes(3000);
        }
        c.write_footer();
    };
    IndexInfoCollector sized(90, 3, false), growing(0, 1, false);
    fill(sized);
    fill(growing);
    ASSERT_EQ(growing.size(), 4u + 3 * 31 * 4 + 32);
    EXPECT_EQ(std::vector<uint8_t>(growing.data(), growing.data() + growing.size()),
              std::vector<uint8_t>(sized.data(), sized.data() + sized.size()));
    EXPECT_EQ(growing.word(4), 30u << 27 | 52u << 20 | 1u << 16 | 20u << 1);
    EXPECT_EQ(growing.word(8), 100u << 12 | 2u << 10 | 1u << 3 | 3u << 1 | 1u);

    // A GOP coded again keeps one word per picture and the field sum of the last attempt.
    IndexInfoCollector retried(2, 1, false);
    retried.start_gop(2);
    const size_t restart = retried.restartPosition();
    const auto three = make.make(kPictureI, 0, 3, true), two = make.make(kPictureI, 0, 2, false);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt)
            retried.rewind(restart);
        for (int i = 0; i < 2; ++i)
            retried.start_picture(0, unsigned(i), attempt ? *two : *three);
    }
    EXPECT_EQ(retried.size(), 16u);
    EXPECT_EQ((retried.word(4) >> 20) & 127, 4u);

    // Per GOP the buffer holds just the current GOP: its word replaces the start code.
    IndexInfoCollector perGop(2, 1, true);
    for (unsigned count : {2u, 1u}) {
        perGop.start_gop(count);
        for (unsigned i = 0; i < count; ++i)
            perGop.start_picture(0, i, *two);
    }
    EXPECT_EQ(perGop.size(), 8u);
    EXPECT_EQ(perGop.word(0) >> 27, 1u);
    EXPECT_EQ(perGop.gopWord(), perGop.data());
}

TEST(M2VIndex, MarkerNamesAsUtf8)
{
    const std::pair<std::string, std::string> names[] = {
        {"Kapitel 3 \xE2\x80\x93 Ende", "Kapitel 3 \xE2\x80\x93 Ende"}, // en dash kept
        {"\xF0\x9F\x8E\xAC", "\xF0\x9F\x8E\xAC"},                       // four-byte character kept
        {"a\xFFz", "a?z"},                                             // not UTF-8
        {"\xC3", "?"},                                                 // cut short
        {"\xC0\xAF", "??"},                                            // overlong form
        {"\xED\xA0\x80", "???"},                                       // surrogate
        {std::string("x\0y", 3), "x?y"},                               // zero byte
    };
    for (const auto& [in, out] : names)
        EXPECT_EQ(marker_name_utf8(in), out) << in;
}

// The user data, GOP flags and picture count of an elementary stream, read by ffmpeg's header tracer.
struct TracedStream {
    std::vector<std::string> userData;
    std::vector<int> gopFirstPicture; // pictures before each GOP header
    std::vector<int> gopClosed;
    int pictures = 0;
};

TracedStream trace(const M2VTest::TempDir& dir, const std::vector<uint8_t>& stream)
{
    const auto path = dir.path / "traced.m2v";
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(stream.data()), long(stream.size()));
    }
    const std::string text =
        M2VTest::runCapture("ffmpeg -v info -i '" + path.string() + "' -c copy -bsf:v trace_headers -f null - 2>&1");
    TracedStream t;
    std::istringstream lines(text);
    std::string line;
    const std::regex byte(R"(user_data\[\d+\]\s+[01]+ = (\d+))"), closed(R"(closed_gop\s+([01]) = )");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (line.find("] User Data") != std::string::npos)
            t.userData.emplace_back();
        else if (std::regex_search(line, m, byte) && !t.userData.empty())
            t.userData.back() += char(std::stoi(m[1]));
        else if (line.find("] Group of Pictures Header") != std::string::npos)
            t.gopFirstPicture.push_back(t.pictures);
        else if (std::regex_search(line, m, closed))
            t.gopClosed.push_back(std::stoi(m[1]));
        else if (line.find("] Picture Header") != std::string::npos)
            ++t.pictures;
    }
    return t;
}

TEST(M2VIndex, ChapterMarkersSurviveDecoding)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 176, h = 144, n = 60;
    const auto frames = M2VTest::makeFrames(dir, "testsrc2=s=176x144:r=30000/1001", w, h, n);
    ASSERT_EQ(frames.size(), size_t(n));
    MarkerInfo markers[4];
    markers[0].frame = 40;
    markers[0].name = std::make_shared<const std::string>("Kapitel 3 \xE2\x80\x93 Ende");
    markers[1].frame = 0;
    markers[1].name = std::make_shared<const std::string>("Opening");
    markers[2].frame = 23; // a chapter point without a name
    markers[3].frame = 52;
    markers[3].name = std::make_shared<const std::string>("Bad \xFF name");
    markers[3].time = 160000;
    EncoderParamsInternal p;
    p.setFrameDimensions(w, h);
    p.setGopPattern(15, 3, kGopOpen);
    p.setRateControlMode(kRCCCBR);
    p.setBitRate(1500000, 1500000);
    p.setMarkers(markers, 4);
    M2VTest::CapturingClient client;
    M2VTest::encodeFrames(client, p, frames, n);

    const std::string expected = "KAVRO_MARKER_INFO 1.0\n3\n"
                                 "0 0 7 Opening\n"
                                 "40 120120 18 Kapitel 3 \xE2\x80\x93 Ende\n"
                                 "52 160000 10 Bad ? name\n";
    EXPECT_EQ(construct_kavro_marker_info_string(p.impl()), expected);
    const TracedStream t = trace(dir, client.stream);
    ASSERT_EQ(t.userData.size(), 1u) << "only the first GOP carries the text";
    EXPECT_EQ(t.userData[0], expected);
    EXPECT_EQ(t.pictures, n);
    ASSERT_EQ(t.gopClosed.size(), t.gopFirstPicture.size());
    // Every chapter point starts a closed GOP; between them the open-GOP setting holds.
    for (size_t g = 0; g < t.gopFirstPicture.size(); ++g) {
        const int first = t.gopFirstPicture[g];
        const bool chapter = first == 0 || first == 23 || first == 40 || first == 52;
        EXPECT_EQ(t.gopClosed[g], chapter ? 1 : 0) << "GOP at " << first;
    }
    for (int chapter : {23, 40, 52})
        EXPECT_NE(std::find(t.gopFirstPicture.begin(), t.gopFirstPicture.end(), chapter), t.gopFirstPicture.end())
            << chapter;

    std::string warnings;
    const auto decoded = M2VTest::decode(dir, client.stream, w, h, "", &warnings);
    EXPECT_EQ(decoded.size(), size_t(n));
    EXPECT_EQ(warnings, "");

    // Markers without names write no user data at all.
    for (auto& m : markers)
        m.name.reset();
    p.setMarkers(markers, 4);
    M2VTest::CapturingClient plain;
    M2VTest::encodeFrames(plain, p, frames, n);
    EXPECT_TRUE(trace(dir, plain.stream).userData.empty());
}

} // namespace
