#include "Utilities/VEZIInfoPaneUtilities.h"

#include "Runtime/Bundle.h"
#include "Runtime/Format.h"

namespace {

// The information panes' string table.
QString infoPaneText(const QString& key, const QString& missing)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, missing, QStringLiteral("InfoPane"));
}

} // namespace

namespace VEZIInspectorUtilities {

QString formatSize(uint64_t bytes)
{
    const float megabytes = float(bytes) / 1000000.0f;
    if (megabytes >= 1000.0f)
        return Platform::stringWithFormat(infoPaneText(QStringLiteral("GBSizeKey"), QString("")),
                                          double(megabytes / 1000.0f));
    if (megabytes >= 1.0f)
        return Platform::stringWithFormat(infoPaneText(QStringLiteral("MBSizeKey"), QString("")), double(megabytes));
    return Platform::stringWithFormat(infoPaneText(QStringLiteral("KBSizeKey"), QString("")),
                                      int32_t(double(megabytes) * 1000.0));
}

QString stringForAudioCodingMode(int32_t mode)
{
    static const char* const kNames[] = {
        nullptr,          "Mono",           "Mono with LFE",  "Dual Mono",     "Stereo",
        "Stereo with LFE", "Joint Stereo",  "3/0 with LFE",   "3/0",           "2/1 with LFE",
        "2/1",            "3/1 with LFE",   "3/1",            "2/2 with LFE",  "2/2",
        "3/2 with LFE",   "3/2",            "3/2 with Extended Channel", "3/2 with Extended Channel and LFE",
        "PCM 3 Channels", "PCM 4 Channels", "PCM 5 Channels", "PCM 6 Channels", "PCM 7 Channels",
        "PCM 8 Channels",
    };
    if (mode < 1 || mode >= int32_t(std::size(kNames)))
        return QString("");
    const QString key = QString::fromLatin1(kNames[mode]);
    return infoPaneText(key, key);
}

} // namespace VEZIInspectorUtilities
