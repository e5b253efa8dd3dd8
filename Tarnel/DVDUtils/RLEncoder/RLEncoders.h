// Run-length coders of small-palette pictures: the pixel data of DVD subpictures (2-bit codes in
// nibble-aligned run codes, the two fields coded apart) and the variable-length run code of HD graphic
// units over 1- to 8-bit index images, with its decoder.
#pragma once

#include "DVDUtils/Compositing/ImageConverters.h"

#include <cstdint>
#include <memory>
#include <vector>


namespace RLCoding {
// no picture, pixel data past its limit, or a subpicture area that starts outside the frame
constexpr int32_t kInvalidPtrErr = int32_t(0xC10C0004);
constexpr int32_t kGeneralErr = int32_t(0xC10C0003);    // coded data that ends before the picture does
constexpr uint32_t kSubPicBufferSize = 101000;
constexpr uint32_t kSubPicDataLimit = 100000;
constexpr uint32_t kSubPicFrameWidth = 720;
} // namespace RLCoding

class CSubPicRLEncoder {
public:
    // frameHeight: 480 or 576.
    explicit CSubPicRLEncoder(uint32_t frameHeight);
    virtual ~CSubPicRLEncoder() = default;
    CSubPicRLEncoder(const CSubPicRLEncoder&) = delete;
    CSubPicRLEncoder& operator=(const CSubPicRLEncoder&) = delete;

    void AllocPixelMem(uint32_t size);
    // Makes one 2-bit code per pixel from the image's ARGB words; with twoColourKey the code comes from
    // blue and red alone, otherwise from the brightness. 0xC10C0004 when the image has no 32-bit pixels.
    int32_t ImportImage(const RGBImageInfo& image, bool twoColourKey);
    // The codes ImportImage makes of a white frame of width x height with the layer's pixels drawn
    // over it at (x, y) (clipped to the frame), without the frame's pixels: each layer pixel is
    // either opaque (it replaces the white) or 0 (the white shows). kPartlyTransparent, with nothing
    // imported, for a layer with any other pixel (the caller draws the frame then); 0xC10C0004 when
    // the layer has no 32-bit pixels.
    static constexpr int32_t kPartlyTransparent = 1;
    int32_t ImportLayer(uint32_t width, uint32_t height, const RGBImageInfo& layer, int32_t x, int32_t y,
                        bool twoColourKey);
    // Codes the fields (rows firstRow, firstRow + 2, ... then firstRow + 1, ...) for a display at (x, y).
    // 0xC10C0004 when x or y lies outside the frame (x from 0 to 719, y up to the last line shown).
    int32_t DoEncode(uint32_t firstRow, uint32_t x, uint32_t y);

    void AppendRLCode(uint8_t code, uint32_t run, bool endOfLine);
    void Append1To3Pixels(uint8_t code, uint32_t run);
    void Append4To15Pixels(uint8_t code, uint32_t run);
    void Append16To63Pixels(uint8_t code, uint32_t run);
    void Append64To255Pixels(uint8_t code, uint32_t run);
    void AppendLineEnd(uint8_t code);
    // One run of the current row; true when it reaches the row's end (the scan then moves two rows on).
    bool ScanPixels(uint8_t& code, uint32_t& count);

    // Results.
    const std::vector<uint8_t>& pixelCodes() const { return m_PixelCodes; }
    const uint8_t* encodedData() const { return m_Encoded.data(); }
    uint32_t encodedSize() const { return m_EncodedSize; }
    uint32_t areaXStart() const { return m_AreaXStart; }
    uint32_t areaYStart() const { return m_AreaYStart; }
    uint32_t areaXEnd() const { return m_AreaXEnd; }
    uint32_t areaYEnd() const { return m_AreaYEnd; }
    uint32_t topFieldOffset() const { return m_TopFieldOffset; }
    uint32_t bottomFieldOffset() const { return m_BottomFieldOffset; }
    uint32_t height() const { return m_Height; }
    uint32_t width() const { return m_Width; }

private:
    void PutNibble(uint8_t nibble);
    void PutNibbles(uint32_t value, int nibbles);
    bool CodeField(uint32_t firstRow);

    std::vector<uint8_t> m_PixelCodes;
    uint32_t m_PixelBufferSize = 0;
    std::vector<uint8_t> m_Encoded;
    uint32_t m_EncodedSize = 0;
    uint16_t m_CurrentRow = 0;
    uint16_t m_CurrentColumn = 0;
    bool m_HalfByte = false;
    uint32_t m_WritePosition = 0;
    uint32_t m_AreaXStart = 0;
    uint32_t m_AreaYStart = 0;
    uint32_t m_AreaXEnd = 0;
    uint32_t m_AreaYEnd = 0;
    uint32_t m_TopFieldOffset = 0;
    uint32_t m_BottomFieldOffset = 0;
    uint32_t m_Height = 0;
    uint32_t m_Width = 0;
    uint32_t m_FrameHeight = 0;
    // The rows that may hold more than one code; every row outside them is m_PlainCode alone (a
    // layer's frame: the white above and below the text), coded without looking at its codes.
    uint32_t m_MixedRowsFrom = 0;
    uint32_t m_MixedRowsTo = UINT32_MAX;
    uint8_t m_PlainCode = 0;
};

// The bit writer of CRLEncoder: most significant bit first into a buffer that grows as needed.
class RLBitWriter {
public:
    void putBits(uint32_t value, int count);
    void alignToByte();
    const std::vector<uint8_t>& bytes() const { return m_Bytes; }
    uint32_t byteLength() const { return uint32_t(m_Bytes.size()); }

private:
    std::vector<uint8_t> m_Bytes;
    int m_BitsUsed = 8; // of the last byte
};

class CRLEncoder {
public:
    // Codes image (one byte per pixel, the low `bits` bits taken); 0xC10C0004 when its rows pass its data.
    int32_t DoEncode(const RGBImageInfo* image, int bits, bool withLineEnds, bool remap);

    void AppendRLCode(RLBitWriter& stream, uint8_t value, uint32_t run, bool endOfLine);
    void AppendRLCodeNoLineEnd(RLBitWriter& stream, uint8_t value, uint32_t run);
    void AppendEncodedValue(RLBitWriter& stream, uint8_t value);
    void EncodePixelMap(RLBitWriter& stream);
    // Runs within the current row (true when the run reaches its end) and over the whole image.
    bool ScanPixels(uint8_t& value, uint32_t& count);
    bool ScanPixelsNoLineEnd(uint8_t& value, uint32_t& count);
    static bool SortComp(const std::pair<uint32_t, uint8_t>& a, const std::pair<uint32_t, uint8_t>& b);
    void AllocEncodeBuffer();

    const uint8_t* outputBuffer() const { return m_Output.bytes().data(); }
    uint32_t encodedLength() const { return m_EncodedLength; }

private:
    static void AppendRun(RLBitWriter& stream, uint32_t run);
    uint8_t PixelAt(uint32_t index) const;

    RLBitWriter m_Output;
    uint32_t m_PixelCounter = 0;
    uint32_t m_PixelCount = 0;
    uint32_t m_EncodedLength = 0;
    const RGBImageInfo* m_Image = nullptr;
    int m_Bits = 8;
    uint8_t m_ValueMask = 0xFF;
    uint32_t m_Column = 0;
    bool m_Remap = false;
    uint8_t m_RemapTable[256] = {};
};

// The matching reader: bits past the end of the data read as 0 and mark the reader as overrun.
class RLBitReader {
public:
    RLBitReader(const uint8_t* data, uint32_t length) : m_Data(data), m_Length(length) {}
    uint32_t getBits(int count);
    uint32_t getOneBit() { return getBits(1); }
    void alignToByte() { m_Position = (m_Position + 7) & ~uint64_t(7); }
    bool overrun() const { return m_Position > uint64_t(m_Length) * 8; }

private:
    const uint8_t* m_Data;
    uint32_t m_Length;
    uint64_t m_Position = 0; // in bits
};

struct RLMaskRect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

class CRLDecoder {
public:
    // Fills the destination's pixels (one byte each); 0xC10C0004 without a destination or data,
    // 0xC10C0003 when the data ends before the picture is full.
    int32_t DoDecode(const uint8_t* data, uint32_t length, int bits, RGBImageInfo* destination, bool withLineEnds,
                     bool remap);
    // The rectangle of the non-zero pixels of a 1-bit coded mask of the image's size.
    RLMaskRect GetMaskRect(const uint8_t* data, uint32_t length, const RGBImageInfo* image, bool withLineEnds);

    // Readers; false at a malformed code or the end of the data.
    bool ProcessNextRun(RLBitReader& stream, uint32_t& run, uint8_t& value, bool& endOfLine);
    bool ProcessNextRunNoLineEndCode(RLBitReader& stream, uint32_t& run, uint8_t& value);
    uint8_t ProcessNextValue(RLBitReader& stream);
    void DecodePixelMap(RLBitReader& stream);

private:
    template <typename Sink>
    int32_t Walk(const uint8_t* data, uint32_t length, uint32_t width, uint32_t height, bool withLineEnds,
                 Sink&& sink);

    RGBImageInfo* m_Destination = nullptr;
    bool m_Remap = false;
    int m_Bits = 8;
    const uint8_t* m_Data = nullptr;
    uint16_t m_Column = 0;
    uint16_t m_Row = 0;
    uint8_t m_ValueTable[256] = {};
};

// Placeholder of a subpicture feeder's handler: it has no function.
class SPUHandler {
public:
    static std::unique_ptr<SPUHandler> CreateSPUHandler(void* feeder, uint32_t trakID, uint32_t index);
    int32_t getNextSPU(void*) { return 0; }

private:
    void* m_Feeder = nullptr;
};
