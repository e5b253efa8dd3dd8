// The PCI packet of a navigation pack (presentation control information) in its DVD-Video form
// (CNavPCI, 986 bytes: PCI_GI, NSML_AGLI, HLI, RECI) and its HD DVD form (CHDNavPCI, 983 bytes:
// PCI_GI, NSML_AGLI and the 880-byte HD block), and the GCI packet that HD DVD packs carry in addition
// (CHDNavGCI, 263 bytes).
//
// The compilers feed whole PCI records (PCI_GI and data part) and GCI records as fed items; the engine
// keeps the data parts built from them and copies them into the pack of the VOBU they belong to. The
// PCI_GI of every pack is the engine's own.
#pragma once

#include "HDDVDMuxer/NavPackFiles/NavPackBase.h"

#include <memory>

class CTimeCode;
struct HDAUX_DATA_FEED_STRUCT;

// ---- PCI_GI (60 bytes) ----
class CPciGi : public CNavPackBase {
public:
    static constexpr uint32_t kSize = 60;
    static constexpr uint32_t NV_PCK_LBN = 0;
    static constexpr uint32_t VOBU_CAT = 4;
    static constexpr uint32_t VOBU_UOP_CTL = 8;
    static constexpr uint32_t VOBU_S_PTM = 12;
    static constexpr uint32_t VOBU_E_PTM = 16;
    static constexpr uint32_t VOBU_SE_E_PTM = 20;
    static constexpr uint32_t C_ELTM = 24;

    CPciGi() { CPciGi::Init(); }
    void Init() override { std::memset(m_b, 0, kSize); }
    uint32_t Size() const override { return kSize; }
    uint8_t* Dump(void* out) const override { return NavBytes::DumpBytes(out, m_b, kSize); }

    // DVD-Video only: bits 7..6 of VOBU_CAT (the HD form throws NOT_IMPLEMENTED_ERR).
    virtual void SetVobuCat(uint8_t cat) { m_b[VOBU_CAT] = uint8_t((m_b[VOBU_CAT] & 0x3F) | (cat & 0x03) << 6); }
    virtual uint8_t GetVobuCat() const { return uint8_t(m_b[VOBU_CAT] >> 6); }
    virtual void SetCellElapsedTime(const CTimeCode* time);
    CTimeCode* GetCellElapsedTime(CTimeCode* time) const { return time; }
    CPciGi& operator=(const CPciGi& other)
    {
        std::memcpy(m_b, other.m_b, kSize);
        return *this;
    }

    void SetLBN(uint32_t lbn) { NavBytes::PutBE32(m_b + NV_PCK_LBN, lbn); }
    uint32_t GetLBN() const { return NavBytes::GetBE32(m_b + NV_PCK_LBN); }
    void SetVobuUopCtl(uint32_t uops) { NavBytes::PutBE32(m_b + VOBU_UOP_CTL, uops); }
    uint32_t GetVobuUopCtl() const { return NavBytes::GetBE32(m_b + VOBU_UOP_CTL); }
    void SetVobuStartPTM(uint32_t t) { NavBytes::PutBE32(m_b + VOBU_S_PTM, t); }
    uint32_t GetVobuStartPTM() const { return NavBytes::GetBE32(m_b + VOBU_S_PTM); }
    void SetVobuEndPTM(uint32_t t) { NavBytes::PutBE32(m_b + VOBU_E_PTM, t); }
    uint32_t GetVobuEndPTM() const { return NavBytes::GetBE32(m_b + VOBU_E_PTM); }
    void SetVobuSeqEndPTM(uint32_t t) { NavBytes::PutBE32(m_b + VOBU_SE_E_PTM, t); }
    uint32_t GetVobuSeqEndPTM() const { return NavBytes::GetBE32(m_b + VOBU_SE_E_PTM); }
    const uint8_t* Bytes() const { return m_b; }
    uint8_t* Bytes() { return m_b; }

protected:
    uint8_t m_b[kSize] = {};
};

class CHDPciGi : public CPciGi {
public:
    void SetVobuCat(uint8_t cat) override;
    uint8_t GetVobuCat() const override;
    void SetCellElapsedTime(const CTimeCode* time) override;
};

// ---- The data part: NSML_AGLI (36 bytes), HLI (694) and RECI (189) ----
class CPciData : public CNavPackBase {
public:
    static constexpr uint32_t kNsmlAgliSize = 36;
    static constexpr uint32_t kHliSize = 694;
    static constexpr uint32_t kReciSize = 189;
    static constexpr uint32_t kSize = kNsmlAgliSize + kHliSize + kReciSize; // 919
    // Fields of the HLI.
    static constexpr uint32_t HLI_SS = 0;
    static constexpr uint32_t HLI_S_PTM = 2;
    static constexpr uint32_t HLI_E_PTM = 6;
    static constexpr uint32_t BTN_SL_E_PTM = 10;

    CPciData() { CPciData::Init(); }
    // From a fed PCI record (PCI_GI and data part): the data part, when the item carries a whole record.
    explicit CPciData(const HDAUX_DATA_FEED_STRUCT* feed);
    void Init() override;
    uint32_t Size() const override { return kSize; }
    uint8_t* Dump(void* out) const override;
    virtual const uint8_t* CopyFrom(const void* source);
    virtual void SetHLIStatus(uint16_t status);
    virtual uint16_t GetHLIStatus() const;
    virtual void SetHLIStartPTM(uint32_t t);
    virtual uint32_t GetHLIStartPTM() const;
    virtual void SetHLIEndPTM(uint32_t t);
    virtual uint32_t GetHLIEndPTM() const;
    virtual void SetButtonSelectEndPTM(uint32_t t);
    virtual uint32_t GetButtonSelectEndPTM() const;
    // Copies the parts of the own kind: NSML_AGLI, HLI and RECI (HD: NSML_AGLI and the HD block).
    CPciData& operator=(const CPciData& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }

    const uint8_t* NsmlAgli() const { return m_aNsmlAgli; }
    const uint8_t* Hli() const { return m_aHli; }
    const uint8_t* Reci() const { return m_aReci; }

protected:
    virtual void Assign(const CPciData& other);

    uint8_t m_aNsmlAgli[kNsmlAgliSize] = {};
    uint8_t m_aHli[kHliSize] = {};
    uint8_t m_aReci[kReciSize] = {};
};

class CHDPciData : public CPciData {
public:
    static constexpr uint32_t kReservedSize = 880;
    static constexpr uint32_t kHDSize = kNsmlAgliSize + kReservedSize; // 916

    CHDPciData() { CHDPciData::Init(); }
    explicit CHDPciData(const HDAUX_DATA_FEED_STRUCT* feed);
    void Init() override;
    uint32_t Size() const override { return kHDSize; }
    uint8_t* Dump(void* out) const override;
    const uint8_t* CopyFrom(const void* source) override;
    // An HD pack keeps its highlight values itself: these throw NOT_IMPLEMENTED_ERR.
    void SetHLIStatus(uint16_t status) override;
    uint16_t GetHLIStatus() const override;
    void SetHLIStartPTM(uint32_t t) override;
    uint32_t GetHLIStartPTM() const override;
    void SetHLIEndPTM(uint32_t t) override;
    uint32_t GetHLIEndPTM() const override;
    void SetButtonSelectEndPTM(uint32_t t) override;
    uint32_t GetButtonSelectEndPTM() const override;
    using CPciData::operator=;

    const uint8_t* GetReservedStruct() const { return m_aReserved; }

protected:
    void Assign(const CPciData& other) override;

private:
    uint8_t m_aReserved[kReservedSize] = {};
};

// ---- The PCI packet ----
class CNavPCI : public CNavPackBase {
public:
    static constexpr uint16_t kPacketLength = 0x03D4;
    static constexpr uint32_t kPacketSize = 986;
    static constexpr uint8_t kSubstreamID = 0x00;

    CNavPCI() { CNavPCI::Init(); }
    void Init() override;
    // PCI_GI and data part, without the packet header: 979 (HD 976).
    uint32_t Size() const override { return m_pPciGi->Size() + m_pData->Size(); }
    uint8_t* Dump(void* out) const override;
    virtual uint32_t PacketSize() const;
    // The data part of a fed record into this packet; the PCI_GI stays. Null changes nothing.
    virtual void SetPciData(const CPciData* data);
    CNavPCI& operator=(const CNavPCI& other);

    CPciGi& GetPciGi() const { return *m_pPciGi; }
    CPciData& GetPciData() const { return *m_pData; }

protected:
    void InitRecords(uint16_t packetLength, bool hd);

    uint8_t m_aHeader[NavBytes::kPacketHeaderSize] = {};
    std::unique_ptr<CPciGi> m_pPciGi;
    std::unique_ptr<CPciData> m_pData;
};

class CHDNavPCI : public CNavPCI {
public:
    static constexpr uint16_t kHDPacketLength = 0x03D1;
    static constexpr uint32_t kHDPacketSize = 983;

    CHDNavPCI() { CHDNavPCI::Init(); }
    void Init() override;
    uint32_t PacketSize() const override;
};

// ---- GCI (HD DVD): 256 bytes taken as fed ----
class CGciData : public CNavPackBase {
public:
    static constexpr uint32_t kSize = 256;

    CGciData() { CGciData::Init(); }
    // From a fed GCI record of 256 bytes; anything else leaves the data zero.
    explicit CGciData(const HDAUX_DATA_FEED_STRUCT* feed);
    void Init() override { std::memset(m_b, 0, kSize); }
    uint32_t Size() const override { return kSize; }
    uint8_t* Dump(void* out) const override { return NavBytes::DumpBytes(out, m_b, kSize); }
    const uint8_t* CopyFrom(const void* source) { return NavBytes::CopyBytes(m_b, source, kSize); }
    CGciData& operator=(const CGciData& other)
    {
        std::memcpy(m_b, other.m_b, kSize);
        return *this;
    }

private:
    uint8_t m_b[kSize] = {};
};

class CHDNavGCI : public CNavPackBase {
public:
    static constexpr uint16_t kPacketLength = 0x0101;
    static constexpr uint32_t kPacketSize = 263;
    static constexpr uint8_t kSubstreamID = 0x04;

    CHDNavGCI() { CHDNavGCI::Init(); }
    void Init() override;
    uint32_t Size() const override;
    uint8_t* Dump(void* out) const override;
    CHDNavGCI& operator=(const CHDNavGCI& other)
    {
        std::memcpy(m_aHeader, other.m_aHeader, sizeof(m_aHeader));
        m_Data = other.m_Data;
        return *this;
    }

    CGciData& GetGciData() { return m_Data; }

private:
    uint8_t m_aHeader[NavBytes::kPacketHeaderSize] = {};
    CGciData m_Data;
};
