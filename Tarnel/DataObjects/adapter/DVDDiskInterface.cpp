#include "DataObjects/adapter/DVDDiskInterface.h"

#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDDiskItems.h"
#include "DataObjects/DVDDiskLocators.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/adapter/DVDStreamSetting.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

namespace {
constexpr uint64_t kNTSCTicksPerSecond = 27027000;
constexpr uint64_t kPALTicksPerSecond = 27000000;
constexpr uint64_t kNTSCFrameTicks = 900900;
constexpr uint64_t kPALFrameTicks = 1080000;
const QString kNameName = QStringLiteral("Name");
const QString kProviderName = QStringLiteral("ProviderID");
const QString kRegionName = QStringLiteral("RegionCode");
const QString kCurrentLanguageName = QStringLiteral("CurrentLanguage");
} // namespace

DVDDisk* DVDDiskInterface::diskObj() const
{
    DVDMessageClient& c = client();
    const DVDProject* project = dynamic_cast<const DVDProject*>(&c);
    if (!project && c.isDataObject())
        project = static_cast<const Tarnelobject&>(c).getProject();
    Tarnelobject* root = project ? project->getDVDDisk() : nullptr;
    if (!root)
        return nullptr;
    if (auto* disk = dynamic_cast<DVDDisk*>(root))
        return disk;
    reportWrongClass("diskObj");
    return nullptr;
}

// ---- The disc itself ----

DVDOID DVDDiskInterface::getDiskID() const
{
    const DVDDisk* disk = diskObj();
    return disk ? disk->getID() : 0;
}

uint64_t DVDDiskInterface::getDiskSize() const
{
    const DVDDisk* disk = diskObj();
    return disk ? disk->getSize() : 0;
}

bool DVDDiskInterface::isNTSC() const
{
    const DVDDisk* disk = diskObj();
    return disk && disk->isNTSC();
}

bool DVDDiskInterface::setNTSC(uint64_t standard)
{
    DVDDisk* disk = diskObj();
    if (!disk)
        return false;
    const bool ntsc = standard != 0;
    if (disk->isNTSC() == ntsc)
        return true;
    // Video already in the project was made for the standard it has: the switch is refused, and why.
    if (DVDAssetFolderInterface(client()).projectHasVideoAsset()) {
        DVDRecordModelError("TVSystemSwitchNotAllowed");
        return false;
    }
    if (!disk->setNTSC(ntsc) || disk->isNTSC() != ntsc)
        return false;
    // Analog protection "Type 3" exists on NTSC discs only; a PAL disc protects with "Type 1": the
    // disc's own level and those of its titles and their markers.
    if (!ntsc) {
        if (getDiskMacrovisionLevel() == kMacrovisionType3)
            setDiskMacrovisionLevel(kMacrovisionType1);
        const QString level = QStringLiteral("MacrovisionLevel");
        const auto lower = [&](DVDOID oid) {
            if (getSingleChoiceProperty(oid, level) == kMacrovisionType3)
                setSingleChoiceProperty(oid, level, kMacrovisionType1);
        };
        DVDTrackInterface tracks(client());
        for (uint32_t i = 0; i < getNumDiskTitles(); ++i) {
            const DVDOID title = getDiskGlobalTrackID(i);
            if (!isValidOID(title))
                continue;
            lower(title);
            for (uint32_t m = 0; m < tracks.getNumTrackMarkers(title); ++m)
                lower(tracks.getTrackMarkerID(title, m));
        }
    }
    return true;
}

const DVDStandard* DVDDiskInterface::getDVDStandard() const
{
    const DVDDisk* disk = diskObj();
    return disk ? disk->getDVDStandard() : nullptr;
}

int32_t DVDDiskInterface::getDVDStandardVersion() const
{
    const DVDDisk* disk = diskObj();
    return disk ? disk->getDVDStandardVersion() : 0;
}

bool DVDDiskInterface::setDVDStandardVersion(int32_t version)
{
    DVDDisk* disk = diskObj();
    return disk && disk->setDVDStandardVersion(version);
}

uint64_t DVDDiskInterface::getDVDTimePerSecond() const
{
    if (!diskObj())
        return 0;
    return isNTSC() ? kNTSCTicksPerSecond : kPALTicksPerSecond;
}

uint64_t DVDDiskInterface::getDVDMinVOBUTime() const
{
    if (!diskObj())
        return 0;
    return isNTSC() ? 15 * kNTSCFrameTicks : 12 * kPALFrameTicks;
}

uint32_t DVDDiskInterface::getDiskVertStillImageSize() const
{
    if (!diskObj())
        return 0;
    return isNTSC() ? 480 : 576;
}

QString DVDDiskInterface::getDiskName() const
{
    return getPropertyName(getDiskID());
}

void DVDDiskInterface::setDiskName(const QString& name)
{
    if (const DVDOID disk = getDiskID())
        setNSStringProperty(disk, kNameName, name);
}

QString DVDDiskInterface::getDiskProviderID() const
{
    const DVDOID disk = getDiskID();
    return disk ? getNSStringProperty(disk, kProviderName) : QString();
}

void DVDDiskInterface::setDiskProviderID(const QString& provider)
{
    if (const DVDOID disk = getDiskID())
        setNSStringProperty(disk, kProviderName, provider);
}

// ---- Settings ----

uint64_t DVDDiskInterface::code64(const char* pname) const
{
    const DVDOID disk = getDiskID();
    return disk ? getSingleChoiceProperty(disk, QString::fromLatin1(pname)) : 0;
}

void DVDDiskInterface::setCode(const char* pname, uint64_t value)
{
    if (const DVDOID disk = getDiskID())
        setSingleChoiceProperty(disk, QString::fromLatin1(pname), value);
}

void DVDDiskInterface::setTarget(const char* pname, DVDOID oid)
{
    // Only objects can be stored: the pseudo-targets and unknown ids clear the setting.
    setCode(pname, getObjectPtr(oid) ? oid : 0);
}

QString DVDDiskInterface::path(const char* pname) const
{
    const DVDOID disk = getDiskID();
    return disk ? getFilenameProperty(disk, QString::fromLatin1(pname)) : QString();
}

void DVDDiskInterface::setPath(const char* pname, const QString& value)
{
    if (const DVDOID disk = getDiskID())
        setNSStringProperty(disk, QString::fromLatin1(pname), value);
}

std::shared_ptr<DVDBitset> DVDDiskInterface::getDiskRegionCode() const
{
    const DVDOID disk = getDiskID();
    return disk ? getMultiChoiceProperty(disk, kRegionName) : nullptr;
}

void DVDDiskInterface::setDiskRegionCode(const std::shared_ptr<DVDBitset>& regions)
{
    if (const DVDOID disk = getDiskID())
        setMultiChoiceProperty(disk, kRegionName, regions);
}

uint16_t DVDDiskInterface::getDiskInitialStreamSettings() const
{
    const DVDDisk* disk = diskObj();
    if (!disk)
        return 0;
    return DVDStreamSettingWord::of(DVDStreamSelection::fromModel(disk->getSetAudioStreamTo(),
                                                                  disk->getSetSubtitleStreamTo(),
                                                                  disk->getSetSubtitleOnOff(), disk->getSetAngleTo()))
        .bits();
}

void DVDDiskInterface::setDiskInitialStreamSettings(uint32_t settings)
{
    DVDDisk* disk = diskObj();
    if (!disk)
        return;
    const DVDStreamSelection s = DVDStreamSettingWord(uint16_t(settings & 0xFFFFu)).selection();
    disk->setSetAudioStreamTo(s.modelAudio());
    disk->setSetSubtitleStreamTo(s.modelSubtitle());
    if (s.setSubpicture)
        disk->setSetSubtitleOnOffWithValue(s.display);
    disk->setSetAngleToWithAngleStream(s.modelAngle());
}

uint64_t DVDDiskInterface::getDVDROMContentSize() const
{
    const DVDDisk* disk = diskObj();
    return disk ? disk->getDVDROMContentSize() : 0;
}

uint64_t DVDDiskInterface::getDVDROMContentEstimatedSizeOnDisk() const
{
    const DVDDisk* disk = diskObj();
    return disk ? disk->getDVDROMContentEstimatedSizeOnDisk() : 0;
}

// ---- Collections ----

Tarnelobject* DVDDiskInterface::folder(int32_t classID) const
{
    const DVDDisk* disk = diskObj();
    if (!disk)
        return nullptr;
    for (uint32_t i = 0; i < disk->getNumChildren(); ++i)
        if (Tarnelobject* child = disk->getChildObj(i); child && child->getClassID() == classID)
            return child;
    return nullptr;
}

uint32_t DVDDiskInterface::count(int32_t classID) const
{
    const Tarnelobject* f = folder(classID);
    return f ? f->getNumChildren() : 0;
}

DVDOID DVDDiskInterface::childAt(int32_t classID, uint32_t index) const
{
    const Tarnelobject* f = folder(classID);
    const Tarnelobject* child = f ? f->getChildObj(index) : nullptr;
    return child ? child->getID() : 0;
}

uint32_t DVDDiskInterface::indexIn(int32_t classID, DVDOID oid) const
{
    const Tarnelobject* f = folder(classID);
    return f ? f->findChildByOID(oid) : 0;
}

uint32_t DVDDiskInterface::getNumDiskTracksStoriesAndSlideshows() const
{
    const DVDDisk* disk = diskObj();
    return disk ? DVDTrackArray::getNumTracksStoriesAndSlideshows(disk->getProject()) : 0;
}

DVDOID DVDDiskInterface::getDiskGlobalTrackID(uint32_t i) const
{
    const uint32_t tracks = getNumDiskTracks();
    return i < tracks ? getDiskTrackID(i) : getDiskSlideShowID(i - tracks);
}

uint32_t DVDDiskInterface::getDiskTrackOrSlideShowIndex(DVDOID oid) const
{
    const uint32_t track = indexIn(eDVDTrackFolder_CLASSID, oid);
    return track != Tarnelobject::kNotFound ? track : indexIn(eDVDSlideShowFolder_CLASSID, oid);
}

uint32_t DVDDiskInterface::getDiskTitleIndex(DVDOID oid) const
{
    const uint32_t track = indexIn(eDVDTrackFolder_CLASSID, oid);
    if (track != Tarnelobject::kNotFound)
        return track;
    const uint32_t slideshow = indexIn(eDVDSlideShowFolder_CLASSID, oid);
    return slideshow == Tarnelobject::kNotFound ? slideshow : getNumDiskTracks() + slideshow;
}

DVDOID DVDDiskInterface::newIn(int32_t classID, uint32_t position)
{
    // The disc makes new scripts: each starts with one command.
    if (classID == eDVDScriptFolder_CLASSID) {
        DVDDisk* disk = diskObj();
        const int32_t index = position > uint32_t(INT32_MAX) ? -1 : int32_t(position);
        const Tarnelobject* script = disk ? DVDDiskItems::newScript(*disk, index) : nullptr;
        return script ? script->getID() : 0;
    }
    const Tarnelobject* f = folder(classID);
    if (!f)
        return 0;
    const DVDOID oid = sendAddChild(f->getID());
    if (!isValidOID(oid))
        return 0;
    const uint32_t last = f->getNumChildren() - 1;
    if (position < last)
        sendMoveChild(f->getID(), last, position);
    return oid;
}

DVDOID DVDDiskInterface::newTrack(uint32_t position, bool isSlideShow)
{
    return newIn(isSlideShow ? eDVDSlideShowFolder_CLASSID : eDVDTrackFolder_CLASSID, position);
}

bool DVDDiskInterface::deleteIn(int32_t classID, DVDOID oid)
{
    const Tarnelobject* f = folder(classID);
    return f && sendDeleteChildWithOID(f->getID(), oid);
}

DVDOID DVDDiskInterface::createIn(int32_t classID)
{
    // The disc makes new menus: they take the user's menu defaults.
    if (classID == eDVDMenuContainer_CLASSID) {
        DVDDisk* disk = diskObj();
        const Tarnelobject* menu = disk ? DVDDiskItems::createMenu(*disk) : nullptr;
        return menu ? menu->getID() : 0;
    }
    const Tarnelobject* f = folder(classID);
    const DVDOID oid = f ? sendCreateChild(f->getID()) : 0;
    return isValidOID(oid) ? oid : 0;
}

void DVDDiskInterface::addCreatedIn(int32_t classID, DVDOID oid, uint32_t index)
{
    const Tarnelobject* f = folder(classID);
    if (!f || !isValidOID(oid))
        return;
    // The insertion and the move to the index are one undo step.
    const DVDTrackUndoFrame frame(*f);
    sendAddCreatedChild(oid, f->getID());
    const uint32_t at = f->findChildByOID(oid);
    if (at != Tarnelobject::kNotFound && index < at)
        sendMoveChild(f->getID(), at, index);
}

// ---- Asset folders ----

DVDOID DVDDiskInterface::assetFolder(DVDOID diskOrProject, int32_t folderType) const
{
    const DVDMessageClient* object = getObjectPtr(diskOrProject);
    const DVDAssetArray* top = nullptr;
    if (const auto* disk = dynamic_cast<const DVDDisk*>(object))
        top = dynamic_cast<const DVDAssetArray*>(disk->getDVDAssetArray());
    else if (const auto* project = dynamic_cast<const DVDProject*>(object))
        top = dynamic_cast<const DVDAssetArray*>(project->getDVDAssetArray());
    const Tarnelobject* folder = top ? top->getSpecialFolder(folderType) : nullptr;
    return folder ? folder->getID() : 0;
}

DVDOID DVDDiskInterface::getMainAssetFolder(DVDOID diskOrProject) const
{
    return assetFolder(diskOrProject, DVDAssetArray::kProjectAssetsFolder);
}

DVDOID DVDDiskInterface::getCoreShapeAssetFolder(DVDOID diskOrProject) const
{
    return assetFolder(diskOrProject, DVDAssetArray::kCoreShapesFolder);
}

DVDOID DVDDiskInterface::getUserShapeAssetFolder(DVDOID diskOrProject) const
{
    return assetFolder(diskOrProject, DVDAssetArray::kUserShapesFolder);
}

DVDOID DVDDiskInterface::getProjectShapeAssetFolder(DVDOID diskOrProject) const
{
    return assetFolder(diskOrProject, DVDAssetArray::kProjectShapesFolder);
}

DVDOID DVDDiskInterface::getPatchShapeAssetFolder(DVDOID diskOrProject) const
{
    return assetFolder(diskOrProject, DVDAssetArray::kStockPatchesFolder);
}

bool DVDDiskInterface::containsMissingAssetsInUse() const
{
    const DVDOID disk = getDiskID();
    if (!disk)
        return false;
    const DVDAssetFolderInterface assets(client());
    for (const DVDOID folder : {getMainAssetFolder(disk), getProjectShapeAssetFolder(disk),
                                getPatchShapeAssetFolder(disk), getUserShapeAssetFolder(disk)})
        if (folder && assets.containsMissingAssetsInUse(folder))
            return true;
    return false;
}

// ---- Current language ----

DVDOID DVDDiskInterface::getCurrentLanguage() const
{
    const DVDDisk* disk = diskObj();
    return disk ? disk->getCurrentLanguage() : 0;
}

uint32_t DVDDiskInterface::getCurrentLanguageIndex() const
{
    return diskObj() ? getDiskLanguageIndex(getCurrentLanguage()) : 0;
}

DVDOID DVDDiskInterface::getCurrentLanguageAndIndex(uint32_t* index) const
{
    if (index)
        *index = getCurrentLanguageIndex();
    return getCurrentLanguage();
}

void DVDDiskInterface::setCurrentLanguage(DVDOID language)
{
    if (const DVDOID disk = getDiskID())
        setSingleChoiceProperty(disk, kCurrentLanguageName, getObjectPtr(language) ? language : 0);
}

void DVDDiskInterface::setCurrentLanguageIndex(uint32_t index)
{
    if (const DVDOID language = getDiskLanguageID(index))
        setCurrentLanguage(language);
}

// ---- Other operations ----

bool DVDDiskInterface::deleteItemWithOID(DVDOID oid)
{
    if (getClassID(oid) == eDVDLanguage_CLASSID)
        return deleteLanguage(oid);
    const DVDOID parent = getParentID(oid);
    return isValidOID(parent) && sendDeleteChildWithOID(parent, oid);
}

DVDObjectLocatorPtr DVDDiskInterface::locateObject(DVDOID oid) const
{
    const DVDDisk* disk = diskObj();
    if (!disk)
        return nullptr;
    if (oid == kStopTarget)
        return DVDObjectLocator::create(DVDObjectLocator::kStop);
    if (oid == kReturnTarget)
        return DVDObjectLocator::create(DVDObjectLocator::kReturn);
    const Tarnelobject* object = getDataObject(oid);
    return object ? DVDLocateObjectOnDisk(*disk, *object) : DVDObjectLocator::create(DVDObjectLocator::kNothing);
}

void DVDDiskInterface::deleteConnectionsToMissingAssetsForItem(DVDOID oid)
{
    Tarnelobject* item = getDataObject(oid);
    if (DVDDisk* disk = diskObj(); disk && item)
        disk->deleteConnectionsToMissingAssetsForItem(item);
}
