// The HD DVD layered menu compiler: a menu drawn from a layered picture becomes one still cell per
// distinct picture (every button normal, one button selected, one button activated), each one cell
// length long, in the title set's "HV%03dM01.EVO". Each cell's highlight record sends the highlight's
// moves to the cell that shows the newly highlighted button selected and an activation to the cell
// that shows it activated, from which the menu's button router runs the button's action. The cell
// plan, the cell pictures, the cell jumps and the temporary stills are the DVD-Video layered menu's
// (Compiler/CDVDLayeredMenuCompiler.h, Compiler/MenuCompileSteps.h); the records are HD DVD's.
#pragma once

#include "HDCompiler/CHDDVDMenuCompiler.h"
#include "HDCompiler/CHDLayeredMenuMapper.h"

#include <array>
#include <memory>

class DVDVirtualVideoAsset;

class CHDDVDLayeredMenuCompiler : public CHDDVDMenuCompiler {
public:
    static constexpr uint32_t COMP_INVALID_VIDEO_ASSET = 0xC1030032u;

    using CHDDVDMenuCompiler::CHDDVDMenuCompiler;
    ~CHDDVDLayeredMenuCompiler() override;

    // COMP_TOO_MANY_BUTTONS_ERR, naming the menu, for a menu of more buttons than the cell plan holds
    // (36), before anything is built.
    uint32_t DoCompileMenu(unsigned long menuIndex, HDMenuCompilerInfoStruct* info, unsigned long& cellsAdded) override;
    uint32_t CompilePGC(unsigned long languageIndex) override;
    uint32_t Mux(const QString& folder, CHDVobuTable& table, unsigned char languageIndex) override;
    uint32_t SetupPBInfo(uint64_t startSCR, uint64_t endSCR, unsigned char languageIndex) override;
    uint32_t InstallMenuSubPicture(unsigned long stream, CHDDVDMuxer* muxer,
                                   const std::shared_ptr<Platform::Image>& image, uint64_t time,
                                   E_HDSPAspectRepresentation rep) override;

    using CHDDVDMenuCompiler::SetMenuPCI;
    using CHDDVDMenuCompiler::SetMenuPCIWithHLIPack;
    // One highlight record per cell, each patched for its cell; the time is not used.
    virtual uint32_t SetMenuPCI(CHDDVDMuxer* muxer, unsigned long long time);
    virtual uint32_t SetMenuPCIWithHLIPack(CHDDVDMuxer* muxer, unsigned long long time);
    // Points the buttons of a copy of the menu's highlight record at the cells a player is to show
    // from the cell. Returns 0.
    uint32_t PatchButtons(HD_HLI_STRUCT& hli, unsigned char cell);
    // Renders, encodes and parses every cell's picture and lines the stills up, one cell length apart,
    // in a new virtual video asset; the engine learns where the cells start.
    uint32_t AttachVirtualAsset(CHDDVDMuxer* muxer, unsigned char languageIndex,
                                std::shared_ptr<DVDVirtualVideoAsset>& out);
    // Releases the virtual asset and the cell stills and deletes their files and parse files. Returns 0.
    uint32_t DestroyVirtualAsset(std::shared_ptr<DVDVirtualVideoAsset>& asset);
    // The PGC whose button router runs the highlighted button's action.
    uint32_t GetMenuPostPGC() const;

    CHDLayeredMenuMapper* LayerMapper() const { return mLayerMapper.get(); }

protected:
    std::unique_ptr<CHDLayeredMenuMapper> mLayerMapper;
    std::array<std::shared_ptr<DVDVideoAsset>, CHDLayeredMenuMapper::kMaxCells> mTempStillAssets;
};
