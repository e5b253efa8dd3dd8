#include "HDDVDMuxer/AUDesc.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDDVDMuxer/AuxAUDesc.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <algorithm>
#include <cmath>

namespace {

// A time offset as a whole, non-negative number of ticks (the largest count for anything beyond).
uint64_t wholeTicks(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 18446744073709551616.0)
        return UINT64_MAX;
    return uint64_t(value);
}

uint64_t addTicks(uint64_t value, double x)
{
    return wholeTicks(double(value) + x);
}

template <class T>
T* newOrThrow(T* made)
{
    if (!made) {
        HDMuxAssertText("pNewAUDesc");
        throw CStdException(kHDMuxOutOfMemory);
    }
    return made;
}

} // namespace

// ---- CAUDesc ----

CAUDesc::CAUDesc(const AUDESC_MAIN_STRUCT* main)
{
    if (main)
        m_Main = *main;
    m_Main.started = 0;
    m_Main.isAudio = kAUDescVideo;
}

CAUDesc::CAUDesc(const _VideoAccessUnitDescriptor* video)
{
    if (video) {
        m_Main.video = *video;
        m_Main.fullSize = HDMuxLowWord(video->size);
    }
}

CAUDesc::CAUDesc(const _AudioAccessUnitDescriptor* audio)
{
    if (audio) {
        m_Main.audio = *audio;
        m_Main.fullSize = HDMuxLowWord(audio->size);
    }
    m_Main.isAudio = kAUDescAudio;
}

CAUDesc::~CAUDesc() = default;

CAUDesc& CAUDesc::operator=(const CAUDesc& other)
{
    if (this != &other)
        m_Main = other.m_Main;
    return *this;
}

CAUDesc& CAUDesc::operator=(const _VideoAccessUnitDescriptor& video)
{
    m_Main.video = video;
    m_Main.audio = _AudioAccessUnitDescriptor{};
    m_Main.fullSize = HDMuxLowWord(video.size);
    m_Main.started = 0;
    m_Main.isAudio = kAUDescVideo;
    return *this;
}

CAUDesc& CAUDesc::operator=(const _AudioAccessUnitDescriptor& audio)
{
    m_Main.audio = audio;
    m_Main.video = _VideoAccessUnitDescriptor{};
    m_Main.fullSize = HDMuxLowWord(audio.size);
    m_Main.started = 0;
    m_Main.isAudio = kAUDescAudio;
    return *this;
}

void CAUDesc::SetAUID(uint64_t id)
{
    if (IsVideo())
        m_Main.video.auID = id;
    else
        m_Main.audio.auID = id;
}

void CAUDesc::SetPTS(uint64_t pts)
{
    if (IsVideo())
        m_Main.video.pts = pts;
    else
        m_Main.audio.pts = pts;
}

uint32_t CAUDesc::GetCurrSize() const { return HDMuxLowWord(IsVideo() ? m_Main.video.size : m_Main.audio.size); }

void CAUDesc::SetCurrSize(uint32_t n)
{
    if (IsVideo())
        m_Main.video.size = n;
    else
        m_Main.audio.size = n;
}

void CAUDesc::IncreaseCurrAUSize(uint32_t n)
{
    SetCurrSize(GetCurrSize() + n);
    m_Main.addedSize += n;
}

void CAUDesc::DecreaseCurrAUSize(uint32_t n, bool lowerFullSize)
{
    SetCurrSize(GetCurrSize() - std::min(n, GetCurrSize()));
    if (lowerFullSize)
        m_Main.fullSize -= std::min(n, m_Main.fullSize);
    m_Main.started = 1;
}

uint32_t CAUDesc::GetSeqHeaderSize() const { return IsVideo() ? HDMuxLowWord(m_Main.video.gopInfo.seqHeaderSize) : 0; }

bool CAUDesc::IsGopHeaderFrame() const
{
    return IsVideo() && m_Main.video.gopInfo.gopHeaderFirstPicID == m_Main.video.auID;
}

bool CAUDesc::IsNormalDescriptor() const
{
    return !IsVideo() || HDMuxLowWord(m_Main.video.userData) < kAUNormalLimit;
}

bool CAUDesc::IsSlideShowDescriptor() const
{
    return IsVideo() && (HDMuxLowWord(m_Main.video.userData) & kAUPresentationMask) == kAUSlideShowKind;
}

bool CAUDesc::IsBlankDescriptor() const { return IsVideo() && HDMuxLowWord(m_Main.video.userData) >= kAUBlankKind; }

CReadSegmentDesc* CAUDesc::GetNextSegment()
{
    if (m_Segments.empty())
        return nullptr;
    CReadSegmentDesc* segment = m_Segments.front();
    m_Segments.pop_front();
    return segment;
}

void CAUDesc::RemoveFirstSegment() { delete GetNextSegment(); }

void CAUDesc::AddReadSegment(EReadSegmentType type, const void* source, uint32_t size, bool countIntoSize,
                             bool zeroFill)
{
    if (size == 0)
        return;
    // The segment's constructor throws OBJECT_CREATION_ERR when its copy cannot be made.
    auto* segment = HDMuxAlloc::New<CReadSegmentDesc>(type, source, size, uint8_t(zeroFill));
    if (!segment) {
        HDMuxAssertText("pSegment");
        throw CStdException(OBJECT_CREATION_ERR);
    }
    try {
        m_Segments.AddSegment(segment);
    } catch (const std::bad_alloc&) {
        delete segment;
        throw CStdException(OBJECT_CREATION_ERR);
    }
    if (countIntoSize)
        IncreaseCurrAUSize(size);
}

uint32_t CAUDesc::ConvertTheRestIntoAssetReadSegment(uint32_t consumed)
{
    const uint64_t total = uint64_t(m_Main.fullSize) + m_Main.addedSize;
    const uint64_t covered = uint64_t(m_Segments.GetTotalSizeInBytes()) + consumed;
    if (total < covered) {
        HDMuxAssertText("FALSE");
        return 0;
    }
    const uint32_t rest = uint32_t(total - covered);
    if (rest)
        AddReadSegment(eReadSegmentInAssetFile, nullptr, rest, false, false);
    return rest;
}

int32_t CAUDesc::Read(uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    if (m_Segments.empty())
        return NO_READ_SEGMENT_EXIST_ERR;
    if (n == 0)
        return 0;
    int32_t status = NO_READ_SEGMENT_EXIST_ERR;
    while (n > 0) {
        CReadSegmentDesc* segment = PeekNextSegment();
        if (!segment)
            return NO_READ_SEGMENT_EXIST_ERR;
        if (segment->IsSegmentInAssetFile())
            return READ_FROM_ASSET_ERR;
        uint32_t fromSegment = 0;
        status = segment->Read(buffer, n, fromSegment);
        if (status == EMPTY_READ_SEGMENT_ERR)
            RemoveFirstSegment();
        else if (status != 0)
            return status;
        if (fromSegment > n) {
            HDMuxAssertText("nBytesToRead >= nBytesFromSegment");
            fromSegment = n;
        }
        got += fromSegment;
        buffer += fromSegment;
        n -= fromSegment;
    }
    return status;
}

void CAUDesc::SetDelayValues(double delay, double secondaryDelay)
{
    const uint64_t d = wholeTicks(delay);
    m_Main.delay = double(d);
    m_Main.secondaryDelay = secondaryDelay;
    if (!IsVideo()) {
        m_Main.audio.pts += d;
        m_Main.audio.prevPTS += d;
        return;
    }
    _VideoAccessUnitDescriptor& v = m_Main.video;
    v.gopInfo.gopStartPTS += d;
    v.gopInfo.gopEndPTS += d;
    v.dts += d;
    v.pts += d;
    v.prevPTS += d;
    v.prevDTS += d;
    if (m_Main.extraTime > 0)
        m_Main.extraTime += double(d);
}

void CAUDesc::TrimFront(double x)
{
    if (!IsVideo() || m_Main.video.gopInfo.gopSize != 1)
        HDMuxAssertText("GetGopSize()==1");
    _VideoAccessUnitDescriptor& v = m_Main.video;
    v.gopInfo.gopStartPTS = addTicks(v.gopInfo.gopStartPTS, x);
    v.pts = addTicks(v.pts, x);
    v.dts = addTicks(v.dts, x);
    v.prevPTS = addTicks(v.prevPTS, x);
    v.prevDTS = addTicks(v.prevDTS, x);
}

void CAUDesc::TrimBack(double x)
{
    if (!IsVideo() || m_Main.video.gopInfo.gopSize != 1)
        HDMuxAssertText("GetGopSize()==1");
    m_Main.video.gopInfo.gopEndPTS = addTicks(m_Main.video.gopInfo.gopStartPTS, x);
}

// ---- CAUSequence ----

CAUSequence::~CAUSequence() { DeleteAll(); }

CAUDesc* CAUSequence::Append(CAUDesc* desc)
{
    try {
        push_back(desc);
    } catch (const std::bad_alloc&) {
        delete desc;
        throw CStdException(kHDMuxOutOfMemory);
    }
    m_nTotalSize += desc->GetCurrSize();
    return desc;
}

CAUDesc* CAUSequence::AddAUDesc(const AUDESC_MAIN_STRUCT* main)
{
    return Append(newOrThrow(HDMuxAlloc::New<CAUDesc>(main)));
}

CAUDesc* CAUSequence::AddAUDesc(const _VideoAccessUnitDescriptor* video)
{
    return Append(newOrThrow(HDMuxAlloc::New<CAUDesc>(video)));
}

CAUDesc* CAUSequence::AddAUDesc(const _AudioAccessUnitDescriptor* audio)
{
    return Append(newOrThrow(HDMuxAlloc::New<CAUDesc>(audio)));
}

CAUDesc* CAUSequence::AddAUDesc(CAUDesc* desc)
{
    if (desc)
        Append(desc);
    return PeekLastAUDesc();
}

CAUDesc* CAUSequence::AddToFront(const CAUDesc* desc)
{
    CAUDesc* made = newOrThrow(HDMuxAlloc::New<CAUDesc>());
    if (desc)
        *made = *desc;
    try {
        push_front(made);
    } catch (const std::bad_alloc&) {
        delete made;
        throw CStdException(kHDMuxOutOfMemory);
    }
    m_nTotalSize += made->GetCurrSize();
    return made;
}

void CAUSequence::TakeOff(const CAUDesc* desc)
{
    const uint64_t n = uint64_t(desc->GetFullSize()) + desc->GetAddedSize();
    if (m_nTotalSize < n) {
        HDMuxAssertText("FALSE");
        return;
    }
    m_nTotalSize -= uint32_t(n);
}

CAUDesc* CAUSequence::GetFirstAUDesc()
{
    if (empty())
        return nullptr;
    CAUDesc* desc = front();
    pop_front();
    TakeOff(desc);
    return desc;
}

CAUDesc* CAUSequence::GetLastAUDesc()
{
    if (empty())
        return nullptr;
    CAUDesc* desc = back();
    pop_back();
    TakeOff(desc);
    return desc;
}

void CAUSequence::DecrementTotalSize(uint32_t n)
{
    if (n > m_nTotalSize) {
        HDMuxAssertText("FALSE");
        m_nTotalSize = 0;
        return;
    }
    m_nTotalSize -= n;
}

uint64_t CAUSequence::GetSequenceStartTime() const
{
    const CAUDesc* first = PeekFirstAUDesc();
    return first && first->IsVideo() ? first->Main().video.gopInfo.gopStartPTS : 0;
}

uint64_t CAUSequence::GetSequenceEndTime() const
{
    const CAUDesc* last = PeekLastAUDesc();
    return last && last->IsVideo() ? last->Main().video.gopInfo.gopEndPTS : 0;
}

void CAUSequence::DeleteAll()
{
    for (CAUDesc* desc : *this)
        delete desc;
    clear();
    m_nTotalSize = 0;
}

CAUSequence& CAUSequence::operator=(const CAUSequence& other)
{
    if (this == &other)
        return *this;
    DeleteAll();
    for (const CAUDesc* source : other) {
        if (!source) {
            HDMuxAssertText("pAUDesc");
            continue;
        }
        CAUDesc* copy = nullptr;
        if (const auto* aux = dynamic_cast<const CAuxAUDesc*>(source)) {
            auto* auxCopy = newOrThrow(HDMuxAlloc::New<CAuxAUDesc>());
            try {
                *auxCopy = *aux;
            } catch (...) {
                delete auxCopy;
                throw;
            }
            copy = auxCopy;
        } else {
            copy = newOrThrow(HDMuxAlloc::New<CAUDesc>());
            *copy = *source;
        }
        Append(copy);
    }
    if (size() != other.size())
        HDMuxAssertText("n==size()");
    m_nTotalSize = other.m_nTotalSize;
    return *this;
}
