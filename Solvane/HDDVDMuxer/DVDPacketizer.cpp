#include "HDDVDMuxer/DVDPacketizer.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDDVDMuxer/DVDAngleManager.h"
#include "HDDVDMuxer/DVDSubPicInput.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "HDDVDMuxer/MuxIOManager.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"
#include "HDDVDMuxer/NavRewriter.h"
#include "Muxer/VOBFile.h"
#include "Muxer/VOBUTimes.h"
#include "UDFBridge/ByteFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr uint16_t kAudioBase = CDVDAngleManager::kAudioBase;
constexpr uint16_t kSubPicBase = CDVDAngleManager::kSubPicBase;
constexpr uint32_t kFirstTimeStamp = 23; // first optional PES header field
constexpr uint64_t kMaxAppendOffset = uint64_t(1) << 43;

void PutTimeStamp(uint8_t* field, uint8_t prefix, uint64_t v90)
{
    field[0] = uint8_t((prefix << 4) | 0x01);
    CVOBFile::FillTimeStamp(field, v90 & 0x1FFFFFFFFull);
}

uint64_t TimeStampValue(const uint8_t* f)
{
    return (uint64_t(f[0] & 0x0E) << 29) | (uint64_t(f[1]) << 22) | (uint64_t(f[2] & 0xFE) << 14) |
           (uint64_t(f[3]) << 7) | (uint64_t(f[4]) >> 1);
}

} // namespace

// ---- Construction ----

CDVDPacketizer::CDVDPacketizer()
{
    m_pMuxIOManager = new CMuxIOManager();
    auto* rewriter = new CNavRewriter(m_pMuxIOManager);
    rewriter->SetOwnerIndex(0);
    m_NavRewriters.push_back(rewriter);
    pmrTimer_init(&m_PatchTimer);
    Initialize();
}

CDVDPacketizer::~CDVDPacketizer()
{
    DeleteAllNavRewriter();
    delete m_pMuxIOManager;
}

CDVDHDPacketizer::CDVDHDPacketizer()
{
    m_bHDNavPack = 1;
    if (!m_pMuxIOManager) {
        HDMuxAssertText("FALSE");
        return;
    }
    m_pMuxIOManager->SetHD(true);
}

void CDVDPacketizer::Initialize()
{
    m_nTotalLBN = m_nStartOffsetLBN;
    m_n1stVobuStartTime = 0;
    m_nILVUCount = 0;
    m_nPrevILVUOffset = 0;
    m_TableRefusal.clear();
    m_pVobuTable = nullptr;
    m_nCurrAngleID = 0;
    m_bAngleChanged = 0;
}

// ---- Inputs and output ----

CDVDInputStream* CDVDPacketizer::AttachVideoInput(std::shared_ptr<DVDAsset> asset, const MUX_STARTTIME_DESC* start)
{
    if (!m_pMuxIOManager) {
        HDMuxAssertText("m_pMuxIOManager");
        return nullptr;
    }
    return m_pMuxIOManager->AttachVideoInput(std::move(asset), start);
}

CDVDAudioInput* CDVDPacketizer::AttachAudioInput(std::shared_ptr<DVDAsset> asset, const MUX_STARTTIME_DESC* start)
{
    if (!m_pMuxIOManager) {
        HDMuxAssertText("m_pMuxIOManager");
        return nullptr;
    }
    return m_pMuxIOManager->AttachAudioInput(std::move(asset), start);
}

CDVDSubPicInput* CDVDPacketizer::AttachSubPicInput(const HDAUX_DATA_FEED_STRUCT* feed)
{
    if (!m_pMuxIOManager) {
        HDMuxAssertText("m_pMuxIOManager");
        return nullptr;
    }
    return m_pMuxIOManager->AttachSubPicInput(feed);
}

CDVDSubPicInput* CDVDPacketizer::AttachHLIInput(const HDAUX_DATA_FEED_STRUCT* feed)
{
    if (!m_pMuxIOManager) {
        HDMuxAssertText("m_pMuxIOManager");
        return nullptr;
    }
    return m_pMuxIOManager->AttachHLIInput(feed);
}

int32_t CDVDPacketizer::AttachOutputFile(CStdFile* file, uint64_t offset)
{
    if (offset != 0 && (offset % kPackSize != 0 || offset >= kMaxAppendOffset))
        throw CStdException(INVALID_VOB_APPEND_BOUNDARY_ERR);
    m_nStartOffsetLBN = uint32_t(offset / kPackSize);
    if (!m_pMuxIOManager)
        return 0;
    return m_pMuxIOManager->AttachOutputFile(file, offset);
}

void CDVDPacketizer::SetNumReadersForNonVideoInputStreams(uint16_t readers)
{
    if (m_pMuxIOManager)
        m_pMuxIOManager->SetNumReadersForNonVideoInputStreams(readers);
}

uint32_t CDVDPacketizer::GetCurrHLIDataSizeInAUDesc(uint16_t code)
{
    return m_pMuxIOManager && code >= kSubPicBase ? m_pMuxIOManager->GetCurrHLIDataSizeInAUDesc(uint16_t(code - kSubPicBase))
                                                   : 0;
}

bool CDVDPacketizer::IsFirstSPPackInAUDesc(uint16_t code)
{
    return m_pMuxIOManager && code >= kSubPicBase && m_pMuxIOManager->IsFirstSPPackInAUDesc(uint16_t(code - kSubPicBase));
}

void CDVDPacketizer::SetCurrAngleID(uint16_t angle)
{
    m_bAngleChanged = angle != m_nCurrAngleID ? 1 : 0;
    m_nCurrAngleID = angle;
}

uint64_t CDVDPacketizer::GetCurrPacketTimestamp() const
{
    return TimeStampValue(m_PackBuffer + kFirstTimeStamp);
}

void CDVDPacketizer::OpenMuxDebugFile()
{
    if (m_pMuxIOManager)
        m_pMuxIOManager->OpenDefaultDebugTextFile();
}

void CDVDPacketizer::CloseMuxDebugFile()
{
    if (m_pMuxIOManager)
        m_pMuxIOManager->CloseDefaultDebugTextFile();
}

// ---- Headers ----

void CDVDPacketizer::FillPackHeader(uint8_t* out, double scr27, uint32_t muxRate)
{
    const uint64_t base = uint64_t(scr27 / 300.0) & 0xFFFFFFFFull; // bit 32 stays clear
    const uint32_t extension = uint32_t(std::fmod(scr27, 300.0) + 0.5) & 0x1FF;
    out[0] = 0x00;
    out[1] = 0x00;
    out[2] = 0x01;
    out[3] = 0xBA;
    CVOBFile::FillSCRBytes(out + 4, base, extension);
    out[10] = uint8_t(muxRate >> 14);
    out[11] = uint8_t(muxRate >> 6);
    out[12] = uint8_t(((muxRate << 2) & 0xFC) | 0x03);
    out[13] = 0xF8;
}

int32_t CDVDPacketizer::PackHeaderInit(uint8_t* out)
{
    if (!m_pAngleManager) {
        HDMuxAssertText("m_pAngleManager");
        return INVALID_PTR_ERR;
    }
    FillPackHeader(out, m_pAngleManager->GetCurrVOBSCR(), m_pAngleManager->IsHD() ? kHDMuxRate : kSDMuxRate);
    return 0;
}

void CDVDPacketizer::PacketHeaderInit()
{
    std::memset(m_PackBuffer + 14, 0, 9);
    m_PackBuffer[16] = 0x01;
    m_PackBuffer[18] = 0x07;
    m_PackBuffer[19] = 0xEC;
    m_PackBuffer[20] = 0x81;
    m_PackBuffer[21] = 0x00;
    m_PackBuffer[22] = uint8_t(m_StuffingSize);
}

uint8_t* CDVDPacketizer::OptionalFieldsEnd()
{
    const uint8_t flags = m_PackBuffer[21];
    uint32_t at = kFirstTimeStamp;
    if (flags & 0x80)
        at += 5;
    if ((flags & 0xC0) == 0xC0)
        at += 5;
    if (flags & 0x01)
        at += 3;
    return m_PackBuffer + at;
}

void CDVDPacketizer::SetPacketPTS(double time27, bool hasDTS)
{
    m_PackBuffer[21] |= 0x80;
    m_PackBuffer[22] = uint8_t(m_PackBuffer[22] + 5);
    if (m_pAngleManager && !(time27 > m_pAngleManager->GetCurrVOBSCR())) {
        HDMuxAssertText("FALSE");
        throw CStdException(MUX_BITRATE_TOO_HIGH);
    }
    PutTimeStamp(m_PackBuffer + kFirstTimeStamp, hasDTS ? 0x3 : 0x2, uint64_t(int64_t(time27)) / 300);
}

void CDVDPacketizer::SetPacketDTS(double time27)
{
    m_PackBuffer[21] |= 0x40;
    m_PackBuffer[22] = uint8_t(m_PackBuffer[22] + 5);
    PutTimeStamp(m_PackBuffer + kFirstTimeStamp + 5, 0x1, uint64_t(int64_t(time27)) / 300);
}

void CDVDPacketizer::SetPESExtensionHeader(uint32_t bufferSize)
{
    uint8_t* at = OptionalFieldsEnd(); // before the flag is set: after the time stamps
    m_PackBuffer[21] |= 0x01;
    m_PackBuffer[22] = uint8_t(m_PackBuffer[22] + 3);
    at[0] = 0x1E;
    at[1] = uint8_t(0x40 | 0x20 | ((bufferSize >> 8) & 0x1F));
    at[2] = uint8_t(bufferSize);
}

void CDVDPacketizer::TimeStampsAndExtension(bool video)
{
    if (m_pAngleManager->IsPacketTimestamp(m_nStreamCode)) {
        SetPacketPTS(m_pAngleManager->GetPTSInCurrVOB(m_nStreamCode), video);
        if (video)
            SetPacketDTS(m_pAngleManager->GetDTSInCurrVOB(m_nStreamCode));
    }
    if (m_pAngleManager->IsPESExtensionExpected(m_nStreamCode))
        SetPESExtensionHeader(m_pAngleManager->GetSTDBufSizeForPESExtension(m_nStreamCode));
}

int32_t CDVDPacketizer::ProcessVideoPacketHeader()
{
    PacketHeaderInit();
    uint8_t id = 0xE0;
    switch (m_pAngleManager->GetMuxOutputFormat()) {
    case CDVDAngleManager::kOutHDAVC:
        id = 0xE2;
        break;
    case CDVDAngleManager::kOutHDOther:
        id = 0xFD;
        break;
    default:
        break;
    }
    m_PackBuffer[17] = id;
    TimeStampsAndExtension(true);
    m_nPrivateHeaderSize = 0;
    return 0;
}

int32_t CDVDPacketizer::ProcessSubPicPacketHeader()
{
    PacketHeaderInit();
    m_PackBuffer[17] = 0xBD;
    TimeStampsAndExtension(false);
    m_nPrivateHeaderSize = 1;
    PrivateHeader()[0] = m_pAngleManager->GetSubStreamID(m_nStreamCode);
    return 0;
}

void CDVDPacketizer::ProcessHLIPacketHeader()
{
    std::memset(m_PackBuffer + 14, 0, 9);
    m_PackBuffer[16] = 0x01;
    m_PackBuffer[17] = 0xBF;
    m_PackBuffer[18] = 0x07;
    m_PackBuffer[19] = 0xEC;
    m_nPrivateHeaderSize = 0;
}

int32_t CDVDPacketizer::GetPCMParameters(CDVDAngleManager* manager, uint16_t code, uint8_t* header)
{
    PES_PRIVATE_PCM_DATA pcm;
    const int32_t status = manager->GetPCMParameters(code, &pcm);
    std::memcpy(header, pcm.bytes, sizeof(pcm.bytes));
    return status;
}

int32_t CDVDHDPacketizer::GetPCMParameters(CDVDAngleManager* manager, uint16_t code, uint8_t* header)
{
    HD_PES_PRIVATE_PCM_DATA pcm;
    const int32_t status = manager->GetHDPCMParameters(code, &pcm);
    std::memcpy(header, pcm.bytes, sizeof(pcm.bytes));
    return status;
}

int32_t CDVDPacketizer::ProcessPCMAudioPacketHeader()
{
    PacketHeaderInit();
    m_PackBuffer[17] = 0xBD;
    TimeStampsAndExtension(false);
    m_nPrivateHeaderSize = m_bHDNavPack ? 9 : 7;
    return GetPCMParameters(m_pAngleManager, m_nStreamCode, PrivateHeader());
}

int32_t CDVDPacketizer::ProcessAC3AudioPacketHeader()
{
    PacketHeaderInit();
    m_PackBuffer[17] = 0xBD;
    TimeStampsAndExtension(false);
    m_nPrivateHeaderSize = 4;
    PES_PRIVATE_AC3_DATA ac3;
    const int32_t status = m_pAngleManager->GetAC3Parameters(m_nStreamCode, &ac3);
    if (status != 0)
        return status;
    std::memcpy(PrivateHeader(), ac3.bytes, sizeof(ac3.bytes));
    return 0;
}

int32_t CDVDPacketizer::ProcessDTSAudioPacketHeader()
{
    PacketHeaderInit();
    m_PackBuffer[17] = 0xBD;
    TimeStampsAndExtension(false);
    m_nPrivateHeaderSize = 4;
    PES_PRIVATE_DTS_DATA dts;
    const int32_t status = m_pAngleManager->GetDTSParameters(m_nStreamCode, &dts);
    if (status != 0)
        return status;
    dts.bytes[0] = m_pAngleManager->GetSubStreamID(m_nStreamCode);
    std::memcpy(PrivateHeader(), dts.bytes, sizeof(dts.bytes));
    return 0;
}

int32_t CDVDPacketizer::ProcessMPGAudioPacketHeader()
{
    PacketHeaderInit();
    m_PackBuffer[17] = m_pAngleManager->GetSubStreamID(m_nStreamCode);
    TimeStampsAndExtension(false);
    m_nPrivateHeaderSize = 0;
    return 0;
}

// ---- Leftover ----

void CDVDPacketizer::SetupPaddingPacket(uint8_t* at, uint16_t n)
{
    if (n < 6) {
        HDMuxAssertText("nPaddingSize >= 6");
        return;
    }
    at[0] = 0x00;
    at[1] = 0x00;
    at[2] = 0x01;
    at[3] = 0xBE;
    at[4] = uint8_t((n - 6) >> 8);
    at[5] = uint8_t(n - 6);
    std::memset(at + 6, 0xFF, n - 6u);
}

void CDVDPacketizer::ProcessPadding()
{
    // Stuffing goes right after the optional fields; the header data length already counts it.
    uint8_t* stuffing = m_PackBuffer + kFirstOptionalField + (m_PackBuffer[22] - m_StuffingSize);
    if (m_StuffingSize)
        std::memset(stuffing, 0xFF, m_StuffingSize); // the private header was laid out behind it
    m_nPayloadOffset = uint16_t(m_PackBuffer[22] + m_nPrivateHeaderSize + kFirstOptionalField);
    const uint32_t end = m_nPayloadOffset + m_nPayloadSize;
    if (end > kPackSize) {
        HDMuxAssertText("dataSize <= DEF_DVD_PACK_SIZE");
    } else if (end < kPackSize && m_PaddingSize != kPackSize - end) {
        HDMuxAssertText("m_PaddingSize == (DEF_DVD_PACK_SIZE - dataSize)");
    }
    if (!m_StuffingSize && m_PaddingSize && end + m_PaddingSize <= kPackSize)
        SetupPaddingPacket(m_PackBuffer + end, m_PaddingSize);
    const uint32_t length = end - 20;
    m_PackBuffer[18] = uint8_t(length >> 8);
    m_PackBuffer[19] = uint8_t(length);
}

void CDVDPacketizer::ProcessPaddingForHLI()
{
    m_nPayloadOffset = 21;
    const uint32_t end = m_nPayloadOffset + m_nPayloadSize;
    if (end > kPackSize)
        HDMuxAssertText("dataSize <= DEF_DVD_PACK_SIZE");
    if (m_PaddingSize)
        SetupPaddingPacket(m_PackBuffer + end, m_PaddingSize);
    const uint32_t length = end - 20;
    m_PackBuffer[18] = uint8_t(length >> 8);
    m_PackBuffer[19] = uint8_t(length);
}

// ---- Per-pack set-up ----

void CDVDPacketizer::MemberInit(CDVDAngleManager* manager, uint16_t code)
{
    std::memset(m_PackBuffer, 0, sizeof(m_PackBuffer));
    m_pAngleManager = manager;
    m_nStreamCode = code;
    m_PaddingSize = 0;
    m_nPayloadSize = manager ? manager->GetNextPayloadSize(code, m_PaddingSize) : 0;
    m_StuffingSize = m_PaddingSize <= 7 ? m_PaddingSize : 0;
    m_nPayloadOffset = 0;
    m_nPrivateHeaderSize = 0;
}

uint32_t CDVDPacketizer::HLIPayloadSize(uint32_t available, uint16_t& padding)
{
    uint32_t payload = std::min(available, kHLIPayloadMax);
    // A padding packet needs 6 bytes: instead of a leftover of 1 to 5 bytes that much more of the
    // highlight data waits for the next pack.
    uint32_t left = kHLIPayloadMax - payload;
    if (left > 0 && left < 6) {
        payload -= 6 - left;
        left = 6;
    }
    padding = uint16_t(left);
    return payload;
}

void CDVDPacketizer::MemberInitForHLIPack(CDVDAngleManager* manager, uint16_t code)
{
    std::memset(m_PackBuffer, 0, sizeof(m_PackBuffer));
    m_pAngleManager = manager;
    m_nStreamCode = code;
    m_nPayloadSize = HLIPayloadSize(GetCurrHLIDataSizeInAUDesc(code), m_PaddingSize);
    m_StuffingSize = 0;
    m_nPayloadOffset = 21;
    m_nPrivateHeaderSize = 0;
}

void CDVDPacketizer::RecordFootprint(CDVDAngleManager* manager, bool audioPayload)
{
    if (!manager || !manager->IsMultiAngleMultiplexing() || manager->GetAngleIndex() != 0)
        return;
    if (m_PaddingSize && !manager->IsPESExtensionExpected(m_nStreamCode)) {
        if (audioPayload)
            manager->AudioInputs().AddToVOBUPayloadSizeDQ(uint16_t(m_nStreamCode - kAudioBase), m_nPayloadSize);
    }
    m_NonVideoPackFootprint.push_back(manager->GetSCR());
}

void CDVDPacketizer::CountPack(CDVDAngleManager* manager, uint32_t written)
{
    if (manager)
        manager->AddPackToSCR();
    if (written != kPackSize)
        HDMuxAssertText("nBytesWritten==DEF_DVD_PACK_SIZE");
}

// ---- Payload reads ----

int32_t CDVDPacketizer::ReadVideoPayload()
{
    if (!m_pMuxIOManager || m_nPayloadSize == 0)
        return 0;
    uint32_t got = 0;
    const int32_t status = m_pMuxIOManager->ReadVideo(m_nStreamCode, m_PackBuffer + m_nPayloadOffset, m_nPayloadSize, got);
    return status == 0 || status == EOF_ERR ? status : VIDEO_INPUTFILE_READ_ERR;
}

int32_t CDVDPacketizer::ReadAudioPayload()
{
    if (!m_pMuxIOManager || m_nPayloadSize == 0)
        return 0;
    const uint16_t index = uint16_t(m_nStreamCode - kAudioBase);
    if (m_nPrivateHeaderSize)
        m_pMuxIOManager->AddPrivDataToAudioStdBuf(index, m_nPrivateHeaderSize);
    uint32_t got = 0;
    const int32_t status = m_pMuxIOManager->ReadAudio(index, m_PackBuffer + m_nPayloadOffset, m_nPayloadSize, got);
    return status == 0 || status == EOF_ERR ? status : AUDIO_INPUTFILE_READ_ERR;
}

int32_t CDVDPacketizer::ReadSubPicPayload()
{
    if (!m_pMuxIOManager || m_nPayloadSize == 0)
        return 0;
    const uint16_t slot = uint16_t(m_nStreamCode - kSubPicBase);
    if (m_nPrivateHeaderSize)
        m_pMuxIOManager->AddPrivDataToSPStdBuf(slot, m_nPrivateHeaderSize);
    uint32_t got = 0;
    const int32_t status = m_pMuxIOManager->ReadSubPicData(slot, m_PackBuffer + m_nPayloadOffset, m_nPayloadSize, got);
    return status == 0 || status == EOF_ERR ? status : SP_INPUTFILE_READ_ERR;
}

int32_t CDVDPacketizer::ReadHLIPayload()
{
    if (!m_pMuxIOManager || m_nPayloadSize == 0)
        return 0;
    uint32_t got = 0;
    const int32_t status = m_pMuxIOManager->ReadHLIData(uint16_t(m_nStreamCode - kSubPicBase),
                                                        m_PackBuffer + m_nPayloadOffset, m_nPayloadSize, got);
    if (status == 0 || status == EOF_ERR)
        return 0;
    return status == HLI_PASS_THROUGH_READ_ERR ? status : SP_INPUTFILE_READ_ERR;
}

// ---- Writing ----

int32_t CDVDPacketizer::WriteDVDPack(uint32_t& written, bool mayStartNewFile)
{
    written = 0;
    int32_t status = INVALID_PTR_ERR;
    if (m_pMuxIOManager)
        status = m_pMuxIOManager->WritePack(m_PackBuffer, m_nTotalLBN, kPackSize, written, mayStartNewFile);
    ++m_nTotalLBN;
    return status;
}

int32_t CDVDPacketizer::WriteTestDVDPack(uint32_t size, uint32_t& written)
{
    written = 0;
    if (!m_pMuxIOManager)
        return INVALID_PTR_ERR;
    return m_pMuxIOManager->WritePack(m_PackBuffer, m_nTotalLBN, std::min<uint32_t>(size, kPackSize), written, false);
}

int32_t CDVDPacketizer::WriteVideoPack(CDVDAngleManager* manager, uint16_t code, uint32_t& written)
{
    written = 0;
    MemberInit(manager, code);
    int32_t status = PackHeaderInit(m_PackBuffer);
    if (status != 0)
        return status;
    if ((status = ProcessVideoPacketHeader()) != 0)
        return status;
    ProcessPadding();
    const int32_t read = ReadVideoPayload();
    const int32_t write = WriteDVDPack(written, false);
    CountPack(manager, written);
    return read != 0 && read != EOF_ERR ? read : write;
}

int32_t CDVDPacketizer::WriteAudioPack(CDVDAngleManager* manager, uint16_t code, uint32_t& written)
{
    written = 0;
    MemberInit(manager, code);
    if (!manager)
        return INVALID_PTR_ERR;
    RecordFootprint(manager, true);
    int32_t status = PackHeaderInit(m_PackBuffer);
    if (status != 0)
        return status;
    switch (manager->GetStreamFileFormat(code)) {
    case CDVDAudioInput::kPCM:
        status = ProcessPCMAudioPacketHeader();
        break;
    case CDVDAudioInput::kAC3:
        status = ProcessAC3AudioPacketHeader();
        break;
    case CDVDAudioInput::kMPEG:
        status = ProcessMPGAudioPacketHeader();
        break;
    case CDVDAudioInput::kDTS:
        status = ProcessDTSAudioPacketHeader();
        break;
    default:
        return NOT_IMPLEMENTED_ERR;
    }
    if (status != 0)
        return status;
    ProcessPadding();
    const int32_t read = ReadAudioPayload();
    if (m_PackBuffer[21] & 0x80)
        UpdateAudioSyncAddress(manager, code);
    const int32_t write = WriteDVDPack(written, false);
    CountPack(manager, written);
    return read != 0 && read != EOF_ERR ? read : write;
}

int32_t CDVDPacketizer::WriteSubPicPack(CDVDAngleManager* manager, uint16_t code, uint32_t& written)
{
    written = 0;
    MemberInit(manager, code);
    if (!manager)
        return INVALID_PTR_ERR;
    RecordFootprint(manager, false);
    int32_t status = PackHeaderInit(m_PackBuffer);
    if (status != 0)
        return status;
    if ((status = ProcessSubPicPacketHeader()) != 0)
        return status;
    if (m_PackBuffer[21] & 0x80)
        UpdateSubPicSyncAddress(manager, code);
    ProcessPadding();
    const int32_t read = ReadSubPicPayload();
    const int32_t write = WriteDVDPack(written, false);
    CountPack(manager, written);
    if (write != 0)
        return write;
    return read == EOF_ERR ? 0 : read;
}

void CDVDPacketizer::AdjustTimeForHliGiStruct(CDVDAngleManager* manager)
{
    uint8_t* gi = m_PackBuffer + m_nPayloadOffset;
    if (m_nPayloadSize < 20 || !manager || !manager->GetNavPack())
        return;
    if (((gi[2] << 8) | gi[3]) != 1)
        return;
    const uint32_t vobuStart = manager->GetNavPack()->GetNavPCI().GetPciGi().GetVobuStartPTM();
    DiscBytes::PutBE32(gi + 4, vobuStart);
    DiscBytes::PutBE32(gi + 16, vobuStart);
    if (DiscBytes::GetBE32(gi + 8) == 0xFFFFFFFFu)
        return;
    const uint32_t delay = uint32_t(manager->GetInitialDelay() / 300.0);
    const uint32_t frame = manager->GetVideoInput() ? manager->GetFrameDuration() / 300 : 1;
    for (uint8_t* field : {gi + 8, gi + 12}) {
        const uint32_t v = DiscBytes::GetBE32(field);
        DiscBytes::PutBE32(field, v ? v + delay : vobuStart + (frame ? frame : 1));
    }
}

int32_t CDVDPacketizer::WriteHLIPack(CDVDAngleManager* manager, uint16_t code, uint32_t& written)
{
    written = 0;
    MemberInitForHLIPack(manager, code);
    if (!manager)
        return INVALID_PTR_ERR;
    RecordFootprint(manager, false);
    const int32_t status = PackHeaderInit(m_PackBuffer);
    if (status != 0)
        return status;
    ProcessHLIPacketHeader();
    ProcessPaddingForHLI();
    m_PackBuffer[20] = kHLISubStreamID;
    UpdateHLISyncAddress(manager);
    const bool first = m_pMuxIOManager && m_pMuxIOManager->IsFirstHLIPackInAUDesc(uint16_t(code - kSubPicBase));
    const int32_t read = ReadHLIPayload();
    if (first)
        AdjustTimeForHliGiStruct(manager);
    const int32_t write = WriteDVDPack(written, false);
    CountPack(manager, written);
    return write != 0 ? write : read;
}

int32_t CDVDPacketizer::WritePaddingPack(CDVDAngleManager* manager, uint16_t code, uint32_t& written)
{
    written = 0;
    std::memset(m_PackBuffer, 0, sizeof(m_PackBuffer));
    m_pAngleManager = manager;
    m_nStreamCode = code;
    if (PackHeaderInit(m_PackBuffer) == 0)
        SetupPaddingPacket(m_PackBuffer + 14, kPackSize - 14);
    if (manager)
        manager->AddPackToSCR();
    return NOT_IMPLEMENTED_ERR;
}

// ---- Navigation packs ----

int32_t CDVDPacketizer::WriteNAVPack(CDVDAngleManager* manager)
{
    CNavPack* pack = manager ? manager->GetNavPack() : nullptr;
    if (!pack) {
        HDMuxAssertText("pNavPack");
        return INVALID_PTR_ERR;
    }
    int32_t status = 0;
    if (!pack->m_bEndMarker) {
        m_pAngleManager = manager;
        m_nStreamCode = 0;
        if ((status = PackHeaderInit(pack->GetPackHeader())) != 0)
            return status;
        std::memset(m_PackBuffer, 0, sizeof(m_PackBuffer));
        pack->Dump(m_PackBuffer);

        // Only a navigation pack may open the next VOB file, so that each file starts with one.
        bool mayStartNewFile = false;
        if (m_bSplit1GBVobFile && m_pMuxIOManager) {
            const uint64_t reach = uint64_t(m_nTotalLBN) * kPackSize + 2 * uint64_t(manager->EstimateCurrVobuSizeInBytes());
            mayStartNewFile = reach >= m_pMuxIOManager->FilePool().GetSplitLimit();
        }
        uint32_t written = 0;
        status = WriteDVDPack(written, mayStartNewFile);
        CountPack(manager, written);
    }
    StoreNavPackToPatchPool(pack, manager->IsFirstVOBUInCell() && m_nCurrAngleID == 0);
    const int32_t table = UpdateVOBUTable(pack);
    return status != 0 ? status : table;
}

int32_t CDVDPacketizer::StoreNavPackToPatchPool(CNavPack* pack, bool firstOfCellOnMainAngle)
{
    CNavRewriter* rewriter = GetCurrNavRewriter();
    if (!rewriter)
        return OBJECT_NOT_FOUND_ERR;
    if (!pack)
        return INVALID_PTR_ERR;
    if (m_NavRewriters.size() > 1) {
        pack->m_nAngleNo = m_nCurrAngleID;
        if (m_bAngleChanged || pack->m_bEndMarker) {
            const uint32_t lbn = pack->GetLBN();
            if (lbn < m_nPrevILVUOffset)
                HDMuxAssertText("GetPrevILVUOffset() <= pNavPack->GetLBN()");
            const uint16_t distance = uint16_t(lbn - m_nPrevILVUOffset);
            if (m_nCurrAngleID == 0)
                ++m_nILVUCount;
            pack->m_nILVUCount = m_nILVUCount;
            UpdateAngleTableInfo(pack, distance);
            m_nPrevILVUOffset = lbn;
        } else {
            if (firstOfCellOnMainAngle) {
                if (rewriter->GetOwnerIndex() != 0)
                    HDMuxAssertText("pNavRewriter->GetOwnerIndex()==0");
                pmrTimer_resume(&m_PatchTimer);
                const CNavPack* last = rewriter->GetLastStoredNavPack();
                if (last && !last->m_bInterleaved && pack->m_bInterleaved)
                    MarkLastILVUAsPREU(m_nCurrAngleID);
                pmrTimer_pause(&m_PatchTimer);
            }
            pack->m_nILVUCount = m_nILVUCount;
        }
    }
    // A failed rewrite of an earlier pack stays in the rewriter's status for the worker to see.
    rewriter->Add(pack);
    return 0;
}

void CDVDPacketizer::UpdateAngleTableInfo(CNavPack* pack, uint16_t distance)
{
    if (!pack)
        return;
    pmrTimer_resume(&m_PatchTimer);
    const uint16_t n = uint16_t(m_NavRewriters.size());
    for (uint16_t i = 0; i < n; ++i) {
        CNavRewriter* rewriter = m_NavRewriters[i];
        if (!rewriter) {
            HDMuxAssertText("FALSE");
            continue;
        }
        const bool skipped = i == 0 && pack->m_bEndMarker && pack->m_nAngleNo == 0 && !pack->m_bInterleaved;
        if (!skipped) {
            rewriter->PatchAngleInfo(pack, n, distance);
            rewriter->PatchDestILVUSize(pack, n, distance);
        }
        if (i != pack->m_nAngleNo)
            continue;
        const uint8_t stat = rewriter->CheckLastILVUPatchStat(pack, n);
        if (stat == 1) {
            rewriter->SaveLastILVUBlocks(pack);
        } else if (stat >= 2) {
            if (pack->m_nAngleNo != 0)
                rewriter->FinalizeLastILVUBlocks(pack, n, stat != 3);
            else if (pack->m_bInterleaved)
                rewriter->FinalizeLastILVUBlocks(pack, n, pack->GetNavDSI().GetDsiGi().GetVobIDN() == 1 || stat == 4);
            else if (!skipped)
                rewriter->FinalizeLastILVUBlocks(pack, n, true);
        }
        if (stat == 4 && pack->m_nAngleNo + 1u == n) {
            if (CNavPack* last = GetLastStoredNavPack())
                last->SetVOBUCatUnitEndFlag(1);
        }
    }
    pmrTimer_pause(&m_PatchTimer);
}

void CDVDPacketizer::PatchLastILVUStored(uint32_t totalLBN)
{
    const size_t n = m_NavRewriters.size();
    if (n == 0) {
        HDMuxAssertText("nNumRewriter > 0");
        return;
    }
    if (!m_NavRewriters[0] || m_NavRewriters[0]->SavedILVUBlocks().empty() || !m_pMuxIOManager)
        return;
    pmrTimer_resume(&m_PatchTimer);
    std::vector<uint32_t> first(n, 0);
    for (size_t i = 0; i < n; ++i) {
        CNavRewriter* r = m_NavRewriters[i];
        const CNavPack* front = r ? r->GetStored(0) : nullptr;
        if (!front) {
            HDMuxAssertText("FALSE");
            continue;
        }
        first[i] = front->GetLBN();
    }
    const uint32_t pbi = CNavPack::SmlPbiOffset(m_bHDNavPack != 0);
    const uint32_t agli = CNavPack::SmlAgliOffset(m_bHDNavPack != 0);
    CSmlAgli destinations;
    for (uint16_t a = 0; a < n && a < CSmlAgli::kNumAngles; ++a) {
        destinations.SetAngleCDestAddress(a, 0x7FFFFFFF);
        destinations.SetAngleCDestILVUSize(a, 0);
    }
    uint8_t agliBytes[CSmlAgli::kSize];
    destinations.Dump(agliBytes);
    for (size_t i = 0; i < n; ++i) {
        CNavRewriter* r = m_NavRewriters[i];
        if (!r)
            continue;
        uint32_t next = totalLBN;
        if (i + 1 < n) {
            next = first[i + 1];
            if (!(next > first[i]))
                HDMuxAssertText("nFirstLBNInNewCellDQ[i+1] > nFirstLBNInNewCellDQ[i]");
        } else if (!(totalLBN > first[i])) {
            HDMuxAssertText("nTotalLBN > nFirstLBNInNewCellDQ[i]");
        }
        // The angle's next unit is its own first one of the new cell (the next angle's follows it).
        const uint32_t size = next - first[i];
        for (const uint32_t block : r->SavedILVUBlocks()) {
            if (!(next > block) || !(first[i] > block)) {
                HDMuxAssertText("nFirstILVULBN > nStoredLBN");
                continue;
            }
            uint8_t nextUnit[6];
            DiscBytes::PutBE32(nextUnit, first[i] - block);
            nextUnit[4] = uint8_t(size >> 8);
            nextUnit[5] = uint8_t(size);
            uint32_t written = 0;
            m_pMuxIOManager->Write(nextUnit, uint64_t(block) * kPackSize + pbi + 6, sizeof(nextUnit), written, false);
            m_pMuxIOManager->Write(agliBytes, uint64_t(block) * kPackSize + agli, sizeof(agliBytes), written, false);
        }
        r->SavedILVUBlocks().clear();
    }
    pmrTimer_pause(&m_PatchTimer);
}

int32_t CDVDPacketizer::UpdateVOBUTable(CNavPack* pack)
{
    if (!pack || !m_pVobuTable)
        return 0;
    const CPciGi& gi = pack->GetNavPCI().GetPciGi();
    const uint32_t offset = pack->m_nVobuTableTimeBase;
    const uint32_t start = gi.GetVobuStartPTM() + offset;
    uint32_t block = 0;
    if (m_nTotalLBN > m_nStartOffsetLBN)
        block = m_nTotalLBN - m_nStartOffsetLBN - 1;
    else if (m_nTotalLBN == m_nStartOffsetLBN)
        HDMuxAssertText("nVOBLBN > 0");
    else
        HDMuxAssertText("nTotalLBN > nStartOffsetLBN");
    if (pack->m_bEndMarker) {
        // The marker is not written: the blocks so far are this muxer's whole output.
        m_pVobuTable->SetTotalBlocks(m_nTotalLBN > m_nStartOffsetLBN ? m_nTotalLBN - m_nStartOffsetLBN : 0);
        const uint32_t end = gi.GetVobuEndPTM() + offset;
        if (!(end > m_n1stVobuStartTime))
            HDMuxAssertText("nVOBUEndPTM > m_n1stVobuStartTime");
        m_pVobuTable->SetEndSCR(end > m_n1stVobuStartTime ? uint64_t(end - m_n1stVobuStartTime) * 300 : 0);
        return 0;
    }
    if (block == 0)
        m_n1stVobuStartTime = start;
    if (start < m_n1stVobuStartTime)
        HDMuxAssertText("nVobuStartTime >= m_n1stVobuStartTime");
    const uint64_t scr = start >= m_n1stVobuStartTime ? uint64_t(start - m_n1stVobuStartTime) * 300 : 0;
    const uint16_t program = pack->m_nProgramNo ? uint16_t(pack->m_nProgramNo - 1) : 0;
    if (m_pVobuTable->AppendVobu(block, scr, pack->GetNavDSI().GetDsiGi().GetVobIDN(), pack->GetNavDSI().GetCellID(),
                                 program) == 0)
        return 0;
    // A VOBU the table does not hold would be missing from the cells and maps built over it.
    const uint32_t count = m_pVobuTable->GetNumVobus(), most = m_pVobuTable->GetMaxVobus();
    if (m_TableRefusal.empty())
        m_TableRefusal = VOBUTimes::TableRefusal(count, most);
    return count >= most ? GENERAL_ERR : kHDMuxOutOfMemory;
}

// ---- Sync addresses ----

void CDVDPacketizer::UpdateAudioSyncAddress(CDVDAngleManager* manager, uint16_t code)
{
    CNavPack* nav = manager ? manager->GetNavPack() : nullptr;
    CSynci* synci = nav ? nav->GetNavDSI().GetSynci() : nullptr;
    if (!synci || code < kAudioBase)
        return;
    const uint16_t n = uint16_t(code - kAudioBase);
    if (synci->GetAudioSyncAddr(n) != 0)
        return;
    // Called after the payload was read: the frame in progress is the last one that started in this
    // pack (or, when the pack ended with a frame, that completed frame), so the address goes to the
    // first pack holding a frame that starts at or after the VOBU's start.
    const uint32_t vobuStart = nav->GetNavPCI().GetPciGi().GetVobuStartPTM();
    const double pts = manager->GetCurrFramePTSInCurrVOB(code) / 300.0;
    if (pts >= double(vobuStart))
        synci->SetAudioSyncAddr(n, uint16_t(m_nTotalLBN - nav->GetLBN()), 1);
}

void CDVDPacketizer::UpdateSubPicSyncAddress(CDVDAngleManager* manager, uint16_t code)
{
    CNavPack* nav = manager ? manager->GetNavPack() : nullptr;
    CSynci* synci = nav ? nav->GetNavDSI().GetSynci() : nullptr;
    if (!synci || code < kSubPicBase)
        return;
    const uint16_t n = uint16_t(code - kSubPicBase);
    // An HD pack marks an attached stream without an address in this VOBU (yet) with the no-address
    // value: the VOBU's first pack of the stream still takes its distance.
    const uint32_t entry = synci->GetSubPicSyncAddr(n);
    if ((entry & 0xFFFF) != 0 && entry != CSynci::kNoAddress)
        return;
    const uint64_t vobuStart = nav->GetNavPCI().GetPciGi().GetVobuStartPTM();
    const bool packAfter = (m_PackBuffer[21] & 0x80) && GetCurrPacketTimestamp() >= vobuStart;
    // The stream's frame time within the VOB, as the VOBU start is.
    const double last = manager->GetCurrFramePTSInCurrVOB(code) / 300.0;
    if (packAfter || last >= double(vobuStart))
        synci->SetSubPicSyncAddr(n, m_nTotalLBN - nav->GetLBN(), 1); // this pack, not yet written
}

void CDVDPacketizer::UpdateHLISyncAddress(CDVDAngleManager* manager)
{
    CNavPack* nav = manager ? manager->GetNavPack() : nullptr;
    if (!nav || !m_bHDNavPack || !nav->m_bIsHD)
        return;
    auto* synci = static_cast<CHDSynci*>(nav->GetNavDSI().GetSynci());
    const uint32_t entry = synci ? synci->GetHLISyncAddr() : 0;
    if (!synci || (entry != 0 && entry != CSynci::kNoAddress)) // the no-address value: not yet set in this VOBU
        return;
    if (nav->GetHLIStartPTM() >= nav->GetNavPCI().GetPciGi().GetVobuStartPTM())
        synci->SetHLISyncAddr(m_nTotalLBN - nav->GetLBN(), 1); // this pack, not yet written
}

// ---- Rewriters ----

CNavRewriter* CDVDPacketizer::CreateNavRewriterForAngle()
{
    if (!m_pMuxIOManager)
        HDMuxAssertText("m_pMuxIOManager");
    auto* rewriter = new CNavRewriter(m_pMuxIOManager);
    rewriter->SetOwnerIndex(uint16_t(m_NavRewriters.size()));
    m_NavRewriters.push_back(rewriter);
    return rewriter;
}

CNavRewriter* CDVDPacketizer::GetCurrNavRewriter() const
{
    return m_nCurrAngleID < m_NavRewriters.size() ? m_NavRewriters[m_nCurrAngleID] : nullptr;
}

CNavPack* CDVDPacketizer::GetLastStoredNavPack() const
{
    CNavRewriter* rewriter = GetCurrNavRewriter();
    return rewriter ? rewriter->GetLastStoredNavPack() : nullptr;
}

void CDVDPacketizer::MarkLastILVUAsPREU(uint16_t angle)
{
    if (angle < m_NavRewriters.size() && m_NavRewriters[angle])
        m_NavRewriters[angle]->MarkLastILVUAsPREU();
}

void CDVDPacketizer::DeleteAllNavRewriter()
{
    for (CNavRewriter* rewriter : m_NavRewriters)
        delete rewriter;
    m_NavRewriters.clear();
}

double CDVDPacketizer::GetTotalPatchTime() const
{
    double total = pmrTimer_delta(&m_PatchTimer);
    for (const CNavRewriter* rewriter : m_NavRewriters)
        if (rewriter)
            total += rewriter->GetPatchTime();
    return total;
}

bool CDVDPacketizer::DumpVobuTable(const std::string& path) const
{
    if (!m_pVobuTable || path.empty())
        return false;
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fputs("VOBU\tVOBID\tCellID\tProgID\tStart Block\tStart Frame\tStart SCR\n", f);
    for (uint32_t i = 0; i < m_pVobuTable->GetNumVobus(); ++i) {
        const uint64_t scr = m_pVobuTable->GetVobuStartSCR(i);
        std::fprintf(f, "%lu\t%d\t%d\t%d\t%lu\t%lu\t%lu\n", (unsigned long)i, int(m_pVobuTable->GetVobuVobID(i)),
                     int(m_pVobuTable->GetVobuCellID(i)), int(m_pVobuTable->GetVobuProgramNum(i)),
                     (unsigned long)m_pVobuTable->GetVobuStartBlock(i), (unsigned long)m_pVobuTable->GetVobuStartFrame(i),
                     (unsigned long)(scr / 300));
    }
    return std::fclose(f) == 0;
}
