#include "MPLFilter.h"

MPLFilter::MPLFilter() : m_stateChanged(MPLThreadSignal::CreateThreadSignal()) { m_stateChanged->init(true, false); }

MPLFilter::~MPLFilter() { delete m_stateChanged; }

int MPLFilter::configure(const MPLParams& params)
{
    m_config = params;
    return onConfigure(params);
}

int MPLFilter::onConfigure(const MPLParams&) { return 0; }

int MPLFilter::getConfig(MPLParams& config) const
{
    config = m_config;
    return 0;
}

int MPLFilter::joinGraph(MPLiGraph* graph, const std::string& name)
{
    if (m_graph)
        return -1;
    m_graph = graph;
    m_nameInGraph = name;
    return 0;
}

int MPLFilter::leaveGraph()
{
    if (!m_graph)
        return -1;
    m_graph = nullptr;
    m_nameInGraph.clear();
    return 0;
}

int MPLFilter::getNameInGraph(std::string& name) const
{
    name = m_nameInGraph;
    return name.empty() ? -1 : 0;
}

int MPLFilter::setReferenceClock(MPLiReferenceClock* clock)
{
    m_referenceClock = clock;
    return 0;
}

namespace {

template <typename Pin>
void namesOf(const std::map<std::string, Pin*>& table, std::vector<std::string>& names)
{
    names.clear();
    for (const auto& entry : table)
        names.push_back(entry.first);
}

template <typename Pin>
Pin* pinNamed(const std::map<std::string, Pin*>& table, const std::string& name)
{
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

template <typename Pin>
int addPin(std::map<std::string, Pin*>& table, Pin* pin, const std::string& name)
{
    return table.emplace(name, pin).second ? 0 : -1;
}

template <typename Pin>
int removePin(std::map<std::string, Pin*>& table, const std::string& name)
{
    return table.erase(name) ? 0 : -1;
}

} // namespace

int MPLFilter::getInputPinNames(std::vector<std::string>& names) const
{
    MPLMutexLocker locker(m_pinLock);
    namesOf(m_inputPins, names);
    return 0;
}

int MPLFilter::getOutputPinNames(std::vector<std::string>& names) const
{
    MPLMutexLocker locker(m_pinLock);
    namesOf(m_outputPins, names);
    return 0;
}

MPLiInputPin* MPLFilter::getInputPin(const std::string& name) const
{
    MPLMutexLocker locker(m_pinLock);
    return pinNamed(m_inputPins, name);
}

MPLiOutputPin* MPLFilter::getOutputPin(const std::string& name) const
{
    MPLMutexLocker locker(m_pinLock);
    return pinNamed(m_outputPins, name);
}

int MPLFilter::addInputPin(MPLiInputPin* pin, const std::string& name)
{
    MPLMutexLocker locker(m_pinLock);
    return addPin(m_inputPins, pin, name);
}

int MPLFilter::addOutputPin(MPLiOutputPin* pin, const std::string& name)
{
    MPLMutexLocker locker(m_pinLock);
    return addPin(m_outputPins, pin, name);
}

int MPLFilter::removeInputPin(const std::string& name)
{
    MPLMutexLocker locker(m_pinLock);
    return removePin(m_inputPins, name);
}

int MPLFilter::removeOutputPin(const std::string& name)
{
    MPLMutexLocker locker(m_pinLock);
    return removePin(m_outputPins, name);
}

// The pins are called outside the pin lock: a pin may call back into its filter.
template <typename Pin>
void MPLFilter::connectedPins(const std::map<std::string, Pin*>& table, std::vector<Pin*>& out) const
{
    MPLMutexLocker locker(m_pinLock);
    out.clear();
    for (const auto& entry : table)
        if (entry.second && entry.second->connectedTo())
            out.push_back(entry.second);
}

int MPLFilter::changePlayState(const MPLiGraph::PlayState& state, const MPLTimeValue& time)
{
    const MPLiGraph::PlayState from = m_playState.load();
    const MPLiGraph::PlayState to = state;
    beginChangePlayState(from, to, time);
    int result = 0;
    if (to != from) {
        std::vector<MPLiOutputPin*> outputs;
        std::vector<MPLiInputPin*> inputs;
        connectedPins(m_outputPins, outputs);
        connectedPins(m_inputPins, inputs);
        switch (to) {
        case MPLiGraph::Paused:
            if (from == MPLiGraph::Stopped) {
                // A pin that cannot activate (no worker, no pool) leaves the filter stopped.
                result = activatePins(outputs, inputs);
                if (result != 0)
                    break;
            }
            m_playState = MPLiGraph::Paused;
            break;
        case MPLiGraph::Running:
            // Every pin is told, and the first failure is answered: the graph then takes the
            // filter back.
            for (MPLiOutputPin* pin : outputs)
                if (const int ran = pin->run(time); ran != 0 && result == 0)
                    result = ran;
            for (MPLiInputPin* pin : inputs)
                if (const int ran = pin->run(time); ran != 0 && result == 0)
                    result = ran;
            m_playState = MPLiGraph::Running;
            break;
        case MPLiGraph::Stopped:
            for (MPLiOutputPin* pin : outputs)
                pin->deactivate();
            m_playState = MPLiGraph::Stopped;
            for (MPLiInputPin* pin : inputs)
                pin->deactivate();
            break;
        default:
            result = -1;
            break;
        }
    }
    endChangePlayState(from, to);
    return result;
}

// Outputs first, then inputs. On a failure the pins that were activated are deactivated again,
// the last first, so that the filter is as stopped as it was before; the failing pin has undone
// its own part.
int MPLFilter::activatePins(const std::vector<MPLiOutputPin*>& outputs, const std::vector<MPLiInputPin*>& inputs)
{
    size_t activeOutputs = 0, activeInputs = 0;
    int result = 0;
    for (; activeOutputs < outputs.size(); ++activeOutputs)
        if ((result = outputs[activeOutputs]->activate()) != 0)
            break;
    if (result == 0)
        for (; activeInputs < inputs.size(); ++activeInputs)
            if ((result = inputs[activeInputs]->activate()) != 0)
                break;
    if (result == 0)
        return 0;
    while (activeInputs > 0)
        inputs[--activeInputs]->deactivate();
    while (activeOutputs > 0)
        outputs[--activeOutputs]->deactivate();
    return result;
}

int MPLFilter::beginChangePlayState(MPLiGraph::PlayState, MPLiGraph::PlayState, const MPLTimeValue&)
{
    resetStateChangeComplete();
    return 0;
}

int MPLFilter::endChangePlayState(MPLiGraph::PlayState, MPLiGraph::PlayState)
{
    signalStateChangeComplete();
    return 0;
}

int MPLFilter::waitForStateChangeComplete() const
{
    m_stateChanged->wait(kMPLInfinite);
    return 0;
}

void MPLFilter::resetStateChangeComplete() { m_stateChanged->resetSignal(); }

void MPLFilter::signalStateChangeComplete() { m_stateChanged->setSignal(); }

// ---- input pin

int MPLInputPin::connect(MPLiOutputPin* output, const MPLParams& format)
{
    if (m_connected || !output)
        return -1;
    m_format = format;
    m_connected = output;
    return 0;
}

int MPLInputPin::disconnect()
{
    if (MPLiOutputPin* peer = m_connected) {
        // Cleared first, so the peer's call back to this pin ends at once.
        m_connected = nullptr;
        peer->disconnect();
        m_allocator = nullptr;
    }
    return 0;
}

int MPLInputPin::getFormat(MPLParams& format) const
{
    format = m_format;
    return 0;
}

int MPLInputPin::notifyAllocator(MPLiMediaSampleAllocator* allocator, bool flag)
{
    m_allocator = allocator;
    m_allocatorFlag = flag;
    return 0;
}

int MPLInputPin::checkStreaming() const
{
    if (!m_connected)
        return -1;
    if (m_flushing)
        return kMPLFlushing;
    if (!m_owner || m_owner->getPlayState() == MPLiGraph::Stopped)
        return -1;
    return 0;
}

int MPLInputPin::receive(MPLiMediaSample* sample)
{
    {
        MPLMutexLocker locker(m_receiveLock);
        m_receiving = true;
    }
    int result = checkStreaming();
    if (result == 0)
        result = doReceive(sample);
    MPLMutexLocker locker(m_receiveLock);
    m_receiving = false;
    return result;
}

int MPLInputPin::doReceive(MPLiMediaSample* sample)
{
    if (m_allocator && sample)
        m_allocator->releaseMediaSample(sample);
    return 0;
}

void MPLInputPin::waitForReceiveToComplete()
{
    for (;;) {
        {
            MPLMutexLocker locker(m_receiveLock);
            if (!m_receiving)
                return;
        }
        MPLThread::sleep(1);
    }
}

template <typename Forward>
int MPLInputPin::forwardDownstream(Forward forward)
{
    int result = 0;
    if (!m_owner)
        return result;
    std::vector<std::string> names;
    m_owner->getOutputPinNames(names);
    for (const std::string& name : names) {
        MPLiOutputPin* output = m_owner->getOutputPin(name);
        if (MPLiInputPin* downstream = output ? output->connectedTo() : nullptr)
            result = forward(downstream);
    }
    return result;
}

int MPLInputPin::beginFlush()
{
    const int result = forwardDownstream([](MPLiInputPin* pin) { return pin->beginFlush(); });
    m_flushing = true;
    return result;
}

int MPLInputPin::endFlush()
{
    const int result = forwardDownstream([](MPLiInputPin* pin) { return pin->endFlush(); });
    m_flushing = false;
    return result;
}

int MPLInputPin::newSegment(uint64_t start, uint64_t stop, double rate)
{
    m_segmentStart = start;
    m_segmentStop = stop;
    m_segmentRate = rate;
    return forwardDownstream([&](MPLiInputPin* pin) { return pin->newSegment(start, stop, rate); });
}

// ---- output pin

int MPLOutputPin::connect(MPLiInputPin* input)
{
    if (m_connected || !input)
        return -1;
    if (const int result = input->connect(this, m_format))
        return result;
    m_connected = input;
    return 0;
}

int MPLOutputPin::disconnect()
{
    if (MPLiInputPin* peer = m_connected) {
        m_connected = nullptr;
        peer->disconnect();
    }
    return 0;
}

int MPLOutputPin::getFormat(MPLParams& format) const
{
    format = m_format;
    return 0;
}
