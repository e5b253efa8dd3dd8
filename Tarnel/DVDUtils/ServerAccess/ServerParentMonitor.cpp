#include "DVDUtils/ServerAccess/ServerParentMonitor.h"

#include <QEventLoop>
#include <QtGlobal>
#include <unistd.h>

pid_t ServerParentMonitor::expectedParent()
{
    bool ok = false;
    const qlonglong named = qEnvironmentVariable(kParentEnvironment).toLongLong(&ok);
    return ok && named > 1 && named <= qlonglong(INT32_MAX) ? pid_t(named) : ::getppid();
}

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
