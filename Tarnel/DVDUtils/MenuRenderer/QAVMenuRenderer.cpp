#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"

#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererEditing.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererStreamingClient.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QMouseEvent>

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
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setSpeed))
        menuRenderer()->setSpeed(speed);
}

int32_t QAVMenuRenderer::playbackState()
{
    if (!QAV_FACADE_CHECK(QAVMenuRenderer, playbackState))
        return 0;
    return menuRenderer()->playbackState();
}

bool QAVMenuRenderer::setCurrentTime(uint64_t time, uint64_t endTime)
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, setCurrentTime) && menuRenderer()->setCurrentTime(time, endTime);
}

bool QAVMenuRenderer::setEndTime(uint64_t time)
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, setEndTime) && menuRenderer()->setEndTime(time);
}

uint64_t QAVMenuRenderer::endTime()
{
    if (!QAV_FACADE_CHECK(QAVMenuRenderer, endTime))
        return 0;
    return menuRenderer()->endTime();
}

bool QAVMenuRenderer::setCurrentTime(uint64_t time)
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, setCurrentTime) && menuRenderer()->setCurrentTime(time);
}

void QAVMenuRenderer::pause()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, pause))
        menuRenderer()->pause();
}

void QAVMenuRenderer::stop()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, stop))
        menuRenderer()->stop();
}

void QAVMenuRenderer::play()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, play))
        menuRenderer()->play();
}

bool QAVMenuRenderer::startPlayback()
{
    return !QAV_FACADE_CHECK(QAVMenuRenderer, startPlayback) || menuRenderer()->startPlayback();
}

void QAVMenuRenderer::stopPlayback()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, stopPlayback))
        menuRenderer()->stopPlayback();
}

bool QAVMenuRenderer::startPlaybackWithTime(uint64_t time)
{
    return !QAV_FACADE_CHECK(QAVMenuRenderer, startPlaybackWithTime) || menuRenderer()->startPlaybackWithTime(time);
}

void QAVMenuRenderer::pausePlaybackWithTime(uint64_t time)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, pausePlaybackWithTime))
        menuRenderer()->pausePlaybackWithTime(time);
}

std::vector<VEZIMenuRendererButton*> QAVMenuRenderer::getSelection()
{
    if (!QAV_FACADE_CHECK(QAVMenuRenderer, getSelection))
        return {};
    return menuRenderer()->getSelection();
}

QAVRect QAVMenuRenderer::calcSelectionRect()
{
    if (!QAV_FACADE_CHECK(QAVMenuRenderer, calcSelectionRect))
        return QAVRect{};
    return menuRenderer()->calcSelectionRect();
}

void QAVMenuRenderer::moveSelectionBy(float dx, float dy)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, moveSelectionBy))
        menuRenderer()->moveSelectionBy(dx, dy);
}

void QAVMenuRenderer::sendSelectionToBack()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, sendSelectionToBack))
        menuRenderer()->sendSelectionToBack();
}

void QAVMenuRenderer::sendSelectionToFront()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, sendSelectionToFront))
        menuRenderer()->sendSelectionToFront();
}

void QAVMenuRenderer::sendSelectionForward()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, sendSelectionForward))
        menuRenderer()->sendSelectionForward();
}

void QAVMenuRenderer::sendSelectionBackward()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, sendSelectionBackward))
        menuRenderer()->sendSelectionBackward();
}

void QAVMenuRenderer::dragSelection(const VEZIMenuEvent& mouseDown)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, dragSelection))
        menuRenderer()->dragSelection(mouseDown);
}

bool QAVMenuRenderer::duplicateSelection(bool withOffset)
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, duplicateSelection) && menuRenderer()->duplicateSelection(withOffset);
}

bool QAVMenuRenderer::duplicateSelectionWithOffset(QPointF offset)
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, duplicateSelectionWithOffset) && menuRenderer()->duplicateSelectionWithOffset(offset);
}

void QAVMenuRenderer::deleteSelection()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, deleteSelection))
        menuRenderer()->deleteSelection();
}

void QAVMenuRenderer::selectionChanged()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, selectionChanged))
        menuRenderer()->selectionChanged();
}

void QAVMenuRenderer::selectAllButtons()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, selectAllButtons))
        menuRenderer()->selectAllButtons();
}

void QAVMenuRenderer::deselectAllButtons()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, deselectAllButtons))
        menuRenderer()->deselectAllButtons();
}

bool QAVMenuRenderer::hasSelection()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, hasSelection) && menuRenderer()->hasSelection();
}

void QAVMenuRenderer::keyDown(QKeyEvent* event)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, keyDown))
        menuRenderer()->keyDown(event);
}

void QAVMenuRenderer::keyUp(QKeyEvent* event)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, keyUp))
        menuRenderer()->keyUp(event);
}

bool QAVMenuRenderer::processMouse(const QPointF& point, bool down, const VEZIMenuEvent& event)
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, processMouse) && menuRenderer()->processMouse(point, down, event);
}

void QAVMenuRenderer::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, flagsChanged))
        menuRenderer()->flagsChanged(modifiers);
}

uint64_t QAVMenuRenderer::buttonHit(QPointF point)
{
    if (!QAV_FACADE_CHECK(QAVMenuRenderer, buttonHit))
        return 0;
    return menuRenderer()->buttonHit(point);
}

void QAVMenuRenderer::convertButton(uint64_t button)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, convertButton))
        menuRenderer()->convertButton(button);
}

void QAVMenuRenderer::broadcastPreviewButtonClick(uint64_t button)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, broadcastPreviewButtonClick))
        menuRenderer()->broadcastPreviewButtonClick(button);
}

void QAVMenuRenderer::buttonNavigationDragWithEvent(const VEZIMenuEvent& mouseDown, uint64_t button, int32_t socket)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, buttonNavigationDragWithEvent))
        menuRenderer()->buttonNavigationDragWithEvent(mouseDown, button, socket);
}

void QAVMenuRenderer::resetCursorRects()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, resetCursorRects))
        menuRenderer()->resetCursorRects();
}

void QAVMenuRenderer::resetTooltipRects()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, resetTooltipRects))
        menuRenderer()->resetTooltipRects();
}

VEZIPoint QAVMenuRenderer::alignCoordinateToGrid(const VEZIPoint& point)
{
    if (!QAV_FACADE_CHECK(QAVMenuRenderer, alignCoordinateToGrid))
        return VEZIPoint{};
    return VEZIMenuRenderer::alignCoordinateToGrid(point);
}

bool QAVMenuRenderer::isGridActive()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, isGridActive) && menuRenderer()->isGridActive();
}

void QAVMenuRenderer::setGridActive(bool active)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setGridActive))
        menuRenderer()->setGridActive(active);
}

bool QAVMenuRenderer::beginTextEditSession(VEZIMenuRendererButton* object)
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, beginTextEditSession) && menuRenderer()->beginTextEditSession(object);
}

bool QAVMenuRenderer::endCurrentTextEditSession()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, endCurrentTextEditSession) && menuRenderer()->endCurrentTextEditSession();
}

bool QAVMenuRenderer::endTextEditSession()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, endTextEditSession) && menuRenderer()->endTextEditSession();
}

void QAVMenuRenderer::setPreviewController(VEZIMenuPreviewController* controller)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setPreviewController))
        menuRenderer()->setPreviewController(controller);
}

void QAVMenuRenderer::refreshPhotoShopLayer()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, refreshPhotoShopLayer))
        menuRenderer()->refreshPhotoShopLayer();
}

std::shared_ptr<VEZIMenuRendererStreamingClient>
QAVMenuRenderer::addVideoStream(const std::shared_ptr<DVDVideoAsset>& asset, VEZISize imageSize, bool useOriginal,
                                int32_t pixelFormat, int32_t displayMode, VEZIMenuRendererStreamClient* client)
{
    if (!QAV_FACADE_CHECK(QAVMenuRenderer, addVideoStream))
        return nullptr;
    return menuRenderer()->addVideoStream(asset, imageSize, useOriginal, pixelFormat, displayMode, client);
}

void QAVMenuRenderer::removeVideoStream(const std::shared_ptr<VEZIMenuRendererStreamingClient>& client)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, removeVideoStream))
        menuRenderer()->removeVideoStream(client);
}

MSDPipelineAdapter* QAVMenuRenderer::multiStreamDecoder()
{
    if (!QAV_FACADE_CHECK(QAVMenuRenderer, multiStreamDecoder))
        return nullptr;
    return menuRenderer()->multiStreamDecoder();
}

namespace {

// The view's event as the renderer reads it; a plain left-button event at the point without one.
VEZIMenuEvent menuEventAt(QPointF point, QMouseEvent* event, VEZIMenuEvent::Type type)
{
    std::optional<VEZIMenuEvent> e = event ? VEZIMenuEvent::fromQt(*event) : std::nullopt;
    if (!e) {
        e = VEZIMenuEvent();
        e->type = type;
        e->location = point;
    }
    return *e;
}

} // namespace

void QAVMenuRenderer::mouseDown(QPointF point, QMouseEvent* event)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, mouseDown))
        menuRenderer()->mouseDown(point, menuEventAt(point, event, VEZIMenuEvent::kLeftMouseDown));
}

void QAVMenuRenderer::mouseUp(QPointF point, QMouseEvent* event)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, mouseUp))
        menuRenderer()->mouseUp(point, menuEventAt(point, event, VEZIMenuEvent::kLeftMouseUp));
}

Aligner* QAVMenuRenderer::getAlignmentController()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, getAlignmentController) ? menuRenderer()->getAlignmentController()
                                                                     : nullptr;
}

void QAVMenuRenderer::setAlignmentController(std::shared_ptr<Aligner> controller)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, setAlignmentController))
        menuRenderer()->setAlignmentController(std::move(controller));
}

VEZICustomLayoutManager* QAVMenuRenderer::getTextLayoutManager()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, getTextLayoutManager) ? menuRenderer()->getTextLayoutManager() : nullptr;
}

void QAVMenuRenderer::controlTextDidChange(QObject* notification)
{
    (void)notification;
    if (QAV_FACADE_CHECK(QAVMenuRenderer, controlTextDidChange))
        menuRenderer()->controlTextDidChange();
}

QImage QAVMenuRenderer::exportThumbnailImageWithSize(QSize size)
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, exportThumbnailImageWithSize)
               ? menuRenderer()->exportThumbnailImageWithSize(size)
               : QImage();
}

QImage QAVMenuRenderer::exportButtonThumbnailImage(uint64_t button, QSize size)
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, exportButtonThumbnailImage)
               ? menuRenderer()->exportButtonThumbnailImage(button, size)
               : QImage();
}

VEZIMenuPreviewController* QAVMenuRenderer::getPreviewController()
{
    return QAV_FACADE_CHECK(QAVMenuRenderer, getPreviewController) ? menuRenderer()->getPreviewController() : nullptr;
}

void QAVMenuRenderer::showDropHighlight(bool visible)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, showDropHighlight))
        menuRenderer()->showDropHighlight(visible);
}

void QAVMenuRenderer::showDropHighlightByOID(uint64_t oid, bool visible)
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, showDropHighlightByOID))
        menuRenderer()->showDropHighlightByOID(oid, visible);
}

void QAVMenuRenderer::dropHighlightReset()
{
    if (QAV_FACADE_CHECK(QAVMenuRenderer, dropHighlightReset))
        menuRenderer()->dropHighlightReset();
}
