#include "ScriptEditor/VEZIScriptCommandCount.h"

#include "Compiler/ScriptLineCalculator.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "HDCompiler/CHDScriptAssembler.h"

unsigned long VEZIScriptCommandCount(DVDMessageClient& client, DVDOID script)
{
    if (DVDDiskInterface(client).getDVDStandardVersion() == 2)
        return HDScriptLineCalculator::getNumScriptCommands(client, script);
    return ScriptLineCalculator::getNumScriptCommands(client, script);
}
