#include "DVDUtils/ServerAccess/ServerParentMonitor.h"

#include <QEventLoop>
#include <unistd.h>

ServerParentMonitor::ServerParentMonitor(pid_t ppid, QEventLoop* runLoop, double interval)
    : m_ppid(ppid)
    , m_RunLoop(runLoop)
{
    m_timer.setInterval(int(interval * 1000));
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { checkParentProcess(); });
    m_timer.start();
}

void ServerParentMonitor::checkParentProcess()
{
    if (!isParentProcessRunning() && m_RunLoop)
        m_RunLoop->exit(0);
}

bool ServerParentMonitor::isParentProcessRunning() const
{
    return ::getppid() == m_ppid;
}
