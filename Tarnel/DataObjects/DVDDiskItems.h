// The disc's operations for the adapter layer that make menus and scripts, and its web-access
// question. They work on the disc's folders through the project's messages, so every change is
// undoable and announced.
//
//   DVDMenu* menu = DVDDiskItems::createMenu(*disk);   // made, not yet inserted
//   DVDScript* script = DVDDiskItems::newScript(*disk, 0);
#pragma once

#include <cstdint>

class DVDDisk;
class DVDMenu;
class DVDScript;

namespace DVDDiskItems {
// A new menu made by the menu folder, not yet inserted, set up with the user's menu defaults;
// none when the folder made none.
DVDMenu* createMenu(DVDDisk& disk);
DVDMenu* createLayeredMenu(DVDDisk& disk);
// A new script added to the script folder and moved to index (when 0 <= index < the number of
// scripts), holding one command of type 0; none when the folder added none.
DVDScript* newScript(DVDDisk& disk, int32_t index);
// Whether a menu, a title or one of a title's markers has web access on: the menus in folder
// order first, then the titles (tracks, then slideshows), each title before its markers.
bool isLintrelEnabled(const DVDDisk& disk);
} // namespace DVDDiskItems
