// The build's check for a first play that runs into scripts it never leaves: from the disc's first-play
// action (through a pre-script when its target has one) every way through the scripts is followed, a
// conditional command both ways; a jump to a menu or a title, Stop, Resume, a jump through a register
// and the end of a script leave the scripts. A script command from which no such way is left loops
// for ever in a player's navigation machine, where no key reaches it (a simulator may still cope).
//
//     const QStringList loop = FirstPlayLoopCheck::ScriptsOfEndlessLoop(project, preScriptOf);
//     if (!loop.isEmpty()) ... warn, naming them
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QStringList>

#include <functional>

class DVDCompileProject;

namespace FirstPlayLoopCheck {

// The names of the scripts (each once, in the order the walk meets them) of a loop that the first
// play can enter and nothing leaves; empty when there is none. preScriptOf answers an item's
// pre-script, 0 for none.
QStringList ScriptsOfEndlessLoop(const DVDCompileProject& project, const std::function<DVDOID(DVDOID)>& preScriptOf);

} // namespace FirstPlayLoopCheck
