// The disc's video title sets by id: their members, the references that name them, their
// specs, which set an item belongs to, and the locking of items to their set.
//
//   DVDVideoTitleSetInterface vts(*project);
//   if (vts.canAddVideoTitleSet())
//       vts.moveVideoTitleSet(vts.createVideoTitleSet(), 0);
//   const DVDOID set = vts.videoTitleSetForItem(trackID);
//
// A title-set id that names nothing answers counts and ids of 0 and no arrays or specs.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <vector>

class DVDVideoTitleSet;
class DVDVideoTitleSetArray;

// "VTSRecalculationNotification": posted on the project centre, no sender, the item (a
// Tarnelobject*, as void*) under "VideoTitleSetItemKey"; the disc's structure evaluates it again.
extern const QString DVDVTSRecalculationNotifcation;

class DVDVideoTitleSetInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    // ---- One title set ----
    uint32_t numVideoTitleSetMenus(DVDOID vts) const;
    uint32_t numVideoTitleSetTracks(DVDOID vts) const;
    uint32_t numVideoTitleSetScripts(DVDOID vts) const;
    // The members' ids in the set's order.
    std::vector<DVDOID> videoTitleSetMenuArray(DVDOID vts) const;
    std::vector<DVDOID> videoTitleSetTrackArray(DVDOID vts) const;
    std::vector<DVDOID> videoTitleSetScriptArray(DVDOID vts) const;
    DVDOID videoTitleSetMenuID(DVDOID vts, uint32_t index) const;
    DVDOID videoTitleSetTrackID(DVDOID vts, uint32_t index) const;
    DVDOID videoTitleSetScriptID(DVDOID vts, uint32_t index) const;
    std::shared_ptr<DVDVTSSpec> videoTitleSetSpec(DVDOID vts) const;
    DVDMenuSpecPtr videoTitleSetMenuSpec(DVDOID vts) const;
    DVDTrackSpecPtr videoTitleSetTrackSpec(DVDOID vts) const;
    // The set's reference folders.
    DVDOID menuOIDReferenceArrayForVideoTitleSet(DVDOID vts) const;
    DVDOID trackOIDReferenceArrayForVideoTitleSet(DVDOID vts) const;
    DVDOID scriptOIDReferenceArrayForVideoTitleSet(DVDOID vts) const;
    bool isItemCompatibleWithVideoTitleSet(DVDOID item, DVDOID vts) const;
    bool isItemMemberOfVideoTitleSet(DVDOID item, DVDOID vts) const;
    uint64_t getMenuDomainSize(DVDOID vts) const;

    // ---- The disc's title-set folder ----
    uint32_t numVideoTitleSets() const;
    DVDOID videoTitleSetAtIndex(uint32_t index) const;
    bool moveVideoTitleSet(DVDOID vts, uint32_t toIndex);
    // The new set's id, 0 when none was made.
    DVDOID createVideoTitleSet();
    // Below the disc standard's maximum number of sets.
    bool canAddVideoTitleSet() const;
    // The reference at index in a reference folder; 0 when none.
    DVDOID OIDReferenceOfArray(DVDOID referenceFolder, uint32_t index) const;
    // The id a reference holds; 0 when the id names no reference.
    DVDOID referenceOID(DVDOID reference) const;
    DVDOID videoTitleSetForItem(DVDOID item) const;
    // The position of the item's set in the folder; all ones when it has none.
    uint32_t videoTitleSetIndexForItem(DVDOID item) const;
    void lockItemToVideoTitleSet(DVDOID item, bool lock);
    bool isItemLockedToVideoTitleSet(DVDOID item) const;
    // For an item locked to its set: the set takes its attributes from the item again and the
    // disc's structure is asked to recalculate ("VTSRecalculationNotification"). Nothing otherwise.
    void resetVideoTitleSetWithObject(DVDOID item);

private:
    DVDVideoTitleSet* videoTitleSetObj(DVDOID vts) const;
    DVDVideoTitleSetArray* videoTitleSetFolderObj() const;
    static DVDOID idOf(const Tarnelobject* object);
};
