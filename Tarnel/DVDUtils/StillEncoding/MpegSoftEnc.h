// A small encoder that writes one 4:2:0 picture as a complete one-frame MPEG-2 stream (a single
// intra-coded frame at one fixed quantiser), and the bit writer under it that puts every header and
// variable-length code straight into a stdio file. The still encoder retries it with coarser
// quantisers until the file is small enough.
#pragma once

#include "M2V/Bitstream.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace M2V {
class Quantizer;
}

class CMpegSoftEnc;

struct MPEG_SOFT_ENC_PARAM_STRUCT {
    uint32_t width = 0;  // a multiple of 16
    uint32_t height = 0; // a multiple of 16
    uint8_t aspectRatioCode = 2; // 2 = 4:3, 3 = 16:9
    uint8_t frameRateCode = 4;   // 3 = 25, 4 = 29.97
    double bitRate = 8000000.0;
    int32_t vbvBufferSize = 112; // always written as 112
    uint32_t displayWidth = 0;
    uint32_t displayHeight = 0;
    uint8_t reserved = 0;
    uint8_t videoFormat = 2; // 1 PAL, 2 NTSC
    uint8_t profile = 4;     // 4 = Main
    FILE* outputFile = nullptr; // open for binary writing, not owned
    const uint8_t* y = nullptr; // width × height
    const uint8_t* cb = nullptr; // (width / 2) × (height / 2)
    const uint8_t* cr = nullptr;
};

class CMpegSyntaxWriter {
public:
    CMpegSyntaxWriter() = default;
    virtual ~CMpegSyntaxWriter() = default;
    CMpegSyntaxWriter(const CMpegSyntaxWriter&) = delete;
    CMpegSyntaxWriter& operator=(const CMpegSyntaxWriter&) = delete;

    void Init(CMpegSoftEnc* owner);
    void InitWriteBits();
    // Both hand the bytes still buffered to the file they belong to first.
    void AttachOutputFile(FILE* file);
    void DetachOutputFile();
    FILE* OutputFile() const { return m_File; }

    // The low count bits of value (count up to 32), most significant first, through the encoder's bit
    // writer; its completed bytes go to the file at every byte alignment (each start code).
    void WriteBits(uint32_t value, int count);
    // Pads to a byte with zero bits and hands every completed byte to the file.
    void AlignBits();
    // Hands the completed bytes to the file.
    void Flush();
    uint64_t BitCounts() const { return 8 * m_BytesWritten + uint64_t(m_Stream.bitPosition()); }
    // Whether a byte could not be written.
    bool WriteFailed() const { return m_WriteFailed; }

    void PutSeqHdr();
    void PutSeqExt();
    void PutSeqDispExt();
    void PutGOPHdr(uint32_t frame);
    void PutPictHdr();
    void PutPictCodeExt();
    void PutSliceHdr(uint32_t row);
    void PutSeqEnd();
    void PutUserData(const char* text);
    // One macroblock_escape per 33 of the increment, then its code; the increment is left below 33.
    void PutMBAddrInc(uint32_t& increment);
    void PutMBType(int pictureCodingType, int macroblockType);
    void PutDC(int difference, int component);
    // A time_code for a frame count at the rounded frame rate.
    uint32_t Frame2Tc(uint32_t frame) const;

private:
    void PutStartCode(uint32_t code);

    M2V::Bitstream<M2V::WriteBits> m_Stream; // the bits since the last hand-over to the file
    uint64_t m_BytesWritten = 0;
    CMpegSoftEnc* m_Owner = nullptr;
    FILE* m_File = nullptr;
    bool m_WriteFailed = false;
};

class CMpegSoftEnc {
public:
    // 8 at the DC position, 4 elsewhere (raster order).
    static const uint8_t kDefaultIntraQuantMatrix[64];
    static const uint8_t* const kZigZagScanIndex;
    static const int32_t kPredResetValue[4];
    static const double kFrameRate[9];

    // Coefficients of the M2V encoder's forward transform (no level shift: the DC is 8 x the block's mean).
    using CoefficientBlock = std::array<int16_t, 64>;
    using LevelBlock = std::array<int16_t, 64>;

    explicit CMpegSoftEnc(int quantScale);
    virtual ~CMpegSoftEnc();
    CMpegSoftEnc(const CMpegSoftEnc&) = delete;
    CMpegSoftEnc& operator=(const CMpegSoftEnc&) = delete;

    // A scale of 1 to 31 is used as the nearest scale the slice header can carry (2 × code, code at
    // least 1); anything else selects 16.
    void SetQuantScale(int scale);
    int QuantScale() const { return m_QuantScale; }
    int QuantScaleCode() const { return m_QuantScaleCode; }

    void SetEncParams(const MPEG_SOFT_ENC_PARAM_STRUCT* params);
    void Init();
    // Writes the whole stream; false when the size is not a positive multiple of 16, a plane is missing,
    // there is no output or a write failed.
    bool I_FrameOnlyEncode();

    void StoreYUVBufPtrs(const uint8_t* y, const uint8_t* cb, const uint8_t* cr);
    void BlockFDCT(int component, size_t offset);
    void Fdct(const uint8_t* block, int stride, int16_t* out) const;
    // The transform pass over one macroblock row (a slice): its blocks are appended to the queues.
    void ReadMBs_N_FDCT(uint32_t row);
    void Quant_Intra(const CoefficientBlock& block, int component);
    int32_t GetPrevDCCoeff(size_t index, int component, bool reset) const;
    // One block: the DC difference from the predictor, then the AC levels given by nonZero (the block's
    // non-zero levels in scan order, as M2V::BlockMask::bits()) and the end of block.
    void PutIntraBlock(int32_t predictor, const LevelBlock& levels, uint64_t nonZero, int component);
    bool CreateOutputFile(const char* path);
    void ClearMBBufDQs();
    void ClearQuantBufDQs();

    const std::vector<CoefficientBlock>& TransformQueue(int component) const { return m_Transformed[component]; }
    const std::vector<LevelBlock>& QuantQueue(int component) const { return m_Quantised[component]; }
    CMpegSyntaxWriter& Writer() { return m_Writer; }

private:
    friend class CMpegSyntaxWriter;

    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_BlocksPerRow = 0;
    uint32_t m_BlocksPerColumn = 0;
    uint32_t m_ChromaWidth = 0;
    uint32_t m_ChromaHeight = 0;
    uint32_t m_MBColumns = 0;
    uint32_t m_MBRows = 0;
    const uint8_t* m_Planes[3] = {nullptr, nullptr, nullptr};
    int m_BlocksPerMB = 6;
    int m_IntraDCPrecision = 2;
    int32_t m_DCReset = 512;
    int m_QScaleType = 0;
    int m_QuantScaleCode = 8;
    int m_QuantScale = 16;
    uint8_t m_IntraMatrix[64] = {};
    const M2V::Quantizer* m_Quantizer = nullptr; // the M2V encoder's intra quantiser with m_IntraMatrix
    FILE* m_OwnFile = nullptr;
    std::vector<CoefficientBlock> m_Transformed[3];
    std::vector<LevelBlock> m_Quantised[3];
    std::vector<uint64_t> m_NonZero[3]; // per quantised block: its non-zero levels in scan order (BlockMask::bits)
    CMpegSyntaxWriter m_Writer;

    // Stream settings.
    int m_Mpeg1 = 0;
    int m_AspectRatioCode = 2;
    int m_FrameRateCode = 4;
    uint32_t m_BitRate = 0;
    int m_VbvBufferSize = 112;
    int m_Profile = 4;
    int m_Level = 8;
    uint32_t m_DisplayWidth = 0;
    uint32_t m_DisplayHeight = 0;
    int m_ProgressiveSequence = 0;
    int m_ChromaFormat = 1;
    int m_VideoFormat = 2;
    int m_ColourPrimaries = 5;
    int m_TransferCharacteristics = 5;
    int m_MatrixCoefficients = 5;
    int m_ClosedGop = 1;
    int m_TemporalReference = 0;
    int m_PictureCodingType = 1;
    int m_VbvDelay = 0xFFFF;
    int m_PictureStructure = 3;
    int m_TopFieldFirst = 1;
    int m_FramePredFrameDct = 1;
    int m_IntraVlcFormat = 0;
    int m_AlternateScan = 0;
    int m_RepeatFirstField = 0;
    int m_ProgressiveFrame = 1;
    int m_FCode[2][2] = {{15, 15}, {15, 15}};
    int m_LoadIntraMatrix = 1;
    int m_LoadNonIntraMatrix = 1;
    int m_Chroma420Type = 1;
    uint32_t m_MBAddressIncrement = 1;
    double m_FrameRate = 29.97;
};
