#include "CoreUtils/PMR/Instruments/PMRInstrumentFactory.h"

#include "CoreUtils/PMR/Instruments/PMRVeskInstrument.h"
#include "CoreUtils/PMR/Instruments/PMRXMLInstrument.h"
#include "CoreUtils/PMR/PMR.h"
#include "Runtime/Log.h"

PMRInstrument* PMRInstrumentFactory::createInstrument(const QString& kind, const QString& name)
{
    if (kind == QLatin1String("XML"))
        return new PMRXMLInstrument(name);
    if (kind == QLatin1String("ConsoleXML"))
        return new PMRMixedXMLInstrument(name);
    if (kind == QLatin1String("Console"))
        return new PMRConsoleInstrument(name);
    if (kind == QLatin1String("Vesk"))
        return new PMRVeskInstrument(name);
    if (kind == QLatin1String("TeeXML"))
        return new PMRTeeInstrument(name);
    return new PMRNoOpInstrument(name);
}

// ---- No-op ----

void PMRNoOpInstrument::doLog(const QString&, const QString&, const QString&) {}
void PMRNoOpInstrument::doLog(const QString&, double, const QString&) {}
void PMRNoOpInstrument::doLog(const QString&, uint32_t, const QString&) {}
void PMRNoOpInstrument::doLog(const QString&, int32_t, const QString&) {}
void PMRNoOpInstrument::doLog(const QString&, uint64_t, const QString&) {}
void PMRNoOpInstrument::doLog(const QString&, int64_t, const QString&) {}
void PMRNoOpInstrument::doLog(const QString&, signed char, const QString&) {}

// ---- Console: instrument, key, value and comment separated by tabs ----

void PMRConsoleInstrument::doLog(const QString& key, const QString& value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("%@\t%@\t%@\t%@"), name(), key, value, comment);
}
void PMRConsoleInstrument::doLog(const QString& key, double value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("%@\t%@\t%f\t%@"), name(), key, value, comment);
}
void PMRConsoleInstrument::doLog(const QString& key, uint32_t value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("%@\t%@\t%u\t%@"), name(), key, value, comment);
}
void PMRConsoleInstrument::doLog(const QString& key, int32_t value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("%@\t%@\t%i\t%@"), name(), key, value, comment);
}
void PMRConsoleInstrument::doLog(const QString& key, uint64_t value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("%@\t%@\t%qu\t%@"), name(), key, value, comment);
}
void PMRConsoleInstrument::doLog(const QString& key, int64_t value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("%@\t%@\t%qi\t%@"), name(), key, value, comment);
}
void PMRConsoleInstrument::doLog(const QString& key, signed char value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("%@\t%@\t%@\t%@"), name(), key,
                              value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), comment);
}

// ---- ConsoleXML: one Measurement element per line in the platform's log, unescaped ----

void PMRMixedXMLInstrument::doLog(const QString& key, const QString& value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("<Measurement instrument=\"%@\" key=\"%@\" value=\"%@\" comment=\"%@\"/>\n"),
                              name(), key, value, comment);
}
void PMRMixedXMLInstrument::doLog(const QString& key, double value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("<Measurement instrument=\"%@\" key=\"%@\" value=\"%f\" comment=\"%@\"/>\n"),
                              name(), key, value, comment);
}
void PMRMixedXMLInstrument::doLog(const QString& key, uint32_t value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("<Measurement instrument=\"%@\" key=\"%@\" value=\"%u\" comment=\"%@\"/>\n"),
                              name(), key, value, comment);
}
void PMRMixedXMLInstrument::doLog(const QString& key, int32_t value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("<Measurement instrument=\"%@\" key=\"%@\" value=\"%i\" comment=\"%@\"/>\n"),
                              name(), key, value, comment);
}
void PMRMixedXMLInstrument::doLog(const QString& key, uint64_t value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("<Measurement instrument=\"%@\" key=\"%@\" value=\"%qu\" comment=\"%@\"/>\n"),
                              name(), key, value, comment);
}
void PMRMixedXMLInstrument::doLog(const QString& key, int64_t value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("<Measurement instrument=\"%@\" key=\"%@\" value=\"%qi\" comment=\"%@\"/>\n"),
                              name(), key, value, comment);
}
void PMRMixedXMLInstrument::doLog(const QString& key, signed char value, const QString& comment)
{
    Platform::systemLogFormat(QStringLiteral("<Measurement instrument=\"%@\" key=\"%@\" value=\"%@\" comment=\"%@\"/>\n"),
                              name(), key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), comment);
}

// ---- Tee: the XML log and the console, in that order ----

PMRTeeInstrument::PMRTeeInstrument(const QString& name) : PMRInstrument(name)
{
    mInstruments.emplace_back(PMRInstrumentFactory::createInstrument(QStringLiteral("XML"), name));
    mInstruments.emplace_back(PMRInstrumentFactory::createInstrument(QStringLiteral("ConsoleXML"), name));
}

PMRTeeInstrument::~PMRTeeInstrument() = default;

template <typename T>
void PMRTeeInstrument::fanOut(const QString& key, T value, const QString& comment)
{
    for (const auto& instrument : mInstruments) {
        void* pool = PMRInstrument_private_createPool();
        instrument->doLog(key, value, comment);
        PMRInstrument_private_deletePool(pool);
    }
}

void PMRTeeInstrument::doLog(const QString& k, const QString& v, const QString& c) { fanOut(k, v, c); }
void PMRTeeInstrument::doLog(const QString& k, double v, const QString& c) { fanOut(k, v, c); }
void PMRTeeInstrument::doLog(const QString& k, uint32_t v, const QString& c) { fanOut(k, v, c); }
void PMRTeeInstrument::doLog(const QString& k, int32_t v, const QString& c) { fanOut(k, v, c); }
void PMRTeeInstrument::doLog(const QString& k, uint64_t v, const QString& c) { fanOut(k, v, c); }
void PMRTeeInstrument::doLog(const QString& k, int64_t v, const QString& c) { fanOut(k, v, c); }
void PMRTeeInstrument::doLog(const QString& k, signed char v, const QString& c) { fanOut(k, v, c); }
