#include "DataObjects/DVDMPEG1L2AudioAsset.h"

#include "CoreUtils/ToolSupport/QAVFileManager.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/MPEGAudioParser.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/FileReadStream.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int32_t kParserWithoutRecord = int32_t(0x80001100);
constexpr int32_t kRecordBeingWritten = int32_t(0x80001109);
constexpr uint64_t kTicksPerSecond = 27000000;

const bool kRegistered = DVDRegisterAudioAssetKind<DVDMPEG1L2AudioAsset>(1, "DVDMPEG1L2AudioAsset");

void recordTime(const char* entry, const QString& path, const QElapsedTimer& timer)
{
    QAVAssetPerformanceRecorder::shared().recordTime(DVDAsset::performanceRegistration(QString::fromLatin1(entry)),
                                                     QStringLiteral("DVDMPEG1L2AudioAsset"),
                                                     QFileInfo(path).fileName(), double(timer.nsecsElapsed()) / 1e9);
}

} // namespace

const char* const DVDMPEG1L2AudioAsset::kParamHeaderType =
    "{_AudioParamHeader=QQQIIIQSS{_AudioAttributes=iQIQQQiQQQQQQcQQQIQ}}";

DVDMPEG1L2AudioAsset::~DVDMPEG1L2AudioAsset() = default;

std::shared_ptr<DVDAsset> DVDMPEG1L2AudioAsset::createAsset(DVDProject* project, Tarnelobject* parent,
                                                            const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return nullptr;
    return DVDAudioAsset::createAsset(project, nameStringForAsset(resolved), parent, resolved,
                                      formatStringForAssetType(kFormat), kFormat);
}

bool DVDMPEG1L2AudioAsset::isValidFileType(const QString& path, bool quickCheck, int32_t)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    if (quickCheck)
        return quickFileTypeValidation(resolved);
    _AudioAttributes attributes;
    return getAudioAttributesFromFile(resolved, &attributes) == 0;
}

bool DVDMPEG1L2AudioAsset::quickFileTypeValidation(const QString& path)
{
    QByteArray head;
    if (!readFileHead(path, 16, &head, nullptr) || head.size() != 16)
        return false;
    return quickBufferTypeValidation(reinterpret_cast<const uint8_t*>(head.constData()), 16);
}

bool DVDMPEG1L2AudioAsset::quickBufferTypeValidation(const uint8_t* b, uint64_t length)
{
    if (!b || length < 16)
        return false;
    return (b[0] == 0xFF && (b[1] & 0xF0) == 0xF0) || ((b[0] & 0xF0) == 0xF0 && b[1] == 0xFF);
}

int32_t DVDMPEG1L2AudioAsset::getAudioAttributesFromFile(const QString& path, _AudioAttributes* a)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    QByteArray head;
    uint64_t fileSize = 0;
    if (!a || resolved.isEmpty() || !readFileHead(resolved, 100, &head, &fileSize) || head.size() < 100)
        return kAudioMPEGUnreadable;
    a->encodedFileSize = fileSize;
    const auto h = MPEGAudioFrameHeader::fromBytes(reinterpret_cast<const uint8_t*>(head.constData()));
    if (h.sync != 0xFFF)
        return kAudioMPEGUnreadable;
    if (h.id != 1 || h.layer != 2 || h.sampleRateIndex != 1)
        return kAudioNotLayerII48k;
    const uint64_t bitRate = MPEGAudioFrameHeader::layerIIBitRate(h.bitRateIndex);
    if (bitRate == 0) {
        // A free-format or forbidden bit-rate index gives no frame size: refused, naming the file.
        DVDErrorContext::currentErrorContext().recordError(DVDAssetImportError::withFilename<DVDBadAssetError>(resolved));
        return kAudioNotLayerII48k;
    }
    a->type = kFormat;
    a->sampleRate = 48000;
    static constexpr struct { uint64_t channels; int32_t mode; } kModes[4] = {{2, 4}, {2, 6}, {2, 3}, {1, 1}};
    a->channels = kModes[h.mode].channels;
    a->mode = kModes[h.mode].mode;
    a->bitRate = bitRate;
    a->samplePerFrame = 1152;
    a->durationPerFrame = 1152 * kTicksPerSecond / a->sampleRate;
    a->bytesPerFrame = a->durationPerFrame * a->bitRate / 216000000;
    a->duration = uint64_t(double(fileSize) * double(kTicksPerSecond) / (double(a->bitRate) * 0.125));
    a->totalFrames = fileSize / a->bytesPerFrame;
    a->bitsPerSample = a->originalBitsPerSample = 16;
    a->originalFileSize = fileSize;
    a->originalSampleRate = a->sampleRate;
    a->startOffset = a->startTimeCode = a->samplePerPESPacket = 0;
    a->wordSwap = false;
    return 0;
}

bool DVDMPEG1L2AudioAsset::associateWithFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    if (!_associateWithFile_DVDAsset_(path))
        return false;
    _AudioAttributes a = attributes();
    if (getAudioAttributesFromFile(path, &a) != 0)
        return false;
    _audioSpec->setAttributes(a);
    validateParseInfo();
    setPercentEncoded(100);
    recalcSizeAndDuration(true);
    recordTime("Associate With File", path, timer);
    return true;
}

// ---- Record and parser ----

int32_t DVDMPEG1L2AudioAsset::createAssetInfoRecord()
{
    if (m_AudioInfoRec)
        return 0;
    const QString path = DVDVimoAssetUtils::tempFileForAsset(this, DVDVimoAssetUtils::kParamFile, QString(),
                                                             QStringLiteral("par"), getProject());
    if (path.isEmpty())
        return kParseInfoCannotOpen;
    m_AudioInfoRec = AudioInfoRecord::createWithPath(path);
    if (!m_AudioInfoRec) {
        // The record file does not exist yet: make it empty, then open it.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
        m_AudioInfoRec = AudioInfoRecord::createWithPath(path);
    }
    return m_AudioInfoRec ? 0 : kParseInfoCannotOpen;
}

int32_t DVDMPEG1L2AudioAsset::createParser()
{
    if (m_Parser)
        return 0;
    if (!m_AudioInfoRec)
        return kParserWithoutRecord;
    const QByteArray native = QFile::encodeName(getAssetFileName());
    if (native.isEmpty() || native.size() > 1024)
        return kAssetFileOpenFailed;
    auto stream = FileReadStream::fileReadStreamWithFilePath(native.constData(), 0);
    if (!stream)
        return kAssetFileOpenFailed;
    m_bs = BitStream::bitStreamWithStream(stream);
    m_Parser = MPEGAudioParser::parserFromBitStreamWithInfoRecord(m_bs, m_AudioInfoRec);
    m_bs.reset();
    return m_Parser ? 0 : kParserWithoutRecord;
}

void DVDMPEG1L2AudioAsset::disposeParser()
{
    m_Parser.reset();
    m_parseUnderway = false;
}

// ---- Validation ----

int32_t DVDMPEG1L2AudioAsset::validateRecord(AudioInfoRecord& record, bool forOtherFile, _AudioParamHeader* header)
{
    _GeneralParamHeader general;
    if (!record.getGeneralHeader(&general) || general.isComplete == 0)
        return m_parseUnderway ? kRecordBeingWritten : kParseInfoStale;
    if (general.version != AudioInfoRecord::kVersion) {
        if (forOtherFile && general.version <= 30)
            QAVFM_remove(QFile::encodeName(record.getparFilePath()).constData());
        return kParseInfoStale;
    }
    if (general.tag != kParseInfoAudioTag || record.validateStructure(nullptr) != 0)
        return kParseInfoStale;
    struct stat st {};
    if (::stat(QFile::encodeName(getAssetFileName()).constData(), &st) != 0)
        return kAudioFileUnusable;
    if (general.fileModTime.tv_sec != int32_t(st.st_mtim.tv_sec) ||
        general.fileModTime.tv_nsec != int32_t(st.st_mtim.tv_nsec))
        return kParseInfoStale;
    if (!record.getAudioInfoHeader(header))
        return kParseInfoStale;
    const _AudioAttributes& a = attributes();
    const _AudioAttributes& h = header->audioAttributes;
    if (h.type != a.type || h.sampleRate != a.sampleRate || h.encodedFileSize != a.encodedFileSize)
        return kParseInfoStale;
    return 0;
}

int32_t DVDMPEG1L2AudioAsset::validateParseInfo()
{
    if (const int32_t err = createAssetInfoRecord())
        return err;
    _AudioParamHeader header;
    if (const int32_t err = validateRecord(*m_AudioInfoRec, false, &header))
        return err;
    setParsedHeader(header);
    handParsedHeaderToModel(header.audioAttributes, header, false);
    return 0;
}

void DVDMPEG1L2AudioAsset::handParsedHeaderToModel(const _AudioAttributes& attributes, const _AudioParamHeader& header,
                                                   bool measured)
{
    // The record and file parsed: an asset pointed at another file meanwhile has a parse of its own coming.
    const std::weak_ptr<AudioInfoRecord> record = m_AudioInfoRec;
    const QString path = getAssetFileName();
    changeOnMainThread([record, path, attributes, header, measured](DVDAsset& asset) {
        auto& audio = static_cast<DVDMPEG1L2AudioAsset&>(asset);
        if (record.lock() != audio.m_AudioInfoRec || path != audio.getAssetFileName())
            return;
        audio._audioSpec->setAttributes(attributes);
        audio.m_audioParamHeader = header;
        if (!measured)
            return;
        audio.setPropertiesFromAttributes();
        audio.recalcSizeAndDuration(true);
    });
}

int32_t DVDMPEG1L2AudioAsset::validateParseInfoInFile(const QString& path)
{
    auto record = AudioInfoRecord::createWithPath(path);
    if (!record)
        return kParseInfoStale;
    _AudioParamHeader header;
    return validateRecord(*record, true, &header);
}

int32_t DVDMPEG1L2AudioAsset::invalidateParseInfo()
{
    if (const int32_t err = createAssetInfoRecord())
        return err;
    return m_AudioInfoRec->removeContent();
}

bool DVDMPEG1L2AudioAsset::matchesTempFile(const QString& path, bool*)
{
    return validateParseInfoInFile(path) == 0;
}

// ---- Parsing ----

int32_t DVDMPEG1L2AudioAsset::parseCurrentLevel()
{
    // Runs under the parser mutex, held by doParse.
    QElapsedTimer timer;
    timer.start();
    const int32_t entryLevel = getParsingLevel();
    // The parse measures into its own header; the model's takes it over on the main thread.
    if (!m_parseUnderway)
        setParsedHeader(m_audioParamHeader);
    int32_t status = validateParseInfo();
    if (status == 0)
        return kAssetParseRunEnded; // a valid record is reused
    if (status != kRecordBeingWritten)
        if (const int32_t err = invalidateParseInfo()) {
            disposeParser();
            return err;
        }
    if (!m_parseUnderway) {
        status = createAssetInfoRecord();
        if (status == 0)
            status = createParser();
        if (status != 0) {
            disposeParser();
            return status;
        }
    }
    m_parseUnderway = true;
    status = kAssetParseRunEnded;
    if (entryLevel == ePARSELEVEL_SECOND) {
        auto* parser = static_cast<MPEGAudioParser*>(m_Parser.get());
        const uint64_t size = getAudioEncodedFileSize();
        TSAssert(size != 0); // encodedFileSize
        for (;;) {
            if (m_PauseParse.load())
                return 0; // the parser keeps its place for the next run
            status = parser->parseAU();
            _setParseProgress(size ? uint32_t(parser->getParserFileOffset() * 100 / size) : 0);
            if (status == 0)
                continue;
            if (status != kMPEGAudioNotLayerII48k) {
                _AudioParamHeader counted = parsedHeader();
                counted.audioAttributes.totalFrames = parser->getNumFrames();
                setParsedHeader(counted);
            }
            if (status == kMPEGAudioBadLaterFrame)
                status = kAssetParseRunEnded;
            break;
        }
    }
    disposeParser();
    if (status == kAssetParseRunEnded && entryLevel == ePARSELEVEL_SECOND)
        recordTime("Parse", getAssetFileName(), timer);
    return status;
}

void DVDMPEG1L2AudioAsset::updateParsingState(int32_t status)
{
    const int32_t level = getParsingLevel();
    if (level != ePARSELEVEL_FIRST && level != ePARSELEVEL_SECOND)
        return;
    int32_t failure = status == kAssetParseRunEnded ? 0 : status;
    if (failure == 0 && level == ePARSELEVEL_FIRST) {
        _setParseProgress(0);
        _setParsingLevel(ePARSELEVEL_SECOND);
        _setParsingState(ePARSESTATE_LEVEL1DONE);
        return;
    }
    if (failure == 0)
        failure = updateAssetInfoRecord();
    if (failure == 0) {
        _setParsingLevel(ePARSELEVEL_NONE);
        _setParseProgress(100);
        _setParsingState(ePARSESTATE_PARSED);
        return;
    }
    // A failed parse is reported: the asset's error tells waiting callers it will not finish.
    setDVDAssetError(failure);
    _setParseProgress(0);
    _setParsingLevel(ePARSELEVEL_NONE);
    _setParsingState(ePARSESTATE_NOTPARSED);
}

int32_t DVDMPEG1L2AudioAsset::updateAssetInfoRecord()
{
    if (!m_AudioInfoRec)
        return kParseInfoNotOpen;
    struct stat st {};
    const QByteArray native = QFile::encodeName(getAssetFileName());
    if (::stat(native.constData(), &st) != 0)
        return kAudioFileUnusable;
    _AudioAttributes a = attributes();
    _GeneralParamHeader general;
    general.assetType = eASSETTYPE_AUDIO;
    general.streamSize = general.streamSizeCopy = a.encodedFileSize;
    std::strncpy(general.filePath, native.constData(), kGeneralParamFilePathSize - 1);
    general.fileModTime.tv_sec = int32_t(st.st_mtim.tv_sec);
    general.fileModTime.tv_nsec = int32_t(st.st_mtim.tv_nsec);

    _AudioParamHeader header = parsedHeader();
    const uint64_t previousStart = header.startPTS;
    a.sampleRate = 48000;
    a.type = kFormat;
    a.duration = m_AudioInfoRec->getduration();
    a.samplePerFrame = 1152;
    a.samplePerPESPacket = 0;
    a.bitsPerSample = 16;
    TSAssert(a.duration != 0); // duration
    // Exact arithmetic: the rate of whole frames comes out whole (floating point may land just below).
    a.bitRate = a.duration ? uint64_t((unsigned __int128)a.encodedFileSize * 8 * kTicksPerSecond / a.duration) : 0;
    a.durationPerFrame = MPEGAudioParser::kFrameDuration;
    a.bytesPerFrame = a.bitRate / 8 * 1152 / 48000;
    a.startTimeCode = previousStart;
    a.wordSwap = false;
    a.totalFrames = header.audioAttributes.totalFrames ? header.audioAttributes.totalFrames : a.totalFrames;

    header.audioAttributes = a;
    header.startPTS = m_AudioInfoRec->getStartPTS();
    header.scrLength = a.duration;
    header.endPTS = header.totalPTS = header.startPTS + a.duration;
    header.reserved = 0;
    header.SMPTE_StartTime = uint32_t(header.startPTS / kTicksPerSecond);
    header.SMPTE_EndTime = uint32_t(header.endPTS / kTicksPerSecond);
    if (const int32_t err = m_AudioInfoRec->completeRecord(general, header))
        return err;
    setParsedHeader(header);
    handParsedHeaderToModel(a, header, true);
    return 0;
}

// ---- Access units ----

uint64_t DVDMPEG1L2AudioAsset::convertSCRtoAU(uint64_t scr) const
{
    const uint64_t perFrame = getAudioDurationPerFrame();
    return perFrame ? scr / perFrame : 0;
}

int32_t DVDMPEG1L2AudioAsset::getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc)
{
    if (!desc)
        return kAudioAUBeyondEnd;
    if (!m_AudioInfoRec)
        if (const int32_t err = createAssetInfoRecord())
            return err;
    return m_AudioInfoRec->getAUDescFromRecord(auID, desc);
}

int32_t DVDMPEG1L2AudioAsset::getClosestAU(uint64_t t, _AudioAccessUnitDescriptor* desc)
{
    if (!desc)
        return kAudioAUBeyondEnd;
    uint64_t n = convertSCRtoAU(t);
    // Each step moves towards t by whole frames; the count bounds a record of uneven frames.
    for (int guard = 0; guard < 64; ++guard) {
        _AudioAccessUnitDescriptor d;
        if (const int32_t err = getAudioAUDescAtauID(n, &d))
            return err;
        if (t == d.pts || d.duration == 0) {
            *desc = d;
            return 0;
        }
        if (t > d.pts) {
            const uint64_t step = (t - d.pts) / d.duration;
            if (step == 0) {
                *desc = d;
                return 0;
            }
            n += step;
        } else {
            if (t >= d.prevPTS && n > 0) {
                *desc = d;
                return 0;
            }
            const uint64_t step = std::max<uint64_t>((d.pts - t) / d.duration, 1);
            if (n == 0) {
                *desc = d;
                return 0;
            }
            n -= std::min(step, n);
        }
    }
    return kAudioAUBeyondEnd;
}

// ---- Archiving ----

void DVDMPEG1L2AudioAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDAudioAsset::encodeWithCoder(coder);
    coder.encodeString(m_AudioInfoRec ? m_AudioInfoRec->getparFilePath() : QString());
    const _AudioParamHeader& h = m_audioParamHeader;
    coder.encodeString(QString::fromLatin1(kParamHeaderType));
    coder.encodeUnsignedLongLong(h.startPTS);
    coder.encodeUnsignedLongLong(h.endPTS);
    coder.encodeUnsignedLongLong(h.scrLength);
    coder.encodeUnsignedInt(h.reserved);
    coder.encodeUnsignedInt(h.SMPTE_StartTime);
    coder.encodeUnsignedInt(h.SMPTE_EndTime);
    coder.encodeUnsignedLongLong(h.totalPTS);
    coder.encodeUnsignedShort(h.concatInfo);
    coder.encodeUnsignedShort(h.continuousTC);
    DVDAudioSpec(h.audioAttributes).encodeWithCoder(coder);
}

void DVDMPEG1L2AudioAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDAudioAsset::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) <= 0)
        return;
    const QString recordPath = coder.decodeString();
    if (coder.decodeString() != QString::fromLatin1(kParamHeaderType))
        return;
    _AudioParamHeader h;
    h.startPTS = coder.decodeUnsignedLongLong();
    h.endPTS = coder.decodeUnsignedLongLong();
    h.scrLength = coder.decodeUnsignedLongLong();
    h.reserved = coder.decodeUnsignedInt();
    h.SMPTE_StartTime = coder.decodeUnsignedInt();
    h.SMPTE_EndTime = coder.decodeUnsignedInt();
    h.totalPTS = coder.decodeUnsignedLongLong();
    h.concatInfo = coder.decodeUnsignedShort();
    h.continuousTC = coder.decodeUnsignedShort();
    if (auto spec = DVDAudioSpec::initWithCoder(coder))
        h.audioAttributes = *spec->attributes(nullptr);
    m_audioParamHeader = h;
    if (!recordPath.isEmpty())
        m_AudioInfoRec = AudioInfoRecord::createWithPath(recordPath);
}
