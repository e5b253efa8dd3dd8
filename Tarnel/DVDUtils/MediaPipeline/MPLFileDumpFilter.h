// A render filter that appends the payload of every sample it receives to a file: the plain
// concatenation, no header, no time stamps. Each activation starts the file afresh.
#pragma once

#include "MPLFile.h"
#include "MPLTransformFilter.h"

#include <condition_variable>
#include <mutex>

class MPLFileDumpInputPin : public MPLInputPin {
public:
    explicit MPLFileDumpInputPin(MPLiFilter* owner) : MPLInputPin(owner) {}
    ~MPLFileDumpInputPin() override;

    int setFileName(const std::string& name);
    int activate() override;
    int deactivate() override;
    int doReceive(MPLiMediaSample* sample) override;
    int endOfStream() override;

    // Lets a caller that drives the graph wait until the stream it records has ended (true), or until
    // `milliseconds` passed (false). Each activation starts a new stream.
    bool waitForEndOfStream(int milliseconds);
    uint64_t samplesWritten() const;

private:
    void markEndOfStream();

    mutable std::mutex m_endLock;
    std::condition_variable m_ended;
    bool m_endOfStream = false;
    uint64_t m_samples = 0;
    std::string m_fileName;
    MPLFile* m_file = nullptr;
};

class MPLFileDumpFilter : public MPLFilter, public MPLSeekingPassThrough, public MPLiLatency {
public:
    MPLFileDumpFilter() = default;
    ~MPLFileDumpFilter() override;

    int onConfigure(const MPLParams& params) override;
    int getLatency(MPLTimeValue& latency) override;
    int setSyncOffset(const MPLTimeValue& offset) override;
    int getSyncOffset(MPLTimeValue& offset) override;
    MPLFileDumpInputPin* inputPin() const { return m_inputPin; }

private:
    MPLFileDumpInputPin* m_inputPin = nullptr;
    MPLTimeValue m_latency {};
    MPLTimeValue m_syncOffset {};
};
