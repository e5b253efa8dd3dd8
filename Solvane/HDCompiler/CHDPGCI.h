// One program chain of an HD DVD information file: the 304-byte general information, the command
// table, the program map (16-bit entries), the cell playback table (28-byte entries) and the cell
// position table. The sub-tables are the DVD-Video program chain's, given the HD DVD sizes: the
// command table's 10-byte header, the 28-byte playback entry. Program and cell counts are 9 bits;
// playback times are HD_PB_TIME_STRUCTs. Every field is kept in file (big-endian) order.
//
//     CHDPGCI pgc;
//     pgc.SetNumCells(2);
//     pgc.SetNumPrograms(1);
//     pgc.InitCell(0, 0, 0, &vobus, inSCR, outSCR, kTimeCode2997, 0);
//     CHDPGCI::SetCmdType37(pgc.mCmdt.mPost[0]);   // link tail of PGC
//     pgc.mCmdt.SetNumPost(1);
//     pgc.PreCompile();  pgc.WriteTo(file);
#pragma once

#include "HDCompiler/CHDDVDClass.h"

#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <cstdint>
#include <string>
#include <vector>

class CHDVobuTable;

// The general information record, byte for byte as written.
struct HD_PGC_GI {
    static constexpr uint32_t kSize = 304;
    static constexpr uint32_t kNumPrograms = 0, kNumCells = 2, kPlaybackTime = 4, kUOP = 8, kAudioControl = 12,
                              kSubpictureControl = 28, kNextPGC = 156, kPrevPGC = 158, kGoUpPGC = 160,
                              kStillTime = 164, kCommandTable = 168, kProgramMap = 170, kCellPlayback = 172,
                              kCellPosition = 174, kPalette = 176, kSecondPalette = 240;
    uint8_t bytes[kSize] = {};
};

class CHDPGC_CMDT : public CPGC_CMDT {
public:
    static constexpr PgcCommandTableLayout kHDLayout{10, true, "HD PGC command table"};
    CHDPGC_CMDT() : CPGC_CMDT(kHDLayout) {}
};

// One 16-bit entry per program: the number of its first cell.
class CHDPGC_PGMAP : public CHDDVDClass {
public:
    void SetNumPrograms(uint16_t n);
    // Ignored for an index not below the count.
    void SetMapEntry(uint8_t index, uint16_t cell);
    uint16_t NumPrograms() const { return uint16_t(mMap.size() / 2); }
    uint16_t Entry(uint16_t index) const { return index < NumPrograms() ? IfoBytes::Get16(&mMap[2 * index]) : 0; }
    void CopyFrom(const CHDPGC_PGMAP& other) { mMap = other.mMap; }
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t Size() override { return uint32_t(mMap.size()); }
    using CHDDVDClass::ReadFrom;
    // n entries at the file's position (preset to 1..n, then read).
    uint32_t ReadEntries(CStdFile& file, uint16_t n);

private:
    std::vector<uint8_t> mMap;
};

class CHDHD_C_PBIT : public CPGCRecordTable<28, PGC_GI::kNumCells> {};
class CHDHD_C_POSIT : public CPGCRecordTable<4, PGC_GI::kNumCells> {};

class CHDPGCI : public CHDDVDClass, public CPGCCommandInstaller {
public:
    static constexpr uint32_t kCommandTableStart = HD_PGC_GI::kSize;
    static constexpr uint16_t kMaxCount = 0x1FF; // programs and cells: 9 bits
    // A builder's argument outside its limits, a broken precondition of a fill: nothing is written.
    static constexpr uint32_t kBadArgument = 0xC1030006u; // COMP_INTERNAL_ERR
    // Set by the compile controller for the whole process: true for a project that is not NTSC.
    static bool mIsPALSystem;

    CHDPGCI();

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // Counts above 0x1FF are refused (kBadArgument, nothing changed).
    uint32_t SetNumPrograms(uint16_t n);
    uint32_t SetNumCells(uint16_t n);
    uint16_t NumPrograms() const { return Count(HD_PGC_GI::kNumPrograms); }
    uint16_t NumCells() const { return Count(HD_PGC_GI::kNumCells); }
    // Fills cell entry cellNum and its position entry {vobIndex + 1, cellIndex + 1} from the VOBU
    // table between the two 27 MHz clock values. kBadArgument (nothing written) without a table,
    // for an entry past the cell count, an empty table or an end at frame 0.
    uint32_t InitCell(uint16_t vobIndex, uint16_t cellIndex, uint16_t cellNum, const CHDVobuTable* vobuTable,
                      uint64_t inSCR, uint64_t outSCR, ETimeCodeFormat format, uint8_t stillTime);
    void InitCellCommand(uint16_t cellNum, uint16_t cmdNum);
    void SetupStill(const HD_PGC_SP_PLTSET_STRUCT* palette, const HD_PB_TIME_STRUCT* time, uint32_t firstSector,
                    uint32_t lastVobuStart, uint32_t lastSector, uint16_t vobId, uint8_t stillTime);
    // At most 8 audio and 32 subpicture tracks, a subpicture entry below 32: kBadArgument otherwise.
    uint32_t SetNumAudioTracks(uint8_t numTracks, uint32_t flags);
    uint8_t GetNumAudioTracks() const;
    uint32_t SetNumSubTitleTracks(uint8_t numTracks, uint8_t hd, uint32_t flags);
    uint32_t SetSubTitleTrackStreamNumber(uint8_t track, uint8_t stream4x3, uint8_t streamWide,
                                          uint8_t streamLetterbox, uint8_t streamPanScan);
    void SetUOP(uint32_t mask);
    void InstallPGCStillTime(uint8_t seconds) { mGI.bytes[HD_PGC_GI::kStillTime] = seconds; }
    void InitPalette(const HD_PGC_SP_PLTSET_STRUCT* palette);
    void InstallNextPGC(uint16_t p) { IfoBytes::Put16(mGI.bytes + HD_PGC_GI::kNextPGC, uint16_t(p + 1)); }
    void InstallPrevPGC(uint16_t p) { IfoBytes::Put16(mGI.bytes + HD_PGC_GI::kPrevPGC, uint16_t(p + 1)); }
    void InstallGoUpPGC(uint16_t p) { IfoBytes::Put16(mGI.bytes + HD_PGC_GI::kGoUpPGC, uint16_t(p + 1)); }
    uint32_t CopyFrom(const CHDPGCI& other);
    void CopyPGCCommands(const CHDPGCI& other) { mCmdt.CopyFrom(other.mCmdt); }
    void CopyTrackProps(CHDPGCI& other) const;

    // ---- Command programs ----
    // The DVD-Video chain's installers (CPGCCommandInstaller) with the HD DVD command forms. These
    // refuse with kBadArgument, writing nothing, what the programs cannot hold: more than 30 buttons
    // in an inline button router, 100 or more chapters in a chapter router, a display condition with
    // an operator above 6 or a register outside SPRM 0-23, 200-207 (GPRM 8-15) and 220-235 (GPRM 0-15).
    static const CommandForms kHDForms;
    uint32_t InstallInlineButtonRouter1(uint16_t numButtons, uint32_t nextRouterPGC);
    uint32_t InstallInlineButtonRouter2(uint16_t numButtons);
    uint32_t InsertMenuPreCondition(uint16_t reg, uint16_t value, uint16_t op, uint16_t kind, uint16_t number,
                                    uint16_t sub, int16_t relayPGC);
    uint32_t InsertMoviePreCondition(uint16_t reg, uint16_t value, uint16_t op, uint16_t kind, uint16_t number,
                                     uint16_t sub, int16_t relayPGC);
    uint32_t InstallVtsChapterRouterCmds(uint16_t numChapters, uint8_t, uint16_t, uint16_t target, uint8_t = 0);
    // The first argument is not used: the command-sequence splits count from 0.
    uint32_t InstallHugeCmdSeqRouter(uint32_t, uint16_t numFurther, uint32_t firstRouterPGC, uint32_t perRouter);

    // ---- Single commands ----
    // Each fills all 8 bytes and answers 0. Numbers are written as given (a builder never adds 1)
    // and ORed in unmasked. The DVD-Video builders of CPGCI make every command; the HD DVD forms
    // differ only where numbers are wider (16-bit PGC, program, cell, title and line numbers, the
    // button ORed into the number) and in the jump and call to the system spaces, whose title-set
    // or resume-cell number takes bits 30-23 and whose domain bits 21-20 of the second word; the
    // set-stream angle (bits 12-9 of the word, plus 1) is ORed in unmasked.
    // Registers above their limits (general 15, system 23) and compare operators outside 1-7 are
    // refused with kBadArgument; the command is then left unchanged and LastError() says why.
    static uint32_t SetCmdType1(HD_NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType2(HD_NAV_CMD& c, uint16_t p);
    static uint32_t SetCmdType3(HD_NAV_CMD& c, uint16_t p);
    static uint32_t SetCmdType4(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p);
    static uint32_t SetCmdType5(HD_NAV_CMD& c, uint8_t g);
    static uint32_t SetCmdType6(HD_NAV_CMD& c, uint8_t d, uint8_t s);
    static uint32_t SetCmdType7(HD_NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType8(HD_NAV_CMD& c, uint8_t g1, uint8_t g2, uint16_t t);
    static uint32_t SetCmdType9(HD_NAV_CMD& c);
    static uint32_t SetCmdType10(HD_NAV_CMD& c, uint8_t g, uint8_t s);
    static uint32_t SetCmdType11(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t cell, uint8_t b);
    static uint32_t SetCmdType12(HD_NAV_CMD& c, uint8_t g1, uint8_t g2, uint16_t p, uint8_t r);
    static uint32_t SetCmdType13(HD_NAV_CMD& c, uint16_t p, uint8_t r);
    static uint32_t SetCmdType14(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t n, uint8_t b);
    static uint32_t SetCmdType15(HD_NAV_CMD& c, uint32_t w);
    static uint32_t SetCmdType16(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p);
    static uint32_t SetCmdType17(HD_NAV_CMD& c, uint8_t g1, uint8_t g2, uint8_t s, uint16_t v);
    static uint32_t SetCmdType18(HD_NAV_CMD& c, uint8_t g1, uint8_t g2, uint16_t cmp, uint16_t w);
    static uint32_t SetCmdType19(HD_NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType20(HD_NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType21(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t l);
    static uint32_t SetCmdType22(HD_NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType23(HD_NAV_CMD& c, uint16_t l);
    static uint32_t SetCmdType24(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t l);
    static uint32_t SetCmdType25(HD_NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType26(HD_NAV_CMD& c, uint8_t d, uint8_t s);
    static uint32_t SetCmdType27(HD_NAV_CMD& c, uint16_t t);
    static uint32_t SetCmdType28(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p);
    static uint32_t SetCmdType29(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint16_t l);
    static uint32_t SetCmdType30(HD_NAV_CMD& c, uint16_t n, uint8_t b);
    static uint32_t SetCmdType31(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint8_t op, uint16_t l);
    static uint32_t SetCmdType32(HD_NAV_CMD& c, uint8_t g, uint16_t v, uint8_t op, uint16_t w);
    static uint32_t SetCmdType33(HD_NAV_CMD& c);
    static uint32_t SetCmdType34(HD_NAV_CMD& c, uint8_t vts, uint16_t t);
    static uint32_t SetCmdType35(HD_NAV_CMD& c, uint16_t t);
    static uint32_t SetCmdType36(HD_NAV_CMD& c);
    static uint32_t SetCmdType37(HD_NAV_CMD& c);
    static uint32_t SetCmdType38(HD_NAV_CMD& c);
    static uint32_t SetCmdType39(HD_NAV_CMD& c, uint8_t g, uint8_t s);
    static uint32_t SetCmdType40(HD_NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType41(HD_NAV_CMD& c, uint8_t level, uint16_t l);
    static uint32_t SetCmdType42(HD_NAV_CMD& c, uint16_t cell, uint8_t b);
    static uint32_t SetCmdType43(HD_NAV_CMD& c, uint8_t g, uint8_t g2);
    // Streams from a stream-setting word: bit 14 audio (stream in bits 8-6), bit 13 subpicture
    // (stream in bits 4-0, display flag bit 5), bit 15 angle (bits 12-9, plus 1).
    static uint32_t SetSystemCmdType(HD_NAV_CMD& c, uint16_t w);
    static uint32_t SetSystemAndLinkCmdType(HD_NAV_CMD& c, uint16_t w, uint16_t n, uint8_t b);

    // Why the calling thread's last builder or fill was refused.
    static const std::string& LastError();

    HD_PGC_GI mGI;
    CHDPGC_CMDT mCmdt;
    CHDPGC_PGMAP mPgmap;
    CHDHD_C_PBIT mCPbit;
    CHDHD_C_POSIT mCPosit;

protected:
    CPGC_CMDT& InstallerTable() override { return mCmdt; }

private:
    uint16_t Count(uint32_t at) const { return uint16_t((mGI.bytes[at] & 1) << 8 | mGI.bytes[at + 1]); }
    void PutCount(uint32_t at, uint16_t n)
    {
        mGI.bytes[at] = uint8_t(n >> 8 & 1);
        mGI.bytes[at + 1] = uint8_t(n);
    }
};
