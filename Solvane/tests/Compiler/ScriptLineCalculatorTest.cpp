#include "Compiler/CScriptAssembler.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "Compiler/ScriptLineCalculator.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/DVDConstantStrings.h"
#include "Runtime/MainThread.h"

#include <gtest/gtest.h>

// The script editor's count and the assembler agree, command kind by command kind, on a script of
// the model read through the adapter.
TEST(ScriptLineCalculator, CountsAsTheAssemblerDoes)
{
    auto project = DVDProject::createProject();
    project->createNewEmptyDisk();
    DVDDiskInterface disc(*project);
    DVDScriptInterface scripts(*project);
    DVDScriptCmdInterface cmds(*project);
    const DVDOID menu = disc.newMenu(~0u);
    const DVDOID script = disc.newScript(~0u);
    const DVDOID other = disc.newScript(~0u);
    ASSERT_TRUE(menu && script && other);
    const auto add = [&](int32_t type, DVDOID target = 0) {
        const DVDOID id = scripts.newScriptCommand(script, -1);
        cmds.setScriptCmdType(id, type);
        if (target)
            cmds.setScriptCmdJumpTarget(id, target);
        Platform::EndOfTurnQueue::instance().drain();
    };
    EXPECT_EQ(ScriptLineCalculator::getNumScriptCommands(*project, script), scripts.getNumScriptCommands(script));
    add(DVDScriptCommand::kJump, menu);      // entry, menu, relay
    add(DVDScriptCommand::kJump, other);     // sequence, relay
    add(DVDScriptCommand::kGoto);            // 1
    add(DVDScriptCommand::kExitPreScript);   // nothing without an owner
    add(DVDScriptCommand::kSetGPRM);         // 1

    // The assembler over the same records, held in memory.
    DVDCompileProjectInMemory memory;
    DVDCompileProjectInMemory::Object s;
    s.classID = eDVDScript_CLASSID;
    const DVDOID copy = memory.add(s);
    for (uint32_t i = 0; i < scripts.getNumScriptCommands(script); ++i)
        memory.addScriptCommand(copy, CAbstractScriptCmd(*project, scripts.getScriptCommandID(script, i)));
    const CScriptAssembler assembler(copy, nullptr, kNavDomainVTSM, &memory);
    CScriptCodeBlock block;
    ASSERT_EQ(assembler.DoAssemble(block, 0, 0), 0u);

    const unsigned long count = ScriptLineCalculator::getNumScriptCommands(*project, script);
    EXPECT_EQ(count, 1u + 3 + 2 + 1 + 0 + 1); // a new script starts with one "Nop"
    EXPECT_EQ(count, assembler.GetNumCommands());
    EXPECT_EQ(count, block.Size());
}
