// The navigation commands of a DVD-Video disc as one table of forms. Each form names the bits that
// identify it (a fixed mask and value) and the fields that carry its operands; the encoder, the
// decoder and the disassembler all read this table, so a command means the same thing wherever it
// is made or read. CheckNavFormTable proves that every bit of every form belongs to exactly one
// field or to the fixed part, and that no two forms can match the same command.
//
// A command is held as a 64-bit word with byte 0 in the most significant byte.
//
//     const uint64_t cmd = NavCmd::Encode(NavCmd::kSetImm, {{NavCmd::kSetOp, 1}, {NavCmd::kDest, 2}, {NavCmd::kSrc, 5}});
//     NavCmd::Decoded d;
//     if (NavCmd::Decode(cmd, d)) ...   // d.form == kSetImm, d.Get(kSrc) == 5
//     QString text = NavCmd::DisassembleArea(commands);
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace NavCmd {

// Operand fields.
enum Field : uint8_t {
    kCmpImm,   // the second compare operand is an immediate
    kCmp,      // compare code 1-7, 0 for none
    kCmpReg1,  // first compare register byte
    kCmpArg2,  // second compare operand: a 16-bit immediate or a register byte in its low byte
    kCmpReg2,  // second compare register byte (jump form)
    kLine,     // goto line, 1-based
    kLevel,    // parental level
    kButton,   // button number in the top six bits of a link operand
    kPgcn,     // program chain number
    kPgn,      // program number
    kCell,     // cell number
    kPtt,      // part-of-title (chapter) number
    kLinkSub,  // link sub-instruction (1 LinkTopC ... 0x10 RSM)
    kTitle,    // title number
    kVts,      // title-set number
    kMenu,     // menu id of a domain jump (2 title, 3 root, 4 subpicture, 5 audio, 6 angle, 7 chapter)
    kRsmCell,  // resume cell of a call
    kSetOp,    // set operation 1-11, or system-set operation
    kSrcImm,   // the source operand is an immediate
    kDest,     // destination general register
    kSrc,      // source: a 16-bit immediate or a register byte in its low byte
    kAudio,    // stream-setting bytes: 0x80 enables, the rest is the stream or the register
    kSubpicture,
    kAngle,
    kMode,     // counter mode of SetGPRMMD
    kNumFields
};

// The forms; Nop is the all-zero command.
enum Form : uint8_t {
    kNop,
    kGoto,
    kBreak,
    kSetTmpPML,
    kLinkSIns,
    kLinkPGCN,
    kLinkPTTN,
    kLinkPGN,
    kLinkCN,
    kExit,
    kJumpTT,
    kJumpVTS_TT,
    kJumpVTS_PTT,
    kJumpSSFP,
    kJumpSSVMGM,    // VMGM menu by menu id
    kJumpSSVTSM,    // VTSM menu of a title set
    kJumpSSVMGMPGC, // VMGM PGC by number
    kCallSSFP,
    kCallSSVMGM,
    kCallSSVTSM,
    kCallSSVMGMPGC,
    kSetSTN,
    kSetSTNLinkPGN,
    kSetGPRMMD,
    kSetHL_BTNN,
    kSet, // general-register set (set form compare)
    kNumForms
};

struct FieldSpec {
    Field field;
    uint8_t lsb;   // lowest bit in the 64-bit word
    uint8_t width; // in bits
};

struct FormSpec {
    Form form;
    const char* name;
    uint64_t mask;  // the bits that identify the form
    uint64_t value; // their value
    std::vector<FieldSpec> fields;
};

// The table, one entry per form, in Form order.
const std::vector<FormSpec>& Forms();
const FormSpec& Spec(Form form);

// Empty when every form owns each of its 64 bits exactly once and no two forms overlap; otherwise
// one line per fault.
std::vector<std::string> CheckNavFormTable();

// A command from its form and field values; values wider than their field are cut to it (callers
// keep within the ranges; the assembler checks its own).
uint64_t Encode(Form form, std::initializer_list<std::pair<Field, uint32_t>> values);
// Only the field bits of the values (to add a compare to a command of the same layout).
uint64_t Fields(Form form, std::initializer_list<std::pair<Field, uint32_t>> values);
inline std::array<uint8_t, 8> ToBytes(uint64_t word)
{
    std::array<uint8_t, 8> b{};
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(word >> (56 - 8 * i));
    return b;
}
inline uint64_t FromBytes(const uint8_t* b)
{
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
        w = w << 8 | b[i];
    return w;
}

struct Decoded {
    Form form = kNop;
    std::array<uint32_t, kNumFields> values{};
    std::array<bool, kNumFields> present{};
    uint32_t Get(Field f) const { return values[f]; }
    bool Has(Field f) const { return present[f]; }
};

// False for a command that matches no form.
bool Decode(uint64_t word, Decoded& out);

// The commands of one command area as the dvdauthor language writes them: one statement per line,
// a compared command as an "if (...) {" block around its statement, labels "lN:" before the lines
// that gotos reach. Indentation: `indent` spaces, two more inside a block, two fewer for labels.
std::vector<std::string> DisassembleArea(const std::vector<uint64_t>& commands, int indent = 0);

} // namespace NavCmd
