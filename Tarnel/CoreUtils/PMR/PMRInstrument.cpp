#include "CoreUtils/PMR/PMRInstrument.h"

#include "CoreUtils/PMR/PMR.h"

PMRInstrument::~PMRInstrument() = default;

void* PMRInstrument_private_createPool()
{
    static char token;
    return &token;
}

void PMRInstrument_private_deletePool(void*) {}

// Each exported logging function stands in a pool of its own, so worker threads without one
// can log; with nothing to collect, the pair is only kept for symmetry with direct doLog calls.
namespace {
template <typename T>
void logThrough(PMRInstrument* instrument, const QString& key, T value, const QString& comment)
{
    if (!instrument)
        return;
    void* pool = PMRInstrument_private_createPool();
    instrument->doLog(key, value, comment);
    PMRInstrument_private_deletePool(pool);
}
} // namespace

void pmrInstrument_logString(PMRInstrument* i, const QString& key, const QString& value, const QString& comment)
{
    logThrough(i, key, value, comment);
}
void pmrInstrument_logDouble(PMRInstrument* i, const QString& key, double value, const QString& comment)
{
    logThrough(i, key, value, comment);
}
void pmrInstrument_logUInt32(PMRInstrument* i, const QString& key, uint32_t value, const QString& comment)
{
    logThrough(i, key, value, comment);
}
void pmrInstrument_logSInt32(PMRInstrument* i, const QString& key, int32_t value, const QString& comment)
{
    logThrough(i, key, value, comment);
}
void pmrInstrument_logUInt64(PMRInstrument* i, const QString& key, uint64_t value, const QString& comment)
{
    logThrough(i, key, value, comment);
}
void pmrInstrument_logSInt64(PMRInstrument* i, const QString& key, int64_t value, const QString& comment)
{
    logThrough(i, key, value, comment);
}
void pmrInstrument_logBool(PMRInstrument* i, const QString& key, bool value, const QString& comment)
{
    logThrough(i, key, (signed char)(value ? 1 : 0), comment);
}
