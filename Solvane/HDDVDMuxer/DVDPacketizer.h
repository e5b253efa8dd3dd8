// The packetizer of the multiplexer engine: lays out and writes the 2048-byte packs of the program
// stream, one pack per call, as the angle manager of the angle being written decides them (payload
// size, leftover, time stamps, buffer sizes, private header values). It owns the pack buffer, the
// output block counter, the I/O manager (inputs and VOB files) and one navigation pack rewriter per
// angle; it writes each VOBU's navigation pack, stores a copy with the angle's rewriter, keeps the
// sync addresses of the VOBU, enters the VOBU into the VOBU table and, in angle blocks, patches the
// interleaving fields of navigation packs already on disc.
//
// Pack layout (multi-byte fields big-endian): pack header (SCR base and extension, mux rate 25,200 SD
// or 75,600 HD), PES header (0x81, flags, header data length, PTS, DTS, P-STD extension, stuffing),
// private-stream header (AC-3 and DTS 4 bytes, LPCM 7 SD / 9 HD, subpicture 1), payload, and a
// padding packet when 8 bytes or more are left (1-7 bytes become PES stuffing).
//
// Stream codes: 0-8 video, 16 + n audio, 32 + n subpicture or highlight. Worker thread only, except
// the attach operations (see CMuxIOManager).
#pragma once

#include "CoreUtils/PMR/PMR.h"
#include "HDDVDMuxer/DVDAudioInput.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class CDVDAngleManager;
class CDVDInputStream;
class CDVDAudioInput;
class CDVDSubPicInput;
class CHDVobuTable;
class CMuxIOManager;
class CNavPack;
class CNavRewriter;
class CStdFile;
class DVDAsset;
struct HDAUX_DATA_FEED_STRUCT;
struct MUX_STARTTIME_DESC;

constexpr int32_t INVALID_VOB_APPEND_BOUNDARY_ERR = int32_t(0xC1070085);
constexpr int32_t SP_INPUTFILE_READ_ERR = int32_t(0xC107000E);
constexpr int32_t HLI_PASS_THROUGH_READ_ERR = int32_t(0xC1070087);

class CDVDPacketizer {
public:
    static constexpr uint32_t kPackSize = 2048;
    static constexpr uint32_t kSDMuxRate = 25200;
    static constexpr uint32_t kHDMuxRate = 75600;
    static constexpr uint32_t kHLIPayloadMax = 2027;
    static constexpr uint8_t kHLISubStreamID = 0x08;
    static constexpr uint32_t kFirstOptionalField = 23;

    CDVDPacketizer();
    virtual ~CDVDPacketizer();
    CDVDPacketizer(const CDVDPacketizer&) = delete;
    CDVDPacketizer& operator=(const CDVDPacketizer&) = delete;

    // Block counter to the start block; interleaving counters, VOBU reference time, table and angle
    // reset. Rewriters and footprint are kept.
    virtual void Initialize();

    // ---- Inputs and output (forwarded to the I/O manager) ----
    virtual CDVDInputStream* AttachVideoInput(std::shared_ptr<DVDAsset> asset, const MUX_STARTTIME_DESC* start);
    virtual CDVDAudioInput* AttachAudioInput(std::shared_ptr<DVDAsset> asset, const MUX_STARTTIME_DESC* start);
    virtual CDVDSubPicInput* AttachSubPicInput(const HDAUX_DATA_FEED_STRUCT* feed);
    virtual CDVDSubPicInput* AttachHLIInput(const HDAUX_DATA_FEED_STRUCT* feed);
    // Throws CStdException INVALID_VOB_APPEND_BOUNDARY_ERR for an offset that is not a multiple of 2048
    // or not below 2^43; the start block is offset / 2048.
    virtual int32_t AttachOutputFile(CStdFile* file, uint64_t offset);
    void SetNumReadersForNonVideoInputStreams(uint16_t readers);
    uint32_t GetCurrHLIDataSizeInAUDesc(uint16_t code);
    bool IsFirstSPPackInAUDesc(uint16_t code);

    // ---- Packs: each builds and writes one pack and counts it for the angle ----
    virtual int32_t WriteNAVPack(CDVDAngleManager* manager);
    virtual int32_t WriteVideoPack(CDVDAngleManager* manager, uint16_t code, uint32_t& written);
    virtual int32_t WriteSubPicPack(CDVDAngleManager* manager, uint16_t code, uint32_t& written);
    // Counts a pack slot and answers NOT_IMPLEMENTED_ERR; writes nothing.
    virtual int32_t WritePaddingPack(CDVDAngleManager* manager, uint16_t code, uint32_t& written);
    virtual int32_t WriteAudioPack(CDVDAngleManager* manager, uint16_t code, uint32_t& written);
    virtual int32_t WriteHLIPack(CDVDAngleManager* manager, uint16_t code, uint32_t& written);
    virtual void OpenMuxDebugFile();
    virtual void CloseMuxDebugFile();

    // ---- Navigation packs, VOBU table, interleaving ----
    virtual int32_t StoreNavPackToPatchPool(CNavPack* pack, bool firstOfCellOnMainAngle);
    // 0, or, when the table refused the VOBU's entry, GENERAL_ERR for a full table and kHDMuxOutOfMemory
    // for entries that could not grow; the refusal's reason is kept (GetTableRefusal).
    int32_t UpdateVOBUTable(CNavPack* pack);
    // Why the VOBU table refused an entry in this session; empty when it took every one.
    const std::string& GetTableRefusal() const { return m_TableRefusal; }
    void UpdateAudioSyncAddress(CDVDAngleManager* manager, uint16_t code);
    void UpdateSubPicSyncAddress(CDVDAngleManager* manager, uint16_t code);
    void UpdateHLISyncAddress(CDVDAngleManager* manager);
    void UpdateAngleTableInfo(CNavPack* pack, uint16_t distance);
    void PatchLastILVUStored(uint32_t totalLBN);
    CNavRewriter* CreateNavRewriterForAngle();
    CNavRewriter* GetCurrNavRewriter() const;
    CNavPack* GetLastStoredNavPack() const;
    void MarkLastILVUAsPREU(uint16_t angle);
    void DeleteAllNavRewriter();
    double GetTotalPatchTime() const;
    // Text listing of the VOBU table at the given path; false without a table or when the file
    // cannot be written.
    bool DumpVobuTable(const std::string& path) const;

    // ---- State ----
    void SetCurrAngleID(uint16_t angle);
    uint16_t GetCurrAngleID() const { return m_nCurrAngleID; }
    uint64_t GetCurrPacketTimestamp() const;
    void SetVobuTable(CHDVobuTable* table) { m_pVobuTable = table; }
    void SetSplit1GBVobFile(bool on) { m_bSplit1GBVobFile = on ? 1 : 0; }
    uint32_t GetTotalLBN() const { return m_nTotalLBN; }
    uint32_t GetStartOffsetLBN() const { return m_nStartOffsetLBN; }
    uint32_t GetPrevILVUOffset() const { return m_nPrevILVUOffset; }
    uint32_t GetILVUCount() const { return m_nILVUCount; }
    size_t GetNumNavRewriters() const { return m_NavRewriters.size(); }
    CNavRewriter* GetNavRewriter(size_t i) const { return i < m_NavRewriters.size() ? m_NavRewriters[i] : nullptr; }
    CMuxIOManager* GetIOManager() const { return m_pMuxIOManager; }
    std::deque<uint64_t>& NonVideoPackFootprint() { return m_NonVideoPackFootprint; }
    const uint8_t* GetPackBuffer() const { return m_PackBuffer; }
    bool IsHDNavPack() const { return m_bHDNavPack != 0; }

    // The 14-byte pack header for a 27 MHz SCR (base truncated to 32 bits) and a mux rate.
    static void FillPackHeader(uint8_t* out, double scr27, uint32_t muxRate);
    // 00 00 01 BE, length n - 6, n - 6 bytes of 0xFF (n at least 6).
    static void SetupPaddingPacket(uint8_t* at, uint16_t n);
    // The highlight bytes that go into one pack (at most 2027) and the leftover after them, which is
    // never 1 to 5 bytes (too small for a padding packet).
    static uint32_t HLIPayloadSize(uint32_t available, uint16_t& padding);

protected:
    virtual int32_t GetPCMParameters(CDVDAngleManager* manager, uint16_t code, uint8_t* header);

    void MemberInit(CDVDAngleManager* manager, uint16_t code);
    void MemberInitForHLIPack(CDVDAngleManager* manager, uint16_t code);
    int32_t PackHeaderInit(uint8_t* out);
    void PacketHeaderInit();
    int32_t ProcessVideoPacketHeader();
    int32_t ProcessSubPicPacketHeader();
    void ProcessHLIPacketHeader();
    int32_t ProcessPCMAudioPacketHeader();
    int32_t ProcessAC3AudioPacketHeader();
    int32_t ProcessDTSAudioPacketHeader();
    int32_t ProcessMPGAudioPacketHeader();
    void ProcessPadding();
    void ProcessPaddingForHLI();
    // Time stamps: 27 MHz in, 90 kHz written. SetPacketPTS throws MUX_BITRATE_TOO_HIGH for a PTS not
    // after the angle's SCR.
    void SetPacketPTS(double time27, bool hasDTS);
    void SetPacketDTS(double time27);
    void SetPESExtensionHeader(uint32_t bufferSize);
    uint8_t* OptionalFieldsEnd();
    // PTS (video: and DTS) when the packet carries a time stamp, then the P-STD extension when expected.
    void TimeStampsAndExtension(bool video);
    // The private header's place, after the optional fields and the stuffing.
    uint8_t* PrivateHeader() { return m_PackBuffer + kFirstOptionalField + m_PackBuffer[22]; }
    int32_t ReadVideoPayload();
    int32_t ReadAudioPayload();
    int32_t ReadSubPicPayload();
    int32_t ReadHLIPayload();
    void AdjustTimeForHliGiStruct(CDVDAngleManager* manager);
    int32_t WriteDVDPack(uint32_t& written, bool mayStartNewFile);
    int32_t WriteTestDVDPack(uint32_t size, uint32_t& written);
    void CountPack(CDVDAngleManager* manager, uint32_t written);
    void RecordFootprint(CDVDAngleManager* manager, bool audioPayload);

    CDVDAngleManager* m_pAngleManager = nullptr;
    uint16_t m_nStreamCode = 0;
    uint32_t m_nPayloadSize = 0;
    uint16_t m_PaddingSize = 0;
    uint16_t m_nPayloadOffset = 0;
    uint16_t m_StuffingSize = 0;
    uint16_t m_nPrivateHeaderSize = 0;
    uint8_t m_PackBuffer[kPackSize] = {};
    CMuxIOManager* m_pMuxIOManager = nullptr;
    std::deque<CNavRewriter*> m_NavRewriters;
    uint32_t m_nTotalLBN = 0;
    uint32_t m_n1stVobuStartTime = 0;
    uint32_t m_nILVUCount = 0;
    uint32_t m_nPrevILVUOffset = 0;
    uint32_t m_nStartOffsetLBN = 0;
    CHDVobuTable* m_pVobuTable = nullptr;
    std::string m_TableRefusal;
    uint16_t m_nCurrAngleID = 0;
    uint8_t m_bAngleChanged = 0;
    uint8_t m_bHDNavPack = 0;
    std::deque<uint64_t> m_NonVideoPackFootprint;
    mutable PMRTimer m_PatchTimer{};
    uint8_t m_bSplit1GBVobFile = 0;
};

class CDVDSDPacketizer : public CDVDPacketizer {
public:
    CDVDSDPacketizer() = default;
};

class CDVDHDPacketizer : public CDVDPacketizer {
public:
    CDVDHDPacketizer();

protected:
    // The 9-byte HD DVD LPCM header.
    int32_t GetPCMParameters(CDVDAngleManager* manager, uint16_t code, uint8_t* header) override;
};
