// Named local message ports over Unix-domain sockets: answers with and without data, time-outs, a
// receiver that goes away, names held by a live receiver, the sender as the kernel reports it, and the
// owner-only folder.
#include "Runtime/LocalMessagePort.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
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
