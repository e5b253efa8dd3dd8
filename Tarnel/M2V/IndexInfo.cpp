#include "M2V/IndexInfo.h"

#include "M2V/EncoderParams.h"
#include "M2V/Picture.h"

#include <cmath>

namespace M2V {

IndexInfoCollector::IndexInfoCollector(unsigned pictureCapacity, unsigned gopCapacity, bool perGop)
    : perGop_(perGop), buffer_((size_t(pictureCapacity) + gopCapacity) * 4 + 36, 0)
{
    buffer_[0] = 0;
    buffer_[1] = 0;
    buffer_[2] = 1;
    buffer_[3] = 0xB2;
}

void IndexInfoCollector::reserve(size_t bytes)
{
    // Positions are offsets, so growing the buffer moves nothing the collector holds.
    size_t capacity = buffer_.size();
    while (position_ + bytes > capacity)
        capacity *= 2;
    buffer_.resize(capacity, 0);
}

uint32_t IndexInfoCollector::word(size_t offset) const
{
    const uint8_t* p = buffer_.data() + offset;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void IndexInfoCollector::setWord(size_t offset, uint32_t v)
{
    uint8_t* p = buffer_.data() + offset;
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void IndexInfoCollector::start_gop(unsigned pictureCount)
{
    if (perGop_)
        position_ = 0;
    reserve(4);
    gopWord_ = position_;
    position_ += 4;
    setWord(gopWord_, (pictureCount & 31) << 27);
}

void IndexInfoCollector::start_picture(unsigned startOffset, unsigned codingPosition, const Picture& p)
{
    reserve(4);
    pictureWord_ = position_;
    position_ += 4;
    uint32_t g = word(gopWord_);
    const uint32_t fields = ((g >> 20) + unsigned(p.fieldCount)) & 127;
    g = (g & ~(uint32_t(127) << 20)) | fields << 20;
    if (p.temporalReference == 0)
        g = (g & ~(uint32_t(3) << 18)) | (codingPosition & 3) << 18;
    setWord(gopWord_, g);
    pictureStart_ = startOffset;
    setWord(pictureWord_, (unsigned(p.fieldCount) & 3) << 10 | (unsigned(p.temporalReference) & 31) << 5 |
                              (unsigned(p.codingType) & 3) << 3 | 3u << 1 | (p.repeatFirstField & 1u));
}

void IndexInfoCollector::setGopHeader(int sizeCode, unsigned headerOffset, bool closed)
{
    const uint32_t g = word(gopWord_) & ~uint32_t(0x3FFFF);
    setWord(gopWord_, g | (unsigned(sizeCode) & 3) << 16 | (headerOffset & 0x7FFF) << 1 | (closed ? 1 : 0));
}

void IndexInfoCollector::setPictureSize(unsigned bytes)
{
    setWord(pictureWord_, (word(pictureWord_) & 0xFFF) | (bytes & 0xFFFFF) << 12);
}

void IndexInfoCollector::setLastPictureSize(unsigned gopBytes) { setPictureSize(gopBytes - pictureStart_); }

void IndexInfoCollector::rewind(size_t position)
{
    position_ = position;
    // A re-coded GOP starts its field count again.
    setWord(gopWord_, word(gopWord_) & ~(uint32_t(127) << 20));
}

void IndexInfoCollector::write_footer()
{
    reserve(32);
    const size_t footer = position_;
    position_ += 32;
    const uint64_t indexSize = position_;
    const uint64_t total = streamBytes_ + indexSize;
    uint8_t* f = buffer_.data() + footer;
    const uint16_t values[7] = {uint16_t(total >> 48), uint16_t(total >> 32), uint16_t(total >> 16), uint16_t(total),
                                uint16_t(indexSize >> 16), uint16_t(indexSize), 2};
    for (int i = 0; i < 7; ++i) {
        f[4 * i] = 0xFF;
        f[4 * i + 1] = 0xFF;
        f[4 * i + 2] = uint8_t(values[i] >> 8);
        f[4 * i + 3] = uint8_t(values[i]);
    }
    f[28] = 'I';
    f[29] = 'N';
    f[30] = 'D';
    f[31] = 'X';
}

bool read_index_footer(const uint8_t* f, IndexFooter* out)
{
    if (!f || f[28] != 'I' || f[29] != 'N' || f[30] != 'D' || f[31] != 'X')
        return false;
    uint16_t values[7];
    for (int i = 0; i < 7; ++i) {
        if (f[4 * i] != 0xFF || f[4 * i + 1] != 0xFF)
            return false;
        values[i] = uint16_t(f[4 * i + 2] << 8 | f[4 * i + 3]);
    }
    if (out) {
        out->totalSize = uint64_t(values[0]) << 48 | uint64_t(values[1]) << 32 | uint64_t(values[2]) << 16 | values[3];
        out->indexSize = uint32_t(values[4]) << 16 | values[5];
        out->version = values[6];
    }
    return true;
}

unsigned sequence_header_size(unsigned sizeCode)
{
    switch (sizeCode) {
    case 1: return 12;
    case 2: return 76;
    case 3: return 140;
    default: return 0;
    }
}

bool read_sequence_index(const uint8_t* index, size_t size, std::vector<IndexedGop>* gops)
{
    gops->clear();
    if (!index || size < 36 || index[0] != 0 || index[1] != 0 || index[2] != 1 || index[3] != 0xB2)
        return false;
    const size_t end = size - 32;
    auto wordAt = [index](size_t at) {
        return uint32_t(index[at]) << 24 | uint32_t(index[at + 1]) << 16 | uint32_t(index[at + 2]) << 8 | index[at + 3];
    };
    for (size_t at = 4; at < end;) {
        if (at + 4 > end)
            return false;
        const uint32_t g = wordAt(at);
        at += 4;
        IndexedGop gop;
        const unsigned count = g >> 27;
        gop.fieldCount = (g >> 20) & 127;
        gop.sequenceHeaderSizeCode = (g >> 16) & 3;
        gop.gopHeaderOffset = (g >> 1) & 0x7FFF;
        gop.closed = (g & 1) != 0;
        if (count == 0 || at + size_t(count) * 4 > end)
            return false;
        for (unsigned i = 0; i < count; ++i, at += 4) {
            const uint32_t p = wordAt(at);
            if (((p >> 1) & 3) != 3)
                return false;
            IndexedPicture picture;
            picture.size = p >> 12;
            picture.fieldCount = (p >> 10) & 3;
            picture.temporalReference = (p >> 5) & 31;
            picture.codingType = (p >> 3) & 3;
            picture.repeatFirstField = (p & 1) != 0;
            gop.pictures.push_back(picture);
        }
        gops->push_back(std::move(gop));
    }
    return !gops->empty();
}

uint64_t marker_time(const EncoderParamsImpl& s, uint32_t F, uint64_t time)
{
    if (time != ~uint64_t(0))
        return time;
    const int S = s.pulldownSource, R = s.frameRate;
    if (S == kFrameRate23_976 && R == kFrameRate29_97) {
        // Film frame F is shown from field ceil(5F / 2) of the 3:2 cadence.
        const uint64_t n = (uint64_t(F) * 5 + 1) / 2;
        return 3003 * (n / 2) + ((n & 1) ? 1502 : 0);
    }
    const int d = S == 1 ? 1 : S != 0 ? S : R;
    const double fps = frames_per_second(d);
    const uint64_t T = fps > 0 ? uint64_t(90000.0 / fps + 0.5) : 0;
    return uint64_t(F) * T;
}

std::string marker_name_utf8(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const size_t n = name.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        // Length and smallest second byte / largest second byte of a well-formed sequence (no overlong
        // forms, no surrogates, nothing above U+10FFFF).
        size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0x01 && c <= 0x7F)
            len = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        }
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned b = p[i + k];
            ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        }
        if (!ok) {
            // A zero byte could also begin a start-code prefix inside the user data.
            out += '?';
            ++i;
            continue;
        }
        out.append(name, i, len);
        i += len;
    }
    return out;
}

std::string construct_kavro_marker_info_string(const EncoderParamsImpl& s)
{
    std::string lines;
    int written = 0;
    for (const Marker& m : s.markers) {
        if (!m.name)
            continue;
        const std::string name = marker_name_utf8(*m.name);
        lines += std::to_string(m.frame) + " " + std::to_string(marker_time(s, m.frame, m.time)) + " " +
                 std::to_string(name.size()) + " " + name + "\n";
        ++written;
    }
    return "KAVRO_MARKER_INFO 1.0\n" + std::to_string(written) + "\n" + lines;
}

} // namespace M2V
