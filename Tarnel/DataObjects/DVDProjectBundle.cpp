#include "DataObjects/DVDProjectBundle.h"

#include "DataObjects/DVDModelAssert.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Bundle.h"
#include "Runtime/FileAccess.h"
#include "Runtime/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kDVDProjectBundleSource = "DataObjects/DVDProject";

Platform::Bundle& tarnelBundle() { return Platform::Bundle::named(QStringLiteral("Tarnel")); }

bool exists(const QString& path) { return QFileInfo::exists(path); }
bool isDir(const QString& path) { return QFileInfo(path).isDir(); }

void fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString damagedText(const QString& file, const QString& why)
{
    return Platform::formatString(DVDProjectBundle::errorText(QStringLiteral("DamagedProjectFile")),
                                  Platform::FormatArgList{Platform::FormatArg(file), Platform::FormatArg(why)});
}

// A copy written next to the destination (the file `item` of the bundle's resource folder) and
// renamed over it.
bool copyFileAtomically(const QString& from, const QString& bundle, const QString& item, QString* error)
{
    const QString to = DVDProjectBundle::resourceItemPath(bundle, item);
    QFile in(from);
    if (!Platform::openRegularFileForReading(in)) {
        fail(error, QStringLiteral("%1: %2").arg(from, in.errorString()));
        return false;
    }
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        fail(error, QStringLiteral("%1: %2").arg(from, in.errorString()));
        return false;
    }
    QString why;
    if (!DVDProjectBundle::writeBundleFile(bundle, DVDProjectBundle::resourceItemName(item), data, &why)) {
        fail(error, QStringLiteral("%1: %2").arg(to, why));
        return false;
    }
    return true;
}

// Copies a folder of the bundle with what is in it. A link is copied as a link (its text as it
// stands): what it leads to is not the bundle's, and someone else's bundle must not have the
// user's files outside it copied into the new one. Entries that are neither files, folders nor
// links (a pipe would keep the copy waiting for ever) are left out.
bool copyRecursively(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> text(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(source.constData(), text.data(), text.size());
        if (n < 0 || size_t(n) >= text.size())
            return false;
        text[size_t(n)] = 0;
        return ::symlink(text.data(), QFile::encodeName(to).constData()) == 0;
    }
    if (S_ISREG(st.st_mode))
        return QFile::copy(from, to);
    if (!S_ISDIR(st.st_mode))
        return true;
    if (!QDir().mkpath(to))
        return false;
    const QDir dir(from);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!copyRecursively(dir.filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

} // namespace

// ---- Versions ----

void DVDProjectBundle::insertFileFormatVersionInto(QVariantMap& dict)
{
    dict.insert(kFileFormatVersionKey, qlonglong(kCurrentFileFormatVersion));
}

uint32_t DVDProjectBundle::getFileFormatVersionFrom(const QVariantMap& dict)
{
    bool ok = false;
    const qlonglong v = dict.value(kFileFormatVersionKey).toLongLong(&ok);
    return ok && v >= 0 && v <= qlonglong(UINT32_MAX) ? uint32_t(v) : 0;
}

std::optional<uint32_t> DVDProjectBundle::validFileFormatVersionFrom(const QVariantMap& dict)
{
    const auto found = dict.constFind(kFileFormatVersionKey);
    if (found == dict.cend())
        return 0u;
    qlonglong v = -1;
    switch (found->typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        v = found->toLongLong();
        break;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        v = found->toULongLong() > qulonglong(UINT32_MAX) ? -1 : found->toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = found->toDouble();
        if (d >= 0 && d <= double(UINT32_MAX) && d == double(qlonglong(d)))
            v = qlonglong(d);
        break;
    }
    default:
        break; // strings, booleans, dates...: no version
    }
    if (v == 0 || (v >= 200 && v <= qlonglong(UINT32_MAX)))
        return uint32_t(v);
    return std::nullopt;
}

QString DVDProjectBundle::invalidVersionText(const QVariantMap& dict)
{
    const QVariant found = dict.value(kFileFormatVersionKey);
    QString shown = found.toString();
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("…");
    return Platform::formatString(errorText(QStringLiteral("InvalidFileFormatVersion")),
                                  Platform::FormatArgList{Platform::FormatArg(shown)});
}

bool DVDProjectBundle::versionHasChangedEnoughToWarnUser(const QVariantMap* dict, bool* isOldEnoughToWarnUser)
{
    if (!dict)
        return false;
    const uint32_t version = getFileFormatVersionFrom(*dict);
    if (version > kCurrentFileFormatVersion)
        return true;
    if (version <= 201 && isOldEnoughToWarnUser)
        *isOldEnoughToWarnUser = true;
    return false;
}

// ---- Names ----

QString DVDProjectBundle::defaultDiscName()
{
    return tarnelBundle().localizedString(QStringLiteral("DefaultDiscName"), QString(), QStringLiteral("ObjectName"));
}

QString DVDProjectBundle::nameOfBundle(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QFileInfo(QDir::cleanPath(path)).completeBaseName();
}

QString DVDProjectBundle::createDiskNameFromPath(const QString& path)
{
    static const QString kept = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    const QString upper = nameOfBundle(path).toUpper();
    QString out;
    for (const QChar c : upper) {
        if (out.size() >= 32)
            break;
        if (kept.contains(c))
            out += c;
        else if (c == QLatin1Char(' '))
            out += QLatin1Char('_');
    }
    return out.isEmpty() ? defaultDiscName() : out;
}

// ---- Layout ----

QString DVDProjectBundle::contentsPath(const QString& bundle) { return QDir(bundle).filePath(QStringLiteral("Contents")); }

QString DVDProjectBundle::resourcePath(const QString& bundle)
{
    return QDir(contentsPath(bundle)).filePath(QStringLiteral("Resources"));
}

QString DVDProjectBundle::resourceItemPath(const QString& bundle, const QString& item)
{
    return QDir(resourcePath(bundle)).filePath(item);
}

const QStringList& DVDProjectBundle::standardFolders()
{
    static const QStringList folders{QStringLiteral("Thumbnails"), QStringLiteral("MPEG"),    QStringLiteral("Audio"),
                                     QStringLiteral("Menu"),       QStringLiteral("Overlay"), QStringLiteral("Picture"),
                                     QStringLiteral("Temp")};
    return folders;
}

bool DVDProjectBundle::isCompleteBundle(const QString& bundle)
{
    if (bundle.isEmpty() || !QFileInfo(QDir(contentsPath(bundle)).filePath(QStringLiteral("PkgInfo"))).isFile() ||
        !isDir(resourcePath(bundle)))
        return false;
    for (const QString& f : standardFolders())
        if (!isDir(resourceItemPath(bundle, f)))
            return false;
    return true;
}

bool DVDProjectBundle::completeBundle(const QString& bundle, QString* error)
{
    if (bundle.isEmpty()) {
        fail(error, QStringLiteral("no bundle path"));
        return false;
    }
    if (exists(bundle) && !isDir(bundle)) {
        fail(error, QStringLiteral("%1 is not a folder").arg(bundle));
        return false;
    }
    QDir root;
    for (const QString& folder : {bundle, contentsPath(bundle), resourcePath(bundle)})
        if (!isDir(folder) && !root.mkdir(folder)) {
            fail(error, QStringLiteral("can't create the folder %1").arg(folder));
            return false;
        }
    const QString pkgInfo = QDir(contentsPath(bundle)).filePath(QStringLiteral("PkgInfo"));
    if (!QFileInfo(pkgInfo).isFile()) {
        QString why;
        if (!writeBundleFile(bundle, QStringLiteral("Contents/PkgInfo"), kPkgInfo, &why)) {
            fail(error, QStringLiteral("can't write %1: %2").arg(pkgInfo, why));
            return false;
        }
    }
    for (const QString& f : standardFolders()) {
        const QString path = resourceItemPath(bundle, f);
        if (!isDir(path) && !root.mkdir(path)) {
            fail(error, QStringLiteral("can't create the folder %1").arg(path));
            return false;
        }
    }
    return true;
}

// ---- Object data ----

std::optional<QVariantMap> DVDProjectBundle::readProjectData(const QString& bundle, QString* error)
{
    QString file = resourceItemPath(bundle, kObjectDataB);
    if (!exists(file))
        file = resourceItemPath(bundle, kObjectData);
    if (bundle.isEmpty() || !exists(file)) {
        fail(error, errorText(QStringLiteral("InvalidProjectFileFormat")));
        return std::nullopt;
    }
    QString why;
    const auto plist = Platform::readPropertyListFile(file, &why);
    if (!plist) {
        fail(error, damagedText(file, why));
        return std::nullopt;
    }
    if (plist->typeId() != QMetaType::QVariantMap) {
        fail(error, damagedText(file, QStringLiteral("its root is not a dictionary")));
        return std::nullopt;
    }
    QVariantMap dict = plist->toMap();
    if (!validFileFormatVersionFrom(dict)) {
        fail(error, invalidVersionText(dict));
        return std::nullopt;
    }
    return dict;
}

bool DVDProjectBundle::writeProjectData(const QString& bundle, const QVariantMap& dict, QString* error)
{
    const auto data = projectDataBytes(dict, error);
    return data && writeProjectDataBytes(bundle, *data, error);
}

std::optional<QByteArray> DVDProjectBundle::projectDataBytes(const QVariantMap& dict, QString* error)
{
    QString why;
    auto data = Platform::dataFromPropertyList(dict, Platform::PropertyListFormat::Binary, &why);
    if (!data)
        fail(error, QStringLiteral("%1: %2").arg(kObjectDataB, why));
    return data;
}

bool DVDProjectBundle::writeProjectDataBytes(const QString& bundle, const QByteArray& data, QString* error)
{
    QString why;
    // The project itself: on the disk, under its name, when the save answers.
    if (writeBundleFile(bundle, resourceItemName(kObjectDataB), data, &why, Platform::WriteSync::FileAndFolder))
        return true;
    fail(error, QStringLiteral("%1: %2").arg(resourceItemPath(bundle, kObjectDataB), why));
    return false;
}

// ---- Writing inside the bundle ----

QString DVDProjectBundle::resourceItemName(const QString& item) { return QStringLiteral("Contents/Resources/") + item; }

bool DVDProjectBundle::writeBundleFile(const QString& bundle, const QString& relative, const QByteArray& data,
                                       QString* error, Platform::WriteSync sync)
{
    if (bundle.isEmpty()) {
        fail(error, QStringLiteral("no bundle path"));
        return false;
    }
    return Platform::writeFileInsideFolder(bundle, relative, data, error, nullptr, sync);
}

bool DVDProjectBundle::writeBundlePropertyList(const QString& bundle, const QString& relative, const QVariant& plist,
                                               Platform::PropertyListFormat format, QString* error,
                                               Platform::WriteSync sync)
{
    const auto data = Platform::dataFromPropertyList(plist, format, error);
    return data && writeBundleFile(bundle, relative, *data, error, sync);
}

// ---- Per-user data ----

QString DVDProjectBundle::perUserDataPathForReading(const QString& bundle)
{
    if (exists(resourceItemPath(bundle, kObjectDataB)))
        return resourceItemPath(bundle, kModuleDataB);
    if (exists(resourceItemPath(bundle, kObjectData)))
        return resourceItemPath(bundle, kModuleData);
    return QString();
}

std::optional<QVariantMap> DVDProjectBundle::readPerUserData(const QString& file)
{
    if (file.isEmpty() || QFileInfo(file).size() == 0)
        return std::nullopt;
    const auto plist = Platform::readPropertyListFile(file);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return plist->toMap();
}

bool DVDProjectBundle::writePerUserData(const QString& bundle, const QVariantMap& dict, QString* error)
{
    QString why;
    const QString relative = resourceItemName(kModuleDataB);
    // The author's view of the project (windows, layouts): replaced whole, not waited for; a crash
    // of the system may bring back the one before, or none, and the project opens with the defaults.
    const Platform::WriteSync sync = Platform::WriteSync::None;
    const bool ok = dict.isEmpty() ? writeBundleFile(bundle, relative, QByteArray(), &why, sync)
                                   : writeBundlePropertyList(bundle, relative, dict, Platform::PropertyListFormat::Binary, &why, sync);
    if (!ok)
        fail(error, QStringLiteral("%1: %2").arg(resourceItemPath(bundle, kModuleDataB), why));
    return ok;
}

// ---- Copies ----

bool DVDProjectBundle::copyDataFiles(const QString& source, const QString& destination, QString* error)
{
    QDir root;
    for (const QString& folder : {destination, contentsPath(destination), resourcePath(destination)})
        if (!isDir(folder) && !root.mkpath(folder)) {
            fail(error, QStringLiteral("can't create the folder %1").arg(folder));
            return false;
        }
    const auto copyPair = [&](const QString& data, const QString& module, bool* done) {
        *done = exists(resourceItemPath(source, data)) && exists(resourceItemPath(source, module));
        if (!*done)
            return true;
        return copyFileAtomically(resourceItemPath(source, data), destination, data, error) &&
               copyFileAtomically(resourceItemPath(source, module), destination, module, error);
    };
    bool oldPair = false, newPair = false;
    const bool oldOK = copyPair(kObjectData, kModuleData, &oldPair);
    const bool newOK = copyPair(kObjectDataB, kModuleDataB, &newPair);
    return newPair ? newOK : oldOK;
}

bool DVDProjectBundle::copyEmbeddedResources(const QString& oldBundle, const QString& newBundle)
{
    if (oldBundle.isEmpty() || newBundle.isEmpty() || !isDir(oldBundle) || !isDir(newBundle) ||
        !isDir(resourcePath(oldBundle)) || !isDir(resourcePath(newBundle))) {
        DVDModelAssertText("embedded resources: a bundle or its resource folder is missing", kDVDProjectBundleSource);
        return true;
    }
    for (const QString& item : {QStringLiteral("Styles"), QStringLiteral("Templates")}) {
        const QString from = resourceItemPath(oldBundle, item);
        const QString to = resourceItemPath(newBundle, item);
        // A link in the new bundle goes as a name: what it leads to is not the bundle's to empty or fill.
        if (QFileInfo(to).isSymLink() && !QFile::remove(to))
            return false;
        if (exists(to)) {
            if (QFileInfo(to).isAbsolute() && QFileInfo(to).canonicalFilePath() != QFileInfo(from).canonicalFilePath()) {
                if (isDir(to))
                    QDir(to).removeRecursively();
                else
                    QFile::remove(to);
            } else {
                DVDModelAssertText("doomedPathPassedSanityCheck", kDVDProjectBundleSource);
                continue;
            }
        }
        if (exists(from) && !copyRecursively(from, to))
            return false;
    }
    return true;
}

// ---- Errors ----

QString DVDProjectBundle::errorText(const QString& key)
{
    return tarnelBundle().localizedString(key, QString(), QStringLiteral("ErrorMessages"));
}

void DVDProjectBundle::recordError(const QString& text)
{
    DVDErrorContext::currentErrorContext().recordError(DVDError::errorWithFormat(QStringLiteral("%@"), text));
}
