// VEZITimescaleView: the time ruler above the primary video row of the track editor. It draws the
// time scale at the current zoom (timecode labels and hash marks in the track's ruler unit), the
// track's markers as a band of coloured spans with their names, and the play cursor. A press in
// the time-scale area moves the play cursor there and a drag scrubs; a press in the marker band
// adds a chapter marker, a drag on a marker moves it; an Option-drag in the time-scale area zooms
// the row to the dragged range, autoscrolling every 0.1 s past the edge.
//
// The client is the primary video row (VEZIVideoStreamView): it converts between time and x, and
// decides through its ruler-client operations where markers and the play cursor may stand and what
// a drag does to the model. Marker and play-cursor locations are x coordinates of the client. The
// delegate (the track editor module) moves the play cursor on a click and gives the context menus.
// Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Runtime/NotificationCenter.h"
#include "Timeline/QAVStreamColumn.h"
#include "Timeline/VEZITimeBaseHelper.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <set>
#include <vector>

class QMenu;
class VEZIProject;
class VEZITimescaleView;
class VEZIVideoStreamView;

inline const QString VEZIBeginTrackScrubbingNotification = QStringLiteral("VEZIBeginTrackScrubbingNotification");
inline const QString VEZIEndTrackScrubbingNotification = QStringLiteral("VEZIEndTrackScrubbingNotification");
inline const QString kDVDScrubbingInitiatorKey = QStringLiteral("DVDScrubbingInitiator");

class VEZITimescaleViewDelegate {
public:
    virtual ~VEZITimescaleViewDelegate() = default;
    // A click in the time-scale area at the point (ruler coordinates, where the press was): move the
    // play cursor there. The press's own point, not the pointer's position when it is handled.
    virtual void setPlayCursorToHere(VEZITimescaleView* ruler, QPointF point) = 0;
    virtual QMenu* menuForTimescaleView(VEZITimescaleView*, QPoint) { return nullptr; }
    virtual QMenu* menuForMarkerClickedInView(VEZITimescaleView*, QPoint) { return nullptr; }
    virtual QMenu* menuForMarkerView(VEZITimescaleView*, QPoint) { return nullptr; }
};

// The context menu of the ruler's time-scale area (template "VEZITimescaleViewContextMenu"; the
// track editor registers its items).
class VEZITimescaleViewContextMenu : public VEZIContextSensitiveMenuHandler {
public:
    QString menuNibName() const override { return QStringLiteral("VEZITimescaleViewContextMenu"); }
};

class VEZITimescaleView : public QWidget {
public:
    static constexpr float kRulerHeight = 38;
    static constexpr float kReservedMarkerThickness = 15;
    static constexpr float kDragThreshold = 4;
    static constexpr int kAutoscrollMilliseconds = 100;

    explicit VEZITimescaleView(QWidget* parent = nullptr);
    ~VEZITimescaleView() override;

    // Rebinds the ruler to a track: nothing when both are unchanged.
    void initWithTrackOwnerID(DVDOID track, VEZIProject* project);
    DVDOID ownerTrackID() const { return m_OwnerTrackOID; }
    VEZIProject* project() const { return m_Project; }
    void setClientView(VEZIVideoStreamView* client);
    VEZIVideoStreamView* clientView() const;
    void setDelegate(VEZITimescaleViewDelegate* delegate) { m_Delegate = delegate; }
    VEZITimescaleViewDelegate* delegate() const { return m_Delegate; }
    // A project and a valid owner track.
    bool isEnabled() const;

    // ---- Scale ----
    void setMeasurementUnits(const QString& unitName);
    QString measurementUnits() const { return m_unit.name; }
    const VEZIRulerUnit& unit() const { return m_unit; }
    // Points per unit at the current zoom; 0 means the unit's own factor.
    void setConversionFactor(float factor);
    float conversionFactor() const { return _conversionFactor; }
    // The steps (in units) of the labels and of the hash marks at the current factor.
    double labelStep() const;
    double hashStep() const;
    void setOriginOffset(float offset);
    float originOffset() const { return m_originOffset; }
    void setTimescaleType(int32_t type);
    int32_t timescaleType() const;
    void updateOriginOffset();

    // ---- Markers ----
    std::unique_ptr<QAVTimelineMarker> createMarkerAt(float location, DVDOID oid);
    QAVTimelineMarker* addRulerMarkerAt(float location, DVDOID oid);
    QAVTimelineMarker* markerForOID(DVDOID oid) const;
    QAVTimelineMarker* markerForLocation(float location) const;
    DVDOID itemOIDForMarker(const QAVTimelineMarker* marker) const;
    const std::vector<std::unique_ptr<QAVTimelineMarker>>& markers() const { return m_markers; }
    void removeMarker(QAVTimelineMarker* marker);
    void invalidateMarkers();
    void updateMarkers();
    QAVTimelineMarker* playCursor() const { return m_PlayCursor.get(); }
    QAVTimelineMarker* draggingMarker() const { return m_DraggingMarker; }
    uint64_t draggingMarkerDVDTime() const { return m_DraggingMarkerDVDTime; }
    void setDraggingMarkerDVDTime(uint64_t time) { m_DraggingMarkerDVDTime = time; }
    void selectMarker(QAVTimelineMarker* marker, bool extendSelection, bool broadcast);
    DVDOID selectedMarkerOID() const { return _selectedMarkerOID; }
    void redisplayMarker(QAVTimelineMarker* marker);

    // ---- Geometry (ruler coordinates) ----
    QRectF markerAreaRect() const;
    QRectF timescaleAreaRect() const;
    QRectF markerDurationRectForOID(DVDOID marker) const;
    QRectF markerNameRectForLocation(DVDOID marker) const;
    QRectF markerLabelRectFromDurationRect(const QRectF& span) const;
    float rulerXForClientX(float x) const;
    float clientXForRulerX(float x) const;

    // ---- Play cursor ----
    void setPlayHeadVisible(bool visible);
    bool playHeadVisible() const { return _displayPlayCursor; }
    void movePlayCursorFromOldPosition(float oldX, float newX);
    void moveRulerlineFromLocation(float from, float to);
    void postPlayCursorChangedNotification(float newLocation, float oldLocation);

    // ---- Zoom selection ----
    QRectF selectionRect() const { return m_CurSelectionRectangle; }
    void setSelectionRect(const QRectF& rect);

    // The scroll view gives the ruler its band by this height.
    QSize sizeHint() const override { return QSize(200, int(kRulerHeight)); }

    // The tip for a point of the ruler: empty when none.
    QString toolTipForPoint(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Tracking { None, Pressed, Dragging, Adding, Zooming };
    QAVTimelineMarker* markerHitTest(QPointF point) const;
    bool playCursorHitTest(QPointF point) const;
    void startTracking();
    void trackTo(float clientX);
    void finishTracking();
    // Ends a press whose release the ruler never got.
    void endLostTracking();
    void zoomDragTo(QPointF point);
    void autoscrollStep();
    void postCursorChanged(uint64_t time);
    void drawScale(QPainter& painter, const QRectF& dirty);
    void drawMarkers(QPainter& painter, const QRectF& dirty);
    QString labelForUnits(double units) const;

    std::set<QAVTimelineMarker*> _selectedMarkers;
    std::unique_ptr<QAVTimelineMarker> m_PlayCursor;
    QAVTimelineMarker* m_DraggingMarker = nullptr;
    VEZIProject* m_Project = nullptr;
    DVDOID m_OwnerTrackOID = 0;
    DVDOID _selectedMarkerOID = 0;
    uint64_t m_DraggingMarkerDVDTime = 0;
    VEZITimescaleViewDelegate* m_Delegate = nullptr;
    QRectF m_CurSelectionRectangle;
    float _conversionFactor = 0;
    float m_originOffset = 0;
    bool _displayPlayCursor = false;
    VEZIRulerUnit m_unit;
    std::vector<std::unique_ptr<QAVTimelineMarker>> m_markers;
    QPointer<QWidget> m_client;
    Platform::ObserverGroup m_diskObservers{this};

    // The press, drag and release state.
    Tracking m_tracking = Tracking::None;
    QAVTimelineMarker* m_tracked = nullptr;
    std::unique_ptr<QAVTimelineMarker> m_adding;
    QPointF m_pressPoint;
    float m_grabOffset = 0;
    float m_rememberedLocation = 0;
    QTimer m_autoscrollTimer;
    QPointF m_keptPoint;
    bool m_hasKeptPoint = false;
};
