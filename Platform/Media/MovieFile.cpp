#include "Media/MovieFile.h"
#include "Runtime/FileAccess.h"

#include "Media/AVHandles.h"
#include "Media/MediaLog.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

int16_t statusForOpenError(int code)
{
    if (code == AVERROR(ENOENT))
        return kMovieFileNotFound;
    if (code == AVERROR(EACCES))
        return kMoviePermission;
    if (code == AVERROR(ENOMEM))
        return kMovieOutOfMemory;
    if (code == AVERROR_INVALIDDATA)
        return kMovieBadFormat;
    return kMovieInvalidMovie;
}

std::atomic<uint64_t> gStreamProbes{0};

// The file opened, its header read, its streams not probed yet.
FormatPtr openInput(const QString& path, int16_t* status, QString* error)
{
    if (!QFileInfo::exists(path)) {
        *status = kMovieFileNotFound;
        setError(error, QStringLiteral("no such file"));
        return nullptr;
    }
    if (!isRegularFile(path)) { // a FIFO or device would keep the open waiting
        *status = kMovieBadFormat;
        setError(error, QStringLiteral("not a regular file"));
        return nullptr;
    }
    AVFormatContext* raw = nullptr;
    const QByteArray local = QFile::encodeName(path);
    const int result = avformat_open_input(&raw, local.constData(), nullptr, nullptr);
    if (result < 0) {
        *status = statusForOpenError(result);
        setError(error, avErrorText(result));
        return nullptr;
    }
    *status = kMovieNoErr;
    return FormatPtr(raw);
}

// The rate a video stream declares its frames at, 0/0 where it declares none. An .avi's frame clock is
// its time base (one chunk a tick, an empty chunk a dropped frame). A Matroska (WebM) or QuickTime-family
// stream declares its rate and stamps its frames (the track's default frame duration, the sample
// table's): FFmpeg's real rate (the one all the stamps are counted in) where its average rate agrees,
// as ffprobe reports both. A file that rounds its stamps cannot say its rate by its length: Matroska
// counts milliseconds, and a second of 23.976 film lasts 24 frames over 1.000 s there. Frames at
// varying times (their average not their real rate) declare none.
AVRational declaredFrameRate(const AVFormatContext* context, const AVStream* stream)
{
    const char* name = context->iformat && context->iformat->name ? context->iformat->name : "";
    if (qstrcmp(name, "avi") == 0) {
        const AVRational clock = av_inv_q(stream->time_base);
        return clock.num > 0 && clock.den > 0 ? clock : AVRational{0, 0};
    }
    if (!isMovFamily(context) && !QByteArray(name).startsWith("matroska"))
        return {0, 0};
    const AVRational real = stream->r_frame_rate, average = stream->avg_frame_rate;
    if (real.num <= 0 || real.den <= 0 || average.num <= 0 || average.den <= 0)
        return {0, 0};
    // Agreeing within a ten-thousandth: a 24.000 stream's rates are not a 23.976 one's.
    return std::fabs(av_q2d(average) / av_q2d(real) - 1.0) < 1e-4 ? real : AVRational{0, 0};
}

bool probeOpened(AVFormatContext* raw, int16_t* status, QString* error)
{
    const int result = probeStreams(raw);
    if (result < 0) {
        *status = statusForOpenError(result);
        setError(error, avErrorText(result));
        return false;
    }
    *status = kMovieNoErr;
    return true;
}

// Whether the movie's streams can be described for their sound without decoding the video: the
// QuickTime family, whose sample table gives every sample's times, size and duration as they are
// read, and no stream a parser splits or joins (the packets would then depend on what the probe found).
bool soundDescribableUnprobed(const AVFormatContext* context)
{
    if (!isMovFamily(context))
        return false;
    bool sound = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* par = context->streams[i]->codecpar;
        switch (par->codec_id) {
        case AV_CODEC_ID_AC3:
        case AV_CODEC_ID_EAC3:
        case AV_CODEC_ID_MP1:
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3:
        case AV_CODEC_ID_DTS:
        case AV_CODEC_ID_MPEG1VIDEO:
        case AV_CODEC_ID_MPEG2VIDEO:
        case AV_CODEC_ID_VC1:
        case AV_CODEC_ID_VP8:
        case AV_CODEC_ID_VP9:
        case AV_CODEC_ID_NONE:
            return false;
        default:
            break;
        }
        sound |= par->codec_type == AVMEDIA_TYPE_AUDIO;
    }
    return sound;
}

uint32_t codecTypeOf(const AVFormatContext* format, const AVStream* stream)
{
    const AVCodecParameters* par = stream->codecpar;
    if (isMovFamily(format) && par->codec_tag)
        return swapTag(par->codec_tag);
    const AVCodecTag* const* tables = nullptr;
    static const AVCodecTag* videoTags[] = {avformat_get_mov_video_tags(), nullptr};
    static const AVCodecTag* audioTags[] = {avformat_get_mov_audio_tags(), nullptr};
    tables = par->codec_type == AVMEDIA_TYPE_AUDIO ? audioTags : videoTags;
    const unsigned int tag = av_codec_get_tag(tables, par->codec_id);
    return tag ? swapTag(tag) : 0;
}

bool gives8BitYCbCr(AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor)
        return false;
    return !(descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)) &&
           descriptor->nb_components == 3 && descriptor->comp[0].depth == 8;
}

struct StreamScan {
    int64_t count = 0;
    int64_t discarded = 0; // packets an edit list leaves out (decoded for their successors, never shown)
    int64_t bytes = 0;
    int64_t firstPts = std::numeric_limits<int64_t>::max();
    int64_t endPts = std::numeric_limits<int64_t>::min();
    int64_t firstDts = std::numeric_limits<int64_t>::max();
    int64_t lastDts = std::numeric_limits<int64_t>::min();
    int64_t lastDtsEnd = std::numeric_limits<int64_t>::min();
    // The last two shown times of the stream, and whether the last one came with a duration.
    int64_t lastPts = std::numeric_limits<int64_t>::min();
    int64_t lastButOnePts = std::numeric_limits<int64_t>::min();
    bool lastPtsTimed = false;
    int64_t heardFrom = std::numeric_limits<int64_t>::min(); // a sound's first heard time (firstHeardTime)
    bool offsets = false;
    // The least time from a packet's decoding to its showing, over the packets that give both, and the
    // latest decoding end of the packets that give no display time.
    int64_t leastDisplayDelay = std::numeric_limits<int64_t>::max();
    int64_t untimedEnd = std::numeric_limits<int64_t>::min();
    // Decoding times that go back, or on by more than ten seconds at once (recordings joined, a clock
    // that jumped: what ffmpeg takes for a discontinuity of a program or transport stream).
    bool decodingJumps = false;
    // The shown packets' durations added up, how many gave one and how many gave none.
    int64_t shownDurations = 0;
    int64_t shownTimed = 0;
    int64_t shownUntimed = 0;
};

// The frames a video stream shows by the times its container gives, where it gives no count: a program
// or transport stream's pictures between its first and last stamps (read from the whole file, as far as
// it goes), a Matroska file's up to its segment's length, which its header gives before any frame (a
// file cut short keeps it). A frame of a program or transport stream lasts the mean of its packets'
// lengths (90 kHz, exact: a soft-telecined film's frames last two fields or three, 23.976 of them a
// second in a stream of 29.97), or where some give none or they are fields, a frame at the stream's
// average rate; a Matroska frame lasts one at the rate it declares (its packets' lengths are rounded to
// the millisecond). A Matroska file that reaches its length (some stream's last packet ends there, the
// sound's where it lasts longer than the pictures) is counted as the others, by the video's own stamps.
// 0 for the others (an elementary stream's later stamps are its parser's guesses), for a stream whose
// decoding times jump, and for a Matroska file written without its length or whose frames there are
// do not keep to its rate (frames at varying times; frames missing between them, which the file's
// length does not tell from a cut).
int64_t framesShownByTimes(const AVFormatContext* context, unsigned index, const std::vector<StreamScan>& scans)
{
    const AVStream* stream = context->streams[index];
    const StreamScan& scan = scans[index];
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (!context->iformat)
        return 0;
    const QLatin1String format(context->iformat->name);
    const bool mpeg = format == QLatin1String("mpeg") || format == QLatin1String("mpegts");
    const double atRate = rate.num > 0 && rate.den > 0 ? 1 / av_q2d(rate) : 0;
    double frame = atRate;
    if (mpeg && scan.shownTimed > 0 && scan.shownUntimed == 0) {
        // Packets much shorter than a frame at the average rate (which counts a field as half a frame)
        // are fields, two to a frame decoded (an H.264 stream's field pictures): counted at the rate.
        const double mean = double(scan.shownDurations) / double(scan.shownTimed) * av_q2d(stream->time_base);
        if (atRate <= 0 || mean >= 0.75 * atRate)
            frame = mean;
    }
    if (frame <= 0 || scan.decodingJumps || scan.firstPts == std::numeric_limits<int64_t>::max()
        || scan.endPts <= scan.firstPts)
        return 0;
    const double start = scan.firstPts * av_q2d(stream->time_base);
    double end = scan.endPts * av_q2d(stream->time_base);
    if (format.startsWith(QLatin1String("matroska"))) {
        const AVRational declaredRate = declaredFrameRate(context, stream);
        if (context->duration == AV_NOPTS_VALUE || context->duration <= 0
            || context->duration_estimation_method != AVFMT_DURATION_FROM_STREAM || declaredRate.num <= 0
            || declaredRate.den <= 0)
            return 0;
        frame = 1 / av_q2d(declaredRate);
        // A rate the stamps of the frames there are do not keep to is no measure of those missing
        // (FFmpeg's muxer declares one for frames at varying times too).
        const int64_t held = std::llround((end - start) / frame);
        if (std::llabs(held - scan.count) > std::max<int64_t>(2, scan.count / 100))
            return 0;
        const double declared = double(context->duration) / AV_TIME_BASE;
        bool reached = false;
        for (unsigned i = 0; i < context->nb_streams; ++i)
            if (scans[i].count && scans[i].endPts != std::numeric_limits<int64_t>::min())
                reached |= scans[i].endPts * av_q2d(context->streams[i]->time_base) >= declared - frame;
        if (!reached)
            end = std::max(end, declared);
    } else if (!mpeg) {
        return 0;
    }
    return std::llround((end - start) / frame);
}

// Where a sound stream is first heard, from its first packet: the samples the decoder is told to drop
// there (an encoder's priming, the rest of a frame before a cut, the packets an edit list leaves out,
// which the count spans) are no part of the movie's sound. The packet's own time otherwise, and
// never a time before it.
int64_t firstHeardTime(const AVPacket* packet, const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    const int rate = stream->codecpar->sample_rate;
    if (!skip || size < 4 || rate <= 0 || stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return packet->pts;
    const uint32_t samples = uint32_t(skip[0]) | uint32_t(skip[1]) << 8 | uint32_t(skip[2]) << 16 | uint32_t(skip[3]) << 24;
    const int64_t skipped = av_rescale_q(int64_t(samples), AVRational{1, rate}, stream->time_base);
    if (skipped <= 0 || packet->pts > std::numeric_limits<int64_t>::max() - skipped)
        return packet->pts;
    return packet->pts + skipped;
}

// A video stream whose file declares no field order is judged by its first decoded pictures: the
// decoder's own flags say whether each picture is a frame of two fields and which comes first
// (MPEG-4 part 2 and H.264 streams code that in every picture; a container such as AVI has no place
// for it). Progressive pictures make a progressive track; no order is assumed where none is shown.
struct FieldLook {
    static constexpr int kPictures = 6;
    static constexpr int kPackets = 64; // a stream that gives no picture in as many is left undecided
    std::unique_ptr<AVCodecContext, CodecFree> codec;
    std::unique_ptr<AVFrame, FrameFree> frame;
    int packets = 0;
    int pictures = 0;
    int interlaced = 0;
    int topFirst = 0;

    bool open(const AVCodecParameters* parameters)
    {
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        codec.reset(decoder ? avcodec_alloc_context3(decoder) : nullptr);
        frame.reset(av_frame_alloc());
        if (!codec || !frame || avcodec_parameters_to_context(codec.get(), parameters) < 0)
            return false;
        // One thread: a picture comes out for each packet, without a frame thread's delay.
        codec->thread_count = 1;
        if (avcodec_open2(codec.get(), decoder, nullptr) < 0) {
            codec.reset();
            return false;
        }
        return true;
    }
    bool wanted() const { return codec && pictures < kPictures && packets < kPackets; }
    void take(const AVPacket* packet)
    {
        if (!wanted())
            return;
        ++packets;
        // A packet the decoder refuses (damage) is passed over; the decoding errors are the encoder's.
        if (avcodec_send_packet(codec.get(), packet) < 0)
            return;
        while (pictures < kPictures && avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            ++pictures;
            if (frame->interlaced_frame) {
                ++interlaced;
                topFirst += frame->top_field_first ? 1 : 0;
            }
            av_frame_unref(frame.get());
        }
    }
    void finish()
    {
        if (codec && pictures < kPictures) {
            packets = 0;
            take(nullptr);
        }
        codec.reset();
        frame.reset();
    }
};

// Descriptions kept for this process. A movie is described by its import, its asset's parse, the
// build's checks and each encoder, and every description is a probe of the streams and a pass over
// all packets; a file whose identity, size and times are unchanged gives the one kept. A file changed
// within kSettleTime of its description is never kept: a rewrite inside the file system's timestamp
// granularity, keeping the size, would otherwise pass for the file described.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0; // nanoseconds
    int64_t changed = 0;  // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

constexpr int64_t kSettleTime = 2'000'000'000; // nanoseconds
constexpr size_t kKeptDescriptions = 8;

bool stampOf(const QString& path, FileStamp* stamp)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    stamp->device = info.st_dev;
    stamp->inode = info.st_ino;
    stamp->size = info.st_size;
    stamp->modified = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp->changed = int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return true;
}

int64_t wallClockNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What the probe of the streams found, for a reader of the same file to start from without probing again.
struct KeptStream {
    std::shared_ptr<AVCodecParameters> parameters;
    AVRational timeBase{0, 1};
    int64_t startTime = AV_NOPTS_VALUE;
    int64_t duration = AV_NOPTS_VALUE;
    AVRational averageRate{0, 1};
    AVRational realRate{0, 1};
    AVRational sampleAspect{0, 1};
};

struct KeptProbe {
    std::vector<KeptStream> streams;
    bool soundOnly = false; // the probe left every stream but the sound out
    int64_t startTime = AV_NOPTS_VALUE;
    int64_t duration = AV_NOPTS_VALUE;
    int64_t bitRate = 0;
};

KeptProbe probeOf(const AVFormatContext* context)
{
    KeptProbe probe;
    probe.startTime = context->start_time;
    probe.duration = context->duration;
    probe.bitRate = context->bit_rate;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        KeptStream kept;
        kept.parameters.reset(avcodec_parameters_alloc(), [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
        if (!kept.parameters || avcodec_parameters_copy(kept.parameters.get(), stream->codecpar) < 0)
            return {};
        kept.timeBase = stream->time_base;
        kept.startTime = stream->start_time;
        kept.duration = stream->duration;
        kept.averageRate = stream->avg_frame_rate;
        kept.realRate = stream->r_frame_rate;
        kept.sampleAspect = stream->sample_aspect_ratio;
        probe.streams.push_back(std::move(kept));
    }
    return probe;
}

struct KeptDescription {
    FileStamp stamp;
    MovieDescription description;
    KeptProbe probe;
    uint64_t used = 0;
};

struct DescriptionStore {
    std::mutex mutex;
    std::vector<KeptDescription> kept;
    uint64_t turn = 0;
};

DescriptionStore& descriptionStore()
{
    static DescriptionStore store;
    return store;
}

std::atomic<uint64_t> gDescriptionsRead{0};
std::atomic<uint64_t> gProbesReused{0};

int16_t readMovieDescription(const QString& path, MovieDescription& out, QString* error, KeptProbe* probe,
                             MovieFacts facts);

} // namespace

int probeStreams(AVFormatContext* context)
{
    ++gStreamProbes;
    return avformat_find_stream_info(context, nullptr);
}

int displayTurn(const AVStream* stream)
{
    if (!stream)
        return 0;
    const uint8_t* matrix = nullptr;
    size_t size = 0;
#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(60, 15, 100)
    if (const AVPacketSideData* side = av_packet_side_data_get(stream->codecpar->coded_side_data,
                                                               stream->codecpar->nb_coded_side_data,
                                                               AV_PKT_DATA_DISPLAYMATRIX)) {
        matrix = side->data;
        size = side->size;
    }
#else
    matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
#endif
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    int32_t values[9];
    std::memcpy(values, matrix, sizeof values);
    // The matrix turns the picture counterclockwise by this angle (NaN for a matrix that scales it to nothing).
    const double counterclockwise = av_display_rotation_get(values);
    if (!std::isfinite(counterclockwise))
        return 0;
    const long quarters = std::lround(-counterclockwise / 90.0) % 4;
    return int((quarters + 4) % 4) * 90;
}

uint64_t movieStreamProbes()
{
    return gStreamProbes.load();
}

bool applyKeptProbe(const QString& path, AVFormatContext* context, int readStream)
{
    FileStamp now;
    if (!context || !stampOf(path, &now))
        return false;
    DescriptionStore& store = descriptionStore();
    std::lock_guard lock(store.mutex);
    for (KeptDescription& entry : store.kept) {
        if (!(entry.stamp == now))
            continue;
        const KeptProbe& probe = entry.probe;
        // The same demuxer gives the same streams in the same order before any probe; anything else
        // is probed afresh.
        if (probe.streams.empty() || probe.streams.size() != context->nb_streams)
            return false;
        if (probe.soundOnly && (readStream < 0 || unsigned(readStream) >= context->nb_streams
                                || probe.streams[readStream].parameters->codec_type != AVMEDIA_TYPE_AUDIO))
            return false;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVStream* stream = context->streams[i];
            const KeptStream& kept = probe.streams[i];
            if (stream->codecpar->codec_type != kept.parameters->codec_type
                || stream->codecpar->codec_id != kept.parameters->codec_id || av_cmp_q(stream->time_base, kept.timeBase) != 0)
                return false;
        }
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            AVStream* stream = context->streams[i];
            const KeptStream& kept = probe.streams[i];
            if (avcodec_parameters_copy(stream->codecpar, kept.parameters.get()) < 0)
                return false;
            stream->start_time = kept.startTime;
            stream->duration = kept.duration;
            stream->avg_frame_rate = kept.averageRate;
            stream->r_frame_rate = kept.realRate;
            stream->sample_aspect_ratio = kept.sampleAspect;
        }
        context->start_time = probe.startTime;
        context->duration = probe.duration;
        context->bit_rate = probe.bitRate;
        entry.used = ++store.turn;
        ++gProbesReused;
        return true;
    }
    return false;
}

bool readMediaKind(const QString& path, MediaKind& out)
{
    out = MediaKind{};
    int16_t status = kMovieNoErr;
    FormatPtr context = openInput(path, &status, nullptr);
    if (!context || !probeOpened(context.get(), &status, nullptr))
        return false;
    if (context->iformat && context->iformat->name)
        out.container = QString::fromLatin1(context->iformat->name);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            out.video = true;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && out.soundCodec.isEmpty())
            out.soundCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
            ++out.otherStreams;
    }
    return true;
}

uint64_t movieDescriptionsRead()
{
    return gDescriptionsRead.load();
}

uint64_t movieProbesReused()
{
    return gProbesReused.load();
}

void forgetMovieDescriptions()
{
    DescriptionStore& store = descriptionStore();
    std::lock_guard lock(store.mutex);
    store.kept.clear();
}

int16_t describeMovieFile(const QString& path, MovieDescription& out, QString* error, MovieFacts facts)
{
    FileStamp before;
    const bool stamped = stampOf(path, &before);
    DescriptionStore& store = descriptionStore();
    if (stamped) {
        std::lock_guard lock(store.mutex);
        for (KeptDescription& entry : store.kept) {
            if (entry.stamp == before && (entry.description.facts == MovieFacts::All || facts == MovieFacts::Sound)) {
                entry.used = ++store.turn;
                out = entry.description;
                out.path = path;
                return kMovieNoErr;
            }
        }
    }
    const int64_t readAt = wallClockNanoseconds();
    KeptProbe probe;
    const int16_t status = readMovieDescription(path, out, error, &probe, facts);
    ++gDescriptionsRead;
    // Kept only when the file was the same before and after the read, and settled before it.
    FileStamp after;
    if (status != kMovieNoErr || !stamped || !stampOf(path, &after) || !(after == before)
        || readAt - std::max(before.modified, before.changed) < kSettleTime)
        return status;
    std::lock_guard lock(store.mutex);
    auto same = std::find_if(store.kept.begin(), store.kept.end(),
                             [&](const KeptDescription& entry) { return entry.stamp.device == before.device
                                                                        && entry.stamp.inode == before.inode; });
    if (same == store.kept.end()) {
        if (store.kept.size() < kKeptDescriptions)
            same = store.kept.insert(store.kept.end(), KeptDescription{});
        else
            same = std::min_element(store.kept.begin(), store.kept.end(),
                                    [](const KeptDescription& a, const KeptDescription& b) { return a.used < b.used; });
    }
    same->stamp = before;
    same->description = out;
    same->probe = std::move(probe);
    same->used = ++store.turn;
    return status;
}

namespace {

int16_t readMovieDescription(const QString& path, MovieDescription& out, QString* error, KeptProbe* probe,
                             MovieFacts facts)
{
    out = MovieDescription();
    out.path = path;
    int16_t status = kMovieNoErr;
    FormatPtr format = openInput(path, &status, error);
    if (!format)
        return status;
    AVFormatContext* context = format.get();
    // For the sound alone, the probe leaves the other streams out, and their packets are counted on a
    // second open of the file that is never probed (the probe's reads skip the packets of the streams
    // it leaves out); the sound's are counted where they were probed, as the packets' times at a
    // sound's start depend on the probe. In the sample table's files the others' do not.
    const bool soundOnly = facts == MovieFacts::Sound && soundDescribableUnprobed(context);
    auto isSound = [context](unsigned i) { return context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO; };
    // What the demuxer itself leaves out (a chapter track) stays so.
    std::vector<AVDiscard> discards(context->nb_streams);
    for (unsigned i = 0; i < context->nb_streams; ++i)
        discards[i] = context->streams[i]->discard;
    if (soundOnly)
        for (unsigned i = 0; i < context->nb_streams; ++i)
            if (!isSound(i))
                context->streams[i]->discard = AVDISCARD_ALL;
    if (!probeOpened(context, &status, error))
        return status;
    FormatPtr unprobed;
    if (soundOnly) {
        unprobed = openInput(path, &status, error);
        if (!unprobed)
            return status;
        if (unprobed->nb_streams != context->nb_streams) {
            setError(error, QStringLiteral("the file changed while it was read"));
            return kMovieInvalidMovie;
        }
        for (unsigned i = 0; i < context->nb_streams; ++i)
            if (isSound(i))
                unprobed->streams[i]->discard = AVDISCARD_ALL;
        out.facts = MovieFacts::Sound;
    }
    // Before the pass over the packets, which moves the streams' parsers on.
    if (probe) {
        *probe = probeOf(context);
        probe->soundOnly = soundOnly;
    }

    std::vector<StreamScan> scans(context->nb_streams);
    std::vector<FieldLook> looks(context->nb_streams);
    if (facts == MovieFacts::All)
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVCodecParameters* par = context->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->field_order == AV_FIELD_UNKNOWN
                && context->streams[i]->discard < AVDISCARD_ALL)
                looks[i].open(par);
        }
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return kMovieOutOfMemory;
    for (AVFormatContext* packets : {context, unprobed.get()}) {
        // Each stream's packets are counted on one open: the sound's where it was probed.
        const bool sounds = packets == context;
        while (packets && av_read_frame(packets, packet) >= 0) {
            if (packet->stream_index >= 0 && unsigned(packet->stream_index) < context->nb_streams
                && (!soundOnly || isSound(unsigned(packet->stream_index)) == sounds)) {
                StreamScan& scan = scans[packet->stream_index];
                ++scan.count;
                if (packet->flags & AV_PKT_FLAG_DISCARD)
                    ++scan.discarded;
                scan.bytes += packet->size;
                if (scan.count == 1 && packet->pts != AV_NOPTS_VALUE)
                    scan.heardFrom = firstHeardTime(packet, context->streams[packet->stream_index]);
                const int64_t duration = std::max<int64_t>(packet->duration, 0);
                if (packet->pts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
                    if (duration > 0) {
                        scan.shownDurations += duration;
                        ++scan.shownTimed;
                    } else {
                        ++scan.shownUntimed;
                    }
                    scan.firstPts = std::min(scan.firstPts, packet->pts);
                    scan.endPts = std::max(scan.endPts, packet->pts + duration);
                    if (packet->pts > scan.lastPts) {
                        scan.lastButOnePts = scan.lastPts;
                        scan.lastPts = packet->pts;
                        scan.lastPtsTimed = duration > 0;
                    } else if (packet->pts > scan.lastButOnePts && packet->pts != scan.lastPts) {
                        scan.lastButOnePts = packet->pts;
                    }
                } else if (packet->dts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
                    // Only the decoding is timed (an MPEG video in an .avi, whose parser leaves every
                    // frame after the first without a display time; a program stream's picture that
                    // starts in a packet holding another's start): the frame is shown no earlier than it
                    // is decoded, and no earlier than the stream shows any of its frames after decoding
                    // it, so its decoding end and that delay bound the track's length (below).
                    scan.untimedEnd = std::max(scan.untimedEnd, packet->dts + duration);
                }
                if (packet->pts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_DISCARD))
                    scan.leastDisplayDelay = std::min(scan.leastDisplayDelay, std::max<int64_t>(packet->pts - packet->dts, 0));
                if (packet->dts != AV_NOPTS_VALUE) {
                    const AVRational base = context->streams[packet->stream_index]->time_base;
                    if (scan.lastDts != std::numeric_limits<int64_t>::min()
                        && (packet->dts < scan.lastDts || (packet->dts - scan.lastDts) * av_q2d(base) > 10))
                        scan.decodingJumps = true;
                    scan.firstDts = std::min(scan.firstDts, packet->dts);
                    scan.lastDts = std::max(scan.lastDts, packet->dts);
                    scan.lastDtsEnd = std::max(scan.lastDtsEnd, packet->dts + duration);
                }
                if (packet->pts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && packet->pts != packet->dts)
                    scan.offsets = true;
                if (packets == context)
                    looks[packet->stream_index].take(packet);
            }
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    for (StreamScan& scan : scans) {
        // A stream of P pictures shows each a picture after its decoding: its last picture, given no
        // display time (ffmpeg's program stream muxer leaves the last of a short GOP so), ended the
        // track at its decoding end, a picture early, and the disc lost it.
        if (scan.untimedEnd != std::numeric_limits<int64_t>::min()) {
            const int64_t delay = scan.leastDisplayDelay != std::numeric_limits<int64_t>::max() ? scan.leastDisplayDelay : 0;
            scan.endPts = std::max(scan.endPts, scan.untimedEnd > std::numeric_limits<int64_t>::max() - delay
                                                    ? scan.untimedEnd : scan.untimedEnd + delay);
        }
        if (scan.heardFrom > scan.firstPts && scan.heardFrom < scan.endPts)
            scan.firstPts = scan.heardFrom;
    }
    for (FieldLook& look : looks)
        look.finish();
    if (soundOnly)
        for (unsigned i = 0; i < discards.size(); ++i)
            context->streams[i]->discard = discards[i];

    const bool mov = isMovFamily(context);
    const int bestVideo = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int bestAudio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    bool defaultVideo = false, defaultAudio = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_DEFAULT))
            continue;
        defaultVideo |= stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        defaultAudio |= stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    }

    // The earliest start of all streams is movie time 0.
    double origin = std::numeric_limits<double>::max();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (scans[i].count && scans[i].firstPts != std::numeric_limits<int64_t>::max())
            origin = std::min(origin, scans[i].firstPts * av_q2d(stream->time_base));
    }
    if (origin == std::numeric_limits<double>::max())
        origin = 0;
    // A video that starts less than half a picture after the sound (a program stream's first audio
    // pack a few milliseconds before its first picture) starts the movie: its first picture is the
    // movie's first, not a picture's time of nothing before it. So does one that starts no later than
    // an AAC or MP3 sound's encoder delay after it: a muxer that cannot say which of the sound's first
    // samples are the encoder's priming (Matroska's) starts the sound at the file's time 0 with them and
    // the pictures that long later (21 ms for FFmpeg's AAC at 48 kHz, 23 ms for LAME's MP3), so the
    // movie's first picture time held nothing and the disc's first picture was black, the others each
    // a picture late. The delay is taken as at most two of the sound's coded frames.
    double primingLead = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO || (par->codec_id != AV_CODEC_ID_AAC && par->codec_id != AV_CODEC_ID_MP3)
            || par->sample_rate <= 0 || !scans[i].count || scans[i].firstPts == std::numeric_limits<int64_t>::max())
            continue;
        // Only the sound that starts the movie leads it.
        if (std::abs(scans[i].firstPts * av_q2d(stream->time_base) - origin) > 0.0005)
            continue;
        const int frameSamples = par->frame_size > 0 ? par->frame_size : (par->codec_id == AV_CODEC_ID_AAC ? 1024 : 1152);
        // A millisecond more for a container that rounds its times to the millisecond.
        primingLead = std::max(primingLead, 2.0 * frameSamples / par->sample_rate + 0.001);
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) ||
            !scans[i].count || scans[i].firstPts == std::numeric_limits<int64_t>::max())
            continue;
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        const double start = scans[i].firstPts * av_q2d(stream->time_base);
        const double halfPicture = rate.num > 0 && rate.den > 0 ? 0.5 / av_q2d(rate) : 0;
        if (start > origin && (start - origin < halfPicture || start - origin <= primingLead))
            origin = start;
        break;
    }

    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        StreamScan scan = scans[i]; // a copy: the last picture's end is worked out below
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        // A track whose sample table lists samples none of which could be read (their places lie
        // outside the file) is damaged: dropping it would pass the rest off as the whole movie.
        if (!scan.count && mov && avformat_index_get_entries_count(stream) > 0) {
            setError(error, QStringLiteral("the samples of track %1 lie outside the file").arg(stream->id));
            return kMovieBadFormat;
        }
        if (!scan.count)
            continue;
        MovieTrack track;
        track.streamIndex = int(i);
        track.id = mov ? stream->id : int(i) + 1;
        track.sampleCount = scan.count;
        // The frames shown: an edit list's left-out packets are in the sample table too.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && stream->nb_frames > scan.discarded)
            track.declaredFrameCount = stream->nb_frames - scan.discarded;
        else if (par->codec_type == AVMEDIA_TYPE_VIDEO)
            track.declaredFrameCount = framesShownByTimes(context, i, scans);
        track.dataSize = scan.bytes;
        track.codecType = codecTypeOf(context, stream);
        const AVRational base = stream->time_base;
        const bool video = par->codec_type == AVMEDIA_TYPE_VIDEO;
        if (video) {
            const bool mpegVideo = !mov && (par->codec_id == AV_CODEC_ID_MPEG2VIDEO || par->codec_id == AV_CODEC_ID_MPEG1VIDEO);
            track.mediaType = mpegVideo ? (par->codec_id == AV_CODEC_ID_MPEG2VIDEO ? fourCC("m2v ") : fourCC("m1v "))
                                        : fourCC("vide");
            track.enabled = (mov && defaultVideo) ? bool(stream->disposition & AV_DISPOSITION_DEFAULT) : int(i) == bestVideo;
            // The denominator keeps every time exact (a 1001/30000 base counts in 30000ths).
            track.mediaTimeScale = base.den;
            track.width = par->width;
            track.height = par->height;
            const AVRational aspect = stream->sample_aspect_ratio.num ? stream->sample_aspect_ratio
                                                                      : par->sample_aspect_ratio;
            if (aspect.num > 0 && aspect.den > 0) {
                track.pixelAspectH = aspect.num;
                track.pixelAspectV = aspect.den;
            }
            track.displayTurn = int16_t(displayTurn(stream));
            const AVRational declared = declaredFrameRate(context, stream);
            if (declared.num > 0 && declared.den > 0) {
                track.declaredRateNum = declared.num;
                track.declaredRateDen = declared.den;
            }
            const bool quarterTurn = track.displayTurn == 90 || track.displayTurn == 270;
            if (quarterTurn) {
                // The picture as it is shown: its pixels' shape turns with it.
                std::swap(track.width, track.height);
                std::swap(track.pixelAspectH, track.pixelAspectV);
            }
            const AVPixelFormat pixels = AVPixelFormat(par->format);
            const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(pixels);
            track.depth = descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) ? 32 : 24;
            track.decoderExists = avcodec_find_decoder(par->codec_id) != nullptr;
            track.can2vuy = track.decoderExists && gives8BitYCbCr(pixels);
            track.canY420 = track.decoderExists && descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
            track.videoRange420 = pixels == AV_PIX_FMT_YUV420P && par->color_range != AVCOL_RANGE_JPEG;
            track.progressive = par->field_order == AV_FIELD_PROGRESSIVE;
            if (par->field_order == AV_FIELD_UNKNOWN) {
                // Undeclared: what the pictures show. Interlaced pictures give their own order when
                // they agree on one; pictures that could not be decoded leave the track as it was.
                const FieldLook& look = looks[i];
                if (look.pictures > 0 && look.interlaced == 0)
                    track.progressive = true;
                else if (look.interlaced > 0 && (look.topFirst == 0 || look.topFirst == look.interlaced))
                    track.fieldOrderShown = look.topFirst ? 1 : 2;
            }
            if (quarterTurn) {
                // A field's lines run down the turned picture's columns: there are no fields to code.
                track.progressive = true;
                track.fieldOrderShown = 0;
            }
            track.hasDisplayOffsets = scan.offsets;
        } else {
            track.mediaType = fourCC("soun");
            track.enabled = (mov && defaultAudio) ? bool(stream->disposition & AV_DISPOSITION_DEFAULT) : int(i) == bestAudio;
            track.sampleRate = par->sample_rate;
            track.channels = par->ch_layout.nb_channels;
            track.mediaTimeScale = par->sample_rate;
            track.decoderExists = avcodec_find_decoder(par->codec_id) != nullptr;
        }
        if (track.mediaTimeScale <= 0)
            continue;
        const AVRational media{1, track.mediaTimeScale};
        // A picture is shown until the next one: the last one, when its packet gives no duration (the
        // sample tables of movies whose frames come at varying times, with reordered frames), for as
        // long as the one before it, at most a second. Ending at its start would leave it off the disc.
        if (video && !scan.lastPtsTimed && scan.lastButOnePts != std::numeric_limits<int64_t>::min()
            && scan.lastPts > scan.lastButOnePts) {
            const __int128 gap = std::min<__int128>(__int128(scan.lastPts) - scan.lastButOnePts,
                                                    std::max<int64_t>(av_rescale_q(1, AVRational{1, 1}, base), 1));
            const __int128 end = __int128(scan.lastPts) + gap;
            if (end <= std::numeric_limits<int64_t>::max())
                scan.endPts = std::max(scan.endPts, int64_t(end));
        }
        // In the QuickTime family the track's own duration (its edit list's, else its media's) holds the
        // last picture's time from the sample table. FFmpeg's packet may give it a duration far
        // shorter (one unit in a track of 600 units a second), which would leave the picture off the
        // disc: the track's end stands then, at most a second after the last picture's start.
        if (video && mov && stream->duration > 0 && stream->duration != AV_NOPTS_VALUE
            && scan.lastPts != std::numeric_limits<int64_t>::min()) {
            const int64_t from = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : scan.firstPts;
            const __int128 end = __int128(from) + stream->duration;
            const __int128 latest = __int128(scan.lastPts) + std::max<int64_t>(av_rescale_q(1, AVRational{1, 1}, base), 1);
            if (end > scan.endPts && end > scan.lastPts && end <= latest)
                scan.endPts = int64_t(end);
        }
        if (scan.endPts > scan.firstPts)
            track.mediaDuration = av_rescale_q(scan.endPts - scan.firstPts, base, media);
        if (scan.lastDtsEnd > scan.firstDts) {
            track.mediaDecodeDuration = av_rescale_q(scan.lastDtsEnd - scan.firstDts, base, media);
            track.lastDecodeTime = av_rescale_q(scan.lastDts - scan.firstDts, base, media);
        }
        if (track.mediaDuration == 0)
            track.mediaDuration = track.mediaDecodeDuration;
        if (scan.firstPts != std::numeric_limits<int64_t>::max())
            track.offset = std::max<int64_t>(0, std::llround((scan.firstPts * av_q2d(base) - origin) * 1e6));
        // offset is kept in microseconds until the movie scale is known
        out.tracks.push_back(std::move(track));
    }

    for (const MovieTrack& track : out.tracks) {
        if (track.mediaType != fourCC("soun")) {
            out.timeScale = track.mediaTimeScale;
            out.width = track.width;
            out.height = track.height;
            break;
        }
    }
    if (!out.timeScale) {
        for (const MovieTrack& track : out.tracks)
            if (track.mediaType == fourCC("soun")) {
                out.timeScale = track.mediaTimeScale;
                break;
            }
    }
    if (!out.timeScale) {
        setError(error, QStringLiteral("no video or sound"));
        return kMovieBadFormat;
    }
    for (MovieTrack& track : out.tracks) {
        track.offset = av_rescale(track.offset, out.timeScale, 1000000);
        track.duration = track.offset + av_rescale(track.mediaDuration, out.timeScale, track.mediaTimeScale);
        out.duration = std::max(out.duration, track.duration);
    }

    // Chapters become one text track in the movie's scale.
    if (context->nb_chapters) {
        MovieTrack text;
        text.mediaType = fourCC("text");
        text.id = int(out.tracks.size()) + 1;
        text.enabled = true;
        text.chapterTrack = true;
        text.mediaTimeScale = out.timeScale;
        const AVRational movieBase{1, out.timeScale};
        const int64_t originTicks = std::llround(origin * out.timeScale);
        for (unsigned i = 0; i < context->nb_chapters; ++i) {
            const AVChapter* chapter = context->chapters[i];
            MovieTextSample sample;
            sample.time = std::max<int64_t>(0, av_rescale_q(chapter->start, chapter->time_base, movieBase) - originTicks);
            sample.duration = std::max<int64_t>(0, av_rescale_q(chapter->end - chapter->start, chapter->time_base, movieBase));
            const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
            const QByteArray name = title ? QByteArray(title->value).left(0xFFFF) : QByteArray();
            sample.data.append(char(name.size() >> 8)).append(char(name.size() & 0xFF)).append(name);
            text.textSamples.push_back(sample);
        }
        text.sampleCount = int64_t(text.textSamples.size());
        const MovieTextSample& last = text.textSamples.back();
        text.mediaDuration = text.mediaDecodeDuration = last.time + last.duration;
        text.duration = text.mediaDuration;
        out.tracks.push_back(std::move(text));
    }
    return kMovieNoErr;
}

} // namespace

QByteArray aiffHeader(uint16_t channels, uint32_t frames, uint16_t bits, uint32_t sampleRate)
{
    QByteArray header;
    auto be32 = [&header](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char(value >> shift & 0xFF));
    };
    auto be16 = [&header](uint16_t value) { header.append(char(value >> 8)).append(char(value & 0xFF)); };
    const uint32_t dataBytes = frames * channels * (bits / 8);
    header.append("FORM");
    be32(4 + (8 + 18) + (8 + 8 + dataBytes) + (dataBytes & 1));
    header.append("AIFF");
    header.append("COMM");
    be32(18);
    be16(channels);
    be32(frames);
    be16(bits);
    // The rate as an 80-bit extended float: exponent, then a 64-bit mantissa with its top bit set.
    uint32_t rate = sampleRate;
    int exponent = 16383 + 31;
    while (rate && !(rate & 0x80000000u)) {
        rate <<= 1;
        --exponent;
    }
    be16(sampleRate ? uint16_t(exponent) : 0);
    be32(rate);
    be32(0);
    header.append("SSND");
    be32(8 + dataBytes);
    be32(0);
    be32(0);
    return header;
}

namespace {

constexpr int kOutRate = 48000;
constexpr int kFrameBytes = 4; // two 16-bit samples

// Adds stereo s16 host-order frames into the file's big-endian samples at frame position `at`.
bool mixInto(int fd, off_t dataStart, int64_t at, const int16_t* samples, int64_t frames)
{
    std::vector<uint8_t> buffer(size_t(frames) * kFrameBytes);
    const off_t position = dataStart + off_t(at) * kFrameBytes;
    if (pread(fd, buffer.data(), buffer.size(), position) != ssize_t(buffer.size()))
        return false;
    for (int64_t i = 0; i < frames * 2; ++i) {
        const int16_t old = int16_t(uint16_t(buffer[i * 2]) << 8 | buffer[i * 2 + 1]);
        const int sum = std::clamp(int(old) + int(samples[i]), -32768, 32767);
        buffer[i * 2] = uint8_t(uint16_t(sum) >> 8);
        buffer[i * 2 + 1] = uint8_t(sum & 0xFF);
    }
    return pwrite(fd, buffer.data(), buffer.size(), position) == ssize_t(buffer.size());
}

// Where the converted samples of one track go. The first track is the only sound anywhere in the new,
// zero-filled file: adding it to what is there is writing it, so its samples are gathered into pieces of
// up to 256 KiB and written without reading the file first (an AAC frame alone is 4 KiB). A later track
// is added to the samples already written.
class SampleSink {
public:
    SampleSink(int fd, off_t dataStart, bool first) : mFD(fd), mDataStart(dataStart), mFirst(first) {}

    bool put(int64_t at, const int16_t* samples, int64_t frames)
    {
        if (!mFirst)
            return mixInto(mFD, mDataStart, at, samples, frames);
        if (!mPending.empty() && at != mPendingAt + int64_t(mPending.size() / kFrameBytes) && !flush())
            return false;
        if (mPending.empty())
            mPendingAt = at;
        const size_t from = mPending.size();
        mPending.resize(from + size_t(frames) * kFrameBytes);
        uint8_t* out = mPending.data() + from;
        for (int64_t i = 0; i < frames * 2; ++i) {
            out[i * 2] = uint8_t(uint16_t(samples[i]) >> 8);
            out[i * 2 + 1] = uint8_t(uint16_t(samples[i]) & 0xFF);
        }
        return mPending.size() < kPiece || flush();
    }

    bool flush()
    {
        if (mPending.empty())
            return true;
        const off_t position = mDataStart + off_t(mPendingAt) * kFrameBytes;
        const bool written = pwrite(mFD, mPending.data(), mPending.size(), position) == ssize_t(mPending.size());
        mPending.clear();
        return written;
    }

private:
    static constexpr size_t kPiece = 256 * 1024;
    int mFD;
    off_t mDataStart;
    bool mFirst;
    std::vector<uint8_t> mPending;
    int64_t mPendingAt = 0;
};

} // namespace

int16_t exportMovieSoundToAiff(const MovieDescription& movie, int64_t start, int64_t duration, const QString& outPath,
                               const MovieExportProgress& progress, QString* error)
{
    if (movie.timeScale <= 0 || duration < 0 || start < 0)
        return kMovieInvalidMovie;
    std::vector<const MovieTrack*> sound;
    for (const MovieTrack& track : movie.tracks)
        if (track.mediaType == fourCC("soun") && track.enabled)
            sound.push_back(&track);
    if (sound.empty()) {
        setError(error, QStringLiteral("the movie has no sound"));
        return kMovieNoSound;
    }
    const int64_t totalFrames = av_rescale(duration, kOutRate, movie.timeScale);
    if (totalFrames > int64_t(std::numeric_limits<uint32_t>::max() / kFrameBytes) - 64) {
        setError(error, QStringLiteral("the sound is too long for an AIFF file"));
        return kMovieInvalidMovie;
    }
    if (isSameFile(movie.path, outPath)) {
        setError(error, QStringLiteral("the sound would be written over the movie itself"));
        return kMoviePermission;
    }
    const QByteArray header = aiffHeader(2, uint32_t(totalFrames), 16, kOutRate);
    const QByteArray local = QFile::encodeName(outPath);
    const int fd = openRegularFile(local, O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        setError(error, QString::fromLocal8Bit(strerror(errno)));
        return errno == ENOENT ? kMovieFileNotFound : errno == EACCES ? kMoviePermission : kMovieInvalidMovie;
    }
    int16_t status = kMovieNoErr;
    auto fail = [&](int16_t code, const QString& why) {
        status = code;
        setError(error, why);
    };
    const off_t dataStart = header.size();
    const off_t fileSize = dataStart + off_t(totalFrames) * kFrameBytes;
    if (::write(fd, header.constData(), size_t(header.size())) != header.size())
        fail(kMovieDiskFull, QStringLiteral("the header could not be written"));
    else if (int result = posix_fallocate(fd, 0, fileSize); result != 0)
        fail(result == ENOSPC ? kMovieDiskFull : kMovieInvalidMovie, QString::fromLocal8Bit(strerror(result)));

    int16_t cancelled = 0;
    int64_t framesDone = 0;
    const int64_t framesAll = totalFrames * int64_t(sound.size());
    for (size_t t = 0; t < sound.size() && status == kMovieNoErr; ++t) {
        const MovieTrack& track = *sound[t];
        int16_t openStatus = kMovieNoErr;
        FormatPtr format = openInput(movie.path, &openStatus, error);
        if (!format) {
            status = openStatus;
            break;
        }
        // The movie's description probed the same unchanged file a moment ago (the audio server's
        // own, for the sound): its stream parameters stand for a probe of the sound alone. A file whose
        // streams appear as they are read (a program stream) is probed whole.
        bool probed = false;
        if (track.streamIndex >= 0 && unsigned(track.streamIndex) < format->nb_streams) {
            readOnlyStream(format.get(), track.streamIndex);
            probed = applyKeptProbe(movie.path, format.get(), track.streamIndex);
        }
        if (!probed && !probeOpened(format.get(), &openStatus, error)) {
            status = openStatus;
            break;
        }
        if (track.streamIndex < 0 || unsigned(track.streamIndex) >= format->nb_streams) {
            fail(kMovieInvalidMovie, QStringLiteral("the sound's stream is not in the file"));
            break;
        }
        AVStream* stream = format->streams[track.streamIndex];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        std::unique_ptr<AVCodecContext, CodecFree> codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
        if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0 ||
            avcodec_open2(codec.get(), decoder, nullptr) < 0) {
            fail(kMovieInvalidMovie, QStringLiteral("no decoder for the sound"));
            break;
        }
        readOnlyStream(format.get(), track.streamIndex);

        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The converter takes the decoded frames' own layout, format and rate: a header's can differ
        // from what the decoder gives (parametric stereo, a core rate below the output's).
        std::unique_ptr<SwrContext, SwrFree> swr;
        AVChannelLayout swrLayout{};
        int swrFormat = -1, swrRate = 0;
        struct LayoutFree {
            AVChannelLayout* layout;
            ~LayoutFree() { av_channel_layout_uninit(layout); }
        } layoutFree{&swrLayout};
        auto converterFor = [&](const AVFrame* input) -> bool {
            if (swr && swrFormat == input->format && swrRate == input->sample_rate
                && av_channel_layout_compare(&swrLayout, &input->ch_layout) == 0)
                return true;
            SwrContext* rawSwr = nullptr;
            if (swr_alloc_set_opts2(&rawSwr, &stereo, AV_SAMPLE_FMT_S16, kOutRate, const_cast<AVChannelLayout*>(&input->ch_layout),
                                    AVSampleFormat(input->format), input->sample_rate, 0, nullptr) < 0
                || swr_init(rawSwr) < 0) {
                swr_free(&rawSwr);
                return false;
            }
            swr.reset(rawSwr);
            av_channel_layout_uninit(&swrLayout);
            av_channel_layout_copy(&swrLayout, &input->ch_layout);
            swrFormat = input->format;
            swrRate = input->sample_rate;
            return true;
        };
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
        // Output frame position of the track's first sample, relative to the export start.
        int64_t position = av_rescale(track.offset - start, kOutRate, movie.timeScale);
        std::vector<int16_t> converted;
        SampleSink sink(fd, dataStart, t == 0);

        auto place = [&](const uint8_t** input, int count) -> bool {
            if (!swr)
                return true; // nothing was decoded: nothing to flush
            const int capacity = swr_get_out_samples(swr.get(), count);
            if (capacity <= 0)
                return true;
            converted.resize(size_t(capacity) * 2);
            uint8_t* outputs[1] = {reinterpret_cast<uint8_t*>(converted.data())};
            const int made = swr_convert(swr.get(), outputs, capacity, input, count);
            if (made < 0)
                return false;
            int64_t from = 0, frames = made;
            if (position < 0) {
                from = std::min<int64_t>(-position, frames);
            }
            const int64_t at = position + from;
            const int64_t room = totalFrames - at;
            const int64_t usable = std::min(frames - from, std::max<int64_t>(room, 0));
            if (usable > 0 && !sink.put(at, converted.data() + from * 2, usable))
                return false;
            position += made;
            if (usable > 0)
                framesDone += usable;
            return true;
        };

        bool ended = false;
        while (!ended && position < totalFrames && status == kMovieNoErr) {
            int result = av_read_frame(format.get(), packet.get());
            if (result < 0) {
                avcodec_send_packet(codec.get(), nullptr);
                ended = true;
            } else if (packet->stream_index != track.streamIndex) {
                av_packet_unref(packet.get());
                continue;
            } else {
                avcodec_send_packet(codec.get(), packet.get());
                av_packet_unref(packet.get());
            }
            while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
                if (!converterFor(frame.get())) {
                    av_frame_unref(frame.get());
                    fail(kMovieInvalidMovie, QStringLiteral("the sound cannot be converted"));
                    break;
                }
                const bool placed = place(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                av_frame_unref(frame.get());
                if (!placed) {
                    fail(kMovieDiskFull, QStringLiteral("the sound could not be written"));
                    break;
                }
            }
            if (ended && status == kMovieNoErr && !place(nullptr, 0))
                fail(kMovieDiskFull, QStringLiteral("the sound could not be written"));
            if (progress && framesAll > 0 && status == kMovieNoErr) {
                const int64_t fraction = std::min<int64_t>(framesDone * 65536 / framesAll, 65536);
                if ((cancelled = progress(int32_t(fraction))) != 0)
                    fail(kMovieUserCancelled, QStringLiteral("cancelled"));
            }
        }
        // The next track is added to this one's samples: they are in the file first.
        if (status == kMovieNoErr && !sink.flush())
            fail(kMovieDiskFull, QStringLiteral("the sound could not be written"));
    }
    if (status == kMovieNoErr && progress && progress(65536) != 0)
        fail(kMovieUserCancelled, QStringLiteral("cancelled"));
    if (status == kMovieNoErr && ::fsync(fd) != 0)
        fail(kMovieDiskFull, QString::fromLocal8Bit(strerror(errno)));
    if (::close(fd) != 0 && status == kMovieNoErr)
        fail(kMovieDiskFull, QString::fromLocal8Bit(strerror(errno)));
    if (status != kMovieNoErr)
        ::unlink(local.constData());
    return status;
}

} // namespace Platform
