// The highlight side of a menu VOB: the HLI every navigation pack carries (one button group per
// display representation), the overlay's subpicture unit per representation, and the menu PGC's
// subpicture stream control.
#include "Compiler/CDVDMapper.h"
#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/CPGCI.h"
#include "Compiler/MenuCompileSteps.h"
#include "Compiler/MovieHighlightInfo.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DVDUtils/Compositing/ImageConverters.h"
#include "DVDUtils/RLEncoder/CHDSPUnit.h"
#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "Muxer/DVDMuxer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstring>

namespace {

using IfoBytes::Put16;
using IfoBytes::Put32;

// HLI field offsets (within the HLI, not the PCI).
constexpr size_t kHLI_SS = 0, kHLI_S_PTM = 2, kHLI_E_PTM = 6, kBTN_SL_E_PTM = 10, kCDVDMenuCompilerHighlightBTN_MD = 14, kBTN_OFN = 16,
                 kCDVDMenuCompilerHighlightBTN_Ns = 17, kNSL_BTN_Ns = 18, kFOSL_BTNN = 20, kFOAC_BTNN = 21, kBTN_COLIT = 22, kCDVDMenuCompilerHighlightBTN_IT = 46,
                 kCDVDMenuCompilerHighlightBTN_ITSize = 18, kMaxButtonEntries = 36;

using MenuOverlayGeometry::LetterboxLine;
using MenuOverlayGeometry::PanScanColumn;

} // namespace

uint32_t CDVDMenuCompiler::GetHLIStruct(HLI_STRUCT& hli)
{
    uint8_t* h = hli.bytes;
    std::memset(h, 0, sizeof hli.bytes);
    const DVDOID info = mProject->getMenuHighlightInfoID(mMenuID);
    const uint32_t n = mProject->getNumMenuDVDButtons(mMenuID);
    const QString name = mProject->getMenuName(mMenuID);

    const uint32_t groups = mNumAspectReps;
    const uint32_t perGroup = groups >= 1 && groups <= 3 ? kMaxButtonEntries / groups : 0;
    // The table holds perGroup buttons per group: the buttons after them are left out, never
    // written into the next group's entries.
    uint32_t kept = n;
    if (perGroup < n) {
        SendMessageCodeWithArgs(COMP_TOO_MANY_16x9_BUTTONS, eCompilerWarningMessage, name);
        kept = perGroup;
    }
    if (n == 0) {
        // No highlight at all, so the whole header stays zero: a button mode that counts button groups
        // without a button in them is a highlight libdvdread's reader refuses.
        SendMessageCodeWithArgs(COMP_NO_BUTTONS_DEFINED_LOG_MSG, eCompilerWarningMessage, name);
        Put16(h + kHLI_SS, 0);
        return 0;
    }

    uint16_t mode = uint16_t((groups & 3) << 12);
    for (uint32_t g = 0; g < groups && g < 3; ++g)
        mode = uint16_t(mode | (uint16_t(mAspectReps[g] & 7) << (8 - 4 * g)));
    Put16(h + kCDVDMenuCompilerHighlightBTN_MD, mode);

    Put16(h + kHLI_SS, 1);
    Put32(h + kHLI_S_PTM, 0);
    Put32(h + kHLI_E_PTM, 0xFFFFFFFFu);
    Put32(h + kBTN_SL_E_PTM, 0xFFFFFFFFu);
    h[kBTN_OFN] = mProject->getMenuButtonOffset(mMenuID);
    h[kCDVDMenuCompilerHighlightBTN_Ns] = uint8_t(kept);
    const int8_t numPad = mProject->getMenuNumPadEnabledButtons(mMenuID);
    h[kNSL_BTN_Ns] = numPad != -1 && numPad >= 0 && uint32_t(numPad) < kept ? uint8_t(numPad) : uint8_t(kept);
    h[kFOSL_BTNN] = 0;
    h[kFOAC_BTNN] = 0;
    for (uint32_t set = 0; set < 3; ++set)
        mProject->getHighlightColorSet(info, set, h + kBTN_COLIT + 8 * set);

    int32_t width = 0, height = 0;
    double rate = 0;
    mProject->getMenuSpec(mMenuID, width, height, rate);
    const uint32_t menuPGC = mMapper->GetVTSMenuPGC(mMenuIndex);
    for (uint32_t i = 0; i < kept; ++i) {
        const DVDOID id = mProject->getMenuDVDButtonID(mMenuID, i);
        TSAssert(id && "buttonObjectID");
        double bounds[4] = {0, 0, 0, 0};
        mProject->getButtonBounds(id, bounds);
        const int64_t x = int64_t(bounds[0]), y = int64_t(bounds[1]);
        const int64_t xEnd = int64_t(bounds[0] + bounds[2]) - 1;
        int64_t yStart = std::max<int64_t>(y, 2);
        int64_t yEnd = std::max<int64_t>(int64_t(bounds[1] + bounds[3]) - 1, 2);

        MovieHighlight::Button b;
        b.invisible = mProject->isButtonInvisible(id);
        b.group = mProject->getButtonGroup(id);
        b.autoAction = mProject->isButtonAutoAction(id);
        // Neighbours by their number on this menu; none (or one left out of the table) is the button itself.
        const auto neighbour = [&](DVDOID other) {
            const int32_t index = other ? mProject->getMenuDVDButtonIndex(mMenuID, other) : -1;
            return index >= 0 && uint32_t(index) < kept ? index : -1;
        };
        b.up = neighbour(mProject->getButtonUp(id));
        b.down = neighbour(mProject->getButtonDown(id));
        b.left = neighbour(mProject->getButtonLeft(id));
        b.right = neighbour(mProject->getButtonRight(id));

        const DVDOID target = mProject->getButtonTarget(id);
        if (target == 0) {
            if (const DVDStreamSettingWord streams = mProject->getButtonSystemSetting(id))
                CPGCI::SetSystemCmdType(b.command, streams.bits());
            else
                SendMessageCodeWithArgs(COMP_BUTTON_IS_INACTIVE_LOG_MSG, eCompilerWarningMessage, name,
                                        int(i + 1));
        } else if (target == kStopTarget) {
            b.command = {0x30, 0x01, 0, 0, 0, 0, 0, 0}; // Exit
        } else {
            const uint32_t pgc = mMapper->GetMenuButtonPGC(mMenuIndex, i);
            if (pgc == menuPGC)
                b.command = {0x20, 0x01, 0, 0, 0, 0, 0, 0x0D}; // LinkTailPGC: the menu's post-commands jump
            else
                b.command = {0x20, 0x04, 0, 0, 0, 0, uint8_t((pgc + 1) >> 8), uint8_t(pgc + 1)}; // LinkPGCN
        }

        for (uint32_t g = 0; g < groups; ++g) {
            int64_t xs = x, xe = xEnd, ys = yStart, ye = yEnd;
            if (mAspectReps[g] == kSPAspectLetterbox) {
                ys = LetterboxLine(ys, height);
                ye = LetterboxLine(ye, height);
            } else if (mAspectReps[g] == kSPAspectPanScan) {
                xs = PanScanColumn(xs, width);
                xe = PanScanColumn(xe, width);
            }
            b.x = double(xs);
            b.width = double(xe - xs + 1);
            b.y = double(ys);
            b.height = double(ye - ys + 1);
            MovieHighlight::FillButtonEntry(h + kCDVDMenuCompilerHighlightBTN_IT + kCDVDMenuCompilerHighlightBTN_ITSize * (g * perGroup + i), b, i);
        }
    }
    return 0;
}

uint32_t CDVDMenuCompiler::SetMenuPCI(CDVDMuxer* muxer)
{
    PCI_STRUCT pci{};
    HLI_STRUCT hli{};
    if (const uint32_t status = GetHLIStruct(hli))
        return status;
    std::memcpy(pci.bytes + HLI_STRUCT::kPCIOffset, hli.bytes, sizeof hli.bytes);
    // A still menu's record holds from the start; a motion menu's from its (loop) cell on.
    uint32_t cell = 0;
    if (mProject->isMenuMotion(mMenuID, mLanguageIndex))
        cell = mProject->isMenu2Cell(mMenuID, mLanguageIndex) ? 2 : 1;
    AUX_DATA_FEED_STRUCT feed;
    feed.streamNum = 0;
    feed.dataSize = sizeof pci.bytes;
    feed.data = pci.bytes;
    feed.programNum = cell;
    if (muxer)
        return uint32_t(muxer->FeedPCIData(&feed));
    return 0;
}

uint32_t CDVDMenuCompiler::SetMenuSubPicture(CDVDMuxer* muxer, uint64_t duration, unsigned char languageIndex)
{
    const DVDOID overlay = mProject->getMenuSubpictureAssetID(mMenuID, languageIndex);
    int32_t width = 0, height = 0;
    double rate = 0;
    mProject->getMenuSpec(mMenuID, width, height, rate);
    std::shared_ptr<Platform::Image> picture;
    if (overlay)
        picture = MenuOverlayImage(*mProject, mMenuID, overlay, width, height, mMapper->IsMenu16x9(mMenuIndex));
    for (uint32_t k = 0; k < mNumAspectReps; ++k)
        if (const uint32_t status = InstallMenuSubPicture(k, muxer, picture, duration, mAspectReps[k]))
            return status;
    return 0;
}

uint32_t CDVDMenuCompiler::InstallMenuSubPicture(unsigned long stream, CDVDMuxer* muxer,
                                                 const std::shared_ptr<Platform::Image>& overlay,
                                                 uint64_t /*duration*/, E_SPAspectRepresentation rep)
{
    std::vector<uint8_t> buffer;
    if (const uint32_t status = EncodeMenuSubPictureUnit(stream, overlay, rep, buffer))
        return status;

    // A two-cell motion menu shows its overlay from the loop point on.
    uint64_t time = 0;
    uint32_t cell = 1;
    if (mProject->isMenuMotion(mMenuID, mLanguageIndex) && mProject->isMenu2Cell(mMenuID, mLanguageIndex)) {
        const uint64_t loop = mProject->getMenuLoopPoint(mMenuID), start = mProject->getMenuMotionStart(mMenuID);
        time = loop > start ? loop - start : 0;
        cell = 2;
    }
    AUX_DATA_FEED_STRUCT feed;
    feed.streamNum = uint32_t(stream);
    feed.time = time;
    feed.dataSize = uint32_t(buffer.size());
    feed.data = buffer.data();
    feed.reserved = 1; // the last unit of the stream
    feed.programNum = cell;
    if (!muxer)
        return 0;
    try {
        return uint32_t(muxer->FeedSubPicData(&feed));
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
}

uint32_t CDVDMenuCompiler::EncodeMenuSubPictureUnit(unsigned long stream, const std::shared_ptr<Platform::Image>& overlay,
                                                    E_SPAspectRepresentation rep, std::vector<uint8_t>& buffer)
{
    buffer.clear();
    int32_t width = 0, height = 0;
    double rate = 0;
    mProject->getMenuSpec(mMenuID, width, height, rate);
    CSubPicRLEncoder encoder{uint32_t(height)};
    if (const uint32_t status = GetRLEData(stream, overlay, rep, &encoder))
        return status;
    buffer = MenuSubPictureUnit(encoder, mProject->isNTSC(), mProject->getMenuColorInfo(mMenuID), false);
    return buffer.empty() ? uint32_t(SPUnit::kSubPicErr) : 0;
}

std::vector<uint8_t> MenuSubPictureUnit(const CSubPicRLEncoder& encoder, bool ntsc, uint32_t colours, bool hd)
{
    const _RECT area{int32_t(encoder.areaXStart()), int32_t(encoder.areaYStart()), int32_t(encoder.areaXEnd()),
                     int32_t(encoder.areaYEnd())};
    // Shown from frame 0, forced, in the menu's colours, over the coded area.
    const auto fill = [&](auto& unit, auto topOffset, auto bottomOffset) {
        uint32_t status = unit.SetPixelData(encoder.encodedData(), encoder.encodedSize());
        status |= unit.AddForcedStartCmd(0);
        status |= unit.AddColorContrastCmd(0, colours);
        status |= unit.AddSetAreaCmd(0, area);
        status |= unit.AddDisplayAddressCmd(0, topOffset, bottomOffset);
        return status;
    };
    std::vector<uint8_t> bytes;
    if (hd) {
        CHDSPUnit unit{uint8_t(ntsc ? 1 : 0)};
        if (fill(unit, encoder.topFieldOffset(), encoder.bottomFieldOffset()) == 0)
            bytes = unit.Bytes();
        return bytes;
    }
    CSPUnit unit{uint8_t(ntsc ? 1 : 0)};
    if (fill(unit, uint16_t(encoder.topFieldOffset()), uint16_t(encoder.bottomFieldOffset())) != 0 ||
        unit.PreCompile() != 0)
        return bytes;
    bytes.resize(unit.Size());
    if (bytes.empty() || unit.FillStruct(bytes.data(), 0) == 0)
        bytes.clear();
    return bytes;
}

uint32_t CodeMenuOverlay(CDVDCompileMessenger& messenger, DVDOID menu, const std::shared_ptr<Platform::Image>& overlay,
                         uint32_t rep, CSubPicRLEncoder* encoder)
{
    if (!encoder)
        return CDVDMenuCompiler::COMP_INTERNAL_ERR;
    DVDCompileProject& project = *messenger.Project();
    int32_t width = 0, height = 0;
    double rate = 0;
    project.getMenuSpec(menu, width, height, rate);
    if (!overlay && !project.isLayeredMenu(menu) && rep != kSPAspectLetterbox && rep != kSPAspectPanScan)
        messenger.SendMessageCodeWithArgs(CDVDMenuCompiler::COMP_NO_SP_DEFINED_LOG_MSG, eCompilerWarningMessage,
                                          project.getMenuName(menu));
    // Without a picture the converter gives opaque white: every pixel background.
    CNSImage2RGBConverter converter(overlay);
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    uint32_t v = 0;
    if (rep == kSPAspectLetterbox) {
        const uint32_t squeezed = uint32_t(double(h) * MenuOverlayGeometry::kMorphFactor);
        v = (h - squeezed) / 2;
        converter.GetRGBImageInfo(w, squeezed, 32, 0, 0, 0, 0);
    } else if (rep == kSPAspectPanScan) {
        const uint32_t middle = uint32_t(double(w) * MenuOverlayGeometry::kMorphFactor);
        converter.GetRGBImageInfo(w, h, 32, (w - middle) / 2, 0, h, middle);
    } else {
        converter.GetRGBImageInfo(w, h, 32, 0, 0, 0, 0);
    }
    if (const int32_t status = encoder->ImportImage(converter, project.getMenuOverlayEncoding(menu) == 1))
        return uint32_t(status);
    if (const int32_t status = encoder->DoEncode(2, 0, v))
        return uint32_t(status);
    return 0;
}

uint32_t CDVDMenuCompiler::GetRLEData(unsigned long /*stream*/, const std::shared_ptr<Platform::Image>& overlay,
                                      E_SPAspectRepresentation rep, CSubPicRLEncoder* encoder)
{
    return CodeMenuOverlay(*this, mMenuID, overlay, rep, encoder);
}

uint32_t CDVDMenuCompiler::SetMenuSubtitleProps(CPGCI* pgc)
{
    if (!pgc)
        return 0;
    pgc->SetNumSubTitleTracks(1, 0xFFFFFFFFu);
    switch (mProject->getMenuAspectRatio(mMenuID)) {
    case 1:
        pgc->SetSubTitleTrackStreamNumber(0, 0, 0, 1, 0);
        break;
    case 2:
        pgc->SetSubTitleTrackStreamNumber(0, 0, 0, 0, 1);
        break;
    case 3:
        pgc->SetSubTitleTrackStreamNumber(0, 0, 0, 1, 2);
        break;
    default:
        pgc->SetSubTitleTrackStreamNumber(0, 0, 0, 0, 0);
        break;
    }
    return 0;
}
