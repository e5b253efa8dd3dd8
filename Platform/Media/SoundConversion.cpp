#include "Media/SoundConversion.h"
#include "Runtime/FileAccess.h"

#include "Media/AVHandles.h"
#include "Media/MediaLog.h"
#include "Media/MovieFile.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>

namespace Platform {

namespace {

// A sound track longer than this many channels is not a sound track we can take.
constexpr int kMaxChannels = 64;

} // namespace

struct SoundReader::State {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFree> codec;
    std::unique_ptr<SwrContext, SwrFree> swr;
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFree> frame{av_frame_alloc()};
    int stream = -1;
    AVRational base{1, 1};
    int64_t originPts = AV_NOPTS_VALUE; // stream units of media time 0
    std::vector<int16_t> pending;       // converted frames not yet handed out
    int64_t pendingStart = 0;           // media time of pending's first frame
    int64_t nextTime = 0;               // media time after the last decoded frame
    bool ended = false;
    bool drained = false;

    // Decodes the next frame into pending; false at the end or on an error (*failed).
    bool decodeMore(int32_t rate, int32_t channels, bool* failed)
    {
        *failed = false;
        for (;;) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == 0) {
                const int64_t pts = frame->best_effort_timestamp;
                if (originPts == AV_NOPTS_VALUE)
                    originPts = pts != AV_NOPTS_VALUE ? pts : 0;
                int64_t start = nextTime;
                if (pts != AV_NOPTS_VALUE)
                    start = av_rescale_q(pts - originPts, base, AVRational{1, rate});
                const int count = frame->nb_samples;
                std::vector<int16_t> converted(size_t(std::max(count, 0)) * size_t(channels));
                uint8_t* outputs[1] = {reinterpret_cast<uint8_t*>(converted.data())};
                const int made = swr_convert(swr.get(), outputs, count,
                                             const_cast<const uint8_t**>(frame->extended_data), count);
                av_frame_unref(frame.get());
                if (made < 0) {
                    *failed = true;
                    return false;
                }
                converted.resize(size_t(made) * size_t(channels));
                // Frames that run on from pending keep the stream continuous when timestamps jitter.
                if (!pending.empty() || std::llabs(start - nextTime) <= 1)
                    start = pending.empty() ? nextTime : pendingStart + int64_t(pending.size()) / channels;
                if (pending.empty())
                    pendingStart = start;
                pending.insert(pending.end(), converted.begin(), converted.end());
                nextTime = pendingStart + int64_t(pending.size()) / channels;
                return true;
            }
            if (received == AVERROR_EOF) {
                drained = true;
                return false;
            }
            if (received != AVERROR(EAGAIN)) {
                *failed = true;
                return false;
            }
            if (ended) {
                drained = true;
                return false;
            }
            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0) {
                ended = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
        }
    }
};

SoundReader::~SoundReader() = default;

int16_t SoundReader::open(const QString& path, int streamIndex, std::unique_ptr<SoundReader>* out)
{
    if (!out)
        return -50;
    out->reset();
    std::unique_ptr<SoundReader> reader(new SoundReader);
    reader->m = std::make_unique<State>();
    State& s = *reader->m;
    if (!isRegularFile(path))
        return QFileInfo::exists(path) ? kMovieBadFormat : kMovieFileNotFound;
    AVFormatContext* raw = nullptr;
    int result = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (result < 0)
        return result == AVERROR(ENOENT) ? kMovieFileNotFound : result == AVERROR(EACCES) ? kMoviePermission : kMovieBadFormat;
    s.format.reset(raw);
    // Only the sound is read: the other streams the header lists stay out of the probe, which would
    // decode their first frames (a movie's video costs thirty times its sound there). The movie's
    // description probed the same unchanged file a moment ago (its import): its stream parameters
    // stand for that probe.
    bool probed = false;
    if (streamIndex >= 0 && streamIndex < int(raw->nb_streams)) {
        readOnlyStream(raw, streamIndex);
        probed = applyKeptProbe(path, raw, streamIndex);
    }
    if ((!probed && probeStreams(raw) < 0) || streamIndex < 0 || streamIndex >= int(raw->nb_streams) ||
        raw->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return kMovieInvalidMovie;
    readOnlyStream(raw, streamIndex);
    AVStream* stream = raw->streams[streamIndex];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    s.codec.reset(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!s.codec || avcodec_parameters_to_context(s.codec.get(), stream->codecpar) < 0 ||
        avcodec_open2(s.codec.get(), decoder, nullptr) < 0)
        return kMovieInvalidMovie;
    const int channels = s.codec->ch_layout.nb_channels;
    if (channels <= 0 || channels > kMaxChannels || s.codec->sample_rate <= 0)
        return kMovieBadFormat;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, s.codec->sample_rate, &s.codec->ch_layout,
                            s.codec->sample_fmt, s.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return kMovieInvalidMovie;
    }
    s.swr.reset(swr);
    if (!s.packet || !s.frame)
        return kMovieOutOfMemory;
    s.stream = streamIndex;
    s.base = stream->time_base;
    reader->m_rate = s.codec->sample_rate;
    reader->m_channels = channels;
    const AVCodecParameters* par = stream->codecpar;
    reader->m_bits = par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample : par->bits_per_raw_sample;
    reader->m_variable = !(par->codec_id >= AV_CODEC_ID_PCM_S16LE && par->codec_id < AV_CODEC_ID_ADPCM_IMA_QT);
    // The first decoded frame fixes media time 0 (after any priming the decoder drops).
    bool failed = false;
    s.decodeMore(reader->m_rate, channels, &failed);
    if (failed)
        return kMovieInvalidMovie;
    *out = std::move(reader);
    return kMovieNoErr;
}

int16_t SoundReader::read(int64_t t, int64_t maxFrames, std::vector<int16_t>& out, int64_t* got)
{
    if (!got || t < 0 || maxFrames < 0)
        return -50;
    *got = 0;
    out.clear();
    State& s = *m;
    const int64_t pendingEnd = s.pendingStart + int64_t(s.pending.size()) / m_channels;
    if (t < s.pendingStart || (t > pendingEnd && t > s.nextTime)) {
        // Seek a little before the target, then decode on and drop what comes before it.
        const int64_t back = std::max<int64_t>(0, t - m_rate / 2);
        const int64_t target = (s.originPts == AV_NOPTS_VALUE ? 0 : s.originPts) +
                               av_rescale_q(back, AVRational{1, m_rate}, s.base);
        if (av_seek_frame(s.format.get(), s.stream, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(s.format.get(), -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(s.codec.get());
        s.pending.clear();
        s.ended = s.drained = false;
        s.nextTime = std::numeric_limits<int64_t>::min() / 2;
        s.pendingStart = 0;
    }
    while (int64_t(out.size()) / m_channels < maxFrames) {
        const int64_t have = int64_t(s.pending.size()) / m_channels;
        const int64_t wanted = t + int64_t(out.size()) / m_channels;
        if (have > 0 && wanted >= s.pendingStart && wanted < s.pendingStart + have) {
            const int64_t from = wanted - s.pendingStart;
            const int64_t take = std::min(have - from, maxFrames - int64_t(out.size()) / m_channels);
            out.insert(out.end(), s.pending.begin() + from * m_channels, s.pending.begin() + (from + take) * m_channels);
            if (from + take == have) {
                s.pendingStart += have;
                s.pending.clear();
            }
            continue;
        }
        if (have > 0 && wanted < s.pendingStart) {
            // A gap in the track's times: silence until its next frame.
            const int64_t gap = std::min(s.pendingStart - wanted, maxFrames - int64_t(out.size()) / m_channels);
            out.insert(out.end(), size_t(gap) * size_t(m_channels), int16_t(0));
            continue;
        }
        if (have > 0 && wanted >= s.pendingStart + have) {
            s.pendingStart += have;
            s.pending.clear();
        }
        if (s.drained)
            break;
        bool failed = false;
        if (!s.decodeMore(m_rate, m_channels, &failed)) {
            if (failed)
                return kMovieInvalidMovie;
            break;
        }
    }
    *got = int64_t(out.size()) / m_channels;
    return kMovieNoErr;
}

struct SoundConverter::State {
    std::unique_ptr<SwrContext, SwrFree> swr;
    int32_t channels = 0;
    int32_t rate = 0;
    std::deque<uint8_t> output; // big-endian bytes ready to hand out
    bool sourceEnded = false;
    bool flushed = false;
};

SoundConverter::~SoundConverter() = default;

std::unique_ptr<SoundConverter> SoundConverter::create(int32_t channels, int32_t sampleRate)
{
    if (channels <= 0 || channels > kMaxChannels || sampleRate <= 0)
        return nullptr;
    std::unique_ptr<SoundConverter> converter(new SoundConverter);
    converter->m = std::make_unique<State>();
    AVChannelLayout in;
    av_channel_layout_default(&in, channels);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, &in, AV_SAMPLE_FMT_S16, sampleRate, 0,
                            nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    converter->m->swr.reset(swr);
    converter->m->channels = channels;
    converter->m->rate = sampleRate;
    return converter;
}

int16_t SoundConverter::fill(uint8_t* out, uint32_t bytes, uint32_t* written, uint32_t* flags)
{
    if (!out || !written || !flags)
        return -50;
    *written = 0;
    *flags = 0;
    bytes -= bytes % 4;
    State& s = *m;
    std::vector<int16_t> converted;
    auto append = [&](const int16_t* input, int64_t frames) -> bool {
        const int capacity = swr_get_out_samples(s.swr.get(), int(frames));
        if (capacity < 0)
            return false;
        converted.resize(size_t(capacity) * 2 + 2);
        uint8_t* outputs[1] = {reinterpret_cast<uint8_t*>(converted.data())};
        const uint8_t* inputs[1] = {reinterpret_cast<const uint8_t*>(input)};
        const int made = swr_convert(s.swr.get(), outputs, capacity, input ? inputs : nullptr, int(frames));
        if (made < 0)
            return false;
        for (int i = 0; i < made * 2; ++i) {
            const uint16_t v = uint16_t(converted[size_t(i)]);
            s.output.push_back(uint8_t(v >> 8));
            s.output.push_back(uint8_t(v & 0xFF));
        }
        return true;
    };
    while (s.output.size() < bytes && !s.flushed) {
        const int16_t* data = nullptr;
        int64_t frames = 0;
        const bool more = !s.sourceEnded && m_input && m_input(&data, &frames);
        if (!more || frames <= 0 || !data) {
            s.sourceEnded = true;
            if (!append(nullptr, 0))
                return kMovieInvalidMovie;
            s.flushed = true;
            break;
        }
        if (frames > std::numeric_limits<int>::max() / 2 || !append(data, frames))
            return kMovieInvalidMovie;
    }
    const size_t n = std::min<size_t>(bytes, s.output.size());
    std::copy(s.output.begin(), s.output.begin() + ptrdiff_t(n), out);
    s.output.erase(s.output.begin(), s.output.begin() + ptrdiff_t(n));
    *written = uint32_t(n);
    if (!s.output.empty() || !s.flushed)
        *flags = kMoreOutput;
    return kMovieNoErr;
}

} // namespace Platform
