#include "Compiler/ScriptLineCalculator.h"

#include "Compiler/CScriptAssembler.h"
#include "DataObjects/adapter/DVDScriptInterface.h"

#include <vector>

unsigned long ScriptLineCalculator::getNumScriptCommands(DVDMessageClient& client, uint64_t script)
{
    return CountWithForms(client, script, CPGCCommandInstaller::kDVDForms);
}

unsigned long ScriptLineCalculator::CountWithForms(DVDMessageClient& client, uint64_t script,
                                                   const CPGCCommandInstaller::CommandForms& forms)
{
    const DVDScriptInterface scripts(client);
    const uint32_t n = scripts.getNumScriptCommands(script);
    std::vector<CAbstractScriptCmd> records;
    records.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        records.emplace_back(client, scripts.getScriptCommandID(script, i));
    return CScriptAssembler::CountCommands(records, nullptr, kNavDomainVTSM, nullptr, forms) & 0xFFFF;
}
