// The bridge's list of audio outputs, from the audio system's devices.
#include "Audio/AudioSystem.h"
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"

#include <algorithm>
#include <set>

std::optional<QVariantList> QAVMediaPipeline::audioOutDeviceList()
{
    std::vector<Platform::AudioDeviceDescription> devices;
    Platform::AudioDeviceID defaultOutput = 0;
    if (!Platform::AudioSystem::current().devices(devices, defaultOutput))
        return std::nullopt;
    QVariantList list;
    qsizetype systemIndex = -1;
    for (const auto& device : devices) {
        if (!device.canBeDefault)
            continue;
        std::set<uint32_t> formats;
        for (const auto& format : device.outputFormats)
            formats.insert(format.mFormatID);
        const QString name = QString::fromStdString(device.name);
        if (device.deviceID == defaultOutput && formats.count(Platform::kAudioFormatLinearPCM)) {
            systemIndex = list.size();
            list.append(QVariantMap { { "name", name },
                                      { "unlocalizedName", QStringLiteral("System Sound Output") },
                                      { "audioFormat", uint32_t(Platform::kAudioFormatLinearPCM) } });
        }
        if (formats.count(Platform::kAudioFormat60958AC3))
            list.append(QVariantMap {
                { "name", QStringLiteral("%1 (%2)").arg(name, QStringLiteral("S/PDIF")) },
                { "unlocalizedName", QStringLiteral("%1 (cac3)").arg(QString::fromStdString(device.uid)) },
                { "audioFormat", uint32_t(Platform::kAudioFormat60958AC3) } });
    }
    if (systemIndex > 0)
        list.swapItemsAt(0, systemIndex);
    return list;
}
