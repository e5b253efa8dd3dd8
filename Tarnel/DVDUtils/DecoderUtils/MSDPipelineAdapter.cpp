#include "MSDPipelineAdapter.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"
#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"
#include "DVDUtils/SleepRequestsDisruptor/SleepRequestsDisruptor.h"
#include "Runtime/Format.h"
#include "Runtime/NotificationCenter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kAudioFormatAC3 = 0x63616333; // 'cac3'
constexpr int32_t kAudioTypeAC3 = 7;
constexpr int32_t kAudioTypeMP2 = 8;
constexpr int32_t kAudioTypeDTS = 9;

bool singleFieldMode(int32_t displayMode) { return displayMode == 2 || displayMode == 3; }

bool isMpegType(const DVDVideoAsset* asset)
{
    if (!asset)
        return false;
    const int32_t type = asset->getVideoAttributes()->type;
    return type == 1 || type == 2;
}

QVariant pointerValue(void* pointer) { return QVariant::fromValue(pointer); }

// Waits for a signal in short slices while `keepWaiting` holds; true when it was set.
template <class Keep>
bool waitWhile(MPLThreadSignal* signal, Keep keepWaiting)
{
    while (signal->wait(10) != kMPLWaitOK)
        if (!keepWaiting())
            return false;
    return true;
}

} // namespace

// ---- callback thread

MSDRealtimeSingleStreamCallbackThread::~MSDRealtimeSingleStreamCallbackThread()
{
    callWorker(kRequestExit);
    close();
}

void MSDRealtimeSingleStreamCallbackThread::singleStreamClockCallback(uint64_t scr)
{
    MPLMutexLocker locker(m_adapter->monitor().mutex);
    m_adapter->singleStreamClockCallback(scr);
}

void MSDRealtimeSingleStreamCallbackThread::startTicking() { callWorker(kRequestTick); }

void MSDRealtimeSingleStreamCallbackThread::postCallback(uint64_t scr)
{
    m_argument = scr;
    callWorker(kRequestCallback);
}

bool MSDRealtimeSingleStreamCallbackThread::handle(unsigned long code)
{
    switch (code) {
    case kRequestCallback:
        reply(0);
        singleStreamClockCallback(m_argument.load());
        return true;
    case kRequestTick:
        reply(0);
        tick();
        return true;
    case kRequestExit:
        reply(0);
        return false;
    default:
        reply(-1);
        return true;
    }
}

void MSDRealtimeSingleStreamCallbackThread::tick()
{
    const double rate = m_adapter->tickingFrameRate();
    if (rate <= 0)
        return;
    const double period = 1.0 / rate;
    auto t0 = std::chrono::steady_clock::now();
    for (;;) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const unsigned long wait = elapsed < period ? static_cast<unsigned long>((period - elapsed) * 1000 + 0.5) : 0;
        unsigned long code = 0;
        if (checkRequest(code, wait)) {
            if (code == kRequestTick) {
                reply(0);
                continue;
            }
            if (code == kRequestExit)
                return; // answered by the request loop
            handle(code);
            continue;
        }
        t0 = std::chrono::steady_clock::now();
        m_adapter->clockCallback();
    }
}

int MSDRealtimeSingleStreamCallbackThread::threadProc()
{
    for (;;) {
        unsigned long code = 0;
        if (!getRequest(code))
            return 0;
        if (!handle(code))
            return 0;
    }
}

// ---- master thread

MSDMasterThread::~MSDMasterThread()
{
    callWorker(kRequestExit);
    close();
}

int MSDMasterThread::threadProc()
{
    for (;;) {
        unsigned long code = 0;
        if (!getRequest(code))
            return 0;
        reply(0);
        if (code == kRequestExit)
            return 0;
        if (code == kRequestRun)
            m_adapter->masterThreadProc();
    }
}

// ---- class operations

std::shared_ptr<MSDPipelineAdapter> MSDPipelineAdapter::createMultiStreamDecoder(int32_t, MSDFrameTarget* target,
                                                                                 int32_t playbackMode, int32_t bufferMode)
{
    static const bool registered = [] {
        mplInstrumentation_registerForShutdownNotification();
        return true;
    }();
    (void)registered;
    // Counted per target that describes itself; the thumbnail decoder counts under its own name.
    mplInstrumentation_incrementIdCount(dynamic_cast<const Platform::Describable*>(target));
    return std::make_shared<MSDPipelineAdapter>(target, playbackMode, bufferMode);
}

std::shared_ptr<MSDPipelineAdapter> MSDPipelineAdapter::createThumbnailDecoder()
{
    return createMultiStreamDecoder(1, nullptr, kModeStillFrame, 0);
}

const char* MSDPipelineAdapter::getPixelFormatString(int32_t pixelFormat) { return pixelFormat == 32 ? "ARGB" : "2vuy"; }

uint32_t MSDPipelineAdapter::getBytesPerPixel(uint32_t pixelFormat) { return pixelFormat == kPixelFormat2vuy ? 2 : 4; }

uint64_t MSDPipelineAdapter::getDVDTimePerFrameFromAsset(const DVDVideoAsset* asset)
{
    const auto spec = asset ? asset->getResolutionSpec() : nullptr;
    return spec ? spec->dvdTimePerFrame() : 0;
}

bool MSDPipelineAdapter::hasSPDIF()
{
    const auto devices = QAVMediaPipeline::audioOutDeviceList();
    if (!devices)
        return false;
    for (const QVariant& entry : *devices)
        if (entry.toMap().value(QStringLiteral("audioFormat")).toUInt() == kAudioFormatAC3)
            return true;
    return false;
}

// ---- life

MSDPipelineAdapter::MSDPipelineAdapter() : MSDPipelineAdapter(nullptr, kModeNone, 0) {}

MSDPipelineAdapter::MSDPipelineAdapter(MSDFrameTarget* target, int32_t playbackMode, int32_t bufferMode)
    : m_pipeline(std::make_shared<QAVMediaPipeline>()), m_callbackTarget(target), m_playbackMode(playbackMode),
      m_bufferMode(bufferMode)
{
}

MSDPipelineAdapter::~MSDPipelineAdapter()
{
    StopDecoder();
    MPLMutexLocker locker(m_interfaceMutex);
    DetachAudioStream();
    while (const auto highest = m_streamConfigCollection.highestIndex())
        DetachVideoStream(int32_t(*highest));
    deleteMasterThread();
    deleteCallbackThread();
    holdWake(false);
}

void MSDPipelineAdapter::setCallbackTarget(MSDFrameTarget* target)
{
    MPLMutexLocker locker(m_streamMonitor.mutex);
    m_callbackTarget = target;
}

void MSDPipelineAdapter::setMediaPipeline(std::shared_ptr<QAVMediaPipeline> pipeline, const QString& audioRenderFilterName)
{
    MPLMutexLocker locker(m_interfaceMutex);
    m_pipeline = pipeline ? std::move(pipeline) : std::make_shared<QAVMediaPipeline>();
    m_audioRenderFilterName = audioRenderFilterName;
}

QString MSDPipelineAdapter::videoFilterName(uint32_t index, bool isVimoreel, const DVDVideoAsset* asset, const QString& role)
{
    return QString::asprintf("Video%08xAsset%p", index, static_cast<const void*>(asset))
        + (isVimoreel ? QStringLiteral("Vimo") : QStringLiteral("MP")) + role;
}

bool MSDPipelineAdapter::anyStreamAttached() const
{
    return m_streamConfigCollection.streamCount() > 0 || m_streamConfigCollection.m_audioAsset != nullptr;
}

std::vector<MSDVirtualVideoSegment> MSDPipelineAdapter::segmentsOf(const std::shared_ptr<DVDVideoAsset>& asset,
                                                                 bool useOriginal) const
{
    std::vector<MSDVirtualVideoSegment> flat;
    const auto own = m_virtualSegmentsOf ? m_virtualSegmentsOf(asset.get()) : std::nullopt;
    if (own) {
        MSDStreamConfigCollection::flattenVirtualVideoAsset(*own, flat, useOriginal, m_virtualSegmentsOf);
    } else {
        const uint64_t duration = asset->getVideoAttributes()->duration;
        MSDVirtualVideoSegment whole;
        whole.original = asset;
        whole.outPoint = duration;
        whole.end = duration;
        flat.push_back(whole);
    }
    return flat;
}

bool MSDPipelineAdapter::takesMpegPath(const DVDVideoAsset& asset, bool useOriginal) const
{
    const auto own = m_virtualSegmentsOf ? m_virtualSegmentsOf(&asset) : std::nullopt;
    if (!own || own->empty())
        return isMpegType(&asset);
    return std::any_of(own->begin(), own->end(),
                       [&](const MSDVirtualVideoSegment& s) { return isMpegType(s.chosen(useOriginal).get()); });
}

// ---- attaching

int32_t MSDPipelineAdapter::AttachVideoStreamWithAttributes(const std::shared_ptr<DVDVideoAsset>& asset, QSize imageSize,
                                                            bool useOriginal, uint32_t pixelFormat, int32_t displayMode,
                                                            int32_t* index)
{
    MPLMutexLocker locker(m_interfaceMutex);
    if (!asset)
        return 1;
    const _VideoAttributes attributes = *asset->getVideoAttributes();
    const bool mpeg = takesMpegPath(*asset, useOriginal);
    const auto highest = m_streamConfigCollection.highestIndex();
    const uint32_t streamIndex = highest ? *highest + 1 : 0;
    if (index)
        *index = int32_t(streamIndex);
    if (pixelFormat == kPixelFormatYuvs)
        pixelFormat = kPixelFormat2vuy;

    int32_t width = imageSize.width();
    int32_t height = imageSize.height();
    bool quarterFrame = false;
    if (mpeg || singleFieldMode(displayMode)) {
        if (imageSize.height() > attributes.originalFrameHeight / 2) {
            width = attributes.originalFrameWidth;
            height = attributes.originalFrameHeight;
        } else {
            width = attributes.originalFrameWidth / 2;
            height = attributes.originalFrameHeight / 2;
            quarterFrame = true;
        }
    }
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 1;
    const uint32_t rowBytes = (getBytesPerPixel(pixelFormat) * uint32_t(width) + 15) & ~15u;
    const uint32_t bufferSize = rowBytes * uint32_t(height);
    auto* buffer = static_cast<uint8_t*>(std::malloc(bufferSize));
    if (!buffer)
        return 1;
    std::memset(buffer, pixelFormat == kPixelFormatARGB ? 255 : 128, bufferSize);

    _StreamConfig config;
    config.streamIndex = int32_t(streamIndex);
    config.bufferSize = int32_t(bufferSize);
    config.width = width;
    config.height = height;
    config.pixelFormat = int32_t(pixelFormat);
    config.aspectRatio = attributes.aspectRatio;
    config.originalWidth = attributes.originalFrameWidth;
    config.originalHeight = attributes.originalFrameHeight;
    config.buffer = buffer;
    m_streamConfigCollection.addVideoStream(streamIndex, asset, config);
    m_videoStreamCount = m_streamConfigCollection.streamCount();

    const double latency = attributes.frameRate > 0 ? 0.5 / attributes.frameRate : 0;
    MPLClipRange clipRange;
    if (mpeg) {
        for (const MSDVirtualVideoSegment& s : segmentsOf(asset, useOriginal))
            if (isMpegType(s.chosen(useOriginal).get()))
                MSDClipRangeAdd(clipRange, s.start, s.end);
    }
    auto renderConfig = std::make_shared<MSDPipelineAdapterRenderFilterConfig>(
        &m_streamMonitor.mutex, buffer, rowBytes, bufferSize, latency, m_playbackMode, &m_nextSnapshotTime, clipRange,
        attributes.duration, &m_renderersShouldExit, singleFieldMode(displayMode) && !quarterFrame, &m_streamMonitor);

    if (mpeg) {
        const QString source = videoFilterName(streamIndex, false, asset.get(), QStringLiteral("Source"));
        const QString decoder = videoFilterName(streamIndex, false, asset.get(), QStringLiteral("Decoder"));
        const QString render = videoFilterName(streamIndex, false, asset.get(), QStringLiteral("Render"));
        QStringList made;
        bool ok = m_pipeline->createFilter(QStringLiteral("DVDVideoAssetSourceFilter"),
                                           { { "DVDVideoAsset", pointerValue(static_cast<Tarnelobject*>(asset.get())) } },
                                           source);
        if (ok) {
            made << source;
            ok = m_pipeline->createFilter(QStringLiteral("M2VDecoderFilter"),
                                          { { "quarterFrame", quarterFrame ? 1 : 0 },
                                            { "pixelFormat", QString::fromLatin1(getPixelFormatString(int32_t(pixelFormat))) } },
                                          decoder);
        }
        if (ok) {
            made << decoder;
            ok = m_pipeline->createFilter(QStringLiteral("MSDPipelineAdapterRenderFilter"),
                                          { { "config", pointerValue(renderConfig.get()) } }, render);
        }
        if (ok) {
            made << render;
            ok = m_pipeline->connectFilter(source, decoder) && m_pipeline->connectFilter(decoder, render);
        }
        if (!ok) {
            for (const QString& name : made)
                m_pipeline->destroyFilter(name);
            return 1;
        }
        m_streamConfigCollection.addVideoFilterName(streamIndex, source);
        m_streamConfigCollection.addVideoFilterName(streamIndex, decoder);
        m_streamConfigCollection.addVideoFilterName(streamIndex, render, renderConfig);
    }
    return createVimoreelSegmentFromAsset(asset, streamIndex, config, *renderConfig, displayMode, useOriginal) ? 0 : 1;
}

void MSDPipelineAdapter::getClipRange(MPLClipRange& range, const MPLMultiClipVideoStreamWrapper& wrapper)
{
    wrapper.stream()->getClipRange(range);
}

std::shared_ptr<MPLMultiClipVideoStreamWrapper> MSDPipelineAdapter::createMultiClipStreamFromAsset(
    const std::shared_ptr<DVDVideoAsset>& asset, bool useOriginal, bool singleField, const _StreamConfig& config)
{
    std::vector<MSDVirtualVideoSegment> segments = segmentsOf(asset, useOriginal);
    const bool anyMovieClip = std::any_of(segments.begin(), segments.end(), [&](const MSDVirtualVideoSegment& s) {
        return s.chosen(useOriginal) && !isMpegType(s.chosen(useOriginal).get());
    });
    if (!anyMovieClip)
        return nullptr;
    auto wrapper = std::make_shared<MPLMultiClipVideoStreamWrapper>();
    const uint32_t rowBytes = (getBytesPerPixel(uint32_t(config.pixelFormat)) * uint32_t(config.width) + 63) & ~63u;
    const uint64_t timePerFrame = getDVDTimePerFrameFromAsset(asset.get());
    const bool realTime = m_playbackMode != kModeStillFrame && m_playbackMode != kModeFrameStepping;
    const auto setFormat = [&](MPLMultiClipVideoStream* stream) {
        return stream->setOutputFormat(uint32_t(config.pixelFormat), uint32_t(config.width), uint32_t(config.height),
                                       rowBytes, singleField, timePerFrame, realTime);
    };
    MPLMultiClipVideoStream* stream = wrapper->stream();
    if (setFormat(stream) != 0) {
        stream = wrapper->switchToGWorldImplementation();
        if (setFormat(stream) != 0)
            return nullptr;
    }
    MPLThreadedMovieHelper binding;
    for (const MSDVirtualVideoSegment& s : segments) {
        const auto& chosen = s.chosen(useOriginal);
        if (!chosen || isMpegType(chosen.get()))
            continue;
        // The movie is drawn at the shape its encode gives it: kept inside bars in a frame shown at
        // the asset's aspect (2 is 4:3, 3 is 16:9).
        const _VideoAttributes* attributes = chosen->getVideoAttributes();
        const int32_t aspect = attributes ? attributes->aspectRatio : 0;
        const double frameAspect = aspect == 2 ? 4.0 / 3.0 : aspect == 3 ? 16.0 / 9.0 : 0.0;
        if (stream->addClip(chosen->getAssetFileName(), s.inPoint, s.outPoint, s.start, s.end, binding, frameAspect)
            != 0)
            return nullptr;
    }
    return stream->clipCount() > 0 ? wrapper : nullptr;
}

bool MSDPipelineAdapter::createVimoreelSegmentFromAsset(const std::shared_ptr<DVDVideoAsset>& asset, uint32_t index,
                                                        const _StreamConfig& config,
                                                        const MSDPipelineAdapterRenderFilterConfig& mpeg,
                                                        int32_t displayMode, bool useOriginal)
{
    const bool singleField = singleFieldMode(displayMode) && config.height != config.originalHeight;
    const auto wrapper = createMultiClipStreamFromAsset(asset, useOriginal, singleField, config);
    if (!wrapper)
        return true;
    const QString source = videoFilterName(index, true, asset.get(), QStringLiteral("Source"));
    const QString render = videoFilterName(index, true, asset.get(), QStringLiteral("Render"));
    if (!m_pipeline->createFilter(QStringLiteral("MPLMultiVimoreelFileSourceFilter"),
                                  { { "multiClipVideoStream", pointerValue(wrapper.get()) },
                                    { "dvdTimePerFrame", uint32_t(getDVDTimePerFrameFromAsset(asset.get())) } },
                                  source))
        return false;
    MPLClipRange range;
    getClipRange(range, *wrapper);
    auto renderConfig = std::make_shared<MSDPipelineAdapterRenderFilterConfig>(
        mpeg.m_drawingMutex, mpeg.m_outputBuffer, mpeg.m_outputRowBytes, mpeg.m_outputBufferSize, mpeg.m_latency,
        mpeg.m_playbackMode, mpeg.m_pNextSnapshotTime, range, mpeg.m_streamDuration, mpeg.m_pRendererShouldExit,
        singleFieldMode(displayMode) && !singleField, mpeg.m_streamMonitor);
    const bool ok = m_pipeline->createFilter(QStringLiteral("MSDPipelineAdapterRenderFilter"),
                                             { { "config", pointerValue(renderConfig.get()) } }, render)
        && m_pipeline->connectFilter(source, render);
    if (!ok) {
        m_pipeline->destroyFilter(render);
        m_pipeline->destroyFilter(source);
        return false;
    }
    m_streamConfigCollection.addVideoFilterName(index, source);
    m_streamConfigCollection.addVideoFilterName(index, render, renderConfig);
    return true;
}

int32_t MSDPipelineAdapter::DetachVideoStream(int32_t index)
{
    MPLMutexLocker locker(m_interfaceMutex);
    const auto highest = m_streamConfigCollection.highestIndex();
    if (!highest || index < 0 || uint32_t(index) > *highest)
        return 1;
    const auto names = m_streamConfigCollection.m_videoFilterNames.find(uint32_t(index));
    if (names != m_streamConfigCollection.m_videoFilterNames.end())
        for (const QString& name : names->second)
            m_pipeline->destroyFilter(name);
    m_streamConfigCollection.removeVideoStream(uint32_t(index));
    m_videoStreamCount = m_streamConfigCollection.streamCount();
    return 0;
}

int32_t MSDPipelineAdapter::AttachAudioStream(const std::shared_ptr<DVDAudioAsset>& asset)
{
    MPLMutexLocker locker(m_interfaceMutex);
    if (!asset)
        return 1;
    const QString source = QStringLiteral("DVDAudioAssetSourceFilter");
    QStringList made;
    if (m_pipeline->createFilter(source, { { "DVDAudioAsset", pointerValue(static_cast<Tarnelobject*>(asset.get())) } }, source))
        made << source;

    _AudioAttributes attributes;
    asset->getAudioAttributes(&attributes);
    bool passThrough = false;
    if (attributes.type == kAudioTypeAC3 || attributes.type == kAudioTypeDTS) {
        const QString wanted = VEZIUserPreferences().getDefaultSimulationAudioDevice();
        if (const auto devices = QAVMediaPipeline::audioOutDeviceList())
            for (const QVariant& entry : *devices) {
                const QVariantMap device = entry.toMap();
                if (device.value(QStringLiteral("unlocalizedName")).toString() == wanted)
                    passThrough = device.value(QStringLiteral("audioFormat")).toUInt() == kAudioFormatAC3;
            }
    }
    QString decoder;
    if (!passThrough && attributes.type == kAudioTypeAC3)
        decoder = QStringLiteral("AC3DecoderFilter");
    else if (attributes.type == kAudioTypeMP2)
        decoder = QStringLiteral("Mpeg1AudioDecoderFilter");

    bool ok = made.contains(source);
    const bool reuse = !m_audioRenderFilterName.isEmpty();
    QString render = m_audioRenderFilterName;
    if (ok && !reuse) {
        render = QStringLiteral("AudrelRenderFilter");
        QVariantMap config;
        if (passThrough)
            config.insert(QStringLiteral("outputDevice"), QStringLiteral("SPDIF"));
        ok = m_pipeline->createFilter(QStringLiteral("AudrelRenderFilter"), config, render);
        if (ok)
            made << render;
    }
    if (ok && !decoder.isEmpty()) {
        ok = m_pipeline->createFilter(decoder, {}, decoder);
        if (ok)
            made << decoder;
        ok = ok && m_pipeline->connectFilter(source, decoder) && m_pipeline->connectFilter(decoder, render);
    } else if (ok) {
        ok = m_pipeline->connectFilter(source, render);
    }
    ok = ok && m_pipeline->setReferenceClock(render);
    if (!ok) {
        // Nothing of a chain that cannot play stays in the graph.
        for (const QString& name : made)
            m_pipeline->destroyFilter(name);
        return 1;
    }
    if (!reuse)
        m_audioRenderFilterName = render;
    m_streamConfigCollection.m_audioAsset = asset;
    m_streamConfigCollection.m_audioFilterNames = made;
    return 0;
}

int32_t MSDPipelineAdapter::DetachAudioStream()
{
    MPLMutexLocker locker(m_interfaceMutex);
    if (!m_streamConfigCollection.m_audioAsset)
        return 0;
    for (const QString& name : m_streamConfigCollection.m_audioFilterNames) {
        if (name == m_audioRenderFilterName) {
            m_pipeline->setReferenceClock(QString());
            m_audioRenderFilterName.clear();
        }
        m_pipeline->destroyFilter(name);
    }
    m_streamConfigCollection.m_audioAsset.reset();
    m_streamConfigCollection.m_audioFilterNames.clear();
    return 0;
}

int32_t MSDPipelineAdapter::getStreamConfigArray(const _StreamConfig** array) const
{
    MPLMutexLocker locker(m_interfaceMutex);
    if (array)
        *array = m_streamConfigCollection.flatArray();
    return int32_t(m_streamConfigCollection.streamCount());
}

// ---- playback

void MSDPipelineAdapter::setPlaybackResolution(const DVDResolutionSpec* resolution, uint64_t duration)
{
    MPLMutexLocker locker(m_streamMonitor.mutex);
    m_streamMonitor.playbackDuration = duration;
    m_streamMonitor.timePerFrame = resolution ? resolution->dvdTimePerFrame() : 0;
    m_streamMonitor.progressive = resolution ? resolution->isProgressive() : false;
}

void MSDPipelineAdapter::holdWake(bool hold)
{
    if (hold == m_holdingWake)
        return;
    m_holdingWake = hold;
    // The sleep disruptor holds an idle inhibitor while any job asks for it.
    Platform::NotificationCenter::defaultCenter().postNotification(
        hold ? QString::fromLatin1(TarnelDisableSleepNotification) : QString::fromLatin1(TarnelEnableSleepNotification));
}

int32_t MSDPipelineAdapter::startDecoderAtSCR(uint64_t scr)
{
    MPLMutexLocker locker(m_interfaceMutex);
    uint64_t duration = 0;
    if (m_streamConfigCollection.m_audioAsset) {
        duration = m_streamConfigCollection.m_audioAsset->getAssetDuration();
    } else {
        // Without sound the pictures set the length, so the position moves and the end comes at the end.
        for (const auto& [index, asset] : m_streamConfigCollection.m_videoAssets)
            duration = std::max<uint64_t>(duration, asset->getVideoAttributes()->duration);
    }
    {
        MPLMutexLocker monitorLocker(m_streamMonitor.mutex);
        m_streamMonitor.startPosition = scr;
        m_streamMonitor.currentPosition = scr;
        m_streamMonitor.streamDuration = duration;
        m_streamMonitor.endOfStream = false;
    }
    holdWake(true);
    return 0;
}

double MSDPipelineAdapter::findFrameRate() const
{
    double rate = 0;
    for (const auto& [index, asset] : m_streamConfigCollection.m_videoAssets)
        if (const DVDVideoSpec* spec = asset->getVideoSpec())
            rate = std::max(rate, spec->frameRate());
    if (rate == 0 && m_streamConfigCollection.m_audioAsset) {
        DVDProject* project = m_streamConfigCollection.m_audioAsset->getProject();
        DVDDisk* disk = project ? project->getDisk() : nullptr;
        if (const DVDStandard* standard = disk ? disk->getDVDStandard() : nullptr)
            for (int32_t i = 0; i < standard->resolutionCount(); ++i)
                rate = std::max(rate, standard->frameRateOfResolution(standard->resolutionAtIndex(i)));
    }
    return rate;
}

uint64_t MSDPipelineAdapter::frameStep() const
{
    uint64_t timePerFrame = 0;
    {
        MPLMutexLocker locker(m_streamMonitor.mutex);
        timePerFrame = m_streamMonitor.timePerFrame;
    }
    if (timePerFrame != 0)
        return timePerFrame;
    const double rate = findFrameRate();
    return rate > 0 ? static_cast<uint64_t>(27000000.0 / rate + 0.5) : 0;
}

void MSDPipelineAdapter::deleteCallbackThread()
{
    MSDSingleStreamClock* thread = nullptr;
    {
        MPLMutexLocker locker(m_streamMonitor.mutex);
        std::swap(thread, m_streamMonitor.callbackThread);
    }
    delete static_cast<MSDRealtimeSingleStreamCallbackThread*>(thread);
}

void MSDPipelineAdapter::deleteMasterThread()
{
    delete m_masterThread;
    m_masterThread = nullptr;
}

int32_t MSDPipelineAdapter::configInitDone()
{
    MPLMutexLocker locker(m_interfaceMutex);
    if (!anyStreamAttached())
        return 0;
    m_tickRate = findFrameRate();
    if (m_playbackMode == kModeFrameStepping) {
        // Without a frame period there is nothing to step by.
        m_step = frameStep();
        if (m_step == 0) {
            std::fputs("MSDPipelineAdapter: frame stepping without a frame rate\n", stderr);
            return -1;
        }
        m_renderersShouldExit = false;
        m_steppedRenderers.clear();
        m_longestVideo = 0;
        for (const auto& [index, asset] : m_streamConfigCollection.m_videoAssets)
            m_longestVideo = std::max<uint64_t>(m_longestVideo, asset->getVideoAttributes()->duration);
        for (const auto& [index, config] : m_streamConfigCollection.m_renderConfigs) {
            config->resetSignals();
            const auto asset = m_streamConfigCollection.m_videoAssets.find(index);
            m_steppedRenderers.push_back({ config, asset == m_streamConfigCollection.m_videoAssets.end()
                                                       ? 0
                                                       : asset->second->getVideoAttributes()->duration });
        }
    }
    uint64_t start = 0;
    {
        MPLMutexLocker monitorLocker(m_streamMonitor.mutex);
        start = m_streamMonitor.startPosition;
    }
    m_pipeline->setCurrentPosition(int64_t(start));
    const size_t videoStreams = m_streamConfigCollection.streamCount();
    if (m_playbackMode == kModeRealTime && videoStreams == 1) {
        deleteCallbackThread();
        auto* thread = new MSDRealtimeSingleStreamCallbackThread(this);
        if (thread->create() != 0) {
            // Without it no frame would ever be reported to the target, which would wait for ever.
            delete thread;
            std::fputs("MSDPipelineAdapter: the frame callback thread could not be started\n", stderr);
            return -1;
        }
        MPLMutexLocker monitorLocker(m_streamMonitor.mutex);
        m_streamMonitor.callbackThread = thread;
    }
    // Without a sound chain nothing in the graph keeps time: the pipeline's own system clock drives
    // the frame ticks of several pictures.
    if (m_playbackMode == kModeRealTime && videoStreams != 1 && m_pipeline->referenceClock().isNull())
        m_pipeline->useDefaultReferenceClock();
    if (!m_pipeline->setPlayState(QAVMediaPipeline::kRunning)) {
        // The graph has taken every filter back to where it was: nothing runs, nothing is waited for.
        std::fputs("MSDPipelineAdapter: the pipeline could not be started\n", stderr);
        deleteCallbackThread();
        return -1;
    }
    if (m_playbackMode == kModeRealTime && videoStreams != 1) {
        const double rate = m_tickRate.load();
        if (rate != 0) {
            const auto period = static_cast<uint64_t>(27000000.0 / rate);
            if (!m_streamConfigCollection.m_adviseCookie
                && !m_pipeline->advisePeriodic(m_pipeline->startTime(), period, [this] { clockCallback(); },
                                               &m_streamConfigCollection.m_adviseCookie)) {
                // Without the clock's ticks no frame would ever be reported to the target.
                std::fputs("MSDPipelineAdapter: the clock refused the frame ticks\n", stderr);
                m_pipeline->setPlayState(QAVMediaPipeline::kStopped);
                return -1;
            }
        }
    }
    if (m_playbackMode == kModeFrameStepping) {
        deleteMasterThread();
        m_masterThreadShouldExit = false;
        m_masterThread = new MSDMasterThread(this);
        if (m_masterThread->create() != 0) {
            // Nobody would step the renderers: the pipeline goes back to stopped.
            std::fputs("MSDPipelineAdapter: the frame stepping thread could not be started\n", stderr);
            deleteMasterThread();
            m_renderersShouldExit = true;
            for (const SteppedRenderer& r : m_steppedRenderers)
                r.config->m_nextFrameSignal->setSignal();
            m_pipeline->setPlayState(QAVMediaPipeline::kStopped);
            return -1;
        }
        m_masterThread->callWorker(MSDMasterThread::kRequestRun);
    }
    return 0;
}

int32_t MSDPipelineAdapter::configInitDonePlaceInPause()
{
    MPLMutexLocker locker(m_interfaceMutex);
    if (!anyStreamAttached())
        return 0;
    uint64_t start = 0;
    {
        MPLMutexLocker monitorLocker(m_streamMonitor.mutex);
        start = m_streamMonitor.startPosition;
    }
    m_pipeline->setCurrentPosition(int64_t(start));
    if (!m_pipeline->setPlayState(QAVMediaPipeline::kPaused)) {
        std::fputs("MSDPipelineAdapter: the pipeline could not be paused at its start\n", stderr);
        return -1;
    }
    return 0;
}

bool MSDPipelineAdapter::setCurrentPosition(uint64_t scr)
{
    {
        MPLMutexLocker locker(m_streamMonitor.mutex);
        m_streamMonitor.startPosition = scr;
        m_streamMonitor.currentPosition = scr;
        m_streamMonitor.endOfStream = false;
    }
    return m_pipeline->setCurrentPosition(int64_t(scr));
}

bool MSDPipelineAdapter::setCurrentPosition(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags)
{
    {
        MPLMutexLocker locker(m_streamMonitor.mutex);
        m_streamMonitor.startPosition = uint64_t(current);
        m_streamMonitor.currentPosition = uint64_t(current);
        m_streamMonitor.endOfStream = false;
    }
    return m_pipeline->setCurrentPosition(current, currentFlags, stop, stopFlags);
}

void MSDPipelineAdapter::updatePosition(uint64_t candidate)
{
    MPLMutexLocker locker(m_streamMonitor.mutex);
    if (candidate > m_streamMonitor.currentPosition)
        m_streamMonitor.currentPosition = std::min(candidate, m_streamMonitor.streamDuration);
    if (m_streamMonitor.currentPosition >= m_streamMonitor.streamDuration)
        m_streamMonitor.endOfStream = true;
}

uint64_t MSDPipelineAdapter::clockPosition() const
{
    const uint64_t reference = m_pipeline->referenceTime();
    const uint64_t start = m_pipeline->startTime();
    MPLMutexLocker locker(m_streamMonitor.mutex);
    return m_streamMonitor.startPosition + (reference > start ? reference - start : 0);
}

void MSDPipelineAdapter::singleStreamClockCallback(uint64_t scr)
{
    MPLMutexLocker locker(m_streamMonitor.mutex);
    updatePosition(scr);
    MPLTimerManager::getSystemTime(m_streamMonitor.lastUpdate);
    if (m_callbackTarget)
        m_callbackTarget->processFrame(m_streamMonitor.currentPosition);
}

void MSDPipelineAdapter::clockCallback()
{
    if (m_pipeline->playState() != QAVMediaPipeline::kRunning)
        return;
    const uint64_t position = clockPosition();
    MPLMutexLocker locker(m_streamMonitor.mutex);
    updatePosition(position);
    MPLTimerManager::getSystemTime(m_streamMonitor.lastUpdate);
    if (m_videoStreamCount.load() > 0 && m_callbackTarget)
        m_callbackTarget->processFrame(m_streamMonitor.currentPosition);
}

uint64_t MSDPipelineAdapter::getProgressInSCR()
{
    MPLTimeValue now;
    MPLTimerManager::getSystemTime(now);
    MPLTimeValue last;
    {
        MPLMutexLocker locker(m_streamMonitor.mutex);
        last = m_streamMonitor.lastUpdate;
    }
    if (now.value - last.value > kClockIsStaleTime && m_pipeline->playState() == QAVMediaPipeline::kRunning)
        updatePosition(clockPosition());
    MPLMutexLocker locker(m_streamMonitor.mutex);
    return m_streamMonitor.currentPosition;
}

bool MSDPipelineAdapter::isEndOfStream()
{
    MPLMutexLocker locker(m_streamMonitor.mutex);
    return m_streamMonitor.endOfStream;
}

int32_t MSDPipelineAdapter::getState()
{
    MPLMutexLocker locker(m_interfaceMutex);
    switch (m_pipeline->playState()) {
    case QAVMediaPipeline::kRunning: return kStateRunning;
    case QAVMediaPipeline::kPaused: return kStatePaused;
    default: return kStateStopped;
    }
}

void MSDPipelineAdapter::StopDecoder()
{
    MPLMutexLocker locker(m_interfaceMutex);
    if (m_pipeline->playState() != QAVMediaPipeline::kStopped) {
        if (m_streamConfigCollection.m_adviseCookie) {
            m_pipeline->unadvise(m_streamConfigCollection.m_adviseCookie);
            m_streamConfigCollection.m_adviseCookie = nullptr;
        }
        if (m_masterThread) {
            m_masterThreadShouldExit = true;
            deleteMasterThread();
        }
        m_pipeline->setPlayState(QAVMediaPipeline::kStopped);
        deleteCallbackThread();
    }
    holdWake(false);
}

void MSDPipelineAdapter::masterThreadProc()
{
    const uint64_t step = m_step.load();
    uint64_t duration = 0;
    uint64_t start = 0;
    {
        MPLMutexLocker locker(m_streamMonitor.mutex);
        duration = m_streamMonitor.playbackDuration;
        start = m_streamMonitor.startPosition;
    }
    if (duration == 0)
        duration = m_longestVideo;
    std::vector<std::pair<MSDRenderConfigPtr, uint64_t>> configs;
    for (const SteppedRenderer& r : m_steppedRenderers)
        configs.emplace_back(r.config, r.assetDuration);
    m_duration = duration;
    m_nextSnapshotTime = start;
    const auto keepWaiting = [this] { return !m_masterThreadShouldExit.load(); };
    while (step != 0 && m_nextSnapshotTime < m_duration) {
        if (m_masterThreadShouldExit)
            break;
        const uint64_t snapshot = m_nextSnapshotTime;
        std::vector<MSDPipelineAdapterRenderFilterConfig*> active;
        for (const auto& [config, assetDuration] : configs)
            if (!config->m_clipRange.empty() && MSDClipRangeContains(config->m_clipRange, snapshot) && assetDuration > snapshot)
                active.push_back(config.get());
        for (auto* config : active)
            config->m_nextFrameSignal->setSignal();
        bool stopped = false;
        for (auto* config : active) {
            if (!waitWhile(config->m_renderDoneSignal, keepWaiting)) {
                stopped = true;
                break;
            }
            config->m_renderDoneSignal->resetSignal();
        }
        if (stopped)
            break;
        {
            MPLMutexLocker locker(m_streamMonitor.mutex);
            if (m_callbackTarget)
                m_callbackTarget->processFrame(snapshot);
        }
        m_nextSnapshotTime = snapshot + step;
    }
    m_renderersShouldExit = true;
    for (const auto& [config, assetDuration] : configs)
        config->m_nextFrameSignal->setSignal();
    for (const auto& [config, assetDuration] : configs)
        waitWhile(config->m_renderThreadExited, [this] {
            // A renderer whose graph is already stopped never answers; stopping ends the wait.
            return !m_masterThreadShouldExit.load() && m_pipeline->playState() == QAVMediaPipeline::kRunning;
        });
}

int32_t MSDPipelineAdapter::getDisplayedImage(const std::shared_ptr<DVDVideoAsset>& asset, uint64_t scr,
                                              QSize thumbnailSize, std::shared_ptr<Platform::Image>* image,
                                              int32_t displayMode, bool useOriginal)
{
    MPLMutexLocker locker(m_interfaceMutex);
    if (!asset)
        return 1;
    const auto started = std::chrono::steady_clock::now();
    const uint64_t duration = asset->getVideoAttributes()->duration;
    if (duration != 0 && scr >= duration)
        scr = duration - 1;
    if (m_streamConfigCollection.streamCount() == 1) {
        const auto& attached = m_streamConfigCollection.m_videoAssets.begin()->second;
        if (attached->getAssetFileName() != asset->getAssetFileName() || thumbnailSize != m_thumbnailImageSize
            || displayMode != m_thumbnailDisplayMode)
            DetachVideoStream(int32_t(m_streamConfigCollection.m_videoAssets.begin()->first));
    }
    bool failed = false;
    if (!anyStreamAttached()) {
        int32_t index = 0;
        failed = AttachVideoStreamWithAttributes(asset, thumbnailSize, useOriginal, kPixelFormatARGB, displayMode, &index) != 0;
    }
    if (!failed) {
        m_thumbnailDisplayMode = displayMode;
        m_pipeline->setCurrentPosition(int64_t(scr));
        for (const auto& [index, config] : m_streamConfigCollection.m_renderConfigs)
            config->resetSignals();
        // A pipeline that could not start draws nothing: its renderers are not waited for.
        const bool paused = m_pipeline->setPlayState(QAVMediaPipeline::kPaused);
        failed = !paused;
        for (const auto& [index, config] : m_streamConfigCollection.m_renderConfigs) {
            if (!paused)
                break;
            const auto attached = m_streamConfigCollection.m_videoAssets.find(index);
            if (!config->m_renderDoneSignal || config->m_clipRange.empty() || !MSDClipRangeContains(config->m_clipRange, scr)
                || attached == m_streamConfigCollection.m_videoAssets.end()
                || attached->second->getVideoAttributes()->duration <= scr)
                continue;
            config->m_renderDoneSignal->wait(kMPLInfinite);
            config->m_renderDoneSignal->resetSignal();
        }
        for (const auto& [index, config] : m_streamConfigCollection.m_renderConfigs)
            if (config->m_renderErrorSignal && config->m_renderErrorSignal->wait(0) == kMPLWaitOK)
                failed = true;
        const _StreamConfig* first = m_streamConfigCollection.flatArray();
        if (!failed && first && first->height > 0) {
            if (image) {
                MPLMutexLocker monitorLocker(m_streamMonitor.mutex);
                *image = QAVImageRepExtensions::imageWithQAVImageRepWithCopyOfBitmapData(
                    first->buffer, uint32_t(first->bufferSize / first->height), QSizeF(first->width, first->height), 4);
            }
            m_thumbnailImageSize = thumbnailSize;
        } else {
            failed = true;
        }
        m_pipeline->setPlayState(QAVMediaPipeline::kStopped);
    }
    if (failed) {
        if (const auto highest = m_streamConfigCollection.highestIndex())
            DetachVideoStream(int32_t(m_streamConfigCollection.m_streamConfigs.begin()->first));
        m_thumbnailImageSize = QSize();
    }
    mplInstrumentation_recordTime(QStringLiteral("getDisplayImage() Call"),
                                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return failed ? 1 : 0;
}

int32_t MSDPipelineAdapter::getFirstDisplayedImage(const std::shared_ptr<DVDVideoAsset>& asset, uint64_t gop,
                                                   QSize thumbnailSize, std::shared_ptr<Platform::Image>* image,
                                                   int32_t displayMode, bool useOriginal)
{
    MPLMutexLocker locker(m_interfaceMutex);
    _VideoAccessUnitDescriptor d;
    uint64_t scr = 0;
    if (asset && asset->getNthGOPDescriptor(gop, &d) == 0)
        scr = d.pts;
    return getDisplayedImage(asset, scr, thumbnailSize, image, displayMode, useOriginal);
}
