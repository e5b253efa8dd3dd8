#include "HDMuxer/HDVOBFile.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDMuxer/HD_DVDMuxer.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/VOBUTimes.h"
#include "Muxer/VOBFile.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr const char* kHDVOBFileSource = "HDMuxer/HDVOBFile";

// The 33-bit SCR base of the six SCR bytes of a pack header.
uint64_t HDVOBFileSCRBase(const uint8_t* scr)
{
    return (uint64_t((scr[0] >> 3) & 0x07) << 30) | (uint64_t(scr[0] & 0x03) << 28) | (uint64_t(scr[1]) << 20) |
           (uint64_t(scr[2] >> 3) << 15) | (uint64_t(scr[2] & 0x03) << 13) | (uint64_t(scr[3]) << 5) |
           uint64_t(scr[4] >> 3);
}

// Offsets in an angle's PCI general information and DSI image.
constexpr uint32_t kHDPciNvPckLbn = 0;
constexpr uint32_t kHDPciVobuSPtm = 12;
constexpr uint32_t kHDPciVobuEPtm = 16;
constexpr uint32_t kHDDsiNvPckLbn = 4;
constexpr uint32_t kHDDsiRefEa = 12; // three 4-byte fields
constexpr uint32_t kHDDsiVobVSPtm = 44;
constexpr uint32_t kHDDsiVobVEPtm = 48;
// Offsets in the navigation pack.
constexpr uint64_t kHDNavPciData = 45;
constexpr uint64_t kHDNavDsiData = 1031;
constexpr uint64_t kHDNavVobuSri = 1265;

void HDVOBFilePut32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

uint32_t HDVOBFileGet32(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}
} // namespace

HD_VOBFILE_VIDEO_INFO_STRUCT::~HD_VOBFILE_VIDEO_INFO_STRUCT()
{
    std::free(pCCLeftOverBuf);
}

CHDVOBFile::CHDVOBFile(CStdFile* file, CHD_DVDMuxer* muxer, uint64_t startPos)
    : m_Files(file, kHDVOBFileSource)
{
    if (!file || !muxer)
        throw CStdException(INVALID_PTR_ERR);
    m_pMuxer = muxer;
    m_nOutFilePos = startPos;
    m_nInitOutFilePos = startPos;
    // Every angle but the first moves to its next VOBU at its next navigation pack.
    for (uint16_t angle = 1; angle < HD_MAX_NUM_ANGLES; ++angle)
        m_rVobVideoInfoStruct[angle].bPatchPending = 1;
    Init();
}

CHDVOBFile::~CHDVOBFile() = default;

int32_t CHDVOBFile::Init()
{
    std::memcpy(m_aPackHeader, PackLayout::kPackHeaderTemplate, sizeof(m_aPackHeader));
    return 0;
}

// ---- Files ----

int32_t CHDVOBFile::Write(const void* pBuffer, uint32_t length, uint64_t position, uint8_t splitCheck)
{
    return m_Files.Write(pBuffer, length, position, splitCheck != 0, m_pMuxer->IsSplit1GBVobFile());
}

// ---- Packs ----

uint16_t CHDVOBFile::CurrentAngle() const
{
    const uint16_t angle = m_pMuxer->GetCurrAngleID();
    MuxerAssertOrThrow(angle < HD_MAX_NUM_ANGLES, kHDVOBFileSource);
    MuxerAssertOrThrow(m_pMuxer->GetVideoMuxInfo(angle), kHDVOBFileSource);
    return angle;
}

double CHDVOBFile::CreatePackHeader(uint8_t navPack)
{
    const uint16_t angle = CurrentAngle();
    m_nPackSCRSource = m_pMuxer->GetVideoMuxInfo(angle)->nNumBytesWritten;
    const double t = m_Format.MakePackHeader(m_aPackHeader, angle, m_nPackSCRSource);
    if (navPack) {
        // NV_PCK_SCR opens DSI_GI: the low 32 bits of the SCR base.
        const uint32_t base = uint32_t(HDVOBFileSCRBase(m_aPackHeader + 4));
        uint8_t* scr = m_rVobVideoInfoStruct[angle].rDSI_data;
        scr[0] = uint8_t(base >> 24);
        scr[1] = uint8_t(base >> 16);
        scr[2] = uint8_t(base >> 8);
        scr[3] = uint8_t(base);
    }
    return t;
}

void CHDVOBFile::WritePaddingPacket(uint32_t length, uint8_t* copy)
{
    m_Files.WritePaddingPacket(length, copy, m_nOutFilePos);
}

void CHDVOBFile::WritePaddingPack()
{
    CreatePackHeader(0);
    Write(m_aPackHeader, PackLayout::kPackHeaderSize, m_nOutFilePos, 1);
    m_nOutFilePos += PackLayout::kPackHeaderSize;
    ++m_nVOBU_LB_Counter;
    WritePaddingPacket(HD_SIZE_DVD_PACK - PackLayout::kPackHeaderSize, nullptr);
}

// ---- Subpicture packets ----

uint64_t CHDVOBFile::MakeSPPTS(uint64_t time90, uint64_t packPos)
{
    uint64_t v = time90 + m_nSPPTSOffset;
    const uint64_t offset = m_Format.GetPTSOffset();
    if (offset) {
        if (v <= offset)
            throw CStdException(MCA_INCOMPATABLE_VOBU_ERR);
        v -= offset;
    }
    auto check = std::make_unique<HD_SP_PTS_CHECK_STRUCT>();
    check->cellNum = uint32_t(m_pMuxer->GetCurrCellIndex()) + 1;
    check->ptsPos = packPos + PackLayout::kPackHeaderSize + 9;
    check->pts = uint32_t(v);
    m_rVobVideoInfoStruct[CurrentAngle()].rSPPTSCheckDQ.push_back(std::move(check));
    return v;
}

int32_t CHDVOBFile::WriteSubPicPackets(AUX_DATA_FEED_STRUCT* pSPStruct, uint8_t vobStart)
{
    MuxerAssertOrThrow(pSPStruct, kHDVOBFileSource);
    const uint8_t* pData = pSPStruct->data;
    MuxerAssertOrThrow(pData, kHDVOBFileSource);
    MuxerAssertOrThrowCode(pSPStruct->writtenBytes < pSPStruct->dataSize, kHDVOBFileSource,
                           INVALID_PACK_PACKET_SIZE_ERR);
    const uint8_t stream = uint8_t(pSPStruct->streamNum & 0xFF);
    MuxerAssertOrThrow(stream < HD_MAX_NUM_SUBPIC, kHDVOBFileSource);

    uint8_t pack[HD_SIZE_DVD_PACK];
    const double scr = CreatePackHeader(0);
    // A pack that leaves after its unit is due cannot be fixed by waiting.
    if (scr > double((pSPStruct->time + m_nSPPTSOffset) * 300))
        throw CStdException(MUX_BITRATE_TOO_HIGH);
    AddSubPicSCR2Q(uint64_t(scr), stream);
    std::memcpy(pack, m_aPackHeader, PackLayout::kPackHeaderSize);

    const bool firstPack = pSPStruct->writtenBytes == 0;
    uint8_t extension[3];
    if (firstPack && vobStart)
        CHDPackFormat::MakePESExtension(extension, PackLayout::StreamKind::PrivateStream1, 0);
    const uint32_t capacity = firstPack ? (vobStart ? 2016 : 2019) : 2024;
    const uint32_t remaining = pSPStruct->dataSize - pSPStruct->writtenBytes;
    const uint32_t count = remaining < capacity ? remaining : capacity;
    // The format takes the VOB's offset off the PTS again.
    const uint64_t pts90 = firstPack ? MakeSPPTS(pSPStruct->time, m_nOutFilePos) + m_Format.GetPTSOffset() : 0;
    uint32_t padding = 0;
    uint32_t n = PackLayout::kPackHeaderSize;
    n += m_Format.MakePESHeader(pack + n, 0xBD, firstPack ? CHDPackFormat::kPTSOnly : 0, pts90, 0,
                                firstPack && vobStart ? extension : nullptr, capacity - count, padding);
    pack[n++] = uint8_t(0x20 + stream);
    const uint32_t headerLength = n;
    if (headerLength + count + padding != HD_SIZE_DVD_PACK)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);
    std::memcpy(pack + n, pData + pSPStruct->writtenBytes, count);
    n += count;

    // The headers may start the next file; the data and padding follow them in the same file.
    m_Files.WritePack(pack, headerLength, count, padding, m_nOutFilePos, m_pMuxer->IsSplit1GBVobFile());
    MuxerAssertOrThrow((m_nOutFilePos % 2048) == 0, kHDVOBFileSource);
    if (m_bSaveNonVideoPacks)
        m_SavedPacks.KeepPack(m_nPackSCRSource, m_rVobVideoInfoStruct[0].nCurrVobuID, NV_SUBPIC_PACK, stream,
                              pSPStruct->time, pSPStruct->time, pack);
    ++m_nVOBU_LB_Counter;
    m_pMuxer->IncrementSPPacksWritten();
    pSPStruct->writtenBytes += count;
    return 0;
}

// ---- Navigation packs ----

int32_t CHDVOBFile::OutNavPack(uint16_t angle)
{
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(angle);
    if (m_nOutFilePos != 0) {
        const uint32_t lbn = uint32_t(m_nOutFilePos / HD_SIZE_DVD_PACK);
        HDVOBFilePut32(v.rPCI_GI + kHDPciNvPckLbn, lbn);
        HDVOBFilePut32(v.rDSI_data + kHDDsiNvPckLbn, lbn);
    }
    // The PCI fed for the cell, in the 979 bytes of the angle's image: its 976 bytes and three zeros.
    const uint16_t current = CurrentAngle();
    uint8_t* image = m_rVobVideoInfoStruct[current].rPCIImage;
    if (const HD_PCI_STRUCT* fed = m_pMuxer->GetCellPCIStruct(current)) {
        std::memcpy(image, fed->bytes, sizeof(fed->bytes));
        std::memset(image + sizeof(fed->bytes), 0, kHDPCIImageSize - sizeof(fed->bytes));
    }
    uint8_t pack[HD_SIZE_DVD_PACK];
    std::memcpy(pack, m_aPackHeader, PackLayout::kPackHeaderSize);
    m_Format.MakeNavPackBody(pack, image);
    m_nPrevPCIDataStartOffset = m_nOutFilePos + kHDNavPciData;
    v.nPrevPCIDataStartOffset = m_nPrevPCIDataStartOffset;
    m_nCurrDSIDataStartOffset = m_nOutFilePos + kHDNavDsiData;
    // The pack's block in the stream: the VOBU table's start block and the helper's block.
    MuxerAssertOrThrow(m_nOutFilePos >= m_nInitOutFilePos, kHDVOBFileSource);
    m_nVOBUStartLBN = uint32_t((m_nOutFilePos - m_nInitOutFilePos) / HD_SIZE_DVD_PACK);
    m_rNavRewriteHelper.Add(uint64_t(m_nOutFilePos + kHDNavVobuSri), v.nCurrVobuID, angle);
    m_rNavRewriteHelper.Add(uint32_t(m_nVOBUStartLBN), v.nCurrVobuID, angle);
    m_rNavRewriteHelper.Add(uint8_t(0), v.nCurrVobuID, angle);
    m_bFirstVideoPack = 0;
    v.bGIOpen = 1;
    Write(pack, HD_SIZE_DVD_PACK, m_nOutFilePos, 1);
    m_nOutFilePos += HD_SIZE_DVD_PACK;
    MuxerAssertOrThrow((m_nOutFilePos % HD_SIZE_DVD_PACK) == 0, kHDVOBFileSource);
    ++m_nVOBU_LB_Counter;
    return 0;
}

uint8_t CHDVOBFile::PatchPCI_DSI_GI()
{
    uint8_t result = 0;
    if (m_nPatchDSIAngleID < 10) {
        m_nPatchDSIAngleID = kNoSkipAngle;
    } else {
        const uint16_t c = CurrentAngle();
        HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[c];
        if (v.bPatchPending)
            ++v.nCurrVobuID;
        // The angle's next VOBU starts where the finished one ended.
        m_rNavRewriteHelper.Add(double(v.nLastVideoVOBU_E_PTM), v.nCurrVobuID, c, 0);
        const double start = double(HDVOBFileGet32(v.rPCI_GI + kHDPciVobuSPtm));
        if (c != 0) {
            if (v.nCurrVobuID == 1 || v.nCurrVobuID == v.nUnitStartVobuID) {
                if (v.nUnitStartVobuID == 0)
                    m_rNavRewriteHelper.Add(start, 0, c, 0);
                m_rNavRewriteHelper.SetUnitStartFlag(1, v.nUnitStartVobuID, c, 0);
                v.bPatchPending = 1;
            }
        } else if (v.nCurrVobuID == 1) {
            m_rNavRewriteHelper.Add(start, 0, 0, 1);
            m_rNavRewriteHelper.SetUnitStartFlag(1, 0, 0, 1);
            m_rNavRewriteHelper.m_dSRIStepTicks = m_pMuxer->GetHalfSecondIn90kHz();
        }
        if (m_nOutFilePos == m_nInitOutFilePos) {
            // The run's first navigation pack: nothing is finished yet.
            const uint16_t nAngleID = c;
            MuxerAssertOrThrow(nAngleID == 0, kHDVOBFileSource);
            m_rVobVideoInfoStruct[0].bPatchPending = 1;
        } else {
            if (m_pMuxer->GetNumMPEGAudioStreams())
                m_rVOBUEndTimeDQ[c].push_back(uint64_t(v.nLastVideoVOBU_E_PTM) * 300);
            // The finished VOBU's general information goes into its pack now that its end is known.
            RewritePCI_DSI_GI();
        }
        result = 1;
    }
    if (m_bPendingAGLIWrite) {
        m_bPendingAGLIWrite = 0;
        HD_SML_AGLI_STRUCT agli;
        CHDNavRewriteHelper::FillLastSML_AGLI_Fields(&agli, m_pMuxer->GetNumAngleFiles());
        if (m_nPendingAGLIPos > 54)
            Write(agli.bytes, sizeof(agli.bytes), m_nPendingAGLIPos - 54, 0);
    }
    return result;
}

void CHDVOBFile::PatchPREUFlags()
{
    if (m_pMuxer->GetCurrDescPresentationType(1) == 0) {
        const size_t n = m_rPREUSRIPosDQ.size();
        const uint32_t cutoff = m_rVobVideoInfoStruct[0].nLastVideoVOBU_E_PTM - 135000u;
        for (size_t i = 1; i < n && i < m_rPREUStartPTMDQ.size(); ++i) {
            if (m_rPREUStartPTMDQ[i] > cutoff)
                break;
            m_rPREUSRIPosDQ.pop_front();
            m_rPREUStartPTMDQ.pop_front();
        }
        const size_t m = m_rPREUSRIPosDQ.size();
        for (size_t j = 0; j < m; ++j) {
            const uint16_t category = uint16_t(0x8000 | (j == 0 ? 0x2000 : 0) | (j + 1 == m ? 0x1000 : 0));
            const uint64_t nOffset = m_rPREUSRIPosDQ[j];
            MuxerAssertOrThrow(nOffset > 202, kHDVOBFileSource);
            const uint8_t bytes[2] = {uint8_t(category >> 8), uint8_t(category)};
            Write(bytes, 2, nOffset - 202, 0);
        }
    }
    m_rPREUSRIPosDQ.clear();
    m_rPREUStartPTMDQ.clear();
}

// ---- VOBU times ----

void CHDVOBFile::SetPCI_VOBU_SPTM(uint64_t t27, uint8_t continuous)
{
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    VOBUTimes::SetStart({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rC_ELTM}, t27, continuous != 0);
}

void CHDVOBFile::SetPCI_VOBU_EPTM(uint64_t t27)
{
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    VOBUTimes::SetEnd({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rC_ELTM}, t27);
}

void CHDVOBFile::UpdatePCI_VOBU_PTMs(uint64_t t27, uint16_t fields, uint16_t noTimeCode)
{
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    VOBUTimes::UpdateWithPicture({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rC_ELTM}, t27, fields,
                                 noTimeCode != 0, m_pMuxer->GetTicksPerFrameIn90kHz(), m_bVOBU_PTMUpdated,
                                 kHDVOBFileSource);
}

void CHDVOBFile::SetAudioOnlyVOBUPCI_VOBU_SPTM(uint16_t noTimeCode)
{
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    VOBUTimes::StartWithoutVideo({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rC_ELTM}, noTimeCode != 0);
}

void CHDVOBFile::UpdateAudioOnlyVOBUPCI_VOBU_EPTM(uint64_t t27)
{
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    VOBUTimes::RaiseEndWithoutVideo({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rC_ELTM}, t27);
}

void CHDVOBFile::AdjustAudioOnlyVOBUPCI_VOBU_EPTM()
{
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    VOBUTimes::AdjustEndWithoutVideo({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rC_ELTM},
                                     m_pMuxer->GetTicksPerFrameIn90kHz(), kHDVOBFileSource);
}

uint32_t CHDVOBFile::GetPCI_VOBU_SPTM(uint16_t angle)
{
    return HDVOBFileGet32(GetVideoInfo(angle).rPCI_GI + kHDPciVobuSPtm);
}

uint32_t CHDVOBFile::GetPCI_VOBU_EPTM(uint16_t angle)
{
    return HDVOBFileGet32(GetVideoInfo(angle).rPCI_GI + kHDPciVobuEPtm);
}

// ---- DSI image fields ----

void CHDVOBFile::Set1stRefFrameAddr(uint16_t angle)
{
    HDVOBFilePut32(GetVideoInfo(angle).rDSI_data + kHDDsiRefEa, m_nVOBU_LB_Counter + 1);
}

void CHDVOBFile::Set2ndRefFrameAddr(uint16_t angle)
{
    HDVOBFilePut32(GetVideoInfo(angle).rDSI_data + kHDDsiRefEa + 4, m_nVOBU_LB_Counter + 1);
}

void CHDVOBFile::Set3rdRefFrameAddr(uint16_t angle)
{
    HDVOBFilePut32(GetVideoInfo(angle).rDSI_data + kHDDsiRefEa + 8, m_nVOBU_LB_Counter + 1);
}

void CHDVOBFile::SetSML_PBI_VOB_V_S_PTM(uint32_t ptm90, uint16_t numAngles)
{
    for (uint16_t angle = 0; angle < numAngles && angle < HD_MAX_NUM_ANGLES; ++angle)
        HDVOBFilePut32(m_rVobVideoInfoStruct[angle].rDSI_data + kHDDsiVobVSPtm, ptm90);
}

void CHDVOBFile::SetSML_PBI_VOB_V_E_PTM(uint64_t t27, uint16_t numAngles)
{
    for (uint16_t angle = 0; angle < numAngles && angle < HD_MAX_NUM_ANGLES; ++angle)
        HDVOBFilePut32(m_rVobVideoInfoStruct[angle].rDSI_data + kHDDsiVobVEPtm, uint32_t(t27 / 300));
}

void CHDVOBFile::SetVOB_V_S_PTM(uint16_t angle, uint32_t ptm90)
{
    HDVOBFilePut32(GetVideoInfo(angle).rDSI_data + kHDDsiVobVSPtm, ptm90);
}

uint32_t CHDVOBFile::GetVOB_V_S_PTM(uint16_t angle)
{
    return HDVOBFileGet32(GetVideoInfo(angle).rDSI_data + kHDDsiVobVSPtm);
}

uint32_t CHDVOBFile::GetVOB_V_E_PTM(uint16_t angle)
{
    return HDVOBFileGet32(GetVideoInfo(angle).rDSI_data + kHDDsiVobVEPtm);
}

void CHDVOBFile::SetCurrVOBUSize(uint32_t size)
{
    m_nCurrVOBUSize = size;
    if (m_nFirstVOBUSize == 0)
        m_nFirstVOBUSize = size;
}

void CHDVOBFile::ResetCellVOBU_LB_Counter(uint16_t angle)
{
    GetVideoInfo(angle).nCellVOBU_LB_Counter = 0;
    m_nCellLBTotal = 0;
}

// ---- Sample reordering ----

void CHDVOBFile::ByteSwap(uint8_t* buffer, uint32_t length, uint32_t bits)
{
    CVOBFile::ByteSwap(buffer, length, bits);
}

void CHDVOBFile::ArrangePCMBytes(uint8_t* buffer, uint32_t length, uint32_t bits, uint32_t channels)
{
    CVOBFile::ArrangePCMBytes(buffer, length, bits, channels);
}

// ---- Packs kept for the other angles ----

int32_t CHDVOBFile::CreateNVPackDescElement(HD_NONVIDEO_PACK_DESC** out, uint16_t packType, uint8_t stream,
                                            uint64_t firstTime, uint64_t secondTime)
{
    MuxerAssertOrThrow(out != nullptr, kHDVOBFileSource);
    return CSavedPackMap::CreateElement(out, m_rVobVideoInfoStruct[0].nCurrVobuID, packType, stream, firstTime,
                                        secondTime);
}

// ---- Time base ----

void CHDVOBFile::UpdateVOBSCROffset()
{
    const HD_VIDEO_MUXINFO_STRUCT* main = m_pMuxer->GetVideoMuxInfo(0);
    MuxerAssertOrThrow(main, kHDVOBFileSource);
    m_Format.SetVOBOffset(main->nNumBytesWritten);
}

void CHDVOBFile::SetSeqEndTime(uint64_t t27)
{
    uint64_t v = t27 / 300;
    const uint64_t offset = m_Format.GetPTSOffset();
    if (offset) {
        if (v <= offset)
            throw CStdException(MCA_INCOMPATABLE_VOBU_ERR);
        v -= offset;
    }
    m_nSeqEndTime = v;
}

void CHDVOBFile::SetC_ELTM_TCFormat(uint16_t angle, ETimeCodeFormat format)
{
    // Format 11 is a second name of 29.97 non-drop; nothing above it has a frame rate.
    if (int32_t(format) < 0 || int32_t(format) > 11) {
        const std::string text = "unknown time-code format " + std::to_string(int32_t(format));
        DVDModelAssertText(text.c_str(), kHDVOBFileSource);
        throw CStdException(INVALID_PARAMETER_ERR);
    }
    GetVideoInfo(angle).rC_ELTM.format = int32_t(format) == 11 ? kTimeCode2997 : format;
}

void CHDVOBFile::SetC_ELTM_PTSValue(uint64_t t27)
{
    CTimeCode& tc = m_rVobVideoInfoStruct[CurrentAngle()].rC_ELTM;
    tc.SetFromTotalFrames(CTimeCode::ClockToFrames(int64_t(t27), tc.format));
}

HD_VOBFILE_VIDEO_INFO_STRUCT& CHDVOBFile::GetVideoInfo(uint16_t angle)
{
    MuxerAssertOrThrow(angle < HD_MAX_NUM_ANGLES, kHDVOBFileSource);
    return m_rVobVideoInfoStruct[angle];
}
