// Where a jump target sits on the disc (DVDObjectLocator), as the disc answers it: by position in
// the disc's folders rather than by object id, so that compilers and the simulator can name it.
#pragma once

#include "DataObjects/adapter/DVDObjectLocator.h"

class DVDDisk;
class Tarnelobject;

// A new locator for object: a menu (type 4, its position among the menus), a button (type 5, its
// menu's position and its index among the menu's DVD buttons), a script (type 7), a chapter marker
// (type 3: title, chapter and number of chapters), a story entry (type 6: title, story, entry and
// number of entries). A track or slideshow locates as its first marker, a story as its first
// entry; any other object is type 0.
DVDObjectLocatorPtr DVDLocateObjectOnDisk(const DVDDisk& disk, const Tarnelobject& object);
