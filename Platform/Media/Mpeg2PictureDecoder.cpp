#include "Mpeg2PictureDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace Platform {

struct Mpeg2PictureDecoder::Impl {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    Output output = Output::TwoVUY;
    bool quarter = false;

    ~Impl()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
};

Mpeg2PictureDecoder::Mpeg2PictureDecoder() : d(std::make_unique<Impl>()) {}
Mpeg2PictureDecoder::~Mpeg2PictureDecoder() = default;

std::unique_ptr<Mpeg2PictureDecoder> Mpeg2PictureDecoder::create(Output output, bool quarterSize, std::string* error)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return nullptr;
    };
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        return fail("no MPEG-2 video decoder available");
    std::unique_ptr<Mpeg2PictureDecoder> decoder(new Mpeg2PictureDecoder);
    Impl& d = *decoder->d;
    d.output = output;
    d.quarter = quarterSize;
    d.context = avcodec_alloc_context3(codec);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.context || !d.packet || !d.frame)
        return fail("out of memory for the decoder context");
    // One thread: preview runs one decoder per stream and the caller owns the pacing.
    d.context->thread_count = 1;
    if (avcodec_open2(d.context, codec, nullptr) < 0)
        return fail("the MPEG-2 video decoder context could not be opened");
    return decoder;
}

bool Mpeg2PictureDecoder::send(const uint8_t* data, size_t length, int64_t tag)
{
    if (length > INT32_MAX)
        return false;
    // The packet refers to the caller's bytes in place; the decoder copies what it keeps.
    d->packet->data = const_cast<uint8_t*>(data);
    d->packet->size = static_cast<int>(length);
    d->packet->pts = tag;
    d->packet->dts = AV_NOPTS_VALUE;
    const int result = avcodec_send_packet(d->context, d->packet);
    d->packet->data = nullptr;
    d->packet->size = 0;
    return result >= 0 || result == AVERROR(EAGAIN);
}

bool Mpeg2PictureDecoder::sendEnd()
{
    const int result = avcodec_send_packet(d->context, nullptr);
    return result >= 0 || result == AVERROR_EOF;
}

bool Mpeg2PictureDecoder::receive(int64_t& tag)
{
    av_frame_unref(d->frame);
    if (avcodec_receive_frame(d->context, d->frame) < 0)
        return false;
    tag = d->frame->pts;
    return true;
}

bool Mpeg2PictureDecoder::convert(uint8_t* pixels, int rowBytes, int width, int height, std::string* error)
{
    AVFrame* f = d->frame;
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    if (!f->data[0] || width <= 0 || height <= 0)
        return fail("no decoded frame to convert");
    // Host-order 0xAARRGGBB words are the bytes B G R A on the little-endian machines we run on.
    const AVPixelFormat target = d->output == Output::ARGB32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_UYVY422;
    const int flags = width == f->width && height == f->height ? SWS_BICUBIC : SWS_AREA;
    d->scaler = sws_getCachedContext(d->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), width,
                                     height, target, flags, nullptr, nullptr, nullptr);
    if (!d->scaler)
        return fail("no pixel conversion for the decoded frame");
    uint8_t* planes[4] = { pixels, nullptr, nullptr, nullptr };
    int strides[4] = { rowBytes, 0, 0, 0 };
    sws_scale(d->scaler, f->data, f->linesize, 0, f->height, planes, strides);
    return true;
}

int Mpeg2PictureDecoder::codedWidth() const { return d->context->width; }
int Mpeg2PictureDecoder::codedHeight() const { return d->context->height; }

void Mpeg2PictureDecoder::setSkip(Skip skip)
{
    d->context->skip_frame = skip == Skip::None ? AVDISCARD_DEFAULT
                             : skip == Skip::NonReference ? AVDISCARD_NONREF
                                                          : AVDISCARD_NONINTRA;
}

void Mpeg2PictureDecoder::flush() { avcodec_flush_buffers(d->context); }

} // namespace Platform
