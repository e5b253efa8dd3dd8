// MPEG-2 elementary files through the pipeline: the file source's pictures against ffprobe's packets,
// the syntax parser, and source -> decoder -> file dump against ffmpeg's own decode, frame for frame.
#include "DVDUtils/MediaPipeline/HevraDecoder.h"
#include "DVDUtils/MediaPipeline/M2VDecoderFilter.h"
#include "DVDUtils/MediaPipeline/M2VFileSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLFileDumpFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "DVDUtils/MediaPipeline/YUVFileSourceFilter.h"
#include "M2V/M2VTestSupport.h"
#include "MPLCaptureFilter.h"
#include "MPLTestChain.h"
#include "MPLTestWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

namespace {

using M2VTest::TempDir;
using Chain = MPLTestChain;

std::string makeStream(const TempDir& dir, const std::string& name, const std::string& args, int frames = 25,
                       const std::string& size = "720x480")
{
    const std::string path = (dir.path / name).string();
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=30000/1001 -frames:v "
                                + std::to_string(frames) + " -c:v mpeg2video " + args + " -f mpeg2video '" + path
                                + "'";
    EXPECT_EQ(0, M2VTest::run(command)) << command;
    return path;
}

std::vector<uint64_t> numbers(const std::string& text)
{
    std::vector<uint64_t> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            out.push_back(std::stoull(line));
    return out;
}

MPLParams fileConfig(const std::string& path)
{
    MPLParams config;
    config.setString("fileName", path);
    return config;
}

class M2VPipeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!M2VTest::haveFFmpeg())
            GTEST_SKIP() << "ffmpeg not available";
    }
    TempDir dir;
};

TEST_F(M2VPipeline, SourceCutsOnePicturePerSampleAtFfprobesPacketsAndDeliversTheLast)
{
    const std::string path = makeStream(dir, "closed.m2v", "-g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 -b:v 6M", 26);
    Watchdog watchdog("source run", 120);
    Chain chain;
    chain.add("M2VFileSourceFilter", fileConfig(path)).capture();
    ASSERT_EQ(0, chain.connect());
    ASSERT_TRUE(chain.runToCapture());
    const std::vector<Received>& got = chain.received();

    const std::vector<uint64_t> packets = numbers(
        M2VTest::runCapture("ffprobe -v error -show_entries packet=pos -of csv=p=0 '" + path + "'"));
    ASSERT_EQ(26u, packets.size());
    ASSERT_EQ(packets.size(), got.size());
    uint64_t offset = 0;
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(packets[i], offset) << "picture " << i;
        offset += got[i].bytes.size();
        joined.insert(joined.end(), got[i].bytes.begin(), got[i].bytes.end());
        const MPLMediaSampleProperties& p = got[i].properties;
        EXPECT_EQ(900900u, p.duration);
        EXPECT_EQ(27000000u, p.timeScale);
        EXPECT_EQ(i * 900900, p.dts);
        EXPECT_EQ((i + 1) * 900900, p.cts);
        EXPECT_EQ(i == 0, p.discontinuity);
    }
    EXPECT_EQ(M2VTest::readFile(path), joined) << "every byte, the tail after the last start code included";
    // The first sample: sequence header, group, first picture.
    ASSERT_GE(got[0].bytes.size(), 4u);
    EXPECT_EQ(0xB3, got[0].bytes[3]);
    uint32_t position = 0;
    std::vector<uint8_t> first = got[0].bytes;
    MPLMediaSample probe(first.data(), first.size(), first.size());
    EXPECT_NE(0u, M2VFileSourceOutputPin::findStartCode(&probe, position, 4));
}

TEST_F(M2VPipeline, SourceRefusesAFileWithoutSequenceHeaderAndSeeking)
{
    const std::string path = (dir.path / "bad.m2v").string();
    std::ofstream(path, std::ios::binary) << std::string("\x00\x00\x01\xB8\x00\x00\x00\x00", 8);
    M2VFileSourceFilter bad;
    EXPECT_EQ(-1, bad.configure(fileConfig(path)));
    EXPECT_EQ(nullptr, bad.getOutputPin("Output"));
    M2VFileSourceFilter missing;
    EXPECT_EQ(-1, missing.configure(MPLParams()));
    EXPECT_EQ(0, missing.setPlaybackRate(1.0));
    EXPECT_EQ(-1, missing.setPlaybackRate(2.0));
    EXPECT_EQ(-1, missing.setPositions(0, 0, 0, 0));
    struct Rate {
        uint8_t code;
        double rate;
    };
    for (const Rate r : { Rate { 1, 24000.0 / 1001 }, Rate { 3, 25 }, Rate { 4, 30000.0 / 1001 }, Rate { 5, 30 },
                          Rate { 7, 60000.0 / 1001 }, Rate { 15, 30 } })
        EXPECT_DOUBLE_EQ(r.rate, M2VFileSourceOutputPin::frameRate(r.code)) << int(r.code);
}

// Raw 4:2:0 frames: one frame per sample, a last partial frame shorter, then the end of the stream.
TEST(YUVFileSource, SendsWholeFramesThenTheRest)
{
    TempDir dir;
    const std::string path = (dir.path / "frames.yuv").string();
    const size_t frame = 64 * 48 * 3 / 2;
    std::vector<uint8_t> bytes(2 * frame + 100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    MPLParams incomplete = fileConfig(path);
    incomplete.setUInt32("width", 64);
    YUVFileSourceFilter refused;
    EXPECT_EQ(-1, refused.configure(incomplete)) << "height missing";

    MPLParams config = fileConfig(path);
    config.setUInt32("width", 64);
    config.setUInt32("height", 48);
    Watchdog watchdog("raw frames", 60);
    Chain chain;
    chain.add("YUVFileSourceFilter", config).capture();
    ASSERT_EQ(0, chain.connect());
    ASSERT_TRUE(chain.runToCapture());
    const std::vector<Received>& got = chain.received();
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(frame, got[0].bytes.size());
    EXPECT_EQ(frame, got[1].bytes.size());
    EXPECT_EQ(100u, got[2].bytes.size());
    std::vector<uint8_t> joined;
    for (const Received& r : got)
        joined.insert(joined.end(), r.bytes.begin(), r.bytes.end());
    EXPECT_EQ(bytes, joined);
}

// Field-picture streams, which neither ffmpeg's encoder nor ours writes: each field of testsrc2 is
// coded by ffmpeg as an intra-only progressive 720x240 frame with frame_pred_frame_dct set, whose
// slices and macroblocks are then exactly an intra field picture's. The headers are rewritten (480
// lines, an interlaced sequence, picture_structure top or bottom, progressive_frame 0) and the two
// fields of each frame joined, top first or bottom first.
std::vector<size_t> startCodes(const std::vector<uint8_t>& s)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1)
            at.push_back(i);
    return at;
}

void rewriteHeaders(std::vector<uint8_t>& s, size_t begin, size_t end, int structure)
{
    for (size_t i = begin; i + 8 < end; ++i) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1)
            continue;
        uint8_t* h = &s[i + 4];
        if (s[i + 3] == 0xB3) { // vertical_size_value 480
            h[1] = static_cast<uint8_t>((h[1] & 0xF0) | (480 >> 8));
            h[2] = 480 & 0xFF;
        } else if (s[i + 3] == 0xB5 && (h[0] >> 4) == 1) { // sequence extension: progressive_sequence 0
            h[1] &= ~0x08;
        } else if (s[i + 3] == 0xB5 && (h[0] >> 4) == 8) { // picture coding extension
            EXPECT_EQ(3, h[2] & 3) << "frame pictures from ffmpeg";
            EXPECT_NE(0, h[3] & 0x40) << "frame_pred_frame_dct, so no dct_type in the macroblocks";
            h[2] = static_cast<uint8_t>((h[2] & ~3) | structure);
            h[3] &= ~(0x80 | 0x02 | 0x01); // top_field_first, repeat_first_field, chroma_420_type
            h[4] &= ~0x80;                 // progressive_frame
        }
    }
}

// The picture of `s` that starts at start code `picture` with the headers in front of it (from the
// previous picture's end), and where its own data ends.
struct Coded {
    size_t headers, picture, end;
};

std::vector<Coded> codedPictures(const std::vector<uint8_t>& s)
{
    std::vector<Coded> out;
    const std::vector<size_t> codes = startCodes(s);
    size_t headers = 0;
    for (size_t k = 0; k < codes.size(); ++k) {
        if (s[codes[k] + 3] != 0x00)
            continue;
        size_t end = s.size();
        for (size_t j = k + 1; j < codes.size(); ++j) {
            const uint8_t c = s[codes[j] + 3];
            if (c == 0x00 || c == 0xB3 || c == 0xB8 || c == 0xB7) {
                end = codes[j];
                break;
            }
        }
        out.push_back({ headers, codes[k], end });
        headers = end;
    }
    return out;
}

// Two streams one after the other, each closed with a sequence end code; user data may follow the
// first end code. The first stream has 12 pictures, the second (mirrored, so a frame taken from the
// wrong stream shows) `frames` - 12.
std::string makeJoinedStream(const TempDir& dir, const std::string& name, int frames, bool userData)
{
    const std::string first = makeStream(dir, name + "-a.m2v", "-g 12 -bf 2 -b:v 6M", 12);
    const std::string second = makeStream(dir, name + "-b.m2v", "-vf hflip -g 6 -bf 2 -b:v 6M", frames - 12);
    const std::vector<uint8_t> a = M2VTest::readFile(first), b = M2VTest::readFile(second);
    const uint8_t end[4] = { 0x00, 0x00, 0x01, 0xB7 };
    const uint8_t note[12] = { 0x00, 0x00, 0x01, 0xB2, 'j', 'o', 'i', 'n', 'e', 'd', 0x2E, 0x21 };
    const std::string path = (dir.path / (name + ".m2v")).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(a.data()), std::streamsize(a.size()));
    out.write(reinterpret_cast<const char*>(end), 4);
    if (userData)
        out.write(reinterpret_cast<const char*>(note), sizeof note);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    out.write(reinterpret_cast<const char*>(end), 4);
    return path;
}

std::string makeFieldPictureStream(const TempDir& dir, const std::string& name, int frames, bool bottomFirst)
{
    auto field = [&](const char* parity) {
        const std::string path = (dir.path / (name + "." + parity + ".m2v")).string();
        EXPECT_EQ(0, M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001 -frames:v "
                                  + std::to_string(frames) + " -vf field=" + parity
                                  + " -c:v mpeg2video -g 1 -bf 0 -q:v 2 -f mpeg2video '" + path + "'"));
        return M2VTest::readFile(path);
    };
    std::vector<uint8_t> top = field("top");
    std::vector<uint8_t> bottom = field("bottom");
    const std::vector<Coded> topPictures = codedPictures(top);
    const std::vector<Coded> bottomPictures = codedPictures(bottom);
    EXPECT_EQ(size_t(frames), topPictures.size());
    EXPECT_EQ(size_t(frames), bottomPictures.size());
    std::vector<uint8_t> out;
    for (size_t i = 0; i < topPictures.size() && i < bottomPictures.size(); ++i) {
        const Coded& t = topPictures[i];
        const Coded& b = bottomPictures[i];
        rewriteHeaders(top, t.headers, t.end, 1);
        rewriteHeaders(bottom, b.headers, b.end, 2);
        // The first field brings the headers in front of the frame; the second follows directly.
        const std::vector<uint8_t>& first = bottomFirst ? bottom : top;
        const std::vector<uint8_t>& second = bottomFirst ? top : bottom;
        const Coded& f = bottomFirst ? b : t;
        const Coded& g = bottomFirst ? t : b;
        out.insert(out.end(), first.begin() + long(f.headers), first.begin() + long(f.end));
        out.insert(out.end(), second.begin() + long(g.picture), second.begin() + long(g.end));
    }
    const std::string path = (dir.path / (name + ".m2v")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return path;
}

double psnr(const uint8_t* a, const uint8_t* b, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

// The whole chain against ffmpeg's decode: same frame count, every frame above 45 dB.
TEST_F(M2VPipeline, DecodedFramesMatchFfmpegFrameForFrame)
{
    enum Coding { kFrames, kFieldsTopFirst, kFieldsBottomFirst, kJoined, kJoinedWithUserData };
    struct Case {
        const char* name;
        const char* args;
        int frames;
        Coding coding;
    };
    const Case cases[] = {
        { "progressive-closed", "-g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 -b:v 6M", 25, kFrames },
        { "interlaced-open", "-g 15 -bf 2 -flags +ildct+ilme -top 1 -b:v 8M", 31, kFrames },
        { "intra-only", "-g 1 -bf 0 -b:v 8M", 5, kFrames },
        { "bottom-first", "-g 9 -bf 1 -flags +ildct+ilme -top 0 -b:v 8M", 10, kFrames },
        { "field-pictures", "", 6, kFieldsTopFirst },
        { "field-pictures-bottom-first", "", 5, kFieldsBottomFirst },
        { "joined", "", 24, kJoined },
        { "joined-with-user-data", "", 20, kJoinedWithUserData },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.coding == kFrames ? makeStream(dir, std::string(c.name) + ".m2v", c.args, c.frames)
            : c.coding == kJoined || c.coding == kJoinedWithUserData
            ? makeJoinedStream(dir, c.name, c.frames, c.coding == kJoinedWithUserData)
            : makeFieldPictureStream(dir, c.name, c.frames, c.coding == kFieldsBottomFirst);
        if (c.coding == kFieldsTopFirst || c.coding == kFieldsBottomFirst) {
            // One coded picture per field; ffprobe sees one frame per field pair.
            const std::vector<uint8_t> bytes = M2VTest::readFile(path);
            size_t pictures = 0;
            for (size_t at : startCodes(bytes))
                pictures += bytes[at + 3] == 0x00;
            EXPECT_EQ(size_t(c.frames) * 2, pictures);
            const std::vector<uint64_t> frames = numbers(M2VTest::runCapture(
                "ffprobe -v error -show_entries frame=interlaced_frame -of csv=p=0 '" + path + "'"));
            EXPECT_EQ(std::vector<uint64_t>(size_t(c.frames), 1), frames);
            const std::string decoded = M2VTest::runCapture("ffmpeg -v error -i '" + path + "' -f null - 2>&1");
            EXPECT_EQ("", decoded) << "the field-picture fixture decodes cleanly";
        }
        const std::string dump = (dir.path / (std::string(c.name) + ".uyvy")).string();
        const std::string reference = (dir.path / (std::string(c.name) + ".ref")).string();
        ASSERT_EQ(0, M2VTest::run("ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt uyvy422 '" + reference
                                  + "'"));
        Watchdog watchdog(c.name, 120);
        Chain chain;
        chain.add("M2VFileSourceFilter", fileConfig(path)).add("M2VDecoderFilter", MPLParams());
        chain.add("MPLFileDumpFilter", fileConfig(dump));
        ASSERT_EQ(0, chain.connect());
        auto* dumper = dynamic_cast<MPLFileDumpFilter*>(chain.filter(2));
        ASSERT_NE(nullptr, dumper);
        ASSERT_TRUE(chain.run([dumper] { return dumper->inputPin()->waitForEndOfStream(60000); }));

        // Every picture handed over counts its display fields, a field pair two like a frame.
        auto* decoderFilter = dynamic_cast<M2VDecoderFilter*>(chain.filter(1));
        ASSERT_NE(nullptr, decoderFilter);
        EXPECT_EQ(2ul * unsigned(c.frames), decoderFilter->fieldCounter());
        EXPECT_EQ(2, decoderFilter->streamVersion());

        const std::vector<uint8_t> ours = M2VTest::readFile(dump);
        const std::vector<uint8_t> theirs = M2VTest::readFile(reference);
        const size_t frameBytes = 720 * 480 * 2;
        ASSERT_EQ(theirs.size(), size_t(c.frames) * frameBytes);
        ASSERT_EQ(theirs.size(), ours.size()) << "frame count";
        for (int i = 0; i < c.frames; ++i)
            EXPECT_GT(psnr(ours.data() + i * frameBytes, theirs.data() + i * frameBytes, frameBytes), 45.0)
                << "frame " << i;
        // The shared luma tool over the whole run, both sides wrapped alike so that it reads them.
        auto wrap = [](const std::string& raw) {
            const std::string nut = raw + ".nut";
            EXPECT_EQ(0, M2VTest::run("ffmpeg -v error -y -f rawvideo -pix_fmt uyvy422 -s 720x480 -framerate 30000/1001"
                                      " -i '" + raw + "' -c:v rawvideo '" + nut + "'"));
            return nut;
        };
        const std::string luma = M2VTest::runCapture("/work/shared/tools/psnr '" + wrap(dump) + "' '" + wrap(reference) + "'");
        EXPECT_TRUE(luma.rfind("inf", 0) == 0 || std::atof(luma.c_str()) > 45.0) << luma;
    }
}

// Frames leave in display order with rising stamps; quarter size and ARGB give the promised shapes.
TEST_F(M2VPipeline, OutputShapesAndDisplayOrderStamps)
{
    const std::string path = makeStream(dir, "shapes.m2v", "-g 12 -bf 2 -b:v 6M", 13);
    struct Case {
        const char* pixelFormat;
        uint32_t quarter;
        uint32_t width, height, rowBytes, bufferSize;
        const char* formatName;
    };
    const Case cases[] = {
        { "2vuy", 0, 720, 480, 1440, 1440 * 480, "2vuy" },
        { "2vuy", 1, 360, 240, 720, 720 * 256, "2vuy" },
        { "ARGB", 1, 360, 240, 1440, 1440 * 256, "ARGB" },
        { "ARGB", 0, 720, 480, 2880, 2880 * 480, "ARGB" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pixelFormat) + (c.quarter ? " quarter" : " full"));
        MPLParams config;
        config.setString("pixelFormat", c.pixelFormat);
        config.setUInt32("quarterFrame", c.quarter);
        Watchdog watchdog("shapes", 120);
        Chain chain;
        chain.add("M2VFileSourceFilter", fileConfig(path)).add("M2VDecoderFilter", config).capture();
        ASSERT_EQ(0, chain.connect());
        auto* decoder = dynamic_cast<M2VDecoderFilter*>(chain.filter(1));
        ASSERT_NE(nullptr, decoder);
        MPLParams format;
        decoder->getOutputPin("Output")->getFormat(format);
        std::string name;
        uint32_t width = 0, height = 0, rowBytes = 0;
        format.getString("formatName", name);
        format.getUInt32("width", width);
        format.getUInt32("height", height);
        format.getUInt32("rowBytes", rowBytes);
        EXPECT_EQ(c.formatName, name);
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
        EXPECT_EQ(c.rowBytes, rowBytes);
        MPLParams allocator;
        decoder->getOutputAllocatorProperties(allocator);
        uint32_t bufferSize = 0;
        allocator.getUInt32("bufferSize", bufferSize);
        EXPECT_EQ(c.bufferSize, bufferSize);

        ASSERT_TRUE(chain.runToCapture());
        const std::vector<Received>& got = chain.received();
        ASSERT_EQ(13u, got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(size_t(c.rowBytes) * c.height, got[i].bytes.size());
            EXPECT_EQ((i + 1) * 900900, got[i].properties.cts) << "display order takes the smallest stamps first";
        }
        if (std::string(c.pixelFormat) == "ARGB") {
            // Opaque words: the alpha byte of every pixel is 255 (bytes B G R A in memory).
            EXPECT_EQ(255, got[0].bytes[3]);
            EXPECT_EQ(255, got[5].bytes[size_t(c.rowBytes) * (c.height - 1) + 4 * (c.width - 1) + 3]);
        }
    }
}

// Stopping mid-stream: every blocked call returns (the source waiting for room in the decoder's
// queue or for a free sample of its own pool, the decoder waiting for input or for an output
// sample), nothing is kept, and the next run starts cleanly. Runs again and again on one graph.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 20000)
{
    for (int waited = 0; waited < milliseconds; waited += 2) {
        if (condition())
            return true;
        MPLThread::sleep(2);
    }
    return condition();
}

TEST_F(M2VPipeline, StopMidStreamReleasesEveryBlockedCall)
{
    // Each run gives up what the decoder's queue held when it was stopped and the pictures up to the
    // next sequence header: enough pictures for every run and a last one to the end.
    const std::string path = makeStream(dir, "long.m2v", "-g 12 -bf 2 -b:v 4M", 400, "352x240");
    const std::string dump = (dir.path / "stopped.uyvy").string();
    const size_t frameBytes = 352 * 240 * 2;
    Watchdog watchdog("stop mid-stream", 240);
    {
        // Source -> decoder -> file dump, stopped after a few frames (or at once), then once to the end.
        Chain chain;
        chain.add("M2VFileSourceFilter", fileConfig(path)).add("M2VDecoderFilter", MPLParams());
        chain.add("MPLFileDumpFilter", fileConfig(dump));
        ASSERT_EQ(0, chain.connect());
        auto* dumper = dynamic_cast<MPLFileDumpFilter*>(chain.filter(2));
        ASSERT_NE(nullptr, dumper);
        for (const uint64_t frames : { 3, 0, 1, 5, 2, 0, 4, 1 }) {
            SCOPED_TRACE(frames);
            ASSERT_EQ(0, chain.graph.changePlayState(MPLiGraph::Running));
            EXPECT_TRUE(waitFor([&] { return dumper->inputPin()->samplesWritten() >= frames; }));
            ASSERT_EQ(0, chain.graph.changePlayState(MPLiGraph::Stopped));
            EXPECT_EQ(0u, M2VTest::readFile(dump).size() % frameBytes) << "whole frames only";
        }
        ASSERT_EQ(0, chain.graph.changePlayState(MPLiGraph::Running));
        EXPECT_TRUE(dumper->inputPin()->waitForEndOfStream(60000)) << "a run after the stops ends normally";
        ASSERT_EQ(0, chain.graph.changePlayState(MPLiGraph::Stopped));
        const size_t bytes = M2VTest::readFile(dump).size();
        EXPECT_GT(bytes, 0u);
        EXPECT_EQ(0u, bytes % frameBytes);
    }
    {
        // A slow consumer: the decoder's input queue fills, the source waits for room and then for
        // a free sample of its own pool, the decoder waits for an output sample. Stop then.
        Chain chain;
        chain.add("M2VFileSourceFilter", fileConfig(path)).add("M2VDecoderFilter", MPLParams()).capture();
        ASSERT_EQ(0, chain.connect());
        auto* decoder = dynamic_cast<M2VDecoderFilter*>(chain.filter(1));
        ASSERT_NE(nullptr, decoder);
        chain.capturePin().delayMs = 40;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            ASSERT_EQ(0, chain.graph.changePlayState(MPLiGraph::Running));
            // The source's pool (16) is then all in the queue but the one it fills: it waits for a
            // free sample while the decoder waits for the consumer.
            // At least one picture must have reached the consumer too, however slowly the decoder runs.
            EXPECT_TRUE(waitFor([&] {
                return decoder->queuedInputCount() + 2 >= MPLTransformFilter::kInputQueueCapacity &&
                       chain.capturePin().count() > 0;
            })) << "the source must be held when the stop comes";
            ASSERT_EQ(0, chain.graph.changePlayState(MPLiGraph::Stopped));
            EXPECT_EQ(0u, decoder->queuedInputCount()) << "the stopped decoder hands its queue back";
        }
        const size_t got = chain.capturePin().count();
        EXPECT_GT(got, 0u);
        EXPECT_LT(got, 400u);
    }
}

// The skip modes step down when a picture is late and decoding takes longer than a frame (two for
// the last step), and back up only at an I picture that is on time, with a margin.
TEST(M2VDecoderSkipModes, StepsByLatenessAndAverageDecodeTime)
{
    using F = M2VDecoderFilter;
    const double d = HevraDecoder::frameDuration(4);
    EXPECT_DOUBLE_EQ(0.03336666666666666, d);
    EXPECT_DOUBLE_EQ(0.04, HevraDecoder::frameDuration(3));
    EXPECT_DOUBLE_EQ(0.03333333333333333, HevraDecoder::frameDuration(5));
    struct Case {
        F::SkipMode mode;
        bool late, intra;
        double average; // in frames
        F::SkipMode expected;
    };
    const Case cases[] = {
        { F::kAllPictures, true, false, 1.1, F::kReferencePictures },
        { F::kAllPictures, true, false, 0.9, F::kAllPictures },
        { F::kAllPictures, true, false, 3.0, F::kReferencePictures }, // one step per picture
        { F::kReferencePictures, true, true, 2.1, F::kSequenceHeadersOnly },
        { F::kReferencePictures, true, false, 1.5, F::kReferencePictures },
        { F::kSequenceHeadersOnly, true, true, 0.0, F::kSequenceHeadersOnly }, // late: never up
        { F::kSequenceHeadersOnly, false, true, 0.19, F::kReferencePictures },
        { F::kSequenceHeadersOnly, false, true, 0.21, F::kSequenceHeadersOnly },
        { F::kSequenceHeadersOnly, false, false, 0.0, F::kSequenceHeadersOnly }, // only at an I picture
        { F::kReferencePictures, false, true, 0.49, F::kAllPictures },
        { F::kReferencePictures, false, true, 0.51, F::kReferencePictures },
        { F::kAllPictures, false, true, 5.0, F::kAllPictures }, // on time: never down
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, F::nextSkipMode(c.mode, c.late, c.intra, c.average * d, d))
            << c.mode << (c.late ? " late " : " on time ") << (c.intra ? "I " : "P/B ") << c.average;
    EXPECT_EQ(40000u, F::nextAverageDecodeTime(0, 40000)) << "the first measurement is the average";
    EXPECT_EQ(31000u, F::nextAverageDecodeTime(32000, 16000));
}

// A GOP header followed by an extension, then a hand-made sequence to reach the time code.
std::vector<uint8_t> bits(const std::vector<std::pair<uint32_t, int>>& fields)
{
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    int held = 0;
    for (auto [value, n] : fields) {
        acc = (acc << n) | (value & ((uint64_t(1) << n) - 1));
        held += n;
        while (held >= 8) {
            out.push_back(static_cast<uint8_t>(acc >> (held - 8)));
            held -= 8;
        }
    }
    if (held)
        out.push_back(static_cast<uint8_t>(acc << (8 - held)));
    return out;
}

class BufferParser : public StreamParserBase {
public:
    explicit BufferParser(std::vector<std::vector<uint8_t>> buffers) : m_buffers(std::move(buffers)) {}
    bool Read(char** data, unsigned long* length) override
    {
        if (m_next >= m_buffers.size())
            return false;
        *data = reinterpret_cast<char*>(m_buffers[m_next].data());
        *length = m_buffers[m_next].size();
        ++m_next;
        return true;
    }

private:
    std::vector<std::vector<uint8_t>> m_buffers;
    size_t m_next = 0;
};

std::vector<uint8_t> sequenceAndGop(uint32_t rateCode, bool drop, uint32_t h, uint32_t m, uint32_t s, uint32_t p)
{
    return bits({ { 0x1B3, 32 }, { 720, 12 }, { 480, 12 }, { 2, 4 }, { rateCode, 4 }, { 1000, 18 }, { 1, 1 },
                  { 112, 10 }, { 0, 1 }, { 0, 1 }, { 0, 1 },
                  { 0x1B8, 32 }, { drop, 1 }, { h, 5 }, { m, 6 }, { 1, 1 }, { s, 6 }, { p, 6 }, { 1, 1 }, { 0, 1 },
                  { 0, 5 }, { 0x1B5, 32 }, { 0x12345678, 32 }, { 0x1, 24 }, { 0, 8 } });
}

TEST(StreamParserBase, TimeCodesAsIndex)
{
    struct Case {
        uint32_t rate;
        bool drop;
        uint32_t h, m, s, p;
        int index; // -1: throws
    };
    const Case cases[] = {
        { 4, true, 0, 10, 0, 0, 17982 }, { 4, true, 0, 1, 0, 2, 1800 },   { 4, true, 0, 1, 0, 0, -1 },
        { 4, true, 1, 0, 0, 0, 107892 }, { 3, true, 0, 0, 0, 0, -1 },      { 3, false, 1, 2, 3, 4, 93079 },
        { 1, false, 0, 0, 1, 0, 24 },    { 4, false, 0, 0, 1, 5, 35 },
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> stream = sequenceAndGop(c.rate, c.drop, c.h, c.m, c.s, c.p);
        // Split in the middle of the group start code: peeking refills across buffers.
        const size_t cut = 13;
        BufferParser parser({ { stream.begin(), stream.begin() + cut }, { stream.begin() + cut, stream.end() } });
        parser.next_start_code();
        parser.sequence_header();
        parser.group_of_pictures_header();
        // An extension after the group header is passed over so that the loop advances.
        parser.extension_and_user_data(1);
        EXPECT_EQ(uint64_t(stream.size() - 4) * 8, parser.bitpos());
        EXPECT_EQ(int(c.h << 24 | c.m << 16 | c.s << 8 | c.p), parser.time_code_as_bcd());
        if (c.index < 0)
            EXPECT_THROW(parser.time_code_as_index(), StreamParserBase::Exception);
        else
            EXPECT_EQ(c.index, parser.time_code_as_index());
    }
}

TEST(StreamParserBase, BadStuffingAndMpeg1AndTruncationThrowWithOffset)
{
    BufferParser stuffing({ { 0x00, 0x07, 0x00, 0x00, 0x01, 0xB3 } });
    try {
        stuffing.next_start_code();
        ADD_FAILURE() << "non-zero stuffing accepted";
    } catch (const StreamParserBase::Exception& e) {
        EXPECT_EQ(2u, e.offset);
    }
    // A sequence header without extension: an MPEG-1 stream does not parse.
    std::vector<uint8_t> mpeg1 = bits({ { 0x1B3, 32 }, { 352, 12 }, { 240, 12 }, { 1, 4 }, { 4, 4 }, { 1000, 18 },
                                        { 1, 1 }, { 20, 10 }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0x1B8, 32 } });
    BufferParser one({ mpeg1 });
    EXPECT_FALSE(one.Parse());
    const std::vector<uint8_t> cut(mpeg1.begin(), mpeg1.begin() + 7);
    try {
        HevraDecoder::scanPicture(cut.data(), cut.size());
        ADD_FAILURE() << "a cut header was accepted";
    } catch (const StreamParserBase::Exception& e) {
        EXPECT_GE(e.offset, 4u);
        EXPECT_LE(e.offset, 7u);
    }
}

// A hand-made sequence with the rarer elements: a loaded intra matrix, a quant matrix extension
// that replaces the chroma intra matrix alone, a picture display extension of an interlaced frame
// picture with repeat_first_field (three offset pairs, one of them -1), a slice with the intra slice
// fields. A sub-class sees every element through its own hook.
class HookParser : public BufferParser {
public:
    using BufferParser::BufferParser;
    int field(Field which, int n, int kind) override
    {
        calls.push_back(which);
        return BufferParser::field(which, n, kind);
    }
    int temporal_reference_(int n, int kind) override
    {
        ++temporalReferences;
        return BufferParser::temporal_reference_(n, kind);
    }
    int frame_centre_horizontal_offset_(int n, int kind) override
    {
        horizontalOffsets.push_back(BufferParser::frame_centre_horizontal_offset_(n, kind));
        return horizontalOffsets.back();
    }
    std::vector<Field> calls;
    int temporalReferences = 0;
    std::vector<int> horizontalOffsets;
};

TEST(StreamParserBase, EveryElementGoesThroughItsHook)
{
    std::vector<std::pair<uint32_t, int>> header = { { 0x1B3, 32 }, { 720, 12 }, { 480, 12 }, { 2, 4 }, { 4, 4 },
                                                     { 1000, 18 }, { 1, 1 }, { 112, 10 }, { 0, 1 }, { 1, 1 } };
    for (uint32_t i = 0; i < 64; ++i)
        header.push_back({ i + 1, 8 });
    header.push_back({ 0, 1 });
    std::vector<std::pair<uint32_t, int>> quant = { { 0x1B5, 32 }, { 3, 4 }, { 0, 1 }, { 0, 1 }, { 1, 1 } };
    for (uint32_t i = 0; i < 64; ++i)
        quant.push_back({ 7, 8 });
    quant.push_back({ 0, 1 });
    const std::vector<std::vector<std::pair<uint32_t, int>>> sections = {
        header,
        { { 0x1B5, 32 }, { 1, 4 }, { 0x48, 8 }, { 0, 1 }, { 1, 2 }, { 0, 2 }, { 0, 2 }, { 0, 12 }, { 1, 1 }, { 0, 8 },
          { 0, 1 }, { 0, 2 }, { 0, 5 } },
        { { 0x100, 32 }, { 0, 10 }, { 1, 3 }, { 0xFFFF, 16 }, { 0, 1 } },
        { { 0x1B5, 32 }, { 8, 4 }, { 0xFFFF, 16 }, { 0, 2 }, { 3, 2 }, { 1, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 },
          { 0, 1 }, { 1, 1 }, { 0, 1 }, { 0, 1 }, { 0, 1 } },
        quant,
        { { 0x1B5, 32 }, { 7, 4 }, { 0xFFFF, 16 }, { 1, 1 }, { 5, 16 }, { 1, 1 }, { 2, 16 }, { 1, 1 }, { 3, 16 }, { 1, 1 },
          { 4, 16 }, { 1, 1 }, { 6, 16 }, { 1, 1 } },
        { { 0x101, 32 }, { 5, 5 }, { 1, 1 }, { 1, 1 }, { 0, 7 }, { 0, 1 }, { 0xABCDEF, 24 } },
        { { 0x1B7, 32 } },
    };
    std::vector<uint8_t> stream;
    for (const auto& section : sections) {
        const std::vector<uint8_t> b = bits(section);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    HookParser parser({ stream });
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(1, parser.temporalReferences);
    EXPECT_EQ(1, parser.quantiserMatrix(0)[0]);
    EXPECT_EQ(64, parser.quantiserMatrix(0)[63]);
    EXPECT_EQ(7, parser.quantiserMatrix(2)[0]) << "chroma intra replaced alone";
    EXPECT_EQ(16, parser.quantiserMatrix(1)[0]);
    EXPECT_EQ(15, parser.fCode(1, 1));
    EXPECT_EQ((std::vector<int> { -1, 2, 4 }), parser.horizontalOffsets) << "three pairs; 0xFFFF reads as -1";
    EXPECT_EQ(6, parser.value(StreamParserBase::frame_centre_vertical_offset));
    EXPECT_EQ(1, parser.value(StreamParserBase::intra_slice));
    EXPECT_EQ(5, parser.value(StreamParserBase::quantiser_scale_code));
    // Picture coding extension elements in the standard's order.
    const auto pce = std::find(parser.calls.begin(), parser.calls.end(), StreamParserBase::intra_dc_precision);
    ASSERT_LE(11, parser.calls.end() - pce);
    EXPECT_EQ((std::vector<StreamParserBase::Field> { StreamParserBase::intra_dc_precision, StreamParserBase::picture_structure,
                                                       StreamParserBase::top_field_first, StreamParserBase::frame_pred_frame_dct }),
              std::vector<StreamParserBase::Field>(pce, pce + 4));

    // Hooks called with the wrong width or kind throw before reading.
    struct Misuse {
        const char* name;
        std::function<void(StreamParserBase&)> call;
    };
    const Misuse misuses[] = {
        { "marker width", [](StreamParserBase& p) { p.marker_bit_(2, StreamParserBase::kBitString); } },
        { "marker kind", [](StreamParserBase& p) { p.marker_bit_(1, StreamParserBase::kUnsigned); } },
        { "matrix size", [](StreamParserBase& p) { p.intra_quantiser_matrix_(511, StreamParserBase::kUnsigned); } },
        { "zero bits", [](StreamParserBase& p) { p.horizontal_size_value_(0, StreamParserBase::kUnsigned); } },
        { "f_code zero", [](StreamParserBase& p) { p.f_code_(0, 0, 0, StreamParserBase::kUnsigned); } },
        { "sequence header on a picture", [](StreamParserBase& p) { p.sequence_header_code_(32, 0); } },
    };
    for (const Misuse& m : misuses) {
        BufferParser misused({ { 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF } });
        EXPECT_THROW(m.call(misused), StreamParserBase::Exception) << m.name;
    }
}

// Every picture of ffmpeg-made streams: the parser's coding types and structures against ffprobe.
TEST_F(M2VPipeline, ParserReadsEveryPictureOfFfmpegStreams)
{
    const std::string path = makeStream(dir, "parse.m2v", "-g 12 -bf 2 -flags +ildct+ilme -b:v 6M", 20);
    const std::vector<uint8_t> stream = M2VTest::readFile(path);
    BufferParser unended({ stream });
    EXPECT_FALSE(unended.Parse()) << "ffmpeg writes no sequence end code";
    std::vector<uint8_t> ended = stream;
    ended.insert(ended.end(), { 0x00, 0x00, 0x01, 0xB7 });
    BufferParser whole({ ended });
    EXPECT_TRUE(whole.Parse());
    EXPECT_EQ(720, whole.value(StreamParserBase::horizontal_size_value));
    EXPECT_EQ(4, whole.value(StreamParserBase::frame_rate_code));

    const std::vector<uint64_t> packets = numbers(
        M2VTest::runCapture("ffprobe -v error -show_entries packet=pos -of csv=p=0 '" + path + "'"));
    std::string types = M2VTest::runCapture("ffprobe -v error -show_entries frame=pict_type -of csv=p=0 '" + path
                                            + "'");
    std::string displayed;
    for (char ch : types)
        if (ch == 'I' || ch == 'P' || ch == 'B')
            displayed += ch;
    ASSERT_EQ(20u, packets.size());
    std::string coded;
    for (size_t i = 0; i < packets.size(); ++i) {
        const size_t end = i + 1 < packets.size() ? packets[i + 1] : stream.size();
        const HevraPictureInfo info = HevraDecoder::scanPicture(stream.data() + packets[i], end - packets[i]);
        coded += " IPB"[info.codingType];
        EXPECT_EQ(3, info.structure);
        EXPECT_EQ(info.codingType == 1, info.sequenceHeader) << i;
    }
    // Coded I P B B ... is displayed I B B P ...: the same pictures, reordered.
    EXPECT_EQ(coded.substr(0, 4), "IPBB");
    EXPECT_EQ(displayed.substr(0, 4), "IBBP");
    std::string a = coded, b = displayed;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

} // namespace
