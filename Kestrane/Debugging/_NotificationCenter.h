// The debugging notification centre: statistics of who observes which notification names on the
// default centre, an optional log of every registration and removal, and reports of the observer
// counts per name, in total or as the change since a mark. Installed at start-up when the user
// default "_NotificationCenter.enabled" is set; main thread only.
#pragma once

#include "Runtime/NotificationCenter.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex.h>

// The object keys that observe one notification name, and what each of them observes.
struct _NotificationCenterObjectStats {
    QString _notificationName;
    QSet<QString> _objectMessageFreeKeys;
};

struct _NotificationCenterNotificationStats {
    QString _name;
    QMap<QString, _NotificationCenterObjectStats> _observerObjectStatsByMessageFreeKey;
    int observerCount() const { return int(_observerObjectStatsByMessageFreeKey.size()); }
};

struct _NotificationCenterObserverStats {
    QString _messageFreeKey;
    QMap<QString, _NotificationCenterObjectStats> _objectStatsByName;
};

// A value type: copying it is the deep copy that a mark keeps.
class _NotificationCenterStats {
public:
    void addObserver(const QString& observerKey, const QString& name, const QString& objectKey);
    void removeObserver(const QString& observerKey);
    // An empty objectKey removes every object of the name.
    void removeObserver(const QString& observerKey, const QString& name, const QString& objectKey);

    const QMap<QString, _NotificationCenterNotificationStats>& notificationStatsByName() const
    {
        return _notificationStatsByName;
    }
    int observerCountForName(const QString& name) const;
    uint32_t totalAdds() const { return _totalAdds; }

private:
    QMap<QString, _NotificationCenterNotificationStats> _notificationStatsByName;
    QMap<QString, _NotificationCenterObserverStats> _observerStatsByMessageFreeKey;
    uint32_t _totalAdds = 0;
};

class _NotificationCenterSubclassData {
public:
    // Reads the name filter from "_NotificationCenter.nameRegex".
    _NotificationCenterSubclassData();
    ~_NotificationCenterSubclassData();
    _NotificationCenterSubclassData(const _NotificationCenterSubclassData&) = delete;
    _NotificationCenterSubclassData& operator=(const _NotificationCenterSubclassData&) = delete;

    _NotificationCenterStats& stats() { return _stats; }
    const std::optional<_NotificationCenterStats>& markedStats() const { return _markedStats; }
    void markStats() { _markedStats = _stats; }

    bool hasNameRegex() const { return _hasNameRegex; }
    // Extended, case-insensitive; a pattern that does not compile is reported once and leaves no
    // filter. An empty pattern removes the filter.
    bool setNameRegex(const QString& pattern);
    // True without a filter.
    bool nameMatches(const QString& name) const;

private:
    _NotificationCenterStats _stats;
    std::optional<_NotificationCenterStats> _markedStats;
    regex_t _nameRegex{};
    bool _hasNameRegex = false;
};

class _NotificationCenter : public Platform::NotificationRegistrationWatcher {
public:
    static _NotificationCenter& defaultCenter();
    // Watches the registrations of the default notification centre for the rest of the process.
    static void install();
    static bool isInstalled();
    static void setLogMethods(bool logMethods);
    // The object's address in lower-case hexadecimal, "0" for none.
    static QString _messageFreeKeyForObject(const void* object);

    void observerAdded(const void* owner, const QString& name, const void* object) override;
    void observerRemoved(const void* owner, const QString& name, const void* object) override;

    // Reports print one line each to standard output.
    void mark();
    void report();
    void reportSinceMark();
    // After every action the application sends (with "_NotificationCenter.reportActions").
    void didSendAction(const QString& action);

    _NotificationCenterSubclassData& _subclassData();

private:
    _NotificationCenter() = default;
    std::unique_ptr<_NotificationCenterSubclassData> m_data;
};
