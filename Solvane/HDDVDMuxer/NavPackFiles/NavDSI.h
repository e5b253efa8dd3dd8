// The DSI packet of a navigation pack (data search information): general information (DSI_GI),
// seamless playback (SML_PBI), seamless angle change (SML_AGLI), VOBU search (VOBU_SRI) and
// synchronous information (SYNCI), in the DVD-Video form (CNavDSI, 1024 bytes) and the HD DVD form
// (CHDNavDSI, 761 bytes, with 128 reserved bytes after SML_PBI and a 168-byte SYNCI).
//
// The engine fills the records while it lays out a VOBU; the navigation rewriter completes the
// search and interleave fields of stored packs once later VOBUs are known.
#pragma once

#include "HDDVDMuxer/NavPackFiles/NavPackBase.h"

#include <memory>
#include <vector>

class CTimeCode;

// ---- DSI_GI (32 bytes) ----
class CDsiGi : public CNavPackBase {
public:
    static constexpr uint32_t kSize = 32;
    static constexpr uint32_t NV_PCK_SCR = 0;
    static constexpr uint32_t NV_PCK_LBN = 4;
    static constexpr uint32_t VOBU_EA = 8;
    static constexpr uint32_t VOBU_1STREF_EA = 12;
    static constexpr uint32_t VOBU_2NDREF_EA = 16;
    static constexpr uint32_t VOBU_3RDREF_EA = 20;
    static constexpr uint32_t VOBU_VOB_IDN = 24;
    static constexpr uint32_t VOBU_C_IDN_HIGH = 26; // HD: bits 11..8 of the cell number in bits 3..0
    static constexpr uint32_t VOBU_C_IDN = 27;
    static constexpr uint32_t C_ELTM = 28;

    CDsiGi() { CDsiGi::Init(); }
    void Init() override;
    uint32_t Size() const override { return kSize; }
    uint8_t* Dump(void* out) const override { return NavBytes::DumpBytes(out, m_b, kSize); }

    virtual void SetCellID(uint16_t cell) { m_b[VOBU_C_IDN] = uint8_t(cell); }
    virtual uint16_t GetCellID() const { return m_b[VOBU_C_IDN]; }
    virtual void SetCellElapsedTime(const CTimeCode* time);
    CTimeCode* GetCellElapsedTime(CTimeCode* time) const { return time; }
    CDsiGi& operator=(const CDsiGi& other)
    {
        std::memcpy(m_b, other.m_b, kSize);
        return *this;
    }

    void SetSCR(uint32_t scr) { NavBytes::PutBE32(m_b + NV_PCK_SCR, scr); }
    uint32_t GetSCR() const { return NavBytes::GetBE32(m_b + NV_PCK_SCR); }
    void SetLBN(uint32_t lbn) { NavBytes::PutBE32(m_b + NV_PCK_LBN, lbn); }
    uint32_t GetLBN() const { return NavBytes::GetBE32(m_b + NV_PCK_LBN); }
    void SetVobuEA(uint32_t ea) { NavBytes::PutBE32(m_b + VOBU_EA, ea); }
    uint32_t GetVobuEA() const { return NavBytes::GetBE32(m_b + VOBU_EA); }
    // n = 0, 1, 2: the end address of the first, second or third reference picture.
    void SetRefEndAddr(int n, uint32_t ea) { NavBytes::PutBE32(m_b + VOBU_1STREF_EA + 4 * n, ea); }
    uint32_t GetRefEndAddr(int n) const { return NavBytes::GetBE32(m_b + VOBU_1STREF_EA + 4 * n); }
    void SetVobIDN(uint16_t vob) { NavBytes::PutBE16(m_b + VOBU_VOB_IDN, vob); }
    uint16_t GetVobIDN() const { return NavBytes::GetBE16(m_b + VOBU_VOB_IDN); }
    const uint8_t* Bytes() const { return m_b; }

protected:
    uint8_t m_b[kSize] = {};
};

class CHDDsiGi : public CDsiGi {
public:
    CHDDsiGi() { CHDDsiGi::Init(); }
    void Init() override;
    void SetCellID(uint16_t cell) override;
    uint16_t GetCellID() const override;
    void SetCellElapsedTime(const CTimeCode* time) override;
};

// ---- SML_PBI (148 bytes) ----
class CSmlPbi : public CNavPackBase {
public:
    static constexpr uint32_t kSize = 148;
    static constexpr uint32_t VOBU_SML_CAT = 0;
    static constexpr uint32_t ILVU_EA = 2;
    static constexpr uint32_t NXT_ILVU_SA = 6;
    static constexpr uint32_t NXT_ILVU_SZ = 10;
    static constexpr uint32_t VOB_V_S_PTM = 12;
    static constexpr uint32_t VOB_V_E_PTM = 16;
    // Bits of VOBU_SML_CAT.
    static constexpr uint16_t kPreUnit = 0x8000;
    static constexpr uint16_t kInterleavedUnit = 0x4000;
    static constexpr uint16_t kUnitStart = 0x2000;
    static constexpr uint16_t kUnitEnd = 0x1000;

    CSmlPbi() { CSmlPbi::Init(); }
    void Init() override { std::memset(m_b, 0, kSize); }
    uint32_t Size() const override { return kSize; }
    uint8_t* Dump(void* out) const override { return NavBytes::DumpBytes(out, m_b, kSize); }
    CSmlPbi& operator=(const CSmlPbi& other)
    {
        std::memcpy(m_b, other.m_b, kSize);
        return *this;
    }

    void SetVOBStartTime(uint32_t t) { NavBytes::PutBE32(m_b + VOB_V_S_PTM, t); }
    uint32_t GetVOBStartTime() const { return NavBytes::GetBE32(m_b + VOB_V_S_PTM); }
    void SetVOBEndTime(uint32_t t) { NavBytes::PutBE32(m_b + VOB_V_E_PTM, t); }
    uint32_t GetVOBEndTime() const { return NavBytes::GetBE32(m_b + VOB_V_E_PTM); }
    void SetCategory(uint16_t cat) { NavBytes::PutBE16(m_b + VOBU_SML_CAT, cat); }
    uint16_t GetCategory() const { return NavBytes::GetBE16(m_b + VOBU_SML_CAT); }
    void SetCategoryFlag(uint16_t bit, bool on) { SetCategory(on ? GetCategory() | bit : GetCategory() & ~bit); }
    void SetILVUEndAddr(uint32_t ea) { NavBytes::PutBE32(m_b + ILVU_EA, ea); }
    uint32_t GetILVUEndAddr() const { return NavBytes::GetBE32(m_b + ILVU_EA); }
    void SetNextILVUStartAddr(uint32_t sa) { NavBytes::PutBE32(m_b + NXT_ILVU_SA, sa); }
    uint32_t GetNextILVUStartAddr() const { return NavBytes::GetBE32(m_b + NXT_ILVU_SA); }
    void SetNextILVUSize(uint16_t size) { NavBytes::PutBE16(m_b + NXT_ILVU_SZ, size); }
    uint16_t GetNextILVUSize() const { return NavBytes::GetBE16(m_b + NXT_ILVU_SZ); }

private:
    uint8_t m_b[kSize] = {};
};

// ---- SML_AGLI (54 bytes): nine destinations, angles 1 to 9 ----
class CSmlAgli : public CNavPackBase {
public:
    static constexpr uint32_t kSize = 54;
    static constexpr uint16_t kNumAngles = 9;

    CSmlAgli() { CSmlAgli::Init(); }
    void Init() override { std::memset(m_b, 0, kSize); }
    uint32_t Size() const override { return kSize; }
    uint8_t* Dump(void* out) const override { return NavBytes::DumpBytes(out, m_b, kSize); }
    CSmlAgli& operator=(const CSmlAgli& other)
    {
        std::memcpy(m_b, other.m_b, kSize);
        return *this;
    }

    // Index 0..8; other indexes change nothing and read as 0x7FFFFFFF (address) or 0 (size).
    void SetAngleCDestAddress(uint16_t index, uint32_t address);
    uint32_t GetAngleCDestAddress(uint16_t index) const;
    // A nonzero switch clears bit 31 of the destination, zero sets it.
    void SetAngleCLocation(uint16_t index, int8_t on);
    void SetAngleCDestILVUSize(uint16_t index, uint16_t size);
    uint16_t GetAngleCDestILVUSize(uint16_t index) const;

private:
    uint8_t m_b[kSize] = {};
};

// ---- VOBU_SRI (168 bytes): 42 search entries ----
class CVobuSri : public CNavPackBase {
public:
    static constexpr uint32_t kSize = 168;
    static constexpr uint32_t kNoVOBU = 0x3FFFFFFF;
    static constexpr uint32_t kNoVideoVOBU = 0xBFFFFFFF;
    static constexpr uint32_t kExist = 0x80000000;
    static constexpr uint32_t kSecond = 0x40000000;
    static constexpr uint32_t kNoIndex = 0x3FFFFFFF;

    CVobuSri() { CVobuSri::Init(); }
    void Init() override;
    uint32_t Size() const override { return kSize; }
    uint8_t* Dump(void* out) const override { return NavBytes::DumpBytes(out, m_b, kSize); }
    CVobuSri& operator=(const CVobuSri& other)
    {
        std::memcpy(m_b, other.m_b, kSize);
        m_nSearchCursor = other.m_nSearchCursor;
        return *this;
    }

    // Index 1..15, 20, 60, 120, 240: the entry of that many search units; 0 the next (previous) VOBU
    // with video, -1 the next (previous) VOBU. Other indexes change nothing.
    void SetForwardAddr(int32_t index, uint32_t address, int8_t exist, int8_t second);
    void SetBackwardAddr(int32_t index, uint32_t address, int8_t exist, int8_t second);
    // The whole entry of an index as above; kNoVOBU for an index without an entry.
    uint32_t GetForwardAddr(int32_t index) const;
    uint32_t GetBackwardAddr(int32_t index) const;
    // Clear the exist flag of the 19 forward (backward) time entries.
    void TurnOffFwdExist1FlagForAllFWDIn();
    void TurnOffBwdExist1FlagForAllFWDIn();

    // The time entry that covers n search units from above, and the one before it (kNoIndex at the ends).
    static uint32_t GetNextSRISearchTimeIndex(uint32_t n);
    static uint32_t GetPrevSRISearchTimeIndex(uint32_t n);

    // Stored packs the rewriter's forward search has passed already (kept in memory only).
    uint32_t m_nSearchCursor = 0;

private:
    static int32_t ForwardOffset(int32_t index);
    static int32_t BackwardOffset(int32_t index);
    void Store(int32_t offset, int32_t index, uint32_t address, int8_t exist, int8_t second);

    uint8_t m_b[kSize] = {};
};

// ---- SYNCI (144 bytes; 168 in HD) ----
class CSynci : public CNavPackBase {
public:
    static constexpr uint32_t kSize = 144;
    static constexpr uint32_t kNoAddress = 0x7FFFFFFF;
    static constexpr uint16_t kNumAudio = 8;
    static constexpr uint16_t kNumSubPic = 32;

    CSynci() { CSynci::Init(); }
    void Init() override { std::memset(m_b, 0, kSize); }
    uint32_t Size() const override { return kSize; }
    uint8_t* Dump(void* out) const override { return NavBytes::DumpBytes(out, m_b, kSize); }
    // Clears the entries for the next VOBU.
    virtual void InitForReuse() { Init(); }
    // Stream 0..7. A nonzero switch stores the address with bit 15 clear (the audio follows the
    // navigation pack), zero with bit 15 set. Other streams change nothing and read as 0xFFFF.
    virtual void SetAudioSyncAddr(uint16_t stream, uint16_t address, int8_t after);
    virtual uint16_t GetAudioSyncAddr(uint16_t stream) const;
    // Stream 0..31. A nonzero switch stores the block distance with bit 31 clear (kNoAddress when the
    // distance is 0 or unknown), zero stores it with bit 31 set. Other streams change nothing and read
    // as 0xFFFFFFFF.
    void SetSubPicSyncAddr(uint16_t stream, uint32_t address, int8_t after);
    uint32_t GetSubPicSyncAddr(uint16_t stream) const;
    // The 144 bytes of audio and subpicture entries.
    CSynci& operator=(const CSynci& other)
    {
        std::memcpy(m_b, other.m_b, kSize);
        return *this;
    }

protected:
    static uint32_t EncodeSyncAddr(uint32_t address, int8_t after);

    uint8_t m_b[kSize] = {};
};

class CHDSynci : public CSynci {
public:
    static constexpr uint32_t kHDSize = 168;

    CHDSynci() { CHDSynci::Init(); }
    void Init() override;
    uint32_t Size() const override { return kHDSize; }
    uint8_t* Dump(void* out) const override;
    // Audio entries 0; subpicture and highlight entries that were set become kNoAddress.
    void InitForReuse() override;
    void SetHLISyncAddr(uint32_t address, int8_t after);
    uint32_t GetHLISyncAddr() const { return NavBytes::GetBE32(m_hd) & 0x7FFFFFFF; }
    // The 144 bytes and the highlight entry.
    CHDSynci& operator=(const CHDSynci& other)
    {
        CSynci::operator=(other);
        std::memcpy(m_hd, other.m_hd, 4);
        return *this;
    }

private:
    uint8_t m_hd[kHDSize - kSize] = {}; // highlight entry, 20 reserved bytes
};

// ---- The DSI packet ----
class CNavDSI : public CNavPackBase {
public:
    static constexpr uint16_t kPacketLength = 0x03FA;
    static constexpr uint32_t kPacketSize = 1024;
    static constexpr uint8_t kSubstreamID = 0x01;

    CNavDSI() { CNavDSI::Init(); }
    void Init() override;
    uint32_t Size() const override;
    uint8_t* Dump(void* out) const override;
    virtual uint16_t GetResevedBlockSize() const { return 471; }
    virtual void SetCellID(uint16_t cell) { m_pDsiGi->SetCellID(cell); }
    virtual uint16_t GetCellID() const { return m_pDsiGi->GetCellID(); }
    virtual void SetVOBStartTime(uint32_t t) { m_SmlPbi.SetVOBStartTime(t); }
    virtual void SetVOBEndTime(uint32_t t) { m_SmlPbi.SetVOBEndTime(t); }
    virtual CSynci* GetSynci() const { return m_pSynci.get(); }
    // Packet header, DSI_GI, SML_PBI, SML_AGLI, VOBU_SRI with its cursor and SYNCI (in HD with its
    // highlight entry); the reserved bytes stay.
    CNavDSI& operator=(const CNavDSI& other);

    CDsiGi& GetDsiGi() const { return *m_pDsiGi; }
    CSmlPbi& GetSmlPbi() { return m_SmlPbi; }
    CSmlAgli& GetSmlAgli() { return m_SmlAgli; }
    CVobuSri& GetVobuSri() { return m_VobuSri; }
    uint32_t GetLBN() const { return m_pDsiGi->GetLBN(); }

protected:
    void InitRecords(uint16_t packetLength, bool hd);
    virtual void CopySynciFrom(const CNavDSI& other) { *m_pSynci = *other.m_pSynci; }

    uint8_t m_aHeader[NavBytes::kPacketHeaderSize] = {};
    std::unique_ptr<CDsiGi> m_pDsiGi;
    CSmlPbi m_SmlPbi;
    CSmlAgli m_SmlAgli;
    CVobuSri m_VobuSri;
    std::unique_ptr<CSynci> m_pSynci;
    std::vector<uint8_t> m_aReserved;

    friend class CNavPack;
};

class CHDNavDSI : public CNavDSI {
public:
    static constexpr uint16_t kHDPacketLength = 0x02F3;
    static constexpr uint32_t kHDPacketSize = 761;
    static constexpr uint32_t kHDReservedSize = 128;

    CHDNavDSI() { CHDNavDSI::Init(); }
    void Init() override;
    uint32_t Size() const override;
    uint8_t* Dump(void* out) const override;
    uint16_t GetResevedBlockSize() const override { return 56; }
    CHDSynci* GetSynci() const override { return static_cast<CHDSynci*>(m_pSynci.get()); }

protected:
    void CopySynciFrom(const CNavDSI& other) override;

private:
    uint8_t m_aHDReserved[kHDReservedSize] = {};
};
