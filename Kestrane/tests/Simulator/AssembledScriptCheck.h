// The independent check of the interpreter: a script assembled as the disc carries it and run on
// the compiler tests' command machine must leave the author's registers 0-7 (the machine's GPRM
// 8-15) as the simulator left them.
#pragma once

#include "SimulatorTestSupport.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/CScriptAssembler.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "tests/Compiler/NavCommandMachine.h"

namespace sim_test {

inline void expectAssembledScriptAgrees(SimFixture& f, DVDOID script, const std::string& what)
{
    const DVDProjectCompileSource source(f.project);
    CDVDMapper mapper;
    mapper.BuildMap(&source, 1, 1);
    CScriptAssembler assembler(script, &mapper, kNavDomainVTSM, &source);
    CScriptCodeBlock block;
    ASSERT_EQ(assembler.DoAssemble(block, 0, 0), 0u) << what;
    NavTest::Machine machine;
    machine.run(block.Commands());
    for (uint32_t r = 0; r < 8; ++r)
        EXPECT_EQ(machine.g[8 + r], f.gprm(r)) << what << ": register " << r;
}

} // namespace sim_test
