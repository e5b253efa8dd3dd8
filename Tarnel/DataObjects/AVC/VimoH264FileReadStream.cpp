#include "DataObjects/AVC/VimoH264FileReadStream.h"

#include "DataObjects/AVC/AVCVideoInfoRecord.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/BufferStream.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Pellador/VimoSamples.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const QString kVimoH264FileReadStreamAVCAssetLog = QStringLiteral("VEZI_AVCAssetLog");
constexpr int64_t kOutputMargin = 50000;
constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};
// More descriptions than this are not looked for.
constexpr uint32_t kMaxSampleDescriptions = 64;

uint32_t bigEndian(const uint8_t* p, uint32_t n)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The messages of an SEI unit (its NAL header byte first), unescaped: `visit` gets each one's type and
// payload bytes and answers true to stop. False when the unit ends inside a message header.
template <typename Visit>
bool forEachSEIMessage(const uint8_t* data, uint32_t length, Visit visit)
{
    std::vector<uint8_t> rbsp;
    rbsp.reserve(length);
    int zeros = 0;
    for (uint32_t i = 1; i < length; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(data[i]);
    }
    size_t p = 0;
    // Messages until the trailing bits (a last byte of 0x80).
    while (p + 1 < rbsp.size()) {
        uint32_t type = 0, size = 0;
        while (p < rbsp.size() && rbsp[p] == 0xFF)
            type += rbsp[p++];
        if (p >= rbsp.size())
            return false;
        type += rbsp[p++];
        while (p < rbsp.size() && rbsp[p] == 0xFF)
            size += rbsp[p++];
        if (p >= rbsp.size())
            return false;
        size += rbsp[p++];
        const size_t available = std::min<size_t>(size, rbsp.size() - p);
        if (visit(type, rbsp.data() + p, available))
            return true;
        p += size;
    }
    return true;
}

// Whether an SEI unit carries a buffering-period or picture-timing message. The converted stream writes
// both anew for the HRD of the rewritten SPS; the source's own, read under that SPS, would describe
// other delays.
bool h264SEICarriesTimingMessage(const uint8_t* data, uint32_t length)
{
    bool found = false;
    forEachSEIMessage(data, length, [&](uint32_t type, const uint8_t*, size_t) {
        found = type == 0 || type == 1;
        return found;
    });
    return found;
}

// The pic_struct of an SEI unit's picture-timing message, read under the source's SPS; -1 without one.
int32_t h264SEIPicStruct(const uint8_t* data, uint32_t length, const SPSNALUnit::SourcePictureTiming& layout)
{
    if (!layout.picStructPresent)
        return -1;
    int32_t picStruct = -1;
    forEachSEIMessage(data, length, [&](uint32_t type, const uint8_t* payload, size_t size) {
        if (type != 1)
            return false;
        size_t bit = 0;
        auto read = [&](int count) {
            uint32_t value = 0;
            for (int i = 0; i < count; ++i, ++bit)
                value = (value << 1) | ((payload[bit / 8] >> (7 - bit % 8)) & 1u);
            return value;
        };
        const size_t skipped = layout.delaysPresent ? layout.cpbRemovalDelayLength + layout.dpbOutputDelayLength : 0;
        if (skipped + 4 <= size * 8) {
            bit = skipped;
            const uint32_t value = read(4);
            picStruct = value <= 8 ? int32_t(value) : -1;
        }
        return true;
    });
    return picStruct;
}

} // namespace

VimoH264FileReadStream::VimoH264FileReadStream(int32_t bufferSize, bool forParsing,
                                               std::shared_ptr<AVCVideoInfoRecord> infoRecord)
    : VimoVideoFileReadStream(bufferSize > 0 ? bufferSize : kDefaultBufferSize), _infoRecord(std::move(infoRecord))
{
    _inputBuffer.resize(size_t(bufferCapacity()));
    if (forParsing && _infoRecord)
        _parserDelegate = std::make_unique<AVCVideoAUDescCollector>(_infoRecord);
    TSSetLogDetailLevelFromDefault(kVimoH264FileReadStreamAVCAssetLog, kVimoH264FileReadStreamAVCAssetLog);
}

VimoH264FileReadStream::~VimoH264FileReadStream()
{
    closeFile();
}

int32_t VimoH264FileReadStream::openFile(const QString& path, int32_t mode, int32_t videoTrackIndex,
                                         int64_t firstDecodeTime, int64_t maxDecodeTime)
{
    closeFile();
    _path = path;
    _fileSize = QFileInfo(path).size();
    _streamError = 0;
    _streamErrorText.clear();
    _sampleDataToBeParsed = 0;
    _samplesConverted = 0;
    return VimoVideoFileReadStream::openFile(path, mode, videoTrackIndex, firstDecodeTime, maxDecodeTime);
}

void VimoH264FileReadStream::closeFile()
{
    VimoVideoFileReadStream::closeFile();
    disposePreExistingNALU();
    _imageDesc = {};
    _haveImageDesc = false;
    _avcDecoderConfigInfo = {};
    _cachedSampleDescriptionIndex = 0;
    _numSampleDescriptionCount = 0;
}

void VimoH264FileReadStream::fail(int32_t status, const QString& why)
{
    if (_streamError)
        return;
    _streamError = status;
    _streamErrorText = QStringLiteral("%1: %2").arg(_path, why);
    TSLog(kVimoH264FileReadStreamAVCAssetLog, 0, QStringLiteral("H.264 stream refused: %@"), _streamErrorText);
    if (_parserDelegate)
        _parserDelegate->setError(uint32_t(status));
}

void VimoH264FileReadStream::setBufferSize(int64_t size)
{
    if (size < 0 || (_fileSize > 0 && size > _fileSize)) {
        fail(kH264StreamMalformed, QStringLiteral("a sample of %1 bytes is larger than the file").arg(size));
        return; // the base reads nothing that does not fit
    }
    const int64_t window = size + kOutputMargin;
    if (int64_t(_inputBuffer.size()) < window)
        _inputBuffer.resize(size_t(window));
    VimoVideoFileReadStream::setBufferSize(window);
}

// ===================================================================================== descriptions

void VimoH264FileReadStream::didOpenFileWithMedia(QAVVimoMedia media, uint32_t sourceType)
{
    VimoVideoFileReadStream::didOpenFileWithMedia(media, sourceType);
    if (sourceType != Platform::fourCC("avc1"))
        return;
    const int64_t samples = QAVVimoGetMediaSampleCount(media);
    const int64_t duration = QAVVimoGetMediaDisplayDuration(media);
    const double rate = duration > 0 ? double(samples) * QAVVimoGetMediaTimeScale(media) / double(duration) : 0;
    _seqTimingInfo = {27000000, NALUnit::numUnitsInTickFromFrameRate(rate)};
    Platform::MediaSampleDescription probe;
    _numSampleDescriptionCount = 0;
    while (_numSampleDescriptionCount < kMaxSampleDescriptions &&
           QAVVimoGetMediaImageDescription(media, _numSampleDescriptionCount + 1, &probe) == 0)
        ++_numSampleDescriptionCount;
    updateToCurrentMediaSampleDescription(1);
}

bool VimoH264FileReadStream::updateToCurrentMediaSampleDescription(uint32_t index)
{
    if (!isValidDescriptionIndex(index)) {
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "isValidDescriptionIndex");
        return false;
    }
    _cachedSampleDescriptionIndex = index;
    _avcDecoderConfigInfo = {};
    _haveImageDesc = QAVVimoGetMediaImageDescription(media(), index, &_imageDesc) == 0;
    if (!_haveImageDesc)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(_imageDesc.avcC.constData());
    const size_t n = size_t(_imageDesc.avcC.size());
    AVCDecoderConfigInfo info;
    auto broken = [&](const char* what) {
        fail(kH264StreamMalformed, QStringLiteral("the 'avcC' record is damaged (%1)").arg(QLatin1String(what)));
        return false;
    };
    if (n < 7)
        return broken("shorter than its header");
    info.baseInfo = {p[0], p[1], p[2], p[3], uint8_t(p[4] & 3), uint8_t(p[5] & 0x1F)};
    size_t at = 6;
    // Length-prefixed parameter sets; each must lie inside the record.
    auto sets = [&](uint32_t count, uint16_t* firstLength, const uint8_t** first) {
        for (uint32_t i = 0; i < count; ++i) {
            if (at + 2 > n)
                return false;
            const uint16_t length = uint16_t(bigEndian(p + at, 2));
            at += 2;
            if (length == 0 || at + length > n)
                return false;
            if (i == 0) {
                *firstLength = length;
                *first = p + at;
            }
            at += length;
        }
        return true;
    };
    if (!sets(info.baseInfo.numOfSequenceParameterSets, &info.firstSPSLength, &info.firstSPS))
        return broken("sequence parameter set lengths");
    if (at >= n)
        return broken("no picture parameter set count");
    info.numOfPictureParameterSets = p[at++];
    if (!sets(info.numOfPictureParameterSets, &info.firstPPSLength, &info.firstPPS))
        return broken("picture parameter set lengths");
    _avcDecoderConfigInfo = info;
    return true;
}

void VimoH264FileReadStream::disposePreExistingNALU()
{
    _spsNALU.reset();
    _ppsNALU.reset();
    _seiBufNALU.reset();
}

std::shared_ptr<SPSNALUnit> VimoH264FileReadStream::spsNALU(uint32_t* length, uint64_t auID)
{
    if (length)
        *length = 0;
    if (!_spsNALU) {
        // No 'avc1' description: there is nothing to rewrite.
        if (!_haveImageDesc || !_avcDecoderConfigInfo.firstSPS)
            return nullptr;
        AVCImageDescription image;
        image.width = _imageDesc.width;
        image.height = _imageDesc.height;
        uint32_t made = 0;
        auto sps = std::make_shared<SPSNALUnit>();
        const int32_t status = sps->init(made, auID, _seqTimingInfo, _avcDecoderConfigInfo.firstSPS,
                                         _avcDecoderConfigInfo.firstSPSLength, image);
        _spsRefusal = sps->refusal();
        _spsRefusedField = sps->refusedField();
        if (status != 0)
            return nullptr;
        _spsNALU = std::move(sps);
    }
    if (length)
        *length = _spsNALU->length();
    return _spsNALU;
}

std::shared_ptr<PPSNALUnit> VimoH264FileReadStream::ppsNALU(uint32_t* length, const _VimoVideoSampleInfo& sample)
{
    if (length)
        *length = 0;
    if (!_ppsNALU) {
        if (!_avcDecoderConfigInfo.firstPPS)
            return nullptr;
        uint32_t made = 0;
        _ppsNALU = PPSNALUnit::createPPSNALU(made, sample, _seqTimingInfo, _avcDecoderConfigInfo.firstPPS,
                                             _avcDecoderConfigInfo.firstPPSLength);
        if (!_ppsNALU)
            return nullptr;
    }
    if (length)
        *length = _ppsNALU->length();
    return _ppsNALU;
}

std::shared_ptr<SEIBufferingPeriodNALUnit> VimoH264FileReadStream::seiBufNALU(uint32_t* length, uint64_t auID,
                                                                           uint32_t seqParameterSetID)
{
    if (length)
        *length = 0;
    if (!_seiBufNALU) {
        uint32_t made = 0;
        _seiBufNALU = SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(made, auID, seqParameterSetID);
        if (!_seiBufNALU)
            return nullptr;
    } else if (_seiBufNALU->seqParameterSetID() != seqParameterSetID) {
        _seiBufNALU->setSeqParameterSetID(seqParameterSetID);
        if (_seiBufNALU->status() != 0) {
            _seiBufNALU.reset();
            return nullptr;
        }
    }
    if (length)
        *length = _seiBufNALU->length();
    return _seiBufNALU;
}

void VimoH264FileReadStream::setSEIBufNALU(uint32_t* length, uint32_t initialCpbRemovalDelay,
                                           uint32_t initialCpbRemovalDelayOffset)
{
    uint32_t made = 0;
    _seiBufNALU = SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(made, initialCpbRemovalDelay,
                                                                         initialCpbRemovalDelayOffset);
    if (length)
        *length = _seiBufNALU ? made : 0;
}

// ===================================================================================== parsing

void VimoH264FileReadStream::startParsing()
{
    if (!_parserDelegate)
        _parserDelegate = std::make_unique<AVCVideoAUDescCollector>();
    setBytePosition(0);
}

int32_t VimoH264FileReadStream::parseNextSample(uint32_t* percent)
{
    const uint64_t before = _samplesConverted;
    if (!_streamError)
        setBytePosition(int64_t(_sampleDataToBeParsed));
    const uint64_t count = std::max<uint64_t>(sampleCount(), 1);
    const uint64_t current = _parserDelegate ? _parserDelegate->currentAUID() : 0;
    if (percent)
        *percent = uint32_t(std::min<uint64_t>(100, (current + 1) * 100 / count));
    if (_parserDelegate && _parserDelegate->getError())
        return int32_t(_parserDelegate->getError());
    if (_streamError)
        return _streamError;
    if (_samplesConverted != before)
        return 0;
    if (percent)
        *percent = 100;
    return kH264ParseComplete;
}

void VimoH264FileReadStream::stopParsing(uint64_t* bytes, uint64_t* govuCount)
{
    if (_parserDelegate) {
        _parserDelegate->lastAUFinishedAtByteOffset(_sampleDataToBeParsed);
        if (govuCount)
            *govuCount = _parserDelegate->currentGOVUHeaderID();
    } else if (govuCount) {
        *govuCount = 0;
    }
    _parserDelegate.reset();
    if (bytes)
        *bytes = _sampleDataToBeParsed;
    _sampleDataToBeParsed = 0;
}

// ===================================================================================== GOVUs

bool VimoH264FileReadStream::canStartGOVUWithSampleFlags(uint32_t flags)
{
    return !(flags & kQAVVimoSampleNotSync) || (flags & kQAVVimoSamplePartialSync) ||
           (flags & kQAVVimoSampleIntraOnly);
}

bool VimoH264FileReadStream::determineStartOfGOVU(uint64_t, uint32_t sampleFlags) const
{
    return canStartGOVUWithSampleFlags(sampleFlags);
}

std::shared_ptr<AVCAccessUnit> VimoH264FileReadStream::govu1stAUForAUID(uint64_t auID, AVCVideoInfoRecord* record) const
{
    std::shared_ptr<AVCAccessUnit> unit, first;
    if (!record || record->getAU(&unit, auID) != 0 || !unit || record->getAU(&first, unit->govu1stEncodedAUID()) != 0) {
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "!err");
        return nullptr;
    }
    return first;
}

int32_t VimoH264FileReadStream::didSeekToAUID(uint64_t auID, uint64_t totalBytesRead)
{
    if (isParsing())
        return 0;
    if (!_infoRecord) {
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "_infoRecord");
        return 0;
    }
    // Where the sample's converted bytes end: the record's next unit starts after the filler that closes
    // this GOVU, which the next sample's conversion writes first.
    uint64_t lastID = 0;
    _AVCVideoAccessUnitDescriptor last, next;
    int32_t err = _infoRecord->_getLastAUDescFromRecord(&lastID, &last);
    uint64_t end = 0;
    if (err == 0 && auID < lastID) {
        err = _infoRecord->_getAUDescFromRecord(auID + 1, &next);
        uint32_t fillerLength = 0;
        if (next.isGOVUStartableAU && !_fillerDataNALU)
            _fillerDataNALU = NALUnit::createFillerDataNALU(fillerLength);
        const uint64_t filler = next.isGOVUStartableAU && _fillerDataNALU ? _fillerDataNALU->length() + 4 : 0;
        end = next.auOffset - filler;
    } else if (err == 0) {
        end = last.auOffset + last.auSize;
    }
    if (err != 0 || end < totalBytesRead) {
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), err ? "err==DVDASSET_NO_ERR" : "seqOffset >= totalBytesRead");
        return 0;
    }
    return int32_t(end - totalBytesRead);
}

// ===================================================================================== units of a sample

bool VimoH264FileReadStream::getNextNALU(InputNAL* unit)
{
    const uint32_t prefix = uint32_t(_avcDecoderConfigInfo.baseInfo.lengthSizeMinusOne) + 1;
    if (_inputSize - _inputPos <= prefix)
        return false;
    const uint32_t length = bigEndian(_inputBuffer.data() + _inputPos, prefix);
    if (length == 0)
        return false;
    if (length > _inputSize - _inputPos - prefix) {
        fail(kH264StreamMalformed, QStringLiteral("a NAL unit of %1 bytes runs past the end of its sample").arg(length));
        return false;
    }
    unit->data = _inputBuffer.data() + _inputPos + prefix;
    unit->length = length;
    unit->type = unit->data[0] & 0x1F;
    unit->refIdc = uint8_t((unit->data[0] >> 5) & 3);
    _inputPos += prefix + length;
    return true;
}

int32_t VimoH264FileReadStream::primaryPictureTypeFromSliceType(int32_t sliceType)
{
    switch (sliceType) {
    case 2: case 7: return 0;
    case 0: case 5: return 1;
    case 1: case 6: return 2;
    case 4: case 9: return 3;
    case 3: case 8: return 4;
    default: return -1;
    }
}

int32_t VimoH264FileReadStream::primaryPictureTypeFromSlice(const InputNAL& unit, int32_t* sliceType, uint8_t* nalRefIdc)
{
    auto buffer = std::make_shared<BufferStream>(const_cast<uint8_t*>(unit.data), int64_t(unit.length));
    auto nal = NALUnit::initWithInputBitStream(std::make_shared<BitStream>(buffer));
    int32_t type = -1;
    uint8_t refIdc = unit.refIdc;
    if (!nal)
        return 0;
    nal->setLength(unit.length);
    if (nal->parseNALUForSliceType(type, refIdc) != 0)
        return 0;
    if (sliceType)
        *sliceType = type;
    if (nalRefIdc)
        *nalRefIdc = refIdc;
    return std::max(primaryPictureTypeFromSliceType(type), 0);
}

int32_t VimoH264FileReadStream::primaryPictureTypeByScanningAllSlices(int32_t* sliceType, uint8_t* nalRefIdc)
{
    // The first slice decides: every slice of a picture coded by this system's sources is of one kind.
    const size_t saved = _inputPos;
    int32_t result = -1;
    InputNAL unit;
    while (getNextNALU(&unit)) {
        if (unit.type == kNALTypeSliceNonIDR || unit.type == kNALTypeSliceDataA || unit.type == kNALTypeSliceIDR) {
            result = primaryPictureTypeFromSlice(unit, sliceType, nalRefIdc);
            break;
        }
    }
    _inputPos = saved;
    return result;
}

void VimoH264FileReadStream::putNALUData(const uint8_t* data, uint32_t length)
{
    _output.insert(_output.end(), kStartCode, kStartCode + 4);
    _output.insert(_output.end(), data, data + length);
}

void VimoH264FileReadStream::putNALU(const NALUnit* unit)
{
    if (unit && unit->pData() && unit->length())
        putNALUData(unit->pData(), unit->length());
}

void VimoH264FileReadStream::putFiller()
{
    if (!_fillerDataNALU) {
        uint32_t length = 0;
        _fillerDataNALU = NALUnit::createFillerDataNALU(length);
    }
    putNALU(_fillerDataNALU.get());
}

int32_t VimoH264FileReadStream::deliver(uint32_t rawBytes)
{
    const int64_t converted = int64_t(_output.size());
    if (converted > int64_t(mWindow.size())) {
        // The window is reallocated empty; the base sets its size to what is delivered.
        VimoVideoFileReadStream::setBufferSize(converted);
        if (converted > int64_t(mWindow.size()))
            return -int32_t(rawBytes);
        // The base now reads samples up to the new capacity into the input buffer.
        if (int64_t(_inputBuffer.size()) < bufferCapacity())
            _inputBuffer.resize(size_t(bufferCapacity()));
    }
    if (converted > 0)
        std::memcpy(windowBuffer(), _output.data(), size_t(converted));
    return int32_t(converted - int64_t(rawBytes));
}

int32_t VimoH264FileReadStream::didFillBufferWithMediaSample(const _VimoVideoSampleInfo& info, uint32_t bytesRead)
{
    ++_samplesConverted;
    _output.clear();
    _inputPos = 0;
    _inputSize = std::min<size_t>(bytesRead, _inputBuffer.size());
    // Where this sample starts in the converted stream.
    const uint64_t sampleStart = uint64_t(getBytePosition() - mBufferStream.getBytePosition());
    auto position = [&] { return sampleStart + _output.size(); };
    // A sample that cannot be converted delivers nothing: no raw bytes reach the converted stream.
    auto finish = [&](bool converted) -> int32_t {
        const int32_t extra = converted ? deliver(bytesRead) : -int32_t(bytesRead);
        _sampleDataToBeParsed = sampleStart + uint64_t(int64_t(bytesRead) + extra);
        return extra;
    };
    if (_streamError)
        return finish(false);

    const bool start = determineStartOfGOVU(info.auID, info.sampleFlags);
    if (start && info.auID != 0)
        putFiller();
    AVCVideoAUDescCollector* collector = _parserDelegate.get();
    if (info.auID != 0 && collector) {
        if (start) {
            const int64_t pts = info.decodeTimeScr + info.displayOffsetScr;
            const int64_t length = pts - int64_t(collector->currentGOVUStartPTS());
            if (length > kMaxGOVUDuration || length < -kMaxGOVUDuration) {
                collector->setError(uint32_t(kH264GOVUTooLong));
                return finish(false);
            }
        }
        collector->auFinished(info.auID - 1, position());
    }
    if (collector) {
        collector->auStarted(info.auID, position(), start);
        collector->setCurrentAUDuration(uint64_t(info.decodeDurationScr), uint64_t(info.decodeTimeScr),
                                        uint64_t(info.decodeTimeScr + info.displayOffsetScr));
    }

    // The description decides the length prefix's size, so it is current before the first unit is split.
    if (currentSampleDescriptionIndex() != _cachedSampleDescriptionIndex) {
        disposePreExistingNALU();
        updateToCurrentMediaSampleDescription(currentSampleDescriptionIndex());
    }
    InputNAL first;
    if (_streamError || !getNextNALU(&first))
        return finish(!_streamError);

    int32_t primaryType = -1;
    int32_t sliceType = 0;
    uint8_t nalRefIdc = first.refIdc;
    bool firstIsBufferingPeriod = false;
    std::shared_ptr<SEIBufferingPeriodNALUnit> ownBufferingPeriod;
    switch (first.type) {
    case kNALTypeSliceNonIDR:
    case kNALTypeSliceDataA:
    case kNALTypeSliceIDR:
        primaryType = primaryPictureTypeFromSlice(first, &sliceType, &nalRefIdc);
        break;
    case kNALTypeSEI: {
        auto buffer = std::make_shared<BufferStream>(const_cast<uint8_t*>(first.data), int64_t(first.length));
        auto nal = NALUnit::initWithInputBitStream(std::make_shared<BitStream>(buffer));
        bool isBufferingPeriod = false;
        uint32_t delay = 0, offset = 0;
        if (nal) {
            nal->setLength(first.length);
            if (nal->parseNALUForBufSEIType(isBufferingPeriod, delay, offset) == 0 && isBufferingPeriod) {
                setSEIBufNALU(nullptr, delay, offset);
                firstIsBufferingPeriod = bool(_seiBufNALU);
                ownBufferingPeriod = _seiBufNALU;
            }
        }
        primaryType = primaryPictureTypeByScanningAllSlices(&sliceType, &nalRefIdc);
        break;
    }
    default:
        primaryType = primaryPictureTypeByScanningAllSlices(&sliceType, &nalRefIdc);
        break;
    }
    const bool firstIsDelimiter = first.type == kNALTypeAUDelimiter;
    if (firstIsDelimiter)
        putNALUData(first.data, first.length);
    else {
        uint32_t length = 0;
        auto delimiter = NALUnit::createAUDelimiterNALU(length, std::max(primaryType, 0));
        putNALU(delimiter.get());
    }
    if (collector) {
        collector->setCurrentAUNalRefIdc(nalRefIdc, uint8_t(sliceType));
        collector->setCurrentAUNumberOfFields(1, false);
    }

    uint32_t length = 0;
    std::shared_ptr<SPSNALUnit> sps = spsNALU(&length, info.auID);
    if (!sps) {
        fail(kH264StreamUnsuitable, QStringLiteral("its sequence parameter set cannot be used (%1)")
                                        .arg(QString::fromStdString(_spsRefusedField.empty() ? "missing" : _spsRefusedField)));
        return finish(false);
    }
    std::shared_ptr<SEIBufferingPeriodNALUnit> bufferingPeriod;
    if (ownBufferingPeriod) {
        ownBufferingPeriod->setSeqParameterSetID(sps->seqParameterSetID());
        bufferingPeriod = ownBufferingPeriod->status() == 0 ? ownBufferingPeriod : nullptr;
    }
    if (!bufferingPeriod)
        bufferingPeriod = seiBufNALU(&length, info.auID, sps->seqParameterSetID());
    if (start) {
        putNALU(sps.get());
        putNALU(bufferingPeriod.get());
    }
    putNALU(ppsNALU(&length, info).get());

    _GOVUStartInfo govu;
    if (collector) {
        govu.currentGOVUStartDecodeTimeScr = collector->currentGOVUStartDTS();
        govu.previousGOVUStartDecodeTimeScr = collector->previousGOVUStartDTS();
    } else if (_infoRecord) {
        if (auto current = govu1stAUForAUID(info.auID, _infoRecord.get())) {
            govu.currentGOVUStartDecodeTimeScr = current->auDTS();
            auto previous = current->auID() == 0 ? current : govu1stAUForAUID(current->auID() - 1, _infoRecord.get());
            govu.previousGOVUStartDecodeTimeScr = previous ? previous->auDTS() : current->auDTS();
        }
    }
    // The picture keeps the structure its source gave it (fields of an interlaced source stay fields).
    int32_t picStruct = first.type == kNALTypeSEI ? h264SEIPicStruct(first.data, first.length, sps->sourcePictureTiming()) : -1;
    if (picStruct < 0) {
        const size_t saved = _inputPos;
        InputNAL unit;
        while (picStruct < 0 && getNextNALU(&unit))
            if (unit.type == kNALTypeSEI)
                picStruct = h264SEIPicStruct(unit.data, unit.length, sps->sourcePictureTiming());
        _inputPos = saved;
    }
    auto timing = SEIPictureTimingNALUnit::createSEIPictureTimingNALU(length, info, govu, start, sps, bufferingPeriod,
                                                                      uint8_t(std::max(picStruct, 0)));
    putNALU(timing.get());

    // The source's own timing messages are not copied: the units above replace them.
    const auto copied = [](const InputNAL& u) {
        return u.type != kNALTypeSEI || !h264SEICarriesTimingMessage(u.data, u.length);
    };
    if (!firstIsDelimiter && !firstIsBufferingPeriod && copied(first))
        putNALUData(first.data, first.length);
    InputNAL unit;
    while (getNextNALU(&unit))
        if (copied(unit))
            putNALUData(unit.data, unit.length);
    if (_streamError)
        return finish(false);
    if (info.auID + 1 == sampleCount())
        putFiller();
    return finish(true);
}
