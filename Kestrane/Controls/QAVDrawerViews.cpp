#include "QAVDrawerViews.h"

#include "Controls/QAVSplitView.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"

#include <QMouseEvent>
#include <QPainter>

QAVInspectableDrawerView::QAVInspectableDrawerView(QWidget* parent) : QWidget(parent) {}

void QAVInspectableDrawerView::toggle()
{
    m_open = !m_open;
    update();
}

void QAVInspectableDrawerView::setDrawerWidth(int width)
{
    m_drawerWidth = std::max(0, width);
    update();
}

void QAVInspectableDrawerView::getDocumentRect(QRect* document, QRect* drawer, QRect* divider) const
{
    const int drawerWidth = m_open ? std::min(m_drawerWidth, std::max(0, width() - kDividerThickness)) : 0;
    const int dividerLeft = width() - drawerWidth - kDividerThickness;
    if (document)
        *document = QRect(0, 0, std::max(0, dividerLeft), height());
    if (divider)
        *divider = QRect(dividerLeft, 0, kDividerThickness, height());
    if (drawer)
        *drawer = QRect(dividerLeft + kDividerThickness, 0, drawerWidth, height());
}

QRect QAVInspectableDrawerView::affordanceRect() const
{
    QRect divider;
    getDocumentRect(nullptr, nullptr, &divider);
    const int length = std::min(24, divider.height());
    return QRect(divider.left(), divider.top() + (divider.height() - length) / 2, divider.width(), length);
}

void QAVInspectableDrawerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_tracking = true;
    m_pointerInAffordance = affordanceRect().contains(event->position().toPoint());
    update(affordanceRect());
}

void QAVInspectableDrawerView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return QWidget::mouseMoveEvent(event);
    const bool inside = affordanceRect().contains(event->position().toPoint());
    if (inside != m_pointerInAffordance) {
        m_pointerInAffordance = inside;
        update(affordanceRect()); // the pressed look follows the pointer
    }
}

void QAVInspectableDrawerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_tracking)
        return QWidget::mouseReleaseEvent(event);
    m_tracking = false;
    const QPoint at = event->position().toPoint();
    QRect drawer, divider;
    getDocumentRect(nullptr, &drawer, &divider);
    if (affordanceRect().contains(at))
        toggle();
    else if (!drawer.contains(at) && !divider.contains(at))
        NorvSendAction(kInspectAction, nullptr, window());
    m_pointerInAffordance = false;
    update(affordanceRect());
}

void QAVInspectableDrawerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect divider;
    getDocumentRect(nullptr, nullptr, &divider);
    QAVSplitViewDivider::drawDivider(painter, divider, Qt::Horizontal);
    painter.fillRect(affordanceRect().adjusted(3, 2, -3, -2),
                     affordancePressed() ? QAVSplitView::darkEdgeColor() : QAVSplitView::lightEdgeColor());
}
