#include "M2V/VlcTables.h"

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace M2V {

const VlcCode macroblock_address_increment_table[33] = {
    {0x1, 1},  {0x3, 3},  {0x2, 3},  {0x3, 4},  {0x2, 4},  {0x3, 5},  {0x2, 5},  {0x7, 7},  {0x6, 7},
    {0xB, 8},  {0xA, 8},  {0x9, 8},  {0x8, 8},  {0x7, 8},  {0x6, 8},  {0x17, 10}, {0x16, 10}, {0x15, 10},
    {0x14, 10}, {0x13, 10}, {0x12, 10}, {0x23, 11}, {0x22, 11}, {0x21, 11}, {0x20, 11}, {0x1F, 11}, {0x1E, 11},
    {0x1D, 11}, {0x1C, 11}, {0x1B, 11}, {0x1A, 11}, {0x19, 11}, {0x18, 11}};

// Index (picture coding type - 1) x 32 + (intra 0x01 | pattern 0x02 | backward 0x04 | forward 0x08 | quant 0x10).
static constexpr int kI = 0, kP = 32, kB = 64;
static const VlcCode* buildTypeTable()
{
    static VlcCode t[96] = {};
    t[kI + 0x01] = {1, 1};
    t[kI + 0x11] = {1, 2};
    t[kP + 0x0A] = {1, 1};
    t[kP + 0x02] = {1, 2};
    t[kP + 0x08] = {1, 3};
    t[kP + 0x01] = {3, 5};
    t[kP + 0x1A] = {2, 5};
    t[kP + 0x12] = {1, 5};
    t[kP + 0x11] = {1, 6};
    t[kB + 0x0C] = {2, 2};
    t[kB + 0x0E] = {3, 2};
    t[kB + 0x04] = {2, 3};
    t[kB + 0x06] = {3, 3};
    t[kB + 0x08] = {2, 4};
    t[kB + 0x0A] = {3, 4};
    t[kB + 0x01] = {3, 5};
    t[kB + 0x1E] = {2, 5};
    t[kB + 0x1A] = {3, 6};
    t[kB + 0x16] = {2, 6};
    t[kB + 0x11] = {1, 6};
    return t;
}

const VlcCode coded_block_pattern_table[64] = {
    {0x1, 9},  {0xB, 5},  {0x9, 5},  {0xD, 6},  {0xD, 4},  {0x17, 7}, {0x13, 7}, {0x1F, 8},
    {0xC, 4},  {0x16, 7}, {0x12, 7}, {0x1E, 8}, {0x13, 5}, {0x1B, 8}, {0x17, 8}, {0x13, 8},
    {0xB, 4},  {0x15, 7}, {0x11, 7}, {0x1D, 8}, {0x11, 5}, {0x19, 8}, {0x15, 8}, {0x11, 8},
    {0xF, 6},  {0xF, 8},  {0xD, 8},  {0x3, 9},  {0xF, 5},  {0xB, 8},  {0x7, 8},  {0x7, 9},
    {0xA, 4},  {0x14, 7}, {0x10, 7}, {0x1C, 8}, {0xE, 6},  {0xE, 8},  {0xC, 8},  {0x2, 9},
    {0x10, 5}, {0x18, 8}, {0x14, 8}, {0x10, 8}, {0xE, 5},  {0xA, 8},  {0x6, 8},  {0x6, 9},
    {0x12, 5}, {0x1A, 8}, {0x16, 8}, {0x12, 8}, {0xD, 5},  {0x9, 8},  {0x5, 8},  {0x5, 9},
    {0xC, 5},  {0x8, 8},  {0x4, 8},  {0x4, 9},  {0x7, 3},  {0xA, 5},  {0x8, 5},  {0xC, 6}};

const VlcCode motion_code_table[17] = {
    {0x1, 1}, {0x1, 2}, {0x1, 3}, {0x1, 4}, {0x3, 6}, {0x5, 7}, {0x4, 7}, {0x3, 7}, {0xB, 9},
    {0xA, 9}, {0x9, 9}, {0x11, 10}, {0x10, 10}, {0xF, 10}, {0xE, 10}, {0xD, 10}, {0xC, 10}};

const VlcCode dct_dc_size_luminance_table[12] = {
    {0x4, 3}, {0x0, 2}, {0x1, 2}, {0x5, 3}, {0x6, 3}, {0xE, 4}, {0x1E, 5}, {0x3E, 6}, {0x7E, 7},
    {0xFE, 8}, {0x1FE, 9}, {0x1FF, 9}};

const VlcCode dct_dc_size_chrominance_table[12] = {
    {0x0, 2}, {0x1, 2}, {0x2, 2}, {0x6, 3}, {0xE, 4}, {0x1E, 5}, {0x3E, 6}, {0x7E, 7}, {0xFE, 8},
    {0x1FE, 9}, {0x3FE, 10}, {0x3FF, 10}};

namespace {

// {run, level, code, length without sign}
struct RunLevelCode {
    uint8_t run, level;
    uint16_t code;
    uint8_t length;
};

// DCT coefficients table zero (next-coefficient form of run 0, level 1).
constexpr RunLevelCode kTable0[] = {
    {0, 1, 0x3, 2},   {1, 1, 0x3, 3},   {0, 2, 0x4, 4},   {2, 1, 0x5, 4},   {0, 3, 0x5, 5},   {4, 1, 0x6, 5},
    {3, 1, 0x7, 5},   {7, 1, 0x4, 6},   {6, 1, 0x5, 6},   {1, 2, 0x6, 6},   {5, 1, 0x7, 6},   {2, 2, 0x4, 7},
    {9, 1, 0x5, 7},   {0, 4, 0x6, 7},   {8, 1, 0x7, 7},   {13, 1, 0x20, 8}, {0, 6, 0x21, 8},  {12, 1, 0x22, 8},
    {11, 1, 0x23, 8}, {3, 2, 0x24, 8},  {1, 3, 0x25, 8},  {0, 5, 0x26, 8},  {10, 1, 0x27, 8}, {16, 1, 0x8, 10},
    {5, 2, 0x9, 10},  {0, 7, 0xA, 10},  {2, 3, 0xB, 10},  {1, 4, 0xC, 10},  {15, 1, 0xD, 10}, {14, 1, 0xE, 10},
    {4, 2, 0xF, 10},  {0, 11, 0x10, 12}, {8, 2, 0x11, 12}, {4, 3, 0x12, 12}, {0, 10, 0x13, 12}, {2, 4, 0x14, 12},
    {7, 2, 0x15, 12}, {21, 1, 0x16, 12}, {20, 1, 0x17, 12}, {0, 9, 0x18, 12}, {19, 1, 0x19, 12}, {18, 1, 0x1A, 12},
    {1, 5, 0x1B, 12}, {3, 3, 0x1C, 12}, {0, 8, 0x1D, 12}, {6, 2, 0x1E, 12}, {17, 1, 0x1F, 12},
};
// DCT coefficients table one.
constexpr RunLevelCode kTable1[] = {
    {0, 1, 0x2, 2},   {1, 1, 0x2, 3},   {0, 2, 0x6, 3},   {0, 3, 0x7, 4},   {2, 1, 0x5, 5},   {1, 2, 0x6, 5},
    {3, 1, 0x7, 5},   {0, 4, 0x1C, 5},  {0, 5, 0x1D, 5},  {0, 7, 0x4, 6},   {0, 6, 0x5, 6},   {4, 1, 0x6, 6},
    {5, 1, 0x7, 6},   {7, 1, 0x4, 7},   {8, 1, 0x5, 7},   {6, 1, 0x6, 7},   {2, 2, 0x7, 7},   {9, 1, 0x78, 7},
    {1, 3, 0x79, 7},  {10, 1, 0x7A, 7}, {0, 8, 0x7B, 7},  {0, 9, 0x7C, 7},  {1, 5, 0x20, 8},  {11, 1, 0x21, 8},
    {0, 11, 0x22, 8}, {0, 10, 0x23, 8}, {13, 1, 0x24, 8}, {12, 1, 0x25, 8}, {3, 2, 0x26, 8},  {1, 4, 0x27, 8},
    {0, 12, 0xFA, 8}, {0, 13, 0xFB, 8}, {2, 3, 0xFC, 8},  {4, 2, 0xFD, 8},  {0, 14, 0xFE, 8}, {0, 15, 0xFF, 8},
    {5, 2, 0x4, 9},   {14, 1, 0x5, 9},  {15, 1, 0x7, 9},  {2, 4, 0xC, 10},  {16, 1, 0xD, 10}, {8, 2, 0x11, 12},
    {4, 3, 0x12, 12}, {7, 2, 0x15, 12}, {21, 1, 0x16, 12}, {20, 1, 0x17, 12}, {19, 1, 0x19, 12}, {18, 1, 0x1A, 12},
    {3, 3, 0x1C, 12}, {6, 2, 0x1E, 12}, {17, 1, 0x1F, 12},
};
// Codes of 13 bits and more, shared by both tables.
constexpr RunLevelCode kLongCodes[] = {
    {10, 2, 0x10, 13}, {9, 2, 0x11, 13}, {5, 3, 0x12, 13}, {3, 4, 0x13, 13}, {2, 5, 0x14, 13}, {1, 7, 0x15, 13},
    {1, 6, 0x16, 13},  {0, 15, 0x17, 13}, {0, 14, 0x18, 13}, {0, 13, 0x19, 13}, {0, 12, 0x1A, 13}, {26, 1, 0x1B, 13},
    {25, 1, 0x1C, 13}, {24, 1, 0x1D, 13}, {23, 1, 0x1E, 13}, {22, 1, 0x1F, 13}, {0, 31, 0x10, 14}, {0, 30, 0x11, 14},
    {0, 29, 0x12, 14}, {0, 28, 0x13, 14}, {0, 27, 0x14, 14}, {0, 26, 0x15, 14}, {0, 25, 0x16, 14}, {0, 24, 0x17, 14},
    {0, 23, 0x18, 14}, {0, 22, 0x19, 14}, {0, 21, 0x1A, 14}, {0, 20, 0x1B, 14}, {0, 19, 0x1C, 14}, {0, 18, 0x1D, 14},
    {0, 17, 0x1E, 14}, {0, 16, 0x1F, 14}, {0, 40, 0x10, 15}, {0, 39, 0x11, 15}, {0, 38, 0x12, 15}, {0, 37, 0x13, 15},
    {0, 36, 0x14, 15}, {0, 35, 0x15, 15}, {0, 34, 0x16, 15}, {0, 33, 0x17, 15}, {0, 32, 0x18, 15}, {1, 14, 0x19, 15},
    {1, 13, 0x1A, 15}, {1, 12, 0x1B, 15}, {1, 11, 0x1C, 15}, {1, 10, 0x1D, 15}, {1, 9, 0x1E, 15}, {1, 8, 0x1F, 15},
    {1, 18, 0x10, 16}, {1, 17, 0x11, 16}, {1, 16, 0x12, 16}, {1, 15, 0x13, 16}, {6, 3, 0x14, 16}, {16, 2, 0x15, 16},
    {15, 2, 0x16, 16}, {14, 2, 0x17, 16}, {13, 2, 0x18, 16}, {12, 2, 0x19, 16}, {11, 2, 0x1A, 16}, {31, 1, 0x1B, 16},
    {30, 1, 0x1C, 16}, {29, 1, 0x1D, 16}, {28, 1, 0x1E, 16}, {27, 1, 0x1F, 16},
};

constexpr int kLargestLevel[32] = {40, 18, 5, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                   1,  1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

struct RunTables {
    std::vector<VlcCode> codes[32];
    std::vector<uint32_t> signedCodes[64];
    RunTable tables[64];
    template <std::size_t N> explicit RunTables(const RunLevelCode (&shortCodes)[N])
    {
        for (int run = 0; run < 32; ++run)
            codes[run].assign(size_t(kLargestLevel[run]), VlcCode{0, 0});
        auto add = [&](const RunLevelCode& c) {
            codes[c.run][c.level - 1] = VlcCode{uint16_t(c.code << 1), uint8_t(c.length + 1)};
        };
        // Table one has shorter codes for run 0, levels 12 to 15: the short codes win.
        for (const RunLevelCode& c : kLongCodes)
            add(c);
        for (const RunLevelCode& c : shortCodes)
            add(c);
        for (int run = 0; run < 64; ++run) {
            const int largest = run < 32 ? kLargestLevel[run] : 0;
            std::vector<uint32_t>& packed = signedCodes[run];
            packed.assign(size_t(2 * largest + 1), 0);
            for (int level = 1; level <= largest; ++level) {
                const VlcCode& c = codes[run][size_t(level - 1)];
                packed[size_t(largest + level)] = uint32_t(c.code) << 5 | c.length;
                packed[size_t(largest - level)] = uint32_t(c.code | 1) << 5 | c.length;
            }
            tables[run] = RunTable{run < 32 ? codes[run].data() : nullptr, largest, packed.data() + largest};
        }
    }
};

} // namespace

const RunTable* dct_tab0_runtabs()
{
    static const RunTables t(kTable0);
    return t.tables;
}

const RunTable* dct_tab1_runtabs()
{
    static const RunTables t(kTable1);
    return t.tables;
}

namespace {

struct CombinedCodes {
    CoefficientCodeTable table;
    CombinedCodes(const RunTable* tables, bool mpeg1)
    {
        for (int run = 0; run < 64; ++run)
            for (int level = -32; level < 32; ++level) {
                const RunTable& t = tables[run];
                uint32_t e;
                if (level != 0 && std::abs(level) <= t.largestLevel)
                    e = t.signedCodes[level];
                else if (!mpeg1)
                    e = (uint32_t(1) << 18 | uint32_t(run) << 12 | (uint32_t(level) & 0xFFF)) << 5 | 24;
                else
                    e = (uint32_t(1) << 14 | uint32_t(run) << 8 | (uint32_t(level) & 0xFF)) << 5 | 20;
                table.codes[64 * run + 32 + level] = e >> 5;
                table.lengths[64 * run + 32 + level] = uint8_t(e & 31);
            }
    }
};

} // namespace

const CoefficientCodeTable* coefficient_codes(bool table1, bool mpeg1)
{
    static const CombinedCodes codes[4] = {{dct_tab0_runtabs(), false}, {dct_tab1_runtabs(), false},
                                           {dct_tab0_runtabs(), true}, {dct_tab1_runtabs(), true}};
    return &codes[2 * mpeg1 + table1].table;
}

const VlcCode& macroblockTypeCode(int codingType, int flags)
{
    static const VlcCode* table = buildTypeTable();
    return table[(codingType - 1) * 32 + (flags & 0x1F)];
}

} // namespace M2V
