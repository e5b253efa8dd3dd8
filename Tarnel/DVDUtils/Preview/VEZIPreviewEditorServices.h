// What the track preview asks of the editors that host it while the author edits a subtitle's
// subpicture buttons: the delegate told of button clicks (the subtitle editor's module or the
// simulator's) and the menu editor's alignment controller, which snaps rectangles and points and is
// told of every button object that appears, changes or goes. Both are handed in by their owners and
// are not owned by the preview.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QPointF>
#include <QRectF>

class DVDProject;
class VEZISubtitleObject;

class VEZIPreviewDelegate {
public:
    virtual ~VEZIPreviewDelegate() = default;
    // A button of the shown subtitle was clicked (sent a moment after the click).
    virtual void buttonClicked(DVDOID button) = 0;
};

class VEZIAlignmentController {
public:
    virtual ~VEZIAlignmentController() = default;

    // ---- The objects it aligns ----
    virtual void alignedObjectCreated(VEZISubtitleObject* object) { (void)object; }
    virtual void alignedObjectChangedStatus(VEZISubtitleObject* object) { (void)object; }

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
