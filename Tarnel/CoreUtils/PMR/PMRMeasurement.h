// The wall time and memory change of one piece of work, logged to a named instrument of the shared
// performance context as "<what> Time" (seconds) and "<what> Memory Delta (Resident|Virtual)"
// (bytes). Nothing is logged while the context has no such instrument, and the memory is not read.
#pragma once

#include "CoreUtils/PMR/PMR.h"

#include <QString>

class PMRMeasurement {
public:
    explicit PMRMeasurement(const QString& instrumentName) : m_instrumentName(instrumentName) { restart(); }
    void restart();
    void log(const QString& what);
    // Only the time, under the key as given.
    void logTime(const QString& key);

private:
    QString m_instrumentName;
    PMRTimer m_timer{};
    PMRMemoryMeter m_meter{};
    bool m_metered = false;
};
