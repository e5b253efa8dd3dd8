#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"

#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRContext.h"
#include "CoreUtils/PMR/PMRInstrument.h"
#include "Runtime/Format.h"
#include "Runtime/NotificationCenter.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// The figures by key, in key order so that the log is stable, and the one mutex over them.
struct Store {
    std::recursive_mutex mutex; // g_mplInstrumenter
    std::map<QString, std::unique_ptr<MPLInstrumentationData>> data;
};

Store& store()
{
    static Store s;
    return s;
}

template <typename Kind>
MPLInstrumentationData& dataFor(const QString& key)
{
    auto& slot = store().data[key];
    if (!slot)
        slot = std::make_unique<Kind>();
    return *slot;
}

template <typename T>
void logOne(PMRInstrument* instrument, const QString& key, T value, const QString& comment)
{
    void* pool = PMRInstrument_private_createPool();
    instrument->doLog(key, value, comment);
    PMRInstrument_private_deletePool(pool);
}

} // namespace

void MPLInstrumentationData::parseKey(const QString& key, QString* name, QString* comment)
{
    const QStringList parts = key.split(QLatin1Char(':'));
    if (name && !parts.isEmpty())
        *name = parts[0];
    if (comment && parts.size() > 1)
        *comment = parts[1];
}

void MPLInstrumentationData::logResults(PMRInstrument*, const QString&) const {}

void MPLCounter::logResults(PMRInstrument* instrument, const QString& key) const
{
    QString name, comment;
    parseKey(key, &name, &comment);
    logOne(instrument, name + QStringLiteral(" Count"), uint64_t(m_count), comment);
}

void MPLTimeCounter::logResults(PMRInstrument* instrument, const QString& key) const
{
    QString name, comment;
    parseKey(key, &name, &comment);
    logOne(instrument, name + QStringLiteral(" Total Time (seconds)"), m_totalTime, comment);
}

void MPLTimingData::logResults(PMRInstrument* instrument, const QString& key) const
{
    QString name, comment;
    parseKey(key, &name, &comment);
    logOne(instrument, name + QStringLiteral(" Count"), uint64_t(m_count), comment);
    logOne(instrument, name + QStringLiteral(" Total Time (seconds)"), m_totalTime, comment);
    logOne(instrument, name + QStringLiteral(" Max Time (seconds)"), m_maxTime, comment);
    logOne(instrument, name + QStringLiteral(" Min Time (seconds)"), m_minTime, comment);
    logOne(instrument, name + QStringLiteral(" Avg Time (seconds)"), m_count ? m_totalTime / double(m_count) : 0.0, comment);
}

void mplInstrumentation_recordTime(const QString& key, double seconds)
{
    std::lock_guard lock(store().mutex);
    MPLInstrumentationData& d = dataFor<MPLTimingData>(key);
    d.m_count += 1;
    d.m_totalTime += seconds;
    if (seconds > d.m_maxTime)
        d.m_maxTime = seconds;
    if (d.m_count == 1 || seconds < d.m_minTime)
        d.m_minTime = seconds;
}

void mplInstrumentation_incrementTime(const QString& key, double seconds)
{
    std::lock_guard lock(store().mutex);
    dataFor<MPLTimeCounter>(key).m_totalTime += seconds;
}

void mplInstrumentation_setCount(const QString& key, uint64_t count)
{
    std::lock_guard lock(store().mutex);
    dataFor<MPLCounter>(key).m_count = count;
}

void mplInstrumentation_incrementCount(const QString& key)
{
    std::lock_guard lock(store().mutex);
    dataFor<MPLCounter>(key).m_count += 1;
}

void mplInstrumentation_incrementIdCount(const Platform::Describable* object)
{
    // Built before the lock is taken: describing an object may take locks of its own.
    const QString description = object ? object->description() : QStringLiteral("<ThumbnailDecoder:0x00000000>");
    QString text = description;
    if (text.startsWith(QLatin1Char('<')))
        text = text.mid(1);
    qsizetype end = text.size();
    for (QChar stop : {QLatin1Char('<'), QLatin1Char(':')}) {
        const qsizetype at = text.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    QString name = text.left(end);
    if (name.isEmpty())
        name = QStringLiteral("Unknown");
    mplInstrumentation_incrementCount(name + QStringLiteral(" Graph"));
}

void mplInstrumentation_logResults(PMRInstrument* instrument)
{
    if (!instrument)
        return;
    std::lock_guard lock(store().mutex);
    void* pool = PMRInstrument_private_createPool();
    for (const auto& [key, data] : store().data)
        data->logResults(instrument, key);
    PMRInstrument_private_deletePool(pool);
}

void mplInstrumentation_clear()
{
    std::lock_guard lock(store().mutex);
    store().data.clear();
}

void MPLInstrumentationShutdownObserver::logResults()
{
    mplInstrumentation_logResults(pmrContext_cppInstrument(QStringLiteral("MediaPipeline")));
}

void mplInstrumentation_registerForShutdownNotification()
{
    static MPLInstrumentationShutdownObserver observer;
    // For the life of the process, like the observer.
    static Platform::ObserverToken registration;
    static std::once_flag once;
    std::call_once(once, [] {
        pmrHookApplicationWillTerminate();
        registration = Platform::NotificationCenter::defaultCenter().addObserver(
            &observer, kPMRApplicationWillTerminateNotification, nullptr,
            [](const Platform::Notification&) { observer.logResults(); });
    });
}
