// Dropping an item's links to assets whose files are missing: the clips under the item that use
// them are deleted and, for a menu, every link of the menu's own objects to them is cleared. Each
// change is a message, so each can be undone.
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <algorithm>

namespace {

// The asset ids among the references (references to a file named by a property are skipped).
std::vector<DVDOID> assetIDs(const DVDFileReferenceSet& references)
{
    std::vector<DVDOID> ids;
    for (const auto& reference : references)
        if (dynamic_cast<const DVDFileReferenceForAsset*>(reference.get()))
            ids.push_back(reference->oid());
    return ids;
}

// The clip holding the object (the object itself when it is a clip); none when it is not in one.
DVDClip* clipAbove(Tarnelobject* object)
{
    for (Tarnelobject* at = object; at; at = at->getParent())
        if (auto* clip = dynamic_cast<DVDClip*>(at))
            return clip;
    return nullptr;
}

DVDStream* streamAbove(Tarnelobject* object)
{
    for (Tarnelobject* at = object ? object->getParent() : nullptr; at; at = at->getParent())
        if (auto* stream = dynamic_cast<DVDStream*>(at))
            return stream;
    return nullptr;
}

bool isUnder(const Tarnelobject* object, const Tarnelobject* item)
{
    return object && item && object->getParentOfType(item->getClassID()) == item;
}

} // namespace

void DVDDisk::deleteClipsReferencingMissingAssets(const DVDFileReferenceSet& missing, Tarnelobject* item)
{
    DVDProject* project = getProject();
    if (!project || !item)
        return;
    std::vector<DVDOID> candidates = project->getConnectionSourcesAsList(assetIDs(missing));
    for (const auto& reference : missing)
        if (dynamic_cast<const DVDFileReferenceForProperty*>(reference.get())) {
            const DVDClip* clip = clipAbove(project->getObjectByID(reference->oid()));
            candidates.push_back(clip ? clip->getID() : 0);
        }
    // Ids, not pointers: a clip deleted earlier in the walk is simply no longer found.
    for (DVDOID oid : candidates) {
        Tarnelobject* object = project->getObjectByID(oid);
        if (!isUnder(object, item))
            continue;
        if (DVDStream* stream = streamAbove(object))
            if (auto* clip = dynamic_cast<DVDClip*>(object))
                stream->deleteClip(clip);
    }
}

void DVDDisk::deleteConnectionsToMissingAssetsForItem(Tarnelobject* item)
{
    DVDProject* project = getProject();
    if (!project || !item)
        return;
    switch (item->getClassID()) {
    case eDVDMenu_CLASSID: {
        DVDFileReferenceSet missing;
        item->getUsedMissingAssets(&missing);
        if (missing.isEmpty())
            return;
        const auto connections = project->getAllConnectionsWithTargets(assetIDs(missing), {});
        if (connections.empty())
            return;
        deleteClipsReferencingMissingAssets(missing, item);
        MethodsFromInterfaceLayer adapter(*project);
        for (const auto& connection : connections) {
            const DVDOID owner = connection->getObjectID();
            if (isUnder(project->getObjectByID(owner), item))
                adapter.setSingleChoiceProperty(owner, connection->getPersistenceNameNS(), 0);
        }
        break;
    }
    case eDVDStory_CLASSID:
        item = item->getParentOfType(eDVDTrack_CLASSID);
        if (!item)
            return;
        [[fallthrough]];
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: {
        DVDFileReferenceSet missing;
        item->getUsedMissingAssets(&missing);
        if (missing.isEmpty())
            return;
        deleteClipsReferencingMissingAssets(missing, item);
        break;
    }
    default:
        return;
    }
    MethodsFromInterfaceLayer(*project).recheckValidity(item->getID());
}
