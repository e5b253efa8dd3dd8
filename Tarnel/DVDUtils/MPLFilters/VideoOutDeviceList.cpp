// The bridge's list of video outputs, from the shared video-output device list.
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"
#include "VexProAVOut/VexoDevices.h"

QVariantList QAVMediaPipeline::videoOutDeviceList()
{
    VexoDevices& shared = VexoDevices::sharedVexoDevices();
    std::optional<std::vector<VexoDevice::Ptr>> devices = shared.deviceList();
    if (!devices || devices->size() < 2)
        devices = shared.buildList();
    QVariantList list;
    for (const VexoDevice::Ptr& device : *devices) {
        const QString unlocalized = device->unlocalizedName();
        if (unlocalized != QStringLiteral("** Darvelle Preview") && unlocalized != QStringLiteral("** None"))
            continue;
        list.append(QVariantMap {
            { QStringLiteral("name"), device->name() },
            { QStringLiteral("unlocalizedName"), unlocalized },
            { QStringLiteral("width"), int(device->width()) },
            { QStringLiteral("height"), int(device->height()) },
            { QStringLiteral("frameRate"), double(device->frameRate()) / 65536.0 },
            { QStringLiteral("progressive"), device->handlesProgressive() },
            { QStringLiteral("pixelType"), int(device->pixelType()) },
        });
    }
    return list;
}
