// Setting values over data objects: each kind captured from an object's properties, written into
// another object and captured again gives the same value (one table over the kinds), and a motion
// value that misses parts leaves those properties as they were.
#include "../BuilderTestSupport.h"
#include "MenuTestSupport.h"

#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <gtest/gtest.h>

namespace {

struct MenuPair : stream_test::StreamFixture {
    MenuPair() : ui(*project)
    {
        auto* menus = dynamic_cast<DVDMenuArray*>(disk->getDVDMenuArray());
        source = dynamic_cast<DVDMenu*>(project->getObjectByID(ui.sendAddChild(menus->getID())));
        target = dynamic_cast<DVDMenu*>(project->getObjectByID(ui.sendAddChild(menus->getID())));
    }
    uint64_t value(const Tarnelobject* o, int32_t nr) const
    {
        const DVDProperty* p = o->getPropertyByNameNr(Tarnelobject::kInspectList, nr);
        return p ? p->currentValueForMessage().toULongLong() : ~0ull;
    }
    ScopedDefaults defaults{{{QStringLiteral("VEZIMenuMotionDuration"), QVariant()},
                             {QStringLiteral("TransitionDefaultType"), QVariant()},
                             {QStringLiteral("TransitionDefaultDuration"), QVariant()}}};
    MethodsFromInterfaceLayer ui;
    DVDMenu* source = nullptr;
    DVDMenu* target = nullptr;
};

enum : int32_t { kStart = 475, kLoop = 241, kDuration = 184, kEndState = 264, kTimeout = 320, kAngle = 521,
                 kOpacity = 520, kRadius = 479, kOffset = 522, kColor = 523, kEncoding = 369 };

} // namespace

TEST(DVDStyleSettingValues, MenuKindsTravelFromOneMenuToAnother)
{
    MenuPair f;
    ASSERT_NE(f.source, nullptr);
    ASSERT_NE(f.target, nullptr);
    ASSERT_TRUE(f.ui.setUInt64Property(f.source->getID(), "MotionStart", 2 * kNTSCSecond));
    ASSERT_TRUE(f.ui.setUInt64Property(f.source->getID(), "LoopPoint", 3 * kNTSCSecond));
    ASSERT_TRUE(f.ui.setSingleChoiceProperty(f.source->getID(), "MenuEndState", 2));
    ASSERT_TRUE(f.ui.setUInt32Property(f.source->getID(), "MenuTimeout", 30));
    ASSERT_TRUE(f.ui.setFloatProperty(f.source->getID(), "ShadowAngle", 0.125f));
    ASSERT_TRUE(f.ui.setFloatProperty(f.source->getID(), "ShadowOpacity", 0.75f));
    ASSERT_TRUE(f.ui.setUInt32Property(f.source->getID(), "ShadowColor", 0x102030));
    ASSERT_TRUE(f.ui.setSingleChoiceProperty(f.source->getID(), "OverlayEncoding", 1));

    using S = QAVStyleSetting;
    const QVariantMap motion = S::getMotionSettingsDictionary(f.source, kStart, kLoop, kDuration, kEndState, kTimeout);
    EXPECT_EQ(motion.value("RepLocFormat").toList().first(), "SettingFormat_MotionLoop");
    const QVariantMap shadow = S::getShadowSettingsDictionary(f.source, kAngle, kOpacity, kRadius, kOffset, kColor);
    EXPECT_EQ(shadow.value("RepImage"), QVariantList{0x102030u});
    const QVariantMap mapType = S::getMapTypeSettingsDictionary(f.source, kEncoding);
    EXPECT_EQ(mapType.value("RepLocFormat"), "SettingFormat_Chroma");

    S(motion, "MenuStyle_MotionSettings").applyMotionSettings(f.target, kStart, kLoop, kDuration, kEndState, kTimeout);
    S(shadow, "MenuStyle_ShadowSettings").applyShadowSettings(f.target, kAngle, kOpacity, kRadius, kOffset, kColor);
    S(mapType, "MenuStyle_MappingType").applyMapTypeSettings(f.target, kEncoding);
    for (int32_t nr : {kStart, kLoop, kDuration, kEndState, kTimeout, kColor, kEncoding})
        EXPECT_EQ(f.value(f.target, nr), f.value(f.source, nr)) << nr;
    EXPECT_EQ(S::getShadowSettingsDictionary(f.target, kAngle, kOpacity, kRadius, kOffset, kColor), shadow);
    EXPECT_EQ(S::getMotionSettingsDictionary(f.target, kStart, kLoop, kDuration, kEndState, kTimeout), motion);

    // A motion value without "Loop" and "Timeout" leaves those two as they were.
    ASSERT_TRUE(f.ui.setUInt64Property(f.target->getID(), "LoopPoint", 5 * kNTSCSecond));
    const S partial(QVariantMap{{"Data", QVariantMap{{"Start", qulonglong(kNTSCSecond)}}}}, "MenuStyle_MotionSettings");
    partial.applyMotionSettings(f.target, kStart, kLoop, kDuration, kEndState, kTimeout);
    EXPECT_EQ(f.value(f.target, kStart), kNTSCSecond);
    EXPECT_EQ(f.value(f.target, kLoop), 5 * kNTSCSecond);
    EXPECT_EQ(f.value(f.target, kTimeout), 30u);
}
