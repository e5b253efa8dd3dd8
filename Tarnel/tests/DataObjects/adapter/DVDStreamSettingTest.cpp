// The packed forms of a stream setting: every selection a button, a script or the disc can make
// survives the 16-bit word and the 32-bit form, and both give the same SetSTN operands.
#include "DataObjects/adapter/DVDStreamSetting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every selection of the model: each stream unset or set to each of its values, the subtitle with
// its display on and off.
std::vector<DVDStreamSelection> allSelections()
{
    std::vector<DVDStreamSelection> all;
    for (uint32_t audio = 0; audio <= 8; ++audio)
        for (uint32_t subtitle = 0; subtitle <= 32; ++subtitle)
            for (int display = 0; display < (subtitle ? 2 : 1); ++display)
                for (uint32_t angle = 0; angle <= 9; ++angle)
                    all.push_back(DVDStreamSelection::fromModel(audio, subtitle, display != 0, angle));
    return all;
}

} // namespace

TEST(DVDStreamSetting, EverySelectionSurvivesBothForms)
{
    for (const DVDStreamSelection& s : allSelections()) {
        const DVDStreamSettingWord word = DVDStreamSettingWord::of(s);
        const DVDStreamSetting32 wide = DVDStreamSetting32::of(s);
        SCOPED_TRACE(word.bits());
        EXPECT_EQ(word.selection(), s);
        EXPECT_EQ(wide.selection(), s);
        EXPECT_EQ(DVDStreamSettingWord(word.bits()), word);
        EXPECT_EQ(bool(word), !s.empty());
        EXPECT_EQ(s.modelAudio() == 0 && s.modelSubtitle() == 0 && s.modelAngle() == 0, s.empty());
        // The same operands whichever form carried the setting.
        const DVDStreamSelection a = word.selection(), b = wide.selection();
        EXPECT_EQ(a.audioByte(), b.audioByte());
        EXPECT_EQ(a.subpictureByte(), b.subpictureByte());
        EXPECT_EQ(a.angleByte(), b.angleByte());
    }
}

TEST(DVDStreamSetting, FormsAndOperandsOfKnownSettings)
{
    struct Row {
        const char* what;
        uint32_t audio, subtitle;
        bool display;
        uint32_t angle;
        uint16_t word;
        uint32_t wide;
        uint8_t a, s, g; // SetSTN operands
    };
    const Row rows[] = {
        {"nothing", 0, 0, false, 0, 0x0000, 0x000000, 0x00, 0x00, 0x00},
        {"audio 2, subtitle 1 shown", 3, 2, true, 0, 0x60A1, 0x00C182, 0x82, 0xC1, 0x00},
        {"audio 1", 1, 0, false, 0, 0x4000, 0x000080, 0x80, 0x00, 0x00},
        {"audio 8", 8, 0, false, 0, 0x41C0, 0x000087, 0x87, 0x00, 0x00},
        {"subtitle 32 hidden", 0, 32, false, 0, 0x201F, 0x009F00, 0x00, 0x9F, 0x00},
        {"subtitle 32 shown", 0, 32, true, 0, 0x203F, 0x00DF00, 0x00, 0xDF, 0x00},
        {"angle 1", 0, 0, false, 1, 0x8000, 0x800000, 0x00, 0x00, 0x81},
        {"angle 9", 0, 0, false, 9, 0x9000, 0x880000, 0x00, 0x00, 0x89},
        {"all three", 2, 5, true, 3, 0xE464, 0x82C481, 0x81, 0xC4, 0x83},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const DVDStreamSelection s = DVDStreamSelection::fromModel(r.audio, r.subtitle, r.display, r.angle);
        EXPECT_EQ(DVDStreamSettingWord::of(s).bits(), r.word);
        EXPECT_EQ(DVDStreamSetting32::of(s).bits(), r.wide);
        EXPECT_EQ(s.audioByte(), r.a);
        EXPECT_EQ(s.subpictureByte(), r.s);
        EXPECT_EQ(s.angleByte(), r.g);
    }
    // The 32-bit form's low half read as the 16-bit word (the fault these types keep out) sets
    // nothing at all for an audio-only setting.
    const DVDStreamSelection audio2 = DVDStreamSelection::fromModel(3, 0, false, 0);
    EXPECT_TRUE(DVDStreamSettingWord(uint16_t(DVDStreamSetting32::of(audio2).bits())).selection().empty());
}
