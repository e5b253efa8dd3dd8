#include "Timeline/VEZIVideoStreamView.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "ErrorManagement/SkippedLines.h"
#include "DataObjects/DVDVimoH264VideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"
#include "Timeline/QAVStreamScrollView.h"
#include "Timeline/QAVXHIMetricsHelper.h"
#include "Timeline/VEZITimeBaseHelper.h"
#include "Timeline/VEZITimescaleView.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProjectItem.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kVideoRowChildAdded = 206;
constexpr int32_t kVideoRowChildDeleted = 209;
constexpr uint32_t kMaxTrackCells = 255; // cells (markers) a track holds at most
constexpr int32_t kVideoRowPropertyChanged = 4;
constexpr float kVideoRowClipBorder = 2;
constexpr float kVideoRowThumbnailBorder = 4;
constexpr float kVideoRowMinLabelWidth = 12;
constexpr int32_t kVideoRowTimeCodeBasedName = 2;

QString videoRowText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("Timeline"));
}

QString videoRowGeneralText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("AppGeneral"));
}

void videoRowAssert(const char* condition, const char* function)
{
    _TSAssertionToLog(TSAssertionObject(), "VEZIVideoStreamView", function, __FILE__, __LINE__,
                      QString::fromLatin1(condition));
}

// The progress sheet of an export: the write cannot be cancelled.
class VideoRowExportProgress : public ModalProgressCaller {
public:
    bool cancelCalledInProgress(ModalProgressController*) override { return false; }
};

} // namespace

VEZIVideoStreamView::VEZIVideoStreamView(QWidget* parent) : VEZIStreamView(parent)
{
    m_ScrollDuringPlayback = Platform::UserDefaults::standard().boolForKey(QStringLiteral("ScrollDuringPlayback"));
    // The ruler follows the zoom of its row.
    m_rulerObservers.add(VEZITrackZoomChangedNotification, this,
                         [this](const Platform::Notification&) { updateRulerConversionFactor(); });
}

VEZIVideoStreamView::~VEZIVideoStreamView()
{
    m_rulerObservers.clear();
    removeDVDObserversForProject(project());
}

void VEZIVideoStreamView::initWithTrackOwnerID(DVDOID track, DVDOID stream)
{
    VEZIStreamView::initWithTrackOwnerID(track, stream);
    storeInsertionTime(kNoTime);
    if (!isPrimaryVideoStreamView())
        return;
    if (VEZITimescaleView* ruler = primaryVideoStreamTimescaleView()) {
        ruler->setClientView(this);
        ruler->initWithTrackOwnerID(track, project());
    }
    updateRulerUnits();
    updateRulerConversionFactor();
}

void VEZIVideoStreamView::addDVDObserversForProject(VEZIProject* p)
{
    if (!p) {
        videoRowAssert("aProject", __func__);
        return;
    }
    VEZIStreamView::addDVDObserversForProject(p);
    if (!isValidOID(ownerTrackID()))
        return;
    MethodsFromInterfaceLayer ui(*p);
    const std::pair<int32_t, void (VEZIVideoStreamView::*)(const Platform::Notification&)> observed[] = {
        {kVideoRowChildAdded, &VEZIVideoStreamView::handleTrackChildAdditions},
        {kVideoRowChildDeleted, &VEZIVideoStreamView::handleTrackChildDeletions},
        {kVideoRowPropertyChanged, &VEZIVideoStreamView::handleTrackChildPropertyChanges}};
    // Markers come and go in the track's marker folder, which posts those messages itself.
    const DVDOID markerFolder = DVDTrackInterface(*p).getMarkerFolderID(ownerTrackID());
    for (const auto& [type, handler] : observed)
        for (const DVDOID source : {ownerTrackID(), markerFolder})
            if (isValidOID(source) && (source == ownerTrackID() || type != kVideoRowPropertyChanged))
                ui.addDVDObserver(
                    m_trackObservers, [this, h = handler](const Platform::Notification& note) { (this->*h)(note); },
                    type, source);
}

void VEZIVideoStreamView::removeDVDObserversForProject(VEZIProject* p)
{
    m_trackObservers.clear();
    if (p)
        VEZIStreamView::removeDVDObserversForProject(p);
}

// ---- Queries ----

bool VEZIVideoStreamView::isPrimaryVideoStreamView() const
{
    return project() && isValidOID(streamID()) &&
           streamID() == DVDTrackInterface(*project()).getTrackVideoStreamID(ownerTrackID(), 0);
}

VEZITimescaleView* VEZIVideoStreamView::primaryVideoStreamTimescaleView() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = dynamic_cast<QAVStreamScrollView*>(w))
            if (auto* ruler = dynamic_cast<VEZITimescaleView*>(scroll->horizontalRuler()))
                return ruler;
    return m_explicitRuler;
}

void VEZIVideoStreamView::setTimescaleView(VEZITimescaleView* ruler)
{
    m_explicitRuler = ruler;
    if (ruler && isPrimaryVideoStreamView()) {
        ruler->setClientView(this);
        ruler->initWithTrackOwnerID(ownerTrackID(), project());
        updateRulerUnits();
        updateRulerConversionFactor();
    }
}

uint64_t VEZIVideoStreamView::tapeOffsetSCR() const
{
    return project() ? DVDTrackInterface(*project()).getTrackRelativeStartSCR(ownerTrackID()) : 0;
}

float VEZIVideoStreamView::pixelOffsetFromDVDTapeTime() const
{
    return project() ? float(convertDVDTimeToPixel(tapeOffsetSCR())) : 0;
}

int32_t VEZIVideoStreamView::timeCodeFormat() const
{
    return project() && isValidOID(ownerTrackID()) ? DVDTrackInterface(*project()).getTrackTimeCodeFormat(ownerTrackID())
                                                   : int32_t(kTimeCode2997);
}

uint64_t VEZIVideoStreamView::minimumChapterSpacing() const
{
    return uint64_t(0.4 * double(scrPerSecond()));
}

void VEZIVideoStreamView::autoscroll(QPointF clientPoint)
{
    const QRectF visible = visibleRect();
    if (clientPoint.x() < visible.left())
        scrollToLocation(float(std::max(0.0, visible.left() - (visible.left() - clientPoint.x()))));
    else if (clientPoint.x() > visible.right())
        scrollToLocation(float(visible.left() + (clientPoint.x() - visible.right())));
}

uint64_t VEZIVideoStreamView::defaultSlideDuration() const
{
    int32_t seconds = VEZIUserPreferences().getSlideLength();
    if (seconds <= 0)
        seconds = 5;
    const uint64_t duration = uint64_t(seconds) * scrPerSecond();
    if (duration == 0)
        videoRowAssert("aDefaultSlideDuration", __func__);
    return duration;
}

// ---- Drops ----

bool VEZIVideoStreamView::canHandleDragType(int32_t type) const
{
    switch (type) {
    case eDT_VIDEO:
    case 7:
    case eDT_VIDEOS:
    case 29:
        return true;
    case eDT_GRAPHIC:
    case eDT_LAYEREDGRAPHIC:
    case eDT_GRAPHICS:
    case eDT_VIDEOAUDIOPAIR:
        return isPrimaryVideoStreamView();
    default:
        return false;
    }
}

bool VEZIVideoStreamView::projectItemHasCompatibleAsset(const VEZIProjectItem& item) const
{
    if (!project())
        return false;
    const int32_t c = MethodsFromInterfaceLayer(*project()).getClassID(item.itemOID());
    return c == eDVDPictureAsset_CLASSID || c == eDVDVideoAsset_CLASSID;
}

bool VEZIVideoStreamView::projectItemHasCompatibleMediaClip(const VEZIProjectItem& item) const
{
    return project() && MethodsFromInterfaceLayer(*project()).getClassID(item.itemOID()) == eDVDVideoClip_CLASSID;
}

DVDOID VEZIVideoStreamView::addClipForProjectItem(const VEZIProjectItem& item, uint64_t time)
{
    if (item.dataTypeBitMask() != kDVDVideoAudioPair_ProjectItem || !isPrimaryVideoStreamView())
        return VEZIStreamView::addClipForProjectItem(item, time);
    // A video with its audio: the audio goes to audio stream 0 under the new video clip.
    const DVDOID video = addClipForAsset(item.itemOID(), time);
    if (!isValidOID(video))
        return video;
    VEZIProject& p = *project();
    DVDStreamInterface streams(p);
    DVDClipInterface clips(p);
    const DVDOID audioStream = DVDTrackInterface(p).getTrackAudioStreamID(ownerTrackID(), 0);
    const uint64_t start = clips.getClipStartTime(video), duration = clips.getClipDuration(video);
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Add Video Clip"));
    if (isValidOID(item.audioOID())) {
        const DVDOID audio = streams.insertAndOverwriteNewAudioStreamClipAt(
            audioStream, item.audioOID(), start, DVDAssetInterface(p).getAssetDuration(item.audioOID()), duration);
        if (isValidOID(audio)) {
            MethodsFromInterfaceLayer ui(p);
            ui.setPropertyName(audio, ui.getPropertyName(item.audioOID()));
            if (!ui.isSelected(audioStream))
                ui.setSelected(audioStream, true);
        }
    } else {
        bool seek = VEZIUserPreferences().getFindMatchingAudio();
        if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
            seek = !seek;
        if (seek)
            streams.moveAudioClips(audioStream, start, int64_t(duration));
    }
    closeUndoFrame(frame);
    return video;
}

DVDOID VEZIVideoStreamView::addClipForAsset(DVDOID asset, uint64_t time)
{
    if (!isValidOID(asset) || !project())
        return 0;
    VEZIProject& p = *project();
    DVDTrackInterface tracks(p);
    DVDStreamInterface streams(p);
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Add Video Clip"));
    const bool trackWasEmpty = tracks.getTrackLength(ownerTrackID()) == 0;
    const bool primary = isPrimaryVideoStreamView();
    const bool firstPrimaryClip = primary && streams.getNumStreamClips(streamID()) == 0;
    uint64_t duration = DVDAssetInterface(p).getAssetDuration(asset);
    if (duration == 0)
        duration = defaultSlideDuration();
    bool applyEmbedded = false;
    if (primary) {
        applyEmbedded = tracks.getNumTrackMarkers(ownerTrackID()) < 2;
    } else if (draggedAssetDuration() != 0) {
        // The part of the angle that fits the primary stream.
        if (duration == 0 || duration > draggedAssetDuration())
            duration = draggedAssetDuration();
        if (time != dropTime())
            videoRowAssert("aStartSCR == m_DropTime", __func__);
    }
    const DVDOID clip = streams.newStreamClipAt(streamID(), asset, time, duration);
    if (isValidOID(clip)) {
        if (clip != streams.getStreamClipID(streamID(), uint32_t(streams.getStreamClipIndex(streamID(), clip))))
            videoRowAssert("newClipID == [m_Project getStreamClipID: m_StreamOID clip: [m_Project getStreamClipIndex:m_StreamOID clip:newClipID]]", __func__);
        DVDClipInterface(p).setClipDuration(clip, duration);
        MethodsFromInterfaceLayer ui(p);
        ui.setPropertyName(clip, ui.getPropertyName(asset));
        if (firstPrimaryClip) {
            const uint64_t start = DVDClipInterface(p).getClipStartTime(clip);
            if (!isValidOID(tracks.getTrackMarkerAtExactTime(ownerTrackID(), start, true)))
                warnUserSomeMarkersWereOmitted();
        }
        if (applyEmbedded) {
            // After the drop has finished.
            QPointer<VEZIVideoStreamView> self(this);
            QMetaObject::invokeMethod(
                this, [self, clip] { if (self) self->applyEmbeddedMarkersFromClipOID(clip); }, Qt::QueuedConnection);
        }
        if (trackWasEmpty) {
            zoomToFit();
            setDraggedAssetDuration(0);
        }
    }
    setSelected(true);
    closeUndoFrame(frame);
    return isValidOID(clip) ? clip : 0;
}

bool VEZIVideoStreamView::checkIfClipIsLegal(DVDOID asset, uint64_t time)
{
    if (!project())
        return false;
    if (!DVDStreamInterface(*project()).checkIfVideoAssetIsLegalForStream(streamID(), asset, time))
        return false;
    return isPrimaryVideoStreamView() ? checkIfAssetIsLegalAsPrimaryVideo(asset, time)
                                      : checkIfAssetIsLegalAsAngle(asset, time);
}

bool VEZIVideoStreamView::checkIfClipMatchesExistingClips(DVDOID clip, uint64_t time)
{
    if (!project())
        return false;
    const DVDOID asset = DVDClipInterface(*project()).getClipAssetID(clip);
    return isPrimaryVideoStreamView() ? checkIfAssetIsLegalAsPrimaryVideo(asset, time)
                                      : checkIfAssetIsLegalAsAngle(asset, time);
}

bool VEZIVideoStreamView::checkIfAssetIsLegalAsPrimaryVideo(DVDOID asset, uint64_t time)
{
    VEZIProject& p = *project();
    DVDAssetInterface assets(p);
    DVDTrackInterface tracks(p);
    DVDStreamInterface streams(p);
    uint64_t duration = assets.getAssetDuration(asset);
    if (duration == 0)
        duration = defaultSlideDuration();
    if (duration == 0)
        return true;
    const bool picture = assets.getAssetType(asset) == DVDAsset::eASSETTYPE_PICTURE;
    bool legal = true;
    for (uint32_t angle = 1; angle < uint32_t(kMaxNumDVDVideoStreams); ++angle) {
        const DVDOID stream = tracks.getTrackVideoStreamID(ownerTrackID(), angle);
        if (!isValidOID(stream) || streams.getNumStreamClips(stream) == 0)
            continue;
        if (!picture) {
            legal = legal && streams.isStreamCompatibleWithAngleAsset(stream, asset, 0, time, duration, true);
            continue;
        }
        // A picture on the primary stream needs a picture on each angle at that time.
        const int32_t index = streams.getStreamClipIndexAtTime(stream, time, 2);
        if (index < 0)
            continue;
        const DVDOID angleClip = streams.getStreamClipID(stream, uint32_t(index));
        const DVDOID angleAsset = DVDClipInterface(p).getClipAssetID(angleClip);
        legal = legal && assets.getAssetType(angleAsset) == DVDAsset::eASSETTYPE_PICTURE;
        if (legal)
            setDraggedAssetDuration(DVDClipInterface(p).getClipDuration(angleClip));
    }
    return legal;
}

bool VEZIVideoStreamView::checkIfAssetIsLegalAsAngle(DVDOID asset, uint64_t time)
{
    VEZIProject& p = *project();
    DVDAssetInterface assets(p);
    DVDTrackInterface tracks(p);
    DVDStreamInterface streams(p);
    uint64_t duration = assets.getAssetDuration(asset);
    if (duration == 0)
        duration = defaultSlideDuration();
    const DVDOID primary = tracks.getTrackVideoStreamID(ownerTrackID(), 0);
    bool legal = true;
    uint64_t lastCompatible = 0;
    if (duration != 0 && isValidOID(primary)) {
        if (assets.getAssetType(asset) == DVDAsset::eASSETTYPE_PICTURE)
            legal = false;
        else
            legal = streams.isStreamCompatibleWithAngleAsset(primary, asset, 0, time, duration, false, &lastCompatible);
    }
    const uint64_t primaryLength = tracks.getPrimaryStreamLength(ownerTrackID());
    const uint64_t margin = minimumChapterSpacing();
    if (primaryLength > margin) {
        const int32_t format = timeCodeFormat();
        if (DVDTimecode(format, time + lastCompatible).stringValue() != DVDTimecode(format, primaryLength).stringValue() &&
            time + lastCompatible >= primaryLength - margin)
            assets.getAssetGOPAdjustedSCR(asset, &lastCompatible, -1, true);
    }
    if (!legal && lastCompatible != 0) {
        const QString name = MethodsFromInterfaceLayer(p).getPropertyName(asset);
        const QString message = videoRowText("The Angle Video Asset X being added is incompatible after Y string")
                                    .arg(name, DVDTimecode(timeCodeFormat(), lastCompatible).stringValueNoBreak());
        QMessageBox box(QMessageBox::Warning, videoRowText("CannotAddEntireVideoAsset"), message, QMessageBox::NoButton,
                        window());
        QPushButton* use = box.addButton(videoRowText("Use Anyway Label"), QMessageBox::AcceptRole);
        box.addButton(videoRowGeneralText("Cancel"), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() == use) {
            if (lastCompatible > duration)
                videoRowAssert("lastCompatibleSCR <= anAssetDuration", __func__);
            setDraggedAssetDuration(lastCompatible);
            legal = true;
        }
    } else if (!legal) {
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        if (DVDErrorPtr error = errors.currentError())
            DVDDialogManagerInterface::showError(error->message(), videoRowText("CannotAddVideoAsset"));
        errors.clear();
    }
    return legal;
}

uint64_t VEZIVideoStreamView::constrainAssetToSMPTETime(DVDOID asset, uint64_t defaultTime) const
{
    if (!project() || isPrimaryVideoStreamView())
        return defaultTime;
    const uint64_t recorded = DVDAssetInterface(*project()).getVideoAssetStartTimeCode(asset);
    const uint64_t primaryLength = DVDTrackInterface(*project()).getPrimaryStreamLength(ownerTrackID());
    if (recorded == 0 || primaryLength == 0)
        return defaultTime;
    const uint64_t t = recorded - tapeOffsetSCR();
    return t <= primaryLength ? t : defaultTime;
}

// ---- Drawing ----

QSizeF VEZIVideoStreamView::thumbnailSize() const
{
    const bool wide = project() && DVDTrackInterface(*project()).getTrackAspectRatio(ownerTrackID()) != 0;
    return QAVXHIMetricsHelper::thumbnailSizeForStreamHeight(streamHeight(), wide);
}

QImage VEZIVideoStreamView::getThumbnailImageAtDVDTime(uint64_t time, QSizeF size) const
{
    if (!project())
        return QImage();
    if (size.isEmpty())
        size = thumbnailSize();
    const auto image = DVDStreamInterface(*project()).getStreamThumbnail(streamID(), time, size, false, true);
    return image ? DVDThumbnailImages::toQImage(*image) : QImage();
}

QImage VEZIVideoStreamView::thumbnailForDrawingAtDVDTime(uint64_t time, QSizeF size, const QRectF& frame)
{
    if (!project())
        return QImage();
    DVDStreamInterface streams(*project());
    DVDClipInterface clips(*project());
    const int32_t index = streams.getStreamClipIndexAtTime(streamID(), time, 2);
    const DVDOID clip = index >= 0 ? streams.getStreamClipID(streamID(), uint32_t(index)) : 0;
    if (!isValidOID(clip))
        return getThumbnailImageAtDVDTime(time, size);
    const uint64_t start = clips.getClipStartTime(clip);
    // A movie found again elsewhere (its file relinked) or changed in place and refreshed is read
    // anew: the file and the identity the asset read it with are part of the key.
    const DVDOID asset = clips.getClipAssetID(clip);
    DVDAssetInterface assets(*project());
    uint64_t fileSize = 0;
    uint32_t fileDate = 0;
    if (const DVDAsset* object = assets.assetObj(asset))
        object->getSavedFileInfo(&fileSize, &fileDate);
    const ThumbnailKey key{asset, assets.getAssetFileName(asset), fileSize, fileDate,
                           time - std::min(time, start) + clips.getClipAssetOffset(clip), int(std::lround(size.width())),
                           int(std::lround(size.height()))};
    if (const auto made = m_thumbnails.find(key); made != m_thumbnails.end())
        return made->second;
    const bool queued = !m_pendingThumbnails.empty();
    if (std::none_of(m_pendingThumbnails.begin(), m_pendingThumbnails.end(), [&](const PendingThumbnail& p) { return p.key == key; }))
        m_pendingThumbnails.push_back({key, time, size, frame, clip});
    if (!queued)
        QMetaObject::invokeMethod(this, [this] { makePendingThumbnails(); }, Qt::QueuedConnection);
    return QImage();
}

void VEZIVideoStreamView::makePendingThumbnails()
{
    // A row keeps the pictures of the times it shows; one zoomed and scrolled far makes new ones.
    constexpr size_t kKept = 256;
    std::vector<PendingThumbnail> pending;
    pending.swap(m_pendingThumbnails);
    for (const PendingThumbnail& p : pending) {
        if (m_thumbnails.size() >= kKept)
            m_thumbnails.clear();
        m_thumbnails[p.key] = getThumbnailImageAtDVDTime(p.time, p.size);
        // The clip's label makes way for the thumbnail beside it: the whole clip is drawn again.
        setNeedsDisplayInRect(p.frame, false);
        if (project() && MethodsFromInterfaceLayer(*project()).getObjectPtr(p.clip))
            setNeedsDisplayInRect(invalidClipRectForOID(p.clip), true);
    }
}

QColor VEZIVideoStreamView::thumbnailBorderColorForClipOID(DVDOID clip) const
{
    const bool selected = project() && MethodsFromInterfaceLayer(*project()).isSelected(clip);
    QColor colour = selected || clip == const_cast<VEZIVideoStreamView*>(this)->capturedMediaClipOID()
                        ? QColor(Qt::white)
                        : QColor(0, 4, 13);
    colour.setAlphaF(0.75f);
    return colour;
}

void VEZIVideoStreamView::drawRectForClipID(const QRectF& dirty, DVDOID clip, const QRectF& clipBounds)
{
    drawThumbnailsInRect(dirty, clip, clipBounds);
}

void VEZIVideoStreamView::drawThumbnailsInRect(const QRectF& dirty, DVDOID clip, const QRectF& clipBounds)
{
    QPainter* p = painter();
    const QSizeF size = thumbnailSize();
    if (!p || !project() || dirty.isEmpty() || size.isEmpty())
        return;
    VEZIProject& proj = *project();
    DVDTrackInterface tracks(proj);
    DVDMarkerInterface markers(proj);
    DVDStreamInterface streams(proj);
    DVDClipInterface clips(proj);
    const uint32_t count = tracks.getNumTrackMarkers(ownerTrackID());
    if (count == 0)
        return;
    const QRectF visible = dirty & clipBounds;
    const uint64_t t0 = convertPixelToDVDTime(dirty.left()), t1 = convertPixelToDVDTime(dirty.right());
    int32_t index = tracks.getTrackMarkerIndexAtExactTime(ownerTrackID(), t0);
    if (index < 0)
        index = t0 > 0 ? tracks.getTrackMarkerIndexAtTime(ownerTrackID(), t0, -1)
                       : tracks.getTrackMarkerIndexAtTime(ownerTrackID(), 0, 1);
    if (index < 0)
        return;
    const uint64_t clipEnd = clips.getClipEndTime(clip);
    const DVDOID clipAsset = clips.getClipAssetID(clip);
    const bool isPictureClip = DVDAssetInterface(proj).getAssetType(clipAsset) == DVDAsset::eASSETTYPE_PICTURE;
    const bool selected = MethodsFromInterfaceLayer(proj).isSelected(clip);
    for (uint32_t i = uint32_t(index); i < count; ++i) {
        const DVDOID marker = tracks.getTrackMarkerID(ownerTrackID(), i);
        const uint64_t at = markers.getMarkerPos(marker);
        if (at > t1)
            break;
        if (!markers.isMarkerChapter(marker) || marker == m_DraggingMarkerOID || at == clipEnd)
            continue;
        const int32_t holder = streams.getStreamClipIndexAtTime(streamID(), at, 2);
        if (holder < 0 || streams.getStreamClipID(streamID(), uint32_t(holder)) != clip)
            continue;
        const float x = markerLocationForSCR(at);
        const QRectF frame(x, dirty.y(), size.width() + kVideoRowClipBorder + kVideoRowThumbnailBorder, dirty.height());
        if (!frame.intersects(visible) || !MethodsFromInterfaceLayer(proj).getObjectPtr(marker))
            continue;
        uint64_t pictureTime = at;
        const float offset = VEZIUserPreferences().getVideoThumbnailOffset();
        if (at == 0 && offset != 0 && !isPictureClip) {
            const uint64_t shifted = uint64_t(float(VEZITimeBaseHelper::convertSecondsToDVDTime(1, timeCodeFormat())) * offset);
            if (shifted < clipEnd)
                pictureTime = shifted;
        }
        QImage image = thumbnailForDrawingAtDVDTime(pictureTime, size, QRectF(x, 0, frame.width(), height()));
        if (image.isNull())
            image = QImage(size.toSize(), QImage::Format_ARGB32_Premultiplied), image.fill(QColor(60, 60, 60));
        else if (image.size() != size.toSize())
            image = image.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const float left = x + kVideoRowThumbnailBorder;
        float sourceX = 0, drawX = left;
        if (left < dirty.left()) {
            drawX = float(dirty.left());
            sourceX = std::min<float>(std::max(0.0f, float(dirty.left() - left) - 2), float(image.width() - 1));
            if (drawX - x >= frame.width())
                continue;
        }
        p->save();
        QRectF clipArea = clipBounds;
        if (clipArea.width() > 4)
            clipArea.setWidth(clipArea.width() - 4);
        p->setClipRect(clipArea);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        const float drawnWidth = std::min<float>(float(visible.right() - drawX + 1), float(image.width()) - sourceX);
        if (drawnWidth > 0)
            p->drawImage(QRectF(drawX, kVideoRowThumbnailBorder, drawnWidth, image.height()), image,
                         QRectF(sourceX, 0, drawnWidth, image.height()));
        const QRectF outline(left, kVideoRowThumbnailBorder, size.width(), size.height());
        if (outline.intersects(visible)) {
            p->setPen(thumbnailBorderColorForClipOID(clip));
            p->drawRect(outline.adjusted(0, 0, -1, -1));
        }
        p->restore();
        ++m_thumbnailsDrawn;
        Q_UNUSED(selected);
    }
}

QRectF VEZIVideoStreamView::adjustInteriorRect(const QRectF& rect, DVDOID clip) const
{
    const QSizeF size = thumbnailSize();
    if (!project() || size.isEmpty())
        return rect;
    DVDTrackInterface tracks(*project());
    DVDMarkerInterface markers(*project());
    const uint32_t count = tracks.getNumTrackMarkers(ownerTrackID());
    if (count == 0)
        return rect;
    DVDClipInterface clips(*project());
    const uint64_t start = clips.getClipStartTime(clip), end = clips.getClipEndTime(clip);
    int32_t index = tracks.getTrackMarkerIndexAtTime(ownerTrackID(), start, 2);
    if (index < 0)
        index = tracks.getTrackMarkerIndexAtTime(ownerTrackID(), start, 1);
    QRectF label = rect;
    for (uint32_t i = uint32_t(std::max(index, 0)); index >= 0 && i < count; ++i) {
        const uint64_t at = markers.getMarkerPos(tracks.getTrackMarkerID(ownerTrackID(), i));
        if (at > end)
            break;
        const QRectF frame(markerLocationForSCR(at), label.y(), size.width() + kVideoRowThumbnailBorder, label.height());
        const QRectF head(label.x(), label.y(), std::min<double>(label.width(), 10), label.height());
        if (frame.intersects(head)) {
            const double right = frame.right() + QAVXHIMetricsHelper::spaceBetweenThumbnailAndClipLabel();
            label.setWidth(std::max(0.0, label.right() - right));
            label.moveLeft(right);
        }
        if (label.width() <= kVideoRowMinLabelWidth)
            break;
    }
    return label;
}

void VEZIVideoStreamView::setInsertionIndicatorTime(uint64_t time)
{
    if (time == insertionIndicatorTime() || !isPrimaryVideoStreamView())
        return;
    if (insertionIndicatorTime() != kNoTime)
        setNeedsDisplayInRect(QRectF(convertDVDTimeToPixel(insertionIndicatorTime()) - 5, 0, 11, height()), false);
    storeInsertionTime(time);
    if (time != kNoTime)
        setNeedsDisplayInRect(QRectF(convertDVDTimeToPixel(time) - 5, 0, 11, height()), false);
}

void VEZIVideoStreamView::drawInsertionPointInRect(const QRectF& rect)
{
    QPainter* p = painter();
    if (!p || !isEditable() || !isPrimaryVideoStreamView() || insertionIndicatorTime() == kNoTime)
        return;
    const double x = convertDVDTimeToPixel(insertionIndicatorTime());
    const QRectF mark(x - 5, 0, 11, height());
    if (!mark.intersects(rect))
        return;
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(QRectF(x - 1, 0, 3, height()), QColor(255, 200, 0));
    p->restore();
}

void VEZIVideoStreamView::_invalidateClipsAtMarkerLocation(float x)
{
    if (!project() || DVDStreamInterface(*project()).getNumStreamClips(streamID()) == 0)
        return;
    // A marker's thumbnail lies in the clip under it, and the clip's label makes way for a thumbnail
    // at its head: a marker that comes, goes, moves or changes its kind changes the whole clip. A
    // marker on the boundary of two clips is the next clip's head and the end of the one before.
    const uint64_t time = convertPixelToDVDTime(x);
    const DVDOID at = mediaClipOIDAtDVDTime(time);
    const DVDOID before = time > 0 ? mediaClipOIDAtDVDTime(time - 1) : 0;
    for (const DVDOID clip : {at, before})
        if (isValidOID(clip))
            setNeedsDisplayInRect(invalidClipRectForOID(clip), true);
}

float VEZIVideoStreamView::invalidateMarkerLineLocation(float x)
{
    _invalidateClipsAtMarkerLocation(x);
    return VEZIStreamView::invalidateMarkerLineLocation(x);
}

void VEZIVideoStreamView::invalidateStreamClip(DVDOID clip)
{
    if (clip)
        _updateRulerIfFirstVideoClipChanges(clip);
    VEZIStreamView::invalidateStreamClip(clip);
}

void VEZIVideoStreamView::invalidateThumbnailForClip(DVDOID clip)
{
    if (!project() || !MethodsFromInterfaceLayer(*project()).getObjectPtr(clip))
        return;
    const DVDOID asset = DVDClipInterface(*project()).getClipAssetID(clip);
    std::erase_if(m_thumbnails, [asset](const auto& made) { return made.first.asset == asset; });
    setNeedsDisplayInRect(invalidClipRectForOID(clip), true);
}

void VEZIVideoStreamView::handleClipDeletions(const Platform::Notification& note)
{
    _updateRulerIfFirstVideoClipChanges(0);
    if (project() && isSelected() && DVDStreamInterface(*project()).getNumStreamClips(streamID()) == 0) {
        updateViewerWithDVDTime(playCursorDVDTime());
        if (!isPrimaryVideoStreamView()) {
            setSelected(false);
            DVDTrackInterface tracks(*project());
            if (tracks.getTrackSelectedVideoStreamIndex(ownerTrackID()) == -1)
                MethodsFromInterfaceLayer(*project()).setSelected(tracks.getTrackVideoStreamID(ownerTrackID(), 0), true);
        }
    }
    VEZIStreamView::handleClipDeletions(note);
}

std::unique_ptr<QMenu> VEZIVideoStreamView::contextMenuAtPoint(QPointF point)
{
    auto menu = std::make_unique<QMenu>(this);
    QAction* chapter = menu->addAction(videoRowText("Add Chapter Marker"));
    QAction* marker = menu->addAction(videoRowText("Add Marker"));
    QAction* embedded = menu->addAction(videoRowText("Apply Embedded Markers"));
    menu->addSeparator();
    QAction* exportFile = menu->addAction(videoRowText("Save Stream As MPEG"));
    const bool canAdd = canAddMarkerToMediaClipEndAtPoint(point);
    chapter->setEnabled(canAdd);
    marker->setEnabled(canAdd);
    embedded->setEnabled(isPrimaryVideoStreamView() && isValidOID(mediaClipOIDAtPoint(point)));
    exportFile->setEnabled(canExportMPEGFile());
    QObject::connect(chapter, &QAction::triggered, this, [this, point] { addMarkerOfTypeAtPoint(1, point); });
    QObject::connect(marker, &QAction::triggered, this, [this, point] { addMarkerOfTypeAtPoint(0, point); });
    QObject::connect(embedded, &QAction::triggered, this, [this, point] {
        applyEmbeddedMarkersFromClipOID(mediaClipOIDAtDVDTime(convertPixelToDVDTime(point.x())));
    });
    QObject::connect(exportFile, &QAction::triggered, this, [this] { exportMPEGFile(); });
    menu->addSeparator();
    addClipCommandsToMenu(*menu, point);
    // The track editor adds its own items (the imports) to the primary row's menu.
    if (VEZITimelineEditorHost* editor = timelineEditor())
        editor->timelineContextMenuWillShow(*menu, this);
    return menu;
}

void VEZIVideoStreamView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!isEditable())
        return;
    prepareSelectionForContextMenu(event->pos());
    const std::unique_ptr<QMenu> menu = contextMenuAtPoint(event->pos());
    menu->exec(event->globalPos());
}

// ---- Ruler ----

void VEZIVideoStreamView::updateRulerUnits()
{
    VEZITimescaleView* ruler = primaryVideoStreamTimescaleView();
    if (!ruler || !isPrimaryVideoStreamView())
        return;
    const QString unit = VEZITimeBaseHelper::rulerUnitNameForTimeCodeFormat(timeCodeFormat());
    if (unit != ruler->measurementUnits())
        ruler->setMeasurementUnits(unit);
}

void VEZIVideoStreamView::bindToRuler()
{
    VEZITimescaleView* ruler = primaryVideoStreamTimescaleView();
    if (!ruler || !isPrimaryVideoStreamView() || ruler->clientView() == this)
        return;
    ruler->setClientView(this);
    ruler->initWithTrackOwnerID(ownerTrackID(), project());
    updateRulerUnits();
    updateRulerConversionFactor();
}

bool VEZIVideoStreamView::event(QEvent* event)
{
    // A row made before it joined its scroll view finds the ruler when it is put into it.
    if (event->type() == QEvent::ParentChange)
        bindToRuler();
    return VEZIStreamView::event(event);
}

void VEZIVideoStreamView::updateRulerConversionFactor()
{
    VEZITimescaleView* ruler = primaryVideoStreamTimescaleView();
    if (!ruler || !isPrimaryVideoStreamView() || scrPerPixel() <= 0)
        return;
    if (ruler->clientView() != this) {
        bindToRuler();
        return;
    }
    // Points per ruler unit: the DVD time of one timecode second of the track's rate.
    const VEZIRulerUnit& unit = ruler->unit();
    ruler->setConversionFactor(float(27000000.0 * unit.pointsPerUnit / scrPerPixel()));
    ruler->updateOriginOffset();
}

QString VEZIVideoStreamView::rulerObjectValueForHashLocation(double units) const
{
    VEZITimescaleView* ruler = primaryVideoStreamTimescaleView();
    const double perUnit = 27000000.0 * (ruler ? ruler->unit().pointsPerUnit : 1.001);
    // Whole units name their second; finer labels (zoomed in) name their frame.
    const double whole = std::floor(units + 1e-9);
    const uint64_t time = uint64_t(std::llround((units - whole < 1e-9 ? whole : units) * perUnit));
    return DVDTimecode(timeCodeFormat(), time).stringValue();
}

float VEZIVideoStreamView::setPlayCursorDVDTime(uint64_t time, bool updateRuler)
{
    const float old = VEZIStreamView::setPlayCursorDVDTime(time);
    const float now = markerLocationForSCR(time);
    if (m_ScrollDuringPlayback && isPlaying()) {
        const QRectF visible = visibleRect();
        const double third = std::rint(visible.width() / 3);
        if (now < visible.left() || now > visible.right())
            scrollToLocation(float(now - third));
    }
    if (updateRuler)
        if (VEZITimescaleView* ruler = primaryVideoStreamTimescaleView())
            ruler->movePlayCursorFromOldPosition(old, now);
    invalidatePlayCursorLocation(old);
    invalidatePlayCursorLocation(now);
    return old;
}

uint64_t VEZIVideoStreamView::playCursorDVDTimeOnGOP(bool onGOP) const
{
    uint64_t time = playCursorDVDTime();
    if (onGOP && project())
        DVDStreamInterface(*project()).getStreamGOPAdjustedSCR(streamID(), &time, 0, false);
    return time;
}

void VEZIVideoStreamView::setPlayHeadVisible(bool visible)
{
    if (VEZITimescaleView* ruler = primaryVideoStreamTimescaleView())
        ruler->setPlayHeadVisible(visible);
}

void VEZIVideoStreamView::updateViewerWithDVDTime(uint64_t time)
{
    VEZITimescaleView* ruler = primaryVideoStreamTimescaleView();
    if (!isValidOID(m_DraggingMarkerOID) && !(ruler && ruler->draggingMarker())) {
        VEZIStreamView::updateViewerWithDVDTime(time);
        return;
    }
    const QVariant t = QVariant::fromValue<qulonglong>(time);
    Platform::NotificationCenter::defaultCenter().postNotification(
        VEZICursorChangedNotification, this,
        {{kDVDCursorLocationChangedKey, t},
         {kDVDPreviewUpdateNeededKey, t},
         {kDVDTrackingMarkerOIDKey, QVariant::fromValue<qulonglong>(m_DraggingMarkerOID)}});
}

void VEZIVideoStreamView::_updateRulerIfFirstVideoClipChanges(DVDOID clip)
{
    if (!isPrimaryVideoStreamView())
        return;
    if (clip && project() && DVDClipInterface(*project()).getClipStartTime(clip) > 0)
        return;
    if (clip && project() && MethodsFromInterfaceLayer(*project()).getClassID(clip) != eDVDVideoClip_CLASSID)
        videoRowAssert("[m_Project getClassID:aClipOID] == eDVDVideoClip_CLASSID", __func__);
    if (VEZITimescaleView* ruler = primaryVideoStreamTimescaleView())
        ruler->updateOriginOffset();
}

// ---- Markers ----

uint64_t VEZIVideoStreamView::primaryStreamEnd() const
{
    if (!project())
        return 0;
    const DVDOID primary = DVDTrackInterface(*project()).getTrackVideoStreamID(ownerTrackID(), 0);
    const DVDRangeListPtr ranges = DVDStreamInterface(*project()).getRangeListOfStream(primary);
    return ranges ? ranges->listMaximum() : 0;
}

uint64_t VEZIVideoStreamView::snapMarkerTime(uint64_t time) const
{
    if (!project() || time > primaryStreamEnd())
        return time; // past the stream's end a marker keeps its exact time
    const DVDOID primary = DVDTrackInterface(*project()).getTrackVideoStreamID(ownerTrackID(), 0);
    DVDStreamInterface(*project()).getStreamMarkerAdjustedSCR(
        primary, &time, VEZITimeBaseHelper::mapUserPreferenceTagToSnapDirection(VEZIUserPreferences().getSnapDirection()),
        false, true);
    return time;
}

bool VEZIVideoStreamView::spaceForMarker(DVDOID marker, uint64_t time, uint64_t* nextLegalTime) const
{
    const auto offer = [&](uint64_t at) {
        if (nextLegalTime && project())
            *nextLegalTime = DVDTrackInterface(*project()).validate_Marker(ownerTrackID(), marker, at);
        return false;
    };
    if (!project())
        return false;
    DVDTrackInterface tracks(*project());
    DVDMarkerInterface markers(*project());
    if (tracks.getPrimaryStreamLength(ownerTrackID()) == 0)
        return offer(time);
    if (tracks.markerForTrack(ownerTrackID(), marker, time))
        return offer(time);
    const uint64_t spacing = minimumChapterSpacing();
    const DVDOID previous = tracks.previousMarkerForTrack(ownerTrackID(), time);
    bool previousTested = false;
    if (!isValidOID(previous)) {
        videoRowAssert("aPreviousMarkerOID", __func__);
    } else if (previous != marker) {
        previousTested = true;
        if (time - markers.getMarkerPos(previous) < spacing)
            return offer(time);
    }
    const DVDOID next = tracks.nextMarkerForTrack(ownerTrackID(), time);
    if (!isValidOID(next))
        return true;
    if (next == marker)
        return previousTested ? true : offer(time);
    const uint64_t nextTime = markers.getMarkerPos(next);
    if (nextTime == 0)
        videoRowAssert("aNextMarkerSCR != 0", __func__);
    if (nextTime - time >= spacing)
        return true;
    return offer(nextTime);
}

QString VEZIVideoStreamView::markerTCBasedNameFromSCR(uint64_t time) const
{
    QString root = VEZIUserPreferences().getMarkerRootName();
    if (root.isEmpty())
        root = videoRowText("DefaultMarkerName");
    return QStringLiteral("%1 %2").arg(root, DVDTimecode(timeCodeFormat(), time).stringValue());
}

DVDOID VEZIVideoStreamView::addMarkerOfType(uint8_t type, uint64_t time)
{
    if (!project())
        return 0;
    DVDTrackInterface tracks(*project());
    DVDMarkerInterface markers(*project());
    const uint64_t end = primaryStreamEnd();
    const uint64_t asked = time;
    if (time <= end)
        time = snapMarkerTime(time);
    // The last chapter plays to the movie's end and cannot be shorter than the least marker distance;
    // a time that snaps onto the end itself is refused for that reason too.
    if (asked != 0 && asked < end && (time >= end || end - time < minimumChapterSpacing()) &&
        tracks.getTrackMarkerIndexAtExactTime(ownerTrackID(), time) == -1) {
        warnUserMarkerRefused(Platform::Bundle::named(QStringLiteral("Tarnel"))
                                  .localizedString(QStringLiteral("MarkerNearMovieEnd"), QString(), QStringLiteral("ErrorMessages")));
        return 0;
    }
    if (tracks.getTrackMarkerIndexAtExactTime(ownerTrackID(), time) != -1) {
        warnUserMarkerAlreadyExistsAt(time);
        return 0;
    }
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    const DVDErrorPtr before = errors.currentError();
    const DVDOID marker = tracks.newTrackMarkerAt(ownerTrackID(), time);
    if (!isValidOID(marker)) {
        // The track's limit says which one was reached (chapters or cells).
        const DVDErrorPtr refusal = errors.currentError();
        const QString reason = refusal && refusal != before ? refusal->message() : QString();
        // Past the movie's end or too near it, not a limit.
        const bool atLimit = tracks.getTrackChapterMarkerArray(ownerTrackID()).size() >= DVDMarker::kMaxChapters ||
                             tracks.getNumTrackCells(ownerTrackID()) >= kMaxTrackCells;
        if (!reason.isEmpty() && !atLimit)
            warnUserMarkerRefused(reason);
        else
            warnUserMaximumNumberOfMarkersAlreadyExists(reason);
        errors.clear();
        return marker;
    }
    markers.setMarkerChapter(marker, type != 0);
    markers.setMarkerCell(marker, true);
    if (VEZIUserPreferences().getMarkerAutoName() == kVideoRowTimeCodeBasedName) {
        const QString name = markerTCBasedNameFromSCR(markers.getMarkerPos(marker));
        if (!name.isNull())
            markers.setMarkerName(marker, name);
    }
    return marker;
}

DVDOID VEZIVideoStreamView::addMarkerOfTypeAtPoint(uint8_t type, QPointF point)
{
    if (!project())
        return 0;
    const DVDOID clip = mediaClipOIDAtPoint(point);
    if (!isValidOID(clip))
        return 0;
    const uint32_t frame = openNamedUndoFrame(type ? QStringLiteral("Add Chapter Marker") : QStringLiteral("Add Marker"));
    const DVDOID marker = addMarkerOfType(type, DVDClipInterface(*project()).getClipEndTime(clip));
    closeUndoFrame(frame);
    return marker;
}

bool VEZIVideoStreamView::canAddMarkerToMediaClipEndAtPoint(QPointF point) const
{
    if (!project() || DVDStreamInterface(*project()).getNumStreamClips(streamID()) == 0)
        return false;
    const DVDOID clip = mediaClipOIDAtPoint(point);
    if (!isValidOID(clip))
        return false;
    DVDTrackInterface tracks(*project());
    const uint64_t end = DVDClipInterface(*project()).getClipEndTime(clip);
    const uint64_t length = tracks.getPrimaryStreamLength(ownerTrackID());
    const uint64_t spacing = minimumChapterSpacing();
    return length > spacing && tracks.getTrackMarkerIndexAtExactTime(ownerTrackID(), end) == -1 && end < length - spacing;
}

void VEZIVideoStreamView::applyEmbeddedMarkersFromClipOID(DVDOID clip)
{
    if (!isValidOID(clip) || !project() || !MethodsFromInterfaceLayer(*project()).getObjectPtr(clip))
        return;
    bool cancelled = false;
    const VEZIMarkerImportMetrics metrics = _applyEmbeddedMarkersFromClipOID(clip, &cancelled);
    if (metrics.omitted > 0) {
        const DVDOID asset = DVDClipInterface(*project()).getClipAssetID(clip);
        displayFinishedImportMarkerListSheetForFilename(DVDAssetInterface(*project()).getAssetFileName(asset), metrics,
                                                        cancelled);
    }
}

VEZIMarkerImportMetrics VEZIVideoStreamView::_applyEmbeddedMarkersFromClipOID(DVDOID clip, bool* cancelled)
{
    VEZIMarkerImportMetrics metrics;
    if (cancelled)
        *cancelled = false;
    if (!project())
        return metrics;
    VEZIProject& p = *project();
    DVDClipInterface clips(p);
    DVDTrackInterface tracks(p);
    const DVDOID asset = clips.getClipAssetID(clip);
    auto* mpeg = dynamic_cast<DVDMPEG2VideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(asset));
    if (!mpeg || DVDAssetInterface(p).getAssetType(asset) != DVDAsset::eASSETTYPE_VIDEO)
        return metrics;
    const auto list = mpeg->markerArray();
    if (!list || list->count() == 0)
        return metrics;
    const uint64_t start = clips.getClipStartTime(clip), offset = clips.getClipAssetOffset(clip);
    const uint64_t end = clips.getClipEndTime(clip);
    const uint64_t spacing = minimumChapterSpacing();
    const uint32_t cellsBefore = tracks.getNumTrackCells(ownerTrackID());
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Apply Embedded Markers"));
    for (int i = 0; i < list->count(); ++i) {
        if (!list->isChapterMarkerAtIndex(i))
            continue;
        ++metrics.found;
        const uint64_t t = list->scrtimeOfMarkerAtIndex(i);
        // Chapters outside the part of the file that the clip uses stay out of the track.
        if ((offset != 0 && t < offset) || start + (t - offset) >= end) {
            ++metrics.omitted;
            continue;
        }
        const uint64_t at = snapMarkerTime(start + (t - offset));
        DVDOID marker = tracks.getTrackMarkerAtExactTime(ownerTrackID(), at, false);
        if (!isValidOID(marker)) {
            // A new chapter keeps the minimum spacing from its neighbours.
            if (!spaceForMarker(0, at, nullptr)) {
                ++metrics.omitted;
                continue;
            }
            marker = tracks.getTrackMarkerAtExactTime(ownerTrackID(), at, true);
        }
        if (!isValidOID(marker)) {
            ++metrics.omitted;
            continue;
        }
        const QString name = list->nameOfMarkerAtIndex(i);
        if (!name.isEmpty())
            MethodsFromInterfaceLayer(p).setPropertyName(marker, name);
    }
    closeUndoFrame(frame);
    Q_UNUSED(spacing);
    const uint32_t cellsAfter = tracks.getNumTrackCells(ownerTrackID());
    metrics.added = uint16_t(cellsAfter > cellsBefore ? cellsAfter - cellsBefore : 0);
    metrics.existing = uint16_t(std::max(0, int(metrics.found) - int(metrics.omitted) - int(metrics.added)));
    return metrics;
}

QString VEZIVideoStreamView::finishedImportMarkerListMessage(const VEZIMarkerImportMetrics& metrics, bool wasCanceled) const
{
    QString message = metrics.added == 0   ? videoRowText("ZeroMarkersImportedMessage").arg(metrics.added)
                      : metrics.added == 1 ? videoRowText("OneMarkerImportedMessage").arg(metrics.added)
                                           : videoRowText("PluralMarkerImportedMessage").arg(metrics.added);
    // Every entry that did not become a marker of its own is counted, with its reason.
    const auto add = [&](uint16_t count, const char* one, const char* plural) {
        if (count > 0)
            message = QStringLiteral("%1\n%2").arg(message, videoRowText(count == 1 ? one : plural).arg(count));
    };
    add(metrics.moved, "OneMarkerMovedMessage", "PluralMarkersMovedMessage");
    add(metrics.existing, "OneEntryExistingMessage", "PluralEntriesExistingMessage");
    add(metrics.tooClose, "OneEntryTooCloseMessage", "PluralEntriesTooCloseMessage");
    add(metrics.nearEnd, "OneEntryNearEndMessage", "PluralEntriesNearEndMessage");
    add(metrics.beforeStart, "OneEntryBeforeStartMessage", "PluralEntriesBeforeStartMessage");
    const int explained = int(metrics.tooClose) + int(metrics.nearEnd) + int(metrics.beforeStart);
    const uint16_t rest = uint16_t(std::max(0, int(metrics.omitted) - explained));
    if (rest > 0) {
        const QString reason = wasCanceled ? videoRowText("MarkedOmittedWasCanceled")
                                           : videoRowText("MarkedOmittedWasLimited").arg(99).arg(255);
        const QString omitted = rest == 1 ? videoRowText("OneMarkerOmittedMessage").arg(reason).arg(rest)
                                          : videoRowText("PluralMarkerOmittedMessage").arg(reason).arg(rest);
        message = QStringLiteral("%1\n%2").arg(message, omitted);
    }
    return message;
}

void VEZIVideoStreamView::displayFinishedImportMarkerListSheetForFilename(const QString& path,
                                                                          const VEZIMarkerImportMetrics& metrics,
                                                                          bool wasCanceled, const QStringList& lines)
{
    QString message = finishedImportMarkerListMessage(metrics, wasCanceled);
    if (const QString skipped = skippedLinesText(lines); !skipped.isEmpty())
        message += QStringLiteral("\n\n") + skipped;
    showAlertSheetForString(message, videoRowText("ImportMarkerFinishedTitle").arg(QFileInfo(path).fileName()));
}

void VEZIVideoStreamView::warnUserMaximumNumberOfMarkersAlreadyExists(const QString& reason)
{
    showAlertSheetForString(reason.isEmpty() ? videoRowText("Maximum Number of Markers already exists") : reason,
                            videoRowText("Warning Maximum Exceeded"));
}

void VEZIVideoStreamView::warnUserMarkerRefused(const QString& reason)
{
    showAlertSheetForString(reason, videoRowText("Warning Marker refused"));
}

void VEZIVideoStreamView::warnUserSomeMarkersWereOmitted()
{
    showAlertSheetForString(videoRowText("Some Markers were omitted"), videoRowText("Warning Markers omitted"));
}

void VEZIVideoStreamView::warnUserMarkerAlreadyExistsAt(uint64_t)
{
    showAlertSheetForString(videoRowText("Marker already exists"), videoRowText("Warning Marker already exists"));
}

void VEZIVideoStreamView::postMarkerChangedNotification(float x)
{
    Platform::NotificationCenter::defaultCenter().postNotification(VEZIMarkerChangedNotification, this,
                                                                   {{kDVDMarkerLocationChangedKey, x}});
}

void VEZIVideoStreamView::_invalidateViewAndRulerAtLocation(float x)
{
    if (VEZITimescaleView* ruler = primaryVideoStreamTimescaleView())
        if (ruler->markerForLocation(x))
            ruler->update();
    invalidateMarkerLineLocation(x);
}

void VEZIVideoStreamView::_invalidateViewAtMarkerSCR(uint64_t time)
{
    _invalidateViewAndRulerAtLocation(markerLocationForSCR(time));
}

// ---- The ruler's client ----

bool VEZIVideoStreamView::rulerShouldAddMarker(VEZITimescaleView*, QAVTimelineMarker*) const
{
    return isEnabled() && isEditable();
}

float VEZIVideoStreamView::rulerWillAddMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker, float x)
{
    if (ruler != primaryVideoStreamTimescaleView())
        videoRowAssert("aRulerView == horizRuler", __func__);
    uint64_t time = convertPixelToDVDTime(x + marker->imageOrigin().x() - marker->imageOrigin().x());
    const bool dragging = ruler && marker == ruler->draggingMarker();
    const bool tracking = dragging && ruler->draggingMarkerDVDTime() != 0;
    if (dragging && !tracking) {
        time = convertPixelToDVDTime(marker->markerLocation());
        ruler->setDraggingMarkerDVDTime(time);
    }
    if (time <= primaryStreamEnd()) {
        time = snapMarkerTime(time);
        uint64_t legal = time;
        if (!spaceForMarker(0, time, &legal))
            time = legal;
    }
    if (dragging && time != ruler->draggingMarkerDVDTime()) {
        if (tracking)
            updateViewerWithDVDTime(time);
        ruler->setDraggingMarkerDVDTime(time);
    }
    return markerLocationForSCR(time);
}

void VEZIVideoStreamView::rulerDidAddMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker)
{
    if (!isPrimaryVideoStreamView())
        videoRowAssert("[self isPrimaryVideoStreamView]", __func__);
    if (!project() || !ruler || !marker)
        return;
    uint64_t time = convertPixelToDVDTime(marker->markerLocation());
    if (marker == ruler->draggingMarker() && ruler->draggingMarkerDVDTime() != time && ruler->draggingMarkerDVDTime() != 0)
        time = ruler->draggingMarkerDVDTime();
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Add Chapter Marker"));
    const DVDOID added = addMarkerOfType(1, time);
    closeUndoFrame(frame);
    if (isValidOID(added)) {
        marker->setRepresentedObject(QVariant::fromValue<qulonglong>(added));
        marker->setMarkerLocation(markerLocationForSCR(DVDMarkerInterface(*project()).getMarkerPos(added)));
        marker->setRemovable(false);
    } else {
        marker->setRepresentedObject(QVariant());
    }
    updateViewerWithDVDTime(playCursorDVDTime());
}

bool VEZIVideoStreamView::rulerShouldMoveMarker(VEZITimescaleView*, QAVTimelineMarker*) const
{
    return isEnabled() && isEditable();
}

float VEZIVideoStreamView::rulerWillMoveMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker, float x)
{
    if (!isPrimaryVideoStreamView())
        videoRowAssert("[self isPrimaryVideoStreamView]", __func__);
    if (!ruler || !project())
        return x;
    if (marker == ruler->playCursor())
        return _rulerWillMovePlayCursor(marker, x);
    const DVDOID oid = ruler->itemOIDForMarker(marker);
    if (!isValidOID(oid))
        return x;
    DVDTrackInterface tracks(*project());
    if (tracks.getTrackMarkerIndex(ownerTrackID(), oid) == 0)
        return 0; // the first marker stays at the start
    uint64_t time = convertPixelToDVDTime(x);
    if (time <= primaryStreamEnd()) {
        time = snapMarkerTime(time);
        uint64_t legal = time;
        if (!spaceForMarker(oid, time, &legal))
            time = legal;
    }
    if (marker == ruler->draggingMarker() && time != ruler->draggingMarkerDVDTime())
        ruler->setDraggingMarkerDVDTime(time);
    if (!isValidOID(m_DraggingMarkerOID)) {
        m_DraggingMarkerOID = oid;
        const uint64_t old = DVDMarkerInterface(*project()).getMarkerPos(oid);
        _invalidateViewAtMarkerSCR(old);
        postMarkerChangedNotification(markerLocationForSCR(old));
        ruler->update();
    }
    updateViewerWithDVDTime(time);
    return markerLocationForSCR(time);
}

float VEZIVideoStreamView::_rulerWillMovePlayCursor(QAVTimelineMarker* cursor, float x)
{
    float answer = -1;
    if (project()) {
        const uint64_t length = DVDTrackInterface(*project()).getPrimaryStreamLength(ownerTrackID());
        const float end = markerLocationForSCR(length);
        if (length > 0 && end > 0 && x >= end && x <= end + kEndOfStreamGravity)
            answer = end; // the cursor sticks to the end of the stream
    }
    if (answer < 0) {
        uint64_t time = convertPixelToDVDTime(x);
        if (QGuiApplication::keyboardModifiers() & Qt::AltModifier) {
            uint64_t adjusted = time;
            if (project() && DVDStreamInterface(*project()).getStreamGOPAdjustedSCR(streamID(), &adjusted, 0, false, true))
                time = adjusted;
        } else {
            time = VEZITimeBaseHelper::floorDVDTimeToFrameBoundary(time, timeCodeFormat());
        }
        answer = markerLocationForSCR(time);
        m_playCursorDragTime = time;
    } else if (project()) {
        m_playCursorDragTime = DVDTrackInterface(*project()).getPrimaryStreamLength(ownerTrackID());
    }
    if (cursor && answer != cursor->markerLocation())
        if (VEZITimescaleView* ruler = primaryVideoStreamTimescaleView())
            ruler->postPlayCursorChangedNotification(answer, cursor->markerLocation());
    return answer;
}

void VEZIVideoStreamView::rulerDidMoveMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker)
{
    if (!isPrimaryVideoStreamView())
        videoRowAssert("[self isPrimaryVideoStreamView]", __func__);
    if (!marker || !project() || !ruler)
        return;
    if (marker == ruler->playCursor()) {
        // The time the drag chose for that place, else the time at the place.
        uint64_t time = convertPixelToDVDTime(marker->markerLocation());
        if (m_playCursorDragTime != kNoTime && markerLocationForSCR(m_playCursorDragTime) == marker->markerLocation())
            time = m_playCursorDragTime;
        m_playCursorDragTime = kNoTime;
        setPlayCursorDVDTime(time, false);
        if (playCursorLocation() != marker->markerLocation())
            marker->setMarkerLocation(playCursorLocation());
        updateViewerWithDVDTime(playCursorDVDTime());
        return;
    }
    const DVDOID oid = ruler->itemOIDForMarker(marker);
    if (!isValidOID(oid))
        return;
    DVDTrackInterface tracks(*project());
    DVDMarkerInterface markers(*project());
    // The drag left the marker's thumbnail out; it comes back where the model keeps the marker,
    // also when the drop is refused or puts it where it was (the model then tells nothing).
    if (isValidOID(m_DraggingMarkerOID)) {
        const DVDOID dragged = m_DraggingMarkerOID;
        m_DraggingMarkerOID = 0;
        if (MethodsFromInterfaceLayer(*project()).getObjectPtr(dragged))
            _invalidateViewAtMarkerSCR(markers.getMarkerPos(dragged));
    }
    if (tracks.getTrackMarkerIndex(ownerTrackID(), oid) == 0) {
        marker->setMarkerLocation(0);
        updateViewerWithDVDTime(playCursorDVDTime());
        return;
    }
    uint64_t time = convertPixelToDVDTime(marker->markerLocation());
    if (marker == ruler->draggingMarker() && ruler->draggingMarkerDVDTime() != 0 && ruler->draggingMarkerDVDTime() != time)
        time = ruler->draggingMarkerDVDTime();
    if (time <= primaryStreamEnd()) {
        const DVDOID primary = tracks.getTrackVideoStreamID(ownerTrackID(), 0);
        DVDStreamInterface(*project()).getStreamGOPAdjustedSCR(primary, &time, 0, false, true);
    }
    if (tracks.markerForTrack(ownerTrackID(), oid, time)) {
        // Another marker stands there: the model keeps this one where it was.
        ruler->removeMarker(marker);
        ruler->invalidateMarkers();
        warnUserMarkerAlreadyExistsAt(time);
    } else {
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        const DVDErrorPtr before = errors.currentError();
        const uint32_t frame = openNamedUndoFrame(QStringLiteral("Move Marker"));
        markers.setMarkerPos(oid, time);
        closeUndoFrame(frame);
        if (markers.getMarkerPos(oid) != time) {
            // Refused by the track (a chapter past the movie's end): the marker goes back, and the
            // author learns why.
            const DVDErrorPtr refusal = errors.currentError();
            if (refusal && refusal != before) {
                warnUserMarkerRefused(refusal->message());
                errors.clear();
            } else {
                videoRowAssert("aCheckMarkerSCR == aStartSCR", __func__);
            }
        }
        const float x = markerLocationForSCR(markers.getMarkerPos(oid));
        if (marker->markerLocation() != x)
            marker->setMarkerLocation(x);
        ruler->update();
    }
    updateViewerWithDVDTime(playCursorDVDTime());
}

bool VEZIVideoStreamView::rulerShouldRemoveMarker(VEZITimescaleView*, QAVTimelineMarker* marker) const
{
    return marker && marker->isRemovable();
}

void VEZIVideoStreamView::rulerDidRemoveMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker)
{
    const DVDOID oid = ruler ? ruler->itemOIDForMarker(marker) : 0;
    if (project() && isValidOID(oid))
        DVDTrackInterface(*project()).deleteTrackMarker(ownerTrackID(), oid);
}

// ---- Keeping the ruler in step with the model ----

void VEZIVideoStreamView::handleTrackChildAdditions(const Platform::Notification& note)
{
    VEZITimescaleView* ruler = primaryVideoStreamTimescaleView();
    if (!project() || !ruler || !isPrimaryVideoStreamView())
        return;
    MethodsFromInterfaceLayer ui(*project());
    DVDOID oid = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
    if (ui.getClassID(oid) != eDVDMarker_CLASSID)
        return;
    const float x = markerLocationForSCR(DVDMarkerInterface(*project()).getMarkerPos(oid));
    QAVTimelineMarker* marker = ruler->markerForOID(oid);
    if (!marker) {
        marker = ruler->addRulerMarkerAt(x, oid);
        ruler->selectMarker(marker, false, true);
    }
    if (marker)
        marker->setValue(QAVXHIMetricsHelper::themeValueFromMarkerOID(oid, project()));
    _invalidateViewAndRulerAtLocation(x);
    postMarkerChangedNotification(x);
}

void VEZIVideoStreamView::handleTrackChildDeletions(const Platform::Notification& note)
{
    VEZITimescaleView* ruler = primaryVideoStreamTimescaleView();
    if (project() && ruler && isPrimaryVideoStreamView()) {
        const DVDOID oid = DVDMessageHelper::getOIDFromChildPropertyInNotification(note);
        if (QAVTimelineMarker* marker = ruler->markerForOID(oid)) {
            const float x = marker->markerLocation();
            _invalidateViewAndRulerAtLocation(x);
            postMarkerChangedNotification(x);
            ruler->removeMarker(marker);
        }
    }
    postProjectSelectionNotificationForOID(ownerTrackID());
}

void VEZIVideoStreamView::handleTrackChildPropertyChanges(const Platform::Notification& note)
{
    if (!project())
        return;
    MethodsFromInterfaceLayer ui(*project());
    const DVDOID source = DVDMessageHelper::getSourceInNotification(note);
    const auto property = std::dynamic_pointer_cast<DVDProperty>(DVDMessageHelper::getPropertyInNotification(note));
    if (!property)
        return;
    const QString name = property->getPersistenceNameNS();
    VEZITimescaleView* ruler = isPrimaryVideoStreamView() ? primaryVideoStreamTimescaleView() : nullptr;
    if (ui.getClassID(source) != eDVDMarker_CLASSID || !ruler) {
        if (name == QLatin1String("DisplayMode"))
            invalidate(rect());
        return;
    }
    QAVTimelineMarker* marker = ruler->markerForOID(source);
    if (name == QLatin1String("MarkerType")) {
        // The rows draw the marker where the model keeps it. The ruler may hold none for it now: a
        // change of the rows' scale has it make its markers again at its next paint, with their kinds.
        if (marker)
            marker->setValue(QAVXHIMetricsHelper::themeValueFromMarkerOID(source, project()));
        const float x = markerLocationForSCR(DVDMarkerInterface(*project()).getMarkerPos(source));
        _invalidateViewAndRulerAtLocation(x);
        postMarkerChangedNotification(x);
    } else if (name == QLatin1String("Duration") || name == QLatin1String("Name")) {
        if (marker)
            ruler->update();
    } else if (name == QLatin1String("TimePosition")) {
        const uint64_t before = DVDMessageHelper::getOldValueFromULIntegerPropertyInNotification(note);
        const uint64_t after = DVDMessageHelper::getValueFromULIntegerPropertyInNotification(note);
        if (before == after)
            return;
        _invalidateViewAtMarkerSCR(before);
        postMarkerChangedNotification(markerLocationForSCR(before));
        const float x = markerLocationForSCR(after);
        if (marker)
            marker->setMarkerLocation(x);
        _invalidateViewAndRulerAtLocation(x);
        postMarkerChangedNotification(x);
        VEZIUserPreferences prefs;
        if (prefs.getMarkerAutoName() == kVideoRowTimeCodeBasedName && prefs.getCheckForUpdateTimeCodeBasedMarkerName())
            DVDMarkerInterface(*project()).setMarkerName(source, markerTCBasedNameFromSCR(after));
    }
}

// ---- Export ----

bool VEZIVideoStreamView::canExportMPEGFile() const
{
    if (!project() || !isValidOID(streamID()))
        return false;
    DVDStreamInterface streams(*project());
    const DVDRangeListPtr ranges = streams.getRangeListOfStream(streamID());
    if (!ranges || ranges->numRanges() == 0 || streams.getNumStreamClips(streamID()) == 0)
        return false;
    DVDAssetInterface assets(*project());
    DVDClipInterface clips(*project());
    for (uint32_t i = 0; i < streams.getNumStreamClips(streamID()); ++i)
        if (assets.getAssetType(clips.getClipAssetID(streams.getStreamClipID(streamID(), i))) == DVDAsset::eASSETTYPE_PICTURE)
            return false;
    const DVDOID firstAsset = clips.getClipAssetID(streams.getStreamClipID(streamID(), 0));
    if (dynamic_cast<DVDVimoH264VideoAsset*>(MethodsFromInterfaceLayer(*project()).getDataObject(firstAsset)))
        return false;
    return streams.isStreamReadyForMpegExport(streamID());
}

void VEZIVideoStreamView::exportMPEGFile()
{
    if (!canExportMPEGFile()) {
        QApplication::beep();
        return;
    }
    QString folder = m_LastOpenSavePanelDir;
    if (folder.isEmpty())
        folder = QDir::home().filePath(QStringLiteral("Documents"));
    const QString proposed = MethodsFromInterfaceLayer(*project()).getPropertyName(streamID()) + QStringLiteral(".mpg");
    window()->activateWindow();
    const QString path = QFileDialog::getSaveFileName(window(), videoRowText("Save Stream As MPEG"),
                                                      QDir(folder).filePath(proposed), QStringLiteral("MPEG (*.mpg)"));
    if (path.isEmpty())
        return;
    QString file = path;
    if (QFileInfo(file).suffix().compare(QLatin1String("mpg"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".mpg");
    saveStreamToMPEGFilePath(file);
    setLastOpenSavePanelDirectory(QFileInfo(file).absolutePath());
}

bool VEZIVideoStreamView::saveStreamToMPEGFilePath(const QString& path)
{
    if (!project() || DVDStreamInterface(*project()).getNumStreamClips(streamID()) == 0)
        return false;
    VideoRowExportProgress caller;
    ModalProgressController progress(&caller);
    progress.openBarberPoleSheet(window(), videoRowText("ExportingMpegFile"));
    progress.setSubText(videoRowText("MightTakeAMinute"));
    const uint64_t length = DVDTrackInterface(*project()).getPrimaryStreamLength(ownerTrackID());
    const DVDRangeListPtr ranges = DVDStreamInterface(*project()).getRangeListOfStream(streamID());
    const uint64_t streamLength = ranges ? ranges->listMaximum() : length;
    const auto asset = DVDStreamInterface(*project()).createStreamVirtualVideoAsset(streamID(), 0, 0, streamLength, true);
    int32_t status = -1;
    // The stream goes to a file beside the chosen one first: a failed export leaves what was there.
    const QString partial = path + QStringLiteral(".partial");
    if (asset)
        status = asset->writeVirtualVideoAssetToFile(partial);
    if (status == 0 && std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0)
        status = -1;
    if (status != 0)
        QFile::remove(partial);
    progress.closeSheet();
    if (status != 0)
        QApplication::beep();
    return status == 0;
}
