#include "HDCompiler/HDMovieHighlightInfo.h"

#include "Compiler/CDVDClass.h"

#include <algorithm>
#include <cstring>

namespace HDMovieHighlight {

Representations RepresentationsOf(uint32_t aspect)
{
    switch (aspect) {
    case 0:
        return {1, {0, 0, 0}, 48};
    case 1:
        return {2, {1, 2, 0}, 24};
    case 2:
        return {2, {1, 4, 0}, 24};
    case 3:
        return {3, {1, 2, 4}, 16};
    default:
        return {0, {0, 0, 0}, 0};
    }
}

void ConvertColorSet(const uint8_t* set, uint8_t* hd)
{
    for (int pair = 0; pair < 4; ++pair) {
        const uint8_t a = set[2 * pair] >> 4, b = set[2 * pair] & 0xF;
        const uint8_t c = set[2 * pair + 1] >> 4, d = set[2 * pair + 1] & 0xF;
        hd[2 * pair] = uint8_t(d << 4 | a);
        hd[2 * pair + 1] = uint8_t(b << 4 | c);
    }
}

void FillHDButtonEntry(uint8_t* e, const MovieHighlight::Button& b, uint32_t index)
{
    const auto [sx, ex, sy, ey] = MovieHighlight::RectOf(b, 2047);
    const uint32_t colour = (b.group + 1) & 3;
    e[0] = uint8_t(colour << 6 | sx >> 5);
    e[1] = uint8_t((sx & 0x1F) << 3 | ex >> 8);
    e[2] = uint8_t(ex);
    e[3] = uint8_t((b.autoAction ? 1u : 0u) << 6 | sy >> 5);
    e[4] = uint8_t((sy & 0x1F) << 3 | ey >> 8);
    e[5] = uint8_t(ey);
    e[6] = MovieHighlight::NeighbourNumber(b.up, index, 0x3F);
    e[7] = MovieHighlight::NeighbourNumber(b.down, index, 0x3F);
    e[8] = MovieHighlight::NeighbourNumber(b.left, index, 0x3F);
    e[9] = MovieHighlight::NeighbourNumber(b.right, index, 0x3F);
    std::memcpy(e + 10, b.command.data(), 8);
}

uint32_t BuildHLI(const MovieHighlight::Cell& cell, uint8_t* p)
{
    std::memset(p, 0, kHLISize);
    p[0] = 0x48; // "HL"
    p[1] = 0x4C;
    const Representations reps = RepresentationsOf(cell.aspect);
    const size_t n = cell.buttons.size();
    if (n > reps.maxButtons)
        return COMP_TOO_MANY_BUTTONS_ERR;
    p[20] = uint8_t(reps.stream[0] | reps.count << 4 | (cell.hd ? 0x80 : 0));
    p[21] = uint8_t(reps.stream[1] << 4 | reps.stream[2]);

    IfoBytes::Put16(p + 2, 1);
    const auto start = uint32_t(cell.markerPos);
    const uint32_t end = MovieHighlight::EndPTM(cell);
    IfoBytes::Put32(p + 4, start);
    IfoBytes::Put32(p + 8, end);
    IfoBytes::Put32(p + 12, end);
    IfoBytes::Put32(p + 16, start);
    p[22] = cell.buttonOffset;
    p[23] = uint8_t(n);
    // All buttons for -1; never fewer than none.
    p[24] = cell.numPadButtons == -1 ? uint8_t(n) : uint8_t(std::clamp<int32_t>(cell.numPadButtons, 0, int32_t(n)));
    p[26] = cell.defaultButton >= 0 && size_t(cell.defaultButton) < n ? uint8_t(cell.defaultButton + 1) : 0;
    p[27] = 0;
    p[28] = 0x80;
    for (int s = 0; s < 3; ++s)
        ConvertColorSet(cell.colorSets[s], p + kColorSets + 8 * s);

    const size_t copyStride = reps.count == 2 ? 24 : 16;
    for (size_t b = 0; b < n; ++b) {
        uint8_t* entry = p + kButtonTable + kButtonSize * b;
        FillHDButtonEntry(entry, cell.buttons[b], uint32_t(b));
        for (uint8_t r = 1; r < reps.count; ++r)
            std::memcpy(p + kButtonTable + kButtonSize * (b + r * copyStride), entry, kButtonSize);
    }
    return 0;
}

} // namespace HDMovieHighlight
