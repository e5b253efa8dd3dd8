#include "VEZIMenuRendererCursors.h"

#include "VEZIMenuRenderer.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

VEZIMenuCursorTracker::VEZIMenuCursorTracker(VEZIMenuRenderer* renderer, QWidget* view)
    : m_Renderer(renderer), m_View(view)
{
    if (m_View) {
        m_View->setMouseTracking(true);
        m_View->installEventFilter(this);
    }
}

VEZIMenuCursorTracker::~VEZIMenuCursorTracker()
{
    if (m_View) {
        m_View->removeEventFilter(this);
        m_View->unsetCursor();
    }
}

QWidget* VEZIMenuCursorTracker::view() const { return m_View; }

QPointF VEZIMenuCursorTracker::menuFromView(QPointF p) const
{
    const VEZISize menu = m_Renderer->size();
    if (!m_View || m_View->width() <= 0 || m_View->height() <= 0 || menu.width <= 0 || menu.height <= 0)
        return p;
    return {p.x() * menu.width / m_View->width(), p.y() * menu.height / m_View->height()};
}

void VEZIMenuCursorTracker::_setCursorAt(QPointF viewPoint)
{
    m_LastPoint = viewPoint;
    m_Inside = true;
    if (m_View)
        m_View->setCursor(m_Renderer->cursorAt(menuFromView(viewPoint)));
}

void VEZIMenuCursorTracker::invalidate()
{
    if (m_Inside)
        _setCursorAt(m_LastPoint);
}

bool VEZIMenuCursorTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_View)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: _setCursorAt(static_cast<QMouseEvent*>(event)->position()); break;
    case QEvent::ToolTip: {
        // The button under the mouse names itself and where it jumps.
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = m_Renderer->toolTipAt(menuFromView(help->pos()));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, m_View);
        return true;
    }
    case QEvent::Leave:
        m_Inside = false;
        m_View->unsetCursor();
        break;
    default: break;
    }
    return false;
}

void VEZIMenuRenderer::_updateCursorTracker()
{
    QWidget* view = m_canvas ? dynamic_cast<QWidget*>(m_canvas->view()) : nullptr;
    if (m_CursorTracker && m_CursorTracker->view() == view)
        return;
    m_CursorTracker.reset();
    if (view)
        m_CursorTracker = std::make_unique<VEZIMenuCursorTracker>(this, view);
}
