// What the two encoder server programs share: the port they serve, one encode at a time with its stop
// and cancel, progress to the application's client port, and ending with the application.
#pragma once

#include "DVDUtils/ServerAccess/ServerManager.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"
#include "DVDUtils/ServerAccess/ServerParentMonitor.h"
#include "Runtime/LocalMessagePort.h"
#include "Runtime/ProcessMemory.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <unistd.h>

namespace EncoderServer {

enum Interrupt { eRun = 0, eStop = 1, eCancel = 2 };

// The running encode and what has been asked of it.
struct Job {
    std::mutex encodeLock; // one encode at a time
    std::atomic<uint64_t> assetID{0};
    std::atomic<int> interrupt{eRun};
    std::atomic<bool> running{false};
};

// Reports the fraction done at each new whole percent, and at least once a second while the encode
// goes on: the application takes a server that stays silent for long as stalled.
class ProgressReporter {
public:
    explicit ProgressReporter(uint64_t assetID) : m_assetID(assetID) {}
    void report(double fraction)
    {
        const int percent = int(fraction * 100);
        const auto now = std::chrono::steady_clock::now();
        if (percent == m_last && now - m_sent < std::chrono::seconds(1))
            return;
        m_last = percent;
        m_sent = now;
        QByteArray message = ServerMessages::buildProgressMessage(m_assetID, float(fraction));
        ServerManager::sendDVDClientRequest(message, message.size(), eCLIENT_PROGRESS, 1.0, 0.0);
    }

private:
    uint64_t m_assetID;
    int m_last = -1;
    std::chrono::steady_clock::time_point m_sent;
};

// Runs the server: serves portName with encode (message 4) handled by encode, until message 11 or the
// application has gone. Returns the process's exit status (2 when the name is held by another process).
inline int run(int argc, char** argv, const QString& portName, Job& job,
               const std::function<int16_t(const QByteArray& message)>& encode)
{
    Platform::boundAllocatorArenas();
    QCoreApplication app(argc, argv);
    QEventLoop loop;
    ServerParentMonitor monitor(ServerParentMonitor::expectedParent(), &loop);
    // The application may have ended before this server started.
    if (!monitor.isParentProcessRunning())
        return 0;
    Platform::LocalMessagePort port;
    auto callback = [&](int32_t messageID, const QByteArray& data,
                        const Platform::PortPeer&) -> std::optional<QByteArray> {
        switch (messageID) {
        case eSERVER_ENCODE: {
            std::lock_guard one(job.encodeLock);
            return ServerMessages::buildEncodeReply(encode(data));
        }
        case eSERVER_STOP:
        case eSERVER_CANCEL: {
            const std::optional<uint64_t> asset = ServerMessages::parseAssetCommandRequest(data);
            if (asset && job.running && job.assetID == *asset)
                job.interrupt = messageID == eSERVER_STOP ? eStop : eCancel;
            return QByteArray();
        }
        case eSERVER_QUIT:
            // A running encode stops where it can be continued.
            if (job.running)
                job.interrupt = eStop;
            QMetaObject::invokeMethod(&loop, [&loop] { loop.exit(0); }, Qt::QueuedConnection);
            return QByteArray();
        default:
            return std::nullopt;
        }
    };
    bool taken = false;
    if (!port.create(portName, callback, &taken)) {
        std::fprintf(stderr, "%s: cannot create the port%s\n", qPrintable(portName), taken ? " (name held)" : "");
        return taken ? 2 : 1;
    }
    loop.exec();
    if (job.running)
        job.interrupt = eStop;
    port.invalidate();
    return 0;
}

} // namespace EncoderServer
