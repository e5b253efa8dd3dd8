// The HD copy multiplexer's inputs and the set-up of a run: the audio slots by coding, the frame
// timing, the per-angle state and its first pictures (empty ones for angles that start later), and
// the initial delay by which every PTS and DTS is shifted so that the first packs arrive before the
// first picture and the first audio frame are due. The rules themselves are the DVD-Video
// multiplexer's (MuxerClockRules); this file applies them to the HD state.
#include "HDMuxer/HD_DVDMuxer.h"

#include "CoreUtils/MSEvent.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerAssert.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr const char* kHDMuxerInputSource = "HDMuxer/HD_DVDMuxer";

DVDVideoAsset* HDMuxerInputVideoOf(const HD_VIDEO_MUXINFO_STRUCT* info)
{
    return info ? dynamic_cast<DVDVideoAsset*>(info->pVideoAsset) : nullptr;
}

void HDMuxerInputAddOffset(_VideoAccessUnitDescriptor& d, uint64_t offset)
{
    d.dts += offset;
    d.pts += offset;
    d.gopInfo.gopStartPTS += offset;
    d.gopInfo.gopEndPTS += offset;
}
} // namespace

// ---- Inputs ----

int32_t CHD_DVDMuxer::AttachVideoInput(DVDAsset* asset, uint64_t startSCR, uint64_t relStartOffsetSCR,
                                       uint64_t endSCR, uint16_t trackID)
{
    if (!asset)
        throw CStdException(INVALID_PTR_ERR);
    // A run waiting for subpicture feeds is running too.
    if (GetStatus() == kModuleStatusRunning || GetStatus() == kModuleStatusWaitingForSubPic)
        return kMuxerInputWhileRunning;
    if (asset->getAssetType() != DVDAsset::eASSETTYPE_VIDEO)
        return OBJECT_NOT_FOUND_ERR;
    // An asset still being parsed is waited for, but not past a Stop and not for ever: the video
    // input's read error names what is missing.
    if (!MuxerClockRules::WaitForParse(*asset, *m_pFinishEvent, m_ParseWaitLimit))
        return VIDEO_INPUTFILE_READ_ERR;
    // The list refuses an angle above 8 with a code and a nonzero relative offset by throwing:
    // nothing is counted then.
    const int32_t result = m_InputAssetList.Add(asset, startSCR, relStartOffsetSCR, endSCR, trackID);
    if (result != 0)
        return result;
    ++m_nNumInputs;
    ++m_nNumAngleFiles;
    if (m_nNumAngleFiles > 1 && !m_bMultiAngle) {
        m_bMultiAngle = true;
        m_dMuxRate = kHDMultiAngleMuxRate;
    }
    return 0;
}

int32_t CHD_DVDMuxer::AttachAudioInput(DVDAsset* asset, uint64_t startSCR, uint64_t, uint64_t, uint16_t)
{
    if (!asset)
        throw CStdException(INVALID_PTR_ERR);
    // A run waiting for subpicture feeds is running too.
    if (GetStatus() == kModuleStatusRunning || GetStatus() == kModuleStatusWaitingForSubPic)
        return kMuxerInputWhileRunning;
    auto* audio = dynamic_cast<DVDAudioAsset*>(asset);
    if (!audio)
        return OBJECT_NOT_FOUND_ERR;
    // The per-slot tables hold eight streams.
    const size_t slot = m_AudioInputList.size();
    if (slot >= kHDMaxNumAudio)
        return INVALID_SETTING_ERR;
    _AudioAttributes attributes;
    audio->getAudioAttributes(&attributes);
    const MuxerClockRules::AudioSlotSetup setup = MuxerClockRules::AudioSlotSetupOf(attributes);
    MuxerClockRules::ApplyAudioSlotSetup<bool>(
        setup,
        {m_nAudioStreamCode[slot], m_nAudioPacketSize[slot], m_nAudioPacketPayloadMax[slot],
         m_nNumPrivateDataInPacket[slot], m_nSizePCMAudioPacketData[slot], m_nSamplesPerFrame[slot],
         m_bAudioWordSwap[slot], m_bPCM96k[slot], m_nAudioSubStreamNo[slot]},
        m_nNumAudioByCoding);
    if (setup.buffered) {
        m_ABufFullList[slot] = 4096;
        m_nABufSize[slot] = 4096;
        m_nAudioStartOffset[slot] = startSCR;
    }
    m_AudioInputList.push_back(audio);
    ++m_nNumInputs;
    return 0;
}

uint32_t CHD_DVDMuxer::AddExpandedStillInfo(uint32_t auID)
{
    m_ExpandedStillList.push_back(auID);
    return uint32_t(m_ExpandedStillList.size());
}

// ---- Timing set-up ----

int32_t CHD_DVDMuxer::Verify()
{
    CalculateTicksPerFrame();
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        if (!m_PCIDataMap.empty()) {
            const auto first = m_PCIDataMap.begin();
            for (HD_PCI_STRUCT* pci : m_rCellPCIStructForAngles)
                if (pci)
                    *pci = *first->second;
            if (first->first == 1) {
                delete first->second;
                m_PCIDataMap.erase(first);
            }
        }
    }
    uint64_t longest = 0;
    int32_t longestSlot = -1;
    uint16_t slot = 0;
    for (DVDAudioAsset* audio : m_AudioInputList) {
        if (slot >= kHDMaxNumAudio)
            break;
        auto attributes = std::make_unique<_AudioAttributes>();
        audio->getAudioAttributes(attributes.get());
        m_nTotalAudioBitRate += uint32_t(attributes->bitRate);
        if (attributes->duration > longest) {
            longest = attributes->duration;
            longestSlot = slot;
        }
        m_aAudioAttributeList[slot] = std::move(attributes);
        ++slot;
    }
    if (longestSlot >= 0)
        m_nCurrAudioID = uint32_t(longestSlot + 1);
    return 0;
}

void CHD_DVDMuxer::CalculateTicksPerFrame()
{
    if (!m_pVideoMuxInfoArray[0] || !m_pVideoMuxInfoArray[0]->pVideoAsset)
        UpdateMuxInfoArrayStruct(1);
    DVDAsset* asset = m_pVideoMuxInfoArray[0] ? m_pVideoMuxInfoArray[0]->pVideoAsset : nullptr;
    const MuxerClockRules::FrameTicks ticks = MuxerClockRules::FrameTicksOfVideo(asset);
    m_nTicksPerFrame = ticks.ticks27;
    m_nTicksPerFrameIn90kHz = ticks.ticks90;
    m_dHalfSecondIn90kHz = 45000.0;
}

void CHD_DVDMuxer::InitVideoMuxInfoStruct(HD_VIDEO_MUXINFO_STRUCT* info)
{
    MuxerAssertOrThrow(info, kHDMuxerInputSource);
    // The scalar fields start again; the queues and maps keep what they hold.
    info->pVideoAsset = nullptr;
    info->videoAttributes = _VideoAttributes{};
    info->nVideoInputFilePos = 0;
    info->rCurrVUDesc = _VideoAccessUnitDescriptor{};
    info->rLastVUDesc = _VideoAccessUnitDescriptor{};
    info->bAudioOnlyVOBU = false;
    info->nNextVAUID = 0;
    info->nVidStdBufFull = kHDVideoBufferSize;
    info->nVideoTxTime = 0;
    info->nNumFieldsMuxed = 0;
    info->nNumBytesWritten = 0;
    info->nVOBUEndSCR = 0;
    info->paramHeader = _VideoParamHeader{};
    info->nCurrVAUFullSize = 0;
    info->nCurrVAUSize = 0;
    info->nNextVAUFilePos = 0;
    info->bDTSQueued = false;
    info->nNumSkippedPacks = 0;
    info->nCellID = 1;
    info->nVOBID = 1;
    info->bCellBeginVOBU = true;
    info->nNextVideoPackPayload = 2012;
    info->nVOBUStartAUID = 0;
    info->nNextCellStartID = 0xFFFFFFFF;
    info->dNextCellStartPTS = 0x7FFFFFFFFFFFFFFFull;
    info->nNumVOBUsInCell = 0;
    info->nNumNAVPacks = 0;
    info->nVOBUDuration = 0;
    info->nVOBUTargetBytes = 0;
    info->nInitialDelay = 0;
    info->nEndPTS = 0;
}

int32_t CHD_DVDMuxer::UpdateMuxInfoArrayStruct(uint8_t reset)
{
    const uint16_t angles = m_InputAssetList.GetNumAnglesInCurrProgram();
    MuxerAssertOrThrow(angles, kHDMuxerInputSource);
    for (uint16_t a = 0; a < angles && a < HD_MAX_NUM_ANGLES; ++a) {
        HD_VIDEO_MUXINFO_STRUCT* info = GetOrCreateVideoMuxInfo(a);
        if (reset) {
            InitVideoMuxInfoStruct(info);
            info->pVideoAsset = m_InputAssetList.GetCurrVideoInputAsset(a);
        }
        AddCellPCIStructForAngle();
    }
    return 0;
}

double CHD_DVDMuxer::GetCurrMuxerSCR(uint16_t angle) const
{
    MuxerAssertOrThrow(angle < HD_MAX_NUM_ANGLES, kHDMuxerInputSource);
    MuxerAssertOrThrow(m_pVideoMuxInfoArray[angle], kHDMuxerInputSource);
    return BytesToSCR(m_pVideoMuxInfoArray[angle]->nNumBytesWritten);
}

uint64_t CHD_DVDMuxer::SCR2NumBytesWritten(double scr) const
{
    const double bytes = scr / 27000000.0 * m_dMuxRate;
    return bytes > 0 ? uint64_t(bytes) : 0;
}

int32_t CHD_DVDMuxer::CalculateAudioOnlyVOBULen(DVDAudioAsset* asset, double seconds)
{
    return CDVDMuxer::CalculateAudioOnlyVOBULen(asset, seconds);
}

// ---- The first pictures of the angles ----

void CHD_DVDMuxer::PrepareFirstDescriptors(uint16_t angle)
{
    MuxerAssertOrThrow(angle < HD_MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle], kHDMuxerInputSource);
    HD_VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    DVDVideoAsset* video = HDMuxerInputVideoOf(info);
    MuxerAssertOrThrow(video, kHDMuxerInputSource);
    info->nInitialDelay = video->getInitialDelay();
    _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
    const int32_t status = video->getVideoAUDescAtauID(0, &d);
    if (status != 0 && !(status == EOF_ERR && info->paramHeader.videoAttributes.totalFrames == 1))
        throw CStdException(VIDEO_INPUTFILE_READ_ERR);
    info->nNextVAUID = 1;
    info->nCurrVAUFullSize = info->nCurrVAUSize = uint32_t(d.size);
    info->nVideoInputFilePos = info->nNextVAUFilePos = d.gopInfo.seqHeaderOffset;
    // The current angle is 0 during set-up; the later angles copy its offset.
    HDMuxerInputAddOffset(d, m_nAngleSCROffset[m_nCurrAngleID]);
    info->rVAUSizeList[d.dts] = uint32_t(d.size);
    info->nVidStdBufFull = kHDVideoBufferSize;
    info->nVideoTxTime = MuxerClockRules::FirstPictureDeliveryTime(d.size + d.picHeaderOffset, m_dMuxRate);
}

bool CHD_DVDMuxer::InsertEmptyDescriptor(uint16_t angle)
{
    MuxerAssertOrThrow(angle < HD_MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle] && m_pVideoMuxInfoArray[0],
                       kHDMuxerInputSource);
    const uint64_t nBaseAngleStartSCR = m_InputAssetList.GetStartSCR(0);
    const uint64_t nAngleSCR = m_InputAssetList.GetStartSCR(angle);
    MuxerAssertOrThrow(nAngleSCR >= nBaseAngleStartSCR, kHDMuxerInputSource);
    if (nAngleSCR == nBaseAngleStartSCR) {
        PrepareFirstDescriptors(angle);
        return false;
    }
    const uint64_t later = nAngleSCR - nBaseAngleStartSCR;
    HD_VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    const HD_VIDEO_MUXINFO_STRUCT* main = m_pVideoMuxInfoArray[0];
    info->rCurrVUDesc = _VideoAccessUnitDescriptor{};
    info->rCurrVUDesc.dts = main->rCurrVUDesc.dts;
    info->rCurrVUDesc.pts = main->rCurrVUDesc.gopInfo.gopStartPTS;
    info->rCurrVUDesc.gopInfo.gopStartPTS = main->rCurrVUDesc.gopInfo.gopStartPTS;
    info->rCurrVUDesc.gopInfo.gopEndPTS = main->rCurrVUDesc.gopInfo.gopStartPTS + later;
    info->rCurrVUDesc.userData = HD_EMPTY_IMG_PRESENTATION_TYPE;
    m_nAngleSCROffset[angle] = m_nAngleSCROffset[0] + later;
    info->nNextVAUID = 0;
    info->nVidStdBufFull = kHDVideoBufferSize;
    info->nInitialDelay = main->nInitialDelay;
    return true;
}

void CHD_DVDMuxer::ApplyInitialDelayToAngleFiles()
{
    const uint16_t angles = std::min<uint16_t>(m_InputAssetList.GetNumAnglesInCurrProgram(), HD_MAX_NUM_ANGLES);
    uint16_t vobID = m_nFirstVOBID;
    if (angles != 0 && HDMuxerInputVideoOf(m_pVideoMuxInfoArray[0])) {
        for (uint16_t i = 0; i < angles; ++i) {
            HD_VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[i];
            DVDVideoAsset* video = HDMuxerInputVideoOf(info);
            if (!video)
                break;
            if (video->validateParseInfo() != 0 || !video->getVideoParamHeader(&info->paramHeader))
                throw CStdException(INVALID_PARAMFILE_ERR);
            video->getVideoAttributes(&info->videoAttributes);
            m_nMaxVideoBitRate = std::max(m_nMaxVideoBitRate, uint32_t(info->videoAttributes.bitRate));
            if (i == 0) {
                PrepareFirstDescriptors(0);
                info->nVOBID = vobID++;
            } else {
                m_nAngleSCROffset[i] = m_nAngleSCROffset[0];
                if (InsertEmptyDescriptor(i)) {
                    m_bNewVOBPerCell = true;
                } else {
                    info->nVOBID = vobID;
                    m_nLastVOBID = vobID++;
                }
            }
            const uint64_t total = info->videoAttributes.totalFrames;
            if (total == 0 || video->getVideoAUDescAtauID(total - 1, &info->rLastVUDesc) != 0)
                throw CStdException(INVALID_PARAMFILE_ERR);
            const uint64_t offset = m_nAngleSCROffset[m_nCurrAngleID];
            info->rLastVUDesc.pts += offset;
            info->nEndPTS = info->paramHeader.totalPTS + offset;
            if (GetCurrDescPresentationType(i) == HD_EMPTY_IMG_PRESENTATION_TYPE)
                info->nEndPTS += info->rCurrVUDesc.gopInfo.gopEndPTS - info->rCurrVUDesc.gopInfo.gopStartPTS;
        }
    }

    HD_VIDEO_MUXINFO_STRUCT* main = m_pVideoMuxInfoArray[0];
    DVDVideoAsset* video0 = HDMuxerInputVideoOf(main);
    _VideoAttributes attributes;
    if (!video0 || !video0->getVideoAttributes(&attributes))
        throw CStdException(INVALID_FRAME_RATE);
    // Frames of 0.1 s or longer cannot be cut into VOBUs.
    if (m_nTicksPerFrame >= 2700000 || m_nTicksPerFrame == 0)
        throw CStdException(INVALID_FRAME_RATE);
    m_dHalfFrameDuration = m_nTicksPerFrame * 0.5;
    m_nMinVOBUDuration = uint64_t(240 * m_dHalfSecondIn90kHz);
    m_nMaxVOBUDuration = 32400000;
    const uint64_t pictures = main->paramHeader.videoAttributes.totalFrames;
    m_nTotalVideoFrames += uint32_t(pictures);
    if (pictures == 1) {
        // A single picture ends with a sequence end code.
        if (HD_VIDEO_MUXINFO_STRUCT* current = m_pVideoMuxInfoArray[m_nCurrAngleID])
            current->rCurrVUDesc.userData |= kSeqEndToAppend;
        return;
    }
    if (!MuxerClockRules::BitRatesFit(m_nTotalAudioBitRate, m_nMaxVideoBitRate, m_dMuxRate))
        throw CStdException(m_nNumAngleFiles > 1 ? MCA_MUX_BITRATE_TOO_HIGH : MUX_BITRATE_TOO_HIGH);
}

// ---- The initial delay ----

void CHD_DVDMuxer::CalculateInitialDelay()
{
    MuxerAssertOrThrow(m_pVOBFile, kHDMuxerInputSource);
    HD_VIDEO_MUXINFO_STRUCT* main = GetOrCreateVideoMuxInfo(0);
    DVDVideoAsset* video = HDMuxerInputVideoOf(main);
    uint64_t videoPacks = 0;
    if (!video) {
        main->bAudioOnlyVOBU = true;
    } else {
        if (video->getVideoAUDescAtauID(0, &main->rCurrVUDesc) != 0)
            throw CStdException(VIDEO_INPUTFILE_READ_ERR);
        if (!video->getVideoParamHeader(&main->paramHeader))
            throw CStdException(INVALID_PARAMFILE_ERR);
        ++m_nNumVAURead;
        main->nVideoInputFilePos = main->rCurrVUDesc.gopInfo.seqHeaderOffset;
        const uint64_t bytes = main->rCurrVUDesc.size + main->rCurrVUDesc.picHeaderOffset;
        main->nVideoTxTime = MuxerClockRules::FirstPictureDeliveryTime(bytes, m_dMuxRate);
        videoPacks = MuxerClockRules::FirstPicturePacksOf(bytes).packs;
    }

    // The first two access units of every audio slot.
    uint16_t audioStreams = 0;
    for (auto it = m_AudioInputList.begin(); it != m_AudioInputList.end() && audioStreams < kHDMaxNumAudio;
         ++it, ++audioStreams) {
        const uint16_t slot = audioStreams;
        if (m_bAudioDone[slot])
            continue;
        DVDAudioAsset* audio = *it;
        MuxerClockRules::FirstAudioUnits units;
        if (!MuxerClockRules::ReadFirstAudioUnits(*audio, units, kHDMuxerInputSource)) {
            m_bAudioDone[slot] = true;
            if (!m_bAudioDoneCounted[slot]) {
                m_bAudioDoneCounted[slot] = true;
                ++m_nNumAudioDone;
            }
            continue;
        }
        const _AudioAccessUnitDescriptor& first = m_AAUList[slot] = units.first;
        // The writer reads the slot's bytes from its first frame on, not from the file's start
        // (where a linear-PCM file keeps its header).
        m_nAudSrcFilePos[slot] = first.offset;
        m_NextAudioCycleList.push_back(double(first.size + 4113) * 27000000.0 / m_dMuxRate);
        if (!units.contiguous) {
            m_bAudioContiguous[slot] = false;
            m_apOffsetSizePairDQ[slot]->push_back(new HDOffsetSizePair{first.offset, uint32_t(first.size)});
        }
        m_nAudioAUSize[slot] = uint32_t(first.size);
        m_nAudioAUDuration[slot] = units.auDuration;
        if (m_nAudioStreamCode[slot] == 0x188 && first.size) {
            // A DTS pack carries whole access units only.
            m_nAudioPacketSize[slot] = MuxerClockRules::DTSPacketSizeOf(uint32_t(first.size));
            m_nAudioPacketPayloadMax[slot] = m_nAudioPacketSize[slot] + 4;
            m_nSamplesPerFrame[slot] = uint32_t(first.size);
        }
    }

    m_nVideoStartDelay = video ? video->getInitialDelay() : 0;
    const uint64_t delay =
        MuxerClockRules::InitialDelay(audioStreams, videoPacks, m_dMuxRate, video ? m_nTicksPerFrame : 0);
    m_nAngleSCROffset[0] = delay;
    if (video) {
        m_nVideoStartDelay += delay;
        m_pVOBFile->SetSPPTSOffset((delay + main->paramHeader.startPTS) / 300);
        m_pVOBFile->SetC_ELTM_PTSValue(main->rCurrVUDesc.pts);
        m_nVideoEndSCR = main->paramHeader.totalPTS + delay;
    }

    // Audio time 0 meets the first picture.
    uint16_t slot = 0;
    for (auto it = m_AudioInputList.begin(); it != m_AudioInputList.end() && slot < kHDMaxNumAudio; ++it, ++slot) {
        if (m_bAudioDone[slot])
            continue;
        DVDAudioAsset* audio = *it;
        m_nAudioStartOffset[slot] += m_nVideoStartDelay;
        _AudioAccessUnitDescriptor& first = m_AAUList[slot];
        first.pts += m_nAudioStartOffset[slot];
        m_apNextAAUPTSList[slot]->push_back(double(first.pts));
        m_apNextAAUSizeList[slot]->push_back(uint32_t(first.size));
        m_apNextAAUSizeList2[slot]->push_back(uint32_t(first.size) + m_nNumPrivateDataInPacket[slot]);
        ++m_nNextAAUIDList[slot];
        const uint32_t start90 = uint32_t(first.pts / 300);
        m_AudioStartPTSMap.emplace(start90, slot);
        AddToMCASCRMonitorQ(double(start90), slot);
        _AudioAttributes attributes;
        audio->getAudioAttributes(&attributes);
        _AudioAccessUnitDescriptor last{};
        if (attributes.totalFrames == 0 || audio->getAudioAUDescAtauID(attributes.totalFrames - 1, &last) != 0)
            throw CStdException(INVALID_PARAMFILE_ERR);
        m_nAudioEndAUID[slot] = uint32_t(attributes.totalFrames);
        if (m_bTrimAudioToVideo && last.pts + m_nAudioStartOffset[slot] > m_nVideoEndSCR &&
            m_nVideoEndSCR > m_nAudioStartOffset[slot]) {
            _AudioAccessUnitDescriptor end{};
            if (audio->getAudioAUDescAtScr(m_nVideoEndSCR - m_nAudioStartOffset[slot], &end) == 0)
                m_nAudioEndAUID[slot] = uint32_t(end.auID);
        }
        audio->startSequentialReadAtSCRTime(0);
    }

    m_dVideoEndPTS = double(m_nVideoEndSCR);
    AdjustChapterPoints();
    ApplyInitialDelayToAngleFiles();
    MuxerAssertOrThrow(m_nTicksPerFrameIn90kHz && m_nTicksPerFrame, kHDMuxerInputSource);
    double firstVOBEnd = m_dVideoEndPTS;
    if (!m_dCellStartPTS.empty() && m_bNewVOBPerCell)
        firstVOBEnd = GetNextVOB_V_E_PTM();
    // The flags describe the cells after the first from here on, as the cell starts do.
    if (!m_rVideoExistIn2ndAngleDQ.empty())
        m_rVideoExistIn2ndAngleDQ.pop_front();
    MuxerAssertOrThrow(m_rVideoExistIn2ndAngleDQ.size() == m_rCellBoundInfoTable.size(), kHDMuxerInputSource);
    m_pVOBFile->SetSML_PBI_VOB_V_E_PTM(firstVOBEnd > 0 && firstVOBEnd < 1.8e19 ? uint64_t(firstVOBEnd) : 0,
                                      m_nNumAngleFiles);
}
