// The video input of one angle of the multiplexer engine. It reads a parsed MPEG-2 (or MPEG-1) video
// asset through the asset's per-picture descriptors, decides which whole GOPs make the next VOBU (at
// least the minimum VOBU length, at most the maximum, ending on the boundary it is given), and
// prepares every picture of that VOBU for the packetizer as read segments, without copying picture
// bytes: the bytes between two pictures in the file join the following picture, the sequence header
// and its extension are repeated at the head of each VOBU, caption user data goes right after a GOP's
// header, sequence end codes are appended or blanked, and long slideshow stills are cut into short
// pieces. It also answers how many payload bytes the next video pack carries, whether it needs a PTS,
// when the next video pack is due and when the asset is used up.
//
// CAVCVideoInput is the same input over an H.264 asset; it skips everything that belongs to MPEG
// video syntax (no repeated headers, no captions, no end codes).
//
// A picture's place in the file is its picture header offset; its size runs from there to the next
// picture's headers. Times are 27 MHz counts; sizes are bytes. Used by the engine's worker thread only.
#pragma once

#include "DataObjects/AccessUnit.h"
#include "DataObjects/ParseInfoHeaders.h"
#include "HDDVDMuxer/DVDInputStream.h"

#include <cstdint>
#include <memory>

class CClosedCaptionDataElement;
class CHDCloseCaptionParser;
class DVDVideoAsset;

class CDVDVideoInput : public CDVDInputStream {
public:
    // Video coding types (m_nVideoCodingType).
    static constexpr uint32_t kCodingMPEG = 0;
    static constexpr uint32_t kCodingAVC = 1;
    // Decoder buffer sizes of the video inputs.
    static constexpr uint32_t kMPEGStdBufHD = 1230848;
    static constexpr uint32_t kMPEGStdBufSD = 237568;
    static constexpr uint32_t kAVCStdBufHD = 1851392;
    static constexpr uint32_t kAVCStdBufSD = 946176;
    // Sequence end handling in a descriptor's flags word.
    static constexpr uint32_t kSeqEndMask = 0x0C000000;
    static constexpr uint32_t kSeqEndAppend = 0x08000000; // append an end code after the picture
    static constexpr uint32_t kSeqEndInFile = 0x04000000; // the picture ends with one in the file
    static constexpr uint32_t kMaxSeqHeaderSize = 140;
    static constexpr uint32_t kSeqHeaderExtSize = 10;
    static constexpr uint32_t kCaptionBufferSize = 256;

    explicit CDVDVideoInput(std::shared_ptr<DVDAsset> asset);
    ~CDVDVideoInput() override;

    // Attributes, parameter header, frame durations, the decoder buffer size and the asset's delay.
    void Initialize() override;
    // Sets the first packet's time and answers the DTS of picture 0 (the video start delay). Throws
    // CStdException VIDEO_INPUTFILE_READ_ERR when picture 0 cannot be read.
    double CalculateMuxInitVariables();

    // ---- Descriptors (ids are picture indexes in the asset) ----
    // 0 while more pictures follow, EOF_ERR with the last one filled in, EOF_ERR when the asset has no
    // such picture, INVALID_PTR_ERR without a record.
    virtual int32_t GetNextAUDescritor(_VideoAccessUnitDescriptor* desc);
    virtual int32_t GetAUDescritor(_VideoAccessUnitDescriptor* desc, uint32_t id);
    // The same without advancing: 0 when filled, EOF_ERR when there is no such picture.
    virtual int32_t PeekNextAUDescritor(_VideoAccessUnitDescriptor* desc);
    virtual int32_t PeekAUDescritor(_VideoAccessUnitDescriptor* desc, uint32_t id);
    virtual int32_t GetNextAUDescritor(CAUDesc* desc);
    virtual int32_t GetAUDescritor(CAUDesc* desc, uint32_t id);
    int32_t PeekNextAUDescritor(CAUDesc* desc) override;
    virtual int32_t PeekAUDescritor(CAUDesc* desc, uint32_t id);
    virtual int32_t PeekAUDescritorAtSCR(CAUDesc* desc, uint64_t scr);
    // The next picture for a VOBU: the first pending still piece (its segments move with it), else the
    // asset's next picture.
    int32_t GetAUDescForVOBU(CAUDesc* desc);
    // The picture the next VOBU would start with, not consumed; cuts long stills into pieces.
    int32_t PrepareNextAUDescForVOBU(CAUDesc* desc);

    // ---- VOBUs ----
    // pair holds the frames and time left to the next boundary on entry, the VOBU's on exit.
    // shortLimit: at most 1.0 s; keepBoundaryFlag: do not mark a VOBU that ends on the boundary.
    int32_t ScanFramesForVOBU(CFrameSCRPair* pair, bool shortLimit, bool keepBoundaryFlag) override;
    // Moves count pictures (one GOP) into the reader's VOBU sequence.
    int32_t AddAUDescToVOBU(uint16_t count, uint16_t gopIndex) override;
    int32_t BuildReadSegmentList(CAUDesc* desc, uint64_t prevEnd, bool firstGOPInVOBU);
    // Appends or blanks end codes; answers whether the GOP ends here.
    virtual bool PatchSeqEndCode(CAUDesc* desc, int32_t readResult, uint32_t remaining);
    int32_t BuildClosedCaptionData(uint32_t frameIndex, bool evenFieldStart, uint32_t fieldCount);
    // Keep a copy of a sequence header (00 00 01 B3, at most 140 bytes) or sequence extension
    // (00 00 01 B5 with id 1, at most 10 bytes); anything else is logged and not kept.
    bool StoreSeqHeader(const uint8_t* bytes, uint32_t length);
    bool StoreSeqHeaderExt(const uint8_t* bytes, uint32_t length);

    // ---- Packs ----
    uint16_t GetNextPayloadSize(uint16_t& stuffing) override;
    bool IsPTSRequired() override;
    uint32_t GetSizeRemainedInNextAUs();
    int32_t UpdateNextPacketCycle(uint64_t bytes, double rate) override;
    bool IsMediaProcessingDone() override;
    bool IsCurrAUBlankDescriptor();
    void SetEndOfRefFrameFlag() override;
    void ResetEndOfRefFrameFlag();
    bool IsEndOfRefFrame(int i) const { return i >= 0 && i < 3 && m_bEndOfRefFrame[i] != 0; }
    uint64_t CalculateFrameGridTime(uint64_t t) const;
    bool IsHDSizeResolution() const;
    // 0, or the first mismatch between the angles: frame rate, delays, GOP headers, sequence headers.
    int32_t CheckAngleCompatibility(const CDVDVideoInput* other) const;
    uint64_t GetAUSequenceStartTime() override;
    uint64_t GetAUSequenceEndTime() override;

    // ---- Accessors ----
    uint32_t GetTotalNumFrames() override { return uint32_t(m_rVideoParamHdr.videoAttributes.totalFrames); }
    virtual uint32_t GetTotalNumGOPHeaders() const { return m_rVideoParamHdr.numGOPHeaders; }
    virtual uint32_t GetTotalNumSeqHeaders() const { return m_rVideoParamHdr.numSeqHeaders; }
    int32_t GetTimeCodeFormat() const override { return m_rVideoAttr.timeCodeFormat; }
    bool IsMPEGVideoStream() const override { return m_nAssetFileFormat == 1 || m_nAssetFileFormat == 2; }
    void AttachCCParser(CHDCloseCaptionParser* parser) { m_pCCParser = parser; }
    CHDCloseCaptionParser* GetCCParser() const { return m_pCCParser; }
    // In an angle block; `wholeTitle`: the block is the whole title, so the angle's last picture ends it.
    void SetMultiAngleMux(bool on, bool wholeTitle = false)
    {
        m_bMultiAngleMux = on ? 1 : 0;
        m_bTitleAngleBlock = on && wholeTitle ? 1 : 0;
    }
    bool IsMultiAngleMux() const { return m_bMultiAngleMux != 0; }
    uint32_t GetVideoCodingType() const { return m_nVideoCodingType; }
    uint32_t GetFrameDuration() const { return m_nFrameDuration; }
    uint32_t GetFrameDuration90K() const { return m_nFrameDuration90K; }
    double GetFieldDuration() const { return m_dFieldDuration; }
    double GetSeqEndTime() const { return m_dSeqEndTime; }
    double GetAssetInitDelay() const { return m_dAssetInitDelay; }
    bool IsLastAUReached() const { return m_bLastAUReached != 0; }
    bool IsVOBUAtBoundary() const { return m_bVOBUAtBoundary != 0; }
    void ClearVOBUAtBoundary() { m_bVOBUAtBoundary = 0; }
    bool AreAllNormalDescsInVOBU() const { return m_bAllNormalDescsInVOBU != 0; }
    uint32_t GetFieldCount() const { return m_nFieldCount; }
    const _VideoAttributes& VideoAttributes() const { return m_rVideoAttr; }
    const _VideoParamHeader& VideoParamHeader() const { return m_rVideoParamHdr; }
    CAUSequence& PendingAUSequence() { return m_rPendingAUSequence; }
    uint16_t GetSeqHeaderSize() const { return m_nSeqHeaderSize; }
    uint16_t GetSeqHeaderExtSize() const { return m_nSeqHeaderExtSize; }

protected:
    DVDVideoAsset* VideoAsset() const;
    // The asset's format code for this kind of input.
    virtual int32_t ReadAssetFormat();
    virtual uint32_t StdBufSize(bool hd) const { return hd ? kMPEGStdBufHD : kMPEGStdBufSD; }
    // A name for log lines.
    QString AssetName() const;
    // The end code steps of PatchSeqEndCode for one unit.
    void AppendSeqEndCode(CAUDesc* desc, bool convertRest);
    void BlankSeqEndCodeInFile(CAUDesc* desc);

    _VideoAttributes m_rVideoAttr;
    _VideoParamHeader m_rVideoParamHdr;
    uint32_t m_nFrameDuration = 0;
    uint32_t m_nFrameDuration90K = 0;
    double m_dFieldDuration = 0;
    double m_dSeqEndTime = 0;
    double m_dAssetInitDelay = 0;
    CAUSequence m_rPendingAUSequence;
    CHDCloseCaptionParser* m_pCCParser = nullptr;
    uint8_t m_SeqHeader[kMaxSeqHeaderSize] = {};
    uint8_t m_SeqHeaderExt[kSeqHeaderExtSize] = {};
    uint16_t m_nSeqHeaderSize = 0;
    uint16_t m_nSeqHeaderExtSize = 0;
    uint64_t m_nPrevAUEndOffset = 0;
    uint32_t m_nFieldCount = 0;
    uint8_t m_bEndOfRefFrame[3] = {};
    uint8_t m_bLastAUReached = 0;
    uint8_t m_bVOBUAtBoundary = 0;
    CClosedCaptionDataElement* m_pCCDataElement = nullptr;
    uint32_t m_nVideoCodingType = kCodingMPEG;
    uint8_t m_bMultiAngleMux = 0;
    uint8_t m_bTitleAngleBlock = 0;
    uint8_t m_bAllNormalDescsInVOBU = 0;
};

class CAVCVideoInput : public CDVDVideoInput {
public:
    explicit CAVCVideoInput(std::shared_ptr<DVDAsset> asset);
    ~CAVCVideoInput() override;

    int32_t GetAUDescritor(_VideoAccessUnitDescriptor* desc, uint32_t id) override;
    int32_t PeekAUDescritor(_VideoAccessUnitDescriptor* desc, uint32_t id) override;
    // Never adds or blanks an end code; marks the last picture.
    bool PatchSeqEndCode(CAUDesc* desc, int32_t readResult, uint32_t remaining) override;
    using CDVDVideoInput::GetAUDescritor;
    using CDVDVideoInput::PeekAUDescritor;

protected:
    int32_t ReadAssetFormat() override;
    uint32_t StdBufSize(bool hd) const override { return hd ? kAVCStdBufHD : kAVCStdBufSD; }

private:
    DVDVideoAsset* m_pAVCAsset = nullptr;
};
