// Three small classes of the track editor:
// - QAVStreamColumn, a vertical column of equal rows (one per stream of a kind), made from a
//   prototype row by a row factory, laid out top to bottom with separators. The track editor uses
//   it as the control column at the head of the rows and (VEZISubViewContainer) as the column of
//   the rows themselves. Its delegate prepares each new row.
// - QAVTimelineMarker, a marker of the time ruler (a track marker or the play cursor): its themed
//   image by state and value, its geometry on the ruler, cursor and tool-tip rectangles.
// - VEZIMarkerContextMenu, the context menu of a ruler marker (template "VEZIMarkerMenu").
#pragma once

#include "Dialogs/VEZIContextSensitiveMenuHandler.h"

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QAVStreamColumn;

class QAVStreamColumnDelegate {
public:
    virtual ~QAVStreamColumnDelegate() = default;
    // A new row copy, before it joins the column; the delegate tells copies apart by row index.
    virtual void streamColumnWillAddView(QAVStreamColumn* column, QWidget* view, unsigned row) = 0;
};

// Autoresizing bits of a row (as the prototype's mask).
enum QAVAutoresizing : unsigned { kQAVWidthSizable = 2, kQAVHeightSizable = 16 };

class QAVStreamColumn : public QWidget {
public:
    using RowFactory = std::function<QWidget*()>;

    explicit QAVStreamColumn(QWidget* parent = nullptr);
    ~QAVStreamColumn() override;

    // The prototype stays out of the column (hidden, owned): it gives the row height, the
    // autoresizing mask and the context menu; the factory makes each copy.
    void setStreamPrototype(QWidget* prototype, RowFactory factory, unsigned autoresizingMask = kQAVWidthSizable);
    QWidget* streamPrototype() const { return _prototypeView; }
    void setNumberOfStreams(unsigned count);
    unsigned numberOfStreams() const { return unsigned(m_rows.size()); }
    QWidget* rowAtIndex(unsigned index) const { return index < m_rows.size() ? m_rows[index] : nullptr; }

    void setStreamHeight(float height);
    // The prototype's height plus the separator; 22 without a prototype.
    float streamHeight() const;
    void setDividerOverlap(float overlap);
    float dividerOverlap() const { return _dividerOverlap; }
    float separatorThickness() const { return _displaySeparator ? 1.0f : 0.0f; }
    void setDisplaysSeparator(bool on);
    bool displaysSeparator() const { return _displaySeparator; }
    // An invalid colour means the pane separator colour.
    void setDisplaysBottomEdge(bool on, const QColor& edgeColor);
    bool displaysBottomEdge() const { return _displayBottomEdge; }

    void setPhaseReferenceView(QWidget* view);
    QWidget* phaseReferenceView() const { return _phaseReferenceView; }
    // Patterns drawn across the rows line up on this offset.
    QSizeF phaseOffset();

    void setDelegate(QAVStreamColumnDelegate* delegate) { _delegate = delegate; }
    QAVStreamColumnDelegate* delegate() const { return _delegate; }

    void setNeedsLayoutSubviews(bool needs);
    bool needsLayout() const { return _needsLayout; }
    void layoutSubviewsIfNeeded();
    virtual void layoutSubviews();
    unsigned layoutMask() const;

    bool isFlipped() const { return true; }

    // Scrolling while a drag is near the edge (location in column coordinates, seconds since the
    // last step).
    bool _shouldAutoscrollForDraggingInfo(QPointF location) const;
    void _autoscrollForDraggingInfo(QPointF location, double timeDelta);

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void drawRect(QPainter& painter, const QRectF& dirty);
    QRectF visibleRect() const;
    QRectF hotRect() const;

private:
    QWidget* _prototypeView = nullptr;
    RowFactory m_factory;
    unsigned m_prototypeMask = kQAVWidthSizable;
    QAVStreamColumnDelegate* _delegate = nullptr;
    QPointer<QWidget> _phaseReferenceView;
    QSizeF _phaseOffset;
    float _streamHeight = 0;
    float _dividerOverlap = 0;
    bool _displaySeparator = false;
    bool _displayBottomEdge = false;
    bool _needsLayout = false;
    bool _phaseNeedsUpdate = false;
    QColor _edgeColor;
    std::vector<QWidget*> m_rows;
};

// The image of a marker for a theme state (0 or 2) and, with value slices, a value (0-15).
struct QAVThemeImageSource {
    std::function<QImage(int32_t themeState, uint32_t value)> image;
    bool hasValueSlices = false;
};

class QAVTimelineMarker {
public:
    QAVTimelineMarker(QWidget* ruler, float location, QAVThemeImageSource imageSource, QPointF imageOrigin);
    // A copy with its own copy of the image source.
    std::unique_ptr<QAVTimelineMarker> copy() const;

    QWidget* ruler() const { return m_ruler; }
    float markerLocation() const { return m_location; }
    void setMarkerLocation(float location) { m_location = location; }
    QPointF imageOrigin() const { return m_imageOrigin; }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant& object) { m_representedObject = object; }
    bool isMovable() const { return m_movable; }
    void setMovable(bool on) { m_movable = on; }
    bool isRemovable() const { return m_removable; }
    void setRemovable(bool on) { m_removable = on; }
    bool isDragging() const { return m_dragging; }
    void setDragging(bool on) { m_dragging = on; }

    QImage image() const;
    // 2 while dragged or selected, else 0.
    int32_t themeState() const { return (m_dragging || _selected) ? 2 : 0; }
    // Keeps the low four bits; true when they changed.
    bool setValue(uint32_t value);
    uint32_t value() const { return _value; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    // The image where the marker stands, in ruler coordinates.
    QRectF imageRect() const;
    // The image rectangle stretched down to the ruler's edge.
    QRectF imageRectInRuler() const;
    QRectF cursorRect() const { return imageRect(); }
    bool isPointInside(QPointF point) const { return imageRect().contains(point); }
    void setCursor(const std::optional<QCursor>& cursor) { m_cursor = cursor; }
    std::optional<QCursor> cursor() const { return m_cursor; }
    int32_t toolTipTag() const { return _toolTipTag; }
    // The tool-tip (and cursor) rectangle on the ruler for the part inside rect.
    void resetCursorRectsInRect(const QRectF& rect);
    void discardCursorRectsInRect(const QRectF& rect);
    QRectF toolTipRect() const { return m_toolTipRect; }
    void setNeedsDisplay(bool = true);
    void drawRect(QPainter& painter, const QRectF& dirty) const;
    void setImageSource(const QAVThemeImageSource& source) { _imageSource = source; }
    const QAVThemeImageSource& imageSource() const { return _imageSource; }

private:
    QPointer<QWidget> m_ruler;
    float m_location = 0;
    QPointF m_imageOrigin;
    QVariant m_representedObject;
    bool m_movable = true;
    bool m_removable = true;
    bool m_dragging = false;
    QAVThemeImageSource _imageSource;
    std::optional<QCursor> m_cursor;
    int32_t _toolTipTag = 0;
    QRectF m_toolTipRect;
    uint32_t _value = 0;
    bool _selected = false;
};

class VEZIMarkerContextMenu : public VEZIContextSensitiveMenuHandler {
public:
    VEZIMarkerContextMenu();
    QString menuNibName() const override { return QStringLiteral("VEZIMarkerMenu"); }
};
