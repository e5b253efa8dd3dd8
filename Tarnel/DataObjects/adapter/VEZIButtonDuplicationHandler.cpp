#include "DataObjects/adapter/VEZIButtonDuplicationHandler.h"

#include "DataObjects/DVDModelAssert.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace {
const char* const kVEZIButtonDuplicationHandlerSource = "VEZIButtonDuplicationHandler";
} // namespace

VEZIButtonDuplicationHandler::VEZIButtonDuplicationHandler() = default;

VEZIButtonDuplicationHandler::VEZIButtonDuplicationHandler(const QMouseEvent* startEvent, QWidget* theView)
{
    DVDModelAssert(startEvent != nullptr, kVEZIButtonDuplicationHandlerSource);
    DVDModelAssert(theView != nullptr, kVEZIButtonDuplicationHandlerSource);
    if (startEvent)
        _setStartEvent(startEvent->position());
    _setView(theView);
}

VEZIButtonDuplicationHandler::~VEZIButtonDuplicationHandler()
{
    qApp->removeEventFilter(this);
}

bool VEZIButtonDuplicationHandler::duplicationIsNeeded()
{
    if (!m_StartEvent || !m_View) {
        DVDModelAssertText("\"m_StartEvent or m_View is nil\" == 0", kVEZIButtonDuplicationHandlerSource);
        return false;
    }
    m_Result = false;
    QEventLoop loop;
    m_Loop = &loop;
    // The window system's mouse events reach the view's window before the view: they are watched
    // there, and events sent to the view itself where nothing came through the window.
    qApp->installEventFilter(this);
    // A view that goes away ends the gesture.
    const QMetaObject::Connection gone = connect(m_View, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(gone);
    qApp->removeEventFilter(this);
    m_Loop = nullptr;
    // The release the loop stopped at is the caller's: it comes once the caller has finished with
    // the press, ahead of anything posted since.
    if (m_PendingRelease && m_PendingReceiver)
        QCoreApplication::postEvent(m_PendingReceiver, m_PendingRelease.release(), Qt::HighEventPriority);
    m_PendingRelease.reset();
    return m_Result;
}

bool VEZIButtonDuplicationHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_Loop || !m_View || (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseMove))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* top = m_View->window();
    QPointF p;
    if (auto* window = qobject_cast<QWindow*>(watched); window && top && window == top->windowHandle())
        p = m_View->mapFrom(top, mouse->position());
    else if (watched == m_View && !event->spontaneous())
        p = mouse->position();
    else
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The button went up: the release is held back until the caller has the press done, so
        // nothing sees it while the press is still being handled.
        _setLastEvent(p);
        m_PendingRelease.reset(static_cast<QMouseEvent*>(mouse->clone()));
        m_PendingReceiver = watched;
        m_Loop->quit();
        return true;
    }
    if (!(mouse->buttons() & Qt::LeftButton))
        return false;
    _setLastEvent(p);
    if (std::fabs(p.x() - m_StartEvent->x()) > s_DefaultDupDragX ||
        std::fabs(p.y() - m_StartEvent->y()) > s_DefaultDupDragY) {
        m_Result = true;
        m_Loop->quit();
    }
    return true;
}

QPointF VEZIButtonDuplicationHandler::duplicationOffset() const
{
    QPointF offset = _baseOffset();
    if (m_StartEvent && m_LastEvent && m_View) {
        const double dx = m_LastEvent->x() - m_StartEvent->x();
        const double dy = m_LastEvent->y() - m_StartEvent->y();
        if (dx < 0)
            offset.setX(-offset.x());
        if (dy < 0)
            offset.setY(-offset.y());
    }
    return offset;
}
