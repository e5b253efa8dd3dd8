// Single frames of movie files, decoded by FFmpeg and converted into a caller's pixels: 32-bit
// premultiplied ARGB words (QImage::Format_ARGB32_Premultiplied), 24-bit RGB bytes or packed 4:2:2
// Y'CbCr bytes. Callers never see FFmpeg: times are in 27 MHz units from the first shown frame.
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

    // Layouts of the pixels a frame is drawn into.
    enum class PixelLayout {
        ARGB32, // host-order words 0xAARRGGBB, premultiplied
        RGB24,  // bytes R G B
        CbYCrY, // bytes Cb Y0 Cr Y1 per pixel pair, video range
        YCbYCr, // bytes Y0 Cb Y1 Cr per pixel pair, video range
        Y420,   // planar 4:2:0, video range: height rows of Y, then Cb and Cr, each height / 2 rows of
                // rowBytes / 2 bytes, one plane right after the other (even width, height and rowBytes)
    };
    // Bytes one row of `width` pixels takes in the layout (a 4:2:2 row holds whole pixel pairs; a 4:2:0
    // row is its luma row).
    static int minimumRowBytes(PixelLayout layout, int width);

    // Opens the video stream of the file with that FFmpeg index, or with -1 the first one (its default
    // one when there are several). Null, with a reason in *error, when the file cannot be opened or the
    // stream is no decodable video.
    static std::unique_ptr<VideoFrameReader> open(const QString& path, QString* error, int streamIndex = -1);
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    // The picture's size as it is shown: turned by displayTurn (a 1920 x 1080 stream turned a quarter is
    // 1080 wide and 1920 high). Every frame is drawn so turned.
    int width() const;
    int height() const;
    // The quarter turn clockwise (0, 90, 180, 270) the stream's display matrix asks for.
    int displayTurn() const;
    bool hasAlpha() const;
    // Progressive for a picture turned a quarter (its fields would run down its columns).
    FieldOrder fieldOrder() const;

    // Duration of the video stream and of one frame, in 27 MHz units (0 when the file does not say).
    int64_t duration() const;
    int64_t frameDuration() const;
    // Frames the decoder has given since the reader was opened, those decoded only to reach the one
    // shown included: what the draws asked have cost.
    int64_t framesDecoded() const;

    // Draws the frame shown at `time` (27 MHz units from the first frame; past the end: the last
    // frame) into `target`, which must be a Format_ARGB32_Premultiplied image of any size: the frame
    // is scaled to fill it (bicubic). With singleField an interlaced frame gives only the field shown
    // first, its lines spread over the whole height; a progressive frame is always scaled whole.
    // False, with a reason, when no frame can be decoded.
    bool frameAt(uint64_t time, QImage& target, bool singleField, QString* error);
    // The same into `height` rows of `rowBytes` bytes at `pixels`, `width` pixels each. Y'CbCr layouts
    // use BT.601 up to 576 source lines and BT.709 above; RGB layouts are full range. A Y'CbCr source
    // keeps its values in a Y'CbCr layout (no change of matrix).
    bool frameAt(uint64_t time, PixelLayout layout, uint8_t* pixels, int rowBytes, int width, int height,
                 bool singleField, QString* error);

private:
    VideoFrameReader();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Platform
