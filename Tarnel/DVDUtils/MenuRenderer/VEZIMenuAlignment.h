// The menu editor's alignment controller: while the author drags, draws or resizes objects in a
// renderer's view, it snaps the dragged selection and points to the author's guides (stored with the
// menu) and to dynamic guides made at the start of each drag from the canvas centre and the edges and
// centres of the menu's objects. It also answers the aligned objects' handle and socket hit tests and
// draws the editor's highlights (the drop highlights) into the renderer's overlay, and the author's
// guides as lines in the guide colour while "ShowGuides" is on, kept in step with the project (undo
// included) by following its guide notifications.
//
//   auto aligner = std::make_shared<Aligner>();
//   renderer.setAlignmentController(aligner);      // the renderer tells it its renderer
//   aligner->setViewScale(1, 1);                   // screen pixels per menu pixel
//   aligner->updateOverlayForEditorObject(menu, project);   // the menu shown: its guides drawn
//
// All coordinates are menu pixels, y down. A snap reaches 5 screen pixels at any zoom. The snapping
// preferences ("EnableSnap", default on; "SnapType", 0 edges and centres, 1 centres, 2 edges) are read
// at every call. Main thread only.
#pragma once

#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditing.h"
#include "DVDUtils/Preview/VEZIPreviewEditorServices.h"
#include "DataObjects/DVDObjectID.h"
#include "Runtime/NotificationCenter.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DVDProject;
class QPixmap;
class VEZICompositeLayerBase;
namespace Platform {
struct Notification;
}
class TVSafeAreaDrawing;
class VEZIAlignmentRuler;
class VEZIMenuObjectOverlay;
class QAVRendererImpl;
class VEZICompositeDrawing;
class VEZICompositeLine;

// One horizontal or vertical line the editor snaps to: a view of an author's stored guide (read from
// the model) or a dynamic guide that lives for one drag.
class AlignmentGuide {
public:
    enum Type : int32_t { kVertical = 0, kHorizontal = 1 };
    // How far a guide that does not constrain a direction "adjusts" it: beyond every snap distance.
    static constexpr double kNoAdjustment = 1000000;

    static AlignmentGuide horizontalDynamicGuide() { return AlignmentGuide(kHorizontal); }
    static AlignmentGuide verticalDynamicGuide() { return AlignmentGuide(kVertical); }
    // A view of a stored guide of the menu: its type (1 horizontal, anything else vertical) and offset
    // (rounded). Making it reads the model only; the stored offset keeps its fraction.
    static AlignmentGuide guideWithGuideID(DVDOID guide, DVDOID editorObject, DVDProject* project);
    // A new stored guide at the end of the menu's guide folder (offset 0), written through the
    // project (undoable); none when the project or the menu is missing or no guide could be made.
    static std::optional<AlignmentGuide> newGuideForEditorObject(DVDOID editorObject, DVDProject* project,
                                                                 bool horizontal);

    int32_t guideType() const { return m_type; }
    double location() const { return m_coordinate; }
    QPointF startPoint() const { return m_start; }
    QPointF endPoint() const { return m_end; }
    void setStartPoint(const QPointF& p) { m_start = p; }
    void setEndPoint(const QPointF& p) { m_end = p; }
    bool infinite() const { return m_infinite; }
    void setInfinite(bool infinite) { m_infinite = infinite; }
    DVDOID guideID() const { return m_guideID; }
    DVDOID editorObjectID() const { return m_editorObjectID; }
    // Rounded to a whole pixel, halves away from zero.
    void setLocation(double location) { m_coordinate = roundPosition(location); }
    // The position becomes the point's rounded y (horizontal) or x (vertical).
    void setCoordinatePoint(const QPointF& point);
    // The same, then the rounded position is written to the stored guide through the project
    // (undoable); nothing is written for a dynamic guide or one whose stored guide was deleted.
    void setPersistentCoordinatePoint(const QPointF& point, DVDProject* project);
    // Deletes the stored guide through the project; false for a dynamic guide, one deleted already or a
    // request naming another menu.
    bool deleteFromEditorObject(DVDOID editorObject, DVDProject* project);

    // Within 2 screen pixels of the line (a point exactly 2 away misses).
    bool hitByPoint(const QPointF& point, QSizeF scale) const;
    // How far the rectangle must move for an edge or its centre to lie on the guide; kNoAdjustment in
    // the direction the guide does not constrain and when nothing snaps.
    QSizeF adjustmentForRect(const QRectF& rect, bool snap, int32_t snapType) const;
    // The point moved onto the guide: the guide's position in the direction it constrains, the
    // point's own coordinate in the other (a guide never moves a point along itself).
    QPointF adjustmentForPoint(const QPointF& point) const;
    bool compareToGuide(const AlignmentGuide& other) const;
    // Takes the extent of both guides along the line.
    void absorbStartEndFrom(const AlignmentGuide& other);

    static double roundPosition(double v);

private:
    explicit AlignmentGuide(int32_t type) : m_type(type) {}

    QPointF m_start, m_end;
    int32_t m_type = kVertical;
    double m_coordinate = 0;
    bool m_infinite = false;
    DVDOID m_editorObjectID = 0;
    DVDOID m_guideID = 0;
};

class Aligner : public VEZIAlignmentController {
public:
    // Screen pixels within which a drag snaps.
    static constexpr double kSnapDistance = 5;
    // A highlight drawing's outline when none is asked for.
    static constexpr float kDefaultHighlightStroke = 3;

    Aligner();
    ~Aligner() override;
    Aligner(const Aligner&) = delete;
    Aligner& operator=(const Aligner&) = delete;

    // ---- The renderer it draws into (set by the renderer that takes it; not owned) ----
    void setRenderer(QAVRendererImpl* renderer);
    QAVRendererImpl* renderer() const { return m_renderer; }
    // Screen pixels per menu pixel (the view's zoom); 1 × 1 when made.
    void setViewScale(double scaleX, double scaleY);
    QSizeF viewScale() const { return {m_scaleX, m_scaleY}; }
    // The canvas the selection is kept in: the renderer's menu size unless set.
    void setCanvasBounds(const QRectF& bounds) { m_canvasBounds = bounds; }
    QRectF canvasBounds() const;

    // ---- The objects it aligns ----
    void alignedObjectCreated(VEZIAlignedObject* object) override;
    void alignedObjectRemoved(VEZIAlignedObject* object) override;
    void alignedObjectChangedStatus(VEZIAlignedObject* object) override;
    void alignedObjectChangedBounds(VEZIAlignedObject* object) override;
    void alignedObjectChangedName(VEZIAlignedObject* object) override;
    void alignedObjectChangedOutlineVisibility(VEZIAlignedObject* object) override;
    bool isAligned(const VEZIAlignedObject* object) const;
    // Resize handle 1 to 8 of the object's outline under the point, 0 for none. The objects are only
    // compared, never read, once they are gone.
    int32_t alignedObjectSelectionHandleHitTest(const VEZIAlignedObject* object, const QPointF& point) const override;
    // The handle under the point as a navigation socket (2 → 1 up, 7 → 2 down, 4 → 3 left, 5 → 4 right)
    // for a button; 0 otherwise.
    int32_t alignedObjectNavigationHandleHitTest(const VEZIAlignedObject* object, const QPointF& point) const override;

    // ---- A drag of the selection, the drawing of a new object or a resize ----
    // contents: the rectangles of the objects the selection may line up with (none while drawing or
    // resizing: then only the author's guides and the canvas centre lines snap).
    void startMouseClickEvent(const VEZIMenuEvent& event, const QRectF& selectionRect,
                              const std::vector<QRectF>& contents, DVDOID editorObject, DVDProject* project);
    // The selection moved with the mouse from the start of the drag, snapped, kept inside the canvas
    // and made whole; Ctrl does not snap, Shift keeps to horizontal, vertical or diagonal movement.
    QRectF alignSelectionRect(const QRectF& rect, const VEZIMenuEvent& event, DVDOID editorObject, DVDProject* project);
    // The point snapped to the guides within the snap distance, kept inside the canvas, made whole.
    QPointF alignPoint(QPointF point, DVDOID editorObject, DVDProject* project) override;
    void endMouseClickEvent(const VEZIMenuEvent& event, DVDOID editorObject, DVDProject* project);

    // The track preview's form of the same calls (no modifiers, no contents).
    void startMouseClickEvent(QPointF start, const QRectF& selectionRect, bool withContents, DVDOID editorObject,
                              DVDProject* project) override;
    QRectF alignSelectionRect(const QRectF& rect, QPointF pointer, DVDOID editorObject, DVDProject* project) override;
    void endMouseClickEvent(DVDOID editorObject, DVDProject* project) override;

    // A menu rectangle in the view's coordinates: origin and size times the view scale.
    QRectF calculateViewTransformedRect(const QRectF& rect) override;

    // ---- Highlights and the aids' drawings ----
    // A rectangle drawing over the menu rectangle in the renderer's overlay (outlined stroke wide, 3 when
    // not above 0; the guide colour when none is given), shown when visible.
    std::shared_ptr<VEZICompositeDrawing> createHighlightForRect(const QRectF& rect, bool visible, float stroke,
                                                                 const std::optional<QColor>& color);
    // Takes the highlight out of the overlay and lets go of it.
    void removeHighlight(const std::shared_ptr<VEZICompositeDrawing>& highlight) override;
    // Takes every drawing of the aids out of the renderer's overlay, the author's guide lines included
    // (the canvas calls it when "ShowGuides" goes off, the renderer when it unloads a menu).
    void deleteOverlayLayersForEditorObject(DVDOID editorObject, DVDProject* project);

    // ---- The author's guides as lines ----
    // Brings every overlay up to date for the object shown: the objects' overlays, the author's guide
    // lines at the current zoom (while "ShowGuides" is on) and the safe areas, in one frame. From then
    // on the project's guide changes (also by undo) and the guide colour are followed. The canvas
    // calls it when it shows another menu and after its size or zoom changed.
    void updateOverlayForEditorObject(DVDOID editorObject, DVDProject* project);
    // Draws the author's guides again ("ShowGuides" switched on).
    void createOverlayLayersForEditorObject(DVDOID editorObject, DVDProject* project);
    // The author's guides of the object in folder order; none for an object without guides.
    std::vector<AlignmentGuide> persistentGuidesInEditorObject(DVDOID editorObject, DVDProject* project) const;
    // Draws (or moves) the line of a stored guide at the guide's own position, without writing it
    // (a guide being dragged); the project's notifications take over once it is written or deleted.
    void showGuideLine(const AlignmentGuide& guide);
    // The line drawn for a stored guide, in overlay coordinates; none while it is not drawn.
    const VEZICompositeLine* guideLine(DVDOID guide) const;
    size_t guideLineCount() const { return m_guideMap.size(); }
    // The menu whose guides are drawn and the project followed (0 and none before the first update).
    DVDOID editorObjectID() const { return m_editorObject; }
    const DVDProject* observedProject() const { return m_registeredProject; }
    // The line of a guide spanning the whole canvas, in overlay coordinates.
    std::pair<QPointF, QPointF> infiniteGuideLine(int32_t type, double location) const;

    // The knob picture of a selection type in the program's theme (index 1 text objects, 2 drop zones,
    // 0 otherwise); null when the theme has none.
    static QPixmap selectionKnobImageForType(int32_t selectionType);
    // The layer every knob of the selection type (1, 2 or 3) shows, made from the picture on first
    // request; none for another type or without a picture.
    VEZICompositeLayerBase* knobLayerOfType(int32_t selectionType);

    // ---- The objects' overlays, the safe areas and the rulers ----
    // The outline and knobs the controller keeps for an aligned object; none for others.
    const VEZIMenuObjectOverlay* objectOverlay(const VEZIAlignedObject* object) const;
    // Brings every object's overlay in line with its rectangle, selection and outline, and the safe
    // areas with the canvas; the renderer calls it before it draws.
    void updateCanvasOverlays();
    // Shows or hides the title-safe or the action-safe area over the canvas (made when first shown).
    void setSafeAreaHighlightVisible(bool visible, bool isActionSafe);
    const TVSafeAreaDrawing* safeAreaDrawing() const { return m_safeArea.get(); }
    // The canvas's rulers (not owned; none for a missing ruler). They mark the extent of the selection
    // while it is dragged and the pointer while a new object is drawn or an object resized.
    void setRulers(VEZIAlignmentRuler* horizontal, VEZIAlignmentRuler* vertical);
    void updateRulerTickMarksForSelectionRect(const QRectF& rect);
    // The same, unless the rectangle is the zero rectangle.
    void createRulerTickMarksForSelectionRect(const QRectF& rect);
    void updateRulerTickMarksForMousePoint(const QPointF& point);
    void clearRulerTickMarks();

    // ---- What a drag shows (tests, the rulers) ----
    const std::vector<AlignmentGuide>& dynamicGuides() const { return m_dynamicGuides; }
    const std::vector<AlignmentGuide>& renderableGuides() const { return m_renderableGuides; }
    size_t highlightCount() const { return m_highlights.size(); }
    bool isTracking() const { return m_tracking; }
    // The author's guides of the object, then the dynamic guides.
    std::vector<AlignmentGuide> currentGuidesForEditorObject(DVDOID editorObject, DVDProject* project) const;

private:
    void createDynamicGuides(const std::vector<QRectF>& contents, const QRectF& bounds, const QRectF& selection,
                             const QPointF& initialClick);
    void addToDynamicGuides(AlignmentGuide guide);
    QRectF adjustSelectionRect(const QRectF& rect, const QPointF& location, Qt::KeyboardModifiers modifiers,
                               DVDOID editorObject, DVDProject* project);
    QPointF adjustPoint(const QPointF& point, DVDOID editorObject, DVDProject* project) const;
    void drawSnappedDynamicGuides(const QPointF& movement);
    void addDynamicGuideFromPoint(const QPointF& start, const QPointF& end, bool horizontal);
    void clearDynamicGuides();
    void flushOverlay();
    void refreshDrawing();
    QColor guideColor() const;

    QRectF objectViewRect(const VEZIAlignedObject* object);
    bool updateObjectOverlay(const VEZIAlignedObject* object);
    void highlightOnRulers(const QRectF& rect);

    // The author's guide lines and the notifications that keep them in step.
    void drawPersistentGuides(DVDOID editorObject, DVDProject* project);
    void placeGuideLine(DVDOID guide, int32_t type, double location);
    void removeGuideLine(DVDOID guide);
    void clearAllOverlayDrawing();
    bool registerObservers(DVDProject* project);
    void unregisterObservers();
    bool guideBelongsHere(DVDOID guide) const;
    void handleAddedGuide(const Platform::Notification& note);
    void handleDeletedGuide(const Platform::Notification& note);
    void handleModifiedGuide(const Platform::Notification& note);
    void updateOverlayColor();

    QAVRendererImpl* m_renderer = nullptr;
    double m_scaleX = 1, m_scaleY = 1;
    VEZIAlignmentRuler* m_horizontalRuler = nullptr;
    VEZIAlignmentRuler* m_verticalRuler = nullptr;
    // Declared before the overlays whose knobs show them: they go after them.
    std::array<std::unique_ptr<VEZICompositeLayerBase>, 3> m_knobLayers;
    std::map<const VEZIAlignedObject*, std::unique_ptr<VEZIMenuObjectOverlay>> m_objectOverlays;
    std::unique_ptr<TVSafeAreaDrawing> m_safeArea;
    std::optional<QRectF> m_canvasBounds;
    std::vector<const VEZIAlignedObject*> m_alignedObjects;
    std::vector<AlignmentGuide> m_dynamicGuides;
    std::vector<AlignmentGuide> m_renderableGuides;
    std::vector<std::shared_ptr<VEZICompositeLine>> m_guideLines;
    std::vector<std::shared_ptr<VEZICompositeDrawing>> m_highlights;
    // The author's guide lines by stored guide id.
    std::map<DVDOID, std::unique_ptr<VEZICompositeLine>> m_guideMap;
    DVDOID m_editorObject = 0;
    DVDProject* m_registeredProject = nullptr;
    QRectF m_selectionRect;
    QRectF m_initialSelectionBounds;
    QPointF m_initialClick;
    bool m_tracking = false;
    Platform::ObserverGroup m_observers{this};
};
