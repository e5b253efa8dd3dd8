// The menu compiler: turns one menu of a title set into one menu PGC per disc language (entry
// commands, button routers, go-up, time-out, cells) and one menu VOB per language appended to the
// title set's VTS_nn_0.VOB. The title-set menu step (CCompileController::CompileVTSMenus) shares a
// MenuCompilerInfoStruct with every menu compiler of the title set.
#pragma once

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/DVDCompileProject.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDVDMapper;
class CDVDMuxer;
class CPGCI;
class CSubPicRLEncoder;
class CVobuTable;
class CVtsi;
struct MenuCompileContext;
class DVDAudioAsset;
class DVDProject;
class DVDVideoAsset;
class DVDVirtualAudioAsset;
namespace Platform {
class Image;
}

// The display representations of a menu's overlay; each one subpicture stream and button group.
enum E_SPAspectRepresentation : uint8_t {
    kSPAspectNormal = 0,
    kSPAspectWide = 1,
    kSPAspectLetterbox = 2,
    kSPAspectPanScan = 4,
};

// The 694-byte highlight information of a navigation pack's PCI (big-endian fields).
struct HLI_STRUCT {
    static constexpr size_t kPCIOffset = 96;
    uint8_t bytes[694];
};

struct MenuCompilerInfoStruct {
    // First and last sector (in VTS_nn_0.VOB) and 1-based VOB id of each menu cell, by cell ordinal.
    std::vector<uint32_t> cellStartMap;
    std::vector<uint32_t> cellStopMap;
    uint32_t numCells = 0;
    std::vector<uint32_t> vobIDMap;
    // Menu VOBs written so far; the VOB being written has id vobIndex + 1.
    uint32_t vobIndex = 0;
    // All menu VOBUs of the title set, in file order.
    CVobuTable* vobuTable = nullptr;
    // Where in VTS_nn_0.VOB the next menu VOB goes.
    uint64_t vobFilePos = 0;
    CVtsi* vtsInfo = nullptr;
    uint8_t vtsIndex = 0;
    // Whether a menu VOB written so far carries an audio stream.
    bool audioMuxed = false;
    // The VIDEO_TS folder being written (the staging folder while a build stages its output).
    QString videoTSFolder;
    GeneralCallStruct progressCall{};

    // Room for `entries` cells in each map (at least one).
    void AllocateMaps(uint32_t entries);
};

class CStdFile;

// Waits for the multiplexer, polling every 10 ms and handing its progress to the record's call; a
// nonzero answer of the call stops the multiplexer and is returned, as is the multiplexer's failure.
uint32_t WaitForMenuMuxer(CDVDMuxer& muxer, MenuCompilerInfoStruct* info);
// Multiplexes one menu VOB into the title set's menu VOB file `path`: the file is created for the
// set's first VOB and written on at vobFilePos after that; the VOB takes id vobIndex + 1 and
// vobFilePos moves to the file's end. The file is handed to `out`, which outlives the multiplexer.
// COMP_FILE_ERR (naming the file through the messenger) when the file does not open.
uint32_t MuxMenuVOBFile(CDVDMuxer& muxer, std::unique_ptr<CStdFile>& out, const QString& path,
                        MenuCompilerInfoStruct& info, uint32_t muxOption, int32_t mode,
                        CDVDCompileMessenger& messenger);

// The project a menu's temporary assets live in: the build's open project, else one lent for the build
// (made in `lent` on first use).
DVDProject* MenuAssetProject(DVDCompileProject* project, std::shared_ptr<DVDProject>& lent);
// The still file at path (removed when the asset is released) as a parsed MPEG-2 asset that no project
// list keeps, polled every 100 microseconds. A parse that fails or outlasts limitMs answers
// COMP_MENU_STILL_ERR naming the file; the call's nonzero answer (asked every 1000 polls) is a cancel.
// No asset (and 0) when the file cannot be opened as one.
uint32_t OpenParsedMenuStill(DVDProject* project, const QString& path, uint32_t limitMs, GeneralCallStruct* call,
                             CDVDCompileMessenger& messenger, std::shared_ptr<DVDVideoAsset>& out);
// The audio from `start` to its end, repeated until `duration` is filled, as a virtual asset; none
// when the audio starts past its end, cannot be read or would be empty.
std::shared_ptr<DVDVirtualAudioAsset> MakeRepeatedMenuAudio(DVDProject* project, DVDAudioAsset* asset, uint64_t start,
                                                            uint64_t duration);

// The menu's overlay coded into the encoder for one display representation (0 4:3, 1 wide, 2
// letterbox, 4 pan-scan): letterbox squeezes it into the middle three quarters of the lines,
// pan-scan widens the middle three quarters of the columns. Without an overlay every pixel is
// background (and a plain menu's first representation warns COMP_NO_SP_DEFINED_LOG_MSG).
uint32_t CodeMenuOverlay(CDVDCompileMessenger& messenger, DVDOID menu, const std::shared_ptr<Platform::Image>& overlay,
                         uint32_t rep, CSubPicRLEncoder* encoder);

// The subpicture unit that shows the coded overlay from frame 0, forced, in the menu's colours: an
// HD DVD unit (CHDSPUnit) or a DVD-Video one (CSPUnit). Empty when the unit cannot be made.
std::vector<uint8_t> MenuSubPictureUnit(const CSubPicRLEncoder& encoder, bool ntsc, uint32_t colours, bool hd);
// The menu's background picture scaled to the menu's frame, or a plain picture of the user's menu
// background colour when the menu has none (or it cannot be read).
std::shared_ptr<Platform::Image> MenuBackgroundPicture(DVDCompileProject& project, DVDOID assetID, int32_t width,
                                                       int32_t height, bool wide);
// The menu's background picture at the menu's frame, encoded into folder/"TEMP.VBS" by encode(picture,
// path, width, height, rate, 16:9) and opened by open(path); the file goes when the encode fails.
using MenuStillEncoder = std::function<uint32_t(const std::shared_ptr<Platform::Image>&, const QString&, uint16_t,
                                                uint16_t, double, uint8_t)>;
uint32_t EncodeMenuBackgroundStill(DVDCompileProject& project, DVDOID menu, bool wide, const QString& folder,
                                   DVDOID assetID, const MenuStillEncoder& encode,
                                   const std::function<uint32_t(const QString&)>& open);
// A menu whose background in the language is a picture that cannot be read (its file changed into no
// picture, or damaged) would show the background colour on the disc without a word: the log names the
// menu, the file and the language ("Menu Background Unreadable" of the compiler's texts). Whether it
// was logged.
bool WarnIfMenuBackgroundUnreadable(CDVDCompileMessenger& messenger, DVDCompileProject& project, DVDOID menu,
                                    uint8_t languageIndex);

class CDVDMenuCompiler : public CDVDCompileMessenger {
public:
    static constexpr uint32_t COMP_TOO_MANY_BUTTONS_ERR = 0xC103000Au;
    static constexpr uint32_t COMP_MENU_STILL_ERR = 0xC103000Eu;
    static constexpr uint32_t COMP_NO_ENCODING_DISK_SPACE = 0xC103002Eu;
    static constexpr uint32_t COMP_INTERNAL_ERR = 0xC1030006u;
    static constexpr uint32_t COMP_FILE_ERR = 0xC1030005u;
    static constexpr uint32_t COMP_MENU_N_LOG_MSG = 0x4103001Fu;
    static constexpr uint32_t COMP_NO_BACKGROUND_IMAGE_LOG_MSG = 0x41030021u;
    static constexpr uint32_t COMP_NO_MENU_TIMEOUT_TARGET_LOG_MSG = 0x41030026u;
    static constexpr uint32_t COMP_NO_SP_DEFINED_LOG_MSG = 0x41030023u;
    static constexpr uint32_t COMP_NO_BUTTONS_DEFINED_LOG_MSG = 0x41030024u;
    static constexpr uint32_t COMP_BUTTON_IS_INACTIVE_LOG_MSG = 0x41030025u;
    static constexpr uint32_t COMP_TOO_MANY_16x9_BUTTONS = 0x41030034u;
    // Below this many bytes free a still is not encoded.
    static constexpr uint64_t kStillEncodeMinFreeBytes = 250000;
    // The button target that stops playback.
    static constexpr uint64_t kStopTarget = 0xFFFFFF00u;
    static constexpr uint32_t COMP_NO_ALT_PRECON_TARGET_LOG_MSG = 0x41030042u;
    static constexpr uint32_t COMP_INCOMPLETE_TRANSITION_LOG_MSG = 0x41030040u;
    // Buttons one router PGC dispatches; a menu has at most two routers.
    static constexpr uint32_t kButtonsPerRouter = 25;
    static constexpr uint32_t kMaxButtons = 36;

    CDVDMenuCompiler(DVDCompileProject* project, CDVDMapper& mapper, unsigned long muxPassValue,
                     const GeneralCallStruct* call);
    ~CDVDMenuCompiler() override;

    // Compiles the menu in every language unit; cellsAdded receives the cells it recorded.
    virtual uint32_t DoCompileMenu(unsigned long menuIndex, MenuCompilerInfoStruct* info, unsigned long& cellsAdded);
    // The menu PGC's commands in one language unit.
    virtual uint32_t CompilePGC(unsigned long languageIndex);
    // The menu VOB of one language unit and its cells.
    virtual uint32_t CompileStream(unsigned long languageIndex);
    // Writes the menu VOB at the info record's file position, its VOBUs into table.
    virtual uint32_t Mux(const QString& videoTsFolder, CVobuTable& table, unsigned char languageIndex);
    // Playback information and cells of the menu PGC over [startTime, endTime) of the title set's
    // menu VOBU table.
    virtual uint32_t SetupPBInfo(uint64_t startTime, uint64_t endTime, unsigned char languageIndex);
    // The menu PGC's colour palette and its playback time over [startTime, endTime).
    void SetMenuPGCPaletteAndTime(CPGCI& pgc, uint64_t startTime, uint64_t endTime);
    // The menu's highlight information (buttons, groups per display representation, colours).
    virtual uint32_t GetHLIStruct(HLI_STRUCT& hli);
    // A PCI holding only the HLI, fed to the multiplexer for the menu's cell.
    virtual uint32_t SetMenuPCI(CDVDMuxer* muxer);
    // The overlay picture of the language unit as one subpicture unit per display representation.
    virtual uint32_t SetMenuSubPicture(CDVDMuxer* muxer, uint64_t duration, unsigned char languageIndex);
    virtual uint32_t InstallMenuSubPicture(unsigned long stream, CDVDMuxer* muxer,
                                           const std::shared_ptr<Platform::Image>& overlay, uint64_t duration,
                                           E_SPAspectRepresentation rep);
    // The overlay's pixel codes for one representation, coded into encoder.
    virtual uint32_t GetRLEData(unsigned long stream, const std::shared_ptr<Platform::Image>& overlay,
                                E_SPAspectRepresentation rep, CSubPicRLEncoder* encoder);
    // The PGC's one subpicture stream and its stream numbers per display mode.
    virtual uint32_t SetMenuSubtitleProps(CPGCI* pgc);
    virtual uint32_t InstallButtonRouterJumps(unsigned long languageIndex);
    virtual uint32_t SetupMenuTimeoutPGCs(unsigned char languageIndex);
    // When the button (or, for a time-out, the menu) has a transition PGC: that PGC's post-commands
    // jump to the target, and the target becomes the transition PGC. 0 or a failure.
    uint32_t RouteThroughTransition(unsigned long languageIndex, DVDOID source, bool timeout, uint16_t& kind,
                                    uint16_t& number, uint16_t& element, uint16_t& other, uint16_t& relay);
    virtual uint32_t InstallGoUpPGC(unsigned char languageIndex);
    // Encodes the picture into an MPEG-2 still file at path.
    virtual uint32_t DoStillEncode(const std::shared_ptr<Platform::Image>& image, const QString& path,
                                   unsigned short width, unsigned short height, double frameRate,
                                   unsigned char is16x9);

    // The background encoded into folder/"TEMP.VBS" and parsed, as an asset that removes its file
    // when released.
    uint32_t CreateTempEncodedMenuStillAsset(const QString& folder, DVDOID assetID,
                                             std::shared_ptr<DVDVideoAsset>& out);
    // The audio repeated to fill the menu's motion duration, attached as audio stream 0.
    uint32_t AttachMenuAudioAsset(DVDAudioAsset* asset, CDVDMuxer* muxer);
    uint32_t WaitUntilMuxerFinished(CDVDMuxer* muxer);

    // The title set's menu tables once its menus are compiled: the menu VOB's length, the menu VOBU
    // map and the menu cell address table over numVobIDs VOBs.
    static uint32_t FinishTitleSetMenus(MenuCompilerInfoStruct& info, uint16_t numVobIDs);
    // folder/"VTS_nn_0.VOB" with nn = vtsIndex + 1.
    static QString MakeVTSMenuFileName(const QString& folder, unsigned long vtsIndex);
    void InitAspectRepresentations();
    uint32_t ProgressUpdateCallback(long done, long total);

    uint8_t NumAspectReps() const { return mNumAspectReps; }
    const E_SPAspectRepresentation* AspectReps() const { return mAspectReps; }

protected:
    // Bytes free on the volume holding the folder.
    virtual uint64_t DiskFreeBytes(const QString& folder) const;
    // The menu's PGC in language unit l; null when the tables have none.
    CPGCI* MenuPGC(unsigned long languageIndex) const;
    CPGCI* PGC(unsigned long languageIndex, uint32_t pgcIndex) const;
    uint32_t InstallPreCondition(CPGCI& pgc);
    // The menu's project, mapper, index and messenger for the shared command steps (MenuCompileSteps.h).
    MenuCompileContext CommandContext() const;
    // Records one cell's sectors over [start, end) of the title set's table.
    void RecordCell(uint64_t start, uint64_t end, uint32_t vobID);

    CDVDMapper* mMapper = nullptr;
    uint32_t mMenuIndex = 0;
    uint32_t mMuxPassValue = 0;
    MenuCompilerInfoStruct* mInfo = nullptr;
    uint32_t mNumLanguages = 0;
    uint32_t mLanguageIndex = 0;
    DVDOID mMenuID = 0;
    uint8_t mNumAspectReps = 0;
    E_SPAspectRepresentation mAspectReps[3] = {};
    // The project the menu's temporary assets live in when the build has no open project; it
    // outlives them (members go in reverse order).
    std::shared_ptr<DVDProject> mAssetProject;
    // The menu audio the multiplexer reads; it lives as long as the compiler.
    std::shared_ptr<DVDVirtualAudioAsset> mMenuAudio;
    // How long a temporary still may take to parse.
    uint32_t mStillParseLimitMs = 60000;

protected:
    // The still file at path (removed when the asset is released) as a parsed MPEG-2 asset that no
    // project list keeps; a parse that fails or outlasts the limit ends with a message naming the file.
    uint32_t OpenTempStillAsset(const QString& path, std::shared_ptr<DVDVideoAsset>& out);
    // The overlay run-length encoded for the stream's display representation (GetRLEData), as the
    // subpicture unit that shows it from frame 0, forced, in the menu's colours.
    uint32_t EncodeMenuSubPictureUnit(unsigned long stream, const std::shared_ptr<Platform::Image>& overlay,
                                      E_SPAspectRepresentation rep, std::vector<uint8_t>& unit);
};
