// Named local message ports: a receiver creates a port under a name, senders send it a message (an id
// and bytes) and may wait for an answer. Each port is a Unix-domain sequenced-packet socket in an
// owner-only folder of the user's runtime directory, so only processes of the same user reach it, and
// every message arrives with its sender's process and user id as the kernel reports them.
//
// A receiver serves each incoming message on a thread of its own: a message that takes long to answer
// (an encode) does not hold up the next one (a stop). A thread that has served its message waits for
// the next one rather than ending, so a stream of short messages (progress reports) reuses the same
// few threads; a message that comes while every such thread is busy gets a new one.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace Platform {

// Statuses of a send.
enum : int32_t {
    kPortSuccess = 0,
    kPortSendTimeout = -1,
    kPortReceiveTimeout = -2,
    kPortIsInvalid = -3,
    kPortTransportError = -4,
    kPortBecameInvalid = -5, // the receiver went away before it answered
};

// The process on the other side of a port connection, as the kernel reports it.
struct PortPeer {
    pid_t pid = 0;
    uid_t uid = 0;
};

// The folder that holds the ports: "$XDG_RUNTIME_DIR/vantaro-ports", else "$HOME/.cache/vantaro-ports"
// (never a name in the shared temporary folder, which another user could take first), made with mode
// 0700, and inside it the folder of the port scope when one is set. Empty when it cannot be made, when
// it is not a folder of the user's that only the user can enter (another user could then place or read
// sockets in it) or when a folder above it in the home is one that others can add to; the system log
// then says which folder was refused and why.
QString localPortDirectory();

// A port scope keeps one running program's port names apart from another's: each instance of the
// application sets its own before it opens ports or starts the processes it talks to, which inherit it
// through the environment variable "VANTARO_PORT_SCOPE". Scopes are letters, digits, '-' and '_' (at
// most 64); anything else is refused and leaves the scope as it was.
bool setLocalPortScope(const QString& scope);
QString localPortScope();
// The scope an application instance takes: "instance-<process id>".
QString instancePortScope();
// Removes the folder of the current scope when no port is left in it (at the end of the instance).
void removeLocalPortScopeFolder();
// Removes the folders of instance scopes whose process no longer exists, with the sockets they left.
void removeStaleInstancePortScopes();
QString localPortPath(const QString& name);

class LocalMessagePort {
public:
    // Connections served at one time; each holds a thread until its message is answered, so more are
    // closed at once. The port keeps at most this many threads, busy or waiting for a message.
    static constexpr int kMaxServedConnections = 64;

    // (message id, data, sender) -> the answer, or none for no answer.
    using Callback = std::function<std::optional<QByteArray>(int32_t messageID, const QByteArray& data,
                                                             const PortPeer& peer)>;

    LocalMessagePort() = default;
    ~LocalMessagePort();
    LocalMessagePort(const LocalMessagePort&) = delete;
    LocalMessagePort& operator=(const LocalMessagePort&) = delete;

    // Creates the port under name. False when another live process holds the name (nameTaken set) or
    // the socket cannot be made. Messages from processes of other users are dropped unanswered.
    bool create(const QString& name, Callback callback, bool* nameTaken = nullptr);
    // Removes the name and waits for messages being served to finish.
    void invalidate();
    bool isValid() const { return m_listenFd >= 0; }
    // The serving threads the port holds, and how many of them wait for a message (what tests read).
    size_t servingThreads();
    size_t waitingThreads();
    QString name() const { return m_name; }

    // Sends data with messageID to the port called name. With a reply time-out of 0 nothing is awaited.
    // Returns 0, or one of the statuses above; -1 is also the answer when no port has that name
    // (noSuchPort then set), and the receiver must be a process of the same user. When the receiver
    // answered, *answered is set and *reply holds the answer's data (empty: an answer without data).
    static int32_t sendRequest(const QString& name, int32_t messageID, const QByteArray& data, double sendTimeout,
                               double replyTimeout, QByteArray* reply = nullptr, bool* answered = nullptr,
                               bool* noSuchPort = nullptr, PortPeer* receiver = nullptr);
    // Whether a live receiver holds name.
    static bool isNameHeld(const QString& name);

private:
    void acceptLoop();
    // A serving thread: serves fd, then each connection handed to it while it waits, until the port
    // stops.
    void serveLoop(int fd);
    void serve(int fd);

    QString m_name;
    QString m_path;
    Callback m_callback;
    int m_listenFd = -1;
    ino_t m_socketInode = 0; // of the socket file, so that a successor's file is never removed
    int m_wakeFd[2] = {-1, -1};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::condition_variable m_handed;
    std::vector<std::thread> m_servers; // serving threads, busy or waiting
    std::deque<int> m_handedOver;       // connections given to waiting threads, not yet taken
    size_t m_waiting = 0;               // serving threads waiting for a connection
    std::atomic<bool> m_stopping{false};
};

} // namespace Platform
