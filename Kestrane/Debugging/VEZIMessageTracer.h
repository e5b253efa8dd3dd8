// A tracer of the model's message dispatchers: one line on standard output for each message of
// the chosen types, "<counter> <source> <target>.<type name>", before the dispatcher sends it.
#pragma once

#include "DataObjects/DVDMessageDispatcher.h"

#include <QSet>
#include <QString>
#include <memory>

class VEZIMessageTracer : public DVDMessageTracer {
public:
    // Makes a tracer and installs it in the dispatchers (in place of any other).
    static std::shared_ptr<VEZIMessageTracer> install();
    // The name of a message type ("eMESSAGE" for a number the table lacks).
    static QString stringForMessageType(int32_t type);

    void traceMessageType(int32_t type);
    void willSendMessage(DVDMessageDispatcher* dispatcher, DVDMessage* message) override;

    // The id in decimal; a valid id is preceded by the class of its object ("nil" when the
    // dispatcher resolves none) and a colon.
    static QString stringForOid(DVDOID oid, const DVDMessageDispatcher* dispatcher);

private:
    QSet<int32_t> m_messageTypesToTrace;
};
