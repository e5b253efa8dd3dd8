// Motion playback and background media of the menu renderer: the background still at the loop point,
// the motion background decoded into a streaming layer, the decoder's streams and their clients, the
// frame loop (on the decoder's thread while streams play, else single-shot timers on the main thread),
// showing single frames, scrubbing and the loop timing.
#include "VEZIMenuRenderer.h"
#include "VEZIMenuRendererAssert.h"
#include "VEZIMenuRefreshSuspension.h"

#include "QAVMenuExportMonitor.h"
#include "QAVMenuExportState.h"
#include "QAVMenuPixelFormat.h"
#include "QAVMenuRendererPerformanceMonitor.h"
#include "QAVMenuStreamingLayers.h"
#include "QAVMenuTextureFilteringStrategy.h"
#include "QAVVirtualVideoAssetHelper.h"
#include "SXStackHandleClass.h"
#include "VEZIMenuRendererButton.h"
#include "VEZIMenuRendererLayer.h"
#include "VEZIMenuRendererMotionSegments.h"
#include "VEZIMenuRendererMotionTarget.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Compositing/VEZICompositeManager.h"
#include "DVDUtils/Rendering/QAVPlaybackStateController.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Log.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

const char* const kSourceFile = "Tarnel/DVDUtils/MenuRenderer/VEZIMenuRendererMotion";
const QString kLogAspect = QStringLiteral("VEZI_MenuRenderer");


constexpr double kSecondsPerCount = 3.7037037037037036e-8;

// Motion formats and whether the decoder reads the movie file itself for them.
std::optional<bool> useOriginalForFormat(int32_t format)
{
    switch (format) {
    case DVDAsset::eASSETFORMAT_VIDEO_MPEG1:
    case DVDAsset::eASSETFORMAT_VIDEO_MPEG2:
        return false;
    case DVDAsset::eASSETFORMAT_VIDEO_VIMO:
    case DVDAsset::eASSETFORMAT_VIDEO_VIMO_HDV:
    case DVDAsset::eASSETFORMAT_VIDEO_VIMO_H264:
    case DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO:
        return true;
    default:
        return std::nullopt;
    }
}

} // namespace

void VEZIMenuRenderer::MotionTarget::refresh()
{
    if (m_renderer->m_BackgroundStreamingLayer)
        m_renderer->m_BackgroundStreamingLayer->refresh();
}

// ---- The decoder ----------------------------------------------------------------------------------------

void VEZIMenuRenderer::setDecoder(std::shared_ptr<MSDPipelineAdapter> decoder)
{
    if (decoder == m_MultiStreamDecoder)
        return;
    if (m_MultiStreamDecoder)
        m_MultiStreamDecoder->setCallbackTarget(nullptr);
    m_MultiStreamDecoder = std::move(decoder);
    if (!m_MultiStreamDecoder)
        return;
    if (!m_MotionTarget)
        m_MotionTarget = std::make_unique<MotionTarget>(this);
    m_MultiStreamDecoder->setCallbackTarget(m_MotionTarget.get());
}

void VEZIMenuRenderer::setDecoder(MSDPipelineAdapter* decoder)
{
    // Only the decoder the renderer already keeps can be handed over by address.
    MRAssert(!decoder || decoder == m_MultiStreamDecoder.get());
    if (!decoder)
        setDecoder(std::shared_ptr<MSDPipelineAdapter>());
}

MSDPipelineAdapter* VEZIMenuRenderer::_internalDecoderCreate()
{
    if (!m_MultiStreamDecoder) {
        const int32_t mode =
            m_renderingState == kRenderingExport ? MSDPipelineAdapter::kModeFrameStepping : MSDPipelineAdapter::kModeRealTime;
        setDecoder(MSDPipelineAdapter::createMultiStreamDecoder(37, nullptr, mode, 0));
    }
    return m_MultiStreamDecoder.get();
}

void VEZIMenuRenderer::_stopDecoderThread()
{
    if (!m_MultiStreamDecoder)
        return;
    // A hold of the view's context this thread kept outside a drawing (a make-current that no release
    // followed) goes first: the decoder's thread, inside a frame, waits for the context, and this wait
    // for that thread froze the program (a motion menu's view closed with the simulator's window).
    if (m_canvas)
        m_canvas->releaseContextHeldByThisThread();
    m_MultiStreamDecoder->StopDecoder();
}

void VEZIMenuRenderer::_stopPipeline()
{
    if (m_canvas)
        m_canvas->onEndOfStream(this);
    _stopDecoderThread();
    m_DrawingFromSeperateThread = false;
}

std::shared_ptr<VEZIMenuRendererStreamingClient>
VEZIMenuRenderer::addVideoStream(const std::shared_ptr<DVDVideoAsset>& asset, VEZISize imageSize, bool useOriginal,
                                 int32_t pixelFormat, int32_t displayMode, VEZIMenuRendererStreamClient* client)
{
    MSDPipelineAdapter* decoder = _internalDecoderCreate();
    if (!decoder || !asset)
        return nullptr;
    int32_t index = -1;
    const int32_t result = decoder->AttachVideoStreamWithAttributes(
        asset, QSize(int(imageSize.width), int(imageSize.height)), useOriginal, uint32_t(pixelFormat), displayMode,
        &index);
    if (result != 0) {
        // A failed attach leaves its stream registered: take it off again.
        if (index >= 0)
            decoder->DetachVideoStream(index);
        TSLog(kLogAspect, 1, QStringLiteral("The decoder refused a stream of the menu (%d)"), result);
        return nullptr;
    }
    std::shared_ptr<VEZIMenuRendererStreamingClient> streaming =
        VEZIMenuRendererStreamingClient::createWithDecoder(decoder, index, client, asset);
    if (streaming)
        m_StreamedAssets.push_back(streaming);
    return streaming;
}

void VEZIMenuRenderer::removeVideoStream(const std::shared_ptr<VEZIMenuRendererStreamingClient>& client)
{
    if (!client)
        return;
    const auto it = std::find(m_StreamedAssets.begin(), m_StreamedAssets.end(), client);
    // A client whose stream was closed already: its index may belong to another stream by now.
    if (it == m_StreamedAssets.end())
        return;
    if (m_MultiStreamDecoder)
        m_MultiStreamDecoder->DetachVideoStream(client->streamIndex());
    m_StreamedAssets.erase(it);
}

void VEZIMenuRenderer::_closeAllStreamingClients()
{
    for (size_t n = m_StreamedAssets.size(); n > 0 && !m_StreamedAssets.empty(); --n) {
        const std::shared_ptr<VEZIMenuRendererStreamingClient> first = m_StreamedAssets.front();
        first->setClient(nullptr);
        removeVideoStream(first);
    }
}

bool VEZIMenuRenderer::isAtEndOfStream() const
{
    return m_MultiStreamDecoder && m_MultiStreamDecoder->isEndOfStream();
}

// ---- The background -------------------------------------------------------------------------------------

uint64_t VEZIMenuRenderer::_menuVideoAsset() const
{
    if (!m_Project || m_MenuOID == 0)
        return 0;
    const DVDMenuInterface menus(*m_Project);
    if (m_renderingState >= kRenderingSimulation)
        return menus.getMenuVideoAssetID(m_MenuOID, uint8_t(m_CurrentLanguageIndex & 0xFF));
    return menus.getMenuVideoAssetID(m_MenuOID);
}

uint64_t VEZIMenuRenderer::_menuAudioStream() const
{
    if (!m_Project || m_MenuOID == 0)
        return 0;
    const DVDMenuInterface menus(*m_Project);
    if (m_renderingState >= kRenderingSimulation)
        return menus.getMenuAudioStream_ReadOnly(m_MenuOID, uint8_t(m_CurrentLanguageIndex & 0xFF));
    return menus.getMenuAudioStreamForCurrentLanguage_ReadOnly(m_MenuOID);
}

void VEZIMenuRenderer::_setBackground(uint64_t assetOID)
{
    _stopPipeline();
    if (assetOID != 0) {
        if (!m_Project)
            return;
        const int32_t format = DVDAssetInterface(*m_Project).getAssetFormat(assetOID);
        if (format > DVDAsset::eASSETFORMAT_PICTURE_VIMO)
            return;
        if (useOriginalForFormat(format)) {
            _createBackgroundStreamingLayer(assetOID);
            return;
        }
        if (format < DVDAsset::eASSETFORMAT_PICTURE_PSD)
            return;
    }
    _deleteBackgroundStreamingLayer();
    _renderThumbnailImageFromAsset(assetOID);
}

void VEZIMenuRenderer::_renderThumbnailImageFromAsset(uint64_t assetOID)
{
    MRAssert(mMenuParams.mSize.width != 0 && mMenuParams.mSize.height != 0);
    m_NeedToRerenderBackgroundThumbnail = m_ComplexNotificationInProgress;
    if (m_ComplexNotificationInProgress || !mStackHandle)
        return;
    if (m_BackgroundMediaLayer) {
        _refreshThumbnailImageFromAsset(assetOID, false);
        return;
    }
    const int width = int(mMenuParams.mSize.width);
    const int height = int(mMenuParams.mSize.height);
    if (width <= 0 || height <= 0)
        return;
    // Rows of whole 16-pixel groups; the still layer reads the menu's width of each.
    const int rowPixels = (width + 15) / 16 * 16;
    m_ThumbnailImage = QImage(rowPixels, height, QImage::Format_ARGB32_Premultiplied);
    if (m_ThumbnailImage.isNull())
        return;
    m_ThumbnailImage.fill(Qt::transparent);
    m_BackgroundMediaLayer.reset(VEZIMenuRendererLayer::initWithImage(
        m_ThumbnailImage.constBits(), width, height, int32_t(m_ThumbnailImage.bytesPerLine()), 0,
        mStackHandle->getStackHandle(), QAVRect{{0, 0}, mMenuParams.mSize}));
    if (!m_BackgroundMediaLayer)
        return;
    m_BackgroundMediaLayer->setLayerPremultiplied(true);
    m_BackgroundMediaLayer->setVisible(m_BackgroundVisible);
    m_BackgroundMediaLayer->setAlphaMode(true, false, false);
    _refreshThumbnailImageFromAsset(assetOID, true);
}

void VEZIMenuRenderer::_refreshThumbnailImageFromAsset(uint64_t assetOID, bool force)
{
    const uint64_t loopPoint = m_Project && m_MenuOID ? DVDMenuInterface(*m_Project).getMenuLoopPoint(m_MenuOID) : 0;
    _refreshThumbnailImageFromAsset(assetOID, loopPoint, force);
}

void VEZIMenuRenderer::_refreshThumbnailImageFromAsset(uint64_t assetOID, uint64_t assetTime, bool force)
{
    if (!m_BackgroundMediaLayer || m_ThumbnailImage.isNull())
        return;
    MRAssert(mMenuParams.mSize.width != 0 && mMenuParams.mSize.height != 0);
    const int32_t format = m_Project && assetOID ? DVDAssetInterface(*m_Project).getAssetFormat(assetOID) : 0;
    if (!force && format != DVDAsset::eASSETFORMAT_PICTURE_PSD && assetOID == m_BackgroundAssetID &&
        assetTime == m_BackgroundAssetTime && !m_BackgroundStillDirty)
        return;
    QElapsedTimer timer;
    timer.start();
    m_BackgroundAssetID = assetOID;
    m_BackgroundAssetTime = assetTime;
    m_BackgroundStillDirty = false;

    QColor fill = Qt::black;
    if (m_MenuOID != 0) {
        if (const std::optional<VEZIColor> colour = VEZIUserPreferences().getMenuDefaultBackgroundColor())
            fill = QColor::fromRgbF(float(std::clamp(colour->red, 0.0, 1.0)), float(std::clamp(colour->green, 0.0, 1.0)),
                                    float(std::clamp(colour->blue, 0.0, 1.0)));
    }
    const QSizeF size(mMenuParams.mSize.width, mMenuParams.mSize.height);
    DVDAssetInterface::ImagePtr image;
    if (assetOID != 0 && m_Project) {
        const DVDAssetInterface assets(*m_Project);
        const std::shared_ptr<DVDResolutionSpec> spec = _resolutionSpec();
        if (assets.getAssetType(assetOID) != DVDAsset::eASSETTYPE_PICTURE) {
            const bool field = DVDMenuInterface(*m_Project).getMenuBackgroundSingleField(m_MenuOID) || m_UseField;
            image = assets.getAssetThumbnail(assetOID, assetTime, field, assets.getAssetOriginalImageSize(assetOID), false);
        } else if (format == DVDAsset::eASSETFORMAT_PICTURE_PSD) {
            image = assets.getPictureAssetScaleImage(assetOID, _getPSLayerBitset(), size, fill, false, m_Is16X9OutputSize,
                                                     spec.get());
        } else {
            image = assets.getPictureAssetScaleImage(assetOID, std::nullopt, size, fill, false, m_Is16X9OutputSize,
                                                     spec.get());
        }
        if (!image)
            TSLog(kLogAspect, 1, QStringLiteral("The menu background %llu could not be read"),
                  static_cast<unsigned long long>(assetOID));
    }
    lock();
    m_ThumbnailImage.fill(Qt::transparent);
    {
        QPainter painter(&m_ThumbnailImage);
        painter.fillRect(QRectF(QPointF(0, 0), size), fill);
    }
    if (image)
        VEZIMenuRendererButton::drawImageInto(m_ThumbnailImage, image, QRectF(QPointF(0, 0), size),
                                              Platform::CompositingOperation::SourceOver);
    if (m_Project) {
        QAVMenuTextureFilteringStrategy strategy(m_BackgroundMediaLayer.get());
        m_BackgroundMediaLayer->useSmoothing(strategy.useSmoothing(
            _menuVideoAsset(), m_MenuOID, m_Project, m_canvas ? m_canvas->viewingTransform() : nullptr));
    }
    m_BackgroundMediaLayer->markAsDirty();
    m_BackgroundMediaLayer->refresh();
    unlock();
    QAVMenuRendererPerformanceMonitor::getTheMonitor()->getRecorder().recordBackgroundThumbnailTime(double(timer.nsecsElapsed()) / 1e9);
}

std::optional<uint64_t> VEZIMenuRenderer::_getPSLayerBitset() const
{
    if (!m_Project || m_MenuOID == 0)
        return std::nullopt;
    const DVDMenuInterface menus(*m_Project);
    const DVDButtonInterface buttons(*m_Project);
    uint64_t bits = 0;
    if (const std::shared_ptr<DVDBitset> selected = menus.getSelectedBackgroundLayers(m_MenuOID))
        bits = selected->get32BitValue();
    auto layersOf = [&](uint64_t button, int mode) -> uint64_t {
        std::shared_ptr<DVDBitset> set;
        if (mode == 1)
            set = buttons.getSelectedButtonLayersInSelectedMode(button);
        else if (mode == 2)
            set = buttons.getSelectedButtonLayersInActivatedMode(button);
        else
            set = buttons.getSelectedButtonLayersInNormalMode(button);
        return set ? set->get32BitValue() : 0;
    };
    for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it) {
        const VEZIMenuRendererButton& button = **it;
        const uint64_t id = button.getOID();
        if (!button.isSelected() && !button.isActivated()) {
            bits |= layersOf(id, 0);
        } else if (m_renderingState <= kRenderingActivated) {
            bits |= layersOf(id, m_renderingState);
        } else if (m_renderingState == kRenderingSimulation) {
            bits |= layersOf(id, button.isSelected() ? 1 : 2);
        }
    }
    return bits;
}

void VEZIMenuRenderer::refreshPhotoShopLayer()
{
    if (m_SuspendRefresh || m_ComplexNotificationInProgress)
        return;
    _refreshThumbnailImageFromAsset(_menuVideoAsset(), true);
}

void VEZIMenuRenderer::_createBackgroundStreamingLayer(uint64_t assetOID)
{
    MRAssert(mMenuParams.mSize.width && mMenuParams.mSize.height);
    _deleteBackgroundStreamingLayer();
    _renderThumbnailImageFromAsset(assetOID);
    m_NeedToRecreateBackgroundStreamingLayer = m_ComplexNotificationInProgress;
    if (m_ComplexNotificationInProgress || m_IsInScrubbingSession || !m_Project)
        return;
    const DVDAssetInterface assets(*m_Project);
    const std::optional<bool> useOriginal = useOriginalForFormat(assets.getAssetFormat(assetOID));
    if (!useOriginal)
        return;
    const uint64_t start = DVDMenuInterface(*m_Project).getMenuMotionStart(m_MenuOID);
    std::shared_ptr<DVDVideoAsset> motion = VEZIMenuMotionAsset(m_Project, assetOID, start, m_MenuDuration);
    if (!motion || m_MenuDuration == 0)
        return;
    m_BackgroundVirtualVideoAsset = motion;
    const int32_t pixelFormat = QAVMenuPixelFormat(useRGBAForPatch()).getPixelFormat(false, assetOID, m_Project);
    const bool field = DVDMenuInterface(*m_Project).getMenuBackgroundSingleField(m_MenuOID) || m_UseField;
    if (!m_MotionTarget)
        m_MotionTarget = std::make_unique<MotionTarget>(this);
    m_BackgroundStreamClient = addVideoStream(motion, mMenuParams.mSize, *useOriginal, pixelFormat, field ? 2 : 0,
                                              m_MotionTarget.get());
    if (!m_BackgroundStreamClient)
        m_BackgroundVirtualVideoAsset.reset();
}

void VEZIMenuRenderer::_backgroundStreamReady(const _StreamConfig& config)
{
    MRAssert(mMenuParams.mSize.width && mMenuParams.mSize.height);
    lock();
    m_BackgroundStreamingLayer.reset();
    if (mStackHandle)
        m_BackgroundStreamingLayer.reset(QAVMenuLayerFactory().newStreamingLayer(
            config, false, 0, mStackHandle->getStackHandle(), QAVRect{{0, 0}, mMenuParams.mSize}));
    if (m_BackgroundStreamingLayer && m_Project) {
        QAVMenuTextureFilteringStrategy strategy(m_BackgroundStreamingLayer.get());
        m_BackgroundStreamingLayer->useSmoothing(strategy.useSmoothing(
            _menuVideoAsset(), m_MenuOID, m_Project, m_canvas ? m_canvas->viewingTransform() : nullptr));
    }
    unlock();
}

void VEZIMenuRenderer::_deleteBackgroundStreamingLayer()
{
    if (m_BackgroundStreamClient)
        m_BackgroundStreamClient->setClient(nullptr);
    lock();
    m_BackgroundStreamingLayer.reset();
    unlock();
    if (m_MultiStreamDecoder && m_MultiStreamDecoder->getState() != MSDPipelineAdapter::kStateStopped)
        _stopPipeline();
    if (m_BackgroundStreamClient) {
        removeVideoStream(m_BackgroundStreamClient);
        m_BackgroundStreamClient.reset();
    }
    m_BackgroundVirtualVideoAsset.reset();
}

// ---- Background audio -----------------------------------------------------------------------------------

void VEZIMenuRenderer::_releaseBackgroundAudio()
{
    if (m_BackgroundVirtualAudioAsset && m_MultiStreamDecoder)
        m_MultiStreamDecoder->DetachAudioStream();
    m_BackgroundVirtualAudioAsset.reset();
}

void VEZIMenuRenderer::_setBackgroundAudio(uint64_t stream)
{
    _releaseBackgroundAudio();
    if (m_renderingState == kRenderingExport || m_IsInScrubbingSession || !m_Project)
        return;
    const uint64_t duration = m_MenuDuration;
    DVDStreamInterface streams(*m_Project);
    if (!isValidOID(stream) || streams.getNumStreamClips(stream) == 0) {
        if (duration != 0) {
            uint64_t length = duration;
            m_BackgroundVirtualAudioAsset = DVDVirtualAudioAsset::createDVDSilenceOnlyVirtualAudioAsset(m_Project, &length);
            setEndTime(duration);
        }
        return;
    }
    const uint64_t clip = streams.getStreamClipID(stream, 0);
    MRAssert(clip);
    const uint64_t assetID = DVDClipInterface(*m_Project).getClipAssetID(clip);
    MRAssert(assetID);
    const int32_t format = DVDAssetInterface(*m_Project).getAssetFormat(assetID);
    if (format < DVDAsset::eASSETFORMAT_AUDIO_PCM || format > DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO)
        return;
    std::shared_ptr<DVDVirtualAudioAsset> audio = DVDVirtualAudioAsset::createDVDVirtualAudioAsset(m_Project);
    const uint64_t start = DVDMenuInterface(*m_Project).getMenuMotionStart(m_MenuOID);
    const uint64_t length = streams.getStreamLength(stream);
    const std::shared_ptr<DVDVirtualAudioAsset> source = streams.createStreamVirtualAudioAsset(stream, 0, length);
    MRAssert(source);
    // The menu plays without its audio, and the log says why.
    const auto dropped = [&](uint64_t from, uint64_t to, int32_t status) {
        Platform::systemLog(QStringLiteral("VEZIMenuRenderer: the audio of menu %1 is dropped: its stream %2 cannot be read "
                                           "from %3 to %4 (%5)\n")
                                .arg(m_MenuOID)
                                .arg(stream)
                                .arg(from)
                                .arg(to)
                                .arg(status));
    };
    if (!source) {
        // Its access units could not be found.
        dropped(0, length, kVirtualAudioBadRequest);
        return;
    }
    if (!audio)
        return;
    if (duration != 0 && start < length) {
        uint64_t filled = 0;
        while (filled < duration) {
            const uint64_t remaining = duration - filled;
            const uint64_t end = start + std::min(remaining, length - start);
            _AudioAccessUnitDescriptor first, last;
            int32_t status = source->getAudioAUDescAtScr(start, &first);
            if (status == 0)
                status = source->getAudioAUDescAtScr(end - 1, &last);
            uint64_t at = filled;
            uint64_t silence = 0;
            if (status == 0)
                status = audio->appendDVDAudioAsset(source.get(), first.auID, last.auID + 1, &at, &silence);
            if (status != 0) {
                dropped(start, end, status);
                return;
            }
            const uint64_t now = audio->getDuration();
            // An append that adds nothing would repeat forever.
            if (now <= filled)
                break;
            filled = now;
        }
    }
    m_BackgroundVirtualAudioAsset = audio;
}

// ---- Playback -------------------------------------------------------------------------------------------

int32_t VEZIMenuRenderer::playbackState() const { return m_PlaybackStateController->playbackState(); }

uint64_t VEZIMenuRenderer::endTime() const { return m_PlaybackStateController->endTime(); }

void VEZIMenuRenderer::setSpeed(float speed) { m_PlaybackStateController->setSpeed(speed); }

bool VEZIMenuRenderer::startPlayback() { return startPlaybackWithTime(0); }

bool VEZIMenuRenderer::startPlaybackWithTime(uint64_t time)
{
    if (m_IsInScrubbingSession || !m_OnScreenRenderingEnabled || m_MenuOID == 0)
        return true;
    m_PlaybackStateController->setCurrentTime(time);
    bool decoderConfigured = false;
    if (m_MenuDuration != 0) {
        decoderConfigured = _configureAndStartDecoderAt(time);
        // A decoder that refused to start has stopped playback again: nothing plays.
        if (!m_DrawingFromSeperateThread && !m_StreamedAssets.empty())
            return false;
    }
    _setupToPlayAt(time);
    // The decoder's thread draws from its first frame on: it runs only once the layers are set to play.
    if (decoderConfigured && m_MultiStreamDecoder && m_MultiStreamDecoder->configInitDone() != 0) {
        // Its pipeline could not start: no frame would ever come to draw.
        TSLog(kLogAspect, 1, QStringLiteral("The menu's decoder could not start playing: playback stops"));
        // Ended as a playback that ran is, so that everything the set-up started is undone.
        m_PlaybackStateController->setPlaybackState(1);
        stop();
        return false;
    }
    m_PlaybackStateController->setPlaybackState(1);
    QAVMenuRendererPerformanceMonitor::getTheMonitor()->getRecorder().markPlaybackStart();
    TSLog(kLogAspect, 2, QStringLiteral("Menu playback starts at %llu"), static_cast<unsigned long long>(time));
    if (m_MenuDuration == 0)
        render();
    else if (!m_DrawingFromSeperateThread)
        _drawFrame();
    return true;
}

bool VEZIMenuRenderer::_configureAndStartDecoderAt(uint64_t time)
{
    RefreshSuspension suspension(this, true);
    stopPlayback();
    MSDPipelineAdapter* decoder = _internalDecoderCreate();
    if (!decoder)
        return false;
    m_StreamRoutingStopped = false;
    const DVDResolutionSpecPtr spec =
        m_Project ? DVDMenuInterface(*m_Project).getMenuResolutionSpec(m_MenuOID) : DVDResolutionSpecPtr();
    decoder->setPlaybackResolution(spec.get(), spec ? m_MenuDuration : 0);
    if (m_BackgroundVirtualAudioAsset)
        decoder->AttachAudioStream(m_BackgroundVirtualAudioAsset);
    if (decoder->startDecoderAtSCR(time) != 0) {
        TSLog(kLogAspect, 1, QStringLiteral("The menu's decoder did not start"));
        stopPlayback();
        return false;
    }
    if (!m_StreamedAssets.empty()) {
        const _StreamConfig* records = nullptr;
        const int32_t count = decoder->getStreamConfigArray(&records);
        // Records that do not match the renderer's streams would be written into the wrong layers.
        if (count != int32_t(m_StreamedAssets.size()) || (count > 0 && !records)) {
            _TSAssertionToLog(TSAssertionObject(), nullptr, __func__, kSourceFile, __LINE__,
                              QStringLiteral("The decoder has %d streams, the menu %d: playback stops"), count,
                              int32_t(m_StreamedAssets.size()));
            m_StreamRoutingStopped = true;
            decoder->StopDecoder();
            m_DrawingFromSeperateThread = false;
            return false;
        }
        for (int32_t i = count - 1; i >= 0; --i) {
            const int32_t index = records[i].streamIndex;
            auto it = std::find_if(m_StreamedAssets.rbegin(), m_StreamedAssets.rend(),
                                   [index](const auto& client) { return client->streamIndex() == index; });
            if (it != m_StreamedAssets.rend())
                (*it)->setStreamConfiguration(records[i]);
        }
        m_DrawingFromSeperateThread = true;
    } else {
        m_DrawingFromSeperateThread = false;
    }
    return true;
}

void VEZIMenuRenderer::_setupToPlayAt(uint64_t time)
{
    m_FrameCount = 0;
    mTimeRunning = true;
    lock();
    if (mStackHandle)
        mStackHandle->setTime(double(time) * kSecondsPerCount);
    if (m_BackgroundStreamingLayer) {
        m_BackgroundStreamingLayer->setTimeInSeconds(double(time) * kSecondsPerCount);
        m_BackgroundStreamingLayer->resumeTime();
        m_BackgroundStreamingLayer->setVisible(m_BackgroundVisible);
        if (m_BackgroundMediaLayer)
            m_BackgroundMediaLayer->setVisible(false);
    } else if (m_BackgroundMediaLayer) {
        m_BackgroundMediaLayer->setVisible(m_BackgroundVisible);
    }
    unlock();
    for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
        (*it)->startPlayback(time);
    m_DisplayOverlayOnLoopPoint = m_menuDisplayState != kDisplayBackgroundOnly;
    // The highlights wait for the loop point: hidden from the motion start until then.
    if (m_DisplayOverlayOnLoopPoint && m_MenuDuration > m_LoopDuration && time < m_MenuDuration - m_LoopDuration &&
        m_SubpictureOverlayLayer)
        m_SubpictureOverlayLayer->setVisible(false);
}

void VEZIMenuRenderer::_drawFrame()
{
    _drawFrameAt(m_MultiStreamDecoder ? m_MultiStreamDecoder->getProgressInSCR() : currentTime());
}

void VEZIMenuRenderer::_drawFrameAt(uint64_t now)
{
    if (!mTimeRunning)
        return;
    m_PlaybackStateController->setCurrentTime(now);
    const uint64_t k = m_FrameCount.fetch_add(1);
    const int64_t delayMs = int64_t((k * mMenuParams.mFrameDuration) / 27000) - int64_t(now / 27000);
    const int delay = int(std::max<int64_t>(0, delayMs));
    if (m_DisplayOverlayOnLoopPoint && now + m_LoopDuration >= m_MenuDuration) {
        m_DisplayOverlayOnLoopPoint = false;
        if (m_SubpictureOverlayLayer)
            m_SubpictureOverlayLayer->setVisible(m_SubpictureOverlayLayerVisible);
        TSLog(kLogAspect, 2, QStringLiteral("The menu's highlights show at %llu"), static_cast<unsigned long long>(now));
    }
    if (!m_DrawingFromSeperateThread) {
        if (!m_DrawFrameTimer) {
            m_DrawFrameTimer = std::make_unique<QTimer>();
            m_DrawFrameTimer->setSingleShot(true);
            QObject::connect(m_DrawFrameTimer.get(), &QTimer::timeout, [this] { _drawFrame(); });
        }
        m_DrawFrameTimer->start(delay);
    }
    const bool atEnd = !(now == 0 && m_MenuDuration == 0) && now >= m_MenuDuration;
    if (!atEnd) {
        if (mStackHandle)
            mStackHandle->setTime(double(now) * kSecondsPerCount);
        TSLog(kLogAspect, 3, QStringLiteral("Menu frame %llu at %llu"), static_cast<unsigned long long>(k),
              static_cast<unsigned long long>(now));
        process();
    }
}

void VEZIMenuRenderer::processFrame(uint64_t time)
{
    std::optional<QAVMenuExportState::DecoderCallback> callback;
    if (mExportState)
        callback.emplace(*mExportState);
    lock();
    for (auto it = m_StreamedAssets.rbegin(); it != m_StreamedAssets.rend(); ++it) {
        try {
            (*it)->refresh();
        } catch (...) {
            TSLog(kLogAspect, 1, QStringLiteral("A menu stream failed to refresh"));
        }
    }
    unlock();
    if (m_renderingState != kRenderingExport) {
        _drawFrameAt(time);
        return;
    }
    MRAssert(mExportState);
    if (mExportState) {
        // Announces the frame to the exporter and waits until it has been drawn.
        const bool delivered = mExportState->deliverFrame();
        MRAssert(delivered);
    }
}

bool VEZIMenuRenderer::_showFrameAtTime(uint64_t time)
{
    if (!m_PlaybackStateController->isTimeValid(time))
        return false;
    if (isPlaying()) {
        _stopPipeline();
        if (m_MultiStreamDecoder)
            m_MultiStreamDecoder->DetachAudioStream();
        lock();
        if (m_SubpictureOverlayLayer)
            m_SubpictureOverlayLayer->setVisible(m_SubpictureOverlayLayerVisible && m_menuDisplayState != kDisplayBackgroundOnly &&
                                                 time + m_LoopDuration >= m_MenuDuration);
        if (m_BackgroundMediaLayer)
            m_BackgroundMediaLayer->setVisible(m_BackgroundVisible);
        if (m_BackgroundStreamingLayer) {
            m_BackgroundStreamingLayer->setVisible(false);
            if (m_BackgroundStreamClient) {
                m_BackgroundStreamingLayer->removeMedia();
                m_BackgroundStreamingLayer.reset();
            }
        }
        unlock();
        for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
            (*it)->stopPlayback();
        _stopTime();
        m_DrawingFromSeperateThread = false;
    } else if (m_DrawingFromSeperateThread && m_MultiStreamDecoder) {
        // Time stopped with the output (rendering off screen) while the decoder's thread still
        // delivers frames: it stops before the still is drawn, so that no frame comes once the
        // caller (a view that goes) lets go of what it draws into.
        _stopDecoderThread();
        m_DrawingFromSeperateThread = false;
    }
    const uint64_t start = m_Project && m_MenuOID ? DVDMenuInterface(*m_Project).getMenuMotionStart(m_MenuOID) : 0;
    _refreshThumbnailImageFromAsset(_menuVideoAsset(), start + time, false);
    for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
        (*it)->setThumbnailFrame(time);
    m_PlaybackStateController->setCurrentTime(time);
    if (m_renderingState != kRenderingExport)
        render();
    return true;
}

void VEZIMenuRenderer::stopPlayback()
{
    _showFrameAtTime(m_PlaybackStateController->currentTime());
    QAVMenuRendererPerformanceMonitor::getTheMonitor()->getRecorder().markPlaybackStop();
}

void VEZIMenuRenderer::pausePlaybackWithTime(uint64_t time)
{
    if (!isPlaying())
        return;
    if (_showFrameAtTime(time))
        m_PlaybackStateController->setPlaybackState(0);
    QAVMenuRendererPerformanceMonitor::getTheMonitor()->getRecorder().markPlaybackStop();
}

void VEZIMenuRenderer::pause()
{
    if (m_PlaybackStateController->playbackState() == 0)
        return;
    {
        RefreshSuspension suspension(this, true);
        pausePlaybackWithTime(currentTime());
    }
    m_SuspendRefresh = false;
    render();
}

void VEZIMenuRenderer::play()
{
    if (m_PlaybackStateController->playbackState() != 1)
        startPlayback();
}

void VEZIMenuRenderer::stop()
{
    if (m_PlaybackStateController->playbackState() == 2)
        return;
    stopPlayback();
    m_PlaybackStateController->setPlaybackState(2);
    render();
}

bool VEZIMenuRenderer::setCurrentTime(uint64_t time)
{
    const bool valid = m_PlaybackStateController->isTimeValid(time);
    switch (m_PlaybackStateController->playbackState()) {
    case 0:
        _showFrameAtTime(time);
        break;
    case 1:
        startPlaybackWithTime(time);
        break;
    default:
        break;
    }
    return valid;
}

bool VEZIMenuRenderer::setCurrentTime(uint64_t time, uint64_t end)
{
    if (m_MenuDuration == 0 || time > m_MenuDuration || end > m_MenuDuration || time > end)
        return false;
    m_PlaybackStateController->setCurrentTime(time, end);
    return true;
}

bool VEZIMenuRenderer::setEndTime(uint64_t end)
{
    m_PlaybackStateController->setEndTime(end);
    return true;
}

// ---- Loop timing and scrubbing --------------------------------------------------------------------------

void VEZIMenuRenderer::_rebuildMotionMedia()
{
    _createBackgroundStreamingLayer(_menuVideoAsset());
    _setBackgroundAudio(_menuAudioStream());
    for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
        (*it)->reReadButton();
    for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
        (*it)->setLoopDuration(m_LoopDuration);
}

void VEZIMenuRenderer::correctLoopPointIfNecessary()
{
    if (!m_Project || m_MenuOID == 0)
        return;
    const DVDMenuInterface menus(*m_Project);
    const uint64_t loop = m_MenuDuration + menus.getMenuMotionStart(m_MenuOID) - menus.getMenuLoopPoint(m_MenuOID);
    if (loop == m_LoopDuration)
        return;
    m_LoopDuration = loop;
    const bool playing = isPlaying();
    if (playing)
        stopPlayback();
    _rebuildMotionMedia();
    if (playing)
        startPlaybackWithTime(0);
}

void VEZIMenuRenderer::beginScrubbing()
{
    if (m_IsInScrubbingSession)
        return;
    if (m_MenuOID != 0) {
        m_RestartPlayback = isPlaying();
        if (m_RestartPlayback)
            stopPlayback();
        for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
            (*it)->scrubbingSessionStarted();
    }
    m_IsInScrubbingSession = true;
}

void VEZIMenuRenderer::endScrubbing()
{
    if (m_MenuOID == 0) {
        m_IsInScrubbingSession = false;
        return;
    }
    for (auto it = m_MenuButtons.rbegin(); it != m_MenuButtons.rend(); ++it)
        (*it)->scrubbingSessionEnded();
    m_IsInScrubbingSession = false;
    _rebuildMotionMedia();
    if (m_NeedsCompositeOverlay) {
        compositeOverlay();
        render();
    }
    if (m_RestartPlayback)
        startPlayback();
}

// ---- Output details -------------------------------------------------------------------------------------

void VEZIMenuRenderer::setSquarePixel(bool squarePixel)
{
    if (!m_canvas)
        return;
    m_canvas->setSquarePixelDisplay(squarePixel);
    m_canvas->resizeViewToSettings();
}

VEZICompositorStackInfo* VEZIMenuRenderer::insertOverlayLayer(VEZICompositeLayerBase* layer,
                                                              VEZICompositeLayerBase* behind)
{
    if (!m_CompositeManager || !layer)
        return nullptr;
    // The caller keeps the layer until it removes it again through the stack info.
    return m_CompositeManager->insertOverlayLayer(std::shared_ptr<VEZICompositeLayerBase>(std::shared_ptr<void>(), layer),
                                                  behind);
}

void VEZIMenuRenderer::removeOverlayLayerByHandler(VEZICompositorStackInfo* handler)
{
    if (m_CompositeManager && handler)
        m_CompositeManager->removeOverlayLayerByStackInfo(handler);
}

void VEZIMenuRenderer::insertOverlayDrawing(VEZICompositeDrawing* drawing, VEZICompositeDrawing* behind)
{
    if (!m_CompositeManager || !drawing)
        return;
    // The caller keeps the drawing until it removes it.
    m_CompositeManager->insertOverlayDrawing(std::shared_ptr<VEZICompositeDrawing>(std::shared_ptr<void>(), drawing),
                                             behind);
}

void VEZIMenuRenderer::removeOverlayDrawing(VEZICompositeDrawing* drawing)
{
    if (m_CompositeManager && drawing)
        m_CompositeManager->removeOverlayDrawing(drawing);
}

void VEZIMenuRenderer::refreshDrawing()
{
    if (m_CompositeManager)
        m_CompositeManager->refreshDrawing();
}
