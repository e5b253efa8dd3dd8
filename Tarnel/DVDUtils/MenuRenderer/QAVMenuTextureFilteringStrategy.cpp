#include "QAVMenuTextureFilteringStrategy.h"

#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "VEZIMenuRendererLayer.h"

bool QAVMenuTextureFilteringStrategy::useSmoothing(uint64_t assetOID, uint64_t menuOID, DVDProject* project,
                                                   const QAVViewingTransform* transform) const
{
    if (!project || !mLayer || !transform || !isValidOID(assetOID) || !isValidOID(menuOID))
        return true;
    const DVDVisualContentInterface content(*project);
    const DVDOID visualOid = content.visualObjectIDFor(menuOID);
    const DVDOID menuOid = menuOID;
    TSAssert(visualOid == menuOid);
    VEZISize menuSize{1.0f, 1.0f};
    if (isValidOID(visualOid)) {
        const DVDResolutionSpecPtr resolution = content.getResolutionSpec(visualOid);
        menuSize = resolution ? VEZISize{float(resolution->width()), float(resolution->height())} : VEZISize{0, 0};
    }
    if (transform->viewport().size != menuSize)
        return true;
    return !(content.getAssetEncodedImageSize(assetOID) == menuSize && mLayer->fillsArea(menuSize));
}
