#include "HDDVDMuxer/NavPackFiles/NavPCI.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "HDMuxer/HDAuxDataFeed.h"

using NavBytes::GetBE16;
using NavBytes::GetBE32;
using NavBytes::PutBE16;
using NavBytes::PutBE32;

namespace {
// A fed PCI record is the PCI_GI followed by the data part; the data part is what a pack takes.
const uint8_t* FedDataPart(const HDAUX_DATA_FEED_STRUCT* feed, uint32_t dataPartSize)
{
    if (!feed || !feed->dataPtr)
        return nullptr;
    if (feed->dataSize < CPciGi::kSize + dataPartSize) {
        // Reading a whole record out of a shorter payload would run past it.
        HDMuxAssert(feed->dataSize >= CPciGi::kSize + dataPartSize);
        return nullptr;
    }
    return feed->dataPtr + CPciGi::kSize;
}

[[noreturn]] void NotForHD()
{
    throw CStdException(NOT_IMPLEMENTED_ERR);
}
} // namespace

void NavBytes::PutElapsedTime(uint8_t* out, const CTimeCode* time)
{
    if (!time)
        return;
    PB_TIME_STRUCT t{};
    time->FillPBTimeStruct(&t);
    out[0] = t.hours;
    out[1] = t.minutes;
    out[2] = t.seconds;
    out[3] = t.frames;
}

// ---- PCI_GI ----

void CPciGi::SetCellElapsedTime(const CTimeCode* time)
{
    NavBytes::PutElapsedTime(m_b + C_ELTM, time);
}

void CHDPciGi::SetVobuCat(uint8_t)
{
    NotForHD();
}

uint8_t CHDPciGi::GetVobuCat() const
{
    NotForHD();
}

void CHDPciGi::SetCellElapsedTime(const CTimeCode* time)
{
    if (!time)
        return;
    HD_PB_TIME_STRUCT t{};
    time->FillHDPBTimeStruct(&t);
    m_b[C_ELTM] = t.hours;
    m_b[C_ELTM + 1] = t.minutes;
    m_b[C_ELTM + 2] = t.seconds;
    m_b[C_ELTM + 3] = t.frames;
}

// ---- Data part ----

CPciData::CPciData(const HDAUX_DATA_FEED_STRUCT* feed)
{
    CPciData::Init();
    if (const uint8_t* data = FedDataPart(feed, kSize))
        CPciData::CopyFrom(data);
}

void CPciData::Init()
{
    std::memset(m_aNsmlAgli, 0, sizeof(m_aNsmlAgli));
    std::memset(m_aHli, 0, sizeof(m_aHli));
    std::memset(m_aReci, 0, sizeof(m_aReci));
}

uint8_t* CPciData::Dump(void* out) const
{
    uint8_t* p = NavBytes::DumpBytes(out, m_aNsmlAgli, sizeof(m_aNsmlAgli));
    if (!p)
        return nullptr;
    p = NavBytes::DumpBytes(p, m_aHli, sizeof(m_aHli));
    return NavBytes::DumpBytes(p, m_aReci, sizeof(m_aReci));
}

const uint8_t* CPciData::CopyFrom(const void* source)
{
    const uint8_t* p = NavBytes::CopyBytes(m_aNsmlAgli, source, sizeof(m_aNsmlAgli));
    if (!p)
        return nullptr;
    p = NavBytes::CopyBytes(m_aHli, p, sizeof(m_aHli));
    return NavBytes::CopyBytes(m_aReci, p, sizeof(m_aReci));
}

void CPciData::Assign(const CPciData& other)
{
    std::memcpy(m_aNsmlAgli, other.m_aNsmlAgli, sizeof(m_aNsmlAgli));
    std::memcpy(m_aHli, other.m_aHli, sizeof(m_aHli));
    std::memcpy(m_aReci, other.m_aReci, sizeof(m_aReci));
}

void CPciData::SetHLIStatus(uint16_t status)
{
    PutBE16(m_aHli + HLI_SS, uint16_t(status & 0x03));
}
uint16_t CPciData::GetHLIStatus() const
{
    return GetBE16(m_aHli + HLI_SS);
}
void CPciData::SetHLIStartPTM(uint32_t t)
{
    PutBE32(m_aHli + HLI_S_PTM, t);
}
uint32_t CPciData::GetHLIStartPTM() const
{
    return GetBE32(m_aHli + HLI_S_PTM);
}
void CPciData::SetHLIEndPTM(uint32_t t)
{
    PutBE32(m_aHli + HLI_E_PTM, t);
}
uint32_t CPciData::GetHLIEndPTM() const
{
    return GetBE32(m_aHli + HLI_E_PTM);
}
void CPciData::SetButtonSelectEndPTM(uint32_t t)
{
    PutBE32(m_aHli + BTN_SL_E_PTM, t);
}
uint32_t CPciData::GetButtonSelectEndPTM() const
{
    return GetBE32(m_aHli + BTN_SL_E_PTM);
}

CHDPciData::CHDPciData(const HDAUX_DATA_FEED_STRUCT* feed)
{
    CHDPciData::Init();
    if (const uint8_t* data = FedDataPart(feed, kHDSize))
        CHDPciData::CopyFrom(data);
}

void CHDPciData::Init()
{
    CPciData::Init();
    std::memset(m_aReserved, 0, sizeof(m_aReserved));
}

uint8_t* CHDPciData::Dump(void* out) const
{
    uint8_t* p = NavBytes::DumpBytes(out, m_aNsmlAgli, sizeof(m_aNsmlAgli));
    return p ? NavBytes::DumpBytes(p, m_aReserved, sizeof(m_aReserved)) : nullptr;
}

const uint8_t* CHDPciData::CopyFrom(const void* source)
{
    const uint8_t* p = NavBytes::CopyBytes(m_aNsmlAgli, source, sizeof(m_aNsmlAgli));
    return p ? NavBytes::CopyBytes(m_aReserved, p, sizeof(m_aReserved)) : nullptr;
}

void CHDPciData::Assign(const CPciData& other)
{
    std::memcpy(m_aNsmlAgli, other.NsmlAgli(), sizeof(m_aNsmlAgli));
    const auto* hd = dynamic_cast<const CHDPciData*>(&other);
    HDMuxAssert(hd);
    if (hd)
        std::memcpy(m_aReserved, hd->GetReservedStruct(), sizeof(m_aReserved));
}

void CHDPciData::SetHLIStatus(uint16_t)
{
    NotForHD();
}
uint16_t CHDPciData::GetHLIStatus() const
{
    NotForHD();
}
void CHDPciData::SetHLIStartPTM(uint32_t)
{
    NotForHD();
}
uint32_t CHDPciData::GetHLIStartPTM() const
{
    NotForHD();
}
void CHDPciData::SetHLIEndPTM(uint32_t)
{
    NotForHD();
}
uint32_t CHDPciData::GetHLIEndPTM() const
{
    NotForHD();
}
void CHDPciData::SetButtonSelectEndPTM(uint32_t)
{
    NotForHD();
}
uint32_t CHDPciData::GetButtonSelectEndPTM() const
{
    NotForHD();
}

// ---- The PCI packet ----

void CNavPCI::InitRecords(uint16_t packetLength, bool hd)
{
    NavBytes::PutPacketHeader(m_aHeader, packetLength, kSubstreamID);
    if (hd) {
        m_pPciGi = std::make_unique<CHDPciGi>();
        m_pData = std::make_unique<CHDPciData>();
    } else {
        m_pPciGi = std::make_unique<CPciGi>();
        m_pData = std::make_unique<CPciData>();
    }
}

void CNavPCI::Init()
{
    InitRecords(kPacketLength, false);
}

uint32_t CNavPCI::PacketSize() const
{
    if (Size() + NavBytes::kPacketHeaderSize != kPacketSize)
        HDMuxAssertText("nSize == SIZE_PCI_PKT_LENGTH + 6");
    return kPacketSize;
}

uint8_t* CNavPCI::Dump(void* out) const
{
    uint8_t* p = NavBytes::DumpBytes(out, m_aHeader, sizeof(m_aHeader));
    if (!p)
        return nullptr;
    p = m_pPciGi->Dump(p);
    return m_pData->Dump(p);
}

void CNavPCI::SetPciData(const CPciData* data)
{
    if (data)
        *m_pData = *data;
}

CNavPCI& CNavPCI::operator=(const CNavPCI& other)
{
    if (this == &other)
        return *this;
    std::memcpy(m_aHeader, other.m_aHeader, sizeof(m_aHeader));
    *m_pPciGi = *other.m_pPciGi;
    *m_pData = *other.m_pData;
    return *this;
}

void CHDNavPCI::Init()
{
    InitRecords(kHDPacketLength, true);
}

uint32_t CHDNavPCI::PacketSize() const
{
    if (Size() + NavBytes::kPacketHeaderSize != kHDPacketSize)
        HDMuxAssertText("nSize == SIZE_HD_PCI_PKT_LENGTH + 6");
    return kHDPacketSize;
}

// ---- GCI ----

CGciData::CGciData(const HDAUX_DATA_FEED_STRUCT* feed)
{
    CGciData::Init();
    if (!feed || !feed->dataPtr)
        return;
    if (feed->dataSize < kSize) {
        HDMuxAssert(feed->dataSize >= kSize);
        return;
    }
    CopyFrom(feed->dataPtr);
}

void CHDNavGCI::Init()
{
    NavBytes::PutPacketHeader(m_aHeader, kPacketLength, kSubstreamID);
    m_Data.Init();
}

uint32_t CHDNavGCI::Size() const
{
    if (m_Data.Size() != CGciData::kSize)
        HDMuxAssertText("nSize == SIZE_HD_GCI_PKT_LENGTH + 6");
    return kPacketSize;
}

uint8_t* CHDNavGCI::Dump(void* out) const
{
    uint8_t* p = NavBytes::DumpBytes(out, m_aHeader, sizeof(m_aHeader));
    return p ? m_Data.Dump(p) : nullptr;
}
