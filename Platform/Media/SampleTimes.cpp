#include "Media/SampleTimes.h"
#include "Runtime/FileAccess.h"

#include "Media/AVHandles.h"
#include "Media/MovieFile.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <limits>

namespace Platform {

int16_t readSampleDisplayTimes(const QString& path, int streamIndex, int32_t mediaTimeScale,
                               std::vector<int64_t>& times, std::vector<int64_t>* keyTimes)
{
    times.clear();
    if (keyTimes)
        keyTimes->clear();
    if (mediaTimeScale <= 0)
        return -50;
    if (!isRegularFile(path))
        return QFileInfo::exists(path) ? kMovieBadFormat : kMovieFileNotFound;
    AVFormatContext* format = nullptr;
    const int opened = avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (opened < 0)
        return opened == AVERROR(ENOENT) ? kMovieFileNotFound : opened == AVERROR(EACCES) ? kMoviePermission : kMovieBadFormat;
    if (probeStreams(format) < 0 || streamIndex < 0 || streamIndex >= int(format->nb_streams)) {
        avformat_close_input(&format);
        return kMovieInvalidMovie;
    }
    readOnlyStream(format, streamIndex);
    const AVRational base = format->streams[streamIndex]->time_base;
    std::vector<int64_t> pts, keyPts;
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == streamIndex && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
            const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (t != AV_NOPTS_VALUE) {
                pts.push_back(t);
                if (packet->flags & AV_PKT_FLAG_KEY)
                    keyPts.push_back(t);
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    if (pts.empty())
        return 0;
    std::sort(pts.begin(), pts.end());
    const int64_t first = pts.front();
    const auto rescaled = [&](std::vector<int64_t>& from, std::vector<int64_t>& to) {
        for (int64_t t : from)
            to.push_back(av_rescale_q(t - first, base, AVRational { 1, mediaTimeScale }));
        to.erase(std::unique(to.begin(), to.end()), to.end());
    };
    rescaled(pts, times);
    if (keyTimes) {
        std::sort(keyPts.begin(), keyPts.end());
        rescaled(keyPts, *keyTimes);
    }
    return 0;
}

} // namespace Platform
