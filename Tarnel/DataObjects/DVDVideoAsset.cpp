#include "DataObjects/DVDVideoAsset.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "Runtime/Bundle.h"

#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDVimoH264VideoAsset.h"
#include "DataObjects/DVDVimoHDVVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDStringProperty.h"
#include "Runtime/Exception.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <thread>

namespace {
// The inspector properties every video asset shows.
constexpr int32_t kBitRateNr = 21, kWidthNr = 176, kHeightNr = 79, kPictureRateNr = 106, kAspectRatioNr = 6;
constexpr int32_t kFileNr = 67;
// The archived parameter header: its type and then the record's own bytes.
constexpr char kParamHeaderType[] =
    "{_VideoParamHeader=QQQIIIIIIQQSS{_VideoAttributes=iiQQiidiiiQQQcQiid}}";

template <class P>
P* propertyNr(const Tarnelobject& object, int32_t nr)
{
    return dynamic_cast<P*>(object.getPropertyByNameNr(Tarnelobject::kInspectList, nr));
}

std::shared_ptr<DVDVideoAssetEncoder>& encoderSlot()
{
    static std::shared_ptr<DVDVideoAssetEncoder> encoder;
    return encoder;
}
std::mutex gEncoderMutex;
} // namespace

DVDVideoAsset::DVDVideoAsset()
{
    adoptVideoSpec(std::make_shared<DVDVideoSpec>());
}

DVDVideoAsset::~DVDVideoAsset()
{
    _videoSpec->setHolder(nullptr);
}

void DVDVideoAsset::adoptVideoSpec(std::shared_ptr<DVDVideoSpec> spec)
{
    if (_videoSpec)
        _videoSpec->setHolder(nullptr);
    _videoSpec = std::move(spec);
    _videoSpec->setHolder(this);
}

bool DVDVideoAsset::init(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                         const QString& format, int32_t fType)
{
    if (!DVDAsset::init(project, name, parent, true, file, format, eASSETTYPE_VIDEO, fType))
        return false;
    _localInitDVDVideoAsset(fType);
    return true;
}

bool DVDVideoAsset::initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                                    int32_t fType)
{
    if (!DVDAsset::initDeserialize(project, name, parent, aType, fType))
        return false;
    _localInitDVDVideoAsset(fType);
    return true;
}

void DVDVideoAsset::_localInitDVDVideoAsset(int32_t fType)
{
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    // A project file brings its saved values for these; they are added only once.
    if (!getPropertyByNameNr(kInspectList, kBitRateNr)) {
        addConstantUIntegerInspPropertyNr(kBitRateNr, 0);
        addConstantUIntegerInspPropertyNr(kWidthNr, 0);
        addConstantUIntegerInspPropertyNr(kHeightNr, 0);
        addFloatInspPropertyNr(kPictureRateNr, 0);
        addStringInspPropertyNr(kAspectRatioNr, false, QString());
    }
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    m_InitialEncoded = 0;
    _videoSpec->setType(fType);
}

std::shared_ptr<DVDVideoAsset> DVDVideoAsset::newAssetForLoading(int32_t format)
{
    switch (format) {
    case eASSETFORMAT_VIDEO_MPEG1: return std::make_shared<DVDMPEG1VideoAsset>();
    case eASSETFORMAT_VIDEO_MPEG2: return std::make_shared<DVDMPEG2VideoAsset>();
    case eASSETFORMAT_VIDEO_VIMO: return std::make_shared<DVDVimoVideoAsset>();
    // Made as a plain asset, a high-definition movie would reopen without its kind's reading and parsing.
    case eASSETFORMAT_VIDEO_VIMO_HDV: return std::make_shared<DVDVimoHDVVideoAsset>();
    case eASSETFORMAT_VIDEO_VIMO_H264: return std::make_shared<DVDVimoH264VideoAsset>();
    default: return nullptr;
    }
}

QString DVDVideoAsset::formatStringForAssetType(int32_t format)
{
    QString key;
    switch (format) {
    case 1: key = QStringLiteral("MPEG1 Video Asset"); break;
    case 2: key = QStringLiteral("MPEG2 Video Asset"); break;
    case 3:
    case 14: key = QStringLiteral("Vimoreel Video Asset"); break;
    default: return QString();
    }
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString text = bundle.localizedString(key, QString(), QStringLiteral("AssetNames"));
    return text.isEmpty() ? key : text;
}

bool DVDVideoAsset::isValidFileType(const QString& path, bool quickCheck, int32_t standard)
{
    return DVDAssetCluster::isValidFileType(QStringLiteral("DVDVideoAsset"), path, quickCheck, standard);
}

// ---- Attributes ----

const _VideoAttributes* DVDVideoAsset::getVideoAttributes(_VideoAttributes* out) const
{
    return _videoSpec->attributes(out);
}

const _VideoParamHeader* DVDVideoAsset::getVideoParamHeader(_VideoParamHeader* out) const
{
    if (out)
        *out = m_VideoParamHeader;
    return &m_VideoParamHeader;
}

void DVDVideoAsset::resetParsedHeader()
{
    _VideoParamHeader header = m_VideoParamHeader;
    header.videoAttributes = *_videoSpec->attributes(nullptr);
    setParsedHeader(header);
}

void DVDVideoAsset::handParsedHeaderToModel(const _VideoParamHeader& header, bool withProperties)
{
    // The stream parsed: its record and file. An asset pointed at another file meanwhile (a relink)
    // has a parse of its own coming.
    const std::weak_ptr<VideoInfoRecord> record = m_VideoInfoRec;
    const QString path = getAssetFileName();
    changeOnMainThread([record, path, header, withProperties](DVDAsset& asset) {
        auto& video = static_cast<DVDVideoAsset&>(asset);
        const std::shared_ptr<VideoInfoRecord> parsed = record.lock();
        if (parsed != video.m_VideoInfoRec || path != video.getAssetFileName())
            return;
        const DVDRederivingScope rederiving(video.getProject());
        video.m_VideoParamHeader = header;
        video._videoSpec->setAttributes(header.videoAttributes);
        if (withProperties)
            video.setPropertiesFromAttributes();
    });
}

int32_t DVDVideoAsset::getTVSystem() const { return _videoSpec->tvSystem(); }
uint64_t DVDVideoAsset::getAssetDuration() { return _videoSpec->duration(); }
uint64_t DVDVideoAsset::getAssetSize() { return _videoSpec->encodedFileSize(); }
uint64_t DVDVideoAsset::getFileSize() { return _videoSpec->originalFileSize(); }
uint64_t DVDVideoAsset::getVideoBitRate() const { return _videoSpec->bitRate(); }
int32_t DVDVideoAsset::getVideoEncodedFrameWidth() const { return _videoSpec->frameWidth(); }
int32_t DVDVideoAsset::getVideoEncodedFrameHeight() const { return _videoSpec->frameHeight(); }
double DVDVideoAsset::getVideoFrameRate() const { return _videoSpec->frameRate(); }
int32_t DVDVideoAsset::getVideoAspectRatio() const { return _videoSpec->aspectRatio(); }
uint64_t DVDVideoAsset::getVideoTotalFrames() const { return _videoSpec->totalFrames(); }
uint64_t DVDVideoAsset::getVideoStartTimeCode() const { return _videoSpec->startTimeCode(); }

int32_t DVDVideoAsset::getVideoAbsoluteTimeInTime(uint64_t time, uint64_t* outTime) const
{
    const uint64_t start = _videoSpec->startTimeCode();
    if (outTime)
        *outTime = time >= start ? time - start : 0;
    return 0;
}

int32_t DVDVideoAsset::getVideoTapeTimeInTime(uint64_t time, uint64_t* outTime) const
{
    if (outTime)
        *outTime = time + _videoSpec->startTimeCode();
    return 0;
}

std::shared_ptr<DVDResolutionSpec> DVDVideoAsset::getResolutionSpec() const
{
    auto spec = DVDResolutionSpec::initWithWidth(uint32_t(std::max(0, _videoSpec->frameWidth())),
                                                 uint32_t(std::max(0, _videoSpec->frameHeight())),
                                                 _videoSpec->frameRate());
    return spec;
}

QSizeF DVDVideoAsset::aspectRatioAdjustedSizeForSize(QSizeF size) const
{
    const double ratio = getVideoAspectRatio() == 3 ? 16.0 / 9.0 : 4.0 / 3.0;
    if (size.height() <= 0 || size.width() <= 0)
        return size;
    if (size.width() / size.height() > ratio)
        return QSizeF(size.height() * ratio, size.height());
    return QSizeF(size.width(), size.width() / ratio);
}

void DVDVideoAsset::setPropertiesFromAttributes()
{
    DVDAsset::setPropertiesFromAttributes();
    setDuration(_videoSpec->duration(), false);
    setSize(_videoSpec->encodedFileSize(), false);
    if (!getPropertyByNameNr(kInspectList, kFileNr))
        return;
    const _VideoAttributes& a = *_videoSpec->attributes(nullptr);
    const std::pair<int32_t, uint64_t> values[] = {
        {kWidthNr, uint64_t(std::max(0, a.originalFrameWidth))},
        {kHeightNr, uint64_t(std::max(0, a.originalFrameHeight))},
        {kBitRateNr, a.bitRate}};
    for (const auto& [nr, value] : values)
        if (auto* p = propertyNr<DVDUIntegerProperty>(*this, nr))
            p->setValue(uint32_t(std::min<uint64_t>(value, UINT32_MAX)));
    if (auto* p = propertyNr<DVDFloatProperty>(*this, kPictureRateNr))
        p->setValue(float(a.frameRate));
    if (auto* p = propertyNr<DVDTextProperty>(*this, kAspectRatioNr))
        p->setNSStringValue(a.aspectRatio == 2 ? QStringLiteral("4:3")
                            : a.aspectRatio == 3 ? QStringLiteral("16:9")
                                                 : QStringLiteral("--"));
}

bool DVDVideoAsset::assetWillNeedRefresh()
{
    return QFile::exists(getAssetFileName()) && ofTypeThatMustBeParsed() && getFileSize() == 0;
}

bool DVDVideoAsset::postProcessAsset()
{
    const QString path = getAssetFileName();
    uint64_t size = 0, savedSize = 0;
    uint32_t date = 0, savedDate = 0;
    getSavedFileInfo(&savedSize, &savedDate);
    const bool examined = getFileInfo(path, &size, &date);
    if (!examined || (size == savedSize && date == savedDate)) {
        if (!associateWithFile(path))
            return false;
    } else {
        // Another file under the saved name (a new export, say): read again; the refresh tells the
        // author which of the project's parts use it, once the project is open.
        refresh();
    }
    return DVDAsset::postProcessAsset();
}

void DVDVideoAsset::refresh()
{
    QElapsedTimer timer;
    timer.start();
    // The pictures of the old file are of no use any more.
    removeCachedThumbnails();
    DVDTemporalAsset::refresh();
    QAVAssetPerformanceRecorder::shared().recordTime(DVDAsset::performanceRegistration(QStringLiteral("Refresh")),
                                                     QStringLiteral("DVDVideoAsset"),
                                                     QFileInfo(getAssetFileName()).fileName(),
                                                     double(timer.nsecsElapsed()) / 1e9);
}

void DVDVideoAsset::unRegister()
{
    removeCachedThumbnails();
    DVDTemporalAsset::unRegister();
}

void DVDVideoAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDTemporalAsset::encodeWithCoder(coder);
    coder.encodeUnsignedInt(m_InitialEncoded);
    coder.encodeObject(_videoSpec.get());
    coder.encodeString(QString::fromLatin1(kParamHeaderType));
    uint8_t bytes[VIDEOPARAMHEADER_SIZE];
    uint32_t size = sizeof bytes;
    writeVideoParamHeaderToBuffer(&m_VideoParamHeader, bytes, &size);
    coder.encodeBytes(QByteArray(reinterpret_cast<const char*>(bytes), int(size)));
    // The record travels as its file: the copy reads the same ".par".
    coder.encodeString(m_VideoInfoRec ? m_VideoInfoRec->getparFilePath() : QString());
}

void DVDVideoAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDTemporalAsset::initWithCoder(coder);
    _localInitDVDVideoAsset(getAssetFormat());
    if (coder.versionForClassName(archiveClassName()) <= 0)
        return;
    m_InitialEncoded = coder.decodeUnsignedInt();
    if (auto spec = std::dynamic_pointer_cast<DVDVideoSpec>(coder.decodeObject()))
        adoptVideoSpec(std::move(spec));
    if (coder.decodeString() != QString::fromLatin1(kParamHeaderType))
        throw Platform::Exception(Platform::kInconsistentArchiveException,
                                  QStringLiteral("archived video parameter header of another layout"));
    const QByteArray bytes = coder.decodeBytes();
    _VideoParamHeader header;
    if (bytes.size() == VIDEOPARAMHEADER_SIZE &&
        readVideoParamHeaderFromBuffer(&header, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                       uint32_t(bytes.size())) != 0)
        m_VideoParamHeader = header;
    const QString recordPath = coder.decodeString();
    if (!recordPath.isEmpty())
        setVideoInfoRecord(VideoInfoRecord::createWithPath(recordPath));
}

void DVDVideoAsset::setVideoInfoRecord(std::shared_ptr<VideoInfoRecord> record)
{
    m_VideoInfoRec = std::move(record);
}

int32_t DVDVideoAsset::parseMPEGVideoAssetAfterSuperRefresh(std::chrono::milliseconds timeout)
{
    invalidateParseInfo();
    const QString parPath = m_VideoInfoRec ? m_VideoInfoRec->getparFilePath() : QString();
    setVideoInfoRecord(nullptr);
    if (!parPath.isEmpty())
        QFile::remove(parPath);
    _setParsingLevel(ePARSELEVEL_FIRST);
    _setParsingState(ePARSESTATE_NOTPARSED);
    _setParseProgress(0);
    auto* folder = dynamic_cast<DVDAssetArrayP*>(getParentAssetArray());
    if (!folder)
        return 0;
    folder->updateSchedulerPriority(this);
    // The scheduler's thread parses. A project never loaded from disk has not started it yet: without
    // it nothing would ever parse the asset, and the wait would last until its limit.
    folder->startAssetProcessing();
    // A bounded wait, so a stuck parse cannot hang the caller; a parse that failed ends it too.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (getParseProgress() < 100 && getParsingLevel() != ePARSELEVEL_NONE && isAcceptableDVDAssetError()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return kAssetPauseTimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // What the worker left for the main thread is the asset's before its callers read it.
    if (!waitForParseResultsInModel(deadline))
        return kAssetPauseTimedOut;
    return 0;
}

// ---- Access units ----

int32_t DVDVideoAsset::getVideoAUDescAtScr(uint64_t, _VideoAccessUnitDescriptor*) { return 0; }
int32_t DVDVideoAsset::getVideoAUDescAtauID(uint64_t, _VideoAccessUnitDescriptor*) { return 0; }
int32_t DVDVideoAsset::getClosestAU(uint64_t, _VideoAccessUnitDescriptor*) { return 0; }
int32_t DVDVideoAsset::getNthGOPDescriptor(uint64_t, _VideoAccessUnitDescriptor*) { return 0; }

bool DVDVideoAsset::isTopFieldFirstAtAU(uint64_t auID)
{
    _VideoAccessUnitDescriptor d;
    if (getVideoAUDescAtauID(auID, &d) != 0)
        return true;
    return isTopFieldFirstAtGopID(d.gopInfo.gopHeaderID);
}

bool DVDVideoAsset::isTopFieldFirstAtSCR(uint64_t assetTime)
{
    _VideoAccessUnitDescriptor d;
    if (getVideoAUDescAtScr(assetTime, &d) != 0)
        return true;
    return isTopFieldFirstAtGopID(d.gopInfo.gopHeaderID);
}

int32_t DVDVideoAsset::getFrameNumAtScr(uint64_t assetTime)
{
    _VideoAccessUnitDescriptor d;
    if (getVideoAUDescAtScr(assetTime, &d) != 0)
        return -1;
    return int32_t(uint32_t(d.auID));
}

static void reduce(const _VideoAccessUnitDescriptor& d, _GeneralAUDesc* g)
{
    g->duration = d.duration;
    g->auID = d.auID;
    g->pts = d.pts;
    g->prevPTS = d.prevPTS;
}

int32_t DVDVideoAsset::getGenAUDescAtScr(uint64_t assetTime, _GeneralAUDesc* desc)
{
    _VideoAccessUnitDescriptor d;
    const int32_t status = getVideoAUDescAtScr(assetTime, &d);
    if (status == 0 && desc)
        reduce(d, desc);
    return status;
}

int32_t DVDVideoAsset::getGenAUDescAtauID(uint64_t auID, _GeneralAUDesc* desc)
{
    _VideoAccessUnitDescriptor d;
    const int32_t status = getVideoAUDescAtauID(auID, &d);
    if (status == 0 && desc)
        reduce(d, desc);
    return status;
}

int32_t DVDVideoAsset::getSequenceHeaderForAUDesc(const _VideoAccessUnitDescriptor* desc, uint8_t* buffer,
                                                  uint64_t* size)
{
    if (!desc || !buffer || !size)
        return kVideoAssetNoStream;
    const _GOPInfo& g = desc->gopInfo;
    if (*size < g.seqHeaderSize)
        return kVideoAssetBufferTooSmall;
    const uint64_t count = g.seqHeadersFullSize <= *size ? g.seqHeadersFullSize : g.seqHeaderSize;
    return readStream(buffer, count, g.seqHeaderOffset, size);
}

// ---- Encoding ----

void DVDVideoAsset::setEncoder(std::shared_ptr<DVDVideoAssetEncoder> encoder)
{
    std::lock_guard<std::mutex> guard(gEncoderMutex);
    encoderSlot() = std::move(encoder);
}

void DVDVideoAsset::setPercentEncodedFromEncoder(uint32_t percent)
{
    const uint32_t initial = std::min<uint32_t>(m_InitialEncoded, 100);
    setPercentEncoded(std::min<uint32_t>(100, initial + (100 - initial) * percent / 100));
}

int16_t DVDVideoAsset::startForeEncoding()
{
    if (!assetNeedsEncoding())
        return 0;
    std::shared_ptr<DVDVideoAssetEncoder> encoder;
    {
        std::lock_guard<std::mutex> guard(gEncoderMutex);
        encoder = encoderSlot();
    }
    if (getAssetEncodedPath().isEmpty())
        createNewPathForEncFile();
    DVDModelAssert(!getAssetEncodedPath().isEmpty(), "DVDVideoAsset"); // destPath != nil
    if (getAssetIsEncoded()) {
        setAssetIsEncoded(true);
        return 0;
    }
    if (!encoder)
        return int16_t(kVideoAssetNoStream & 0xFFFF);
    if (getIsAssetEncodingInProgress()) {
        encoder->stopBackgroundEncode(this);
        setIsAssetEncodingInProgress(false);
    }
    m_EncodeCancelled = false;
    m_InitialEncoded = getPercentEncoded();
    const int32_t status = encoder->encode(this, getAssetEncodedPath(), [this](uint32_t percent) {
        setPercentEncodedFromEncoder(percent);
        return m_EncodeCancelled.load() ? -128 : 0;
    });
    // A cancelled encode is left to the background encoder; any other failure leaves the asset
    // not encoded.
    const int32_t result = m_EncodeCancelled.load() ? kForeEncodingCancelled : status;
    setAssetIsEncoded(result == 0);
    if (result == kForeEncodingCancelled)
        startBackEncoding();
    return int16_t(result & 0xFFFF);
}

void DVDVideoAsset::deleteEncodedMaterial()
{
    if (getIsAssetEncodingInProgress()) {
        std::shared_ptr<DVDVideoAssetEncoder> encoder;
        {
            std::lock_guard<std::mutex> guard(gEncoderMutex);
            encoder = encoderSlot();
        }
        // The encode must stop before its file goes away.
        if (encoder)
            encoder->stopBackgroundEncode(this);
        setIsAssetEncodingInProgress(false);
    }
    DVDAsset::deleteEncodedMaterial();
}
