// The VOB writer of one mux session: it writes 2048-byte packs of a DVD-Video program stream into
// the output file that the compiler attached, continues into "VTS_xx_N.VOB" files every 0x3FFD5000
// bytes when the multiplexer allows it, patches earlier packs by position (also in earlier files),
// and makes the pack headers from each angle's byte clock.
//
// Positions are counted in the concatenation of all VOB files of the session: file k holds
// positions k × 0x3FFD5000 to (k + 1) × 0x3FFD5000 − 1.
#pragma once

#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "Muxer/MuxerDefs.h"
#include "Muxer/NavPackPatch.h"
#include "Muxer/NavRewriteHelper.h"
#include "Muxer/SavedPackMap.h"
#include "Muxer/SubPicRateQueue.h"
#include "Muxer/VOBFileSet.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class CDVDMuxer;
class DVDAsset;
class CStdFile;
struct PACK_DATA_ADDR_STRUCT;

// One LPCM pack as the multiplexer describes it.
#pragma pack(push, 1)
struct AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT {
    uint8_t streamID = 0;     // the multiplexer's own value; not used by the writer
    uint8_t streamNum = 0;    // audio stream 0-7
    uint8_t frameNum = 0;     // audio_frame_number, low 5 bits
    uint8_t mute = 0;         // low bit
    uint8_t emphasis = 0;     // low bit
    uint8_t channels = 0;     // channels - 1, low 3 bits
    uint8_t sampleFreq = 0;   // 0: 48 kHz, 1: 96 kHz
    uint8_t quantization = 0; // 0: 16, 1: 20, 2: 24 bits
    uint8_t dynamicRange = 0;
    uint8_t align0 = 0;
    uint16_t padding = 0;     // stuffing (1-7) or a padding packet (8 or more)
    uint16_t payload = 0;     // audio bytes from the source, before the end-of-VOB fill
    uint16_t frameCount = 0;  // frames starting in the packet; 0: no PTS
    uint16_t firstAU = 0;     // first_access_unit_pointer
    uint8_t vobStart = 0;     // the packet carries the P-STD buffer extension
    uint8_t endOfVOB = 0;     // apply the end-of-VOB fill; the source queue may run empty
    uint8_t swap = 0;         // byte-swap samples read through the offset/size queue
    uint8_t align1[5] = {};
    double pts = 0;           // 27 MHz
    double secondTime = 0;    // 27 MHz
};
#pragma pack(pop)


constexpr uint32_t kDSIDataSize = 546;


// Where a subpicture PTS was written, to be raised to its cell's start once that is known.
struct SP_PTS_CHECK_STRUCT {
    uint32_t cellNum = 0; // the multiplexer's cell index + 1
    uint64_t ptsPos = 0;  // write position of the 5-byte PTS field
    uint32_t pts = 0;     // 90 kHz, relative to the VOB
};

// The start of a cell in an angle: entry k − 1 of the angle's list belongs to cell number k.
struct CELL_BEGIN_END_STRUCT {
    uint32_t cellNum = 0;
    uint32_t startPTM = 0; // 90 kHz, relative to the VOB
};

// The navigation state of one angle.
struct VOBFILE_VIDEO_INFO_STRUCT {
    VOBFILE_VIDEO_INFO_STRUCT() = default;
    ~VOBFILE_VIDEO_INFO_STRUCT();
    VOBFILE_VIDEO_INFO_STRUCT(const VOBFILE_VIDEO_INFO_STRUCT&) = delete;
    VOBFILE_VIDEO_INFO_STRUCT& operator=(const VOBFILE_VIDEO_INFO_STRUCT&) = delete;

    uint8_t* pCCLeftOverBuf = nullptr; // C allocator
    uint32_t nCCLeftOverSize = 0;
    CTimeCode rCellStartTC;
    uint8_t rDSI_data[kDSIDataSize] = {}; // DSI_GI, SML_PBI, SML_AGLI, VOBU_SRI, SYNCI (big-endian)
    uint32_t nCurrVobuID = 0;
    PCI_STRUCT rPCIStruct{};
    // Per audio stream: 90 kHz time → pack number, and the A_SYNCA entries still to be patched.
    std::multimap<uint32_t, uint32_t> rAudioTimeMap[MAX_NUM_AUDIO];
    std::multimap<uint32_t, AUDIO_SYNC_REQUEST> rAudioSyncRequests[MAX_NUM_AUDIO];

    // Navigation records of the VOBU being written (big-endian as on disc).
    uint32_t nLastVideoVOBU_E_PTM = 0;
    uint8_t rPCI_GI[60] = {};
    uint8_t bVOBUInProgress = 0;
    uint32_t nUnitStartVobuID = 0;
    std::vector<std::unique_ptr<CELL_BEGIN_END_STRUCT>> rCellBegEndList;
    std::deque<std::unique_ptr<SP_PTS_CHECK_STRUCT>> rSPPTSCheckDQ;
    uint64_t nPCIDataStartOffset = 0;
    // Blocks of the angle in its cell and in the session, and the next VOBU whose search
    // information is to be written.
    uint32_t nCellVOBU_LB_Counter = 0;
    uint32_t nAngleBlockTotal = 0;
    uint32_t nSRIPatchIndex = 0;
    uint8_t bSRIPatchFlag = 0;
    uint8_t rVOBU_SRI[168] = {};
};

class CVOBFile {
public:
    static constexpr uint32_t kPackHeaderSize = 14;
    static constexpr uint32_t kSystemHeaderSize = 24;
    static constexpr uint32_t kPESHeaderSize = 9;

    // Throws INVALID_PTR_ERR without a file or a multiplexer.
    CVOBFile(CStdFile* file, CDVDMuxer* muxer, uint64_t initPos);
    virtual ~CVOBFile();
    CVOBFile(const CVOBFile&) = delete;
    CVOBFile& operator=(const CVOBFile&) = delete;

    int32_t Init();

    // Writes the bytes at a position of the concatenated output. With the split check a position at
    // or past the next split starts the next file (VTS_MGR_VOB_1GB_LIMIT_ERR when the multiplexer
    // does not allow it). Throws the code of every failure; returns 0.
    int32_t Write(const void* pBuffer, uint32_t length, uint64_t position, uint8_t splitCheck);
    // The file after the one at path ("…_1.VOB" → "…_2.VOB"), created and truncated, now the newest
    // file; none when it cannot be created.
    CStdFile* CreateNewVOBFile(const char* path);
    void GetValidFileHandle_N_Pos(CStdFile** file, uint64_t& position);
    // Writes the packs gathered in memory (CVOBFileSet); a failed write throws.
    void Flush() { m_Files.Flush(); }
    // The session's gathering of packs (CVOBFileSet).
    void SetGathering(bool on) { m_Files.SetGathering(on); }
    // The writes not yet made dropped, the one being made waited for (a failed session).
    void AbandonWrites() { m_Files.Abandon(); }
    int32_t ReopenAsReadOnly();

    // Fills the pack header for the pack about to be written from the current angle's byte clock;
    // returns its SCR (27 MHz). With the navigation flag the SCR also goes into the angle's DSI.
    double CreatePackHeader(uint8_t navPack);
    // Rewrites bytes 4 to 9 of a built pack for another byte clock.
    void ModifySCRField(uint64_t clock, uint8_t* pack);
    void WritePaddingPacket(uint32_t length, uint8_t* copy);
    void WritePaddingPack();

    // ---- Small setters and getters ----
    void SetSysHdrAudioBound(uint8_t numAudio);
    void ResetVOBU_LB_Counter() { m_nVOBU_LB_Counter = 0; }
    void StoreFirstVideoFramePTS(uint64_t pts27) { m_nFirstVideoFramePTS = pts27 / 300; }
    uint64_t FirstVideoFramePTS90() const { return m_nFirstVideoFramePTS; }
    void SetVideoInputFilePos(uint64_t pos) { m_nVideoInputFilePos = pos; }
    void SaveNonVideoPacks(uint8_t save) { m_bSaveNonVideoPacks = save; }
    uint32_t GetCurrVobuID(uint16_t angle) const;
    uint32_t IncrementCurrVobuID(uint16_t angle);
    void SetMuxRateBytes(double rate) { m_dMuxRateBytes = rate; }
    void SetSeqEndTimeDuration(uint16_t duration) { m_nSeqEndTimeDuration = duration; }
    void SetReCalILVUSizeFlag(uint8_t flag) { m_bReCalILVUSize = flag; }
    void SetCurrVOBUSize(uint32_t size);
    void SetPCI_VOBU_SE_E_PTMFlag(uint8_t flag) { m_bPCI_VOBU_SE_E_PTMFlag = flag; }
    void SetPatchDSIAngleID(uint16_t angle) { m_nPatchDSIAngleID = angle; }
    void SetPatchPCI_DSI_GI_Flag(uint16_t angle, uint8_t flag);
    uint8_t GetPatchPCI_DSI_GI_Flag(uint16_t angle) const;
    double GetTotalPatchTime() const;

    // ---- What the pack writers and the tests read ----
    uint64_t GetOutFilePos() const { return m_nOutFilePos; }
    void SetOutFilePos(uint64_t pos) { m_nOutFilePos = pos; }
    uint64_t GetInitOutFilePos() const { return m_nInitOutFilePos; }
    uint64_t GetNextSplitPos() const { return m_Files.GetNextSplitPos(); }
    bool IsFileSplit() const { return m_Files.IsFileSplit(); }
    size_t GetNumVOBFiles() const { return m_Files.GetNumFiles(); }
    CStdFile* GetVOBFileHandle(size_t index) const { return m_Files.GetFile(index); }
    uint32_t GetVOBU_LB_Counter() const { return m_nVOBU_LB_Counter; }
    uint64_t GetCurrPackClock() const { return m_nCurrPackClock; }
    const uint8_t* GetPackHeader() const { return m_aPackHeader; }
    const uint8_t* GetSystemHeader() const { return m_aSystemHeader; }
    const uint8_t* GetDSIData(uint16_t angle) const;
    double GetMuxRateBytes() const { return m_dMuxRateBytes; }
    void SetVOBOffset(uint64_t clockOffset, uint64_t ptsOffset);

    // A 90 kHz value into a 5-byte time-stamp field, keeping the field's prefix nibble and markers.
    static void FillTimeStamp(uint8_t* field, uint64_t v90);
    // The six SCR bytes of a pack header for an SCR base and extension.
    static void FillSCRBytes(uint8_t* scr, uint64_t base, uint32_t extension);

    // ---- Video packets ----
    // One pack of video: padding 1-7 stuffs the PES header, 8 or more ends the pack with a padding
    // packet; tsCode 0x10 writes a PTS, 0x11 PTS and DTS; bufferFlag adds the P-STD extension.
    int32_t WriteVideoPacket(PACK_DATA_ADDR_STRUCT* pDataStruct, uint32_t padding, uint8_t tsCode,
                             uint8_t bufferFlag);
    int32_t ReadVideoData(uint8_t* buffer, uint32_t& index, uint64_t position, uint32_t count);
    // The sequence header that opens the VOBU's first video packet, taken before the packet is
    // sized: the picture it belongs to grows by the bytes it adds, so that the multiplexer knows
    // where that picture ends before it fills the rest of the packet. Runs once per VOBU start;
    // the first video packet of the VOBU writes what it took.
    void PrepareVOBUStartHeader();
    // The time stamps of the next video packet: those of the picture that begins in it, held
    // while the multiplexer reads further pictures into the same packet.
    void HoldVideoStamps(uint64_t pts27, uint64_t dts27);
    // The next video packet ends before the current picture begins: its caption data waits for
    // the packet that carries the picture.
    void DeferCaptions() { m_bCaptionsDeferred = 1; }
    void MakeVideoPTS(uint64_t t27);
    void MakeVideoDTS(uint64_t t27);
    void SetSeqEndTime(uint64_t t27);
    uint64_t GetSeqEndTime() const { return m_nSeqEndTime; }
    void SetVideoPacketWritten(uint8_t written) { m_bVideoPacketWritten = written; }
    // Bytes the angle's next video packet writes before anything else.
    void SetLeftOverBytes(uint16_t angle, const uint8_t* data, uint32_t size);

    // ---- Audio packets ----
    int32_t WritePCMAudioPacket(AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT* param);
    int32_t WriteMPEG1AudioPacket(uint8_t stream, uint64_t pts, uint64_t secondTime, uint16_t padding,
                                  uint16_t frames, uint8_t vobStart, uint8_t unused);
    int32_t WriteAC3AudioPacket(uint8_t stream, uint64_t pts, uint64_t secondTime, uint16_t padding, uint16_t frames,
                                uint16_t firstAU, uint8_t vobStart, uint8_t endOfVOB);
    int32_t WriteDTSAudioPacket(uint8_t stream, uint32_t payload, uint64_t pts, uint64_t secondTime,
                                uint16_t padding, uint16_t frames, uint16_t firstAU, uint8_t vobStart,
                                uint8_t endOfVOB);
    void DisContinuousDataRead(uint8_t stream, uint8_t* destination, uint16_t count, uint8_t allowEmpty);
    static void ByteSwap(uint8_t* buffer, uint32_t length, uint32_t bits);
    static void ArrangePCMBytes(uint8_t* buffer, uint32_t length, uint32_t bits, uint32_t channels);
    void Write_N_Save_AudioPTS(uint16_t stream, uint64_t pts90, uint64_t secondTime27);
    int32_t GetAudioSyncPktAddress(uint16_t stream, uint32_t time90, uint32_t navPack);
    void FillAudioSyncInfo(uint32_t vobuStart90);
    void SetVOBUStartLBN(uint32_t lbn) { m_nVOBUStartLBN = lbn; }
    // Where the current navigation pack's PCI and DSI data begin (the navigation writer sets them).
    void SetPrevPCIDataStartOffset(uint64_t pos) { m_nPrevPCIDataStartOffset = pos; }
    void SetCurrDSIDataStartOffset(uint64_t pos) { m_nCurrDSIDataStartOffset = pos; }
    const std::multimap<uint32_t, uint32_t>* GetAudioTimeMap(uint16_t angle, uint16_t stream) const;

    // ---- Subpicture packets ----
    // Writes the next pack of a unit; vobStart marks the stream's first pack in the VOB.
    int32_t WriteSubPicPackets(AUX_DATA_FEED_STRUCT* pSPStruct, uint8_t vobStart);
    void AddSubPicSCR2Q(uint64_t scr, uint8_t streamID);
    void MakeSPPTS(uint64_t time90);
    void RewriteSPPTS(uint32_t pts90, uint64_t position);
    // Raises the current angle's subpicture PTSs that lie before the start of their cell.
    void AdjustSPPTSValues();
    // False while the stream's last ten packs left less than ten pack times at 3.36 Mbit/s ago.
    bool Is10_30RuleSatisfied(double scr, uint8_t streamID) const;
    const std::deque<uint64_t>& GetSubPicSCRQueue(uint8_t streamID) const { return m_SubPicRate.Queue(streamID); }

    // ---- Packs kept for the other angles ----
    NonVideoPackMap::iterator GetNextNonVideoPackPtr(uint16_t angle);
    bool IsEndOfNonVideoPackInfoMap(NonVideoPackMap::iterator it) const;
    void ProcessUnusedNonVideoPacks(uint16_t newAngle);
    void RemoveUsedNonVideoPacks(uint16_t angle);
    int32_t WriteSavedNonVideoPacks(NonVideoPackMap::iterator it, uint8_t modify);
    void CleanSavedNonVideoPacks();
    const NonVideoPackMap& GetNonVideoPackMap() const { return m_SavedPacks.Map(); }
    bool IsSavingNonVideoPacks() const { return m_bSaveNonVideoPacks != 0; }

    // ---- Navigation packs ----
    // Begins a VOBU: 0, or EMPTY_IMG_PRESENTATION_TYPE when the chosen angle shows no picture.
    int32_t WriteNAVPack();
    int32_t OutNavPack(uint16_t angle);
    // Registers the VOBU just finished with the rewrite helper and moves the angle to its next VOBU;
    // true when one was registered.
    uint8_t PatchPCI_DSI_GI();

    // ---- Navigation pack patching ----
    int32_t RewritePCI_DSI_GI();
    int32_t RewritePCI_DSI_ForSingleFrame();
    bool IsDSISRIPatchable();
    void PatchDSI_VOBU_SRIInfo(uint8_t endOfUnit, uint8_t inclusive);
    bool IsVOBU_SRI_ClearedAll(uint16_t angle);
    void UpdateSRIInfo(int32_t start, uint32_t last, uint32_t end, uint8_t endOfUnit, uint8_t ilvu, uint8_t inclusive,
                       uint8_t noRewrite);
    void TrimSRIInfoTable();
    void PatchPREUFlags();
    void RewriteLastANGL_ILVUFields(uint32_t last, uint8_t inclusive);
    void PatchPrevChapterLastILVUFields(uint32_t end);
    void SetVobuTableTotalBlocksAndFrames(uint8_t singlePicture);
    void SetLastVOBU_E_PTM();
    void ResetCellVOBU_LB_Counter(uint16_t angle);
    // Kept with the writer; the session does not call them.
    void RewriteVOB_V_E_PTM();
    void ClearAllDSIPatchInfos(uint16_t angle);
    int64_t GetPREUStartID(uint16_t angle, uint32_t n);
    int64_t FindFirstPrecedingVideoVOBU(uint32_t vobuID);
    bool IsLastAngle(uint16_t angle) const;
    // The elapsed cell time of a VOBU start as the 4 bytes of C_ELTM.
    static void MakeC_ELTM(uint8_t* out, const CTimeCode& cellStart, uint64_t start27);
    // Where A PREU candidate's category is written and its start (tests and the angle code read them).
    std::deque<uint64_t>& PREUPositions() { return m_rPREUSRIPosDQ; }
    std::deque<uint32_t>& PREUStartTimes() { return m_rPREUStartPTMDQ; }
    uint32_t GetTotalVOBUFrames() const { return m_nTotalVOBUFrames; }
    uint32_t GetVOBUStartLBN() const { return m_nVOBUStartLBN; }
    void SetPCI_VOBU_SPTM(uint64_t time27, uint8_t fromLastEnd);
    void SetPCI_VOBU_EPTM(uint64_t time27);
    void SetVOB_V_S_PTM(uint16_t angle, uint32_t ptm);
    void SetSML_PBI_VOB_V_S_PTM(uint32_t ptm, uint16_t numAngles);
    void SetSML_PBI_VOB_V_E_PTM(uint64_t time27, uint16_t numAngles);
    void Set1stRefFrameAddr(uint16_t angle, uint8_t unused);
    void Set2ndRefFrameAddr(uint16_t angle, uint8_t unused);
    void Set3rdRefFrameAddr(uint16_t angle, uint8_t unused);
    void UpdatePCI_VOBU_PTMs(uint64_t time27, uint16_t halfFrames, uint16_t flag);
    void SetAudioOnlyVOBUPCI_VOBU_SPTM(uint16_t flag);
    void UpdateAudioOnlyVOBUPCI_VOBU_EPTM(uint64_t time27);
    void AdjustAudioOnlyVOBUPCI_VOBU_EPTM();
    void SyncVOBUStartInfo(uint16_t angle);
    void SetC_ELTM_TCFormat(uint16_t angle, ETimeCodeFormat format);
    void SetC_ELTM_PTSValue(uint64_t time27);
    void UpdateVOBSCROffset();
    uint32_t GetLastVOBU_E_PTM(uint16_t angle) const;
    uint64_t GetPrevVOBU_E_PTMFixedFirstElement(uint16_t angle) const;
    void PopPrevVOBU_E_PTMFixedFirstElement(uint16_t angle);
    uint32_t GetVOB_V_S_PTM(uint16_t angle) const;
    uint32_t GetVOB_V_E_PTM(uint16_t angle) const;
    // The 90 kHz VOBU times of an angle's navigation record, in host order.
    uint32_t GetPCI_VOBU_SPTM(uint16_t angle) const;
    uint32_t GetPCI_VOBU_EPTM(uint16_t angle) const;
    CNavRewriteHelper& GetNavRewriteHelper() { return m_rNavRewriteHelper; }
    VOBFILE_VIDEO_INFO_STRUCT& GetVideoInfo(uint16_t angle);

    // ---- Navigation operations kept with the writer (the session does not call them) ----
    PCI_STRUCT* GetPCIStructPtr(uint16_t angle);
    // VOBU_SE_E_PTM of the current angle: its VOBU start plus one frame when flag is set, else the
    // sequence end time.
    void UpdatePCI_VOBU_SE_E_PTM(uint8_t flag);
    // Adds time / 300 to VOBU_E_PTM of each of the first n angles that have ended a video VOBU.
    void IncrementPCI_VOBU_EPTM(double time27, uint16_t numAngles);
    // VOB_V_S_PTM of the current angle, in multi-angle sessions only.
    void ResetSML_PBI_VOB_V_S_PTM(uint32_t ptm);
    void ResetHLIFirstVobuInCellFlags();
    // A kept-pack record with the current angle-0 VOBU id and an empty 2048-byte buffer (C
    // allocator); answers OBJECT_CREATION_ERR without memory.
    int32_t CreateNVPackDescElement(NONVIDEO_PACK_DESC** out, uint16_t packType, uint8_t stream, uint64_t firstTime,
                                    uint64_t secondTime);
    // The index of the VOBU that holds the time n half-seconds (45045 ticks) from the start of VOBU
    // vobuID in the writer's queue of VOBU start times; -1 when there is none. The session keeps
    // that queue empty (the rewrite helper answers these questions), so the answer is -1 there.
    int64_t GetNthVOBURefInfo(uint32_t vobuID, int64_t n) const;
    std::deque<double>& VOBUStartTimes() { return m_dVOBUStartPTMQueue; }
    // The angle's finished VOBU end times (27 MHz) that its MPEG audio packs have not reached yet.
    std::deque<uint64_t>& FinishedVOBUEndTimes(uint16_t angle) { return m_rPrevVOBU_E_PTMFixedDQ[angle]; }
    // The 90 kHz time stamp the VOB starts at.
    uint64_t VOBPTSOffset() const { return m_nVOBPTSOffset; }

private:
    // Pack header and PES header of an audio pack; returns the write index after the header.
    uint32_t BeginAudioPacket(uint8_t* packet, uint8_t streamID, uint32_t& padding, uint16_t frames,
                              uint8_t vobStart, const uint8_t* bufferField, uint8_t stream, uint64_t pts,
                              uint64_t secondTime);
    // Reads audio bytes of a stream, contiguously or through its offset/size queue.
    void ReadAudioData(uint8_t stream, uint8_t* destination, uint32_t count, uint8_t allowEmpty, bool contiguous);
    // Writes a finished pack (packet plus padding packet) and runs the after-pack work.
    void FinishPack(const uint8_t* packet, uint32_t length, uint32_t padding);
    // Keeps a copy of the pack just built (packet plus padding packet) for the other angles.
    void KeepNonVideoPack(uint16_t packType, uint8_t stream, uint64_t firstTime, uint64_t secondTime,
                          const uint8_t* packet, uint32_t length, uint32_t padding);
    void InsertNonVideoPack(NONVIDEO_PACK_DESC* desc);

    // A patch of bytes already written (no split check).
    NavPackPatch::PatchWriter Patcher()
    {
        return [this](const void* bytes, uint32_t length, uint64_t position) { Write(bytes, length, position, 0); };
    }
    // The SCR of a byte clock, less the VOB offset: base and extension; returns t (27 MHz).
    double ClockToSCR(uint64_t clock, uint64_t& base, uint32_t& extension) const;

    std::deque<double> m_dVOBUStartPTMQueue; // 90 kHz start of VOBU i at index i
    PMRTimer m_nPatchTimer{};
    uint64_t m_nOutFilePos = 0;
    uint64_t m_nInitOutFilePos = 0;
    uint64_t m_nVideoInputFilePos = 0;
    uint8_t m_aPackHeader[kPackHeaderSize] = {};
    uint8_t m_aSystemHeader[kSystemHeaderSize] = {};
    uint8_t m_aPCIPacketHeader[7] = {};
    uint8_t m_aDSIPacketHeader[7] = {};
    uint8_t m_aVideoPESHeader[kPESHeaderSize] = {};
    uint8_t m_aMPEGAudioPESHeader[kPESHeaderSize] = {};
    uint8_t m_aAC3PESHeader[kPESHeaderSize] = {};
    uint8_t m_aLPCMPESHeader[kPESHeaderSize] = {};
    uint8_t m_aDTSPESHeader[kPESHeaderSize] = {};
    uint8_t m_aLPCMPrivateHeader[7] = {};
    uint8_t m_aSubPicPESHeader[kPESHeaderSize] = {};
    uint8_t m_aPaddingPacketHeader[6] = {};
    uint8_t m_aZeroSCR[6] = {};
    uint8_t m_aVideoPTS[5] = {};
    uint8_t m_aVideoDTS[5] = {};
    uint8_t m_aAudioPTS[5] = {};
    uint8_t m_aSubPicPTS[5] = {};
    uint8_t m_aRewrittenSubPicPTS[5] = {};
    CDVDMuxer* m_pMuxer = nullptr;
    uint8_t m_aSeqHeaderBuf[140] = {};
    uint32_t m_nSeqHeaderSize = 0;
    uint32_t m_nVOBU_LB_Counter = 0;
    uint64_t m_nPrevPCIDataStartOffset = 0;
    uint64_t m_nCurrDSIDataStartOffset = 0;
    uint32_t m_nCurrVOBUSize = 0;
    uint32_t m_nFirstVOBUSize = 0;
    uint64_t m_nFirstVideoFramePTS = 0;
    uint8_t m_bPCI_VOBU_SE_E_PTMFlag = 0;
    uint64_t m_nSeqEndTime = 0;
    uint8_t m_bVideoPacketWritten = 0;
    CVOBFileSet m_Files; // the first file and its continuations
    // Source bytes read ahead, per angle from the angle's video asset and per stream from the
    // stream's audio asset: packets take 2 KB at a time, and a read of the source per packet cost a
    // system call and the asset's bookkeeping (an audio stream's a pack a few hundred bytes of a
    // second's sound apart).
    struct SourceReadAhead {
        const DVDAsset* asset = nullptr;
        uint64_t start = 0;
        uint64_t size = 0;
        std::vector<uint8_t> bytes;

        bool Holds(const DVDAsset* source, uint64_t position, uint64_t count) const
        {
            return source == asset && position >= start && position + count <= start + size;
        }
        // What the source holds from position on, up to `ahead` bytes (count at least asked): a
        // short read at the source's end is kept, and only a packet that needs more than it holds
        // fails (its reader's choice how).
        void Fill(DVDAsset& source, uint64_t position, uint64_t count, uint64_t ahead);
    };
    SourceReadAhead m_VideoReadAhead[MAX_NUM_ANGLES];
    SourceReadAhead m_AudioReadAhead[MAX_NUM_AUDIO];
    uint32_t m_nVOBUStartLBN = 0;
    uint8_t m_bSaveNonVideoPacks = 1;
    uint64_t m_nCurrPackClock = 0;
    VOBFILE_VIDEO_INFO_STRUCT m_rVobVideoInfoStruct[MAX_NUM_ANGLES];
    uint16_t m_nPatchDSIAngleID = 255;
    double m_dMuxRateBytes = 1260000.0;
    uint8_t m_bReCalILVUSize = 0;
    uint32_t m_anLastSCRBase[MAX_NUM_ANGLES] = {};
    uint16_t m_nSeqEndTimeDuration = 2;
    uint8_t m_bPatchPCI_DSI_GI[MAX_NUM_ANGLES] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint64_t m_nVOBClockOffset = 0;
    uint64_t m_nVOBPTSOffset = 0;
    uint8_t m_aSeqExtBuf[10] = {};
    // What PrepareVOBUStartHeader took for the VOBU's first video packet.
    uint8_t m_bVOBUStartHeaderReady = 0;
    std::vector<uint8_t> m_aVOBUStartHeader;
    uint8_t m_bVideoStampsHeld = 0;
    uint64_t m_nHeldVideoPTS = 0;
    uint64_t m_nHeldVideoDTS = 0;
    uint8_t m_bCaptionsDeferred = 0;
    CSubPicRateQueue m_SubPicRate{"VOBFile"};
    CSavedPackMap m_SavedPacks{"VOBFile"};
    CNavRewriteHelper m_rNavRewriteHelper;
    uint8_t m_bVOBU_E_PTMUpdated = 0;
    uint8_t m_bHLIFirstVobuInCell[MAX_NUM_ANGLES] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::deque<uint64_t> m_rPrevVOBU_E_PTMFixedDQ[MAX_NUM_ANGLES];
    uint16_t m_bAngleSwitched = 0;
    // Patching state.
    uint32_t m_nCellLBTotal = 0;
    uint32_t m_nTotalVOBUFrames = 0;
    uint32_t m_nFirstVOBUStartPTM = 0;
    uint32_t m_nUnitEndLBN = 0;
    uint8_t m_bPendingAGLIWrite = 0;
    uint64_t m_nPendingAGLIPos = 0;
    uint32_t m_nNumSRIPatched = 0;
    std::deque<uint64_t> m_rPREUSRIPosDQ;
    std::deque<uint32_t> m_rPREUStartPTMDQ;
};
