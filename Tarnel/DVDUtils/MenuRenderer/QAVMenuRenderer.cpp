#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"

#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

QAVMenuRenderer::QAVMenuRenderer()
{
    _createImpl(nullptr);
}

QAVMenuRenderer::QAVMenuRenderer(QAVRenderCanvas* canvas)
{
    _createImpl(canvas);
}

QAVMenuRenderer::~QAVMenuRenderer()
{
    _clear();
}

void QAVMenuRenderer::_createImpl(QAVRenderCanvas* canvas)
{
    if (mImpl)
        _TSAssertionToLog(TSAssertionObject(this), "_createImpl", "QAVMenuRenderer::_createImpl", sourceName(),
                          __LINE__, QStringLiteral("implementation already set"));
    mImpl = canvas ? std::make_unique<VEZIMenuRenderer>(canvas) : std::make_unique<VEZIMenuRenderer>();
    mImpl->setHandle(this);
}

void QAVMenuRenderer::_clear()
{
    mImpl.reset();
}

VEZIMenuRenderer* QAVMenuRenderer::menuRenderer() const
{
    return static_cast<VEZIMenuRenderer*>(mImpl.get());
}

void QAVMenuRenderer::notOffered(const char* function, int line) const
{
    _TSAssertionToLog(TSAssertionObject(this), function, function, sourceName(), line,
                      QStringLiteral("not offered by the menu renderer"));
}

void QAVMenuRenderer::setMenu(uint64_t menu, DVDProject* project)
{
    if (mImpl)
        menuRenderer()->setMenu(menu, project);
}

bool QAVMenuRenderer::isAtEndOfStream()
{
    return mImpl && mImpl->isAtEndOfStream();
}

bool QAVMenuRenderer::isPlaying()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, isPlaying) && menuRenderer()->isPlaying();
}

uint64_t QAVMenuRenderer::currentTime()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, currentTime) ? menuRenderer()->currentTime() : 0;
}

void QAVMenuRenderer::setMenu(uint64_t menu, DVDProject* project, uint32_t languageIndex)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setMenu))
        menuRenderer()->setMenu(menu, project, languageIndex);
}

void QAVMenuRenderer::setMenu(uint64_t menu, DVDProject* project, uint32_t languageIndex, uint64_t defaultButton)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setMenu))
        menuRenderer()->setMenu(menu, project, languageIndex, defaultButton);
}

uint64_t QAVMenuRenderer::menu()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, menu) ? menuRenderer()->menu() : 0;
}

uint32_t QAVMenuRenderer::getMenuLanguageIndex()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, getMenuLanguageIndex) ? uint32_t(menuRenderer()->getMenuLanguageIndex()) : 0;
}

uint64_t QAVMenuRenderer::menuHighlightInfoID()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, menuHighlightInfoID) ? menuRenderer()->getMenuHighlightInfoID() : 0;
}

bool QAVMenuRenderer::isLayeredMenu()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, isLayeredMenu) && menuRenderer()->isLayeredMenu();
}

SXStackHandleClass* QAVMenuRenderer::getStackHandleClass()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, getStackHandleClass) ? menuRenderer()->getStackHandleClass() : nullptr;
}

uint32_t QAVMenuRenderer::getMaxLayerIndex()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, getMaxLayerIndex) ? uint32_t(menuRenderer()->getMaxLayerIndex()) : 0;
}

uint32_t QAVMenuRenderer::getMinLayerIndex()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, getMinLayerIndex) ? uint32_t(menuRenderer()->getMinLayerIndex()) : 0;
}

void QAVMenuRenderer::activate()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, activate))
        menuRenderer()->activate();
}

void QAVMenuRenderer::deactivate()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, deactivate))
        menuRenderer()->deactivate();
}

bool QAVMenuRenderer::isComplexNotificationInProgress()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, isComplexNotificationInProgress) && menuRenderer()->isComplexNotificationInProgress();
}

void QAVMenuRenderer::setKeyButtonOID(uint64_t button)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setKeyButtonOID))
        menuRenderer()->setKeyButtonOID(button);
}

uint64_t QAVMenuRenderer::keyButtonOID()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, keyButtonOID) ? menuRenderer()->keyButtonOID() : 0;
}

const std::vector<std::unique_ptr<VEZIMenuRendererButton>>* QAVMenuRenderer::getContents()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, getContents) ? &menuRenderer()->getContents() : nullptr;
}

void QAVMenuRenderer::setSpeed(float speed)
{
    (void)speed;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setSpeed))
        notOffered("QAVMenuRenderer::setSpeed", __LINE__);
}

int32_t QAVMenuRenderer::playbackState()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, playbackState))
        notOffered("QAVMenuRenderer::playbackState", __LINE__);
    return 0;
}

bool QAVMenuRenderer::setCurrentTime(uint64_t time, uint64_t endTime)
{
    (void)time;
    (void)endTime;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setCurrentTime))
        notOffered("QAVMenuRenderer::setCurrentTime", __LINE__);
    return false;
}

bool QAVMenuRenderer::setEndTime(uint64_t time)
{
    (void)time;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setEndTime))
        notOffered("QAVMenuRenderer::setEndTime", __LINE__);
    return false;
}

uint64_t QAVMenuRenderer::endTime()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, endTime))
        notOffered("QAVMenuRenderer::endTime", __LINE__);
    return 0;
}

bool QAVMenuRenderer::setCurrentTime(uint64_t time)
{
    (void)time;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setCurrentTime))
        notOffered("QAVMenuRenderer::setCurrentTime", __LINE__);
    return false;
}

void QAVMenuRenderer::pause()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, pause))
        notOffered("QAVMenuRenderer::pause", __LINE__);
}

void QAVMenuRenderer::stop()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, stop))
        notOffered("QAVMenuRenderer::stop", __LINE__);
}

void QAVMenuRenderer::play()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, play))
        notOffered("QAVMenuRenderer::play", __LINE__);
}

void QAVMenuRenderer::startPlayback()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, startPlayback))
        notOffered("QAVMenuRenderer::startPlayback", __LINE__);
}

void QAVMenuRenderer::stopPlayback()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, stopPlayback))
        notOffered("QAVMenuRenderer::stopPlayback", __LINE__);
}

void QAVMenuRenderer::startPlaybackWithTime(uint64_t time)
{
    (void)time;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, startPlaybackWithTime))
        notOffered("QAVMenuRenderer::startPlaybackWithTime", __LINE__);
}

void QAVMenuRenderer::pausePlaybackWithTime(uint64_t time)
{
    (void)time;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, pausePlaybackWithTime))
        notOffered("QAVMenuRenderer::pausePlaybackWithTime", __LINE__);
}

std::vector<uint64_t> QAVMenuRenderer::getSelection()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, getSelection))
        notOffered("QAVMenuRenderer::getSelection", __LINE__);
    return {};
}

QRectF QAVMenuRenderer::calcSelectionRect()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, calcSelectionRect))
        notOffered("QAVMenuRenderer::calcSelectionRect", __LINE__);
    return QRectF();
}

void QAVMenuRenderer::moveSelectionBy(double dx, double dy)
{
    (void)dx;
    (void)dy;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, moveSelectionBy))
        notOffered("QAVMenuRenderer::moveSelectionBy", __LINE__);
}

void QAVMenuRenderer::sendSelectionToBack()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, sendSelectionToBack))
        notOffered("QAVMenuRenderer::sendSelectionToBack", __LINE__);
}

void QAVMenuRenderer::sendSelectionToFront()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, sendSelectionToFront))
        notOffered("QAVMenuRenderer::sendSelectionToFront", __LINE__);
}

void QAVMenuRenderer::sendSelectionForward()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, sendSelectionForward))
        notOffered("QAVMenuRenderer::sendSelectionForward", __LINE__);
}

void QAVMenuRenderer::sendSelectionBackward()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, sendSelectionBackward))
        notOffered("QAVMenuRenderer::sendSelectionBackward", __LINE__);
}

void QAVMenuRenderer::dragSelection(QPointF start)
{
    (void)start;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, dragSelection))
        notOffered("QAVMenuRenderer::dragSelection", __LINE__);
}

bool QAVMenuRenderer::duplicateSelection(bool withOffset)
{
    (void)withOffset;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, duplicateSelection))
        notOffered("QAVMenuRenderer::duplicateSelection", __LINE__);
    return false;
}

bool QAVMenuRenderer::duplicateSelectionWithOffset(QPointF offset)
{
    (void)offset;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, duplicateSelectionWithOffset))
        notOffered("QAVMenuRenderer::duplicateSelectionWithOffset", __LINE__);
    return false;
}

void QAVMenuRenderer::deleteSelection()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, deleteSelection))
        notOffered("QAVMenuRenderer::deleteSelection", __LINE__);
}

void QAVMenuRenderer::selectionChanged()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, selectionChanged))
        notOffered("QAVMenuRenderer::selectionChanged", __LINE__);
}

void QAVMenuRenderer::selectAllButtons()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, selectAllButtons))
        notOffered("QAVMenuRenderer::selectAllButtons", __LINE__);
}

void QAVMenuRenderer::deselectAllButtons()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, deselectAllButtons))
        notOffered("QAVMenuRenderer::deselectAllButtons", __LINE__);
}

bool QAVMenuRenderer::hasSelection()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, hasSelection))
        notOffered("QAVMenuRenderer::hasSelection", __LINE__);
    return false;
}

void QAVMenuRenderer::keyDown(QKeyEvent* event)
{
    (void)event;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, keyDown))
        notOffered("QAVMenuRenderer::keyDown", __LINE__);
}

void QAVMenuRenderer::keyUp(QKeyEvent* event)
{
    (void)event;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, keyUp))
        notOffered("QAVMenuRenderer::keyUp", __LINE__);
}

void QAVMenuRenderer::mouseDown(QPointF point, QMouseEvent* event)
{
    (void)point;
    (void)event;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, mouseDown))
        notOffered("QAVMenuRenderer::mouseDown", __LINE__);
}

void QAVMenuRenderer::mouseUp(QPointF point, QMouseEvent* event)
{
    (void)point;
    (void)event;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, mouseUp))
        notOffered("QAVMenuRenderer::mouseUp", __LINE__);
}

void QAVMenuRenderer::processMouse(QPointF point, bool down, Qt::KeyboardModifiers modifiers, int clickCount)
{
    (void)point;
    (void)down;
    (void)modifiers;
    (void)clickCount;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, processMouse))
        notOffered("QAVMenuRenderer::processMouse", __LINE__);
}

void QAVMenuRenderer::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    (void)modifiers;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, flagsChanged))
        notOffered("QAVMenuRenderer::flagsChanged", __LINE__);
}

uint64_t QAVMenuRenderer::buttonHit(QPointF point)
{
    (void)point;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, buttonHit))
        notOffered("QAVMenuRenderer::buttonHit", __LINE__);
    return 0;
}

void QAVMenuRenderer::convertButton(uint64_t button)
{
    (void)button;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, convertButton))
        notOffered("QAVMenuRenderer::convertButton", __LINE__);
}

void QAVMenuRenderer::broadcastPreviewButtonClick(uint64_t button)
{
    (void)button;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, broadcastPreviewButtonClick))
        notOffered("QAVMenuRenderer::broadcastPreviewButtonClick", __LINE__);
}

void QAVMenuRenderer::buttonNavigationDragWithEvent(QPointF start, uint64_t button, int32_t socket)
{
    (void)start;
    (void)button;
    (void)socket;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, buttonNavigationDragWithEvent))
        notOffered("QAVMenuRenderer::buttonNavigationDragWithEvent", __LINE__);
}

void QAVMenuRenderer::resetCursorRects()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, resetCursorRects))
        notOffered("QAVMenuRenderer::resetCursorRects", __LINE__);
}

void QAVMenuRenderer::resetTooltipRects()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, resetTooltipRects))
        notOffered("QAVMenuRenderer::resetTooltipRects", __LINE__);
}

QObject* QAVMenuRenderer::getAlignmentController()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, getAlignmentController))
        notOffered("QAVMenuRenderer::getAlignmentController", __LINE__);
    return nullptr;
}

void QAVMenuRenderer::setAlignmentController(QObject* controller)
{
    (void)controller;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setAlignmentController))
        notOffered("QAVMenuRenderer::setAlignmentController", __LINE__);
}

QPointF QAVMenuRenderer::alignCoordinateToGrid(QPointF point)
{
    (void)point;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, alignCoordinateToGrid))
        notOffered("QAVMenuRenderer::alignCoordinateToGrid", __LINE__);
    return QPointF(0, 0);
}

bool QAVMenuRenderer::isGridActive()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, isGridActive))
        notOffered("QAVMenuRenderer::isGridActive", __LINE__);
    return false;
}

void QAVMenuRenderer::setGridActive(bool active)
{
    (void)active;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setGridActive))
        notOffered("QAVMenuRenderer::setGridActive", __LINE__);
}

QObject* QAVMenuRenderer::getTextLayoutManager()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, getTextLayoutManager))
        notOffered("QAVMenuRenderer::getTextLayoutManager", __LINE__);
    return nullptr;
}

void QAVMenuRenderer::controlTextDidChange(QObject* notification)
{
    (void)notification;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, controlTextDidChange))
        notOffered("QAVMenuRenderer::controlTextDidChange", __LINE__);
}

bool QAVMenuRenderer::beginTextEditSession(QObject* object)
{
    (void)object;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, beginTextEditSession))
        notOffered("QAVMenuRenderer::beginTextEditSession", __LINE__);
    return false;
}

bool QAVMenuRenderer::endCurrentTextEditSession()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, endCurrentTextEditSession))
        notOffered("QAVMenuRenderer::endCurrentTextEditSession", __LINE__);
    return false;
}

bool QAVMenuRenderer::endTextEditSession()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, endTextEditSession))
        notOffered("QAVMenuRenderer::endTextEditSession", __LINE__);
    return false;
}

QImage QAVMenuRenderer::exportThumbnailImageWithSize(QSize size)
{
    (void)size;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, exportThumbnailImageWithSize))
        notOffered("QAVMenuRenderer::exportThumbnailImageWithSize", __LINE__);
    return QImage();
}

QImage QAVMenuRenderer::exportButtonThumbnailImage(uint64_t button, QSize size)
{
    (void)button;
    (void)size;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, exportButtonThumbnailImage))
        notOffered("QAVMenuRenderer::exportButtonThumbnailImage", __LINE__);
    return QImage();
}

QObject* QAVMenuRenderer::getPreviewController()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, getPreviewController))
        notOffered("QAVMenuRenderer::getPreviewController", __LINE__);
    return nullptr;
}

void QAVMenuRenderer::setPreviewController(QObject* controller)
{
    (void)controller;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setPreviewController))
        notOffered("QAVMenuRenderer::setPreviewController", __LINE__);
}

void QAVMenuRenderer::showDropHighlight(bool visible)
{
    (void)visible;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, showDropHighlight))
        notOffered("QAVMenuRenderer::showDropHighlight", __LINE__);
}

void QAVMenuRenderer::showDropHighlightByOID(uint64_t oid, bool visible)
{
    (void)oid;
    (void)visible;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, showDropHighlightByOID))
        notOffered("QAVMenuRenderer::showDropHighlightByOID", __LINE__);
}

void QAVMenuRenderer::dropHighlightReset()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, dropHighlightReset))
        notOffered("QAVMenuRenderer::dropHighlightReset", __LINE__);
}

void QAVMenuRenderer::refreshPhotoShopLayer()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, refreshPhotoShopLayer))
        notOffered("QAVMenuRenderer::refreshPhotoShopLayer", __LINE__);
}

QObject* QAVMenuRenderer::addVideoStream(const _StreamConfig* stream, QSize imageSize, bool useOriginal, int32_t pixelFormat, int32_t displayMode, uint64_t button)
{
    (void)stream;
    (void)imageSize;
    (void)useOriginal;
    (void)pixelFormat;
    (void)displayMode;
    (void)button;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, addVideoStream))
        notOffered("QAVMenuRenderer::addVideoStream", __LINE__);
    return nullptr;
}

void QAVMenuRenderer::removeVideoStream(QObject* streamed)
{
    (void)streamed;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, removeVideoStream))
        notOffered("QAVMenuRenderer::removeVideoStream", __LINE__);
}

MSDPipelineAdapter* QAVMenuRenderer::multiStreamDecoder()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, multiStreamDecoder))
        notOffered("QAVMenuRenderer::multiStreamDecoder", __LINE__);
    return nullptr;
}
