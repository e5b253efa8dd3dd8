// What the disc's thumbnails need of the shared thumbnail cache: pictures kept under an object id,
// a time offset (DVD time), a checksum of every input of the picture and a size. The cache that
// the rendering core provides installs itself here; without one, the disc draws nothing and
// answers no thumbnail.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QImage>
#include <QSizeF>
#include <cstdint>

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
