// The sleep inhibitor of systemd-logind: Manager.Inhibit hands out a descriptor, and sleep stays
// blocked for as long as it is open.
#include "DVDUtils/SleepRequestsDisruptor/SleepRequestsDisruptor.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>
#include <QVariant>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kBusTimeoutMs = 3000;

// Connecting to an absent bus is slow and noisy; look for its socket first.
bool systemBusMayExist()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS"))
        return true;
    return QFileInfo::exists(QStringLiteral("/run/dbus/system_bus_socket")) ||
           QFileInfo::exists(QStringLiteral("/var/run/dbus/system_bus_socket"));
}

class LogindSleepInhibitor final : public SleepInhibitor {
public:
    ~LogindSleepInhibitor() override { release(); }

    bool acquire() override
    {
        if (m_fd >= 0)
            return true;
        if (!systemBusMayExist())
            return false;
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep:idle") << QStringLiteral("Vantaro")
             << QStringLiteral("A disc is being built or written") << QStringLiteral("block");
        QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            TSLog(QStringLiteral("VEZI_Power"), 1, QStringLiteral("No sleep inhibitor: %@"), reply.errorMessage());
            return false;
        }
        const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
        if (!descriptor.isValid())
            return false;
        // The reply's copy closes with it; keep our own.
        m_fd = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        return m_fd >= 0;
    }

    void release() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

} // namespace

std::unique_ptr<SleepInhibitor> createLogindSleepInhibitor()
{
    return std::make_unique<LogindSleepInhibitor>();
}
