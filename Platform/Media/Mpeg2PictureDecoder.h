// MPEG-2 video decoding of coded pictures handed over one at a time (a frame picture, or both field
// pictures of a frame, with the headers in front of them), delivering frames in display order as
// packed '2vuy' (bytes Cb Y0 Cr Y1) or 32-bit ARGB words, at full or quarter size. Callers never see
// FFmpeg.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

class Mpeg2PictureDecoder {
public:
    enum class Output { TwoVUY, ARGB32 };
    enum class Skip { None, NonReference, NonIntra };

    // Null, with a reason in *error, when no decoder context can be made.
    static std::unique_ptr<Mpeg2PictureDecoder> create(Output output, bool quarterSize, std::string* error);
    ~Mpeg2PictureDecoder();
    Mpeg2PictureDecoder(const Mpeg2PictureDecoder&) = delete;
    Mpeg2PictureDecoder& operator=(const Mpeg2PictureDecoder&) = delete;

    // Hands over the bytes of one coded frame (read in place, not kept) with a tag that comes back
    // with the frame it becomes. False when the decoder refuses the data.
    bool send(const uint8_t* data, size_t length, int64_t tag);
    // Tells the decoder that no more pictures follow; the frames it still holds become available.
    bool sendEnd();
    // Takes the next frame in display order, with the tag of the picture it came from. False when no
    // frame is ready yet.
    bool receive(int64_t& tag);
    // Converts the frame receive() took into `height` rows of `rowBytes` at `pixels`, scaled to
    // `width` x `height` (full or quarter size). False, with a reason, when there is no frame or no
    // conversion for it.
    bool convert(uint8_t* pixels, int rowBytes, int width, int height, std::string* error);
    // Coded size of the stream (0 before the first sequence header was decoded).
    int codedWidth() const;
    int codedHeight() const;
    void setSkip(Skip skip);
    void flush();

private:
    Mpeg2PictureDecoder();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Platform
