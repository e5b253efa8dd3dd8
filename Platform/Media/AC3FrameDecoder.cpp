#include "AC3FrameDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/ac3_parser.h>
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/crc.h>
#include <libavutil/opt.h>
}

namespace Platform {

namespace {

// A/52 table 5.18: words per frame by frame-size code (pairs of rows share a rate) and sample rate.
constexpr uint16_t kFrameWords[19][3] = {
    { 64, 69, 96 },      { 80, 87, 120 },     { 96, 104, 144 },    { 112, 121, 168 },   { 128, 139, 192 },
    { 160, 174, 240 },   { 192, 208, 288 },   { 224, 243, 336 },   { 256, 278, 384 },   { 320, 348, 480 },
    { 384, 417, 576 },   { 448, 487, 672 },   { 512, 557, 768 },   { 640, 696, 960 },   { 768, 835, 1152 },
    { 896, 975, 1344 },  { 1024, 1114, 1536 }, { 1152, 1253, 1728 }, { 1280, 1393, 1920 },
};
constexpr uint32_t kSampleRates[3] = { 48000, 44100, 32000 };

} // namespace

AC3FrameInfo parseAC3Header(const uint8_t* frame, size_t size)
{
    AC3FrameInfo info;
    if (!frame || size < 8)
        return info;
    if (frame[0] != 0x0B || frame[1] != 0x77) {
        info.status = AC3FrameInfo::NoSyncWord;
        return info;
    }
    const uint8_t fscod = frame[4] >> 6;
    const uint8_t frmsizecod = frame[4] & 0x3F;
    info.bitstreamId = frame[5] >> 3;
    info.bitstreamMode = frame[5] & 0x07;
    info.codingMode = frame[6] >> 5;
    if (fscod == 3) {
        info.status = AC3FrameInfo::BadSampleRate;
        return info;
    }
    info.sampleRate = kSampleRates[fscod];
    if (frmsizecod > 37) {
        info.status = AC3FrameInfo::BadDataRate;
        return info;
    }
    // Bit stream ids above 8 are not plain AC-3 (10 and up are enhanced AC-3).
    if (info.bitstreamId > 8) {
        info.status = AC3FrameInfo::UnsupportedBitstream;
        return info;
    }
    uint32_t words = kFrameWords[frmsizecod / 2][fscod];
    if (fscod == 1 && (frmsizecod & 1))
        ++words;
    info.frameWords = words;
    info.crc1Words = (words >> 1) + (words >> 3) - 1;
    // The lfe flag follows the optional mix-level fields that the coding mode brings.
    uint32_t bit = 51; // after acmod (3 bits starting at bit 48)
    if ((info.codingMode & 1) && info.codingMode != 1)
        bit += 2;
    if (info.codingMode & 4)
        bit += 2;
    if (info.codingMode == 2)
        bit += 2;
    info.lfe = (frame[bit / 8] >> (7 - bit % 8)) & 1;
    // The library's own reading must agree on the frame.
    uint8_t bitstreamId = 0;
    uint16_t frameSize = 0;
    if (av_ac3_parse_header(frame, size, &bitstreamId, &frameSize) < 0 || frameSize != words * 2) {
        info.status = AC3FrameInfo::Other;
        return info;
    }
    info.status = AC3FrameInfo::Ok;
    return info;
}

uint16_t ac3Crc(uint16_t registerIn, const uint8_t* bytes, size_t size)
{
    return static_cast<uint16_t>(av_crc(av_crc_get_table(AV_CRC_16_ANSI), registerIn, bytes, size));
}

struct AC3FrameDecoder::Impl {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Planar samples of the last frame by channel slot; empty slots stay empty.
    std::vector<float> slots[6];
    bool haveSlot[6] = {};
    uint32_t channels = 0;
    bool centreOnly = false;

    ~Impl()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
};

AC3FrameDecoder::AC3FrameDecoder() : d(std::make_unique<Impl>()) {}
AC3FrameDecoder::~AC3FrameDecoder() = default;

std::unique_ptr<AC3FrameDecoder> AC3FrameDecoder::create(const Settings& settings, std::string* error)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return nullptr;
    };
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AC3);
    if (!codec)
        return fail("no AC-3 decoder available");
    std::unique_ptr<AC3FrameDecoder> decoder(new AC3FrameDecoder);
    Impl& d = *decoder->d;
    d.context = avcodec_alloc_context3(codec);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.context || !d.packet || !d.frame)
        return fail("out of memory for the decoder context");
    d.context->thread_count = 1;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "drc_scale", std::to_string(std::clamp(settings.dynamicRangeScale, 0.0, 6.0)).c_str(), 0);
    av_dict_set(&options, "heavy_compr", settings.heavyCompression ? "1" : "0", 0);
    if (settings.downmix == Settings::Downmix::Stereo)
        av_dict_set(&options, "downmix", "stereo", 0);
    else if (settings.downmix == Settings::Downmix::Mono)
        av_dict_set(&options, "downmix", "mono", 0);
    d.centreOnly = settings.downmix == Settings::Downmix::Mono;
    const int opened = avcodec_open2(d.context, codec, &options);
    av_dict_free(&options);
    if (opened < 0)
        return fail("the AC-3 decoder could not be opened");
    for (auto& slot : d.slots)
        slot.reserve(1536);
    return decoder;
}

bool AC3FrameDecoder::decode(const uint8_t* frame, size_t size, std::string* error)
{
    for (int s = 0; s < 6; ++s) {
        d->haveSlot[s] = false;
        d->slots[s].clear();
    }
    d->channels = 0;
    if (!frame || size == 0 || size > 4096) {
        if (error)
            *error = "no frame";
        return false;
    }
    av_packet_unref(d->packet);
    if (av_new_packet(d->packet, static_cast<int>(size)) < 0) {
        if (error)
            *error = "out of memory";
        return false;
    }
    std::memcpy(d->packet->data, frame, size);
    int result = avcodec_send_packet(d->context, d->packet);
    if (result >= 0)
        result = avcodec_receive_frame(d->context, d->frame);
    if (result < 0) {
        if (error) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(result, text, sizeof text);
            *error = text;
        }
        return false;
    }
    const AVFrame* f = d->frame;
    const int channels = f->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
    if (f->format != AV_SAMPLE_FMT_FLTP && f->format != AV_SAMPLE_FMT_FLT) {
        av_frame_unref(d->frame);
        if (error)
            *error = "unexpected sample format";
        return false;
    }
    const int samples = std::min(f->nb_samples, 1536);
    for (int c = 0; c < channels; ++c) {
        int slot = -1;
        switch (av_channel_layout_channel_from_index(&f->ch_layout, static_cast<unsigned>(c))) {
        case AV_CHAN_FRONT_LEFT: slot = LeftFront; break;
        case AV_CHAN_FRONT_RIGHT: slot = RightFront; break;
        case AV_CHAN_FRONT_CENTER: slot = Centre; break;
        case AV_CHAN_SIDE_LEFT:
        case AV_CHAN_BACK_LEFT:
        case AV_CHAN_BACK_CENTER: slot = LeftRear; break;
        case AV_CHAN_SIDE_RIGHT:
        case AV_CHAN_BACK_RIGHT: slot = RightRear; break;
        case AV_CHAN_LOW_FREQUENCY: slot = Subwoofer; break;
        default: break;
        }
        if (slot < 0 || d->haveSlot[slot])
            continue;
        std::vector<float>& out = d->slots[slot];
        out.resize(1536, 0.0f);
        if (planar) {
            const auto* in = reinterpret_cast<const float*>(f->extended_data[c]);
            std::copy(in, in + samples, out.begin());
        } else {
            const auto* in = reinterpret_cast<const float*>(f->data[0]);
            for (int n = 0; n < samples; ++n)
                out[static_cast<size_t>(n)] = in[n * channels + c];
        }
        d->haveSlot[slot] = true;
    }
    // A single-channel stream plays its centre on both front speakers, as a stereo downmix would.
    if (!d->centreOnly && d->haveSlot[Centre] && !d->haveSlot[LeftFront] && !d->haveSlot[RightFront] && channels == 1) {
        d->slots[LeftFront] = d->slots[Centre];
        d->slots[RightFront] = d->slots[Centre];
        d->haveSlot[LeftFront] = d->haveSlot[RightFront] = true;
        d->haveSlot[Centre] = false;
    }
    d->channels = static_cast<uint32_t>(channels);
    av_frame_unref(d->frame);
    return true;
}

void AC3FrameDecoder::readBlock(int block, double* destination, const uint32_t slotIndex[6]) const
{
    if (block < 0 || block > 5 || !destination)
        return;
    const size_t first = static_cast<size_t>(block) * 256;
    for (int s = 0; s < 6; ++s) {
        const uint32_t index = slotIndex[s];
        if (index > 5)
            continue;
        for (size_t n = 0; n < 256; ++n)
            destination[index + 6 * n] = d->haveSlot[s] ? static_cast<double>(d->slots[s][first + n]) : 0.0;
    }
}

uint32_t AC3FrameDecoder::decodedChannels() const { return d->channels; }

} // namespace Platform
