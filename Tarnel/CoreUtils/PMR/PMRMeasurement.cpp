#include "CoreUtils/PMR/PMRMeasurement.h"

void PMRMeasurement::restart()
{
    pmrTimer_init(&m_timer);
    pmrMemoryMeter_begin(&m_meter);
    pmrTimer_begin(&m_timer);
}

void PMRMeasurement::log(const QString& what)
{
    pmrTimer_end(&m_timer);
    pmrMemoryMeter_end(&m_meter);
    PMRInstrument* instrument = pmrContext_instrument(m_instrumentName);
    if (!instrument)
        return;
    pmrInstrument_logDouble(instrument, what + QStringLiteral(" Time"), pmrTimer_delta(&m_timer),
                            QStringLiteral("(Seconds)"));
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
