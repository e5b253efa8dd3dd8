// The engine's video input over videos laid out in memory: which GOPs make a VOBU, how stills are cut
// and short VOBUs stretched, what the packs carry (repeated sequence headers, caption user data, end
// codes appended or blanked), the payload sizes and buffer sizes, the first pack's time and the
// angles' compatibility.
#include "Compiler/CHDCloseCaptionParser.h"
#include "HDDVDMuxer/DVDVideoInput.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDMuxTestSupport.h"
#include "HDMuxVideoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace HDMuxVideoTest;

namespace {

std::shared_ptr<LaidOutVideo> video(const std::vector<GOPSpec>& gops, double rate = kFrameRate_2997i,
                                    uint32_t width = 720, uint32_t pictureSize = 3000, int32_t format = 2)
{
    return std::make_shared<LaidOutVideo>(gops, rate, width, pictureSize, format);
}

std::vector<GOPSpec> gopsOf(const std::vector<uint32_t>& sizes)
{
    std::vector<GOPSpec> gops;
    for (uint32_t n : sizes)
        gops.push_back(GOPSpec{n});
    return gops;
}

std::vector<uint8_t> inserted(std::vector<uint8_t> bytes, size_t at, const std::vector<uint8_t>& what)
{
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), what.begin(), what.end());
    return bytes;
}

const std::vector<uint8_t> kEndCode = {0x00, 0x00, 0x01, 0xB7};

std::vector<uint8_t> plus(std::vector<uint8_t> bytes, const std::vector<uint8_t>& tail)
{
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

} // namespace

TEST(HDMuxVideoInputTest, VOBUsAreWholeGOPsBetweenTheLimits)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> gops;
        double rate;
        uint32_t framesLeft;
        double timeLeft;
        bool shortLimit;
        bool keepBoundaryFlag;
        uint32_t frames;
        double duration;
        bool atBoundary;
    };
    const double gop6 = 6 * double(kNTSCFrame);
    const Case cases[] = {
        {"one 15-frame GOP, 5 s left", {15, 15, 15, 15, 15, 15, 15, 15, 15, 15}, kFrameRate_2997i, 150, 135000000,
         false, false, 15, 13513500, false},
        {"three 6-frame GOPs before a chapter", {6, 6, 6, 15}, kFrameRate_2997i, 18, 3 * gop6, false, false, 18,
         16216200, true},
        {"the same, boundary flag kept", {6, 6, 6, 15}, kFrameRate_2997i, 18, 3 * gop6, false, true, 18, 16216200,
         false},
        {"a 10-frame rest would pass 1.0 s", {20, 10}, kFrameRate_2997i, 30, 30 * double(kNTSCFrame), true, false, 20,
         18018000, false},
        {"a 10-frame rest within 1.2 s joins", {20, 10}, kFrameRate_2997i, 30, 30 * double(kNTSCFrame), false, false,
         30, 27027000, true},
        // Too short to reach the minimum, so never marked as ending on the boundary.
        {"a single NTSC frame is stretched to 24 fields", {1}, kFrameRate_2997i, 1, double(kNTSCFrame), false, false,
         1, 10810800, false},
        {"a single PAL frame is stretched to 21 fields", {1}, kFrameRate_25i, 1, double(kPALFrame), false, false, 1,
         11340000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDVDVideoInput input(video(gopsOf(c.gops), c.rate));
        input.Initialize();
        HDMuxTest::AssertionCount asserts;
        CFrameSCRPair pair(c.framesLeft, c.timeLeft);
        const int32_t status = input.ScanFramesForVOBU(&pair, c.shortLimit, c.keepBoundaryFlag);
        EXPECT_TRUE(status == 0 || status == EOF_ERR) << std::hex << status;
        EXPECT_EQ(pair.GetFrameID(), c.frames);
        EXPECT_EQ(pair.GetSCR(), c.duration);
        EXPECT_EQ(input.IsVOBUAtBoundary(), c.atBoundary);
        EXPECT_EQ(input.GetReaderInfoObj()->VobuSequence().size(), c.frames);
        EXPECT_EQ(double(input.GetAUSequenceEndTime() - input.GetAUSequenceStartTime()), c.duration);
        EXPECT_TRUE(input.AreAllNormalDescsInVOBU());
        EXPECT_EQ(asserts.count, 0);
    }
}

TEST(HDMuxVideoInputTest, LongStillIsCutIntoHalfSecondPieces)
{
    // A 3 s still: pieces of 0.5005 s at 29.97 (half a second at 25) while 0.9 s or more are left, the
    // first with the picture, then the rest.
    struct Case {
        const char* what;
        double rate;
        std::vector<double> durations;
    };
    const Case cases[] = {
        {"29.97", kFrameRate_2997i, {13513500, 13513500, 13513500, 13513500, 13513500, 13432500}},
        {"25", kFrameRate_25i, {13500000, 13500000, 13500000, 13500000, 13500000, 13500000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto still = video({GOPSpec{1, true, 0, 81000000}}, c.rate);
        CDVDVideoInput input(still);
        input.Initialize();
        HDMuxTest::AssertionCount asserts;
        const Packed packed = packAll(input, 100, 81000000.0);
        EXPECT_EQ(packed.vobuDurations, c.durations);
        EXPECT_EQ(packed.vobuFrames, std::vector<uint32_t>(6, 1));
        // Only the first VOBU carries bytes: the headers, the picture and the end code.
        ASSERT_EQ(packed.vobuStarts.size(), 6u);
        for (size_t i = 1; i < packed.vobuStarts.size(); ++i)
            EXPECT_EQ(packed.vobuStarts[i], packed.bytes.size());
        EXPECT_EQ(packed.bytes, plus(still->bytes, kEndCode));
        EXPECT_TRUE(input.IsLastAUReached());
        EXPECT_TRUE(input.IsMediaProcessingDone());
        EXPECT_FALSE(input.AreAllNormalDescsInVOBU());
        EXPECT_EQ(asserts.count, 0);
    }
}

TEST(HDMuxVideoInputTest, PacksCarryHeadersCaptionsAndEndCodes)
{
    const std::vector<GOPSpec> plain = gopsOf({15, 15, 15});
    std::vector<GOPSpec> noSecondHeader = plain;
    noSecondHeader[1].seqHeader = false;
    auto lastFlags = [&](uint32_t flags) {
        std::vector<GOPSpec> gops = plain;
        gops.back().lastFlags = flags;
        return gops;
    };
    auto zeroedTail = [](std::vector<uint8_t> bytes) {
        std::fill(bytes.end() - 4, bytes.end(), uint8_t(0));
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<GOPSpec> gops;
        int32_t format;
        bool multiAngle;
        // The packed bytes expected from the laid-out file.
        std::function<std::vector<uint8_t>(const LaidOutVideo&)> expected;
    };
    const std::vector<uint8_t> storedHeader = [] {
        std::vector<uint8_t> h(std::begin(LaidOutVideo::kSeqHeader), std::end(LaidOutVideo::kSeqHeader));
        h.insert(h.end(), std::begin(LaidOutVideo::kSeqExt), std::end(LaidOutVideo::kSeqExt));
        return h;
    }();
    const Case cases[] = {
        {"an end code appended to the last picture", plain, 2, false,
         [](const LaidOutVideo& v) { return plus(v.bytes, kEndCode); }},
        {"the stored header repeated at a VOBU without one", noSecondHeader, 2, false,
         [&](const LaidOutVideo& v) { return plus(inserted(v.bytes, v.gopHeaderAt[1], storedHeader), kEndCode); }},
        {"MPEG-1: a header without extension", [&] {
             std::vector<GOPSpec> g = noSecondHeader;
             return g;
         }(),
         1, false,
         [&](const LaidOutVideo& v) {
             const std::vector<uint8_t> header(std::begin(LaidOutVideo::kSeqHeader), std::end(LaidOutVideo::kSeqHeader));
             return plus(inserted(v.bytes, v.gopHeaderAt[1], header), kEndCode);
         }},
        {"an end code in the file is blanked, one appended", lastFlags(0x04000000), 2, false,
         [&](const LaidOutVideo& v) { return plus(zeroedTail(v.bytes), kEndCode); }},
        {"asked for an end code: appended once", lastFlags(0x08000000), 2, false,
         [](const LaidOutVideo& v) { return plus(v.bytes, kEndCode); }},
        {"the file's end code kept", lastFlags(0x0C000000), 2, false, [](const LaidOutVideo& v) { return v.bytes; }},
        {"angle block: no end code added", plain, 2, true, [](const LaidOutVideo& v) { return v.bytes; }},
        {"angle block: the file's end code blanked", lastFlags(0x0C000000), 2, true,
         [&](const LaidOutVideo& v) { return zeroedTail(v.bytes); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = video(c.gops, kFrameRate_2997i, 720, 3000, c.format);
        CDVDVideoInput input(v);
        input.Initialize();
        input.SetMultiAngleMux(c.multiAngle);
        HDMuxTest::AssertionCount asserts;
        // One GOP per VOBU: 0.5005 s each, and enough time left for another.
        const Packed packed = packAll(input, 45, 45 * double(kNTSCFrame));
        EXPECT_EQ(packed.vobuFrames, std::vector<uint32_t>(3, 15));
        EXPECT_EQ(packed.bytes, c.expected(*v));
        for (size_t start : packed.vobuStarts) {
            ASSERT_LT(start + 4, packed.bytes.size());
            EXPECT_EQ(std::vector<uint8_t>(packed.bytes.begin() + start, packed.bytes.begin() + start + 4),
                      (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB3}));
        }
        EXPECT_TRUE(input.IsMediaProcessingDone());
        EXPECT_TRUE(input.IsLastAUReached());
        EXPECT_EQ(input.GetNumAUProcessed(), 45u);
        EXPECT_EQ(asserts.count, 0);
    }
}

TEST(HDMuxVideoInputTest, H264PacksAreTheFileWithoutEndCode)
{
    std::vector<GOPSpec> gops = gopsOf({12, 12, 12, 12});
    for (GOPSpec& g : gops)
        g.seqHeader = g.gopHeader = false;
    gops.back().lastFlags = 0x08000000;
    auto v = video(gops, kFrameRate_5994p, 1280, 2500, 5);
    CAVCVideoInput input(v);
    input.Initialize();
    EXPECT_FALSE(input.IsMPEGVideoStream());
    EXPECT_EQ(input.GetVideoCodingType(), CDVDVideoInput::kCodingAVC);
    HDMuxTest::AssertionCount asserts;
    // GOPs of 0.2 s: two make a VOBU.
    const Packed packed = packAll(input, 48, 48 * 450450.0);
    EXPECT_EQ(packed.vobuFrames, (std::vector<uint32_t>{24, 24}));
    EXPECT_EQ(packed.bytes, v->bytes);
    EXPECT_TRUE(input.IsLastAUReached());
    EXPECT_TRUE(input.IsMediaProcessingDone());
    EXPECT_EQ(asserts.count, 0);
}

TEST(HDMuxVideoInputTest, CaptionUserDataFollowsEachGOPHeader)
{
    const std::string file = "00:00:00:00 9420 9420 c849 942f\n00:00:01:00 9420\n";
    for (bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "caption file" : "no caption file");
        auto v = video(gopsOf({15, 15, 15}));
        CHDCloseCaptionParser parser(nullptr);
        if (withFile)
            parser.SetData(file.data(), file.size());
        EXPECT_EQ(parser.DoParse(v.get(), 0, 45 * kNTSCFrame), withFile ? 0 : CHDCloseCaptionParser::kNoData);
        CDVDVideoInput input(v);
        input.Initialize();
        input.AttachCCParser(&parser);
        HDMuxTest::AssertionCount asserts;
        const Packed packed = packAll(input, 45, 45 * double(kNTSCFrame));

        std::vector<uint8_t> expected = v->bytes;
        if (withFile) {
            // Behind each GOP header (8 bytes), last GOP first so that the offsets stay: 30 fields each,
            // the first GOP starting on field 0.
            CHDCloseCaptionParser reference(nullptr);
            reference.SetData(file.data(), file.size());
            ASSERT_EQ(reference.DoParse(kTimeCode2997, 0, 45 * kNTSCFrame), 0);
            for (int g = 2; g >= 0; --g) {
                std::vector<uint8_t> data(256);
                uint32_t length = 0;
                ASSERT_EQ(reference.BuildUserData(uint32_t(15 * g), 0, 30, data.data(), 256, length), 0);
                data.resize(length);
                const size_t gopHeaderEnd = v->gopHeaderAt[size_t(g)] + 22 + 8;
                expected = inserted(expected, gopHeaderEnd, data);
            }
            const size_t first = v->gopHeaderAt[0] + 30;
            EXPECT_EQ(std::vector<uint8_t>(packed.bytes.begin() + first, packed.bytes.begin() + first + 15),
                      (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB2, 0x43, 0x43, 0x01, 0xF8, 0x9E, 0xFF, 0x94, 0x20,
                                            0xFE, 0x80, 0x80}));
        }
        EXPECT_EQ(packed.bytes, plus(expected, kEndCode));
        EXPECT_EQ(asserts.count, 0);
    }
}

TEST(HDMuxVideoInputTest, GOPWithoutGOPHeaderGetsNoCaptionData)
{
    // The second GOP has no GOP header before its picture: its caption data has no place and is left out;
    // the others get theirs and the packs still carry every byte of the file.
    std::vector<GOPSpec> gops = gopsOf({15, 15, 15});
    gops[1].gopHeader = false;
    auto v = video(gops);
    const std::string file = "00:00:00:00 9420\n";
    CHDCloseCaptionParser parser(nullptr);
    parser.SetData(file.data(), file.size());
    ASSERT_EQ(parser.DoParse(v.get(), 0, 45 * kNTSCFrame), 0);
    CDVDVideoInput input(v);
    input.Initialize();
    input.AttachCCParser(&parser);
    HDMuxTest::AssertionCount asserts;
    const Packed packed = packAll(input, 45, 45 * double(kNTSCFrame));
    EXPECT_EQ(asserts.count, 1);
    const size_t userData = 9 + 3 * 30;
    EXPECT_EQ(packed.bytes.size(), v->bytes.size() + 2 * userData + 4);
    size_t found = 0;
    for (size_t i = 0; i + 3 < packed.bytes.size(); ++i)
        found += packed.bytes[i] == 0 && packed.bytes[i + 1] == 0 && packed.bytes[i + 2] == 1 && packed.bytes[i + 3] == 0xB2;
    EXPECT_EQ(found, 2u);
}

TEST(HDMuxVideoInputTest, PayloadSizesFollowTheHeadersThePackNeeds)
{
    struct Case {
        const char* what;
        int32_t frameType;
        uint32_t extensionAUID;
        uint32_t pictureSize;
        uint16_t payload;
        uint16_t stuffing;
    };
    const Case cases[] = {
        {"P picture", 2, 99, 3000, 2025, 0},
        {"P picture with the PES extension", 2, 0, 3000, 2022, 0},
        {"I picture: PTS and DTS", 1, 99, 3000, 2015, 0},
        {"I picture with both", 1, 0, 3000, 2012, 0},
        {"100 bytes not started", 2, 99, 100, 100, 1925},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pictures without headers in front: the first unit is exactly the first picture.
        auto v = video({GOPSpec{2, false, 0, 0, false}}, kFrameRate_2997i, 720, c.pictureSize);
        v->units[0].FrameType = c.frameType;
        CDVDVideoInput input(v);
        input.Initialize();
        input.SetPESExtensionStartAUID(c.extensionAUID);
        CFrameSCRPair pair(2, 2 * double(kNTSCFrame));
        ASSERT_TRUE(input.ScanFramesForVOBU(&pair, false, false) == 0 ||
                    input.IsLastAUReached());
        uint16_t stuffing = 7;
        EXPECT_EQ(input.GetNextPayloadSize(stuffing), c.payload);
        EXPECT_EQ(stuffing, c.stuffing);
        EXPECT_EQ(input.IsPTSRequired(), c.frameType == 1);
    }
}

TEST(HDMuxVideoInputTest, BufferSizesFirstPackTimeAndPackCycle)
{
    struct Case {
        const char* what;
        double rate;
        uint32_t width;
        int32_t format;
        uint32_t buffer;
    };
    const Case cases[] = {
        {"MPEG-2 SD", kFrameRate_2997i, 720, 2, 237568},
        {"MPEG-2 HD", kFrameRate_2997i, 1920, 2, 1230848},
        {"H.264 SD", kFrameRate_2997i, 720, 5, 946176},
        {"H.264 HD", kFrameRate_5994p, 1280, 5, 1851392},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = video(gopsOf({15}), c.rate, c.width, 3000, c.format);
        std::unique_ptr<CDVDVideoInput> input =
            c.format == 5 ? std::make_unique<CAVCVideoInput>(v) : std::make_unique<CDVDVideoInput>(v);
        input->Initialize();
        EXPECT_EQ(input->GetStdBufMaxSize(), c.buffer);
        EXPECT_EQ(input->IsHDSizeResolution(), c.width > 720 || c.rate > 30);
    }

    // The first picture ends 3030 bytes into the file: 1018 bytes behind the first pack's payload.
    CDVDVideoInput input(video(gopsOf({15})));
    input.Initialize();
    EXPECT_EQ(input.GetFrameDuration(), 900900u);
    EXPECT_EQ(input.GetFrameDuration90K(), 3003u);
    EXPECT_EQ(input.CalculateMuxInitVariables(), 2.0 * 900900);
    EXPECT_EQ(input.GetReaderInfoObj()->GetNextPacketTime(), 197764.0); // (2 x 2048 + 1018 + 4115) bytes
    CFrameSCRPair pair(15, 15 * double(kNTSCFrame));
    input.ScanFramesForVOBU(&pair, false, false);
    uint16_t stuffing = 0;
    input.GetNextPayloadSize(stuffing);
    EXPECT_EQ(input.UpdateNextPacketCycle(0, 0), 0);
    EXPECT_NEAR(input.GetReaderInfoObj()->GetNextPacketTime(), (3030 - 2012 + 19 + 2048) * 27000000.0 / 1260000.0,
                1e-6);
    EXPECT_EQ(input.CalculateFrameGridTime(900901), 2u * 900900);

    // A first picture that ends inside the first pack takes that one pack.
    CDVDVideoInput small(video({GOPSpec{2, false, 0, 0, false}}, kFrameRate_2997i, 720, 100));
    small.Initialize();
    small.CalculateMuxInitVariables();
    EXPECT_EQ(small.GetReaderInfoObj()->GetNextPacketTime(), 132064.0); // (2048 + 4115) bytes

    // Without picture 0 nothing can be multiplexed.
    auto broken = video(gopsOf({15}));
    broken->eofAnswer = int32_t(0x80001010);
    CDVDVideoInput refused(broken);
    refused.Initialize();
    EXPECT_EQ(HDMuxTest::thrownCode([&] { refused.CalculateMuxInitVariables(); }), VIDEO_INPUTFILE_READ_ERR);
}

TEST(HDMuxVideoInputTest, AnglesMustMatch)
{
    auto base = video(gopsOf({15, 15}));
    std::vector<GOPSpec> oneHeader = gopsOf({15, 15});
    oneHeader[1].seqHeader = false;
    struct Case {
        const char* what;
        std::shared_ptr<LaidOutVideo> other;
        double otherDelay;
        int32_t expected;
    };
    const Case cases[] = {
        {"the same layout", video(gopsOf({15, 15})), 0, 0},
        {"another GOP header count", video(gopsOf({15, 15, 15})), 0, MCA_NUM_GOPS_DIFF},
        {"another frame rate", video(gopsOf({15, 15}), kFrameRate_25i), 0, ANGLE_INCOMPATIBLE_FRAME_RATE_ERR},
        {"another initial delay", video(gopsOf({15, 15})), 900900, INITIAL_DELAY_MISMATCH_IN_ANGLE_ERR},
        {"another sequence header count", video(oneHeader), 0, MCA_NUM_SEQHEADERS_DIFF},
    };
    CDVDVideoInput first(base);
    first.Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDVDVideoInput other(c.other);
        other.Initialize();
        other.SetInitialDelays(c.otherDelay, 0);
        EXPECT_EQ(first.CheckAngleCompatibility(&other), c.expected);
    }
}

TEST(HDMuxVideoInputTest, DescriptorsBlankPicturesAndReferenceEnds)
{
    auto v = video(gopsOf({3}));
    v->units[0].userData = 0xE0000000; // a blank picture
    CDVDVideoInput input(v);
    input.Initialize();
    {
        HDMuxTest::AssertionCount asserts;
        EXPECT_EQ(input.GetAUDescritor(static_cast<_VideoAccessUnitDescriptor*>(nullptr), 0), INVALID_PTR_ERR);
        EXPECT_EQ(asserts.count, 1);
    }
    EXPECT_TRUE(input.IsCurrAUBlankDescriptor());
    _VideoAccessUnitDescriptor d;
    EXPECT_EQ(input.PeekAUDescritor(&d, 2), 0);
    EXPECT_EQ(input.PeekAUDescritor(&d, 3), EOF_ERR);
    EXPECT_EQ(input.GetNextAUDescritor(&d), 0);
    EXPECT_EQ(input.GetNextAUDescritor(&d), 0);
    // The last picture comes back filled in, with EOF_ERR.
    d.auID = 99;
    EXPECT_EQ(input.GetNextAUDescritor(&d), EOF_ERR);
    EXPECT_EQ(d.auID, 2u);
    EXPECT_EQ(input.GetNextAUDescritor(&d), EOF_ERR);
    EXPECT_FALSE(input.IsCurrAUBlankDescriptor());

    // Reference pictures set the three end flags in turn as their last byte is packed.
    CDVDVideoInput packing(video(gopsOf({15})));
    packing.Initialize();
    packing.GetReaderInfoObj()->StdBuf().SetMaxBufSize(1u << 30);
    CFrameSCRPair pair(15, 15 * double(kNTSCFrame));
    packing.ResetEndOfRefFrameFlag();
    packing.ScanFramesForVOBU(&pair, false, false);
    std::vector<uint8_t> pack(2048);
    auto packOnce = [&] {
        uint16_t stuffing = 0;
        uint32_t got = 0;
        packing.Read(pack.data(), packing.GetNextPayloadSize(stuffing), got);
        return got;
    };
    // The first picture with its headers is 3030 bytes: the second pack ends it and starts the next one.
    EXPECT_EQ(packOnce(), 2012u);
    EXPECT_FALSE(packing.IsEndOfRefFrame(0));
    EXPECT_EQ(packOnce(), 2025u);
    EXPECT_TRUE(packing.IsEndOfRefFrame(0));
    EXPECT_FALSE(packing.IsEndOfRefFrame(1));
    while (!packing.IsCurrVOBUDone())
        packOnce();
    EXPECT_TRUE(packing.IsEndOfRefFrame(1) && packing.IsEndOfRefFrame(2));
    packing.ResetEndOfRefFrameFlag();
    EXPECT_FALSE(packing.IsEndOfRefFrame(0));
}

TEST(HDMuxVideoInputTest, FrameSCRPairList)
{
    CFrameSCRPairList list;
    EXPECT_EQ(list.GetNextStartFrameID(), 0xFFFFFFFFu);
    EXPECT_EQ(list.GetNextStartSCR(), 0.0);
    EXPECT_EQ(list.GetNextPair(), nullptr);
    list.DeleteNextPair();
    list.Add(15, 13513500);
    list.Add(30, 27027000);
    EXPECT_EQ(list.GetNextStartFrameID(), 15u);
    ASSERT_NE(list.PeekNextPair(1), nullptr);
    EXPECT_EQ(list.PeekNextPair(1)->GetSCR(), 27027000);
    EXPECT_EQ(list.PeekNextPair(2), nullptr);
    CFrameSCRPairList copy;
    copy.Add(1, 1);
    list.Duplicate(&copy);
    list.Duplicate(nullptr);
    EXPECT_EQ(copy.GetCount(), 2u);
    std::unique_ptr<CFrameSCRPair> taken(list.GetNextPair());
    EXPECT_EQ(taken->GetFrameID(), 15u);
    EXPECT_EQ(list.GetNextStartSCR(), 27027000);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(copy.GetNextStartFrameID(), 15u);
    CFrameSCRPair assigned;
    assigned = *copy.PeekNextPair(1);
    EXPECT_EQ(assigned.GetFrameID(), 30u);
    EXPECT_EQ(assigned.GetSCR(), 27027000);
}
