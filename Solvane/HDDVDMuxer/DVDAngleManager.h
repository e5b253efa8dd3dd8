// Everything the multiplexer engine knows about one angle of the title it multiplexes: the angle's
// video input, the audio and subpicture inputs packed into its stream (shared with the other angles,
// each angle reading them through its own reader), the angle's system clock and initial delay, the
// navigation pack reused for each of its VOBUs, and the cell, program and VOB numbering and the PCI
// and GCI records that go into that pack.
//
// Per pack the manager says which stream goes next (the earliest deadline, non-video first on a tie,
// audio before subpicture, the video only while its decoder buffer has room) and moves the clock on.
// Per VOBU it decides where the VOBU may end (chapter points, expanded stills, the end of the video,
// half-second VOBUs for the audio that outlasts it), how long it is and what its navigation pack says;
// per interleaved unit whether the rest of a cell is too small for another unit; in a mixed-angle
// title (secondary angles with blank stretches) which cells start a new VOB; and how a secondary angle
// follows the main angle's clock and non-video packs.
//
// Stream numbers: 0-8 the angle's video, 16-23 audio (index number - 16), 32-63 subpicture and
// highlight (index number - 32), 64 no pack ready; any other number is unknown.
//
// The clock (SCR) counts bytes sent at the mux rate; times are 27 MHz counts unless a name says 90 kHz.
// No lock: set-up runs before the worker, then only the worker calls, except AttachSubPicInput from
// the feeding thread (the subpicture list holds the feed lock).
#pragma once

#include "HDDVDMuxer/DVDInputStreamList.h"
#include "HDDVDMuxer/DVDVideoInput.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDDVDMuxer/StdBuf.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class CNavPack;
class CPciData;
class CGciData;
class CHDCloseCaptionParser;

// Internal results of the VOBU search (not in the status table).
constexpr int32_t NO_VIDEO_LEFT_ERR = NO_AU_AVAILABLE_ERR;       // the video part of the title is over
constexpr int32_t BLANK_AU_IN_ANGLE_ERR = int32_t(0xC1070084); // this angle has no VOBU here

class CDVDAngleManager {
public:
    static constexpr uint16_t kNoPack = 64;
    static constexpr uint16_t kAudioBase = 16;
    static constexpr uint16_t kSubPicBase = 32;
    static constexpr uint32_t kMaxPrograms = 256;
    static constexpr double kClock = 27000000.0;
    static constexpr double kMinMuxRate = 1000000.0;
    // Output formats: DVD-Video, HD DVD with MPEG-2 video, with H.264 video, a further HD format.
    enum eCompTypeForMuxOutFormat : int32_t { kOutDVDVideo = 0, kOutHDMPEG2 = 1, kOutHDAVC = 2, kOutHDOther = 3 };

    explicit CDVDAngleManager(bool hd);
    virtual ~CDVDAngleManager();
    CDVDAngleManager(const CDVDAngleManager&) = delete;
    CDVDAngleManager& operator=(const CDVDAngleManager&) = delete;

    // ---- Set-up (the multiplexer base, before the worker starts) ----
    int32_t AttachVideoInput(CDVDVideoInput* video);
    int32_t AttachAudioInput(CDVDAudioInput* audio);
    void SetSequentialReadOption(bool on);
    // At least 1,000,000 bytes per second; given to every input as well.
    void SetMuxRateBytes(double rate);
    void CopyAudioInputList(CDVDAudioInputList* target) const;
    void SetMuxOutputFormat(eCompTypeForMuxOutFormat format);
    eCompTypeForMuxOutFormat GetMuxOutputFormat() const { return m_eMuxOutputFormat; }
    // Throws CStdException INVALID_FRAME_RATE for a frame duration of 2,700,000 ticks or more.
    void CalculateInitialDelay(bool mainAngle);
    double GetDefaultDelay();
    void SetUOPArray(const uint32_t* masks);
    void SetAPSTypeArray(const uint8_t* types);
    void SetFirstProgramUOPs(uint32_t bits) { m_nFirstProgramUOPs = bits; }
    void SetLastProgramUOPs(uint32_t bits) { m_nLastProgramUOPs = bits; }
    void SetMultiAngleMultiplexing(bool on) { m_bMultiAngleMux = on; }
    bool IsMultiAngleMultiplexing() const { return m_bMultiAngleMux; }
    // 0, or why this angle cannot be muxed with the main angle (frame rate, initial delays, GOP and
    // sequence header counts); INVALID_PARAMETER_ERR without a main angle or video.
    int64_t CheckAngleCompatibility(CDVDAngleManager* mainAngle);
    // Every angle against angle 0, before anything is written: the first refusal, else 0.
    static int32_t CheckAnglesCompatibility(const std::vector<CDVDAngleManager*>& angles);
    int32_t AttachCCParser(CHDCloseCaptionParser* parser);
    int32_t AttachSubPicInput(CDVDSubPicInput* input, bool highlight);
    // Records by cell number; the manager copies them.
    void FeedPCIData(const std::map<uint16_t, CPciData*>& records);
    void FeedGCIData(const std::map<uint16_t, CGciData*>& records);
    void SetAngleIndex(uint8_t index) { m_nAngleIndex = index; }
    uint8_t GetAngleIndex() const { return m_nAngleIndex; }
    void SetLongestAudio(const CFrameSCRPair& pair) { m_rLongestAudio = pair; }
    void SetVOBNumber(uint8_t vob) { m_nVOBID = vob; m_nLastVOBID = vob; }

    // ---- Clock ----
    double GetCurrSCRIn27MHz() const { return double(m_nSCR) * kClock / m_dMuxRate; }
    double GetCurrVOBSCR() const;
    uint32_t GetCurrSCRIn90kHz() const { return uint32_t(GetCurrVOBSCR() / 300.0); }
    double GetPTSInCurrVOB(uint16_t stream);
    double GetDTSInCurrVOB(uint16_t stream);
    // The PTS of the audio or subpicture stream's frame in progress (its last completed frame while
    // none has started), within the current VOB; 0 for other streams.
    double GetCurrFramePTSInCurrVOB(uint16_t stream);
    uint64_t CalculateFrameGridTime(uint64_t t) const;
    uint64_t GetSCR() const { return m_nSCR; }
    void SetSCR(uint64_t scr) { m_nSCR = scr; }
    // The packetizer wrote one pack (or the worker let one pack slot pass).
    void AddPackToSCR() { m_nSCR += 2048; }
    void UpdateSCR();

    // ---- Packs ----
    uint16_t PickNextPackToGo();
    int32_t UpdateForNextPack(uint16_t stream, uint32_t bytes, uint32_t packCount);
    bool IsCurrVOBUDone();
    uint32_t EstimateCurrVobuSizeInBytes();
    bool IsVideoDone();
    bool IsSecondaryAngleVideoDone();
    int32_t GetProgress();
    int32_t UpdateNextPacketCycles();
    // The worker wrote this VOBU's navigation pack.
    void NavPackWritten();

    // ---- Per-stream questions of the packetizer ----
    uint16_t GetNextPayloadSize(uint16_t stream, uint16_t& unfilled);
    uint8_t GetSubStreamID(uint16_t stream);
    bool IsPESExtensionExpected(uint16_t stream);
    bool IsPacketTimestamp(uint16_t stream);
    int32_t GetStreamFileFormat(uint16_t stream);
    uint32_t GetTotalNumFrames(uint16_t stream);
    uint32_t GetSTDBufSizeForPESExtension(uint16_t stream);
    int32_t GetPCMParameters(uint16_t stream, PES_PRIVATE_PCM_DATA* header);
    int32_t GetHDPCMParameters(uint16_t stream, HD_PES_PRIVATE_PCM_DATA* header);
    // Sub-stream number (AC-3 on HD with 0x40), frame headers and first access unit pointer of the
    // stream's next payload. INVALID_PARAMETER_ERR for no record or a stream that is not audio.
    int32_t GetAC3Parameters(uint16_t stream, PES_PRIVATE_AC3_DATA* header);
    int32_t GetDTSParameters(uint16_t stream, PES_PRIVATE_DTS_DATA* header);

    // ---- Cells, programs, navigation records ----
    void IncrementCellID();
    uint32_t GetCurrUOPs() const;
    void UpdatePCIDataStruct();
    void ResetPCIData();
    void UpdateGCIDataStruct();
    void DeletePCIDataStructs();
    void DeleteGCIDataStructs();
    void ResetEndOfRefFrameFlag();
    void IncrementNumVideoAUProcessed();
    int32_t PeekVideoAUDescAtSCR(CAUDesc* desc, uint64_t scr);

    // ---- VOBU boundaries and interleaving ----
    // Throws CStdException MUXER_INTERNAL_ERROR when a frame has no descriptor.
    int32_t AdjustChapterPoints(const std::deque<uint32_t>* frames);
    void AdjustExpandedStillInfoList(const std::deque<uint32_t>* frames);
    void ConstructMixedAngleBlockMap();
    void CopyMixedAngleBlockMap(const std::deque<uint32_t>& map) { m_MixedAngleBlockMap = map; }
    void AdjustVOBEndTime(double time, bool initial);
    bool IsMixedAngleMultiplexing() const { return !m_MixedAngleBlockMap.empty() && m_MixedAngleBlockMap.front() != 0; }
    uint32_t EstimateVideoDataAllowableForVOBU(const CAUDesc* mainAU);
    int32_t DetermineVOBULength(uint32_t allowance);
    int32_t GetNextPotentialVOBUBoundary(CFrameSCRPair* pair, bool& still);
    bool VerifyLastVOBUInCurrProgram();
    bool IsNextILVUSizeTooSmall();
    void SetSCROffsetForNewVOB(uint64_t scrBytes);
    void MarkCurrVOBUEnd();
    void CopyNonVideoPackFootprint(const std::deque<uint64_t>& source);
    void ChangeReaderIDForNonVideoInputs(uint16_t reader);
    void RenewNonVideoCacheObjects();
    void SyncReraderInfoWithMainReader();
    void MarkCurrElementsAsLastInVOBU(uint8_t index);
    void IncrementVobuIndexInAngleBlock();
    void RemoveVobuEndMarkerForSPStream(uint16_t reader);

    // ---- State ----
    CDVDVideoInput* GetVideoInput() const { return m_pVideoInput; }
    CDVDAudioInputList& AudioInputs() { return m_rAudioInputList; }
    CDVDSubPicInputList& SubPicInputs() { return m_rSubPicInputList; }
    CNavPack* GetNavPack() const { return m_pNavPack.get(); }
    CFrameSCRPairList& ChapterList() { return m_rChapterList; }
    CFrameSCRPairList& ExpandedStillList() { return m_rExpandedStillList; }
    CAUSequence& ChapterStartDescList() { return m_rChapterStartDescList; }
    const std::deque<uint32_t>& MixedAngleBlockMap() const { return m_MixedAngleBlockMap; }
    double GetMuxRateBytes() const { return m_dMuxRate; }
    double GetInitialDelay() const { return m_dInitialDelay; }
    double GetAudioStartShift() const { return m_dAudioStartShift; }
    double GetVideoDelayShift() const { return m_dVideoDelayShift; }
    double GetMinVOBUDuration() const { return m_dMinVOBUDuration; }
    uint32_t GetFrameDuration() const { return m_nFrameDuration; }
    uint32_t GetVOBStartTime() const { return m_nVOBStartTime; }
    uint32_t GetVOBEndTime() const { return m_nVOBEndTime; }
    void SetVOBEndTime(uint32_t t) { m_nVOBEndTime = t; }
    uint64_t GetVOBUEnd() const { return m_nVOBUEnd; }
    void SetVOBUEnd(uint64_t end) { m_nVOBUEnd = end; }
    uint8_t GetCellID() const { return m_nCellID; }
    uint8_t GetVOBID() const { return m_nVOBID; }
    uint8_t GetProgramID() const { return m_nProgramID; }
    uint8_t GetNumPrograms() const { return m_nNumPrograms; }
    void SetNumPrograms(uint8_t n) { m_nNumPrograms = n; }
    uint32_t GetVobuCount() const { return m_nVobuCount; }
    bool IsFirstVOBUInCell() const { return m_bFirstVOBUInCell; }
    bool IsLastVOBUInProgramAhead() const { return m_bLastVOBUInProgramAhead; }
    void ClearLastVOBUInProgramAhead() { m_bLastVOBUInProgramAhead = false; }
    // Presentation time of the cell so far (90 kHz), for the navigation packs' C_ELTM.
    uint64_t GetCellElapsedTime() const { return m_nCellElapsedTime; }
    void AddCellElapsedTime(uint64_t t) { m_nCellElapsedTime += t; }
    uint32_t GetSCROffsetFor90kHz() const { return m_nSCROffsetForNewVOB90kHz[0]; }
    double GetSCROffsetIn27MHz() const { return m_dSCROffsetForNewVOBIn27MHz; }
    double GetPTSDTSOffsetIn27MHz() const { return m_dPTSDTSOffsetForNewVOBIn27MHz; }
    const std::deque<uint64_t>& NonVideoPackFootprint() const { return m_NonVideoPackFootprint; }
    size_t GetNumPendingPCI() const { return m_PendingPCI.size(); }
    size_t GetNumPendingGCI() const { return m_PendingGCI.size(); }
    bool IsHD() const { return m_bHD; }
    CCompileStatistics& Statistics() { return m_rStatistics; }

private:
    // Video for 0-8, else the list and index of an audio or subpicture stream number.
    CDVDInputStreamList* ListOf(uint16_t stream, uint16_t& index);
    bool IsVideoStream(uint16_t stream) const { return stream <= 8; }
    // The video has nothing left to multiplex.
    bool VideoHasNoMore();
    double BytesToTicks(double bytes) const { return bytes * kClock / m_dMuxRate; }
    CPciData* NewPCI(const CPciData* from) const;

    CCompileStatistics m_rStatistics;
    CDVDVideoInput* m_pVideoInput = nullptr;
    CDVDAudioInputList m_rAudioInputList{false};
    CDVDSubPicInputList m_rSubPicInputList{false};
    bool m_bFirstVOBUInCell = true;
    bool m_bMultiAngleMux = false;
    uint32_t m_nFrameDuration = 1;
    uint32_t m_nTotalVideoFrames = 0;
    uint32_t m_nVOBStartTime = 0;
    uint32_t m_nVOBEndTime = 0xFFFFFFFF;
    std::unique_ptr<CNavPack> m_pNavPack;
    double m_dMuxRate = 1.0;
    double m_dAudioStartShift = 0;
    double m_dVideoDelayShift = 0;
    double m_dwVideoStartDTSDelay = 0;
    CFrameSCRPairList m_rChapterList;
    CFrameSCRPairList m_rExpandedStillList;
    double m_dMinVOBUDuration = 10800000.0;
    double m_dInitialDelay = 0;
    int32_t m_nIdlePackSlots = 0;
    CFrameSCRPair m_rLongestAudio;
    uint64_t m_nSCR = 0;
    uint64_t m_nCellElapsedTime = 0;
    uint64_t m_nVOBUEnd = 0;
    uint8_t m_nCellID = 1;
    uint8_t m_nVOBID = 1;
    uint8_t m_nProgramID = 1;
    uint8_t m_nNumPrograms = 1;
    uint8_t m_nAngleIndex = 0;
    uint8_t m_nLastVOBID = 1;
    std::map<uint16_t, CPciData*> m_PendingPCI;
    std::map<uint16_t, CGciData*> m_PendingGCI;
    uint32_t m_nProgramUOPs[kMaxPrograms] = {};
    uint32_t m_nFirstProgramUOPs = 0;
    uint32_t m_nLastProgramUOPs = 0;
    uint8_t m_nProgramAPSTypes[kMaxPrograms] = {};
    eCompTypeForMuxOutFormat m_eMuxOutputFormat = kOutDVDVideo;
    bool m_bLastVOBUInProgramAhead = false;
    bool m_bHD = false;
    uint32_t m_nSCROffsetForNewVOB90kHz[2] = {};
    double m_dSCROffsetForNewVOBIn27MHz = 0;
    double m_dPTSDTSOffsetForNewVOBIn27MHz = 0;
    std::deque<uint32_t> m_MixedAngleBlockMap;
    CAUSequence m_rChapterStartDescList;
    std::deque<uint64_t> m_NonVideoPackFootprint;
    uint32_t m_nVobuCount = 0;
};
