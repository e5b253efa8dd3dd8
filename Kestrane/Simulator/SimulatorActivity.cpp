// The screen saver's inhibitor of the desktop session: Inhibit answers a cookie that UnInhibit
// hands back; the inhibition also ends when our bus connection closes.
#include "Simulator/SimulatorActivity.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QVariant>

namespace {

constexpr int kBusTimeoutMs = 2000;
const QString kConnectionName = QStringLiteral("VantaroSimulatorScreenSaver");

// Connecting to an absent bus is slow and noisy; find its address without trying first.
QString sessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus"))))
        return QStringLiteral("unix:path=") + QDir(runtime).filePath(QStringLiteral("bus"));
    return QString();
}

class ScreenSaverInhibitor final : public SimulatorActivity {
public:
    explicit ScreenSaverInhibitor(const QString& address) : m_address(address) {}
    ~ScreenSaverInhibitor() override
    {
        Release();
        if (m_connected)
            QDBusConnection::disconnectFromBus(kConnectionName);
    }

    void UpdateSystemActivity() override
    {
        if (m_cookie)
            return; // held until released
        if (!connect())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
        call << QStringLiteral("Vantaro") << QStringLiteral("A disc simulation is playing");
        const QDBusMessage reply = QDBusConnection(kConnectionName).call(call, QDBus::Block, kBusTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            skipOnce(reply.errorMessage());
            return;
        }
        m_cookie = reply.arguments().first().toUInt();
        if (!m_cookie)
            skipOnce(QStringLiteral("no cookie"));
    }

    void Release() override
    {
        if (!m_cookie || !m_connected)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
        call << m_cookie;
        QDBusConnection(kConnectionName).call(call, QDBus::Block, kBusTimeoutMs);
        m_cookie = 0;
    }

private:
    bool connect()
    {
        if (m_connected)
            return true;
        if (m_failed)
            return false;
        const QString address = m_address.isEmpty() ? sessionBusAddress() : m_address;
        if (address.isEmpty()) {
            skipOnce(QStringLiteral("no session bus"));
            return false;
        }
        const QDBusConnection bus = QDBusConnection::connectToBus(address, kConnectionName);
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(kConnectionName);
            skipOnce(bus.lastError().message());
            return false;
        }
        m_connected = true;
        return true;
    }
    void skipOnce(const QString& why)
    {
        if (!m_failed)
            TSLog(QStringLiteral("VEZI_Simulator"), 0,
                  QStringLiteral("The screen saver is not kept off while simulating (%@)"), why);
        m_failed = true;
    }

    QString m_address;
    uint32_t m_cookie = 0;
    bool m_connected = false;
    bool m_failed = false;
};

} // namespace

std::unique_ptr<SimulatorActivity> SimulatorActivity::createScreenSaverInhibitor(const QString& busAddress)
{
    return std::make_unique<ScreenSaverInhibitor>(busAddress);
}
