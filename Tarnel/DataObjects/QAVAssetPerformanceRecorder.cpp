#include "DataObjects/QAVAssetPerformanceRecorder.h"

#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRContext.h"
#include "CoreUtils/PMR/PMRInstrument.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/NotificationCenter.h"

#include <QFileInfo>

QAVAssetPerformanceRecorder& QAVAssetPerformanceRecorder::shared()
{
    static QAVAssetPerformanceRecorder g_performanceRecorder;
    return g_performanceRecorder;
}

QAVAssetPerformanceRecorder::QAVAssetPerformanceRecorder() = default;

QAVAssetPerformanceRecorder::~QAVAssetPerformanceRecorder() = default;

QAVAssetPerformanceRegistration* QAVAssetPerformanceRecorder::registerPerformanceInfo(const QString& name)
{
    std::lock_guard lock(mMutex);
    auto& slot = mRegistrations[name];
    TSAssert(!slot);
    if (!slot)
        slot = std::make_unique<QAVAssetPerformanceRegistration>();
    return slot.get();
}

bool QAVAssetPerformanceRecorder::isRegistration(const QAVAssetPerformanceRegistration* registration) const
{
    for (const auto& [name, r] : mRegistrations)
        if (r.get() == registration)
            return true;
    return false;
}

void QAVAssetPerformanceRecorder::recordTime(QAVAssetPerformanceRegistration* registration, const QString& className,
                                             const QString& fileName, double seconds)
{
    std::lock_guard lock(mMutex);
    const bool known = registration && isRegistration(registration);
    TSAssert(known);
    if (!known)
        return;
    QAVAssetPerformanceInfo& info = (*registration)[className];
    info.m_numberOfMeasurements += 1;
    info.m_totalTime += seconds;
    if (seconds > info.m_maxTime) {
        info.m_maxTime = seconds;
        info.m_maxFileName = fileName;
    }
    if (seconds < info.m_minTime) {
        info.m_minTime = seconds;
        info.m_minFileName = fileName;
    }
}

void QAVAssetPerformanceRecorder::recordTime(QAVAssetPerformanceRegistration* registration,
                                             const QAVPerformanceMeasuredAsset& asset, double seconds)
{
    const QString path = asset.getAssetFileName();
    recordTime(registration, TSClassName(typeid(asset)), path.isNull() ? QString() : QFileInfo(path).fileName(), seconds);
}

void QAVAssetPerformanceRecorder::registerForShutdownNotification()
{
    std::lock_guard lock(mMutex);
    if (mObserving)
        return;
    mObserving = true;
    pmrHookApplicationWillTerminate();
    m_observers.add(kPMRApplicationWillTerminateNotification, nullptr,
                    [this](const Platform::Notification&) { mObserver.logResults(); });
}

QAVAssetPerformanceInfo QAVAssetPerformanceRecorder::info(const QString& registrationName, const QString& className) const
{
    std::lock_guard lock(mMutex);
    auto r = mRegistrations.find(registrationName);
    if (r == mRegistrations.end())
        return {};
    auto i = r->second->find(className);
    return i == r->second->end() ? QAVAssetPerformanceInfo() : i->second;
}

void QAVAssetPerformanceRecorder::logResults(PMRInstrument* instrument)
{
    if (!instrument)
        return;
    std::lock_guard lock(mMutex);
    auto log = [&](const QString& key, auto value, const QString& comment) {
        void* pool = PMRInstrument_private_createPool();
        instrument->doLog(key, value, comment);
        PMRInstrument_private_deletePool(pool);
    };
    for (const auto& [registration, classes] : mRegistrations) {
        for (const auto& [className, info] : *classes) {
            const QString prefix = registration + QLatin1Char(' ') + className;
            log(prefix + QStringLiteral(" Total Time"), info.m_totalTime, QString());
            log(prefix + QStringLiteral(" Count"), uint64_t(info.m_numberOfMeasurements), QString());
            log(prefix + QStringLiteral(" Max Time"), info.m_maxTime, info.m_maxFileName);
            log(prefix + QStringLiteral(" Min Time"), info.m_minTime, info.m_minFileName);
            log(prefix + QStringLiteral(" Avg Time"),
                info.m_numberOfMeasurements ? info.m_totalTime / double(info.m_numberOfMeasurements) : 0.0, QString());
        }
    }
}

void QAVAssetPerformanceShutdownObserver::logResults()
{
    QAVAssetPerformanceRecorder::shared().logResults(pmrContext_cppInstrument(QStringLiteral("Assets")));
}

QAVAssetPerformanceRegistration* qavAssetPerformanceRecorder_registerPerformanceInfo(const QString& name)
{
    return QAVAssetPerformanceRecorder::shared().registerPerformanceInfo(name);
}

void qavAssetPerformanceRecorder_recordTimeExplicit(QAVAssetPerformanceRegistration* registration, const QString& className,
                                                    const QString& fileName, double seconds)
{
    QAVAssetPerformanceRecorder::shared().recordTime(registration, className, fileName, seconds);
}

void qavAssetPerformanceRecorder_recordTime(QAVAssetPerformanceRegistration* registration,
                                            const QAVPerformanceMeasuredAsset& asset, double seconds)
{
    QAVAssetPerformanceRecorder::shared().recordTime(registration, asset, seconds);
}

void qavAssetPerformanceRecorder_registerForShutdownNotification()
{
    QAVAssetPerformanceRecorder::shared().registerForShutdownNotification();
}
