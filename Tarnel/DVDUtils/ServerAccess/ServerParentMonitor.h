// Used inside an encoder server: ends the server's event loop once the application that started it has
// gone. The check runs on a repeating timer; a process whose parent died is given a new parent, so a
// parent id other than the application's means the application is gone. The application names itself
// in the server's environment (kParentEnvironment), so that a server whose application ended before
// the server first asked for its parent still knows whom to wait for.
#pragma once

#include <QObject>
#include <QTimer>
#include <sys/types.h>

class QEventLoop;

class ServerParentMonitor : public QObject {
public:
    // The environment variable that holds the starting application's process id.
    static constexpr const char* kParentEnvironment = "VANTARO_SERVER_PARENT";
    // The application's process id: the one the environment names, else the current parent.
    static pid_t expectedParent();

    // Checks every interval seconds (3 in the servers) on the calling thread's event loop.
    ServerParentMonitor(pid_t ppid, QEventLoop* runLoop, double interval = 3.0);
    void checkParentProcess();
    bool isParentProcessRunning() const;

private:
    pid_t m_ppid;
    QEventLoop* m_RunLoop;
    QTimer m_timer;
};
