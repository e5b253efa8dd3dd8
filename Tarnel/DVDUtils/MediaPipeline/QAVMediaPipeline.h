// The one door through which the rest of the application uses the media pipeline: build a graph by
// naming filter classes and instances, configure each filter from a dictionary, connect filters by
// name, choose the reference clock, drive play state, positions and rate, read clock times in the
// disc's 27 MHz units and register timed callbacks on the reference clock.
#pragma once

#include "MPLGraph.h"
#include "MPLThread.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class MPLParams;
class MPLReferenceClock;
class QAVMediaPipeline;

// One advise request. The pipeline allocates, keeps and frees it; callers hold it only as a handle.
struct QAVMPLAdviseCookie_t {
    unsigned long clockToken = 0;
    QAVMediaPipeline* pipeline = nullptr;
    uint64_t time = 0;       // 27 MHz units, as the caller gave it
    uint64_t secondTime = 0; // stream time (one-shot) or period (periodic), 27 MHz units
    // Runs on the reference clock's thread; user-interface work must be handed to the main thread.
    std::function<void()> action;
    bool periodic = false;
};

// The plain callback handed to the reference clock: delivers the cookie to its pipeline.
void QAVMPLAdviseCallback(void* context);

class QAVMediaPipeline {
public:
    // Play states as callers see them.
    enum { kStopped = 0, kPaused = 1, kRunning = 2 };
    static constexpr uint64_t kClockFrequency = 27000000;
    // The name under which referenceClock reports the pipeline's own system clock.
    static const QString kDefaultReferenceClockName;

    QAVMediaPipeline();
    ~QAVMediaPipeline();
    QAVMediaPipeline(const QAVMediaPipeline&) = delete;
    QAVMediaPipeline& operator=(const QAVMediaPipeline&) = delete;

    static QStringList availableFilters();
    // The audio outputs a user may choose for preview: dictionaries with "name", "unlocalizedName" and
    // "audioFormat" (the system output first). None when the device list cannot be read.
    static std::optional<QVariantList> audioOutDeviceList();
    // The video outputs a user may choose for preview: dictionaries with "name", "unlocalizedName",
    // "width", "height", "frameRate", "progressive" and "pixelType"; only the pseudo devices "None" and
    // the full-screen preview are offered. Possibly empty.
    static QVariantList videoOutDeviceList();
    // Numbers equal to their unsigned 32-bit value become UInt32, other numbers Float64; strings
    // become file-system paths; anything else a pointer (a QObject* or void* held by the value, else
    // the address of the value inside `dictionary`, valid while the dictionary lives).
    static std::unique_ptr<MPLParams> paramsFromDictionary(const QVariantMap& dictionary);

    static uint64_t microsecondsTo27MHz(int64_t microseconds);
    static int64_t ticks27MHzToMicroseconds(uint64_t ticks);

    bool createFilter(const QString& className, const QVariantMap& config, const QString& name);
    // A filter that is not stopped is stopped before it is disconnected and destroyed.
    bool destroyFilter(const QString& name);
    bool connectFilter(const QString& upstream, const QString& downstream);
    QString graphRepresentation() const;

    bool useDefaultReferenceClock();
    // A null name clears the clock.
    bool setReferenceClock(const QString& filterName);
    // Null without a clock.
    QString referenceClock() const;
    uint64_t clockFrequency() const { return kClockFrequency; }
    uint64_t referenceTime() const;
    uint64_t startTime() const;
    uint64_t maxLatency() const;

    bool setPlayState(int state);
    int playState() const;
    bool setTimeFormat(int format);
    int timeFormat() const;
    uint64_t duration() const;
    bool setCurrentPosition(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags);
    bool setCurrentPosition(int64_t current);
    uint64_t currentPosition() const;
    uint64_t stopPosition() const;
    bool setPlaybackRate(double rate);
    double playbackRate() const;

    // False without a clock (or without somewhere to put the cookie).
    bool adviseTime(uint64_t time, uint64_t streamTime, std::function<void()> action, QAVMPLAdviseCookie_t** cookie);
    bool advisePeriodic(uint64_t start, uint64_t period, std::function<void()> action, QAVMPLAdviseCookie_t** cookie);
    QAVMPLAdviseCookie_t* createAdviseRequest(uint64_t time, uint64_t time2, std::function<void()> action,
                                              bool periodic);
    void adviseCallback(QAVMPLAdviseCookie_t* cookie);
    // False without a clock or for a cookie that is no longer outstanding.
    bool unadvise(QAVMPLAdviseCookie_t* cookie);

    MPLGraph& graph() { return *m_graph; }

private:
    struct QAVMPLAdviseCookieJar {
        MPLMutexObj lock;
        std::set<QAVMPLAdviseCookie_t*> cookies;
    };

    MPLGraph* m_graph;
    MPLReferenceClock* m_systemReferenceClock = nullptr;
    QAVMPLAdviseCookieJar* m_cookieJar;
};
