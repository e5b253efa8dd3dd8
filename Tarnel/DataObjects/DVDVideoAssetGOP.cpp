// GOP snapping, the angle-compatibility test, the decode-time lookup and the reading of coded access
// units: all built on the lookups of the asset kinds.
#include "DataObjects/DVDVideoAsset.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Bundle.h"

namespace {
constexpr uint64_t kSequenceEndInUnit = uint64_t(1) << 26;

QString errorText(const QString& key)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString text = bundle.localizedString(key, QString(), QStringLiteral("ErrorMessages"));
    return text.isEmpty() ? key : text;
}
} // namespace

bool DVDVideoAsset::adjustSCRToGOP(uint64_t* assetTime, int snap, bool forceMove, bool includeEndSCR)
{
    if (!assetTime)
        return false;
    _VideoAccessUnitDescriptor unit;
    if (getVideoAUDescAtScr(*assetTime, &unit) != 0)
        return false;
    const uint64_t delay = getInitialDelay();
    const uint64_t start = unit.gopInfo.gopStartPTS;
    const uint64_t end = unit.gopInfo.gopEndPTS;
    const uint64_t gop = unit.gopInfo.gopHeaderID;
    // Descriptor times are stream times; every comparison here uses the stream time of T.
    const uint64_t streamTime = *assetTime + delay;
    uint64_t result = start;

    auto nextGOPStart = [&](uint64_t* out, bool endIfNone, bool checkEnd) -> bool {
        _VideoAccessUnitDescriptor next;
        const int32_t status = getNthGOPDescriptor(gop + 1, &next);
        if (status == 0) {
            *out = next.gopInfo.gopStartPTS;
            return true;
        }
        if (status != kVideoAssetBeyondEnd || !endIfNone)
            return false;
        if (checkEnd && (next.gopInfo.gopHeaderID != gop || streamTime > next.gopInfo.gopEndPTS))
            return false;
        *out = end;
        return true;
    };

    switch (snap) {
    case 0:
        if (streamTime > start + (end - start) / 2 && !nextGOPStart(&result, includeEndSCR, true))
            return false;
        break;
    case 1: {
        const bool startsGOP = unit.pts == start;
        if ((!startsGOP || forceMove || (includeEndSCR && streamTime != start)) &&
            !nextGOPStart(&result, includeEndSCR, false))
            return false;
        break;
    }
    case -1:
        if (forceMove && gop > 1 && unit.pts == start) {
            _VideoAccessUnitDescriptor previous;
            if (getNthGOPDescriptor(gop - 1, &previous) != 0)
                return false;
            result = previous.gopInfo.gopStartPTS;
        }
        break;
    default:
        qWarning("adjustSCRToGOP: unknown snap mode %d", snap);
        break;
    }
    *assetTime = result >= delay ? result - delay : 0;
    return true;
}

uint64_t DVDVideoAsset::getVideoGopIDAtScr(uint64_t assetTime, bool returnNextGOPifOutOfBounds)
{
    if (assetTime < _videoSpec->duration()) {
        _VideoAccessUnitDescriptor unit;
        return getVideoAUDescAtScr(assetTime, &unit) == 0 ? unit.gopInfo.gopHeaderID : 0;
    }
    return returnNextGOPifOutOfBounds ? uint64_t(m_VideoParamHeader.numGOPHeaders) + 1 : 0;
}

void DVDVideoAsset::recordCompatibilityError(uint32_t status, DVDVideoAsset* other, uint64_t last)
{
    QString key = QStringLiteral("General_Asset_Error");
    QString name = QStringLiteral("DVDVideoAssetError");
    if (status == uint32_t(kVideoAssetGOPLengthsDiffer)) {
        key = QStringLiteral("Gops_have_different_Lengths");
        name = QStringLiteral("DVDVideoAssetIncompatibleGOPLengthError");
    } else if (status == uint32_t(kVideoAssetIncompatibleGOPStructure)) {
        key = QStringLiteral("Incompatible_GOP_Structure");
        name = QStringLiteral("DVDVideoAssetIncompatibleGOPStructureError");
    }
    try {
        const auto timecode = DVDTimecode::createTimecode(other->_videoSpec->timeCodeFormat(), last);
        auto error = DVDError::errorWithFormat(QStringLiteral("%@ %@ %@"), errorText(key),
                                               errorText(QStringLiteral("Last_Valid_Time_Code_At")),
                                               timecode ? timecode->stringValueNoBreak() : QString());
        error->setName(name);
        DVDErrorContext::currentErrorContext().recordError(error);
    } catch (...) {
        // The answer matters more than its record.
    }
}

uint32_t DVDVideoAsset::isAngleCompatible(DVDVideoAsset* other, uint64_t inSelf, uint64_t outSelf, uint64_t inOther,
                                          uint64_t outOther, bool acceptGaps, uint64_t* lastCompatibleSCR)
{
    uint64_t last = 0;
    if (lastCompatibleSCR)
        *lastCompatibleSCR = 0;
    if (!other)
        return uint32_t(kVideoAssetIncompatibleGOPStructure);
    const uint64_t delayA = getInitialDelay(), delayB = other->getInitialDelay();
    auto answer = [&](uint32_t status) {
        if (lastCompatibleSCR)
            *lastCompatibleSCR = last;
        if (status != 0)
            recordCompatibilityError(status, other, last);
        return status;
    };
    auto relEnd = [](const _VideoAccessUnitDescriptor& d, uint64_t delay, uint64_t in) {
        const uint64_t end = d.gopInfo.gopEndPTS >= delay ? d.gopInfo.gopEndPTS - delay : 0;
        return end >= in ? end - in : 0;
    };

    _VideoAccessUnitDescriptor a, b;
    if (getVideoAUDescAtScr(inSelf, &a) != 0 || other->getVideoAUDescAtScr(inOther, &b) != 0)
        return answer(uint32_t(kVideoAssetNoAccessUnit));
    uint64_t ua = a.gopInfo.gopHeaderFirstPicID, ub = b.gopInfo.gopHeaderFirstPicID;
    if (getVideoAUDescAtScr(outSelf ? outSelf - 1 : 0, &a) != 0 ||
        other->getVideoAUDescAtScr(outOther ? outOther - 1 : 0, &b) != 0)
        return answer(uint32_t(kVideoAssetNoAccessUnit));
    const uint64_t endA = a.gopInfo.gopEndPTS >= delayA ? a.gopInfo.gopEndPTS - delayA : 0;
    const uint64_t endB = b.gopInfo.gopEndPTS >= delayB ? b.gopInfo.gopEndPTS - delayB : 0;
    const bool misaligned = outSelf != endA || outOther != endB;
    uint64_t ca = inSelf, cb = inOther;

    while (ca < endA) {
        if (ca - inSelf != cb - inOther)
            return answer(uint32_t(kVideoAssetGOPLengthsDiffer));
        last = cb;
        if (getVideoAUDescAtauID(ua, &a) != 0 || other->getVideoAUDescAtauID(ub, &b) != 0)
            return answer(uint32_t(kVideoAssetNoAccessUnit));
        const uint64_t ra = relEnd(a, delayA, inSelf), rb = relEnd(b, delayB, inOther);
        const uint64_t sa = a.gopInfo.gopSize, sb = b.gopInfo.gopSize;
        const bool gapA = a.userData == kGapUserData, gapB = b.userData == kGapUserData;
        if (!gapA && !gapB) {
            if (sa != sb)
                return answer(uint32_t(kVideoAssetIncompatibleGOPStructure));
            ca = inSelf + ra;
            cb = inOther + rb;
            ua += sa;
            ub += sb;
        } else if (!gapA && gapB) {
            if (!acceptGaps || ra > rb)
                return answer(uint32_t(kVideoAssetIncompatibleGOPStructure));
            ua += sa;
            ca = inSelf + ra;
            if (ra == rb)
                ub += sb;
            cb = inOther + ra;
        } else if (gapA && !gapB) {
            if (!acceptGaps || ra < rb)
                return answer(uint32_t(kVideoAssetIncompatibleGOPStructure));
            ub += sb;
            cb = inOther + rb;
            if (ra == rb)
                ua += sa;
            ca = inSelf + rb;
        } else if (ra == rb) {
            ua += sa;
            ub += sb;
            ca = inSelf + rb;
            cb = inOther + rb;
        } else if (ra < rb) {
            ua += sa;
            ca = inSelf + ra;
            cb = inOther + ra;
        } else {
            ub += sb;
            ca = inSelf + rb;
            cb = inOther + rb;
        }
        if (sa == 0 && sb == 0)
            return answer(uint32_t(kVideoAssetNoAccessUnit)); // a damaged record would never advance
    }
    if (ca - inSelf != cb - inOther)
        return answer(uint32_t(kVideoAssetGOPLengthsDiffer));
    last = cb;
    if (ca == endA && cb == endB && !misaligned)
        return answer(0);
    return answer(uint32_t(kVideoAssetIncompatibleGOPStructure));
}

int32_t DVDVideoAsset::getVideoAUDescAtDts(uint64_t dts, _VideoAccessUnitDescriptor* desc)
{
    _VideoAccessUnitDescriptor d;
    int32_t status = getVideoAUDescAtScr(dts, &d);
    if (status != 0)
        return status;
    if (d.dts != dts) {
        while (d.dts > dts && d.auID != 0) {
            if ((status = getVideoAUDescAtauID(d.auID - 1, &d)) != 0)
                return status;
        }
        while (d.dts < dts) {
            const uint64_t next = d.auID + 1;
            _VideoAccessUnitDescriptor n;
            status = getVideoAUDescAtauID(next, &n);
            if (status != 0) {
                if (next >= _videoSpec->totalFrames())
                    status = getVideoAUDescAtScr(dts ? dts - 1 : 0, &d);
                break;
            }
            d = n;
        }
        if (status == 0 && d.dts > dts && d.auID != 0)
            status = getVideoAUDescAtauID(d.auID - 1, &d);
    }
    if (desc)
        *desc = d;
    return status;
}

int32_t DVDVideoAsset::readVideoData(uint8_t* buffer, uint64_t maxNumBytes, uint64_t fromDTS, uint64_t* toDTS,
                                     uint64_t* pBytesRead, uint64_t* nextAU)
{
    uint64_t done = 0;
    if (pBytesRead)
        *pBytesRead = 0;
    if (!buffer || !toDTS)
        return kVideoAssetNoStream;
    if (fromDTS >= *toDTS)
        return kVideoAssetEmptyDTSRange;
    uint64_t t = fromDTS;
    int32_t status = 0;
    do {
        _VideoAccessUnitDescriptor d;
        if ((status = getVideoAUDescAtDts(t, &d)) != 0)
            break;
        uint64_t count = fullByteCount(d);
        if ((d.userData & kSequenceEndInUnit) && count >= 4)
            count -= 4;
        if (count > maxNumBytes - done) {
            if (done == 0)
                status = kVideoAssetBufferTooSmall;
            break;
        }
        uint64_t got = 0;
        status = readStream(buffer + done, count, d.offset, &got);
        // A source shorter than its parse (cut under the asset) is a failed read: what arrived is
        // counted, and the caller learns that the rest is missing.
        done += got;
        if (status != 0)
            break;
        t += d.duration;
        if (nextAU)
            *nextAU = d.auID;
        if (d.duration == 0)
            break;
    } while (t < *toDTS);
    if (pBytesRead)
        *pBytesRead = done;
    *toDTS = t;
    return status;
}

int32_t DVDVideoAsset::readVideoData(uint8_t* buffer, uint64_t maxNumBytes, uint64_t* atAU, uint64_t atDTS,
                                     uint64_t* targetDTS, uint64_t* pBytesRead)
{
    if (pBytesRead)
        *pBytesRead = 0;
    if (!buffer || !atAU || !targetDTS)
        return kVideoAssetNoStream;
    _VideoAccessUnitDescriptor d;
    int32_t status = getVideoAUDescAtauID(*atAU, &d);
    if (status != 0)
        return status;
    uint64_t t = atDTS + d.duration;
    if (fullByteCount(d) > maxNumBytes)
        return kVideoAssetBufferTooSmall;
    uint64_t done = 0;
    while (t < *targetDTS) {
        uint64_t count = fullByteCount(d);
        if ((d.userData & kSequenceEndInUnit) && count >= 4)
            count -= 4;
        uint64_t got = 0;
        status = readStream(buffer + done, count, d.offset, &got);
        done += got;
        if (status != 0)
            break; // a short read too: the source no longer holds what its parse found
        if (d.gopInfo.gopSize == 1 && t < d.gopInfo.gopEndPTS) {
            t += d.duration; // a still picture repeated to the end of its group
            if (d.duration == 0)
                break;
        } else {
            ++*atAU;
            if ((status = getVideoAUDescAtauID(*atAU, &d)) != 0)
                break;
            t = d.dts;
        }
        if (done + fullByteCount(d) > maxNumBytes)
            break;
    }
    if (pBytesRead)
        *pBytesRead = done;
    *targetDTS = t;
    return status;
}
