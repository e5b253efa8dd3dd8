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

// ---- Reading a finished stream's index (the words above, in the order the collector writes them) ----

// The 32-byte footer that ends the index: the size of stream and index together, the index's own size
// (from its 00 00 01 B2 start code through the footer) and the layout version.
struct IndexFooter {
    uint64_t totalSize = 0;
    uint32_t indexSize = 0;
    uint16_t version = 0;
};
// False unless the bytes are a footer ("INDX" after seven words whose top halves are all ones).
bool read_index_footer(const uint8_t* footer32, IndexFooter* out);

struct IndexedPicture {
    uint32_t size = 0;         // bytes up to the next picture (the last one to the end of its GOP)
    unsigned fieldCount = 2;
    unsigned temporalReference = 0;
    unsigned codingType = 0;   // 1 I, 2 P, 3 B
    bool repeatFirstField = false;
};
struct IndexedGop {
    unsigned sequenceHeaderSizeCode = 0; // 1: 12 bytes, 2: 76, 3: 140, 0: other
    unsigned gopHeaderOffset = 0;        // GOP header start from the GOP's first byte
    bool closed = false;
    unsigned fieldCount = 0;
    std::vector<IndexedPicture> pictures; // in coding order
};
// The GOPs of a sequence index (`size` bytes from its start code through the footer); false when the
// words do not add up (a picture word without its marker bits, a count that runs past the footer).
bool read_sequence_index(const uint8_t* index, size_t size, std::vector<IndexedGop>* gops);
// Bytes of a sequence header by its size code (0 when the code names none).
unsigned sequence_header_size(unsigned sizeCode);

// A marker name as UTF-8 text: bytes that do not form a character (and zero bytes) become "?".
std::string marker_name_utf8(const std::string& name);
// The marker-info text ("KAVRO_MARKER_INFO 1.0" header and one line per named marker).
std::string construct_kavro_marker_info_string(const EncoderParamsImpl& settings);
// A marker's time in 90 kHz units (derived from its frame number when its time is all ones).
uint64_t marker_time(const EncoderParamsImpl& settings, uint32_t frame, uint64_t time);

} // namespace M2V
