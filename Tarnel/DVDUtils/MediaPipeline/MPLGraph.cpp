#include "MPLGraph.h"

#include <algorithm>
#include <cstdint>

namespace {

// Half a second between the request to run and the start time handed to the filters, so that
// every filter is running before the first sample is due.
constexpr int64_t kRunStartDelay = 500000;

} // namespace

int MPLGraph::addFilter(MPLiFilter* filter, const std::string& name)
{
    MPLMutexLocker locker(m_lock);
    if (!filter || m_filters.count(name))
        return -1;
    m_filters.emplace(name, filter);
    if (filter->joinGraph(this, name) != 0) {
        // A filter that belongs to another graph stays out of this one.
        m_filters.erase(name);
        return -1;
    }
    return 0;
}

int MPLGraph::removeFilter(MPLiFilter* filter)
{
    MPLMutexLocker locker(m_lock);
    auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const auto& entry) { return entry.second == filter; });
    if (it == m_filters.end())
        return -1;
    stopFilter(filter);
    filter->leaveGraph();
    m_filters.erase(it);
    return 0;
}

int MPLGraph::addFilters(const std::vector<MPLiFilter*>& filters, const std::vector<std::string>& names)
{
    MPLMutexLocker locker(m_lock);
    if (filters.size() != names.size())
        return -1;
    for (size_t i = 0; i < filters.size(); ++i)
        if (const int result = addFilter(filters[i], names[i]))
            return result;
    return 0;
}

int MPLGraph::removeFilters(const std::vector<std::string>& names)
{
    MPLMutexLocker locker(m_lock);
    for (const std::string& name : names) {
        MPLiFilter* filter = getFilter(name);
        if (!filter)
            return -1;
        removeFilter(filter);
    }
    return 0;
}

int MPLGraph::connectDirect(MPLiOutputPin* output, MPLiInputPin* input)
{
    MPLMutexLocker locker(m_lock);
    return output ? output->connect(input) : -1;
}

MPLiFilter* MPLGraph::getFilter(const std::string& name) const
{
    MPLMutexLocker locker(m_lock);
    auto it = m_filters.find(name);
    return it == m_filters.end() ? nullptr : it->second;
}

int MPLGraph::getFilterNames(std::vector<std::string>& names) const
{
    MPLMutexLocker locker(m_lock);
    for (const auto& entry : m_filters)
        names.push_back(entry.first);
    return 0;
}

// ---- filter kinds

void MPLGraph::getPinCounts(const MPLiFilter* filter, size_t& inputs, size_t& outputs)
{
    inputs = outputs = 0;
    if (!filter)
        return;
    std::vector<std::string> names;
    filter->getInputPinNames(names);
    inputs = names.size();
    filter->getOutputPinNames(names);
    outputs = names.size();
}

bool MPLGraph::isRenderFilter(const MPLiFilter* filter)
{
    size_t inputs, outputs;
    getPinCounts(filter, inputs, outputs);
    return inputs > 0 && outputs == 0;
}

bool MPLGraph::isSourceFilter(const MPLiFilter* filter)
{
    size_t inputs, outputs;
    getPinCounts(filter, inputs, outputs);
    return inputs == 0 && outputs > 0;
}

bool MPLGraph::isTransformFilter(const MPLiFilter* filter)
{
    size_t inputs, outputs;
    getPinCounts(filter, inputs, outputs);
    return inputs > 0 && outputs > 0;
}

void MPLGraph::findRenderFilters(FilterMap& out) const
{
    MPLMutexLocker locker(m_lock);
    out.clear();
    for (const auto& entry : m_filters)
        if (isRenderFilter(entry.second))
            out.insert(entry);
}

void MPLGraph::findSourceFilters(FilterMap& out) const
{
    MPLMutexLocker locker(m_lock);
    out.clear();
    for (const auto& entry : m_filters)
        if (isSourceFilter(entry.second))
            out.insert(entry);
}

bool MPLGraph::filterHasConnectedOutputPins(const MPLiFilter* filter)
{
    std::vector<std::string> names;
    filter->getOutputPinNames(names);
    for (const std::string& name : names)
        if (MPLiOutputPin* pin = filter->getOutputPin(name); pin && pin->connectedTo())
            return true;
    return false;
}

// ---- connections

int MPLGraph::connectFilters(const std::vector<std::string>& names)
{
    MPLMutexLocker locker(m_lock);
    if (names.size() < 2)
        return -1;
    std::vector<MPLiOutputPin*> made;
    auto undo = [&made](int result) {
        for (MPLiOutputPin* pin : made)
            pin->disconnect();
        return result;
    };
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        MPLiFilter* upstream = getFilter(names[i]);
        MPLiFilter* downstream = getFilter(names[i + 1]);
        if (!upstream || !downstream)
            return undo(-1);
        std::vector<std::string> outputNames, inputNames;
        upstream->getOutputPinNames(outputNames);
        downstream->getInputPinNames(inputNames);
        if (outputNames.empty() || inputNames.empty())
            return undo(-1);
        int result = -1;
        MPLiOutputPin* connected = nullptr;
        for (const std::string& outputName : outputNames) {
            MPLiOutputPin* output = upstream->getOutputPin(outputName);
            if (!output || output->connectedTo())
                continue;
            for (const std::string& inputName : inputNames) {
                MPLiInputPin* input = downstream->getInputPin(inputName);
                if (!input || input->connectedTo())
                    continue;
                result = output->connect(input);
                if (result == 0) {
                    connected = output;
                    break;
                }
            }
            if (connected)
                break;
        }
        if (!connected)
            return undo(result);
        made.push_back(connected);
    }
    return 0;
}

int MPLGraph::disconnectFilters(const std::vector<std::string>& names)
{
    MPLMutexLocker locker(m_lock);
    if (names.empty())
        return -1;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        MPLiFilter* filter = getFilter(*name);
        if (!filter)
            continue;
        std::vector<std::string> pinNames;
        filter->getOutputPinNames(pinNames);
        for (const std::string& pinName : pinNames)
            if (MPLiOutputPin* pin = filter->getOutputPin(pinName); pin && pin->connectedTo())
                pin->disconnect();
        filter->getInputPinNames(pinNames);
        for (const std::string& pinName : pinNames)
            if (MPLiInputPin* pin = filter->getInputPin(pinName); pin && pin->connectedTo())
                pin->disconnect();
    }
    return 0;
}

// ---- play state

MPLTimeValue MPLGraph::changeTime() const
{
    MPLTimeValue now;
    if (m_referenceClock)
        m_referenceClock->getTime(now);
    else
        MPLTimerManager::getSystemTime(now);
    return now;
}

int MPLGraph::changePlayState(const PlayState& state)
{
    MPLMutexLocker locker(m_lock);
    const PlayState entry = m_playState;
    if (state == entry || state < Stopped || state > Running)
        return -1;
    const std::vector<Snapshot> before = snapshotStates();
    int result;
    if ((entry == Stopped && state == Running) || (entry == Running && state == Stopped)) {
        result = internalChangePlayState(Paused);
        if (result == 0)
            result = internalChangePlayState(state);
    } else {
        result = internalChangePlayState(state);
    }
    if (result != 0) {
        // A failed change leaves no filter in a state the graph is not in.
        restoreStates(before);
        m_playState = entry;
    }
    return result;
}

int MPLGraph::internalChangePlayState(PlayState state)
{
    if (state == m_playState)
        return -1;
    MPLTimeValue time = changeTime();
    if (state == Running) {
        time = time + MPLTimeValue(kRunStartDelay);
        m_startTime = time;
    }
    FilterMap renderFilters;
    findRenderFilters(renderFilters);
    if (renderFilters.empty())
        return -1;
    int result = -1;
    m_changed.clear();
    m_filterFailure = 0;
    for (const auto& entry : renderFilters) {
        result = recurseChangeFilterPlayState(entry.second, state, time);
        // A filter that failed its change ends it, whichever chain it is in: a render filter whose
        // upstream could not start would wait for ever for the frame that completes its change, so
        // none is waited for, and the caller takes every filter back.
        if (m_filterFailure != 0)
            return m_filterFailure;
    }
    waitForRenderFilters(m_changed);
    if (result == 0)
        m_playState = state;
    return result;
}

int MPLGraph::changeOneFilter(MPLiFilter* filter, PlayState state, const MPLTimeValue& time)
{
    int result = 0;
    if (filter->getPlayState() != Running)
        result = filter->setReferenceClock(m_referenceClock);
    if (result == 0) {
        m_changed.push_back(filter);
        result = filter->changePlayState(state, time);
    }
    if (result != 0 && m_filterFailure == 0)
        m_filterFailure = result;
    return result;
}

int MPLGraph::recurseChangeFilterPlayState(MPLiFilter* filter, PlayState state, const MPLTimeValue& time)
{
    if (!filter)
        return -1;
    std::vector<std::string> inputNames;
    filter->getInputPinNames(inputNames);
    if (inputNames.empty())
        return filterHasConnectedOutputPins(filter) ? changeOneFilter(filter, state, time) : 0;

    int result = -1;
    bool changedSelf = false;
    for (const std::string& name : inputNames) {
        MPLiInputPin* pin = filter->getInputPin(name);
        if (!pin)
            return -1;
        MPLiOutputPin* peer = pin->connectedTo();
        if (!peer) {
            if (result != 0)
                return result;
            continue;
        }
        result = 0;
        MPLiFilter* upstream = peer->getOwningFilter();
        if (!upstream)
            continue;
        if (!changedSelf) {
            changedSelf = true;
            if (const int changed = changeOneFilter(filter, state, time))
                return changed;
        }
        if (const int walked = recurseChangeFilterPlayState(upstream, state, time))
            return walked;
    }
    return 0;
}

// Only render filters that have been asked to change are waited for: one that no walk reached has
// no transition to complete, and waiting for it would never end.
void MPLGraph::waitForRenderFilters(const std::vector<MPLiFilter*>& changed) const
{
    FilterMap renderFilters;
    findRenderFilters(renderFilters);
    for (const auto& entry : renderFilters)
        if (std::find(changed.begin(), changed.end(), entry.second) != changed.end())
            entry.second->waitForStateChangeComplete();
}

std::vector<MPLGraph::Snapshot> MPLGraph::snapshotStates() const
{
    std::vector<Snapshot> states;
    for (const auto& entry : m_filters)
        states.push_back({ entry.second, entry.second->getPlayState() });
    return states;
}

int MPLGraph::moveFilterTo(MPLiFilter* filter, PlayState state, const MPLTimeValue& time)
{
    const PlayState current = filter->getPlayState();
    if (current == state)
        return 0;
    if (current != Paused && state != Paused)
        if (const int result = filter->changePlayState(Paused, time))
            return result;
    return filter->changePlayState(state, time);
}

// Downstream filters go back first, as in a walk, so that a filter stops before those feeding it.
void MPLGraph::restoreStates(const std::vector<Snapshot>& before)
{
    std::vector<Snapshot> order;
    FilterMap renderFilters;
    findRenderFilters(renderFilters);
    std::vector<MPLiFilter*> visit;
    for (const auto& entry : renderFilters)
        visit.push_back(entry.second);
    while (!visit.empty()) {
        MPLiFilter* filter = visit.front();
        visit.erase(visit.begin());
        auto known = std::find_if(before.begin(), before.end(), [&](const Snapshot& s) { return s.filter == filter; });
        if (known == before.end() ||
            std::any_of(order.begin(), order.end(), [&](const Snapshot& s) { return s.filter == filter; }))
            continue;
        order.push_back(*known);
        std::vector<std::string> names;
        filter->getInputPinNames(names);
        for (const std::string& name : names) {
            MPLiInputPin* pin = filter->getInputPin(name);
            MPLiOutputPin* peer = pin ? pin->connectedTo() : nullptr;
            if (MPLiFilter* upstream = peer ? peer->getOwningFilter() : nullptr)
                visit.push_back(upstream);
        }
    }
    // Filters outside every chain last.
    for (const Snapshot& s : before)
        if (std::none_of(order.begin(), order.end(), [&](const Snapshot& o) { return o.filter == s.filter; }))
            order.push_back(s);
    const MPLTimeValue time = changeTime();
    std::vector<MPLiFilter*> moved;
    for (const Snapshot& s : order)
        if (s.filter->getPlayState() != s.state) {
            moveFilterTo(s.filter, s.state, time);
            moved.push_back(s.filter);
        }
    waitForRenderFilters(moved);
}

int MPLGraph::stopFilter(MPLiFilter* filter)
{
    MPLMutexLocker locker(m_lock);
    return filter ? moveFilterTo(filter, Stopped, changeTime()) : -1;
}

MPLiGraph::PlayState MPLGraph::getPlayState() const
{
    MPLMutexLocker locker(m_lock);
    return m_playState;
}

// ---- clock and latency

int MPLGraph::setReferenceClock(MPLiReferenceClock* clock)
{
    {
        MPLMutexLocker locker(m_lock);
        m_referenceClock = clock;
    }
    return syncUsingStreamOffset(clock != nullptr);
}

MPLiReferenceClock* MPLGraph::getReferenceClock() const
{
    MPLMutexLocker locker(m_lock);
    return m_referenceClock;
}

int MPLGraph::getStartTime(MPLTimeValue& start)
{
    MPLMutexLocker locker(m_lock);
    start = m_startTime;
    return m_playState == Running ? 0 : -1;
}

int64_t MPLGraph::internalGetMaxLatency(std::map<MPLiLatency*, MPLTimeValue>* latencies) const
{
    FilterMap renderFilters;
    findRenderFilters(renderFilters);
    int64_t largest = 0;
    for (const auto& entry : renderFilters) {
        auto* latency = dynamic_cast<MPLiLatency*>(entry.second);
        MPLTimeValue value;
        if (!latency || latency->getLatency(value) != 0)
            continue;
        if (latencies)
            (*latencies)[latency] = value;
        largest = std::max(largest, value.value);
    }
    return largest;
}

int MPLGraph::getMaxLatency(MPLTimeValue& latency)
{
    MPLMutexLocker locker(m_lock);
    latency = MPLTimeValue(internalGetMaxLatency(nullptr));
    return 0;
}

int MPLGraph::syncUsingStreamOffset(bool useOffsets)
{
    MPLMutexLocker locker(m_lock);
    std::map<MPLiLatency*, MPLTimeValue> latencies;
    const int64_t largest = internalGetMaxLatency(&latencies);
    FilterMap renderFilters;
    findRenderFilters(renderFilters);
    for (const auto& entry : renderFilters) {
        auto* latency = dynamic_cast<MPLiLatency*>(entry.second);
        auto it = latency ? latencies.find(latency) : latencies.end();
        if (it == latencies.end())
            continue;
        const MPLTimeValue offset(useOffsets ? largest - it->second.value : 0);
        if (const int result = latency->setSyncOffset(offset))
            return result;
    }
    return 0;
}

// ---- seeking through the render filters

std::vector<MPLiMediaSeeking*> MPLGraph::renderSeekers() const
{
    FilterMap renderFilters;
    findRenderFilters(renderFilters);
    std::vector<MPLiMediaSeeking*> seekers;
    for (const auto& entry : renderFilters)
        if (auto* seeker = dynamic_cast<MPLiMediaSeeking*>(entry.second))
            seekers.push_back(seeker);
    return seekers;
}

namespace {

// -3 until a filter answers; a filter that cannot seek leaves the result as it is; the first
// failure stops the loop.
template <typename Call>
int askRenderFilters(const std::vector<MPLiMediaSeeking*>& seekers, Call call)
{
    int result = kMPLCannotSeek;
    for (MPLiMediaSeeking* seeker : seekers) {
        const int answer = call(seeker);
        if (answer == kMPLCannotSeek)
            continue;
        result = answer;
        if (result != 0)
            break;
    }
    return result;
}

} // namespace

int MPLGraph::setTimeFormat(EMPLTimeFormat format)
{
    MPLMutexLocker locker(m_lock);
    return askRenderFilters(renderSeekers(), [&](MPLiMediaSeeking* s) { return s->setTimeFormat(format); });
}

EMPLTimeFormat MPLGraph::getTimeFormat() const
{
    MPLMutexLocker locker(m_lock);
    for (MPLiMediaSeeking* seeker : renderSeekers())
        if (const EMPLTimeFormat format = seeker->getTimeFormat())
            return format;
    return static_cast<EMPLTimeFormat>(0);
}

uint64_t MPLGraph::getDuration() const
{
    MPLMutexLocker locker(m_lock);
    uint64_t longest = 0;
    for (MPLiMediaSeeking* seeker : renderSeekers())
        longest = std::max(longest, seeker->getDuration());
    return longest;
}

int MPLGraph::setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags)
{
    MPLMutexLocker locker(m_lock);
    const PlayState entry = m_playState;
    if (entry == Running)
        changePlayState(Paused);
    const int result = askRenderFilters(
        renderSeekers(), [&](MPLiMediaSeeking* s) { return s->setPositions(current, currentFlags, stop, stopFlags); });
    if (m_playState != entry)
        changePlayState(entry);
    return result;
}

void MPLGraph::getPositions(uint64_t& current, uint64_t& stop) const
{
    MPLMutexLocker locker(m_lock);
    MPLiMediaSeeking* asked = nullptr;
    if (m_referenceClock) {
        FilterMap renderFilters;
        findRenderFilters(renderFilters);
        for (const auto& entry : renderFilters)
            if (dynamic_cast<MPLiReferenceClock*>(entry.second) == m_referenceClock)
                if ((asked = dynamic_cast<MPLiMediaSeeking*>(entry.second)))
                    break;
    }
    if (!asked) {
        const auto seekers = renderSeekers();
        if (!seekers.empty())
            asked = seekers.front();
    }
    if (asked)
        asked->getPositions(current, stop);
}

int MPLGraph::setPlaybackRate(double rate)
{
    MPLMutexLocker locker(m_lock);
    return askRenderFilters(renderSeekers(), [&](MPLiMediaSeeking* s) { return s->setPlaybackRate(rate); });
}

double MPLGraph::getPlaybackRate() const
{
    MPLMutexLocker locker(m_lock);
    const auto seekers = renderSeekers();
    return seekers.empty() ? 1.0 : seekers.back()->getPlaybackRate();
}

// ---- text picture

void MPLGraph::graphRepresentation(std::string& out, const MPLiFilter* filter) const
{
    MPLMutexLocker locker(m_lock);
    if (!filter) {
        FilterMap sources;
        findSourceFilters(sources);
        for (const auto& entry : sources) {
            graphRepresentation(out, entry.second);
            out += ';';
        }
        return;
    }
    std::string name;
    filter->getNameInGraph(name);
    out += name + "(" + std::to_string(reinterpret_cast<uintptr_t>(filter)) + ")";
    std::vector<std::string> pinNames;
    filter->getOutputPinNames(pinNames);
    for (const std::string& pinName : pinNames) {
        MPLiOutputPin* pin = filter->getOutputPin(pinName);
        MPLiInputPin* peer = pin ? pin->connectedTo() : nullptr;
        if (MPLiFilter* downstream = peer ? peer->getOwningFilter() : nullptr) {
            out += "->";
            graphRepresentation(out, downstream);
        }
    }
}
