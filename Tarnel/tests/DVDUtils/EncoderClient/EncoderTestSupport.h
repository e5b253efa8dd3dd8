// Support of the background encoding tests: a private port folder, short protocol waits, a fake
// encoder server on the real port transport, a movie-file video asset with encode settings, and a
// capture of the project log.
#pragma once

#include "../../DataObjects/ModelTestSupport.h"
#include "DVDUtils/EncoderClient/DVDMovieEncodingSource.h"
#include "DVDUtils/ServerAccess/ServerManager.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"
#include "Runtime/LocalMessagePort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <cstring>
#include <sys/stat.h>
#include <deque>
#include <mutex>

namespace encoder_test {

// Ports live in a folder of the test's own while it runs; the protocol waits are short.
class PortSandbox {
public:
    PortSandbox()
    {
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        m_oldTiming = ServerManager::Timing::current();
        ServerManager::Timing& t = ServerManager::Timing::current();
        t.sendTimeout = 2;
        t.encodeReplyTimeout = 30;
        t.quitReplyTimeout = 0.5;
        t.stopReplyTimeoutWaiting = 1;
        t.audioStopReplyTimeoutWaiting = 1;
        t.stopReplyTimeoutNotWaiting = 0.1;
        t.cancelReplyTimeout = 1;
        t.stoppedAssetTry = 0.05;
        t.stoppedAssetTries = 4;
        t.watcherPeriod = 0.2;
        t.serverQuitPoll = 0.2;
    }
    ~PortSandbox()
    {
        ServerManager::Timing::current() = m_oldTiming;
        if (m_oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldRuntime;
    ServerManager::Timing m_oldTiming;
};

// Runs the main thread's events until done answers true or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, int milliseconds = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// An encoder server in the test process: records what arrives and answers message 4 only when the
// test releases it (or a stop or cancel arrives: then -128).
class FakeServer {
public:
    struct Received {
        int32_t id;
        QByteArray data;
    };

    explicit FakeServer(const QString& name)
    {
        m_port.create(name, [this](int32_t id, const QByteArray& data, const Platform::PortPeer&) {
            return serve(id, data);
        });
    }
    ~FakeServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_cv.notify_all();
        m_port.invalidate();
    }
    bool isValid() const { return m_port.isValid(); }
    // The answer the next encodes get when released: a reply record, or none (an answer without data).
    void setReply(std::optional<QByteArray> reply)
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
    }
    // Lets the encode waiting now (or the next) finish with the set reply.
    void release()
    {
        std::lock_guard lock(m_mutex);
        ++m_releases;
        m_cv.notify_all();
    }
    // Stops and cancels are recorded but end no encode, as a server still on its way to the point
    // where its encode looks at them.
    void heedInterrupts(bool on)
    {
        std::lock_guard lock(m_mutex);
        m_heedInterrupts = on;
    }
    void answerAtOnce(bool on)
    {
        std::lock_guard lock(m_mutex);
        m_atOnce = on;
        m_cv.notify_all();
    }
    std::vector<Received> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    std::vector<uint64_t> encodedAssets() const
    {
        std::vector<uint64_t> ids;
        for (const Received& r : received())
            if (r.id == eSERVER_ENCODE && r.data.size() >= 28) {
                uint64_t id = 0;
                std::memcpy(&id, r.data.constData() + 20, 8);
                ids.push_back(id);
            }
        return ids;
    }
    int count(int32_t id) const
    {
        int n = 0;
        for (const Received& r : received())
            n += r.id == id;
        return n;
    }
    bool waitingInEncode() const
    {
        std::lock_guard lock(m_mutex);
        return m_inEncode;
    }

private:
    std::optional<QByteArray> serve(int32_t id, const QByteArray& data)
    {
        std::unique_lock lock(m_mutex);
        m_received.push_back({id, data});
        if (id == eSERVER_STOP || id == eSERVER_CANCEL) {
            m_interrupted = m_heedInterrupts;
            m_cv.notify_all();
            return QByteArray();
        }
        if (id != eSERVER_ENCODE)
            return QByteArray();
        m_inEncode = true;
        m_cv.wait(lock, [this] { return m_closing || m_atOnce || m_releases > 0 || m_interrupted; });
        m_inEncode = false;
        if (m_interrupted) {
            m_interrupted = false;
            return ServerMessages::buildEncodeReply(-128);
        }
        if (m_releases > 0)
            --m_releases;
        return m_reply;
    }

    Platform::LocalMessagePort m_port;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Received> m_received;
    std::optional<QByteArray> m_reply = ServerMessages::buildEncodeReply(0);
    int m_releases = 0;
    bool m_atOnce = false;
    bool m_interrupted = false;
    bool m_heedInterrupts = true;
    bool m_inEncode = false;
    bool m_closing = false;
};

// A movie-file video asset over a real movie that answers the encoder manager.
class TestMovieAsset : public DVDVimoVideoAsset {
public:
    static std::shared_ptr<TestMovieAsset> make(DVDProject* project, Tarnelobject* parent, const QString& movie)
    {
        auto asset = std::make_shared<TestMovieAsset>();
        if (!asset->initWithInfo(project, QStringLiteral("movie"), parent, movie, QStringLiteral("Vimo"),
                                 eASSETFORMAT_VIDEO_VIMO, nullptr))
            return nullptr;
        return asset;
    }
    void getEncodingParamsFromProperties(EncodingParams* params) override { *params = settings; }
    const VimoMovieMarkerArray* getVimoMovieMarkers() override { return nullptr; }
    void encoderDidFinishEncoding(const QVariantMap& info) override
    {
        finished.push_back(info);
        if (info.contains(QStringLiteral("inProgress")))
            setIsAssetEncodingInProgress(info.value(QStringLiteral("inProgress")).toBool());
        if (info.contains(QStringLiteral("isEncoded")))
            setAssetIsEncoded(info.value(QStringLiteral("isEncoded")).toBool());
    }

    EncodingParams settings = StandardMovieEncodingParams(true);
    std::vector<QVariantMap> finished;
};

// The lines written to the project log while it lives.
class LogCapture : public OZRAppTextReporter {
public:
    void logString(const QString& text, int32_t log, int32_t flag) override
    {
        std::lock_guard lock(mutex);
        lines << QStringLiteral("%1|%2|%3").arg(log).arg(flag).arg(text);
    }
    QStringList snapshot()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
    std::mutex mutex;
    QStringList lines;
};

struct LogReporter {
    LogReporter()
    {
        OZR::start();
        OZR::theContext()->setTextReporter(log);
    }
    ~LogReporter() { OZR::stop(); }
    std::shared_ptr<LogCapture> log = std::make_shared<LogCapture>();
};

} // namespace encoder_test
