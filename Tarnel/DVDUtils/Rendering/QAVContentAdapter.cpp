#include "DVDUtils/Rendering/QAVContentAdapter.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

namespace {
const char* const kQAVContentAdapterSource = "QAVContentAdapter";

// A usable id whose object has gone (deleted content still shown somewhere) is worth a line in the
// log; the answers then fall back as for no content.
void reportMissingContent(const DVDVisualContentInterface& ui, DVDOID oid)
{
    if (isValidOID(oid) && !ui.getObjectPtr(oid))
        DVDModelAssertText("content object not found", kQAVContentAdapterSource);
}
} // namespace

uint64_t QAVContentAdapter::visualObject() const
{
    return mContentProject ? DVDVisualContentInterface(*mContentProject).visualObjectIDFor(mOID) : 0;
}

DVDResolutionSpecPtr QAVContentAdapter::getResolutionSpec() const
{
    if (!mContentProject)
        return nullptr;
    DVDVisualContentInterface ui(*mContentProject);
    reportMissingContent(ui, mOID);
    const DVDOID visual = ui.visualObjectIDFor(mOID);
    if (isValidOID(visual))
        return ui.getResolutionSpec(visual);
    if (ui.getClassID(mOID) == eDVDVideoAsset_CLASSID)
        if (DVDResolutionSpecPtr own = ui.getResolutionSpec(mOID))
            return own;
    return ui.getDefaultResolutionSpec();
}

int32_t QAVContentAdapter::getPictureAspectRatio() const
{
    if (!mContentProject)
        return kPictureAspectSquare;
    DVDVisualContentInterface ui(*mContentProject);
    reportMissingContent(ui, mOID);
    const DVDOID visual = ui.visualObjectIDFor(mOID);
    if (isValidOID(visual)) {
        switch (ui.getAspectRatio(visual)) {
        case DVDVisualContentInterface::kAspect4x3: return kPictureAspect4x3;
        case DVDVisualContentInterface::kAspect16x9LetterBox:
        case DVDVisualContentInterface::kAspect16x9PanScan:
        case DVDVisualContentInterface::kAspect16x9Either: return kPictureAspect16x9;
        default: return kPictureAspectSquare;
        }
    }
    if (ui.getClassID(mOID) == eDVDVideoAsset_CLASSID) {
        const _VideoAttributes* attributes = ui.getAssetVideoAttributes(mOID, nullptr);
        if (!attributes)
            return kPictureAspectSquare;
        switch (attributes->aspectRatio) {
        case kPictureAspectSquare:
        case kPictureAspect4x3:
        case kPictureAspect16x9: return attributes->aspectRatio;
        default: return kPictureAspectOther;
        }
    }
    return kPictureAspectSquare;
}

double QAVContentAdapter::pictureAspectRatioFloat(int32_t code)
{
    switch (code) {
    case kPictureAspect4x3: return 4.0 / 3.0;
    case kPictureAspect16x9: return 16.0 / 9.0;
    default: return 1.0;
    }
}

double QAVContentAdapter::getPictureAspectRatioFloat() const
{
    return pictureAspectRatioFloat(getPictureAspectRatio());
}

bool QAVContentAdapter::displayModeIs(int32_t aspectCode) const
{
    const DVDOID visual = visualObject();
    return isValidOID(visual) && DVDVisualContentInterface(*mContentProject).getAspectRatio(visual) == aspectCode;
}

bool QAVContentAdapter::displayIsEither() const
{
    return displayModeIs(DVDVisualContentInterface::kAspect16x9Either);
}

bool QAVContentAdapter::displayIsPanScan() const
{
    return displayModeIs(DVDVisualContentInterface::kAspect16x9PanScan);
}

bool QAVContentAdapter::displayIsLetterBox() const
{
    return displayModeIs(DVDVisualContentInterface::kAspect16x9LetterBox);
}

QAVRect QAVDisplayGeometry::getOverlayRect() const
{
    QAVRect rect{{0, 0}, {1, 1}};
    if (!mContentProject)
        return rect;
    DVDVisualContentInterface ui(*mContentProject);
    reportMissingContent(ui, mOID);
    const DVDOID visual = ui.visualObjectIDFor(mOID);
    const int32_t classID = ui.getClassID(mOID);
    DVDResolutionSpecPtr spec;
    if (isValidOID(visual))
        spec = ui.getResolutionSpec(visual);
    else if (classID == eDVDVideoAsset_CLASSID)
        spec = ui.getResolutionSpec(mOID);
    if (!spec)
        spec = ui.getDefaultResolutionSpec();
    if (!spec)
        return rect; // no disc: nothing to size the picture by

    if (classID == eDVDPictureAsset_CLASSID) {
        rect.size = ui.getAssetOriginalImageSize(mOID);
    } else if (classID == eDVDVideoAsset_CLASSID) {
        const VEZISize own = ui.getAssetOriginalImageSize(mOID);
        // A stream whose frame is not known yet takes the disc's frame rather than no size at all.
        const bool smaller = own.width > 0 && own.height > 0 && own.width < float(spec->width()) &&
                             own.height < float(spec->height());
        rect.size = smaller ? own : VEZISize{float(spec->width()), float(spec->height())};
    } else {
        const DVDStandard* standard = ui.getDVDStandard();
        DVDResolutionSpecPtr full = standard ? standard->resolutionSpecWithD1LowerBounds(spec) : nullptr;
        if (!full)
            full = spec;
        rect.size = {float(full->width()), float(full->height())};
    }
    return rect;
}
