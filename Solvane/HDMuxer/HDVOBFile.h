// The VOB writer of the HD copy multiplexer: it writes 2048-byte packs of one run into the output
// file the caller attached, continues into the next numbered files every 0x3FFD5000 bytes when the
// multiplexer allows it, patches earlier packs by position (also in earlier files), keeps copies
// of audio and subpicture packs for the other angles of an interleaved block, and keeps the
// navigation data of each angle in memory.
//
// The layers that are the DVD-Video writer's are shared with it: the output files and their
// splitting (CVOBFileSet), the packs kept for the other angles (CSavedPackMap), the pack and packet
// layouts (PackLayout, through CHDPackFormat) and the sample reordering. Only the multiplexer's
// worker thread uses a writer.
#pragma once

#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "HDMuxer/HDNavRewriteHelper.h"
#include "HDMuxer/HDPackFormat.h"
#include "Muxer/SavedPackMap.h"
#include "Muxer/SubPicRateQueue.h"
#include "Muxer/VOBFile.h"
#include "Muxer/VOBFileSet.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class CHD_DVDMuxer;
class CStdFile;
struct AUX_DATA_FEED_STRUCT;
struct HD_VIDEO_MUXINFO_STRUCT;

// The records the multiplexer hands to the packet writers: the DVD-Video multiplexer's.
using HD_PACK_DATA_ADDR_STRUCT = PACK_DATA_ADDR_STRUCT;
using HD_AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT = AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT;

using HD_NONVIDEO_PACK_DESC = NONVIDEO_PACK_DESC;
constexpr uint16_t HD_NV_NAV_PACK = NV_NAV_PACK;
constexpr uint32_t kHDDSIImageSize = 546;
constexpr uint32_t kHDPCIImageSize = 979;

// An A_SYNCA entry of a navigation pack that waits for its audio pack: the DVD-Video writer's.
using HD_PREV_ASYNC_INFO_STRUCT = AUDIO_SYNC_REQUEST;

// Where a subpicture PTS was written, to be raised to its cell's start once that is known.
struct HD_SP_PTS_CHECK_STRUCT {
    uint32_t cellNum = 0;
    uint64_t ptsPos = 0;
    uint32_t pts = 0; // 90 kHz
};

// The start of a cell in an angle.
struct HD_CELL_BEGIN_END_STRUCT {
    uint32_t cellNum = 0;
    uint32_t startPTM = 0; // 90 kHz
};

// The navigation state of one angle.
struct HD_VOBFILE_VIDEO_INFO_STRUCT {
    HD_VOBFILE_VIDEO_INFO_STRUCT() = default;
    ~HD_VOBFILE_VIDEO_INFO_STRUCT();
    HD_VOBFILE_VIDEO_INFO_STRUCT(const HD_VOBFILE_VIDEO_INFO_STRUCT&) = delete;
    HD_VOBFILE_VIDEO_INFO_STRUCT& operator=(const HD_VOBFILE_VIDEO_INFO_STRUCT&) = delete;

    uint8_t* pCCLeftOverBuf = nullptr; // C allocator
    uint32_t nCCLeftOverSize = 0;
    uint32_t nLastVideoVOBU_E_PTM = 0;
    CTimeCode rC_ELTM;
    uint8_t rPCI_GI[60] = {};
    uint8_t rDSI_data[kHDDSIImageSize] = {}; // DSI_GI (NV_PCK_SCR first), SML_PBI, SML_AGLI, VOBU_SRI, SYNCI
    uint8_t bPatchPending = 0;
    uint32_t nUnitStartVobuID = 0;
    uint32_t nCurrVobuID = 0;
    std::multimap<uint32_t, uint32_t> rAudioTimeMap[8];
    std::multimap<uint32_t, HD_PREV_ASYNC_INFO_STRUCT> rAudioSyncRequests[8];
    std::vector<std::unique_ptr<HD_CELL_BEGIN_END_STRUCT>> rCellBegEndList;
    std::deque<std::unique_ptr<HD_SP_PTS_CHECK_STRUCT>> rSPPTSCheckDQ;
    uint32_t nCellVOBU_LB_Counter = 0;
    uint64_t nPrevPCIDataStartOffset = 0;
    uint8_t rPCIImage[kHDPCIImageSize] = {};
    // Search-information patching: the angle's VOBUs whose entries are written, whether the angle's
    // entries are written at all, the blocks the angle's VOBUs took, and its last entries built.
    uint32_t nSRIPatchIndex = 0;
    uint8_t bSRIPatchEnable = 1;
    uint32_t nAngleBlockTotal = 0;
    uint8_t rVOBU_SRI[168] = {};
    uint32_t nCellStartPTM = 0; // 90 kHz start of the angle's current cell, for C_ELTM
    uint8_t bGIOpen = 0;        // a navigation pack waits for its general information
};

class CHDVOBFile {
public:
    static constexpr uint16_t kNoSkipAngle = 255;

    // Throws INVALID_PTR_ERR without a file or a multiplexer.
    CHDVOBFile(CStdFile* file, CHD_DVDMuxer* muxer, uint64_t startPos);
    virtual ~CHDVOBFile();
    CHDVOBFile(const CHDVOBFile&) = delete;
    CHDVOBFile& operator=(const CHDVOBFile&) = delete;

    int32_t Init();

    // ---- Files ----
    // Writes at a position of the concatenated output; with the split check a position at or past
    // the next split starts the next file (VTS_MGR_VOB_1GB_LIMIT_ERR unless the multiplexer allows
    // splitting). Throws the code of every failure; returns 0.
    int32_t Write(const void* pBuffer, uint32_t length, uint64_t position, uint8_t splitCheck);
    CStdFile* CreateNewVOBFile(const char* path) { return m_Files.CreateNewVOBFile(path); }
    void GetValidFileHandle_N_Pos(CStdFile** file, uint64_t& position) { m_Files.GetValidFileHandle_N_Pos(file, position); }
    // Writes the packs gathered in memory (CVOBFileSet); a failed write throws.
    void Flush() { m_Files.Flush(); }
    // The session's gathering of packs (CVOBFileSet).
    void SetGathering(bool on) { m_Files.SetGathering(on); }
    // The writes not yet made dropped, the one being made waited for (a failed run).
    void AbandonWrites() { m_Files.Abandon(); }
    int32_t ReopenAsReadOnly() { return m_Files.ReopenAsReadOnly(); }
    size_t GetNumVOBFiles() const { return m_Files.GetNumFiles(); }
    CStdFile* GetVOBFileHandle(size_t index) const { return m_Files.GetFile(index); }
    bool IsFileSplit() const { return m_Files.IsFileSplit(); }
    uint64_t GetOutFilePos() const { return m_nOutFilePos; }
    uint64_t GetInitOutFilePos() const { return m_nInitOutFilePos; }

    // ---- Packs ----
    // Fills the pack header from the current angle's byte clock (with the navigation flag the SCR
    // also goes into the angle's DSI as NV_PCK_SCR); returns the SCR (27 MHz).
    double CreatePackHeader(uint8_t navPack);
    void ModifySCRField(uint64_t bytesWritten, uint8_t* pack) const { m_Format.ModifySCRField(bytesWritten, pack); }
    void WritePaddingPacket(uint32_t length, uint8_t* copy);
    void WritePaddingPack();
    const uint8_t* GetPackHeader() const { return m_aPackHeader; }
    uint64_t GetPackSCRSource() const { return m_nPackSCRSource; }
    void SetMuxRate(double rate) { m_Format.SetMuxRate(rate); }
    double GetMuxRate() const { return m_Format.GetMuxRate(); }
    void SetSysHdrAudioBound(uint8_t numAudio) { m_Format.SetAudioBound(numAudio); }
    CHDPackFormat& Format() { return m_Format; }

    // ---- Sample reordering (the DVD-Video writer's) ----
    static void ByteSwap(uint8_t* buffer, uint32_t length, uint32_t bits);
    static void ArrangePCMBytes(uint8_t* buffer, uint32_t length, uint32_t bits, uint32_t channels);

    // ---- Subpicture packets ----
    // The next pack of a fed unit (stream 0-31, 90 kHz PTS, bytes already written): the first pack
    // of a unit carries the PTS and, with vobStart, the P-STD extension. MUX_BITRATE_TOO_HIGH when
    // the pack's SCR is later than the unit's presentation time.
    int32_t WriteSubPicPackets(AUX_DATA_FEED_STRUCT* pSPStruct, uint8_t vobStart);
    // The PTS of a unit's first pack (90 kHz, plus the subpicture offset, less the VOB's; not above
    // the VOB's: MCA_INCOMPATABLE_VOBU_ERR), remembered with its file position for the cell-start
    // check; returns it.
    uint64_t MakeSPPTS(uint64_t time90, uint64_t packPos);
    const std::deque<std::unique_ptr<HD_SP_PTS_CHECK_STRUCT>>& GetSPPTSChecks(uint16_t angle)
    {
        return GetVideoInfo(angle).rSPPTSCheckDQ;
    }

    // ---- Subpicture rate control ----
    void AddSubPicSCR2Q(uint64_t scr, uint8_t streamID) { m_SubPicRate.Add(scr, streamID); }
    bool Is10_30RuleSatisfied(double scr, uint8_t streamID) const { return m_SubPicRate.IsSatisfied(scr, streamID); }
    const std::deque<uint64_t>& GetSubPicSCRQueue(uint8_t streamID) const { return m_SubPicRate.Queue(streamID); }

    // ---- Packs kept for the other angles ----
    void SaveNonVideoPacks(uint8_t save) { m_bSaveNonVideoPacks = save; }
    bool IsSavingNonVideoPacks() const { return m_bSaveNonVideoPacks != 0; }
    NonVideoPackMap::iterator GetNextNonVideoPackPtr(uint16_t angle) { return m_SavedPacks.GetNext(angle); }
    bool IsEndOfNonVideoPackInfoMap(NonVideoPackMap::iterator it) const { return m_SavedPacks.IsEnd(it); }
    void ProcessUnusedNonVideoPacks(uint16_t angle) { m_SavedPacks.ProcessUnused(angle); }
    void RemoveUsedNonVideoPacks(uint16_t angle) { m_SavedPacks.RemoveUsed(angle); }
    void CleanSavedNonVideoPacks() { m_SavedPacks.Clean(); }
    int32_t CreateNVPackDescElement(HD_NONVIDEO_PACK_DESC** out, uint16_t packType, uint8_t stream, uint64_t firstTime,
                                    uint64_t secondTime);
    const NonVideoPackMap& GetNonVideoPackMap() const { return m_SavedPacks.Map(); }

    // ---- Time base ----
    // A new VOB: angle 0's byte clock becomes the VOB's byte offset, and with it the 90 kHz offset.
    void UpdateVOBSCROffset();
    // t in 27 MHz; kept in 90 kHz less the VOB offset (not above it: MCA_INCOMPATABLE_VOBU_ERR).
    void SetSeqEndTime(uint64_t t27);
    uint64_t GetSeqEndTime() const { return m_nSeqEndTime; }
    // Formats 0-11 (11 counts as 29.97); a higher one is refused with INVALID_PARAMETER_ERR.
    void SetC_ELTM_TCFormat(uint16_t angle, ETimeCodeFormat format);
    void SetC_ELTM_PTSValue(uint64_t t27);
    void SetSPPTSOffset(uint64_t offset90) { m_nSPPTSOffset = offset90; }

    // ---- Navigation packs ----
    // Builds and writes the navigation pack of an angle behind the pack header that CreatePackHeader(1)
    // made: NV_PCK_LBN into the angle's PCI and DSI general information, the angle's PCI image, a DSI
    // of zeros (patched later); the rewrite helper records where its search information lies, its
    // block and that it holds no video yet.
    int32_t OutNavPack(uint16_t angle);
    // Closes the current angle's previous VOBU in the rewrite helper (its end time; the unit start of
    // a new interleaved unit; the step length at angle 0's first VOBU); 1 when it did, 0 when the
    // skip marker held an angle (the marker is cleared). A pending seamless-angle patch is written.
    uint8_t PatchPCI_DSI_GI();
    // The multiplexer reads and pops the finished VOBU end times (27 MHz) of an angle.
    std::deque<uint64_t>& VOBUEndTimes(uint16_t angle) { return m_rVOBUEndTimeDQ[angle < HD_MAX_NUM_ANGLES ? angle : 0]; }
    uint64_t GetPrevPCIDataStartOffset() const { return m_nPrevPCIDataStartOffset; }
    uint64_t GetCurrDSIDataStartOffset() const { return m_nCurrDSIDataStartOffset; }

    // The VOBUs before an angle block get their seamless category: pre-unit (0x8000), the first also
    // unit start (0x2000), the last also unit end (0x1000); only when the second angle shows a picture.
    // Entries more than 1.5 s before angle 0's last VOBU end are dropped first. The queues are emptied.
    void PatchPREUFlags();
    std::deque<uint64_t>& PREUPositions() { return m_rPREUSRIPosDQ; }
    std::deque<uint32_t>& PREUDurations() { return m_rPREUStartPTMDQ; }

    // ---- VOBU times of the current angle (90 kHz in the PCI general information) ----
    // The start: the angle's last video VOBU end with continuous set (when there is one), else t / 300.
    void SetPCI_VOBU_SPTM(uint64_t t27, uint8_t continuous);
    void SetPCI_VOBU_EPTM(uint64_t t27);
    // One frame of the VOBU (PTS t, its field count): the start moves down to it, the end up to the
    // frame's end (a three-field frame lasts 1.5 frames).
    void UpdatePCI_VOBU_PTMs(uint64_t t27, uint16_t fields, uint16_t noTimeCode);
    void ClearVOBU_PTMUpdated() { m_bVOBU_PTMUpdated = 0; }
    void SetAudioOnlyVOBUPCI_VOBU_SPTM(uint16_t noTimeCode);
    void UpdateAudioOnlyVOBUPCI_VOBU_EPTM(uint64_t t27);
    // A VOBU without video lasts whole frames, at least one, and at least 36,000 (3600-tick frames)
    // or 36,036 ticks.
    void AdjustAudioOnlyVOBUPCI_VOBU_EPTM();
    uint32_t GetPCI_VOBU_SPTM(uint16_t angle);
    uint32_t GetPCI_VOBU_EPTM(uint16_t angle);
    uint32_t GetLastVOBU_E_PTM(uint16_t angle) { return GetVideoInfo(angle).nLastVideoVOBU_E_PTM; }

    // ---- DSI image fields ----
    // VOBU_1STREF_EA … VOBU_3RDREF_EA: the packs written since the navigation pack, plus 1.
    void Set1stRefFrameAddr(uint16_t angle);
    void Set2ndRefFrameAddr(uint16_t angle);
    void Set3rdRefFrameAddr(uint16_t angle);
    // VOB_V_S_PTM (90 kHz) and VOB_V_E_PTM (27 MHz time / 300) of angles 0 to numAngles − 1.
    void SetSML_PBI_VOB_V_S_PTM(uint32_t ptm90, uint16_t numAngles);
    void SetSML_PBI_VOB_V_E_PTM(uint64_t t27, uint16_t numAngles);
    void SetVOB_V_S_PTM(uint16_t angle, uint32_t ptm90);
    uint32_t GetVOB_V_S_PTM(uint16_t angle);
    uint32_t GetVOB_V_E_PTM(uint16_t angle);
    void SetCurrVOBUSize(uint32_t size);
    void ResetCellVOBU_LB_Counter(uint16_t angle);

    // ---- Per-angle navigation state ----
    HD_VOBFILE_VIDEO_INFO_STRUCT& GetVideoInfo(uint16_t angle);
    uint32_t GetVOBU_LB_Counter() const { return m_nVOBU_LB_Counter; }
    void ResetVOBU_LB_Counter() { m_nVOBU_LB_Counter = 0; }
    void SetVOBUStartLBN(uint32_t lbn) { m_nVOBUStartLBN = lbn; }
    uint32_t GetVOBUStartLBN() const { return m_nVOBUStartLBN; }
    void SetPatchDSIAngleID(uint16_t angle) { m_nPatchDSIAngleID = angle; }
    uint16_t GetPatchDSIAngleID() const { return m_nPatchDSIAngleID; }
    CHDNavRewriteHelper& GetNavRewriteHelper() { return m_rNavRewriteHelper; }

    // ---- Video packets ----
    // One pack of video for the current angle: tsCode kPTSOnly / kPTSAndDTS takes the time stamps
    // of the angle's current picture; extension adds the P-STD field of the angle's video type;
    // shortBy: bytes the packet leaves the pack short (1-7 stuffing, 8 or more a padding packet).
    // The data count must fill the rest of the pack (INVALID_PACK_PACKET_SIZE_ERR). At a VOBU start
    // the sequence header opens the packet (read at the picture's own header, else repeated from
    // the cache); caption bytes go behind the GOP header of their picture; what does not fit opens
    // the angle's next video packet. An end-code record appends 00 00 01 B7 or blanks the last four
    // bytes.
    int32_t WriteVideoPacket(HD_PACK_DATA_ADDR_STRUCT* pDataStruct, uint32_t shortBy, uint8_t tsCode,
                             uint8_t extension);
    // The next video packet's time stamps (27 MHz) are these instead of the current picture's: a
    // packet that later pictures joined is stamped with the picture it begins with.
    void HoldVideoStamps(uint64_t pts27, uint64_t dts27)
    {
        m_bVideoStampsHeld = 1;
        m_nHeldVideoPTS = pts27;
        m_nHeldVideoDTS = dts27;
    }
    // Reads count bytes of the current angle's video at a source position into buffer + index
    // (index advances); the pending skip region is jumped over once. VIDEO_INPUTFILE_READ_ERR when
    // short.
    int32_t ReadVideoData(uint8_t* buffer, uint32_t& index, uint64_t position, uint32_t count);
    // K source bytes at position S that the next video read leaves out once.
    void SetVideoSkipRegion(uint64_t position, uint32_t length)
    {
        m_nVideoSkipPos = position;
        m_nVideoSkipLength = length;
    }
    const uint8_t* GetSeqHeaderCache(uint32_t& size) const
    {
        size = m_nSeqHeaderSize;
        return m_aSeqHeaderBuf;
    }

    // ---- Audio packets (times 27 MHz; every pack also kept for the other angles while saving) ----
    int32_t WritePCMAudioPacket(HD_AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT* param);
    int32_t WriteMPEG1AudioPacket(uint8_t stream, uint64_t pts, uint64_t secondTime, uint16_t shortBy,
                                  uint16_t frames, uint8_t extension, uint8_t unused);
    int32_t WriteAC3AudioPacket(uint8_t stream, uint64_t pts, uint64_t secondTime, uint16_t shortBy, uint16_t frames,
                                uint16_t firstAU, uint8_t extension, uint8_t streamEnd);
    int32_t WriteDTSAudioPacket(uint8_t stream, uint32_t dataBytes, uint64_t pts, uint64_t secondTime,
                                uint16_t shortBy, uint16_t frames, uint16_t firstAU, uint8_t extension,
                                uint8_t streamEnd);
    // count bytes of an audio slot through its gap list (the DVD-Video writer's reading).
    void DisContinuousDataRead(uint8_t stream, uint8_t* destination, uint16_t count, uint8_t streamEnd);
    // The pack about to be written carries these times: 90 kHz PTS and a 27 MHz second time, both
    // filed against the pack's block for the audio synchronisation entries.
    void Write_N_Save_AudioPTS(uint16_t stream, uint64_t pts90, uint64_t secondTime27);
    const std::multimap<uint32_t, uint32_t>& GetAudioTimeMap(uint16_t angle, uint16_t stream)
    {
        return GetVideoInfo(angle).rAudioTimeMap[stream < 8 ? stream : 0];
    }

    // Writes a kept pack as the current angle's next pack (with newSCR under the angle's clock).
    int32_t WriteSavedNonVideoPacks(NonVideoPackMap::iterator it, uint8_t newSCR);

    // ---- Navigation packs and their patching ----
    // Begins the next VOBU: closes the previous one, follows cell starts and the angle turns, and
    // writes the navigation pack; 0, or 0xE0000000 when the chosen angle shows no picture now.
    int32_t WriteNAVPack();
    // The finished VOBU's general information goes into its navigation pack (NV_PCK_LBN, VOBU_EA,
    // reference addresses, VOB and cell numbers, C_ELTM, user operations, VOBU and VOB video times)
    // and the VOBU into the VOBU table; the current VOBU block moves past it.
    int32_t RewritePCI_DSI_GI();
    int32_t RewritePCI_DSI_ForSingleFrame();
    bool IsDSISRIPatchable();
    bool IsVOBU_SRI_ClearedAll(uint16_t angle) { return m_rNavRewriteHelper.IsClearedAll(angle); }
    // The search information of the current angle's next VOBU (all: of every VOBU still waiting),
    // with the seamless fields of an interleaved unit.
    void PatchDSI_VOBU_SRIInfo(uint8_t all, uint8_t unitFlag);
    void UpdateSRIInfo(int32_t start, uint32_t last, uint32_t end, uint8_t all, uint8_t ilvu, uint8_t unitFlag,
                       uint8_t skipped);
    void TrimSRIInfoTable();
    void RewriteLastANGL_ILVUFields(uint32_t last, uint8_t flag);
    void PatchPrevChapterLastILVUFields(uint32_t end);
    void SyncVOBUStartInfo(uint16_t angle);
    void SetVobuTableTotalBlocksAndFrames(uint8_t final);
    void SetLastVOBU_E_PTM();
    void RewriteVOB_V_E_PTM();
    // The interleaved unit's size is known (the angle turns follow the multiplexer's next angle).
    void SetUnitSizeKnown(uint8_t known) { m_bUnitSizeKnown = known; }
    uint8_t IsUnitSizeKnown() const { return m_bUnitSizeKnown; }
    uint8_t IsUnitStartMarked() const { return m_bUnitStartMark; }
    uint32_t GetTotalVOBUFrames() const { return m_nTotalVOBUFrames; }
    void SetSRIPatchEnable(uint16_t angle, uint8_t enable) { GetVideoInfo(angle).bSRIPatchEnable = enable; }

    // ---- Operations kept with the writer that the multiplexer does not call ----
    void FillAudioSyncInfo(uint32_t vobuStart90);
    int32_t GetAudioSyncPktAddress(uint16_t stream, uint32_t time90, uint32_t navPack);
    void AdjustSPPTSValues();
    void RewriteSPPTS(uint32_t pts90, uint64_t position);
    void IncrementPCI_VOBU_EPTM(double time27, uint16_t numAngles);
    void UpdatePCI_VOBU_SE_E_PTM(uint8_t flag);
    void ResetSML_PBI_VOB_V_S_PTM(uint32_t ptm90);
    uint8_t* GetPCIStructPtr(uint16_t angle) { return GetVideoInfo(angle).rPCIImage; }
    void ClearAllDSIPatchInfos(uint16_t angle);
    int64_t GetNthVOBURefInfo(uint32_t vobuID, int64_t n) const;
    int64_t FindFirstPrecedingVideoVOBU(uint32_t vobuID);
    bool IsLastAngle(uint16_t angle) const;
    int64_t GetPREUStartID(uint16_t angle, uint32_t n);
    void ResetHLIFirstVobuInCellFlags();

private:
    // The multiplexer's current angle and its state (MUXER_INTERNAL_ERROR when missing).
    uint16_t CurrentAngle() const;
    // The current angle's state with its video asset (MUXER_INTERNAL_ERROR without).
    HD_VIDEO_MUXINFO_STRUCT& CurrentVideo() const;
    // Writes a finished pack of pieces (split check on its first write), a padding packet after it
    // when shortBy is 8 or more, checks the grid and counts the pack.
    void FinishPack(const uint8_t* pack, uint32_t length, uint32_t padding);
    // The shared audio pack: headers, private header, data read (directly or through the gap
    // list, with zero fill at the stream's end), optional 16-bit word swap or sample swap.
    int32_t WriteAudioPack(uint8_t stream, uint8_t streamID, const uint8_t* privateHeader, uint32_t privateSize,
                           uint32_t dataBytes, uint64_t pts27, uint64_t secondTime27, uint32_t shortBy,
                           uint16_t frames, uint8_t extension, uint8_t streamEnd, bool contiguous, bool zeroFill,
                           uint32_t swapBits, PackLayout::StreamKind kind);
    void ReadAudioData(uint8_t stream, uint8_t* destination, uint32_t count, uint8_t streamEnd, bool contiguous);
    NavPackPatch::PatchWriter Patcher()
    {
        return [this](const void* bytes, uint32_t length, uint64_t position) { Write(bytes, length, position, 0); };
    }

    CHD_DVDMuxer* m_pMuxer = nullptr;
    CVOBFileSet m_Files;
    uint64_t m_nOutFilePos = 0;
    uint64_t m_nInitOutFilePos = 0;
    uint64_t m_nPrevPCIDataStartOffset = 0;
    uint64_t m_nCurrDSIDataStartOffset = 0;
    uint32_t m_nVOBUStartLBN = 0;
    uint32_t m_nVOBU_LB_Counter = 0;
    uint32_t m_nTotalVOBUFrames = 0;
    CHDPackFormat m_Format;
    uint8_t m_aPackHeader[PackLayout::kPackHeaderSize] = {};
    uint64_t m_nPackSCRSource = 0;
    uint64_t m_nSeqEndTime = 0;
    uint64_t m_nSPPTSOffset = 0;
    uint8_t m_aSeqHeaderBuf[140] = {};
    uint32_t m_nSeqHeaderSize = 0;
    uint8_t m_aSeqExtBuf[10] = {};
    uint8_t m_bVideoStampsHeld = 0;
    uint64_t m_nHeldVideoPTS = 0;
    uint64_t m_nHeldVideoDTS = 0;
    uint32_t m_nVideoSkipLength = 0;
    uint64_t m_nVideoSkipPos = 0;
    uint8_t m_bFirstVideoPack = 0;
    uint8_t m_bVOBU_PTMUpdated = 0;
    uint32_t m_nCurrVOBUSize = 0;
    uint32_t m_nFirstVOBUSize = 0;
    uint32_t m_nCellLBTotal = 0;
    HD_VOBFILE_VIDEO_INFO_STRUCT m_rVobVideoInfoStruct[HD_MAX_NUM_ANGLES];
    uint8_t m_bSaveNonVideoPacks = 1;
    CSavedPackMap m_SavedPacks{"HDMuxer/HDVOBFile"};
    CSubPicRateQueue m_SubPicRate{"HDMuxer/HDVOBFile"};
    CHDNavRewriteHelper m_rNavRewriteHelper;
    uint16_t m_nPatchDSIAngleID = kNoSkipAngle;
    std::deque<uint64_t> m_rVOBUEndTimeDQ[HD_MAX_NUM_ANGLES];
    std::deque<uint64_t> m_rPREUSRIPosDQ;
    std::deque<uint32_t> m_rPREUStartPTMDQ;
    uint8_t m_bPendingAGLIWrite = 0;
    uint64_t m_nPendingAGLIPos = 0;
    uint8_t m_bHLIFirstVobuInCell[HD_MAX_NUM_ANGLES] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t m_bUnitSizeKnown = 0;
    uint8_t m_bUnitStartMark = 0;
    uint32_t m_nNumSRIPatched = 0;
    uint32_t m_nUnitEndLBN = 0;
    uint32_t m_nFirstVOBUStartPTM = 0;
    uint8_t m_bFirstVOBUStartKnown = 0;
    std::deque<double> m_dVOBUStartPTMQueue; // never filled: the rewrite helper answers the steps
};
