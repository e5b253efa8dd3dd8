#include "DataObjects/DVDVimoHDVVideoAsset.h"

#include "CoreUtils/FileUtils.h"
#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/DVDVideoParserUtilities.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/DVDVimoMovieChecks.h"
#include "DataObjects/MPEGVideoParser.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/VimoHDVFileReadStream.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kHDVAssetLog = QStringLiteral("VEZI_HDVAssetLog");

} // namespace

DVDVimoHDVVideoAsset::DVDVimoHDVVideoAsset() = default;

DVDVimoHDVVideoAsset::~DVDVimoHDVVideoAsset() = default;

QString DVDVimoHDVVideoAsset::formatStringForAssetType(int32_t format)
{
    if (format != kFormat)
        return DVDVideoAsset::formatStringForAssetType(format);
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QStringLiteral("Vimoreel HDV Video Asset"), QStringLiteral("text"),
                                  QStringLiteral("AssetNames"));
}

// ===================================================================================== creation

std::shared_ptr<DVDVimoHDVVideoAsset> DVDVimoHDVVideoAsset::createAsset(DVDProject* project, Tarnelobject* parent,
                                                                        const QString& path, const VimoMovieInfo* reusedInfo)
{
    return DVDVimoMovieChecks::createAssetOfOwnKind<DVDVimoHDVVideoAsset>(project, parent, path, reusedInfo);
}

std::shared_ptr<DVDVimoHDVVideoAsset> DVDVimoHDVVideoAsset::createAsset(DVDProject* project, const QString& name,
                                                                        Tarnelobject* parent, const QString& file,
                                                                        const QString& format, int32_t fType,
                                                                        const VimoMovieInfo* reusedInfo)
{
    return DVDVimoMovieChecks::createAsset<DVDVimoHDVVideoAsset>(fType == kFormat, project, name, parent, file, format,
                                                                 fType, reusedInfo);
}

bool DVDVimoHDVVideoAsset::initWithInfo(DVDProject* project, const QString& name, Tarnelobject* parent,
                                        const QString& file, const QString& format, int32_t fType,
                                        const VimoMovieInfo* reusedInfo)
{
    TSSetLogDetailLevelFromDefault(kHDVAssetLog, kHDVAssetLog);
    return initAndAssociate(project, name, parent, file, format, fType, [&] { return associateHDV(file, reusedInfo); });
}

bool DVDVimoHDVVideoAsset::initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent,
                                           int32_t aType, int32_t fType)
{
    TSSetLogDetailLevelFromDefault(kHDVAssetLog, kHDVAssetLog);
    return DVDVimoVideoAsset::initDeserialize(project, name, parent, aType, fType);
}

bool DVDVimoHDVVideoAsset::associateWithFile(const QString& path)
{
    return DVDVimoMovieChecks::associateRecordingOutcome(
        *this, path, kVimoVideoNotAssociated, [&] { _associateWithFile_DVDAsset_(path); },
        [&](const VimoMovieInfo& info) { return _associateWithFile_DVDAsset_(path) && associateHDV(path, &info); });
}

bool DVDVimoHDVVideoAsset::associateHDV(const QString& path, const VimoMovieInfo* given)
{
    QElapsedTimer timer;
    timer.start();
    VimoMovieInfo info{};
    if (!DVDVimoMovieChecks::movieInfo(path, given, &info) || !isValidAssetForProject(getProject(), path, &info))
        return false;
    setMovieInfo(info);
    {
        std::lock_guard lock(_readMutex);
        _readStreams.clear();
    }
    m_VideoInfoRec.reset();
    std::shared_ptr<VimoHDVFileReadStream> stream = _createReadStream();
    if (!stream)
        return false;
    // The attributes of the stream as served (the corrections of the stream already applied).
    std::vector<uint8_t> head(DVDMPEGVideoAsset::kAttributeProbeSize);
    const int64_t got = stream->read(head.data(), int64_t(head.size()));
    _VideoAttributes a;
    const DVDStandard* standard = discStandard();
    const int32_t version = standard ? standard->version() : 1;
    const uint64_t size = uint64_t(std::max<int64_t>(info.videoDataSize, 0));
    int32_t status = DVDMPEGVideoAsset::getVideoAttributesFromBuffer(head.data(), uint64_t(std::max<int64_t>(got, 0)),
                                                                     size, &a, nullptr, version);
    if (status == 0)
        status = DVDMPEG2VideoAsset::checkAttributes(status, &a, version);
    a.encodedFileSize = size;
    _needToConvert30pTo60p = stream->needToConvert30pTo60p();
    stream.reset();
    // A 720-line stream at 30 is refused as such but delivered at 60.
    if (status != 0 && status != kMPEGAsset720pAt30) {
        TSLog(kHDVAssetLog, 0, QStringLiteral("%@: MPEG-2 attributes refused (0x%@)"), path, QString::number(uint32_t(status), 16));
        return false;
    }
    a.originalFileSize = uint64_t(std::max<qint64>(QFileInfo(path).size(), 0));
    _videoSpec->setAttributes(a);
    if (validateParseInfo() != 0)
        DVDMPEGVideoAsset::initVideoParamHeader(&m_VideoParamHeader, *_videoSpec);
    setPropertiesFromAttributes();
    setPercentEncoded(100);
    recalcSizeAndDuration(true);
    recordElapsed(QStringLiteral("Associate With File"), QStringLiteral("DVDVimoHDVVideoAsset"), path, timer);
    return true;
}

// ===================================================================================== target format

double DVDVimoHDVVideoAsset::_targetFrameRate(double frameRate) const
{
    if (!_needToConvert30pTo60p)
        return frameRate;
    if (frameRate == kFrameRate_2997i)
        return kFrameRate_5994p;
    if (frameRate == kFrameRate_30i)
        return kFrameRate_60p;
    return frameRate;
}

std::shared_ptr<DVDResolutionSpec> DVDVimoHDVVideoAsset::getTargetResolutionSpec() const
{
    if (!_needToConvert30pTo60p)
        return getResolutionSpec();
    const _VideoAttributes* a = getVideoAttributes();
    if (auto spec = DVDResolutionSpec::initWithWidth(uint32_t(a->frameWidth), uint32_t(a->frameHeight),
                                                     _targetFrameRate(a->frameRate)))
        return spec;
    if (const DVDStandard* standard = discStandard())
        if (auto spec = standard->resolutionSpecDefault())
            return spec;
    TSAssert(false); // "resSpec"
    return nullptr;
}

QString DVDVimoHDVVideoAsset::getResolution() const
{
    const _VideoAttributes* a = getVideoAttributes();
    const DVDStandard* standard = discStandard();
    return standard ? standard->resolutionWithWidth(uint32_t(a->frameWidth), uint32_t(a->frameHeight),
                                                    _targetFrameRate(a->frameRate))
                    : QString();
}

bool DVDVimoHDVVideoAsset::isReadyForUse()
{
    return getParsingState() == ePARSESTATE_PARSED && isValid();
}

void DVDVimoHDVVideoAsset::refresh()
{
    QElapsedTimer timer;
    timer.start();
    _isRefreshing = true;
    DVDProject* project = getProject();
    const int32_t status = validateParseInfo();
    if (project && project->isPostProcessing() && status == 0) {
        DVDVideoAsset::refresh();
    } else if (status != 0 && status != kMPEGAssetParseInProgress) {
        DVDVideoAsset::refresh();
        parseMPEGVideoAssetAfterSuperRefresh();
    }
    _isRefreshing = false;
    recordElapsed(QStringLiteral("Refresh"), QStringLiteral("DVDVimoHDVVideoAsset"), getAssetFileName(), timer);
}

// ===================================================================================== reading

std::shared_ptr<VimoHDVFileReadStream> DVDVimoHDVVideoAsset::_createReadStream()
{
    auto stream = std::make_shared<VimoHDVFileReadStream>(VimoVideoFileReadStream::kDefaultBufferSize,
                                                          _isRefreshing ? nullptr : m_VideoInfoRec);
    FileUtils::FSSpec spec;
    if (FileUtils::getFSSpec(&spec, getAssetFileName(), true) != 0 ||
        stream->openFile(spec.path, 0, 1, firstDecodeTime(), maxDecodeTime()) != 0)
        return nullptr;
    return stream;
}

std::shared_ptr<VimoHDVFileReadStream> DVDVimoHDVVideoAsset::_retrieveReadStreamForThisThread()
{
    const auto found = _readStreams.find(std::this_thread::get_id());
    return found == _readStreams.end() ? nullptr : found->second;
}

bool DVDVimoHDVVideoAsset::hasReadStreamForThisThread()
{
    std::lock_guard lock(_readMutex);
    return bool(_retrieveReadStreamForThisThread());
}

int32_t DVDVimoHDVVideoAsset::startSequentialReadAtSCRTime(uint64_t)
{
    std::lock_guard lock(_readMutex);
    if (_retrieveReadStreamForThisThread())
        return 0;
    auto stream = _createReadStream();
    if (!stream)
        return int32_t(0x8000101D);
    _readStreams[std::this_thread::get_id()] = std::move(stream);
    return 0;
}

void DVDVimoHDVVideoAsset::stopSequentialRead()
{
    std::lock_guard lock(_readMutex);
    _readStreams.erase(std::this_thread::get_id());
}

int32_t DVDVimoHDVVideoAsset::read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead, bool)
{
    QElapsedTimer timer;
    timer.start();
    std::lock_guard lock(_readMutex);
    if (pBytesRead)
        *pBytesRead = 0;
    std::shared_ptr<VimoHDVFileReadStream> stream = _retrieveReadStreamForThisThread();
    if (!stream)
        stream = _createReadStream();
    if (!stream)
        return numBytes == 0 ? 0 : int32_t(0x80001011);
    m_AssetFileOffset = filePos;
    stream->setBytePosition(int64_t(filePos));
    const int64_t got = stream->read(buffer, int64_t(numBytes));
    int32_t status = 0;
    if (got < 0) {
        status = int32_t(0x80001010);
    } else {
        if (pBytesRead)
            *pBytesRead = uint64_t(got);
        if (uint64_t(got) < numBytes)
            status = int32_t(0x80001011);
        else
            m_AssetFileOffset += uint64_t(got);
    }
    recordElapsed(QStringLiteral("Read Access Unit"), QStringLiteral("DVDVimoHDVVideoAsset"), getAssetFileName(), timer);
    return status;
}

// ===================================================================================== access units

int32_t DVDVimoHDVVideoAsset::getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc)
{
    if (!m_VideoInfoRec)
        return kParseInfoStale;
    _VideoAccessUnitDescriptor d;
    const int32_t status = m_VideoInfoRec->getAUDescFromRecord(auID, &d);
    if (status == 0 && desc)
        *desc = d;
    return status;
}

int32_t DVDVimoHDVVideoAsset::getVideoAUDescAtScr(uint64_t assetTime, _VideoAccessUnitDescriptor* desc)
{
    return getClosestAU(assetTime, desc);
}

int32_t DVDVimoHDVVideoAsset::getClosestAU(uint64_t assetTime, _VideoAccessUnitDescriptor* desc)
{
    return DVDVideoParserUtilities::closestMPEGAU(*this, assetTime, desc);
}

int32_t DVDVimoHDVVideoAsset::getNthGOPDescriptor(uint64_t gop, _VideoAccessUnitDescriptor* desc)
{
    return DVDVideoParserUtilities::nthMPEGGOPDescriptor(*this, gop, desc);
}

// ===================================================================================== parsing

int32_t DVDVimoHDVVideoAsset::createAssetInfoRecord()
{
    if (m_VideoInfoRec)
        return 0;
    const QString path = DVDVimoAssetUtils::tempFileForAsset(this, DVDVimoAssetUtils::kParamFile, QString(),
                                                             QStringLiteral("par"), getProject());
    auto record = path.isEmpty() ? nullptr : VideoInfoRecord::createWithPath(path);
    if (!record)
        return kParseInfoStale;
    setVideoInfoRecord(record);
    return 0;
}

bool DVDVimoHDVVideoAsset::matchesTempFile(const QString& path, bool* fullyProcessed)
{
    const bool matches = validateParseInfoInFile(path) == 0;
    if (fullyProcessed)
        *fullyProcessed = matches;
    return matches;
}

int32_t DVDVimoHDVVideoAsset::validateParseInfo()
{
    if (const int32_t made = createAssetInfoRecord(); made != 0)
        return made;
    _VideoParamHeader header;
    const int32_t status =
        DVDVideoParserUtilities::checkParseInfoRecord(*this, *m_VideoInfoRec, VideoInfoRecord::currentInfoRecordVersionID(),
                                                      &header, nullptr);
    if (status == 0) {
        setParsedHeader(header);
        handParsedHeaderToModel(header, false);
        return 0;
    }
    if (status == kVideoAssetNoStream)
        return status;
    return _pausedParse ? int32_t(kMPEGAssetParseInProgress) : int32_t(kParseInfoStale);
}

int32_t DVDVimoHDVVideoAsset::validateParseInfoInFile(const QString& path)
{
    return DVDVideoParserUtilities::validateParseInfoInFile(*this, VideoInfoRecord::createWithPath(path), path,
                                                            VideoInfoRecord::currentInfoRecordVersionID());
}

int32_t DVDVimoHDVVideoAsset::invalidateParseInfo()
{
    if (const int32_t made = createAssetInfoRecord(); made != 0)
        return made;
    return m_VideoInfoRec->removeContent();
}

void DVDVimoHDVVideoAsset::updateParsingState(int32_t status)
{
    DVDVideoParserUtilities::updateStagedParsingState(*this, status, VideoInfoRecord::currentInfoRecordVersionID());
}

int32_t DVDVimoHDVVideoAsset::createParser()
{
    if (!m_VideoInfoRec)
        return kMPEGAssetNoRecord;
    if (!_parserReadStream) {
        _parserReadStream = _createReadStream();
        if (!_parserReadStream)
            return kAssetFileOpenFailed;
    }
    if (!m_bs)
        m_bs = BitStream::bitStreamWithStream(_parserReadStream);
    if (!_parser) {
        _parser = MPEGVideoParser::parserFromBitStreamWithInfoRecord(m_bs, m_VideoInfoRec);
        m_Parser = _parser;
    }
    return _parser ? 0 : kMPEGAssetNoRecord;
}

void DVDVimoHDVVideoAsset::disposeParser()
{
    _parser.reset();
    m_Parser.reset();
    m_bs.reset();
    _parserReadStream.reset();
}

int32_t DVDVimoHDVVideoAsset::parseCurrentLevel()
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
            return kAssetParseRunEnded;
        if (!m_VideoInfoRec || getAssetFileName().isEmpty())
            return status;
        if ((status = m_VideoInfoRec->removeContent()) != 0)
            return status;
        disposeParser();
        if (level != ePARSELEVEL_SECOND)
            return kAssetParseRunEnded;
        if ((status = createParser()) != 0) {
            _setParsingLevel(ePARSELEVEL_NONE);
            _setParseProgress(0);
            disposeParser();
            return status;
        }
    }
    _pausedParse = false;
    const uint64_t size = std::max<uint64_t>(1, _videoSpec->encodedFileSize());
    for (;;) {
        if (getPauseCondition()) {
            _pausedParse = true;
            return 0;
        }
        status = _parser->parseAU();
        _setParseProgress(uint32_t(std::min<uint64_t>(99, _parser->getParserFileOffset() * 100 / size)));
        if (status != 0)
            break;
    }
    // A movie's stream ends without a sequence end code.
    if (status == kMPEGVideoStreamFinished || status == kMPEGVideoEndOfData) {
        _VideoParamHeader measured = parsedHeader();
        measured.videoAttributes.totalFrames = _parser->getNumFrames();
        measured.numSeqHeaders = uint32_t(_parser->getNumSeqHdr());
        measured.numGOPHeaders = uint32_t(_parser->getNumGopHdr());
        measured.numSeqEndCode = uint32_t(_parser->getNumSeqEndCode());
        setParsedHeader(measured);
        status = _parser->getNumFrames() == 0 ? int32_t(kParseInfoCorrupt) : int32_t(kAssetParseRunEnded);
        recordElapsed(QStringLiteral("Parse"), QStringLiteral("DVDVimoHDVVideoAsset"), getAssetFileName(), timer);
    }
    disposeParser();
    return status;
}

// ===================================================================================== archiving

void DVDVimoHDVVideoAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDVimoVideoAsset::encodeWithCoder(coder);
    coder.encodeChar(_needToConvert30pTo60p ? 1 : 0);
}

void DVDVimoHDVVideoAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDVimoVideoAsset::initWithCoder(coder);
    _needToConvert30pTo60p = coder.decodeChar() != 0;
}

bool DVDVimoHDVVideoAsset::isValidAssetForProject(DVDProject* project, const QString& path, const VimoMovieInfo* given,
                                   bool* isHDMedia)
{
    return DVDVimoMovieChecks::movieFitsProject(project, path, given, isHDMedia, false);
}
