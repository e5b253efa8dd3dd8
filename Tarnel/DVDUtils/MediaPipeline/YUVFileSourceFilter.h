// A source filter over a file of raw 8-bit 4:2:0 planar frames: one frame per sample, streamed from
// the graph's run on; a last partial frame goes out shorter, then the end of the stream.
#pragma once

#include "MPLFile.h"
#include "MPLFilter.h"
#include "MPLMediaSample.h"

class YUVFileSourceOutputPin : public MPLOutputPin, public MPLWorkerThread {
public:
    explicit YUVFileSourceOutputPin(MPLiFilter* owner) : MPLOutputPin(owner) {}
    ~YUVFileSourceOutputPin() override;

    int setFileName(const std::string& name);
    int connect(MPLiInputPin* input) override;
    int activate() override;
    int run(const MPLTimeValue& time) override;
    int deactivate() override;

protected:
    int threadProc() override;

private:
    void process();

    MPLFile* m_file = nullptr;
    MPLMediaSampleAllocator* m_allocator = nullptr;
    std::string m_fileName;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    MPLTimeValue m_startTime {};
};

class YUVFileSourceFilter : public MPLFilter {
public:
    YUVFileSourceFilter() = default;
    ~YUVFileSourceFilter() override;

    int onConfigure(const MPLParams& params) override;

private:
    YUVFileSourceOutputPin* m_outputPin = nullptr;
};
