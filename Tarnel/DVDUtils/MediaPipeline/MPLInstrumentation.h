// Named counters, time sums and timing statistics that any filter or source of the media
// pipeline feeds by key, from any thread, logged once through the instrument "MediaPipeline" when
// the application is about to terminate. A key is "name:comment": the text before the first colon
// names the figure, the text after it (up to a second colon) is the comment of each measurement.
#pragma once

#include <QString>
#include <cstdint>

class PMRInstrument;
namespace Platform {
class Describable;
}

class MPLInstrumentationData {
public:
    virtual ~MPLInstrumentationData() = default;

    uint64_t m_count = 0;
    double m_totalTime = 0; // seconds
    double m_maxTime = 0;
    double m_minTime = 0;

    // Splits "name:comment[:…]"; parts that are not there are left as they were.
    static void parseKey(const QString& key, QString* name, QString* comment);
    // Nothing for the base; the kinds below log what they gather.
    virtual void logResults(PMRInstrument* instrument, const QString& key) const;
};

class MPLCounter : public MPLInstrumentationData {
public:
    void logResults(PMRInstrument* instrument, const QString& key) const override;
};

class MPLTimeCounter : public MPLInstrumentationData {
public:
    void logResults(PMRInstrument* instrument, const QString& key) const override;
};

class MPLTimingData : public MPLInstrumentationData {
public:
    void logResults(PMRInstrument* instrument, const QString& key) const override;
};

// A key keeps the kind of its first use; later uses through other functions update its shared fields.
void mplInstrumentation_recordTime(const QString& key, double seconds);
void mplInstrumentation_incrementTime(const QString& key, double seconds);
void mplInstrumentation_setCount(const QString& key, uint64_t count);
void mplInstrumentation_incrementCount(const QString& key);
// Counts one filter graph made for an object, under "<class name> Graph" taken from the object's
// description ("<Class:0x…>"); without an object, under "ThumbnailDecoder Graph".
void mplInstrumentation_incrementIdCount(const Platform::Describable* object);
// Logs at the application's will-terminate moment (the playback decoder calls this once).
void mplInstrumentation_registerForShutdownNotification();
// Logs every figure through the instrument (what the shutdown observer does with "MediaPipeline").
void mplInstrumentation_logResults(PMRInstrument* instrument);
// Forgets every figure (tests).
void mplInstrumentation_clear();

class MPLInstrumentationShutdownObserver {
public:
    void logResults();
};
