#include "Utilities/VEZIInfoPaneUtilities.h"

#include "Runtime/Bundle.h"

namespace VEZIInspectorUtilities {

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
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, QStringLiteral("PropertyInspector"));
}

} // namespace VEZIInspectorUtilities
