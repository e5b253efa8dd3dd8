// Owning handles of FFmpeg's objects, for the files of Platform/Media that talk to FFmpeg directly.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>

namespace Platform {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct SwrFree {
    void operator()(SwrContext* swr) const { swr_free(&swr); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

// A file just opened takes what the probe of its streams found when its description was read and
// kept (the same file, unchanged): true then, and the probe is not needed; false otherwise. readStream
// is the stream the caller reads: a probe made for the sound alone serves only a reader of a sound stream.
bool applyKeptProbe(const QString& path, AVFormatContext* context, int readStream);

// avformat_find_stream_info, counted (movieStreamProbes()).
int probeStreams(AVFormatContext* context);

// The quarter turn clockwise (0, 90, 180 or 270 degrees) that shows the stream's stored pictures upright:
// the rotation of its display matrix (a phone's portrait recording keeps landscape pictures and a matrix
// of -90 degrees, a quarter turn clockwise), to the nearest quarter, as FFmpeg's own players turn them
// when they decode. A mirroring in the matrix is not applied, as theirs do not either. 0 without a matrix.
int displayTurn(const AVStream* stream);

// Leaves every stream but `kept` out of what is read: out of a probe, which otherwise decodes the first
// frames of each (a movie's video costs thirty times its sound there), and out of the packets.
inline void readOnlyStream(AVFormatContext* context, int kept)
{
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard = int(i) == kept ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

// Whether the file was opened by FFmpeg's QuickTime/MPEG-4 demuxer (its stream tags are then the file's own).
inline bool isMovFamily(const AVFormatContext* format)
{
    return format->iformat && format->iformat->name && std::strstr(format->iformat->name, "mov");
}

// FFmpeg keeps codec tags with the first character in the low byte; ours have it in the high byte.
inline uint32_t swapTag(uint32_t tag)
{
    return (tag & 0xFF) << 24 | (tag & 0xFF00) << 8 | (tag >> 8 & 0xFF00) | tag >> 24;
}

} // namespace Platform
