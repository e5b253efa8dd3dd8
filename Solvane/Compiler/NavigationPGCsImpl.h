// The members of TNavigationPGCs (Compiler/CCompileControllerNavigation.h). Included by the one
// source file of each kind of disc, which instantiates the class for its kind.
#pragma once

#include "Compiler/CCompileControllerNavigation.h"
#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/DVDInterThreadMessenger.h"
#include "Compiler/FirstPlayLoopCheck.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <algorithm>

namespace NavigationPGCs {

// How many relays or routers serve the items, perRelay each, the last one the rest.
inline uint16_t relayCount(uint32_t items, uint32_t perRelay)
{
    return uint16_t((items + perRelay - 1) / perRelay);
}

} // namespace NavigationPGCs

template <class Kind>
void TNavigationPGCs<Kind>::Report(uint32_t code, int severity, const QString& text)
{
    if (!mMessenger)
        return;
    if (text.isEmpty()) {
        mMessenger->SendMessageCode(code, eCompilerTypeMessage(severity));
        return;
    }
    // The name is the message's argument ("%1$@") and stays the supplemental string of the failure.
    mMessenger->SetSupplementalErrorString(text);
    mMessenger->SendMessageCodeWithArgs(code, eCompilerTypeMessage(severity), text);
}

template <class Kind>
uint32_t TNavigationPGCs<Kind>::FirstCmdSeqIndex(uint32_t vts) const
{
    uint32_t first = 0;
    for (uint32_t v = 0; v < vts && v < mMapper.GetNumVTS(); ++v)
        first += mMapper.GetNumVTSCmdSeqs(v);
    return first;
}

template <class Kind>
int16_t TNavigationPGCs<Kind>::InstallVMGMJumpCmd(PGC* pgc, uint16_t kind, uint16_t number, uint16_t element, uint8_t flag)
{
    if (!pgc)
        return -1;
    uint8_t vts = 0;
    mMapper.TranslateVMGMToVTSMTarget(vts, kind, number, element);
    return pgc->InstallVMGMPreCmdJump(-1, kind, vts, number, element, flag);
}

template <class Kind>
uint32_t TNavigationPGCs<Kind>::CompileFirstPlay(bool ntsc, uint32_t numLanguages)
{
    if (!mFirstPlay)
        return 0;
    Kind::MarkFirstPlay(*mFirstPlay, ntsc);

    uint16_t kind = 0, number = 0, element = 0;
    DVDStreamSettingWord streams;
    if (!mMapper.GetFirstPlayTarget(kind, number, element, streams)) {
        Report(COMP_NO_FIRST_PLAY, eCompilerWarningMessage);
        return 0;
    }
    WarnOfEndlessFirstPlay();
    if (!streams) {
        InstallVMGMJumpCmd(mFirstPlay, kind, number, element, 1);
        return 0;
    }
    // The streams are set in title set 0's menu domain, whose setup PGC then jumps on.
    VtsmUnits* first = Vtsm(0);
    for (uint32_t lu = 0; lu < std::max<uint32_t>(numLanguages, 1); ++lu) {
        mFirstPlay->InstallFPSystemSetup();
        PGC* setup = first ? first->GetPGCI(uint16_t(lu), uint16_t(mMapper.GetVTSFPSetupPGC(0))) : nullptr;
        TSAssert(setup && "fpSetupPGC");
        if (!setup)
            continue;
        uint16_t relay = 0, k = kind, n = number, e = element, other = 0;
        mMapper.TranslateCrossVTSMTarget(0, relay, k, n, e, other);
        setup->InstallSystemSetupPGC(k, n, e, streams.bits(), relay);
    }
    return 0;
}

template <class Kind>
void TNavigationPGCs<Kind>::WarnOfEndlessFirstPlay()
{
    if (!mProject)
        return;
    const QStringList loop = FirstPlayLoopCheck::ScriptsOfEndlessLoop(
        *mProject, [this](DVDOID item) { return mMapper.PreScriptMapper().FindPreScript(item); });
    if (loop.isEmpty())
        return;
    QStringList quoted;
    for (const QString& name : loop)
        quoted << QStringLiteral("\"%1\"").arg(name);
    const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                               .localizedString(QStringLiteral("First_Play_Endless_Loop"), QStringLiteral(""),
                                                QStringLiteral("CompilerNonLegacyErrors"));
    const Platform::FormatArgList args{Platform::FormatArg(quoted.join(QStringLiteral(", ")))};
    DVDInterThreadMessenger::SendMessageStringForProject(mProject, format, &args, eCompilerWarningMessage);
}

template <class Kind>
uint32_t TNavigationPGCs<Kind>::CompileTitlePGC()
{
    if (mMessenger)
        mMessenger->SendMessageCodeWithArgs(COMP_CREATED_N_PGC_IN_VMG_LOG_MSG, eCompilerInformationMessage,
                                            int(mMapper.GetNumVMGMPGCs()));
    InstallVMGMRelayPGCs();
    uint16_t kind = 0, number = 0, element = 0, other = 0;
    if (!mMapper.GetTitleTarget(kind, number, element, other)) {
        TSAssert(false && "FALSE");
        return 0;
    }
    InstallVMGMJumpCmd(VmgmPGC(Mapper::GetVMGMTitlePGC()), kind, number, element, 0);
    return 0;
}

template <class Kind>
uint32_t TNavigationPGCs<Kind>::InstallVMGMRelayPGCs()
{
    const uint32_t titles = mMapper.GetNumTitles();
    for (uint16_t i = 0; i < NavigationPGCs::relayCount(titles, kPerRelay); ++i)
        if (PGC* relay = VmgmPGC(Mapper::GetVMGMMovieRelay1PGC() + i))
            relay->InstallVMGMMovieRelay(i, uint16_t(kPerRelay * i), uint16_t(std::min<uint32_t>(kPerRelay, titles - kPerRelay * i)),
                                         uint16_t(Mapper::GetVMGMMovieRelay1PGC() + 1));

    const uint32_t numVts = mMapper.GetNumVTS();
    std::vector<uint32_t> firstMenus(numVts + 1, 0), firstCmdSeqs(numVts + 1, 0);
    for (uint32_t v = 0; v <= numVts; ++v) {
        firstMenus[v] = v < numVts ? mMapper.GetVTSFirstMenuIndex(v) : mMapper.GetNumMenus();
        firstCmdSeqs[v] = FirstCmdSeqIndex(v);
    }
    for (uint16_t i = 0; i < NavigationPGCs::relayCount(numVts, kPerRelay); ++i) {
        const uint16_t count = uint16_t(std::min<uint32_t>(kPerRelay, numVts - kPerRelay * i));
        if (PGC* relay = VmgmPGC(Mapper::GetVMGMMenuRelay1PGC() + i))
            relay->InstallVMGMMenuRelay(firstMenus.data(), i, uint16_t(kPerRelay * i), count);
        if (PGC* relay = VmgmPGC(Mapper::GetVMGMCmdSeqRelay1PGC() + i))
            relay->InstallVMGMCmdSeqRelay(firstCmdSeqs.data(), i, uint16_t(kPerRelay * i), count);
    }

    // The limits at which the T16 router hands a number to the second menu or command-sequence relay.
    const uint32_t split = numVts <= kPerRelay ? numVts : kPerRelay;
    if (PGC* router = VmgmPGC(Mapper::GetVMGMT16RouterPGC()))
        router->InstallVMGMT16Router(Mapper::GetVMGMMovieRelay1PGC(), Mapper::GetVMGMMenuRelay1PGC(),
                                     Mapper::GetVMGMCmdSeqRelay1PGC(), uint16_t(firstMenus[split]),
                                     uint16_t(firstCmdSeqs[split]));
    return 0;
}

template <class Kind>
uint32_t TNavigationPGCs<Kind>::CompileVMGMTargetPGCs()
{
    for (uint16_t i = 0; i < mMapper.GetNumVMGMTargetPGCs(); ++i) {
        uint16_t kind = 0, number = 0, element = 0;
        mMapper.GetVMGMTargetPGC(i, kind, number, element);
        PGC* pgc = VmgmPGC(Mapper::GetVMGMFirstEndPGC() + i);
        const CDVDTargetManager::Target* t = mMapper.TargetManager().GetTarget(i);
        const DVDStreamSettingWord streams(t ? t->systemSetting : 0);
        if (!pgc || !streams) {
            InstallVMGMJumpCmd(pgc, kind, number, element, 0);
            continue;
        }
        // The target of a button shown during a movie that also sets streams: set them, then jump.
        PGC::SetSystemCmdType(pgc->mCmdt.mPre[0], streams.bits());
        uint8_t vts = 0;
        mMapper.TranslateVMGMToVTSMTarget(vts, kind, number, element);
        pgc->mCmdt.SetNumPre(uint16_t(pgc->InstallVMGMPreCmdJump(1, kind, vts, number, element, 0)));
    }
    return 0;
}

template <class Kind>
uint32_t TNavigationPGCs<Kind>::InstallVTSRouterPGCs(uint32_t numLanguages)
{
    struct RouterKind {
        bool menus;
    };
    for (uint32_t lu = 0; lu < std::max<uint32_t>(numLanguages, 1); ++lu) {
        for (uint32_t v = 0; v < mMapper.GetNumVTS(); ++v) {
            VtsmUnits* units = Vtsm(v);
            if (!units)
                continue;
            for (const RouterKind kind : {RouterKind{true}, RouterKind{false}}) {
                const uint32_t n = kind.menus ? mMapper.GetNumVTSMenus(v) : mMapper.GetNumVTSCmdSeqs(v);
                if (n == 0)
                    continue;
                const uint32_t f = kind.menus ? mMapper.GetVTSFirstMenuIndex(v) : FirstCmdSeqIndex(v);
                std::vector<uint32_t> table(n);
                for (uint32_t j = 0; j < n; ++j)
                    table[j] = kind.menus ? mMapper.GetVTSMenuPGC(f + j) : mMapper.GetVTSCmdSeqPGC(f + j);
                const uint32_t routers =
                    kind.menus ? mMapper.GetVTSNumMenuRouterPGCs(v) : mMapper.GetVTSNumCmdSeqRouterPGCs(v);
                const uint32_t firstRouter =
                    kind.menus ? mMapper.GetVTSMenuRouterPGC(v, 0) : mMapper.GetVTSCmdSeqRouterPGC(v, 0);
                const bool huge = n >= kHugeRouterLimit;
                for (uint32_t k = 0; k < routers; ++k) {
                    PGC* router = units->GetPGCI(uint16_t(lu), uint16_t(firstRouter + k));
                    if (!router)
                        continue;
                    if (huge && k == 0) {
                        if (kind.menus)
                            router->InstallHugeMenuRouter(f, uint16_t(routers - 1), firstRouter, kPerRouter);
                        else
                            router->InstallHugeCmdSeqRouter(f, uint16_t(routers - 1), firstRouter, kPerRouter);
                        continue;
                    }
                    const uint32_t block = huge ? k - 1 : k;
                    if (kPerRouter * block >= n)
                        continue;
                    const uint16_t count = uint16_t(std::min<uint32_t>(kPerRouter, n - kPerRouter * block));
                    const uint32_t* targets = table.data() + kPerRouter * block;
                    if (!huge && k == 0) {
                        if (kind.menus)
                            router->InstallFirstMenuRouter(f, count, targets, uint16_t(routers), firstRouter, kPerRouter);
                        else
                            router->InstallFirstCmdSeqRouter(f, count, targets, uint16_t(routers), firstRouter,
                                                             kPerRouter);
                    } else if (kind.menus) {
                        router->InstallMenuRouter(f, kPerRouter * block, count, targets);
                    } else {
                        router->InstallCmdSeqRouter(f, kPerRouter * block, count, targets);
                    }
                }
            }
        }
    }
    return 0;
}

template <class Kind>
uint32_t TNavigationPGCs<Kind>::InstallNavCmdSequence(PGC* pgc, uint8_t vts, DVDOID scriptID, Domain domain,
                                                uint8_t preCommands, DVDOID owner)
{
    TSAssert(pgc && "aPGC");
    if (!pgc || !mProject || mProject->getNumScriptCommands(scriptID) == 0)
        return 0;
    typename Kind::Assembler assembler(scriptID, &mMapper, domain, mProject);
    CScriptCodeBlock block;
    if (const uint32_t status = assembler.DoAssemble(block, vts, owner)) {
        // Too long for a command area: the full count, so that the caller fails by name.
        if (status == Kind::Assembler::COMP_TOO_MANY_CMDS)
            return std::max<uint32_t>(assembler.GetNumCommands(), CPGC_CMDT::kSlots + 1);
        return 0;
    }
    if (block.Size() > CPGC_CMDT::kSlots)
        return uint32_t(block.Size());
    NAV_CMD* area = preCommands ? pgc->mCmdt.mPre : pgc->mCmdt.mPost;
    for (size_t i = 0; i < block.Size(); ++i)
        for (int b = 0; b < 8; ++b)
            area[i][size_t(b)] = uint8_t(block.At(i) >> (56 - 8 * b));
    if (preCommands)
        pgc->mCmdt.SetNumPre(uint16_t(block.Size()));
    else
        pgc->mCmdt.SetNumPost(uint16_t(block.Size()));
    return uint32_t(block.Size());
}

template <class Kind>
uint32_t TNavigationPGCs<Kind>::CompileCmdSeqPGCs(uint8_t vts, uint32_t numLanguages)
{
    const uint32_t count = mMapper.GetNumVTSCmdSeqs(vts);
    if (count == 0)
        return 0;
    Report(COMP_MENU_PGC_LOG_MSG, eCompilerInformationMessage);
    const uint32_t first = FirstCmdSeqIndex(vts);
    const uint32_t scripts = mMapper.GetNumVTSScripts(vts);
    const std::vector<PreScriptEntry>& preScripts = mMapper.PreScriptMapper().GetEntries(vts);
    VtsmUnits* units = Vtsm(vts);
    uint32_t status = 0;
    for (uint32_t lu = 0; lu < std::max<uint32_t>(numLanguages, 1); ++lu) {
        for (uint32_t k = 0; k < count; ++k) {
            DVDOID script = 0, owner = 0;
            if (k < scripts) {
                script = mMapper.GetSortedScriptID(first + k);
            } else if (k - scripts < preScripts.size()) {
                script = preScripts[k - scripts].script;
                owner = preScripts[k - scripts].owner;
                // The command-sequence space holds the owner at a pre-script's place.
                if (mMapper.GetSortedScriptID(first + k) != owner)
                    _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                      QStringLiteral("Assertion failed: %s"),
                                      "mDVDMapper.GetSortedPreScriptParentID(index+startIndex) == preScriptJumpTarget");
            }
            const QString name = mProject ? mProject->getScriptName(script) : QString();
            if (mMessenger)
                mMessenger->SetSupplementalErrorString(name);
            PGC* pgc = units ? units->GetPGCI(uint16_t(lu), uint16_t(mMapper.GetVTSCmdSeqPGC(first + k))) : nullptr;
            TSAssert(pgc && "cmdSeqPGC");
            if (!pgc)
                continue;
            if (InstallNavCmdSequence(pgc, vts, script, Kind::kMenuDomain, 1, owner) > CPGC_CMDT::kSlots) {
                Report(COMP_TOO_MANY_CMDS_LOG_MSG, eCompilerErrorMessage, name);
                status = COMP_TOO_MANY_CMDS;
            }
        }
    }
    return status;
}
