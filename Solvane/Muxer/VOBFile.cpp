#include "Muxer/VOBFile.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/DVDMuxer.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/PackLayout.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
constexpr const char* kVOBFileSource = "VOBFile";

using PackLayout::kPackHeaderTemplate;
static_assert(sizeof(kNavPackSystemHeaderSD) == CVOBFile::kSystemHeaderSize);
constexpr uint8_t kPCIPacketHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
constexpr uint8_t kDSIPacketHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
constexpr uint8_t kPaddingPacketHeader[6] = {0x00, 0x00, 0x01, 0xBE, 0x07, 0xEC};
constexpr uint8_t kZeroSCR[6] = {0x44, 0x00, 0x04, 0x00, 0x04, 0x01};
constexpr uint8_t kPTSField[5] = {0x21, 0x00, 0x01, 0x00, 0x01};
constexpr uint8_t kDTSField[5] = {0x11, 0x00, 0x01, 0x00, 0x01};

// Start code, stream id and a packet length of 2028; the flag bytes are set per packet.
void FillPESTemplate(uint8_t* header, uint8_t streamID)
{
    const uint8_t bytes[CVOBFile::kPESHeaderSize] = {0x00, 0x00, 0x01, streamID, 0x07, 0xEC, 0x81, 0x00, 0x00};
    std::memcpy(header, bytes, sizeof(bytes));
}
} // namespace

VOBFILE_VIDEO_INFO_STRUCT::~VOBFILE_VIDEO_INFO_STRUCT()
{
    std::free(pCCLeftOverBuf);
}

CVOBFile::CVOBFile(CStdFile* file, CDVDMuxer* muxer, uint64_t initPos) : m_Files(file, kVOBFileSource)
{
    if (!file || !muxer)
        throw CStdException(INVALID_PTR_ERR);
    m_pMuxer = muxer;
    m_nOutFilePos = initPos;
    m_nInitOutFilePos = initPos;
    Init();
}

CVOBFile::~CVOBFile()
{
    CleanSavedNonVideoPacks();
}

int32_t CVOBFile::Init()
{
    std::memcpy(m_aPackHeader, kPackHeaderTemplate, sizeof(m_aPackHeader));
    std::memcpy(m_aSystemHeader, kNavPackSystemHeaderSD, sizeof(m_aSystemHeader));
    std::memcpy(m_aPCIPacketHeader, kPCIPacketHeader, sizeof(m_aPCIPacketHeader));
    std::memcpy(m_aDSIPacketHeader, kDSIPacketHeader, sizeof(m_aDSIPacketHeader));
    std::memcpy(m_aPaddingPacketHeader, kPaddingPacketHeader, sizeof(m_aPaddingPacketHeader));
    std::memcpy(m_aZeroSCR, kZeroSCR, sizeof(m_aZeroSCR));
    FillPESTemplate(m_aVideoPESHeader, 0xE0);
    FillPESTemplate(m_aMPEGAudioPESHeader, 0xC0);
    FillPESTemplate(m_aAC3PESHeader, 0xBD);
    FillPESTemplate(m_aLPCMPESHeader, 0xBD);
    FillPESTemplate(m_aDTSPESHeader, 0xBD);
    FillPESTemplate(m_aSubPicPESHeader, 0xBD);
    std::memcpy(m_aVideoPTS, kPTSField, sizeof(m_aVideoPTS));
    std::memcpy(m_aVideoDTS, kDTSField, sizeof(m_aVideoDTS));
    std::memcpy(m_aAudioPTS, kPTSField, sizeof(m_aAudioPTS));
    std::memcpy(m_aSubPicPTS, kPTSField, sizeof(m_aSubPicPTS));
    std::memcpy(m_aRewrittenSubPicPTS, kPTSField, sizeof(m_aRewrittenSubPicPTS));
    return 0;
}

// ---- Files and positions ----

int32_t CVOBFile::Write(const void* pBuffer, uint32_t length, uint64_t position, uint8_t splitCheck)
{
    return m_Files.Write(pBuffer, length, position, splitCheck != 0, m_pMuxer->m_bSplitVobFile != 0);
}

CStdFile* CVOBFile::CreateNewVOBFile(const char* path)
{
    return m_Files.CreateNewVOBFile(path);
}

void CVOBFile::GetValidFileHandle_N_Pos(CStdFile** file, uint64_t& position)
{
    m_Files.GetValidFileHandle_N_Pos(file, position);
}

int32_t CVOBFile::ReopenAsReadOnly()
{
    return m_Files.ReopenAsReadOnly();
}

// ---- Pack headers ----

void CVOBFile::FillSCRBytes(uint8_t* scr, uint64_t base, uint32_t extension)
{
    PackLayout::FillSCRBytes(scr, base, extension);
}

double CVOBFile::ClockToSCR(uint64_t clock, uint64_t& base, uint32_t& extension) const
{
    return PackLayout::ClockToSCR(clock, m_nVOBClockOffset, m_dMuxRateBytes, base, extension, kVOBFileSource);
}

double CVOBFile::CreatePackHeader(uint8_t navPack)
{
    const uint16_t angle = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBFileSource);
    const VIDEO_MUXINFO_STRUCT* info = m_pMuxer->m_pVideoMuxInfoArray[angle];
    MuxerAssertOrThrow(info, kVOBFileSource);
    m_nCurrPackClock = info->nNumBytesWritten;

    uint64_t base = 0;
    uint32_t extension = 0;
    const double t = ClockToSCR(m_nCurrPackClock, base, extension);
    if (m_nVOBClockOffset == 0) {
        // The SCR of an angle must grow from pack to pack.
        uint32_t& last = m_anLastSCRBase[angle];
        if (base & (uint64_t(1) << 32))
            last = uint32_t(base);
        else if (last < base)
            last = uint32_t(base);
        else if (base != 0)
            throw CStdException(MCA_INCOMPATABLE_VOBU_ERR);
    }
    if (navPack) {
        uint8_t* scr = m_rVobVideoInfoStruct[angle].rDSI_data; // NV_PCK_SCR opens DSI_GI
        scr[0] = uint8_t(base >> 24);
        scr[1] = uint8_t(base >> 16);
        scr[2] = uint8_t(base >> 8);
        scr[3] = uint8_t(base);
    }
    FillSCRBytes(m_aPackHeader + 4, base, extension);
    return t;
}

void CVOBFile::ModifySCRField(uint64_t clock, uint8_t* pack)
{
    MuxerAssertOrThrow(pack, kVOBFileSource);
    uint64_t base = 0;
    uint32_t extension = 0;
    ClockToSCR(clock, base, extension);
    FillSCRBytes(pack + 4, base, extension);
}

void CVOBFile::FillTimeStamp(uint8_t* field, uint64_t v)
{
    PackLayout::FillTimeStamp(field, v);
}

void CVOBFile::SetSysHdrAudioBound(uint8_t numAudio)
{
    m_aSystemHeader[9] = uint8_t(numAudio << 2);
}

// ---- Padding ----

void CVOBFile::WritePaddingPacket(uint32_t length, uint8_t* copy)
{
    m_Files.WritePaddingPacket(length, copy, m_nOutFilePos);
}

void CVOBFile::WritePaddingPack()
{
    CreatePackHeader(0);
    Write(m_aPackHeader, kPackHeaderSize, m_nOutFilePos, 1);
    m_nOutFilePos += kPackHeaderSize;
    ++m_nVOBU_LB_Counter;
    WritePaddingPacket(kPackSize - kPackHeaderSize, nullptr);
}

// ---- Small setters and getters ----

uint32_t CVOBFile::GetCurrVobuID(uint16_t angle) const
{
    return angle < MAX_NUM_ANGLES ? m_rVobVideoInfoStruct[angle].nCurrVobuID : 0;
}

uint32_t CVOBFile::IncrementCurrVobuID(uint16_t angle)
{
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBFileSource);
    return m_rVobVideoInfoStruct[angle].nCurrVobuID++;
}

void CVOBFile::SetCurrVOBUSize(uint32_t size)
{
    m_nCurrVOBUSize = size;
    if (m_nFirstVOBUSize == 0)
        m_nFirstVOBUSize = size;
}

void CVOBFile::SetPatchPCI_DSI_GI_Flag(uint16_t angle, uint8_t flag)
{
    if (angle < MAX_NUM_ANGLES)
        m_bPatchPCI_DSI_GI[angle] = flag;
}

uint8_t CVOBFile::GetPatchPCI_DSI_GI_Flag(uint16_t angle) const
{
    return angle < MAX_NUM_ANGLES ? m_bPatchPCI_DSI_GI[angle] : 1;
}

double CVOBFile::GetTotalPatchTime() const
{
    return pmrTimer_delta(&m_nPatchTimer);
}

const uint8_t* CVOBFile::GetDSIData(uint16_t angle) const
{
    return angle < MAX_NUM_ANGLES ? m_rVobVideoInfoStruct[angle].rDSI_data : nullptr;
}

void CVOBFile::SetVOBOffset(uint64_t clockOffset, uint64_t ptsOffset)
{
    m_nVOBClockOffset = clockOffset;
    m_nVOBPTSOffset = ptsOffset;
}
