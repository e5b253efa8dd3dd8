// The mouse side of the menu canvas's guides and aids:
// - a press on one of the author's guides (within 2 screen pixels) drags it; a press on a ruler pulls
//   a new guide out of it (horizontal from the horizontal ruler, vertical from the vertical one). The
//   drag follows the mouse without writing; the release writes the position through the project
//   (undoable), or, outside the menu, deletes the guide, with a short poof when it had been over the
//   menu. While dragging, a small help tip right of and above the pointer shows the position in the ruler unit.
// - the canvas's cursor areas: the theme's resize cursors over the guides (18 horizontal, 19
//   vertical) and over the knobs of selected objects (18-21), the navigation arrows (26-29) over a
//   selected button's edge knobs while Ctrl and Alt are held, an I-beam over a selected object's text.
// The press, drag and release come from the canvas and its rulers as they arrive (no loop of its own).
// Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QCursor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AlignmentGuide;
class AlignmentRulerView;
class QLabel;
class QMouseEvent;
class VEZIMenuEditorView;

// The help tip: a frameless tool-tip window with one centred line on a pale yellow ground.
class VEZIMenuHelpTip : public QWidget {
public:
    static constexpr int kWidthPadding = 20;
    static constexpr int kHeight = 18;
    VEZIMenuHelpTip();
    void setText(const QString& text);
    QString text() const;
    // Moves the tip's top-left corner to the screen point, kept inside the screen horizontally (it may
    // stick out at the top or bottom).
    void placeAt(const QPoint& screenPoint);

private:
    QLabel* m_label;
};

class VEZIMenuGuideTracker {
public:
    // Screen pixels between the pointer and the tip.
    static constexpr int kTipOffset = 10;

    explicit VEZIMenuGuideTracker(VEZIMenuEditorView* canvas);
    ~VEZIMenuGuideTracker();
    VEZIMenuGuideTracker(const VEZIMenuGuideTracker&) = delete;
    VEZIMenuGuideTracker& operator=(const VEZIMenuGuideTracker&) = delete;

    // ---- Presses, drags and releases (points in menu pixels) ----
    // A press on the canvas: true when it hit a guide (which now drags); false gives it to the renderer.
    bool canvasMousePress(const QPointF& menuPoint, const QPointF& globalPoint);
    // A press on a ruler beside its markers: a new guide of the ruler's kind drags.
    bool rulerMousePress(AlignmentRulerView* ruler, QMouseEvent* event);
    bool isDragging() const { return m_dragging != nullptr; }
    void mouseDragged(const QPointF& menuPoint, const QPointF& globalPoint);
    // Ends the drag: true when the guide was deleted.
    bool mouseReleased(const QPointF& menuPoint, const QPointF& globalPoint);
    // What the last release did (tests): deleted, and with the poof.
    bool lastDropDeleted() const { return m_lastDropDeleted; }
    bool lastDropPoofed() const { return m_lastDropPoofed; }
    // The guide being dragged (its position as last dragged); none between drags.
    const AlignmentGuide* draggedGuide() const;

    // ---- The help tip ----
    // The position in the unit ("Pixels", "Centimeters", "Inches", "Percentage"; any other as
    // pixels), counted from the bounds' corner or, centred, from the middle of the bounds.
    static QString convertedUnitString(const QPointF& point, const QRectF& bounds, const QString& unit, bool centred);
    // The same with the user's ruler unit and origin, the point rounded and kept in the bounds.
    static QString helpTipStringFromPoint(const QPointF& point, const QRectF& bounds);
    // Whether a guide of the type at the position lies outside the bounds (the edges are inside).
    static bool isLocationOutOfBounds(double location, const QRectF& bounds, int32_t guideType);
    const VEZIMenuHelpTip* helpTip() const { return m_helpTip; }

    // ---- Cursor areas (menu pixels) ----
    struct CursorArea {
        QRectF rect;
        // The theme cursor; 0 for the text (I-beam) cursor.
        int themeCursor = 0;
    };
    // The areas in the order they were added; the last one containing a point wins.
    std::vector<CursorArea> cursorAreas() const;
    // The knob areas of a knob-rectangle list (8 knobs, overlay coordinates) at the view scale; none
    // for another count. With the navigation flag only the four edge knobs, with the arrows.
    static std::vector<CursorArea> knobCursorAreas(const std::vector<QRectF>& knobRects, QSizeF scale, bool navigation);
    // The cursor for a canvas point, when an area holds it.
    std::optional<QCursor> cursorAt(const QPointF& menuPoint) const;
    // Ctrl and Alt held: the arrows over the knobs.
    bool setShowNavigationCursor(bool show);
    bool showNavigationCursor() const { return m_showNavigationCursor; }
    static QCursor themeCursor(int cursorID);

private:
    // "ShowGuides" on, a menu of a project shown, no drag running.
    bool canStartDrag() const;
    QRectF canvasBounds() const;
    void startDrag(const AlignmentGuide& guide, bool isNew, const QPointF& menuPoint, const QPointF& globalPoint);
    void showHelpTip(const QPointF& menuPoint, const QPointF& globalPoint);
    void hideHelpTip();
    void poofAt(const QPoint& globalPoint);

    QPointer<VEZIMenuEditorView> m_canvas;
    std::unique_ptr<AlignmentGuide> m_dragging;
    uint64_t m_undoJoinKey = 0; // of a guide pulled from a ruler, until it is dropped
    bool m_cursorPushed = false;
    bool m_wasInside = false;
    bool m_lastDropDeleted = false;
    bool m_lastDropPoofed = false;
    bool m_showNavigationCursor = false;
    QPointer<VEZIMenuHelpTip> m_helpTip;
};
