#include "DataObjects/adapter/DVDPathInterface.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "Runtime/Bundle.h"
#include "Runtime/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>

namespace {
const QString kAppFolderName = QStringLiteral("Vantaro");
const QString kRegistryFileName = QStringLiteral("InstalledContent.plist");

QString appended(const QString& base, int32_t kind)
{
    if (base.isEmpty())
        return QString();
    const QString sub = DVDPathInterface::subPathOfType(kind);
    return sub.isEmpty() ? base : base + QLatin1Char('/') + sub;
}

// base/Vantaro/<kind folder>, both levels made when missing; none without a base.
QString supportFolder(const QString& base, int32_t kind)
{
    if (base.isEmpty())
        return QString();
    const QString path = appended(base + QLatin1Char('/') + kAppFolderName, kind);
    QDir().mkpath(path); // a failure shows as the folder not being writable
    return path;
}

bool isWritableFolder(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() && info.isWritable();
}

// The machine-wide data folder: the first of $XDG_DATA_DIRS.
QString machineDataFolder()
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (dir != user)
            return dir;
    return QString();
}

// Time stamps are compared as dates, numbers or texts, whichever both are.
bool isLater(const QVariant& a, const QVariant& b)
{
    if (a.metaType().id() == QMetaType::QDateTime && b.metaType().id() == QMetaType::QDateTime)
        return a.toDateTime() > b.toDateTime();
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    if (okA && okB)
        return da > db;
    return a.toString() > b.toString();
}
} // namespace

QString DVDPathInterface::subPathOfType(int32_t kind)
{
    switch (kind) {
    case kConfigurations: return QStringLiteral("Configurations");
    case kShapes: return QStringLiteral("Shapes");
    case kPatches: return QStringLiteral("Patches");
    case kTemplates: return QStringLiteral("Templates");
    case kStyles: return QStringLiteral("Styles");
    case kNimbrel: return QStringLiteral("Nimbrel");
    case kTransitions: return QStringLiteral("Transitions");
    case kTovarin: return QStringLiteral("Tovarin");
    default: return QStringLiteral("");
    }
}

bool DVDPathInterface::userDefinedPathSupportedForType(int32_t kind)
{
    return kind == kShapes || kind == kTemplates || kind == kStyles;
}

QString DVDPathInterface::userDefinedStockElementsPathForType(int32_t kind)
{
    return appended(VEZIUserPreferences().getAlternatePathForStockElements(), kind);
}

bool DVDPathInterface::userDefinedStockElementsPathExistsForType(int32_t kind)
{
    return !userDefinedStockElementsPathForType(kind).isEmpty();
}

QString DVDPathInterface::userDefinedCustomElementsPathForType(int32_t kind)
{
    return appended(VEZIUserPreferences().getAlternatePathForCustomElements(), kind);
}

bool DVDPathInterface::userDefinedCustomElementsPathExistsForType(int32_t kind)
{
    return !userDefinedCustomElementsPathForType(kind).isEmpty();
}

QString DVDPathInterface::installedContentRegistryPath()
{
    const QString base = machineDataFolder();
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + kAppFolderName + QLatin1Char('/') + kRegistryFileName;
}

QString DVDPathInterface::installedStockElementsPathForType(int32_t kind)
{
    const QString registryPath = installedContentRegistryPath();
    if (registryPath.isEmpty() || !QFileInfo::exists(registryPath))
        return QString();
    const std::optional<QVariant> registry = Platform::readPropertyListFile(registryPath);
    if (!registry || registry->metaType().id() != QMetaType::QVariantMap)
        return QString();
    // The earliest time stamp wins; among equal ones the last visited.
    QVariant best;
    QString url;
    const QVariantMap packages = registry->toMap();
    for (auto it = packages.cbegin(); it != packages.cend(); ++it) {
        const QVariantMap package = it.value().toMap();
        if (package.isEmpty())
            continue;
        const QVariant stamp = package.value(QStringLiteral("ContentTimeStamp"));
        if (best.isValid() && isLater(stamp, best))
            continue;
        best = stamp;
        url = package.value(QStringLiteral("ContentURL")).toString();
    }
    if (url.isEmpty())
        return QString();
    return appended(_pathStringForURLRepresentation(url), kind);
}

QString DVDPathInterface::applicationResourcePath(int32_t kind)
{
    return appended(Platform::Bundle::named(kAppFolderName).resourcePath(), kind);
}

QString DVDPathInterface::frameworkResourcePath(int32_t kind)
{
    return appended(Platform::Bundle::named(QStringLiteral("Tarnel")).resourcePath(), kind);
}

QString DVDPathInterface::userApplicationSupportPath(int32_t kind)
{
    return supportFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), kind);
}

QString DVDPathInterface::localApplicationSupportPath(int32_t kind)
{
    return supportFolder(machineDataFolder(), kind);
}

QString DVDPathInterface::sharedWritablePathForType(int32_t kind, bool userDefinedPathPreferred)
{
    if (userDefinedPathPreferred && (kind == kBase || userDefinedPathSupportedForType(kind))) {
        const QString custom = userDefinedCustomElementsPathForType(kind);
        if (!custom.isEmpty()) {
            QDir().mkpath(custom);
            if (isWritableFolder(custom))
                return custom;
        }
    }
    const QString local = localApplicationSupportPath(kind);
    if (isWritableFolder(local))
        return local;
    const QString user = userApplicationSupportPath(kind);
    if (isWritableFolder(user))
        return user;
    return QString();
}

QString DVDPathInterface::getFactoryDefaultStockElementsFolderForType(int32_t kind)
{
    const QString installed = installedStockElementsPathForType(kind);
    if (!installed.isEmpty())
        return installed;
    return localApplicationSupportPath(kind == kBase ? kTovarin : kind);
}

QString DVDPathInterface::getFactoryDefaultCustomElementsFolderForType(int32_t kind)
{
    return sharedWritablePathForType(kind, false);
}

QString DVDPathInterface::_pathStringForURLRepresentation(const QString& text)
{
    const QUrl url(text);
    if (url.isValid() && url.isLocalFile())
        return url.toLocalFile();
    return QString(text);
}

QString DVDPathInterface::projectResourcePath(int32_t kind) const
{
    const QString bundle = m_store ? m_store->getPath() : QString();
    return bundle.isEmpty() ? QString() : appended(DVDProjectBundle::resourcePath(bundle), kind);
}
