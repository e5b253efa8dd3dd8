// The HD DVD menu compiler: turns one still menu of a title set into, for every disc language, one
// menu PGC in the title set's VTSM PGCI unit table (entry commands, button routers, go-up, time-out,
// cells) and one menu VOB appended to the title set's "HV%03dM01.EVO", with the 9780-byte highlight
// record, empty PCI and GCI records and one subpicture unit per aspect representation fed to the
// multiplexer engine. The command steps and the still-time rules are the DVD-Video menu compiler's
// (Compiler/MenuCompileSteps.h); the records, the subpicture units and the bit rates are HD DVD's.
// The title-set menu step (CHDCompileController::CompileVTSMenus) shares one HDMenuCompilerInfoStruct
// with every menu compiler of the title set.
//
//     HDMenuCompilerInfoStruct info;  ...the controller fills it...
//     CHDDVDMenuCompiler compiler(project, mapper, muxRefCon, &info.callStruct);
//     unsigned long cells = 0;
//     if (const uint32_t status = compiler.DoCompileMenu(menuIndex, &info, cells)) ...
#pragma once

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/DVDCompileProject.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "HDCompiler/CHDDVDClass.h"
#include "HDCompiler/CHDDVDCompileMessenger.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CHDDVDMapper;
class CHDDVDMuxer;
class CHDPGCI;
class CHDVobuTable;
class CHDVtsi;
class CSubPicRLEncoder;
class DVDAudioAsset;
class DVDProject;
class DVDVideoAsset;
class DVDVirtualAudioAsset;
struct MenuCompileContext;
namespace Platform {
class Image;
}

// How one subpicture stream of a menu is drawn.
enum E_HDSPAspectRepresentation : uint32_t {
    kHDSPAspect4x3 = 0,
    kHDSPAspectWide = 1,
    kHDSPAspectLetterbox = 2,
    kHDSPAspectPanScan = 4,
};

// The highlight record of an HD DVD menu stream (multi-byte fields big-endian).
struct HD_HLI_STRUCT {
    static constexpr size_t kSize = 9780;
    static constexpr size_t kStatus = 2, kStartTime = 4, kEndTime = 8, kSelectEndTime = 12, kStartCopy = 16,
                            kMode = 20, kMode2 = 21, kButtonOffset = 22, kNumButtons = 23, kNumSelectButtons = 24,
                            kForceSelect = 26, kForceActivate = 27, kFlags = 28, kColourSets = 60,
                            kButtonRecords = 6224, kButtonRecordSize = 74, kMaxButtonRecords = 48;
    // Button record fields.
    static constexpr size_t kBtnAutoAction = 7, kBtnUp = 10, kBtnCommand = 14;
    uint8_t bytes[kSize];

    // The record of button n in representation group k, for `perGroup` buttons per group; null past
    // the 48 records.
    uint8_t* ButtonRecord(uint32_t group, uint32_t perGroup, uint32_t n)
    {
        const size_t slot = size_t(group) * perGroup + n;
        return slot < kMaxButtonRecords ? bytes + kButtonRecords + slot * kButtonRecordSize : nullptr;
    }
};

struct HD_BTN_COLI_2BIT_STRUCT {
    uint8_t bytes[8];
};

// The per-title-set work record of the menu compilers; the controller fills it before the title set's
// menus and reads it afterwards.
struct HDMenuCompilerInfoStruct {
    // First and last block (in "HV%03dM01.EVO") and 1-based VOB id of each menu cell, by cell ordinal.
    std::vector<uint32_t> cellStartMap;
    std::vector<uint32_t> cellStopMap;
    uint32_t numMapCells = 0;
    std::vector<uint32_t> vobIDMap;
    // Menu VOBs written so far; the VOB being compiled has id numVOBs + 1.
    uint32_t numVOBs = 0;
    // All menu VOBUs of the title set, in file order.
    CHDVobuTable* vobuTable = nullptr;
    // Bytes of the title set's menu EVO file so far.
    uint64_t evoFileLength = 0;
    CHDVtsi* vtsi = nullptr;
    uint8_t vtsIndex = 0;
    // The build's target folder; the EVO goes into its "HVDVD_TS".
    QString buildFolder;
    GeneralCallStruct callStruct{};

    // Room for `entries` cells in each map (at least one).
    void AllocateMaps(uint32_t entries);
    // buildFolder/"HVDVD_TS".
    QString HVDVDFolder() const;
};

// The title set's menu EVO runs of every menu and transition VOB.
// Waits for the engine's run (10 ms polls), passing its progress to the work record's call; the call's
// nonzero answer stops the engine before it is returned; a failed run answers its error.
uint32_t WaitForHDMenuMuxer(CHDDVDMuxer& muxer, HDMenuCompilerInfoStruct* info);
// Runs the engine into the title set's menu EVO at path as VOB numVOBs + 1: the title set's first menu
// VOB makes the file, later ones are written at its end, and evoFileLength moves to the file's end.
// 0, the engine's start status, or COMP_FILE_ERR naming the file; a failed run throws its status.
uint32_t RunHDMenuMux(CHDDVDMuxer& muxer, const QString& path, HDMenuCompilerInfoStruct& info, uint32_t refCon,
                      uint8_t startFlag, CDVDCompileMessenger& messenger);

class CHDDVDMenuCompiler : public CHDDVDCompileMessenger {
public:
    static constexpr uint32_t COMP_TOO_MANY_BUTTONS_ERR = 0xC103000Au;
    static constexpr uint32_t COMP_MENU_STILL_ERR = 0xC103000Eu;
    static constexpr uint32_t COMP_NO_ENCODING_DISK_SPACE = 0xC103002Eu;
    static constexpr uint32_t COMP_INTERNAL_ERR = 0xC1030006u;
    static constexpr uint32_t COMP_FILE_ERR = 0xC1030005u;
    static constexpr uint32_t COMP_MENU_N_LOG_MSG = 0x4103001Fu;
    static constexpr uint32_t COMP_NO_BACKGROUND_IMAGE_LOG_MSG = 0x41030021u;
    static constexpr uint32_t COMP_NO_SP_DEFINED_LOG_MSG = 0x41030023u;
    static constexpr uint32_t COMP_NO_BUTTONS_DEFINED_LOG_MSG = 0x41030024u;
    static constexpr uint32_t COMP_BUTTON_IS_INACTIVE_LOG_MSG = 0x41030025u;
    static constexpr uint32_t COMP_NO_MENU_TIMEOUT_TARGET_LOG_MSG = 0x41030026u;
    static constexpr uint32_t COMP_TOO_MANY_16x9_BUTTONS = 0x41030034u;
    static constexpr uint32_t COMP_BUILD_CANCELLED_LOG_MSG = 0x41030008u;
    // Below this many bytes free a still is not encoded.
    static constexpr uint64_t kStillEncodeMinFreeBytes = 1000000;
    static constexpr uint64_t kStopTarget = 0xFFFFFF00u;
    static constexpr uint32_t kMaxButtons = 48;
    static constexpr double kMorphFactor = 0.75;
    static constexpr uint32_t kPCISize = 976, kGCISize = 256;

    CHDDVDMenuCompiler(DVDCompileProject* project, CHDDVDMapper& mapper, unsigned long muxRefCon,
                       const GeneralCallStruct* call);
    ~CHDDVDMenuCompiler() override;

    // Compiles the menu in every language unit; cellsAdded receives the cells it entered into the maps.
    virtual uint32_t DoCompileMenu(unsigned long menuIndex, HDMenuCompilerInfoStruct* info, unsigned long& cellsAdded);
    virtual uint32_t CompilePGC(unsigned long languageIndex);
    virtual uint32_t CompileStream(unsigned long languageIndex);
    // Writes the menu VOB at the end of the title set's menu EVO, its VOBUs into table.
    virtual uint32_t Mux(const QString& folder, CHDVobuTable& table, unsigned char languageIndex);
    // Playback information and cells of the menu PGC over [start, end) of the title set's table.
    virtual uint32_t SetupPBInfo(uint64_t startSCR, uint64_t endSCR, unsigned char languageIndex);
    // The PCI, GCI and (for a menu with buttons) highlight record fed to the engine.
    virtual uint32_t SetMenuPCI(CHDDVDMuxer* muxer);
    virtual uint32_t SetMenuPCIWithHLIPack(CHDDVDMuxer* muxer);
    virtual uint32_t GetHLIStruct(HD_HLI_STRUCT& hli);
    // The overlay as one subpicture unit per aspect representation.
    virtual uint32_t SetMenuSubPicture(CHDDVDMuxer* muxer, uint64_t time, unsigned char languageIndex);
    virtual uint32_t InstallMenuSubPicture(unsigned long stream, CHDDVDMuxer* muxer,
                                           const std::shared_ptr<Platform::Image>& image, uint64_t time,
                                           E_HDSPAspectRepresentation rep);
    virtual uint32_t GetRLEData(unsigned long stream, const std::shared_ptr<Platform::Image>& image,
                                E_HDSPAspectRepresentation rep, CSubPicRLEncoder* encoder);
    virtual uint32_t InstallButtonRouterJumps(unsigned long languageIndex);
    virtual uint32_t SetupMenuTimeoutPGCs(unsigned char languageIndex);
    virtual uint32_t InstallGoUpPGC(unsigned char languageIndex);
    // The menu's overlay picture of the language (none without one).
    virtual std::shared_ptr<Platform::Image> GetSubPicImage(unsigned char languageIndex);
    // The graphic unit of the menu (its overlay, buttons, commands and colours), fed to the engine from
    // the time and cell of the subpicture units on. A menu of more buttons than a unit holds gets none
    // (a warning naming it); 0 or the assembler's or engine's failure.
    virtual uint32_t GenerateGRU(CHDDVDMuxer* muxer);
    virtual uint32_t SetMenuSubtitleProps(CHDPGCI* pgc);
    // The sixteen palette entries (0, Y, Cr, Cb) of the palette; black without one.
    virtual uint32_t TranslatePalette(DVDOID paletteID, HD_PGC_SP_PLTSET_STRUCT* entries);
    // The 90 kHz time of the last frame of the menu's loop.
    virtual uint32_t CalculateHLI_E_PTM(DVDOID menuID);
    virtual uint32_t DoStillEncode(const std::shared_ptr<Platform::Image>& image, const QString& path,
                                   unsigned short width, unsigned short height, double frameRate,
                                   unsigned char is16x9);

    // folder/"HV%03dM01.EVO" with vtsIndex + 1.
    static QString MakeVTSMenuFileName(const QString& folder, unsigned long vtsIndex);
    // The background encoded into folder/"TEMP.VBS" and parsed, as an asset that removes its file when
    // released.
    uint32_t CreateTempEncodedMenuStillAsset(const QString& folder, DVDOID assetID,
                                             std::shared_ptr<DVDVideoAsset>& out);
    // The audio repeated from the motion start over the menu's duration, attached as stream 0.
    uint32_t AttachMenuAudioAsset(DVDAudioAsset* asset, CHDDVDMuxer* muxer);
    uint32_t WaitUntilMuxerFinished(CHDDVDMuxer* muxer);
    uint32_t ProgressUpdateCallback(long done, long total);
    void InitAspectRepresentations();
    // The two 4-bit halves of each byte exchanged and the bytes of each pair swapped.
    static int ConvertToHDColorSet(const uint8_t* colorSet, HD_BTN_COLI_2BIT_STRUCT* out);

    // ---- Shared rules, for the derived compilers and the tests ----
    // The time-code format of a menu frame rate: 24 → 5, 25 → 4, 29.97 → 0, 30 → 2, 50 → 10,
    // 59.94 → 6, 60 → 8; any other rate counts as 29.97.
    static ETimeCodeFormat MenuTimeCodeFormat(double frameRate);
    // The same for a title set's menu VOBU table, where a rate without a format of its own gives 11
    // (which the VOBU table and the time codes count as 29.97).
    static ETimeCodeFormat MenuVobuTimeCodeFormat(double frameRate);
    // The PGC's playback time: the duration (27 MHz) as whole frames of the format, rounded at 0.51.
    static void SetPGCPlaybackTime(CHDPGCI& pgc, uint64_t duration, ETimeCodeFormat format);
    // The 90 kHz time of the last frame of a loop of `duration` (27 MHz) in the format.
    static uint32_t HighlightEndTime(uint64_t duration, ETimeCodeFormat format);
    // Letterbox squeezes lines into three quarters of the height, centred; pan-scan widens the middle
    // three quarters of the columns to the whole width, limited to 0 ... width.
    static int64_t LetterboxLine(int64_t line, int64_t height);
    static int64_t PanScanColumn(int64_t column, int64_t width);

    uint8_t NumAspectReps() const { return mNumAspectReps; }
    const E_HDSPAspectRepresentation* AspectReps() const { return mAspectReps; }
    // Buttons per representation group: 48, 24 or 16 for one, two or three representations.
    uint32_t ButtonsPerRepresentation() const { return mNumAspectReps ? kMaxButtons / mNumAspectReps : kMaxButtons; }

protected:
    // Bytes free on the volume holding the folder.
    virtual uint64_t DiskFreeBytes(const QString& folder) const;
    CHDPGCI* PGC(unsigned long languageIndex, uint32_t pgcIndex) const;
    CHDPGCI* MenuPGC(unsigned long languageIndex) const;
    MenuCompileContext CommandContext() const;
    // Enters one cell over [start, end) of the title set's table into the maps.
    void RecordCell(uint64_t start, uint64_t end, uint32_t vobID);
    // The menu's time-code format (from its frame rate).
    ETimeCodeFormat MenuFormat() const;
    // The menu PGC's palette, playback time and the subpicture tracks of every PGC of the unit.
    uint32_t SetMenuPGCPaletteTimeAndTracks(CHDPGCI& pgc, uint64_t startSCR, uint64_t endSCR, unsigned char languageIndex);
    // Releases the menu's still and deletes its files.
    void ReleaseMenuStill();
    // Clears bit 1 of the menu PGC's search pointer in the unit when the menu has buttons.
    void ClearButtonlessFlag(unsigned char languageIndex);
    // Opens the menu EVO (created for the title set's first menu VOB), runs the engine and waits for it;
    // evoFileLength moves to the file's end.
    uint32_t RunMux(CHDDVDMuxer& muxer, const QString& path, unsigned char languageIndex);
    // The records of a still menu's stream, as Mux feeds them: PCI, GCI and highlight record, the
    // subpicture units and the graphic unit.
    uint32_t FeedMenuStreamRecords(CHDDVDMuxer* muxer, unsigned char languageIndex);
    // Where the overlay's units start: a two-cell motion menu's loop point (cell 2), else 0 (cell 1).
    void OverlayStart(uint64_t& time, uint32_t& cell) const;
    // The navigation command of button `index`: its target's link, exit, or system setting. A button
    // without either is inert; `reportInactive` logs it.
    HD_NAV_CMD MenuButtonCommand(uint32_t index, DVDOID button, bool reportInactive);
    // The parsed still at path as an asset that no project list keeps (see CreateTempEncodedMenuStillAsset).
    uint32_t OpenTempStillAsset(const QString& path, std::shared_ptr<DVDVideoAsset>& out);
    // The subpicture unit showing the coded overlay from frame 0, forced, in the menu's colours.
    uint32_t EncodeMenuSubPictureUnit(unsigned long stream, const std::shared_ptr<Platform::Image>& image,
                                      E_HDSPAspectRepresentation rep, std::vector<uint8_t>& unit);
    // Feeds one record to the engine: 0 or the engine's failure.
    enum class FeedKind { PCI, GCI, HLI, SubPicture, GraphicUnit };
    uint32_t Feed(CHDDVDMuxer* muxer, FeedKind kind, uint8_t stream, uint64_t time, const void* data, uint32_t size,
                  uint8_t lastUnit, uint32_t cell);
    // The engine calls of Feed, for tests that record them.
    virtual int32_t FeedRecord(CHDDVDMuxer* muxer, FeedKind kind, struct HDAUX_DATA_FEED_STRUCT* feed);

    CHDDVDMapper* mMapper = nullptr;
    DVDCompileProject* mMessageClient = nullptr;
    uint32_t mMenuIndex = 0;
    uint32_t mMuxRefCon = 0;
    HDMenuCompilerInfoStruct* mInfo = nullptr;
    uint32_t mNumLanguages = 0;
    uint32_t mLanguageIndex = 0;
    DVDOID mMenuID = 0;
    uint8_t mNumAspectReps = 0;
    E_HDSPAspectRepresentation mAspectReps[3] = {};
    // The project the menu's temporary assets live in when the build has no open project; it outlives
    // them (members go in reverse order).
    std::shared_ptr<DVDProject> mAssetProject;
    // The menu's still and audio, which the engine reads on its thread; they live as long as the
    // compiler (or the next language).
    std::shared_ptr<DVDVideoAsset> mMenuStill;
    std::shared_ptr<DVDVirtualAudioAsset> mMenuAudio;
    bool mAudioAttached = false;
    // How long a temporary still may take to parse.
    uint32_t mStillParseLimitMs = 60000;
};
