#include "DVDUtils/Preview/QAVPreviewRenderer.h"

#include "DVDUtils/Preview/VEZIPreviewEditorServices.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QColor>
#include <QFont>

QAVPreviewRenderer::QAVPreviewRenderer()
{
    _createImpl(nullptr, false);
}

QAVPreviewRenderer::QAVPreviewRenderer(QAVRenderCanvas* canvas)
{
    _createImpl(canvas, true);
}

QAVPreviewRenderer::~QAVPreviewRenderer()
{
    _clear();
}

void QAVPreviewRenderer::_createImpl(QAVRenderCanvas* canvas, bool withCanvas)
{
    if (withCanvas)
        mImpl = std::make_unique<VEZISubtitleEditorCompositor>(canvas);
    else
        mImpl = std::make_unique<VEZISubtitleEditorCompositor>();
    if (!mImpl) {
        _TSAssertionToLog(TSAssertionObject(this), "_createImpl", "QAVPreviewRenderer::_createImpl", sourceName(),
                          __LINE__, QStringLiteral("no compositor"));
        return;
    }
    mImpl->setHandle(this);
}

void QAVPreviewRenderer::_clear()
{
    // The compositor stops observing the model and ends its editing before it goes.
    if (VEZISubtitleEditorCompositor* impl = compositor())
        impl->tearDown();
    mImpl.reset();
}

VEZISubtitleEditorCompositor* QAVPreviewRenderer::compositor() const
{
    return static_cast<VEZISubtitleEditorCompositor*>(mImpl.get());
}

bool QAVPreviewRenderer::isAtEndOfStream()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, isAtEndOfStream) && compositor()->isAtEndOfStream();
}

bool QAVPreviewRenderer::isPlaying()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, isPlaying) && compositor()->isPlaying();
}

void QAVPreviewRenderer::setSpeed(float speed)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setSpeed))
        compositor()->setSpeed(speed);
}

int32_t QAVPreviewRenderer::playbackState()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, playbackState) ? compositor()->playbackState() : 0;
}

bool QAVPreviewRenderer::setCurrentTime(uint64_t time, uint64_t endTime)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, setCurrentTime) && compositor()->setCurrentTime(time, endTime);
}

bool QAVPreviewRenderer::setEndTime(uint64_t time)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, setEndTime) && compositor()->setEndTime(time);
}

uint64_t QAVPreviewRenderer::endTime()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, endTime) ? compositor()->endTime() : 0;
}

bool QAVPreviewRenderer::setCurrentTime(uint64_t time)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, setCurrentTime) && compositor()->setCurrentTime(time);
}

uint64_t QAVPreviewRenderer::currentTime()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, currentTime) ? compositor()->currentTime() : 0;
}

void QAVPreviewRenderer::pause()
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, pause))
        compositor()->pause();
}

void QAVPreviewRenderer::stop()
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, stop))
        compositor()->stop();
}

void QAVPreviewRenderer::play()
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, play))
        compositor()->play();
}

int32_t QAVPreviewRenderer::getState()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, getState) ? compositor()->getState() : 0;
}

void QAVPreviewRenderer::setEndSCR(uint64_t time)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setEndSCR))
        compositor()->setEndSCR(time);
}

int32_t QAVPreviewRenderer::playFromSCR(uint64_t time)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, playFromSCR) ? compositor()->playFromSCR(time) : 0;
}

int32_t QAVPreviewRenderer::playFromSCR(uint64_t time, uint64_t end)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, playFromSCR) ? compositor()->playFromSCR(time, end) : 0;
}

void QAVPreviewRenderer::dragSelection(QPointF start)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, dragSelection))
        compositor()->dragSelection(start);
}

bool QAVPreviewRenderer::duplicateSelection(bool withOffset)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, duplicateSelection) && compositor()->duplicateSelection(withOffset);
}

bool QAVPreviewRenderer::duplicateSelectionWithOffset(QPointF offset)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, duplicateSelectionWithOffset) && compositor()->duplicateSelectionWithOffset(offset);
}

void QAVPreviewRenderer::deleteSelection()
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, deleteSelection))
        compositor()->deleteSelection();
}

void QAVPreviewRenderer::selectionChanged()
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, selectionChanged))
        compositor()->selectionChanged();
}

void QAVPreviewRenderer::selectAllButtons()
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, selectAllButtons))
        compositor()->selectAllButtons();
}

void QAVPreviewRenderer::deselectAllButtons()
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, deselectAllButtons))
        compositor()->deselectAllButtons();
}

bool QAVPreviewRenderer::hasSelection()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, hasSelection) && compositor()->hasSelection();
}

void QAVPreviewRenderer::processMouse(QPointF point, bool down, Qt::KeyboardModifiers modifiers, int clickCount,
                                      const QMouseEvent* event)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, processMouse))
        compositor()->processMouse(point, down, modifiers, clickCount, event);
}

void QAVPreviewRenderer::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, flagsChanged))
        compositor()->flagsChanged(modifiers);
}

DVDOID QAVPreviewRenderer::buttonHit(QPointF point)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, buttonHit) ? compositor()->buttonHit(point) : 0;
}

void QAVPreviewRenderer::setKeyButtonOID(DVDOID button)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setKeyButtonOID))
        compositor()->setKeyButtonOID(button);
}

DVDOID QAVPreviewRenderer::keyButtonOID()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, keyButtonOID) ? compositor()->keyButtonOID() : 0;
}

void QAVPreviewRenderer::broadcastPreviewButtonClick(DVDOID button)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, broadcastPreviewButtonClick))
        compositor()->broadcastPreviewButtonClick(button);
}

void QAVPreviewRenderer::buttonNavigationDragWithEvent(QPointF start, DVDOID button, int32_t socket)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, buttonNavigationDragWithEvent))
        compositor()->buttonNavigationDragWithEvent(start, button, socket);
}

void QAVPreviewRenderer::resetCursorRects()
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, resetCursorRects))
        compositor()->resetCursorRects();
}

const std::vector<std::unique_ptr<VEZISubtitleEditorSPButtonObject>>* QAVPreviewRenderer::getContents()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, getContents) ? &compositor()->getContents() : nullptr;
}

VEZIAlignmentController* QAVPreviewRenderer::getAlignmentController()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, getAlignmentController) ? compositor()->getAlignmentController() : nullptr;
}

void QAVPreviewRenderer::setAlignmentController(std::shared_ptr<VEZIAlignmentController> controller)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setAlignmentController))
        compositor()->setAlignmentController(std::move(controller));
}

void QAVPreviewRenderer::controlTextDidChange(QObject* notification)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, controlTextDidChange))
        compositor()->controlTextDidChange(notification);
}

bool QAVPreviewRenderer::endTextEditSession()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, endTextEditSession) && compositor()->endTextEditSession();
}

void QAVPreviewRenderer::setOID(DVDOID oid)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setOID))
        compositor()->setOID(oid);
}

void QAVPreviewRenderer::setOID(DVDOID oid, uint8_t languageIndex)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setOID))
        compositor()->setOID(oid, languageIndex);
}

DVDOID QAVPreviewRenderer::track()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, track) ? compositor()->track() : 0;
}

int32_t QAVPreviewRenderer::updateVideoBounds()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, updateVideoBounds) ? compositor()->updateVideoBounds() : 0;
}

bool QAVPreviewRenderer::streamChanged(DVDOID stream)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, streamChanged) && compositor()->streamChanged(stream);
}

int32_t QAVPreviewRenderer::setPreferredAngle(int32_t angle)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, setPreferredAngle) ? compositor()->setPreferredAngle(uint32_t(angle)) : 0;
}

int32_t QAVPreviewRenderer::setPreferredAudioStream(int32_t stream)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, setPreferredAudioStream) ? compositor()->setPreferredAudioStream(uint32_t(stream)) : 0;
}

int32_t QAVPreviewRenderer::setPreferredSubPictureStream(int32_t stream)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, setPreferredSubPictureStream) ? compositor()->setPreferredSubPictureStream(uint32_t(stream)) : 0;
}

int32_t QAVPreviewRenderer::setPreferredAngle(int32_t angle, int32_t audioStream, int32_t subPictureStream)
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, setPreferredAngle) ? compositor()->setPreferredAngle(uint32_t(angle), uint32_t(audioStream), uint32_t(subPictureStream)) : 0;
}

void QAVPreviewRenderer::setSquarePixel(bool square)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setSquarePixel))
        compositor()->setSquarePixel(square);
}

int32_t QAVPreviewRenderer::getSimulationDisplayMode()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, getSimulationDisplayMode) ? compositor()->getSimulationDisplayMode() : 0;
}

void QAVPreviewRenderer::setSimulationDisplayMode(int32_t mode)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setSimulationDisplayMode))
        compositor()->setSimulationDisplayMode(mode);
}

void QAVPreviewRenderer::setBackgroundAssetStartFrame(uint64_t position)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setBackgroundAssetStartFrame))
        compositor()->setBackgroundAssetStartFrame(position);
}

DVDOID QAVPreviewRenderer::getSubtitleClip()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, getSubtitleClip) ? compositor()->getSubtitleClip() : 0;
}

DVDOID QAVPreviewRenderer::getSubtitleProperty()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, getSubtitleProperty) ? compositor()->getSubtitleProperty() : 0;
}

void QAVPreviewRenderer::setSubtitleProperty(DVDOID subtitle)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setSubtitleProperty))
        compositor()->setSubtitleProperty(subtitle);
}

void QAVPreviewRenderer::hideSubtitleStream(bool hide)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, hideSubtitleStream))
        compositor()->hideSubtitleStream(hide);
}

VEZIPreviewDelegate* QAVPreviewRenderer::delegate()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, delegate) ? compositor()->delegate() : nullptr;
}

void QAVPreviewRenderer::setDelegate(VEZIPreviewDelegate* delegate)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setDelegate))
        compositor()->setDelegate(delegate);
}

void QAVPreviewRenderer::processFrame(uint64_t time)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, processFrame))
        compositor()->processFrame(time);
}

DVDOID QAVPreviewRenderer::getMenuHighlightInfoID()
{
    return QAV_FACADE_CHECK(QAVPreviewRenderer, getMenuHighlightInfoID) ? compositor()->getMenuHighlightInfoID() : 0;
}

void QAVPreviewRenderer::handleEnterKey()
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, handleEnterKey))
        compositor()->handleEnterKey();
}

void QAVPreviewRenderer::selectAdjacentSubtitleClip(bool next)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, selectAdjacentSubtitleClip))
        compositor()->selectAdjacentSubtitleClip(next);
}

void QAVPreviewRenderer::setButtonSelect(uint64_t button)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setButtonSelect))
        compositor()->setButtonSelect(button);
}

void QAVPreviewRenderer::setButtonActive(uint64_t button)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setButtonActive))
        compositor()->setButtonActive(button);
}

void QAVPreviewRenderer::setColor(const QColor& color)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setColor))
        compositor()->setColor(color);
}

void QAVPreviewRenderer::setFont(const QFont& font)
{
    if (QAV_FACADE_CHECK(QAVPreviewRenderer, setFont))
        compositor()->setFont(font);
}

std::vector<VEZISubtitleEditorSPButtonObject*> QAVPreviewRenderer::getSelection()
{
    checkOnly("QAVPreviewRenderer::getSelection", __LINE__);
    return {};
}

QRectF QAVPreviewRenderer::calcSelectionRect()
{
    checkOnly("QAVPreviewRenderer::calcSelectionRect", __LINE__);
    return QRectF();
}

void QAVPreviewRenderer::moveSelectionBy(double dx, double dy)
{
    (void)dx;
    (void)dy;
    checkOnly("QAVPreviewRenderer::moveSelectionBy", __LINE__);
}

void QAVPreviewRenderer::sendSelectionToBack()
{
    checkOnly("QAVPreviewRenderer::sendSelectionToBack", __LINE__);
}

void QAVPreviewRenderer::sendSelectionToFront()
{
    checkOnly("QAVPreviewRenderer::sendSelectionToFront", __LINE__);
}

void QAVPreviewRenderer::sendSelectionForward()
{
    checkOnly("QAVPreviewRenderer::sendSelectionForward", __LINE__);
}

void QAVPreviewRenderer::sendSelectionBackward()
{
    checkOnly("QAVPreviewRenderer::sendSelectionBackward", __LINE__);
}

void QAVPreviewRenderer::keyDown(QKeyEvent* event)
{
    (void)event;
    checkOnly("QAVPreviewRenderer::keyDown", __LINE__);
}

void QAVPreviewRenderer::keyUp(QKeyEvent* event)
{
    (void)event;
    checkOnly("QAVPreviewRenderer::keyUp", __LINE__);
}

void QAVPreviewRenderer::mouseDown(QPointF point, QMouseEvent* event)
{
    (void)point;
    (void)event;
    checkOnly("QAVPreviewRenderer::mouseDown", __LINE__);
}

void QAVPreviewRenderer::mouseUp(QPointF point, QMouseEvent* event)
{
    (void)point;
    (void)event;
    checkOnly("QAVPreviewRenderer::mouseUp", __LINE__);
}

void QAVPreviewRenderer::convertButton(DVDOID button)
{
    (void)button;
    checkOnly("QAVPreviewRenderer::convertButton", __LINE__);
}

void QAVPreviewRenderer::resetTooltipRects()
{
    checkOnly("QAVPreviewRenderer::resetTooltipRects", __LINE__);
}

QPointF QAVPreviewRenderer::alignCoordinateToGrid(QPointF point)
{
    (void)point;
    checkOnly("QAVPreviewRenderer::alignCoordinateToGrid", __LINE__);
    return QPointF(0, 0);
}

bool QAVPreviewRenderer::isGridActive()
{
    checkOnly("QAVPreviewRenderer::isGridActive", __LINE__);
    return false;
}

void QAVPreviewRenderer::setGridActive(bool active)
{
    (void)active;
    checkOnly("QAVPreviewRenderer::setGridActive", __LINE__);
}

QObject* QAVPreviewRenderer::getTextLayoutManager()
{
    checkOnly("QAVPreviewRenderer::getTextLayoutManager", __LINE__);
    return nullptr;
}

bool QAVPreviewRenderer::beginTextEditSession(QObject* object)
{
    (void)object;
    checkOnly("QAVPreviewRenderer::beginTextEditSession", __LINE__);
    return false;
}

bool QAVPreviewRenderer::endCurrentTextEditSession()
{
    checkOnly("QAVPreviewRenderer::endCurrentTextEditSession", __LINE__);
    return false;
}

void QAVPreviewRenderer::setBackgroundAsset(DVDOID asset)
{
    (void)asset;
    checkOnly("QAVPreviewRenderer::setBackgroundAsset", __LINE__);
}
