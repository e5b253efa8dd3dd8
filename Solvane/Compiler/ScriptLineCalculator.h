// How many navigation commands a script will take on the disc, for the script editor and inspector
// to warn about long scripts. Counts exactly as the navigation command assembler does, without a
// mapper: a jump to a menu or command sequence counts in its longer form, through a relay.
#pragma once

#include "Compiler/CPGCI.h"

#include <cstdint>

class DVDMessageClient;

class ScriptLineCalculator {
public:
    // The number of commands of the script (its 64-bit object id), at most 0xFFFF.
    static unsigned long getNumScriptCommands(DVDMessageClient& client, uint64_t script);
    // The same count with a disc kind's command forms (HDScriptLineCalculator).
    static unsigned long CountWithForms(DVDMessageClient& client, uint64_t script,
                                        const CPGCCommandInstaller::CommandForms& forms);
};
