#include "DataObjects/DVDVirtualVideoAsset.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDVirtualSegments.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/FileAccess.h"

#include <QElapsedTimer>
#include <QFile>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kDecodeLateness = 10800000; // 0.4 s
constexpr int kMaxPatchDepth = 8;

uint64_t lowWord(uint64_t v) { return v & 0xFFFFFFFFu; }

} // namespace

DVDVirtualVideoAsset::DVDVirtualVideoAsset(bool includeVimoVideo, int32_t tvSystem,
                                           const std::shared_ptr<DVDResolutionSpec>& resolution)
    : m_includeVimo(includeVimoVideo)
{
    m_SegmentList.emplace_back(); // the placeholder: everything starts at 0, ids at 1
    _VideoAttributes a{};
    a.type = eASSETFORMAT_VIDEO_MPEG2;
    a.frameWidth = 720;
    a.frameHeight = tvSystem == 1 ? 576 : 480;
    a.frameRate = tvSystem == 1 ? 25.0 : 30000.0 / 1001.0;
    a.dvdSizeFormat = 0;
    a.aspectRatio = 2;
    a.closedGop = 1;
    _videoSpec->setAttributes(a);
    setTVSystem(tvSystem);
    if (resolution) {
        _videoSpec->setFrameRate(resolution->frameRate());
        _videoSpec->setFrameWidth(int32_t(resolution->width()));
        _videoSpec->setFrameHeight(int32_t(resolution->height()));
    }
    updateVideoParamHeader();
    m_PauseParse = true;
    m_ParserNotActive = true;
    m_ParsingInProgress = false;
    m_ParsingLevel = ePARSELEVEL_NONE;
    m_ParsingState = ePARSESTATE_NOTPARSED;
    m_ParsingPriority = kDefaultParsingPriority;
    m_AssetType = eASSETTYPE_VIDEO;
    m_AssetFormat = eASSETFORMAT_VIDEO_MPEG2;
    m_IsValid = false;
}

DVDVirtualVideoAsset::~DVDVirtualVideoAsset() = default;

std::shared_ptr<DVDVirtualVideoAsset> DVDVirtualVideoAsset::createDVDVirtualVideoAsset(
    bool includeVimoVideo, int32_t tvSystem, const std::shared_ptr<DVDResolutionSpec>& resolution)
{
    return std::make_shared<DVDVirtualVideoAsset>(includeVimoVideo, tvSystem, resolution);
}

uint64_t DVDVirtualVideoAsset::frameTime() const
{
    const double rate = _videoSpec->frameRate();
    return rate > 0 ? uint64_t(27000000.0 / rate) : 900900;
}

void DVDVirtualVideoAsset::setTVSystem(int32_t system)
{
    if (system == 2) {
        _videoSpec->setTVSystem(2);
        _videoSpec->setTimeCodeFormat(1);
    } else if (system == 1) {
        _videoSpec->setTVSystem(1);
        _videoSpec->setTimeCodeFormat(4);
    }
}

// ===================================================================================== building

int32_t DVDVirtualVideoAsset::appendGap(uint64_t stillExpansion)
{
    const _VirtualVideoSegment& last = m_SegmentList.back();
    const uint64_t T = frameTime();
    const uint64_t Q = stillExpansion / T * T;
    if (Q <= T)
        return 0;
    _VirtualVideoSegment gap;
    gap.assetInitDelay = 3 * T;
    gap.startSCR = last.endSCR;
    gap.stillExpansionSCR = Q - T;
    gap.endSCR = gap.startSCR + Q;
    gap.firstAUID = last.endAUID;
    gap.endAUID = gap.firstAUID + 1;
    gap.startOffset = gap.endOffset = last.endOffset;
    gap.srcFirstSeqHeaderID = gap.srcFirstGOPID = 1;
    gap.firstSeqHeaderID = last.endSeqHeaderID;
    gap.endSeqHeaderID = gap.firstSeqHeaderID + 1;
    gap.firstGOPID = last.endGOPID;
    gap.endGOPID = gap.firstGOPID + 1;
    m_LastSegmentEndPTS = gap.endSCR;
    m_SegmentList.push_back(std::move(gap));
    updateVideoParamHeader();
    return 0;
}

int32_t DVDVirtualVideoAsset::appendDVDVideoAsset(DVDVideoAsset* asset, uint64_t from, uint64_t to, uint64_t at,
                                                  uint64_t stillExpansionSCR)
{
    if (asset && !m_includeVimo && isVimoVideoContainingAssetFormat(asset->getAssetFormat())) {
        // Movie video left out: the span becomes a gap of its length.
        _VideoAccessUnitDescriptor first, last;
        if (const int32_t status = asset->getNthGOPDescriptor(to - 1, &last); status != 0)
            return status;
        if (const int32_t status = asset->getNthGOPDescriptor(from, &first); status != 0)
            return status;
        if (last.gopInfo.gopEndPTS > first.gopInfo.gopStartPTS)
            stillExpansionSCR += last.gopInfo.gopEndPTS - first.gopInfo.gopStartPTS;
        asset = nullptr;
    }
    if (!asset)
        return appendGap(stillExpansionSCR);

    if (at < m_SegmentList.back().endSCR || from >= to)
        return kVirtualVideoBadRequest;
    if (at > m_SegmentList.back().endSCR)
        if (const int32_t status = appendGap(at - m_LastSegmentEndPTS); status != 0)
            return status;
    const _VirtualVideoSegment& L = m_SegmentList.back();

    _VirtualVideoSegment s;
    std::shared_ptr<DVDMessageClient> owner = asset->weak_from_this().lock();
    s.asset = owner ? std::static_pointer_cast<DVDVideoAsset>(owner)
                    : std::shared_ptr<DVDVideoAsset>(std::shared_ptr<DVDVideoAsset>(), asset);
    s.previewAsset = asset->getPreviewAsset();
    s.assetInitDelay = asset->getInitialDelay();

    _VideoAccessUnitDescriptor first, lastGOP, lastUnit;
    if (const int32_t status = asset->getNthGOPDescriptor(from, &first); status != 0)
        return status;
    s.srcFirstAUID = first.auID;
    s.srcStartOffset = first.offset;
    s.srcFirstSeqHeaderID = first.gopInfo.seqHeaderID;
    s.srcFirstGOPID = first.gopInfo.gopHeaderID;
    TSAssert(first.gopInfo.gopStartPTS >= s.assetInitDelay);
    s.srcStartSCR = first.gopInfo.gopStartPTS > s.assetInitDelay ? first.gopInfo.gopStartPTS - s.assetInitDelay : 0;
    if (const int32_t status = asset->getNthGOPDescriptor(to - 1, &lastGOP); status != 0)
        return status;
    s.srcEndSCR = lastGOP.gopInfo.gopEndPTS > s.assetInitDelay ? lastGOP.gopInfo.gopEndPTS - s.assetInitDelay : 0;
    const uint64_t lastID = lastGOP.auID + (lastGOP.gopInfo.gopSize ? lastGOP.gopInfo.gopSize - 1 : 0);
    if (const int32_t status = asset->getVideoAUDescAtauID(lastID, &lastUnit); status != 0)
        return status;
    if (lastUnit.auID < first.auID || s.srcEndSCR < s.srcStartSCR)
        return kVirtualVideoBadRequest;

    const std::shared_ptr<DVDResolutionSpec> srcResolution = asset->getResolutionSpec();
    const uint64_t srcFrame = srcResolution && srcResolution->dvdTimePerFrame() ? srcResolution->dvdTimePerFrame()
                                                                                : frameTime();
    s.stillExpansionSCR = stillExpansionSCR / srcFrame * srcFrame;
    s.startSCR = at;
    s.endSCR = s.startSCR + (s.srcEndSCR - s.srcStartSCR) + s.stillExpansionSCR;
    s.firstAUID = L.endAUID;
    s.endAUID = s.firstAUID + (lastUnit.auID - first.auID + 1);
    s.startOffset = L.endOffset;
    s.endOffset = s.startOffset + (lastUnit.picHeaderOffset + lastUnit.size - s.srcStartOffset);
    s.firstSeqHeaderID = L.endSeqHeaderID;
    s.endSeqHeaderID = s.firstSeqHeaderID + (lastUnit.gopInfo.seqHeaderID - s.srcFirstSeqHeaderID + 1);
    s.firstGOPID = L.endGOPID;
    s.endGOPID = s.firstGOPID + (lastUnit.gopInfo.gopHeaderID - s.srcFirstGOPID + 1);

    m_LastSegmentEndPTS = s.endSCR;
    m_SegmentList.push_back(std::move(s));
    updateVideoParamHeader();
    return 0;
}

void DVDVirtualVideoAsset::updateVideoParamHeader()
{
    const _VirtualVideoSegment& S = m_SegmentList.back();
    _VideoParamHeader& h = m_VideoParamHeader;
    if (S.asset) {
        const _VideoAttributes* src = S.asset->getVideoAttributes();
        if (!m_HasRealAsset) {
            m_HasRealAsset = true;
            h.startPTS = S.assetInitDelay;
            _videoSpec->setType(src->type);
            _videoSpec->setFrameWidth(src->frameWidth);
            _videoSpec->setFrameHeight(src->frameHeight);
            _videoSpec->setFrameRate(src->frameRate);
            _videoSpec->setTVSystem(src->tvSystem);
            _videoSpec->setDVDVideoSizeFormat(src->dvdSizeFormat);
            _videoSpec->setAspectRatio(src->aspectRatio);
            _videoSpec->setTimeCodeFormat(src->timeCodeFormat);
            _videoSpec->setStartTimeCode(src->startTimeCode);
            _VideoAttributes a{};
            _videoSpec->attributes(&a);
            a.closedGop = src->closedGop;
            _videoSpec->setAttributes(a);
        }
        _VideoAttributes a{};
        _videoSpec->attributes(&a);
        a.duration = S.endSCR;
        a.encodedFileSize = S.endOffset;
        TSAssert(a.duration != 0);
        if (a.duration != 0)
            a.bitRate = uint64_t(std::ceil(double(a.encodedFileSize) * 8.0 / (double(a.duration) / 27000000.0)));
        _videoSpec->setAttributes(a);
    }
    _VideoAttributes a{};
    _videoSpec->attributes(&a);
    a.totalFrames = S.endAUID;
    a.originalFileSize = a.encodedFileSize;
    a.originalFrameWidth = a.frameWidth;
    a.originalFrameHeight = a.frameHeight;
    a.originalFrameRate = a.frameRate;
    _videoSpec->setAttributes(a);

    h.endPTS = h.startPTS + S.endSCR;
    h.scrLength = S.endSCR;
    h.damagedUnits = 0;
    h.SMPTE_StartTime = uint32_t(lowWord(h.startPTS));
    h.SMPTE_EndTime = uint32_t(lowWord(h.endPTS));
    h.numSeqHeaders = uint32_t(S.endSeqHeaderID - 1);
    h.numGOPHeaders = uint32_t(S.endGOPID - 1);
    h.numSeqEndCode = get_NumberofSEC();
    h.totalPTS = h.totalDTS = h.endPTS;
    h.concatInfo = 0;
    h.continuousTC = 1;
    h.videoAttributes = a;
}

// ===================================================================================== segments

int32_t DVDVirtualVideoAsset::getVideoSegmentAtIndex(size_t index, _VirtualVideoSegment* segment) const
{
    if (!segment)
        return kVirtualVideoBadRequest;
    if (index >= m_SegmentList.size())
        return kVirtualVideoNoSegment;
    *segment = m_SegmentList[index];
    return 0;
}

int32_t DVDVirtualVideoAsset::getLastVideoSegment(_VirtualVideoSegment* segment) const
{
    return getVideoSegmentAtIndex(m_SegmentList.size() - 1, segment);
}

const _VirtualVideoSegment* DVDVirtualVideoAsset::firstSegmentEndingAfter(uint64_t _VirtualVideoSegment::*end,
                                                                           uint64_t value) const
{
    return DVDFirstSegmentEndingAfter(m_SegmentList, end, value);
}

int32_t DVDVirtualVideoAsset::findSegmentAtauID(uint64_t auID, _VirtualVideoSegment* segment) const
{
    return DVDFindSegment(m_SegmentList, &_VirtualVideoSegment::endAUID, auID, segment, kVirtualVideoBadRequest,
                          kVirtualVideoNoSegment);
}

int32_t DVDVirtualVideoAsset::findSegmentAtSCR(uint64_t time, _VirtualVideoSegment* segment) const
{
    if (!segment)
        return kVirtualVideoBadRequest;
    const _VirtualVideoSegment* found = firstSegmentEndingAfter(&_VirtualVideoSegment::endSCR, time);
    *segment = found ? *found : m_SegmentList.back();
    return 0;
}

int32_t DVDVirtualVideoAsset::findSegmentAtFileOffset(uint64_t offset, _VirtualVideoSegment* segment) const
{
    return DVDFindSegment(m_SegmentList, &_VirtualVideoSegment::endOffset, offset, segment, kVirtualVideoBadRequest,
                          kVirtualVideoNoSegment);
}

// ===================================================================================== descriptors

void DVDVirtualVideoAsset::setNilVideoAUDesc(_VideoAccessUnitDescriptor* d, const _VirtualVideoSegment& s) const
{
    if (!d)
        return;
    *d = _VideoAccessUnitDescriptor{};
    const uint64_t duration = s.endSCR - s.startSCR;
    d->duration = duration;
    d->gopInfo.gopDuration = duration;
    d->numberOfFields = 2;
    d->pts = d->gopInfo.gopStartPTS = s.assetInitDelay;
    d->gopInfo.gopEndPTS = s.assetInitDelay + duration;
    d->gopInfo.gopSize = 1;
    d->gopInfo.seqHeaderID = d->gopInfo.gopHeaderID = 1;
    d->gopInfo.closed = 1;
    d->pictureStructure = 3;
    d->userData = kGapUserData;
}

int64_t DVDVirtualVideoAsset::shiftOf(const _VirtualVideoSegment& s) const
{
    return int64_t(s.startSCR) - int64_t(s.srcStartSCR) + int64_t(getInitialDelay()) - int64_t(s.assetInitDelay);
}

bool DVDVirtualVideoAsset::lastShownPicture(const _VirtualVideoSegment& s, _VideoAccessUnitDescriptor* d)
{
    if (!s.asset) {
        setNilVideoAUDesc(d, s);
        return true;
    }
    if (s.asset->getClosestAU(s.srcEndSCR > 0 ? s.srcEndSCR - 1 : 0, d) != 0)
        return false;
    // The second field of a field pair stands for the picture.
    if (d->auID != 0 && s.endAUID - s.firstAUID > 1) {
        _VideoAccessUnitDescriptor before;
        if (s.asset->getVideoAUDescAtauID(d->auID - 1, &before) == 0 && before.temporalRef == d->temporalRef)
            *d = before;
    }
    return true;
}

void DVDVirtualVideoAsset::patchVideoAUDesc(_VideoAccessUnitDescriptor* d, const _VirtualVideoSegment& G)
{
    const uint64_t Dv = getInitialDelay();
    const uint64_t T = frameTime();
    const int64_t X = shiftOf(G);
    const int64_t B = int64_t(G.startOffset) - int64_t(G.srcStartOffset);
    auto shifted = [](uint64_t v, int64_t by) { return uint64_t(int64_t(v) + by); };

    d->auID += G.firstAUID - G.srcFirstAUID;
    d->pts = shifted(d->pts, X);
    d->offset = shifted(d->offset, B);

    if (d->auID != G.firstAUID) {
        d->dts = shifted(d->dts, X);
        d->prevOffset = shifted(d->prevOffset, B);
        d->prevDTS = shifted(d->prevDTS, X);
        d->gopInfo.prevGOPHeaderOffset = shifted(d->gopInfo.prevGOPHeaderOffset, B);
    } else if (d->auID == 0) {
        const uint64_t magnitude = uint64_t(X < 0 ? -X : X);
        d->dts = magnitude >= d->dts ? 0 : d->dts - magnitude;
        d->prevOffset = d->prevDTS = d->gopInfo.prevGOPHeaderOffset = 0;
    } else {
        // The first unit of a later segment follows the last unit of the nearest earlier span.
        const _VirtualVideoSegment* before = nullptr;
        for (const _VirtualVideoSegment& s : m_SegmentList)
            if (s.asset && s.endAUID <= G.firstAUID && s.endAUID > s.firstAUID)
                before = &s;
        _VideoAccessUnitDescriptor prev;
        if (!before || before->asset->getVideoAUDescAtauID(before->srcFirstAUID + (before->endAUID - 1 - before->firstAUID),
                                                            &prev) != 0) {
            d->dts = shifted(d->dts, X);
            d->prevOffset = d->prevDTS = d->gopInfo.prevGOPHeaderOffset = 0;
        } else {
            d->prevOffset = prev.offset - before->srcStartOffset + before->startOffset;
            d->prevDTS = shifted(prev.dts, shiftOf(*before));
            d->gopInfo.prevGOPHeaderOffset = prev.gopInfo.gopHeaderOffset - before->srcStartOffset + before->startOffset;
            _VirtualVideoSegment playing;
            _VideoAccessUnitDescriptor shown;
            findSegmentAtSCR(G.startSCR > 0 ? G.startSCR - 1 : 0, &playing);
            if (lastShownPicture(playing, &shown)) {
                const uint64_t P = shifted(shown.pts, shiftOf(playing));
                if (P + kDecodeLateness < G.startSCR + Dv)
                    d->dts = shifted(d->dts, X);
                else if (shown.FrameType == 0)
                    d->dts = d->pts > T ? d->pts - T : 0;
                else
                    d->dts = P;
            } else {
                d->dts = shifted(d->dts, X);
            }
        }
    }

    if (d->pts == G.startSCR + Dv) {
        _VirtualVideoSegment playing;
        _VideoAccessUnitDescriptor shown;
        if (d->pts <= Dv || G.startSCR == 0) {
            d->prevPTS = 0;
        } else {
            findSegmentAtSCR(G.startSCR - 1, &playing);
            d->prevPTS = lastShownPicture(playing, &shown) ? shifted(shown.pts, shiftOf(playing)) : 0;
        }
    } else {
        d->prevPTS = shifted(d->prevPTS, X);
    }

    d->timeCode = d->pts;
    _GOPInfo& gop = d->gopInfo;
    gop.gopStartPTS = shifted(gop.gopStartPTS, X);
    if (gop.gopEndPTS - G.assetInitDelay < G.srcEndSCR)
        gop.gopEndPTS = shifted(gop.gopEndPTS, X);
    else
        gop.gopEndPTS = G.endSCR + Dv;

    if (gop.seqHeaderOffset >= G.srcStartOffset) {
        gop.seqHeaderOffset = shifted(gop.seqHeaderOffset, B);
        gop.seqHeaderID += G.firstSeqHeaderID - G.srcFirstSeqHeaderID;
    } else if (gop.gopHeaderID <= gop.seqHeaderID && d->auID > 0 && m_PatchDepth < kMaxPatchDepth) {
        // The header lies before the span: the one the previous unit uses.
        _VideoAccessUnitDescriptor prev;
        ++m_PatchDepth;
        const int32_t status = getVideoAUDescAtauID(d->auID - 1, &prev);
        --m_PatchDepth;
        if (status == 0) {
            gop.seqHeaderOffset = prev.gopInfo.seqHeaderOffset;
            gop.seqHeaderID = prev.gopInfo.seqHeaderID;
            gop.seqHeaderSize = prev.gopInfo.seqHeaderSize;
            gop.seqHeadersFullSize = prev.gopInfo.seqHeadersFullSize;
        }
    }
    if (gop.gopHeaderOffset >= G.srcStartOffset) {
        gop.gopHeaderOffset = shifted(gop.gopHeaderOffset, B);
        gop.gopHeaderID += G.firstGOPID - G.srcFirstGOPID;
    }
    gop.gopHeaderFirstPicID += G.firstAUID - G.srcFirstAUID;
    d->picHeaderOffset = shifted(d->picHeaderOffset, B);

    d->userData &= 0x1FFFFFFFu;
    if (d->auID == G.endAUID - 1) {
        if (G.asset && G.stillExpansionSCR != 0)
            d->userData |= kStillExpansionUserData;
        if (!G.asset)
            d->userData |= kGapUserData;
        if (is_SEC_Required(&G))
            d->userData |= kSequenceEndCodeUserData;
    }
}

int32_t DVDVirtualVideoAsset::getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc)
{
    if (!desc)
        return kVirtualVideoBadRequest;
    _VirtualVideoSegment s;
    if (const int32_t status = findSegmentAtauID(auID, &s); status != 0)
        return status;
    int32_t status = 0;
    if (s.asset)
        status = s.asset->getVideoAUDescAtauID(s.srcFirstAUID + (auID - s.firstAUID), desc);
    else
        setNilVideoAUDesc(desc, s);
    patchVideoAUDesc(desc, s);
    return status;
}

int32_t DVDVirtualVideoAsset::getClosestAU(uint64_t time, _VideoAccessUnitDescriptor* desc)
{
    if (!desc)
        return kVirtualVideoBadRequest;
    _VirtualVideoSegment s;
    findSegmentAtSCR(time, &s);
    int32_t status = 0;
    if (s.asset)
        status = s.asset->getClosestAU(s.srcStartSCR + (time > s.startSCR ? time - s.startSCR : 0), desc);
    else
        setNilVideoAUDesc(desc, s);
    patchVideoAUDesc(desc, s);
    return status;
}

int32_t DVDVirtualVideoAsset::getNthGOPDescriptor(uint64_t gop, _VideoAccessUnitDescriptor* desc)
{
    if (!desc)
        return kVirtualVideoBadRequest;
    const _VirtualVideoSegment* found = firstSegmentEndingAfter(&_VirtualVideoSegment::endGOPID, gop);
    if (!found)
        return kVirtualVideoNoSegment;
    const _VirtualVideoSegment segment = *found;
    int32_t status = 0;
    if (segment.asset)
        status = segment.asset->getNthGOPDescriptor(segment.srcFirstGOPID + (gop - segment.firstGOPID), desc);
    else
        setNilVideoAUDesc(desc, segment);
    patchVideoAUDesc(desc, segment);
    return status;
}

bool DVDVirtualVideoAsset::is_SEC_Required(const _VirtualVideoSegment* G) const
{
    if (!G || m_SegmentList.empty())
        return false;
    for (size_t i = 0; i < m_SegmentList.size(); ++i) {
        const _VirtualVideoSegment& s = m_SegmentList[i];
        if (!s.asset || s.startSCR != G->startSCR)
            continue;
        const bool lastOrBeforeGap = i + 1 == m_SegmentList.size() || !m_SegmentList[i + 1].asset;
        if (lastOrBeforeGap && !s.asset->hasH264VideoMedia())
            return true;
        return G->stillExpansionSCR != 0;
    }
    return false;
}

uint32_t DVDVirtualVideoAsset::get_NumberofSEC() const
{
    uint32_t count = 0;
    for (size_t i = 0; i < m_SegmentList.size(); ++i) {
        const _VirtualVideoSegment& s = m_SegmentList[i];
        if (s.asset && (i + 1 == m_SegmentList.size() || s.stillExpansionSCR != 0 || !m_SegmentList[i + 1].asset))
            ++count;
    }
    return count;
}

bool DVDVirtualVideoAsset::isTopFieldFirstAtGopID(uint64_t gop)
{
    const _VirtualVideoSegment* s = firstSegmentEndingAfter(&_VirtualVideoSegment::endGOPID, gop);
    if (!s)
        return true;
    return s->asset ? s->asset->isTopFieldFirstAtGopID(s->srcFirstGOPID + (gop - s->firstGOPID)) : false;
}

// ===================================================================================== reading

int32_t DVDVirtualVideoAsset::read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead, bool)
{
    QElapsedTimer timer;
    timer.start();
    uint64_t done = 0;
    int32_t status = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // Segment by segment: each part of the range is read from its source's file.
    while (numBytes > 0) {
        _VirtualVideoSegment s;
        if ((status = findSegmentAtFileOffset(filePos, &s)) != 0)
            break;
        if (!s.previewAsset) {
            status = kVirtualVideoBadRequest;
            break;
        }
        const uint64_t part = std::min(numBytes, s.endOffset - filePos);
        uint64_t got = 0;
        status = s.previewAsset->read(out + done, part, filePos - s.startOffset + s.srcStartOffset, &got);
        done += got;
        if (status != 0 || got < part)
            break;
        filePos += part;
        numBytes -= part;
    }
    if (pBytesRead)
        *pBytesRead = done;
    QAVAssetPerformanceRecorder::shared().recordTime(performanceRegistration(QStringLiteral("Read Access Unit")),
                                                     QStringLiteral("DVDVirtualVideoAsset"), QString(),
                                                     double(timer.nsecsElapsed()) / 1e9);
    return status;
}

QString DVDVirtualVideoAsset::sourceFileAt(uint64_t filePos) const
{
    _VirtualVideoSegment s;
    if (findSegmentAtFileOffset(filePos, &s) != 0 || !s.previewAsset)
        return QString();
    return s.previewAsset->sourceFileAt(filePos - s.startOffset + s.srcStartOffset);
}

int32_t DVDVirtualVideoAsset::startSequentialReadAtSCRTime(uint64_t time)
{
    for (const _VirtualVideoSegment& s : m_SegmentList)
        if (s.asset)
            s.asset->startSequentialReadAtSCRTime(time);
    return 0;
}

void DVDVirtualVideoAsset::stopSequentialRead()
{
    for (const _VirtualVideoSegment& s : m_SegmentList)
        if (s.asset)
            s.asset->stopSequentialRead();
}

int32_t DVDVirtualVideoAsset::writeVirtualVideoAssetToFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() > 1024)
        return kVirtualVideoExportCannotOpen;
    const int fd = Platform::openRegularFile(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return kVirtualVideoExportCannotOpen;
    m_ExportCancelled = false;
    const uint64_t total = _videoSpec->attributes(nullptr)->encodedFileSize;
    std::vector<uint8_t> buffer(kExportChunk);
    int32_t status = 0;
    uint64_t offset = 0;
    while (status == 0 && offset < total) {
        if (m_ExportCancelled) {
            status = kVirtualVideoExportCancelled;
            break;
        }
        m_FileWriteOffset = offset;
        uint64_t got = 0;
        status = read(buffer.data(), std::min<uint64_t>(kExportChunk, total - offset), offset, &got);
        if (status == 0 && got == 0)
            status = kVirtualVideoExportLengthDiffers;
        if (status != 0)
            break;
        for (uint64_t written = 0; written < got;) {
            const ssize_t n = ::write(fd, buffer.data() + written, got - written);
            if (n <= 0) {
                status = kVirtualVideoExportShortWrite;
                break;
            }
            written += uint64_t(n);
        }
        offset += got;
    }
    m_FileWriteOffset = 0;
    if (::close(fd) != 0 && status == 0)
        status = kVirtualVideoExportShortWrite;
    if (status != 0)
        ::unlink(name.constData()); // a partial stream is of no use to anyone
    return status;
}

uint32_t DVDVirtualVideoAsset::getExportToFileProgress() const
{
    uint64_t size = _videoSpec->attributes(nullptr)->encodedFileSize;
    TSAssert(size != 0);
    if (size == 0)
        size = 1;
    return uint32_t(std::floor(double(m_FileWriteOffset.load()) / double(size) * 100.0));
}

// ===================================================================================== thumbnails, validity, state

std::shared_ptr<Platform::Image> DVDVirtualVideoAsset::getThumbnailAtTime(uint64_t time, QSizeF size,
                                                                          bool displayField, bool)
{
    const _VirtualVideoSegment* s = firstSegmentEndingAfter(&_VirtualVideoSegment::endSCR, time);
    if (!s || !s->previewAsset)
        return nullptr;
    // Always made afresh: the cache knows the source's times, not this asset's.
    return s->previewAsset->getThumbnailAtTime(time - s->startSCR + s->srcStartSCR, size, displayField, false);
}

bool DVDVirtualVideoAsset::checkAssetValidity()
{
    const bool valid = DVDAllSourcesValid(m_SegmentList);
    m_IsValid = valid;
    setLocalValid(valid);
    return valid;
}

bool DVDVirtualVideoAsset::isReadyForUse()
{
    bool any = false;
    for (const _VirtualVideoSegment& s : m_SegmentList) {
        if (!s.asset)
            continue;
        s.asset->checkAssetValidity();
        if (!s.asset->isReadyForUse())
            return false;
        any = true;
    }
    return any;
}

bool DVDVirtualVideoAsset::isReadyForPreviewAfterTime(uint64_t time)
{
    bool answer = false;
    for (const _VirtualVideoSegment& s : m_SegmentList) {
        if (!s.previewAsset || s.endSCR <= time || isVimoVideoContainingAssetFormat(s.previewAsset->getAssetFormat()))
            continue;
        s.previewAsset->checkAssetValidity();
        answer = s.previewAsset->isReadyForUse();
        if (!answer)
            return false;
    }
    return answer;
}

bool DVDVirtualVideoAsset::containsOriginalAsset(const DVDAsset* asset) const
{
    for (const _VirtualVideoSegment& s : m_SegmentList)
        if (s.asset && s.asset.get() == asset)
            return true;
    return false;
}

DVDVideoAsset* DVDVirtualVideoAsset::originalAssetAtTime(uint64_t time) const
{
    if (time >= m_LastSegmentEndPTS)
        return nullptr;
    _VirtualVideoSegment s;
    findSegmentAtSCR(time, &s);
    return s.asset.get();
}

int32_t DVDVirtualVideoAsset::getPreviewAssetFormatAt(uint64_t time) const
{
    _VirtualVideoSegment s;
    findSegmentAtSCR(time, &s);
    return s.asset ? s.asset->getPreviewAssetFormat() : 0;
}

int32_t DVDVirtualVideoAsset::getPreviewAssetFormatAtSegmentIndex(size_t index) const
{
    if (index >= m_SegmentList.size() || !m_SegmentList[index].asset)
        return 0;
    return m_SegmentList[index].asset->getPreviewAssetFormat();
}

bool DVDVirtualVideoAsset::hasH264VideoMedia()
{
    for (size_t i = m_SegmentList.size(); i-- > 0;) {
        const int32_t format = getPreviewAssetFormatAtSegmentIndex(i);
        if (format != 0)
            return format == eASSETFORMAT_VIDEO_VIMO_H264;
    }
    return false;
}

int32_t DVDVirtualVideoAsset::getParsingLevel() const
{
    const int32_t level = DVDCombinedParsingLevel(m_SegmentList);
    const_cast<DVDVirtualVideoAsset*>(this)->m_ParsingLevel = level;
    return level;
}

int32_t DVDVirtualVideoAsset::getParsingState() const
{
    const int32_t state = DVDCombinedParsingState(m_SegmentList);
    const_cast<DVDVirtualVideoAsset*>(this)->m_ParsingState = state;
    return state;
}

QString DVDVirtualVideoAsset::description() const
{
    const int32_t format = _videoSpec->attributes(nullptr)->timeCodeFormat;
    auto seconds = [format](uint64_t t) { return DVDTimecode::createTimecode(format, t)->description(); };
    QString text = QStringLiteral("VirtualVideoAsset\nNumber Of Seqments:%1\tDuration:%2\n")
                       .arg(m_SegmentList.size())
                       .arg(seconds(m_VideoParamHeader.scrLength));
    for (size_t i = 0; i < m_SegmentList.size(); ++i) {
        const _VirtualVideoSegment& s = m_SegmentList[i];
        text += QStringLiteral("%1\tStart:%2\tDuration:%3\tExp:%4\t%5\n")
                    .arg(i)
                    .arg(seconds(s.startSCR))
                    .arg(seconds(s.srcEndSCR - s.srcStartSCR + s.stillExpansionSCR))
                    .arg(seconds(s.stillExpansionSCR))
                    .arg(s.asset ? s.asset->nameString() : QString());
    }
    return text;
}
