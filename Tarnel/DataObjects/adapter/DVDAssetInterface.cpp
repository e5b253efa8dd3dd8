#include "DataObjects/adapter/DVDAssetInterface.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/QAVErrorImage.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "Runtime/NotificationCenter.h"

#include <cmath>

const QString DVDAssetInterface::kAssetAssignChangedNotification =
    QStringLiteral("DVD_NOTIFICATIOM_ASSET_ASSING_CHANGED");

namespace {
using ImagePtr = DVDAssetInterface::ImagePtr;

template <class T, class R, class F>
R ask(T* object, R fallback, F&& read)
{
    return object ? R(read(*object)) : fallback;
}

// The time rounded to the nearest frame boundary.
uint64_t roundToFrame(uint64_t time, const DVDResolutionSpec* resSpec)
{
    const uint64_t frame = resSpec ? resSpec->dvdTimePerFrame() : 0;
    if (frame == 0)
        return time;
    const uint64_t t = time + frame / 2;
    return t - t % frame;
}
} // namespace

// ---- Resolvers ----

DVDAsset* DVDAssetInterface::assetObj(DVDOID oid) const { return objectOfClass<DVDAsset>(oid, "assetObj"); }

DVDVideoAsset* DVDAssetInterface::videoAssetObj(DVDOID oid) const
{
    return objectOfClass<DVDVideoAsset>(oid, "videoAssetObj");
}

DVDAudioAsset* DVDAssetInterface::audioAssetObj(DVDOID oid) const
{
    return objectOfClass<DVDAudioAsset>(oid, "audioAssetObj");
}

// ---- Any asset ----

uint64_t DVDAssetInterface::getAssetSize(DVDOID oid) const
{
    return ask(assetObj(oid), uint64_t(0), [](DVDAsset& a) { return a.getSizeForInterface(); });
}
int32_t DVDAssetInterface::getAssetType(DVDOID oid) const
{
    return ask(assetObj(oid), int32_t(0), [](DVDAsset& a) { return a.getType(); });
}
int32_t DVDAssetInterface::getAssetFormat(DVDOID oid) const
{
    return ask(assetObj(oid), int32_t(0), [](DVDAsset& a) { return a.getFormat(); });
}
uint64_t DVDAssetInterface::getAssetDuration(DVDOID oid) const
{
    return ask(assetObj(oid), uint64_t(0), [](DVDAsset& a) { return a.getDurationForInterface(); });
}
QString DVDAssetInterface::getAssetFileName(DVDOID oid) const
{
    return ask(assetObj(oid), QString(), [](DVDAsset& a) { return a.getFileName(); });
}
int32_t DVDAssetInterface::getAssetParsingLevel(DVDOID oid) const
{
    return ask(assetObj(oid), int32_t(0), [](DVDAsset& a) { return a.getParsingLevelForInterface(); });
}
int32_t DVDAssetInterface::getAssetParsingStatus(DVDOID oid) const
{
    return ask(assetObj(oid), int32_t(0), [](DVDAsset& a) { return a.getParsingStatus(); });
}
uint32_t DVDAssetInterface::getAssetParsingProgress(DVDOID oid) const
{
    return ask(assetObj(oid), uint32_t(0), [](DVDAsset& a) { return a.getParsingProgress(); });
}
ImagePtr DVDAssetInterface::getAssetThumbnail(DVDOID oid, uint64_t at, bool displayField, QSizeF size,
                                              bool useCache) const
{
    return ask(assetObj(oid), ImagePtr(),
               [&](DVDAsset& a) { return a.getThumbnailWithAt(at, displayField, size, useCache); });
}
ImagePtr DVDAssetInterface::getAssetThumbnail(DVDOID oid, uint64_t at, QSizeF size, bool useCache) const
{
    return getAssetThumbnail(oid, at, false, size, useCache);
}
ImagePtr DVDAssetInterface::getAssetThumbnail(DVDOID oid, uint64_t at, QSizeF size) const
{
    return getAssetThumbnail(oid, at, false, size, true);
}
ImagePtr DVDAssetInterface::getAssetThumbnailOnBackground(DVDOID oid, uint64_t at, QSizeF size, bool useCache,
                                                          const QColor& background) const
{
    return ask(assetObj(oid), ImagePtr(),
               [&](DVDAsset& a) { return a.getThumbnailOnBackgroundWithAt(at, size, useCache, background); });
}
QSizeF DVDAssetInterface::getAssetEncodedImageSize(DVDOID oid) const
{
    return ask(assetObj(oid), QSizeF(), [](DVDAsset& a) { return a.getEncodedImageSize(); });
}
QSizeF DVDAssetInterface::getAssetOriginalImageSize(DVDOID oid) const
{
    return ask(assetObj(oid), QSizeF(), [](DVDAsset& a) { return a.getOriginalImageSize(); });
}
_PictureAttributes* DVDAssetInterface::getAssetPictureAttributes(DVDOID oid, _PictureAttributes* out) const
{
    return ask(assetObj(oid), static_cast<_PictureAttributes*>(nullptr),
               [out](DVDAsset& a) { return a.getPictureAttributes(out); });
}
uint32_t DVDAssetInterface::getPictureAssetWidth(DVDOID oid) const
{
    return ask(assetObj(oid), uint32_t(0), [](DVDAsset& a) { return a.getPictureWidth(); });
}
uint32_t DVDAssetInterface::getPictureAssetHeight(DVDOID oid) const
{
    return ask(assetObj(oid), uint32_t(0), [](DVDAsset& a) { return a.getPictureHeight(); });
}
uint64_t DVDAssetInterface::getPictureAssetSize(DVDOID oid) const
{
    return ask(assetObj(oid), uint64_t(0), [](DVDAsset& a) { return a.getPictureSize(); });
}
bool DVDAssetInterface::shouldPictureAssetMaintainAspectRatio(DVDOID oid) const
{
    return ask(assetObj(oid), false, [](DVDAsset& a) { return a.shouldPictureMaintainAspectRatio(); });
}
void DVDAssetInterface::setPictureAssetShouldMaintainAspectRatio(DVDOID oid, bool maintain) const
{
    if (DVDAsset* a = assetObj(oid))
        a->setPictureShouldMaintainAspectRatio(maintain);
}
QSizeF DVDAssetInterface::getButtonShapeBounds(DVDOID oid) const
{
    return ask(assetObj(oid), QSizeF(), [](DVDAsset& a) { return a.getButtonShapeBounds(); });
}
ImagePtr DVDAssetInterface::getButtonShapeHighlightImage(DVDOID oid) const
{
    return ask(assetObj(oid), ImagePtr(), [](DVDAsset& a) { return a.getButtonShapeHighlightImage(); });
}
QRectF DVDAssetInterface::getButtonShapeHighlightRect(DVDOID oid) const
{
    return ask(assetObj(oid), QRectF(), [](DVDAsset& a) { return a.getButtonShapeHighlightRect(); });
}
ImagePtr DVDAssetInterface::getButtonShapeShapeImage(DVDOID oid) const
{
    return ask(assetObj(oid), ImagePtr(), [](DVDAsset& a) { return a.getButtonShapeShapeImage(); });
}
QRectF DVDAssetInterface::getButtonShapeShapeRect(DVDOID oid) const
{
    return ask(assetObj(oid), QRectF(), [](DVDAsset& a) { return a.getButtonShapeShapeRect(); });
}
ImagePtr DVDAssetInterface::getButtonShapeMaskImage(DVDOID oid) const
{
    return ask(assetObj(oid), ImagePtr(), [](DVDAsset& a) { return a.getButtonShapeMaskImage(); });
}
QRectF DVDAssetInterface::getButtonShapeMaskRect(DVDOID oid) const
{
    return ask(assetObj(oid), QRectF(), [](DVDAsset& a) { return a.getButtonShapeMaskRect(); });
}
uint32_t DVDAssetInterface::getLayerCountOfPictureAsset(DVDOID oid) const
{
    return ask(assetObj(oid), uint32_t(0), [](DVDAsset& a) { return a.getLayerCountOfPicture(); });
}
QString DVDAssetInterface::getName(DVDOID oid, uint32_t layer) const
{
    return ask(assetObj(oid), QString(), [layer](DVDAsset& a) { return a.getNameForLayer(layer); });
}
QRectF DVDAssetInterface::getBounds(DVDOID oid, uint32_t layer) const
{
    return ask(assetObj(oid), QRectF(), [layer](DVDAsset& a) { return a.getBoundsForLayer(layer); });
}
ImagePtr DVDAssetInterface::getImage(DVDOID oid, uint32_t layer) const
{
    return ask(assetObj(oid), ImagePtr(), [layer](DVDAsset& a) { return a.getImageForLayer(layer); });
}
ImagePtr DVDAssetInterface::getCompositedImage(DVDOID oid, uint64_t layers) const
{
    return ask(assetObj(oid), ImagePtr(), [layers](DVDAsset& a) { return a.getCompositedImageForLayers(layers); });
}

// ---- Audio assets ----

_AudioAttributes* DVDAssetInterface::getAssetAudioAttributes(DVDOID oid, _AudioAttributes* out) const
{
    DVDAudioAsset* a = audioAssetObj(oid);
    return a && out ? a->getAudioAttributes(out) : nullptr;
}
uint32_t DVDAssetInterface::getAudioAssetSampleRate(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint32_t(0), [](DVDAudioAsset& a) { return a.getAudioSampleRate(); });
}
uint64_t DVDAssetInterface::getAudioAssetSamplePerFrame(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioSamplePerFrame(); });
}
uint64_t DVDAssetInterface::getAudioAssetSamplePerPESPacket(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioSamplePerPESPacket(); });
}
uint64_t DVDAssetInterface::getAudioAssetChannels(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioChannels(); });
}
uint64_t DVDAssetInterface::getAudioAssetBitsPerSample(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioBitsPerSample(); });
}
uint64_t DVDAssetInterface::getAudioAssetBitRate(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioBitRate(); });
}
uint64_t DVDAssetInterface::getAudioAssetBytesPerFrame(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioBytesPerFrame(); });
}
uint64_t DVDAssetInterface::getAudioAssetDurationPerFrame(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioDurationPerFrame(); });
}
int32_t DVDAssetInterface::getAudioAssetTimeCodeFormat(DVDOID oid) const
{
    return ask(audioAssetObj(oid), int32_t(0), [](DVDAudioAsset& a) { return a.getAudioTimeCodeFormat(); });
}
uint64_t DVDAssetInterface::getAudioAssetStartTimeCode(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioStartTimeCode(); });
}
uint64_t DVDAssetInterface::getAudioAssetEncodedFileSize(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioEncodedFileSize(); });
}
bool DVDAssetInterface::getAudioAssetWordSwap(DVDOID oid) const
{
    return ask(audioAssetObj(oid), false, [](DVDAudioAsset& a) { return a.getAudioWordSwap(); });
}
uint64_t DVDAssetInterface::getAudioAssetStartOffset(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioStartOffset(); });
}
uint64_t DVDAssetInterface::getAudioAssetTotalFrames(DVDOID oid) const
{
    return ask(audioAssetObj(oid), uint64_t(0), [](DVDAudioAsset& a) { return a.getAudioTotalFrames(); });
}

// ---- Video assets ----

const _VideoAttributes* DVDAssetInterface::getAssetVideoAttributes(DVDOID oid, _VideoAttributes* out) const
{
    DVDVideoAsset* v = videoAssetObj(oid);
    return v && out ? v->getVideoAttributes(out) : nullptr;
}
int32_t DVDAssetInterface::getAssetFrameNumAtDVDTime(DVDOID oid, uint64_t time) const
{
    return ask(videoAssetObj(oid), int32_t(0), [time](DVDVideoAsset& v) { return v.getFrameNumAtScr(time); });
}
int32_t DVDAssetInterface::getAssetVideoAbsoluteTime(DVDOID oid, uint64_t inTime, uint64_t* outTime) const
{
    return ask(videoAssetObj(oid), int32_t(0),
               [&](DVDVideoAsset& v) { return v.getVideoAbsoluteTimeInTime(inTime, outTime); });
}
int32_t DVDAssetInterface::getAssetVideoTapeTime(DVDOID oid, uint64_t inTime, uint64_t* outTime) const
{
    return ask(videoAssetObj(oid), int32_t(0), [&](DVDVideoAsset& v) { return v.getVideoTapeTimeInTime(inTime, outTime); });
}
bool DVDAssetInterface::isAssetTopFieldFirstAtAU(DVDOID oid, uint64_t auID) const
{
    return ask(videoAssetObj(oid), false, [auID](DVDVideoAsset& v) { return v.isTopFieldFirstAtAU(auID); });
}
bool DVDAssetInterface::isAssetTopFieldFirstAtSCR(DVDOID oid, uint64_t scr) const
{
    return ask(videoAssetObj(oid), false, [scr](DVDVideoAsset& v) { return v.isTopFieldFirstAtSCR(scr); });
}
uint64_t DVDAssetInterface::getVideoAssetBitRate(DVDOID oid) const
{
    return ask(videoAssetObj(oid), uint64_t(0), [](DVDVideoAsset& v) { return v.getVideoBitRate(); });
}
int32_t DVDAssetInterface::getVideoAssetEncodedFrameWidth(DVDOID oid) const
{
    return ask(videoAssetObj(oid), int32_t(0), [](DVDVideoAsset& v) { return v.getVideoEncodedFrameWidth(); });
}
int32_t DVDAssetInterface::getVideoAssetEncodedFrameHeight(DVDOID oid) const
{
    return ask(videoAssetObj(oid), int32_t(0), [](DVDVideoAsset& v) { return v.getVideoEncodedFrameHeight(); });
}
int32_t DVDAssetInterface::getVideoAssetOriginalFrameWidth(DVDOID oid) const
{
    return ask(videoAssetObj(oid), int32_t(0), [](DVDVideoAsset& v) { return int32_t(v.getOriginalImageSize().width()); });
}
int32_t DVDAssetInterface::getVideoAssetOriginalFrameHeight(DVDOID oid) const
{
    return ask(videoAssetObj(oid), int32_t(0), [](DVDVideoAsset& v) { return int32_t(v.getOriginalImageSize().height()); });
}
uint64_t DVDAssetInterface::getVideoAssetGopIDAt(DVDOID oid, uint64_t at, bool returnNextGOPifOutOfBounds) const
{
    return ask(videoAssetObj(oid), uint64_t(0),
               [&](DVDVideoAsset& v) { return v.getVideoGopIDAtScr(at, returnNextGOPifOutOfBounds); });
}
double DVDAssetInterface::getVideoAssetFrameRate(DVDOID oid) const
{
    return ask(videoAssetObj(oid), 0.0, [](DVDVideoAsset& v) { return v.getVideoFrameRate(); });
}
int32_t DVDAssetInterface::getVideoAssetAspectRatio(DVDOID oid) const
{
    return ask(videoAssetObj(oid), int32_t(0), [](DVDVideoAsset& v) { return v.getVideoAspectRatio(); });
}
int32_t DVDAssetInterface::getVideoAssetTimeCodeFormat(DVDOID oid) const
{
    return ask(videoAssetObj(oid), int32_t(0), [](DVDVideoAsset& v) { return v.getTimecodeFormat(); });
}
uint64_t DVDAssetInterface::getVideoAssetStartTimeCode(DVDOID oid) const
{
    return ask(videoAssetObj(oid), uint64_t(0), [](DVDVideoAsset& v) { return v.getVideoStartTimeCode(); });
}
uint64_t DVDAssetInterface::getVideoAssetEncodedFileSize(DVDOID oid) const
{
    return ask(videoAssetObj(oid), uint64_t(0), [](DVDVideoAsset& v) {
        _VideoAttributes attributes;
        v.getVideoAttributes(&attributes);
        return attributes.encodedFileSize;
    });
}
uint64_t DVDAssetInterface::getVideoAssetTotalFrames(DVDOID oid) const
{
    return ask(videoAssetObj(oid), uint64_t(0), [](DVDVideoAsset& v) { return v.getVideoTotalFrames(); });
}
DVDResolutionSpecPtr DVDAssetInterface::getVideoResolutionSpec(DVDOID oid) const
{
    return ask(videoAssetObj(oid), DVDResolutionSpecPtr(), [](DVDVideoAsset& v) { return v.getResolutionSpec(); });
}
bool DVDAssetInterface::getAssetGOPAdjustedSCR(DVDOID oid, uint64_t* time, int snap, bool forceMove) const
{
    DVDVideoAsset* v = videoAssetObj(oid);
    return v && time && v->adjustSCRToGOP(time, snap, forceMove);
}
bool DVDAssetInterface::videoHasAlpha(DVDOID oid) const
{
    // Any other object, or none, answers false without an assertion.
    const auto* movie = dynamic_cast<DVDVimoVideoAsset*>(getObjectPtr(oid));
    return movie && movie->isMovieAlpha();
}
bool DVDAssetInterface::videoIsNative2VUY(DVDOID oid) const
{
    const auto* movie = dynamic_cast<DVDVimoVideoAsset*>(videoAssetObj(oid));
    return movie && movie->isMovieNative2VUY();
}

// ---- Snapping with the minimum VOBU distance ----

uint64_t DVDAssetInterface::getPreviousGOPWithMinVobuDistance(DVDOID oid, uint64_t time, uint64_t maxTime,
                                                              bool allowSameAsMax,
                                                              const DVDResolutionSpec* resSpec) const
{
    if (!dynamic_cast<DVDVideoAsset*>(getObjectPtr(oid)))
        return std::min(roundToFrame(time, resSpec), maxTime);
    const uint64_t vobu = getDVDMinVOBUTime();
    const uint64_t limit = vobu <= maxTime ? maxTime - vobu : 0;
    uint64_t t = std::min(time, maxTime);
    getAssetGOPAdjustedSCR(oid, &t, 0, false);
    for (;;) {
        if (t <= limit)
            return t;
        if (allowSameAsMax && t == maxTime)
            return maxTime;
        // Each forced move goes to an earlier GOP, so the walk ends at the first GOP at the latest.
        const uint64_t before = t;
        if (!getAssetGOPAdjustedSCR(oid, &t, -1, true) || t >= before)
            return t;
    }
}

uint64_t DVDAssetInterface::getNextGOPWithMinVobuDistance(DVDOID oid, uint64_t time, uint64_t minTime,
                                                          bool allowSameAsMin, const DVDResolutionSpec* resSpec) const
{
    if (!dynamic_cast<DVDVideoAsset*>(getObjectPtr(oid))) {
        const uint64_t rounded = roundToFrame(time, resSpec);
        return rounded <= minTime ? minTime : rounded;
    }
    const uint64_t limit = minTime + getDVDMinVOBUTime();
    uint64_t t = std::max(time, minTime);
    getAssetGOPAdjustedSCR(oid, &t, 0, false);
    for (;;) {
        if (t >= limit)
            return t;
        if (allowSameAsMin && t == minTime)
            return minTime;
        const uint64_t before = t;
        if (!getAssetGOPAdjustedSCR(oid, &t, 1, true) || t <= before)
            return t;
    }
}

// ---- Pictures in a frame ----

QRectF DVDAssetInterface::scaledPictureRect(QSizeF sourceSize, QSizeF targetSize, bool squarePixels, bool aspectRatio,
                                            bool ntsc, uint32_t resolutionWidth)
{
    float m = 1.f;
    if (!squarePixels) {
        if (resolutionWidth == 720)
            m = ntsc ? (aspectRatio ? 0.8333333f : 1.1111112f) : (aspectRatio ? 0.703125f : 0.9375f);
        else if (resolutionWidth == 1440 && aspectRatio)
            m = 0.75f;
    }
    const float sourceW = float(sourceSize.width());
    const float sourceH = float(sourceSize.height());
    const float targetW = float(targetSize.width());
    const float targetH = float(targetSize.height());
    if (sourceW <= 0 || sourceH <= 0 || targetW <= 0 || targetH <= 0)
        return QRectF();
    const float sw = sourceW * m / targetW;
    const float sh = sourceH / targetH;
    const float s = sw > sh ? sw : sh;
    const float w = std::ceil(sourceW * (m / s));
    const float h = std::ceil(sourceH * (1.f / s));
    const float x = std::trunc((targetW - w) * 0.5f);
    const float y = std::trunc((targetH - h) * 0.5f);
    return QRectF(x, y, w, h);
}

ImagePtr DVDAssetInterface::getPictureAssetScaleImage(DVDOID oid, std::optional<uint64_t> layers, QSizeF size,
                                                      const QColor& background, bool squarePixels, bool aspectRatio,
                                                      const DVDResolutionSpec* resSpec, bool canProcessAsynch) const
{
    const QColor fill = background.isValid() ? background : QColor(Qt::black);
    if (oid == 0) {
        QImage plain(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        plain.fill(fill);
        return QAVErrorImage::platformImage(plain);
    }
    auto* picture = dynamic_cast<DVDPictureAsset*>(getObjectPtr(oid));
    if (!picture)
        return nullptr;
    if (!picture->isValid())
        return QAVErrorImage::errorPlatformImageForFile(picture->getAssetFileName(), size);
    if (picture->shouldPictureMaintainAspectRatio()) {
        // The place follows the picture's own shape: a thumbnail asked at the frame's size would be
        // squeezed to the frame's shape already, so the picture is asked at the size of its place.
        ImagePtr source = layers ? picture->imageFromCompositedLayers(*layers) : nullptr;
        const QSizeF own = source ? source->size() : QSizeF(picture->getPictureWidth(), picture->getPictureHeight());
        const QRectF to =
            scaledPictureRect(own, size, squarePixels, aspectRatio, isNTSC(), resSpec ? resSpec->width() : 0);
        if (to.isEmpty())
            return nullptr;
        if (!source)
            source = picture->getThumbnailAsynch(canProcessAsynch, to.size());
        if (!source)
            return nullptr;
        return QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*source, size, to, fill);
    }
    ImagePtr source = layers ? picture->imageFromCompositedLayers(*layers) : picture->getThumbnailAsynch(canProcessAsynch, size);
    if (!source)
        return nullptr;
    if (layers && !background.isValid())
        return QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*source, size);
    return QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*source, size, fill);
}

ImagePtr DVDAssetInterface::getButtonShapeThumbnail(DVDOID oid, QSizeF size) const
{
    DVDMessageClient* object = getObjectPtr(oid);
    if (auto* picture = dynamic_cast<DVDPictureAsset*>(object))
        return picture->getNumLayers() >= 4 ? getImage(oid, 3) : getAssetThumbnail(oid, 0, size);
    if (dynamic_cast<DVDPatchAsset*>(object))
        return getAssetThumbnail(oid, 0, size);
    return nullptr;
}

// ---- Observers ----

void DVDAssetInterface::addObserverForAssetAssignChange(Platform::ObserverGroup& observers,
                                                        std::function<void()> handler) const
{
    observers.add(kAssetAssignChangedNotification, nullptr,
                  [handler = std::move(handler)](const Platform::Notification&) {
                      if (handler)
                          handler();
                  });
}

void DVDAssetInterface::removeObserverForAssetAssignChange(Platform::ObserverGroup& observers) const
{
    observers.remove(kAssetAssignChangedNotification);
}
