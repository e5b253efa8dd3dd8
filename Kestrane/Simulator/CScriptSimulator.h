// CScriptSimulator: runs one navigation script of the project the way a player runs the compiled
// commands: a program counter walks the script's commands, one command per step; a command may
// carry a compare that decides whether it runs; it changes registers and goes on, moves the program
// counter, or ends the script with a jump, a resume, an exit or an exit from a pre-script.
//
//   CScriptSimulator sim(&engine, project);
//   if (sim.InitSimulation(scriptID, engine.GetRegisters()) == 0)
//       while (sim.StepSimulation() == kStepGoesOn) ...   // one step per engine tick
//
// Commands are read from the project when they run, so edits take effect at the next execution.
// Registers are read from the register file and written through the engine, which tells the
// register rows and the log. Object ids travel in registers in the 32-bit target form: the
// mapper's 16-bit jump target plus bit 16 for the object itself.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/adapter/CAbstractScriptCmd.h"

#include <cstdint>

class CNavRegisters;
class CSimulatorEngine;
class DVDProject;

class CScriptSimulator {
public:
    enum State : int32_t { kRunning = 1, kJump = 2, kResume = 3, kExit = 4, kExitPreScript = 5 };
    enum StepResult : uint32_t { kStepGoesOn = 0, kStepEnded = 1, kStepRanPastEnd = 2, kStepUnknownCommand = 3 };
    // The program counter is 8 bits wide.
    static constexpr uint32_t kMaxCommands = 255;
    static constexpr uint32_t kObjectItselfBit = 0x10000;

    CScriptSimulator(CSimulatorEngine* engine, DVDProject* project);

    // 0, kStatusBadArgument (no script, no register file, no project, or a script longer than the
    // program counter reaches, which is also logged) or kStatusNoCommands.
    uint32_t InitSimulation(DVDOID scriptID, CNavRegisters* registers);
    uint32_t StepSimulation();
    // Runs one command record at the program counter (what a step does once it has read the
    // command from the project); the step's answer.
    uint32_t RunCommand(const CAbstractScriptCmd& cmd);

    uint32_t OidTypeToT32(DVDOID oid) const;
    DVDOID T32ToOidType(uint32_t target) const;

    // The operation on destination d and source v (the register write cuts the result to 16 bits).
    uint32_t ExecuteOperation(uint32_t d, uint32_t v, int32_t operation) const;

    int32_t mState = kRunning;
    DVDOID mScriptID = 0;
    DVDOID mJumpTargetID = 0;
    uint8_t mPC = 0;
    uint8_t mNumCommands = 0;
    uint8_t mJumpIsLoop = 0;

private:
    bool IsCompareTrue(const CAbstractScriptCmd& cmd) const;
    uint32_t GetArgumentValue(const NavArgument& arg) const;
    // Writes a cell through the engine; false (logged) for a cell the register file cannot hold.
    bool WriteCell(VirtualRegID reg, uint32_t value);
    DVDOID CellOID(VirtualRegID reg) const;
    void ExecuteSet(const CAbstractScriptCmd& cmd);
    void ExecuteJump(const CAbstractScriptCmd& cmd);
    void ExecuteSystemStream(const CAbstractScriptCmd& cmd);
    // Title number of a track by its global index: every track counts one, then one per story.
    uint32_t TitleNumberOfTrack(uint32_t globalIndex) const;
    void LogSkipped(const char* why) const;

    CSimulatorEngine* mEngine;
    DVDProject* mProject;
    CNavRegisters* mRegisters = nullptr;
};
