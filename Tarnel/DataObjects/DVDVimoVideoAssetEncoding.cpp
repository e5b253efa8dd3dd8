// The encoding side of a movie-file video asset: its encoding properties and the encoder's
// settings built from them, the background encode asked of the encoder manager (messages 1701 and
// 1702), the output file's name and its reuse, and the MPEG-2 child made for a finished encode.
#include "CoreUtils/FileUtils.h"
#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDChoiceListNumbers.h"
#include "CoreUtils/VEZIUserPreferencesServices.h"
#include "DataObjects/DVDAssetArrayP.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDEncodedMaterial.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDPathInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Pellador/ResourceFile.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "VimoAccess/VimoDisplayShape.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr int32_t kDropFrameNr = 507, kAspect4x3Nr = 508, kBitrateNr = 509, kFieldOrderNr = 510, kTimecodeNr = 511,
                  kVBRNr = 512, kMaxBitrateNr = 513, kTwoPassNr = 514, kMotionEstNr = 515;
constexpr int32_t kFieldOrderList = 111, kMotionEstList = 112;
constexpr DVDOID kMPEGEncoderManager = DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDMPEGEncoderManagerSerial);
constexpr int32_t kNotEncoded = int32_t(0x80001000);
const QString kWillChange = QStringLiteral("DVDAssetEncodedAssetWillChange");
const QString kDidChange = QStringLiteral("DVDAssetEncodedAssetDidChange");
const QString kAspectRatioDidChange = QStringLiteral("QAVVimoVideoAssetEncodingAspectRatioDidChangeNotification");

bool isExactlyNTSCRate(double rate) { return rate == 30000.0 / 1001.0; }

// Property value 0, 1, 2 → the record's 1 (automatic), 2 (top first), 3 (bottom first).
int16_t fieldOrderOfProperty(int64_t v) { return v >= 0 && v <= 2 ? int16_t(v + 1) : 0; }

} // namespace

void DVDVimoVideoAsset::tellFolderPriority()
{
    if (auto* folder = dynamic_cast<DVDAssetArrayP*>(getParent()))
        folder->updateSchedulerPriority(this);
}

// ===================================================================================== properties

void DVDVimoVideoAsset::addEncodingProperties()
{
    if (getPropertyByNameNr(kInspectList, kDropFrameNr))
        return; // brought by a project file
    DVDProject* project = getProject();
    auto list = [&](int32_t nr) { return project ? project->getChoiceList(nr) : nullptr; };
    addSingleChoiceInspPropertyNrWithValue(kDropFrameNr, 0, list(kYesNoList));
    addSingleChoiceInspPropertyNrWithValue(kAspect4x3Nr, 0, list(kYesNoList));
    addSingleChoiceInspPropertyNrWithValue(kFieldOrderNr, 0, list(kFieldOrderList));
    addUIntegerInspPropertyNr(kTimecodeNr, 0);
    addSingleChoiceInspPropertyNrWithValue(kVBRNr, 0, list(kYesNoList));
    addSingleChoiceInspPropertyNrWithValue(kTwoPassNr, 0, list(kYesNoList));
    addSingleChoiceInspPropertyNrWithValue(kMotionEstNr, 0, list(kMotionEstList));
    addSIntegerInspPropertyNr(kBitrateNr, 0);
    addSIntegerInspPropertyNr(kMaxBitrateNr, 0);
    setEncodingPropertiesFromDefaults();
}

int64_t DVDVimoVideoAsset::encodingPropertyValue(int32_t nr) const
{
    const DVDProperty* p = getPropertyByNameNr(kInspectList, nr);
    if (const auto* choice = dynamic_cast<const DVDSingleChoiceProperty*>(p))
        return int64_t(choice->getSelectedItemValue());
    if (const auto* s = dynamic_cast<const DVDSIntegerProperty*>(p))
        return s->getValue();
    if (const auto* u = dynamic_cast<const DVDUIntegerProperty*>(p))
        return u->getValue();
    TSAssert(p != nullptr); // "prop != nil"
    return 0;
}

int32_t DVDVimoVideoAsset::_encodingBitrate() const { return int32_t(encodingPropertyValue(kBitrateNr)); }

void DVDVimoVideoAsset::clearEncodingParams(EncodingParams* params)
{
    TSAssert(params != nullptr); // "encParams != NULL"
    if (params)
        *params = EncodingParams{};
}

void DVDVimoVideoAsset::getEncodingParamsFromProperties(EncodingParams* p)
{
    if (!p)
        return;
    clearEncodingParams(p);
    p->isNTSC = isNTSC() ? 1 : 0;
    p->is4x3 = encodingPropertyValue(kAspect4x3Nr) == 1;
    p->isVBR = encodingPropertyValue(kVBRNr) == 1;
    p->isTwoPass = encodingPropertyValue(kTwoPassNr) == 1;
    p->bitRate = _encodingBitrate();
    p->fieldOrderMode = fieldOrderOfProperty(encodingPropertyValue(kFieldOrderNr));
    p->startTimeCode = uint32_t(encodingPropertyValue(kTimecodeNr));
    p->maxBitRate = int32_t(encodingPropertyValue(kMaxBitrateNr));
    const int64_t motion = encodingPropertyValue(kMotionEstNr);
    p->motionEstQuality = int16_t(motion >= 0 && motion <= 2 ? motion : 0);
    p->gopType = 1; // closed
    p->gopSize = p->isNTSC ? 15 : 12;
    p->gopSpacing = 3;
    p->wantIndexInfo = 1;
    p->firstSegment = 1;
    if (const std::shared_ptr<DVDResolutionSpec> resolution = getResolutionSpec()) {
        p->width = resolution->width();
        p->height = resolution->height();
        p->frameRate = resolution->frameRate();
        p->isProgressive = resolution->isProgressive() ? 1 : 0;
    }
    p->isDropFrame = isExactlyNTSCRate(p->frameRate) && encodingPropertyValue(kDropFrameNr) == 1;
}

uint64_t DVDVimoVideoAsset::_durationInFrames() const
{
    const std::shared_ptr<DVDResolutionSpec> resolution = getResolutionSpec();
    const uint64_t perFrame = resolution ? resolution->dvdTimePerFrame() : 0;
    return perFrame ? _videoSpec->duration() / perFrame : 0;
}

int32_t DVDVimoVideoAsset::setVideoSpecAttributesFromEncodingParams()
{
    EncodingParams params;
    getEncodingParamsFromProperties(&params);
    if (params.bitRate > 0)
        _videoSpec->setBitRate(uint64_t(params.bitRate));
    _videoSpec->setTVSystem(params.isNTSC ? 2 : 1);
    _videoSpec->setAspectRatio(aspectRatioOfProperty());
    // Without a target resolution there is no frame to count in nor a timecode to start from.
    if (params.width <= 0 || params.height <= 0 || params.frameRate <= 0)
        return 0;
    _videoSpec->setTotalFrames(_durationInFrames());
    _videoSpec->setFrameWidth(params.width);
    _videoSpec->setFrameHeight(params.height);
    _videoSpec->setFrameRate(params.frameRate);
    _videoSpec->setDVDVideoSizeFormat(
        int32_t(SizeFormatResolutionConverter::sizeFormatFromWidth(uint32_t(params.width), uint32_t(params.height))));
    int32_t format = DVDTimecode::formatFromFrameRate(params.frameRate);
    if (format == 0 && params.isDropFrame)
        format = 1;
    _videoSpec->setTimeCodeFormat(format);
    // "EncodingTimecode" packs hours, minutes, seconds and frames from the most significant byte down.
    const uint32_t packed = params.startTimeCode;
    const DVDTimecode start(format, uint8_t(packed >> 24), uint8_t(packed >> 16), uint8_t(packed >> 8), uint8_t(packed));
    _videoSpec->setStartTimeCode(start.getSCR());
    return 0;
}

bool DVDVimoVideoAsset::setEncodingPropertiesWithParams(const EncodingParams& params, bool handleBackEncoding)
{
    bool changed = false, bitRateChanged = false;
    auto broadcast = [&](DVDProperty* p) {
        changed = true;
        auto msg = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, getID(), modelBroadcastAddress());
        msg->appendPropertyValue(p->shared_from_this());
        sendMessage(msg.get());
    };
    auto choice = [&](int32_t nr, uint64_t value) {
        auto* p = dynamic_cast<DVDSingleChoiceProperty*>(getPropertyByNameNr(kInspectList, nr));
        if (p && p->getSelectedItemValue() != value && p->setSelectedValue(value))
            broadcast(p);
    };
    auto sint = [&](int32_t nr, int32_t value) {
        auto* p = dynamic_cast<DVDSIntegerProperty*>(getPropertyByNameNr(kInspectList, nr));
        if (p && p->getValue() != value) {
            p->setValue(value);
            broadcast(p);
            return true;
        }
        return false;
    };
    auto uint = [&](int32_t nr, uint32_t value) {
        auto* p = dynamic_cast<DVDUIntegerProperty*>(getPropertyByNameNr(kInspectList, nr));
        if (p && p->getValue() != value) {
            p->setValue(value);
            broadcast(p);
        }
    };

    const bool aspectChanged = (encodingPropertyValue(kAspect4x3Nr) == 1) != (params.is4x3 != 0);
    if ((encodingPropertyValue(kDropFrameNr) == 1) != (params.isDropFrame != 0))
        choice(kDropFrameNr, params.isDropFrame && isExactlyNTSCRate(params.frameRate) ? 1 : 0);
    // The resolution travels through the project (undoable, announced); a record without a size
    // (the user's defaults) leaves it alone.
    bool frameRateChanged = false;
    if (const DVDStandard* standard = discStandard()) {
        const QString name = standard->resolutionWithWidth(params.width, params.height, params.frameRate);
        if (!name.isEmpty() && name != QLatin1String("DVDResolutionInvalid") && name != getResolution()) {
            const std::shared_ptr<DVDResolutionSpec> current = getResolutionSpec();
            frameRateChanged = !current || current->frameRate() != params.frameRate;
            if (setResolution(name)) {
                _setCodecFromResolution();
                changed = true;
            }
        }
    }
    choice(kAspect4x3Nr, params.is4x3 ? 1 : 0);
    bitRateChanged = sint(kBitrateNr, params.bitRate);
    if (fieldOrderOfProperty(encodingPropertyValue(kFieldOrderNr)) != params.fieldOrderMode) {
        if (params.fieldOrderMode >= 1 && params.fieldOrderMode <= 3)
            choice(kFieldOrderNr, uint64_t(params.fieldOrderMode - 1));
        else
            changed = true;
    }
    uint(kTimecodeNr, params.startTimeCode);
    choice(kVBRNr, params.isVBR ? 1 : 0);
    sint(kMaxBitrateNr, params.maxBitRate);
    choice(kTwoPassNr, params.isTwoPass ? 1 : 0);
    const int64_t motion = encodingPropertyValue(kMotionEstNr);
    if ((motion == 1 || motion == 2 ? motion : 0) != params.motionEstQuality && params.motionEstQuality >= 0 &&
        params.motionEstQuality <= 2)
        choice(kMotionEstNr, uint64_t(params.motionEstQuality));
    if (params.bitRate != 0)
        _videoSpec->setBitRate(uint64_t(params.bitRate));

    if (!changed)
        return false;
    if (handleBackEncoding) {
        stopBackEncoding();
        if (bitRateChanged && getPercentEncoded() != 0) {
            // A partial encode outside the project stays for the old settings; the new ones get a new file.
            const auto* shell = dynamic_cast<const VEZIProject*>(getProject());
            const QString projectPath = shell ? shell->path() : QString();
            const QString encoded = DVDAsset::getAssetEncodedPath();
            QString encodedFolder = QDir::cleanPath(encoded);
            for (int i = 0; i < 4; ++i)
                encodedFolder = QFileInfo(encodedFolder).path();
            if (!projectPath.isEmpty() && !encoded.isEmpty() && encodedFolder == QDir::cleanPath(projectPath)) {
                deleteEncodedMaterial();
            } else {
                setAssetEncodedPath(QString());
                setAssetIsEncoded(false);
                setPercentEncoded(0);
                createNewPathForEncFile();
            }
        } else {
            deleteEncodedMaterial();
        }
        // The stream to come changed: the asset describes it afresh and waits for the new encode.
        _setEncodedAsset(nullptr, true);
        if (associateWithFile(getAssetFileName()) && frameRateChanged)
            _recheckAssetDuration();
        tellFolderPriority();
    }
    if (aspectChanged) {
        // The stream to come is of the other shape: the video says so, and the tracks that show it follow.
        _videoSpec->setAspectRatio(aspectRatioOfProperty());
        DVDProject* project = getProject();
        if (!(project && project->isUndoingRedoingLoadingOrImporting()))
            Platform::NotificationCenter::defaultCenter().postNotification(kAspectRatioDidChange,
                                                                           static_cast<const DVDMessageClient*>(this));
    }
    recalcDiscSizes();
    return true;
}

int32_t DVDVimoVideoAsset::aspectRatioOfProperty() const
{
    const DVDStandard* standard = discStandard();
    const std::shared_ptr<DVDResolutionSpec> resolution = getResolutionSpec();
    const bool canBe4x3 = standard && (!resolution || standard->canResolutionSpecBe4x3(resolution.get()));
    return encodingPropertyValue(kAspect4x3Nr) == 1 && canBe4x3 ? 2 : 3;
}

bool DVDVimoVideoAsset::defaultsTo4x3(const VEZICodecSpecInfo& codec) const
{
    const int32_t aspect = VEZIUserPreferences().getEncodingAspectRatioForCodec(codec);
    if (aspect == VEZIUserPreferences::kEncodingAspectRatioOfSource)
        return m_SourceDisplayAspect > 0.0 && !VimoIsWideDisplayAspect(m_SourceDisplayAspect);
    return aspect == 0;
}

void DVDVimoVideoAsset::_recheckAssetDuration()
{
    // A new frame rate gives the movie a new count of whole frames at the target rate.
    _VideoAttributes original{};
    const std::shared_ptr<DVDResolutionSpec> resolution = getResolutionSpec();
    if (!resolution || resolution->dvdTimePerFrame() == 0 ||
        getOriginalVideoAttributesAndValidityFromFile(getAssetFileName(), &original, nullptr) != 0)
        return;
    // The count is made afresh even when the movie's length equals the stored one: that length was
    // counted in frames of the old rate and need not be whole at the new one.
    const uint64_t perFrame = resolution->dvdTimePerFrame();
    const uint64_t frames = (original.duration + perFrame / 2) / perFrame;
    if (frames * perFrame == _videoSpec->duration() && frames == _videoSpec->totalFrames())
        return;
    _videoSpec->setDuration(frames * perFrame);
    _videoSpec->setTotalFrames(frames);
    setDuration(frames * perFrame);
}

void DVDVimoVideoAsset::recalcDiscSizes()
{
    // The disc's sizes follow the stream the asset now stands for (a project being read sums them
    // once it is complete).
    if (getParent() && getProject() && !getProject()->isLoadingOrImporting())
        if (DVDDisk* disk = getProject()->getDisk())
            disk->recalcSizeRec();
}

void DVDVimoVideoAsset::setEncodingPropertiesFromDefaults()
{
    const VEZIUserPreferences prefs;
    const VEZICodecSpecInfo codec = encodingPreferencesKind(_videoSpec->codecSpec().get());
    EncodingParams p{};
    p.isDropFrame = prefs.isEncodingDropFrameForCodec(codec);
    p.is4x3 = defaultsTo4x3(codec);
    p.bitRate = int32_t(prefs.getEncodingBitrateForCodec(codec));
    p.fieldOrderMode = fieldOrderOfProperty(prefs.getEncodingFieldOrderForCodec(codec));
    p.startTimeCode = uint32_t(prefs.getEncodingTimecodeForCodec(codec));
    p.isVBR = prefs.isEncodingVBRForCodec(codec);
    p.maxBitRate = int32_t(prefs.getEncodingMaxBitrateForCodec(codec));
    p.isTwoPass = prefs.isEncodingTwoPassForCodec(codec);
    const int32_t motion = prefs.getEncodingMotionEstimationForCodec(codec);
    p.motionEstQuality = int16_t(motion >= 0 && motion <= 2 ? motion : 0);
    setEncodingPropertiesWithParams(p, false);
}

// ===================================================================================== background encoding

bool DVDVimoVideoAsset::_isStockElement() const
{
    QString stock = DVDPathInterface::userDefinedStockElementsPathForType(0);
    if (stock.isNull())
        stock = DVDPathInterface::getFactoryDefaultStockElementsFolderForType(0);
    const QString file = getAssetFileName();
    return !stock.isEmpty() && stock.size() < file.size() && file.left(stock.size()).compare(stock, Qt::CaseInsensitive) == 0;
}

bool DVDVimoVideoAsset::backEncodingAllowed() const
{
    return isForcedToEncode() || (!VEZIUserPreferences().encodesWhenBuilt() && !_isStockElement());
}

bool DVDVimoVideoAsset::assetNeedsEncoding()
{
    m_InitialEncoded = 0;
    if (!ofTypeThatMustBeEncoded())
        return false; // kinds that reach the disc as they are
    if (getAssetFormat() == eASSETFORMAT_VIDEO_MPEG1 || getAssetFormat() == eASSETFORMAT_VIDEO_MPEG2 ||
        getIsAssetEncodingInProgress())
        return false;
    QString encoded = getAssetEncodedPath();
    if (!encoded.isEmpty() && !encodedStreamKeepsChapters(encoded)) {
        // Encoded before a chapter that its GOPs do not start: neither used nor continued.
        discardEncodedStream();
        encoded.clear();
    }
    if (encoded.isEmpty() || !QFileInfo::exists(encoded)) {
        setAssetEncodedPath(QString());
        setAssetIsEncoded(false);
        setPercentEncoded(0);
        if (backEncodingAllowed())
            createNewPathForEncFile();
        encoded = DVDAsset::getAssetEncodedPath();
    }
    bool needs = true;
    if (!encoded.isEmpty()) {
        EncodingParams params;
        getEncodingParamsFromProperties(&params);
        if (COutputFileWrapper::movieNeedsEncoding(getAssetFileName(), encoded, &params)) {
            m_InitialEncoded = COutputFileWrapper::getPercentEncoded(getAssetFileName(), encoded, &params);
            setPercentEncoded(0);
        } else {
            m_InitialEncoded = 100;
            setPercentEncoded(100);
            needs = false;
        }
    }
    setAssetIsEncoded(!needs);
    if (!needs && !m_EncodedAsset)
        updateEncodedAsset();
    return needs;
}

void DVDVimoVideoAsset::startBackEncoding()
{
    if (assetNeedsEncoding() && backEncodingAllowed()) {
        auto message = DVDMessage::createDVDMessage(eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE, getID(), kMPEGEncoderManager);
        message->appendUInt64Value(uint64_t(getID()));
        message->appendUInt32Value(uint32_t(DVDOIDProjectPart(getID())));
        message->appendUInt32Value(uint32_t(_encodingBitrate()));
        sendMessage(message.get());
    }
    registerForEncodingModeChange();
}

void DVDVimoVideoAsset::stopBackEncoding()
{
    if (!getAssetIsEncoded() && getIsAssetEncodingInProgress()) {
        auto message = DVDMessage::createDVDMessage(eMESSAGE_MPEGSERVER_STOPENCODING, getID(), kMPEGEncoderManager);
        message->appendUInt64Value(uint64_t(getID()));
        sendMessage(message.get());
        setIsAssetEncodingInProgress(false);
    }
}

void DVDVimoVideoAsset::encoderModeChanged()
{
    if (VEZIUserPreferences().encodesWhenBuilt())
        stopBackEncoding();
    else
        startBackEncoding();
}

void DVDVimoVideoAsset::encoderDidFinishEncoding(const QVariantMap& info)
{
    if (info.contains(QStringLiteral("inProgress")))
        setIsAssetEncodingInProgress(info.value(QStringLiteral("inProgress")).toBool());
    if (info.contains(QStringLiteral("isEncoded")))
        setAssetIsEncoded(info.value(QStringLiteral("isEncoded")).toBool());
    // An encode that a build waits for and that began before a chapter was set is made again with it.
    if (isForcedToEncode() && discardStaleEncodedMaterial()) {
        startBackEncoding();
        return;
    }
    updateEncodedAsset();
    tellFolderPriority();
}

std::vector<uint32_t> DVDVimoVideoAsset::chapterFramesOfRequest(const std::vector<ServerMessages::RequestMarker>& markers,
                                                               const EncodingParams& params)
{
    int32_t duration = 0, timeScale = 0;
    if (getMovieDuration(&duration, &timeScale) != 0)
        return {};
    const double rate = encodedPictureRate(params);
    return DVDEncodedMaterial::chapterFrames(markers, duration, timeScale, rate, rate != params.frameRate);
}

double DVDVimoVideoAsset::encodedPictureRate(const EncodingParams& params)
{
    const QString path = getAssetFileName();
    if (m_PictureRate > 0 && path == m_PictureRatePath && params.frameRate == m_PictureRateOfSettings &&
        (params.isNTSC != 0) == m_PictureRateNTSC)
        return m_PictureRate;
    double rate = params.frameRate;
    FileUtils::FSSpec spec;
    QAVVimoMovieFileRef file = nullptr;
    if (FileUtils::getFSSpec(&spec, path, true) == 0 &&
        QAVVimoOpenMovieFile(spec.path, &file, kQAVVimoReadPermission) == 0) {
        QAVVimoMovie movie = nullptr;
        const int16_t status = QAVVimoNewMovieFromFile(&movie, file, nullptr, nullptr,
                                                       kQAVVimoNewMovieDontAskUnresolvedDataRefs, nullptr);
        QAVVimoCloseMovieFile(file);
        if (status == 0 && movie) {
            rate = EncodedPictureRate(params, movie);
            QAVVimoDisposeMovie(movie);
        }
    }
    m_PictureRatePath = path;
    m_PictureRateOfSettings = params.frameRate;
    m_PictureRateNTSC = params.isNTSC != 0;
    m_PictureRate = rate;
    return rate;
}

bool DVDVimoVideoAsset::encodedStreamKeepsChapters(const QString& path)
{
    DVDProject* project = getProject();
    if (!project)
        return true; // nothing to hold the stream against
    EncodingParams params;
    getEncodingParamsFromProperties(&params);
    const std::vector<uint32_t> frames =
        chapterFramesOfRequest(DVDEncodedMaterial::requestMarkersOfAsset(*project, this), params);
    if (frames.empty())
        return true;
    // The stream's index is read again only when the file changed.
    const QFileInfo file(path);
    const int64_t size = file.exists() ? file.size() : -1;
    const int64_t modified = file.exists() ? file.lastModified().toMSecsSinceEpoch() : 0;
    if (!m_ReadGOPs || path != m_ReadGOPsPath || size != m_ReadGOPsSize || modified != m_ReadGOPsModified) {
        m_ReadGOPs = std::make_shared<const DVDEncodedGOPs>(DVDEncodedMaterial::readEncodedGOPs(path));
        m_ReadGOPsPath = path;
        m_ReadGOPsSize = size;
        m_ReadGOPsModified = modified;
    }
    if (DVDEncodedMaterial::startsGOPsAt(*m_ReadGOPs, frames))
        return true;
    // The encoder starts a GOP at every frame it is asked to: an encode asked for with these frames
    // that still lacks one is not asked for again, which could only repeat it.
    const bool askedFor = m_RequestedChapterFrames && *m_RequestedChapterFrames == frames;
    TSAssert(!askedFor); // "an encode asked for its chapters' GOPs started them"
    return askedFor;
}

bool DVDVimoVideoAsset::encodedMaterialIsStale()
{
    if (!ofTypeThatMustBeEncoded() || getIsAssetEncodingInProgress() || !getAssetIsEncoded())
        return false;
    const QString encoded = DVDAsset::getAssetEncodedPath();
    return !encoded.isEmpty() && QFileInfo::exists(encoded) && !encodedStreamKeepsChapters(encoded);
}

bool DVDVimoVideoAsset::discardStaleEncodedMaterial()
{
    if (!encodedMaterialIsStale())
        return false;
    discardEncodedStream();
    // Parsed again, which asks for the encode.
    _setParsingLevel(ePARSELEVEL_FIRST);
    _setParsingState(ePARSESTATE_NOTPARSED);
    _setParseProgress(0);
    tellFolderPriority();
    recalcDiscSizes();
    return true;
}

void DVDVimoVideoAsset::discardEncodedStream()
{
    const QString encoded = DVDAsset::getAssetEncodedPath();
    if (!encoded.isEmpty() && DVDVimoAssetUtils::removeEncodedFile(encoded))
        QFile::remove(QAVVimoResourceSidePath(encoded));
    setAssetEncodedPath(QString());
    setAssetIsEncoded(false);
    setPercentEncoded(0);
    setInitialEncoded(0);
    _setEncodedAsset(nullptr, true);
}

int32_t DVDVimoVideoAsset::updateEncodedAsset()
{
    if (!getAssetIsEncoded())
        return kNotEncoded;
    // The stream the encoder made (found again after an open, or just reported) changes what the disc's
    // sizes are worked out from, not anything the author set.
    const DVDRederivingScope rederiving(getProject());
    _setParsingLevel(ePARSELEVEL_NONE);
    _setParsingState(ePARSESTATE_PARSED);
    const QString encoded = DVDAsset::getAssetEncodedPath();
    if (encoded.isEmpty())
        return 0;
    auto child = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(
        DVDMPEG2VideoAsset::createAsset(getProject(), this, encoded));
    if (child) {
        _setEncodedAsset(child, true);
        _setParsingLevel(ePARSELEVEL_FIRST);
        _setParsingState(ePARSESTATE_NOTPARSED);
        tellFolderPriority();
    }
    recalcDiscSizes();
    return 0;
}

void DVDVimoVideoAsset::_setEncodedAsset(std::shared_ptr<DVDMPEGVideoAsset> child, bool notify)
{
    if (child == m_EncodedAsset)
        return;
    auto& center = Platform::NotificationCenter::defaultCenter();
    if (notify)
        center.postNotification(kWillChange, static_cast<const DVDVideoAsset*>(this));
    if (const std::shared_ptr<DVDMPEGVideoAsset> old = std::move(m_EncodedAsset))
        _removeChildMPEGAsset(old.get());
    registerForEncodingModeChange();
    m_EncodedAsset = std::move(child);
    if (m_EncodedAsset)
        _addChildMPEGAsset(m_EncodedAsset);
    if (notify)
        center.postNotification(kDidChange, static_cast<const DVDVideoAsset*>(this));
}

bool DVDVimoVideoAsset::_addChildMPEGAsset(const std::shared_ptr<DVDMPEGVideoAsset>& child)
{
    return addEncodedChild(child);
}

bool DVDVimoVideoAsset::_removeChildMPEGAsset(DVDMPEGVideoAsset* child)
{
    return removeEncodedChild(child);
}

// ===================================================================================== the output file

void DVDVimoVideoAsset::createNewPathForEncFile()
{
    createEmptyEncodedFile(QFileInfo(getAssetFileName()).fileName() +
                               (isNTSC() ? QStringLiteral("_NTSC_%1") : QStringLiteral("_PAL_%1")).arg(_encodingBitrate() / 1000),
                           QStringLiteral("m2v"));
}

bool DVDVimoVideoAsset::encodedFileNameIsOwn(const QString& name) const
{
    return DVDVimoAssetUtils::isDerivedFileName(QFileInfo(getAssetFileName()).fileName(), name, QStringLiteral("m2v"));
}

QString DVDVimoVideoAsset::getAssetEncodedPath()
{
    return encodedPathOrEarlierMatch(m_CheckedExistingMPEGFiles, QStringLiteral("m2v"));
}

bool DVDVimoVideoAsset::_matchesMPEGFile(const QString& path, bool* fullyEncoded)
{
    if (fullyEncoded)
        *fullyEncoded = false;
    EncodingParams params;
    getEncodingParamsFromProperties(&params);
    if (!COutputFileWrapper::canContMovieEncoding(getAssetFileName(), path, &params) ||
        !encodedStreamKeepsChapters(path))
        return false;
    if (fullyEncoded)
        *fullyEncoded = !COutputFileWrapper::movieNeedsEncoding(getAssetFileName(), path, &params);
    return true;
}

// ===================================================================================== the parse thread

int32_t DVDVimoVideoAsset::parseCurrentLevel()
{
    if (!m_EncodedAsset) {
        handBackEncodingToMainThread();
        return 0;
    }
    _setIsParsing(m_EncodedAsset->isParsing());
    const int32_t status = m_EncodedAsset->doParse();
    return status;
}

void DVDVimoVideoAsset::updateParsingState(int32_t status)
{
    if (!m_EncodedAsset || !followEncodedChildParse(*m_EncodedAsset, status))
        return;
    // This runs on the parse thread, while the main thread works out the disc's sizes from the movie's
    // rate: the movie takes over what the stream measured on the main thread, where the sizes that
    // follow from it are worked out again.
    std::weak_ptr<DVDMPEGVideoAsset> parsed = m_EncodedAsset;
    changeOnMainThread([parsed](DVDAsset& asset) {
        const std::shared_ptr<DVDMPEGVideoAsset> child = parsed.lock();
        auto& movie = static_cast<DVDVimoVideoAsset&>(asset);
        // A stream that replaced the parsed one meanwhile brings its own parse.
        if (child && child == movie.m_EncodedAsset)
            movie.takeEncodedStreamAttributes(*child);
    });
}

void DVDVimoVideoAsset::takeEncodedStreamAttributes(const DVDMPEGVideoAsset& child)
{
    const _VideoAttributes* measured = child.getVideoAttributes();
    _VideoAttributes own = *getVideoAttributes();
    own.bitRate = measured->bitRate;
    own.dvdSizeFormat = measured->dvdSizeFormat;
    own.aspectRatio = measured->aspectRatio;
    own.encodedFileSize = measured->encodedFileSize;
    own.totalFrames = measured->totalFrames;
    own.duration = measured->duration;
    _videoSpec->setAttributes(own);
    // Sizes worked out again from the stream the project already holds: no edit of the author's.
    const DVDRederivingScope rederiving(getProject());
    recalcDiscSizes();
}
