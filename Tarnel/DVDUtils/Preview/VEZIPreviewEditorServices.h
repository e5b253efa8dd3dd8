// What the track preview asks of the editors that host it while the author edits a subtitle's
// subpicture buttons: the delegate told of button clicks (the subtitle editor's module or the
// simulator's) and the menu editor's alignment controller, which snaps rectangles and points and is
// told of every button object that appears, changes or goes. Both are handed in by their owners and
// are not owned by the preview.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>

class DVDProject;
class VEZICompositeDrawing;

class VEZIPreviewDelegate {
public:
    virtual ~VEZIPreviewDelegate() = default;
    // A button of the shown subtitle was clicked (sent a moment after the click).
    virtual void buttonClicked(DVDOID button) = 0;
};

// What the alignment controller reads of an object it aligns (a menu renderer's button, text object or
// drop zone, or a subtitle's subpicture button) to draw its outline, knobs and name and to answer its
// handle hit tests. The frame is in picture coordinates, y down.
class VEZIAlignedObject {
public:
    virtual ~VEZIAlignedObject() = default;
    virtual QRectF alignedFrame() const = 0;
    // 1 buttons, 2 text objects, 3 drop zones.
    virtual int32_t selectionType() const = 0;
    virtual bool isSelected() const = 0;
    virtual bool outlineIsVisible() const = 0;
    virtual QString getButtonDescription() const = 0;
};

class VEZIAlignmentController {
public:
    virtual ~VEZIAlignmentController() = default;

    // ---- The objects it aligns (told by the objects' owners and by the objects themselves) ----
    virtual void alignedObjectCreated(VEZIAlignedObject* object) { (void)object; }
    virtual void alignedObjectRemoved(VEZIAlignedObject* object) { (void)object; }
    virtual void alignedObjectChangedStatus(VEZIAlignedObject* object) { (void)object; }
    virtual void alignedObjectChangedBounds(VEZIAlignedObject* object) { (void)object; }
    virtual void alignedObjectChangedName(VEZIAlignedObject* object) { (void)object; }
    virtual void alignedObjectChangedOutlineVisibility(VEZIAlignedObject* object) { (void)object; }
    // Resize handle 1 to 8 of the object's outline under the point (0 none) and the navigation socket
    // 1 up, 2 down, 3 left, 4 right (0 none), as the controller draws them.
    virtual int32_t alignedObjectSelectionHandleHitTest(const VEZIAlignedObject* object, const QPointF& point) const
    {
        (void)object, (void)point;
        return 0;
    }
    virtual int32_t alignedObjectNavigationHandleHitTest(const VEZIAlignedObject* object, const QPointF& point) const
    {
        (void)object, (void)point;
        return 0;
    }
    // Takes a highlight it drew out of the drawing and lets go of it.
    virtual void removeHighlight(const std::shared_ptr<VEZICompositeDrawing>& highlight) { (void)highlight; }

    // ---- Snapping during a mouse gesture ----
    // A gesture starts: the selection's rectangle and the objects it may snap to.
    virtual void startMouseClickEvent(QPointF start, const QRectF& selectionRect, bool withContents,
                                      DVDOID editorObject, DVDProject* project)
    {
        (void)start, (void)selectionRect, (void)withContents, (void)editorObject, (void)project;
    }
    virtual void endMouseClickEvent(DVDOID editorObject, DVDProject* project) { (void)editorObject, (void)project; }
    virtual QPointF alignPoint(QPointF point, DVDOID editorObject, DVDProject* project)
    {
        (void)editorObject, (void)project;
        return point;
    }
    // The selection's rectangle moved with the pointer, snapped.
    virtual QRectF alignSelectionRect(const QRectF& rect, QPointF pointer, DVDOID editorObject, DVDProject* project)
    {
        (void)pointer, (void)editorObject, (void)project;
        return rect;
    }
    // A rectangle of the picture as the view draws it.
    virtual QRectF calculateViewTransformedRect(const QRectF& rect) { return rect; }
};
