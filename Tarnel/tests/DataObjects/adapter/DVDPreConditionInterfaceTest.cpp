// The display-condition, language and palette adapters on a real menu: stream numbers stored one
// up, a register cell's register number, the property a condition reads, ids of the wrong class,
// and records left alone when nothing resolves.
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"

#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/adapter/DVDMenuInterface.h"

#include "../Menus/MenuTestSupport.h"
#include "../ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct ConditionFixture : stream_test::StreamFixture {
    ConditionFixture() : conditions(*project), ui(*project)
    {
        auto* folder = dynamic_cast<DVDMenuArray*>(disk->getDVDMenuArray());
        menu = ui.sendAddChild(folder->getID());
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
    }
    ScopedDefaults defaults{{{QStringLiteral("VEZIMenuMotionDuration"), QVariant()}}};
    DVDPreConditionInterface conditions;
    MethodsFromInterfaceLayer ui;
    DVDOID menu = 0;
};

TEST(DVDPreConditionInterface, StreamNumbersAreStoredOneUp)
{
    ConditionFixture f;
    ASSERT_TRUE(isValidOID(f.menu));
    EXPECT_EQ(f.conditions.getPreConditionID(f.menu), f.menu);
    f.conditions.setPreConditionEnabled(f.menu, true);
    EXPECT_TRUE(f.conditions.isPreConditionEnabled(f.menu));

    struct Case {
        uint64_t code;
        const char* property;
        int8_t reg;
    };
    for (const Case c : {Case{3, "AudioStreamNumber", 1}, Case{4, "SubtitleStreamNumber", 2}}) {
        f.conditions.setPreCondition(f.menu, c.code);
        EXPECT_EQ(f.conditions.getPreCondition(f.menu), c.code);
        EXPECT_EQ(f.conditions.getPreConditionPropertyName(f.menu), QString::fromLatin1(c.property));
        EXPECT_EQ(f.conditions.getPreConditionRegisterNumber(f.menu), c.reg);
        f.conditions.setPreConditionRightValue(f.menu, 0);
        EXPECT_EQ(f.ui.getSingleChoiceProperty(f.menu, QString::fromLatin1(c.property)), 1u) << c.property;
        EXPECT_EQ(f.conditions.getPreConditionRightValue(f.menu), 0u) << c.property;
        // A stored 0 (no stream chosen) also reads as 0.
        f.ui.setSingleChoiceProperty(f.menu, QString::fromLatin1(c.property), 0);
        EXPECT_EQ(f.conditions.getPreConditionRightValue(f.menu), 0u) << c.property;
    }
    EXPECT_EQ(f.conditions.getPreConditionPropertyNumber(f.menu), 385u); // "SubtitleStreamNumber"
    // Each change is a step of its own: the last one undone.
    f.undoLastTurn();
    EXPECT_EQ(f.ui.getSingleChoiceProperty(f.menu, QStringLiteral("SubtitleStreamNumber")), 1u);
}

TEST(DVDPreConditionInterface, RegisterCellsAndOtherClasses)
{
    ConditionFixture f;
    const DVDOID cell = f.conditions.getOIDofRegisterCell(3, 0);
    ASSERT_TRUE(isValidOID(cell));
    f.conditions.setPreCondition(f.menu, cell);
    ASSERT_EQ(f.conditions.getPreCondition(f.menu), cell);
    EXPECT_EQ(uint8_t(f.conditions.getPreConditionRegisterNumber(f.menu)), 203);
    EXPECT_EQ(f.conditions.getPreConditionPropertyName(f.menu), QStringLiteral("Variable"));
    f.conditions.setPreConditionRightValue(f.menu, 1234);
    EXPECT_EQ(f.conditions.getPreConditionRightValue(f.menu), 1234u);

    // A button carries no condition.
    const DVDOID button = DVDMenuInterface(*f.project).newMenuButton(f.menu, -1);
    EXPECT_EQ(f.conditions.getPreConditionID(button), ~DVDOID(0));

    // Palettes and languages: nothing filled for an id of nothing or of another class.
    DVDColorPaletteInterface palettes(*f.project);
    DVDPalette record;
    record.fill(0x77);
    AssertionCapture log;
    EXPECT_EQ(palettes.getPalette(0x5555, &record), nullptr);
    EXPECT_EQ(palettes.getPalette(f.menu, &record), nullptr);
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(record[15], 0x77u);
    const DVDOID palette = DVDMenuInterface(*f.project).getMenuColorPaletteID(f.menu);
    palettes.setPaletteColor(palette, 15, 0x00FF8000);
    ASSERT_EQ(palettes.getPalette(palette, &record), &record);
    EXPECT_EQ(record[15], 0x00FF8000u);

    DVDLanguageInterface languages(*f.project);
    const DVDOID language = DVDDiskInterface(*f.project).getDiskLanguageID(0);
    languages.setLanguageCode(language, ('f' << 8) | 'r');
    EXPECT_EQ(languages.getLanguageCode(language), ('f' << 8) | 'r');
    EXPECT_EQ(languages.getLanguageCode(f.menu), 0);
}

} // namespace
