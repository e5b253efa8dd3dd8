// The container in which filters run together: filters under unique names, connected by name,
// moved through stopped, paused and running against one reference clock (render filters first, each
// filter before the filters that feed it), render filters lined up to the largest latency, and
// seeking answered by the render filters. The graph owns none of its filters.
#pragma once

#include "MPLThread.h"
#include "MPLiFilter.h"

#include <map>
#include <string>
#include <vector>

class MPLGraph : public MPLiGraph, public MPLiMediaSeeking {
public:
    using FilterMap = std::map<std::string, MPLiFilter*>;

    MPLGraph() = default;
    ~MPLGraph() override = default;
    MPLGraph(const MPLGraph&) = delete;
    MPLGraph& operator=(const MPLGraph&) = delete;

    int addFilter(MPLiFilter* filter, const std::string& name) override;
    // A filter that is not stopped is stopped first, so no worker is left running inside it.
    int removeFilter(MPLiFilter* filter) override;
    int connectDirect(MPLiOutputPin* output, MPLiInputPin* input) override;
    MPLiFilter* getFilter(const std::string& name) const override;
    int getFilterNames(std::vector<std::string>& names) const override;
    // Non-zero when a filter could not change (a worker that would not start, a pool that could not
    // be committed): every filter is then back in the state it had, and nothing is left waiting.
    int changePlayState(const PlayState& state) override;
    PlayState getPlayState() const override;
    int setReferenceClock(MPLiReferenceClock* clock) override;
    MPLiReferenceClock* getReferenceClock() const override;
    int syncUsingStreamOffset(bool useOffsets) override;
    int getStartTime(MPLTimeValue& start) override;
    int getMaxLatency(MPLTimeValue& latency) override;

    int setTimeFormat(EMPLTimeFormat format) override;
    EMPLTimeFormat getTimeFormat() const override;
    uint64_t getDuration() const override;
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;
    void getPositions(uint64_t& current, uint64_t& stop) const override;
    int setPlaybackRate(double rate) override;
    double getPlaybackRate() const override;

    int addFilters(const std::vector<MPLiFilter*>& filters, const std::vector<std::string>& names);
    int removeFilters(const std::vector<std::string>& names);
    // A chain, upstream first: the first free output pin of each filter to the first free input pin of
    // the next that accepts it. On failure every pair this call connected is disconnected again.
    int connectFilters(const std::vector<std::string>& names);
    int disconnectFilters(const std::vector<std::string>& names);
    // Brings one filter to stopped through paused, outside a graph state change.
    int stopFilter(MPLiFilter* filter);
    // One line: "name(identity)->..." from each source, each chain ended by ";".
    void graphRepresentation(std::string& out, const MPLiFilter* filter = nullptr) const;

    static void getPinCounts(const MPLiFilter* filter, size_t& inputs, size_t& outputs);
    static bool isRenderFilter(const MPLiFilter* filter);
    static bool isSourceFilter(const MPLiFilter* filter);
    static bool isTransformFilter(const MPLiFilter* filter);
    void findRenderFilters(FilterMap& out) const;
    void findSourceFilters(FilterMap& out) const;

private:
    struct Snapshot {
        MPLiFilter* filter;
        PlayState state;
    };

    int internalChangePlayState(PlayState state);
    int recurseChangeFilterPlayState(MPLiFilter* filter, PlayState state, const MPLTimeValue& time);
    int changeOneFilter(MPLiFilter* filter, PlayState state, const MPLTimeValue& time);
    static bool filterHasConnectedOutputPins(const MPLiFilter* filter);
    std::vector<Snapshot> snapshotStates() const;
    void restoreStates(const std::vector<Snapshot>& before);
    void waitForRenderFilters(const std::vector<MPLiFilter*>& changed) const;
    int64_t internalGetMaxLatency(std::map<MPLiLatency*, MPLTimeValue>* latencies) const;
    std::vector<MPLiMediaSeeking*> renderSeekers() const;
    static int moveFilterTo(MPLiFilter* filter, PlayState state, const MPLTimeValue& time);
    MPLTimeValue changeTime() const;

    FilterMap m_filters;
    mutable MPLMutexObj m_lock;
    PlayState m_playState = Stopped;
    MPLiReferenceClock* m_referenceClock = nullptr;
    MPLTimeValue m_startTime;
    // The filters the current state change has called, in order.
    std::vector<MPLiFilter*> m_changed;
    // The first failure a filter answered during the current state change; 0 while there is none.
    int m_filterFailure = 0;
};
