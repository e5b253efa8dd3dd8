// A session (or an HD run) started while the disk is held: every write waits, retrying an injected
// interruption, until the hold is lifted. What the caller sees of the output file when the session
// makes its last report is kept, so that a test can tell whether anything was written after it.
#pragma once

#include "Runtime/FileAccess.h"
#include "Support/CDVDProgressManager.h"

#include <QFileInfo>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace MuxerTest {

// The call record to hand to Mux: at the last report (phase 2) it notes the output file's size.
struct SizeAtLastReport {
    explicit SizeAtLastReport(const QString& file) : path(file)
    {
        call.context = this;
        call.callback = [](GeneralCallStruct* c) -> uint32_t {
            auto* self = static_cast<SizeAtLastReport*>(c->context);
            if (c->phase == 2)
                self->size = QFileInfo(self->path).size();
            return 0;
        };
    }
    SizeAtLastReport(const SizeAtLastReport&) = delete;
    SizeAtLastReport& operator=(const SizeAtLastReport&) = delete;

    QString path;
    std::atomic<int64_t> size{-1}; // -1 until the last report
    GeneralCallStruct call;
};

// Holds the disk, calls start (which begins the session with end.call) and lifts the hold once the
// session has made its last report, or after two seconds (a write under way holds the report).
template <class Start>
void startWithTheDiskHeld(SizeAtLastReport& end, Start&& start)
{
    const Platform::WriteFailureInjection held(EINTR, 0);
    start();
    for (int i = 0; i < 200 && end.size < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace MuxerTest
