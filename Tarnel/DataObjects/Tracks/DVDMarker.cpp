#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/DVDChoiceListNumbers.h"
#include "DataObjects/Tracks/DVDStillAfterPlayback.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/DVDTypedFolder.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/adapter/DVDClipStreamInterfacePrivate.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

namespace {
const char* const kDVDMarkerSource = "DataObjects/DVDMarker";
// Project lists: yes/no, jump targets, targets with "Stop", user operations, marker types, and the
// copy-protection levels with "Same as Track".
constexpr int32_t kTargetOrStopList = 37;
constexpr int32_t kMarkerTypeList = 73;
constexpr int32_t kMacrovisionList = 97;
} // namespace

const QString DVDMarker::kHighlightInfoName = QStringLiteral("MarkerHighlightInfo");
const QString DVDMarker::kButtonFolderName = QStringLiteral("MarkerButtonFolder");

// ---- Creation ----

std::shared_ptr<DVDMarker> DVDMarker::createMarker(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                   uint64_t time)
{
    return createMarker(project, name, parent, time, kChapterAndCell);
}

std::shared_ptr<DVDMarker> DVDMarker::createMarker(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                   uint64_t time, uint32_t typeBits)
{
    auto m = std::make_shared<DVDMarker>();
    return m->init(project, name, parent, time, typeBits) ? m : nullptr;
}

bool DVDMarker::init(DVDProject* project, const QString& name, Tarnelobject* parent, uint64_t time, uint32_t typeBits)
{
    m_initType = typeBits;
    m_initTypeSet = true;
    const bool ok = Tarnelobject::init(project, name.isEmpty() ? getBaseName() : name, parent, true, true);
    m_initTypeSet = false;
    if (!ok)
        return false;
    disableBroadcastMessagesRecursive(false);
    m_HighlightInfoChildID =
        createAndAddChildProperty(DVDHighlightInfo::createHighlightInfo(project, kHighlightInfoName, this));
    m_ButtonFolderChildID =
        createAndAddChildProperty(DVDButtonArray::createButtonFolder(project, kButtonFolderName, this));

    auto cl = [this](int32_t nr) { return getChoiceList(nr); };
    m_TimePositionPropID = addULIntegerInspPropertyNr(kTimePositionNr, time);
    addConnectionInspPropertyNr(99, 0, cl(kTargetList), 2);        // "Menu"
    addConnectionInspPropertyNr(249, 0, cl(kTargetOrStopList), 2); // "EndJump"
    addDynSCInspPropertyNr(60, 0, cl(kYesNoList));                 // "Still"
    addDynSCInspPropertyNr(463, 0, cl(kYesNoList));                // "WaitAfterPlayback"
    addDynSCInspPropertyNr(464, 0, cl(kYesNoList));                // "InfiniteWaitAfterPlayback"
    addUIntegerInspPropertyNr(465, 1, 1, 254);                     // "WaitAfterPlaybackTime"
    m_MarkerTypePropID =
        addMultiChoiceInspPropertyNr(kMarkerTypeNr, DVDBitset::createDVDBitsetWithBits(typeBits), cl(kMarkerTypeList));
    addDynSCInspPropertyNr(462, 1, cl(kYesNoList));                                 // "UserOperationsSameAsTrack"
    addMultiChoiceInspPropertyNr(160, DVDBitset::createDVDBitset(), cl(kUserOperationsList)); // "UserOperations"
    addStringInspPropertyNr(259, true, QString());                                  // "AccessURL"
    addStringInspPropertyNr(260, true, QString());                                  // "AccessName"
    addDynSCInspPropertyNr(261, 0, cl(kYesNoList));                                 // "AccessEnabled"
    addDynSCInspPropertyNr(98, kSameAsTrack, cl(kMacrovisionList));                 // "MacrovisionLevel"
    enableBroadcastMessagesRecursive(false);
    return true;
}

void DVDMarker::findIndexes()
{
    m_HighlightInfoChildID = findChildByName(kHighlightInfoName);
    m_ButtonFolderChildID = findChildByName(kButtonFolderName);
    m_TimePositionPropID = findPropertyByNameNr(kInspectList, kTimePositionNr);
    m_MarkerTypePropID = findPropertyByNameNr(kInspectList, kMarkerTypeNr);
}

void DVDMarker::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    findIndexes();
}

QString DVDMarker::getBaseName() const
{
    const uint32_t type = m_initTypeSet ? m_initType : typeBits();
    if (!(type & (1u << kChapterBit)))
        return localizedPropertyName((type & (1u << kHighlightBit)) ? QStringLiteral("ButtonMarker")
                                                                      : QStringLiteral("Marker")) +
               QStringLiteral(" 1");
    const QString root = VEZIUserPreferences().getMarkerRootName();
    return root.isEmpty() ? DVDObjectNameText("DefaultMarkerName") : root + QStringLiteral(" 1");
}

QString DVDMarker::getRelRefName() const
{
    const Tarnelobject* track = getParentTrack();
    return track ? QStringLiteral("%1 of %2").arg(getRefName(), track->getRelRefName()) : getRefName();
}

QString DVDMarker::getShortRelRefName(uint32_t depth) const
{
    const Tarnelobject* track = getParentTrack();
    if (depth < 2 || !track)
        return getName();
    return QStringLiteral("%1::%2").arg(track->getShortRelRefName(depth - 1), getName());
}

MethodsFromInterfaceLayer DVDMarker::adapter() const
{
    return MethodsFromInterfaceLayer(*const_cast<DVDMarker*>(this));
}

// ---- Queries ----

uint64_t DVDMarker::getTimePosition() const
{
    const DVDProperty* p = getProperty(kInspectList, m_TimePositionPropID);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

uint32_t DVDMarker::typeBits() const
{
    const auto* p = dynamic_cast<const DVDMultipleChoiceProperty*>(getProperty(kInspectList, m_MarkerTypePropID));
    const auto bits = p ? p->getSelection() : nullptr;
    return bits ? bits->get32BitValue() : 0;
}

std::shared_ptr<DVDBitset> DVDMarker::getType() const
{
    const auto* p = dynamic_cast<const DVDMultipleChoiceProperty*>(getProperty(kInspectList, m_MarkerTypePropID));
    DVDModelAssert(p, kDVDMarkerSource);
    const auto bits = p ? p->getSelection() : nullptr;
    return bits ? bits->clone() : nullptr;
}

bool DVDMarker::isLayerBreak() const
{
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    const auto* p = disk ? disk->getPropertyByNameC(kInspectList, "DualLayerBreak") : nullptr;
    return p && getID() && p->currentValueForMessage().toULongLong() == getID();
}

DVDMarkerArray* DVDMarker::getMarkerFolder() const
{
    return dynamic_cast<DVDMarkerArray*>(getParent());
}

Tarnelobject* DVDMarker::getParentTrack() const
{
    const Tarnelobject* folder = getParent();
    return folder ? folder->getParent() : nullptr;
}

int32_t DVDMarker::indexInFolder() const
{
    const Tarnelobject* folder = getParent();
    const uint32_t i = folder ? folder->findChild(this) : kNotFound;
    return i == kNotFound ? -1 : int32_t(i);
}

Tarnelobject* DVDMarker::getButtonFolder() const
{
    return getChildObj(findChildByName(kButtonFolderName));
}

DVDHighlightInfo* DVDMarker::getHighlightInfo() const
{
    return dynamic_cast<DVDHighlightInfo*>(getChildObj(findChildByName(kHighlightInfoName)));
}

uint32_t DVDMarker::getNumButtons() const
{
    const Tarnelobject* folder = getButtonFolder();
    return folder ? folder->getNumChildren() : 0;
}

// ---- Settings ----

bool DVDMarker::isVobuStill() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("Still")) == 1;
}

bool DVDMarker::setVobuStillWithFlag(bool on)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("Still"), on ? 1 : 0);
}

uint64_t DVDMarker::getEndTargetAsInteger() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("EndJump"));
}

bool DVDMarker::setEndTargetAsInteger(uint64_t target)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("EndJump"), target);
}

uint64_t DVDMarker::getMenuKeyTargetAsInteger() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("Menu"));
}

bool DVDMarker::setMenuKeyTargetAsInteger(uint64_t target)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("Menu"), target);
}

QString DVDMarker::getAccessName() const
{
    return adapter().getNSStringProperty(getID(), QStringLiteral("AccessName"));
}

bool DVDMarker::setAccessName(const QString& name)
{
    return adapter().setNSStringProperty(getID(), QStringLiteral("AccessName"), name);
}

QString DVDMarker::getAccessURL() const
{
    return adapter().getNSStringProperty(getID(), QStringLiteral("AccessURL"));
}

bool DVDMarker::setAccessURLWithName(const QString& url)
{
    return adapter().setNSStringProperty(getID(), QStringLiteral("AccessURL"), url);
}

bool DVDMarker::getAccessEnabled() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("AccessEnabled")) == 1;
}

bool DVDMarker::setAccessEnabledWithValue(bool on)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("AccessEnabled"), on ? 1 : 0);
}

bool DVDMarker::isUserOperationsSameAsTrack() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("UserOperationsSameAsTrack")) == 1;
}

bool DVDMarker::setUserOperationsSameAsTrack(bool on)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("UserOperationsSameAsTrack"), on ? 1 : 0);
}

std::shared_ptr<DVDBitset> DVDMarker::getUOPs() const
{
    auto bits = adapter().getMultiChoiceProperty(getID(), QStringLiteral("UserOperations"));
    DVDModelAssert(bits, kDVDMarkerSource);
    return bits;
}

bool DVDMarker::setUOPs(const std::shared_ptr<DVDBitset>& uops)
{
    return uops && adapter().setMultiChoiceProperty(getID(), QStringLiteral("UserOperations"), uops);
}

uint64_t DVDMarker::getMacrovisionLevel() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("MacrovisionLevel"));
}

bool DVDMarker::setMacrovisionLevel(uint64_t level)
{
    return adapter().setSingleChoiceProperty(getID(), QStringLiteral("MacrovisionLevel"), level);
}

uint64_t DVDMarker::getActualMacrovisionLevel() const
{
    // The disc's copy protection is the switch (CSS on, copying not permitted); the disc's own level
    // is only what a track that follows the disc takes.
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    if (!disk || !disk->isMacrovisionEnabled())
        return 0;
    uint64_t level = getMacrovisionLevel();
    if (level != kSameAsTrack)
        return level;
    const Tarnelobject* track = getParentTrack();
    level = track ? adapter().getSingleChoiceProperty(track->getID(), QStringLiteral("MacrovisionLevel")) : kSameAsDisc;
    return level == kSameAsDisc ? adapter().getSingleChoiceProperty(disk->getID(), QStringLiteral("MacrovisionLevel"))
                                : level;
}

// ---- Type changes ----

void DVDMarker::setType(const std::shared_ptr<DVDBitset>& type)
{
    if (!type)
        return;
    if (!type->get(kChapterBit) && indexInFolder() == 0 && getParentTrack())
        return;
    // The type and the colours it brings are one undo step.
    const DVDTrackUndoFrame frame(*this);
    adapter().setMultiChoiceProperty(getID(), QStringLiteral("MarkerType"), type);
    if (type->get(kHighlightBit))
        applyDefaultHighlightColors();
}

void DVDMarker::applyDefaultHighlightColors()
{
    DVDHighlightInfo* info = getHighlightInfo();
    if (!info)
        return;
    const VEZIUserPreferences preferences;
    for (int32_t set = 0; set < 6; ++set) {
        uint8_t bytes[4] = {};
        preferences.getMarkerDefaultHighlightColorInfo(bytes, set);
        const BColorInfo colors = DVDColorInfoFromBytes(bytes);
        info->setHighlightColorInfoWithColorSet(set, &colors);
    }
}

bool DVDMarker::isAllowedToSwitchOffChapterFlag() const
{
    if (!getProject())
        return true;
    for (DVDOID source : adapter().getAllSourcesOfConnectionsWithTarget(getID())) {
        const Tarnelobject* o = getProject()->getObjectByID(source);
        if (o && o->getClassID() == eDVDStoryEntry_CLASSID)
            return false;
    }
    return true;
}

bool DVDMarker::setTypeBit(uint32_t bit, bool on)
{
    auto bits = getType();
    if (!bits)
        return false;
    if (bits->get(bit) == on)
        return true;
    bits->set(bit, on);
    return adapter().setMultiChoiceProperty(getID(), QStringLiteral("MarkerType"), bits);
}

bool DVDMarker::setChapterWithValue(bool on)
{
    if (on == isChapter())
        return on;
    if (on) {
        const DVDMarkerArray* folder = getMarkerFolder();
        if (folder && folder->numOfChapterMarker() >= kMaxChapters) {
            DVDRecordModelError("CantSetChapterMarker");
            return false;
        }
    } else {
        if (!isAllowedToSwitchOffChapterFlag()) {
            DVDRecordModelError("CantUnsetChapterMarker");
            return false;
        }
        // The first marker of a track stays a chapter.
        if (indexInFolder() == 0 && getParentTrack())
            return true;
    }
    setTypeBit(kChapterBit, on);
    return isChapter();
}

bool DVDMarker::toggleChapter()
{
    const bool wanted = !isChapter();
    return setChapterWithValue(wanted) == wanted;
}

bool DVDMarker::setCellWithValue(bool on)
{
    setTypeBit(kCellBit, on);
    return isCell();
}

bool DVDMarker::toggleCell()
{
    return setCellWithValue(!isCell());
}

bool DVDMarker::setButtonHighlightWithValue(bool on)
{
    setTypeBit(kHighlightBit, on);
    return true;
}

bool DVDMarker::toggleButtonHighlight()
{
    return setButtonHighlightWithValue(!isButtonHighlight());
}

bool DVDMarker::setPos(uint64_t time)
{
    const int32_t index = indexInFolder();
    if (!getParentTrack() || index < 0 || (index == 0 && time != 0))
        return false;
    if (const auto* track = dynamic_cast<const DVDTrack*>(getParentTrack());
        track && track->refusesMarkerPastMovieEnd(time, typeBits()))
        return false;
    return adapter().setUInt64Property(getID(), QStringLiteral("TimePosition"), time);
}

// ---- Changes ----

bool DVDMarker::changeProperty(DVDProperty* property, DVDMessage* message)
{
    DVDProject* project = getProject();
    if (!property || (project && project->isDuplicating()))
        return Tarnelobject::changeProperty(property, message);
    const int32_t nr = property->getPropertyNameNumber();
    const uint32_t before = typeBits();
    const int32_t oldIndex = indexInFolder();
    const uint64_t oldPosition = getTimePosition();
    if (!Tarnelobject::changeProperty(property, message))
        return false;
    DVDMarkerArray* folder = getMarkerFolder();
    if (!folder)
        return true;
    if (nr == kTimePositionNr) {
        if (!project || !project->isUndoingRedoingOrLoading())
            folder->sortMarkerArray(getID());
        folder->recalcDurationOfMarker(getID());
        folder->invalidateRangeListCache();
        // The subtitle clips follow the highlight spans that moved with the marker.
        if (DVDProject* upkeep = oldIndex >= 0 ? DVDSubtitleUpkeepProject(*this) : nullptr)
            DVDClipStreamInterfacePrivate(*upkeep)._checkSubTitleHighLight_MarkerMoved(
                getID(), uint32_t(oldIndex), getParentTrack()->getID(), oldPosition);
    } else if (nr == kMarkerTypeNr) {
        const uint32_t after = typeBits();
        const uint32_t changed = before ^ after;
        if (changed & (1u << kChapterBit)) {
            folder->resetChapterMarkerChache();
            if (!(after & (1u << kChapterBit)) && project && project->getDVDConnectionList())
                project->getDVDConnectionList()->validityCheck(getID());
        }
        // The stretches start at cell markers, so a cell bit counts as much as a highlight bit.
        if (changed & ((1u << kHighlightBit) | (1u << kCellBit)))
            folder->invalidateRangeListCache();
        if (changed & (1u << kHighlightBit))
            if (DVDProject* upkeep = DVDSubtitleUpkeepProject(*this))
                DVDClipStreamInterfacePrivate(*upkeep)._checkSubTitleHighLight_MarkerStatusChanged(
                    getID(), (after & (1u << kHighlightBit)) != 0);
    }
    return true;
}
