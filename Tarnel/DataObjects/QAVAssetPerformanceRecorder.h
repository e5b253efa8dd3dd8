// Asset timings per operation ("Parse", "Encode", "Refresh" …) and per asset class: number,
// total, extreme and average times, with the file names of the fastest and slowest case. Fed
// from any thread; logged once through the instrument "Assets" when the application is about
// to terminate.
#pragma once

#include "Runtime/NotificationCenter.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class PMRInstrument;

// What the recorder needs of an asset: its file path (empty when it has none).
class QAVPerformanceMeasuredAsset {
public:
    virtual ~QAVPerformanceMeasuredAsset() = default;
    virtual QString getAssetFileName() const = 0;
};

class QAVAssetPerformanceInfo {
public:
    uint64_t m_numberOfMeasurements = 0;
    double m_totalTime = 0; // seconds
    double m_maxTime = 0;
    double m_minTime = 31536000; // 365 days: above any real measurement
    QString m_maxFileName = QStringLiteral("");
    QString m_minFileName = QStringLiteral("");
};

// One operation's figures: asset class name → info. The recorder owns it; callers keep a pointer.
using QAVAssetPerformanceRegistration = std::map<QString, QAVAssetPerformanceInfo>;

class QAVAssetPerformanceShutdownObserver {
public:
    void logResults();
};

class QAVAssetPerformanceRecorder {
public:
    // The process-wide recorder (g_performanceRecorder).
    static QAVAssetPerformanceRecorder& shared();

    QAVAssetPerformanceRecorder();
    ~QAVAssetPerformanceRecorder();

    // Each name once; a second registration is reported and answers the first one.
    QAVAssetPerformanceRegistration* registerPerformanceInfo(const QString& name);
    void recordTime(QAVAssetPerformanceRegistration* registration, const QString& className, const QString& fileName,
                    double seconds);
    // With the asset's class name and the last component of its file path.
    void recordTime(QAVAssetPerformanceRegistration* registration, const QAVPerformanceMeasuredAsset& asset, double seconds);
    void registerForShutdownNotification();
    void logResults(PMRInstrument* instrument);

    // A copy of one class's figures (tests, reports); empty when none were recorded.
    QAVAssetPerformanceInfo info(const QString& registrationName, const QString& className) const;

private:
    bool isRegistration(const QAVAssetPerformanceRegistration* registration) const;

    std::map<QString, std::unique_ptr<QAVAssetPerformanceRegistration>> mRegistrations;
    mutable std::mutex mMutex;
    QAVAssetPerformanceShutdownObserver mObserver;
    bool mObserving = false;
    Platform::ObserverGroup m_observers{this};
};

QAVAssetPerformanceRegistration* qavAssetPerformanceRecorder_registerPerformanceInfo(const QString& name);
void qavAssetPerformanceRecorder_recordTimeExplicit(QAVAssetPerformanceRegistration* registration, const QString& className,
                                                    const QString& fileName, double seconds);
void qavAssetPerformanceRecorder_recordTime(QAVAssetPerformanceRegistration* registration,
                                            const QAVPerformanceMeasuredAsset& asset, double seconds);
void qavAssetPerformanceRecorder_registerForShutdownNotification();
