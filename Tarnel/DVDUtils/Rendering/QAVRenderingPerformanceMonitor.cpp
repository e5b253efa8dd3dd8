#include "DVDUtils/Rendering/QAVRenderingPerformanceMonitor.h"

#include "CoreUtils/PMR/PMRContext.h"
#include "CoreUtils/PMR/PMRInstrument.h"
#include "Runtime/NotificationCenter.h"

namespace qav::rendering::perf {

// ---- Stats ----

void recorder::Stats::update(double s)
{
    mTime += s;
    mCount += 1;
    if (s > mMax)
        mMax = s;
    if (s < mMin)
        mMin = s;
}

double recorder::Stats::average() const { return mCount == 0 ? 0.0 : mTime / mCount; }
double recorder::Stats::max() const { return mMax == DBL_MIN ? 0.0 : mMax; }
double recorder::Stats::min() const { return mMin == DBL_MAX ? 0.0 : mMin; }

double recorder::PlaybackStats::framesPerSecond() const
{
    const double seconds = pmrTimer_delta(&mTimer);
    if (seconds == 0 || mCounter.mCount == 0)
        return 0;
    return mCounter.mCount / seconds;
}

void recorder::PlaybackStats::recordRenderOpAtTime(uint64_t frameTime)
{
    if (frameTime != mRenderTime) {
        mRenderTime = frameTime;
        pmrCounter_increment(&mRenderOpCounter);
    }
}

// ---- recorder ----

void recorder::recordRenderTime(double s)
{
    std::lock_guard lock(mMutex);
    mRenderStats.update(s);
}

void recorder::recordOverlayTime(double s)
{
    std::lock_guard lock(mMutex);
    mOverlayStats.update(s);
}

void recorder::recordBackgroundThumbnailTime(double s)
{
    std::lock_guard lock(mMutex);
    mBackgroundThumbnailStats.update(s);
}

void recorder::recordButtonThumbnailTime(double s)
{
    std::lock_guard lock(mMutex);
    mButtonThumbnailStats.update(s);
}

void recorder::updatePlaybackTiming()
{
    if (!mTimingStartNeeded)
        return;
    if (mMarked) {
        pmrTimer_resume(&mPlaybackStats.mTimer);
    } else {
        mMarked = true;
        pmrTimer_begin(&mPlaybackStats.mTimer);
    }
    mTimingStartNeeded = false;
}

void recorder::frameRendered(uint64_t frameTime)
{
    std::lock_guard lock(mMutex);
    // Redraws of the same frame (while paused, say) are one temporally unique operation.
    mPlaybackStats.recordRenderOpAtTime(frameTime);
    if (mInPlayMode) {
        updatePlaybackTiming();
        mPlaybackStats.incrementPlaybackFrameCount();
    }
}

void recorder::markPlaybackStart()
{
    std::lock_guard lock(mMutex);
    mInPlayMode = true;
}

void recorder::markPlaybackStop()
{
    std::lock_guard lock(mMutex);
    // Only a running timer has an interval to add.
    if (mInPlayMode && !mTimingStartNeeded)
        pmrTimer_pause(&mPlaybackStats.mTimer);
    mInPlayMode = false;
    mTimingStartNeeded = true;
}

void recorder::reset()
{
    std::lock_guard lock(mMutex);
    mRenderStats.reset();
    mOverlayStats.reset();
}

recorder::Stats recorder::renderStats() const
{
    std::lock_guard lock(mMutex);
    return mRenderStats;
}

recorder::Stats recorder::overlayStats() const
{
    std::lock_guard lock(mMutex);
    return mOverlayStats;
}

recorder::PlaybackStats recorder::playbackStats() const
{
    std::lock_guard lock(mMutex);
    return mPlaybackStats;
}

void recorder::logResults(PMRInstrument* instrument)
{
    if (!instrument)
        return;
    std::lock_guard lock(mMutex);
    auto count = [&](const char* key, uint32_t value) {
        void* pool = PMRInstrument_private_createPool();
        instrument->doLog(QString::fromLatin1(key), value, QString());
        PMRInstrument_private_deletePool(pool);
    };
    auto seconds = [&](const char* key, double value) {
        void* pool = PMRInstrument_private_createPool();
        instrument->doLog(QString::fromLatin1(key), value, QString());
        PMRInstrument_private_deletePool(pool);
    };
    count("Total Render Operations", mRenderStats.total());
    seconds("Max Render Time (seconds)", mRenderStats.max());
    seconds("Min Render Time (seconds)", mRenderStats.min());
    seconds("Avg Render Time (seconds)", mRenderStats.average());
    count("Total Overlay Operations", mOverlayStats.total());
    seconds("Max Overlay Time (seconds)", mOverlayStats.max());
    seconds("Min Overlay Time (seconds)", mOverlayStats.min());
    seconds("Avg Overlay Time (seconds)", mOverlayStats.average());
    count("Total Background Thumbnail Operations", mBackgroundThumbnailStats.total());
    seconds("Max Background Thumbnail Time (seconds)", mBackgroundThumbnailStats.max());
    seconds("Min Background Thumbnail Time (seconds)", mBackgroundThumbnailStats.min());
    seconds("Avg Background Thumbnail Time (seconds)", mBackgroundThumbnailStats.average());
    count("Total Button Thumbnail Operations", mButtonThumbnailStats.total());
    seconds("Max Button Thumbnail Time (seconds)", mButtonThumbnailStats.max());
    seconds("Min Button Thumbnail Time (seconds)", mButtonThumbnailStats.min());
    seconds("Avg Button Thumbnail Time (seconds)", mButtonThumbnailStats.average());
    count("Total Frames Rendered in Play Mode", mPlaybackStats.total());
    seconds("Frames per Second", mPlaybackStats.framesPerSecond());
    count("Number of Temporally Unique Render Operations", pmrCounter_count(&mPlaybackStats.mRenderOpCounter));
}

// ---- monitor ----

monitor::monitor() : mObserver(std::make_unique<QAVRenderingPerformanceMonitorShutdownObserver>(this))
{
    mObserver->registerForNotification();
}

monitor::~monitor() = default;

void monitor::registerForShutdownNotification() { mObserver->registerForNotification(); }

} // namespace qav::rendering::perf

QAVRenderingPerformanceMonitorShutdownObserver::QAVRenderingPerformanceMonitorShutdownObserver(
    qav::rendering::perf::monitor* monitor)
    : mMonitor(monitor)
{
}

QAVRenderingPerformanceMonitorShutdownObserver::~QAVRenderingPerformanceMonitorShutdownObserver() = default;

void QAVRenderingPerformanceMonitorShutdownObserver::registerForNotification()
{
    pmrHookApplicationWillTerminate();
    m_observers.clear();
    m_observers.add(kPMRApplicationWillTerminateNotification, nullptr,
                    [this](const Platform::Notification&) { logResults(); });
}

void QAVRenderingPerformanceMonitorShutdownObserver::logResults()
{
    if (mMonitor)
        mMonitor->logResults();
}
