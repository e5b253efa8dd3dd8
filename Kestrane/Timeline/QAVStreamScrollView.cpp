#include "Timeline/QAVStreamScrollView.h"

#include "Timeline/QAVStreamColumn.h"
#include "Timeline/VEZIStreamView.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "Runtime/Bundle.h"
#include "Utilities/KestraneTheme.h"
#include "VEZIShellPanels.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {
// The middle time of the last zoom step: repeated steps keep centring on it.
uint64_t gLastMiddleTime = 0;
} // namespace

QAVStreamScrollView::QAVStreamScrollView(QAVStreamColumn* controlColumn, QAVStreamColumn* streamColumn, QWidget* parent)
    : QScrollArea(parent), _controlColumn(controlColumn)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette pane = palette();
    pane.setColor(QPalette::Window, KestraneTheme::color(QStringLiteral("pane")));
    setPalette(pane);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(pane);
    setWidget(streamColumn);
    // The control column lives in a clip view of its own at the left.
    _controlClipView = new QWidget(this);
    _controlClipView->setObjectName(QStringLiteral("controlClipView"));
    _controlClipView->installEventFilter(this);
    if (_controlColumn) {
        _controlColumn->setParent(_controlClipView);
        _controlColumn->setGeometry(0, 0, kControlColumnWidth, height());
        _controlColumn->setDisplaysSeparator(true);
        _controlColumn->installEventFilter(this);
    }
    tile();
}

QAVStreamScrollView::~QAVStreamScrollView() = default;

QAVStreamColumn* QAVStreamScrollView::streamColumn() const
{
    return dynamic_cast<QAVStreamColumn*>(widget());
}

QWidget* QAVStreamScrollView::controlViewAtIndex(unsigned index) const
{
    return _controlColumn ? _controlColumn->rowAtIndex(index) : nullptr;
}

QWidget* QAVStreamScrollView::streamViewAtIndex(unsigned index) const
{
    QAVStreamColumn* column = streamColumn();
    return column ? column->rowAtIndex(index) : nullptr;
}

void QAVStreamScrollView::setNumberOfStreams(unsigned count)
{
    if (count == numberOfStreams())
        return;
    // The labels step as the rows do, whatever their prototypes' heights.
    if (QAVStreamColumn* content = streamColumn(); content && _controlColumn &&
                                                   _controlColumn->streamHeight() != content->streamHeight())
        _controlColumn->setStreamHeight(content->streamHeight());
    for (QAVStreamColumn* column : {_controlColumn, streamColumn()})
        if (column) {
            column->setNumberOfStreams(count);
            column->layoutSubviews();
        }
    followContent();
}

unsigned QAVStreamScrollView::numberOfStreams() const
{
    QAVStreamColumn* column = streamColumn();
    return column ? column->numberOfStreams() : 0;
}

void QAVStreamScrollView::setStreamHeight(float height)
{
    // Each column is asked on its own: the control column draws separators and so, left to its
    // prototype, steps one point more a row than the content; a height equal to the content's own
    // must still reach it, or its labels drift away from the rows and the last ones fall out of reach.
    for (QAVStreamColumn* column : {_controlColumn, streamColumn()})
        if (column && column->streamHeight() != height)
            column->setStreamHeight(height);
    if (verticalScrollBar()->singleStep() != int(height))
        verticalScrollBar()->setSingleStep(int(height));
    followContent();
}

float QAVStreamScrollView::streamHeight() const
{
    QAVStreamColumn* column = streamColumn();
    return column ? column->streamHeight() : 0;
}

void QAVStreamScrollView::setDividerOverlap(float overlap)
{
    if (overlap == dividerOverlap())
        return;
    for (QAVStreamColumn* column : {_controlColumn, streamColumn()})
        if (column)
            column->setDividerOverlap(overlap);
}

float QAVStreamScrollView::dividerOverlap() const
{
    QAVStreamColumn* column = streamColumn();
    return column ? column->dividerOverlap() : 0;
}

void QAVStreamScrollView::setHorizontalRuler(QWidget* ruler)
{
    if (ruler == m_ruler)
        return;
    delete m_ruler;
    m_ruler = ruler;
    if (m_ruler)
        m_ruler->setParent(this);
    tile();
}

void QAVStreamScrollView::setView(QWidget* view, Corner corner)
{
    if (view)
        view->setParent(this);
    if (corner < 0 || corner > 3)
        return;
    if (m_corners[corner] && m_corners[corner] != view)
        delete m_corners[corner];
    m_corners[corner] = view;
    tile();
}

QWidget* QAVStreamScrollView::viewForCorner(Corner corner) const
{
    return corner >= 0 && corner <= 3 ? m_corners[corner] : nullptr;
}

QWidget* QAVStreamScrollView::createViewForCorner(Corner)
{
    auto* view = new QAVTimelineFillerView;
    view->resize(20, 20);
    return view;
}

void QAVStreamScrollView::tile()
{
    const QRect bounds = rect();
    const int w = verticalScrollBar()->isVisible() ? verticalScrollBar()->sizeHint().width() : 0;
    int top = 0;
    if (m_ruler) {
        const int thickness = std::max(m_ruler->sizeHint().height(), 20);
        if (m_corners[kTopLeft])
            m_corners[kTopLeft]->setGeometry(0, 0, kControlColumnWidth, thickness);
        if (w) {
            if (!m_corners[kTopRight])
                setView(createViewForCorner(kTopRight), kTopRight);
            m_corners[kTopRight]->setGeometry(bounds.width() - w, 0, w, thickness);
        }
        m_ruler->setGeometry(kControlColumnWidth, 0, bounds.width() - kControlColumnWidth - w, thickness);
        top = thickness;
    }
    setViewportMargins(kControlColumnWidth, top, 0, 0);
    const int scroller = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
    if (scroller) {
        if (!m_corners[kBottomLeft])
            m_corners[kBottomLeft] = createViewForCorner(kBottomLeft), m_corners[kBottomLeft]->setParent(this);
        m_corners[kBottomLeft]->setGeometry(0, bounds.height() - scroller, kControlColumnWidth, scroller);
        m_corners[kBottomLeft]->show();
        m_corners[kBottomLeft]->raise();
    }
    _controlClipView->setGeometry(0, top, kControlColumnWidth, bounds.height() - top - scroller);
    for (QWidget* corner : m_corners)
        if (corner)
            corner->show();
    followContent();
}

void QAVStreamScrollView::sizeToHeight()
{
    QAVStreamColumn* column = streamColumn();
    const int contentHeight = std::max(column ? column->height() : 0, _controlColumn ? _controlColumn->height() : 0);
    const int scroller = horizontalScrollBar()->sizeHint().height();
    const int ruler = m_ruler ? std::max(m_ruler->sizeHint().height(), 20) : 0;
    resize(width(), contentHeight + scroller + ruler);
    tile();
}

void QAVStreamScrollView::followContent()
{
    // The column of rows is never narrower than what the scroll view shows of it.
    if (QAVStreamColumn* column = streamColumn())
        if (column->width() < viewport()->width()) {
            column->resize(viewport()->width(), column->height());
            column->layoutSubviews();
        }
    // The control column shows the rows that the content shows: same y, its own x.
    if (!_controlColumn)
        return;
    QAVStreamColumn* column = streamColumn();
    const int y = column ? column->y() : 0;
    _controlColumn->setGeometry(0, y, kControlColumnWidth, _controlColumn->height());
}

void QAVStreamScrollView::scrollClipView(QWidget* clipView, QPointF point)
{
    QPointF p = point;
    if (clipView == _controlClipView)
        p.setX(horizontalScrollBar()->value());
    horizontalScrollBar()->setValue(int(std::lround(p.x())));
    verticalScrollBar()->setValue(int(std::lround(p.y())));
    followContent();
}

void QAVStreamScrollView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    followContent();
}

bool QAVStreamScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == _controlClipView || watched == _controlColumn) && event->type() == QEvent::Wheel) {
        // Scrolling over the control column scrolls the rows to the same y.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->pixelDelta().y() ? -wheel->pixelDelta().y()
                                                   : -wheel->angleDelta().y() / 120 * verticalScrollBar()->singleStep();
        scrollClipView(_controlClipView, QPointF(0, verticalScrollBar()->value() + delta));
        return true;
    }
    if (watched == _controlColumn && event->type() == QEvent::Resize)
        followContent();
    return QScrollArea::eventFilter(watched, event);
}

void QAVStreamScrollView::setRefusedDropReason(const QString& reason)
{
    m_refusedDropReason = reason;
    viewport()->setAcceptDrops(!reason.isEmpty());
}

bool QAVStreamScrollView::viewportEvent(QEvent* event)
{
    // Only what no row takes reaches the viewport: the band below the last row. The drag is taken so
    // that its drop comes here, where it is refused aloud; the source learns that nothing was done.
    if (!m_refusedDropReason.isEmpty()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            VEZIShellPanels::shared().beep();
            DVDDialogManagerInterface::showError(m_refusedDropReason,
                                                 Platform::Bundle::named(QStringLiteral("Kestrane"))
                                                     .localizedString(QStringLiteral("DragOperationError"), QString(),
                                                                      QStringLiteral("Timeline")));
            return true;
        }
        default:
            break;
        }
    }
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        followContent();
    return handled;
}

void QAVStreamScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    tile();
}

VEZIStreamView* QAVStreamScrollView::streamView0() const
{
    QWidget* row = streamViewAtIndex(0);
    if (auto* view = dynamic_cast<VEZIStreamView*>(row))
        return view;
    return row ? row->findChild<VEZIStreamView*>() : nullptr;
}

bool QAVStreamScrollView::zoomToProportion(float p)
{
    VEZIStreamView* view = streamView0();
    QWidget* document = widget();
    if (!view || !document)
        return false;
    const bool keepFraction = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    const QRectF visible(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
                         viewport()->height());
    const QRectF doc(0, 0, document->width(), document->height());
    const double range = doc.width() - visible.width();
    const double fraction = range > 0 ? (visible.x() - doc.x()) / range : 0;
    const uint64_t middle = view->convertPixelToDVDTime(visible.x() + visible.width() * 0.5 - doc.x());
    const uint64_t frame = view->scrPerFrame();
    if ((middle > gLastMiddleTime ? middle - gLastMiddleTime : gLastMiddleTime - middle) > frame)
        gLastMiddleTime = middle;
    const float width = p > 0 ? std::rint(float(visible.width()) / p) : 0;
    if (!view->zoomToWidth(width))
        return false;
    // The other rows follow the zoom of row 0, and the document takes its width.
    if (QAVStreamColumn* column = streamColumn()) {
        for (unsigned i = 1; i < column->numberOfStreams(); ++i) {
            QWidget* row = column->rowAtIndex(i);
            auto* other = dynamic_cast<VEZIStreamView*>(row);
            if (!other && row)
                other = row->findChild<VEZIStreamView*>();
            if (other)
                other->peerZoomChanged(view);
        }
        column->resize(view->width(), column->height());
    }
    const double newWidth = document->width();
    double x;
    if (keepFraction)
        x = std::rint((newWidth - visible.width()) * fraction);
    else
        x = std::floor(view->convertDVDTimeToPixelWithoutRounding(gLastMiddleTime) - visible.width() * 0.5);
    horizontalScrollBar()->setValue(int(x));
    document->update();
    return true;
}

// ---- Separator and filler ----

void QAVTimelineSeparator::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF r(event->rect().x(), 0, event->rect().width(), height());
    const QBrush pattern = KestraneTheme::pattern(KestraneTheme::kRowPattern);
    painter.fillRect(r, pattern.style() == Qt::NoBrush ? QBrush(KestraneTheme::color(QStringLiteral("separator"))) : pattern);
}

void QAVTimelineFillerView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), KestraneTheme::color(QStringLiteral("corner")));
    const QColor line = KestraneTheme::color(QStringLiteral("lineBorder"));
    painter.fillRect(QRectF(0, 33, width(), 1), line);
    painter.fillRect(QRectF(0, 0, 1, height()), line);
}
