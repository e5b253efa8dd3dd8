// The interactive side of an HD DVD menu stream: the 9780-byte highlight record (one group of button
// records per aspect representation), the empty PCI and GCI records, one subpicture unit per
// representation of the overlay, and the menu PGC's palette and subpicture stream numbers. Everything
// reaches the multiplexer engine as fed records.
#include "HDCompiler/CHDDVDMenuCompiler.h"

#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/CVtsi.h"
#include "Compiler/MenuCompileSteps.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DVDUtils/RLEncoder/CGRUAssembler.h"
#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDMuxer/HDAuxDataFeed.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/HDSubPictureFeeder.h"

#include <algorithm>
#include <cstring>

int64_t CHDDVDMenuCompiler::LetterboxLine(int64_t line, int64_t height)
{
    return MenuOverlayGeometry::LetterboxLine(line, height);
}

int64_t CHDDVDMenuCompiler::PanScanColumn(int64_t column, int64_t width)
{
    return MenuOverlayGeometry::PanScanColumn(column, width);
}

int CHDDVDMenuCompiler::ConvertToHDColorSet(const uint8_t* colorSet, HD_BTN_COLI_2BIT_STRUCT* out)
{
    const auto swapHalves = [](uint8_t b) { return uint8_t(b << 4 | b >> 4); };
    for (int i = 0; i < 4; ++i) {
        out->bytes[2 * i] = swapHalves(colorSet[2 * i + 1]);
        out->bytes[2 * i + 1] = swapHalves(colorSet[2 * i]);
    }
    return 1;
}

uint32_t CHDDVDMenuCompiler::CalculateHLI_E_PTM(DVDOID menuID)
{
    TSAssert(menuID && "menuID");
    if (!menuID)
        return 0;
    // The loop runs from the loop point to the end of the motion (the whole motion for one cell).
    const uint64_t duration = mProject->getMenuMotionDuration(menuID);
    uint64_t loop = duration;
    if (mProject->isMenu2Cell(menuID, mLanguageIndex)) {
        const uint64_t into = mProject->getMenuLoopPoint(menuID) - mProject->getMenuMotionStart(menuID);
        loop = duration > into ? duration - into : 0;
    }
    return HighlightEndTime(loop, MenuFormat());
}

int32_t CHDDVDMenuCompiler::FeedRecord(CHDDVDMuxer* muxer, FeedKind kind, HDAUX_DATA_FEED_STRUCT* feed)
{
    switch (kind) {
    case FeedKind::PCI: return muxer->FeedPCIData(feed);
    case FeedKind::GCI: return muxer->FeedGCIData(feed);
    case FeedKind::HLI: return muxer->FeedHLIData(feed);
    case FeedKind::SubPicture: return muxer->FeedSubPicData(feed);
    case FeedKind::GraphicUnit: return muxer->FeedGRUData(feed);
    }
    return 0;
}

uint32_t CHDDVDMenuCompiler::Feed(CHDDVDMuxer* muxer, FeedKind kind, uint8_t stream, uint64_t time, const void* data,
                                  uint32_t size, uint8_t lastUnit, uint32_t cell)
{
    HDAUX_DATA_FEED_STRUCT feed{};
    feed.streamID = stream;
    feed.startPTS = time;
    feed.dataSize = size;
    feed.dataPtr = static_cast<uint8_t*>(const_cast<void*>(data)); // the engine copies it during the call
    feed.reserved2 = lastUnit;
    feed.cellID = cell;
    try {
        return uint32_t(FeedRecord(muxer, kind, &feed));
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
}

uint32_t CHDDVDMenuCompiler::SetMenuPCI(CHDDVDMuxer* muxer)
{
    return SetMenuPCIWithHLIPack(muxer);
}

uint32_t CHDDVDMenuCompiler::SetMenuPCIWithHLIPack(CHDDVDMuxer* muxer)
{
    std::vector<uint8_t> pci(kPCISize, 0), gci(kGCISize, 0);
    auto hli = std::make_unique<HD_HLI_STRUCT>();
    std::memset(hli->bytes, 0, sizeof hli->bytes);
    const uint32_t buttons = mMapper->GetNumButtons(mMenuIndex);
    if (const uint32_t status = GetHLIStruct(*hli))
        return status;
    // A still menu's records hold from the start; a motion menu's from its (loop) cell on.
    uint64_t time = 0;
    uint32_t cell = 0;
    if (mProject->isMenuMotion(mMenuID, mLanguageIndex)) {
        cell = 1;
        if (mProject->isMenu2Cell(mMenuID, mLanguageIndex)) {
            time = mProject->getMenuLoopPoint(mMenuID) - mProject->getMenuMotionStart(mMenuID);
            cell = 2;
        }
    }
    if (const uint32_t status = Feed(muxer, FeedKind::PCI, 0, time, pci.data(), kPCISize, 0, cell))
        return status;
    if (const uint32_t status = Feed(muxer, FeedKind::GCI, 0, time, gci.data(), kGCISize, 0, cell))
        return status;
    if (buttons != 0)
        return Feed(muxer, FeedKind::HLI, 0, time, hli->bytes, uint32_t(HD_HLI_STRUCT::kSize), 0, cell);
    return 0;
}

uint32_t CHDDVDMenuCompiler::GetHLIStruct(HD_HLI_STRUCT& hli)
{
    using H = HD_HLI_STRUCT;
    uint8_t* h = hli.bytes;
    std::memset(h, 0, sizeof hli.bytes);
    h[0] = 0x48;
    h[1] = 0x4C;
    const uint32_t n = mProject->getNumMenuDVDButtons(mMenuID);
    const DVDOID info = mProject->getMenuHighlightInfoID(mMenuID);
    const QString name = mProject->getMenuName(mMenuID);

    const uint32_t groups = std::clamp<uint32_t>(mNumAspectReps, 1, 3);
    h[H::kMode] = uint8_t((groups & 3) << 4 | (mAspectReps[0] & 7));
    h[H::kMode2] = uint8_t((groups > 1 ? (mAspectReps[1] & 7) << 4 : 0) | (groups > 2 ? mAspectReps[2] & 7 : 0));
    const uint32_t perGroup = kMaxButtons / groups;
    // The record holds perGroup buttons per group: the buttons after them are left out, never written
    // into the next group's records or past the record's end.
    uint32_t kept = n;
    if (perGroup < n) {
        SendMessageCodeWithArgs(COMP_TOO_MANY_16x9_BUTTONS, eCompilerWarningMessage, name);
        kept = perGroup;
    }
    if (n == 0) {
        SendMessageCodeWithArgs(COMP_NO_BUTTONS_DEFINED_LOG_MSG, eCompilerWarningMessage, name);
        return 0;
    }

    uint32_t end = 0xFFFFFFFFu;
    if (mProject->isMenuMotion(mMenuID, mLanguageIndex) &&
        (mProject->isMenuValidTimeout(mMenuID) || mProject->isMenuValidLoop(mMenuID) ||
         mProject->isMenu2Cell(mMenuID, mLanguageIndex)))
        end = CalculateHLI_E_PTM(mMenuID);
    IfoBytes::Put16(h + H::kStatus, 1);
    IfoBytes::Put32(h + H::kStartTime, 0);
    IfoBytes::Put32(h + H::kEndTime, end);
    IfoBytes::Put32(h + H::kSelectEndTime, end);
    IfoBytes::Put32(h + H::kStartCopy, 0);
    h[H::kFlags] = 0x80;
    if (mProject->isHD(mMenuID))
        h[H::kMode] |= 0x80;
    h[H::kButtonOffset] = mProject->getMenuButtonOffset(mMenuID);
    h[H::kNumButtons] = uint8_t(kept);
    const int8_t numPad = mProject->getMenuNumPadEnabledButtons(mMenuID);
    h[H::kNumSelectButtons] = numPad == -1 ? uint8_t(kept) : uint8_t(std::min<int32_t>(int32_t(kept), std::max<int32_t>(numPad, 0)));
    h[H::kForceSelect] = 0;
    h[H::kForceActivate] = 0;
    for (uint32_t set = 0; set < 3; ++set) {
        uint8_t bytes[8] = {};
        mProject->getHighlightColorSet(info, set, bytes);
        ConvertToHDColorSet(bytes, reinterpret_cast<HD_BTN_COLI_2BIT_STRUCT*>(h + H::kColourSets + 8 * set));
    }

    int32_t width = 0, height = 0;
    double rate = 0;
    mProject->getMenuSpec(mMenuID, width, height, rate);
    for (uint32_t i = 0; i < kept; ++i) {
        const DVDOID id = mProject->getMenuDVDButtonID(mMenuID, i);
        TSAssert(id && "buttonID");
        double bounds[4] = {0, 0, 0, 0};
        mProject->getButtonBounds(id, bounds);
        const int64_t x1 = int64_t(bounds[0]);
        int64_t y1 = int64_t(bounds[1]);
        const int64_t x2 = x1 + int64_t(bounds[2]) - 1;
        int64_t y2 = int64_t(bounds[1]) + int64_t(bounds[3]) - 1;
        if (y1 <= 1)
            y1 = 2;
        if (y2 <= 1)
            y2 = 2;

        uint8_t* base = hli.ButtonRecord(0, perGroup, i);
        base[4] = uint8_t(((mProject->getButtonGroup(id) + 1) & 3) << 6);
        base[7] = uint8_t(mProject->isButtonAutoAction(id) ? 0x40 : 0);
        // Neighbours by their number on this menu; none (or one left out of the record) is the button itself.
        const auto neighbour = [&](DVDOID other) {
            const int32_t index = other ? int8_t(mProject->getMenuDVDButtonIndex(mMenuID, other)) : -1;
            return uint8_t((index >= 0 && uint32_t(index) < kept ? index : int32_t(i)) + 1) & 0x3F;
        };
        base[H::kBtnUp] = neighbour(mProject->getButtonUp(id));
        base[H::kBtnUp + 1] = neighbour(mProject->getButtonDown(id));
        base[H::kBtnUp + 2] = neighbour(mProject->getButtonLeft(id));
        base[H::kBtnUp + 3] = neighbour(mProject->getButtonRight(id));

        const HD_NAV_CMD command = MenuButtonCommand(i, id, true);
        std::memcpy(base + H::kBtnCommand, command.data(), command.size());

        const bool invisible = mProject->isButtonInvisible(id);
        for (uint32_t g = 0; g < groups; ++g) {
            uint8_t* r = hli.ButtonRecord(g, perGroup, i);
            if (r != base)
                std::memcpy(r + 4, base + 4, 18);
            if (invisible) {
                r[4] = uint8_t(r[4] & 0xC0);
                r[5] = 0x10;
                r[6] = 3;
                r[7] = uint8_t(r[7] & 0xC0);
                r[8] = 0x10;
                r[9] = 3;
                continue;
            }
            int64_t xs = x1, xe = x2, ys = y1, ye = y2;
            if (mAspectReps[g] == kHDSPAspectLetterbox) {
                ys = LetterboxLine(ys, height);
                ye = LetterboxLine(ye, height);
            } else if (mAspectReps[g] == kHDSPAspectPanScan) {
                xs = PanScanColumn(xs, width);
                xe = PanScanColumn(xe, width);
            }
            const auto c11 = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 0x7FF)); };
            const uint32_t X1 = c11(xs), X2 = c11(xe), Y1 = c11(ys), Y2 = c11(ye);
            r[4] = uint8_t((r[4] & 0xC0) | X1 >> 5);
            r[5] = uint8_t((X1 & 0x1F) << 3 | X2 >> 8);
            r[6] = uint8_t(X2);
            r[7] = uint8_t((r[7] & 0x40) | Y1 >> 5);
            r[8] = uint8_t((Y1 & 0x1F) << 3 | Y2 >> 8);
            r[9] = uint8_t(Y2);
        }
    }
    return 0;
}

HD_NAV_CMD CHDDVDMenuCompiler::MenuButtonCommand(uint32_t index, DVDOID button, bool reportInactive)
{
    HD_NAV_CMD command{};
    const DVDOID target = mProject->getButtonTarget(button);
    if (target == 0) {
        if (const DVDStreamSettingWord streams = mProject->getButtonSystemSetting(button))
            CHDPGCI::SetSystemCmdType(command, streams.bits());
        else if (reportInactive)
            SendMessageCodeWithArgs(COMP_BUTTON_IS_INACTIVE_LOG_MSG, eCompilerWarningMessage,
                                    mProject->getMenuName(mMenuID), int(index + 1));
    } else if (target == kStopTarget) {
        CHDPGCI::SetCmdType36(command);
    } else {
        const uint32_t pgc = mMapper->GetMenuButtonPGC(mMenuIndex, index);
        if (pgc == mMapper->GetVTSMenuPGC(mMenuIndex))
            CHDPGCI::SetCmdType37(command);
        else
            CHDPGCI::SetCmdType3(command, uint16_t(pgc + 1));
    }
    return command;
}

std::shared_ptr<Platform::Image> CHDDVDMenuCompiler::GetSubPicImage(unsigned char languageIndex)
{
    const DVDOID overlay = mProject->getMenuSubpictureAssetID(mMenuID, languageIndex);
    if (!overlay)
        return nullptr;
    int32_t width = 0, height = 0;
    double rate = 0;
    mProject->getMenuSpec(mMenuID, width, height, rate);
    return MenuOverlayImage(*mProject, mMenuID, overlay, width, height, mMapper->IsMenu16x9(mMenuIndex));
}

uint32_t CHDDVDMenuCompiler::SetMenuSubPicture(CHDDVDMuxer* muxer, uint64_t time, unsigned char languageIndex)
{
    const std::shared_ptr<Platform::Image> image = GetSubPicImage(languageIndex);
    for (uint32_t i = 0; i < mNumAspectReps; ++i)
        if (const uint32_t status = InstallMenuSubPicture(i, muxer, image, time, mAspectReps[i]))
            return status;
    return 0;
}

uint32_t CHDDVDMenuCompiler::GetRLEData(unsigned long /*stream*/, const std::shared_ptr<Platform::Image>& image,
                                        E_HDSPAspectRepresentation rep, CSubPicRLEncoder* encoder)
{
    return CodeMenuOverlay(*this, mMenuID, image, uint32_t(rep), encoder);
}

uint32_t CHDDVDMenuCompiler::EncodeMenuSubPictureUnit(unsigned long stream, const std::shared_ptr<Platform::Image>& image,
                                                      E_HDSPAspectRepresentation rep, std::vector<uint8_t>& unit)
{
    unit.clear();
    int32_t width = 0, height = 0;
    double rate = 0;
    mProject->getMenuSpec(mMenuID, width, height, rate);
    CSubPicRLEncoder encoder{uint32_t(height)};
    if (const uint32_t status = GetRLEData(stream, image, rep, &encoder))
        return status;
    unit = MenuSubPictureUnit(encoder, mProject->isNTSC(), mProject->getMenuColorInfo(mMenuID), mProject->isHD(mMenuID));
    return unit.empty() ? uint32_t(SPUnit::kSubPicErr) : 0;
}

uint32_t CHDDVDMenuCompiler::InstallMenuSubPicture(unsigned long stream, CHDDVDMuxer* muxer,
                                                   const std::shared_ptr<Platform::Image>& image, uint64_t /*time*/,
                                                   E_HDSPAspectRepresentation rep)
{
    std::vector<uint8_t> unit;
    if (const uint32_t status = EncodeMenuSubPictureUnit(stream, image, rep, unit))
        return status;
    uint64_t time = 0;
    uint32_t cell = 1;
    OverlayStart(time, cell);
    return Feed(muxer, FeedKind::SubPicture, uint8_t(stream), time, unit.data(), uint32_t(unit.size()), 1, cell);
}

void CHDDVDMenuCompiler::OverlayStart(uint64_t& time, uint32_t& cell) const
{
    // A two-cell motion menu shows its overlay from the loop point on.
    time = 0;
    cell = 1;
    if (mProject->isMenuMotion(mMenuID, mLanguageIndex) && mProject->isMenu2Cell(mMenuID, mLanguageIndex)) {
        const uint64_t loop = mProject->getMenuLoopPoint(mMenuID), start = mProject->getMenuMotionStart(mMenuID);
        time = loop > start ? loop - start : 0;
        cell = 2;
    }
}

uint32_t CHDDVDMenuCompiler::GenerateGRU(CHDDVDMuxer* muxer)
{
    const uint32_t n = mProject->getNumMenuDVDButtons(mMenuID);
    const QString name = mProject->getMenuName(mMenuID);
    CGRUAssembler gru;
    if (n > GRUnit::kMaxButtons || gru.SetNumButtons(uint8_t(n)) != 0) {
        QString text = GetLocString(QStringLiteral("HDCompiler Menu Graphic Unit Too Many Buttons"));
        if (text.isEmpty())
            text = QStringLiteral("The menu \"%1$@\" has %2$@ buttons, more than a graphic unit holds (%3$@); it is built without one.");
        SendMessageString(text, Platform::FormatArgList{Platform::FormatArg(name), Platform::FormatArg(QString::number(n)),
                                                        Platform::FormatArg(QString::number(GRUnit::kMaxButtons))});
        return 0;
    }
    uint64_t time = 0;
    uint32_t cell = 1;
    OverlayStart(time, cell);
    gru.SetGRUResolution(mProject->getMenuResolutionSpec(mMenuID));
    gru.SetTime(time, time + mProject->getMenuMotionDuration(mMenuID));
    GRUProjectFacts::SetColours(gru, *mProject, mProject->getMenuColorInfo(mMenuID),
                                mProject->getMenuHighlightInfoID(mMenuID), mProject->getMenuColorPaletteID(mMenuID));
    const int8_t numPad = mProject->getMenuNumPadEnabledButtons(mMenuID);
    gru.SetNumSelectButtons(numPad == -1 ? uint8_t(n) : uint8_t(std::min<int32_t>(int32_t(n), std::max<int32_t>(numPad, 0))));
    gru.SetButtonOffset(mProject->getMenuButtonOffset(mMenuID));
    gru.SetForceSelectButton(0);
    gru.SetForceActivateButton(0);
    gru.SetGraphicImage(GetSubPicImage(0));
    for (uint32_t i = 0; i < n; ++i) {
        const DVDOID id = mProject->getMenuDVDButtonID(mMenuID, i);
        TSAssert(id && "buttonID");
        GRUButtonFacts facts;
        GRUProjectFacts::ButtonFacts(*mProject, id, facts);
        uint64_t command = 0;
        for (const uint8_t b : MenuButtonCommand(i, id, false)) // disc byte order
            command = command << 8 | b;
        gru.SetButton(id, command, uint8_t(i), facts);
    }
    std::vector<uint8_t> unit;
    if (const uint32_t status = gru.GenerateGRU(unit)) {
        SetSupplementalErrorString(name);
        return status;
    }
    if (unit.empty())
        return 0;
    return Feed(muxer, FeedKind::GraphicUnit, 0, time, unit.data(), uint32_t(unit.size()), 0, cell);
}

uint32_t CHDDVDMenuCompiler::TranslatePalette(DVDOID paletteID, HD_PGC_SP_PLTSET_STRUCT* entries)
{
    if (entries)
        CVtsi::TranslatePalette(mProject, paletteID, *entries);
    return 0;
}

uint32_t CHDDVDMenuCompiler::SetMenuSubtitleProps(CHDPGCI* pgc)
{
    if (!pgc)
        return 0;
    switch (mProject->getMenuAspectRatio(mMenuID)) {
    case 1: pgc->SetSubTitleTrackStreamNumber(0, 0, 0, 1, 0); break;
    case 2: pgc->SetSubTitleTrackStreamNumber(0, 0, 0, 0, 1); break;
    case 3: pgc->SetSubTitleTrackStreamNumber(0, 0, 0, 1, 2); break;
    default: pgc->SetSubTitleTrackStreamNumber(0, 0, 0, 0, 0); break;
    }
    return 0;
}
