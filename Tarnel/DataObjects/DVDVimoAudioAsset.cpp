#include "DataObjects/DVDVimoAudioAsset.h"

#include "CoreUtils/FileUtils.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/DVDVimoMovieChecks.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Pellador/VimoSamples.h"
#include "Runtime/Format.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

using namespace std::chrono_literals;

const bool kVimoAudioRegistered = DVDRegisterAudioAssetKind<DVDVimoAudioAsset>(4, "DVDVimoAudioAsset");
// The sound of a movie with video loads as the same kind.
const bool kVimoVideoAudioRegistered = DVDAudioAsset::registerKind(
    DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO,
    [](DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
       const QString& format) -> std::shared_ptr<DVDAudioAsset> {
        return DVDVimoAudioAsset::createAsset(project, name, parent, file, format,
                                              DVDAsset::eASSETFORMAT_VIDEOAUDIO_VIMO);
    },
    [] { return std::make_shared<DVDVimoAudioAsset>(); });

constexpr uint64_t kTicksPerSecond = 27000000;
// How long a reader waits for the converter's next buffer (the converter keeps well ahead).
constexpr auto kReadWait = 10001ms;
// How long a start waits for the converter thread to become active or fail.
constexpr auto kStartWait = 60s;

QString audioResolvedPath(const QString& path)
{
    FileUtils::FSSpec spec;
    if (FileUtils::getFSSpec(&spec, path, true) != 0)
        return QString();
    return spec.path;
}

void logAssertion(const char* what)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                      QStringLiteral("Assertion failed: %s"), what);
}

// The first sound track of the movie and its media.
int16_t firstSoundMedia(QAVVimoMovie movie, QAVVimoMedia* media)
{
    QAVVimoTrack track = QAVVimoGetMovieIndTrackType(movie, 1, Platform::fourCC("soun"));
    if (!track)
        return -2009;
    *media = QAVVimoGetTrackMedia(track);
    return *media ? 0 : -2008;
}

} // namespace

DVDVimoAudioAsset::~DVDVimoAudioAsset()
{
    StopAudioConverter();
}

// ===================================================================================== creation

QString DVDVimoAudioAsset::nameStringForAsset(const QString& path)
{
    return DVDVimoMovieChecks::assetName(QStringLiteral("AssetNameFormat_VimoAudio"), path);
}

namespace {
// The disc's sound of a movie or sound file is stereo: a file of more channels is mixed down, and the
// project log says so when it is imported.
void logMixedDown(DVDProject* project, const QString& path, uint32_t channels)
{
    if (channels <= 2 || !project)
        return;
    const QString text = DVDAssetImportError::localizedText(QStringLiteral("SoundMixedDownToStereoLog"));
    if (text.isEmpty())
        return;
    const QString entry = Platform::formatString(
        text, {Platform::FormatArg(QFileInfo(path).fileName()), Platform::FormatArg(QString::number(channels))});
    DVDDialogManagerInterface::sendLogStringForProject(entry, project, DVDDialogManagerInterface::kImportLog, 0, false);
}

// AC-3 and DTS elementary files belong to their own kinds, also when those refuse them.
bool isElementaryAudio(const QString& path)
{
    return DVDAC3AudioAsset::quickFileTypeValidation(path) || DVDDTSAudioAsset::quickFileTypeValidation(path);
}
} // namespace

std::shared_ptr<DVDAsset> DVDVimoAudioAsset::createAsset(DVDProject* project, Tarnelobject* parent,
                                                         const QString& path, const VimoMovieInfo* reusedInfo)
{
    // Made from a file alone (the asset classes' search), the file must look like a movie or sound
    // file first: the media layer opens far more than movies (any text, say).
    if (path.isEmpty() || isElementaryAudio(path) || !quickFileTypeValidation(path))
        return nullptr;
    return createAsset(project, nameStringForAsset(path), parent, path, formatStringForAssetType(kFormat), kFormat,
                       reusedInfo);
}

std::shared_ptr<DVDVimoAudioAsset> DVDVimoAudioAsset::createAsset(DVDProject* project, const QString& name,
                                                                  Tarnelobject* parent, const QString& file,
                                                                  const QString& format, int32_t fType,
                                                                  const VimoMovieInfo* reusedInfo)
{
    return DVDVimoMovieChecks::createAsset<DVDVimoAudioAsset>(
        fType == eASSETFORMAT_AUDIO_VIMO || fType == eASSETFORMAT_VIDEOAUDIO_VIMO, project, name, parent, file, format,
        fType, reusedInfo);
}

bool DVDVimoAudioAsset::initWithInfo(DVDProject* project, const QString& name, Tarnelobject* parent,
                                     const QString& file, const QString& format, int32_t fType,
                                     const VimoMovieInfo* reusedInfo)
{
    // The base initialiser records the file and runs the base association.
    if (!DVDAsset::init(project, name, parent, true, file, format, eASSETTYPE_AUDIO, fType))
        return false;
    _localInitDVDAudioAsset(fType);
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    const bool associated = associateWithInfo(file, reusedInfo);
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    if (!associated) {
        unRegister();
        return false;
    }
    logMixedDown(project, file, m_SourceChannels);
    m_EncodedAsset.reset();
    m_CheckedExistingAIFFFiles = false;
    resetConversionState();
    return true;
}

bool DVDVimoAudioAsset::associateWithFile(const QString& path)
{
    return DVDVimoMovieChecks::associateRecordingOutcome(
        *this, path, kVimoAudioNotAssociated, [&] { _associateWithFile_DVDAsset_(path); },
        [&](const VimoMovieInfo& info) { return _associateWithFile_DVDAsset_(path) && associateWithInfo(path, &info); });
}

bool DVDVimoAudioAsset::associateWithInfo(const QString& path, const VimoMovieInfo* info)
{
    QElapsedTimer timer;
    timer.start();
    _AudioAttributes attributes = *_audioSpec->attributes(nullptr);
    uint32_t sourceChannels = 0;
    if (getAudioAttributesFromFile(path, &attributes, info, &sourceChannels) != 0)
        return false;
    if (!isValidAssetForProject(getProject(), path, info))
        return false;
    StopAudioConverter();
    m_SourceChannels = sourceChannels;
    _audioSpec->setAttributes(attributes);
    setEncodedAsset(nullptr);
    m_CheckedExistingAIFFFiles = false;
    setPropertiesFromAttributes();
    recalcSizeAndDuration(true);
    QAVAssetPerformanceRecorder::shared().recordTime(performanceRegistration(QStringLiteral("Associate With File")),
                                                     QStringLiteral("DVDVimoAudioAsset"), QFileInfo(path).fileName(),
                                                     double(timer.nsecsElapsed()) / 1e9);
    return true;
}

// ===================================================================================== attributes

int32_t DVDVimoAudioAsset::getAudioAttributesFromFile(const QString& path, _AudioAttributes* a,
                                                      const VimoMovieInfo* reusedInfo, uint32_t* sourceChannels)
{
    if (!a)
        return -1;
    FileUtils::FSSpec spec;
    if (int16_t status = FileUtils::getFSSpec(&spec, path, true); status != 0)
        return status;
    VimoMovieInfo info;
    if (reusedInfo)
        info = *reusedInfo;
    else if (int16_t status = VimoAccess::getVimoMovieInfo(&info, nullptr, spec.path); status != 0)
        return status;
    if (info.kind != eASSETFORMAT_AUDIO_VIMO && info.kind != eASSETFORMAT_VIDEOAUDIO_VIMO)
        return -1;
    a->type = info.kind;
    a->sampleRate = 48000;
    a->samplePerFrame = 80;
    a->channels = 2;
    a->mode = 4;
    a->bitsPerSample = 16;
    a->bitRate = 1536000;
    a->bytesPerFrame = kBytesPerFrame;
    a->durationPerFrame = kDurationPerFrame;
    a->startTimeCode = uint64_t(std::floor(info.audioStart / double(kDurationPerFrame) * double(kDurationPerFrame)));
    a->encodedFileSize = uint64_t(std::floor(48.0 * info.duration * 2.0 * 2.0 / 27000.0));
    a->wordSwap = false;
    a->startOffset = 0;
    // The stream runs from the movie's start: the silence before a late sound, then the whole sound.
    // Counted from the sound's start alone, a late sound would lose its end by as much as it is late.
    a->totalFrames = uint64_t(std::floor((double(a->startTimeCode) + info.audioDuration) / double(kDurationPerFrame)));
    a->duration = a->totalFrames * kDurationPerFrame;
    a->samplePerPESPacket = DVDPCMAudioAsset::getPCMPacketDataSize(2, 48000, 16);
    uint64_t fileSize = 0;
    QByteArray none;
    if (readFileHead(spec.path, 0, &none, &fileSize))
        a->originalFileSize = fileSize;

    QAVVimoMovie movie = nullptr;
    int16_t status = QAVVimoNewMovieFromFile(spec.path, &movie);
    if (status != 0)
        return status;
    QAVVimoMedia media = nullptr;
    status = firstSoundMedia(movie, &media);
    if (status == 0)
        status = setBasicAudioDescription(media, a, sourceChannels);
    QAVVimoDisposeMovie(movie);
    return status;
}

int16_t DVDVimoAudioAsset::setBasicAudioDescription(QAVVimoMedia media, _AudioAttributes* a, uint32_t* sourceChannels)
{
    QAVVimoSoundDescription description;
    if (int16_t status = QAVVimoGetMediaSoundDescription(media, &description); status != 0)
        return status;
    if (sourceChannels)
        *sourceChannels = uint32_t(std::max<int16_t>(description.numChannels, 0));
    a->originalBitsPerSample = uint64_t(std::max<int16_t>(description.sampleSize, 0));
    a->originalSampleRate = uint32_t(std::max(description.sampleRate, 0.0));
    return 0;
}

bool DVDVimoAudioAsset::quickFileTypeValidation(const QString& path)
{
    if (vimoAudioFileExtensions().contains(QFileInfo(path).suffix().toUpper()))
        return true;
    if (DVDVimoAssetUtils::isMpegElementaryStreamPath(path))
        return false;
    // The content decides where the platform's file type codes would.
    return DVDVimoMovieChecks::looksLikeMovieOrSoundFile(path);
}

bool DVDVimoAudioAsset::isValidFileType(const QString& path, bool quickCheck, int32_t)
{
    if (isElementaryAudio(path) || !quickFileTypeValidation(path))
        return false;
    if (quickCheck)
        return true;
    _AudioAttributes attributes;
    return getAudioAttributesFromFile(path, &attributes) == 0;
}

bool DVDVimoAudioAsset::isValidAssetForProject(DVDProject* project, const QString& path, const VimoMovieInfo* given)
{
    VimoMovieInfo info;
    if (!DVDVimoMovieChecks::movieInfo(path, given, &info))
        return false;
    // The sound is always exported, whatever the video does.
    return DVDVimoMovieChecks::fitsProject(project, path, info, info.kind == eASSETFORMAT_VIDEOAUDIO_VIMO, false,
                                           nullptr, true);
}

// ===================================================================================== encoded file

DVDAsset* DVDVimoAudioAsset::getPreviewAsset()
{
    if (m_EncodedAsset && m_EncodedAsset->getParsingState() == ePARSESTATE_PARSED)
        return m_EncodedAsset.get();
    return this;
}

// ===================================================================================== access units

int32_t DVDVimoAudioAsset::getAudioAUDescAtScr(uint64_t scr, _AudioAccessUnitDescriptor* desc)
{
    if (m_EncodedAsset)
        return m_EncodedAsset->getAudioAUDescAtScr(scr, desc);
    const uint64_t perFrame = getAudioDurationPerFrame();
    if (perFrame == 0) {
        logAssertion("durationPerFrame");
        return kAudioAUBeyondEnd;
    }
    return getAudioAUDescAtauID(scr / perFrame, desc);
}

int32_t DVDVimoAudioAsset::getAudioAUDescAtauID(uint64_t n, _AudioAccessUnitDescriptor* desc)
{
    if (m_EncodedAsset)
        return m_EncodedAsset->getAudioAUDescAtauID(n, desc);
    if (!desc || n >= getAudioTotalFrames())
        return kAudioAUBeyondEnd;
    desc->size = kBytesPerFrame;
    desc->duration = kDurationPerFrame;
    desc->auID = n;
    desc->pts = n * kDurationPerFrame;
    desc->offset = desc->actualOffset = n * kBytesPerFrame;
    desc->prevOffset = n == 0 ? 0 : (n - 1) * kBytesPerFrame;
    desc->prevPTS = n == 0 ? 0 : (n - 1) * kDurationPerFrame;
    return 0;
}

// ===================================================================================== live conversion

uint64_t DVDVimoAudioAsset::liveStreamSize() const
{
    const _AudioAttributes& a = attributes();
    return std::max<uint64_t>(a.encodedFileSize, a.totalFrames * a.bytesPerFrame);
}

uint64_t DVDVimoAudioAsset::leadingSilenceBytes() const
{
    const _AudioAttributes& a = attributes();
    if (a.durationPerFrame == 0)
        return 0;
    return a.startTimeCode / a.durationPerFrame * a.bytesPerFrame;
}

void DVDVimoAudioAsset::resetConversionState()
{
    for (int i = 0; i < 2; ++i) {
        m_dataBuffer[i] = DataBuff();
        m_dataBuffer[i].index = i;
    }
    m_NextBuffToRead = m_NextBuffToWrite = 0;
    m_MaxOutputBuffer = 0;
    m_StopTranscoder = false;
    m_lastBufferReceived = false;
    m_ConverterStarted = false;
    m_TranscoderLoopExitError = 0;
    m_EOFPos = ~0ull;
    m_MediaSampleDuration = 1;
}

void DVDVimoAudioAsset::setExitError(int32_t status)
{
    std::lock_guard lock(m_BuffMutex);
    m_TranscoderLoopExitError = uint32_t(status);
    m_BuffChanged.notify_all();
}

int32_t DVDVimoAudioAsset::startAudioConverter(uint32_t bufferSize, uint64_t* time)
{
    if (m_ConverterStarted || m_EncodedAsset)
        return 0;
    const _AudioAttributes& a = attributes();
    if (bufferSize < 4)
        return kVimoAudioConverterFailed;
    uint64_t frames = 0;
    if (time) {
        if (*time >= a.duration)
            return kAudioAUBeyondEnd;
        if (a.durationPerFrame == 0) {
            logAssertion("durationPerFrame");
            return kAudioAUBeyondEnd;
        }
        frames = *time / a.durationPerFrame;
        *time = frames * a.durationPerFrame;
    }
    if (m_ConverterThread.joinable())
        m_ConverterThread.join();
    m_EOFPos = liveStreamSize() - 1;
    m_lastBufferReceived = false;
    m_MaxOutputBuffer = bufferSize;
    for (int i = 0; i < 2; ++i) {
        DataBuff& b = m_dataBuffer[i];
        b.storage.assign(bufferSize, 0);
        b.currentBuffPtr = b.BaseBuffPtr = b.storage.data();
        b.size = bufferSize;
        b.state = DataBuff::kFree;
        b.index = i;
        b.lastBuffer = false;
    }
    m_MediaSampleDuration = 1;
    m_AssetFileOffset = frames * a.bytesPerFrame;
    m_StopTranscoder = false;
    m_TranscoderLoopExitError = 0;
    m_NextBuffToWrite = m_NextBuffToRead = 0;
    m_ConverterStarted = true;
    m_ConverterThread = std::thread([this] { converterThreadBody(); });

    std::unique_lock lock(m_BuffMutex);
    const bool settled = m_BuffChanged.wait_for(lock, kStartWait, [this] {
        return m_TranscodingActive.load() || m_TranscoderLoopExitError.load() != 0;
    });
    const int32_t exit = int32_t(m_TranscoderLoopExitError.load());
    lock.unlock();
    if (exit != 0 || !settled) {
        StopAudioConverter();
        return exit != 0 ? exit : kVimoAudioConverterFailed;
    }
    return 0;
}

void DVDVimoAudioAsset::StopAudioConverter()
{
    {
        std::lock_guard lock(m_BuffMutex);
        m_StopTranscoder = true;
        m_BuffChanged.notify_all();
    }
    if (m_ConverterThread.joinable())
        m_ConverterThread.join();
    m_ConverterStarted = false;
}

DVDVimoAudioAsset::DataBuff* DVDVimoAudioAsset::getDataBuffForWrite()
{
    std::unique_lock lock(m_BuffMutex);
    DataBuff& b = m_dataBuffer[m_NextBuffToWrite];
    // The reader frees buffers as it goes; a stop ends the wait at once.
    while (b.state != DataBuff::kFree && !m_StopTranscoder)
        m_BuffChanged.wait_for(lock, 100ms);
    if (m_StopTranscoder)
        return nullptr;
    m_NextBuffToWrite = (m_NextBuffToWrite + 1) % 2;
    b.state = DataBuff::kFilling;
    return &b;
}

DVDVimoAudioAsset::DataBuff* DVDVimoAudioAsset::getDataBuffForRead()
{
    if (m_NextBuffToRead != 0 && m_NextBuffToRead != 1)
        return nullptr;
    std::unique_lock lock(m_BuffMutex);
    DataBuff& b = m_dataBuffer[m_NextBuffToRead];
    const bool filled = m_BuffChanged.wait_for(lock, kReadWait, [&] {
        return b.state == DataBuff::kFilled || m_StopTranscoder.load() ||
               (m_TranscoderLoopExitError.load() != 0 && !m_TranscodingActive.load());
    });
    if (!filled || m_StopTranscoder || b.state != DataBuff::kFilled)
        return nullptr;
    return &b;
}

int32_t DVDVimoAudioAsset::disposeUsedDataBuff(DataBuff* b, uint32_t used)
{
    if (!b)
        return kVimoAudioOverDispose;
    std::lock_guard lock(m_BuffMutex);
    if (used > b->size)
        return kVimoAudioOverDispose;
    if (used == b->size) {
        b->size = m_MaxOutputBuffer;
        b->currentBuffPtr = b->BaseBuffPtr;
        b->state = DataBuff::kFree;
        m_NextBuffToRead = (b->index + 1) % 2;
        m_BuffChanged.notify_all();
    } else {
        b->size -= used;
        b->currentBuffPtr += used;
    }
    return 0;
}

bool DVDVimoAudioAsset::fillBufferDataProc(const void** data, int64_t* frames, int64_t* bytes)
{
    *data = nullptr;
    *frames = *bytes = 0;
    if (m_GetMediaAtThisTime >= m_SourceDuration || !m_IsThereMoreSource) {
        m_IsThereMoreSource = false;
        return false;
    }
    const _AudioAttributes& a = attributes();
    if (a.bytesPerFrame == 0) {
        logAssertion("bytesPerFrame");
        m_IsThereMoreSource = false;
        return false;
    }
    const int64_t maxSamples = int64_t(kSourceBufferSize / a.bytesPerFrame * a.samplePerFrame);
    QAVVimoMediaSample sample;
    const int16_t status = QAVVimoGetMediaSample2(m_SourceMedia, m_SourceData.data(), int64_t(m_SourceData.size()),
                                                  m_GetMediaAtThisTime, maxSamples, &sample);
    if (status != 0 || sample.size <= 0 || sample.sampleCount <= 0) {
        m_IsThereMoreSource = false;
        return false;
    }
    m_MediaSampleDuration = int32_t(std::max<int64_t>(sample.decodeDuration, 1));
    m_GetMediaAtThisTime = sample.decodeTime + sample.sampleCount * m_MediaSampleDuration;
    *data = m_SourceData.data();
    *frames = sample.sampleCount * m_MediaSampleDuration;
    *bytes = sample.size;
    return true;
}

void DVDVimoAudioAsset::converterThreadBody()
{
    QAVVimoEnterMoviesOnThread(0);
    QAVVimoMovie movie = nullptr;
    QAVVimoSoundConverter converter = nullptr;
    auto finish = [&](int32_t status) {
        if (converter)
            QAVVimoSoundConverterClose(converter);
        if (movie)
            QAVVimoDisposeMovie(movie);
        m_SourceData.clear();
        m_SourceData.shrink_to_fit();
        m_SourceMedia = nullptr;
        {
            std::lock_guard lock(m_BuffMutex);
            if (status != 0)
                m_TranscoderLoopExitError = uint32_t(status);
            m_TranscodingActive = false;
            m_BuffChanged.notify_all();
        }
        QAVVimoExitMoviesOnThread();
    };

    const QString path = audioResolvedPath(getAssetFileName());
    if (path.isEmpty() || QAVVimoNewMovieFromFile(path, &movie) != 0 || firstSoundMedia(movie, &m_SourceMedia) != 0)
        return finish(kVimoAudioSourceUnusable);
    QAVVimoSoundDescription description;
    if (QAVVimoGetMediaSoundDescription(m_SourceMedia, &description) != 0)
        return finish(kVimoAudioSourceUnusable);
    QAVVimoSoundFormat in{description.dataFormat, description.numChannels, description.sampleSize,
                          description.sampleRate};
    QAVVimoSoundFormat out{Platform::fourCC("twos"), 2, 16, 48000.0};
    if (QAVVimoSoundConverterOpen(in, out, &converter) != 0)
        return finish(kVimoAudioConverterFailed);
    const uint32_t on = 1, channels = 2;
    const double rate = 48000.0;
    QAVVimoSoundConverterSetInfo(converter, kQAVVimoConverterVBR, &on);
    QAVVimoSoundConverterSetInfo(converter, kQAVVimoConverterSampleRate, &rate);
    QAVVimoSoundConverterSetInfo(converter, kQAVVimoConverterChannels, &channels);
    if (!description.extensions.isEmpty() &&
        QAVVimoSoundConverterSetInfo(converter, kQAVVimoConverterDecompressionConfig, description.extensions.constData()) != 0) {
        const int16_t status =
            QAVVimoSoundConverterSetInfo(converter, kQAVVimoConverterDecompressionParams, description.extensions.constData());
        if (status != 0 && status != kQAVVimoUnknownSetting)
            return finish(kVimoAudioConverterFailed);
    }

    // Where the source starts: the read position past the leading silence, in source frames.
    const _AudioAttributes& a = attributes();
    const uint64_t silence = leadingSilenceBytes();
    const uint64_t skip = m_AssetFileOffset > silence ? m_AssetFileOffset - silence : 0;
    if (a.bitsPerSample == 0 || a.channels == 0 || a.sampleRate == 0) {
        logAssertion(a.bitsPerSample == 0 ? "bitsPerSample" : a.channels == 0 ? "channels" : "sampleRate");
        return finish(kVimoAudioConverterFailed);
    }
    const uint64_t samples = skip * 8 / a.bitsPerSample / a.channels;
    m_GetMediaAtThisTime = int64_t(std::floor(double(samples) * m_MediaSampleDuration * a.originalSampleRate /
                                              double(a.sampleRate)));
    m_SourceDuration = QAVVimoGetMediaDuration(m_SourceMedia);
    m_IsThereMoreSource = true;
    try {
        m_SourceData.assign(kSourceBufferSize, 0);
    } catch (const std::bad_alloc&) {
        return finish(kVimoAudioConverterFailed);
    }
    QAVVimoSoundConverterSetFillProc(converter, [this](QAVVimoSoundSource* source) {
        int64_t frames = 0, bytes = 0;
        const bool more = fillBufferDataProc(&source->buffer, &frames, &bytes);
        source->sampleCount = frames;
        source->bufferSize = bytes;
        return more;
    });
    {
        std::lock_guard lock(m_BuffMutex);
        m_TranscodingActive = true;
        m_BuffChanged.notify_all();
    }

    int32_t status = 0;
    while (!m_StopTranscoder && status == 0) {
        DataBuff* b = getDataBuffForWrite();
        if (!b)
            break;
        uint32_t written = 0, flags = 0;
        if (QAVVimoSoundConverterFillBuffer(converter, b->currentBuffPtr, b->size, &written, &flags) != 0) {
            status = kVimoAudioConverterFailed;
            std::lock_guard lock(m_BuffMutex);
            b->state = DataBuff::kFree;
            break;
        }
        const bool last = !(flags & kQAVVimoSoundConverterHasLeftOverData) || written == 0;
        std::lock_guard lock(m_BuffMutex);
        b->lastBuffer = last;
        b->size = written;
        b->state = DataBuff::kFilled;
        m_BuffChanged.notify_all();
        if (last)
            break;
    }
    finish(status);
}

int32_t DVDVimoAudioAsset::seekToPosition(uint64_t* position)
{
    if (!position)
        return -50;
    uint64_t p = *position;
    if (p > m_EOFPos)
        return kAudioAUBeyondEnd;
    const uint64_t silence = leadingSilenceBytes();
    if (m_AssetFileOffset >= silence && p > m_AssetFileOffset && p - m_AssetFileOffset < 4ull * m_MaxOutputBuffer) {
        uint64_t toSkip = p - m_AssetFileOffset;
        while (toSkip > 0) {
            DataBuff* b = getDataBuffForRead();
            if (!b)
                return kVimoAudioNoBuffer;
            const uint32_t take = uint32_t(std::min<uint64_t>(b->size, toSkip));
            const bool last = b->lastBuffer && take == b->size;
            disposeUsedDataBuff(b, take);
            toSkip -= take;
            m_AssetFileOffset += take;
            if (last) {
                m_lastBufferReceived = true;
                break;
            }
        }
        return 0;
    }
    const _AudioAttributes& a = attributes();
    if (a.bytesPerFrame == 0) {
        logAssertion("bytesPerFrame");
        return kAudioAUBeyondEnd;
    }
    p = p / a.bytesPerFrame * a.bytesPerFrame;
    *position = p;
    const uint32_t size = m_MaxOutputBuffer;
    StopAudioConverter();
    uint64_t time = p / a.bytesPerFrame * a.durationPerFrame;
    if (time >= a.duration) {
        // Past the sound but inside the stream: the converter starts at the end and gives silence.
        m_EOFPos = liveStreamSize() - 1;
        m_ConverterStarted = true;
        m_lastBufferReceived = true;
        m_AssetFileOffset = p;
        return 0;
    }
    return startAudioConverter(size, &time);
}

int32_t DVDVimoAudioAsset::read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead, bool rawMode)
{
    if (m_EncodedAsset)
        return m_EncodedAsset->read(buffer, numBytes, filePos, pBytesRead, rawMode);
    if (pBytesRead)
        *pBytesRead = 0;
    if (!m_ConverterStarted)
        return kVimoAudioNotConverting;
    if (filePos > m_EOFPos)
        return kVimoAudioReadPastEnd;
    if (!buffer && numBytes > 0)
        return kAudioReadWithoutBuffer;
    QElapsedTimer timer;
    timer.start();
    int32_t status = 0;
    if (filePos != m_AssetFileOffset) {
        uint64_t position = filePos;
        if ((status = seekToPosition(&position)) != 0)
            return status;
        if (position < filePos) {
            // A restart lands on the frame that holds the position; the bytes before it are dropped
            // so that the caller gets the bytes it asked for.
            std::vector<uint8_t> lead(size_t(filePos - position));
            uint64_t dropped = 0;
            status = deliver(lead.data(), lead.size(), &dropped);
            if (status == 0 && dropped < lead.size())
                status = kVimoAudioShortRead;
            if (status != 0)
                return status;
        }
    }
    uint64_t done = 0;
    status = deliver(static_cast<uint8_t*>(buffer), numBytes, &done);
    if (done < numBytes && status == 0)
        status = kVimoAudioShortRead;
    if (pBytesRead)
        *pBytesRead = done;
    QAVAssetPerformanceRecorder::shared().recordTime(performanceRegistration(QStringLiteral("Read Access Unit")),
                                                     QStringLiteral("DVDVimoAudioAsset"),
                                                     QFileInfo(getAssetFileName()).fileName(),
                                                     double(timer.nsecsElapsed()) / 1e9);
    return status;
}

int32_t DVDVimoAudioAsset::deliver(uint8_t* out, uint64_t numBytes, uint64_t* delivered)
{
    const uint64_t silence = leadingSilenceBytes();
    uint64_t done = 0;
    int32_t status = 0;
    while (done < numBytes) {
        const uint64_t at = m_AssetFileOffset + done;
        if (at < silence) {
            const uint64_t n = std::min(silence - at, numBytes - done);
            std::memset(out + done, 0, n);
            done += n;
            continue;
        }
        if (!m_lastBufferReceived) {
            DataBuff* b = getDataBuffForRead();
            if (!b) {
                status = kVimoAudioNoBuffer;
                break;
            }
            const uint32_t n = uint32_t(std::min<uint64_t>(b->size, numBytes - done));
            std::memcpy(out + done, b->currentBuffPtr, n);
            const bool last = b->lastBuffer && n == b->size;
            disposeUsedDataBuff(b, n);
            done += n;
            if (last)
                m_lastBufferReceived = true;
            continue;
        }
        if (at <= m_EOFPos) {
            const uint64_t n = std::min(numBytes - done, m_EOFPos + 1 - at);
            std::memset(out + done, 0, n);
            done += n;
        }
        break;
    }
    m_AssetFileOffset += done;
    *delivered = done;
    return status;
}

// ===================================================================================== archive

void DVDVimoAudioAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDAudioAsset::encodeWithCoder(coder);
    coder.encodeObject(m_EncodedAsset.get());
    coder.encodeChar(m_CheckedExistingAIFFFiles ? 1 : 0);
}

void DVDVimoAudioAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDAudioAsset::initWithCoder(coder);
    m_EncodedAsset = std::dynamic_pointer_cast<DVDPCMAudioAsset>(coder.decodeObject());
    m_CheckedExistingAIFFFiles = coder.decodeChar() != 0;
    resetConversionState();
}
