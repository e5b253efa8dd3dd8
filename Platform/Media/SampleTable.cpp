#include "Media/SampleTable.h"
#include "Runtime/FileAccess.h"

#include "Media/AVHandles.h"
#include "Media/MediaLog.h"
#include "Media/MovieFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <unistd.h>

namespace Platform {

namespace {

int16_t openForScan(const QString& path, FormatPtr* out, QString* error)
{
    AVFormatContext* raw = nullptr;
    if (!isRegularFile(path)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return kMovieBadFormat;
    }
    int result = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (result >= 0) {
        out->reset(raw);
        result = probeStreams(raw);
    }
    if (result >= 0)
        return kMovieNoErr;
    out->reset();
    if (error)
        *error = avErrorText(result);
    if (result == AVERROR(ENOENT))
        return kMovieFileNotFound;
    if (result == AVERROR(EACCES))
        return kMoviePermission;
    if (result == AVERROR(ENOMEM))
        return kMovieOutOfMemory;
    return result == AVERROR_INVALIDDATA ? kMovieBadFormat : kMovieInvalidMovie;
}

bool isScannedStream(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

MediaSampleDescription describeStream(const AVFormatContext* format, const AVStream* stream, const uint8_t* extra,
                                      int extraSize)
{
    const AVCodecParameters* par = stream->codecpar;
    MediaSampleDescription d;
    if (isMovFamily(format) && par->codec_tag) {
        d.dataFormat = swapTag(par->codec_tag);
    } else {
        static const AVCodecTag* tables[] = {avformat_get_mov_video_tags(), nullptr};
        const unsigned int tag = av_codec_get_tag(tables, par->codec_id);
        d.dataFormat = tag ? swapTag(tag) : 0;
    }
    d.width = int16_t(std::clamp(par->width, 0, 32767));
    d.height = int16_t(std::clamp(par->height, 0, 32767));
    const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(AVPixelFormat(par->format));
    d.depth = pixels && (pixels->flags & AV_PIX_FMT_FLAG_ALPHA) ? 32 : 24;
    if (par->codec_id == AV_CODEC_ID_H264 && extra && extraSize > 0)
        d.avcC = QByteArray(reinterpret_cast<const char*>(extra), extraSize);
    switch (par->field_order) {
    case AV_FIELD_TT:
    case AV_FIELD_BT:
        d.fieldCount = 2;
        d.fieldDetail = 9;
        break;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
        d.fieldCount = 2;
        d.fieldDetail = 14;
        break;
    default:
        break;
    }
    const AVRational aspect = stream->sample_aspect_ratio.num ? stream->sample_aspect_ratio : par->sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0) {
        d.pixelAspectH = aspect.num;
        d.pixelAspectV = aspect.den;
    }
    return d;
}

struct RawSample {
    int64_t position;
    int32_t size;
    int64_t dts;
    int64_t pts;
    int64_t duration;
    bool key;
    uint32_t description;
};

// Reads the tables of every video stream of the file in one pass.
int16_t scanFile(const QString& path, int64_t fileSize, std::map<int, std::shared_ptr<MediaSampleTable>>* out,
                 QString* error)
{
    FormatPtr format;
    if (int16_t status = openForScan(path, &format, error); status != kMovieNoErr)
        return status;
    AVFormatContext* context = format.get();
    const bool direct = isMovFamily(context);
    std::map<int, std::vector<RawSample>> raw;
    std::map<int, std::shared_ptr<MediaSampleTable>> tables;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (!isScannedStream(stream))
            continue;
        auto table = std::make_shared<MediaSampleTable>();
        table->path = path;
        table->streamIndex = int(i);
        table->timeScale = stream->time_base.den;
        table->directReads = direct;
        table->descriptions.push_back(
            describeStream(context, stream, stream->codecpar->extradata, stream->codecpar->extradata_size));
        tables[int(i)] = table;
        raw[int(i)];
    }
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard = tables.count(int(i)) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    // A crafted index may claim more samples than the file could hold; every sample costs at least
    // a byte of the file, give or take a small slack for empty ones.
    const int64_t sampleLimit = fileSize + 4096;
    int64_t total = 0;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet)
        return kMovieOutOfMemory;
    int result = 0;
    while ((result = av_read_frame(context, packet.get())) >= 0) {
        const int index = packet->stream_index;
        auto found = raw.find(index);
        if (found == raw.end()) {
            av_packet_unref(packet.get());
            continue;
        }
        std::vector<RawSample>& samples = found->second;
        MediaSampleTable& table = *tables[index];
        if (packet->size < 0 || packet->size > fileSize || ++total > sampleLimit ||
            (direct && (packet->pos < 0 || packet->pos > fileSize - packet->size))) {
            if (error)
                *error = QStringLiteral("a sample lies outside the file");
            return kMovieBadFormat;
        }
        size_t extraSize = 0;
        if (const uint8_t* extra = av_packet_get_side_data(packet.get(), AV_PKT_DATA_NEW_EXTRADATA, &extraSize);
            extra && extraSize > 0 && extraSize <= size_t(fileSize)) {
            table.descriptions.push_back(describeStream(context, context->streams[index], extra, int(extraSize)));
        }
        RawSample s;
        s.position = packet->pos;
        s.size = packet->size;
        s.dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (s.dts == AV_NOPTS_VALUE && !samples.empty())
            s.dts = samples.back().dts + std::max<int64_t>(samples.back().duration, 1);
        if (s.dts == AV_NOPTS_VALUE)
            s.dts = 0;
        s.pts = packet->pts;
        s.duration = std::max<int64_t>(packet->duration, 0);
        s.key = packet->flags & AV_PKT_FLAG_KEY;
        s.description = uint32_t(table.descriptions.size());
        samples.push_back(s);
        av_packet_unref(packet.get());
    }
    if (result != AVERROR_EOF && total == 0) {
        if (error)
            *error = avErrorText(result);
        return kMovieBadFormat;
    }

    for (auto& [index, table] : tables) {
        std::vector<RawSample>& samples = raw[index];
        if (samples.empty())
            continue;
        const AVStream* stream = context->streams[index];
        const AVRational base = stream->time_base;
        const AVRational media{1, std::max(table->timeScale, 1)};
        const AVCodecDescriptor* codec = avcodec_descriptor_get(stream->codecpar->codec_id);
        const bool intraOnly = codec && (codec->props & AV_CODEC_PROP_INTRA_ONLY);
        int64_t firstDts = std::numeric_limits<int64_t>::max();
        for (const RawSample& s : samples)
            firstDts = std::min(firstDts, s.dts);
        int64_t startPts = stream->start_time;
        if (startPts == AV_NOPTS_VALUE) {
            startPts = std::numeric_limits<int64_t>::max();
            for (const RawSample& s : samples)
                if (s.pts != AV_NOPTS_VALUE)
                    startPts = std::min(startPts, s.pts);
            if (startPts == std::numeric_limits<int64_t>::max())
                startPts = firstDts;
        }
        table->samples.reserve(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            const RawSample& s = samples[i];
            int64_t duration = s.duration;
            if (i + 1 < samples.size() && samples[i + 1].dts > s.dts && duration == 0)
                duration = samples[i + 1].dts - s.dts;
            if (duration == 0 && i > 0)
                duration = samples[i - 1].duration ? samples[i - 1].duration : s.dts - samples[i - 1].dts;
            samples[i].duration = duration;
            MediaSample sample;
            sample.position = direct ? s.position : -1;
            sample.size = s.size;
            sample.decodeTime = av_rescale_q(s.dts - firstDts, base, media);
            sample.decodeDuration = av_rescale_q(std::max<int64_t>(duration, 1), base, media);
            if (s.pts != AV_NOPTS_VALUE)
                sample.displayOffset = av_rescale_q(s.pts - startPts, base, media) - sample.decodeTime;
            sample.flags = (s.key ? 0u : uint32_t(kSampleNotSync)) | (intraOnly ? uint32_t(kSampleIntraOnlyCodec) : 0u);
            sample.descriptionIndex = s.description;
            table->samples.push_back(sample);
        }
    }
    *out = std::move(tables);
    return kMovieNoErr;
}

struct CacheEntry {
    int64_t size = 0;
    qint64 modified = 0;
    std::map<int, std::shared_ptr<MediaSampleTable>> tables;
};

std::mutex& cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<QString, CacheEntry>& cache()
{
    static std::map<QString, CacheEntry> entries;
    return entries;
}

constexpr size_t kCacheFiles = 16;

} // namespace

struct MediaSampleTable::Cursor {
    FormatPtr format;
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    int64_t next = 0; // the index of the stream's next packet
};

MediaSampleTable::~MediaSampleTable() = default;

int64_t MediaSampleTable::decodeDuration() const
{
    if (samples.empty())
        return 0;
    return samples.back().decodeTime + samples.back().decodeDuration;
}

int64_t MediaSampleTable::sampleAtDecodeTime(int64_t t) const
{
    if (samples.empty() || t < samples.front().decodeTime || t >= decodeDuration())
        return -1;
    auto it = std::upper_bound(samples.begin(), samples.end(), t,
                               [](int64_t time, const MediaSample& s) { return time < s.decodeTime; });
    return int64_t(it - samples.begin()) - 1;
}

int16_t MediaSampleTable::readSample(int64_t index, uint8_t* dst, int64_t capacity) const
{
    if (index < 0 || index >= int64_t(samples.size()) || !dst)
        return -50;
    const MediaSample& sample = samples[size_t(index)];
    if (capacity < sample.size)
        return -50;
    if (directReads) {
        const int fd = openRegularFile(QFile::encodeName(path), O_RDONLY);
        if (fd < 0)
            return kMovieInvalidMovie;
        int64_t done = 0;
        while (done < sample.size) {
            const ssize_t got = ::pread(fd, dst + done, size_t(sample.size - done), off_t(sample.position + done));
            if (got <= 0)
                break;
            done += got;
        }
        ::close(fd);
        return done == sample.size ? kMovieNoErr : kMovieInvalidMovie;
    }
    std::lock_guard lock(m_cursorMutex);
    if (!m_cursor || index < m_cursor->next) {
        auto cursor = std::make_unique<Cursor>();
        if (!cursor->packet || openForScan(path, &cursor->format, nullptr) != kMovieNoErr ||
            streamIndex >= int(cursor->format->nb_streams))
            return kMovieInvalidMovie;
        readOnlyStream(cursor->format.get(), streamIndex);
        m_cursor = std::move(cursor);
    }
    Cursor& c = *m_cursor;
    while (av_read_frame(c.format.get(), c.packet.get()) >= 0) {
        if (c.packet->stream_index != streamIndex) {
            av_packet_unref(c.packet.get());
            continue;
        }
        const int64_t at = c.next++;
        if (at == index) {
            const bool same = c.packet->size == sample.size;
            if (same)
                std::memcpy(dst, c.packet->data, size_t(sample.size));
            av_packet_unref(c.packet.get());
            return same ? kMovieNoErr : kMovieInvalidMovie;
        }
        av_packet_unref(c.packet.get());
    }
    m_cursor.reset();
    return kMovieInvalidMovie;
}

int16_t mediaSampleTable(const QString& path, int streamIndex, std::shared_ptr<const MediaSampleTable>* out,
                         QString* error)
{
    if (!out)
        return -50;
    out->reset();
    const QFileInfo file(path);
    if (!file.exists())
        return kMovieFileNotFound;
    const QString key = file.absoluteFilePath();
    const int64_t size = file.size();
    const qint64 modified = file.lastModified().toMSecsSinceEpoch();
    std::unique_lock lock(cacheMutex());
    auto found = cache().find(key);
    if (found == cache().end() || found->second.size != size || found->second.modified != modified) {
        lock.unlock();
        CacheEntry entry;
        entry.size = size;
        entry.modified = modified;
        if (int16_t status = scanFile(key, size, &entry.tables, error); status != kMovieNoErr)
            return status;
        lock.lock();
        if (cache().size() >= kCacheFiles && !cache().count(key))
            cache().erase(cache().begin());
        found = cache().insert_or_assign(key, std::move(entry)).first;
    }
    auto table = found->second.tables.find(streamIndex);
    if (table == found->second.tables.end())
        return -50;
    *out = table->second;
    return kMovieNoErr;
}

void clearMediaSampleTableCache()
{
    std::lock_guard lock(cacheMutex());
    cache().clear();
}

} // namespace Platform
