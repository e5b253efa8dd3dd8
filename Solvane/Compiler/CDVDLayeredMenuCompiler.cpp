#include "Compiler/CDVDLayeredMenuCompiler.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "Compiler/MenuCompileSteps.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/ParseInfoHeaders.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "Muxer/DVDMuxer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Pellador/ResourceFile.h"
#include "Support/CDVDProgressManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr uint64_t kCDVDLayeredMenuCompilerNoEnd = 0x7FFFFFFFFFFFFFFFull;
// HLI offsets (within the HLI): button mode, number of buttons, the button table.
constexpr size_t kBTN_MD = 14, kBTN_Ns = 17, kBTN_IT = 46, kBTN_ITSize = 18, kBTN_Cmd = 10;

} // namespace

CDVDLayeredMenuCompiler::~CDVDLayeredMenuCompiler()
{
    std::shared_ptr<DVDVirtualVideoAsset> none;
    DestroyVirtualAsset(none);
}

uint32_t CDVDLayeredMenuCompiler::GetMenuPostPGC() const
{
    return mMapper->GetMenuButtonPGC(mMenuIndex, 0);
}

uint32_t CDVDLayeredMenuCompiler::DoCompileMenu(unsigned long menuIndex, MenuCompilerInfoStruct* info,
                                               unsigned long& cellsAdded)
{
    cellsAdded = 0;
    const DVDOID menu = mMapper->GetSortedMenuID(uint32_t(menuIndex));
    mLayerMapper = menu ? std::make_unique<CLayeredMenuMapper>(mProject, menu) : nullptr;
    TSAssert(mLayerMapper && "mLayerMapper");
    if (!mLayerMapper)
        return COMP_INTERNAL_ERR;
    const uint32_t status = CDVDMenuCompiler::DoCompileMenu(menuIndex, info, cellsAdded);
    mLayerMapper.reset();
    return status;
}

uint32_t CDVDLayeredMenuCompiler::CompilePGC(unsigned long languageIndex)
{
    if (const uint32_t status = CDVDMenuCompiler::CompilePGC(languageIndex))
        return status;
    CPGCI* pgc = MenuPGC(languageIndex);
    TSAssert(pgc && "menuPGC");
    if (!pgc)
        return COMP_INTERNAL_ERR;

    // The entry ends by starting at the program that shows the highlighted button selected.
    return LayeredMenuSteps::AppendSelectionJumps(*pgc, *mLayerMapper);
}

uint32_t CDVDLayeredMenuCompiler::SetupPBInfo(uint64_t startTime, uint64_t endTime, unsigned char languageIndex)
{
    CPGCI* pgc = MenuPGC(languageIndex);
    if (!pgc)
        return COMP_INTERNAL_ERR;
    const uint8_t cells = mLayerMapper->GetNumCells();
    const uint32_t vobID = mInfo->vobIndex + 1;
    pgc->SetNumPrograms(cells);
    pgc->SetNumCells(cells);

    SetMenuPGCPaletteAndTime(*pgc, startTime, endTime);
    const ETimeCodeFormat format = mInfo->vobuTable->GetTimeCodeFormat();
    SetMenuSubtitleProps(pgc);
    pgc->SetNumAudioTracks(0, 0xFFFFFFFFu);
    if (const uint32_t status = InstallGoUpPGC(languageIndex))
        return status;

    const bool timeout = mProject->isMenuValidTimeout(mMenuID);
    if (timeout)
        if (const uint32_t status = SetupMenuTimeoutPGCs(languageIndex))
            return status;
    return LayeredMenuSteps::InstallCells(*pgc, *mLayerMapper, GetMenuPostPGC(), mInfo->vobuTable, uint16_t(vobID - 1),
                                          startTime, endTime, format, timeout, mProject->getMenuTimeoutValue(mMenuID),
                                          [&](uint64_t from, uint64_t to) { RecordCell(from, to, vobID); });
}

void CDVDLayeredMenuCompiler::PatchButtons(HLI_STRUCT& hli, unsigned char cell)
{
    uint8_t* h = hli.bytes;
    const uint32_t groups = (h[kBTN_MD] >> 4) & 3;
    if (groups == 0)
        return;
    const uint32_t perGroup = kMaxButtons / groups;
    const uint32_t buttons = std::min<uint32_t>({h[kBTN_Ns], perGroup, mLayerMapper->GetNumButtons()});
    const bool pureAction = mLayerMapper->IsPureActionStateCell(cell);
    const uint16_t router = uint16_t(GetMenuPostPGC() + 1);
    for (uint32_t g = 0; g < groups; ++g) {
        for (uint32_t j = 0; j < buttons; ++j) {
            uint8_t* entry = h + kBTN_IT + kBTN_ITSize * (g * perGroup + j);
            LayeredMenuSteps::PatchButton<CPGCI>(entry[3], entry + kBTN_Cmd, *mLayerMapper, cell, uint8_t(j), router,
                                                 pureAction);
        }
    }
}

uint32_t CDVDLayeredMenuCompiler::SetMenuPCI(CDVDMuxer* muxer, unsigned long long /*unused*/)
{
    HLI_STRUCT hli{};
    if (const uint32_t status = GetHLIStruct(hli))
        return status;
    for (uint8_t c = 0; c < mLayerMapper->GetNumCells(); ++c) {
        HLI_STRUCT copy = hli;
        PatchButtons(copy, c);
        PCI_STRUCT pci{};
        std::memcpy(pci.bytes + HLI_STRUCT::kPCIOffset, copy.bytes, sizeof copy.bytes);
        AUX_DATA_FEED_STRUCT feed;
        feed.streamNum = 0;
        feed.dataSize = sizeof pci.bytes;
        feed.data = pci.bytes;
        feed.programNum = uint32_t(c) + 1;
        if (muxer)
            if (const int32_t status = muxer->FeedPCIData(&feed))
                return uint32_t(status);
    }
    return 0;
}

uint32_t CDVDLayeredMenuCompiler::InstallMenuSubPicture(unsigned long stream, CDVDMuxer* muxer,
                                                        const std::shared_ptr<Platform::Image>& overlay,
                                                        uint64_t /*duration*/, E_SPAspectRepresentation rep)
{
    std::vector<uint8_t> buffer;
    if (const uint32_t status = EncodeMenuSubPictureUnit(stream, overlay, rep, buffer))
        return status;
    // The same overlay at the start of every cell.
    const uint8_t cells = mLayerMapper->GetNumCells();
    const uint64_t length = mLayerMapper->GetCellLength();
    for (uint8_t c = 0; c < cells && muxer; ++c) {
        AUX_DATA_FEED_STRUCT feed;
        feed.streamNum = uint32_t(stream);
        feed.time = c * length;
        feed.dataSize = uint32_t(buffer.size());
        feed.data = buffer.data();
        feed.reserved = c + 1 == cells ? 1 : 0; // the last unit of the stream
        feed.programNum = uint32_t(c) + 1;
        try {
            if (const int32_t status = muxer->FeedSubPicData(&feed))
                return uint32_t(status);
        } catch (CStdException& e) {
            return uint32_t(e.ErrorCode());
        }
    }
    return 0;
}

uint32_t BuildLayeredCellVideo(const LayeredCellVideoSteps& steps, CLayeredMenuMapper& mapper, CDVDCompileMessenger& messenger,
                               DVDOID menuID, unsigned char languageIndex, const QString& folder,
                               std::shared_ptr<DVDVideoAsset>* stills, DVDVirtualVideoAsset& video)
{
    DVDCompileProject* project = messenger.Project();
    const uint64_t length = mapper.GetCellLength();
    const uint8_t cells = mapper.GetNumCells();
    for (uint8_t c = 0; c < cells; ++c) {
        const std::shared_ptr<Platform::Image> picture = mapper.GetCellImage(c);
        if (!picture) {
            // An empty cell would show nothing for a button: the menu cannot be built.
            const DVDOID background = project->getMenuVideoAssetID(menuID, languageIndex);
            const QString name = project->getMenuName(menuID);
            if (!background) {
                messenger.SendMessageCodeWithArgs(CDVDMenuCompiler::COMP_NO_BACKGROUND_IMAGE_LOG_MSG,
                                                  eCompilerErrorMessage, name);
            } else {
                QString file = project->getPictureAssetFileName(background);
                if (file.isEmpty())
                    file = QStringLiteral("#%1").arg(background, 16, 16, QLatin1Char('0'));
                QString text = CDVDCompileMessenger::GetLocString(QStringLiteral("Layered Menu Picture Missing"));
                if (text.isEmpty())
                    text = QStringLiteral("The menu \"%1$@\" cannot show its buttons: its layered picture %2$@ "
                                          "could not be read.");
                messenger.SendMessageString(text, Platform::FormatArgList{Platform::FormatArg(name),
                                                                          Platform::FormatArg(QDir::toNativeSeparators(file))});
                messenger.SetSupplementalErrorString2(file);
            }
            messenger.SetSupplementalErrorString(name);
            return CDVDMenuCompiler::COMP_MENU_STILL_ERR;
        }
        const QString path = QDir(folder).filePath(QStringLiteral("TEMP%1.VBS").arg(c));
        if (const uint32_t status = steps.encode(picture, path)) {
            QFile::remove(path);
            return status;
        }
        std::shared_ptr<DVDVideoAsset> still;
        if (const uint32_t status = steps.open(path, still))
            return status;
        if (!still)
            return CDVDMenuCompiler::COMP_MENU_STILL_ERR;
        stills[c] = still;
        const _VideoParamHeader* header = still->getVideoParamHeader();
        if (!header || header->numGOPHeaders == 0)
            return CDVDLayeredMenuCompiler::COMP_INVALID_VIDEO_ASSET;
        const uint64_t at = c * length;
        const uint64_t expansion = length > header->scrLength ? length - header->scrLength : 0;
        if (video.appendDVDVideoAsset(still.get(), 1, 2, at, expansion) != 0)
            return CDVDLayeredMenuCompiler::COMP_INVALID_VIDEO_ASSET;
        const int32_t frame = video.getFrameNumAtScr(at);
        if (const uint32_t status = steps.cellAdded(c, uint32_t(frame < 0 ? c : frame), cells))
            return status;
    }
    return 0;
}

void RemoveLayeredCellStills(std::shared_ptr<DVDVideoAsset>* stills, size_t count, DVDProject* project)
{
    for (size_t k = 0; k < count; ++k) {
        std::shared_ptr<DVDVideoAsset>& still = stills[k];
        if (!still)
            continue;
        const QString file = still->getAssetFileName();
        TSAssert(!file.isEmpty() && "tempVbsFileName");
        bool fullyProcessed = false;
        const QString parseInfo = DVDVimoAssetUtils::checkMatchingTempFilesForAsset(
            still.get(), 2, QString(), QStringLiteral("par"), project, &fullyProcessed);
        still.reset();
        if (!file.isEmpty()) {
            QFile::remove(file);
            // The parse information the still's parse kept beside it.
            QFile::remove(QAVVimoResourceSidePath(file));
        }
        if (!parseInfo.isEmpty())
            QFile::remove(parseInfo);
    }
}

uint32_t CDVDLayeredMenuCompiler::AttachVirtualAsset(CDVDMuxer* muxer, unsigned char languageIndex,
                                                     std::shared_ptr<DVDVirtualVideoAsset>& out)
{
    out.reset();
    if (!muxer)
        return COMP_INTERNAL_ERR;
    auto virtualAsset =
        DVDVirtualVideoAsset::createDVDVirtualVideoAsset(true, mProject->isNTSC() ? 2 : 1);
    if (!virtualAsset)
        return COMP_INTERNAL_ERR;
    // The cells live in out from here on, so that a failure part-way still releases them.
    out = virtualAsset;
    // The rendering is named on the sheet before the layers' pictures are made, and a stop is taken
    // before and after them.
    CDVDProgressManager::EncodeProgressCallStruct(&mInfo->progressCall, mMenuID, uint32_t(languageIndex) + 1,
                                               eProgressPhaseRendering, 0);
    if (ProgressUpdateCallback(0, 1) != 0)
        return COMP_BUILD_CANCELLED_LOG_MSG;
    mLayerMapper->GenerateImageData(languageIndex, 1);
    if (ProgressUpdateCallback(0, 1) != 0)
        return COMP_BUILD_CANCELLED_LOG_MSG;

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
        muxer->m_rCellBoundInfoTable.push_back(frame);
        muxer->m_rVideoExistIn2ndAngleDQ.push_back(1);
        muxer->SetAPSType(kMacrovisionOff, c);
        return ProgressUpdateCallback(c, cells) != 0 ? COMP_BUILD_CANCELLED_LOG_MSG : 0;
    };
    return BuildLayeredCellVideo(steps, *mLayerMapper, *this, mMenuID, languageIndex, mInfo->videoTSFolder,
                                 mCellStills.data(), *virtualAsset);
}

void CDVDLayeredMenuCompiler::DestroyVirtualAsset(std::shared_ptr<DVDVirtualVideoAsset>& asset)
{
    asset.reset();
    DVDProject* project = mProject ? mProject->dvdProject() : nullptr;
    if (!project)
        project = mAssetProject.get();
    RemoveLayeredCellStills(mCellStills.data(), mCellStills.size(), project);
}

uint32_t CDVDLayeredMenuCompiler::Mux(const QString& videoTsFolder, CVobuTable& table, unsigned char languageIndex)
{
    TSAssert(mProject->isLayeredMenu(mMenuID) && "DO(isLayeredMenu:menuID)");
    TSAssert(!mProject->isMenuMotion(mMenuID, languageIndex) &&
             "!DO(isMenuMotion:menuID languageIndex:languageIndex)");
    const QString path = MakeVTSMenuFileName(videoTsFolder, mInfo->vtsIndex);
    // The cell video and the output outlive the multiplexer, which reads them on its own thread.
    std::shared_ptr<DVDVirtualVideoAsset> cellVideo;
    std::unique_ptr<CStdFile> out;
    uint32_t result = 0;
    try {
        CDVDMuxer muxer;
        result = [&]() -> uint32_t {
            if (const uint32_t status = AttachVirtualAsset(&muxer, languageIndex, cellVideo))
                return status;
            if (const int32_t attached = muxer.AttachVideoInput(cellVideo.get(), 0, 0, kCDVDLayeredMenuCompilerNoEnd, 0))
                return uint32_t(attached);
            if (const uint32_t status = SetMenuPCI(&muxer, 0ull))
                return status;
            if (const uint32_t status = SetMenuSubPicture(&muxer, 0, languageIndex))
                return status;
            muxer.AttachVobuTable(&table);
            muxer.SetSplit1GBVobFile(0);
            muxer.SetUOPs(mProject->getMenuUOPs(mMenuID) & 0x10, 0);
            CDVDProgressManager::EncodeProgressCallStruct(&mInfo->progressCall, mMenuID,
                                                       uint32_t(languageIndex) + 1, eProgressPhaseMuxing, 0);
            return MuxMenuVOBFile(muxer, out, path, *mInfo, mMuxPassValue, 0, *this);
        }();
    } catch (CStdException& e) {
        result = uint32_t(e.ErrorCode());
    }
    DestroyVirtualAsset(cellVideo);
    return result;
}
