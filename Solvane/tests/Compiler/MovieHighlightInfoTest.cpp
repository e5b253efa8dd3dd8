// The highlight information of a cell with buttons over moving video: button modes per aspect,
// button rectangles, end times, numeric selection, default button and the copies for each group.
#include "Compiler/MovieHighlightInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

using namespace MovieHighlight;

namespace {

uint32_t get32(const PCI_STRUCT& pci, size_t at)
{
    return uint32_t(pci.bytes[at]) << 24 | uint32_t(pci.bytes[at + 1]) << 16 | uint32_t(pci.bytes[at + 2]) << 8 |
           pci.bytes[at + 3];
}

const uint8_t* entry(const PCI_STRUCT& pci, size_t i)
{
    return pci.bytes + kBTNI + kBTNISize * i;
}

bool entryIsZero(const PCI_STRUCT& pci, size_t i)
{
    const uint8_t* e = entry(pci, i);
    return std::all_of(e, e + kBTNISize, [](uint8_t b) { return b == 0; });
}

Cell cellWithButtons(uint32_t aspect, size_t buttons)
{
    Cell cell;
    cell.aspect = aspect;
    cell.markerPos = 270270000;        // 10 s NTSC
    cell.cellLength = 300ull * 900900; // 300 frames
    for (size_t i = 0; i < buttons; ++i) {
        Button b;
        b.x = 10.0 + 60 * double(i);
        b.y = 100;
        b.width = 50;
        b.height = 20;
        b.command = {0x20, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, uint8_t(i + 1)};
        cell.buttons.push_back(b);
    }
    return cell;
}

} // namespace

TEST(MovieHighlightInfo, ButtonModeAndEntriesPerAspect)
{
    struct Row {
        uint32_t aspect;
        size_t buttons;
        uint8_t md0, md1;
        std::vector<size_t> copies; // where entry 0 is copied
        uint32_t status;
    };
    const Row rows[] = {
        {0, 4, 0x10, 0x00, {}, 0},
        {1, 18, 0x21, 0x20, {18}, 0},
        {2, 5, 0x21, 0x40, {18}, 0},
        {3, 12, 0x31, 0x24, {12, 24}, 0},
        {3, 13, 0x31, 0x24, {12, 24}, kTooMany16x9Buttons}, // the 13th is left out
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "aspect " << r.aspect << ", " << r.buttons << " buttons");
        PCI_STRUCT pci;
        std::memset(pci.bytes, 0xAA, sizeof pci.bytes);
        EXPECT_EQ(BuildPCI(cellWithButtons(r.aspect, r.buttons), pci), r.status);
        EXPECT_EQ(pci.bytes[kBTN_MD], r.md0);
        EXPECT_EQ(pci.bytes[kBTN_MD + 1], r.md1);
        const size_t fitted = std::min<size_t>(r.buttons, ButtonModeOf(r.aspect).perGroup);
        EXPECT_EQ(pci.bytes[kBTN_Ns], fitted);
        EXPECT_EQ(pci.bytes[kHLI_SS + 1], 1);
        EXPECT_EQ(get32(pci, kHLI_S_PTM), 270270000u);
        std::vector<bool> filled(kMaxButtons, false);
        for (size_t i = 0; i < fitted; ++i) {
            filled[i] = true;
            EXPECT_EQ(entry(pci, i)[17], i + 1);
            for (const size_t offset : r.copies) {
                filled[i + offset] = true;
                EXPECT_EQ(0, std::memcmp(entry(pci, i), entry(pci, i + offset), kBTNISize));
            }
        }
        for (size_t i = 0; i < kMaxButtons; ++i)
            EXPECT_EQ(entryIsZero(pci, i), !filled[i]) << "entry " << i;
        // Everything outside the HLI stays zero.
        EXPECT_TRUE(std::all_of(pci.bytes, pci.bytes + kHLI_SS, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(pci.bytes + kBTNI + kBTNISize * kMaxButtons, pci.bytes + sizeof pci.bytes,
                                [](uint8_t b) { return b == 0; }));
    }
}

TEST(MovieHighlightInfo, ButtonRectanglesColoursNeighboursAndActions)
{
    Cell cell = cellWithButtons(0, 3);
    cell.buttons[0].x = 100.7;
    cell.buttons[0].y = 0.5;
    cell.buttons[0].width = 50.9;
    cell.buttons[0].height = 20.2;
    cell.buttons[0].group = 2;
    cell.buttons[0].autoAction = true;
    cell.buttons[0].down = 4;  // layout id 4 -> button number 5
    cell.buttons[1].invisible = true;
    cell.buttons[2].y = 0;
    cell.buttons[2].height = 1; // ends at 0: clamped to line 2
    PCI_STRUCT pci;
    ASSERT_EQ(BuildPCI(cell, pci), 0u);

    const auto rect = [&](size_t i) {
        const uint8_t* e = entry(pci, i);
        return std::array<uint32_t, 4>{uint32_t(e[0] & 0x3F) << 4 | e[1] >> 4, uint32_t(e[1] & 3) << 8 | e[2],
                                       uint32_t(e[3] & 0x3F) << 4 | e[4] >> 4, uint32_t(e[4] & 3) << 8 | e[5]};
    };
    EXPECT_EQ(rect(0), (std::array<uint32_t, 4>{100, 149, 2, 19}));
    EXPECT_EQ(entry(pci, 0)[0] >> 6, 3);  // group 2 -> colour 3
    EXPECT_EQ(entry(pci, 0)[3] >> 6, 1);  // auto action
    EXPECT_EQ(entry(pci, 0)[6], 1);       // no neighbour above: itself
    EXPECT_EQ(entry(pci, 0)[7], 5);
    EXPECT_EQ(rect(1), (std::array<uint32_t, 4>{2, 3, 2, 3}));
    EXPECT_EQ(entry(pci, 1)[0] >> 6, 1);
    EXPECT_EQ(entry(pci, 1)[9], 2);       // its own number
    EXPECT_EQ(rect(2)[2], 2u);
    EXPECT_EQ(rect(2)[3], 2u);
}

TEST(MovieHighlightInfo, EndTimes)
{
    struct Row {
        const char* name;
        bool ntsc, still, endWithSubtitle;
        uint64_t pos, length;
        uint32_t expected;
    };
    const Row rows[] = {
        {"NTSC, ends with the subtitle", true, false, true, 270270000, 300ull * 900900, 900900 + 897024},
        {"NTSC, ends with the cell", true, false, false, 270270000, 300ull * 900900, 1801800},
        {"PAL, ends with the subtitle", false, false, true, 270000000, 250ull * 1080000, 900000 + 896000},
        {"PAL, ends with the cell", false, false, false, 270000000, 250ull * 1080000, 1800000},
        {"still cell", true, true, true, 270270000, 300ull * 900900, 0xFFFFFFFF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Cell cell = cellWithButtons(0, 1);
        cell.ntsc = r.ntsc;
        cell.still = r.still;
        cell.endWithSubtitle = r.endWithSubtitle;
        cell.markerPos = r.pos;
        cell.cellLength = r.length;
        PCI_STRUCT pci;
        BuildPCI(cell, pci);
        EXPECT_EQ(get32(pci, kHLI_E_PTM), r.expected);
        EXPECT_EQ(get32(pci, kBTN_SL_E_PTM), r.expected);
    }
}

TEST(MovieHighlightInfo, NumericSelectionDefaultButtonAndColourSets)
{
    struct Row {
        int8_t numPad;
        int32_t defaultButton;
        uint8_t nsl, fosl;
    };
    const Row rows[] = {{-1, -1, 6, 0}, {3, 2, 3, 3}, {9, 0, 6, 1}, {0, 7, 0, 0}};
    for (const Row& r : rows) {
        Cell cell = cellWithButtons(0, 6);
        cell.numPadButtons = r.numPad;
        cell.defaultButton = r.defaultButton;
        cell.buttonOffset = 4;
        for (int s = 0; s < 3; ++s)
            for (int b = 0; b < 8; ++b)
                cell.colorSets[s][b] = uint8_t(0x10 * s + b);
        PCI_STRUCT pci;
        BuildPCI(cell, pci);
        EXPECT_EQ(pci.bytes[kNSL_BTN_Ns], r.nsl) << int(r.numPad);
        EXPECT_EQ(pci.bytes[kFOSL_BTNN], r.fosl) << r.defaultButton;
        EXPECT_EQ(pci.bytes[kFOAC_BTNN], 0);
        EXPECT_EQ(pci.bytes[kBTN_OFN], 4);
        EXPECT_EQ(pci.bytes[kSL_COLI + 8], 0x10);
        EXPECT_EQ(pci.bytes[kSL_COLI + 23], 0x27);
    }
}
