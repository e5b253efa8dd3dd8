// The command side of a menu's compile, shared by the DVD-Video menu compiler (CDVDMenuCompiler) and
// the HD DVD one (HDCompiler/CHDDVDMenuCompiler): the resume and entry commands of the menu PGC, its
// pre-condition, the button routers and each button's jump, the go-up PGC, the time-out jump and
// the detour through a transition PGC, and the still-time rules of the menu's cells. The program
// chain type (CPGCI or CHDPGCI) chooses the command forms; the steps and their order are the same.
//
//     TMenuCommandCompile<CHDPGCI> commands(ctx, [&](uint32_t p) { return unitTable.GetPGCI(l, p); });
//     if (const uint32_t status = commands.InstallEntry(*menuPGC, twoCell)) return status;
//     if (const uint32_t status = commands.InstallButtonRouters(48)) return status;
#pragma once

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CPGCI.h"
#include "Compiler/DVDCompileProject.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// Where a button's rectangle lands in the letterbox and pan-scan forms of a 16:9 menu: letterbox
// squeezes lines into three quarters of the height, centred; pan-scan widens the middle three
// quarters of the columns to the whole width, limited to 0 ... width.
namespace MenuOverlayGeometry {
constexpr double kMorphFactor = 0.75;
inline int64_t LetterboxLine(int64_t line, int64_t height)
{
    const int64_t d = (height - int64_t(double(height) * kMorphFactor)) / 2;
    return int64_t(double(line) * kMorphFactor) + d;
}
inline int64_t PanScanColumn(int64_t column, int64_t width)
{
    const int64_t c = width / 2;
    return std::clamp<int64_t>(c + int64_t(double(column - c) / kMorphFactor), 0, width);
}
} // namespace MenuOverlayGeometry

// The subpicture representations of a menu's aspect ratio (0 4:3; 1 16:9 with letterbox; 2 with
// pan-scan; 3 with both), one per subpicture stream: 0 4:3, 1 wide, 2 letterbox, 4 pan-scan. Answers
// their count (1 to 3); the unused entries are 0.
inline uint8_t MenuAspectRepresentations(uint32_t aspectRatio, uint32_t reps[3])
{
    reps[0] = reps[1] = reps[2] = 0;
    switch (aspectRatio) {
    case 1: reps[0] = 1; reps[1] = 2; return 2;
    case 2: reps[0] = 1; reps[1] = 4; return 2;
    case 3: reps[0] = 1; reps[1] = 2; reps[2] = 4; return 3;
    default: return 1;
    }
}

// A menu's overlay picture as its subpicture shows it, at the menu's own resolution (width x height
// over white): of a layered picture only the menu's chosen overlay layer, a flat picture whole.
inline std::shared_ptr<Platform::Image> MenuOverlayImage(const DVDCompileProject& project, DVDOID menu,
                                                         DVDOID overlay, int32_t width, int32_t height, bool wide)
{
    const std::shared_ptr<DVDBitset> layers = DVDBitset::createDVDBitset();
    layers->set(project.getSelectedOverlayLayer(menu), true);
    if (std::shared_ptr<Platform::Image> picture =
            project.getLayeredPictureScaleImage(menu, overlay, *layers, width, height, 0xFFFFFFFFu, false, wide))
        return picture;
    return project.getPictureAssetScaleImage(overlay, width, height, 0xFFFFFFFFu, false, wide);
}

// What every step reads: the project, the mapper, the menu and where messages go.
struct MenuCompileContext {
    DVDCompileProject* project = nullptr;
    CDVDMapper* mapper = nullptr;
    CDVDCompileMessenger* messenger = nullptr;
    uint32_t menuIndex = 0;
    DVDOID menuID = 0;
    uint8_t vtsIndex = 0;
};

// The still times of a menu's cells: a time-out without a loop holds each cell for the time-out, a
// loop plays on (0), neither holds for ever (255). A two-cell menu's first cell always plays on.
struct MenuStillTimes {
    uint8_t first = 255;
    uint8_t second = 255;
    bool timeout = false;
    bool loop = false;
    // Neither a time-out nor a loop while the menu's end state asks to go somewhere.
    bool missingTimeoutTarget = false;

    static MenuStillTimes For(const DVDCompileProject& project, DVDOID menu, bool twoCell)
    {
        MenuStillTimes t;
        t.timeout = project.isMenuValidTimeout(menu);
        t.loop = project.isMenuValidLoop(menu);
        if (t.timeout && !t.loop)
            t.second = project.getMenuTimeoutValue(menu);
        else if (t.loop)
            t.second = 0;
        else
            t.missingTimeoutTarget = project.getMenuPlaybackEndState(menu) == 1;
        t.first = twoCell ? 0 : t.second;
        return t;
    }
};

template <class PGC>
class TMenuCommandCompile {
public:
    static constexpr uint32_t COMP_TOO_MANY_BUTTONS_ERR = 0xC103000Au;
    static constexpr uint32_t COMP_INTERNAL_ERR = 0xC1030006u;
    static constexpr uint32_t COMP_NO_ALT_PRECON_TARGET_LOG_MSG = 0x41030042u;
    static constexpr uint32_t COMP_INCOMPLETE_TRANSITION_LOG_MSG = 0x41030040u;
    // Buttons one inline router PGC dispatches.
    static constexpr uint32_t kButtonsPerRouter = 25;

    // lookup: the PGC of a number in the language unit being compiled (null when there is none).
    TMenuCommandCompile(const MenuCompileContext& context, std::function<PGC*(uint32_t)> lookup)
        : mCtx(context), mPGC(std::move(lookup))
    {
    }

    PGC* MenuPGC() const { return mPGC(mCtx.mapper->GetVTSMenuPGC(mCtx.menuIndex)); }

    // The title set's resume PGC, the menu PGC's entry commands (pre-selection, target word, default
    // button), its user operations and its pre-condition.
    uint32_t InstallEntry(PGC& pgc, bool twoCell)
    {
        DVDCompileProject& project = *mCtx.project;
        CDVDMapper& mapper = *mCtx.mapper;
        if (PGC* resume = mPGC(mapper.GetVTSResumePGC(mCtx.vtsIndex)))
            resume->InstallResumePGC(uint16_t(CDVDMapper::GetVMGMMovieRelay1PGC()));
        uint8_t source = 0;
        uint16_t increment = 0;
        switch (project.getMenuPreSelectSource(mCtx.menuID)) {
        case 1: source = 1; increment = 1; break;
        case 2: source = 2; increment = 1; break;
        case 3: source = 3; increment = 0; break;
        default: break;
        }
        uint16_t target = 0;
        mapper.MapObjectToTarget16(mCtx.menuID, target, 0);
        uint16_t defaultButton = 0;
        if (const DVDOID button = project.getMenuDefaultButton(mCtx.menuID)) {
            const int32_t index = project.getMenuDVDButtonIndex(mCtx.menuID, button);
            defaultButton = index < 0 ? 0 : uint16_t(index & 0xFF);
        }
        if (const uint32_t status = pgc.InstallMenuPreCmd(mapper.GetVTSMenuPGC(mCtx.menuIndex), mCtx.menuIndex,
                                                          source, source != 0, target, increment, defaultButton,
                                                          twoCell))
            return status;
        pgc.SetUOP(project.getMenuUOPs(mCtx.menuID));
        return InstallPreCondition(pgc);
    }

    uint32_t InstallPreCondition(PGC& pgc)
    {
        DVDCompileProject& project = *mCtx.project;
        CDVDMapper& mapper = *mCtx.mapper;
        if (mapper.IsMenuCondJumpTargetMissing(mCtx.menuIndex)) {
            mCtx.messenger->SetSupplementalErrorString(project.getMenuName(mCtx.menuID));
            mCtx.messenger->SendMessageCodeWithArgs(COMP_NO_ALT_PRECON_TARGET_LOG_MSG, eCompilerWarningMessage,
                                                    project.getMenuName(mCtx.menuID));
            return 0;
        }
        const DVDOID condition = project.getMenuPreConditionID(mCtx.menuID);
        uint16_t kind = 0, number = 0, element = 0;
        if (!condition || !project.isPreConditionEnabled(condition) ||
            !mapper.GetMenuCondJumpTarget(mCtx.menuIndex, kind, number, element))
            return 0;
        const int32_t reg = project.getPreConditionRegisterNumber(condition);
        uint16_t value = project.getPreConditionRightValue(condition);
        uint16_t op = project.getPreConditionCompareOperator(condition);
        uint16_t code = uint16_t(reg);
        if (reg == 8) {
            value = uint16_t(value << 10);
        } else if (reg == 2) {
            value = uint16_t(value | 0x40);
        } else if (reg == 4 || reg == 5) {
            const uint16_t title = value == 0 ? 0 : value <= 99 ? uint16_t(value - 1) : 98;
            value = CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetTitle, title, 0);
            code = 0xE3;
        } else if (reg == 100) {
            code = 14;
            value = 0x0C00;
            op = 0;
        }
        uint16_t relay = 0, other = 0;
        mapper.TranslateCrossVTSMTarget(mapper.GetMenuVTSNum(mCtx.menuIndex), relay, kind, number, element, other);
        return pgc.InsertMenuPreCondition(code, value, op, kind, number, element, relay);
    }

    // The inline routers (25 buttons each) and every button's jump; COMP_TOO_MANY_BUTTONS_ERR, before
    // anything is written, for more than maxButtons.
    uint32_t InstallButtonRouters(uint32_t maxButtons)
    {
        DVDCompileProject& project = *mCtx.project;
        CDVDMapper& mapper = *mCtx.mapper;
        const uint32_t n = project.getNumMenuDVDButtons(mCtx.menuID);
        if (n > maxButtons)
            return COMP_TOO_MANY_BUTTONS_ERR;
        const uint32_t router2Index = n > kButtonsPerRouter ? mapper.GetMenuButtonPGC(mCtx.menuIndex, kButtonsPerRouter) : 0;
        PGC* router1 = mPGC(mapper.GetMenuButtonPGC(mCtx.menuIndex, 0));
        PGC* router2 = n > kButtonsPerRouter ? mPGC(router2Index) : nullptr;
        if (n > 0) {
            if (!router1 || (n > kButtonsPerRouter && !router2))
                return COMP_INTERNAL_ERR;
            if (const uint32_t status = router1->InstallInlineButtonRouter1(
                    uint16_t(std::min(n, kButtonsPerRouter)), router2 ? router2Index : 0))
                return status;
            if (router2)
                if (const uint32_t status = router2->InstallInlineButtonRouter2(uint16_t(n - kButtonsPerRouter)))
                    return status;
        }
        const uint16_t vts = mapper.GetMenuVTSNum(mCtx.menuIndex);
        for (uint32_t i = 0; i < n; ++i) {
            PGC* router = mPGC(mapper.GetMenuButtonPGC(mCtx.menuIndex, i));
            if (!router)
                return COMP_INTERNAL_ERR;
            uint16_t kind = 0, number = 0, element = 0, other = 0, relay = 0;
            DVDStreamSettingWord streams;
            if (mapper.GetMenuButtonTarget(mCtx.menuIndex, i, kind, number, element, streams)) {
                other = streams.bits();
                mapper.TranslateCrossVTSMTarget(vts, relay, kind, number, element, other);
                if (const uint32_t status = RouteThroughTransition(project.getMenuDVDButtonID(mCtx.menuID, i), false,
                                                                   kind, number, element, other, relay))
                    return status;
            } else if (mapper.GetNumMenus() > 0) {
                // No target: the button comes back to this menu with itself highlighted.
                kind = 0;
                number = uint16_t(mCtx.menuIndex);
                element = uint16_t(i);
                other = 0;
                mapper.TranslateCrossVTSMTarget(vts, relay, kind, number, element, other);
            } else {
                continue;
            }
            if (const uint32_t status = router->InstallInlineVTSMButtonJump(uint16_t(i % kButtonsPerRouter), kind,
                                                                            number, element, other, relay))
                return status;
        }
        return 0;
    }

    // When the button (or, for a time-out, the menu) has a transition PGC: that PGC's post-commands
    // jump to the target, and the target becomes the transition PGC. 0 or a failure.
    uint32_t RouteThroughTransition(DVDOID source, bool timeout, uint16_t& kind, uint16_t& number, uint16_t& element,
                                    uint16_t& other, uint16_t& relay)
    {
        DVDCompileProject& project = *mCtx.project;
        const uint32_t vts = mCtx.mapper->GetMenuVTSNum(mCtx.menuIndex);
        const uint32_t transitionPGC = mCtx.mapper->GetTransitionPGC(source, vts);
        if (transitionPGC == 0) {
            const DVDOID transition = timeout ? project.getMenuTransitionID(source) : project.getButtonTransitionID(source);
            if (transition && project.isActualIncompleteTransition(transition))
                mCtx.messenger->SendMessageCodeWithArgs(COMP_INCOMPLETE_TRANSITION_LOG_MSG, eCompilerWarningMessage,
                                                        project.getMenuName(mCtx.menuID));
            return 0;
        }
        // The transition plays first; at its end it goes where the button (or the time-out) would have.
        PGC* pgc = mPGC(transitionPGC);
        if (!pgc)
            return COMP_INTERNAL_ERR;
        if (timeout)
            pgc->InstallTimeoutMenuPostJump(kind, number, element, other, relay);
        else
            pgc->InstallVTSPostCommandJump(-1, kind, number, element, other, relay, 0);
        kind = CDVDMapper::kTargetCmdSeq; // a link to a PGC of this title set's menu domain
        number = uint16_t(transitionPGC);
        element = other = relay = 0;
        return 0;
    }

    // The menu PGC's go-up PGC; a go-up PGC in another title set jumps on to the menu's go-up target.
    uint32_t InstallGoUp()
    {
        CDVDMapper& mapper = *mCtx.mapper;
        PGC* pgc = MenuPGC();
        if (!pgc)
            return COMP_INTERNAL_ERR;
        const std::optional<uint32_t> goUp = mapper.GetVTSGoUpPGC(mCtx.menuIndex);
        if (!goUp)
            return 0; // no go-up target: the return key finds no go-up PGC
        pgc->InstallGoUpPGC(uint16_t(*goUp));
        if (mapper.IsCrossVTSGoUpPGC(mCtx.menuIndex)) {
            uint16_t kind = 0, number = 0, element = 0, other = 0, relay = 0;
            PGC* goUpPGC = mPGC(*goUp);
            if (goUpPGC && mapper.GetMenuGoUpTarget(mCtx.menuIndex, kind, number, element, other)) {
                mapper.TranslateCrossVTSMTarget(mapper.GetMenuVTSNum(mCtx.menuIndex), relay, kind, number, element,
                                                other);
                goUpPGC->InstallVTSPreCommandJump(-1, kind, number, element, other, relay, 0);
            }
        }
        return 0;
    }

    // The time-out jump in the menu PGC's post-commands (through the menu's transition, if any).
    uint32_t InstallTimeout()
    {
        CDVDMapper& mapper = *mCtx.mapper;
        TSAssert(mCtx.project->isMenuValidTimeout(mCtx.menuID) && "validTimeout");
        PGC* pgc = MenuPGC();
        if (!pgc)
            return COMP_INTERNAL_ERR;
        uint16_t kind = 0, number = 0, element = 0, other = 0, relay = 0;
        if (!mapper.GetMenuTimeoutTarget(mCtx.menuIndex, kind, number, element, other))
            return 0;
        mapper.TranslateCrossVTSMTarget(mapper.GetMenuVTSNum(mCtx.menuIndex), relay, kind, number, element, other);
        if (const uint32_t status = RouteThroughTransition(mCtx.menuID, true, kind, number, element, other, relay))
            return status;
        return pgc->InstallTimeoutMenuPostJump(kind, number, element, other, relay);
    }

private:
    MenuCompileContext mCtx;
    std::function<PGC*(uint32_t)> mPGC;
};

// The layered menu's cell jumps (Compiler/CLayeredMenuMapper.h), in either command form.
namespace LayeredMenuSteps {

// Appends to the menu PGC's pre-commands: GPRM0 = the highlighted button (SPRM8), then for every
// button that looks different selected, a link to the program of its selection cell when it is the
// highlighted one. A button that looks the same selected as normal starts at the first program.
template <class PGC, class Mapper>
uint32_t AppendSelectionJumps(PGC& pgc, const Mapper& mapper)
{
    std::vector<NAV_CMD> commands(1);
    PGC::SetCmdType26(commands[0], 0, 8);
    for (uint8_t i = 0; i < mapper.GetNumButtons(); ++i) {
        if (!mapper.IsSelectionDifferentFromNormal(i))
            continue;
        NAV_CMD& jump = commands.emplace_back();
        PGC::SetCmdType14(jump, 0, uint16_t((i + 1) * 1024), uint16_t(mapper.GetSelectionCell(i) + 1), 0);
    }
    auto& table = pgc.mCmdt;
    const uint32_t first = table.NumPre();
    if (first + commands.size() > CPGC_CMDT::kSlots)
        return 0xC1030006u; // COMP_INTERNAL_ERR
    for (size_t k = 0; k < commands.size(); ++k)
        table.mPre[first + k] = commands[k];
    table.SetNumPre(uint16_t(first + commands.size()));
    return 0;
}

// One button's record in the highlight of a cell. In the cell that shows the button selected (and for
// an auto-action button) activating it goes to its action cell, or runs its action through the
// button router when this cell already shows it activated; elsewhere moving onto the button goes to
// its selection cell (an auto-action move, except in a pure action cell).
// autoAction: the record byte whose bits 7-6 are the auto-action flags; command: its 8 command bytes.
template <class PGC, class Mapper>
void PatchButton(uint8_t& autoAction, uint8_t* command, const Mapper& mapper, uint8_t cell, uint8_t button,
                 uint16_t routerPGCNumber, bool pureActionCell)
{
    const uint8_t action = mapper.GetActionCell(button);
    const uint8_t selection = mapper.GetSelectionCell(button);
    NAV_CMD cmd{};
    if (cell == selection || (autoAction >> 6) != 0) {
        if (cell == action)
            PGC::SetCmdType3(cmd, routerPGCNumber);
        else
            PGC::SetCmdType30(cmd, uint16_t(action + 1), uint8_t(button + 1));
    } else {
        autoAction = uint8_t((autoAction & 0x3F) | (pureActionCell ? 0 : 0x40));
        PGC::SetCmdType30(cmd, uint16_t(selection + 1), uint8_t(button + 1));
    }
    std::copy(cmd.begin(), cmd.end(), command);
}

// The menu PGC's two cell commands (1: the time-out through the post-commands; 2: the highlighted
// button's action through the button router) and one still cell per cell of the plan, each a cell
// length from startSCR on (the last one to endSCR, where the stream ends). A pure action cell plays
// on into command 2; with a time-out every other cell holds for it and then runs command 1; else it
// holds for ever. record(from, to) enters each cell into the title set's maps.
template <class PGC, class Mapper, class Table, class Record>
uint32_t InstallCells(PGC& pgc, const Mapper& mapper, uint32_t routerPGC, const Table* table, uint16_t vobIndex,
                      uint64_t startSCR, uint64_t endSCR, ETimeCodeFormat format, bool timeout, uint8_t timeoutValue,
                      Record record)
{
    constexpr uint16_t kTimeoutCommand = 1, kActionCommand = 2;
    PGC::SetCmdType37(pgc.mCmdt.mCell[kTimeoutCommand - 1]); // LinkTailPGC
    PGC::SetCmdType3(pgc.mCmdt.mCell[kActionCommand - 1], uint16_t(routerPGC + 1));
    pgc.mCmdt.SetNumCell(2);
    const uint8_t cells = mapper.GetNumCells();
    const uint64_t length = mapper.GetCellLength();
    for (uint8_t c = 0; c < cells; ++c) {
        const uint64_t from = startSCR + c * length;
        const uint64_t to = c + 1 == cells ? std::max(endSCR, from + 1) : std::min(endSCR, from + length);
        uint8_t still = 255;
        uint16_t command = 0;
        if (mapper.IsPureActionStateCell(c)) {
            still = 0;
            command = kActionCommand;
        } else if (timeout) {
            still = timeoutValue;
            command = kTimeoutCommand;
        }
        if (const uint32_t status = pgc.InitCell(vobIndex, c, c, table, from, to, format, still))
            return status;
        if (command)
            pgc.InitCellCommand(c, command);
        record(from, to);
    }
    return 0;
}

} // namespace LayeredMenuSteps

// The cells of a still or motion menu's PGC and the title set's menu cell maps.
namespace MenuCellSteps {

// Enters one cell over [start, end) of the title set's menu VOBU table into the work record's maps
// (first block, last block, VOB id), growing them when needed; count is the record's cell count.
template <class Table>
void Record(const Table& table, uint64_t start, uint64_t end, uint32_t vobID, std::vector<uint32_t>& starts,
            std::vector<uint32_t>& stops, std::vector<uint32_t>& vobIDs, uint32_t& count)
{
    const uint32_t cell = count;
    if (cell >= starts.size()) {
        starts.resize(cell + 1);
        stops.resize(cell + 1);
        vobIDs.resize(cell + 1);
    }
    starts[cell] = table.GetVobuStartBlock(table.GetIndexAtSCR(start));
    stops[cell] = table.GetVobuEndBlock(table.GetStopIndexAtSCR(end));
    vobIDs[cell] = vobID;
    ++count;
}

// The menu PGC's one cell over [start, end), or two split at loopStart: their still times
// (MenuStillTimes), the loop's link to the top of its cell and the time-out jump (installTimeout, run
// after the first cell). record(from, to) enters each cell into the maps.
template <class PGC, class Table, class InstallTimeout, class RecordCell>
uint32_t Install(const MenuCompileContext& ctx, PGC& pgc, bool twoCell, uint32_t vobID, const Table* table,
                 uint64_t start, uint64_t loopStart, uint64_t end, ETimeCodeFormat format, InstallTimeout installTimeout,
                 RecordCell record)
{
    constexpr uint32_t kNoMenuTimeoutTargetLogMsg = 0x41030026u;
    const DVDCompileProject& project = *ctx.project;
    const uint64_t firstEnd = twoCell ? loopStart : end;
    const MenuStillTimes stills = MenuStillTimes::For(project, ctx.menuID, twoCell);
    if (stills.missingTimeoutTarget && ctx.messenger)
        ctx.messenger->SendMessageCodeWithArgs(kNoMenuTimeoutTargetLogMsg, eCompilerWarningMessage,
                                               project.getMenuName(ctx.menuID), project.getMenuName(ctx.menuID));
    if (const uint32_t status = pgc.InitCell(uint16_t(vobID - 1), 0, 0, table, start, firstEnd, format, stills.first))
        return status;
    record(start, firstEnd);
    if (stills.timeout)
        if (const uint32_t status = installTimeout())
            return status;
    if (!twoCell && stills.loop) {
        pgc.InstallLoopCellCmd(1);
        pgc.InitCellCommand(0, 1);
    }
    if (twoCell) {
        if (const uint32_t status = pgc.InitCell(uint16_t(vobID - 1), 1, 1, table, loopStart, end, format, stills.second))
            return status;
        if (stills.loop) {
            pgc.InstallLoopCellCmd(2);
            pgc.InitCellCommand(1, 1);
        }
        record(loopStart, end);
    }
    return 0;
}

} // namespace MenuCellSteps
