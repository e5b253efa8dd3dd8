#include "VEZISubtitleViewRegions.h"

#include <QCursor>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

VEZISubtitleViewRegions::VEZISubtitleViewRegions(QWidget* view, QSizeF pictureSize)
    : m_View(view), m_PictureSize(pictureSize)
{
    if (m_View) {
        m_View->setMouseTracking(true);
        m_View->installEventFilter(this);
    }
}

VEZISubtitleViewRegions::~VEZISubtitleViewRegions()
{
    if (m_View) {
        m_View->removeEventFilter(this);
        if (m_CursorSet)
            m_View->unsetCursor();
    }
}

void VEZISubtitleViewRegions::addToolTipRect(const void* owner, const QRectF& rect, std::function<QString()> text)
{
    if (!rect.isEmpty())
        m_ToolTips.push_back({owner, rect, std::move(text)});
}

void VEZISubtitleViewRegions::removeToolTipsOf(const void* owner)
{
    std::erase_if(m_ToolTips, [owner](const ToolTip& t) { return t.owner == owner; });
}

void VEZISubtitleViewRegions::addCursorRect(const QRectF& rect, Qt::CursorShape shape)
{
    if (!rect.isEmpty())
        m_Cursors.push_back({rect, shape});
}

void VEZISubtitleViewRegions::discardCursorRects()
{
    m_Cursors.clear();
    if (m_View && m_CursorSet) {
        m_View->unsetCursor();
        m_CursorSet = false;
    }
}

namespace {
// Half-open: a point on the right or bottom edge is outside, as for the buttons' own hit tests.
bool holds(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}
} // namespace

QString VEZISubtitleViewRegions::toolTipAt(QPointF p) const
{
    for (auto it = m_ToolTips.rbegin(); it != m_ToolTips.rend(); ++it)
        if (holds(it->rect, p))
            return it->text ? it->text() : QString();
    return {};
}

std::optional<Qt::CursorShape> VEZISubtitleViewRegions::cursorAt(QPointF p) const
{
    for (auto it = m_Cursors.rbegin(); it != m_Cursors.rend(); ++it)
        if (holds(it->rect, p))
            return it->shape;
    return std::nullopt;
}

QPointF VEZISubtitleViewRegions::pictureFromView(QPointF viewPoint) const
{
    if (!m_View || m_View->width() <= 0 || m_View->height() <= 0 || m_PictureSize.isEmpty())
        return viewPoint;
    return {viewPoint.x() * m_PictureSize.width() / m_View->width(),
            viewPoint.y() * m_PictureSize.height() / m_View->height()};
}

void VEZISubtitleViewRegions::_updateCursor(QPointF viewPoint)
{
    if (!m_View)
        return;
    if (const auto shape = cursorAt(pictureFromView(viewPoint))) {
        m_View->setCursor(*shape);
        m_CursorSet = true;
    } else if (m_CursorSet) {
        m_View->unsetCursor();
        m_CursorSet = false;
    }
}

bool VEZISubtitleViewRegions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_View)
        return false;
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(pictureFromView(help->pos()));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, m_View);
        return true;
    }
    case QEvent::MouseMove: _updateCursor(static_cast<QMouseEvent*>(event)->position()); break;
    case QEvent::Leave:
        if (m_CursorSet) {
            m_View->unsetCursor();
            m_CursorSet = false;
        }
        break;
    default: break;
    }
    return false;
}
