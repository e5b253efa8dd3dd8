#include "DataObjects/DVDDisk.h"

#include "DataObjects/DVDAssetArray.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDLanguage.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/DVDGroupArray.h"
#include "DataObjects/DVDTypedFolder.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DVDViewInfo.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DiscStructure/DSLDisk.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"

#include <QScopeGuard>

#include <set>

namespace fs = std::filesystem;

namespace {
const char* const kDVDDiskSource = "DataObjects/DVDDisk";
constexpr uint64_t kDiscBlock = 2048;
constexpr uint32_t kRegionPattern = 0xBF; // regions 1-6 and 8
constexpr uint32_t kBitRateDefault = 8000000;
constexpr uint32_t kBitRateMin = 2000000;
constexpr uint32_t kBitRateMax = 9000000;
constexpr uint64_t kLayoutDVDROM = 1;

// Every object of the subtree below root (root excluded), in pre-order.
template <typename Visit>
void forEachDescendant(const Tarnelobject* root, Visit visit)
{
    if (!root)
        return;
    for (uint32_t i = 0; i < root->getNumChildren(); ++i) {
        Tarnelobject* child = root->getChildObj(i);
        if (!child)
            continue;
        if (!visit(child))
            return;
        forEachDescendant(child, visit);
    }
}
} // namespace

// ---- Creation ----

std::shared_ptr<DVDDisk> DVDDisk::createDVDDisk(DVDProject* project)
{
    return createDVDDisk(project, QString());
}

std::shared_ptr<DVDDisk> DVDDisk::createDVDDisk(DVDProject* project, const QString& name)
{
    auto disk = std::make_shared<DVDDisk>();
    if (!disk->init(project, name.isEmpty() ? disk->getBaseName() : name, true))
        return nullptr;
    return disk;
}

std::shared_ptr<DVDDisk> DVDDisk::createDVDDiskNoLanguage(DVDProject* project, const QString& name)
{
    auto disk = std::make_shared<DVDDisk>();
    if (!disk->init(project, name.isEmpty() ? disk->getBaseName() : name, false))
        return nullptr;
    return disk;
}

QString DVDDisk::getBaseName() const
{
    return DVDObjectNameText("DefaultDiscName");
}

bool DVDDisk::init(DVDProject* project, const QString& name, bool defLanguage)
{
    if (!Tarnelobject::init(project, name, nullptr, true, true, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    const bool ntsc = VEZIUserPreferences().isNTSC();

    // Made in this order (their ids follow it), entered in child-list order.
    std::shared_ptr<Tarnelobject> made[kChildCount];
    made[kAssetFolder] =
        DVDAssetArray::createMainAssetsFolder(project, QStringLiteral("Assets"), this);
    made[kLanguageFolder] =
        DVDLanguageArray::createLanguageFolder(project, QStringLiteral("Languages"), this, defLanguage);
    made[kScriptFolder] = DVDScriptArray::createScriptFolder(project, QStringLiteral("Scripts"), this);
    made[kMenuFolder] = DVDMenuArray::createMenusFolder(project, QStringLiteral("Menus"), this);
    made[kTrackFolder] = DVDTrackArray::createTracksFolder(project, QStringLiteral("Tracks"), this);
    made[kSlideShowFolder] = DVDTrackArray::createSlideShowFolder(project, QStringLiteral("Slideshows"), this);
    made[kGroupFolder] = DVDGroupArray::createGroupFolder(project, QStringLiteral("Groups"), this);
    made[kRegisterSet] = DVDRegisterSet::createRegisterSet(project, QStringLiteral("RegisterSet"), this);
    made[kVTSFolder] =
        DVDVideoTitleSetArray::createVideoTitleSetFolder(project, QStringLiteral("Video Title Sets"), this);
    made[kViewInfo] = DVDViewInfo::createViewInfo(project, QStringLiteral("ViewInfo"), this);
    for (uint32_t i = 0; i < kChildCount; ++i) {
        DVDModelAssert(made[i], kDVDDiskSource);
        m_childPos[i] = made[i] ? createAndAddChildProperty(made[i]) : kNotFound;
    }

    addSettings(ntsc);
    enableBroadcastMessagesRecursive(false);

    if (project)
        if (auto resolutions = std::dynamic_pointer_cast<DVDResolutionCL>(project->getChoiceList(kResolutionListNr)))
            resolutions->setDisk(this);
    if (project)
        m_StructureDisk = std::make_unique<DSLDisk>(this);
    return true;
}

void DVDDisk::addSettings(bool ntsc)
{
    auto cl = [this](int32_t nr) { return getChoiceList(nr); };
    auto dyn = [&](int32_t nr, uint64_t value, int32_t list) { return addDynSCInspPropertyNr(nr, value, cl(list)); };
    auto link = [&](int32_t nr, int32_t type) { return addConnectionInspPropertyNr(nr, 0, cl(35), type); };
    int32_t version = VEZIUserPreferences().getDefaultDVDStandardVersion();
    if (version == 0)
        version = 1;
    const Tarnelobject* languages = getDVDLanguageArray();
    const Tarnelobject* firstLanguage = languages && languages->getNumChildren() ? languages->getChildObj(0) : nullptr;

    addMultiChoiceInspPropertyNr(110, DVDBitset::createDVDBitsetWithBits(kRegionPattern), cl(8)); // "RegionCode"
    dyn(53, 0, 17);                                                                                // "DisplayMode"
    m_NTSC_ID = addSingleChoiceInspPropertyNrWithValue(kVideoStandardNr, ntsc ? 1 : 0, cl(7));     // "VideoStandard"
    m_Seamless_ID = dyn(379, 0, 3);                                                                // "SeamlessLayerBreak"
    dyn(120, 0, 57);                                                                               // "SetAudioStreamTo"
    dyn(121, 0, 58);                                                                               // "SetSubtitleStreamTo"
    dyn(123, 0, 4);                                                                                // "SetSubtitle"
    dyn(122, 0, 59);                                                                               // "SetAngleTo"
    dyn(548, 0, 45);                                                                               // "JacketPicture"
    link(125, 1);                                                                                  // "StartupAction(JumpTo)"
    link(141, 1);                                                                                  // "Title"
    link(99, 1);                                                                                   // "Menu"
    link(151, 3);                                                                                  // "Angle"
    link(129, 3);                                                                                  // "Chapter"
    link(9, 3);                                                                                    // "Audio"
    link(126, 3);                                                                                  // "Subtitle"
    link(371, 3);                                                                                  // "Return"
    m_LayoutID = dyn(kDVDLayoutNr, 0, 89);                                                         // "DVDLayout"
    dyn(242, version == 2 ? 8 : 4, 68); // "DiscMediaType": a 12 cm single-layer disc of the standard's media
    dyn(373, 0, 90);                                                                               // "LayerType"
    dyn(243, 0, 69);                                                                               // "DiscSide"
    dyn(473, 1, 102);                                                                              // "NumberDiscSides"
    dyn(kDualLayerBreakNr, 0, 115);                                                                // "DualLayerBreak"
    m_BitRateID = addUIntegerInspPropertyNr(192, kBitRateDefault, kBitRateMin, kBitRateMax);       // "BitRate"
    dyn(271, 1, 3);                                                                                // "AbstractVTSAllocation"
    dyn(272, 0, 85);                                                                               // "RatingLevel"
    dyn(273, 0, 3);                                                                                // "TextInfo"
    dyn(51, 0, 10);                                                                                // "DiskTextLanguage"
    dyn(374, 0, 3);                                                                                // "TimeSearch/TimePlay"
    dyn(244, 0, 3);                                                                                // "CSSProtection"
    dyn(375, 0, 91);                                                                               // "CGMS"
    dyn(376, 1, 92);                                                                               // "CopyrightProtection"
    dyn(98, 0, 15);                                                                                // "MacrovisionLevel"
    m_CurrentLanguageID = dyn(39, firstLanguage ? firstLanguage->getID() : 0, 62);                 // "CurrentLanguage"
    m_DVDStandardVersionID = addSingleChoiceInspPropertyNr(kDVDStandardVersionNr, uint32_t(version), cl(125));
    dyn(200, 0, 0);                                                                                // "UseMotionMenues"
    addUIntegerInspPropertyNr(245, 0);                                                             // "DiscVolume"
    dyn(246, 1, 70);                                                                               // "PhysicalDiscSize"
    addStringInspPropertyNr(247, true, QString());                                                 // "ProviderID"
    dyn(61, 1, 108);                                                                               // "MenuAspectRatioPanScan"
    dyn(62, 0, 0);                                                                                 // "RatingLevelGlobal"
    dyn(377, 0, 0);                                                                                // "AllowUnicode"
    m_ContentPathID = addFilenameInspPropertyNr(kDVDROMContentPathNr, QString());                  // "DVDROMContentPath"
    dyn(468, 0, 99);                                                                               // "TrackPathDirection"
    addFilenameInspPropertyNr(470, QString());                                                     // "LastBuildPath"
    dyn(497, 0, 98);                                                                               // "DefaultShape"
}

// ---- Children ----

Tarnelobject* DVDDisk::getArrayForObjectType(int32_t classID) const
{
    switch (classID) {
    case eDVDLanguage_CLASSID: return getDVDLanguageArray();
    case eDVDTrack_CLASSID: return getDVDTrackArray();
    case eDVDSlideShow_CLASSID: return getDVDSlideShowArray();
    case eDVDScript_CLASSID: return getDVDScriptArray();
    case eDVDAsset_CLASSID: return getDVDAssetArray();
    case eDVDMenu_CLASSID: return getDVDMenuArray();
    default: return nullptr;
    }
}

// ---- Settings ----

const DVDStandard* DVDDisk::getDVDStandard() const
{
    return DVDStandard::standardForVersion(getDVDStandardVersion(), isNTSC());
}

int32_t DVDDisk::getDVDStandardVersion() const
{
    return int32_t(getChoicePropertyValue(m_DVDStandardVersionID));
}

bool DVDDisk::isNTSC() const
{
    return getChoicePropertyValue(m_NTSC_ID) == 1;
}

bool DVDDisk::seamlessLayerBreak() const
{
    return getChoicePropertyValue(m_Seamless_ID) == 1;
}

uint32_t DVDDisk::getBitRate() const
{
    const DVDProperty* p = inspect(m_BitRateID);
    return p ? p->currentValueForMessage().toUInt() : 0;
}

DVDOID DVDDisk::getCurrentLanguage() const
{
    return getChoicePropertyValue(m_CurrentLanguageID);
}

uint32_t DVDDisk::getNumLanguages() const
{
    const Tarnelobject* languages = getDVDLanguageArray();
    return languages ? languages->getNumChildren() : 0;
}

std::shared_ptr<Tarnelobject> DVDDisk::newLanguage()
{
    auto* folder = dynamic_cast<TarnelobjectArray*>(getDVDLanguageArray());
    if (!folder)
        return nullptr;
    const DVDOID oid = folder->addChild(nullptr);
    Tarnelobject* language = isValidOID(oid) ? folder->getChildObjByOID(oid) : nullptr;
    return language ? std::static_pointer_cast<Tarnelobject>(language->shared_from_this()) : nullptr;
}

std::shared_ptr<DVDResolutionSpec> DVDDisk::getDefaultResolutionSpec() const
{
    const DVDStandard* standard = getDVDStandard();
    DVDModelAssert(standard, kDVDDiskSource);
    return standard ? standard->resolutionSpecDefault() : nullptr;
}

QString DVDDisk::getVariableName(uint32_t index) const
{
    const auto registers = getChoiceList(60);
    return registers ? registers->getItemName(index) : QString();
}

uint64_t DVDDisk::initialStream(const char* pname) const
{
    return getProject() ? MethodsFromInterfaceLayer(*getProject()).getSingleChoiceProperty(getID(), pname) : 0;
}

bool DVDDisk::setInitialStream(const char* pname, uint64_t value)
{
    return getProject() && MethodsFromInterfaceLayer(*getProject()).setSingleChoiceProperty(getID(), pname, value);
}

uint16_t DVDDisk::getSetAudioStreamTo() const
{
    return uint16_t(initialStream("SetAudioStreamTo"));
}

uint16_t DVDDisk::getSetSubtitleStreamTo() const
{
    return uint16_t(initialStream("SetSubtitleStreamTo"));
}

uint16_t DVDDisk::getSetAngleTo() const
{
    return uint16_t(initialStream("SetAngleTo"));
}

bool DVDDisk::getSetSubtitleOnOff() const
{
    return initialStream("SetSubtitle") == 1;
}

bool DVDDisk::setSetAudioStreamTo(uint16_t stream)
{
    return setInitialStream("SetAudioStreamTo", stream);
}

bool DVDDisk::setSetSubtitleStreamTo(uint16_t stream)
{
    return setInitialStream("SetSubtitleStreamTo", stream);
}

bool DVDDisk::setSetAngleToWithAngleStream(uint16_t stream)
{
    return setInitialStream("SetAngleTo", stream);
}

bool DVDDisk::setSetSubtitleOnOffWithValue(bool on)
{
    return setInitialStream("SetSubtitle", on ? 1 : 0);
}

DVDDisk* DVDDisk::diskObj(const DVDMessageClient* client)
{
    if (!client)
        return nullptr;
    if (client->isDataObject())
        return diskObj(static_cast<const Tarnelobject*>(client)->getProject());
    if (const auto* project = dynamic_cast<const DVDProject*>(client)) {
        const DVDChildProperty* link = project->getChildDiskProperty();
        if (!link || link->getChildObjectID() == kDVDInvalidChildOID)
            return nullptr;
        return dynamic_cast<DVDDisk*>(project->getObjectByID(link->getChildObjectID()));
    }
    return nullptr;
}

std::vector<DVDOID> DVDDisk::_illegalAssetsForVersion(int32_t version) const
{
    std::vector<DVDOID> found;
    forEachDescendant(getDVDAssetArray(), [&](Tarnelobject* object) {
        const auto* asset = dynamic_cast<const DVDStandardVersionFollowerP*>(object);
        if (asset && asset->forbidsStandardVersion(version))
            found.push_back(object->getID());
        return true;
    });
    return found;
}

DVDOID DVDDisk::_illegalAssetForVersion(int32_t version) const
{
    const std::vector<DVDOID> found = _illegalAssetsForVersion(version);
    return found.empty() ? 0 : found.front();
}

bool DVDDisk::setDVDStandardVersion(int32_t version)
{
    if (!getProject())
        return false;
    // Both directions are checked: an HD-only asset left on a DVD-Video disc would be written at a size
    // its information files cannot state.
    const std::vector<DVDOID> illegal = _illegalAssetsForVersion(version);
    if (!illegal.empty()) {
        QStringList names;
        for (const DVDOID id : illegal)
            if (const Tarnelobject* asset = getProject()->getObjectByID(id))
                names << asset->getName();
        if (version == 2)
            DVDRecordModelError("CannotConvertToHDBecauseMPEG1AssetFound", names.value(0));
        else
            DVDRecordModelError("CannotConvertToSDBecauseHDAssetFound", names.join(QStringLiteral("\", \"")));
        return false;
    }
    MethodsFromInterfaceLayer ui(*getProject());
    // The switch and the media it brings are one undo step.
    DVDUndoManager* undo = getProject()->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame() : 0;
    const auto close = qScopeGuard([&] {
        if (undo)
            undo->closeUndoFrame(frame);
    });
    if (!ui.setSingleChoiceProperty(getID(), QStringLiteral("DVDStandardVersion"), uint64_t(version)))
        return false;
    // The disc's media follows the standard: a disc of the other standard's media becomes the same size
    // and layers of this one's (DVD-5 and HD DVD-15, DVD-9 and HD DVD-30, and the 8 cm ones). An HD DVD
    // on DVD media is chosen afterwards, in the Disc pane's laser type.
    static constexpr std::pair<uint32_t, uint32_t> kDVDAndHDMedia[] = {{4, 8}, {5, 9}, {0, 6}, {1, 7}};
    const uint64_t media = ui.getSingleChoiceProperty(getID(), QStringLiteral("DiscMediaType"));
    for (const auto& [dvd, hd] : kDVDAndHDMedia) {
        const uint32_t from = version == 2 ? dvd : hd, to = version == 2 ? hd : dvd;
        if (media == from) {
            ui.setSingleChoiceProperty(getID(), QStringLiteral("DiscMediaType"), to);
            break;
        }
    }
    return true;
}

bool DVDDisk::setNTSC(bool ntsc)
{
    if (!getProject())
        return false;
    return MethodsFromInterfaceLayer(*getProject())
        .setSingleChoiceProperty(getID(), QStringLiteral("VideoStandard"), ntsc ? 1 : 0);
}

// ---- Changes ----

void DVDDisk::setMarkerLayerBreak(DVDOID marker, bool on)
{
    // Undo and redo replay the recorded marker changes themselves.
    if (!isValidOID(marker) || !getProject() || getProject()->isUndoingOrRedoing())
        return;
    const Tarnelobject* object = getProject()->getObjectByID(marker);
    const auto* type = object ? dynamic_cast<const DVDMultipleChoiceProperty*>(
                                    object->getPropertyByNameNS(kInspectList, QStringLiteral("MarkerType")))
                              : nullptr;
    if (!type)
        return;
    auto bits = type->getSelection();
    if (!bits || bits->get(kMarkerLayerBreakBit) == on)
        return;
    bits = bits->clone();
    bits->set(kMarkerLayerBreakBit, on);
    MethodsFromInterfaceLayer(*getProject()).setMultiChoiceProperty(marker, QStringLiteral("MarkerType"), bits);
}

bool DVDDisk::changeProperty(DVDProperty* property, DVDMessage* message)
{
    const int32_t nr = property ? property->getPropertyNameNumber() : -1;
    if (nr == kDualLayerBreakNr) {
        // Only the marker chosen as layer break carries the layer-break bit.
        setMarkerLayerBreak(getChoicePropertyValue(property->getPropertyID()), false);
        const bool changed = Tarnelobject::changeProperty(property, message);
        setMarkerLayerBreak(getChoicePropertyValue(property->getPropertyID()), true);
        return changed;
    }
    const bool changed = Tarnelobject::changeProperty(property, message);
    switch (nr) {
    case kDVDROMContentPathNr:
        _refreshDVDRomContentSize();
        break;
    case kDVDLayoutNr:
        recalcSize_recalcParent(false);
        break;
    case kDVDStandardVersionNr:
        // The theme manager lists the themes of the project's standard.
        if (DVDProject* project = getProject();
            project && project->tellThemeManagerProjectPath(QAVThemeManager::getSharedThemeManager().projectPath()))
            Platform::NotificationCenter::defaultCenter().postNotification(
                VEZIPreferenceNotifications::ThemeStyleLocationChanged, project);
        forEachDescendant(getDVDAssetArray(), [this](Tarnelobject* object) {
            if (auto* asset = dynamic_cast<DVDStandardVersionFollowerP*>(object))
                asset->standardDidChange(this);
            return true;
        });
        if (m_StructureDisk && getProject() && !getProject()->isUndoingRedoingOrLoading())
            m_StructureDisk->standardChangedTo(getDVDStandardVersion());
        break;
    case kVideoStandardNr:
        for (Tarnelobject* folder : {getDVDVideoTitleSetArray(), getDVDSlideShowArray(), getDVDTrackArray()})
            if (auto* follower = dynamic_cast<DVDVideoStandardFollowerP*>(folder))
                follower->handleVideoStandardChange();
        break;
    default:
        break;
    }
    return changed;
}

bool DVDDisk::handleDirectMessages(DVDMessage* message)
{
    if (message && message->isBroadcastMessage())
        return false;
    return Tarnelobject::handleDirectMessages(message);
}

// ---- Size ----

void DVDDisk::recalcSize_recalcParent(bool recalcParent)
{
    uint64_t sum = 0;
    for (const Tarnelobject* folder : {getDVDMenuArray(), getDVDTrackArray(), getDVDSlideShowArray()})
        if (folder)
            sum += folder->getSize();
    if (m_LayoutID != kNotFound && getChoicePropertyValue(m_LayoutID) == kLayoutDVDROM)
        sum += m_DVDROMContentEstimatedSizeOnDisk;
    if (sum != getSize())
        setSize(sum, recalcParent);
}

void DVDDisk::_refreshDVDRomContentSize()
{
    const DVDProperty* path = inspect(m_ContentPathID);
    const QString text = path ? path->currentValueForMessage().toString() : QString();
    const DVDContentFolderSize size =
        text.isEmpty() ? DVDContentFolderSize{} : measureContentFolder(fs::path(text.toStdString()));
    m_DVDROMContentSize = size.bytes;
    m_DVDROMContentEstimatedSizeOnDisk = size.bytesOnDisk;
    recalcSize_recalcParent(false);
}

DVDContentFolderSize DVDDisk::measureContentFolder(const fs::path& folder)
{
    DVDContentFolderSize out;
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec))
        return out;
    auto inside = [&root](const fs::path& p) {
        const fs::path rel = p.lexically_relative(root);
        return !rel.empty() && *rel.begin() != "..";
    };
    std::set<fs::path> visited{root};
    std::vector<fs::path> pending{root};
    while (!pending.empty()) {
        const fs::path dir = pending.back();
        pending.pop_back();
        fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code entryError;
            fs::path target = it->path();
            if (it->is_symlink(entryError)) {
                // A link counts only when it leads to a place inside the folder.
                target = fs::canonical(target, entryError);
                if (entryError || !inside(target))
                    continue;
            }
            const fs::file_status status = fs::status(target, entryError);
            if (entryError)
                continue;
            if (fs::is_directory(status)) {
                const fs::path canonical = fs::canonical(target, entryError);
                if (!entryError && visited.insert(canonical).second)
                    pending.push_back(canonical);
            } else if (fs::is_regular_file(status)) {
                const uint64_t bytes = fs::file_size(target, entryError);
                if (entryError)
                    continue;
                out.bytes += bytes;
                out.bytesOnDisk += (bytes + kDiscBlock - 1) / kDiscBlock * kDiscBlock;
            }
        }
        ec.clear();
    }
    return out;
}

// ---- Life cycle ----

bool DVDDisk::postProcess()
{
    // A disc read from a file gets its layer here.
    if (!m_StructureDisk && getProject())
        m_StructureDisk = std::make_unique<DSLDisk>(this);
    _refreshDVDRomContentSize();
    return Tarnelobject::postProcess();
}

bool DVDDisk::getUsedAssets(DVDFileReferenceSet* references) const
{
    const DVDProperty* path = inspect(m_ContentPathID);
    if (references && getProject() && path && getChoicePropertyValue(m_LayoutID) == kLayoutDVDROM &&
        !path->currentValueForMessage().toString().isEmpty()) {
        auto folder = DVDFileReferenceForProperty::fileReferenceOnObject(getID(), QStringLiteral("DVDROMContentPath"),
                                                                         getProject());
        folder->setAllowsDirectory(true);
        references->insert(folder);
    }
    return Tarnelobject::getUsedAssets(references);
}

void DVDDisk::clearAllDirtyFlags()
{
    Tarnelobject::clearAllDirtyFlags();
    auto m = DVDMessage::createDVDMessage(eMESSAGE_DIRTY_FLAG_CHANGED, getID(),
                                          DVDMakeOID(0, kDVDDataDispatcherGroup, kDVDProjectObjectSerial));
    m->appendBoolValue(false);
    sendMessage(m.get());
}

// ---- Title-set allocation ----

DVDDisk::~DVDDisk()
{
    m_StructureDisk.reset();
}

void DVDDisk::deleteRecursive()
{
    m_StructureDisk.reset();
    Tarnelobject::deleteRecursive();
}

void DVDDisk::stopVideoTitleSetAllocation()
{
    if (m_StructureDisk)
        m_StructureDisk->stopObserving();
}

void DVDDisk::startVideoTitleSetAllocation()
{
    if (m_StructureDisk)
        m_StructureDisk->startObserving();
}

void DVDDisk::buildVideoTitleSetHierarchy()
{
    if (m_StructureDisk)
        m_StructureDisk->buildVideoTitleSetHierarchyForOldProject();
}
