// The synthetic video source and the colour conversion filter: frames, stamps and drawing of the
// source; the converter's choices against the bridge's row converters; and the graph test source ->
// colour conversion -> file dump read back by ffmpeg.
#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "DVDUtils/MediaPipeline/ColorConversionFilter.h"
#include "DVDUtils/MediaPipeline/MPLFileDumpFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "DVDUtils/MediaPipeline/VideoTestSourceFilter.h"
#include "M2V/M2VTestSupport.h"
#include "MPLCaptureFilter.h"
#include "MPLTestWatchdog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

MPLParams sourceConfig(const char* format, uint32_t width, uint32_t height, uint32_t seconds)
{
    MPLParams config;
    config.setString("formatName", format);
    config.setUInt32("width", width);
    config.setUInt32("height", height);
    config.setUInt32("durationInSeconds", seconds);
    return config;
}

uint32_t pixel(const Received& f, uint32_t rowBytes, uint32_t x, uint32_t y)
{
    uint32_t word = 0;
    std::memcpy(&word, f.bytes.data() + y * rowBytes + x * 4, 4);
    return word;
}

TEST(VideoTestSource, OneSecondGivesThirtyStampedFramesWithSquaresAndTheTime)
{
    Watchdog watchdog("test source", 60);
    VideoTestSourceFilter source;
    ASSERT_EQ(0, source.configure(sourceConfig("ARGB", 720, 480, 1)));
    CaptureFilter sink;
    MPLGraph graph;
    graph.addFilter(&source, "src");
    graph.addFilter(&sink, "out");
    ASSERT_EQ(0, graph.connectFilters({ "src", "out" }));
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Running));
    ASSERT_TRUE(sink.pin->waitForEnd());
    graph.changePlayState(MPLiGraph::Stopped);
    const std::vector<Received>& frames = sink.pin->received;
    ASSERT_EQ(30u, frames.size());
    EXPECT_EQ((std::vector<uint64_t> { 0 }), sink.pin->segments);
    for (size_t i = 0; i < frames.size(); ++i) {
        const MPLMediaSampleProperties& p = frames[i].properties;
        EXPECT_EQ(i * 900900, p.cts);
        EXPECT_EQ(i == 0 ? 0 : (i - 1) * 900900, p.dts);
        EXPECT_EQ(i == 0, p.discontinuity);
        EXPECT_EQ(27000000u, p.timeScale);
        EXPECT_EQ(720u * 480 * 4, frames[i].bytes.size());
    }
    EXPECT_EQ(26126100u, frames.back().properties.cts);
    const Received& f = frames[1]; // CTS 900900: the digits 9 0 0 9 0 0 from x 200
    struct Probe {
        uint32_t x, y, word;
    };
    const Probe probes[] = {
        { 150, 150, 0xFF000000 }, { 250, 150, 0xFFFF0000 }, { 350, 150, 0xFF00FF00 }, { 450, 150, 0xFF0000FF },
        { 550, 150, 0xFFFFFFFF }, { 10, 10, 0xFF7F7F7F }, { 719, 479, 0xFF7F7F7F },
        { 200, 300, 0xFF0000FF },     // first digit 9, top row lit
        { 206, 306, 0xFF7F7F7F },     // 9, second row middle block unlit
        { 224 + 6, 300 + 12, 0xFF7F7F7F }, // 0, middle of the third row unlit
        { 224, 300 + 12, 0xFF0000FF },     // 0, left of the third row lit
        { 200 + 6 * 24 - 1, 300, 0xFF7F7F7F }, // the gap after the sixth digit
    };
    for (const Probe& p : probes)
        EXPECT_EQ(p.word, pixel(f, 720 * 4, p.x, p.y)) << p.x << "," << p.y;
}

TEST(VideoTestSource, SeeksToTheFrameGridAndClipsSmallPictures)
{
    VideoTestSourceFilter source;
    ASSERT_EQ(0, source.configure(sourceConfig("ARGB", 64, 48, 2)));
    struct Seek {
        int64_t to;
        uint64_t position;
    };
    for (const Seek s : { Seek { 450449, 0 }, Seek { 1351349, 900900 }, Seek { -5, 0 }, Seek { 450450, 900900 } }) {
        EXPECT_EQ(0, source.setPositions(s.to, 0, 0, 0));
        EXPECT_EQ(s.position, source.outputPin()->position()) << s.to;
    }
    EXPECT_EQ(0, source.setTimeFormat(kMPLTimeFormatMilliseconds));
    EXPECT_EQ(-1, source.setPositions(0, 0, 0, 0));
    EXPECT_EQ(900900u, source.outputPin()->position()) << "a refused seek moves nothing";
    EXPECT_EQ(-1, source.setPlaybackRate(2.0));
    source.setTimeFormat(kMPLTimeFormat27MHz);

    // A 64x48 picture is far smaller than the squares and the number: drawing stays inside it.
    Watchdog watchdog("small pictures", 60);
    CaptureFilter sink;
    MPLGraph graph;
    graph.addFilter(&source, "src");
    graph.addFilter(&sink, "out");
    ASSERT_EQ(0, graph.connectFilters({ "src", "out" }));
    EXPECT_EQ(2u * 27000000, source.getDuration()) << "from the configuration, at connection";
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Running));
    ASSERT_TRUE(sink.pin->waitForEnd());
    graph.changePlayState(MPLiGraph::Stopped);
    ASSERT_EQ(59u, sink.pin->received.size()) << "from 900900 to 2 s";
    EXPECT_EQ(900900u, sink.pin->received[0].properties.cts);
    EXPECT_EQ(0xFF7F7F7Fu, pixel(sink.pin->received[0], 64 * 4, 63, 47));

    VideoTestSourceFilter unnamed;
    MPLParams bad = sourceConfig("RGB", 64, 48, 1);
    unnamed.configure(bad);
    CaptureFilter other;
    EXPECT_EQ(-1, unnamed.getOutputPin("Output")->connect(other.pin)) << "an unknown format";
}

// The converter takes the bridge's converters in the order of its input and output formats.
TEST(ColorConversion, ChoosesConvertersAndGammaByFormats)
{
    const uint32_t width = 8, height = 4, rowBytes = width * 4;
    std::vector<uint8_t> yuv(rowBytes * height), argb(rowBytes * height);
    for (size_t i = 0; i < yuv.size(); ++i) {
        yuv[i] = static_cast<uint8_t>(16 + (i * 37) % 220);
        argb[i] = static_cast<uint8_t>((i * 53) % 256);
    }
    auto converted = [&](const char* in, const char* inGamma, const char* out, const char* outGamma, uint32_t optimised,
                         std::string* formatName, std::string* gammaName) {
        ColorConversionFilter filter;
        MPLParams config;
        config.setString("pixelFormat", out);
        config.setString("gammaCorrection", outGamma);
        config.setUInt32("useOptimizedAlgorithm", optimised);
        EXPECT_EQ(0, filter.configure(config));
        MPLParams format;
        format.setUInt32("width", width);
        format.setUInt32("height", height);
        format.setUInt32("rowBytes", rowBytes);
        format.setString("formatName", in);
        format.setString("gammaCorrection", inGamma);
        EXPECT_EQ(0, filter.checkInputFormat(format));
        filter.getOutputFormat().getString("formatName", *formatName);
        filter.getOutputFormat().getString("gammaCorrection", *gammaName);
        const std::vector<uint8_t>& input = std::string(in) == "ARGB" ? argb : yuv;
        std::vector<uint8_t> output(input.size(), 0xEE);
        unsigned long length = output.size();
        EXPECT_EQ(0, filter.transform(input.data(), input.size(), output.data(), length));
        return output;
    };
    std::vector<uint8_t> expected(rowBytes * height);
    std::string name, gamma;
    for (uint32_t optimised : { 1u, 0u }) {
        SCOPED_TRACE(optimised);
        // 4:2:2 to ARGB; to gamma 1.8 the correction is a no-op.
        TwoVUYtoYUV444_Scalar(yuv.data(), rowBytes, expected.data(), rowBytes, width, height);
        YUV444toARGB_Scalar(expected.data(), rowBytes, width, 0, height);
        EXPECT_EQ(expected, converted("2vuy", "gc22", "ARGB", "gc18", optimised, &name, &gamma));
        EXPECT_EQ("ARGB", name);
        EXPECT_EQ("gc18", gamma);
        // To gamma 2.2 every byte goes through the 1.8 -> 2.2 table.
        std::vector<uint8_t> brighter = expected;
        for (uint8_t& b : brighter)
            b = ARGB18to22Table()[b];
        EXPECT_EQ(brighter, converted("2vuy", "gcZero", "ARGB", "gc22", optimised, &name, &gamma));
        // ARGB to 4:2:2: no gamma step, but the format names the configured gamma.
        std::vector<uint8_t> packed(rowBytes * height, 0xEE);
        ARGBtoYUV422_Scalar(argb.data(), rowBytes, packed.data(), rowBytes, width, 0, height);
        EXPECT_EQ(packed, converted("ARGB", "gcZero", "2vuy", "gc18", optimised, &name, &gamma));
        EXPECT_EQ("2vuy", name);
        EXPECT_EQ("gc18", gamma);
        // Same format, same gamma: an exact copy.
        EXPECT_EQ(argb, converted("ARGB", "gc18", "ARGB", "gc18", optimised, &name, &gamma));
    }

    struct Refused {
        const char* key;
        const char* value;
    };
    for (const Refused r : { Refused { "pixelFormat", "RGB" }, Refused { "gammaCorrection", "gc24" } }) {
        ColorConversionFilter filter;
        MPLParams config;
        config.setString(r.key, r.value);
        EXPECT_EQ(-1, filter.configure(config)) << r.value;
    }
    ColorConversionFilter narrow;
    MPLParams config;
    config.setString("pixelFormat", "ARGB");
    narrow.configure(config);
    MPLParams format;
    format.setUInt32("width", 8);
    format.setUInt32("height", 4);
    format.setUInt32("rowBytes", 16);
    EXPECT_EQ(-1, narrow.checkInputFormat(format)) << "rows too short for ARGB";
    format.setUInt32("rowBytes", 32);
    format.setString("formatName", "YUV");
    EXPECT_EQ(-1, narrow.checkInputFormat(format));
}

// test source -> colour conversion -> file dump: ffmpeg reads the dump as 4:2:2 and finds the
// squares (and the grey) where the source draws them.
TEST(ColorConversion, TestSourceThroughConversionReadsBackInFfmpeg)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const std::string dump = (dir.path / "squares.uyvy").string();
    Watchdog watchdog("conversion graph", 120);
    MPLGraph graph;
    MPLFilterFactory& factory = theFilterFactory();
    MPLiFilter* source = factory.createFilter("VideoTestSourceFilter");
    MPLiFilter* convert = factory.createFilter("ColorConversionFilter");
    MPLiFilter* dumper = factory.createFilter("MPLFileDumpFilter");
    ASSERT_TRUE(source && convert && dumper);
    ASSERT_EQ(0, source->configure(sourceConfig("ARGB", 720, 480, 1)));
    MPLParams conversion;
    conversion.setString("pixelFormat", "2vuy");
    ASSERT_EQ(0, convert->configure(conversion));
    MPLParams file;
    file.setString("fileName", dump);
    ASSERT_EQ(0, dumper->configure(file));
    graph.addFilter(source, "src");
    graph.addFilter(convert, "conv");
    graph.addFilter(dumper, "dump");
    ASSERT_EQ(0, graph.connectFilters({ "src", "conv", "dump" }));
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Running));
    EXPECT_TRUE(dynamic_cast<MPLFileDumpFilter*>(dumper)->inputPin()->waitForEndOfStream(60000));
    graph.changePlayState(MPLiGraph::Stopped);
    graph.disconnectFilters({ "src", "conv", "dump" });
    graph.removeFilters({ "src", "conv", "dump" });
    factory.destroyFilter(source);
    factory.destroyFilter(convert);
    factory.destroyFilter(dumper);

    // The converter keeps the input's row bytes (720 ARGB words): each 4:2:2 row fills the first half
    // of its row. Packed for ffmpeg, which reads rows without padding.
    const std::vector<uint8_t> rows = M2VTest::readFile(dump);
    ASSERT_EQ(30u * 720 * 4 * 480, rows.size());
    std::vector<uint8_t> packed;
    for (size_t row = 0; row < 480; ++row)
        packed.insert(packed.end(), rows.begin() + long(row * 2880), rows.begin() + long(row * 2880 + 1440));
    const std::string uyvy = (dir.path / "first.uyvy").string();
    std::ofstream(uyvy, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
    const std::string rgb = (dir.path / "squares.rgb").string();
    ASSERT_EQ(0, M2VTest::run("ffmpeg -v error -y -f rawvideo -pix_fmt uyvy422 -s 720x480 -i '" + uyvy
                              + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + rgb + "'"));
    const std::vector<uint8_t> pixels = M2VTest::readFile(rgb);
    ASSERT_EQ(720u * 480 * 3, pixels.size());
    struct Probe {
        uint32_t x, y;
        uint8_t r, g, b;
    };
    const Probe probes[] = { { 150, 150, 0, 0, 0 },   { 250, 150, 255, 0, 0 },     { 350, 150, 0, 255, 0 },
                             { 450, 150, 0, 0, 255 }, { 550, 150, 255, 255, 255 }, { 10, 10, 127, 127, 127 },
                             { 650, 150, 127, 127, 127 } };
    for (const Probe& p : probes) {
        const uint8_t* px = pixels.data() + (p.y * 720 + p.x) * 3;
        EXPECT_NEAR(p.r, px[0], 6) << p.x << "," << p.y;
        EXPECT_NEAR(p.g, px[1], 6) << p.x << "," << p.y;
        EXPECT_NEAR(p.b, px[2], 6) << p.x << "," << p.y;
    }
}

} // namespace
