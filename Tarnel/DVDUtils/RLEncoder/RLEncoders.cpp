#include "DVDUtils/RLEncoder/RLEncoders.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

using namespace RLCoding;

namespace {

// The end of the run of `word` that starts at `from` (at most `end`): a subtitle's picture is mostly
// rows of one colour, so the pixels are compared two at a time.
uint32_t WordRunEnd(const uint32_t* words, uint32_t from, uint32_t end, uint32_t word)
{
    const uint64_t pair = uint64_t(word) << 32 | word;
    uint32_t at = from;
    for (; at + 2 <= end; at += 2) {
        uint64_t two;
        std::memcpy(&two, words + at, sizeof two);
        if (two != pair)
            break;
    }
    while (at < end && words[at] == word)
        ++at;
    return at;
}

// The end of the run of `code` that starts at `from` (at most `end`), eight codes at a time.
uint32_t CodeRunEnd(const uint8_t* codes, uint32_t from, uint32_t end, uint8_t code)
{
    const uint64_t eight = 0x0101010101010101ull * code;
    uint32_t at = from;
    for (; at + 8 <= end; at += 8) {
        uint64_t block;
        std::memcpy(&block, codes + at, sizeof block);
        if (const uint64_t differs = block ^ eight) {
            if constexpr (std::endian::native == std::endian::little)
                return at + uint32_t(std::countr_zero(differs)) / 8;
            break;
        }
    }
    while (at < end && codes[at] == code)
        ++at;
    return at;
}

} // namespace

// ---- CSubPicRLEncoder ----

CSubPicRLEncoder::CSubPicRLEncoder(uint32_t frameHeight)
    : m_Height(frameHeight), m_Width(frameHeight), m_FrameHeight(frameHeight)
{
}

void CSubPicRLEncoder::AllocPixelMem(uint32_t size)
{
    m_PixelCodes.assign(size, 0);
    m_PixelBufferSize = size;
    m_MixedRowsFrom = 0;
    m_MixedRowsTo = UINT32_MAX;
}

namespace {

uint8_t PixelCode(uint32_t word, bool twoColourKey)
{
    const uint32_t red = (word >> 16) & 0xFF, green = (word >> 8) & 0xFF, blue = word & 0xFF;
    if (twoColourKey)
        return uint8_t((blue < 128 ? 2 : 0) + (red < 128 ? 1 : 0));
    return uint8_t(3 - (red + green + blue) / 192);
}

} // namespace

int32_t CSubPicRLEncoder::ImportLayer(uint32_t width, uint32_t height, const RGBImageInfo& layer, int32_t x,
                                      int32_t y, bool twoColourKey)
{
    const uint32_t rowBytes = layer.rowBytes ? layer.rowBytes : layer.width * 4;
    if (!layer.pixels || layer.bitsPerPixel != 32 || rowBytes < layer.width * 4 ||
        (layer.dataSize && uint64_t(rowBytes) * layer.height > layer.dataSize) || width == 0 || height == 0) {
        m_PixelCodes.clear();
        m_PixelBufferSize = 0;
        return kInvalidPtrErr;
    }
    const auto wordAt = [&](uint32_t row, uint32_t column) {
        return reinterpret_cast<const uint32_t*>(layer.pixels + size_t(row) * rowBytes)[column];
    };
    // The layer's part on the frame.
    const int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
    const int64_t right = std::min<int64_t>(width, int64_t(x) + layer.width);
    const int64_t bottom = std::min<int64_t>(height, int64_t(y) + layer.height);
    for (int64_t fy = top; fy < bottom; ++fy) {
        // Without an early exit, so that the row is looked at several pixels at a time.
        const auto* words = reinterpret_cast<const uint32_t*>(layer.pixels + size_t(fy - y) * rowBytes);
        uint32_t partly = 0;
        for (int64_t fx = left; fx < right; ++fx) {
            const uint32_t word = words[fx - x];
            partly |= uint32_t(word != 0) & uint32_t((word >> 24) != 0xFF);
        }
        if (partly)
            return kPartlyTransparent;
    }
    m_Width = width;
    m_Height = height;
    const uint8_t white = PixelCode(0xFFFFFFFFu, twoColourKey);
    m_PixelCodes.assign(size_t(width) * height, white);
    m_PixelBufferSize = width * height;
    m_PlainCode = white;
    m_MixedRowsFrom = uint32_t(top);
    m_MixedRowsTo = uint32_t(std::max(top, bottom));
    uint32_t lastWord = 0xFFFFFFFFu;
    uint8_t lastCode = white;
    for (int64_t fy = top; fy < bottom; ++fy) {
        uint8_t* codes = m_PixelCodes.data() + size_t(fy) * width;
        for (int64_t fx = left; fx < right; ++fx) {
            const uint32_t word = wordAt(uint32_t(fy - y), uint32_t(fx - x));
            if (word == 0)
                continue;
            if (word != lastWord) {
                lastWord = word;
                lastCode = PixelCode(word, twoColourKey);
            }
            codes[fx] = lastCode;
        }
    }
    return 0;
}

int32_t CSubPicRLEncoder::ImportImage(const RGBImageInfo& image, bool twoColourKey)
{
    const uint32_t rowBytes = image.rowBytes ? image.rowBytes : image.width * 4;
    if (!image.pixels || image.bitsPerPixel != 32 || rowBytes < image.width * 4 ||
        (image.dataSize && uint64_t(rowBytes) * image.height > image.dataSize)) {
        m_PixelCodes.clear();
        m_PixelBufferSize = 0;
        return kInvalidPtrErr;
    }
    m_Width = image.width;
    m_Height = image.height;
    AllocPixelMem(m_Width * m_Height);
    const auto codeOf = [twoColourKey](uint32_t word) { return PixelCode(word, twoColourKey); };
    // A subtitle's picture is mostly long runs of one colour: a pixel like the one before it has
    // its code already.
    uint32_t lastWord = 0;
    uint8_t lastCode = codeOf(0);
    for (uint32_t row = 0; row < m_Height; ++row) {
        const auto* words = reinterpret_cast<const uint32_t*>(image.pixels + size_t(row) * rowBytes);
        uint8_t* codes = m_PixelCodes.data() + size_t(row) * m_Width;
        for (uint32_t column = 0; column < m_Width;) {
            const uint32_t word = words[column];
            if (word != lastWord) {
                lastWord = word;
                lastCode = codeOf(word);
            }
            const uint32_t end = WordRunEnd(words, column + 1, m_Width, word);
            std::memset(codes + column, lastCode, end - column);
            column = end;
        }
    }
    return 0;
}

void CSubPicRLEncoder::PutNibble(uint8_t nibble)
{
    if (m_WritePosition >= m_Encoded.size())
        return;
    if (!m_HalfByte) {
        m_Encoded[m_WritePosition] = uint8_t(nibble << 4);
        m_HalfByte = true;
    } else {
        m_Encoded[m_WritePosition] |= uint8_t(nibble & 0x0F);
        ++m_WritePosition;
        m_HalfByte = false;
    }
}

void CSubPicRLEncoder::PutNibbles(uint32_t value, int nibbles)
{
    for (int i = nibbles - 1; i >= 0; --i)
        PutNibble(uint8_t((value >> (4 * i)) & 0x0F));
}

void CSubPicRLEncoder::Append1To3Pixels(uint8_t code, uint32_t run) { PutNibbles((run << 2) | code, 1); }
void CSubPicRLEncoder::Append4To15Pixels(uint8_t code, uint32_t run) { PutNibbles((run << 2) | code, 2); }
void CSubPicRLEncoder::Append16To63Pixels(uint8_t code, uint32_t run) { PutNibbles((run << 2) | code, 3); }
void CSubPicRLEncoder::Append64To255Pixels(uint8_t code, uint32_t run) { PutNibbles((run << 2) | code, 4); }

void CSubPicRLEncoder::AppendLineEnd(uint8_t code)
{
    PutNibbles(code & 3, 4);
    if (m_HalfByte)
        PutNibble(0);
}

void CSubPicRLEncoder::AppendRLCode(uint8_t code, uint32_t run, bool endOfLine)
{
    code &= 3;
    if (endOfLine) {
        AppendLineEnd(code);
        return;
    }
    while (run > 255) {
        Append64To255Pixels(code, 255);
        run -= 255;
    }
    if (run >= 64)
        Append64To255Pixels(code, run);
    else if (run >= 16)
        Append16To63Pixels(code, run);
    else if (run >= 4)
        Append4To15Pixels(code, run);
    else if (run >= 1)
        Append1To3Pixels(code, run);
}

bool CSubPicRLEncoder::ScanPixels(uint8_t& code, uint32_t& count)
{
    const uint8_t* row = m_PixelCodes.data() + size_t(m_CurrentRow) * m_Width;
    code = row[m_CurrentColumn];
    const uint32_t column = CodeRunEnd(row, m_CurrentColumn, m_Width, code);
    count = column - m_CurrentColumn;
    if (column >= m_Width) {
        m_CurrentRow = uint16_t(m_CurrentRow + 2);
        m_CurrentColumn = 0;
        return true;
    }
    m_CurrentColumn = uint16_t(column);
    return false;
}

bool CSubPicRLEncoder::CodeField(uint32_t firstRow)
{
    m_CurrentRow = uint16_t(firstRow);
    m_CurrentColumn = 0;
    while (m_CurrentRow < m_Height) {
        if (m_CurrentColumn == 0 && (m_CurrentRow < m_MixedRowsFrom || m_CurrentRow >= m_MixedRowsTo)) {
            // A row of one code is one run to the row's end.
            AppendLineEnd(m_PlainCode);
            m_CurrentRow = uint16_t(m_CurrentRow + 2);
            if (m_WritePosition > kSubPicDataLimit)
                return false;
            continue;
        }
        uint8_t code = 0;
        uint32_t count = 0;
        const bool endOfLine = ScanPixels(code, count);
        AppendRLCode(code, count, endOfLine);
        if (m_WritePosition > kSubPicDataLimit)
            return false;
    }
    return true;
}

int32_t CSubPicRLEncoder::DoEncode(uint32_t firstRow, uint32_t x, uint32_t y)
{
    if (m_PixelCodes.empty() || m_Width == 0 || m_Width > 0xFFFF || m_Height > 0xFFFF)
        return kInvalidPtrErr;
    // The area starts inside the frame (for a 576-line frame, above its last line, which is never shown).
    const uint32_t lastLine = m_FrameHeight == 576 ? 574 : m_FrameHeight - 1;
    if (x >= kSubPicFrameWidth || y > lastLine)
        return kInvalidPtrErr;
    m_Encoded.assign(kSubPicBufferSize, 0);
    m_WritePosition = 0;
    m_HalfByte = false;
    m_EncodedSize = 0;
    m_AreaXStart = x;
    m_AreaYStart = y + firstRow;
    m_AreaXEnd = x + m_Width - 1;
    m_AreaYEnd = y + m_Height - 1;
    if (m_FrameHeight == 576 && y + m_Height > 575) {
        m_Height = y < 575 ? 575 - y : 0;
        m_AreaYEnd = 574;
    }

    AppendLineEnd(0);
    m_TopFieldOffset = m_WritePosition;
    if (!CodeField(firstRow)) {
        m_EncodedSize = m_WritePosition;
        return kInvalidPtrErr;
    }
    AppendLineEnd(0);
    m_BottomFieldOffset = m_WritePosition;
    if (m_WritePosition > kSubPicDataLimit || !CodeField(firstRow + 1)) {
        m_EncodedSize = m_WritePosition;
        return kInvalidPtrErr;
    }
    m_EncodedSize = m_WritePosition;
    return 0;
}

// ---- RLBitWriter ----

void RLBitWriter::putBits(uint32_t value, int count)
{
    for (int bit = count - 1; bit >= 0; --bit) {
        if (m_BitsUsed == 8) {
            m_Bytes.push_back(0);
            m_BitsUsed = 0;
        }
        if ((value >> bit) & 1)
            m_Bytes.back() |= uint8_t(0x80 >> m_BitsUsed);
        ++m_BitsUsed;
    }
}

void RLBitWriter::alignToByte() { m_BitsUsed = 8; }

// ---- CRLEncoder ----

namespace {

int BitLength(uint32_t value) { return value ? int(std::bit_width(value)) : 0; }

} // namespace

void CRLEncoder::AllocEncodeBuffer() { m_Output = RLBitWriter(); }

uint8_t CRLEncoder::PixelAt(uint32_t index) const
{
    const uint32_t width = m_Image->width;
    const uint32_t rowBytes = m_Image->rowBytes >= width ? m_Image->rowBytes : width;
    return uint8_t(m_Image->pixels[size_t(index / width) * rowBytes + index % width] & m_ValueMask);
}

void CRLEncoder::AppendRun(RLBitWriter& stream, uint32_t run)
{
    if (run <= 1) {
        stream.putBits(0, 1);
        return;
    }
    const int m = BitLength(run);
    stream.putBits(1u << (m - 2), m - 1);
    stream.putBits(run, m);
}

void CRLEncoder::AppendEncodedValue(RLBitWriter& stream, uint8_t value)
{
    if (!m_Remap) {
        stream.putBits(value, m_Bits);
        return;
    }
    const uint32_t rank = m_RemapTable[value];
    const int n = BitLength(rank);
    stream.putBits((1u << n) - 1, n);
    stream.putBits(0, 1);
    stream.putBits(rank, n + 1);
}

void CRLEncoder::AppendRLCode(RLBitWriter& stream, uint8_t value, uint32_t run, bool endOfLine)
{
    if (endOfLine) {
        stream.putBits(0x4000, 15);
        stream.putBits(value, m_Bits);
        stream.alignToByte();
        return;
    }
    while (run > 255) {
        AppendRun(stream, 255);
        stream.putBits(value, m_Bits);
        run -= 255;
    }
    AppendRun(stream, run);
    stream.putBits(value, m_Bits);
}

void CRLEncoder::AppendRLCodeNoLineEnd(RLBitWriter& stream, uint8_t value, uint32_t run)
{
    AppendRun(stream, run);
    AppendEncodedValue(stream, value);
}

bool CRLEncoder::ScanPixels(uint8_t& value, uint32_t& count)
{
    const uint32_t rowEnd = (m_PixelCounter / m_Image->width + 1) * m_Image->width;
    const uint32_t start = m_PixelCounter;
    value = PixelAt(start);
    while (m_PixelCounter < rowEnd && PixelAt(m_PixelCounter) == value)
        ++m_PixelCounter;
    count = m_PixelCounter - start;
    m_Column = m_PixelCounter % m_Image->width;
    return m_PixelCounter == rowEnd;
}

bool CRLEncoder::ScanPixelsNoLineEnd(uint8_t& value, uint32_t& count)
{
    if (m_PixelCounter >= m_PixelCount)
        return false;
    const uint32_t start = m_PixelCounter;
    value = PixelAt(start);
    while (m_PixelCounter < m_PixelCount && PixelAt(m_PixelCounter) == value)
        ++m_PixelCounter;
    count = m_PixelCounter - start;
    return true;
}

bool CRLEncoder::SortComp(const std::pair<uint32_t, uint8_t>& a, const std::pair<uint32_t, uint8_t>& b)
{
    if (a.first != b.first)
        return a.first > b.first;
    return a.second < b.second; // equal counts: smaller value first, so the table is reproducible
}

void CRLEncoder::EncodePixelMap(RLBitWriter& stream)
{
    const uint32_t values = 1u << m_Bits;
    std::vector<std::pair<uint32_t, uint8_t>> counts(values);
    for (uint32_t v = 0; v < values; ++v)
        counts[v] = {0, uint8_t(v)};
    m_PixelCounter = 0;
    uint8_t value = 0;
    uint32_t run = 0;
    while (ScanPixelsNoLineEnd(value, run))
        ++counts[value].first;
    m_PixelCounter = 0;
    std::sort(counts.begin(), counts.end(), SortComp);
    for (uint32_t rank = 0; rank < values; ++rank) {
        stream.putBits(counts[rank].second, m_Bits);
        m_RemapTable[counts[rank].second] = uint8_t(rank);
    }
}

int32_t CRLEncoder::DoEncode(const RGBImageInfo* image, int bits, bool withLineEnds, bool remap)
{
    m_Image = image;
    m_Bits = std::clamp(bits, 1, 8);
    m_ValueMask = uint8_t((1u << m_Bits) - 1);
    m_Remap = remap && m_Bits >= 4 && !withLineEnds;
    AllocEncodeBuffer();
    m_PixelCounter = 0;
    m_Column = 0;
    m_EncodedLength = 0;
    m_PixelCount = image && image->pixels ? image->width * image->height : 0;
    if (m_PixelCount == 0)
        return 0;
    const uint32_t rowBytes = image->rowBytes >= image->width ? image->rowBytes : image->width;
    if (image->dataSize && uint64_t(rowBytes) * (image->height - 1) + image->width > image->dataSize) {
        m_PixelCount = 0;
        return RLCoding::kInvalidPtrErr; // rows that pass the image's data
    }
    if (withLineEnds) {
        while (m_PixelCounter < m_PixelCount) {
            uint8_t value = 0;
            uint32_t run = 0;
            const bool endOfLine = ScanPixels(value, run);
            AppendRLCode(m_Output, value, run, endOfLine);
        }
    } else {
        if (m_Remap)
            EncodePixelMap(m_Output);
        uint8_t value = 0;
        uint32_t run = 0;
        while (ScanPixelsNoLineEnd(value, run))
            AppendRLCodeNoLineEnd(m_Output, value, run);
        m_Output.alignToByte();
    }
    m_EncodedLength = m_Output.byteLength();
    return 0;
}

// ---- CRLDecoder ----

uint32_t RLBitReader::getBits(int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t byte = m_Position >> 3;
        const uint32_t bit = byte < m_Length ? (m_Data[byte] >> (7 - (m_Position & 7))) & 1 : 0;
        value = (value << 1) | bit;
        ++m_Position;
    }
    return value;
}

namespace {

bool AtEnd(const RLBitReader& stream) { return stream.overrun(); }

} // namespace

bool CRLDecoder::ProcessNextRun(RLBitReader& stream, uint32_t& run, uint8_t& value, bool& endOfLine)
{
    endOfLine = false;
    if (stream.getOneBit() == 0) {
        run = 1;
    } else {
        int zeros = 0;
        while (!AtEnd(stream) && stream.getOneBit() == 0) {
            if (++zeros == 7) {
                stream.getBits(7);
                endOfLine = true;
                break;
            }
        }
        if (!endOfLine)
            run = (1u << (zeros + 1)) | stream.getBits(zeros + 1);
    }
    value = uint8_t(stream.getBits(m_Bits));
    if (endOfLine)
        stream.alignToByte();
    return !AtEnd(stream);
}

bool CRLDecoder::ProcessNextRunNoLineEndCode(RLBitReader& stream, uint32_t& run, uint8_t& value)
{
    if (stream.getOneBit() == 0) {
        run = 1;
    } else {
        int c = 0;
        uint32_t bit = 0;
        do {
            bit = stream.getOneBit();
            ++c;
        } while (bit == 0 && c < 31 && !AtEnd(stream));
        if (bit == 0)
            return false;
        run = stream.getBits(c) + (1u << c);
    }
    value = ProcessNextValue(stream);
    return !AtEnd(stream);
}

uint8_t CRLDecoder::ProcessNextValue(RLBitReader& stream)
{
    if (!m_Remap)
        return uint8_t(stream.getBits(m_Bits));
    int t = 0;
    uint32_t bit = 0;
    do {
        bit = stream.getOneBit();
        ++t;
    } while (bit == 1 && t < 10 && !AtEnd(stream));
    return m_ValueTable[stream.getBits(t) & 0xFF];
}

void CRLDecoder::DecodePixelMap(RLBitReader& stream)
{
    for (uint32_t i = 0; i < (1u << m_Bits); ++i)
        m_ValueTable[i] = uint8_t(stream.getBits(m_Bits));
}

template <typename Sink>
int32_t CRLDecoder::Walk(const uint8_t* data, uint32_t length, uint32_t width, uint32_t height, bool withLineEnds,
                         Sink&& sink)
{
    m_Data = data;
    m_Row = 0;
    m_Column = 0;
    if (width == 0 || height == 0)
        return 0;
    if (!data || length == 0)
        return kGeneralErr;
    RLBitReader stream(data, length);
    if (withLineEnds) {
        uint32_t row = 0, column = 0;
        while (row < height) {
            uint32_t run = 0;
            uint8_t value = 0;
            bool endOfLine = false;
            if (!ProcessNextRun(stream, run, value, endOfLine))
                return kGeneralErr; // the code ran past the data
            if (endOfLine)
                run = width - column;
            if (run + column > width) {
                _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                  QStringLiteral("Assertion failed: %s"),
                                  "numPixels + mXPos <= (uint16)mDstImageInfo->width");
                run = width - column;
            }
            sink(row, column, run, value);
            column += run;
            if (column >= width) {
                ++row;
                column = 0;
            }
            m_Row = uint16_t(row);
            m_Column = uint16_t(column);
        }
        return 0;
    }
    if (m_Remap)
        DecodePixelMap(stream);
    const uint64_t total = uint64_t(width) * height;
    uint64_t filled = 0;
    while (filled < total) {
        uint32_t run = 0;
        uint8_t value = 0;
        if (!ProcessNextRunNoLineEndCode(stream, run, value))
            return kGeneralErr;
        const uint64_t n = std::min<uint64_t>(run, total - filled);
        sink(uint32_t(filled / width), uint32_t(filled % width), uint32_t(n), value);
        filled += n;
    }
    return 0;
}

int32_t CRLDecoder::DoDecode(const uint8_t* data, uint32_t length, int bits, RGBImageInfo* destination,
                             bool withLineEnds, bool remap)
{
    if (!destination || !destination->pixels)
        return kInvalidPtrErr;
    m_Destination = destination;
    m_Bits = std::clamp(bits, 1, 8);
    m_Remap = remap && m_Bits > 3 && !withLineEnds;
    const uint32_t width = destination->width;
    const uint32_t rowBytes = destination->rowBytes >= width ? destination->rowBytes : width;
    if (destination->dataSize && destination->height && uint64_t(rowBytes) * (destination->height - 1) + width >
                                                             destination->dataSize)
        return kInvalidPtrErr;
    uint8_t* pixels = destination->pixels;
    return Walk(data, length, width, destination->height, withLineEnds,
                [&](uint32_t row, uint32_t column, uint32_t run, uint8_t value) {
                    // A run may cross rows only without line ends.
                    while (run > 0) {
                        const uint32_t n = std::min(run, width - column);
                        std::fill_n(pixels + size_t(row) * rowBytes + column, n, value);
                        run -= n;
                        column = 0;
                        ++row;
                    }
                });
}

RLMaskRect CRLDecoder::GetMaskRect(const uint8_t* data, uint32_t length, const RGBImageInfo* image,
                                   bool withLineEnds)
{
    RLMaskRect rect;
    if (!image)
        return rect;
    m_Bits = 1;
    m_Remap = false;
    m_Destination = nullptr;
    const uint32_t width = image->width;
    rect.left = int16_t(width);
    bool found = false;
    Walk(data, length, width, image->height, withLineEnds,
         [&](uint32_t row, uint32_t column, uint32_t run, uint8_t value) {
             if (value == 0 || run == 0)
                 return;
             if (!found)
                 rect.top = int16_t(row);
             found = true;
             rect.bottom = int16_t(row + 1);
             rect.left = std::min<int16_t>(rect.left, int16_t(column));
             rect.right = std::max<int16_t>(rect.right, int16_t(column + run));
         });
    return rect;
}

// ---- SPUHandler ----

std::unique_ptr<SPUHandler> SPUHandler::CreateSPUHandler(void*, uint32_t, uint32_t)
{
    return std::make_unique<SPUHandler>();
}
