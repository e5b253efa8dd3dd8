#include "DVDUtils/ServerAccess/ServerManager.h"

#include "DVDUtils/EncoderClient/AIFFEncoderManager.h"
#include "DVDUtils/EncoderClient/MPEGEncoderManager.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"
#include "DVDUtils/ServerAccess/ServerParentMonitor.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <utility>
#include <unistd.h>

namespace ServerManager {

namespace {

// One started server program. The process object lives on the main thread; its id is read anywhere.
class ServerTask {
public:
    explicit ServerTask(const QString& program)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(program);
        m_process->setArguments({});
        // The server ends when this process does (ServerParentMonitor).
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ServerParentMonitor::kParentEnvironment),
                           QString::number(::getpid()));
        m_process->setProcessEnvironment(environment);
        m_process->setProcessChannelMode(QProcess::ForwardedChannels);
        m_process->start();
        if (m_process->waitForStarted(10000))
            m_pid = pid_t(m_process->processId());
    }
    ~ServerTask()
    {
        if (isRunning()) {
            ::kill(m_pid, SIGTERM);
            m_process->waitForFinished(3000);
        }
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
    pid_t processIdentifier() const { return m_pid; }
    // A process that has ended but was not yet collected counts as ended.
    bool isRunning() const
    {
        if (m_pid <= 0)
            return false;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
    }
    void terminate() const
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }

private:
    std::unique_ptr<QProcess> m_process;
    pid_t m_pid = 0;
};

struct State {
    std::mutex mutex;
    std::unique_ptr<ServerTask> gEncoderTask;
    std::unique_ptr<ServerTask> gAEncoderTask;
    bool encoderLaunched = false;
    bool terminating = false; // from _terminateServers on: no relaunch
    bool encoderRelaunching = false; // the watcher asked the main thread to start the video server again
    std::atomic<pid_t> encoderPID{0};
    std::atomic<pid_t> audioPID{0};
    std::shared_ptr<MPEGEncoderManager> gEncoderMgr;
    std::shared_ptr<AIFFEncoderManager> gAEncoderMgr;
    std::unique_ptr<Platform::LocalMessagePort> clientPort;
    QString programFolder;
};

State& state()
{
    static State s;
    return s;
}

std::atomic<uint64_t> gMsgRefNum{0};
std::atomic<uint64_t> gPortWaits{0};

// Whether the server that serves portName is on its way to opening it: a program this application
// started that is running (it opens its port as it starts, or has it again after a relaunch), or the
// video server while the watcher's relaunch is still to run on the main thread (never counted there:
// the relaunch cannot run while the main thread waits for it).
bool isServerStarting(const QString& portName)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.terminating)
        return false;
    if (portName == ServerMessages::kEncoderServerPortName)
        return (s.gEncoderTask && s.gEncoderTask->isRunning()) || (s.encoderRelaunching && !Platform::isMainThread());
    if (portName == ServerMessages::kAudioEncoderServerPortName)
        return s.gAEncoderTask && s.gAEncoderTask->isRunning();
    return false;
}

void setEncoderTask(std::unique_ptr<ServerTask> task)
{
    State& s = state();
    std::unique_ptr<ServerTask> old;
    {
        std::lock_guard lock(s.mutex);
        old = std::move(s.gEncoderTask);
        s.gEncoderTask = std::move(task);
        s.encoderPID = s.gEncoderTask ? s.gEncoderTask->processIdentifier() : 0;
        if (s.gEncoderTask)
            s.encoderLaunched = true;
    }
}

std::unique_ptr<ServerTask> startServer(const QString& name)
{
    const QString program = serverProgramPath(name);
    if (program.isEmpty())
        return nullptr;
    auto task = std::make_unique<ServerTask>(program);
    return task->processIdentifier() > 0 ? std::move(task) : nullptr;
}

void sendToManager(int32_t type, DVDOID target)
{
    auto message = DVDMessage::createDVDMessage(type, DVDMakeOID(0, kDVDApplicationDispatcherGroup, 1), target);
    DVDMessageDispatcher::sharedInstance()->sendMessage(message.get());
}

// Whether running() turned false within polls quit polls. It is looked at every 20 ms, so the wait
// ends as soon as the server has gone, however long the limit.
bool waitUntilEnded(const std::function<bool()>& running, int polls)
{
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(polls * Timing::current().serverQuitPoll));
    while (running()) {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

Timing& Timing::current()
{
    static Timing timing = [] {
        Timing made;
        bool ok = false;
        const double stall = qEnvironmentVariable("VANTARO_ENCODER_STALL_SECONDS").toDouble(&ok);
        if (ok && stall > 0)
            made.stallLimit = stall;
        return made;
    }();
    return timing;
}

uint64_t lastRequestNumber()
{
    return gMsgRefNum.load();
}

uint64_t newRequestNumber()
{
    return ++gMsgRefNum;
}

uint64_t portWaitCount()
{
    return gPortWaits.load();
}

int32_t sendDVDServerRequest(QByteArray& buffer, int64_t size, const QString& portName, int32_t messageID,
                             double sendTimeout, double replyTimeout, QByteArray* answer, bool* answered,
                             uint64_t requestNumber)
{
    if (answer)
        answer->clear();
    if (answered)
        *answered = false;
    if (size < ServerMessages::kHeaderSize || size > buffer.size())
        return -50;
    ServerMessages::RequestHeader header;
    header.pid = int32_t(::getpid());
    header.refNum = requestNumber != 0 ? requestNumber : ++gMsgRefNum;
    header.noAnswer = replyTimeout == 0.0;
    ServerMessages::writeHeader(buffer, header);
    const QByteArray data = buffer.left(qsizetype(size));
    // A server that is starting has no port yet: the request waits for it within its send time-out,
    // trying again every 20 ms while the server is still on its way. No server at all: -1 at once.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(std::max(sendTimeout, 0.0)));
    bool waited = false;
    for (;;) {
        bool noSuchPort = false;
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        const int32_t status = Platform::LocalMessagePort::sendRequest(portName, messageID, data,
                                                                       waited ? std::max(left, 0.001) : sendTimeout,
                                                                       replyTimeout, answer, answered, &noSuchPort);
        if (!noSuchPort)
            return int16_t(status);
        if (left <= 0 || !isServerStarting(portName))
            return -1;
        if (!waited) {
            waited = true;
            ++gPortWaits;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int32_t sendDVDClientRequest(QByteArray& buffer, int64_t size, int32_t messageID, double sendTimeout,
                             double replyTimeout, QByteArray* answer, bool* answered)
{
    return sendDVDServerRequest(buffer, size, ServerMessages::kClientPortName, messageID, sendTimeout, replyTimeout,
                                answer, answered);
}

void setServerProgramFolder(const QString& folder)
{
    std::lock_guard lock(state().mutex);
    state().programFolder = folder;
}

QString serverProgramPath(const QString& name)
{
    QString folder;
    {
        std::lock_guard lock(state().mutex);
        folder = state().programFolder;
    }
    if (folder.isEmpty()) {
        // Installed beside the program binary.
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                              : QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
    }
    const QFileInfo program(QDir(folder).filePath(name));
    return program.isFile() && program.isExecutable() ? program.absoluteFilePath() : QString();
}

std::optional<QByteArray> clientCallBack(int32_t messageID, const QByteArray& data, const Platform::PortPeer& peer)
{
    if (messageID != eCLIENT_PROGRESS)
        return std::nullopt;
    const std::optional<ServerMessages::ProgressMessage> progress = ServerMessages::parseProgressMessage(data);
    if (!progress)
        return std::nullopt;
    // The kernel's word on the sender, not the id the message claims, selects the manager.
    State& s = state();
    std::shared_ptr<DVDEncoderManager> manager;
    {
        std::lock_guard lock(s.mutex);
        if (peer.pid > 0 && peer.pid == s.encoderPID)
            manager = s.gEncoderMgr;
        else if (peer.pid > 0 && peer.pid == s.audioPID)
            manager = s.gAEncoderMgr;
    }
    if (!manager)
        return std::nullopt;
    manager->noteServerProgress();
    const uint32_t percent = ServerMessages::percentFromFraction(progress->fraction);
    Platform::performOnMainThread([weak = std::weak_ptr<DVDMessageClient>(manager), id = progress->assetID, percent] {
        const std::shared_ptr<DVDMessageClient> m = weak.lock();
        if (!m || !m->getDispatcher())
            return;
        if (auto* asset = dynamic_cast<DVDAsset*>(m->getDispatcher()->getObjectPtr(id)))
            asset->setPercentEncoded(percent);
    });
    return std::nullopt;
}

bool openClientPort(bool* nameTaken)
{
    State& s = state();
    auto port = std::make_unique<Platform::LocalMessagePort>();
    if (!port->create(ServerMessages::kClientPortName, &clientCallBack, nameTaken))
        return false;
    std::lock_guard lock(s.mutex);
    s.clientPort = std::move(port);
    return true;
}

void closeClientPort()
{
    std::unique_ptr<Platform::LocalMessagePort> port;
    {
        std::lock_guard lock(state().mutex);
        port = std::move(state().clientPort);
    }
    port.reset();
}

LaunchStatus _launchServers()
{
    State& s = state();
    const QString video = serverProgramPath(gEncoderServerName);
    const QString audio = serverProgramPath(gAEncoderServerName);
    if (!s.gEncoderMgr) {
        auto manager = std::make_shared<MPEGEncoderManager>();
        manager->init();
        std::lock_guard lock(s.mutex);
        s.gEncoderMgr = manager;
    }
    if (!s.gAEncoderMgr) {
        auto manager = std::make_shared<AIFFEncoderManager>();
        manager->init();
        std::lock_guard lock(s.mutex);
        s.gAEncoderMgr = manager;
    }
    if (!s.gEncoderMgr && !s.gAEncoderMgr)
        return eLaunchNoManagers;
    {
        std::lock_guard lock(s.mutex);
        s.terminating = false;
    }
    // The port first: progress of a server that starts at once must find it.
    bool taken = false;
    if (!openClientPort(&taken))
        return taken ? eLaunchClientPortTaken : eLaunchClientPortFailed;
    if (!video.isEmpty())
        setEncoderTask(startServer(gEncoderServerName));
    if (!audio.isEmpty()) {
        std::unique_ptr<ServerTask> task = startServer(gAEncoderServerName);
        std::lock_guard lock(s.mutex);
        s.gAEncoderTask = std::move(task);
        s.audioPID = s.gAEncoderTask ? s.gAEncoderTask->processIdentifier() : 0;
    }
    return eLaunchOK;
}

bool _markEncoderServerRelaunching()
{
    std::lock_guard lock(state().mutex);
    return !std::exchange(state().encoderRelaunching, true);
}

void _launchEncoderServer()
{
    struct Relaunched {
        ~Relaunched()
        {
            std::lock_guard lock(state().mutex);
            state().encoderRelaunching = false;
        }
    } relaunched;
    {
        // A relaunch the watcher asked for while the servers were being stopped does not happen.
        std::lock_guard lock(state().mutex);
        if (state().terminating || !state().encoderLaunched)
            return;
    }
    if (serverProgramPath(gEncoderServerName).isEmpty())
        return;
    setEncoderTask(startServer(gEncoderServerName));
}

bool _isEncoderServerRunning()
{
    std::lock_guard lock(state().mutex);
    return state().gEncoderTask && state().gEncoderTask->isRunning();
}

bool _isAEncoderServerRunning()
{
    std::lock_guard lock(state().mutex);
    return state().gAEncoderTask && state().gAEncoderTask->isRunning();
}

bool _wasEncoderServerLaunched()
{
    std::lock_guard lock(state().mutex);
    return state().encoderLaunched;
}

void _brutalTerminateEncoderServer()
{
    std::unique_ptr<ServerTask> task;
    {
        std::lock_guard lock(state().mutex);
        task = std::move(state().gEncoderTask);
        state().encoderPID = 0;
    }
    if (task)
        task->terminate();
}

void _brutalTerminateAEncoderServer()
{
    std::unique_ptr<ServerTask> task;
    {
        std::lock_guard lock(state().mutex);
        task = std::move(state().gAEncoderTask);
        state().audioPID = 0;
    }
    if (task)
        task->terminate();
}

bool _terminateServers()
{
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.terminating = true;
    }
    sendToManager(eMESSAGE_MPEGSERVER_TERMINATE, DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDMPEGEncoderManagerSerial));
    sendToManager(eMESSAGE_AIFFSERVER_TERMINATE, DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDAIFFEncoderManagerSerial));
    QByteArray quit(ServerMessages::kHeaderSize, '\0');
    sendDVDServerRequest(quit, quit.size(), ServerMessages::kEncoderServerPortName, eSERVER_QUIT, 0,
                         Timing::current().quitReplyTimeout);
    bool clean = true;
    if (_isAEncoderServerRunning() && !waitUntilEnded(&_isAEncoderServerRunning, 1)) {
        _brutalTerminateAEncoderServer();
        clean = false;
    }
    if (_isEncoderServerRunning() &&
        !waitUntilEnded(&_isEncoderServerRunning, Timing::current().videoServerQuitPolls)) {
        _brutalTerminateEncoderServer();
        clean = false;
    }
    std::unique_ptr<ServerTask> video, audio;
    std::shared_ptr<MPEGEncoderManager> videoManager;
    std::shared_ptr<AIFFEncoderManager> audioManager;
    {
        std::lock_guard lock(s.mutex);
        video = std::move(s.gEncoderTask);
        audio = std::move(s.gAEncoderTask);
        s.encoderPID = 0;
        s.audioPID = 0;
        s.encoderLaunched = false;
        s.encoderRelaunching = false;
    }
    video.reset();
    audio.reset();
    sendToManager(eMESSAGE_SERVERS_TERMINATED, DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDMPEGEncoderManagerSerial));
    sendToManager(eMESSAGE_SERVERS_TERMINATED, DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDAIFFEncoderManagerSerial));
    {
        std::lock_guard lock(s.mutex);
        videoManager = std::move(s.gEncoderMgr);
        audioManager = std::move(s.gAEncoderMgr);
    }
    videoManager.reset();
    audioManager.reset();
    closeClientPort();
    return clean;
}

pid_t encoderServerPID()
{
    return state().encoderPID;
}

pid_t audioEncoderServerPID()
{
    return state().audioPID;
}

std::shared_ptr<MPEGEncoderManager> encoderManager()
{
    std::lock_guard lock(state().mutex);
    return state().gEncoderMgr;
}

std::shared_ptr<AIFFEncoderManager> audioEncoderManager()
{
    std::lock_guard lock(state().mutex);
    return state().gAEncoderMgr;
}

void setManagersForTesting(std::shared_ptr<MPEGEncoderManager> video, std::shared_ptr<AIFFEncoderManager> audio)
{
    std::lock_guard lock(state().mutex);
    state().gEncoderMgr = std::move(video);
    state().gAEncoderMgr = std::move(audio);
}

void setServerPIDsForTesting(pid_t video, pid_t audio)
{
    state().encoderPID = video;
    state().audioPID = audio;
}

} // namespace ServerManager
