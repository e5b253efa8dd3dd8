#include "HDDVDMuxer/NavPackFiles/NavPack.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "Muxer/MuxerDefs.h"

namespace {
// The HD DVD system header: rate_bound 75600, audio_bound (byte 9, bits 5..2) 0 until the stream count
// is known, both lock flags, video_bound 1, and the buffer bounds of all video (1808 KiB), all audio
// (8 KiB), private stream 1 (1568 KiB), private stream 2 (14 KiB) and stream 0xFD (1808 KiB).
constexpr uint8_t kNavPackSystemHeaderHD[CHDNavPack::kSystemHeaderSize] = {
    0x00, 0x00, 0x01, 0xBB, 0x00, 0x15, 0x82, 0x4E, 0xA1, 0x00, 0xE1, 0x7F, 0xB9, 0xE7,
    0x10, 0xB8, 0xC0, 0x40, 0xBD, 0xE6, 0x20, 0xBF, 0xE0, 0x0E, 0xFD, 0xE7, 0x10};
static_assert(sizeof(kNavPackSystemHeaderSD) == CSDNavPack::kSystemHeaderSize);

// audio_bound in bits 5..2; bits 7..6 cleared, the fixed and CSPS flags (bits 1..0) kept.
uint8_t AudioBoundByte(uint8_t old, uint16_t count)
{
    return uint8_t(((count % 16) << 2) | (old & 0x03));
}
} // namespace

// ---- CNavPack ----

void CNavPack::InitPack(std::unique_ptr<CNavPCI> pci, std::unique_ptr<CNavDSI> dsi)
{
    m_pNavPCI = std::move(pci);
    m_pNavDSI = std::move(dsi);
    m_nFwdSRIIndex = 0;
    m_nBwdSRIIndex = 0;
    m_nILVUCount = 0;
    m_nVobuTableTimeBase = 0;
    m_nTimeOffset = 0;
    m_bFwdSRIDone = 0;
    m_bBwdSRIDone = 0;
    m_bEndMarker = 0;
    m_bHasVideo = 1;
    m_bInterleaved = 1;
    m_bLastProgram = 0;
    m_bChapterListEmpty = 0;
    m_bFirstVobuInCell = 0;
    m_bLastVobuInCell = 0;
    m_nProgramNo = 1;
    m_nAngleNo = 0;
    m_bApplyFwdSRIRule = 0;
    m_bApplyBwdSRIRule = 0;
}

void CNavPack::AssignPack(const CNavPack& other)
{
    std::memcpy(m_aPackHeader, other.m_aPackHeader, sizeof(m_aPackHeader));
    *m_pNavPCI = *other.m_pNavPCI;
    *m_pNavDSI = *other.m_pNavDSI;
    m_nFwdSRIIndex = other.m_nFwdSRIIndex;
    m_nBwdSRIIndex = other.m_nBwdSRIIndex;
    m_nILVUCount = other.m_nILVUCount;
    m_nVobuTableTimeBase = other.m_nVobuTableTimeBase;
    m_nTimeOffset = other.m_nTimeOffset;
    m_bFwdSRIDone = other.m_bFwdSRIDone;
    m_bBwdSRIDone = other.m_bBwdSRIDone;
    m_bEndMarker = other.m_bEndMarker;
    m_bHasVideo = other.m_bHasVideo;
    m_bInterleaved = other.m_bInterleaved;
    m_bLastProgram = other.m_bLastProgram;
    m_bChapterListEmpty = other.m_bChapterListEmpty;
    m_bFirstVobuInCell = other.m_bFirstVobuInCell;
    m_bLastVobuInCell = other.m_bLastVobuInCell;
    m_nProgramNo = other.m_nProgramNo;
    m_nAngleNo = other.m_nAngleNo;
    m_bIsHD = other.m_bIsHD;
    m_bApplyFwdSRIRule = other.m_bApplyFwdSRIRule;
    m_bApplyBwdSRIRule = other.m_bApplyBwdSRIRule;
}

void CNavPack::ResetForReuse()
{
    m_nFwdSRIIndex = 0;
    m_nBwdSRIIndex = 0;
    m_bFwdSRIDone = 0;
    m_bBwdSRIDone = 0;
    m_pNavDSI->GetSynci()->InitForReuse();
}

void CNavPack::CopyPCIData(const CPciData* data)
{
    if (data)
        m_pNavPCI->SetPciData(data);
}

void CNavPack::CopyDSIPatchedFields(const CNavPack* working)
{
    if (!working)
        return;
    CDsiGi& gi = m_pNavDSI->GetDsiGi();
    const uint32_t ownEA = gi.GetVobuEA();
    gi = working->m_pNavDSI->GetDsiGi();
    if (ownEA)
        gi.SetVobuEA(ownEA);
    *m_pNavDSI->GetSynci() = *working->m_pNavDSI->GetSynci();
}

void CNavPack::ResetDSIPatchedFields()
{
    m_pNavDSI->GetDsiGi().Init();
    m_pNavDSI->GetSynci()->Init();
}

void CNavPack::SetLBN(uint32_t lbn)
{
    m_pNavPCI->GetPciGi().SetLBN(lbn);
    m_pNavDSI->GetDsiGi().SetLBN(lbn);
}

void CNavPack::SetCellElapsedTime(const CTimeCode* time)
{
    m_pNavDSI->GetDsiGi().SetCellElapsedTime(time);
    m_pNavPCI->GetPciGi().SetCellElapsedTime(time);
}

bool CNavPack::TakeOffset(uint32_t& t) const
{
    if (!m_nTimeOffset)
        return true;
    if (t < m_nTimeOffset) {
        HDMuxAssertText("FALSE");
        return false;
    }
    t -= m_nTimeOffset;
    return true;
}

void CNavPack::SetVobuStartTime(uint32_t t)
{
    if (TakeOffset(t))
        m_pNavPCI->GetPciGi().SetVobuStartPTM(t);
}

void CNavPack::SetVobuEndTime(uint32_t t)
{
    if (TakeOffset(t))
        m_pNavPCI->GetPciGi().SetVobuEndPTM(t);
}

void CNavPack::SetVobuSeqEndTime(uint32_t t)
{
    if (m_nTimeOffset && t >= m_nTimeOffset)
        t -= m_nTimeOffset;
    m_pNavPCI->GetPciGi().SetVobuSeqEndPTM(t);
}

void CNavPack::SetVOBStartTime(uint32_t t)
{
    if (TakeOffset(t))
        m_pNavDSI->SetVOBStartTime(t);
}

void CNavPack::SetVOBEndTime(uint32_t t)
{
    if (TakeOffset(t))
        m_pNavDSI->SetVOBEndTime(t);
}

void CNavPack::SetRefEndAddr(int n, uint32_t lbn)
{
    const uint32_t own = m_pNavDSI->GetLBN();
    if (own >= lbn)
        HDMuxAssertText("m_pNavDSI->GetLBN() < nTotalLBN");
    m_pNavDSI->GetDsiGi().SetRefEndAddr(n, lbn - own);
}

void CNavPack::ResetRefEndAddresses()
{
    for (int n = 0; n < 3; ++n)
        m_pNavDSI->GetDsiGi().SetRefEndAddr(n, 0);
}

void CNavPack::SetSmlCatFlag(uint16_t bit, int8_t on)
{
    m_pNavDSI->GetSmlPbi().SetCategoryFlag(bit, on && m_bInterleaved);
}

uint16_t CNavPack::GetAudioSyncAddr(uint16_t stream) const
{
    const CSynci* synci = m_pNavDSI->GetSynci();
    return synci ? synci->GetAudioSyncAddr(stream) : 0;
}

uint8_t* CNavPack::DumpPacketsAfterHeaders(uint8_t* p) const
{
    p = m_pNavPCI->Dump(p);
    return p ? m_pNavDSI->Dump(p) : nullptr;
}

// ---- CSDNavPack ----

void CSDNavPack::Init()
{
    InitPack(std::make_unique<CNavPCI>(), std::make_unique<CNavDSI>());
    m_bIsHD = 0;
}

uint32_t CSDNavPack::Size() const
{
    return kPackHeaderSize + kSystemHeaderSize + m_pNavPCI->PacketSize() + m_pNavDSI->Size();
}

uint8_t* CSDNavPack::Dump(void* out) const
{
    uint8_t* p = NavBytes::DumpBytes(out, m_aPackHeader, sizeof(m_aPackHeader));
    if (!p)
        return nullptr;
    p = NavBytes::DumpBytes(p, m_aSystemHeader, sizeof(m_aSystemHeader));
    return DumpPacketsAfterHeaders(p);
}

void CSDNavPack::SystemHeaderInit(uint32_t)
{
    std::memcpy(m_aSystemHeader, kNavPackSystemHeaderSD, sizeof(m_aSystemHeader));
}

void CSDNavPack::SetAudioBound(uint16_t count)
{
    m_aSystemHeader[kAudioBoundByte] = AudioBoundByte(m_aSystemHeader[kAudioBoundByte], count);
}

CSDNavPack& CSDNavPack::operator=(const CSDNavPack& other)
{
    if (this == &other)
        return *this;
    AssignPack(other);
    std::memcpy(m_aSystemHeader, other.m_aSystemHeader, sizeof(m_aSystemHeader));
    return *this;
}

// ---- CHDNavPack ----

void CHDNavPack::Init()
{
    InitPack(std::make_unique<CHDNavPCI>(), std::make_unique<CHDNavDSI>());
    m_bIsHD = 1;
    m_NavGCI.Init();
    m_HLIInfo = HLIInfo{};
}

uint32_t CHDNavPack::Size() const
{
    return kPackHeaderSize + kSystemHeaderSize + m_NavGCI.Size() + m_pNavPCI->PacketSize() + m_pNavDSI->Size();
}

uint8_t* CHDNavPack::Dump(void* out) const
{
    uint8_t* p = NavBytes::DumpBytes(out, m_aPackHeader, sizeof(m_aPackHeader));
    if (!p)
        return nullptr;
    p = NavBytes::DumpBytes(p, m_aSystemHeader, sizeof(m_aSystemHeader));
    p = m_NavGCI.Dump(p);
    return DumpPacketsAfterHeaders(p);
}

void CHDNavPack::SystemHeaderInit(uint32_t)
{
    std::memcpy(m_aSystemHeader, kNavPackSystemHeaderHD, sizeof(m_aSystemHeader));
}

void CHDNavPack::SetAudioBound(uint16_t count)
{
    m_aSystemHeader[kAudioBoundByte] = AudioBoundByte(m_aSystemHeader[kAudioBoundByte], count);
}

void CHDNavPack::CopyPCIData(const CPciData* data)
{
    if (data)
        m_pNavPCI->SetPciData(data);
}

void CHDNavPack::SetVobuCat(uint8_t)
{
    throw CStdException(NOT_IMPLEMENTED_ERR);
}

uint8_t CHDNavPack::GetVobuCat() const
{
    throw CStdException(NOT_IMPLEMENTED_ERR);
}

void CHDNavPack::CopyDSIPatchedFields(const CNavPack* working)
{
    // The DSI's SYNCI copy is of the HD kind, the highlight entry included.
    CNavPack::CopyDSIPatchedFields(working);
    if (!working)
        return;
    const auto* hd = dynamic_cast<const CHDSynci*>(working->GetNavDSI().GetSynci());
    HDMuxAssert(hd);
    if (hd)
        *static_cast<CHDSynci*>(m_pNavDSI->GetSynci()) = *hd;
}

void CHDNavPack::ResetDSIPatchedFields()
{
    m_pNavDSI->GetDsiGi().Init();
    m_pNavDSI->GetSynci()->InitForReuse();
}

void CHDNavPack::SetHLIStartPTM(uint32_t t)
{
    m_HLIInfo.startPTM = t;
    SetHLICmdChangeStartPTM(t);
}

CHDNavPack& CHDNavPack::operator=(const CHDNavPack& other)
{
    if (this == &other)
        return *this;
    AssignPack(other);
    m_NavGCI = other.m_NavGCI;
    m_HLIInfo = other.m_HLIInfo;
    std::memcpy(m_aSystemHeader, other.m_aSystemHeader, sizeof(m_aSystemHeader));
    return *this;
}

void CHDNavPack::CopyGCIData(const CGciData* data)
{
    if (data)
        m_NavGCI.GetGciData() = *data;
}
