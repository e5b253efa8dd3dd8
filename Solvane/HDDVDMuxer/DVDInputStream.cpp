#include "HDDVDMuxer/DVDInputStream.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAsset.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <algorithm>

// ---- CFrameSCRPairList ----

void CFrameSCRPairList::Add(uint32_t frameID, double scr)
{
    auto* pair = HDMuxAlloc::New<CFrameSCRPair>(frameID, scr);
    if (!pair) {
        HDMuxAssertText("pPair");
        return;
    }
    try {
        m_Pairs.push_back(pair);
    } catch (const std::bad_alloc&) {
        delete pair;
        HDMuxAssertText("pPair");
    }
}

CFrameSCRPair* CFrameSCRPairList::GetNextPair()
{
    if (m_Pairs.empty())
        return nullptr;
    CFrameSCRPair* pair = m_Pairs.front();
    m_Pairs.pop_front();
    return pair;
}

void CFrameSCRPairList::RemoveAll()
{
    for (CFrameSCRPair* pair : m_Pairs)
        delete pair;
    m_Pairs.clear();
}

void CFrameSCRPairList::Duplicate(CFrameSCRPairList* dst) const
{
    if (!dst || dst == this)
        return;
    dst->RemoveAll();
    for (const CFrameSCRPair* pair : m_Pairs)
        dst->Add(pair->GetFrameID(), pair->GetSCR());
}

// ---- CDVDInputStream ----

CDVDInputStream::CDVDInputStream(std::shared_ptr<DVDAsset> asset) : m_pAsset(std::move(asset))
{
    m_nAssetFileFormat = m_pAsset ? m_pAsset->getAssetFormat() : 0;
    if (AddReaderMemberShip() < 0)
        throw CStdException(OBJECT_CREATION_ERR);
    SetCurrReaderID(0);
    CReaderSpecificInfo* main = GetReaderInfoObj();
    main->SetCurrFramePTS(0);
    main->SetSequenceEndFlag(false);
}

CDVDInputStream::~CDVDInputStream()
{
    for (uint32_t i = 0; i < m_nNumReaders; ++i) {
        delete m_rReaderSpecificInfoDQ[i];
        m_rReaderSpecificInfoDQ[i] = nullptr;
    }
}

void CDVDInputStream::Initialize() { m_nAssetFileFormat = m_pAsset ? m_pAsset->getAssetFormat() : 0; }

void CDVDInputStream::SetMuxStartTime(const MUX_STARTTIME_DESC* desc)
{
    if (desc)
        m_MuxStartTime = *desc;
}

int32_t CDVDInputStream::AddAUDescToVOBU(uint16_t, uint16_t) { return NOT_IMPLEMENTED_ERR; }
int32_t CDVDInputStream::ScanFramesForVOBU(CFrameSCRPair*, bool, bool) { return NOT_IMPLEMENTED_ERR; }
int32_t CDVDInputStream::PeekNextAUDescritor(CAUDesc*) { return NOT_IMPLEMENTED_ERR; }
int32_t CDVDInputStream::UpdateNextPacketCycle(uint64_t, double) { return NOT_IMPLEMENTED_ERR; }

// ---- Readers ----

int32_t CDVDInputStream::AddReaderMemberShip()
{
    if (m_nNumReaders >= kMaxReaders)
        return -1;
    auto* reader = HDMuxAlloc::New<CReaderSpecificInfo>();
    if (!reader)
        return -1;
    reader->SetReaderID(m_nNumReaders);
    if (m_nNumReaders > 0)
        reader->StdBuf().SetMaxBufSize(m_rReaderSpecificInfoDQ[0]->StdBuf().GetMaxBufSize());
    m_rReaderSpecificInfoDQ[m_nNumReaders++] = reader;
    return int32_t(m_nNumReaders);
}

void CDVDInputStream::RemovePreviousSecondaryReaders()
{
    for (uint32_t i = 1; i < m_nNumReaders; ++i) {
        delete m_rReaderSpecificInfoDQ[i];
        m_rReaderSpecificInfoDQ[i] = nullptr;
    }
    m_nNumReaders = std::min<uint32_t>(m_nNumReaders, 1);
    if (m_nCurrReaderID != 0)
        SetCurrReaderID(0);
}

void CDVDInputStream::RenewReaderMembership(uint16_t n)
{
    RemovePreviousSecondaryReaders();
    while (m_nNumReaders < n && m_nNumReaders < kMaxReaders)
        if (AddReaderMemberShip() < 0)
            break;
}

void CDVDInputStream::SetCurrReaderID(uint16_t id)
{
    if (id >= m_nNumReaders || !m_rReaderSpecificInfoDQ[id]) {
        HDMuxAssertText("m_rReaderSpecificInfoDQ[m_nCurrReaderID]");
        return;
    }
    m_nCurrReaderID = id;
    m_pCurrAUDesc = m_rReaderSpecificInfoDQ[id]->GetCurrAUDesc();
}

CReaderSpecificInfo* CDVDInputStream::GetReaderInfoObj() const
{
    CReaderSpecificInfo* reader = m_nCurrReaderID < m_nNumReaders ? m_rReaderSpecificInfoDQ[m_nCurrReaderID] : nullptr;
    if (!reader)
        HDMuxAssertText("m_rReaderSpecificInfoDQ[m_nCurrReaderID]");
    return reader;
}

int32_t CDVDInputStream::StepPastReadDescriptor(uint32_t total)
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    reader->SetNextDescIDToRead(reader->GetNextDescIDToRead() + 1);
    return reader->GetNextDescIDToRead() >= total ? EOF_ERR : 0;
}

void CDVDInputStream::SyncReraderInfoWithMainReader()
{
    for (uint32_t i = 1; i < m_nNumReaders; ++i)
        m_rReaderSpecificInfoDQ[i]->SyncWithMainReader(m_rReaderSpecificInfoDQ[0]);
    m_pCurrAUDesc = GetReaderInfoObj()->GetCurrAUDesc();
}

void CDVDInputStream::MarkCurrElementsAsLastInVOBU(uint32_t index)
{
    if (index >= kMaxVOBUsInAngleBlock) {
        HDMuxAssertText("FALSE");
        return;
    }
    m_nVOBUCacheMarks[index] = m_AngleCache.GetNumCachedElements();
}

// ---- Units ----

uint32_t CDVDInputStream::GetCurrAUSize() const { return m_pCurrAUDesc ? m_pCurrAUDesc->GetCurrSize() : 0; }
uint32_t CDVDInputStream::GetCurrAUID() const { return m_pCurrAUDesc ? uint32_t(m_pCurrAUDesc->GetAUID()) : 0; }

void CDVDInputStream::AddPrivDataToAUDesc(uint32_t n)
{
    if (!m_pCurrAUDesc) {
        HDMuxAssertText("pAUDesc");
        return;
    }
    m_pCurrAUDesc->SetPrivDataSize(n);
}

void CDVDInputStream::IncreaseCurrAUSize(CAUDesc* desc, uint32_t n) { GetReaderInfoObj()->IncreaseCurrAUSize(desc, n); }

void CDVDInputStream::DecreaseCurrAUSize(CAUDesc* desc, uint32_t n, bool lowerFullSize)
{
    GetReaderInfoObj()->DecreaseCurrAUSize(desc, n, lowerFullSize);
}

void CDVDInputStream::UpdatePayloadReadAmount(uint32_t n)
{
    if (!m_pCurrAUDesc)
        HDMuxAssertText("pAUDesc");
    else
        m_pCurrAUDesc->DecreaseCurrAUSize(n, false);
    AddDataToStdBuf(n);
}

uint32_t CDVDInputStream::GetSizeRemainedInVOBUInBytes()
{
    return GetCurrAUSize() + GetReaderInfoObj()->VobuSequence().GetTotalSize();
}

void CDVDInputStream::CompleteCurrAU(CAUDesc* desc)
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    if (desc->IsVideo() && (desc->Main().video.FrameType == 1 || desc->Main().video.FrameType == 2))
        SetEndOfRefFrameFlag();
    // Asked once so that the buffer model keeps it as its last answer.
    (void)GetLastUpdatedFrameTime();
    const double frameTime = desc->IsVideo() ? double(desc->GetDTS()) - desc->GetSecondaryDelay() : double(desc->GetPTS());
    SetLastUpdatedFrameTime(frameTime);
    const uint32_t priv = desc->GetPrivDataSize();
    if (priv)
        reader->StdBuf().Add(priv);
    AddFrameUnitInfo(desc->GetFullSize() + desc->GetAddedSize() + priv, double(desc->GetPTS()), priv);
    reader->SetCurrFramePTS(double(desc->GetPTS()));
    if (desc->GetFullSize())
        reader->SetNumAUProcessed(reader->GetNumAUProcessed() + 1);
}

CAUDesc* CDVDInputStream::GetCurrentAUDescInVOBU(bool advance)
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    if (!reader)
        return nullptr;
    CAUDesc* current = reader->GetCurrAUDesc();
    if (current && (!advance || current->GetCurrSize() != 0)) {
        m_pCurrAUDesc = current;
        return current;
    }
    if (current) {
        CompleteCurrAU(current);
        reader->SetCurrAUDesc(nullptr); // deletes it
    }
    m_pCurrAUDesc = nullptr;
    CAUDesc* next = reader->VobuSequence().GetFirstAUDesc();
    if (!next)
        return nullptr;
    reader->SetCurrAUDesc(next);
    m_pCurrAUDesc = next;
    return next;
}

int32_t CDVDInputStream::UpdateForNextPack()
{
    GetCurrentAUDescInVOBU(true);
    return 0;
}

uint16_t CDVDInputStream::GetNextPayloadSize(uint16_t&) { return 0; }

bool CDVDInputStream::IsMediaProcessingDone() { return GetTotalNumFrames() == GetNumAUProcessed(); }

bool CDVDInputStream::IsCurrVOBUDone() { return GetSizeRemainedInVOBUInBytes() == 0; }

bool CDVDInputStream::IsPESExtensionExpected()
{
    return m_pCurrAUDesc && !m_pCurrAUDesc->IsStarted() && m_pCurrAUDesc->GetAUID() == m_nPESExtStartAUID;
}

// ---- Times ----

double CDVDInputStream::GetCurrPTS() const { return m_pCurrAUDesc ? double(m_pCurrAUDesc->GetPTS()) : kHDMuxNoTime; }
double CDVDInputStream::GetCurrDTS() const { return m_pCurrAUDesc ? double(m_pCurrAUDesc->GetDTS()) : kHDMuxNoTime; }

double CDVDInputStream::CalculateDeadline()
{
    if (!m_pCurrAUDesc)
        return kHDMuxNoTime;
    return double(m_pCurrAUDesc->GetDTS()) - GetReaderInfoObj()->GetNextPacketTime();
}

namespace {
// The unit that starts in the next packet: the current one when none of it went out, else the first
// queued unit not started.
const CAUDesc* NextStartingUnit(const CAUDesc* current, const CAUSequence& sequence)
{
    if (!current)
        return nullptr;
    if (!current->IsStarted())
        return current;
    for (const CAUDesc* desc : sequence)
        if (desc && !desc->IsStarted())
            return desc;
    return nullptr;
}
} // namespace

double CDVDInputStream::GetPacketPTS()
{
    const CAUDesc* unit = NextStartingUnit(m_pCurrAUDesc, GetReaderInfoObj()->VobuSequence());
    return unit ? double(unit->GetPTS()) : 0.0;
}

double CDVDInputStream::GetPacketDTS()
{
    const CAUDesc* unit = NextStartingUnit(m_pCurrAUDesc, GetReaderInfoObj()->VobuSequence());
    return unit ? double(unit->GetDTS()) : 0.0;
}

double CDVDInputStream::GetCurrFramePTS()
{
    if (m_pCurrAUDesc && m_pCurrAUDesc->IsStarted())
        return double(m_pCurrAUDesc->GetPTS());
    return GetReaderInfoObj()->GetCurrFramePTS();
}

void CDVDInputStream::SetInitialDelays(double delay, double secondaryDelay)
{
    m_dInitialDelays[0] = delay;
    m_dInitialDelays[1] = secondaryDelay;
}

// ---- Packet header values ----

uint32_t CDVDInputStream::GetNumFrameHeadersInPacket(uint32_t payload)
{
    if (!m_pCurrAUDesc || payload == 0)
        return 0;
    uint32_t count = 0;
    uint32_t left = payload;
    auto walk = [&](const CAUDesc* unit) {
        if (!unit->IsStarted())
            ++count;
        const uint32_t size = unit->GetCurrSize();
        if (left <= size)
            return false;
        left -= size;
        return true;
    };
    if (!walk(m_pCurrAUDesc))
        return count;
    for (const CAUDesc* unit : GetReaderInfoObj()->VobuSequence())
        if (unit && !walk(unit))
            break;
    return count;
}

uint32_t CDVDInputStream::GetFirstAUPointer(uint32_t payload)
{
    if (!m_pCurrAUDesc)
        return 0;
    if (!m_pCurrAUDesc->IsStarted())
        return 1;
    const uint32_t remaining = m_pCurrAUDesc->GetCurrSize();
    return remaining < payload ? remaining + 1 : 0;
}

// ---- Buffer model ----

uint32_t CDVDInputStream::UpdateStdBuf(double time) { return GetReaderInfoObj()->StdBuf().UpdateFullness(time); }

bool CDVDInputStream::IsBufSpaceAvailable(double time)
{
    const uint32_t free = UpdateStdBuf(time);
    if (free < uint32_t(m_nAvgPayloadSize) + m_nPrivHeaderSize)
        return false;
    if (!IsMainReaderCurrent() && !IsCachedDataAvailable())
        return false;
    return true;
}

void CDVDInputStream::SetStdBufMaxSize(uint32_t size) { GetReaderInfoObj()->StdBuf().SetMaxBufSize(size); }
uint32_t CDVDInputStream::GetStdBufMaxSize() { return GetReaderInfoObj()->StdBuf().GetMaxBufSize(); }
void CDVDInputStream::SetLastUpdatedFrameTime(double time) { GetReaderInfoObj()->StdBuf().SetLastUpdatedFrameTime(time); }
double CDVDInputStream::GetLastUpdatedFrameTime() { return GetReaderInfoObj()->StdBuf().GetLastUpdatedFrameTime(); }
void CDVDInputStream::RemoveOutdatedFrameTime(double time) { GetReaderInfoObj()->StdBuf().RemoveOutdatedFrameTime(time); }

void CDVDInputStream::AddFrameUnitInfo(uint32_t size, double time, uint32_t)
{
    GetReaderInfoObj()->StdBuf().AddFrameUnitInfo(size, time);
}

void CDVDInputStream::AddDataToStdBuf(uint32_t n) { GetReaderInfoObj()->StdBuf().Add(n); }

// ---- Reader state ----

uint32_t CDVDInputStream::GetNumAUProcessed() { return GetReaderInfoObj()->GetNumAUProcessed(); }
uint64_t CDVDInputStream::GetAUSequenceStartTime() { return GetReaderInfoObj()->VobuSequence().GetSequenceStartTime(); }
uint64_t CDVDInputStream::GetAUSequenceEndTime() { return GetReaderInfoObj()->VobuSequence().GetSequenceEndTime(); }

CAUDesc* CDVDInputStream::AddToVobuSequence(const _AudioAccessUnitDescriptor* desc)
{
    return GetReaderInfoObj()->VobuSequence().AddAUDesc(desc);
}

uint32_t CDVDInputStream::GetNextDescIDToRead() { return GetReaderInfoObj()->GetNextDescIDToRead(); }
void CDVDInputStream::SetSequenceEndFlag(bool flag) { GetReaderInfoObj()->SetSequenceEndFlag(flag); }
bool CDVDInputStream::IsSequenceEnd() { return GetReaderInfoObj()->IsSequenceEnd(); }

void CDVDInputStream::SetSequentialReadOption(bool on)
{
    if (!m_pAsset)
        return;
    if (on)
        m_pAsset->startSequentialReadAtSCRTime(0);
    else
        m_pAsset->stopSequentialRead();
}

// ---- Reading ----

int32_t CDVDInputStream::ReadAssetAt(uint64_t position, uint8_t* buffer, uint32_t n, uint32_t& got, bool rawMode)
{
    got = 0;
    if (!m_pAsset || !buffer)
        return READ_FROM_ASSET_ERR;
    uint64_t bytesRead = 0;
    const int32_t result = m_pAsset->read(buffer, n, position, &bytesRead, rawMode);
    got = uint32_t(std::min<uint64_t>(bytesRead, n));
    if (result == 0)
        return 0;
    if (got == n)
        return EOF_ERR;
    if (m_pShortReadRecord)
        m_pShortReadRecord->Record(m_pAsset.get(), position + got, m_pCurrAUDesc ? m_pCurrAUDesc->GetPTS() : 0, 0);
    return READ_FROM_ASSET_ERR;
}

int32_t CDVDInputStream::ReadFromAsset(uint8_t* buffer, uint32_t n, uint32_t& got)
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    const int32_t status = ReadAssetAt(reader->GetReadPos(), buffer, n, got);
    reader->SetReadPos(reader->GetReadPos() + got);
    return status;
}

int32_t CDVDInputStream::Read(uint8_t* buffer, uint32_t n, uint32_t& got)
{
    CAUDesc* unit = GetCurrentAUDescInVOBU(true);
    if (!unit) {
        got = 0;
        return NO_AU_AVAILABLE_ERR;
    }
    if (n == 0)
        return 0;
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    const auto read = [this](uint8_t* to, uint32_t k, uint32_t& done) { return ReadFromAsset(to, k, done); };
    const auto delivered = [this](uint32_t k) { UpdatePayloadReadAmount(k); };
    int32_t status = 0;
    while (n > 0 && unit) {
        uint32_t k = 0;
        const uint32_t before = unit->GetCurrSize() + unit->GetNumSegments();
        status = reader->ReadCurrAU(read, delivered, buffer, n, k, IsMPEGVideoStream() && reader->IsSequenceEnd());
        buffer += k;
        got += k;
        n -= k;
        if (status != 0 && status != EOF_ERR && status != EMPTY_READ_SEGMENT_ERR &&
            status != NO_READ_SEGMENT_EXIST_ERR)
            break;
        // A unit that neither delivered nor ran out would hold the loop forever.
        if (k == 0 && unit->GetCurrSize() != 0 && unit->GetCurrSize() + unit->GetNumSegments() == before)
            break;
        unit = GetCurrentAUDescInVOBU(true);
    }
    if ((status == EMPTY_READ_SEGMENT_ERR || status == NO_READ_SEGMENT_EXIST_ERR) && n == 0)
        status = 0;
    return status;
}

int32_t CDVDInputStream::Read_N_UpdateCurrVOBUSequence(uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    int32_t status = 0;
    CAUDesc* unit = GetCurrentAUDescInVOBU(true);
    while (unit && n > 0) {
        CReaderSpecificInfo* reader = GetReaderInfoObj();
        const uint32_t size = std::min(n, unit->GetCurrSize());
        uint32_t k = 0;
        if (size)
            status = ReadFromAsset(buffer, size, k);
        if (reader->IsSequenceEnd() && size && k + 4 == size) {
            if (n != 4)
                HDMuxAssertText("nBytesToRead == 4");
            static constexpr uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
            std::copy(kSequenceEnd, kSequenceEnd + 4, buffer + k);
            k += 4;
            status = 0;
        }
        if (k)
            UpdatePayloadReadAmount(k);
        buffer += k;
        got += k;
        n -= k;
        if (status != 0 && status != EOF_ERR)
            return status;
        if (k == 0 && size != 0)
            break;
        unit = GetCurrentAUDescInVOBU(true);
    }
    return unit ? status : NO_AU_AVAILABLE_ERR;
}

void CDVDInputStream::ByteSwap(uint8_t* buffer, uint32_t n, uint32_t bitsPerSample)
{
    const uint32_t width = bitsPerSample / 8;
    if (width == 0 || bitsPerSample % 8 != 0 || n % width != 0)
        throw CStdException(PCM_BYTE_SWAP_ERR);
    if (!buffer)
        return;
    for (uint32_t at = 0; at < n; at += width)
        std::reverse(buffer + at, buffer + at + width);
}
