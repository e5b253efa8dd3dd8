#include "HDDVDMuxer/DVDSubPicInput.h"

#include "Compiler/DVDInterThreadMessenger.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDDVDMuxer/NavPackFiles/HliData.h"
#include "Runtime/Log.h"

#include <algorithm>

namespace {
uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
} // namespace

CDVDSubPicInput::CDVDSubPicInput(const HDAUX_DATA_FEED_STRUCT* feed, std::shared_ptr<HDMuxFeedLock> lock)
    : CDVDInputStream(nullptr), m_pFeedLock(std::move(lock))
{
    if (!m_pFeedLock)
        m_pFeedLock = std::make_shared<HDMuxFeedLock>();
    if (feed)
        AddAuxDataStruct(feed);
}

CDVDSubPicInput::~CDVDSubPicInput()
{
    m_rAuxAUSequence.DeleteAll();
    DeleteHLIDataStructs();
}

int32_t CDVDSubPicInput::InitAttributes(uint8_t streamNumber, bool hd)
{
    SetStdBufMaxSize(hd ? kHDStdBufSize : kSDStdBufSize);
    SetAvgPayloadSize(2025);
    SetPacketSubStreamID(uint8_t((streamNumber & 0x1F) | 0x20));
    m_nStreamNumber = streamNumber;
    m_MuxStartTime.number = streamNumber;
    return 0;
}

// ---- Feeding ----

void CDVDSubPicInput::AddAuxDataStruct(const HDAUX_DATA_FEED_STRUCT* feed)
{
    if (!feed) {
        HDMuxAssertText("FALSE");
        return;
    }
    CAuxAUDesc* unit = nullptr;
    try {
        unit = HDMuxAlloc::New<CAuxAUDesc>(feed);
    } catch (const CStdException&) {
        unit = nullptr;
    }
    if (!unit)
        throw CStdException(GENERAL_ERR);
    unit->SetAUID(m_nNextAuxAUID);
    m_rAuxAUSequence.AddAUDesc(unit);
    ++m_nNextAuxAUID;
}

void CDVDSubPicInput::AddHliDataStruct(const HDAUX_DATA_FEED_STRUCT* feed)
{
    if (!feed || feed->dataSize != CHliData::kSize || !feed->dataPtr) {
        HDMuxAssertText("pStruct->dataSize == sizeof(HD_HLI_STRUCT)");
        throw CStdException(INVALID_PARAMETER_ERR);
    }
    auto* record = HDMuxAlloc::New<CHliData>(feed);
    if (!record)
        throw CStdException(kHDMuxOutOfMemory);
    const uint16_t key = uint16_t(feed->cellID & 0xFFFF);
    auto lock = LockFeed();
    record->SetIndex(uint32_t(m_rHLIDataMap.size()));
    if (!m_rHLIDataMap.emplace(key, record).second)
        delete record;
}

uint32_t CDVDSubPicInput::GetNumHLIRecords()
{
    auto lock = LockFeed();
    return uint32_t(m_rHLIDataMap.size());
}

// ---- Per VOBU ----

int32_t CDVDSubPicInput::AddAUsForVOBU(double start, double end)
{
    const bool main = IsMainReaderCurrent();
    if (!m_rAuxAUSequence.PeekFirstAUDesc()) {
        if (main) {
            AddVobuEndMarkerDesc();
            return EOF_ERR;
        }
        CAUDesc* first = GetReaderInfoObj()->VobuSequence().PeekFirstAUDesc();
        auto* aux = dynamic_cast<CAuxAUDesc*>(first);
        if (first && !(aux && aux->IsNullDesc())) {
            GetCurrentAUDescInVOBU(true);
            return 0;
        }
        return EOF_ERR;
    }
    // Only the main reader places units; a secondary reader replays what it placed.
    if (main) {
        const double d = GetInitialDelay();
        while (CAuxAUDesc* head = m_rAuxAUSequence.PeekFirstAUDesc()) {
            const double pts = double(head->GetPTS());
            if (pts + d >= end)
                break;
            CAuxAUDesc* unit = FetchNextAUDescritor();
            auto lock = LockFeed();
            auto first = m_rHLIDataMap.begin();
            const bool hliMatches = first != m_rHLIDataMap.end() && first->second->GetStartPTS() == unit->GetPTS();
            if (pts + d < start) {
                // Its VOBU has gone by: it would hold every later unit of the stream back for good.
                // The build log shows it as a warning (written on the main thread later: this worker
                // holds the feed lock that the feeding thread may be waiting for).
                const QString line = QStringLiteral("Multiplexer: subpicture stream %1 drops the unit at %2 "
                                                    "(27 MHz), which comes before the VOBU at %3")
                                         .arg(m_nStreamNumber)
                                         .arg(qulonglong(unit->GetPTS()))
                                         .arg(qulonglong(start));
                Platform::systemLog(line);
                DVDDialogManagerInterface::sendLogString(line, DVDInterThreadMessenger::kBuildLog, eDVDLogWarning, true);
                if (hliMatches) {
                    delete first->second;
                    m_rHLIDataMap.erase(first);
                }
                delete unit;
                continue;
            }
            if (hliMatches) {
                const uint8_t* b = first->second->Bytes();
                const uint32_t times[4] = {be32(b + 4), be32(b + 8), be32(b + 12), be32(b + 16)};
                unit->SetHLIInfo(be16(b + 2), times, first->second->GetTotalSize());
            }
            lock.unlock();
            unit->SetDelayValues(d, d);
            StoreAUDescIntoVobuSequence(unit);
        }
        AddVobuEndMarkerDesc();
    }
    GetCurrentAUDescInVOBU(true);
    return EOF_ERR;
}

void CDVDSubPicInput::StoreAUDescIntoVobuSequence(CAuxAUDesc* desc)
{
    if (!desc)
        return;
    if (!IsMainReaderCurrent()) {
        delete desc;
        return;
    }
    for (uint32_t i = 1; i < GetNumReaders(); ++i) {
        CReaderSpecificInfo* reader = GetReader(i);
        if (!reader) {
            HDMuxAssertText("m_rReaderSpecificInfoDQ[i]");
            continue;
        }
        auto* copy = HDMuxAlloc::New<CAuxAUDesc>();
        if (!copy) {
            delete desc;
            throw CStdException(kHDMuxOutOfMemory);
        }
        *copy = *desc;
        reader->VobuSequence().AddAUDesc(copy);
    }
    GetReader(0)->VobuSequence().AddAUDesc(desc);
}

void CDVDSubPicInput::AddVobuEndMarkerDesc()
{
    if (!IsMainReaderCurrent())
        return;
    for (uint32_t i = 1; i < GetNumReaders(); ++i)
        if (CReaderSpecificInfo* reader = GetReader(i))
            reader->AddVobuEndMarkerDescToVobuSequence();
}

void CDVDSubPicInput::RemoveVobuEndMarker(uint16_t readerID)
{
    if (readerID == 0) {
        HDMuxAssertText("nReaderID");
        return;
    }
    CReaderSpecificInfo* reader = GetReader(readerID);
    if (reader && !IsMediaProcessingDone())
        reader->RemoveVobuEndMarker();
}

void CDVDSubPicInput::SyncReraderInfoWithMainReader()
{
    CDVDInputStream::SyncReraderInfoWithMainReader();
    m_AngleCache.SetGlobalOffset(GetReader(0)->GetReadPos());
}

void CDVDSubPicInput::MarkPESExtensionStartID()
{
    if (const CAUDesc* current = GetReaderInfoObj()->GetCurrAUDesc())
        SetPESExtensionStartAUID(uint32_t(current->GetAUID()));
    else if (const CAuxAUDesc* next = CheckNextAUDescritor())
        SetPESExtensionStartAUID(uint32_t(next->GetAUID()));
    else
        SetPESExtensionStartAUID(0);
}

// ---- Per pack ----

CAuxAUDesc* CDVDSubPicInput::CurrAux() const
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    return reader ? dynamic_cast<CAuxAUDesc*>(reader->GetCurrAUDesc()) : nullptr;
}

CAUDesc* CDVDSubPicInput::GetCurrentAUDescInVOBU(bool advance)
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    if (!reader)
        return nullptr;
    CAUDesc* current = reader->GetCurrAUDesc();
    if (current) {
        auto* aux = dynamic_cast<CAuxAUDesc*>(current);
        const bool hliLeft = aux && aux->GetHLITotalSize() && aux->GetHLIRemainingSize();
        if (!advance || current->GetCurrSize() != 0 || hliLeft) {
            m_pCurrAUDesc = current;
            return current;
        }
        CompleteCurrAU(current);
        reader->SetCurrAUDesc(nullptr); // deletes it
    }
    m_pCurrAUDesc = nullptr;
    CAUDesc* next = reader->VobuSequence().PeekFirstAUDesc();
    if (!next) {
        if (!IsMainReaderCurrent())
            HDMuxAssertText("pAUDesc");
        return nullptr;
    }
    if (!IsMainReaderCurrent()) {
        auto* aux = dynamic_cast<CAuxAUDesc*>(next);
        if (aux && aux->IsNullDesc())
            return nullptr;
    }
    reader->SetCurrAUDesc(reader->VobuSequence().GetFirstAUDesc());
    m_pCurrAUDesc = next;
    return next;
}

bool CDVDSubPicInput::IsPTSRequired()
{
    const CAUDesc* current = GetReaderInfoObj()->GetCurrAUDesc();
    return current && !current->IsStarted();
}

uint16_t CDVDSubPicInput::GetNextPayloadSize(uint16_t& stuffing)
{
    uint16_t capacity = uint16_t(GetAvgPayloadSize() - (IsPESExtensionExpected() ? 4 : 1));
    if (IsPTSRequired())
        capacity = uint16_t(capacity - 5);
    const CAUDesc* current = GetReaderInfoObj()->GetCurrAUDesc();
    uint16_t payload = 0;
    if (!current)
        HDMuxAssertText("m_pCurrAUDesc");
    else
        payload = uint16_t(std::min<uint32_t>(capacity, current->GetCurrSize()));
    stuffing = uint16_t(capacity - payload);
    return payload;
}

bool CDVDSubPicInput::IsFirstSPPackInAUDesc()
{
    const CAUDesc* current = GetReaderInfoObj()->GetCurrAUDesc();
    return current && !current->IsStarted();
}

bool CDVDSubPicInput::IsFirstHLIPackInAUDesc()
{
    const CAuxAUDesc* current = CurrAux();
    return current && current->GetHLIRemainingSize() == current->GetHLITotalSize();
}

uint32_t CDVDSubPicInput::GetCurrHLIDataSizeInAUDesc()
{
    const CAuxAUDesc* current = CurrAux();
    return current ? current->GetHLIRemainingSize() : 0;
}

int32_t CDVDSubPicInput::Read(uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    CAuxAUDesc* current = CurrAux();
    if (!reader || !current)
        return NO_AU_AVAILABLE_ERR;
    m_pCurrAUDesc = current;
    if (!IsMainReaderCurrent()) {
        const int32_t status = m_AngleCache.Read(buffer, n, reader->GetReadPos(), got);
        UpdatePayloadReadAmount(got);
        reader->SetReadPos(reader->GetReadPos() + got);
        return status;
    }
    const int32_t status = current->Read(buffer, std::min(n, current->GetCurrSize()), got);
    UpdatePayloadReadAmount(got);
    reader->SetReadPos(reader->GetReadPos() + got);
    if (GetNumReaders() > 1 && got) {
        uint32_t stored = 0;
        m_AngleCache.StoreInCache(buffer, got, stored);
    }
    return status;
}

int32_t CDVDSubPicInput::ReadHLIData(uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    if (!reader)
        return NO_AU_AVAILABLE_ERR;
    if (!IsMainReaderCurrent()) {
        const int32_t status = m_AngleCache.Read(buffer, n, reader->GetReadPos(), got);
        reader->SetReadPos(reader->GetReadPos() + got);
        UpdateHLIPayloadReadAmount(got);
        return status;
    }
    int32_t status = 0;
    {
        auto lock = LockFeed();
        if (m_rHLIDataMap.empty() || !m_rHLIDataMap.begin()->second)
            return OBJECT_NOT_FOUND_ERR;
        status = m_rHLIDataMap.begin()->second->Read(buffer, n, got);
    }
    UpdateHLIPayloadReadAmount(got);
    reader->SetReadPos(reader->GetReadPos() + got);
    if (GetNumReaders() > 1 && got) {
        uint32_t stored = 0;
        m_AngleCache.StoreInCache(buffer, got, stored);
    }
    return status;
}

void CDVDSubPicInput::UpdateHLIPayloadReadAmount(uint32_t n)
{
    CAuxAUDesc* current = CurrAux();
    if (!current) {
        HDMuxAssertText("pSPAUDesc");
        return;
    }
    current->SetHLIRemainingSize(current->GetHLIRemainingSize() - std::min(n, current->GetHLIRemainingSize()));
}

void CDVDSubPicInput::UpdateForNextHLIPack()
{
    auto lock = LockFeed();
    while (!m_rHLIDataMap.empty()) {
        auto first = m_rHLIDataMap.begin();
        if (first->second && first->second->GetRemainSize() != 0)
            break;
        delete first->second;
        m_rHLIDataMap.erase(first);
    }
}

void CDVDSubPicInput::DeleteHLIDataStructs()
{
    auto lock = LockFeed();
    for (auto& entry : m_rHLIDataMap)
        delete entry.second;
    m_rHLIDataMap.clear();
}

uint32_t CDVDSubPicInput::GetSizeRemainedInVOBUInBytes()
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    const CAuxAUDesc* current = CurrAux();
    uint32_t total = reader ? reader->VobuSequence().GetTotalSize() : 0;
    if (current)
        total += current->GetCurrSize() + current->GetHLIRemainingSize();
    return total;
}

int32_t CDVDSubPicInput::UpdateNextPacketCycle(uint64_t bytes, double)
{
    if (IsMediaProcessingDone())
        return EOF_ERR;
    const CAuxAUDesc* current = CurrAux();
    if (!current)
        return NO_AUDESC_ACCESSIBLE_ERR;
    const double pending = double(current->GetCurrSize()) + current->GetHLIRemainingSize() + 4113.0 + double(bytes) + 2048.0;
    GetReaderInfoObj()->SetNextPacketTime(pending * 27000000.0 / GetMuxRateBytes());
    return 0;
}

uint32_t CDVDSubPicInput::CalculateMuxInitVariables()
{
    const CAuxAUDesc* first = CheckNextAUDescritor();
    if (!first)
        return 0;
    GetReaderInfoObj()->SetNextPacketTime((double(first->GetCurrSize()) + 2065.0) * 27000000.0 / GetMuxRateBytes());
    return first->GetPTS() == 0 ? first->GetCurrSize() : 0;
}

double CDVDSubPicInput::GetNextMuxTimeInWaitQ()
{
    const CAUDesc* unit = GetReaderInfoObj()->GetCurrAUDesc();
    if (!unit)
        unit = CheckNextAUDescritor();
    return unit ? double(unit->GetPTS()) - unit->GetSecondaryDelay() : kHDMuxNoTime;
}

bool CDVDSubPicInput::IsMediaProcessingDone()
{
    if (m_rAuxAUSequence.GetLengthInAUs() != 0)
        return false;
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    if (!reader->VobuSequence().empty())
        return false;
    const CAuxAUDesc* current = CurrAux();
    return !current || (current->GetCurrSize() == 0 && current->GetHLIRemainingSize() == 0);
}
