#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshReporter.h"

#include "CoreUtils/PMR/PMR.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

const QString PMRScreenRefreshReporterFirstDrawing = QStringLiteral("PMRScreenRefreshReporterFirstDrawing");
const QString PMRScreenRefreshReporterNoMoreDrawing = QStringLiteral("PMRScreenRefreshReporterNoMoreDrawing");

namespace {

using Clock = std::chrono::steady_clock;

// One measurement at a time: the watching thread writes these while timing; the main thread
// reads the results only after the no-more-drawing notification.
struct WatchState {
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> isTiming{false};
    bool watching = false; // the refresh callback is live
    std::atomic<PMRScreenRefreshSource*> source{nullptr};

    float gTimeout = 15;
    double emergencyTimeout = 600;
    Clock::time_point gTimer;                            // quiet period ends
    Clock::time_point gNothingHappenedForFarTooLongTimer; // emergency end
    bool gNothingHappenedForFarTooLong = false;
    double gStartTime = 0;
    double gEndTime = 0;
    float gScreenWidth = 0, gScreenHeight = 0;
    float gMinSignificantWidth = 0, gMinSignificantHeight = 0;
    bool sIsFirstDraw = false;
};

WatchState& state()
{
    static WatchState s;
    return s;
}

Clock::duration seconds(double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); }

bool significantLocked(const WatchState& s, const PMRScreenRect& r)
{
    return r.x < s.gScreenWidth && r.width > 3 && r.y != 0 && !(r.y > s.gScreenHeight - 100) &&
           !(r.height < s.gMinSignificantHeight && r.width < s.gMinSignificantWidth);
}

} // namespace

PMRScreenRefreshReporter::PMRScreenRefreshReporter() { state().gTimeout = 15; }

PMRScreenRefreshReporter& PMRScreenRefreshReporter::sharedInstance()
{
    static PMRScreenRefreshReporter reporter;
    return reporter;
}

void PMRScreenRefreshReporter::setRefreshSource(PMRScreenRefreshSource* source) { state().source.store(source); }
PMRScreenRefreshSource* PMRScreenRefreshReporter::refreshSource() { return state().source.load(); }

bool PMRScreenRefreshReporter::isTiming() const { return state().isTiming.load(); }

double PMRScreenRefreshReporter::timeout() const
{
    std::lock_guard lock(state().mutex);
    return double(state().gTimeout);
}

double PMRScreenRefreshReporter::timeSpentDrawing() const
{
    std::lock_guard lock(state().mutex);
    return state().gEndTime - state().gStartTime;
}

bool PMRScreenRefreshReporter::endedByEmergencyTimeOut() const
{
    std::lock_guard lock(state().mutex);
    return state().gNothingHappenedForFarTooLong;
}

void PMRScreenRefreshReporter::setTimeout(float s)
{
    sharedInstance(); // making the shared reporter sets the quiet period to 15
    std::lock_guard lock(state().mutex);
    state().gTimeout = s;
}

void PMRScreenRefreshReporter::setEmergencyTimeout(double s)
{
    std::lock_guard lock(state().mutex);
    state().emergencyTimeout = s;
}

void PMRScreenRefreshReporter::endWatchingNow()
{
    {
        std::lock_guard lock(state().mutex);
        state().gTimer = Clock::now();
    }
    state().wake.notify_all();
}

std::chrono::steady_clock::time_point PMRScreenRefreshReporter::quietDeadline() const
{
    std::lock_guard lock(state().mutex);
    return state().gTimer;
}

bool PMRScreenRefreshReporter::isSignificant(const PMRScreenRect& rect)
{
    std::lock_guard lock(state().mutex);
    return significantLocked(state(), rect);
}

bool PMRScreenRefreshReporter::startWatching()
{
    if (!refreshSource())
        return false;
    // Marked here, on the caller's thread, so that a second start right after this one is refused
    // rather than racing the watching thread.
    bool expected = false;
    if (!state().isTiming.compare_exchange_strong(expected, true))
        return false;
    {
        std::lock_guard lock(state().mutex);
        state().sIsFirstDraw = true;
    }
    std::thread([this] { _startWatching(); }).detach();
    return true;
}

void PMRScreenRefreshReporter::_startWatching()
{
    WatchState& s = state();
    PMRScreenRefreshSource* source = s.source.load();
    float width = 0, height = 0;
    if (source)
        source->mainDisplaySize(&width, &height);
    {
        std::lock_guard lock(s.mutex);
        s.gScreenWidth = width;
        s.gScreenHeight = height;
        s.gMinSignificantWidth = 0;
        s.gMinSignificantHeight = 0;
        const Clock::time_point now = Clock::now();
        s.gTimer = now + seconds(s.gTimeout);
        s.gNothingHappenedForFarTooLongTimer = now + seconds(s.emergencyTimeout);
        s.gNothingHappenedForFarTooLong = false;
        s.gStartTime = pmr_getCurrentTime();
        s.watching = true;
    }
    if (source)
        source->start([](const std::vector<PMRScreenRect>& rects) { ScreenRefreshCallback(rects); });

    {
        std::unique_lock lock(s.mutex);
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (now >= s.gNothingHappenedForFarTooLongTimer) {
                s.gNothingHappenedForFarTooLong = true; // the end time stays unset
                break;
            }
            if (now >= s.gTimer) {
                s.gEndTime = pmr_getCurrentTime() - double(s.gTimeout); // the last significant redraw
                break;
            }
            s.wake.wait_until(lock, std::min(s.gTimer, s.gNothingHappenedForFarTooLongTimer));
        }
        s.watching = false;
    }
    if (source)
        source->stop();
    if (endedByEmergencyTimeOut())
        Platform::systemLog(QStringLiteral("**Emergency time out triggered**\nCheck for persistent animation on screen"));
    s.isTiming.store(false);
    _notifyDrawingIsAllDone();
}

bool PMRScreenRefreshReporter::ScreenRefreshCallback(const std::vector<PMRScreenRect>& rects)
{
    WatchState& s = state();
    bool any = false, first = false;
    {
        std::lock_guard lock(s.mutex);
        if (!s.watching)
            return false;
        for (const PMRScreenRect& r : rects) {
            if (!significantLocked(s, r))
                continue;
            any = true;
            if (s.sIsFirstDraw) {
                s.sIsFirstDraw = false;
                first = true;
            }
        }
        if (any)
            s.gTimer = Clock::now() + seconds(s.gTimeout);
    }
    if (first)
        sharedInstance()._notifyOfFirstDrawing();
    return any;
}

void PMRScreenRefreshReporter::_notifyOfFirstDrawing()
{
    Platform::performOnMainThread(
        [this] { Platform::NotificationCenter::defaultCenter().postNotification(PMRScreenRefreshReporterFirstDrawing, this); },
        true);
}

void PMRScreenRefreshReporter::_notifyDrawingIsAllDone()
{
    Platform::performOnMainThread(
        [this] { Platform::NotificationCenter::defaultCenter().postNotification(PMRScreenRefreshReporterNoMoreDrawing, this); },
        true);
}
