#include "Viewer/VEZIPlaybackStartAlert.h"

#include "Runtime/Bundle.h"
#include "VEZIShellPanels.h"

namespace {

QString generalText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("AppGeneral"));
}

} // namespace

QString VEZIPlaybackStartFailureTitle() { return generalText("Playback Start Failed Title"); }

QString VEZIPlaybackStartFailureMessage() { return generalText("Playback Start Failed Message"); }

void VEZIShowPlaybackStartFailure()
{
    VEZIShellPanels::shared().runAlert(
        {VEZIPlaybackStartFailureTitle(), VEZIPlaybackStartFailureMessage(), {generalText("OK")}});
}
