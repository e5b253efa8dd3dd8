#include "Pellador/Vimo.h"

#include "Media/MediaLog.h"

#include <QRecursiveMutex>

#include <mutex>
#include <vector>

struct QAVVimoMovieRecord {
    Platform::MovieDescription description;
    std::vector<bool> enabled;
    std::recursive_mutex mutex;
};

namespace {

QRecursiveMutex& globalMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

int trackIndexOf(QAVVimoMovie movie, QAVVimoTrack track)
{
    if (!movie || !track)
        return -1;
    const auto& tracks = movie->description.tracks;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (&tracks[i] == track)
            return int(i);
    return -1;
}

bool isVisual(uint32_t type)
{
    return type == Platform::fourCC("vide") || type == Platform::fourCC("m2v ") || type == Platform::fourCC("m1v ");
}

} // namespace

int16_t QAVVimoEnterMovies()
{
    static std::once_flag once;
    std::call_once(once, [] { Platform::installMediaLog(); });
    return 0;
}

int32_t QAVVimoGetVersion()
{
    return 0x07300000;
}

void QAVVimoLockGlobalMutex()
{
    globalMutex().lock();
}

void QAVVimoUnlockGlobalMutex()
{
    globalMutex().unlock();
}

int16_t QAVVimoNewMovieFromFile(const QString& path, QAVVimoMovie* movie)
{
    if (!movie)
        return -50;
    *movie = nullptr;
    auto record = std::make_unique<QAVVimoMovieRecord>();
    QString error;
    const int16_t status = Platform::describeMovieFile(path, record->description, &error);
    if (status != 0) {
        Platform::mediaLog(QStringLiteral("%1: not opened as a movie (%2)").arg(path, error));
        return status;
    }
    for (const auto& track : record->description.tracks)
        record->enabled.push_back(track.enabled);
    *movie = record.release();
    return 0;
}

void QAVVimoDisposeMovie(QAVVimoMovie movie)
{
    delete movie;
}

QAVVimoMovie QAVVimoCopyMovie(QAVVimoMovie movie)
{
    if (!movie)
        return nullptr;
    auto copy = std::make_unique<QAVVimoMovieRecord>();
    std::lock_guard lock(movie->mutex);
    copy->description = movie->description;
    copy->enabled = movie->enabled;
    return copy.release();
}

int32_t QAVVimoGetMovieTimeScale(QAVVimoMovie movie)
{
    return movie ? movie->description.timeScale : 0;
}

int64_t QAVVimoGetMovieDuration(QAVVimoMovie movie)
{
    return movie ? movie->description.duration : 0;
}

QAVVimoRect QAVVimoGetMovieBox(QAVVimoMovie movie)
{
    QAVVimoRect box;
    if (movie) {
        box.right = int16_t(movie->description.width);
        box.bottom = int16_t(movie->description.height);
    }
    return box;
}

QString QAVVimoGetMoviePath(QAVVimoMovie movie)
{
    return movie ? movie->description.path : QString();
}

int32_t QAVVimoGetMovieTrackCount(QAVVimoMovie movie)
{
    return movie ? int32_t(movie->description.tracks.size()) : 0;
}

QAVVimoTrack QAVVimoGetMovieIndTrack(QAVVimoMovie movie, int32_t index)
{
    if (!movie || index < 1 || size_t(index) > movie->description.tracks.size())
        return nullptr;
    return &movie->description.tracks[size_t(index) - 1];
}

QAVVimoTrack QAVVimoGetMovieIndTrackType(QAVVimoMovie movie, int32_t index, uint32_t typeOrCharacteristic)
{
    if (!movie || index < 1)
        return nullptr;
    const bool visual = typeOrCharacteristic == Platform::fourCC("vfrr") || typeOrCharacteristic == Platform::fourCC("eyes");
    int32_t seen = 0;
    for (const auto& track : movie->description.tracks) {
        const bool match = visual ? isVisual(track.mediaType) : track.mediaType == typeOrCharacteristic;
        if (match && ++seen == index)
            return &track;
    }
    return nullptr;
}

bool QAVVimoGetTrackEnabled(QAVVimoMovie movie, QAVVimoTrack track)
{
    const int index = trackIndexOf(movie, track);
    if (index < 0)
        return false;
    std::lock_guard lock(movie->mutex);
    return movie->enabled[size_t(index)];
}

void QAVVimoSetTrackEnabled(QAVVimoMovie movie, QAVVimoTrack track, bool enabled)
{
    const int index = trackIndexOf(movie, track);
    if (index < 0)
        return;
    std::lock_guard lock(movie->mutex);
    movie->enabled[size_t(index)] = enabled;
}

int64_t QAVVimoGetTrackOffset(QAVVimoTrack track)
{
    return track ? track->offset : 0;
}

int64_t QAVVimoGetTrackDuration(QAVVimoTrack track)
{
    return track ? track->duration : 0;
}

QAVVimoMedia QAVVimoGetTrackMedia(QAVVimoTrack track)
{
    return track;
}

uint32_t QAVVimoGetTrackKgit(QAVVimoTrack track)
{
    return track && track->chapterTrack ? Platform::fourCC("chap") : 0;
}

uint32_t QAVVimoGetMediaHandlerType(QAVVimoMedia media)
{
    return media ? media->mediaType : 0;
}

int32_t QAVVimoGetMediaTimeScale(QAVVimoMedia media)
{
    return media ? media->mediaTimeScale : 0;
}

int64_t QAVVimoGetMediaDuration(QAVVimoMedia media)
{
    return media ? media->mediaDecodeDuration : 0;
}

int64_t QAVVimoGetMediaDisplayDuration(QAVVimoMedia media)
{
    return media ? media->mediaDuration : 0;
}

int64_t QAVVimoGetMediaSampleCount(QAVVimoMedia media)
{
    return media ? media->sampleCount : 0;
}

int64_t QAVVimoGetMediaDataSize(QAVVimoMedia media)
{
    return media ? media->dataSize : 0;
}

bool QAVVimoMediaContainsDisplayOffsets(QAVVimoMedia media)
{
    return media && media->hasDisplayOffsets;
}

int16_t QAVVimoGetMediaSampleDescription(QAVVimoMedia media, uint32_t* dataFormat, int16_t* depth)
{
    if (!media)
        return -50;
    if (dataFormat)
        *dataFormat = media->codecType;
    if (depth)
        *depth = media->depth;
    return 0;
}

int16_t QAVVimoGetMediaDecodeRange(QAVVimoMedia media, int64_t* start, int64_t* end)
{
    if (!media)
        return -50;
    if (start)
        *start = 0;
    if (end)
        *end = media->lastDecodeTime;
    return 0;
}

bool QAVVimoDecompressorGives2vuy(QAVVimoMedia media)
{
    return media && media->can2vuy;
}

int16_t QAVVimoGetMediaTextSample(QAVVimoMedia media, int32_t index, QByteArray* data, int64_t* time, int64_t* duration)
{
    if (!media || index < 1 || size_t(index) > media->textSamples.size())
        return -50;
    const auto& sample = media->textSamples[size_t(index) - 1];
    if (data)
        *data = sample.data;
    if (time)
        *time = sample.time;
    if (duration)
        *duration = sample.duration;
    return 0;
}

int16_t QAVVimoExportMovieSoundToAIFF(QAVVimoMovie movie, int64_t start, int64_t duration, const QString& outPath,
                                      const Platform::MovieExportProgress& progress)
{
    if (!movie)
        return -50;
    Platform::MovieDescription copy;
    {
        std::lock_guard lock(movie->mutex);
        copy = movie->description;
        for (size_t i = 0; i < copy.tracks.size(); ++i)
            copy.tracks[i].enabled = movie->enabled[i];
    }
    QString error;
    const int16_t status = Platform::exportMovieSoundToAiff(copy, start, duration, outPath, progress, &error);
    if (status != 0 && status != Platform::kMovieUserCancelled)
        Platform::mediaLog(QStringLiteral("%1: sound export to %2 failed (%3)").arg(copy.path, outPath, error));
    return status;
}
