// The asset folder's import, replace and message services, the hooks that keep the parse scheduler,
// the project's choice lists and the user's element files in step with the tree, and the work over
// all assets of a project (what is left to encode and parse, forced encoding, validity, temp files).
#include "DataObjects/DVDAssetArray.h"
#include "CoreUtils/VEZIUserPreferences.h"

#include "DataObjects/DVDAssetGenerator.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDAssetScheduler.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
DVDAssetArray::OpenPanel& openPanel()
{
    static DVDAssetArray::OpenPanel panel;
    return panel;
}
// The video kinds' own readers: the MPEG attribute reader, the movie-file check and the encoder's
// completion mark.
DVDAssetArray::VideoProbe programVideoProbe()
{
    DVDAssetArray::VideoProbe probe;
    probe.mpegAttributes = [](const QString& path, int32_t standard, int32_t* tvSystem) {
        _VideoAttributes attributes;
        const int32_t status = DVDMPEGVideoAsset::getVideoAttributesFromFile(path, &attributes, nullptr, standard);
        if (tvSystem)
            *tvSystem = attributes.tvSystem;
        return status;
    };
    probe.isMovieFileWithVideo = [](const QString& path) { return DVDVimoVideoAsset::quickFileTypeValidation(path); };
    probe.isIncompleteEncode = [](const QString& path) {
        bool completed = false;
        return DVDMPEGVideoAsset::fileHasInternalEncodeResourceSignature(path, &completed) && !completed;
    };
    return probe;
}

DVDAssetArray::VideoProbe& videoProbe()
{
    static DVDAssetArray::VideoProbe probe = programVideoProbe();
    return probe;
}

constexpr DVDOID kMPEGEncoderManager = DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDMPEGEncoderManagerSerial);
constexpr DVDOID kAIFFEncoderManager = DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDAIFFEncoderManagerSerial);
constexpr DVDOID kOpenPanelReceiver = DVDMakeOID(0, kDVDApplicationDispatcherGroup, 1);

// Formats known by their extension alone: no video probe for them.
QString bundlePathOf(const DVDProject* project)
{
    const auto* shell = dynamic_cast<const VEZIProject*>(project);
    return shell ? shell->path() : QString();
}

bool knownByExtension(int32_t format)
{
    switch (format) {
    case 6: case 7: case 8: case 9: case 12: case 15: case 17: case 20: return true;
    default: return false;
    }
}

bool isMovieFormat(int32_t format)
{
    return format == DVDAsset::eASSETFORMAT_VIDEO_VIMO || format == DVDAsset::eASSETFORMAT_AUDIO_VIMO;
}

// The companion kind of a found asset: with a kind asked for, the other of the two kinds; without,
// the other half of a movie file.
int32_t companionKind(const DVDAsset& found, int32_t a, int32_t b)
{
    const int32_t kind = found.getAssetType();
    if (a != 0) {
        if (kind == b)
            return a;
        return b;
    }
    if (!isMovieFormat(found.getAssetFormat()))
        return 0;
    return kind == DVDAsset::eASSETTYPE_VIDEO ? DVDAsset::eASSETTYPE_AUDIO
                                             : (kind == DVDAsset::eASSETTYPE_AUDIO ? DVDAsset::eASSETTYPE_VIDEO : 0);
}

std::optional<QString> pathValue(const DVDMessage& message, uint16_t index)
{
    switch (message.getValueType(index)) {
    case eDATATYPE_STRING:
    case eDATATYPE_NSSTRING: return message.getNSStringValue(index);
    case eDATATYPE_CHARP: {
        const char* text = message.getCharPointerValue(index);
        return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

int32_t kindValue(const DVDMessage& message, uint16_t index)
{
    return message.getCountValues() > index && message.getValueType(index) == eDATATYPE_UINT32
               ? int32_t(message.getUInt32Value(index))
               : 0;
}
} // namespace

// ---- Services ----

DVDAssetScheduler* DVDAssetArray::getAssetScheduler() const
{
    if (m_assetScheduler)
        return m_assetScheduler.get();
    const DVDAssetArray* top = getSuperAssetArray();
    return top && top != this ? top->getAssetScheduler() : nullptr;
}

DVDAssetGenerator* DVDAssetArray::getAssetGenerator() const
{
    if (m_assetGenerator)
        return m_assetGenerator.get();
    const DVDAssetArray* top = getSuperAssetArray();
    return top && top != this ? top->getAssetGenerator() : nullptr;
}

DVDAsset* DVDAssetArray::getCurrentAssetProcessedByScheduler() const
{
    const DVDAssetScheduler* scheduler = getAssetScheduler();
    return scheduler ? scheduler->getCurrentAsset() : nullptr;
}

void DVDAssetArray::startAssetProcessing()
{
    // One scheduler parses the whole tree: a folder starts its top folder's.
    DVDAssetArray* top = getSuperAssetArray();
    if (top && top->m_assetScheduler)
        top->m_assetScheduler->startAssetProcessing();
}

void DVDAssetArray::deleteRecursive()
{
    if (m_isSuperArray && m_assetScheduler)
        m_assetScheduler->stopAssetProcessing();
    TarnelobjectArray::deleteRecursive();
}

void DVDAssetArray::unRegister()
{
    if (m_isSuperArray && m_assetScheduler)
        m_assetScheduler->stopAssetProcessing();
    TarnelobjectArray::unRegister();
}

void DVDAssetArray::updateSchedulerPriority()
{
    if (DVDAssetScheduler* scheduler = getAssetScheduler())
        scheduler->updateAssetPriority();
}

void DVDAssetArray::setOpenPanel(OpenPanel panel)
{
    openPanel() = std::move(panel);
}

void DVDAssetArray::setVideoProbe(VideoProbe probe)
{
    const bool none = !probe.mpegAttributes && !probe.isMovieFileWithVideo && !probe.isIncompleteEncode;
    videoProbe() = none ? programVideoProbe() : std::move(probe);
}

QString DVDAssetArray::getSingleFileOpenDialog()
{
    if (const OpenPanel& panel = openPanel())
        return panel();
    // An application object may answer the open-panel request with the chosen path as value 3.
    auto request = DVDMessage::createDVDMessage(eMESSAGE_SHOW_OPEN_DIALOG, getID(), kOpenPanelReceiver);
    request->appendNSStringValue(QString());
    request->appendNSStringValue(QString());
    request->appendBoolValue(false);
    sendMessage(request.get());
    if (request->getCountValues() > 3)
        if (std::optional<QString> path = pathValue(*request, 3))
            return *path;
    return QString();
}

std::optional<QString> DVDAssetArray::pathFromRequest(DVDMessage& request)
{
    if (request.getCountValues() > 0) {
        std::optional<QString> path = pathValue(request, 0);
        return path && !path->isEmpty() ? path : std::nullopt;
    }
    const QString chosen = getSingleFileOpenDialog();
    if (chosen.isEmpty()) {
        // Nobody could be asked, or the user cancelled: say so rather than fail silently.
        DVDErrorContext::currentErrorContext().recordError(
            DVDError::errorWithFormat<DVDError>(DVDAssetImportError::localizedText(QStringLiteral("NoFileChosenForAsset"))));
        return std::nullopt;
    }
    return chosen;
}

// ---- Adding ----

DVDOID DVDAssetArray::addChildIfNotExist(DVDMessage* request, int32_t a, int32_t b, bool synchParse)
{
    if (!request)
        return kDVDInvalidChildOID;
    const bool askedUser = request->getCountValues() == 0;
    const std::optional<QString> path = pathFromRequest(*request);
    DVDAssetArray* top = getSuperAssetArray();
    DVDAssetGenerator* generator = getAssetGenerator();
    if (!path || !top || !generator)
        return kDVDInvalidChildOID;
    if (DVDAsset* found = top->findAsset(*path, a, b)) {
        const int32_t companion = companionKind(*found, a, b);
        if (companion != 0 && !top->findAsset(*path, companion, 0))
            generator->createNewAsset(request, *path, this, companion, synchParse);
        if (synchParse && found->doSynchronousParse() == kAssetSynchronousParseCancelled)
            return kDVDInvalidChildOID; // the cancel was recorded by the parse
        return found->getID();
    }
    if (askedUser)
        request->appendNSStringValue(*path);
    // A subtitle file is recognised by no kind: it is made when the request names its kind.
    const int32_t makeKind = a == DVDAsset::eASSETTYPE_SUBTITLE ? a : 0;
    DVDAsset* made = generator->createNewAsset(request, *path, this, makeKind, synchParse);
    if (!made || (a != 0 && made->getAssetType() != a && made->getAssetType() != b))
        made = top->findAsset(*path, a, b);
    return made ? made->getID() : kDVDInvalidChildOID;
}

DVDOID DVDAssetArray::addAssetChild(DVDMessage* request)
{
    if (!request)
        return kDVDInvalidChildOID;
    const std::optional<QString> path = pathFromRequest(*request);
    DVDAssetGenerator* generator = getAssetGenerator();
    if (!path || !generator)
        return kDVDInvalidChildOID;
    DVDAsset* made = generator->createNewAsset(request, *path, this, false);
    return made ? made->getID() : kDVDInvalidChildOID;
}

void DVDAssetArray::newAssetWithFileName(const QString& path, int32_t a, int32_t b, DVDOID* first, DVDOID* second,
                                         bool synchParse)
{
    if (!first)
        return;
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    const auto fail = [&] {
        *first = kDVDInvalidChildOID;
        if (second)
            *second = 0;
    };
    // A name with bytes that are not UTF-8 text reaches here with replacement characters: no file has
    // that name, and saying the format is wrong (or that it is missing) would send the user astray.
    if (path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path)) {
        errors.recordError(DVDAssetImportError::withFilename<DVDUnopenableFileError>(path));
        return fail();
    }
    // A FIFO, socket or device is never opened, not even by the probe.
    if (Platform::isSpecialFile(path)) {
        errors.recordError(DVDAssetImportError::withFilename<DVDNotRegularFileError>(path));
        return fail();
    }
    DVDProject* project = getProject();
    const DVDDisk* disk = project ? project->getDisk() : nullptr;
    const bool ntsc = disk ? disk->isNTSC() : true;
    const int32_t format =
        path.isEmpty() ? 0 : DVDAssetGenerator::guessAssetFileFormatFromExtension(QFileInfo(path).suffix());
    // A subtitle file is known to the caller; no probe can tell it.
    const bool probe = a != DVDAsset::eASSETTYPE_SUBTITLE && !knownByExtension(format);
    const VideoProbe& video = videoProbe();
    if (probe && video.mpegAttributes) {
        int32_t tvSystem = 0;
        const int32_t status = video.mpegAttributes(path, disk ? disk->getDVDStandardVersion() : 0, &tvSystem);
        if (status == 0) {
            // Only a stream whose attributes were read has a TV system to compare.
            if ((tvSystem == 2) != ntsc) {
                errors.recordError(DVDWrongTVSystemError::withFilename(path, ntsc));
                return fail();
            }
            if (video.isIncompleteEncode && video.isIncompleteEncode(path)) {
                errors.recordError(DVDAssetImportError::withFilename<DVDIncompleteEncodeError>(path));
                return fail();
            }
        } else if (status == kNotMPEGVideo && !(video.isMovieFileWithVideo && video.isMovieFileWithVideo(path))) {
            // Say what the reader refused.
            const int32_t version = disk ? disk->getDVDStandardVersion() : 1;
            _VideoAttributes attributes;
            DVDMPEGVideoAsset::getVideoAttributesFromFile(path, &attributes, nullptr, version);
            DVDErrorPtr reason = DVDMPEGVideoAsset::refusalError(path, status, attributes, version);
            errors.recordError(reason ? reason : DVDAssetImportError::withFilename<DVDBadAssetError>(path));
            return fail();
        }
    }
    auto request = DVDMessage::createDVDMessage(synchParse ? 1401 : eMESSAGE_ADD_ASSET, getID(), getID());
    request->appendNSStringValue(path);
    uint16_t kinds = 0;
    for (int32_t kind : {a, b})
        if (kind != 0) {
            request->appendUInt32Value(uint32_t(kind));
            ++kinds;
        }
    if (project)
        project->sendMessage(request.get());
    else
        handleDirectMessages(request.get());
    *first = 0;
    if (second)
        *second = 0;
    const uint16_t n = request->getCountValues();
    if (second && n >= kinds + 3 && request->getValueType(kinds + 2) == eDATATYPE_UINT64)
        *second = request->getUInt64Value(kinds + 2);
    if (n >= kinds + 2 && request->getValueType(kinds + 1) == eDATATYPE_UINT64)
        *first = request->getUInt64Value(kinds + 1);
    if (isValidOID(*first))
        return;
    const DVDErrorPtr current = errors.currentError();
    // The factory may have said so already for this file: the user reads each reason once.
    const auto* bad = dynamic_cast<const DVDBadAssetError*>(current.get());
    const bool saidAlready = bad && bad->filename() == QFileInfo(path).fileName();
    if (!saidAlready && !dynamic_cast<const DVDParsingCanceledError*>(current.get()) &&
        !dynamic_cast<const DVDWrongTVSystemError*>(current.get()) &&
        !dynamic_cast<const DVDNotRegularFileError*>(current.get()) &&
        !dynamic_cast<const DVDMultiChannelAssetError*>(current.get()))
        errors.recordError(unusableFormatError(path));
    fail();
}

// ---- Replacing ----

DVDOID DVDAssetArray::replaceAssetWithFile(uint32_t pos, const QString& path)
{
    if (pos == kNotFound)
        return kDVDInvalidChildOID;
    Tarnelobject* child = getChildObj(pos);
    DVDModelAssert(child != nullptr, "DVDAssetArray");
    if (!child)
        return 0;
    auto* old = dynamic_cast<DVDAsset*>(child);
    DVDAssetArray* top = getSuperAssetArray();
    DVDAssetGenerator* generator = getAssetGenerator();
    if (!old || path.isEmpty() || !top || !generator)
        return kDVDInvalidChildOID;
    const int32_t kind = old->getAssetType();
    DVDAsset* replacement = top->findAsset(path, kind, 0);
    if (!replacement) {
        // Asked for the old asset's kind: a subtitle file is made only when the subtitle kind is asked for.
        DVDAsset* made = generator->createNewAsset(nullptr, path, this, kind, false);
        if (!made)
            return kDVDInvalidChildOID;
        replacement = made->getAssetType() == kind ? made : findAsset(path, kind, 0);
        if (!replacement)
            return kDVDInvalidChildOID;
    }
    if (replacement == old)
        return kDVDInvalidChildOID;
    const DVDOID newID = replacement->getID();
    DVDProject* project = getProject();
    if (DVDConnectionList* connections = project ? project->getDVDConnectionList() : nullptr) {
        auto change = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), 0);
        for (DVDConnectionProperty* link : connections->getAllConnectionsWithTarget(old->getID())) {
            change->reset();
            change->setMessageType(eMESSAGE_CHANGE_PROPERTY_BY_ID);
            change->setMessageSource(getID());
            change->setMessageTarget(link->getObjectID());
            change->appendUInt32Value(link->getPropertyID());
            change->appendUInt64Value(newID);
            sendMessage(change.get());
        }
    }
    removeChildAtPos(findChildByOID(old->getID()));
    return newID;
}

DVDOID DVDAssetArray::replaceAssetWithEncodedFile(uint32_t pos)
{
    if (pos == kNotFound)
        return kDVDInvalidChildOID;
    Tarnelobject* child = getChildObj(pos);
    DVDModelAssert(child != nullptr, "DVDAssetArray");
    if (!child)
        return 0;
    const auto* asset = dynamic_cast<const DVDAsset*>(child);
    const QString encoded = asset ? asset->getAssetEncodedPath() : QString();
    return encoded.isEmpty() ? kDVDInvalidChildOID : replaceAssetWithFile(pos, encoded);
}

// ---- Finding ----

std::vector<DVDAsset*> DVDAssetArray::collectAllUsedAssets() const
{
    std::vector<DVDAsset*> used;
    const DVDProject* project = getProject();
    const DVDConnectionList* connections = project ? project->getDVDConnectionList() : nullptr;
    if (!connections)
        return used;
    for (DVDAsset* asset : collectAllAssets())
        if (connections->existConnectionWithTarget(asset->getID()))
            used.push_back(asset);
    return used;
}

bool DVDAssetArray::findAllAssets(const QString& path, int32_t a, int32_t b, DVDAsset** first, DVDAsset** second) const
{
    if (!first)
        return false;
    *first = findAsset(path, a, b);
    if (second) {
        *second = nullptr;
        // The other half of a movie file found without a kind asked for.
        if (*first && a == 0 && (*first)->getAssetType() == DVDAsset::eASSETTYPE_VIDEO)
            *second = findAsset(path, DVDAsset::eASSETTYPE_AUDIO, 0);
    }
    return *first != nullptr;
}

// ---- Messages ----

bool DVDAssetArray::handleAssetMessage(DVDMessage& message)
{
    const uint16_t n = message.getCountValues();
    DVDProject* project = getProject();
    switch (message.getMessageType()) {
    case eMESSAGE_ADD_ASSET: {
        const DVDOID id = n < 2   ? addChildIfNotExist(&message)
                          : n == 2 ? addChildIfNotExist(&message, kindValue(message, 1))
                                   : addChildIfNotExist(&message, kindValue(message, 1), kindValue(message, 2));
        message.appendUInt64Value(id);
        return true;
    }
    case 1401:
        message.appendUInt64Value(addChildIfNotExist(&message, kindValue(message, 1), kindValue(message, 2), true));
        return true;
    case eMESSAGE_REPLACE_ASSET_WITH_ENCODED_FILE:
    case eMESSAGE_REPLACE_ASSET_WITH_FILE: {
        if (n == 0)
            return false;
        uint32_t pos;
        if (message.getValueType(0) == eDATATYPE_UINT32)
            pos = message.getUInt32Value(0);
        else if (message.getValueType(0) == eDATATYPE_UINT64)
            pos = findChildByOID(message.getUInt64Value(0));
        else
            return false;
        if (message.getMessageType() == eMESSAGE_REPLACE_ASSET_WITH_ENCODED_FILE) {
            message.appendUInt64Value(replaceAssetWithEncodedFile(pos));
            return true;
        }
        if (n < 2 || message.getValueType(1) != eDATATYPE_NSSTRING)
            return false;
        message.appendUInt64Value(replaceAssetWithFile(pos, message.getNSStringValue(1)));
        return true;
    }
    case 1406: {
        const std::optional<QString> path = n > 0 ? pathValue(message, 0) : std::nullopt;
        if (!path)
            return true;
        DVDAsset* first = nullptr;
        DVDAsset* second = nullptr;
        if (findAllAssets(*path, kindValue(message, 1), kindValue(message, 2), &first, &second)) {
            message.appendUInt64Value(first->getID());
            if (second)
                message.appendUInt64Value(second->getID());
        }
        return true;
    }
    case 1407:
        if (n == 0 || message.getValueType(0) != eDATATYPE_UINT32)
            return false;
        message.appendUInt32Value(getSumOfChildType(int32_t(message.getUInt32Value(0))));
        return true;
    case 1413:
        for (DVDAsset* asset : collectAllUsedAssets())
            message.appendUInt64Value(asset->getID());
        return true;
    case 1414: forceEncodeForAllAssetsInUse(); return true;
    case 1415: parseAllAssetsInUseToMuxLevel(); return true;
    case 1416: {
        uint64_t remaining = 0;
        int32_t error = 0;
        QString path;
        const bool done = getEncodeProgressForAllAssets(&remaining, true, &error, &path);
        message.appendBoolValue(done);
        message.appendUInt64Value(remaining);
        message.appendSInt32Value(error);
        message.appendNSStringValue(path);
        return true;
    }
    case 1417: {
        uint64_t remaining = 0;
        message.appendBoolValue(getParseProgressForAllAssets(&remaining, true));
        message.appendUInt64Value(remaining);
        return true;
    }
    case 1418: {
        if (n == 0 || message.getValueType(0) != eDATATYPE_UINT64 || !project)
            return false;
        auto* video = dynamic_cast<DVDAsset*>(project->getObjectByID(message.getUInt64Value(0)));
        if (!video || video->getAssetType() != DVDAsset::eASSETTYPE_VIDEO)
            return false;
        if (DVDAsset* audio = findMatchingAudioAsset(*video))
            message.appendUInt64Value(audio->getID());
        return true;
    }
    case 1419: resetForcedEncodeForAllAssetsInUse(); return true;
    default: return TarnelobjectArray::handleDirectMessages(&message);
    }
}

// ---- Attach and take-out hooks ----

void DVDAssetArray::_triggerTargetChangeForChild(const Tarnelobject* child)
{
    DVDProject* project = getProject();
    if (!project)
        return;
    std::vector<int32_t> indexes;
    switch (m_folderType) {
    case kProjectAssetsFolder:
        if (const auto* asset = dynamic_cast<const DVDAsset*>(child)) {
            switch (asset->getAssetType()) {
            case DVDAsset::eASSETTYPE_VIDEO: indexes = {10}; break;
            case DVDAsset::eASSETTYPE_AUDIO: indexes = {11}; break;
            case DVDAsset::eASSETTYPE_PICTURE: indexes = {9}; break;
            case DVDAsset::eASSETTYPE_PATCH: indexes = {15}; break;
            default: break;
            }
        } else {
            indexes = {10, 11, 9};
        }
        break;
    case kCoreShapesFolder: indexes = {12}; break;
    case kUserShapesFolder: indexes = {13}; break;
    case kProjectShapesFolder: indexes = {14}; break;
    case kStockPatchesFolder:
    case kUserPatchesFolder:
    case kProjectPatchesFolder: indexes = {15}; break;
    default: break;
    }
    for (int32_t index : indexes)
        project->triggerTargetChange(index);
}

bool DVDAssetArray::_isEncodedMaterialInsideProjectBundleForAsset(const DVDAsset& asset) const
{
    const DVDProject* project = getProject();
    QString bundle = bundlePathOf(project);
    const QString encoded = asset.getAssetEncodedPath();
    if (bundle.isEmpty() || encoded.isEmpty())
        return false;
    const QString home = QDir::homePath();
    QString directory = QFileInfo(encoded).path();
    for (QString* p : {&bundle, &directory})
        if (p->startsWith(QLatin1Char('~')))
            p->replace(0, 1, home);
    // Whole path components only: "/a/Proj" does not hold "/a/Project2/x".
    const QString prefix = bundle.endsWith(QLatin1Char('/')) ? bundle : bundle + QLatin1Char('/');
    return directory == bundle || directory.startsWith(prefix);
}

void DVDAssetArray::childArrives(Tarnelobject* child)
{
    if (auto* asset = dynamic_cast<DVDAsset*>(child)) {
        if (isUserElementFolder())
            restoreTrashedFile(*asset);
        if (m_folderType == kProjectAssetsFolder)
            if (DVDAssetScheduler* scheduler = getAssetScheduler())
                scheduler->addToList(asset);
        _triggerTargetChangeForChild(asset);
    } else if (auto* folder = dynamic_cast<DVDAssetArray*>(child)) {
        for (uint32_t i = 0; i < folder->getNumChildren(); ++i)
            folder->childArrives(folder->getChildObj(i));
        _triggerTargetChangeForChild(nullptr);
    }
}

void DVDAssetArray::childLeaves(Tarnelobject* child, bool deleting)
{
    if (auto* asset = dynamic_cast<DVDAsset*>(child)) {
        if (deleting && _isEncodedMaterialInsideProjectBundleForAsset(*asset))
            asset->deleteEncodedMaterial();
        if (m_folderType == kProjectAssetsFolder)
            if (DVDAssetScheduler* scheduler = getAssetScheduler())
                scheduler->removeFromList(asset);
        if (deleting && isUserElementFolder())
            trashUserFile(*asset);
        _triggerTargetChangeForChild(asset);
    } else if (auto* folder = dynamic_cast<DVDAssetArray*>(child)) {
        for (uint32_t i = 0; i < folder->getNumChildren(); ++i)
            folder->childLeaves(folder->getChildObj(i), deleting);
        _triggerTargetChangeForChild(nullptr);
    }
}

void DVDAssetArray::trashUserFile(DVDAsset& asset)
{
    const QString path = asset.getAssetFileName();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QString trashed;
    // The home trash lives in the user's data folder; when that folder does not exist yet the trash
    // cannot be made there and the file would land in the working directory.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // Best effort: a file the trash cannot take stays where it is.
    if (QFile::moveToTrash(path, &trashed))
        m_trashedFiles[path] = trashed;
}

void DVDAssetArray::restoreTrashedFile(DVDAsset& asset)
{
    const QString path = asset.getAssetFileName();
    const auto found = m_trashedFiles.find(path);
    if (found == m_trashedFiles.end())
        return;
    const QString trashed = found->second;
    m_trashedFiles.erase(found);
    if (QFileInfo::exists(path) || !QFileInfo::exists(trashed))
        return;
    if (QDir().rename(trashed, path)) {
        // The trash's record of the file: <Trash>/info/<name>.trashinfo beside <Trash>/files/<name>.
        const QFileInfo inTrash(trashed);
        QFile::remove(QDir(inTrash.path() + QStringLiteral("/../info")).filePath(inTrash.fileName() + QStringLiteral(".trashinfo")));
        asset.checkAssetValidity();
    }
}

uint32_t DVDAssetArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                       QPointF offset)
{
    if (child)
        childArrives(child.get());
    return TarnelobjectArray::createAndAddChildPropertyAtPos(pos, child, offset);
}

uint32_t DVDAssetArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child)
{
    if (child)
        childArrives(child.get());
    return Tarnelobject::createAndAddChildPropertyAtPos(pos, child);
}

std::shared_ptr<Tarnelobject> DVDAssetArray::takeOutChildAtPos(uint32_t pos)
{
    if (pos == kNotFound)
        return nullptr;
    Tarnelobject* child = getChildObj(pos);
    if (!child)
        return nullptr;
    childLeaves(child, true);
    return TarnelobjectArray::takeOutChildAtPos(pos);
}

// ---- Work over all assets ----

namespace {
void sendToManager(Tarnelobject& from, DVDOID manager, std::initializer_list<int32_t> types)
{
    for (int32_t type : types) {
        auto message = DVDMessage::createDVDMessage(type, from.getID(), manager);
        from.sendMessage(message.get());
    }
}
} // namespace

void DVDAssetArray::forceEncodeForAllAssetsInUse()
{
    sendToManager(*this, kMPEGEncoderManager,
                  {eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_OFF, eMESSAGE_MPEGSERVER_CLEARWAITINGLIST,
                   eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_ON});
    sendToManager(*this, kAIFFEncoderManager,
                  {eMESSAGE_AIFFSERVER_ACCEPT_REQUESTS_OFF, eMESSAGE_AIFFSERVER_CLEARWAITINGLIST,
                   eMESSAGE_AIFFSERVER_ACCEPT_REQUESTS_ON});
    for (DVDAsset* asset : collectAllUsedAssets()) {
        // Material encoded for the project as it was (a movie's stream from before a chapter that
        // its GOPs do not start) is made again.
        asset->discardStaleEncodedMaterial();
        if (asset->getParsingState() == DVDAsset::ePARSESTATE_PARSED)
            continue;
        const int32_t kind = asset->getAssetType();
        if (kind != DVDAsset::eASSETTYPE_VIDEO && kind != DVDAsset::eASSETTYPE_AUDIO &&
            (asset->getIsAssetEncodingInProgress() || asset->getAssetIsEncoded()))
            continue;
        asset->setForceEncode(true);
        asset->setParsingLevel(DVDAsset::ePARSELEVEL_FIRST);
        asset->setParsingPriority(1);
    }
    updateSchedulerPriority();
    // The parse asks for each forced encode and reads each finished stream, and the build's wait
    // is for both: the parser must run, also in a project that was never loaded from disk.
    startAssetProcessing();
}

void DVDAssetArray::resetForcedEncodeForAllAssetsInUse()
{
    for (DVDAsset* asset : collectAllUsedAssets())
        asset->setForceEncode(false);
    const bool inTheBackground = !VEZIUserPreferences().encodesWhenBuilt();
    for (DVDAsset* asset : collectAllAssets()) {
        if (!asset->getInspectProperties())
            continue; // being deleted: it takes no requests
        if (!inTheBackground)
            asset->stopBackEncoding();
        else if (asset->getDVDAssetError() == 0)
            asset->startBackEncoding(); // nothing for one encoded or encoding already
    }
}

bool DVDAssetArray::validateEncodedAssetExistence(DVDAsset* asset)
{
    if (!asset)
        return false;
    const QString encoded = asset->getAssetEncodedPath();
    if (!encoded.isEmpty() && QFileInfo::exists(encoded))
        return true;
    if (isMovieFormat(asset->getAssetFormat()))
        asset->setEncodedAsset(nullptr);
    else
        DVDModelAssert(false, "DVDAssetArray: encoded file missing");
    asset->setPercentEncoded(0);
    asset->setParsingLevel(DVDAsset::ePARSELEVEL_SECOND);
    asset->_setParsingState(DVDAsset::ePARSESTATE_NOTPARSED);
    asset->_setParseProgress(0);
    return false;
}

bool DVDAssetArray::getEncodeProgressForAllAssets(uint64_t* remaining, bool onlyUsedAssets, int32_t* error,
                                                  QString* errorPath)
{
    uint64_t work = 0;
    bool done = true;
    int32_t firstError = 0;
    QString firstPath;
    for (DVDAsset* asset : onlyUsedAssets ? collectAllUsedAssets() : collectAllAssets()) {
        // An encode not taken before is asked for again below when the build forces it.
        const bool askedAgain = asset->isForcedToEncode() && asset->getDVDAssetError() == kEncodeNotTaken;
        if (firstError == 0 && asset->getDVDAssetError() != 0 && !askedAgain) {
            firstError = asset->getDVDAssetError();
            firstPath = asset->getAssetFileName();
        }
        if (!asset->ofTypeThatMustBeEncoded())
            continue;
        // Stale material (a movie's stream without a GOP at a chapter set since) goes before the
        // build's checks and waits for its new encode, as missing material does.
        asset->discardStaleEncodedMaterial();
        if (asset->isForcedToEncode() && !asset->getAssetIsEncoded() && !asset->getIsAssetEncodingInProgress()) {
            // An encode the build waits for that nothing runs (stopped, as the background encoding was
            // switched off while it ran) is asked for again; one the encoder will not take fails the
            // wait, naming the asset, rather than hold it for good.
            if (asset->getDVDAssetError() == kEncodeNotTaken)
                asset->setDVDAssetError(0);
            asset->startBackEncoding();
            if (!asset->getAssetIsEncoded() && !asset->getIsAssetEncodingInProgress() && asset->getDVDAssetError() == 0)
                asset->setDVDAssetError(kEncodeNotTaken);
            if (firstError == 0 && asset->getDVDAssetError() != 0) {
                firstError = asset->getDVDAssetError();
                firstPath = asset->getAssetFileName();
            }
        }
        const bool encodedExists = validateEncodedAssetExistence(asset);
        uint64_t w = uint64_t(100 - std::min<uint32_t>(asset->getPercentEncoded(), 100)) * asset->getAssetDuration();
        if (asset->getAssetType() == DVDAsset::eASSETTYPE_AUDIO)
            w /= 20;
        else if (asset->getAssetType() == DVDAsset::eASSETTYPE_VIDEO && asset->isTargetResolutionHD())
            w *= 3;
        work += w;
        const int32_t preview = asset->getPreviewAssetFormat();
        if (!encodedExists || (preview != DVDAsset::eASSETFORMAT_VIDEO_MPEG2 && preview != DVDAsset::eASSETFORMAT_AUDIO_PCM))
            done = false;
    }
    if (remaining)
        *remaining = work / 100;
    if (error)
        *error = firstError;
    if (errorPath)
        *errorPath = firstPath;
    return done;
}

bool DVDAssetArray::getParseProgressForAllAssets(uint64_t* remaining, bool onlyUsedAssets)
{
    uint64_t work = 0;
    bool done = true;
    for (DVDAsset* asset : onlyUsedAssets ? collectAllUsedAssets() : collectAllAssets()) {
        DVDAsset* preview = asset->getPreviewAsset();
        if (!preview)
            continue;
        // An invalid asset (its file away) makes no progress until it is valid again.
        if (preview->ofTypeThatMustBeParsed() && preview->getParsingLevel() != DVDAsset::ePARSELEVEL_NONE &&
            preview->getAssetFormatValidity() && preview->isValid())
            work += uint64_t(100 - std::min<uint32_t>(preview->getParseProgress(), 100)) * preview->getAssetSize();
        // An asset that can make no more progress (no level left, or invalid) no longer holds up
        // the end: waiting for it would never finish; the parser-error check reports it.
        if (preview->getParsingState() != DVDAsset::ePARSESTATE_PARSED &&
            preview->getParsingLevel() != DVDAsset::ePARSELEVEL_NONE && preview->isValid())
            done = false;
    }
    if (remaining)
        *remaining = work / 100;
    return done;
}

namespace {
void parseToMuxLevel(DVDAsset* asset)
{
    if (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED)
        asset->setParsingPriority(1);
}
} // namespace

void DVDAssetArray::parseAllAssetsToMuxLevel()
{
    for (DVDAsset* asset : collectAllAssets())
        parseToMuxLevel(asset);
    updateSchedulerPriority();
}

void DVDAssetArray::parseAllAssetsInUseToMuxLevel()
{
    for (DVDAsset* asset : collectAllUsedAssets())
        parseToMuxLevel(asset);
    updateSchedulerPriority();
}

std::vector<DVDAsset*> DVDAssetArray::usedAssetsWithParserError()
{
    std::vector<DVDAsset*> failed;
    for (DVDAsset* asset : collectAllUsedAssets()) {
        if (!asset->ofTypeThatMustBeParsed())
            continue;
        // An invalid asset (its file gone or unreadable) is not parsed either.
        if (!asset->getAssetFormatValidity() || !asset->isValid() ||
            (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED &&
             asset->getParsingLevel() == DVDAsset::ePARSELEVEL_NONE))
            failed.push_back(asset);
    }
    return failed;
}

bool DVDAssetArray::checkAssetValidity()
{
    bool all = true;
    for (uint32_t i = 0; i < getNumChildren(); ++i) {
        Tarnelobject* child = getChildObj(i);
        if (auto* asset = dynamic_cast<DVDAsset*>(child))
            all = asset->checkAssetValidity() && all;
        else if (auto* folder = dynamic_cast<DVDAssetArray*>(child))
            all = folder->checkAssetValidity() && all;
    }
    return all;
}

void DVDAssetArray::setIsAssetEncodingInProgress(bool on, const std::function<bool(const DVDAsset&)>& ofClass)
{
    for (DVDAsset* asset : collectAllAssets())
        if (!ofClass || ofClass(*asset))
            asset->setIsAssetEncodingInProgress(on);
}

void DVDAssetArray::startBackEncoding()
{
    for (DVDAsset* asset : collectAllAssets()) {
        asset->setIsAssetEncodingInProgress(false);
        asset->startBackEncoding();
    }
}

bool DVDAssetArray::getInvalidAssets(std::vector<std::shared_ptr<DVDFileReference>>* set)
{
    bool any = false;
    for (DVDAsset* asset : collectAllAssets()) {
        if (asset->isValid())
            continue;
        any = true;
        if (!set)
            return true;
        set->push_back(DVDFileReferenceForAsset::fileReferenceForAsset(asset->getID(), getProject()));
    }
    return any;
}

bool DVDAssetArray::removeAllMissingAssetsNotInUse()
{
    std::vector<std::shared_ptr<DVDFileReference>> invalid;
    if (!getInvalidAssets(&invalid))
        return false;
    DVDProject* project = getProject();
    bool removed = false;
    for (const auto& reference : invalid) {
        if (!project || !reference || project->isObjectInUse(reference->oid()))
            continue;
        auto* asset = dynamic_cast<DVDAsset*>(project->getObjectByID(reference->oid()));
        auto* parent = asset ? dynamic_cast<TarnelobjectArray*>(asset->getParent()) : nullptr;
        if (parent && parent->removeChild(asset))
            removed = true;
    }
    return removed;
}

bool DVDAssetArray::containsMissingAssetsInUse()
{
    DVDProject* project = getProject();
    if (!project || project->getObjectByID(getID()) != this)
        return false;
    std::vector<std::shared_ptr<DVDFileReference>> invalid;
    if (!getInvalidAssets(&invalid))
        return false;
    for (const auto& reference : invalid)
        if (reference && project->isObjectInUse(reference->oid()))
            return true;
    return false;
}

void DVDAssetArray::checkIfEncodedMaterialNeeded(std::optional<QStringList> names)
{
    if (!DVDVimoAssetUtils::tempFilesShouldBeSavedInProjectBundle(DVDVimoAssetUtils::kEncodedMovie))
        return;
    const QString directory =
        DVDVimoAssetUtils::getAssetTempDirectoryForProject(getProject(), DVDVimoAssetUtils::kEncodedMovie);
    const QString root = directory.isEmpty() ? QString() : QFileInfo(directory).canonicalFilePath();
    // Only the project bundle's own folder of derived files is cleaned: when the bundle cannot take
    // them the folder falls back to shared places that hold the user's files.
    const QString bundle = bundlePathOf(getProject());
    const QString ours = bundle.isEmpty()
                             ? QString()
                             : QFileInfo(QDir(DVDProjectBundle::resourcePath(bundle)).filePath(QStringLiteral("MPEG")))
                                   .canonicalFilePath();
    if (root.isEmpty() || root != ours)
        return;
    QStringList list = names ? *names : QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // Only after the whole tree has been looked at are the names left over deleted.
    DVDAssetArray* top = getSuperAssetArray();
    for (DVDAsset* asset : (top ? top : this)->collectAllAssets()) {
        const int32_t kind = asset->getAssetType();
        if (kind != DVDAsset::eASSETTYPE_VIDEO && kind != DVDAsset::eASSETTYPE_AUDIO)
            continue;
        const QString name = asset->getAssetEncodedFileName();
        if (name.isEmpty())
            continue;
        list.removeAll(name);
        if (kind == DVDAsset::eASSETTYPE_AUDIO)
            list.removeAll(name + QStringLiteral("Info"));
    }
    const QString prefix = root + QLatin1Char('/');
    while (!list.isEmpty()) {
        const QString name = list.takeLast();
        // A name is a plain file directly inside our folder: no sub-paths, no links leading out.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
            continue;
        const QFileInfo info(QDir(root).filePath(name));
        if (info.isSymLink() || !info.isFile() || !info.canonicalFilePath().startsWith(prefix))
            continue;
        QFile::remove(info.filePath());
    }
}
