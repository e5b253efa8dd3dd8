// The asset adapter: typed reads of a project's assets by object id for the user interface, the
// renderers and the compilers (kind, format, sizes, durations, parse state, audio, video and picture
// attributes, thumbnails, layers, button shapes, GOP positions), plus the operations with logic of
// their own: snapping a time to a GOP that keeps the disc's minimum VOBU distance, scaling a picture
// into a frame with the disc's pixel aspect, and a button shape's thumbnail. Reads go straight to
// the asset objects; no messages are sent.
//
//   DVDAssetInterface ui(*project);
//   const uint64_t t = ui.getPreviousGOPWithMinVobuDistance(videoID, time, maxTime, false, resolution);
//
// An id that names nothing answers 0, false, none, the zero size or the zero rectangle; an object
// of another class is logged by the resolver and answers the same.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

class DVDAsset;
class DVDAudioAsset;
class DVDVideoAsset;
class DVDVirtualAudioAsset;
class DVDVirtualVideoAsset;
struct _PictureAttributes;
namespace Platform {
class Image;
}

class DVDAssetInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;
    using ImagePtr = std::shared_ptr<Platform::Image>;
    // Posted by whoever changes which asset an object uses.
    static const QString kAssetAssignChangedNotification;

    // ---- Resolvers ----
    DVDAsset* assetObj(DVDOID oid) const;
    DVDVideoAsset* videoAssetObj(DVDOID oid) const;
    DVDAudioAsset* audioAssetObj(DVDOID oid) const;

    // ---- Any asset ----
    uint64_t getAssetSize(DVDOID oid) const;
    int32_t getAssetType(DVDOID oid) const;
    int32_t getAssetFormat(DVDOID oid) const;
    uint64_t getAssetDuration(DVDOID oid) const;
    QString getAssetFileName(DVDOID oid) const;
    int32_t getAssetParsingLevel(DVDOID oid) const;
    int32_t getAssetParsingStatus(DVDOID oid) const;
    uint32_t getAssetParsingProgress(DVDOID oid) const;
    ImagePtr getAssetThumbnail(DVDOID oid, uint64_t at, bool displayField, QSizeF size, bool useCache) const;
    ImagePtr getAssetThumbnail(DVDOID oid, uint64_t at, QSizeF size, bool useCache) const;
    ImagePtr getAssetThumbnail(DVDOID oid, uint64_t at, QSizeF size) const;
    ImagePtr getAssetThumbnailOnBackground(DVDOID oid, uint64_t at, QSizeF size, bool useCache,
                                           const QColor& background) const;
    // The asset, or a stretch of it, as a virtual asset of its own (none for an unknown id or a
    // failed append); the empty ones are built up by the caller.
    std::shared_ptr<DVDVirtualAudioAsset> createAssetVirtualAudioAsset(DVDOID oid) const;
    std::shared_ptr<DVDVirtualVideoAsset> createAssetVirtualVideoAsset(DVDOID oid, bool includeVimoVideo) const;
    std::shared_ptr<DVDVirtualVideoAsset> createAssetVirtualVideoAsset(DVDOID oid, uint64_t offset, uint64_t duration,
                                                                       bool includeVimoVideo) const;
    std::shared_ptr<DVDVirtualVideoAsset> createEmptyVirtualVideoAsset(bool includeVimoVideo) const;
    std::shared_ptr<DVDVirtualAudioAsset> createEmptyVirtualAudioAsset() const;
    QSizeF getAssetEncodedImageSize(DVDOID oid) const;
    QSizeF getAssetOriginalImageSize(DVDOID oid) const;
    _PictureAttributes* getAssetPictureAttributes(DVDOID oid, _PictureAttributes* out) const;
    uint32_t getPictureAssetWidth(DVDOID oid) const;
    uint32_t getPictureAssetHeight(DVDOID oid) const;
    uint64_t getPictureAssetSize(DVDOID oid) const;
    bool shouldPictureAssetMaintainAspectRatio(DVDOID oid) const;
    void setPictureAssetShouldMaintainAspectRatio(DVDOID oid, bool maintain) const;
    QSizeF getButtonShapeBounds(DVDOID oid) const;
    ImagePtr getButtonShapeHighlightImage(DVDOID oid) const;
    QRectF getButtonShapeHighlightRect(DVDOID oid) const;
    ImagePtr getButtonShapeShapeImage(DVDOID oid) const;
    QRectF getButtonShapeShapeRect(DVDOID oid) const;
    ImagePtr getButtonShapeMaskImage(DVDOID oid) const;
    QRectF getButtonShapeMaskRect(DVDOID oid) const;
    uint32_t getLayerCountOfPictureAsset(DVDOID oid) const;
    QString getName(DVDOID oid, uint32_t layer) const;
    QRectF getBounds(DVDOID oid, uint32_t layer) const;
    ImagePtr getImage(DVDOID oid, uint32_t layer) const;
    ImagePtr getCompositedImage(DVDOID oid, uint64_t layers) const;

    // ---- Assets a menu or track uses ----
    // The used assets whose files are missing (empty when none is); none, after a logged assertion,
    // for an id that names neither a menu nor a track.
    std::optional<DVDFileReferenceSet> getMissingAssetsUsedBy(DVDOID oid) const;

    // ---- Audio assets ----
    _AudioAttributes* getAssetAudioAttributes(DVDOID oid, _AudioAttributes* out) const;
    uint32_t getAudioAssetSampleRate(DVDOID oid) const;
    uint64_t getAudioAssetSamplePerFrame(DVDOID oid) const;
    uint64_t getAudioAssetSamplePerPESPacket(DVDOID oid) const;
    uint64_t getAudioAssetChannels(DVDOID oid) const;
    uint64_t getAudioAssetBitsPerSample(DVDOID oid) const;
    uint64_t getAudioAssetBitRate(DVDOID oid) const;
    uint64_t getAudioAssetBytesPerFrame(DVDOID oid) const;
    uint64_t getAudioAssetDurationPerFrame(DVDOID oid) const;
    int32_t getAudioAssetTimeCodeFormat(DVDOID oid) const;
    uint64_t getAudioAssetStartTimeCode(DVDOID oid) const;
    uint64_t getAudioAssetEncodedFileSize(DVDOID oid) const;
    bool getAudioAssetWordSwap(DVDOID oid) const;
    uint64_t getAudioAssetStartOffset(DVDOID oid) const;
    uint64_t getAudioAssetTotalFrames(DVDOID oid) const;

    // ---- Video assets ----
    const _VideoAttributes* getAssetVideoAttributes(DVDOID oid, _VideoAttributes* out) const;
    int32_t getAssetFrameNumAtDVDTime(DVDOID oid, uint64_t time) const;
    int32_t getAssetVideoAbsoluteTime(DVDOID oid, uint64_t inTime, uint64_t* outTime) const;
    int32_t getAssetVideoTapeTime(DVDOID oid, uint64_t inTime, uint64_t* outTime) const;
    bool isAssetTopFieldFirstAtAU(DVDOID oid, uint64_t auID) const;
    bool isAssetTopFieldFirstAtSCR(DVDOID oid, uint64_t scr) const;
    uint64_t getVideoAssetBitRate(DVDOID oid) const;
    int32_t getVideoAssetEncodedFrameWidth(DVDOID oid) const;
    int32_t getVideoAssetEncodedFrameHeight(DVDOID oid) const;
    int32_t getVideoAssetOriginalFrameWidth(DVDOID oid) const;
    int32_t getVideoAssetOriginalFrameHeight(DVDOID oid) const;
    uint64_t getVideoAssetGopIDAt(DVDOID oid, uint64_t at, bool returnNextGOPifOutOfBounds = true) const;
    double getVideoAssetFrameRate(DVDOID oid) const;
    int32_t getVideoAssetAspectRatio(DVDOID oid) const;
    int32_t getVideoAssetTimeCodeFormat(DVDOID oid) const;
    uint64_t getVideoAssetStartTimeCode(DVDOID oid) const;
    uint64_t getVideoAssetEncodedFileSize(DVDOID oid) const;
    uint64_t getVideoAssetTotalFrames(DVDOID oid) const;
    DVDResolutionSpecPtr getVideoResolutionSpec(DVDOID oid) const;
    // Moves the time in place to a GOP start in the direction (-1 earlier, 0 nearest, +1 later);
    // false when it could not.
    bool getAssetGOPAdjustedSCR(DVDOID oid, uint64_t* time, int snap, bool forceMove) const;
    // Movie-file video only: whether the movie has an alpha channel / is native 4:2:2.
    bool videoHasAlpha(DVDOID oid) const;
    bool videoIsNative2VUY(DVDOID oid) const;

    // ---- Snapping with the minimum VOBU distance ----
    // The latest GOP start at or before the time (and the maximum) that lies at least the disc's
    // minimum VOBU time before the maximum; with allowSameAsMax the maximum itself also counts.
    // Not a video asset: the time rounded to the nearest frame, at most the maximum.
    uint64_t getPreviousGOPWithMinVobuDistance(DVDOID oid, uint64_t time, uint64_t maxTime, bool allowSameAsMax,
                                               const DVDResolutionSpec* resSpec) const;
    // The mirror: the earliest GOP start at or after the time and at least the minimum VOBU time
    // after the minimum.
    uint64_t getNextGOPWithMinVobuDistance(DVDOID oid, uint64_t time, uint64_t minTime, bool allowSameAsMin,
                                           const DVDResolutionSpec* resSpec) const;

    // ---- Pictures in a frame ----
    // Where a source of sourceSize goes in a target frame when its aspect is kept: the pixel
    // factor of the disc (square pixels, or 720-wide NTSC/PAL and 1440-wide frames) applied.
    static QRectF scaledPictureRect(QSizeF sourceSize, QSizeF targetSize, bool squarePixels, bool aspectRatio,
                                    bool ntsc, uint32_t resolutionWidth);
    // Id 0: the background alone; not a picture: none; an invalid picture: the error image.
    ImagePtr getPictureAssetScaleImage(DVDOID oid, std::optional<uint64_t> layers, QSizeF size,
                                       const QColor& background, bool squarePixels, bool aspectRatio,
                                       const DVDResolutionSpec* resSpec, bool canProcessAsynch = false) const;
    ImagePtr getPictureAssetScaleImage(DVDOID oid, QSizeF size, const QColor& background, bool squarePixels,
                                       bool aspectRatio, const DVDResolutionSpec* resSpec,
                                       bool canProcessAsynch = false) const
    {
        return getPictureAssetScaleImage(oid, std::nullopt, size, background, squarePixels, aspectRatio, resSpec,
                                         canProcessAsynch);
    }
    // Pictures of 4 or more layers show layer 3; others, and patches, their thumbnail at time 0.
    ImagePtr getButtonShapeThumbnail(DVDOID oid, QSizeF size) const;

    // ---- Observers ----
    void addObserverForAssetAssignChange(Platform::ObserverGroup& observers, std::function<void()> handler) const;
    void removeObserverForAssetAssignChange(Platform::ObserverGroup& observers) const;
};
