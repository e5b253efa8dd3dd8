#include "HDCompiler/CHDScriptAssembler.h"

#include "HDCompiler/CHDPGCI.h"

namespace {
E_NavDomain chdScriptDomain(E_HDNavDomain domain) { return domain == kHDNavDomainVMGM ? kNavDomainVMGM : kNavDomainVTSM; }
} // namespace

CHDScriptCmdAssembler::CHDScriptCmdAssembler(const CAbstractScriptCmd& cmd, E_HDNavDomain domain, uint8_t baseLine,
                                             const uint8_t* lineTable, uint8_t titleSet, const CHDDVDMapper* mapper,
                                             uint16_t ownTarget, DVDOID preScriptTarget,
                                             const DVDCompileProject* project)
    : CScriptCmdAssembler(cmd, chdScriptDomain(domain), baseLine, lineTable, titleSet, mapper, ownTarget,
                          preScriptTarget, project, CHDPGCI::kHDForms)
{
}

CHDScriptAssembler::CHDScriptAssembler(DVDOID scriptID, const CHDDVDMapper* mapper, E_HDNavDomain domain,
                                       const DVDCompileProject* project)
    : CScriptAssembler(scriptID, mapper, chdScriptDomain(domain), project, CHDPGCI::kHDForms)
{
}

uint32_t CHDScriptAssembler::CountCommands(const std::vector<CAbstractScriptCmd>& records, const CHDDVDMapper* mapper,
                                           E_HDNavDomain domain, const DVDCompileProject* project)
{
    return CScriptAssembler::CountCommands(records, mapper, chdScriptDomain(domain), project, CHDPGCI::kHDForms);
}

unsigned long HDScriptLineCalculator::getNumScriptCommands(DVDMessageClient& client, uint64_t script)
{
    return ScriptLineCalculator::CountWithForms(client, script, CHDPGCI::kHDForms);
}
