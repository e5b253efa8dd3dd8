#include "Compiler/CDVDMapper.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kMenu = CDVDMapper::kTargetMenu;
constexpr uint16_t kTitle = CDVDMapper::kTargetTitle;
constexpr uint16_t kResume = CDVDMapper::kTargetResume;
constexpr uint16_t kCmdSeq = CDVDMapper::kTargetCmdSeq;
constexpr uint16_t kExit = CDVDMapper::kTargetExit;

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
        {kMenu, 4, 2, 0x00A2},     {kMenu, 4, 0xFFFF, 0x00A0}, // the menu itself reads as button 0
        {kMenu, 0, 31, 0x003F},    {kMenu, 4, 32, 0x00A0},     // buttons from 32 on become 0
        {kMenu, 1534, 0, 0xBFE0},  {kMenu, 3071, 5, 0x0025},   // menus from 3071 become menu 0
        {kTitle, 0, 0, 0xC080},    {kTitle, 98, 98, 0xF1E2},   {kCmdSeq, 0, 0, 0xF801},
        {kCmdSeq, 2030, 0, 0xFFEF}, {kResume, 7, 7, 0xFFF0},   {kExit, 7, 7, 0xFFF8},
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
        {0xFFFF, {kExit, 0, 0}},       {0xFFF8, {kExit, 0, 0}},   {0xFFF5, {kResume, 0, 0}},
        {0xFFF0, {kResume, 0, 0}},     {0xFFEF, {kCmdSeq, 2030, 0}}, {0xF801, {kCmdSeq, 0, 0}},
        {0xC080, {kTitle, 0, 0}},      {0xF1E2, {kTitle, 98, 98}}, {0x00A2, {kMenu, 4, 2}},
        {0x0000, {kMenu, 0xFFFF, 0}}, // below 0x20: menu "-1"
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
            const Target t = decode(CDVDMapper::EncodeTarget16Value(kMenu, menu, button));
            ASSERT_EQ(t.kind, kMenu) << menu;
            ASSERT_EQ(t.number, menu);
            ASSERT_EQ(t.element, button);
        }
    for (uint16_t title = 0; title < 99; ++title)
        for (const uint16_t chapter : {uint16_t(0), uint16_t(98)}) {
            const Target t = decode(CDVDMapper::EncodeTarget16Value(kTitle, title, chapter));
            ASSERT_EQ(t.kind, kTitle) << title;
            ASSERT_EQ(t.number, title);
            ASSERT_EQ(t.element, chapter);
        }
    for (uint16_t seq = 0; seq < CDVDMapper::kT16MaxCmdSeqs; ++seq) {
        const Target t = decode(CDVDMapper::EncodeTarget16Value(kCmdSeq, seq, 0));
        ASSERT_EQ(t.kind, kCmdSeq) << seq;
        ASSERT_EQ(t.number, seq);
    }
    EXPECT_EQ(decode(CDVDMapper::EncodeTarget16Value(kResume, 0, 0)).kind, kResume);
    EXPECT_EQ(decode(CDVDMapper::EncodeTarget16Value(kExit, 0, 0)).kind, kExit);

    // One past each limit the value reads as another kind: the build refuses such projects.
    EXPECT_EQ(decode(CDVDMapper::EncodeTarget16Value(kMenu, CDVDMapper::kT16MaxMenus, 0)).kind, kTitle);
    EXPECT_EQ(decode(CDVDMapper::EncodeTarget16Value(kCmdSeq, CDVDMapper::kT16MaxCmdSeqs, 0)).kind, kResume);
    EXPECT_EQ(decode(CDVDMapper::EncodeTarget16Value(kCmdSeq, 2039, 0)).kind, kExit);
}
