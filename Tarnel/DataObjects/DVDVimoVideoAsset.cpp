#include "DataObjects/DVDVimoVideoAsset.h"

#include "CoreUtils/FileUtils.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "CoreUtils/VEZIUserPreferencesServices.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/DVDVimoMovieChecks.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "Runtime/NotificationCenter.h"
#include "VimoAccess/VimoDisplayShape.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kAspect4x3PropertyNr = 508;

const bool kVimoVideoAssetRegistered = DVDAssetCluster::add({QStringLiteral("DVDVideoAsset"), 2, QStringLiteral("DVDVimoVideoAsset"),
                                               [](DVDProject* project, Tarnelobject* parent, const QString& path) {
                                                   return DVDVimoVideoAsset::createAsset(project, parent, path);
                                               },
                                               &DVDVimoVideoAsset::isValidFileType});

bool isPictureFile(const QString& path, const DVDStandard* standard)
{
    const int32_t version = standard ? standard->version() : 1;
    return DVDStillAsset::isValidFileType(path, true, version) &&
           !DVDVimoMovieChecks::looksLikeMovieOrSoundFile(path);
}

} // namespace

// ===================================================================================== creation

VEZICodecSpecInfo DVDVimoVideoAsset::encodingPreferencesKind(const DVDVideoCodecSpec* codec)
{
    VEZICodecKind kind = VEZICodecKind::MPEG2SD;
    if (dynamic_cast<const MPEG2HDCodecSpec*>(codec))
        kind = VEZICodecKind::MPEG2HD;
    else if (dynamic_cast<const H264HDCodecSpec*>(codec))
        kind = VEZICodecKind::H264HD;
    else if (dynamic_cast<const H264SDCodecSpec*>(codec))
        kind = VEZICodecKind::H264SD;
    return VEZICodecSpecInfo::forKind(kind);
}

DVDVimoVideoAsset::~DVDVimoVideoAsset() = default;

void DVDVimoVideoAsset::deleteRecursive()
{
    abandonEncoding();
    DVDVideoAsset::deleteRecursive();
}

QString DVDVimoVideoAsset::nameStringForAsset(const QString& path)
{
    return DVDVimoMovieChecks::assetName(QStringLiteral("AssetNameFormat_VimoVideo"), path);
}

std::shared_ptr<DVDAsset> DVDVimoVideoAsset::createAsset(DVDProject* project, Tarnelobject* parent, const QString& path,
                                                         const VimoMovieInfo* reusedInfo)
{
    // The media layer opens far more than movies (any text, say): the file must look like one first.
    if (path.isEmpty() || !quickFileTypeValidation(path))
        return nullptr;
    const DVDDisk* disk = project ? project->getDisk() : nullptr;
    if (isPictureFile(path, disk ? disk->getDVDStandard() : nullptr))
        return nullptr;
    return createAsset(project, nameStringForAsset(path), parent, path, formatStringForAssetType(kFormat), kFormat,
                       reusedInfo);
}

std::shared_ptr<DVDAsset> DVDVimoVideoAsset::createAssetToEncode(DVDProject* project, Tarnelobject* parent,
                                                                 const QString& path, const VimoMovieInfo* reusedInfo)
{
    if (path.isEmpty())
        return nullptr;
    return DVDVimoMovieChecks::createAsset<DVDVimoVideoAsset>(true, project, nameStringForAsset(path), parent, path,
                                                              formatStringForAssetType(kFormat), kFormat, reusedInfo,
                                                              true);
}

std::shared_ptr<DVDVimoVideoAsset> DVDVimoVideoAsset::createAsset(DVDProject* project, const QString& name,
                                                                  Tarnelobject* parent, const QString& file,
                                                                  const QString& format, int32_t fType,
                                                                  const VimoMovieInfo* reusedInfo)
{
    return DVDVimoMovieChecks::createAsset<DVDVimoVideoAsset>(isVimoVideoOnlyAssetFormat(fType), project, name, parent,
                                                              file, format, fType, reusedInfo);
}

bool DVDVimoVideoAsset::initWithInfo(DVDProject* project, const QString& name, Tarnelobject* parent,
                                     const QString& file, const QString& format, int32_t fType,
                                     const VimoMovieInfo* reusedInfo)
{
    return initAndAssociate(project, name, parent, file, format, fType, [&] {
        m_ColorDepth = 32;
        m_MovieDuration = 0;
        m_MovieTimeScale = 600;
        addEncodingProperties();
        addResolutionProperty();
        if (!associateWithInfo(file, reusedInfo))
            return false;
        setEncodingResolutionFromNativeResolution();
        return true;
    });
}

bool DVDVimoVideoAsset::initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent,
                                         int32_t aType, int32_t fType)
{
    if (!DVDVideoAsset::initDeserialize(project, name, parent, aType, fType))
        return false;
    m_ColorDepth = 32;
    m_MovieDuration = 0;
    m_MovieTimeScale = 600;
    // The reader applies the saved values to these properties next: they must exist by then, or the
    // saved settings are dropped and the movie is encoded with none.
    m_SettingsFromProject = true;
    if (ofTypeThatMustBeEncoded()) {
        const bool wasDisabled = getIsBroadcastDisabled();
        disableBroadcastMessagesRecursive(false);
        addEncodingProperties();
        addResolutionProperty();
        if (!wasDisabled)
            enableBroadcastMessagesRecursive(false);
    }
    return true;
}

bool DVDVimoVideoAsset::initAndAssociate(DVDProject* project, const QString& name, Tarnelobject* parent,
                                         const QString& file, const QString& format, int32_t fType,
                                         const std::function<bool()>& associate)
{
    // The base initialiser records the file and runs the base association.
    if (!DVDVideoAsset::init(project, name, parent, file, format, fType))
        return false;
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    const bool associated = associate();
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    if (!associated) {
        unRegister();
        return false;
    }
    return true;
}

const DVDStandard* DVDVimoVideoAsset::discStandard() const
{
    DVDProject* project = getProject();
    const DVDDisk* disk = project ? project->getDisk() : nullptr;
    return disk ? disk->getDVDStandard() : DVDStandard::standardForVersion(1, true);
}

bool DVDVimoVideoAsset::associateWithFile(const QString& path)
{
    return DVDVimoMovieChecks::associateRecordingOutcome(
        *this, path, kVimoVideoNotAssociated, [&] { _associateWithFile_DVDAsset_(path); },
        [&](const VimoMovieInfo& info) { return _associateWithFile_DVDAsset_(path) && associateWithInfo(path, &info); });
}

bool DVDVimoVideoAsset::associateWithInfo(const QString& path, const VimoMovieInfo* given)
{
    QElapsedTimer timer;
    timer.start();
    // Whoever shows the encoded stream hears that it goes, and (whatever the outcome) that it went.
    auto& center = Platform::NotificationCenter::defaultCenter();
    const std::shared_ptr<DVDMPEGVideoAsset> previousChild = m_EncodedAsset;
    if (previousChild)
        center.postNotification(QStringLiteral("DVDAssetEncodedAssetWillChange"), static_cast<const DVDVideoAsset*>(this));
    const auto announceChildGone = qScopeGuard([&] {
        if (previousChild)
            center.postNotification(QStringLiteral("DVDAssetEncodedAssetDidChange"),
                                    static_cast<const DVDVideoAsset*>(this));
    });
    VimoMovieInfo info{};
    if (given)
        info = *given;
    _VideoAttributes attributes;
    if (getVideoAttributesFromFile(path, &attributes, &info, discStandard()) != 0)
        return false;
    if (!isValidAssetForProject(getProject(), path, &info))
        return false;
    setMovieInfo(info);
    // A re-associated asset keeps the target size and rate chosen for it.
    const _VideoAttributes* current = _videoSpec->attributes(nullptr);
    // A movie just imported takes its aspect ratio from the preferences and its own shape; after
    // that the encoding property holds the author's choice.
    const bool imported = !(current->frameWidth != 0 && current->frameHeight != 0) && !m_SettingsFromProject;
    if (current->frameWidth != 0 && current->frameHeight != 0) {
        attributes.frameWidth = current->frameWidth;
        attributes.frameHeight = current->frameHeight;
        attributes.frameRate = current->frameRate;
    } else if (m_SettingsFromProject) {
        takeSavedSettings(&attributes);
    }
    _videoSpec->setAttributes(attributes);
    if (imported)
        if (auto* aspect = dynamic_cast<DVDSingleChoiceProperty*>(getPropertyByNameNr(kInspectList, kAspect4x3PropertyNr)))
            aspect->setSelectedValue(attributes.aspectRatio == 2 ? 1 : 0);
    m_SettingsFromProject = false;
    _setEncodedAsset(nullptr, false);
    m_MovieDuration = 0;
    m_MovieTimeScale = 600;
    m_CheckedExistingMPEGFiles = false;
    m_MarkerTimes.reset();
    m_MarkerArray.reset();
    _setParsingLevel(ePARSELEVEL_FIRST);
    _setParsingState(ePARSESTATE_NOTPARSED);
    // Bound again (a relink, new settings, a reopened project), the asset describes the stream its own
    // settings make. A movie just imported keeps what its attributes say: its "Resolution" setting is
    // chosen from them once it is bound.
    if (!imported)
        setVideoSpecAttributesFromEncodingParams();
    initVideoParamHeader();
    _setCodecFromResolution();
    setPropertiesFromAttributes();
    recalcSizeAndDuration(true);
    recordElapsed(QStringLiteral("Associate With File"), QStringLiteral("DVDVimoVideoAsset"), path, timer);
    return true;
}

void DVDVimoVideoAsset::takeSavedSettings(_VideoAttributes* attributes) const
{
    // The stream a reopened movie stands for is the one its saved settings describe, not the one
    // the movie's own size and the user's present preferences would give.
    const QString resolution = getResolution();
    const DVDStandard* standard = discStandard();
    if (standard && !resolution.isEmpty() && resolution != QLatin1String("DVDResolutionInvalid")) {
        const VEZISize size = standard->sizeOfResolution(resolution);
        const DVDResolutionSpecPtr spec = standard->resolutionSpecWithResolution(resolution);
        if (size.width > 0 && size.height > 0 && spec && spec->dvdTimePerFrame() != 0) {
            attributes->frameWidth = int32_t(size.width);
            attributes->frameHeight = int32_t(size.height);
            attributes->frameRate = spec->frameRate();
            // Whole frames of the saved rate.
            const uint64_t perFrame = spec->dvdTimePerFrame();
            attributes->totalFrames = uint64_t(std::llround(double(attributes->duration) / double(perFrame)));
            attributes->duration = attributes->totalFrames * perFrame;
        }
    }
    if (getPropertyByNameNr(kInspectList, 509) && _encodingBitrate() > 0) {
        attributes->bitRate = uint64_t(_encodingBitrate());
        attributes->encodedFileSize =
            uint64_t(double(attributes->duration) / 27000000.0 * double(attributes->bitRate) * 0.125);
    }
}

void DVDVimoVideoAsset::setMovieInfo(const VimoMovieInfo& info)
{
    m_FirstDecodeTime = info.videoDecodeStart;
    m_MaxDecodeTime = info.videoDecodeEnd;
    m_ColorDepth = info.depth;
    m_native2VUY = info.can2vuy;
    m_SourceDisplayAspect = VimoDisplayAspect(info);
}

// ===================================================================================== attributes

bool DVDVimoVideoAsset::isValidAssetForProject(DVDProject* project, const QString& path, const VimoMovieInfo* given,
                                               bool* isHDMedia)
{
    return DVDVimoMovieChecks::movieFitsProject(project, path, given, isHDMedia, true);
}

int16_t DVDVimoVideoAsset::getOriginalVideoAttributesAndValidityFromFile(const QString& path, _VideoAttributes* a,
                                                                          VimoMovieInfo* info)
{
    if (!a)
        return -1;
    FileUtils::FSSpec spec;
    if (int16_t status = FileUtils::getFSSpec(&spec, path, true); status != 0)
        return status;
    VimoMovieInfo read{};
    if (info && info->readFlag) {
        read = *info;
    } else {
        if (int16_t status = VimoAccess::getVimoMovieInfo(&read, nullptr, spec.path); status != 0)
            return status;
        if (info)
            *info = read;
    }
    const int32_t format = read.kind == eASSETFORMAT_VIDEOAUDIO_VIMO ? kFormat : read.kind;
    if (!isVimoVideoOnlyAssetFormat(format))
        return -1;
    int16_t status = 0;
    a->type = format;
    uint64_t size = 0;
    QByteArray none;
    if (DVDAudioAsset::readFileHead(spec.path, 0, &none, &size))
        a->originalFileSize = size;
    else
        status = -1;
    a->originalFrameWidth = int32_t(read.width);
    a->originalFrameHeight = int32_t(read.height);
    a->originalFrameRate = read.frameRate;
    a->duration = read.duration > 0 ? uint64_t(read.duration) : 0;
    return status;
}

int16_t DVDVimoVideoAsset::getVideoAttributesFromFile(const QString& path, _VideoAttributes* a, VimoMovieInfo* info,
                                                      const DVDStandard* standard)
{
    // The movie's shape decides its aspect ratio when the preference leaves it to the movie.
    VimoMovieInfo read{};
    if (!info)
        info = &read;
    if (int16_t status = getOriginalVideoAttributesAndValidityFromFile(path, a, info); status != 0)
        return status;
    if (!standard)
        return -1;
    const QString resolution =
        standard->validEncodingResolutionNearestWidth(uint32_t(a->originalFrameWidth), uint32_t(a->originalFrameHeight),
                                                      a->originalFrameRate);
    const DVDResolutionSpecPtr spec = standard->resolutionSpecWithResolution(resolution);
    if (!spec || spec->dvdTimePerFrame() == 0)
        return -1;
    const DVDVideoCodecSpecPtr codec = standard->videoCodecSpecForResolutionSpec(spec.get());
    const uint64_t perFrame = spec->dvdTimePerFrame();
    a->totalFrames = uint64_t(std::llround(double(a->duration) / double(perFrame)));
    a->duration = a->totalFrames * perFrame;
    const VEZIUserPreferences prefs;
    const VEZICodecSpecInfo kind = encodingPreferencesKind(codec.get());
    a->bitRate = prefs.getEncodingBitrateForCodec(kind);
    a->tvSystem = standard->isNTSC() ? 2 : 1;
    a->dvdSizeFormat = int32_t(SizeFormatResolutionConverter::sizeFormatFromResolutionSpec(spec.get()));
    a->frameRate = spec->frameRate();
    a->frameWidth = int32_t(spec->width());
    a->frameHeight = int32_t(spec->height());
    a->timeCodeFormat = getDefaultTimecodeFormat(standard->isNTSC());
    const int32_t aspect = prefs.getEncodingAspectRatioForCodec(kind);
    const bool fourByThree = aspect == 0 || (aspect == VEZIUserPreferences::kEncodingAspectRatioOfSource &&
                                             !VimoIsWideDisplayAspect(VimoDisplayAspect(*info)));
    a->aspectRatio = fourByThree && standard->canResolutionSpecBe4x3(spec.get()) ? 2 : 3;
    a->startTimeCode = 0;
    a->encodedFileSize = uint64_t(double(a->duration) / 27000000.0 * double(a->bitRate) * 0.125);
    a->closedGop = true;
    a->type = kFormat;
    return 0;
}

bool DVDVimoVideoAsset::quickFileTypeValidation(const QString& path)
{
    if (vimoVideoFileExtensions().contains(QFileInfo(path).suffix().toUpper()))
        return true;
    if (DVDVimoAssetUtils::isMpegElementaryStreamPath(path))
        return false;
    // The content decides where the platform's file type codes would.
    return DVDVimoMovieChecks::looksLikeMovieOrSoundFile(path);
}

bool DVDVimoVideoAsset::isValidFileType(const QString& path, bool quickCheck, int32_t standard)
{
    if (!quickFileTypeValidation(path))
        return false;
    if (quickCheck)
        return true;
    if (isPictureFile(path, DVDStandard::standardForVersion(standard, true)))
        return false;
    _VideoAttributes attributes;
    return getOriginalVideoAttributesAndValidityFromFile(path, &attributes, nullptr) == 0;
}

bool DVDVimoVideoAsset::quickBufferCheckForVimoreelFileFormat(const uint8_t* bytes, uint64_t length)
{
    if (!bytes)
        return false;
    auto search = [&](const char* tag, uint64_t end, const char* brand) {
        for (uint64_t i = 0; i < end; ++i)
            if (std::memcmp(bytes + i, tag, 4) == 0 && (!brand || std::memcmp(bytes + i + 4, brand, 4) == 0))
                return true;
        return false;
    };
    if (length > 8 && search("ftyp", length - 8, "qt  "))
        return true;
    if (length > 4 && search("mdat", length - 4, nullptr))
        return true;
    return length > 4 && search("moov", length - 4, nullptr);
}

// ===================================================================================== the movie

int16_t DVDVimoVideoAsset::getMovieDuration(int32_t* duration, int32_t* timeScale)
{
    if (duration)
        *duration = 0;
    if (timeScale)
        *timeScale = 600;
    if (m_MovieDuration != 0 && m_MovieTimeScale != 0) {
        if (duration)
            *duration = m_MovieDuration;
        if (timeScale)
            *timeScale = m_MovieTimeScale;
        return 0;
    }
    FileUtils::FSSpec spec;
    if (int16_t status = FileUtils::getFSSpec(&spec, getAssetFileName(), true); status != 0)
        return status;
    QAVVimoMovieFileRef file = nullptr;
    if (int16_t status = QAVVimoOpenMovieFile(spec.path, &file, kQAVVimoReadPermission); status != 0)
        return status;
    QAVVimoMovie movie = nullptr;
    const int16_t status = QAVVimoNewMovieFromFile(&movie, file, nullptr, nullptr,
                                                   kQAVVimoNewMovieDontAskUnresolvedDataRefs, nullptr);
    QAVVimoCloseMovieFile(file);
    if (status != 0)
        return status;
    int32_t d = 0, s = 600;
    if (movie) {
        s = QAVVimoGetMovieTimeScale(movie);
        // The length the encode codes its pictures over: the plan of a film's pictures and its chapter
        // frames count the same (a sound that runs on past the pictures made one picture more, and a
        // GOP the stream does not hold).
        d = int32_t(std::min<int64_t>(VideoEncodeDuration(movie), INT32_MAX));
        QAVVimoDisposeMovie(movie);
    }
    setMovieDuration(d, s);
    if (duration)
        *duration = d;
    if (timeScale)
        *timeScale = s;
    return 0;
}

void DVDVimoVideoAsset::setMovieDuration(int32_t duration, int32_t timeScale)
{
    m_MovieDuration = duration;
    m_MovieTimeScale = timeScale;
}

// ===================================================================================== child and reads

DVDAsset* DVDVimoVideoAsset::getPreviewAsset()
{
    if (m_EncodedAsset && m_EncodedAsset->getParsingState() == ePARSESTATE_PARSED)
        return m_EncodedAsset.get();
    return this;
}

int32_t DVDVimoVideoAsset::read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead, bool rawMode)
{
    if (m_EncodedAsset)
        return m_EncodedAsset->read(buffer, numBytes, filePos, pBytesRead, rawMode);
    if (pBytesRead)
        *pBytesRead = 0;
    return kVimoVideoNoEncodedChild;
}

void DVDVimoVideoAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDVideoAsset::encodeWithCoder(coder);
    coder.encodeObject(m_EncodedAsset.get());
    coder.encodeLong(m_MovieTimeScale);
    coder.encodeLong(m_MovieDuration);
    coder.encodeChar(m_CheckedExistingMPEGFiles ? 1 : 0);
}

void DVDVimoVideoAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDVideoAsset::initWithCoder(coder);
    m_EncodedAsset = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(coder.decodeObject());
    m_MovieTimeScale = coder.decodeLong();
    m_MovieDuration = coder.decodeLong();
    m_CheckedExistingMPEGFiles = coder.decodeChar() != 0;
}
