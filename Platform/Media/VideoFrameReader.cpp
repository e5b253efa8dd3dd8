#include "Media/VideoFrameReader.h"
#include "Runtime/FileAccess.h"

#include "Media/AVHandles.h"
#include "Media/DecodeDamage.h"
#include "Media/MediaLog.h"
#include "Media/Yuv420Scaler.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace Platform {

namespace {

constexpr AVRational kTimeBase27MHz{1, 27000000};

// Bytes of one pixel in each plane of a format whose planes hold whole pixels, each in as many bytes as
// its components' step (planar Y'CbCr and RGB, semi-planar NV12, gray, packed RGB and RGBA): such a
// picture is turned by moving those pieces. False for a format of pixel pairs (packed 4:2:2), bits, a
// palette or hardware frames.
bool wholePixelPlanes(const AVPixFmtDescriptor* desc, int bytes[4])
{
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    std::fill(bytes, bytes + 4, 0);
    for (int c = 0; c < desc->nb_components; ++c) {
        const AVComponentDescriptor& comp = desc->comp[c];
        if (comp.plane < 0 || comp.plane > 3 || comp.step <= 0 || comp.step > 8 || (bytes[comp.plane] && bytes[comp.plane] != comp.step))
            return false;
        bytes[comp.plane] = comp.step;
    }
    return bytes[0] > 0;
}

// One plane of w x h pixels of `size` bytes turned clockwise by `turn` (90, 180, 270) into `to`.
template <int size>
void turnPlane(const uint8_t* from, std::ptrdiff_t fromStride, int w, int h, uint8_t* to, std::ptrdiff_t toStride,
               int turn)
{
    if (turn == 180) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = from + fromStride * y;
            uint8_t* out = to + toStride * (h - 1 - y) + std::ptrdiff_t(w - 1) * size;
            for (int x = 0; x < w; ++x, in += size, out -= size)
                std::memcpy(out, in, size);
        }
        return;
    }
    // A quarter turn: each row of the turned plane is a column of the stored one, read in blocks of
    // rows so that the reads stay in the cache.
    constexpr int kBlock = 16;
    for (int y0 = 0; y0 < h; y0 += kBlock) {
        const int y1 = std::min(h, y0 + kBlock);
        for (int x = 0; x < w; ++x) {
            for (int y = y0; y < y1; ++y) {
                // Clockwise, (x, y) goes to (h - 1 - y, x); counterclockwise to (y, w - 1 - x).
                uint8_t* out = turn == 90 ? to + toStride * x + std::ptrdiff_t(h - 1 - y) * size
                                          : to + toStride * (w - 1 - x) + std::ptrdiff_t(y) * size;
                std::memcpy(out, from + fromStride * y + std::ptrdiff_t(x) * size, size);
            }
        }
    }
}

void turnPlaneOf(int size, const uint8_t* from, std::ptrdiff_t fromStride, int w, int h, uint8_t* to,
                 std::ptrdiff_t toStride, int turn)
{
    switch (size) {
    case 1: turnPlane<1>(from, fromStride, w, h, to, toStride, turn); break;
    case 2: turnPlane<2>(from, fromStride, w, h, to, toStride, turn); break;
    case 3: turnPlane<3>(from, fromStride, w, h, to, toStride, turn); break;
    case 4: turnPlane<4>(from, fromStride, w, h, to, toStride, turn); break;
    case 6: turnPlane<6>(from, fromStride, w, h, to, toStride, turn); break;
    default: turnPlane<8>(from, fromStride, w, h, to, toStride, turn); break;
    }
}

} // namespace

struct VideoFrameReader::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* current = nullptr; // the last frame shown at or before the last target
    AVFrame* next = nullptr;    // a frame already decoded beyond the last target
    AVFrame* scratch = nullptr;
    SwsContext* scaler = nullptr;
    // The stream's display turn (displayTurn): each picture is turned so before it is scaled, in `turned`,
    // after conversion (by `turnScaler`, into `unturned`) where its format has no whole pixels to move or
    // its chroma is subsampled unevenly for a quarter turn.
    int turn = 0;
    AVFrame* turned = nullptr;
    AVFrame* unturned = nullptr;
    SwsContext* turnScaler = nullptr;
    // 4:2:0 pictures scaled to 4:2:0 pictures by a scaler of our own (null where it cannot be made for
    // the sizes last asked, which are kept so that it is not tried again for every frame).
    std::unique_ptr<Yuv420Scaler> yuvScaler;
    int yuvScalerSizes[4] = {};
    bool haveCurrent = false;
    bool haveNext = false;
    bool draining = false;
    int64_t currentPts = 0;
    int64_t nextPts = 0;
    int64_t startPts = 0;
    bool readByBytes = false; // an MPEG program or transport stream, or an elementary MPEG video stream
    int64_t framePts = 0; // stream time base units per frame (0 when unknown)
    // Damage seen by the decoder, told to a watch on the file (DecodeDamageWatch).
    QString damageKey;
    bool packetRefused = false; // a packet the decoder refused since the last frame
    bool tainted = false;       // a damaged frame since the last key frame
    int64_t lastDecodedPts = 0;
    int64_t decodedFrames = 0; // frames out of the decoder since the reader was opened
    // An MPEG-1 or MPEG-2 video in an .avi, or an elementary MPEG video stream (.m1v, .m2v): the file
    // times its packets by their place in decoding order and gives no display times (its parser
    // guesses them from those places, and every guess is a frame late, the decoder handing a picture
    // out only when the packet after it comes in), so the frames are timed by counting them.
    bool countsFrames = false;
    // Any other video in an .avi that the decoder reorders (H.264 or MPEG-4 part 2 with B-frames): its
    // packets carry no display time either, and a frame leaves the decoder as many packets late as
    // the decoder reorders and runs threads, so the first frame after a seek (the key frame it landed
    // on, shown first) is timed by the decoding time of the first packet sent, and the frames after
    // it by counting.
    bool countsFromFirstPacket = false;
    int64_t firstSentDts = AV_NOPTS_VALUE; // of the first packet sent since the open or the last seek
    bool haveDecoded = false; // a frame was decoded since the last seek, at decodedPts
    int64_t decodedPts = 0;

    ~Impl()
    {
        sws_freeContext(scaler);
        sws_freeContext(turnScaler);
        av_frame_free(&turned);
        av_frame_free(&unturned);
        av_frame_free(&current);
        av_frame_free(&next);
        av_frame_free(&scratch);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    Yuv420Scaler* yuvScalerFor(int sourceWidth, int sourceHeight, int width, int height)
    {
        const int sizes[4] = {sourceWidth, sourceHeight, width, height};
        if (!std::equal(sizes, sizes + 4, yuvScalerSizes)) {
            std::copy(sizes, sizes + 4, yuvScalerSizes);
            yuvScaler = Yuv420Scaler::make(sourceWidth, sourceHeight, width, height);
        }
        return yuvScaler.get();
    }

    // A frame of `format`, width x height, in `frame`, its buffers kept while the picture stays the same.
    static bool frameFor(AVFrame*& frame, AVPixelFormat format, int width, int height)
    {
        if (frame && frame->format == format && frame->width == width && frame->height == height)
            return av_frame_make_writable(frame) >= 0;
        av_frame_free(&frame);
        frame = av_frame_alloc();
        if (!frame)
            return false;
        frame->format = format;
        frame->width = width;
        frame->height = height;
        return av_frame_get_buffer(frame, 64) >= 0;
    }

    // The picture of planes and strides, width x height in `format`, turned by `turn`: the arguments then
    // describe the turned picture (in `turned`). False, with a reason, when it cannot be turned.
    bool turnPicture(AVPixelFormat& format, const uint8_t* planes[4], int strides[4], int& width, int& height,
                     bool fullRange, QString* reason)
    {
        const bool quarter = turn == 90 || turn == 270;
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        int bytes[4];
        if (!wholePixelPlanes(desc, bytes) || (quarter && desc->log2_chroma_w != desc->log2_chroma_h)) {
            // Converted first to a format of whole pixels and even chroma, the values' range and matrix kept.
            const bool rgb = desc && (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
            const bool alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
            const AVPixelFormat whole = rgb ? (alpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24)
                                            : (alpha ? AV_PIX_FMT_YUVA444P : AV_PIX_FMT_YUV444P);
            turnScaler = sws_getCachedContext(turnScaler, width, height, format, width, height, whole,
                                              SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            if (!turnScaler || !frameFor(unturned, whole, width, height)) {
                *reason = QStringLiteral("the picture cannot be turned");
                return false;
            }
            if (!rgb) {
                // The same range on both sides: the values are resampled, never rescaled.
                const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
                sws_setColorspaceDetails(turnScaler, coefficients, fullRange ? 1 : 0, coefficients, fullRange ? 1 : 0, 0,
                                         1 << 16, 1 << 16);
            }
            sws_scale(turnScaler, planes, strides, 0, height, unturned->data, unturned->linesize);
            format = whole;
            desc = av_pix_fmt_desc_get(format);
            for (int i = 0; i < 4; ++i) {
                planes[i] = unturned->data[i];
                strides[i] = unturned->linesize[i];
            }
            if (!wholePixelPlanes(desc, bytes)) {
                *reason = QStringLiteral("the picture cannot be turned");
                return false;
            }
        }
        const int turnedWidth = quarter ? height : width;
        const int turnedHeight = quarter ? width : height;
        if (!frameFor(turned, format, turnedWidth, turnedHeight)) {
            *reason = QStringLiteral("out of memory");
            return false;
        }
        for (int p = 0; p < 4; ++p) {
            if (!bytes[p] || !planes[p])
                continue;
            // Chroma planes of a Y'CbCr picture are subsampled; luma and alpha are whole.
            const bool chroma = p != 0 && (desc->comp[1].plane == p || desc->comp[2].plane == p)
                                && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
            const int w = chroma ? AV_CEIL_RSHIFT(width, desc->log2_chroma_w) : width;
            const int h = chroma ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
            turnPlaneOf(bytes[p], planes[p], strides[p], w, h, turned->data[p], turned->linesize[p], turn);
        }
        for (int i = 0; i < 4; ++i) {
            planes[i] = turned->data[i];
            strides[i] = turned->linesize[i];
        }
        width = turnedWidth;
        height = turnedHeight;
        return true;
    }

    // The time of a frame just decoded, which becomes the last one decoded.
    int64_t ptsOf(const AVFrame* frame, int64_t previous)
    {
        int64_t pts = previous + framePts;
        if (countsFrames) {
            // Frames leave the decoder in display order, one frame apart. The first after a seek is the
            // key frame the seek landed on, handed out as the next packet came in, whose decoding
            // time (its place in the file) it carries.
            if (haveDecoded)
                pts = decodedPts + framePts;
            else if (countsFromFirstPacket && firstSentDts != AV_NOPTS_VALUE)
                pts = firstSentDts;
            else if (frame->pkt_dts != AV_NOPTS_VALUE)
                pts = frame->pkt_dts - framePts;
            else if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                pts = frame->best_effort_timestamp;
        } else if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
            pts = frame->best_effort_timestamp;
        } else if (frame->pts != AV_NOPTS_VALUE) {
            pts = frame->pts;
        }
        haveDecoded = true;
        decodedPts = pts;
        return pts;
    }

    // Tells the watch on the file (if any) of a decoded frame and whether it is damaged: the decoder
    // found an error in it (and hid it) or refused a packet before it, or it predicts from a damaged
    // frame since the last key frame.
    void noteFrame(const AVFrame* frame)
    {
        const bool damaged = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT);
        if (frame->key_frame)
            tainted = damaged;
        else
            tainted = tainted || damaged || packetRefused;
        packetRefused = false;
        ++decodedFrames;
        // The frame's time is taken once, here: counting frames (ptsOf) moves on with every call.
        lastDecodedPts = ptsOf(frame, haveCurrent ? currentPts : startPts - framePts);
        DecodeDamageWatch::frameDecoded(damageKey, av_rescale_q(lastDecodedPts - startPts, stream->time_base, kTimeBase27MHz),
                                        tainted);
    }

    // The next frame in display order: 0, AVERROR_EOF at the end, or another error.
    int decodeOne(AVFrame* out)
    {
        for (;;) {
            int result = avcodec_receive_frame(codec, out);
            if (result == 0)
                noteFrame(out);
            if (result != AVERROR(EAGAIN))
                return result;
            if (draining)
                return AVERROR_EOF;
            result = av_read_frame(format, packet);
            if (result < 0) {
                // End of file or a read error: hand out what the decoder still holds.
                avcodec_send_packet(codec, nullptr);
                draining = true;
                continue;
            }
            if (packet->stream_index == stream->index) {
                if (firstSentDts == AV_NOPTS_VALUE)
                    firstSentDts = packet->dts;
                result = avcodec_send_packet(codec, packet);
                // A damaged packet is skipped; the frames around it may still decode.
                if (result < 0 && result != AVERROR(EAGAIN)) {
                    mediaLog(QStringLiteral("VideoFrameReader: packet skipped: %1").arg(avErrorText(result)));
                    packetRefused = true;
                }
            }
            av_packet_unref(packet);
        }
    }

    bool seekTo(int64_t pts)
    {
        int result = -1;
        // The start of a stream read by its bytes (a program or transport stream) is the start of the
        // file: a seek by time there finds the packets by their timestamps alone, can land past the first
        // group of pictures (a DVD's first 18 pictures, an H.264 stream's parameter sets), and the title
        // would then begin with a frozen picture.
        if (pts <= startPts && readByBytes)
            result = av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE);
        if (result < 0)
            result = av_seek_frame(format, stream->index, pts, AVSEEK_FLAG_BACKWARD);
        if (result < 0)
            result = avformat_seek_file(format, stream->index, std::numeric_limits<int64_t>::min(), pts, pts, 0);
        avcodec_flush_buffers(codec);
        haveCurrent = haveNext = draining = haveDecoded = false;
        firstSentDts = AV_NOPTS_VALUE;
        packetRefused = tainted = false;
        return result >= 0;
    }

    // Whether the file's index puts no key frame after `from` and at or before `to`: a seek to `to`
    // would then land on a key frame at or before the frame already decoded, and decoding on from
    // there costs no more than the seek would. An index may list fewer key frames than the stream
    // has (a program stream's is built as it is read), so the decoding on is kept within 20 s.
    bool noKeyFrameBetween(int64_t from, int64_t to) const
    {
        if (to - from > av_rescale_q(20, AVRational{1, 1}, stream->time_base))
            return false;
        const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(stream, to, AVSEEK_FLAG_BACKWARD);
        return key && key->timestamp <= from;
    }

    // Whether a seek to `to` would land, by the file's index, on a key frame well past `from` (the last
    // frame decoded): more than kSeekGainFrames frames later and, where the decoder reorders frames (a
    // key frame's display time then follows its decoding time, which the index holds, by a few frames),
    // as many frames before `to`, so that the seek does not land past it. Decoding from there gives the
    // same frames for fewer decodes (the field-order vote's places lie a second or less apart, with key
    // frames between them in short GOPs). Not for the files timed by counting frames or read by their
    // bytes, whose times after a seek are less exact.
    static constexpr int kSeekGainFrames = 4;
    bool keyFrameWellAhead(int64_t from, int64_t to) const
    {
        if (framePts <= 0 || readByBytes || countsFrames || countsFromFirstPacket)
            return false;
        const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(stream, to, AVSEEK_FLAG_BACKWARD);
        const int64_t reorder = stream->codecpar->video_delay > 0 ? kSeekGainFrames * framePts : 0;
        return key && key->timestamp > from + kSeekGainFrames * framePts && key->timestamp + reorder <= to;
    }

    // Makes `current` the frame shown at target.
    bool decodeTo(int64_t target, QString* error)
    {
        if (haveCurrent && currentPts <= target && haveNext && nextPts > target)
            return true;
        const int64_t window = framePts > 0 ? framePts * 30 : av_rescale_q(1, AVRational{1, 1}, stream->time_base);
        const int64_t decodedUpTo = haveNext ? nextPts : currentPts;
        const bool forward = haveCurrent && currentPts <= target
                             && ((target - currentPts <= window && !keyFrameWellAhead(decodedUpTo, target))
                                 || noKeyFrameBetween(currentPts, target));
        bool reseeked = false;
        if (!forward && !seekTo(target) && !seekTo(startPts) && format->pb) {
            // Not seekable by time at all: start over from the beginning of the file.
            avio_seek(format->pb, 0, SEEK_SET);
        }
        for (;;) {
            AVFrame* frame = nullptr;
            int64_t pts = 0;
            if (haveNext) {
                std::swap(scratch, next);
                haveNext = false;
                frame = scratch;
                pts = nextPts;
            } else {
                const int result = decodeOne(scratch);
                if (result == AVERROR_EOF)
                    break;
                if (result < 0) {
                    *error = QStringLiteral("decoding failed: %1").arg(avErrorText(result));
                    return false;
                }
                frame = scratch;
                pts = lastDecodedPts; // timed as it left the decoder (noteFrame)
            }
            if (pts <= target) {
                std::swap(current, scratch);
                av_frame_unref(scratch);
                haveCurrent = true;
                currentPts = pts;
                continue;
            }
            if (!haveCurrent && !reseeked && target > startPts && pts > startPts) {
                // The seek landed past the target (an inexact index): decode from the beginning.
                reseeked = true;
                av_frame_unref(scratch);
                seekTo(startPts);
                continue;
            }
            if (!haveCurrent) {
                // Before the first frame: the first frame is shown.
                std::swap(current, scratch);
                av_frame_unref(scratch);
                haveCurrent = true;
                currentPts = pts;
                continue;
            }
            std::swap(next, scratch);
            av_frame_unref(scratch);
            haveNext = true;
            nextPts = pts;
            return true;
        }
        // End of the stream: the last frame stays on screen.
        if (!haveCurrent) {
            *error = QStringLiteral("no frame could be decoded");
            return false;
        }
        return true;
    }
};

VideoFrameReader::VideoFrameReader() : d(std::make_unique<Impl>()) {}

VideoFrameReader::~VideoFrameReader() = default;

std::unique_ptr<VideoFrameReader> VideoFrameReader::open(const QString& path, QString* error, int streamIndex)
{
    QString dummy;
    QString& reason = error ? *error : dummy;
    installMediaLog();
    std::unique_ptr<VideoFrameReader> reader(new VideoFrameReader);
    Impl& d = *reader->d;
    if (!isRegularFile(path)) {
        reason = QStringLiteral("not a regular file");
        return nullptr;
    }
    int result = avformat_open_input(&d.format, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (result < 0) {
        reason = avErrorText(result);
        return nullptr;
    }
    // The description read the same file's streams a moment ago (the movie's import, the encoder's
    // start): a second probe would decode its first frames again. Only for a stream named by its
    // index: the choice of the best stream counts the frames a probe decoded.
    const bool kept = streamIndex >= 0 && applyKeptProbe(path, d.format, streamIndex);
    result = kept ? 0 : probeStreams(d.format);
    if (result < 0) {
        reason = avErrorText(result);
        return nullptr;
    }
    const AVCodec* decoder = nullptr;
    if (streamIndex >= int(d.format->nb_streams)) {
        reason = QStringLiteral("no such stream in the file");
        return nullptr;
    }
    result = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, streamIndex, -1, &decoder, 0);
    if (streamIndex >= 0 && result >= 0 && result != streamIndex)
        result = AVERROR_STREAM_NOT_FOUND;
    if (result < 0 || !decoder) {
        reason = result == AVERROR_DECODER_NOT_FOUND ? QStringLiteral("no decoder for the video")
                                                     : QStringLiteral("no video in the file");
        return nullptr;
    }
    d.stream = d.format->streams[result];
    if (d.stream->codecpar->width <= 0 || d.stream->codecpar->height <= 0) {
        reason = QStringLiteral("video without a frame size");
        return nullptr;
    }
    d.codec = avcodec_alloc_context3(decoder);
    d.packet = av_packet_alloc();
    d.current = av_frame_alloc();
    d.next = av_frame_alloc();
    d.scratch = av_frame_alloc();
    if (!d.codec || !d.packet || !d.current || !d.next || !d.scratch) {
        reason = QStringLiteral("out of memory");
        return nullptr;
    }
    result = avcodec_parameters_to_context(d.codec, d.stream->codecpar);
    if (result >= 0) {
        d.codec->thread_count = 0;
        d.codec->pkt_timebase = d.stream->time_base;
        result = avcodec_open2(d.codec, decoder, nullptr);
    }
    if (result < 0) {
        reason = avErrorText(result);
        return nullptr;
    }
    const AVCodecID codecId = d.stream->codecpar->codec_id;
    const bool avi = d.format->iformat && qstrcmp(d.format->iformat->name, "avi") == 0;
    const bool mpegVideo = codecId == AV_CODEC_ID_MPEG1VIDEO || codecId == AV_CODEC_ID_MPEG2VIDEO;
    // An elementary stream's only time is the first picture's; the parser stamps every later one with
    // the decoding time of the packet after it, which, taken as its display time, showed the first
    // picture twice and left the last one out.
    const bool elementary = d.format->iformat && qstrcmp(d.format->iformat->name, "mpegvideo") == 0;
    d.countsFromFirstPacket = avi && !mpegVideo && d.stream->codecpar->video_delay > 0;
    d.countsFrames = (avi || elementary) && (mpegVideo || d.countsFromFirstPacket);
    d.turn = Platform::displayTurn(d.stream);
    d.startPts = d.stream->start_time != AV_NOPTS_VALUE ? d.stream->start_time : 0;
    if (d.format->iformat)
        for (const char* name : {"mpeg", "mpegts", "mpegvideo"})
            d.readByBytes = d.readByBytes || qstrcmp(d.format->iformat->name, name) == 0;
    d.lastDecodedPts = d.startPts;
    d.damageKey = DecodeDamageWatch::keyFor(path);
    AVRational rate = d.stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = d.stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        d.framePts = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), d.stream->time_base));
    d.countsFrames = d.countsFrames && d.framePts > 0;
    return reader;
}

int VideoFrameReader::width() const
{
    return d->turn == 90 || d->turn == 270 ? d->stream->codecpar->height : d->stream->codecpar->width;
}

int VideoFrameReader::height() const
{
    return d->turn == 90 || d->turn == 270 ? d->stream->codecpar->width : d->stream->codecpar->height;
}

int VideoFrameReader::displayTurn() const
{
    return d->turn;
}

bool VideoFrameReader::hasAlpha() const
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(d->stream->codecpar->format));
    return desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
}

VideoFrameReader::FieldOrder VideoFrameReader::fieldOrder() const
{
    // Turned a quarter, a field's lines run down the columns: the picture is shown whole.
    if (d->turn == 90 || d->turn == 270)
        return FieldOrder::Progressive;
    switch (d->stream->codecpar->field_order) {
    case AV_FIELD_PROGRESSIVE: return FieldOrder::Progressive;
    case AV_FIELD_TT:
    case AV_FIELD_BT: return FieldOrder::TopFirst;
    case AV_FIELD_BB:
    case AV_FIELD_TB: return FieldOrder::BottomFirst;
    default: return FieldOrder::Unknown;
    }
}

int64_t VideoFrameReader::duration() const
{
    if (d->stream->duration != AV_NOPTS_VALUE && d->stream->duration > 0)
        return av_rescale_q(d->stream->duration, d->stream->time_base, kTimeBase27MHz);
    if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
        return av_rescale_q(d->format->duration, AV_TIME_BASE_Q, kTimeBase27MHz);
    return 0;
}

int64_t VideoFrameReader::framesDecoded() const
{
    return d->decodedFrames;
}

int64_t VideoFrameReader::frameDuration() const
{
    return d->framePts > 0 ? av_rescale_q(d->framePts, d->stream->time_base, kTimeBase27MHz) : 0;
}

int VideoFrameReader::minimumRowBytes(PixelLayout layout, int width)
{
    switch (layout) {
    case PixelLayout::ARGB32: return width * 4;
    case PixelLayout::RGB24: return width * 3;
    case PixelLayout::CbYCrY:
    case PixelLayout::YCbYCr: return (width + 1) / 2 * 4;
    case PixelLayout::Y420: return width;
    }
    return width * 4;
}

bool VideoFrameReader::frameAt(uint64_t time, QImage& target, bool singleField, QString* error)
{
    if (target.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied) {
        if (error)
            *error = QStringLiteral("the target must be a 32-bit premultiplied ARGB image");
        return false;
    }
    return frameAt(time, PixelLayout::ARGB32, target.bits(), int(target.bytesPerLine()), target.width(),
                   target.height(), singleField, error);
}

bool VideoFrameReader::frameAt(uint64_t time, PixelLayout layout, uint8_t* pixels, int rowBytes, int width,
                               int height, bool singleField, QString* error)
{
    QString dummy;
    QString& reason = error ? *error : dummy;
    if (!pixels || width <= 0 || height <= 0 || rowBytes < minimumRowBytes(layout, width)) {
        reason = QStringLiteral("the target pixels are missing or their rows too short");
        return false;
    }
    if (layout == PixelLayout::Y420 && (width % 2 != 0 || height % 2 != 0 || rowBytes % 2 != 0)) {
        reason = QStringLiteral("4:2:0 planes need an even width, height and row length");
        return false;
    }
    // Times far beyond any movie are clamped, never wrapped.
    const int64_t clamped = int64_t(std::min<uint64_t>(time, uint64_t(std::numeric_limits<int64_t>::max() / 4)));
    const int64_t target27 = av_rescale_q(clamped, kTimeBase27MHz, d->stream->time_base);
    if (!d->decodeTo(d->startPts + target27, &reason))
        return false;

    const AVFrame* frame = d->current;
    AVPixelFormat format = AVPixelFormat(frame->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || frame->width <= 0 || frame->height <= 0) {
        reason = QStringLiteral("decoded frame without a picture");
        return false;
    }
    const uint8_t* planes[4] = {frame->data[0], frame->data[1], frame->data[2], frame->data[3]};
    int strides[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], frame->linesize[3]};
    int sourceWidth = frame->width;
    int sourceHeight = frame->height;
    const bool quarterTurn = d->turn == 90 || d->turn == 270;
    // Only an interlaced frame has fields to take apart; a progressive one loses half its lines that way.
    // Turned a quarter, the frame is shown whole (its fields would be columns).
    const bool interlaced = !quarterTurn && (frame->interlaced_frame || fieldOrder() == FieldOrder::TopFirst
                                             || fieldOrder() == FieldOrder::BottomFirst);
    bool fieldTaken = false;
    if (singleField && interlaced && frame->height >= 2 && frame->height % 2 == 0
        && !(desc->flags & AV_PIX_FMT_FLAG_PAL)) {
        fieldTaken = true;
        // The field shown first: its lines are every other line, so double the strides.
        bool bottom = frame->interlaced_frame ? !frame->top_field_first : fieldOrder() == FieldOrder::BottomFirst;
        for (int i = 0; i < 4; ++i) {
            if (!planes[i])
                continue;
            if (bottom)
                planes[i] += strides[i];
            strides[i] *= 2;
        }
        sourceHeight = frame->height / 2;
    }
    const bool sourceFullRange = frame->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P
                                 || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
    if (d->turn != 0) {
        // Upright before anything else is done with the picture: every user of the frames sees it as shown.
        if (!d->turnPicture(format, planes, strides, sourceWidth, sourceHeight, sourceFullRange, &reason))
            return false;
        desc = av_pix_fmt_desc_get(format);
    }
    uint8_t* destination[4] = {pixels, nullptr, nullptr, nullptr};
    int destinationStrides[4] = {rowBytes, 0, 0, 0};
    if (layout == PixelLayout::Y420) {
        destination[1] = pixels + std::ptrdiff_t(rowBytes) * height;
        destination[2] = destination[1] + std::ptrdiff_t(rowBytes / 2) * (height / 2);
        destinationStrides[1] = destinationStrides[2] = rowBytes / 2;
        // Video-range 8-bit 4:2:0 to another size: no conversion, only the scaling, which our scaler does
        // as libswscale would, at about half its cost.
        if (format == AV_PIX_FMT_YUV420P && frame->color_range != AVCOL_RANGE_JPEG
            && (sourceWidth != width || sourceHeight != height)
            && (!fieldTaken || frame->height % 4 == 0)) { // fields of whole chroma lines
            if (Yuv420Scaler* scaler = d->yuvScalerFor(sourceWidth, sourceHeight, width, height)) {
                const std::ptrdiff_t from[3] = {strides[0], strides[1], strides[2]};
                const std::ptrdiff_t to[3] = {destinationStrides[0], destinationStrides[1], destinationStrides[2]};
                scaler->scale(planes, from, destination, to);
                return true;
            }
        }
    }
    AVPixelFormat output = AV_PIX_FMT_RGB32;
    switch (layout) {
    case PixelLayout::ARGB32: output = AV_PIX_FMT_RGB32; break;
    case PixelLayout::RGB24: output = AV_PIX_FMT_RGB24; break;
    case PixelLayout::CbYCrY: output = AV_PIX_FMT_UYVY422; break;
    case PixelLayout::YCbYCr: output = AV_PIX_FMT_YUYV422; break;
    case PixelLayout::Y420: output = AV_PIX_FMT_YUV420P; break;
    }
    const bool outputIsRGB = layout == PixelLayout::ARGB32 || layout == PixelLayout::RGB24;
    // Planes for the encoder are scaled as ffmpeg's scale filter does by default (bicubic); the exact
    // rounding costs a third of the scaling's time there for no visible gain.
    int flags = layout == PixelLayout::Y420 ? SWS_BICUBIC : SWS_BICUBIC | SWS_ACCURATE_RND;
    if (outputIsRGB)
        flags |= SWS_FULL_CHR_H_INT;
    d->scaler = sws_getCachedContext(d->scaler, sourceWidth, sourceHeight, format, width, height, output, flags,
                                     nullptr, nullptr, nullptr);
    if (!d->scaler) {
        reason = QStringLiteral("no conversion from %1").arg(QString::fromUtf8(desc->name));
        return false;
    }
    const bool sourceIsRGB = desc->flags & AV_PIX_FMT_FLAG_RGB;
    if (!sourceIsRGB || !outputIsRGB) {
        // The Y'CbCr side's matrix: the one the stream names, else by picture height.
        const int lines = sourceIsRGB ? height : frame->height;
        int space = lines > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        if (!sourceIsRGB) {
            switch (frame->colorspace) {
            case AVCOL_SPC_BT709: space = SWS_CS_ITU709; break;
            case AVCOL_SPC_SMPTE170M:
            case AVCOL_SPC_BT470BG: space = SWS_CS_ITU601; break;
            default: break;
            }
        }
        const bool fullRange = sourceIsRGB || sourceFullRange;
        const int* coefficients = sws_getCoefficients(space);
        sws_setColorspaceDetails(d->scaler, coefficients, fullRange ? 1 : 0, coefficients, outputIsRGB ? 1 : 0, 0,
                                 1 << 16, 1 << 16);
    }
    sws_scale(d->scaler, planes, strides, 0, sourceHeight, destination, destinationStrides);
    if (layout == PixelLayout::ARGB32 && (desc->flags & AV_PIX_FMT_FLAG_ALPHA)) {
        for (int y = 0; y < height; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(pixels + std::ptrdiff_t(rowBytes) * y);
            for (int x = 0; x < width; ++x)
                line[x] = qPremultiply(line[x]);
        }
    }
    return true;
}

} // namespace Platform
