// The members of a graph-view group by the group's id. Members are the items whose view info
// names the group; adding and removing go through the group, which writes the item's view info.
//
//   DVDGroupInterface groups(*project);
//   groups.addObjectToGroup(groupID, trackID);
//   for (uint32_t i = 0; i < groups.getNumGroupObjects(groupID); ++i) ...
//
// A group id that names no group answers 0; changes then do nothing.
#pragma once

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

class DVDGroup;

class DVDGroupInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;

    uint32_t getNumGroupObjects(DVDOID group) const;
    // The id of the member at index (its view info); 0 when none.
    DVDOID getGroupObjectID(DVDOID group, uint32_t groupObjectIndex) const;
    void addObjectToGroup(DVDOID group, DVDOID object);
    void removeObjectFromGroup(DVDOID group, DVDOID groupObject);

private:
    DVDGroup* groupObj(DVDOID group) const;
};
