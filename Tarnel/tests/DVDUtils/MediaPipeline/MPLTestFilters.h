// Small filters for the graph, transform and bridge tests: a source that the test drives by hand, a
// transform over the base class, and a render filter that records what reaches it. Every filter
// writes its state changes and what its pins receive into one shared event log.
#pragma once

#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLTransformFilter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestEventLog {
public:
    void add(const std::string& event)
    {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        }
        m_changed.notify_all();
    }
    std::vector<std::string> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // The events that begin with `prefix`, in order.
    std::vector<std::string> matching(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& e : events())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
    // What reached the filter's pins: its events without its state changes.
    std::vector<std::string> streamEvents(const std::string& filter)
    {
        std::vector<std::string> out;
        for (const std::string& e : matching(filter + ":"))
            if (!e.ends_with(":paused") && !e.ends_with(":running") && !e.ends_with(":stopped"))
                out.push_back(e);
        return out;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }
    // Bounded only so that a fault fails the test instead of hanging it.
    bool waitFor(const std::string& event, int seconds = 20)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
            for (const std::string& e : m_events)
                if (e == event)
                    return true;
            return false;
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

inline TestEventLog& testLog()
{
    static TestEventLog log;
    return log;
}

inline std::string filterName(const MPLiFilter* filter)
{
    std::string name;
    if (filter)
        filter->getNameInGraph(name);
    return name;
}

inline const char* stateName(MPLiGraph::PlayState state)
{
    switch (state) {
    case MPLiGraph::Stopped:
        return "stopped";
    case MPLiGraph::Paused:
        return "paused";
    case MPLiGraph::Running:
        return "running";
    }
    return "?";
}

inline uint32_t configNumber(const MPLParams& params, const char* key, uint32_t fallback)
{
    uint32_t value = fallback;
    params.getUInt32(key, value);
    return value;
}

// How many test filters exist, to show that failed creations leave none behind.
inline std::atomic<int> testFiltersAlive { 0 };

// Logs "<filter>:<state>" for every state change it is asked for, and can be told to refuse one.
template <typename Base>
class LoggingFilter : public Base {
public:
    LoggingFilter() { ++testFiltersAlive; }
    ~LoggingFilter() override { --testFiltersAlive; }
    int beginChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to, const MPLTimeValue& time) override
    {
        testLog().add(filterName(this) + ":" + stateName(to));
        lastChangeTime = time;
        return Base::beginChangePlayState(from, to, time);
    }
    int changePlayState(const MPLiGraph::PlayState& state, const MPLTimeValue& time) override
    {
        if (refusedState == state) {
            testLog().add(filterName(this) + ":refused " + stateName(state));
            return -1;
        }
        return Base::changePlayState(state, time);
    }
    MPLTimeValue lastChangeTime;
    int refusedState = 0;
};

// The source's pin owns a small pool; the test sends samples through it by hand.
class TestSourceOutputPin : public MPLOutputPin {
public:
    explicit TestSourceOutputPin(MPLiFilter* owner, uint32_t bufferSize) : MPLOutputPin(owner), m_bufferSize(bufferSize)
    {
    }
    // Before connecting: the pool size (4 by default).
    void setTotalBuffers(uint32_t count) { m_totalBuffers = count; }
    int connect(MPLiInputPin* input) override
    {
        if (const int result = MPLOutputPin::connect(input))
            return result;
        MPLParams properties;
        properties.setUInt32("totalBuffers", m_totalBuffers);
        properties.setUInt32("bufferSize", m_bufferSize);
        properties.setUInt32("prefixSize", 0);
        properties.setUInt32("align", 16);
        m_allocator.setProperties(properties);
        return input->notifyAllocator(&m_allocator, false);
    }
    int activate() override { return m_allocator.commit(); }
    int deactivate() override { return m_allocator.decommit(); }

    // Sends `bytes` with composition time `cts`; the downstream answer.
    int send(const std::string& bytes, uint64_t cts)
    {
        MPLiMediaSample* sample = nullptr;
        if (m_allocator.getMediaSample(sample, 0) != 0)
            return -1;
        std::memcpy(sample->getDataPtr(), bytes.data(), bytes.size());
        sample->setLength(static_cast<uint32_t>(bytes.size()));
        sample->setCts(cts);
        const int result = connectedTo() ? connectedTo()->receive(sample) : -1;
        if (result != 0)
            m_allocator.releaseMediaSample(sample);
        return result;
    }

private:
    MPLMediaSampleAllocator m_allocator;
    uint32_t m_bufferSize;
    uint32_t m_totalBuffers = 4;
};

// Keys: "outputPins" (number of output pins, named "Output", "Output2", ...), "bufferSize",
// "duration" and "seekResult" for the seeking calls.
class TestSourceFilter : public LoggingFilter<MPLFilter>, public MPLiMediaSeeking {
public:
    ~TestSourceFilter() override
    {
        for (auto& [name, pin] : m_pins) {
            removeOutputPin(name);
            delete pin;
        }
    }
    int onConfigure(const MPLParams& params) override
    {
        const uint32_t count = configNumber(params, "outputPins", 1);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string name = i == 0 ? "Output" : "Output" + std::to_string(i + 1);
            auto* pin = new TestSourceOutputPin(this, configNumber(params, "bufferSize", 64));
            m_pins.emplace_back(name, pin);
            addOutputPin(pin, name);
        }
        m_duration = configNumber(params, "duration", 0);
        m_seekResult = static_cast<int>(configNumber(params, "seekResult", 0));
        return 0;
    }
    TestSourceOutputPin* pin(size_t i = 0) const { return m_pins.at(i).second; }
    int send(const std::string& bytes, uint64_t cts) { return pin()->send(bytes, cts); }
    void sendEndOfStream() { pin()->connectedTo()->endOfStream(); }
    void beginFlush() { pin()->connectedTo()->beginFlush(); }
    void endFlush() { pin()->connectedTo()->endFlush(); }

    int setTimeFormat(EMPLTimeFormat) override { return m_seekResult; }
    EMPLTimeFormat getTimeFormat() const override { return kMPLTimeFormat27MHz; }
    uint64_t getDuration() const override { return m_duration; }
    int setPositions(int64_t current, uint32_t, int64_t stop, uint32_t) override
    {
        testLog().add(filterName(this) + ":seek " + std::to_string(current) + "-" + std::to_string(stop));
        return m_seekResult;
    }
    void getPositions(uint64_t& current, uint64_t& stop) const override
    {
        current = 11;
        stop = m_duration;
    }
    int setPlaybackRate(double) override { return m_seekResult; }
    double getPlaybackRate() const override { return 2.0; }

private:
    std::vector<std::pair<std::string, TestSourceOutputPin*>> m_pins;
    uint64_t m_duration = 0;
    int m_seekResult = 0;
};

// Logs "<filter>:sample <cts> <bytes>", "<filter>:begin flush", "<filter>:end flush" and
// "<filter>:end of stream".
class TestSinkInputPin : public MPLInputPin {
public:
    using MPLInputPin::MPLInputPin;
    int connect(MPLiOutputPin* output, const MPLParams& format) override
    {
        uint32_t refuse = 0;
        if (refuseFormats && (format.getUInt32("refuse", refuse) || refuseFormats == 2))
            return -7;
        return MPLInputPin::connect(output, format);
    }
    int doReceive(MPLiMediaSample* sample) override
    {
        std::string bytes(reinterpret_cast<const char*>(sample->getDataPtr()), sample->getLength());
        testLog().add(filterName(getOwningFilter()) + ":sample " + std::to_string(sample->getCts()) + " " + bytes);
        return MPLInputPin::doReceive(sample);
    }
    int beginFlush() override
    {
        testLog().add(filterName(getOwningFilter()) + ":begin flush");
        return MPLInputPin::beginFlush();
    }
    int endFlush() override
    {
        testLog().add(filterName(getOwningFilter()) + ":end flush");
        return MPLInputPin::endFlush();
    }
    int endOfStream() override
    {
        testLog().add(filterName(getOwningFilter()) + ":end of stream");
        return 0;
    }
    int refuseFormats = 0;
};

// A render filter. Keys: "inputPins" (named "Input", "Input2", ...), "latency" (µs; none when
// absent), "seekResult" (makes it seek with that answer), "duration", "refuseFormats" (2: all),
// "failConfigure".
class TestSinkFilter : public LoggingFilter<MPLFilter>, public MPLiLatency, public MPLiMediaSeeking {
public:
    ~TestSinkFilter() override
    {
        for (auto& [name, pin] : m_pins) {
            removeInputPin(name);
            delete pin;
        }
    }
    int onConfigure(const MPLParams& params) override
    {
        const uint32_t count = configNumber(params, "inputPins", 1);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string name = i == 0 ? "Input" : "Input" + std::to_string(i + 1);
            auto* pin = new TestSinkInputPin(this);
            pin->refuseFormats = static_cast<int>(configNumber(params, "refuseFormats", 0));
            m_pins.emplace_back(name, pin);
            addInputPin(pin, name);
        }
        m_hasLatency = params.getUInt32("latency", m_latency);
        uint32_t seekResult = 0;
        m_seeks = params.getUInt32("seekResult", seekResult);
        m_seekResult = static_cast<int>(seekResult);
        m_duration = configNumber(params, "duration", 0);
        return configNumber(params, "failConfigure", 0) ? -1 : 0;
    }
    TestSinkInputPin* pin(size_t i = 0) const { return m_pins.at(i).second; }

    int getLatency(MPLTimeValue& latency) override
    {
        latency = MPLTimeValue(m_latency);
        return m_hasLatency ? 0 : -1;
    }
    int setSyncOffset(const MPLTimeValue& offset) override
    {
        syncOffset = offset;
        return 0;
    }
    int getSyncOffset(MPLTimeValue& offset) override
    {
        offset = syncOffset;
        return 0;
    }

    int setTimeFormat(EMPLTimeFormat) override { return m_seeks ? m_seekResult : kMPLCannotSeek; }
    EMPLTimeFormat getTimeFormat() const override { return m_seeks ? kMPLTimeFormatMicroseconds : EMPLTimeFormat(0); }
    uint64_t getDuration() const override { return m_duration; }
    int setPositions(int64_t current, uint32_t, int64_t stop, uint32_t) override
    {
        if (!m_seeks)
            return kMPLCannotSeek;
        testLog().add(filterName(this) + ":seek " + std::to_string(current) + "-" + std::to_string(stop) + " while " +
                      stateName(getPlayState()));
        return m_seekResult;
    }
    void getPositions(uint64_t& current, uint64_t& stop) const override
    {
        current = m_duration / 2;
        stop = m_duration;
    }
    int setPlaybackRate(double) override { return m_seeks ? m_seekResult : kMPLCannotSeek; }
    double getPlaybackRate() const override { return 1.5; }

    MPLTimeValue syncOffset { -1 };

private:
    std::vector<std::pair<std::string, TestSinkInputPin*>> m_pins;
    uint32_t m_latency = 0;
    bool m_hasLatency = false;
    bool m_seeks = false;
    int m_seekResult = 0;
    uint64_t m_duration = 0;
};

// The base transform; "outputBufferSize" gives its output pool its own (smaller) buffers. Logs
// "<filter>:transform failed".
class TestTransformFilter : public LoggingFilter<MPLTransformFilter> {
public:
    int onConfigure(const MPLParams& params) override
    {
        m_outputBufferSize = configNumber(params, "outputBufferSize", 0);
        return 0;
    }
    int getOutputAllocatorProperties(MPLParams& properties) const override
    {
        const int result = MPLTransformFilter::getOutputAllocatorProperties(properties);
        if (m_outputBufferSize)
            properties.setUInt32("bufferSize", m_outputBufferSize);
        return result;
    }

    int transform(const unsigned char* source, unsigned long sourceLength, unsigned char* destination,
                  unsigned long& destinationLength) override
    {
        const int result = MPLTransformFilter::transform(source, sourceLength, destination, destinationLength);
        if (result != 0)
            testLog().add(filterName(this) + ":transform failed");
        return result;
    }

private:
    uint32_t m_outputBufferSize = 0;
};

// A render filter that finishes going to paused on a thread of its own, a little later.
class TestLateSinkFilter : public TestSinkFilter {
public:
    ~TestLateSinkFilter() override
    {
        if (m_finisher.joinable())
            m_finisher.join();
    }
    int endChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to) override
    {
        if (!(from == MPLiGraph::Stopped && to == MPLiGraph::Paused))
            return TestSinkFilter::endChangePlayState(from, to);
        if (m_finisher.joinable())
            m_finisher.join();
        m_finisher = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            testLog().add(filterName(this) + ":first picture");
            signalStateChangeComplete();
            // Only after the signal may this thread use the graph: it waits for the graph's lock.
            getGraph()->getPlayState();
            testLog().add(filterName(this) + ":saw graph");
        });
        return 0;
    }

private:
    std::thread m_finisher;
};
