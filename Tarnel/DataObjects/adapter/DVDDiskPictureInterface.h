// The disc's pictures of its objects by id: what stands for an object visually (a menu, or an asset
// at a position), the object's thumbnail and the checksum that keys it in the shared thumbnail
// cache. Each finds the one disc of the client's project and answers 0 or none without it.
//
//   DVDDiskPictureInterface pictures(*project);
//   uint64_t offset = 0;
//   const DVDOID shown = pictures.getDiskObjectPrimitive(markerID, &offset, nullptr, nullptr, 0, 0);
#pragma once

#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QImage>
#include <QSizeF>

#include <memory>
#include <optional>

class DVDBitset;
struct VEZIColor;

class DVDDiskPictureInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    // The id of the object that shows the disc object, the offset within it added through the
    // pointer, colour and layers set when given; 0 without a disc or object.
    DVDOID getDiskObjectPrimitive(DVDOID oid, uint64_t* offset, std::optional<VEZIColor>* backColor,
                                  std::shared_ptr<DVDBitset>* layers, uint8_t languageIndex, uint8_t level) const;
    QImage getDiskObjectThumbnailWithOffset(DVDOID oid, uint8_t languageIndex, QSizeF size, bool squarePixels,
                                            bool aspectRatio, uint64_t offset, bool async, bool doFullRender,
                                            bool useLocalCache) const;
    uint64_t getDiskObjectImageChecksum(DVDOID oid, uint32_t languageIndex, QSizeF size, bool squarePixels,
                                        bool aspectRatio, uint64_t offset, const std::optional<VEZIColor>& bgColor,
                                        const DVDBitset* layers) const;
};
