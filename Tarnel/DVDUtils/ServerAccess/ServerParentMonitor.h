// Used inside an encoder server: ends the server's event loop once the application that started it has
// gone. The check runs on a repeating timer; a process whose parent died is given a new parent, so a
// changed parent id means the application is gone.
#pragma once

#include <QObject>
#include <QTimer>
#include <sys/types.h>

class QEventLoop;

class ServerParentMonitor : public QObject {
public:
    // Checks every interval seconds (3 in the servers) on the calling thread's event loop.
    ServerParentMonitor(pid_t ppid, QEventLoop* runLoop, double interval = 3.0);
    void checkParentProcess();
    bool isParentProcessRunning() const;

private:
    pid_t m_ppid;
    QEventLoop* m_RunLoop;
    QTimer m_timer;
};
