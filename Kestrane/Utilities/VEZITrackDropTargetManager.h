// Drops that make tracks and clips. A drop on a track (or, with no track yet, on the disc or its
// track folder) appends the dropped video, pictures and audio to the track's streams, a video with
// its audio; without a track one is made. makeMultipleTracks makes one new track at the end of the
// disc per dragged video (with its audio) or audio item, stopping at the first item that fails:
// tracks made so far stay. Dropped files are imported first, after the drop returned (a drop's
// files 10 ms later, makeMultipleTracks' at order 500 of the end-of-turn queue), and each drop,
// import included, is one undo step. The disc standard's limit of tracks, stories and slideshows
// together holds: at the limit nothing happens; near it the author may go on with as many as fit.
//
// Every answer says what happened: true only when the dropped items were added (a clip whose asset
// was replaced counts), false when nothing of them could be.
#pragma once

#include "VEZIDragNDropManager.h"

// Clips dragged inside the track editor: the same property list as the project items.
inline const QString VEZIDragDropTrackItemsPboardType = QStringLiteral("application/x-vantaro-track-items");

// Drag types of the track editor's own clips.
enum VEZITrackDragType : int32_t {
    eDT_VIDEOCLIP = 29,
    eDT_VIDEOCLIPS = 30,
    eDT_AUDIOCLIP = 31,
    eDT_AUDIOCLIPS = 32,
    eDT_SUBTITLECLIPS = 34,
};

class VEZITrackDropTargetManager : public VEZIDragNDropManager {
public:
    // Target 0: no track yet (a drop then makes one).
    static std::shared_ptr<VEZITrackDropTargetManager> trackDropTargetManagerWithTargetOID(DVDOID target,
                                                                                           VEZIProject& project);
    static constexpr int kDelayedMakeOrder = 500;

    // Clips dragged in the track editor, else the base classification.
    static int32_t determineDragTypeFromSender(const QMimeData& drag, VEZIProject& project, bool quickCheck = true);

    // A drop on the track (subTarget: the stream that takes the clips, a clip whose asset a video
    // replaces, or 0 for the track's first streams). With a module (an outline or graph item) a
    // track item is refused. Files are imported and added 10 ms later (answer true then).
    bool performDefaultDragOperation(const QMimeData& drag, DVDOID subTarget, QPointF dropPoint,
                                     QAVModule* module = nullptr) override;
    // Adds the dragged project items to the track (made when there is none), in one undo step.
    bool setTrackWithAssetsUsingMarkers(bool useMarkers = false);
    // Files dropped on a stream row: their project items (imported, failures shown), none when
    // nothing could be imported. The row adds them itself.
    std::optional<QList<VEZIProjectItem>> arrayOfProjectItemsForPathArray(const QStringList& paths);

    // The drag held still over the track: keeps the sub-target and drop point and chooses between the
    // palette hooks (a stream or clip under the pointer and a drag of a picture, shape, video, track,
    // menu or slideshow: the marker palette; else the track palette). A track offers no palette: both
    // hooks do nothing here.
    void createDropTargetWindow(const QMimeData& drag, const QPoint& screenPoint, DVDOID subTarget,
                                QPointF dropPoint) override;

    // True when the tracks were made, or when dropped files are to be made into tracks later.
    bool makeMultipleTracks(const QMimeData& drag);
    bool createTrackFromProjectItem(const VEZIProjectItem& item);

protected:
    using VEZIDragNDropManager::VEZIDragNDropManager;
    // The too-many-tracks question: true for Continue.
    virtual bool _runTooManyTracksAlertPanel();
    virtual void setupTrackDropTargetWindow(int32_t dragType, const QPoint& location);
    virtual void setupMarkerDropTargetWindow(int32_t dragType, const QPoint& location);

private:
    void _performDelayedMakeMultipleTracks();
    bool _makeMultipleTracks();
    void _performDelayedDragOperationForFileDragToModule();
    void _performDelayedDragOperationForFileDragToTrackEditor();
    bool _doTrackEditorDrag();
    bool addDraggedItemsToTrack();
    // A new, empty track appended to the disc's tracks; its id (invalid after a failure, shown).
    DVDOID _dropMakesNewTrack();
    bool _dropAddsVideoAssetOID(DVDOID video, bool clearStream);
    bool _dropAddsAudioAssetOID(DVDOID audio, bool clearStream);
    bool _dropAddsVideoAssetOID(DVDOID video, DVDOID audio, bool clearStream);
    uint64_t durationOf(DVDOID asset) const;
    // The clip takes the asset's name, its stream is selected; for a video clip the track gets the
    // asset's markers while it has fewer than two, and its first video stream's first clip names it.
    void takeNewClip(DVDOID stream, DVDOID clip, DVDOID asset, bool video);
};
