// A source filter fed by its owner's thread: the owner hands it bytes and stamps, the "Output" pin
// sends them downstream in samples of its own pool (waiting for a free one, so the consumer sets the
// pace). Tools and tests drive graphs with it; it is not registered with the factory.
#pragma once

#include "DVDUtils/MediaPipeline/MPLFilter.h"

class MPLPushSourcePin : public MPLOutputPin {
public:
    MPLPushSourcePin(MPLiFilter* owner, const MPLParams& format, uint32_t bufferSize, uint32_t buffers);

    int connect(MPLiInputPin* input) override;
    int activate() override { return m_allocator.commit(); }
    int deactivate() override { return m_allocator.decommit(); }

    // The downstream answer; -1 when no sample can be had or the bytes do not fit one.
    int send(const uint8_t* bytes, uint32_t length, uint64_t cts, uint32_t duration = 0);

private:
    MPLMediaSampleAllocator m_allocator;
    uint32_t m_bufferSize;
};

class MPLPushSourceFilter : public MPLFilter {
public:
    MPLPushSourceFilter(const MPLParams& format, uint32_t bufferSize, uint32_t buffers = 4);
    ~MPLPushSourceFilter() override;

    MPLPushSourcePin* pin() const { return m_pin; }

private:
    MPLPushSourcePin* m_pin;
};
