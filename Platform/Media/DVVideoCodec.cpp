#include "DVVideoCodec.h"
#include "Media/MovieFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/dv_profile.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace Platform {

namespace {

std::string codeText(uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = char(code >> (24 - 8 * i));
        text[i] = c >= 32 && c < 127 ? c : '?';
    }
    return text;
}

struct DVRaster {
    uint32_t code;
    int width, height;
    AVPixelFormat pixelFormat;
    AVRational frameRate;
    bool consumer; // IEC 61834 identity: the application IDs of the header blocks are 0
};

const DVRaster kRasters[] = {
    { fourCC("dvc "), 720, 480, AV_PIX_FMT_YUV411P, { 30000, 1001 }, true },
    { fourCC("dvcp"), 720, 576, AV_PIX_FMT_YUV420P, { 25, 1 }, true },
    { fourCC("dvpp"), 720, 576, AV_PIX_FMT_YUV411P, { 25, 1 }, false },
    { fourCC("dv5n"), 720, 480, AV_PIX_FMT_YUV422P, { 30000, 1001 }, false },
    { fourCC("dv5p"), 720, 576, AV_PIX_FMT_YUV422P, { 25, 1 }, false },
    { fourCC("dvh6"), 1280, 1080, AV_PIX_FMT_YUV422P, { 30000, 1001 }, false },
    { fourCC("dvh5"), 1440, 1080, AV_PIX_FMT_YUV422P, { 25, 1 }, false },
    { fourCC("dvhp"), 960, 720, AV_PIX_FMT_YUV422P, { 60000, 1001 }, false },
};

const DVRaster* findRaster(uint32_t code)
{
    for (const DVRaster& r : kRasters)
        if (r.code == code)
            return &r;
    return nullptr;
}

bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

int bcd(int value) { return (value / 10) << 4 | value % 10; }

// The codec leaves the subcode empty; an outgoing frame carries its number as a non-drop time code pack
// (0x13) in every pack slot of both subcode blocks of each DIF sequence, as recorders write it.
void writeTimeCode(uint8_t* frame, size_t size, int64_t number, AVRational frameRate)
{
    const int64_t fps = std::max<int64_t>(1, (frameRate.num + frameRate.den / 2) / frameRate.den);
    const int frames = int(number % fps);
    const int64_t seconds = number / fps;
    const uint8_t pack[5] = { 0x13, uint8_t(bcd(frames)), uint8_t(bcd(int(seconds % 60))),
                              uint8_t(bcd(int(seconds / 60 % 60))), uint8_t(bcd(int(seconds / 3600 % 24))) };
    for (size_t sequence = 0; sequence + 12000 <= size; sequence += 12000)
        for (size_t block = 80; block < 240; block += 80)
            for (size_t slot = 6; slot < 48; slot += 8)
                std::memcpy(frame + sequence + block + slot, pack, sizeof pack);
}

} // namespace

bool scaleTwoVUY(const uint8_t* source, int sourceRowBytes, int sourceWidth, int sourceHeight, uint8_t* destination,
                 int destinationRowBytes, int destinationWidth, int destinationHeight)
{
    if (!source || !destination || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0
        || sourceRowBytes < sourceWidth * 2 || destinationRowBytes < destinationWidth * 2)
        return false;
    SwsContext* scaler = sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_UYVY422, destinationWidth, destinationHeight,
                                        AV_PIX_FMT_UYVY422, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        return false;
    const uint8_t* in[4] = { source, nullptr, nullptr, nullptr };
    const int inStrides[4] = { sourceRowBytes, 0, 0, 0 };
    uint8_t* out[4] = { destination, nullptr, nullptr, nullptr };
    const int outStrides[4] = { destinationRowBytes, 0, 0, 0 };
    sws_scale(scaler, in, inStrides, 0, sourceHeight, out, outStrides);
    sws_freeContext(scaler);
    return true;
}

// ---- Encoder ----

struct DVVideoEncoder::Impl {
    const DVRaster* raster = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    size_t frameSize = 0;
    int64_t pts = 0;

    ~Impl()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

DVVideoEncoder::DVVideoEncoder() : d(std::make_unique<Impl>()) {}
DVVideoEncoder::~DVVideoEncoder() = default;

bool DVVideoEncoder::rasterForFormat(uint32_t format, int& width, int& height)
{
    const DVRaster* r = findRaster(format);
    if (!r)
        return false;
    width = r->width;
    height = r->height;
    return true;
}

std::unique_ptr<DVVideoEncoder> DVVideoEncoder::create(uint32_t format, std::string* error)
{
    const DVRaster* raster = findRaster(format);
    if (!raster) {
        fail(error, "no DV raster for the format '" + codeText(format) + "'");
        return nullptr;
    }
    const AVDVProfile* profile = av_dv_codec_profile2(raster->width, raster->height, raster->pixelFormat, raster->frameRate);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    if (!profile || !codec) {
        fail(error, "no DV encoder for the format '" + codeText(format) + "'");
        return nullptr;
    }
    std::unique_ptr<DVVideoEncoder> encoder(new DVVideoEncoder);
    Impl& d = *encoder->d;
    d.raster = raster;
    d.frameSize = size_t(profile->frame_size);
    d.context = avcodec_alloc_context3(codec);
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.context || !d.frame || !d.packet) {
        fail(error, "out of memory for the DV encoder");
        return nullptr;
    }
    d.context->width = raster->width;
    d.context->height = raster->height;
    d.context->pix_fmt = raster->pixelFormat;
    d.context->time_base = av_inv_q(raster->frameRate);
    d.context->thread_count = 1;
    if (avcodec_open2(d.context, codec, nullptr) < 0) {
        fail(error, "the DV encoder refused the format '" + codeText(format) + "'");
        return nullptr;
    }
    d.frame->width = raster->width;
    d.frame->height = raster->height;
    d.frame->format = raster->pixelFormat;
    if (av_frame_get_buffer(d.frame, 0) < 0) {
        fail(error, "out of memory for the DV encoder's picture");
        return nullptr;
    }
    return encoder;
}

int DVVideoEncoder::width() const { return d->raster->width; }
int DVVideoEncoder::height() const { return d->raster->height; }
size_t DVVideoEncoder::frameSize() const { return d->frameSize; }

size_t DVVideoEncoder::encode(const uint8_t* pixels, int rowBytes, int width, int height, uint8_t* out, size_t capacity,
                              std::string* error)
{
    if (!pixels || width <= 0 || height <= 0 || rowBytes < width * 2) {
        fail(error, "no picture to code");
        return 0;
    }
    if (!out || capacity < d->frameSize) {
        fail(error, "the output holds " + std::to_string(capacity) + " bytes, a frame needs " + std::to_string(d->frameSize));
        return 0;
    }
    d->scaler = sws_getCachedContext(d->scaler, width, height, AV_PIX_FMT_UYVY422, d->raster->width, d->raster->height,
                                     d->raster->pixelFormat, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!d->scaler || av_frame_make_writable(d->frame) < 0) {
        fail(error, "no pixel conversion to the DV raster");
        return 0;
    }
    const uint8_t* in[4] = { pixels, nullptr, nullptr, nullptr };
    const int inStrides[4] = { rowBytes, 0, 0, 0 };
    sws_scale(d->scaler, in, inStrides, 0, height, d->frame->data, d->frame->linesize);
    d->frame->pts = d->pts++;
    av_packet_unref(d->packet);
    if (avcodec_send_frame(d->context, d->frame) < 0 || avcodec_receive_packet(d->context, d->packet) < 0) {
        fail(error, "the DV encoder refused the picture");
        return 0;
    }
    if (size_t(d->packet->size) != d->frameSize) {
        fail(error, "the DV encoder wrote a frame of an unexpected size");
        return 0;
    }
    std::memcpy(out, d->packet->data, d->frameSize);
    writeTimeCode(out, d->frameSize, d->pts - 1, d->raster->frameRate);
    if (d->raster->consumer) {
        // The codec marks every 4:1:1 frame with the professional application IDs; a consumer frame
        // carries 0 in APT, AP1, AP2 and AP3 of each DIF sequence's header block.
        for (size_t sequence = 0; sequence + 12000 <= d->frameSize; sequence += 12000)
            for (int i = 4; i < 8; ++i)
                out[sequence + i] &= 0xF8;
    }
    return d->frameSize;
}

// ---- Decoder ----

struct VideoFrameDecoder::Impl {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> whole;

    ~Impl()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

VideoFrameDecoder::VideoFrameDecoder() : d(std::make_unique<Impl>()) {}
VideoFrameDecoder::~VideoFrameDecoder() = default;

static const AVCodec* decoderForFormat(uint32_t format)
{
    if (findRaster(format))
        return avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    const AVCodecTag* tables[] = { avformat_get_mov_video_tags(), nullptr };
    // Movie-file tags are little-endian numbers of the code's bytes in file order.
    const uint32_t tag = MKTAG(char(format >> 24), char(format >> 16), char(format >> 8), char(format));
    const AVCodecID id = av_codec_get_id(tables, tag);
    return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
}

bool VideoFrameDecoder::hasDecoderFor(uint32_t format) { return decoderForFormat(format) != nullptr; }

std::unique_ptr<VideoFrameDecoder> VideoFrameDecoder::create(uint32_t format, int width, int height, std::string* error)
{
    const AVCodec* codec = decoderForFormat(format);
    if (!codec) {
        fail(error, "no decoder for the format '" + codeText(format) + "'");
        return nullptr;
    }
    std::unique_ptr<VideoFrameDecoder> decoder(new VideoFrameDecoder);
    Impl& d = *decoder->d;
    d.context = avcodec_alloc_context3(codec);
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.context || !d.frame || !d.packet) {
        fail(error, "out of memory for the decoder");
        return nullptr;
    }
    d.context->codec_tag = MKTAG(char(format >> 24), char(format >> 16), char(format >> 8), char(format));
    d.context->width = width;
    d.context->height = height;
    d.context->thread_count = 1;
    if (avcodec_open2(d.context, codec, nullptr) < 0) {
        fail(error, "the decoder for '" + codeText(format) + "' could not be opened");
        return nullptr;
    }
    return decoder;
}

int VideoFrameDecoder::decode(const uint8_t* data, size_t size, uint8_t* pixels, int rowBytes, int width, int height,
                              bool scale, std::string* error)
{
    if (!data || size == 0 || size > INT32_MAX || !pixels || width <= 0 || height <= 0 || rowBytes < width * 2)
        return fail(error, "nothing to decode into"), -1;
    // The packet needs zeroed padding behind the data, so the frame is copied once.
    d->whole.assign(data, data + size);
    d->whole.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    d->packet->data = d->whole.data();
    d->packet->size = int(size);
    const int sent = avcodec_send_packet(d->context, d->packet);
    d->packet->data = nullptr;
    d->packet->size = 0;
    av_frame_unref(d->frame);
    if (sent < 0 || avcodec_receive_frame(d->context, d->frame) < 0)
        return fail(error, "the decoder refused the frame"), -1;
    const AVFrame* f = d->frame;
    const int outWidth = scale ? width : std::min(width, f->width);
    const int outHeight = scale ? height : std::min(height, f->height);
    // Unscaled pictures keep their own size and are clipped, so the conversion covers whole rows of the
    // source and only the visible part is copied out.
    const int convWidth = scale ? width : f->width;
    const int convHeight = scale ? height : f->height;
    d->scaler = sws_getCachedContext(d->scaler, f->width, f->height, AVPixelFormat(f->format), convWidth, convHeight,
                                     AV_PIX_FMT_UYVY422, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!d->scaler)
        return fail(error, "no pixel conversion for the decoded frame"), -1;
    if (scale) {
        uint8_t* out[4] = { pixels, nullptr, nullptr, nullptr };
        const int strides[4] = { rowBytes, 0, 0, 0 };
        sws_scale(d->scaler, f->data, f->linesize, 0, f->height, out, strides);
        return 0;
    }
    const int convRow = (convWidth * 2 + 31) & ~31;
    std::vector<uint8_t> whole(size_t(convRow) * convHeight);
    uint8_t* out[4] = { whole.data(), nullptr, nullptr, nullptr };
    const int strides[4] = { convRow, 0, 0, 0 };
    sws_scale(d->scaler, f->data, f->linesize, 0, f->height, out, strides);
    for (int y = 0; y < outHeight; ++y)
        std::memcpy(pixels + size_t(y) * rowBytes, whole.data() + size_t(y) * convRow, size_t(outWidth) * 2);
    return 0;
}

} // namespace Platform
