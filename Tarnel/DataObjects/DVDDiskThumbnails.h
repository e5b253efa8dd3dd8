// What the disc's thumbnails need of the shared thumbnail cache: pictures kept under an object id,
// a time offset (DVD time), a checksum of every input of the picture and a size. The cache that
// the rendering core provides installs itself here; without one, the disc draws every picture anew.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QImage>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <optional>

class DVDBitset;
class DVDDisk;
class Tarnelobject;
struct VEZIColor;

class DVDDiskThumbnailCacheP {
public:
    virtual ~DVDDiskThumbnailCacheP() = default;
    // A null image when the cache holds none under that key.
    virtual QImage findThumbnail(uint64_t time, DVDOID objectID, uint64_t checksum, QSizeF size) = 0;
    // Stores the picture; answers what the cache keeps for it.
    virtual QImage addThumbnail(const QImage& image, uint64_t time, DVDOID objectID, uint64_t checksum,
                                QSizeF size) = 0;

    // The shared cache; none until one is installed (not owned).
    static DVDDiskThumbnailCacheP* defaultCache();
    static void setDefaultCache(DVDDiskThumbnailCacheP* cache);
};

// The disc's pictures of its objects (DVDDiskThumbnails.cpp); the disc's getObjectThumbnailWithOffset
// draws through them.
namespace DVDDiskPictures {
// The object that stands for the item visually: for anything in a menu the menu (level 0) or its
// background asset (any other level); for anything in a title the picture or video asset that plays
// at the item's time (a marker's position, a clip's start, a story's entry); an asset itself. None
// when nothing does. The offset is added to (the position inside the asset), the background colour
// and the layers are set; each only when given.
Tarnelobject* getObjectPrimitive(const DVDDisk& disk, const Tarnelobject* item, uint64_t* offset,
                                 std::optional<VEZIColor>* backColor, std::shared_ptr<DVDBitset>* layers,
                                 uint8_t languageIndex, uint8_t level);
// The item's picture at offset 0, drawn without the cache.
QImage getObjectThumbnail(const DVDDisk& disk, const Tarnelobject* item, uint32_t languageIndex, QSizeF size,
                          bool squarePixels, bool aspectRatio, bool doFullRender);
} // namespace DVDDiskPictures
