// Thumbnails of single project items at a requested size for the inspectors, the menu editor and the
// simulator: an asset, a stream of a track, an asset shown in a menu, and the first and last picture of
// a transition. Each asks the data model for a picture in the item's display aspect ratio (through the
// adapter layer, whose thumbnails go through the thumbnail cache) and letterboxes or pillarboxes it on
// black into exactly the requested size.
//
//   auto exporter = QAVAssetThumbnailExporter::createExporterForAsset(assetID, project);
//   ImagePtr image = exporter->getThumbnailWith(QSizeF(160, 120), 0, Qt::black, true);
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <memory>

class DVDBitset;
class DVDProject;
namespace Platform {
class Image;
}

using QAVThumbnailImagePtr = std::shared_ptr<Platform::Image>;

// Pictures that only an offscreen renderer can make: a stream of a track at a time. The application
// installs one over the track preview (QAVCompositorThumbnailRenderer); without one, or when it has
// no picture, a stream answers its clip's frame through the stream adapter.
class QAVOffscreenThumbnailRenderer {
public:
    virtual ~QAVOffscreenThumbnailRenderer() = default;
    virtual QAVThumbnailImagePtr getStreamThumbnail(DVDProject& project, DVDOID stream, uint64_t time, QSizeF size) = 0;

    // The installed renderer or none; the caller keeps it alive while installed.
    static QAVOffscreenThumbnailRenderer* shared();
    static void setShared(QAVOffscreenThumbnailRenderer* renderer);
};

// Aspect-ratio fitting and boxing for one item (and the track, slideshow or menu that shows it).
class QAVThumbnailExportHelper {
public:
    QAVThumbnailExportHelper(DVDOID objectID, DVDOID containerID, DVDProject* project)
        : mObjectID(objectID), mContainerID(containerID), mProject(project)
    {
    }

    // The size to ask the data model for: the requested size narrowed to the display aspect ratio.
    QSizeF getImageSize(QSizeF requested) const;
    // The image centred on a black canvas of the target size.
    static QAVThumbnailImagePtr fixupImage(const QAVThumbnailImagePtr& image, QSizeF targetSize, QSizeF imageSize);
    // Unchanged when imageSize is the requested size, boxed otherwise; none stays none.
    static QAVThumbnailImagePtr finish(const QAVThumbnailImagePtr& image, QSizeF requested, QSizeF imageSize);

private:
    DVDOID mObjectID;
    DVDOID mContainerID;
    DVDProject* mProject;
};

// The scaled picture of a picture asset, its layers chosen by a bit set (none: the picture's thumbnail),
// at the resolution of the given object.
class PictureAssetThumbnailBuilder {
public:
    PictureAssetThumbnailBuilder(DVDOID objectID, std::shared_ptr<DVDBitset> bitset)
        : mObjectID(objectID), mBitset(std::move(bitset))
    {
    }
    QAVThumbnailImagePtr buildImage(DVDOID assetID, DVDProject* project, QSizeF size, const QColor& background) const;

private:
    DVDOID mObjectID;
    std::shared_ptr<DVDBitset> mBitset;
};

class QAVMenuThumbnailExporter {
public:
    static std::unique_ptr<QAVMenuThumbnailExporter> createExporterForAsset(DVDOID asset, DVDOID menu, DVDProject* project);
    QAVMenuThumbnailExporter(DVDOID asset, DVDOID menu, DVDProject* project)
        : mAssetOid(asset), mMenuOid(menu), mProject(project)
    {
    }
    QAVThumbnailImagePtr getThumbnailWith(QSizeF size, uint64_t time, std::shared_ptr<DVDBitset> bitset,
                                          const QColor& background) const;

private:
    DVDOID mAssetOid;
    DVDOID mMenuOid;
    DVDProject* mProject;
};

class QAVTransitionThumbnailExporter {
public:
    static std::unique_ptr<QAVTransitionThumbnailExporter> createExporterForTransition(DVDOID transition,
                                                                                       DVDProject* project);
    QAVTransitionThumbnailExporter(DVDOID transition, DVDProject* project)
        : mTransitionOid(transition), mProject(project)
    {
    }
    QAVThumbnailImagePtr getStartThumbnailWith(QSizeF size) const { return thumbnail(size, true); }
    QAVThumbnailImagePtr getEndThumbnailWith(QSizeF size) const { return thumbnail(size, false); }

private:
    QAVThumbnailImagePtr thumbnail(QSizeF size, bool start) const;
    DVDOID mTransitionOid;
    DVDProject* mProject;
};

class QAVAssetThumbnailExporter {
public:
    static std::unique_ptr<QAVAssetThumbnailExporter> createExporterForAsset(DVDOID asset, DVDProject* project);
    QAVAssetThumbnailExporter(DVDOID asset, DVDProject* project) : mAssetOid(asset), mProject(project) {}
    QAVThumbnailImagePtr getThumbnailWith(QSizeF size, uint64_t time, const QColor& background, bool useCache) const;

private:
    DVDOID mAssetOid;
    DVDProject* mProject;
};

class QAVStreamThumbnailExporter {
public:
    static std::unique_ptr<QAVStreamThumbnailExporter> createExporterForStream(DVDOID stream, DVDOID track,
                                                                               DVDProject* project);
    QAVStreamThumbnailExporter(DVDOID stream, DVDOID track, DVDProject* project)
        : mAssetOid(stream), mContainerOid(track), mProject(project)
    {
    }
    QAVThumbnailImagePtr getThumbnailWith(QSizeF size, uint64_t time, const QColor& background, bool adjustSize) const;

private:
    DVDOID mAssetOid;
    DVDOID mContainerOid;
    DVDProject* mProject;
};
