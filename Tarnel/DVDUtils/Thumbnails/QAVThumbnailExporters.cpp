#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Graphics/ImageRep.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {

QAVOffscreenThumbnailRenderer* gRenderer = nullptr;

constexpr float k4x3 = 4.0f / 3.0f;
constexpr float k16x9 = 16.0f / 9.0f;

bool sameSize(QSizeF a, QSizeF b)
{
    return float(a.width()) == float(b.width()) && float(a.height()) == float(b.height());
}

} // namespace

QAVOffscreenThumbnailRenderer* QAVOffscreenThumbnailRenderer::shared() { return gRenderer; }
void QAVOffscreenThumbnailRenderer::setShared(QAVOffscreenThumbnailRenderer* renderer) { gRenderer = renderer; }

// ---- QAVThumbnailExportHelper ----

QSizeF QAVThumbnailExportHelper::getImageSize(QSizeF requested) const
{
    const float w = float(requested.width());
    const float h = float(requested.height());
    const float asked = (1.0f / h) * w;
    float r = asked;
    DVDOID visual = 0;
    if (mProject && isValidOID(mContainerID))
        visual = DVDVisualContentInterface(*mProject).visualObjectIDFor(mContainerID);
    if (mProject && isValidOID(visual)) {
        const int32_t aspect = DVDVisualContentInterface(*mProject).getAspectRatio(visual);
        r = aspect == 0 ? k4x3 : (aspect >= 1 && aspect <= 3 ? k16x9 : 1.0f);
    } else if (mProject) {
        DVDVisualContentInterface ui(*mProject);
        _VideoAttributes attributes;
        // A model asset answers its attributes itself; other content through its picture role.
        const bool isAsset = dynamic_cast<const DVDAsset*>(ui.getDataObject(mObjectID)) != nullptr;
        const bool haveAttributes = isAsset ? DVDAssetInterface(*mProject).getAssetVideoAttributes(mObjectID, &attributes)
                                            : ui.getAssetVideoAttributes(mObjectID, &attributes);
        if (ui.getClassID(mObjectID) == eDVDVideoAsset_CLASSID && haveAttributes) {
            if (attributes.aspectRatio == 2)
                r = k4x3;
            else if (attributes.aspectRatio == 3)
                r = k16x9;
        }
    }
    if (r == asked)
        return QSizeF(w, h);
    if (r > asked)
        return QSizeF(w, w / r);
    return QSizeF(r * h, h);
}

QAVThumbnailImagePtr QAVThumbnailExportHelper::fixupImage(const QAVThumbnailImagePtr& image, QSizeF targetSize,
                                                          QSizeF imageSize)
{
    if (!image)
        return nullptr;
    const QRectF place((targetSize.width() - imageSize.width()) / 2, (targetSize.height() - imageSize.height()) / 2,
                       imageSize.width(), imageSize.height());
    return QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*image, targetSize, place, QColor(Qt::black));
}

QAVThumbnailImagePtr QAVThumbnailExportHelper::finish(const QAVThumbnailImagePtr& image, QSizeF requested,
                                                      QSizeF imageSize)
{
    if (!image)
        return nullptr;
    if (sameSize(requested, imageSize))
        return image;
    return fixupImage(image, requested, imageSize);
}

// ---- PictureAssetThumbnailBuilder ----

QAVThumbnailImagePtr PictureAssetThumbnailBuilder::buildImage(DVDOID assetID, DVDProject* project, QSizeF size,
                                                              const QColor& background) const
{
    if (!project)
        return nullptr;
    std::optional<uint64_t> layers;
    if (mBitset) {
        uint64_t bits = 0;
        for (uint32_t bit = 0; bit < 64; ++bit)
            if (mBitset->get(bit))
                bits |= uint64_t(1) << bit;
        layers = bits;
    }
    const DVDResolutionSpecPtr spec = DVDVisualContentInterface(*project).getResolutionSpec(mObjectID);
    return DVDAssetInterface(*project).getPictureAssetScaleImage(assetID, layers, size, background, true, false,
                                                                 spec.get());
}

// ---- Menu exporter ----

std::unique_ptr<QAVMenuThumbnailExporter> QAVMenuThumbnailExporter::createExporterForAsset(DVDOID asset, DVDOID menu,
                                                                                          DVDProject* project)
{
    return std::make_unique<QAVMenuThumbnailExporter>(asset, menu, project);
}

QAVThumbnailImagePtr QAVMenuThumbnailExporter::getThumbnailWith(QSizeF size, uint64_t time,
                                                                std::shared_ptr<DVDBitset> bitset,
                                                                const QColor& background) const
{
    TSAssert(mProject);
    if (!mProject)
        return nullptr;
    DVDAssetInterface assets(*mProject);
    if (assets.getClassID(mMenuOid) != eDVDMenu_CLASSID)
        return nullptr;
    const QAVThumbnailExportHelper helper(mAssetOid, mMenuOid, mProject);
    const QSizeF imageSize = helper.getImageSize(size);
    QAVThumbnailImagePtr image;
    if (assets.getAssetType(mAssetOid) == 3)
        image = PictureAssetThumbnailBuilder(mMenuOid, std::move(bitset)).buildImage(mAssetOid, mProject, imageSize,
                                                                                   background);
    else
        image = assets.getAssetThumbnailOnBackground(mAssetOid, time, imageSize, true, background);
    return QAVThumbnailExportHelper::finish(image, size, imageSize);
}

// ---- Transition exporter ----

std::unique_ptr<QAVTransitionThumbnailExporter>
QAVTransitionThumbnailExporter::createExporterForTransition(DVDOID transition, DVDProject* project)
{
    return std::make_unique<QAVTransitionThumbnailExporter>(transition, project);
}

QAVThumbnailImagePtr QAVTransitionThumbnailExporter::thumbnail(QSizeF size, bool start) const
{
    TSAssert(mProject);
    if (!mProject)
        return nullptr;
    DVDVisualContentInterface ui(*mProject);
    const DVDOID visual = ui.visualObjectIDFor(mTransitionOid);
    if (!isValidOID(visual))
        return nullptr;
    const auto* transition = dynamic_cast<const DVDTransition*>(ui.getDataObject(mTransitionOid));
    if (!transition)
        return nullptr;
    const QAVThumbnailExportHelper helper(mTransitionOid, visual, mProject);
    const QSizeF imageSize = helper.getImageSize(size);
    const QAVThumbnailImagePtr image = start ? transition->getStartImage(imageSize, true, false, false)
                                             : transition->getEndImage(imageSize, true, false, false);
    return QAVThumbnailExportHelper::finish(image, size, imageSize);
}

// ---- Asset exporter ----

std::unique_ptr<QAVAssetThumbnailExporter> QAVAssetThumbnailExporter::createExporterForAsset(DVDOID asset,
                                                                                            DVDProject* project)
{
    return std::make_unique<QAVAssetThumbnailExporter>(asset, project);
}

QAVThumbnailImagePtr QAVAssetThumbnailExporter::getThumbnailWith(QSizeF size, uint64_t time, const QColor& background,
                                                                 bool useCache) const
{
    TSAssert(mProject);
    if (!mProject)
        return nullptr;
    const QAVThumbnailExportHelper helper(mAssetOid, 0, mProject);
    const QSizeF imageSize = helper.getImageSize(size);
    DVDAssetInterface assets(*mProject);
    QAVThumbnailImagePtr image;
    if (assets.getClassID(mAssetOid) == eDVDPictureAsset_CLASSID)
        image = PictureAssetThumbnailBuilder(mAssetOid, nullptr).buildImage(mAssetOid, mProject, imageSize, background);
    else
        image = assets.getAssetThumbnail(mAssetOid, time, imageSize, useCache);
    return QAVThumbnailExportHelper::finish(image, size, imageSize);
}

// ---- Stream exporter ----

std::unique_ptr<QAVStreamThumbnailExporter> QAVStreamThumbnailExporter::createExporterForStream(DVDOID stream,
                                                                                               DVDOID track,
                                                                                               DVDProject* project)
{
    return std::make_unique<QAVStreamThumbnailExporter>(stream, track, project);
}

QAVThumbnailImagePtr QAVStreamThumbnailExporter::getThumbnailWith(QSizeF size, uint64_t time, const QColor&,
                                                                  bool adjustSize) const
{
    TSAssert(mProject);
    if (!mProject)
        return nullptr;
    const QAVThumbnailExportHelper helper(mAssetOid, mContainerOid, mProject);
    const QSizeF imageSize = adjustSize ? helper.getImageSize(size) : size;
    QAVOffscreenThumbnailRenderer* renderer = QAVOffscreenThumbnailRenderer::shared();
    QAVThumbnailImagePtr image = renderer ? renderer->getStreamThumbnail(*mProject, mAssetOid, time, imageSize)
                                          : nullptr;
    // Without an offscreen picture the stream answers its clip's frame.
    if (!image)
        image = DVDStreamInterface(*mProject).getStreamThumbnail(mAssetOid, time, imageSize);
    return QAVThumbnailExportHelper::finish(image, size, imageSize);
}
