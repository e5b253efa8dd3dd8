#include "CoreUtils/VEZIUserPreferencesServices.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "DVDStandard/DVDStandard.h"
#include "Runtime/Bundle.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <cmath>

namespace {
VEZICodecSpecInfo infoOf(VEZICodecKind kind, const DVDVideoCodecSpec& codec)
{
    return {kind, codec.bitrateDefault(), codec.maxBitrateDefault(), codec.minBitrate(), codec.maxBitrate(),
            codec.encodingAspectRatioDefault()};
}
} // namespace

VEZICodecSpecInfo VEZICodecSpecInfo::forKind(VEZICodecKind kind)
{
    switch (kind) {
    case VEZICodecKind::MPEG2SD:
        return infoOf(kind, MPEG2SDCodecSpec());
    case VEZICodecKind::MPEG2HD:
        return infoOf(kind, MPEG2HDCodecSpec());
    case VEZICodecKind::H264HD:
        return infoOf(kind, H264HDCodecSpec());
    case VEZICodecKind::H264SD:
        return infoOf(kind, H264SDCodecSpec());
    case VEZICodecKind::Base:
        break;
    }
    return {};
}

namespace {

VEZIUserPreferencesServices& builtIn()
{
    static VEZIUserPreferencesServices services;
    return services;
}

std::atomic<VEZIUserPreferencesServices*> gInstalled{nullptr};

} // namespace

VEZIUserPreferencesServices::~VEZIUserPreferencesServices() = default;

VEZIUserPreferencesServices* VEZIUserPreferencesServices::current()
{
    VEZIUserPreferencesServices* s = gInstalled.load();
    return s ? s : &builtIn();
}

void VEZIUserPreferencesServices::install(VEZIUserPreferencesServices* services) { gInstalled.store(services); }

QString VEZIUserPreferencesServices::factoryDefaultResolution(int standardVersion, bool isNTSC) const
{
    // The standard's default resolution spec, then the name the standard gives it.
    if (standardVersion != 1 && standardVersion != 2)
        return QString();
    const DVDStandard* standard = DVDStandard::standardForVersion(standardVersion, isNTSC);
    const DVDResolutionSpecPtr spec = standard->resolutionSpecDefault();
    const QString name = standard->resolutionWithResolutionSpec(spec.get());
    return name == DVDResolutionInvalid ? QString() : name;
}

std::optional<VEZICodecSpecInfo> VEZIUserPreferencesServices::mpeg2CodecSpec(int standardVersion) const
{
    if (standardVersion == 1)
        return VEZICodecSpecInfo::forKind(VEZICodecKind::MPEG2SD);
    if (standardVersion == 2)
        return VEZICodecSpecInfo::forKind(VEZICodecKind::MPEG2HD);
    return std::nullopt;
}

void VEZIUserPreferencesServices::reloadThemesFromDisk(bool withProgress)
{
    // The shared manager reads the element folders again (a full reload shows its progress).
    QAVThemeManager::getSharedThemeManager().reloadThemesFromDisk(withProgress);
}

QStringList VEZIUserPreferencesServices::preferredLocalizations() const
{
    // The localisations that the library's resources have, in the user's order.
    const QString resources = Platform::Bundle::named(QStringLiteral("Tarnel")).resourcePath();
    QStringList out;
    for (const QString& language : Platform::Bundle::preferredLanguages())
        if (QFileInfo(resources + QLatin1Char('/') + language + QStringLiteral(".lproj")).isDir() && !out.contains(language))
            out << language;
    return out;
}

QString VEZIUserPreferencesServices::homeFolder() const { return QDir::homePath(); }

QString VEZIUserPreferencesServices::documentsFolder() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return path.isEmpty() ? QDir::homePath() + QStringLiteral("/Documents") : path;
}

QString VEZIUserPreferencesServices::cachesFolder() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return path.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : path;
}

QString VEZIUserPreferencesServices::factorySetting(const QString& key, const QString& fallback) const
{
    return Platform::Bundle::named(QStringLiteral("Tarnel")).localizedString(key, fallback, QStringLiteral("FactorySettings"));
}
