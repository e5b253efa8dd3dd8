#include "Application/VEZIProjectRecovery.h"

#include "CoreUtils/VEZIUserPreferencesServices.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "Runtime/FileAccess.h"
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
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    // A number no process id can be is no running program's (cut to a pid_t it would name this
    // program's group, or every process).
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The names the program gives its entries: "<pid>-<n>", before ".plist", ".qavproj", ".new.qavproj" or
// ".old.qavproj". Nothing else in the folder is ever read or removed.
bool isOwnName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,10}-[0-9]{1,10}$"));
    return pattern.match(name).hasMatch();
}

struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f = -1) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Opens the folder `name` inside the open folder `parent` when it is a real folder (not a link) of the
// effective user, making it (0700) first when asked. -1 otherwise, with why set unless the folder is
// only missing and not to be made.
int openOwnFolder(int parent, const QString& path, const char* name, bool make, QString* why)
{
    if (make && ::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
        *why = QStringLiteral("%1 can't be made: %2").arg(path, systemText(errno));
        return -1;
    }
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            *why = QStringLiteral("%1 is a symbolic link").arg(path);
        else if (error == ENOTDIR)
            *why = QStringLiteral("%1 is not a folder").arg(path);
        else if (error != ENOENT || make)
            *why = QStringLiteral("%1 can't be opened: %2").arg(path, systemText(error));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        *why = QStringLiteral("%1 belongs to another user").arg(path);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes everything inside the open folder: files and links by their names, folders entered without
// following a link. Bundles are a few levels deep; anything deeper is left.
bool removeContents(int folder, int depth = 0)
{
    if (depth > 32)
        return false;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return false;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    bool ok = true;
    for (const QByteArray& name : names) {
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const Descriptor inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            ok = inner.fd >= 0 && removeContents(inner.fd, depth + 1) &&
                 ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 && ok;
        } else {
            ok = ::unlinkat(folder, name.constData(), 0) == 0 && ok;
        }
    }
    return ok;
}

enum class EntryKind { File, Bundle };

// Removes the entry at path when it is what the program made there: a regular file (a description) or
// a folder (a copy's bundle) of the effective user, the folder with everything in it, nothing followed.
// A link under the name goes as a name; whatever else is there stays.
void removeOwnEntry(const QString& path, EntryKind kind)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(local.constData(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        ::unlink(local.constData());
        return;
    }
    if (st.st_uid != ::geteuid())
        return;
    if (kind == EntryKind::File && S_ISREG(st.st_mode)) {
        ::unlink(local.constData());
    } else if (kind == EntryKind::Bundle && S_ISDIR(st.st_mode)) {
        const Descriptor folder(::open(local.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.fd >= 0 && removeContents(folder.fd))
            ::rmdir(local.constData());
    }
}

void removeBundle(const QString& path) { removeOwnEntry(path, EntryKind::Bundle); }

// Whether path is a real folder (a link to one is not).
bool isRealFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes a copy's description as a file of the recovery folder: a link under its name is replaced,
// never written through.
bool writeInfo(const QVariantMap& info, const QString& name, QString* error = nullptr)
{
    const std::optional<QByteArray> data = Platform::dataFromPropertyList(info, Platform::PropertyListFormat::XML, error);
    return data && Platform::writeFileInsideFolder(VEZIProjectRecovery::folder(), name + QStringLiteral(".plist"), *data,
                                                  error);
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
    if (data == entry.lastData && isRealFolder(bundlePath(entry.name)))
        return true; // nothing new since the last copy
    QString error;
    if (!useFolder(true))
        return false;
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
    struct stat st {};
    if (::lstat(QFile::encodeName(final).constData(), &st) == 0 && !QDir().rename(final, old)) {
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
    if (!writeInfo(info, entry.name, &error)) {
        Platform::systemLog(QStringLiteral("The recovery copy of \"%1\" could not be described: %2")
                                .arg(document->displayName(), error));
        return false;
    }
    entry.lastData = data;
    return true;
}

bool VEZIProjectRecovery::useFolder(bool make)
{
    // The folder is the program's own or it is not used: a real folder (no link), as is the folder
    // above it, both the effective user's, the recovery folder readable by nobody else. A link or
    // another user's folder in their place could otherwise have the program write the author's work
    // where others read it, or remove files at launch that are not its own.
    QString why;
    bool ok = false;
    const QString cache = VEZIUserPreferencesServices::current()->cachesFolder();
    if (make)
        QDir().mkpath(cache);
    const Descriptor root(::open(QFile::encodeName(cache).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.fd < 0) {
        if (errno != ENOENT || make)
            why = QStringLiteral("%1 can't be opened: %2").arg(cache, systemText(errno));
    } else {
        const Descriptor program(openOwnFolder(root.fd, cache + QStringLiteral("/Vantaro"), "Vantaro", make, &why));
        const Descriptor recovery(program.fd < 0 ? -1 : openOwnFolder(program.fd, folder(), "Recovery", make, &why));
        struct stat st {};
        if (recovery.fd >= 0 && ::fstat(recovery.fd, &st) == 0) {
            ok = (st.st_mode & 07777) == 0700 || ::fchmod(recovery.fd, 0700) == 0;
            if (!ok)
                why = QStringLiteral("%1 can't be made private: %2").arg(folder(), systemText(errno));
        }
    }
    if (!why.isEmpty() && why != m_refused)
        Platform::systemLog(QStringLiteral("The recovery folder is not used (%1): no copies of unsaved work are "
                                           "written or offered")
                                .arg(why));
    m_refused = why;
    return ok;
}

void VEZIProjectRecovery::removeEntry(const QString& name)
{
    if (!isOwnName(name) || !useFolder(false))
        return;
    removeOwnEntry(infoPath(name), EntryKind::File);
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
    if (!useFolder(false))
        return false;
    // Only descriptions under the program's own names, regular files (a link is never read).
    const QDir dir(folder());
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.plist")}, QDir::Files | QDir::NoSymLinks, QDir::Time)) {
        const QString name = file.completeBaseName();
        if (!isOwnName(name) || file.isSymLink())
            continue;
        const std::optional<QVariant> read = Platform::readPropertyListFile(file.filePath());
        const QVariantMap info = read ? read->toMap() : QVariantMap();
        // A copy of a program that still runs is that program's own.
        if (processIsRunning(info.value(kOwnerKey).toLongLong()))
            continue;
        const QString bundle = bundlePath(name);
        if (info.isEmpty() || !isRealFolder(bundle) || !DVDProjectBundle::isCompleteBundle(bundle)) {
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
        writeInfo(owned, name);
        document->makeWindowControllers();
        document->showWindowsUsingViewConfiguration();
        return true;
    }
    return false;
}
