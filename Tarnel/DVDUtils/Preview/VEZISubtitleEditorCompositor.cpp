#include "VEZISubtitleEditorCompositor.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Compositing/VEZICompositeLayerYUVStream.h"
#include "DVDUtils/Compositing/VEZICompositeManager.h"
#include "DVDUtils/Compositing/VEZIOpenGLStackInfo.h"
#include "DVDUtils/MenuRenderer/VEZICompositeLayerTransition.h"
#include "DVDUtils/MenuRenderer/VEZISubpictureOverlayManager.h"
#include "DVDUtils/Preview/QAVPreviewRendererPerformanceMonitor.h"
#include "DVDUtils/Preview/QAVPreviewVirtualAssets.h"
#include "DVDUtils/Preview/VEZISubtitleViewRegions.h"
#include "DVDUtils/Rendering/QAVContentState.h"
#include "DVDUtils/ViewingTransform/QAVProjection.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DVDUtils/Subtitles/VEZISubtitleLayoutManager.h"
#include "DVDUtils/Subtitles/VEZISubtitleTextView.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Glaze/Glaze.h"
#include "Graphics/GraphicsContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <GL/gl.h>

#include <algorithm>

namespace {

const QString kLogAspect = QStringLiteral("VEZISubtitleEditorCompositor");

qav::rendering::perf::recorder* monitor()
{
    return &QAVPreviewRendererPerformanceMonitor::getTheMonitor()->getRecorder();
}

double secondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

QAVRect rectOfSize(VEZISize size)
{
    return QAVRect {{0, 0}, size};
}

// The painter of a composite layer's bitmap, with its state saved for the scope.
class LayerPainter {
public:
    explicit LayerPainter(VEZICompositeLayerBase* layer)
        : m_painter(layer && layer->getNSGraphicsContext() ? layer->getNSGraphicsContext()->drellworkPort() : nullptr)
    {
        if (m_painter) {
            m_painter->save();
            m_painter->setCompositionMode(QPainter::CompositionMode_Source);
        }
    }
    ~LayerPainter()
    {
        if (m_painter)
            m_painter->restore();
    }
    LayerPainter(const LayerPainter&) = delete;
    LayerPainter& operator=(const LayerPainter&) = delete;
    QPainter* operator->() const { return m_painter; }
    explicit operator bool() const { return m_painter != nullptr; }

private:
    QPainter* m_painter;
};

// Holds the compositor's drawing lock for a scope: the canvas's context is current meanwhile and let
// go afterwards, so that the decoder's thread can make it current for its frames.
class DrawingLock {
public:
    explicit DrawingLock(VEZICompositeManager* compositor) : m_compositor(compositor)
    {
        if (m_compositor)
            m_compositor->lock();
    }
    ~DrawingLock()
    {
        if (m_compositor)
            m_compositor->unlock();
    }
    DrawingLock(const DrawingLock&) = delete;
    DrawingLock& operator=(const DrawingLock&) = delete;

private:
    VEZICompositeManager* m_compositor;
};

} // namespace

// ---- Playback set-up contexts ----

void VEZISubtitleEditorCompositor::PlaybackSetupContext::primeDecoderForPlayback(uint64_t time)
{
    if (!mDecoder)
        return;
    if (mDecoder->startDecoderAtSCR(time) != 0)
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "startDecoderAtSCR");
    mStreamCount = mDecoder->getStreamConfigArray(&mStreamConfig);
}

int32_t ContinuousPlaybackSetupContext::startDecoder()
{
    return mDecoder ? mDecoder->configInitDone() : 0;
}

int32_t ScrubbingPlaybackSetupContext::startDecoder()
{
    return mDecoder ? mDecoder->configInitDonePlaceInPause() : 0;
}

// ---- Construction and wiring ----

void VEZISubtitleEditorCompositor::initialize()
{
    static const bool once = [] {
        TSSetLogDetailLevelForAspect(
            kLogAspect,
            int32_t(Platform::UserDefaults::standard()
                        .integerForKey(QStringLiteral("VEZISubtitleEditorCompositorDebugLevel"))));
        return true;
    }();
    (void)once;
}

VEZISubtitleEditorCompositor::VEZISubtitleEditorCompositor()
{
    initialize();
    m_UseField = VEZIUserPreferences().getShowSingleFieldPreview();
    mContentState = std::make_unique<QAVEmptyContentState>(0, nullptr);
    mFrameTick = std::make_unique<QTimer>();
    mFrameTick->setSingleShot(true);
    mFrameTick->setTimerType(Qt::PreciseTimer);
    QObject::connect(mFrameTick.get(), &QTimer::timeout, [this] { _drawFrame(); });
    // Owned apart from the model observations, which are removed wholesale and the preference is not.
    m_SingleFieldObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        this, Platform::kUserDefaultsDidChangeNotification, &Platform::UserDefaults::standard(),
        [this](const Platform::Notification& n) { _showSingleFieldPreviewChanged(n); });
    _observeUntargetedNotifications();
}

VEZISubtitleEditorCompositor::VEZISubtitleEditorCompositor(QAVRenderCanvas* canvas)
    : VEZISubtitleEditorCompositor()
{
    _setInitialState();
    if (canvas)
        setCanvas(canvas);
    _internalDecoderCreate();
}

VEZISubtitleEditorCompositor::VEZISubtitleEditorCompositor(QAVRenderCanvas* canvas,
                                                           std::shared_ptr<MSDPipelineAdapter> decoder)
    : VEZISubtitleEditorCompositor()
{
    _setInitialState();
    if (canvas)
        setCanvas(canvas);
    setDecoder(std::move(decoder));
}

VEZISubtitleEditorCompositor::~VEZISubtitleEditorCompositor()
{
    tearDown();
    endTextEditSession();
    _releaseButtonObjects();
    if (m_canvas)
        m_canvas->setRenderer(nullptr);
    _stopPlayback();
    {
        DrawingLock drawing(m_CompositeManager.get());
        QAVPreviewLayerGraph::destroyTextures(mLayerSet, m_canvas.get());
    }
    if (m_MultiStreamDecoder) {
        if (m_VirtualVideoAsset)
            m_MultiStreamDecoder->DetachVideoStream(m_DecoderStreamID);
        if (m_VirtualAudioAsset)
            m_MultiStreamDecoder->DetachAudioStream();
    }
    m_VirtualVideoAsset.reset();
    m_VirtualAudioAsset.reset();
    setDecoder(nullptr);
    // The layers go while the compositor can still lend its context.
    _destroyLayerGraph();
    m_CompositeManager.reset();
    mFrameTick.reset();
}

void VEZISubtitleEditorCompositor::_setInitialState()
{
    m_IsLinearPlayback = true;
    m_IsButtonOutlinesVisible = false;
    m_renderingState = kRenderingSimulation;
}

void VEZISubtitleEditorCompositor::_internalDecoderCreate()
{
    if (!m_MultiStreamDecoder)
        setDecoder(MSDPipelineAdapter::createMultiStreamDecoder(1, this, MSDPipelineAdapter::kModeRealTime, 0));
}

void VEZISubtitleEditorCompositor::setDecoder(std::shared_ptr<MSDPipelineAdapter> decoder)
{
    if (m_MultiStreamDecoder && m_MultiStreamDecoder != decoder)
        m_MultiStreamDecoder->setCallbackTarget(nullptr);
    m_MultiStreamDecoder = std::move(decoder);
    if (m_MultiStreamDecoder)
        m_MultiStreamDecoder->setCallbackTarget(this);
}

void VEZISubtitleEditorCompositor::setCanvas(QAVRenderCanvas* canvas)
{
    if (canvas == m_canvas.get())
        return;
    {
        DrawingLock drawing(m_CompositeManager.get());
        QAVPreviewLayerGraph::invalidateTextures(mLayerSet, m_canvas.get());
    }
    if (m_canvas)
        m_canvas->setRenderer(nullptr);
    if (canvas)
        canvas->retain();
    m_canvas = QAVRenderCanvasRef::adopt(canvas);
    if (canvas) {
        canvas->setRenderer(this);
        m_CompositeManager.reset();
        m_CompositeManager = VEZICompositeManager::initWithCanvas(canvas, this,
                                                                  VEZICompositeManager::kCompositeEngineOpenGL);
        render();
    } else {
        m_CompositeManager.reset();
    }
}

void VEZISubtitleEditorCompositor::setProject(DVDProject* project)
{
    if (project == m_Project)
        return;
    _removeProjectAndClassObservers();
    m_Project = project;
    _addProjectAndClassObservers();
    if (project) {
        DrawingLock drawing(m_CompositeManager.get());
        QAVPreviewLayerGraph::invalidateTextures(mLayerSet, m_canvas.get());
    }
}

// ---- Content ----

void VEZISubtitleEditorCompositor::setOID(DVDOID oid)
{
    setOID(oid, m_Project ? uint8_t(DVDDiskInterface(*m_Project).getCurrentLanguageIndex()) : 0);
}

void VEZISubtitleEditorCompositor::setOID(DVDOID oid, uint8_t languageIndex)
{
    _stopPlayback();
    m_PlaybackStateController.setPlaybackState(QAVPlaybackStateController::kStopped);
    m_LanguageIndex = languageIndex;
    // The end first: an end before the current time would be refused.
    m_PlaybackStateController.setCurrentTime(0);
    m_PlaybackStateController.setEndTime(kAllOnes);
    mStreamInfo = {};
    mBackgroundAssetOID = 0;
    endTextEditSession();
    _releaseButtonObjects();
    mSubtitleParams = {};
    eraseBackground();

    _updateContent(oid);

    const DVDOID content = mContentState->getOID();
    switch (mContentState->getContentType()) {
    case QAVContentStateImpl::kAsset:
        m_PlaybackStateController.setEndTime(DVDVisualContentInterface(*m_Project).getAssetDuration(content));
        if (DVDAssetInterface(*m_Project).getAssetType(content) == DVDAsset::eASSETTYPE_AUDIO)
            _drawAudioPlayingImage();
        break;
    case QAVContentStateImpl::kTransition:
        m_PlaybackStateController.setEndTime(
            DVDVisualContentInterface(*m_Project).getActualEffectiveTransitionDuration(content));
        break;
    case QAVContentStateImpl::kTrackOrSlideshow:
    case QAVContentStateImpl::kStory: {
        DVDTrackInterface tracks(*m_Project);
        mStreamInfo.m_AudioStreamID = tracks.getTrackAudioStreamID(content, 0);
        mStreamInfo.m_SubtitleStreamID = tracks.getTrackSubtitleStreamID(content, 0);
        mStreamInfo.m_VideoStreamID = tracks.getTrackVideoStreamID(content, 0);
        m_PlaybackStateController.setEndTime(contentLength());
        break;
    }
    default:
        break;
    }

    if (!_hasValidContent()) {
        render();
        return;
    }
    setStackInfoVisibility(true, false, false);
    _setupVirtualVideoAssetAndRestart(false);
    _updateSubtitleOverlay();
    m_BackgroundNeedsRedraw = true;
}

void VEZISubtitleEditorCompositor::_updateContent(DVDOID oid)
{
    std::unique_ptr<QAViContentState> state;
    if (!isValidOID(oid)) {
        state = std::make_unique<QAVEmptyContentState>(oid, m_Project);
    } else if (!m_Project) {
        TSAssert(m_Project);
        state = std::make_unique<QAVEmptyContentState>(oid, m_Project);
    } else {
        switch (MethodsFromInterfaceLayer(*m_Project).getClassID(oid)) {
        case eDVDStory_CLASSID:
            state = std::make_unique<QAVStoryContentState>(
                DVDVisualContentInterface(*m_Project).getStoryParentTrack(oid), oid, m_Project);
            break;
        case eDVDTrack_CLASSID:
        case eDVDSlideShow_CLASSID:
            state = std::make_unique<QAVTrackContentState>(oid, m_Project);
            break;
        case eDVDTransitionBase_CLASSID:
        case eDVDMenuTransition_CLASSID:
        case eDVDSlideTransition_CLASSID:
            state = std::make_unique<QAVTransitionContentState>(oid, m_Project);
            break;
        default:
            // What the viewer cannot play (a menu, whose editor shows it) previews as nothing, rather
            // than being read as an asset.
            if (MethodsFromInterfaceLayer(*m_Project).isAsset(oid))
                state = std::make_unique<QAVAssetContentState>(oid, m_Project);
            else
                state = std::make_unique<QAVEmptyContentState>(oid, m_Project);
            break;
        }
    }
    mContentState = std::move(state);
    _buildLayerGraph(mContentState->getOID());
}

bool VEZISubtitleEditorCompositor::_hasValidContent() const
{
    if (!isValidOID(mContentState->getOID()) || !m_Project ||
        mContentState->getContentType() == QAVContentStateImpl::kEmpty)
        return false;
    if (mContentState->getContentType() != QAVContentStateImpl::kTransition)
        return true;
    auto* transition = dynamic_cast<DVDTransition*>(m_Project->getObjectByID(mContentState->getOID()));
    return transition && transition->isActualActive();
}

DVDOID VEZISubtitleEditorCompositor::storyOID() const
{
    // Only a story's state has a child.
    return mContentState->getChildOID();
}

DVDOID VEZISubtitleEditorCompositor::trackOfContent() const
{
    const int32_t type = mContentState->getContentType();
    return type == QAVContentStateImpl::kTrackOrSlideshow || type == QAVContentStateImpl::kStory
               ? mContentState->getOID()
               : 0;
}

// The story's length for a story, else the track's primary stream.
uint64_t VEZISubtitleEditorCompositor::contentLength() const
{
    if (!m_Project)
        return 0;
    DVDVisualContentInterface ui(*m_Project);
    if (const DVDOID story = storyOID())
        return ui.getStoryLength(story);
    return ui.getPrimaryStreamLength(mContentState->getOID());
}

void VEZISubtitleEditorCompositor::_buildLayerGraph(DVDOID oid)
{
    DrawingLock drawing(m_CompositeManager.get());
    _destroyLayerGraph();
    if (!oid)
        return;
    TSAssert(oid == mContentState->getOID());
    QAVPreviewLayerGraph::setParams(mEntityParams, oid, m_Project);
    QAVPreviewLayerGraph::buildLayers(mLayerSet, mEntityParams, m_Project, m_canvas.get(), mLayerElements,
                                      m_IsLinearPlayback);
    mOverlayManager = std::make_unique<VEZISubpictureOverlayManager>(oid, m_Project);
    if (VEZICompositeLayerBase* overlay = mLayerSet.mOverlay.get(); overlay && overlay->getComposedMemory())
        mOverlayManager->configureWithOutputContext(reinterpret_cast<uint32_t*>(overlay->getComposedMemory()),
                                                    uint32_t(overlay->getPixelWidth()),
                                                    uint32_t(overlay->getPixelHeight()),
                                                    uint32_t(overlay->getColorBytesPerRow()), this);
    if (m_canvas) {
        if (QAVViewingTransform* transform = m_canvas->viewingTransform())
            transform->configureWithScreenRect(m_canvas->frame(), oid, m_Project);
    }
    ++m_RedrawCounts.layerGraphBuilds;
    _addPropertyChangedObserver();
}

void VEZISubtitleEditorCompositor::_destroyLayerGraph()
{
    _remPropertyChangedObserver();
    DrawingLock drawing(m_CompositeManager.get());
    mOverlayManager.reset();
    QAVPreviewLayerGraph::destroyLayers(mLayerSet, m_canvas.get(), mLayerElements);
}

// ---- Playback ----

void VEZISubtitleEditorCompositor::play()
{
    if (playbackState() == QAVPlaybackStateController::kPaused ||
        playbackState() == QAVPlaybackStateController::kStopped)
        playFromSCR(currentTime());
}

void VEZISubtitleEditorCompositor::pause()
{
    if (!isPlaying())
        return;
    _stopPlayback();
    _thumbnailAtSCR(currentTime());
    m_PlaybackStateController.setPlaybackState(QAVPlaybackStateController::kPaused);
}

void VEZISubtitleEditorCompositor::stop()
{
    if (playbackState() == QAVPlaybackStateController::kStopped)
        return;
    _stopPlayback();
    _thumbnailAtSCR(currentTime());
    m_PlaybackStateController.setPlaybackState(QAVPlaybackStateController::kStopped);
}

bool VEZISubtitleEditorCompositor::setCurrentTime(uint64_t time)
{
    m_PlaybackStateController.setCurrentTime(time);
    switch (playbackState()) {
    case QAVPlaybackStateController::kPaused:
    case QAVPlaybackStateController::kStopped:
        _thumbnailAtSCR(time);
        return true;
    case QAVPlaybackStateController::kPlaying:
        playFromSCR(time);
        return true;
    default:
        return false;
    }
}

bool VEZISubtitleEditorCompositor::setCurrentTime(uint64_t time, uint64_t end)
{
    if (end == 0)
        end = time;
    if (end < time)
        return true;
    m_PlaybackStateController.setCurrentTime(time, end);
    return true;
}

bool VEZISubtitleEditorCompositor::setEndTime(uint64_t end)
{
    setEndSCR(end);
    return true;
}

void VEZISubtitleEditorCompositor::setEndSCR(uint64_t end)
{
    m_PlaybackStateController.setEndTime(end);
}

int32_t VEZISubtitleEditorCompositor::playFromSCR(uint64_t time)
{
    if (!_hasValidContent())
        return 0;
    if (isPlaying())
        _stopPlayback();
    ContinuousPlaybackSetupContext context(m_MultiStreamDecoder.get());
    if (const int32_t status = _setupPlaybackAt(time, context))
        return status;
    m_FrameCount = 0;
    monitor()->markPlaybackStart();
    _drawFrame();
    return 0;
}

int32_t VEZISubtitleEditorCompositor::playFromSCR(uint64_t time, uint64_t end)
{
    setEndSCR(end);
    return playFromSCR(time);
}

void VEZISubtitleEditorCompositor::beginScrubbing()
{
    ScrubbingPlaybackSetupContext context(m_MultiStreamDecoder.get());
    _setupPlaybackAt(currentTime(), context);
    mInScrubbingSession = true;
}

void VEZISubtitleEditorCompositor::endScrubbing()
{
    mInScrubbingSession = false;
    stop();
}

bool VEZISubtitleEditorCompositor::isAtEndOfStream() const
{
    return m_MultiStreamDecoder && m_MultiStreamDecoder->isEndOfStream();
}

int32_t VEZISubtitleEditorCompositor::_setupPlaybackAt(uint64_t time, PlaybackSetupContext& context)
{
    m_PlaybackStateController.setCurrentTime(time);
    context.setupAudio(*this);
    if (mContentState->getContentType() == QAVContentStateImpl::kStory) {
        _updateStoryEntry();
    } else {
        m_CurrentStoryEntryOID = 0;
        m_StoryEntrySwitchTime = kAllOnes;
        m_StoryEntryCurrentTime = 0;
        m_ChapterPos = 0;
    }
    m_PlaybackStateController.setPlaybackState(context.getState());
    _updateSubtitleOverlay();

    int32_t started = 0;
    if (m_VirtualVideoAsset) {
        context.primeDecoderForPlayback(currentTime());
        if (context.getStreamCount() == 1) {
            _removeStreamingLayer();
            mBackgroundStreamingObject = QAVStreamingLayer::initWithStreamConfig(context.getStreamConfig());
            if (!mBackgroundStreamingObject) {
                _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                  QStringLiteral("Assertion failed: %s"), "allocateStreamingLayer");
            } else {
                mBackgroundStreamingObjectStackInfo =
                    VEZIOpenGLStackInfo::createStackInfo(mBackgroundStreamingObject.get());
                if (mContentState->getContentType() == QAVContentStateImpl::kAsset)
                    mBackgroundStreamingObjectStackInfo->setOutputRect(rectOfSize(mEntityParams.mOverlaySize));
                else
                    _setDisplayGeometry();
                mBackgroundStreamingObject->addStackInfo(mBackgroundStreamingObjectStackInfo);
                mLayerElements.insert(mLayerElements.begin(), mBackgroundStreamingObjectStackInfo);
            }
        } else {
            _setDisplayGeometry();
        }
        if (!QAVPreviewLayerGraph::texturesAreValid(mLayerSet)) {
            DrawingLock drawing(m_CompositeManager.get());
            _buildLayerTextures();
        }
        _updateCurrentVideoClip();
        started = context.startDecoder();
        _updateCurrentVideoClip();
    } else {
        _setDisplayGeometry();
        _updateCurrentVideoClip();
        context.primeDecoderForPlayback(currentTime());
        started = context.startDecoder();
    }
    if (started != 0) {
        // A decoder that could not start would leave playback waiting for frames that never come:
        // playback ends here and the caller hears why.
        TSLog(kLogAspect, 1, QStringLiteral("The decoder could not start: playback stops"));
        _stopPlayback();
        m_PlaybackStateController.setPlaybackState(QAVPlaybackStateController::kStopped);
        return kPlaybackStartFailed;
    }
    mContentState->startPlayback(m_PlaybackStateController);
    return 0;
}

float VEZISubtitleEditorCompositor::frameTickDelay(uint64_t n, uint64_t frameDuration, uint64_t progress)
{
    const int64_t milliseconds = int64_t((n * frameDuration) / 27000) - int64_t(progress / 27000);
    const float seconds = float(double(milliseconds) * 0.001);
    return seconds > 0.0f ? seconds : 0.0f;
}

void VEZISubtitleEditorCompositor::_drawFrame()
{
    if (!isPlaying()) {
        _updateTimeDuringPlayback(currentTime());
        return;
    }
    // Without a decoder the clock stands at the current time.
    const uint64_t progress = m_MultiStreamDecoder ? m_MultiStreamDecoder->getProgressInSCR() : currentTime();
    const uint64_t n = m_FrameCount++;
    const float delay = frameTickDelay(n, mEntityParams.mFrameDuration, progress);
    if (mFrameTick)
        mFrameTick->start(int(delay * 1000.0f));
    _updateTimeDuringPlayback(progress);
}

bool VEZISubtitleEditorCompositor::frameTickPending() const
{
    return mFrameTick && mFrameTick->isActive();
}

void VEZISubtitleEditorCompositor::_updateTimeDuringPlayback(uint64_t time)
{
    m_PlaybackStateController.setCurrentTime(time);
    if (time >= endTime()) {
        m_PlaybackStateController.setCurrentTime(endTime());
        _thumbnailAtSCR(endTime());
        return;
    }
    const uint64_t s = streamTimeOf(time);
    if (mContentState->isPastEndOfVideo(time)) {
        if (!mContentState->isMarkedPastEndOfVideo()) {
            eraseBackground();
            if (mLayerSet.mBackgroundStackInfo)
                mLayerSet.mBackgroundStackInfo->setDirty(true);
            setStackInfoVisibility(true, false, false);
            mContentState->markPastEndOfVideo();
        }
    } else {
        if (time >= m_StoryEntrySwitchTime)
            _updateStoryEntry();
        if (streamTimeOf(currentTime()) >= m_VideoStreamSwitchTime)
            _updateCurrentVideoClip();
    }
    _applySubtitleFadeAt(s);
    _renderRenderedTransitionAndPictureContentAt(s);
}

void VEZISubtitleEditorCompositor::processFrame(uint64_t scr)
{
    // Under the drawing lock: the main thread takes the streaming layer away under the same lock.
    lock();
    if (mBackgroundStreamingObjectStackInfo)
        mBackgroundStreamingObjectStackInfo->setDirty(true);
    if (!m_CurrentClipIsVimoreel) {
        m_PlaybackStateController.setCurrentTime(scr);
        render();
    }
    unlock();
}

void VEZISubtitleEditorCompositor::_renderRenderedTransitionAndPictureContentAt(uint64_t streamTime)
{
    if (m_CurrentClipIsVimoreel && mLayerSet.mBackground) {
        mLayerSet.mBackground->setCurrentTime(streamTime);
        if (mLayerSet.mBackgroundStackInfo)
            mLayerSet.mBackgroundStackInfo->setDirty(true);
        render();
    } else if (m_CurrentClipIsRenderedTransition && mLayerSet.mTransition) {
        mLayerSet.mTransition->setCurrentTime(streamTime);
        if (mLayerSet.mTransitionStackInfo)
            mLayerSet.mTransitionStackInfo->setDirty(true);
        render();
    }
}

int32_t VEZISubtitleEditorCompositor::_stopPlayback()
{
    if (mFrameTick)
        mFrameTick->stop();
    m_FrameCount = 0;
    _stopPipeline();
    _removeStreamingLayer();
    if (m_VirtualAudioAsset) {
        if (m_MultiStreamDecoder)
            m_MultiStreamDecoder->DetachAudioStream();
        m_VirtualAudioAsset.reset();
    }
    mContentState->stopPlayback();
    monitor()->markPlaybackStop();
    return 0;
}

void VEZISubtitleEditorCompositor::_stopPipeline()
{
    if (m_canvas)
        m_canvas->onEndOfStream(this);
    if (m_MultiStreamDecoder)
        m_MultiStreamDecoder->StopDecoder();
}

void VEZISubtitleEditorCompositor::_removeStreamingLayer()
{
    if (!mBackgroundStreamingObjectStackInfo && !mBackgroundStreamingObject)
        return;
    if (m_CompositeManager)
        m_CompositeManager->lock();
    if (m_canvas && m_canvas->isReadyToDraw())
        m_canvas->makeCurrent();
    if (mBackgroundStreamingObjectStackInfo) {
        mBackgroundStreamingObjectStackInfo->removeTexture();
        std::erase(mLayerElements, std::static_pointer_cast<VEZICompositorStackInfo>(mBackgroundStreamingObjectStackInfo));
        if (mBackgroundStreamingObject)
            mBackgroundStreamingObject->removeStackInfo(mBackgroundStreamingObjectStackInfo.get());
        mBackgroundStreamingObjectStackInfo.reset();
    }
    mBackgroundStreamingObject.reset();
    if (m_CompositeManager)
        m_CompositeManager->unlock();
}

// ---- Stories, clips and the decoder's assets ----

DVDOID VEZISubtitleEditorCompositor::_getStoryEntryForTime(uint64_t time)
{
    if (mContentState->getContentType() != QAVContentStateImpl::kStory) {
        TSAssert(mContentState->getContentType() == QAVContentStateImpl::kStory);
        return 0;
    }
    auto* story = m_Project ? dynamic_cast<DVDStory*>(m_Project->getObjectByID(storyOID())) : nullptr;
    if (!story)
        return 0;
    const DVDOID track = mContentState->getOID();
    DVDTrackInterface tracks(*m_Project);
    const uint64_t before = m_StoryEntryCurrentTime;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < story->getNumEntries(); ++i) {
        DVDStoryEntry* entry = story->getEntry(i);
        const DVDOID id = entry ? entry->getID() : 0;
        if (!isValidOID(id))
            continue;
        const DVDMarker* marker = entry->getMarkerRef();
        const int32_t chapter = marker ? tracks.getTrackChapterIndex(track, marker->getID()) : -1;
        const uint64_t length = chapter >= 0 ? tracks.getTrackChapterLength(track, uint32_t(chapter)) : 0;
        m_StoryEntryCurrentTime = sum;
        sum += length;
        if (sum > time) {
            m_StoryEntrySwitchTime = sum;
            return id;
        }
    }
    m_StoryEntryCurrentTime = before;
    return 0;
}

void VEZISubtitleEditorCompositor::_updateStoryEntry()
{
    const DVDOID entryID = _getStoryEntryForTime(currentTime());
    if (!entryID)
        return;
    m_CurrentStoryEntryOID = entryID;
    auto* entry = dynamic_cast<DVDStoryEntry*>(m_Project->getObjectByID(entryID));
    const DVDMarker* marker = entry ? entry->getMarkerRef() : nullptr;
    m_ChapterPos = marker ? marker->getPos() : 0;
    _updateCurrentVideoClip();
    _updateSubtitleOverlay();
}

void VEZISubtitleEditorCompositor::setStackInfoVisibility(bool background, bool transition, bool streaming)
{
    if (mLayerSet.mBackgroundStackInfo)
        mLayerSet.mBackgroundStackInfo->setVisible(background);
    if (mLayerSet.mTransitionStackInfo)
        mLayerSet.mTransitionStackInfo->setVisible(transition);
    if (mBackgroundStreamingObjectStackInfo)
        mBackgroundStreamingObjectStackInfo->setVisible(streaming);
}

void VEZISubtitleEditorCompositor::_updateCurrentVideoClip()
{
    if (!m_Project)
        return;
    TSAssert(mLayerSet.mBackgroundStackInfo && mLayerSet.mOverlayStackInfo && mLayerSet.mTransitionStackInfo);
    const uint64_t s = streamTimeOf(currentTime());
    const DVDOID content = mContentState->getOID();

    if (m_CurrentClipIsRenderedTransition) {
        if (mLayerSet.mTransition)
            mLayerSet.mTransition->setOID(0, m_Project);
        m_CurrentClipIsRenderedTransition = false;
    }

    bool rendered = false;
    DVDOID candidate = 0;
    switch (mContentState->getContentType()) {
    case QAVContentStateImpl::kAsset:
        m_VideoStreamSwitchTime = DVDVisualContentInterface(*m_Project).getAssetDuration(content);
        candidate = content;
        break;
    case QAVContentStateImpl::kTransition: {
        auto* transition = dynamic_cast<DVDTransition*>(m_Project->getObjectByID(content));
        m_VideoStreamSwitchTime = DVDVisualContentInterface(*m_Project).getActualEffectiveTransitionDuration(content);
        if (transition && !transition->isActualMotion()) {
            if (mLayerSet.mTransition) {
                mLayerSet.mTransition->setOIDWithLanguage(content, m_Project, m_LanguageIndex);
                mLayerSet.mTransition->setStartOffsetTime(0);
            }
            rendered = true;
        } else if (transition) {
            const DVDAsset* motion = transition->getMotionAsset().asset;
            candidate = motion ? motion->getID() : 0;
        }
        break;
    }
    default: {
        auto* stream = dynamic_cast<DVDStream*>(m_Project->getObjectByID(mStreamInfo.m_VideoStreamID));
        DVDClip* clip = nullptr;
        if (stream) {
            const int32_t index = stream->getClipIndexAtTime(s, 2);
            clip = index >= 0 ? stream->getClip(uint32_t(index)) : nullptr;
        }
        if (!clip) {
            auto* track = dynamic_cast<DVDTrack*>(m_Project->getObjectByID(content));
            if (DVDStream* main = track ? track->getVideoStream(0) : nullptr)
                clip = main->getClipAtTime(s);
        }
        if (!clip)
            break;
        m_VideoStreamSwitchTime = clip->getEndTime();
        auto* slide = dynamic_cast<DVDTransition*>(clip->getSlideTransition());
        if (slide && slide->isActualActive()) {
            const uint64_t d = slide->getActualEffectiveDuration();
            const uint64_t transitionStart = clip->getEndTime() >= d ? clip->getEndTime() - d : 0;
            if (s >= transitionStart) {
                if (mLayerSet.mTransition) {
                    mLayerSet.mTransition->setOIDWithLanguage(slide->getID(), m_Project, m_LanguageIndex);
                    mLayerSet.mTransition->setStartOffsetTime(clip->getStartTime() + clip->getClipDuration() - d);
                }
                rendered = true;
            } else {
                m_VideoStreamSwitchTime = transitionStart;
            }
        }
        if (!rendered && clip->getAsset())
            candidate = clip->getAsset()->getID();
        break;
    }
    }

    if (rendered) {
        // A transition after a picture must not be taken for the picture.
        m_CurrentClipIsVimoreel = false;
        if (mLayerSet.mTransition)
            mLayerSet.mTransition->setCurrentTime(s);
        if (mLayerSet.mTransitionStackInfo)
            mLayerSet.mTransitionStackInfo->setDirty(true);
        m_CurrentClipIsRenderedTransition = true;
        setStackInfoVisibility(false, true, false);
        return;
    }
    if (candidate && DVDAssetInterface(*m_Project).getAssetType(candidate) == DVDAsset::eASSETTYPE_PICTURE) {
        m_CurrentClipIsVimoreel = true;
        setBackgroundAsset(candidate);
        setBackgroundAssetStartFrame(0);
        setStackInfoVisibility(true, false, false);
    } else {
        // A video clip is no picture, decoded or not.
        m_CurrentClipIsVimoreel = false;
        if (m_VirtualVideoAsset)
            setStackInfoVisibility(false, false, true);
    }
}

void VEZISubtitleEditorCompositor::_setupVirtualVideoAssetAndRestart(bool restart)
{
    int32_t stateBefore = MSDPipelineAdapter::kStateStopped;
    if (restart && m_MultiStreamDecoder) {
        stateBefore = m_MultiStreamDecoder->getState();
        if (stateBefore == MSDPipelineAdapter::kStateRunning)
            _stopPlayback();
        else if (stateBefore == MSDPipelineAdapter::kStatePaused)
            endScrubbing();
    }
    _releaseVirtualVideoAsset();
    if (!m_Project)
        return;

    bool useOriginal = false;
    std::shared_ptr<DVDVirtualVideoAsset> asset;
    const DVDOID content = mContentState->getOID();
    switch (mContentState->getContentType()) {
    case QAVContentStateImpl::kStory:
        // Movies not encoded yet play from their own files, as on the track.
        asset = DVDStoryInterface(*m_Project).createStoryVirtualVideoAsset(storyOID(), mStreamInfo.m_VideoStreamID,
                                                                           true, 0, 0, true);
        break;
    case QAVContentStateImpl::kTrackOrSlideshow:
        asset = DVDTrackInterface(*m_Project).createTrackVirtualVideoAsset(content, mStreamInfo.m_VideoStreamID, true,
                                                                          0, 0, true);
        break;
    case QAVContentStateImpl::kAsset:
        if (DVDAssetInterface(*m_Project).getAssetType(content) == DVDAsset::eASSETTYPE_VIDEO) {
            asset = DVDAssetInterface(*m_Project).createAssetVirtualVideoAsset(content, true);
            useOriginal = true;
        }
        break;
    case QAVContentStateImpl::kTransition:
        if (auto* transition = dynamic_cast<DVDTransition*>(m_Project->getObjectByID(content));
            transition && transition->isActualMotion()) {
            const DVDTransition::MotionStretch motion = transition->getMotionAsset();
            if (motion.asset)
                asset = DVDAssetInterface(*m_Project).createAssetVirtualVideoAsset(motion.asset->getID(),
                                                                                   motion.offset, motion.duration,
                                                                                   true);
        }
        break;
    default:
        break;
    }

    if (asset) {
        ++m_RedrawCounts.videoReloads;
        m_DecoderStreamID = 0;
        m_VirtualVideoAsset = asset;
        if (m_MultiStreamDecoder)
            m_MultiStreamDecoder->AttachVideoStreamWithAttributes(
                QAVPreviewVirtualAssets::asVideoAsset(asset), QSize(int(uint32_t(mEntityParams.mSize.width)), int(uint32_t(mEntityParams.mSize.height))),
                useOriginal, MSDPipelineAdapter::kPixelFormat2vuy, m_UseField ? 2 : 0, &m_DecoderStreamID);
    }
    if (restart) {
        if (stateBefore == MSDPipelineAdapter::kStateRunning)
            playFromSCR(currentTime(), endTime());
        else if (stateBefore == MSDPipelineAdapter::kStatePaused)
            beginScrubbing();
    }
}

void VEZISubtitleEditorCompositor::_releaseVirtualVideoAsset()
{
    if (!m_VirtualVideoAsset)
        return;
    // The streaming layer shows the stream's own frame buffer, which goes with the stream.
    _removeStreamingLayer();
    if (m_MultiStreamDecoder)
        m_MultiStreamDecoder->DetachVideoStream(m_DecoderStreamID);
    m_VirtualVideoAsset.reset();
}

void VEZISubtitleEditorCompositor::_setupVirtualAudioAsset()
{
    uint64_t end = endTime();
    if (m_VirtualAudioAsset) {
        if (m_MultiStreamDecoder)
            m_MultiStreamDecoder->DetachAudioStream();
        m_VirtualAudioAsset.reset();
    }
    if (!m_Project)
        return;
    std::shared_ptr<DVDVirtualAudioAsset> asset;
    const DVDOID content = mContentState->getOID();
    if (mStreamInfo.m_AudioStreamID) {
        auto* stream = dynamic_cast<DVDStream*>(m_Project->getObjectByID(mStreamInfo.m_AudioStreamID));
        if (const DVDOID story = storyOID()) {
            if (auto* s = dynamic_cast<DVDStory*>(m_Project->getObjectByID(story)); s && stream)
                asset = s->createVirtualAudioAssetWithStream(stream, 0, 0);
        } else {
            asset = DVDTrackInterface(*m_Project).createTrackVirtualAudioAsset(trackOfContent(),
                                                                              mStreamInfo.m_AudioStreamID, 0, 0);
        }
    } else {
        DVDOID audio = 0;
        if (mContentState->getContentType() == QAVContentStateImpl::kAsset &&
            DVDAssetInterface(*m_Project).getAssetType(content) == DVDAsset::eASSETTYPE_AUDIO) {
            audio = content;
        } else if (mContentState->getContentType() == QAVContentStateImpl::kTransition) {
            auto* transition = dynamic_cast<DVDTransition*>(m_Project->getObjectByID(content));
            const DVDAsset* a = transition ? transition->getActualAudioAsset() : nullptr;
            audio = a ? a->getID() : 0;
        }
        if (isValidOID(audio))
            asset = DVDAssetInterface(*m_Project).createAssetVirtualAudioAsset(audio);
        else
            asset = DVDVirtualAudioAsset::createDVDSilenceOnlyVirtualAudioAsset(m_Project, &end);
    }
    if (!asset)
        return;

    uint64_t audioEnd = asset->getDuration();
    if (const DVDOID track = trackOfContent(); track && DVDTrackInterface(*m_Project).isTrackSlideshow(track))
        audioEnd = std::min(DVDVisualContentInterface(*m_Project).getPrimaryStreamLength(track), audioEnd);
    setEndSCR(audioEnd);

    if (!asset->isReadyForUse())
        return;
    m_VirtualAudioAsset = asset;
    if (m_MultiStreamDecoder)
        m_MultiStreamDecoder->AttachAudioStream(asset);
}

// ---- Streams ----

int32_t VEZISubtitleEditorCompositor::setPreferredAngle(uint32_t stream)
{
    const DVDOID track = trackOfContent();
    if (!track || !m_Project)
        return 0;
    DVDTrackInterface tracks(*m_Project);
    DVDOID video = tracks.getTrackVideoStreamID(track, stream);
    if (!video)
        video = tracks.getTrackVideoStreamID(track, 0);
    setEndSCR(contentLength());
    if (video != mStreamInfo.m_VideoStreamID) {
        mStreamInfo.m_VideoStreamID = video;
        _setupVirtualVideoAssetAndRestart(isPlaying());
    }
    return 0;
}

int32_t VEZISubtitleEditorCompositor::setPreferredAudioStream(uint32_t stream)
{
    const DVDOID track = trackOfContent();
    if (!track || !m_Project)
        return 0;
    const DVDOID audio = DVDTrackInterface(*m_Project).getTrackAudioStreamID(track, stream);
    if (audio == mStreamInfo.m_AudioStreamID)
        return 0;
    mStreamInfo.m_AudioStreamID = audio;
    const bool wasPlaying = isPlaying();
    if (wasPlaying)
        _stopPlayback();
    _setupVirtualAudioAsset();
    if (wasPlaying)
        playFromSCR(currentTime(), endTime());
    return 0;
}

int32_t VEZISubtitleEditorCompositor::setPreferredSubPictureStream(uint32_t stream)
{
    const DVDOID track = trackOfContent();
    if (!track || !m_Project)
        return 0;
    const DVDOID subtitle = DVDTrackInterface(*m_Project).getTrackSubtitleStreamID(track, stream);
    if (subtitle == mStreamInfo.m_SubtitleStreamID)
        return 0;
    mStreamInfo.m_SubtitleStreamID = subtitle;
    const bool wasPlaying = isPlaying();
    if (wasPlaying)
        _stopPlayback();
    _updateSubtitleOverlay();
    if (wasPlaying)
        playFromSCR(currentTime(), endTime());
    return 0;
}

int32_t VEZISubtitleEditorCompositor::setPreferredAngle(uint32_t angle, uint32_t audioStream, uint32_t subPictureStream)
{
    if (!m_Project) {
        if (_hasValidContent())
            TSAssert(m_Project);
        return 0;
    }
    if (mContentState->getContentType() == QAVContentStateImpl::kAsset)
        return 0;
    const DVDOID track = trackOfContent();
    if (!track)
        return 0;
    DVDTrackInterface tracks(*m_Project);
    const bool wasPlaying = isPlaying();
    DVDOID video = tracks.getTrackVideoStreamID(track, angle);
    if (!video)
        video = tracks.getTrackVideoStreamID(track, 0);
    setEndSCR(contentLength());
    if (video != mStreamInfo.m_VideoStreamID) {
        if (isPlaying())
            _stopPlayback();
        mStreamInfo.m_VideoStreamID = video;
        _setupVirtualVideoAssetAndRestart(false);
    }
    if (const DVDOID audio = tracks.getTrackAudioStreamID(track, audioStream); audio != mStreamInfo.m_AudioStreamID) {
        if (isPlaying())
            _stopPlayback();
        mStreamInfo.m_AudioStreamID = audio;
        _setupVirtualAudioAsset();
    }
    if (const DVDOID subtitle = tracks.getTrackSubtitleStreamID(track, subPictureStream);
        subtitle != mStreamInfo.m_SubtitleStreamID) {
        if (isPlaying())
            _stopPlayback();
        mStreamInfo.m_SubtitleStreamID = subtitle;
        _updateSubtitleOverlay();
    }
    if (wasPlaying)
        playFromSCR(currentTime(), endTime());
    return 0;
}

bool VEZISubtitleEditorCompositor::streamChanged(DVDOID stream)
{
    stop();
    // A transition or an asset plays without a video stream of its own: its id is 0.
    if (_hasValidContent() && stream == mStreamInfo.m_VideoStreamID) {
        const uint64_t before = endTime();
        _setupVirtualVideoAssetAndRestart(false);
        uint64_t end = 0;
        if (m_Project) {
            DVDVisualContentInterface ui(*m_Project);
            switch (mContentState->getContentType()) {
            case QAVContentStateImpl::kStory:
                end = ui.getStoryLength(storyOID());
                break;
            case QAVContentStateImpl::kTransition:
                end = ui.getActualEffectiveTransitionDuration(mContentState->getOID());
                break;
            default:
                end = ui.getPrimaryStreamLength(trackOfContent());
                break;
            }
        }
        // Not through the controller's rule: a shorter stream must shorten the range.
        m_PlaybackStateController.setCurrentTime(std::min(currentTime(), end), end);
        if (end != before)
            _setupVirtualAudioAsset();
        return true;
    }
    if (stream && stream == mStreamInfo.m_AudioStreamID) {
        _setupVirtualAudioAsset();
        return true;
    }
    return stream && stream == mStreamInfo.m_SubtitleStreamID;
}

void VEZISubtitleEditorCompositor::setShowsSingleField(bool flag)
{
    m_UseField = flag;
    if (m_VirtualVideoAsset)
        _setupVirtualVideoAssetAndRestart(isPlaying());
    setBackgroundAssetStartFrame(mBackgroundAssetStartFrame);
    if (!isPlaying())
        render();
}

// ---- Subtitles ----

float VEZISubtitleEditorCompositor::computeFade(uint64_t s, const SEC_SubtitleParams& p)
{
    float f = 1000.0f;
    if (p.mCurrentSubtitleFadeInEndTime > p.mCurrentSubtitleFadeInStartTime && p.mCurrentSubtitleFadeInStartTime <= s &&
        s < p.mCurrentSubtitleFadeInEndTime)
        f = 1000.0f * float(s - p.mCurrentSubtitleFadeInStartTime) /
            float(p.mCurrentSubtitleFadeInEndTime - p.mCurrentSubtitleFadeInStartTime);
    if (p.mCurrentSubtitleFadeOutEndTime > p.mCurrentSubtitleFadeOutStartTime &&
        p.mCurrentSubtitleFadeOutStartTime <= s && s < p.mCurrentSubtitleFadeOutEndTime)
        f = 1000.0f - 1000.0f * float(s - p.mCurrentSubtitleFadeOutStartTime) /
                          float(p.mCurrentSubtitleFadeOutEndTime - p.mCurrentSubtitleFadeOutStartTime);
    // The fade moves in steps of 62 thousandths, as a player's contrast ramp does.
    if (f < 1000.0f)
        f -= float(int32_t(f) % 62);
    return f * 0.001f;
}

void VEZISubtitleEditorCompositor::_applySubtitleFadeAt(uint64_t streamTime)
{
    if (streamTime >= mSubtitleParams.mSubtitleStreamSwitchTime)
        _updateSubtitleOverlay();
    if (mLayerSet.mOverlayStackInfo)
        mLayerSet.mOverlayStackInfo->setFade(computeFade(streamTime, mSubtitleParams));
}

void VEZISubtitleEditorCompositor::hideSubtitleStream(bool hide)
{
    if (hide == m_HideSubtitles)
        return;
    m_HideSubtitles = hide;
    mSubtitleParams.mSubtitleProperty = 0;
    _updateSubtitleOverlay();
}

void VEZISubtitleEditorCompositor::_releaseButtonObjects()
{
    const bool suspended = m_SuspendRefresh;
    m_SuspendRefresh = true;
    mButtons.clear();
    m_SuspendRefresh = suspended;
    if (m_ViewRegions) {
        m_ViewRegions->removeAllToolTips();
        m_ViewRegions->discardCursorRects();
    }
}

void VEZISubtitleEditorCompositor::_makeButtonObjects(DVDOID marker)
{
    if (!marker || !m_Project)
        return;
    DVDMarkerInterface markers(*m_Project);
    const uint32_t count = markers.getNumMarkerButtons(marker);
    for (uint32_t i = 0; i < count; ++i) {
        auto button =
            std::make_unique<VEZISubtitleEditorSPButtonObject>(this, markers.getMarkerButtonID(marker, i), m_Project);
        button->forceOff();
        button->setOutlineVisible(m_IsButtonOutlinesVisible);
        if (m_AlignmentController)
            m_AlignmentController->alignedObjectCreated(button.get());
        mButtons.push_back(std::move(button));
    }
    resetCursorRects();
}

void VEZISubtitleEditorCompositor::_readSubtitleColors(DVDOID subtitle, DVDOID track, DVDOID marker)
{
    DVDSubtitlePropInterface subtitles(*m_Project);
    m_ColorPaletteOID = subtitles.getTrackColorPaletteID(track);
    DVDPalette palette {};
    if (m_ColorPaletteOID && DVDColorPaletteInterface(*m_Project).getPalette(m_ColorPaletteOID, &palette))
        std::copy(palette.begin(), palette.end(), m_ColorPalette.begin());
    m_ColorInfoOID = subtitles.getSubPropColorInfoID(subtitle);
    m_HighlightInfoOID = marker ? DVDMarkerInterface(*m_Project).getMarkerHighlightInfoID(marker) : 0;
}

void VEZISubtitleEditorCompositor::_drawSubtitleIntoOverlay(DVDOID subtitle, DVDOID track)
{
    if (!mOverlayManager || !m_Project)
        return;
    DVDSubtitlePropInterface subtitles(*m_Project);
    if (QImage* target = mOverlayManager->getUserImageCacheContext(); target && !target->isNull()) {
        QPainter painter(target);
        subtitles.renderSubPropImage(subtitle, &painter);
    }
    mOverlayManager->setColorMapping(subtitles.getTrackOverlayEncoding(track));
    mOverlayManager->convertSourceImage();
}

void VEZISubtitleEditorCompositor::_setSubtitleLayoutManagerColors()
{
    if (mOverlayManager && m_Project)
        mOverlayManager->setColorTables(m_Project, m_ColorPaletteOID, m_ColorInfoOID, m_HighlightInfoOID);
}

void VEZISubtitleEditorCompositor::_updateSubtitleOverlay()
{
    if (!m_Project)
        return;
    const uint64_t s = streamTimeOf(currentTime());
    const DVDOID stream = mStreamInfo.m_SubtitleStreamID;
    DVDStreamInterface streams(*m_Project);
    DVDClipInterface clips(*m_Project);
    const DVDOID previous = mSubtitleParams.mSubtitleProperty;

    const int32_t index = stream ? streams.getStreamClipIndexAtTime(stream, s, 2) : -1;
    const DVDOID clip = index >= 0 ? streams.getStreamClipID(stream, uint32_t(index)) : 0;
    const DVDOID subtitle = clip ? clips.getClipSubtitlePropID(clip) : 0;

    SEC_SubtitleParams& p = mSubtitleParams;
    if (clip) {
        p.mSubtitleClipProperty = clip;
        p.mSubtitleProperty = subtitle;
        p.mSubtitleStreamSwitchTime = clips.getClipEndTime(clip);
        const DVDOID track = MethodsFromInterfaceLayer(*m_Project).getParentIDOfType(clip, eDVDTrack_CLASSID);
        p.mSubtitleTrackProperty = track == kAllOnes ? 0 : track;
        p.mSubtitleMarkerProperty = clips.getClipParentMarker(clip);
        p.mMarkerButtonFolderID =
            p.mSubtitleMarkerProperty ? DVDMarkerInterface(*m_Project).getMarkerButtonFolderID(p.mSubtitleMarkerProperty)
                                      : 0;
    } else {
        p.mSubtitleClipProperty = 0;
        p.mSubtitleProperty = 0;
        const int32_t next = stream ? streams.getStreamClipIndexAtTime(stream, s, 1) : -1;
        const DVDOID nextClip =
            next >= 0 && uint32_t(next) < streams.getNumStreamClips(stream) ? streams.getStreamClipID(stream, uint32_t(next)) : 0;
        p.mSubtitleStreamSwitchTime = nextClip ? clips.getClipStartTime(nextClip) : kAllOnes;
    }

    if (subtitle != previous) {
        DrawingLock drawing(m_CompositeManager.get());
        DVDSubtitlePropInterface subtitles(*m_Project);
        const bool shown = subtitle && (!m_HideSubtitles || subtitles.getSubPropForcedDisplay(subtitle));
        // The key button survives the switch for the simulator's highlight.
        const DVDOID keyButton = m_KeyButtonOID;
        _releaseButtonObjects();
        m_KeyButtonOID = 0;
        if (shown) {
            _readSubtitleColors(subtitle, p.mSubtitleTrackProperty, p.mSubtitleMarkerProperty);
            if (p.mSubtitleMarkerProperty) {
                _makeButtonObjects(p.mSubtitleMarkerProperty);
                if (m_renderingState == kRenderingSimulation && keyButton)
                    setButtonSelect(keyButton);
            }
            _drawSubtitleIntoOverlay(subtitle, p.mSubtitleTrackProperty);
            _setSubtitleLayoutManagerColors();
            const uint64_t frame = mEntityParams.mFrameDuration;
            const uint64_t start = clips.getClipStartTime(clip);
            const uint64_t end = p.mSubtitleStreamSwitchTime;
            p.mCurrentSubtitleFadeInStartTime = start;
            p.mCurrentSubtitleFadeInEndTime = start + frame * subtitles.getSubPropFadeIn(subtitle);
            p.mCurrentSubtitleFadeOutStartTime = end - frame * subtitles.getSubPropFadeOut(subtitle);
            p.mCurrentSubtitleFadeOutEndTime = end;
        } else {
            if (mOverlayManager)
                mOverlayManager->setUserImage(QImage(), subtitles.getTrackOverlayEncoding(p.mSubtitleTrackProperty),
                                              false, false);
            p.mCurrentSubtitleFadeInStartTime = p.mCurrentSubtitleFadeInEndTime = 0;
            p.mCurrentSubtitleFadeOutStartTime = p.mCurrentSubtitleFadeOutEndTime = p.mSubtitleStreamSwitchTime;
        }
        tintOverlay();
        _removeSubtitleObservers(false);
        if (p.mSubtitleProperty)
            _addSubtitleObservers();
    }
    if (mLayerSet.mOverlayStackInfo)
        mLayerSet.mOverlayStackInfo->setVisible(p.mSubtitleProperty != 0);
}

void VEZISubtitleEditorCompositor::deselectAllButtons()
{
    m_KeyButtonOID = 0;
    const DVDOID marker = mSubtitleParams.mSubtitleMarkerProperty;
    if (!m_Project || !marker)
        return;
    DVDMarkerInterface markers(*m_Project);
    MethodsFromInterfaceLayer model(*m_Project);
    const uint32_t n = markers.getNumMarkerButtons(marker);
    for (uint32_t i = 0; i < n; ++i)
        if (const DVDOID button = markers.getMarkerButtonID(marker, i); model.isSelected(button))
            model.setSelected(button, false);
}

void VEZISubtitleEditorCompositor::drawButtonsIntoContext(QPainter* context, bool ignoreSelectSetting,
                                                          VEZISubpictureOverlayManager* overlayManager)
{
    (void)context;
    for (const auto& button : mButtons)
        button->renderIntoOverlayContext(ignoreSelectSetting, overlayManager);
}

void VEZISubtitleEditorCompositor::setSubtitleProperty(DVDOID oid)
{
    if (oid != mSubtitleParams.mSubtitleProperty) {
        // Another subtitle gets a text view of its own: the open one would keep the overlay's
        // picture of the subtitle before.
        endTextEditSession();
        _releaseButtonObjects();
        m_KeyButtonOID = 0;
    }
    const bool changed = oid != mSubtitleParams.mSubtitleProperty;
    mSubtitleParams.mSubtitleProperty = oid;
    if (oid && m_Project) {
        if (changed) {
            const bool suspended = m_SuspendRefresh;
            m_SuspendRefresh = true;
            MethodsFromInterfaceLayer model(*m_Project);
            SEC_SubtitleParams& p = mSubtitleParams;
            p.mSubtitleClipProperty = model.getParentID(oid);
            const DVDOID track = model.getParentIDOfType(p.mSubtitleClipProperty, eDVDTrack_CLASSID);
            if (!track || track == kAllOnes)
                TSAssert(!"the subtitle's track is missing");
            p.mSubtitleTrackProperty = track == kAllOnes ? 0 : track;
            p.mSubtitleMarkerProperty = DVDClipInterface(*m_Project).getClipParentMarker(p.mSubtitleClipProperty);
            p.mMarkerButtonFolderID = p.mSubtitleMarkerProperty
                                          ? DVDMarkerInterface(*m_Project).getMarkerButtonFolderID(p.mSubtitleMarkerProperty)
                                          : 0;
            if (p.mSubtitleTrackProperty) {
                mStreamInfo.m_VideoStreamID = DVDTrackInterface(*m_Project).getTrackVideoStreamID(p.mSubtitleTrackProperty, 0);
                // What is shown now is the subtitle over its track. The layers are the track's: they are
                // made again only when the track is another.
                const bool sameTrack = mContentState->getOID() == p.mSubtitleTrackProperty;
                mContentState = std::make_unique<QAVSubtitleContentState>(p.mSubtitleTrackProperty, m_Project);
                if (!sameTrack)
                    _buildLayerGraph(p.mSubtitleTrackProperty);
                // Chosen while the track plays: the new state runs for the play range, as a start gives it.
                if (isPlaying())
                    mContentState->startPlayback(m_PlaybackStateController);
            }
            setStackInfoVisibility(true, false, false);
            if (mLayerSet.mOverlayStackInfo) {
                mLayerSet.mOverlayStackInfo->setVisible(true);
                mLayerSet.mOverlayStackInfo->setFade(1.0f);
            }
            m_SuspendRefresh = suspended;
            _readSubtitlePropertiesFromDO();
            _removeSubtitleObservers(false);
            _addSubtitleObservers();
        }
        if (!mCurTextView)
            _setupSubtitleTextView();
        if (mCurTextView) {
            mCurTextView->setFocus();
            mCurTextView->moveCursor(QTextCursor::End);
            render();
            return;
        }
    }
    if (!oid || !m_OnScreenRenderingEnabled) {
        endTextEditSession();
        render();
    }
}

void VEZISubtitleEditorCompositor::_readSubtitlePropertiesFromDO()
{
    const DVDOID subtitle = mSubtitleParams.mSubtitleProperty;
    if (!subtitle || !m_Project)
        return;
    _readSubtitleColors(subtitle, mSubtitleParams.mSubtitleTrackProperty, mSubtitleParams.mSubtitleMarkerProperty);
    if (mSubtitleParams.mSubtitleMarkerProperty &&
        DVDMarkerInterface(*m_Project).isMarkerButtonHighlight(mSubtitleParams.mSubtitleMarkerProperty)) {
        _makeButtonObjects(mSubtitleParams.mSubtitleMarkerProperty);
    }
    setBackgroundAssetStartFrame(DVDClipInterface(*m_Project).getClipStartTime(mSubtitleParams.mSubtitleClipProperty));
    _refreshTextBoxAndContent();
    _setSubtitleLayoutManagerColors();
    compositeOverlay();
}

QRectF VEZISubtitleEditorCompositor::_getTextBoundsWithMinWidthIsEditing(bool editing) const
{
    if (!m_Project || !mSubtitleParams.mSubtitleProperty)
        return {};
    (void)editing; // the text is laid out as it is drawn, editing or not
    const QRect bounds = DVDSubtitlePropInterface(*m_Project).calcTextBounds(mSubtitleParams.mSubtitleProperty, true);
    QRectF r(bounds);
    // Bounds come with y from the bottom; the view's frame takes y from the top.
    r.moveTop(double(mEntityParams.mOverlaySize.height) - bounds.y() - bounds.height());
    r.setWidth(r.width() >= 2 ? r.width() + 5 : 15);
    return r;
}

namespace {
// The subtitle's text for editing: without background colours.
QString editingPlainText(const DVDStyledText& text)
{
    return text.string();
}
} // namespace

void VEZISubtitleEditorCompositor::_refreshTextBoxAndContent()
{
    const DVDOID subtitle = mSubtitleParams.mSubtitleProperty;
    if (!subtitle || !m_Project)
        return;
    DVDSubtitlePropInterface subtitles(*m_Project);
    if (!mCurTextView) {
        _drawSubtitleIntoOverlay(subtitle, mSubtitleParams.mSubtitleTrackProperty);
        return;
    }
    if (!m_InTextDidChangeNotification) {
        const DVDStyledText styled = subtitles.getSubPropAttribStringForRendering(subtitle);
        if (editingPlainText(styled) != mCurTextView->toPlainText()) {
            QTextCursor cursor = mCurTextView->textCursor();
            const int position = cursor.position();
            std::unique_ptr<QTextDocument> document = styled.toTextDocument();
            mCurTextView->setHtml(document ? document->toHtml() : QString());
            mCurTextView->normalizeColors();
            cursor = mCurTextView->textCursor();
            cursor.setPosition(std::min(position, mCurTextView->document()->characterCount() - 1));
            mCurTextView->setTextCursor(cursor);
        }
    }
    mCurTextView->setGeometry(_getTextBoundsWithMinWidthIsEditing(true).adjusted(-5, -5, 5, 5).toAlignedRect());
}

void VEZISubtitleEditorCompositor::_setupSubtitleTextView()
{
    const DVDOID subtitle = mSubtitleParams.mSubtitleProperty;
    if (!subtitle || !m_Project || !m_OnScreenRenderingEnabled || !m_canvas)
        return;
    if (mCurTextView) {
        _refreshTextBoxAndContent();
        return;
    }
    DVDSubtitlePropInterface subtitles(*m_Project);
    const QString bitmap = subtitles.getSubPropBitmapFileName(subtitle);
    if (mOverlayManager) {
        if (!bitmap.isEmpty()) {
            const QPointF offset = subtitles.getSubPropImageOffset(subtitle);
            mOverlayManager->setUserImage(QImage(bitmap), subtitles.getTrackOverlayEncoding(mSubtitleParams.mSubtitleTrackProperty),
                                          VEZIPoint {float(offset.x()), float(offset.y())});
        } else {
            mOverlayManager->setUserImage(QImage(), subtitles.getTrackOverlayEncoding(mSubtitleParams.mSubtitleTrackProperty),
                                          false, false);
        }
    }
    compositeOverlay();

    const DVDStyledText styled = subtitles.getSubPropAttribStringForRendering(subtitle);
    mCurTextStorage = styled.toTextDocument();
    if (!mCurTextStorage)
        mCurTextStorage = std::make_unique<QTextDocument>();
    m_SubtitleLayoutManager = std::make_unique<VEZISubtitleLayoutManager>();
    const QRect frame = _getTextBoundsWithMinWidthIsEditing(true).adjusted(-5, -5, 5, 5).toAlignedRect();
    auto* view = new VEZISubtitleTextView(frame, mCurTextStorage.get(), this);
    view->setDelegate(this);
    view->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 102);"));
    view->setContentsMargins(5, 5, 5, 5);
    view->setMaximumSize(int(mEntityParams.mOverlaySize.width), int(mEntityParams.mOverlaySize.height));
    view->setAlignment(Qt::Alignment(subtitles.getSubPropTextAlignment(subtitle) == 1   ? Qt::AlignRight
                                     : subtitles.getSubPropTextAlignment(subtitle) == 2 ? Qt::AlignHCenter
                                                                                       : Qt::AlignLeft));
    view->normalizeColors();
    if (!m_canvas->showSubviewInOverlayWindow(view)) {
        // A canvas without an overlay window cannot show the view.
        delete view;
        mCurTextStorage.reset();
        m_SubtitleLayoutManager.reset();
        return;
    }
    mCurTextView = view;
    // Typing reaches the subtitle as it happens (composed text comes through the view itself).
    QObject::connect(view, &QTextEdit::textChanged, view, [this, view] {
        if (view->delegate())
            controlTextDidChange(view);
    });
    mCurTextView->moveCursor(QTextCursor::End);
}

void VEZISubtitleEditorCompositor::controlTextDidChange(QObject* notification)
{
    (void)notification;
    const DVDOID subtitle = mSubtitleParams.mSubtitleProperty;
    if (!subtitle || !m_Project || !mCurTextView)
        return;
    DVDSubtitlePropInterface subtitles(*m_Project);
    const DVDStyledText text = DVDStyledText::fromTextDocument(*mCurTextView->document());
    m_InTextDidChangeNotification = true;
    subtitles.setSubPropAttribString(subtitle, text);
    m_InTextDidChangeNotification = false;
}

bool VEZISubtitleEditorCompositor::endTextEditSession()
{
    if (mCurTextView) {
        VEZISubtitleTextView* view = mCurTextView;
        mCurTextView = nullptr;
        view->setDelegate(nullptr);
        view->hide();
        // The view may be in its own key handler (Enter): it goes later, with a document of its own,
        // so that the subtitle's text storage can be replaced before it is gone.
        view->setDocument(new QTextDocument(view));
        view->deleteLater();
        if (m_canvas)
            m_canvas->removeOverlayWindow();
        _refreshTextBoxAndContent();
        compositeOverlay();
    }
    return true;
}

void VEZISubtitleEditorCompositor::setFont(const QFont& font)
{
    if (!mCurTextView || !m_Project || !mSubtitleParams.mSubtitleProperty)
        return;
    QTextCursor all(mCurTextView->document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFont(font);
    all.mergeCharFormat(format);
    DVDSubtitlePropInterface(*m_Project)
        .setSubPropAttribString(mSubtitleParams.mSubtitleProperty,
                                DVDStyledText::fromTextDocument(*mCurTextView->document()));
}

namespace {
QPoint truncatedTo16Bits(QPointF p)
{
    return {int(int16_t(int(p.x()))), int(int16_t(int(p.y())))};
}
} // namespace

void VEZISubtitleEditorCompositor::_moveSubtitleTextWithEvent(QPointF start)
{
    if (!m_canvas || !mSubtitleParams.mSubtitleProperty)
        return;
    m_MovingText = true;
    m_TextMoveStarted = false;
    m_TextMoveStart = m_TextMoveLast = truncatedTo16Bits(start);
}

void VEZISubtitleEditorCompositor::_moveSubtitleTextDragged(QPointF point)
{
    if (!m_MovingText || !m_Project || !mSubtitleParams.mSubtitleProperty)
        return;
    if (!m_TextMoveStarted) {
        if (std::abs(point.x() - m_TextMoveStart.x()) < 2 && std::abs(point.y() - m_TextMoveStart.y()) < 2)
            return;
        m_TextMoveStarted = true;
    }
    const QPoint q = truncatedTo16Bits(point);
    if (q == m_TextMoveLast)
        return;
    DVDSubtitlePropInterface subtitles(*m_Project);
    const bool suspended = m_SuspendRefresh;
    m_SuspendRefresh = true;
    // Text offsets keep y growing upwards.
    const QPointF offset = subtitles.getSubPropTextOffset(mSubtitleParams.mSubtitleProperty) +
                           QPointF(q.x() - m_TextMoveLast.x(), m_TextMoveLast.y() - q.y());
    subtitles.setSubPropTextOffset(mSubtitleParams.mSubtitleProperty, offset);
    m_SuspendRefresh = suspended;
    compositeOverlay();
    m_TextMoveLast = q;
}

void VEZISubtitleEditorCompositor::selectAdjacentSubtitleClip(bool next)
{
    if (m_canvas)
        m_canvas->selectAdjacentSubtitleClip(next);
}

// ---- Still frames ----

int32_t VEZISubtitleEditorCompositor::_thumbnailAtSCR(uint64_t time)
{
    ++m_RedrawCounts.stills;
    QElapsedTimer timer;
    timer.start();
    if (mInScrubbingSession)
        _thumbnailWhenScrubbingAt(time == kAllOnes ? currentTime() : time);
    else
        _thumbnailWhenNotScrubbingAt(time);
    monitor()->recordBackgroundThumbnailTime(secondsSince(timer));
    return 0;
}

void VEZISubtitleEditorCompositor::_thumbnailWhenScrubbingAt(uint64_t time)
{
    m_PlaybackStateController.setCurrentTime(time);
    _updateCurrentVideoClip();
    _updateSubtitleOverlay();
    _applySubtitleFadeAt(streamTimeOf(currentTime()));
    _renderRenderedTransitionAndPictureContentAt(streamTimeOf(currentTime()));
    if (!_containsRenderedTransitionOrPictureContent()) {
        if (m_MultiStreamDecoder)
            m_MultiStreamDecoder->setCurrentPosition(time);
        if (mBackgroundStreamingObjectStackInfo)
            mBackgroundStreamingObjectStackInfo->setDirty(true);
        render();
    }
}

bool VEZISubtitleEditorCompositor::_slideTransitionIsRenderedAt(uint64_t streamTime) const
{
    const int32_t type = mContentState->getContentType();
    if (!m_Project || type == QAVContentStateImpl::kAsset || type == QAVContentStateImpl::kTransition ||
        type == QAVContentStateImpl::kEmpty || !mLayerSet.mTransition)
        return false;
    auto* stream = dynamic_cast<DVDStream*>(m_Project->getObjectByID(mStreamInfo.m_VideoStreamID));
    const int32_t index = stream ? stream->getClipIndexAtTime(streamTime, 2) : -1;
    const DVDClip* clip = index >= 0 ? stream->getClip(uint32_t(index)) : nullptr;
    auto* slide = clip ? dynamic_cast<DVDTransition*>(clip->getSlideTransition()) : nullptr;
    if (!slide || !slide->isActualActive())
        return false;
    const uint64_t d = slide->getActualEffectiveDuration();
    return streamTime >= (clip->getEndTime() >= d ? clip->getEndTime() - d : 0);
}

void VEZISubtitleEditorCompositor::_thumbnailWhenNotScrubbingAt(uint64_t time)
{
    _stopPlayback();
    if (time != kAllOnes)
        m_PlaybackStateController.setCurrentTime(time);
    // Paused or stopped inside a slide's transition, the picture is the transition's at that time, as
    // playback showed it there (and as the disc does).
    if (m_OnScreenRenderingEnabled && _slideTransitionIsRenderedAt(streamTimeOf(currentTime()))) {
        _updateCurrentVideoClip();
        _updateSubtitleOverlay();
        _applySubtitleFadeAt(streamTimeOf(currentTime()));
        _renderRenderedTransitionAndPictureContentAt(streamTimeOf(currentTime()));
        return;
    }
    lock();
    setBackgroundAsset(0);
    setBackgroundAssetStartFrame(currentTime());
    setStackInfoVisibility(true, false, false);
    unlock();
    _updateSubtitleOverlay();
    _applySubtitleFadeAt(streamTimeOf(currentTime()));
    render();
}

uint64_t VEZISubtitleEditorCompositor::clampedThumbnailTime(uint64_t time) const
{
    switch (mContentState->getContentType()) {
    case QAVContentStateImpl::kStory: {
        DVDVisualContentInterface ui(*m_Project);
        const uint64_t length = ui.getPrimaryStreamLength(DVDTrackInterface(*m_Project).getParentTrackID(storyOID()));
        return length ? std::min(time, length - 1) : time;
    }
    case QAVContentStateImpl::kAsset:
        return endTime() ? std::min(time, endTime() - 1) : time;
    case QAVContentStateImpl::kEmpty:
        return 0;
    default:
        return time;
    }
}

void VEZISubtitleEditorCompositor::eraseBackground()
{
    if (mLayerSet.mBackground)
        mLayerSet.mBackground->eraseWithBlack();
}

void VEZISubtitleEditorCompositor::_drawAudioPlayingImage()
{
    VEZICompositeLayerBase* background = mLayerSet.mBackground.get();
    if (!background)
        return;
    const QImage image(Platform::Bundle::named(QStringLiteral("Tarnel")).pathForResource(QStringLiteral("audio_playing"), QStringLiteral("tiff")));
    {
        LayerPainter painter(background);
        if (painter) {
            painter->fillRect(QRectF(0, 0, mEntityParams.mSize.width, mEntityParams.mSize.height), Qt::black);
            if (!image.isNull())
                painter->drawImage(QPointF((mEntityParams.mSize.width - image.width()) / 2.0,
                                           (mEntityParams.mSize.height - image.height()) / 2.0),
                                   image);
        }
    }
    if (mLayerSet.mBackgroundStackInfo)
        mLayerSet.mBackgroundStackInfo->setDirty(true);
}

void VEZISubtitleEditorCompositor::setBackgroundAssetStartFrame(uint64_t time)
{
    if (!m_OnScreenRenderingEnabled) {
        m_BackgroundNeedsRedraw = true;
        return;
    }
    VEZICompositeLayerBase* background = mLayerSet.mBackground.get();
    if (!background || !m_Project)
        return;
    if (mLayerSet.mBackgroundStackInfo)
        mLayerSet.mBackgroundStackInfo->setDirty(true);
    const QSizeF size(mEntityParams.mSize.width, mEntityParams.mSize.height);
    const QRectF whole(QPointF(0, 0), size);
    const int32_t type = mContentState->getContentType();
    DVDAssetInterface assets(*m_Project);

    QImage image;
    bool erase = false;
    if (mBackgroundAssetOID) {
        TSAssert(assets.getAssetType(mBackgroundAssetOID) == DVDAsset::eASSETTYPE_PICTURE);
        mBackgroundAssetStartFrame = time;
        // A slide: the picture at its shape in the frame, as the disc's still holds it.
        // Drawn at once: the frame shows the picture, never a gap while a thumbnail is made.
        if (auto picture = DVDClipInterface(*m_Project).getSlidePicture(mContentState->getOID(), mBackgroundAssetOID,
                                                                         size, false))
            image = DVDThumbnailImages::toQImage(*picture);
        erase = image.isNull();
    } else if (type != QAVContentStateImpl::kTransition) {
        if (mStreamInfo.m_VideoStreamID) {
            bool emptyStory = false;
            if (type == QAVContentStateImpl::kStory) {
                m_PlaybackStateController.setCurrentTime(time);
                _updateStoryEntry();
                time = streamTimeOf(time);
                emptyStory = DVDVisualContentInterface(*m_Project).getStoryLength(storyOID()) == 0;
            }
            time = clampedThumbnailTime(time);
            mBackgroundAssetStartFrame = time;
            if (!emptyStory) {
                // The stream's picture: the frame of its clip that covers the time.
                auto* stream = dynamic_cast<DVDStream*>(m_Project->getObjectByID(mStreamInfo.m_VideoStreamID));
                const DVDClip* clip = stream ? stream->getClipAtTime(time) : nullptr;
                if (clip && clip->getAsset() && time >= clip->getStartTime()) {
                    const uint64_t assetTime = time - clip->getStartTime() + clip->getAssetOffset();
                    const DVDOID asset = clip->getAsset()->getID();
                    const auto picture =
                        assets.getAssetType(asset) == DVDAsset::eASSETTYPE_PICTURE
                            ? DVDClipInterface(*m_Project).getSlidePicture(clip->getID(), asset, size, false)
                            : assets.getAssetThumbnail(asset, assetTime, m_UseField, size, true);
                    if (picture)
                        image = DVDThumbnailImages::toQImage(*picture);
                }
            }
            erase = image.isNull();
        } else if (type == QAVContentStateImpl::kAsset) {
            if (assets.getAssetType(mContentState->getOID()) == DVDAsset::eASSETTYPE_AUDIO) {
                _drawAudioPlayingImage();
                m_BackgroundNeedsRedraw = false;
                return;
            }
            time = clampedThumbnailTime(time);
            mBackgroundAssetStartFrame = time;
            erase = true;
            if (auto picture = assets.getAssetThumbnail(mContentState->getOID(), time, m_UseField, size, false))
                image = DVDThumbnailImages::toQImage(*picture);
        }
    } else {
        mBackgroundAssetStartFrame = time;
        VEZICompositeLayerTransition still(mContentState->getOID(), m_Project);
        still.setOIDWithLanguage(mContentState->getOID(), m_Project, m_LanguageIndex);
        still.setCurrentTime(time);
        image = still.getTargetComposedImage().copy();
        if (time == 0 || still.getTransitionAdvance() < 0.5f)
            image = still.getSourceComposedImage().copy();
        erase = image.isNull();
    }
    {
        LayerPainter painter(background);
        if (painter) {
            if (erase)
                painter->fillRect(whole, Qt::black);
            if (!image.isNull())
                painter->drawImage(whole, image);
        }
    }
    m_BackgroundNeedsRedraw = false;
}

// ---- Drawing ----

void VEZISubtitleEditorCompositor::render()
{
    ++m_RedrawCounts.render;
    QElapsedTimer timer;
    timer.start();
    flushOverlay();
    monitor()->frameRendered(currentTime());
    monitor()->recordRenderTime(secondsSince(timer));
}

void VEZISubtitleEditorCompositor::redraw()
{
    if (!_hasValidContent()) {
        const QColor dark = Glaze::darkWindowBackgroundColor();
        glClearColor(float(dark.redF()), float(dark.greenF()), float(dark.blueF()), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    if (!m_OnScreenRenderingEnabled || !m_canvas)
        return;
    if (m_DisplayState == kDisplayOverlayOnly) {
        glClearColor(1, 1, 1, 1);
    } else {
        const QColor colour = m_canvas->videoBackgroundColor();
        if (colour.isValid())
            glClearColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), 1.0f);
        else
            glClearColor(0, 0, 0, 0);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    if (!QAVPreviewLayerGraph::texturesAreValid(mLayerSet))
        _buildLayerTextures();
    if (m_BackgroundNeedsRedraw) {
        // Without subtitles the start of the current subtitle clip is always 0.
        setBackgroundAssetStartFrame(0);
        m_canvas->makeCurrent();
    }

    QAVViewingTransform* transform = m_canvas->viewingTransform();
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (transform && transform->projection()) {
        const QAVProjectionSpec& p = *transform->projection();
        double bottom = p.bottom();
        double top = p.top();
        if (m_canvas->orientation() == QAVRenderCanvas::kOrientationOnScreen)
            std::swap(bottom, top);
        glOrtho(p.left(), p.right(), bottom, top, -1, 1);
    }
    const float w = mEntityParams.mOverlaySize.width;
    const float h = mEntityParams.mOverlaySize.height;
    glColor4f(0, 0, 0, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_QUADS);
    glVertex2f(w, 0);
    glVertex2f(0, 0);
    glVertex2f(0, h);
    glVertex2f(w, h);
    glEnd();

    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    GLint saved[4];
    glGetIntegerv(GL_VIEWPORT, saved);
    if (transform) {
        const QAVRect v = transform->viewport();
        glViewport(GLint(v.origin.x), GLint(v.origin.y), GLsizei(v.size.width), GLsizei(v.size.height));
        glScissor(GLint(v.origin.x), GLint(v.origin.y), GLsizei(v.size.width), GLsizei(v.size.height));
    }
    glEnable(GL_SCISSOR_TEST);
    // A copy: the decoder's thread may not change the list, but drawing must not see it change.
    const QAVLayerElementArray elements = mLayerElements;
    for (const auto& element : elements)
        element->redrawOnCanvas(m_canvas.get());
    glDisable(GL_SCISSOR_TEST);
    glViewport(saved[0], saved[1], saved[2], saved[3]);
    if (glGetError() != GL_NO_ERROR)
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "glGetError () == GL_NO_ERROR");
}

void VEZISubtitleEditorCompositor::reshape()
{
    if (m_OnScreenRenderingEnabled && m_CompositeManager)
        m_CompositeManager->reshape();
}

int32_t VEZISubtitleEditorCompositor::updateVideoBounds()
{
    reshape();
    render();
    return 0;
}

void VEZISubtitleEditorCompositor::enableOnScreenRendering(bool enable)
{
    if (enable == m_OnScreenRenderingEnabled)
        return;
    m_OnScreenRenderingEnabled = enable;
    if (!enable)
        endTextEditSession(); // no text view while off screen
    if (enable) {
        DrawingLock drawing(m_CompositeManager.get());
        QAVPreviewLayerGraph::invalidateTextures(mLayerSet, m_canvas.get());
        if (m_CompositeManager)
            m_CompositeManager->movedToWindow();
    }
}

void VEZISubtitleEditorCompositor::setDisplayState(int32_t state)
{
    if (state != m_DisplayState) {
        m_DisplayState = state;
        if (mLayerSet.mOverlayStackInfo)
            mLayerSet.mOverlayStackInfo->setVisible(state != kDisplayBackgroundOnly);
        if (mLayerSet.mBackgroundStackInfo)
            mLayerSet.mBackgroundStackInfo->setVisible(state != kDisplayOverlayOnly);
    }
    render();
}

void VEZISubtitleEditorCompositor::setRenderingState(int32_t state)
{
    m_renderingState = state;
    compositeOverlay();
}

void VEZISubtitleEditorCompositor::setSimulationDisplayMode(int32_t mode)
{
    m_SimulationDisplayMode = mode;
    _setDisplayGeometry();
    render();
}

void VEZISubtitleEditorCompositor::setSquarePixel(bool square)
{
    if (!m_canvas)
        return;
    m_canvas->setSquarePixelDisplay(square);
    m_canvas->resizeViewToSettings();
}

void VEZISubtitleEditorCompositor::tintOverlay()
{
    if (m_SuspendRefresh || !mOverlayManager)
        return;
    QElapsedTimer timer;
    timer.start();
    mOverlayManager->renderOverlay();
    if (mLayerSet.mOverlayStackInfo)
        mLayerSet.mOverlayStackInfo->setDirty(true);
    monitor()->recordOverlayTime(secondsSince(timer));
}

void VEZISubtitleEditorCompositor::compositeOverlay()
{
    if (m_SuspendRefresh)
        return;
    ++m_RedrawCounts.compositeOverlay;
    tintOverlay();
    if (!isPlaying())
        render();
}

void VEZISubtitleEditorCompositor::flushOverlay()
{
    if (!m_SuspendRefresh && m_OnScreenRenderingEnabled && m_CompositeManager)
        m_CompositeManager->flushOverlay();
}

void VEZISubtitleEditorCompositor::_playOptimizedOverlayTinting()
{
    if (!isPlaying()) {
        compositeOverlay();
        return;
    }
    lock();
    tintOverlay();
    unlock();
}

VEZICompositorStackInfo* VEZISubtitleEditorCompositor::insertOverlayLayer(VEZICompositeLayerBase* layer,
                                                                          VEZICompositeLayerBase* behind)
{
    if (!m_CompositeManager || !layer)
        return nullptr;
    // The caller keeps the layer (the editor's knobs and labels) until it removes it again through
    // the stack info.
    return m_CompositeManager->insertOverlayLayer(std::shared_ptr<VEZICompositeLayerBase>(std::shared_ptr<void>(), layer),
                                                  behind);
}

void VEZISubtitleEditorCompositor::removeOverlayLayerByHandler(VEZICompositorStackInfo* handler)
{
    if (m_CompositeManager)
        m_CompositeManager->removeOverlayLayerByStackInfo(handler);
}

void VEZISubtitleEditorCompositor::insertOverlayDrawing(VEZICompositeDrawing* drawing, VEZICompositeDrawing* behind)
{
    if (!m_CompositeManager || !drawing)
        return;
    m_CompositeManager->insertOverlayDrawing(std::shared_ptr<VEZICompositeDrawing>(std::shared_ptr<void>(), drawing),
                                             behind);
}

void VEZISubtitleEditorCompositor::removeOverlayDrawing(VEZICompositeDrawing* drawing)
{
    if (m_CompositeManager && drawing)
        m_CompositeManager->removeOverlayDrawing(drawing);
}

void VEZISubtitleEditorCompositor::refreshDrawing()
{
    if (m_CompositeManager)
        m_CompositeManager->refreshDrawing();
}

void VEZISubtitleEditorCompositor::lock()
{
    if (m_CompositeManager)
        m_CompositeManager->lock();
}

void VEZISubtitleEditorCompositor::unlock()
{
    if (m_CompositeManager)
        m_CompositeManager->unlock();
}

QImage VEZISubtitleEditorCompositor::readFrameBuffer()
{
    TSAssert(m_CompositeManager);
    return m_CompositeManager ? m_CompositeManager->readFrameBuffer() : QImage();
}

void VEZISubtitleEditorCompositor::_buildLayerTextures()
{
    TSAssert(mLayerSet.mBackground && mLayerSet.mOverlay && mLayerSet.mTransition);
    TSAssert(mLayerElements.size() == 3 || mLayerElements.size() == 4);
    // Textures need the canvas's context: without a canvas there is nothing to make them in.
    if (!m_OnScreenRenderingEnabled || !m_canvas) {
        QAVPreviewLayerGraph::invalidateTextures(mLayerSet, m_canvas.get());
        return;
    }
    QAVPreviewLayerGraph::buildTextures(mLayerSet, mEntityParams, m_canvas.get(), m_IsLinearPlayback);
    _setDisplayGeometry();
}

void VEZISubtitleEditorCompositor::_setDisplayGeometry()
{
    ++m_RedrawCounts.displayGeometry;
    const QAVRect rect = rectOfSize(mEntityParams.mOverlaySize);
    for (const auto& info : {std::static_pointer_cast<VEZICompositorStackInfo>(mLayerSet.mBackgroundStackInfo),
                             std::static_pointer_cast<VEZICompositorStackInfo>(mLayerSet.mTransitionStackInfo),
                             std::static_pointer_cast<VEZICompositorStackInfo>(mLayerSet.mOverlayStackInfo),
                             std::static_pointer_cast<VEZICompositorStackInfo>(mBackgroundStreamingObjectStackInfo)})
        if (info)
            info->setOutputRect(rect);
}

// ---- Button highlights, duplication, dragging and view areas ----

void VEZISubtitleEditorCompositor::_deactivateAllButtons()
{
    for (const auto& button : mButtons)
        button->forceOff();
    m_KeyButtonOID = 0;
}

void VEZISubtitleEditorCompositor::setButtonActive(uint64_t buttonOID)
{
    _deactivateAllButtons();
    for (auto it = mButtons.rbegin(); it != mButtons.rend(); ++it)
        if ((*it)->getOID() == buttonOID) {
            (*it)->forceActivated();
            break;
        }
    m_KeyButtonOID = buttonOID;
    _playOptimizedOverlayTinting();
}

void VEZISubtitleEditorCompositor::setButtonSelect(uint64_t buttonOID)
{
    auto it = std::find_if(mButtons.rbegin(), mButtons.rend(),
                           [buttonOID](const auto& button) { return button->getOID() == buttonOID; });
    if (it == mButtons.rend()) {
        m_KeyButtonOID = buttonOID;
        return;
    }
    _deactivateAllButtons();
    (*it)->forceSelected();
    m_KeyButtonOID = buttonOID;
    _playOptimizedOverlayTinting();
}

QWidget* VEZISubtitleEditorCompositor::canvasView() const
{
    return m_canvas ? dynamic_cast<QWidget*>(m_canvas->view()) : nullptr;
}

bool VEZISubtitleEditorCompositor::duplicateSelectionWithOffset(QPointF offset)
{
    const DVDOID marker = mSubtitleParams.mSubtitleMarkerProperty;
    if (!m_Project || !marker)
        return false;
    DVDMarkerInterface markers(*m_Project);
    MethodsFromInterfaceLayer model(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    const uint32_t n = markers.getNumMarkerButtons(marker);
    std::vector<DVDOID> selected;
    for (uint32_t i = 0; i < n; ++i)
        if (const DVDOID b = markers.getMarkerButtonID(marker, i); model.isSelected(b))
            selected.push_back(b);
    if (selected.empty())
        return false;

    const DVDTrackSpecPtr spec = mSubtitleParams.mSubtitleTrackProperty
                                     ? DVDTrackInterface(*m_Project).getTrackSpec(mSubtitleParams.mSubtitleTrackProperty)
                                     : nullptr;
    if (!spec)
        TSAssert(!"the subtitle track has no spec");
    const uint32_t maxButtons = spec ? spec->maxButtonCount() : 0;
    if (maxButtons < n + selected.size()) {
        static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
        const QString table = QStringLiteral("ErrorMessages");
        static const char* const aspects[] = {"4:3", "16:9Letterbox", "16:9PanScan", "16:9PanScanLetterbox"};
        const int32_t aspect = spec ? spec->displayAspectRatio() : -1;
        const QString aspectName = aspect >= 0 && aspect < 4
                                       ? bundle.localizedString(QString::fromLatin1(aspects[aspect]), QString(), table)
                                       : QString();
        DVDDialogManagerInterface::sendShowErrorDialog(
            Platform::formatString(bundle.localizedString(QStringLiteral("TooManyTrackButtons"), QString(), table),
                                   {Platform::FormatArg(aspectName), Platform::FormatArg(qulonglong(maxButtons))}),
            bundle.localizedString(QStringLiteral("Cannot Duplicate ButtonKey"), QString(), table));
        return false;
    }

    const bool suspended = m_SuspendRefresh;
    m_SuspendRefresh = true;
    DVDOID lastCopy = 0;
    for (const DVDOID original : selected) {
        const DVDOID copy = model.duplicateObject(original);
        model.setSelected(original, false);
        if (!copy || copy == kAllOnes)
            continue;
        buttons.setButtonRect(copy, buttons.getButtonRect(copy).translated(offset));
        model.setSelected(copy, true);
        // The copy has its object by now (the marker's button-added message) or gets it here, so
        // that the drag that follows moves it.
        if (!_getButtonByOID(copy)) {
            auto object = std::make_unique<VEZISubtitleEditorSPButtonObject>(this, copy, m_Project);
            object->setOutlineVisible(m_IsButtonOutlinesVisible);
            mButtons.push_back(std::move(object));
        }
        lastCopy = copy;
    }
    if (lastCopy)
        m_KeyButtonOID = lastCopy;
    m_SuspendRefresh = suspended;
    compositeOverlay();
    render();
    resetCursorRects();
    return true;
}

void VEZISubtitleEditorCompositor::moveSelectionBy(double dx, double dy)
{
    const bool suspended = m_SuspendRefresh;
    m_SuspendRefresh = true;
    // Topmost first.
    for (auto it = mButtons.rbegin(); it != mButtons.rend(); ++it)
        if ((*it)->isSelected())
            (*it)->moveBy(dx, dy);
    m_SuspendRefresh = suspended;
    compositeOverlay();
}

void VEZISubtitleEditorCompositor::resetCursorRects()
{
    if (m_SuspendRefresh)
        return;
    if (!m_ViewRegions || m_ViewRegions->view() != canvasView())
        m_ViewRegions = std::make_unique<VEZISubtitleViewRegions>(canvasView(), hostOverlaySize());
    m_ViewRegions->setPictureSize(hostOverlaySize());
    m_ViewRegions->removeAllToolTips();
    m_ViewRegions->discardCursorRects();
    if (m_renderingState > 2)
        return;
    for (const auto& button : mButtons) {
        const VEZISubtitleEditorSPButtonObject* object = button.get();
        m_ViewRegions->addToolTipRect(object, object->tooltipRect(), [object] { return object->stringForToolTip(); });
        for (const auto& socket : object->navigationSockets())
            m_ViewRegions->addCursorRect(socket.second, Qt::ArrowCursor);
    }
}
