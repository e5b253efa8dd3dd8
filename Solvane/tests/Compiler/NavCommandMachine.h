// A small navigation-command machine for the compiler tests: runs one command area of a program
// chain over the general and system registers and tells where the area leaves (a link, a jump, the
// end of the area).
#pragma once

#include "Compiler/CPGCI.h"
#include "Compiler/CScriptAssemblerOpcodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace NavTest {

using namespace NavCmd;

inline std::vector<uint64_t> area(const NAV_CMD* commands, uint16_t count)
{
    std::vector<uint64_t> out;
    for (uint16_t i = 0; i < count; ++i)
        out.push_back(FromBytes(commands[i].data()));
    return out;
}
// The areas of a DVD-Video (CPGCI) or HD DVD (CHDPGCI) program chain.
template <class PGC>
std::vector<uint64_t> pre(const PGC& p)
{
    return area(p.mCmdt.mPre, p.mCmdt.NumPre());
}
template <class PGC>
std::vector<uint64_t> post(const PGC& p)
{
    return area(p.mCmdt.mPost, p.mCmdt.NumPost());
}

// An HD DVD command in the DVD-Video form that Decode reads. The HD DVD jumps and calls to a system
// space carry the title-set or resume-cell number in bits 30-23 and the domain in bits 21-20 (the
// DVD-Video form: bits 31-24 and 23-22), the temporary parental level sits in bits 15-12 (DVD-Video:
// 11-8); every other command reads alike for the numbers the tests use (below 256).
inline uint64_t hdToDVDForm(uint64_t w)
{
    const uint32_t head = uint32_t(w >> 48);
    if ((head & 0xFF0F) == 0x3006 || (head & 0xFF0F) == 0x3008) {
        const uint32_t low = uint32_t(w);
        const uint32_t number = low >> 23 & 0xFF, domain = low >> 20 & 3, menu = low >> 16 & 0xF;
        return (w & 0xFFFFFFFF00000000ull) | uint64_t(number << 24 | domain << 22 | menu << 16 | (low & 0xFFFF));
    }
    if ((head & 0xFF0F) == 0x0003) {
        const uint32_t low = uint32_t(w & 0xFFFF);
        return (w & ~0xFFFFull) | uint64_t((low >> 12) << 8 | (low & 0xFFF));
    }
    return w;
}

inline std::string hex(uint64_t w)
{
    const auto b = ToBytes(w);
    char text[32];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X %02X %02X", b[0], b[1], b[2], b[3], b[4], b[5],
                  b[6], b[7]);
    return text;
}

// A small command machine: runs one command area over the registers and tells where it leaves.
struct Machine {
    uint16_t g[16] = {};
    uint16_t s[24] = {};
    bool hd = false; // the commands are HD DVD commands (hdToDVDForm)

    struct Exit {
        Form form = kNop; // kNop: ran off the end of the area
        uint32_t target = 0;
        uint32_t line = 0;
    };

    uint16_t reg(uint32_t r) const { return r >= 0x80 ? s[(r & 0x7F) % 24] : g[r & 0x0F]; }
    static bool compare(uint32_t op, uint16_t a, uint16_t b)
    {
        switch (op) {
        case 1: return (a & b) != 0;
        case 2: return a == b;
        case 3: return a != b;
        case 4: return a >= b;
        case 5: return a > b;
        case 6: return a <= b;
        case 7: return a < b;
        default: return true;
        }
    }
    bool condition(const Decoded& d) const
    {
        if (!d.Has(kCmp) || d.Get(kCmp) == 0)
            return true;
        uint16_t second = 0;
        if (d.Has(kCmpReg2))
            second = reg(d.Get(kCmpReg2));
        else
            second = d.Get(kCmpImm) ? uint16_t(d.Get(kCmpArg2)) : reg(d.Get(kCmpArg2) & 0xFF);
        return compare(d.Get(kCmp), reg(d.Get(kCmpReg1)), second);
    }

    Exit run(const std::vector<uint64_t>& cmds)
    {
        size_t pc = 0;
        for (int steps = 0; pc < cmds.size() && steps < 1000; ++steps) {
            Decoded d;
            EXPECT_TRUE(Decode(hd ? hdToDVDForm(cmds[pc]) : cmds[pc], d)) << "line " << pc + 1 << ": " << hex(cmds[pc]);
            const uint32_t line = uint32_t(pc + 1);
            ++pc;
            if (!condition(d))
                continue;
            switch (d.form) {
            case kNop: break;
            case kGoto: pc = d.Get(kLine) - 1; break;
            case kSet: {
                uint16_t& dest = g[d.Get(kDest)];
                const uint16_t src = d.Get(kSrcImm) ? uint16_t(d.Get(kSrc)) : reg(d.Get(kSrc));
                switch (d.Get(kSetOp)) {
                case 1: dest = src; break;
                case 2: { // swap: the source register receives the old destination
                    const uint16_t old = dest;
                    dest = src;
                    if (!d.Get(kSrcImm) && d.Get(kSrc) < 0x80)
                        g[d.Get(kSrc) & 0x0F] = old;
                    break;
                }
                case 3: dest = uint16_t(dest + src); break;
                case 4: dest = uint16_t(dest - src); break;
                case 5: dest = uint16_t(dest * src); break;
                case 6: dest = src ? uint16_t(dest / src) : 0xFFFF; break;
                case 7: dest = src ? uint16_t(dest % src) : 0xFFFF; break;
                case 9: dest &= src; break;
                case 10: dest |= src; break;
                case 11: dest ^= src; break;
                default: ADD_FAILURE() << "set operation " << d.Get(kSetOp);
                }
                break;
            }
            case kLinkPGCN: return {kLinkPGCN, d.Get(kPgcn), line};
            case kLinkPGN: return {kLinkPGN, d.Get(kPgn), line};
            case kLinkCN: return {kLinkCN, d.Get(kCell), line};
            case kLinkSIns: return {kLinkSIns, d.Get(kLinkSub), line};
            case kJumpSSVMGMPGC: return {kJumpSSVMGMPGC, d.Get(kPgcn), line};
            case kCallSSVMGMPGC: return {kCallSSVMGMPGC, d.Get(kPgcn), line};
            case kJumpSSVTSM: return {kJumpSSVTSM, d.Get(kVts), line};
            case kJumpTT: return {kJumpTT, d.Get(kTitle), line};
            case kJumpVTS_TT: return {kJumpVTS_TT, d.Get(kTitle), line};
            case kJumpSSFP: return {kJumpSSFP, 0, line};
            case kBreak: return {kBreak, 0, line};
            case kExit: return {kExit, 0, line};
            case kSetTmpPML: pc = d.Get(kLine) - 1; break;
            case kSetHL_BTNN: s[8] = d.Get(kSrcImm) ? uint16_t(d.Get(kSrc)) : reg(d.Get(kSrc)); break;
            default: ADD_FAILURE() << "form " << Spec(d.form).name;
            }
        }
        return {};
    }
};

// Where a walk through program chains ends, starting at PGC pgc (1-based) of a domain (0 the VMGM, 1 the
// menus of title set vts, 1-based): "title N", "vtsm V pgc P", "vmgm pgc P", "exit", "resume" or a failure
// text. commandsOf(domain, vts, pgc) gives a chain's pre-commands (std::nullopt for a missing chain);
// rootOf(vts) the 1-based PGC that a jump into a title set's menus enters.
template <class CommandsOf, class RootOf>
std::string walkChains(Machine& machine, int domain, uint32_t vts, uint32_t pgc, CommandsOf&& commandsOf,
                       RootOf&& rootOf)
{
    for (int hop = 0; hop < 32; ++hop) {
        const std::string place =
            (domain == 0 ? "vmgm pgc " : "vtsm " + std::to_string(vts) + " pgc ") + std::to_string(pgc);
        const std::optional<std::vector<uint64_t>> commands = commandsOf(domain, vts, pgc);
        if (!commands)
            return "missing pgc " + std::to_string(pgc) + " in " + (domain == 0 ? "vmgm" : "vtsm " + std::to_string(vts));
        if (commands->empty())
            return place;
        const Machine::Exit exit = machine.run(*commands);
        switch (exit.form) {
        case kLinkPGCN: pgc = exit.target; break;
        case kJumpSSVMGMPGC:
        case kCallSSVMGMPGC:
            domain = 0;
            pgc = exit.target;
            break;
        case kJumpSSVTSM:
            domain = 1;
            vts = exit.target;
            pgc = rootOf(vts);
            break;
        case kJumpTT: return "title " + std::to_string(exit.target);
        case kExit: return "exit";
        case kLinkSIns: return "resume";
        case kNop:
        case kBreak: return place;
        default: return "stopped at form " + std::string(Spec(exit.form).name);
        }
    }
    return "no end after 32 program chains";
}

} // namespace NavTest
