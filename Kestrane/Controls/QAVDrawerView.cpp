#include "Controls/QAVDrawerView.h"

#include "Utilities/KestraneTheme.h"

#include <QChildEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr QSizeF kAffordanceSize(24, 9);

QRectF centredIn(const QSizeF& size, const QRectF& area)
{
    return QRectF(area.x() + std::floor((area.width() - size.width()) * 0.5),
                  area.y() + std::floor((area.height() - size.height()) * 0.5), size.width(), size.height());
}

} // namespace

QAVDrawerView::QAVDrawerView(QWidget* parent) : QWidget(parent)
{
    m_backgroundColor = KestraneTheme::color(QStringLiteral("darkWindow"));
}

void QAVDrawerView::areasInBounds(const QRectF& bounds, bool open, QRectF* document, QRectF* drawer, QRectF* divider)
{
    const double strip = open ? drawerHeight() : kDividerHeight;
    if (divider)
        *divider = QRectF(bounds.x(), bounds.y(), bounds.width(), std::min(kDividerHeight, bounds.height()));
    if (drawer)
        *drawer = open ? QRectF(bounds.x(), bounds.y() + kDividerHeight, bounds.width(), drawerHeight() - kDividerHeight)
                       : QRectF();
    if (document)
        *document = QRectF(bounds.x(), bounds.y() + strip, bounds.width(), std::max(0.0, bounds.height() - strip));
}

void QAVDrawerView::getDocumentRect(QRectF* document, QRectF* drawer, QRectF* divider) const
{
    QRectF doc, dra, div;
    areasInBounds(QRectF(0, 0, width(), height()), m_drawerState == kOpen, &doc, &dra, &div);
    if (document)
        *document = toWidget(doc);
    if (drawer)
        *drawer = dra.isNull() ? QRectF() : QRectF(toWidget(dra));
    if (divider)
        *divider = toWidget(div);
}

QRectF QAVDrawerView::drawerRect() const
{
    QRectF drawer;
    areasInBounds(QRectF(0, 0, width(), height()), m_drawerState == kOpen, nullptr, &drawer, nullptr);
    return drawer;
}

QRectF QAVDrawerView::affordanceRect() const
{
    // Where the affordance was last drawn, over the divider's height: nothing before the first drawing.
    return QRectF(m_affordanceRect.x(), 0, m_affordanceRect.width(), kDividerHeight);
}

QRect QAVDrawerView::toWidget(const QRectF& r) const
{
    return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height()).toRect();
}

void QAVDrawerView::toggle()
{
    m_drawerState = m_drawerState == kOpen ? kClosed : kOpen;
    tile();
}

void QAVDrawerView::setDocumentView(QWidget* view)
{
    if (view == m_documentView)
        return;
    m_documentView = view;
    if (view && view->parentWidget() != this)
        view->setParent(this);
    if (view)
        view->show();
    tile();
}

void QAVDrawerView::setCenterView(QWidget* view)
{
    m_centerView = view;
    if (view && view->parentWidget() != this)
        view->setParent(this);
    retile();
}

void QAVDrawerView::setCenterOffset(double offset)
{
    m_centerOffset = offset;
    tile();
}

void QAVDrawerView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

bool QAVDrawerView::isSpacer(const QWidget* view) const
{
    const auto* frame = qobject_cast<const QFrame*>(view);
    return frame && frame->metaObject() == &QFrame::staticMetaObject && frame->height() <= 5;
}

void QAVDrawerView::retile()
{
    m_drawerViews.clear();
    m_haveDrawerViews = false;
    m_flexBoxCountLeft = m_flexBoxCountRight = 0;
    m_maxLeftWidth = m_maxRightWidth = 0;
    tile();
}

void QAVDrawerView::buildDrawerViews()
{
    QList<QWidget*> views;
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w != m_documentView && !w->isWindow())
            views.append(w);
    std::stable_sort(views.begin(), views.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    m_drawerViews = views;
    m_haveDrawerViews = true;
    const qsizetype c = m_centerView ? m_drawerViews.indexOf(m_centerView.data()) : -1;
    if (c < 0)
        return;
    for (qsizetype i = 0; i < m_drawerViews.size(); ++i) {
        if (i == c)
            continue;
        QWidget* v = m_drawerViews[i];
        const bool left = i < c;
        if (isSpacer(v))
            ++(left ? m_flexBoxCountLeft : m_flexBoxCountRight);
        else
            (left ? m_maxLeftWidth : m_maxRightWidth) += v->width();
    }
}

void QAVDrawerView::setFrameBottomUp(QWidget* view, double x, double y)
{
    const QRectF frame(x, y, view->width(), view->height());
    m_frames.insert(view, frame);
    view->setGeometry(toWidget(frame));
}

void QAVDrawerView::tile()
{
    if (!m_haveDrawerViews)
        buildDrawerViews();
    QRectF document, drawer, divider;
    areasInBounds(QRectF(0, 0, width(), height()), m_drawerState == kOpen, &document, &drawer, &divider);
    if (m_documentView)
        m_documentView->setGeometry(toWidget(document));
    const qsizetype c = m_centerView ? m_drawerViews.indexOf(m_centerView.data()) : -1;
    if (!m_centerView || c < 0) {
        update();
        return;
    }
    if (m_drawerState != kOpen) {
        for (QWidget* v : m_drawerViews)
            v->hide();
        update();
        return;
    }
    const QRectF strip = drawer.united(divider);
    const QRectF centred = centredIn(QSizeF(m_centerView->width(), m_centerView->height()), strip);
    const double cx = centred.x() + m_centerOffset;
    setFrameBottomUp(m_centerView, cx, centred.y());
    m_centerView->show();
    const double mid = cx + centred.width() * 0.5;
    const double rightLimit = std::min(strip.right(), mid + kControlReach);
    const double leftLimit = std::max(strip.left(), mid - kControlReach);
    const double half = ((rightLimit - leftLimit) - centred.width()) * 0.5;
    const auto rowY = [&](const QWidget* v) { return strip.y() + std::ceil((strip.height() - v->height()) * 0.5); };

    const double leftShare =
        m_flexBoxCountLeft ? std::max(0.0, (half - m_maxLeftWidth) / m_flexBoxCountLeft - 0.5) : 0.0;
    double cursor = cx;
    for (qsizetype i = c - 1; i >= 0; --i) {
        QWidget* v = m_drawerViews[i];
        if (isSpacer(v)) {
            if (m_flexBoxCountLeft) {
                cursor -= std::min<double>(v->width(), leftShare);
                v->hide();
            }
            continue;
        }
        cursor -= v->width();
        setFrameBottomUp(v, cursor, rowY(v));
        v->setVisible(cursor >= leftLimit);
    }
    const double rightShare =
        m_flexBoxCountRight ? std::max(0.0, (half - m_maxRightWidth) / m_flexBoxCountRight - 0.5) : 0.0;
    cursor = rightLimit;
    for (qsizetype i = m_drawerViews.size() - 1; i > c; --i) {
        QWidget* v = m_drawerViews[i];
        if (isSpacer(v)) {
            if (m_flexBoxCountRight) {
                cursor -= std::min<double>(v->width(), rightShare);
                v->hide();
            }
            continue;
        }
        cursor -= v->width();
        setFrameBottomUp(v, cursor, rowY(v));
        v->setVisible(!(cx + centred.width() > cursor));
    }
    update();
}

void QAVDrawerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    tile();
}

void QAVDrawerView::childEvent(QChildEvent* event)
{
    if (event->removed()) {
        QObject* child = event->child();
        if (child == m_documentView)
            m_documentView = nullptr;
        else if (child == m_centerView)
            m_centerView = nullptr;
        // The child may be half destroyed: compare addresses as objects, never cast it down.
        m_drawerViews.removeIf([child](QWidget* w) { return static_cast<QObject*>(w) == child; });
        m_frames.removeIf([child](const auto& it) { return static_cast<const QObject*>(it.key()) == child; });
    }
    QWidget::childEvent(event);
}

void QAVDrawerView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QRectF document, drawer, divider;
    areasInBounds(QRectF(0, 0, width(), height()), m_drawerState == kOpen, &document, &drawer, &divider);
    if (m_backgroundColor.isValid() && event->rect().intersects(toWidget(document)))
        painter.fillRect(event->rect().intersected(toWidget(document)), m_backgroundColor);
    const QRect strip = toWidget(m_drawerState == kOpen ? drawer.united(divider) : divider);
    if (!event->rect().intersects(strip))
        return;
    QBrush brush = KestraneTheme::pattern(m_drawerState == kOpen ? 0x100E0700 : 0x100F0700);
    if (brush.style() == Qt::NoBrush)
        brush = KestraneTheme::color(QStringLiteral("pane"));
    painter.fillRect(strip, brush);
    painter.setPen(KestraneTheme::color(QStringLiteral("lineBorder")));
    painter.drawLine(strip.topLeft(), strip.topRight());
    m_affordanceRect = centredIn(kAffordanceSize, divider);
    const QRect affordance = toWidget(m_affordanceRect);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_inAffordance ? KestraneTheme::color(QStringLiteral("separator")).darker(150)
                                    : KestraneTheme::color(QStringLiteral("separator")));
    // An upward or downward triangle: what a click will do.
    QPolygonF arrow;
    if (m_drawerState == kOpen)
        arrow << QPointF(affordance.left(), affordance.top()) << QPointF(affordance.right(), affordance.top())
              << QPointF(affordance.center().x(), affordance.bottom());
    else
        arrow << QPointF(affordance.left(), affordance.bottom()) << QPointF(affordance.right(), affordance.bottom())
              << QPointF(affordance.center().x(), affordance.top());
    painter.drawPolygon(arrow);
}

void QAVDrawerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_tracking = true;
    m_inAffordance = QRectF(toWidget(affordanceRect())).contains(event->position());
    update(toWidget(affordanceRect()));
}

void QAVDrawerView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return QWidget::mouseMoveEvent(event);
    const bool inside = QRectF(toWidget(affordanceRect())).contains(event->position());
    if (inside != m_inAffordance) {
        m_inAffordance = inside;
        update(toWidget(affordanceRect()));
    }
}

void QAVDrawerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_tracking)
        return QWidget::mouseReleaseEvent(event);
    m_tracking = false;
    // The last press or drag position decides, not the release.
    if (m_inAffordance) {
        toggle();
        m_inAffordance = false;
    }
    update(toWidget(affordanceRect()));
}
