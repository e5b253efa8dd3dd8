#include "HDCompiler/CHDDVDLayeredMenuCompiler.h"

#include "Compiler/CDVDLayeredMenuCompiler.h"
#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/MenuCompileSteps.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/CDVDProgressManager.h"

#include <QDir>

#include <cstring>

namespace {
constexpr uint64_t kHDLayeredMenuNoEnd = 0x7FFFFFFFFFFFFFFFull;
} // namespace

CHDDVDLayeredMenuCompiler::~CHDDVDLayeredMenuCompiler()
{
    std::shared_ptr<DVDVirtualVideoAsset> none;
    DestroyVirtualAsset(none);
}

uint32_t CHDDVDLayeredMenuCompiler::GetMenuPostPGC() const
{
    return mMapper->GetMenuButtonPGC(mMenuIndex, 0);
}

uint32_t CHDDVDLayeredMenuCompiler::DoCompileMenu(unsigned long menuIndex, HDMenuCompilerInfoStruct* info,
                                                  unsigned long& cellsAdded)
{
    cellsAdded = 0;
    const DVDOID menu = mMapper->GetSortedMenuID(uint32_t(menuIndex));
    // The cell plan holds 36 buttons (72 cells) while a menu may have 48: a larger layered menu is
    // refused by name before anything is built.
    if (menu && mProject->getNumMenuDVDButtons(menu) > CHDLayeredMenuMapper::kMaxButtons) {
        const QString name = mProject->getMenuName(menu);
        SetSupplementalErrorString(name);
        QString text = GetLocString(QStringLiteral("HDCompiler Layered Menu Too Many Buttons"));
        if (text.isEmpty())
            text = QStringLiteral("The layered menu \"%1$@\" has %2$@ buttons; a layered menu can have at most %3$@.");
        SendMessageString(text, Platform::FormatArgList{Platform::FormatArg(name),
                                                        Platform::FormatArg(QString::number(mProject->getNumMenuDVDButtons(menu))),
                                                        Platform::FormatArg(QString::number(CHDLayeredMenuMapper::kMaxButtons))});
        return COMP_TOO_MANY_BUTTONS_ERR;
    }
    mLayerMapper = menu ? std::make_unique<CHDLayeredMenuMapper>(mProject, menu) : nullptr;
    TSAssert(mLayerMapper && "mLayerMapper");
    if (!mLayerMapper)
        return COMP_INTERNAL_ERR;
    const uint32_t status = CHDDVDMenuCompiler::DoCompileMenu(menuIndex, info, cellsAdded);
    mLayerMapper.reset();
    return status;
}

uint32_t CHDDVDLayeredMenuCompiler::CompilePGC(unsigned long languageIndex)
{
    if (const uint32_t status = CHDDVDMenuCompiler::CompilePGC(languageIndex))
        return status;
    CHDPGCI* pgc = MenuPGC(languageIndex);
    if (!pgc)
        return COMP_INTERNAL_ERR;
    // The entry ends by starting at the program that shows the highlighted button selected.
    return LayeredMenuSteps::AppendSelectionJumps(*pgc, *mLayerMapper);
}

uint32_t CHDDVDLayeredMenuCompiler::SetupPBInfo(uint64_t startSCR, uint64_t endSCR, unsigned char languageIndex)
{
    CHDPGCI* pgc = MenuPGC(languageIndex);
    if (!pgc)
        return COMP_INTERNAL_ERR;
    const uint8_t cells = mLayerMapper->GetNumCells();
    const uint32_t vobID = mInfo->numVOBs + 1;
    if (const uint32_t status = pgc->SetNumCells(cells))
        return status;
    if (const uint32_t status = pgc->SetNumPrograms(cells))
        return status;
    const ETimeCodeFormat format = MenuFormat();
    if (const uint32_t status = SetMenuPGCPaletteTimeAndTracks(*pgc, startSCR, endSCR, languageIndex))
        return status;
    SetMenuSubtitleProps(pgc);
    ClearButtonlessFlag(languageIndex);
    // The layered menu has no audio.
    if (const uint32_t status = pgc->SetNumAudioTracks(0, 0xFFFFFFFFu))
        return status;
    if (const uint32_t status = InstallGoUpPGC(languageIndex))
        return status;

    const bool timeout = mProject->isMenuValidTimeout(mMenuID);
    if (timeout)
        if (const uint32_t status = SetupMenuTimeoutPGCs(languageIndex))
            return status;
    return LayeredMenuSteps::InstallCells(*pgc, *mLayerMapper, GetMenuPostPGC(), mInfo->vobuTable, uint16_t(vobID - 1),
                                          startSCR, endSCR, format, timeout, mProject->getMenuTimeoutValue(mMenuID),
                                          [&](uint64_t from, uint64_t to) { RecordCell(from, to, vobID); });
}

uint32_t CHDDVDLayeredMenuCompiler::PatchButtons(HD_HLI_STRUCT& hli, unsigned char cell)
{
    const uint32_t groups = (hli.bytes[HD_HLI_STRUCT::kMode] >> 4) & 3;
    if (groups == 0)
        return 0;
    const uint32_t perGroup = kMaxButtons / groups;
    const uint32_t buttons = std::min<uint32_t>({hli.bytes[HD_HLI_STRUCT::kNumButtons], perGroup,
                                                 mLayerMapper->GetNumButtons()});
    const bool pureAction = mLayerMapper->IsPureActionStateCell(cell);
    const uint16_t router = uint16_t(GetMenuPostPGC() + 1);
    for (uint32_t g = 0; g < groups; ++g) {
        for (uint32_t j = 0; j < buttons; ++j) {
            uint8_t* record = hli.ButtonRecord(g, perGroup, j);
            if (!record)
                continue;
            LayeredMenuSteps::PatchButton<CHDPGCI>(record[HD_HLI_STRUCT::kBtnAutoAction],
                                                   record + HD_HLI_STRUCT::kBtnCommand, *mLayerMapper, cell,
                                                   uint8_t(j), router, pureAction);
        }
    }
    return 0;
}

uint32_t CHDDVDLayeredMenuCompiler::SetMenuPCI(CHDDVDMuxer* muxer, unsigned long long time)
{
    return SetMenuPCIWithHLIPack(muxer, time);
}

uint32_t CHDDVDLayeredMenuCompiler::SetMenuPCIWithHLIPack(CHDDVDMuxer* muxer, unsigned long long /*time*/)
{
    std::vector<uint8_t> pci(kPCISize, 0), gci(kGCISize, 0);
    auto hli = std::make_unique<HD_HLI_STRUCT>();
    auto copy = std::make_unique<HD_HLI_STRUCT>();
    const uint32_t buttons = mMapper->GetNumButtons(mMenuIndex);
    if (const uint32_t status = GetHLIStruct(*hli))
        return status;
    const uint64_t length = mLayerMapper->GetCellLength();
    for (uint8_t c = 0; c < mLayerMapper->GetNumCells(); ++c) {
        *copy = *hli;
        if (const uint32_t status = PatchButtons(*copy, c))
            return status;
        const uint64_t time = c * length;
        if (const uint32_t status = Feed(muxer, FeedKind::PCI, 0, time, pci.data(), kPCISize, 0, c + 1u))
            return status;
        if (const uint32_t status = Feed(muxer, FeedKind::GCI, 0, time, gci.data(), kGCISize, 0, c + 1u))
            return status;
        if (buttons == 0)
            continue;
        if (mLayerMapper->IsPureActionStateCell(c)) {
            // The activated picture shows for a moment, then the cell command runs the action.
            IfoBytes::Put32(copy->bytes + HD_HLI_STRUCT::kEndTime, 0);
            IfoBytes::Put32(copy->bytes + HD_HLI_STRUCT::kSelectEndTime, 0);
        }
        if (const uint32_t status =
                Feed(muxer, FeedKind::HLI, 0, time, copy->bytes, uint32_t(HD_HLI_STRUCT::kSize), 0, c + 1u))
            return status;
    }
    return 0;
}

uint32_t CHDDVDLayeredMenuCompiler::InstallMenuSubPicture(unsigned long stream, CHDDVDMuxer* muxer,
                                                          const std::shared_ptr<Platform::Image>& image,
                                                          uint64_t /*time*/, E_HDSPAspectRepresentation rep)
{
    std::vector<uint8_t> unit;
    if (const uint32_t status = EncodeMenuSubPictureUnit(stream, image, rep, unit))
        return status;
    // The same overlay at the start of every cell.
    const uint8_t cells = mLayerMapper->GetNumCells();
    const uint64_t length = mLayerMapper->GetCellLength();
    for (uint8_t c = 0; c < cells; ++c)
        if (const uint32_t status = Feed(muxer, FeedKind::SubPicture, uint8_t(stream), c * length, unit.data(),
                                         uint32_t(unit.size()), c + 1 == cells ? 1 : 0, c + 1u))
            return status;
    return 0;
}

uint32_t CHDDVDLayeredMenuCompiler::AttachVirtualAsset(CHDDVDMuxer* muxer, unsigned char languageIndex,
                                                       std::shared_ptr<DVDVirtualVideoAsset>& out)
{
    out.reset();
    if (!muxer)
        return COMP_INTERNAL_ERR;
    auto video = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(true, mProject->isNTSC() ? 2 : 1);
    if (!video)
        return COMP_INTERNAL_ERR;
    // The cells live in out from here on, so that a failure part-way still releases them.
    out = video;
    mLayerMapper->GenerateImageData(languageIndex, 1);
    CDVDProgressManager::EncodeProgressCallStruct(&mInfo->callStruct, mMenuID, uint32_t(languageIndex) + 1,
                                               eProgressPhaseRendering, 0);
    if (mLayerMapper->GetNumCells() == 0)
        return 0;
    int32_t width = 0, height = 0;
    double rate = 0;
    mProject->getMenuSpec(mMenuID, width, height, rate);
    const bool wide = mMapper->IsMenu16x9(mMenuIndex);
    LayeredCellVideoSteps steps;
    steps.encode = [&](const std::shared_ptr<Platform::Image>& picture, const QString& path) {
        return DoStillEncode(picture, path, uint16_t(width), uint16_t(height), rate, uint8_t(wide ? 1 : 0));
    };
    steps.open = [&](const QString& path, std::shared_ptr<DVDVideoAsset>& still) {
        return OpenTempStillAsset(path, still);
    };
    steps.cellAdded = [&](uint8_t c, uint32_t frame, uint8_t cells) -> uint32_t {
        muxer->m_ChapterFrameList.push_back(frame);
        muxer->m_ChapterSubtitleFlagList.push_back(1);
        muxer->SetAPSType(0, c);
        return ProgressUpdateCallback(c, cells) != 0 ? COMP_BUILD_CANCELLED_LOG_MSG : 0;
    };
    return BuildLayeredCellVideo(steps, *mLayerMapper, *this, mMenuID, languageIndex, mInfo->HVDVDFolder(),
                                 mTempStillAssets.data(), *video);
}

uint32_t CHDDVDLayeredMenuCompiler::DestroyVirtualAsset(std::shared_ptr<DVDVirtualVideoAsset>& asset)
{
    asset.reset();
    RemoveLayeredCellStills(mTempStillAssets.data(), mTempStillAssets.size(), MenuAssetProject(mProject, mAssetProject));
    return 0;
}

uint32_t CHDDVDLayeredMenuCompiler::Mux(const QString& folder, CHDVobuTable& table, unsigned char languageIndex)
{
    TSAssert(mProject->isLayeredMenu(mMenuID) && "DO(isLayeredMenu:menuID)");
    TSAssert(!mProject->isMenuMotion(mMenuID, languageIndex) && "!DO(isMenuMotion:menuID languageIndex:languageIndex)");
    TSAssert(mLayerMapper && "mLayerMapper");
    if (!mLayerMapper)
        return COMP_INTERNAL_ERR;
    const QString path = MakeVTSMenuFileName(folder, mInfo->vtsIndex);
    // The cell video outlives the engine, which reads it on its own thread; the cell stills and their
    // files go on every way out.
    std::shared_ptr<DVDVirtualVideoAsset> cellVideo;
    uint32_t result = 0;
    try {
        CHDDVDMuxer muxer;
        result = [&]() -> uint32_t {
            if (const uint32_t status = AttachVirtualAsset(&muxer, languageIndex, cellVideo))
                return status;
            if (const int32_t attached = muxer.AttachVideoInput(cellVideo, 0, 0, kHDLayeredMenuNoEnd, 0))
                return uint32_t(attached);
            if (const uint32_t status = SetMenuPCI(&muxer, 0ull))
                return status;
            if (const uint32_t status = SetMenuSubPicture(&muxer, 0, languageIndex))
                return status;
            muxer.AttachVobuTable(&table);
            muxer.SetSplit1GBVobFile(0);
            muxer.m_UOPArray[0] = mProject->getMenuUOPs(mMenuID) & 0x10;
            return RunMux(muxer, path, languageIndex);
        }();
    } catch (CStdException& e) {
        result = uint32_t(e.ErrorCode());
    }
    DestroyVirtualAsset(cellVideo);
    return result;
}
