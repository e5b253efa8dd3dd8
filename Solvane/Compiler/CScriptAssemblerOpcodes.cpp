#include "Compiler/CScriptAssemblerOpcodes.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace NavCmd {
namespace {

constexpr FieldSpec F(Field f, uint8_t lsb, uint8_t width) { return FieldSpec{f, lsb, width}; }

uint64_t FieldMask(const FieldSpec& s)
{
    return (s.width >= 64 ? ~0ull : ((1ull << s.width) - 1)) << s.lsb;
}

// The compare of link commands: flag, code, register byte 3, operand bytes 4-5.
std::vector<FieldSpec> LinkCompare(std::initializer_list<FieldSpec> more)
{
    std::vector<FieldSpec> v{F(kCmpImm, 55, 1), F(kCmp, 52, 3), F(kCmpReg1, 32, 8), F(kCmpArg2, 16, 16)};
    v.insert(v.end(), more);
    return v;
}
// The compare of jump and system-set commands: code, registers in bytes 6 and 7.
std::vector<FieldSpec> JumpCompare(std::initializer_list<FieldSpec> more)
{
    std::vector<FieldSpec> v{F(kCmp, 52, 3), F(kCmpReg1, 8, 8), F(kCmpReg2, 0, 8)};
    v.insert(v.end(), more);
    return v;
}

std::vector<FormSpec> MakeForms()
{
    const FieldSpec button = F(kButton, 10, 6);
    const FieldSpec srcImm = F(kSrcImm, 60, 1);
    std::vector<FormSpec> t = {
        {kNop, "NOP", ~0ull, 0, {}},
        {kGoto, "Goto", 0xFF0FFF000000FF00ull, 0x0001000000000000ull, LinkCompare({F(kLine, 0, 8)})},
        {kBreak, "Break", 0xFF0FFF000000FFFFull, 0x0002000000000000ull, LinkCompare({})},
        {kSetTmpPML, "SetTmpPML", 0xFF0FFF000000F000ull, 0x0003000000000000ull,
         LinkCompare({F(kLevel, 8, 4), F(kLine, 0, 8)})},
        {kLinkSIns, "LinkSIns", 0xFF0FFF00000003E0ull, 0x2001000000000000ull,
         LinkCompare({button, F(kLinkSub, 0, 5)})},
        {kLinkPGCN, "LinkPGCN", 0xFF0FFF0000008000ull, 0x2004000000000000ull, LinkCompare({F(kPgcn, 0, 15)})},
        {kLinkPTTN, "LinkPTTN", 0xFF0FFF0000000000ull, 0x2005000000000000ull, LinkCompare({button, F(kPtt, 0, 10)})},
        {kLinkPGN, "LinkPGN", 0xFF0FFF0000000000ull, 0x2006000000000000ull, LinkCompare({button, F(kPgn, 0, 10)})},
        {kLinkCN, "LinkCN", 0xFF0FFF0000000000ull, 0x2007000000000000ull, LinkCompare({button, F(kCell, 0, 10)})},
        {kExit, "Exit", 0xFF8FFFFFFFFF0000ull, 0x3001000000000000ull, JumpCompare({})},
        {kJumpTT, "JumpTT", 0xFF8FFFFFFF000000ull, 0x3002000000000000ull, JumpCompare({F(kTitle, 16, 8)})},
        {kJumpVTS_TT, "JumpVTS_TT", 0xFF8FFFFFFF000000ull, 0x3003000000000000ull, JumpCompare({F(kTitle, 16, 8)})},
        {kJumpVTS_PTT, "JumpVTS_PTT", 0xFF8FFC00FF000000ull, 0x3005000000000000ull,
         JumpCompare({F(kPtt, 32, 10), F(kTitle, 16, 8)})},
        {kJumpSSFP, "JumpSS FP", 0xFF8FFFFFFFFF0000ull, 0x3006000000000000ull, JumpCompare({})},
        {kJumpSSVMGM, "JumpSS VMGM", 0xFF8FFFFFFFF00000ull, 0x3006000000400000ull, JumpCompare({F(kMenu, 16, 4)})},
        {kJumpSSVTSM, "JumpSS VTSM", 0xFF8FFF0000F00000ull, 0x3006000000800000ull,
         JumpCompare({F(kTitle, 32, 8), F(kVts, 24, 8), F(kMenu, 16, 4)})},
        {kJumpSSVMGMPGC, "JumpSS VMGM PGC", 0xFF8F8000FFFF0000ull, 0x3006000000C00000ull,
         JumpCompare({F(kPgcn, 32, 15)})},
        {kCallSSFP, "CallSS FP", 0xFF8FFFFF00FF0000ull, 0x3008000000000000ull, JumpCompare({F(kRsmCell, 24, 8)})},
        {kCallSSVMGM, "CallSS VMGM", 0xFF8FFFFF00F00000ull, 0x3008000000400000ull,
         JumpCompare({F(kRsmCell, 24, 8), F(kMenu, 16, 4)})},
        {kCallSSVTSM, "CallSS VTSM", 0xFF8FFFFF00F00000ull, 0x3008000000800000ull,
         JumpCompare({F(kRsmCell, 24, 8), F(kMenu, 16, 4)})},
        {kCallSSVMGMPGC, "CallSS VMGM PGC", 0xFF8F800000FF0000ull, 0x3008000000C00000ull,
         JumpCompare({F(kPgcn, 32, 15), F(kRsmCell, 24, 8)})},
        {kSetSTN, "SetSTN", 0xEF8FFF0000000000ull, 0x4100000000000000ull,
         JumpCompare({srcImm, F(kAudio, 32, 8), F(kSubpicture, 24, 8), F(kAngle, 16, 8)})},
        {kSetSTNLinkPGN, "SetSTN LinkPGN", 0xEFFFFF0000000000ull, 0x4106000000000000ull,
         {srcImm, F(kAudio, 32, 8), F(kSubpicture, 24, 8), F(kAngle, 16, 8), button, F(kPgn, 0, 10)}},
        {kSetGPRMMD, "SetGPRMMD", 0xEF8F0000FF700000ull, 0x4300000000000000ull,
         JumpCompare({srcImm, F(kSrc, 32, 16), F(kMode, 23, 1), F(kDest, 16, 4)})},
        {kSetHL_BTNN, "SetHL_BTNN", 0xEF8FFFFF00000000ull, 0x4600000000000000ull,
         JumpCompare({srcImm, F(kSrc, 16, 16)})},
        {kSet, "Set", 0xE00F00F000000000ull, 0x6000000000000000ull,
         {srcImm, F(kSetOp, 56, 4), F(kCmpImm, 55, 1), F(kCmp, 52, 3), F(kCmpReg1, 40, 8), F(kDest, 32, 4),
          F(kSrc, 16, 16), F(kCmpArg2, 0, 16)}},
    };
    return t;
}

} // namespace

const std::vector<FormSpec>& Forms()
{
    static const std::vector<FormSpec> forms = MakeForms();
    return forms;
}

const FormSpec& Spec(Form form) { return Forms()[form]; }

std::vector<std::string> CheckNavFormTable()
{
    std::vector<std::string> faults;
    const auto& forms = Forms();
    for (size_t i = 0; i < forms.size(); ++i) {
        const FormSpec& f = forms[i];
        if (f.form != Form(i))
            faults.push_back(std::string(f.name) + ": out of order");
        if (f.value & ~f.mask)
            faults.push_back(std::string(f.name) + ": fixed value outside its mask");
        uint64_t owned = f.mask;
        std::set<Field> seen;
        for (const FieldSpec& s : f.fields) {
            if (s.width == 0 || s.lsb + s.width > 64) {
                faults.push_back(std::string(f.name) + ": field out of the command");
                continue;
            }
            if (!seen.insert(s.field).second)
                faults.push_back(std::string(f.name) + ": field given twice");
            if (owned & FieldMask(s))
                faults.push_back(std::string(f.name) + ": field bits owned twice at bit " + std::to_string(s.lsb));
            owned |= FieldMask(s);
        }
        if (owned != ~0ull) {
            char text[64];
            std::snprintf(text, sizeof text, ": bits without owner %016llx", (unsigned long long)~owned);
            faults.push_back(std::string(f.name) + text);
        }
        for (size_t j = 0; j < i; ++j) {
            const FormSpec& g = forms[j];
            if (((f.value ^ g.value) & f.mask & g.mask) == 0)
                faults.push_back(std::string(f.name) + " and " + g.name + " can match the same command");
        }
    }
    return faults;
}

uint64_t Encode(Form form, std::initializer_list<std::pair<Field, uint32_t>> values)
{
    return Spec(form).value | Fields(form, values);
}

uint64_t Fields(Form form, std::initializer_list<std::pair<Field, uint32_t>> values)
{
    const FormSpec& spec = Spec(form);
    uint64_t word = 0;
    for (const auto& [field, value] : values)
        for (const FieldSpec& s : spec.fields)
            if (s.field == field)
                word |= (uint64_t(value) << s.lsb) & FieldMask(s);
    return word;
}

bool Decode(uint64_t word, Decoded& out)
{
    out = Decoded{};
    for (const FormSpec& spec : Forms()) {
        if ((word & spec.mask) != spec.value)
            continue;
        out.form = spec.form;
        for (const FieldSpec& s : spec.fields) {
            out.values[s.field] = uint32_t((word & FieldMask(s)) >> s.lsb);
            out.present[s.field] = true;
        }
        return true;
    }
    return false;
}

// ---- Disassembly in the dvdauthor language ----
namespace {

std::string RegName(uint32_t r)
{
    if (r < 0x80)
        return "g" + std::to_string(r & 0x0F);
    switch (r & 0x7F) {
    case 1: return "audio";
    case 2: return "subtitle";
    case 3: return "angle";
    case 8: return "button";
    default: return "s" + std::to_string(r & 0x7F);
    }
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
}

const char* MenuName(uint32_t menu)
{
    switch (menu) {
    case 2: return "title";
    case 3: return "root";
    case 4: return "subtitle";
    case 5: return "audio";
    case 6: return "angle";
    case 7: return "ptt";
    default: return "unknown";
    }
}

std::string Condition(const Decoded& d)
{
    static const char* const ops[8] = {"", "&", "==", "!=", "ge", "gt", "le", "lt"};
    std::string second;
    if (d.Has(kCmpReg2))
        second = RegName(d.Get(kCmpReg2));
    else if (d.Get(kCmpImm))
        second = std::to_string(d.Get(kCmpArg2));
    else
        second = RegName(d.Get(kCmpArg2) & 0xFF);
    if (d.Get(kCmp) == 1)
        return "if ((" + RegName(d.Get(kCmpReg1)) + " and " + second + ") != 0)";
    return "if (" + RegName(d.Get(kCmpReg1)) + " " + ops[d.Get(kCmp) & 7] + " " + second + ")";
}

std::string Source(const Decoded& d)
{
    return d.Get(kSrcImm) ? std::to_string(d.Get(kSrc)) : RegName(d.Get(kSrc) & 0xFF);
}

void StreamStatements(const Decoded& d, std::vector<std::string>& out)
{
    const std::pair<Field, const char*> streams[] = {{kAudio, "audio"}, {kSubpicture, "subtitle"}, {kAngle, "angle"}};
    for (const auto& [field, name] : streams) {
        const uint32_t v = d.Get(field);
        if (!(v & 0x80))
            continue;
        out.push_back(std::string(name) + " = " + (d.Get(kSrcImm) ? Hex(v & 0x7F) : RegName(v & 0x7F)) + ";");
    }
}

std::vector<std::string> Statements(uint64_t word, const Decoded& d, bool known)
{
    std::vector<std::string> out;
    if (!known) {
        char text[64];
        std::snprintf(text, sizeof text, "<!-- unknown command %016llx -->", (unsigned long long)word);
        out.push_back(text);
        return out;
    }
    // A link that also highlights a button says so first.
    if (d.Has(kButton) && d.Get(kButton) != 0) {
        const std::string n = std::to_string(d.Get(kButton));
        out.push_back("button = " + n + "k; <!-- button no " + n + " --> ");
    }
    switch (d.form) {
    case kNop: break; // a no-op prints nothing; a label before it still does
    case kGoto: out.push_back("goto l" + std::to_string(d.Get(kLine)) + ";"); break;
    case kBreak: out.push_back("break;"); break;
    case kSetTmpPML:
        out.push_back("settmppml " + std::to_string(d.Get(kLevel)) + ", goto l" + std::to_string(d.Get(kLine)) + ";");
        break;
    case kLinkSIns:
        switch (d.Get(kLinkSub)) {
        case 0x10: out.push_back("resume;"); break;
        case 0x01: out.push_back("jump cell top;"); break;
        case 0x0D: out.push_back("jump pgc tail;"); break;
        default: out.push_back("link " + Hex(d.Get(kLinkSub)) + ";"); break;
        }
        break;
    case kLinkPGCN: out.push_back("jump pgc " + std::to_string(d.Get(kPgcn)) + ";"); break;
    case kLinkPTTN: out.push_back("jump chapter " + std::to_string(d.Get(kPtt)) + ";"); break;
    case kLinkPGN: out.push_back("jump program " + std::to_string(d.Get(kPgn)) + ";"); break;
    case kLinkCN: out.push_back("jump cell " + std::to_string(d.Get(kCell)) + ";"); break;
    case kExit: out.push_back("exit;"); break;
    case kJumpTT:
    case kJumpVTS_TT: out.push_back("jump title " + std::to_string(d.Get(kTitle)) + ";"); break;
    case kJumpVTS_PTT:
        out.push_back("jump title " + std::to_string(d.Get(kTitle)) + " chapter " + std::to_string(d.Get(kPtt)) + ";");
        break;
    case kJumpSSFP: out.push_back("jump fpc;"); break;
    case kJumpSSVMGM: out.push_back(std::string("jump vmgm menu entry ") + MenuName(d.Get(kMenu)) + ";"); break;
    case kJumpSSVTSM:
        out.push_back("jump titleset " + std::to_string(d.Get(kVts)) + " menu entry " + MenuName(d.Get(kMenu)) +
                      "; <!-- title=" + std::to_string(d.Get(kTitle)) + " --> ");
        break;
    case kJumpSSVMGMPGC: out.push_back("jump vmgm menu " + std::to_string(d.Get(kPgcn)) + ";"); break;
    case kCallSSFP: out.push_back("call fpc resume " + std::to_string(d.Get(kRsmCell)) + ";"); break;
    case kCallSSVMGM:
        out.push_back(std::string("call vmgm menu entry ") + MenuName(d.Get(kMenu)) + " resume " +
                      std::to_string(d.Get(kRsmCell)) + ";");
        break;
    case kCallSSVTSM:
        out.push_back(std::string("call menu entry ") + MenuName(d.Get(kMenu)) + " resume " +
                      std::to_string(d.Get(kRsmCell)) + ";");
        break;
    case kCallSSVMGMPGC:
        out.push_back("call vmgm menu " + std::to_string(d.Get(kPgcn)) + " resume " + std::to_string(d.Get(kRsmCell)) +
                      ";");
        break;
    case kSetSTN: StreamStatements(d, out); break;
    case kSetSTNLinkPGN: {
        std::vector<std::string> streams;
        StreamStatements(d, streams);
        out.insert(out.begin(), streams.begin(), streams.end());
        out.push_back("jump program " + std::to_string(d.Get(kPgn)) + ";");
        break;
    }
    case kSetGPRMMD:
        out.push_back(std::string(d.Get(kMode) ? "counter " : "register ") + RegName(d.Get(kDest)) + " = " + Source(d) +
                      ";");
        break;
    case kSetHL_BTNN:
        if (d.Get(kSrcImm) && d.Get(kSrc) % 1024 == 0) {
            const std::string n = std::to_string(d.Get(kSrc) / 1024);
            out.push_back("button = " + n + "k; <!-- button no " + n + " --> ");
        } else {
            out.push_back("button = " + Source(d) + ";");
        }
        break;
    case kSet: {
        const std::string dest = RegName(d.Get(kDest));
        const std::string src = Source(d);
        static const char* const ops[12] = {"", "", "", "+", "-", "*", "/", "%", "", "and", "or", "xor"};
        switch (d.Get(kSetOp)) {
        case 1: out.push_back(dest + " = " + src + ";"); break;
        case 2: out.push_back("swap(" + dest + ", " + src + ");"); break;
        case 8: out.push_back(dest + " = random(" + src + ");"); break;
        default:
            if (d.Get(kSetOp) < 12 && ops[d.Get(kSetOp)][0])
                out.push_back(dest + " = " + dest + " " + ops[d.Get(kSetOp)] + " " + src + ";");
            else
                out.push_back("<!-- unknown set operation " + std::to_string(d.Get(kSetOp)) + " -->");
        }
        break;
    }
    case kNumForms: break;
    }
    return out;
}

} // namespace

std::vector<std::string> DisassembleArea(const std::vector<uint64_t>& commands, int indent)
{
    std::set<uint32_t> labels;
    Decoded d;
    for (uint64_t word : commands)
        if (Decode(word, d) && (d.form == kGoto || d.form == kSetTmpPML))
            labels.insert(d.Get(kLine));
    std::vector<std::string> lines;
    const std::string pad(size_t(std::max(indent, 0)), ' ');
    const std::string labelPad(size_t(std::max(indent - 2, 0)), ' ');
    for (size_t i = 0; i < commands.size(); ++i) {
        const uint32_t line = uint32_t(i + 1);
        if (labels.count(line))
            lines.push_back(labelPad + "l" + std::to_string(line) + ":");
        const bool known = Decode(commands[i], d);
        const std::vector<std::string> body = Statements(commands[i], d, known);
        if (known && d.Has(kCmp) && d.Get(kCmp) != 0) {
            lines.push_back(pad + Condition(d) + " {");
            for (const std::string& s : body)
                lines.push_back(pad + "  " + s);
            lines.push_back(pad + "}");
        } else {
            for (const std::string& s : body)
                lines.push_back(pad + s);
        }
    }
    return lines;
}

} // namespace NavCmd
