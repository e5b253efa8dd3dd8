// The guard menus and buttons share before they follow the disc's current language: the message
// must report a change of the disc's "CurrentLanguage" property outside undo, redo and loading, and
// the disc may hold no more languages than a menu has slots for.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class Tarnelobject;
class DVDMessage;
class DVDProject;

namespace Platform {
class ObserverGroup;
}

// True when the message reports a change of the disc's current language that the owner should
// follow. A language count above 16 is an inconsistency: asserted under `source`, and false.
bool DVDIsCurrentLanguageChange(const DVDMessage& message, const DVDProject* project, uint32_t languageCount,
                                const char* source);

// The disc relays the changes of its current language, and only those, under this name with the disc
// as the object: each menu heard every property change of the disc before, so a change of the disc's
// size (at every menu added) reached every menu of the disc.
const QString& DVDCurrentLanguageChangedName();
// Registers handler in observers for the changes of disk's current language. The disc's relay (one
// registration on its property changes, kept while any of the registrations it serves lasts) is made
// by the first of them.
void DVDObserveCurrentLanguageChanges(Platform::ObserverGroup& observers, const Tarnelobject& disk,
                                      std::function<void(const DVDMessage&)> handler);
