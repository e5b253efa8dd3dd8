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
#include "Muxer/VOBFileSet.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class CHD_DVDMuxer;
class CStdFile;
struct AUX_DATA_FEED_STRUCT;

using HD_NONVIDEO_PACK_DESC = NONVIDEO_PACK_DESC;
constexpr uint16_t HD_NV_NAV_PACK = NV_NAV_PACK;
constexpr uint32_t kHDDSIImageSize = 546;
constexpr uint32_t kHDPCIImageSize = 979;

// An A_SYNCA entry of a navigation pack that waits for its audio pack.
struct HD_PREV_ASYNC_INFO_STRUCT {
    uint32_t navPack = 0;   // relative block of the navigation pack
    uint32_t time = 0;      // 90 kHz
    uint64_t patchPos = 0;  // where the entry is written
};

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
    std::multimap<uint32_t, std::unique_ptr<HD_PREV_ASYNC_INFO_STRUCT>> rAudioSyncRequests[8];
    std::vector<std::unique_ptr<HD_CELL_BEGIN_END_STRUCT>> rCellBegEndList;
    std::deque<std::unique_ptr<HD_SP_PTS_CHECK_STRUCT>> rSPPTSCheckDQ;
    uint32_t nCellVOBU_LB_Counter = 0;
    uint64_t nPrevPCIDataStartOffset = 0;
    uint8_t rPCIImage[kHDPCIImageSize] = {};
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

private:
    // The multiplexer's current angle and its state (MUXER_INTERNAL_ERROR when missing).
    uint16_t CurrentAngle() const;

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
};
