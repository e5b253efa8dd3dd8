// VEZIStreamView: one stream of one track as a row of the track editor. Its clips lie on a time
// axis of DVD time (27 MHz); the row converts between time and pixels, zooms, finds the clip under
// a point, draws its clips, grid, locked pattern, selection, marker lines and the play cursor, and
// keeps its drawing in step with the model through the model notifications of its stream.
//
// The track editor module makes the rows: it sets the project, binds each row with
// initWithTrackOwnerID(track, stream), gives it the module as its timeline editor host and drives
// zoom, scrolling and the play cursor. A row that is unbound (ids 0) answers 0 for every lookup and
// draws only its background.
//
// VEZIContainerView holds the views of one row. Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/Tools/DVDRangeList.h"
#include "Runtime/NotificationCenter.h"

#include <QCursor>
#include <QImage>
#include <QRectF>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QMimeData;
class QDropEvent;
class QTimer;
class QPainter;
class VEZIProject;
class VEZIProjectItem;
class QMenu;
class VEZIStreamView;

// The play-cursor time of the track editor, shared by every row (one track editor at a time).
extern uint64_t gCachedPlayCursor;

// What a row asks of the track editor module that shows it.
class VEZITimelineEditorHost {
public:
    virtual ~VEZITimelineEditorHost() = default;
    // The track the module edits.
    virtual DVDOID timelineEditorOID() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void stop() = 0;
    virtual bool isPreviewModuleVisible() const = 0;
    virtual bool hasCurrentPreviewModule() const = 0;
    // The stream's "StreamAttribute" changed: the module updates the row header's lock button.
    virtual void setLockedStateForStream(DVDOID stream) = 0;
    // A row's context menu is about to show: the module adds its own items.
    virtual void timelineContextMenuWillShow(QMenu&, VEZIStreamView*) {}
};

// A time range of the timeline: start and duration.
struct VEZIDVDRange {
    uint64_t location = 0;
    uint64_t length = 0;
    bool operator==(const VEZIDVDRange&) const = default;
};

// A colour and how many of the following rectangles it fills.
struct VEZIRectangleRun {
    QColor color;
    int count = 0;
};
// Fills each run's rectangles in its colour; the number of runs drawn.
int _drawRectangleRuns(QPainter& painter, const VEZIRectangleRun* runs, int runCount, const QRectF* rects);

// Notification names and user-info keys of the rows.
inline const QString VEZIStreamContentDidChangeNotification = QStringLiteral("VEZIStreamContentDidChangeNotification");
inline const QString VEZIStreamSelectionDidChangeNotification = QStringLiteral("VEZIStreamSelectionDidChangeNotification");
inline const QString VEZILanguageChangedNotification = QStringLiteral("VEZILanguageChangedNotification");
inline const QString VEZIPlayCursorLocationChangedNotification = QStringLiteral("VEZIPlayCursorLocationChangedNotification");
inline const QString VEZICursorChangedNotification = QStringLiteral("VEZICursorChangedNotification");
inline const QString VEZITrackZoomChangedNotification = QStringLiteral("VEZITrackZoomChangedNotification");
inline const QString VEZIResizedClipStartNotification = QStringLiteral("VEZIResizedClipStartNotification");
inline const QString VEZIResizedClipEndNotification = QStringLiteral("VEZIResizedClipEndNotification");
inline const QString kDVDPlayCursorDVDTimeKey = QStringLiteral("DVDPlayCursorDVDTime");
inline const QString kDVDMovePlayHeadLocationKey = QStringLiteral("DVDMovePlayHeadLocation");
inline const QString kDVDAcquirePreviewModuleKey = QStringLiteral("DVDAcquirePreviewModule");
inline const QString kDVDPlayCursorLocationKey = QStringLiteral("DVDPlayCursorLocation");
inline const QString kDVDOldPlayCursorLocationKey = QStringLiteral("DVDOldPlayCursorLocation");
inline const QString kDVDCursorLocationChangedKey = QStringLiteral("DVDCursorLocationChanged");
inline const QString kDVDPreviewUpdateNeededKey = QStringLiteral("DVDPreviewUpdateNeeded");
inline const QString kNewDVDTimeKey = QStringLiteral("NewDVDTime");
inline const QString kTimelinePlayCursorExtProp = QStringLiteral("QAV:Timeline:PlayCursor");

class VEZIStreamView : public QWidget {
public:
    // Theme states of rows and clips.
    enum ThemeState : int32_t { kThemeNormal = 0, kThemeMoving = 2, kThemeDisabled = 4, kThemeGhost = 5 };
    static constexpr uint64_t kNoTime = ~uint64_t(0);

    explicit VEZIStreamView(QWidget* parent = nullptr);
    ~VEZIStreamView() override;

    // ---- Class-wide state ----
    // Read once from the user default "DisplayTimelineGrid" (settable for the preferences).
    static bool displaysTimelineGrid();
    static void setDisplaysTimelineGrid(bool on);
    static QCursor resizeLeftCursor();
    static QCursor resizeRightCursor();

    // ---- Binding ----
    // Moves the model observers from the current stream to the new one; ids 0 and 0 unbind.
    virtual void initWithTrackOwnerID(DVDOID track, DVDOID stream);
    // A null project first unbinds. Observers are added by initWithTrackOwnerID.
    void setProject(VEZIProject* project);
    VEZIProject* project() const { return m_Project; }
    DVDOID streamID() const { return m_StreamOID; }
    void setStreamID(DVDOID stream) { m_StreamOID = stream; }
    DVDOID ownerTrackID() const { return m_OwnerTrackOID; }
    void setTimelineEditorHost(VEZITimelineEditorHost* host) { m_host = host; }
    // The host when it edits this row's track; none otherwise.
    VEZITimelineEditorHost* timelineEditor() const;
    bool isPlaying() const;
    bool isEnabled() const;
    bool isEditable() const;
    bool isNTSC() const;
    uint64_t scrPerFrame() const;
    uint64_t scrPerSecond() const;
    bool isSelected() const;
    void setSelected(bool selected);
    // A row is always flipped: y grows downwards.
    bool isFlipped() const { return true; }
    void showAlertSheetForString(const QString& message, const QString& title);

    // ---- Time and pixels ----
    double scrPerPixel() const { return _scrPerPixel; }
    double convertDVDTimeToPixel(uint64_t time) const;
    double convertDVDTimeToPixelWithoutRounding(uint64_t time) const;
    uint64_t convertPixelToDVDTime(double x) const;
    float markerLocationForSCR(uint64_t time) const { return float(convertDVDTimeToPixel(time)); }
    QRectF convertDVDRangeToRect(VEZIDVDRange range) const;
    VEZIDVDRange convertRectToDVDRange(const QRectF& rect) const;
    QRectF getMediaClipRectFromStartTime(uint64_t start, uint64_t end) const;
    QRectF getMediaClipRect(DVDOID clip, uint64_t start) const;
    QRectF getMediaClipRect(DVDOID clip) const;

    // ---- Zoom, scrolling and size ----
    void getTrackMinWidth(float* minWidth, float* maxTrackWidth, uint64_t* trackLength) const;
    bool zoomToWidth(float width);
    bool zoomToValue(float value);
    bool zoomToDVDRange(VEZIDVDRange range);
    bool zoomToFit();
    bool setVisibleRect(const QRectF& rect) { return zoomToDVDRange(convertRectToDVDRange(rect)); }
    bool canZoom() const;
    float zoomValue() const { return m_Zoom; }
    void setZoomValue(float value);
    float trackWidth() const { return _trackWidth; }
    void setTrackWidth(float width);
    void sizeToFit();
    void peerZoomChanged(VEZIStreamView* other);
    void scrollToLocation(float x);
    void scrollPlayCursorToCenterWithOffset(float offset);
    float _halfVisibleWidth() const;
    float streamHeight() const { return float(height()); }
    void setStreamHeight(float height);
    // The part of the row that its enclosing views show, in row coordinates.
    QRectF visibleRect() const;

    // ---- Clips and hit testing ----
    DVDOID mediaClipOIDAtPoint(QPointF point) const;
    DVDOID mediaClipOIDAtXOffset(float x) const { return mediaClipOIDAtDVDTime(convertPixelToDVDTime(x)); }
    DVDOID mediaClipOIDAtDVDTime(uint64_t time) const;
    int32_t clipIndexAtOrBeforePixel(float x, const DVDRangeList* list) const;
    int32_t clipIndexAtOrAfterPixel(float x, const DVDRangeList* list) const;
    DVDOID _clipOIDFromIndex(int32_t index, const DVDRangeList* list) const;
    uint64_t _clipStartTimeAtIndex(int32_t index, const DVDRangeList* list) const;
    DVDOID _clipOIDFromClipStartTime(uint64_t time, const DVDRangeList* list) const;
    QRectF _clipRectFromIndex(int32_t index, const DVDRangeList* list) const;
    DVDOID capturedMediaClipOID();
    void setCapturedMediaClipOID(DVDOID clip) { m_CapturedMediaClipOID = clip; }
    bool _isAssetOID(DVDOID oid) const;
    bool _isMediaClipOID(DVDOID oid) const;
    virtual int32_t indexForOID(DVDOID oid) const;
    virtual QString getMediaClipLabel(DVDOID clip) const;
    virtual float themeSizeForOID(DVDOID) const { return 0; }

    // ---- Play cursor ----
    uint64_t playCursorDVDTime() const { return getTimelineExtProp_PlayCursor(); }
    float playCursorLocation() const { return markerLocationForSCR(playCursorDVDTime()); }
    float setPlayCursorDVDTime(uint64_t time);
    uint64_t playCursorDVDTimeOnFrameBoundary() const;
    uint64_t getTimelineExtProp_PlayCursorCached(bool cached) const;
    uint64_t getTimelineExtProp_PlayCursor() const { return getTimelineExtProp_PlayCursorCached(true); }
    void setTimelineExtProp_PlayCursor(uint64_t time, bool cached);
    void setTimelineExtProp_PlayCursor(uint64_t time) { setTimelineExtProp_PlayCursor(time, true); }

    // ---- Insertion indicator (the primary video row shows it) ----
    virtual void setInsertionIndicatorTime(uint64_t) {}
    void hideInsertionIndicator() { setInsertionIndicatorTime(kNoTime); }
    uint64_t insertionIndicatorTime() const { return m_InsertionTime; }

    // ---- Drawing ----
    virtual void drawRect(const QRectF& dirty);
    void drawBackgroundInRect(const QRectF& rect);
    virtual void drawClipsInRect(const QRectF& rect);
    void drawGridLinesInRect(const QRectF& rect);
    void drawLockedOverlayInRect(const QRectF& rect);
    void drawSelectionRect(const QRectF& rect);
    virtual void drawInsertionPointInRect(const QRectF&) {}
    void drawMarkerLinesInRect(const QRectF& rect);
    virtual void drawClip(DVDOID clip, const QRectF& rect, int32_t themeState, bool isSelected);
    virtual void drawClipOrnamentation(DVDOID, const QRectF&, int32_t, bool) {}
    void drawLabelStringForClip(DVDOID clip, const QRectF& rect, int32_t themeState, bool isSelected);
    virtual QRectF adjustInteriorRect(const QRectF& rect, DVDOID) const { return rect; }
    virtual void drawRectForClipID(const QRectF&, DVDOID, const QRectF&) {}
    static QRectF labelRectForClipInteriorRect(const QRectF& interior, const QRectF& visible, const QFont& font);
    int32_t themeState() const { return isEnabled() ? kThemeNormal : kThemeDisabled; }
    int32_t themeStateForOID(DVDOID clip) const;
    QRectF markerRectForLocation(float x) const;
    void drawPlayCursorInRect(const QRectF& rect);
    void drawPlayCursorAtLocation(float x);
    QRectF selectionRect() const { return m_CurSelectionRectangle; }
    void setSelectionRect(const QRectF& rect);
    // The rectangle limited to the visible area grown by 10 pixels.
    QRectF cgSafeRect(const QRectF& rect) const;
    void setDraggingClip(bool dragging) { m_DraggingClip = dragging; }
    void setDraggedClipOID(DVDOID clip) { m_DraggedClipOID = clip; }
    void setDraggedAssetOID(DVDOID asset) { m_DraggedAssetOID = asset; }

    // ---- Invalidation ----
    void setNeedsDisplayInRect(const QRectF& rect, bool ensureMinClipWidth);
    QRectF _adjustRectForMinClipWidthIfVisible(const QRectF& rect) const;
    QRectF invalidClipRectForOID(DVDOID clip) const;
    virtual void invalidateStreamClip(DVDOID clip);
    void invalidateMovedStreamClip(DVDOID clip, uint64_t oldStart);
    void invalidateResizedStreamClip(DVDOID clip, uint64_t oldDuration);
    virtual float invalidateMarkerLineLocation(float x);
    virtual float invalidatePlayCursorLocation(float x);
    // Everything the row asked to redraw since the last call (for the window tests and the
    // module's overlay): the union of the invalidated rectangles.
    QRectF takeInvalidatedRect();

    // ---- Play cursor during playback ----
    void setPlayCursorAtLocation(float x, bool updateImmediately);
    void setSpeedupPreviewByCachingViewContents(bool flag);
    bool cachingToSpeedPreview() const { return m_CachingToSpeedPreview; }
    void setCachingToSpeedPreview(bool on) { m_CachingToSpeedPreview = on; }
    bool overlayingToSpeedPreview() const { return m_OverlayingToSpeedPreview; }
    void setOverlayingToSpeedPreview(bool on) { m_OverlayingToSpeedPreview = on; }

    // ---- Drops (the rows say what they take and how a dropped item becomes a clip) ----
    // The drag types of VEZIDragNDropManager that the row takes.
    virtual bool canHandleDragType(int32_t) const { return false; }
    virtual bool projectItemHasCompatibleAsset(const VEZIProjectItem&) const { return false; }
    virtual bool projectItemHasCompatibleMediaClip(const VEZIProjectItem&) const { return false; }
    // The new clip's id; 0 when none was made.
    virtual DVDOID addClipForProjectItem(const VEZIProjectItem& item, uint64_t time);
    virtual DVDOID addClipForAsset(DVDOID, uint64_t) { return 0; }
    virtual bool checkIfClipIsLegal(DVDOID, uint64_t) { return true; }
    virtual bool checkIfClipMatchesExistingClips(DVDOID, uint64_t) { return true; }
    // A picture dropped onto a clip of the row that the row takes as the clip's new content.
    virtual bool supportsDroppingAssetOntoMediaClipAtDVDTime(DVDOID, uint64_t) const { return false; }
    // Where a dropped asset lands when its recorded start time is obeyed; the default otherwise.
    virtual uint64_t constrainAssetToSMPTETime(DVDOID, uint64_t defaultTime) const { return defaultTime; }
    // Where an item dropped at x lands.
    virtual uint64_t dropTimeForPoint(QPointF point) const { return convertPixelToDVDTime(point.x()); }
    // Classifies the drag (through VEZIDragNDropManager) and answers whether the row takes it at the
    // point: the drag type, the row's tests of the item and of its asset at the drop time.
    bool acceptsDrag(const QMimeData& drag, QPointF point);
    // Adds the dragged item at the point as the row's drop does; the new clip's id or 0. With
    // obeyTimeStamp the asset's recorded start time places it.
    DVDOID performDrop(const QMimeData& drag, QPointF point, bool obeyTimeStamp);
    // Adds, moves or copies the dropped items from the drop time on (one undo step); true when a
    // clip was added or moved. Errors of the drop are shown together in one alert.
    bool _performDragOperationForProjectItemArray(const QList<VEZIProjectItem>& items,
                                                  Qt::KeyboardModifiers modifiers);
    // A clip dropped from a row (copying, or moving it in) at the time: the clip, or 0 when the
    // row refuses it there.
    DVDOID checkIfClipIsLegalByCopying(DVDOID clip, bool copying, uint64_t time);
    QVariantMap savedDragItems() const { return m_savedDragItems; }
    int32_t dragType() const { return m_DragType; }
    uint64_t draggedAssetDuration() const { return m_DraggedAssetDuration; }
    void setDraggedAssetDuration(uint64_t duration) { m_DraggedAssetDuration = duration; }
    uint64_t dropTime() const { return m_DropTime; }
    // Opens a named undo frame of the project's undo manager; closeUndoFrame(0) does nothing.
    uint32_t openNamedUndoFrame(const QString& timelineKey) const;
    void closeUndoFrame(uint32_t frame) const;

    // ---- Selecting, moving and trimming clips with the mouse ----
    // A press on a clip becomes a move after the pointer went this far sideways.
    static constexpr double kMoveStartDistance = 4;
    // A moved clip leaves the row as a drag when the pointer leaves the visible area grown by this
    // much to the left and right (in effect: when it leaves the row up or down).
    static constexpr double kDragOutMargin = 500;
    static constexpr int kAutoscrollMilliseconds = 100;
    // The two trim handles over a clip's edges (empty for a clip 6 pixels wide or less; 3 pixels
    // wide up to 12 pixels, else 6), limited to the visible area.
    struct ResizeHandles {
        QRectF head;
        QRectF tail;
    };
    ResizeHandles resizeHandlesForClipRect(const QRectF& clipRect) const;
    // -1 when the point lies on a clip's head handle, +1 on a tail handle, 0 elsewhere; the clip
    // goes to *clip.
    int resizeEdgeAtPoint(QPointF point, DVDOID* clip) const;
    bool isTrimming() const { return m_ResizingClip; }
    // The rubber band from `from` to `to`: what it newly covers is selected, what it left is
    // deselected (Ctrl toggles instead).
    void selectClipsFromPoint(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers);
    void _rubberBandSelection(bool select, const QRectF& rect, Qt::KeyboardModifiers modifiers);
    void setSelectedState(bool state, DVDOID fromClip, DVDOID toClip, Qt::KeyboardModifiers modifiers);
    void setSelectedStateForIndexes(bool state, int32_t first, int32_t last, Qt::KeyboardModifiers modifiers);
    bool isClipSelected(DVDOID clip) const;
    // Edits through the project; each is one undo step.
    void moveMediaClip(DVDOID clip, uint64_t time);
    DVDOID copyMediaClip(DVDOID clip, uint64_t time);
    // With keepStart a clip of another stream keeps its own start.
    DVDOID addDuplicateForClip(DVDOID clip, uint64_t time, bool keepStart = false);
    bool updateClip(DVDOID clip, DVDOID asset);
    // Legal places asked of the project; nothing changes.
    uint64_t constrainMediaClipToStartTime(DVDOID clip, uint64_t time, bool enforceMinGOP) const;
    virtual uint64_t constrainMediaClipToStreamTime(DVDOID clip, uint64_t time, bool enforceMinGOP) const;
    uint64_t constrainMediaClipToClipTime(DVDOID clip, uint64_t clipTime) const;
    uint64_t constrainMediaClipToEndTime(DVDOID clip, uint64_t time, bool enforceMinGOP) const;
    uint64_t adjustMediaClipToAvoidOverlappedStartTime(DVDOID clip, uint64_t time) const;
    uint64_t adjustMediaClipWithDurationIfOverlapAtTime(DVDOID clip, uint64_t duration, uint64_t time) const;
    // Where a clip (0: something new) put at the point starts.
    uint64_t dropTimeForMediaClip(DVDOID clip, QPointF point) const;
    // Trimming: the shadow of a proposed head or tail (shown in the selection rectangle) and the
    // committed trims.
    int64_t resizeShadowRectHeadForMediaClip(DVDOID clip, int64_t time);
    uint64_t resizeShadowRectTailForMediaClip(DVDOID clip, uint64_t time);
    void resizeMediaClipHead(DVDOID clip, int64_t time);
    void resizeMediaClipTail(DVDOID clip, uint64_t time);
    // After a head trim (the video row moves its markers).
    virtual void updateTimePositionsForClip(DVDOID) {}
    // The commands of the row's menu and keys; they act on the clip under the mouse (0: none).
    enum class ClipCommand { Duplicate, Delete, MoveToPlayCursor, SelectAll };
    bool validateClipCommand(ClipCommand command, DVDOID clipUnderMouse) const;
    void performClipCommand(ClipCommand command, DVDOID clipUnderMouse, Qt::KeyboardModifiers modifiers);
    // Before the context menu shows at the point: an unselected clip there becomes the track's only
    // selected clip; empty space deselects the track's clips.
    void prepareSelectionForContextMenu(QPointF point);
    // Adds Duplicate, Delete, Move to Play Cursor and Select All for the clip at the point.
    void addClipCommandsToMenu(QMenu& menu, QPointF point);
    // The clip under the mouse pointer now; 0 when it is elsewhere.
    DVDOID clipUnderMouse() const;
    // A moved clip that left the row travels as a track item to another row.
    virtual void dragClipFromStream(DVDOID clip, QPointF origin);
    // Copy inside the program, link outside it.
    static Qt::DropActions draggingSourceOperationMaskForLocal(bool local);
    // The drag that this row started and that is under way; none otherwise.
    static VEZIStreamView* currentDragSource();

    // ---- Model notifications ----
    virtual void addDVDObserversForProject(VEZIProject* project);
    virtual void removeDVDObserversForProject(VEZIProject* project);
    DVDOID clipOIDFromDVDNotification(const Platform::Notification& note) const;
    void handleClipAdditions(const Platform::Notification& note);
    virtual void handleClipDeletions(const Platform::Notification& note);
    void handleClipChanges(const Platform::Notification& note);
    void handleClipMoves(const Platform::Notification& note);
    void handlePropertyChanges(const Platform::Notification& note);
    virtual void updateViewerIfPlayCursorFallsWithinMediaClip(DVDOID clip);
    virtual void updateViewerWithDVDTime(uint64_t time);
    virtual bool showClipInViewer(DVDOID clip);
    void postPlayCursorDVDTimeChangedNotification(uint64_t time, bool acquirePreviewModule);
    void postPlayCursorChangedNotification(float newLocation, float oldLocation);
    void postStreamUpdateNotificationForOID(DVDOID oid);
    void postStreamUpdateNotification();
    void postStreamSelectionNotificationForOID(DVDOID oid);
    void postProjectSelectionNotificationForOID(DVDOID oid);
    void invalidatePreviewVirtualAssets();
    void _performDelayedVirtualAssetUpdate();
    void _updateStartOrEndFieldWithDVDTime(uint64_t time, const QString& notificationName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Every redraw request of the row goes through here.
    void invalidate(const QRectF& rect);
    QPainter* painter() const { return m_painter; }
    void setDropTime(uint64_t time) { m_DropTime = time; }
    void storeInsertionTime(uint64_t time) { m_InsertionTime = time; }
    // The row's stream's clip ranges in clip order; none when unbound.
    DVDRangeListPtr rangeList() const;

private:
    // One press of the left button: a rubber band, a move or a trim, until the button comes up.
    enum class PressMode { None, RubberBand, Move, TrimHead, TrimTail };
    struct Press {
        PressMode mode = PressMode::None;
        QPointF point;
        QPointF last;
        Qt::KeyboardModifiers modifiers;
        DVDOID clip = 0;
        DVDOID previous = 0;
        QRectF clipRect;
        QPointF hotspot;
        bool moveBegun = false;
        double shadowX = 0;
        QRectF lastShadow;
        uint32_t selectedBefore = 0;
        bool bandRightward = true;
        bool haveHead = false;
        int64_t shadowHead = 0;
        uint64_t shadowTail = 0;
        QPointF autoscrollPoint;
    };
    void beginRubberBand(QPointF point, Qt::KeyboardModifiers modifiers);
    void beginMove(DVDOID clip, QPointF point, Qt::KeyboardModifiers modifiers);
    void beginTrim(DVDOID clip, int edge, QPointF point);
    void trackRubberBand(QPointF point);
    // False when the clip left the row as a drag and the press ended.
    bool trackMove(QPointF point, Qt::KeyboardModifiers modifiers, bool released);
    void trackTrim(QPointF point);
    void endPress(QPointF point, Qt::KeyboardModifiers modifiers);
    void finishMove(Qt::KeyboardModifiers modifiers);
    void finishTrim();
    void startAutoscroll(QPointF point);
    void stopAutoscroll();
    void autoscrollStep();
    void updateHoverCursor(QPointF point);
    uint64_t primaryStreamLength() const;
    void setProjectNotificationsStopped(bool stopped) const;
    void beep() const;
    // Drops
    Qt::DropAction dropOperationForDragType(int32_t type, Qt::KeyboardModifiers modifiers) const;
    void measureDrag(const QList<VEZIProjectItem>& items);
    DVDOID _oidFromDraggingInfo(const QDropEvent& event) const;
    uint64_t dropTimeFromDraggingInfo(const QDropEvent* event);
    Qt::DropAction updateDropShadow(const QDropEvent& event, Qt::DropAction operation);
    void _performDelayedSelectorForFileDrag(const QStringList& paths);
    QWidget* enclosingScrollViewport() const;
    void scrollToPoint(QPointF point);
    QVariantMap selectionArrayFor(DVDOID oid) const;
    QSizeF phaseOffset() const;

    VEZIProject* m_Project = nullptr;
    VEZITimelineEditorHost* m_host = nullptr;
    float m_Zoom = 1.0f;
    float _trackWidth = 0;
    double _scrPerPixel = 0;
    DVDOID m_StreamOID = 0;
    DVDOID m_OwnerTrackOID = 0;
    QImage m_PlaceHolderImage;
    DVDOID m_CapturedMediaClipOID = 0;
    QRectF m_CurSelectionRectangle;
    uint64_t m_InsertionTime = kNoTime;
    bool m_DraggingClip = false;
    bool m_ResizingClip = false;
    bool m_OverlayingToSpeedPreview = false;
    bool m_CachingToSpeedPreview = false;
    bool m_PlayCursorRectCached = false;
    bool m_VirtualAssetNeedsUpdate = false;
    int32_t m_DragType = 0;
    uint64_t m_DraggedAssetDuration = 0;
    uint64_t m_DropTime = 0;
    DVDOID m_DraggedAssetOID = 0;
    DVDOID m_DraggedClipOID = 0;
    bool m_mouseInside = false;
    float m_cachedPlayCursorX = -1;

    Press m_press;
    double m_dragOutHotspotX = 0; // where in the clip the pointer held it when it left the row
    QTimer* m_autoscrollTimer = nullptr;
    QVariantMap m_savedDragItems; // the property list of the clip this row drags out
    QPainter* m_painter = nullptr;
    Platform::ObserverGroup m_streamObservers{this};
    QRectF m_invalidated;
};

// The views of one row of the track editor; the module sets the row number as its tag.
class VEZIContainerView : public QWidget {
public:
    explicit VEZIContainerView(QWidget* parent = nullptr) : QWidget(parent) {}
    void setTag(int32_t tag) { _tag = tag; }
    int32_t tag() const { return _tag; }
    void setFlipped(bool flipped) { _isFlipped = flipped; }
    bool isFlipped() const { return _isFlipped; }
    // The control with the tag (a child carrying it as its "tag" property), or null.
    QWidget* viewWithTag(int tag) const
    {
        for (QWidget* child : findChildren<QWidget*>())
            if (const QVariant t = child->property("tag"); t.isValid() && t.toInt() == tag)
                return child;
        return nullptr;
    }

private:
    int32_t _tag = -1;
    bool _isFlipped = true;
};
