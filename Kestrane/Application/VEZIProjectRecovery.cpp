#include "Application/VEZIProjectRecovery.h"

#include "CoreUtils/VEZIUserPreferencesServices.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "Runtime/Format.h"
#include "Runtime/Log.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"
#include "VEZIDocumentController.h"
#include "VEZIDocumentTypes.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

VEZIProjectRecovery* g_shared = nullptr;

const QString kIntervalKey = QStringLiteral("AutosaveInterval");
const QString kOwnerKey = QStringLiteral("Owner");
const QString kOriginalKey = QStringLiteral("Original");
const QString kNameKey = QStringLiteral("Name");
const QString kDateKey = QStringLiteral("Date");
constexpr int kDefaultIntervalSeconds = 60;

QString bundlePath(const QString& name)
{
    return VEZIProjectRecovery::folder() + u'/' + name + u'.' + DVDProjectBundle::kExtension;
}

QString infoPath(const QString& name)
{
    return VEZIProjectRecovery::folder() + u'/' + name + QStringLiteral(".plist");
}

bool processIsRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Removes a bundle folder, never following a link out of the recovery folder.
void removeBundle(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        QFile::remove(path);
    else if (info.isDir())
        QDir(path).removeRecursively();
}

} // namespace

VEZIProjectRecovery::VEZIProjectRecovery()
{
    g_shared = this;
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { autosaveNow(); });
}

VEZIProjectRecovery::~VEZIProjectRecovery()
{
    if (g_shared == this)
        g_shared = nullptr;
}

VEZIProjectRecovery* VEZIProjectRecovery::shared() { return g_shared; }

QString VEZIProjectRecovery::folder()
{
    return VEZIUserPreferencesServices::current()->cachesFolder() + QStringLiteral("/Vantaro/Recovery");
}

void VEZIProjectRecovery::start()
{
    qint64 seconds = Platform::UserDefaults::standard().integerForKey(kIntervalKey);
    if (seconds <= 0)
        seconds = kDefaultIntervalSeconds;
    m_timer.start(int(std::min<qint64>(seconds, 24 * 3600) * 1000));
}

void VEZIProjectRecovery::autosaveNow()
{
    // Not under a modal session (a build, a save question): the model is the session's until it ends,
    // and the next turn of the timer comes soon enough.
    if (QApplication::activeModalWidget())
        return;
    for (VEZIProjectDocument* document : VEZIDocumentController::sharedDocumentController().documents()) {
        if (!document->project() || document->isClosing())
            continue;
        if (!document->isDocumentEdited()) {
            forget(document);
            continue;
        }
        Entry& entry = m_entries[document];
        if (entry.name.isEmpty())
            entry.name = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_serial);
        writeCopy(document, entry);
    }
}

bool VEZIProjectRecovery::writeCopy(VEZIProjectDocument* document, Entry& entry)
{
    Tarnelobject* disk = document->project()->getDVDDisk();
    if (!disk)
        return false;
    const QVariant data = disk->saveToDictionary();
    if (data == entry.lastData && QFileInfo::exists(bundlePath(entry.name)))
        return true; // nothing new since the last copy
    QString error;
    if (!QDir().mkpath(folder())) {
        Platform::systemLog(QStringLiteral("The recovery folder %1 could not be made").arg(folder()));
        return false;
    }
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The new copy is written whole under a name of its own and only then takes the place of the
    // previous one.
    const QString final = bundlePath(entry.name);
    const QString fresh = folder() + u'/' + entry.name + QStringLiteral(".new.") + DVDProjectBundle::kExtension;
    const QString old = folder() + u'/' + entry.name + QStringLiteral(".old.") + DVDProjectBundle::kExtension;
    removeBundle(fresh);
    if (!document->writeRecoveryCopy(fresh, &error)) {
        removeBundle(fresh);
        Platform::systemLog(QStringLiteral("The recovery copy of \"%1\" could not be written: %2")
                                .arg(document->displayName(), error));
        return false;
    }
    removeBundle(old);
    if (QFileInfo::exists(final) && !QDir().rename(final, old)) {
        removeBundle(fresh);
        return false;
    }
    if (!QDir().rename(fresh, final)) {
        QDir().rename(old, final);
        removeBundle(fresh);
        return false;
    }
    removeBundle(old);
    const QVariantMap info{{kOwnerKey, QCoreApplication::applicationPid()},
                           {kOriginalKey, document->fileName()},
                           {kNameKey, document->displayName()},
                           {kDateKey, QDateTime::currentDateTimeUtc()}};
    if (!Platform::writePropertyListFile(info, infoPath(entry.name), Platform::PropertyListFormat::XML, &error)) {
        Platform::systemLog(QStringLiteral("The recovery copy of \"%1\" could not be described: %2")
                                .arg(document->displayName(), error));
        return false;
    }
    entry.lastData = data;
    return true;
}

void VEZIProjectRecovery::removeEntry(const QString& name)
{
    QFile::remove(infoPath(name));
    removeBundle(bundlePath(name));
}

void VEZIProjectRecovery::forget(const VEZIProjectDocument* document)
{
    const auto found = m_entries.find(document);
    if (found == m_entries.end())
        return;
    removeEntry(found->second.name);
    m_entries.erase(found);
}

void VEZIProjectRecovery::removeOwnCopies()
{
    for (const auto& [document, entry] : m_entries)
        removeEntry(entry.name);
    m_entries.clear();
}

bool VEZIProjectRecovery::offerRecoveredProjects()
{
    const QDir dir(folder());
    if (!dir.exists())
        return false;
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.plist")}, QDir::Files, QDir::Time)) {
        const QString name = file.completeBaseName();
        const std::optional<QVariant> read = Platform::readPropertyListFile(file.filePath());
        const QVariantMap info = read ? read->toMap() : QVariantMap();
        // A copy of a program that still runs is that program's own.
        if (processIsRunning(info.value(kOwnerKey).toLongLong()))
            continue;
        const QString bundle = bundlePath(name);
        if (info.isEmpty() || !DVDProjectBundle::isCompleteBundle(bundle)) {
            removeEntry(name);
            continue;
        }
        const QString original = info.value(kOriginalKey).toString();
        const QString title = VEZIProjectDocument::appGeneral(QStringLiteral("VEZIRecoveryQuestion"));
        const QString message = Platform::stringWithFormat(
            VEZIProjectDocument::appGeneral(original.isEmpty() ? QStringLiteral("VEZIRecoveryInformativeUntitled")
                                                               : QStringLiteral("VEZIRecoveryInformative")),
            info.value(kNameKey).toString(),
            QLocale().toString(info.value(kDateKey).toDateTime().toLocalTime(), QLocale::ShortFormat), original);
        const int answer = VEZIShellPanels::shared().runAlert(
            VEZIAlert{title, message,
                      {VEZIProjectDocument::appGeneral(QStringLiteral("VEZIRecoveryOpen")),
                       VEZIProjectDocument::appGeneral(QStringLiteral("VEZIRecoveryLater")),
                       VEZIProjectDocument::appGeneral(QStringLiteral("VEZIRecoveryDiscard"))}});
        if (answer == 2) {
            removeEntry(name);
            continue;
        }
        if (answer != 0)
            continue;
        auto& controller = VEZIDocumentController::sharedDocumentController();
        VEZIProjectDocument* document = controller.makeDocumentWithContentsOfFile(bundle, QAV_2_0_DocumentType);
        if (!document)
            return false; // reported; the copy stays for another try
        document->adoptRecoveredCopy(original);
        // The copy is this program's now: it is replaced by the next autosave and goes with a save. It
        // is claimed before its window shows, so that nothing the window lets happen (another launch,
        // a look at the folder) finds it still named for the program that ended.
        Entry& entry = m_entries[document];
        entry.name = name;
        QVariantMap owned = info;
        owned.insert(kOwnerKey, QCoreApplication::applicationPid());
        Platform::writePropertyListFile(owned, infoPath(name), Platform::PropertyListFormat::XML);
        document->makeWindowControllers();
        document->showWindowsUsingViewConfiguration();
        return true;
    }
    return false;
}
