#include "HDDVDMuxer/DVDInputStreamList.h"

#include "HDDVDMuxer/HDMuxerDefs.h"

#include <algorithm>

namespace {
// One frame at 29.97 frames per second: streams due within it of the earliest count as due together.
constexpr double kOneFrame = 900900.0;
} // namespace

// ---- CDVDInputStreamList ----

CDVDInputStreamList::~CDVDInputStreamList()
{
    if (!m_bNoOwnership)
        for (CDVDInputStream* stream : *this)
            delete stream;
    clear();
}

std::unique_lock<HDMuxFeedLock> CDVDInputStreamList::Lock() const
{
    return m_pLock ? std::unique_lock<HDMuxFeedLock>(*m_pLock) : std::unique_lock<HDMuxFeedLock>();
}

void CDVDInputStreamList::Add(CDVDInputStream* stream)
{
    auto lock = Lock();
    push_back(stream);
}

void CDVDInputStreamList::DeleteAll()
{
    auto lock = Lock();
    for (CDVDInputStream* stream : *this)
        delete stream;
    clear();
}

CDVDInputStream* CDVDInputStreamList::GetStream(uint16_t index) const
{
    auto lock = Lock();
    return index < size() ? (*this)[index] : nullptr;
}

// Forwards to the stream at the index, or answers the default.
#define HDMUX_FORWARD(fallback, call)                                                                              \
    auto lock = Lock();                                                                                            \
    CDVDInputStream* s = CDVDInputStreamList::GetStream(index);                                                    \
    return s ? s->call : (fallback)

int32_t CDVDInputStreamList::UpdateForNextPack(uint16_t index) { HDMUX_FORWARD(0, UpdateForNextPack()); }
uint16_t CDVDInputStreamList::GetNextPayloadSize(uint16_t index, uint16_t& unfilled)
{
    HDMUX_FORWARD(uint16_t(0), GetNextPayloadSize(unfilled));
}
uint32_t CDVDInputStreamList::GetSizeRemainedInVOBUInBytes(uint16_t index) { HDMUX_FORWARD(0u, GetSizeRemainedInVOBUInBytes()); }
uint32_t CDVDInputStreamList::GetNumAUProcessed(uint16_t index) { HDMUX_FORWARD(0u, GetNumAUProcessed()); }
uint32_t CDVDInputStreamList::GetTotalNumFrames(uint16_t index) { HDMUX_FORWARD(0u, GetTotalNumFrames()); }
uint32_t CDVDInputStreamList::UpdateStdBufs(double time, uint16_t index) { HDMUX_FORWARD(0u, UpdateStdBuf(time)); }
uint16_t CDVDInputStreamList::GetNextPacketSize(uint16_t index) { HDMUX_FORWARD(uint16_t(2048), GetAvgPayloadSize()); }
double CDVDInputStreamList::GetLastUpdatedFrameTime(uint16_t index) { HDMUX_FORWARD(kHDMuxNoTime, GetLastUpdatedFrameTime()); }
double CDVDInputStreamList::GetCurrPTS(uint16_t index) { HDMUX_FORWARD(0.0, GetCurrPTS()); }
double CDVDInputStreamList::GetPacketPTS(uint16_t index) { HDMUX_FORWARD(0.0, GetPacketPTS()); }
uint8_t CDVDInputStreamList::GetPacketSubStreamID(uint16_t index) { HDMUX_FORWARD(uint8_t(255), GetPacketSubStreamID()); }
bool CDVDInputStreamList::IsPESExtensionExpected(uint16_t index) { HDMUX_FORWARD(false, IsPESExtensionExpected()); }
bool CDVDInputStreamList::IsPTSRequired(uint16_t index) { HDMUX_FORWARD(false, IsPTSRequired()); }
int32_t CDVDInputStreamList::GetAssetFileFormat(uint16_t index) { HDMUX_FORWARD(21, GetAssetFileFormat()); }
uint32_t CDVDInputStreamList::GetNumFrameHeadersInPacket(uint16_t index, uint32_t payload)
{
    HDMUX_FORWARD(0u, GetNumFrameHeadersInPacket(payload));
}
uint32_t CDVDInputStreamList::GetFirstAUPointer(uint16_t index, uint32_t payload) { HDMUX_FORWARD(0u, GetFirstAUPointer(payload)); }
uint32_t CDVDInputStreamList::GetStdBufFullness(uint16_t index)
{
    HDMUX_FORWARD(0u, GetReaderInfoObj()->StdBuf().GetBufFullness());
}
#undef HDMUX_FORWARD

void CDVDInputStreamList::SetLastUpdatedFrameTime(uint16_t index, double time)
{
    auto lock = Lock();
    if (CDVDInputStream* s = CDVDInputStreamList::GetStream(index))
        s->SetLastUpdatedFrameTime(time);
}

bool CDVDInputStreamList::IsBufSpaceAvailable(uint16_t index, double time)
{
    auto lock = Lock();
    CDVDInputStream* s = CDVDInputStreamList::GetStream(index);
    if (!s) {
        if (index < size())
            HDMuxAssertText("FALSE");
        return false;
    }
    return s->IsBufSpaceAvailable(time);
}

int32_t CDVDInputStreamList::FillupPCMParameters(uint16_t, uint32_t, PES_PRIVATE_PCM_DATA*) { return NOT_IMPLEMENTED_ERR; }
int32_t CDVDInputStreamList::FillupHDPCMParameters(uint16_t, uint32_t, HD_PES_PRIVATE_PCM_DATA*) { return NOT_IMPLEMENTED_ERR; }
bool CDVDInputStreamList::IsMpegAudio(uint16_t) { return false; }

// Calls the statement for every stream present, under the lock.
#define HDMUX_EACH(statement)                                                                                      \
    auto lock = Lock();                                                                                            \
    for (CDVDInputStream * s : *this)                                                                              \
        if (s)                                                                                                     \
    statement

int32_t CDVDInputStreamList::ScanFramesForVOBU(CFrameSCRPair* pair, bool chapterPointsLeft)
{
    HDMUX_EACH(s->ScanFramesForVOBU(pair, chapterPointsLeft, false));
    return 0;
}
void CDVDInputStreamList::SetMuxRateBytes(double rate) { HDMUX_EACH(s->SetMuxRateBytes(rate)); }
void CDVDInputStreamList::RemoveOutdatedFrameTime(double time) { HDMUX_EACH(s->RemoveOutdatedFrameTime(time)); }
void CDVDInputStreamList::RenewReaderMembership(uint16_t readers) { HDMUX_EACH(s->RenewReaderMembership(readers)); }
void CDVDInputStreamList::SetReaderID(uint16_t id) { HDMUX_EACH(s->SetCurrReaderID(id)); }
void CDVDInputStreamList::RenewNonVideoCacheObjects() { HDMUX_EACH(s->RenewNonVideoCacheObjects()); }
void CDVDInputStreamList::ReSetCurrElementIndexes() { HDMUX_EACH(s->ReSetCurrElementIndexes()); }
void CDVDInputStreamList::SyncReraderInfoWithMainReader() { HDMUX_EACH(s->SyncReraderInfoWithMainReader()); }
void CDVDInputStreamList::SetAllPESExtensionStartID() { HDMUX_EACH(s->SetPESExtensionStartAUID(s->GetCurrAUID())); }
void CDVDInputStreamList::MarkCurrElementsAsLastInVOBU(uint8_t index) { HDMUX_EACH(s->MarkCurrElementsAsLastInVOBU(index)); }
void CDVDInputStreamList::IncrementVobuIndexInAngleBlock() { HDMUX_EACH(s->IncrementVobuIndexInAngleBlock()); }
void CDVDInputStreamList::ResetVobuIndexInAngleBlock() { HDMUX_EACH(s->ResetVobuIndexInAngleBlock()); }
uint32_t CDVDInputStreamList::GetSizeRemainedInVOBUInBytesForAllStreams()
{
    HDMUX_EACH((void)s->GetSizeRemainedInVOBUInBytes());
    return 0;
}

bool CDVDInputStreamList::IsAllDone()
{
    auto lock = Lock();
    return std::all_of(begin(), end(), [](CDVDInputStream* s) { return !s || s->IsMediaProcessingDone(); });
}

bool CDVDInputStreamList::IsCurrVOBUDone()
{
    auto lock = Lock();
    return std::all_of(begin(), end(), [](CDVDInputStream* s) { return !s || s->IsCurrVOBUDone(); });
}

double CDVDInputStreamList::GetMinUpdatedFrameTime()
{
    double best = kHDMuxNoTime;
    HDMUX_EACH(best = std::min(best, s->GetLastUpdatedFrameTime()));
    return best;
}

uint64_t CDVDInputStreamList::GetMaxAUSequenceEndTime()
{
    uint64_t best = 0;
    HDMUX_EACH(best = std::max(best, s->GetAUSequenceEndTime()));
    return best;
}
#undef HDMUX_EACH

double CDVDInputStreamList::ScanNextMediaPool(double time, uint16_t& index)
{
    auto lock = Lock();
    index = kNoStream;
    double best = kHDMuxNoTime;
    for (size_t i = 0; i < size(); ++i) {
        CDVDInputStream* s = (*this)[i];
        if (!s)
            continue;
        const double deadline = s->CalculateDeadline();
        if (best > deadline && s->IsBufSpaceAvailable(time)) {
            index = uint16_t(i);
            best = deadline;
        }
    }
    return best;
}

int32_t CDVDInputStreamList::UpdateNextPacketCycle(uint64_t bytes, double rate)
{
    auto lock = Lock();
    if (empty())
        return 0;
    auto live = [](CDVDInputStream* s) { return s && !s->IsMediaProcessingDone(); };
    double earliest = kHDMuxNoTime;
    for (CDVDInputStream* s : *this)
        if (live(s))
            earliest = std::min(earliest, s->GetCurrPTS());
    // Only the units counted into the total come off it again: a stream due later than one frame after
    // the earliest neither adds its unit nor takes it off, so no stream is handed less than the clock.
    auto counted = [&](CDVDInputStream* s) { return earliest < kHDMuxNoTime && s->GetCurrPTS() <= earliest + kOneFrame; };
    uint64_t total = bytes;
    for (CDVDInputStream* s : *this)
        if (live(s) && counted(s))
            total += s->GetCurrAUSize();
    for (CDVDInputStream* s : *this) {
        if (!live(s))
            continue;
        if (counted(s)) {
            const uint32_t own = s->GetCurrAUSize();
            if (total - bytes < own)
                HDMuxAssertText("FALSE");
            else
                total -= own;
        }
        s->UpdateNextPacketCycle(total, rate);
    }
    return 0;
}

// ---- CDVDSubPicInputList ----

CDVDSubPicInput* CDVDSubPicInputList::GetStream(uint16_t index) const
{
    return dynamic_cast<CDVDSubPicInput*>(CDVDInputStreamList::GetStream(index));
}

// Calls the statement for every subpicture input present, under the lock.
#define HDMUX_EACH_SP(statement)                                                                                   \
    auto lock = Lock();                                                                                            \
    for (CDVDInputStream * stream : *this)                                                                         \
        if (auto* s = dynamic_cast<CDVDSubPicInput*>(stream))                                                      \
    statement

void CDVDSubPicInputList::SetAllPESExtensionStartID() { HDMUX_EACH_SP(s->MarkPESExtensionStartID()); }
void CDVDSubPicInputList::SyncReraderInfoWithMainReader() { HDMUX_EACH_SP(s->SyncReraderInfoWithMainReader()); }

uint32_t CDVDSubPicInputList::SetInitialDelays(double delay, double secondaryDelay)
{
    HDMUX_EACH_SP(s->SetInitialDelays(delay, secondaryDelay));
    return uint32_t(size());
}

int32_t CDVDSubPicInputList::AddAUsForVOBU(double start, double end)
{
    HDMUX_EACH_SP((void)s->AddAUsForVOBU(start, end));
    return 0;
}

uint32_t CDVDSubPicInputList::GetMaxSPDataFeedQSize()
{
    uint32_t longest = 0;
    HDMUX_EACH_SP(longest = std::max(longest, s->GetWaitQueueLength()));
    return longest;
}

void CDVDSubPicInputList::RemoveVobuEndMarkerForSPStream(uint16_t readerID)
{
    HDMUX_EACH_SP(if (!s->IsMediaProcessingDone()) s->RemoveVobuEndMarker(readerID));
}
#undef HDMUX_EACH_SP

int32_t CDVDSubPicInputList::UpdateForNextHLIPack(uint16_t index)
{
    auto lock = Lock();
    if (CDVDSubPicInput* s = GetStream(index))
        s->UpdateForNextHLIPack();
    return 0;
}

const CAuxAUDesc* CDVDSubPicInputList::NextUnit(CDVDSubPicInput* stream)
{
    CReaderSpecificInfo* reader = stream->GetReaderInfoObj();
    if (const auto* current = reader ? dynamic_cast<const CAuxAUDesc*>(reader->GetCurrAUDesc()) : nullptr)
        return current;
    return stream->CheckNextAUDescritor();
}

double CDVDSubPicInputList::GetNextMinMuxTimeInWaitQ(uint32_t& size)
{
    auto lock = Lock();
    size = 0;
    double best = kHDMuxNoTime;
    for (CDVDInputStream* stream : *this) {
        auto* s = dynamic_cast<CDVDSubPicInput*>(stream);
        const CAuxAUDesc* unit = s ? NextUnit(s) : nullptr;
        if (!unit)
            continue;
        const double t = double(unit->GetPTS()) - unit->GetSecondaryDelay();
        if (t < best) {
            best = t;
            size = unit->GetCurrSize();
        } else if (t == best) {
            size += unit->GetCurrSize();
        }
    }
    return best;
}

template <class Get>
auto CDVDSubPicInputList::FirstHLIValue(Get get) -> decltype(get(static_cast<const CAuxAUDesc*>(nullptr)))
{
    auto lock = Lock();
    for (CDVDInputStream* stream : *this) {
        auto* s = dynamic_cast<CDVDSubPicInput*>(stream);
        if (!s || s->IsMediaProcessingDone())
            continue;
        if (const CAuxAUDesc* unit = NextUnit(s))
            if (const auto value = get(unit))
                return value;
    }
    return 0;
}

uint16_t CDVDSubPicInputList::GetCurrHLIStatus()
{
    return FirstHLIValue([](const CAuxAUDesc* u) { return u->GetHLIStatus(); });
}
uint32_t CDVDSubPicInputList::GetCurrHLIStartTime()
{
    return FirstHLIValue([](const CAuxAUDesc* u) { return u->GetHLITime(0); });
}
uint32_t CDVDSubPicInputList::GetCurrHLIEndTime()
{
    return FirstHLIValue([](const CAuxAUDesc* u) { return u->GetHLITime(1); });
}
uint32_t CDVDSubPicInputList::GetCurrBtnSLEndTime()
{
    return FirstHLIValue([](const CAuxAUDesc* u) { return u->GetHLITime(2); });
}
uint32_t CDVDSubPicInputList::GetCurrCmdChangeStartTime()
{
    return FirstHLIValue([](const CAuxAUDesc* u) { return u->GetHLITime(3); });
}
