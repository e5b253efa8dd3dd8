// The encoder server programs for a test that builds an open project: whether they were built beside
// the test binary, and running them with their ports in a folder of the test's own (so that no other
// program's servers answer) for as long as the object lives.
#pragma once

#include "DVDUtils/ServerAccess/ServerManager.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"
#include "Runtime/LocalMessagePort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace CompilerTest {

inline bool encoderServersBuilt()
{
    return !ServerManager::serverProgramPath(ServerManager::gEncoderServerName).isEmpty() &&
           !ServerManager::serverProgramPath(ServerManager::gAEncoderServerName).isEmpty();
}

// The servers' ports in a folder of the test's own.
class ServerPorts {
public:
    ServerPorts()
    {
        m_old = qgetenv("XDG_RUNTIME_DIR");
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~ServerPorts()
    {
        if (m_old.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }
    ServerPorts(const ServerPorts&) = delete;
    ServerPorts& operator=(const ServerPorts&) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// Both servers started and holding their ports (the main thread serves events while they start);
// ended with the object. started() is false when they did not come up within a minute.
class RunningEncoderServers {
public:
    RunningEncoderServers()
    {
        if (ServerManager::_launchServers() != ServerManager::eLaunchOK)
            return;
        QElapsedTimer waited;
        waited.start();
        while (!held() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_started = held();
    }
    ~RunningEncoderServers() { ServerManager::_terminateServers(); }
    RunningEncoderServers(const RunningEncoderServers&) = delete;
    RunningEncoderServers& operator=(const RunningEncoderServers&) = delete;

    bool started() const { return m_started; }

private:
    static bool held()
    {
        return Platform::LocalMessagePort::isNameHeld(ServerMessages::kEncoderServerPortName) &&
               Platform::LocalMessagePort::isNameHeld(ServerMessages::kAudioEncoderServerPortName);
    }

    ServerPorts m_ports;
    bool m_started = false;
};

} // namespace CompilerTest
