// Index words of every GOP and picture of a pass (for readers that find pictures without parsing the video)
// and the marker-info user data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace M2V {

struct EncoderParamsImpl;
class Picture;

class IndexInfoCollector {
public:
    IndexInfoCollector(unsigned pictureCapacity, unsigned gopCapacity, bool perGop);

    void start_gop(unsigned pictureCount);
    void start_picture(unsigned startOffset, unsigned codingPosition, const Picture& picture);
    void write_footer();

    // Fields the driver sets directly.
    void setGopHeader(int sizeCode, unsigned headerOffset, bool closed);
    void setPictureSize(unsigned bytes);
    void setLastPictureSize(unsigned gopBytes);
    void addStreamBytes(uint64_t bytes) { streamBytes_ += bytes; }
    size_t restartPosition() const { return position_; }
    void rewind(size_t position);

    const uint8_t* data() const { return buffer_.data(); }
    size_t size() const { return position_; }
    // The current GOP word and its first picture word (valid until the next change).
    const uint8_t* gopWord() const { return buffer_.data() + gopWord_; }
    const uint8_t* firstPictureWord() const { return buffer_.data() + gopWord_ + 4; }
    uint32_t word(size_t offset) const;

private:
    void setWord(size_t offset, uint32_t value);
    void reserve(size_t bytes);

    bool perGop_;
    std::vector<uint8_t> buffer_;
    size_t position_ = 4;
    size_t gopWord_ = 0;
    size_t pictureWord_ = 0;
    unsigned pictureStart_ = 0;
    uint64_t streamBytes_ = 0;
};

// A marker name as UTF-8 text: bytes that do not form a character (and zero bytes) become "?".
std::string marker_name_utf8(const std::string& name);
// The marker-info text ("KAVRO_MARKER_INFO 1.0" header and one line per named marker).
std::string construct_kavro_marker_info_string(const EncoderParamsImpl& settings);
// A marker's time in 90 kHz units (derived from its frame number when its time is all ones).
uint64_t marker_time(const EncoderParamsImpl& settings, uint32_t frame, uint64_t time);

} // namespace M2V
