// Sends each measurement as one informational message to the system log (syslog), with the
// entries Level, instrument, key, value and comment.
#pragma once

#include "CoreUtils/PMR/PMRInstrument.h"

#include <QVariantMap>
#include <functional>

class PMRVeskInstrument : public PMRInstrument {
public:
    using PMRInstrument::PMRInstrument;
    PMR_INSTRUMENT_OVERRIDES

    // Receives each message's entries instead of the system log (tests); empty restores it.
    using MessageSink = std::function<void(const QVariantMap& entries)>;
    static void setMessageSink(MessageSink sink);

    static QString doubleText(double value); // fixed notation, 6 decimals

private:
    void send(const QString& key, const QString& value, const QString& comment);
};
