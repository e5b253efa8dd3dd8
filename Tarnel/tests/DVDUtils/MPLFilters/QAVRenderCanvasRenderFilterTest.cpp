// The render-canvas renderer: a test-source frame drawn through the filter into a system-memory
// canvas reads back as the frame (upside down for an on-screen orientation, whose projection is
// flipped); the canvas is held once however often the graph activates.
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "../MediaPipeline/MPLTestWatchdog.h"
#include "RenderCanvasTestChain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A system-memory canvas that says it is on screen.
class OnScreenMemoryCanvas : public QAVSystemMemoryCanvas {
public:
    using QAVSystemMemoryCanvas::QAVSystemMemoryCanvas;
    int32_t orientation() const override { return kOrientationOnScreen; }
};

} // namespace

TEST(QAVRenderCanvasRenderFilter, DrawsTheTestSourceFrameIntoAMemoryCanvas)
{
    constexpr uint32_t kWidth = 720, kHeight = 480;
    const struct {
        const char* name;
        bool onScreen;
    } cases[] = {{"offscreen", false}, {"on-screen orientation", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watchdog watchdog("canvas render of a test frame", 120);
        QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(
            c.onScreen ? new OnScreenMemoryCanvas(kWidth, kHeight) : new QAVSystemMemoryCanvas(kWidth, kHeight));
        auto* memory = static_cast<QAVSystemMemoryCanvas*>(canvas.get());
        if (!memory->hasContext())
            GTEST_SKIP() << "no headless OpenGL context";
        const DrawnFrame drawn = drawFirstFrame(kWidth, kHeight, canvas.get());
        ASSERT_EQ(1, drawn.renders);
        const std::vector<unsigned char>& frame = drawn.bytes;
        const uint32_t sourceRowBytes = drawn.rowBytes;
        ASSERT_EQ(size_t(sourceRowBytes) * kHeight, frame.size());
        // Row y in memory is the source's row y (its bottom-up rows meet the unflipped projection), or
        // row height - 1 - y under the flipped one.
        size_t badRows = 0;
        uint32_t firstBad = kHeight;
        for (uint32_t y = 0; y < kHeight; ++y) {
            const uint32_t sourceRow = c.onScreen ? kHeight - 1 - y : y;
            if (std::memcmp(memory->memory() + size_t(y) * memory->rowBytes(),
                            frame.data() + size_t(sourceRow) * sourceRowBytes, kWidth * 4) != 0) {
                ++badRows;
                firstBad = std::min(firstBad, y);
            }
        }
        EXPECT_EQ(0u, badRows) << "first differing memory row " << firstBad;
        // The black square of the test source lies at (100..199, 100..199) of the picture.
        uint32_t word = 0;
        const uint32_t row = c.onScreen ? kHeight - 1 - 150 : 150;
        std::memcpy(&word, memory->memory() + size_t(row) * memory->rowBytes() + 150 * 4, 4);
        EXPECT_EQ(0xFF000000u, word);
    }
}

TEST(QAVRenderCanvasRenderFilter, HoldsTheCanvasOnceHoweverOftenItActivates)
{
    Watchdog watchdog("canvas renderer activations", 120);
    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(new QAVSystemMemoryCanvas(64, 48));
    {
        CanvasChain chain(64, 48, canvasConfig(canvas.get()));
        MPLTimeValue latency;
        chain.renderer.getLatency(latency);
        EXPECT_EQ(2000000, latency.value);
        chain.activate(2);
        EXPECT_EQ(2, canvas->referenceCount()) << "ours and the pin's";
        EXPECT_EQ(canvas.get(), chain.renderer.pin().canvas());
    }
    EXPECT_EQ(1, canvas->referenceCount()) << "the pin let go with the filter";
}

// Without a canvas, or with a pointer that names none, the graph activates without a first frame.
TEST(QAVRenderCanvasRenderFilter, RefusesAConfigurationWithoutACanvas)
{
    Watchdog watchdog("canvas renderer without a canvas", 120);
    int notACanvas = 0;
    for (void* pointer : {static_cast<void*>(nullptr), static_cast<void*>(&notACanvas)}) {
        MPLParams config;
        if (pointer)
            config.setPointer("renderCanvas", pointer);
        CanvasChain chain(64, 48, config);
        chain.activate();
        EXPECT_EQ(0, chain.renderer.pin().renders());
        EXPECT_EQ(nullptr, chain.renderer.pin().canvas());
    }
    MPLiFilter* made = theFilterFactory().createFilter("QAVRenderCanvasRenderFilter");
    EXPECT_NE(nullptr, dynamic_cast<QAVRenderCanvasRenderFilter*>(made));
    theFilterFactory().destroyFilter(made);
}
