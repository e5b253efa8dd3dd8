// VOBU and ILVU decisions: one VOBU after another, each a navigation pack and whole GOPs of one angle
// with the audio, subpicture and highlight packs of its time span. The rule that fixes a VOBU's
// pictures looks at the next boundary (a cell start, an expanded still or the end of the stream):
// closer than 0.4 s, everything up to it is one short VOBU; closer than 1.2 s, the stretch is split
// into VOBUs of at least 0.4 s; further, GOPs are taken until 0.4 s is reached. With several angles
// the VOBUs of each angle are grouped into interleaved units (ILVUs) of three, or of the remainder
// before a cell start, and the other angles replay the main angle's audio and subpicture packs.
#include "Muxer/DVDMuxer.h"

#include "CoreUtils/MSEvent.h"
#include "Compiler/CCloseCaptionParser.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerAssets.h"
#include "Muxer/MuxerVOBURules.h"
#include "Muxer/VOBFile.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {
constexpr const char* kDVDMuxerVOBUSource = "DVDMuxer";
constexpr uint64_t kLongestKeptStill = MuxerVOBURules::kLongestKeptStill;
constexpr uint32_t kCaptionBufferSize = 256;

void AddOffset(_VideoAccessUnitDescriptor& d, uint64_t offset)
{
    d.dts += offset;
    d.pts += offset;
    d.gopInfo.gopStartPTS += offset;
    d.gopInfo.gopEndPTS += offset;
}

uint64_t GOPDuration(const _VideoAccessUnitDescriptor& d)
{
    return d.gopInfo.gopEndPTS > d.gopInfo.gopStartPTS ? d.gopInfo.gopEndPTS - d.gopInfo.gopStartPTS : 0;
}
} // namespace

// ---- One VOBU ----

int32_t CDVDMuxer::GenerateVOBU(long& pictures)
{
    pictures = 0;
    const auto stillShowing = [this] {
        const VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
        return info && (info->rCurrVUDesc.userData & kPresentationTypeMask) != 0 &&
               info->rCurrVUDesc.pts < info->rCurrVUDesc.gopInfo.gopEndPTS;
    };
    // Every angle's video has ended and the audio stream that drives the audio-only VOBUs has no
    // access unit or byte left.
    const auto drivingAudioExhausted = [this] {
        for (uint16_t a = 0; a < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[a]; ++a)
            if (!m_pVideoMuxInfoArray[a]->bAngleEnded)
                return false;
        if (!m_pVideoMuxInfoArray[0] || m_AudioAssetList.empty() || m_nAudioVOBUStreamID == 0 ||
            m_nAudioVOBUStreamID > std::min<size_t>(m_AudioAssetList.size(), MAX_NUM_AUDIO))
            return false;
        const uint32_t k = m_nAudioVOBUStreamID - 1u;
        return m_bAudioDone[k] && m_AAUList[k].size == 0;
    };
    if (m_nNumInputsDone >= m_nNumInputs && !stillShowing())
        return EOF_ERR;
    // After the video, audio-only VOBUs follow the driving audio stream. Once that stream has been
    // written whole there is nothing left to make a VOBU of (a menu never flushes its audio from the
    // pack loop, so its inputs are not all counted done): the program ends here instead of asking
    // for a VOBU of audio that is not there.
    if (drivingAudioExhausted() && !stillShowing()) {
        OutputLeftOverAudioAUData();
        return EOF_ERR;
    }
    if (m_bPausePending)
        CalculatePauseTime();
    AdjustVOBUStartSCR();

    const int32_t nav = CreateNAVPack();
    if (nav == EOF_ERR) {
        OutputLeftOverAudioAUData();
        return EOF_ERR;
    }
    if (nav == int32_t(EMPTY_IMG_PRESENTATION_TYPE)) {
        ++m_nILVUVobuCount;
        return 0;
    }
    m_pVobFile->ResetVOBU_LB_Counter();

    const uint16_t angle = m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle], kDVDMuxerVOBUSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    unsigned long audioStream = 0;
    uint8_t audioOnly = 0;
    if (DetermineVOBULength(audioStream, pictures, audioOnly) != 0 && !stillShowing())
        throw CStdException(CAN_T_DETERMINE_VOBU_LENGTH_ERR);

    info->nMaxNumBytesWritten += uint64_t(double(info->nVobuDuration) * m_dMuxRate / 27000000.0);
    info->nNumBytesWritten += kPackSize; // the navigation pack
    if (m_bMultiAngleRate)
        ++m_nILVUVobuCount;
    m_bNavPackWritten = 1;
    ResetRefPicFlags();
    InitEOVAudioPayloadSize();
    m_bVOBUStart = 1;

    if (angle != 0) {
        long left = pictures;
        const int32_t status = SimulateAngleVOBUs(left, audioOnly);
        if (audioOnly)
            EndAudioOnlyVOBUAfterItsStart(angle);
        return status;
    }
    long left = pictures;
    MuxVOBUPacks(left, audioOnly);
    if (!audioOnly && !m_bAngleVideoEnded[angle])
        FillVOBUWithSubPictures();
    // The pack loop marks the end of the angle's video; the angle's input is then done.
    if (m_bAngleVideoEnded[angle] && !info->bAngleEnded && info->rCurrVUDesc.size == 0) {
        info->bAngleEnded = 1;
        ++m_nNumInputsDone;
    }
    if (info->nTotalPictures == 1 && IsSPDataAvailable())
        OutputLeftSubpicData();
    if (info->bAngleEnded && m_bTitleMuxActive)
        OutputLeftOverAudioAUData();
    if (audioOnly && (GetCurrDescPresentationType(0) == kStillPresentationType || info->nTotalPictures == 1)) {
        m_bFixLastVOBUEndPTM = 1;
        m_pVobFile->AdjustAudioOnlyVOBUPCI_VOBU_EPTM();
    }
    if (audioOnly)
        EndAudioOnlyVOBUAfterItsStart(angle);
    return m_nNumInputsDone >= m_nNumInputs && !stillShowing() ? EOF_ERR : 0;
}

void CDVDMuxer::EndAudioOnlyVOBUAfterItsStart(uint16_t angle)
{
    // The end of a VOBU without video rises only with the pacing audio read during it; when all of that
    // audio was read before the VOBU began, the VOBU ends at its planned end, a frame after its start at
    // least, instead of before its start.
    const uint32_t start = m_pVobFile->GetPCI_VOBU_SPTM(angle);
    if (m_pVobFile->GetPCI_VOBU_EPTM(angle) > start)
        return;
    const VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    const uint64_t planned = info ? info->nVobuEndTime : 0;
    m_pVobFile->SetPCI_VOBU_EPTM(std::max<uint64_t>(planned, (uint64_t(start) + std::max<uint32_t>(m_nTicksPerFrameIn90kHz, 1)) * 300));
}

void CDVDMuxer::CalculatePauseTime()
{
    m_bPausePending = 0;
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    DVDVideoAsset* video = VideoOf(info);
    if (!video)
        return;
    uint64_t pos = 0;
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        pos = m_nPausePos;
    }
    _VideoAccessUnitDescriptor d{};
    if (video->getVideoAUDescAtScr(pos, &d) == 0)
        m_nPausePictureID = uint32_t(d.auID);
}

// ---- The VOBU's extent ----

void CDVDMuxer::GetNextBoundary(uint16_t angle, const _VideoAccessUnitDescriptor& d, uint32_t& picture,
                                uint64_t& distance, bool applyStills)
{
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    MuxerAssertOrThrow(info, kDVDMuxerVOBUSource);
    if (!m_rCellBoundInfoTable.empty()) {
        MuxerAssertOrThrow(m_rCellBoundInfoTable.size() == m_dCellStartPTS.size(), kDVDMuxerVOBUSource);
        picture = m_rCellBoundInfoTable.front();
        const uint64_t start = m_dCellStartPTS.front();
        distance = start > d.gopInfo.gopStartPTS ? start - d.gopInfo.gopStartPTS : 0;
    } else {
        picture = uint32_t(info->rVideoParamHeader.videoAttributes.totalFrames);
        const uint64_t dTotalPTS = info->rVideoParamHeader.totalPTS + m_nAnglePTSOffset[angle];
        MuxerAssertOrThrow(dTotalPTS >= d.gopInfo.gopStartPTS, kDVDMuxerVOBUSource);
        distance = dTotalPTS - d.gopInfo.gopStartPTS + info->nAssetInitialDelay;
    }
    if (!applyStills)
        return;
    while (!m_ExpandedStillFrames.empty() && m_ExpandedStillFrames.front() <= d.auID) {
        m_ExpandedStillFrames.pop_front();
        if (!m_ExpandedStillPTS.empty())
            m_ExpandedStillPTS.pop_front();
    }
    if (!m_ExpandedStillFrames.empty() && !m_ExpandedStillPTS.empty()) {
        const uint64_t start = m_ExpandedStillPTS.front();
        const uint64_t toStill = start > d.gopInfo.gopStartPTS ? start - d.gopInfo.gopStartPTS : 0;
        if (toStill < distance)
            distance = toStill;
        if (m_ExpandedStillFrames.front() < picture)
            picture = m_ExpandedStillFrames.front();
    }
}

int32_t CDVDMuxer::DetermineVOBULength(unsigned long& audioStream, long& pictures, uint8_t& audioOnly)
{
    const uint16_t angle = m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle] && m_pVobFile, kDVDMuxerVOBUSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    VIDEO_MUXINFO_STRUCT* main = m_pVideoMuxInfoArray[0];
    MuxerAssertOrThrow(main, kDVDMuxerVOBUSource);
    const uint64_t stillDuration = MuxerVOBURules::StillVOBUDuration(m_eCellTimeCodeFormat == kTimeCode25);
    audioOnly = 0;
    pictures = 0;
    m_bMenuSoundHeld = false;

    if (info->bAngleEnded) {
        // ---- Audio-only VOBUs, driven by one audio stream ----
        if (m_nAudioVOBUStreamID >= MAX_NUM_ANGLES)
            throw CStdException(INVALID_AUDIO_VOBUID_ERR);
        audioStream = m_nAudioVOBUStreamID;
        _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
        const bool still = (d.userData & kPresentationTypeMask) != 0;
        const uint32_t k = m_nAudioVOBUStreamID ? m_nAudioVOBUStreamID - 1 : 0;
        DVDAudioAsset* audio = k < m_AudioAssetList.size() ? *std::next(m_AudioAssetList.begin(), long(k)) : nullptr;
        const uint64_t previousEnd = uint64_t(m_pVobFile->GetLastVOBU_E_PTM(angle)) * 300;
        if (!audio || (m_bAudioDone[k] && m_AAUList[k].size == 0)) {
            if (still) {
                uint64_t duration = d.gopInfo.gopEndPTS > d.pts ? d.gopInfo.gopEndPTS - d.pts : 0;
                if (duration > kLongestKeptStill)
                    duration = stillDuration;
                info->nVobuDuration = duration;
                info->nVobuEndTime = d.pts + duration;
                m_pVobFile->SetPCI_VOBU_SPTM(previousEnd, 0);
                m_pVobFile->SetPCI_VOBU_EPTM(previousEnd + duration);
                m_bSPMultiplexable = IsSPMultiplexable();
            }
            return CAN_T_DETERMINE_VOBU_LENGTH_ERR;
        }
        const int32_t half = CalculateAudioOnlyVOBULen(audio, 0.5);
        const int32_t whole = CalculateAudioOnlyVOBULen(audio, 1.0);
        _AudioAttributes attributes;
        audio->getAudioAttributes(&attributes);
        const uint64_t total = still ? m_nLastAAUID[k] : attributes.totalFrames;
        MuxerAssertOrThrow(total > m_nNextAAUIDList[k], kDVDMuxerVOBUSource);
        const uint64_t remainder = total - m_nNextAAUIDList[k];
        const MuxerVOBURules::AudioOnlyUnits split = MuxerVOBURules::AudioOnlyVOBUUnits(half, whole, remainder);
        const uint64_t units = split.last ? uint64_t(split.units) : uint64_t(std::max<int64_t>(split.units, 1));
        if (split.last) {
            m_bLastAudioOnlyVOBU = 1;
            if (m_bTitleMuxActive != m_bTitleMux)
                m_bTitleMuxActive = m_bTitleMux;
        }
        const bool pal = m_eCellTimeCodeFormat == kTimeCode25;
        const MuxerVOBURules::AudioOnlyTiming timing =
            MuxerVOBURules::AudioOnlyVOBUTiming(int64_t(units), attributes.durationPerFrame, pal);
        m_dAudioOnlyVOBUSeconds = timing.seconds;
        const uint64_t frames = timing.frames;
        info->nVobuDuration = timing.duration;
        info->nVobuEndTime = previousEnd + info->nVobuDuration;
        if (still) {
            m_pVobFile->SetPCI_VOBU_SPTM(previousEnd, 0);
            if (m_bLastAudioOnlyVOBU)
                m_pVobFile->SetPCI_VOBU_EPTM(d.gopInfo.gopEndPTS);
        } else {
            m_pVobFile->SetAudioOnlyVOBUPCI_VOBU_SPTM(uint16_t(info->nCellVobuCount));
        }
        pictures = long(std::max<uint64_t>(units, 1));
        m_pVobFile->SetCurrVOBUSize(uint32_t(frames));
        audioOnly = 1;
        return 0;
    }

    // ---- Video VOBUs: whole GOPs from the current picture ----
    _VideoAccessUnitDescriptor* pVUDesc2 = &info->rCurrVUDesc;
    MuxerAssertOrThrow(pVUDesc2, kDVDMuxerVOBUSource);
    const _VideoAccessUnitDescriptor current = info->rCurrVUDesc;
    const uint64_t type = main->rCurrVUDesc.userData & kPresentationTypeMask;

    if (type != 0 && angle == 0) {
        // A still or an empty filler: the VOBU shows it for its own time.
        _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
        long count = 1;
        if (d.size == 0) {
            ReadNextVAUDescriptor();
            if (d.size == 0 && d.gopInfo.gopEndPTS >= d.pts)
                count = 0;
        }
        uint64_t duration = d.gopInfo.gopEndPTS > d.pts ? d.gopInfo.gopEndPTS - d.pts : 0;
        if (duration > kLongestKeptStill && !HoldsWholeStill(count))
            duration = stillDuration;
        info->nVobuDuration = duration;
        info->nVobuEndTime = d.pts + duration;
        if (info->nVobuNumber == 1)
            m_pVobFile->SetVOB_V_S_PTM(angle, uint32_t(d.pts / 300));
        m_pVobFile->SetPCI_VOBU_SPTM(d.pts, 0);
        m_pVobFile->SetPCI_VOBU_EPTM(d.pts + duration);
        m_pVobFile->SetCurrVOBUSize(uint32_t(count));
        m_bSPMultiplexable = IsSPMultiplexable();
        pictures = count;
        return 0;
    }

    uint32_t boundary = 0;
    uint64_t distance = 0;
    GetNextBoundary(angle, current, boundary, distance, true);
    uint64_t toBoundary = 1;
    if (boundary > info->nGeneratedPictures)
        toBoundary = boundary - info->nGeneratedPictures;
    else if (current.auID < boundary)
        toBoundary = boundary - current.auID;

    unsigned long gopIndex = (unsigned long)current.gopInfo.gopHeaderID + 1;
    unsigned long firstPicID = (unsigned long)current.gopInfo.gopHeaderFirstPicID;
    unsigned long seqHeaderID = (unsigned long)current.gopInfo.seqHeaderID;
    _VideoAccessUnitDescriptor gop = current;
    _VideoAccessUnitDescriptor next{};
    uint64_t total = 0;
    long count = 0;
    unsigned long long vobuEnd = 0;
    uint8_t endOfStream = 0;
    // Regime B: the first VOBU of the minimal split of the stretch before the boundary.
    uint64_t target = 0;
    if (distance >= m_nMinVOBUDuration && distance < m_nMaxVOBUDuration) {
        target = GetNextMinimalVOBULength((unsigned long)current.gopInfo.gopHeaderID, (unsigned long)toBoundary);
        if (target == 0)
            target = toBoundary;
    }
    for (bool notFirst = false;; notFirst = true) {
        const uint64_t duration = GOPDuration(gop);
        const unsigned long fields = (unsigned long)(double(duration + 300) / m_dFieldDuration);
        const uint8_t even = (info->nFieldCount % 2) == 0;
        info->nFieldCount += uint32_t(fields);
        unsigned long gopPictures = 0;
        const int32_t r = GetNextGOPLength(gopIndex, firstPicID, gopPictures, vobuEnd, notFirst, seqHeaderID, &gop,
                                           &next, endOfStream, even, fields);
        count += long(gopPictures);
        total += duration;
        if (next.gopInfo.gopHeaderID == gopIndex) {
            ++gopIndex;
            seqHeaderID = next.gopInfo.seqHeaderID ? (unsigned long)next.gopInfo.seqHeaderID - 1 : 0;
        }
        if (r != 0)
            break;
        if (distance < m_nMinVOBUDuration) {
            if (uint64_t(count) >= toBoundary)
                break;
        } else if (distance < m_nMaxVOBUDuration) {
            if (uint64_t(count) >= target || total >= m_nMaxVOBUDuration)
                break;
        } else if (total >= m_nMinVOBUDuration) {
            break;
        }
        gop = next;
    }
    const uint32_t dTotalGOPDuration = uint32_t(std::min<uint64_t>(total, 0xFFFFFFFF));
    MuxerAssertOrThrow(dTotalGOPDuration, kDVDMuxerVOBUSource);
    m_pVobFile->SetPCI_VOBU_SPTM(current.pts, uint8_t(count == 1));
    m_pVobFile->SetCurrVOBUSize(uint32_t(count));
    info->nVobuDuration = total;
    info->nVobuEndTime = vobuEnd;
    if (count == 1 && m_nNumInputs >= 2) {
        const uint64_t still = MuxerVOBURules::StillVOBUDuration(m_eCellTimeCodeFormat == kTimeCode25);
        info->nVobuDuration = still;
        info->nVobuEndTime = current.pts + still;
        // A still menu's one picture holds its sound: the VOBU lasts until the sound ends, and every
        // unit of it goes in, so that no VOBU of the menu's cell is left without its picture.
        const uint64_t soundEnd = HeldMenuSoundEnd();
        if (soundEnd > info->nVobuEndTime) {
            info->nVobuDuration = soundEnd - current.pts;
            info->nVobuEndTime = soundEnd;
            m_pVobFile->SetPCI_VOBU_EPTM(soundEnd);
            m_bMenuSoundHeld = true;
        }
    }
    pictures = count;
    return 0;
}

int32_t CDVDMuxer::GetNextGOPLength(unsigned long gopIndex, unsigned long& firstPicID, unsigned long& gopPictures,
                                    unsigned long long& vobuEnd, uint8_t notFirstGOP, unsigned long& seqHeaderID,
                                    _VideoAccessUnitDescriptor* current, _VideoAccessUnitDescriptor* next,
                                    uint8_t& endOfStream, uint8_t evenFields, unsigned long gopFields)
{
    const uint16_t angle = m_nCurrAngleID;
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    DVDVideoAsset* video = VideoOf(info);
    MuxerAssertOrThrow(info && video && current && next, kDVDMuxerVOBUSource);
    const uint64_t offset = m_nAnglePTSOffset[angle];

    // 1. The GOP's caption user data.
    CC_DATA_INSERT_HELPER_STRUCT* caption = nullptr;
    if (m_pCCParser && m_nTicksPerFrame) {
        const uint64_t origin = video->getInitialDelay() + offset;
        const uint64_t start = current->gopInfo.gopStartPTS > origin ? current->gopInfo.gopStartPTS - origin : 0;
        caption = CreateCCDataInsertTElement(kCaptionBufferSize);
        uint32_t written = 0;
        if (caption && m_pCCParser->BuildUserData(uint32_t(start / m_nTicksPerFrame), uint8_t(!evenFields),
                                                  uint32_t(gopFields), caption->data, kCaptionBufferSize,
                                                  written) == 0 &&
            written && written <= kCaptionBufferSize) {
            caption->length = written;
        } else {
            CleanCCDataInsertStruct(caption);
            caption = nullptr;
        }
    }

    // 2-4. The next GOP.
    const uint64_t totalFrames = info->rVideoParamHeader.videoAttributes.totalFrames;
    *next = _VideoAccessUnitDescriptor{};
    const bool fetched = video->getNthGOPDescriptor(gopIndex, next) == 0;
    // The stream's last picture joins this VOBU, unless it is a still (a last slide after a slide's
    // transition): a still starts a VOBU of its own, which shows it for its time (below).
    const bool streamEnds =
        !fetched || (next->auID + 1 >= totalFrames && (next->userData & kPresentationTypeMask) == 0);
    int32_t result = streamEnds ? EOF_ERR : 0;
    if (streamEnds) {
        gopPictures = (unsigned long)(totalFrames > firstPicID ? totalFrames - firstPicID : 0);
        firstPicID = (unsigned long)(totalFrames ? totalFrames - 1 : 0);
        endOfStream = 1;
        vobuEnd = m_nStreamEndPTS;
        if (fetched)
            AddOffset(*next, offset);
    } else {
        const uint64_t nextFirst = next->gopInfo.gopHeaderFirstPicID;
        uint64_t n = nextFirst > firstPicID ? nextFirst - firstPicID : 0;
        if (next->gopInfo.gopSize == n + 1 && current->gopInfo.gopSize > 1) {
            _VideoAccessUnitDescriptor after{};
            if (video->getVideoAUDescAtauID(nextFirst + 1, &after) == 0) {
                if (after.auID == after.gopInfo.gopHeaderFirstPicID &&
                    after.gopInfo.gopHeaderID == next->gopInfo.gopHeaderID + 1)
                    ++n;
            } else {
                MuxerAssertOrThrow(result != 0, kDVDMuxerVOBUSource);
            }
        }
        gopPictures = (unsigned long)n;
        firstPicID = (unsigned long)nextFirst;
        _VideoAccessUnitDescriptor reread{};
        if (video->getVideoAUDescAtauID(nextFirst, &reread) == 0)
            *next = reread;
        AddOffset(*next, offset);
        vobuEnd = next->dts;
    }

    // 5-6. Stills and fillers end a VOBU.
    if (fetched && (next->userData & kPresentationTypeMask) != 0)
        result = EOF_ERR;
    if (angle == 0 && (current->userData & kPresentationTypeMask) != 0) {
        const bool bChangePicLen = notFirstGOP != 0;
        if (bChangePicLen)
            CleanCCDataInsertStruct(caption);
        MuxerAssertOrThrow(!bChangePicLen, kDVDMuxerVOBUSource);
        result = EOF_ERR;
    }

    // 7. A later GOP's first picture carries the headers before it.
    if (notFirstGOP) {
        const uint64_t id = current->gopInfo.seqHeaderID;
        if (!(id == seqHeaderID || id == uint64_t(seqHeaderID) + 1)) {
            CleanCCDataInsertStruct(caption);
            MuxerAssertOrThrow(id == seqHeaderID || id == uint64_t(seqHeaderID) + 1, kDVDMuxerVOBUSource);
        }
        const bool newSequence = id != seqHeaderID;
        const uint64_t headers = newSequence ? current->gopInfo.seqHeaderOffset : current->gopInfo.gopHeaderOffset;
        const uint64_t size = current->size + current->picHeaderOffset - std::min(headers, current->picHeaderOffset);
        info->rAUSizeOverrideMap[uint32_t(current->auID)] = uint32_t(size);
        seqHeaderID = (unsigned long)id;
    }

    // 8. The caption data waits for the GOP's first picture.
    if (caption) {
        caption->auID = uint32_t(current->auID);
        info->rCCInsertDQ.push_back(caption);
    }
    return result;
}

uint32_t CDVDMuxer::GetNextMinimalVOBULength(unsigned long gopIndex, unsigned long picturesToBoundary)
{
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    DVDVideoAsset* video = VideoOf(info);
    MuxerAssertOrThrow(video, kDVDMuxerVOBUSource);
    return MuxerVOBURules::FirstMinimalVOBU(gopIndex, picturesToBoundary, m_nMinVOBUDuration,
                                            [&](uint64_t g, MuxerVOBURules::GOPExtent& gop) {
                                                _VideoAccessUnitDescriptor d{};
                                                if (video->getNthGOPDescriptor(g ? g : 1, &d) != 0)
                                                    return false;
                                                gop.pictures = d.gopInfo.gopSize;
                                                gop.duration = GOPDuration(d);
                                                return true;
                                            });
}

// ---- Interleaved units ----

uint32_t CDVDMuxer::EvalNextVOBU(uint16_t angle, unsigned long& gopIndex, _VideoAccessUnitDescriptor& desc,
                                 _VideoAccessUnitDescriptor& next)
{
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    DVDVideoAsset* video = VideoOf(info);
    MuxerAssertOrThrow(video, kDVDMuxerVOBUSource);
    uint32_t boundary = 0;
    uint64_t distance = 0;
    if (!m_rCellBoundInfoTable.empty()) {
        MuxerAssertOrThrow(m_rCellBoundInfoTable.size() == m_dCellStartPTS.size(), kDVDMuxerVOBUSource);
        boundary = m_rCellBoundInfoTable.front();
        distance = m_dCellStartPTS.front() > desc.gopInfo.gopStartPTS ? m_dCellStartPTS.front() - desc.gopInfo.gopStartPTS
                                                                       : 0;
    } else {
        boundary = uint32_t(info->rVideoParamHeader.videoAttributes.totalFrames);
        const uint64_t dTotalPTS = info->rVideoParamHeader.totalPTS + m_nAnglePTSOffset[angle];
        MuxerAssertOrThrow(dTotalPTS >= desc.gopInfo.gopStartPTS, kDVDMuxerVOBUSource);
        distance = dTotalPTS - desc.gopInfo.gopStartPTS + info->nAssetInitialDelay;
    }
    uint64_t toBoundary = desc.auID < boundary ? boundary - desc.auID : 1;
    uint64_t total = 0;
    _VideoAccessUnitDescriptor gop = desc;
    for (;;) {
        const uint64_t pics = gop.gopInfo.gopSize ? gop.gopInfo.gopSize : 1;
        total += GOPDuration(gop);
        toBoundary = toBoundary > pics ? toBoundary - pics : 0;
        _VideoAccessUnitDescriptor d{};
        const bool fetched = video->getNthGOPDescriptor(gopIndex, &d) == 0;
        if (!fetched)
            return 1;
        AddOffset(d, m_nAnglePTSOffset[angle]);
        ++gopIndex;
        next = d;
        desc = d;
        if (distance < m_nMinVOBUDuration) {
            if (toBoundary == 0)
                return 1;
        } else if (distance < m_nMaxVOBUDuration) {
            if (toBoundary == 0)
                return 1;
            if (total >= m_nMaxVOBUDuration)
                return 0;
        } else if (total >= m_nMinVOBUDuration) {
            return 0;
        }
        gop = d;
    }
}

uint8_t CDVDMuxer::DetermineCurrILVUSize()
{
    VIDEO_MUXINFO_STRUCT* main = m_pVideoMuxInfoArray[0];
    MuxerAssertOrThrow(main, kDVDMuxerVOBUSource);
    if (main->bAngleEnded || GetCurrDescPresentationType(0) != 0 || !VideoOf(main))
        return 0;
    _VideoAccessUnitDescriptor desc = main->rCurrVUDesc;
    _VideoAccessUnitDescriptor next{};
    unsigned long gopIndex = (unsigned long)desc.gopInfo.gopHeaderID + 1;
    uint16_t n = 5;
    for (uint16_t k = 1; k <= 4; ++k) {
        if (EvalNextVOBU(0, gopIndex, desc, next) & 0xFF) {
            n = k;
            break;
        }
    }
    const uint16_t size = MuxerVOBURules::ShortenedILVUSize(n, m_nOrigILVUSize);
    if (size == 0)
        return 0;
    m_nCurrILVUSize = size;
    return 1;
}

uint16_t CDVDMuxer::ReCalculateAngleID()
{
    if (m_nNumAngleFiles > 1 && m_nCurrILVUSize) {
        const uint16_t angle = uint16_t((m_nILVUVobuCount / m_nCurrILVUSize) % m_nNumAngleFiles);
        if (angle == 0 && m_nCurrAngleID != 0 && m_pVobFile)
            m_pVobFile->CleanSavedNonVideoPacks();
        m_nCurrAngleID = angle;
    }
    return m_nCurrAngleID;
}

void CDVDMuxer::ResetILVUSizeToOriginal()
{
    m_nCurrILVUSize = m_nOrigILVUSize;
    m_nILVUVobuCount = 0;
    m_nNextAngleID = 0;
}

int32_t CDVDMuxer::SimulateAngleVOBUs(long& pictures, uint8_t audioOnly)
{
    const uint16_t angle = m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle] && m_pVobFile, kDVDMuxerVOBUSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    const uint32_t vobu = m_pVobFile->GetCurrVobuID(0);
    const auto nextSaved = [&] { return m_pVobFile->GetNextNonVideoPackPtr(angle); };
    const auto exhausted = [&](NonVideoPackMap::iterator it) { return m_pVobFile->IsEndOfNonVideoPackInfoMap(it); };
    bool replayDone = false;
    while (pictures > 0 || audioOnly || !replayDone) {
        // Once the angle's video has ended and nothing of its current unit is left to write (an
        // empty filler that holds the angle to the main angle's length has no data), no picture of
        // the VOBU is left: the VOBU ends with the packs replayed for it, as the main angle's pack
        // loop ends at the end of its video.
        if (m_bAngleVideoEnded[angle] && info->rCurrVUDesc.size == 0)
            pictures = 0;
        if (info->nNumBytesWritten + kPackSize >= info->nMaxNumBytesWritten && pictures <= 0) {
            PushRestSavedNonVideoPacks();
            break;
        }
        const double clock = double(info->nNumBytesWritten) * 27000000.0 / m_dMuxRate;
        bool videoCandidate = false;
        if (!info->bAngleEnded) {
            auto& list = info->rVAUSizeList;
            while (!list.empty() && double(list.begin()->first) <= clock &&
                   uint64_t(info->nVidStdBufFull) + list.begin()->second <= kVideoBufferSize) {
                info->nVidStdBufFull += list.begin()->second;
                list.erase(list.begin());
            }
            uint64_t piece = 2025;
            if (pictures < 2 && info->rCurrVUDesc.size < piece)
                piece = info->rCurrVUDesc.size;
            videoCandidate = info->rCurrVUDesc.size && piece < info->nVidStdBufFull;
        }
        auto it = nextSaved();
        if (!exhausted(it) && it->second->packType != NV_NAV_PACK && it->first < info->nNumBytesWritten + kPackSize &&
            it->second->vobuID <= vobu) {
            OutputSavedPacks(it);
            continue;
        }
        if (!exhausted(it) && (it->second->vobuID > vobu || it->second->packType == NV_NAV_PACK))
            replayDone = true;
        if (pictures <= 0) {
            if (!exhausted(it) && !replayDone && it->first > info->nNumBytesWritten) {
                info->nNumBytesWritten = it->first;
                continue;
            }
            if (exhausted(it) || replayDone)
                break;
        }
        if (videoCandidate) {
            OutputData(0, pictures, 0);
        } else {
            OutputPadding();
            if (m_pFinishEvent && m_pFinishEvent->isSet()) {
                pictures = 0;
                Stop();
                break;
            }
        }
        if (exhausted(nextSaved()) && pictures <= 0)
            replayDone = true;
        if (audioOnly && replayDone)
            break;
    }
    // As for the main angle: once the angle's last picture is written its input is done, and the
    // session ends when the last angle has ended too.
    if (m_bAngleVideoEnded[angle] && !info->bAngleEnded && info->rCurrVUDesc.size == 0) {
        info->bAngleEnded = 1;
        ++m_nNumInputsDone;
    }
    if (info->bAngleEnded) {
        for (auto it = nextSaved(); !exhausted(it) && it->second->vobuID <= vobu && it->second->packType != NV_NAV_PACK;
             it = nextSaved())
            OutputSavedPacks(it);
    }
    return m_nNumInputsDone >= m_nNumInputs ? EOF_ERR : 0;
}
