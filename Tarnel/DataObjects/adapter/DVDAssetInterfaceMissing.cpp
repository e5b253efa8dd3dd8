// The assets of a menu or a track whose files are missing, for the dialogs that offer to find them.
#include "DataObjects/adapter/DVDAssetInterface.h"

#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Tracks/DVDTrack.h"

namespace {
const char* const kDVDAssetInterfaceMissingSource = "DataObjects/adapter/DVDAssetInterface";
}

std::optional<DVDFileReferenceSet> DVDAssetInterface::getMissingAssetsUsedBy(DVDOID oid) const
{
    const Tarnelobject* object = getDataObject(oid);
    if (!dynamic_cast<const DVDMenu*>(object) && !dynamic_cast<const DVDTrack*>(object)) {
        DVDModelAssertText("NO", kDVDAssetInterfaceMissingSource);
        return std::nullopt;
    }
    DVDFileReferenceSet missing;
    object->getUsedMissingAssets(&missing);
    return missing;
}
