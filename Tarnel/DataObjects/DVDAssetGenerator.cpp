#include "DataObjects/DVDAssetGenerator.h"

#include "CoreUtils/FileUtils.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDMPEG1L2AudioAsset.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDSubtitleAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoAudioAsset.h"
#include "DataObjects/DVDVimoH264VideoAsset.h"
#include "DataObjects/DVDVimoHDVVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/DVDVimoMovieChecks.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Format.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "VimoAccess/VimoAccess.h"
#include "Runtime/FileAccess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <mutex>

namespace {

constexpr int16_t kUserCancelled = -128;
constexpr qint64 kSniffLength = 1024;
// Each import's time, for a developer measuring imports (the launcher sets it from its default).
const QString kAssetImportAspect = QStringLiteral("VEZI_PerformanceAssetImport");

std::mutex gMakersMutex;
// HDV and H.264 movies go onto the disc as they are; every other movie is encoded.
std::map<int32_t, DVDAssetGenerator::MovieVideoMaker>& movieVideoMakers()
{
    static std::map<int32_t, DVDAssetGenerator::MovieVideoMaker> makers = {
        {DVDAsset::eASSETFORMAT_VIDEO_VIMO_HDV,
         [](DVDProject* project, Tarnelobject* parent, const QString& path, const VimoMovieInfo& info) {
             return std::shared_ptr<DVDAsset>(DVDVimoHDVVideoAsset::createAsset(project, parent, path, &info));
         }},
        {DVDAsset::eASSETFORMAT_VIDEO_VIMO_H264,
         [](DVDProject* project, Tarnelobject* parent, const QString& path, const VimoMovieInfo& info) {
             return std::shared_ptr<DVDAsset>(DVDVimoH264VideoAsset::createAsset(project, parent, path, &info));
         }},
    };
    return makers;
}

// HDV compressions the plain movie road cannot take.
bool isHDVCompression(uint32_t type)
{
    return type == 0x68647634 || type == 0x68647635 || type == 0x68647636 || type == 0x68647637; // hdv4 … hdv7
}

bool allows(int32_t requested, int32_t kind) { return requested == 0 || requested == kind; }

void recordBadAsset(const QString& path)
{
    DVDErrorContext::currentErrorContext().recordError(DVDAssetImportError::withFilename<DVDBadAssetError>(path));
}

// Tells the author that a high-definition movie becomes a movie to encode, and why. The rate is the one
// the encode takes the movie's frames at (a film's declared 23.976, which Matroska's millisecond stamps
// make 24.000 or 23.988 by its length).
void logHDMovieEncoded(DVDProject* project, const QString& path, const VimoMovieInfo& info, bool hdDisc)
{
    // The text follows the picture's size, not its codec: an H.264 movie of 640 × 480 or 720 × 576 is
    // standard-definition video; only a picture larger than a PAL frame is high definition.
    const bool highDefinition = info.width > 720 || info.height > 576;
    const QString key = hdDisc           ? QStringLiteral("HDMovieEncodedForHDDiscLog")
                        : highDefinition ? QStringLiteral("HDMovieEncodedForSDDiscLog")
                                         : QStringLiteral("MovieEncodedForSDDiscLog");
    const QString text = DVDAssetImportError::localizedText(key);
    if (text.isEmpty())
        return;
    const QString entry = Platform::formatString(
        text, {Platform::FormatArg(QFileInfo(path).fileName()), Platform::FormatArg(QString::number(info.width)),
               Platform::FormatArg(QString::number(info.height)),
               Platform::FormatArg(QString::number(SourceFrameRate(info.frameRate, info.declaredFrameRate), 'g', 5))});
    DVDDialogManagerInterface::sendLogStringForProject(entry, project, DVDDialogManagerInterface::kImportLog, 0, false);
}

// A disc's VOB file is refused with that reason (an .mpg program stream is a movie to encode).
void recordProgramStreamRefusal(const QString& path)
{
    if (!DVDVimoAssetUtils::isProgramStreamFile(path) ||
        !DVDAsset::vobFileExtensions().contains(QFileInfo(path).suffix().toUpper()))
        return;
    auto error = DVDError::errorWithFormat<DVDBadAssetError>(
        DVDAssetImportError::localizedText(QStringLiteral("VOBFileRefusedKey")), QFileInfo(path).fileName());
    error->setFilename(QFileInfo(path).fileName());
    DVDErrorContext::currentErrorContext().recordError(error);
}

// Why an MPEG-1 elementary stream cannot go onto the project's disc as it is (its size, rate, pixel
// shape, or an HD disc), or null when it can, or when it is no whole stream (which encoding does not
// mend either: the MPEG-1 kind refuses it with its reason).
DVDErrorPtr mpeg1ReasonToEncode(const QString& path, int32_t standardVersion)
{
    _VideoAttributes attr;
    int32_t status = DVDMPEGVideoAsset::getVideoAttributesFromFile(path, &attr, nullptr, standardVersion);
    if (status == 0)
        status = DVDMPEG1VideoAsset::checkAttributes(status, &attr);
    if (status != kMPEGAssetNotAllowed && status != kMPEGAssetBitRateTooHigh && status != kMPEGAssetAspectNotAllowed)
        return nullptr;
    bool completed = false;
    if (DVDMPEGVideoAsset::fileHasInternalEncodeResourceSignature(path, &completed) && !completed)
        return nullptr;
    return DVDMPEGVideoAsset::refusalError(path, status, attr, standardVersion);
}

// Tells the author that an MPEG stream the disc cannot hold as it is is encoded instead, and why.
void logMPEGStreamEncoded(DVDProject* project, const DVDError& reason)
{
    const QString text = DVDAssetImportError::localizedText(QStringLiteral("MPEGEncodedInsteadLog"));
    if (text.isEmpty())
        return;
    const QString entry = Platform::formatString(text, {Platform::FormatArg(reason.description())});
    DVDDialogManagerInterface::sendLogStringForProject(entry, project, DVDDialogManagerInterface::kImportLog, 0, false);
}

} // namespace

std::shared_ptr<DVDAssetGenerator> DVDAssetGenerator::createWithAssetArray(Tarnelobject* superFolder)
{
    auto generator = std::make_shared<DVDAssetGenerator>();
    generator->m_superFolder = superFolder;
    return generator;
}

void DVDAssetGenerator::registerMovieVideoKind(int32_t format, MovieVideoMaker maker)
{
    std::lock_guard lock(gMakersMutex);
    if (maker)
        movieVideoMakers()[format] = std::move(maker);
    else
        movieVideoMakers().erase(format);
}

int32_t DVDAssetGenerator::guessAssetFileFormatFromExtension(const QString& extension)
{
    const QString upper = extension.toUpper();
    // In this order: AIF, AIFF and PCM mean PCM audio, AVI movie video.
    const std::pair<const QStringList&, int32_t> table[] = {
        {DVDAsset::pictureFileExtensions(), DVDAsset::eASSETFORMAT_PICTURE_VIMO},
        {DVDAsset::mpegFileExtensions(), DVDAsset::eASSETFORMAT_UNKNOWN},
        {DVDAsset::vimoVideoFileExtensions(), DVDAsset::eASSETFORMAT_VIDEO_VIMO},
        {DVDAsset::pcmAudioFileExtensions(), DVDAsset::eASSETFORMAT_AUDIO_PCM},
        {DVDAsset::ac3FileExtensions(), DVDAsset::eASSETFORMAT_AUDIO_AC3},
        {DVDAsset::mpeg1AudioFileExtensions(), DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2},
        {DVDAsset::dtsFileExtensions(), DVDAsset::eASSETFORMAT_AUDIO_DTS},
        {DVDAsset::vimoAudioFileExtensions(), DVDAsset::eASSETFORMAT_AUDIO_VIMO},
        {DVDAsset::patchFileExtensions(), DVDAsset::eASSETFORMAT_PATCHFILE},
        {DVDAsset::parFileExtensions(), kNotImported},
        {DVDAsset::vobFileExtensions(), kNotImported},
    };
    if (upper.isEmpty())
        return 0;
    for (const auto& [list, format] : table)
        if (list.contains(upper))
            return format;
    return 0;
}

int32_t DVDAssetGenerator::guessAssetFileFormat(const QString& given)
{
    FileUtils::FSSpec spec;
    const QString path = FileUtils::getFSSpec(&spec, given, true) == 0 ? spec.path : given;
    int32_t format = guessAssetFileFormatFromExtension(QFileInfo(given).suffix());
    if (format != 0 && format != kNotImported)
        return format;

    QFile file(path);
    if (!Platform::openRegularFileForReading(file))
        return kNotImported;
    const QByteArray head = file.read(kSniffLength);
    file.close();
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.constData());
    const auto length = uint64_t(head.size());
    if (length > 4) {
        // A program stream (an .mpg of video and sound, MPEG-1 or MPEG-2) is a movie the movie road
        // decodes and encodes; a disc's VOB file is not imported.
        if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0xBA)
            return format == kNotImported ? kNotImported : DVDAsset::eASSETFORMAT_VIDEO_VIMO;
        if (format == kNotImported) {
            if (head.startsWith("APAR") || head.startsWith("VPAR"))
                return kNotImported; // a parse-info record
            format = 0;
        }
        if (DVDMPEG2VideoAsset::quickBufferTypeValidation(bytes, length))
            return DVDVimoVideoAsset::quickBufferCheckForVimoreelFileFormat(bytes, length)
                       ? DVDAsset::eASSETFORMAT_VIDEO_VIMO
                       : DVDAsset::eASSETFORMAT_VIDEO_MPEG2;
        if (DVDMPEG1VideoAsset::quickBufferTypeValidation(bytes, length))
            return DVDAsset::eASSETFORMAT_VIDEO_MPEG1;
        if (DVDAC3AudioAsset::quickBufferTypeValidation(bytes, length))
            return DVDAsset::eASSETFORMAT_AUDIO_AC3;
        if (DVDMPEG1L2AudioAsset::quickBufferTypeValidation(bytes, length))
            return DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2;
        if (DVDDTSAudioAsset::quickBufferTypeValidation(bytes, length))
            return DVDAsset::eASSETFORMAT_AUDIO_DTS;
    }
    if (DVDPictureAsset::quickFileTypeValidation(path))
        return DVDAsset::eASSETFORMAT_PICTURE_VIMO;
    if (DVDVimoVideoAsset::quickFileTypeValidation(path))
        return DVDAsset::eASSETFORMAT_VIDEO_VIMO;
    if (DVDVimoAudioAsset::quickFileTypeValidation(path))
        return DVDAsset::eASSETFORMAT_AUDIO_VIMO;
    return format;
}

std::shared_ptr<DVDAsset> DVDAssetGenerator::createNewAssetFromFile(const QString& path, int32_t kind,
                                                                    DVDProject* project, DVDAssetArray* folder,
                                                                    std::shared_ptr<DVDAsset>* secondary)
{
    if (secondary)
        secondary->reset();
    if (!project || path.isEmpty())
        return nullptr;
    // Media files are regular files, and the bundle kinds folders: anything else under the name is
    // never opened.
    if (Platform::isSpecialFile(path)) {
        DVDErrorContext::currentErrorContext().recordError(
            DVDAssetImportError::withFilename<DVDNotRegularFileError>(path));
        return nullptr;
    }
    if (kind == DVDAsset::eASSETTYPE_SUBTITLE)
        return DVDSubtitleAsset::createAsset(project, folder, path);
    QElapsedTimer timer;
    timer.start();
    const int32_t format = guessAssetFileFormat(path);
    std::shared_ptr<DVDAsset> asset, other;
    bool fallback = false;

    // A movie's information, read once for both media. A cancelled read ends the import quietly;
    // an unreadable movie goes to the fallback chain.
    VimoMovieInfo info{};
    if (DVDAsset::isVimoVideoOnlyAssetFormat(format) || format == DVDAsset::eASSETFORMAT_AUDIO_VIMO) {
        const int16_t status = VimoAccess::getVimoMovieInfo(&info, nullptr, path);
        if (status == kUserCancelled)
            return nullptr;
        fallback = status != 0;
    }

    switch (format) {
    case DVDAsset::eASSETFORMAT_VIDEO_MPEG1:
    case DVDAsset::eASSETFORMAT_VIDEO_MPEG2:
        // MPEG-1 video the disc cannot hold as it is (a VCD's stream, or one of another rate or pixel
        // shape) is a movie to encode, as the same video in an .avi is.
        if (format == DVDAsset::eASSETFORMAT_VIDEO_MPEG1 && allows(kind, DVDAsset::eASSETTYPE_VIDEO)) {
            if (const DVDErrorPtr reason = mpeg1ReasonToEncode(path, DVDVimoMovieChecks::isHDDisc(project) ? 2 : 1)) {
                const int16_t status = VimoAccess::getVimoMovieInfo(&info, nullptr, path);
                if (status == kUserCancelled)
                    return nullptr;
                if (status == 0 && DVDAsset::isVimoVideoContainingAssetFormat(info.kind)) {
                    VimoMovieInfo encoded = info;
                    encoded.kind = DVDAsset::eASSETFORMAT_VIDEO_VIMO;
                    asset = DVDVimoVideoAsset::createAssetToEncode(project, folder, path, &encoded);
                    if (asset) {
                        logMPEGStreamEncoded(project, *reason);
                        break;
                    }
                }
            }
        }
        if (allows(kind, DVDAsset::eASSETTYPE_VIDEO))
            asset = format == DVDAsset::eASSETFORMAT_VIDEO_MPEG1
                        ? std::shared_ptr<DVDAsset>(DVDMPEG1VideoAsset::createAsset(project, folder, path))
                        : std::shared_ptr<DVDAsset>(DVDMPEG2VideoAsset::createAsset(project, folder, path));
        break;
    case DVDAsset::eASSETFORMAT_VIDEO_VIMO:
    case DVDAsset::eASSETFORMAT_VIDEO_VIMO_HDV:
    case DVDAsset::eASSETFORMAT_VIDEO_VIMO_H264: {
        if (fallback)
            break;
        // A standard-definition disc encodes every movie; only an HD disc takes HD media as they are.
        const bool hdDisc = DVDVimoMovieChecks::isHDDisc(project);
        const bool hdKind = info.kind == DVDAsset::eASSETFORMAT_VIDEO_VIMO_HDV ||
                            info.kind == DVDAsset::eASSETFORMAT_VIDEO_VIMO_H264;
        MovieVideoMaker maker;
        if (hdDisc || !hdKind) {
            std::lock_guard lock(gMakersMutex);
            const auto found = movieVideoMakers().find(info.kind);
            if (found != movieVideoMakers().end())
                maker = found->second;
        }
        if (!maker && isHDVCompression(info.videoCodecType)) {
            recordBadAsset(path);
            return nullptr;
        }
        if (allows(kind, DVDAsset::eASSETTYPE_VIDEO)) {
            DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
            const DVDErrorPtr before = errors.currentError();
            asset = maker ? maker(project, folder, path, info) : nullptr;
            // A movie the disc cannot take as it is (the wrong size or scan for an HD DVD) is encoded
            // instead, unless it was refused for a reason that encoding does not mend.
            const bool refusedAsItIs = maker && !asset && errors.currentError() == before;
            if (!maker || refusedAsItIs) {
                // Encoded, an HDV or H.264 movie is a movie like any other.
                VimoMovieInfo encoded = info;
                if (DVDAsset::isVimoVideoOnlyAssetFormat(encoded.kind))
                    encoded.kind = DVDAsset::eASSETFORMAT_VIDEO_VIMO;
                asset = DVDVimoVideoAsset::createAsset(project, folder, path, &encoded);
            }
            // A program stream is encoded even where its video is a DVD's: the author is told so.
            const bool encodedInstead = refusedAsItIs ||
                                        (!hdDisc && (VimoAccess::isGenericHDMediaType(info.videoCodecType) ||
                                                     DVDVimoAssetUtils::isProgramStreamFile(path)));
            if (asset && encodedInstead && asset->getAssetFormat() == DVDAsset::eASSETFORMAT_VIDEO_VIMO)
                logHDMovieEncoded(project, path, info, hdDisc);
        }
        if (kind == 0 && secondary && asset && DVDAsset::isVimoVideoOnlyAssetFormat(asset->getAssetFormat()) &&
            DVDAsset::isVimoAudioContainingAssetFormat(info.kind))
            other = DVDVimoAudioAsset::createAsset(project, folder, path, &info);
        break;
    }
    case DVDAsset::eASSETFORMAT_AUDIO_PCM:
    case DVDAsset::eASSETFORMAT_AUDIO_AC3:
    case DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2:
    case DVDAsset::eASSETFORMAT_AUDIO_DTS:
        if (allows(kind, DVDAsset::eASSETTYPE_AUDIO)) {
            if (format == DVDAsset::eASSETFORMAT_AUDIO_PCM)
                asset = DVDPCMAudioAsset::createAsset(project, folder, path);
            else if (format == DVDAsset::eASSETFORMAT_AUDIO_AC3)
                asset = DVDAC3AudioAsset::createAsset(project, folder, path);
            else if (format == DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2)
                asset = DVDMPEG1L2AudioAsset::createAsset(project, folder, path);
            else
                asset = DVDDTSAudioAsset::createAsset(project, folder, path);
        }
        break;
    case DVDAsset::eASSETFORMAT_AUDIO_VIMO: {
        if (fallback)
            break;
        if (allows(kind, DVDAsset::eASSETTYPE_AUDIO))
            asset = DVDVimoAudioAsset::createAsset(project, folder, path, &info);
        if (kind == 0 && secondary && asset && asset->getAssetFormat() == DVDAsset::eASSETFORMAT_AUDIO_VIMO &&
            DVDAsset::isVimoVideoContainingAssetFormat(info.kind))
            other = DVDVimoVideoAsset::createAsset(project, folder, path, &info);
        break;
    }
    case DVDAsset::eASSETFORMAT_PICTURE_PSD:
    case DVDAsset::eASSETFORMAT_PICTURE_BMP:
    case DVDAsset::eASSETFORMAT_PICTURE_VIMO:
        if (allows(kind, DVDAsset::eASSETTYPE_PICTURE))
            asset = DVDPictureAsset::createAsset(project, folder, path);
        break;
    case DVDAsset::eASSETFORMAT_PATCHFILE:
        if (allows(kind, DVDAsset::eASSETTYPE_PATCH))
            asset = DVDPatchAsset::createAsset(project, folder, path);
        break;
    case kNotImported:
        recordProgramStreamRefusal(path);
        return nullptr;
    default:
        fallback = true;
        break;
    }

    // Whatever the guess, a kind that takes the file may still be found: the asset cluster offers it
    // to the patch, picture, video and audio kinds in that order (and to kinds registered there).
    if ((fallback || !asset) && QFileInfo(path).suffix().compare(QLatin1String("CADMORPROJECT"), Qt::CaseInsensitive) != 0) {
        if (!asset && kind == DVDAsset::eASSETTYPE_VIDEO)
            asset = DVDAssetCluster::createAsset(QStringLiteral("DVDVideoAsset"), project, folder, path);
        else if (!asset && kind == DVDAsset::eASSETTYPE_AUDIO)
            asset = DVDAudioAsset::createAsset(project, folder, path);
        else if (!asset && kind == DVDAsset::eASSETTYPE_PICTURE)
            asset = DVDPictureAsset::createAsset(project, folder, path);
        else if (!asset && kind == DVDAsset::eASSETTYPE_PATCH)
            asset = DVDPatchAsset::createAsset(project, folder, path);
        if (!asset)
            asset = DVDAsset::createAsset(project, folder, path);
        if (asset && kind != 0 && asset->getAssetType() != kind) {
            asset->unRegister();
            asset.reset();
        }
    }

    const DVDAsset* measured = asset ? asset.get() : other.get();
    if (measured) {
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const QString fileName = QFileInfo(path).fileName();
        QAVAssetPerformanceRecorder::shared().recordTime(DVDAsset::performanceRegistration(QStringLiteral("Asset Import")),
                                                         measured->archiveClassName(), fileName, seconds);
        TSLog(kAssetImportAspect, 1, QStringLiteral("Asset Import: %@ (%@) in %.4f s"), fileName,
              measured->archiveClassName(), seconds);
    }
    if (secondary)
        *secondary = other;
    else if (other)
        other->unRegister();
    return asset;
}

bool DVDAssetGenerator::addToFolder(const std::shared_ptr<DVDAsset>& asset, DVDMessage* answer, const QString& path,
                                    DVDAssetArray* folder, bool synchParse)
{
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    if (folder->addCreatedChild(asset) == Tarnelobject::kNotFound) {
        asset->unRegister();
        return false;
    }
    if (synchParse && asset->ofTypeThatMustBeParsed()) {
        const int32_t status = asset->doSynchronousParse();
        if (status != 0) {
            // doSynchronousParse recorded the cancel itself.
            if (status != kAssetSynchronousParseCancelled)
                errors.recordError(DVDAssetImportError::withFilename<DVDBadAssetError>(path));
            folder->removeChild(asset.get());
            return false;
        }
    }
    if (answer)
        answer->appendUInt64Value(asset->getID());
    return true;
}

DVDAsset* DVDAssetGenerator::createNewAsset(DVDMessage* answer, const QString& path, DVDAssetArray* folder,
                                            int32_t kind, bool synchParse)
{
    if (!folder)
        return nullptr;
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    std::shared_ptr<DVDAsset> secondary;
    const std::shared_ptr<DVDAsset> asset =
        createNewAssetFromFile(path, kind, folder->getProject(), folder, kind == 0 ? &secondary : nullptr);
    if (!asset) {
        if (secondary)
            secondary->unRegister();
        const QFileInfo info(path);
        if (info.exists()) {
            if (!errors.currentError())
                errors.recordError(unusableFormatError(path));
        } else {
            errors.recordError(DVDError::errorWithFormat<DVDError>(
                DVDAssetImportError::localizedText(QStringLiteral("CantFindAssetAtPath")), info.fileName(),
                info.path()));
        }
        return nullptr;
    }
    if (!addToFolder(asset, answer, path, folder, synchParse)) {
        if (secondary)
            secondary->unRegister();
        return nullptr;
    }
    if (secondary && addToFolder(secondary, answer, path, folder, synchParse))
        return secondary.get();
    return asset.get();
}
