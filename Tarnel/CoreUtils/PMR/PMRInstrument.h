// The measurement writer: an instrument takes a key (what was measured), a typed value and a
// comment (usually the unit) and sends them where its kind says. Instruments are found by name
// through the shared performance context (PMRContext.h, pmrContext_cppInstrument in PMR.h).
#pragma once

#include <QString>
#include <cstdint>

class PMRInstrument {
public:
    explicit PMRInstrument(const QString& name) : mName(name) {}
    virtual ~PMRInstrument();
    PMRInstrument(const PMRInstrument&) = delete;
    PMRInstrument& operator=(const PMRInstrument&) = delete;

    const QString& name() const { return mName; }

    // A null QString stands for a missing string.
    virtual void doLog(const QString& key, const QString& value, const QString& comment) = 0;
    virtual void doLog(const QString& key, double value, const QString& comment) = 0;
    virtual void doLog(const QString& key, uint32_t value, const QString& comment) = 0; // unsigned long (32-bit)
    virtual void doLog(const QString& key, int32_t value, const QString& comment) = 0;  // long (32-bit)
    virtual void doLog(const QString& key, uint64_t value, const QString& comment) = 0;
    virtual void doLog(const QString& key, int64_t value, const QString& comment) = 0;
    virtual void doLog(const QString& key, signed char value, const QString& comment) = 0; // a boolean

    // Conveniences for the integer types that would otherwise be ambiguous.
    void doLog(const QString& key, long long value, const QString& comment) { doLog(key, int64_t(value), comment); }
    void doLog(const QString& key, unsigned long long value, const QString& comment)
    {
        doLog(key, uint64_t(value), comment);
    }
    void doLog(const QString& key, bool value, const QString& comment) { doLog(key, (signed char)(value ? 1 : 0), comment); }
    void doLog(const QString& key, const char* value, const QString& comment)
    {
        doLog(key, value ? QString::fromUtf8(value) : QString(), comment);
    }

private:
    QString mName;
};

// Instruments that log nowhere, logging to many, and so on derive from this to pick up every
// overload of doLog at once.
#define PMR_INSTRUMENT_OVERRIDES                                                                   \
    using PMRInstrument::doLog;                                                                    \
    void doLog(const QString& key, const QString& value, const QString& comment) override;        \
    void doLog(const QString& key, double value, const QString& comment) override;                \
    void doLog(const QString& key, uint32_t value, const QString& comment) override;              \
    void doLog(const QString& key, int32_t value, const QString& comment) override;               \
    void doLog(const QString& key, uint64_t value, const QString& comment) override;              \
    void doLog(const QString& key, int64_t value, const QString& comment) override;               \
    void doLog(const QString& key, signed char value, const QString& comment) override;
