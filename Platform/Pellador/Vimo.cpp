#include "Pellador/Vimo.h"
#include "Pellador/ResourceFile.h"
#include "Pellador/VimoSamples.h"

#include "Media/MediaLog.h"
#include "Media/SampleTimes.h"
#include "Media/SoundConversion.h"
#include "Media/VideoFrameReader.h"

#include <QFile>
#include <QRecursiveMutex>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {
// Keeps the media calls able to find the movie of a track (defined with those calls).
void registerTracks(QAVVimoMovie movie, bool add);
} // namespace

struct QAVVimoGWorldRecord {
    QAVVimoPixMap pixMap;
};

struct QAVVimoMovieRecord {
    Platform::MovieDescription description;
    std::vector<bool> enabled;
    std::recursive_mutex mutex;
    // Drawing state: each movie decodes on its own, so copies never share frames.
    QAVVimoRect box;
    uint32_t hints = 0;
    bool active = true;
    int64_t time = 0;
    QAVVimoGWorld world = nullptr;
    std::unique_ptr<Platform::VideoFrameReader> reader;
    int readerStream = -1; // the stream the reader decodes
    std::vector<uint8_t> scratch; // a box that does not fit its world is drawn here first
    QString drawFailure; // why the first frame that could not be drawn was not
    // The thread the movie serves; none after a detach.
    std::thread::id owner = std::this_thread::get_id();
    int32_t rate = 0;
    // Display times of the samples of each track and of its key frames (media units), read on first use.
    struct SampleTimes {
        std::vector<int64_t> all;
        std::vector<int64_t> keys;
    };
    std::map<int, SampleTimes> sampleTimes;
    // Sample tables of visual tracks and decoding readers of sound tracks, made on first use.
    std::map<int, std::shared_ptr<const Platform::MediaSampleTable>> sampleTables;
    std::map<int, std::unique_ptr<Platform::SoundReader>> soundReaders;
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

QAVVimoRect naturalBounds(const Platform::MovieDescription& description)
{
    QAVVimoRect box;
    box.right = int16_t(description.width);
    box.bottom = int16_t(description.height);
    return box;
}

bool layoutOf(uint32_t pixelFormat, Platform::VideoFrameReader::PixelLayout* layout)
{
    using Layout = Platform::VideoFrameReader::PixelLayout;
    switch (pixelFormat) {
    case kQAVVimo32ARGBPixelFormat: *layout = Layout::ARGB32; return true;
    case kQAVVimo24RGBPixelFormat: *layout = Layout::RGB24; return true;
    case kQAVVimo2vuyPixelFormat: *layout = Layout::CbYCrY; return true;
    case kQAVVimoYUVSPixelFormat: *layout = Layout::YCbYCr; return true;
    case kQAVVimoY420PixelFormat: *layout = Layout::Y420; return true;
    default: return false;
    }
}

int bytesPerPixel(Platform::VideoFrameReader::PixelLayout layout)
{
    using Layout = Platform::VideoFrameReader::PixelLayout;
    return layout == Layout::ARGB32 ? 4 : layout == Layout::RGB24 ? 3 : layout == Layout::Y420 ? 1 : 2;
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

namespace {

int16_t newMovieFromFile(const QString& path, QAVVimoMovie* movie, Platform::MovieFacts facts)
{
    if (!movie)
        return -50;
    *movie = nullptr;
    auto record = std::make_unique<QAVVimoMovieRecord>();
    QString error;
    const int16_t status = Platform::describeMovieFile(path, record->description, &error, facts);
    if (status != 0) {
        Platform::mediaLog(QStringLiteral("%1: not opened as a movie (%2)").arg(path, error));
        return status;
    }
    for (const auto& track : record->description.tracks)
        record->enabled.push_back(track.enabled);
    record->box = naturalBounds(record->description);
    *movie = record.release();
    registerTracks(*movie, true);
    return 0;
}

} // namespace

int16_t QAVVimoNewMovieFromFile(const QString& path, QAVVimoMovie* movie)
{
    return newMovieFromFile(path, movie, Platform::MovieFacts::All);
}

int16_t QAVVimoNewMovieFromFileForSound(const QString& path, QAVVimoMovie* movie)
{
    return newMovieFromFile(path, movie, Platform::MovieFacts::Sound);
}

void QAVVimoDisposeMovie(QAVVimoMovie movie)
{
    if (movie)
        registerTracks(movie, false);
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
    // The copy draws on its own: same box, hints and time, no world, its own decoder.
    copy->box = movie->box;
    copy->hints = movie->hints;
    copy->time = movie->time;
    copy->rate = movie->rate;
    registerTracks(copy.get(), true);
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

QAVVimoRect QAVVimoGetMovieNaturalBoundsRect(QAVVimoMovie movie)
{
    return movie ? naturalBounds(movie->description) : QAVVimoRect{};
}

QAVVimoRect QAVVimoGetMovieBox(QAVVimoMovie movie)
{
    if (!movie)
        return {};
    std::lock_guard lock(movie->mutex);
    return movie->box;
}

void QAVVimoSetMovieBox(QAVVimoMovie movie, const QAVVimoRect& box)
{
    if (!movie)
        return;
    std::lock_guard lock(movie->mutex);
    movie->box = box;
}

void QAVVimoSetMoviePlayHints(QAVVimoMovie movie, uint32_t flags, uint32_t mask)
{
    if (!movie)
        return;
    std::lock_guard lock(movie->mutex);
    movie->hints = (movie->hints & ~mask) | (flags & mask);
}

void QAVVimoSetMovieActive(QAVVimoMovie movie, bool active)
{
    if (!movie)
        return;
    std::lock_guard lock(movie->mutex);
    movie->active = active;
}

bool QAVVimoGetMovieActive(QAVVimoMovie movie)
{
    if (!movie)
        return false;
    std::lock_guard lock(movie->mutex);
    return movie->active;
}

int64_t QAVVimoGetMovieTime(QAVVimoMovie movie)
{
    if (!movie)
        return 0;
    std::lock_guard lock(movie->mutex);
    return movie->time;
}

int16_t QAVVimoSetMovieTimeValue(QAVVimoMovie movie, int64_t time)
{
    if (!movie)
        return -50;
    std::lock_guard lock(movie->mutex);
    movie->time = time;
    return 0;
}

int16_t QAVVimoNewGWorldFromPtr(QAVVimoGWorld* world, uint32_t pixelFormat, const QAVVimoRect& bounds,
                                void* baseAddress, int32_t rowBytes, int32_t requestedGamma)
{
    if (!world)
        return -50;
    *world = nullptr;
    Platform::VideoFrameReader::PixelLayout layout;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    if (!layoutOf(pixelFormat, &layout) || !baseAddress || width <= 0 || height <= 0
        || rowBytes < Platform::VideoFrameReader::minimumRowBytes(layout, width))
        return -50;
    auto record = std::make_unique<QAVVimoGWorldRecord>();
    record->pixMap.pixelFormat = pixelFormat;
    record->pixMap.bounds.right = int16_t(width);
    record->pixMap.bounds.bottom = int16_t(height);
    record->pixMap.baseAddress = static_cast<uint8_t*>(baseAddress);
    record->pixMap.rowBytes = rowBytes;
    // The world reports the gamma asked for: decoded pixels are taken as they come.
    record->pixMap.gammaLevel = requestedGamma;
    *world = record.release();
    return 0;
}

void QAVVimoDisposeGWorld(QAVVimoGWorld world)
{
    delete world;
}

QAVVimoPixMap* QAVVimoGetGWorldPixMap(QAVVimoGWorld world)
{
    return world ? &world->pixMap : nullptr;
}

void QAVVimoSetMovieGWorld(QAVVimoMovie movie, QAVVimoGWorld world)
{
    if (!movie)
        return;
    std::lock_guard lock(movie->mutex);
    movie->world = world;
}

QAVVimoGWorld QAVVimoGetMovieGWorld(QAVVimoMovie movie)
{
    if (!movie)
        return nullptr;
    std::lock_guard lock(movie->mutex);
    return movie->world;
}

int16_t QAVVimoMoviesTask(QAVVimoMovie movie, int32_t)
{
    if (!movie)
        return -50;
    std::lock_guard lock(movie->mutex);
    if (!movie->world)
        return -50;
    if (!movie->active)
        return 0;
    const QAVVimoPixMap& pixMap = movie->world->pixMap;
    Platform::VideoFrameReader::PixelLayout layout;
    if (!layoutOf(pixMap.pixelFormat, &layout))
        return -50;
    const auto& tracks = movie->description.tracks;
    const Platform::MovieTrack* track = nullptr;
    for (size_t i = 0; i < tracks.size() && !track; ++i)
        if (isVisual(tracks[i].mediaType) && movie->enabled[i] && tracks[i].streamIndex >= 0)
            track = &tracks[i];
    const int32_t scale = movie->description.timeScale;
    if (!track || scale <= 0 || movie->time < track->offset || movie->time >= track->duration)
        return 0;
    const bool yCbCr = pixMap.pixelFormat == kQAVVimo2vuyPixelFormat || pixMap.pixelFormat == kQAVVimoYUVSPixelFormat;
    if (yCbCr && !track->can2vuy)
        return kQAVVimoCannotDrawFormat;
    const bool planar = pixMap.pixelFormat == kQAVVimoY420PixelFormat;
    if (planar && !track->canY420)
        return kQAVVimoCannotDrawFormat;
    const QAVVimoRect& box = movie->box;
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (width <= 0 || height <= 0)
        return 0;
    // The planes lie one after the other: only the world's whole bounds can be drawn.
    if (planar && (box.left != 0 || box.top != 0 || box.right != pixMap.bounds.right || box.bottom != pixMap.bounds.bottom))
        return -50;
    if (!movie->reader || movie->readerStream != track->streamIndex) {
        QString error;
        movie->reader = Platform::VideoFrameReader::open(movie->description.path, &error, track->streamIndex);
        movie->readerStream = track->streamIndex;
        if (!movie->reader) {
            Platform::mediaLog(QStringLiteral("%1: no frames (%2)").arg(movie->description.path, error));
            if (movie->drawFailure.isEmpty())
                movie->drawFailure = error;
            return -2010;
        }
    }
    const uint64_t time27 = uint64_t((__int128)(movie->time - track->offset) * Platform::VideoFrameReader::kTimeScale
                                     / scale);
    const bool oneField = movie->hints & kQAVVimoHintDeinterlaceFields;
    const int pixelBytes = bytesPerPixel(layout);
    const bool pairs = pixelBytes == 2;
    QString error;
    bool drawn = false;
    // A 4:2:2 box must start and end on pixel pairs of the world to be drawn in place.
    const bool fits = box.left >= 0 && box.top >= 0 && box.right <= pixMap.bounds.right
                      && box.bottom <= pixMap.bounds.bottom && (!pairs || (box.left % 2 == 0 && width % 2 == 0));
    if (fits) {
        uint8_t* origin = pixMap.baseAddress + std::ptrdiff_t(pixMap.rowBytes) * box.top + box.left * pixelBytes;
        drawn = movie->reader->frameAt(time27, layout, origin, pixMap.rowBytes, width, height, oneField, &error);
    } else {
        // Draw the whole box aside and copy the part that lies in the world.
        const int rowBytes = Platform::VideoFrameReader::minimumRowBytes(layout, width);
        movie->scratch.resize(size_t(rowBytes) * size_t(height));
        drawn = movie->reader->frameAt(time27, layout, movie->scratch.data(), rowBytes, width, height, oneField,
                                       &error);
        if (drawn) {
            int left = std::max<int>(box.left, 0);
            int right = std::min<int>(box.right, pixMap.bounds.right);
            if (pairs) {
                // Whole pixel pairs only: a pair's chroma belongs to both of its pixels.
                left += (left - box.left) % 2;
                right -= (right - box.left) % 2;
            }
            const int top = std::max<int>(box.top, 0);
            const int bottom = std::min<int>(box.bottom, pixMap.bounds.bottom);
            for (int y = top; y < bottom && left < right; ++y)
                std::memcpy(pixMap.baseAddress + std::ptrdiff_t(pixMap.rowBytes) * y + left * pixelBytes,
                            movie->scratch.data() + std::ptrdiff_t(rowBytes) * (y - box.top)
                                + (left - box.left) * pixelBytes,
                            size_t(right - left) * pixelBytes);
        }
    }
    if (!drawn) {
        Platform::mediaLog(QStringLiteral("%1: frame at %2 not drawn (%3)")
                               .arg(movie->description.path)
                               .arg(movie->time)
                               .arg(error));
        if (movie->drawFailure.isEmpty())
            movie->drawFailure = error;
        return -2010;
    }
    return 0;
}

QString QAVVimoGetMovieDrawFailure(QAVVimoMovie movie)
{
    if (!movie)
        return QString();
    std::lock_guard lock(movie->mutex);
    return movie->drawFailure;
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

int64_t QAVVimoGetMediaDeclaredFrameCount(QAVVimoMedia media)
{
    return media ? media->declaredFrameCount : 0;
}

double QAVVimoGetMediaDeclaredFrameRate(QAVVimoMedia media)
{
    return media && media->declaredRateNum > 0 && media->declaredRateDen > 0
               ? double(media->declaredRateNum) / double(media->declaredRateDen)
               : 0;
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

int16_t QAVVimoGetMediaPixelAspect(QAVVimoMedia media, int32_t* horizontal, int32_t* vertical)
{
    if (!media)
        return -50;
    if (horizontal)
        *horizontal = media->pixelAspectH;
    if (vertical)
        *vertical = media->pixelAspectV;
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

bool QAVVimoMediaHasDecoder(QAVVimoMedia media)
{
    return media && media->decoderExists;
}

bool QAVVimoMediaIsProgressive(QAVVimoMedia media)
{
    return media && media->progressive;
}

bool QAVVimoMediaIsVideoRange420(QAVVimoMedia media)
{
    return media && media->videoRange420;
}

int32_t QAVVimoMediaFieldOrderShown(QAVVimoMedia media)
{
    return media ? media->fieldOrderShown : 0;
}

int32_t QAVVimoGetMediaDisplayTurn(QAVVimoMedia media)
{
    return media ? media->displayTurn : 0;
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

struct QAVVimoMovieExporterRecord {
    bool described = false;
};

QAVVimoMovieExporter QAVVimoOpenMovieExporter(uint32_t subtype, uint32_t manufacturer)
{
    if (subtype != Platform::fourCC("AIFF") || manufacturer != Platform::fourCC("soun"))
        return nullptr;
    return new QAVVimoMovieExporterRecord;
}

void QAVVimoCloseMovieExporter(QAVVimoMovieExporter exporter)
{
    delete exporter;
}

int16_t QAVVimoMovieExporterSetSoundDescription(QAVVimoMovieExporter exporter, uint32_t format, int16_t channels,
                                                int16_t bits, int32_t sampleRate)
{
    if (!exporter || format != Platform::fourCC("twos") || channels != 2 || bits != 16 || sampleRate != 48000)
        return -50;
    exporter->described = true;
    return 0;
}

int16_t QAVVimoMovieExporterValidate(QAVVimoMovieExporter exporter, QAVVimoMovie movie, bool* valid)
{
    if (!exporter || !movie || !valid)
        return -50;
    std::lock_guard lock(movie->mutex);
    *valid = false;
    for (size_t i = 0; i < movie->description.tracks.size(); ++i) {
        const auto& track = movie->description.tracks[i];
        if (track.mediaType == Platform::fourCC("soun") && movie->enabled[i] && track.decoderExists
            && track.streamIndex >= 0)
            *valid = true;
    }
    return 0;
}

int16_t QAVVimoConvertMovieToFile(QAVVimoMovie movie, int64_t start, int64_t duration, const QString& outPath,
                                  uint32_t fileType, uint32_t creator, uint32_t, QAVVimoMovieExporter exporter,
                                  const Platform::MovieExportProgress& progress)
{
    if (!exporter || !exporter->described)
        return -50;
    const int16_t status = QAVVimoExportMovieSoundToAIFF(movie, start, duration, outPath, progress);
    if (status != 0)
        return status;
    // The export wrote the file anew: its type and creator are recorded again.
    return QAVVimoSetFileTypeAndCreator(outPath, fileType, creator) == 0 ? int16_t(0) : int16_t(-36);
}

// ---- files by reference, movies bound to threads, track ids, media types, rate, next sample times

struct QAVVimoMovieFileRecord {
    QString path;
};

namespace {
thread_local int enteredMovies = 0;

// Which movie a track belongs to, for the media calls that only get the track.
std::map<const Platform::MovieTrack*, QAVVimoMovie>& trackOwners()
{
    static std::map<const Platform::MovieTrack*, QAVVimoMovie> owners;
    return owners;
}
std::mutex trackOwnersLock;

void registerTracks(QAVVimoMovie movie, bool add)
{
    std::lock_guard lock(trackOwnersLock);
    for (const auto& track : movie->description.tracks) {
        if (add)
            trackOwners()[&track] = movie;
        else
            trackOwners().erase(&track);
    }
}

// The track's sample times (or its key frames' with keys), read once; the movie's lock is held.
const std::vector<int64_t>& sampleTimesOf(QAVVimoMovie movie, const Platform::MovieTrack& track, bool keys = false)
{
    auto it = movie->sampleTimes.find(track.streamIndex);
    if (it == movie->sampleTimes.end()) {
        QAVVimoMovieRecord::SampleTimes times;
        Platform::readSampleDisplayTimes(movie->description.path, track.streamIndex, track.mediaTimeScale, times.all,
                                         &times.keys);
        it = movie->sampleTimes.emplace(track.streamIndex, std::move(times)).first;
    }
    return keys ? it->second.keys : it->second.all;
}

int64_t nextTime(const std::vector<int64_t>& times, int64_t time, int32_t rate, bool edgeOK)
{
    if (rate > 0) {
        auto it = edgeOK ? std::lower_bound(times.begin(), times.end(), time)
                         : std::upper_bound(times.begin(), times.end(), time);
        return it == times.end() ? -1 : *it;
    }
    if (rate < 0) {
        auto it = edgeOK ? std::upper_bound(times.begin(), times.end(), time)
                         : std::lower_bound(times.begin(), times.end(), time);
        return it == times.begin() ? -1 : *(it - 1);
    }
    return -1;
}

} // namespace

int16_t QAVVimoEnterMoviesOnThread(uint32_t)
{
    QAVVimoEnterMovies();
    ++enteredMovies;
    return 0;
}

int16_t QAVVimoExitMoviesOnThread()
{
    if (enteredMovies == 0)
        return -50;
    --enteredMovies;
    return 0;
}

bool QAVVimoThreadHasEnteredMovies()
{
    return enteredMovies > 0;
}

int16_t QAVVimoOpenMovieFile(const QString& path, QAVVimoMovieFileRef* reference, int16_t permission)
{
    if (!reference)
        return -50;
    *reference = nullptr;
    if (permission != kQAVVimoReadPermission)
        return -50;
    const QByteArray local = QFile::encodeName(path);
    if (::access(local.constData(), F_OK) != 0)
        return Platform::kMovieFileNotFound;
    if (::access(local.constData(), R_OK) != 0)
        return Platform::kMoviePermission;
    *reference = new QAVVimoMovieFileRecord { path };
    return 0;
}

int16_t QAVVimoCloseMovieFile(QAVVimoMovieFileRef reference)
{
    if (!reference)
        return -50;
    delete reference;
    return 0;
}

int16_t QAVVimoNewMovieFromFile(QAVVimoMovie* movie, QAVVimoMovieFileRef reference, int16_t*, QString*, uint32_t,
                                bool* dataReferencesChanged)
{
    if (dataReferencesChanged)
        *dataReferencesChanged = false;
    if (!reference) {
        if (movie)
            *movie = nullptr;
        return -50;
    }
    return QAVVimoNewMovieFromFile(reference->path, movie);
}

int16_t QAVVimoGetMovieThreadAttachState(QAVVimoMovie movie, bool* attachedToCurrentThread, bool* attachedToAnyThread)
{
    if (!movie)
        return -50;
    std::lock_guard lock(movie->mutex);
    if (attachedToCurrentThread)
        *attachedToCurrentThread = movie->owner == std::this_thread::get_id();
    if (attachedToAnyThread)
        *attachedToAnyThread = movie->owner != std::thread::id();
    return 0;
}

int16_t QAVVimoAttachMovieToCurrentThread(QAVVimoMovie movie)
{
    if (!movie)
        return -50;
    std::lock_guard lock(movie->mutex);
    if (movie->owner != std::thread::id() && movie->owner != std::this_thread::get_id())
        return -50;
    movie->owner = std::this_thread::get_id();
    return 0;
}

int16_t QAVVimoDetachMovieFromCurrentThread(QAVVimoMovie movie)
{
    if (!movie)
        return -50;
    std::lock_guard lock(movie->mutex);
    if (movie->owner != std::this_thread::get_id())
        return -50;
    movie->owner = std::thread::id();
    return 0;
}

int32_t QAVVimoGetTrackID(QAVVimoTrack track)
{
    return track ? track->id : 0;
}

int16_t QAVVimoGetMediaHandlerDescription(QAVVimoMedia media, uint32_t* mediaType)
{
    if (!media || !mediaType)
        return -50;
    *mediaType = media->mediaType;
    return 0;
}

void QAVVimoSetMovieRate(QAVVimoMovie movie, int32_t rate)
{
    if (!movie)
        return;
    std::lock_guard lock(movie->mutex);
    movie->rate = rate;
}

int32_t QAVVimoGetMovieRate(QAVVimoMovie movie)
{
    if (!movie)
        return 0;
    std::lock_guard lock(movie->mutex);
    return movie->rate;
}

int16_t QAVVimoLoadMovieIntoRam(QAVVimoMovie movie, int64_t, int64_t, uint32_t)
{
    if (!movie)
        return -50;
    std::lock_guard lock(movie->mutex);
    for (const auto& track : movie->description.tracks)
        if (isVisual(track.mediaType) && track.streamIndex >= 0)
            sampleTimesOf(movie, track);
    return 0;
}

int64_t QAVVimoGetMovieNextInterestingTime(QAVVimoMovie movie, uint32_t flags, const std::vector<uint32_t>& mediaTypes,
                                           int64_t time, int32_t rate)
{
    if (!movie || !(flags & (kQAVVimoNextTimeMediaSample | kQAVVimoNextTimeSyncSample)))
        return -1;
    const bool keys = !(flags & kQAVVimoNextTimeMediaSample);
    std::lock_guard lock(movie->mutex);
    const int32_t scale = movie->description.timeScale;
    int64_t best = -1;
    for (size_t i = 0; i < movie->description.tracks.size(); ++i) {
        const auto& track = movie->description.tracks[i];
        const bool wanted = mediaTypes.empty() ? isVisual(track.mediaType)
                                               : std::count(mediaTypes.begin(), mediaTypes.end(), track.mediaType)
                                                     || (isVisual(track.mediaType)
                                                         && std::count(mediaTypes.begin(), mediaTypes.end(),
                                                                       Platform::fourCC("vide")));
        if (!wanted || !movie->enabled[i] || track.streamIndex < 0 || track.mediaTimeScale <= 0)
            continue;
        // Movie times of the track's samples: its offset plus its media times in the movie's scale.
        std::vector<int64_t> times;
        for (int64_t t : sampleTimesOf(movie, track, keys))
            times.push_back(track.offset + t * scale / track.mediaTimeScale);
        const int64_t next = nextTime(times, time, rate, flags & kQAVVimoNextTimeEdgeOK);
        if (next >= 0 && (best < 0 || (rate > 0 ? next < best : next > best)))
            best = next;
    }
    return best;
}

int64_t QAVVimoGetMediaNextInterestingTime(QAVVimoMedia media, uint32_t flags, int64_t time, int32_t rate)
{
    if (!media || !(flags & (kQAVVimoNextTimeMediaSample | kQAVVimoNextTimeSyncSample)) || media->streamIndex < 0)
        return -1;
    QAVVimoMovie movie;
    {
        std::lock_guard lock(trackOwnersLock);
        auto it = trackOwners().find(media);
        if (it == trackOwners().end())
            return -1;
        movie = it->second;
    }
    std::lock_guard lock(movie->mutex);
    return nextTime(sampleTimesOf(movie, *media, !(flags & kQAVVimoNextTimeMediaSample)), time, rate,
                    flags & kQAVVimoNextTimeEdgeOK);
}

// ---- sample tables, sample descriptions and sound conversion

namespace {

QAVVimoMovie movieOfMedia(QAVVimoMedia media)
{
    if (!media)
        return nullptr;
    std::lock_guard lock(trackOwnersLock);
    auto it = trackOwners().find(media);
    return it == trackOwners().end() ? nullptr : it->second;
}

bool isSound(QAVVimoMedia media)
{
    return media->mediaType == Platform::fourCC("soun");
}

// The visual media's table; the movie's lock is held.
const Platform::MediaSampleTable* sampleTableOf(QAVVimoMovie movie, QAVVimoMedia media, int16_t* status)
{
    *status = 0;
    if (media->streamIndex < 0 || !isVisual(media->mediaType)) {
        *status = -50;
        return nullptr;
    }
    auto it = movie->sampleTables.find(media->streamIndex);
    if (it == movie->sampleTables.end()) {
        std::shared_ptr<const Platform::MediaSampleTable> table;
        QString error;
        *status = Platform::mediaSampleTable(movie->description.path, media->streamIndex, &table, &error);
        if (*status != 0) {
            Platform::mediaLog(QStringLiteral("%1: no sample table (%2)").arg(movie->description.path, error));
            return nullptr;
        }
        it = movie->sampleTables.emplace(media->streamIndex, std::move(table)).first;
    }
    return it->second.get();
}

Platform::SoundReader* soundReaderOf(QAVVimoMovie movie, QAVVimoMedia media, int16_t* status)
{
    *status = 0;
    auto it = movie->soundReaders.find(media->streamIndex);
    if (it == movie->soundReaders.end()) {
        std::unique_ptr<Platform::SoundReader> reader;
        *status = Platform::SoundReader::open(movie->description.path, media->streamIndex, &reader);
        if (*status != 0)
            return nullptr;
        it = movie->soundReaders.emplace(media->streamIndex, std::move(reader)).first;
    }
    return it->second.get();
}

} // namespace

int64_t QAVVimoGetMediaDecodeDuration(QAVVimoMedia media)
{
    return media ? media->mediaDecodeDuration : 0;
}

int16_t QAVVimoGetMediaSample2(QAVVimoMedia media, uint8_t* data, int64_t maxSize, int64_t decodeTime,
                               int64_t maxSamples, QAVVimoMediaSample* sample)
{
    QAVVimoMovie movie = movieOfMedia(media);
    if (!movie || !sample || decodeTime < 0)
        return -50;
    *sample = QAVVimoMediaSample();
    std::lock_guard lock(movie->mutex);
    int16_t status = 0;
    if (isSound(media)) {
        if (!data || maxSize <= 0 || maxSamples <= 0)
            return -50;
        if (decodeTime >= media->mediaDuration)
            return kQAVVimoInvalidTime;
        Platform::SoundReader* reader = soundReaderOf(movie, media, &status);
        if (!reader)
            return status;
        const int64_t frameBytes = 2 * int64_t(reader->channels());
        const int64_t frames = std::min(maxSamples, maxSize / frameBytes);
        if (frames <= 0)
            return -50;
        std::vector<int16_t> decoded;
        int64_t got = 0;
        if ((status = reader->read(decodeTime, frames, decoded, &got)) != 0)
            return status;
        if (got == 0)
            return kQAVVimoInvalidTime;
        std::memcpy(data, decoded.data(), size_t(got * frameBytes));
        sample->size = got * frameBytes;
        sample->decodeTime = decodeTime;
        sample->decodeDuration = 1;
        sample->sampleCount = got;
        return 0;
    }
    const Platform::MediaSampleTable* table = sampleTableOf(movie, media, &status);
    if (!table)
        return status;
    const int64_t index = table->sampleAtDecodeTime(decodeTime);
    if (index < 0)
        return kQAVVimoInvalidTime;
    const Platform::MediaSample& s = table->samples[size_t(index)];
    sample->size = s.size;
    sample->decodeTime = s.decodeTime;
    sample->decodeDuration = s.decodeDuration;
    sample->sampleCount = 1;
    if (!data)
        return 0;
    if (maxSize < s.size)
        return -50;
    if ((status = table->readSample(index, data, maxSize)) != 0)
        return status;
    sample->displayOffset = s.displayOffset;
    sample->flags = s.flags;
    sample->descriptionIndex = s.descriptionIndex;
    return 0;
}

int64_t QAVVimoMediaDecodeTimeToSampleNum(QAVVimoMedia media, int64_t decodeTime, int64_t* sampleTime,
                                          int64_t* sampleDuration)
{
    QAVVimoMovie movie = movieOfMedia(media);
    if (!movie)
        return -1;
    std::lock_guard lock(movie->mutex);
    if (isSound(media)) {
        if (decodeTime < 0 || decodeTime >= media->mediaDuration)
            return -1;
        if (sampleTime)
            *sampleTime = decodeTime;
        if (sampleDuration)
            *sampleDuration = 1;
        return decodeTime + 1;
    }
    int16_t status = 0;
    const Platform::MediaSampleTable* table = sampleTableOf(movie, media, &status);
    const int64_t index = table ? table->sampleAtDecodeTime(decodeTime) : -1;
    if (index < 0)
        return -1;
    if (sampleTime)
        *sampleTime = table->samples[size_t(index)].decodeTime;
    if (sampleDuration)
        *sampleDuration = table->samples[size_t(index)].decodeDuration;
    return index + 1;
}

int16_t QAVVimoGetMediaImageDescription(QAVVimoMedia media, uint32_t index, Platform::MediaSampleDescription* out)
{
    QAVVimoMovie movie = movieOfMedia(media);
    if (!movie || !out)
        return -50;
    std::lock_guard lock(movie->mutex);
    int16_t status = 0;
    const Platform::MediaSampleTable* table = sampleTableOf(movie, media, &status);
    if (!table)
        return status;
    if (index < 1 || index > table->descriptions.size())
        return -50;
    *out = table->descriptions[index - 1];
    return 0;
}

int16_t QAVVimoGetMediaSoundDescription(QAVVimoMedia media, QAVVimoSoundDescription* out)
{
    if (!media || !out || !isSound(media))
        return -50;
    *out = QAVVimoSoundDescription();
    out->dataFormat = media->codecType;
    out->numChannels = int16_t(std::clamp(media->channels, 0, 32767));
    out->sampleRate = media->sampleRate;
    out->version = media->sampleRate > 65535 ? 2 : 0;
    QAVVimoMovie movie = movieOfMedia(media);
    if (!movie)
        return -50;
    std::lock_guard lock(movie->mutex);
    int16_t status = 0;
    Platform::SoundReader* reader = soundReaderOf(movie, media, &status);
    if (!reader)
        return status;
    out->sampleSize = int16_t(reader->bitsPerSample() > 0 ? std::min(reader->bitsPerSample(), 64) : 16);
    out->compressionID = reader->variableBitRate() ? -2 : 0;
    return 0;
}

struct QAVVimoSoundConverterRecord {
    std::unique_ptr<Platform::SoundConverter> converter;
    QAVVimoSoundConverterFillProc fill;
    int16_t channels = 0;
};

int16_t QAVVimoSoundConverterOpen(const QAVVimoSoundFormat& in, const QAVVimoSoundFormat& out,
                                  QAVVimoSoundConverter* converter)
{
    if (!converter)
        return -50;
    *converter = nullptr;
    if (out.format != Platform::fourCC("twos") || out.numChannels != 2 || out.sampleSize != 16 ||
        out.sampleRate != Platform::SoundConverter::kOutputRate)
        return -50;
    if (in.numChannels <= 0 || !(in.sampleRate >= 1 && in.sampleRate <= 1e6))
        return -50;
    auto record = std::make_unique<QAVVimoSoundConverterRecord>();
    record->converter = Platform::SoundConverter::create(in.numChannels, int32_t(in.sampleRate));
    if (!record->converter)
        return -50;
    record->channels = in.numChannels;
    QAVVimoSoundConverterRecord* raw = record.get();
    record->converter->setInput([raw](const int16_t** data, int64_t* frames) {
        QAVVimoSoundSource source;
        const bool more = raw->fill && raw->fill(&source);
        *data = static_cast<const int16_t*>(source.buffer);
        // Never more frames than the bytes handed over hold.
        *frames = std::min(source.sampleCount, source.bufferSize / (2 * int64_t(raw->channels)));
        return more && *frames > 0;
    });
    *converter = record.release();
    return 0;
}

int16_t QAVVimoSoundConverterSetInfo(QAVVimoSoundConverter converter, uint32_t selector, const void* info)
{
    if (!converter)
        return -50;
    switch (selector) {
    case kQAVVimoConverterVBR:
        return 0;
    case kQAVVimoConverterSampleRate:
        return info && *static_cast<const double*>(info) == Platform::SoundConverter::kOutputRate ? 0 : -50;
    case kQAVVimoConverterChannels:
        return info && *static_cast<const uint32_t*>(info) == 2 ? 0 : -50;
    default:
        return kQAVVimoUnknownSetting;
    }
}

int16_t QAVVimoSoundConverterSetFillProc(QAVVimoSoundConverter converter, QAVVimoSoundConverterFillProc proc)
{
    if (!converter)
        return -50;
    converter->fill = std::move(proc);
    return 0;
}

int16_t QAVVimoSoundConverterFillBuffer(QAVVimoSoundConverter converter, void* out, uint32_t bytes,
                                        uint32_t* written, uint32_t* flags)
{
    if (!converter)
        return -50;
    return converter->converter->fill(static_cast<uint8_t*>(out), bytes, written, flags);
}

int16_t QAVVimoSoundConverterClose(QAVVimoSoundConverter converter)
{
    delete converter;
    return 0;
}
