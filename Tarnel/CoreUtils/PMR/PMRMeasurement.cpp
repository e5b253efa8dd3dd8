#include "CoreUtils/PMR/PMRMeasurement.h"

#include "CoreUtils/PMR/Instruments/PMRInstrumentFactory.h"

namespace {
// Whether what is logged to the instrument goes anywhere (the context makes one that drops it for
// every name that is not configured).
bool logs(PMRInstrument* instrument) { return instrument && !dynamic_cast<PMRNoOpInstrument*>(instrument); }
} // namespace

void PMRMeasurement::restart()
{
    pmrTimer_init(&m_timer);
    // The memory is read from /proc (every thread's record): only for an instrument that keeps it.
    m_metered = logs(pmrContext_instrument(m_instrumentName));
    if (m_metered)
        pmrMemoryMeter_begin(&m_meter);
    pmrTimer_begin(&m_timer);
}

void PMRMeasurement::log(const QString& what)
{
    pmrTimer_end(&m_timer);
    PMRInstrument* instrument = pmrContext_instrument(m_instrumentName);
    if (!logs(instrument))
        return;
    pmrInstrument_logDouble(instrument, what + QStringLiteral(" Time"), pmrTimer_delta(&m_timer),
                            QStringLiteral("(Seconds)"));
    // An instrument made after the start has no memory to compare with.
    if (!m_metered)
        return;
    pmrMemoryMeter_end(&m_meter);
    pmrInstrument_logSInt64(instrument, what + QStringLiteral(" Memory Delta (Resident)"),
                            pmrMemoryMeter_residentSizeDelta(&m_meter), QStringLiteral("(Bytes)"));
    pmrInstrument_logSInt64(instrument, what + QStringLiteral(" Memory Delta (Virtual)"),
                            pmrMemoryMeter_virtualSizeDelta(&m_meter), QStringLiteral("(Bytes)"));
}

void PMRMeasurement::logTime(const QString& key)
{
    pmrTimer_end(&m_timer);
    if (PMRInstrument* instrument = pmrContext_instrument(m_instrumentName))
        pmrInstrument_logDouble(instrument, key, pmrTimer_delta(&m_timer), QStringLiteral("(Seconds)"));
}
