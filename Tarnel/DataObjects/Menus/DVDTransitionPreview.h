// What transition previews ask of the rest of the system: the disc's object thumbnails and
// render primitives, the thumbnail caches, the transition renderer and the picture scaler.
//
// The thumbnail cache and the transition renderer belong to the rendering layer, which installs its
// services (QAVTransitionPreviewServices) with setShared at application start. Without them (tools
// and tests of the data model alone) the stand-in (DVDTransitionPreviewStandIn) answers no picture
// where they would be asked (the documented failure result: a preview without a picture), answers
// the disc's object primitives as the installed services do (so a transition's checksum covers what
// it joins wherever it is computed), runs a
// cache's creation callback directly, scales asset pictures through the asset adapter and reads the
// two fallback pictures from the framework's resources itself.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDObjectID.h"

#include <QColor>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class DVDAsset;
class DVDProject;
class Tarnelobject;
namespace Platform {
class Image;
}

class DVDTransitionPreviewServices {
public:
    using ImagePtr = std::shared_ptr<Platform::Image>;
    virtual ~DVDTransitionPreviewServices() = default;

    // The disc's picture of an object (a menu at its loop point, a target at 0): synchronous,
    // without the local cache.
    virtual ImagePtr diskObjectThumbnailWithOffset(DVDProject& project, DVDOID object, uint8_t language, QSizeF size,
                                                   bool squarePixels, bool aspectRatio, uint64_t offset,
                                                   bool doFullRender) = 0;
    // The disc's picture of a clip.
    virtual ImagePtr diskObjectThumbnail(DVDProject& project, DVDOID object, uint8_t language, QSizeF size,
                                         bool squarePixels, bool aspectRatio, bool doFullRender) = 0;
    // The object the renderer draws for a disc object (no background colour, no layers).
    virtual Tarnelobject* diskObjectPrimitive(DVDProject& project, DVDOID object, uint64_t* offset, uint8_t language,
                                              int32_t level) = 0;
    // The thumbnail cache's picture of one of the framework's fallback pictures
    // ("DefaultStartTransition", "DefaultEndTransition").
    virtual ImagePtr fallbackPicture(const QString& resourceName, QSizeF size) = 0;
    // The content checksum of a transition as the renderer sees it.
    virtual uint64_t transitionChecksum(DVDProject& project, DVDOID transition, uint8_t language) = 0;
    // The high-resolution cache, keyed by id, time, checksum and size; create runs when it has none.
    virtual ImagePtr cachedThumbnail(DVDOID object, uint64_t time, uint64_t checksum, QSizeF size,
                                     const std::function<ImagePtr()>& create) = 0;
    // The shared thumbnail renderer's still of a transition at a time.
    virtual ImagePtr renderTransitionStill(DVDProject& project, DVDOID transition, uint64_t checksum,
                                           uint8_t language, uint64_t time) = 0;
    // A video asset's frame (display field given) at an offset.
    virtual ImagePtr videoAssetThumbnail(DVDAsset& asset, uint64_t offset, int32_t displayField, QSizeF size,
                                         bool useCache) = 0;
    // A picture asset scaled into size over a background colour (asset 0: the colour alone).
    virtual ImagePtr pictureAssetScaleImage(DVDProject& project, DVDOID asset, QSizeF size, const QColor& background,
                                            bool squarePixels, bool aspectRatio, const DVDResolutionSpec* spec) = 0;

    // The installed services (the stand-in until others are installed); null restores the stand-in.
    static DVDTransitionPreviewServices& shared();
    static void setShared(DVDTransitionPreviewServices* services);
};

class DVDTransitionPreviewStandIn : public DVDTransitionPreviewServices {
public:
    // The disc's own thumbnails of its objects (the data model draws them without the application), so
    // that a transition starts and ends at its pictures whatever host runs the build.
    ImagePtr diskObjectThumbnailWithOffset(DVDProject& project, DVDOID object, uint8_t language, QSizeF size,
                                           bool squarePixels, bool aspectRatio, uint64_t offset,
                                           bool doFullRender) override;
    ImagePtr diskObjectThumbnail(DVDProject& project, DVDOID object, uint8_t language, QSizeF size,
                                 bool squarePixels, bool aspectRatio, bool doFullRender) override;
    // The disc's own answer (the data model knows it without a renderer).
    Tarnelobject* diskObjectPrimitive(DVDProject& project, DVDOID object, uint64_t* offset, uint8_t language,
                                      int32_t level) override;
    // The resource "<name>.tiff" of the Tarnel bundle at the size; none when it is missing.
    ImagePtr fallbackPicture(const QString& resourceName, QSizeF size) override;
    uint64_t transitionChecksum(DVDProject&, DVDOID, uint8_t) override { return 0; }
    ImagePtr cachedThumbnail(DVDOID, uint64_t, uint64_t, QSizeF, const std::function<ImagePtr()>& create) override
    {
        return create ? create() : nullptr;
    }
    ImagePtr renderTransitionStill(DVDProject&, DVDOID, uint64_t, uint8_t, uint64_t) override { return nullptr; }
    ImagePtr videoAssetThumbnail(DVDAsset&, uint64_t, int32_t, QSizeF, bool) override { return nullptr; }
    ImagePtr pictureAssetScaleImage(DVDProject& project, DVDOID asset, QSizeF size, const QColor& background,
                                    bool squarePixels, bool aspectRatio, const DVDResolutionSpec* spec) override;
};
