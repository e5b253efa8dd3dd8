#include "HDDVDMuxer/MuxIOManager.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAsset.h"
#include "HDDVDMuxer/DVDVideoInput.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"
#include "HDMuxer/HDAuxDataFeed.h"

#include <cstring>
#include <string>

namespace {
const char kDebugHeading[] = "Pack ID\t\tType\tSCRBase\t\tSCRExt\t\tPTS\t\tDTS\t\tPayload\t\tPadding\n";
}

CMuxIOManager::CMuxIOManager() : m_pFeedLock(std::make_shared<HDMuxFeedLock>())
{
    m_SubPicInputs.SetFeedLock(m_pFeedLock);
    Init();
}

CMuxIOManager::~CMuxIOManager()
{
    CloseDefaultDebugTextFile();
    m_VideoInputs.DeleteAll();
    m_AudioInputs.DeleteAll();
    m_SubPicInputs.DeleteAll();
    m_FilePool.DeleteAll();
}

void CMuxIOManager::Init()
{
    m_bHD = 0;
    CloseDefaultDebugTextFile();
    auto lock = std::lock_guard(*m_pFeedLock);
    for (uint8_t i = 0; i < kSubPicSlots; ++i)
        m_SubPicStreamIDs[i] = uint8_t(kSubPicSlots + i);
}

// ---- Attaching ----

CDVDInputStream* CMuxIOManager::AttachVideoInput(std::shared_ptr<DVDAsset> asset, const MUX_STARTTIME_DESC* start)
{
    const uint16_t angle = start ? start->number : 0;
    const bool avc = asset && asset->hasH264VideoMedia();
    std::unique_ptr<CDVDVideoInput> input(avc ? HDMuxAlloc::New<CAVCVideoInput>(asset)
                                              : HDMuxAlloc::New<CDVDVideoInput>(asset));
    if (!input)
        throw CStdException(OBJECT_CREATION_ERR);
    input->Initialize();
    input->SetMuxStartTime(start);
    input->SetShortReadRecord(&m_ShortRead);
    CDVDVideoInput* made = input.release();
    if (angle < m_VideoInputs.size()) {
        delete m_VideoInputs[angle];
        m_VideoInputs[angle] = made;
    } else {
        m_VideoInputs.Add(made);
    }
    return made;
}

CDVDAudioInput* CMuxIOManager::AttachAudioInput(std::shared_ptr<DVDAsset> asset, const MUX_STARTTIME_DESC* start)
{
    std::unique_ptr<CDVDAudioInput> input(HDMuxAlloc::New<CDVDAudioInput>(asset));
    if (!input)
        throw CStdException(OBJECT_CREATION_ERR);
    input->Initialize();
    input->SetMuxStartTime(start);
    input->InitAttributes(uint16_t(m_AudioInputs.size()), IsHD());
    input->SetShortReadRecord(&m_ShortRead);
    CDVDAudioInput* made = input.release();
    m_AudioInputs.Add(made);
    return made;
}

CDVDSubPicInput* CMuxIOManager::AttachSubPicInput(const HDAUX_DATA_FEED_STRUCT* feed)
{
    auto lock = std::lock_guard(*m_pFeedLock);
    return AttachSubPicInputLocked(feed);
}

CDVDSubPicInput* CMuxIOManager::AttachSubPicInputLocked(const HDAUX_DATA_FEED_STRUCT* feed)
{
    const uint8_t number = feed ? feed->streamID : 0;
    const uint8_t slot = RegisterSubPicStreamID(number);
    if (slot == kNoSlot)
        return nullptr;
    const size_t count = m_SubPicInputs.size();
    if (slot == count) {
        std::unique_ptr<CDVDSubPicInput> input(HDMuxAlloc::New<CDVDSubPicInput>(feed, m_pFeedLock));
        if (!input)
            throw CStdException(OBJECT_CREATION_ERR);
        input->InitAttributes(number, IsHD());
        CDVDSubPicInput* made = input.release();
        m_SubPicInputs.Add(made);
        return made;
    }
    if (slot < count) {
        if (CDVDSubPicInput* input = SubPic(slot))
            input->AddAuxDataStruct(feed);
        return nullptr;
    }
    HDMuxAssertText("nIndex <= m_rSubPicInputs.size()");
    return nullptr;
}

CDVDSubPicInput* CMuxIOManager::AttachHLIInput(const HDAUX_DATA_FEED_STRUCT* feed)
{
    if (!feed) {
        HDMuxAssertText("pStruct");
        return nullptr;
    }
    auto lock = std::lock_guard(*m_pFeedLock);
    CDVDSubPicInput* made = nullptr;
    uint8_t slot = FindRegisteredSubPicStreamID(feed->streamID);
    if (slot == kNoSlot) {
        made = AttachSubPicInputLocked(nullptr);
        slot = FindRegisteredSubPicStreamID(feed->streamID);
    }
    if (slot < m_SubPicInputs.size()) {
        if (CDVDSubPicInput* input = SubPic(slot))
            input->AddHliDataStruct(feed);
        return made;
    }
    HDMuxAssertText("nIndex < m_rSubPicInputs.size()");
    return made;
}

int32_t CMuxIOManager::AttachOutputFile(CStdFile* file, uint64_t start)
{
    m_FilePool.Init(file, start, IsHD()); // a null file is logged there and leaves the pool empty
    return 0;
}

void CMuxIOManager::SetNumReadersForNonVideoInputStreams(uint16_t readers)
{
    m_AudioInputs.RenewReaderMembership(readers);
    m_SubPicInputs.RenewReaderMembership(readers);
}

// ---- Register ----

uint8_t CMuxIOManager::RegisterSubPicStreamID(uint8_t streamNumber)
{
    // A number of 32 or more would read as a free slot and be overwritten by the next stream.
    if (streamNumber >= kSubPicSlots) {
        HDMuxAssertText("nStreamID < 32");
        return kNoSlot;
    }
    auto lock = std::lock_guard(*m_pFeedLock);
    for (uint8_t i = 0; i < kSubPicSlots; ++i) {
        if (m_SubPicStreamIDs[i] == streamNumber)
            return i;
        if (m_SubPicStreamIDs[i] >= kSubPicSlots) {
            m_SubPicStreamIDs[i] = streamNumber;
            return i;
        }
    }
    return kNoSlot;
}

uint8_t CMuxIOManager::FindRegisteredSubPicStreamID(uint8_t streamNumber) const
{
    if (streamNumber >= kSubPicSlots)
        return kNoSlot;
    auto lock = std::lock_guard(*m_pFeedLock);
    for (uint8_t i = 0; i < kSubPicSlots; ++i) {
        if (m_SubPicStreamIDs[i] >= kSubPicSlots)
            break;
        if (m_SubPicStreamIDs[i] == streamNumber)
            return i;
    }
    return kNoSlot;
}

// ---- Reading ----

int32_t CMuxIOManager::ReadVideo(uint16_t angle, uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    CDVDInputStream* input = m_VideoInputs.GetStream(angle);
    return input ? input->Read(buffer, n, got) : OBJECT_NOT_FOUND_ERR;
}

int32_t CMuxIOManager::ReadAudio(uint16_t index, uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    CDVDInputStream* input = m_AudioInputs.GetStream(index);
    return input ? input->Read(buffer, n, got) : OBJECT_NOT_FOUND_ERR;
}

int32_t CMuxIOManager::ReadSubPicData(uint16_t slot, uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    auto lock = m_SubPicInputs.Lock();
    CDVDSubPicInput* input = SubPic(slot);
    return input ? input->Read(buffer, n, got) : OBJECT_NOT_FOUND_ERR;
}

int32_t CMuxIOManager::ReadHLIData(uint16_t slot, uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    auto lock = m_SubPicInputs.Lock();
    CDVDSubPicInput* input = SubPic(slot);
    return input ? input->ReadHLIData(buffer, n, got) : OBJECT_NOT_FOUND_ERR;
}

void CMuxIOManager::AddPrivDataToAudioStdBuf(uint16_t index, uint32_t n)
{
    if (CDVDInputStream* input = m_AudioInputs.GetStream(index))
        input->AddPrivDataToAUDesc(n);
}

void CMuxIOManager::AddPrivDataToSPStdBuf(uint16_t slot, uint32_t n)
{
    auto lock = m_SubPicInputs.Lock();
    if (CDVDSubPicInput* input = SubPic(slot))
        input->AddPrivDataToAUDesc(n);
}

uint32_t CMuxIOManager::GetCurrHLIDataSizeInAUDesc(uint16_t slot)
{
    auto lock = m_SubPicInputs.Lock();
    CDVDSubPicInput* input = SubPic(slot);
    return input ? input->GetCurrHLIDataSizeInAUDesc() : 0;
}

bool CMuxIOManager::IsFirstHLIPackInAUDesc(uint16_t slot)
{
    auto lock = m_SubPicInputs.Lock();
    CDVDSubPicInput* input = SubPic(slot);
    return input && input->IsFirstHLIPackInAUDesc();
}

bool CMuxIOManager::IsFirstSPPackInAUDesc(uint16_t slot)
{
    auto lock = m_SubPicInputs.Lock();
    CDVDSubPicInput* input = SubPic(slot);
    return input && input->IsFirstSPPackInAUDesc();
}

// ---- Writing ----

int32_t CMuxIOManager::WritePack(const uint8_t* buffer, uint32_t packNumber, uint32_t n, uint32_t& written, bool newFile)
{
    return Write(buffer, uint64_t(packNumber) * 2048, n, written, newFile);
}

int32_t CMuxIOManager::Write(const uint8_t* buffer, uint64_t position, uint32_t n, uint32_t& written, bool newFile)
{
    written = 0;
    if (!buffer) {
        HDMuxAssertText("pBuffer");
        return INVALID_PARAMETER_ERR;
    }
    int32_t seekError = 0;
    CStdFile* file = m_FilePool.GetValidFileHandle(position, newFile, &seekError);
    if (!file)
        return seekError ? seekError : INVALID_OUTPUT_FILE_POOL_ERR;
    const int32_t status = file->Write(buffer, n, &written);
    m_FilePool.AddToCurrentPosition(written);
    return status;
}

int32_t CMuxIOManager::ReWriteNavPack(const CNavPack* pack)
{
    if (!pack)
        return OBJECT_NOT_FOUND_ERR;
    uint8_t bytes[CNavPack::kPackSize] = {};
    pack->Dump(bytes);
    uint32_t written = 0;
    const int32_t status = Write(bytes, uint64_t(pack->GetPCILBN()) * CNavPack::kPackSize, CNavPack::kPackSize, written, false);
    if (status == 0 && written != CNavPack::kPackSize)
        return CStdFile::kWriteError;
    return status;
}

// ---- Debug listing ----

FILE* CMuxIOManager::OpenDefaultDebugTextFile()
{
    CloseDefaultDebugTextFile();
    // Named after the first output file (the one that holds the run's first byte).
    const CStdFile* first = m_FilePool.GetFile(0);
    if (!first) {
        HDMuxAssertText("pFile");
        return nullptr;
    }
    const std::string name = std::string(first->GetPath()) + ".debug";
    m_pDebugFile = std::fopen(name.c_str(), "w");
    if (m_pDebugFile)
        WriteFormatHeadding();
    return m_pDebugFile;
}

int CMuxIOManager::WriteFormatHeadding()
{
    if (!m_pDebugFile)
        return -1;
    const std::string rule(78, '=');
    return std::fprintf(m_pDebugFile, "%s%s\n", kDebugHeading, rule.c_str());
}

int CMuxIOManager::WriteDebugString(const char* text)
{
    if (!m_pDebugFile || !text)
        return -1;
    return std::fputs(text, m_pDebugFile);
}

void CMuxIOManager::CloseDefaultDebugTextFile()
{
    if (m_pDebugFile)
        std::fclose(m_pDebugFile);
    m_pDebugFile = nullptr;
}
