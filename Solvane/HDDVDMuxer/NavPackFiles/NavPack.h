// One navigation pack (NV_PCK) of the multiplexer engine: the 2048-byte pack at the start of every
// VOBU, in the DVD-Video form (CSDNavPack: pack header, system header, PCI and DSI packets) and the HD
// DVD form (CHDNavPack: pack header, system header, GCI, PCI and DSI packets).
//
// The engine keeps one working pack per angle and fills it through the setters while it lays out a
// VOBU; the packetizer writes the pack header and the result of Dump; the navigation rewriter keeps a
// copy made by assignment, completes its search and interleave fields and has it written again at
// 2048 x NV_PCK_LBN. The DSI_GI and SYNCI of the working pack still describe the previous VOBU when
// the next one starts: CopyDSIPatchedFields hands them to the stored pack, ResetDSIPatchedFields and
// ResetForReuse clear them.
#pragma once

#include "HDDVDMuxer/NavPackFiles/NavDSI.h"
#include "HDDVDMuxer/NavPackFiles/NavPCI.h"

#include <memory>

class CTimeCode;

class CNavPack : public CNavPackBase {
public:
    static constexpr uint32_t kPackHeaderSize = 14;
    static constexpr uint32_t kPackSize = 2048;

    ~CNavPack() override = default;
    uint32_t Size() const override { return 0; }
    virtual void ResetForReuse();
    // The fixed system header with audio_bound 0; the argument is not used.
    virtual void SystemHeaderInit(uint32_t) {}
    // audio_bound = count modulo 16.
    virtual void SetAudioBound(uint16_t) {}
    // The data part of a fed PCI record (null changes nothing).
    virtual void CopyPCIData(const CPciData* data);
    // DVD-Video: bits 7..6 of the PCI_GI VOBU_CAT. HD DVD: NOT_IMPLEMENTED_ERR is thrown.
    virtual void SetVobuCat(uint8_t cat) { m_pNavPCI->GetPciGi().SetVobuCat(cat); }
    virtual uint8_t GetVobuCat() const { return m_pNavPCI->GetPciGi().GetVobuCat(); }
    // Called on the last stored pack with the working pack: takes its DSI_GI and SYNCI, keeping an own
    // nonzero VOBU_EA.
    virtual void CopyDSIPatchedFields(const CNavPack* working);
    virtual void ResetDSIPatchedFields();
    // Highlight values: DVD-Video in the PCI's HLI; HD DVD in the pack (never written with it).
    virtual void SetHLIStatus(uint16_t status) { m_pNavPCI->GetPciData().SetHLIStatus(status); }
    virtual uint16_t GetHLIStatus() const { return m_pNavPCI->GetPciData().GetHLIStatus(); }
    virtual void SetHLIStartPTM(uint32_t t) { m_pNavPCI->GetPciData().SetHLIStartPTM(t); }
    virtual uint32_t GetHLIStartPTM() const { return m_pNavPCI->GetPciData().GetHLIStartPTM(); }
    virtual void SetHLIEndPTM(uint32_t t) { m_pNavPCI->GetPciData().SetHLIEndPTM(t); }
    virtual uint32_t GetHLIEndPTM() const { return m_pNavPCI->GetPciData().GetHLIEndPTM(); }
    virtual void SetButtonSelectEndPTM(uint32_t t) { m_pNavPCI->GetPciData().SetButtonSelectEndPTM(t); }
    virtual uint32_t GetButtonSelectEndPTM() const { return m_pNavPCI->GetPciData().GetButtonSelectEndPTM(); }
    virtual void SetHLICmdChangeStartPTM(uint32_t) {}
    virtual uint32_t GetHLICmdChangeStartPTM() const { return 0; }

    // ---- Fields the engine fills while it lays out a VOBU ----
    void SetSCR(uint32_t scr) { m_pNavDSI->GetDsiGi().SetSCR(scr); }
    // NV_PCK_LBN of the PCI_GI and the DSI_GI.
    void SetLBN(uint32_t lbn);
    uint32_t GetLBN() const { return m_pNavDSI->GetLBN(); }
    // NV_PCK_LBN as the PCI_GI records it: where the pack is rewritten once its search data is known.
    uint32_t GetPCILBN() const { return m_pNavPCI->GetPciGi().GetLBN(); }
    void SetVobuEA(uint32_t ea) { m_pNavDSI->GetDsiGi().SetVobuEA(ea); }
    uint32_t GetVobuEA() const { return m_pNavDSI->GetDsiGi().GetVobuEA(); }
    void SetVobuUopCtl(uint32_t uops) { m_pNavPCI->GetPciGi().SetVobuUopCtl(uops); }
    void SetVobIDN(uint16_t vob) { m_pNavDSI->GetDsiGi().SetVobIDN(vob); }
    void SetCellID(uint16_t cell) { m_pNavDSI->SetCellID(cell); }
    // C_ELTM of the DSI_GI and the PCI_GI.
    void SetCellElapsedTime(const CTimeCode* time);
    // Times are stored less m_nTimeOffset; a start or end time below a nonzero offset is logged and
    // not stored, a sequence end time below it is stored as given.
    void SetVobuStartTime(uint32_t t);
    void SetVobuEndTime(uint32_t t);
    void SetVobuSeqEndTime(uint32_t t);
    void SetVOBStartTime(uint32_t t);
    void SetVOBEndTime(uint32_t t);
    // Absolute block of the last pack of the reference picture; stored relative to NV_PCK_LBN.
    void Set1stRefEndAddr(uint32_t lbn) { SetRefEndAddr(0, lbn); }
    void Set2ndRefEndAddr(uint32_t lbn) { SetRefEndAddr(1, lbn); }
    void Set3rdRefEndAddr(uint32_t lbn) { SetRefEndAddr(2, lbn); }
    void ResetRefEndAddresses();
    // VOBU_SML_CAT bits; set only while m_bInterleaved is set, cleared otherwise.
    void SetVOBUCatPreUnitFlag(int8_t on) { SetSmlCatFlag(CSmlPbi::kPreUnit, on); }
    void SetVOBUCatUnitStartFlag(int8_t on) { SetSmlCatFlag(CSmlPbi::kUnitStart, on); }
    void SetVOBUCatUnitEndFlag(int8_t on) { SetSmlCatFlag(CSmlPbi::kUnitEnd, on); }
    // Audio sync address of a stream without its flag bit; 0 without a SYNCI.
    uint16_t GetAudioSyncAddr(uint16_t stream) const;
    // The rewriter's rules for HD packs: the exist flags of the 19 forward (backward) time entries off.
    void ApplyNewForwardSRIRuleForHDDSI() { m_pNavDSI->GetVobuSri().TurnOffFwdExist1FlagForAllFWDIn(); }
    void ApplyNewBackwardSRIRuleForHDDSI() { m_pNavDSI->GetVobuSri().TurnOffBwdExist1FlagForAllFWDIn(); }
    // Pack offsets of SML_PBI and SML_AGLI, which the packetizer patches in packs already written.
    uint32_t GetSML_PBI_StructOffset() const { return SmlPbiOffset(m_bIsHD); }
    uint32_t GetSML_AGLI_StructOffset() const { return SmlAgliOffset(m_bIsHD); }
    static constexpr uint32_t SmlPbiOffset(bool hd) { return hd ? 1326 : 1063; }
    static constexpr uint32_t SmlAgliOffset(bool hd) { return hd ? 1602 : 1211; }

    // The packetizer writes the pack header here before every Dump.
    uint8_t* GetPackHeader() { return m_aPackHeader; }
    CNavPCI& GetNavPCI() const { return *m_pNavPCI; }
    CNavDSI& GetNavDSI() const { return *m_pNavDSI; }

    uint32_t m_nFwdSRIIndex = 0;     // next forward VOBU_SRI index the rewriter fills (0: next-VOBU entries)
    uint32_t m_nBwdSRIIndex = 0;
    uint32_t m_nILVUCount = 0;       // interleaved unit of the VOBU
    uint32_t m_nVobuTableTimeBase = 0; // SCR offset of the VOB, added back for the VOBU table
    uint32_t m_nTimeOffset = 0;      // SCR offset of the VOB, taken off every time set (0: none)
    uint8_t m_bFwdSRIDone = 0;
    uint8_t m_bBwdSRIDone = 0;
    uint8_t m_bEndMarker = 0;        // the closing marker of a stream: never written
    uint8_t m_bHasVideo = 1;
    uint8_t m_bInterleaved = 1;
    uint8_t m_bLastProgram = 0;
    uint8_t m_bChapterListEmpty = 0; // no chapter point is left after this VOBU
    uint8_t m_bFirstVobuInCell = 0;
    uint8_t m_bLastVobuInCell = 0;
    uint16_t m_nProgramNo = 1;       // 1-based
    uint16_t m_nAngleNo = 0;
    uint8_t m_bIsHD = 0;
    uint8_t m_bApplyFwdSRIRule = 0;
    uint8_t m_bApplyBwdSRIRule = 0;

protected:
    CNavPack() = default;
    // The members above to their fresh values, and fresh PCI and DSI records.
    void InitPack(std::unique_ptr<CNavPCI> pci, std::unique_ptr<CNavDSI> dsi);
    void AssignPack(const CNavPack& other);
    uint8_t* DumpPacketsAfterHeaders(uint8_t* p) const;

    uint8_t m_aPackHeader[kPackHeaderSize] = {};
    std::unique_ptr<CNavPCI> m_pNavPCI;
    std::unique_ptr<CNavDSI> m_pNavDSI;

private:
    void SetRefEndAddr(int n, uint32_t lbn);
    void SetSmlCatFlag(uint16_t bit, int8_t on);
    bool TakeOffset(uint32_t& t) const;
};

class CSDNavPack : public CNavPack {
public:
    static constexpr uint32_t kSystemHeaderSize = 24;
    static constexpr uint32_t kAudioBoundByte = 9;

    CSDNavPack() { CSDNavPack::Init(); }
    void Init() override;
    uint32_t Size() const override;
    uint8_t* Dump(void* out) const override;
    void SystemHeaderInit(uint32_t) override;
    void SetAudioBound(uint16_t count) override;
    CSDNavPack& operator=(const CSDNavPack& other);

private:
    uint8_t m_aSystemHeader[kSystemHeaderSize] = {};
};

class CHDNavPack : public CNavPack {
public:
    static constexpr uint32_t kSystemHeaderSize = 27;
    static constexpr uint32_t kAudioBoundByte = 9;

    CHDNavPack() { CHDNavPack::Init(); }
    void Init() override;
    uint32_t Size() const override;
    uint8_t* Dump(void* out) const override;
    void SystemHeaderInit(uint32_t) override;
    void SetAudioBound(uint16_t count) override;
    void CopyPCIData(const CPciData* data) override;
    void SetVobuCat(uint8_t cat) override;
    uint8_t GetVobuCat() const override;
    void CopyDSIPatchedFields(const CNavPack* working) override;
    void ResetDSIPatchedFields() override;
    void SetHLIStatus(uint16_t status) override { m_HLIInfo.status = uint16_t(status & 0x03); }
    uint16_t GetHLIStatus() const override { return m_HLIInfo.status; }
    void SetHLIStartPTM(uint32_t t) override;
    uint32_t GetHLIStartPTM() const override { return m_HLIInfo.startPTM; }
    void SetHLIEndPTM(uint32_t t) override { m_HLIInfo.endPTM = t; }
    uint32_t GetHLIEndPTM() const override { return m_HLIInfo.endPTM; }
    void SetButtonSelectEndPTM(uint32_t t) override { m_HLIInfo.buttonSelectEndPTM = t; }
    uint32_t GetButtonSelectEndPTM() const override { return m_HLIInfo.buttonSelectEndPTM; }
    void SetHLICmdChangeStartPTM(uint32_t t) override { m_HLIInfo.cmdChangeStartPTM = t; }
    uint32_t GetHLICmdChangeStartPTM() const override { return m_HLIInfo.cmdChangeStartPTM; }
    CHDNavPack& operator=(const CHDNavPack& other);
    // The 256 bytes of a fed GCI record (null changes nothing).
    void CopyGCIData(const CGciData* data);

    CHDNavGCI& GetNavGCI() { return m_NavGCI; }

private:
    // The highlight values of the VOBU, kept in memory only.
    struct HLIInfo {
        uint16_t status = 0;
        uint32_t startPTM = 0;
        uint32_t endPTM = 0;
        uint32_t buttonSelectEndPTM = 0;
        uint32_t cmdChangeStartPTM = 0;
    };

    CHDNavGCI m_NavGCI;
    HLIInfo m_HLIInfo;
    uint8_t m_aSystemHeader[kSystemHeaderSize] = {};
};
