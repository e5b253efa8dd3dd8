#include "SimulatorModule/SimulatorOutputViews.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/Preview/QAVPreviewRenderer.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "DataObjects/VEZIProject.h"
#include "Viewer/VEZIPlaybackStartAlert.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QTimer>

#include <climits>

QRectF SimulatorViewRectFromBounds(const QAVViewingTransform* transform, const QRectF& boundsRect, const QSizeF& viewSize)
{
    if (!transform)
        return boundsRect;
    const QAVRect b = transform->bounds();
    if (b.size.width <= 0 || b.size.height <= 0)
        return boundsRect;
    const double sx = viewSize.width() / b.size.width;
    const double sy = viewSize.height() / b.size.height;
    const double left = (boundsRect.left() - b.origin.x) * sx;
    const double top = viewSize.height() - (boundsRect.top() + boundsRect.height() - b.origin.y) * sy;
    return QRectF(left, top, boundsRect.width() * sx, boundsRect.height() * sy);
}

QPointF SimulatorDvdPointFromView(const QAVViewingTransform* transform, const QPointF& point, const QSizeF& viewSize)
{
    if (!transform || viewSize.isEmpty())
        return point;
    const QAVRect b = transform->bounds();
    const VEZIPoint inBounds{float(b.origin.x + point.x() * b.size.width / viewSize.width()),
                             float(b.origin.y + (viewSize.height() - point.y()) * b.size.height / viewSize.height())};
    const VEZIPoint dvd = transform->dvdPointFromBounds(inBounds);
    return QPointF(dvd.x, dvd.y);
}

namespace {

QRectF SimulatorViewRectFromDvd(const QAVViewingTransform* transform, const QRectF& dvd, const QSizeF& viewSize)
{
    if (!transform)
        return dvd;
    const QAVRect r = transform->boundsRectFromDvd(
        QAVRect{{float(dvd.x()), float(dvd.y())}, {float(dvd.width()), float(dvd.height())}});
    return SimulatorViewRectFromBounds(transform, QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height), viewSize);
}

// Reads the renderer's refresh suspension and sets it, under the renderer's lock.
bool SimulatorSwapSuspension(QAVRenderer* renderer, bool suspend)
{
    if (!renderer || !renderer->impl())
        return false;
    renderer->lock();
    const bool previous = renderer->suspendRefresh();
    renderer->setSuspendRefresh(suspend);
    renderer->unlock();
    return previous;
}

} // namespace

// ---- Video view ----

VEZISimulatorVideoView::VEZISimulatorVideoView(QWidget* parent)
    : VEZIPreviewView(QStringLiteral("VEZISimulatorVideoView"), parent),
      m_TrackingRectManager(std::make_unique<SimulatorTrackingRectManager>(this))
{
    // Keys stay with the window.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setVideoBackgroundColor(Qt::black);
    setDelegate(this);
}

VEZISimulatorVideoView::~VEZISimulatorVideoView()
{
    setDelegate(nullptr);
}

void VEZISimulatorVideoView::start()
{
    m_ranToEnd = false;
    m_transportRunning = true;
    VEZIPreviewView::start();
}

void VEZISimulatorVideoView::stop()
{
    m_transportRunning = m_ranToEnd = false;
    VEZIPreviewView::stop();
}

void VEZISimulatorVideoView::pause()
{
    m_transportRunning = m_ranToEnd = false;
    VEZIPreviewView::pause();
}

void VEZISimulatorVideoView::setCurrentTime(uint64_t time)
{
    if (m_ranToEnd)
        m_transportRunning = m_ranToEnd = false;
    VEZIPreviewView::setCurrentTime(time, true);
}

void VEZISimulatorVideoView::setPlaybackRange(uint64_t from, uint64_t to)
{
    m_transportRunning = m_ranToEnd = false;
    VEZIPreviewView::setPlaybackRange(from, to);
}

void VEZISimulatorVideoView::previewViewDidStopPlaying(VEZIPreviewView*)
{
    if (m_transportRunning)
        m_ranToEnd = true;
}

void VEZISimulatorVideoView::setTrackingRectDelegate(SimulatorTrackingDelegate* delegate)
{
    m_TrackingRectManager->setDelegate(delegate);
}

bool VEZISimulatorVideoView::suspendRendering(bool suspend)
{
    return SimulatorSwapSuspension(playbackStreamer(), suspend);
}

void VEZISimulatorVideoView::setOutputDisplayMode(int32_t mode)
{
    if (QAVViewingTransform* transform = viewViewingTransform())
        transform->setOutputDisplayMode(mode);
}

void VEZISimulatorVideoView::updateBounds()
{
    updateVideoBounds();
    update();
}

void VEZISimulatorVideoView::setStreams(int32_t video, int32_t audio, int32_t subpicture)
{
    // Both sides keep a stream with the largest number.
    setVideoIndex(video, audio, subpicture);
}

void VEZISimulatorVideoView::hideSubtitleStream(bool hide)
{
    if (QAVPreviewRenderer* streamer = playbackStreamer(); streamer && streamer->impl())
        streamer->hideSubtitleStream(hide);
}

void VEZISimulatorVideoView::setOID(DVDOID oid, uint32_t languageIndex)
{
    m_transportRunning = m_ranToEnd = false;
    VEZIPreviewView::setOID(oid, uint8_t(languageIndex));
}

void VEZISimulatorVideoView::setButtonSelect(DVDOID button)
{
    if (QAVPreviewRenderer* streamer = playbackStreamer(); streamer && streamer->impl())
        streamer->setButtonSelect(button);
}

void VEZISimulatorVideoView::setButtonActive(DVDOID button)
{
    if (QAVPreviewRenderer* streamer = playbackStreamer(); streamer && streamer->impl())
        streamer->setButtonActive(button);
}

void VEZISimulatorVideoView::removeTrackingRects()
{
    m_TrackingRectManager->removeAllTrackingRects();
}

QRectF VEZISimulatorVideoView::boundsRectFromDvd(const QRectF& dvd) const
{
    return SimulatorViewRectFromDvd(viewViewingTransform(), dvd, QSizeF(size()));
}

void VEZISimulatorVideoView::addTrackingRect(const QRectF& rect, DVDOID button)
{
    if (!window() || window() == this)
        return;
    m_TrackingRectManager->addTrackingRect(rect, button);
}

void VEZISimulatorVideoView::mousePressEvent(QMouseEvent* event)
{
    if (_mouseDownDelegate)
        _mouseDownDelegate->subviewMouseDown(this);
    // A click on a button over the video activates it.
    if (event->button() == Qt::LeftButton)
        if (const std::optional<DVDOID> button = m_TrackingRectManager->buttonAt(event->position()))
            if (SimulatorTrackingDelegate* delegate = m_TrackingRectManager->delegate())
                delegate->buttonClicked(*button);
    VEZIPreviewView::mousePressEvent(event);
}

void VEZISimulatorVideoView::mouseMoveEvent(QMouseEvent* event)
{
    m_TrackingRectManager->mouseMoved(event->position());
    VEZIPreviewView::mouseMoveEvent(event);
}

void VEZISimulatorVideoView::leaveEvent(QEvent* event)
{
    m_TrackingRectManager->mouseLeft();
    VEZIPreviewView::leaveEvent(event);
}

void VEZISimulatorVideoView::resizeEvent(QResizeEvent* event)
{
    VEZIPreviewView::resizeEvent(event);
    updateVideoBounds();
}

// ---- Menu view ----

SimulatorMenuView::SimulatorMenuView(QWidget* parent)
    : QAVOpenGLView(parent), m_TrackingRectManager(std::make_unique<SimulatorTrackingRectManager>(this))
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    mViewingTransform = QAVViewingTransformFactory::createUsingClassName(QStringLiteral("SimulatorMenuView"));
    if (mViewingTransform)
        mViewingTransform->initWithFrame(viewFrame());
    m_Canvas = QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVOpenGLViewCanvas"), {{QStringLiteral("view"), QVariant::fromValue<QAVCanvasHostView*>(this)}});
    m_MenuRenderer = std::make_unique<QAVMenuRenderer>(m_Canvas);
    if (m_MenuRenderer->impl()) {
        m_MenuRenderer->setRenderingState(QAVRendererImpl::kRenderingSimulation);
        m_MenuRenderer->setPreviewController(this);
    }
}

SimulatorMenuView::~SimulatorMenuView()
{
    if (m_MenuRenderer && m_MenuRenderer->impl()) {
        m_MenuRenderer->setPreviewController(nullptr);
        m_MenuRenderer->stopPlayback();
        m_MenuRenderer->setMenu(0, mProject);
    }
    m_MenuRenderer.reset();
    if (m_Canvas)
        m_Canvas->release();
}

void SimulatorMenuView::setTrackingRectDelegate(SimulatorTrackingDelegate* delegate)
{
    m_TrackingRectManager->setDelegate(delegate);
}

bool SimulatorMenuView::suspendRendering(bool suspend)
{
    return SimulatorSwapSuspension(m_MenuRenderer.get(), suspend);
}

void SimulatorMenuView::setOutputDisplayMode(int32_t mode)
{
    m_OutputDisplayMode = mode;
    if (mViewingTransform)
        mViewingTransform->setOutputDisplayMode(mode);
}

void SimulatorMenuView::updateBounds()
{
    if (mViewingTransform)
        mViewingTransform->configureWithScreenRect(viewFrame(), mMenuOID, mProject);
    update();
}

QImage SimulatorMenuView::readFrameBuffer()
{
    return m_MenuRenderer && m_MenuRenderer->impl() ? QAVOpenGLView::readFrameBuffer() : QImage();
}

void SimulatorMenuView::setMenu(DVDOID menu, uint32_t languageIndex, DVDOID button)
{
    mMenuOID = menu;
    updateBounds();
    if (m_MenuRenderer && m_MenuRenderer->impl())
        m_MenuRenderer->setMenu(menu, mProject, languageIndex, button);
    scheduleRefresh();
}

void SimulatorMenuView::startPlayback(uint64_t time)
{
    if (m_MenuRenderer && m_MenuRenderer->impl() && !m_MenuRenderer->startPlaybackWithTime(time))
        VEZIShowPlaybackStartFailure();
}

uint64_t SimulatorMenuView::currentTime() const
{
    return m_MenuRenderer && m_MenuRenderer->impl() ? m_MenuRenderer->currentTime() : 0;
}

void SimulatorMenuView::pause()
{
    if (m_MenuRenderer && m_MenuRenderer->impl())
        m_MenuRenderer->pause();
}

void SimulatorMenuView::setCurrentTime(uint64_t time)
{
    if (m_MenuRenderer && m_MenuRenderer->impl())
        m_MenuRenderer->setCurrentTime(time);
}

void SimulatorMenuView::pausePlayback(uint64_t time)
{
    if (m_MenuRenderer && m_MenuRenderer->impl())
        m_MenuRenderer->pausePlaybackWithTime(time);
}

void SimulatorMenuView::setButtonSelect(DVDOID button)
{
    if (m_MenuRenderer && m_MenuRenderer->impl())
        m_MenuRenderer->setButtonSelect(button);
}

void SimulatorMenuView::setButtonActive(DVDOID button)
{
    if (m_MenuRenderer && m_MenuRenderer->impl())
        m_MenuRenderer->setButtonActive(button);
}

void SimulatorMenuView::removeTrackingRects()
{
    m_TrackingRectManager->removeAllTrackingRects();
}

QRectF SimulatorMenuView::boundsRectFromDvd(const QRectF& dvd) const
{
    return SimulatorViewRectFromDvd(mViewingTransform.get(), dvd, QSizeF(size()));
}

void SimulatorMenuView::addTrackingRect(const QRectF& rect, DVDOID button)
{
    if (!window() || window() == this)
        return;
    m_TrackingRectManager->addTrackingRect(rect, button);
}

void SimulatorMenuView::buttonClicked(uint64_t buttonOID)
{
    if (m_ButtonClicked)
        m_ButtonClicked(buttonOID);
}

void SimulatorMenuView::showEvent(QShowEvent* event)
{
    QAVOpenGLView::showEvent(event);
    m_OnScreen = true;
    scheduleRefresh();
}

void SimulatorMenuView::hideEvent(QHideEvent* event)
{
    m_OnScreen = false;
    if (m_MenuRenderer && m_MenuRenderer->impl())
        m_MenuRenderer->enableOnScreenRendering(false);
    QAVOpenGLView::hideEvent(event);
}

void SimulatorMenuView::resizeEvent(QResizeEvent* event)
{
    QAVOpenGLView::resizeEvent(event);
    // The window shows the view (and so resizes it) after the set was chosen: the 16:9 menu of a 4:3
    // set was shown squeezed into it.
    if (mViewingTransform) {
        mViewingTransform->initWithFrame(viewFrame());
        mViewingTransform->setOutputDisplayMode(m_OutputDisplayMode);
    }
    updateBounds();
    scheduleRefresh();
}

void SimulatorMenuView::scheduleRefresh()
{
    if (m_RefreshQueued)
        return;
    m_RefreshQueued = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void SimulatorMenuView::refresh()
{
    m_RefreshQueued = false;
    if (!m_OnScreen || !isVisible() || !m_MenuRenderer || !m_MenuRenderer->impl())
        return;
    m_MenuRenderer->enableOnScreenRendering(true);
    m_MenuRenderer->reshape();
    m_MenuRenderer->render();
}

void SimulatorMenuView::mousePressEvent(QMouseEvent* event)
{
    if (_mouseDownDelegate)
        _mouseDownDelegate->subviewMouseDown(this);
    if (event->button() == Qt::LeftButton && m_MenuRenderer && m_MenuRenderer->impl() && mMenuOID) {
        VEZIMenuEvent menuEvent;
        menuEvent.type = VEZIMenuEvent::kLeftMouseDown;
        menuEvent.location = event->position();
        menuEvent.modifiers = event->modifiers();
        menuEvent.timestamp = qint64(event->timestamp());
        m_MenuRenderer->processMouse(SimulatorDvdPointFromView(mViewingTransform.get(), event->position(), QSizeF(size())),
                                     true, menuEvent);
    }
    QAVOpenGLView::mousePressEvent(event);
}

void SimulatorMenuView::mouseMoveEvent(QMouseEvent* event)
{
    m_TrackingRectManager->mouseMoved(event->position());
    QAVOpenGLView::mouseMoveEvent(event);
}

void SimulatorMenuView::leaveEvent(QEvent* event)
{
    m_TrackingRectManager->mouseLeft();
    QAVOpenGLView::leaveEvent(event);
}
