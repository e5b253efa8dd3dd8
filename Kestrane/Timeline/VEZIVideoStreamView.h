// VEZIVideoStreamView: the row of a video stream of a track, the primary video stream (stream 0)
// or one of its angles. It adds to the stream row what video needs: which drags it accepts and how
// a dropped video, video with its audio or picture becomes a clip (with the legality tests of the
// primary stream and of angles), thumbnails at the chapter markers inside its clips, the transition
// ornament, the insertion indicator, export of the stream to an MPEG file, and, on the primary
// row, the link to the time ruler: its units, scale and play cursor, and the ruler-client
// operations that turn marker drags on the ruler into marker edits (spacing, snapping, adding,
// moving, removing), the markers embedded in dropped files, and the marker warnings.
// Main thread only.
#pragma once

#include "Timeline/VEZIStreamView.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class VEZITimescaleView;
class VEZIProjectItem;
class QAVTimelineMarker;
class QMenu;

inline const QString VEZIMarkerChangedNotification = QStringLiteral("VEZIMarkerChangedNotification");
inline const QString kDVDMarkerLocationChangedKey = QStringLiteral("DVDMarkerLocationChanged");
inline const QString kDVDTrackingMarkerOIDKey = QStringLiteral("DVDTrackingMarkerOID");

// Import metrics of embedded or listed chapter markers: found, added (new cells), met an existing
// marker, omitted; of the omitted ones those before the track's start, too close to another marker
// and too near the movie's end (the rest met the track's limits); of the added ones those moved to
// where a chapter can begin.
struct VEZIMarkerImportMetrics {
    uint16_t found = 0;
    uint16_t added = 0;
    uint16_t existing = 0;
    uint16_t omitted = 0;
    uint16_t beforeStart = 0;
    uint16_t tooClose = 0;
    uint16_t nearEnd = 0;
    uint16_t moved = 0;
};

class VEZIVideoStreamView : public VEZIStreamView {
public:
    static constexpr int kMaxNumDVDVideoStreams = 9;
    static constexpr float kEndOfStreamGravity = 10;

    explicit VEZIVideoStreamView(QWidget* parent = nullptr);
    ~VEZIVideoStreamView() override;

    void initWithTrackOwnerID(DVDOID track, DVDOID stream) override;
    void addDVDObserversForProject(VEZIProject* project) override;
    void removeDVDObserversForProject(VEZIProject* project) override;

    // ---- Queries ----
    bool isPrimaryVideoStreamView() const;
    // The horizontal ruler of the enclosing stream scroll view, else the one set here.
    VEZITimescaleView* primaryVideoStreamTimescaleView() const;
    void setTimescaleView(VEZITimescaleView* ruler);
    uint64_t tapeOffsetSCR() const;
    float pixelOffsetFromDVDTapeTime() const;
    bool isDraggingMarker() const { return isValidOID(m_DraggingMarkerOID); }
    DVDOID draggingMarkerOID() const { return m_DraggingMarkerOID; }
    // Set by the ruler while it follows the mouse.
    void setRulerTracking(bool on) { m_MouseTracking = on; }
    bool isRulerTracking() const { return m_MouseTracking; }
    int32_t timeCodeFormat() const;
    // 0.4 of the disc's DVD time per second, truncated.
    uint64_t minimumChapterSpacing() const;
    void autoscroll(QPointF clientPoint);

    // ---- Drops ----
    bool canHandleDragType(int32_t dragType) const override;
    bool projectItemHasCompatibleAsset(const VEZIProjectItem& item) const override;
    bool projectItemHasCompatibleMediaClip(const VEZIProjectItem& item) const override;
    DVDOID addClipForProjectItem(const VEZIProjectItem& item, uint64_t time) override;
    DVDOID addClipForAsset(DVDOID asset, uint64_t time) override;
    bool checkIfClipIsLegal(DVDOID asset, uint64_t time) override;
    bool checkIfClipMatchesExistingClips(DVDOID clip, uint64_t time) override;
    bool checkIfAssetIsLegalAsPrimaryVideo(DVDOID asset, uint64_t time);
    bool checkIfAssetIsLegalAsAngle(DVDOID asset, uint64_t time);
    uint64_t constrainAssetToSMPTETime(DVDOID asset, uint64_t defaultTime) const override;
    uint64_t defaultSlideDuration() const;

    // ---- Drawing ----
    void drawRectForClipID(const QRectF& dirty, DVDOID clip, const QRectF& clipBounds) override;
    void drawThumbnailsInRect(const QRectF& dirty, DVDOID clip, const QRectF& clipBounds);
    QSizeF thumbnailSize() const;
    QImage getThumbnailImageAtDVDTime(uint64_t time, QSizeF size) const;
    // The row's thumbnail of the stream at the time, from the pictures it has made; a picture not made
    // yet is made once the paint is over (the frame is decoded from the head of its group of pictures,
    // seconds for a long group) and its frame then redrawn: null until then.
    QImage thumbnailForDrawingAtDVDTime(uint64_t time, QSizeF size, const QRectF& frame);
    QRectF adjustInteriorRect(const QRectF& rect, DVDOID clip) const override;
    void setInsertionIndicatorTime(uint64_t time) override;
    void drawInsertionPointInRect(const QRectF& rect) override;
    float invalidateMarkerLineLocation(float x) override;
    // The play cursor's line without the thumbnail under it.
    float invalidatePlayCursorLocation(float x) override { return VEZIStreamView::invalidateMarkerLineLocation(x); }
    void invalidateStreamClip(DVDOID clip) override;
    // The clip's picture was made anew (in the background): the row's thumbnails of its asset are
    // made again and the clip drawn again.
    void invalidateThumbnailForClip(DVDOID clip);
    void handleClipDeletions(const Platform::Notification& note) override;
    // How many thumbnails the last draw made (for the window tests).
    int thumbnailsDrawn() const { return m_thumbnailsDrawn; }

    // ---- Ruler ----
    void updateRulerUnits();
    void updateRulerConversionFactor();
    QString rulerObjectValueForHashLocation(double units) const;
    using VEZIStreamView::setPlayCursorDVDTime;
    float setPlayCursorDVDTime(uint64_t time, bool updateRuler);
    uint64_t playCursorDVDTimeOnGOP(bool onGOP) const;
    void setPlayHeadVisible(bool visible);
    void updateViewerWithDVDTime(uint64_t time) override;

    // ---- Markers ----
    DVDOID addMarkerOfType(uint8_t type, uint64_t time);
    DVDOID addMarkerOfTypeAtPoint(uint8_t type, QPointF point);
    bool spaceForMarker(DVDOID marker, uint64_t time, uint64_t* nextLegalTime) const;
    bool spaceForMinChapterDurationAtTime(uint64_t time) const { return spaceForMarker(0, time, nullptr); }
    QString markerTCBasedNameFromSCR(uint64_t time) const;
    // Whether the marker items of the context menu are enabled for a point of the row.
    bool canAddMarkerToMediaClipEndAtPoint(QPointF point) const;
    void applyEmbeddedMarkersFromClipOID(DVDOID clip);
    // The import's metrics; cancelled is set when the user stopped it.
    VEZIMarkerImportMetrics _applyEmbeddedMarkersFromClipOID(DVDOID clip, bool* cancelled = nullptr);
    QString finishedImportMarkerListMessage(const VEZIMarkerImportMetrics& metrics, bool wasCanceled) const;
    // The summary sheet; lines (what the list skipped or why it was refused) follow the counts.
    void displayFinishedImportMarkerListSheetForFilename(const QString& path, const VEZIMarkerImportMetrics& metrics,
                                                         bool wasCanceled, const QStringList& lines = {});
    // reason: the track's own refusal, when it gave one.
    void warnUserMaximumNumberOfMarkersAlreadyExists(const QString& reason = QString());
    // The track refused to place a marker, for the reason given.
    void warnUserMarkerRefused(const QString& reason);
    void warnUserSomeMarkersWereOmitted();
    void warnUserMarkerAlreadyExistsAt(uint64_t time);
    void postMarkerChangedNotification(float x);

    // The ruler's client operations.
    bool rulerShouldAddMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker) const;
    float rulerWillAddMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker, float x);
    void rulerDidAddMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker);
    bool rulerShouldMoveMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker) const;
    float rulerWillMoveMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker, float x);
    void rulerDidMoveMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker);
    bool rulerShouldRemoveMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker) const;
    void rulerDidRemoveMarker(VEZITimescaleView* ruler, QAVTimelineMarker* marker);
    float _rulerWillMovePlayCursor(QAVTimelineMarker* cursor, float x);

    // ---- Export ----
    // The export item's enabling: no still clip, a non-empty stream whose first clip is not H.264.
    bool canExportMPEGFile() const;
    void exportMPEGFile();
    // Writes the stream to the file; false (and the beep) when it could not.
    bool saveStreamToMPEGFilePath(const QString& path);
    QString lastOpenSavePanelDirectory() const { return m_LastOpenSavePanelDir; }
    void setLastOpenSavePanelDirectory(const QString& dir) { m_LastOpenSavePanelDir = dir; }

    // The row's context menu for a point of the row, its items connected to their commands.
    std::unique_ptr<QMenu> contextMenuAtPoint(QPointF point);
    // Makes this primary row the client of the ruler of its scroll view.
    void bindToRuler();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    uint64_t snapMarkerTime(uint64_t time) const;
    uint64_t primaryStreamEnd() const;
    void handleTrackChildAdditions(const Platform::Notification& note);
    void handleTrackChildDeletions(const Platform::Notification& note);
    void handleTrackChildPropertyChanges(const Platform::Notification& note);
    void _invalidateViewAndRulerAtLocation(float x);
    void _invalidateViewAtMarkerSCR(uint64_t time);
    void _invalidateClipsAtMarkerLocation(float x);
    void _updateRulerIfFirstVideoClipChanges(DVDOID clip);
    QColor thumbnailBorderColorForClipOID(DVDOID clip) const;

    DVDOID m_DraggingMarkerOID = 0;
    QString m_LastOpenSavePanelDir;
    bool m_MouseTracking = false;
    bool m_ScrollDuringPlayback = false;
    QPointer<VEZITimescaleView> m_explicitRuler;
    Platform::ObserverGroup m_trackObservers{this};
    Platform::ObserverGroup m_rulerObservers{this};
    int m_thumbnailsDrawn = 0;
    // The thumbnails made, by the clip's asset and its file (with the size and modification time the
    // asset last read it at), the time in the asset and the size.
    struct ThumbnailKey {
        DVDOID asset = 0;
        QString file;
        uint64_t fileSize = 0;
        uint32_t fileDate = 0;
        uint64_t assetTime = 0;
        int width = 0, height = 0;
        auto tied() const { return std::tie(asset, file, fileSize, fileDate, assetTime, width, height); }
        bool operator<(const ThumbnailKey& other) const { return tied() < other.tied(); }
        bool operator==(const ThumbnailKey& other) const { return tied() == other.tied(); }
    };
    struct PendingThumbnail {
        ThumbnailKey key;
        uint64_t time = 0;
        QSizeF size;
        QRectF frame;
        DVDOID clip = 0;
    };
    void makePendingThumbnails();
    std::map<ThumbnailKey, QImage> m_thumbnails;
    std::vector<PendingThumbnail> m_pendingThumbnails;
    uint64_t m_playCursorDragTime = kNoTime; // the frame (or GOP) the dragged play cursor stands on
    bool m_applyingEmbedded = false;
};
