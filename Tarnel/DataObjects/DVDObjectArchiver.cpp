#include "DataObjects/DVDObjectArchiver.h"
#include "Runtime/FileAccess.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDGroupArray.h"
#include "DataObjects/DVDLanguage.h"
#include "DataObjects/DVDMPEG1L2AudioAsset.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDSubtitleAsset.h"
#include "DataObjects/DVDTypedFolder.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDPropertyCoding.h"
#include "DataObjects/DVDRegister.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tools/DVDIDList.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Exception.h"

#include <QFile>
#include <QSaveFile>
#include <mutex>

void DVDRegisterModelArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DVDIDListRegisterArchiveClass();
        // Multiple-choice properties (a clip's "ClipAttribute") archive their selection as a bit set.
        DVDBitset::registerArchiveClass();
        DVDTimecode::registerArchiveClass();
        DVDProperty::registerArchiveClasses();
        DVDRegisterDataObjectArchiveClass<Tarnelobject>(QStringLiteral("Tarnelobject"));
        DVDRegisterDataObjectArchiveClass<TarnelobjectArray>(QStringLiteral("TarnelobjectArray"));
        DVDRegisterDataObjectArchiveClass<DVDRegister>(QStringLiteral("DVDRegister"));
        DVDRegisterDataObjectArchiveClass<DVDRegisterCell>(QStringLiteral("DVDRegisterCell"));
        DVDRegisterDataObjectArchiveClass<DVDAsset>(QStringLiteral("DVDAsset"));
        DVDRegisterDataObjectArchiveClass<DVDPatchAsset>(QStringLiteral("DVDPatchAsset"));
        DVDRegisterDataObjectArchiveClass<DVDSubtitleAsset>(QStringLiteral("DVDSubtitleAsset"));
        DVDRegisterDataObjectArchiveClass<DVDAC3AudioAsset>(QStringLiteral("DVDAC3AudioAsset"));
        DVDRegisterDataObjectArchiveClass<DVDDTSAudioAsset>(QStringLiteral("DVDDTSAudioAsset"));
        DVDRegisterDataObjectArchiveClass<DVDPCMAudioAsset>(QStringLiteral("DVDPCMAudioAsset"));
        DVDRegisterDataObjectArchiveClass<DVDMPEG1L2AudioAsset>(QStringLiteral("DVDMPEG1L2AudioAsset"));
        DVDRegisterDataObjectArchiveClass<DVDPictureAsset>(QStringLiteral("DVDPictureAsset"));
        DVDRegisterDataObjectArchiveClass<DVDMPEG1VideoAsset>(QStringLiteral("DVDMPEG1VideoAsset"));
        DVDRegisterDataObjectArchiveClass<DVDMPEG2VideoAsset>(QStringLiteral("DVDMPEG2VideoAsset"));
        CMPEGMarkerArray::registerArchiveClasses();
        // A decoded asset folder is an ordinary project-asset folder.
        DVDRegisterDataObjectArchiveClass<DVDAssetArray>(QStringLiteral("DVDAssetArray"));
        DVDRegisterDataObjectArchiveClass<DVDClip>(QStringLiteral("DVDClip"));
        DVDRegisterDataObjectArchiveClass<DVDAudioClip>(QStringLiteral("DVDAudioClip"));
        DVDRegisterDataObjectArchiveClass<DVDVideoClip>(QStringLiteral("DVDVideoClip"));
        DVDRegisterDataObjectArchiveClass<DVDSubtitleClip>(QStringLiteral("DVDSubtitleClip"));
        DVDRegisterDataObjectArchiveClass<DVDSubtitleInfo>(QStringLiteral("DVDSubtitleInfo"));
        DVDRegisterDataObjectArchiveClass<DVDClipArray>(QStringLiteral("DVDClipArray"));
        DVDRegisterDataObjectArchiveClass<DVDStream>(QStringLiteral("DVDStream"));
        DVDRegisterDataObjectArchiveClass<DVDVideoStream>(QStringLiteral("DVDVideoStream"));
        DVDRegisterDataObjectArchiveClass<DVDAudioStream>(QStringLiteral("DVDAudioStream"));
        DVDRegisterDataObjectArchiveClass<DVDMenuAudioStream>(QStringLiteral("DVDMenuAudioStream"));
        DVDRegisterDataObjectArchiveClass<DVDSubtitleStream>(QStringLiteral("DVDSubtitleStream"));
        DVDRegisterDataObjectArchiveClass<DVDStreamArray>(QStringLiteral("DVDStreamArray"));
        DVDRegisterDataObjectArchiveClass<DVDVideoStreamArray>(QStringLiteral("DVDVideoStreamArray"));
        DVDRegisterDataObjectArchiveClass<DVDAudioStreamArray>(QStringLiteral("DVDAudioStreamArray"));
        DVDRegisterDataObjectArchiveClass<DVDSubtitleStreamArray>(QStringLiteral("DVDSubtitleStreamArray"));
        DVDRegisterDataObjectArchiveClass<DVDMarker>(QStringLiteral("DVDMarker"));
        DVDRegisterDataObjectArchiveClass<DVDMarkerArray>(QStringLiteral("DVDMarkerArray"));
        DVDRegisterDataObjectArchiveClass<DVDStory>(QStringLiteral("DVDStory"));
        DVDRegisterDataObjectArchiveClass<DVDStoryArray>(QStringLiteral("DVDStoryArray"));
        DVDRegisterDataObjectArchiveClass<DVDStoryEntry>(QStringLiteral("DVDStoryEntry"));
        DVDRegisterDataObjectArchiveClass<DVDStoryEntryArray>(QStringLiteral("DVDStoryEntryArray"));
        DVDRegisterDataObjectArchiveClass<DVDTrack>(QStringLiteral("DVDTrack"));
        DVDRegisterDataObjectArchiveClass<DVDTrackArray>(QStringLiteral("DVDTrackArray"));
        // Tracks and stories hold view infos.
        DVDRegisterGroupArchiveClasses();
        // Stand-ins of classes not built yet (a marker's highlight colours and button folder).
        DVDRegisterDataObjectArchiveClass<DVDTypedFolder>(QStringLiteral("DVDTypedFolder"));
        DVDRegisterDataObjectArchiveClass<DVDTypedObject>(QStringLiteral("DVDTypedObject"));
        DVDRegisterColorArchiveClasses();
        DVDRegisterTransitionArchiveClasses();
        DVDRegisterScriptArchiveClasses();
        DVDRegisterTitleSetArchiveClasses();
        DVDRegisterButtonArchiveClasses();
        DVDRegisterMenuArchiveClasses();
        // A disc language comes back out of undo and redo archives.
        DVDRegisterDataObjectArchiveClass<DVDLanguage>(QStringLiteral("DVDLanguage"));
        DVDRegisterDataObjectArchiveClass<DVDLanguageArray>(QStringLiteral("DVDLanguageArray"));

        // Stream attribute records travel inside undo and clipboard archives of assets.
        DVDRegisterStandardArchiveClasses();
    });
}

namespace {
// What the properties of one archive read of it while they write or read themselves.
DVDPropertyCoderContext coderContext(bool forUndo, bool withRef, DVDProject* project,
                                     DVDArchiveCustomData* customData)
{
    DVDPropertyCoderContext context;
    context.forUndo = forUndo;
    context.forClipBoardWithRef = withRef;
    context.project = project;
    if (customData) {
        context.translateJump = [customData](uint64_t oid) { return customData->translateJump(oid); };
        context.translateAsset = [customData](uint64_t oid) { return customData->translateAsset(oid); };
        context.addAsset = [customData](uint64_t oid) { customData->addAsset(oid); };
    }
    return context;
}
} // namespace

// ---- Writing ----

DVDArchiver::DVDArchiver()
{
    DVDRegisterModelArchiveClasses();
}

DVDArchiver::DVDArchiver(bool forUndo, const Tarnelobject* root) : mForUndo(forUndo), mRootObject(root)
{
    DVDRegisterModelArchiveClasses();
}

DVDArchiver::DVDArchiver(bool forClipBoardWithRef, const Tarnelobject* root, DVDArchiveCustomData* customData)
    : mForClipBoardWithRef(forClipBoardWithRef), mRootObject(root), mCustomData(customData)
{
    DVDRegisterModelArchiveClasses();
}

QByteArray DVDArchiver::archivedDataWithRootObject(const Tarnelobject* root, bool forUndo)
{
    DVDArchiver archiver(forUndo, root);
    DVDPropertyCoderScope scope(coderContext(forUndo, false, root ? root->getProject() : nullptr, nullptr));
    archiver.encodeObject(root);
    return archiver.archiverData();
}

QByteArray DVDArchiver::archivedDataWithRootObjectForClipBoard(const Tarnelobject* root, bool withRef,
                                                               DVDArchiveCustomData* customData)
{
    DVDArchiver archiver(withRef, root, customData);
    DVDPropertyCoderScope scope(coderContext(false, withRef, root ? root->getProject() : nullptr, customData));
    archiver.encodeObject(root);
    return archiver.archiverData();
}

bool DVDArchiver::archiveRootObjectToFile(const Tarnelobject* root, const QString& path, bool forUndo)
{
    const QByteArray data = archivedDataWithRootObject(root, forUndo);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// ---- Reading ----

DVDUnarchiver::DVDUnarchiver(const QByteArray& data, DVDProject* project, Tarnelobject* parent, bool forUndo,
                             bool withRef, DVDArchiveCustomData* customData)
    : Platform::SequentialUnarchiver(data), m_project(project), m_parent(parent), mForUndo(forUndo),
      mForClipBoardWithRef(withRef), mCustomData(customData)
{
    DVDRegisterModelArchiveClasses();
    if (project)
        m_projectHold = project->weak_from_this().lock();
}

std::shared_ptr<Tarnelobject> DVDUnarchiver::read(const QByteArray& data, DVDProject* project, Tarnelobject* parent,
                                                  bool forUndo, bool withRef, DVDArchiveCustomData* customData)
{
    Tarnelobject* const lastDecoded = project ? project->getLastDecodedBaseObject() : nullptr;
    try {
        DVDUnarchiver reader(data, project, parent, forUndo, withRef, customData);
        DVDPropertyCoderScope scope(coderContext(forUndo, withRef, project, customData));
        Platform::SequentialCodablePtr root = reader.decodeRootObject();
        auto object = std::dynamic_pointer_cast<Tarnelobject>(root);
        if (root && !object)
            TSLog("DVDArchiver", 0, "archive root of class %@ is no data object", root->archiveClassName());
        return object;
    } catch (const Platform::Exception& e) {
        // The objects read so far are gone; none of them may stay the project's last decoded one.
        if (project)
            project->setLastDecodedBaseObject(lastDecoded);
        TSLog("DVDArchiver", 0, "cannot read object archive: %@", e.reason());
        return nullptr;
    }
}

std::shared_ptr<Tarnelobject> DVDUnarchiver::unarchiveObjectWithData(const QByteArray& data, DVDProject* project)
{
    return read(data, project, nullptr, false, false, nullptr);
}

std::shared_ptr<Tarnelobject> DVDUnarchiver::unarchiveObjectWithDataForUndo(const QByteArray& data,
                                                                            DVDProject* project, Tarnelobject* parent)
{
    return read(data, project, parent, true, false, nullptr);
}

std::shared_ptr<Tarnelobject> DVDUnarchiver::unarchiveObjectWithDataForClipboard(const QByteArray& data,
                                                                                 DVDProject* project,
                                                                                 Tarnelobject* parent, bool withRef,
                                                                                 DVDArchiveCustomData* customData)
{
    return read(data, project, parent, false, withRef, customData);
}

std::shared_ptr<Tarnelobject> DVDUnarchiver::unarchiveObjectWithFile(const QString& path, DVDProject* project)
{
    QFile file(path);
    if (!Platform::openRegularFileForReading(file))
        return nullptr;
    return unarchiveObjectWithData(file.readAll(), project);
}
