#include "Compiler/MovieHighlightInfo.h"

#include "Compiler/CDVDClass.h"
#include "Compiler/MovieButtonCommand.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDCompileProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MovieHighlight {

namespace {

using IfoBytes::Put16;
using IfoBytes::Put32;

double FrameRate(bool ntsc)
{
    return ntsc ? 30000.0 / 1001.0 : 25.0;
}

} // namespace

ButtonRect RectOf(const Button& b, uint32_t maxCoordinate)
{
    if (b.invisible)
        return {2, 3, 2, 3};
    const int64_t x = int64_t(b.x), y = int64_t(b.y);
    const int64_t w = int64_t(b.width), h = int64_t(b.height);
    const int64_t endY = y + h - 1;
    const int64_t top = maxCoordinate;
    return {uint32_t(std::clamp<int64_t>(x, 0, top)), uint32_t(std::clamp<int64_t>(x + w - 1, 0, top)),
            uint32_t(y <= 1 ? 2 : std::min<int64_t>(y, top)), uint32_t(endY <= 1 ? 2 : std::min<int64_t>(endY, top))};
}

void FillButtonEntry(uint8_t* e, const Button& b, uint32_t index)
{
    const auto [sx, ex, sy, ey] = RectOf(b, 1023);
    const uint32_t colour = (b.group + 1) & 3;
    e[0] = uint8_t(colour << 6 | sx >> 4);
    e[1] = uint8_t((sx & 0xF) << 4 | ex >> 8);
    e[2] = uint8_t(ex);
    e[3] = uint8_t((b.autoAction ? 1u : 0u) << 6 | sy >> 4);
    e[4] = uint8_t((sy & 0xF) << 4 | ey >> 8);
    e[5] = uint8_t(ey);
    e[6] = NeighbourNumber(b.up, index, 0x7F);
    e[7] = NeighbourNumber(b.down, index, 0x7F);
    e[8] = NeighbourNumber(b.left, index, 0x7F);
    e[9] = NeighbourNumber(b.right, index, 0x7F);
    std::memcpy(e + 10, b.command.data(), 8);
}

ButtonMode ButtonModeOf(uint32_t aspect)
{
    switch (aspect) {
    case 0:
        return {1, 36, 0x10, 0x00};
    case 1:
        return {2, 18, 0x21, 0x20};
    case 2:
        return {2, 18, 0x21, 0x40};
    case 3:
        return {3, 12, 0x31, 0x24};
    default:
        return {0, 0, 0x00, 0x00};
    }
}

uint32_t CellFrames(bool ntsc, uint64_t length)
{
    return uint32_t(std::floor(FrameRate(ntsc) * double(length) / 27000000.0 + 0.49));
}

uint32_t EndPTM(const Cell& cell)
{
    if (cell.still)
        return 0xFFFFFFFFu;
    const uint64_t frames = CellFrames(cell.ntsc, cell.cellLength);
    const uint64_t start = cell.markerPos / 300;
    if (cell.endWithSubtitle) {
        // Where the cell's last subpicture control time falls (those count in 1024 ticks).
        const uint64_t last = frames > 0 ? (frames - 1) * (cell.ntsc ? 3003u : 3600u) : 0;
        return uint32_t(start + (last & 0x3FFFC00));
    }
    const uint64_t span = uint64_t(std::floor(double(frames) / FrameRate(cell.ntsc) * 27000000.0 + 0.5));
    return uint32_t((cell.markerPos + span) / 300);
}

uint32_t BuildPCI(const Cell& cell, PCI_STRUCT& pci)
{
    std::memset(pci.bytes, 0, sizeof pci.bytes);
    uint8_t* p = pci.bytes;
    const ButtonMode mode = ButtonModeOf(cell.aspect);
    p[kBTN_MD] = mode.byte0;
    p[kBTN_MD + 1] = mode.byte1;
    uint32_t status = 0;
    size_t n = cell.buttons.size();
    if (n > mode.perGroup) {
        status = kTooMany16x9Buttons;
        n = mode.perGroup;
    }

    Put16(p + kHLI_SS, 1);
    Put32(p + kHLI_S_PTM, uint32_t(cell.markerPos));
    const uint32_t end = EndPTM(cell);
    Put32(p + kHLI_E_PTM, end);
    Put32(p + kBTN_SL_E_PTM, end);
    p[kBTN_OFN] = cell.buttonOffset;
    p[kBTN_Ns] = uint8_t(n);
    p[kNSL_BTN_Ns] = cell.numPadButtons == -1 ? uint8_t(n) : uint8_t(std::clamp<int32_t>(cell.numPadButtons, 0, int32_t(n)));
    p[kFOSL_BTNN] = cell.defaultButton >= 0 && size_t(cell.defaultButton) < n ? uint8_t(cell.defaultButton + 1) : 0;
    p[kFOAC_BTNN] = 0;
    for (int s = 0; s < 3; ++s)
        std::memcpy(p + kSL_COLI + 8 * s, cell.colorSets[s], 8);

    for (size_t i = 0; i < n; ++i) {
        uint8_t* entry = p + kBTNI + kBTNISize * i;
        FillButtonEntry(entry, cell.buttons[i], uint32_t(i));
        for (uint32_t g = 1; g < mode.groups; ++g)
            std::memcpy(p + kBTNI + kBTNISize * (i + g * mode.perGroup), entry, kBTNISize);
    }
    return status;
}

namespace {

// Whether a used subtitle stream of the track with clips shows a clip at the time.
bool SubtitleCovers(const DVDCompileProject& project, DVDOID track, uint64_t time)
{
    for (uint32_t s = 0, n = project.getNumTrackSubtitleStreams(track, true); s < n; ++s) {
        const DVDOID stream = project.getTrackSubtitleStreamID(track, s);
        if (stream == 0)
            continue;
        for (uint32_t c = 0, clips = project.getNumStreamClips(stream); c < clips; ++c) {
            const DVDOID clip = project.getStreamClipID(stream, c);
            const uint64_t start = project.getClipStart(clip);
            if (start <= time && time - start < project.getClipDuration(clip))
                return true;
        }
    }
    return false;
}

} // namespace

bool ReadCell(const DVDCompileProject& project, const CDVDMapper& mapper, uint16_t vts, uint16_t cellIndex,
              Cell& cell, bool& callsManager, CommandBuilder command)
{
    if (!command)
        command = &MovieButtonCommand<CPGCI>;
    callsManager = false;
    const DVDOID track = mapper.GetTrackIDForVTS(uint8_t(vts));
    TSAssert(track && "trackID");
    if (!track)
        return false;
    const std::vector<DVDOID> cells = project.getTrackCellMarkerArray(track);
    TSAssert(!cells.empty() && "cellArray");
    const DVDOID marker = cellIndex < cells.size() ? cells[cellIndex] : 0;
    TSAssert(marker && "markerID");
    if (!marker || !project.isMarkerButtonHighlight(marker))
        return false;

    const DVDOID info = project.getMarkerHighlightInfoID(marker);
    const bool last = size_t(cellIndex) + 1 >= cells.size();
    const uint64_t position = project.getMarkerPos(marker);
    const uint64_t end = last ? project.getPrimaryStreamLength(track) : project.getMarkerPos(cells[cellIndex + 1u]);
    const uint32_t buttons = project.getNumMarkerButtons(marker);
    if (!SubtitleCovers(project, track, position) || buttons == 0)
        return false;

    cell = Cell{};
    cell.aspect = project.getTrackAspectRatio(track);
    cell.ntsc = project.isNTSC();
    cell.hd = project.isHD(track);
    cell.markerPos = position;
    cell.cellLength = end > position ? end - position : 0;
    cell.still = project.getMarkerStillTime(marker) != 0;
    cell.endWithSubtitle = last || !SubtitleCovers(project, track, end);
    cell.buttonOffset = project.getMarkerButtonOffset(marker);
    cell.numPadButtons = project.getMarkerNumPadEnabledButtons(marker);
    const DVDOID defaultButton = project.getMarkerDefaultButton(marker);
    cell.defaultButton = defaultButton ? project.getMarkerButtonIndex(marker, defaultButton) : -1;
    for (uint32_t set = 0; set < 3; ++set)
        project.getHighlightColorSet(info, set, cell.colorSets[set]);

    for (uint32_t i = 0; i < buttons; ++i) {
        const DVDOID id = project.getMarkerButtonID(marker, i);
        TSAssert(id && "buttonObjectID");
        Button b;
        double bounds[4] = {0, 0, 0, 0};
        project.getButtonBounds(id, bounds);
        b.x = bounds[0];
        b.y = bounds[1];
        b.width = bounds[2];
        b.height = bounds[3];
        b.invisible = project.isButtonInvisible(id);
        b.group = project.getButtonGroup(id);
        b.autoAction = project.isButtonAutoAction(id);
        const auto layoutOf = [&](DVDOID neighbour) { return neighbour ? project.getButtonLayoutID(neighbour) : -1; };
        b.up = layoutOf(project.getButtonUp(id));
        b.down = layoutOf(project.getButtonDown(id));
        b.left = layoutOf(project.getButtonLeft(id));
        b.right = layoutOf(project.getButtonRight(id));
        b.command = command(mapper, id, vts, cellIndex, i, callsManager);
        cell.buttons.push_back(b);
    }
    return true;
}

} // namespace MovieHighlight
