// Where a jump target sits on the disc (DVDObjectLocator), as the disc answers it: the part that
// needs only the disc's folders. Chapters, stories and buttons need the track, story and menu
// classes and are located once those exist.
#pragma once

#include "DataObjects/adapter/DVDObjectLocator.h"

class DVDDisk;
class Tarnelobject;

// A new locator for object: a menu (type 4, its position among the menus), a script (type 7, its
// position among the scripts); any other object type 0.
DVDObjectLocatorPtr DVDLocateObjectOnDisk(const DVDDisk& disk, const Tarnelobject& object);
