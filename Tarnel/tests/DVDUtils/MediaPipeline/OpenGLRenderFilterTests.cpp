// The OpenGL renderer on a headless Mesa context: a test-source frame drawn through the filter is
// read back from the framebuffer and compared with the frame the renderer was given.
#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "DVDUtils/MediaPipeline/ColorConversionFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "DVDUtils/MediaPipeline/MPLOpenGLTexture.h"
#include "DVDUtils/MediaPipeline/OpenGLRenderFilter.h"
#include "DVDUtils/MediaPipeline/VideoTestSourceFilter.h"
#include "Graphics/HeadlessGLContext.h"
#include "MPLTestWatchdog.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Keeps a copy of the first frame it draws.
class KeepingGLPin : public OpenGLRenderInputPin {
public:
    using OpenGLRenderInputPin::OpenGLRenderInputPin;
    std::vector<unsigned char> firstFrame()
    {
        std::lock_guard lock(m_mutex);
        return m_first;
    }
    int renders = 0;

protected:
    void render(int command) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_first.empty())
                m_first.assign(currentSample()->getDataPtr(), currentSample()->getDataPtr() + currentSample()->getLength());
            ++renders;
        }
        OpenGLRenderInputPin::render(command);
    }

private:
    std::mutex m_mutex;
    std::vector<unsigned char> m_first;
};

class KeepingGLFilter : public OpenGLRenderFilter {
public:
    MPLVideoRenderInputPin* createInputPin() override { return new KeepingGLPin(this); }
    KeepingGLPin& pin() { return *static_cast<KeepingGLPin*>(inputPin()); }
};

MPLParams sourceConfig(const char* format, uint32_t width, uint32_t height)
{
    MPLParams config;
    config.setString("formatName", format);
    config.setUInt32("width", width);
    config.setUInt32("height", height);
    config.setUInt32("durationInSeconds", 1);
    return config;
}

// The ARGB words the renderer should show for the frame it was given.
std::vector<uint32_t> expectedPicture(const std::vector<unsigned char>& frame, const char* format, int w, int h,
                                      int rowBytes)
{
    std::vector<uint32_t> words(size_t(w) * size_t(h));
    if (std::strcmp(format, "ARGB") == 0) {
        for (int y = 0; y < h; ++y)
            std::memcpy(words.data() + size_t(y) * size_t(w), frame.data() + size_t(y) * size_t(rowBytes), size_t(w) * 4);
    } else {
        TwoVUYtoYUV444_Scalar(frame.data(), rowBytes, words.data(), w * 4, w, h);
        YUV444toARGB_Scalar(words.data(), w * 4, w, 0, h);
    }
    return words;
}

int largestChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return largest;
}

} // namespace

// The 4:2:2 frames come from the test source through the colour converter.
TEST(OpenGLRenderFilter, DrawsTheTestSourceFramePixelForPixel)
{
    const struct {
        const char* format;
        int tolerance;
    } cases[] = { { "ARGB", 0 }, { "2vuy", 2 } };
    constexpr int kWidth = 720, kHeight = 480;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Watchdog watchdog("OpenGL render of a test frame", 120);
        auto* context = new Platform::HeadlessGLContext(kWidth, kHeight);
        if (!context->valid()) {
            context->release();
            GTEST_SKIP() << "no headless OpenGL context";
        }
        {
            const bool convert = std::strcmp(c.format, "ARGB") != 0;
            VideoTestSourceFilter source;
            ASSERT_EQ(0, source.configure(sourceConfig("ARGB", kWidth, kHeight)));
            ColorConversionFilter converter;
            MPLParams conversion;
            conversion.setString("pixelFormat", c.format);
            ASSERT_EQ(0, converter.configure(conversion));
            KeepingGLFilter renderer;
            MPLParams config;
            void* pointer = static_cast<Platform::OpenGLContext*>(context);
            config.setPointer("openGLContext", pointer);
            ASSERT_EQ(0, renderer.configure(config));
            MPLTimeValue latency;
            renderer.getLatency(latency);
            EXPECT_EQ(33000, latency.value);

            MPLGraph graph;
            graph.addFilter(&source, "src");
            graph.addFilter(&renderer, "gl");
            if (convert) {
                graph.addFilter(&converter, "conv");
                ASSERT_EQ(0, graph.connectFilters({ "src", "conv", "gl" }));
            } else {
                ASSERT_EQ(0, graph.connectFilters({ "src", "gl" }));
            }
            ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused));
            renderer.waitForStateChangeComplete();
            ASSERT_EQ(1, renderer.pin().renders);

            ASSERT_TRUE(context->makeCurrent());
            const std::vector<uint32_t> shown = context->readPixels();
            context->doneCurrent();
            const std::vector<uint32_t> expected =
                expectedPicture(renderer.pin().firstFrame(), c.format, kWidth, kHeight, int(renderer.pin().rowBytes()));
            int worst = 0;
            size_t firstBad = shown.size();
            for (size_t i = 0; i < shown.size(); ++i) {
                const int d = largestChannelDifference(shown[i], expected[i]);
                if (d > c.tolerance && firstBad == shown.size())
                    firstBad = i;
                worst = std::max(worst, d);
            }
            EXPECT_LE(worst, c.tolerance) << "first at x " << firstBad % kWidth << " y " << firstBad / kWidth;
            // The squares where the source puts them (4:2:2 within two levels of the ARGB colours).
            const struct {
                int x, y;
                uint32_t word;
            } probes[] = { { 10, 10, 0xFF7F7F7F }, { 150, 150, 0xFF000000 }, { 550, 150, 0xFFFFFFFF } };
            for (const auto& p : probes)
                EXPECT_LE(largestChannelDifference(p.word, shown[size_t(p.y) * kWidth + size_t(p.x)]), c.tolerance)
                    << p.x << "," << p.y << " top left is the picture's top left";
            graph.changePlayState(MPLiGraph::Stopped);
        }
        context->release();
    }
}

TEST(OpenGLRenderFilter, WithoutAContextNothingIsDrawn)
{
    Watchdog watchdog("OpenGL render without a context", 60);
    VideoTestSourceFilter source;
    ASSERT_EQ(0, source.configure(sourceConfig("ARGB", 64, 48)));
    KeepingGLFilter renderer;
    ASSERT_EQ(0, renderer.configure(MPLParams()));
    MPLGraph graph;
    graph.addFilter(&source, "src");
    graph.addFilter(&renderer, "gl");
    ASSERT_EQ(0, graph.connectFilters({ "src", "gl" }));
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused));
    renderer.waitForStateChangeComplete();
    EXPECT_EQ(0, renderer.pin().renders);
    graph.changePlayState(MPLiGraph::Stopped);
}

TEST(OpenGLRenderFilter, TextureFormatsFollowThePixelFormat)
{
    const struct {
        const char* name;
        uint32_t internalFormat, format, type;
    } cases[] = {
        { "ARGB", GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV },
        { "RGB", GL_RGB, GL_RGB, GL_UNSIGNED_BYTE },
        { "2vuy", GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV }, // turned into ARGB before upload
        { "BGRA", 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MPLFilter upstreamFilter;
        MPLOutputPin upstream(&upstreamFilter);
        OpenGLRenderFilter filter;
        filter.configure(MPLParams());
        auto* pin = static_cast<OpenGLRenderInputPin*>(filter.inputPin());
        MPLParams format;
        format.setString("formatName", c.name);
        ASSERT_EQ(0, pin->connect(&upstream, format));
        EXPECT_EQ(c.internalFormat, pin->getTextureInternalFormat());
        EXPECT_EQ(c.format, pin->getTextureFormat());
        EXPECT_EQ(c.type, pin->getTextureType());
    }
    MPLiFilter* made = theFilterFactory().createFilter("OpenGLRenderFilter");
    EXPECT_NE(nullptr, dynamic_cast<OpenGLRenderFilter*>(made));
    theFilterFactory().destroyFilter(made);
}

TEST(MPLOpenGLTexture, FirstUpdateCreatesLaterOnesReplace)
{
    Platform::HeadlessGLContext context(16, 8);
    if (!context.valid())
        GTEST_SKIP() << "no headless OpenGL context";
    ASSERT_TRUE(context.makeCurrent());
    std::vector<uint32_t> pixels(16 * 8, 0xFF102030u);
    {
        MPLOpenGLTexture texture(GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4);
        EXPECT_FALSE(texture.isCreated());
        texture.update(MPLFrameData(16, 8, reinterpret_cast<const unsigned char*>(pixels.data()), 16 * 4));
        ASSERT_TRUE(texture.isCreated());
        const uint32_t name = texture.name();
        EXPECT_EQ(16, texture.rowLength());
        pixels[0] = 0xFFAABBCCu;
        texture.update(MPLFrameData(16, 8, reinterpret_cast<const unsigned char*>(pixels.data()), 16 * 4));
        EXPECT_EQ(name, texture.name()) << "the same texture, new pixels";
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 16, 8, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        texture.draw();
        const std::vector<uint32_t> shown = context.readPixels();
        EXPECT_EQ(0xFFAABBCCu, shown[0]);
        EXPECT_EQ(0xFF102030u, shown[16 * 8 - 1]) << "the quad reaches the bottom right";

        MPLOpenGLTexture packed(GL_RGB, 0x85B9, 0x85BA, 2);
        packed.construct(720, 480, 1440, nullptr);
        EXPECT_EQ(720, packed.rowLength());
    }
    context.doneCurrent();
}
