#include "VEZIVideoAudioPair.h"

#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "VEZIProjectItem.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace VEZIDroppedFile {

namespace {
int32_t standardOf(VEZIProject& project)
{
    return DVDDiskInterface(project).getDVDStandardVersion();
}
} // namespace

bool isVideo(const QString& path, VEZIProject& project, bool quickCheck)
{
    return DVDVideoAsset::isValidFileType(path, quickCheck, standardOf(project));
}

bool isAudio(const QString& path, VEZIProject& project, bool quickCheck)
{
    return DVDAudioAsset::isValidFileType(path, quickCheck, standardOf(project));
}

bool isPicture(const QString& path, VEZIProject& project, bool quickCheck)
{
    return DVDPictureAsset::isValidFileType(path, quickCheck, standardOf(project));
}

bool isAssetOfType(DVDOID oid, VEZIProject& project, int32_t assetType)
{
    if (!isValidOID(oid))
        return false;
    Tarnelobject* object = MethodsFromInterfaceLayer(project).getDataObject(oid);
    switch (assetType) {
    case DVDAsset::eASSETTYPE_VIDEO: return dynamic_cast<DVDVideoAsset*>(object) != nullptr;
    case DVDAsset::eASSETTYPE_AUDIO: return dynamic_cast<DVDAudioAsset*>(object) != nullptr;
    case DVDAsset::eASSETTYPE_PICTURE: return dynamic_cast<DVDPictureAsset*>(object) != nullptr;
    default: return false;
    }
}

DVDOID importAsset(const QString& path, VEZIProject& project, int32_t assetType, bool synchParse, DVDOID* second)
{
    DVDOID first = kDVDInvalidChildOID, other = kDVDInvalidChildOID;
    DVDAssetFolderInterface(project).newAssetInMainFolder(path, &first, &other, assetType, 0, synchParse);
    if (second)
        *second = other;
    return isAssetOfType(first, project, assetType) ? first : kDVDInvalidChildOID;
}

} // namespace VEZIDroppedFile

bool VEZIVideoAudioPair::findsMatchingAudio()
{
    // Ctrl stands where the other platform has the Command key.
    // The state the last input event (the drop) carried.
    const bool inverted = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    return VEZIUserPreferences().getFindMatchingAudio() != inverted;
}

VEZIVideoAudioPair VEZIVideoAudioPair::pairWithVideoID(DVDOID videoID, VEZIProject& project)
{
    return VEZIVideoAudioPair(videoID, _findMatchingAudioForVideoAssetID(videoID, project));
}

std::optional<VEZIVideoAudioPair> VEZIVideoAudioPair::pairWithPathArray(const QStringList& paths,
                                                                       VEZIProject& project)
{
    DVDOID video = kDVDInvalidChildOID, audio = kDVDInvalidChildOID;
    QString videoPath;
    for (const QString& path : paths) {
        DVDOID audioSlot = kDVDInvalidChildOID;
        if (VEZIDroppedFile::isVideo(path, project)) {
            const DVDOID made =
                VEZIDroppedFile::importAsset(path, project, DVDAsset::eASSETTYPE_VIDEO, true, &audioSlot);
            if (isValidOID(made)) {
                video = made;
                videoPath = path;
            }
        } else if (VEZIDroppedFile::isAudio(path, project)) {
            audioSlot = VEZIDroppedFile::importAsset(path, project, DVDAsset::eASSETTYPE_AUDIO, false);
        } else {
            continue;
        }
        if (VEZIDroppedFile::isAssetOfType(audioSlot, project, DVDAsset::eASSETTYPE_AUDIO))
            audio = audioSlot;
    }
    return pairWithFoundAudio(video, audio, videoPath, project);
}

std::optional<VEZIVideoAudioPair> VEZIVideoAudioPair::pairWithProjectItemArray(const QList<VEZIProjectItem>& items,
                                                                              VEZIProject& project)
{
    DVDOID video = kDVDInvalidChildOID, audio = kDVDInvalidChildOID;
    MethodsFromInterfaceLayer ui(project);
    for (const VEZIProjectItem& item : items) {
        const int32_t classID = ui.getClassID(item.itemOID());
        if (classID == eDVDAudioAsset_CLASSID)
            audio = item.itemOID();
        else if (classID == eDVDVideoAsset_CLASSID)
            video = item.itemOID();
    }
    return pairWithFoundAudio(video, audio, QString(), project);
}

std::optional<VEZIVideoAudioPair> VEZIVideoAudioPair::pairWithFoundAudio(DVDOID video, DVDOID audio,
                                                                        const QString& videoPath, VEZIProject& project)
{
    if (isValidOID(video) && !isValidOID(audio) && !videoPath.isEmpty())
        audio = _findMatchingAudioForVideoPath(videoPath, project);
    if (isValidOID(video) && !isValidOID(audio))
        audio = _findMatchingAudioForVideoAssetID(video, project);
    if (!isValidOID(video) && !isValidOID(audio))
        return std::nullopt;
    return VEZIVideoAudioPair(video, audio);
}

QString VEZIVideoAudioPair::shortNameForAssetID(DVDOID assetID, VEZIProject& project)
{
    TSAssert(isValidOID(assetID));
    return DVDAssetArray::shortNameForAssetPath(MethodsFromInterfaceLayer(project).getPropertyName(assetID));
}

QString VEZIVideoAudioPair::findMatchingAudioPathForVideoPath(const QString& videoPath, VEZIProject& project)
{
    if (!findsMatchingAudio())
        return QString();
    const QDir folder = QFileInfo(videoPath).dir();
    if (!folder.exists())
        return QString();
    const QString shortName = DVDAssetArray::shortNameForAssetPath(videoPath);
    // Listing order: by name, as the file manager lists a folder.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString path = entry.absoluteFilePath();
        if (entry.completeBaseName() == shortName && VEZIDroppedFile::isAudio(path, project) &&
            !VEZIDroppedFile::isVideo(path, project))
            return path;
    }
    return QString();
}

DVDOID VEZIVideoAudioPair::_findMatchingAudioForVideoPath(const QString& videoPath, VEZIProject& project)
{
    const QString path = findMatchingAudioPathForVideoPath(videoPath, project);
    if (path.isEmpty() || !VEZIDroppedFile::isAudio(path, project))
        return kDVDInvalidChildOID;
    return VEZIDroppedFile::importAsset(path, project, DVDAsset::eASSETTYPE_AUDIO, false);
}

DVDOID VEZIVideoAudioPair::_findMatchingAudioForVideoAssetID(DVDOID videoID, VEZIProject& project)
{
    if (!findsMatchingAudio())
        return kDVDInvalidChildOID;
    return DVDAssetFolderInterface(project).findMatchingAudio(videoID);
}
