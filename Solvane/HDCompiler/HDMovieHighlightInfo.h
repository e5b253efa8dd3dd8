// The HD DVD highlight record (HD_HLI_STRUCT) of a cell whose marker shows buttons over the video: the
// cell read from the project as for DVD-Video (Compiler/MovieHighlightInfo.h), laid out in the HD
// record with its 74-byte button entries, 11-bit coordinates and colour sets in HD order. The
// multiplexer engine writes it into the navigation data of the cell's VOBUs.
//
//   uint8_t hli[HDMovieHighlight::kHLISize];
//   if (const uint32_t status = HDMovieHighlight::BuildHLI(cell, hli)) return status;  // too many buttons
#pragma once

#include "Compiler/MovieHighlightInfo.h"

#include <cstddef>
#include <cstdint>

namespace HDMovieHighlight {

constexpr uint32_t COMP_TOO_MANY_BUTTONS_ERR = 0xC103000Au;

constexpr size_t kHLISize = 9780;
constexpr size_t kPCISize = 976;
constexpr size_t kGCISize = 256;
constexpr size_t kColorSets = 60;
constexpr size_t kButtonTable = 6228;
constexpr size_t kButtonSize = 74;

// The aspect representations of an aspect ratio (0 4:3, 1 wide letterbox, 2 wide pan-scan, 3 both):
// how many, each stream's (0 4:3, 1 wide, 2 letterbox, 4 pan-scan), and the buttons they leave room for
// (0 for an unknown ratio).
struct Representations {
    uint8_t count;
    uint8_t stream[3];
    uint32_t maxButtons;
};
Representations RepresentationsOf(uint32_t aspect);

// One colour set (selection then action colours and contrasts, four byte pairs) in HD order: the
// nibbles A B C D of each pair become D A B C.
void ConvertColorSet(const uint8_t* set, uint8_t* hd);

// One 74-byte button entry of button number index (0-based); the further command slots stay zero.
void FillHDButtonEntry(uint8_t* entry, const MovieHighlight::Button& button, uint32_t index);

// Fills the kHLISize bytes (cleared first): 0, or COMP_TOO_MANY_BUTTONS_ERR when the cell has more
// buttons than its representations leave room for (the record is then only cleared).
uint32_t BuildHLI(const MovieHighlight::Cell& cell, uint8_t* hli);

} // namespace HDMovieHighlight
