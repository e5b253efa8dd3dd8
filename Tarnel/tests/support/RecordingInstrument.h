// An instrument that keeps every measurement, with the overload it came through.
#pragma once

#include "CoreUtils/PMR/PMRInstrument.h"

#include <QList>
#include <QString>

struct RecordedMeasurement {
    QString key;
    QString type; // "string", "double", "uint32", "int32", "uint64", "int64", "bool"
    double number = 0;
    QString text;
    QString comment;
};

class RecordingInstrument : public PMRInstrument {
public:
    explicit RecordingInstrument(const QString& name = QStringLiteral("Recording")) : PMRInstrument(name) {}
    QList<RecordedMeasurement> measurements;

    using PMRInstrument::doLog;
    void doLog(const QString& k, const QString& v, const QString& c) override { measurements.append({k, "string", 0, v, c}); }
    void doLog(const QString& k, double v, const QString& c) override { measurements.append({k, "double", v, {}, c}); }
    void doLog(const QString& k, uint32_t v, const QString& c) override { measurements.append({k, "uint32", double(v), {}, c}); }
    void doLog(const QString& k, int32_t v, const QString& c) override { measurements.append({k, "int32", double(v), {}, c}); }
    void doLog(const QString& k, uint64_t v, const QString& c) override { measurements.append({k, "uint64", double(v), {}, c}); }
    void doLog(const QString& k, int64_t v, const QString& c) override { measurements.append({k, "int64", double(v), {}, c}); }
    void doLog(const QString& k, signed char v, const QString& c) override { measurements.append({k, "bool", double(v), {}, c}); }

    const RecordedMeasurement* find(const QString& key) const
    {
        for (const auto& m : measurements)
            if (m.key == key)
                return &m;
        return nullptr;
    }
};
