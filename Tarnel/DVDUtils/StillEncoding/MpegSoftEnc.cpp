#include "DVDUtils/StillEncoding/MpegSoftEnc.h"

#include "M2V/CoefficientCodes.h"
#include "M2V/Kernels.h"
#include "M2V/Quantizer.h"
#include "M2V/ScanTables.h"
#include "M2V/VlcTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const uint8_t CMpegSoftEnc::kDefaultIntraQuantMatrix[64] = {
    8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
const uint8_t* const CMpegSoftEnc::kZigZagScanIndex = M2V::zig_zag_scan_table;
const int32_t CMpegSoftEnc::kPredResetValue[4] = {128, 256, 512, 1024};
const double CMpegSoftEnc::kFrameRate[9] = {-1, 23.976, 24, 25, 29.97, 30, 50, 59.94, 60};

// ---- CMpegSyntaxWriter ----

void CMpegSyntaxWriter::Init(CMpegSoftEnc* owner)
{
    m_Owner = owner;
    // Room for the headers and one slice of the widest picture (every block at its longest: 64 escapes),
    // the most that is held between two hand-overs to the file.
    const size_t columns = owner ? std::max<size_t>(owner->m_Width / 16, 1) : 1;
    const size_t capacity = 4096 + columns * (6 * (64 * 24 + 32) / 8 + 16);
    if (m_Stream.capacity() < capacity)
        m_Stream.allocate(capacity);
    InitWriteBits();
}

void CMpegSyntaxWriter::InitWriteBits()
{
    m_Stream.reset();
    m_BytesWritten = 0;
    m_WriteFailed = false;
}

void CMpegSyntaxWriter::AttachOutputFile(FILE* file)
{
    Flush();
    m_File = file;
}

void CMpegSyntaxWriter::DetachOutputFile()
{
    Flush();
    m_File = nullptr;
}

void CMpegSyntaxWriter::Flush()
{
    if (m_Stream.capacity() == 0)
        return;
    // The whole bytes go to the file; the bits of a partly written byte stay for the next hand-over.
    const size_t position = m_Stream.bitPosition();
    const size_t bytes = position / 8;
    const int rest = int(position % 8);
    if (bytes == 0)
        return;
    m_Stream.flush();
    const uint8_t partial = rest ? uint8_t(m_Stream.start()[bytes] >> (8 - rest)) : 0;
    if (m_Stream.overflowed() || !m_File || std::fwrite(m_Stream.start(), 1, bytes, m_File) != bytes)
        m_WriteFailed = true;
    m_BytesWritten += bytes;
    m_Stream.reset();
    m_Stream.put(partial, rest);
}

void CMpegSyntaxWriter::WriteBits(uint32_t value, int count) { m_Stream.put(value, count); }

void CMpegSyntaxWriter::AlignBits()
{
    m_Stream.align();
    Flush();
}

void CMpegSyntaxWriter::PutStartCode(uint32_t code)
{
    AlignBits();
    WriteBits(code, 32);
}

void CMpegSyntaxWriter::PutSeqHdr()
{
    const CMpegSoftEnc& e = *m_Owner;
    PutStartCode(0x000001B3);
    WriteBits(e.m_Width & 0xFFF, 12);
    WriteBits(e.m_Height & 0xFFF, 12);
    WriteBits(uint32_t(e.m_AspectRatioCode), 4);
    WriteBits(uint32_t(e.m_FrameRateCode), 4);
    WriteBits(e.m_BitRate & 0x3FFFF, 18);
    WriteBits(1, 1);
    WriteBits(uint32_t(e.m_VbvBufferSize), 10);
    WriteBits(0, 1);
    WriteBits(uint32_t(e.m_LoadIntraMatrix), 1);
    if (e.m_LoadIntraMatrix) {
        for (int i = 0; i < 64; ++i)
            WriteBits(e.m_IntraMatrix[CMpegSoftEnc::kZigZagScanIndex[i]], 8);
    }
    WriteBits(uint32_t(e.m_LoadNonIntraMatrix), 1);
    if (e.m_LoadNonIntraMatrix) {
        for (int i = 0; i < 64; ++i)
            WriteBits(e.m_IntraMatrix[CMpegSoftEnc::kZigZagScanIndex[i]], 8);
    }
}

void CMpegSyntaxWriter::PutSeqExt()
{
    const CMpegSoftEnc& e = *m_Owner;
    PutStartCode(0x000001B5);
    WriteBits(1, 4);
    WriteBits(uint32_t(e.m_Profile * 16 + e.m_Level), 8);
    WriteBits(uint32_t(e.m_ProgressiveSequence), 1);
    WriteBits(uint32_t(e.m_ChromaFormat), 2);
    WriteBits(e.m_Width / 4096, 2);
    WriteBits(e.m_Height / 4096, 2);
    WriteBits((e.m_BitRate >> 18) & 0xFFF, 12);
    WriteBits(1, 1);
    WriteBits(0, 8); // vbv_buffer_size_extension
    WriteBits(0, 1); // low_delay
    WriteBits(0, 2); // frame_rate_extension_n
    WriteBits(0, 5); // frame_rate_extension_d
}

void CMpegSyntaxWriter::PutSeqDispExt()
{
    const CMpegSoftEnc& e = *m_Owner;
    PutStartCode(0x000001B5);
    WriteBits(2, 4);
    WriteBits(uint32_t(e.m_VideoFormat), 3);
    WriteBits(1, 1);
    WriteBits(uint32_t(e.m_ColourPrimaries), 8);
    WriteBits(uint32_t(e.m_TransferCharacteristics), 8);
    WriteBits(uint32_t(e.m_MatrixCoefficients), 8);
    WriteBits(e.m_DisplayWidth, 14);
    WriteBits(1, 1);
    WriteBits(e.m_DisplayHeight, 14);
}

void CMpegSyntaxWriter::PutGOPHdr(uint32_t)
{
    const CMpegSoftEnc& e = *m_Owner;
    PutStartCode(0x000001B8);
    WriteBits(1u << 12, 25); // 00:00:00:00 with its marker bit
    WriteBits(uint32_t(e.m_ClosedGop), 1);
    WriteBits(0, 1); // broken_link
}

void CMpegSyntaxWriter::PutPictHdr()
{
    const CMpegSoftEnc& e = *m_Owner;
    PutStartCode(0x00000100);
    WriteBits(uint32_t(e.m_TemporalReference), 10);
    WriteBits(uint32_t(e.m_PictureCodingType), 3);
    WriteBits(uint32_t(e.m_VbvDelay), 16);
    WriteBits(0, 1); // extra_bit_picture
}

void CMpegSyntaxWriter::PutPictCodeExt()
{
    const CMpegSoftEnc& e = *m_Owner;
    PutStartCode(0x000001B5);
    WriteBits(8, 4);
    WriteBits(uint32_t(e.m_FCode[0][0]), 4);
    WriteBits(uint32_t(e.m_FCode[0][1]), 4);
    WriteBits(uint32_t(e.m_FCode[1][0]), 4);
    WriteBits(uint32_t(e.m_FCode[1][1]), 4);
    WriteBits(uint32_t(e.m_IntraDCPrecision), 2);
    WriteBits(uint32_t(e.m_PictureStructure), 2);
    WriteBits(uint32_t(e.m_TopFieldFirst), 1);
    WriteBits(uint32_t(e.m_FramePredFrameDct), 1);
    WriteBits(0, 1); // concealment_motion_vectors
    WriteBits(uint32_t(e.m_QScaleType), 1);
    WriteBits(uint32_t(e.m_IntraVlcFormat), 1);
    WriteBits(uint32_t(e.m_AlternateScan), 1);
    WriteBits(uint32_t(e.m_RepeatFirstField), 1);
    WriteBits(uint32_t(e.m_Chroma420Type), 1);
    WriteBits(uint32_t(e.m_ProgressiveFrame), 1);
    WriteBits(0, 1); // composite_display_flag
}

void CMpegSyntaxWriter::PutSliceHdr(uint32_t row)
{
    const CMpegSoftEnc& e = *m_Owner;
    if (e.m_Height > 2800 && !e.m_Mpeg1) {
        PutStartCode(0x00000101 + (row % 128));
        WriteBits(row / 128, 3);
    } else {
        PutStartCode(0x00000101 + row);
    }
    WriteBits(uint32_t(e.m_QuantScaleCode), 5);
    WriteBits(0, 1); // extra_bit_slice
}

void CMpegSyntaxWriter::PutSeqEnd() { PutStartCode(0x000001B7); }

void CMpegSyntaxWriter::PutUserData(const char* text)
{
    PutStartCode(0x000001B2);
    for (const char* c = text; c && *c; ++c)
        WriteBits(uint8_t(*c), 8);
}

void CMpegSyntaxWriter::PutMBAddrInc(uint32_t& increment)
{
    while (increment > 33) {
        WriteBits(0x008, 11);
        increment -= 33;
    }
    const M2V::VlcCode& code = M2V::macroblock_address_increment_table[increment - 1];
    WriteBits(code.code, code.length);
}

void CMpegSyntaxWriter::PutMBType(int pictureCodingType, int macroblockType)
{
    const M2V::VlcCode& code = M2V::macroblockTypeCode(pictureCodingType, macroblockType);
    WriteBits(code.code, code.length);
}

void CMpegSyntaxWriter::PutDC(int difference, int component)
{
    const int size = int(std::bit_width(unsigned(std::abs(difference))));
    const M2V::VlcCode& code =
        component == 0 ? M2V::dct_dc_size_luminance_table[size] : M2V::dct_dc_size_chrominance_table[size];
    WriteBits(code.code, code.length);
    if (size > 0)
        WriteBits(uint32_t(difference > 0 ? difference : difference + (1 << size) - 1), size);
}

uint32_t CMpegSyntaxWriter::Frame2Tc(uint32_t frame) const
{
    const uint32_t rate = uint32_t(std::lround(m_Owner ? m_Owner->m_FrameRate : 30.0));
    const uint32_t fps = rate > 0 ? rate : 30;
    const uint32_t pictures = frame % fps;
    const uint32_t totalSeconds = frame / fps;
    const uint32_t seconds = totalSeconds % 60;
    const uint32_t minutes = (totalSeconds / 60) % 60;
    const uint32_t hours = (totalSeconds / 3600) % 24;
    return (hours << 19) | (minutes << 13) | (1u << 12) | (seconds << 6) | pictures;
}

// ---- CMpegSoftEnc ----

CMpegSoftEnc::CMpegSoftEnc(int quantScale)
{
    m_QScaleType = 0;
    SetQuantScale(quantScale);
    Init();
}

CMpegSoftEnc::~CMpegSoftEnc()
{
    ClearMBBufDQs();
    ClearQuantBufDQs();
    // A caller's file may be closed by now (every stream ends flushed, with its end code); our own is not.
    if (m_OwnFile) {
        m_Writer.DetachOutputFile();
        std::fclose(m_OwnFile);
    }
}

void CMpegSoftEnc::SetQuantScale(int scale)
{
    // The slice header carries scale / 2 in linear mode, so quantising with an odd scale (or with 1,
    // whose code 0 is forbidden) would not match what a decoder multiplies back with.
    if (scale >= 1 && scale <= 31) {
        m_QuantScaleCode = std::max(scale / 2, 1);
    } else {
        m_QuantScaleCode = 8;
    }
    m_QuantScale = m_QuantScaleCode * 2;
}

void CMpegSoftEnc::SetEncParams(const MPEG_SOFT_ENC_PARAM_STRUCT* params)
{
    if (!params)
        return;
    m_Width = params->width;
    m_Height = params->height;
    m_AspectRatioCode = params->aspectRatioCode;
    m_FrameRateCode = params->frameRateCode;
    m_BitRate = uint32_t(std::ceil(params->bitRate * 0.0025));
    m_VbvBufferSize = 112;
    m_Profile = params->profile;
    m_Level = 8;
    m_DisplayWidth = params->displayWidth;
    m_DisplayHeight = params->displayHeight;
    m_VideoFormat = params->videoFormat;
    m_Mpeg1 = 0;
    m_ProgressiveSequence = 0;
    m_ChromaFormat = 1;
    m_ColourPrimaries = m_TransferCharacteristics = m_MatrixCoefficients = 5;
    m_ClosedGop = 1;
    m_TemporalReference = 0;
    m_PictureCodingType = 1;
    m_VbvDelay = 0xFFFF;
    m_PictureStructure = 3;
    m_TopFieldFirst = 1;
    m_FramePredFrameDct = 1;
    m_IntraVlcFormat = 0;
    m_AlternateScan = 0;
    m_RepeatFirstField = 0;
    m_ProgressiveFrame = 1;
    m_FCode[0][0] = m_FCode[0][1] = m_FCode[1][0] = m_FCode[1][1] = 15;
    m_LoadIntraMatrix = m_LoadNonIntraMatrix = 1;
    m_Chroma420Type = 1;
    m_MBAddressIncrement = 1;
    m_FrameRate = params->frameRateCode < 9 ? kFrameRate[params->frameRateCode] : -1;
    StoreYUVBufPtrs(params->y, params->cb, params->cr);
    m_Writer.AttachOutputFile(params->outputFile);
    Init();
}

void CMpegSoftEnc::Init()
{
    m_BlocksPerRow = m_Width / 8;
    m_BlocksPerColumn = m_Height / 8;
    m_ChromaWidth = m_Width / 2;
    m_ChromaHeight = m_Height / 2;
    m_MBColumns = m_Width / 16;
    m_MBRows = m_Height / 16;
    m_BlocksPerMB = 6;
    m_IntraDCPrecision = 2;
    m_DCReset = kPredResetValue[m_IntraDCPrecision];
    std::copy(std::begin(kDefaultIntraQuantMatrix), std::end(kDefaultIntraQuantMatrix), m_IntraMatrix);
    // The matrix and the DC precision never change: one quantiser serves every still.
    static const M2V::Quantizer quantizer(false, kDefaultIntraQuantMatrix, kDefaultIntraQuantMatrix, 2, 0);
    m_Quantizer = &quantizer;
    m_Writer.Init(this);
}

void CMpegSoftEnc::StoreYUVBufPtrs(const uint8_t* y, const uint8_t* cb, const uint8_t* cr)
{
    m_Planes[0] = y;
    m_Planes[1] = cb;
    m_Planes[2] = cr;
}

void CMpegSoftEnc::Fdct(const uint8_t* block, int stride, int16_t* out) const
{
    // The samples as they are (no level shift), through the encoder's forward transform.
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < 8; ++y) {
        const __m128i line = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + size_t(y) * size_t(stride)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * y), _mm_unpacklo_epi8(line, zero));
    }
#else
    for (int y = 0; y < 8; ++y) {
        const uint8_t* line = block + size_t(y) * size_t(stride);
        for (int x = 0; x < 8; ++x)
            out[8 * y + x] = line[x];
    }
#endif
    M2V::kernels().fdct(out);
}

void CMpegSoftEnc::BlockFDCT(int component, size_t offset)
{
    const int stride = int(component == 0 ? m_Width : m_ChromaWidth);
    CoefficientBlock& block = m_Transformed[component].emplace_back();
    Fdct(m_Planes[component] + offset, stride, block.data());
}

void CMpegSoftEnc::ReadMBs_N_FDCT(uint32_t row)
{
    const uint32_t y = row * 16;
    for (uint32_t x = 0; x < m_MBColumns * 16; x += 16) {
        BlockFDCT(0, size_t(y) * m_Width + x);
        BlockFDCT(0, size_t(y) * m_Width + x + 8);
        BlockFDCT(0, size_t(y + 8) * m_Width + x);
        BlockFDCT(0, size_t(y + 8) * m_Width + x + 8);
        const size_t chroma = size_t(y / 2) * m_ChromaWidth + x / 2;
        BlockFDCT(1, chroma);
        BlockFDCT(2, chroma);
    }
}

void CMpegSoftEnc::Quant_Intra(const CoefficientBlock& block, int component)
{
    // The encoder's intra quantiser: DC (F + 1) / 2 (10-bit DC), AC levels limited so that no
    // reconstructed coefficient leaves -2047..2047.
    LevelBlock& levels = m_Quantised[component].emplace_back();
    M2V::BlockMask mask;
    m_Quantizer->quant_intra(block.data(), levels.data(), m_QuantScale, &mask);
    m_NonZero[component].push_back(mask.bits());
}

int32_t CMpegSoftEnc::GetPrevDCCoeff(size_t index, int component, bool reset) const
{
    if (reset || index == 0 || index > m_Quantised[component].size())
        return m_DCReset;
    return m_Quantised[component][index - 1][0];
}

void CMpegSoftEnc::PutIntraBlock(int32_t predictor, const LevelBlock& levels, uint64_t nonZero, int component)
{
    m_Writer.PutDC(levels[0] - predictor, component);
    // The AC levels (scan position k is bit 63 - k of the mask) and the end of block, with the encoder's codes.
    const bool table1 = m_IntraVlcFormat != 0;
    M2V::code_coefficients<true>(levels.data(), kZigZagScanIndex, nonZero & ~(uint64_t(1) << 63), 1,
                           table1 ? M2V::dct_tab1_runtabs() : M2V::dct_tab0_runtabs(), true, table1, false,
                           [this](uint32_t code, int length) { m_Writer.WriteBits(code, length); });
}

bool CMpegSoftEnc::CreateOutputFile(const char* path)
{
    if (m_OwnFile) {
        m_Writer.DetachOutputFile();
        std::fclose(m_OwnFile);
    }
    m_OwnFile = path ? std::fopen(path, "wb") : nullptr;
    m_Writer.AttachOutputFile(m_OwnFile);
    return m_OwnFile != nullptr;
}

void CMpegSoftEnc::ClearMBBufDQs()
{
    for (auto& queue : m_Transformed)
        queue.clear();
}

void CMpegSoftEnc::ClearQuantBufDQs()
{
    for (auto& queue : m_Quantised)
        queue.clear();
    for (auto& queue : m_NonZero)
        queue.clear();
}

bool CMpegSoftEnc::I_FrameOnlyEncode()
{
    if (m_Width == 0 || m_Height == 0 || m_Width % 16 || m_Height % 16 || m_Width > 4095 || m_Height > 4095 ||
        !m_Planes[0] || !m_Planes[1] || !m_Planes[2] || !m_Writer.OutputFile())
        return false;
    m_Writer.InitWriteBits();
    m_Writer.PutSeqHdr();
    m_Writer.PutSeqExt();
    m_Writer.PutSeqDispExt();
    m_Writer.PutGOPHdr(0);
    m_Writer.PutPictHdr();
    m_Writer.PutPictCodeExt();

    // Transform and code a slice (one macroblock row) at a time: its blocks stay in the cache, and the DC
    // predictors restart with every slice, so they never reach back into an earlier row's blocks.
    const size_t rowBlocks[3] = {4 * size_t(m_MBColumns), m_MBColumns, m_MBColumns};
    for (int component = 0; component < 3; ++component) {
        m_Transformed[component].reserve(rowBlocks[component]);
        m_Quantised[component].reserve(rowBlocks[component]);
        m_NonZero[component].reserve(rowBlocks[component]);
    }
    for (uint32_t row = 0; row < m_MBRows; ++row) {
        ClearMBBufDQs();
        ClearQuantBufDQs();
        ReadMBs_N_FDCT(row);
        m_Writer.PutSliceHdr(row);
        size_t next[3] = {0, 0, 0};
        for (uint32_t column = 0; column < m_MBColumns; ++column) {
            const bool sliceStart = column == 0;
            for (int component = 0; component < 3; ++component) {
                const int count = component == 0 ? 4 : 1;
                for (int b = 0; b < count; ++b)
                    Quant_Intra(m_Transformed[component][next[component] + size_t(b)], component);
            }
            uint32_t increment = 1;
            m_Writer.PutMBAddrInc(increment);
            m_Writer.PutMBType(m_PictureCodingType, 0x01);
            for (int component = 0; component < 3; ++component) {
                const int count = component == 0 ? 4 : 1;
                for (int b = 0; b < count; ++b) {
                    const size_t index = next[component] + size_t(b);
                    const bool reset = sliceStart && b == 0;
                    PutIntraBlock(GetPrevDCCoeff(index, component, reset), m_Quantised[component][index],
                                  m_NonZero[component][index], component);
                }
                next[component] += size_t(count);
            }
        }
    }
    m_Writer.PutSeqEnd();
    m_Writer.Flush();
    ClearMBBufDQs();
    ClearQuantBufDQs();
    if (std::fflush(m_Writer.OutputFile()) != 0)
        return false;
    return !m_Writer.WriteFailed();
}
