// The navigation command assembler: an author's script becomes the 8-byte commands of a
// command-sequence PGC. Jump targets become PGC numbers through the DVD mapper; the author's
// registers 0-7 are GPRM 8-15, GPRM 0-7 belong to the compiler (relay registers, scratch, "Last
// Item" in GPRM 6 and "Last Track" in GPRM 7); register cells (bit fields of a register) are
// unpacked and packed with register arithmetic. Every command is made through NavCmd::Encode, so
// the assembled words decode to exactly the record they came from.
//
//     CScriptCodeBlock block;
//     CScriptAssembler assembler(scriptID, &mapper, kNavDomainVTSM);
//     if (const uint32_t status = assembler.DoAssemble(block, vts, ownerID))
//         return status;
//
// Without a mapper the commands are only counted (the script editor's line count). The HD DVD
// assembler (HDCompiler/CHDScriptAssembler.h) is this one with the HD DVD command forms.
#pragma once

#include "Compiler/CPGCI.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/adapter/CAbstractScriptCmd.h"

#include <cstdint>
#include <vector>

class CDVDMapper;
class DVDCompileProject;

enum E_NavDomain : int32_t {
    kNavDomainFP = 0,
    kNavDomainVTSM = 1, // the domain of the command-sequence PGCs; the only one assembled for
    kNavDomainVMGM = 2,
    kNavDomainVTS = 3,
};

// The commands of one script, byte 0 of a command in the most significant byte.
class CScriptCodeBlock {
public:
    void Clear() { mCommands.clear(); }
    void Append(uint64_t command) { mCommands.push_back(command); }
    size_t Size() const { return mCommands.size(); }
    uint64_t At(size_t i) const { return mCommands[i]; }
    const std::vector<uint64_t>& Commands() const { return mCommands; }

private:
    std::vector<uint64_t> mCommands;
};

// One script command being assembled.
class CScriptCmdAssembler {
public:
    static constexpr uint32_t kBufferSize = 25;
    static constexpr uint32_t kWrongKind = 22;     // the record is of another kind, or of no kind
    static constexpr uint32_t kNotAssembled = 21;  // appending a record that did not assemble

    // Assembles the record at once. lineTable (128 entries of 1-based lines) may be null: gotos
    // then go to line 1. project is only read for a pre-script's jump to its owner and may be null.
    // In the VMGM domain a relay is reached by link PGCN, elsewhere by a jump to the VMGM PGC.
    CScriptCmdAssembler(const CAbstractScriptCmd& cmd, E_NavDomain domain, uint8_t baseLine, const uint8_t* lineTable,
                        uint8_t vtsIndex, const CDVDMapper* mapper, uint16_t ownerTarget, DVDOID ownerID,
                        const DVDCompileProject* project = nullptr,
                        const CPGCCommandInstaller::CommandForms& forms = CPGCCommandInstaller::kDVDForms);

    uint32_t GetNumCmds() const { return mAssembled ? mNumCmds : 0; }
    uint32_t AppendToCmdBlock(CScriptCodeBlock& block) const;
    bool IsAssembled() const { return mAssembled; }
    uint32_t Status() const { return mStatus; }
    uint64_t Command(uint32_t i) const { return i < kBufferSize ? mBuffer[i] : 0; }

    // The record turned into a jump without compare to the target (a pre-script's last command).
    static void MakeJumpTo(const DVDCompileProject* project, DVDOID target, CAbstractScriptCmd& cmd);

private:
    // An operand as a command takes it: a register byte or an immediate.
    struct Operand {
        bool imm = false;
        uint16_t value = 0; // the immediate, or the register byte
    };

    uint32_t DoAssemble();
    uint32_t AssembleJumpCommand();
    uint32_t AssembleSetCommand();
    uint32_t AssembleGotoCommand();
    uint32_t AssembleSystemCommand();
    uint32_t AssembleResumeCommand();
    uint32_t AssembleGPRMModeCommand();
    uint32_t AssembleExitCommand();
    uint32_t AssembleExitPreScriptCommand();
    uint32_t AssembleJumpIndirectCommand();

    void Emit(uint64_t command);
    uint8_t NextLine() const { return uint8_t(mBaseLine + mNumCmds + 1); }
    static bool IsWhole(VirtualRegID reg) { return VirtualRegWidth(reg) >= 16 || VirtualRegWidth(reg) == 0; }
    static uint8_t AuthorReg(VirtualRegID reg) { return uint8_t((VirtualRegNumber(reg) & 7) + 8); }
    Operand Resolve(const NavArgument& arg) const;
    bool IsPartial(const NavArgument& arg) const { return arg.m_ArgType == NavArgument::kGPRM && !IsWhole(arg.m_GPRM); }
    void Set(uint32_t op, uint8_t dest, Operand src);
    void Extract(VirtualRegID cell, uint8_t into);
    void WriteBack(uint8_t from, VirtualRegID cell, bool mask);
    // Extractions of a compare that is not clean; then the compare's registers.
    void PrepareCompare();
    // [mov GPRM0, operand] for a jump-form compare; answers the second register.
    uint8_t JumpFormSecond();
    uint64_t LinkCompare(uint64_t command) const;
    uint64_t JumpCompare(uint64_t command, uint8_t second) const;
    // Starts a lifted compare: the conditional goto and the reserved skip.
    void BeginLiftedCompare();
    void EndLiftedCompare();

    CAbstractScriptCmd mCmd;
    const CPGCCommandInstaller::CommandForms* mForms;
    E_NavDomain mDomain;
    const CDVDMapper* mMapper;
    const DVDCompileProject* mProject;
    const uint8_t* mLineTable;
    uint8_t mBaseLine;
    uint8_t mVtsIndex;
    uint16_t mOwnerTarget;
    DVDOID mOwnerID;
    uint64_t mBuffer[kBufferSize] = {};
    uint8_t mNumCmds = 0;
    bool mAssembled = false;
    bool mOverflow = false;
    uint32_t mStatus = 0;

    // The compare as the command will carry it.
    bool mHasCompare = false;
    uint8_t mCmpReg1 = 0;
    Operand mCmpArg2;
    int mLiftedSkipSlot = -1;
};

class CScriptAssembler {
public:
    static constexpr uint32_t kMaxCommands = 128;
    static constexpr uint32_t kLineTableSize = 128;
    static constexpr uint32_t COMP_TOO_MANY_CMDS = 0xC1030021u;

    CScriptAssembler(DVDOID scriptID, const CDVDMapper* mapper, E_NavDomain domain, const DVDCompileProject* project,
                     const CPGCCommandInstaller::CommandForms& forms = CPGCCommandInstaller::kDVDForms);

    // The number of commands the script needs, each script command assembled on its own.
    uint16_t GetNumCommands() const;
    // The same count over records in hand (the script editor's count reads them from the model).
    static uint32_t CountCommands(const std::vector<CAbstractScriptCmd>& records, const CDVDMapper* mapper,
                                  E_NavDomain domain, const DVDCompileProject* project = nullptr,
                                  const CPGCCommandInstaller::CommandForms& forms = CPGCCommandInstaller::kDVDForms);
    // Replaces the block's contents by the script's commands; with an owner the script ends with a
    // jump to it. 0, the first failure, or COMP_TOO_MANY_CMDS (block empty) when the script needs
    // more commands than a command area holds.
    uint32_t DoAssemble(CScriptCodeBlock& block, uint8_t vtsIndex, DVDOID ownerID) const;

private:
    bool ReadCommand(uint32_t index, CAbstractScriptCmd& cmd) const;
    uint16_t OwnerTarget(DVDOID ownerID) const;

    DVDOID mScriptID;
    const CDVDMapper* mMapper;
    E_NavDomain mDomain;
    const DVDCompileProject* mProject;
    const CPGCCommandInstaller::CommandForms* mForms;
};
