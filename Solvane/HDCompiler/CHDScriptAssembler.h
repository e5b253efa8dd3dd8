// The HD DVD navigation script assembler: the DVD-Video assembler (Compiler/CScriptAssembler.h)
// over the HD DVD mapper and command forms. The register plan is the same (the author's register r
// is GPRM r + 8, GPRM 0-7 belong to the routers); the jumps to a VMGM relay take the HD DVD form,
// and a register cell that holds an indirect jump's target word is read out of its register.
//
//     CHDScriptCodeBlock block;
//     CHDScriptAssembler assembler(scriptID, &mapper, kHDNavDomainVTSM, project);
//     if (const uint32_t status = assembler.DoAssemble(block, titleSet, preScriptTarget))
//         return status;
#pragma once

#include "Compiler/CScriptAssembler.h"
#include "Compiler/ScriptLineCalculator.h"
#include "HDCompiler/CHDDVDMapper.h"

// Where the commands run: the VMGM reaches its relay PGCs by link, a title set's menu domain by a
// jump to the VMGM PGC.
enum E_HDNavDomain : int32_t {
    kHDNavDomainVMGM = 0,
    kHDNavDomainVTSM = 1,
};

using CHDScriptCodeBlock = CScriptCodeBlock;

class CHDScriptCmdAssembler : public CScriptCmdAssembler {
public:
    // baseLine is the command's start line - 1; ownTarget the script's own 16-bit target word;
    // preScriptTarget the object a pre-script ends by jumping to (0 for none).
    CHDScriptCmdAssembler(const CAbstractScriptCmd& cmd, E_HDNavDomain domain, uint8_t baseLine,
                          const uint8_t* lineTable, uint8_t titleSet, const CHDDVDMapper* mapper, uint16_t ownTarget,
                          DVDOID preScriptTarget, const DVDCompileProject* project = nullptr);
};

class CHDScriptAssembler : public CScriptAssembler {
public:
    CHDScriptAssembler(DVDOID scriptID, const CHDDVDMapper* mapper, E_HDNavDomain domain,
                       const DVDCompileProject* project);
    static uint32_t CountCommands(const std::vector<CAbstractScriptCmd>& records, const CHDDVDMapper* mapper,
                                  E_HDNavDomain domain, const DVDCompileProject* project = nullptr);
};

// The script editor's count for an HD DVD project: without a mapper, a jump to a menu or command
// sequence counts in its longer, relayed form.
class HDScriptLineCalculator {
public:
    static unsigned long getNumScriptCommands(DVDMessageClient& client, uint64_t script);
};
