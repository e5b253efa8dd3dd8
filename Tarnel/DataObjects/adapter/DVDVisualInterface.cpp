#include "DataObjects/adapter/DVDVisualInterface.h"

#include "DataObjects/adapter/DVDVisualContentInterface.h"

DVDOID DVDVisualInterface::visualObjectIDFor(DVDOID oid) const
{
    if (!isValidOID(oid))
        return 0;
    DVDOID owner = kDVDInvalidChildOID;
    switch (getClassID(oid)) {
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID:
    case eDVDMenu_CLASSID:
        return oid;
    case eDVDButton_CLASSID:
    case eDVDButtonFolder_CLASSID:
    case eDVDTransitionBase_CLASSID:
    case eDVDMenuTransition_CLASSID:
    case eDVDSlideTransition_CLASSID:
        owner = getParentIDOfType(oid, {eDVDMenu_CLASSID, eDVDSlideShow_CLASSID, eDVDTrack_CLASSID});
        break;
    case eDVDAudioStream_CLASSID:
    case eDVDAudioClip_CLASSID:
    case eDVDAudioStreamFolder_CLASSID:
        owner = getParentIDOfType(oid, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID, eDVDMenu_CLASSID});
        break;
    case eDVDVideoStream_CLASSID:
    case eDVDSubtitleStream_CLASSID:
    case eDVDMarker_CLASSID:
    case eDVDVideoClip_CLASSID:
    case eDVDClipFolder_CLASSID:
    case eDVDStreamFolder_CLASSID:
    case eDVDVideoStreamFolder_CLASSID:
    case eDVDSubtitleStreamFolder_CLASSID:
        owner = getParentIDOfType(oid, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID});
        break;
    case eDVDStory_CLASSID:
    case eDVDSubtitleClip_CLASSID:
    case eDVDSubtitleInfo_CLASSID:
        owner = getParentIDOfType(oid, eDVDTrack_CLASSID);
        break;
    default:
        return 0;
    }
    return isValidOID(owner) ? owner : 0;
}

int32_t DVDVisualInterface::getAspectRatio(DVDOID oid) const
{
    return DVDVisualContentInterface(client()).getAspectRatio(oid);
}
