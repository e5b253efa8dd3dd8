// The interfaces through which graphs, filters and pins talk. The graph drives filters only through
// MPLiFilter; filters reach each other only through pins. Results are 0 for success and -1 for
// failure; an input pin answers -2 while it flushes, and seeking calls answer -3 when nothing
// behind them can seek.
#pragma once

#include "MPLMediaSample.h"
#include "MPLParams.h"
#include "MPLReferenceClock.h"
#include "MPLTimeValue.h"

#include <cstdint>
#include <string>
#include <vector>

class MPLiFilter;
class MPLiInputPin;
class MPLiOutputPin;

// Units of positions and durations in the seeking calls.
enum EMPLTimeFormat {
    kMPLTimeFormat27MHz = 1,
    kMPLTimeFormatMicroseconds = 2,
    kMPLTimeFormatMilliseconds = 3,
    kMPLTimeFormatFrames = 6,
    kMPLTimeFormatBytes = 7,
};

constexpr int kMPLFlushing = -2;
constexpr int kMPLCannotSeek = -3;

class MPLiMediaSeeking {
public:
    virtual int setTimeFormat(EMPLTimeFormat format) = 0;
    virtual EMPLTimeFormat getTimeFormat() const = 0;
    virtual uint64_t getDuration() const = 0;
    virtual int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) = 0;
    virtual void getPositions(uint64_t& current, uint64_t& stop) const = 0;
    virtual int setPlaybackRate(double rate) = 0;
    virtual double getPlaybackRate() const = 0;
    virtual ~MPLiMediaSeeking() = default;
};

class MPLiGraph {
public:
    // A fixed underlying type: callers may pass any number, which the filters and the graph refuse.
    enum PlayState : int { Stopped = 1, Paused = 2, Running = 3 };

    virtual int addFilter(MPLiFilter* filter, const std::string& name) = 0;
    virtual int removeFilter(MPLiFilter* filter) = 0;
    virtual int connectDirect(MPLiOutputPin* output, MPLiInputPin* input) = 0;
    virtual MPLiFilter* getFilter(const std::string& name) const = 0;
    virtual int getFilterNames(std::vector<std::string>& names) const = 0;
    virtual int changePlayState(const PlayState& state) = 0;
    virtual PlayState getPlayState() const = 0;
    virtual int setReferenceClock(MPLiReferenceClock* clock) = 0;
    virtual MPLiReferenceClock* getReferenceClock() const = 0;
    virtual int syncUsingStreamOffset(bool useOffsets) = 0;
    virtual int getStartTime(MPLTimeValue& start) = 0;
    virtual int getMaxLatency(MPLTimeValue& latency) = 0;
    virtual ~MPLiGraph() = default;
};

class MPLiFilter {
public:
    virtual int configure(const MPLParams& params) = 0;
    virtual int joinGraph(MPLiGraph* graph, const std::string& name) = 0;
    virtual MPLiGraph* getGraph() const = 0;
    virtual int getNameInGraph(std::string& name) const = 0;
    virtual int setReferenceClock(MPLiReferenceClock* clock) = 0;
    virtual MPLiReferenceClock* getReferenceClock() const = 0;
    virtual int leaveGraph() = 0;
    virtual int getInputPinNames(std::vector<std::string>& names) const = 0;
    virtual int getOutputPinNames(std::vector<std::string>& names) const = 0;
    virtual MPLiInputPin* getInputPin(const std::string& name) const = 0;
    virtual MPLiOutputPin* getOutputPin(const std::string& name) const = 0;
    virtual int changePlayState(const MPLiGraph::PlayState& state, const MPLTimeValue& time) = 0;
    virtual MPLiGraph::PlayState getPlayState() const = 0;
    virtual int waitForStateChangeComplete() const = 0;
    virtual int getConfig(MPLParams& config) const = 0;
    virtual ~MPLiFilter() = default;
};

class MPLiPin {
public:
    virtual int disconnect() = 0;
    virtual MPLiFilter* getOwningFilter() const = 0;
    virtual int getFormat(MPLParams& format) const = 0;
    virtual int run(const MPLTimeValue& startTime) = 0;
    virtual int activate() = 0;
    virtual int deactivate() = 0;
    virtual ~MPLiPin() = default;
};

class MPLiInputPin : public MPLiPin {
public:
    virtual int connect(MPLiOutputPin* output, const MPLParams& format) = 0;
    virtual int receive(MPLiMediaSample* sample) = 0;
    virtual MPLiOutputPin* connectedTo() const = 0;
    virtual int notifyAllocator(MPLiMediaSampleAllocator* allocator, bool flag) = 0;
    virtual int beginFlush() = 0;
    virtual int endFlush() = 0;
    virtual int endOfStream() = 0;
    virtual int newSegment(uint64_t start, uint64_t stop, double rate) = 0;
};

class MPLiOutputPin : public MPLiPin {
public:
    virtual int connect(MPLiInputPin* input) = 0;
    virtual MPLiInputPin* connectedTo() const = 0;
};

// Render filters that can tell how far behind the clock their output is shown; the graph reads
// it to line several of them up.
class MPLiLatency {
public:
    virtual int getLatency(MPLTimeValue& latency) = 0;
    virtual int setSyncOffset(const MPLTimeValue& offset) = 0;
    virtual int getSyncOffset(MPLTimeValue& offset) = 0;
    virtual ~MPLiLatency() = default;
};
