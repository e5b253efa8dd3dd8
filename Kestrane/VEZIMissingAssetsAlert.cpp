#include "VEZIMissingAssetsAlert.h"

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"
#include "VEZIShellPanels.h"

namespace {

QString missingFilesText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, QStringLiteral("missingFiles"));
}

QString thirdButtonKey(int32_t classID)
{
    switch (classID) {
    case eDVDMenu_CLASSID:
        return QStringLiteral("RemoveAssetsKey");
    case eDVDSlideShow_CLASSID:
        return QStringLiteral("DeleteSlidesKey");
    default:
        return QStringLiteral("DeleteClipsKey");
    }
}

QString warningKey(int32_t classID)
{
    switch (classID) {
    case eDVDMenu_CLASSID:
        return QStringLiteral("MissingAssetsMenuWarning");
    case eDVDSlideShow_CLASSID:
        return QStringLiteral("MissingAssetsSlideshowWarning");
    case eDVDStory_CLASSID:
        return QStringLiteral("MissingAssetsStoryWarning");
    default:
        return QStringLiteral("MissingAssetsTrackWarning");
    }
}

} // namespace

int VEZIMissingAssetsAlert::runAlertForProject(VEZIProject& project, DVDOID item)
{
    const Tarnelobject* object = project.getObjectByID(item);
    const int32_t classID = object ? object->getClassID() : 0;
    const int answer = VEZIShellPanels::shared().runAlert(
        VEZIAlert{missingFilesText(QStringLiteral("MissingAssetsAlert")), missingFilesText(warningKey(classID)),
                  {missingFilesText(QStringLiteral("ContinueKey")), missingFilesText(QStringLiteral("RelinkKey")), missingFilesText(thirdButtonKey(classID))}});
    if (answer == 1) {
        relinkMissingAssetsForProject(project, item);
        return Relink;
    }
    if (answer == 2) {
        DVDDiskInterface(project).deleteConnectionsToMissingAssetsForItem(item);
        return RemoveConnections;
    }
    return Continue;
}

void VEZIMissingAssetsAlert::relinkMissingAssetsForProject(VEZIProject& project, DVDOID item)
{
    const Tarnelobject* object = project.getObjectByID(item);
    if (!object)
        return;
    DVDFileReferenceSet missing;
    object->getUsedMissingAssets(&missing);
    QList<DVDOID> assets;
    for (const auto& reference : missing)
        if (!assets.contains(reference->oid()))
            assets << reference->oid();
    if (!assets.isEmpty())
        DVDDialogManagerInterface::sendOpenMissingAssetDialog(project.getOIDBase(), assets);
    MethodsFromInterfaceLayer(project).recheckValidity(item);
}
