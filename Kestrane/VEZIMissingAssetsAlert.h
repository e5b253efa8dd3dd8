// The question asked when the author selects an object that cannot be used because files of its
// assets are missing: go on, or relink the files now.
#pragma once

#include "DataObjects/DVDObjectID.h"

class VEZIProject;

class VEZIMissingAssetsAlert {
public:
    // What the author chose (the button results of the alert).
    enum Result : int { Relink = 0, Continue = 1, RemoveConnections = -1 };

    // Asks about the item's missing assets: go on, relink them now, or drop the item's links to them
    // (remove a menu's assets, delete a slideshow's slides or a track's or story's clips).
    static int runAlertForProject(VEZIProject& project, DVDOID item);
    // Shows the missing-files dialog for the item's missing assets, then checks the item again.
    static void relinkMissingAssetsForProject(VEZIProject& project, DVDOID item);
};
