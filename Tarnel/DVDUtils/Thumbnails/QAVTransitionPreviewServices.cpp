#include "DVDUtils/Thumbnails/QAVTransitionPreviewServices.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "Graphics/ImageRep.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"

using ImagePtr = DVDTransitionPreviewServices::ImagePtr;

namespace {
bool usableSize(QSizeF size) { return size.width() > 0 && size.height() > 0; }
} // namespace

ImagePtr QAVTransitionPreviewServices::fallbackPicture(const QString& resourceName, QSizeF size)
{
    if (!usableSize(size))
        return nullptr;
    const QString path =
        Platform::Bundle::named(QStringLiteral("Tarnel")).pathForResource(resourceName, QStringLiteral("tiff"));
    if (path.isEmpty())
        return nullptr;
    return ThumbnailCache::defaultCache()->getThumbnailForImagePath(path, 0, size);
}

uint64_t QAVTransitionPreviewServices::transitionChecksum(DVDProject& project, DVDOID transition, uint8_t language)
{
    return DVDChecksumInterface(project).generateTransitionCheckSum(transition, language);
}

ImagePtr QAVTransitionPreviewServices::cachedThumbnail(DVDOID object, uint64_t time, uint64_t checksum, QSizeF size,
                                                       const std::function<ImagePtr()>& create)
{
    return ThumbnailCache::defaultHiResPictureCache()->getThumbnailForObjectID(object, time, checksum, size, create);
}

ImagePtr QAVTransitionPreviewServices::renderTransitionStill(DVDProject& project, DVDOID transition,
                                                             uint64_t checksum, uint8_t language, uint64_t time)
{
    ImagePtr still;
    Platform::performOnMainThread(
        [&] {
            VEZITransitionRenderer renderer(VEZITransitionRenderer::kForThumbnailGeneration);
            renderer.setOID(transition, &project, checksum);
            const QImage picture = renderer.exportStillImage(language, time);
            if (!picture.isNull())
                still = DVDThumbnailImages::fromQImage(picture);
        },
        true);
    return still;
}

ImagePtr QAVTransitionPreviewServices::videoAssetThumbnail(DVDAsset& asset, uint64_t offset, int32_t displayField,
                                                           QSizeF size, bool useCache)
{
    if (!usableSize(size))
        return nullptr;
    // A video asset answers at most its frame size (a quarter frame for small requests).
    ImagePtr image = asset.getThumbnailWithAt(offset, displayField != 0, size, useCache);
    if (image && image->size() != size)
        image = QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*image, size);
    return image;
}

void QAVTransitionPreviewServices::installShared()
{
    static QAVTransitionPreviewServices services;
    DVDTransitionPreviewServices::setShared(&services);
}
