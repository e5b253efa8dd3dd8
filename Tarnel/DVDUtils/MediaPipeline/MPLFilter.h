// The base classes of every filter and pin: pin tables kept in name order, the play state with
// its completion signal, the stored configuration and graph membership, connection in pairs,
// flushing and segments passed downstream, and the default handling of received samples.
#pragma once

#include "MPLThread.h"
#include "MPLiFilter.h"

#include <atomic>
#include <map>

class MPLFilter : public MPLiFilter {
public:
    MPLFilter();
    ~MPLFilter() override;
    MPLFilter(const MPLFilter&) = delete;
    MPLFilter& operator=(const MPLFilter&) = delete;

    int configure(const MPLParams& params) override;
    int joinGraph(MPLiGraph* graph, const std::string& name) override;
    MPLiGraph* getGraph() const override { return m_graph; }
    int getNameInGraph(std::string& name) const override;
    int setReferenceClock(MPLiReferenceClock* clock) override;
    MPLiReferenceClock* getReferenceClock() const override { return m_referenceClock.load(); }
    int leaveGraph() override;
    int getInputPinNames(std::vector<std::string>& names) const override;
    int getOutputPinNames(std::vector<std::string>& names) const override;
    MPLiInputPin* getInputPin(const std::string& name) const override;
    MPLiOutputPin* getOutputPin(const std::string& name) const override;
    // Non-zero when a pin could not activate (the filter then stays stopped, its pins as they were)
    // or could not run.
    int changePlayState(const MPLiGraph::PlayState& state, const MPLTimeValue& time) override;
    MPLiGraph::PlayState getPlayState() const override { return m_playState.load(); }
    int waitForStateChangeComplete() const override;
    int getConfig(MPLParams& config) const override;
    const MPLParams& getConfig() const { return m_config; }

    // Called around every state change; the base clears the completion signal at the start and
    // sets it at the end. A filter that finishes a transition on its own thread overrides the end
    // hook and calls signalStateChangeComplete from that thread.
    virtual int beginChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to, const MPLTimeValue& time);
    virtual int endChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to);
    virtual int onConfigure(const MPLParams& params);

    void resetStateChangeComplete();
    void signalStateChangeComplete();

protected:
    // The tables do not own their pins: the concrete filter removes and deletes them.
    int addInputPin(MPLiInputPin* pin, const std::string& name);
    int addOutputPin(MPLiOutputPin* pin, const std::string& name);
    int removeInputPin(const std::string& name);
    int removeOutputPin(const std::string& name);

private:
    int activatePins(const std::vector<MPLiOutputPin*>& outputs, const std::vector<MPLiInputPin*>& inputs);
    template <typename Pin>
    void connectedPins(const std::map<std::string, Pin*>& table, std::vector<Pin*>& out) const;

    std::map<std::string, MPLiInputPin*> m_inputPins;
    std::map<std::string, MPLiOutputPin*> m_outputPins;
    std::atomic<MPLiReferenceClock*> m_referenceClock { nullptr };
    mutable MPLMutexObj m_pinLock;
    MPLParams m_config;
    MPLiGraph* m_graph = nullptr;
    std::string m_nameInGraph;
    // Written by the thread that changes the state, read by the pins' threads.
    std::atomic<MPLiGraph::PlayState> m_playState { MPLiGraph::Stopped };
    MPLThreadSignal* m_stateChanged;
};

class MPLInputPin : public MPLiInputPin {
public:
    explicit MPLInputPin(MPLiFilter* owner) : m_owner(owner) {}
    MPLInputPin(const MPLInputPin&) = delete;
    MPLInputPin& operator=(const MPLInputPin&) = delete;

    int connect(MPLiOutputPin* output, const MPLParams& format) override;
    int disconnect() override;
    MPLiOutputPin* connectedTo() const override { return m_connected; }
    MPLiFilter* getOwningFilter() const override { return m_owner; }
    int getFormat(MPLParams& format) const override;
    int run(const MPLTimeValue&) override { return 0; }
    int activate() override { return 0; }
    int deactivate() override { return 0; }
    int notifyAllocator(MPLiMediaSampleAllocator* allocator, bool flag) override;
    // Refused samples (-1 unconnected or stopped, -2 flushing) stay with the caller.
    int receive(MPLiMediaSample* sample) override;
    int beginFlush() override;
    int endFlush() override;
    int endOfStream() override { return 0; }
    int newSegment(uint64_t start, uint64_t stop, double rate) override;

    // The base drops every sample back into the pin's allocator.
    virtual int doReceive(MPLiMediaSample* sample);

    int checkStreaming() const;
    // Returns once no receive call is in progress; pins call it before tearing down what
    // doReceive uses.
    void waitForReceiveToComplete();
    bool isFlushing() const { return m_flushing.load(); }
    MPLiMediaSampleAllocator* getAllocator() const { return m_allocator; }

protected:
    uint64_t m_segmentStart = 0;
    uint64_t m_segmentStop = 0;
    double m_segmentRate = 1.0;

private:
    // Calls `forward` on the connected input pin of each connected output pin of the owner.
    template <typename Forward>
    int forwardDownstream(Forward forward);

    MPLiFilter* m_owner;
    MPLiMediaSampleAllocator* m_allocator = nullptr;
    MPLiOutputPin* m_connected = nullptr;
    MPLParams m_format;
    bool m_allocatorFlag = true;
    std::atomic<bool> m_flushing { false };
    MPLMutexObj m_receiveLock;
    bool m_receiving = false;
};

class MPLOutputPin : public MPLiOutputPin {
public:
    explicit MPLOutputPin(MPLiFilter* owner) : m_owner(owner) {}
    MPLOutputPin(const MPLOutputPin&) = delete;
    MPLOutputPin& operator=(const MPLOutputPin&) = delete;

    // The upstream side proposes its format; the input pin accepts it or refuses.
    int connect(MPLiInputPin* input) override;
    int disconnect() override;
    MPLiInputPin* connectedTo() const override { return m_connected; }
    MPLiFilter* getOwningFilter() const override { return m_owner; }
    int getFormat(MPLParams& format) const override;
    int run(const MPLTimeValue&) override { return 0; }
    int activate() override { return 0; }
    int deactivate() override { return 0; }

protected:
    MPLParams m_format;

private:
    MPLiFilter* m_owner;
    MPLiInputPin* m_connected = nullptr;
};
