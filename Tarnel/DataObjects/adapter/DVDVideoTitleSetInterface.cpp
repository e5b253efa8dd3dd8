#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DiscStructure/DSLDisk.h"

const QString DVDVTSRecalculationNotifcation = QStringLiteral("VTSRecalculationNotification");

namespace {
// The members of a set by the set's own accessor.
std::vector<DVDOID> membersOf(const DVDVideoTitleSet* set, uint32_t count,
                              Tarnelobject* (DVDVideoTitleSet::*memberAt)(uint32_t) const)
{
    std::vector<DVDOID> ids;
    for (uint32_t i = 0; set && i < count; ++i)
        if (const Tarnelobject* member = (set->*memberAt)(i))
            ids.push_back(member->getID());
    return ids;
}
} // namespace

DVDOID DVDVideoTitleSetInterface::idOf(const Tarnelobject* object)
{
    return object ? object->getID() : 0;
}

DVDVideoTitleSet* DVDVideoTitleSetInterface::videoTitleSetObj(DVDOID vts) const
{
    return dynamic_cast<DVDVideoTitleSet*>(getDataObject(vts));
}

DVDVideoTitleSetArray* DVDVideoTitleSetInterface::videoTitleSetFolderObj() const
{
    return dynamic_cast<DVDVideoTitleSetArray*>(getDataObject(getVideoTitleSetFolder(getDiskID())));
}

uint32_t DVDVideoTitleSetInterface::numVideoTitleSetMenus(DVDOID vts) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? set->numberOfMenus() : 0;
}

uint32_t DVDVideoTitleSetInterface::numVideoTitleSetTracks(DVDOID vts) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? set->numberOfTracks() : 0;
}

uint32_t DVDVideoTitleSetInterface::numVideoTitleSetScripts(DVDOID vts) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? set->numberOfScripts() : 0;
}

std::vector<DVDOID> DVDVideoTitleSetInterface::videoTitleSetMenuArray(DVDOID vts) const
{
    return membersOf(videoTitleSetObj(vts), numVideoTitleSetMenus(vts), &DVDVideoTitleSet::getDVDMenuAtIndex);
}

std::vector<DVDOID> DVDVideoTitleSetInterface::videoTitleSetTrackArray(DVDOID vts) const
{
    return membersOf(videoTitleSetObj(vts), numVideoTitleSetTracks(vts), &DVDVideoTitleSet::getDVDTrackAtIndex);
}

std::vector<DVDOID> DVDVideoTitleSetInterface::videoTitleSetScriptArray(DVDOID vts) const
{
    return membersOf(videoTitleSetObj(vts), numVideoTitleSetScripts(vts), &DVDVideoTitleSet::getDVDScriptAtIndex);
}

DVDOID DVDVideoTitleSetInterface::videoTitleSetMenuID(DVDOID vts, uint32_t index) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? idOf(set->getDVDMenuAtIndex(index)) : 0;
}

DVDOID DVDVideoTitleSetInterface::videoTitleSetTrackID(DVDOID vts, uint32_t index) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? idOf(set->getDVDTrackAtIndex(index)) : 0;
}

DVDOID DVDVideoTitleSetInterface::videoTitleSetScriptID(DVDOID vts, uint32_t index) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? idOf(set->getDVDScriptAtIndex(index)) : 0;
}

std::shared_ptr<DVDVTSSpec> DVDVideoTitleSetInterface::videoTitleSetSpec(DVDOID vts) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? set->videoTitleSetSpec() : nullptr;
}

DVDMenuSpecPtr DVDVideoTitleSetInterface::videoTitleSetMenuSpec(DVDOID vts) const
{
    const std::shared_ptr<DVDVTSSpec> spec = videoTitleSetSpec(vts);
    return spec ? spec->menuSpec() : nullptr;
}

DVDTrackSpecPtr DVDVideoTitleSetInterface::videoTitleSetTrackSpec(DVDOID vts) const
{
    const std::shared_ptr<DVDVTSSpec> spec = videoTitleSetSpec(vts);
    return spec ? spec->trackSpec() : nullptr;
}

DVDOID DVDVideoTitleSetInterface::menuOIDReferenceArrayForVideoTitleSet(DVDOID vts) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? idOf(set->menuOIDReferenceArray()) : 0;
}

DVDOID DVDVideoTitleSetInterface::trackOIDReferenceArrayForVideoTitleSet(DVDOID vts) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? idOf(set->trackOIDReferenceArray()) : 0;
}

DVDOID DVDVideoTitleSetInterface::scriptOIDReferenceArrayForVideoTitleSet(DVDOID vts) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? idOf(set->scriptOIDReferenceArray()) : 0;
}

bool DVDVideoTitleSetInterface::isItemCompatibleWithVideoTitleSet(DVDOID item, DVDOID vts) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    const Tarnelobject* object = getDataObject(item);
    return set && object && set->isCompatibleItem(object);
}

bool DVDVideoTitleSetInterface::isItemMemberOfVideoTitleSet(DVDOID item, DVDOID vts) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    const Tarnelobject* object = getDataObject(item);
    return set && object && set->containsItem(object);
}

uint64_t DVDVideoTitleSetInterface::getMenuDomainSize(DVDOID vts) const
{
    const DVDVideoTitleSet* set = videoTitleSetObj(vts);
    return set ? set->menuDomainSize() : 0;
}

uint32_t DVDVideoTitleSetInterface::numVideoTitleSets() const
{
    return getNumChildren(getVideoTitleSetFolder(getDiskID()));
}

DVDOID DVDVideoTitleSetInterface::videoTitleSetAtIndex(uint32_t index) const
{
    return getNthChildID(getVideoTitleSetFolder(getDiskID()), index);
}

bool DVDVideoTitleSetInterface::moveVideoTitleSet(DVDOID vts, uint32_t toIndex)
{
    const DVDOID folder = getVideoTitleSetFolder(getDiskID());
    return sendMoveChild(folder, getChildIndexByID(folder, vts), toIndex);
}

DVDOID DVDVideoTitleSetInterface::createVideoTitleSet()
{
    const DVDOID set = sendAddChild(getVideoTitleSetFolder(getDiskID()));
    return isValidOID(set) ? set : 0;
}

bool DVDVideoTitleSetInterface::canAddVideoTitleSet() const
{
    const DVDStandard* standard = getDVDStandard();
    return standard && numVideoTitleSets() < standard->maxVTSCount();
}

DVDOID DVDVideoTitleSetInterface::OIDReferenceOfArray(DVDOID referenceFolder, uint32_t index) const
{
    const auto* folder = dynamic_cast<const DVDOIDReferenceArray*>(getDataObject(referenceFolder));
    return folder ? idOf(folder->getChildObj(index)) : 0;
}

DVDOID DVDVideoTitleSetInterface::referenceOID(DVDOID reference) const
{
    const auto* object = dynamic_cast<const DVDOIDReference*>(getDataObject(reference));
    return object ? object->referenceOID() : 0;
}

DVDOID DVDVideoTitleSetInterface::videoTitleSetForItem(DVDOID item) const
{
    const DVDVideoTitleSetArray* folder = videoTitleSetFolderObj();
    const Tarnelobject* object = getDataObject(item);
    return folder && object ? idOf(folder->videoTitleSetForObject(object)) : 0;
}

uint32_t DVDVideoTitleSetInterface::videoTitleSetIndexForItem(DVDOID item) const
{
    const DVDOID set = videoTitleSetForItem(item);
    return set ? getChildIndexByID(getVideoTitleSetFolder(getDiskID()), set) : Tarnelobject::kNotFound;
}

void DVDVideoTitleSetInterface::lockItemToVideoTitleSet(DVDOID item, bool lock)
{
    if (Tarnelobject* object = getDataObject(item))
        DVDVideoTitleSetItem::setLockedToVideoTitleSet(object, lock);
}

bool DVDVideoTitleSetInterface::isItemLockedToVideoTitleSet(DVDOID item) const
{
    const Tarnelobject* object = getDataObject(item);
    return object && DVDVideoTitleSetItem::isLockedToVideoTitleSet(object);
}

void DVDVideoTitleSetInterface::resetVideoTitleSetWithObject(DVDOID item)
{
    if (!isItemLockedToVideoTitleSet(item))
        return;
    Tarnelobject* object = getDataObject(item);
    if (DVDVideoTitleSet* set = videoTitleSetObj(videoTitleSetForItem(item)))
        set->resetAttributesWithObject(object);
    // The disc's structure listens on the project centre; the item travels as a data object.
    getProjectNotificationCenter().postNotification(
        DVDVTSRecalculationNotifcation, nullptr,
        QVariantMap{{VideoTitleSetItemKey, QVariant::fromValue(static_cast<void*>(object))}});
}
