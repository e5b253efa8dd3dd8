// The cursor of the widget a menu renderer draws into, set by region as the mouse moves: the resize
// cursors over the knobs of selected objects, the hand over an object (the copy cursor while Alt is
// held, the cross over a button's sockets), the arrow elsewhere (VEZIMenuRenderer::cursorAt). The
// widget's points are scaled into the menu when the widget shows it at another size. Main thread only.
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;
class VEZIMenuRenderer;

class VEZIMenuCursorTracker : public QObject {
public:
    VEZIMenuCursorTracker(VEZIMenuRenderer* renderer, QWidget* view);
    ~VEZIMenuCursorTracker() override;

    QWidget* view() const;
    // The regions changed: the cursor is set again for the mouse's last place over the widget.
    void invalidate();
    QPointF menuFromView(QPointF viewPoint) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _setCursorAt(QPointF viewPoint);

    VEZIMenuRenderer* m_Renderer;
    QPointer<QWidget> m_View;
    QPointF m_LastPoint;
    bool m_Inside = false;
};
