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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace EncoderServer {

enum Interrupt { eRun = 0, eStop = 1, eCancel = 2 };

// The running encode and what has been asked of it.
//
// A stop or cancel travels on a connection of its own, served on a thread of its own: it may be read
// before the encode message it is meant for (the application stops an encode the moment it has sent
// it) or, delayed, after that encode has ended and the asset's next one has begun. One that names its
// encode by number therefore acts on that encode alone: on it while it runs, and on it as it begins
// when it came first; never on another encode of the same asset.
struct Job {
    std::mutex encodeLock; // one encode at a time
    std::atomic<uint64_t> assetID{0};
    std::atomic<int> interrupt{eRun};
    std::atomic<bool> running{false};
    // What the running encode saw of its source's damage, for its reply (set and read on the encode's
    // own thread).
    Platform::DecodeDamage damage;

    // An encode message numbered `number` begins to be served (0: it carries no number).
    void begin(uint64_t number)
    {
        std::lock_guard lock(m_stateLock);
        m_current = number;
        int interruptNow = eRun;
        const auto early = std::find_if(m_early.begin(), m_early.end(),
                                        [number](const auto& e) { return number != 0 && e.first == number; });
        if (early != m_early.end()) {
            interruptNow = early->second;
            m_early.erase(early);
        }
        interrupt = interruptNow;
    }
    void end()
    {
        std::lock_guard lock(m_stateLock);
        m_current = 0;
    }
    // A stop or cancel (eStop, eCancel) for the asset's encode numbered `number`, or with 0 for its
    // running encode.
    void interruptEncode(uint64_t asset, uint64_t number, int how)
    {
        std::lock_guard lock(m_stateLock);
        if (number == 0) {
            if (running && assetID == asset)
                interrupt = how;
            return;
        }
        if (number == m_current) {
            interrupt = how;
            return;
        }
        // Not begun yet (or already over: numbers are never used again, so it then meets nothing).
        // The last few are kept; an application has one encode in hand at a time.
        if (m_early.size() >= kEarlyKept)
            m_early.erase(m_early.begin());
        m_early.emplace_back(number, how);
    }

private:
    static constexpr size_t kEarlyKept = 16;
    std::mutex m_stateLock;
    uint64_t m_current = 0;
    std::vector<std::pair<uint64_t, int>> m_early;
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
            const std::optional<ServerMessages::RequestHeader> header = ServerMessages::readHeader(data);
            job.begin(header ? header->refNum : 0);
            job.damage = {};
            const int16_t status = encode(data);
            job.end();
            return ServerMessages::buildEncodeReply(status, job.damage);
        }
        case eSERVER_STOP:
        case eSERVER_CANCEL: {
            if (const std::optional<ServerMessages::AssetCommand> command = ServerMessages::parseAssetCommand(data))
                job.interruptEncode(command->assetID, command->encodeNumber, messageID == eSERVER_STOP ? eStop : eCancel);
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
