// The sample table of a movie track: every sample's place, size, decode and display time, flags and
// description, read by one pass over the file's packets and kept for later callers by path, size and
// modification time. Sample bytes come straight from the file in the mov family, else through a
// demuxing cursor.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

// Sample flags.
enum : uint32_t {
    kSampleNotSync = 0x1,
    kSamplePartialSync = 0x10000,
    kSampleIntraOnlyCodec = 0x20000000,
};

struct MediaSample {
    int64_t position = -1;     // byte position of the data in the file (direct reads only)
    int32_t size = 0;
    int64_t decodeTime = 0;    // media units, the first sample at 0
    int64_t decodeDuration = 0;
    int64_t displayOffset = 0; // display time minus decode time; may be negative
    uint32_t flags = 0;
    uint32_t descriptionIndex = 1;
};

// One description of a video track's samples: the codec code, the picture, and the extension atoms.
struct MediaSampleDescription {
    uint32_t dataFormat = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t depth = 24;
    QByteArray avcC;              // the decoder configuration of H.264
    uint8_t fieldCount = 1;       // 'fiel': 1 progressive, 2 interlaced
    uint8_t fieldDetail = 0;      // 'fiel': 9 top first, 14 bottom first, 0 progressive
    int32_t pixelAspectH = 1;     // 'pasp'
    int32_t pixelAspectV = 1;
};

class MediaSampleTable {
public:
    QString path;
    int streamIndex = -1;
    int32_t timeScale = 0;
    bool directReads = false;
    std::vector<MediaSample> samples; // decode order
    std::vector<MediaSampleDescription> descriptions;

    // The decode time after the last sample.
    int64_t decodeDuration() const;
    // The sample whose decode span holds t (the last one starting at or before t); -1 before the first
    // sample or at and after the end.
    int64_t sampleAtDecodeTime(int64_t t) const;
    // The bytes of one sample into dst (capacity bytes at least the sample's size). Statuses: 0,
    // -50 bad index or too small a buffer, -2010 the file could not be read.
    int16_t readSample(int64_t index, uint8_t* dst, int64_t capacity) const;

    ~MediaSampleTable();

private:
    struct Cursor;
    mutable std::mutex m_cursorMutex;
    mutable std::unique_ptr<Cursor> m_cursor;
};

// The table of FFmpeg stream streamIndex of the file (video streams only), scanned once per file. A
// sample whose size or place does not fit in the file makes the file unusable. Statuses as
// describeMovieFile's; *error says why.
int16_t mediaSampleTable(const QString& path, int streamIndex, std::shared_ptr<const MediaSampleTable>* out,
                         QString* error = nullptr);
// Drops every cached table (tests, and files known to have changed in place without a new time).
void clearMediaSampleTableCache();

} // namespace Platform
