// Single frames of movie files, decoded by FFmpeg and converted to 32-bit premultiplied ARGB words
// (QImage::Format_ARGB32_Premultiplied). Callers never see FFmpeg: times are in 27 MHz units from the
// first shown frame, pictures are QImages.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

namespace Platform {

class VideoFrameReader {
public:
    // Units of the frame times: 27 MHz.
    static constexpr int64_t kTimeScale = 27000000;

    enum class FieldOrder { Progressive, TopFirst, BottomFirst, Unknown };

    // Opens the first video stream of the file (its default one when there are several). Null, with a
    // reason in *error, when the file cannot be opened or holds no decodable video.
    static std::unique_ptr<VideoFrameReader> open(const QString& path, QString* error);
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    int width() const;
    int height() const;
    bool hasAlpha() const;
    FieldOrder fieldOrder() const;
    // Duration of the video stream and of one frame, in 27 MHz units (0 when the file does not say).
    int64_t duration() const;
    int64_t frameDuration() const;

    // Draws the frame shown at `time` (27 MHz units from the first frame; past the end: the last
    // frame) into `target`, which must be a Format_ARGB32_Premultiplied image of any size: the frame
    // is scaled to fill it. With singleField only the field shown first is used, its lines spread
    // over the whole height. False, with a reason, when no frame can be decoded.
    bool frameAt(uint64_t time, QImage& target, bool singleField, QString* error);

private:
    VideoFrameReader();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Platform
