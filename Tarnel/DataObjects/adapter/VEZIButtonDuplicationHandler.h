// Decides, while the mouse button is still down on a menu button (or a subpicture button of the
// subtitle editor), whether the gesture is a duplicating drag, and how far the copy goes from the
// copied button. The in-view editors make one for the mouse-down that carries the duplicating
// modifier, ask duplicationIsNeeded once, and on true duplicate the selection moved by
// duplicationOffset and go on dragging the copy. It changes no project data.
//
//   VEZIButtonDuplicationHandler handler(event, this);
//   if (handler.duplicationIsNeeded())
//       duplicateSelection(handler.duplicationOffset());
//
// duplicationIsNeeded watches the mouse events of the view's window (and those sent to the view
// itself) in a local event loop until the mouse moves more than 4 units on either axis (the drags
// it saw are consumed) or the left button goes up (that release is left for the view: it is posted
// again once the loop is over, so it arrives after the caller has handled the press). Main thread only.
#pragma once

#include <QObject>
#include <QPointF>
#include <QMouseEvent>
#include <QPointer>
#include <memory>
#include <optional>

class QEventLoop;
class QWidget;

class VEZIButtonDuplicationHandler : public QObject {
public:
    static constexpr float s_DefaultDupOffsetX = 10.0f;
    static constexpr float s_DefaultDupOffsetY = 10.0f;
    static constexpr float s_DefaultDupDragX = 4.0f;
    static constexpr float s_DefaultDupDragY = 4.0f;

    // No start event and no view: never duplicates.
    VEZIButtonDuplicationHandler();
    // The start event's position (in the view's coordinates) is kept; a missing event or view is a
    // failed assertion, and the handler then never duplicates.
    VEZIButtonDuplicationHandler(const QMouseEvent* startEvent, QWidget* theView);
    ~VEZIButtonDuplicationHandler() override;

    QPointF _baseOffset() const { return QPointF(s_DefaultDupOffsetX, s_DefaultDupOffsetY); }
    bool duplicationIsNeeded();
    // 10 units on each axis, negative on an axis along which the mouse moved toward smaller values.
    QPointF duplicationOffset() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _setStartEvent(std::optional<QPointF> position) { m_StartEvent = position; }
    void _setLastEvent(std::optional<QPointF> position) { m_LastEvent = position; }
    void _setView(QWidget* view) { m_View = view; }

    std::optional<QPointF> m_StartEvent;
    std::optional<QPointF> m_LastEvent;
    QPointer<QWidget> m_View;
    std::unique_ptr<QMouseEvent> m_PendingRelease;
    QPointer<QObject> m_PendingReceiver;
    QEventLoop* m_Loop = nullptr;
    bool m_Result = false;
};
