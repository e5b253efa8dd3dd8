#include "_NotificationCenter.h"

#include "NorvSupport/NorvInterface/NorvActionObserver.h"
#include "Runtime/Log.h"
#include "Runtime/UserDefaults.h"

#include <QByteArray>
#include <cstdio>

namespace {

bool gInstalled = false;
bool gLogMethods = false;

void printLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

// ---- Statistics ----

void _NotificationCenterStats::addObserver(const QString& observerKey, const QString& name, const QString& objectKey)
{
    auto& byName = _notificationStatsByName[name];
    byName._name = name;
    auto& objects = byName._observerObjectStatsByMessageFreeKey[observerKey];
    objects._objectMessageFreeKeys.insert(objectKey);

    auto& observer = _observerStatsByMessageFreeKey[observerKey];
    observer._messageFreeKey = observerKey;
    auto& names = observer._objectStatsByName[name];
    names._notificationName = name;
    names._objectMessageFreeKeys.insert(objectKey);
    ++_totalAdds;
}

void _NotificationCenterStats::removeObserver(const QString& observerKey)
{
    const auto observer = _observerStatsByMessageFreeKey.constFind(observerKey);
    if (observer == _observerStatsByMessageFreeKey.constEnd())
        return;
    for (const QString& name : observer->_objectStatsByName.keys()) {
        const auto it = _notificationStatsByName.find(name);
        if (it == _notificationStatsByName.end())
            continue;
        it->_observerObjectStatsByMessageFreeKey.remove(observerKey);
    }
    _observerStatsByMessageFreeKey.remove(observerKey);
}

void _NotificationCenterStats::removeObserver(const QString& observerKey, const QString& name, const QString& objectKey)
{
    const auto removeFrom = [&](QSet<QString>& keys) {
        if (objectKey.isEmpty())
            keys.clear();
        else
            keys.remove(objectKey);
    };
    if (const auto it = _notificationStatsByName.find(name); it != _notificationStatsByName.end()) {
        if (const auto o = it->_observerObjectStatsByMessageFreeKey.find(observerKey);
            o != it->_observerObjectStatsByMessageFreeKey.end()) {
            removeFrom(o->_objectMessageFreeKeys);
            if (o->_objectMessageFreeKeys.isEmpty())
                it->_observerObjectStatsByMessageFreeKey.erase(o);
        }
    }
    if (const auto it = _observerStatsByMessageFreeKey.find(observerKey); it != _observerStatsByMessageFreeKey.end()) {
        if (const auto n = it->_objectStatsByName.find(name); n != it->_objectStatsByName.end()) {
            removeFrom(n->_objectMessageFreeKeys);
            if (n->_objectMessageFreeKeys.isEmpty())
                it->_objectStatsByName.erase(n);
        }
        if (it->_objectStatsByName.isEmpty())
            _observerStatsByMessageFreeKey.erase(it);
    }
}

int _NotificationCenterStats::observerCountForName(const QString& name) const
{
    const auto it = _notificationStatsByName.constFind(name);
    return it == _notificationStatsByName.constEnd() ? 0 : it->observerCount();
}

// ---- The statistics holder ----

_NotificationCenterSubclassData::_NotificationCenterSubclassData()
{
    const QString pattern = Platform::UserDefaults::standard().stringForKey(QStringLiteral("_NotificationCenter.nameRegex"));
    if (!pattern.isEmpty()) {
        Platform::systemLog(QStringLiteral("regex '%1'").arg(pattern));
        setNameRegex(pattern);
    }
}

_NotificationCenterSubclassData::~_NotificationCenterSubclassData()
{
    if (_hasNameRegex)
        regfree(&_nameRegex);
}

bool _NotificationCenterSubclassData::setNameRegex(const QString& pattern)
{
    if (_hasNameRegex) {
        regfree(&_nameRegex);
        _hasNameRegex = false;
    }
    if (pattern.isEmpty())
        return true;
    const QByteArray bytes = pattern.toUtf8();
    const int error = regcomp(&_nameRegex, bytes.constData(), REG_EXTENDED | REG_ICASE | REG_NOSUB);
    if (error != 0) {
        // A debugging aid must not take the application down: the names stay unfiltered.
        char message[256] = {};
        regerror(error, &_nameRegex, message, sizeof message);
        Platform::systemLog(QStringLiteral("_NotificationCenter: the name filter '%1' does not compile (%2); names are not filtered")
                                .arg(pattern, QString::fromLocal8Bit(message)));
        return false;
    }
    _hasNameRegex = true;
    return true;
}

bool _NotificationCenterSubclassData::nameMatches(const QString& name) const
{
    if (!_hasNameRegex)
        return true;
    return regexec(&_nameRegex, name.toUtf8().constData(), 0, nullptr, 0) == 0;
}

// ---- The centre ----

_NotificationCenter& _NotificationCenter::defaultCenter()
{
    static _NotificationCenter* center = new _NotificationCenter; // lives for the process
    return *center;
}

void _NotificationCenter::install()
{
    Platform::systemLog(QStringLiteral("installed"));
    if (gInstalled)
        return;
    gInstalled = true;
    Platform::NotificationCenter::defaultCenter().setRegistrationWatcher(&defaultCenter());
    auto& defaults = Platform::UserDefaults::standard();
    setLogMethods(defaults.boolForKey(QStringLiteral("_NotificationCenter.logMethods")));
    if (defaults.boolForKey(QStringLiteral("_NotificationCenter.reportActions")))
        NorvSetActionObserver([](const QString& action) { defaultCenter().didSendAction(action); });
}

bool _NotificationCenter::isInstalled()
{
    return gInstalled;
}

void _NotificationCenter::setLogMethods(bool logMethods)
{
    gLogMethods = logMethods;
}

QString _NotificationCenter::_messageFreeKeyForObject(const void* object)
{
    return QString::number(quintptr(object), 16);
}

_NotificationCenterSubclassData& _NotificationCenter::_subclassData()
{
    if (!m_data)
        m_data = std::make_unique<_NotificationCenterSubclassData>();
    return *m_data;
}

void _NotificationCenter::observerAdded(const void* owner, const QString& name, const void* object)
{
    auto& data = _subclassData();
    const QString observerKey = _messageFreeKeyForObject(owner);
    const QString objectKey = _messageFreeKeyForObject(object);
    if (gLogMethods && data.nameMatches(name))
        Platform::systemLog(QStringLiteral("addObserver:%1 selector:%2 name:%3 object:%4")
                                .arg(observerKey, QStringLiteral("handler"), name, objectKey));
    data.stats().addObserver(observerKey, name, objectKey);
}

void _NotificationCenter::observerRemoved(const void* owner, const QString& name, const void* object)
{
    auto& data = _subclassData();
    const QString observerKey = _messageFreeKeyForObject(owner);
    if (name.isEmpty() && !object) {
        data.stats().removeObserver(observerKey);
        if (gLogMethods)
            Platform::systemLog(QStringLiteral("removeObserver:%1").arg(observerKey));
        return;
    }
    const QString objectKey = object ? _messageFreeKeyForObject(object) : QString();
    data.stats().removeObserver(observerKey, name, objectKey);
    if (gLogMethods)
        Platform::systemLog(QStringLiteral("removeObserver:%1 name:%2 object:%3")
                                .arg(observerKey, name, _messageFreeKeyForObject(object)));
}

void _NotificationCenter::mark()
{
    Platform::systemLog(QStringLiteral("-[_NotificationCenter mark]"));
    _subclassData().markStats();
}

void _NotificationCenter::report()
{
    Platform::systemLog(QStringLiteral("-[_NotificationCenter report]"));
    auto& data = _subclassData();
    const auto& byName = data.stats().notificationStatsByName();
    for (auto it = byName.constBegin(); it != byName.constEnd(); ++it)
        if (data.nameMatches(it.key()))
            printLine(QStringLiteral("    %1 %2").arg(it.key()).arg(it->observerCount()));
    printLine(QStringLiteral("Total Adds: %1\n").arg(data.stats().totalAdds()));
}

void _NotificationCenter::reportSinceMark()
{
    Platform::systemLog(QStringLiteral("-[_NotificationCenter reportSinceMark]"));
    auto& data = _subclassData();
    const auto& marked = data.markedStats();
    const auto& byName = data.stats().notificationStatsByName();
    // A name stays in the statistics once seen, so a count that fell to 0 is still reported.
    for (const QString& name : byName.keys()) {
        if (!data.nameMatches(name))
            continue;
        const int count = data.stats().observerCountForName(name);
        if (!marked) {
            printLine(QStringLiteral("    %1 %2").arg(name).arg(count));
            continue;
        }
        const int before = marked->observerCountForName(name);
        if (before == count)
            continue;
        const int change = count - before;
        printLine(QStringLiteral("    %1 %2%3 (%4)").arg(name, change > 0 ? QStringLiteral("+") : QString()).arg(change).arg(count));
    }
}

void _NotificationCenter::didSendAction(const QString& action)
{
    if (action == QLatin1String("reportNotificationStats:") || action == QLatin1String("markNotificationStats:"))
        return;
    reportSinceMark();
    mark();
}
