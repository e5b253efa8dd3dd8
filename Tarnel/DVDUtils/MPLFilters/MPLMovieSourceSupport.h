// What the movie-file source filters share: the streaming worker of their video pins (requests 1 run
// loop, 0 stop loop, 2 end thread; the movie layer entered for the worker's thread) and the seeking
// interface's time format and rate, guarded by the filter's lock.
#pragma once

#include "DVDUtils/MediaPipeline/M2VFileSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLMediaSample.h"
#include "Pellador/Vimo.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// 27 MHz ticks, microseconds or milliseconds: the formats the movie sources seek in, and their units
// per second (0 for any other format).
double MPLUnitsPerSecond(EMPLTimeFormat format);
bool MPLIsClockTimeFormat(EMPLTimeFormat format);
// Flags of a position given to setPositions.
enum : uint32_t { kMPLSeekAbsolutePositioning = 1, kMPLSeekRelativePositioning = 2 };

// A 27 MHz duration in a seeking time format (0 for formats without a conversion).
uint64_t MPLDurationInTimeFormat(uint64_t ticks, EMPLTimeFormat format);

// A video pin whose worker streams movie frames: `process` runs on the worker between a run request
// and the next request. A subclass's destructor calls close() before its members go.
template <class PinBase>
class MPLMovieSourceStreamingPin : public PinBase, public MPLWorkerThread {
public:
    template <class... Args>
    explicit MPLMovieSourceStreamingPin(uint32_t enterFlags, Args&&... args)
        : PinBase(std::forward<Args>(args)...), m_enterFlags(enterFlags)
    {
    }
    ~MPLMovieSourceStreamingPin() override
    {
        close();
        delete m_allocator;
    }

    int activate() override
    {
        if (const int result = MPLStartSourceWorker(*this, m_allocator))
            return result;
        m_workerStarted = true;
        callWorker(kRequestStopLoop);
        return callWorker(kRequestRunLoop);
    }
    int run(const MPLTimeValue& start) override
    {
        if (const int result = PinBase::run(start))
            return result;
        m_runStart = start.value;
        return 0;
    }
    int deactivate() override
    {
        const int result = MPLStopSourceWorker(*this, m_allocator, kRequestExit);
        m_workerStarted = false;
        m_runStart = 0;
        return result;
    }

protected:
    enum : unsigned long { kRequestStopLoop = 0, kRequestRunLoop = 1, kRequestExit = 2 };

    virtual void process() = 0;
    int threadProc() override
    {
        QAVVimoEnterMoviesOnThread(m_enterFlags);
        const int result = serveRequests(kRequestExit, kRequestRunLoop, [this] { process(); });
        QAVVimoExitMoviesOnThread();
        return result;
    }
    // Runs `move` with a streaming worker stopped through its handshake (paused or running), the pin
    // behind flushing meanwhile, so the worker never reads what a seek is changing.
    int seekWithWorkerStopped(const std::function<int()>& move)
    {
        return MPLSeekSourceWorker(*this, *this, m_workerStarted, kRequestStopLoop, kRequestRunLoop, move);
    }
    MPLTimeValue runStart() const { return MPLTimeValue(m_runStart.load()); }

    MPLMediaSampleAllocator* m_allocator = nullptr;

private:
    uint32_t m_enterFlags;
    std::atomic<int64_t> m_runStart { 0 };
    bool m_workerStarted = false;
};

// The seeking interface's time format (27 MHz at creation; formats 1 to 3 accepted) and rate (1.0 only).
class MPLMovieSourceSeeking : public MPLiMediaSeeking {
public:
    int setTimeFormat(EMPLTimeFormat format) override;
    EMPLTimeFormat getTimeFormat() const override;
    void getPositions(uint64_t&, uint64_t&) const override {}
    int setPlaybackRate(double rate) override;
    double getPlaybackRate() const override;

protected:
    // Seeks go to `pin` only when it is the filter's one output pin.
    static bool isOnlyOutputPin(const MPLFilter& filter, const MPLiOutputPin* pin);
    mutable MPLMutexObj m_lock;

private:
    EMPLTimeFormat m_timeFormat = kMPLTimeFormat27MHz;
    double m_rate = 1.0;
};
