// An assertion handler that records each failure's message and returns, so that the failing call
// carries on; installed for the life of a scope, after which the default handler is back.
#pragma once

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QStringList>
#include <memory>

class RecordingAssertionHandler : public TSAssertionHandler {
public:
    void handleFailureInMethod(const QString&, const TSAssertionObject&, const QString&, uint32_t,
                               const QString& format, const Platform::FormatArgList& args) override
    {
        messages << Platform::formatString(format, args);
    }
    void handleFailureInFunction(const QString&, const QString&, uint32_t, const QString& format,
                                 const Platform::FormatArgList& args) override
    {
        messages << Platform::formatString(format, args);
    }
    QStringList messages;
};

class ScopedRecordingAssertionHandler {
public:
    ScopedRecordingAssertionHandler() { TSAssertionHandler::setCurrentHandler(m_handler); }
    ~ScopedRecordingAssertionHandler() { TSAssertionHandler::setCurrentHandler(nullptr); }
    ScopedRecordingAssertionHandler(const ScopedRecordingAssertionHandler&) = delete;
    ScopedRecordingAssertionHandler& operator=(const ScopedRecordingAssertionHandler&) = delete;

    const QStringList& messages() const { return m_handler->messages; }

private:
    std::shared_ptr<RecordingAssertionHandler> m_handler = std::make_shared<RecordingAssertionHandler>();
};
