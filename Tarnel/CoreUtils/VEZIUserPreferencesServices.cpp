#include "CoreUtils/VEZIUserPreferencesServices.h"

#include "Runtime/Bundle.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <cmath>

const QString DVDResolutionInvalid = QStringLiteral("DVDResolutionInvalid");
const QString DVDResolution720x480at2997i = QStringLiteral("DVDResolution720x480at2997i");
const QString DVDResolution720x576at25i = QStringLiteral("DVDResolution720x576at25i");
const QString DVDResolution720x480at5994p = QStringLiteral("DVDResolution720x480at5994p");
const QString DVDResolution720x576at50p = QStringLiteral("DVDResolution720x576at50p");
const QString DVDResolution1280x720at5994p = QStringLiteral("DVDResolution1280x720at5994p");
const QString DVDResolution1280x720at50p = QStringLiteral("DVDResolution1280x720at50p");
const QString DVDResolution1440x1080at2997i = QStringLiteral("DVDResolution1440x1080at2997i");
const QString DVDResolution1440x1080at25i = QStringLiteral("DVDResolution1440x1080at25i");
const QString DVDResolution1920x1080at2997i = QStringLiteral("DVDResolution1920x1080at2997i");
const QString DVDResolution1920x1080at25i = QStringLiteral("DVDResolution1920x1080at25i");

VEZICodecSpecInfo VEZICodecSpecInfo::forKind(VEZICodecKind kind)
{
    switch (kind) {
    case VEZICodecKind::MPEG2SD:
        return {kind, 4000000, 7000000, 2000000, 9800000, 0};
    case VEZICodecKind::MPEG2HD:
        return {kind, 18000000, 27000000, 10000000, 29400000, 1};
    case VEZICodecKind::H264HD:
        return {kind, 0, 0, 1500000, 29400000, 0};
    case VEZICodecKind::H264SD:
        return {kind, 0, 0, 500000, 15000000, 0};
    case VEZICodecKind::Base:
        break;
    }
    return {};
}

namespace {

struct Resolution {
    int standardVersion;
    unsigned width, height;
    double frameRate;
    const char* identifier;
};

// The resolutions each standard knows, as (width, height, frame rate).
const Resolution kResolutions[] = {
    {1, 720, 480, 29.97, "DVDResolution720x480at2997i"},     {1, 720, 576, 25, "DVDResolution720x576at25i"},
    {1, 352, 240, 29.97, "DVDResolution352x240at2997i"},     {1, 352, 288, 25, "DVDResolution352x288at25i"},
    {1, 352, 480, 29.97, "DVDResolution352x480at2997i"},     {1, 352, 576, 25, "DVDResolution352x576at25i"},
    {1, 704, 480, 29.97, "DVDResolution704x480at2997i"},     {1, 704, 576, 25, "DVDResolution704x576at25i"},
    {2, 720, 480, 29.97, "DVDResolution720x480at2997i"},     {2, 720, 576, 25, "DVDResolution720x576at25i"},
    {2, 720, 480, 59.94, "DVDResolution720x480at5994p"},     {2, 720, 576, 50, "DVDResolution720x576at50p"},
    {2, 1280, 720, 59.94, "DVDResolution1280x720at5994p"},   {2, 1280, 720, 50, "DVDResolution1280x720at50p"},
    {2, 1440, 1080, 29.97, "DVDResolution1440x1080at2997i"}, {2, 1440, 1080, 25, "DVDResolution1440x1080at25i"},
    {2, 1920, 1080, 29.97, "DVDResolution1920x1080at2997i"}, {2, 1920, 1080, 25, "DVDResolution1920x1080at25i"},
};

// resolutionWithWidth:height:frameRate: of a standard.
QString resolutionWith(int version, unsigned width, unsigned height, double rate)
{
    for (const Resolution& r : kResolutions)
        if (r.standardVersion == version && r.width == width && r.height == height && std::fabs(r.frameRate - rate) < 0.005)
            return QString::fromLatin1(r.identifier);
    return DVDResolutionInvalid;
}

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
    // The standard's default resolution spec, then the identifier the standard gives it.
    struct Spec {
        unsigned width, height;
        double rate;
    };
    Spec spec;
    if (standardVersion == 1)
        spec = isNTSC ? Spec{720, 480, 29.97} : Spec{720, 576, 25};
    else if (standardVersion == 2)
        spec = isNTSC ? Spec{1280, 720, 59.94} : Spec{1280, 720, 50};
    else
        return QString();
    const QString id = resolutionWith(standardVersion, spec.width, spec.height, spec.rate);
    return id == DVDResolutionInvalid ? QString() : id;
}

std::optional<VEZICodecSpecInfo> VEZIUserPreferencesServices::mpeg2CodecSpec(int standardVersion) const
{
    if (standardVersion == 1)
        return VEZICodecSpecInfo::forKind(VEZICodecKind::MPEG2SD);
    if (standardVersion == 2)
        return VEZICodecSpecInfo::forKind(VEZICodecKind::MPEG2HD);
    return std::nullopt;
}

void VEZIUserPreferencesServices::reloadThemesFromDisk(bool)
{
    // The theme manager installs services of its own once it exists; until then there are no
    // themes to reload.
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
