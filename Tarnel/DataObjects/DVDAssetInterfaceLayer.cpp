// The reads the message adapter layer makes of an asset of any kind: sizes, picture attributes and
// layers, button-shape images, thumbnails with the error image for invalid assets.
#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/QAVErrorImage.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/DVDModelAssert.h"
#include "DVDUtils/DecoderUtils/MSDPipelineAdapter.h"

#include <mutex>

namespace {
const QString kMaintainAspectRatio = QStringLiteral("MaintainAspectRatio");

bool isVideoFormat(int32_t format)
{
    return (format >= DVDAsset::eASSETFORMAT_VIDEO_MPEG1 && format <= DVDAsset::eASSETFORMAT_VIDEO_VIMO_H264) ||
           format == DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO;
}

QString highlightPathOfPatch(const DVDAsset& patch)
{
    return patch.getAssetFileName() + QStringLiteral("/Contents/Highlight.tif");
}

// Video formats report through the assertion log when the object is no video asset.
QSizeF videoFrameSize(const DVDAsset& asset, bool original)
{
    const auto* video = dynamic_cast<const DVDVideoAsset*>(&asset);
    DVDModelAssert(video != nullptr, "DVDAsset");
    if (!video)
        return QSizeF();
    if (!original)
        return QSizeF(video->getVideoEncodedFrameWidth(), video->getVideoEncodedFrameHeight());
    _VideoAttributes attributes;
    video->getVideoAttributes(&attributes);
    return QSizeF(attributes.originalFrameWidth, attributes.originalFrameHeight);
}
} // namespace

QSizeF DVDAsset::getEncodedImageSize() const
{
    if (isVideoFormat(getAssetFormat()))
        return videoFrameSize(*this, false);
    if (getAssetFormat() == eASSETFORMAT_PATCHFILE)
        return QSizeF();
    return QSizeF(getPictureWidth(), getPictureHeight());
}

QSizeF DVDAsset::getOriginalImageSize() const
{
    if (isVideoFormat(getAssetFormat()))
        return videoFrameSize(*this, true);
    if (getAssetFormat() == eASSETFORMAT_PATCHFILE)
        return QSizeF();
    return QSizeF(getPictureWidth(), getPictureHeight());
}

_PictureAttributes* DVDAsset::getPictureAttributes(_PictureAttributes* out) const
{
    const auto* picture = dynamic_cast<const DVDPictureAsset*>(this);
    if (!picture || !out)
        return nullptr;
    *out = picture->getPictureAttributes();
    return out;
}

uint32_t DVDAsset::getPictureWidth() const
{
    _PictureAttributes attributes;
    return getPictureAttributes(&attributes) ? uint32_t(std::max(0, attributes.width)) : 0;
}

uint32_t DVDAsset::getPictureHeight() const
{
    _PictureAttributes attributes;
    return getPictureAttributes(&attributes) ? uint32_t(std::max(0, attributes.height)) : 0;
}

uint64_t DVDAsset::getPictureSize() const
{
    _PictureAttributes attributes;
    return getPictureAttributes(&attributes) ? attributes.encodedFileSize : 0;
}

bool DVDAsset::shouldPictureMaintainAspectRatio() const
{
    DVDProject* project = getProject();
    if (!dynamic_cast<const DVDPictureAsset*>(this) || !project)
        return false;
    return MethodsFromInterfaceLayer(*project).getSingleChoiceProperty(getID(), kMaintainAspectRatio) != 0;
}

void DVDAsset::setPictureShouldMaintainAspectRatio(bool maintain)
{
    DVDProject* project = getProject();
    if (!dynamic_cast<const DVDPictureAsset*>(this) || !project)
        return;
    MethodsFromInterfaceLayer(*project).setUInt64Property(getID(), kMaintainAspectRatio, maintain ? 1 : 0);
}

// ---- Thumbnails ----

namespace {

// The frame at the time through the thumbnail decoder: at most the frame's size, a quarter frame
// when half the height or less is asked for.
std::shared_ptr<Platform::Image> videoThumbnail(DVDVideoAsset& video, uint64_t time, QSizeF size, bool displayField)
{
    // The decoder holds the asset while it reads it: only an asset a shared pointer owns can be shown.
    const auto held = std::dynamic_pointer_cast<DVDVideoAsset>(video.weak_from_this().lock());
    if (!held)
        return nullptr;
    _VideoAttributes attributes;
    video.getVideoAttributes(&attributes);
    const QSize wanted(std::min(attributes.frameWidth, int(size.width())), std::min(attributes.frameHeight, int(size.height())));
    if (wanted.width() <= 0 || wanted.height() <= 0)
        return nullptr;
    // One picture at a time, each through a decoder of its own (no folder keeps one yet).
    static std::mutex thumbnailProcessMutex;
    std::lock_guard lock(thumbnailProcessMutex);
    const auto decoder = MSDPipelineAdapter::createThumbnailDecoder();
    std::shared_ptr<Platform::Image> image;
    if (decoder->getDisplayedImage(held, time, wanted, &image, displayField ? 2 : 1, false) != 0)
        return nullptr;
    return image;
}

} // namespace

std::shared_ptr<Platform::Image> DVDAsset::getThumbnailAtTime(uint64_t time, QSizeF size, bool displayField, bool)
{
    if (auto* picture = dynamic_cast<DVDPictureAsset*>(this))
        return picture->getThumbnail(size);
    if (dynamic_cast<DVDPatchAsset*>(this))
        return QAVImageRepExtensions::imageWithQAVImageRepForFile(highlightPathOfPatch(*this), size);
    if (auto* video = dynamic_cast<DVDVideoAsset*>(this))
        return videoThumbnail(*video, time, size, displayField);
    return nullptr;
}



std::shared_ptr<Platform::Image> DVDAsset::getThumbnailWithAt(uint64_t time, bool displayField, QSizeF size,
                                                              bool useCache)
{
    if (!isValid())
        return QAVErrorImage::errorPlatformImageForFile(getFileName(), size);
    return getThumbnailAtTime(time, size, displayField, useCache);
}

std::shared_ptr<Platform::Image> DVDAsset::getThumbnailOnBackgroundWithAt(uint64_t time, QSizeF size, bool useCache,
                                                                          const QColor& background)
{
    std::shared_ptr<Platform::Image> thumbnail = getThumbnailWithAt(time, false, size, useCache);
    if (!thumbnail || !isValid())
        return thumbnail;
    return QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*thumbnail, size, background);
}

// ---- Layers and button shapes ----

std::shared_ptr<Platform::Image> DVDAsset::getButtonShapeHighlightImage()
{
    if (dynamic_cast<DVDPictureAsset*>(this))
        return getImageForLayer(2);
    if (dynamic_cast<DVDPatchAsset*>(this))
        return QAVImageRepExtensions::imageWithQAVImageRepForFile(highlightPathOfPatch(*this));
    return nullptr;
}

QRectF DVDAsset::getButtonShapeHighlightRect()
{
    if (dynamic_cast<DVDPictureAsset*>(this))
        return getBoundsForLayer(2);
    if (const auto* patch = dynamic_cast<const DVDPatchAsset*>(this))
        return QRectF(QPointF(0, 0), patch->getBounds());
    return QRectF();
}

QSizeF DVDAsset::getButtonShapeBounds() const
{
    if (dynamic_cast<const DVDPictureAsset*>(this))
        return QSizeF(getPictureWidth(), getPictureHeight());
    if (const auto* patch = dynamic_cast<const DVDPatchAsset*>(this))
        return patch->getBounds();
    return QSizeF();
}

uint32_t DVDAsset::getLayerCountOfPicture() const
{
    const auto* picture = dynamic_cast<const DVDPictureAsset*>(this);
    return picture ? picture->getNumLayers() : 0;
}

QString DVDAsset::getNameForLayer(uint32_t layer) const
{
    const auto* picture = dynamic_cast<const DVDPictureAsset*>(this);
    return picture ? picture->getLayerName(layer) : QString();
}

QRectF DVDAsset::getBoundsForLayer(uint32_t layer)
{
    auto* picture = dynamic_cast<DVDPictureAsset*>(this);
    return picture ? picture->boundsAtLayer(layer) : QRectF();
}

std::shared_ptr<Platform::Image> DVDAsset::getImageForLayer(uint32_t layer)
{
    auto* picture = dynamic_cast<DVDPictureAsset*>(this);
    return picture ? picture->imageAtLayer(layer) : nullptr;
}

std::shared_ptr<Platform::Image> DVDAsset::getCompositedImageForLayers(uint64_t layers)
{
    auto* picture = dynamic_cast<DVDPictureAsset*>(this);
    return picture ? picture->imageFromCompositedLayers(layers) : nullptr;
}
