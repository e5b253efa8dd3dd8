// Named local message ports over Unix-domain sockets: answers with and without data, time-outs, a
// receiver that goes away, names held by a live receiver, the sender as the kernel reports it, and the
// owner-only folder.
#include "Runtime/LocalMessagePort.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Platform::LocalMessagePort;

namespace {

class Ports : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("XDG_RUNTIME_DIR");
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    void TearDown() override
    {
        if (m_old.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace

TEST_F(Ports, AnswersCarryDataOrNoneAndTheSendersIdentity)
{
    std::atomic<pid_t> sender{0};
    LocalMessagePort port;
    ASSERT_TRUE(port.create("Test Port", [&](int32_t id, const QByteArray& data, const Platform::PortPeer& peer)
                                -> std::optional<QByteArray> {
        sender = peer.pid;
        if (id == 1)
            return data + "!";
        return std::nullopt;
    }));
    QByteArray reply;
    bool answered = false;
    EXPECT_EQ(LocalMessagePort::sendRequest("Test Port", 1, "ping", 1, 1, &reply, &answered), 0);
    EXPECT_TRUE(answered);
    EXPECT_EQ(reply, "ping!");
    EXPECT_EQ(sender.load(), ::getpid());
    // No data: still an answer, with nothing in it.
    EXPECT_EQ(LocalMessagePort::sendRequest("Test Port", 2, "x", 1, 1, &reply, &answered), 0);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(reply.isEmpty());
    // Without waiting for an answer.
    EXPECT_EQ(LocalMessagePort::sendRequest("Test Port", 1, "y", 1, 0.0, &reply, &answered), 0);
    EXPECT_FALSE(answered);
    // A big message arrives whole.
    const QByteArray big(150000, 'b');
    EXPECT_EQ(LocalMessagePort::sendRequest("Test Port", 1, big, 5, 5, &reply, &answered), 0);
    EXPECT_EQ(reply.size(), big.size() + 1);

    bool noSuchPort = false;
    EXPECT_EQ(LocalMessagePort::sendRequest("Nobody", 1, "x", 1, 1, nullptr, nullptr, &noSuchPort), -1);
    EXPECT_TRUE(noSuchPort);
}

TEST_F(Ports, SlowAndVanishingReceiversGiveTheirStatuses)
{
    std::atomic<bool> release{false};
    LocalMessagePort port;
    ASSERT_TRUE(port.create("Slow", [&](int32_t id, const QByteArray&, const Platform::PortPeer&)
                                -> std::optional<QByteArray> {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return QByteArray("late");
    }));
    EXPECT_EQ(LocalMessagePort::sendRequest("Slow", 1, "x", 1, 0.1), Platform::kPortReceiveTimeout);
    release = true;
    port.invalidate();
    EXPECT_FALSE(LocalMessagePort::isNameHeld("Slow"));

    // A receiver process that dies while the sender waits. The child uses system calls only.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(Platform::localPortPath("Dying"));
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::accept(listener, nullptr, nullptr);
        char buffer[64];
        [[maybe_unused]] ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        ::_exit(0);
    }
    ::close(listener);
    EXPECT_EQ(LocalMessagePort::sendRequest("Dying", 1, "x", 1, 5), Platform::kPortBecameInvalid);
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST_F(Ports, ANameIsHeldOnlyByALiveReceiver)
{
    auto echo = [](int32_t, const QByteArray& d, const Platform::PortPeer&) -> std::optional<QByteArray> { return d; };
    {
        LocalMessagePort first;
        ASSERT_TRUE(first.create("Held", echo));
        LocalMessagePort second;
        bool taken = false;
        EXPECT_FALSE(second.create("Held", echo, &taken));
        EXPECT_TRUE(taken);
    }
    // A socket file left behind by a receiver that ended does not hold the name.
    const QString path = Platform::localPortPath("Held");
    EXPECT_FALSE(QFile::exists(path));
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    LocalMessagePort third;
    EXPECT_TRUE(third.create("Held", echo));
    // Names never reach outside the folder.
    EXPECT_TRUE(Platform::localPortPath("../x/y").startsWith(Platform::localPortDirectory() + "/"));
    EXPECT_FALSE(Platform::localPortPath("../x/y").contains("/../"));
}

TEST_F(Ports, FolderIsTheUsersAlone)
{
    const QString folder = Platform::localPortDirectory();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // A folder others may enter is refused rather than used.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_TRUE(Platform::localPortDirectory().isEmpty());
    LocalMessagePort port;
    EXPECT_FALSE(port.create("Anything", nullptr));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    EXPECT_FALSE(Platform::localPortDirectory().isEmpty());
}

TEST_F(Ports, ScopesKeepInstancesApartAndStaleScopesAreSwept)
{
    const QByteArray oldScope = qgetenv("VANTARO_PORT_SCOPE");
    auto answer = [](int32_t, const QByteArray&, const Platform::PortPeer&) -> std::optional<QByteArray> {
        return QByteArray("here");
    };
    // Two scopes hold the same name side by side; a sender reaches only its own scope's holder.
    ASSERT_TRUE(Platform::setLocalPortScope("instance-a"));
    LocalMessagePort first;
    ASSERT_TRUE(first.create("Shared Name", answer));
    ASSERT_TRUE(Platform::setLocalPortScope("instance-b"));
    bool noSuchPort = false;
    EXPECT_EQ(LocalMessagePort::sendRequest("Shared Name", 1, "x", 1, 1, nullptr, nullptr, &noSuchPort), -1);
    EXPECT_TRUE(noSuchPort);
    LocalMessagePort second;
    bool taken = true;
    EXPECT_TRUE(second.create("Shared Name", answer, &taken));
    EXPECT_FALSE(taken);
    EXPECT_EQ(Platform::localPortDirectory(), m_dir.path() + "/vantaro-ports/instance-b");

    // A scope that could leave the folder is refused and keeps the one set.
    for (const char* bad : {"../x", "a/b", "with space", "é"})
        EXPECT_FALSE(Platform::setLocalPortScope(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(Platform::localPortScope(), "instance-b");
    second.invalidate();
    Platform::removeLocalPortScopeFolder();
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + "/vantaro-ports/instance-b"));

    // The scope of an ended process is swept with its leftover socket; a live one (ours) stays.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const QString stale = QStringLiteral("instance-%1").arg(child);
    ASSERT_TRUE(Platform::setLocalPortScope(stale));
    {
        // What a process that died holding a port leaves behind: a bound socket file.
        const QByteArray path = QFile::encodeName(Platform::localPortPath("Left Over"));
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));
    }
    ASSERT_TRUE(Platform::setLocalPortScope(Platform::instancePortScope()));
    LocalMessagePort mine;
    ASSERT_TRUE(mine.create("Mine", answer));
    Platform::removeStaleInstancePortScopes();
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + "/vantaro-ports/" + stale));
    EXPECT_TRUE(QFileInfo::exists(Platform::localPortPath("Mine")));
    EXPECT_TRUE(QFileInfo::exists(m_dir.path() + "/vantaro-ports/instance-a"));
    mine.invalidate();
    first.invalidate();

    if (oldScope.isNull())
        qunsetenv("VANTARO_PORT_SCOPE");
    else
        qputenv("VANTARO_PORT_SCOPE", oldScope);
}

namespace {
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Connects to the port's socket and sends nothing.
int idleConnection(const QString& name)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(Platform::localPortPath(name));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

// Idle connections used to get a thread each, without limit: past the cap they are closed at once, and
// once they go the port serves again.
TEST_F(Ports, IdleConnectionsPastTheCapAreClosedWithoutAThread)
{
    LocalMessagePort port;
    ASSERT_TRUE(port.create("Capped", [](int32_t, const QByteArray& data, const Platform::PortPeer&)
                                -> std::optional<QByteArray> { return data; }));
    const int before = threadCount();
    constexpr int kExtra = 40;
    std::vector<int> fds;
    for (int i = 0; i < LocalMessagePort::kMaxServedConnections + kExtra; ++i) {
        const int fd = idleConnection("Capped");
        ASSERT_GE(fd, 0) << i;
        fds.push_back(fd);
    }
    // Connections are taken in order: once the last one is closed by the port, all have been taken.
    pollfd last {fds.back(), POLLIN, 0};
    ASSERT_EQ(::poll(&last, 1, 10000), 1);
    char byte = 0;
    EXPECT_EQ(::recv(fds.back(), &byte, 1, 0), 0) << "a connection past the cap is closed";
    EXPECT_LE(threadCount(), before + LocalMessagePort::kMaxServedConnections);
    for (int fd : fds)
        ::close(fd);
    QByteArray reply;
    bool answered = false;
    // The served threads see their senders go and end; the port answers again.
    for (int attempt = 0; attempt < 100 && !answered; ++attempt) {
        LocalMessagePort::sendRequest("Capped", 1, "again", 1, 2, &reply, &answered);
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(reply, "again");
}

namespace {
// Waits (up to 10 s) until the port has `count` serving threads waiting for a message.
bool waitUntilWaiting(LocalMessagePort& port, size_t count)
{
    for (int i = 0; i < 2000 && port.waitingThreads() != count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return port.waitingThreads() == count;
}
} // namespace

// A thread that has served its message serves the next rather than ending: a stream of short
// messages (a server's progress reports) is served by one thread. A message that comes while that
// thread is still busy with a long one gets a thread of its own, and is answered at once.
TEST_F(Ports, ServingThreadsAreReusedAndABusyOneHoldsUpNoMessage)
{
    std::mutex seenMutex;
    std::set<std::thread::id> servedOn;
    std::atomic<bool> release{false};
    LocalMessagePort port;
    ASSERT_TRUE(port.create("Reused", [&](int32_t id, const QByteArray& data, const Platform::PortPeer&)
                                -> std::optional<QByteArray> {
        {
            std::lock_guard lock(seenMutex);
            servedOn.insert(std::this_thread::get_id());
        }
        while (id == 2 && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return data;
    }));
    const int before = threadCount();
    for (int i = 0; i < 30; ++i) {
        QByteArray reply;
        bool answered = false;
        const QByteArray text = QByteArray::number(i);
        ASSERT_EQ(LocalMessagePort::sendRequest("Reused", 1, text, 1, 5, &reply, &answered), 0) << i;
        EXPECT_TRUE(answered);
        EXPECT_EQ(reply, text);
        ASSERT_TRUE(waitUntilWaiting(port, 1)) << i;
    }
    EXPECT_EQ(port.servingThreads(), 1u);
    EXPECT_EQ(servedOn.size(), 1u) << "every message was served on the same thread";
    EXPECT_LE(threadCount(), before + 1);

    // The one thread is held by a long message: the next is served beside it.
    std::thread held([] { LocalMessagePort::sendRequest("Reused", 2, "long", 1, 10); });
    for (int i = 0; i < 2000 && port.waitingThreads() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(port.waitingThreads(), 0u);
    QByteArray reply;
    bool answered = false;
    EXPECT_EQ(LocalMessagePort::sendRequest("Reused", 1, "beside", 1, 5, &reply, &answered), 0);
    EXPECT_TRUE(answered);
    EXPECT_EQ(reply, "beside");
    EXPECT_EQ(port.servingThreads(), 2u);
    release = true;
    held.join();
    EXPECT_TRUE(waitUntilWaiting(port, 2));
    // Stopping the port ends the waiting threads.
    port.invalidate();
    EXPECT_EQ(port.servingThreads(), 0u) << "both serving threads have ended";
}

// Without a runtime folder the ports go below the home, never to a name in the shared temporary folder
// that another user could have made first (which used to block every port).
TEST_F(Ports, WithoutARuntimeFolderThePortsLiveInTheHome)
{
    const QByteArray oldHome = qgetenv("HOME"), oldTemp = qgetenv("TMPDIR");
    QTemporaryDir home, temp;
    ::chmod(QFile::encodeName(home.path()).constData(), 0700);
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // What another user's early folder looks like from here: one that others can enter.
    QDir(temp.path()).mkdir(QStringLiteral("vantaro-ports-%1").arg(::getuid()));
    ::chmod(QFile::encodeName(temp.filePath(QStringLiteral("vantaro-ports-%1").arg(::getuid()))).constData(), 0755);

    EXPECT_EQ(Platform::localPortDirectory(), home.filePath(QStringLiteral(".cache/vantaro-ports")));
    {
        LocalMessagePort port;
        ASSERT_TRUE(port.create("Home Port", [](int32_t, const QByteArray&, const Platform::PortPeer&)
                                    -> std::optional<QByteArray> { return QByteArray("ok"); }));
        QByteArray reply;
        EXPECT_EQ(LocalMessagePort::sendRequest("Home Port", 1, "x", 1, 1, &reply), 0);
        EXPECT_EQ(reply, "ok");
    }
    // A home that others can add to is refused, and the log says which folder and why.
    ::chmod(QFile::encodeName(home.path()).constData(), 0777);
    QStringList lines;
    const auto previous = Platform::setLogSink([&lines](const QString& text) { lines << text; });
    EXPECT_TRUE(Platform::localPortDirectory().isEmpty());
    Platform::setLogSink(previous);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(home.filePath(QStringLiteral(".cache/vantaro-ports"))) &&
                lines[0].contains(QStringLiteral("not the user's alone")))
        << lines[0].toStdString();
    ::chmod(QFile::encodeName(home.path()).constData(), 0700);

    qputenv("HOME", oldHome);
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}
