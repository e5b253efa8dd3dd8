// The navigation program chains of a build, DVD-Video or HD DVD: the first-play PGC, the VMGM title PGC, the relays and
// the T16 router of the VMGM, one VMGM PGC per jump target, the menu and command-sequence routers of
// every VTSM and the command-sequence PGCs. They give every jump target an address reachable from
// any domain. Where each PGC lies is the mapper's decision; the tables must have their sizes.
//
//     CNavigationPGCs nav(mapper, project, &messenger);
//     nav.SetTables(&vmgmUnits, &firstPlayPGC, {&vts1Menus, &vts2Menus});
//     nav.CompileFirstPlay();
//     nav.CompileTitlePGC();
//
// Relay registers: GPRM 1 menu index + 1, GPRM 2 command-sequence index + 1 or a 16-bit target,
// GPRM 3 title number, GPRM 4 menu entry value, GPRM 5 chapter number.
#pragma once

#include "Compiler/CPGCITables.h"
#include "Compiler/CScriptAssembler.h"

#include <QString>

#include <cstdint>
#include <vector>

class CDVDCompileMessenger;
class CDVDMapper;
class DVDCompileProject;

// The navigation PGCs over one kind of disc's tables: Kind names the program chain, the VMGM and VTSM
// unit tables, the mapper, the script assembler and its domain type, and says what differs between
// the discs (DVDNavKind below; the HD DVD build has its own). The members are defined in
// Compiler/NavigationPGCsImpl.h and instantiated once per kind.
template <class Kind>
class TNavigationPGCs {
public:
    using PGC = typename Kind::PGC;
    using VmgmUnits = typename Kind::VmgmUnits;
    using VtsmUnits = typename Kind::VtsmUnits;
    using Mapper = typename Kind::Mapper;
    using Domain = typename Kind::Domain;

    static constexpr uint32_t COMP_TOO_MANY_CMDS = 0xC1030021u;
    static constexpr uint32_t COMP_NO_FIRST_PLAY = 0x4103002Fu;
    static constexpr uint32_t COMP_CREATED_N_PGC_IN_VMG_LOG_MSG = 0x4103000Bu;
    static constexpr uint32_t COMP_MENU_PGC_LOG_MSG = 0x4103000Fu;
    static constexpr uint32_t COMP_TOO_MANY_CMDS_LOG_MSG = 0x41030035u;
    // Titles a movie relay serves, title sets a menu or command-sequence relay serves, PGCs a
    // VTSM router serves.
    static constexpr uint16_t kPerRelay = 50, kPerRouter = 100;
    static constexpr uint32_t kHugeRouterLimit = 1000;

    TNavigationPGCs(const Mapper& mapper, const DVDCompileProject* project, CDVDCompileMessenger* messenger)
        : mMapper(mapper), mProject(project), mMessenger(messenger)
    {
    }

    // The VMGM's unit table (language unit 0 holds the navigation PGCs), the VMGI's first-play PGC
    // and the VTSM unit table of every title set in title-set order.
    void SetTables(VmgmUnits* vmgm, PGC* firstPlay, std::vector<VtsmUnits*> vtsm)
    {
        mVmgm = vmgm;
        mFirstPlay = firstPlay;
        mVtsm = std::move(vtsm);
    }

    uint32_t CompileFirstPlay(bool ntsc, uint32_t numLanguages);
    uint32_t CompileTitlePGC();
    uint32_t InstallVMGMRelayPGCs();
    uint32_t CompileVMGMTargetPGCs();
    uint32_t InstallVTSRouterPGCs(uint32_t numLanguages);
    // 0 or COMP_TOO_MANY_CMDS when a script needs more commands than a command area holds.
    uint32_t CompileCmdSeqPGCs(uint8_t vts, uint32_t numLanguages);
    // The number of commands written (0 for none or a script that does not assemble); a count over
    // the command area's 128 slots writes nothing.
    uint32_t InstallNavCmdSequence(PGC* pgc, uint8_t vts, DVDOID scriptID, Domain domain, uint8_t preCommands,
                                   DVDOID owner);
    // The mapper never lists temporary-parental jumps: nothing to make.
    uint32_t CompileTmpParentalPGCs() { return 0; }
    int16_t InstallVMGMJumpCmd(PGC* pgc, uint16_t kind, uint16_t number, uint16_t element, uint8_t flag);

    // The first global command-sequence index of a title set.
    uint32_t FirstCmdSeqIndex(uint32_t vts) const;

private:
    PGC* VmgmPGC(uint32_t pgc) { return mVmgm ? mVmgm->GetPGCI(0, uint16_t(pgc)) : nullptr; }
    VtsmUnits* Vtsm(uint32_t vts) { return vts < mVtsm.size() ? mVtsm[vts] : nullptr; }
    void Report(uint32_t code, int severity, const QString& text = {});
    // The build log's warning when the first play runs into scripts that nothing leaves.
    void WarnOfEndlessFirstPlay();

    const Mapper& mMapper;
    const DVDCompileProject* mProject;
    CDVDCompileMessenger* mMessenger;
    VmgmUnits* mVmgm = nullptr;
    PGC* mFirstPlay = nullptr;
    std::vector<VtsmUnits*> mVtsm;
};

// The DVD-Video tables.
struct DVDNavKind {
    using PGC = CPGCI;
    using VmgmUnits = CVmgmPgciUT;
    using VtsmUnits = CVtsmPgciUT;
    using Mapper = CDVDMapper;
    using Assembler = CScriptAssembler;
    using Domain = E_NavDomain;
    static constexpr Domain kMenuDomain = kNavDomainVTSM;
    // The first-play PGC's frame-rate bits.
    static void MarkFirstPlay(CPGCI& pgc, bool ntsc);
};

using CNavigationPGCs = TNavigationPGCs<DVDNavKind>;
extern template class TNavigationPGCs<DVDNavKind>;
