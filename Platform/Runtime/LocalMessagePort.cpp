#include "Runtime/LocalMessagePort.h"

#include "Runtime/Log.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace {

// A request packet: message id, flags, then the data. An answer packet: the answer tag, then the data.
constexpr int kRequestHeader = 8;
constexpr uint32_t kFlagWantsReply = 1;
constexpr uint32_t kAnswerTag = 0x52504C59; // 'RPLY'
constexpr int kAnswerHeader = 4;
// A client that connects must deliver its message within this time.
constexpr int kRequestReadTimeoutMs = 30000;

bool ownerOnlyFolder(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

bool fillAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray bytes = QFile::encodeName(path);
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

std::optional<PortPeer> peerOf(int fd)
{
    ucred cred {};
    socklen_t length = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return std::nullopt;
    return PortPeer{cred.pid, cred.uid};
}

// Waits up to milliseconds (negative: for ever) for fd to become readable; poll's time-out is an int.
int waitReadable(int fd, double milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double, std::milli>(milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        int slice = -1;
        if (milliseconds >= 0) {
            const double left =
                std::chrono::duration<double, std::milli>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                slice = 0;
            else
                slice = int(std::min(left + 0.999, 3600000.0));
        }
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, slice);
        if (n > 0)
            return 1;
        if (n < 0 && errno != EINTR)
            return -1;
        if (n == 0 && slice == 0)
            return 0;
    }
}

// One whole packet; empty optional at the end of the connection or on an error.
std::optional<QByteArray> receivePacket(int fd)
{
    for (;;) {
        const ssize_t size = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            return std::nullopt;
        QByteArray packet(size, Qt::Uninitialized);
        const ssize_t got = ::recv(fd, packet.data(), size_t(size), 0);
        if (got != size)
            return std::nullopt;
        return packet;
    }
}

} // namespace

namespace {

constexpr char kScopeVariable[] = "VANTARO_PORT_SCOPE";
const QString kInstanceScopePrefix = QStringLiteral("instance-");

bool validScope(const QString& scope)
{
    if (scope.size() > 64)
        return false;
    for (QChar c : scope)
        if (c.unicode() >= 128 || !(c.isLetterOrNumber() || c == u'-' || c == u'_'))
            return false;
    return true;
}

bool makeOwnerOnlyFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return ownerOnlyFolder(path);
}

// A folder of the user's in which nobody else can create or rename entries.
bool onlyOwnerCanAddTo(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0022) == 0;
}

// Says once per folder why ports cannot be opened there.
void reportUnusablePortFolder(const QString& folder, const QString& why)
{
    static std::mutex mutex;
    static QStringList reported;
    std::lock_guard lock(mutex);
    if (reported.contains(folder))
        return;
    reported << folder;
    systemLog(QStringLiteral("Encoding and the other background services cannot start: the port folder %1 %2")
                  .arg(folder, why));
}

// Without a runtime folder, a folder below the user's home: a name in the shared temporary folder could
// be taken first by another user, which would keep this user's ports from ever opening.
QString homePortDirectory()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
        reportUnusablePortFolder(QStringLiteral("(no home folder)"), QStringLiteral("cannot be made"));
        return QString();
    }
    const QString cache = home + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/vantaro-ports");
    if (!onlyOwnerCanAddTo(QFile::encodeName(home))) {
        reportUnusablePortFolder(folder, QStringLiteral("is refused: the home folder %1 is not the user's alone").arg(home));
        return QString();
    }
    ::mkdir(QFile::encodeName(cache).constData(), 0700);
    if (!onlyOwnerCanAddTo(QFile::encodeName(cache))) {
        reportUnusablePortFolder(folder, QStringLiteral("is refused: %1 is not the user's alone").arg(cache));
        return QString();
    }
    return folder;
}

// The shared folder of all scopes.
QString basePortDirectory()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!base.isEmpty() && ownerOnlyFolder(QFile::encodeName(base)))
        folder = base + QStringLiteral("/vantaro-ports");
    else
        folder = homePortDirectory();
    if (folder.isEmpty())
        return QString();
    if (!makeOwnerOnlyFolder(folder)) {
        reportUnusablePortFolder(folder, QStringLiteral("is refused: it is not a folder that only the user can enter"));
        return QString();
    }
    return folder;
}

} // namespace

QString localPortDirectory()
{
    const QString base = basePortDirectory();
    const QString scope = localPortScope();
    if (base.isEmpty() || scope.isEmpty())
        return base;
    const QString folder = base + u'/' + scope;
    return makeOwnerOnlyFolder(folder) ? folder : QString();
}

bool setLocalPortScope(const QString& scope)
{
    if (!validScope(scope))
        return false;
    if (scope.isEmpty())
        qunsetenv(kScopeVariable);
    else
        qputenv(kScopeVariable, scope.toLatin1());
    return true;
}

QString localPortScope()
{
    const QString scope = qEnvironmentVariable(kScopeVariable);
    // A scope the environment brings that could leave the folder counts as none.
    return validScope(scope) ? scope : QString();
}

QString instancePortScope()
{
    return kInstanceScopePrefix + QString::number(::getpid());
}

void removeLocalPortScopeFolder()
{
    const QString scope = localPortScope();
    const QString base = basePortDirectory();
    if (!scope.isEmpty() && !base.isEmpty())
        ::rmdir(QFile::encodeName(base + u'/' + scope).constData());
}

void removeStaleInstancePortScopes()
{
    const QString base = basePortDirectory();
    if (base.isEmpty())
        return;
    const QStringList folders =
        QDir(base).entryList({kInstanceScopePrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : folders) {
        bool ok = false;
        const qint64 pid = name.mid(kInstanceScopePrefix.size()).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == ::getpid() || (::kill(pid_t(pid), 0) == 0 || errno == EPERM))
            continue;
        // Only sockets are removed: the folder is left alone when anything else is in it.
        QDir folder(base + u'/' + name);
        for (const QFileInfo& entry : folder.entryInfoList(QDir::System | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            struct stat st {};
            const QByteArray path = QFile::encodeName(entry.filePath());
            if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                ::unlink(path.constData());
        }
        ::rmdir(QFile::encodeName(folder.path()).constData());
    }
}

QString localPortPath(const QString& name)
{
    const QString folder = localPortDirectory();
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    // Names are texts ("QAV Encoder Server"); anything but letters, digits, space, '.', '_' and '-' is
    // escaped so that a name never reaches outside the folder.
    QString file;
    for (QChar c : name) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            file += c;
        else if (c == u' ' || c == u'_' || c == u'-' || (c == u'.' && !file.isEmpty()))
            file += c;
        else
            file += QStringLiteral("%%%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return folder + u'/' + file;
}

LocalMessagePort::~LocalMessagePort()
{
    invalidate();
}

bool LocalMessagePort::isNameHeld(const QString& name)
{
    const QString path = localPortPath(name);
    sockaddr_un address;
    if (!fillAddress(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool held = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return held;
}

bool LocalMessagePort::create(const QString& name, Callback callback, bool* nameTaken)
{
    if (nameTaken)
        *nameTaken = false;
    invalidate();
    const QString path = localPortPath(name);
    sockaddr_un address;
    if (!fillAddress(path, &address))
        return false;
    if (isNameHeld(name)) {
        if (nameTaken)
            *nameTaken = true;
        return false;
    }
    // A socket file that nobody listens on is left from a process that ended.
    ::unlink(address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (nameTaken)
            *nameTaken = errno == EADDRINUSE;
        ::close(fd);
        return false;
    }
    ::chmod(address.sun_path, 0600);
    struct stat st {};
    m_socketInode = ::stat(address.sun_path, &st) == 0 ? st.st_ino : 0;
    if (::listen(fd, 16) != 0 || ::pipe2(m_wakeFd, O_CLOEXEC) != 0) {
        ::close(fd);
        ::unlink(address.sun_path);
        return false;
    }
    m_name = name;
    m_path = path;
    m_callback = std::move(callback);
    m_stopping = false;
    m_listenFd = fd;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void LocalMessagePort::invalidate()
{
    if (m_listenFd < 0)
        return;
    m_stopping = true;
    const char wake = 1;
    [[maybe_unused]] ssize_t ignored = ::write(m_wakeFd[1], &wake, 1);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    ::close(m_listenFd);
    m_listenFd = -1;
    ::close(m_wakeFd[0]);
    ::close(m_wakeFd[1]);
    m_wakeFd[0] = m_wakeFd[1] = -1;
    // Only remove the name while it is still ours (a successor may have bound it meanwhile).
    const QByteArray path = QFile::encodeName(m_path);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && st.st_ino == m_socketInode)
        ::unlink(path.constData());
    std::vector<std::thread> servers;
    {
        std::lock_guard lock(m_mutex);
        servers.swap(m_servers);
    }
    // The waiting threads see the stop (set before the lock above was taken, so none can miss the
    // notice); busy ones end after their message.
    m_handed.notify_all();
    for (std::thread& t : servers)
        t.join();
    {
        std::lock_guard lock(m_mutex);
        for (int fd : m_handedOver)
            ::close(fd);
        m_handedOver.clear();
        m_waiting = 0;
    }
    m_callback = nullptr;
}

void LocalMessagePort::acceptLoop()
{
    for (;;) {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (m_stopping || (p[1].revents & POLLIN))
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // A process of another user gets no thread at all.
        const std::optional<PortPeer> peer = peerOf(fd);
        if (!peer || peer->uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        std::unique_lock lock(m_mutex);
        // A thread waiting for a message takes this one; without one a new thread serves it. The
        // notice goes out after the lock is let go, so the woken thread does not block on it at once.
        if (m_waiting > m_handedOver.size()) {
            m_handedOver.push_back(fd);
            lock.unlock();
            m_handed.notify_one();
            continue;
        }
        // Each connection holds a thread until it has been served: past the cap a connection is
        // closed at once (its sender sees a receiver that went away) rather than given another one.
        if (m_servers.size() >= size_t(kMaxServedConnections)) {
            ::close(fd);
            continue;
        }
        m_servers.emplace_back([this, fd] { serveLoop(fd); });
    }
}

size_t LocalMessagePort::servingThreads()
{
    std::lock_guard lock(m_mutex);
    return m_servers.size();
}

size_t LocalMessagePort::waitingThreads()
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

void LocalMessagePort::serveLoop(int fd)
{
    for (;;) {
        serve(fd);
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_handed.wait(lock, [this] { return m_stopping || !m_handedOver.empty(); });
        --m_waiting;
        if (m_stopping)
            return;
        fd = m_handedOver.front();
        m_handedOver.pop_front();
    }
}

void LocalMessagePort::serve(int fd)
{
    const std::optional<PortPeer> peer = peerOf(fd);
    if (!peer || peer->uid != ::getuid() || waitReadable(fd, kRequestReadTimeoutMs) <= 0) {
        ::close(fd);
        return;
    }
    const std::optional<QByteArray> packet = receivePacket(fd);
    if (!packet || packet->size() < kRequestHeader) {
        ::close(fd);
        return;
    }
    int32_t messageID = 0;
    uint32_t flags = 0;
    std::memcpy(&messageID, packet->constData(), 4);
    std::memcpy(&flags, packet->constData() + 4, 4);
    const QByteArray data = packet->mid(kRequestHeader);
    std::optional<QByteArray> answer;
    if (m_callback && !m_stopping)
        answer = m_callback(messageID, data, *peer);
    if (flags & kFlagWantsReply) {
        QByteArray reply(kAnswerHeader, Qt::Uninitialized);
        std::memcpy(reply.data(), &kAnswerTag, 4);
        if (answer)
            reply += *answer;
        // A sender that gave up has closed its end; the answer is then simply lost.
        ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
    }
    ::close(fd);
}

int32_t LocalMessagePort::sendRequest(const QString& name, int32_t messageID, const QByteArray& data,
                                      double sendTimeout, double replyTimeout, QByteArray* reply, bool* answered,
                                      bool* noSuchPort, PortPeer* receiver)
{
    if (reply)
        reply->clear();
    if (answered)
        *answered = false;
    if (noSuchPort)
        *noSuchPort = false;
    sockaddr_un address;
    if (!fillAddress(localPortPath(name), &address)) {
        if (noSuchPort)
            *noSuchPort = true;
        return kPortSendTimeout;
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kPortTransportError;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        if (noSuchPort)
            *noSuchPort = true;
        return kPortSendTimeout;
    }
    const std::optional<PortPeer> peer = peerOf(fd);
    if (!peer || peer->uid != ::getuid()) {
        ::close(fd);
        return kPortIsInvalid;
    }
    if (receiver)
        *receiver = *peer;
    const bool wantsReply = replyTimeout > 0;
    QByteArray packet(kRequestHeader, Qt::Uninitialized);
    const uint32_t flags = wantsReply ? kFlagWantsReply : 0;
    std::memcpy(packet.data(), &messageID, 4);
    std::memcpy(packet.data() + 4, &flags, 4);
    packet += data;
    const int bufferSize = int(std::min<qsizetype>(packet.size() + 4096, 64 << 20));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
    int sendFlags = MSG_NOSIGNAL;
    if (sendTimeout > 0) {
        timeval tv{};
        tv.tv_sec = time_t(sendTimeout);
        tv.tv_usec = suseconds_t((sendTimeout - double(tv.tv_sec)) * 1e6);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    } else {
        sendFlags |= MSG_DONTWAIT;
    }
    const ssize_t sent = ::send(fd, packet.constData(), size_t(packet.size()), sendFlags);
    if (sent != packet.size()) {
        const int err = errno;
        ::close(fd);
        return (err == EAGAIN || err == EWOULDBLOCK) ? kPortSendTimeout : kPortTransportError;
    }
    if (!wantsReply) {
        ::close(fd);
        return kPortSuccess;
    }
    const int ready = waitReadable(fd, replyTimeout * 1000.0);
    if (ready <= 0) {
        ::close(fd);
        return ready == 0 ? kPortReceiveTimeout : kPortTransportError;
    }
    const std::optional<QByteArray> answer = receivePacket(fd);
    ::close(fd);
    uint32_t tag = 0;
    if (answer && answer->size() >= kAnswerHeader)
        std::memcpy(&tag, answer->constData(), 4);
    if (tag != kAnswerTag)
        return kPortBecameInvalid;
    // The tag alone is an answer without data; a receiver that went away sends no tag at all.
    if (reply)
        *reply = answer->mid(kAnswerHeader);
    if (answered)
        *answered = true;
    return kPortSuccess;
}

} // namespace Platform
