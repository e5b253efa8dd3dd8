// User defaults: registered defaults in memory, the user's own values in a property-list file
// under $XDG_CONFIG_HOME/Vantaro/ (written atomically). Safe to read from worker threads while
// the main thread writes. Each change posts kUserDefaultsDidChangeNotification.
#pragma once

#include <QByteArray>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace Platform {

inline const QString kUserDefaultsDidChangeNotification = QStringLiteral("UserDefaultsDidChangeNotification");

class UserDefaults {
public:
    // The application's defaults, stored in "<config>/Vantaro/<domain>.plist".
    static UserDefaults& standard();
    // The folder that holds the stored domains ($XDG_CONFIG_HOME/Vantaro, ~/.config/Vantaro).
    static QString configFolder();

    // A store backed by one file (the file need not exist yet).
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults(); // writes pending changes
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const;

    // The user's value if set, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    bool hasUserValue(const QString& key) const;
    bool hasValue(const QString& key) const;

    // Conversions follow the platform's: numbers and numeric strings give numbers; a string is
    // true when it is "YES"/"true" in any case or a number other than 0; missing keys give 0/false/empty.
    qint64 integerForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QStringList stringArrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;

    void setObject(const QVariant& value, const QString& key);
    void setInteger(qint64 value, const QString& key) { setObject(QVariant(qlonglong(value)), key); }
    void setBool(bool value, const QString& key) { setObject(QVariant(value), key); }
    void setDouble(double value, const QString& key) { setObject(QVariant(value), key); }
    void setString(const QString& value, const QString& key) { setObject(QVariant(value), key); }
    void removeObjectForKey(const QString& key);

    QVariantMap dictionaryRepresentation() const; // registered defaults overlaid with user values

    // Writes pending changes now. Returns false (and keeps them pending) when the file cannot be written.
    bool synchronize();
    QString filePath() const { return m_path; }

private:
    void load();
    void changed(const QString& key);

    QString m_path;
    mutable QReadWriteLock m_lock;
    QVariantMap m_registered;
    QVariantMap m_user;
    bool m_dirty = false;
    bool m_flushScheduled = false;
};

} // namespace Platform
