#include "HDDVDMuxer/DVDVideoInput.h"

#include "Compiler/CHDCloseCaptionParser.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDDVDMuxer/AuxAUDesc.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "Runtime/Log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kClock = 27000000.0;
constexpr double kStillCutLimit = 24300000.0;   // 0.9 s: a longer still is cut
constexpr double kNTSCStillPiece = 13513500.0;  // 0.5005 s
constexpr uint32_t kFirstPackPayload = 2012;    // the first video pack's payload (PTS, DTS and extension)
constexpr uint32_t kPackPayload = 2025;
constexpr uint8_t kSequenceEndCode[4] = {0x00, 0x00, 0x01, 0xB7};

double gopDuration(const CAUDesc& desc)
{
    if (!desc.IsVideo())
        return 0;
    const _GOPInfo& g = desc.Main().video.gopInfo;
    return double(g.gopEndPTS) - double(g.gopStartPTS);
}

} // namespace

// ---- CDVDVideoInput ----

CDVDVideoInput::CDVDVideoInput(std::shared_ptr<DVDAsset> asset) : CDVDInputStream(std::move(asset))
{
    GetReaderInfoObj()->SetNumAUProcessed(0);
}

CDVDVideoInput::~CDVDVideoInput()
{
    delete m_pCCDataElement;
    m_pCCDataElement = nullptr;
}

DVDVideoAsset* CDVDVideoInput::VideoAsset() const { return dynamic_cast<DVDVideoAsset*>(GetAsset()); }

int32_t CDVDVideoInput::ReadAssetFormat()
{
    DVDAsset* asset = GetAsset();
    return asset ? asset->getTargetAssetFormat() : 0;
}

QString CDVDVideoInput::AssetName() const
{
    DVDAsset* asset = GetAsset();
    if (!asset)
        return QStringLiteral("(no asset)");
    QString name = asset->getAssetFileName();
    if (name.isEmpty())
        name = asset->getName();
    return name.isEmpty() ? QStringLiteral("(unnamed asset)") : name;
}

void CDVDVideoInput::Initialize()
{
    m_nAssetFileFormat = ReadAssetFormat();
    DVDVideoAsset* video = VideoAsset();
    bool hd = false;
    if (video) {
        video->getVideoAttributes(&m_rVideoAttr);
        video->getVideoParamHeader(&m_rVideoParamHdr);
        const std::shared_ptr<DVDResolutionSpec> spec = video->getResolutionSpec();
        hd = spec && spec->isHD();
        m_dAssetInitDelay = double(video->getInitialDelay());
    }
    const double rate = m_rVideoAttr.frameRate;
    m_nFrameDuration = rate < 1 ? 27000000u : uint32_t(kClock / rate);
    m_nFrameDuration90K = m_nFrameDuration / 300;
    m_dFieldDuration = double(m_nFrameDuration) * 0.5;
    SetStdBufMaxSize(StdBufSize(hd));
}

double CDVDVideoInput::CalculateMuxInitVariables()
{
    _VideoAccessUnitDescriptor first;
    // Picture 0 is filled in (0) or missing (EOF_ERR): without it nothing can be multiplexed.
    const int32_t status = PeekAUDescritor(&first, 0);
    if (status != 0) {
        Platform::systemLog(QStringLiteral("HDDVDMuxer: the first picture of %1 cannot be read").arg(AssetName()));
        throw CStdException(VIDEO_INPUTFILE_READ_ERR);
    }
    // The bytes behind the first pack's payload up to the first picture's end; a first picture that ends
    // inside the first pack counts as that one pack.
    int64_t behind = int64_t(HDMuxLowWord(first.size)) + int64_t(HDMuxLowWord(first.picHeaderOffset)) - kFirstPackPayload;
    behind = std::max<int64_t>(behind, 0);
    const int64_t rest = behind % kPackPayload;
    const int64_t packs = int64_t(std::ceil(double(behind) / kPackPayload)) + 1;
    const double bytes = double(packs * 2048 + rest + 4115);
    GetReaderInfoObj()->SetNextPacketTime(std::floor(bytes * kClock / m_dMuxRate));
    return double(first.dts);
}

// ---- Descriptors ----

int32_t CDVDVideoInput::PeekAUDescritor(_VideoAccessUnitDescriptor* desc, uint32_t id)
{
    if (!desc) {
        HDMuxAssertText("pReadIntoThisAUDesc");
        return INVALID_PTR_ERR;
    }
    DVDVideoAsset* video = VideoAsset();
    if (!video || id >= GetTotalNumFrames())
        return EOF_ERR;
    _VideoAccessUnitDescriptor record;
    if (video->getVideoAUDescAtauID(id, &record) != 0)
        return EOF_ERR;
    *desc = record;
    return 0;
}

int32_t CDVDVideoInput::GetAUDescritor(_VideoAccessUnitDescriptor* desc, uint32_t id)
{
    const int32_t status = PeekAUDescritor(desc, id);
    if (status != 0)
        return status;
    return StepPastReadDescriptor(GetTotalNumFrames());
}

int32_t CDVDVideoInput::GetNextAUDescritor(_VideoAccessUnitDescriptor* desc)
{
    return GetAUDescritor(desc, GetNextDescIDToRead());
}

int32_t CDVDVideoInput::PeekNextAUDescritor(_VideoAccessUnitDescriptor* desc)
{
    return PeekAUDescritor(desc, GetNextDescIDToRead());
}

int32_t CDVDVideoInput::GetAUDescritor(CAUDesc* desc, uint32_t id)
{
    if (!desc) {
        HDMuxAssertText("pReadIntoThisAUDesc");
        return INVALID_PTR_ERR;
    }
    _VideoAccessUnitDescriptor record;
    // Filled in only when the picture exists: the peek tells, the read advances.
    if (PeekAUDescritor(&record, id) != 0)
        return EOF_ERR;
    *desc = record;
    return GetAUDescritor(&record, id);
}

int32_t CDVDVideoInput::GetNextAUDescritor(CAUDesc* desc) { return GetAUDescritor(desc, GetNextDescIDToRead()); }

int32_t CDVDVideoInput::PeekAUDescritor(CAUDesc* desc, uint32_t id)
{
    if (!desc) {
        HDMuxAssertText("pReadIntoThisAUDesc");
        return INVALID_PTR_ERR;
    }
    _VideoAccessUnitDescriptor record;
    const int32_t status = PeekAUDescritor(&record, id);
    if (status == 0)
        *desc = record;
    return status;
}

int32_t CDVDVideoInput::PeekNextAUDescritor(CAUDesc* desc) { return PeekAUDescritor(desc, GetNextDescIDToRead()); }

int32_t CDVDVideoInput::PeekAUDescritorAtSCR(CAUDesc* desc, uint64_t scr)
{
    if (!desc) {
        HDMuxAssertText("pReadIntoThisAUDesc");
        return INVALID_PTR_ERR;
    }
    DVDVideoAsset* video = VideoAsset();
    _VideoAccessUnitDescriptor record;
    if (!video || video->getVideoAUDescAtScr(scr, &record) != 0)
        return EOF_ERR;
    *desc = record;
    return 0;
}

int32_t CDVDVideoInput::GetAUDescForVOBU(CAUDesc* desc)
{
    if (!desc) {
        HDMuxAssertText("pAUDesc");
        return INVALID_PTR_ERR;
    }
    if (m_rPendingAUSequence.empty())
        return GetNextAUDescritor(desc);
    CAUDesc* first = m_rPendingAUSequence.GetFirstAUDesc();
    if (!first) {
        HDMuxAssertText("pAUDesc");
        return EOF_ERR;
    }
    *desc = *first;
    desc->Segments().swap(first->Segments());
    delete first;
    return 0;
}

int32_t CDVDVideoInput::PrepareNextAUDescForVOBU(CAUDesc* desc)
{
    if (!desc) {
        HDMuxAssertText("pAUDesc");
        return INVALID_PTR_ERR;
    }
    while (m_rPendingAUSequence.empty()) {
        CAUDesc next;
        const int32_t status = PeekNextAUDescritor(&next);
        if (status != 0)
            return status;
        if (!next.IsSlideShowDescriptor()) {
            *desc = next;
            return 0;
        }
        // A still is taken ahead: its pieces are handed out from the pending queue.
        auto* still = HDMuxAlloc::New<CAUDesc>();
        if (!still) {
            HDMuxAssertText("pAUDesc");
            throw CStdException(kHDMuxOutOfMemory);
        }
        const int32_t taken = GetNextAUDescritor(still);
        if (taken != 0 && taken != EOF_ERR) {
            delete still;
            return taken;
        }
        m_rPendingAUSequence.AddAUDesc(still);
    }

    CAUDesc* rest = m_rPendingAUSequence.PeekFirstAUDesc();
    CAUDesc piece;
    piece = *rest;
    if (piece.IsSlideShowDescriptor() && gopDuration(piece) >= kStillCutLimit) {
        const double rate = m_rVideoParamHdr.videoAttributes.frameRate;
        const bool ntsc = (rate > 29.9 && rate < 30.0) || (rate > 59.9 && rate < 60.0);
        const double length = ntsc ? kNTSCStillPiece : double(m_nFrameDuration) * rate * 0.5;
        // The queue keeps the rest of the still, without picture bytes; the piece in front of it carries
        // the picture when the still has not been cut before. Its end code is applied when it joins its
        // VOBU (PatchSeqEndCode).
        rest->TrimFront(length);
        rest->SetCurrSize(0);
        rest->Main().fullSize = 0;
        rest->Main().addedSize = 0;
        piece.TrimBack(length);
        m_rPendingAUSequence.AddToFront(&piece);
    }
    *desc = piece;
    return 0;
}

// ---- VOBUs ----

int32_t CDVDVideoInput::ScanFramesForVOBU(CFrameSCRPair* pair, bool shortLimit, bool keepBoundaryFlag)
{
    if (IsMediaProcessingDone())
        return EOF_ERR;
    if (!pair)
        return INVALID_PARAMETER_ERR;
    double remainingTime = pair->GetSCR();
    uint32_t remainingFrames = pair->GetFrameID();
    const double maxDur = shortLimit ? kClock : m_dMaxVOBUDuration;
    const double minDur = m_dMinVOBUDuration;
    double vobuDur = 0;
    uint32_t vobuFrames = 0;
    uint16_t gopIndex = 0;
    int32_t result = 0;

    while (remainingTime > 0) {
        CAUDesc first;
        result = PrepareNextAUDescForVOBU(&first);
        if (result == EOF_ERR)
            break;
        if (result != 0)
            return result;
        const double gopDur = gopDuration(first);
        vobuDur += gopDur;
        remainingTime -= gopDur;
        const uint32_t fields = m_dFieldDuration > 0 ? uint32_t((gopDur + 300) / m_dFieldDuration) : 0;
        const bool evenStart = m_nFieldCount % 2 == 0;
        m_nFieldCount += fields;
        // Captions go after the GOP header of a GOP that carries a picture (the later pieces of a cut
        // still carry none).
        if (m_pCCParser && IsMPEGVideoStream() && first.GetFullSize() > 0) {
            const double gopStart = double(first.Main().video.gopInfo.gopStartPTS);
            if (gopStart < m_dAssetInitDelay)
                HDMuxAssertText("rVAUDesc.GetGopStartPTS() >= m_dAssetInitDelay");
            const double frames = m_nFrameDuration ? (gopStart - m_dAssetInitDelay) / m_nFrameDuration : 0;
            BuildClosedCaptionData(frames > 0 ? uint32_t(frames) : 0, evenStart, fields);
        }
        const uint32_t n = first.IsVideo() ? uint32_t(first.Main().video.gopInfo.gopSize) : 0;
        if (n > remainingFrames) {
            HDMuxAssertText("nNumFramesInBoundary >= nNextVOBULen");
            remainingFrames = 0;
        } else {
            remainingFrames -= n;
        }
        vobuFrames += n;
        result = AddAUDescToVOBU(uint16_t(std::min<uint32_t>(n, 0xFFFF)), gopIndex);
        bool stop = result != 0;
        if (vobuDur >= minDur) {
            if (remainingTime >= minDur)
                break;
            if (vobuDur + remainingTime > maxDur)
                stop = true;
            if (!keepBoundaryFlag && remainingTime == 0)
                m_bVOBUAtBoundary = 1;
        }
        if (stop)
            break;
        ++gopIndex;
    }

    double total = double(GetAUSequenceEndTime()) - double(GetAUSequenceStartTime());
    if (total < minDur && vobuFrames == 1) {
        // One picture too short for a VOBU: it is shown for the shortest VOBU's whole fields.
        CAUDesc* only = GetReaderInfoObj()->VobuSequence().PeekFirstAUDesc();
        if (only && only->IsVideo() && m_dFieldDuration > 0) {
            _GOPInfo& g = only->Main().video.gopInfo;
            const double stretched = std::trunc((m_dFieldDuration + minDur) / m_dFieldDuration) * m_dFieldDuration;
            g.gopEndPTS = g.gopStartPTS + uint64_t(stretched);
            vobuDur = total = double(g.gopEndPTS) - double(g.gopStartPTS);
        }
    }
    if (vobuDur != total)
        HDMuxAssertText("dVOBUDuration == dTotalGOPDuration");
    pair->SetSCR(vobuDur);
    pair->SetFrameID(vobuFrames);
    return result;
}

int32_t CDVDVideoInput::AddAUDescToVOBU(uint16_t count, uint16_t gopIndex)
{
    uint64_t prevEnd = m_nPrevAUEndOffset;
    bool allNormal = true;
    int32_t rc = 0;
    if (count == 0)
        return 0;
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    for (uint32_t i = 0; i < count; ++i) {
        auto* unit = HDMuxAlloc::New<CAUDesc>();
        if (!unit) {
            HDMuxAssertText("pAUDesc");
            throw CStdException(kHDMuxOutOfMemory);
        }
        const bool pending = !m_rPendingAUSequence.empty();
        const uint32_t before = GetNextDescIDToRead();
        rc = GetAUDescForVOBU(unit);
        // Nothing was filled in: the asset has no further picture, or failed to give it.
        if (!pending && GetNextDescIDToRead() == before) {
            delete unit;
            if (rc == 0)
                rc = EOF_ERR;
            break;
        }
        reader->VobuSequence().AddAUDesc(unit);
        unit->SetDelayValues(m_dInitialDelays[0], m_dInitialDelays[1]);
        if (unit->IsGopHeaderFrame() && unit->GetFullSize() > 0)
            BuildReadSegmentList(unit, prevEnd, gopIndex == 0);
        const bool stop = PatchSeqEndCode(unit, rc, count - i - 1);
        if (unit->GetFullSize() > 0)
            prevEnd = unit->Main().video.picHeaderOffset + unit->GetFullSize();
        allNormal = allNormal && unit->IsNormalDescriptor();
        if ((rc != 0 && rc != EOF_ERR) || stop)
            break;
    }
    m_bAllNormalDescsInVOBU = allNormal ? 1 : 0;
    m_nPrevAUEndOffset = prevEnd;
    return rc;
}

bool CDVDVideoInput::StoreSeqHeader(const uint8_t* bytes, uint32_t length)
{
    if (!bytes || length < 4 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0xB3) {
        HDMuxAssertText("FALSE");
        return false;
    }
    m_nSeqHeaderSize = uint16_t(std::min(length, kMaxSeqHeaderSize));
    std::copy(bytes, bytes + m_nSeqHeaderSize, m_SeqHeader);
    return true;
}

bool CDVDVideoInput::StoreSeqHeaderExt(const uint8_t* bytes, uint32_t length)
{
    if (!bytes || length < 5 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0xB5 ||
        (bytes[4] >> 4) != 1) {
        HDMuxAssertText("FALSE");
        return false;
    }
    m_nSeqHeaderExtSize = uint16_t(std::min(length, kSeqHeaderExtSize));
    std::copy(bytes, bytes + m_nSeqHeaderExtSize, m_SeqHeaderExt);
    return true;
}

int32_t CDVDVideoInput::BuildReadSegmentList(CAUDesc* desc, uint64_t prevEnd, bool firstGOPInVOBU)
{
    if (!desc || !desc->IsVideo() || !IsMPEGVideoStream())
        return 0;
    const _VideoAccessUnitDescriptor& v = desc->Main().video;
    const uint64_t cur = v.picHeaderOffset;
    // The asset keeps the last sequence header's size on later GOPs: a header is this GOP's own only
    // when it lies between the previous picture and this one.
    uint32_t h = desc->GetSeqHeaderSize();
    if (h && !(v.gopInfo.seqHeaderOffset >= prevEnd && v.gopInfo.seqHeaderOffset < cur))
        h = 0;
    // A header ends before its picture, whatever a damaged record says.
    if (h && h > cur - v.gopInfo.seqHeaderOffset) {
        HDMuxAssertText("nSeqHeaderSize <= nCurrOffset - nSeqHeaderOffset");
        h = uint32_t(cur - v.gopInfo.seqHeaderOffset);
    }
    const bool mpeg2 = m_nAssetFileFormat == 2;

    if (firstGOPInVOBU) {
        if (h) {
            // The GOP's own headers are taken from the file into memory: the segments stand for the bytes
            // just consumed, so the unit's size does not change for them.
            std::vector<uint8_t> bytes(h);
            uint32_t got = 0;
            ReadFromAsset(bytes.data(), h, got);
            StoreSeqHeader(bytes.data(), got);
            desc->AddReadSegment(eReadSegmentInMemory, bytes.data(), got, false);
            if (mpeg2) {
                uint8_t ext[kSeqHeaderExtSize] = {};
                ReadFromAsset(ext, kSeqHeaderExtSize, got);
                StoreSeqHeaderExt(ext, got);
                desc->AddReadSegment(eReadSegmentInMemory, ext, got, false);
            }
        } else {
            // No header of its own: the stored copies are inserted and the unit grows by them.
            desc->AddReadSegment(eReadSegmentInMemory, m_SeqHeader, m_nSeqHeaderSize, false);
            IncreaseCurrAUSize(desc, m_nSeqHeaderSize);
            if (mpeg2) {
                desc->AddReadSegment(eReadSegmentInMemory, m_SeqHeaderExt, m_nSeqHeaderExtSize, false);
                IncreaseCurrAUSize(desc, m_nSeqHeaderExtSize);
            }
        }
    }

    uint64_t gap = 0;
    if (cur < prevEnd)
        HDMuxAssertText("nCurrOffset >= nPrevAUEndOffset");
    else
        gap = cur - prevEnd;

    if (m_pCCDataElement) {
        const uint64_t from = firstGOPInVOBU ? GetReaderInfoObj()->GetReadPos() : prevEnd;
        const uint64_t gopHeader = v.gopInfo.gopHeaderOffset;
        const uint32_t length = m_pCCDataElement->GetDataSize();
        // The caption data goes right behind the 8-byte GOP header, which must lie before the picture.
        if (gopHeader < from || gopHeader + 8 > cur) {
            HDMuxAssertText("nGOPHeaderOffset >= nFromOffSet");
        } else if (length) {
            desc->AddReadSegment(eReadSegmentInAssetFile, nullptr, uint32_t(gopHeader - from) + 8, false);
            desc->AddReadSegment(eReadSegmentInMemory, m_pCCDataElement->GetData(), length, false);
            gap += length;
        }
        delete m_pCCDataElement;
        m_pCCDataElement = nullptr;
    }
    if (gap)
        IncreaseCurrAUSize(desc, uint32_t(gap));
    return 0;
}

void CDVDVideoInput::AppendSeqEndCode(CAUDesc* desc, bool convertRest)
{
    if (convertRest)
        desc->ConvertTheRestIntoAssetReadSegment(0);
    desc->AddReadSegment(eReadSegmentInMemory, kSequenceEndCode, 4, false);
    IncreaseCurrAUSize(desc, 4);
}

void CDVDVideoInput::BlankSeqEndCodeInFile(CAUDesc* desc)
{
    const uint64_t total = uint64_t(desc->GetFullSize()) + desc->GetAddedSize();
    const uint64_t covered = desc->Segments().GetTotalSizeInBytes();
    if (total < covered + 4) {
        HDMuxAssertText("FALSE");
        return;
    }
    const uint32_t rest = uint32_t(total - covered);
    desc->AddReadSegment(eReadSegmentInAssetFile, nullptr, rest - 4, false);
    desc->AddReadSegment(eReadSegmentInAssetFile, nullptr, 4, false, true);
}

bool CDVDVideoInput::PatchSeqEndCode(CAUDesc* desc, int32_t readResult, uint32_t remaining)
{
    if (!desc)
        return true;
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    uint32_t kind = desc->IsVideo() ? HDMuxLowWord(desc->Main().video.userData) & kSeqEndMask : 0;
    if (m_bMultiAngleMux && desc->IsNormalDescriptor()) {
        // Inside an interleaved angle block no end code is added, and one in the file is blanked.
        if (kind == kSeqEndAppend)
            kind = 0;
        else if (kind == kSeqEndMask)
            kind = kSeqEndInFile;
    }
    const bool hasBytes = desc->GetFullSize() > 0;
    const double endTime = double(desc->GetPTS()) + double(desc->IsVideo() ? desc->Main().video.duration : 0);
    if (hasBytes) {
        if (kind == kSeqEndAppend) {
            reader->SetSequenceEndFlag(true);
            m_dSeqEndTime = endTime;
            AppendSeqEndCode(desc, true);
        } else if (kind == kSeqEndInFile) {
            BlankSeqEndCodeInFile(desc);
        }
    }
    if (readResult != EOF_ERR && remaining != 0)
        return false;
    const bool last = desc->GetAUID() + 1 >= GetTotalNumFrames();
    // The last picture is marked once nothing is pending, also when an earlier piece of a cut still set
    // the sequence end already.
    if (last && m_rPendingAUSequence.empty())
        m_bLastAUReached = 1;
    // The stream's last picture ends the title, also each angle's of a title that is an angle block as
    // a whole: it is the last picture that angle's viewer sees.
    if (last && !reader->IsSequenceEnd() && hasBytes && (!m_bMultiAngleMux || m_bTitleAngleBlock)) {
        reader->SetSequenceEndFlag(true);
        m_dSeqEndTime = endTime;
        if (kind == 0)
            AppendSeqEndCode(desc, true);
        else if (kind == kSeqEndInFile)
            AppendSeqEndCode(desc, false);
    }
    if (desc->IsSlideShowDescriptor() && hasBytes && !reader->IsSequenceEnd()) {
        reader->SetSequenceEndFlag(true);
        m_dSeqEndTime = endTime;
    }
    return true;
}

int32_t CDVDVideoInput::BuildClosedCaptionData(uint32_t frameIndex, bool evenFieldStart, uint32_t fieldCount)
{
    if (m_pCCDataElement) {
        HDMuxAssertText("FALSE");
        delete m_pCCDataElement;
        m_pCCDataElement = nullptr;
    }
    auto* element = HDMuxAlloc::New<CClosedCaptionDataElement>(kCaptionBufferSize);
    if (!element || !element->GetData()) {
        delete element;
        return kHDMuxOutOfMemory;
    }
    m_pCCDataElement = element;
    uint32_t length = 0;
    const int32_t status =
        m_pCCParser ? m_pCCParser->BuildUserData(frameIndex, evenFieldStart ? 0 : 1, fieldCount, element->GetData(),
                                                 element->GetCapacity(), length)
                    : CHDCloseCaptionParser::kNoData;
    if (status == 0) {
        element->SetDataSize(length);
        return 0;
    }
    delete m_pCCDataElement;
    m_pCCDataElement = nullptr;
    return status;
}

// ---- Packs ----

uint32_t CDVDVideoInput::GetSizeRemainedInNextAUs()
{
    CAUDesc* current = GetCurrentAUDescInVOBU(true);
    const CAUSequence& sequence = GetReaderInfoObj()->VobuSequence();
    const CAUDesc* next = sequence.PeekFirstAUDesc();
    const uint32_t a = current ? current->GetCurrSize() : 0;
    const uint32_t b = next ? next->GetCurrSize() : 0;
    if (a == 0 || b == 0)
        return a + sequence.GetTotalSize();
    // A pack that begins a picture carries no bytes of the picture after it.
    return current->IsStarted() ? a + b : a;
}

uint16_t CDVDVideoInput::GetNextPayloadSize(uint16_t& stuffing)
{
    const uint32_t remaining = GetSizeRemainedInNextAUs();
    uint16_t capacity = kPackPayload;
    if (IsPESExtensionExpected())
        capacity -= 3;
    if (IsPTSRequired())
        capacity -= 10;
    const uint16_t payload = uint16_t(std::min<uint32_t>(capacity, remaining));
    stuffing = uint16_t(capacity - payload);
    return payload;
}

bool CDVDVideoInput::IsPTSRequired()
{
    const CAUDesc* current = GetCurrentAUDescInVOBU(true);
    return current && current->IsVideo() && current->Main().video.FrameType == 1 && !current->IsStarted();
}

int32_t CDVDVideoInput::UpdateNextPacketCycle(uint64_t bytes, double)
{
    if (IsMediaProcessingDone())
        return EOF_ERR;
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    const CAUDesc* current = reader->GetCurrAUDesc();
    if (!current)
        return NO_AUDESC_ACCESSIBLE_ERR;
    const uint64_t s = current->GetCurrSize();
    uint64_t a = s + 19;
    if (s > kFirstPackPayload - 1) {
        const uint64_t k = (s - kFirstPackPayload) / kPackPayload;
        const uint64_t r = (s - kFirstPackPayload) % kPackPayload;
        a = k * 2048 + r + 19;
    }
    reader->SetNextPacketTime(double(bytes + a + 2048) * kClock / m_dMuxRate);
    return 0;
}

bool CDVDVideoInput::IsMediaProcessingDone()
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    const CAUDesc* current = reader->GetCurrAUDesc();
    return reader->GetNumAUProcessed() == GetTotalNumFrames() && m_rPendingAUSequence.empty() &&
           (!current || current->GetCurrSize() == 0);
}

bool CDVDVideoInput::IsCurrAUBlankDescriptor()
{
    if (const CAUDesc* first = m_rPendingAUSequence.PeekFirstAUDesc())
        return first->IsBlankDescriptor();
    CAUDesc next;
    PeekNextAUDescritor(&next);
    return next.IsBlankDescriptor();
}

void CDVDVideoInput::SetEndOfRefFrameFlag()
{
    for (uint8_t& flag : m_bEndOfRefFrame)
        if (!flag) {
            flag = 1;
            return;
        }
}

void CDVDVideoInput::ResetEndOfRefFrameFlag()
{
    for (uint8_t& flag : m_bEndOfRefFrame)
        flag = 0;
}

uint64_t CDVDVideoInput::CalculateFrameGridTime(uint64_t t) const
{
    if (!m_nFrameDuration)
        return t;
    return uint64_t(std::ceil(double(t) / m_nFrameDuration)) * m_nFrameDuration;
}

bool CDVDVideoInput::IsHDSizeResolution() const
{
    return m_rVideoAttr.frameWidth > 720 || m_rVideoParamHdr.videoAttributes.frameRate > 30.0;
}

int32_t CDVDVideoInput::CheckAngleCompatibility(const CDVDVideoInput* other) const
{
    if (!other)
        return INVALID_PTR_ERR;
    if (m_rVideoParamHdr.videoAttributes.frameRate != other->m_rVideoParamHdr.videoAttributes.frameRate)
        return ANGLE_INCOMPATIBLE_FRAME_RATE_ERR;
    if (m_dAssetInitDelay != other->m_dAssetInitDelay || m_dInitialDelays[0] != other->m_dInitialDelays[0] ||
        m_dInitialDelays[1] != other->m_dInitialDelays[1])
        return INITIAL_DELAY_MISMATCH_IN_ANGLE_ERR;
    if (m_rVideoParamHdr.numGOPHeaders != other->m_rVideoParamHdr.numGOPHeaders)
        return MCA_NUM_GOPS_DIFF;
    if (m_rVideoParamHdr.numSeqHeaders != other->m_rVideoParamHdr.numSeqHeaders)
        return MCA_NUM_SEQHEADERS_DIFF;
    return 0;
}

uint64_t CDVDVideoInput::GetAUSequenceStartTime()
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    const CAUDesc* first = reader->VobuSequence().PeekFirstAUDesc();
    if (first && first->IsVideo() && first->Main().video.gopInfo.gopStartPTS > 0)
        return first->Main().video.gopInfo.gopStartPTS;
    const CAUDesc* current = reader->GetCurrAUDesc();
    return current && current->IsVideo() ? current->Main().video.gopInfo.gopStartPTS : 0;
}

uint64_t CDVDVideoInput::GetAUSequenceEndTime()
{
    CReaderSpecificInfo* reader = GetReaderInfoObj();
    const CAUDesc* last = reader->VobuSequence().PeekLastAUDesc();
    if (last && last->IsVideo() && last->Main().video.gopInfo.gopEndPTS > 0)
        return last->Main().video.gopInfo.gopEndPTS;
    const CAUDesc* current = reader->GetCurrAUDesc();
    return current && current->IsVideo() ? current->Main().video.gopInfo.gopEndPTS : 0;
}

// ---- CAVCVideoInput ----

CAVCVideoInput::CAVCVideoInput(std::shared_ptr<DVDAsset> asset) : CDVDVideoInput(std::move(asset))
{
    m_nVideoCodingType = kCodingAVC;
    m_pAVCAsset = VideoAsset();
}

CAVCVideoInput::~CAVCVideoInput() = default;

int32_t CAVCVideoInput::ReadAssetFormat()
{
    return m_pAVCAsset ? m_pAVCAsset->getAssetFormat() : 0;
}

int32_t CAVCVideoInput::GetAUDescritor(_VideoAccessUnitDescriptor* desc, uint32_t id)
{
    return CDVDVideoInput::GetAUDescritor(desc, id);
}

int32_t CAVCVideoInput::PeekAUDescritor(_VideoAccessUnitDescriptor* desc, uint32_t id)
{
    return CDVDVideoInput::PeekAUDescritor(desc, id);
}

bool CAVCVideoInput::PatchSeqEndCode(CAUDesc* desc, int32_t readResult, uint32_t remaining)
{
    if (readResult != EOF_ERR && remaining != 0)
        return false;
    if (desc && desc->GetAUID() + 1 >= GetTotalNumFrames() && !GetReaderInfoObj()->IsSequenceEnd() &&
        m_rPendingAUSequence.empty())
        m_bLastAUReached = 1;
    return true;
}
