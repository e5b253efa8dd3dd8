// A marker on the menu canvas's horizontal ruler for a tab stop or an indent of the paragraph that is
// being edited in place. A marker sits at a location along the ruler in the canvas's coordinates
// (menu pixels), its image placed so that the image origin lies on the location at the ruler's
// baseline. Pressed, it shows its selected image; a click without movement turns a tab stop into the
// next kind (left → center → right → decimal → left), a drag moves it along the ruler (clamped to the
// canvas), and dragging a removable marker off the ruler removes it. Tab stops and indents exist only
// on horizontal rulers: the factories make none for a vertical one. Main thread only.
#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRectF>

#include <memory>

class AlignmentRulerView;

class QAVRulerMarker {
public:
    enum Kind { LeftTab, CenterTab, RightTab, DecimalTab, LeftIndent, FirstLineIndent, RightIndent };
    // The text system's tab-stop types (QTextOption::TabType).
    enum TabType { kLeftTabType = 0, kRightTabType = 1, kCenterTabType = 2, kDecimalTabType = 3 };

    // The marker of the kind at the location; none for a vertical (or missing) ruler.
    static std::unique_ptr<QAVRulerMarker> markerOfKind(Kind kind, AlignmentRulerView* ruler, double location);
    // The tab stop of a text tab-stop type (0 left, 1 right, 2 center, 3 decimal); none for another type.
    static std::unique_ptr<QAVRulerMarker> tabMarkerOfType(int tabType, AlignmentRulerView* ruler, double location);

    QAVRulerMarker(AlignmentRulerView* ruler, double location, const QPixmap& image, const QPointF& imageOrigin);

    Kind kind() const { return m_kind; }
    AlignmentRulerView* ruler() const { return m_ruler; }
    double markerLocation() const { return m_location; }
    void setMarkerLocation(double location) { m_location = location; }
    // The tab-stop type of a tab stop; -1 for an indent.
    int tabType() const;
    // The type a click turns a tab stop into; -1 for an indent.
    int nextMarker() const { return m_nextMarker; }
    void setNextMarker(int type) { m_nextMarker = type; }
    bool isTabStop() const { return m_nextMarker >= 0; }
    bool isMovable() const { return m_movable; }
    void setMovable(bool movable) { m_movable = movable; }
    bool isRemovable() const { return m_removable; }
    void setRemovable(bool removable) { m_removable = removable; }
    bool wantsToDrawFirst() const { return m_drawFirst; }
    void setWantsToDrawFirst(bool first) { m_drawFirst = first; }
    QPixmap image() const { return m_image; }
    QPixmap selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const QPixmap& image) { m_selectedImage = image; }
    QPointF imageOrigin() const { return m_imageOrigin; }
    // Shows the selected image (when there is one) or the image the marker was made with.
    void select(bool selected);
    bool isSelected() const { return m_selected; }
    // Where the marker is drawn: its location at the baseline, or the drag position while dragged.
    QPointF originPointInRuler() const;
    QRectF imageRectInRuler() const;
    // The image's size; an image-less marker still takes 9 × 9 pixels.
    QSizeF imageSize() const;

private:
    AlignmentRulerView* m_ruler;
    double m_location;
    QPixmap m_image;
    QPixmap m_originalImage;
    QPixmap m_selectedImage;
    QPointF m_imageOrigin;
    Kind m_kind = LeftTab;
    int m_nextMarker = -1;
    bool m_movable = true;
    bool m_removable = false;
    bool m_drawFirst = false;
    bool m_selected = false;
};
