#include "Compiler/CScriptAssemblerOpcodes.h"
#include "HDCompiler/CHDPGCI.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace NavCmd;

namespace {

std::string Hex(const HD_NAV_CMD& c)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < c.size(); ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", c[i]);
        s += b;
    }
    return s;
}

struct BuilderCase {
    const char* name;
    std::function<uint32_t(HD_NAV_CMD&)> build;
    const char* bytes;
    // The DVD-Video command the bytes stand for, with the operands that matter; kNumForms for the
    // HD DVD forms that have no DVD-Video reading (see the second table).
    Form form;
    std::vector<std::pair<Field, uint32_t>> fields;
};

} // namespace

// Every builder's bytes, and what the shared command decoder reads in them.
TEST(HDNavCmd, BuildersWriteTheirBytesAndDecodeToTheirCommand)
{
    using P = CHDPGCI;
    const std::vector<BuilderCase> cases = {
        {"1", [](HD_NAV_CMD& c) { return P::SetCmdType1(c, 3, 0x1234); }, "71 00 00 03 12 34 00 00", kSet,
         {{kSrcImm, 1}, {kSetOp, 1}, {kDest, 3}, {kSrc, 0x1234}}},
        {"3", [](HD_NAV_CMD& c) { return P::SetCmdType3(c, 0x0123); }, "20 04 00 00 00 00 01 23", kLinkPGCN,
         {{kPgcn, 0x123}}},
        {"4", [](HD_NAV_CMD& c) { return P::SetCmdType4(c, 2, 5, 7); }, "20 A4 00 02 00 05 00 07", kLinkPGCN,
         {{kCmp, 2}, {kCmpReg1, 2}, {kCmpArg2, 5}, {kPgcn, 7}}},
        {"5", [](HD_NAV_CMD& c) { return P::SetCmdType5(c, 4); }, "46 00 00 00 00 04 00 00", kSetHL_BTNN,
         {{kSrc, 4}}},
        {"6", [](HD_NAV_CMD& c) { return P::SetCmdType6(c, 1, 2); }, "61 00 00 01 00 02 00 00", kSet,
         {{kSrcImm, 0}, {kSetOp, 1}, {kDest, 1}, {kSrc, 2}}},
        {"7", [](HD_NAV_CMD& c) { return P::SetCmdType7(c, 1, 3); }, "75 00 00 01 00 03 00 00", kSet,
         {{kSetOp, 5}, {kSrc, 3}}},
        {"8", [](HD_NAV_CMD& c) { return P::SetCmdType8(c, 1, 2, 5); }, "30 22 00 00 00 05 01 02", kJumpTT,
         {{kTitle, 5}, {kCmp, 2}, {kCmpReg1, 1}, {kCmpReg2, 2}}},
        {"9", [](HD_NAV_CMD& c) { return P::SetCmdType9(c); }, "30 06 00 00 00 00 00 00", kJumpSSFP, {}},
        {"10", [](HD_NAV_CMD& c) { return P::SetCmdType10(c, 2, 20); }, "61 00 00 02 00 94 00 00", kSet,
         {{kDest, 2}, {kSrc, 0x94}}},
        {"11", [](HD_NAV_CMD& c) { return P::SetCmdType11(c, 3, 9, 4, 2); }, "20 A7 00 03 00 09 08 04", kLinkCN,
         {{kCmpReg1, 3}, {kCmpArg2, 9}, {kCell, 4}, {kButton, 2}}},
        {"14", [](HD_NAV_CMD& c) { return P::SetCmdType14(c, 3, 1, 2, 5); }, "20 A6 00 03 00 01 14 02", kLinkPGN,
         {{kCmpReg1, 3}, {kCmpArg2, 1}, {kPgn, 2}, {kButton, 5}}},
        {"15", [](HD_NAV_CMD& c) { return P::SetCmdType15(c, 0x00828081); }, "51 00 00 82 80 81 00 00", kSetSTN,
         {{kAudio, 0x82}, {kSubpicture, 0x80}, {kAngle, 0x81}}},
        {"16", [](HD_NAV_CMD& c) { return P::SetCmdType16(c, 2, 5, 7); }, "20 B4 00 02 00 05 00 07", kLinkPGCN,
         {{kCmp, 3}, {kPgcn, 7}}},
        {"17", [](HD_NAV_CMD& c) { return P::SetCmdType17(c, 1, 2, 15, 0x0100); }, "61 A0 01 02 00 8F 01 00", kSet,
         {{kCmp, 2}, {kCmpReg1, 1}, {kCmpArg2, 0x100}, {kDest, 2}, {kSrc, 0x8F}}},
        {"18", [](HD_NAV_CMD& c) { return P::SetCmdType18(c, 1, 2, 3, 0x0400); }, "71 A0 01 02 04 00 00 03", kSet,
         {{kCmpArg2, 3}, {kDest, 2}, {kSrc, 0x400}}},
        {"19", [](HD_NAV_CMD& c) { return P::SetCmdType19(c, 1, 0xFF00); }, "79 00 00 01 FF 00 00 00", kSet,
         {{kSetOp, 9}, {kSrc, 0xFF00}}},
        {"20", [](HD_NAV_CMD& c) { return P::SetCmdType20(c, 1, 2); }, "73 00 00 01 00 02 00 00", kSet, {{kSetOp, 3}}},
        {"21", [](HD_NAV_CMD& c) { return P::SetCmdType21(c, 1, 5, 7); }, "00 B1 00 01 00 05 00 07", kGoto,
         {{kCmp, 3}, {kLine, 7}}},
        {"22", [](HD_NAV_CMD& c) { return P::SetCmdType22(c, 1, 2); }, "7A 00 00 01 00 02 00 00", kSet, {{kSetOp, 10}}},
        {"23", [](HD_NAV_CMD& c) { return P::SetCmdType23(c, 9); }, "00 01 00 00 00 00 00 09", kGoto, {{kLine, 9}}},
        {"24", [](HD_NAV_CMD& c) { return P::SetCmdType24(c, 1, 5, 7); }, "00 A1 00 01 00 05 00 07", kGoto,
         {{kCmp, 2}, {kLine, 7}}},
        {"25", [](HD_NAV_CMD& c) { return P::SetCmdType25(c, 1, 2); }, "76 00 00 01 00 02 00 00", kSet, {{kSetOp, 6}}},
        {"26", [](HD_NAV_CMD& c) { return P::SetCmdType26(c, 1, 3); }, "61 00 00 01 00 83 00 00", kSet,
         {{kSrc, 0x83}}},
        {"27", [](HD_NAV_CMD& c) { return P::SetCmdType27(c, 5); }, "30 02 00 00 00 05 00 00", kJumpTT, {{kTitle, 5}}},
        {"28", [](HD_NAV_CMD& c) { return P::SetCmdType28(c, 1, 5, 7); }, "20 C4 00 01 00 05 00 07", kLinkPGCN,
         {{kCmp, 4}, {kPgcn, 7}}},
        {"29", [](HD_NAV_CMD& c) { return P::SetCmdType29(c, 1, 5, 7); }, "00 C1 00 01 00 05 00 07", kGoto,
         {{kCmp, 4}, {kLine, 7}}},
        {"30", [](HD_NAV_CMD& c) { return P::SetCmdType30(c, 3, 2); }, "20 06 00 00 00 00 08 03", kLinkPGN,
         {{kPgn, 3}, {kButton, 2}}},
        {"31", [](HD_NAV_CMD& c) { return P::SetCmdType31(c, 1, 5, 7, 9); }, "00 F1 00 01 00 05 00 09", kGoto,
         {{kCmp, 7}, {kLine, 9}}},
        {"33", [](HD_NAV_CMD& c) { return P::SetCmdType33(c); }, "20 01 00 00 00 00 00 10", kLinkSIns,
         {{kLinkSub, 0x10}}},
        {"35", [](HD_NAV_CMD& c) { return P::SetCmdType35(c, 5); }, "30 03 00 00 00 05 00 00", kJumpVTS_TT,
         {{kTitle, 5}}},
        {"36", [](HD_NAV_CMD& c) { return P::SetCmdType36(c); }, "30 01 00 00 00 00 00 00", kExit, {}},
        {"37", [](HD_NAV_CMD& c) { return P::SetCmdType37(c); }, "20 01 00 00 00 00 00 0D", kLinkSIns,
         {{kLinkSub, 0x0D}}},
        {"38", [](HD_NAV_CMD& c) { return P::SetCmdType38(c); }, "20 01 00 00 00 00 00 01", kLinkSIns,
         {{kLinkSub, 0x01}}},
        {"39", [](HD_NAV_CMD& c) { return P::SetCmdType39(c, 1, 3); }, "6A 00 00 01 00 83 00 00", kSet,
         {{kSetOp, 10}, {kSrc, 0x83}}},
        {"40", [](HD_NAV_CMD& c) { return P::SetCmdType40(c, 1, 5); }, "00 A2 00 01 00 05 00 00", kBreak,
         {{kCmpReg1, 1}, {kCmpArg2, 5}}},
        {"41 level 0", [](HD_NAV_CMD& c) { return P::SetCmdType41(c, 0, 9); }, "00 03 00 00 00 00 00 09", kSetTmpPML,
         {{kLine, 9}}},
        {"42", [](HD_NAV_CMD& c) { return P::SetCmdType42(c, 4, 2); }, "20 07 00 00 00 00 08 04", kLinkCN,
         {{kCell, 4}, {kButton, 2}}},
        {"43", [](HD_NAV_CMD& c) { return P::SetCmdType43(c, 1, 20); }, "6A 00 00 01 00 14 00 00", kSet,
         {{kSetOp, 10}, {kSrc, 20}}},
        {"system E0A5", [](HD_NAV_CMD& c) { return P::SetSystemCmdType(c, 0xE0A5); }, "51 00 00 82 C5 81 00 00",
         kSetSTN, {{kAudio, 0x82}, {kSubpicture, 0xC5}, {kAngle, 0x81}}},
        {"system 0", [](HD_NAV_CMD& c) { return P::SetSystemCmdType(c, 0); }, "51 00 00 00 00 00 00 00", kSetSTN,
         {{kAudio, 0}, {kSubpicture, 0}, {kAngle, 0}}},
        {"system angle 16", [](HD_NAV_CMD& c) { return P::SetSystemCmdType(c, 0x8000 | 0xF << 9); },
         "51 00 00 00 00 90 00 00", kSetSTN, {{kAngle, 0x90}}},
        {"system and link", [](HD_NAV_CMD& c) { return P::SetSystemAndLinkCmdType(c, 0x4040, 3, 2); },
         "51 06 00 81 00 00 08 03", kSetSTNLinkPGN, {{kAudio, 0x81}, {kPgn, 3}, {kButton, 2}}},
        // The HD DVD forms: numbers ORed in unmasked, 16-bit numbers, the system-space jumps and calls.
        {"13 (resume cell in bits 30-23)", [](HD_NAV_CMD& c) { return P::SetCmdType13(c, 0x1234, 0x0B); },
         "30 08 12 34 05 B0 00 00", kNumForms, {}},
        {"12", [](HD_NAV_CMD& c) { return P::SetCmdType12(c, 1, 2, 0x0010, 3); }, "30 28 00 10 01 B0 01 02",
         kNumForms, {}},
        {"2", [](HD_NAV_CMD& c) { return P::SetCmdType2(c, 0x1234); }, "30 06 12 34 00 30 00 00", kNumForms, {}},
        {"34", [](HD_NAV_CMD& c) { return P::SetCmdType34(c, 2, 1); }, "30 06 00 01 01 23 00 00", kNumForms, {}},
        {"30 button ORed into the number", [](HD_NAV_CMD& c) { return P::SetCmdType30(c, 0x1234, 0x0B); },
         "20 06 00 00 00 00 3E 34", kNumForms, {}},
        {"system and link, all ones", [](HD_NAV_CMD& c) { return P::SetSystemAndLinkCmdType(c, 0, 0xFFFF, 0xFF); },
         "51 06 00 00 00 00 FF FF", kNumForms, {}},
        {"15 whole word", [](HD_NAV_CMD& c) { return P::SetCmdType15(c, 0x12345678); }, "51 00 12 34 56 78 00 00",
         kNumForms, {}},
        {"3 16-bit PGC", [](HD_NAV_CMD& c) { return P::SetCmdType3(c, 0x8001); }, "20 04 00 00 00 00 80 01",
         kNumForms, {}},
        {"27 16-bit title", [](HD_NAV_CMD& c) { return P::SetCmdType27(c, 0x0105); }, "30 02 00 00 01 05 00 00",
         kNumForms, {}},
        {"23 16-bit line", [](HD_NAV_CMD& c) { return P::SetCmdType23(c, 0x0102); }, "00 01 00 00 00 00 01 02",
         kNumForms, {}},
        {"32", [](HD_NAV_CMD& c) { return P::SetCmdType32(c, 1, 5, 2, 7); }, "00 A4 00 01 00 05 00 07", kNumForms, {}},
        {"41 level in bits 15-12", [](HD_NAV_CMD& c) { return P::SetCmdType41(c, 3, 9); }, "00 03 00 00 00 00 30 09",
         kNumForms, {}},
    };
    for (const BuilderCase& k : cases) {
        SCOPED_TRACE(k.name);
        HD_NAV_CMD c;
        c.fill(0xEE); // every byte is the builder's
        ASSERT_EQ(k.build(c), 0u);
        EXPECT_EQ(Hex(c), k.bytes);
        if (k.form == kNumForms)
            continue;
        Decoded d;
        ASSERT_TRUE(Decode(FromBytes(c.data()), d));
        EXPECT_EQ(d.form, k.form) << Spec(d.form).name;
        for (const auto& [field, value] : k.fields)
            EXPECT_EQ(d.Get(field), value) << "field " << int(field);
    }
}

// The jump and call to a system space put the title-set or resume-cell number one bit lower and the
// domain in bits 5-4 of byte 5 instead of bits 7-6: the DVD-Video decoder does not read them as the
// command they are.
TEST(HDNavCmd, SystemSpaceJumpsAreNotDVDVideoCommands)
{
    HD_NAV_CMD call, jump;
    CHDPGCI::SetCmdType13(call, 0x0009, 1);
    CHDPGCI::SetCmdType34(jump, 2, 1);
    NAV_CMD sdCall, sdJump;
    CPGCI::SetCmdType13(sdCall, 0x0009, 1);
    CPGCI::SetCmdType34(sdJump, 2, 1);
    EXPECT_EQ(Hex(call), "30 08 00 09 00 B0 00 00");
    EXPECT_EQ(Hex(sdCall), "30 08 00 09 01 C0 00 00");
    EXPECT_EQ(Hex(jump), "30 06 00 01 01 23 00 00");
    EXPECT_EQ(Hex(sdJump), "30 06 00 01 02 83 00 00");
    Decoded d;
    EXPECT_FALSE(Decode(FromBytes(call.data()), d) && d.form == kCallSSVMGMPGC);
    EXPECT_FALSE(Decode(FromBytes(jump.data()), d) && d.form == kJumpSSVTSM);
}

// A register or operator past its limit is an error the caller sees; the command stays as it was.
TEST(HDNavCmd, ArgumentsOutsideTheLimitsAreRefused)
{
    using P = CHDPGCI;
    struct Case {
        const char* name;
        std::function<uint32_t(HD_NAV_CMD&)> build;
        const char* message;
    } const cases[] = {
        {"general register", [](HD_NAV_CMD& c) { return P::SetCmdType1(c, 16, 1); }, "gpNum 16 exceeds the bound 15"},
        {"destination", [](HD_NAV_CMD& c) { return P::SetCmdType26(c, 16, 1); }, "gpDest 16 exceeds the bound 15"},
        {"system register", [](HD_NAV_CMD& c) { return P::SetCmdType10(c, 1, 24); }, "spNum 24 exceeds the bound 23"},
        {"system register of 17", [](HD_NAV_CMD& c) { return P::SetCmdType17(c, 1, 2, 16, 0); },
         "spNum 16 exceeds the bound 15"},
        {"second register of 43", [](HD_NAV_CMD& c) { return P::SetCmdType43(c, 1, 24); },
         "gp2Num 24 exceeds the bound 23"},
        {"second register of 12", [](HD_NAV_CMD& c) { return P::SetCmdType12(c, 1, 16, 1, 1); },
         "gpNum2 16 exceeds the bound 15"},
        {"operator 0", [](HD_NAV_CMD& c) { return P::SetCmdType31(c, 1, 1, 0, 1); }, "opType 0 is outside"},
        {"operator 8", [](HD_NAV_CMD& c) { return P::SetCmdType32(c, 1, 1, 8, 1); }, "opType 8 is outside"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HD_NAV_CMD c;
        c.fill(0xEE);
        EXPECT_EQ(k.build(c), CHDPGCI::kBadArgument);
        EXPECT_NE(CHDPGCI::LastError().find(k.message), std::string::npos) << CHDPGCI::LastError();
        EXPECT_EQ(Hex(c), "EE EE EE EE EE EE EE EE");
    }
    // The limits themselves are accepted.
    HD_NAV_CMD c;
    EXPECT_EQ(CHDPGCI::SetCmdType43(c, 15, 23), 0u);
    EXPECT_EQ(CHDPGCI::SetCmdType17(c, 15, 15, 15, 0), 0u);
}
