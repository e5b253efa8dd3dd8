// The disc's pictures of its objects: the object that stands for an item visually (a menu or its
// background, the asset a title plays at a marker, a clip or a story entry) and its thumbnail,
// drawn at a size over a background colour and kept in the shared thumbnail cache under a checksum
// of every input of the picture.
#include "DataObjects/DVDDiskThumbnails.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskPictureInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include <QColor>

namespace {
const VEZIColor kBlack{0, 0, 0, 1};
// The stream clip search that answers the clip covering a time.
constexpr int32_t kClipCovering = 2;

bool found(DVDOID oid)
{
    return oid != 0 && isValidOID(oid);
}

QColor qColorOf(const std::optional<VEZIColor>& color)
{
    if (!color)
        return QColor(Qt::black);
    return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue), float(color->alpha));
}
} // namespace

Tarnelobject* DVDDiskPictures::getObjectPrimitive(const DVDDisk& disk, const Tarnelobject* item, uint64_t* offset,
                                                  std::optional<VEZIColor>* backColor,
                                                  std::shared_ptr<DVDBitset>* layers, uint8_t languageIndex,
                                                  uint8_t level)
{
    DVDProject* project = disk.getProject();
    if (!item || !project || item->getID() == 0)
        return nullptr;
    const MethodsFromInterfaceLayer ui(*project);
    DVDOID id = item->getID();

    // A menu, or anything in one: the menu itself, or for a quick picture its background.
    if (const DVDOID menu = ui.getParentOrClassIDOfType(id, eDVDMenu_CLASSID); found(menu)) {
        if (level == 0)
            return ui.getDataObject(menu);
        const DVDMenuInterface menus(*project);
        if (backColor)
            *backColor = VEZIUserPreferences().getMenuDefaultBackgroundColor();
        if (layers)
            *layers = menus.getSelectedBackgroundLayers(menu);
        const DVDOID background = menus.getMenuVideoAssetID(menu, languageIndex);
        if (!found(background))
            return nullptr;
        if (offset && ui.getClassID(background) == eDVDVideoAsset_CLASSID)
            *offset += menus.getMenuMotionStart(menu);
        return ui.getDataObject(background);
    }

    // Anything in a title: the asset that plays at the item's time in the title's first video stream.
    if (const DVDOID title = ui.getParentOrClassIDOfType(id, eDVDTrack_CLASSID, eDVDSlideShow_CLASSID); found(title)) {
        if (const DVDOID story = ui.getParentOrClassIDOfType(id, eDVDStory_CLASSID); found(story)) {
            const DVDStoryInterface stories(*project);
            DVDOID entry = ui.getParentOrClassIDOfType(id, eDVDStoryEntry_CLASSID);
            if (!found(entry))
                entry = stories.getStoryEntryID(story, 0);
            if (!found(entry))
                return nullptr;
            id = stories.getEntryMarkerRef(entry);
        }
        uint64_t time = 0;
        const DVDClipInterface clips(*project);
        if (const DVDOID marker = ui.getParentOrClassIDOfType(id, eDVDMarker_CLASSID); found(marker))
            time = DVDMarkerInterface(*project).getMarkerPos(marker);
        else if (const DVDOID clip = ui.getParentOrClassIDOfType(id, eDVDVideoClip_CLASSID); found(clip))
            time = clips.getClipStartTime(clip);
        if (backColor)
            *backColor = VEZIUserPreferences().getSlideShowDefaultBackgroundColor();
        const DVDStreamInterface streams(*project);
        const DVDOID stream = DVDTrackInterface(*project).getTrackVideoStreamID(title, 0);
        const int32_t index = found(stream) ? streams.getStreamClipIndexAtTime(stream, time, kClipCovering) : -1;
        if (index < 0)
            return nullptr;
        const DVDOID clip = streams.getStreamClipID(stream, uint32_t(index));
        if (!found(clip))
            return nullptr;
        const uint64_t start = clips.getClipStartTime(clip);
        if (offset)
            *offset += clips.getClipAssetOffset(clip) + (time > start ? time - start : 0);
        id = clips.getClipAssetID(clip);
    }

    const DVDOID asset = ui.getParentOrClassIDOfType(id, eDVDPictureAsset_CLASSID, eDVDVideoAsset_CLASSID);
    if (!found(asset))
        return nullptr;
    if (backColor && ui.getClassID(asset) == eDVDVideoAsset_CLASSID)
        *backColor = kBlack;
    return ui.getDataObject(asset);
}

// The primitive drawn over its background colour, or that colour alone when there is none; none for
// a primitive that cannot be drawn. A full render draws a menu itself, a quick one its background.
// With the local cache the picture is looked up in and stored into the shared cache under the
// primitive, except that a menu drawn in full is never looked up. The asynchronous flag is not used.
QImage DVDDisk::getObjectThumbnailWithOffset(const Tarnelobject* object, uint32_t languageIndex, QSizeF size,
                                             bool squarePixels, bool aspectRatio, uint64_t offset, bool,
                                             bool doFullRender, bool useLocalCache) const
{
    DVDProject* project = getProject();
    if (!project || !(size.width() > 0 && size.height() > 0))
        return {};
    const DVDOID item = object ? object->getID() : 0;
    const DVDDiskPictureInterface disc(*project);
    const DVDVisualContentInterface visuals(*project);
    const DVDOID visual = found(item) ? visuals.visualObjectIDFor(item) : 0;
    DVDResolutionSpecPtr spec = found(visual) ? visuals.getResolutionSpec(visual) : nullptr;
    if (!spec)
        spec = visuals.getDefaultResolutionSpec();

    // A full render draws a menu itself, a quick one its background.
    uint64_t at = offset;
    std::optional<VEZIColor> color = kBlack;
    std::shared_ptr<DVDBitset> layers;
    const DVDOID primitive = disc.getDiskObjectPrimitive(item, &at, &color, &layers, uint8_t(languageIndex),
                                                         doFullRender ? 0 : 1);
    const QColor background = qColorOf(color);
    const DVDAssetInterface assets(*project);
    if (!found(primitive)) {
        const auto plain = assets.getPictureAssetScaleImage(0, size, background, squarePixels, aspectRatio, spec.get());
        return plain ? DVDThumbnailImages::toQImage(*plain) : QImage();
    }

    const int32_t classID = disc.getClassID(primitive);
    DVDDiskThumbnailCacheP* cache = useLocalCache ? DVDDiskThumbnailCacheP::defaultCache() : nullptr;
    uint64_t checksum = 0;
    if (cache && !(classID == eDVDMenu_CLASSID && doFullRender)) {
        checksum = disc.getDiskObjectImageChecksum(primitive, languageIndex, size, squarePixels, aspectRatio, offset,
                                                   color, layers.get());
        if (QImage hit = cache->findThumbnail(at, primitive, checksum, size); !hit.isNull())
            return hit;
    }

    DVDAssetInterface::ImagePtr image;
    if (classID == eDVDMenu_CLASSID) {
        image = DVDMenuInterface(*project).getMenuThumbnail(primitive, uint8_t(languageIndex), offset, size, true, false,
                                                            doFullRender);
    } else if (classID == eDVDPictureAsset_CLASSID) {
        std::optional<uint64_t> layerBits;
        if (layers)
            layerBits = layers->get32BitValue();
        image = assets.getPictureAssetScaleImage(primitive, layerBits, size, background, squarePixels, aspectRatio,
                                                 spec.get(), false);
    } else if (classID == eDVDVideoAsset_CLASSID) {
        if (const auto frame = assets.getAssetThumbnail(primitive, at, true, size, true))
            image = QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*frame, size, background);
    }
    if (!image)
        return {};
    const QImage drawn = DVDThumbnailImages::toQImage(*image);
    if (!cache || drawn.isNull())
        return drawn;
    const QImage kept = cache->addThumbnail(drawn, at, primitive, checksum, size);
    return kept.isNull() ? drawn : kept;
}

QImage DVDDiskPictures::getObjectThumbnail(const DVDDisk& disk, const Tarnelobject* object, uint32_t languageIndex,
                                           QSizeF size, bool squarePixels, bool aspectRatio, bool doFullRender)
{
    if (!disk.getProject())
        return {};
    return DVDDiskPictureInterface(*disk.getProject())
        .getDiskObjectThumbnailWithOffset(object ? object->getID() : 0, uint8_t(languageIndex), size, squarePixels,
                                          aspectRatio, 0, false, doFullRender, false);
}
