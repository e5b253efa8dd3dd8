#include "CoreUtils/PMR/Instruments/PMRVeskInstrument.h"

#include <mutex>
#include <syslog.h>

namespace {
std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}
PMRVeskInstrument::MessageSink& sinkStorage()
{
    static PMRVeskInstrument::MessageSink sink;
    return sink;
}
QString orNull(const QString& s) { return s.isNull() ? QStringLiteral("(null)") : s; }
} // namespace

void PMRVeskInstrument::setMessageSink(MessageSink sink)
{
    std::lock_guard lock(sinkMutex());
    sinkStorage() = std::move(sink);
}

QString PMRVeskInstrument::doubleText(double value) { return QString::number(value, 'f', 6); }

void PMRVeskInstrument::send(const QString& key, const QString& value, const QString& comment)
{
    const QVariantMap entries{{QStringLiteral("Level"), QStringLiteral("6")},
                              {QStringLiteral("instrument"), orNull(name())},
                              {QStringLiteral("key"), orNull(key)},
                              {QStringLiteral("value"), orNull(value)},
                              {QStringLiteral("comment"), orNull(comment)}};
    MessageSink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = sinkStorage();
    }
    if (sink) {
        sink(entries);
        return;
    }
    // Passed as arguments of a fixed format, never as the format itself.
    const QByteArray text = QStringLiteral("instrument=\"%1\" key=\"%2\" value=\"%3\" comment=\"%4\"")
                                .arg(orNull(name()), orNull(key), orNull(value), orNull(comment))
                                .toUtf8();
    ::syslog(LOG_INFO, "%s", text.constData());
}

void PMRVeskInstrument::doLog(const QString& k, const QString& v, const QString& c) { send(k, v, c); }
void PMRVeskInstrument::doLog(const QString& k, double v, const QString& c) { send(k, doubleText(v), c); }
void PMRVeskInstrument::doLog(const QString& k, uint32_t v, const QString& c) { send(k, QString::number(v), c); }
void PMRVeskInstrument::doLog(const QString& k, int32_t v, const QString& c) { send(k, QString::number(v), c); }
void PMRVeskInstrument::doLog(const QString& k, uint64_t v, const QString& c) { send(k, QString::number(v), c); }
void PMRVeskInstrument::doLog(const QString& k, int64_t v, const QString& c) { send(k, QString::number(v), c); }
void PMRVeskInstrument::doLog(const QString& k, signed char v, const QString& c)
{
    send(k, v ? QStringLiteral("true") : QStringLiteral("false"), c);
}
