#include "DataObjects/adapter/DVDDiskPictureInterface.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDDiskThumbnails.h"
#include "DataObjects/Tools/DVDBitset.h"

DVDOID DVDDiskPictureInterface::getDiskObjectPrimitive(DVDOID oid, uint64_t* offset,
                                                       std::optional<VEZIColor>* backColor,
                                                       std::shared_ptr<DVDBitset>* layers, uint8_t languageIndex,
                                                       uint8_t level) const
{
    const DVDDisk* disk = diskObj();
    const Tarnelobject* object = disk && oid != 0 ? getDataObject(oid) : nullptr;
    if (!object)
        return 0;
    const Tarnelobject* primitive =
        DVDDiskPictures::getObjectPrimitive(*disk, object, offset, backColor, layers, languageIndex, level);
    return primitive ? primitive->getID() : 0;
}

QImage DVDDiskPictureInterface::getDiskObjectThumbnailWithOffset(DVDOID oid, uint8_t languageIndex, QSizeF size,
                                                                 bool squarePixels, bool aspectRatio, uint64_t offset,
                                                                 bool async, bool doFullRender,
                                                                 bool useLocalCache) const
{
    const DVDDisk* disk = diskObj();
    if (!disk)
        return {};
    return disk->getObjectThumbnailWithOffset(oid != 0 ? getDataObject(oid) : nullptr, languageIndex, size,
                                              squarePixels, aspectRatio, offset, async, doFullRender, useLocalCache);
}

uint64_t DVDDiskPictureInterface::getDiskObjectImageChecksum(DVDOID oid, uint32_t languageIndex, QSizeF size,
                                                             bool squarePixels, bool aspectRatio, uint64_t offset,
                                                             const std::optional<VEZIColor>& bgColor,
                                                             const DVDBitset* layers) const
{
    const DVDDisk* disk = diskObj();
    if (!disk)
        return 0;
    return disk->getObjectImageChecksum(oid != 0 ? getDataObject(oid) : nullptr, languageIndex, size, squarePixels,
                                        aspectRatio, offset, bgColor, layers);
}
