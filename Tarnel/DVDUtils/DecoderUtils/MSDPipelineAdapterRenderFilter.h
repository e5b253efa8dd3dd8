// The renderer at the end of every video chain of the multi-stream decoder adapter: it draws nothing
// on screen but copies each decoded frame into the stream's memory buffer under the adapter's drawing
// mutex. In real time and still frame it presents frames against the reference clock like any video
// renderer; in frame stepping it renders in lock step with the adapter's master thread (next-frame in,
// render-done out). Configuration: the pointer "config", an `MSDPipelineAdapterRenderFilterConfig`
// owned by a shared pointer.
#pragma once

#include "MSDStreamConfig.h"

#include "DVDUtils/MediaPipeline/MPLVideoRenderFilter.h"

class MSDPipelineAdapterRenderFilter;

class MSDPipelineAdapterRenderInputPin : public MPLVideoRenderInputPin {
public:
    MSDPipelineAdapterRenderInputPin(MSDPipelineAdapterRenderFilter* owner, MSDRenderConfigPtr config);
    ~MSDPipelineAdapterRenderInputPin() override;

    int beginFlush() override;
    using MPLVideoRenderInputPin::segmentStart;
    void setSegmentStart(uint64_t start) { m_segmentStart = start; }
    const MSDRenderConfigPtr& config() const { return m_config; }
    // Fills the output buffer with black of the pin's pixel format.
    void fillBlack();

protected:
    void processEnter() override;
    void releaseAllMediaSamples() override;
    void process(int command) override;
    void render(int command) override;
    void endRender(int command) override;
    void processExit() override;

private:
    void stepFrames(int command);
    bool segmentStartInClipRange() const;
    void releaseLookAhead();

    uint32_t m_bytesPerPixel = 0;
    MSDRenderConfigPtr m_config;
    MPLiMediaSample* m_lookAhead = nullptr; // guarded by the current-sample lock
    bool m_priorityRaised = false;
};

class MSDPipelineAdapterRenderFilter : public MPLVideoRenderFilter {
public:
    ~MSDPipelineAdapterRenderFilter() override;

    int onConfigure(const MPLParams& params) override;
    MPLVideoRenderInputPin* createInputPin() override;
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;

private:
    MSDRenderConfigPtr m_config;
};
