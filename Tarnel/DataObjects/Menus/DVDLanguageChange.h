// The guard menus and buttons share before they follow the disc's current language: the message
// must report a change of the disc's "CurrentLanguage" property outside undo, redo and loading, and
// the disc may hold no more languages than a menu has slots for.
#pragma once

#include <cstdint>

class DVDMessage;
class DVDProject;

// True when the message reports a change of the disc's current language that the owner should
// follow. A language count above 16 is an inconsistency: asserted under `source`, and false.
bool DVDIsCurrentLanguageChange(const DVDMessage& message, const DVDProject* project, uint32_t languageCount,
                                const char* source);
