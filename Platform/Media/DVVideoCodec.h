// DV video coding for the professional video output: '2vuy' pictures (bytes Cb Y0 Cr Y1) to DV frames of
// one of the DV formats named by their four-character codes, DV and other coded frames back to '2vuy',
// and 4:2:2 resampling of '2vuy' pictures. Callers never see FFmpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

// Resamples a '2vuy' picture to another raster. False when either raster is empty or no scaler exists.
bool scaleTwoVUY(const uint8_t* source, int sourceRowBytes, int sourceWidth, int sourceHeight, uint8_t* destination,
                 int destinationRowBytes, int destinationWidth, int destinationHeight);

class DVVideoEncoder {
public:
    // The raster of a DV format code ('dvc ', 'dvcp', 'dvpp', 'dv5n', 'dv5p', 'dvh5', 'dvh6', 'dvhp');
    // false for any other code.
    static bool rasterForFormat(uint32_t format, int& width, int& height);
    // Null, with a reason naming the format, when the code names no DV raster the codec can write.
    static std::unique_ptr<DVVideoEncoder> create(uint32_t format, std::string* error);
    ~DVVideoEncoder();
    DVVideoEncoder(const DVVideoEncoder&) = delete;
    DVVideoEncoder& operator=(const DVVideoEncoder&) = delete;

    int width() const;
    int height() const;
    // Bytes of every frame this encoder writes.
    size_t frameSize() const;
    // Codes `height` rows of a '2vuy' picture of `width` pixels (resampled to the format's raster when the
    // sizes differ) into `out`, with the count of frames coded before it as the frame's time code. Returns the bytes written, or 0 with a reason when the capacity is below
    // one frame or the codec refuses; nothing short is ever written.
    size_t encode(const uint8_t* pixels, int rowBytes, int width, int height, uint8_t* out, size_t capacity,
                  std::string* error);

private:
    DVVideoEncoder();
    struct Impl;
    std::unique_ptr<Impl> d;
};

class VideoFrameDecoder {
public:
    // Whether a decoder exists for frames of this four-character code (the codes of the movie-file family).
    static bool hasDecoderFor(uint32_t format);
    // Null, with a reason, when there is none or it cannot be opened.
    static std::unique_ptr<VideoFrameDecoder> create(uint32_t format, int width, int height, std::string* error);
    ~VideoFrameDecoder();
    VideoFrameDecoder(const VideoFrameDecoder&) = delete;
    VideoFrameDecoder& operator=(const VideoFrameDecoder&) = delete;

    // Decodes one whole coded frame into a '2vuy' raster: resampled to `width` x `height` when `scale`,
    // otherwise drawn at its own size from the top left and clipped. 0 on success, -1 with a reason.
    int decode(const uint8_t* data, size_t size, uint8_t* pixels, int rowBytes, int width, int height, bool scale,
               std::string* error);

private:
    VideoFrameDecoder();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Platform
