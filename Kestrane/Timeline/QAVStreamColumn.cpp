#include "Timeline/QAVStreamColumn.h"

#include "Utilities/KestraneTheme.h"

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <cmath>

QAVStreamColumn::QAVStreamColumn(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QAVStreamColumn::~QAVStreamColumn()
{
    delete _prototypeView;
}

void QAVStreamColumn::setStreamPrototype(QWidget* prototype, RowFactory factory, unsigned autoresizingMask)
{
    if (prototype != _prototypeView) {
        delete _prototypeView;
        _prototypeView = prototype;
        // The template is no row: it stays out of the column.
        if (_prototypeView) {
            _prototypeView->setParent(nullptr);
            _prototypeView->hide();
        }
    }
    m_factory = std::move(factory);
    m_prototypeMask = autoresizingMask;
    setNeedsLayoutSubviews(true);
}

void QAVStreamColumn::setNumberOfStreams(unsigned count)
{
    if (!_prototypeView || !m_factory)
        return;
    for (unsigned row = unsigned(m_rows.size()); row < count; ++row) {
        QWidget* view = m_factory();
        if (!view)
            break;
        // A copy has the prototype's size.
        view->resize(_prototypeView->size());
        // Every copy shares the prototype's context menu.
        if (_prototypeView->contextMenuPolicy() == Qt::ActionsContextMenu) {
            view->setContextMenuPolicy(Qt::ActionsContextMenu);
            view->addActions(_prototypeView->actions());
        }
        if (_delegate)
            _delegate->streamColumnWillAddView(this, view, row);
        view->setParent(this);
        view->show();
        m_rows.push_back(view);
    }
    while (m_rows.size() > count) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    setNeedsLayoutSubviews(true);
}

void QAVStreamColumn::setStreamHeight(float height)
{
    if (height == _streamHeight)
        return;
    _streamHeight = height;
    _phaseNeedsUpdate = true;
    layoutSubviews();
}

float QAVStreamColumn::streamHeight() const
{
    if (_streamHeight != 0)
        return _streamHeight;
    return _prototypeView ? float(_prototypeView->height()) + separatorThickness() : 22.0f;
}

void QAVStreamColumn::setDividerOverlap(float overlap)
{
    if (overlap == _dividerOverlap)
        return;
    _dividerOverlap = overlap;
    setNeedsLayoutSubviews(true);
}

void QAVStreamColumn::setDisplaysSeparator(bool on)
{
    if (on == _displaySeparator)
        return;
    _displaySeparator = on;
    setNeedsLayoutSubviews(true);
}

void QAVStreamColumn::setDisplaysBottomEdge(bool on, const QColor& edgeColor)
{
    _edgeColor = edgeColor;
    if (on == _displayBottomEdge)
        return;
    _displayBottomEdge = on;
    setNeedsLayoutSubviews(true);
}

void QAVStreamColumn::setPhaseReferenceView(QWidget* view)
{
    if (view == _phaseReferenceView)
        return;
    _phaseReferenceView = view;
    _phaseOffset = QSizeF(0, 0);
    _phaseNeedsUpdate = true;
}

QSizeF QAVStreamColumn::phaseOffset()
{
    if (_phaseReferenceView && _phaseNeedsUpdate) {
        // Views here are flipped: the top-left corner is the bounds origin.
        const QPointF corner = mapFromGlobal(_phaseReferenceView->mapToGlobal(QPointF(0, 0)));
        _phaseOffset = QSizeF(corner.x(), corner.y() - 1);
        _phaseNeedsUpdate = false;
    }
    return _phaseOffset;
}

void QAVStreamColumn::setNeedsLayoutSubviews(bool needs)
{
    if (needs && !_needsLayout)
        QTimer::singleShot(0, this, [this] { layoutSubviewsIfNeeded(); });
    _needsLayout = needs;
    if (needs)
        update();
}

void QAVStreamColumn::layoutSubviewsIfNeeded()
{
    if (_needsLayout)
        layoutSubviews();
}

unsigned QAVStreamColumn::layoutMask() const
{
    return _prototypeView ? m_prototypeMask : (kQAVWidthSizable | kQAVHeightSizable);
}

void QAVStreamColumn::layoutSubviews()
{
    const QRectF bounds = rect();
    const double s = separatorThickness();
    const double rowHeight = streamHeight() - s;
    const double usableWidth = bounds.width() - s;
    const unsigned mask = layoutMask();
    double slot = bounds.y() - _dividerOverlap;
    for (QWidget* row : m_rows) {
        const double top = slot + s;
        QRectF frame = row->geometry();
        if (mask & kQAVWidthSizable) {
            frame.setX(bounds.x());
            frame.setWidth(usableWidth);
        } else {
            frame.moveLeft(bounds.x() + std::floor((usableWidth - frame.width()) / 2));
        }
        if (mask & kQAVHeightSizable) {
            frame.moveTop(top);
            frame.setHeight(rowHeight);
        } else {
            frame.moveTop(top + std::floor((rowHeight - frame.height()) / 2));
        }
        row->setGeometry(frame.toRect());
        row->update();
        slot = top + rowHeight;
    }
    const double end = slot;
    const double h = std::max(0.0, end - bounds.y() + (_displayBottomEdge ? 1 : 0));
    resize(int(bounds.width()), int(std::lround(h)));
    update();
    _needsLayout = false;
}

QRectF QAVStreamColumn::visibleRect() const
{
    QRectF r = rect();
    const QWidget* w = this;
    QPoint offset(0, 0);
    for (const QWidget* p = parentWidget(); p && !w->isWindow(); p = p->parentWidget()) {
        offset += w->pos();
        r &= QRectF(p->rect()).translated(-offset);
        w = p;
    }
    return r;
}

void QAVStreamColumn::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawRect(painter, event->rect());
}

void QAVStreamColumn::drawRect(QPainter& painter, const QRectF& dirty)
{
    const QRectF bounds = rect();
    painter.fillRect(dirty, KestraneTheme::color(QStringLiteral("pane")));
    const QColor separator = KestraneTheme::color(QStringLiteral("separator"));
    const QColor edge = _edgeColor.isValid() ? _edgeColor : separator;
    const double s = separatorThickness();
    if (_displaySeparator) {
        double y = bounds.y() - _dividerOverlap;
        for (size_t i = 0; i < m_rows.size(); ++i, y += streamHeight()) {
            const QRectF strip(bounds.x(), y, bounds.width() - s, s);
            if (strip.intersects(dirty))
                painter.fillRect(strip, separator);
        }
        const QRectF divider(bounds.right() - s, bounds.y(), s, bounds.height());
        if (divider.intersects(dirty))
            painter.fillRect(divider, KestraneTheme::color(QStringLiteral("lineBorder")));
        if (_displayBottomEdge) {
            const QRectF bottom(bounds.x(), y, bounds.width(), 1);
            if (bottom.intersects(dirty))
                painter.fillRect(bottom, edge);
        }
    } else if (_displayBottomEdge) {
        painter.fillRect(QRectF(bounds.x(), bounds.bottom() - 1, bounds.width(), 1), edge);
    }
}

QRectF QAVStreamColumn::hotRect() const
{
    double dx = 0;
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
            dx = area->horizontalScrollBar()->singleStep();
            break;
        }
    return visibleRect().adjusted(dx, 5, -dx, -5);
}

bool QAVStreamColumn::_shouldAutoscrollForDraggingInfo(QPointF location) const
{
    return !hotRect().contains(location);
}

void QAVStreamColumn::_autoscrollForDraggingInfo(QPointF location, double timeDelta)
{
    const QRectF hot = hotRect();
    if (hot.contains(location))
        return;
    QAbstractScrollArea* area = nullptr;
    for (QWidget* p = parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(p);
    if (!area)
        return;
    if (location.y() >= hot.top() && location.y() <= hot.bottom()) {
        // Left or right of the hot area: horizontal scrolling only.
        QScrollBar* bar = area->horizontalScrollBar();
        bar->setValue(bar->value() + (location.x() < hot.left() ? -bar->singleStep() : bar->singleStep()));
        return;
    }
    const int step = int(std::rint(10.0 * timeDelta));
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->value() + (location.y() < hot.top() ? -step : step));
}

// ---- QAVTimelineMarker ----

QAVTimelineMarker::QAVTimelineMarker(QWidget* ruler, float location, QAVThemeImageSource imageSource,
                                     QPointF imageOrigin)
    : m_ruler(ruler), m_location(location), m_imageOrigin(imageOrigin), _imageSource(std::move(imageSource))
{
}

std::unique_ptr<QAVTimelineMarker> QAVTimelineMarker::copy() const
{
    auto c = std::make_unique<QAVTimelineMarker>(m_ruler, m_location, _imageSource, m_imageOrigin);
    c->m_representedObject = m_representedObject;
    c->m_movable = m_movable;
    c->m_removable = m_removable;
    c->m_cursor = m_cursor;
    c->_value = _value;
    c->_selected = _selected;
    return c;
}

QImage QAVTimelineMarker::image() const
{
    if (!_imageSource.image)
        return QImage();
    return _imageSource.image(themeState(), _imageSource.hasValueSlices ? _value : 0);
}

bool QAVTimelineMarker::setValue(uint32_t value)
{
    const uint32_t v = value & 0xFu;
    if (v == _value)
        return false;
    _value = v;
    return true;
}

void QAVTimelineMarker::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    setNeedsDisplay(true);
}

QRectF QAVTimelineMarker::imageRect() const
{
    const QSizeF size = image().size();
    return QRectF(QPointF(m_location - m_imageOrigin.x(), m_imageOrigin.y()), size);
}

QRectF QAVTimelineMarker::imageRectInRuler() const
{
    QRectF r = imageRect();
    if (!m_ruler)
        return r;
    // Rulers are flipped here: the rectangle keeps its top and reaches the ruler's bottom.
    r.setHeight(m_ruler->rect().bottom() + 1 - r.top());
    return r;
}

void QAVTimelineMarker::resetCursorRectsInRect(const QRectF& rect)
{
    static int32_t nextTag = 0;
    m_toolTipRect = cursorRect() & rect;
    _toolTipTag = ++nextTag;
}

void QAVTimelineMarker::discardCursorRectsInRect(const QRectF&)
{
    _toolTipTag = 0;
    m_toolTipRect = QRectF();
}

void QAVTimelineMarker::setNeedsDisplay(bool)
{
    if (m_ruler)
        m_ruler->update(imageRectInRuler().toAlignedRect());
}

void QAVTimelineMarker::drawRect(QPainter& painter, const QRectF& dirty) const
{
    if (!imageRectInRuler().intersects(dirty))
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(imageRect().topLeft(), image());
    painter.restore();
}

// ---- VEZIMarkerContextMenu ----

namespace {
// An empty template until the track editor registers its marker items under the same name.
const bool kMarkerMenuRegistered =
    (VEZIContextSensitiveMenuHandler::registerMenuTemplate(QStringLiteral("VEZIMarkerMenu"), [](QMenu&) {}), true);
} // namespace

VEZIMarkerContextMenu::VEZIMarkerContextMenu()
{
    // The items of the template are the track editor's; it registers them under this name.
    loadMenu();
    if (QMenu* m = menu())
        m->setProperty("autoenablesItems", true);
}
