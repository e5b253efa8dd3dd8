// Render statistics of the menu and preview renderers: render, overlay and thumbnail times and
// the frame rate reached while playing, gathered from any thread during the whole run and logged
// once when the application is about to terminate.
#pragma once

#include "CoreUtils/PMR/PMR.h"
#include "Runtime/NotificationCenter.h"

#include <cfloat>
#include <cstdint>
#include <memory>
#include <mutex>

class PMRInstrument;
class QAVRenderingPerformanceMonitorShutdownObserver;

namespace qav::rendering::perf {

class recorder {
public:
    struct Stats {
        double mTime = 0;     // sum of seconds
        uint32_t mCount = 0;
        double mMax = DBL_MIN; // no sample yet
        double mMin = DBL_MAX; // no sample yet

        void update(double seconds);
        double average() const;
        double max() const;
        double min() const;
        uint32_t total() const { return mCount; }
        void reset() { *this = Stats(); }
    };

    struct PlaybackStats {
        PMRCounter mCounter{0};         // frames rendered in play mode
        PMRTimer mTimer{0, 0};          // time spent in play mode
        PMRCounter mRenderOpCounter{0}; // render operations at distinct frame times
        uint64_t mRenderTime = 0;       // frame time of the last render operation

        double framesPerSecond() const;
        uint32_t total() const { return mCounter.mCount; }
        void recordRenderOpAtTime(uint64_t frameTime);
        void incrementPlaybackFrameCount() { pmrCounter_increment(&mCounter); }
    };

    void recordRenderTime(double seconds);
    void recordOverlayTime(double seconds);
    void recordBackgroundThumbnailTime(double seconds);
    void recordButtonThumbnailTime(double seconds);

    // One rendered frame at that frame time; counts towards the frame rate while playing.
    void frameRendered(uint64_t frameTime);
    void markPlaybackStart();
    void markPlaybackStop();
    // The timer-start step of frameRendered by itself (takes no lock).
    void updatePlaybackTiming();
    // Empties the render and overlay figures; thumbnails and playback stay.
    void reset();
    // Logs the 19 figures through the instrument.
    void logResults(PMRInstrument* instrument);

    // Copies for inspection, taken under the lock.
    Stats renderStats() const;
    Stats overlayStats() const;
    PlaybackStats playbackStats() const;

private:
    Stats mRenderStats;
    Stats mOverlayStats;
    Stats mBackgroundThumbnailStats;
    Stats mButtonThumbnailStats;
    PlaybackStats mPlaybackStats;
    mutable std::recursive_mutex mMutex;
    bool mMarked = false;
    bool mInPlayMode = false;
    bool mTimingStartNeeded = true;
};

class monitor {
public:
    monitor();
    virtual ~monitor();
    monitor(const monitor&) = delete;
    monitor& operator=(const monitor&) = delete;

    virtual void logResults() = 0;
    recorder& getRecorder() { return mRecorder; }
    const recorder& getRecorder() const { return mRecorder; }
    // Observes the application's will-terminate moment (again).
    void registerForShutdownNotification();

private:
    recorder mRecorder;
    std::unique_ptr<QAVRenderingPerformanceMonitorShutdownObserver> mObserver;
};

} // namespace qav::rendering::perf

// Logs a monitor's results when the application is about to terminate.
class QAVRenderingPerformanceMonitorShutdownObserver {
public:
    explicit QAVRenderingPerformanceMonitorShutdownObserver(qav::rendering::perf::monitor* monitor);
    ~QAVRenderingPerformanceMonitorShutdownObserver();
    void registerForNotification();
    void logResults();

private:
    qav::rendering::perf::monitor* mMonitor; // not owned
    // The monitor goes with its observer: no notification may reach it afterwards.
    Platform::ObserverGroup m_observers{this};
};
