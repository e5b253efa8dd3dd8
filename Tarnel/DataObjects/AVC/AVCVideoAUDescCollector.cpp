#include "DataObjects/AVC/AVCVideoAUDescCollector.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <limits>

namespace {
const QString kAVCAssetLog = QStringLiteral("VEZI_AVCAssetLog");
}

AVCVideoAUDescCollector::AVCVideoAUDescCollector(std::shared_ptr<AVCAccessUnitReceiver> infoRecord)
    : _infoRecord(std::move(infoRecord))
{
    TSSetLogDetailLevelFromDefault(kAVCAssetLog, kAVCAssetLog);
}

void AVCVideoAUDescCollector::auStarted(uint64_t auID, uint64_t byteOffset, bool isGOVUStartableAU)
{
    _curAU = std::make_unique<AVCAccessUnit>();
    _curAU->setauID(auID);
    _curAU->setauOffset(byteOffset);
    _curAU->setisGOVUStartableAU(isGOVUStartableAU);
}

void AVCVideoAUDescCollector::setCurrentAUDuration(uint64_t duration, uint64_t dts, uint64_t pts)
{
    if (!_curAU)
        return;
    _curAU->setauDuration(duration);
    _curAU->setauDTS(dts);
    _curAU->setauPTS(pts);
    if (_curAU->isGOVUStartableAU()) {
        _prevGOVUStartDTS = _curGOVUStartDTS;
        _prevGOVUStartPTS = _curGOVUStartPTS;
        _curGOVUStartDTS = dts;
        _curGOVUStartPTS = pts;
    }
}

void AVCVideoAUDescCollector::setCurrentAUNalRefIdc(uint8_t nalRefIdc, uint8_t auType)
{
    if (!_curAU)
        return;
    _curAU->setnal_ref_idc_value(nalRefIdc);
    _curAU->setauType(auType);
}

void AVCVideoAUDescCollector::setCurrentAUNumberOfFields(uint8_t numberOfFields, bool repeatField)
{
    if (!_curAU)
        return;
    _curAU->setnumberOfFields(numberOfFields);
    _curAU->setrepeatField(repeatField);
}

bool AVCVideoAUDescCollector::auFinished(uint64_t auID, uint64_t byteOffset)
{
    if (!_curAU || _curAU->auID() != auID) {
        TSLog(kAVCAssetLog, 0, QStringLiteral("AVC collector: access unit %llu closed but not open"),
              (unsigned long long)auID);
        return false;
    }
    _curAU->setauSize(uint32_t(byteOffset - _curAU->auOffset()));
    if (_curAU->isGOVUStartableAU())
        flushToFile();
    if (_auArray.capacity() == 0)
        _auArray.reserve(30);
    _auArray.push_back(*_curAU);
    _curAU.reset();
    return true;
}

void AVCVideoAUDescCollector::lastAUFinishedAtByteOffset(uint64_t byteOffset)
{
    if (_curAU) {
        _curAU->setisEOSFrame(true);
        auFinished(_curAU->auID(), byteOffset);
    }
    flushToFile();
}

void AVCVideoAUDescCollector::flushToFile()
{
    if (_auArray.empty())
        return;
    _updateGOVUInfoForAllAUs();
    if (_infoRecord)
        for (const AVCAccessUnit& au : _auArray)
            _infoRecord->addAU(au);
    _auArray.clear();
}

void AVCVideoAUDescCollector::_adjustVimoPrecisionForAU(AVCAccessUnit& au)
{
    // Movie times converted to 27 MHz may be off by a tick or two against the previous GOVU's end.
    const uint64_t pts = au.auPTS();
    const uint64_t difference = pts > _prevGOVUEndPTS ? pts - _prevGOVUEndPTS : _prevGOVUEndPTS - pts;
    if (difference == 0 || difference > 2)
        return;
    TSLog(kAVCAssetLog, 0, QStringLiteral("Assertion failed: %s"), "_prevGOVUEndPTS == [au auPTS]");
    au.setauPTS(_prevGOVUEndPTS);
    au.setauDuration(au.auDuration() + (pts - _prevGOVUEndPTS)); // wraps back for a PTS that was early
}

void AVCVideoAUDescCollector::_updateGOVUInfoForAllAUs()
{
    AVCAccessUnit& first = _auArray.front();
    _adjustVimoPrecisionForAU(first);
    const uint64_t firstEncodedID = first.auID();
    const uint64_t startOffset = first.auOffset();
    uint64_t startPTS = first.auPTS();
    uint64_t endPTS = first.auPTS() + first.auDuration();
    uint64_t firstDisplayID = first.auID();
    ++_curGOVUHeaderID;

    uint64_t bytes = 0;
    for (AVCAccessUnit& au : _auArray) {
        _adjustVimoPrecisionForAU(au);
        if (au.auPTS() < startPTS) {
            startPTS = au.auPTS();
            firstDisplayID = au.auID();
        }
        endPTS = std::max(endPTS, au.auPTS() + au.auDuration());
        bytes += au.auSize();
    }
    // A GOVU of zero duration has no rate.
    const uint64_t span = endPTS - startPTS;
    const unsigned __int128 rate = span ? (unsigned __int128)bytes * 216000000u / span : 0;
    const uint32_t bitrate = rate > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(rate);

    for (AVCAccessUnit& au : _auArray) {
        au.setgovuSize(uint32_t(_auArray.size()));
        au.setgovuBitrate(bitrate);
        au.setgovu1stDisplayAUID(firstDisplayID);
        au.setgovu1stEncodedAUID(firstEncodedID);
        au.setgovuStartOffset(startOffset);
        au.setgovuStartPTS(startPTS);
        au.setgovuEndPTS(endPTS);
        au.setgovuHeaderID(_curGOVUHeaderID);
    }
    _prevGOVUEndPTS = endPTS;
}
