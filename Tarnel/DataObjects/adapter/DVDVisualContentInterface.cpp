#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/Tracks/DVDStory.h"

namespace {
const char* const kDVDVisualContentInterfaceSource = "DVDVisualContentInterface";
const QString kResolutionName = QStringLiteral("Resolution");
const QString kDisplayModeName = QStringLiteral("DisplayMode");

bool isVisualClass(int32_t classID)
{
    return classID == eDVDTrack_CLASSID || classID == eDVDSlideShow_CLASSID || classID == eDVDMenu_CLASSID;
}
} // namespace

int32_t DVDVisualContentInterface::aspectRatioFromDisplayMode(uint64_t displayMode)
{
    switch (displayMode) {
    case 1: return kAspect16x9PanScan;
    case 2: return kAspect16x9LetterBox;
    case 3: return kAspect16x9Either;
    default: return kAspect4x3;
    }
}

Tarnelobject* DVDVisualContentInterface::contentOfClass(DVDOID oid, std::initializer_list<int32_t> classIDs,
                                                        const char* accessor) const
{
    if (!isValidOID(oid))
        return nullptr;
    Tarnelobject* object = getDataObject(oid);
    if (!object) {
        reportWrongClass(accessor);
        return nullptr;
    }
    return objectOfClassID(oid, classIDs, accessor);
}

DVDOID DVDVisualContentInterface::visualObjectIDFor(DVDOID oid) const
{
    // Nearest first: a button's menu, a clip's track, never the disc above them.
    for (const Tarnelobject* object = getDataObject(oid); object; object = object->getParent())
        if (isVisualClass(object->getClassID()))
            return object->getID();
    return 0;
}

DVDResolutionSpecPtr DVDVisualContentInterface::getDefaultResolutionSpec() const
{
    const DVDDisk* disk = diskObj();
    return disk ? disk->getDefaultResolutionSpec() : nullptr;
}

DVDResolutionSpecPtr DVDVisualContentInterface::getResolutionSpec(DVDOID oid) const
{
    const Tarnelobject* object =
        contentOfClass(oid, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID, eDVDMenu_CLASSID, eDVDVideoAsset_CLASSID,
                             eDVDPictureAsset_CLASSID},
                       "getResolutionSpec");
    if (!object)
        return nullptr;
    DVDResolutionSpecPtr spec;
    if (isVisualClass(object->getClassID())) {
        // The choice's value is the resolution's index in the disc's standard.
        const DVDStandard* standard = getDVDStandard();
        if (standard && getPropertyByPersname(oid, kResolutionName)) {
            const QString name = standard->resolutionAtIndex(int32_t(getSingleChoiceProperty(oid, kResolutionName)));
            if (!name.isNull())
                spec = standard->resolutionSpecWithResolution(name);
        }
    } else if (const auto* asset = dynamic_cast<const DVDVisualAssetP*>(object)) {
        spec = asset->getResolutionSpec();
    } else if (const auto* video = dynamic_cast<const DVDVideoAsset*>(object)) {
        // The project's own video assets: the frame their stream declares (none before parsing).
        if (const _VideoAttributes* a = video->getVideoAttributes(); a && a->frameWidth > 0 && a->frameHeight > 0)
            spec = video->getResolutionSpec();
    }
    DVDModelAssert(spec, kDVDVisualContentInterfaceSource);
    return spec;
}

int32_t DVDVisualContentInterface::getAspectRatio(DVDOID oid) const
{
    if (!contentOfClass(oid, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID, eDVDMenu_CLASSID}, "getAspectRatio"))
        return kAspect4x3;
    // The typed getter reports a missing "DisplayMode" itself.
    return aspectRatioFromDisplayMode(getSingleChoiceProperty(oid, kDisplayModeName));
}

const DVDVisualAssetP* DVDVisualContentInterface::visualAsset(DVDOID oid, const char* accessor) const
{
    const Tarnelobject* object = contentOfClass(oid, {eDVDVideoAsset_CLASSID, eDVDPictureAsset_CLASSID}, accessor);
    const auto* asset = dynamic_cast<const DVDVisualAssetP*>(object);
    // The project's own assets answer through their asset class (projectAsset).
    if (object && !asset && !dynamic_cast<const DVDAsset*>(object))
        reportWrongClass(accessor);
    return asset;
}

const DVDAsset* DVDVisualContentInterface::projectAsset(DVDOID oid) const
{
    if (!isValidOID(oid))
        return nullptr;
    const Tarnelobject* object = getDataObject(oid);
    const int32_t classID = object ? object->getClassID() : 0;
    if (classID != eDVDVideoAsset_CLASSID && classID != eDVDPictureAsset_CLASSID)
        return nullptr;
    return dynamic_cast<const DVDAsset*>(object);
}

const _VideoAttributes* DVDVisualContentInterface::getAssetVideoAttributes(DVDOID oid,
                                                                            _VideoAttributes* destination) const
{
    const DVDVisualAssetP* asset = visualAsset(oid, "getAssetVideoAttributes");
    const _VideoAttributes* attributes = asset ? asset->getVideoAttributes() : nullptr;
    if (!asset)
        if (const auto* video = dynamic_cast<const DVDVideoAsset*>(getDataObject(oid)))
            attributes = video->getVideoAttributes();
    if (attributes && destination)
        *destination = *attributes;
    return attributes;
}

VEZISize DVDVisualContentInterface::getAssetOriginalImageSize(DVDOID oid) const
{
    const DVDVisualAssetP* asset = visualAsset(oid, "getAssetOriginalImageSize");
    if (asset)
        return asset->getOriginalImageSize();
    const DVDAsset* own = projectAsset(oid);
    if (!own)
        return VEZISize{};
    const QSizeF size = own->getOriginalImageSize();
    return size.isValid() ? VEZISize{float(size.width()), float(size.height())} : VEZISize{};
}

VEZISize DVDVisualContentInterface::getAssetEncodedImageSize(DVDOID oid) const
{
    const DVDVisualAssetP* asset = visualAsset(oid, "getAssetEncodedImageSize");
    if (asset)
        return asset->getEncodedImageSize();
    const DVDAsset* own = projectAsset(oid);
    if (!own)
        return VEZISize{};
    const QSizeF size = own->getEncodedImageSize();
    return size.isValid() ? VEZISize{float(size.width()), float(size.height())} : VEZISize{};
}

uint64_t DVDVisualContentInterface::lengthOf(DVDOID oid, std::initializer_list<int32_t> classIDs,
                                             const char* accessor) const
{
    return contentOfClass(oid, classIDs, accessor) ? getPropertyDuration(oid) : 0;
}

uint64_t DVDVisualContentInterface::getAssetDuration(DVDOID oid) const
{
    return lengthOf(oid,
                    {eDVDAsset_CLASSID, eDVDAudioAsset_CLASSID, eDVDPictureAsset_CLASSID, eDVDSubtitleAsset_CLASSID,
                     eDVDVideoAsset_CLASSID, eDVDShape_CLASSID, eDVDPatchAsset_CLASSID},
                    "getAssetDuration");
}

uint64_t DVDVisualContentInterface::getPrimaryStreamLength(DVDOID track) const
{
    return lengthOf(track, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID}, "getPrimaryStreamLength");
}

uint64_t DVDVisualContentInterface::getStoryLength(DVDOID story) const
{
    // A story keeps no "Duration": its length is that of its entries' chapters.
    if (const auto* object = dynamic_cast<const DVDStory*>(contentOfClass(story, {eDVDStory_CLASSID}, "getStoryLength")))
        return object->getLength();
    return lengthOf(story, {eDVDStory_CLASSID}, "getStoryLength");
}

DVDOID DVDVisualContentInterface::getStoryParentTrack(DVDOID story) const
{
    if (!contentOfClass(story, {eDVDStory_CLASSID}, "getStoryParentTrack"))
        return 0;
    const DVDOID track = getParentIDOfType(story, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID});
    return isValidOID(track) ? track : 0;
}

uint64_t DVDVisualContentInterface::getActualEffectiveTransitionDuration(DVDOID transition) const
{
    // A transition answers its own effective duration; anything standing in for one its "Duration".
    return DVDTransitionLength(contentOfClass(
        transition, {eDVDTransitionBase_CLASSID, eDVDMenuTransition_CLASSID, eDVDSlideTransition_CLASSID},
        "getActualEffectiveTransitionDuration"));
}
