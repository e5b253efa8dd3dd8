// The layered menu compiler: a menu drawn from a layered picture becomes one 0.4-second still cell
// per distinct picture (every button normal, one button selected, one button activated). Each
// cell's highlight information sends the highlight's moves to the cell that shows the newly
// highlighted button selected, and an activation to the cell that shows it activated, from which
// the menu's button router runs the button's action.
#pragma once

#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/CLayeredMenuMapper.h"

#include <array>
#include <functional>
#include <memory>

class DVDVirtualVideoAsset;

// The per-cell steps of a layered menu's cell video: encode a cell picture into a still file, open
// the file as a parsed asset, and note a cell laid into the video at a frame (a nonzero answer ends
// the video, e.g. a cancel).
struct LayeredCellVideoSteps {
    std::function<uint32_t(const std::shared_ptr<Platform::Image>&, const QString&)> encode;
    std::function<uint32_t(const QString&, std::shared_ptr<DVDVideoAsset>&)> open;
    std::function<uint32_t(uint8_t cell, uint32_t frame, uint8_t cells)> cellAdded;
};
// Encodes and parses every cell's picture into folder/"TEMP<cell>.VBS" and lines the stills up, one
// cell length apart, in the video. The stills go into stills[cell] as they are made, so that a
// failure part-way still lets RemoveLayeredCellStills delete them. A cell without a picture fails
// with COMP_MENU_STILL_ERR after a message naming the menu and its picture.
uint32_t BuildLayeredCellVideo(const LayeredCellVideoSteps& steps, CLayeredMenuMapper& mapper,
                               CDVDCompileMessenger& messenger, DVDOID menuID, unsigned char languageIndex,
                               const QString& folder, std::shared_ptr<DVDVideoAsset>* stills,
                               DVDVirtualVideoAsset& video);
// Releases the stills and deletes their files and their parse-information files.
void RemoveLayeredCellStills(std::shared_ptr<DVDVideoAsset>* stills, size_t count, DVDProject* project);

class CDVDLayeredMenuCompiler : public CDVDMenuCompiler {
public:
    static constexpr uint32_t COMP_INVALID_VIDEO_ASSET = 0xC1030032u;
    static constexpr uint32_t COMP_BUILD_CANCELLED_LOG_MSG = 0x41030008u;

    using CDVDMenuCompiler::CDVDMenuCompiler;
    ~CDVDLayeredMenuCompiler() override;

    uint32_t DoCompileMenu(unsigned long menuIndex, MenuCompilerInfoStruct* info, unsigned long& cellsAdded) override;
    uint32_t CompilePGC(unsigned long languageIndex) override;
    uint32_t Mux(const QString& videoTsFolder, CVobuTable& table, unsigned char languageIndex) override;
    uint32_t SetupPBInfo(uint64_t startTime, uint64_t endTime, unsigned char languageIndex) override;
    uint32_t InstallMenuSubPicture(unsigned long stream, CDVDMuxer* muxer,
                                   const std::shared_ptr<Platform::Image>& overlay, uint64_t duration,
                                   E_SPAspectRepresentation rep) override;

    using CDVDMenuCompiler::SetMenuPCI;
    // One highlight record per cell, each patched for its cell.
    virtual uint32_t SetMenuPCI(CDVDMuxer* muxer, unsigned long long unused);
    // Points the buttons of a copy of the menu's HLI at the cells a player is to show from cell.
    void PatchButtons(HLI_STRUCT& hli, unsigned char cell);
    // Renders, encodes and parses every cell's picture and lines the stills up, one cell length
    // apart, in a new virtual video asset; the multiplexer learns where the cells start.
    uint32_t AttachVirtualAsset(CDVDMuxer* muxer, unsigned char languageIndex,
                                std::shared_ptr<DVDVirtualVideoAsset>& out);
    // Releases the virtual asset and the cell stills and deletes their temporary files.
    void DestroyVirtualAsset(std::shared_ptr<DVDVirtualVideoAsset>& asset);
    // The PGC whose button router runs the highlighted button's action.
    uint32_t GetMenuPostPGC() const;

    CLayeredMenuMapper* LayerMapper() const { return mLayerMapper.get(); }

protected:
    std::unique_ptr<CLayeredMenuMapper> mLayerMapper;
    std::array<std::shared_ptr<DVDVideoAsset>, CLayeredMenuMapper::kMaxCells> mCellStills;
};
