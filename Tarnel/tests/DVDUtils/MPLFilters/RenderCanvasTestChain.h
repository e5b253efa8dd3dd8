// A test source feeding the render-canvas renderer, whose pin keeps the first frame it is given; for
// the tests that compare what a canvas shows with the frame.
#pragma once

#include "DVDUtils/MPLFilters/QAVRenderCanvasRenderFilter.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "DVDUtils/MediaPipeline/VideoTestSourceFilter.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

// Keeps a copy of the first frame it is given.
class KeepingCanvasPin : public QAVRenderCanvasRenderInputPin {
public:
    using QAVRenderCanvasRenderInputPin::QAVRenderCanvasRenderInputPin;
    std::vector<unsigned char> firstFrame()
    {
        std::lock_guard lock(m_mutex);
        return m_first;
    }
    int renders()
    {
        std::lock_guard lock(m_mutex);
        return m_renders;
    }

protected:
    void render(int command) override
    {
        {
            std::lock_guard lock(m_mutex);
            MPLiMediaSample* sample = currentSample();
            if (m_first.empty() && sample)
                m_first.assign(sample->getDataPtr(), sample->getDataPtr() + sample->getLength());
            ++m_renders;
        }
        QAVRenderCanvasRenderInputPin::render(command);
    }

private:
    std::mutex m_mutex;
    std::vector<unsigned char> m_first;
    int m_renders = 0;
};

class KeepingCanvasFilter : public QAVRenderCanvasRenderFilter {
public:
    MPLVideoRenderInputPin* createInputPin() override { return new KeepingCanvasPin(this); }
    KeepingCanvasPin& pin() { return *static_cast<KeepingCanvasPin*>(inputPin()); }
};

inline MPLParams sourceConfig(uint32_t width, uint32_t height)
{
    MPLParams config;
    config.setString("formatName", "ARGB");
    config.setUInt32("width", width);
    config.setUInt32("height", height);
    config.setUInt32("durationInSeconds", 1);
    return config;
}

inline MPLParams canvasConfig(void* canvas)
{
    MPLParams config;
    config.setPointer("renderCanvas", canvas);
    return config;
}

// Source → canvas renderer, paused on the first frame and stopped again `activations` times.
struct CanvasChain {
    VideoTestSourceFilter source;
    KeepingCanvasFilter renderer;
    MPLGraph graph;

    CanvasChain(uint32_t width, uint32_t height, const MPLParams& rendererConfig)
    {
        EXPECT_EQ(0, source.configure(sourceConfig(width, height)));
        EXPECT_EQ(0, renderer.configure(rendererConfig));
        graph.addFilter(&source, "src");
        graph.addFilter(&renderer, "canvas");
        EXPECT_EQ(0, graph.connectFilters({"src", "canvas"}));
    }
    void activate(int activations = 1)
    {
        for (int i = 0; i < activations; ++i) {
            ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused));
            renderer.waitForStateChangeComplete();
            graph.changePlayState(MPLiGraph::Stopped);
        }
    }
    ~CanvasChain()
    {
        graph.changePlayState(MPLiGraph::Stopped);
        graph.disconnectFilters({"src", "canvas"});
        graph.removeFilters({"src", "canvas"});
    }
};

// The first test-source frame of width × height as the renderer was given it, after drawing it into
// the canvas once; renders counts the frames drawn (1 expected).
struct DrawnFrame {
    std::vector<unsigned char> bytes;
    uint32_t rowBytes = 0;
    int renders = 0;
};

inline DrawnFrame drawFirstFrame(uint32_t width, uint32_t height, QAVRenderCanvas* canvas)
{
    CanvasChain chain(width, height, canvasConfig(canvas));
    chain.activate();
    return {chain.renderer.pin().firstFrame(), chain.renderer.pin().rowBytes(), chain.renderer.pin().renders()};
}
