#include "VimoAccess/VimoAccess.h"

#include "Pellador/ResourceFile.h"
#include "Runtime/Log.h"

#include <QFileInfo>
#include <QRecursiveMutex>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

int32_t gVimoVersion = 0;
std::unique_ptr<QRecursiveMutex> gVimoGWLock;
std::mutex gInitMutex;

QRecursiveMutex& movieLock()
{
    std::lock_guard guard(gInitMutex);
    if (!gVimoGWLock)
        gVimoGWLock = std::make_unique<QRecursiveMutex>();
    return *gVimoGWLock;
}

using Platform::fourCC;

} // namespace

int32_t VimoAccess::vimoVersion()
{
    if (!gVimoVersion)
        gVimoVersion = QAVVimoGetVersion();
    return gVimoVersion;
}

int16_t VimoAccess::vimoInit()
{
    const int16_t status = QAVVimoEnterMovies();
    if (status != 0)
        return status;
    movieLock();
    return 0;
}

void VimoAccess::vimoRelease()
{
    std::lock_guard guard(gInitMutex);
    gVimoGWLock.reset();
}

bool VimoAccess::isOpenGOPMediaType(uint32_t codecType)
{
    return codecType == fourCC("hdv2") || codecType == fourCC("hdv3");
}

bool VimoAccess::isHDVMediaType(uint32_t codecType)
{
    return codecType >= fourCC("hdv1") && codecType <= fourCC("hdv7");
}

bool VimoAccess::isH264MediaType(uint32_t codecType)
{
    return codecType == fourCC("avc1");
}

bool VimoAccess::isGenericHDMediaType(uint32_t codecType)
{
    return isHDVMediaType(codecType) || isH264MediaType(codecType);
}

uint32_t VimoAccess::getSourceTypeFromVideoMedia(QAVVimoMedia media)
{
    uint32_t format = 0;
    QAVVimoGetMediaSampleDescription(media, &format, nullptr);
    return format;
}

double VimoAccess::preciseTimeScale(int32_t rate)
{
    switch (rate) {
    case 2997:
        return 2997.002997002997;
    case 5994:
        return 5994.005994005994;
    case 23976:
        return 23976.02397602398;
    default:
        return rate;
    }
}

double VimoAccess::preciseTimeScaleForVimoH264(int32_t rate)
{
    if (rate == 30)
        return 29.97002997002997;
    if (rate == 60)
        return 59.94005994005994;
    return preciseTimeScale(rate);
}

int16_t VimoAccess::getVimoMovieInfo(VimoMovieInfo* info, uint8_t* finderInfo, const QString& path)
{
    if (!info)
        return -50;
    const QFileInfo file(path);
    if (!file.exists()) {
        Platform::systemLog(QStringLiteral("%1: no such file").arg(path));
        return -43;
    }
    if (finderInfo) {
        std::memset(finderInfo, 0, 16);
        uint32_t type = 0, creator = 0;
        if (QAVVimoGetFileTypeAndCreator(file.canonicalFilePath(), &type, &creator)) {
            for (int i = 0; i < 4; ++i) {
                finderInfo[i] = uint8_t(type >> (24 - 8 * i));
                finderInfo[4 + i] = uint8_t(creator >> (24 - 8 * i));
            }
        }
    }
    QMutexLocker lock(&movieLock());
    QAVVimoMovie movie = nullptr;
    int16_t status = QAVVimoNewMovieFromFile(file.canonicalFilePath(), &movie);
    if (status == 0) {
        status = VimoAccessReadInfo(info, movie);
        QAVVimoDisposeMovie(movie);
    }
    if (status != 0)
        Platform::systemLog(QStringLiteral("%1: no movie information (status %2)").arg(path).arg(status));
    return status;
}

int16_t VimoAccess::getVimoMovieInfo(VimoMovieInfo* info, QAVVimoMovie movie)
{
    QMutexLocker lock(&movieLock());
    return VimoAccessReadInfo(info, movie);
}

int16_t getMediaDataDurationAndSize(QAVVimoMedia media, QAVVimoTrack track, uint32_t flags, int64_t* decodeStart,
                                    int64_t* decodeEnd, int64_t* duration, int64_t* dataSize)
{
    const bool trackMode = flags & kMediaDataTrackMode;
    if (!media || (trackMode && !track))
        return -50;
    int16_t status = 0;
    int64_t length = 0, start = 0, end = 0;
    if (trackMode) {
        length = QAVVimoGetTrackDuration(track);
        if (decodeStart || decodeEnd)
            status = QAVVimoGetMediaDecodeRange(media, &start, &end);
    } else {
        length = (flags & kMediaDataDisplayTimes) ? QAVVimoGetMediaDisplayDuration(media) : QAVVimoGetMediaDuration(media);
    }
    if (decodeStart)
        *decodeStart = start;
    if (decodeEnd)
        *decodeEnd = end;
    if (duration)
        *duration = length;
    if (dataSize)
        *dataSize = status == 0 ? QAVVimoGetMediaDataSize(media) : 0;
    return status;
}

int16_t VimoAccessReadInfo(VimoMovieInfo* info, QAVVimoMovie movie)
{
    if (!info || !movie)
        return -50;
    std::memset(info, 0, sizeof *info);
    info->readFlag = 1;
    info->depth = 32;
    const QAVVimoRect box = QAVVimoGetMovieBox(movie);
    info->width = uint32_t(box.right - box.left);
    info->height = uint32_t(box.bottom - box.top);
    info->left = box.left;
    info->top = box.top;
    const int64_t scale = QAVVimoGetMovieTimeScale(movie);
    if (scale <= 0)
        return -2010;
    info->duration = double(QAVVimoGetMovieDuration(movie) * 27000000 / scale);

    if (QAVVimoTrack video = QAVVimoGetMovieIndTrackType(movie, 1, fourCC("vfrr"))) {
        if (QAVVimoMedia media = QAVVimoGetTrackMedia(video)) {
            int16_t depth = 0;
            if (int16_t status = QAVVimoGetMediaSampleDescription(media, nullptr, &depth); status != 0)
                return status;
            info->depth = uint8_t(depth);
            QAVVimoGetMediaPixelAspect(media, &info->pixelAspectH, &info->pixelAspectV);
            info->displayTurn = int16_t(QAVVimoGetMediaDisplayTurn(media));
            if (VimoAccess::vimoVersion() > 0x065FFFFF && QAVVimoMediaContainsDisplayOffsets(media))
                info->hasDisplayOffsets = 1;
            info->videoCodecType = VimoAccess::getSourceTypeFromVideoMedia(media);
            uint32_t flags = kMediaDataTrackMode | kMediaDataDisplayTimes;
            if (VimoAccess::isOpenGOPMediaType(info->videoCodecType))
                flags |= kMediaDataOpenGOP;
            int64_t trackDuration = 0;
            if (int16_t status = getMediaDataDurationAndSize(media, video, flags, &info->videoDecodeStart,
                                                             &info->videoDecodeEnd, &trackDuration, &info->videoDataSize);
                status != 0)
                return status;
            const int64_t samples = QAVVimoGetMediaSampleCount(media);
            const int64_t display = QAVVimoGetMediaDisplayDuration(media);
            if (samples > 0 && display > 0)
                info->frameRate = double(samples) * double(QAVVimoGetMediaTimeScale(media)) / double(display);
            info->declaredFrameRate = QAVVimoGetMediaDeclaredFrameRate(media);
            info->duration = double(uint64_t(trackDuration) * 27000000ull / uint64_t(scale));
            info->videoDecodable = QAVVimoMediaHasDecoder(media) ? 1 : 0;
            info->can2vuy = QAVVimoGetMovieIndTrackType(movie, 2, fourCC("eyes")) == nullptr &&
                            QAVVimoDecompressorGives2vuy(media);
        }
    }

    int64_t earliest = 0, latest = 0;
    bool first = true;
    for (int32_t index = 1;; ++index) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrackType(movie, index, fourCC("soun"));
        if (!track)
            break;
        if (!QAVVimoGetTrackEnabled(movie, track))
            continue;
        QAVVimoMedia media = QAVVimoGetTrackMedia(track);
        if (!media)
            continue;
        int64_t d = 0, s = 0;
        if (int16_t status = getMediaDataDurationAndSize(media, track, kMediaDataTrackMode | kMediaDataSound, nullptr,
                                                         nullptr, &d, &s);
            status != 0)
            return status;
        info->audioDataSize += s;
        if (first) {
            earliest = d;
            first = false;
        }
        earliest = std::min(earliest, QAVVimoGetTrackOffset(track));
        latest = std::max(latest, d);
    }
    if (latest > earliest) {
        info->audioStart = double(uint64_t(earliest) * 27000000ull / uint64_t(scale));
        info->audioDuration = double(uint64_t(latest) * 27000000ull / uint64_t(scale)) - info->audioStart;
    } else {
        info->audioDataSize = 0;
    }
    if (info->audioDataSize > 0)
        info->kind = info->videoDataSize > 0 ? 14 : 12;
    else if (info->videoDataSize > 0)
        info->kind = VimoAccess::isHDVMediaType(info->videoCodecType)    ? 4
                     : VimoAccess::isH264MediaType(info->videoCodecType) ? 5
                                                                          : 3;
    else
        return -1;
    return 0;
}
