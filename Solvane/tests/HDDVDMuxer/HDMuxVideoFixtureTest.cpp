// The video input over real files parsed by the asset layer: an MPEG-2 stream and an H.264 movie made
// by ffmpeg. The payloads that the input hands to the packs, read VOBU by VOBU and concatenated, must
// be a stream that ffmpeg decodes without a message into the source's pictures: for MPEG-2 with a
// sequence header at every VOBU start, one end code at the end, and the caption file's captions,
// which ffmpeg's own caption decoder reads back from the "CC" user data.
#include "DiscTestSupport.h"
#include "Compiler/CHDCloseCaptionParser.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoH264VideoAsset.h"
#include "HDDVDMuxer/DVDVideoInput.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDMuxTestSupport.h"
#include "HDMuxVideoTestSupport.h"
#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../ToolRunner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace HDMuxVideoTest;

namespace {

std::vector<uint8_t> fileBytes(const std::string& path)
{
    return DiscTest::ReadFile(path);
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

size_t countCode(const std::vector<uint8_t>& bytes, uint8_t code)
{
    size_t n = 0;
    for (size_t i = 0; i + 3 < bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == code)
            ++n;
    return n;
}

std::string toolOutput(const std::vector<std::string>& args, int* status = nullptr)
{
    std::string out;
    const int rc = DiscTest::RunTool(args, &out, true);
    if (status)
        *status = rc;
    return out;
}

// The decoded pictures' MD5s in output order.
std::vector<std::string> frameHashes(const std::string& path, const std::string& format)
{
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-v", "error"};
    if (!format.empty())
        args.insert(args.end(), {"-f", format});
    args.insert(args.end(), {"-i", path, "-map", "0:v", "-f", "framemd5", "-"});
    std::string out;
    if (DiscTest::RunTool(args, &out) != 0)
        return {};
    std::vector<std::string> hashes;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        hashes.push_back(line.substr(line.rfind(',') + 1));
    }
    return hashes;
}

// ffmpeg decodes the whole stream and says nothing.
void expectCleanDecode(const std::string& path, const std::string& format)
{
    int status = -1;
    const std::string messages =
        toolOutput({"ffmpeg", "-hide_banner", "-v", "error", "-f", format, "-i", path, "-f", "null", "-"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages, "");
}

// Caption text ffmpeg's line-21 decoder reads from the stream's user data, as SubRip.
std::string decodedCaptions(const std::string& path, const std::string& srt)
{
    DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "movie=" + path + "[out0+subcc]", "-map",
                       "0:1", srt});
    const std::vector<uint8_t> bytes = fileBytes(srt);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(HDMuxVideoFixtureTest, MPEG2PayloadsDecodeWithHeadersEndCodeAndCaptions)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)).toStdString(); };
    // 90 NTSC pictures in GOPs of 15 with two B pictures; ffmpeg writes no end code.
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=size=720x480:rate=30000/1001", "-frames:v", "90", "-c:v", "mpeg2video", "-g",
                                 "15", "-bf", "2", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", at("clip.m2v")}),
              0);
    // "HI" at 1 s and "OK" at 2 s: resume caption loading, a row address, two letters (odd parity),
    // end of caption.
    std::ofstream(at("clip.scc")) << "Scenarist_SCC V1.0\r\n\r\n"
                                     "00:00:01:00\t9420 9420 9470 9470 c849 942f 942f\r\n\r\n"
                                     "00:00:02:00\t9420 9420 9470 9470 4fcb 942f 942f\r\n";
    const std::vector<uint8_t> source = fileBytes(at("clip.m2v"));
    ASSERT_EQ(countCode(source, 0xB7), 0u);

    auto project = DVDProject::createProject();
    auto asset = MuxerTest::parsedAsset<DVDVideoAsset>(project.get(), at("clip.m2v"));
    ASSERT_TRUE(asset);
    _VideoParamHeader header;
    asset->getVideoParamHeader(&header);
    ASSERT_EQ(header.videoAttributes.totalFrames, 90u);

    for (bool captions : {true, false}) {
        SCOPED_TRACE(captions ? "with captions" : "without a caption file");
        CHDCloseCaptionParser parser(nullptr, captions ? at("clip.scc").c_str() : nullptr);
        EXPECT_EQ(parser.DoParse(asset.get(), 0, header.totalPTS), captions ? 0 : CHDCloseCaptionParser::kNoData);
        CDVDVideoInput input(asset);
        input.Initialize();
        EXPECT_TRUE(input.IsMPEGVideoStream());
        EXPECT_EQ(input.GetStdBufMaxSize(), CDVDVideoInput::kMPEGStdBufSD);
        input.AttachCCParser(&parser);
        input.CalculateMuxInitVariables();
        // Large enough that nothing is held back by the model here; the packs' timing is not tested.
        input.GetReaderInfoObj()->StdBuf().SetMaxBufSize(1u << 30);
        LoggedAssertions asserts;
        const Packed packed = packAll(input, 90, double(header.totalPTS));
        EXPECT_EQ(asserts.count, 0) << asserts.text;
        EXPECT_TRUE(input.IsMediaProcessingDone());
        EXPECT_EQ(input.GetNumAUProcessed(), 90u);
        // ffmpeg's GOPs hold 13, 15, 15, 15, 15, 15 and 2 pictures in decode order: one GOP of 0.5 s per
        // VOBU, and the last 2-picture GOP (less than 0.4 s) joins the VOBU before it.
        ASSERT_EQ(header.numGOPHeaders, 7u);
        EXPECT_EQ(packed.vobuFrames, (std::vector<uint32_t>{13, 15, 15, 15, 15, 17}));
        for (size_t start : packed.vobuStarts) {
            ASSERT_LT(start + 4, packed.bytes.size());
            EXPECT_TRUE(packed.bytes[start] == 0 && packed.bytes[start + 1] == 0 && packed.bytes[start + 2] == 1 &&
                        packed.bytes[start + 3] == 0xB3)
                << start;
        }
        EXPECT_EQ(countCode(packed.bytes, 0xB7), 1u);
        EXPECT_EQ(std::vector<uint8_t>(packed.bytes.end() - 4, packed.bytes.end()),
                  (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB7}));
        // Caption user data behind every GOP header.
        EXPECT_EQ(countCode(packed.bytes, 0xB2) - countCode(source, 0xB2), captions ? 7u : 0u);
        if (!captions) {
            EXPECT_EQ(packed.bytes.size(), source.size() + 4);
        }

        const std::string out = at(captions ? "packed-cc.m2v" : "packed.m2v");
        writeBytes(out, packed.bytes);
        expectCleanDecode(out, "mpegvideo");
        int status = -1;
        const std::string probe = toolOutput({"ffprobe", "-v", "error", "-show_frames", "-f", "mpegvideo", out}, &status);
        EXPECT_EQ(status, 0);
        size_t count = 0;
        for (size_t p = probe.find("[FRAME]"); p != std::string::npos; p = probe.find("[FRAME]", p + 1))
            ++count;
        EXPECT_EQ(count, 90u);
        EXPECT_EQ(frameHashes(out, "mpegvideo"), frameHashes(at("clip.m2v"), ""));
        const std::string srt = decodedCaptions(out, at(captions ? "cc.srt" : "none.srt"));
        if (captions) {
            EXPECT_NE(srt.find("HI"), std::string::npos) << srt;
            EXPECT_NE(srt.find("OK"), std::string::npos) << srt;
            EXPECT_NE(srt.find("00:00:01,0"), std::string::npos) << srt;
            EXPECT_NE(srt.find("00:00:02,0"), std::string::npos) << srt;
        } else {
            EXPECT_EQ(srt.find("HI"), std::string::npos) << srt;
        }
    }
}

TEST(HDMuxVideoFixtureTest, H264PayloadsDecodeIntoTheSourcesPictures)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string movie = dir.filePath(QStringLiteral("clip.mp4")).toStdString();
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=1280x720:r=60000/1001",
                                 "-frames:v", "72", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                 "-x264-params", "keyint=12:min-keyint=12:scenecut=0", "-profile:v", "high", "-bf", "2",
                                 movie}),
              0);
    DiscFixture f;
    ASSERT_TRUE(f.disk->setNTSC(true));
    ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    auto asset = DVDVimoH264VideoAsset::createAsset(f.project.get(), f.disk, QString::fromStdString(movie));
    ASSERT_TRUE(asset);
    asset->doParse();
    asset->doParse();
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    _VideoParamHeader header;
    asset->getVideoParamHeader(&header);
    ASSERT_EQ(header.videoAttributes.totalFrames, 72u);

    CAVCVideoInput input(asset);
    input.Initialize();
    EXPECT_FALSE(input.IsMPEGVideoStream());
    EXPECT_EQ(input.GetStdBufMaxSize(), CDVDVideoInput::kAVCStdBufHD);
    input.CalculateMuxInitVariables();
    input.GetReaderInfoObj()->StdBuf().SetMaxBufSize(1u << 30);
    LoggedAssertions asserts;
    const Packed packed = packAll(input, 72, double(header.totalPTS));
    EXPECT_EQ(asserts.count, 0) << asserts.text;
    EXPECT_TRUE(input.IsMediaProcessingDone());
    EXPECT_TRUE(input.IsLastAUReached());
    // GOPs of 12 frames at 59.94 (0.2 s): VOBUs of two or three of them.
    uint32_t frames = 0;
    for (uint32_t n : packed.vobuFrames) {
        EXPECT_EQ(n % 12, 0u);
        frames += n;
    }
    EXPECT_EQ(frames, 72u);
    for (double d : packed.vobuDurations)
        EXPECT_GE(d, 10800000.0);

    // The served stream, unchanged: no end code is added to H.264.
    const uint64_t size = asset->getVideoSpec()->encodedFileSize();
    std::vector<uint8_t> served(size);
    uint64_t got = 0;
    ASSERT_EQ(asset->read(served.data(), size, 0, &got), 0);
    EXPECT_TRUE(packed.bytes == served);
    const std::string out = dir.filePath(QStringLiteral("packed.264")).toStdString();
    writeBytes(out, packed.bytes);
    expectCleanDecode(out, "h264");
    EXPECT_EQ(frameHashes(out, "h264"), frameHashes(movie, ""));
}
