#include "DataObjects/adapter/VEZIButtonDuplicationHandler.h"

#include "DataObjects/DVDModelAssert.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QWidget>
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
    if (m_View)
        m_View->removeEventFilter(this);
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
    m_View->installEventFilter(this);
    // A view that goes away ends the gesture.
    const QMetaObject::Connection gone = connect(m_View, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(gone);
    if (m_View)
        m_View->removeEventFilter(this);
    m_Loop = nullptr;
    return m_Result;
}

bool VEZIButtonDuplicationHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_View || !m_Loop)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The button went up: the release goes on to the view.
        _setLastEvent(mouse->position());
        m_Loop->quit();
        return false;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPointF p = mouse->position();
        _setLastEvent(p);
        if (std::fabs(p.x() - m_StartEvent->x()) > s_DefaultDupDragX ||
            std::fabs(p.y() - m_StartEvent->y()) > s_DefaultDupDragY) {
            m_Result = true;
            m_Loop->quit();
        }
        return true;
    }
    return false;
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
