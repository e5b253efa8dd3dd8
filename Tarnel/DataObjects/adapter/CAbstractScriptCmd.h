// CAbstractScriptCmd: one DVD navigation command as a plain record, filled from a script command of
// the project through the adapter, so the compilers (which encode it into the disc's 8-byte
// commands) and the simulator (which runs it over its register file) work without the model.
// The record also says whether its register operands are whole 16-bit registers (otherwise a
// cell must be unpacked first) and whether it uses a given register.
//
//   CAbstractScriptCmd cmd;
//   for (DVDOID id : commandIDs) {
//       cmd.CopyFromDataObjects(*project, id);
//       encode(cmd);
//   }
//   cmd.GeneratePreScriptJumpTarget(*project, guardedItemID);
//
// One record is used by one thread at a time; filling reads the project through the adapter.
#pragma once

#include <cstdint>
#include <memory>

class DVDMessageClient;
class DVDObjectLocator;

// A register cell as the compilers name it: byte 0 register number (0-7), byte 1 width in bits
// (16 for a whole register), byte 2 bit position, byte 3 zero. 0 names no register.
using VirtualRegID = uint32_t;

inline constexpr uint32_t VirtualRegNumber(VirtualRegID reg) { return reg & 0xFF; }
inline constexpr uint32_t VirtualRegWidth(VirtualRegID reg) { return (reg >> 8) & 0xFF; }
inline constexpr uint32_t VirtualRegPosition(VirtualRegID reg) { return (reg >> 16) & 0xFF; }
inline constexpr VirtualRegID MakeVirtualRegIDFromParts(uint32_t reg, uint32_t width, uint32_t position)
{
    return (reg & 0xFF) | (width & 0xFF) << 8 | (position & 0xFF) << 16;
}

enum E_OpSetType : int32_t {
    kOpSetMov = 0,
    kOpSetSwp = 1,
    kOpSetAdd = 2,
    kOpSetSub = 3,
    kOpSetMul = 4,
    kOpSetDiv = 5,
    kOpSetMod = 6,
    kOpSetRan = 7,
    kOpSetAnd = 8,
    kOpSetOr = 9,
    kOpSetXor = 10,
};

enum E_CompOPType : int32_t {
    kCompOpBitTest = 0, // "&"
    kCompOpEqual = 1,
    kCompOpNotEqual = 2,
    kCompOpGreaterOrEqual = 3,
    kCompOpGreater = 4,
    kCompOpLessOrEqual = 5,
    kCompOpLess = 6,
};

// One operand that may be of several kinds (m_ArgType).
struct NavArgument {
    enum ArgType : int32_t { kGPRM = 0, kSPRM = 1, kImmediate = 2, kJumpTarget = 3, kSpecial = 4 };
    enum Special : uint32_t { kCurrentItem = 0, kLastItem = 1, kLastTrack = 2 };

    int32_t m_ArgType = kGPRM;
    VirtualRegID m_GPRM = 0;
    uint32_t m_SPRM = 0;
    uint16_t m_Immediate = 0;
    uint64_t m_ItemOID = 0;
    uint32_t m_Special = 0;

    bool operator==(const NavArgument&) const = default;
};

// The empty comment that results answer for a record without one; never released.
extern const char* const kNavCmdNullComment;

class CAbstractScriptCmd {
public:
    enum CommandType : int32_t {
        kNop = 0,
        kJump = 1,
        kSetGPRM = 2,
        kGoto = 3,
        kSetSystemStream = 4,
        kResume = 5,
        kGPRMMode = 6,
        kExit = 7,
        kExitPreScript = 8,
        kJumpIndirect = 9,
    };
    // m_JumpTargetKind
    enum JumpTargetKind : int32_t { kTargetOther = 0, kTargetChapterOrEntry = 1, kTargetScript = 2 };
    // Bits of the first byte of the system stream settings.
    enum StreamFlags : uint8_t {
        kSubtitleEnabled = 0x01,
        kAudioEnabled = 0x02,
        kAngleEnabled = 0x04,
        kSystemImmediate = 0x08,
    };
    static constexpr size_t kMaxCommentLength = 65535;

    CAbstractScriptCmd();
    CAbstractScriptCmd(const CAbstractScriptCmd& other);
    CAbstractScriptCmd(DVDMessageClient& adapter, uint64_t cmdOID);
    CAbstractScriptCmd& operator=(const CAbstractScriptCmd& other);
    virtual ~CAbstractScriptCmd();

    // Every field but the comment back to its default.
    void Reset();
    int CopyFrom(const CAbstractScriptCmd& other);
    // Keeps a copy of a non-empty text (at most kMaxCommentLength bytes); none or an empty text
    // leaves no comment. Answers the held comment or kNavCmdNullComment.
    const char* SetComment(const char* comment);
    const char* GetComment() const { return m_Comment ? m_Comment.get() : kNavCmdNullComment; }

    // Fills every field but the comment from the command; a command that is gone gives zeros.
    int CopyFromDataObjects(DVDMessageClient& adapter, uint64_t cmdOID);
    static VirtualRegID MakeVirtualRegID(DVDMessageClient& adapter, uint64_t cellOID);
    // The target and how it is located; without a locator the kind stays as it was.
    int CopyJumpTarget(DVDMessageClient& adapter, uint64_t targetOID);
    // Turns the record into an unconditional jump to the target, keeping the other fields.
    int GeneratePreScriptJumpTarget(DVDMessageClient& adapter, uint64_t targetOID);
    // The same two with the target's locator already found (a compiler's project finds it).
    int CopyJumpTarget(uint64_t targetOID, const std::shared_ptr<DVDObjectLocator>& locator);
    int GeneratePreScriptJumpTarget(uint64_t targetOID, const std::shared_ptr<DVDObjectLocator>& locator);

    bool IsComp16BitClean() const;
    bool IsBody16BitClean() const;
    bool Is16BitClean() const { return IsComp16BitClean() && IsBody16BitClean(); }
    bool UsesGPRM(uint8_t reg) const;

    bool IsSubtitleEnabled() const { return (m_StreamFlags & kSubtitleEnabled) != 0; }
    bool IsAudioEnabled() const { return (m_StreamFlags & kAudioEnabled) != 0; }
    bool IsAngleEnabled() const { return (m_StreamFlags & kAngleEnabled) != 0; }
    bool IsSystemImmediate() const { return (m_StreamFlags & kSystemImmediate) != 0; }

    int32_t m_Type = kNop;
    int32_t m_OPType = kOpSetMov;
    VirtualRegID m_Arg1 = 0;
    NavArgument m_Arg2;
    bool m_IsCompare = false;
    VirtualRegID m_CompArg1 = 0;
    NavArgument m_CompArg2;
    int32_t m_CompOPType = kCompOpEqual;
    uint64_t m_CmdOID = 0;
    uint64_t m_JumpTargetOID = 0;
    int32_t m_JumpTargetKind = kTargetOther;
    uint16_t m_TargetIndex = 0;
    uint16_t m_TargetSubIndex = 0;
    bool m_TargetGPRMBased = false;
    bool m_TargetIsLoop = false;
    uint8_t m_GotoTarget = 1;
    // The system stream settings: flags, subtitle (bits 0-5 stream, bit 6 display on), audio
    // stream, angle (from 0).
    uint8_t m_StreamFlags = kSubtitleEnabled | kAudioEnabled | kAngleEnabled | kSystemImmediate;
    uint8_t m_SubtitleValue = 0x40;
    uint8_t m_AudioValue = 0;
    uint8_t m_AngleValue = 0;
    VirtualRegID m_SubtitleGPRM = 0;
    VirtualRegID m_AudioGPRM = 0;
    VirtualRegID m_AngleGPRM = 0;
    bool m_CounterMode = false;
    uint8_t m_ParentalLevel = 0;

private:
    void setStreamFlag(uint8_t flag, bool on) { m_StreamFlags = on ? m_StreamFlags | flag : m_StreamFlags & ~flag; }
    std::unique_ptr<char[]> m_Comment;
};
