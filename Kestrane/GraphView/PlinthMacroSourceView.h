// What the graph's floating overview (PlinthMacroView.h) needs of the view it shows, and the
// notifications around that view.
#pragma once

#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

// What the overview needs of the view it shows (the graph canvas).
class PlinthMacroSourceView {
public:
    virtual ~PlinthMacroSourceView() = default;
    // The whole drawable area and the part shown, in the source's own units.
    virtual QRectF bounds() const = 0;
    virtual QRectF visibleRect() const = 0;
    // Whether y grows downwards in the source's units.
    virtual bool isFlipped() const = 0;
    // Draws dirty (source units) into painter, whose transform maps source units to its device.
    virtual void drawRect(QPainter& painter, const QRectF& dirty) = 0;
    // Scrolls (and zooms) so that rect becomes the visible area.
    virtual void setVisibleRect(const QRectF& rect) = 0;
    // The widget whose visible area and size the overview follows, and over which it floats.
    virtual QWidget* hostView() = 0;
};

// A host widget's child with this property set true floats over it: scrolling leaves it in place.
inline constexpr char kOverlayProperty[] = "QAVOverlay";

// Notification objects are the source as a PlinthMacroSourceView pointer.
// Posted by a source whose bounds or visible origin changed (scrolling, zooming); object: the source.
inline const QString kPlinthMacroSourceBoundsDidChangeNotification = QStringLiteral("QAVViewBoundsDidChangeNotification");
inline const QString PlinthMacroViewWindowVisibilityIsForcedToChangeNotification =
    QStringLiteral("PlinthMacroViewWindowVisibilityIsForcedToChangeNotification");
inline const QString PlinthMacroViewSourceWillMoveToWindowNotification =
    QStringLiteral("PlinthMacroViewSourceWillMoveToWindowNotification");
inline const QString PlinthMacroViewSourceDidMoveToWindowNotification =
    QStringLiteral("PlinthMacroViewSourceDidMoveToWindowNotification");
