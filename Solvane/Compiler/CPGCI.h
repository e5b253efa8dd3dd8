// One program chain in the byte layout of the disc: the 236-byte general information PGC_GI, the
// command table PGC_CMDT, the program map PGC_PGMAP, the cell playback table C_PBIT and the cell
// position table C_POSIT. The compile steps fill it; PreCompile settles the start addresses; the
// owning table writes it with Size and WriteTo. Every field is kept in disc (big-endian) order.
#pragma once

#include "Compiler/CDVDClass.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <array>
#include <cstdint>
#include <vector>

class CVobuTable;

// The general information record, byte for byte as on disc.
struct PGC_GI {
    static constexpr uint32_t kSize = 236;
    // Field offsets.
    static constexpr uint32_t kNumPrograms = 0x02, kNumCells = 0x03, kPlaybackTime = 0x04, kUOP = 0x08,
                              kAudioControl = 0x0C, kSubpictureControl = 0x1C, kNextPGC = 0x9C, kPrevPGC = 0x9E,
                              kGoUpPGC = 0xA0, kPlaybackMode = 0xA2, kStillTime = 0xA3, kPalette = 0xA4,
                              kCommandTable = 0xE4, kProgramMap = 0xE6, kCellPlayback = 0xE8, kCellPosition = 0xEA;
    uint8_t bytes[kSize] = {};
};

// One 8-byte navigation command as it goes to disc.
using NAV_CMD = std::array<uint8_t, 8>;

// 16 palette entries of 4 bytes: 0, Y, Cr, Cb.
struct PGC_SP_PLTSET_STRUCT {
    uint8_t entries[16][4] = {};
};

// The layout of a command table: the DVD-Video table has an 8-byte header (three counts, end
// address); the HD DVD one a 10-byte header (three counts, two zero bytes, end address) and refuses a
// list longer than its slots when read, where the DVD-Video reader cuts the list to them.
struct PgcCommandTableLayout {
    uint8_t headerSize;
    bool refuseLongLists;
    const char* name;
};

class CPGC_CMDT : public CDVDClass {
public:
    static constexpr uint32_t kSlots = 128;
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kMaxHeaderSize = 10;
    static constexpr PgcCommandTableLayout kDVDLayout{8, false, "PGC command table"};

    explicit CPGC_CMDT(const PgcCommandTableLayout& layout = kDVDLayout) : mLayout(layout) {}
    CPGC_CMDT(const CPGC_CMDT&) = default;
    CPGC_CMDT& operator=(const CPGC_CMDT&) = default;

    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;
    using CDVDClass::ReadFrom;
    uint32_t ReadFrom(CStdFile& file, const PGC_GI& gi);
    // The table at the file's position (the header, then the lists by its counts).
    uint32_t ReadTable(CStdFile& file);
    void CopyFrom(const CPGC_CMDT& other);
    uint16_t EndAddress() const { return IfoBytes::Get16(mHeader + mLayout.headerSize - 2); }

    uint16_t NumPre() const { return IfoBytes::Get16(mHeader); }
    uint16_t NumPost() const { return IfoBytes::Get16(mHeader + 2); }
    uint16_t NumCell() const { return IfoBytes::Get16(mHeader + 4); }
    // Counts above the 128 slots of an area are kept at 128.
    void SetNumPre(uint16_t n) { IfoBytes::Put16(mHeader, std::min<uint16_t>(n, kSlots)); }
    void SetNumPost(uint16_t n) { IfoBytes::Put16(mHeader + 2, std::min<uint16_t>(n, kSlots)); }
    void SetNumCell(uint16_t n) { IfoBytes::Put16(mHeader + 4, std::min<uint16_t>(n, kSlots)); }
    uint32_t NumCommands() const { return uint32_t(NumPre()) + NumPost() + NumCell(); }

    PgcCommandTableLayout mLayout;
    uint8_t mHeader[kMaxHeaderSize] = {}; // pre, post, cell counts, (zero,) end address
    NAV_CMD mPre[kSlots] = {};
    NAV_CMD mPost[kSlots] = {};
    NAV_CMD mCell[kSlots] = {};
};

class CPGC_PGMAP : public CDVDClass {
public:
    CPGC_PGMAP() { SetNumPrograms(0); }
    void SetNumPrograms(uint8_t n);
    void SetMapEntry(uint8_t program, uint8_t cell);
    uint8_t NumPrograms() const { return mLength; }
    uint8_t Entry(uint8_t program) const { return program < mLength ? mMap[program] : 0; }
    void CopyFrom(const CPGC_PGMAP& other);
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t Size() override; // the entries and the pad byte of an odd count
    using CDVDClass::ReadFrom;
    uint32_t ReadFrom(CStdFile& file, const PGC_GI& gi);

private:
    std::vector<uint8_t> mMap; // always one more than mLength: the pad byte, zero
    uint8_t mLength = 0;
};

// Records of a fixed size, counted by a 16-bit number.
template <uint32_t RecordSize, uint32_t CountOffset>
class CPGCRecordTable : public CDVDClass {
public:
    static constexpr uint32_t kRecordSize = RecordSize;
    // Resizes (new records zero, old ones kept; 0 frees); 8 when memory cannot be had (unchanged).
    uint32_t SetNumCells(uint16_t n);
    uint16_t GetNumCells() const { return mCount; }
    uint8_t* Record(uint16_t i) { return i < mCount ? mRecords.data() + size_t(i) * RecordSize : nullptr; }
    const uint8_t* Record(uint16_t i) const { return i < mCount ? mRecords.data() + size_t(i) * RecordSize : nullptr; }
    void CopyFrom(const CPGCRecordTable& other)
    {
        mRecords = other.mRecords;
        mCount = other.mCount;
    }
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t Size() override { return RecordSize * mCount; }
    using CDVDClass::ReadFrom;
    uint32_t ReadFrom(CStdFile& file, const PGC_GI& gi);
    // count records at the file's position.
    uint32_t ReadRecords(CStdFile& file, uint16_t count);

private:
    std::vector<uint8_t> mRecords;
    uint16_t mCount = 0;
};

class CC_PBIT : public CPGCRecordTable<24, PGC_GI::kNumCells> {};
class CC_POSIT : public CPGCRecordTable<4, PGC_GI::kNumCells> {};

// The command programs of the navigation PGCs: relays, routers, entry programs and jumps
// (CPGCIInstallers.cpp). The DVD-Video and the HD DVD program chains install the same programs; the
// few commands whose bytes differ between the two (the jumps to a system space, the title jumps, the
// temporary parental level, the stream setting) come from the chain's command forms.
class CPGCCommandInstaller {
public:
    // The commands whose form depends on the disc kind, as 64-bit words (byte 0 most significant).
    struct CommandForms {
        uint64_t (*jumpSSVMGMPGC)(uint32_t pgc);
        uint64_t (*callSSVMGMPGC)(uint32_t pgc, uint8_t resumeCell);
        uint64_t (*jumpSSVTSMRoot)(uint32_t vtsNumber); // title 1, root menu
        uint64_t (*jumpTT)(uint32_t title);
        uint64_t (*jumpTTIfEqual)(uint8_t g1, uint8_t g2, uint32_t title);
        uint64_t (*jumpVTSTT)(uint32_t title);
        uint64_t (*setTmpPML)(uint8_t level, uint8_t line);
        uint64_t (*setStreams)(uint16_t streamWord);
        // The time-out jump of a menu clears GPRM3 first (the DVD-Video program).
        bool clearMenuBeforeTimeoutJump;
        // The script assembler reads a register cell narrower than 16 bits for an indirect jump's
        // target word (the HD DVD program); the DVD-Video program hands on the whole register.
        bool indirectTargetCells;
        // A pre-script's own target word and its arguments naming the item it runs before are the
        // item's own, not its pre-script's (the HD DVD program); the DVD-Video program asks the
        // mapper in the ordinary way, so that such an item yields its pre-script.
        bool ownerWordSkipsPreScript;
    };
    static const CommandForms kDVDForms;

    virtual ~CPGCCommandInstaller() = default;

    // PGC, title, menu and chapter arguments are 0-based and written + 1. A start of -1 begins at
    // slot 0 and sets the area's count; the installers that take a start answer the slot after
    // their last command. Nothing is ever written outside an area's 128 slots.
    static constexpr uint32_t COMP_BUTTON_ERR = 0xC1030004u;
    int16_t InstallVMGMPreCmdJump(int16_t start, uint16_t kind, uint16_t vts, uint16_t number, uint16_t sub,
                                  uint8_t fromFirstPlay);
    int16_t InstallVMGMPostCmdJump(int16_t start, uint16_t kind, uint16_t vts, uint16_t number, uint16_t sub,
                                   uint8_t fromFirstPlay);
    int16_t InstallVTSPreCommandJump(int16_t start, uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams,
                                     uint16_t relayPGC, uint8_t call);
    int16_t InstallVTSPostCommandJump(int16_t start, uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams,
                                      uint16_t relayPGC, uint8_t call);
    uint32_t InstallSystemSetupPGC(uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams, uint16_t relayPGC);
    uint32_t InstallNextPrevJumpCmd(uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams, uint16_t relayPGC);
    uint32_t InstallVTSMButtonPGC(uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams, uint16_t relayPGC);
    // The block jumps answer COMP_BUTTON_ERR, writing nothing, for a jump longer than its block.
    uint32_t InstallInlineVTSMKeyJump(uint16_t block, uint16_t kind, uint16_t number, uint16_t sub, uint16_t relayPGC);
    uint32_t InstallInlineVTSMButtonJump(uint16_t button, uint16_t kind, uint16_t number, uint16_t sub,
                                         uint16_t streams, uint16_t relayPGC);
    uint32_t InstallTimeoutMenuPostJump(uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams,
                                        uint16_t relayPGC);
    uint32_t InstallTmpParentalJump(uint8_t level, uint16_t vts, uint16_t kind, uint16_t number, uint16_t sub);
    uint32_t InstallFPSystemSetup();
    uint32_t InstallResumePGC(uint16_t movieRelayPGC);
    uint32_t InstallLoopCellCmd(uint8_t unused);

    uint32_t InstallVMGMMovieRelay(uint16_t relay, uint16_t firstTitle, uint16_t numTitles, uint16_t nextRelayPGC);
    uint32_t InstallVMGMMenuRelay(const uint32_t* firsts, uint16_t relay, uint16_t firstVts, uint16_t numVts);
    uint32_t InstallVMGMCmdSeqRelay(const uint32_t* firsts, uint16_t relay, uint16_t firstVts, uint16_t numVts);
    uint32_t InstallVMGMT16Router(uint16_t movieRelayPGC, uint16_t menuRelayPGC, uint16_t cmdSeqRelayPGC,
                                  uint16_t menuSplit, uint16_t cmdSeqSplit);
    uint32_t InstallMenuRouter(uint32_t base, uint32_t offset, uint16_t count, const uint32_t* targets);
    uint32_t InstallCmdSeqRouter(uint32_t base, uint32_t offset, uint16_t count, const uint32_t* targets);
    uint32_t InstallFirstMenuRouter(uint32_t base, uint16_t count, const uint32_t* targets, uint16_t numRouters,
                                    uint32_t firstRouterPGC, uint32_t perRouter);
    uint32_t InstallFirstCmdSeqRouter(uint32_t base, uint16_t count, const uint32_t* targets, uint16_t numRouters,
                                      uint32_t firstRouterPGC, uint32_t perRouter);
    uint32_t InstallHugeMenuRouter(uint32_t base, uint16_t numFurther, uint32_t firstRouterPGC, uint32_t perRouter);
    uint32_t InstallHugeCmdSeqRouter(uint32_t base, uint16_t numFurther, uint32_t firstRouterPGC, uint32_t perRouter);
    uint32_t InstallVTSMRootKeyCmds(uint32_t firstMenuRouterPGC, uint32_t firstCmdSeqRouterPGC, uint32_t fpSetupPGC);
    uint32_t InstallRootKeyRouter(uint16_t numKeyRouters, uint32_t rootPGC, uint16_t perRouter, const uint16_t* titles,
                                  const uint16_t* chapters);
    uint32_t InstallKeyRouter(uint16_t numRanges, const uint16_t* titles, const uint16_t* chapters);
    uint32_t InstallInlineButtonRouter1(uint16_t numButtons, uint32_t nextRouterPGC);
    uint32_t InstallInlineButtonRouter2(uint16_t numButtons);
    uint32_t InstallMenuPreCmd(uint32_t menuPGC, uint32_t menuIndex, uint8_t preSelectRegister, uint8_t preSelect,
                               uint16_t target, uint16_t increment, uint16_t defaultButton, uint8_t secondCell);
    uint32_t InsertMenuPreCondition(uint16_t reg, uint16_t value, uint16_t op, uint16_t kind, uint16_t number,
                                    uint16_t sub, uint16_t relayPGC);
    uint32_t InsertMoviePreCondition(uint16_t reg, uint16_t value, uint16_t op, uint16_t kind, uint16_t number,
                                     uint16_t sub, uint16_t relayPGC);
    uint32_t InstallVtsChapterRouterCmds(uint16_t numChapters, uint16_t numEndCmds, uint16_t firstEndPGC,
                                         uint16_t target);


protected:
    explicit CPGCCommandInstaller(const CommandForms& forms) : mForms(&forms) {}
    CPGCCommandInstaller(const CPGCCommandInstaller&) = default;
    CPGCCommandInstaller& operator=(const CPGCCommandInstaller&) = default;
    virtual CPGC_CMDT& InstallerTable() = 0;
    const CommandForms& Forms() const { return *mForms; }

private:
    const CommandForms* mForms;
};

class CPGCI : public CDVDClass, public CPGCCommandInstaller {
public:
    static constexpr uint32_t kCommandTableStart = 0x00EC;
    // Set by the build controller for the whole process: true for a 625/50 project.
    static bool mIsPALSystem;

    CPGCI();

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    void SetNumPrograms(uint8_t n);
    void SetNumCells(uint16_t n);
    // Fills cell cellNum (0-based) from the VOBU table; vobId and cellId are 0-based. 0, or the
    // status of a broken precondition (no table, no such cell, an end at frame 0), nothing written.
    uint32_t InitCell(uint16_t vobId, uint16_t cellId, uint16_t cellNum, const CVobuTable* vobuTable, uint64_t startSCR,
                      uint64_t endSCR, ETimeCodeFormat format, uint8_t stillTime);
    void InitCellCommand(uint16_t cellNum, uint16_t cmdNum);
    void SetupStill(const PGC_SP_PLTSET_STRUCT& palette, const PB_TIME_STRUCT& time, uint32_t startSector,
                    uint32_t endSector, uint16_t vobId, uint8_t stillTime);
    void SetUOP(uint32_t mask);
    void SetNumAudioTracks(uint8_t numTracks, uint32_t mask);
    void SetNumSubTitleTracks(uint8_t numTracks, uint32_t mask);
    void SetSubTitleTrackStreamNumber(uint8_t trackNum, uint8_t stream4x3, uint8_t streamWide, uint8_t streamLetterbox,
                                      uint8_t streamPanScan);
    void CopyTrackProps(CPGCI& other) const;
    void InstallPGCStillTime(uint8_t seconds) { mGI.bytes[PGC_GI::kStillTime] = seconds; }
    void InitPalette(const PGC_SP_PLTSET_STRUCT& palette);
    void InstallNextPGC(uint16_t pgc) { IfoBytes::Put16(mGI.bytes + PGC_GI::kNextPGC, uint16_t(pgc + 1)); }
    void InstallPrevPGC(uint16_t pgc) { IfoBytes::Put16(mGI.bytes + PGC_GI::kPrevPGC, uint16_t(pgc + 1)); }
    void InstallGoUpPGC(uint16_t pgc) { IfoBytes::Put16(mGI.bytes + PGC_GI::kGoUpPGC, uint16_t(pgc + 1)); }
    void SetPlaybackTime(const PB_TIME_STRUCT& time);
    void CopyFrom(const CPGCI& other);
    void CopyPGCCommands(const CPGCI& other) { mCmdt.CopyFrom(other.mCmdt); }

    uint8_t NumPrograms() const { return mGI.bytes[PGC_GI::kNumPrograms] & 0x7F; }
    uint8_t NumCells() const { return mGI.bytes[PGC_GI::kNumCells]; }

    // Single commands; values are written unchanged. Each fills the whole command and answers 0.
    static uint32_t SetCmdType1(NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType2(NAV_CMD& c, uint16_t p);
    static uint32_t SetCmdType3(NAV_CMD& c, uint16_t p);
    static uint32_t SetCmdType4(NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p);
    static uint32_t SetCmdType5(NAV_CMD& c, uint8_t g);
    static uint32_t SetCmdType6(NAV_CMD& c, uint8_t g1, uint8_t g2);
    static uint32_t SetCmdType7(NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType8(NAV_CMD& c, uint8_t g1, uint8_t g2, uint8_t t);
    static uint32_t SetCmdType9(NAV_CMD& c);
    static uint32_t SetCmdType10(NAV_CMD& c, uint8_t g, uint8_t s);
    static uint32_t SetCmdType11(NAV_CMD& c, uint8_t g, uint16_t v, uint16_t cell, uint8_t b);
    static uint32_t SetCmdType12(NAV_CMD& c, uint8_t g1, uint8_t g2, uint16_t p, uint8_t r);
    static uint32_t SetCmdType13(NAV_CMD& c, uint16_t p, uint8_t r);
    static uint32_t SetCmdType14(NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p, uint8_t b);
    static uint32_t SetCmdType15(NAV_CMD& c, uint32_t word);
    static uint32_t SetCmdType16(NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p);
    static uint32_t SetCmdType17(NAV_CMD& c, uint8_t g1, uint8_t g2, uint8_t s, uint16_t v);
    static uint32_t SetCmdType18(NAV_CMD& c, uint8_t g1, uint8_t g2, uint16_t v, uint16_t w);
    static uint32_t SetCmdType19(NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType20(NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType21(NAV_CMD& c, uint8_t g, uint16_t v, uint8_t line);
    static uint32_t SetCmdType22(NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType23(NAV_CMD& c, uint8_t line);
    static uint32_t SetCmdType24(NAV_CMD& c, uint8_t g, uint16_t v, uint8_t line);
    static uint32_t SetCmdType25(NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType26(NAV_CMD& c, uint8_t g, uint8_t s);
    static uint32_t SetCmdType27(NAV_CMD& c, uint8_t t);
    static uint32_t SetCmdType28(NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p);
    static uint32_t SetCmdType29(NAV_CMD& c, uint8_t g, uint16_t v, uint8_t line);
    static uint32_t SetCmdType30(NAV_CMD& c, uint16_t p, uint8_t b);
    static uint32_t SetCmdType31(NAV_CMD& c, uint8_t g, uint16_t v, uint8_t op, uint8_t line);
    static uint32_t SetCmdType32(NAV_CMD& c, uint8_t g, uint16_t v, uint8_t op, uint16_t p);
    static uint32_t SetCmdType33(NAV_CMD& c);
    static uint32_t SetCmdType34(NAV_CMD& c, uint8_t n, uint8_t t);
    static uint32_t SetCmdType35(NAV_CMD& c, uint8_t t);
    static uint32_t SetCmdType36(NAV_CMD& c);
    static uint32_t SetCmdType37(NAV_CMD& c);
    static uint32_t SetCmdType38(NAV_CMD& c);
    static uint32_t SetCmdType39(NAV_CMD& c, uint8_t g, uint8_t s);
    static uint32_t SetCmdType40(NAV_CMD& c, uint8_t g, uint16_t v);
    static uint32_t SetCmdType41(NAV_CMD& c, uint8_t t, uint8_t line);
    static uint32_t SetCmdType42(NAV_CMD& c, uint16_t cell, uint8_t b);
    static uint32_t SetCmdType43(NAV_CMD& c, uint8_t g1, uint8_t g2);
    static uint32_t SetSystemCmdType(NAV_CMD& c, uint16_t streams);
    static uint32_t SetSystemAndLinkCmdType(NAV_CMD& c, uint16_t streams, uint16_t p, uint8_t b);

    PGC_GI mGI;
    CPGC_CMDT mCmdt;
    CPGC_PGMAP mPgmap;
    CC_PBIT mCPbit;
    CC_POSIT mCPosit;

protected:
    CPGC_CMDT& InstallerTable() override { return mCmdt; }

private:
    uint32_t ProgramMapBytes() const { return (uint32_t(mPgmap.NumPrograms()) + 1) & ~1u; }
};
