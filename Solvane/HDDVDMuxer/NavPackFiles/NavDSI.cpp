#include "HDDVDMuxer/NavPackFiles/NavDSI.h"

#include "CoreUtils/ToolSupport/CTimeCode.h"

using NavBytes::GetBE16;
using NavBytes::GetBE32;
using NavBytes::PutBE16;
using NavBytes::PutBE32;

// ---- DSI_GI ----

void CDsiGi::Init()
{
    std::memset(m_b, 0, kSize);
    SetVobIDN(1);
    m_b[VOBU_C_IDN] = 1;
}

void CDsiGi::SetCellElapsedTime(const CTimeCode* time)
{
    NavBytes::PutElapsedTime(m_b + C_ELTM, time);
}

void CHDDsiGi::Init()
{
    CDsiGi::Init();
    m_b[VOBU_C_IDN_HIGH] &= 0x3F;
}

void CHDDsiGi::SetCellID(uint16_t cell)
{
    m_b[VOBU_C_IDN] = uint8_t(cell);
    m_b[VOBU_C_IDN_HIGH] = uint8_t((m_b[VOBU_C_IDN_HIGH] & 0xF0) | ((cell >> 8) & 0x0F));
}

uint16_t CHDDsiGi::GetCellID() const
{
    return uint16_t((m_b[VOBU_C_IDN_HIGH] & 0x0F) * 256 + m_b[VOBU_C_IDN]);
}

void CHDDsiGi::SetCellElapsedTime(const CTimeCode* time)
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

// ---- SML_AGLI ----

void CSmlAgli::SetAngleCDestAddress(uint16_t index, uint32_t address)
{
    if (index < kNumAngles)
        PutBE32(m_b + 6 * index, address & 0x7FFFFFFF);
}

uint32_t CSmlAgli::GetAngleCDestAddress(uint16_t index) const
{
    return index < kNumAngles ? GetBE32(m_b + 6 * index) : 0x7FFFFFFF;
}

void CSmlAgli::SetAngleCLocation(uint16_t index, int8_t on)
{
    if (index >= kNumAngles)
        return;
    const uint32_t entry = GetBE32(m_b + 6 * index);
    PutBE32(m_b + 6 * index, on ? entry & 0x7FFFFFFF : entry | 0x80000000);
}

void CSmlAgli::SetAngleCDestILVUSize(uint16_t index, uint16_t size)
{
    if (index < kNumAngles)
        PutBE16(m_b + 6 * index + 4, size);
}

uint16_t CSmlAgli::GetAngleCDestILVUSize(uint16_t index) const
{
    return index < kNumAngles ? GetBE16(m_b + 6 * index + 4) : 0;
}

// ---- VOBU_SRI ----
//
// Disc order: next video VOBU; forward 240, 120, 60, 20, then 15 down to 1 units; next VOBU; previous
// VOBU; backward 1 up to 15, then 20, 60, 120, 240 units; previous video VOBU.

namespace {
constexpr int32_t kFwdNextVideo = 0;
constexpr int32_t kFwdNext = 80;
constexpr int32_t kBwdPrev = 84;
constexpr int32_t kBwdPrevVideo = 164;
constexpr int32_t kNoEntry = -1;
} // namespace

void CVobuSri::Init()
{
    for (uint32_t off = 0; off < kSize; off += 4)
        PutBE32(m_b + off, kNoVOBU);
    PutBE32(m_b + kFwdNextVideo, kNoVideoVOBU);
    PutBE32(m_b + kBwdPrevVideo, kNoVideoVOBU);
    m_nSearchCursor = 0;
}

int32_t CVobuSri::ForwardOffset(int32_t index)
{
    switch (index) {
    case -1: return kFwdNext;
    case 0: return kFwdNextVideo;
    case 240: return 4;
    case 120: return 8;
    case 60: return 12;
    case 20: return 16;
    default: return index >= 1 && index <= 15 ? 20 + 4 * (15 - index) : kNoEntry;
    }
}

int32_t CVobuSri::BackwardOffset(int32_t index)
{
    switch (index) {
    case -1: return kBwdPrev;
    case 0: return kBwdPrevVideo;
    case 20: return 148;
    case 60: return 152;
    case 120: return 156;
    case 240: return 160;
    default: return index >= 1 && index <= 15 ? 88 + 4 * (index - 1) : kNoEntry;
    }
}

void CVobuSri::Store(int32_t offset, int32_t index, uint32_t address, int8_t exist, int8_t second)
{
    if (offset == kNoEntry)
        return;
    uint32_t value = address | (exist ? kExist : 0) | (second ? kSecond : 0);
    if (index == 0)
        value = (value & ~kSecond) | kExist;
    else if (index == -1)
        value &= ~kSecond;
    PutBE32(m_b + offset, value);
}

void CVobuSri::SetForwardAddr(int32_t index, uint32_t address, int8_t exist, int8_t second)
{
    Store(ForwardOffset(index), index, address, exist, second);
}

void CVobuSri::SetBackwardAddr(int32_t index, uint32_t address, int8_t exist, int8_t second)
{
    Store(BackwardOffset(index), index, address, exist, second);
}

uint32_t CVobuSri::GetForwardAddr(int32_t index) const
{
    const int32_t off = ForwardOffset(index);
    return off == kNoEntry ? kNoVOBU : GetBE32(m_b + off);
}

uint32_t CVobuSri::GetBackwardAddr(int32_t index) const
{
    const int32_t off = BackwardOffset(index);
    return off == kNoEntry ? kNoVOBU : GetBE32(m_b + off);
}

void CVobuSri::TurnOffFwdExist1FlagForAllFWDIn()
{
    for (uint32_t off = 4; off <= 76; off += 4)
        PutBE32(m_b + off, GetBE32(m_b + off) & ~kExist);
}

void CVobuSri::TurnOffBwdExist1FlagForAllFWDIn()
{
    for (uint32_t off = 88; off <= 160; off += 4)
        PutBE32(m_b + off, GetBE32(m_b + off) & ~kExist);
}

uint32_t CVobuSri::GetNextSRISearchTimeIndex(uint32_t n)
{
    if (n <= 15)
        return n;
    if (n <= 20)
        return 20;
    if (n <= 60)
        return 60;
    if (n <= 120)
        return 120;
    if (n <= 240)
        return 240;
    return 241;
}

uint32_t CVobuSri::GetPrevSRISearchTimeIndex(uint32_t n)
{
    if (n == 0 || n > 240)
        return kNoIndex;
    if (n <= 15)
        return n - 1;
    if (n <= 20)
        return 15;
    if (n <= 60)
        return 20;
    if (n <= 120)
        return 60;
    return 120;
}

// ---- SYNCI ----

void CSynci::SetAudioSyncAddr(uint16_t stream, uint16_t address, int8_t after)
{
    if (stream < kNumAudio)
        PutBE16(m_b + 2 * stream, after ? uint16_t(address & 0x7FFF) : uint16_t(address | 0x8000));
}

uint16_t CSynci::GetAudioSyncAddr(uint16_t stream) const
{
    return stream < kNumAudio ? uint16_t(GetBE16(m_b + 2 * stream) & 0x7FFF) : 0xFFFF;
}

uint32_t CSynci::EncodeSyncAddr(uint32_t address, int8_t after)
{
    if (!after)
        return address | 0x80000000;
    // A subpicture (highlight) pack follows in this VOBU at this many blocks; without a distance the
    // entry still has to read as set, so it takes the no-address value.
    const uint32_t distance = address & 0x7FFFFFFF;
    return distance ? distance : kNoAddress;
}

void CSynci::SetSubPicSyncAddr(uint16_t stream, uint32_t address, int8_t after)
{
    if (stream < kNumSubPic)
        PutBE32(m_b + 16 + 4 * stream, EncodeSyncAddr(address, after));
}

uint32_t CSynci::GetSubPicSyncAddr(uint16_t stream) const
{
    return stream < kNumSubPic ? GetBE32(m_b + 16 + 4 * stream) & 0x7FFFFFFF : 0xFFFFFFFF;
}

void CHDSynci::Init()
{
    CSynci::Init();
    std::memset(m_hd, 0, sizeof(m_hd));
}

uint8_t* CHDSynci::Dump(void* out) const
{
    uint8_t* p = CSynci::Dump(out);
    return p ? NavBytes::DumpBytes(p, m_hd, sizeof(m_hd)) : nullptr;
}

void CHDSynci::InitForReuse()
{
    std::memset(m_b, 0, 16);
    for (uint32_t off = 16; off < kSize; off += 4)
        if (GetBE32(m_b + off))
            PutBE32(m_b + off, kNoAddress);
    if (GetBE32(m_hd))
        PutBE32(m_hd, kNoAddress);
    std::memset(m_hd + 4, 0, sizeof(m_hd) - 4);
}

void CHDSynci::SetHLISyncAddr(uint32_t address, int8_t after)
{
    PutBE32(m_hd, EncodeSyncAddr(address, after));
}

// ---- The DSI packet ----

void CNavDSI::InitRecords(uint16_t packetLength, bool hd)
{
    NavBytes::PutPacketHeader(m_aHeader, packetLength, kSubstreamID);
    if (hd) {
        m_pDsiGi = std::make_unique<CHDDsiGi>();
        m_pSynci = std::make_unique<CHDSynci>();
    } else {
        m_pDsiGi = std::make_unique<CDsiGi>();
        m_pSynci = std::make_unique<CSynci>();
    }
    m_aReserved.assign(GetResevedBlockSize(), 0);
    m_SmlPbi.Init();
    m_SmlAgli.Init();
    m_VobuSri.Init();
    m_pSynci->Init();
}

void CNavDSI::Init()
{
    InitRecords(kPacketLength, false);
}

uint32_t CNavDSI::Size() const
{
    const uint32_t sum = m_pDsiGi->Size() + m_SmlPbi.Size() + m_SmlAgli.Size() + m_VobuSri.Size() +
                         m_pSynci->Size() + uint32_t(m_aReserved.size());
    if (sum + NavBytes::kPacketHeaderSize != kPacketSize)
        HDMuxAssertText("nSize == SIZE_DSI_PKT_LENGTH + 6");
    return kPacketSize;
}

uint8_t* CNavDSI::Dump(void* out) const
{
    uint8_t* p = NavBytes::DumpBytes(out, m_aHeader, sizeof(m_aHeader));
    if (!p)
        return nullptr;
    p = m_pDsiGi->Dump(p);
    p = m_SmlPbi.Dump(p);
    p = m_SmlAgli.Dump(p);
    p = m_VobuSri.Dump(p);
    p = m_pSynci->Dump(p);
    return NavBytes::DumpBytes(p, m_aReserved.data(), m_aReserved.size());
}

CNavDSI& CNavDSI::operator=(const CNavDSI& other)
{
    if (this == &other)
        return *this;
    std::memcpy(m_aHeader, other.m_aHeader, sizeof(m_aHeader));
    *m_pDsiGi = *other.m_pDsiGi;
    m_SmlPbi = other.m_SmlPbi;
    m_SmlAgli = other.m_SmlAgli;
    m_VobuSri = other.m_VobuSri;
    CopySynciFrom(other);
    return *this;
}

void CHDNavDSI::Init()
{
    InitRecords(kHDPacketLength, true);
    std::memset(m_aHDReserved, 0, sizeof(m_aHDReserved));
}

uint32_t CHDNavDSI::Size() const
{
    const uint32_t sum = m_pDsiGi->Size() + m_SmlPbi.Size() + kHDReservedSize + m_SmlAgli.Size() +
                         m_VobuSri.Size() + m_pSynci->Size() + uint32_t(m_aReserved.size());
    if (sum + NavBytes::kPacketHeaderSize != kHDPacketSize)
        HDMuxAssertText("nSize == SIZE_HD_DSI_PKT_LENGTH + 6");
    return kHDPacketSize;
}

uint8_t* CHDNavDSI::Dump(void* out) const
{
    uint8_t* p = NavBytes::DumpBytes(out, m_aHeader, sizeof(m_aHeader));
    if (!p)
        return nullptr;
    p = m_pDsiGi->Dump(p);
    p = m_SmlPbi.Dump(p);
    p = NavBytes::DumpBytes(p, m_aHDReserved, sizeof(m_aHDReserved));
    p = m_SmlAgli.Dump(p);
    p = m_VobuSri.Dump(p);
    p = m_pSynci->Dump(p);
    return NavBytes::DumpBytes(p, m_aReserved.data(), m_aReserved.size());
}

void CHDNavDSI::CopySynciFrom(const CNavDSI& other)
{
    const auto* hd = dynamic_cast<const CHDSynci*>(other.GetSynci());
    if (hd)
        *GetSynci() = *hd;
    else
        CNavDSI::CopySynciFrom(other);
}
