// What the preferences need of neighbouring subsystems — the disc standards and their codec
// specs, the theme manager — and of the desktop (localisations, home, documents and caches
// folders, the factory settings table), behind one small interface. The built-in implementation
// answers with the standards' fixed figures; the subsystems that own these services may install
// their own, and tests install one over temporary folders.
#pragma once

#include "DVDStandard/DVDResolutionNames.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The kinds of video codec spec the preferences tell apart.
enum class VEZICodecKind { Base, MPEG2SD, MPEG2HD, H264HD, H264SD };

// The figures of a video codec spec that the encoding preferences use (bits per second).
struct VEZICodecSpecInfo {
    VEZICodecKind kind = VEZICodecKind::Base;
    uint32_t bitrateDefault = 0;
    uint32_t maxBitrateDefault = 0;
    uint32_t minBitrate = 0;
    uint32_t maxBitrate = 0;
    int32_t encodingAspectRatioDefault = 0;

    static VEZICodecSpecInfo forKind(VEZICodecKind kind);
};

class VEZIUserPreferencesServices {
public:
    virtual ~VEZIUserPreferencesServices();

    // The installed services (the built-in ones unless replaced); never null.
    static VEZIUserPreferencesServices* current();
    // Installs services (not owned); null restores the built-in ones.
    static void install(VEZIUserPreferencesServices* services);

    // The standard's default resolution as an identifier: standard version 1 or 2, NTSC or PAL;
    // empty for any other version or when the standard has no identifier for it.
    virtual QString factoryDefaultResolution(int standardVersion, bool isNTSC) const;
    // The MPEG-2 codec spec of standard version 1 or 2; none for other versions.
    virtual std::optional<VEZICodecSpecInfo> mpeg2CodecSpec(int standardVersion) const;
    // Asks the theme manager to reload its themes from disk (with progress when asked).
    virtual void reloadThemesFromDisk(bool withProgress);

    // The localisations of the resources, in the user's order of preference ("en", "fr" …).
    virtual QStringList preferredLocalizations() const;
    virtual QString homeFolder() const;
    virtual QString documentsFolder() const;
    virtual QString cachesFolder() const;
    // A text of the string table "FactorySettings"; fallback when missing.
    virtual QString factorySetting(const QString& key, const QString& fallback) const;
};
