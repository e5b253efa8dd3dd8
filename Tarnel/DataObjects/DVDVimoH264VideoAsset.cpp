#include "DataObjects/DVDVimoH264VideoAsset.h"

#include "CoreUtils/FileUtils.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/AVC/AVCVideoInfoRecord.h"
#include "DataObjects/AVC/VimoH264FileReadStream.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/DVDVideoParserUtilities.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/DVDVimoMovieChecks.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace {

const QString kAVCAssetLog = QStringLiteral("VEZI_AVCAssetLog");

} // namespace

DVDVimoH264VideoAsset::DVDVimoH264VideoAsset() = default;

DVDVimoH264VideoAsset::~DVDVimoH264VideoAsset() = default;

// ===================================================================================== class operations

QString DVDVimoH264VideoAsset::formatStringForAssetType(int32_t format)
{
    if (format != kFormat)
        return DVDVideoAsset::formatStringForAssetType(format);
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString text = bundle.localizedString(QStringLiteral("Vimoreel H.264 Video Asset"), QStringLiteral("text"),
                                                QStringLiteral("AssetNames"));
    return text;
}

int32_t DVDVimoH264VideoAsset::getDefaultTimecodeFormatFromFrameRate(double frameRate)
{
    if (frameRate == kFrameRate_2997i)
        return VEZIUserPreferences().isEncodingDropFrame() ? 1 : 0;
    if (frameRate == kFrameRate_5994p)
        return 6;
    if (frameRate == kFrameRate_50p)
        return 10;
    if (frameRate == kFrameRate_25i)
        return 4;
    return 1;
}

int32_t DVDVimoH264VideoAsset::_checkSPSValidityForResolutionSpec(const DVDResolutionSpec* spec, const QString& path)
{
    if (!spec)
        return kH264AssetUnsuitable;
    VimoH264FileReadStream stream(VimoVideoFileReadStream::kDefaultBufferSize);
    if (stream.openFile(path, 0, 1, 0, 0) != 0 || stream.streamError() != 0)
        return kH264AssetUnsuitable;
    uint32_t length = 0;
    std::shared_ptr<SPSNALUnit> sps = stream.spsNALU(&length, 0);
    if (!sps) {
        TSLog(kAVCAssetLog, 0, QStringLiteral("%@: no usable sequence parameter set (%@)"), path,
              QString::fromStdString(stream.spsRefusedField()));
        return kH264AssetUnsuitable;
    }
    const bool valid = sps->profileIdc() <= 100 && sps->profileIdc() != 83 &&
                       sps->levelIdc() <= (spec->isHD() ? 41 : 32) && (!sps->frameMbsOnly() || spec->isProgressive());
    return valid ? 0 : kH264AssetUnsuitable;
}

int32_t DVDVimoH264VideoAsset::getVideoAttributesFromFile(const QString& path, _VideoAttributes* a,
                                                          const VimoMovieInfo* reusedInfo, const DVDStandard* standard)
{
    if (!a || !standard)
        return -1;
    VimoMovieInfo info{};
    if (!DVDVimoMovieChecks::movieInfo(path, reusedInfo, &info))
        return kH264AssetNoMovie;
    info.readFlag = 1;
    // A player shows the stream's pictures as they are stored: a movie shown turned is encoded upright.
    if (info.displayTurn != 0) {
        TSLog(kAVCAssetLog, 0, QStringLiteral("%@: shown turned by %@ degrees, encoded instead"), path,
              QString::number(info.displayTurn));
        return -1;
    }
    if (int16_t status = getOriginalVideoAttributesAndValidityFromFile(path, a, &info); status != 0)
        return status;
    const double rate = standard->validNearestFrameRate(a->originalFrameRate);
    if (std::fabs(rate - a->originalFrameRate) > 0.025)
        return -1;
    const QString resolution =
        standard->resolutionWithWidth(uint32_t(a->originalFrameWidth), uint32_t(a->originalFrameHeight), rate);
    const DVDResolutionSpecPtr spec = resolution.isEmpty() ? nullptr : standard->resolutionSpecWithResolution(resolution);
    if (!spec || spec->dvdTimePerFrame() == 0)
        return -1;
    if (_checkSPSValidityForResolutionSpec(spec.get(), path) != 0)
        return -1;
    const uint64_t perFrame = spec->dvdTimePerFrame();
    a->totalFrames = a->duration / perFrame;
    a->duration = a->totalFrames * perFrame;
    if (a->duration == 0)
        return -1;
    const DVDVideoCodecSpecPtr codec = spec->isHD() ? DVDVideoCodecSpecPtr(std::make_shared<H264HDCodecSpec>())
                                                    : DVDVideoCodecSpecPtr(std::make_shared<H264SDCodecSpec>());
    const unsigned __int128 bits = (unsigned __int128)uint64_t(std::max<int64_t>(info.videoDataSize, 0)) * 8 * 27000000;
    const unsigned __int128 bitRate = bits / a->duration;
    if (bitRate == 0 || bitRate >= (unsigned __int128)1 << 32 || bitRate > codec->maxBitrate())
        return -1;
    a->bitRate = uint64_t(bitRate);
    a->tvSystem = spec->isNTSC() ? 2 : 1;
    a->dvdSizeFormat = int32_t(SizeFormatResolutionConverter::sizeFormatFromResolutionSpec(spec.get()));
    a->frameRate = spec->frameRate();
    a->frameWidth = int32_t(spec->width());
    a->frameHeight = int32_t(spec->height());
    a->timeCodeFormat = getDefaultTimecodeFormatFromFrameRate(rate);
    a->aspectRatio = standard->canResolutionSpecBe4x3(spec.get()) ? 2 : 3;
    a->startTimeCode = 0;
    a->encodedFileSize = uint64_t((unsigned __int128)a->bitRate * a->duration / 27000000 / 8);
    a->closedGop = true;
    a->type = kFormat;
    return 0;
}

// ===================================================================================== creation

std::shared_ptr<DVDVimoH264VideoAsset> DVDVimoH264VideoAsset::createAsset(DVDProject* project, Tarnelobject* parent,
                                                                          const QString& path, const VimoMovieInfo* reusedInfo)
{
    return DVDVimoMovieChecks::createAssetOfOwnKind<DVDVimoH264VideoAsset>(project, parent, path, reusedInfo);
}

std::shared_ptr<DVDVimoH264VideoAsset> DVDVimoH264VideoAsset::createAsset(DVDProject* project, const QString& name,
                                                                          Tarnelobject* parent, const QString& file,
                                                                          const QString& format, int32_t fType,
                                                                          const VimoMovieInfo* reusedInfo)
{
    return DVDVimoMovieChecks::createAsset<DVDVimoH264VideoAsset>(fType == kFormat, project, name, parent, file, format,
                                                                  fType, reusedInfo);
}

bool DVDVimoH264VideoAsset::initWithInfo(DVDProject* project, const QString& name, Tarnelobject* parent,
                                         const QString& file, const QString& format, int32_t fType,
                                         const VimoMovieInfo* reusedInfo)
{
    TSSetLogDetailLevelFromDefault(kAVCAssetLog, kAVCAssetLog);
    return initAndAssociate(project, name, parent, file, format, fType, [&] { return associateH264(file, reusedInfo); });
}

bool DVDVimoH264VideoAsset::initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent,
                                            int32_t aType, int32_t fType)
{
    TSSetLogDetailLevelFromDefault(kAVCAssetLog, kAVCAssetLog);
    if (!DVDVimoVideoAsset::initDeserialize(project, name, parent, aType, fType))
        return false;
    setCodecSpecFromResolution();
    return true;
}

void DVDVimoH264VideoAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDVimoVideoAsset::initWithCoder(coder);
    setCodecSpecFromResolution();
}

void DVDVimoH264VideoAsset::setCodecSpecFromResolution()
{
    const std::shared_ptr<DVDResolutionSpec> spec = getResolutionSpec();
    if (spec && spec->isHD())
        _videoSpec->setCodecSpec(std::make_shared<H264HDCodecSpec>());
    else
        _videoSpec->setCodecSpec(std::make_shared<H264SDCodecSpec>());
}

bool DVDVimoH264VideoAsset::isTargetResolutionHD()
{
    const std::shared_ptr<DVDResolutionSpec> spec = getResolutionSpec();
    return spec && spec->isHD();
}

bool DVDVimoH264VideoAsset::associateWithFile(const QString& path)
{
    return DVDVimoMovieChecks::associateRecordingOutcome(
        *this, path, kVimoVideoNotAssociated, [&] { _associateWithFile_DVDAsset_(path); },
        [&](const VimoMovieInfo& info) { return _associateWithFile_DVDAsset_(path) && associateH264(path, &info); });
}

bool DVDVimoH264VideoAsset::associateH264(const QString& path, const VimoMovieInfo* given)
{
    QElapsedTimer timer;
    timer.start();
    VimoMovieInfo info{};
    if (!DVDVimoMovieChecks::movieInfo(path, given, &info) || !isValidAssetForProject(getProject(), path, &info))
        return false;
    _VideoAttributes attributes;
    if (getVideoAttributesFromFile(path, &attributes, &info, discStandard()) != 0)
        return false;
    setMovieInfo(info);
    {
        std::lock_guard lock(_readMutex);
        _vimoReadStream.reset();
    }
    _videoSpec->setAttributes(attributes);
    m_VideoInfoRec.reset();
    if (validateParseInfo() != 0)
        DVDMPEGVideoAsset::initVideoParamHeader(&m_VideoParamHeader, *_videoSpec);
    setCodecSpecFromResolution();
    setPropertiesFromAttributes();
    setPercentEncoded(100);
    recalcSizeAndDuration(true);
    recordElapsed(QStringLiteral("Associate With File"), QStringLiteral("DVDVimoH264VideoAsset"), path, timer);
    return true;
}

bool DVDVimoH264VideoAsset::isReadyForUse()
{
    return getParsingState() == ePARSESTATE_PARSED && isValid();
}

void DVDVimoH264VideoAsset::refresh()
{
    QElapsedTimer timer;
    timer.start();
    DVDProject* project = getProject();
    const int32_t status = validateParseInfo();
    if (project && project->isPostProcessing() && status == 0) {
        DVDVideoAsset::refresh();
    } else if (status != 0 && status != kH264AssetParseInProgress) {
        DVDVideoAsset::refresh();
        parseMPEGVideoAssetAfterSuperRefresh();
    }
    recordElapsed(QStringLiteral("Refresh"), QStringLiteral("DVDVimoH264VideoAsset"), getAssetFileName(), timer);
}

// ===================================================================================== reading

std::shared_ptr<VimoH264FileReadStream> DVDVimoH264VideoAsset::_createReadStream(bool parsing)
{
    auto stream = std::make_shared<VimoH264FileReadStream>(VimoVideoFileReadStream::kDefaultBufferSize, parsing,
                                                           std::dynamic_pointer_cast<AVCVideoInfoRecord>(m_VideoInfoRec));
    FileUtils::FSSpec spec;
    if (FileUtils::getFSSpec(&spec, getAssetFileName(), true) != 0 ||
        stream->openFile(spec.path, 0, 1, firstDecodeTime(), maxDecodeTime()) != 0)
        return nullptr;
    return stream;
}

int32_t DVDVimoH264VideoAsset::read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead, bool)
{
    QElapsedTimer timer;
    timer.start();
    std::lock_guard lock(_readMutex);
    if (pBytesRead)
        *pBytesRead = 0;
    std::shared_ptr<VimoH264FileReadStream> stream = _vimoReadStream;
    const bool temporary = !stream;
    if (temporary)
        stream = _createReadStream(false);
    if (!stream)
        return numBytes == 0 ? 0 : kH264AssetShortRead;
    m_AssetFileOffset = filePos;
    stream->setBytePosition(int64_t(filePos));
    const int64_t got = stream->read(buffer, int64_t(numBytes));
    int32_t status = 0;
    if (got < 0 || stream->streamError() != 0) {
        status = kH264AssetReadFailed;
    } else {
        if (pBytesRead)
            *pBytesRead = uint64_t(got);
        if (uint64_t(got) < numBytes)
            status = kH264AssetShortRead;
        else
            m_AssetFileOffset += uint64_t(got);
    }
    if (temporary)
        stream->closeFile();
    recordElapsed(QStringLiteral("Read Access Unit"), QStringLiteral("DVDVimoH264VideoAsset"), getAssetFileName(), timer);
    return status;
}

int32_t DVDVimoH264VideoAsset::startSequentialReadAtSCRTime(uint64_t)
{
    std::lock_guard lock(_readMutex);
    if (!_vimoReadStream)
        _vimoReadStream = _createReadStream(false);
    return _vimoReadStream ? 0 : kH264AssetNoMovie;
}

void DVDVimoH264VideoAsset::stopSequentialRead()
{
    std::lock_guard lock(_readMutex);
    _vimoReadStream.reset();
}

// ===================================================================================== access units

AVCVideoInfoRecord* DVDVimoH264VideoAsset::avcInfoRecord() const
{
    return dynamic_cast<AVCVideoInfoRecord*>(m_VideoInfoRec.get());
}

int32_t DVDVimoH264VideoAsset::getVideoAUDescObjAtauID(uint64_t auID, std::shared_ptr<AVCAccessUnit>* unit)
{
    AVCVideoInfoRecord* record = avcInfoRecord();
    if (!record)
        return kParseInfoStale;
    return record->getAU(unit, auID);
}

int32_t DVDVimoH264VideoAsset::getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc)
{
    std::shared_ptr<AVCAccessUnit> unit;
    const int32_t status = getVideoAUDescObjAtauID(auID, &unit);
    if (status == 0 && unit && desc)
        AVCVideoInfoRecord::mapAVCAccessUnit(*unit, desc);
    return status != 0 ? status : (unit ? 0 : kParseInfoStale);
}

int32_t DVDVimoH264VideoAsset::getVideoAUDescAtScr(uint64_t assetTime, _VideoAccessUnitDescriptor* desc)
{
    return getClosestAU(assetTime, desc);
}

int32_t DVDVimoH264VideoAsset::getClosestAU(uint64_t assetTime, _VideoAccessUnitDescriptor* desc)
{
    // The access unit shown at that time: the latest presentation time at or before it (from the
    // record, which holds every unit's presentation time in stream time).
    AVCVideoInfoRecord* record = avcInfoRecord();
    if (!record)
        return kH264AssetNoMovie;
    uint64_t lastID = 0;
    _AVCVideoAccessUnitDescriptor last;
    if (record->_getLastAUDescFromRecord(&lastID, &last) != 0)
        return kH264AssetNoMovie;
    const uint64_t target = assetTime + record->getStartPTS();
    uint64_t best = 0;
    uint64_t bestPTS = 0;
    bool found = false;
    uint64_t latest = 0, latestID = 0;
    for (uint64_t id = 0; id <= lastID; ++id) {
        _AVCVideoAccessUnitDescriptor d;
        if (record->_getAUDescFromRecord(id, &d) != 0)
            return kH264AssetNoMovie;
        if (d.auPTS <= target && (!found || d.auPTS >= bestPTS)) {
            best = id;
            bestPTS = d.auPTS;
            found = true;
        }
        if (id == 0 || d.auPTS > latest) {
            latest = d.auPTS;
            latestID = id;
        }
    }
    if (assetTime >= _videoSpec->duration())
        best = latestID;
    return getVideoAUDescAtauID(found || assetTime >= _videoSpec->duration() ? best : 0, desc);
}

int32_t DVDVimoH264VideoAsset::getNthGOPDescriptor(uint64_t n, _VideoAccessUnitDescriptor* desc)
{
    // GOVUs are numbered from 1 in the record; the first unit of GOVU n is the n-th startable unit.
    AVCVideoInfoRecord* record = avcInfoRecord();
    if (!record)
        return kParseInfoStale;
    uint64_t lastID = 0;
    _AVCVideoAccessUnitDescriptor last;
    int32_t status = record->_getLastAUDescFromRecord(&lastID, &last);
    if (status != 0)
        return status;
    if (n == 0)
        n = 1;
    if (n > last.govuHeaderID) {
        if (desc)
            getVideoAUDescAtauID(lastID, desc);
        return kVideoAssetBeyondEnd;
    }
    for (uint64_t id = 0; id <= lastID; ++id) {
        _AVCVideoAccessUnitDescriptor d;
        if ((status = record->_getAUDescFromRecord(id, &d)) != 0)
            return status;
        if (d.govuHeaderID == n)
            return getVideoAUDescAtauID(d.govu1stEncodedAUID, desc);
        if (d.govuHeaderID > n)
            break;
    }
    return kParseInfoCorrupt;
}

// ===================================================================================== parse info

int32_t DVDVimoH264VideoAsset::createAssetInfoRecord()
{
    if (m_VideoInfoRec)
        return 0;
    const QString path = DVDVimoAssetUtils::tempFileForAsset(this, DVDVimoAssetUtils::kParamFile, QString(),
                                                             QStringLiteral("par"), getProject());
    if (path.isEmpty())
        return kH264AssetRecordNotMade;
    auto record = AVCVideoInfoRecord::createWithPath(path);
    if (!record)
        return kH264AssetRecordNotMade;
    setVideoInfoRecord(record);
    return 0;
}

bool DVDVimoH264VideoAsset::matchesTempFile(const QString& path, bool* fullyProcessed)
{
    const bool matches = validateParseInfoInFile(path) == 0;
    if (fullyProcessed)
        *fullyProcessed = matches;
    return matches;
}

int32_t DVDVimoH264VideoAsset::validateParseInfo()
{
    if (const int32_t made = createAssetInfoRecord(); made != 0)
        return made;
    AVCVideoInfoRecord* record = avcInfoRecord();
    if (!record)
        return kParseInfoStale;
    _VideoParamHeader header;
    const int32_t status =
        DVDVideoParserUtilities::checkParseInfoRecord(*this, *record, AVCVideoInfoRecord::kVersion, &header, nullptr);
    if (status == 0) {
        setParsedHeader(header);
        handParsedHeaderToModel(header, false);
        return 0;
    }
    if (status == kVideoAssetNoStream)
        return status;
    return _pausedParse ? int32_t(kH264AssetParseInProgress) : int32_t(kParseInfoStale);
}

int32_t DVDVimoH264VideoAsset::validateParseInfoInFile(const QString& path)
{
    return DVDVideoParserUtilities::validateParseInfoInFile(*this, AVCVideoInfoRecord::createWithPath(path), path,
                                                            AVCVideoInfoRecord::kVersion);
}

int32_t DVDVimoH264VideoAsset::invalidateParseInfo()
{
    if (const int32_t made = createAssetInfoRecord(); made != 0)
        return made;
    return m_VideoInfoRec->removeContent();
}

int32_t DVDVimoH264VideoAsset::updateAssetInfoRecord()
{
    return DVDVideoParserUtilities::completeParseInfoRecord(*this, AVCVideoInfoRecord::kVersion);
}

void DVDVimoH264VideoAsset::updateParsingState(int32_t status)
{
    DVDVideoParserUtilities::updateStagedParsingState(*this, status, AVCVideoInfoRecord::kVersion);
}

int32_t DVDVimoH264VideoAsset::createParser()
{
    if (!m_VideoInfoRec)
        return kH264AssetNoRecord;
    if (!_parserReadStream) {
        _parserReadStream = _createReadStream(true);
        if (!_parserReadStream)
            return kH264AssetNoMovie;
        _parserReadStream->startParsing();
    }
    return 0;
}

void DVDVimoH264VideoAsset::disposeParser()
{
    if (_parserReadStream)
        _parserReadStream->stopParsing(nullptr, nullptr);
    _parserReadStream.reset();
}

int32_t DVDVimoH264VideoAsset::parseCurrentLevel()
{
    QElapsedTimer timer;
    timer.start();
    const int32_t level = getParsingLevel();
    int32_t status = 0;
    if (!_pausedParse) {
        // The parse measures into its own header; the model's takes it over on the main thread.
        resetParsedHeader();
        status = validateParseInfo();
        if (status == 0)
            return kH264AssetParseComplete;
        if (!m_VideoInfoRec || getAssetFileName().isEmpty())
            return status;
        if ((status = invalidateParseInfo()) != 0)
            return status;
        disposeParser();
        if (level != ePARSELEVEL_SECOND)
            return kH264AssetParseComplete;
        if ((status = createParser()) != 0) {
            _setParsingLevel(ePARSELEVEL_NONE);
            _setParseProgress(0);
            disposeParser();
            return status;
        }
    }
    _pausedParse = false;
    for (;;) {
        if (getPauseCondition()) {
            _pausedParse = true; // the stream stays where it is for the next run
            return 0;
        }
        if (getParsingLevel() != ePARSELEVEL_SECOND) {
            status = kH264AssetParseComplete;
            break;
        }
        uint32_t percent = 0;
        status = _parserReadStream->parseNextSample(&percent);
        _setParseProgress(std::min<uint32_t>(percent, 99));
        if (status != 0)
            break;
    }
    if (status == kH264AssetParseComplete) {
        uint64_t bytes = 0, govus = 0;
        _parserReadStream->stopParsing(&bytes, &govus);
        _VideoParamHeader measured = parsedHeader();
        if (bytes != 0)
            measured.videoAttributes.encodedFileSize = bytes;
        measured.numSeqHeaders = uint32_t(govus);
        measured.numGOPHeaders = uint32_t(govus);
        setParsedHeader(measured);
        recordElapsed(QStringLiteral("Parse"), QStringLiteral("DVDVimoH264VideoAsset"), getAssetFileName(), timer);
    } else {
        if (_parserReadStream && _parserReadStream->streamError() != 0)
            TSLog(kAVCAssetLog, 0, QStringLiteral("parse stopped: %@"), _parserReadStream->streamErrorText());
        setDVDAssetError(status);
    }
    disposeParser();
    return status;
}

bool DVDVimoH264VideoAsset::isValidAssetForProject(DVDProject* project, const QString& path, const VimoMovieInfo* given,
                                   bool* isHDMedia)
{
    return DVDVimoMovieChecks::movieFitsProject(project, path, given, isHDMedia, false);
}
