#include "Timeline/VEZISubViewContainer.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Timeline/QAVXHIMetricsHelper.h"
#include "Timeline/VEZIStreamView.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

void setLogLevelFromEnvironment(const QString& aspect, int32_t fallback)
{
    bool ok = false;
    const int32_t level = qEnvironmentVariableIntValue("QuenvelLogLevel", &ok);
    TSSetLogDetailLevelForAspect(aspect, ok ? level : fallback);
}

} // namespace

// ---- VEZIPlayCursorView ----

VEZIPlayCursorView::VEZIPlayCursorView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    static const bool logged = (setLogLevelFromEnvironment(QStringLiteral("VEZIPlayCursorView"), 1), true);
    (void)logged;
    setGeometry(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

QRectF VEZIPlayCursorView::markerRectForLocation(float x) const
{
    if (!m_ClientView)
        return QRectF();
    const QRectF r = m_ClientView->markerRectForLocation(x);
    return QRectF(r.x() - m_ClientView->visibleRect().x(), r.y(), r.width(), height());
}

void VEZIPlayCursorView::movePlayCursorFrom(float oldX, float newX)
{
    update(markerRectForLocation(oldX).toAlignedRect());
    update(markerRectForLocation(newX).toAlignedRect());
}

void VEZIPlayCursorView::paintEvent(QPaintEvent* event)
{
    if (!m_ClientView || !isVisible() || !parentWidget())
        return;
    const QRectF r = markerRectForLocation(m_ClientView->playCursorLocation());
    if (!r.intersects(event->rect()))
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(r, QAVXHIMetricsHelper::colorForMarkerType(4));
}

// ---- VEZISubViewContainer ----

VEZISubViewContainer::VEZISubViewContainer(QWidget* parent) : QAVStreamColumn(parent)
{
    static const bool logged = (setLogLevelFromEnvironment(QStringLiteral("SubViewContainer"), 0), true);
    (void)logged;
    m_PlayCursorView = new VEZIPlayCursorView(geometry());
    m_PlayCursorView->hide();
}

VEZISubViewContainer::~VEZISubViewContainer()
{
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    delete m_PlayCursorView;
}

void VEZISubViewContainer::setClientView(VEZIStreamView* client)
{
    if (!m_PlayCursorView)
        m_PlayCursorView = new VEZIPlayCursorView(geometry());
    m_PlayCursorView->setClientView(client);
}

bool VEZISubViewContainer::orderedIn() const
{
    return m_PlayCursorView && m_PlayCursorView->parentWidget() && m_PlayCursorView->isVisible();
}

QRect VEZISubViewContainer::visibleRectInWindow(const QWidget* view) const
{
    QRect r = view->rect();
    const QWidget* w = view;
    QPoint offset(0, 0);
    for (const QWidget* p = view->parentWidget(); p && !w->isWindow(); p = p->parentWidget()) {
        offset += w->pos();
        r &= p->rect().translated(-offset);
        w = p;
    }
    if (r.isEmpty())
        return QRect();
    return QRect(view->mapTo(view->window(), r.topLeft()), r.size());
}

void VEZISubViewContainer::resizePlayCursorWindow()
{
    if (!window() || !m_PlayCursorView)
        return;
    QRect frame = visibleRectInWindow(this);
    if (VEZIStreamView* client = m_PlayCursorView->clientView()) {
        if (m_IncludeClientViewRect) {
            const QRect clientRect = visibleRectInWindow(client);
            frame = frame.isEmpty() ? clientRect : (frame | clientRect);
        }
        for (QWidget* p = client->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
                frame.setWidth(area->viewport()->width());
                break;
            }
    }
    if (m_PlayCursorView->geometry() != frame)
        m_PlayCursorView->setGeometry(frame);
    m_PlayCursorView->update();
}

void VEZISubViewContainer::showPlayCursorWindow()
{
    if (!m_PlayCursorView || orderedIn())
        return;
    QWidget* top = window();
    if (!top || top == this)
        return;
    m_PlayCursorView->setParent(top);
    resizePlayCursorWindow();
    m_PlayCursorView->show();
    m_PlayCursorView->raise();
}

void VEZISubViewContainer::hidePlayCursorWindow()
{
    if (m_PlayCursorView && m_PlayCursorView->parentWidget()) {
        m_PlayCursorView->hide();
        m_PlayCursorView->setParent(nullptr);
        m_PlayCursorView->setGeometry(QRect());
    }
    m_shouldOrderIn = false;
}

VEZIStreamView* VEZISubViewContainer::lastStreamView() const
{
    for (unsigned i = numberOfStreams(); i-- > 0;) {
        QWidget* row = rowAtIndex(i);
        if (auto* view = dynamic_cast<VEZIStreamView*>(row))
            return view;
        if (auto* view = row ? row->findChild<VEZIStreamView*>() : nullptr)
            return view;
    }
    return nullptr;
}

bool VEZISubViewContainer::zoomToWidth(float width)
{
    VEZIStreamView* view = lastStreamView();
    return view && view->zoomToWidth(width);
}

void VEZISubViewContainer::peerZoomChanged(VEZIStreamView* peer)
{
    if (!peer)
        return;
    for (unsigned i = 0; i < numberOfStreams(); ++i) {
        QWidget* row = rowAtIndex(i);
        auto* view = dynamic_cast<VEZIStreamView*>(row);
        if (!view && row)
            view = row->findChild<VEZIStreamView*>();
        if (view)
            view->peerZoomChanged(peer);
    }
    // The rows keep the widths they took from the peer.
    resize(peer->width(), height());
    update();
}

void VEZISubViewContainer::viewWillMoveToWindow(QWidget* newWindow)
{
    if (m_observedWindow) {
        m_observedWindow->removeEventFilter(this);
        m_observedWindow = nullptr;
    }
    if (orderedIn() && m_PlayCursorView->parentWidget() != newWindow && m_PlayCursorView->parentWidget() == window()) {
        m_PlayCursorView->hide();
        m_PlayCursorView->setParent(nullptr);
        m_PlayCursorView->setGeometry(QRect());
        m_shouldOrderIn = true;
    }
}

void VEZISubViewContainer::viewDidMoveToWindow()
{
    QWidget* top = window();
    if (!top || top == this)
        return;
    if (m_shouldOrderIn) {
        m_shouldOrderIn = false;
        showPlayCursorWindow();
    }
    m_observedWindow = top;
    top->installEventFilter(this);
}

void VEZISubViewContainer::windowDidResize(QWidget* w)
{
    if (w != window())
        _TSAssertionToLog(TSAssertionObject(this), "windowDidResize:", __func__, "Kestrane/Timeline/VEZISubViewContainer",
                          200, QStringLiteral("Assertion failed: %s"), QStringLiteral("[self window] == [notification object]"));
    resizePlayCursorWindow();
}

void VEZISubViewContainer::followWindow()
{
    QWidget* top = window() == this ? nullptr : window();
    if (top == m_observedWindow)
        return;
    if (m_observedWindow) {
        m_observedWindow->removeEventFilter(this);
        m_observedWindow = nullptr;
    }
    // The overlay leaves the window the rows left, and comes back over them in the new one.
    if (m_PlayCursorView && m_PlayCursorView->parentWidget() && m_PlayCursorView->parentWidget() != top) {
        const bool shown = !m_PlayCursorView->isHidden();
        m_PlayCursorView->hide();
        m_PlayCursorView->setParent(nullptr);
        m_PlayCursorView->setGeometry(QRect());
        m_shouldOrderIn = m_shouldOrderIn || shown;
    }
    viewDidMoveToWindow();
}

bool VEZISubViewContainer::event(QEvent* e)
{
    if (e->type() == QEvent::ParentAboutToChange)
        viewWillMoveToWindow(nullptr);
    const bool handled = QAVStreamColumn::event(e);
    if (e->type() == QEvent::ParentChange)
        viewDidMoveToWindow();
    // Only the widget whose parent changes hears of it: when an ancestor moves (an editor placed from
    // the floating window it was parked in into its quadrant), the rows learn their new window as they
    // show in it.
    else if (e->type() == QEvent::Show)
        followWindow();
    return handled;
}

bool VEZISubViewContainer::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_observedWindow && e->type() == QEvent::Resize) {
        if (m_observedWindow == window())
            windowDidResize(m_observedWindow);
        else
            followWindow(); // moved with an ancestor while hidden: the old window is none of ours
    }
    return QAVStreamColumn::eventFilter(watched, e);
}

void VEZISubViewContainer::resizeEvent(QResizeEvent* e)
{
    QAVStreamColumn::resizeEvent(e);
    if (orderedIn())
        resizePlayCursorWindow();
}

void VEZISubViewContainer::moveEvent(QMoveEvent* e)
{
    // A scroll area scrolls by moving its document: the line follows the client's new visible x.
    QAVStreamColumn::moveEvent(e);
    if (orderedIn())
        resizePlayCursorWindow();
}
