// The highlight information of a cell whose marker carries buttons over moving video: a whole PCI
// record with only the HLI filled, which the multiplexer copies into every VOBU of the cell (it sets
// the start time per VOBU and makes the end times relative to the VOB).
#pragma once

#include "Compiler/CPGCI.h"
#include "DataObjects/DVDObjectID.h"
#include "Muxer/MuxerDefs.h"

#include <cstdint>
#include <vector>

class CDVDMapper;
class DVDCompileProject;

namespace MovieHighlight {

constexpr uint32_t kTooMany16x9Buttons = 0x41030034; // more buttons than one group of the aspect holds

// PCI offsets of the HLI fields.
constexpr size_t kHLI_SS = 96, kHLI_S_PTM = 98, kHLI_E_PTM = 102, kBTN_SL_E_PTM = 106, kBTN_MD = 110,
                 kBTN_OFN = 112, kBTN_Ns = 113, kNSL_BTN_Ns = 114, kFOSL_BTNN = 116, kFOAC_BTNN = 117,
                 kSL_COLI = 118, kBTNI = 142, kBTNISize = 18, kMaxButtons = 36;

struct Button {
    double x = 0, y = 0, width = 0, height = 0; // bounds on the frame
    bool invisible = false;
    uint32_t group = 0;                          // colour group 0-2
    bool autoAction = false;
    int32_t up = -1, down = -1, left = -1, right = -1; // neighbours' layout ids, negative: none
    NAV_CMD command{};
};

struct Cell {
    uint32_t aspect = 0;          // 0 4:3, 1 16:9 letterbox, 2 16:9 pan-scan, 3 both
    bool ntsc = true;
    bool hd = false;              // the track's resolution is high definition
    uint64_t markerPos = 0;       // DVD time
    uint64_t cellLength = 0;      // DVD time
    bool still = false;
    bool endWithSubtitle = false; // the highlight ends with the cell's last subpicture
    uint8_t buttonOffset = 0;
    int8_t numPadButtons = -1;    // -1: all
    int32_t defaultButton = -1;   // index, -1: none
    uint8_t colorSets[3][8] = {};
    std::vector<Button> buttons;
};

// Groups and buttons per group of an aspect (0 and 0 for an unknown one) and its two BTN_MD bytes.
struct ButtonMode {
    uint8_t groups, perGroup, byte0, byte1;
};
ButtonMode ButtonModeOf(uint32_t aspect);

// The cell's frames at the project's rate, rounded up from 0.51 frame.
uint32_t CellFrames(bool ntsc, uint64_t length);
// HLI_E_PTM (90 kHz from the track's start): 0xFFFFFFFF for a still cell, else the last subpicture
// control time of the cell when the highlight ends with the subtitle, or the cell's end.
uint32_t EndPTM(const Cell& cell);

// A button's rectangle on the frame, coordinates clamped to 0..maxCoordinate: y raised to 2 below line
// 2; an invisible button at (2, 2)-(3, 3).
struct ButtonRect {
    uint32_t sx, ex, sy, ey;
};
ButtonRect RectOf(const Button& button, uint32_t maxCoordinate);
// The 1-based number of a neighbour by its layout id; a negative id (none) gives the button's own.
inline uint8_t NeighbourNumber(int32_t id, uint32_t index, uint8_t mask)
{
    return uint8_t(((id < 0 ? int32_t(index) : id) + 1) & mask);
}

// One 18-byte BTNI entry of button number index (0-based): colour number group + 1, the rectangle
// (y raised to 2 below line 2), auto action, the neighbours' numbers (own number for none) and the command.
void FillButtonEntry(uint8_t* entry, const Button& button, uint32_t index);

// Fills the record (cleared first). Answers 0, or kTooMany16x9Buttons when the buttons do not fit
// one group: the buttons past it are left out, so nothing is written outside the record.
uint32_t BuildPCI(const Cell& cell, PCI_STRUCT& pci);

// Reads cell cellIndex of title set vts's track from the project: false when there is nothing to
// feed (no track, not a button-highlight cell, no subtitle clip at the cell's start, no buttons).
// Button commands come from the mapper: a chapter of this very title is a link to its program,
// any other target a call of the manager menu PGC kept for the button (callsManager is then set).
// The command setters are the disc's own (MovieButtonCommand<CPGCI> or <CHDPGCI>).
using CommandBuilder = NAV_CMD (*)(const CDVDMapper& mapper, DVDOID button, uint16_t title, uint16_t cellIndex,
                                   uint32_t buttonIndex, bool& callsManager);
bool ReadCell(const DVDCompileProject& project, const CDVDMapper& mapper, uint16_t vts, uint16_t cellIndex,
              Cell& cell, bool& callsManager, CommandBuilder command = nullptr);

} // namespace MovieHighlight
