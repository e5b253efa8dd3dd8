// The menu canvas's rulers: one above and one left of the canvas, in the author's unit (pixels,
// percent of the menu's width or height, centimetres or inches), counted from the menu's corner or
// its centre. A ruler draws
// - its background and separator lines, and in the horizontal ruler's corner a badge while the canvas
//   shows a layered menu;
// - tick marks in batches of up to 200 rectangles, every label interval's tick labelled with the
//   distance from the origin (negative positions in a dim grey);
// - the extent the alignment controller marks (the dragged selection or the pointer) as dotted lines
//   at its edges;
// - the tab stop and indent markers of the text edited in place (QAVRulerMarker).
// A press on a marker tracks the marker; a press anywhere else pulls a new guide out of the ruler
// (the canvas's guide tracker drags it). The cursor is the theme's cursor 18 (horizontal ruler, the
// corner excepted) or 19 (vertical ruler).
//
// Ruler coordinates are the widget's pixels, y down; the canvas's own coordinates are menu pixels.
// Main thread only.
#pragma once

#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditorDrawings.h"

#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QAVRulerMarker;
class QMenu;
class VEZIMenuEditorView;

// A measurement unit of the rulers.
struct AlignmentRulerUnit {
    QString name;
    QString abbreviation;
    // Menu pixels in one unit.
    double menuPixelsPerUnit = 1;
    // Factors by which the labelled distance grows (repeated), and by which ticks divide it.
    std::vector<double> stepUpCycle;
    std::vector<double> stepDownCycle;
};

// What the ruler draws its ticks from.
struct AlignmentRulerTickParameters {
    // Ruler pixels from one tick to the next.
    double spacing = 10;
    // Ruler pixels per unit: a tick's distance divided by it is its label.
    double conversion = 1;
    // Relative tick lengths (× 8 pixels), repeated along the ruler.
    std::vector<double> cycle{1.0};
    // Every n-th tick carries a label; 0 for none.
    int labelInterval = 0;
};

// One tick as the ruler computes it.
struct AlignmentRulerTick {
    int index = 0;
    // The tick's pixel along the ruler's axis (floor(origin + spacing × index)).
    int position = 0;
    bool labelled = false;
    // The label's value in the unit (the distance from the origin).
    double value = 0;
};

class AlignmentRulerView : public QWidget, public VEZIAlignmentRuler {
public:
    enum Orientation { Horizontal = 0, Vertical = 1 };
    static constexpr int kRuleThickness = 20;
    static constexpr int kTicksPerBatch = 200;
    static constexpr double kMinimumLabelSpacing = 40;
    static constexpr double kMinimumTickSpacing = 5;
    // Pixels left free between a vertical label's last digit and the next label.
    static constexpr double kLabelGap = 4;

    // ---- Units (registered once for the program; "Centimeters" and "Inches" are always known) ----
    static void registerUnit(const AlignmentRulerUnit& unit);
    // The unit of the name; "Pixels" (registered on first use) for a name nobody registered.
    static AlignmentRulerUnit unitNamed(const QString& name);
    static bool isRegisteredUnit(const QString& name);
    // The parameters for a unit shown at the scale (ruler pixels per menu pixel), labels at least
    // minimumLabelSpacing pixels apart.
    static AlignmentRulerTickParameters tickParametersForUnit(const AlignmentRulerUnit& unit, double scale,
                                                              double minimumLabelSpacing = kMinimumLabelSpacing);
    // How far down from its tick a vertical label of that many digits reaches, in pixels.
    static double verticalLabelLength(qsizetype digits);
    // The ticks covering the pixels low..high along the axis for the origin pixel o: first and last
    // are (edge − o) / spacing rounded (halves to even), first lowered to a multiple of the label
    // interval so that drawing starts on a labelled tick.
    static std::vector<AlignmentRulerTick> ticksInRange(double origin, const AlignmentRulerTickParameters& parameters,
                                                   double low, double high);

    AlignmentRulerView(Orientation orientation, QWidget* parent = nullptr);
    ~AlignmentRulerView() override;

    Orientation orientation() const { return m_orientation; }
    int ruleThickness() const { return kRuleThickness; }
    // The last pixel row (horizontal) or column (vertical) of the rule area, next to the canvas.
    int baselineLocation() const { return kRuleThickness - 1; }

    // ---- The canvas it measures ----
    void setClientView(VEZIMenuEditorView* client);
    VEZIMenuEditorView* clientView() const;
    void setMeasurementUnits(const QString& unitName);
    QString measurementUnits() const { return m_unit.name; }
    // The origin's distance from the canvas's corner, in menu pixels.
    void setOriginOffset(double offset);
    double originOffset() const { return m_originOffset; }
    // Ruler pixels per menu pixel along the axis.
    double scale() const;
    // The ruler pixel of a canvas coordinate (menu pixels) along the axis, and back.
    double rulerFromClient(double menuCoordinate) const;
    double clientFromRuler(double rulerCoordinate) const;
    // A point of the ruler in the canvas's menu pixels.
    QPointF clientPointFromRulerPoint(const QPointF& point) const;
    // The origin's ruler pixel along the axis.
    double rulerOrigin() const;
    AlignmentRulerTickParameters tickParameters() const;
    // The first pixel of the tick area along the axis (past the corner on the horizontal ruler).
    int tickAreaStart() const;

    // ---- The highlight (VEZIAlignmentRuler) ----
    void highlightRect(const QRectF& menuRect) override;
    bool isShown() const override { return isVisible(); }
    QRect currentHighlight() const { return m_highlightRect; }
    // How many times the highlight asked for a redraw (tests).
    int highlightRedrawCount() const { return m_highlightRedraws; }

    // ---- Markers ----
    void setMarkers(std::vector<std::unique_ptr<QAVRulerMarker>> markers);
    void addMarker(std::unique_ptr<QAVRulerMarker> marker);
    std::unique_ptr<QAVRulerMarker> removeMarker(QAVRulerMarker* marker);
    const std::vector<std::unique_ptr<QAVRulerMarker>>& markers() const { return m_markers; }
    QAVRulerMarker* markerHitTest(const QPointF& point) const;
    // The markers never take room of their own: always 0.
    int reservedThicknessForMarkers() const { return 0; }
    // Replaces a tab stop by a new one of the kind (0 left, 1 right, 2 center, 3 decimal) at its
    // location and tells the client (which may make the markers anew); the menu's action.
    bool replaceTabMarker(QAVRulerMarker* marker, int kind);
    // The tab menu of a tab stop (made for the right click; tests open it themselves).
    std::unique_ptr<QMenu> makeTabMenu(QAVRulerMarker* marker);
    // The marker being dragged and where it is drawn meanwhile.
    QAVRulerMarker* draggingMarker() const { return m_draggingMarker; }
    // Reports marker additions, moves and removals (the in-place text's tab stops follow them).
    struct MarkerClient {
        virtual ~MarkerClient() = default;
        virtual void rulerMarkersChanged(AlignmentRulerView* ruler) = 0;
    };
    void setMarkerClient(MarkerClient* client) { m_markerClient = client; }
    MarkerClient* markerClient() const { return m_markerClient; }

    // The image of the ruler resources ("RulerTabLeft", "RulerParaMargin", …); null when missing.
    static QPixmap imageNamed(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class QAVRulerMarker;
    void drawSeparators(QPainter& painter);
    void drawHashMarksAndLabels(QPainter& painter, const QRect& dirty);
    void drawHighlight(QPainter& painter);
    void drawLabel(QPainter& painter, const QString& text, const QPointF& at, bool dim);
    void drawMarkers(QPainter& painter);
    void updateCursorAt(const QPoint& point);
    void runTabMenu(QAVRulerMarker* marker, const QPoint& globalPos);
    // The marker being tracked by the press, drag and release.
    void markerTrackStart(QAVRulerMarker* marker, QMouseEvent* event);
    void markerTrackMove(const QPointF& point, bool periodic);
    void markerTrackEnd(const QPointF& point);
    static QCursor markerDragCursor();

    Orientation m_orientation;
    QPointer<QWidget> m_client;
    AlignmentRulerUnit m_unit;
    double m_originOffset = 0;
    QRect m_highlightRect;
    int m_highlightRedraws = 0;
    std::vector<std::unique_ptr<QAVRulerMarker>> m_markers;
    MarkerClient* m_markerClient = nullptr;
    QAVRulerMarker* m_markerToMutate = nullptr;
    // Tracking a marker.
    QAVRulerMarker* m_draggingMarker = nullptr;
    QPointF m_grabOffset;
    // The pointer's last drag point and where the dragged marker is drawn, in ruler coordinates.
    QPointF m_lastDragPoint;
    QPointF m_lastDragOrigin;
    bool m_markerDidDrag = false;
    bool m_markerOnRuler = false;
    int m_autoscrollTimer = 0;
};
