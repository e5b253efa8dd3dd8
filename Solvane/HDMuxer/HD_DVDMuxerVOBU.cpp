// The HD copy multiplexer's VOBUs: how many pictures (or audio frames) a VOBU takes and how long it
// lasts, where the interleaved units of a multi-angle block end, and the VOBU itself: its
// navigation pack and then pack after pack, chosen against the decoder buffers and the VOBU's byte
// budget; the other angles of a block write their own video and repeat angle 0's other packs at
// the same byte positions.
#include "HDMuxer/HD_DVDMuxer.h"

#include "Compiler/CHDCloseCaptionParser.h"
#include "CoreUtils/MSEvent.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerVOBURules.h"

#include <algorithm>
#include <cfloat>
#include <initializer_list>

namespace {
constexpr const char* kHDMuxerVOBUSource = "HDMuxer/HD_DVDMuxer";
constexpr uint32_t kHDVOBUStillType = 0x40000000; // presentation type 2
constexpr uint64_t kHDVOBUNoCellStart = 0x7FFFFFFFFFFFFFFFull;
constexpr uint32_t kHDVOBUCaptionBytes = 256;
constexpr uint64_t kHDVOBUPack = 2048;

// A VOBU without video whose audio all began before the VOBU did would end before its start (its end
// only rises with audio read during it): it ends at its planned end instead, a frame after its start
// at least.
void HDVOBUEndAfterStart(CHDVOBFile& writer, uint16_t angle, uint64_t plannedEnd27, uint32_t frame90)
{
    const uint32_t start = writer.GetPCI_VOBU_SPTM(angle);
    if (writer.GetPCI_VOBU_EPTM(angle) > start)
        return;
    writer.SetPCI_VOBU_EPTM(std::max<uint64_t>(plannedEnd27, (uint64_t(start) + std::max<uint32_t>(frame90, 1)) * 300));
}

uint64_t HDVOBUGOPDuration(const _VideoAccessUnitDescriptor& d)
{
    return d.gopInfo.gopEndPTS > d.gopInfo.gopStartPTS ? d.gopInfo.gopEndPTS - d.gopInfo.gopStartPTS : 0;
}

uint32_t HDVOBUTypeOf(const _VideoAccessUnitDescriptor& d)
{
    return uint32_t(d.userData & 0xE0000000);
}

// A still's VOBU lasts until its GOP's end when that is at most 0.9 s after the picture, else half a
// second (0.5005 s at 29.97).
uint64_t StillVOBUDuration(const _VideoAccessUnitDescriptor& d, bool pal)
{
    if (d.gopInfo.gopEndPTS >= d.pts && d.gopInfo.gopEndPTS - d.pts <= MuxerVOBURules::kLongestKeptStill)
        return d.gopInfo.gopEndPTS - d.pts;
    return MuxerVOBURules::StillVOBUDuration(pal);
}
} // namespace

// ---- Where the next boundary lies ----

void CHD_DVDMuxer::NextVOBUBoundary(const HD_VIDEO_MUXINFO_STRUCT& m, const _VideoAccessUnitDescriptor& d,
                                    uint64_t offset, uint64_t& limit, uint64_t& distance) const
{
    if (!m_rCellBoundInfoTable.empty()) {
        MuxerAssertOrThrow(m_rCellBoundInfoTable.size() == m_dCellStartPTS.size(), kHDMuxerVOBUSource);
        limit = m_rCellBoundInfoTable.front();
        const uint64_t start = m_dCellStartPTS.front();
        distance = start > d.gopInfo.gopStartPTS ? start - d.gopInfo.gopStartPTS : 0;
        return;
    }
    const uint64_t dTotalPTS = m.paramHeader.totalPTS + offset;
    MuxerAssertOrThrow(dTotalPTS >= d.gopInfo.gopStartPTS, kHDMuxerVOBUSource);
    limit = m.paramHeader.videoAttributes.totalFrames;
    distance = dTotalPTS - d.gopInfo.gopStartPTS + m.nInitialDelay;
}

// ---- VOBU length ----

int32_t CHD_DVDMuxer::StepGOP(HD_VIDEO_MUXINFO_STRUCT& m, VOBUGOPWalk& w, unsigned long& pictures)
{
    const uint64_t d = HDVOBUGOPDuration(w.current);
    w.duration += d;
    const unsigned long fields =
        m_dHalfFrameDuration > 0 ? (unsigned long)(double(d + 300) / m_dHalfFrameDuration) : 0;
    const uint32_t before = m.nNumFieldsMuxed;
    m.nNumFieldsMuxed += uint32_t(fields);
    pictures = 0;
    const int32_t r = GetNextGOPLength(w.gopIndex, w.firstAU, pictures, w.endPTS, w.continuing ? 1 : 0,
                                       w.seqHeaderID, &w.current, &w.next, w.last, before % 2 == 0 ? 1 : 0, fields);
    w.count += long(pictures);
    ++w.gopIndex;
    if (w.next.gopInfo.gopHeaderID == w.gopIndex) {
        w.seqHeaderID = (unsigned long)(w.next.gopInfo.seqHeaderID ? w.next.gopInfo.seqHeaderID - 1 : 0);
        w.gopIndex = (unsigned long)(w.next.gopInfo.gopHeaderID + 1);
    }
    w.current = w.next;
    w.continuing = true;
    return r;
}

int32_t CHD_DVDMuxer::DetermineVOBULength(unsigned long& stream, long& count, uint8_t& audioOnly)
{
    const uint16_t a = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(a);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerVOBUSource);
    if (m->bAudioOnlyVOBU)
        return DetermineAudioOnlyVOBULength(stream, count, audioOnly);

    audioOnly = 0;
    m_bSPDue = false;
    _VideoAccessUnitDescriptor& d = m->rCurrVUDesc;
    uint64_t limit = 0;
    uint64_t distance = 0;
    NextVOBUBoundary(*m, d, m_nAngleSCROffset[a], limit, distance);
    // An expanded still ahead is a boundary too.
    while (!m_ExpandedStillPTSList.empty() && !m_ExpandedStillList.empty()) {
        if (d.auID < m_ExpandedStillList.front()) {
            const uint64_t still = m_ExpandedStillPTSList.front();
            distance = std::min(distance, still > d.gopInfo.gopStartPTS ? still - d.gopInfo.gopStartPTS : 0);
            limit = std::min<uint64_t>(limit, m_ExpandedStillList.front());
            break;
        }
        m_ExpandedStillList.pop_front();
        m_ExpandedStillPTSList.pop_front();
    }

    VOBUGOPWalk w;
    w.gopIndex = (unsigned long)(d.gopInfo.gopHeaderID + 1);
    w.firstAU = (unsigned long)d.auID;
    w.seqHeaderID = (unsigned long)d.gopInfo.seqHeaderID;
    w.current = d;
    unsigned long n = 0;
    // A step that adds no picture cannot move the VOBU on: the GOPs end there.
    const auto step = [&] { return StepGOP(*m, w, n) == EOF_ERR || n == 0 ? EOF_ERR : 0; };
    const auto stepsUntilMinimum = [&] {
        while (w.duration < m_nMinVOBUDuration)
            if (step() == EOF_ERR)
                break;
    };
    if (limit == 0) {
        stepsUntilMinimum();
    } else {
        uint64_t remaining = 1;
        if (m->nVOBUStartAUID < limit)
            remaining = limit - m->nVOBUStartAUID;
        else if (d.auID < limit)
            remaining = limit - d.auID;
        if (distance >= m_nMaxVOBUDuration) {
            stepsUntilMinimum();
        } else if (distance >= m_nMinVOBUDuration) {
            uint64_t k = GetNextMinimalVOBULength((unsigned long)w.current.gopInfo.gopHeaderID, (unsigned long)remaining);
            if (k == 0)
                k = remaining;
            while (k != 0) {
                const int32_t r = step();
                if (r == EOF_ERR || w.duration >= m_nMaxVOBUDuration)
                    break;
                k = k > n ? k - n : 0;
            }
        } else {
            while (remaining != 0) {
                if (step() == EOF_ERR)
                    break;
                remaining = remaining > n ? remaining - n : 0;
            }
        }
    }
    count = w.count;
    const bool pal = m_nTimeCodeFormat == 4;

    if (GetCurrDescPresentationType(a) != 0) {
        // A still or an empty picture: the VOBU shows it until its GOP ends (within 0.9 s) or for
        // half a second.
        if (d.size == 0) {
            ReadNextAUDescriptor(0);
            if (d.size == 0 && d.pts <= d.gopInfo.gopEndPTS)
                count = 0;
        }
        m_pVOBFile->SetCurrVOBUSize(uint32_t(count));
        m->nVOBUDuration = StillVOBUDuration(d, pal);
        m->nVOBUEndSCR = d.pts + m->nVOBUDuration;
        if (m->nNumNAVPacks == 1)
            m_pVOBFile->SetVOB_V_S_PTM(a, uint32_t(d.pts / 300));
        m_pVOBFile->SetPCI_VOBU_SPTM(d.pts, 0);
        m_pVOBFile->SetPCI_VOBU_EPTM(m->nVOBUEndSCR);
        m_bSPDue = IsSPMultiplexable();
        return 0;
    }

    // A VOBU of moving pictures that takes none of them leaves the run where it is: it would write
    // navigation packs without end (pictures whose GOPs cannot be walked, for one).
    if (count == 0)
        return CAN_T_DETERMINE_VOBU_LENGTH_ERR;
    m_pVOBFile->SetPCI_VOBU_SPTM(d.pts, count == 1 ? 1 : 0);
    m_pVOBFile->SetCurrVOBUSize(uint32_t(count));
    MuxerAssertOrThrow(w.duration, kHDMuxerVOBUSource);
    m->nVOBUDuration = w.duration;
    if (count == 1) {
        // A single picture with audio lasts half a second.
        if (m_nNumInputs >= 2) {
            m->nVOBUDuration = MuxerVOBURules::StillVOBUDuration(pal);
            m->nVOBUEndSCR = d.pts + m->nVOBUDuration;
        }
    } else {
        m->nVOBUEndSCR = w.endPTS;
    }
    return 0;
}

int32_t CHD_DVDMuxer::DetermineAudioOnlyVOBULength(unsigned long& stream, long& count, uint8_t& audioOnly)
{
    const uint16_t a = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(a);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerVOBUSource);
    const uint32_t k = m_nCurrAudioID;
    stream = k;
    if (k > kHDMaxNumAudio)
        throw CStdException(INVALID_AUDIO_VOBUID_ERR);
    const bool pal = m_nTimeCodeFormat == 4;
    const uint32_t type = GetCurrDescPresentationType(a);
    const uint64_t lastEnd = uint64_t(m_pVOBFile->GetLastVOBU_E_PTM(a)) * 300;
    DVDAudioAsset* audio = k ? GetAudioInput(uint8_t(k - 1)) : nullptr;
    if (audio && IsAudioSlotActive(uint16_t(k - 1))) {
        const uint16_t slot = uint16_t(k - 1);
        _AudioAttributes attributes{};
        audio->getAudioAttributes(&attributes);
        const int32_t half = CalculateAudioOnlyVOBULen(audio, 0.5);
        const int32_t whole = CalculateAudioOnlyVOBULen(audio, 1.0);
        const uint64_t total = type == 0 ? attributes.totalFrames : m_nAudioEndAUID[slot];
        MuxerAssertOrThrow(total > m_nNextAAUIDList[slot], kHDMuxerVOBUSource);
        const MuxerVOBURules::AudioOnlyUnits units =
            MuxerVOBURules::AudioOnlyVOBUUnits(half, whole, total - m_nNextAAUIDList[slot]);
        if (units.last)
            m_bLastAudioOnlyVOBU = true;
        if (m_bMuxFlag2 != m_bTrimAudioToVideo && total <= uint64_t(m_nNextAAUIDList[slot]) + uint64_t(std::max<int64_t>(units.units, 0)))
            m_bTrimAudioToVideo = m_bMuxFlag2;
        const MuxerVOBURules::AudioOnlyTiming timing =
            MuxerVOBURules::AudioOnlyVOBUTiming(units.units, attributes.durationPerFrame, pal);
        m->nVOBUDuration = timing.duration;
        m->nVOBUEndSCR = timing.duration + lastEnd;
        if (type == 0) {
            m_pVOBFile->SetAudioOnlyVOBUPCI_VOBU_SPTM(uint16_t(m->nNumVOBUsInCell));
        } else {
            m_pVOBFile->SetPCI_VOBU_SPTM(lastEnd, 0);
            if (m_bLastAudioOnlyVOBU)
                m_pVOBFile->SetPCI_VOBU_EPTM(m->rCurrVUDesc.gopInfo.gopEndPTS);
        }
        count = long(std::max<int64_t>(units.units, 1));
        m_pVOBFile->SetCurrVOBUSize(uint32_t(timing.frames));
        audioOnly = 1;
        return 0;
    }
    // No audio left to pace the VOBU: a still keeps its own time.
    if (type != 0) {
        const _VideoAccessUnitDescriptor& d = m->rCurrVUDesc;
        m->nVOBUDuration = StillVOBUDuration(d, pal);
        m->nVOBUEndSCR = d.pts + m->nVOBUDuration;
        m_pVOBFile->SetPCI_VOBU_SPTM(lastEnd, 0);
        m_pVOBFile->SetPCI_VOBU_EPTM(lastEnd + m->nVOBUDuration);
    }
    m_bSPDue = IsSPMultiplexable();
    return CAN_T_DETERMINE_VOBU_LENGTH_ERR;
}

int32_t CHD_DVDMuxer::GetNextGOPLength(unsigned long gopIndex, unsigned long& firstAU, unsigned long& count,
                                       unsigned long long& endPTS, uint8_t continuing, unsigned long& seqHeaderID,
                                       _VideoAccessUnitDescriptor* current, _VideoAccessUnitDescriptor* next,
                                       uint8_t& last, uint8_t fieldParity, unsigned long fields)
{
    const uint16_t angle = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(angle);
    auto* video = m ? dynamic_cast<DVDVideoAsset*>(m->pVideoAsset) : nullptr;
    MuxerAssertOrThrow(m && video && current && next, kHDMuxerVOBUSource);

    // 1. The GOP's caption user data; a failure only drops it.
    HD_CC_DATA_INSERT_HELPER_STRUCT* caption = nullptr;
    if (m_pCCParser && m_nTicksPerFrame) {
        uint64_t origin = video->getInitialDelay();
        if (!continuing)
            origin += m_nAngleSCROffset[0];
        const uint64_t start = current->gopInfo.gopStartPTS > origin ? current->gopInfo.gopStartPTS - origin : 0;
        caption = CreateCCDataInsertTElement(kHDVOBUCaptionBytes);
        uint32_t written = 0;
        if (caption && m_pCCParser->BuildUserData(uint32_t(start / m_nTicksPerFrame), fieldParity == 0 ? 1 : 0,
                                                  uint32_t(fields), caption->data, kHDVOBUCaptionBytes, written) == 0 &&
            written && written <= kHDVOBUCaptionBytes) {
            caption->length = written;
        } else {
            CleanCCDataInsertStruct(caption);
            caption = nullptr;
        }
    }
    const auto queueCaption = [&] {
        if (!caption)
            return;
        caption->auID = uint32_t(current->auID);
        m->rCCInsertQ.push_back(caption);
        caption = nullptr;
    };
    // A failed check drops the GOP's caption; each check logs its own line.
    const auto dropCaptionUnless = [&](bool ok) {
        if (!ok) {
            CleanCCDataInsertStruct(caption);
            caption = nullptr;
        }
    };

    // 2-4. The next GOP.
    const uint64_t total = m->paramHeader.videoAttributes.totalFrames;
    const uint64_t ownTotal = m->videoAttributes.totalFrames ? m->videoAttributes.totalFrames : total;
    const auto toTheEnd = [&] {
        count = (unsigned long)(total > firstAU ? total - firstAU : 0);
        firstAU = (unsigned long)(total ? total - 1 : 0);
        last = 1;
        endPTS = m_nVideoEndSCR;
    };
    int32_t result = 0;
    if (video->getNthGOPDescriptor(gopIndex, next) != 0) {
        result = EOF_ERR;
        toTheEnd();
    } else {
        result = next->auID + 1 < ownTotal ? 0 : EOF_ERR;
        const uint32_t nextType = HDVOBUTypeOf(*next);
        if (nextType != 0 || result == 0) {
            const uint64_t nextFirst = next->gopInfo.gopHeaderFirstPicID;
            uint64_t n = nextFirst > firstAU ? nextFirst - firstAU : 0;
            if (n + 1 == next->gopInfo.gopSize && current->gopInfo.gopSize > 1) {
                _VideoAccessUnitDescriptor after{};
                const int32_t afterResult = video->getVideoAUDescAtauID(nextFirst + 1, &after);
                if (afterResult == 0) {
                    if (after.gopInfo.gopHeaderFirstPicID == after.auID &&
                        after.gopInfo.gopHeaderID == next->gopInfo.gopHeaderID + 1)
                        ++n;
                } else if (nextType != 0) {
                    n = next->gopInfo.gopSize;
                } else {
                    dropCaptionUnless(false);
                    MuxerAssertOrThrow(afterResult == 0, kHDMuxerVOBUSource);
                }
            }
            count = (unsigned long)n;
            firstAU = (unsigned long)nextFirst;
            _VideoAccessUnitDescriptor reread{};
            if (video->getVideoAUDescAtauID(nextFirst, &reread) == 0)
                *next = reread;
            endPTS = next->pts + m_nAngleSCROffset[angle % HD_MAX_NUM_ANGLES];
            if (HDVOBUTypeOf(*next) != 0)
                result = EOF_ERR;
        } else {
            toTheEnd();
        }
    }

    // 5. A still or empty picture on angle 0 is a VOBU of its own.
    if (angle == 0 && HDVOBUTypeOf(*current) != 0) {
        const bool bChangePicLen = continuing != 0;
        dropCaptionUnless(!bChangePicLen);
        MuxerAssertOrThrow(!bChangePicLen, kHDMuxerVOBUSource);
        queueCaption();
        return EOF_ERR;
    }
    // 6. A later GOP's first picture carries the headers before it.
    if (continuing) {
        uint64_t size = 0;
        if (uint64_t(seqHeaderID) + 1 == current->gopInfo.seqHeaderID) {
            size = current->picHeaderOffset - std::min(current->gopInfo.seqHeaderOffset, current->picHeaderOffset) +
                   current->size;
        } else {
            dropCaptionUnless(seqHeaderID == current->gopInfo.seqHeaderID);
            MuxerAssertOrThrow(seqHeaderID == current->gopInfo.seqHeaderID, kHDMuxerVOBUSource);
            size = current->picHeaderOffset - std::min(current->gopInfo.gopHeaderOffset, current->picHeaderOffset) +
                   current->size;
        }
        seqHeaderID = (unsigned long)current->gopInfo.seqHeaderID;
        queueCaption();
        m->rGOPFirstAUSizeList.emplace(uint32_t(current->auID), uint32_t(size));
    } else {
        queueCaption();
    }
    return result;
}

uint32_t CHD_DVDMuxer::GetNextMinimalVOBULength(unsigned long gopIndex, unsigned long remaining)
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    auto* video = m ? dynamic_cast<DVDVideoAsset*>(m->pVideoAsset) : nullptr;
    MuxerAssertOrThrow(video, kHDMuxerVOBUSource);
    return MuxerVOBURules::FirstMinimalVOBU(gopIndex, remaining, m_nMinVOBUDuration,
                                            [&](uint64_t g, MuxerVOBURules::GOPExtent& gop) {
                                                _VideoAccessUnitDescriptor d{};
                                                if (video->getNthGOPDescriptor(g, &d) != 0)
                                                    return false;
                                                gop.pictures = d.gopInfo.gopSize;
                                                gop.duration = HDVOBUGOPDuration(d);
                                                return true;
                                            });
}

// ---- Interleaved units ----

bool CHD_DVDMuxer::EvalNextVOBU(uint16_t angle, unsigned long& gopIndex, _VideoAccessUnitDescriptor& current,
                                _VideoAccessUnitDescriptor& next)
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(angle);
    auto* video = m ? dynamic_cast<DVDVideoAsset*>(m->pVideoAsset) : nullptr;
    MuxerAssertOrThrow(video, kHDMuxerVOBUSource);
    const uint64_t offset = m_nAngleSCROffset[m_nCurrAngleID % HD_MAX_NUM_ANGLES];
    uint64_t limit = 0;
    uint64_t distance = 0;
    NextVOBUBoundary(*m, current, offset, limit, distance);
    uint64_t remaining = limit > current.auID ? limit - current.auID : 1;
    // The next GOP; false past the last. The pictures passed are subtracted from the counts given.
    uint64_t previousFirst = current.auID;
    const auto readNext = [&](std::initializer_list<uint64_t*> counts) {
        if (video->getNthGOPDescriptor(gopIndex, &next) != 0)
            return false;
        ++gopIndex;
        next.gopInfo.gopStartPTS += offset;
        next.gopInfo.gopEndPTS += offset;
        const uint64_t first = next.gopInfo.gopHeaderFirstPicID;
        // A GOP that passes no picture (the asset answers its last GOP again) ends the look-ahead.
        if (first <= previousFirst)
            return false;
        const uint64_t passed = first - previousFirst;
        previousFirst = first;
        for (uint64_t* c : counts)
            *c = *c > passed ? *c - passed : 0;
        current = next;
        return true;
    };
    if (distance < m_nMinVOBUDuration) {
        while (remaining != 0)
            if (!readNext({&remaining}))
                return true;
        return true;
    }
    if (distance < m_nMaxVOBUDuration) {
        if (remaining == 0)
            return true;
        uint64_t k = GetNextMinimalVOBULength((unsigned long)current.gopInfo.gopHeaderID, (unsigned long)remaining);
        if (k == 0)
            k = remaining;
        uint64_t total = 0;
        for (;;) {
            total += HDVOBUGOPDuration(current);
            if (!readNext({&k, &remaining}))
                return true;
            if (total >= m_nMaxVOBUDuration || k == 0)
                return remaining == 0;
        }
    }
    uint64_t total = 0;
    do {
        total += HDVOBUGOPDuration(current);
        if (!readNext({}))
            return true;
    } while (total < m_nMinVOBUDuration);
    return false;
}

bool CHD_DVDMuxer::DetermineCurrILVUSize()
{
    HD_VIDEO_MUXINFO_STRUCT* main = GetVideoMuxInfo(0);
    if (!main || main->bAudioOnlyVOBU || GetCurrDescPresentationType(0) != 0)
        return false;
    uint64_t limit = 0;
    uint64_t distance = 0;
    NextVOBUBoundary(*main, main->rCurrVUDesc, m_nAngleSCROffset[m_nCurrAngleID % HD_MAX_NUM_ANGLES], limit, distance);
    unsigned long gopIndex = (unsigned long)(main->rCurrVUDesc.gopInfo.gopHeaderID + 1);
    _VideoAccessUnitDescriptor current = main->rCurrVUDesc;
    _VideoAccessUnitDescriptor next{};
    for (uint16_t k = 1; k <= 4; ++k) {
        if (!EvalNextVOBU(0, gopIndex, current, next))
            continue;
        const uint16_t size = MuxerVOBURules::ShortenedILVUSize(k, m_nOrgILVUSize);
        if (size == 0)
            return false;
        m_nILVUSize = size;
        return true;
    }
    return false;
}

// ---- One VOBU ----

int32_t CHD_DVDMuxer::EndOfInputsStatus(const HD_VIDEO_MUXINFO_STRUCT* m) const
{
    if (m_nNumInputs != m_nNumAudioDone)
        return 0;
    if (GetCurrDescPresentationType(m_nCurrAngleID) == 0)
        return EOF_ERR;
    return m && m->rCurrVUDesc.pts < m->rCurrVUDesc.gopInfo.gopEndPTS ? 0 : EOF_ERR;
}

int32_t CHD_DVDMuxer::GenerateVOBU(long& count)
{
    // 1. Every input is finished (a still still on screen goes on).
    if (m_nNumInputs == m_nNumAudioDone && EndOfInputsStatus(GetVideoMuxInfo(m_nCurrAngleID)) == EOF_ERR)
        return EOF_ERR;
    // 2-3. The navigation pack; the writer may turn to another angle.
    AdjustVOBUStartSCR();
    const int32_t nav = CreateNAVPack();
    if (nav == EOF_ERR) {
        OutputLeftOverAudioAUData();
        return EOF_ERR;
    }
    if (nav == int32_t(HD_EMPTY_IMG_PRESENTATION_TYPE)) {
        ++m_nILVUCounter;
        return 0;
    }
    const uint16_t angle = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerVOBUSource);

    // 4-5. The VOBU's length.
    m_pVOBFile->ResetVOBU_LB_Counter();
    unsigned long stream = 0;
    long n = 0;
    uint8_t audioOnly = 0;
    if (DetermineVOBULength(stream, n, audioOnly) != 0 &&
        (GetCurrDescPresentationType(angle) == 0 || m->rCurrVUDesc.pts >= m->rCurrVUDesc.gopInfo.gopEndPTS))
        throw CStdException(CAN_T_DETERMINE_VOBU_LENGTH_ERR);

    // 6. Its byte budget and the navigation pack on the clock.
    count = n;
    m->nVOBUTargetBytes += uint64_t(double(m->nVOBUDuration) * m_dMuxRate / 27000000.0);
    m->nNumBytesWritten += kHDVOBUPack;
    if (m_bMultiAngle)
        ++m_nILVUCounter;
    m_bRepeatSeqHeader = true;
    std::fill(std::begin(m_bRefFrameAddrSet), std::end(m_bRefFrameAddrSet), false);
    InitEOVAudioPayloadSize();

    // 7. The other angles repeat angle 0's packs.
    if (angle != 0) {
        const int32_t r = SimulateAngleVOBUs(count, audioOnly);
        if (audioOnly)
            HDVOBUEndAfterStart(*m_pVOBFile, angle, m->nVOBUEndSCR, m_nTicksPerFrameIn90kHz);
        return r;
    }

    // 8. Angle 0: pack by pack.
    int32_t left = int32_t(std::min<long>(n, INT32_MAX));
    InterleaveVOBUPacks(left, audioOnly != 0, uint16_t(stream));
    if (!audioOnly && !m_bAngleVideoEnded[angle])
        FillVOBUWithSubPictures();
    const uint64_t total = m->paramHeader.videoAttributes.totalFrames;
    if (total == 1 && QuerySubPicDataFeedQSize() != 0)
        OutputLeftSubpicData();
    if (m->bAudioOnlyVOBU && m_bTrimAudioToVideo)
        OutputLeftOverAudioAUData();
    if (m->bAudioOnlyVOBU && (GetCurrDescPresentationType(angle) == kHDVOBUStillType || total == 1)) {
        m_bAudioOnlyEPTMAdjusted = true;
        m_pVOBFile->AdjustAudioOnlyVOBUPCI_VOBU_EPTM();
    }
    if (audioOnly)
        HDVOBUEndAfterStart(*m_pVOBFile, angle, m->nVOBUEndSCR, m_nTicksPerFrameIn90kHz);
    return EndOfInputsStatus(m);
}

void CHD_DVDMuxer::InterleaveVOBUPacks(int32_t& n, bool a, uint16_t pacing)
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    HD_VIDEO_MUXINFO_STRUCT* m0 = GetVideoMuxInfo(0);
    MuxerAssertOrThrow(m && m0 && m_pVOBFile, kHDMuxerVOBUSource);
    bool P = !a;
    bool W = false;
    const uint64_t total = m->paramHeader.videoAttributes.totalFrames;
    const bool singleWithAudio = total == 1 && m_nNumInputs >= 2;
    const uint16_t numSlots = NumAudioSlots();
    const auto pcm96kActive = [&] {
        for (uint16_t k = 0; k < numSlots; ++k)
            if (m_bPCM96k[k] && IsAudioSlotActive(k))
                return true;
        return false;
    };
    for (;;) {
        // 1. Nothing left for this VOBU.
        if (!m_bSPDue && ((n == 0 && !a && !P) || m_nNumInputs == m_nNumAudioDone))
            break;
        // 2. The byte budget is reached: only audio that must still go keeps the VOBU open.
        if (m0->nNumBytesWritten + kHDVOBUPack >= m->nVOBUTargetBytes && n == 0 && !a && !singleWithAudio) {
            const bool goOn = IsEOVExtraPaddingRemained() || IsPushableAudio(0) ||
                              (pcm96kActive() && m0->nNumBytesWritten < m->nVOBUTargetBytes);
            if (!goOn)
                break;
        }
        // 3. The clock.
        m_dCurrSCR = BytesToSCR(m0->nNumBytesWritten);
        const uint64_t c90 = uint64_t(m_dCurrSCR / 300);
        double best = DBL_MAX;
        int32_t chosen = -1;

        // 4. Video: pictures past their decoding time leave the buffer; the next pack must fit.
        if (!m0->bAudioOnlyVOBU) {
            auto& sizes = m0->rVAUSizeList;
            while (!sizes.empty() && double(sizes.begin()->first) <= m_dCurrSCR) {
                if (int64_t(kHDVideoBufferSize) - int64_t(sizes.begin()->second) < int64_t(m0->nVidStdBufFull)) {
                    if (IsAudioUnderflow(m0->nNumBytesWritten + kHDVOBUPack, a ? 1 : 0)) {
                        m_nWarning = BUFFER_UNDERFLOW_DUE_TO_HIGH_BITRATE;
                        throw CStdException(VIDEO_BITRATE_TOO_HIGH);
                    }
                    break;
                }
                m0->nVidStdBufFull += sizes.begin()->second;
                sizes.erase(sizes.begin());
            }
            const uint64_t q = n < 2 && m0->rCurrVUDesc.size < 2025 ? m0->rCurrVUDesc.size : 2025;
            if (q < m0->nVidStdBufFull) {
                best = double(m0->rCurrVUDesc.dts) - double(m0->nVideoTxTime);
                chosen = 0;
            }
        }

        // 5. Audio: the most urgent slot whose buffer has room for a pack.
        uint16_t active = 0, inactive = 0, beyond = 0, notPushable = 0, examined = 0;
        uint16_t k = 0;
        for (auto cycle = m_NextAudioCycleList.begin(); cycle != m_NextAudioCycleList.end() && k < numSlots;
             ++cycle, ++k) {
            ++examined;
            if (!IsAudioSlotActive(k)) {
                ++inactive;
                continue;
            }
            ++active;
            auto& pts = *m_apNextAAUPTSList[k];
            auto& sizes = *m_apNextAAUSizeList[k];
            auto& sizes2 = *m_apNextAAUSizeList2[k];
            while (!pts.empty() && !sizes2.empty() && pts.front() <= m_dCurrSCR) {
                if (int64_t(m_nABufSize[k]) - int64_t(sizes2.front()) < int64_t(m_ABufFullList[k]))
                    break;
                m_ABufFullList[k] = uint16_t(m_ABufFullList[k] + sizes2.front());
                pts.pop_front();
                if (!sizes.empty())
                    sizes.pop_front();
                sizes2.pop_front();
            }
            const double u = double(m_AAUList[k].pts) - *cycle;
            if (a && m->nVOBUEndSCR != 0 && m_AAUList[k].pts >= m->nVOBUEndSCR) {
                // Past the end of the audio-only VOBU: its next VOBU takes it. The last one takes what
                // every stream has left: the pacing stream ends there, and no later VOBU has a stream
                // to pace it.
                if (m_nNextAAUIDList[k] < m_nAudioEndAUID[k] && !m_bLastAudioOnlyVOBU) {
                    ++beyond;
                    continue;
                }
            } else if (n == 0 && chosen <= 0 && (P || m0->rCurrVUDesc.size == 0)) {
                best = DBL_MAX;
                chosen = -1;
            }
            const bool e = m_bNewVOBPerCell && IsEndOfChapter(uint32_t(std::max(n, 0)));
            if (u < best) {
                if (m_nEOVAudioPayload[k] == 0 && n == 0 && P && e)
                    m_nEOVAudioPayload[k] = GetEndOfVOBAudioPayload(k);
                if (m_nAudioPacketPayloadMax[k] < m_ABufFullList[k]) {
                    if (m_nEOVAudioPayload[k] != 0 || IsNextAudioPushable(k, a ? 1 : 0, e ? 1 : 0)) {
                        chosen = m_nAudioSlotNo[k];
                        best = u;
                    } else {
                        ++notPushable;
                    }
                } else if (n == 0 && P && m_nEOVAudioPayload[k] == 0 && !IsNextAudioPushable(k, a ? 1 : 0, e ? 1 : 0)) {
                    ++notPushable;
                }
            }
        }

        // 6. When the audio of an audio-only VOBU is past its end, or none may be pushed.
        const bool emptyPicture = n == 0 && m0->rCurrVUDesc.size == 0;
        if (a && (beyond == active || beyond + inactive >= examined)) {
            a = false;
            if (emptyPicture && chosen == 0)
                chosen = -1;
        } else if (P && notPushable == active) {
            P = false;
            if (n == 0 && notPushable == 0)
                chosen = -1;
        }
        if (emptyPicture && chosen == 0)
            chosen = -1;

        // 7. Subpicture units whose time has come are done with.
        {
            std::lock_guard<std::mutex> lock(m_StatusMutex);
            // Units of several streams finish in turn, not always in time order: every unit due goes.
            for (auto it = m_SPOutQ.begin(); it != m_SPOutQ.end();) {
                if (uint64_t((*it)->time) > c90) {
                    ++it;
                    continue;
                }
                FreeAuxDataFeedStruct(*it);
                it = m_SPOutQ.erase(it);
            }
        }

        // 8-9. One pack, a subpicture pack, or the clock moves on by one pack.
        const SPSchedule schedule = GetSPSchedule();
        const auto subpictureDue = [&] {
            return (c90 >= schedule.nextMuxTime && schedule.nextCellNo == uint32_t(m_nCurrCellIndex) + 1) ||
                   (m_bSPDue && total && m0->rCurrVUDesc.auID == total - 1);
        };
        if (chosen >= 0) {
            OutputData(uint16_t(chosen), n, uint16_t(chosen) == pacing ? 1 : 0);
            if (subpictureDue())
                OutputSubPicData();
            W = false;
            continue;
        }
        if (subpictureDue() || CanSendSubPicEarly()) {
            // A slot no video or audio pack wants carries a subpicture pack whenever its unit may go.
            OutputSubPicData();
        } else if (W && pcm96kActive()) {
            OutputPaddingFor96kPCMAudio();
        } else {
            OutputPadding();
            W = true;
        }
        if (m_pFinishEvent->isSet()) {
            n = 0;
            Stop();
            break;
        }
    }
}

int32_t CHD_DVDMuxer::CreateNAVPack()
{
    const uint16_t a0 = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(a0);
    const uint32_t type = GetCurrDescPresentationType(a0);
    if (type == HD_EMPTY_IMG_PRESENTATION_TYPE) {
        // An empty angle-0 picture at its GOP start holds the VOBU like a still.
        HD_VIDEO_MUXINFO_STRUCT* m0 = GetVideoMuxInfo(0);
        if (a0 == 0 && m0 && m0->rCurrVUDesc.pts == m0->rCurrVUDesc.gopInfo.gopStartPTS) {
            m0->rCurrVUDesc.userData &= 0x40000000;
            ++m0->nVOBUStartAUID;
        }
        return m_pVOBFile->WriteNAVPack();
    }
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerVOBUSource);
    if (type == 0) {
        ++m->nNumNAVPacks;
        const int32_t r = m_pVOBFile->WriteNAVPack();
        if (r != int32_t(HD_EMPTY_IMG_PRESENTATION_TYPE)) {
            if (HD_VIDEO_MUXINFO_STRUCT* now = GetVideoMuxInfo(m_nCurrAngleID))
                ++now->nNumNAVPacks;
            if (m_bMuxFlag2 != m_bTrimAudioToVideo)
                m_bTrimAudioToVideo = m_bMuxFlag2;
        }
        return r;
    }
    // A still: a navigation pack while its time lasts.
    int32_t r = 0;
    const uint64_t endSCR = m->nVOBUEndSCR;
    if (endSCR < m->rCurrVUDesc.gopInfo.gopEndPTS ||
        (endSCR == m->rCurrVUDesc.gopInfo.gopEndPTS && !m_bAngleVideoEnded[a0])) {
        r = m_pVOBFile->WriteNAVPack();
        ++m->nNumNAVPacks;
    }
    if (m_bMuxFlag2)
        m_bTrimAudioToVideo = false;
    if (m->rCurrVUDesc.size == 0)
        m->rCurrVUDesc.pts = endSCR;
    if (m->rCurrVUDesc.pts < m->rCurrVUDesc.gopInfo.gopEndPTS)
        return r;
    // Its time is over: the angle's next picture.
    if (m_nCurrAngleID == a0)
        return ReadNextVAUDescriptor();
    const uint16_t b = m_nCurrAngleID;
    m_nCurrAngleID = a0;
    r = ReadNextVAUDescriptor();
    m_nCurrAngleID = b;
    return b < HD_MAX_NUM_ANGLES && GetVideoMuxInfo(b) && GetCurrDescPresentationType(b) != HD_EMPTY_IMG_PRESENTATION_TYPE
               ? r
               : int32_t(HD_EMPTY_IMG_PRESENTATION_TYPE);
}

int32_t CHD_DVDMuxer::SimulateAngleVOBUs(long& count, uint8_t audioOnly)
{
    const uint16_t angle = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(angle != 0 && m && m_pVOBFile, kHDMuxerVOBUSource);
    bool a = audioOnly != 0;
    bool P = !a;
    int32_t n = int32_t(std::min<long>(count, INT32_MAX));
    const auto vobuOfAngle = [&] { return m_pVOBFile->GetVideoInfo(angle).nCurrVobuID; };
    // The next pack kept for this angle; a navigation marker ends the packs of this VOBU.
    const auto nextSaved = [&](NonVideoPackMap::iterator& it) {
        it = m_pVOBFile->GetNextNonVideoPackPtr(angle);
        return !m_pVOBFile->IsEndOfNonVideoPackInfoMap(it) && it->second->packType != HD_NV_NAV_PACK;
    };
    const auto writeSaved = [&](NonVideoPackMap::iterator it) {
        m_pVOBFile->WriteSavedNonVideoPacks(it, m->nNumBytesWritten > it->first ? 1 : 0);
        UpdateNextCycles();
    };
    bool budgetReached = false;
    while (n != 0 || a || P) {
        if (m->nNumBytesWritten + kHDVOBUPack >= m->nVOBUTargetBytes && n == 0) {
            budgetReached = true;
            break;
        }
        bool V = false;
        if (!m->bAudioOnlyVOBU) {
            const double clock = BytesToSCR(m->nNumBytesWritten);
            auto& sizes = m->rVAUSizeList;
            while (!sizes.empty() && double(sizes.begin()->first) <= clock &&
                   int64_t(kHDVideoBufferSize) - int64_t(sizes.begin()->second) >= int64_t(m->nVidStdBufFull)) {
                m->nVidStdBufFull += sizes.begin()->second;
                sizes.erase(sizes.begin());
            }
            V = m->nVidStdBufFull > (n < 2 ? m->rCurrVUDesc.size : 2025);
        }
        const auto videoOrSkip = [&] {
            if (V) {
                OutputData(0, n, 0);
                return;
            }
            OutputPadding();
            if (m_pFinishEvent->isSet()) {
                n = 0;
                Stop();
            }
        };
        NonVideoPackMap::iterator p;
        if (!nextSaved(p)) {
            if (n == 0) {
                a = false;
                P = false;
            } else {
                videoOrSkip();
            }
            continue;
        }
        const uint64_t K = p->first;
        const bool inVOBU = p->second->vobuID <= vobuOfAngle();
        if (m->nNumBytesWritten + kHDVOBUPack > K && inVOBU) {
            writeSaved(p);
            continue;
        }
        if (!(m->nNumBytesWritten + kHDVOBUPack <= K && inVOBU))
            P = false;
        if (n != 0)
            videoOrSkip();
        else if (m->nNumBytesWritten < K)
            m->nNumBytesWritten = K;
    }
    NonVideoPackMap::iterator p;
    if (budgetReached)
        while (nextSaved(p))
            writeSaved(p);
    if (m->bAudioOnlyVOBU)
        while (nextSaved(p) && p->second->vobuID <= vobuOfAngle())
            writeSaved(p);
    return m_nNumInputs == m_nNumAudioDone ? EOF_ERR : 0;
}
