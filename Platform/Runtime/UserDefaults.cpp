#include "Runtime/UserDefaults.h"

#include "Runtime/Log.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>

namespace Platform {

namespace {

bool variantToBool(const QVariant& v)
{
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0 ||
            s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        return s.toLongLong() != 0;
    }
    if (v.typeId() == QMetaType::Double)
        return v.toDouble() != 0.0;
    return v.toLongLong() != 0;
}

} // namespace

QString UserDefaults::configFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Vantaro");
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(configFolder() + QStringLiteral("/Vantaro.plist"));
    return defaults;
}

UserDefaults::UserDefaults(const QString& filePath) : m_path(filePath)
{
    load();
}

UserDefaults::~UserDefaults()
{
    synchronize();
}

void UserDefaults::load()
{
    if (!QFile::exists(m_path))
        return;
    QString error;
    const auto plist = readPropertyListFile(m_path, &error);
    if (!plist || plist->typeId() != QMetaType::QVariantMap) {
        // A damaged file is kept aside rather than silently overwritten at the next save.
        systemLog(QStringLiteral("User defaults %1 could not be read (%2); starting from the registered defaults.")
                      .arg(m_path, error.isEmpty() ? QStringLiteral("not a dictionary") : error));
        QFile::remove(m_path + QStringLiteral(".damaged"));
        QFile::rename(m_path, m_path + QStringLiteral(".damaged"));
        return;
    }
    m_user = plist->toMap();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QWriteLocker lock(&m_lock);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariantMap UserDefaults::registeredDefaults() const
{
    QReadLocker lock(&m_lock);
    return m_registered;
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    QReadLocker lock(&m_lock);
    auto it = m_user.constFind(key);
    if (it != m_user.constEnd())
        return *it;
    return m_registered.value(key);
}

bool UserDefaults::hasUserValue(const QString& key) const
{
    QReadLocker lock(&m_lock);
    return m_user.contains(key);
}

bool UserDefaults::hasValue(const QString& key) const
{
    QReadLocker lock(&m_lock);
    return m_user.contains(key) || m_registered.contains(key);
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString)
        return qint64(v.toString().trimmed().toDouble());
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    return v.toLongLong();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return variantToBool(objectForKey(key));
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return objectForKey(key).toDouble();
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return v.toString();
    default:
        return QString();
    }
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) ? v.toList() : QVariantList();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const
{
    QStringList out;
    for (const QVariant& e : arrayForKey(key)) {
        if (e.typeId() != QMetaType::QString)
            return {};
        out << e.toString();
    }
    return out;
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    {
        QWriteLocker lock(&m_lock);
        m_user.insert(key, value);
        m_dirty = true;
    }
    changed(key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    {
        QWriteLocker lock(&m_lock);
        if (!m_user.remove(key))
            return;
        m_dirty = true;
    }
    changed(key);
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QReadLocker lock(&m_lock);
    QVariantMap all = m_registered;
    for (auto it = m_user.begin(); it != m_user.end(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

bool UserDefaults::synchronize()
{
    QVariantMap snapshot;
    {
        QWriteLocker lock(&m_lock);
        m_flushScheduled = false;
        if (!m_dirty)
            return true;
        snapshot = m_user;
        m_dirty = false;
    }
    QString error;
    if (!writePropertyListFile(snapshot, m_path, PropertyListFormat::XML, &error)) {
        systemLog(QStringLiteral("User defaults could not be saved to %1: %2").arg(m_path, error));
        QWriteLocker lock(&m_lock);
        m_dirty = true;
        return false;
    }
    return true;
}

void UserDefaults::changed(const QString& key)
{
    // The standard store writes itself at the end of the current event-loop turn, so a burst of
    // changes costs one write; other stores write on synchronize() and when destroyed.
    if (this == &standard() && QCoreApplication::instance()) {
        bool schedule = false;
        {
            QWriteLocker lock(&m_lock);
            schedule = !m_flushScheduled;
            m_flushScheduled = true;
        }
        if (schedule)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { synchronize(); }, Qt::QueuedConnection);
    }
    NotificationCenter::defaultCenter().postNotification(kUserDefaultsDidChangeNotification, this,
                                                         QVariantMap{{QStringLiteral("key"), key}});
}

} // namespace Platform
