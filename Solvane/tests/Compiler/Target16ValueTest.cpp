#include "Compiler/CDVDMapper.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kTarget16Menu = CDVDMapper::kTargetMenu;
constexpr uint16_t kTarget16Title = CDVDMapper::kTargetTitle;
constexpr uint16_t kTarget16Resume = CDVDMapper::kTargetResume;
constexpr uint16_t kTarget16CmdSeq = CDVDMapper::kTargetCmdSeq;
constexpr uint16_t kTarget16Exit = CDVDMapper::kTargetExit;

struct Target {
    uint16_t kind, number, element;
};

Target decode(uint16_t value)
{
    Target t{99, 99, 99};
    CDVDMapper::DecodeTarget16Value(value, t.kind, t.number, t.element);
    return t;
}

} // namespace

TEST(Target16Value, EncodesEveryKind)
{
    struct {
        uint16_t kind, number, element, value;
    } const table[] = {
        {kTarget16Menu, 4, 2, 0x00A2},     {kTarget16Menu, 4, 0xFFFF, 0x00A0}, // the menu itself reads as button 0
        {kTarget16Menu, 0, 31, 0x003F},    {kTarget16Menu, 4, 32, 0x00A0},     // buttons from 32 on become 0
        {kTarget16Menu, 1534, 0, 0xBFE0},  {kTarget16Menu, 3071, 5, 0x0025},   // menus from 3071 become menu 0
        {kTarget16Title, 0, 0, 0xC080},    {kTarget16Title, 98, 98, 0xF1E2},   {kTarget16CmdSeq, 0, 0, 0xF801},
        {kTarget16CmdSeq, 2030, 0, 0xFFEF}, {kTarget16Resume, 7, 7, 0xFFF0},   {kTarget16Exit, 7, 7, 0xFFF8},
        {CDVDMapper::kTargetRelayedCmdSeq, 1, 0, 0}, {CDVDMapper::kTargetRelayedMenu, 1, 0, 0}, {7, 1, 0, 0},
    };
    for (const auto& row : table)
        EXPECT_EQ(CDVDMapper::EncodeTarget16Value(row.kind, row.number, row.element), row.value)
            << row.kind << " " << row.number << " " << row.element;
}

TEST(Target16Value, DecodesEveryRange)
{
    struct {
        uint16_t value;
        Target target;
    } const table[] = {
        {0xFFFF, {kTarget16Exit, 0, 0}},       {0xFFF8, {kTarget16Exit, 0, 0}},   {0xFFF5, {kTarget16Resume, 0, 0}},
        {0xFFF0, {kTarget16Resume, 0, 0}},     {0xFFEF, {kTarget16CmdSeq, 2030, 0}}, {0xF801, {kTarget16CmdSeq, 0, 0}},
        {0xC080, {kTarget16Title, 0, 0}},      {0xF1E2, {kTarget16Title, 98, 98}}, {0x00A2, {kTarget16Menu, 4, 2}},
        {0x0000, {kTarget16Menu, 0xFFFF, 0}}, // below 0x20: menu "-1"
    };
    for (const auto& row : table) {
        const Target t = decode(row.value);
        EXPECT_EQ(t.kind, row.target.kind) << std::hex << row.value;
        EXPECT_EQ(t.number, row.target.number) << std::hex << row.value;
        EXPECT_EQ(t.element, row.target.element) << std::hex << row.value;
    }
}

TEST(Target16Value, RoundTripsEveryKindUpToItsLimitAndCollidesBeyond)
{
    for (uint16_t menu = 0; menu < CDVDMapper::kT16MaxMenus; ++menu)
        for (const uint16_t button : {uint16_t(0), uint16_t(31)}) {
            const Target t = decode(CDVDMapper::EncodeTarget16Value(kTarget16Menu, menu, button));
            ASSERT_EQ(t.kind, kTarget16Menu) << menu;
            ASSERT_EQ(t.number, menu);
            ASSERT_EQ(t.element, button);
        }
    for (uint16_t title = 0; title < 99; ++title)
        for (const uint16_t chapter : {uint16_t(0), uint16_t(98)}) {
            const Target t = decode(CDVDMapper::EncodeTarget16Value(kTarget16Title, title, chapter));
            ASSERT_EQ(t.kind, kTarget16Title) << title;
            ASSERT_EQ(t.number, title);
            ASSERT_EQ(t.element, chapter);
        }
    for (uint16_t seq = 0; seq < CDVDMapper::kT16MaxCmdSeqs; ++seq) {
        const Target t = decode(CDVDMapper::EncodeTarget16Value(kTarget16CmdSeq, seq, 0));
        ASSERT_EQ(t.kind, kTarget16CmdSeq) << seq;
        ASSERT_EQ(t.number, seq);
    }
    EXPECT_EQ(decode(CDVDMapper::EncodeTarget16Value(kTarget16Resume, 0, 0)).kind, kTarget16Resume);
    EXPECT_EQ(decode(CDVDMapper::EncodeTarget16Value(kTarget16Exit, 0, 0)).kind, kTarget16Exit);

    // One past each limit the value reads as another kind: the build refuses such projects.
    EXPECT_EQ(decode(CDVDMapper::EncodeTarget16Value(kTarget16Menu, CDVDMapper::kT16MaxMenus, 0)).kind, kTarget16Title);
    EXPECT_EQ(decode(CDVDMapper::EncodeTarget16Value(kTarget16CmdSeq, CDVDMapper::kT16MaxCmdSeqs, 0)).kind, kTarget16Resume);
    EXPECT_EQ(decode(CDVDMapper::EncodeTarget16Value(kTarget16CmdSeq, 2039, 0)).kind, kTarget16Exit);
}
