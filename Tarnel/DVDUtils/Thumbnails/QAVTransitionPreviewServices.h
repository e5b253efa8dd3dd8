// The transition previews' services over the rendering layer: the disc's drawn thumbnails and the
// objects that stand for its items come from the disc through the stand-in; the fallback pictures and a
// transition's frames through the shared thumbnail caches, the transition's checksum through the
// checksum adapter, its stills from a thumbnail transition renderer, and video assets' frames
// through the asset. Installed at application start in place of the data model's stand-in.
//
//   QAVTransitionPreviewServices::installShared();
#pragma once

#include "DataObjects/Menus/DVDTransitionPreview.h"

class QAVTransitionPreviewServices : public DVDTransitionPreviewStandIn {
public:
    // The resource "<name>.tiff" of the Tarnel bundle through the default thumbnail cache.
    ImagePtr fallbackPicture(const QString& resourceName, QSizeF size) override;
    uint64_t transitionChecksum(DVDProject& project, DVDOID transition, uint8_t language) override;
    ImagePtr cachedThumbnail(DVDOID object, uint64_t time, uint64_t checksum, QSizeF size,
                             const std::function<ImagePtr()>& create) override;
    // On the main thread (the renderer draws with OpenGL); none without a headless context.
    ImagePtr renderTransitionStill(DVDProject& project, DVDOID transition, uint64_t checksum, uint8_t language,
                                   uint64_t time) override;
    ImagePtr videoAssetThumbnail(DVDAsset& asset, uint64_t offset, int32_t displayField, QSizeF size,
                                 bool useCache) override;

    // One instance for the process, made the shared services.
    static void installShared();
};
